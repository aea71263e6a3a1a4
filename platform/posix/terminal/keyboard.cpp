// The console's keyboard: bytes read raw from the terminal, decoded to PC
// key codes, and the terminal's answers to cursor-position queries taken out
// of them, so that keys typed meanwhile are kept.
#include <errno.h>
#include <poll.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/terminal/console.h"
#include "platform/posix/errors.h"
#include "platform/posix/terminal/keys.h"
#include "platform/posix/process.h"
#include "platform/posix/terminal/termmodes.h"

enum : int { kLookIntervalMs = 20 };

// After an ESC from the terminal, how long the keyboard waits for a byte
// that makes it Alt with a key or a function key, before it takes it as the
// Esc key. A line that delivers a key in two reads (serial, a loaded remote
// session) needs the time; Esc ends the run this much later.
enum : int { kEscapeWaitMs = 100 };

static uint8_t input[256];     // bytes read from the terminal, not yet decoded
static size_t inputUsed;
static uint8_t keys[64]; // decoded key codes, oldest first
static size_t keyCount;
static struct timespec lastLook;

void ttyKeyboardStart() { clock_gettime(CLOCK_MONOTONIC_COARSE, &lastLook); }

static long millisSince(const struct timespec &then) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return (now.tv_sec - then.tv_sec) * 1000L + (now.tv_nsec - then.tv_nsec) / 1000000L;
}

// Waits up to `timeoutMs` (-1: no limit) for bytes from the terminal and
// appends them to the input. 1: bytes came, 0: none in time (or a signal
// that is not the end of the run), -1: the terminal failed (errno set),
// kEndAsked: a signal asks the run to end.
enum : int { kEndAsked = -2 };

static int readInput(int timeoutMs) {
    struct pollfd p[2] = {{ttyDescriptor(), POLLIN, 0}, {signalWakeDescriptor(), POLLIN, 0}};
    int ready = poll(p, p[1].fd >= 0 ? 2 : 1, timeoutMs);
    if (takePendingSignal())
        return kEndAsked;
    if (ready <= 0)
        return (ready < 0 && errno != EINTR) ? -1 : 0;
    if (p[1].fd >= 0 && (p[1].revents & POLLIN)) {
        drainSignalWake(); // a continue woke the wait
        if (takePendingSignal())
            return kEndAsked;
    }
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR)))
        return 0;
    if (inputUsed == sizeof input)
        inputUsed = 0; // a flood of bytes nobody asked for: start afresh
    ssize_t n = read(ttyDescriptor(), input + inputUsed, sizeof input - inputUsed);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN ? 0 : -1;
    if (n == 0) {
        errno = EIO; // the terminal hung up
        return -1;
    }
    inputUsed += static_cast<size_t>(n);
    return 1;
}

static void dropInput(size_t at, size_t count) {
    memmove(input + at, input + at + count, inputUsed - at - count);
    inputUsed -= count;
}

// Takes a cursor-position answer (ESC [ row ; column R) out of the input;
// 0 when there is none. Keys typed around it stay where they are.
static uint16_t answeredColumn;

static uint16_t takeRowAnswer() {
    for (size_t i = 0; i + 1 < inputUsed; ++i) {
        if (input[i] != 27 || input[i + 1] != '[')
            continue;
        size_t j = i + 2;
        unsigned row = 0;
        while (j < inputUsed && input[j] >= '0' && input[j] <= '9' && row < 10000)
            row = row * 10 + (input[j++] - '0');
        if (j == i + 2 || j >= inputUsed || input[j] != ';')
            continue;
        size_t k = ++j;
        while (j < inputUsed && input[j] >= '0' && input[j] <= '9')
            ++j;
        if (j == k || j >= inputUsed || input[j] != 'R')
            continue;
        unsigned column = 0;
        for (size_t c = k; c < j && column < 10000; ++c)
            column = column * 10 + (input[c] - '0');
        answeredColumn = static_cast<uint16_t>(column);
        dropInput(i, j + 1 - i);
        return static_cast<uint16_t>(row);
    }
    return 0;
}

