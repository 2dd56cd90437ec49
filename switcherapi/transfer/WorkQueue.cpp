/*
 * One worker thread takes items from the front of a list and hands each to the callback with the
 * mutex free. The item in work stays at the front until it is done, which lets Cancel leave it to
 * the worker and tells CancelWaiting how long to wait. The list holds one reference per item. The
 * process-wide provider is its own callback and passes work and cancellation on to the
 * TransferData behind each item.
 */
#include "WorkQueue.h"

#include "TransferData.h"

#include <mutex>
#include <new>
#include <time.h>

WorkQueue::WorkQueue(WorkQueueCallback* callback, bool start) : mCallback(callback)
{
    if (pthread_mutex_init(&mMutex, nullptr) != 0) {
        mInitError = E_FAIL;
        return;
    }
    mMutexMade = true;
    if (pthread_cond_init(&mCondition, nullptr) != 0) {
        mInitError = E_FAIL;
        return;
    }
    mConditionMade = true;
    if (callback && start)
        Start();
}

void WorkQueue::Start()
{
    if (!mMutexMade || !mConditionMade || mRunning || !mCallback)
        return;
    mRunning = true;
    if (pthread_create(&mThread, nullptr, &WorkQueue::ThreadMain, this) != 0) {
        mRunning = false;
        mInitError = E_FAIL;
    }
}

WorkQueue::~WorkQueue()
{
    if (mRunning) {
        pthread_mutex_lock(&mMutex);
        mStop = true;
        pthread_cond_broadcast(&mCondition);
        pthread_mutex_unlock(&mMutex);
        if (pthread_equal(mThread, pthread_self()))
            pthread_detach(mThread);
        else
            pthread_join(mThread, nullptr);
    }
    for (IUnknown* item : mItems)
        item->Release();
    mItems.clear();
    if (mConditionMade)
        pthread_cond_destroy(&mCondition);
    if (mMutexMade)
        pthread_mutex_destroy(&mMutex);
}

void* WorkQueue::ThreadMain(void* self)
{
    static_cast<WorkQueue*>(self)->Run();
    return nullptr;
}

void WorkQueue::Run()
{
    pthread_mutex_lock(&mMutex);
    while (!mStop) {
        if (mItems.empty()) {
            pthread_cond_wait(&mCondition, &mMutex);
            continue;
        }
        IUnknown* item = mItems.front(); // stays in the list while it is worked on
        pthread_mutex_unlock(&mMutex);
        mCallback->DoWork(item);
        pthread_mutex_lock(&mMutex);
        if (!mItems.empty() && mItems.front() == item)
            mItems.pop_front();
        // One condition serves both the worker and the threads in CancelWaiting, so a signal might
        // wake the wrong one.
        pthread_cond_broadcast(&mCondition);
        pthread_mutex_unlock(&mMutex);
        item->Release();
        pthread_mutex_lock(&mMutex);
    }
    pthread_mutex_unlock(&mMutex);
}

void WorkQueue::Queue(IUnknown* item)
{
    if (!item)
        return;
    item->AddRef();
    pthread_mutex_lock(&mMutex);
    mItems.push_back(item);
    pthread_cond_broadcast(&mCondition);
    pthread_mutex_unlock(&mMutex);
}

void WorkQueue::Cancel(IUnknown* item)
{
    IUnknown* removed = nullptr;
    pthread_mutex_lock(&mMutex);
    for (auto it = mItems.begin(); it != mItems.end(); ++it) {
        if (*it != item)
            continue;
        // Called with the mutex held, so the item cannot leave the list meanwhile; the callback
        // must not call back into this queue.
        mCallback->Cancelled(item);
        // The front item is left to the worker, which pops and releases it, even if it has not
        // started on it yet.
        if (it != mItems.begin()) {
            mItems.erase(it);
            removed = item;
        }
        break;
    }
    pthread_mutex_unlock(&mMutex);
    if (removed)
        removed->Release();
}

void WorkQueue::CancelWaiting(IUnknown* item)
{
    Cancel(item);
    pthread_mutex_lock(&mMutex);
    while (!mItems.empty() && mItems.front() == item)
        pthread_cond_wait(&mCondition, &mMutex);
    pthread_mutex_unlock(&mMutex);
}

size_t WorkQueue::CountForTesting()
{
    pthread_mutex_lock(&mMutex);
    size_t n = mItems.size();
    pthread_mutex_unlock(&mMutex);
    return n;
}

namespace {
TransferDataProvider* s_transferDataProvider = nullptr;
}

// No start from the base constructor: the worker calls virtual functions of this object, which is
// not complete until the constructor has returned.
TransferDataProvider::TransferDataProvider() : WorkQueue(this, false) {}

TransferDataProvider* TransferDataProvider::GetInstance()
{
    static std::once_flag once;
    // Runs once even when it fails, so after a failed first call each later one returns null as
    // well.
    std::call_once(once, [] {
        TransferDataProvider* p = new (std::nothrow) TransferDataProvider();
        if (!p)
            return;
        p->Start();
        if (p->InitError() != 0) {
            delete p;
            return;
        }
        s_transferDataProvider = p;
    });
    return s_transferDataProvider;
}

void TransferDataProvider::DoWork(IUnknown* item)
{
    item->AddRef();
    // The cast is unchecked: only TransferData objects may be queued here.
    static_cast<TransferData*>(item)->DoWork();
    item->Release();
}

void TransferDataProvider::Cancelled(IUnknown* item)
{
    item->AddRef();
    static_cast<TransferData*>(item)->Cancelled();
    item->Release();
}
