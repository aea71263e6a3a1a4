// Find first and find next. Each directory is read once, with its names,
// attributes, dates and sizes, into a listing; the listings of the
// directories along the walk are kept on a stack, so that the second
// enumeration of a directory (its match pass, after its subdirectory pass)
// reuses the first one's reading. A find first drops every listing that is
// not an ancestor of the directory it searches.
#include "platform/win32/search.h"

#include <windows.h>

#include <set>
#include <vector>

#include "platform/findcursor.h"
#include "platform/heldpatterns.h"
#include "platform/platform.h"
#include "platform/win32/drives.h"
#include "platform/win32/process.h"
#include "platform/win32/wtext.h"

struct Entry {
    std::string name; // as the core sees it
    std::wstring host;
    uint8_t attr;
    bool link; // a directory reached through a reparse point: never walked
    uint32_t time;
    FileSize size;
    uint64_t written; // the last write time, whole
    uint64_t changed; // the change time, for a deletion (0: not known)
};

struct Listing {
    uint32_t generation;
    std::wstring dir; // the full path, no trailing backslash but a root's
    std::vector<Entry> entries;
    bool spent; // a full enumeration has used it
    // The directory's own identity (index 0: not known).
    uint32_t volume;
    uint64_t fileIndex;
};

// For a deletion: the entry returned, by its volume and file index.
struct FileIdentity {
    uint32_t volume;
    uint64_t fileIndex;
};
using FindRecord = FindRecordOf<FileIdentity>;

static FindRecord &recordOf(DirEntry &entry) { return findRecordOf<FileIdentity>(entry); }
static const FindRecord &recordOf(const DirEntry &entry) { return findRecordOf<FileIdentity>(entry); }

static std::vector<Listing> stack;
static uint32_t generations;
static HeldPatterns patterns;

static bool samePath(const wchar_t *a, size_t aLength, const wchar_t *b, size_t bLength) {
    return CompareStringOrdinal(a, static_cast<int>(aLength), b, static_cast<int>(bLength), TRUE) == CSTR_EQUAL;
}

// True when `dir` is `full` itself or one of its ancestors.
static bool holds(const std::wstring &dir, const std::wstring &full) {
    if (dir.size() > full.size() || !samePath(dir.data(), dir.size(), full.data(), dir.size()))
        return false;
    return dir.size() == full.size() || dir.back() == L'\\' || full[dir.size()] == L'\\';
}

// DOS dates run from 1980 to 2107; a date outside is clamped to its end.
static uint32_t packDosTime(const FILETIME &written) {
    SYSTEMTIME utc, t;
    if (!FileTimeToSystemTime(&written, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &t) || t.wYear < 1980)
        return (1u << 5 | 1u) << 16; // 1980-01-01 00:00:00
    if (t.wYear > 2107)
        return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
    uint32_t date = static_cast<uint32_t>((t.wYear - 1980) << 9 | t.wMonth << 5 | t.wDay);
    uint32_t clock = static_cast<uint32_t>(t.wHour << 11 | t.wMinute << 5 | t.wSecond / 2);
    return date << 16 | clock;
}

// The DOS attributes straight from the directory entry. A link to a
// directory (a symbolic link, a junction, a mounted volume) is a directory
// as dir shows it; a link to a file is a file.
static uint8_t dosAttributes(DWORD a) {
    return static_cast<uint8_t>(a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE));
}

