/*
 * Keeps a local copy of one player's source and play status and turns setter calls into messages
 * to the switcher. Setters do not touch the copy: it changes when "MPCE" or "RCPS" comes back
 * through HandleRoutedAtom, which also tells the subscribers. Getters read the copy under the
 * player's mutex. Callbacks and questions to the root are made outside that mutex. The player
 * counts as valid once the messages it needs have arrived, and how many it needs depends on
 * whether the pool has clips.
 */
#include "CVynSwitcherMediaPlayer.h"

#include "CVynSwitcherMediaPool.h"

#include <new>

using namespace vyn_media;

namespace {
enum : uint32_t { kValidSource = 1, kValidPlayStatus = 2 };
}

CVynSwitcherMediaPlayer::CVynSwitcherMediaPlayer(const VynFeatureArgs& args) : VynFeature(args)
{
    // A constructor cannot return an error, so the outcome is recorded for CreateInstance to check
    // and for the destructor to respect.
    mMutexCreated = pthread_mutex_init(&mMutex, nullptr) == 0;
}

CVynSwitcherMediaPlayer* CVynSwitcherMediaPlayer::CreateInstance(const VynFeatureArgs& args)
{
    // Reference counting and sending go through the root without further checks, so a player
    // without one is refused here.
    if (!args.root)
        return nullptr;
    CVynSwitcherMediaPlayer* p = nullptr;
    try {
        // The nothrow form covers only the allocation; an exception from the constructor still
        // needs the catch below. Callers therefore see null for either failure.
        p = new (std::nothrow) CVynSwitcherMediaPlayer(args);
    } catch (...) {
        return nullptr;
    }
    if (p && !p->mMutexCreated) {
        delete p;
        return nullptr;
    }
    return p;
}

CVynSwitcherMediaPlayer::~CVynSwitcherMediaPlayer()
{
    // Destroying a mutex that was never initialised is undefined, and CreateInstance deletes such
    // a half-made player.
    if (mMutexCreated)
        pthread_mutex_destroy(&mMutex);
}

