/*
 * Keeps the state of one talkback channel: an atom for the channel as a whole and a map with one
 * atom per audio input. Getters read these under the lock; setters send a change through the root
 * and do not touch the cached copy, which is replaced when atoms arrive at HandleRoutedAtom, and
 * subscribers are then told what changed. Three adapters serve older interfaces by forwarding
 * here. The two oldest are handed out for the production channel alone, and v6_9 also wraps each
 * callback in a proxy, since its callback type differs.
 */
#include "CVynSwitcherTalkback.h"

#include "VynProducts.h"

#include <new>

using namespace vyn_audio;

// ---------------------------------------------------------------------------------------------
// Channel

CVynSwitcherTalkback::CVynSwitcherTalkback(const VynFeatureArgs& args, bool& failed)
    : VynFeature(args), mV6_9(args.root, this), mV7_5_2(args.root, this)
{
    // Checked left to right, so a null root or a failed adapter mutex stops the rest;
    // CreateInstance then deletes the object, and the adapter's destructor copes with a mutex that
    // was never made.
    failed = !(mRoot && mV6_9.Init() && mState.InitMutex());
}

CVynSwitcherTalkback* CVynSwitcherTalkback::CreateInstance(const VynFeatureArgs& args)
{
    bool failed = true;
    CVynSwitcherTalkback* channel = nullptr;
    try {
        channel = new (std::nothrow) CVynSwitcherTalkback(args, failed);
    } catch (...) {
        return nullptr;
    }
    if (channel && failed) {
        delete channel;
        return nullptr;
    }
    return channel;
}

bool CVynSwitcherTalkback::IsMicrophoneMuteModel(uint32_t productId)
{
    using VynProducts::FourCC;
    return productId == FourCC("IXr1") || productId == FourCC("IXr2") || productId == FourCC("IXr4") ||
           productId == FourCC("IXb2");
}

IVynSwitcherTalkback_v6_9* CVynSwitcherTalkback::Get_v6_9()
{
    // A null here makes QueryInterface answer E_NOINTERFACE, so on other channels the older
    // version does not exist for a client.
    return static_cast<uint32_t>(mIndex) == kVynTalkbackProduction ? &mV6_9 : nullptr;
}

IVynSwitcherTalkback_v7_5_2* CVynSwitcherTalkback::Get_v7_5_2()
{
    return static_cast<uint32_t>(mIndex) == kVynTalkbackProduction ? &mV7_5_2 : nullptr;
}

HRESULT CVynSwitcherTalkback::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    IUnknown* found = nullptr;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherTalkback))
        found = static_cast<IVynSwitcherTalkback*>(this);
    // The root hands the older versions out through this object.
    else if (VynIsEqualIID(iid, IID_IVynSwitcherTalkback_v6_9))
        found = Get_v6_9();
    else if (VynIsEqualIID(iid, IID_IVynSwitcherTalkback_v7_5_2))
        found = Get_v7_5_2();
    else if (VynIsEqualIID(iid, IID_IVynSwitcherTalkback_v8_6_4))
        found = Get_v8_6_4();
    if (!found) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    found->AddRef();
    *out = found;
    return S_OK;
}

ULONG CVynSwitcherTalkback::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherTalkback::Release() { return mRoot->Release(); }

void CVynSwitcherTalkback::Notify(uint32_t event, int64_t input)
{
    mSubscribers.NotifyAll([=](IVynSwitcherTalkbackCallback* cb) { cb->Notify(event, input); });
}

// Reads the channel number from the last mixer atom, not from mIndex. It takes the lock itself, so
// do not call it with the lock held; SetInputMuteSDI, which already holds it, reads the field
// directly.
uint8_t CVynSwitcherTalkback::ChannelIndex()
{
    Lock lock(mState.Mutex());
    return mCache.Get_channel();
}

HRESULT CVynSwitcherTalkback::GetId(uint32_t* id)
{
    if (!id)
        return E_POINTER;
    *id = static_cast<uint32_t>(mIndex);
    return S_OK;
}

HRESULT CVynSwitcherTalkback::GetMuteSDI(bool* mute)
{
    if (!mute)
        return E_POINTER;
    Lock lock(mState.Mutex());
    *mute = mCache.Get_mute_sdi() != 0;
    return S_OK;
}

HRESULT CVynSwitcherTalkback::SetMuteSDI(bool mute)
{
    const uint8_t channel = ChannelIndex();
    return SendChange<TyvAtomChangeAudioTalkbackMixerProperties>(
        mRoot, 1, [=](TyvAtomChangeAudioTalkbackMixerProperties* a) {
            a->Set_channel(channel);
            a->Set_mute_sdi(mute);
        });
}

