/*
 * Implements the mixer's master output, its headphone output and the solo control as COM objects
 * over cached switcher state. Atoms enter through HandleRoutedAtom, which passes them to the
 * object concerned; state is stored under that object's mutex and changes go to its subscribers.
 * Setters only send a change command, so a getter shows the new value once the matching atom has
 * come in. References run from solo to headphone to mixer to the root switcher. The headphone is
 * created by the mixer's capabilities atom and solo by the headphone's, so earlier atoms for them
 * are dropped.
 */
#include "CVynSwitcherVeltrixAudioMixer.h"

#include <stdexcept>

using namespace vyn_veltrix;

namespace {
// Floors passed when a stored gain is converted for a caller: the first for the master fader, the
// second for the headphone gains. The setters pass no floor.
constexpr double kFaderFloor = -100.0;
constexpr double kHeadphoneFloor = -60.0;
} // namespace

// ---------------------------------------------------------------------------------------------
// Mixer

CVynSwitcherVeltrixAudioMixer::CVynSwitcherVeltrixAudioMixer(const VynFeatureArgs& args, bool& failed)
    : VynFeature(args)
{
    // Set first so that the early return reports failure; it is cleared only after the last step.
    failed = true;
    if (!mRoot || !mCore.Init())
        return;
    const Link link{mRoot, nullptr, 0, 0};
    IUnknown* self = static_cast<IVynSwitcherVeltrixAudioMixer*>(this);
    // Either effect may come back null without failing the mixer. GetMasterOutEffect then answers
    // E_FAIL for it, IsValid stays false, and the atom handlers skip it.
    mEqualiser.reset(Create<CVynSwitcherVeltrixAudioMasterOutEqualiser>(link, self));
    mDynamics.reset(Create<CVynSwitcherVeltrixAudioMasterOutDynamicsProcessor>(link, self));
    failed = false;
}

CVynSwitcherVeltrixAudioMixer* CVynSwitcherVeltrixAudioMixer::CreateInstance(const VynFeatureArgs& args)
{
    return Create<CVynSwitcherVeltrixAudioMixer>(args);
}

CVynSwitcherVeltrixAudioMixer::~CVynSwitcherVeltrixAudioMixer()
{
    // The parts are destroyed here, while the mixer's other members, including the core and its
    // mutex, still exist. Clearing the headphones also deletes their solo objects.
    mEqualiser.reset();
    mDynamics.reset();
    mHeadphones.clear();
}

HRESULT CVynSwitcherVeltrixAudioMixer::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    // The mixer answers for its own interface alone. Every other IID, IUnknown included, is put to
    // the root switcher, so the identity a client sees is the root's.
    if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioMixer)) {
        AddRef();
        *out = static_cast<IVynSwitcherVeltrixAudioMixer*>(this);
        return S_OK;
    }
    return mRoot->QueryInterface(iid, out);
}

// The mixer keeps no count of its own: a reference to it is a reference to the root, and a Release
// here never deletes the mixer directly.
ULONG CVynSwitcherVeltrixAudioMixer::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherVeltrixAudioMixer::Release() { return mRoot->Release(); }

HRESULT CVynSwitcherVeltrixAudioMixer::GetMasterOutEffect(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    // A null effect pointer stays null through the static_cast, so one check further down catches
    // an effect that could not be made. That case gives E_FAIL, while an IID that is not an effect
    // gives E_NOINTERFACE.
    IUnknown* found = nullptr;
    if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioEqualizer))
        found = static_cast<IVynSwitcherVeltrixAudioEqualizer*>(mEqualiser.get());
    else if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioDynamicsProcessor))
        found = static_cast<IVynSwitcherVeltrixAudioDynamicsProcessor*>(mDynamics.get());
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    if (!found) { // could not be made
        *out = nullptr;
        return E_FAIL;
    }
    found->AddRef();
    *out = found;
    return S_OK;
}

