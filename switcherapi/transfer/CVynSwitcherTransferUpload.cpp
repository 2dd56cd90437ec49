/*
 * Sends frames, audio, labels and macros to the switcher. Each kind's preparation builds a payload
 * and hands it through Prepare to the work queue, whose worker returns data messages, total and
 * hash through callbacks, while TransferBegin announces the upload and the switcher answers with
 * credits. Both sides meet in SendReady, which sends what is ready and paid for. mUploadMutex
 * guards the credits, ready messages and byte counts they share, and subscribers are called after
 * it is released. Preparation must come first, since TransferBegin fails without a payload and a
 * name.
 */
#include "CVynSwitcherTransfer.h"

#include "CVynSwitcher.h"
#include "IxorConversion.h"
#include "TransferFrames.h"
#include "TransferQueue.h"
#include "VideoModes.h"
#include "VynCommon.h"
#include "VynSwitcherAudioAPI.h"
#include "WorkQueue.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace {
// Progress while nothing is known of the total: the smallest positive normal double.
constexpr double kSmallestProgress = 2.2250738585072014e-308;

// Adds a reference for Prepare to take over. The test is needed because CFRetain does not accept
// null.
CFStringRef Copy(CFStringRef s)
{
    if (s)
        CFRetain(s);
    return s;
}
} // namespace

CVynSwitcherTransferUpload::CVynSwitcherTransferUpload(CVynSwitcher* root) : CVynSwitcherTransfer(root)
{
    if (pthread_mutex_init(&mUploadMutex, nullptr) != 0)
        throw std::runtime_error("upload mutex");
}

void CVynSwitcherTransferUpload::Detach()
{
    // No result of the work queue reaches the upload after this.
    if (mPayload) {
        if (TransferDataProvider* provider = TransferDataProvider::GetInstance())
            provider->Cancel(mPayload);
        mPayload->Cancelled();
    }
}

CVynSwitcherTransferUpload::~CVynSwitcherTransferUpload()
{
    if (mPayload) {
        mPayload->Cancelled();
        mPayload->Release();
    }
    for (TyvAtomFileTransferData* atom : mReady)
        FreeDataAtom(atom);
    mReady.clear();
    if (mName)
        CFRelease(mName);
    if (mDescription)
        CFRelease(mDescription);
    pthread_mutex_destroy(&mUploadMutex);
}

// Owns name, description and payload from the call on, whatever it returns, so callers must not
// release them after a failure.
HRESULT CVynSwitcherTransferUpload::Prepare(CFStringRef name, CFStringRef description, uint32_t payloadSize,
                                            uint8_t type, uint8_t compressed, TransferData* payload)
{
    if (!payload) {
        if (name)
            CFRelease(name);
        if (description)
            CFRelease(description);
        return E_FAIL;
    }
    TransferDataProvider* provider = TransferDataProvider::GetInstance();
    if (!provider) {
        payload->Release();
        if (name)
            CFRelease(name);
        if (description)
            CFRelease(description);
        return E_FAIL;
    }
    pthread_mutex_lock(&mUploadMutex);
    if (mName)
        CFRelease(mName);
    if (mDescription)
        CFRelease(mDescription);
    mName = name;
    mDescription = description;
    mPayloadSize = payloadSize;
    mType = type;
    mCompressed = compressed;
    mBytesSent = 0;
    mPayload = payload;
    pthread_mutex_unlock(&mUploadMutex);
    // Queued last and outside the lock: the worker may call back at once, and its callbacks take
    // the same mutex and rely on the fields set above.
    provider->Queue(payload);
    return S_OK;
}

void CVynSwitcherTransferUpload::SetHashKnown(const VynSwitcherHash& hash)
{
    pthread_mutex_lock(&mUploadMutex);
    mHash = hash;
    mHashKnown = true;
    pthread_mutex_unlock(&mUploadMutex);
}

