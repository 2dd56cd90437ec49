// The subscriber list of an object: callbacks in registration order (duplicates allowed), notified
// on a copy made under the list's mutex, with no lock held while Notify runs.
#pragma once

#include "VynSwitcherCodes.h"

#include <list>
#include <pthread.h>
#include <stdexcept>

template <class Callback> class CallbackList {
public:
    using List = std::list<Callback*>;

    CallbackList()
    {
        if (pthread_mutex_init(&mMutex, nullptr) != 0)
            throw std::runtime_error("callback list mutex");
        mMutexCreated = true;
    }

    ~CallbackList()
    {
        for (Callback* cb : mSubscribers)
            cb->Release();
        mSubscribers.clear();
        if (mMutexCreated)
            pthread_mutex_destroy(&mMutex);
    }

    CallbackList(const CallbackList&) = delete;
    CallbackList& operator=(const CallbackList&) = delete;

    HRESULT AddCallback(Callback* callback)
    {
        if (!callback)
            return E_INVALIDARG;
        callback->AddRef();
        pthread_mutex_lock(&mMutex);
        mSubscribers.push_back(callback);
        pthread_mutex_unlock(&mMutex);
        return S_OK;
    }

    HRESULT RemoveCallback(Callback* callback)
    {
        if (!callback)
            return E_INVALIDARG;
        pthread_mutex_lock(&mMutex);
        bool found = false;
        for (auto it = mSubscribers.begin(); it != mSubscribers.end(); ++it) {
            if (*it == callback) {
                mSubscribers.erase(it);
                found = true;
                break;
            }
        }
        pthread_mutex_unlock(&mMutex);
        if (!found)
            return E_INVALIDARG;
        callback->Release();
        return S_OK;
    }

    // A copy of the list with one reference added to every entry.
    List CreateCopyOfList()
    {
        pthread_mutex_lock(&mMutex);
        List copy(mSubscribers);
        for (Callback* cb : copy)
            cb->AddRef();
        pthread_mutex_unlock(&mMutex);
        return copy;
    }

    static void ReleaseCopy(List& copy)
    {
        for (Callback* cb : copy)
            cb->Release();
        copy.clear();
    }

    // Calls fn(callback) on each subscriber of a copy, outside the list's mutex.
    template <class Fn> void NotifyAll(Fn&& fn)
    {
        List copy = CreateCopyOfList();
        for (Callback* cb : copy)
            fn(cb);
        ReleaseCopy(copy);
    }

    size_t CountForTesting()
    {
        pthread_mutex_lock(&mMutex);
        size_t n = mSubscribers.size();
        pthread_mutex_unlock(&mMutex);
        return n;
    }

private:
    pthread_mutex_t mMutex;
    List mSubscribers;
    bool mMutexCreated = false;
};
