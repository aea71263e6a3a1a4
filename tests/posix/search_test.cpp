// The directory search on a real tree: entries and attributes as DOS shows
// them, the cost of a walk, deep trees, pseudo file systems, and the entry
// operations (open, delete, attributes) on what a search returned.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/platform.h"
#include "platform/posix/walk/search.h"
#include "platform/posix/walk/entryinfo.h"
#include "platform/posix/walk/pseudofs.h"

namespace {

// The view borrows the string's bytes and copies nothing. Callers pass temporaries such as dir +
// "*.*", which live only until the end of the call's full expression, so the later find-next calls
// run with that text already gone.
TextView viewOf(const std::string &s) { return TextView{s.data(), static_cast<uint16_t>(s.size()), false}; }
std::string nameOf(const DirEntry &e) { return std::string(e.name.text, e.name.length); }

// Keeps the order of the search and any name returned twice, so callers can check both. The order
// of real names is the host's, which is why tests with several of them compare through asSet.
std::vector<std::string> namesFound(const std::string &fileSpec, FindDetail detail = kFindFull) {
    std::vector<std::string> names;
    DirEntry e;
    for (bool ok = platformFindFirst(viewOf(fileSpec), kSearchAll, detail, e); ok; ok = platformFindNext(e))
        names.push_back(nameOf(e));
    return names;
}

// Each entry is copied out before the next step overwrites e. A repeated name would collapse into
// one key, so a size check on the map counts distinct names.
std::map<std::string, DirEntry> entriesFound(const std::string &fileSpec, FindDetail detail = kFindFull) {
    std::map<std::string, DirEntry> entries;
    DirEntry e;
    for (bool ok = platformFindFirst(viewOf(fileSpec), kSearchAll, detail, e); ok; ok = platformFindNext(e))
        entries[nameOf(e)] = e;
    return entries;
}

// A multiset rather than a set: order is ignored, but a name returned twice still makes the
// comparison fail.
std::multiset<std::string> asSet(const std::vector<std::string> &v) { return std::multiset<std::string>(v.begin(), v.end()); }

// The walk as the core makes it: for each directory, "*.*" for its
// subdirectories (recursing into each), then the pattern for its matches.
struct Walk {
    std::string pattern = "*.*";
    std::vector<std::string> matches;
    // Starts at 0 and is replaced only by a greater depth, so the starting directory itself is
    // never sampled: a tree without subdirectories leaves the two fields below at zero.
    size_t deepest = 0;
    SearchCounters atDeepest{};
    size_t fdsAtDeepest = 0;

    // dir must end in a backslash, because patterns and names are appended to it directly.
    void level(const std::string &dir, size_t depth) {
        DirEntry e;
        // The recursion needs only the name and the directory bit, so it asks for the lesser
        // detail; the match loop below asks for the full one.
        bool ok = platformFindFirst(viewOf(dir + "*.*"), kSearchAll, kFindNameAndKind, e);
        for (; ok; ok = platformFindNext(e))
            if (e.name.at(0) != '.' && (e.attr & kAttrDirectory))
                level(dir + nameOf(e) + "\\", depth + 1);
        // Reached after the subdirectory loop, so the first directory at the greatest depth takes
        // the sample while all its ancestors are still in the middle of their enumerations. That
        // is the moment when the walk holds the most. On the way back up, depth is smaller and the
        // sample stays.
        if (depth > deepest) {
            deepest = depth;
            atDeepest = searchCounters();
            fdsAtDeepest = openDescriptors();
        }
        // Runs after the recursion, which puts matches from subdirectories ahead of those of dir
        // itself. Dot entries are not filtered here, so a pattern that matches them adds them to
        // the list.
        for (ok = platformFindFirst(viewOf(dir + pattern), kSearchAll, kFindFull, e); ok; ok = platformFindNext(e))
            matches.push_back(dir + nameOf(e));
    }

