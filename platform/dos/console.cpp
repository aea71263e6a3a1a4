// The Console of the real-mode program: the PC text screen through the
// video BIOS (int 10h).
// Text is written cell by cell with its attribute, keeping the background
// each cell has, and the cursor is moved on by hand, wrapping at the edge
// and scrolling at the bottom.
#include "platform/platform.h"
#include "platform/dos/machine.h"

using namespace dos;

// The BIOS data area: columns (word), the active page, rows less one.
enum : uint16_t { kBiosData = 0x40, kBiosColumns = 0x4A, kBiosPage = 0x62, kBiosLastRow = 0x84 };

static uint8_t textColour = 7;

// The line being written: its columns, and the rows a wrapped line took
// below the cursor's row after a carriage return took the cursor back up.
static uint16_t lineColumns;
static uint8_t rowsBelow;

struct Cursor {
    uint8_t column, row; // from 0
};

static uint8_t activePage() { return peekByte(kBiosData, kBiosPage); }

static uint8_t columnCount() {
    uint16_t columns = peekWord(kBiosData, kBiosColumns);
    return columns == 0 || columns > 255 ? 80 : static_cast<uint8_t>(columns);
}

// Machines without the EGA's row count in the BIOS data have 25 rows.
static uint8_t rowCount() {
    uint8_t lastRow = peekByte(kBiosData, kBiosLastRow);
    return lastRow == 0 ? 25 : static_cast<uint8_t>(lastRow + 1);
}

static Cursor readCursor() {
    Regs r = regs(0x0300, word(activePage(), 0));
    int10(r);
    return Cursor{low(r.dx), high(r.dx)};
}

static void placeCursor(Cursor at) {
    Regs r = regs(0x0200, word(activePage(), 0), 0, word(at.row, at.column));
    int10(r);
}

// The attribute of the cell under the cursor.
static uint8_t cellAttribute() {
    Regs r = regs(0x0800, word(activePage(), 0));
    int10(r);
    return high(r.ax);
}

// The text colour on the background the cell under the cursor has.
static uint8_t attributeHere() { return static_cast<uint8_t>((cellAttribute() & 0xF0) | (textColour & 0x0F)); }

// Writes `count` copies of a character from the cursor on; the cursor stays.
static void putCells(char c, uint16_t count, uint8_t attribute) {
    Regs r = regs(word(0x09, static_cast<uint8_t>(c)), word(activePage(), attribute), count);
    int10(r);
}

// The whole screen up by one line; the new bottom line is blank.
static void scrollUp(uint8_t attribute) {
    Regs r = regs(0x0601, word(attribute, 0), 0,
                  word(static_cast<uint8_t>(rowCount() - 1), static_cast<uint8_t>(columnCount() - 1)));
    int10(r);
}

static void nextLine(Cursor &at) {
    at.column = 0;
    if (at.row + 1 < rowCount()) {
        ++at.row;
        return;
    }
    placeCursor(at);
    scrollUp(static_cast<uint8_t>((cellAttribute() & 0xF0) | 0x07));
}

// One character at the cursor, which moves on.
static void putChar(Cursor &at, char c) {
    if (c == '\r') {
        at.column = 0;
        return;
    }
    placeCursor(at);
    putCells(c, 1, attributeHere());
    if (++at.column >= columnCount())
        nextLine(at);
}

static void startLine() {
    lineColumns = 0;
    rowsBelow = 0;
}

// A carriage return goes back to column 1 of the row its line began on:
// a progress line that wrapped is then overwritten whole, and its rows
// below are cleared with it.
static void returnToLineStart(Cursor &at) {
    uint16_t up = lineColumns / columnCount(); // the cursor wraps as soon as a row is full
    at.row = static_cast<uint8_t>(at.row > up ? at.row - up : 0);
    at.column = 0;
    if (up > rowsBelow)
        rowsBelow = static_cast<uint8_t>(up > 255 ? 255 : up);
    lineColumns = 0;
}

IoStatus consoleClearScreen() {
    startLine();
    uint8_t attribute = static_cast<uint8_t>((cellAttribute() & 0xF0) | 0x07);
    Regs r = regs(0x0600, word(attribute, 0), 0,
                  word(static_cast<uint8_t>(rowCount() - 1), static_cast<uint8_t>(columnCount() - 1)));
    int10(r);
    placeCursor(Cursor{0, 0});
    return kIoOk;
}

IoStatus consoleSetColour(uint8_t colour) {
    textColour = colour;
    return kIoOk;
}

IoStatus consoleWrite(TextView text) {
    Cursor at = readCursor();
    for (uint16_t i = 0; i < text.length; ++i) {
        if (text.data[i] == '\r') {
            returnToLineStart(at);
        } else {
            putChar(at, text.data[i]);
            ++lineColumns;
        }
    }
    placeCursor(at);
    return kIoOk;
}

IoStatus consoleWriteChar(char c) { return consoleWrite(TextView{&c, 1, false}); }

IoStatus consoleLineEnd() {
    Cursor at = readCursor();
    nextLine(at);
    placeCursor(at);
    startLine();
    return kIoOk;
}

IoStatus consoleClearToEol() {
    Cursor at = readCursor();
    uint8_t columns = columnCount();
    if (at.column < columns)
        putCells(' ', static_cast<uint16_t>(columns - at.column), attributeHere());
    // The rows a longer line took below this one.
    for (uint8_t r = 1; r <= rowsBelow && at.row + r < rowCount(); ++r) {
        Cursor below = {0, static_cast<uint8_t>(at.row + r)};
        placeCursor(below);
        putCells(' ', columns, attributeHere());
    }
    if (rowsBelow > 0)
        placeCursor(at);
    rowsBelow = 0;
    return kIoOk;
}

// Every write has reached the screen already.
IoStatus consoleFlushOutput() { return kIoOk; }

uint16_t consoleCursorRow() { return static_cast<uint16_t>(readCursor().row + 1); }

uint16_t consoleScreenRows() { return rowCount(); }

uint16_t consoleScreenColumns() { return columnCount(); }

IoStatus consoleMoveCursor(uint16_t column, uint16_t row) {
    if (column >= 1 && column <= columnCount() && row >= 1 && row <= rowCount()) {
        placeCursor(Cursor{static_cast<uint8_t>(column - 1), static_cast<uint8_t>(row - 1)});
        startLine();
        lineColumns = static_cast<uint16_t>(column - 1);
    }
    return kIoOk;
}

// The second code of an extended key, given at the next read.
uint16_t consoleCursorShape() {
    Regs r = regs(0x0300, word(activePage(), 0));
    int10(r);
    return r.cx;
}

IoStatus consoleSetCursorShape(uint16_t shape) {
    Regs r = regs(0x0100, 0, shape);
    int10(r);
    return kIoOk;
}

bool consoleShowsProgress() { return true; }
