// Shared pieces of the video objects: the cached message with its lock, notification of changed
// fields outside every lock, and the outgoing-atom helpers.
#pragma once

#include "CallbackList.h"
#include "TyvAtom.h"
#include "VynVideoRoot.h"
#include "WireAtom.h"

#include <cstring>
#include <mutex>

namespace vyn_video {

constexpr HRESULT kOK = 0;
constexpr HRESULT kInvalid = static_cast<HRESULT>(0x80000003);
constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80000004);
constexpr HRESULT kNull = static_cast<HRESULT>(0x80000005);
constexpr HRESULT kFail = static_cast<HRESULT>(0x80000008);

inline uint16_t Get16(const uint8_t* p, size_t offset)
{
    uint16_t v;
    std::memcpy(&v, p + offset, 2);
    return v;
}

// A field of a cached state message that is compared on arrival and notified when it changed.
struct Watched {
    uint8_t offset;
    uint8_t width; // 1, 2 or 4 (host order)
    uint32_t event;
};

inline uint32_t Get32(const uint8_t* p, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}

inline uint32_t FieldValue(const uint8_t* atom, const Watched& w)
{
    switch (w.width) {
    case 4:
        return Get32(atom, w.offset);
    case 2:
        return Get16(atom, w.offset);
    default:
        return atom[w.offset];
    }
}

// Sends an outgoing atom built with vyn_wire::WireAtom.
inline HRESULT Send(VynVideoRoot* root, const vyn_wire::WireAtom& atom)
{
    return root ? root->SendAtom(atom.Bytes()) : kFail;
}

// Keeps a parameter out of template argument deduction (the field setter decides the type).
template <class T> struct NoDeduceType {
    using type = T;
};
template <class T> using NoDeduce = typename NoDeduceType<T>::type;

// Builds one message of catalogue class A zero-filled (with its change mask, when it has one),
// lets fill set its fields (host order), converts it to network order and queues it.
template <class A, class Fill, class... Mask> HRESULT Send(VynVideoRoot* root, Fill&& fill, Mask... mask)
{
    if (!root)
        return kFail;
    TyvOutgoingAtom<A> out(mask...);
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    fill(out.Get());
    return root->SendAtom(reinterpret_cast<const uint8_t*>(out.PrepareForNetwork()));
}

inline HRESULT CheckRate(uint32_t frames) { return frames > 255 ? kInvalid : kOK; }

// Clip and gain: scaled by 1000, rounded, then clamped to 0-1000. NaN is refused.
inline bool ToThousandths(double x, uint16_t& out);

} // namespace vyn_video

#include "VynConversions.h"

namespace vyn_video {
inline bool ToThousandths(double x, uint16_t& out)
{
    if (VynIsNaN(x))
        return false;
    int32_t v = RoundDoubleToInt(x * 1000.0);
    out = static_cast<uint16_t>(v < 0 ? 0 : (v > 1000 ? 1000 : v));
    return true;
}
// Levels: clamped to 0.0-1.0, scaled by 10000 and rounded. NaN is refused.
inline bool ToLevel(double x, uint16_t& out)
{
    if (VynIsNaN(x))
        return false;
    out = static_cast<uint16_t>(VynScaleFraction(x, 10000.0));
    return true;
}

// The state cache of one message kind: the whole message (host order) under a mutex.
template <size_t Size> class StateCache {
public:
    // Stores the message and hands back the previous copy.
    void Store(const void* atom, uint8_t (&old)[Size])
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::memcpy(old, mBytes, Size);
        std::memcpy(mBytes, atom, Size);
        mReceived = true;
    }
    template <class Fn> auto Read(Fn&& fn)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return fn(static_cast<const uint8_t*>(mBytes));
    }
    uint8_t U8(size_t offset)
    {
        return Read([offset](const uint8_t* p) { return p[offset]; });
    }
    uint16_t U16(size_t offset)
    {
        return Read([offset](const uint8_t* p) { return Get16(p, offset); });
    }
    int16_t S16(size_t offset) { return static_cast<int16_t>(U16(offset)); }
    uint32_t U32(size_t offset)
    {
        return Read([offset](const uint8_t* p) { return Get32(p, offset); });
    }
    int32_t S32(size_t offset) { return static_cast<int32_t>(U32(offset)); }
    // The cached message seen as its catalogue class, under the lock.
    template <class A, class Fn> auto ReadAs(Fn&& fn)
    {
        static_assert(sizeof(A) <= Size, "the cache holds the whole message");
        return Read([&fn](const uint8_t* p) { return fn(reinterpret_cast<const A*>(p)); });
    }
    // A field of the cached message, read through its catalogue class's getter.
    template <class A, class R> R Get(R (A::*get)() const)
    {
        static_assert(sizeof(A) <= Size, "the cache holds the whole message");
        return Read([get](const uint8_t* p) { return (reinterpret_cast<const A*>(p)->*get)(); });
    }
    bool Received()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mReceived;
    }

private:
    std::mutex mMutex;
    uint8_t mBytes[Size] = {};
    bool mReceived = false;
};

// Stores a state message and notifies, in table order, each watched field that changed.
template <size_t Size, class Callback, size_t N>
void StoreAndNotify(StateCache<Size>& cache, const void* atom, CallbackList<Callback>& subscribers,
                    const Watched (&watched)[N], bool always = false)
{
    uint8_t old[Size];
    cache.Store(atom, old);
    const uint8_t* now = static_cast<const uint8_t*>(atom);
    for (const Watched& w : watched)
        if (always || FieldValue(old, w) != FieldValue(now, w))
            subscribers.NotifyAll([&](Callback* cb) { cb->Notify(w.event); });
}

template <class Callback> void NotifyEvent(CallbackList<Callback>& subscribers, uint32_t event)
{
    subscribers.NotifyAll([event](Callback* cb) { cb->Notify(event); });
}

} // namespace vyn_video
