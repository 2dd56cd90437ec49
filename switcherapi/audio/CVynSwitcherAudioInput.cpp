/*
 * Presents one mixer audio input to API clients and keeps it in step with the switcher. Arriving
 * atoms fill a cache under a lock; getters read that cache, and setters only send a change, so a
 * new value shows once a properties atom brings it back. Callbacks are told after the lock is
 * released and only of values that differ, apart from levels, which go out each time. An
 * RCA-to-XLR part is added when an atom calls for it, and the older interface version forwards to
 * the same object.
 */
#include "CVynSwitcherAudioInput.h"

#include <new>

using namespace vyn_audio;

namespace {
// Both tables are indexed by the number in the atom, so their order must not change. The enum
// below names positions in kTypes: 1 is "mdpy" and 2 is "adin". The positions in kMixOptions are
// also the numbers SetMixOption sends.
constexpr uint32_t kTypes[] = {VynFourCC("ewvd"), VynFourCC("mdpy"), VynFourCC("adin"), VynFourCC("agen")};
constexpr uint32_t kMixOptions[] = {VynFourCC("offf"), VynFourCC("onon"), VynFourCC("afvv")};
enum : uint8_t { kTypeMediaPlayer = 1, kTypeAudioIn = 2 };
} // namespace

// ---------------------------------------------------------------------------------------------
// Input

CVynSwitcherAudioInput::CVynSwitcherAudioInput(const VynFeatureArgs& args, bool& failed) : VynFeature(args)
{
    // A constructor cannot return an error, so it reports through the flag, which is cleared only
    // once there is a root and the mutex is ready. CreateInstance deletes the object if the flag
    // is still set.
    failed = true;
    if (mRoot && mState.InitMutex())
        failed = false;
}

CVynSwitcherAudioInput* CVynSwitcherAudioInput::CreateInstance(const VynFeatureArgs& args)
{
    bool failed = true;
    CVynSwitcherAudioInput* input = nullptr;
    try {
        input = new (std::nothrow) CVynSwitcherAudioInput(args, failed);
    } catch (...) {
        // The nothrow form covers only a failed allocation. An exception from the constructor
        // itself ends here as null, and the language has already freed the storage by then.
        return nullptr;
    }
    if (input && failed) {
        delete input;
        return nullptr;
    }
    return input;
}

// The part holds a plain pointer to this input, so it goes first, while the input's members still
// exist.
CVynSwitcherAudioInput::~CVynSwitcherAudioInput() { mXLR.reset(); }

// Tries the interfaces served here, then the carrier for everything else. IUnknown is answered
// locally only while no parent is set; afterwards it comes from the carrier, so that the combined
// object shows one identity. If the parent yields no carrier, the result is E_NOINTERFACE, even
// for IUnknown.
HRESULT CVynSwitcherAudioInput::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    IUnknown* found = nullptr;
    // The carrier answers this input and its older version the same way; they are served here
    // so that they do not depend on it. The carrier knows nothing of the RCA-to-XLR part, which
    // an embedded input gains when it is later reported as an external one.
    if (VynIsEqualIID(iid, IID_IVynSwitcherAudioInput)) {
        found = static_cast<IVynSwitcherAudioInput*>(this);
    } else if (VynIsEqualIID(iid, IID_IVynSwitcherAudioInput_v4_0)) {
        found = Get_v4_0();
    } else if (VynIsEqualIID(iid, IID_IVynSwitcherAudioInputXLR)) {
        // The part can appear at any time when an atom arrives, hence the lock. Until then this
        // interface is answered with E_NOINTERFACE, so a client may ask again later and succeed.
        Lock lock(mState.Mutex());
        found = mXLR.get();
    } else if (VynFeature* parent = mParent.load()) {
        if (IUnknown* carrier = parent->GetUnknown())
            return carrier->QueryInterface(iid, out);
    } else if (IsIUnknown(iid)) {
        found = static_cast<IVynSwitcherAudioInput*>(this);
    }
    if (!found) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    found->AddRef();
    *out = found;
    return S_OK;
}

// The input keeps no count of its own: each reference to it is one on the root, and releasing the
// last client reference does not delete the input from here.
ULONG CVynSwitcherAudioInput::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherAudioInput::Release() { return mRoot->Release(); }

