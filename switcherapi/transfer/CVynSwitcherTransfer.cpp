/*
 * Holds the state shared by all transfers (id, start delay, subscribers, end flag) and fetches
 * frames, audio and macros from the switcher. A download's TransferBegin sends the setup message,
 * each data message is acknowledged and then decoded or appended to a buffer, and
 * TransferReportComplete turns that buffer into the result object. Handlers run on the dispatch
 * thread and the begin and complete steps on the transfer thread, so a result is stored under
 * mResultMutex before the completion callback runs. A false return means that the subscribers have
 * already been told.
 */
#include "CVynSwitcherTransfer.h"

#include "CVynSwitcher.h"
#include "CVynSwitcherAudio.h"
#include "CVynSwitcherMacro.h"
#include "TransferFrames.h"
#include "TransferQueue.h"
#include "VideoModes.h"
#include "VynCommon.h"
#include "VynObjectHelpers.h"
#include "VynRandom.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <time.h>

namespace {

// Data bytes of a received data message that lie within it; false when its length runs past it.
// The message is as long as its size field says, but never longer than the bytes in hand.
bool DataOf(TyvAtomFileTransferData* atom, const uint8_t*& data, uint32_t& length)
{
    // Twelve bytes precede the data, so a message of 112 bytes carries at most 100. If the size
    // field says 112 but only 60 bytes are in hand, the bound drops to 48.
    uint32_t size = atom->GetSize();
    if (const size_t inHand = TyvAtomBytesInHand(atom))
        size = uint32_t(std::min<size_t>(size, inHand));
    length = atom->GetLen_buffer();
    // The test against 12 comes first, because for a shorter message the subtraction would wrap to
    // a huge bound.
    if (size < 12 || uint64_t(length) > uint64_t(size) - 12)
        return false;
    data = atom->Bytes() + 12;
    return true;
}
} // namespace

// The low 16 bits of a fresh random value; no transfer without one.
uint16_t CVynSwitcherTransfer::DrawTransferId()
{
    uint32_t value = 0;
    if (!VynRandom(value))
        throw std::runtime_error("transfer id");
    return uint16_t(value);
}

// The monotonic clock does not jump when the wall clock is set, so differences serve as delays and
// idle times. Two seconds and 500,000 nanoseconds give 2,000,500.
int64_t CVynSwitcherTransfer::NowMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

CVynSwitcherTransfer::CVynSwitcherTransfer(CVynSwitcher* root)
    : mRoot(root), mTransferId(DrawTransferId()), mStartTime(NowMicroseconds())
{
    // The mutex comes before the root reference: when this throws, the destructor does not run,
    // and a reference taken earlier would never be given back.
    if (pthread_mutex_init(&mMutex, nullptr) != 0)
        throw std::runtime_error("transfer mutex");
    if (mRoot)
        mRoot->AddRef();
    mLastActivity = mStartTime;
}

CVynSwitcherTransfer::~CVynSwitcherTransfer()
{
    pthread_mutex_destroy(&mMutex);
    if (mRoot)
        mRoot->Release();
}

