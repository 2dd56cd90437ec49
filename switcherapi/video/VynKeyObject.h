// Shared pieces of the keyer objects: the parameter-object base that forwards QueryInterface,
// AddRef and Release to its keyer, the sender of keyer change messages, and the conversions the
// keyer setters share.
#pragma once

#include "TyvAtom.h"
#include "VynConversions.h"
#include "VynVideoObject.h"

class CVynSwitcherKey;

namespace vyn_video {

// Builds a change message (mask first where the message has one), lets `fill` set the fields and
// sends it in wire order.
template <class A, class Fill, class... Mask> HRESULT SendMessage(VynVideoRoot* root, Fill&& fill, Mask... mask)
{
    if (!root)
        return kFail;
    TyvOutgoingAtom<A> out(mask...);
    if (!out.IsValid())
        return kFail;
    fill(out.Get());
    return root->SendAtom(reinterpret_cast<const uint8_t*>(out.PrepareForNetwork()));
}

// A double scaled and rounded, then clamped to [lo, hi]. False for NaN.
inline bool ScaleClamped(double x, double scale, int32_t lo, int32_t hi, int32_t& out)
{
    if (VynIsNaN(x))
        return false;
    int32_t v = RoundDoubleToInt(x * scale);
    out = v < lo ? lo : (v > hi ? hi : v);
    return true;
}
// A double clamped to [lo, hi] first, then scaled and rounded. False for NaN.
inline bool ClampScaled(double x, double lo, double hi, double scale, int32_t& out)
{
    if (VynIsNaN(x))
        return false;
    out = RoundDoubleToInt(VynClamp(x, lo, hi) * scale);
    return true;
}
// A double scaled and rounded without clamp (saturating at the 32-bit range). False for NaN.
inline bool Scaled(double x, double scale, int32_t& out)
{
    if (VynIsNaN(x))
        return false;
    out = RoundDoubleToInt(x * scale);
    return true;
}
// A size (u32 on the wire): scaled and rounded, negative sizes give 0. False for NaN.
inline bool ScaledSize(double x, double scale, uint32_t& out)
{
    int32_t v;
    if (!Scaled(x, scale, v))
        return false;
    out = v < 0 ? 0u : uint32_t(v);
    return true;
}

} // namespace vyn_video

// The parameter objects of a keyer have no identity or count of their own.
template <class Iface> class CVynKeyObjectBase : public Iface {
public:
    CVynKeyObjectBase(CVynSwitcherKey* key, VynVideoRoot* root) : mKey(key), mRoot(root) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

protected:
    uint8_t BlockIndex() const;
    uint8_t KeyIndex() const;
    CVynSwitcherKey* const mKey;
    VynVideoRoot* const mRoot;
};