    // The result is three higher than the number of descriptors otherwise open, since it also
    // counts ".", ".." and the descriptor opendir itself uses. It is 0 if /proc/self/fd cannot be
    // opened, so the figure serves only as an upper bound.
    static size_t openDescriptors() {
        size_t n = 0;
        DIR *d = opendir("/proc/self/fd");
        while (d != nullptr && readdir(d) != nullptr)
            ++n;
        if (d != nullptr)
            closedir(d);
        return n;
    }
};

TEST_F(SearchTest, DotEntriesComeFirstOutsideTheRoot) {
    makeFile("a.txt");
    makeDir("sub");
    makeFile("sub/b.txt");
    mapDrives("C=@");
    EXPECT_EQ(asSet(namesFound("C:\\*.*")), (std::multiset<std::string>{"a.txt", "sub"}));
    std::vector<std::string> inSub = namesFound("C:\\SUB\\*.*");
    // Compared as an ordered list: with a single real name in the directory the whole order is
    // fixed, so this checks that the dot entries come first.
    EXPECT_EQ(inSub, (std::vector<std::string>{".", "..", "b.txt"}));
    // "*." asks for names without an extension, which leaves out b.txt but keeps both dot entries.
    EXPECT_EQ(namesFound("C:\\sub\\*."), (std::vector<std::string>{".", ".."}));
    std::map<std::string, DirEntry> dots = entriesFound("C:\\sub\\*.*");
    EXPECT_EQ(dots["."].attr, kAttrDirectory);
    EXPECT_EQ(dots[".."].attr, kAttrDirectory);
}

TEST_F(SearchTest, NamesInTheirRealCaseAndBothCaseVariants) {
    makeFile("Read.Me");
    // Differs from the previous name only in case, so the test needs a host file system that tells
    // the two apart. One DOS pattern must then return both.
    makeFile("READ.ME");
    makeFile("other.txt");
    makeFile(std::string(200, 'L') + ".txt");
    mapDrives("C=@");
    EXPECT_EQ(asSet(namesFound("C:\\read.me")), (std::multiset<std::string>{"READ.ME", "Read.Me"}));
    EXPECT_EQ(asSet(namesFound("C:\\*.TXT")), (std::multiset<std::string>{"other.txt", std::string(200, 'L') + ".txt"}));
}

// What DOS itself returned for 31 patterns in a subdirectory holding the
// files of the table's first row: the same names come back (in the host's
// order, which is not DOS's).
TEST_F(SearchTest, PatternsAnswerAsDosDid) {
    std::ifstream table(VESKO_DATA_DIR "/dos-find-first.tsv");
    ASSERT_TRUE(table.good());
    std::vector<std::pair<std::string, std::multiset<std::string>>> rows;
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // A row is a pattern, a tab and the expected names separated by white space. A pattern
        // that found nothing has no names after the tab and yields an empty set.
        size_t tab = line.find('\t');
        std::istringstream names(line.substr(tab + 1));
        std::multiset<std::string> expected;
        for (std::string n; names >> n;)
            expected.insert(n);
        rows.emplace_back(line.substr(0, tab), expected);
    }
    // One row of file names plus the 31 patterns. The exact count keeps a shortened table from
    // passing with fewer checks.
    ASSERT_EQ(rows.size(), 32u);
    makeDir("sub");
    for (const std::string &name : rows[0].second)
        makeFile("sub/" + name);
    mapDrives("C=@");
    // Starts at 1 because row 0 supplied the files and is not a pattern to try.
    for (size_t i = 1; i < rows.size(); ++i) {
        // The one long pattern, DATAXXXXYYYY.BINZ, DOS cut to DATAXXXX.BIN
        // and found nothing; here it is not cut, and its whole name is in no
        // file either: the same empty answer, for another reason.
        EXPECT_EQ(asSet(namesFound("C:\\SUB\\" + rows[i].first)), rows[i].second) << rows[i].first;
    }
    // Made only after the table has been checked, so that these files cannot add to its answers.
    // The second carries the name DOS would have cut the pattern to; finding the first alone shows
    // that nothing was cut. The search must also notice files created since it last listed this
    // directory.
    makeFile("sub/DATAXXXXYYYY.BINZ");
    makeFile("sub/DATAXXXX.BIN");
    EXPECT_EQ(namesFound("C:\\SUB\\DATAXXXXYYYY.BINZ"), std::vector<std::string>{"DATAXXXXYYYY.BINZ"});
}

