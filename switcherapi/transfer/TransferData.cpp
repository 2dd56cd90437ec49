#include "TransferData.h"

#include "Md5.h"
#include "SimpleRLE.h"
#include "TransferFrames.h"

#include <cstring>
#include <new>

TyvAtomFileTransferData* AllocateDataAtom(uint32_t chunkSize, uint16_t transferId)
{
    const uint32_t size = TyvAtomFileTransferData::GetCreateSize(chunkSize);
    if (size < 12 || size > 0xFFFF)
        return nullptr;
    uint8_t* bytes = new (std::nothrow) uint8_t[size];
    if (!bytes)
        return nullptr;
    std::memset(bytes, 0, size);
    auto* atom = reinterpret_cast<TyvAtomFileTransferData*>(bytes);
    atom->Initialise(0);
    atom->Set_transfer_id(transferId);
    return atom;
}

void FreeDataAtom(TyvAtomFileTransferData* atom) { delete[] reinterpret_cast<uint8_t*>(atom); }

uint32_t TransferChunkSize(uint64_t maxPayloadSize)
{
    if (maxPayloadSize > 0xFFFF)
        maxPayloadSize = 0x8000; // a data message's size is a 16-bit field
    return maxPayloadSize > 12 ? uint32_t((maxPayloadSize - 12) & ~uint64_t(3)) : 0;
}

TransferData::TransferData(TransferDataCallback* callback, uint32_t chunkSize, uint16_t transferId)
    : mChunkSize(chunkSize), mTransferId(transferId), mCallback(callback)
{
}

bool TransferData::Init()
{
    if (pthread_mutex_init(&mDataMutex, nullptr) != 0)
        return false;
    mDataMutexMade = true;
    if (pthread_mutex_init(&mCallbackMutex, nullptr) != 0)
        return false;
    mCallbackMutexMade = true;
    if (mChunkSize < 24)
        return false;
    mAtom = AllocateDataAtom(mChunkSize, mTransferId);
    return mAtom != nullptr;
}

TransferData::~TransferData()
{
    if (mAtom)
        FreeDataAtom(mAtom);
    if (mFrame)
        VynTransferFrames::Release(mFrame);
    if (mMacro)
        mMacro->Release();
    if (mCallbackMutexMade)
        pthread_mutex_destroy(&mCallbackMutex);
    if (mDataMutexMade)
        pthread_mutex_destroy(&mDataMutex);
}

ULONG TransferData::Release()
{
    ULONG n = --mCount;
    if (n == 0)
        delete this;
    return n;
}

TransferData* TransferData::Create(TransferDataCallback* callback, uint64_t maxPayloadSize, uint16_t transferId,
                                   IVynSwitcherFrame* frame)
{
    VynTransferFrames::Info info;
    if (!frame || !VynTransferFrames::Describe(frame, info))
        return nullptr;
    const uint64_t length = uint64_t(info.rowBytes) * info.height;
    if (length > 0xFFFFFFFFull)
        return nullptr;
    TransferData* d = new (std::nothrow) TransferData(callback, TransferChunkSize(maxPayloadSize), transferId);
    if (!d)
        return nullptr;
    VynTransferFrames::AddRef(frame);
    d->mFrame = frame;
    d->mPayload = info.bytes;
    d->mLength = uint32_t(length);
    d->mMode = kModeRLE | kModeHash;
    if (!d->Init()) {
        d->Release();
        return nullptr;
    }
    return d;
}

TransferData* TransferData::Create(TransferDataCallback* callback, uint64_t maxPayloadSize, uint16_t transferId,
                                   uint8_t* bytes, uint32_t length, int mode)
{
    std::unique_ptr<uint8_t[]> owned(bytes);
    TransferData* d = new (std::nothrow) TransferData(callback, TransferChunkSize(maxPayloadSize), transferId);
    if (!d)
        return nullptr;
    d->mOwned = std::move(owned);
    d->mPayload = d->mOwned.get();
    d->mLength = d->mPayload ? length : 0;
    d->mMode = mode & (kModeRLE | kModeHash);
    if (!d->Init()) {
        d->Release();
        return nullptr;
    }
    return d;
}

