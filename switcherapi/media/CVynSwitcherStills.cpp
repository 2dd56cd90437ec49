#include "CVynSwitcherStills.h"

#include "CVynSwitcherMediaPool.h"
#include "CVynSwitcherTransfer.h"

#include <stdexcept>

using namespace vyn_media;

CVynSwitcherStills::CVynSwitcherStills(CVynSwitcher* root, CVynSwitcherMediaPool* pool)
    : mRoot(root), mPool(pool), mLock(root, &mMutex, 0), mTransfers(&mMutex, this)
{
    if (pthread_mutex_init(&mMutex, nullptr) != 0)
        throw std::runtime_error("stills mutex");
}

CVynSwitcherStills::~CVynSwitcherStills()
{
    {
        MutexLock lock(&mMutex);
        DetachTransfersLocked();
        for (Slot& s : mSlots)
            if (s.name)
                CFRelease(s.name);
        mSlots.clear();
    }
    mCapture.reset();
    pthread_mutex_destroy(&mMutex);
}

HRESULT CVynSwitcherStills::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    IUnknown* found = nullptr;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherStills) ||
        VynIsEqualIID(iid, IID_IVynSwitcherStillsPrivate)) {
        found = static_cast<IVynSwitcherStillsPrivate*>(this);
    } else if (VynIsEqualIID(iid, IID_IVynSwitcherStillCapture)) {
        found = mCapture.get();
    } else if (VynIsEqualIID(iid, IID_IVynSwitcherStills_v4_0)) {
        found = static_cast<IVynSwitcherStills_v4_0*>(&mCompat_v4_0);
    }
    if (!found) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    found->AddRef();
    *out = found;
    return S_OK;
}

ULONG CVynSwitcherStills::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherStills::Release() { return mRoot->Release(); }

HRESULT CVynSwitcherStills::GetCount(uint32_t* count)
{
    if (!count)
        return E_POINTER;
    MutexLock lock(&mMutex);
    *count = uint32_t(mSlots.size());
    return S_OK;
}

HRESULT CVynSwitcherStills::IsValid(uint32_t index, bool* valid)
{
    if (!valid)
        return E_POINTER;
    MutexLock lock(&mMutex);
    if (index >= mSlots.size())
        return E_INVALIDARG;
    *valid = mSlots[index].valid;
    return S_OK;
}