void CVynSwitcherTransferUpload::SetTotal(uint32_t total)
{
    pthread_mutex_lock(&mUploadMutex);
    mTotal = total;
    pthread_mutex_unlock(&mUploadMutex);
}

double CVynSwitcherTransferUpload::GetProgress()
{
    pthread_mutex_lock(&mUploadMutex);
    double p = mTotal ? double(mBytesSent) / double(mTotal) : 0.0;
    pthread_mutex_unlock(&mUploadMutex);
    return p;
}

bool CVynSwitcherTransferUpload::TransferBegin()
{
    pthread_mutex_lock(&mUploadMutex);
    const bool named = mName != nullptr && mPayload != nullptr;
    // A restart after "busy" cannot replay data that already left.
    const bool replay = mBytesSent != 0;
    // The sending state starts afresh, but mReady and the hash flag are kept, because the worker
    // may have delivered before the start.
    mBytesSent = 0;
    mCredits = 0;
    mCanSend = false;
    mFinaliseSent = false;
    pthread_mutex_unlock(&mUploadMutex);
    if (!named || replay) {
        NotifyFailed();
        return false;
    }
    TyvOutgoingAtom<TyvAtomFileTransferSetupDownload> out;
    out->Set_transfer_id(mTransferId);
    out->Set_store(mStore);
    out->Set_slot(uint32_t(mSlot));
    out->Set_size(mPayloadSize);
    out->Set_kind(mType);
    out->Set_compressed(mCompressed);
    if (Send(out) != S_OK) {
        NotifyFailed();
        return false;
    }
    if (mPayloadSize == 0) {
        // Nothing to send: the finalise message follows at once.
        pthread_mutex_lock(&mUploadMutex);
        // An empty payload waits neither for the switcher's go-ahead nor for the worker's hash;
        // setting both flags lets SendReady pass its two tests.
        mCanSend = true;
        mHashKnown = true;
        pthread_mutex_unlock(&mUploadMutex);
        SendReady();
    }
    return true;
}

// Runs on the transfer, dispatch and worker threads. The mutex stays held across the sends, so two
// callers cannot put messages on the wire out of their queued order.
bool CVynSwitcherTransferUpload::SendReady()
{
    pthread_mutex_lock(&mUploadMutex);
    if (!mCanSend) {
        pthread_mutex_unlock(&mUploadMutex);
        return true;
    }
    // The finalise message leaves once per start, as soon as the hash is known, and can go ahead
    // of data still in mReady. If its send fails, the flag stays false and the next call tries
    // again.
    if (mHashKnown && !mFinaliseSent) {
        TyvOutgoingAtom<TyvAtomFileTransferFinaliseDownload> fin;
        fin->Set_transfer_id(mTransferId);
        char name[65] = {};
        char description[129] = {};
        if (mName)
            VynstringToCharArray(mName, name, sizeof name);
        if (mDescription)
            VynstringToCharArray(mDescription, description, sizeof description);
        fin->SetString_name(name);
        fin->SetString_description(description);
        std::memcpy(fin->GetBytes_hash(), mHash.data, 16);
        if (Send(fin) == S_OK)
            mFinaliseSent = true;
    }
    bool failed = false;
    bool sent = false;
    // One credit pays for one message: with 3 credits and 5 messages ready, 3 go out and 2 wait
    // for the next grant. Unused credits stay, so later messages leave as soon as they are ready.
    while (mCredits > 0 && !mReady.empty()) {
        TyvAtomFileTransferData* atom = mReady.front();
        mReady.pop_front();
        // The length is read before the conversion to network order, after which the field would
        // read byte-swapped on a little-endian machine.
        const uint32_t length = atom->GetLen_buffer();
        atom->PrepareForNetwork();
        const HRESULT r = SendWire(atom->GetHeader());
        FreeDataAtom(atom);
        if (r != S_OK) {
            failed = true;
            break;
        }
        mBytesSent += length;
        --mCredits;
        sent = true;
    }
    double progress = 0;
    // Bytes sent without a known total still count as progress, hence a value just above 0. Frames
    // and labels are in this state until RLEComplete.
    if (mBytesSent != 0)
        progress = mTotal ? double(mBytesSent) / double(mTotal) : kSmallestProgress;
    // A subscriber's callback that leads to GetProgress would block on this mutex, so it is
    // released before anything is reported.
    pthread_mutex_unlock(&mUploadMutex);
    if (failed)
        return false;
    if (sent)
        MarkActivity();
    if (progress > 0)
        NotifyProgress(progress);
    return true;
}