HRESULT CVynSwitcherTransfer::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherTransfer)) {
        AddRef();
        *out = static_cast<IVynSwitcherTransfer*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CVynSwitcherTransfer::AddRef() { return ++mRefCount; }

// Detach has to run before delete, while the derived object is whole; from the base destructor the
// virtual call would no longer reach the derived override.
ULONG CVynSwitcherTransfer::Release()
{
    ULONG n = --mRefCount;
    if (n == 0) {
        Detach();
        delete this;
    }
    return n;
}

// Takes a reference only while at least one is left, so an object whose last Release is under way
// cannot be revived. A failed exchange loads the current count into n, and the loop tests it for
// zero again.
bool CVynSwitcherTransfer::TryAddRef()
{
    ULONG n = mRefCount.load();
    while (n != 0)
        if (mRefCount.compare_exchange_weak(n, n + 1))
            return true;
    return false;
}

HRESULT CVynSwitcherTransfer::Queue()
{
    TransferQueue* queue = TransferQueue::Of(mRoot);
    return queue ? queue->QueueTransfer(this) : E_FAIL;
}

// Subscribers hear of the cancellation before the queue acts on it. A transfer that has already
// ended makes no second report but is still passed to the queue.
HRESULT CVynSwitcherTransfer::Cancel()
{
    if (!mRoot)
        return E_FAIL;
    NotifyCancelled();
    mCancelRequested = true;
    TransferQueue* queue = TransferQueue::Of(mRoot);
    return queue ? queue->CancelTransfer(this) : E_FAIL;
}

HRESULT CVynSwitcherTransfer::GetDownloadedFrame(IVynSwitcherFrame**) { return E_FAIL; }
HRESULT CVynSwitcherTransfer::GetDownloadedTrack(IVynSwitcherAudio**) { return E_FAIL; }
HRESULT CVynSwitcherTransfer::AddCallback(IVynSwitcherTransferCallback* cb) { return mSubscribers.AddCallback(cb); }
HRESULT CVynSwitcherTransfer::RemoveCallback(IVynSwitcherTransferCallback* cb)
{
    return mSubscribers.RemoveCallback(cb);
}

HRESULT CVynSwitcherTransfer::Fail()
{
    if (!mRoot)
        return E_FAIL;
    NotifyFailed();
    TransferQueue* queue = TransferQueue::Of(mRoot);
    return queue ? queue->RemoveTransfer(this) : E_FAIL;
}

void CVynSwitcherTransfer::GetIndexes(int& store, int& slot) const
{
    store = mStore;
    slot = mSlot;
}

// The remaining time turns negative once the start time has passed and is limited to 1,000,000 ms
// either way, so it fits an int. After SetCanStartIn(100) and 40 ms it is about 60. The flag does
// not follow the time: it stays true until ClearWaitingToStart.
bool CVynSwitcherTransfer::GetWaitingToStart(int* ms)
{
    vyn_object::ScopedLock lock(&mMutex);
    if (ms) {
        int64_t left = (mStartTime - NowMicroseconds()) / 1000;
        *ms = left > 1000000 ? 1000000 : left < -1000000 ? -1000000 : int(left);
    }
    return mWaitingToStart;
}

void CVynSwitcherTransfer::ClearWaitingToStart()
{
    vyn_object::ScopedLock lock(&mMutex);
    mWaitingToStart = false;
}

void CVynSwitcherTransfer::SetCanStartIn(int ms)
{
    vyn_object::ScopedLock lock(&mMutex);
    mStartTime = NowMicroseconds() + int64_t(ms) * 1000;
    mWaitingToStart = true;
}

void CVynSwitcherTransfer::MarkActivity() { mLastActivity = NowMicroseconds(); }

HRESULT CVynSwitcherTransfer::SendWire(const TyvAtomHeader* wire)
{
    return mRoot ? mRoot->DoQuickSendAtom(wire) : E_FAIL;
}

HRESULT CVynSwitcherTransfer::SendCancelAtom()
{
    TyvOutgoingAtom<TyvAtomFileTransferCancelDownload> out;
    out->Set_transfer_id(mTransferId);
    return Send(out);
}

// The cancel message goes out even when an end was reported earlier; its result is ignored, as the
// transfer is over either way.
void CVynSwitcherTransfer::TransferTimedOut()
{
    NotifyFailed();
    SendCancelAtom();
}

bool CVynSwitcherTransfer::HandleAtomFileTransferCanDownload(TyvAtomFileTransferCanDownload*) { return true; }
bool CVynSwitcherTransfer::HandleAtomFileTransferData(TyvAtomFileTransferData*) { return true; }

bool CVynSwitcherTransfer::HandleAtomFileTransferError(TyvAtomFileTransferError* atom)
{
    // Code 1 keeps the transfer alive and arms a new wait of 100 ms. The other branches report the
    // end first and then return false, so the queue has only the removal left to do.
    switch (atom->Get_error()) {
    case 1:
        SetCanStartIn(100);
        return true;
    case 6:
        NotifyCancelled();
        return false;
    default:
        NotifyFailed();
        return false;
    }
}

// Only sets a flag; building the result is left to TransferReportComplete on the transfer thread.
void CVynSwitcherTransfer::HandleAtomFileTransferComplete(TyvAtomFileTransferComplete*) { mCompletionReceived = true; }

void CVynSwitcherTransfer::NotifyProgress(double progress)
{
    // Progress after a terminal report is dropped, which is why the completing methods send 1.0
    // before they call NotifyComplete.
    if (mEnded)
        return;
    mSubscribers.NotifyAll([&](IVynSwitcherTransferCallback* cb) { cb->TransferProgress(progress); });
}

void CVynSwitcherTransfer::NotifyComplete()
{
    // MarkEnded swaps the flag atomically and is true for one caller only. When completion and
    // cancellation race, the first decides the report and the other returns silently.
    if (!MarkEnded())
        return;
    mSubscribers.NotifyAll([](IVynSwitcherTransferCallback* cb) { cb->TransferComplete(); });
}

void CVynSwitcherTransfer::NotifyFailed()
{
    if (!MarkEnded())
        return;
    mSubscribers.NotifyAll([](IVynSwitcherTransferCallback* cb) { cb->TransferFailed(); });
}

void CVynSwitcherTransfer::NotifyCancelled()
{
    if (!MarkEnded())
        return;
    mSubscribers.NotifyAll([](IVynSwitcherTransferCallback* cb) { cb->TransferCancelled(); });
}

// ---------------------------------------------------------------------------------------------
// Frame download

CVynSwitcherTransferDownloadFrame::CVynSwitcherTransferDownloadFrame(CVynSwitcher* root, int store, int slot,
                                                                     bool valid, const VynSwitcherHash& hash)
    : CVynSwitcherTransfer(root), mValid(valid), mHash(hash)
{
    // The base is fully built by now, so a throw here runs its destructor, which gives the root
    // reference back.
    if (pthread_mutex_init(&mResultMutex, nullptr) != 0)
        throw std::runtime_error("transfer mutex");
    mStore = uint16_t(store);
    mSlot = slot;
}

CVynSwitcherTransferDownloadFrame::~CVynSwitcherTransferDownloadFrame()
{
    VynTransferFrames::Release(mFrame);
    pthread_mutex_destroy(&mResultMutex);
}

HRESULT CVynSwitcherTransferDownloadFrame::GetDownloadedFrame(IVynSwitcherFrame** frame)
{
    if (!frame)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mResultMutex);
    if (!mFrame)
        return E_FAIL;
    VynTransferFrames::AddRef(mFrame);
    *frame = mFrame;
    return S_OK;
}

