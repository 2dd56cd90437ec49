// Pieces shared by the Veltrix audio objects: where a change message goes (straight to the root
// for the mixer's own objects, through the source for a source's objects), building a change
// message from (offset, width, value) triples, reading fields of a cached message, and the
// cached-message core that every object holds (mutex, valid mask, subscribers, the last message).
#pragma once

#include "CVynSwitcherVeltrixAudioUtil.h"
#include "CallbackList.h"
#include "VynAudioCommon.h"

#include <cstring>
#include <initializer_list>
#include <new>

class CVynSwitcherVeltrixAudioSource;

namespace vyn_veltrix {

using vyn_audio::Lock;

// Where an object's messages go. A source's objects also address their messages with the input
// id (low 16 bits) and the source id.
struct Link {
    CVynSwitcher* root = nullptr;
    CVynSwitcherVeltrixAudioSource* source = nullptr;
    int64_t inputId = 0;
    int64_t sourceId = 0;

    // Root: DoQuickSendAtom; source: the source's DoQuickSendAtomIfActive (E_FAIL once inactive).
    HRESULT Send(const void* wireAtom) const;
};

struct WireValue {
    uint16_t offset;
    uint8_t width;
    uint64_t value;
};

// Builds A zero-filled (with its change mask, when it has one), stores each value in host order at
// its offset, converts to network order and sends it along the link.
template <class A, class... Mask>
HRESULT Send(const Link& link, std::initializer_list<WireValue> values, Mask... mask)
{
    TyvOutgoingAtom<A> out(mask...);
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    uint8_t* p = reinterpret_cast<uint8_t*>(out.Get());
    for (const WireValue& v : values)
        if (v.offset + v.width <= A::kFixedSize)
            TyvStoreHostUnsigned(p + v.offset, v.width, v.value);
    return link.Send(out.PrepareForNetwork());
}

// The same with a source's input id at `idOffset` and its source id at 16.
template <class A, class... Mask>
HRESULT SendAddressed(const Link& link, uint16_t idOffset, WireValue v, Mask... mask)
{
    return Send<A>(link, {{idOffset, 2, uint64_t(link.inputId) & 0xFFFF}, {16, 8, uint64_t(link.sourceId)}, v},
                   mask...);
}

// A field of a cached host-order message, sign-extended when signed.
inline int64_t ReadField(const uint8_t* cache, uint16_t offset, uint8_t width, bool isSigned)
{
    const uint64_t u = TyvLoadHostUnsigned(cache + offset, width);
    if (!isSigned || width >= 8)
        return static_cast<int64_t>(u);
    const unsigned shift = 64 - 8 * width;
    return static_cast<int64_t>(u << shift) >> shift;
}

// A watched field: a change of its bytes notifies the event.
struct Watch {
    uint16_t offset;
    uint8_t width;
    uint32_t event;
};

// Cached state of one object: mutex and valid mask, subscribers, and the last state message of
// Size bytes (zero-filled until it arrives).
template <class Callback, size_t Size> class Core {
public:
    bool Init() { return mState.InitMutex(); }

    // Copies the message under the mutex (its size is the parser's, at least Size), sets the bit,
    // then notifies every watched field that changed, in order.
    template <size_t N> void Apply(const void* atom, uint32_t validBit, const Watch (&watch)[N])
    {
        uint8_t old[Size];
        {
            Lock lock(mState.Mutex());
            std::memcpy(old, mCache, Size);
            std::memcpy(mCache, atom, Size);
            mState.SetValid(validBit);
        }
        for (const Watch& w : watch)
            if (std::memcmp(old + w.offset, static_cast<const uint8_t*>(atom) + w.offset, w.width) != 0)
                Notify(w.event);
    }
    void Apply(const void* atom, uint32_t validBit, const Watch* watch, size_t n)
    {
        uint8_t old[Size];
        {
            Lock lock(mState.Mutex());
            std::memcpy(old, mCache, Size);
            std::memcpy(mCache, atom, Size);
            mState.SetValid(validBit);
        }
        for (size_t i = 0; i < n; ++i)
            if (std::memcmp(old + watch[i].offset, static_cast<const uint8_t*>(atom) + watch[i].offset,
                            watch[i].width) != 0)
                Notify(watch[i].event);
    }
    void Apply(const void* atom, uint32_t validBit)
    {
        Lock lock(mState.Mutex());
        std::memcpy(mCache, atom, Size);
        mState.SetValid(validBit);
    }

    int64_t Read(uint16_t offset, uint8_t width, bool isSigned)
    {
        Lock lock(mState.Mutex());
        return ReadField(mCache, offset, width, isSigned);
    }

    void Notify(uint32_t event)
    {
        mSubscribers.NotifyAll([event](Callback* cb) { cb->Notify(event); });
    }

    uint32_t Valid() const { return mState.Valid(); }
    pthread_mutex_t* Mutex() { return mState.Mutex(); }

    vyn_audio::ObjectState mState;
    CallbackList<Callback> mSubscribers;
    uint8_t mCache[Size] = {};
};

// No-throw allocation and construction of T(args..., failed); null when either fails.
template <class T, class... Args> T* Create(Args&&... args)
{
    bool failed = true;
    T* object = nullptr;
    try {
        object = new (std::nothrow) T(std::forward<Args>(args)..., failed);
    } catch (...) {
        return nullptr;
    }
    if (object && failed) {
        delete object;
        return nullptr;
    }
    return object;
}

// Services of a source for its children (defined with the source).
bool SourceChannelCount(CVynSwitcherVeltrixAudioSource* source, uint32_t& channels);
bool SourceBandRange(CVynSwitcherVeltrixAudioSource* source, uint32_t range, uint32_t& minimum, uint32_t& maximum);

} // namespace vyn_veltrix