// A directory that stands for another named one (a symbolic link, a
// junction, a mounted volume: its reparse tag has the name surrogate bit;
// a tag of 0, which the system never gives, is taken for one as well). The
// walk never goes through it, so that a tree is walked once and a link
// never leads it elsewhere. Other directory reparse points (cloud files'
// placeholders) hold their own entries and are walked as directories.
static bool isDirectoryLink(const WIN32_FIND_DATAW &data, bool dots) {
    DWORD a = data.dwFileAttributes;
    if (dots || !(a & FILE_ATTRIBUTE_DIRECTORY) || !(a & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return data.dwReserved0 == 0 || IsReparseTagNameSurrogate(data.dwReserved0);
}

// What was passed over unseen: each directory counted once for the run,
// although every directory is searched twice.
static SkipCounts skipped;
static std::set<std::wstring> unreadableMet, loopsMet;
static std::set<std::string> tooLongMet;

static void noteUnreadable(const std::wstring &dir) {
    if (unreadableMet.insert(dir).second && skipped.count[kSkipUnreadable] < UINT32_MAX)
        ++skipped.count[kSkipUnreadable];
}

void platformNoteTooLong(TextView dir, TextView name) {
    std::string path(dir.data, dir.length);
    path.append(name.data, name.length);
    if (tooLongMet.insert(path).second && skipped.count[kSkipTooLong] < UINT32_MAX)
        ++skipped.count[kSkipTooLong];
}

// The \\?\ form takes paths far longer than a DOS path's capacity.
uint16_t platformPathRoom(TextView) { return kPathCapacity; }

void platformSkipped(SkipCounts &counts) { counts = skipped; }

// Reads every entry of a directory once. Names the core could not carry
// (too long, or not convertible to UTF-8 and back) are left out.
static bool readListing(Listing &l) {
    if (heldApartByOtherDrive(l.dir))
        return false; // searched as that drive
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileExW(apiPath(joinPath(l.dir, L"*")).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        // A directory that is there but may not be read was not searched;
        // one that is not there simply has no matches.
        if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND && err != ERROR_INVALID_NAME &&
            err != ERROR_DIRECTORY && err != ERROR_NOT_READY && err != ERROR_BAD_NETPATH)
            noteUnreadable(l.dir);
        return false;
    }
    do {
        Entry e;
        e.host = data.cFileName;
        if (!narrowExact(e.host.data(), e.host.size(), e.name) || e.name.size() > kNameCapacity ||
            e.name.find('\\') != std::string::npos)
            continue;
        bool dots = isDotEntry(viewOf(e.name));
        e.attr = dosAttributes(data.dwFileAttributes);
        e.link = isDirectoryLink(data, dots);
        e.time = packDosTime(data.ftLastWriteTime);
        e.written = static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
        e.size = (e.attr & kAttrDirectory) ? 0
                                           : static_cast<FileSize>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 |
                                                                   data.nFileSizeLow);
        l.entries.push_back(std::move(e));
    } while (FindNextFileW(h, &data));
    DWORD err = GetLastError();
    FindClose(h);
    if (err != ERROR_NO_MORE_FILES)
        noteUnreadable(l.dir);
    return err == ERROR_NO_MORE_FILES;
}

// True when the directory is one the walk is inside already, one of the
// listings below it on the stack (under Wine, a host's bind mount of one of
// them further down: a link the walk never goes through): entering it
// would walk that tree again, and a deletion would meet the same files
// twice. Counted once for it.
static bool insideItself(Listing &l) {
    HANDLE h = CreateFileW(apiPath(l.dir).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    if (h == INVALID_HANDLE_VALUE)
        return false; // the listing meets the failure itself
    if (GetFileInformationByHandle(h, &info)) {
        l.volume = info.dwVolumeSerialNumber;
        l.fileIndex = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    }
    CloseHandle(h);
    for (const Listing &above : stack) {
        if (l.fileIndex != 0 && above.fileIndex == l.fileIndex && above.volume == l.volume) {
            if (loopsMet.insert(l.dir).second && skipped.count[kSkipLoop] < UINT32_MAX)
                ++skipped.count[kSkipLoop];
            return true;
        }
    }
    return false;
}

// The top listing for a search of `full`: the cached one, unless a full
// enumeration has used it already (a new search reads the directory again).
static bool listingFor(const std::wstring &full, bool fullDetail) {
    while (!stack.empty() && !holds(stack.back().dir, full))
        stack.pop_back();
    if (!stack.empty() && stack.back().dir.size() == full.size()) {
        if (!stack.back().spent) {
            stack.back().spent = fullDetail;
            return true;
        }
        stack.pop_back();
    }
    Listing l = Listing();
    l.dir = full;
    if (insideItself(l) || !readListing(l))
        return false;
    l.generation = ++generations;
    l.spent = fullDetail;
    stack.push_back(std::move(l));
    return true;
}

// The volume, file index and change time of an entry that a deletion may
// take, read when the entry is returned (a directory listing does not give
// them).
static void noteIdentity(const std::wstring &full, FileIdentity &id, Entry &e) {
    HANDLE h = CreateFileW(apiPath(full).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info)) {
        id.volume = info.dwVolumeSerialNumber;
        id.fileIndex = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    }
    e.changed = changeTimeOf(h);
    CloseHandle(h);
}

uint64_t changeTimeOf(HANDLE h) {
    FILE_BASIC_INFO basic;
    return GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)
               ? static_cast<uint64_t>(basic.ChangeTime.QuadPart)
               : 0;
}

// The host side of an enumeration over a listing: all it needs was read
// with the names, but for the identity of a file a deletion may take.
struct ListingReader {
    Listing &l;

    uint32_t count() const { return static_cast<uint32_t>(l.entries.size()); }
    TextView name(uint32_t i) const { return viewOf(l.entries[i].name); }

