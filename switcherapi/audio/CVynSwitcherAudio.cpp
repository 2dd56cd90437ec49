/*
 * Holds the bytes of one audio clip in a reference-counted object, which hands out its own buffer
 * and not a copy. The address from GetBytes is therefore good only while the caller holds a
 * reference.
 */
#include "CVynSwitcherAudio.h"

#include "VynCommon.h"

#include <new>

CVynSwitcherAudio* CVynSwitcherAudio::CreateInstance(uint32_t size)
{
    auto* audio = new (std::nothrow) CVynSwitcherAudio(size);
    if (!audio)
        return nullptr;
    // Never empty, so that even a zero-size buffer has an address to hand out.
    audio->mBytes.reset(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!audio->mBytes) {
        delete audio;
        return nullptr;
    }
    return audio;
}

HRESULT CVynSwitcherAudio::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherAudio)) {
        AddRef();
        *out = static_cast<IVynSwitcherAudio*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CVynSwitcherAudio::AddRef() { return ++mCount; }

ULONG CVynSwitcherAudio::Release()
{
    // The new count is kept in a local because the object may be gone before the return.
    ULONG n = --mCount;
    if (n == 0)
        delete this;
    return n;
}

HRESULT CVynSwitcherAudio::GetBytes(void** buffer)
{
    if (!buffer)
        return E_POINTER;
    *buffer = mBytes.get();
    return S_OK;
}
