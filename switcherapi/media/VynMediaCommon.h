// Shared pieces of the media-pool objects: the object mutex, outgoing messages built in wire
// order with text fields, strings from message bytes, and the lock protocol and transfer
// bookkeeping that the stills store and every clip run on their own store id.
#pragma once

#include "CVynSwitcher.h"
#include "VynCommon.h"
#include "VynSwitcherMediaAPI.h"
#include "WireAtom.h"

#include <cstdint>
#include <cstring>
#include <pthread.h>
#include <string>

namespace vyn_media {

constexpr uint32_t C(const char (&s)[5]) { return VynFourCC(s); }

using vyn_wire::HostU16;
using vyn_wire::U8;

// The total size of a received message (host order, offset 0).
inline uint16_t AtomSize(const void* atom) { return HostU16(atom, 0); }

class MutexLock {
public:
    explicit MutexLock(pthread_mutex_t* m) : mMutex(m) { pthread_mutex_lock(mMutex); }
    ~MutexLock() { Unlock(); }
    void Unlock()
    {
        if (mMutex) {
            pthread_mutex_unlock(mMutex);
            mMutex = nullptr;
        }
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    pthread_mutex_t* mMutex;
};

// An outgoing message of at most 96 bytes, zero-filled, fields big-endian.
class Wire {
public:
    Wire(uint16_t size, uint32_t code) : mSize(size)
    {
        std::memset(mBytes, 0, sizeof mBytes);
        U16(0, size);
        U32(4, code);
    }
    Wire& U8(size_t o, uint8_t v)
    {
        mBytes[o] = v;
        return *this;
    }
    Wire& U16(size_t o, uint16_t v)
    {
        mBytes[o] = uint8_t(v >> 8);
        mBytes[o + 1] = uint8_t(v);
        return *this;
    }
    Wire& U32(size_t o, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            mBytes[o + i] = uint8_t(v >> (24 - 8 * i));
        return *this;
    }
    // The text as UTF-8 cut at a character boundary to the field; terminated only when shorter.
    Wire& Text(size_t o, size_t width, CFStringRef text);
    const uint8_t* Bytes() const { return mBytes; }
    uint16_t Size() const { return mSize; }

private:
    uint8_t mBytes[96];
    uint16_t mSize;
};

inline HRESULT Send(CVynSwitcher* root, const Wire& w) { return root ? root->DoQuickSendAtom(w.Bytes()) : E_FAIL; }

// A new string of exactly n bytes of UTF-8 (null when they are not valid UTF-8).
CFStringRef StringFromBytes(const uint8_t* bytes, size_t n);
// A new string of a fixed text field: at most width bytes, up to the first NUL.
CFStringRef StringFromField(const uint8_t* field, size_t width);
// The bytes of a fixed text field up to the first NUL.
std::string FieldBytes(const uint8_t* field, size_t width);
CFStringRef NewEmptyString();
CFStringRef CopyString(CFStringRef s);
std::string Utf8(CFStringRef s);

inline bool SameHash(const VynSwitcherHash& a, const uint8_t* b) { return std::memcmp(a.data, b, 16) == 0; }
inline bool IsZeroHash(const VynSwitcherHash& h)
{
    static const uint8_t zero[16] = {};
    return std::memcmp(h.data, zero, 16) == 0;
}

// The client side of one store's lock ("LOCK", "PLCK", "LKOB", "LKST"). The owner's mutex
// guards it; subscribers are told of the busy state through NotifyLockState.
class StoreLock {
public:
    StoreLock(CVynSwitcher* root, pthread_mutex_t* mutex, uint16_t store) : mRoot(root), mMutex(mutex), mStore(store)
    {
    }
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    HRESULT Lock(IVynSwitcherLockCallback* cb);
    HRESULT PriorityLock(IVynSwitcherLockCallback* cb, uint16_t stillIndex, bool flag);
    HRESULT Unlock(IVynSwitcherLockCallback* cb);
    // "LKOB" for this store (the store id already matched).
    void HandleObtained();
    // "LKST" for this store: records the busy flag (mutex held by the caller).
    void SetBusyLocked(bool busy) { mBusy = busy; }
    bool BusyLocked() const { return mBusy; }
    bool HeldLocked() const { return mHeld; }
    uint16_t Store() const { return mStore; }

private:
    HRESULT Request(IVynSwitcherLockCallback* cb, const Wire& w);

    CVynSwitcher* const mRoot;
    pthread_mutex_t* const mMutex;
    const uint16_t mStore;
    IVynSwitcherLockCallback* mCallback = nullptr;
    bool mHeld = false;
    bool mBusy = false;
};

// The transfer engine's view of a store: forwards its reports to the owner. Counts nothing.
class StoreTransferCallback final : public IVynSwitcherTransferCallback {
public:
    class Owner {
    public:
        virtual void EndTransfer(uint32_t event) = 0;
        virtual void SetProgress(double progress) = 0;

    protected:
        ~Owner() = default;
    };
    explicit StoreTransferCallback(Owner* owner) : mOwner(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        if (out)
            *out = nullptr;
        return E_FAIL;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE TransferComplete() override
    {
        mOwner->EndTransfer(C("cmpt"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TransferFailed() override
    {
        mOwner->EndTransfer(C("fail"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TransferCancelled() override
    {
        mOwner->EndTransfer(C("cncl"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TransferProgress(double progress) override
    {
        mOwner->SetProgress(progress);
        return S_OK;
    }

private:
    Owner* const mOwner;
};

// Lookup of the older interface versions of the media objects (served by the adapters of another
// part): the adapter for iid of the current object with one reference added, or null.
using MediaAdapterLookup = IUnknown* (*)(IUnknown* current, REFIID iid);
void SetMediaAdapterLookup(MediaAdapterLookup lookup);
IUnknown* LookupMediaAdapter(IUnknown* current, REFIID iid);

} // namespace vyn_media