HRESULT CVynSwitcherMediaPlayer::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    // IUnknown is answered with the player itself, although the reference taken is counted on the
    // root.
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherMediaPlayer)) {
        AddRef();
        *out = static_cast<IVynSwitcherMediaPlayer*>(this);
        return S_OK;
    }
    // The audio inputs are separate objects reached through the player. The input's own
    // QueryInterface fills the result, and with no input attached the request falls through to
    // E_NOINTERFACE.
    VynFeature* input = nullptr;
    if (VynIsEqualIID(iid, IID_IVynSwitcherAudioInput) || VynIsEqualIID(iid, IID_IVynSwitcherAudioInput_v4_0))
        input = mAudioInput;
    else if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioInput))
        input = mVeltrixAudioInput;
    if (input)
        if (IUnknown* unknown = input->GetUnknown())
            return unknown->QueryInterface(iid, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

void CVynSwitcherMediaPlayer::SetAudioInput(VynFeature* input)
{
    MutexLock lock(&mMutex);
    // The first input wins. A later call is ignored, so an input already handed to clients is not
    // swapped.
    if (!mAudioInput)
        mAudioInput = input;
}

void CVynSwitcherMediaPlayer::SetVeltrixAudioInput(VynFeature* input)
{
    MutexLock lock(&mMutex);
    if (!mVeltrixAudioInput)
        mVeltrixAudioInput = input;
}

bool CVynSwitcherMediaPlayer::PoolHasClips() { return mRoot->GetMediaPoolClipCount() != 0; }

HRESULT CVynSwitcherMediaPlayer::GetSource(uint32_t* type, uint32_t* index)
{
    if (!type || !index)
        return E_POINTER;
    MutexLock lock(&mMutex);
    // The switcher's codes are 2 for clip and 1 for still. Any other value, including the initial
    // 0 before "MPCE" has arrived, gives E_FAIL and leaves both outputs alone.
    if (mSourceType == 2) {
        *type = kVynMediaPlayerSourceTypeClip;
        *index = mClipIndex;
    } else if (mSourceType == 1) {
        *type = kVynMediaPlayerSourceTypeStill;
        *index = mStillIndex;
    } else {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CVynSwitcherMediaPlayer::SetSource(uint32_t type, uint32_t index)
{
    if (type != kVynMediaPlayerSourceTypeClip && type != kVynMediaPlayerSourceTypeStill)
        return E_INVALIDARG;
    // An index that does not fit the one-byte field is refused rather than cut.
    if (index > 0xFF)
        return E_INVALIDARG;
    const bool clip = type == kVynMediaPlayerSourceTypeClip;
    if (clip && !PoolHasClips())
        return E_FAIL;
    // The last argument is the change mask. Both masks share bit 0 for the source type; 0x03 adds
    // bit 1 for the still index and 0x05 adds bit 2 for the clip index. GetSource keeps returning
    // the old source until the switcher reports the new one.
    return Send<TyvAtomMediaPlayerSetSource>(
        mRoot,
        [&](TyvAtomMediaPlayerSetSource* a) {
            a->Set_player_index(uint8_t(mIndex));
            a->Set_source_type(clip ? 2 : 1);
            if (clip)
                a->Set_clip_index(uint8_t(index));
            else
                a->Set_still_index(uint8_t(index));
        },
        uint8_t(clip ? 0x05 : 0x03));
}

// V is deduced from both the setter and the value, so the two must match exactly. That is why
// callers cast: a plain 1 would be an int and clash with a setter taking uint8_t.
template <class V>
HRESULT CVynSwitcherMediaPlayer::SendPlayStatus(uint8_t mask, void (PlayStatus::*set)(V), V value)
{
    return Send<PlayStatus>(
        mRoot,
        [&](PlayStatus* a) {
            a->Set_player_index(uint8_t(mIndex));
            (a->*set)(value);
        },
        mask);
}

HRESULT CVynSwitcherMediaPlayer::SetPlaying(bool playing)
{
    return SendPlayStatus(1, &PlayStatus::Set_playing, uint8_t(playing ? 1 : 0));
}
HRESULT CVynSwitcherMediaPlayer::SetLoop(bool loop)
{
    return SendPlayStatus(2, &PlayStatus::Set_loop, uint8_t(loop ? 1 : 0));
}
HRESULT CVynSwitcherMediaPlayer::SetAtBeginning()
{
    // The value is fixed at 1, so this call can ask for the beginning but cannot clear the state.
    return SendPlayStatus(4, &PlayStatus::Set_at_beginning, uint8_t(1));
}
HRESULT CVynSwitcherMediaPlayer::SetClipFrame(uint32_t frame)
{
    // Clamped instead of cut: 70000 becomes 65535, whereas a bare cast would jump to frame 4464.
    return SendPlayStatus(8, &PlayStatus::Set_clip_frame, uint16_t(frame > 0xFFFF ? 0xFFFF : frame));
}

HRESULT CVynSwitcherMediaPlayer::GetPlaying(bool* playing)
{
    if (!playing)
        return E_POINTER;
    // Reading before the first "RCPS" still succeeds and gives the initial false; the same holds
    // for the other play status getters, with 0 for the frame. IsValid tells whether a report has
    // arrived.
    MutexLock lock(&mMutex);
    *playing = mPlaying != 0;
    return S_OK;
}

HRESULT CVynSwitcherMediaPlayer::GetLoop(bool* loop)
{
    if (!loop)
        return E_POINTER;
    MutexLock lock(&mMutex);
    *loop = mLoop != 0;
    return S_OK;
}

HRESULT CVynSwitcherMediaPlayer::GetAtBeginning(bool* atBeginning)
{
    if (!atBeginning)
        return E_POINTER;
    MutexLock lock(&mMutex);
    *atBeginning = mAtBeginning != 0;
    return S_OK;
}

HRESULT CVynSwitcherMediaPlayer::GetClipFrame(uint32_t* clipFrame)
{
    if (!clipFrame)
        return E_POINTER;
    MutexLock lock(&mMutex);
    *clipFrame = mClipFrame;
    return S_OK;
}

bool CVynSwitcherMediaPlayer::IsValid()
{
    // Asked before taking the player's mutex, because the call goes through the root and the two
    // locks should not nest.
    const bool clips = PoolHasClips();
    MutexLock lock(&mMutex);
    // Without clips the switcher may still report a play status; it is not waited for.
    const uint32_t needed = clips ? (kValidSource | kValidPlayStatus) : kValidSource;
    // With clips the mask is 3, so a player that has seen only "MPCE" (bits 1) is not yet valid;
    // without clips the mask is 1 and the same player is.
    return (mValidBits & needed) == needed;
}

void CVynSwitcherMediaPlayer::HandleRoutedAtom(uint32_t code, void* atom)
{
    if (code == VynFourCC("MPCE")) {
        // The last byte read is at offset 11, so 12 bytes are the least that can be read. Shorter
        // messages are dropped without setting the valid bit.
        if (AtomSize(atom) < 12)
            return;
        bool changed;
        {
            // The scope ends the lock before subscribers are called, so a callback can call
            // GetSource without blocking on this mutex.
            MutexLock lock(&mMutex);
            mValidBits |= kValidSource;
            const uint8_t type = U8(atom, 9), still = U8(atom, 10), clip = U8(atom, 11);
            // Compared before the members are overwritten. A repeated identical report sets the
            // valid bit again but notifies nobody.
            changed = type != mSourceType || still != mStillIndex || clip != mClipIndex;
            mSourceType = type;
            mStillIndex = still;
            mClipIndex = clip;
        }
        if (changed)
            mSubscribers.NotifyAll([](IVynSwitcherMediaPlayerCallback* cb) { cb->SourceChanged(); });
    } else if (code == VynFourCC("RCPS")) {
        if (AtomSize(atom) < 16)
            return;
        // One flag per field, filled under the lock and used after it. By the time the first
        // callback runs all four fields are updated, so a PlayingChanged handler already reads the
        // new frame.
        bool playing, loop, begin, frame;
        {
            MutexLock lock(&mMutex);
            mValidBits |= kValidPlayStatus;
            const uint8_t p = U8(atom, 9), l = U8(atom, 10), b = U8(atom, 11);
            const uint16_t f = HostU16(atom, 12);
            playing = p != mPlaying;
            loop = l != mLoop;
            begin = b != mAtBeginning;
            frame = f != mClipFrame;
            mPlaying = p;
            mLoop = l;
            mAtBeginning = b;
            mClipFrame = f;
        }
        if (playing)
            mSubscribers.NotifyAll([](IVynSwitcherMediaPlayerCallback* cb) { cb->PlayingChanged(); });
        if (loop)
            mSubscribers.NotifyAll([](IVynSwitcherMediaPlayerCallback* cb) { cb->LoopChanged(); });
        if (begin)
            mSubscribers.NotifyAll([](IVynSwitcherMediaPlayerCallback* cb) { cb->AtBeginningChanged(); });
        if (frame)
            mSubscribers.NotifyAll([](IVynSwitcherMediaPlayerCallback* cb) { cb->ClipFrameChanged(); });
    }
}
