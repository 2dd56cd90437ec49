#include "TransferLock.h"

#include "QueuedCall.h"

#include <QThread>

TransferLock::TransferLock() = default;

TransferLock::~TransferLock() = default;

HRESULT STDMETHODCALLTYPE TransferLock::QueryInterface(REFIID, LPVOID* out)
{
    if (out)
        *out = nullptr;
    return HRESULT(0x80000008);
}

ULONG STDMETHODCALLTYPE TransferLock::AddRef()
{
    return ULONG(m_refs.fetch_add(1, std::memory_order_relaxed) + 1);
}

ULONG STDMETHODCALLTYPE TransferLock::Release()
{
    const int32_t left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        if (QThread::currentThread() == thread())
            delete this;
        else
            ixor::invokeQueued(this, [this] { delete this; });
    }
    return ULONG(left);
}

HRESULT STDMETHODCALLTYPE TransferLock::Obtained()
{
    // Emitted on the lock's own thread, where its receivers live: Qt then neither copies the
    // argument across threads nor frees a dropped receiver's connection on the library's thread.
    ixor::runOnThreadOf(this, [lock = COMPtr<TransferLock>(this)] { emit lock->obtained(lock); });
    return 0;
}
