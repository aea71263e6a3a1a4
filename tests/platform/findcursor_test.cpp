// The find record and advance the POSIX and Windows backends share, over a
// reader that records what the host is asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/findcursor.h"

namespace {

// The view borrows the string's characters, so the string must outlive it. The length is cut to 16
// bits, which limits test names to 65535 bytes.
TextView viewOf(const std::string &s) { return TextView{s.data(), static_cast<uint16_t>(s.size()), false}; }
std::string nameOf(const DirEntry &e) { return std::string(e.name.text, e.name.length); }

struct Identity {
    uint32_t serial;
};

struct Listed {
    std::string name;
    uint8_t attr;
    bool vanished; // the host no longer has it
};

// One directory listing as the shared code sees it. The generation tells this listing from a later
// one in the same place, so a record started under another number no longer finds it.
struct FakeListing {
    uint32_t generation;
    std::vector<Listed> names;
};

// What the host reader was asked, in order: "examine NAME", "returned NAME".
struct FakeReader {
    // Held by reference: the listing must stay alive and unchanged while an enumeration runs,
    // since name() hands out views into its strings.
    FakeListing &l;
    std::vector<std::string> asked;

    uint32_t count() const { return static_cast<uint32_t>(l.names.size()); }
    TextView name(uint32_t i) const { return viewOf(l.names[i].name); }
    // The two dot indices stand outside the vector and are tested before it is indexed.
    static std::string label(const FakeListing &l, uint32_t i) {
        return i == kDotEntry ? std::string(".") : i == kDotDotEntry ? std::string("..") : l.names[i].name;
    }
    // Applies no mask of its own, so any filtering by attribute that the tests see comes from
    // advanceFind. Returning false means the host lost the entry, and the enumeration goes on to
    // the next one.
    bool examine(uint32_t i, uint8_t, FoundDetail<Identity> &d) {
        asked.push_back("examine " + label(l, i));
        bool dot = i == kDotEntry || i == kDotDotEntry;
        // The dot test must come first, because a dot index would read past the end of names.
        if (!dot && l.names[i].vanished)
            return false;
        d.attr = dot ? static_cast<uint8_t>(kAttrDirectory) : l.names[i].attr;
        // Time and size are filled in for every search and are not zero, so the zeros enumerate
        // expects of a name-and-kind search show that advanceFind left them out.
        d.time = 0x12345678;
        d.size = 42;
        // Listed entries get their position plus one, so no serial is 0, the value a fresh record
        // must hold. "." gets 1000 and ".." 1001.
        d.identity.serial = dot ? 1000 + (i - kDotEntry) : i + 1;
        return true;
    }
    void returned(uint32_t i, uint8_t, FoundDetail<Identity> &) { asked.push_back("returned " + label(l, i)); }
};

struct Found {
    std::vector<std::string> names;
    std::vector<uint8_t> attrs;
    std::vector<uint32_t> serials;
    std::vector<std::string> asked;
};

// Runs one search to its end and gathers what came back beside what the reader was asked. If last
// is given, it receives the entry as it stood at the last return.
Found enumerate(FakeListing &l, const char *pattern, uint8_t mask, FindDetail detail, bool dots,
                DirEntry *last = nullptr) {
    // The pattern is local and the search uses it until the loop ends, so a record copied out
    // through last serves for lookups but not for advancing further.
    NamePattern p;
    EXPECT_TRUE(compileNamePattern(textOf(pattern), p));
    DirEntry entry = {};
    // With every state byte at 0xFF, the two checks after startFind pass only if it resets the
    // index and the identity itself.
    for (uint8_t &b : entry.state.bytes)
        b = 0xFF; // what an earlier enumeration left there
    FindRecordOf<Identity> &r = startFind<Identity>(entry, 0, l.generation, mask, findFlags(detail, dots), &p);
    EXPECT_EQ(r.index, 0u);
    EXPECT_EQ(r.identity.serial, 0u);
    FakeReader reader{l, {}};
    Found found;
    while (advanceFind(r, reader, entry)) {
        found.names.push_back(nameOf(entry));
        found.attrs.push_back(entry.attr);
        found.serials.push_back(r.identity.serial);
        if (detail == kFindNameAndKind) {
            EXPECT_EQ(entry.time, 0u) << nameOf(entry);
            EXPECT_EQ(entry.size, 0u) << nameOf(entry);
        } else {
            EXPECT_EQ(entry.time, 0x12345678u) << nameOf(entry);
            EXPECT_EQ(entry.size, 42u) << nameOf(entry);
        }
        // Copied inside the loop because the final call, the one that returns false, still works
        // on the record in entry and may move its index past the entry returned.
        if (last != nullptr)
            *last = entry;
    }
    found.asked = reader.asked;
    return found;
}

// The order and the generation matter: serials follow from positions, and the last test relies on
// B.DOC at position 3 and on generation 7.
FakeListing sample() {
    return FakeListing{7,
                       {{"A.TXT", kAttrArchive | kAttrReadOnly, false},
                        {"GONE.TXT", kAttrArchive, false},
                        {"SUB", kAttrDirectory, false},
                        {"B.DOC", kAttrArchive, false},
                        {"HID.TXT", kAttrHidden | kAttrArchive, false},
                        {"SYS.TXT", kAttrSystem, false}}};
}

TEST(FindCursor, OnlyNamesThePatternMatchesAreExamined) {
    FakeListing l = sample();
    l.names[1].vanished = true;
    Found f = enumerate(l, "*.TXT", kSearchAll, kFindFull, false);
    EXPECT_EQ(f.names, (std::vector<std::string>{"A.TXT", "HID.TXT", "SYS.TXT"}));
    EXPECT_EQ(f.attrs, (std::vector<uint8_t>{kAttrArchive | kAttrReadOnly, kAttrHidden | kAttrArchive, kAttrSystem}));
    EXPECT_EQ(f.serials, (std::vector<uint32_t>{1, 5, 6}));
    // GONE.TXT is examined but never returned, while SUB and B.DOC fail the pattern and cost the
    // host no question at all.
    EXPECT_EQ(f.asked, (std::vector<std::string>{"examine A.TXT", "returned A.TXT", "examine GONE.TXT",
                                                 "examine HID.TXT", "returned HID.TXT", "examine SYS.TXT",
                                                 "returned SYS.TXT"}));
}

// Read-only and archive bits neither hide an entry nor admit one: A.TXT has both and is found with
// mask 0, and the third row gains only SYS.TXT.
TEST(FindCursor, MaskDropsHiddenSystemAndDirectoriesOnly) {
    struct Case {
        uint8_t mask;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {0, {"A.TXT", "GONE.TXT", "B.DOC"}},
        {kAttrHidden, {"A.TXT", "GONE.TXT", "B.DOC", "HID.TXT"}},
        {kAttrSystem | kAttrReadOnly | kAttrArchive, {"A.TXT", "GONE.TXT", "B.DOC", "SYS.TXT"}},
        {kAttrDirectory, {"A.TXT", "GONE.TXT", "SUB", "B.DOC"}},
        {kSearchAll, {"A.TXT", "GONE.TXT", "SUB", "B.DOC", "HID.TXT", "SYS.TXT"}},
    };
    for (const Case &c : cases) {
        FakeListing l = sample();
        Found f = enumerate(l, "*.*", c.mask, kFindFull, false);
        EXPECT_EQ(f.names, c.names) << int(c.mask);
        // Every name was examined; only those returned were handed back.
        EXPECT_EQ(f.asked.size(), l.names.size() + c.names.size()) << int(c.mask);
    }
}

TEST(FindCursor, NameAndKindSearchSeesOnlyDirectoryAndHiddenBits) {
    FakeListing l = sample();
    Found f = enumerate(l, "*.*", kSearchAll, kFindNameAndKind, false);
    EXPECT_EQ(f.attrs, (std::vector<uint8_t>{0, 0, kAttrDirectory, 0, kAttrHidden, 0}));
    // The system bit, cut first, no longer drops the entry from a search without it.
    f = enumerate(l, "SYS.TXT", 0, kFindNameAndKind, false);
    EXPECT_EQ(f.names, (std::vector<std::string>{"SYS.TXT"}));
    f = enumerate(l, "SYS.TXT", 0, kFindFull, false);
    EXPECT_TRUE(f.names.empty());
}

TEST(FindCursor, DotsComeFirstWhereTheBackendPresentsThem) {
    FakeListing l = sample();
    Found f = enumerate(l, "*.*", kSearchAll, kFindFull, true);
    // An assertion that stops the test, since the lines below index into the results. The 8 are
    // the two dots and the six listed names.
    ASSERT_EQ(f.names.size(), 8u);
    EXPECT_EQ(f.names[0], ".");
    EXPECT_EQ(f.names[1], "..");
    EXPECT_EQ(f.names[2], "A.TXT");
    EXPECT_EQ(f.serials[0], 1000u);
    EXPECT_EQ(f.serials[1], 1001u);
    EXPECT_EQ(f.asked[0], "examine .");
    // Each entry is returned before the next is examined, so asked[1] is "returned ." and ".."
    // comes at 2.
    EXPECT_EQ(f.asked[2], "examine ..");
    // A pattern that does not match them leaves them unexamined.
    f = enumerate(l, "*.DOC", kSearchAll, kFindFull, true);
    EXPECT_EQ(f.names, (std::vector<std::string>{"B.DOC"}));
    EXPECT_EQ(f.asked, (std::vector<std::string>{"examine B.DOC", "returned B.DOC"}));
}

// Subdirectory searches add no flag of their own, and a search for deletion carries the full flag
// as well as its own.
TEST(FindCursor, FlagsOfEachDetail) {
    EXPECT_EQ(findFlags(kFindNameAndKind, false), 0);
    EXPECT_EQ(findFlags(kFindSubdirectories, true), kFlagDots);
    EXPECT_EQ(findFlags(kFindFull, false), kFlagFull);
    EXPECT_EQ(findFlags(kFindForDeletion, true), kFlagFull | kFlagDots | kFlagDeletion);
}

TEST(FindCursor, TheEntryReturnedIsFoundInItsListingWhileItLasts) {
    std::vector<FakeListing> stack = {FakeListing{3, {}}, sample()};
    uint32_t index = 99;
    // Both settings must give position 3: presented dots move the record's index on by two, which
    // returnedEntry has to take off again.
    for (bool dots : {false, true}) {
        DirEntry last = {};
        Found f = enumerate(stack[1], "B.DOC", kSearchAll, kFindFull, dots, &last);
        ASSERT_EQ(f.names.size(), 1u);
        FindRecordOf<Identity> &r = findRecordOf<Identity>(last);
        r.listing = 1; // as a backend lays it: its listing's place on the stack
        EXPECT_EQ(findListing(stack, r), &stack[1]);
        EXPECT_EQ(returnedEntry(stack, r, index), &stack[1]) << dots;
        EXPECT_EQ(index, 3u) << dots;
        // Its listing replaced by another, or dropped.
        stack[1].generation = 8;
        EXPECT_EQ(findListing(stack, r), nullptr);
        EXPECT_EQ(returnedEntry(stack, r, index), nullptr);
        // Put back first, so that the next null result comes from the missing stack place and not
        // from the generation, and so that the second pass starts from the same listing.
        stack[1].generation = 7;
        FakeListing kept = stack.back();
        stack.pop_back();
        EXPECT_EQ(returnedEntry(stack, r, index), nullptr);
        stack.push_back(kept);
    }
    // Nothing returned yet, or only a "." or ".." the backend presented.
    DirEntry entry = {};
    FindRecordOf<Identity> &r = findRecordOf<Identity>(entry);
    r.listing = 1;
    r.generation = 7;
    r.flags = kFlagDots;
    // With dots presented, index 0 means nothing returned yet, 1 means "." was the last and 2
    // means "..". None of them has a place in the listing.
    for (uint32_t at : {0u, 1u, 2u}) {
        r.index = at;
        EXPECT_EQ(returnedEntry(stack, r, index), nullptr) << at;
    }
    // The index stands one past the entry returned: 3, less 1, less the two dots, gives position
    // 0.
    r.index = 3;
    EXPECT_EQ(returnedEntry(stack, r, index), &stack[1]);
    EXPECT_EQ(index, 0u);
}

} // namespace
