// The root's transfer queue: runs the transfers of one connection one at a time on its own
// thread and routes the switcher's file-transfer messages to them by transfer id.
#pragma once

#include "TyvAtom.h"
#include "VynFeature.h"
#include "VynSwitcherTransferAPI.h"

#include <atomic>
#include <list>
#include <pthread.h>

class CVynSwitcher;
class CVynSwitcherTransfer;

class TransferQueue final : public IUnknown, public VynFeature {
public:
    // Throws when the mutex, the condition variable or the thread cannot be made.
    explicit TransferQueue(const VynFeatureArgs& args);
    ~TransferQueue() override;

    // The queue of a root (null without one).
    static TransferQueue* Of(CVynSwitcher* root);

    // Time without a message for a begun transfer after which it fails (default 10 s; the
    // environment variable IXOR_TRANSFER_TIMEOUT_MS overrides the default).
    static void SetInactivityLimitMs(int ms);
    static int InactivityLimitMs();

    // IUnknown: the root's count.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // VynFeature
    IUnknown* GetUnknown() override { return this; }
    void HandleRoutedAtom(uint32_t code, void* atom) override;
    void StopThreads() override;
    void ConnectionLost() override;

    HRESULT QueueTransfer(IVynSwitcherTransfer* transfer);
    HRESULT RemoveTransfer(IVynSwitcherTransfer* transfer);
    HRESULT CancelTransfer(IVynSwitcherTransfer* transfer);

    virtual void HandleAtomFileTransferCanDownload(TyvAtomFileTransferCanDownload* atom);
    virtual void HandleAtomFileTransferError(TyvAtomFileTransferError* atom);
    virtual void HandleAtomFileTransferComplete(TyvAtomFileTransferComplete* atom);
    virtual void HandleAtomFileTransferData(TyvAtomFileTransferData* atom);

    // The queued transfer with the id (the last in queue order), with a reference; or null.
    CVynSwitcherTransfer* FindActiveTransfer(uint16_t id);
    void KickThread();
    size_t CountForTesting();
    // Test seam: while `result` is a failure, QueueTransfer refuses every transfer with it.
    void RefuseForTesting(HRESULT result) { mRefusal = result; }

private:
    static void* ThreadMain(void* self);
    void Run();
    void KickThreadMutexHeld();
    // Unlinks (mutex held); the transfer whose queue reference the caller must release, or null.
    CVynSwitcherTransfer* UnlinkMutexHeld(CVynSwitcherTransfer* t);
    // Waits until `deadline` (monotonic microseconds; 0 = no limit) unless the queue changed.
    void WaitMutexHeld(uint64_t seen, int64_t deadline);

    std::list<CVynSwitcherTransfer*> mTransfers;
    pthread_mutex_t mMutex;
    pthread_cond_t mCondition;
    uint64_t mGeneration = 0;
    std::atomic<HRESULT> mRefusal{S_OK};
    bool mStop = false;
    bool mRunning = false;
    pthread_t mThread{};
};

// Plugs the transfer queue into the root's feature factory and the input labels into the queue.
// The library does this when it is loaded; tests linking the static parts call it first.
void VynInstallTransferFeatures();
