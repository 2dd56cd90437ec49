#include "CVynSwitcherQuadrel.h"

#include "GenericIterators.h"

#include <cstdlib>
#include <new>

using namespace vyn_devices;

// ---------------------------------------------------------------------------------------------
// Time codes

uint32_t vyn_quadrel::FramesPerSecond(uint32_t frameRateValue)
{
    if (frameRateValue < 1000)
        return 0;
    // 23976, 29970 and 59940 count at 24, 30 and 60; whole rates stay as they are.
    return uint32_t((uint64_t(frameRateValue) + 500) / 1000);
}

bool vyn_quadrel::NormalizeTimeCode(uint32_t fps, uint32_t& hours, uint32_t& minutes, uint32_t& seconds,
                                    uint32_t& frames)
{
    if (fps < 1)
        return false;
    seconds += frames / fps;
    frames %= fps;
    minutes += seconds / 60;
    seconds %= 60;
    hours += minutes / 60;
    minutes %= 60;
    return true;
}

bool vyn_quadrel::JogTimeCode(uint32_t fps, int32_t frames, VynQuadrelTimecode& out)
{
    const int64_t magnitude = std::llabs(int64_t(frames));
    if (magnitude > 255)
        return false;
    const uint32_t n = uint32_t(magnitude);
    out = VynQuadrelTimecode{};
    out.sign = frames < 0 ? 1 : 0;
    if (fps >= 1) {
        const uint32_t q = n / fps;
        out.minutes = uint8_t(q / 60);
        out.seconds = uint8_t(q % 60);
        out.frames = uint8_t(n % fps);
    } else {
        out.frames = uint8_t(n);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

CVynSwitcherQuadrel* CVynSwitcherQuadrel::CreateInstance(const VynFeatureArgs& args)
{
    if (!args.root)
        return nullptr;
    try {
        return new (std::nothrow) CVynSwitcherQuadrel(args);
    } catch (...) {
        return nullptr;
    }
}

CVynSwitcherQuadrel::~CVynSwitcherQuadrel() { InvalidateClipCache(); }

void CVynSwitcherQuadrel::InvalidateClipCache()
{
    std::vector<CVynSwitcherQuadrelClip*> old;
    {
        Lock lock(mMutex);
        old.swap(mClips);
    }
    for (CVynSwitcherQuadrelClip* clip : old) {
        clip->Invalidate();
        clip->Release();
    }
}

uint32_t CVynSwitcherQuadrel::ConvertErrorCode(uint8_t error)
{
    switch (error) {
    case 1: return VynFourCC("eeiu");
    case 2: return VynFourCC("eeda");
    case 3: return VynFourCC("eerd");
    case 4: return VynFourCC("eemf");
    case 5: return VynFourCC("eeme");
    case 6: return VynFourCC("eeni");
    default: return VynFourCC("eeuk");
    }
}

HRESULT CVynSwitcherQuadrel::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherQuadrel)) {
        AddRef();
        *out = static_cast<IVynSwitcherQuadrel*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}
ULONG CVynSwitcherQuadrel::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherQuadrel::Release() { return mRoot->Release(); }

void CVynSwitcherQuadrel::Notify(uint32_t event)
{
    mSubscribers.NotifyAll([event](IVynSwitcherQuadrelCallback* cb) { cb->Notify(event); });
}

HRESULT CVynSwitcherQuadrel::AddCallback(IVynSwitcherQuadrelCallback* callback)
{
    return mSubscribers.AddCallback(callback);
}
HRESULT CVynSwitcherQuadrel::RemoveCallback(IVynSwitcherQuadrelCallback* callback)
{
    return mSubscribers.RemoveCallback(callback);
}

// Getter frame: null pointer first, then validity, then the value under the mutex.
#define VYN_QUADREL_GET(Name, Type, Expr)                                                                            \
    HRESULT CVynSwitcherQuadrel::Name(Type* value)                                                                 \
    {                                                                                                              \
        if (!value)                                                                                                \
            return E_POINTER;                                                                                      \
        if (!Valid())                                                                                              \
            return E_FAIL;                                                                                         \
        Lock lock(mMutex);                                                                                         \
        *value = (Expr);                                                                                           \
        return S_OK;                                                                                               \
    }

HRESULT CVynSwitcherQuadrel::GetId(int64_t* id)
{
    if (!id)
        return E_POINTER;
    *id = mIndex;
    return S_OK;
}

