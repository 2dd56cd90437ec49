/*
 * Owns the stills store and the clips, hands them out as interfaces, and passes switcher messages
 * on to them by store id. The first "_mpl" message creates the clips, and later messages find them
 * through ClipAt. Setup totals, per-clip limits and the clip list are shared under the pool mutex,
 * which is released before subscribers are notified. Changes requested by clients are checked
 * against this state and then sent; the stored limits move only when the switcher reports back.
 */
#include "CVynSwitcherMediaPool.h"

#include "CVynSwitcherAudio.h"
#include "CVynSwitcherFrame.h"
#include "VideoModes.h"

#include <new>

using namespace vyn_media;

CVynSwitcherMediaPool::CVynSwitcherMediaPool(const VynFeatureArgs& args) : VynFeature(args)
{
    // Returning early leaves the stills pointer empty as well, and CreateInstance takes either
    // sign as failure.
    if (pthread_mutex_init(&mMutex, nullptr) != 0)
        return;
    mMutexCreated = true;
    mStills.reset(new CVynSwitcherStills(mRoot, this));
}

CVynSwitcherMediaPool* CVynSwitcherMediaPool::CreateInstance(const VynFeatureArgs& args)
{
    if (!args.root)
        return nullptr;
    CVynSwitcherMediaPool* pool = nullptr;
    try {
        pool = new (std::nothrow) CVynSwitcherMediaPool(args);
    } catch (...) {
        return nullptr;
    }
    if (pool && (!pool->mMutexCreated || !pool->mStills)) {
        delete pool;
        return nullptr;
    }
    return pool;
}

CVynSwitcherMediaPool::~CVynSwitcherMediaPool()
{
    // Clips and stills were given a pointer to this pool, so they go first, while the pool's
    // members still exist. The mutex is destroyed last.
    mClips.clear();
    mStills.reset();
    if (mMutexCreated)
        pthread_mutex_destroy(&mMutex);
}

