/*
 * Mirrors the state of the switcher's classic audio mixer and of its monitor and headphone
 * outputs, and turns client calls into change atoms. Incoming atoms enter through
 * HandleRoutedAtom; a properties handler replaces its cached values under the object's mutex, then
 * tells subscribers what changed once the lock is gone. Getters read that cache, while setters
 * just convert and send, so a new value shows up in a getter after the matching properties atom
 * has come in. The capabilities atom creates the outputs and has to come before their own atoms,
 * which are dropped otherwise. References taken on an output pass to the mixer and from there to
 * the root, and the adapters at the end forward to the same mixer.
 */
#include "CVynSwitcherAudioMixer.h"

#include "GenericIterators.h"

#include <new>

using namespace vyn_audio;

// ---------------------------------------------------------------------------------------------
// Mixer

CVynSwitcherAudioMixer::CVynSwitcherAudioMixer(const VynFeatureArgs& args, bool& failed) : VynFeature(args)
{
    // Starts out as failure and is cleared only when there is a root and the mutex could be
    // created. The root check matters because later methods use mRoot without testing it.
    failed = true;
    if (mRoot && mState.InitMutex())
        failed = false;
}

// Failure can come in three ways, and each ends in null: nothrow new returns null, a constructor
// throws and is caught, or the constructor finishes with failed still set, in which case the
// object is deleted.
CVynSwitcherAudioMixer* CVynSwitcherAudioMixer::CreateInstance(const VynFeatureArgs& args)
{
    bool failed = true;
    CVynSwitcherAudioMixer* mixer = nullptr;
    try {
        mixer = new (std::nothrow) CVynSwitcherAudioMixer(args, failed);
    } catch (...) {
        return nullptr;
    }
    if (mixer && failed) {
        delete mixer;
        return nullptr;
    }
    return mixer;
}

CVynSwitcherAudioMixer::~CVynSwitcherAudioMixer()
{
    // The outputs go first, while the rest of the mixer is still intact, because each of them
    // refers back to it through mMixer.
    mMonitors.clear();
    mHeadphones.clear();
}

HRESULT CVynSwitcherAudioMixer::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    // The root hands these three out through this object; everything else is the root's.
    IUnknown* found = nullptr;
    if (VynIsEqualIID(iid, IID_IVynSwitcherAudioMixer))
        found = static_cast<IVynSwitcherAudioMixer*>(this);
    else if (VynIsEqualIID(iid, IID_IVynSwitcherAudioMixer_v6_0))
        found = Get_v6_0();
    else if (VynIsEqualIID(iid, IID_IVynSwitcherAudioMixer_v7_1_2))
        found = Get_v7_1_2();
    // The reference is taken through the pointer being returned. For an adapter that call runs on
    // to the mixer and then the root, so all three interfaces share one count. IID_IUnknown is not
    // compared above, so it goes to the root too, which must meet COM's rule of one identity per
    // object.
    if (found) {
        found->AddRef();
        *out = found;
        return S_OK;
    }
    return mRoot->QueryInterface(iid, out);
}

// The mixer has no count of its own. A client holding it holds a reference on the root, and
// Release here never deletes the mixer directly.
ULONG CVynSwitcherAudioMixer::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherAudioMixer::Release() { return mRoot->Release(); }

// Call this without holding the mutex, as the handlers below do. A callback may well call a
// getter, and the getter needs that mutex.
void CVynSwitcherAudioMixer::Notify(uint32_t event)
{
    mSubscribers.NotifyAll([event](IVynSwitcherAudioMixerCallback* cb) { cb->Notify(event); });
}

HRESULT CVynSwitcherAudioMixer::GetProgramOutGain(double* gain)
{
    if (!gain)
        return E_POINTER;
    uint16_t g;
    {
        // The lock covers just the copy of the raw value; the conversion to decibels works on the
        // local and needs no lock.
        Lock lock(mState.Mutex());
        g = mMasterOut.Get_gain();
    }
    *gain = ConvertTyvGainToDecibel(g);
    return S_OK;
}

HRESULT CVynSwitcherAudioMixer::SetProgramOutGain(double gain)
{
    uint16_t g;
    // A gain that cannot be converted is rejected before anything is sent, so g is read only after
    // a successful conversion.
    if (!ConvertDecibelToTyvGain(gain, g))
        return E_INVALIDARG;
    // The number after mRoot is the change mask, with one bit per field of this atom: 1 for gain,
    // 2 for balance, 4 for follow fade to black. Mask and setter must match, as in the two other
    // setters that use this atom.
    return SendChange<TyvAtomChangeAudioMixerMasterOutProperties>(
        mRoot, 1, [g](TyvAtomChangeAudioMixerMasterOutProperties* a) { a->Set_gain(g); });
}

