/*
 * Keeps a local copy of one multiview's state and answers the getters from it. Setters check
 * capability and range, send a command and return without touching that copy; it changes when the
 * matching message comes in through HandleRoutedAtom. The handlers store under mMutex, release it
 * and then tell the subscribers what differs. Capabilities have to arrive before the per-window
 * messages, because they size the window vectors and until then no window is in range. IsValid
 * turns true once the messages called for by those capabilities have been stored.
 */
#include "CVynSwitcherMultiView.h"

#include "VynCommon.h"
#include "VynProducts.h"

#include <cmath>
#include <stdexcept>

using namespace vyn_video;

namespace {
// The top bit makes this negative as an HRESULT, so callers that test for r < 0 see a failure.
constexpr HRESULT kNotImplemented = static_cast<HRESULT>(0x80000001);
constexpr uint32_t kAvailabilityMultiView = 8;

// These four values need no quadrant capability; other values up to 15 do. In binary they are
// 0011, 0101, 1010 and 1100. 6 and 9 also have two bits set but do not belong here.
bool IsClassicLayout(uint32_t layout) { return layout == 3 || layout == 5 || layout == 10 || layout == 12; }
// A mask with one bit per window: n = 10 gives 0x3FF and n = 0 gives 0. Shifting a 32-bit value by
// 32 is undefined, hence the separate case.
uint32_t LowBits(size_t n) { return n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1u); }
} // namespace

CVynSwitcherMultiView::CVynSwitcherMultiView(std::shared_ptr<VynVideoRoot> root, const VynFeatureArgs& args)
    : VynFeature(args), mVideoRoot(std::move(root))
{
    // Tests the member, since root has already been moved from. Later methods dereference
    // mVideoRoot without a check, so a null one must stop here.
    if (!mVideoRoot)
        throw std::invalid_argument("multiview without a root");
}

HRESULT CVynSwitcherMultiView::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return kNull;
    // IUnknown and the current interface give the same pointer, as COM identity requires.
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherMultiView)) {
        AddRef();
        *out = static_cast<IVynSwitcherMultiView*>(this);
        return kOK;
    }
    // Older interface versions are separate adapter objects, so the caller's reference is taken on
    // the adapter that is handed out.
    if (IUnknown* adapter = mCompat.Find(iid)) {
        adapter->AddRef();
        *out = adapter;
        return kOK;
    }
    *out = nullptr;
    return kNoInterface;
}

// Rounding matters because 0.29 * 100 is 28.999999999999996 in a double: a plain cast would send
// 28, while this sends 29.
uint8_t CVynSwitcherMultiView::OpacityToWire(double opacity)
{
    if (std::isnan(opacity))
        return 0;
    // Rounded, so a value read back from the switcher (percent / 100) is sent as the same percent.
    return static_cast<uint8_t>(std::lround(VynClamp(opacity, 0.0, 1.0) * 100.0));
}

// Takes no lock itself. Callers already hold mMutex, and locking a std::mutex twice on one thread
// is undefined. Until capabilities arrive mCaps is all zero, so the answer is false.
bool CVynSwitcherMultiView::Cap(uint8_t offset) { return mCaps[offset] != 0; }

// Shared body of the six capability queries. Before "_MvC" has been accepted it succeeds with
// false; it does not fail.
HRESULT CVynSwitcherMultiView::CapFlag(uint8_t offset, bool* out)
{
    if (!out)
        return kNull;
    std::lock_guard<std::mutex> lock(mMutex);
    *out = Cap(offset);
    return kOK;
}

HRESULT CVynSwitcherMultiView::CanChangeLayout(bool* canChange) { return CapFlag(kCapChangeLayout, canChange); }
HRESULT CVynSwitcherMultiView::SupportsQuadrantLayout(bool* supported) { return CapFlag(kCapQuadrants, supported); }
HRESULT CVynSwitcherMultiView::CanRouteInputs(bool* canRoute) { return CapFlag(kCapRouteInputs, canRoute); }
HRESULT CVynSwitcherMultiView::SupportsVuMeters(bool* supported) { return CapFlag(kCapVuMeters, supported); }
HRESULT CVynSwitcherMultiView::CanToggleSafeAreaEnabled(bool* canToggle) { return CapFlag(kCapSafeArea, canToggle); }
HRESULT CVynSwitcherMultiView::SupportsProgramPreviewSwap(bool* supported) { return CapFlag(kCapSwap, supported); }

HRESULT CVynSwitcherMultiView::GetWindowCount(uint32_t* count)
{
    if (!count)
        return kNull;
    std::lock_guard<std::mutex> lock(mMutex);
    *count = mCaps[kCapWindows];
    return kOK;
}

