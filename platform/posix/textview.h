// Host text handed to the core's bounded texts: a view of at most
// kTextCapacity bytes, marked cut when the text was longer.
#ifndef VESKO_PLATFORM_POSIX_TEXTVIEW_H
#define VESKO_PLATFORM_POSIX_TEXTVIEW_H

#include <string.h>

#include <string>

#include "platform/text.h"

inline TextView textViewOf(const char *data, size_t length) {
    return TextView{data, static_cast<uint16_t>(length < kTextCapacity ? length : kTextCapacity),
                    length > kTextCapacity};
}

inline TextView textViewOf(const std::string &text) { return textViewOf(text.data(), text.size()); }

#endif