HRESULT CVynSwitcherAudioMixer::GetProgramOutBalance(double* balance)
{
    if (!balance)
        return E_POINTER;
    int16_t b;
    {
        Lock lock(mState.Mutex());
        b = mMasterOut.Get_balance();
    }
    *balance = ConvertTyvBalance(b);
    return S_OK;
}

HRESULT CVynSwitcherAudioMixer::SetProgramOutBalance(double balance)
{
    int16_t b;
    if (!ConvertToTyvBalance(balance, b))
        return E_INVALIDARG;
    return SendChange<TyvAtomChangeAudioMixerMasterOutProperties>(
        mRoot, 2, [b](TyvAtomChangeAudioMixerMasterOutProperties* a) { a->Set_balance(b); });
}

HRESULT CVynSwitcherAudioMixer::GetProgramOutFollowFadeToBlack(bool* follow)
{
    if (!follow)
        return E_POINTER;
    Lock lock(mState.Mutex());
    *follow = mMasterOut.Get_follow_fade_to_black() != 0;
    return S_OK;
}

HRESULT CVynSwitcherAudioMixer::SetProgramOutFollowFadeToBlack(bool follow)
{
    return SendChange<TyvAtomChangeAudioMixerMasterOutProperties>(
        mRoot, 4, [follow](TyvAtomChangeAudioMixerMasterOutProperties* a) { a->Set_follow_fade_to_black(follow); });
}

HRESULT CVynSwitcherAudioMixer::GetAudioFollowVideoCrossfadeTransition(bool* crossfade)
{
    if (!crossfade)
        return E_POINTER;
    Lock lock(mState.Mutex());
    *crossfade = mCrossfade != 0;
    return S_OK;
}

HRESULT CVynSwitcherAudioMixer::SetAudioFollowVideoCrossfadeTransition(bool crossfade)
{
    // This is another atom type than the one for the master output, so its masks start again at 1.
    // The answer comes back through HandleAtomAudioMixerProperties and ends up in mCrossfade.
    return SendChange<TyvAtomChangeAudioMixerProperties>(
        mRoot, 1, [crossfade](TyvAtomChangeAudioMixerProperties* a) { a->Set_audio_follow_video(crossfade); });
}

HRESULT CVynSwitcherAudioMixer::SetAllLevelNotificationsEnable(bool enable)
{
    // SendPlain takes no mask, unlike SendChange, since the atom is sent for this one flag.
    // Nothing is stored in the mixer here.
    return SendPlain<TyvAtomSetAudioMixerLevelsNotification>(
        mRoot, [enable](TyvAtomSetAudioMixerLevelsNotification* a) { a->Set_send_levels(enable); });
}

HRESULT CVynSwitcherAudioMixer::ResetProgramOutLevelNotificationPeaks()
{
    // One atom type serves several resets, told apart by mask and field: 4 with reset_master here,
    // 1 with reset_all below, and 8 with reset_monitor in the monitor output.
    return SendChange<TyvAtomResetAudioMixerPeakLevels>(mRoot, 4,
                                                        [](TyvAtomResetAudioMixerPeakLevels* a) { a->Set_reset_master(1); });
}

HRESULT CVynSwitcherAudioMixer::ResetAllLevelNotificationPeaks()
{
    return SendChange<TyvAtomResetAudioMixerPeakLevels>(mRoot, 1,
                                                        [](TyvAtomResetAudioMixerPeakLevels* a) { a->Set_reset_all(1); });
}

HRESULT CVynSwitcherAudioMixer::AddCallback(IVynSwitcherAudioMixerCallback* callback)
{
    return mSubscribers.AddCallback(callback);
}

HRESULT CVynSwitcherAudioMixer::RemoveCallback(IVynSwitcherAudioMixerCallback* callback)
{
    return mSubscribers.RemoveCallback(callback);
}

