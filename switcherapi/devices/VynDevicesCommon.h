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


// The shared object mutex; a device object that cannot have one is not made (the constructor throws).
class Mutex : public vyn_object::ObjectMutex {
public:
    Mutex()
    {
        if (!Ok())
            throw std::runtime_error("device object mutex");
    }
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