HRESULT CVynSwitcherMediaPool::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (VynIsEqualIID(iid, IID_IVynSwitcherMediaPool)) {
        AddRef();
        *out = static_cast<IVynSwitcherMediaPool*>(this);
        return S_OK;
    }
    // Older interface versions are served by adapters. The reference is taken on the adapter,
    // since that is the pointer the caller will release.
    if (VynIsEqualIID(iid, IID_IVynSwitcherMediaPool_v8_1) || VynIsEqualIID(iid, IID_IVynSwitcherMediaPool_v4_0)) {
        if (IUnknown* adapter = mCompat.Find(iid)) {
            adapter->AddRef();
            *out = adapter;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Everything else (IUnknown included) is the root's answer, whose identity the pool shares.
    return mRoot->QueryInterface(iid, out);
}

ULONG CVynSwitcherMediaPool::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherMediaPool::Release() { return mRoot->Release(); }

HRESULT CVynSwitcherMediaPool::GetStills(IVynSwitcherStills** stills)
{
    if (!stills)
        return E_POINTER;
    // No lock is needed: the stills object is made in the constructor and stays the same until the
    // destructor.
    mStills->AddRef();
    *stills = mStills.get();
    return S_OK;
}

HRESULT CVynSwitcherMediaPool::GetClip(uint32_t clipIndex, IVynSwitcherClip** clip)
{
    if (!clip)
        return E_POINTER;
    // The pointer stays good after ClipAt has dropped the lock, because clips are only added until
    // the destructor runs, and growing the list moves the owning pointers, not the clips.
    CVynSwitcherClip* c = ClipAt(clipIndex);
    if (!c)
        return E_INVALIDARG;
    c->AddRef();
    *clip = c;
    return S_OK;
}

HRESULT CVynSwitcherMediaPool::GetClipCount(uint32_t* clipCount)
{
    if (!clipCount)
        return E_POINTER;
    MutexLock lock(&mMutex);
    *clipCount = uint32_t(mClips.size());
    return S_OK;
}

HRESULT CVynSwitcherMediaPool::CreateFrame(uint32_t pixelFormat, uint32_t width, uint32_t height,
                                           IVynSwitcherFrame** frame)
{
    if (!frame)
        return E_POINTER;
    // Starts as a failure in case CreateInstance returns null without setting a reason. A null
    // frame reported with S_OK is also turned into E_OUTOFMEMORY below, so success always comes
    // with a frame.
    HRESULT r = E_OUTOFMEMORY;
    CVynSwitcherFrame* f = CVynSwitcherFrame::CreateInstance(r, pixelFormat, width, height);
    if (!f) {
        *frame = nullptr;
        return r == S_OK ? E_OUTOFMEMORY : r;
    }
    *frame = f;
    return S_OK;
}

HRESULT CVynSwitcherMediaPool::CreateAudio(uint32_t sizeInBytes, IVynSwitcherAudio** audio)
{
    if (!audio)
        return E_POINTER;
    *audio = CVynSwitcherAudio::CreateInstance(sizeInBytes);
    return *audio ? S_OK : E_OUTOFMEMORY;
}

HRESULT CVynSwitcherMediaPool::GetFrameTotalForClips(uint32_t* frameTotal)
{
    if (!frameTotal)
        return E_POINTER;
    MutexLock lock(&mMutex);
    *frameTotal = mFrameTotal;
    return S_OK;
}

HRESULT CVynSwitcherMediaPool::GetClipMaxFrameCounts(uint32_t count, uint32_t* counts)
{
    if (!counts)
        return E_POINTER;
    MutexLock lock(&mMutex);
    // Checked before anything is written, so asking for more clips than exist leaves the caller's
    // array untouched.
    if (count > mClips.size())
        return E_INVALIDARG;
    for (uint32_t i = 0; i < count && i < 4; ++i)
        counts[i] = mSetup[i];
    return S_OK;
}

HRESULT CVynSwitcherMediaPool::SetClipMaxFrameCounts(uint32_t count, const uint32_t* counts)
{
    if (!counts)
        return E_POINTER;
    uint32_t clips = 0, total = 0;
    if (GetClipCount(&clips) != S_OK)
        return E_FAIL;
    // 1 is S_FALSE, a success code: with fewer than two clips there is nothing to divide, and no
    // message is sent. This comes before the count check, so even a wrong count gives this answer.
    if (clips < 2)
        return 1;
    if (count == 0 || count != clips)
        return E_INVALIDARG;
    if (GetFrameTotalForClips(&total) != S_OK)
        return E_FAIL;
    // Summed in 64 bits so the total cannot wrap and slip under the limit. With a total of 1000,
    // counts of 600 and 400 pass, while 600 and 401 are refused.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // A count that does not fit the 16-bit field is refused rather than cut.
        if (counts[i] > 0xFFFF)
            return E_INVALIDARG;
        sum += counts[i];
    }
    if (sum > total)
        return E_INVALIDARG;
    using Setup = TyvAtomChangeMediaPlayerSetup;
    // Only fields for clips that exist are set. The count already equals the number of clips, so a
    // pool with two clips fills the first two fields.
    return Send<Setup>(mRoot, [&](Setup* a) {
        if (count > 0)
            a->Set_clip1_max_frames(uint16_t(counts[0]));
        if (count > 1)
            a->Set_clip2_max_frames(uint16_t(counts[1]));
        if (count > 2)
            a->Set_clip3_max_frames(uint16_t(counts[2]));
        if (count > 3)
            a->Set_clip4_max_frames(uint16_t(counts[3]));
    });
}

HRESULT CVynSwitcherMediaPool::Clear()
{
    // The message has no fields to fill in, hence the empty function.
    return Send<TyvAtomClearMediaPool>(mRoot, [](TyvAtomClearMediaPool*) {});
}

