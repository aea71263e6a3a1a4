// The read-ahead of a depth-first walk: the walk it serves sees what a
// sequential walk sees, in the same order, each directory read once; the
// window bounds what is held; workers start only for a tree that needs them
// and none outlives the read-ahead; the helpers of a share's status calls
// make every call once. Depends on the read-ahead alone, so that it also
// builds with ThreadSanitizer by itself.
#include "platform/posix/walk/readahead.h"
#include "platform/posix/walk/readaheadcalls.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Entry {
    std::string name;
    bool directory;
    bool operator==(const Entry &o) const { return name == o.name && directory == o.directory; }
};

struct Visit {
    std::string path;
    int error;
    std::vector<Entry> entries; // in the host's order
    bool operator==(const Visit &o) const { return path == o.path && error == o.error && entries == o.entries; }
};

std::vector<Entry> entriesOf(const ReadAheadListing &listing) {
    std::vector<Entry> entries;
    const char *at = listing.records.data();
    const char *end = at + listing.records.size();
    while (at < end) {
        const struct dirent64 *d = reinterpret_cast<const struct dirent64 *>(at);
        at += d->d_reclen;
        std::string name = d->d_name;
        if (name != "." && name != "..")
            entries.push_back(Entry{name, d->d_type == DT_DIR});
    }
    return entries;
}

std::string join(const std::string &dir, const std::string &name) { return dir + "/" + name; }

// The sequential walk: each directory read where the walk stands.
void sequentialWalk(const std::string &path, std::vector<Visit> &visits) {
    Visit visit{path, 0, {}};
    DIR *dir = opendir(path.c_str());
    if (!dir) {
        visit.error = errno;
        visits.push_back(visit);
        return;
    }
    while (struct dirent *d = readdir(dir)) {
        std::string name = d->d_name;
        if (name != "." && name != "..")
            visit.entries.push_back(Entry{name, d->d_type == DT_DIR});
    }
    closedir(dir);
    visits.push_back(visit);
    for (const Entry &e : visits.back().entries)
        if (e.directory)
            sequentialWalk(join(path, e.name), visits);
}

// The same walk served by the read-ahead; `atEach` runs after each take.
// Each listing goes back with the next take, as the program's walk hands
// it back, so that its vectors are used again.
template <typename AtEach>
void readAheadWalkWith(ReadAhead &ra, ReadAheadListing &listing, const std::string &path, std::vector<Visit> &visits,
                       AtEach &atEach) {
    ra.take(path, listing);
    Visit visit{path, listing.error, entriesOf(listing)};
    if (listing.fd >= 0)
        close(listing.fd);
    listing.fd = -1;
    visits.push_back(visit);
    atEach(path);
    for (const Entry &e : visit.entries)
        if (e.directory)
            readAheadWalkWith(ra, listing, join(path, e.name), visits, atEach);
}

template <typename AtEach>
void readAheadWalk(ReadAhead &ra, const std::string &path, std::vector<Visit> &visits, AtEach &&atEach) {
    ReadAheadListing listing;
    readAheadWalkWith(ra, listing, path, visits, atEach);
}

void readAheadWalk(ReadAhead &ra, const std::string &path, std::vector<Visit> &visits) {
    readAheadWalk(ra, path, visits, [](const std::string &) {});
}

size_t threadsOfProcess() {
    size_t n = 0;
    DIR *dir = opendir("/proc/self/task");
    while (dir && readdir(dir))
        ++n;
    if (dir)
        closedir(dir);
    return n;
}

// The threads once every joined one has left /proc/self/task too: the
// kernel lets go of a thread a moment after its join returns. Waits up to
// 10 s for the count to come down to `expected`.
size_t threadsOfProcessSettled(size_t expected) {
    size_t n = threadsOfProcess();
    for (int i = 0; i < 10000 && n > expected; ++i) {
        usleep(1000);
        n = threadsOfProcess();
    }
    return n;
}

size_t descriptorsOpen() {
    size_t n = 0;
    DIR *dir = opendir("/proc/self/fd");
    while (dir && readdir(dir))
        ++n;
    if (dir)
        closedir(dir);
    return n;
}

class ReadAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vesko-readahead-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::string command = "chmod -R u+rwx '" + root + "' 2>/dev/null; rm -rf '" + root + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    void dir(const std::string &rel) { ASSERT_EQ(mkdir(join(root, rel).c_str(), 0755), 0) << rel; }
    void file(const std::string &rel) {
        int fd = open(join(root, rel).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << rel;
        close(fd);
    }
    // `fanout` subdirectories a level, `depth` levels, three files in each.
    void grow(const std::string &rel, int fanout, int depth) {
        for (int f = 0; f < 3; ++f)
            file(rel + "/file" + std::to_string(f) + ".txt");
        if (depth == 0)
            return;
        for (int i = 0; i < fanout; ++i) {
            std::string sub = rel + "/d" + std::to_string(i);
            dir(sub);
            grow(sub, fanout, depth - 1);
        }
    }
    std::string root;
};

ReadAheadOptions options(unsigned threads, size_t windowDirectories, size_t windowBytes, size_t startWhenQueued) {
    ReadAheadOptions o;
    o.threads = threads;
    o.windowDirectories = windowDirectories;
    o.windowBytes = windowBytes;
    o.startWhenQueued = startWhenQueued;
    return o;
}

TEST_F(ReadAheadTest, WalkSeesWhatTheSequentialWalkSeesEachDirectoryReadOnce) {
    grow("", 6, 3); // 259 directories
    std::vector<Visit> expected;
    sequentialWalk(root, expected);
    ASSERT_EQ(expected.size(), 259u);
    struct Case {
        unsigned threads;
        size_t windowDirectories, windowBytes, startWhenQueued;
    } cases[] = {
        {4, 64, 4 << 20, 1}, // workers from the first listing on
        {2, 3, 4 << 20, 1},  // a narrow window
        {8, 64, 1, 1},       // hardly any bytes held ahead
        {1, 64, 4 << 20, 16},
        {0, 64, 4 << 20, 1}, // no workers: the walk reads by itself
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, window " << c.windowDirectories);
        std::vector<Visit> visits;
        ReadAheadCounters counters;
        {
            ReadAhead ra(root, readAheadDirectoriesByType,
                         options(c.threads, c.windowDirectories, c.windowBytes, c.startWhenQueued));
            readAheadWalk(ra, root, visits);
            counters = ra.counters();
        }
        EXPECT_EQ(visits, expected);
        EXPECT_EQ(counters.hostReads, expected.size());
        EXPECT_EQ(counters.outOfPlan, 0u);
        EXPECT_EQ(counters.threadsStarted, c.threads);
        EXPECT_LE(counters.peakDirectoriesHeld, c.windowDirectories);
    }
}

TEST_F(ReadAheadTest, WindowBoundsTheListingsHeldAhead) {
    grow("", 12, 2); // 157 directories, every listing well under a page
    std::vector<Visit> visits;
    // Bytes: a worker starts no read once the held listings reach one byte,
    // so at most one listing per worker is ever held ahead.
    ReadAhead ra(root, readAheadDirectoriesByType, options(3, 64, 1, 1));
    readAheadWalk(ra, root, visits);
    ReadAheadCounters counters = ra.counters();
    EXPECT_EQ(visits.size(), 157u);
    EXPECT_LE(counters.peakDirectoriesHeld, 3u);
    EXPECT_LE(counters.peakBytesHeld, 3u * 4096);
}

