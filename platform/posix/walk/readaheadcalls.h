// Calls of one batch made together. Where every request waits for a server,
// a reader's status calls one after another cost a round trip each; helper
// threads take the calls of a batch as they come, beside the thread that
// hands it over, so that as many are in flight as there are helpers and
// one. The helpers run with every signal blocked, as the readers do.
#ifndef VESKO_PLATFORM_POSIX_WALK_READAHEADCALLS_H
#define VESKO_PLATFORM_POSIX_WALK_READAHEADCALLS_H

#include <pthread.h>

#include <atomic>
#include <vector>

// Starts `count` threads running `main(self)`, each with `stackBytes` of
// stack and every signal blocked, so that a signal is always handled on the
// walk's thread; appends those started to `threads` (fewer when the host
// refuses more).
void startBlockedThreads(unsigned count, size_t stackBytes, void *(*main)(void *), void *self,
                         std::vector<pthread_t> &threads);

typedef void (*BatchCall)(void *context, unsigned index);

class CallHelpers {
public:
    explicit CallHelpers(unsigned helpers);
    ~CallHelpers(); // ends the helpers and joins them
    CallHelpers(const CallHelpers &) = delete;
    CallHelpers &operator=(const CallHelpers &) = delete;

    // Makes call(context, i) for every i below count, on this thread and on
    // the helpers that are free; returns once every call has returned. Any
    // number of threads may hand batches over at once.
    void run(unsigned count, BatchCall call, void *context);

    unsigned helpers() const { return static_cast<unsigned>(threads_.size()); }

private:
    struct Batch {
        BatchCall call;
        void *context;
        unsigned count;
        std::atomic<unsigned> next{0};
        unsigned done = 0;    // calls returned, under the mutex
        unsigned working = 0; // helpers on it, under the mutex
    };
    static void *helperMain(void *self);
    void help();
    static unsigned callAll(Batch &batch);
    void unqueue(Batch *batch);

    pthread_mutex_t mutex_;
    pthread_cond_t work_;  // a batch queued, or stop
    pthread_cond_t done_;  // a helper left a batch
    std::vector<Batch *> queue_; // batches with calls not yet taken
    std::vector<pthread_t> threads_;
    bool stopping_ = false;
};

#endif
