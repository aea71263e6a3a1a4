// Win32 failures as DOS numbers, and the system's words behind them.
#include "platform/win32/errors.h"

#include "platform/win32/wtext.h"

// Win32 error codes grew out of the DOS ones: below 90 they keep DOS's
// meaning, and the ones the core names are passed on as they are.
IoStatus dosErrorOf(DWORD code, HostOp op) {
    switch (code) {
    case ERROR_SUCCESS:
        return kIoOk;
    case ERROR_FILE_NOT_FOUND:
        return op == HostOp::kDirectory ? kErrPathNotFound : kErrFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return kErrPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
        return kErrTooManyOpen;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_PRIVILEGE_NOT_HELD:
        return kErrAccessDenied;
    case ERROR_INVALID_HANDLE:
        return kErrInvalidHandle;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return kErrNoMemory;
    case ERROR_INVALID_DRIVE:
        return kErrInvalidDrive;
    case ERROR_NOT_READY:
        return kErrNotReady;
    case ERROR_WRITE_FAULT:
        return kErrWriteFault;
    case ERROR_READ_FAULT:
        return kErrReadFault;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return kErrDiskFull;
    case ERROR_FILENAME_EXCED_RANGE:
        return kErrNameTooLong;
    default:
        return dosFaultOf(op);
    }
}

IoStatus hostFailure(DWORD code, HostOp op, const std::wstring &subject) {
    startErrorDetail(viewOf(narrow(subject)));
    wchar_t *message = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t *>(&message), 0, nullptr);
    // The message's own full stop and line end would stand inside the core's sentence.
    while (n > 0 && (message[n - 1] == L'\r' || message[n - 1] == L'\n' || message[n - 1] == L' ' ||
                     message[n - 1] == L'.'))
        --n;
    if (n > 0)
        appendErrorDetail(viewOf(narrow(message, n)));
    else
        appendErrorDetail(viewOf("system error " + std::to_string(code)));
    if (message != nullptr)
        LocalFree(message);
    return dosErrorOf(code, op);
}

TextView platformErrorDetail() { return heldErrorDetail(); }
