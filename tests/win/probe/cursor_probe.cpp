// The cursor's size, which a terminal cannot show: read back from the
// console itself after the backend has set it. Prints one line per check
// that fails, then "cursor checks done".
#include <windows.h>

#include <stdio.h>

#include "platform/platform.h"
#include "platform/win32/console.h"

// Failed checks so far; a failure does not stop the run, and main turns a nonzero tally into exit
// status 1.
static int failures;

static void expect(bool ok, const char *what) {
    if (!ok) {
        printf("FAILED: %s\n", what);
        ++failures;
    }
}

int main() {
    winConsoleStart();
    // CONOUT$ reaches the console's screen buffer even when standard output is redirected, so the
    // cursor is checked while the printed lines are captured.
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    CONSOLE_CURSOR_INFO info = {50, TRUE};
    expect(SetConsoleCursorInfo(out, &info) != 0, "the console takes a cursor of half a cell");
    // The high byte is the first line, the low byte the last: half of eight lines, at the bottom,
    // gives 0x0407.
    uint16_t shape = consoleCursorShape();
    expect(shape == 0x0407, "half a cell reads as lines 4 to 7");
    expect(consoleSetCursorShape(0x2807) == kIoOk, "hiding");
    GetConsoleCursorInfo(out, &info);
    expect(!info.bVisible && info.dwSize == 50, "hidden, its size kept");
    expect(consoleSetCursorShape(shape) == kIoOk, "giving back");
    GetConsoleCursorInfo(out, &info);
    expect(info.bVisible && info.dwSize == 50, "back as it was");
    info = {10, TRUE};
    SetConsoleCursorInfo(out, &info);
    // Ten percent of eight lines is 0.8 of a line, so a size worked out from whole lines alone
    // would not come back as 10.
    shape = consoleCursorShape();
    consoleSetCursorShape(0x2807);
    consoleSetCursorShape(shape);
    GetConsoleCursorInfo(out, &info);
    expect(info.bVisible && info.dwSize == 10, "a size the PC's lines round is given back exactly");
    consoleSetCursorShape(0x0007);
    GetConsoleCursorInfo(out, &info);
    expect(info.bVisible && info.dwSize == 100, "lines 0 to 7 fill the cell");
    printf("cursor checks done, %d failed\n", failures);
    fflush(stdout);
    winConsoleFinish();
    return failures == 0 ? 0 : 1;
}
