/*
 * Controls the switcher's live stream and mirrors its state. Setters and commands queue a message
 * on the root and leave the stored fields alone; those change when a report reaches
 * HandleRoutedAtom, which stores it and then tells the subscribers what differs. Getters copy the
 * fields out, so a value just set can be read back once its report has arrived. mMutex guards the
 * fields on both sides and is released before callbacks run.
 */
#include "CVynSwitcherStreamRTMP.h"

#include <new>
#include <stdexcept>

using namespace vyn_recording;

namespace {
// Offsets of the texts in "SRSU" / "CRSS".
constexpr size_t kServiceIn = 8, kUrlIn = 72, kKeyIn = 584;
// Each offset is the one before plus that field's width: 9 + 64 = 73 and 73 + 512 = 585. Outgoing
// texts start one byte later than incoming ones, so the two sets must not be mixed.
constexpr size_t kServiceOut = 9, kUrlOut = 73, kKeyOut = 585;
constexpr size_t kUserIn = 8, kPasswordIn = 72;

// The volatile pointer keeps the compiler from dropping the writes as dead stores, which it may do
// with a plain memset of memory that is not read again. With n of 0 nothing is touched.
void Wipe(void* p, size_t n)
{
    volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        b[i] = 0;
}
} // namespace

CVynSwitcherStreamRTMP::CVynSwitcherStreamRTMP(const VynFeatureArgs& args) : VynFeature(args)
{
    if (!args.root)
        throw std::invalid_argument("CVynSwitcherStreamRTMP: Null switcher object");
}

CVynSwitcherStreamRTMP::~CVynSwitcherStreamRTMP()
{
    Wipe(mKey, sizeof mKey);
    Wipe(mUserName, sizeof mUserName);
    Wipe(mPassword, sizeof mPassword);
}

CVynSwitcherStreamRTMP* CVynSwitcherStreamRTMP::CreateInstance(const VynFeatureArgs& args)
{
    return CreateFeature<CVynSwitcherStreamRTMP>(args);
}

HRESULT CVynSwitcherStreamRTMP::QueryInterface(REFIID iid, LPVOID* out)
{
    return QueryFeature<IVynSwitcherStreamRTMP>(this, IID_IVynSwitcherStreamRTMP, mCompat, iid, out);
}

// The streamer keeps no count of its own. A reference to it is a reference to the root, which owns
// it, so the two go together.
ULONG CVynSwitcherStreamRTMP::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherStreamRTMP::Release() { return mRoot->Release(); }

// Only flag 0x0001 counts as idle. Before the first status report mFlags is 0, which is not idle,
// so until then the setters return E_FAIL and StartStreaming returns S_FALSE.
bool CVynSwitcherStreamRTMP::IsIdle()
{
    Lock lock(mMutex.Get());
    return (mFlags & 0x0001) != 0;
}

void CVynSwitcherStreamRTMP::Notify(uint32_t event)
{
    mSubscribers.NotifyAll([=](IVynSwitcherStreamRTMPCallback* cb) { cb->Notify(event); });
}

HRESULT CVynSwitcherStreamRTMP::StartStreaming()
{
    // S_FALSE is a success code: a caller testing with SUCCEEDED does not see that nothing was
    // sent.
    if (!IsIdle())
        return S_FALSE;
    return Send<TyvAtomStreamRTMP>(mRoot, [](TyvAtomStreamRTMP* a) { a->Set_stream(1); });
}

HRESULT CVynSwitcherStreamRTMP::StopStreaming()
{
    if (IsIdle())
        return S_FALSE;
    return Send<TyvAtomStreamRTMP>(mRoot, [](TyvAtomStreamRTMP* a) { a->Set_stream(0); });
}

// True exactly when GetStatus gives a state other than 'rtsi'. Flags 0x0004 give true, 0x0005
// false because the idle flag wins, and 0x0010 alone false because it only sets the error.
HRESULT CVynSwitcherStreamRTMP::IsStreaming(bool* streaming)
{
    if (!streaming)
        return E_POINTER;
    Lock lock(mMutex.Get());
    *streaming = !(mFlags & 0x0001) && (mFlags & (0x0002 | 0x0004 | 0x0008 | 0x0020));
    return S_OK;
}

HRESULT CVynSwitcherStreamRTMP::GetStatus(uint32_t* state, uint32_t* error)
{
    if (!state || !error)
        return E_POINTER;
    Lock lock(mMutex.Get());
    ConvertFromTyvStreamRtmpStatus(mFlags, *state, *error);
    return S_OK;
}

