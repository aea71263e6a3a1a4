/*
 * Shares the calls of a batch between the thread that hands it over and a set of helper threads. A
 * batch lives on the stack of `run`, which queues a pointer to it and makes calls itself; woken
 * helpers work on the batch at the front of the queue. Indices are claimed through an atomic
 * counter without the lock, while the queue and the counts that tell when a batch is finished
 * change under the mutex.
 */
#include "platform/posix/walk/readaheadcalls.h"

#include <signal.h>

#include <algorithm>

CallHelpers::CallHelpers(unsigned helpers) {
    pthread_mutex_init(&mutex_, nullptr);
    pthread_cond_init(&work_, nullptr);
    pthread_cond_init(&done_, nullptr);
    // A status call and its attribute read; fewer helpers make the batches
    // with fewer threads.
    startBlockedThreads(helpers, 128 * 1024, helperMain, this, threads_);
}

void startBlockedThreads(unsigned count, size_t stackBytes, void *(*main)(void *), void *self,
                         std::vector<pthread_t> &threads) {
    // A new thread inherits its creator's mask, so the signals are blocked before the first create
    // and the caller's own mask is put back after the last.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    for (unsigned i = 0; i < count; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, &attr, main, self) != 0)
            break;
        threads.push_back(thread);
    }
    pthread_attr_destroy(&attr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

CallHelpers::~CallHelpers() {
    pthread_mutex_lock(&mutex_);
    // Set under the mutex, so that no helper can test the flag and then miss the broadcast.
    stopping_ = true;
    pthread_cond_broadcast(&work_);
    pthread_mutex_unlock(&mutex_);
    for (pthread_t thread : threads_)
        pthread_join(thread, nullptr);
    pthread_cond_destroy(&done_);
    pthread_cond_destroy(&work_);
    pthread_mutex_destroy(&mutex_);
}

void *CallHelpers::helperMain(void *self) {
    static_cast<CallHelpers *>(self)->help();
    return nullptr;
}

unsigned CallHelpers::callAll(Batch &batch) {
    unsigned made = 0;
    // An overshooting claim ends the loop, and `made` grows only once a call has returned. Relaxed
    // order is enough: the mutex orders the batch's set-up and its results between threads.
    for (unsigned i; (i = batch.next.fetch_add(1, std::memory_order_relaxed)) < batch.count; ++made)
        batch.call(batch.context, i);
    return made;
}

// With the mutex held.
void CallHelpers::unqueue(Batch *batch) {
    auto at = std::find(queue_.begin(), queue_.end(), batch);
    if (at != queue_.end())
        queue_.erase(at);
}

void CallHelpers::help() {
    pthread_mutex_lock(&mutex_);
    while (!stopping_) {
        if (queue_.empty()) {
            pthread_cond_wait(&work_, &mutex_);
            continue;
        }
        Batch *batch = queue_.front();
        if (batch->next.load(std::memory_order_relaxed) >= batch->count) {
            unqueue(batch); // every call taken: nothing left to help with
            continue;
        }
        // Counted before the mutex is let go, so `run` cannot return and end the batch's life
        // while this helper uses it.
        ++batch->working;
        pthread_mutex_unlock(&mutex_);
        unsigned made = callAll(*batch);
        pthread_mutex_lock(&mutex_);
        // `callAll` returns only when no index is left, so other helpers need not find the batch.
        unqueue(batch);
        batch->done += made;
        // With 5 calls, 3 made here and 2 by the thread in `run`, `done` may be only 3 at this
        // point; no wake is needed then, as `run` adds its 2 before it tests whether to wait.
        if (--batch->working == 0 && batch->done == batch->count)
            pthread_cond_broadcast(&done_);
    }
    pthread_mutex_unlock(&mutex_);
}

void CallHelpers::run(unsigned count, BatchCall call, void *context) {
    Batch batch;
    batch.call = call;
    batch.context = context;
    batch.count = count;
    // A single call, or a batch without helpers, is made right here without the lock.
    if (count > 1 && !threads_.empty()) {
        pthread_mutex_lock(&mutex_);
        queue_.push_back(&batch);
        // One helper for each call beyond this thread's first.
        if (count - 1 >= threads_.size())
            pthread_cond_broadcast(&work_);
        else
            for (unsigned i = 1; i < count; ++i)
                pthread_cond_signal(&work_);
        pthread_mutex_unlock(&mutex_);
    }
    unsigned made = callAll(batch);
    if (count > 1 && !threads_.empty()) {
        pthread_mutex_lock(&mutex_);
        unqueue(&batch);
        batch.done += made;
        // Helpers still making calls of the batch hold it: it lives here.
        while (batch.working > 0 || batch.done < batch.count)
            pthread_cond_wait(&done_, &mutex_);
        pthread_mutex_unlock(&mutex_);
    }
}