// Input iterators are made by the root, while monitors and headphones are listed from the mixer's
// own vectors. An unknown iid gives a null *out and E_NOINTERFACE.
HRESULT CVynSwitcherAudioMixer::CreateIterator(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (VynIsEqualIID(iid, IID_IVynSwitcherAudioInputIterator))
        return mRoot->GetAudioInputIterator(reinterpret_cast<IVynSwitcherAudioInputIterator**>(out));
    if (VynIsEqualIID(iid, IID_IVynSwitcherAudioInputIterator_v4_0))
        return mRoot->GetAudioInputIterator_v4_0(reinterpret_cast<IVynSwitcherAudioInputIterator_v4_0**>(out));
    if (VynIsEqualIID(iid, IID_IVynSwitcherAudioMonitorOutputIterator)) {
        // The iterator works on a copy of the list made under the lock, so an output created later
        // does not appear in it. The entries point at objects the mixer owns, and the lock is
        // released before the iterator is built.
        std::vector<vyn_iterators::Entry> snapshot;
        {
            Lock lock(mState.Mutex());
            for (auto& m : mMonitors)
                if (m)
                    snapshot.push_back({static_cast<IVynSwitcherAudioMonitorOutput*>(m.get()), 0});
        }
        return vyn_iterators::MakeIterator<IVynSwitcherAudioMonitorOutputIterator, IVynSwitcherAudioMonitorOutput>(
            IID_IVynSwitcherAudioMonitorOutputIterator, std::move(snapshot), nullptr,
            reinterpret_cast<IVynSwitcherAudioMonitorOutputIterator**>(out));
    }
    if (VynIsEqualIID(iid, IID_IVynSwitcherAudioHeadphoneOutputIterator)) {
        std::vector<vyn_iterators::Entry> snapshot;
        {
            Lock lock(mState.Mutex());
            for (auto& h : mHeadphones)
                if (h)
                    snapshot.push_back({static_cast<IVynSwitcherAudioHeadphoneOutput*>(h.get()), 0});
        }
        return vyn_iterators::MakeIterator<IVynSwitcherAudioHeadphoneOutputIterator, IVynSwitcherAudioHeadphoneOutput>(
            IID_IVynSwitcherAudioHeadphoneOutputIterator, std::move(snapshot), nullptr,
            reinterpret_cast<IVynSwitcherAudioHeadphoneOutputIterator**>(out));
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

bool CVynSwitcherAudioMixer::IsValid()
{
    // 3 is 1 | 2: flag 1 comes from the capabilities atom and flag 2 from the master output
    // properties. The crossfade atom sets no flag, so validity does not wait for it.
    if (mState.Valid() != 3)
        return false;
    bool wantMonitor, wantHeadphone;
    std::vector<CVynSwitcherAudioMonitorOutput*> monitors;
    std::vector<CVynSwitcherAudioHeadphoneOutput*> headphones;
    {
        // Takes the capabilities and the output pointers in one locked step so that they agree
        // with each other. The outputs are then asked for their own validity without the mixer's
        // mutex held.
        Lock lock(mState.Mutex());
        wantMonitor = mCapabilities.Get_has_monitor_out() != 0;
        wantHeadphone = mCapabilities.Get_has_headphone_out() != 0;
        for (auto& m : mMonitors)
            monitors.push_back(m.get());
        for (auto& h : mHeadphones)
            headphones.push_back(h.get());
    }
    // An announced output can be absent if its creation failed, and the mixer then stays invalid.
    // With has_monitor_out 1 and has_headphone_out 0, one valid monitor is enough and the
    // headphone checks pass on an empty list.
    if (wantMonitor && monitors.empty())
        return false;
    if (wantHeadphone && headphones.empty())
        return false;
    for (auto* m : monitors)
        if (!m->IsValid())
            return false;
    for (auto* h : headphones)
        if (!h->IsValid())
            return false;
    return true;
}

// The handlers cast the untyped pointer without checking it, so the pairing of code and handler in
// this switch is what makes those casts correct. Unknown codes are ignored.
void CVynSwitcherAudioMixer::HandleRoutedAtom(uint32_t code, void* atom)
{
    switch (code) {
    case TyvAtomCapabilitiesAudioMixer::kCode:
        HandleAtomCapabilitiesAudioMixer(atom);
        break;
    case TyvAtomAudioMixerProperties::kCode:
        HandleAtomAudioMixerProperties(atom);
        break;
    case TyvAtomAudioMixerMasterOutProperties::kCode:
        HandleAtomAudioMixerMasterOutProperties(atom);
        break;
    case TyvAtomAudioMixerMonitorOutProperties::kCode:
        HandleAtomAudioMixerMonitorOutProperties(atom);
        break;
    case TyvAtomAudioMixerHeadphoneOutProperties::kCode:
        HandleAtomAudioMixerHeadphoneOutProperties(atom);
        break;
    case TyvAtomAudioMixerLevels::kCode:
        HandleAtomAudioMixerLevels(atom);
        break;
    default:
        break;
    }
}

void CVynSwitcherAudioMixer::HandleAtomCapabilitiesAudioMixer(const void* atom)
{
    Lock lock(mState.Mutex());
    mState.SetValid(1);
    CopyAtom(mCapabilities, atom);
    // The empty test keeps a repeated capabilities atom from making a second monitor or replacing
    // one that clients already hold. An output also stays if a later atom no longer announces it.
    if (mCapabilities.Get_has_monitor_out() && mMonitors.empty()) {
        // A null result is not added to the list, so it stays empty and the next capabilities atom
        // tries again. The same holds for the headphone output below.
        if (auto* m = CVynSwitcherAudioMonitorOutput::CreateInstance(mRoot, this))
            mMonitors.emplace_back(m);
    }
    if (mCapabilities.Get_has_headphone_out() && mHeadphones.empty()) {
        if (auto* h = CVynSwitcherAudioHeadphoneOutput::CreateInstance(mRoot, this))
            mHeadphones.emplace_back(h);
    }
}

void CVynSwitcherAudioMixer::HandleAtomAudioMixerProperties(const void* atom)
{
    const auto* m = static_cast<const TyvAtomAudioMixerProperties*>(atom);
    // Both values are kept in locals so that they can be compared after the lock has ended. An
    // atom that repeats the current value raises no event.
    uint8_t old, now = m->Get_audio_follow_video();
    {
        Lock lock(mState.Mutex());
        old = mCrossfade;
        mCrossfade = now;
    }
    if (old != now)
        Notify(VynFourCC("aftC"));
}

void CVynSwitcherAudioMixer::HandleAtomAudioMixerMasterOutProperties(const void* atom)
{
    const auto* m = static_cast<const TyvAtomAudioMixerMasterOutProperties*>(atom);
    TyvAtomAudioMixerMasterOutProperties old;
    {
        Lock lock(mState.Mutex());
        // The old values must be saved before CopyAtom overwrites them, since they are the only
        // basis for telling what changed.
        old = mMasterOut;
        CopyAtom(mMasterOut, atom);
        mState.SetValid(2);
    }
    // Compares with the incoming atom and not with mMasterOut, which may no longer be read without
    // the lock. One atom can raise several events: if gain and balance differ, pgnC is sent, then
    // balC, and ffbC is left out.
    if (old.Get_gain() != m->Get_gain())
        Notify(VynFourCC("pgnC"));
    if (old.Get_balance() != m->Get_balance())
        Notify(VynFourCC("balC"));
    if (old.Get_follow_fade_to_black() != m->Get_follow_fade_to_black())
        Notify(VynFourCC("ffbC"));
}

// Null until a capabilities atom has created the monitor. The pointer stays usable after the lock
// is released because outputs are removed nowhere but in the mixer's destructor.
CVynSwitcherAudioMonitorOutput* CVynSwitcherAudioMixer::FirstMonitor()
{
    Lock lock(mState.Mutex());
    return mMonitors.empty() ? nullptr : mMonitors.front().get();
}

CVynSwitcherAudioHeadphoneOutput* CVynSwitcherAudioMixer::FirstHeadphone()
{
    Lock lock(mState.Mutex());
    return mHeadphones.empty() ? nullptr : mHeadphones.front().get();
}

void CVynSwitcherAudioMixer::HandleAtomAudioMixerMonitorOutProperties(const void* atom)
{
    // Properties that arrive before the monitor exists are dropped and not kept for later.
    if (auto* m = FirstMonitor())
        m->HandleAtomAudioMixerMonitorOutProperties(atom);
}

void CVynSwitcherAudioMixer::HandleAtomAudioMixerHeadphoneOutProperties(const void* atom)
{
    if (auto* h = FirstHeadphone())
        h->HandleAtomAudioMixerHeadphoneOutProperties(atom);
}

void CVynSwitcherAudioMixer::HandleAtomAudioMixerLevels(const void* atom)
{
    // This check also covers the monitor's levels handler, which gets the same atom from here and
    // does not test the size again.
    if (!AudioLevelsSizeIsConsistent(atom))
        return;
    const auto* m = static_cast<const TyvAtomAudioMixerLevels*>(atom);
    const double l = ConvertTyvLevelToDecibelFullScale(m->Get_master_left());
    const double r = ConvertTyvLevelToDecibelFullScale(m->Get_master_right());
    const double pl = ConvertTyvLevelToDecibelFullScale(m->Get_master_left_peak());
    const double pr = ConvertTyvLevelToDecibelFullScale(m->Get_master_right_peak());
    // Levels go straight to subscribers and are not cached, so no lock is needed and no getter can
    // return them. The lambda refers to locals, so it must not be kept beyond this call.
    mSubscribers.NotifyAll(
        [&](IVynSwitcherAudioMixerCallback* cb) { cb->ProgramOutLevelNotification(l, r, pl, pr); });
    if (auto* monitor = FirstMonitor())
        monitor->HandleAtomAudioMixerLevels(atom);
}

// ---------------------------------------------------------------------------------------------
// Monitor output

CVynSwitcherAudioMonitorOutput::CVynSwitcherAudioMonitorOutput(CVynSwitcher* root, CVynSwitcherAudioMixer* mixer,
                                                               bool& failed)
    : mRoot(root), mMixer(mixer)
{
    // The mixer is required as well as the root, because AddRef and Release call through mMixer
    // without a null test.
    failed = true;
    if (mRoot && mMixer && mState.InitMutex())
        failed = false;
}

// Runs while the mixer's mutex is held by the capabilities handler. Construction must therefore
// not call mixer methods that lock, such as FirstMonitor.
CVynSwitcherAudioMonitorOutput* CVynSwitcherAudioMonitorOutput::CreateInstance(CVynSwitcher* root,
                                                                               CVynSwitcherAudioMixer* mixer)
{
    bool failed = true;
    CVynSwitcherAudioMonitorOutput* out = nullptr;
    try {
        out = new (std::nothrow) CVynSwitcherAudioMonitorOutput(root, mixer, failed);
    } catch (...) {
        return nullptr;
    }
    if (out && failed) {
        delete out;
        return nullptr;
    }
    return out;
}

HRESULT CVynSwitcherAudioMonitorOutput::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    return AnswerSelf<IVynSwitcherAudioMonitorOutput>(this, iid, IID_IVynSwitcherAudioMonitorOutput, out);
}

ULONG CVynSwitcherAudioMonitorOutput::AddRef() { return mMixer->AddRef(); }
ULONG CVynSwitcherAudioMonitorOutput::Release() { return mMixer->Release(); }

// Runs get on the cache while the mutex is held, so the function passed in should only pick out or
// convert a field. A null out is refused before the lock is taken.
template <class T, class Get> HRESULT CVynSwitcherAudioMonitorOutput::Read(T* out, Get get)
{
    if (!out)
        return E_POINTER;
    Lock lock(mState.Mutex());
    *out = get(mCache);
    return S_OK;
}

// The offset counts bytes in the change atom, not in the cached properties atom. SetMute(true),
// for example, sends mask 4 with byte 12 set to 1. Mask and offset are not checked against each
// other, so each caller has to pass a matching pair.
HRESULT CVynSwitcherAudioMonitorOutput::SendFlag(uint8_t mask, uint8_t offset, bool value)
{
    return SendChange<TyvAtomChangeAudioMixerMonitorOutProperties>(
        mRoot, mask, [=](TyvAtomChangeAudioMixerMonitorOutProperties* a) { a->Bytes()[offset] = value ? 1 : 0; });
}

using Monitor = TyvAtomAudioMixerMonitorOutProperties;

HRESULT CVynSwitcherAudioMonitorOutput::GetMonitorEnable(bool* v)
{
    return Read(v, [](const Monitor& m) { return m.Get_enabled() != 0; });
}
HRESULT CVynSwitcherAudioMonitorOutput::SetMonitorEnable(bool v) { return SendFlag(1, 9, v); }

HRESULT CVynSwitcherAudioMonitorOutput::GetGain(double* v)
{
    return Read(v, [](const Monitor& m) { return ConvertTyvGainToDecibel(m.Get_gain()); });
}
HRESULT CVynSwitcherAudioMonitorOutput::SetGain(double gain)
{
    uint16_t g;
    if (!ConvertDecibelToTyvGain(gain, g))
        return E_INVALIDARG;
    return SendChange<TyvAtomChangeAudioMixerMonitorOutProperties>(
        mRoot, 2, [g](TyvAtomChangeAudioMixerMonitorOutProperties* a) { a->Set_gain(g); });
}

HRESULT CVynSwitcherAudioMonitorOutput::GetMute(bool* v)
{
    return Read(v, [](const Monitor& m) { return m.Get_mute() != 0; });
}
HRESULT CVynSwitcherAudioMonitorOutput::SetMute(bool v) { return SendFlag(4, 12, v); }

HRESULT CVynSwitcherAudioMonitorOutput::GetSolo(bool* v)
{
    return Read(v, [](const Monitor& m) { return m.Get_solo() != 0; });
}
// Mask 8 switches solo on or off, while the input to be soloed is a separate field sent by
// SetSoloInput with mask 16. Neither call changes the other's value.
HRESULT CVynSwitcherAudioMonitorOutput::SetSolo(bool v) { return SendFlag(8, 13, v); }

HRESULT CVynSwitcherAudioMonitorOutput::GetSoloInput(int64_t* v)
{
    return Read(v, [](const Monitor& m) { return int64_t(m.Get_solo_input()); });
}
HRESULT CVynSwitcherAudioMonitorOutput::SetSoloInput(int64_t id)
{
    // Tests the full 64-bit id before it is cut to 16 bits. In the other order 65537 would turn
    // into 1 and could pass as a different input.
    if (!mRoot->IsAudioInputIdValid(id))
        return E_INVALIDARG;
    const uint16_t low = static_cast<uint16_t>(id);
    return SendChange<TyvAtomChangeAudioMixerMonitorOutProperties>(
        mRoot, 16, [low](TyvAtomChangeAudioMixerMonitorOutProperties* a) { a->Set_solo_input(low); });
}

HRESULT CVynSwitcherAudioMonitorOutput::GetDim(bool* v)
{
    return Read(v, [](const Monitor& m) { return m.Get_dim() != 0; });
}
HRESULT CVynSwitcherAudioMonitorOutput::SetDim(bool v) { return SendFlag(32, 16, v); }

HRESULT CVynSwitcherAudioMonitorOutput::GetDimLevel(double* v)
{
    return Read(v, [](const Monitor& m) { return ConvertTyvDimLevel(m.Get_dim_level()); });
}
HRESULT CVynSwitcherAudioMonitorOutput::SetDimLevel(double level)
{
    uint16_t d;
    // As with the gain, a level that cannot be converted returns E_INVALIDARG and nothing is sent.
    // The value takes two bytes, so SendFlag, which writes one, cannot be used.
    if (!ConvertToTyvDimLevel(level, d))
        return E_INVALIDARG;
    return SendChange<TyvAtomChangeAudioMixerMonitorOutProperties>(
        mRoot, 64, [d](TyvAtomChangeAudioMixerMonitorOutProperties* a) { a->Set_dim_level(d); });
}

HRESULT CVynSwitcherAudioMonitorOutput::ResetLevelNotificationPeaks()
{
    return SendChange<TyvAtomResetAudioMixerPeakLevels>(
        mRoot, 8, [](TyvAtomResetAudioMixerPeakLevels* a) { a->Set_reset_monitor(1); });
}

HRESULT CVynSwitcherAudioMonitorOutput::AddCallback(IVynSwitcherAudioMonitorOutputCallback* callback)
{
    return mSubscribers.AddCallback(callback);
}
HRESULT CVynSwitcherAudioMonitorOutput::RemoveCallback(IVynSwitcherAudioMonitorOutputCallback* callback)
{
    return mSubscribers.RemoveCallback(callback);
}

void CVynSwitcherAudioMonitorOutput::HandleAtomAudioMixerMonitorOutProperties(const void* atom)
{
    const auto* m = static_cast<const Monitor*>(atom);
    Monitor old;
    {
        Lock lock(mState.Mutex());
        old = mCache;
        CopyAtom(mCache, atom);
        // The monitor has a single flag, set by the first properties atom and left set from then
        // on.
        mState.SetValid(1);
    }
    // All comparisons are finished before the first callback runs, and they use the saved copy and
    // the atom, so no lock is needed. Events go out in table order: if mute and dim both changed,
    // mteC comes before dimC.
    const struct {
        bool changed;
        uint32_t event;
    } events[] = {
        {old.Get_enabled() != m->Get_enabled(), VynFourCC("mneC")},
        {old.Get_gain() != m->Get_gain(), VynFourCC("mgnC")},
        {old.Get_mute() != m->Get_mute(), VynFourCC("mteC")},
        {old.Get_solo() != m->Get_solo(), VynFourCC("solC")},
        {old.Get_solo_input() != m->Get_solo_input(), VynFourCC("sliC")},
        {old.Get_dim() != m->Get_dim(), VynFourCC("dimC")},
        {old.Get_dim_level() != m->Get_dim_level(), VynFourCC("dmlC")},
    };
    for (const auto& e : events)
        if (e.changed) {
            const uint32_t event = e.event;
            mSubscribers.NotifyAll([event](IVynSwitcherAudioMonitorOutputCallback* cb) { cb->Notify(event); });
        }
}

// Expects an atom whose size the mixer's levels handler has already checked. It reads the
// monitor's fields from the same atom that carries the master levels, and touches no cached state.
void CVynSwitcherAudioMonitorOutput::HandleAtomAudioMixerLevels(const void* atom)
{
    const auto* m = static_cast<const TyvAtomAudioMixerLevels*>(atom);
    const double l = ConvertTyvLevelToDecibelFullScale(m->Get_monitor_left());
    const double r = ConvertTyvLevelToDecibelFullScale(m->Get_monitor_right());
    const double pl = ConvertTyvLevelToDecibelFullScale(m->Get_monitor_left_peak());
    const double pr = ConvertTyvLevelToDecibelFullScale(m->Get_monitor_right_peak());
    mSubscribers.NotifyAll(
        [&](IVynSwitcherAudioMonitorOutputCallback* cb) { cb->LevelNotification(l, r, pl, pr); });
}

// ---------------------------------------------------------------------------------------------
// Headphone output

CVynSwitcherAudioHeadphoneOutput::CVynSwitcherAudioHeadphoneOutput(CVynSwitcher* root, CVynSwitcherAudioMixer* mixer,
                                                                   bool& failed)
    : mRoot(root), mMixer(mixer)
{
    failed = true;
    // Same conditions as for the monitor output: root, mixer and mutex must all be there, or
    // CreateInstance deletes the object and returns null.
    if (mRoot && mMixer && mState.InitMutex())
        failed = false;
}

CVynSwitcherAudioHeadphoneOutput* CVynSwitcherAudioHeadphoneOutput::CreateInstance(CVynSwitcher* root,
                                                                                   CVynSwitcherAudioMixer* mixer)
{
    bool failed = true;
    CVynSwitcherAudioHeadphoneOutput* out = nullptr;
    try {
        out = new (std::nothrow) CVynSwitcherAudioHeadphoneOutput(root, mixer, failed);
    } catch (...) {
        return nullptr;
    }
    if (out && failed) {
        delete out;
        return nullptr;
    }
    return out;
}

HRESULT CVynSwitcherAudioHeadphoneOutput::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    return AnswerSelf<IVynSwitcherAudioHeadphoneOutput>(this, iid, IID_IVynSwitcherAudioHeadphoneOutput, out);
}