    bool examine(uint32_t i, uint8_t flags, FoundDetail<FileIdentity> &d) const {
        const Entry &e = l.entries[i];
        d.attr = e.attr;
        // A walk that looks only for directories to enter is not shown a
        // directory link as one; the report (a full search) is.
        if (!(flags & kFlagFull) && e.link)
            d.attr &= static_cast<uint8_t>(~kAttrDirectory);
        d.time = e.time;
        d.size = e.size;
        d.identity = FileIdentity(); // read when a deletion's entry is returned
        return true;
    }

    void returned(uint32_t i, uint8_t flags, FoundDetail<FileIdentity> &d) {
        Entry &e = l.entries[i];
        if ((flags & kFlagDeletion) && !(d.attr & kAttrDirectory))
            noteIdentity(joinPath(l.dir, e.host), d.identity, e);
    }
};

static bool advance(DirEntry &entry) {
    FindRecord &r = recordOf(entry);
    Listing *l = findListing(stack, r);
    if (l == nullptr)
        return false;
    ListingReader reader{*l};
    return advanceFind(r, reader, entry);
}

// The directory to list: "" is the current directory, "X:" that drive's
// current one. Its names are taken as they stand (a folder whose name ends
// in a blank is that folder, not another without the blank): a typed
// directory has been looked up by then (platformTypedFolder), and the walk
// appends the names the listings gave.
static std::wstring directoryOf(TextView dirPart) {
    return fullDirectoryOf(widen(dirPart));
}

bool platformFindFirst(TextView fileSpec, uint8_t mask, FindDetail detail, DirEntry &entry) {
    takePendingSignal();
    if (fileSpec.cut)
        return false;
    uint16_t start = nameStart(fileSpec);
    std::wstring full = directoryOf(TextView{fileSpec.data, start, false});
    bool fullDetail = detail == kFindFull || detail == kFindForDeletion;
    if (full.empty() || !listingFor(full, fullDetail))
        return false;
    const NamePattern *pattern = holdSearchPattern(patterns, fileSpec);
    if (pattern == nullptr)
        return false;
    // The host lists "." and ".." itself.
    startFind<FileIdentity>(entry, static_cast<uint32_t>(stack.size() - 1), stack.back().generation, mask,
                            findFlags(detail, false), pattern);
    return advance(entry);
}

bool platformFindNext(DirEntry &entry) {
    takePendingSignal();
    return advance(entry);
}

bool locateEntry(const DirEntry &entry, std::wstring &path) {
    uint32_t i = 0;
    const Listing *l = returnedEntry(stack, recordOf(entry), i);
    if (l == nullptr)
        return false;
    const Entry &e = l->entries[i];
    if (isDotEntry(viewOf(e.name)) || !textEquals(entry.name.view(), viewOf(e.name)))
        return false;
    path = joinPath(l->dir, e.host);
    return true;
}

bool entryIdentity(const DirEntry &entry, uint32_t &volume, uint64_t &fileIndex) {
    const FindRecord &r = recordOf(entry);
    volume = r.identity.volume;
    fileIndex = r.identity.fileIndex;
    return (r.flags & kFlagDeletion) && fileIndex != 0;
}

bool entryIsAsReturned(const DirEntry &entry, const BY_HANDLE_FILE_INFORMATION &now, uint64_t changed,
                       uint64_t ownChange) {
    const FindRecord &r = recordOf(entry);
    uint32_t i = 0;
    const Listing *l = returnedEntry(stack, r, i);
    if (!(r.flags & kFlagDeletion) || l == nullptr)
        return true; // not returned for a deletion: nothing to hold it to
    const Entry &e = l->entries[i];
    const FileIdentity &was = r.identity;
    uint64_t written = static_cast<uint64_t>(now.ftLastWriteTime.dwHighDateTime) << 32 | now.ftLastWriteTime.dwLowDateTime;
    uint64_t index = static_cast<uint64_t>(now.nFileIndexHigh) << 32 | now.nFileIndexLow;
    FileSize size = static_cast<FileSize>(static_cast<uint64_t>(now.nFileSizeHigh) << 32 | now.nFileSizeLow);
    // An index that could not be read when the entry was returned leaves
    // the size and the time to tell.
    bool sameFile = was.fileIndex == 0 || (now.dwVolumeSerialNumber == was.volume && index == was.fileIndex);
    // The change time moves with any rewrite, whatever times it puts back;
    // the run's own attribute change moves it too.
    bool unchanged = e.changed == 0 || changed == e.changed || (ownChange != 0 && changed == ownChange);
    return sameFile && written == e.written && size == e.size && unchanged;
}

// Nothing is read ahead of the walk here.
void platformWalkBegins(TextView, TextView, FindDetail) {}

void platformWalkEnds() {}