uint16_t ttyRowAnswer(int waitMs, uint16_t &column) {
    struct timespec asked;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &asked);
    for (;;) {
        uint16_t row = takeRowAnswer();
        if (row != 0) {
            column = answeredColumn;
            return row;
        }
        long left = waitMs - millisSince(asked);
        if (left <= 0 || readInput(static_cast<int>(left)) < 0)
            return 0;
    }
}

// ---- Keys ----------------------------------------------------------------

static void decodeInput(bool final) {
    while (takeRowAnswer() != 0) {
        // A late answer to a cursor query is not a key.
    }
    while (inputUsed > 0 && keyCount + 2 <= sizeof keys) {
        DecodedKey k = decodeKey(input, inputUsed, final);
        if (k.consumed == 0)
            break;
        for (uint8_t i = 0; i < k.count; ++i)
            keys[keyCount++] = k.codes[i];
        dropInput(0, k.consumed);
    }
}

static long preciseMillisSince(const struct timespec &then) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - then.tv_sec) * 1000L + (now.tv_nsec - then.tv_nsec) / 1000000L;
}

// Reads and decodes until a key code is there, or, with `waitMs` >= 0,
// until nothing more arrives within that time. An ESC that has come is Esc
// only when nothing follows it within kEscapeWaitMs of its arrival: Alt with
// a key, or a function key, may reach the terminal in two reads (a serial
// line, a loaded remote session). A signal that wakes the wait does not cut
// that time short.
static IoStatus fillKeys(int waitMs) {
    struct timespec begun = {}; // when the bytes kept undecoded began to wait
    bool timing = false;
    while (keyCount == 0) {
        if (waitMs < 0 && ttyTakeResumed())
            return kIoResumed;
        bool sequence = inputUsed > 0;
        if (sequence && !timing) {
            clock_gettime(CLOCK_MONOTONIC, &begun);
            timing = true;
        }
        long left = sequence ? kEscapeWaitMs - preciseMillisSince(begun) : waitMs;
        int got = readInput(left > 0 || !sequence ? static_cast<int>(left) : 0);
        if (got == kEndAsked)
            return kIoEndAsked;
        if (got < 0)
            return hostFailure(errno, HostOp::kRead, "/dev/tty");
        size_t before = inputUsed;
        decodeInput(sequence && got == 0 && preciseMillisSince(begun) >= kEscapeWaitMs);
        if (inputUsed < before)
            timing = false; // what is left, if anything, waits afresh
        if (got == 0 && !sequence && waitMs >= 0)
            break;
    }
    return kIoOk;
}

bool consoleKeyWaiting() {
    if (takePendingSignal())
        return true; // the read that follows gives the end
    if (keyCount > 0)
        return true;
    // Bytes kept from a cursor query are looked at at once; otherwise the
    // terminal is looked at only every few milliseconds.
    // A filter's keys are the reader's: it asks for one at a question alone.
    if (ttyDescriptor() < 0 || ttyFilter() || (inputUsed == 0 && millisSince(lastLook) < kLookIntervalMs))
        return false;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &lastLook);
    ttyFlush(); // the progress line reaches the screen at the same pace
    return fillKeys(0) == kIoOk && keyCount > 0;
}

IoStatus consoleReadKey(uint8_t &key) {
    if (takePendingSignal())
        return kIoEndAsked;
    clearErrorDetail();
    if (ttyDescriptor() < 0) {
        ttyAnswered(); // no key will come: the message that says so starts a line
        return kErrInvalidHandle; // the caller's message says why
    }

    ttyShowQuestion();
    ttyTakeResumed(); // a stop before the wait began needs nothing shown again
    // A filter takes the terminal's modes for the question alone, and gives
    // them back at once to the program that reads the report.
    bool forQuestion = ttyFilter() && modesStart(ttyDescriptor());
    IoStatus status = fillKeys(-1);
    if (forQuestion)
        modesRelease();
    if (status != kIoOk)
        return status;
    ttyForgetRow(); // the answer to a question may be followed by anything
    ttyAnswered();
    key = keys[0];
    memmove(keys, keys + 1, --keyCount);
    return kIoOk;
}

