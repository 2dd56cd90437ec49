// Shared pieces of the external-device objects: the object mutex, sending one message built on
// the stack, and answering QueryInterface for an object with one current interface.
#pragma once

#include "CVynSwitcher.h"
#include "TyvAtom.h"
#include "VynCommon.h"
#include "VynSwitcherDevicesAPI.h"

#include <cstdint>
#include <pthread.h>
#include <stdexcept>

namespace vyn_devices {

constexpr uint32_t C(const char (&s)[5]) { return VynFourCC(s); }

// An object mutex; a failed initialisation throws from the constructor.
class Mutex {
public:
    Mutex()
    {
        if (pthread_mutex_init(&mMutex, nullptr) != 0)
            throw std::runtime_error("device object mutex");
    }
    ~Mutex() { pthread_mutex_destroy(&mMutex); }
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    pthread_mutex_t* Get() { return &mMutex; }

private:
    pthread_mutex_t mMutex;
};

class Lock {
public:
    explicit Lock(Mutex& m) : mMutex(m.Get()) { pthread_mutex_lock(mMutex); }
    ~Lock() { Unlock(); }
    void Unlock()
    {
        if (mMutex) {
            pthread_mutex_unlock(mMutex);
            mMutex = nullptr;
        }
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    pthread_mutex_t* mMutex;
};

// Builds one zero-filled message with its change mask, lets fill set the fields (host order),
// converts it to network order and queues it through the root.
template <class A, class Fill> HRESULT SendChange(CVynSwitcher* root, uint8_t mask, Fill fill)
{
    if (!root)
        return E_FAIL;
    TyvOutgoingAtom<A> out(mask);
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    fill(out.Get());
    return root->DoQuickSendAtom(out.PrepareForNetwork());
}
template <class A, class Fill> HRESULT SendPlain(CVynSwitcher* root, Fill fill)
{
    if (!root)
        return E_FAIL;
    TyvOutgoingAtom<A> out;
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    fill(out.Get());
    return root->DoQuickSendAtom(out.PrepareForNetwork());
}

} // namespace vyn_devices
