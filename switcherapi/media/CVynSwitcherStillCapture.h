// Still capture: whether the switcher can capture a still now ("CapA") and the request ("Capt").
// Owned by the stills object, which answers its QueryInterface and counts its references.
#pragma once

#include "CallbackList.h"
#include "VynMediaCommon.h"

class CVynSwitcherStills;

class CVynSwitcherStillCapture final : public IVynSwitcherStillCapture {
public:
    // Throws when there is no root or the mutex cannot be made.
    CVynSwitcherStillCapture(CVynSwitcherStills* stills, CVynSwitcher* root);
    ~CVynSwitcherStillCapture() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE IsAvailable(bool* available) override;
    HRESULT STDMETHODCALLTYPE CaptureStill() override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherStillCaptureCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherStillCaptureCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }

    void HandleAtomStillCaptureAvailability(const void* atom);
    bool IsValid();

private:
    CVynSwitcherStills* const mStills;
    CVynSwitcher* const mRoot;
    CallbackList<IVynSwitcherStillCaptureCallback> mSubscribers;
    pthread_mutex_t mMutex;
    bool mAvailable = false;
    bool mReceived = false;
};
