#include "CVynSwitcherStillCapture.h"

#include "CVynSwitcherStills.h"

#include <stdexcept>

using namespace vyn_media;

CVynSwitcherStillCapture::CVynSwitcherStillCapture(CVynSwitcherStills* stills, CVynSwitcher* root)
    : mStills(stills), mRoot(root)
{
    if (!root)
        throw std::invalid_argument("still capture without a root");
    if (pthread_mutex_init(&mMutex, nullptr) != 0)
        throw std::runtime_error("still capture mutex");
}

CVynSwitcherStillCapture::~CVynSwitcherStillCapture() { pthread_mutex_destroy(&mMutex); }

HRESULT CVynSwitcherStillCapture::QueryInterface(REFIID iid, LPVOID* out) { return mStills->QueryInterface(iid, out); }
ULONG CVynSwitcherStillCapture::AddRef() { return mStills->AddRef(); }
ULONG CVynSwitcherStillCapture::Release() { return mStills->Release(); }

HRESULT CVynSwitcherStillCapture::IsAvailable(bool* available)
{
    if (!available)
        return E_POINTER;
    MutexLock lock(&mMutex);
    *available = mAvailable;
    return S_OK;
}

HRESULT CVynSwitcherStillCapture::CaptureStill()
{
    {
        MutexLock lock(&mMutex);
        if (!mAvailable)
            return E_FAIL;
    }
    return Send<TyvAtomCaptureStill>(mRoot, [](TyvAtomCaptureStill*) {});
}

void CVynSwitcherStillCapture::HandleAtomStillCaptureAvailability(const void* atom)
{
    if (AtomSize(atom) < 12)
        return;
    const bool available = U8(atom, 8) != 0;
    {
        MutexLock lock(&mMutex);
        mReceived = true;
        if (available == mAvailable)
            return;
        mAvailable = available;
    }
    mSubscribers.NotifyAll([](IVynSwitcherStillCaptureCallback* cb) { cb->Notify(VynFourCC("scac")); });
}

bool CVynSwitcherStillCapture::IsValid()
{
    MutexLock lock(&mMutex);
    return mReceived;
}
