// The console's keyboard: key events read from the console input, given as
// PC key codes: a character as its code, an extended key as 0 and then its
// scan code. Other events (mouse, focus, size, key releases) are dropped.
#include "platform/platform.h"
#include "platform/win32/console.h"
#include "platform/win32/errors.h"
#include "platform/win32/process.h"

enum : ULONGLONG { kLookIntervalMs = 20 };

static uint8_t keys[16]; // decoded key codes, oldest first
static unsigned keyCount;
static ULONGLONG lastLook;

static bool isModifier(WORD vk) {
    return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL || vk == VK_NUMLOCK ||
           vk == VK_SCROLL || vk == VK_LWIN || vk == VK_RWIN || vk == VK_APPS || vk == VK_LSHIFT ||
           vk == VK_RSHIFT || vk == VK_LCONTROL || vk == VK_RCONTROL || vk == VK_LMENU || vk == VK_RMENU;
}

// The codes of one key press, as the PC's keyboard service gives them.
static void decode(const KEY_EVENT_RECORD &k) {
    if (!k.bKeyDown || isModifier(k.wVirtualKeyCode))
        return;
    wchar_t c = k.uChar.UnicodeChar;
    // Some consoles (Wine's among them) give these keys without their
    // character; the PC gives them as characters.
    if (c == 0 && k.wVirtualKeyCode == VK_ESCAPE)
        c = 27;
    else if (c == 0 && k.wVirtualKeyCode == VK_RETURN)
        c = 13;
    else if (c == 0 && k.wVirtualKeyCode == VK_BACK)
        c = 8;
    else if (c == 0 && k.wVirtualKeyCode == VK_TAB)
        c = 9;
    bool alt = (k.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 &&
               (k.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) == 0; // not AltGr
    for (WORD n = 0; n < (k.wRepeatCount ? k.wRepeatCount : 1) && keyCount + 2 <= sizeof keys; ++n) {
        if (c != 0 && !alt) {
            // A character beyond the PC's byte has no code of its own there.
            keys[keyCount++] = c < 0x80 ? static_cast<uint8_t>(c) : static_cast<uint8_t>('?');
        } else {
            keys[keyCount++] = 0;
            keys[keyCount++] = static_cast<uint8_t>(k.wVirtualScanCode);
        }
    }
}

// Takes the events waiting (all of them, without blocking) into key codes.
static IoStatus takeEvents() {
    HANDLE in = winConsoleInput();
    for (;;) {
        DWORD waiting = 0;
        if (!GetNumberOfConsoleInputEvents(in, &waiting))
            return hostFailure(GetLastError(), HostOp::kRead, L"CONIN$");
        if (waiting == 0 || keyCount + 2 > sizeof keys)
            return kIoOk;
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputW(in, &record, 1, &got))
            return hostFailure(GetLastError(), HostOp::kRead, L"CONIN$");
        if (got == 1 && record.EventType == KEY_EVENT)
            decode(record.Event.KeyEvent);
    }
}

bool consoleKeyWaiting() {
    if (takePendingSignal())
        return true; // the read that follows gives the end
    if (keyCount > 0)
        return true;
    // The console is looked at only every few milliseconds: each look is a
    // call into the console host.
    // A filter's keys are its reader's: it asks for one at a question alone.
    ULONGLONG now = GetTickCount64();
    if (winConsoleInput() == INVALID_HANDLE_VALUE || winConsoleFilter() || now - lastLook < kLookIntervalMs)
        return false;
    lastLook = now;
    // A wait on the input, even of no time, is what makes some consoles
    // (Wine's on a terminal) take in the keys typed since the last look.
    WaitForSingleObject(winConsoleInput(), 0);
    return takeEvents() == kIoOk && keyCount > 0;
}

IoStatus consoleReadKey(uint8_t &key) {
    if (takePendingSignal())
        return kIoEndAsked;
    clearErrorDetail();
    if (winConsoleInput() == INVALID_HANDLE_VALUE) {
        winAnswered(); // no key will come: the message that says so starts a line
        return kErrInvalidHandle; // the caller's message says why
    }
    winShowQuestion();
    while (keyCount == 0) {
        HANDLE waits[2] = {winConsoleInput(), signalWakeEvent()};
        DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (takePendingSignal())
            return kIoEndAsked;
        if (r == WAIT_FAILED)
            return hostFailure(GetLastError(), HostOp::kRead, L"CONIN$");
        IoStatus status = takeEvents();
        if (status != kIoOk)
            return status;
    }
    key = keys[0];
    for (unsigned i = 1; i < keyCount; ++i)
        keys[i - 1] = keys[i];
    --keyCount;
    winAnswered();
    return kIoOk;
}
