// The tree walk with its read-ahead against the same walk without it
// (VESKO_READAHEAD=0): the same entries in the same order, each directory
// read once, the same directories passed over; no reader for a scan of one
// directory or a small tree, and none left once the search is reset.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "platform/platform.h"
#include "platform/posix/walk/search.h"
#include "platform/posix/walk/walkahead.h"

namespace {

TextView viewOf(const std::string &s) { return TextView{s.data(), static_cast<uint16_t>(s.size()), false}; }
std::string nameOf(const DirEntry &e) { return std::string(e.name.text, e.name.length); }

// What a walk gave: each entry of every match pass with its attribute, size
// and date, in order, and what the search counted.
struct Outcome {
    std::vector<std::string> lines;
    unsigned long directoriesRead = 0;
    SkipCounts skipped{};
    unsigned threads = 0;
};

// The walk as the core makes it: "*.*" by name and kind for the
// subdirectories (recursing into each), then the pattern in full; the
// platform told where it begins and ends.
void walkLevel(const std::string &dir, const std::string &pattern, Outcome &out) {
    DirEntry e;
    for (bool ok = platformFindFirst(viewOf(dir + "*.*"), kSearchAll, kFindSubdirectories, e); ok; ok = platformFindNext(e))
        if (e.name.at(0) != '.' && (e.attr & kAttrDirectory))
            walkLevel(dir + nameOf(e) + "\\", pattern, out);
    for (bool ok = platformFindFirst(viewOf(dir + pattern), kSearchAll, kFindFull, e); ok; ok = platformFindNext(e))
        out.lines.push_back(dir + nameOf(e) + " " + std::to_string(e.attr) + " " + std::to_string(e.size) + " " +
                            std::to_string(e.time));
}

// `told`: the platform is told where the walk begins and ends, as the
// core tells it.
Outcome walk(const char *readAhead, const std::string &pattern = "*.*", bool told = true) {
    if (readAhead != nullptr)
        setenv("VESKO_READAHEAD", readAhead, 1);
    else
        unsetenv("VESKO_READAHEAD");
    searchReset();
    unsigned before = walkAheadThreadsStarted();
    Outcome out;
    if (told)
        platformWalkBegins(viewOf("C:\\"), viewOf(pattern), kFindFull);
    walkLevel("C:\\", pattern, out);
    if (told)
        platformWalkEnds();
    out.directoriesRead = searchCounters().directoriesRead;
    platformSkipped(out.skipped);
    searchReset();
    out.threads = walkAheadThreadsStarted() - before;
    unsetenv("VESKO_READAHEAD");
    return out;
}

unsigned processors() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1;
}

size_t tasks() {
    size_t n = 0;
    DIR *d = opendir("/proc/self/task");
    for (struct dirent *e; d != nullptr && (e = readdir(d)) != nullptr;)
        n += e->d_name[0] != '.';
    if (d != nullptr)
        closedir(d);
    return n;
}

std::string differences(const Outcome &a, const Outcome &b) {
    std::string text;
    if (a.lines != b.lines)
        text += "entries differ (" + std::to_string(a.lines.size()) + " and " + std::to_string(b.lines.size()) + "); ";
    if (a.directoriesRead != b.directoriesRead)
        text += "directories read " + std::to_string(a.directoriesRead) + " and " + std::to_string(b.directoriesRead) + "; ";
    for (int k = 0; k < kSkipKinds; ++k)
        if (a.skipped.count[k] != b.skipped.count[k])
            text += "skip count " + std::to_string(k) + " differs; ";
    return text;
}

