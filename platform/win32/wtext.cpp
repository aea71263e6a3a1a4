/*
 * Converts text between UTF-8 and UTF-16 and makes paths absolute for the Windows file calls. Both
 * conversions ask the API for the size first, then fill a string of that size; a failure leaves
 * the result empty. fullPathOf lets the system resolve a whole path, while fullDirectoryOf gives
 * it only the start of a drive path and walks the names itself. apiPath takes an absolute path and
 * chooses between the plain and the prefixed form.
 */
#include "platform/win32/wtext.h"

#include <windows.h>

std::wstring widen(const char *data, size_t length) {
    std::wstring out;
    if (length == 0)
        return out;
    int n = MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(length), nullptr, 0);
    if (n <= 0)
        return out;
    out.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(length), &out[0], n);
    return out;
}

static bool convert(const wchar_t *data, size_t length, std::string &out, DWORD flags) {
    out.clear();
    // The API fails on a length of 0, so empty text is answered here, as a success.
    if (length == 0)
        return true;
    int n = WideCharToMultiByte(CP_UTF8, flags, data, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return false;
    out.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_UTF8, flags, data, static_cast<int>(length), &out[0], n, nullptr, nullptr);
    return true;
}

bool narrowExact(const wchar_t *data, size_t length, std::string &out) {
    return convert(data, length, out, WC_ERR_INVALID_CHARS);
}

std::string narrow(const wchar_t *data, size_t length) {
    std::string out;
    convert(data, length, out, 0);
    return out;
}

// The view points into the caller's string, which must outlive it unchanged.
TextView viewOf(const std::string &text) {
    bool cut = text.size() > kTextCapacity;
    return TextView{text.data(), static_cast<uint16_t>(cut ? kTextCapacity : text.size()), cut};
}

std::wstring fullPathOf(const std::wstring &path) {
    std::wstring out(MAX_PATH, L'\0');
    // On success n leaves out the terminator and so is below the buffer's size; otherwise it is
    // the size needed. The current directory can change between two calls, hence more than one
    // try.
    for (int tries = 0; tries < 3; ++tries) {
        DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(out.size()), &out[0], nullptr);
        if (n == 0)
            return std::wstring();
        if (n < out.size()) {
            out.resize(n);
            return out;
        }
        out.resize(n + 1);
    }
    return std::wstring();
}

// True when a name of the path ends in a blank or a dot ("." and ".."
// aside): the plain form would lose them, and name another file.
static bool endsANameInBlankOrDot(const std::wstring &path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring::npos)
            end = path.size();
        std::wstring name = path.substr(start, end - start);
        if (!name.empty() && name != L"." && name != L".." && (name.back() == L' ' || name.back() == L'.'))
            return true;
        start = end + 1;
    }
    return false;
}

std::wstring apiPath(const std::wstring &full) {
    // Room is kept for a name of 8.3 appended by the caller's own call.
    if (full.compare(0, 4, L"\\\\?\\") == 0 || (full.size() < MAX_PATH - 14 && !endsANameInBlankOrDot(full)))
        return full;
    // The prefix turns off the system's own parsing, so `full` must already be absolute and use
    // backslashes. A share has UNC in place of its two leading ones: \\srv\share\a becomes
    // \\?\UNC\srv\share\a.
    if (full.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// How much of a full path is its root: "X:\\" or "\\\\server\\share\\".
static size_t rootLengthOf(const std::wstring &full) {
    if (full.size() >= 3 && full[1] == L':')
        return 3;
    // In \\srv\share\x the backslashes found are at 5 and 11, so the root is 12 long; without the
    // second one the whole path counts as root.
    size_t share = full.compare(0, 2, L"\\\\") == 0 ? full.find(L'\\', 2) : std::wstring::npos;
    size_t end = share != std::wstring::npos ? full.find(L'\\', share + 1) : std::wstring::npos;
    return end != std::wstring::npos ? end + 1 : full.size();
}

std::wstring fullDirectoryOf(const std::wstring &path) {
    if (path.compare(0, 2, L"\\\\") == 0 || path.compare(0, 2, L"//") == 0)
        return fullPathOf(path);
    // C:\a starts from C:\, C:a from the current directory of C:, and a plain a from that of the
    // process.
    size_t at = path.size() >= 2 && path[1] == L':' ? 2 : 0;
    std::wstring drive = path.substr(0, at);
    bool absolute = at < path.size() && (path[at] == L'\\' || path[at] == L'/');
    // The system resolves the start alone: the drive's root or current directory.
    std::wstring full = fullPathOf(absolute ? drive + L"\\" : (drive.empty() ? std::wstring(L".") : drive));
    if (full.empty())
        return full;
    size_t root = rootLengthOf(full);
    if (full.size() > root && full.back() == L'\\')
        full.pop_back();
    while (at <= path.size()) {
        size_t end = path.find_first_of(L"\\/", at);
        if (end == std::wstring::npos)
            end = path.size();
        std::wstring name = path.substr(at, end - at);
        at = end + 1;
        if (name.empty() || name == L".")
            continue;
        if (name == L"..") {
            size_t cut = full.size() > root ? full.find_last_of(L'\\') : root;
            full.resize(cut < root ? root : cut);
            continue;
        }
        if (full.back() != L'\\')
            full += L'\\';
        full += name;
    }
    return full;
}

std::wstring joinPath(const std::wstring &dir, const std::wstring &name) {
    if (!dir.empty() && dir.back() == L'\\')
        return dir + name;
    return dir + L"\\" + name;
}