// The bytes of a listing the walk has taken leave the window: the readers
// keep reading ahead however many bytes the walk has gone through. Here the
// listings of the tree hold about 60 times the window; after each take the
// walk waits (up to 10 s) until the readers have read beyond what it took.
// Bytes left counted would fill the window within 20 listings and stop the
// readers for good, and the walk would read the rest itself.
TEST_F(ReadAheadTest, BytesOfListingsTakenLeaveTheWindow) {
    const std::string longName(60, 'n');
    for (int d = 0; d < 40; ++d) {
        std::string top = "d" + std::to_string(d);
        dir(top);
        for (int s = 0; s < 8; ++s) {
            std::string sub = top + "/s" + std::to_string(s);
            dir(sub);
            for (int f = 0; f < 24; ++f)
                file(sub + "/" + longName + std::to_string(f));
        }
    }
    std::vector<Visit> expected;
    sequentialWalk(root, expected);
    ASSERT_EQ(expected.size(), 361u);
    const size_t kWindowBytes = 32 * 1024; // a listing of a folder s: about 2 KiB
    std::vector<Visit> visits;
    size_t takes = 0;
    bool stopped = false; // once: the walk then goes on without waiting
    ReadAhead ra(root, readAheadDirectoriesByType, options(4, 64, kWindowBytes, 1));
    readAheadWalk(ra, root, visits, [&](const std::string &) {
        ++takes;
        if (stopped)
            return;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            ReadAheadCounters c = ra.counters();
            if (c.hostReads > takes || c.hostReads == expected.size())
                break;
            stopped = std::chrono::steady_clock::now() > deadline;
            ASSERT_FALSE(stopped) << "the readers stopped after " << takes << " takes, " << c.readAhead << " read ahead";
            usleep(1000);
        }
    });
    ReadAheadCounters counters = ra.counters();
    EXPECT_EQ(visits, expected);
    EXPECT_EQ(counters.hostReads, expected.size());
    // The readers never stop (the wait above); most listings are theirs,
    // though on a loaded machine the walk comes to some before they do.
    EXPECT_GE(counters.readAhead, expected.size() * 3 / 4);
    // Reads start while the window has room: each of 4 readers may claim a batch of 4.
    EXPECT_LE(counters.peakBytesHeld, kWindowBytes + 16 * 2560);
}