// Shared by the three text setters. The mask says which field the message carries: 0x01 service
// name, 0x02 URL, 0x04 key, and 0x08 for the bitrates in SetVideoBitrates. offset must come from
// the outgoing set, and width must be that field's full width.
HRESULT CVynSwitcherStreamRTMP::SendSetupText(uint8_t mask, size_t offset, size_t width, CFStringRef text)
{
    if (!IsIdle())
        return E_FAIL;
    std::string utf8;
    // An empty string passes and sends a field of zeros; a null one ends here.
    if (!TextForField(text, width, utf8))
        return E_POINTER;
    const HRESULT r = Send<TyvAtomChangeStreamRtmpSetup>(
        mRoot, [&](TyvAtomChangeStreamRtmpSetup* a) { WriteField(a->Bytes() + offset, width, utf8); }, mask);
    Wipe(&utf8[0], utf8.size());
    return r;
}

// width may be at most 512, the size of the local copy. The string is built after the lock is
// gone, which keeps the locked part to a memcpy. If the bytes are not valid UTF-8, *out becomes
// null and the result is still S_OK.
HRESULT CVynSwitcherStreamRTMP::GetText(const uint8_t* field, size_t width, CFStringRef* out)
{
    if (!out)
        return E_POINTER;
    uint8_t copy[512];
    {
        Lock lock(mMutex.Get());
        std::memcpy(copy, field, width);
    }
    *out = StringFromField(copy, width);
    Wipe(copy, width);
    return S_OK;
}

HRESULT CVynSwitcherStreamRTMP::SetServiceName(CFStringRef serviceName)
{
    return SendSetupText(0x01, kServiceOut, 64, serviceName);
}
HRESULT CVynSwitcherStreamRTMP::GetServiceName(CFStringRef* serviceName) { return GetText(mService, 64, serviceName); }
HRESULT CVynSwitcherStreamRTMP::SetUrl(CFStringRef url) { return SendSetupText(0x02, kUrlOut, 512, url); }
HRESULT CVynSwitcherStreamRTMP::GetUrl(CFStringRef* url) { return GetText(mUrl, 512, url); }
HRESULT CVynSwitcherStreamRTMP::SetKey(CFStringRef key) { return SendSetupText(0x04, kKeyOut, 512, key); }
HRESULT CVynSwitcherStreamRTMP::GetKey(CFStringRef* key) { return GetText(mKey, 512, key); }

HRESULT CVynSwitcherStreamRTMP::SetVideoBitrates(uint32_t first, uint32_t second)
{
    if (!IsIdle())
        return E_FAIL;
    return Send<TyvAtomChangeStreamRtmpSetup>(
        mRoot,
        [=](TyvAtomChangeStreamRtmpSetup* a) {
            a->Set_video_bitrate_low(first);
            a->Set_video_bitrate_high(second);
        },
        uint8_t(0x08));
}

HRESULT CVynSwitcherStreamRTMP::GetVideoBitrates(uint32_t* first, uint32_t* second)
{
    if (!first || !second)
        return E_POINTER;
    Lock lock(mMutex.Get());
    *first = mVideoBitrates[0];
    *second = mVideoBitrates[1];
    return S_OK;
}

HRESULT CVynSwitcherStreamRTMP::SetAudioBitrates(uint32_t first, uint32_t second)
{
    if (!IsIdle())
        return E_FAIL;
    return Send<TyvAtomStreamRtmpAudioBitrates>(mRoot, [=](TyvAtomStreamRtmpAudioBitrates* a) {
        a->Set_audio_bitrate_low(first);
        a->Set_audio_bitrate_high(second);
    });
}

HRESULT CVynSwitcherStreamRTMP::GetAudioBitrates(uint32_t* first, uint32_t* second)
{
    if (!first || !second)
        return E_POINTER;
    Lock lock(mMutex.Get());
    *first = mAudioBitrates[0];
    *second = mAudioBitrates[1];
    return S_OK;
}

// The message has no fields to fill. The call does not wait: GetDuration keeps returning the
// stored value until a duration report replaces it.
HRESULT CVynSwitcherStreamRTMP::RequestDuration()
{
    return Send<TyvAtomStreamRtmpDurationRequest>(mRoot, [](TyvAtomStreamRtmpDurationRequest*) {});
}

HRESULT CVynSwitcherStreamRTMP::GetDuration(uint64_t* duration)
{
    if (!duration)
        return E_POINTER;
    Lock lock(mMutex.Get());
    *duration = mDuration;
    return S_OK;
}

HRESULT CVynSwitcherStreamRTMP::GetTimecode(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* frames,
                                            bool* dropFrame)
{
    return GetTimecodeFields(mMutex.Get(), mTimecode, hours, minutes, seconds, frames, dropFrame);
}

