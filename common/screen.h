// The Console as the core uses it: each operation checks its result and
// applies the I/O failure rule, so callers need not.
#ifndef VESKO_COMMON_SCREEN_H
#define VESKO_COMMON_SCREEN_H

#include "platform/text.h"

enum : uint8_t { kColourNormal = 7, kColourYellow = 14, kColourWhite = 15 };
enum : uint8_t { kKeyEsc = 27 };

#include "platform/utf8.h"

// What the screen writer keeps for the run: a part of the run's record.
struct ScreenState {
    bool progressShown;       // a progress line still stands (see conProgress)
    uint16_t progressColumns; // how far the progress text reaches
    uint16_t coveredColumns;  // how much of it later text has written over
    // What has been written on the cursor's line since it began, with its
    // colours, to show a question again after a stop. Only the start of a
    // longer line is kept: questions are short.
    char shownChars[kShownLineCapacity];
    uint8_t shownColours[kShownLineCapacity];
    uint16_t shownCount;
    uint8_t currentColour;
};

// The run's part for the screen writer, zeroed by the run: every operation
// below works on it from here on.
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

// The progress line: the text, the rest of its row cleared, the cursor back
// at its start. The next output of any kind takes its place: console text
// writes over it, and what is left of it (on all the rows it took) is
// cleared before a line end, a cursor move, a wait for a key or report text.
void conProgress(TextView text);

// Whether a progress line still stands, and clearing it; for output that
// does not pass through the operations above (the report on the screen).
bool conProgressStanding();
void conClearProgress();
// The same for the end of the run, where a failure is no longer reported.
void conDropProgress();

// Waits for one key code, without echo. When the wait was broken by a stop
// and a continue, the line being written (a question) is shown again, or,
// with `promptLine`, that line and a line end.
uint8_t conReadKey(const char *promptLine = nullptr);

// The same, and `resumed` set when the wait was broken by a stop and a
// continue (the line was shown again, lower down).
uint8_t conReadKey(const char *promptLine, bool &resumed);

// Reads a key code that is waiting (the abort poll): nothing is shown.
uint8_t conTakeKey();

// A key read for a question: one code, letters a-z upper-cased.
uint8_t conReadAnswer();

#endif
