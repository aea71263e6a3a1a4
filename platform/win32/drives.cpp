// The drive queries and the changes of drive and directory. Each drive's
// current directory lives where cmd.exe keeps it, in the "=X:" variables of
// the environment, which the system's path resolution reads; the new
// working directory is written for the shell to follow through the file
// named by VESKO_CDFILE.
#include "platform/win32/drives.h"

#include <windows.h>

#include <vector>

#include "platform/platform.h"
#include "platform/samename.h"
#include "platform/win32/errors.h"
#include "platform/win32/wtext.h"

std::wstring currentDirectory() {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0)
        return std::wstring();
    std::wstring dir(n, L'\0');
    n = GetCurrentDirectoryW(n, &dir[0]);
    dir.resize(n);
    return dir;
}

// Without the \\?\ prefix, as the user writes the path.
static std::wstring plainForm(const std::wstring &full) {
    if (full.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        return L"\\\\" + full.substr(8);
    if (full.compare(0, 4, L"\\\\?\\") == 0)
        return full.substr(4);
    return full;
}

char driveLetterOf(const std::wstring &full) {
    std::wstring plain = plainForm(full);
    if (plain.size() < 2 || plain[1] != L':')
        return 0;
    wchar_t c = plain[0];
    if (c >= L'a' && c <= L'z')
        c = static_cast<wchar_t>(c - L'a' + L'A');
    return c >= L'A' && c <= L'Z' ? static_cast<char>(c) : 0;
}

// The working directory for the shell, one line, replacing what the file
// held. The change itself is done: a failure here is not reported.
static void tellShell(const std::wstring &dir) {
    DWORD n = GetEnvironmentVariableW(L"VESKO_CDFILE", nullptr, 0);
    if (n <= 1)
        return;
    std::wstring file(n, L'\0');
    file.resize(GetEnvironmentVariableW(L"VESKO_CDFILE", &file[0], n));
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::string line = narrow(plainForm(dir)) + "\r\n";
    DWORD done = 0;
    WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &done, nullptr);
    CloseHandle(h);
}

// Remembers a drive's current directory the way cmd.exe does.
static void rememberDirectory(const std::wstring &dir) {
    char letter = driveLetterOf(dir);
    if (letter == 0)
        return;
    wchar_t name[4] = {L'=', static_cast<wchar_t>(letter), L':', L'\0'};
    SetEnvironmentVariableW(name, plainForm(dir).c_str());
}

static bool fixedDrive(uint8_t drive, wchar_t (&root)[4]) {
    if (drive < 1 || drive > 26)
        return false;
    root[0] = static_cast<wchar_t>(L'A' + drive - 1);
    root[1] = L':';
    root[2] = L'\\';
    root[3] = L'\0';
    return GetDriveTypeW(root) == DRIVE_FIXED;
}

// Only fixed drives answer: a search of every drive leaves removable,
// optical and network drives alone, which may be slow or ask for a disk.
FileSize platformDriveFreeSpace(uint8_t drive) {
    wchar_t root[4];
    ULARGE_INTEGER available, total, free;
    if (!fixedDrive(drive, root) || !GetDiskFreeSpaceExW(root, &available, &total, &free))
        return -1;
    return available.QuadPart > INT64_MAX ? INT64_MAX : static_cast<FileSize>(available.QuadPart);
}

// A volume mounted in a folder is a reparse point, listed but never
// walked; but a drive made of a folder (subst on Windows, every drive on
// Wine, whose Z: holds them all) is reached by the walk of the drive that
// holds the folder. A directory is known by its file's identity, the same
// under every drive letter.
struct Identity {
    DWORD volume, high, low;
};
static bool drivesApart;
static bool rootKnown[26];
static Identity roots[26];