void CVynSwitcherAudioInput::SetParent(VynFeature* parent)
{
    VynFeature* none = nullptr;
    // Only the first parent is taken. The exchange succeeds while the pointer is null, and later
    // calls change nothing.
    mParent.compare_exchange_strong(none, parent);
}

void CVynSwitcherAudioInput::Notify(uint32_t event)
{
    mSubscribers.NotifyAll([event](IVynSwitcherAudioInputCallback* cb) { cb->Notify(event); });
}

HRESULT CVynSwitcherAudioInput::GetType(uint32_t* type)
{
    if (!type)
        return E_POINTER;
    // The value is copied under the lock and translated outside it. An index beyond the table,
    // such as 4, gives E_FAIL and leaves the caller's variable untouched.
    uint8_t t;
    {
        Lock lock(mState.Mutex());
        t = mCache.Get_type_index();
    }
    if (t >= sizeof kTypes / sizeof kTypes[0])
        return E_FAIL;
    *type = kTypes[t];
    return S_OK;
}

HRESULT CVynSwitcherAudioInput::GetCurrentExternalPortType(uint32_t* type)
{
    if (!type)
        return E_POINTER;
    uint16_t p;
    {
        Lock lock(mState.Mutex());
        p = mCache.Get_external_port_type();
    }
    uint32_t api = CVynSwitcher::ConvertFromTyvInputPortType(p);
    // Zero marks a port type with no API equivalent, so it is reported as a failure and never as a
    // type.
    if (api == 0)
        return E_FAIL;
    *type = api;
    return S_OK;
}

HRESULT CVynSwitcherAudioInput::GetMixOption(uint32_t* option)
{
    if (!option)
        return E_POINTER;
    uint8_t m;
    {
        Lock lock(mState.Mutex());
        m = mCache.Get_mix_option();
    }
    if (m >= sizeof kMixOptions / sizeof kMixOptions[0])
        return E_FAIL;
    *option = kMixOptions[m];
    return S_OK;
}

HRESULT CVynSwitcherAudioInput::SetMixOption(uint32_t option)
{
    // What is allowed depends on the input type, so a type that cannot be read stops the call
    // before anything is sent.
    uint32_t type;
    HRESULT r = GetType(&type);
    if (r != S_OK)
        return r;
    uint8_t wire;
    // "offf" suits every type, "onon" is refused for "mdpy" and "afvv" for "adin". For type index
    // 2 (adin), "onon" is sent as 1 while "afvv" gives E_INVALIDARG.
    if (option == VynFourCC("offf"))
        wire = 0;
    else if (option == VynFourCC("onon") && type != VynFourCC("mdpy"))
        wire = 1;
    else if (option == VynFourCC("afvv") && type != VynFourCC("adin"))
        wire = 2;
    else
        return E_INVALIDARG;
    // The number after the root differs by property: 1 goes with the mix option, 2 with gain, 4
    // with balance and 8 with the RCA-to-XLR switch. A new setter has to pair its number with the
    // field its lambda fills.
    const uint16_t id = WireId();
    return SendChange<TyvAtomChangeAudioMixerInputProperties>(
        mRoot, 1, [=](TyvAtomChangeAudioMixerInputProperties* a) {
            a->Set_audio_input_id(id);
            a->Set_mix_option(wire);
        });
}

HRESULT CVynSwitcherAudioInput::GetGain(double* gain)
{
    if (!gain)
        return E_POINTER;
    uint16_t g;
    {
        Lock lock(mState.Mutex());
        g = mCache.Get_gain();
    }
    *gain = ConvertTyvGainToDecibel(g);
    return S_OK;
}

HRESULT CVynSwitcherAudioInput::SetGain(double gain)
{
    uint16_t g;
    // A gain the conversion refuses is reported to the caller and nothing is sent.
    if (!ConvertDecibelToTyvGain(gain, g))
        return E_INVALIDARG;
    const uint16_t id = WireId();
    return SendChange<TyvAtomChangeAudioMixerInputProperties>(mRoot, 2,
                                                              [=](TyvAtomChangeAudioMixerInputProperties* a) {
                                                                  a->Set_audio_input_id(id);
                                                                  a->Set_gain(g);
                                                              });
}

