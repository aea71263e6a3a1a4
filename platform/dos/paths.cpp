/*
 * Copies a counted path into a NUL-terminated buffer and makes one DOS call with it.
 */
#include "platform/dos/paths.h"

#include "platform/dos/machine.h"

namespace dos {

AsciiPath asciiPath(TextView path) {
    AsciiPath p;
    // Under the DOS limits the buffer holds 92 bytes, so longer paths keep 91 characters.
    uint16_t n = path.length < sizeof p.text - 1 ? path.length : static_cast<uint16_t>(sizeof p.text - 1);
    for (uint16_t i = 0; i < n; ++i)
        p.text[i] = path.data[i];
    p.text[n] = '\0';
    return p;
}

IoStatus pathCall(uint16_t ax, uint16_t cx, TextView path, uint16_t *result) {
    AsciiPath p = asciiPath(path);
    // A stack buffer's offset works in DX because SS equals DS.
    Regs r = regs(ax, 0, cx, offsetOf(p.text));
    int21(r);
    if (r.carry)
        return r.ax;
    if (result)
        *result = r.ax;
    return kIoOk;
}

} // namespace dos