// Reads the signed four-byte field at byte 20 of the cached master output atom; the int32_t cast
// keeps negative gains negative.
HRESULT CVynSwitcherVeltrixAudioMixer::GetMasterOutFaderGain(double* gain)
{
    if (!gain)
        return E_POINTER;
    *gain = VeltrixAudioUtil::ConvertFromTyvGain(int32_t(mCore.Read(20, 4, true)), kFaderFloor);
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioMixer::SetMasterOutFaderGain(double gain)
{
    // NaN has no integer equivalent, so it is refused before the conversion.
    if (std::isnan(gain))
        return E_INVALIDARG;
    // Each braced triple is offset, size and value, and the last argument flags the field being
    // changed. The uint32_t cast keeps the bit pattern of a negative value: a converted gain of
    // -600 travels as 0xFFFFFDA8, and the getter's int32_t cast turns it back into -600.
    return Send<TyvAtomChangeVeltrixAudioMixerMasterOutProperties>(
        Link{mRoot, nullptr, 0, 0}, {{20, 4, uint32_t(VeltrixAudioUtil::ConvertToTyvGain(gain))}}, uint8_t(0x08));
}

HRESULT CVynSwitcherVeltrixAudioMixer::GetMasterOutFollowFadeToBlack(bool* follow)
{
    if (!follow)
        return E_POINTER;
    *follow = mCore.Read(24, 1, false) != 0;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioMixer::SetMasterOutFollowFadeToBlack(bool follow)
{
    // Shares the command of the fader gain but raises flag 0x10 instead of 0x08, so the fader is
    // not marked as changed.
    return Send<TyvAtomChangeVeltrixAudioMixerMasterOutProperties>(Link{mRoot, nullptr, 0, 0},
                                                                   {{24, 1, follow ? 1u : 0u}}, uint8_t(0x10));
}

HRESULT CVynSwitcherVeltrixAudioMixer::GetAudioFollowVideoCrossfadeTransition(bool* crossfade)
{
    if (!crossfade)
        return E_POINTER;
    // This flag comes from the mixer-wide properties atom, kept in mProperties, while mCore caches
    // the master output atom. The core's mutex guards both.
    Lock lock(mCore.Mutex());
    *crossfade = mProperties.m_bytes[8] != 0;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioMixer::SetAudioFollowVideoCrossfadeTransition(bool crossfade)
{
    // The flag sits at byte 9 of the command but at byte 8 of the state atom, so the offsets of
    // getter and setter are not interchangeable here.
    return Send<TyvAtomChangeVeltrixAudioMixerProperties>(Link{mRoot, nullptr, 0, 0}, {{9, 1, crossfade ? 1u : 0u}},
                                                          uint8_t(0x01));
}

HRESULT CVynSwitcherVeltrixAudioMixer::SetAllLevelNotificationsEnabled(bool enabled)
{
    return Send<TyvAtomSetVeltrixAudioMixerLevelsNotification>(Link{mRoot, nullptr, 0, 0}, {{8, 1, enabled ? 1u : 0u}});
}

HRESULT CVynSwitcherVeltrixAudioMixer::ResetMasterOutPeakLevels()
{
    // The master-peak selector of "RFLP" is one byte: 4 selects the master output's own peaks.
    return Send<TyvAtomResetVeltrixAudioMixerLevelPeaks>(Link{mRoot, nullptr, 0, 0}, {{10, 1, 4}}, uint8_t(0x02));
}

HRESULT CVynSwitcherVeltrixAudioMixer::ResetAllPeakLevels()
{
    // Same command as ResetMasterOutPeakLevels, but with the field at byte 9 and flag 0x01; the
    // selector at byte 10 is left unflagged.
    return Send<TyvAtomResetVeltrixAudioMixerLevelPeaks>(Link{mRoot, nullptr, 0, 0}, {{9, 1, 1}}, uint8_t(0x01));
}

HRESULT CVynSwitcherVeltrixAudioMixer::CreateIterator(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    // Inputs are not held by the mixer, so their iterator comes from the root. Only headphone
    // iterators are built here.
    if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioInputIterator))
        return mRoot->GetVeltrixAudioInputIterator(reinterpret_cast<IVynSwitcherVeltrixAudioInputIterator**>(out));
    const bool current = VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioHeadphoneOutputIterator);
    const bool legacy = VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioHeadphoneOutputIterator_v8_5_3);
    if (!current && !legacy) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The list is copied under the lock and the iterator is made after unlocking. A headphone
    // added later does not show up in an iterator that already exists.
    std::vector<vyn_iterators::Entry> snapshot;
    {
        Lock lock(mCore.Mutex());
        for (auto& h : mHeadphones)
            snapshot.push_back({static_cast<IVynSwitcherVeltrixAudioHeadphoneOutput*>(h.get()), 0});
    }
    if (current)
        return vyn_iterators::MakeIterator<IVynSwitcherVeltrixAudioHeadphoneOutputIterator,
                                           IVynSwitcherVeltrixAudioHeadphoneOutput>(
            IID_IVynSwitcherVeltrixAudioHeadphoneOutputIterator, std::move(snapshot), nullptr,
            reinterpret_cast<IVynSwitcherVeltrixAudioHeadphoneOutputIterator**>(out));
    // The snapshot holds pointers to the current interface, so the older IID is passed along as
    // well; the headphone's QueryInterface answers it with the embedded v8_5_3 view.
    return vyn_iterators::MakeIterator<IVynSwitcherVeltrixAudioHeadphoneOutputIterator_v8_5_3,
                                       IVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3>(
        IID_IVynSwitcherVeltrixAudioHeadphoneOutputIterator_v8_5_3, std::move(snapshot),
        &IID_IVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3,
        reinterpret_cast<IVynSwitcherVeltrixAudioHeadphoneOutputIterator_v8_5_3**>(out));
}