// A constant answer, so neither the lock nor the capabilities are needed.
HRESULT CVynSwitcherMultiView::GetInputAvailabilityMask(uint32_t* mask)
{
    if (!mask)
        return kNull;
    *mask = kAvailabilityMultiView;
    return kOK;
}

HRESULT CVynSwitcherMultiView::GetLayout(uint32_t* layout)
{
    if (!layout)
        return kNull;
    std::lock_guard<std::mutex> lock(mMutex);
    // Before the first "MvPr" mLayout is 0, which is not a classic layout: the call then fails
    // without quadrants and returns 0 with them.
    if (IsClassicLayout(mLayout) || (mLayout <= 15 && Cap(kCapQuadrants))) {
        *layout = mLayout;
        return kOK;
    }
    return kFail;
}

HRESULT CVynSwitcherMultiView::SetLayout(uint32_t layout)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!Cap(kCapChangeLayout))
            return kFail;
        // Without quadrants, 12 passes, 6 gives kNotImplemented and 16 gives kInvalid. With
        // quadrants, 6 passes as well and 16 is still refused.
        if (!IsClassicLayout(layout)) {
            if (layout > 15)
                return kInvalid;
            if (!Cap(kCapQuadrants))
                return kNotImplemented;
        }
    }
    const uint8_t multiView = uint8_t(mIndex);
    // Sent after the lock is released. The last argument marks the layout as the field being
    // changed; SetProgramPreviewSwapped sends the same command with 0x02 for its own field.
    return Send<TyvAtomChangeMultiViewProperties>(
        mVideoRoot.get(),
        [&](TyvAtomChangeMultiViewProperties* a) {
            a->Set_multiview_index(multiView);
            a->Set_layout(uint8_t(layout));
        },
        uint8_t(0x01));
}

HRESULT CVynSwitcherMultiView::GetWindowInput(uint32_t window, int64_t* input)
{
    if (!input)
        return kNull;
    std::lock_guard<std::mutex> lock(mMutex);
    // Must precede the indexing below, which does no bounds check. Before capabilities arrive the
    // vector is empty and even window 0 is refused.
    if (!InRange(window))
        return kInvalid;
    *input = mWindows[window].input;
    return kOK;
}

HRESULT CVynSwitcherMultiView::SetWindowInput(uint32_t window, int64_t input)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!Cap(kCapRouteInputs))
            return kFail;
        if (!InRange(window))
            return kInvalid;
    }
    // Tests the full 64-bit id before it is cut to 16 bits for the command; without this, 65537
    // would go out as 1. The mutex is not held during the call into the root.
    if (!mVideoRoot->IsInputIdValid(input))
        return kInvalid;
    {
        // Locked again because the lock was dropped for the root call. The result 1 is not
        // negative, so a caller testing r < 0 sees no error, although no command is sent.
        std::lock_guard<std::mutex> lock(mMutex);
        // The programme and preview windows follow the buses unless quadrants can replace them.
        if (window < 2 && !Cap(kCapQuadrants))
            return 1;
    }
    const uint8_t multiView = uint8_t(mIndex);
    return Send<TyvAtomChangeMultiViewInput>(mVideoRoot.get(), [&](TyvAtomChangeMultiViewInput* a) {
        a->Set_multiview_index(multiView);
        // The cast loses nothing: InRange has passed and there are never more than 31 windows.
        a->Set_window_index(uint8_t(window));
        a->Set_input_id(uint16_t(input));
    });
}

HRESULT CVynSwitcherMultiView::CurrentInputSupportsVuMeter(uint32_t window, bool* supported)
{
    if (!supported)
        return kNull;
    std::lock_guard<std::mutex> lock(mMutex);
    // Capability comes before range here, so without VU meters even a bad window number gives
    // kFail.
    if (!Cap(kCapVuMeters))
        return kFail;
    if (!InRange(window))
        return kInvalid;
    *supported = mWindows[window].vuSupported;
    return kOK;
}

HRESULT CVynSwitcherMultiView::GetVuMeterEnabled(uint32_t window, bool* enabled)
{
    if (!enabled)
        return kNull;
    std::lock_guard<std::mutex> lock(mMutex);
    if (!Cap(kCapVuMeters))
        return kFail;
    if (!InRange(window))
        return kInvalid;
    *enabled = mVuEnabled[window];
    return kOK;
}

HRESULT CVynSwitcherMultiView::SetVuMeterEnabled(uint32_t window, bool enabled)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Range comes first here, the reverse of the getter: a bad window gives kInvalid whether
        // or not there are VU meters.
        if (!InRange(window))
            return kInvalid;
        if (!Cap(kCapVuMeters))
            return kFail;
    }
    const uint8_t multiView = uint8_t(mIndex);
    return Send<TyvAtomSetMultiViewVuMeterEnabled>(mVideoRoot.get(), [&](TyvAtomSetMultiViewVuMeterEnabled* a) {
        a->Set_multiview_index(multiView);
        a->Set_window_index(uint8_t(window));
        a->Set_enabled(enabled ? 1 : 0);
    });
}

