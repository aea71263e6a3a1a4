// The console's screen through the console API: colours as the DOS
// attribute bytes, the cursor's position, size and visibility, clearing and
// scrolling. Without a console the text goes to standard error as the
// screen would show it, line by line.
#include "platform/screenchars.h"
#include "platform/win32/console.h"

#include <vector>

#include "platform/utf8.h"
#include "platform/platform.h"
#include "platform/win32/errors.h"
#include "platform/win32/process.h"
#include "platform/win32/wtext.h"

enum : uint8_t { kNormalColour = 7 };

static HANDLE screen = INVALID_HANDLE_VALUE;
static HANDLE keyboard = INVALID_HANDLE_VALUE;
static WORD savedAttributes = kNormalColour;
static CONSOLE_CURSOR_INFO savedCursor = {25, TRUE};
static DWORD savedInputMode;
static bool inputModeSet;
static volatile LONG attributesChanged, cursorChanged;
static uint8_t colour = kNormalColour;

// A text wider than the screen wraps; a carriage return goes back to where
// the wrapped line began, so a long progress line is overwritten whole, and
// the rows it took below are cleared with it.
static std::vector<uint8_t> lineCells; // the columns of each character written since the line began
static unsigned rowsBelow;   // rows of a wrapped line under the cursor's row
static SHORT lowestRow = -1; // the lowest row text of this line reached (-1: none)
static bool lineLeftBehind;  // a carriage return came last: text stands right of the cursor
static bool endingBySignal;
static bool filter;          // standard output is a pipe

// Without a console: the row being written, as it would stand on screen.
static std::string plainLine;
static size_t plainColumn;
static bool plainShown;      // the line's start was written before its end
// The answer to a question ended its line: the line end its caller writes
// next is that one.
static bool answerEndedLine;
enum : size_t { kPlainLineLimit = 65536 };

bool winIsConsoleHandle(HANDLE h) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleScreenBufferInfo(h, &info);
}

HANDLE winConsoleInput() { return keyboard; }

static HANDLE openConsole(const wchar_t *name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

bool winConsoleFilter() { return filter; }

void winConsoleStart() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    filter = out != INVALID_HANDLE_VALUE && out != nullptr && GetFileType(out) == FILE_TYPE_PIPE;
    if (filter) {
        // Nothing on the screen is drawn over, and the input's mode is left
        // to the reader: key events are read without it.
        keyboard = openConsole(L"CONIN$");
        DWORD mode = 0;
        if (keyboard != INVALID_HANDLE_VALUE && !GetConsoleMode(keyboard, &mode)) {
            CloseHandle(keyboard);
            keyboard = INVALID_HANDLE_VALUE;
        }
        return;
    }
    screen = openConsole(L"CONOUT$");
    if (!winIsConsoleHandle(screen)) {
        if (screen != INVALID_HANDLE_VALUE)
            CloseHandle(screen);
        screen = INVALID_HANDLE_VALUE;
        return;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(screen, &info);
    savedAttributes = info.wAttributes;
    GetConsoleCursorInfo(screen, &savedCursor);
    keyboard = openConsole(L"CONIN$");
    DWORD mode = 0;
    if (keyboard != INVALID_HANDLE_VALUE && GetConsoleMode(keyboard, &mode)) {
        savedInputMode = mode;
        // Keys one by one without echo; Ctrl-C still goes to the handler.
        DWORD raw = (mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_WINDOW_INPUT |
                                                ENABLE_MOUSE_INPUT)) |
                    ENABLE_PROCESSED_INPUT;
        inputModeSet = SetConsoleMode(keyboard, raw) != 0;
    } else if (keyboard != INVALID_HANDLE_VALUE) {
        CloseHandle(keyboard);
        keyboard = INVALID_HANDLE_VALUE;
    }
}

static IoStatus screenFailure() {
    return hostFailure(GetLastError(), HostOp::kWrite, L"CONOUT$");
}

static void plainWrite(const char *data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (plainColumn < plainLine.size())
            plainLine[plainColumn] = data[i];
        else if (plainLine.size() < kPlainLineLimit)
            plainLine.push_back(data[i]);
        ++plainColumn;
    }
}

static DWORD plainHandle = STD_ERROR_HANDLE;

void winConsoleToStandardOutput() { plainHandle = STD_OUTPUT_HANDLE; }

