// The read-ahead of a depth-first walk, its plan and its window: the walk
// it serves sees what a sequential walk sees, in the same order, each
// directory read once, also where the tree changes, a directory cannot be
// read or the walk leaves the plan; the window bounds what is held.
#include "readahead_fixture.h"

namespace {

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
    // The readers never stop (the wait above) and read much of the tree,
    // though on a loaded machine the walk comes to many before they do (a
    // third of them once); readers stopped for good read a window's worth.
    EXPECT_GE(counters.readAhead, expected.size() / 4);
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

// A subtree the walk says it will not enter (its path would be too long)
// leaves the plan at once, read or not, with the places below it that a
// worker's listing brought: taken after all, each is read anew, out of
// plan; the places after it stay in plan.
TEST_F(ReadAheadTest, SubtreeTheWalkLeavesLeavesThePlan) {
    grow("", 3, 2); // the root, d0 to d2, and three below each
    // The subdirectories of a directory in the host's order, the plan's.
    auto subdirectories = [](const std::string &path) {
        std::vector<Visit> visits;
        sequentialWalk(path, visits);
        std::vector<std::string> paths;
        for (const Entry &e : visits[0].entries)
            if (e.directory)
                paths.push_back(join(path, e.name));
        return paths;
    };
    std::vector<std::string> top = subdirectories(root);
    ASSERT_EQ(top.size(), 3u);
    {
        SCOPED_TRACE("without workers");
        ReadAhead ra(root, readAheadDirectoriesByType, options(0, 64, 4 << 20, 1));
        ReadAheadListing listing;
        EXPECT_TRUE(ra.take(root, listing));
        EXPECT_TRUE(ra.take(top[0], listing));
        std::vector<std::string> below = subdirectories(top[0]);
        ra.leave(below[1]); // not read yet
        ra.leave(join(root, "nowhere"));
        EXPECT_TRUE(ra.take(below[0], listing));
        EXPECT_FALSE(ra.take(below[1], listing));
        EXPECT_EQ(entriesOf(listing).size(), 3u);
        EXPECT_TRUE(ra.take(below[2], listing));
        close(listing.fd);
        listing.fd = -1;
        ReadAheadCounters counters = ra.counters();
        EXPECT_EQ(counters.outOfPlan, 1u);
        EXPECT_EQ(counters.hostReads, 5u);
    }
    SCOPED_TRACE("with workers");
    ReadAhead ra(root, readAheadDirectoriesByType, options(2, 64, 4 << 20, 1));
    ReadAheadListing listing;
    EXPECT_TRUE(ra.take(root, listing));
    // Every directory but the root read ahead: the second one and the
    // places below it, which its listing brought, are in the plan.
    ASSERT_TRUE(waitFor(ra, [](const ReadAheadCounters &c) { return c.readAhead == 12; }));
    EXPECT_TRUE(ra.take(top[0], listing));
    ra.leave(top[1]);
    EXPECT_FALSE(ra.take(subdirectories(top[1])[2], listing));
    EXPECT_EQ(entriesOf(listing).size(), 3u);
    EXPECT_TRUE(ra.take(top[2], listing));
    EXPECT_TRUE(ra.take(subdirectories(top[2])[0], listing));
    close(listing.fd);
    listing.fd = -1;
    ReadAheadCounters counters = ra.counters();
    EXPECT_EQ(counters.outOfPlan, 1u);
    EXPECT_EQ(counters.hostReads, 14u);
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

} // namespace
