#include "common/text.h"

// The unsigned type as wide as the widest number written.
#if defined(VESKO_DOS_LIMITS)
typedef uint32_t WideMagnitude;
#else
typedef uint64_t WideMagnitude;
#endif

static NumberText magnitudeText(WideMagnitude value) {
    NumberText out;
    char digits[20];
    uint16_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    out.length = 0;
    while (n > 0)
        out.text[out.length++] = digits[--n];
    return out;
}

#if defined(VESKO_DOS_LIMITS)
NumberText decimalText(uint32_t value) { return magnitudeText(value); }
#endif

// The magnitude is taken in unsigned arithmetic: the most negative value
// has one too.
NumberText decimalText(WideInt value) {
    WideMagnitude magnitude = static_cast<WideMagnitude>(value);
    if (value >= 0)
        return magnitudeText(magnitude);
    NumberText digits = magnitudeText(0 - magnitude);
    NumberText out;
    out.text[0] = '-';
    for (uint16_t i = 0; i < digits.length; ++i)
        out.text[i + 1] = digits.text[i];
    out.length = static_cast<uint16_t>(digits.length + 1);
    return out;
}

NumberText twoDigitText(uint16_t value) {
    NumberText out = decimalText(value);
    if (value < 10) {
        out.text[1] = out.text[0];
        out.text[0] = '0';
        out.length = 2;
    }
    return out;
}

uint16_t padWidth(uint16_t length, uint16_t width) {
    return length < width ? static_cast<uint16_t>(width - length) : 0;
}