// The count is passed to the mixer and on to the root, so a client that holds the headphone output
// keeps the whole chain referenced.
ULONG CVynSwitcherAudioHeadphoneOutput::AddRef() { return mMixer->AddRef(); }
ULONG CVynSwitcherAudioHeadphoneOutput::Release() { return mMixer->Release(); }

HRESULT CVynSwitcherAudioHeadphoneOutput::GetGainAt(size_t offset, double* gain)
{
    if (!gain)
        return E_POINTER;
    uint16_t g;
    {
        Lock lock(mState.Mutex());
        // Copies the two bytes of the gain with memcpy, which needs no alignment at that offset.
        // The offset belongs to the cached properties atom.
        std::memcpy(&g, mCache.Bytes() + offset, 2);
    }
    *gain = ConvertTyvGainToDecibel(g);
    return S_OK;
}

// Here the offset belongs to the change atom, where each gain sits two bytes further on than in
// the cache. The gain is converted first, so a bad value sends nothing.
HRESULT CVynSwitcherAudioHeadphoneOutput::SetGainAt(uint8_t mask, size_t offset, double gain)
{
    uint16_t g;
    if (!ConvertDecibelToTyvGain(gain, g))
        return E_INVALIDARG;
    return SendChange<TyvAtomChangeAudioMixerHeadphoneOutProperties>(
        mRoot, mask, [=](TyvAtomChangeAudioMixerHeadphoneOutProperties* a) { std::memcpy(a->Bytes() + offset, &g, 2); });
}

