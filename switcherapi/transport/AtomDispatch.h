// Received payloads are queued as blocks and parsed, atom by atom, on one dispatch thread, so
// every client handler runs there while the network threads stay free.
#pragma once

#include "BlockQueue.h"

#include <pthread.h>

#include <atomic>

class TyvClientDelegate;

class AtomDispatch {
public:
    static constexpr unsigned kQueueCapacity = 0x2000000; // 32 MiB

    // Creates the queue, mutex, condition and thread; a failure is remembered, not reported
    // (without a thread nothing is dispatched and the queue eventually fills).
    explicit AtomDispatch(TyvClientDelegate* delegate, unsigned capacity = kQueueCapacity);
    ~AtomDispatch();

    AtomDispatch(const AtomDispatch&) = delete;
    AtomDispatch& operator=(const AtomDispatch&) = delete;

    // Queues one block (one or more whole atoms) and wakes the thread; false when it does not fit.
    bool queueAtomData(const unsigned char* data, unsigned short length);

    // True once destruction has asked the thread to stop.
    bool IsStopping();
    // True on the dispatch thread itself.
    bool IsDispatchThread() const { return haveThread_ && pthread_equal(thread_, pthread_self()); }

    // Walks the atoms of one block and parses each; used by the dispatch thread.
    static void DispatchBlock(TyvClientDelegate* delegate, unsigned char* data, unsigned length);

private:
    static void* ThreadEntry(void* self);
    void Run();

    TyvClientDelegate* delegate_;
    BlockQueue queue_;
    pthread_mutex_t mutex_;
    pthread_cond_t condition_;
    pthread_t thread_{};
    bool haveMutex_ = false;
    bool haveCondition_ = false;
    bool haveThread_ = false;
    bool stop_ = false;
};
