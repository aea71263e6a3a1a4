/*
 * Converts text between UTF-8 and UTF-16 and shapes paths for the Windows API. Both directions
 * call the system twice, first for the length and then to fill a string of that size. Paths go
 * through fullPathOf before apiPath, since the system takes a prefixed path literally and no
 * longer resolves "." or "..".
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
    if (length == 0)
        return true;
    // With WC_ERR_INVALID_CHARS an unpaired surrogate makes this return 0, so narrowExact reports
    // false with out left empty.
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

// The view borrows the string's memory, so text must outlive it unchanged.
TextView viewOf(const std::string &text) {
    bool cut = text.size() > kTextCapacity;
    return TextView{text.data(), static_cast<uint16_t>(cut ? kTextCapacity : text.size()), cut};
}

std::wstring fullPathOf(const std::wstring &path) {
    std::wstring out(MAX_PATH, L'\0');
    for (int tries = 0; tries < 3; ++tries) {
        DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(out.size()), &out[0], nullptr);
        if (n == 0)
            return std::wstring();
        // On success n excludes the terminating NUL; when the buffer is too small it is the size
        // needed, so the loop grows and retries.
        if (n < out.size()) {
            out.resize(n);
            return out;
        }
        out.resize(n + 1);
    }
    return std::wstring();
}

std::wstring apiPath(const std::wstring &full) {
    // Room is kept for a name of 8.3 appended by the caller's own call.
    if (full.size() < MAX_PATH - 14 || full.compare(0, 4, L"\\\\?\\") == 0)
        return full;
    // A share needs its own form: \\srv\pub becomes \\?\UNC\srv\pub.
    if (full.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring joinPath(const std::wstring &dir, const std::wstring &name) {
    if (!dir.empty() && dir.back() == L'\\')
        return dir + name;
    return dir + L"\\" + name;
}
