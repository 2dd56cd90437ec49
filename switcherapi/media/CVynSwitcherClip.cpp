/*
 * Keeps the state of one media pool clip (name, frame slots, audio track and lock) from incoming
 * atoms, answers the getters from it and sends changes to the switcher. Frames and audio move
 * through transfer objects, one at a time per clip and only while the clip's lock is held. A
 * request is checked under mMutex, its transfer is made with the mutex released, and the checks
 * run again when it is reserved. EndTransfer collects the result, frees the slot and tells the
 * subscribers. mMutex guards the cached state, and events are sent without holding it.
 */
#include "CVynSwitcherClip.h"

#include "CVynSwitcherMediaPool.h"
#include "CVynSwitcherTransfer.h"

#include <functional>
#include <stdexcept>

using namespace vyn_media;

namespace {
// Packs the three values into the form the base class takes, so they can be passed from the
// initialiser list.
VynFeatureArgs ClipArgs(CVynSwitcher* root, CVynSwitcherMediaPool* pool, uint32_t index)
{
    VynFeatureArgs a;
    a.root = root;
    a.holder = pool;
    a.index = index;
    return a;
}
} // namespace

// The lock id is the clip index plus one, so clip 0 uses 1 and clip 3 uses 4. mLock and mTransfers
// receive the address of mMutex before the body initialises it, so their constructors must not
// lock it.
CVynSwitcherClip::CVynSwitcherClip(CVynSwitcher* root, CVynSwitcherMediaPool* pool, uint32_t clipIndex)
    : VynFeature(ClipArgs(root, pool, clipIndex)),
      mPool(pool),
      mClipIndex(clipIndex),
      mLock(root, &mMutex, uint16_t(clipIndex + 1)),
      mTransfers(&mMutex, this)
{
    // Throwing from a constructor means the destructor does not run, so the mutex that failed to
    // initialise is never destroyed.
    if (pthread_mutex_init(&mMutex, nullptr) != 0)
        throw std::runtime_error("clip mutex");
    mName = NewEmptyString();
    mAudioName = NewEmptyString();
    mUploadName = NewEmptyString();
}

CVynSwitcherClip::~CVynSwitcherClip()
{
    {
        // The transfers are detached under the mutex, as the Locked suffix demands, and the mutex
        // itself is destroyed last.
        MutexLock lock(&mMutex);
        DetachTransfersLocked();
    }
    for (CFStringRef s : {mName, mAudioName, mUploadName})
        if (s)
            CFRelease(s);
    pthread_mutex_destroy(&mMutex);
}