// The long-name rule through the search itself: every typed character
// counts, case does not (Unicode letters too), and 8.3 names keep DOS's.
TEST_F(SearchTest, LongNamesMatchWhole) {
    for (const char *name : {"document_final.doc", "document_draft.doc", "documents.doc", "report.tmpl",
                             "data.tmp.keep", "x.tmp", "Äbc.txt", "README", "README.md"})
        makeFile(name);
    mapDrives("C=@");
    // Cut to eight characters, document_final, document_draft and documents would all read
    // DOCUMENT and match together.
    EXPECT_EQ(asSet(namesFound("C:\\document_final.doc")), (std::multiset<std::string>{"document_final.doc"}));
    // report.tmpl would match if its extension were cut to three letters, and data.tmp.keep if the
    // first dot began the extension; neither may.
    EXPECT_EQ(asSet(namesFound("C:\\*.tmp")), (std::multiset<std::string>{"x.tmp"}));
    EXPECT_EQ(asSet(namesFound("C:\\ä*.*")), (std::multiset<std::string>{"Äbc.txt"}));
    // The DOS rule for short names: ".*" is also satisfied by a name that has no extension at all.
    EXPECT_EQ(asSet(namesFound("C:\\readme.*")), (std::multiset<std::string>{"README", "README.md"}));
}

// The backslash separates the parts of a DOS path, so a host name containing one could not be
// written as a single part. The entry is left out of the listing and the rest still comes back.
TEST_F(SearchTest, NameWithABackslashIsSkipped) {
    makeFile("back\\slash.txt");
    makeFile("plain.txt");
    mapDrives("C=@");
    EXPECT_EQ(namesFound("C:\\*.*"), std::vector<std::string>{"plain.txt"});
}

TEST_F(SearchTest, AttributesFromTheEntryItself) {
    makeFile("file", "12345");
    makeFile("locked");
    chmod(at("locked").c_str(), 0444);
    makeFile(".hidden");
    makeDir("dir");
    makeDir("rodir");
    chmod(at("rodir").c_str(), 0555);
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
    makeLink("file", "filelink");
    makeLink("dir", "dirlink");
    mapDrives("C=@");
    std::map<std::string, DirEntry> e = entriesFound("C:\\*.*");
    // Eight entries were made, and the root of a drive adds no dot entries.
    ASSERT_EQ(e.size(), 8u);
    EXPECT_EQ(e["file"].attr, kAttrArchive);
    EXPECT_EQ(e["file"].size, 5);
    EXPECT_EQ(e["locked"].attr, kAttrArchive | kAttrReadOnly);
    EXPECT_EQ(e[".hidden"].attr, kAttrArchive | kAttrHidden);
    EXPECT_EQ(e["dir"].attr, kAttrDirectory);
    EXPECT_EQ(e["dir"].size, 0);
    EXPECT_EQ(e["rodir"].attr, kAttrDirectory | kAttrReadOnly);
    EXPECT_EQ(e["fifo"].attr, kAttrSystem);
    EXPECT_EQ(e["filelink"].attr, kAttrSystem); // the link itself, never its target
    // The size of a link is the length of its target's text: "file" has 4 characters, while the
    // file it points to holds 5 bytes.
    EXPECT_EQ(e["filelink"].size, 4);
    EXPECT_EQ(e["dirlink"].attr, kAttrSystem);
    std::map<std::string, DirEntry> kinds = entriesFound("C:\\*.*", kFindNameAndKind);
    EXPECT_EQ(kinds["dir"].attr, kAttrDirectory);
    // A link to a directory must not carry the directory bit, or a walk would follow it and could
    // go round in a circle.
    EXPECT_EQ(kinds["dirlink"].attr & kAttrDirectory, 0);
    EXPECT_EQ(kinds[".hidden"].attr & kAttrDirectory, 0);
}

