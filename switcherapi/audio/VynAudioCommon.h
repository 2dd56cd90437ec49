// Shared pieces of the classic audio objects: value conversions between the API and protocol
// units, the object mutex, and sending one change message built on the stack.
#pragma once

#include "CVynSwitcher.h"
#include "TyvAtom.h"
#include "VynCommon.h"
#include "VynObjectHelpers.h"
#include "VynRounding.h"
#include "VynSwitcherAPI.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <pthread.h>

namespace vyn_audio {


// Protocol gain (u16, 32768 = 0 dB) to dB: 0 gives minus infinity.
double ConvertTyvGainToDecibel(uint16_t gain);
// dB to protocol gain: the linear gain is clamped to 0..65535 in floating point before rounding
// (+inf gives 65535, -inf 0). False for NaN.
bool ConvertDecibelToTyvGain(double decibel, uint16_t& gain);
// Meter level (u32, 8388607 = 0 dBFS) to dBFS: 0 gives minus infinity.
double ConvertTyvLevelToDecibelFullScale(uint32_t level);
// Balance: s16 ten-thousandths <-> -1.0..1.0 (clamped). False for NaN.
double ConvertTyvBalance(int16_t balance);
bool ConvertToTyvBalance(double balance, int16_t& out);
// Dim level: u16 ten-thousandths <-> 0.0..1.0 (clamped). False for NaN.
double ConvertTyvDimLevel(uint16_t level);
bool ConvertToTyvDimLevel(double level, uint16_t& out);

// "AMLv" is used only when its size is exactly 44 + 2N (+2 for odd N) + 16M.
bool AudioLevelsSizeIsConsistent(const void* atom);
// "AMTl" is used only when its size is exactly 10 + 3N rounded up to a multiple of 4.
bool AudioTallySizeIsConsistent(const void* atom);

// A scoped lock on an object mutex.
using Lock = vyn_object::ScopedLock;

// The mutex and valid mask every audio object holds. The mask is read without the mutex.
class ObjectState {
public:
    ObjectState() = default;
    ObjectState(const ObjectState&) = delete;
    ObjectState& operator=(const ObjectState&) = delete;

    // Whether the object's mutex exists (it is made with the state).
    bool InitMutex() { return mMutex.Ok(); }
    bool IsMutexInitialised() const { return mMutex.Ok(); }
    pthread_mutex_t* Mutex() { return mMutex.Get(); }
    void SetValid(uint32_t bit) { mValid.fetch_or(bit); }
    uint32_t Valid() const { return mValid.load(); }

private:
    vyn_object::ObjectMutex mMutex;
    std::atomic<uint32_t> mValid{0};
};

// One change message (with its change mask) or plain message: fill sets the addressing fields
// and the one selected field (host order).
template <class A, class Fill> HRESULT SendChange(CVynSwitcher* root, uint8_t mask, Fill fill)
{
    return vyn_object::SendOutgoing<A>(root, fill, mask);
}
template <class A, class Fill> HRESULT SendPlain(CVynSwitcher* root, Fill fill)
{
    return vyn_object::SendOutgoing<A>(root, fill);
}

// Copies a received message of a fixed class into a cached copy.
template <class A> void CopyAtom(A& cache, const void* atom)
{
    std::memcpy(cache.m_bytes, atom, sizeof cache.m_bytes);
}

// Answers QueryInterface for an object with one current interface (IUnknown and its own id).
template <class I> HRESULT AnswerSelf(I* self, REFIID iid, const CFUUIDBytes& ownId, LPVOID* out)
{
    if (IsIUnknown(iid) || VynIsEqualIID(iid, ownId)) {
        self->AddRef();
        *out = self;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

} // namespace vyn_audio
