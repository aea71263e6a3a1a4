// The Console as the core uses it: each write checks its result and applies
// the I/O failure rule, so callers need not, and takes the place of a
// progress line that still stands. The progress line itself
// (common/progress.h) and the key reads (common/keyread.h) work on the same
// record.
#ifndef VESKO_COMMON_SCREEN_H
#define VESKO_COMMON_SCREEN_H

#include "platform/text.h"
#include "platform/utf8.h"

enum : uint8_t { kColourNormal = 7, kColourYellow = 14, kColourWhite = 15 };

// The progress line while it stands (see conProgress).
struct ProgressLine {
    bool shown;       // a progress line still stands
    uint16_t columns; // how far its text reaches
    uint16_t covered; // how much of it later text has written over
};

// What has been written on the cursor's line since it began, with its
// colours, to show a question again after a stop. Only the start of a longer
// line is kept: questions are short.
struct ShownLine {
    char chars[kShownLineCapacity];
    uint8_t colours[kShownLineCapacity];
    uint16_t count;
};

// What the screen writer keeps for the run: a part of the run's record.
struct ScreenState {
    ProgressLine progress;
    ShownLine line;
    uint8_t colour; // the colour set last
};

// The run's part for the screen writer, zeroed by the run: every operation
// on the Console works on it from here on.
void screenAttach(ScreenState &screen);

// The columns a text takes on the screen.
static inline uint16_t lineColumns(TextView text) { return textColumns(text); }

void conClear();
void conColour(uint8_t colour);
void conText(TextView text);
void conText(const char *literal);
void conChar(char c);
void conBlanks(uint16_t count);
void conLineEnd();
void conClearToEol();
// The console's last text is out (a backend may hold some back), by the I/O
// failure rule.
void conFlush();
void conMoveCursor(uint16_t column, uint16_t row);

// Whether a progress line (common/progress.h) still stands, and clearing
// it; for output that does not pass through the operations above (the
// report on the screen).
bool conProgressStanding();
void conClearProgress();
// The same for the end of the run, where a failure is no longer reported.
void conClearProgressQuietly();

#endif