TransferData* TransferData::Create(TransferDataCallback* callback, uint64_t maxPayloadSize, uint16_t transferId,
                                   IVynSwitcherMacro* macro)
{
    if (!macro)
        return nullptr;
    void* bytes = nullptr;
    if (macro->GetBytes(&bytes) != S_OK)
        return nullptr;
    TransferData* d = new (std::nothrow) TransferData(callback, TransferChunkSize(maxPayloadSize), transferId);
    if (!d)
        return nullptr;
    macro->AddRef();
    d->mMacro = macro;
    d->mPayload = static_cast<const uint8_t*>(bytes);
    d->mLength = bytes ? macro->GetSize() : 0;
    d->mMode = 0;
    if (!d->Init()) {
        d->Release();
        return nullptr;
    }
    return d;
}

template <class Fn> bool TransferData::WithCallback(Fn&& fn)
{
    pthread_mutex_lock(&mCallbackMutex);
    TransferDataCallback* cb = mCallback;
    if (cb && !cb->TryAddRefCallback())
        cb = nullptr;
    pthread_mutex_unlock(&mCallbackMutex);
    if (!cb)
        return false;
    fn(cb);
    cb->ReleaseCallback();
    return true;
}

void TransferData::Cancelled()
{
    pthread_mutex_lock(&mCallbackMutex);
    mCallback = nullptr;
    pthread_mutex_unlock(&mCallbackMutex);
}

bool TransferData::AtomReady()
{
    TyvAtomFileTransferData* ready = nullptr;
    bool error = false;
    pthread_mutex_lock(&mDataMutex);
    if (mFill > 0) {
        mTotal += mFill;
        mAtom->Initialise(mFill); // size 12 + fill rounded up to 4, data length = fill
        ready = mAtom;
        mAtom = AllocateDataAtom(mChunkSize, mTransferId);
        mFill = 0;
        error = mAtom == nullptr;
    }
    pthread_mutex_unlock(&mDataMutex);
    if (!ready)
        return true;
    bool delivered = WithCallback([&](TransferDataCallback* cb) {
        cb->DataReady(ready);
        if (error)
            cb->DataError();
    });
    if (!delivered)
        FreeDataAtom(ready);
    return delivered && !error;
}

void TransferData::DoWork()
{
    pthread_mutex_lock(&mDataMutex);
    const uint8_t* payload = mPayload;
    const uint32_t length = mLength;
    const int mode = mMode;
    pthread_mutex_unlock(&mDataMutex);
    if (!mAtom)
        return;

    bool ok = true;
    if (mode & kModeRLE) {
        const uint32_t capacity = mChunkSize & ~7u;
        uint32_t pos = 0;
        while (ok && length - pos >= Vyn::SimpleRLE::kUnit) {
            uint32_t consumed = 0, produced = 0;
            Vyn::SimpleRLE::EncodeData(payload + pos, length - pos, mAtom->GetPtr_buffer(), capacity, consumed,
                                       produced);
            if (consumed == 0) {
                // Nothing fits a message: stop rather than spin.
                WithCallback([](TransferDataCallback* cb) { cb->DataError(); });
                return;
            }
            pthread_mutex_lock(&mDataMutex);
            mFill = produced;
            pthread_mutex_unlock(&mDataMutex);
            ok = AtomReady();
            pos += consumed;
        }
        if (!ok)
            return;
        const uint32_t total = mTotal;
        if (!WithCallback([&](TransferDataCallback* cb) { cb->RLEComplete(total); }))
            return;
    } else {
        if (!CopyPayload(payload, length) || !AtomReady())
            return;
    }
    if (mode & kModeHash) {
        VynSwitcherHash hash;
        Hash_GenerateMD5(hash, payload, length);
        WithCallback([&](TransferDataCallback* cb) { cb->HashComplete(hash); });
    }
}

bool TransferData::CopyPayload(const uint8_t* data, uint32_t length)
{
    uint32_t pos = 0;
    while (pos < length) {
        uint32_t n = mChunkSize - mFill;
        if (n > length - pos)
            n = length - pos;
        std::memcpy(mAtom->GetPtr_buffer() + mFill, data + pos, n);
        pthread_mutex_lock(&mDataMutex);
        mFill += n;
        const bool full = mFill == mChunkSize;
        pthread_mutex_unlock(&mDataMutex);
        pos += n;
        if (full && !AtomReady())
            return false;
    }
    return true;
}
