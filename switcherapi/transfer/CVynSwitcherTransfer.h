// The transfer objects: one reference-counted object per frame, audio, label or macro moved to
// (upload) or from (download) the switcher, driven by the root's transfer queue.
#pragma once

#include "CallbackList.h"
#include "SimpleRLE.h"
#include "TransferData.h"
#include "VynSwitcherTransferAPI.h"

#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <pthread.h>
#include <vector>

class CVynSwitcher;
class IVynSwitcherFrame;
class IVynSwitcherAudio;

// Type bytes of the setup messages.
enum : uint8_t { kTransferTypeFrame = 0, kTransferTypeAudio = 1, kTransferTypeLabel = 2, kTransferTypeMacro = 3 };

class CVynSwitcherTransfer : public IVynSwitcherTransfer {
public:
    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IVynSwitcherTransfer
    HRESULT STDMETHODCALLTYPE Queue() override;
    HRESULT STDMETHODCALLTYPE Cancel() override;
    HRESULT STDMETHODCALLTYPE GetDownloadedFrame(IVynSwitcherFrame** frame) override;
    HRESULT STDMETHODCALLTYPE GetDownloadedTrack(IVynSwitcherAudio** audio) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTransferCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTransferCallback* callback) override;

    // Used by the queue and the creators.
    HRESULT Fail();
    bool IsSeqId(uint16_t id) const { return id == mTransferId; }
    uint16_t GetTransferId() const { return mTransferId; }
    void GetIndexes(int& store, int& slot) const;
    bool GetWaitingToStart(int* ms);
    void ClearWaitingToStart();
    void SetCanStartIn(int ms);
    HRESULT SendCancelAtom();
    virtual bool IsLabelUpload() const { return false; }
    bool IsCancelRequested() const { return mCancelRequested.load(); }
    bool IsCompletionReceived() const { return mCompletionReceived.load(); }
    bool HasEnded() const { return mEnded.load(); }
    // Monotonic microseconds of the last message for this transfer (or data sent).
    int64_t LastActivity() const { return mLastActivity.load(); }
    void MarkActivity();

    // Transfer thread: false when the transfer has ended (its subscribers were told).
    virtual bool TransferBegin() = 0;
    virtual void TransferReportComplete() = 0;
    // Transfer thread: no message for too long; tells the subscribers and sends "FTAD".
    void TransferTimedOut();

    // Dispatch thread: false when the transfer has ended and must leave the queue.
    virtual bool HandleAtomFileTransferCanDownload(TyvAtomFileTransferCanDownload* atom);
    bool HandleAtomFileTransferError(TyvAtomFileTransferError* atom);
    virtual bool HandleAtomFileTransferData(TyvAtomFileTransferData* atom);
    void HandleAtomFileTransferComplete(TyvAtomFileTransferComplete* atom);

    // Subscribers, each through a referenced copy of the list and with no library lock held.
    // The terminal reports (complete, failed, cancelled) reach them once per transfer.
    void NotifyProgress(double progress);
    void NotifyComplete();
    void NotifyFailed();
    void NotifyCancelled();

    CVynSwitcher* GetRoot() const { return mRoot; }

    static int64_t NowMicroseconds();
    // A transfer id from the system's random source; throws when the source fails.
    static uint16_t DrawTransferId();

protected:
    explicit CVynSwitcherTransfer(CVynSwitcher* root);
    ~CVynSwitcherTransfer() override;
    // Sends a message built in host order (converted here); the root's result.
    template <class A> HRESULT Send(A& out)
    {
        TyvAtomHeader* wire = out.PrepareForNetwork();
        return wire ? SendWire(wire) : E_OUTOFMEMORY;
    }
    HRESULT SendWire(const TyvAtomHeader* wire);
    uint32_t GetRefCountForCallbacks() const { return mRefCount.load(); }
    bool TryAddRef();
    // Runs when the last reference goes, before any destructor: cuts links that other threads
    // could follow into the object.
    virtual void Detach() {}

    CVynSwitcher* const mRoot;
    uint16_t mStore = 0xFFFF;
    int32_t mSlot = -1;
    const uint16_t mTransferId;

private:
    bool MarkEnded() { return !mEnded.exchange(true); }

    std::atomic<ULONG> mRefCount{1};
    CallbackList<IVynSwitcherTransferCallback> mSubscribers;
    pthread_mutex_t mMutex;
    bool mWaitingToStart = true;
    int64_t mStartTime;
    std::atomic<bool> mCompletionReceived{false};
    std::atomic<bool> mCancelRequested{false};
    std::atomic<bool> mEnded{false};
    std::atomic<int64_t> mLastActivity{0};
};

// ---------------------------------------------------------------------------------------------
// Downloads

class CVynSwitcherTransferDownloadFrame final : public CVynSwitcherTransfer {
public:
    CVynSwitcherTransferDownloadFrame(CVynSwitcher* root, int store, int slot, bool valid, const VynSwitcherHash& hash);
    HRESULT STDMETHODCALLTYPE GetDownloadedFrame(IVynSwitcherFrame** frame) override;
    bool HandleAtomFileTransferData(TyvAtomFileTransferData* atom) override;
    void TransferReportComplete() override;
    bool TransferBegin() override;
    uint64_t DecodedBytesForTesting() const { return mDecoder.Decoded(); }

private:
    ~CVynSwitcherTransferDownloadFrame() override;
    const bool mValid;
    VynSwitcherHash mHash;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    std::vector<uint8_t> mDecodedFrame;
    Vyn::SimpleRLE::StreamDecoder mDecoder;
    pthread_mutex_t mResultMutex;
    IVynSwitcherFrame* mFrame = nullptr;
};