HRESULT CVynSwitcherVeltrixAudioMixer::AddCallback(IVynSwitcherVeltrixAudioMixerCallback* callback)
{
    return mCore.mSubscribers.AddCallback(callback);
}

HRESULT CVynSwitcherVeltrixAudioMixer::RemoveCallback(IVynSwitcherVeltrixAudioMixerCallback* callback)
{
    return mCore.mSubscribers.RemoveCallback(callback);
}

// Ready means that all the expected state has arrived. The handlers set bit 1 for capabilities, 2
// for mixer properties and 4 for master output properties, and 1 + 2 + 4 = 7. Level atoms set no
// bit, so they do not count.
bool CVynSwitcherVeltrixAudioMixer::IsValid()
{
    if (mCore.Valid() != 7 || !mEqualiser || !mEqualiser->IsValid() || !mDynamics || !mDynamics->IsValid())
        return false;
    std::vector<CVynSwitcherVeltrixAudioHeadphoneOutput*> headphones;
    bool wanted;
    {
        // Only the pointers are gathered under the lock; each headphone is then asked with the
        // mixer's mutex free. The pointers stay good because headphones are removed only in the
        // destructor.
        Lock lock(mCore.Mutex());
        wanted = mCapabilities.m_bytes[9] != 0;
        for (auto& h : mHeadphones)
            headphones.push_back(h.get());
    }
    // With byte 9 of the capabilities set there must be exactly one headphone. If its creation
    // failed, the size is 0 and the mixer stays invalid.
    if (wanted && headphones.size() != 1)
        return false;
    for (auto* h : headphones)
        if (!h->IsValid())
            return false;
    return true;
}

// The pointer is used after the lock is gone, which relies on a headphone never being removed or
// replaced before the mixer is destroyed.
CVynSwitcherVeltrixAudioHeadphoneOutput* CVynSwitcherVeltrixAudioMixer::FirstHeadphone()
{
    Lock lock(mCore.Mutex());
    return mHeadphones.empty() ? nullptr : mHeadphones.front().get();
}

