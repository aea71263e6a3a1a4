// The read-ahead's plan and window: the places of the walk ahead, the
// subdirectories they bring, what is kept for use again and the
// descriptors handed over for closing. The threads, the lock and the
// waits are in readahead.cpp.
#include "platform/posix/walk/readahead.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <iterator>

#include "platform/posix/walk/readaheadparts.h"

namespace {

// What is kept for use again (see newPlace).
enum : size_t { kSparePlaces = 4096, kSpareVectors = 192, kSpareVectorBytes = 16 * 1024 };

// The last of the vectors kept for use again, or a new one.
template <typename T> std::vector<T> takeSpare(std::vector<std::vector<T>> &spares) {
    std::vector<T> v;
    if (!spares.empty()) {
        v.swap(spares.back());
        spares.pop_back();
    }
    return v;
}

} // namespace

unsigned depthOf(const std::string &path) {
    unsigned depth = 0;
    for (char c : path)
        depth += c == '/';
    return depth;
}

// With the mutex held: the subdirectories kept with `place` become the
// places right behind it, opened relative to its descriptor `fd` (a copy
// of it, which they share).
void ReadAhead::expand(Place place, int fd) {
    if (place->children.empty())
        return;
    Place after = std::next(place);
    size_t added = 0;
    ParentFd *parent = nullptr;
    int copy = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (copy >= 0)
        parent = new ParentFd{copy, 0};
    for (size_t at = 0; at < place->children.size(); ++added) {
        const char *name = place->children.c_str() + at;
        Place child = newPlace(after, childPath(place->path, name));
        child->parent = parent;
        at += strlen(name) + 1;
    }
    if (parent != nullptr)
        parent->users = added;
    pending_ += added;
    if (place->held > 0) {
        size_t kept = place->children.size();
        place->held -= kept;
        bytesHeld_ -= kept;
    }
    std::string().swap(place->children);
    place->childCount = 0;
    if (plan_.size() > counters_.peakPlaces)
        counters_.peakPlaces = plan_.size();
}

// With the mutex held: one user less of a parent's descriptor; the last
// hands it to the workers to close.
void ReadAhead::releaseParent(ParentFd *&parent) {
    if (parent == nullptr)
        return;
    if (--parent->users == 0) {
        toClose_.push_back(parent->fd);
        delete parent;
    }
    parent = nullptr;
}

// With the mutex held: how many subdirectories a directory not read yet at
// `depth` will likely bring: as many as those read at that depth so far
// brought on average (a level of mostly empty folders: none). Siblings tend
// to be alike.
size_t ReadAhead::likelyChildren(unsigned depth) const {
    if (depth >= depthChildren_.size() || depthChildren_[depth].read == 0)
        return 0;
    const DepthCount &c = depthChildren_[depth];
    return c.children / c.read;
}

// With the mutex held: a place of the plan for `path`, before `before`.
// Places the walk has passed are used again, and so are the vectors of the
// listings it is done with: after the first directories a long walk
// allocates next to nothing, so its heap stays where a short one's ends.
ReadAhead::Place ReadAhead::newPlace(Place before, const std::string &path) {
    if (spare_.empty())
        return plan_.insert(before, Node(path));
    Place place = spare_.begin();
    plan_.splice(before, spare_, place);
    place->path = path;
    place->depth = depthOf(path);
    place->state = State::kPending;
    place->dropped = false;
    place->examinedRound = 0;
    place->held = 0;
    place->parent = nullptr;
    return place;
}

void ReadAhead::retire(std::list<Node> &from, Place place) {
    releaseParent(place->parent);
    if (spare_.size() >= kSparePlaces) {
        from.erase(place);
        return;
    }
    recycle(place->listing);
    place->listing = ReadAheadListing();
    std::string().swap(place->children);
    place->childCount = 0;
    spare_.splice(spare_.begin(), from, place);
}

// With the mutex held: keeps the vectors of a listing done with (not those
// of a listing larger than most), for the next reads.
void ReadAhead::recycle(ReadAheadListing &listing) {
    if (listing.records.capacity() > 0 && listing.records.capacity() <= kSpareVectorBytes &&
        spareRecords_.size() < kSpareVectors) {
        spareRecords_.emplace_back();
        spareRecords_.back().swap(listing.records);
    }
    if (listing.statuses.capacity() > 0 && listing.statuses.capacity() * sizeof(ReadAheadStatus) <= kSpareVectorBytes &&
        spareStatuses_.size() < kSpareVectors) {
        spareStatuses_.emplace_back();
        spareStatuses_.back().swap(listing.statuses);
        spareStatuses_.back().clear();
    }
    listing = ReadAheadListing();
}

std::vector<char> ReadAhead::spareRecords() { return takeSpare(spareRecords_); }

std::vector<ReadAheadStatus> ReadAhead::spareStatuses() { return takeSpare(spareStatuses_); }

// With the mutex held: a place claimed by a worker that will not read it.
void ReadAhead::release(Place place) {
    --inFlight_;
    if (place->dropped) {
        retire(dropped_, place);
        return;
    }
    place->state = State::kPending;
    ++pending_;
}

// With the mutex held: a place the walk will not take leaves the plan (one
// being read or examined is dropped when its worker is done); the place
// after it.
ReadAhead::Place ReadAhead::drop(Place place) {
    Place next = std::next(place);
    if (place->state == State::kExamining) {
        --directoriesHeld_;
        bytesHeld_ -= place->held;
    }
    if (place->state == State::kReading || place->state == State::kExamining) {
        place->dropped = true;
        dropped_.splice(dropped_.end(), plan_, place);
        return next;
    }
    if (place->state == State::kPending)
        --pending_;
    if (place->state == State::kReady) {
        --directoriesHeld_;
        bytesHeld_ -= place->held;
        closeListing(place->listing);
    }
    retire(plan_, place);
    return next;
}

// With the mutex held: the walk has gone past every place before `place`.
void ReadAhead::dropBefore(Place place) {
    while (plan_.begin() != place)
        drop(plan_.begin());
}

// A subtree's places lie together, right behind its directory's (see
// expand); those of its subdirectories not expanded yet go with its own.
void ReadAhead::leave(const std::string &path) {
    pthread_mutex_lock(&mutex_);
    Place place = plan_.begin();
    while (place != plan_.end() && place->path != path)
        ++place;
    if (place != plan_.end()) {
        std::string below = childPath(path, "");
        place = drop(place);
        while (place != plan_.end() && place->path.compare(0, below.size(), below) == 0)
            place = drop(place);
        wakeForFreeWindow();
    }
    pthread_mutex_unlock(&mutex_);
}

void ReadAhead::closeLater(int fd) {
    if (workers_.empty()) {
        close(fd);
        return;
    }
    walkCloses_.push_back(fd);
}

// With the mutex held: the walk's descriptors go to the workers.
void ReadAhead::closeHanded() {
    if (walkCloses_.empty())
        return;
    if (toClose_.empty())
        toClose_.swap(walkCloses_);
    else
        toClose_.insert(toClose_.end(), walkCloses_.begin(), walkCloses_.end());
    walkCloses_.clear();
    if (toClose_.size() >= kCloseLimit)
        walkCloses_.swap(toClose_); // closed by the walk, out of the lock
}
