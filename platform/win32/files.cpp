// Files: the entry just found opened for reading (files only, never through
// a link), read, closed, its attributes set and the entry deleted; the log
// file created; standard output written, through the console when it is
// one, so that every name shows as it is, else in the console's code page.
#include <windows.h>

#include "platform/endask.h"
#include "platform/platform.h"
#include "platform/win32/codepage.h"
#include "platform/win32/console.h"
#include "platform/win32/errors.h"
#include "platform/win32/process.h"
#include "platform/win32/search.h"
#include "platform/win32/wtext.h"

// The handle of what is not a plain file (a directory, a link, a device):
// it is never opened and reads as empty.
enum : FileHandle { kEmptyHandle = -2, kStdout = 1, kStderr = 2, kFirstHandle = 8 };
enum : unsigned { kHandleSlots = 32 };

static HANDLE slots[kHandleSlots];
static bool stdoutGone; // the reader of a pipe has left

static HANDLE hostHandle(FileHandle h) {
    if (h == kStdout)
        return GetStdHandle(STD_OUTPUT_HANDLE);
    if (h == kStderr)
        return GetStdHandle(STD_ERROR_HANDLE);
    unsigned i = static_cast<unsigned>(h - kFirstHandle);
    return h >= kFirstHandle && i < kHandleSlots && slots[i] != nullptr ? slots[i] : INVALID_HANDLE_VALUE;
}

static IoStatus keep(HANDLE h, FileHandle &handle) {
    for (unsigned i = 0; i < kHandleSlots; ++i) {
        if (slots[i] == nullptr) {
            slots[i] = h;
            handle = static_cast<FileHandle>(kFirstHandle + i);
            return kIoOk;
        }
    }
    CloseHandle(h);
    return hostFailure(ERROR_TOO_MANY_OPEN_FILES, HostOp::kFile, std::wstring());
}

// The entry by its enumeration, else by the path the core gives.
static IoStatus placeOf(const DirEntry &entry, TextView path, std::wstring &full) {
    if (locateEntry(entry, full))
        return kIoOk;
    if (path.cut) {
        setErrorDetail("the path was cut short");
        return kErrNameTooLong;
    }
    full = fullPathOf(widen(path));
    if (full.empty())
        return hostFailure(GetLastError(), HostOp::kFile, widen(path));
    return kIoOk;
}