class ReadAheadWalk : public SearchTest {
protected:
    // `folders` folders of files and nested subfolders, enough for the
    // read-ahead to start its readers.
    void makeTree(int folders) {
        for (int i = 0; i < folders; ++i) {
            std::string d = "d" + std::to_string(i);
            makeDir(d);
            makeDir(d + "/s");
            makeDir(d + "/s/t");
            makeDir(d + "/.hidden");
            makeFile(d + "/.hidden/no.txt");
            makeLink("../../" + d, d + "/s/loop");
            for (int f = 0; f < 4; ++f)
                makeFile(d + "/f" + std::to_string(f) + (f % 2 ? ".txt" : ".c"), std::string(static_cast<size_t>(f), 'x'));
            makeFile(d + "/s/t/deep.txt");
        }
    }
};

TEST_F(ReadAheadWalk, ReportsAsTheSequentialWalk) {
    makeTree(120);
    makeFile("d7/back\\slash.txt");
    mapDrives("C=@");
    for (const char *pattern : {"*.*", "*.txt", "*.zzq"}) {
        Outcome plain = walk("0", pattern);
        Outcome ahead = walk(nullptr, pattern);
        EXPECT_EQ(plain.threads, 0u);
        EXPECT_EQ(differences(plain, ahead), "") << pattern;
        EXPECT_EQ(ahead.directoriesRead, 1u + 120 * 3) << pattern; // each once, the root included, no dot folder
        if (processors() > 1) {
            EXPECT_GT(ahead.threads, 0u) << pattern;
        }
        // Counted where the pattern fits the name.
        EXPECT_EQ(ahead.skipped.count[kSkipBackslash], std::string(pattern) == "*.zzq" ? 0u : 1u) << pattern;
    }
    EXPECT_EQ(walk(nullptr, "*.txt").lines.size(), 120u * 3);
}

// Directories whose records pass one 64 KiB read (the root's, read by the
// walk; and folders below it, read by the readers) are listed whole: a read
// ends a listing only when it left room for another record.
TEST_F(ReadAheadWalk, DirectoriesLargerThanOneReadAreListedWhole) {
    makeTree(40);
    const std::string tail(120, 'n');
    for (int i = 0; i < 700; ++i) {
        makeFile("big" + std::to_string(i) + tail + ".txt");
        makeFile("d9/big" + std::to_string(i) + tail + ".txt");
        makeFile("d33/s/big" + std::to_string(i) + tail + ".txt");
    }
    mapDrives("C=@");
    Outcome plain = walk("0", "*.txt");
    Outcome ahead = walk(nullptr, "*.txt");
    EXPECT_EQ(differences(plain, ahead), "");
    EXPECT_EQ(ahead.lines.size(), 40u * 3 + 3 * 700);
}

// Directories the user may not read, or read but not search, are passed
// over and counted alike, whoever reads them.
TEST_F(ReadAheadWalk, UnreadableDirectoriesCountedAsTheSequentialWalkCounts) {
    makeTree(60);
    for (int i = 0; i < 60; i += 7) {
        chmod(at("d" + std::to_string(i) + "/s").c_str(), 0);
        chmod(at("d" + std::to_string(i + 3) + "/s/t").c_str(), 0444);
    }
    chmod(root.c_str(), 0755);
    mapDrives("C=@");
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
                _exit(10);
            Outcome plain = walk("0", "*.txt");
            Outcome ahead = walk(nullptr, "*.txt");
            std::string diff = differences(plain, ahead);
            if (!diff.empty()) {
                fprintf(stderr, "%s\n", diff.c_str());
                _exit(11);
            }
            if (plain.skipped.count[kSkipUnreadable] != 9 + 9)
                _exit(12);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ReadAheadWalk, NoReadersForAScanOrASmallTreeAndNoneLeftAfterTheWalk) {
    makeTree(3);
    mapDrives("C=@");
    size_t before = tasks();
    EXPECT_EQ(walk(nullptr).threads, 0u) << "a small tree";
    makeDir("scan");
    for (int i = 0; i < 40; ++i)
        makeDir("scan/sub" + std::to_string(i));
    // A scan of one directory asks for its pattern alone, never for its
    // subdirectories by name and kind.
    unsigned started = walkAheadThreadsStarted();
    DirEntry e;
    for (bool ok = platformFindFirst(viewOf("C:\\scan\\*.*"), kSearchAll, kFindFull, e); ok; ok = platformFindNext(e)) {
    }
    searchReset();
    EXPECT_EQ(walkAheadThreadsStarted(), started) << "a scan";
    for (int i = 3; i < 80; ++i)
        makeDir("d" + std::to_string(i));
    Outcome big = walk(nullptr);
    if (processors() > 1) {
        EXPECT_GT(big.threads, 0u);
    }
    // The kernel lets go of a joined thread a moment after its join returns.
    size_t now = tasks();
    for (int i = 0; i < 10000 && now > before; ++i) {
        usleep(1000);
        now = tasks();
    }
    EXPECT_EQ(now, before) << "readers left running";
}

