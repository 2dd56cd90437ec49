// Base of every callback object the program hands to the switcher API: an atomic reference count
// that starts at 1 (the creator's reference), deletion at 0, and no interfaces to query.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>

#include <atomic>
#include <cstdint>

template <class ICallback>
class IUnknownImpl : public ICallback {
public:
    IUnknownImpl() = default;
    IUnknownImpl(const IUnknownImpl&) = delete;
    IUnknownImpl& operator=(const IUnknownImpl&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(refCount.fetch_add(1, std::memory_order_relaxed) + 1); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const int32_t left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return ULONG(left);
    }

protected:
    ~IUnknownImpl() override = default;

    std::atomic<int32_t> refCount{1};
};
