// Small pieces that the library's object parts share: a scoped lock on an object mutex, and
// sending one outgoing message built zero-filled on the stack.
#pragma once

#include "CVynSwitcher.h"
#include "TyvAtom.h"

#include <pthread.h>

namespace vyn_object {

// Holds the mutex from construction until Unlock or destruction.
class ScopedLock {
public:
    explicit ScopedLock(pthread_mutex_t* m) : mMutex(m) { pthread_mutex_lock(mMutex); }
    ~ScopedLock() { Unlock(); }
    void Unlock()
    {
        if (mMutex) {
            pthread_mutex_unlock(mMutex);
            mMutex = nullptr;
        }
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    pthread_mutex_t* mMutex;
};

// Builds one message of class A zero-filled (with its change mask, when given), lets fill set its
// fields (host order), converts it to network order once and queues it through the root.
template <class A, class Fill, class... Mask> HRESULT SendOutgoing(CVynSwitcher* root, Fill&& fill, Mask... mask)
{
    if (!root)
        return E_FAIL;
    TyvOutgoingAtom<A> out(mask...);
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    fill(out.Get());
    return root->DoQuickSendAtom(out.PrepareForNetwork());
}

} // namespace vyn_object
