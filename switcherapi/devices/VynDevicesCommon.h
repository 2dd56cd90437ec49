// Shared pieces of the external-device objects: the object mutex, sending one message built on
// the stack, and answering QueryInterface for an object with one current interface.
#pragma once

#include "CVynSwitcher.h"
#include "TyvAtom.h"
#include "VynCommon.h"
#include "VynObjectHelpers.h"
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

class Lock : public vyn_object::ScopedLock {
public:
    explicit Lock(Mutex& m) : ScopedLock(m.Get()) {}
};

// One change message (with its change mask) or plain message: fill sets the fields (host order).
template <class A, class Fill> HRESULT SendChange(CVynSwitcher* root, uint8_t mask, Fill fill)
{
    return vyn_object::SendOutgoing<A>(root, fill, mask);
}
template <class A, class Fill> HRESULT SendPlain(CVynSwitcher* root, Fill fill)
{
    return vyn_object::SendOutgoing<A>(root, fill);
}

} // namespace vyn_devices