HRESULT CVynSwitcherAudioInput::GetBalance(double* balance)
{
    if (!balance)
        return E_POINTER;
    int16_t b;
    {
        Lock lock(mState.Mutex());
        b = mCache.Get_balance();
    }
    *balance = ConvertTyvBalance(b);
    return S_OK;
}

HRESULT CVynSwitcherAudioInput::SetBalance(double balance)
{
    int16_t b;
    if (!ConvertToTyvBalance(balance, b))
        return E_INVALIDARG;
    const uint16_t id = WireId();
    return SendChange<TyvAtomChangeAudioMixerInputProperties>(mRoot, 4,
                                                              [=](TyvAtomChangeAudioMixerInputProperties* a) {
                                                                  a->Set_audio_input_id(id);
                                                                  a->Set_balance(b);
                                                              });
}

HRESULT CVynSwitcherAudioInput::IsMixedIn(bool* mixedIn)
{
    if (!mixedIn)
        return E_POINTER;
    // This value comes from the tally entries, not from the properties atom, so it is kept outside
    // mCache and has its own validity bit.
    Lock lock(mState.Mutex());
    *mixedIn = mMixedIn != 0;
    return S_OK;
}

HRESULT CVynSwitcherAudioInput::GetAudioInputId(int64_t* id)
{
    if (!id)
        return E_POINTER;
    *id = mIndex;
    return S_OK;
}

HRESULT CVynSwitcherAudioInput::ResetLevelNotificationPeaks()
{
    // The atom carries this input's id, so the request names this input alone.
    const uint16_t id = WireId();
    return SendChange<TyvAtomResetAudioMixerPeakLevels>(
        mRoot, 2, [id](TyvAtomResetAudioMixerPeakLevels* a) { a->Set_audio_input_id(id); });
}

HRESULT CVynSwitcherAudioInput::AddCallback(IVynSwitcherAudioInputCallback* callback)
{
    return mSubscribers.AddCallback(callback);
}
HRESULT CVynSwitcherAudioInput::RemoveCallback(IVynSwitcherAudioInputCallback* callback)
{
    return mSubscribers.RemoveCallback(callback);
}

bool CVynSwitcherAudioInput::IsValid()
{
    CVynSwitcherAudioInputXLR* part;
    {
        Lock lock(mState.Mutex());
        part = mXLR.get();
    }
    // Once a part exists it has to be valid too, which is why the handler passes it the same atom
    // that created it.
    if (part && !part->IsValid())
        return false;
    // 3 is 1 and 2 together: bit 1 is set by the first properties atom, bit 2 by the first tally
    // entry. With only one of them received, the input is not yet valid.
    return mState.Valid() == 3;
}

bool CVynSwitcherAudioInput::HasXLRPartForTesting()
{
    Lock lock(mState.Mutex());
    return mXLR != nullptr;
}

void CVynSwitcherAudioInput::HandleRoutedAtom(uint32_t code, void* atom)
{
    // Atoms with any other code are ignored.
    if (code == TyvAtomAudioMixerInputProperties::kCode)
        HandleAtomAudioMixerInputProperties(atom);
}

void CVynSwitcherAudioInput::HandleAtomAudioMixerInputProperties(const void* atom)
{
    const auto* m = static_cast<const TyvAtomAudioMixerInputProperties*>(atom);
    TyvAtomAudioMixerInputProperties old;
    CVynSwitcherAudioInputXLR* part;
    {
        Lock lock(mState.Mutex());
        // The previous values are saved before the cache is overwritten; the comparisons below
        // need both.
        old = mCache;
        const uint16_t port = m->Get_external_port_type();
        // A part is made only for an "adin" input on port 2048 or 32, and only once. An input
        // first reported on another port gains it when a later atom brings port 32, and keeps it
        // if the port changes again. If creation fails, the pointer stays null and the next such
        // atom tries again.
        if (m->Get_type_index() == kTypeAudioIn && (port == 2048 || port == 32) && !mXLR)
            mXLR.reset(CVynSwitcherAudioInputXLR::CreateInstance(mRoot, this));
        CopyAtom(mCache, atom);
        mState.SetValid(1);
        part = mXLR.get();
    }
    // Sent after the lock is dropped and the cache is updated, so a callback that calls a getter
    // can take the lock and reads the new value. A gain change alone sends just "ignC".
    if (old.Get_external_port_type() != m->Get_external_port_type())
        Notify(VynFourCC("eptC"));
    if (old.Get_mix_option() != m->Get_mix_option())
        Notify(VynFourCC("mxoC"));
    if (old.Get_gain() != m->Get_gain())
        Notify(VynFourCC("ignC"));
    if (old.Get_balance() != m->Get_balance())
        Notify(VynFourCC("balC"));
    // Passed on outside the lock as well, since the part runs its own callbacks. The part compares
    // against its own cache.
    if (part)
        part->HandleAtomAudioMixerInputProperties(atom);
}

