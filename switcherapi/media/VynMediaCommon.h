// Shared pieces of the media-pool objects: the object mutex, outgoing messages built from the
// catalogue's classes, strings from message bytes, and the lock protocol and transfer
// bookkeeping that the stills store and every clip run on their own store id.
#pragma once

#include "CVynSwitcher.h"
#include "VynCommon.h"
#include "VynObjectHelpers.h"
#include "VynSwitcherMediaAPI.h"
#include "WireAtom.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <pthread.h>
#include <string>

namespace vyn_media {


using vyn_wire::HostU16;
using vyn_wire::U8;

// The total size of a received message (host order, offset 0).
inline uint16_t AtomSize(const void* atom) { return HostU16(atom, 0); }

using MutexLock = vyn_object::ScopedLock;

using vyn_object::TextField;

// Builds one outgoing message of catalogue class A zero-filled (with its change mask, when it
// has one), lets fill set its fields (host order) and queues it through the root.
template <class A, class Fill, class... Mask> HRESULT Send(CVynSwitcher* root, Fill&& fill, Mask... mask)
{
    return vyn_object::SendOutgoing<A>(root, fill, mask...);
}

// A new string of exactly n bytes of UTF-8 (null when they are not valid UTF-8).
CFStringRef StringFromBytes(const uint8_t* bytes, size_t n);
using vyn_object::FieldBytes;
using vyn_object::StringFromField;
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
    // Sends the request (under the mutex) and keeps the callback when it went out.
    HRESULT Request(IVynSwitcherLockCallback* cb, const std::function<HRESULT()>& send);
    // "LOCK" for this store: 1 asks for the lock, 0 gives it back.
    HRESULT SendLock(uint8_t lock);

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
        mOwner->EndTransfer(VynFourCC("cmpt"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TransferFailed() override
    {
        mOwner->EndTransfer(VynFourCC("fail"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TransferCancelled() override
    {
        mOwner->EndTransfer(VynFourCC("cncl"));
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

// A transfer object made without exceptions escaping: null with r set when it cannot be made.
template <class T, class... Args> T* NewTransfer(HRESULT& r, Args... args)
{
    T* t = nullptr;
    try {
        t = new (std::nothrow) T(args...);
        r = t ? S_OK : E_OUTOFMEMORY;
    } catch (...) {
        r = E_FAIL;
    }
    return t;
}

// The steps that a store's transfer slots share: a transfer is made with the owner's mutex
// released, checked again and reserved in its slot, prepared (uploads) and queued with the
// store's transfer callback; the progress of the current transfer. Every slot holds one
// reference to its transfer. The owner's mutex guards the slots and the progress.
class StoreTransfers {
public:
    StoreTransfers(pthread_mutex_t* mutex, StoreTransferCallback::Owner* owner) : mMutex(mutex), mCallback(owner) {}
    StoreTransfers(const StoreTransfers&) = delete;
    StoreTransfers& operator=(const StoreTransfers&) = delete;

    // Puts a newly made transfer in its slot when the repeated check passes (lock held); on
    // failure the lock is released and the transfer dropped.
    template <class T, class Check> HRESULT Reserve(T*& slot, T* transfer, HRESULT made, Check checkLocked, MutexLock& lock)
    {
        if (!transfer)
            return made;
        HRESULT r = checkLocked();
        if (r != S_OK) {
            lock.Unlock();
            transfer->Release();
            return r;
        }
        slot = transfer;
        return S_OK;
    }

    // Queues the reserved transfer (lock held); on failure the slot is cleared, the lock
    // released and the slot's reference dropped.
    template <class T> HRESULT QueueLocked(T*& slot, T* transfer, MutexLock& lock)
    {
        transfer->AddCallback(&mCallback);
        HRESULT r = transfer->Queue();
        if (r != S_OK) {
            transfer->RemoveCallback(&mCallback);
            slot = nullptr;
            lock.Unlock();
            transfer->Release();
        }
        return r;
    }

    // After the unlocked preparation of a reserved upload that holds one extra reference
    // (dropped here): queues it unless a cancel took the reservation meanwhile.
    template <class T> HRESULT FinishUpload(T*& slot, T* upload, HRESULT prepared)
    {
        HRESULT r = prepared;
        MutexLock lock(mMutex);
        if (slot != upload) { // cancelled meanwhile: nothing left to queue
            if (r == S_OK)
                r = E_FAIL;
            lock.Unlock();
        } else if (r != S_OK) {
            slot = nullptr;
            lock.Unlock();
            upload->Release();
        } else {
            r = QueueLocked(slot, upload, lock); // drops the reservation's reference on failure
            lock.Unlock();
        }
        upload->Release();
        return r;
    }

    // Empties the slots and resets the progress (lock held).
    template <class... T> void DetachLocked(T*&... slots)
    {
        (Detach(slots), ...);
        mProgress = 0;
    }

    // Cancels whatever the slots hold (outside the lock) and empties them.
    template <class... T> void CancelAll(T*&... slots)
    {
        IVynSwitcherTransfer* transfers[] = {nullptr, nullptr, nullptr, nullptr};
        static_assert(sizeof...(T) <= 4, "at most four slots");
        {
            MutexLock lock(mMutex);
            size_t i = 0;
            ((transfers[i++] = slots), ...);
            for (IVynSwitcherTransfer* t : transfers)
                if (t)
                    t->AddRef();
        }
        for (IVynSwitcherTransfer* t : transfers)
            if (t)
                t->Cancel();
        {
            MutexLock lock(mMutex);
            DetachLocked(slots...);
        }
        for (IVynSwitcherTransfer* t : transfers)
            if (t)
                t->Release();
    }

    void SetProgress(double progress)
    {
        MutexLock lock(mMutex);
        mProgress = progress;
    }
    HRESULT GetProgress(double* progress) const
    {
        if (!progress)
            return E_POINTER;
        MutexLock lock(mMutex);
        *progress = mProgress;
        return S_OK;
    }

private:
    template <class T> void Detach(T*& slot)
    {
        if (slot) {
            slot->RemoveCallback(&mCallback);
            slot->Release();
            slot = nullptr;
        }
    }

    pthread_mutex_t* const mMutex;
    StoreTransferCallback mCallback;
    double mProgress = 0;
};

// Lookup of the older interface versions of the media objects (served by the adapters of another
// part): the adapter for iid of the current object with one reference added, or null.
using MediaAdapterLookup = IUnknown* (*)(IUnknown* current, REFIID iid);
void SetMediaAdapterLookup(MediaAdapterLookup lookup);
IUnknown* LookupMediaAdapter(IUnknown* current, REFIID iid);

} // namespace vyn_media
