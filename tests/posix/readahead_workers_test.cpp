// The read-ahead's threads: workers start only for a tree that needs them
// and none outlives the read-ahead, nor any descriptor it held; they close
// what the walk hands back, examine listings (again when asked) and leave
// nothing unread when stopped; the helpers of a share's status calls make
// every call once.
#include "readahead_fixture.h"

namespace {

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
