/*
 * Keeps the last state received for one audio source and turns it into API values, while changes
 * leave as atoms addressed by input and source id. Getters read the core by byte offset, and
 * setters only send, so a new value shows up once a properties atom has been handled. Sends made
 * here and by the equaliser and dynamics children pass through DoQuickSendAtomIfActive, which
 * refuses them after deactivation. Incoming atoms update the core first and are then passed to the
 * children. Two locks divide the state: the send mutex guards the root and the active flag, the
 * core mutex the mixed-in flag.
 */
#include "CVynSwitcherVeltrixAudioSource.h"

#include <algorithm>

using namespace vyn_veltrix;

namespace {
// Gains at or below this floor read as minus infinity: raw -10000 gives -infinity, raw -9999 gives
// -99.99.
constexpr double kSourceGainFloor = -100.0;
}

// ---------------------------------------------------------------------------------------------
// Services for the children

HRESULT vyn_veltrix::Link::Send(const void* wireAtom) const
{
    // A null atom means that it could not be built, hence the out-of-memory result.
    if (!wireAtom)
        return E_OUTOFMEMORY;
    // The source takes precedence over the root, so that its active check cannot be bypassed. Only
    // a link without a source sends straight through the root.
    if (source)
        return source->DoQuickSendAtomIfActive(wireAtom);
    return root ? root->DoQuickSendAtom(wireAtom) : E_FAIL;
}

// A stereo source has two channels. A mono source has one, unless it has stereo simulation with an
// intensity above zero: intensity 0 gives 1, intensity 50 gives 2. On false, channels is left
// unset, so callers must test the result first.
bool vyn_veltrix::SourceChannelCount(CVynSwitcherVeltrixAudioSource* source, uint32_t& channels)
{
    uint32_t type;
    if (!source || source->GetSourceType(&type) != S_OK)
        return false;
    if (type == kVynVeltrixAudioSourceTypeStereo) {
        channels = 2;
        return true;
    }
    bool simulated;
    if (source->HasStereoSimulation(&simulated) != S_OK)
        return false;
    if (!simulated) {
        channels = 1;
        return true;
    }
    double intensity;
    if (source->GetStereoSimulationIntensity(&intensity) != S_OK)
        return false;
    channels = intensity > 0 ? 2 : 1;
    return true;
}

bool vyn_veltrix::SourceBandRange(CVynSwitcherVeltrixAudioSource* source, uint32_t range, uint32_t& minimum,
                                  uint32_t& maximum)
{
    if (!source)
        return false;
    // Read without a lock: the table is filled in the constructor and not changed afterwards.
    const auto& table = source->GetCapsEqualiserBandFreqRange();
    auto it = table.find(range);
    if (it == table.end())
        return false;
    minimum = it->second.minFrequency;
    maximum = it->second.maxFrequency;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Life

CVynSwitcherVeltrixAudioSource::CVynSwitcherVeltrixAudioSource(CVynSwitcher* root, int64_t inputId, int64_t sourceId,
                                                               bool& failed)
    : mInputId(inputId), mSourceId(sourceId), mRoot(root)
{
    // Set before anything can go wrong, so that each early return reports failure.
    failed = true;
    if (!root)
        return;
    // A copy of the root's table, so that range lookups still work after the root has been
    // dropped.
    for (const auto& kv : root->CopyCapsVeltrixEqualiserBandFreqRange())
        mRanges[kv.first] = {kv.second.first, kv.second.second};
    if (!mCore.Init())
        return;
    // Cleared before the children are made: a source without an equaliser or dynamics still counts
    // as created. GetEffect then answers E_FAIL for the absent child, and IsValid stays false.
    failed = false;
    // The root is left null on purpose, so that the children send through this source and stop
    // when it is deactivated.
    const Link link{nullptr, this, inputId, sourceId};
    mEqualiser.reset(Create<CVynSwitcherVeltrixAudioSourceEqualiser>(link, static_cast<IUnknown*>(this)));
    mDynamics.reset(Create<CVynSwitcherVeltrixAudioSourceDynamicsProcessor>(link, static_cast<IUnknown*>(this)));
}

CVynSwitcherVeltrixAudioSource* CVynSwitcherVeltrixAudioSource::CreateInstance(CVynSwitcher* root, int64_t inputId,
                                                                               int64_t sourceId)
{
    return Create<CVynSwitcherVeltrixAudioSource>(root, inputId, sourceId);
}

CVynSwitcherVeltrixAudioSource::~CVynSwitcherVeltrixAudioSource()
{
    // The children point back here and send through the mutex and condition variable, which are
    // declared after them and would otherwise be destroyed first. Resetting them in the body
    // removes them while everything they use still exists.
    mEqualiser.reset();
    mDynamics.reset();
}

HRESULT CVynSwitcherVeltrixAudioSource::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    return vyn_audio::AnswerSelf(static_cast<IVynSwitcherVeltrixAudioSource*>(this), iid,
                                 IID_IVynSwitcherVeltrixAudioSource, out);
}