// Cached at 8, 10, 12, 14; sent at 10, 12, 14, 16 with masks 1, 2, 4, 8.
HRESULT CVynSwitcherAudioHeadphoneOutput::GetGain(double* g) { return GetGainAt(8, g); }
HRESULT CVynSwitcherAudioHeadphoneOutput::SetGain(double g) { return SetGainAt(1, 10, g); }
HRESULT CVynSwitcherAudioHeadphoneOutput::GetInputProgramOutGain(double* g) { return GetGainAt(10, g); }
HRESULT CVynSwitcherAudioHeadphoneOutput::SetInputProgramOutGain(double g) { return SetGainAt(2, 12, g); }
// Talkback is read at 12 but sent at 14. Mixing up the two layouts would go unnoticed by the
// compiler: reading at 14 would return the sidetone gain, and sending at 12 would overwrite the
// field for the program out gain.
HRESULT CVynSwitcherAudioHeadphoneOutput::GetInputTalkbackGain(double* g) { return GetGainAt(12, g); }
HRESULT CVynSwitcherAudioHeadphoneOutput::SetInputTalkbackGain(double g) { return SetGainAt(4, 14, g); }
HRESULT CVynSwitcherAudioHeadphoneOutput::GetInputSidetoneGain(double* g) { return GetGainAt(14, g); }
HRESULT CVynSwitcherAudioHeadphoneOutput::SetInputSidetoneGain(double g) { return SetGainAt(8, 16, g); }