void CVynSwitcherAudioInput::HandleAudioLevelEntry(const void* levelEntry)
{
    const auto* e = static_cast<const TyvStructAudioLevel*>(levelEntry);
    // Levels are not cached. They are converted once, then the same four numbers go to every
    // subscriber, even if nothing moved.
    const double l = ConvertTyvLevelToDecibelFullScale(e->Get_left());
    const double r = ConvertTyvLevelToDecibelFullScale(e->Get_right());
    const double pl = ConvertTyvLevelToDecibelFullScale(e->Get_left_peak());
    const double pr = ConvertTyvLevelToDecibelFullScale(e->Get_right_peak());
    mSubscribers.NotifyAll([&](IVynSwitcherAudioInputCallback* cb) { cb->LevelNotification(l, r, pl, pr); });
}

void CVynSwitcherAudioInput::HandleAudioTallyEntry(bool mixedIn)
{
    uint8_t old;
    {
        Lock lock(mState.Mutex());
        old = mMixedIn;
        mMixedIn = mixedIn ? 1 : 0;
        // Set even when the tally did not change, because a first entry of "not mixed in" sends no
        // event but still counts as received.
        mState.SetValid(2);
    }
    if ((old != 0) != mixedIn)
        Notify(VynFourCC("imiC"));
}

// ---------------------------------------------------------------------------------------------
// RCA-to-XLR part

CVynSwitcherAudioInputXLR::CVynSwitcherAudioInputXLR(CVynSwitcher* root, CVynSwitcherAudioInput* input, bool& failed)
    : mRoot(root), mInput(input)
{
    // Same pattern as for the input: the flag stays true unless both pointers are present and the
    // mutex is ready.
    failed = true;
    if (mRoot && mInput && mState.InitMutex())
        failed = false;
}

CVynSwitcherAudioInputXLR* CVynSwitcherAudioInputXLR::CreateInstance(CVynSwitcher* root, CVynSwitcherAudioInput* input)
{
    bool failed = true;
    CVynSwitcherAudioInputXLR* part = nullptr;
    try {
        part = new (std::nothrow) CVynSwitcherAudioInputXLR(root, input, failed);
    } catch (...) {
        return nullptr;
    }
    if (part && failed) {
        delete part;
        return nullptr;
    }
    return part;
}

// Identity and lifetime belong to the input. A query on the part reaches the same interfaces as
// one on the input, and a reference to the part counts on the root through it.
HRESULT CVynSwitcherAudioInputXLR::QueryInterface(REFIID iid, LPVOID* out) { return mInput->QueryInterface(iid, out); }
ULONG CVynSwitcherAudioInputXLR::AddRef() { return mInput->AddRef(); }
ULONG CVynSwitcherAudioInputXLR::Release() { return mInput->Release(); }

HRESULT CVynSwitcherAudioInputXLR::HasRCAToXLR(bool* has)
{
    if (!has)
        return E_POINTER;
    Lock lock(mState.Mutex());
    *has = mCache.Get_rca_to_xlr_available() != 0;
    return S_OK;
}

HRESULT CVynSwitcherAudioInputXLR::GetRCAToXLREnabled(bool* enabled)
{
    if (!enabled)
        return E_POINTER;
    Lock lock(mState.Mutex());
    // Without the feature the enabled flag means nothing, so the call fails instead of reporting
    // false. HasRCAToXLR tells the two cases apart.
    if (mCache.Get_rca_to_xlr_available() == 0)
        return E_FAIL;
    *enabled = mCache.Get_rca_to_xlr_enabled() != 0;
    return S_OK;
}