// The last component of a path.
static std::wstring lastName(const std::wstring &path) {
    size_t at = path.find_last_of(L'\\');
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

static bool sameName(const std::wstring &a, const std::wstring &b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The same file: its volume and its index there.
static bool sameFile(const BY_HANDLE_FILE_INFORMATION &a, const BY_HANDLE_FILE_INFORMATION &b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// True unless the handle's own name is another than the entry's: a link
// that the system followed all the same (as Wine does with a host's
// symbolic link to a file). Only the name is compared: the directories
// above may be reached through a junction, a substituted drive or a
// mounted volume, under other names, and stay what the user named. Where
// the system cannot name the handle's file (Wine, for a link to a file on
// no drive), `unknown` is the answer.
static bool isItself(HANDLE h, const std::wstring &full, bool unknown = true) {
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, &final[0], static_cast<DWORD>(final.size()), VOLUME_NAME_NONE);
    if (n >= final.size()) {
        final.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, &final[0], static_cast<DWORD>(final.size()), VOLUME_NAME_NONE);
    }
    if (n == 0 || n >= final.size())
        return unknown; // the system cannot say
    final.resize(n);
    std::wstring a = lastName(final), b = lastName(full);
    if (sameName(a, b))
        return true;
    // Wine gives the name of a file that ends in blanks or dots without
    // them. The handle is then another file only if the name without them
    // is a file too, the same as the handle's.
    std::wstring bare = b.substr(0, b.find_last_not_of(L" .") + 1);
    if (bare.empty() || bare.size() == b.size() || !sameName(a, bare))
        return false;
    std::wstring other = full.substr(0, full.size() - b.size()) + bare;
    HANDLE o = CreateFileW(apiPath(other).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (o == INVALID_HANDLE_VALUE)
        return true;
    BY_HANDLE_FILE_INFORMATION mine, its;
    bool same = GetFileInformationByHandle(h, &mine) && GetFileInformationByHandle(o, &its) && sameFile(mine, its);
    CloseHandle(o);
    return !same;
}

// Opens the entry itself, never what a link leads to. `link` tells a link
// that the system would only follow (no handle then, and no failure).
static IoStatus openItself(const std::wstring &full, DWORD access, DWORD flags, HANDLE &h, bool &link) {
    link = false;
    h = CreateFileW(apiPath(full).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return hostFailure(GetLastError(), HostOp::kFile, full);
    if (!isItself(h, full)) {
        CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
        link = true;
    }
    return kIoOk;
}

// A link that only its target could stand for: refused, the target untouched.
static IoStatus refusedLink(const std::wstring &full) {
    std::string detail = narrow(full) + ": a link that only leads to another file";
    setErrorDetail(detail.c_str());
    return kErrAccessDenied;
}

IoStatus platformOpenEntry(const DirEntry &entry, TextView path, FileHandle &handle) {
    clearErrorDetail();
    std::wstring full;
    IoStatus status = placeOf(entry, path, full);
    if (status != kIoOk)
        return status;
    std::wstring api = apiPath(full);
    DWORD a = GetFileAttributesW(api.c_str());
    if (a == INVALID_FILE_ATTRIBUTES)
        return hostFailure(GetLastError(), HostOp::kFile, full);
    handle = kEmptyHandle;
    if (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return kIoOk;
    HANDLE h;
    bool link;
    status = openItself(full, GENERIC_READ, FILE_FLAG_SEQUENTIAL_SCAN, h, link);
    if (status != kIoOk || link) // a link reads as empty, as on Linux
        return status;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return kIoOk;
    }
    return keep(h, handle);
}

IoStatus platformRead(FileHandle handle, uint8_t *buffer, uint16_t wanted, uint16_t &got) {
    clearErrorDetail();
    got = 0;
    if (handle == kEmptyHandle)
        return kIoOk;
    DWORD n = 0;
    if (!ReadFile(hostHandle(handle), buffer, wanted, &n, nullptr))
        return hostFailure(GetLastError(), HostOp::kRead, std::wstring());
    got = static_cast<uint16_t>(n);
    return kIoOk;
}

IoStatus platformClose(FileHandle handle) {
    clearErrorDetail();
    if (handle == kEmptyHandle || handle == kStdout)
        return kIoOk;
    HANDLE h = hostHandle(handle);
    if (h == INVALID_HANDLE_VALUE)
        return hostFailure(ERROR_INVALID_HANDLE, HostOp::kWrite, std::wstring());
    slots[handle - kFirstHandle] = nullptr;
    if (!CloseHandle(h))
        return hostFailure(GetLastError(), HostOp::kWrite, std::wstring());
    return kIoOk;
}

IoStatus platformCreate(TextView name, FileHandle &handle) {
    clearErrorDetail();
    if (name.cut) {
        setErrorDetail("the name was cut short");
        return kErrNameTooLong;
    }
    std::wstring file = widen(name);
    std::wstring full = fullPathOf(file);
    if (full.empty())
        full = file;
    // Opened as itself: a link in its place (planted in a folder others may
    // write) is refused, never followed to empty its target; an existing
    // file is emptied once it is known to be the file of that name. A new
    // one is made only where nothing stands, not even a broken link.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    DWORD err = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (err == ERROR_FILE_NOT_FOUND) {
        h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
        err = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (err == 0)
            return keep(h, handle);
    }
    if (err != 0)
        return hostFailure(err, err == ERROR_PATH_NOT_FOUND ? HostOp::kDirectory : HostOp::kFile, full);
    FILE_ATTRIBUTE_TAG_INFO tag;
    bool link = (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
                 (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) ||
                !isItself(h, full, false); // the log is never written where it cannot be told
    if (link || !SetEndOfFile(h)) {
        err = GetLastError();
        CloseHandle(h);
        if (!link)
            return hostFailure(err, HostOp::kFile, full);
        std::string detail = narrow(full) + ": a link, not followed";
        setErrorDetail(detail.c_str());
        return kErrAccessDenied;
    }
    return keep(h, handle);
}

static IoStatus writeFailure(FileHandle handle, DWORD err) {
    bool closedPipe = err == ERROR_BROKEN_PIPE || err == ERROR_NO_DATA || err == ERROR_PIPE_NOT_CONNECTED;
    if (handle == kStdout && closedPipe && !stdoutGone) {
        stdoutGone = true;  // what the exit routine still writes there is dropped
        askEnd(141); // as the Linux build ends on a closed pipe
        return kIoEndAsked;
    }
    return hostFailure(err, HostOp::kWrite, handle == kStdout ? L"standard output" : std::wstring());
}

IoStatus platformWrite(FileHandle handle, const char *data, uint32_t count) {
    if (takePendingSignal())
        return kIoEndAsked;
    clearErrorDetail();
    if (handle == kStdout && stdoutGone)
        return kIoOk;
    HANDLE h = hostHandle(handle);
    if (h == INVALID_HANDLE_VALUE || h == nullptr)
        return writeFailure(handle, ERROR_INVALID_HANDLE);
    if (handle == kStdout && winIsConsoleHandle(h)) {
        std::wstring text = winSafeText(data, count, isLineEndAlone(data, count));
        DWORD done = 0;
        if (!text.empty() && !WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr))
            return writeFailure(handle, GetLastError());
        return kIoOk;
    }
    std::string encoded;
    if (handle == kStdout) {
        unsigned cp = reportCodePage();
        if (cp != 0) {
            encodeReport(cp, data, count, encoded);
            data = encoded.data();
            count = static_cast<uint32_t>(encoded.size());
        }
    }
    while (count > 0) {
        DWORD done = 0;
        if (!WriteFile(h, data, count, &done, nullptr))
            return writeFailure(handle, GetLastError());
        if (done == 0)
            return writeFailure(handle, ERROR_WRITE_FAULT);
        data += done;
        count -= done;
    }
    return kIoOk;
}

FileHandle platformStdout() { return kStdout; }

FileHandle platformStderr() { return kStderr; }

bool platformIsConsole(FileHandle handle) { return handle == kStdout && winIsConsoleHandle(hostHandle(handle)); }

// The attributes the last change replaced, to put back when the deletion
// that followed it failed; and the change time it left on its file, which
// the deletion's check takes as the file's own.
static std::wstring changedPath;
static DWORD changedFrom;
static bool changeSaved;
static uint64_t ownChange;
static BY_HANDLE_FILE_INFORMATION ownChangeOf;

// Sets a file's attributes and leaves its times as they are (zero means
// "unchanged" for them, and the attributes may not be zero).
static bool setBasicAttributes(HANDLE h, FILE_BASIC_INFO &info, DWORD value) {
    info.FileAttributes = value != 0 ? value : FILE_ATTRIBUTE_NORMAL;
    info.CreationTime.QuadPart = info.LastAccessTime.QuadPart = 0;
    info.LastWriteTime.QuadPart = info.ChangeTime.QuadPart = 0;
    return SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info) != 0;
}

// Opens the entry itself to change its attributes. Windows wants the right
// to write them; Wine, on a host where the file is read-only for the user,
// refuses that right but changes the attributes through a handle that only
// reads them (as its own SetFileAttributes does).
static IoStatus openForAttributes(const std::wstring &full, HANDLE &h, bool &link) {
    IoStatus status = openItself(full, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS, h, link);
    if (status == kErrAccessDenied)
        status = openItself(full, FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_FLAG_BACKUP_SEMANTICS, h, link);
    clearErrorDetail(); // the outcome is not reported
    return status;
}

// The bits DOS knows are set as given; the system's other bits stay. Set
// through a handle of the entry itself: a link's target keeps its own.
void platformSetEntryAttributes(const DirEntry &entry, TextView path, uint8_t attr) {
    changeSaved = false;
    ownChange = 0;
    clearErrorDetail();
    std::wstring full;
    HANDLE h;
    bool link;
    if (placeOf(entry, path, full) != kIoOk || openForAttributes(full, h, link) != kIoOk || link)
        return;
    FILE_BASIC_INFO info;
    BY_HANDLE_FILE_INFORMATION now;
    bool known = GetFileInformationByHandle(h, &now) != 0;
    if (known && !entryIsAsReturned(entry, now, changeTimeOf(h), 0)) {
        CloseHandle(h); // another file's attributes are not ours to change
        return;
    }
    if (GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) {
        const DWORD dosBits =
            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
        DWORD before = info.FileAttributes;
        if (setBasicAttributes(h, info, (before & ~dosBits) | (attr & dosBits))) {
            changedPath = full;
            changedFrom = before;
            changeSaved = true;
            ownChange = known ? changeTimeOf(h) : 0;
            ownChangeOf = now;
        }
    }
    CloseHandle(h);
}

// Works with the system's calls alone, so that the failure being reported
// keeps its own words.
void platformRestoreEntryAttributes(const DirEntry &entry, TextView path) {
    if (!changeSaved)
        return;
    changeSaved = false;
    std::wstring full;
    if (!locateEntry(entry, full))
        full = fullPathOf(widen(path));
    DWORD err = GetLastError();
    if (full == changedPath) {
        // As openForAttributes, without touching the failure's detail.
        HANDLE h = INVALID_HANDLE_VALUE;
        for (DWORD access : {static_cast<DWORD>(FILE_WRITE_ATTRIBUTES), static_cast<DWORD>(SYNCHRONIZE)}) {
            if (h == INVALID_HANDLE_VALUE)
                h = CreateFileW(apiPath(full).c_str(), FILE_READ_ATTRIBUTES | access,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        }
        if (h != INVALID_HANDLE_VALUE) {
            FILE_BASIC_INFO info;
            if (GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info))
                setBasicAttributes(h, info, changedFrom);
            CloseHandle(h);
        }
    }
    SetLastError(err);
}

// The same file is the same file index on the same volume, under any name:
// the entry's as its enumeration read it for the deletion, so that no
// second look at it can fail and pass it for another file.
IoStatus platformEntryIsOpenFile(const DirEntry &entry, TextView path, FileHandle handle, bool &same) {
    clearErrorDetail();
    same = false;
    BY_HANDLE_FILE_INFORMATION held;
    HANDLE open = hostHandle(handle);
    if (open == INVALID_HANDLE_VALUE || open == nullptr || GetFileType(open) != FILE_TYPE_DISK)
        return kIoOk;
    // A handle the system cannot say anything of (as Wine's for a host file
    // it did not open itself) names no file of the run's: as a closed one.
    if (!GetFileInformationByHandle(open, &held)) {
        DWORD error = GetLastError();
        if (error == ERROR_INVALID_HANDLE)
            return kIoOk;
        return hostFailure(error, HostOp::kFile,
                           handle == kStdout ? L"standard output" : handle == kStderr ? L"standard error" : L"the log");
    }
    uint32_t volume = 0;
    uint64_t index = 0;
    if (!entryIdentity(entry, volume, index)) {
        std::wstring full;
        IoStatus status = placeOf(entry, path, full);
        if (status != kIoOk)
            return status;
        HANDLE h = CreateFileW(apiPath(full).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD err = GetLastError();
            return err == ERROR_FILE_NOT_FOUND ? static_cast<IoStatus>(kIoOk) : hostFailure(err, HostOp::kFile, full);
        }
        BY_HANDLE_FILE_INFORMATION found;
        bool read = GetFileInformationByHandle(h, &found) != 0;
        DWORD err = GetLastError();
        CloseHandle(h);
        if (!read)
            return hostFailure(err, HostOp::kFile, full);
        volume = found.dwVolumeSerialNumber;
        index = static_cast<uint64_t>(found.nFileIndexHigh) << 32 | found.nFileIndexLow;
    }
    same = volume == held.dwVolumeSerialNumber &&
           index == (static_cast<uint64_t>(held.nFileIndexHigh) << 32 | held.nFileIndexLow);
    return kIoOk;
}

// True when the file is still in its directory, not even waiting to go,
// after its last handle closed with the deletion asked for. Windows decides
// a deletion when it is asked for; Wine removes the host's file at the
// close, and a refusal then (a directory the user may not write) is seen
// by nobody.
static bool stillThere(const std::wstring &full, const BY_HANDLE_FILE_INFORMATION &before) {
    HANDLE h = CreateFileW(apiPath(full).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false; // gone, or going once another program lets it go
    BY_HANDLE_FILE_INFORMATION now;
    FILE_STANDARD_INFO standard;
    bool there = GetFileInformationByHandle(h, &now) && sameFile(now, before) &&
                 GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) &&
                 !standard.DeletePending;
    CloseHandle(h);
    return there;
}

IoStatus platformDeleteEntry(const DirEntry &entry, TextView path) {
    clearErrorDetail();
    std::wstring full;
    IoStatus status = placeOf(entry, path, full);
    if (status != kIoOk)
        return status;
    // The entry is opened as itself, never through a link, and marked for
    // deletion: a link (a symbolic link, a junction) goes, never what it
    // leads to.
    HANDLE h;
    bool link;
    status = openItself(full, DELETE | FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS, h, link);
    // A file removed since it was listed is gone; a name by which the
    // system can no longer reach it (its folder gone or renamed) keeps the
    // file: either way nothing is deleted and the run goes on.
    if (status == kErrFileNotFound)
        return kIoEntryGone;
    if (status == kErrPathNotFound) {
        clearErrorDetail();
        return kIoEntryChanged;
    }
    if (status != kIoOk)
        return status;
    if (link)
        return refusedLink(full);
    BY_HANDLE_FILE_INFORMATION before;
    bool known = GetFileInformationByHandle(h, &before) != 0;
    uint64_t own = known && ownChange != 0 && sameFile(before, ownChangeOf) ? ownChange : 0;
    // Checked and marked through the one handle: the file that goes is the
    // file that was checked.
    if (known && !entryIsAsReturned(entry, before, changeTimeOf(h), own)) {
        CloseHandle(h);
        return kIoEntryChanged;
    }
    FILE_DISPOSITION_INFO disposition = {TRUE};
    bool done = SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
    DWORD err = GetLastError();
    CloseHandle(h);
    if (!done)
        return hostFailure(err, HostOp::kFile, full);
    if (known && stillThere(full, before))
        return hostFailure(ERROR_ACCESS_DENIED, HostOp::kFile, full);
    return kIoOk;
}

bool platformEntryHostPath(const DirEntry &, TextView, TextView &) { return false; }