static void plainSend(const std::string &text) {
    HANDLE err = GetStdHandle(plainHandle);
    DWORD done = 0;
    if (err == INVALID_HANDLE_VALUE || err == nullptr)
        return;
    if (winIsConsoleHandle(err)) {
        std::wstring wide = widen(text.data(), text.size());
        WriteConsoleW(err, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
    } else {
        WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
    }
}

void winShowQuestion() {
    if (screen != INVALID_HANDLE_VALUE || plainLine.empty())
        return;
    plainSend(plainLine);
    plainShown = true;
    plainLine.clear();
    plainColumn = 0;
}

static void plainEndLine();

void winAnswered() {
    if (screen == INVALID_HANDLE_VALUE && (plainShown || !plainLine.empty())) {
        plainEndLine();
        answerEndedLine = true;
    }
}

static void plainEndLine() {
    plainShown = false;
    plainLine += "\r\n";
    plainSend(plainLine);
    plainLine.clear();
    plainColumn = 0;
}

std::wstring winSafeText(const char *data, size_t length, bool keepLineEnds) {
    std::string masked(length, '\0');
    masked.resize(maskForScreen(data, static_cast<uint32_t>(length), keepLineEnds, &masked[0]));
    return widen(masked.data(), masked.size());
}

static bool screenInfo(CONSOLE_SCREEN_BUFFER_INFO &info) { return GetConsoleScreenBufferInfo(screen, &info) != 0; }

IoStatus consoleWrite(TextView text) {
    if (text.length > 0)
        answerEndedLine = false;
    if (screen == INVALID_HANDLE_VALUE) {
        std::wstring safe = winSafeText(text.data, text.length, false);
        std::string back = narrow(safe);
        plainWrite(back.data(), back.size());
        return kIoOk;
    }
    std::wstring safe = winSafeText(text.data, text.length, false);
    DWORD done = 0;
    if (!safe.empty() && !WriteConsoleW(screen, safe.data(), static_cast<DWORD>(safe.size()), &done, nullptr))
        return screenFailure();
    lineLeftBehind = false;
    CONSOLE_SCREEN_BUFFER_INFO after;
    if (screenInfo(after) && after.dwCursorPosition.Y > lowestRow)
        lowestRow = after.dwCursorPosition.Y;
    for (size_t i = 0; i < safe.size(); ++i) {
        uint32_t code = safe[i];
        if ((code & 0xFC00) == 0xD800 && i + 1 < safe.size() && (safe[i + 1] & 0xFC00) == 0xDC00)
            code = 0x10000 + ((code & 0x3FF) << 10 | (safe[++i] & 0x3FF));
        lineCells.push_back(codePointColumns(code));
    }
    return kIoOk;
}

// Where the line written since its start leaves the cursor, as rows down
// times `width` plus the column: each character takes the cells given,
// or one with `oneEach`.
static unsigned wrappedRows(unsigned width, bool oneEach) {
    unsigned up = 0, column = 0;
    for (uint8_t cells : lineCells) {
        if (cells == 0)
            continue;
        if (oneEach)
            cells = 1;
        if (column + cells > width) {
            ++up;
            column = 0;
        }
        column += cells;
        if (column >= width) {
            ++up;
            column = 0;
        }
    }
    return up * width + column;
}

// Back to the first column of the line being written (of its first row
// when it wrapped). The console moves the cursor to the next row as soon as
// the last column is written, and a wide character that does not fit the
// row's last column goes to the next one whole.
static IoStatus carriageReturn() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!screenInfo(info))
        return screenFailure();
    unsigned width = info.dwSize.X > 0 ? static_cast<unsigned>(info.dwSize.X) : 80;
    unsigned x = static_cast<unsigned>(info.dwCursorPosition.X), y = static_cast<unsigned>(info.dwCursorPosition.Y);
    // Consoles differ on East Asian wide characters (two cells, or one as
    // in older consoles): the count that puts the cursor where it stands
    // holds, the fewer rows where both do. Where neither does, the cursor's
    // own row: going up too far would write over lines of the report.
    unsigned up = 0;
    bool found = false;
    for (int cellsEach = 0; cellsEach < 2; ++cellsEach) {
        unsigned rows = wrappedRows(width, cellsEach == 1);
        if (rows / width <= y && rows % width == x && (!found || rows / width < up)) {
            up = rows / width;
            found = true;
        }
    }
    COORD to = {0, static_cast<SHORT>(info.dwCursorPosition.Y - up)};
    rowsBelow = up > rowsBelow ? up : rowsBelow;
    lineCells.clear();
    lineLeftBehind = true;
    if (!SetConsoleCursorPosition(screen, to))
        return screenFailure();
    return kIoOk;
}