// The read-ahead follows the walk it is told of, never one it would have
// to guess: the same walk, untold, is read by the walk alone.
TEST_F(ReadAheadWalk, AWalkNotToldOfIsNotReadAhead) {
    makeTree(80);
    mapDrives("C=@");
    Outcome told = walk(nullptr, "*.txt");
    Outcome untold = walk(nullptr, "*.txt", false);
    EXPECT_EQ(untold.threads, 0u);
    EXPECT_EQ(differences(told, untold), "");
    if (processors() > 1) {
        EXPECT_GT(told.threads, 0u);
    }
}

// A subdirectory the walk tells it leaves out (its path too long) leaves
// the read-ahead's plan there and then: entered after all, here, it is out
// of plan, and only it.
TEST_F(ReadAheadWalk, ASubdirectoryTheWalkLeavesOutLeavesThePlan) {
    if (processors() <= 1)
        GTEST_SKIP() << "one processor: no read-ahead";
    makeTree(80);
    mapDrives("C=@");
    searchReset();
    platformWalkBegins(viewOf("C:\\"), viewOf("*.*"), kFindFull);
    Outcome out;
    DirEntry e;
    for (bool ok = platformFindFirst(viewOf("C:\\*.*"), kSearchAll, kFindSubdirectories, e); ok;
         ok = platformFindNext(e)) {
        std::string name = nameOf(e);
        if (name[0] == '.' || !(e.attr & kAttrDirectory))
            continue;
        if (name == "d7" || name == "d9")
            platformNoteTooLong(viewOf("C:\\"), viewOf(name));
        if (name != "d9")
            walkLevel("C:\\" + name + "\\", "*.*", out);
    }
    ReadAheadCounters counters = walkAheadCounters();
    platformWalkEnds();
    searchReset();
    EXPECT_GT(counters.threadsStarted, 0u);
    EXPECT_EQ(counters.outOfPlan, 1u);
}

// A subdirectory the walk leaves out is named in the plan as the readers
// name what they read: "./" and the host names below the walk's root.
TEST(WalkAheadPlace, ASubdirectoryLeftOutIsNamedAsThePlanNamesIt) {
    struct Row {
        const char *root, *dir, *name;
        const char *place; // null: none
    } rows[] = {
        {"C:\\", "C:\\", "deep", "./deep"},
        {"C:\\", "C:\\a\\b c\\", "d.e", "./a/b c/d.e"},
        {"\\SRC\\", "\\SRC\\x\\", "y", "./x/y"},
        {"C:\\SRC\\", "C:\\OTHER\\", "y", nullptr}, // not below the root
        {"C:\\SRC\\", "C:\\", "SRC", nullptr},
        {"C:\\", "C:\\a", "", nullptr}, // the directory itself, for its entries
    };
    for (const Row &row : rows) {
        std::string place = "unchanged";
        bool found = walkAheadPlace(textOf(row.root), textOf(row.dir), textOf(row.name), place);
        EXPECT_EQ(found, row.place != nullptr) << row.dir << row.name;
        EXPECT_EQ(place, row.place != nullptr ? row.place : "unchanged") << row.dir << row.name;
    }
}

} // namespace
