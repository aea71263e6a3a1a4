// What the read-ahead's tests share: a walk of a temporary tree served by
// the read-ahead beside the sequential walk of the same tree, and counts of
// the process's threads and descriptors. Depends on the read-ahead alone,
// so that the tests also build with ThreadSanitizer by themselves.
#ifndef VESKO_TESTS_POSIX_READAHEAD_FIXTURE_H
#define VESKO_TESTS_POSIX_READAHEAD_FIXTURE_H

#include "platform/posix/walk/readahead.h"
#include "platform/posix/walk/readaheadcalls.h"
#include "platform/walkorder.h"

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


struct Entry {
    std::string name;
    bool directory; // a directory the walk enters
    bool operator==(const Entry &o) const { return name == o.name && directory == o.directory; }
};

struct Visit {
    std::string path;
    int error;
    std::vector<Entry> entries; // in the host's order
    bool operator==(const Visit &o) const { return path == o.path && error == o.error && entries == o.entries; }
};

inline std::vector<Entry> entriesOf(const ReadAheadListing &listing) {
    std::vector<Entry> entries;
    const char *at = listing.records.data();
    const char *end = at + listing.records.size();
    while (at < end) {
        const struct dirent64 *d = reinterpret_cast<const struct dirent64 *>(at);
        at += d->d_reclen;
        std::string name = d->d_name;
        if (!isDotEntry(name.c_str()))
            entries.push_back(Entry{name, d->d_type == DT_DIR && walkEntersName(textOf(name.c_str()))});
    }
    return entries;
}

inline std::string join(const std::string &dir, const std::string &name) { return dir + "/" + name; }

// The sequential walk: each directory read where the walk stands.
// The subdirectories of a listing as the tests' walks enter them: by the
// walk's own rule, of a directory by d_type (the trees here have no link
// and no unknown type).
inline void readAheadDirectoriesByType(const ReadAheadListing &listing, std::vector<std::string> &names) {
    forEachDirectoryRecord(listing.records.data(), listing.records.size(), [&](const struct dirent64 &d) {
        if (d.d_type == DT_DIR && walkEntersName(textOf(d.d_name)))
            names.emplace_back(d.d_name);
    });
}

inline void sequentialWalk(const std::string &path, std::vector<Visit> &visits) {
    Visit visit{path, 0, {}};
    DIR *dir = opendir(path.c_str());
    if (!dir) {
        visit.error = errno;
        visits.push_back(visit);
        return;
    }
    while (struct dirent *d = readdir(dir)) {
        std::string name = d->d_name;
        if (!isDotEntry(name.c_str()))
            visit.entries.push_back(Entry{name, d->d_type == DT_DIR && walkEntersName(textOf(name.c_str()))});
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

inline void readAheadWalk(ReadAhead &ra, const std::string &path, std::vector<Visit> &visits) {
    readAheadWalk(ra, path, visits, [](const std::string &) {});
}

inline size_t threadsOfProcess() {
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
inline size_t threadsOfProcessSettled(size_t expected) {
    size_t n = threadsOfProcess();
    for (int i = 0; i < 10000 && n > expected; ++i) {
        usleep(1000);
        n = threadsOfProcess();
    }
    return n;
}

inline size_t descriptorsOpen() {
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

inline ReadAheadOptions options(unsigned threads, size_t windowDirectories, size_t windowBytes, size_t startWhenQueued) {
    ReadAheadOptions o;
    o.threads = threads;
    o.windowDirectories = windowDirectories;
    o.windowBytes = windowBytes;
    o.startWhenQueued = startWhenQueued;
    return o;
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

#endif