ULONG CVynSwitcherVeltrixAudioSource::AddRef() { return ULONG(++mRefs); }

ULONG CVynSwitcherVeltrixAudioSource::Release()
{
    // The count is kept in a local because the object may be gone by the time it is returned.
    const int32_t n = --mRefs;
    if (n == 0)
        delete this;
    return ULONG(n);
}

// ---------------------------------------------------------------------------------------------
// Sending

HRESULT CVynSwitcherVeltrixAudioSource::DoQuickSendAtomIfActive(const void* wireAtom)
{
    CVynSwitcher* root;
    {
        std::lock_guard<std::mutex> lock(mSendMutex);
        root = mRoot;
        if (!root)
            return E_FAIL;
        // The reference and the in-flight count are both taken under the lock, so a deactivation
        // either comes first and the send fails, or comes later and can see this send.
        root->AddRef();
        ++mSending;
    }
    // Sent without the lock, so a slow send does not hold up IsActive or other senders.
    const HRESULT result = root->DoQuickSendAtom(wireAtom);
    // Released before the count drops, because DeactivateSilently takes a count of zero to mean
    // that nobody here still uses the root.
    root->Release();
    {
        std::lock_guard<std::mutex> lock(mSendMutex);
        --mSending;
    }
    mSendsDone.notify_all();
    return result;
}

void CVynSwitcherVeltrixAudioSource::DeactivateSilently()
{
    std::unique_lock<std::mutex> lock(mSendMutex);
    mActive = false;
    mRoot = nullptr;
    // The root is already null, so no new send can start and the count can only fall. The wait
    // gives up the mutex, which finishing senders need. Calling this from inside a send on the
    // same source would wait for itself.
    mSendsDone.wait(lock, [this] { return mSending == 0; });
}

// Value gives the offset, width and contents in the change atom, and bit marks the field as
// changed. That atom is laid out differently from the properties atom the getters read: the delay
// is read at 26 but written at 24, and the pan is read at 48 but written at 44.
HRESULT CVynSwitcherVeltrixAudioSource::SetField(uint16_t bit, WireValue value)
{
    const Link link{nullptr, this, mInputId, mSourceId};
    return SendAddressed<TyvAtomChangeVeltrixAudioMixerInputSourceProperties>(link, 10, value, bit);
}

// ---------------------------------------------------------------------------------------------
// Getters and setters

