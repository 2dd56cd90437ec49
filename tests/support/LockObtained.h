// A media-pool lock callback for tests that take a store's lock through the library: it notes
// that the lock was obtained. Reference-counted; the test releases its own reference. Header-only.
#pragma once

#include "IUnknownImpl.h"
#include "VynSwitcherMediaAPI.h"

#include <atomic>

namespace testsupport {

class LockObtained : public IUnknownImpl<IVynSwitcherLockCallback> {
public:
    HRESULT STDMETHODCALLTYPE Obtained() override
    {
        obtained = true;
        return S_OK;
    }
    std::atomic<bool> obtained{false};
};

} // namespace testsupport
