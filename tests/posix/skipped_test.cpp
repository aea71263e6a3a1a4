// What the search passes over (counted once each), drives searched apart,
// a PATH outside every drive, and the safety of deletion: the open log file
// recognised under any name, attributes put back after a failed deletion.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/platform.h"
#include "platform/posix/walk/search.h"

namespace {

// Walks trees of real files through the platform's search calls and checks what was found, what
// was counted as passed over, and how files are treated around deletion. Each test builds a tree
// under root, maps it to drive letters with mapDrives, then searches by DOS path. Skip counts and
// the drives-apart switch outlive a single search, so the fixture resets them around every test.
// The text views only borrow a string's characters, so that string must outlive the call.
TextView viewOf(const std::string &s) { return TextView{s.data(), static_cast<uint16_t>(s.size()), false}; }
std::string nameOf(const DirEntry &e) { return std::string(e.name.text, e.name.length); }

// The walk as the core makes it: "*.*" for the subdirectories (recursing),
// then the pattern for the matches. Returns the matches' paths.
void walk(const std::string &dir, std::vector<std::string> &matches) {
    // Each level of the recursion has its own DirEntry, so a nested search leaves the entry its
    // caller is stepping through alone.
    DirEntry e;
    // The pattern string is a temporary that is gone once platformFindFirst returns, so the
    // following platformFindNext calls get only the entry. Skipping names that begin with a dot
    // also keeps "." and ".." from recursing without end.
    for (bool ok = platformFindFirst(viewOf(dir + "*.*"), kSearchAll, kFindNameAndKind, e); ok;
         ok = platformFindNext(e))
        if (e.name.at(0) != '.' && (e.attr & kAttrDirectory))
            walk(dir + nameOf(e) + "\\", matches);
    // This pass reports directories as well as files, which is why "C:\sub" appears among expected
    // matches.
    for (bool ok = platformFindFirst(viewOf(dir + "*.*"), kSearchAll, kFindFull, e); ok; ok = platformFindNext(e))
        if (e.name.at(0) != '.')
            matches.push_back(dir + nameOf(e));
}

// Sorted: entries come in the host's directory order.
std::vector<std::string> walked(const std::string &dir) {
    std::vector<std::string> matches;
    walk(dir, matches);
    std::sort(matches.begin(), matches.end());
    return matches;
}

// Reading the counts does not clear them: they add up until searchReset, so a test can read them
// twice and compare.
SkipCounts skipped() {
    SkipCounts c = {};
    platformSkipped(c);
    return c;
}

class SkipTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        searchReset();
    }
    // The switch is turned off here too, because a test that stops at a failed assertion would
    // otherwise leave it on for the next one.
    void TearDown() override {
        platformSearchDrivesApart(false);
        searchReset();
        TreeTest::TearDown();
    }
};

TEST_F(SkipTest, NamesHoldingABackslashAreCountedOncePerDirectory) {
    makeFile("back\\slash.txt");
    makeFile("two\\of\\them");
    makeFile("plain.txt");
    makeDir("sub");
    makeFile("sub/a\\b");
    mapDrives("C=@");
    for (int run = 0; run < 2; ++run) // a second file name walks the tree again
        EXPECT_EQ(walked("C:\\"), std::vector<std::string>({"C:\\plain.txt", "C:\\sub"}));
    SkipCounts c = skipped();
    // Two names in the root and one in sub make 3. The name with two backslashes adds one, and
    // neither the two passes of a walk nor the second run adds more.
    EXPECT_EQ(c.count[kSkipBackslash], 3u);
    EXPECT_EQ(c.count[kSkipUnreadable], 0u);
    EXPECT_EQ(c.count[kSkipTooLong], 0u);
}

TEST_F(SkipTest, NothingPassedOverCountsNothing) {
    makeDir("sub");
    makeFile("sub/a.txt");
    mapDrives("C=@");
    EXPECT_EQ(walked("C:\\").size(), 2u);
    EXPECT_TRUE(walked("C:\\NONE\\").empty()); // a missing directory is no directory passed over
    SkipCounts c = skipped();
    EXPECT_EQ(c.count[kSkipBackslash] + c.count[kSkipUnreadable] + c.count[kSkipTooLong], 0u);
}

