// The scripted directory search: find first and find next over the
// in-memory tree, by the DOS rules or the long-name rule of the capacities.
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/scripted/world.h"

using namespace world;

// The state the DOS find record carries in its reserved bytes.
struct __attribute__((packed)) SearchState {
    // The search position is kept as a node number and the next listing index to look at, so it
    // survives between calls as plain bytes inside the caller's entry.
    int32_t dir;
    int32_t index;
    // DOS limits: the 8.3 pattern as two blank-padded fields; long names:
    // the compiled pattern the machine holds for the run.
    char pattern[kLongNames ? sizeof(const NamePattern *) : 11];
    uint8_t mask;
    // Cleared once the listing runs out, so later find next calls on the same entry keep failing.
    uint8_t valid;
};
static_assert(sizeof(SearchState) <= sizeof(FindState), "search state fits the reserved bytes");

// The virtual listing of a directory: the dots or the label, then children.
static bool entryAt(int dir, int index, DirEntry &entry, std::string &name) {
    Node &d = nodeAt(dir);
    // Index 0 starts at these leading entries. The first child is therefore index 2 in a
    // subdirectory, 1 in a root with a label and 0 in a root without one.
    std::vector<std::pair<std::string, int>> head;
    if (!isRoot(dir)) {
        head.push_back({".", dir});
        head.push_back({"..", dir});
    } else {
        for (auto &drive : machine.drives)
            if (drive.second.root == dir && !drive.second.label.empty())
                head.push_back({drive.second.label, -2});
    }
    if (index < static_cast<int>(head.size())) {
        name = head[index].first;
        entry.attr = head[index].second == -2 ? kAttrVolume : kAttrDirectory;
        // Index 1 below a root is "..", which shows this directory's own time unless a separate
        // one was set.
        entry.time = (index == 1 && !isRoot(dir) && d.dotDotTimeSet) ? d.dotDotTime : d.time;
        entry.size = 0;
        return true;
    }
    size_t child = static_cast<size_t>(index) - head.size();
    if (child >= d.children.size())
        return false;
    Node &n = nodeAt(d.children[child]);
    // A deleted child keeps its place and is reported with an empty name. Returning false here
    // would end the search early, and closing the gap would shift the indexes that running
    // searches hold.
    if (n.deleted) {
        name.clear();
        return true;
    }
    name = n.name;
    entry.attr = n.attr;
    entry.time = n.time;
    entry.size = (n.attr & kAttrDirectory) ? 0 : n.size;
    return true;
}

// Each special attribute an entry has must be in the mask; other bits, such as archive, never
// exclude it. A hidden directory searched with only the hidden bit in the mask is refused, because
// its directory bit remains.
static bool admitted(uint8_t attr, uint8_t mask) {
    uint8_t special = attr & (kAttrHidden | kAttrSystem | kAttrDirectory | kAttrVolume);
    return (special & ~mask) == 0;
}

static bool advance(DirEntry &entry) {
    SearchState s;
    std::memcpy(&s, &entry.state, sizeof s);
    if (!s.valid)
        return false;
    DosFields fields;
    std::memcpy(fields.text, s.pattern, sizeof s.pattern);
    const NamePattern *pattern = nullptr;
    if (kLongNames)
        std::memcpy(&pattern, s.pattern, sizeof pattern);
    std::string name;
    while (entryAt(s.dir, s.index, entry, name)) {
        // Moved on before the tests, so a rejected entry is not looked at again and the state
        // saved with a match already points past it.
        ++s.index;
        if (name.empty() || !admitted(entry.attr, s.mask))
            continue;
        TextView shown{name.data(), static_cast<uint16_t>(name.size()), false};
        if (kLongNames ? !namePatternMatches(*pattern, shown) : !dosNameMatches(fields, shown))
            continue;
        entry.name.assign(TextView{name.data(), static_cast<uint16_t>(name.size()), false});
        std::memcpy(&entry.state, &s, sizeof s);
        return true;
    }
    // On failure the entry's attributes, time and size may still be those of the last rejected
    // candidate.
    s.valid = 0;
    std::memcpy(&entry.state, &s, sizeof s);
    return false;
}

bool platformFindFirst(TextView fileSpec, uint8_t mask, FindDetail, DirEntry &entry) {
    std::string path = str(fileSpec);
    record("findfirst " + path);
    size_t cut = nameStart(fileSpec);
    std::string dir = path.substr(0, cut);
    std::string pattern = path.substr(cut);
    SearchState s{};
    s.dir = resolveDir(dir);
    if (s.dir < 0 || pattern.empty())
        return false;
    if (machine.unreadable.count(s.dir)) {
        machine.unreadableMet.insert(s.dir);
        return false;
    }
    TextView typed{pattern.data(), static_cast<uint16_t>(pattern.size()), false};
    if (kLongNames) {
        // Only the pointer goes into the search state, so the held pattern must stay at its
        // address while any search uses it.
        const NamePattern *pattern = holdPattern(machine.patterns, typed);
        if (pattern == nullptr)
            return false;
        std::memcpy(s.pattern, &pattern, sizeof pattern);
    } else {
        DosFields fields = patternFields(typed);
        std::memcpy(s.pattern, fields.text, sizeof s.pattern);
    }
    s.mask = mask;
    s.valid = 1;
    // The state must be in the entry before advance(), which reads it from there.
    std::memcpy(&entry.state, &s, sizeof s);
    return advance(entry);
}

bool platformFindNext(DirEntry &entry) {
    record("findnext");
    IoStatus code;
    failing("find", code); // an end asked for: the entry is given all the same
    return advance(entry);
}

void platformNoteTooLong(TextView dir, TextView name) {
    std::string path = str(dir) + str(name);
    record("toolong " + path);
    // The upper-cased path is the key, so meeting one path again, even in other letter case,
    // counts once.
    if (machine.tooLongMet.insert(upper(path)).second)
        ++machine.skipped.count[kSkipTooLong];
}

uint16_t platformPathRoom(TextView) {
    // An extra length equal to or above the capacity gives 0 instead of wrapping round to a large
    // unsigned number.
    return machine.hostPathExtra < kPathCapacity ? static_cast<uint16_t>(kPathCapacity - machine.hostPathExtra) : 0;
}

void platformSkipped(SkipCounts &counts) {
    // The unreadable directories are added to the caller's copy, so asking repeatedly does not
    // inflate the totals.
    counts = machine.skipped;
    // A directory the tests made unreadable counts once, like on a host.
    counts.count[kSkipUnreadable] += static_cast<uint32_t>(machine.unreadableMet.size());
}

void platformWalkBegins(TextView root, TextView pattern, FindDetail detail) {
    record("walkbegins " + str(root) + " " + str(pattern) + (detail == kFindForDeletion ? " for deletion" : " full"));
}

void platformWalkEnds() { record("walkends"); }
