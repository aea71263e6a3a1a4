#include "platform/posix/walk/readahead.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <iterator>

#include "platform/posix/walk/entryinfo.h"
#include "platform/posix/walk/nolink.h"
#include "platform/posix/walk/readaheadcalls.h"
#include "platform/posix/walk/readaheadparts.h"
#include "platform/text.h"

namespace {

enum : size_t { kReadBlock = 64 * 1024 };

// Far enough ahead of the walk, a worker whose last read was quick takes a
// few places at once: the lock is then taken once per directory read
// instead of twice. Where reads wait (a cold disk, a share), places are
// taken one by one: a batch is read in turn, so its last places would wait
// for the first ones while other readers stood idle.
enum : size_t { kBatch = 4, kBatchDistance = 8 };
const int64_t kQuickReadNs = 200 * 1000;

void closeAll(std::vector<int> &fds) {
    for (int fd : fds)
        close(fd);
    fds.clear();
}

struct Lock {
    explicit Lock(pthread_mutex_t &m) : mutex(m) { pthread_mutex_lock(&mutex); }
    ~Lock() { pthread_mutex_unlock(&mutex); }
    pthread_mutex_t &mutex;
};

// One directory from the host: open, getdents64 until it returns 0. The
// block is the reader's own, so the listing keeps only what the host gave.
// Relative to the parent's descriptor when there is one: by the last name
// of the path alone.
int openForReading(int rootFd, int parentFd, const std::string &path) {
    if (parentFd >= 0) {
        const char *name = path.c_str() + path.rfind('/') + 1;
        if (rootFd < 0)
            return openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        return openBeneath(parentFd, name);
    }
    if (rootFd < 0)
        return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return openBeneath(rootFd, path.c_str());
}

void readDirectory(int rootFd, bool shortReadEnds, const std::string &path, ReadAheadListing &listing,
                   std::vector<char> &block, int parentFd = -1) {
    listing.path = path;
    listing.records.clear();
    listing.fd = openForReading(rootFd, parentFd, path);
    if (listing.fd < 0) {
        listing.error = errno;
        return;
    }
    block.resize(kReadBlock);
    for (;;) {
        ssize_t n = getdents64(listing.fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            listing.error = errno;
            break;
        }
        if (n == 0)
            break;
        listing.records.insert(listing.records.end(), block.data(), block.data() + n);
        if (shortReadEnds && static_cast<size_t>(n) + kLongestDirectoryRecord <= block.size())
            break;
    }
}

size_t heldBytes(const ReadAheadListing &listing) {
    return listing.records.size() + listing.statuses.size() * sizeof(ReadAheadStatus);
}

// Held only for a few list steps: a waiter spins a little before it sleeps,
// which spares most of the system calls of a contended lock.
void initMutex(pthread_mutex_t &mutex) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

} // namespace

ReadAhead::ReadAhead(ReadAheadSubdirectories subdirectories, const ReadAheadOptions &options)
    : subdirectories_(subdirectories), options_(options) {
    initMutex(mutex_);
    pthread_cond_init(&workReady_, nullptr);
    pthread_cond_init(&listingReady_, nullptr);
    if (options_.windowDirectories == 0)
        options_.windowDirectories = 1;
}

ReadAhead::ReadAhead(const std::string &root, ReadAheadSubdirectories subdirectories, const ReadAheadOptions &options)
    : ReadAhead(subdirectories, options) {
    plan_.push_back(Node(root));
    pending_ = 1;
}

ReadAhead::ReadAhead(const std::string &root, const std::vector<std::string> &rootSubdirectories,
                     ReadAheadSubdirectories subdirectories, const ReadAheadOptions &options)
    : ReadAhead(subdirectories, options) {
    for (const std::string &name : rootSubdirectories)
        plan_.push_back(Node(childPath(root, name.c_str())));
    pending_ = plan_.size();
}