HRESULT CVynSwitcherMultiView::CanAdjustVuMeterOpacity(bool* canAdjust)
{
    if (!canAdjust)
        return kNull;
    uint32_t product = 0;
    // Asked before mMutex is taken, so the root is not called under this lock. A failure is passed
    // on as it is and *canAdjust stays unwritten.
    HRESULT r = mVideoRoot->GetProductId(&product);
    if (r < 0)
        return r;
    std::lock_guard<std::mutex> lock(mMutex);
    *canAdjust = !VynProducts::IsFixedVuOpacityProduct(product) && Cap(kCapVuMeters);
    return kOK;
}

HRESULT CVynSwitcherMultiView::GetVuMeterOpacity(double* opacity)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The capability is tested before the pointer, so a null pointer on a multiview without VU
    // meters gives kFail, not kNull.
    if (!Cap(kCapVuMeters))
        return kFail;
    if (!opacity)
        return kNull;
    *opacity = mOpacity / 100.0;
    return kOK;
}

HRESULT CVynSwitcherMultiView::SetVuMeterOpacity(double opacity)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!Cap(kCapVuMeters))
            return kFail;
    }
    const uint8_t multiView = uint8_t(mIndex);
    return Send<TyvAtomMultiViewVuMeterOpacity>(mVideoRoot.get(), [&](TyvAtomMultiViewVuMeterOpacity* a) {
        a->Set_multiview_index(multiView);
        // Out-of-range values are clamped, not refused: 1.5 is sent as 100 and -1 as 0.
        a->Set_opacity(OpacityToWire(opacity));
    });
}

HRESULT CVynSwitcherMultiView::CurrentInputSupportsSafeArea(uint32_t window, bool* supported)
{
    if (!supported)
        return kNull;
    std::lock_guard<std::mutex> lock(mMutex);
    if (!Cap(kCapSafeArea))
        return kFail;
    if (!InRange(window))
        return kInvalid;
    *supported = mWindows[window].safeAreaSupported;
    return kOK;
}

HRESULT CVynSwitcherMultiView::GetSafeAreaEnabled(uint32_t window, bool* enabled)
{
    if (!enabled)
        return kNull;
    std::lock_guard<std::mutex> lock(mMutex);
    // No capability test here: an in-range window simply reads false until an "SaMw" sets its bit.
    if (!InRange(window))
        return kInvalid;
    *enabled = mSafeAreaEnabled[window];
    return kOK;
}

HRESULT CVynSwitcherMultiView::SetSafeAreaEnabled(uint32_t window, bool enabled)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!InRange(window))
            return kInvalid;
        if (!Cap(kCapSafeArea))
            return kFail;
    }
    const uint8_t multiView = uint8_t(mIndex);
    return Send<TyvAtomMultiViewSafeArea>(mVideoRoot.get(), [&](TyvAtomMultiViewSafeArea* a) {
        a->Set_multiview_index(multiView);
        a->Set_window_index(uint8_t(window));
        a->Set_enabled(enabled ? 1 : 0);
    });
}

HRESULT CVynSwitcherMultiView::GetProgramPreviewSwapped(bool* swapped)
{
    if (!swapped)
        return kNull;
    std::lock_guard<std::mutex> lock(mMutex);
    *swapped = mSwapped;
    return kOK;
}

HRESULT CVynSwitcherMultiView::SetProgramPreviewSwapped(bool swapped)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!Cap(kCapSwap))
            return kFail;
    }
    const uint8_t multiView = uint8_t(mIndex);
    return Send<TyvAtomChangeMultiViewProperties>(
        mVideoRoot.get(),
        [&](TyvAtomChangeMultiViewProperties* a) {
            a->Set_multiview_index(multiView);
            a->Set_program_preview_swapped(swapped ? 1 : 0);
        },
        uint8_t(0x02));
}

// ---------------------------------------------------------------------------------------------
// State

void CVynSwitcherMultiView::Notify(uint32_t event, int32_t window)
{
    // Call this with mMutex released. A subscriber may call a getter from inside the callback, and
    // the getter takes the same non-recursive mutex. A window of -1 means the event concerns the
    // whole multiview.
    mSubscribers.NotifyAll([&](IVynSwitcherMultiViewCallback* cb) { cb->Notify(event, window); });
}