HRESULT CVynSwitcherVeltrixAudioSource::IsActive(bool* active)
{
    if (!active)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(mSendMutex);
    *active = mActive;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioSource::GetSourceType(uint32_t* type)
{
    if (!type)
        return E_POINTER;
    switch (mCore.Read(24, 1, false)) {
    case 0: *type = kVynVeltrixAudioSourceTypeMono; return S_OK;
    case 1: *type = kVynVeltrixAudioSourceTypeStereo; return S_OK;
    // Another value, such as a type this code does not know, fails here, and SourceChannelCount
    // then fails too.
    default: return E_FAIL;
    }
}

HRESULT CVynSwitcherVeltrixAudioSource::GetMaxDelayFrames(uint16_t* frames)
{
    if (!frames)
        return E_POINTER;
    *frames = uint16_t(mCore.Read(25, 1, false));
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioSource::GetDelayFrames(uint16_t* frames)
{
    if (!frames)
        return E_POINTER;
    *frames = uint16_t(mCore.Read(26, 1, false));
    return S_OK;
}

// A request for 300 frames is sent as 255 instead of wrapping round to 44.
HRESULT CVynSwitcherVeltrixAudioSource::SetDelayFrames(uint16_t frames)
{
    // The wire field is one byte: more frames than it holds saturate.
    return SetField(0x0001, {24, 1, std::min<uint16_t>(frames, 255)});
}

HRESULT CVynSwitcherVeltrixAudioSource::GetInputGain(double* gain)
{
    if (!gain)
        return E_POINTER;
    *gain = VeltrixAudioUtil::ConvertFromTyvGain(int32_t(mCore.Read(28, 4, true)), kSourceGainFloor);
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioSource::SetInputGain(double gain)
{
    // Rejected here because the conversion would turn NaN into the lowest gain without reporting
    // an error.
    if (std::isnan(gain))
        return E_INVALIDARG;
    // Goes through uint32_t so that a negative gain is not sign-extended past the four-byte field:
    // -6.02 dB becomes -602, sent as 0xFFFFFDA6.
    return SetField(0x0002, {28, 4, uint32_t(VeltrixAudioUtil::ConvertToTyvGain(gain))});
}

HRESULT CVynSwitcherVeltrixAudioSource::HasStereoSimulation(bool* has)
{
    if (!has)
        return E_POINTER;
    *has = mCore.Read(32, 1, false) != 0;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioSource::GetStereoSimulationIntensity(double* intensity)
{
    if (!intensity)
        return E_POINTER;
    *intensity = mCore.Read(34, 2, false) / 100.0;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioSource::SetStereoSimulationIntensity(double intensity)
{
    int64_t raw;
    // Two unsigned bytes of hundredths: 50.0 is sent as 5000, a negative intensity becomes 0, and
    // anything above 655.35 becomes 65535. Only NaN is refused.
    if (!VeltrixAudioUtil::ToHundredths(intensity, 2, false, raw))
        return E_INVALIDARG;
    return SetField(0x0004, {32, 2, uint64_t(raw)});
}

HRESULT CVynSwitcherVeltrixAudioSource::GetEffect(REFIID iid, LPVOID* effect)
{
    if (!effect)
        return E_POINTER;
    IUnknown* found = nullptr;
    if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioEqualizer))
        found = static_cast<IVynSwitcherVeltrixAudioEqualizer*>(mEqualiser.get());
    else if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioDynamicsProcessor))
        found = static_cast<IVynSwitcherVeltrixAudioDynamicsProcessor*>(mDynamics.get());
    else {
        *effect = nullptr;
        return E_NOINTERFACE;
    }
    if (!found) { // the child could not be made
        *effect = nullptr;
        return E_FAIL;
    }
    // The caller receives its own reference and has to release it.
    found->AddRef();
    *effect = found;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioSource::GetPan(double* pan)
{
    if (!pan)
        return E_POINTER;
    *pan = mCore.Read(48, 2, true) / 100.0;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioSource::SetPan(double pan)
{
    int64_t raw;
    // Signed hundredths: -50.25 becomes -5025. Values outside -327.68 to 327.67 are clamped, not
    // refused.
    if (!VeltrixAudioUtil::ToHundredths(pan, 2, true, raw))
        return E_INVALIDARG;
    return SetField(0x0040, {44, 2, uint64_t(raw)});
}

HRESULT CVynSwitcherVeltrixAudioSource::GetFaderGain(double* gain)
{
    if (!gain)
        return E_POINTER;
    *gain = VeltrixAudioUtil::ConvertFromTyvGain(int32_t(mCore.Read(52, 4, true)), kSourceGainFloor);
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioSource::SetFaderGain(double gain)
{
    if (std::isnan(gain))
        return E_INVALIDARG;
    return SetField(0x0080, {48, 4, uint32_t(VeltrixAudioUtil::ConvertToTyvGain(gain))});
}

HRESULT CVynSwitcherVeltrixAudioSource::GetSupportedMixOptions(uint32_t* mixOptions)
{
    if (!mixOptions)
        return E_POINTER;
    *mixOptions = uint32_t(mCore.Read(56, 1, false)) & 7;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioSource::GetMixOption(uint32_t* mixOption)
{
    if (!mixOption)
        return E_POINTER;
    *mixOption = uint32_t(mCore.Read(57, 1, false)) & 7;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioSource::SetMixOption(uint32_t mixOption)
{
    // Exactly one option may be chosen, so a combination such as 3 is refused, although
    // GetSupportedMixOptions reports its options as a combined mask.
    if (mixOption != 1 && mixOption != 2 && mixOption != 4)
        return E_INVALIDARG;
    return SetField(0x0100, {52, 1, mixOption});
}

HRESULT CVynSwitcherVeltrixAudioSource::IsMixedIn(bool* mixedIn)
{
    if (!mixedIn)
        return E_POINTER;
    Lock lock(mCore.Mutex());
    *mixedIn = mMixedIn != 0;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioSource::ResetOutputPeakLevels()
{
    const Link link{nullptr, this, mInputId, mSourceId};
    return SendAddressed<TyvAtomResetVeltrixAudioMixerInputSourceLevelPeaks>(link, 8, {24, 2, 4});
}

HRESULT CVynSwitcherVeltrixAudioSource::GetId(int64_t* sourceId)
{
    if (!sourceId)
        return E_POINTER;
    *sourceId = mSourceId;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioSource::AddCallback(IVynSwitcherVeltrixAudioSourceCallback* callback)
{
    return mCore.mSubscribers.AddCallback(callback);
}

HRESULT CVynSwitcherVeltrixAudioSource::RemoveCallback(IVynSwitcherVeltrixAudioSourceCallback* callback)
{
    return mCore.mSubscribers.RemoveCallback(callback);
}

// ---------------------------------------------------------------------------------------------
// Messages

void CVynSwitcherVeltrixAudioSource::HandleAtomVeltrixAudioMixerInputSourceProperties(const void* atom)
{
    // Each entry names the offset and width of a field in the properties atom and the code of its
    // notification. The offsets must agree with the getters above, so a field that moves has to be
    // changed in both places.
    static const Watch watch[] = {{25, 1, VynFourCC("mdfC")}, {26, 1, VynFourCC("dlfC")}, {28, 4, VynFourCC("ingC")},
                                  {34, 2, VynFourCC("ssiC")}, {48, 2, VynFourCC("panC")}, {52, 4, VynFourCC("fdgC")},
                                  {57, 1, VynFourCC("mxoC")}};
    mCore.Apply(atom, 1, watch);
    if (mEqualiser)
        mEqualiser->HandleProperties(atom);
    if (mDynamics)
        mDynamics->HandleProperties(atom);
}

void CVynSwitcherVeltrixAudioSource::HandleAtomVeltrixAudioMixerInputSourceDeactivated(const void*)
{
    bool wasActive;
    {
        std::lock_guard<std::mutex> lock(mSendMutex);
        wasActive = mActive;
        mActive = false;
        mRoot = nullptr;
    }
    // Notified after the lock is released, since a callback may well call IsActive, which takes
    // the same mutex. A repeated deactivation finds wasActive false and notifies nobody.
    if (wasActive)
        mCore.Notify(VynFourCC("isaC"));
}

void CVynSwitcherVeltrixAudioSource::HandleAtomVeltrixAudioMixerSourceTally(const void* entry)
{
    const uint8_t mixedIn = static_cast<const uint8_t*>(entry)[10];
    uint8_t old;
    {
        Lock lock(mCore.Mutex());
        old = mMixedIn;
        mMixedIn = mixedIn;
        mCore.mState.SetValid(2);
    }
    // Compared as true or false, so a change from 1 to 2 is silent while 0 to 1 notifies. It
    // happens outside the lock so that callbacks do not run with it held.
    if ((old != 0) != (mixedIn != 0))
        mCore.Notify(VynFourCC("imiC"));
}

void CVynSwitcherVeltrixAudioSource::HandleAtomVeltrixAudioMixerInputSourceLevels(const void* atom)
{
    double levels[2], peaks[2];
    for (int c = 0; c < 2; ++c) {
        // Levels are two signed 16-bit values at 40 and 42, peaks two at 44 and 46, in hundredths
        // of a decibel. They are passed on without being stored, always as two channels, even for
        // a mono source.
        levels[c] = VeltrixAudioUtil::ConvertFromTyvLevel(int16_t(vyn_wire::HostU16(atom, 40 + 2 * c)));
        peaks[c] = VeltrixAudioUtil::ConvertFromTyvLevel(int16_t(vyn_wire::HostU16(atom, 44 + 2 * c)));
    }
    mCore.mSubscribers.NotifyAll(
        [&](IVynSwitcherVeltrixAudioSourceCallback* cb) { cb->OutputLevelNotification(2, levels, 2, peaks); });
    if (mDynamics)
        mDynamics->HandleLevels(atom);
}

void CVynSwitcherVeltrixAudioSource::HandleAtomVeltrixAudioMixerInputSourceEqualiserBandProperties(const void* atom)
{
    // The child may be null if it could not be made; its messages are then dropped and the rest of
    // the source carries on.
    if (mEqualiser)
        mEqualiser->HandleBandProperties(atom);
}

void CVynSwitcherVeltrixAudioSource::HandleAtomVeltrixAudioMixerInputSourceExpanderProperties(const void* atom)
{
    if (mDynamics)
        mDynamics->HandleExpanderProperties(atom);
}

void CVynSwitcherVeltrixAudioSource::HandleAtomVeltrixAudioMixerInputSourceCompressorProperties(const void* atom)
{
    if (mDynamics)
        mDynamics->HandleCompressorProperties(atom);
}

void CVynSwitcherVeltrixAudioSource::HandleAtomVeltrixAudioMixerInputSourceLimiterProperties(const void* atom)
{
    if (mDynamics)
        mDynamics->HandleLimiterProperties(atom);
}

bool CVynSwitcherVeltrixAudioSource::IsValid()
{
    // Needs both validity bits: 1, passed to Apply with the properties, and 2, set by the tally.
    // Both children must also exist and be valid themselves.
    return mCore.Valid() == 3 && mEqualiser && mEqualiser->IsValid() && mDynamics && mDynamics->IsValid();
}
