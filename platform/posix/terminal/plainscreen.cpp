// The screen without a terminal, as plain lines on a stream.
#include "platform/posix/terminal/plainscreen.h"

#include <errno.h>
#include <stddef.h>

#include <string>

#include "platform/posix/files/writeall.h"

enum : size_t { kPlainLineLimit = 65536 };

static std::string plainLine; // the row being written, as it would stand on screen
static size_t plainColumn;
static int plainFd = 2;
static bool partShown; // the line's start was written before its end

void plainPut(char c) {
    if (plainColumn < plainLine.size())
        plainLine[plainColumn] = c;
    else if (plainLine.size() < kPlainLineLimit)
        plainLine.push_back(c);
    ++plainColumn;
}

void plainReturn() { plainColumn = 0; }

void plainClearToEol() {
    if (plainColumn < plainLine.size())
        plainLine.resize(plainColumn);
}

int plainEndLine() {
    plainLine.push_back('\n');
    int err = writeAll(plainFd, plainLine.data(), plainLine.size());
    plainLine.clear();
    plainColumn = 0;
    partShown = false;
    return err == EBADF || err == EPIPE ? 0 : err;
}

int plainShowPending() {
    int err = writeAll(plainFd, plainLine.data(), plainLine.size());
    partShown = partShown || !plainLine.empty();
    plainLine.clear();
    plainColumn = 0;
    return err == EBADF || err == EPIPE ? 0 : err;
}

bool plainLinePending() { return !plainLine.empty() || partShown; }

void plainToStandardOutput() { plainFd = 1; }
