// The on-screen clock of the first auxiliary output: settings from "DCPV", the time from "DSTV",
// changes through "DCPC" and the commands "DCSC" and "DSTR". It shares its auxiliary output's
// identity and reference count; the output owns it.
#pragma once

#include "VynFeature.h"
#include "VynSwitcherAPI.h"
#include "VynVideoObject.h"

#include <atomic>
#include <memory>

class CVynSwitcherDisplayClock final : public IVynSwitcherDisplayClock, public VynFeature {
public:
    // args.holder is the auxiliary output, args.index the clock index.
    CVynSwitcherDisplayClock(std::shared_ptr<VynVideoRoot> root, const VynFeatureArgs& args);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE SetEnabled(bool enabled) override;
    HRESULT STDMETHODCALLTYPE GetEnabled(bool* enabled) override;
    HRESULT STDMETHODCALLTYPE SetOpacity(uint16_t opacity) override;
    HRESULT STDMETHODCALLTYPE GetOpacity(uint16_t* opacity) override;
    HRESULT STDMETHODCALLTYPE SetSize(uint16_t size) override;
    HRESULT STDMETHODCALLTYPE GetSize(uint16_t* size) override;
    HRESULT STDMETHODCALLTYPE SetPositionX(double x) override;
    HRESULT STDMETHODCALLTYPE GetPositionX(double* x) override;
    HRESULT STDMETHODCALLTYPE SetPositionY(double y) override;
    HRESULT STDMETHODCALLTYPE GetPositionY(double* y) override;
    HRESULT STDMETHODCALLTYPE SetAutoHide(bool autoHide) override;
    HRESULT STDMETHODCALLTYPE GetAutoHide(bool* autoHide) override;
    HRESULT STDMETHODCALLTYPE SetStartFrom(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames) override;
    HRESULT STDMETHODCALLTYPE SetStartFromFrames(uint32_t frames) override;
    HRESULT STDMETHODCALLTYPE GetStartFrom(uint8_t* hours, uint8_t* minutes, uint8_t* seconds,
                                           uint8_t* frames) override;
    HRESULT STDMETHODCALLTYPE SetClockMode(uint32_t mode) override;
    HRESULT STDMETHODCALLTYPE GetClockMode(uint32_t* mode) override;
    HRESULT STDMETHODCALLTYPE GetClockState(uint32_t* state) override;
    HRESULT STDMETHODCALLTYPE GetClockTime(uint8_t* hours, uint8_t* minutes, uint8_t* seconds,
                                           uint8_t* frames) override;
    HRESULT STDMETHODCALLTYPE Start() override { return SendControl(1); }
    HRESULT STDMETHODCALLTYPE Stop() override { return SendControl(0); }
    HRESULT STDMETHODCALLTYPE Reset() override { return SendControl(2); }
    HRESULT STDMETHODCALLTYPE RequestTime() override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherDisplayClockCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherDisplayClockCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherDisplayClock*>(this); }
    bool IsValid() override { return mProperties.Received(); }
    bool HasReceivedProperties() override { return mProperties.Received(); }
    void HandleRoutedAtom(uint32_t code, void* atom) override;

    // Clock positions: x (or y) times 1000 clamped to +-limit as a double, then truncated toward
    // zero; NaN gives 0.
    static int16_t PositionToWire(double v, double limit);

private:
    // One "DCPC" for this clock with the given change mask; fill sets the changed field.
    template <class Fill> HRESULT SendChange(uint16_t mask, Fill fill);
    HRESULT SendControl(uint8_t command);
    IUnknown* Holder() const { return mHolder ? mHolder->GetUnknown() : nullptr; }

    std::shared_ptr<VynVideoRoot> mVideoRoot;
    CallbackList<IVynSwitcherDisplayClockCallback> mSubscribers;
    using Properties = TyvAtomDisplayClockProperties;
    vyn_video::StateCache<28> mProperties;
    vyn_video::StateCache<16> mTime;
};
