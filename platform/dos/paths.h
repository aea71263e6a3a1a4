// Paths as DOS takes them: NUL-terminated, through DS:DX.
#ifndef VESKO_PLATFORM_DOS_PATHS_H
#define VESKO_PLATFORM_DOS_PATHS_H

#include "platform/platform.h"

namespace dos {

// A path as DOS takes it: NUL-terminated. Room for a directory and a name.
struct AsciiPath {
    char text[kPathCapacity + kNameCapacity + 1];
};

// The path, cut to the room of an AsciiPath.
AsciiPath asciiPath(TextView path);

// A call that takes DS:DX as a path and reports an error in AX with carry;
// `result` (if given) receives AX on success.
IoStatus pathCall(uint16_t ax, uint16_t cx, TextView path, uint16_t *result = nullptr);

} // namespace dos

#endif