void CVynSwitcherVeltrixAudioMixer::HandleRoutedAtom(uint32_t code, void* atom)
{
    switch (code) {
    case TyvAtomCapabilitiesVeltrixAudioMixer::kCode:
        HandleAtomCapabilitiesVeltrixAudioMixer(atom);
        break;
    case TyvAtomVeltrixAudioMixerProperties::kCode:
        HandleAtomVeltrixAudioMixerProperties(atom);
        break;
    case TyvAtomVeltrixAudioMixerMasterOutProperties::kCode:
        HandleAtomVeltrixAudioMixerMasterOutProperties(atom);
        break;
    case TyvAtomVeltrixAudioMixerMasterOutLevels::kCode:
        HandleAtomVeltrixAudioMixerMasterOutLevels(atom);
        break;
    case TyvAtomVeltrixAudioMixerMasterOutEqualiserBandProperties::kCode:
        // The constructor may have left either effect null, hence the check before each forward.
        if (mEqualiser)
            mEqualiser->HandleBandProperties(atom);
        break;
    case TyvAtomVeltrixAudioMixerMasterOutCompressorProperties::kCode:
        if (mDynamics)
            mDynamics->HandleCompressorProperties(atom);
        break;
    case TyvAtomVeltrixAudioMixerMasterOutLimiterProperties::kCode:
        if (mDynamics)
            mDynamics->HandleLimiterProperties(atom);
        break;
    // The three headphone atoms need an existing headphone. One that arrives before the mixer's
    // capabilities atom has created it is discarded, not queued.
    case TyvAtomVeltrixAudioMixerHeadphoneOutProperties::kCode:
        if (auto* h = FirstHeadphone())
            h->HandleAtomVeltrixAudioMixerHeadphoneOutProperties(atom);
        break;
    case TyvAtomCapabilitiesVeltrixAudioMixerHeadphoneOut::kCode:
        if (auto* h = FirstHeadphone())
            h->HandleAtomCapabilitiesVeltrixAudioMixerHeadphoneOut(atom);
        break;
    case TyvAtomVeltrixAudioMixerSolo::kCode:
        if (auto* h = FirstHeadphone())
            h->HandleAtomVeltrixAudioMixerSolo(atom);
        break;
    // Codes that are not listed are ignored without an error.
    default:
        break;
    }
}

void CVynSwitcherVeltrixAudioMixer::HandleAtomCapabilitiesVeltrixAudioMixer(const void* atom)
{
    Lock lock(mCore.Mutex());
    mCore.mState.SetValid(1);
    vyn_audio::CopyAtom(mCapabilities, atom);
    // A repeated capabilities atom must not create a second headphone, as IsValid expects one and
    // FirstHeadphone's callers hold bare pointers. If creation failed, the list is still empty and
    // the next such atom tries again.
    if (mCapabilities.m_bytes[9] && mHeadphones.empty())
        if (auto* h = CVynSwitcherVeltrixAudioHeadphoneOutput::CreateInstance(mRoot, this))
            mHeadphones.emplace_back(h);
}

void CVynSwitcherVeltrixAudioMixer::HandleAtomVeltrixAudioMixerProperties(const void* atom)
{
    // Taken from the atom itself, so the comparison after unlocking does not depend on
    // mProperties, which another update could have changed by then.
    uint8_t old, now = static_cast<const uint8_t*>(atom)[8];
    {
        Lock lock(mCore.Mutex());
        old = mProperties.m_bytes[8];
        vyn_audio::CopyAtom(mProperties, atom);
        mCore.mState.SetValid(2);
    }
    // Subscribers are told after the lock is released, so a callback can call the getters on this
    // mixer without the handler holding its mutex. An atom that repeats the old value raises
    // nothing.
    if (old != now)
        mCore.Notify(VynFourCC("aftC"));
}

void CVynSwitcherVeltrixAudioMixer::HandleAtomVeltrixAudioMixerMasterOutProperties(const void* atom)
{
    // Each entry gives offset, size and the event for a change there. The offsets must match those
    // read by the fader gain and fade-to-black getters.
    static const Watch watch[] = {{20, 4, VynFourCC("fdgC")}, {24, 1, VynFourCC("ffbC")}};
    mCore.Apply(atom, 4, watch);
    // The same atom also carries master output settings for the equaliser and the dynamics
    // processor, so both get it as well.
    if (mEqualiser)
        mEqualiser->HandleProperties(atom);
    if (mDynamics)
        mDynamics->HandleProperties(atom);
}

