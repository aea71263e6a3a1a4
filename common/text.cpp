#include "common/text.h"

NumberText decimalText(WideInt value) {
    NumberText out;
    char digits[20];
    uint16_t n = 0;
    bool negative = value < 0;
    // Work on the negative side so the most negative value needs no special case.
    WideInt v = negative ? value : -value;
    do {
        WideInt q = v / 10;
        digits[n++] = static_cast<char>('0' + (q * 10 - v));
        v = q;
    } while (v != 0);
    out.length = 0;
    if (negative)
        out.text[out.length++] = '-';
    while (n > 0)
        out.text[out.length++] = digits[--n];
    return out;
}

#if defined(VESKO_DOS_LIMITS)
NumberText decimalText(uint32_t value) {
    NumberText out;
    char digits[10];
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
#endif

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
