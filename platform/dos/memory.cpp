// The memory routines that the compiler calls for copies and fills of
// records, for the programs built without a library.
#include <stddef.h>
#include <stdint.h>

// String instructions, so that the compiler cannot turn these loops into
// calls of themselves.
extern "C" void *memcpy(void *to, const void *from, size_t n) {
    void *d = to;
    asm volatile("rep movsb" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
    return to;
}

extern "C" void *memmove(void *to, const void *from, size_t n) {
    if (to <= from || static_cast<const char *>(from) + n <= to)
        return memcpy(to, from, n);
    void *d = static_cast<char *>(to) + n - 1;
    from = static_cast<const char *>(from) + n - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
    return to;
}

extern "C" void *memset(void *to, int value, size_t n) {
    void *d = to;
    asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
    return to;
}

extern "C" int memcmp(const void *a, const void *b, size_t n) {
    const uint8_t *p = static_cast<const uint8_t *>(a);
    const uint8_t *q = static_cast<const uint8_t *>(b);
    for (size_t i = 0; i < n; ++i)
        if (p[i] != q[i])
            return p[i] < q[i] ? -1 : 1;
    return 0;
}
