// The lock callback a queue hands to the library with a media-pool lock request.
//
// A QObject that is also the library's IVynSwitcherLockCallback: an atomic reference count that
// starts at 1 (the creating queue's), freed after the last Release; QueryInterface always fails.
// The library calls Obtained() on its own thread; the lock then emits obtained() with a counted
// reference to itself on the lock's own thread (the waiting queue's), from its event loop, or at
// once when Obtained() is called there. The reference is registered as "COMPtr<TransferLock>". A
// queue that dropped its lock meanwhile recognises a late grant by comparing the pointer.
//
// The last Release on a thread other than the object's own hands the deletion to that thread's
// event loop.
#pragma once

#include "COMPtr.h"
#include "VynSwitcherMediaAPI.h"

#include <QMetaType>
#include <QObject>

#include <atomic>
#include <cstdint>

class TransferLock : public QObject, public IVynSwitcherLockCallback {
    Q_OBJECT
public:
    TransferLock();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Obtained() override;

    // The current count, for tests.
    int refCount() const { return m_refs.load(); }

signals:
    void obtained(COMPtr<TransferLock> lock);

private:
    ~TransferLock() override;

    std::atomic<int32_t> m_refs{1};
};

// The lock's IUnknown is not its first base, so references go through the callback interface.
template <>
struct COMPtrUnknown<TransferLock> {
    static IUnknown* get(TransferLock* p) { return static_cast<IVynSwitcherLockCallback*>(p); }
};

Q_DECLARE_METATYPE(COMPtr<TransferLock>)
