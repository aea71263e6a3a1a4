/*
 * Decides by attributes and options whether a directory entry is listed, and unpacks its DOS time
 * stamp for the caller on the way.
 */
#include "search/search.h"

FileDateTime unpackDateTime(uint32_t packed) {
    FileDateTime t;
    uint16_t time = static_cast<uint16_t>(packed & 0xFFFF);
    uint16_t date = static_cast<uint16_t>(packed >> 16);
    t.sec = static_cast<uint16_t>((time & 0x1F) * 2);
    t.min = static_cast<uint16_t>((time >> 5) & 0x3F);
    t.hour = static_cast<uint16_t>(time >> 11);
    // Day, month and years since 1980 share 16 bits: 0x5821 gives day 1, month 1 and 1980 + 44 =
    // 2024.
    t.day = static_cast<uint16_t>(date & 0x1F);
    t.month = static_cast<uint16_t>((date >> 5) & 0x0F);
    t.year = static_cast<uint16_t>(1980 + (date >> 9));
    return t;
}

bool filterAccepts(const RunOptions &options, const DirEntry &entry, FileDateTime &when) {
    if ((entry.attr & kAttrDirectory) && !options.includeDirs)
        return false;
    when = unpackDateTime(entry.time);
    if (entry.attr & kAttrVolume)
        return false;
    if (options.archiveOnly && !(entry.attr & kAttrArchive))
        return false;
    return true;
}