// Runs read with the lock held, which keeps the map entry in place while it is examined; read must
// therefore not call anything that takes the lock again. An input that no atom has described yet
// gives E_INVALIDARG and leaves *out alone.
template <class Read> HRESULT CVynSwitcherTalkback::ReadInput(int64_t input, bool* out, Read read)
{
    if (!out)
        return E_POINTER;
    Lock lock(mState.Mutex());
    auto it = mInputs.find(static_cast<uint16_t>(input));
    if (it == mInputs.end())
        return E_INVALIDARG;
    return read(it->second, out);
}

HRESULT CVynSwitcherTalkback::InputCanMuteSDI(int64_t input, bool* canMute)
{
    return ReadInput(input, canMute, [](const TyvAtomAudioTalkbackInputProperties& e, bool* o) {
        *o = e.Get_can_mute_sdi() != 0;
        return S_OK;
    });
}

HRESULT CVynSwitcherTalkback::CurrentInputSupportsMuteSDI(int64_t input, bool* supported)
{
    // This flag is separate from can_mute_sdi, and it is can_mute_sdi that GetInputMuteSDI and
    // SetInputMuteSDI test before going on.
    return ReadInput(input, supported, [](const TyvAtomAudioTalkbackInputProperties& e, bool* o) {
        *o = e.Get_device_supports_mute() != 0;
        return S_OK;
    });
}

HRESULT CVynSwitcherTalkback::GetInputMuteSDI(int64_t input, bool* mute)
{
    // The return type is spelled out so that E_FAIL and S_OK need not expand to the same type.
    return ReadInput(input, mute, [](const TyvAtomAudioTalkbackInputProperties& e, bool* o) -> HRESULT {
        if (e.Get_can_mute_sdi() == 0)
            return E_FAIL;
        *o = e.Get_mute_sdi() != 0;
        return S_OK;
    });
}

HRESULT CVynSwitcherTalkback::SetInputMuteSDI(int64_t input, bool mute)
{
    // Both values are copied under one lock, so they come from the same moment, and the send
    // happens after it is released. An unknown input gives E_INVALIDARG, a known one that cannot
    // mute gives E_FAIL.
    uint8_t canMute, channel;
    {
        Lock lock(mState.Mutex());
        auto it = mInputs.find(static_cast<uint16_t>(input));
        if (it == mInputs.end())
            return E_INVALIDARG;
        canMute = it->second.Get_can_mute_sdi();
        channel = mCache.Get_channel();
    }
    if (canMute == 0)
        return E_FAIL;
    const uint16_t id = static_cast<uint16_t>(input);
    return SendChange<TyvAtomChangeAudioTalkbackInputProperties>(
        mRoot, 1, [=](TyvAtomChangeAudioTalkbackInputProperties* a) {
            a->Set_channel(channel);
            a->Set_input_id(id);
            a->Set_mute_sdi(mute);
        });
}

HRESULT CVynSwitcherTalkback::GetMicrophoneMuted(bool* muted)
{
    if (!muted)
        return E_POINTER;
    // The atom stores the opposite sense: microphone_live 0 reads as muted. SetMicrophoneMuted
    // inverts in the same way, sending 0 for true.
    Lock lock(mState.Mutex());
    *muted = mCache.Get_microphone_live() == 0;
    return S_OK;
}

HRESULT CVynSwitcherTalkback::SetMicrophoneMuted(bool muted)
{
    const uint8_t channel = ChannelIndex();
    return SendChange<TyvAtomChangeAudioTalkbackMixerProperties>(
        mRoot, 2, [=](TyvAtomChangeAudioTalkbackMixerProperties* a) {
            a->Set_channel(channel);
            a->Set_microphone_live(muted ? 0 : 1);
        });
}

HRESULT CVynSwitcherTalkback::CanMuteMicrophone(bool* canMute)
{
    if (!canMute)
        return E_POINTER;
    uint32_t product;
    HRESULT r = mRoot->GetProductId(&product);
    if (r != S_OK)
        return r;
    *canMute = IsMicrophoneMuteModel(product);
    return S_OK;
}

HRESULT CVynSwitcherTalkback::AddCallback(IVynSwitcherTalkbackCallback* callback)
{
    return mSubscribers.AddCallback(callback);
}
HRESULT CVynSwitcherTalkback::RemoveCallback(IVynSwitcherTalkbackCallback* callback)
{
    return mSubscribers.RemoveCallback(callback);
}

