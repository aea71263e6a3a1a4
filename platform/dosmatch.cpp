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

// The character of the 8.3 view of `name` (split at `dot`) at field
// position `i`, as viewOf would put it there.
static char viewAt(TextView name, uint16_t dot, uint16_t i) {
    if (i < 8)
        return i < dot ? upperAscii(name.data[i]) : ' ';
    uint16_t at = static_cast<uint16_t>(dot + 1 + (i - 8));
    return dot < name.length && at < name.length ? upperAscii(name.data[at]) : ' ';
}

bool dosNameMatches(const DosFields &pattern, TextView name) {
    // "." and ".." are names without an extension.
    if (isDotEntry(name))
        return viewMatches(pattern, viewOf(name, name.length));
    uint16_t first = name.length;
    for (uint16_t i = 1; i < name.length && first == name.length; ++i)
        if (name.data[i] == '.')
            first = i;
    // Only the positions the pattern fixes are looked at, the extension's
    // first: a walk for "*.TXT" mostly decides at one character.
    for (uint16_t i = 8; i < 11; ++i)
        if (pattern.text[i] != '?' && pattern.text[i] != viewAt(name, first, i))
            return false;
    for (uint16_t i = 0; i < 8; ++i)
        if (pattern.text[i] != '?' && pattern.text[i] != viewAt(name, first, i))
            return false;
    return true;
}