ReadAhead::~ReadAhead() {
    stop();
    for (std::list<Node> *nodes : {&plan_, &dropped_})
        for (Node &node : *nodes)
            releaseParent(node.parent);
    closeAll(walkCloses_);
    closeAll(toClose_);
    for (Node &node : plan_)
        closeListing(node.listing);
    pthread_cond_destroy(&listingReady_);
    pthread_cond_destroy(&workReady_);
    pthread_mutex_destroy(&mutex_);
}

void ReadAhead::stop() {
    {
        Lock lock(mutex_);
        stopping_ = true;
        pthread_cond_broadcast(&workReady_);
    }
    for (pthread_t worker : workers_)
        pthread_join(worker, nullptr);
    workers_.clear();
    closeAll(walkCloses_);
    closeAll(toClose_);
    Lock lock(mutex_);
    counters_.threadsRunning = 0;
}

ReadAheadCounters ReadAhead::counters() const {
    Lock lock(mutex_);
    return counters_;
}

// Workers are started with every signal blocked, so that they inherit the
// mask: a signal is always handled on the walk's thread.
void ReadAhead::startWorkers() {
    started_ = true;
    // A worker's frames are few and small. Fewer workers, or none: the walk
    // reads by itself.
    size_t before = workers_.size();
    startBlockedThreads(options_.threads, 256 * 1024, workerMain, this, workers_);
    unsigned started = static_cast<unsigned>(workers_.size() - before);
    counters_.threadsStarted += started;
    counters_.threadsRunning += started;
}

void *ReadAhead::workerMain(void *self) {
    static_cast<ReadAhead *>(self)->work();
    return nullptr;
}

// The first place not yet read, if the window allows one more read, or the
// first listing held that the examiner has more to do with. Past the
// window's length every place is held or being read, so the search stops
// there.
ReadAhead::Place ReadAhead::nextToRead() {
    bool mayRead = bytesHeld_ < options_.windowBytes && directoriesHeld_ + inFlight_ < options_.windowDirectories;
    bool mayExamine = examineRound_ > 0 && options_.examine != nullptr;
    if (!mayRead && !mayExamine)
        return plan_.end();
    size_t seen = 0;
    // A place before this one, not read yet, is likely to bring
    // subdirectories of its own, which come first: a listing held is
    // expanded only when none is.
    bool moreBefore = false;
    size_t share = options_.windowDirectories / (options_.threads > 0 ? options_.threads : 1);
    for (Place place = plan_.begin(); place != plan_.end() && seen < options_.windowDirectories; ++place, ++seen) {
        if (place->state == State::kReady && !place->children.empty() && !moreBefore)
            expand(place, place->listing.fd);
        size_t likely = 0;
        if (place->state == State::kPending || place->state == State::kReading)
            likely = likelyChildren(place->depth);
        moreBefore = moreBefore || likely > 0;
        // The places it brings, or is likely to bring, count as seen: what
        // comes after is that much further from the walk. A guess counts at
        // most a worker's share of the window, so that one wide directory
        // does not hold back all its siblings.
        seen += place->childCount + (likely < share ? likely : share);
        if (place->state == State::kPending && mayRead)
            return place;
        if (place->state == State::kReady && mayExamine && !place->listing.examined &&
            place->examinedRound < examineRound_ && place->listing.error == 0)
            return place;
    }
    return plan_.end();
}

void ReadAhead::examineAgain() {
    Lock lock(mutex_);
    ++examineRound_;
    if (idle_ > 0)
        pthread_cond_broadcast(&workReady_);
}

// With the mutex held, and given back held: a listing held is examined
// again, out of the lock; the walk waits for it if it gets there meanwhile.
void ReadAhead::examineHeld(Place place) {
    place->state = State::kExamining;
    place->examinedRound = examineRound_;
    ReadAheadListing &listing = place->listing;
    pthread_mutex_unlock(&mutex_);
    listing.examined = options_.examine(listing);
    size_t held = heldBytes(listing);
    pthread_mutex_lock(&mutex_);
    ++counters_.examinedAgain;
    if (place->dropped) { // the walk went past it: its share of the window was given back then
        closeListing(listing);
        retire(dropped_, place);
        return;
    }
    place->state = State::kReady;
    held += place->children.size();
    bytesHeld_ += held - place->held;
    place->held = held;
    if (bytesHeld_ > counters_.peakBytesHeld)
        counters_.peakBytesHeld = bytesHeld_;
    if (walkWaiting_)
        pthread_cond_signal(&listingReady_);
}