void CVynSwitcherMultiView::HandleRoutedAtom(uint32_t code, void* atom)
{
    const uint8_t* p = static_cast<const uint8_t*>(atom);
    switch (code) {
    case VynFourCC("_MvC"): HandleCapabilities(p); break;
    case VynFourCC("MvPr"): HandleProperties(p); break;
    case VynFourCC("MvIn"): HandleInput(p); break;
    // "VuMC" and "SaMw" have the same layout, a window at byte 9 and a flag at 10, so one handler
    // serves both and the bool picks the target.
    case VynFourCC("VuMC"): HandleWindowBit(p, true); break;
    case VynFourCC("SaMw"): HandleWindowBit(p, false); break;
    case VynFourCC("VuMo"): HandleOpacity(p); break;
    default: break;
    }
}

void CVynSwitcherMultiView::HandleCapabilities(const uint8_t* atom)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The first accepted message wins, so the vectors are never resized under a window number
    // already checked. Counts of 32 or more are refused to keep 1u << window within 32 bits. A
    // refused message does not set the flag, so a later one can still be accepted.
    if ((mReceived & kReceivedCaps) || atom[kCapWindows] >= 32)
        return;
    mReceived |= kReceivedCaps;
    // Copies from the start of the message, so the kCap offsets index mCaps directly.
    std::memcpy(mCaps, atom, sizeof mCaps);
    const size_t n = atom[kCapWindows];
    mWindows.resize(n);
    mVuEnabled.resize(n, false);
    mSafeAreaEnabled.resize(n, false);
}

void CVynSwitcherMultiView::HandleProperties(const uint8_t* atom)
{
    bool layoutChanged, swapChanged;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mReceived |= kReceivedProperties;
        // Compared before storing. A first message that carries layout 0 equals the initial value
        // and raises no layout event.
        layoutChanged = mLayout != atom[9];
        swapChanged = mSwapped != (atom[10] != 0);
        mLayout = atom[9];
        mSwapped = atom[10] != 0;
    }
    if (layoutChanged)
        Notify(VynFourCC("lotC"), -1);
    if (swapChanged)
        Notify(VynFourCC("ppsC"), -1);
}

void CVynSwitcherMultiView::HandleInput(const uint8_t* atom)
{
    const uint8_t window = atom[9];
    Window now{Get16(atom, 10), atom[12] != 0, atom[13] != 0};
    Window old;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Input messages that arrive before the capabilities are dropped here, because no window
        // exists yet.
        if (!InRange(window))
            return;
        old = mWindows[window];
        mWindows[window] = now;
        // One bit per window: window 3 sets 0x8. IsValid compares the sum of these bits with the
        // full mask.
        mInputsReceived |= 1u << window;
    }
    // Uses the copies taken under the lock, so the events can be raised without it. One message
    // may raise up to three events, one for each field that differs.
    if (old.input != now.input)
        Notify(VynFourCC("wdwC"), window);
    if (old.vuSupported != now.vuSupported)
        Notify(VynFourCC("vmsC"), window);
    if (old.safeAreaSupported != now.safeAreaSupported)
        Notify(VynFourCC("sasC"), window);
}

void CVynSwitcherMultiView::HandleWindowBit(const uint8_t* atom, bool vu)
{
    const uint8_t window = atom[9];
    const bool enabled = atom[10] != 0;
    bool changed;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!InRange(window))
            return;
        std::vector<bool>& bits = vu ? mVuEnabled : mSafeAreaEnabled;
        // Read the old bit before the next statement overwrites it, or no change would ever be
        // seen.
        changed = bits[window] != enabled;
        bits[window] = enabled;
        (vu ? mVuReceived : mSafeAreaReceived) |= 1u << window;
    }
    if (changed)
        Notify(vu ? VynFourCC("vmeC") : VynFourCC("saeC"), window);
}

void CVynSwitcherMultiView::HandleOpacity(const uint8_t* atom)
{
    bool changed;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        changed = mOpacity != atom[9];
        mOpacity = atom[9];
        mReceived |= kReceivedOpacity;
    }
    if (changed)
        Notify(VynFourCC("vmoC"), -1);
}

bool CVynSwitcherMultiView::IsValid()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!(mReceived & kReceivedCaps))
        return false;
    const bool vu = Cap(kCapVuMeters);
    // 7 with VU meters and 3 without, so opacity is waited for just where the multiview has
    // meters.
    const uint8_t expected = kReceivedCaps | kReceivedProperties | (vu ? kReceivedOpacity : 0);
    if (mReceived != expected)
        return false;
    // For 10 windows this is 0x3FF. With no windows it is 0, and the empty masks match at once.
    const uint32_t all = LowBits(mWindows.size());
    if (mInputsReceived != all)
        return false;
    if (vu && mVuReceived != all)
        return false;
    // Safe-area bits are demanded just when the capability is present; otherwise the answer does
    // not depend on them.
    if (Cap(kCapSafeArea) && mSafeAreaReceived != all)
        return false;
    return true;
}