HRESULT CVynSwitcherAudioInputXLR::SetRCAToXLREnabled(bool enabled)
{
    {
        Lock lock(mState.Mutex());
        // The lock covers only this check and is released before the input is asked for its id and
        // the change is sent.
        if (mCache.Get_rca_to_xlr_available() == 0)
            return E_FAIL;
    }
    int64_t id;
    HRESULT r = mInput->GetAudioInputId(&id);
    if (r != S_OK)
        return r;
    // The API id has 64 bits but the atom field takes 16, so only the low half-word is sent:
    // 0x10005 would go out as 5.
    const uint16_t low = static_cast<uint16_t>(id);
    return SendChange<TyvAtomChangeAudioMixerInputProperties>(mRoot, 8,
                                                              [=](TyvAtomChangeAudioMixerInputProperties* a) {
                                                                  a->Set_audio_input_id(low);
                                                                  a->Set_rca_to_xlr_enabled(enabled);
                                                              });
}

HRESULT CVynSwitcherAudioInputXLR::AddCallback(IVynSwitcherAudioInputXLRCallback* callback)
{
    return mSubscribers.AddCallback(callback);
}
HRESULT CVynSwitcherAudioInputXLR::RemoveCallback(IVynSwitcherAudioInputXLRCallback* callback)
{
    return mSubscribers.RemoveCallback(callback);
}

void CVynSwitcherAudioInputXLR::HandleAtomAudioMixerInputProperties(const void* atom)
{
    const auto* m = static_cast<const TyvAtomAudioMixerInputProperties*>(atom);
    uint8_t old;
    {
        Lock lock(mState.Mutex());
        old = mCache.Get_rca_to_xlr_enabled();
        CopyAtom(mCache, atom);
        mState.SetValid(1);
    }
    // Only the enabled flag is compared. The event carries no value, so the client reads it with
    // GetRCAToXLREnabled, which already sees the new cache.
    if (old != m->Get_rca_to_xlr_enabled())
        mSubscribers.NotifyAll([](IVynSwitcherAudioInputXLRCallback* cb) { cb->Notify(VynFourCC("rtxC")); });
}

// ---------------------------------------------------------------------------------------------
// Older version

HRESULT CVynSwitcherAudioInput_v4_0::QueryInterface(REFIID iid, LPVOID* out) { return mTarget->QueryInterface(iid, out); }
// The older version has no state or count of its own. Every call goes to the target, so both
// versions always report the same values and share one set of subscribers; a callback added
// through one can be removed through the other.
ULONG CVynSwitcherAudioInput_v4_0::AddRef() { return mTarget->AddRef(); }
ULONG CVynSwitcherAudioInput_v4_0::Release() { return mTarget->Release(); }
HRESULT CVynSwitcherAudioInput_v4_0::GetType(uint32_t* v) { return mTarget->GetType(v); }
HRESULT CVynSwitcherAudioInput_v4_0::GetMixOption(uint32_t* v) { return mTarget->GetMixOption(v); }
HRESULT CVynSwitcherAudioInput_v4_0::SetMixOption(uint32_t v) { return mTarget->SetMixOption(v); }
HRESULT CVynSwitcherAudioInput_v4_0::GetGain(double* v) { return mTarget->GetGain(v); }
HRESULT CVynSwitcherAudioInput_v4_0::SetGain(double v) { return mTarget->SetGain(v); }
HRESULT CVynSwitcherAudioInput_v4_0::GetBalance(double* v) { return mTarget->GetBalance(v); }
HRESULT CVynSwitcherAudioInput_v4_0::SetBalance(double v) { return mTarget->SetBalance(v); }
HRESULT CVynSwitcherAudioInput_v4_0::IsMixedIn(bool* v) { return mTarget->IsMixedIn(v); }
HRESULT CVynSwitcherAudioInput_v4_0::GetAudioInputId(int64_t* v) { return mTarget->GetAudioInputId(v); }
HRESULT CVynSwitcherAudioInput_v4_0::ResetLevelNotificationPeaks() { return mTarget->ResetLevelNotificationPeaks(); }
HRESULT CVynSwitcherAudioInput_v4_0::AddCallback(IVynSwitcherAudioInputCallback* cb) { return mTarget->AddCallback(cb); }
HRESULT CVynSwitcherAudioInput_v4_0::RemoveCallback(IVynSwitcherAudioInputCallback* cb)
{
    return mTarget->RemoveCallback(cb);
}