HRESULT CVynSwitcherClip::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    // The three ids give the same pointer, so clients can compare IUnknown pointers to tell
    // whether two interfaces belong to one clip.
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherClip) || VynIsEqualIID(iid, IID_IVynSwitcherClipPrivate)) {
        AddRef();
        *out = static_cast<IVynSwitcherClipPrivate*>(this);
        return S_OK;
    }
    // The older interface is served by a separate member object, but its reference is counted on
    // the root like the others.
    if (VynIsEqualIID(iid, IID_IVynSwitcherClip_v4_0)) {
        AddRef();
        *out = static_cast<IVynSwitcherClip_v4_0*>(&mCompat_v4_0);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The clip has no count of its own; references go to the root.
ULONG CVynSwitcherClip::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherClip::Release() { return mRoot->Release(); }

// ---------------------------------------------------------------------------------------------
// Getters

HRESULT CVynSwitcherClip::GetIndex(uint32_t* clipIndex)
{
    // mClipIndex is set in the constructor, so it is read without the mutex.
    if (!clipIndex)
        return E_POINTER;
    *clipIndex = mClipIndex;
    return S_OK;
}

HRESULT CVynSwitcherClip::IsValid(bool* valid)
{
    if (!valid)
        return E_POINTER;
    MutexLock lock(&mMutex);
    *valid = mValidFlag;
    return S_OK;
}

HRESULT CVynSwitcherClip::GetName(CFStringRef* name)
{
    if (!name)
        return E_POINTER;
    // While the clip is invalid the result is an empty string with S_OK, not an error.
    MutexLock lock(&mMutex);
    *name = mValidFlag ? CopyString(mName) : NewEmptyString();
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CVynSwitcherClip::GetFrameCount(uint32_t* frameCount)
{
    if (!frameCount)
        return E_POINTER;
    MutexLock lock(&mMutex);
    *frameCount = mFrameCount;
    return S_OK;
}

HRESULT CVynSwitcherClip::GetMaxFrameCount(uint32_t* maxFrameCount)
{
    if (!maxFrameCount)
        return E_POINTER;
    // The number of frame slots comes from the setup message and is 0 until that has arrived.
    MutexLock lock(&mMutex);
    *maxFrameCount = uint32_t(mFrames.size());
    return S_OK;
}

HRESULT CVynSwitcherClip::IsFrameValid(uint32_t frameIndex, bool* valid)
{
    if (!valid)
        return E_POINTER;
    MutexLock lock(&mMutex);
    // Checked under the mutex because a setup message can resize mFrames at any moment.
    if (frameIndex >= mFrames.size())
        return E_INVALIDARG;
    *valid = mFrames[frameIndex].valid;
    return S_OK;
}

HRESULT CVynSwitcherClip::GetFrameHash(uint32_t frameIndex, VynSwitcherHash* hash)
{
    if (!hash)
        return E_POINTER;
    MutexLock lock(&mMutex);
    if (frameIndex >= mFrames.size())
        return E_INVALIDARG;
    *hash = mFrames[frameIndex].hash;
    return S_OK;
}

HRESULT CVynSwitcherClip::IsAudioValid(bool* valid)
{
    if (!valid)
        return E_POINTER;
    MutexLock lock(&mMutex);
    *valid = mAudioValid;
    return S_OK;
}

HRESULT CVynSwitcherClip::GetAudioName(CFStringRef* name)
{
    if (!name)
        return E_POINTER;
    // Name and hash follow the same rule: without valid audio the caller gets an empty value and
    // S_OK.
    MutexLock lock(&mMutex);
    *name = mAudioValid ? CopyString(mAudioName) : NewEmptyString();
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CVynSwitcherClip::GetAudioHash(VynSwitcherHash* hash)
{
    if (!hash)
        return E_POINTER;
    MutexLock lock(&mMutex);
    *hash = mAudioValid ? mAudioHash : VynSwitcherHash{};
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Setters

HRESULT CVynSwitcherClip::SetName(CFStringRef name)
{
    if (!name)
        return E_POINTER;
    // The text is cut to the width of the atom's name field before it is sent.
    const std::string text = TextField(name, TyvAtomSetMediaPlayerClip::kWidth_name);
    // The last argument is 0x01 where the name alone is set; SetValid sets the name and the frame
    // count and passes 0x03.
    return Send<TyvAtomSetMediaPlayerClip>(
        mRoot,
        [&](TyvAtomSetMediaPlayerClip* a) {
            a->Set_clip_index(uint8_t(mClipIndex));
            a->SetString_name(text.c_str());
        },
        uint8_t(0x01));
}

HRESULT CVynSwitcherClip::SetValid(CFStringRef name, uint32_t frameCount)
{
    if (!name)
        return E_POINTER;
    {
        // The lock is tested before the count, so a caller without the lock gets E_ACCESSDENIED
        // even for a bad count. With 100 slots, 100 frames are accepted and 101 are refused. The
        // mutex is released again before the atom is sent.
        MutexLock lock(&mMutex);
        if (!mLock.HeldLocked())
            return E_ACCESSDENIED;
        if (frameCount > mFrames.size())
            return E_INVALIDARG;
    }
    const std::string text = TextField(name, TyvAtomSetMediaPlayerClip::kWidth_name);
    return Send<TyvAtomSetMediaPlayerClip>(
        mRoot,
        [&](TyvAtomSetMediaPlayerClip* a) {
            a->Set_clip_index(uint8_t(mClipIndex));
            a->SetString_name(text.c_str());
            a->Set_frame_count(uint16_t(frameCount));
        },
        uint8_t(0x03));
}

HRESULT CVynSwitcherClip::SetInvalid()
{
    // Nothing is cleared here. The cached flag changes when a status message reports the clip as
    // invalid.
    return Send<TyvAtomClearMediaPlayerClip>(mRoot, [&](TyvAtomClearMediaPlayerClip* a) {
        a->Set_clip_index(uint8_t(mClipIndex));
    });
}

HRESULT CVynSwitcherClip::SetAudioName(CFStringRef name)
{
    if (!name)
        return E_POINTER;
    const std::string text = TextField(name, TyvAtomSetMediaPlayerAudio::kWidth_name);
    return Send<TyvAtomSetMediaPlayerAudio>(mRoot, [&](TyvAtomSetMediaPlayerAudio* a) {
        a->Set_clip_index(uint8_t(mClipIndex));
        a->SetString_name(text.c_str());
    });
}

HRESULT CVynSwitcherClip::SetAudioInvalid()
{
    return Send<TyvAtomClearMediaPlayerAudio>(mRoot, [&](TyvAtomClearMediaPlayerAudio* a) {
        a->Set_clip_index(uint8_t(mClipIndex));
    });
}

// ---------------------------------------------------------------------------------------------
// Transfers

// The checks of a transfer request, in their order of precedence (mutex held).
HRESULT CVynSwitcherClip::CheckTransferLocked(bool frameInRange) const
{
    // A bad frame index wins over a missing lock, and a missing lock wins over a running transfer.
    // A caller without the lock who asks for a frame out of range gets E_INVALIDARG.
    if (!frameInRange)
        return E_INVALIDARG;
    if (!mLock.HeldLocked())
        return E_ACCESSDENIED;
    // One running transfer of any kind blocks the other three kinds as well.
    if (AnyTransferLocked())
        return E_FAIL;
    return S_OK;
}

// Transfers read the root's state when they are made, so they are made with the clip's mutex
// released; the checks are repeated before the new transfer takes its place.
template <class T>
HRESULT CVynSwitcherClip::Reserve(T*& slot, T* transfer, HRESULT made, const std::function<bool()>& inRange,
                                  MutexLock& lock)
{
    // The range test is passed as a function so that it runs again now. Since the first check, a
    // setup message may have changed the slot count or another request may have taken the place.
    return mTransfers.Reserve(slot, transfer, made, [&] { return CheckTransferLocked(inRange()); }, lock);
}

HRESULT CVynSwitcherClip::UploadFrame(uint32_t frameIndex, IVynSwitcherFrame* frame)
{
    if (!frame)
        return E_POINTER;
    // Reads mFrames, so it may be called only with the mutex held.
    auto inRange = [&] { return frameIndex < mFrames.size(); };
    {
        MutexLock lock(&mMutex);
        // This early check avoids making a transfer that would be refused anyway.
        HRESULT r = CheckTransferLocked(inRange());
        if (r != S_OK)
            return r;
    }
    HRESULT made;
    auto* upload = NewTransfer<CVynSwitcherTransferUploadFrame>(made, mRoot);
    {
        MutexLock lock(&mMutex);
        HRESULT r = Reserve(mUploadFrame, upload, made, inRange, lock);
        if (r != S_OK)
            return r;
        upload->AddRef(); // kept while a cancel may drop the reservation
    }
    // Preparation runs without the mutex, so getters and incoming messages need not wait for it.
    // Its result goes on to FinishUpload whether it succeeded or not.
    HRESULT r = upload->prepareUpload(frame, mUploadName, int(StoreId()), int(frameIndex));
    return mTransfers.FinishUpload(mUploadFrame, upload, r);
}

HRESULT CVynSwitcherClip::DownloadFrame(uint32_t frameIndex)
{
    auto inRange = [&] { return frameIndex < mFrames.size(); };
    FrameSlot slot;
    {
        MutexLock lock(&mMutex);
        HRESULT r = CheckTransferLocked(inRange());
        if (r != S_OK)
            return r;
        // Copied because mFrames may be resized once the mutex is released. The valid flag and
        // hash passed to the transfer are those of this moment.
        slot = mFrames[frameIndex];
    }
    HRESULT made;
    auto* download =
        NewTransfer<CVynSwitcherTransferDownloadFrame>(made, mRoot, int(StoreId()), int(frameIndex), slot.valid, slot.hash);
    // Stays in scope until the function returns, so reserving and queueing share one lock object.
    MutexLock lock(&mMutex);
    HRESULT r = Reserve(mDownloadFrame, download, made, inRange, lock);
    if (r != S_OK)
        return r;
    return mTransfers.QueueLocked(mDownloadFrame, download, lock);
}

HRESULT CVynSwitcherClip::UploadAudio(CFStringRef name, IVynSwitcherAudio* audio)
{
    if (!name || !audio)
        return E_POINTER;
    // An audio track needs frame slots.
    auto inRange = [&] { return !mFrames.empty(); };
    {
        MutexLock lock(&mMutex);
        // A clip without frame slots gives E_INVALIDARG here, even when the lock is held.
        HRESULT r = CheckTransferLocked(inRange());
        if (r != S_OK)
            return r;
    }
    HRESULT made;
    auto* upload = NewTransfer<CVynSwitcherTransferUploadAudio>(made, mRoot);
    {
        MutexLock lock(&mMutex);
        HRESULT r = Reserve(mUploadAudio, upload, made, inRange, lock);
        if (r != S_OK)
            return r;
        upload->AddRef(); // kept while a cancel may drop the reservation
    }
    HRESULT r = upload->prepareUpload(name, int(StoreId()), audio);
    return mTransfers.FinishUpload(mUploadAudio, upload, r);
}

HRESULT CVynSwitcherClip::DownloadAudio()
{
    // Unlike an upload, a download does not depend on frame slots, so only the lock and the
    // running transfer can refuse it.
    auto inRange = [] { return true; };
    {
        MutexLock lock(&mMutex);
        HRESULT r = CheckTransferLocked(true);
        if (r != S_OK)
            return r;
    }
    HRESULT made;
    auto* download = NewTransfer<CVynSwitcherTransferDownloadAudio>(made, mRoot, int(StoreId()));
    MutexLock lock(&mMutex);
    HRESULT r = Reserve(mDownloadAudio, download, made, inRange, lock);
    if (r != S_OK)
        return r;
    return mTransfers.QueueLocked(mDownloadAudio, download, lock);
}

void CVynSwitcherClip::DetachTransfersLocked()
{
    // Each transfer slot of the clip has to be listed here. One left out would stay occupied and
    // block later requests.
    mTransfers.DetachLocked(mUploadFrame, mDownloadFrame, mUploadAudio, mDownloadAudio);
}

// Called when the running transfer is over. With no transfer in any slot, the event still goes out
// with null objects and indexes of -1.
void CVynSwitcherClip::EndTransfer(uint32_t event)
{
    IVynSwitcherFrame* frame = nullptr;
    IVynSwitcherAudio* audio = nullptr;
    int frameIndex = -1, clipIndex = -1;
    {
        MutexLock lock(&mMutex);
        int store = 0, slot = -1;
        // CheckTransferLocked allows one transfer at a time, so the first slot found in this chain
        // is the one that ended.
        if (mUploadFrame) {
            frame = mUploadFrame->GetUploadedFrame();
            mUploadFrame->GetIndexes(store, slot);
            frameIndex = slot;
            // Store ids start at 1 and clip indexes at 0, so store 3 is reported as clip 2.
            clipIndex = store - 1;
        } else if (mDownloadFrame) {
            mDownloadFrame->GetDownloadedFrame(&frame);
            mDownloadFrame->GetIndexes(store, slot);
            frameIndex = slot;
            clipIndex = store - 1;
        } else if (mUploadAudio) {
            // Audio has no frame, and both indexes stay at -1 in its event.
            mUploadAudio->getUploadedAudio(&audio);
        } else if (mDownloadAudio) {
            mDownloadAudio->GetDownloadedTrack(&audio);
        }
        // Must come after the results are fetched, because the slots are given up here, and before
        // Notify, so that a subscriber can request the next transfer from its callback.
        DetachTransfersLocked();
    }
    Notify(event, frame, frameIndex, audio, clipIndex);
    // The references obtained above are held until the subscribers have returned.
    if (frame)
        frame->Release();
    if (audio)
        audio->Release();
}

void CVynSwitcherClip::SetProgress(double progress) { mTransfers.SetProgress(progress); }

HRESULT CVynSwitcherClip::CancelTransfer()
{
    mTransfers.CancelAll(mDownloadFrame, mUploadFrame, mDownloadAudio, mUploadAudio);
    return S_OK;
}

HRESULT CVynSwitcherClip::GetProgress(double* progress) { return mTransfers.GetProgress(progress); }

HRESULT CVynSwitcherClip::AddCallback(IVynSwitcherClipCallback* cb)
{
    HRESULT r = mSubscribers.AddCallback(cb);
    // Tells a new subscriber the current lock state without waiting for the next change. The
    // return value is still that of the registration.
    AnnounceLockState();
    return r;
}

void CVynSwitcherClip::AnnounceLockState()
{
    bool busy;
    {
        MutexLock lock(&mMutex);
        // The state is read under the mutex but announced after its release, so a subscriber may
        // call back into the clip.
        busy = mLock.BusyLocked();
    }
    NotifyClip(busy ? VynFourCC("lbsy") : VynFourCC("lidl"), -1);
}

void CVynSwitcherClip::Notify(uint32_t event, IVynSwitcherFrame* frame, int frameIndex, IVynSwitcherAudio* audio,
                              int clipIndex)
{
    mSubscribers.NotifyAll(
        [&](IVynSwitcherClipCallback* cb) { cb->Notify(event, frame, frameIndex, audio, clipIndex); });
}

// ---------------------------------------------------------------------------------------------
// Messages

bool CVynSwitcherClip::IsValid()
{
    // The clip is ready once status, audio and lock state have each been reported. Clip 3 also
    // waits for the setup message, while clip 4 does not.
    MutexLock lock(&mMutex);
    // Clips beyond the setup message's four have no frame slots and need no setup.
    const uint32_t needed = kValidStatus | kValidAudio | kValidLock | (mClipIndex < kClipsWithSetup ? uint32_t(kValidSetup) : 0u);
    return (mValidBits & needed) == needed;
}

void CVynSwitcherClip::HandleRoutedAtom(uint32_t code, void* atom)
{
    // The handlers check the message size and whether the message is meant for this clip, so atoms
    // of other clips can be passed in as well.
    switch (code) {
    case VynFourCC("MPSp"):
        HandleSetup(atom);
        break;
    case VynFourCC("MPCS"):
        HandleStatus(atom);
        break;
    case VynFourCC("MPfe"):
        HandleImageFrameEntry(atom);
        break;
    case VynFourCC("MPfM"):
        HandleImageFrameMultiEntry(atom);
        break;
    case VynFourCC("MPAS"):
        HandleAudioEntry(atom);
        break;
    case VynFourCC("LKOB"):
        // The id at offset 8 must match, or a lock granted for another store would count as this
        // clip's.
        if (AtomSize(atom) >= 12 && HostU16(atom, 8) == StoreId())
            mLock.HandleObtained();
        break;
    case VynFourCC("LKST"):
        HandleLockStatus(atom);
        break;
    default:
        break;
    }
}

void CVynSwitcherClip::HandleSetup(const void* atom)
{
    // The setup message carries one 16-bit slot count per clip from offset 8: clip 0 reads at 8
    // and clip 3 at 14, well inside the 20 bytes required.
    if (AtomSize(atom) < 20 || mClipIndex >= kClipsWithSetup)
        return;
    const uint16_t max = HostU16(atom, 8 + 2 * mClipIndex);
    MutexLock lock(&mMutex);
    // Slots that remain keep their flag and hash, added ones start with default values, and those
    // past the new end are lost.
    mFrames.resize(max);
    mValidBits |= kValidSetup;
}

void CVynSwitcherClip::HandleStatus(const void* atom)
{
    // The frame count at offset 74 takes two bytes, which makes 76 the minimum. This message names
    // the clip by its index, whereas the frame, audio and lock messages use the store id.
    if (AtomSize(atom) < 76 || U8(atom, 8) != mClipIndex)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(atom);
    const bool valid = U8(atom, 9) != 0;
    // The name field covers bytes 10 to 73.
    const std::string newName = FieldBytes(bytes + 10, 64);
    const uint16_t frames = HostU16(atom, 74);
    bool validChanged, nameChanged;
    {
        MutexLock lock(&mMutex);
        // Created before any field is changed, so a failure leaves the old state whole.
        CFStringRef name = StringFromField(bytes + 10, 64);
        if (!name)
            return;
        // The old name is cut to the field's 64 bytes, because the new one cannot be longer and
        // the two should be compared alike.
        std::string oldName = Utf8(mName);
        if (oldName.size() > 64)
            oldName.resize(64);
        validChanged = mValidFlag != valid;
        nameChanged = oldName != newName;
        // A count above the number of slots is not stored. With 0 slots and a count of 50, the
        // flag, name and count stay as they were and the new string is released.
        if (frames <= mFrames.size()) {
            mValidFlag = valid;
            // mName owns its string, so the old one is released before the new one takes its
            // place.
            CFRelease(mName);
            mName = name;
            mFrameCount = frames;
        } else {
            CFRelease(name);
        }
        mValidBits |= kValidStatus;
    }
    if (validChanged)
        NotifyClip(VynFourCC("vlid"), -1);
    if (nameChanged)
        NotifyClip(VynFourCC("name"), -1);
}

void CVynSwitcherClip::HandleFrameEntry(uint32_t frame, bool valid, const uint8_t* hash)
{
    bool validChanged, hashChanged;
    {
        MutexLock lock(&mMutex);
        FrameSlot old;
        if (frame < mFrames.size()) {
            // The old slot is copied before it is overwritten, so that the comparisons below still
            // see its flag and hash.
            old = mFrames[frame];
            mFrames[frame].valid = valid;
            std::memcpy(mFrames[frame].hash.data, hash, 16);
        }
        validChanged = old.valid != valid;
        hashChanged = !SameHash(old.hash, hash);
    }
    if (validChanged)
        NotifyClip(VynFourCC("vlid"), int(frame));
    if (hashChanged)
        NotifyClip(VynFourCC("hash"), int(frame));
}

void CVynSwitcherClip::HandleImageFrameEntry(const void* atom)
{
    const uint64_t size = AtomSize(atom);
    // The 16-bit length at offset 30 counts bytes after the first 32. A message too short to hold
    // them is ignored.
    if (size < 32 || 32 + uint64_t(HostU16(atom, 30)) > size || U8(atom, 8) != StoreId())
        return;
    // The 16 hash bytes lie at offsets 13 to 28, inside the 32 bytes already checked.
    HandleFrameEntry(HostU16(atom, 10), U8(atom, 12) != 0, static_cast<const uint8_t*>(atom) + 13);
}

void CVynSwitcherClip::HandleImageFrameMultiEntry(const void* atom)
{
    const uint64_t size = AtomSize(atom);
    if (size < 14 || U8(atom, 8) != StoreId())
        return;
    const uint16_t length = HostU16(atom, 12);
    // Checked before the loop, so each hash it reads lies inside the message.
    if (14 + uint64_t(length) > size)
        return;
    const bool valid = U8(atom, 9) != 0;
    const uint8_t* hashes = static_cast<const uint8_t*>(atom) + 14;
    uint32_t frame = HostU16(atom, 10);
    // Frames are numbered upwards from the first one and share one valid flag. A length of 40 with
    // first frame 10 gives 40 / 16 = 2 hashes, for frames 10 and 11, and the last 8 bytes are
    // ignored. The 32-bit counter lets the loop stop after frame 65535 instead of wrapping to 0.
    for (uint32_t i = 0; i < length / 16u && frame <= 0xFFFF; ++i, ++frame)
        HandleFrameEntry(frame, valid, hashes + 16 * i);
}

void CVynSwitcherClip::HandleAudioEntry(const void* atom)
{
    // The name field ends at byte 90, so the 92 bytes required here cover each field read below.
    if (AtomSize(atom) < 92 || U8(atom, 8) != StoreId())
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(atom);
    const bool valid = U8(atom, 9) != 0;
    const uint8_t* hash = bytes + 10;
    bool validChanged, nameChanged, hashChanged;
    {
        MutexLock lock(&mMutex);
        // If the string cannot be created, nothing has changed yet and the audio still counts as
        // not received.
        CFStringRef name = StringFromField(bytes + 26, 64);
        if (!name)
            return;
        // The old values are taken as the getters would show them: invalid audio has an empty name
        // and an empty hash. A track that becomes valid with the name "Mix" therefore also reports
        // a name change, even if that name was stored before.
        const std::string oldName = mAudioValid ? Utf8(mAudioName) : std::string();
        const VynSwitcherHash oldHash = mAudioValid ? mAudioHash : VynSwitcherHash{};
        validChanged = mAudioValid != valid;
        nameChanged = oldName != FieldBytes(bytes + 26, 64);
        hashChanged = !SameHash(oldHash, hash);
        mAudioValid = valid;
        CFRelease(mAudioName);
        mAudioName = name;
        std::memcpy(mAudioHash.data, hash, 16);
        // Set for invalid audio too: it records that the audio state is known, not that a track
        // exists.
        mValidBits |= kValidAudio;
    }
    if (validChanged)
        NotifyClip(VynFourCC("avld"), -1);
    if (nameChanged)
        NotifyClip(VynFourCC("anme"), -1);
    if (hashChanged)
        NotifyClip(VynFourCC("ahsh"), -1);
}

void CVynSwitcherClip::HandleLockStatus(const void* atom)
{
    // The lock message has a 16-bit store id, compared in full, while the frame and audio messages
    // have one byte.
    if (AtomSize(atom) < 12 || HostU16(atom, 8) != StoreId())
        return;
    const bool busy = U8(atom, 10) != 0;
    NotifyClip(busy ? VynFourCC("lbsy") : VynFourCC("lidl"), -1);
    MutexLock lock(&mMutex);
    mLock.SetBusyLocked(busy);
    // From now on the lock state is known, whether busy or idle, which IsValid requires.
    mValidBits |= kValidLock;
}