HRESULT CVynSwitcherStills::GetName(uint32_t index, CFStringRef* name)
{
    if (!name)
        return E_POINTER;
    MutexLock lock(&mMutex);
    if (index >= mSlots.size())
        return E_INVALIDARG;
    *name = CopyString(mSlots[index].name);
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CVynSwitcherStills::GetHash(uint32_t index, VynSwitcherHash* hash)
{
    if (!hash)
        return E_POINTER;
    MutexLock lock(&mMutex);
    if (index >= mSlots.size())
        return E_INVALIDARG;
    *hash = mSlots[index].hash;
    return S_OK;
}

HRESULT CVynSwitcherStills::SetName(uint32_t index, CFStringRef name)
{
    if (!name)
        return E_POINTER;
    {
        MutexLock lock(&mMutex);
        if (index >= mSlots.size())
            return E_INVALIDARG;
    }
    const std::string text = TextField(name, TyvAtomSetMediaPlayerStill::kWidth_name);
    return Send<TyvAtomSetMediaPlayerStill>(mRoot, [&](TyvAtomSetMediaPlayerStill* a) {
        a->Set_still_index(uint8_t(index));
        a->SetString_name(text.c_str());
    });
}

HRESULT CVynSwitcherStills::SetInvalid(uint32_t index)
{
    {
        MutexLock lock(&mMutex);
        if (index >= mSlots.size())
            return E_INVALIDARG;
    }
    return Send<TyvAtomClearMediaPlayerStill>(
        mRoot, [&](TyvAtomClearMediaPlayerStill* a) { a->Set_still_index(uint8_t(index)); });
}

// The checks of a transfer request, in their order of precedence (mutex held).
HRESULT CVynSwitcherStills::CheckTransferLocked(uint32_t index) const
{
    if (index >= mSlots.size())
        return E_INVALIDARG;
    if (!mLock.HeldLocked())
        return E_ACCESSDENIED;
    if (mUpload || mDownload)
        return E_FAIL;
    return S_OK;
}

// Transfers read the root's state when they are made, so they are made with the stills mutex
// released; the checks are repeated before the new transfer takes its place.
HRESULT CVynSwitcherStills::Upload(uint32_t index, CFStringRef name, IVynSwitcherFrame* frame)
{
    if (!name || !frame)
        return E_POINTER;
    {
        MutexLock lock(&mMutex);
        HRESULT r = CheckTransferLocked(index);
        if (r != S_OK)
            return r;
    }
    HRESULT made;
    auto* upload = NewTransfer<CVynSwitcherTransferUploadFrame>(made, mRoot);
    {
        MutexLock lock(&mMutex);
        HRESULT r = mTransfers.Reserve(mUpload, upload, made, [&] { return CheckTransferLocked(index); }, lock);
        if (r != S_OK)
            return r;
        // The reservation: a second request meets it during the unlocked preparation. The
        // extra reference keeps the transfer while a cancel may drop the reservation.
        upload->AddRef();
    }
    HRESULT r = upload->prepareUpload(frame, name, 0, int(index));
    return mTransfers.FinishUpload(mUpload, upload, r);
}

HRESULT CVynSwitcherStills::Download(uint32_t index)
{
    Slot slot;
    {
        MutexLock lock(&mMutex);
        HRESULT r = CheckTransferLocked(index);
        if (r != S_OK)
            return r;
        slot.valid = mSlots[index].valid;
        slot.hash = mSlots[index].hash;
    }
    HRESULT made;
    auto* download = NewTransfer<CVynSwitcherTransferDownloadFrame>(made, mRoot, 0, int(index), slot.valid, slot.hash);
    MutexLock lock(&mMutex);
    HRESULT r = mTransfers.Reserve(mDownload, download, made, [&] { return CheckTransferLocked(index); }, lock);
    if (r != S_OK)
        return r;
    return mTransfers.QueueLocked(mDownload, download, lock);
}

void CVynSwitcherStills::DetachTransfersLocked() { mTransfers.DetachLocked(mUpload, mDownload); }

void CVynSwitcherStills::EndTransfer(uint32_t event)
{
    IVynSwitcherFrame* frame = nullptr;
    int slot = -1;
    {
        MutexLock lock(&mMutex);
        int store = 0;
        if (mUpload) {
            frame = mUpload->GetUploadedFrame();
            mUpload->GetIndexes(store, slot);
        } else if (mDownload) {
            mDownload->GetDownloadedFrame(&frame);
            mDownload->GetIndexes(store, slot);
        }
        DetachTransfersLocked();
    }
    Notify(event, frame, slot);
    if (frame)
        frame->Release();
}

void CVynSwitcherStills::SetProgress(double progress) { mTransfers.SetProgress(progress); }

HRESULT CVynSwitcherStills::CancelTransfer()
{
    mTransfers.CancelAll(mDownload, mUpload);
    return S_OK;
}

HRESULT CVynSwitcherStills::GetProgress(double* progress) { return mTransfers.GetProgress(progress); }

HRESULT CVynSwitcherStills::AddCallback(IVynSwitcherStillsCallback* cb)
{
    HRESULT r = mSubscribers.AddCallback(cb);
    AnnounceLockState();
    return r;
}

void CVynSwitcherStills::AnnounceLockState()
{
    bool busy;
    {
        MutexLock lock(&mMutex);
        busy = mLock.BusyLocked();
    }
    Notify(busy ? VynFourCC("lbsy") : VynFourCC("lidl"), nullptr, -1);
}

void CVynSwitcherStills::Notify(uint32_t event, IVynSwitcherFrame* frame, int index)
{
    mSubscribers.NotifyAll([&](IVynSwitcherStillsCallback* cb) { cb->Notify(event, frame, index); });
}

// ---------------------------------------------------------------------------------------------
// Messages

void CVynSwitcherStills::HandleAtomCapabilitiesMediaPlayer(const void* atom)
{
    if (AtomSize(atom) < 12)
        return;
    MutexLock lock(&mMutex);
    if (mHasCaps)
        return;
    const uint8_t count = U8(atom, 8);
    for (uint8_t i = 0; i < count; ++i) {
        Slot s;
        s.name = NewEmptyString();
        mSlots.push_back(s);
    }
    mCaptureFlag = U8(atom, 10) != 0;
    if (mCaptureFlag && !mCapture) {
        try {
            mCapture.reset(new CVynSwitcherStillCapture(this, mRoot));
        } catch (...) {
            mCapture.reset();
        }
    }
    mHasCaps = true;
    mValid |= kValidCaps;
}

void CVynSwitcherStills::HandleAtomMediaPlayerImageFrameEntry(const void* atom)
{
    const uint64_t size = AtomSize(atom);
    if (size < 32)
        return;
    const uint16_t nameLength = HostU16(atom, 30);
    if (32 + uint64_t(nameLength) > size)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(atom);
    const uint16_t index = HostU16(atom, 10);
    const bool valid = U8(atom, 12) != 0;
    const uint8_t* hash = bytes + 13;
    bool validChanged, hashChanged, nameChanged;
    {
        MutexLock lock(&mMutex);
        if (index >= mSlots.size())
            return;
        CFStringRef name = StringFromBytes(bytes + 32, nameLength);
        if (!name)
            return;
        Slot& slot = mSlots[index];
        const std::string oldName = Utf8(slot.name);
        validChanged = slot.valid != valid;
        hashChanged = !SameHash(slot.hash, hash);
        nameChanged = oldName.size() != nameLength || std::memcmp(oldName.data(), bytes + 32, nameLength) != 0;
        if (slot.name)
            CFRelease(slot.name);
        slot.valid = valid;
        if (valid) {
            slot.name = name;
            std::memcpy(slot.hash.data, hash, 16);
        } else {
            CFRelease(name);
            slot.name = NewEmptyString();
            slot.hash = VynSwitcherHash{};
        }
        mValid |= kValidEntry;
    }
    if (validChanged)
        Notify(VynFourCC("vlid"), nullptr, index);
    if (hashChanged)
        Notify(VynFourCC("hash"), nullptr, index);
    if (nameChanged)
        Notify(VynFourCC("name"), nullptr, index);
}

void CVynSwitcherStills::HandleAtomMediaPoolLockObtained(const void* atom)
{
    if (AtomSize(atom) >= 12 && HostU16(atom, 8) == mLock.Store())
        mLock.HandleObtained();
}

void CVynSwitcherStills::HandleAtomMediaPoolLockStatus(const void* atom)
{
    if (AtomSize(atom) < 12 || HostU16(atom, 8) != mLock.Store())
        return;
    const bool busy = U8(atom, 10) != 0;
    {
        MutexLock lock(&mMutex);
        mValid |= kValidLock;
        mLock.SetBusyLocked(busy);
    }
    Notify(busy ? VynFourCC("lbsy") : VynFourCC("lidl"), nullptr, -1);
}

void CVynSwitcherStills::HandleAtomStillCaptureAvailability(const void* atom)
{
    CVynSwitcherStillCapture* capture;
    {
        MutexLock lock(&mMutex);
        capture = mCapture.get();
    }
    if (capture)
        capture->HandleAtomStillCaptureAvailability(atom);
}

bool CVynSwitcherStills::IsStoreValid()
{
    CVynSwitcherStillCapture* capture;
    bool captureFlag;
    {
        MutexLock lock(&mMutex);
        uint32_t needed = kValidCaps | kValidLock | (mSlots.empty() && mHasCaps ? 0u : uint32_t(kValidEntry));
        if ((mValid & needed) != needed)
            return false;
        capture = mCapture.get();
        captureFlag = mCaptureFlag;
    }
    return !captureFlag || (capture && capture->IsValid());
}
