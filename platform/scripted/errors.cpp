// The error detail of the scripted platform: like DOS, none.
#include "platform/platform.h"

TextView platformErrorDetail() { return TextView{"", 0, false}; }