void ReadAhead::work() {
    std::vector<char> block;
    Place batch[kBatch];
    std::string paths[kBatch];
    ParentFd *parents[kBatch];
    std::vector<char> records[kBatch]; // spare vectors for the listings, from those the walk gave back
    std::vector<ReadAheadStatus> statuses[kBatch];
    std::vector<int> closing;
    unsigned rounds[kBatch]; // the examineAgain round when claimed: what the examiner could know
    bool quick = false;      // the last read took less than kQuickReadNs
    pthread_mutex_lock(&mutex_);
    while (!stopping_) {
        Place place = nextToRead();
        if (place == plan_.end()) {
            ++idle_;
            pthread_cond_wait(&workReady_, &mutex_);
            --idle_;
            continue;
        }
        if (place->state == State::kReady) {
            examineHeld(place);
            continue;
        }
        size_t distance = 0;
        for (Place p = plan_.begin(); p != place && distance < kBatchDistance; ++p)
            ++distance;
        size_t claimed = 0;
        for (;;) {
            place->state = State::kReading;
            --pending_;
            ++inFlight_;
            paths[claimed] = place->path;
            parents[claimed] = place->parent; // the reader's use of it now
            place->parent = nullptr;
            records[claimed] = spareRecords();
            statuses[claimed] = spareStatuses();
            rounds[claimed] = examineRound_;
            batch[claimed++] = place;
            if (!quick || claimed == kBatch || distance < kBatchDistance ||
                directoriesHeld_ + inFlight_ >= options_.windowDirectories)
                break;
            ++place;
            if (place == plan_.end() || place->state != State::kPending)
                break;
        }
        // The walk's descriptors go with the claim, a batch at a time: closed
        // before the reads, at no extra turn of the lock.
        if (toClose_.size() >= kCloseBatch)
            closing.swap(toClose_);
        for (size_t i = 0; i < claimed; ++i) {
            pthread_mutex_unlock(&mutex_);
            closeAll(closing);
            int64_t start = monotonicNs();
            ReadAheadListing listing;
            listing.records.swap(records[i]);
            listing.statuses.swap(statuses[i]);
            readDirectory(options_.rootFd, options_.shortReadEnds, paths[i], listing, block,
                          parents[i] != nullptr ? parents[i]->fd : -1);
            std::vector<std::string> names;
            if (listing.error == 0 && options_.examine != nullptr)
                listing.examined = options_.examine(listing);
            if (listing.error == 0)
                subdirectories_(listing, names);
            quick = monotonicNs() - start < kQuickReadNs;
            pthread_mutex_lock(&mutex_);
            releaseParent(parents[i]);
            batch[i]->examinedRound = rounds[i];
            finishRead(batch[i], listing, names, true);
            if (stopping_) { // the places not read yet go back to the plan, for the walk to read
                for (size_t j = i + 1; j < claimed; ++j) {
                    releaseParent(parents[j]);
                    release(batch[j]);
                }
                break;
            }
        }
    }
    pthread_mutex_unlock(&mutex_);
}

