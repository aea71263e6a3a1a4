// The cursor's place, followed from what is written.
#include "platform/posix/terminal/cursorplace.h"

#include <signal.h>

#include "platform/posix/terminal/ttytext.h"
#include "platform/screenchars.h"

// Row from 1, 0 when unknown; the columns written on that row (up to the
// width, where the terminal holds the wrap until the next character).
static uint16_t cursorRow;
static uint16_t cursorColumn;
static bool columnKnown = true;
static volatile sig_atomic_t positionLost = 1; // at the start, after a resize or a stop

void placeLose() { positionLost = 1; }

void placeTakeLoss() {
    if (!positionLost)
        return;
    positionLost = 0;
    cursorRow = 0;
    columnKnown = false;
}

static void rowDown(uint16_t rows) {
    if (cursorRow != 0 && cursorRow < rows)
        ++cursorRow;
}

unsigned placeFollow(uint8_t c, uint16_t rows, uint16_t columns, unsigned &wraps) {
    if (c == '\r') {
        cursorColumn = 0;
        columnKnown = true;
        return 0;
    }
    if (c == '\n') {
        rowDown(rows);
        return 0;
    }
    unsigned width = ttyColumnsCompleted(c);
    bool wrapped;
    cursorColumn = static_cast<uint16_t>(columnAfter(cursorColumn, width, columns, wrapped));
    if (wrapped) {
        rowDown(rows);
        ++wraps;
    }
    return width;
}

void placeReturn(unsigned up) {
    cursorColumn = 0;
    columnKnown = true;
    if (cursorRow != 0)
        cursorRow = static_cast<uint16_t>(cursorRow > up ? cursorRow - up : 1);
}

uint16_t placeRow() { return cursorRow; }

void placeSet(uint16_t row, uint16_t column) {
    cursorRow = row;
    cursorColumn = column > 0 ? static_cast<uint16_t>(column - 1) : 0;
    columnKnown = true;
}

void placeForgetRow() { cursorRow = 0; }

bool placeColumnKnown() { return columnKnown; }

bool placeMidLine() { return !columnKnown || cursorColumn > 0; }