// The last statistics stay stored after a stream ends, so the idle flag decides first and gives 0.
HRESULT CVynSwitcherStreamRTMP::GetEncodingBitrate(uint32_t* bitrate)
{
    if (!bitrate)
        return E_POINTER;
    Lock lock(mMutex.Get());
    *bitrate = (mFlags & 0x0001) ? 0 : mEncodingBitrate;
    return S_OK;
}

// The stored value is in hundredths: 2550 comes out as 25.5. While idle the result is 0, as for
// the bitrate.
HRESULT CVynSwitcherStreamRTMP::GetCacheUsed(double* cacheUsed)
{
    if (!cacheUsed)
        return E_POINTER;
    Lock lock(mMutex.Get());
    *cacheUsed = (mFlags & 0x0001) ? 0.0 : mCacheUsed / 100.0;
    return S_OK;
}

// Both texts go out in one message, so a null for either sends nothing at all. Each is cut to 64
// bytes, the width of its field.
HRESULT CVynSwitcherStreamRTMP::SetAuthentication(CFStringRef userName, CFStringRef password)
{
    if (!IsIdle())
        return E_FAIL;
    std::string user, pass;
    if (!TextForField(userName, 64, user) || !TextForField(password, 64, pass))
        return E_POINTER;
    const HRESULT r = Send<TyvAtomStreamRtmpAuthentication>(mRoot, [&](TyvAtomStreamRtmpAuthentication* a) {
        WriteField(a->Bytes() + kUserIn, 64, user);
        WriteField(a->Bytes() + kPasswordIn, 64, pass);
    });
    // Wiping comes after Send because the fill lambda reads both strings by reference.
    Wipe(&user[0], user.size());
    Wipe(&pass[0], pass.size());
    return r;
}

HRESULT CVynSwitcherStreamRTMP::GetAuthentication(CFStringRef* userName, CFStringRef* password)
{
    if (!userName || !password)
        return E_POINTER;
    uint8_t user[64], pass[64];
    {
        // One lock covers both copies, so user name and password come from the same report.
        Lock lock(mMutex.Get());
        std::memcpy(user, mUserName, sizeof user);
        std::memcpy(pass, mPassword, sizeof pass);
    }
    *userName = StringFromField(user, sizeof user);
    *password = StringFromField(pass, sizeof pass);
    Wipe(user, sizeof user);
    Wipe(pass, sizeof pass);
    return S_OK;
}

HRESULT CVynSwitcherStreamRTMP::SetLowLatency(bool lowLatency)
{
    if (!IsIdle())
        return E_FAIL;
    return Send<TyvAtomStreamRtmpLowLatency>(mRoot,
                                             [=](TyvAtomStreamRtmpLowLatency* a) { a->Set_on(lowLatency ? 1 : 0); });
}

HRESULT CVynSwitcherStreamRTMP::GetLowLatency(bool* lowLatency)
{
    if (!lowLatency)
        return E_POINTER;
    Lock lock(mMutex.Get());
    *lowLatency = mLowLatency != 0;
    return S_OK;
}

HRESULT CVynSwitcherStreamRTMP::AddCallback(IVynSwitcherStreamRTMPCallback* callback)
{
    return mSubscribers.AddCallback(callback);
}

HRESULT CVynSwitcherStreamRTMP::RemoveCallback(IVynSwitcherStreamRTMPCallback* callback)
{
    return mSubscribers.RemoveCallback(callback);
}

// ---------------------------------------------------------------------------------------------
// Reports