IoStatus consoleWriteChar(char c) {
    if (c == '\r') {
        if (screen != INVALID_HANDLE_VALUE)
            return carriageReturn();
        plainColumn = 0;
        return kIoOk;
    }
    return consoleWrite(TextView{&c, 1, false});
}

static void newLine() {
    lineCells.clear();
    rowsBelow = 0;
    lowestRow = -1;
    lineLeftBehind = false;
}

IoStatus consoleLineEnd() {
    if (answerEndedLine) {
        answerEndedLine = false;
        return kIoOk;
    }
    if (screen == INVALID_HANDLE_VALUE) {
        plainEndLine();
        return kIoOk;
    }
    DWORD done = 0;
    newLine();
    if (!WriteConsoleW(screen, L"\r\n", 2, &done, nullptr))
        return screenFailure();
    return kIoOk;
}

// Blanks `count` cells from `from` on, in the colour of the text.
static bool blank(COORD from, DWORD count, WORD attributes) {
    DWORD done = 0;
    return FillConsoleOutputCharacterW(screen, L' ', count, from, &done) &&
           FillConsoleOutputAttribute(screen, attributes, count, from, &done);
}

IoStatus consoleClearToEol() {
    if (screen == INVALID_HANDLE_VALUE) {
        if (plainColumn < plainLine.size())
            plainLine.resize(plainColumn);
        return kIoOk;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!screenInfo(info))
        return screenFailure();
    // A wrapped line overwritten by a shorter one: its rows below go too,
    // down to the lowest row any text of the line reached.
    int rows = 1 + static_cast<int>(rowsBelow);
    if (lowestRow - info.dwCursorPosition.Y + 1 > rows)
        rows = lowestRow - info.dwCursorPosition.Y + 1;
    if (info.dwCursorPosition.Y + rows > info.dwSize.Y)
        rows = info.dwSize.Y - info.dwCursorPosition.Y;
    DWORD rest = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
    DWORD below = static_cast<DWORD>(rows - 1) * static_cast<DWORD>(info.dwSize.X);
    rowsBelow = 0;
    lineLeftBehind = false;
    // The rows below are blanked apart, from their first column: a console
    // drawn on a terminal (Wine's) may send only the rectangle that begins
    // at the first cell blanked, and leave the start of those rows standing.
    COORD next = {0, static_cast<SHORT>(info.dwCursorPosition.Y + 1)};
    if (!blank(info.dwCursorPosition, rest, info.wAttributes) ||
        (below > 0 && !blank(next, below, info.wAttributes)))
        return screenFailure();
    return kIoOk;
}

// Every write has reached the console already.
IoStatus consoleFlushOutput() { return kIoOk; }

IoStatus consoleClearScreen() {
    if (screen == INVALID_HANDLE_VALUE)
        return kIoOk;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!screenInfo(info))
        return screenFailure();
    // The visible window is the screen: it is cleared and the cursor goes to its top.
    SMALL_RECT w = info.srWindow;
    COORD top = {0, w.Top};
    DWORD count = static_cast<DWORD>(w.Bottom - w.Top + 1) * static_cast<DWORD>(info.dwSize.X);
    newLine();
    if (!blank(top, count, info.wAttributes) || !SetConsoleCursorPosition(screen, top))
        return screenFailure();
    return kIoOk;
}

IoStatus consoleSetColour(uint8_t c) {
    c &= 0x0F;
    if (screen != INVALID_HANDLE_VALUE && c != colour) {
        // The background stays the user's; the DOS byte gives the text colour.
        WORD attributes = static_cast<WORD>((savedAttributes & 0xF0) | (c == kNormalColour ? savedAttributes & 0x0F : c));
        if (!SetConsoleTextAttribute(screen, attributes))
            return screenFailure();
        attributesChanged = 1;
    }
    colour = c;
    return kIoOk;
}

uint16_t consoleCursorRow() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (screen == INVALID_HANDLE_VALUE || !screenInfo(info))
        return 0;
    return static_cast<uint16_t>(info.dwCursorPosition.Y - info.srWindow.Top + 1);
}

