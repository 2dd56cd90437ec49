// One clip of the media pool (store id clip index + 1): name, validity and frame count from
// "MPCS", one validity flag and hash per frame slot ("MPfe", "MPfM"), the audio track ("MPAS"),
// the store's lock, and at most one frame or audio transfer at a time. Owned by the media pool;
// its references go to the root.
#pragma once

#include "CVynSwitcherMediaAdapters.h"
#include "CallbackList.h"
#include "VynFeature.h"
#include "VynMediaCommon.h"

#include <functional>
#include <vector>

class CVynSwitcherMediaPool;
class CVynSwitcherTransferUploadFrame;
class CVynSwitcherTransferDownloadFrame;
class CVynSwitcherTransferUploadAudio;
class CVynSwitcherTransferDownloadAudio;

// VynFeature lets the pool and the root treat a clip as one more receiver of messages, while the
// private Owner base keeps outside code from converting a clip to it, so only the clip's own code
// can hand itself to a transfer callback. Being final, no subclass can change how these bases
// combine.
class CVynSwitcherClip final : public IVynSwitcherClipPrivate,
                               public VynFeature,
                               private vyn_media::StoreTransferCallback::Owner {
public:
    // Clips above this index get no maximum frame count from the setup message.
    static constexpr uint32_t kClipsWithSetup = 4;

    // Throws when the mutex cannot be made.
    CVynSwitcherClip(CVynSwitcher* root, CVynSwitcherMediaPool* pool, uint32_t clipIndex);
    ~CVynSwitcherClip() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetIndex(uint32_t* clipIndex) override;
    HRESULT STDMETHODCALLTYPE IsValid(bool* valid) override;
    HRESULT STDMETHODCALLTYPE GetName(CFStringRef* name) override;
    HRESULT STDMETHODCALLTYPE SetName(CFStringRef name) override;
    HRESULT STDMETHODCALLTYPE SetValid(CFStringRef name, uint32_t frameCount) override;
    HRESULT STDMETHODCALLTYPE SetInvalid() override;
    HRESULT STDMETHODCALLTYPE GetFrameCount(uint32_t* frameCount) override;
    HRESULT STDMETHODCALLTYPE GetMaxFrameCount(uint32_t* maxFrameCount) override;
    HRESULT STDMETHODCALLTYPE IsFrameValid(uint32_t frameIndex, bool* valid) override;
    HRESULT STDMETHODCALLTYPE GetFrameHash(uint32_t frameIndex, VynSwitcherHash* hash) override;
    HRESULT STDMETHODCALLTYPE IsAudioValid(bool* valid) override;
    HRESULT STDMETHODCALLTYPE GetAudioName(CFStringRef* name) override;
    HRESULT STDMETHODCALLTYPE SetAudioName(CFStringRef name) override;
    HRESULT STDMETHODCALLTYPE GetAudioHash(VynSwitcherHash* hash) override;
    HRESULT STDMETHODCALLTYPE SetAudioInvalid() override;
    // Lock and Unlock go straight to the store lock and do not take the clip's own mutex on the
    // way.
    HRESULT STDMETHODCALLTYPE Lock(IVynSwitcherLockCallback* cb) override { return mLock.Lock(cb); }
    HRESULT STDMETHODCALLTYPE Unlock(IVynSwitcherLockCallback* cb) override { return mLock.Unlock(cb); }
    HRESULT STDMETHODCALLTYPE UploadFrame(uint32_t frameIndex, IVynSwitcherFrame* frame) override;
    HRESULT STDMETHODCALLTYPE DownloadFrame(uint32_t frameIndex) override;
    HRESULT STDMETHODCALLTYPE UploadAudio(CFStringRef name, IVynSwitcherAudio* audio) override;
    HRESULT STDMETHODCALLTYPE DownloadAudio() override;
    HRESULT STDMETHODCALLTYPE CancelTransfer() override;
    HRESULT STDMETHODCALLTYPE GetProgress(double* progress) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherClipCallback* cb) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherClipCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE PriorityLock(IVynSwitcherLockCallback* cb, bool flag) override
    {
        return mLock.PriorityLock(cb, 0, flag);
    }

    // VynFeature: "MPCS" and "MPAS" routed by the root, the rest by the media pool (host order).
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherClipPrivate*>(this); }
    // Separate from the interface overload with an out parameter: the pool asks this one for each
    // clip while deciding its own validity. It does so with the pool mutex held, so nothing called
    // from here may lock the pool again.
    bool IsValid() override;
    // "MPSp" arrives with the pool mutex held, but the pool forwards its other messages after
    // releasing it. Code here must cope with both, and the setup path must not call pool methods
    // that lock.
    void HandleRoutedAtom(uint32_t code, void* atom) override;
    void HandleFrameEntry(uint32_t frame, bool valid, const uint8_t* hash);

    // The id comes from the store lock, so no second copy can drift from it. The clip with index 0
    // has store id 1, and the pool subtracts one to get back to the index.
    uint16_t StoreId() const { return mLock.Store(); }

