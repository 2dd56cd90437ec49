// The stills store of the media pool (store id 0): one slot per still with validity, name and
// hash from "MPfe", the store's lock, at most one still upload or download at a time, and the
// still-capture object when the switcher has one. A member of the media pool; its references
// go to the root.
#pragma once

#include "CVynSwitcherStillCapture.h"
#include "CVynSwitcherMediaAdapters.h"
#include "CallbackList.h"
#include "VynMediaCommon.h"

#include <memory>
#include <vector>

class CVynSwitcherMediaPool;
class CVynSwitcherTransferUploadFrame;
class CVynSwitcherTransferDownloadFrame;

class CVynSwitcherStills final : public IVynSwitcherStillsPrivate, private vyn_media::StoreTransferCallback::Owner {
public:
    // Throws when the mutex cannot be made.
    CVynSwitcherStills(CVynSwitcher* root, CVynSwitcherMediaPool* pool);
    ~CVynSwitcherStills() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetCount(uint32_t* count) override;
    HRESULT STDMETHODCALLTYPE IsValid(uint32_t index, bool* valid) override;
    HRESULT STDMETHODCALLTYPE GetName(uint32_t index, CFStringRef* name) override;
    HRESULT STDMETHODCALLTYPE SetName(uint32_t index, CFStringRef name) override;
    HRESULT STDMETHODCALLTYPE GetHash(uint32_t index, VynSwitcherHash* hash) override;
    HRESULT STDMETHODCALLTYPE SetInvalid(uint32_t index) override;
    HRESULT STDMETHODCALLTYPE Lock(IVynSwitcherLockCallback* cb) override { return mLock.Lock(cb); }
    HRESULT STDMETHODCALLTYPE Unlock(IVynSwitcherLockCallback* cb) override { return mLock.Unlock(cb); }
    HRESULT STDMETHODCALLTYPE Upload(uint32_t index, CFStringRef name, IVynSwitcherFrame* frame) override;
    HRESULT STDMETHODCALLTYPE Download(uint32_t index) override;
    HRESULT STDMETHODCALLTYPE CancelTransfer() override;
    HRESULT STDMETHODCALLTYPE GetProgress(double* progress) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherStillsCallback* cb) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherStillsCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE PriorityLock(IVynSwitcherLockCallback* cb, uint32_t stillIndex) override
    {
        return mLock.PriorityLock(cb, uint16_t(stillIndex), false);
    }

    // From the media pool, on the dispatch thread (host order).
    void HandleAtomCapabilitiesMediaPlayer(const void* atom);
    void HandleAtomMediaPlayerImageFrameEntry(const void* atom);
    void HandleAtomMediaPoolLockObtained(const void* atom);
    void HandleAtomMediaPoolLockStatus(const void* atom);
    void HandleAtomStillCaptureAvailability(const void* atom);
    bool IsStoreValid();

private:
    struct Slot {
        bool valid = false;
        CFStringRef name = nullptr;
        VynSwitcherHash hash = {};
    };
    enum : uint32_t { kValidCaps = 1, kValidEntry = 2, kValidLock = 4 };

    void EndTransfer(uint32_t event) override;
    void SetProgress(double progress) override;
    void Notify(uint32_t event, IVynSwitcherFrame* frame, int index);
    void AnnounceLockState();
    void DetachTransfersLocked();
    HRESULT CheckTransferLocked(uint32_t index) const;

    CVynSwitcher* const mRoot;
    CVynSwitcherMediaPool* const mPool;
    pthread_mutex_t mMutex;
    std::vector<Slot> mSlots;
    bool mHasCaps = false;
    bool mCaptureFlag = false;
    uint32_t mValid = 0;
    vyn_media::StoreLock mLock;
    vyn_media::StoreTransfers mTransfers;
    CVynSwitcherTransferUploadFrame* mUpload = nullptr;
    CVynSwitcherTransferDownloadFrame* mDownload = nullptr;
    std::unique_ptr<CVynSwitcherStillCapture> mCapture;
    CallbackList<IVynSwitcherStillsCallback> mSubscribers;
    CVynSwitcherStills_v4_0 mCompat_v4_0{this}; // the earlier stills interface
};