// Needs more than the mixer atom: the map must also hold exactly as many inputs as the root's
// capability 22 gives. With 20 expected, 19 entries read as not valid; a repeated atom for one
// input overwrites its entry and does not raise the count.
bool CVynSwitcherTalkback::IsValid()
{
    if (mState.Valid() != 1)
        return false;
    size_t entries;
    {
        Lock lock(mState.Mutex());
        entries = mInputs.size();
    }
    return entries == mRoot->GetTopLevelCapability(22);
}

void CVynSwitcherTalkback::HandleRoutedAtom(uint32_t code, void* atom)
{
    if (code == TyvAtomAudioTalkbackMixerProperties::kCode)
        HandleAtomAudioTalkbackMixerProperties(atom);
    else if (code == TyvAtomAudioTalkbackInputProperties::kCode)
        HandleAtomAudioTalkbackInputProperties(atom);
}

void CVynSwitcherTalkback::HandleAtomAudioTalkbackMixerProperties(const void* atom)
{
    const auto* m = static_cast<const TyvAtomAudioTalkbackMixerProperties*>(atom);
    TyvAtomAudioTalkbackMixerProperties old;
    {
        Lock lock(mState.Mutex());
        // Later comparisons use this copy and the incoming atom, not mCache, which another thread
        // may replace once the lock is gone.
        old = mCache;
        mState.SetValid(1);
        CopyAtom(mCache, atom);
    }
    if (old.Get_mute_sdi() != m->Get_mute_sdi())
        Notify(VynFourCC("tmsC"), 0);
    if (old.Get_microphone_live() != m->Get_microphone_live())
        Notify(VynFourCC("tmmC"), 0);
}

void CVynSwitcherTalkback::HandleAtomAudioTalkbackInputProperties(const void* atom)
{
    const auto* m = static_cast<const TyvAtomAudioTalkbackInputProperties*>(atom);
    const uint16_t id = m->Get_input_id();
    TyvAtomAudioTalkbackInputProperties old;
    {
        Lock lock(mState.Mutex());
        // Looking up by [] adds the input on its first atom, and that is how the count tested by
        // IsValid grows. The valid flag is not set here, so input atoms alone do not make the
        // channel valid.
        TyvAtomAudioTalkbackInputProperties& entry = mInputs[id]; // zero-filled when new
        old = entry;
        CopyAtom(entry, atom);
    }
    if (old.Get_device_supports_mute() != m->Get_device_supports_mute())
        Notify(VynFourCC("ismC"), id);
    if (old.Get_mute_sdi() != m->Get_mute_sdi())
        Notify(VynFourCC("imsC"), id);
}

// ---------------------------------------------------------------------------------------------
// v6_9: SDI mute only, with its own callback interface behind proxies.