void CVynSwitcherStreamRTMP::HandleRoutedAtom(uint32_t code, void* atom)
{
    // The atom must be as long as the layout of its code: the setup case reads up to byte 1095,
    // the end of the key (584 + 512 = 1096).
    const uint8_t* p = static_cast<const uint8_t*>(atom);
    Lock lock(mMutex.Get());
    // The cases share one order: compare with the old value, store, unlock, notify. Comparing
    // after the store would find no change, and notifying before the unlock would run callbacks
    // with the mutex held, although they may call getters that take it.
    switch (code) {
    case TyvAtomStreamRtmpStatus::kCode: {
        const uint16_t flags = static_cast<const TyvAtomStreamRtmpStatus*>(atom)->Get_status();
        // The raw flags are compared, not the codes made from them. Going from 0x0002 to 0x0008
        // calls NotifyStatus although both give 'rtsc'.
        const bool changed = flags != mFlags;
        mFlags = flags;
        lock.Unlock();
        if (changed) {
            uint32_t state, error;
            ConvertFromTyvStreamRtmpStatus(flags, state, error);
            mSubscribers.NotifyAll([=](IVynSwitcherStreamRTMPCallback* cb) { cb->NotifyStatus(state, error); });
        }
        break;
    }
    case TyvAtomStreamRtmpSetup::kCode: {
        const auto* a = static_cast<const TyvAtomStreamRtmpSetup*>(atom);
        // One setup report carries four settings, and each has its own event. Texts compare up to
        // the first NUL, so differing bytes after it are stored but raise nothing.
        const bool service = !SameText(p + kServiceIn, mService, 64);
        const bool url = !SameText(p + kUrlIn, mUrl, 512);
        const bool key = !SameText(p + kKeyIn, mKey, 512);
        const bool bitrates =
            a->Get_video_bitrate_low() != mVideoBitrates[0] || a->Get_video_bitrate_high() != mVideoBitrates[1];
        std::memcpy(mService, p + kServiceIn, 64);
        std::memcpy(mUrl, p + kUrlIn, 512);
        std::memcpy(mKey, p + kKeyIn, 512);
        mVideoBitrates[0] = a->Get_video_bitrate_low();
        mVideoBitrates[1] = a->Get_video_bitrate_high();
        lock.Unlock();
        if (service)
            Notify(VynFourCC("rsnh"));
        if (url)
            Notify(VynFourCC("rsuc"));
        if (key)
            Notify(VynFourCC("rskc"));
        if (bitrates)
            Notify(VynFourCC("rsbc"));
        break;
    }
    case TyvAtomStreamRtmpAudioBitrates::kCode: {
        const auto* a = static_cast<const TyvAtomStreamRtmpAudioBitrates*>(atom);
        const bool changed =
            a->Get_audio_bitrate_low() != mAudioBitrates[0] || a->Get_audio_bitrate_high() != mAudioBitrates[1];
        mAudioBitrates[0] = a->Get_audio_bitrate_low();
        mAudioBitrates[1] = a->Get_audio_bitrate_high();
        lock.Unlock();
        if (changed)
            Notify(VynFourCC("rabc"));
        break;
    }
    case TyvAtomStreamRtmpStreamingTimecode::kCode: {
        // Five bytes from offset 8: hours, minutes, seconds, frames and the drop-frame flag, as
        // GetTimecodeFields reads them.
        const bool changed = std::memcmp(p + 8, mTimecode, sizeof mTimecode) != 0;
        std::memcpy(mTimecode, p + 8, sizeof mTimecode);
        lock.Unlock();
        if (changed)
            Notify(VynFourCC("rsdc"));
        break;
    }
    case TyvAtomStreamRtmpStreamingDuration::kCode: {
        const uint64_t d = static_cast<const TyvAtomStreamRtmpStreamingDuration*>(atom)->Get_duration();
        const bool changed = d != mDuration;
        mDuration = d;
        lock.Unlock();
        if (changed)
            Notify(VynFourCC("rsdu"));
        break;
    }
    case TyvAtomStreamRtmpStreamingStatistics::kCode: {
        const auto* a = static_cast<const TyvAtomStreamRtmpStreamingStatistics*>(atom);
        const bool bitrate = a->Get_encoding_bitrate() != mEncodingBitrate;
        const bool cache = a->Get_cache_used() != mCacheUsed;
        mEncodingBitrate = a->Get_encoding_bitrate();
        mCacheUsed = a->Get_cache_used();
        lock.Unlock();
        if (bitrate)
            Notify(VynFourCC("rsec"));
        if (cache)
            Notify(VynFourCC("rscc"));
        break;
    }
    case TyvAtomStreamRtmpAuthentication::kCode: {
        const bool changed = !SameText(p + kUserIn, mUserName, 64) || !SameText(p + kPasswordIn, mPassword, 64);
        std::memcpy(mUserName, p + kUserIn, 64);
        std::memcpy(mPassword, p + kPasswordIn, 64);
        lock.Unlock();
        if (changed)
            Notify(VynFourCC("rsac"));
        break;
    }
    case TyvAtomStreamRtmpLowLatency::kCode: {
        // Reduced to 0 or 1 before comparing, so a report of 2 after one of 1 is no change.
        const uint8_t on = static_cast<const TyvAtomStreamRtmpLowLatency*>(atom)->Get_on() ? 1 : 0;
        const bool changed = on != mLowLatency;
        mLowLatency = on;
        lock.Unlock();
        if (changed)
            Notify(VynFourCC("lltc"));
        break;
    }
    default:
        break;
    }
}
