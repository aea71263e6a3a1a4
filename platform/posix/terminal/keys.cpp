// Terminal key sequences (xterm, VT220 and the Linux console) mapped to PC
// key codes.
#include "platform/posix/terminal/keys.h"

#include "platform/utf8.h"

enum : uint8_t { kEsc = 27 };

static DecodedKey plain(uint8_t code) { return DecodedKey{1, 1, {code, 0}}; }
static DecodedKey extended(size_t consumed, uint8_t scan) { return DecodedKey{consumed, 2, {0, scan}}; }
static DecodedKey dropped(size_t consumed) { return DecodedKey{consumed, 0, {0, 0}}; }
static DecodedKey pending() { return DecodedKey{0, 0, {0, 0}}; }

// The final letter of "ESC [ ... X" or "ESC O X".
static uint8_t scanOfLetter(uint8_t letter) {
    switch (letter) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': return kScanF1;
    case 'Q': return kScanF1 + 1;
    case 'R': return kScanF1 + 2;
    case 'S': return kScanF1 + 3;
    case 'Z': return kScanBackTab;
    default: return 0;
    }
}

// The number of "ESC [ n ~".
static uint8_t scanOfNumber(unsigned n) {
    switch (n) {
    case 1: case 7: return kScanHome;
    case 2: return kScanIns;
    case 3: return kScanDel;
    case 4: case 8: return kScanEnd;
    case 5: return kScanPgUp;
    case 6: return kScanPgDn;
    case 11: case 12: case 13: case 14: case 15: return static_cast<uint8_t>(kScanF1 + (n - 11));
    case 17: case 18: case 19: case 20: case 21: return static_cast<uint8_t>(kScanF1 + 5 + (n - 17));
    case 23: return kScanF11;
    case 24: return kScanF12;
    default: return 0;
    }
}

// The scan code of Alt with a letter or digit on a PC keyboard (either
// case of a letter: Alt ignores Shift); 0 for other characters.
static uint8_t altScanOf(uint8_t c) {
    static const uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (c >= 'a' && c <= 'z')
        return letters[c - 'a'];
    if (c >= 'A' && c <= 'Z')
        return letters[c - 'A'];
    if (c >= '1' && c <= '9')
        return static_cast<uint8_t>(kScanAlt1 + (c - '1'));
    if (c == '0')
        return kScanAlt1 + 9;
    return 0;
}

// Alt with a key that is neither a letter nor a digit: the PC's code where
// it has one for that key, else one code for them all (never 27, the Esc
// that ends the run: the PC's Alt+] would be that).
static uint8_t altScanOfOther(uint8_t c) {
    switch (c) {
    case '`': return 41;
    case '-': return 130;
    case '=': return 131;
    case '[': return 26;
    case '\\': return 43;
    case ';': return 39;
    case '\'': return 40;
    case ',': return 51;
    case '.': return 52;
    case '/': return 53;
    case '\r': case '\n': return 28; // Enter
    case 127: case 8: return 14;      // Backspace
    case '\t': return 165;
    default: return kScanAltOther;
    }
}

// Esc with the key that came with it in one read: Alt with that key.
static DecodedKey altKey(const uint8_t *bytes, size_t length, bool final) {
    size_t n = 1 + utf8SequenceLength(bytes[1]);
    if (n > length)
        return final ? extended(length, kScanAltOther) : pending();
    uint8_t scan = altScanOf(bytes[1]);
    return extended(n, scan ? scan : altScanOfOther(bytes[1]));
}

static DecodedKey known(size_t consumed, uint8_t scan) { return scan ? extended(consumed, scan) : dropped(consumed); }

// "ESC [ params final": parameters are digits and ';', the final byte ends it.
static DecodedKey decodeCsi(const uint8_t *bytes, size_t length, bool final) {
    if (length > 2 && bytes[2] == '[') { // the Linux console's F1-F5: ESC [ [ A-E
        if (length < 4)
            return final ? dropped(length) : pending();
        uint8_t c = bytes[3];
        return known(4, c >= 'A' && c <= 'E' ? static_cast<uint8_t>(kScanF1 + (c - 'A')) : 0);
    }
    unsigned first = 0;
    bool inFirst = true;
    for (size_t i = 2; i < length; ++i) {
        uint8_t c = bytes[i];
        if (c >= '0' && c <= '9') {
            if (inFirst && first < 1000)
                first = first * 10 + (c - '0');
            continue;
        }
        if (c >= 0x20 && c <= 0x3F) { // other parameters and intermediates: modifiers are ignored
            inFirst = false;
            continue;
        }
        if (c >= 0x40 && c <= 0x7E) // the final byte
            return known(i + 1, c == '~' ? scanOfNumber(first) : scanOfLetter(c));
        return dropped(i); // broken off: the byte that broke it is read on its own
    }
    return final ? dropped(length) : pending();
}

DecodedKey decodeKey(const uint8_t *bytes, size_t length, bool final) {
    if (length == 0)
        return pending();
    uint8_t c = bytes[0];
    if (c != kEsc) {
        if (c == 127)
            return plain(8); // the backspace key
        if (c == '\n')
            return plain('\r'); // Enter
        return plain(c);
    }
    if (length == 1)
        return final ? plain(kEsc) : pending();
    // "ESC [" and "ESC O" alone, with nothing behind them in time, are Alt+[
    // and Alt+O (Alt+Shift+O), not sequences that never end.
    if (bytes[1] == '[') {
        if (length == 2)
            return final ? extended(2, altScanOfOther('[')) : pending();
        return decodeCsi(bytes, length, final);
    }
    if (bytes[1] == 'O') {
        if (length < 3)
            return final ? extended(2, altScanOf('O')) : pending();
        return known(3, scanOfLetter(bytes[2]));
    }
    if (bytes[1] == kEsc)
        return plain(kEsc); // Esc twice is two Escs
    // A terminal sends Alt with a key as Esc and that key together.
    return altKey(bytes, length, final);
}