HRESULT CVynSwitcherMediaPool::DoesVideoModeChangeClearMediaPool(uint32_t videoMode, bool* clear)
{
    if (!clear)
        return E_POINTER;
    *clear = true;
    bool supported = false;
    if (mRoot->DoesSupportVideoMode(videoMode, &supported) != S_OK || !supported)
        return E_INVALIDARG;
    uint32_t current = 0;
    if (mRoot->GetVideoMode(&current) != S_OK)
        return E_FAIL;
    {
        // A pool with clips answers true for a supported mode without comparing formats. The scope
        // frees the mutex before the table lookup.
        MutexLock lock(&mMutex);
        if (!mClips.empty())
            return S_OK;
    }
    // Without clips only picture size, aspect ratio and interlacing decide. Two modes that differ
    // in something else, such as frame rate alone, give false.
    const VideoModeRow* a = VideoMode(videoMode);
    const VideoModeRow* b = VideoMode(current);
    *clear = a->width != b->width || a->height != b->height || a->aspectNumerator != b->aspectNumerator ||
             a->aspectDenominator != b->aspectDenominator || a->interlaced != b->interlaced;
    return S_OK;
}

bool CVynSwitcherMediaPool::IsValid()
{
    // Asked before taking the pool mutex, so the stills can do their own locking without nesting
    // inside it.
    if (!mStills->IsStoreValid())
        return false;
    MutexLock lock(&mMutex);
    if (!mHasCaps)
        return false;
    // Runs under the pool mutex, so a clip's validity check must not call back into pool methods
    // that lock. A pool without clips passes once capabilities have arrived.
    for (auto& c : mClips)
        if (!c->IsValid())
            return false;
    return true;
}

bool CVynSwitcherMediaPool::HasClips()
{
    MutexLock lock(&mMutex);
    // Uses the number the switcher announced, not the length of the list.
    return mCapsClipCount != 0;
}

size_t CVynSwitcherMediaPool::GetClipCount()
{
    MutexLock lock(&mMutex);
    return mClips.size();
}

// The internal counterpart of the interface method: it adds no reference and gives null past the
// end, so the result is borrowed.
VynFeature* CVynSwitcherMediaPool::GetClip(size_t index) { return ClipAt(index); }

CVynSwitcherClip* CVynSwitcherMediaPool::ClipAt(size_t index)
{
    MutexLock lock(&mMutex);
    return index < mClips.size() ? mClips[index].get() : nullptr;
}

void CVynSwitcherMediaPool::HandleCapabilities(void* atom)
{
    if (AtomSize(atom) < 12)
        return;
    {
        MutexLock lock(&mMutex);
        // Clips are built from the first message only; a repeat would otherwise append a second
        // set. The stills still see each repeat, because their call sits outside this check.
        if (!mHasCaps) {
            const uint8_t clips = U8(atom, 9);
            for (uint8_t i = 0; i < clips; ++i) {
                try {
                    mClips.emplace_back(new CVynSwitcherClip(mRoot, this, i));
                } catch (...) {
                    break; // the clip list stays short; the pool never becomes valid
                }
            }
            mCapsClipCount = clips;
            mHasCaps = true;
        }
    }
    mStills->HandleAtomCapabilitiesMediaPlayer(atom);
}