// With the mutex held: the read of `place` is done. Its subdirectories go
// right behind it in the plan when the walk read it (it is entering it), and
// stay with the listing when a worker did, until the listing comes near.
void ReadAhead::finishRead(Place place, ReadAheadListing &listing, std::vector<std::string> &names, bool byWorker) {
    ++counters_.hostReads;
    if (byWorker) {
        ++counters_.readAhead;
        --inFlight_;
    }
    if (place->dropped) {
        closeListing(listing);
        retire(dropped_, place);
        return;
    }
    for (const std::string &name : names) {
        place->children += name;
        place->children += '\0';
    }
    place->childCount = names.size();
    if (place->depth >= depthChildren_.size())
        depthChildren_.resize(place->depth + 1);
    depthChildren_[place->depth].read += 1;
    depthChildren_[place->depth].children += names.size();
    if (!byWorker)
        expand(place, listing.fd);
    place->listing = static_cast<ReadAheadListing &&>(listing);
    place->state = State::kReady;
    if (byWorker) {
        ++directoriesHeld_;
        place->held = heldBytes(place->listing) + place->children.size();
        bytesHeld_ += place->held;
        if (directoriesHeld_ > counters_.peakDirectoriesHeld)
            counters_.peakDirectoriesHeld = directoriesHeld_;
        if (bytesHeld_ > counters_.peakBytesHeld)
            counters_.peakBytesHeld = bytesHeld_;
    }
    // Wake-ups cost more than a warm read: only those with work are woken.
    if (walkWaiting_)
        pthread_cond_signal(&listingReady_);
    if (idle_ > 0 && names.size() > 1)
        pthread_cond_broadcast(&workReady_);
    else if (idle_ > 0 && !names.empty())
        pthread_cond_signal(&workReady_);
}

bool ReadAhead::take(const std::string &path, ReadAheadListing &listing) {
    closeListing(listing);
    pthread_mutex_lock(&mutex_);
    recycle(listing);
    closeHanded();
    if (!walkCloses_.empty()) {
        pthread_mutex_unlock(&mutex_);
        closeAll(walkCloses_);
        pthread_mutex_lock(&mutex_);
    }
    Place place = plan_.begin();
    while (place != plan_.end() && place->path != path)
        ++place;
    bool planned = place != plan_.end();
    if (planned) {
        dropBefore(place);
    } else {
        // Out of plan: read here, and let its subtree lead the plan.
        ++counters_.outOfPlan;
        place = newPlace(plan_.begin(), path);
        ++pending_;
    }
    if (place->state == State::kPending) {
        place->state = State::kReading;
        --pending_;
        ReadAheadListing own;
        own.records = spareRecords(); // the spares are the lock's
        ParentFd *parent = place->parent;
        place->parent = nullptr;
        pthread_mutex_unlock(&mutex_);
        std::vector<char> block;
        readDirectory(options_.rootFd, options_.shortReadEnds, path, own, block,
                      parent != nullptr ? parent->fd : -1);
        std::vector<std::string> names;
        if (own.error == 0 && options_.examineOwnReads && options_.examine != nullptr)
            own.examined = options_.examine(own);
        if (own.error == 0)
            subdirectories_(own, names);
        pthread_mutex_lock(&mutex_);
        releaseParent(parent);
        finishRead(place, own, names, false);
        listing = static_cast<ReadAheadListing &&>(place->listing);
    } else {
        walkWaiting_ = true;
        while (place->state != State::kReady)
            pthread_cond_wait(&listingReady_, &mutex_);
        walkWaiting_ = false;
        expand(place, place->listing.fd);
        listing = static_cast<ReadAheadListing &&>(place->listing);
        --directoriesHeld_;
        bytesHeld_ -= place->held;
    }
    retire(plan_, place);
    if (!started_ && !stopping_ && options_.threads > 0 && pending_ >= options_.startWhenQueued)
        startWorkers();
    wakeForFreeWindow();
    pthread_mutex_unlock(&mutex_);
    return planned;
}

// With the mutex held: idle workers are woken once half the window is
// free, not for every place: each wake-up then reads many directories.
void ReadAhead::wakeForFreeWindow() {
    if (idle_ > 0 && directoriesHeld_ + inFlight_ <= options_.windowDirectories / 2 &&
        bytesHeld_ < options_.windowBytes / 2)
        pthread_cond_broadcast(&workReady_);
}
