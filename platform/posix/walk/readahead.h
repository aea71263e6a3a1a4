// Read-ahead of a depth-first walk: worker threads open and read the
// directories that the walk will enter next, in the walk's own order, while
// the walk works through the current one; the walk then takes each listing
// from memory instead of waiting for the disk.
//
// The order is the walk's: a directory, then each of its subdirectories (in
// the order its listing gives them, each with all that lies below it). The
// plan starts with the root; each listing, once read, puts its
// subdirectories right behind it. Workers read the first places not yet
// read, while fewer than `windowDirectories` listings are held ahead or
// being read and the listings held stay under `windowBytes`. A listing read
// ahead keeps its subdirectories' names to itself until it comes within the
// window of the walk, so the plan holds only what lies near the walk and
// the walk's own frontier: memory stays flat on any tree. Every directory of the
// plan is read from the host once, by a worker or by the walk itself when it
// gets there first. A directory the walk enters out of plan (the tree
// changed, the walk skipped a subtree) is read by the walk, and the plan
// follows the walk from there. A subtree the walk says it will not enter
// leaves the plan at once.
//
// Workers start only once the plan holds `startWhenQueued` directories not
// yet read (a small tree never starts one); they run with every signal
// blocked, so signals keep reaching the walk's thread; `stop` and the
// destructor end and join them all. Not for use by more than one walk
// thread at a time.
#ifndef VESKO_PLATFORM_POSIX_WALK_READAHEAD_H
#define VESKO_PLATFORM_POSIX_WALK_READAHEAD_H

#include <dirent.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#include <list>
#include <string>
#include <vector>

// The path of `name` in the directory `parent`: a parent that ends in '/'
// (the root) takes no second one. Empty, the name gives the prefix of every
// path below the parent.
inline std::string childPath(const std::string &parent, const char *name) {
    return !parent.empty() && parent.back() == '/' ? parent + name : parent + "/" + name;
}

// One directory as the host gave it: its open descriptor (the taker's to
// close) and its getdents64 records, or the errno of the open or the read.
// Calls `visit` with each record of what getdents64 returned, in order.
template <typename Visit> void forEachDirectoryRecord(const char *records, size_t size, Visit visit) {
    for (size_t at = 0; at < size;) {
        const struct dirent64 *d = reinterpret_cast<const struct dirent64 *>(records + at);
        if (d->d_reclen == 0)
            break;
        at += d->d_reclen;
        visit(*d);
    }
}

// What a reader learnt of one entry of a listing by a status call (and, for
// the DOS side, its attribute byte), so that the walk need not ask.
struct ReadAheadStatus {
    uint32_t record; // offset of the entry's record in `records`
    uint32_t mode;
    uint8_t attr;
    int32_t modifiedNs; // st_mtim: nanoseconds
    int32_t error;      // the attribute read failed so (0: it did not)
    int64_t modified;   // and seconds
    int64_t size;
    uint64_t device, inode;
};

struct ReadAheadListing {
    std::string path; // as the plan names it
    int fd = -1;
    int error = 0;
    std::vector<char> records;
    // Filled by the examiner (ReadAheadOptions.examine): the statuses of
    // entries, in the order of their records, and what the directory's own
    // status was just before they were read, for the walk to tell whether
    // the directory changed since.
    bool examined = false;
    std::vector<ReadAheadStatus> statuses;
    int64_t dirModified[2] = {0, 0}; // st_mtim: seconds, nanoseconds
    int64_t dirChanged[2] = {0, 0};  // st_ctim
    int64_t examinedAt = 0;          // CLOCK_MONOTONIC, ns, when that status was taken
};

// The names of the subdirectories the walk will enter, in its order. Called
// on a worker thread: it must only read the listing (and may stat through
// its descriptor, for entries of unknown type).
typedef void (*ReadAheadSubdirectories)(const ReadAheadListing &listing, std::vector<std::string> &names);

// Examines a listing a worker has read, before its subdirectories are
// sought: it may write the kind of an entry its record left unknown into the
// record's d_type, and fill the listing's statuses. True when it has done
// all it will; false when it could do more later (ReadAhead::examineAgain
// then has the workers call it again on the listings still held).
typedef bool (*ReadAheadExamine)(ReadAheadListing &listing);

// The window of a walk's read-ahead: listings held ahead of the walk or
// being read, at most this many directories and bytes. Enough to keep every
// reader busy on a slow share; the bytes bound memory on directories of
// many entries.
constexpr size_t kReadAheadWindowDirectories = 128;
constexpr size_t kReadAheadWindowBytes = 4u << 20;

struct ReadAheadOptions {
    unsigned threads = 4;
    size_t windowDirectories = kReadAheadWindowDirectories; // listings held ahead or being read
    size_t windowBytes = kReadAheadWindowBytes;             // listings held ahead of the walk
    size_t startWhenQueued = 16;   // directories waiting that start the workers
    // When set, the plan's paths are relative to this open directory ("."
    // and "./a/b") and are opened without following any link, crossing a
    // mount or climbing above it; the descriptor stays the caller's.
    int rootFd = -1;
    ReadAheadExamine examine = nullptr; // called on each listing a worker reads
    // And on each the walk reads itself: where the examiner's calls are
    // made together, it learns the kinds faster than the walk would.
    bool examineOwnReads = false;
    // A read that leaves room for the longest record ends the listing (see
    // shortReadEndsListing): one getdents64 for most directories.
    bool shortReadEnds = false;
};