// As an unprivileged user, whom the modes really refuse (the tests may run
// as root, who is refused nothing).
TEST_F(SkipTest, UnreadableDirectoriesAreCountedOnceEach) {
    makeDir("locked");
    makeFile("locked/inside.txt");
    makeDir("listonly"); // its names can be read, its entries not examined
    makeFile("listonly/inside.txt");
    makeDir("open");
    makeFile("open/seen.txt");
    chmod(at("locked").c_str(), 0);
    chmod(at("listonly").c_str(), 0444);
    // The unprivileged user must be able to enter the root, or the walk would fail before it
    // reached the three directories.
    chmod(root.c_str(), 0755);
    mapDrives("C=@");
    // The block runs in a child process, so the dropped identity does not reach other tests. The
    // group goes first, since giving up the user also gives up the right to change it. Exit code
    // 40 is 20 + 2 * 10 + 0: locked and listonly unreadable, nothing too long. Codes 10 and 11
    // tell a failed identity change and a wrong walk apart.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
                _exit(10);
            std::vector<std::string> first = walked("C:\\");
            std::vector<std::string> again = walked("C:\\");
            if (first != again || std::find(first.begin(), first.end(), "C:\\open\\seen.txt") == first.end())
                _exit(11);
            SkipCounts c = skipped();
            _exit(static_cast<int>(20 + c.count[kSkipUnreadable] * 10 + c.count[kSkipTooLong]));
        },
        ::testing::ExitedWithCode(40), "");
}

TEST_F(SkipTest, DirectoriesBeyondThePathLimitAreCountedOnceEach) {
    mapDrives("C=@");
    // The same directory and name noted twice count once, so a, a and b give 2.
    platformNoteTooLong(viewOf("C:\\deep\\"), viewOf("a"));
    platformNoteTooLong(viewOf("C:\\deep\\"), viewOf("a"));
    platformNoteTooLong(viewOf("C:\\deep\\"), viewOf("b"));
    EXPECT_EQ(skipped().count[kSkipTooLong], 2u);
    // A directory that fits, but not with the pattern behind it, is not searched either.
    DirEntry e;
    // The text is only 13 characters long; the true in its view, where viewOf passes false, sets
    // this search apart. Two attempts raise the count by one, from 2 to 3.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(platformFindFirst(TextView{"C:\\deep\\x\\*.t", 13, true}, kSearchAll, kFindFull, e));
    EXPECT_EQ(skipped().count[kSkipTooLong], 3u);
}

TEST_F(SkipTest, DrivesSearchedApartNeverMeetTwice) {
    makeDir("mnt");
    makeDir("mnt/data");
    makeFile("mnt/data/inner.txt");
    makeFile("outer.txt");
    // E: maps D:'s directory again: the lower letter searches it.
    mapDrives("C=@;D=@/mnt/data;E=@/mnt/data/");
    std::vector<std::string> together = {"C:\\mnt", "C:\\mnt\\data", "C:\\mnt\\data\\inner.txt",
                                         "C:\\outer.txt"};
    EXPECT_EQ(walked("C:\\"), together);
    platformSearchDrivesApart(true);
    // C:\mnt\data is still listed as an entry of its parent, but its contents are left to D:.
    EXPECT_EQ(walked("C:\\"), std::vector<std::string>({"C:\\mnt", "C:\\mnt\\data", "C:\\outer.txt"}));
    EXPECT_EQ(walked("D:\\"), std::vector<std::string>({"D:\\inner.txt"}));
    EXPECT_TRUE(walked("E:\\").empty());
    platformSearchDrivesApart(false);
    EXPECT_EQ(walked("E:\\"), std::vector<std::string>({"E:\\inner.txt"}));
    // Switching back takes effect without a searchReset, so results of the walks made apart must
    // not linger.
    EXPECT_EQ(walked("C:\\"), together);
    SkipCounts c = skipped();
    EXPECT_EQ(c.count[kSkipUnreadable], 0u) << "a drive's root left to its drive is not unreadable";
}

TEST_F(SkipTest, APathOutsideEveryDriveNamesNothingButIsSet) {
    makeDir("bin");
    mapDrives("C=@");
    // A lone ";" means a PATH that is set but has no directory on a drive; an empty result means
    // an empty or absent PATH.
    EXPECT_EQ(dosSearchPathOf("/nowhere/bin:/usr/games", "/nowhere"), ";");
    EXPECT_EQ(dosSearchPathOf("relative:", "/nowhere"), ";"); // the working directory is on no drive
    EXPECT_EQ(dosSearchPathOf("", "/nowhere"), "");
    EXPECT_EQ(dosSearchPathOf(nullptr, "/nowhere"), "");
    // Elements outside the drives drop out without leaving an empty place before the one that
    // maps.
    EXPECT_EQ(dosSearchPathOf(("/nowhere:" + at("bin")).c_str(), "/nowhere"), "C:\\bin");
}

