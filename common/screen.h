// The Console as the core uses it: each operation checks its result and
// applies the I/O failure rule, so callers need not.
#ifndef VESKO_COMMON_SCREEN_H
#define VESKO_COMMON_SCREEN_H

#include "common/bstring.h"

enum : uint8_t { kColourNormal = 7, kColourYellow = 14, kColourWhite = 15 };
enum : uint8_t { kKeyEsc = 27 };

void conClear();
void conColour(uint8_t colour);
void conText(TextView text);
void conText(const char *literal);
void conChar(char c);
void conBlanks(uint16_t count);
void conLineEnd();
void conClearToEol();
void conMoveCursor(uint16_t column, uint16_t row);

// Waits for one key code, without echo.
uint8_t conReadKey();

// A key read for a question: one code, letters a-z upper-cased.
uint8_t conReadAnswer();

#endif