// What a read-ahead has done, for tests and benchmarks.
struct ReadAheadCounters {
    unsigned long hostReads;       // directories opened and read, by anyone
    unsigned long readAhead;       // of those, by a worker
    unsigned long outOfPlan;       // takes of a directory the plan did not hold
    unsigned long examinedAgain;   // listings examined after they were read
    unsigned threadsStarted;
    unsigned threadsRunning;
    size_t peakDirectoriesHeld;    // listings read ahead and not yet taken
    size_t peakBytesHeld;
    size_t peakPlaces;             // places of the plan, read or not
};

// The slashes of a path of the plan.
unsigned depthOf(const std::string &path);

class ReadAhead {
public:
    ReadAhead(const std::string &root, ReadAheadSubdirectories subdirectories, const ReadAheadOptions &options);
    // A plan whose root the walk has read already: it starts with the
    // root's subdirectories `rootSubdirectories`, in the walk's order.
    ReadAhead(const std::string &root, const std::vector<std::string> &rootSubdirectories,
              ReadAheadSubdirectories subdirectories, const ReadAheadOptions &options);
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // A descriptor the walk is done with, closed by a worker: on ext4 the
    // close of a directory read frees what the read built, a fifth of the
    // walk thread's time on a warm tree. Handed over with the next take.
    void closeLater(int fd);

    // The listing of the directory the walk enters now, by its host path (as
    // the plan builds it: the root, "/", a name). True when the plan held it;
    // false when it was read now, out of plan. A descriptor `listing` still
    // holds is closed first.
    bool take(const std::string &path, ReadAheadListing &listing);

    // The walk will not enter the directory at `path` (as `take` names it):
    // its place and every place below it leave the plan, read or not.
    void leave(const std::string &path);

    // The examiner can do more than before: workers call it again on every
    // listing held that it did not finish, in the walk's order.
    void examineAgain();

    // Ends the workers and waits for them; `take` then reads by itself.
    void stop();

    ReadAheadCounters counters() const;

private:
    // The locks and the window; the public constructors lay out the plan.
    ReadAhead(ReadAheadSubdirectories subdirectories, const ReadAheadOptions &options);

    enum class State { kPending, kReading, kReady, kExamining };
    // A parent directory's descriptor, shared by the places of its
    // subdirectories not yet read: each is opened relative to it, so that
    // the path above is not looked up again (on a share, two round trips
    // a level). Counted under the mutex.
    struct ParentFd {
        int fd;
        size_t users;
    };
    struct Node {
        explicit Node(const std::string &place) : path(place), depth(depthOf(place)) {}
        std::string path;
        unsigned depth; // of the path: its slashes
        State state = State::kPending;
        bool dropped = false; // left behind by the walk while a worker read it
        ReadAheadListing listing;
        unsigned examinedRound = 0; // the examineAgain round it was last examined in
        size_t held = 0;            // its bytes counted in bytesHeld_
        // The subdirectories a worker found, NUL after each, not yet places
        // of the plan (see expand).
        std::string children;
        size_t childCount = 0;
        ParentFd *parent = nullptr; // one of its users while set
    };
    typedef std::list<Node>::iterator Place;

    static void *workerMain(void *self);
    void work();
    void examineHeld(Place place);
    void finishRead(Place place, ReadAheadListing &listing, std::vector<std::string> &names, bool byWorker);
    Place nextToRead();
    void expand(Place place, int fd);
    void releaseParent(ParentFd *&parent);
    Place newPlace(Place before, const std::string &path);
    size_t likelyChildren(unsigned depth) const;
    void retire(std::list<Node> &from, Place place);
    void recycle(ReadAheadListing &listing);
    std::vector<char> spareRecords();
    std::vector<ReadAheadStatus> spareStatuses();
    Place drop(Place place);
    void dropBefore(Place place);
    void wakeForFreeWindow();
    void release(Place place);
    void startWorkers();
    void closeHanded();

    ReadAheadSubdirectories subdirectories_;
    ReadAheadOptions options_;
    mutable pthread_mutex_t mutex_;
    pthread_cond_t workReady_;   // a place to read, or stop
    pthread_cond_t listingReady_;
    std::list<Node> plan_;       // front: the next directory of the walk
    std::list<Node> dropped_;    // being read, no longer wanted
    std::list<Node> spare_;      // places done with, for use again
    std::vector<std::vector<char>> spareRecords_;
    std::vector<std::vector<ReadAheadStatus>> spareStatuses_;
    struct DepthCount {
        size_t read = 0, children = 0;
    };
    std::vector<DepthCount> depthChildren_; // subdirectories found so far, by depth
    std::vector<int> walkCloses_; // the walk's own, until its next take
    std::vector<int> toClose_;    // for the workers
    std::vector<pthread_t> workers_;
    bool stopping_ = false;
    bool walkWaiting_ = false;   // the walk waits for a worker's listing
    bool started_ = false;
    size_t pending_ = 0;         // places of the plan not yet read
    size_t inFlight_ = 0;        // reads by workers under way
    unsigned idle_ = 0;          // workers waiting for a place to read
    size_t directoriesHeld_ = 0;
    size_t bytesHeld_ = 0;
    unsigned examineRound_ = 0;  // raised by examineAgain
    ReadAheadCounters counters_{};
};

#endif