// A listing read ahead keeps its subdirectories to itself until it comes
// near the walk: the plan holds the walk's own frontier and what lies within
// the window, however wide the tree. Before, every listing a worker read put
// its subdirectories into the plan at once, and workers read far ahead at
// the start, when the root's subdirectories all stand near the front.
TEST_F(ReadAheadTest, PlanHoldsWhatLiesNearTheWalkNotTheWholeTree) {
    const int kParents = 24, kChildren = 40;
    for (int p = 0; p < kParents; ++p) {
        std::string parent = "p" + std::to_string(p);
        dir(parent);
        for (int c = 0; c < kChildren; ++c)
            dir(parent + "/c" + std::to_string(c));
    }
    std::vector<Visit> expected;
    sequentialWalk(root, expected);
    for (unsigned threads : {2u, 8u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        std::vector<Visit> visits;
        ReadAheadCounters counters;
        {
            ReadAheadOptions o = options(threads, 16, 4 << 20, 1);
            // Each worker's read takes a while, as on a share: all workers
            // claim a parent before the first one's listing is in.
            o.examine = [](ReadAheadListing &) {
                usleep(1000);
                return true;
            };
            ReadAhead ra(root, readAheadDirectoriesByType, o);
            readAheadWalk(ra, root, visits);
            counters = ra.counters();
        }
        EXPECT_EQ(visits, expected);
        EXPECT_EQ(counters.outOfPlan, 0u);
        EXPECT_GT(counters.readAhead, 0u);
        // The root's parents still to come, the children of the parent the
        // walk is in, and those of at most one parent ahead of it.
        EXPECT_LE(counters.peakPlaces, static_cast<size_t>(kParents + 2 * kChildren));
    }
}

// The tree changes as the walk goes: once the walk has the root, a
// subtree not yet entered vanishes, a directory appears, a directory is
// swapped for a file. Each directory is entered at most once, only as its
// parent's listing names it, and read from the host once; what was left
// alone reads as the sequential walk reads it. Without workers every read
// is where the walk stands, so all the changes show; with them, a listing
// may be from before a change (or from during one), and a directory gone by the time it is
// read ends in ENOENT or ENOTDIR (never followed into the file).
TEST_F(ReadAheadTest, TreeChangingUnderTheWalk) {
    grow("", 5, 2);
    std::vector<Visit> untouched;
    sequentialWalk(join(root, "d0"), untouched);
    for (unsigned threads : {0u, 4u, 8u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        std::string reset = "cd '" + root + "' && rm -rf d1 d2 d3 && mkdir -p d1/d0 d2/d0 d3/d0";
        ASSERT_EQ(system(reset.c_str()), 0);
        for (const char *rel : {"d1/d0", "d2/d0", "d3/d0"})
            grow(rel, 5, 1);
        std::vector<Visit> visits;
        ReadAheadCounters counters;
        {
            ReadAhead ra(root, readAheadDirectoriesByType, options(threads, 64, 4 << 20, 1));
            readAheadWalk(ra, root, visits, [&](const std::string &path) {
                if (path != root)
                    return;
                std::string change = "cd '" + root + "' && rm -rf d1/d0 && mkdir d2/d0/new && rm -rf d3/d0 && touch d3/d0";
                ASSERT_EQ(system(change.c_str()), 0);
            });
            counters = ra.counters();
        }
        std::map<std::string, const Visit *> byPath;
        std::vector<Visit> underD0;
        for (const Visit &v : visits) {
            EXPECT_TRUE(byPath.emplace(v.path, &v).second) << "entered twice: " << v.path;
            if (v.path.compare(0, root.size() + 3, root + "/d0") == 0)
                underD0.push_back(v);
        }
        EXPECT_EQ(counters.hostReads, visits.size());
        EXPECT_EQ(underD0, untouched);
        for (const Visit &v : visits) {
            if (v.path == root)
                continue;
            std::string parent = v.path.substr(0, v.path.rfind('/'));
            std::string name = v.path.substr(v.path.rfind('/') + 1);
            ASSERT_TRUE(byPath.count(parent)) << v.path;
            bool named = false;
            for (const Entry &e : byPath[parent]->entries)
                named = named || (e.name == name && e.directory);
            EXPECT_TRUE(named) << v.path;
        }
        auto visit = [&](const char *rel) { return byPath.count(join(root, rel)) ? byPath[join(root, rel)] : nullptr; };
        if (threads == 0) {
            EXPECT_EQ(visit("d1/d0"), nullptr);
            EXPECT_EQ(visit("d3/d0"), nullptr);
            EXPECT_NE(visit("d2/d0/new"), nullptr);
            continue;
        }
        for (const char *rel : {"d1/d0", "d3/d0"}) {
            const Visit *v = visit(rel);
            if (v) {
                // Read while the removal was under way, a listing holds part of the entries.
                EXPECT_TRUE(v->error == ENOENT || v->error == ENOTDIR || (v->error == 0 && v->entries.size() <= 8u))
                    << rel << ": " << v->error;
            }
        }
    }
}

// As root, the walks run in a child process that has become nobody.
TEST_F(ReadAheadTest, UnreadableDirectoryGivesItsErrorAndTheWalkGoesOn) {
    grow("", 4, 2);
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(chmod(join(root, "d1").c_str(), 0), 0);
    ASSERT_EQ(chmod(join(root, "d2/d3").c_str(), 0), 0);
    auto walks = [&]() {
        std::vector<Visit> expected, visits;
        sequentialWalk(root, expected);
        ReadAhead ra(root, readAheadDirectoriesByType, options(4, 64, 4 << 20, 1));
        readAheadWalk(ra, root, visits);
        size_t refused = 0;
        for (const Visit &v : visits)
            refused += v.error == EACCES;
        // d1 and d2/d3 refused, nothing walked below d1.
        return visits == expected && visits.size() == 17u && refused == 2u && ra.counters().hostReads == 17u;
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(walks());
        return;
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool ok = setgid(65534) == 0 && setuid(65534) == 0 && walks();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(ReadAheadTest, DirectoryOutOfPlanIsReadAndTheWalkCarriesOn) {
    grow("", 3, 2);
    dir("elsewhere");
    grow("elsewhere", 2, 2);
    // No workers: what the plan holds is only what the walk has read.
    ReadAhead ra(root, readAheadDirectoriesByType, options(0, 64, 4 << 20, 1));
    ReadAheadListing listing;
    EXPECT_TRUE(ra.take(root, listing));
    // The walk skips a subtree: still in plan.
    EXPECT_TRUE(ra.take(join(root, "d2"), listing));
    EXPECT_EQ(listing.error, 0);
    EXPECT_EQ(entriesOf(listing).size(), 6u);
    // A directory whose parent was never read: out of plan, read now...
    EXPECT_FALSE(ra.take(join(root, "elsewhere/d0"), listing));
    EXPECT_EQ(listing.error, 0);
    EXPECT_EQ(entriesOf(listing).size(), 5u);
    // ...and its subdirectories lead the plan from there.
    EXPECT_TRUE(ra.take(join(root, "elsewhere/d0/d1"), listing));
    EXPECT_EQ(entriesOf(listing).size(), 3u);
    close(listing.fd);
    listing.fd = -1;
    ReadAheadCounters counters = ra.counters();
    EXPECT_EQ(counters.outOfPlan, 1u);
    EXPECT_EQ(counters.hostReads, 4u);
}

TEST_F(ReadAheadTest, SmallTreeStartsNoThread) {
    grow("", 3, 1); // 4 directories
    size_t before = threadsOfProcess();
    std::vector<Visit> visits;
    ReadAhead ra(root, readAheadDirectoriesByType, ReadAheadOptions());
    readAheadWalk(ra, root, visits);
    EXPECT_EQ(visits.size(), 4u);
    EXPECT_EQ(ra.counters().threadsStarted, 0u);
    EXPECT_EQ(threadsOfProcess(), before);
}

// A walk that ends early (Esc): the read-ahead goes with every thread it
// started and every descriptor it held.
TEST_F(ReadAheadTest, NoThreadOrDescriptorOutlivesAWalkEndedEarly) {
    grow("", 8, 3); // 585 directories
    size_t threadsBefore = threadsOfProcess();
    size_t descriptorsBefore = descriptorsOpen();
    {
        ReadAhead ra(root, readAheadDirectoriesByType, options(6, 64, 4 << 20, 1));
        ReadAheadListing listing;
        ra.take(root, listing);
        close(listing.fd);
        listing.fd = -1;
        ra.take(join(root, "d0"), listing); // once this is read, workers are busy ahead
        close(listing.fd);
        listing.fd = -1;
        EXPECT_EQ(ra.counters().threadsStarted, 6u);
        EXPECT_GT(threadsOfProcess(), threadsBefore);
    }
    EXPECT_EQ(threadsOfProcessSettled(threadsBefore), threadsBefore);
    EXPECT_EQ(descriptorsOpen(), descriptorsBefore);
}

// Descriptors the walk hands back are closed by the workers, or by the walk
// once too many wait: never more open than the window, the reads under way
// and the handed-back limit; none left once the read-ahead ends, also when
// the walk ends early with some still handed back.
TEST_F(ReadAheadTest, DescriptorsHandedBackAreClosedAndNeverPileUp) {
    grow("", 6, 3); // 259 directories
    size_t before = descriptorsOpen();
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole walk" : "ended early");
        size_t most = 0, takes = 0;
        {
            ReadAhead ra(root, readAheadDirectoriesByType, options(4, 16, 4 << 20, 1));
            std::function<void(const std::string &)> walk = [&](const std::string &path) {
                if (!whole && takes == 40)
                    return;
                ReadAheadListing listing;
                ra.take(path, listing);
                ++takes;
                std::vector<Entry> entries = entriesOf(listing);
                if (listing.fd >= 0)
                    ra.closeLater(listing.fd);
                listing.fd = -1;
                most = std::max(most, descriptorsOpen() - before);
                for (const Entry &e : entries)
                    if (e.directory)
                        walk(join(path, e.name));
            };
            walk(root);
        }
        EXPECT_EQ(takes, whole ? 259u : 40u);
        EXPECT_LE(most, 16u + 4 * 4 + 64 + 2);
        EXPECT_EQ(descriptorsOpen(), before);
    }
}

// The examiner of the next test: a status for each "file" entry, its size
// the entry's name length; more than the kinds only once `ready`.
std::atomic<bool> examinerReady{false};
bool examineFiles(ReadAheadListing &listing) {
    if (!examinerReady.load())
        return false;
    const char *records = listing.records.data();
    forEachDirectoryRecord(records, listing.records.size(), [&](const struct dirent64 &d) {
        if (strncmp(d.d_name, "file", 4) == 0) {
            ReadAheadStatus s{};
            s.record = static_cast<uint32_t>(reinterpret_cast<const char *>(&d) - records);
            s.size = static_cast<int64_t>(strlen(d.d_name));
            listing.statuses.push_back(s);
        }
    });
    return true;
}

// Waits (10 s at most) until the read-ahead's counters satisfy `done`.
template <typename Done> bool waitFor(ReadAhead &ra, Done done) {
    for (int i = 0; i < 10000; ++i) {
        if (done(ra.counters()))
            return true;
        usleep(1000);
    }
    return false;
}

TEST_F(ReadAheadTest, ExaminerRunsOnTheWorkersAndAgainOnListingsHeldWhenAsked) {
    grow("", 6, 3);
    std::vector<Visit> expected, visits;
    sequentialWalk(root, expected);
    examinerReady = false;
    ReadAheadOptions o = options(4, 64, 4 << 20, 1);
    o.examine = examineFiles;
    ReadAhead ra(root, readAheadDirectoriesByType, o);
    size_t examined = 0;
    bool switched = false;
    std::function<void(const std::string &)> walk = [&](const std::string &path) {
        ReadAheadListing listing;
        ra.take(path, listing);
        if (!switched) {
            // The workers read ahead, unable to examine; then they may, and
            // examine again the listings they hold near the walk (those
            // further on when the walk comes near them). Of 20 read, at
            // least the first parent's, its subfolders' and the next
            // parents' lie near.
            switched = true;
            ASSERT_TRUE(waitFor(ra, [](const ReadAheadCounters &c) { return c.readAhead >= 20; }));
            examinerReady = true;
            ra.examineAgain();
            ASSERT_TRUE(waitFor(ra, [](const ReadAheadCounters &c) { return c.examinedAgain >= 12; }));
        }
        if (listing.examined) {
            ++examined;
            EXPECT_EQ(listing.statuses.size(), 3u) << path;
            for (const ReadAheadStatus &s : listing.statuses) {
                const struct dirent64 *d = reinterpret_cast<const struct dirent64 *>(listing.records.data() + s.record);
                EXPECT_EQ(s.size, static_cast<int64_t>(strlen(d->d_name)));
                EXPECT_EQ(strncmp(d->d_name, "file", 4), 0);
            }
        }
        Visit visit{path, listing.error, entriesOf(listing)};
        close(listing.fd);
        visits.push_back(visit);
        for (const Entry &e : visit.entries)
            if (e.directory)
                walk(join(path, e.name));
    };
    walk(root);
    EXPECT_EQ(visits, expected);
    EXPECT_GE(examined, 20u);
}

TEST_F(ReadAheadTest, AfterStopTheWalkReadsByItself) {
    grow("", 4, 2);
    std::vector<Visit> expected, visits;
    sequentialWalk(root, expected);
    ReadAhead ra(root, readAheadDirectoriesByType, options(4, 64, 4 << 20, 1));
    size_t threadsBefore = threadsOfProcess();
    readAheadWalk(ra, root, visits, [&](const std::string &path) {
        if (path == join(root, "d1"))
            ra.stop();
    });
    EXPECT_EQ(visits, expected);
    EXPECT_EQ(ra.counters().threadsRunning, 0u);
    EXPECT_LE(threadsOfProcessSettled(threadsBefore), threadsBefore);
}

// A worker stopped in the middle of a batch it claimed: the places of the
// batch it has not read go back to the plan, and the walk reads each of
// them itself, once. (Left claimed, the walk would wait for them forever.)
std::atomic<int> batchReads;
std::atomic<bool> readerHeld, stopAsked;

// The rule of the read-ahead, holding the worker at its tenth listing (by
// then it reads more than eight places ahead of the walk, in batches) until
// the walk has asked it to stop.
void subdirectoriesHeldAtTheTenth(const ReadAheadListing &listing, std::vector<std::string> &names) {
    readAheadDirectoriesByType(listing, names);
    if (++batchReads != 10)
        return;
    readerHeld = true;
    for (int i = 0; i < 10000 && !stopAsked; ++i)
        usleep(1000);
    usleep(20000); // the stop itself follows the request at once
}

TEST_F(ReadAheadTest, StoppedInABatchEveryPlaceIsStillReadOnce) {
    grow("", 4, 3); // 85 directories
    std::vector<Visit> expected;
    sequentialWalk(root, expected);
    batchReads = 0;
    readerHeld = stopAsked = false;
    ReadAhead ra(root, subdirectoriesHeldAtTheTenth, options(1, 64, 4 << 20, 1));
    std::vector<Visit> visits;
    // The walk runs apart, so that a walk waiting for a place nobody reads
    // fails here within seconds instead of hanging the suite.
    std::future<void> walk = std::async(std::launch::async, [&] {
        readAheadWalk(ra, root, visits, [&](const std::string &path) {
            if (path != root)
                return;
            for (int i = 0; i < 10000 && !readerHeld; ++i)
                usleep(1000);
            stopAsked = true;
            ra.stop();
        });
    });
    if (walk.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the walk still waits after the stop: places claimed by the stopped reader were lost";
        _exit(1); // the walk's thread cannot be called back
    }
    ASSERT_TRUE(readerHeld) << "the reader never got ten listings ahead";
    EXPECT_EQ(visits, expected);
    EXPECT_EQ(ra.counters().hostReads, expected.size());
}

// Places the walk passes over (a subtree it leaves out, a tree that
// changed) are no longer waiting: they do not count towards starting the
// workers, so a small walk still starts none.
TEST_F(ReadAheadTest, PlacesPassedOverDoNotStartWorkers) {
    for (int i = 0; i < 15; ++i)
        dir("d" + std::to_string(i)); // 15 waiting: one short of the start
    for (int i = 0; i < 5; ++i)
        dir("d14/e" + std::to_string(i));
    ReadAhead ra(root, readAheadDirectoriesByType, options(4, 64, 4 << 20, 16));
    ReadAheadListing listing;
    ra.take(root, listing);
    EXPECT_TRUE(ra.take(join(root, "d14"), listing)); // d0 to d13 passed over
    close(listing.fd);
    listing.fd = -1;
    EXPECT_EQ(entriesOf(listing).size(), 5u);
    EXPECT_EQ(ra.counters().threadsStarted, 0u) << "6 places wait, yet workers were started";
}

// The helpers of a share's status calls: every call of a batch is made
// once, with several in flight together, also while other threads hand
// batches over at once; without helpers the batch is made in turn.
struct BatchRecord {
    std::vector<std::atomic<int>> made;
    std::atomic<int> inFlight{0}, peak{0};
    int wantInFlight;
    explicit BatchRecord(unsigned count, int want) : made(count), wantInFlight(want) {}
};

void recordCall(void *context, unsigned index) {
    BatchRecord &r = *static_cast<BatchRecord *>(context);
    int now = ++r.inFlight;
    for (int seen = r.peak.load(); now > seen && !r.peak.compare_exchange_weak(seen, now);)
        ;
    // Stays in flight until enough others are (or 2 s): the calls of a share.
    for (int i = 0; i < 2000 && r.peak.load() < r.wantInFlight; ++i)
        usleep(1000);
    --r.inFlight;
    ++r.made[index];
}

TEST(CallHelpersTest, EveryCallMadeOnceWithManyInFlight) {
    {
        CallHelpers helpers(8);
        EXPECT_EQ(helpers.helpers(), 8u);
        for (unsigned count : {0u, 1u, 3u, 50u}) {
            SCOPED_TRACE(testing::Message() << count << " calls");
            BatchRecord record(count, count < 5 ? static_cast<int>(count) : 5);
            helpers.run(count, recordCall, &record);
            for (unsigned i = 0; i < count; ++i)
                EXPECT_EQ(record.made[i].load(), 1) << i;
            // In flight together: enough, never more than the helpers and the caller.
            EXPECT_GE(record.peak.load(), count < 5 ? static_cast<int>(count) : 5);
            EXPECT_LE(record.peak.load(), count < 9 ? static_cast<int>(count) : 9);
        }
        // Batches handed over by four threads at once.
        std::vector<std::unique_ptr<BatchRecord>> records;
        for (int t = 0; t < 4; ++t)
            records.emplace_back(new BatchRecord(30, 2));
        std::vector<std::future<void>> runs;
        for (int t = 0; t < 4; ++t)
            runs.push_back(std::async(std::launch::async, [&, t] { helpers.run(30, recordCall, records[t].get()); }));
        for (auto &run : runs)
            run.get();
        for (auto &record : records)
            for (auto &made : record->made)
                EXPECT_EQ(made.load(), 1);
    }
    CallHelpers none(0);
    BatchRecord record(10, 1);
    none.run(10, recordCall, &record);
    for (auto &made : record.made)
        EXPECT_EQ(made.load(), 1);
    EXPECT_EQ(record.peak.load(), 1);
}

} // namespace
