#include "platform/dosmatch.h"

#include "platform/text.h"

static void fillField(char *field, uint16_t width, TextView part) {
    uint16_t i = 0;
    for (; i < width && i < part.length; ++i) {
        char c = part.data[i];
        if (c == '*') {
            for (; i < width; ++i)
                field[i] = '?';
            return;
        }
        field[i] = upperAscii(c);
    }
    for (; i < width; ++i)
        field[i] = ' ';
}

DosFields patternFields(TextView pattern) {
    DosFields f;
    uint16_t dot = 0;
    while (dot < pattern.length && pattern.data[dot] != '.')
        ++dot;
    fillField(f.text, 8, TextView{pattern.data, dot, false});
    TextView ext{"", 0, false};
    if (dot < pattern.length)
        ext = TextView{pattern.data + dot + 1, static_cast<uint16_t>(pattern.length - dot - 1), false};
    fillField(f.text + 8, 3, ext);
    return f;
}

// The 8.3 view of a name split at the dot at `dot` (or none when dot is the
// length): name part cut to 8, extension cut to 3, blank-padded.
static DosFields viewOf(TextView name, uint16_t dot) {
    DosFields f;
    TextView base{name.data, dot, false};
    TextView ext{"", 0, false};
    if (dot < name.length)
        ext = TextView{name.data + dot + 1, static_cast<uint16_t>(name.length - dot - 1), false};
    for (uint16_t i = 0; i < 8; ++i)
        f.text[i] = i < base.length ? upperAscii(base.data[i]) : ' ';
    for (uint16_t i = 0; i < 3; ++i)
        f.text[8 + i] = i < ext.length ? upperAscii(ext.data[i]) : ' ';
    return f;
}

static bool viewMatches(const DosFields &pattern, const DosFields &name) {
    for (uint16_t i = 0; i < 11; ++i)
        if (pattern.text[i] != '?' && pattern.text[i] != name.text[i])
            return false;
    return true;
}

// "." and ".." are names without an extension.
static bool isDotEntry(TextView name) {
    return (name.length == 1 && name.data[0] == '.') ||
           (name.length == 2 && name.data[0] == '.' && name.data[1] == '.');
}

bool dosNameMatches(const DosFields &pattern, TextView name) {
    if (isDotEntry(name))
        return viewMatches(pattern, viewOf(name, name.length));
    uint16_t first = name.length;
    for (uint16_t i = 1; i < name.length && first == name.length; ++i)
        if (name.data[i] == '.')
            first = i;
    return viewMatches(pattern, viewOf(name, first));
}