bool CVynSwitcherTransferDownloadFrame::TransferBegin()
{
    if (!mValid || !mRoot) {
        NotifyFailed();
        return false;
    }
    const VideoModeRow* mode = mRoot->GetVideoModeInfo();
    if (!mode || mode->width == 0 || mode->height == 0) {
        NotifyFailed();
        return false;
    }
    mWidth = mode->width;
    mHeight = mode->height;
    // The product is formed in 64 bits: 1920 by 1080 needs 8,294,400 bytes. A failed allocation
    // becomes a failed transfer instead of an exception in the transfer thread.
    try {
        mDecodedFrame.assign(uint64_t(mWidth) * mHeight * 4, 0);
    } catch (...) {
        NotifyFailed();
        return false;
    }
    // The decoder gets a bare pointer, so it is reset only after the buffer has its final size; a
    // later reallocation would leave the pointer dangling.
    mDecoder.Reset(mDecodedFrame.data(), mDecodedFrame.size());
    TyvOutgoingAtom<TyvAtomFileTransferSetupUpload> out;
    out->Set_transfer_id(mTransferId);
    out->Set_store(mStore);
    out->Set_slot(uint32_t(mSlot));
    out->Set_kind(kTransferTypeFrame);
    if (Send(out) != S_OK) {
        NotifyFailed();
        return false;
    }
    return true;
}

bool CVynSwitcherTransferDownloadFrame::HandleAtomFileTransferData(TyvAtomFileTransferData* atom)
{
    TyvOutgoingAtom<TyvAtomFileTransferUploadAck> ack;
    ack->Set_transfer_id(mTransferId);
    if (Send(ack) != S_OK) {
        NotifyFailed();
        return false;
    }
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    // The buffer is empty before TransferBegin and after completion. Data is refused then, which
    // also keeps the divisor of the progress below from being zero.
    if (!DataOf(atom, data, length) || mDecodedFrame.empty() || !mDecoder.Feed(data, length)) {
        NotifyFailed();
        return false;
    }
    NotifyProgress(double(mDecoder.Decoded()) / double(mDecodedFrame.size()));
    return true;
}