HRESULT CVynSwitcherAudioHeadphoneOutput::AddCallback(IVynSwitcherAudioHeadphoneOutputCallback* callback)
{
    return mSubscribers.AddCallback(callback);
}
HRESULT CVynSwitcherAudioHeadphoneOutput::RemoveCallback(IVynSwitcherAudioHeadphoneOutputCallback* callback)
{
    return mSubscribers.RemoveCallback(callback);
}

void CVynSwitcherAudioHeadphoneOutput::HandleAtomAudioMixerHeadphoneOutProperties(const void* atom)
{
    const auto* m = static_cast<const TyvAtomAudioMixerHeadphoneOutProperties*>(atom);
    TyvAtomAudioMixerHeadphoneOutProperties old;
    {
        Lock lock(mState.Mutex());
        // The copy is taken in the same locked step that replaces the cache, so no other update
        // can slip in between the old and the new values.
        old = mCache;
        CopyAtom(mCache, atom);
        mState.SetValid(1);
    }
    const struct {
        bool changed;
        uint32_t event;
    } events[] = {
        {old.Get_gain() != m->Get_gain(), VynFourCC("hogC")},
        {old.Get_program_out_gain() != m->Get_program_out_gain(), VynFourCC("hopC")},
        {old.Get_talkback_gain() != m->Get_talkback_gain(), VynFourCC("hotC")},
        {old.Get_sidetone_gain() != m->Get_sidetone_gain(), VynFourCC("hosC")},
    };
    // Callbacks run with the mutex free, so a subscriber can read the new gain from within Notify.
    // Each changed gain gives one event, and an identical atom gives none.
    for (const auto& e : events)
        if (e.changed) {
            const uint32_t event = e.event;
            mSubscribers.NotifyAll([event](IVynSwitcherAudioHeadphoneOutputCallback* cb) { cb->Notify(event); });
        }
}