// Levels are passed straight to subscribers and not cached, so there is no getter for them. For
// channels 0 and 1 the levels are at bytes 28 and 30 and the peaks at 32 and 34. The int16_t cast
// restores the sign: 0xFF9C becomes -100.
void CVynSwitcherVeltrixAudioMixer::HandleAtomVeltrixAudioMixerMasterOutLevels(const void* atom)
{
    double levels[2], peaks[2];
    for (int c = 0; c < 2; ++c) {
        levels[c] = VeltrixAudioUtil::ConvertFromTyvLevel(int16_t(vyn_wire::HostU16(atom, 28 + 2 * c)));
        peaks[c] = VeltrixAudioUtil::ConvertFromTyvLevel(int16_t(vyn_wire::HostU16(atom, 32 + 2 * c)));
    }
    // The arrays are locals of this handler, so a callback that wants to keep the values must copy
    // them.
    mCore.mSubscribers.NotifyAll(
        [&](IVynSwitcherVeltrixAudioMixerCallback* cb) { cb->MasterOutLevelNotification(2, levels, 2, peaks); });
    if (mDynamics)
        mDynamics->HandleLevels(atom);
}

// ---------------------------------------------------------------------------------------------
// Headphone output

CVynSwitcherVeltrixAudioHeadphoneOutput::CVynSwitcherVeltrixAudioHeadphoneOutput(CVynSwitcher* root,
                                                                                 CVynSwitcherVeltrixAudioMixer* mixer,
                                                                                 bool& failed)
    : mRoot(root), mMixer(mixer)
{
    // The && stops at the first failure, so the core is not initialised when root or mixer is
    // null.
    failed = !(root && mixer && mCore.Init());
}

CVynSwitcherVeltrixAudioHeadphoneOutput* CVynSwitcherVeltrixAudioHeadphoneOutput::CreateInstance(
    CVynSwitcher* root, CVynSwitcherVeltrixAudioMixer* mixer)
{
    return Create<CVynSwitcherVeltrixAudioHeadphoneOutput>(root, mixer);
}

// mSolo is an atomic raw pointer owned by the headphone, so nothing else would free it. Deleting
// null is harmless when solo was never created.
CVynSwitcherVeltrixAudioHeadphoneOutput::~CVynSwitcherVeltrixAudioHeadphoneOutput() { delete mSolo.exchange(nullptr); }

// Unlike the mixer, the headphone answers IUnknown itself and does not pass unknown IIDs on. Solo
// and the v8_5_3 view send their own queries here, so all three share one identity. While solo
// does not exist, its IID gives E_NOINTERFACE.
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    IUnknown* found = nullptr;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioHeadphoneOutput))
        found = static_cast<IVynSwitcherVeltrixAudioHeadphoneOutput*>(this);
    else if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioSolo))
        found = mSolo.load();
    else if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3))
        found = &mV8_5_3;
    if (!found) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    found->AddRef();
    *out = found;
    return S_OK;
}

// Counts on the mixer, which counts on the root, so a client holding just the headphone or its
// solo keeps the root switcher referenced.
ULONG CVynSwitcherVeltrixAudioHeadphoneOutput::AddRef() { return mMixer->AddRef(); }
ULONG CVynSwitcherVeltrixAudioHeadphoneOutput::Release() { return mMixer->Release(); }

// Generates the four feature queries. They differ only in the bit tested against the features
// taken from the headphone's capabilities atom.
#define VYN_SUPPORTS(Name, Bit)                                                                                      \
    HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::Name(bool* supported)                                           \
    {                                                                                                                \
        if (!supported)                                                                                              \
            return E_POINTER;                                                                                        \
        *supported = Has(Bit);                                                                                       \
        return S_OK;                                                                                                 \
    }
VYN_SUPPORTS(DoesSupportSolo, kSolo)
VYN_SUPPORTS(DoesSupportMute, kMute)
VYN_SUPPORTS(DoesSupportTalkback, kTalkback)
VYN_SUPPORTS(DoesSupportSidetone, kSidetone)
#undef VYN_SUPPORTS

HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::Gain(size_t offset, double* gain)
{
    if (!gain)
        return E_POINTER;
    *gain = VeltrixAudioUtil::ConvertFromTyvGain(int32_t(mCore.Read(uint16_t(offset), 4, true)), kHeadphoneFloor);
    return S_OK;
}