void CVynSwitcherTransferDownloadFrame::TransferReportComplete()
{
    HRESULT r = S_OK;
    IVynSwitcherFrame* frame = mWidth ? VynTransferFrames::Create(r, VynFourCC("yuva"), mWidth, mHeight) : nullptr;
    VynTransferFrames::Info info;
    // The data must fill the frame exactly, with no undecoded input left. At 1080 rows of 7,680
    // bytes that is 8,294,400 bytes; the equality also bounds the copy below.
    if (!frame || !VynTransferFrames::Describe(frame, info) ||
        uint64_t(info.rowBytes) * info.height != mDecoder.Decoded() || mDecoder.Pending() != 0) {
        VynTransferFrames::Release(frame);
        NotifyFailed();
        return;
    }
    std::memcpy(info.bytes, mDecodedFrame.data(), mDecoder.Decoded());
    {
        vyn_object::ScopedLock lock(&mResultMutex);
        VynTransferFrames::Release(mFrame);
        mFrame = frame;
    }
    // Swapping with an empty vector gives the memory back now; clear() would keep it for as long
    // as the transfer object lives.
    std::vector<uint8_t>().swap(mDecodedFrame);
    NotifyProgress(1.0);
    NotifyComplete();
}

// ---------------------------------------------------------------------------------------------
// Audio download

CVynSwitcherTransferDownloadAudio::CVynSwitcherTransferDownloadAudio(CVynSwitcher* root, int store)
    : CVynSwitcherTransfer(root), mBigEndian(root && root->IsBigEndian())
{
    if (pthread_mutex_init(&mResultMutex, nullptr) != 0)
        throw std::runtime_error("transfer mutex");
    mStore = uint16_t(store);
    mSlot = 0;
}

CVynSwitcherTransferDownloadAudio::~CVynSwitcherTransferDownloadAudio()
{
    if (mAudio)
        mAudio->Release();
    pthread_mutex_destroy(&mResultMutex);
}

// Before completion this succeeds with a null track, so callers have to test the pointer as well
// as the result.
HRESULT CVynSwitcherTransferDownloadAudio::GetDownloadedTrack(IVynSwitcherAudio** audio)
{
    if (!audio)
        return E_POINTER;
    vyn_object::ScopedLock lock(&mResultMutex);
    *audio = mAudio;
    if (mAudio)
        mAudio->AddRef();
    return S_OK;
}

namespace {
// "FTSU" for a download of the given kind.
template <class T> bool SendSetupUpload(T* t, uint16_t id, uint16_t store, int32_t slot, uint8_t kind)
{
    TyvOutgoingAtom<TyvAtomFileTransferSetupUpload> out;
    out->Set_transfer_id(id);
    out->Set_store(store);
    out->Set_slot(uint32_t(slot));
    out->Set_kind(kind);
    TyvAtomHeader* wire = out.PrepareForNetwork();
    return t->GetRoot() && wire && t->GetRoot()->DoQuickSendAtom(wire) == S_OK;
}

// Acknowledges and appends one data message; false when the transfer must end.
bool AckAndAppend(CVynSwitcherTransfer* t, TyvAtomFileTransferData* atom, std::vector<uint8_t>& bytes,
                  uint64_t limit)
{
    TyvOutgoingAtom<TyvAtomFileTransferUploadAck> ack;
    ack->Set_transfer_id(t->GetTransferId());
    TyvAtomHeader* wire = ack.PrepareForNetwork();
    if (!t->GetRoot() || !wire || t->GetRoot()->DoQuickSendAtom(wire) != S_OK)
        return false;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    // The limit is inclusive. A macro download that holds 1,048,000 bytes has room for 576 more;
    // 577 end the transfer.
    if (!DataOf(atom, data, length) || bytes.size() + uint64_t(length) > limit)
        return false;
    try {
        bytes.insert(bytes.end(), data, data + length);
    } catch (...) {
        return false;
    }
    return true;
}
} // namespace

bool CVynSwitcherTransferDownloadAudio::TransferBegin()
{
    // A restart begins with an empty buffer, so bytes of an abandoned attempt do not end up in
    // front of the new ones.
    mReceived.clear();
    if (!SendSetupUpload(this, mTransferId, mStore, 0, kTransferTypeAudio)) {
        NotifyFailed();
        return false;
    }
    return true;
}

