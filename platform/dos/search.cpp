// The DOS directory search: find first and find next through the DTA.
#include "platform/platform.h"
#include "platform/dos/machine.h"
#include "platform/dos/paths.h"

using namespace dos;

// The find record DOS fills at the DTA: 21 reserved bytes that carry the
// search, then the entry.
struct __attribute__((packed)) FindRecord {
    uint8_t reserved[21];
    uint8_t attr;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
};
static_assert(sizeof(FindRecord) == 43, "the DOS find record is 43 bytes");
static_assert(sizeof(FindState) == 21, "the search state is the record's reserved bytes");

// One DTA serves every enumeration in turn: each call brings its own state
// in and takes the result out, so nested searches never meet.
static FindRecord dta;

static void setDta() {
    Regs r = regs(0x1A00, 0, 0, offsetOf(&dta));
    int21(r);
}

static void takeEntry(DirEntry &entry) {
    for (uint16_t i = 0; i < sizeof dta.reserved; ++i)
        entry.state.bytes[i] = dta.reserved[i];
    entry.attr = dta.attr;
    entry.time = static_cast<uint32_t>(dta.date) << 16 | dta.time;
    entry.size = static_cast<FileSize>(dta.size);
    entry.name.clear();
    for (uint16_t i = 0; i < sizeof dta.name && dta.name[i] != '\0'; ++i)
        entry.name.append(dta.name[i]);
}

bool platformFindFirst(TextView fileSpec, uint8_t mask, FindDetail, DirEntry &entry) {
    setDta();
    if (pathCall(0x4E00, mask, fileSpec) != kIoOk)
        return false;
    takeEntry(entry);
    return true;
}

// The DOS program keeps DOS's own silence about what a search passes over.
void platformNoteTooLong(TextView, TextView) {}

// Nothing is read ahead here, and the walk does not call these
// (kPlatformFollowsWalk).
void platformWalkBegins(TextView, TextView, FindDetail) {}

void platformWalkEnds() {}

uint16_t platformPathRoom(TextView) { return kPathCapacity; }

void platformSkipped(SkipCounts &counts) {
    for (uint16_t i = 0; i < kSkipKinds; ++i)
        counts.count[i] = 0;
}

bool platformFindNext(DirEntry &entry) {
    for (uint16_t i = 0; i < sizeof dta.reserved; ++i)
        dta.reserved[i] = entry.state.bytes[i];
    setDta();
    Regs r = regs(0x4F00);
    int21(r);
    if (r.carry)
        return false;
    takeEntry(entry);
    return true;
}