static bool identify(const std::wstring &path, Identity &id) {
    HANDLE h = CreateFileW(apiPath(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info = {};
    bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    id = Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return ok;
}

static bool sameIdentity(const Identity &a, const Identity &b) {
    return a.volume == b.volume && a.high == b.high && a.low == b.low;
}

// The roots' identities are taken when the search starts.
void platformSearchDrivesApart(bool apart) {
    drivesApart = false;
    unsigned known = 0;
    for (uint8_t drive = 1; drive <= 26; ++drive) {
        wchar_t root[4];
        rootKnown[drive - 1] = apart && fixedDrive(drive, root) && identify(root, roots[drive - 1]);
        known += rootKnown[drive - 1];
    }
    // One drive alone has nothing to be kept apart from.
    drivesApart = known > 1;
}

bool heldApartByOtherDrive(const std::wstring &dir) {
    if (!drivesApart)
        return false;
    char own = driveLetterOf(dir);
    Identity id;
    if (own == 0 || !identify(dir, id))
        return false;
    bool ownRoot = rootKnown[own - 'A'] && sameIdentity(roots[own - 'A'], id);
    for (int i = 0; i < 26; ++i) {
        if (i == own - 'A' || !rootKnown[i] || !sameIdentity(roots[i], id))
            continue;
        if (!ownRoot || i < own - 'A')
            return true;
    }
    return false;
}

std::wstring pathListOnce(const std::wstring &list) {
    std::wstring kept;
    std::vector<Identity> seen;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(L';', start);
        if (end == std::wstring::npos)
            end = list.size();
        std::wstring item = list.substr(start, end - start);
        bool last = end == list.size();
        start = end + 1;
        Identity id;
        std::wstring full = item.empty() ? std::wstring() : fullPathOf(item);
        bool again = false;
        if (!full.empty() && identify(full, id)) {
            for (const Identity &s : seen)
                again = again || sameIdentity(s, id);
            seen.push_back(id);
        }
        if (!again)
            kept += item + (last ? L"" : L";");
    }
    return kept;
}

FileSize platformDriveSize(uint8_t drive) {
    wchar_t root[4];
    ULARGE_INTEGER available, total, free;
    if (!fixedDrive(drive, root) || !GetDiskFreeSpaceExW(root, &available, &total, &free))
        return -1;
    return total.QuadPart > INT64_MAX ? INT64_MAX : static_cast<FileSize>(total.QuadPart);
}

static bool enter(const std::wstring &dir) {
    if (dir.empty() || !SetCurrentDirectoryW(dir.c_str()))
        return false;
    rememberDirectory(dir);
    return true;
}

void platformSelectDrive(char letter) {
    clearErrorDetail();
    letter = upperAscii(letter);
    if (letter < 'A' || letter > 'Z')
        return;
    rememberDirectory(currentDirectory());
    // "X:" alone is that drive's current directory; one that has gone since
    // leaves the drive at its root.
    wchar_t drive[3] = {static_cast<wchar_t>(letter), L':', L'\0'};
    wchar_t root[4] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
    if (!enter(fullPathOf(drive)) && !enter(root)) {
        hostFailure(GetLastError(), HostOp::kDirectory, root);
        return;
    }
    tellShell(currentDirectory());
}

char platformCurrentDrive() { return driveLetterOf(currentDirectory()); }

// Each folder of the path looked up in the one above it, as the listing
// spells it. Only a change of case is taken: a folder that cannot be
// looked up, or comes back under another name, stays as typed.
void platformSpellDirectory(PathText &dir) {
    std::wstring typed = widen(dir.view()), spelt;
    size_t start = 0;
    while (start < typed.size()) {
        size_t end = typed.find(L'\\', start);
        if (end == std::wstring::npos)
            end = typed.size();
        std::wstring part = typed.substr(start, end - start);
        bool plain = !part.empty() && part != L"." && part != L".." && part.back() != L':' &&
                     part.find_first_of(L"*?") == std::wstring::npos;
        std::wstring full = plain ? fullPathOf(spelt + part) : std::wstring();
        WIN32_FIND_DATAW data;
        HANDLE h = !full.empty() ? FindFirstFileW(apiPath(full).c_str(), &data) : INVALID_HANDLE_VALUE;
        if (h != INVALID_HANDLE_VALUE) {
            FindClose(h);
            std::wstring found = data.cFileName;
            if (found.size() == part.size() &&
                CompareStringOrdinal(found.data(), static_cast<int>(found.size()), part.data(),
                                     static_cast<int>(part.size()), TRUE) == CSTR_EQUAL)
                part = found;
        }
        spelt += part;
        if (end < typed.size())
            spelt += L'\\';
        start = end + 1;
    }
    std::string text = narrow(spelt);
    if (text.size() == dir.length)
        dir.assign(viewOf(text));
}

// The folders listed in `full`, as the system spells them; false when it
// cannot be listed.
static bool foldersIn(const std::wstring &full, std::vector<std::wstring> &names) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileExW(apiPath(joinPath(full, L"*")).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                nullptr, 0);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    do {
        std::wstring name = data.cFileName;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(h, &data));
    FindClose(h);
    return true;
}

static bool sameFolded(const std::wstring &a, const std::wstring &b) {
    std::string x = narrow(a), y = narrow(b);
    return x.size() <= kTextCapacity && y.size() <= kTextCapacity && sameNameFolded(viewOf(x), viewOf(y));
}

// The folders of `parent` that one typed level names: the folder of that
// exact spelling alone, else every folder equal to it by the case rule in
// the order listed; where none is, a level that ends in blanks or dots is
// looked up again without them, as the system reads such a name.
static std::vector<std::wstring> foldersNamed(const std::wstring &parent, const std::wstring &typed) {
    std::vector<std::wstring> listed, found;
    if (!foldersIn(parent, listed)) {
        // Not listable, yet perhaps to be passed through: the name as typed.
        DWORD a = GetFileAttributesW(apiPath(joinPath(parent, typed)).c_str());
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
            found.push_back(typed);
        return found;
    }
    std::wstring name = typed;
    for (;;) {
        for (const std::wstring &n : listed)
            if (n == name)
                return std::vector<std::wstring>(1, n);
        for (const std::wstring &n : listed)
            if (sameFolded(n, name))
                found.push_back(n);
        size_t kept = name.find_last_not_of(L" .");
        if (!found.empty() || kept == std::wstring::npos || kept + 1 == name.size())
            return found;
        name.resize(kept + 1);
    }
}