class CVynSwitcherTransferDownloadAudio final : public CVynSwitcherTransfer {
public:
    static constexpr uint64_t kMaxBytes = 64ull << 20;
    CVynSwitcherTransferDownloadAudio(CVynSwitcher* root, int store);
    HRESULT STDMETHODCALLTYPE GetDownloadedTrack(IVynSwitcherAudio** audio) override;
    bool HandleAtomFileTransferData(TyvAtomFileTransferData* atom) override;
    void TransferReportComplete() override;
    bool TransferBegin() override;

private:
    ~CVynSwitcherTransferDownloadAudio() override;
    std::vector<uint8_t> mReceived;
    const bool mBigEndian;
    pthread_mutex_t mResultMutex;
    IVynSwitcherAudio* mAudio = nullptr;
};

class CVynSwitcherTransferDownloadMacro final : public CVynSwitcherTransfer {
public:
    static constexpr uint64_t kMaxBytes = 1ull << 20;
    CVynSwitcherTransferDownloadMacro(CVynSwitcher* root, int index);
    bool HandleAtomFileTransferData(TyvAtomFileTransferData* atom) override;
    void TransferReportComplete() override;
    bool TransferBegin() override;
    // The downloaded macro with one more reference (null before completion).
    IVynSwitcherMacro* GetDownloadedMacro();
    double GetProgress();

private:
    ~CVynSwitcherTransferDownloadMacro() override;
    std::vector<uint8_t> mReceived;
    pthread_mutex_t mResultMutex;
    IVynSwitcherMacro* mMacro = nullptr;
    float mProgress = 0;
};

// ---------------------------------------------------------------------------------------------
// Uploads

class CVynSwitcherTransferUpload : public CVynSwitcherTransfer, public TransferDataCallback {
public:
    bool HandleAtomFileTransferCanDownload(TyvAtomFileTransferCanDownload* atom) override;
    void TransferReportComplete() override;
    bool TransferBegin() override;
    void Detach() override;

    // TransferDataCallback (worker thread)
    void DataReady(TyvAtomFileTransferData* atom) override;
    void DataError() override;
    void RLEComplete(uint32_t total) override;
    void HashComplete(VynSwitcherHash hash) override;
    bool TryAddRefCallback() override { return TryAddRef(); }
    void ReleaseCallback() override { Release(); }

    // Bytes sent divided by the total (0 while the total is 0).
    double GetProgress();
    uint32_t GetPayloadSize() const { return mPayloadSize; }

protected:
    explicit CVynSwitcherTransferUpload(CVynSwitcher* root);
    ~CVynSwitcherTransferUpload() override;
    // Records the common fields and queues the payload on the work queue; takes the name and
    // description (copies made by the caller).
    HRESULT Prepare(CFStringRef name, CFStringRef description, uint32_t payloadSize, uint8_t type, uint8_t compressed,
                    TransferData* payload);
    void SetHashKnown(const VynSwitcherHash& hash);
    void SetTotal(uint32_t total);

private:
    // Sends what is ready; false when a data send failed (the transfer has then been told).
    bool SendReady();
    void FailAndRemove();

    CFStringRef mName = nullptr;
    CFStringRef mDescription = nullptr;
    uint32_t mPayloadSize = 0;
    uint8_t mType = 0;
    uint8_t mCompressed = 0;
    TransferData* mPayload = nullptr;

    pthread_mutex_t mUploadMutex;
    std::deque<TyvAtomFileTransferData*> mReady;
    int mCredits = 0;
    bool mCanSend = false;
    bool mHashKnown = false;
    VynSwitcherHash mHash = {};
    bool mFinaliseSent = false;
    uint32_t mBytesSent = 0;
    uint32_t mTotal = 0;
};

class CVynSwitcherTransferUploadFrame final : public CVynSwitcherTransferUpload {
public:
    explicit CVynSwitcherTransferUploadFrame(CVynSwitcher* root) : CVynSwitcherTransferUpload(root) {}
    HRESULT prepareUpload(IVynSwitcherFrame* frame, CFStringRef name, int store, int slot);
    // The source frame with one more reference.
    IVynSwitcherFrame* GetUploadedFrame();

private:
    ~CVynSwitcherTransferUploadFrame() override;
    IVynSwitcherFrame* mSource = nullptr;
    IVynSwitcherFrame* mConverted = nullptr;
};

class CVynSwitcherTransferUploadAudio final : public CVynSwitcherTransferUpload {
public:
    explicit CVynSwitcherTransferUploadAudio(CVynSwitcher* root);
    HRESULT prepareUpload(CFStringRef name, int store, IVynSwitcherAudio* audio);
    HRESULT getUploadedAudio(IVynSwitcherAudio** out);

private:
    ~CVynSwitcherTransferUploadAudio() override;
    IVynSwitcherAudio* mSource = nullptr;
    const bool mBigEndian;
};

class CVynSwitcherTransferUploadLabel final : public CVynSwitcherTransferUpload {
public:
    explicit CVynSwitcherTransferUploadLabel(CVynSwitcher* root) : CVynSwitcherTransferUpload(root) {}
    HRESULT prepareUpload(uint32_t slot, const uint8_t* bytes, uint32_t length);
    bool IsLabelUpload() const override { return true; }

private:
    ~CVynSwitcherTransferUploadLabel() override = default;
};

class CVynSwitcherTransferUploadMacro final : public CVynSwitcherTransferUpload {
public:
    explicit CVynSwitcherTransferUploadMacro(CVynSwitcher* root) : CVynSwitcherTransferUpload(root) {}
    HRESULT PrepareUpload(int index, IVynSwitcherMacro* macro, CFStringRef name, CFStringRef description);
    IVynSwitcherMacro* GetUploadedMacro();

private:
    ~CVynSwitcherTransferUploadMacro() override;
    IVynSwitcherMacro* mMacro = nullptr;
};
