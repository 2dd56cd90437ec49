// One upload's payload on the work queue: cut into data messages, run-length coded and hashed
// on the worker thread, each result handed to the upload as soon as it is ready.
#pragma once

#include "TyvAtom.h"
#include "VynSwitcherTransferAPI.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <pthread.h>

class IVynSwitcherFrame;

// Implemented by the upload. The payload holds a reference to it across each call (taken only
// while it is alive) and calls it with no lock of its own held.
class TransferDataCallback {
public:
    // Takes ownership of the message (host order, data length and size set).
    virtual void DataReady(TyvAtomFileTransferData* atom) = 0;
    virtual void DataError() = 0;
    virtual void RLEComplete(uint32_t total) = 0;
    virtual void HashComplete(VynSwitcherHash hash) = 0;
    // A reference for the duration of a call: false once the object is being destroyed.
    virtual bool TryAddRefCallback() = 0;
    virtual void ReleaseCallback() = 0;

protected:
    virtual ~TransferDataCallback() {}
};

// Data messages: allocated for a full chunk (zeroed, size, code and transfer id set, length 0).
TyvAtomFileTransferData* AllocateDataAtom(uint32_t chunkSize, uint16_t transferId);
void FreeDataAtom(TyvAtomFileTransferData* atom);

// The data bytes of one message: (maximum payload - 12) rounded down to 4.
uint32_t TransferChunkSize(uint64_t maxPayloadSize);

class TransferData final : public IUnknown {
public:
    enum : int { kModeRLE = 1, kModeHash = 2 };

    // Frame variant, mode 3: the frame's bytes (row bytes x height), the frame referenced.
    static TransferData* Create(TransferDataCallback* callback, uint64_t maxPayloadSize, uint16_t transferId,
                                IVynSwitcherFrame* frame);
    // Bytes variant: takes ownership of `bytes` (new[]) even when it fails.
    static TransferData* Create(TransferDataCallback* callback, uint64_t maxPayloadSize, uint16_t transferId,
                                uint8_t* bytes, uint32_t length, int mode);
    // Macro variant, mode 0: the macro's own bytes, the macro referenced.
    static TransferData* Create(TransferDataCallback* callback, uint64_t maxPayloadSize, uint16_t transferId,
                                IVynSwitcherMacro* macro);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOTIMPL; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mCount; }
    ULONG STDMETHODCALLTYPE Release() override;

    // Worker thread.
    void DoWork();
    // Clears the callback: after this no call reaches the upload.
    void Cancelled();

    uint32_t GetChunkSize() const { return mChunkSize; }

private:
    TransferData(TransferDataCallback* callback, uint32_t chunkSize, uint16_t transferId);
    ~TransferData();
    bool Init();
    // Hands the message being filled over (when it holds data) and starts a new one; false when
    // the work must stop (no memory, or no callback any more).
    bool AtomReady();
    bool CopyPayload(const uint8_t* data, uint32_t length);
    // Calls fn on the callback with a reference held; false when there is none.
    template <class Fn> bool WithCallback(Fn&& fn);

    std::atomic<ULONG> mCount{1};
    const uint32_t mChunkSize;
    const uint16_t mTransferId;

    // Data lock: the payload description and the message being filled.
    pthread_mutex_t mDataMutex;
    TyvAtomFileTransferData* mAtom = nullptr;
    uint32_t mFill = 0;
    uint32_t mTotal = 0;
    const uint8_t* mPayload = nullptr;
    uint32_t mLength = 0;
    int mMode = 0;
    std::unique_ptr<uint8_t[]> mOwned;
    IVynSwitcherFrame* mFrame = nullptr;
    IVynSwitcherMacro* mMacro = nullptr;

    // Callback lock.
    pthread_mutex_t mCallbackMutex;
    TransferDataCallback* mCallback;
    bool mDataMutexMade = false;
    bool mCallbackMutexMade = false;
};