HRESULT CVynSwitcherTalkbackCallbackProxy_v6_9::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherTalkbackCallback)) {
        AddRef();
        *out = static_cast<IVynSwitcherTalkbackCallback*>(this);
        return S_OK;
    }
    if (VynIsEqualIID(iid, IID_IVynSwitcherTalkbackCallback_v6_9)) {
        mOld->AddRef();
        *out = mOld;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CVynSwitcherTalkbackCallbackProxy_v6_9::Release()
{
    ULONG n = --mCount;
    if (n == 0)
        delete this;
    return n;
}

HRESULT CVynSwitcherTalkbackCallbackProxy_v6_9::Notify(uint32_t eventType, int64_t value)
{
    // Clients of v6_9 hear of the channel's SDI mute alone; other events, such as "tmmC" or
    // "imsC", are dropped and reported as handled.
    if (eventType == VynFourCC("tmsC"))
        return mOld->Notify(eventType, value);
    return S_OK;
}

CVynSwitcherTalkback_v6_9::CVynSwitcherTalkback_v6_9(CVynSwitcher* root, CVynSwitcherTalkback* channel)
    : mRoot(root), mChannel(channel)
{
}

// Apart from the constructor so that failure can be returned. The flag tells the destructor
// whether there is a mutex to destroy, as destroying one that was never initialised is undefined.
bool CVynSwitcherTalkback_v6_9::Init()
{
    if (pthread_mutex_init(&mMutex, nullptr) != 0)
        return false;
    mMutexInitialised = true;
    return true;
}

CVynSwitcherTalkback_v6_9::~CVynSwitcherTalkback_v6_9()
{
    // Proxies still registered live on in the channel's list, which releases them.
    mProxies.clear();
    if (mMutexInitialised)
        pthread_mutex_destroy(&mMutex);
}

HRESULT CVynSwitcherTalkback_v6_9::QueryInterface(REFIID iid, LPVOID* out) { return mRoot->QueryInterface(iid, out); }
ULONG CVynSwitcherTalkback_v6_9::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherTalkback_v6_9::Release() { return mRoot->Release(); }
HRESULT CVynSwitcherTalkback_v6_9::GetMuteSDI(bool* mute) { return mChannel->GetMuteSDI(mute); }
HRESULT CVynSwitcherTalkback_v6_9::SetMuteSDI(bool mute) { return mChannel->SetMuteSDI(mute); }

HRESULT CVynSwitcherTalkback_v6_9::AddCallback(IVynSwitcherTalkbackCallback_v6_9* callback)
{
    if (!callback)
        return E_INVALIDARG;
    auto* proxy = new (std::nothrow) CVynSwitcherTalkbackCallbackProxy_v6_9(callback);
    if (!proxy)
        return E_OUTOFMEMORY;
    pthread_mutex_lock(&mMutex);
    mProxies.insert(mProxies.upper_bound(callback), {callback, proxy});
    pthread_mutex_unlock(&mMutex);
    HRESULT r = mChannel->AddCallback(proxy);
    // Drops the reference the proxy was created with, leaving its life to the channel's list.
    proxy->Release();
    return r;
}

HRESULT CVynSwitcherTalkback_v6_9::RemoveCallback(IVynSwitcherTalkbackCallback_v6_9* callback)
{
    // Held across lookup, removal and erase, so two threads removing the same callback cannot both
    // use one entry. The lock is taken by hand, so the early return has to unlock too.
    pthread_mutex_lock(&mMutex);
    auto it = mProxies.find(callback);
    if (it == mProxies.end()) {
        pthread_mutex_unlock(&mMutex);
        return E_INVALIDARG;
    }
    HRESULT r = mChannel->RemoveCallback(it->second);
    mProxies.erase(it);
    pthread_mutex_unlock(&mMutex);
    return r;
}

// ---------------------------------------------------------------------------------------------
// v7_5_2 and v8_6_4: plain forwarding.

HRESULT CVynSwitcherTalkback_v7_5_2::QueryInterface(REFIID iid, LPVOID* out) { return mRoot->QueryInterface(iid, out); }
// The root counts references and answers queries for this version, while the audio calls below go
// to the channel.
ULONG CVynSwitcherTalkback_v7_5_2::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherTalkback_v7_5_2::Release() { return mRoot->Release(); }

// Unlike v7_5_2, queries go back to the channel, so a client stays on the channel it asked.
HRESULT CVynSwitcherTalkback_v8_6_4::QueryInterface(REFIID iid, LPVOID* out) { return mTarget->QueryInterface(iid, out); }
ULONG CVynSwitcherTalkback_v8_6_4::AddRef() { return mTarget->AddRef(); }
ULONG CVynSwitcherTalkback_v8_6_4::Release() { return mTarget->Release(); }
HRESULT CVynSwitcherTalkback_v8_6_4::GetId(uint32_t* id) { return mTarget->GetId(id); }

// target is the name of the member to forward through. Both versions use the current callback
// type, so no proxy is needed; a method added here must be declared in both adapter classes.
#define VYN_TALKBACK_FORWARD(Adapter, target)                                                                        \
    HRESULT Adapter::GetMuteSDI(bool* v) { return target->GetMuteSDI(v); }                                           \
    HRESULT Adapter::SetMuteSDI(bool v) { return target->SetMuteSDI(v); }                                            \
    HRESULT Adapter::InputCanMuteSDI(int64_t i, bool* v) { return target->InputCanMuteSDI(i, v); }                   \
    HRESULT Adapter::CurrentInputSupportsMuteSDI(int64_t i, bool* v) { return target->CurrentInputSupportsMuteSDI(i, v); } \
    HRESULT Adapter::GetInputMuteSDI(int64_t i, bool* v) { return target->GetInputMuteSDI(i, v); }                   \
    HRESULT Adapter::SetInputMuteSDI(int64_t i, bool v) { return target->SetInputMuteSDI(i, v); }                    \
    HRESULT Adapter::AddCallback(IVynSwitcherTalkbackCallback* cb) { return target->AddCallback(cb); }               \
    HRESULT Adapter::RemoveCallback(IVynSwitcherTalkbackCallback* cb) { return target->RemoveCallback(cb); }

VYN_TALKBACK_FORWARD(CVynSwitcherTalkback_v7_5_2, mChannel)
VYN_TALKBACK_FORWARD(CVynSwitcherTalkback_v8_6_4, mTarget)
#undef VYN_TALKBACK_FORWARD