private:
    // A fresh slot is invalid and has an all-zero hash, so a slot nobody has reported on yet reads
    // as empty.
    struct FrameSlot {
        bool valid = false;
        VynSwitcherHash hash = {};
    };
    // Powers of two, so that arrivals can be collected in one word in whatever order they come:
    // setup and status together give 3, all four give 15.
    enum : uint32_t { kValidSetup = 1, kValidStatus = 2, kValidAudio = 4, kValidLock = 8 };

    void HandleSetup(const void* atom);
    void HandleStatus(const void* atom);
    void HandleImageFrameEntry(const void* atom);
    void HandleImageFrameMultiEntry(const void* atom);
    void HandleAudioEntry(const void* atom);
    void HandleLockStatus(const void* atom);
    void EndTransfer(uint32_t event) override;
    void SetProgress(double progress) override;
    void Notify(uint32_t event, IVynSwitcherFrame* frame, int frameIndex, IVynSwitcherAudio* audio, int clipIndex);
    void NotifyClip(uint32_t event, int frameIndex) { Notify(event, nullptr, frameIndex, nullptr, int(mClipIndex)); }
    void AnnounceLockState();
    // Takes no lock itself. One non-null pointer among the four is enough to count as busy, which
    // is how frame and audio transfers exclude each other.
    bool AnyTransferLocked() const { return mUploadFrame || mDownloadFrame || mUploadAudio || mDownloadAudio; }
    void DetachTransfersLocked();
    HRESULT CheckTransferLocked(bool frameInRange) const;
    // The slot is a reference to one of the four transfer pointers, so one body serves each kind.
    // The range test is passed as a function, not as a result, so it can be evaluated inside the
    // reservation instead of before it.
    template <class T>
    HRESULT Reserve(T*& slot, T* transfer, HRESULT made, const std::function<bool()>& inRange,
                    vyn_media::MutexLock& lock);

    // A plain back pointer that keeps nothing alive. It stays good because the pool destroys its
    // clips in its own destructor.
    CVynSwitcherMediaPool* const mPool;
    const uint32_t mClipIndex;
    // The constructor throws if this cannot be made, and the pool then stops adding clips, so a
    // clip in the pool's list has a working mutex.
    pthread_mutex_t mMutex;
    // Clip properties
    CFStringRef mName = nullptr;
    bool mValidFlag = false;
    uint32_t mFrameCount = 0;
    std::vector<FrameSlot> mFrames;
    // Audio track
    bool mAudioValid = false;
    CFStringRef mAudioName = nullptr;
    VynSwitcherHash mAudioHash = {};
    CFStringRef mUploadName = nullptr;
    uint32_t mValidBits = 0;
    vyn_media::StoreLock mLock;
    vyn_media::StoreTransfers mTransfers;
    CVynSwitcherTransferUploadFrame* mUploadFrame = nullptr;
    CVynSwitcherTransferDownloadFrame* mDownloadFrame = nullptr;
    CVynSwitcherTransferUploadAudio* mUploadAudio = nullptr;
    CVynSwitcherTransferDownloadAudio* mDownloadAudio = nullptr;
    CallbackList<IVynSwitcherClipCallback> mSubscribers;
    // Declared last, so it is built after the other members and destroyed before them, and the
    // clip it points back to is whole for as long as it exists.
    CVynSwitcherClip_v4_0 mCompat_v4_0{this}; // the earlier clip interface
};