uint16_t consoleScreenRows() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (screen == INVALID_HANDLE_VALUE || !screenInfo(info))
        return 0;
    return static_cast<uint16_t>(info.srWindow.Bottom - info.srWindow.Top + 1);
}

// Text wraps at the width of the screen buffer.
uint16_t consoleScreenColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (screen == INVALID_HANDLE_VALUE || !screenInfo(info))
        return 0;
    return static_cast<uint16_t>(info.dwSize.X);
}

IoStatus consoleMoveCursor(uint16_t column, uint16_t row) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (screen == INVALID_HANDLE_VALUE || !screenInfo(info))
        return kIoOk;
    SMALL_RECT w = info.srWindow;
    if (column < 1 || row < 1 || row > w.Bottom - w.Top + 1 || column > info.dwSize.X)
        return kIoOk;
    COORD to = {static_cast<SHORT>(column - 1), static_cast<SHORT>(w.Top + row - 1)};
    newLine();
    lineCells.assign(column - 1u, 1);
    if (!SetConsoleCursorPosition(screen, to))
        return screenFailure();
    return kIoOk;
}

// The shape in the PC's terms, for a cell of 8 scan lines ending at line 7:
// the console's size is the percentage of the cell the cursor fills.
enum : uint16_t { kHiddenBit = 0x2000 };
static const unsigned kCellLines = 8;

// The cursor as last read and its shape: setting that shape again gives
// the cursor back exactly, whatever size the PC's terms round it to.
static CONSOLE_CURSOR_INFO lastRead = {25, TRUE};
static uint16_t lastReadShape;
static bool shapeRead;

uint16_t consoleCursorShape() {
    CONSOLE_CURSOR_INFO info = savedCursor;
    if (screen != INVALID_HANDLE_VALUE)
        GetConsoleCursorInfo(screen, &info);
    unsigned lines = (info.dwSize * kCellLines + 50) / 100;
    lines = lines < 1 ? 1 : lines > kCellLines ? kCellLines : lines;
    uint16_t shape = static_cast<uint16_t>((kCellLines - lines) << 8 | (kCellLines - 1));
    if (!info.bVisible)
        shape = static_cast<uint16_t>(shape | kHiddenBit);
    lastRead = info;
    lastReadShape = shape;
    shapeRead = true;
    return shape;
}

IoStatus consoleSetCursorShape(uint16_t shape) {
    if (screen == INVALID_HANDLE_VALUE)
        return kIoOk;
    CONSOLE_CURSOR_INFO info;
    GetConsoleCursorInfo(screen, &info);
    unsigned start = (shape >> 8) & 0x1F, end = shape & 0x1F;
    if (shapeRead && shape == lastReadShape) {
        info = lastRead;
    } else if (shape & kHiddenBit) {
        info.bVisible = FALSE;
    } else {
        unsigned lines = end >= start ? end - start + 1 : kCellLines;
        lines = lines > kCellLines ? kCellLines : lines;
        info.dwSize = lines * 100 / kCellLines;
        info.bVisible = TRUE;
    }
    cursorChanged = 1;
    if (!SetConsoleCursorInfo(screen, &info))
        return screenFailure();
    return kIoOk;
}

static void restore() {
    if (screen == INVALID_HANDLE_VALUE)
        return;
    if (attributesChanged)
        SetConsoleTextAttribute(screen, savedAttributes);
    if (cursorChanged)
        SetConsoleCursorInfo(screen, &savedCursor);
    if (inputModeSet)
        SetConsoleMode(keyboard, savedInputMode);
    attributesChanged = cursorChanged = 0;
    inputModeSet = false;
}

void winConsoleFinish() {
    if (screen == INVALID_HANDLE_VALUE) {
        if (!plainLine.empty() || plainShown)
            plainEndLine();
        return;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    DWORD done = 0;
    if (lineLeftBehind)
        consoleClearToEol(); // a progress line the run did not get to clear
    else if (endingBySignal && screenInfo(info) && info.dwCursorPosition.X > 0)
        WriteConsoleW(screen, L"\r\n", 2, &done, nullptr);
    restore();
}

void winNoteEndBySignal() { endingBySignal = true; }

void winEmergencyRestore() { restore(); }

bool consoleShowsProgress() { return screen != INVALID_HANDLE_VALUE; }