// Serves the worker's callbacks, which have no result to return. The dispatch handler returns
// false instead and leaves the removal to the queue.
void CVynSwitcherTransferUpload::FailAndRemove()
{
    NotifyFailed();
    if (TransferQueue* queue = TransferQueue::Of(mRoot))
        queue->RemoveTransfer(this);
}

bool CVynSwitcherTransferUpload::HandleAtomFileTransferCanDownload(TyvAtomFileTransferCanDownload* atom)
{
    // The chunk size was fixed when the payload was created, so a request for a different one
    // cannot be served and ends the upload.
    if (!mPayload || atom->Get_chunk_size() != mPayload->GetChunkSize()) {
        NotifyFailed();
        return false;
    }
    pthread_mutex_lock(&mUploadMutex);
    mCanSend = true;
    // Grants add up: 2 credits left over and a grant of 10 allow 12 messages.
    mCredits += atom->Get_credit();
    pthread_mutex_unlock(&mUploadMutex);
    if (!SendReady()) {
        NotifyFailed();
        return false;
    }
    return true;
}

void CVynSwitcherTransferUpload::TransferReportComplete()
{
    NotifyProgress(1.0);
    NotifyComplete();
}

// Takes over the message, which is freed here if it cannot be stored. The mutex is released before
// FailAndRemove, because that calls the subscribers.
void CVynSwitcherTransferUpload::DataReady(TyvAtomFileTransferData* atom)
{
    pthread_mutex_lock(&mUploadMutex);
    try {
        mReady.push_back(atom);
    } catch (...) {
        FreeDataAtom(atom);
        pthread_mutex_unlock(&mUploadMutex);
        FailAndRemove();
        return;
    }
    pthread_mutex_unlock(&mUploadMutex);
    if (!SendReady())
        FailAndRemove();
}

void CVynSwitcherTransferUpload::DataError() { Fail(); }

void CVynSwitcherTransferUpload::RLEComplete(uint32_t total) { SetTotal(total); }

void CVynSwitcherTransferUpload::HashComplete(VynSwitcherHash hash)
{
    SetHashKnown(hash);
    if (!SendReady())
        FailAndRemove();
}

// ---------------------------------------------------------------------------------------------
// Frame upload

CVynSwitcherTransferUploadFrame::~CVynSwitcherTransferUploadFrame()
{
    VynTransferFrames::Release(mSource);
    VynTransferFrames::Release(mConverted);
}

IVynSwitcherFrame* CVynSwitcherTransferUploadFrame::GetUploadedFrame()
{
    VynTransferFrames::AddRef(mSource);
    return mSource;
}