TEST_F(SearchTest, StoredDosAttributesReplaceTheRules) {
    makeFile("marked");
    makeFile("binary");
    makeFile("broken");
    // Not every file system accepts user attributes, and without them there is nothing to test.
    // The length 4 stores the text without a terminating zero, so the reader has to go by the
    // length.
    if (setxattr(at("marked").c_str(), "user.DOSATTRIB", "0x27", 4, 0) != 0)
        GTEST_SKIP() << "no user extended attributes on this file system";
    const uint8_t record[] = {0, 0, 4, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0x02, 0, 0, 0};
    ASSERT_EQ(setxattr(at("binary").c_str(), "user.DOSATTRIB", record, sizeof record, 0), 0);
    ASSERT_EQ(setxattr(at("broken").c_str(), "user.DOSATTRIB", "zz", 2, 0), 0);
    mapDrives("C=@");
    std::map<std::string, DirEntry> e = entriesFound("C:\\*.*");
    EXPECT_EQ(e["marked"].attr, kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
    // The stored value replaces the archive bit a plain file would otherwise get; it is not added
    // to it.
    EXPECT_EQ(e["binary"].attr, kAttrHidden);
    // A value that cannot be read as attributes is ignored, and the file falls back to the
    // ordinary rule: archive.
    EXPECT_EQ(e["broken"].attr, kAttrArchive);
}

TEST(DosTime, PackedInLocalTimeAndClamped) {
    setenv("TZ", "UTC0", 1);
    // The conversion uses local time, so the zone has to be fixed, and tzset makes the C library
    // take up the new TZ before the first case.
    tzset();
    // The date is in the high 16 bits as years since 1980, month and day; the time is in the low
    // 16 as hour, minute and seconds halved. For 2023-11-14 22:13:20 that gives 43, 11, 14 and 22,
    // 13, 10. An odd second rounds down, so 59 becomes 29.
    struct { time_t when; uint32_t packed; } cases[] = {
        {0, (1u << 5 | 1u) << 16},                                             // 1970: DOS starts in 1980
        {315532800, (1u << 5 | 1u) << 16},                                     // 1980-01-01 00:00:00
        {1700000000, (43u << 9 | 11u << 5 | 14u) << 16 | (22u << 11 | 13u << 5 | 10u)}, // 2023-11-14 22:13:20
        {4354819199, (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u)}, // 2107-12-31 23:59:59
        {4354819200, (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u)}, // 2108: the last DOS time
    };
    for (const auto &c : cases)
        EXPECT_EQ(packDosTime(c.when), c.packed) << c.when;
    setenv("TZ", "UTC-2", 1); // two hours east
    tzset();
    // 22:13:20 UTC is 00:13:20 on the next day in this zone. Only the low half, the time, is
    // compared.
    EXPECT_EQ(packDosTime(1700000000) & 0xFFFF, 0u << 11 | 13u << 5 | 10u);
    // The environment belongs to the whole process, so a zone left set here would carry over into
    // later tests.
    unsetenv("TZ");
    tzset();
}

TEST_F(SearchTest, UnsearchablePathsFailCleanly) {
    makeFile("file");
    mapDrives("C=@;M=@/missing");
    DirEntry e;
    std::string path = "C:\\*.*";
    // The last field marks a path that was cut because it did not fit. The remaining text is a
    // valid search that would find "file", yet it must be refused, since it may name another
    // directory than the one meant.
    EXPECT_FALSE(platformFindFirst(TextView{path.data(), static_cast<uint16_t>(path.size()), true}, kSearchAll,
                                   kFindFull, e));
    // A missing directory, a file used as a directory, an unmapped drive, a drive whose root is
    // missing and a pattern without matches all end the same way: the first find returns false.
    EXPECT_TRUE(namesFound("C:\\nowhere\\*.*").empty());
    EXPECT_TRUE(namesFound("C:\\file\\*.*").empty());
    EXPECT_TRUE(namesFound("Q:\\*.*").empty());
    EXPECT_TRUE(namesFound("M:\\*.*").empty());
    EXPECT_TRUE(namesFound("C:\\nomatch.*").empty());
}

TEST_F(SearchTest, PseudoFileSystemsAreNeverSearched) {
    std::string problem;
    ASSERT_TRUE(drivesSetUp("C=/;P=/proc", "/", problem));
    std::vector<std::string> top = namesFound("C:\\*.*", kFindNameAndKind);
    EXPECT_NE(std::find(top.begin(), top.end(), "proc"), top.end()); // listed, not entered
    EXPECT_TRUE(namesFound("C:\\proc\\*.*").empty());
    EXPECT_TRUE(namesFound("C:\\PROC\\self\\*.*").empty());
    // The rule also holds when the pseudo file system is the drive's own root, not only when a
    // walk reaches it from above.
    EXPECT_TRUE(namesFound("P:\\*.*").empty());
    struct stat st;
    if (stat("/sys/kernel", &st) == 0) {
        EXPECT_TRUE(namesFound("C:\\sys\\kernel\\*.*").empty());
    }
}

TEST(PseudoFileSystems, KnownByTheMountTable) {
    // The layout of /proc/self/mountinfo: the third field is the device as major:minor, and the
    // file system type follows the lone hyphen. The lookup goes by device, so 0:21 leads to proc
    // and 254:0 to ext4.
    const char table[] = "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
                         "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                         "27 24 0:25 / /dev/pts rw,relatime master:3 - devpts devpts rw,mode=600\n"
                         "26 24 0:24 / /dev/shm rw,relatime - tmpfs tmpfs rw\n";
    EXPECT_TRUE(mountTableMarksPseudo(table, makedev(0, 21)));
    EXPECT_TRUE(mountTableMarksPseudo(table, makedev(0, 25)));
    EXPECT_FALSE(mountTableMarksPseudo(table, makedev(254, 0)));
    // tmpfs has no disk behind it either, but it holds ordinary files and so remains searchable.
    EXPECT_FALSE(mountTableMarksPseudo(table, makedev(0, 24)));
    // Broken lines must be passed over. The last one names proc but has no device field, and must
    // not be taken for device 0:0.
    EXPECT_FALSE(mountTableMarksPseudo("garbage\n\n- proc", makedev(0, 0)));
}

TEST_F(SearchTest, AWalkReadsEachDirectoryOnce) {
    const char *dirs[] = {"a", "a/a1", "a/a2", "a/a2/x", "b", "c", "c/c1"};
    for (const char *d : dirs) {
        makeDir(d);
        makeFile(std::string(d) + "/f.txt");
    }
    makeFile("top.txt");
    mapDrives("C=@");
    for (int round = 0; round < 2; ++round) { // a second search of the tree reads it afresh
        // The counter runs on across rounds, so each round is measured as a difference.
        unsigned long before = searchCounters().directoriesRead;
        Walk walk;
        walk.pattern = "*.txt";
        walk.level("C:\\", 0);
        // The root and seven subdirectories. Walk searches every directory twice, once for
        // subdirectories and once for matches, so 8 instead of 16 shows that the second search
        // reuses the listing of the first.
        EXPECT_EQ(searchCounters().directoriesRead - before, 8u) << round;
        EXPECT_EQ(walk.matches.size(), 8u) << round;
        auto position = [&](const std::string &m) { return std::find(walk.matches.begin(), walk.matches.end(), m); };
        EXPECT_LT(position("C:\\a\\a2\\x\\f.txt"), position("C:\\a\\a2\\f.txt")); // subdirectories first
        EXPECT_LT(position("C:\\a\\a1\\f.txt"), position("C:\\a\\f.txt"));
        EXPECT_EQ(walk.matches.back(), "C:\\top.txt");
        EXPECT_EQ(searchCounters().listingsCached, 1u);
    }
}

TEST_F(SearchTest, EnumerationSurvivesNestedSearchesAndDeletion) {
    for (int i = 0; i < 20; ++i)
        makeFile("f" + std::to_string(i));
    makeDir("sub");
    makeFile("sub/inner");
    mapDrives("C=@");
    std::set<std::string> seen;
    DirEntry e;
    for (bool ok = platformFindFirst(viewOf("C:\\*.*"), kSearchAll, kFindFull, e); ok; ok = platformFindNext(e)) {
        std::string name = nameOf(e);
        // insert reports false for a name already seen, so an entry returned twice fails here.
        EXPECT_TRUE(seen.insert(name).second) << name;
        // The two dot entries and "inner". This complete search of another directory runs between
        // any two steps of the outer one.
        EXPECT_EQ(namesFound("C:\\SUB\\*.*").size(), 3u);
        if (!(e.attr & kAttrDirectory)) {
            // Deletes the entry the enumeration is standing on; the following find next must
            // neither skip nor repeat a name because of it.
            EXPECT_EQ(platformDeleteEntry(e, viewOf("C:\\" + name)), kIoOk) << name;
        }
    }
    EXPECT_EQ(seen.size(), 21u);
    EXPECT_EQ(namesFound("C:\\*.*"), std::vector<std::string>{"sub"});
}

// Between two find nexts of one enumeration, the run may search with any
// number of other patterns: the enumeration still returns the rest of its
// own matches, each once.
TEST_F(SearchTest, EnumerationSurvivesSearchesWithManyOtherPatterns) {
    for (int i = 0; i < 10; ++i)
        makeFile("keep" + std::to_string(i) + ".c");
    makeFile("other.h");
    makeDir("sub");
    makeFile("sub/inner.txt");
    mapDrives("C=@");
    std::set<std::string> seen;
    int otherSearches = 0;
    DirEntry e;
    for (bool ok = platformFindFirst(viewOf("C:\\KEEP*.C"), kSearchAll, kFindFull, e); ok; ok = platformFindNext(e)) {
        EXPECT_TRUE(seen.insert(nameOf(e)).second) << nameOf(e);
        // The running number makes each pattern new, so none can be answered as a repeat of an
        // earlier one. None matches, because "inner.txt" has no digit after its first letter.
        for (int k = 0; k < 60; ++k, ++otherSearches)
            EXPECT_EQ(namesFound("C:\\SUB\\I" + std::to_string(otherSearches) + "*.*").size(), 0u);
    }
    EXPECT_EQ(seen.size(), 10u);
    // Ten matches with 60 searches each, which confirms that the interleaving really took place.
    EXPECT_EQ(otherSearches, 600);
}

TEST_F(SearchTest, DeepTreeBeyondTheHostPathLimit) {
    // The host path of the deepest directory is longer than PATH_MAX; the
    // DOS path fits the search's capacity.
    std::string longName(200, 'n');
    makeDir(longName);
    const int levels = 2000;
    // The tree is built one step at a time relative to an open directory, because the system
    // refuses a single path longer than PATH_MAX. Each parent is closed once its child is open, so
    // building uses at most two descriptors for the chain.
    int fd = open(at(longName).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
        int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    int file = openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    close(file);
    close(fd);
    // Mapping the drive below the long name adds its 200 characters to the host path and none to
    // the DOS path. That lets the first exceed the limit while the second still fits.
    mapDrives("C=@/" + longName);
    // Guards the test's own premise: each level adds "/d", so 2000 levels come to 4000 characters
    // on top of the drive's root.
    ASSERT_GT(driveRoot('C').size() + 2 * levels, static_cast<size_t>(PATH_MAX));
    Walk walk;
    walk.pattern = "*.txt";
    walk.level("C:\\", 0);
    EXPECT_EQ(walk.deepest, static_cast<size_t>(levels));
    ASSERT_EQ(walk.matches.size(), 1u);
    // "C:\" is 3 characters, 2000 times "d\" is 4000 and "bottom.txt" is 10, together 4013.
    EXPECT_EQ(walk.matches[0].size(), 3 + 2 * levels + 10u);
    // At the bottom, every directory from the root down is still being enumerated, so all 2001
    // listings are held at once. The next two checks require that this does not cost an open
    // descriptor for each.
    EXPECT_EQ(walk.atDeepest.listingsCached, static_cast<unsigned long>(levels + 1));
    EXPECT_LE(walk.atDeepest.descriptorsOpen, 16u);
    EXPECT_LT(walk.fdsAtDeepest, 64u);
    // Compared without subtracting a starting value, so the counters must stand at zero when the
    // test begins.
    EXPECT_EQ(searchCounters().directoriesRead, static_cast<unsigned long>(levels + 1));
}

TEST_F(SearchTest, OpenReadsRegularFilesAndNothingElse) {
    makeFile("data.exe", "MZ..PKLITE");
    ASSERT_EQ(mkfifo(at("pipe").c_str(), 0644), 0);
    makeLink("data.exe", "link.exe");
    mapDrives("C=@");
    std::map<std::string, std::string> read;
    DirEntry e;
    for (bool ok = platformFindFirst(viewOf("C:\\*.*"), kSearchAll, kFindFull, e); ok; ok = platformFindNext(e)) {
        FileHandle h;
        // Opening succeeds for the FIFO and the link too; they simply read as empty, so a caller
        // needs no special case for them.
        ASSERT_EQ(platformOpenEntry(e, viewOf("C:\\" + nameOf(e)), h), kIoOk) << nameOf(e);
        uint8_t buffer[60];
        // Starts at a value no read into this buffer can return, so the empty results below depend
        // on platformRead setting the count to 0.
        uint16_t got = 99;
        ASSERT_EQ(platformRead(h, buffer, sizeof buffer, got), kIoOk);
        read[nameOf(e)] = std::string(reinterpret_cast<char *>(buffer), got);
        EXPECT_EQ(platformClose(h), kIoOk);
    }
    EXPECT_EQ(read["data.exe"], "MZ..PKLITE");
    EXPECT_EQ(read["pipe"], ""); // a FIFO is never opened: no wait for a writer
    EXPECT_EQ(read["link.exe"], "");
}

TEST_F(SearchTest, DeletingALinkRemovesTheLinkOnly) {
    makeFile("target", "keep");
    makeLink("target", "link");
    mapDrives("C=@");
    std::map<std::string, DirEntry> e = entriesFound("C:\\LINK");
    ASSERT_EQ(e.size(), 1u);
    // The search returns the link itself, never its target.
    EXPECT_EQ(e.begin()->first, "link");
    EXPECT_EQ(e.begin()->second.attr, kAttrSystem);
    DirEntry live;
    // The entries in the map come from an enumeration that has run to its end; this one is deleted
    // while its own enumeration is still current.
    ASSERT_TRUE(platformFindFirst(viewOf("C:\\link"), kSearchAll, kFindFull, live));
    EXPECT_EQ(platformDeleteEntry(live, viewOf("C:\\link")), kIoOk);
    struct stat st;
    EXPECT_NE(lstat(at("link").c_str(), &st), 0);
    ASSERT_EQ(stat(at("target").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4); // "keep", whole
}

TEST_F(SearchTest, ClearingAttributesMakesTheFileWritable) {
    makeFile("ro.txt");
    chmod(at("ro.txt").c_str(), 0444);
    // Where user attributes are not supported this is false, and the test goes on with the mode
    // bits alone.
    bool stored = setxattr(at("ro.txt").c_str(), "user.DOSATTRIB", "0x21", 4, 0) == 0;
    mapDrives("C=@");
    DirEntry e;
    ASSERT_TRUE(platformFindFirst(viewOf("C:\\RO.TXT"), kSearchAll, kFindFull, e));
    EXPECT_TRUE(e.attr & kAttrReadOnly);
    platformSetEntryAttributes(e, viewOf("C:\\ro.txt"), 0);
    struct stat st;
    ASSERT_EQ(stat(at("ro.txt").c_str(), &st), 0);
    // Only the owner's write bit is added to 0444; group and others gain nothing.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    if (stored) {
        char value[8] = {};
        EXPECT_EQ(getxattr(at("ro.txt").c_str(), "user.DOSATTRIB", value, sizeof value), 4);
        // The stored value must be rewritten along with the mode. Stored attributes take
        // precedence, so an old one left in place would still show the file as read-only.
        EXPECT_STREQ(value, "0x00");
    }
}

TEST_F(SearchTest, EntriesFoundOtherwiseThanByTheirSearch) {
    makeDir("Sub");
    makeFile("Sub/Name.txt", "abc");
    mapDrives("C=@");
    DirEntry stale = DirEntry(); // no enumeration behind it: the path names the entry
    stale.name.assign("Name.txt");
    FileHandle h;
    ASSERT_EQ(platformOpenEntry(stale, viewOf("C:\\SUB\\Name.txt"), h), kIoOk);
    uint8_t buffer[8];
    uint16_t got = 0;
    ASSERT_EQ(platformRead(h, buffer, sizeof buffer, got), kIoOk);
    EXPECT_EQ(got, 3u);
    platformClose(h);
    // The directory part is matched without regard to case, as SUB for Sub shows, but the last
    // part must be the entry's exact host name. Otherwise the wrong one of two names differing in
    // case could be opened.
    EXPECT_EQ(platformOpenEntry(stale, viewOf("C:\\SUB\\name.txt"), h), kErrFileNotFound);
    EXPECT_EQ(platformOpenEntry(stale, viewOf("C:\\NONE\\Name.txt"), h), kErrPathNotFound);
    // 15 is the full length of the text, so only the flag causes the refusal. The deletion on the
    // next line succeeds, which shows that the refused call left the file in place.
    EXPECT_EQ(platformDeleteEntry(stale, TextView{"C:\\SUB\\Name.txt", 15, true}), kErrNameTooLong);
    EXPECT_EQ(platformDeleteEntry(stale, viewOf("C:\\SUB\\Name.txt")), kIoOk);
}

// Refused access, checked as an unprivileged user: the tests may run as
// root, who is refused nothing; an owner is refused what the mode denies.
TEST_F(SearchTest, RefusedAccessAsAnUnprivilegedUser) {
    makeDir("locked");
    makeFile("locked/inside.txt");
    makeFile("secret.txt", "x");
    makeDir("fixed");
    makeFile("fixed/keep.txt");
    chmod(at("locked").c_str(), 0);
    chmod(at("secret.txt").c_str(), 0);
    chmod(at("fixed").c_str(), 0555);
    // After the change of user the test's own directory must still be open to others, or every
    // step would fail there instead of at the modes set above.
    chmod(root.c_str(), 0755);
    mapDrives("C=@");
    // The block runs in a child process, so giving up root does not affect later tests. The group
    // is changed first, because that is no longer permitted once the user has changed. Each step
    // has its own exit code, which tells where a failure happened. secret.txt is still found,
    // since listing needs rights on the directory and not on the file; likewise keep.txt cannot be
    // deleted because of the mode of "fixed", not its own.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
                _exit(10);
            if (!namesFound("C:\\LOCKED\\*.*").empty())
                _exit(11);
            DirEntry e;
            if (!platformFindFirst(viewOf("C:\\secret.txt"), kSearchAll, kFindFull, e))
                _exit(12);
            FileHandle h;
            if (platformOpenEntry(e, viewOf("C:\\secret.txt"), h) != kErrAccessDenied)
                _exit(13);
            TextView detail = platformErrorDetail();
            if (std::string(detail.data, detail.length) != at("secret.txt") + ": Permission denied")
                _exit(14);
            if (!platformFindFirst(viewOf("C:\\fixed\\keep.txt"), kSearchAll, kFindFull, e))
                _exit(15);
            if (platformDeleteEntry(e, viewOf("C:\\fixed\\keep.txt")) != kErrAccessDenied)
                _exit(16);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