void CVynSwitcherMediaPool::HandleSetup(void* atom)
{
    if (AtomSize(atom) < 20)
        return;
    bool totalChanged, countsChanged;
    std::vector<CVynSwitcherClip*> clips;
    {
        MutexLock lock(&mMutex);
        // Without clips the message is dropped whole, so setup that arrives before the
        // capabilities is not stored.
        if (mClips.empty())
            return;
        uint16_t setup[5];
        uint32_t total = 0;
        for (int i = 0; i < 5; ++i) {
            setup[i] = HostU16(atom, 8 + 2 * i);
            total += setup[i];
        }
        // Only the first four values are per-clip limits; the fifth counts towards the total
        // alone. Going from 100, 100, 0, 0, 50 to 150, 100, 0, 0, 0 keeps the total at 250, so
        // only the limits are reported as changed.
        countsChanged = std::memcmp(setup, mSetup, 4 * sizeof(uint16_t)) != 0;
        totalChanged = total != mFrameTotal;
        std::memcpy(mSetup, setup, sizeof mSetup);
        mFrameTotal = total;
        mHasSetup = true;
        // Clips get the raw message while the lock is held, so they have the new setup before
        // subscribers hear of it.
        for (auto& c : mClips)
            c->HandleRoutedAtom(VynFourCC("MPSp"), atom);
    }
    if (totalChanged)
        mSubscribers.NotifyAll([](IVynSwitcherMediaPoolCallback* cb) { cb->FrameTotalForClipsChanged(); });
    if (countsChanged)
        mSubscribers.NotifyAll([](IVynSwitcherMediaPoolCallback* cb) { cb->ClipFrameMaxCountsChanged(); });
}

void CVynSwitcherMediaPool::HandleRoutedAtom(uint32_t code, void* atom)
{
    switch (code) {
    case VynFourCC("_mpl"):
        HandleCapabilities(atom);
        break;
    case VynFourCC("MPSp"):
        HandleSetup(atom);
        break;
    case VynFourCC("MPfe"): {
        if (AtomSize(atom) < 32)
            return;
        // Store 0 is the stills and store n is clip n - 1, so store 2 goes to the clip with index
        // 1. An id past the last clip finds nothing and is ignored.
        const uint8_t store = U8(atom, 8);
        if (store == 0)
            mStills->HandleAtomMediaPlayerImageFrameEntry(atom);
        else if (CVynSwitcherClip* clip = ClipAt(store - 1u))
            clip->HandleRoutedAtom(code, atom);
        break;
    }
    case VynFourCC("MPfM"): {
        if (AtomSize(atom) < 14)
            return;
        const uint8_t store = U8(atom, 8);
        // Store 0 has no use for this message, and the test also keeps the subtraction from
        // wrapping below zero.
        if (store != 0)
            if (CVynSwitcherClip* clip = ClipAt(store - 1u))
                clip->HandleRoutedAtom(code, atom);
        break;
    }
    case VynFourCC("LKOB"):
    case VynFourCC("LKST"): {
        if (code == VynFourCC("LKOB"))
            mStills->HandleAtomMediaPoolLockObtained(atom);
        else
            mStills->HandleAtomMediaPoolLockStatus(atom);
        // Lock messages go to every clip, and each has to judge whether its own store is meant.
        // ClipAt returns null past the end, which stops the loop, and it frees the pool mutex
        // before each clip handles the message.
        for (size_t i = 0; CVynSwitcherClip* clip = ClipAt(i); ++i)
            clip->HandleRoutedAtom(code, atom);
        break;
    }
    case VynFourCC("CapA"):
        mStills->HandleAtomStillCaptureAvailability(atom);
        break;
    // The root routes these to the clip itself; handled here too when they arrive this way.
    case VynFourCC("MPCS"):
        // Here byte 8 is already the clip index, so 0 means the first clip and nothing is
        // subtracted.
        if (AtomSize(atom) >= 76)
            if (CVynSwitcherClip* clip = ClipAt(U8(atom, 8)))
                clip->HandleRoutedAtom(code, atom);
        break;
    case VynFourCC("MPAS"):
        // Here byte 8 is a store id again: 1 means the first clip, and 0 is skipped because the
        // stills have no audio track.
        if (AtomSize(atom) >= 92 && U8(atom, 8) != 0)
            if (CVynSwitcherClip* clip = ClipAt(U8(atom, 8) - 1u))
                clip->HandleRoutedAtom(code, atom);
        break;
    default:
        break;
    }
}
