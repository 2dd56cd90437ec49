// One multiview output: layout, window inputs, VU meters and their opacity, safe-area markers and
// the programme/preview swap. What it can do comes from the first acceptable "_MvC".
#pragma once

#include "CVynSwitcherVideoAdapters.h"
#include "VynFeature.h"
#include "VynSwitcherAPI.h"
#include "VynVideoObject.h"

#include <memory>
#include <mutex>
#include <vector>

// Holds no reference count: AddRef and Release act on the root, so a client's reference to the
// multiview keeps the root. State filled by messages is read and written under mMutex, while calls
// into the root and to subscribers are made without it.
class CVynSwitcherMultiView final : public IVynSwitcherMultiView, public VynFeature {
public:
    CVynSwitcherMultiView(std::shared_ptr<VynVideoRoot> root, const VynFeatureArgs& args);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return mVideoRoot->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mVideoRoot->Release(); }

    HRESULT STDMETHODCALLTYPE CanChangeLayout(bool* canChange) override;
    HRESULT STDMETHODCALLTYPE GetLayout(uint32_t* layout) override;
    HRESULT STDMETHODCALLTYPE SetLayout(uint32_t layout) override;
    HRESULT STDMETHODCALLTYPE SupportsQuadrantLayout(bool* supported) override;
    HRESULT STDMETHODCALLTYPE GetWindowInput(uint32_t window, int64_t* input) override;
    HRESULT STDMETHODCALLTYPE SetWindowInput(uint32_t window, int64_t input) override;
    HRESULT STDMETHODCALLTYPE GetWindowCount(uint32_t* count) override;
    HRESULT STDMETHODCALLTYPE GetInputAvailabilityMask(uint32_t* mask) override;
    HRESULT STDMETHODCALLTYPE CanRouteInputs(bool* canRoute) override;
    HRESULT STDMETHODCALLTYPE SupportsVuMeters(bool* supported) override;
    HRESULT STDMETHODCALLTYPE CurrentInputSupportsVuMeter(uint32_t window, bool* supported) override;
    HRESULT STDMETHODCALLTYPE GetVuMeterEnabled(uint32_t window, bool* enabled) override;
    HRESULT STDMETHODCALLTYPE SetVuMeterEnabled(uint32_t window, bool enabled) override;
    HRESULT STDMETHODCALLTYPE CanAdjustVuMeterOpacity(bool* canAdjust) override;
    HRESULT STDMETHODCALLTYPE GetVuMeterOpacity(double* opacity) override;
    HRESULT STDMETHODCALLTYPE SetVuMeterOpacity(double opacity) override;
    HRESULT STDMETHODCALLTYPE CanToggleSafeAreaEnabled(bool* canToggle) override;
    HRESULT STDMETHODCALLTYPE CurrentInputSupportsSafeArea(uint32_t window, bool* supported) override;
    HRESULT STDMETHODCALLTYPE GetSafeAreaEnabled(uint32_t window, bool* enabled) override;
    HRESULT STDMETHODCALLTYPE SetSafeAreaEnabled(uint32_t window, bool enabled) override;
    HRESULT STDMETHODCALLTYPE SupportsProgramPreviewSwap(bool* supported) override;
    HRESULT STDMETHODCALLTYPE GetProgramPreviewSwapped(bool* swapped) override;
    HRESULT STDMETHODCALLTYPE SetProgramPreviewSwapped(bool swapped) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMultiViewCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMultiViewCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherMultiView*>(this); }
    // True once the capabilities, the properties and the per-window messages they call for have
    // been stored. Windows still missing keep it false.
    bool IsValid() override;
    void HandleRoutedAtom(uint32_t code, void* atom) override;

    // Earlier interface versions, served by embedded adapters.
    IVynSwitcherMultiView_v6_8* Get_v6_8() { return &mCompat.v6_8; }
    // Points into the member mCompat with no reference added, so it lasts no longer than this
    // object.
    IVynSwitcherMultiView_v7_5_2* Get_v7_5_2() { return &mCompat.v7_5_2; }
    IVynSwitcherMultiView_v8_1_2* Get_v8_1_2() { return &mCompat.v8_1_2; }

    // VU opacity on the wire: clamped to 0-1, times 100, rounded to the nearest percent; NaN gives 0.
    static uint8_t OpacityToWire(double opacity);

private:
    // Separate bits that are joined in mReceived: 3 means capabilities and properties, 7 adds
    // opacity.
    enum : uint8_t { kReceivedCaps = 1, kReceivedProperties = 2, kReceivedOpacity = 4 };
    // Capability offsets of "_MvC".
    enum : uint8_t {
        // This byte holds a count; the other offsets in the list hold flags, where non-zero means
        // yes.
        kCapWindows = 8,
        kCapChangeLayout = 9,
        kCapRouteInputs = 10,
        kCapVuMeters = 13,
        kCapSafeArea = 14,
        kCapSwap = 15,
        // The highest offset in use. A new one above 19 needs a larger mCaps, as Cap does not
        // check its argument.
        kCapQuadrants = 16,
    };
    // Filled from one "MvIn" message. The enabled bits are kept outside it because they arrive in
    // messages of their own.
    struct Window {
        uint16_t input = 0;
        bool vuSupported = false;
        bool safeAreaSupported = false;
    };

    bool Cap(uint8_t offset); // under the mutex
    HRESULT CapFlag(uint8_t offset, bool* out);
    // False for any window until the capabilities have sized mWindows.
    bool InRange(uint32_t window) const { return window < mWindows.size(); } // under the mutex
    void HandleCapabilities(const uint8_t* atom);
    void HandleProperties(const uint8_t* atom);
    void HandleInput(const uint8_t* atom);
    void HandleWindowBit(const uint8_t* atom, bool vu);
    void HandleOpacity(const uint8_t* atom);
    // Must be called without mMutex, since subscribers may call back into the getters.
    void Notify(uint32_t event, int32_t window);

    std::shared_ptr<VynVideoRoot> mVideoRoot;
    CallbackList<IVynSwitcherMultiViewCallback> mSubscribers;
    // Not recursive: a method that holds it must not call another that locks it.
    std::mutex mMutex;
    // All zero until "_MvC" is accepted, so until then nothing is reported as supported.
    uint8_t mCaps[20] = {};
    uint8_t mLayout = 0;
    bool mSwapped = false;
    std::vector<Window> mWindows;
    // std::vector<bool> packs neighbours into shared storage, so even different windows must not
    // be written at once without the mutex.
    std::vector<bool> mVuEnabled;
    std::vector<bool> mSafeAreaEnabled;
    // Whole percent as received: 37 is read back as 0.37.
    uint8_t mOpacity = 0;
    uint8_t mReceived = 0;
    // One bit per window, as in the two masks below. Their 32-bit width is the reason for the
    // limit on the window count.
    uint32_t mInputsReceived = 0;
    uint32_t mVuReceived = 0;
    uint32_t mSafeAreaReceived = 0;
    // Takes this during construction, after the members above have been initialised.
    VynMultiViewAdapters mCompat{this};
};