bool CVynSwitcherTransferDownloadAudio::HandleAtomFileTransferData(TyvAtomFileTransferData* atom)
{
    if (!AckAndAppend(this, atom, mReceived, kMaxBytes)) {
        NotifyFailed();
        return false;
    }
    return true;
}

void CVynSwitcherTransferDownloadAudio::TransferReportComplete()
{
    CVynSwitcherAudio* audio = CVynSwitcherAudio::CreateInstance(uint32_t(mReceived.size()));
    void* bytes = nullptr;
    if (!audio || audio->GetBytes(&bytes) != S_OK || (!bytes && !mReceived.empty())) {
        if (audio)
            audio->Release();
        NotifyFailed();
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(bytes);
    const size_t n = mReceived.size();
    if (n)
        std::memcpy(out, mReceived.data(), n);
    // For a root that is not big-endian each group of four is reversed: 11 22 33 44 becomes 44 33
    // 22 11. One to three bytes left over at the end keep their order.
    if (!mBigEndian)
        for (size_t i = 0; i + 4 <= n; i += 4) {
            std::swap(out[i], out[i + 3]);
            std::swap(out[i + 1], out[i + 2]);
        }
    {
        vyn_object::ScopedLock lock(&mResultMutex);
        if (mAudio)
            mAudio->Release();
        // The reference from creation moves into mAudio, so none is added here.
        mAudio = audio;
    }
    std::vector<uint8_t>().swap(mReceived);
    NotifyProgress(1.0);
    NotifyComplete();
}

// ---------------------------------------------------------------------------------------------
// Macro download

CVynSwitcherTransferDownloadMacro::CVynSwitcherTransferDownloadMacro(CVynSwitcher* root, int index)
    : CVynSwitcherTransfer(root)
{
    if (pthread_mutex_init(&mResultMutex, nullptr) != 0)
        throw std::runtime_error("transfer mutex");
    mStore = 0xFFFF;
    mSlot = index;
    mReceived.reserve(16384);
}

CVynSwitcherTransferDownloadMacro::~CVynSwitcherTransferDownloadMacro()
{
    if (mMacro)
        mMacro->Release();
    pthread_mutex_destroy(&mResultMutex);
}

bool CVynSwitcherTransferDownloadMacro::TransferBegin()
{
    mReceived.clear();
    if (!SendSetupUpload(this, mTransferId, 0xFFFF, mSlot, kTransferTypeMacro)) {
        NotifyFailed();
        return false;
    }
    return true;
}

bool CVynSwitcherTransferDownloadMacro::HandleAtomFileTransferData(TyvAtomFileTransferData* atom)
{
    if (!AckAndAppend(this, atom, mReceived, kMaxBytes)) {
        NotifyFailed();
        return false;
    }
    return true;
}

void CVynSwitcherTransferDownloadMacro::TransferReportComplete()
{
    CVynSwitcherMacro* macro = CVynSwitcherMacro::Create(uint32_t(mReceived.size()));
    void* bytes = nullptr;
    if (!macro || macro->GetBytes(&bytes) != S_OK) {
        if (macro)
            macro->Release();
        NotifyFailed();
        return;
    }
    if (!mReceived.empty())
        std::memcpy(bytes, mReceived.data(), mReceived.size());
    {
        // Macro and progress change under one lock: a thread that reads 1.0 from GetProgress will
        // find the macro in GetDownloadedMacro.
        vyn_object::ScopedLock lock(&mResultMutex);
        if (mMacro)
            mMacro->Release();
        mMacro = macro;
        mProgress = 1.0f;
    }
    NotifyProgress(1.0);
    NotifyComplete();
}

IVynSwitcherMacro* CVynSwitcherTransferDownloadMacro::GetDownloadedMacro()
{
    vyn_object::ScopedLock lock(&mResultMutex);
    if (mMacro)
        mMacro->AddRef();
    return mMacro;
}

// Jumps from 0 to 1 at completion, as incoming data does not touch the value.
double CVynSwitcherTransferDownloadMacro::GetProgress()
{
    vyn_object::ScopedLock lock(&mResultMutex);
    return mProgress;
}