HRESULT CVynSwitcherTransferUploadFrame::prepareUpload(IVynSwitcherFrame* frame, CFStringRef name, int store, int slot)
{
    VynTransferFrames::Info src;
    if (!frame || !mRoot || !VynTransferFrames::Describe(frame, src))
        return E_FAIL;
    const VideoModeRow* mode = mRoot->GetVideoModeInfo();
    if (!mode)
        return E_FAIL;
    if (src.width != mode->width || src.height != mode->height)
        return E_UNEXPECTED;
    IVynSwitcherFrame* converted = nullptr;
    if (src.pixelFormat == VynFourCC("yuva")) {
        // A frame already in the wanted format is shared, with a reference of its own, so
        // converted can be released the same way on both paths.
        converted = frame;
        VynTransferFrames::AddRef(converted);
    } else {
        // Each accepted format gets the name used to look up the conversion and a packed row
        // length: at 1920 pixels 7,680 bytes for the 4-byte formats and 3,840 for 2vuy.
        uint32_t from = 0, sourceRowBytes = 0;
        switch (src.pixelFormat) {
        case VynFourCC("argb"):
            from = VynFourCC("BGRA");
            sourceRowBytes = src.width * 4;
            break;
        case VynFourCC("xrgb"):
            from = VynFourCC("BGRX");
            sourceRowBytes = src.width * 4;
            break;
        case VynFourCC("2vuy"):
            from = VynFourCC("2vuy");
            sourceRowBytes = src.width * 2;
            break;
        default:
            return E_FAIL;
        }
        auto convert = Vyn::PixelConversion::Ixor::GetConversionFunction(from, VynFourCC("ay10"), mode->colourSpace);
        if (!convert)
            return E_FAIL;
        HRESULT r = S_OK;
        converted = VynTransferFrames::Create(r, VynFourCC("yuva"), src.width, src.height);
        VynTransferFrames::Info dst;
        if (!converted || !VynTransferFrames::Describe(converted, dst)) {
            VynTransferFrames::Release(converted);
            return E_FAIL;
        }
        convert(src.width, src.height, dst.bytes, dst.rowBytes, src.bytes, sourceRowBytes);
    }
    VynTransferFrames::Info info;
    VynTransferFrames::Describe(converted, info);
    // Created before any member changes, so a failure leaves the earlier source and converted
    // frame in place.
    TransferData* payload = TransferData::Create(this, mRoot->GetMaxPayloadSize(), mTransferId, converted);
    if (!payload) {
        VynTransferFrames::Release(converted);
        return E_FAIL;
    }
    VynTransferFrames::AddRef(frame);
    VynTransferFrames::Release(mSource);
    VynTransferFrames::Release(mConverted);
    mSource = frame;
    mConverted = converted;
    mStore = uint16_t(store);
    mSlot = slot;
    return Prepare(Copy(name), nullptr, uint32_t(uint64_t(info.rowBytes) * info.height), kTransferTypeFrame, 1,
                   payload);
}

// ---------------------------------------------------------------------------------------------
// Audio upload

CVynSwitcherTransferUploadAudio::CVynSwitcherTransferUploadAudio(CVynSwitcher* root)
    : CVynSwitcherTransferUpload(root), mBigEndian(root && root->IsBigEndian())
{
}

CVynSwitcherTransferUploadAudio::~CVynSwitcherTransferUploadAudio()
{
    if (mSource)
        mSource->Release();
}

HRESULT CVynSwitcherTransferUploadAudio::getUploadedAudio(IVynSwitcherAudio** out)
{
    if (!out)
        return E_POINTER;
    *out = mSource;
    if (mSource)
        mSource->AddRef();
    return S_OK;
}

