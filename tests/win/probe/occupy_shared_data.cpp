// Preloaded into Wine's loader: takes the address where Windows keeps its
// shared user data, so that Wine's start of the process fails as it now and
// then does by chance on its own. Once only: the file named by
// VESKO_OCCUPY_ONCE is removed by the process it hits, and a run without it
// is left alone. The loader marks its own second start (the one that maps
// Windows's memory) with WINELOADERNOEXEC; the shell and the first start
// before it are left alone.
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

__attribute__((constructor)) static void occupySharedData() {
    const char *once = getenv("VESKO_OCCUPY_ONCE");
    if (getenv("WINELOADERNOEXEC") == nullptr || once == nullptr || unlink(once) != 0)
        return;
    void *const kSharedUserData = reinterpret_cast<void *>(0x7ffe0000);
    mmap(kSharedUserData, 0x10000, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
}