// Each level of a typed directory looked up in the folder above it; a
// level with twins makes as many ways on. Drives, ".", ".." and names with
// wildcards stay as typed, and so does a path of the network (\\server).
bool platformTypedFolder(TextView dir, uint16_t which, PathText &folder) {
    static std::string key;
    static std::vector<std::string> folders;
    std::string text(dir.data, dir.length);
    if (which == 0 || text != key) {
        key = text;
        folders.clear();
        std::wstring typed = widen(dir);
        std::vector<std::wstring> ways(1);
        bool network = typed.compare(0, 2, L"\\\\") == 0 || typed.compare(0, 2, L"//") == 0;
        size_t start = 0;
        if (typed.size() >= 2 && typed[1] == L':') { // the drive, then what lies on it
            ways[0] = typed.substr(0, 2);
            start = 2;
        }
        while (!network && !dir.cut && !ways.empty() && start < typed.size()) {
            size_t end = typed.find_first_of(L"\\/", start);
            if (end == std::wstring::npos)
                end = typed.size();
            std::wstring part = typed.substr(start, end - start);
            std::wstring separator = typed.substr(end, end < typed.size() ? 1 : 0);
            bool plain = !part.empty() && part != L"." && part != L".." && part.find_first_of(L"*?") == std::wstring::npos;
            std::vector<std::wstring> next;
            for (const std::wstring &way : ways) {
                if (!plain) {
                    next.push_back(way + part + separator);
                    continue;
                }
                std::wstring parent = fullDirectoryOf(way);
                for (const std::wstring &name : parent.empty() ? std::vector<std::wstring>() : foldersNamed(parent, part))
                    if (next.size() < kMostTypedFolders)
                        next.push_back(way + name + separator);
            }
            ways.swap(next);
            start = end + 1;
        }
        if (!network && !dir.cut)
            for (const std::wstring &way : ways)
                folders.push_back(narrow(way));
        if (folders.empty())
            folders.push_back(text);
    }
    if (which >= folders.size())
        return false;
    folder.assign(viewOf(folders[which]));
    return true;
}

IoStatus platformChangeDir(TextView dir) {
    clearErrorDetail();
    if (dir.cut) {
        setErrorDetail("the directory's name was cut short");
        return kErrNameTooLong;
    }
    std::wstring full = fullPathOf(widen(dir));
    if (full.empty())
        return hostFailure(GetLastError(), HostOp::kDirectory, widen(dir));
    if (driveLetterOf(full) != platformCurrentDrive()) {
        // Another drive's directory: checked and remembered, not entered.
        DWORD a = GetFileAttributesW(apiPath(full).c_str());
        if (a == INVALID_FILE_ATTRIBUTES)
            return hostFailure(GetLastError(), HostOp::kDirectory, full);
        if (!(a & FILE_ATTRIBUTE_DIRECTORY))
            return hostFailure(ERROR_DIRECTORY, HostOp::kDirectory, full);
        rememberDirectory(full);
        return kIoOk;
    }
    if (!enter(full))
        return hostFailure(GetLastError(), HostOp::kDirectory, full);
    tellShell(currentDirectory());
    return kIoOk;
}

// A drive whose root is no directory is not there; a path that the system
// finds no directory at (a missing folder, a file, a share that does not
// answer) leads nowhere. Other failures are the walk's to count.
DirLookup platformLookUpDirectory(TextView dir) {
    std::wstring typed = widen(dir);
    if (typed.size() >= 2 && typed[1] == L':') {
        wchar_t root[4] = {typed[0], L':', L'\\', L'\0'};
        if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR)
            return kDirNoDrive;
    }
    std::wstring full = fullPathOf(typed);
    if (full.empty())
        return kDirMissing;
    DWORD a = GetFileAttributesW(apiPath(full).c_str());
    if (a != INVALID_FILE_ATTRIBUTES)
        return (a & FILE_ATTRIBUTE_DIRECTORY) ? kDirFound : kDirMissing;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_DEV_TYPE: // a share name the network does not know
    case ERROR_NO_NET_OR_BAD_PATH:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_HOST_UNREACHABLE:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
        return kDirMissing;
    case ERROR_INVALID_DRIVE:
        return kDirNoDrive;
    default:
        return kDirFound;
    }
}

// On the current drive with backslashes, as cmd passes it; in double quotes
// when it holds a blank.
bool platformPathAsName(TextView typed, Text &name) {
    std::string path(typed.data, typed.length);
    for (char &c : path)
        if (c == '/')
            c = '\\';
    if (path.find(' ') != std::string::npos)
        path = "\"" + path + "\"";
    name.assign(viewOf(path));
    return true;
}