// The offset here belongs to the change command, not to the state atom that Gain reads, and bit
// flags the one field to change.
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::SetGainAt(uint8_t bit, uint16_t offset, double gain)
{
    if (std::isnan(gain))
        return E_INVALIDARG;
    return Send<TyvAtomChangeVeltrixAudioMixerHeadphoneOutProperties>(
        Link{mRoot, nullptr, 0, 0}, {{offset, 4, uint32_t(VeltrixAudioUtil::ConvertToTyvGain(gain))}}, bit);
}

// In the headphone atoms a field sits four bytes later in the command than in the state: this gain
// is read at 8 and written at 12, the master output gain is read at 12 and written at 16. The
// mute, talkback and sidetone pairs keep the same distance.
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::GetGain(double* gain) { return Gain(8, gain); }
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::SetGain(double gain) { return SetGainAt(0x01, 12, gain); }
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::GetInputMasterOutGain(double* gain) { return Gain(12, gain); }
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::SetInputMasterOutGain(double gain) { return SetGainAt(0x02, 16, gain); }

HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::GetInputMasterOutMute(bool* mute)
{
    if (!mute)
        return E_POINTER;
    *mute = mCore.Read(16, 1, false) == 0; // the wire carries "enabled"
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::SetInputMasterOutMute(bool mute)
{
    if (!Has(kMute))
        return E_NOTIMPL;
    // The value is inverted to match the wire: muting sends 0 and unmuting sends 1.
    return Send<TyvAtomChangeVeltrixAudioMixerHeadphoneOutProperties>(Link{mRoot, nullptr, 0, 0},
                                                                      {{20, 1, mute ? 0u : 1u}}, uint8_t(0x04));
}

HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::GetInputTalkbackGain(double* gain)
{
    // The pointer is checked before the feature, so a null argument gives E_POINTER even on a
    // headphone without talkback.
    if (!gain)
        return E_POINTER;
    if (!Has(kTalkback))
        return E_NOTIMPL;
    return Gain(20, gain);
}

HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::SetInputTalkbackGain(double gain)
{
    if (!Has(kTalkback))
        return E_NOTIMPL;
    return SetGainAt(0x08, 24, gain);
}

HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::GetInputTalkbackMute(bool* mute)
{
    // Inverted like the master output mute: a stored 0 reads as muted.
    if (!mute)
        return E_POINTER;
    *mute = mCore.Read(24, 1, false) == 0;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::SetInputTalkbackMute(bool mute)
{
    if (!Has(kTalkback | kMute))
        return E_NOTIMPL;
    return Send<TyvAtomChangeVeltrixAudioMixerHeadphoneOutProperties>(Link{mRoot, nullptr, 0, 0},
                                                                      {{28, 1, mute ? 0u : 1u}}, uint8_t(0x10));
}

HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::GetInputSidetoneGain(double* gain)
{
    if (!gain)
        return E_POINTER;
    if (!Has(kSidetone))
        return E_NOTIMPL;
    return Gain(36, gain);
}

HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::SetInputSidetoneGain(double gain)
{
    if (!Has(kSidetone))
        return E_NOTIMPL;
    return SetGainAt(0x80, 40, gain);
}

HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::AddCallback(IVynSwitcherVeltrixAudioHeadphoneOutputCallback* callback)
{
    return mCore.mSubscribers.AddCallback(callback);
}

HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput::RemoveCallback(
    IVynSwitcherVeltrixAudioHeadphoneOutputCallback* callback)
{
    return mCore.mSubscribers.RemoveCallback(callback);
}

void CVynSwitcherVeltrixAudioHeadphoneOutput::HandleAtomVeltrixAudioMixerHeadphoneOutProperties(const void* atom)
{
    // Every offset here is one that a getter reads. A new field needs both an entry in this table
    // and a getter at the same offset.
    static const Watch watch[] = {{8, 4, VynFourCC("hogC")},  {12, 4, VynFourCC("homC")}, {16, 1, VynFourCC("hmoC")},
                                  {20, 4, VynFourCC("hotC")}, {24, 1, VynFourCC("htoC")}, {36, 4, VynFourCC("hosC")}};
    mCore.Apply(atom, 1, watch);
}

void CVynSwitcherVeltrixAudioHeadphoneOutput::HandleAtomCapabilitiesVeltrixAudioMixerHeadphoneOut(const void* atom)
{
    Lock lock(mCore.Mutex());
    // Only the first capabilities atom counts. The feature set and the solo object are therefore
    // fixed from then on, and a solo pointer already handed out is not replaced.
    if (mCapabilitiesApplied)
        return;
    mCapabilitiesApplied = true;
    vyn_audio::CopyAtom(mCapabilities, atom);
    const uint16_t features = vyn_wire::HostU16(atom, 8);
    mFeatures = features;
    // If creating solo fails, mSolo stays null while the feature bit is set, and IsValid reports
    // the headphone as not ready.
    if ((features & kSolo) && !mSolo.load())
        mSolo = CVynSwitcherVeltrixAudioSolo::CreateInstance(mRoot, this);
}

void CVynSwitcherVeltrixAudioHeadphoneOutput::HandleAtomVeltrixAudioMixerSolo(const void* atom)
{
    if (auto* solo = mSolo.load())
        solo->HandleAtomVeltrixAudioMixerSolo(atom);
}

bool CVynSwitcherVeltrixAudioHeadphoneOutput::IsValid()
{
    if (Has(kSolo)) {
        auto* solo = mSolo.load();
        if (!solo || !solo->IsValid())
            return false;
    }
    // The properties atom is the only one that sets a bit in this core, hence 1 here against 7 for
    // the mixer.
    return mCore.Valid() == 1;
}

// The view keeps no state and no count; each call goes to the headphone. Feature checks therefore
// apply here too: the talkback gain gives E_NOTIMPL when talkback is not supported.
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3::QueryInterface(REFIID iid, LPVOID* out)
{
    return mTarget->QueryInterface(iid, out);
}
ULONG CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3::AddRef() { return mTarget->AddRef(); }
ULONG CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3::Release() { return mTarget->Release(); }
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3::GetGain(double* v) { return mTarget->GetGain(v); }
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3::SetGain(double v) { return mTarget->SetGain(v); }
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3::GetInputMasterOutGain(double* v)
{
    return mTarget->GetInputMasterOutGain(v);
}
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3::SetInputMasterOutGain(double v)
{
    return mTarget->SetInputMasterOutGain(v);
}
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3::GetInputTalkbackGain(double* v)
{
    return mTarget->GetInputTalkbackGain(v);
}
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3::SetInputTalkbackGain(double v)
{
    return mTarget->SetInputTalkbackGain(v);
}
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3::GetInputSidetoneGain(double* v)
{
    return mTarget->GetInputSidetoneGain(v);
}
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3::SetInputSidetoneGain(double v)
{
    return mTarget->SetInputSidetoneGain(v);
}
// Both interface versions use the same callback type and the same subscriber list, so a callback
// added through one can be removed through the other.
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3::AddCallback(IVynSwitcherVeltrixAudioHeadphoneOutputCallback* cb)
{
    return mTarget->AddCallback(cb);
}
HRESULT CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3::RemoveCallback(
    IVynSwitcherVeltrixAudioHeadphoneOutputCallback* cb)
{
    return mTarget->RemoveCallback(cb);
}

// ---------------------------------------------------------------------------------------------
// Solo

CVynSwitcherVeltrixAudioSolo::CVynSwitcherVeltrixAudioSolo(CVynSwitcher* root,
                                                           CVynSwitcherVeltrixAudioHeadphoneOutput* headphone)
    : mRoot(root), mHeadphone(headphone)
{
    // This constructor reports failure by throwing, where the mixer and headphone use a failed
    // flag. CreateInstance turns any exception into null.
    if (!root)
        throw std::invalid_argument("CVynSwitcherVeltrixAudioSolo: Null switcher object");
    if (!headphone)
        throw std::invalid_argument("CVynSwitcherVeltrixAudioSolo: Null Veltrix audio headphone output object");
    if (!mCore.Init())
        throw std::runtime_error("CVynSwitcherVeltrixAudioSolo: mutex");
}

CVynSwitcherVeltrixAudioSolo* CVynSwitcherVeltrixAudioSolo::CreateInstance(CVynSwitcher* root,
                                                                           CVynSwitcherVeltrixAudioHeadphoneOutput* headphone)
{
    try {
        // The nothrow form covers the allocation alone, so the catch is still needed for the
        // constructor. When that throws, the language frees the memory.
        return new (std::nothrow) CVynSwitcherVeltrixAudioSolo(root, headphone);
    } catch (...) {
        return nullptr;
    }
}

HRESULT CVynSwitcherVeltrixAudioSolo::QueryInterface(REFIID iid, LPVOID* out) { return mHeadphone->QueryInterface(iid, out); }
ULONG CVynSwitcherVeltrixAudioSolo::AddRef() { return mHeadphone->AddRef(); }
ULONG CVynSwitcherVeltrixAudioSolo::Release() { return mHeadphone->Release(); }

HRESULT CVynSwitcherVeltrixAudioSolo::GetSolo(bool* solo)
{
    if (!solo)
        return E_POINTER;
    *solo = mCore.Read(8, 1, false) != 0;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioSolo::SetSolo(bool solo)
{
    return Send<TyvAtomChangeVeltrixAudioMixerSolo>(Link{mRoot, nullptr, 0, 0}, {{9, 1, solo ? 1u : 0u}}, uint8_t(0x01));
}

HRESULT CVynSwitcherVeltrixAudioSolo::GetSoloInput(int64_t* audioInputId, int64_t* sourceId)
{
    if (!audioInputId || !sourceId)
        return E_POINTER;
    // One lock covers both reads, so the input and the source belong to the same atom. Two
    // separate mCore.Read calls could mix an old input id with a new source id.
    Lock lock(mCore.Mutex());
    *audioInputId = ReadField(mCore.mCache, 16, 2, false);
    *sourceId = ReadField(mCore.mCache, 24, 8, true);
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioSolo::SetSoloInput(int64_t audioInputId, int64_t sourceId)
{
    // Both ids travel in one command under a single flag, so they change together. The input id
    // has two bytes on the wire and must lie within 0 to 65535: 70000 would be sent as 4464.
    return Send<TyvAtomChangeVeltrixAudioMixerSolo>(
        Link{mRoot, nullptr, 0, 0}, {{16, 2, uint64_t(audioInputId) & 0xFFFF}, {24, 8, uint64_t(sourceId)}},
        uint8_t(0x02));
}

HRESULT CVynSwitcherVeltrixAudioSolo::AddCallback(IVynSwitcherVeltrixAudioSoloCallback* callback)
{
    return mCore.mSubscribers.AddCallback(callback);
}

HRESULT CVynSwitcherVeltrixAudioSolo::RemoveCallback(IVynSwitcherVeltrixAudioSoloCallback* callback)
{
    return mCore.mSubscribers.RemoveCallback(callback);
}

void CVynSwitcherVeltrixAudioSolo::HandleAtomVeltrixAudioMixerSolo(const void* atom)
{
    uint8_t old[TyvAtomVeltrixAudioMixerSolo::kFixedSize];
    {
        Lock lock(mCore.Mutex());
        // The old bytes have to be saved before the cache is overwritten, or the comparisons below
        // would find no change.
        std::memcpy(old, mCore.mCache, sizeof old);
        std::memcpy(mCore.mCache, atom, sizeof old);
        mCore.mState.SetValid(1);
    }
    // The comparisons run after unlocking and use the atom and the local copy, not the cache,
    // which may have moved on by then.
    const uint8_t* now = static_cast<const uint8_t*>(atom);
    if (old[8] != now[8])
        mCore.Notify(VynFourCC("fasC"));
    // Raw bytes are compared, so no byte-order conversion is needed. Input id and source id share
    // one event, and an atom that changes both still raises it once.
    if (std::memcmp(old + 16, now + 16, 2) != 0 || std::memcmp(old + 24, now + 24, 8) != 0)
        mCore.Notify(VynFourCC("fsiC"));
}