HRESULT CVynSwitcherQuadrel::GetConnectionStatus(uint32_t* status)
{
    if (!status)
        return E_POINTER;
    if (!Valid())
        return E_FAIL;
    Lock lock(mMutex);
    static const uint32_t kCodes[] = {VynFourCC("esnc"), VynFourCC("escg"), VynFourCC("escd"), VynFourCC("esic")};
    if (mConnectionStatus > 3)
        return E_FAIL;
    *status = kCodes[mConnectionStatus];
    return S_OK;
}

VYN_QUADREL_GET(IsRemoteAccessEnabled, bool, mRemoteAccess != 0)
VYN_QUADREL_GET(GetStorageMediaCount, uint32_t, mStorageMediaCount)
VYN_QUADREL_GET(GetActiveStorageMedia, int32_t, mActiveStorageMedia)
VYN_QUADREL_GET(GetClipCount, uint32_t, mClipCount)
VYN_QUADREL_GET(GetSwitcherInput, int64_t, int64_t(mSwitcherInput))
VYN_QUADREL_GET(IsInterlacedVideo, bool, mInterlaced != 0)
VYN_QUADREL_GET(IsDropFrameTimeCode, bool, mDropFrame != 0)
VYN_QUADREL_GET(GetCurrentClip, int64_t, mCurrentClip)
VYN_QUADREL_GET(GetShuttleSpeed, int32_t, mShuttleSpeed)
VYN_QUADREL_GET(GetLoopedPlayback, bool, mLooped != 0)
VYN_QUADREL_GET(GetSingleClipPlayback, bool, mSingleClip != 0)
VYN_QUADREL_GET(GetAutoRollOnTake, bool, mAutoRoll != 0)
VYN_QUADREL_GET(GetAutoRollOnTakeFrameDelay, uint16_t, mAutoRollDelay)
VYN_QUADREL_GET(GetNetworkAddress, uint32_t, mNetworkAddress)

HRESULT CVynSwitcherQuadrel::GetStorageMediaState(uint32_t index, uint32_t* state)
{
    if (!state)
        return E_POINTER;
    if (!Valid())
        return E_FAIL;
    Lock lock(mMutex);
    if (index >= mStorageMediaCount) {
        *state = VynFourCC("esun");
        return 1;
    }
    // The state word has one bit for each of the first 32 media only.
    if (index >= 32)
        return E_INVALIDARG;
    *state = (mStorageMediaStates >> index) & 1u ? VynFourCC("esrd") : VynFourCC("esun");
    return S_OK;
}

HRESULT CVynSwitcherQuadrel::GetFrameRate(uint32_t* value, uint32_t* scale)
{
    if (!value || !scale)
        return E_POINTER;
    if (!Valid())
        return E_FAIL;
    Lock lock(mMutex);
    *value = mFrameRate;
    *scale = mFrameRateScale;
    return S_OK;
}

HRESULT CVynSwitcherQuadrel::GetPlayerState(uint32_t* state)
{
    if (!state)
        return E_POINTER;
    if (!Valid())
        return E_FAIL;
    Lock lock(mMutex);
    if (mConnectionStatus != 2) {
        *state = VynFourCC("epsu");
        return S_OK;
    }
    switch (mPlayState) {
    case 0: *state = VynFourCC("epsp"); break;
    case 1: *state = VynFourCC("epsi"); break;
    case 2:
    case 3: *state = VynFourCC("epsf"); break;
    case 4: *state = VynFourCC("epsr"); break;
    case 5: *state = VynFourCC("epsi"); break;
    default: *state = VynFourCC("epsu"); break;
    }
    return S_OK;
}

HRESULT CVynSwitcherQuadrel::UnpackTime(const VynQuadrelTimecode& tc, uint16_t* h, uint8_t* m, uint8_t* s,
                                        uint8_t* f)
{
    *h = tc.hours;
    *m = tc.minutes;
    *s = tc.seconds;
    *f = tc.frames;
    return S_OK;
}

HRESULT CVynSwitcherQuadrel::GetCurrentClipTime(uint16_t* h, uint8_t* m, uint8_t* s, uint8_t* f)
{
    if (!h || !m || !s || !f)
        return E_POINTER;
    if (!Valid())
        return E_FAIL;
    Lock lock(mMutex);
    if (mClipCount == 0) {
        *h = 0;
        *m = *s = *f = 0;
        return 1;
    }
    return UnpackTime(mClipTime, h, m, s, f);
}