// ---------------------------------------------------------------------------------------------
// Older mixer versions

#define VYN_MIXER_FORWARD(Adapter)                                                                                   \
    HRESULT Adapter::QueryInterface(REFIID iid, LPVOID* out) { return mTarget->QueryInterface(iid, out); }           \
    ULONG Adapter::AddRef() { return mTarget->AddRef(); }                                                            \
    ULONG Adapter::Release() { return mTarget->Release(); }                                                          \
    HRESULT Adapter::GetProgramOutGain(double* v) { return mTarget->GetProgramOutGain(v); }                          \
    HRESULT Adapter::SetProgramOutGain(double v) { return mTarget->SetProgramOutGain(v); }                           \
    HRESULT Adapter::GetProgramOutBalance(double* v) { return mTarget->GetProgramOutBalance(v); }                    \
    HRESULT Adapter::SetProgramOutBalance(double v) { return mTarget->SetProgramOutBalance(v); }                     \
    HRESULT Adapter::SetAllLevelNotificationsEnable(bool v) { return mTarget->SetAllLevelNotificationsEnable(v); }   \
    HRESULT Adapter::ResetProgramOutLevelNotificationPeaks() { return mTarget->ResetProgramOutLevelNotificationPeaks(); } \
    HRESULT Adapter::ResetAllLevelNotificationPeaks() { return mTarget->ResetAllLevelNotificationPeaks(); }         \
    HRESULT Adapter::AddCallback(IVynSwitcherAudioMixerCallback* cb) { return mTarget->AddCallback(cb); }            \
    HRESULT Adapter::RemoveCallback(IVynSwitcherAudioMixerCallback* cb) { return mTarget->RemoveCallback(cb); }      \
    HRESULT Adapter::CreateIterator(REFIID iid, LPVOID* out) { return mTarget->CreateIterator(iid, out); }

// Each expansion defines the methods common to both adapters. As everything goes to mTarget, a
// callback added through one interface is in the mixer's single list and can be removed through
// another, and QueryInterface reaches the current interface from an older one.
VYN_MIXER_FORWARD(CVynSwitcherAudioMixer_v6_0)
VYN_MIXER_FORWARD(CVynSwitcherAudioMixer_v7_1_2)
#undef VYN_MIXER_FORWARD

HRESULT CVynSwitcherAudioMixer_v7_1_2::GetProgramOutFollowFadeToBlack(bool* v)
{
    // Written outside the macro because the macro is also expanded for the v6_0 adapter, and these
    // definitions would compile there only if that class declared the two methods.
    return mTarget->GetProgramOutFollowFadeToBlack(v);
}
HRESULT CVynSwitcherAudioMixer_v7_1_2::SetProgramOutFollowFadeToBlack(bool v)
{
    return mTarget->SetProgramOutFollowFadeToBlack(v);
}