HRESULT CVynSwitcherTransferUploadAudio::prepareUpload(CFStringRef name, int store, IVynSwitcherAudio* audio)
{
    if (!audio)
        return E_POINTER;
    void* bytes = nullptr;
    const uint32_t size = audio->GetSize();
    if (audio->GetBytes(&bytes) != S_OK || (!bytes && size))
        return E_FAIL;
    // Whole 6-byte sample frames are added until the size is a multiple of 4; an odd size never
    // gets there.
    if (size % 2 != 0)
        return E_INVALIDARG;
    // An even size needs at most one step: 6 becomes 12, 10 becomes 16 and 8 stays. The sum is
    // 64-bit, so 0xFFFFFFFE turns into 0x100000004 and is refused instead of wrapping to 4.
    uint64_t padded = size;
    while (padded % 4 != 0)
        padded += 6;
    if (padded > 0xFFFFFFFFull)
        return E_INVALIDARG;
    uint8_t* copy = new (std::nothrow) uint8_t[padded ? padded : 1];
    if (!copy)
        return E_OUTOFMEMORY;
    if (size)
        std::memcpy(copy, bytes, size);
    std::memset(copy + size, 0, padded - size);
    // The same reversal as in the audio download: 11 22 33 44 leaves as 44 33 22 11. The padding
    // made the length a multiple of 4, so no byte is left out.
    if (!mBigEndian)
        for (uint64_t i = 0; i + 4 <= padded; i += 4) {
            std::swap(copy[i], copy[i + 3]);
            std::swap(copy[i + 1], copy[i + 2]);
        }
    TransferData* payload = TransferData::Create(this, mRoot ? mRoot->GetMaxPayloadSize() : 0, mTransferId, copy,
                                                 uint32_t(padded), TransferData::kModeHash);
    if (!payload)
        return E_FAIL;
    audio->AddRef();
    if (mSource)
        mSource->Release();
    mSource = audio;
    mStore = uint16_t(store);
    mSlot = 0;
    // Audio goes out uncompressed, so its total is known now and progress does not depend on
    // RLEComplete.
    SetTotal(uint32_t(padded));
    return Prepare(Copy(name), nullptr, uint32_t(padded), kTransferTypeAudio, 0, payload);
}

// ---------------------------------------------------------------------------------------------
// Label upload

HRESULT CVynSwitcherTransferUploadLabel::prepareUpload(uint32_t slot, const uint8_t* bytes, uint32_t length)
{
    if (!bytes && length)
        return E_POINTER;
    uint8_t* copy = new (std::nothrow) uint8_t[length ? length : 1];
    if (!copy)
        return E_OUTOFMEMORY;
    if (length)
        std::memcpy(copy, bytes, length);
    TransferData* payload = TransferData::Create(this, mRoot ? mRoot->GetMaxPayloadSize() : 0, mTransferId, copy,
                                                 length, TransferData::kModeRLE);
    if (!payload)
        return E_FAIL;
    mStore = 0xFFFF;
    mSlot = int32_t(slot);
    // Marks the hash as known from the start, so the finalise message does not wait for
    // HashComplete.
    SetHashKnown(VynSwitcherHash{});
    // The string is created with one reference, which Prepare takes over, so it does not go
    // through Copy. Without a name TransferBegin would refuse the label.
    return Prepare(CFStringCreateWithCString(nullptr, "Label", kCFStringEncodingUTF8), nullptr, length,
                   kTransferTypeLabel, 1, payload);
}

// ---------------------------------------------------------------------------------------------
// Macro upload

CVynSwitcherTransferUploadMacro::~CVynSwitcherTransferUploadMacro()
{
    if (mMacro)
        mMacro->Release();
}

IVynSwitcherMacro* CVynSwitcherTransferUploadMacro::GetUploadedMacro()
{
    if (mMacro)
        mMacro->AddRef();
    return mMacro;
}

HRESULT CVynSwitcherTransferUploadMacro::PrepareUpload(int index, IVynSwitcherMacro* macro, CFStringRef name,
                                                       CFStringRef description)
{
    if (!macro || !name || !description)
        return E_POINTER;
    TransferData* payload = TransferData::Create(this, mRoot ? mRoot->GetMaxPayloadSize() : 0, mTransferId, macro);
    if (!payload)
        return E_FAIL;
    // The new macro is referenced before the old one is released, so preparing the same macro
    // twice cannot destroy it in between.
    macro->AddRef();
    if (mMacro)
        mMacro->Release();
    mMacro = macro;
    mStore = 0xFFFF;
    mSlot = index;
    SetHashKnown(VynSwitcherHash{});
    // Progress counts against the macro's size: it is sent as it is.
    SetTotal(macro->GetSize());
    return Prepare(Copy(name), Copy(description), macro->GetSize(), kTransferTypeMacro, 0, payload);
}