HRESULT CVynSwitcherQuadrel::GetCurrentTimelineTime(uint16_t* h, uint8_t* m, uint8_t* s, uint8_t* f)
{
    if (!h || !m || !s || !f)
        return E_POINTER;
    if (!Valid())
        return E_FAIL;
    Lock lock(mMutex);
    return UnpackTime(mTimelineTime, h, m, s, f);
}

HRESULT CVynSwitcherQuadrel::GetEstimatedRecordTimeRemaining(uint16_t* h, uint8_t* m, uint8_t* s, uint8_t* f)
{
    if (!h || !m || !s || !f)
        return E_POINTER;
    if (!Valid())
        return E_FAIL;
    Lock lock(mMutex);
    return UnpackTime(mRecordTimeRemaining, h, m, s, f);
}

HRESULT CVynSwitcherQuadrel::CreateIterator(REFIID iid, LPVOID* iterator)
{
    if (!iterator)
        return E_POINTER;
    *iterator = nullptr;
    if (!Valid())
        return E_FAIL;
    if (!VynIsEqualIID(iid, IID_IVynSwitcherQuadrelClipIterator))
        return E_NOINTERFACE;
    try {
        Lock lock(mMutex);
        std::vector<vyn_iterators::Entry> snapshot;
        snapshot.reserve(mClips.size());
        for (CVynSwitcherQuadrelClip* clip : mClips)
            snapshot.push_back({static_cast<IVynSwitcherQuadrelClip*>(clip), 0});
        auto getter = [](IUnknown* u, int64_t& id) {
            return static_cast<IVynSwitcherQuadrelClip*>(u)->GetId(&id) == S_OK;
        };
        IVynSwitcherQuadrelClipIterator* it = nullptr;
        HRESULT r = vyn_iterators::MakeIteratorWithGetById<IVynSwitcherQuadrelClipIterator, IVynSwitcherQuadrelClip,
                                                           int64_t>(IID_IVynSwitcherQuadrelClipIterator,
                                                                    std::move(snapshot), nullptr, getter, &it);
        if (r != S_OK)
            return r == E_OUTOFMEMORY ? E_OUTOFMEMORY : E_FAIL;
        *iterator = it;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// ---------------------------------------------------------------------------------------------
// Sending

HRESULT CVynSwitcherQuadrel::SendSetup(uint8_t mask, uint32_t address, uint16_t input, uint8_t autoRoll,
                                       uint16_t delay)
{
    if (!Valid())
        return E_FAIL;
    const uint16_t index = Index();
    return SendChange<TyvAtomChangeQuadrelSetup>(mRoot, mask, [=](TyvAtomChangeQuadrelSetup* a) {
        a->Set_index(index);
        a->Set_ip_address(address);
        a->Set_input_id(input);
        a->Set_auto_roll(autoRoll);
        a->Set_auto_roll_frame_delay(delay);
    });
}

HRESULT CVynSwitcherQuadrel::SendSource(uint8_t mask, int16_t media, int16_t clip)
{
    if (!Valid())
        return E_FAIL;
    const uint16_t index = Index();
    return SendChange<TyvAtomQuadrelSetSource>(mRoot, mask, [=](TyvAtomQuadrelSetSource* a) {
        a->Set_index(index);
        a->Set_active_storage_media(uint16_t(media));
        a->Set_clip_index(uint16_t(clip));
    });
}

HRESULT CVynSwitcherQuadrel::SendPlayStatus(uint8_t mask, uint8_t state, uint8_t single, uint8_t loop, int16_t speed,
                                            const VynQuadrelTimecode* position, const VynQuadrelTimecode* jog)
{
    const uint16_t index = Index();
    return SendChange<TyvAtomQuadrelSetClipPlayStatus>(mRoot, mask, [=](TyvAtomQuadrelSetClipPlayStatus* a) {
        a->Set_index(index);
        a->Set_player_state(state);
        a->Set_single_clip(single);
        a->Set_loop(loop);
        a->Set_speed(speed);
        if (position)
            position->ToBytes(a->GetBytes_timeline_position());
        if (jog)
            jog->ToBytes(a->GetBytes_jog());
    });
}

HRESULT CVynSwitcherQuadrel::SendPosition(uint32_t fps, uint32_t h, uint32_t m, uint32_t s, uint32_t f)
{
    if (!vyn_quadrel::NormalizeTimeCode(fps, h, m, s, f))
        return E_FAIL;
    // Hours travel in one byte.
    if (h > 255)
        return E_INVALIDARG;
    VynQuadrelTimecode tc;
    tc.hours = uint8_t(h);
    tc.minutes = uint8_t(m);
    tc.seconds = uint8_t(s);
    tc.frames = uint8_t(f);
    return SendPlayStatus(0x10, 0, 0, 0, 0, &tc, nullptr);
}

HRESULT CVynSwitcherQuadrel::SetActiveStorageMedia(int32_t index)
{
    if (index < INT16_MIN || index > INT16_MAX)
        return E_INVALIDARG;
    return SendSource(0x01, int16_t(index), 0);
}

HRESULT CVynSwitcherQuadrel::SetCurrentClip(int64_t clipId)
{
    if (clipId < INT16_MIN || clipId > INT16_MAX)
        return E_INVALIDARG;
    return SendSource(0x02, 0, int16_t(clipId));
}

HRESULT CVynSwitcherQuadrel::SetSwitcherInput(int64_t inputId)
{
    if (inputId < 0 || inputId > UINT16_MAX)
        return E_INVALIDARG;
    return SendSetup(0x02, 0, uint16_t(inputId), 0, 0);
}
HRESULT CVynSwitcherQuadrel::SetAutoRollOnTake(bool autoRoll) { return SendSetup(0x04, 0, 0, autoRoll ? 1 : 0, 0); }
HRESULT CVynSwitcherQuadrel::SetAutoRollOnTakeFrameDelay(uint16_t frameDelay)
{
    return SendSetup(0x08, 0, 0, 0, frameDelay);
}
HRESULT CVynSwitcherQuadrel::SetNetworkAddress(uint32_t address) { return SendSetup(0x01, address, 0, 0, 0); }

HRESULT CVynSwitcherQuadrel::Play()
{
    if (!Valid())
        return E_FAIL;
    return SendPlayStatus(0x09, 0, 0, 0, 100, nullptr, nullptr);
}
HRESULT CVynSwitcherQuadrel::Record()
{
    if (!Valid())
        return E_FAIL;
    return SendPlayStatus(0x01, 4, 0, 0, 0, nullptr, nullptr);
}
HRESULT CVynSwitcherQuadrel::Stop()
{
    if (!Valid())
        return E_FAIL;
    return SendPlayStatus(0x01, 1, 0, 0, 0, nullptr, nullptr);
}
HRESULT CVynSwitcherQuadrel::Shuttle(int32_t speed)
{
    if (!Valid())
        return E_FAIL;
    if (speed < INT16_MIN || speed > INT16_MAX)
        return E_INVALIDARG;
    return SendPlayStatus(0x09, 0, 0, 0, int16_t(speed), nullptr, nullptr);
}
HRESULT CVynSwitcherQuadrel::SetLoopedPlayback(bool looped)
{
    if (!Valid())
        return E_FAIL;
    return SendPlayStatus(0x04, 0, 0, looped ? 1 : 0, 0, nullptr, nullptr);
}
HRESULT CVynSwitcherQuadrel::SetSingleClipPlayback(bool singleClip)
{
    if (!Valid())
        return E_FAIL;
    return SendPlayStatus(0x02, 0, singleClip ? 1 : 0, 0, 0, nullptr, nullptr);
}

HRESULT CVynSwitcherQuadrel::Jog(int32_t frames)
{
    if (!Valid())
        return E_FAIL;
    uint32_t fps;
    {
        Lock lock(mMutex);
        fps = vyn_quadrel::FramesPerSecond(mFrameRate);
    }
    VynQuadrelTimecode jog;
    if (!vyn_quadrel::JogTimeCode(fps, frames, jog))
        return E_INVALIDARG;
    return SendPlayStatus(0x20, 0, 0, 0, 0, nullptr, &jog);
}

HRESULT CVynSwitcherQuadrel::SetCurrentTimelineTime(uint16_t h, uint8_t m, uint8_t s, uint8_t f)
{
    if (!Valid())
        return E_FAIL;
    uint32_t fps;
    {
        Lock lock(mMutex);
        fps = vyn_quadrel::FramesPerSecond(mFrameRate);
    }
    if (fps < 1)
        return E_FAIL;
    return SendPosition(fps, h, m, s, f);
}

HRESULT CVynSwitcherQuadrel::SetCurrentClipTime(uint16_t h, uint8_t m, uint8_t s, uint8_t f)
{
    if (!Valid())
        return E_FAIL;
    uint16_t sh = 0;
    uint8_t sm = 0, ss = 0, sf = 0;
    uint32_t fps;
    {
        Lock lock(mMutex);
        if (mCurrentClip < 0 || uint64_t(mCurrentClip) >= mClips.size())
            return E_INVALIDARG;
        if (mClips[size_t(mCurrentClip)]->GetTimelineStart(&sh, &sm, &ss, &sf) != S_OK)
            return E_INVALIDARG;
        fps = vyn_quadrel::FramesPerSecond(mFrameRate);
    }
    if (fps < 1)
        return E_FAIL;
    return SendPosition(fps, uint32_t(sh) + h, uint32_t(sm) + m, uint32_t(ss) + s, uint32_t(sf) + f);
}

// ---------------------------------------------------------------------------------------------
// Reports

void CVynSwitcherQuadrel::HandleRoutedAtom(uint32_t code, void* atom)
{
    switch (code) {
    case TyvAtomQuadrelSetup::kCode:
        HandleAtomQuadrelSetup(static_cast<const TyvAtomQuadrelSetup*>(atom));
        break;
    case TyvAtomQuadrelCurrentSource::kCode:
        HandleAtomQuadrelCurrentSource(static_cast<const TyvAtomQuadrelCurrentSource*>(atom));
        break;
    case TyvAtomQuadrelClipPlayStatus::kCode:
        HandleAtomQuadrelClipPlayStatus(static_cast<const TyvAtomQuadrelClipPlayStatus*>(atom));
        break;
    case TyvAtomQuadrelClipCount::kCode:
        HandleAtomQuadrelClipCount(static_cast<const TyvAtomQuadrelClipCount*>(atom));
        break;
    case TyvAtomQuadrelClipStatus::kCode:
        HandleAtomQuadrelClipStatus(static_cast<const TyvAtomQuadrelClipStatus*>(atom));
        break;
    case TyvAtomQuadrelError::kCode:
        HandleAtomQuadrelError(static_cast<const TyvAtomQuadrelError*>(atom));
        break;
    default:
        break;
    }
}

void CVynSwitcherQuadrel::HandleAtomQuadrelSetup(const TyvAtomQuadrelSetup* a)
{
    bool status, address, media, input, remote, autoRoll, delay;
    {
        Lock lock(mMutex);
        status = mConnectionStatus != a->Get_connection_state();
        address = mNetworkAddress != a->Get_ip_address();
        media = mStorageMediaCount != a->Get_storage_media_count();
        input = mSwitcherInput != a->Get_input_id();
        remote = mRemoteAccess != a->Get_remote_access_enabled();
        autoRoll = mAutoRoll != a->Get_auto_roll();
        delay = mAutoRollDelay != a->Get_auto_roll_frame_delay();
        mConnectionStatus = a->Get_connection_state();
        mNetworkAddress = a->Get_ip_address();
        mStorageMediaCount = a->Get_storage_media_count();
        mSwitcherInput = a->Get_input_id();
        mRemoteAccess = a->Get_remote_access_enabled();
        mAutoRoll = a->Get_auto_roll();
        mAutoRollDelay = a->Get_auto_roll_frame_delay();
        mValidBits.fetch_or(kSetup);
    }
    if (status) {
        Notify(VynFourCC("emsC"));
        Notify(VynFourCC("empC"));
    }
    if (address)
        Notify(VynFourCC("emnC"));
    if (media)
        Notify(VynFourCC("emvC"));
    if (input)
        Notify(VynFourCC("emiC"));
    if (remote)
        Notify(VynFourCC("emaC"));
    if (autoRoll)
        Notify(VynFourCC("emAC"));
    if (delay)
        Notify(VynFourCC("emDC"));
}

void CVynSwitcherQuadrel::HandleAtomQuadrelCurrentSource(const TyvAtomQuadrelCurrentSource* a)
{
    const VynQuadrelTimecode remaining = VynQuadrelTimecode::FromBytes(a->GetBytes_remaining_record_time());
    bool clip, active, states, record, rate, interlaced, drop;
    {
        Lock lock(mMutex);
        clip = mCurrentClip != a->Get_clip_index();
        active = mActiveStorageMedia != a->Get_active_storage_media();
        states = mStorageMediaStates != a->Get_storage_media_state();
        record = mRecordTimeRemaining != remaining;
        rate = mFrameRate != a->Get_frame_rate() || mFrameRateScale != a->Get_frame_rate_2();
        interlaced = mInterlaced != a->Get_interlaced();
        drop = mDropFrame != a->Get_drop_frame();
        mCurrentClip = a->Get_clip_index();
        mActiveStorageMedia = a->Get_active_storage_media();
        mStorageMediaStates = a->Get_storage_media_state();
        mRecordTimeRemaining = remaining;
        mFrameRate = a->Get_frame_rate();
        mFrameRateScale = a->Get_frame_rate_2();
        mInterlaced = a->Get_interlaced();
        mDropFrame = a->Get_drop_frame();
        mValidBits.fetch_or(kCurrentSource);
    }
    if (clip)
        Notify(VynFourCC("emuC"));
    if (active)
        Notify(VynFourCC("emVC"));
    if (states)
        Notify(VynFourCC("emvC"));
    if (record)
        Notify(VynFourCC("emRC"));
    if (rate)
        Notify(VynFourCC("emrC"));
    if (interlaced)
        Notify(VynFourCC("emtC"));
    if (drop)
        Notify(VynFourCC("emdC"));
}

void CVynSwitcherQuadrel::HandleAtomQuadrelClipPlayStatus(const TyvAtomQuadrelClipPlayStatus* a)
{
    const VynQuadrelTimecode timeline = VynQuadrelTimecode::FromBytes(a->GetBytes_timeline_position());
    const VynQuadrelTimecode clipTime = VynQuadrelTimecode::FromBytes(a->GetBytes_clip_position());
    bool timelineChanged, clipChanged, state, speed, single, loop;
    {
        Lock lock(mMutex);
        timelineChanged = mTimelineTime != timeline;
        clipChanged = mClipTime != clipTime;
        state = mPlayState != a->Get_player_state();
        speed = mShuttleSpeed != a->Get_speed();
        single = mSingleClip != a->Get_single_clip();
        loop = mLooped != a->Get_loop();
        mTimelineTime = timeline;
        mClipTime = clipTime;
        mPlayState = a->Get_player_state();
        mShuttleSpeed = a->Get_speed();
        mSingleClip = a->Get_single_clip();
        mLooped = a->Get_loop();
        mValidBits.fetch_or(kPlayStatus);
    }
    if (timelineChanged)
        Notify(VynFourCC("emMC"));
    if (clipChanged)
        Notify(VynFourCC("emmC"));
    if (state)
        Notify(VynFourCC("empC"));
    if (speed)
        Notify(VynFourCC("emhC"));
    if (single)
        Notify(VynFourCC("emgC"));
    if (loop)
        Notify(VynFourCC("emlC"));
}

void CVynSwitcherQuadrel::HandleAtomQuadrelClipCount(const TyvAtomQuadrelClipCount* a)
{
    const uint8_t count = a->Get_clip_count();
    std::vector<CVynSwitcherQuadrelClip*> old;
    {
        Lock lock(mMutex);
        if (count == mClipCount) {
            mValidBits.fetch_or(kClipCount);
            return;
        }
        mClipCount = count;
        old.swap(mClips);
        try {
            mClips.reserve(count);
        } catch (...) {
        }
        for (uint8_t i = 0; i < count; ++i) {
            CVynSwitcherQuadrelClip* clip = CVynSwitcherQuadrelClip::CreateInstance(i);
            if (!clip)
                break;
            try {
                mClips.push_back(clip);
            } catch (...) {
                clip->Release();
                break;
            }
        }
        mValidBits.fetch_or(kClipCount);
    }
    for (CVynSwitcherQuadrelClip* clip : old) {
        clip->Invalidate();
        clip->Release();
    }
    Notify(VynFourCC("emcC"));
}

void CVynSwitcherQuadrel::HandleAtomQuadrelClipStatus(const TyvAtomQuadrelClipStatus* a)
{
    CVynSwitcherQuadrelClip* clip = nullptr;
    {
        Lock lock(mMutex);
        const uint16_t index = a->Get_clip_index();
        if (index >= mClips.size())
            return;
        clip = mClips[index];
        clip->AddRef();
    }
    clip->HandleAtomQuadrelClipStatus(a);
    clip->Release();
}

void CVynSwitcherQuadrel::HandleAtomQuadrelError(const TyvAtomQuadrelError* a)
{
    const uint32_t error = ConvertErrorCode(a->Get_error());
    mSubscribers.NotifyAll([error](IVynSwitcherQuadrelCallback* cb) { cb->NotifyError(error); });
}
