// The error detail of the DOS program: DOS gives an error number and no
// words of its own.
#include "platform/platform.h"

TextView platformErrorDetail() { return TextView{"", 0, false}; }
