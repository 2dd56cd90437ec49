// A FIFO of items worked on one at a time by one worker thread, and the process-wide instance
// that prepares the payloads of every upload of every connection.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>

#include <list>
#include <pthread.h>

class WorkQueueCallback {
public:
    virtual void DoWork(IUnknown* item) = 0;
    virtual void Cancelled(IUnknown* item) = 0;

protected:
    virtual ~WorkQueueCallback() {}
};

class WorkQueue {
public:
    // Starts the worker at once unless `start` is false (see Start).
    explicit WorkQueue(WorkQueueCallback* callback, bool start = true);
    virtual ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // 0, or 0x80000008 when the mutex, the condition variable or the thread could not be made.
    HRESULT InitError() const { return mInitError; }
    void Queue(IUnknown* item);
    // Tells the callback the item is cancelled; a waiting item leaves the list, the item in work
    // stays until the worker is done with it.
    void Cancel(IUnknown* item);
    // As Cancel, and waits until the worker has finished with the item (not from the worker).
    void CancelWaiting(IUnknown* item);
    size_t CountForTesting();

protected:
    // Starts the worker; called by the constructor of a class that is its own callback once it
    // is complete.
    void Start();

private:
    static void* ThreadMain(void* self);
    void Run();

    WorkQueueCallback* mCallback;
    std::list<IUnknown*> mItems;
    pthread_mutex_t mMutex;
    pthread_cond_t mCondition;
    bool mStop = false;
    bool mRunning = false;
    bool mMutexMade = false;
    bool mConditionMade = false;
    pthread_t mThread{};
    HRESULT mInitError = 0;
};

class TransferDataProvider final : public WorkQueue, public WorkQueueCallback {
public:
    // The process-wide instance, made on the first call; null when it cannot be made.
    static TransferDataProvider* GetInstance();

    void DoWork(IUnknown* item) override;
    void Cancelled(IUnknown* item) override;

private:
    TransferDataProvider();
    ~TransferDataProvider() override = default;
};