TEST_F(SkipTest, AttributesArePutBackExactly) {
    struct Case {
        mode_t mode;
        const char *stored; // user.DOSATTRIB, or none
    };
    // Mode 0464 denies writing to the owner but grants it to the group, so putting back a plain
    // read-only mode would not pass.
    const Case cases[] = {{0444, "0x21"}, {0464, nullptr}, {0644, "0x21"}, {0400, "0x27"}};
    mapDrives("C=@");
    for (const Case &c : cases) {
        makeFile("f.txt");
        chmod(at("f.txt").c_str(), c.mode);
        // The length 4 leaves out the terminating zero, so every stored text must be four
        // characters. The call can fail, for instance on a file system without user attributes;
        // then only the mode is checked.
        bool stored = c.stored != nullptr && setxattr(at("f.txt").c_str(), "user.DOSATTRIB", c.stored, 4, 0) == 0;
        DirEntry e;
        ASSERT_TRUE(platformFindFirst(viewOf("C:\\f.txt"), kSearchAll, kFindFull, e));
        // Clearing the attributes must give the owner write permission; the same entry is then
        // handed to the restoring call.
        platformSetEntryAttributes(e, viewOf("C:\\f.txt"), 0);
        struct stat st;
        ASSERT_EQ(stat(at("f.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IWUSR, static_cast<mode_t>(S_IWUSR)) << std::oct << c.mode;
        platformRestoreEntryAttributes(e, viewOf("C:\\f.txt"));
        ASSERT_EQ(stat(at("f.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mode;
        if (stored) {
            // The zeroed buffer terminates the four bytes read back, which EXPECT_STREQ relies on.
            char value[8] = {};
            EXPECT_EQ(getxattr(at("f.txt").c_str(), "user.DOSATTRIB", value, sizeof value), 4);
            EXPECT_STREQ(value, c.stored);
        }
        chmod(at("f.txt").c_str(), 0644);
        ASSERT_EQ(unlink(at("f.txt").c_str()), 0);
        // The next round reuses the name f.txt with another mode, so search state from this round
        // is dropped first.
        searchReset();
        mapDrives("C=@");
    }
}

TEST_F(SkipTest, TheOpenFileIsKnownUnderAnyNameButNotThroughALink) {
    mapDrives("C=@");
    ASSERT_EQ(chdir(root.c_str()), 0);
    FileHandle log;
    ASSERT_EQ(platformCreate(viewOf("VESKO.LOG"), log), kIoOk);
    ASSERT_EQ(link(at("VESKO.LOG").c_str(), at("other.log").c_str()), 0);
    makeLink("VESKO.LOG", "link.log");
    makeFile("plain.log");
    DirEntry e;
    std::vector<std::string> held;
    for (FindDetail detail : {kFindFull, kFindNameAndKind}) {
        held.clear();
        for (bool ok = platformFindFirst(viewOf("C:\\*.log"), kSearchAll, detail, e); ok; ok = platformFindNext(e)) {
            bool same = false;
            EXPECT_EQ(platformEntryIsOpenFile(e, viewOf("C:\\" + nameOf(e)), log, same), kIoOk);
            if (same)
                held.push_back(nameOf(e));
        }
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, std::vector<std::string>({"VESKO.LOG", "other.log"})) << detail;
    }
    ASSERT_TRUE(platformFindFirst(viewOf("C:\\plain.log"), kSearchAll, kFindFull, e));
    bool same = true;
    EXPECT_EQ(platformEntryIsOpenFile(e, viewOf("C:\\plain.log"), platformStdout(), same), kIoOk);
    EXPECT_FALSE(same);
    // Decided by the identity the search recorded: the entry is not looked
    // at again, so a file gone since is still known for what it was.
    ASSERT_TRUE(platformFindFirst(viewOf("C:\\other.log"), kSearchAll, kFindFull, e));
    ASSERT_EQ(unlink(at("other.log").c_str()), 0);
    EXPECT_EQ(platformEntryIsOpenFile(e, viewOf("C:\\other.log"), log, same), kIoOk);
    EXPECT_TRUE(same);
    platformClose(log);
    // A closed handle holds nothing of the run.
    EXPECT_EQ(platformEntryIsOpenFile(e, viewOf("C:\\other.log"), log, same), kIoOk);
    EXPECT_FALSE(same);
}

} // namespace
