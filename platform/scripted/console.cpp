// The scripted screen: an 80-column grid of cells with colours, and a
// transcript of every write.
#include <algorithm>
#include <string>

#include "platform/platform.h"
#include "platform/scripted/world.h"

using namespace world;

// The console's carriage return goes back to the column 1 of the row its
// line began on, as the real consoles do with a line that wrapped.
static void consoleReturn() {
    // With 80 columns, a line of 170 characters begun in the first column has wrapped twice (170 /
    // 80 = 2), so the return climbs two rows. Exactly 80 characters already climb one.
    uint16_t up = machine.lineColumns / kColumns; // the cursor wraps as soon as a row is full
    machine.row = static_cast<uint16_t>(machine.row > up ? machine.row - up : 0);
    // Keeps the largest climb, so that a shorter text written over a wrapped line does not make
    // consoleClearToEol() forget the lower rows.
    if (up > machine.rowsBelow)
        machine.rowsBelow = up;
    machine.lineColumns = 0;
    putChar('\r');
}

// The clears, writes and moves call this last: a scripted failure is reported after the screen and
// the transcript have already changed.
static IoStatus consoleFailure() {
    IoStatus code;
    return failing("console", code) ? code : kIoOk;
}

IoStatus consoleClearScreen() {
    machine.transcript += "<cls>";
    std::fill(machine.cells.begin(), machine.cells.end(), Cell());
    machine.row = machine.column = 0;
    startConsoleLine();
    return consoleFailure();
}

IoStatus consoleSetColour(uint8_t colour) {
    machine.transcript += "{" + std::to_string(colour) + "}";
    machine.colour = colour;
    return consoleFailure();
}

IoStatus consoleWrite(TextView text) {
    for (uint16_t i = 0; i < text.length; ++i) {
        if (text.data[i] == '\r') {
            consoleReturn();
        } else {
            putChar(text.data[i]);
            ++machine.lineColumns;
        }
    }
    return consoleFailure();
}

IoStatus consoleWriteChar(char c) { return consoleWrite(TextView{&c, 1, false}); }

IoStatus consoleLineEnd() {
    machine.transcript += "\n";
    newLine();
    startConsoleLine();
    return consoleFailure();
}

IoStatus consoleClearToEol() {
    machine.transcript += "<eol>";
    for (uint16_t c = machine.column; c < kColumns; ++c)
        machine.cells[machine.row * kColumns + c] = Cell();
    // The rows that a wrapped line left below the cursor are blanked too, stopping at the bottom
    // of the screen. After the return of a 170-character line these are the next two rows.
    for (uint16_t r = 1; r <= machine.rowsBelow && machine.row + r < simulatedRows(); ++r)
        for (uint16_t c = 0; c < kColumns; ++c)
            machine.cells[(machine.row + r) * kColumns + c] = Cell();
    machine.rowsBelow = 0;
    return consoleFailure();
}

IoStatus consoleFlushOutput() { return kIoOk; }

uint16_t consoleCursorRow() { return static_cast<uint16_t>(machine.row + 1); }

uint16_t consoleScreenRows() { return machine.noScreen ? 0 : machine.rows; }

uint16_t consoleScreenColumns() { return kColumns; }

IoStatus consoleMoveCursor(uint16_t column, uint16_t row) {
    machine.transcript += "<move " + std::to_string(column) + "," + std::to_string(row) + ">";
    // A position outside the screen leaves the cursor where it was, though the transcript still
    // shows the request.
    if (column >= 1 && column <= kColumns && row >= 1 && row <= simulatedRows()) {
        machine.column = static_cast<uint16_t>(column - 1);
        machine.row = static_cast<uint16_t>(row - 1);
        startConsoleLine();
        // The columns left of the cursor count as part of the line: from column 41, 40 more
        // characters fill the row, and 40 + 40 = 80 makes the return climb one row.
        machine.lineColumns = machine.column;
    }
    return consoleFailure();
}

uint16_t consoleCursorShape() { return machine.shape; }

IoStatus consoleSetCursorShape(uint16_t shape) {
    record("shape " + std::to_string(shape));
    machine.shape = shape;
    return kIoOk;
}

bool consoleShowsProgress() { return true; }
