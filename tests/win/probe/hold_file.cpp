// Holds a file open the way a program that must not lose it does: shared
// for reading and writing, not for deletion, so that deleting it fails.
// Says "holding" once it has the file, and lets it go when its input ends.
#include <windows.h>

#include <stdio.h>

int wmain(int argc, wchar_t **argv) {
    if (argc != 2) {
        fputs("usage: hold_file FILE\n", stderr);
        return 2;
    }
    HANDLE h = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "cannot open: error %lu\n", GetLastError());
        return 1;
    }
    puts("holding");
    fflush(stdout);
    char line[16];
    while (fgets(line, sizeof line, stdin) != nullptr) {
    }
    CloseHandle(h);
    return 0;
}
