/*
 * Presents one switcher audio input to clients as a COM object, together with its audio sources,
 * an optional analog part and adapters for two older interfaces. Incoming messages enter through
 * HandleRoutedAtom, which updates the stored message bytes here or passes the message on to a
 * source. Getters decode fixed byte offsets of those stored messages, while setters check their
 * argument and send a change message. The input, its analog part and the adapters have no
 * reference count of their own: their counting ends at the root. Sources are counted separately,
 * and the list holds one reference to each. The mutex of mCore guards the list and the pointers to
 * the parts.
 */
#include "CVynSwitcherVeltrixAudioInput.h"

#include "GenericIterators.h"

using namespace vyn_veltrix;

namespace {

CVynSwitcherVeltrixAudioSource* AsSource(IUnknown* u)
{
    // The cast goes through the interface because a direct cast from IUnknown would be ambiguous
    // or wrong if the class has several COM bases. It is valid for pointers made along the same
    // path, as CreateIterator does for its snapshot.
    return static_cast<CVynSwitcherVeltrixAudioSource*>(static_cast<IVynSwitcherVeltrixAudioSource*>(u));
}

// Wraps an old RCA-to-XLR callback as an analog-input callback: the input level event reaches it
// as the RCA-to-XLR event.
class XLRCallbackProxy final : public IVynSwitcherVeltrixAnalogAudioInputCallback {
public:
    // The proxy holds its own reference to the old callback for its whole life and gives it back
    // in the destructor.
    explicit XLRCallbackProxy(IVynSwitcherVeltrixAudioInputXLRCallback_v8_1* old) : mOld(old) { mOld->AddRef(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAnalogAudioInputCallback)) {
            AddRef();
            *out = static_cast<IVynSwitcherVeltrixAnalogAudioInputCallback*>(this);
            return S_OK;
        }
        if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioInputXLRCallback_v8_1)) {
            // The old callback itself is handed out here, not the proxy, so the reference is
            // counted on it.
            mOld->AddRef();
            *out = mOld;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because no member may be read once the object has
        // deleted itself.
        const ULONG n = --mRefs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event) override
    {
        // Only the level event is translated. The analog part also raises "aamC" for the
        // microphone power mode, and that one is refused here without reaching the old callback.
        if (event != VynFourCC("aalC"))
            return E_INVALIDARG;
        return mOld->Notify(VynFourCC("rtxC"));
    }

private:
    // Private, so that the proxy can end only through Release and cannot be placed on the stack.
    ~XLRCallbackProxy() override { mOld->Release(); }
    IVynSwitcherVeltrixAudioInputXLRCallback_v8_1* const mOld;
    // Starts at one: the creator owns the first reference and must release it.
    std::atomic<ULONG> mRefs{1};
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Input

CVynSwitcherVeltrixAudioInput::CVynSwitcherVeltrixAudioInput(const VynFeatureArgs& args, bool& failed)
    : VynFeature(args)
{
    // Init runs only when there is a root. The outcome leaves through the failed flag, since a
    // constructor has no return value.
    failed = !(mRoot && mCore.Init());
}

CVynSwitcherVeltrixAudioInput* CVynSwitcherVeltrixAudioInput::CreateInstance(const VynFeatureArgs& args)
{
    return Create<CVynSwitcherVeltrixAudioInput>(args);
}

CVynSwitcherVeltrixAudioInput::~CVynSwitcherVeltrixAudioInput()
{
    // A source a client still holds outlives the root: it turns inactive here and answers E_FAIL
    // from then on instead of reaching a freed root.
    for (CVynSwitcherVeltrixAudioSource* s : mSources) {
        s->DeactivateSilently();
        s->Release();
    }
    mSources.clear();
    // The XLR adapter holds a plain pointer to the analog part, but its destructor releases only
    // its proxies and does not call the part, so it can go second.
    mAnalog.reset();
    mXLR.reset();
}

// Interfaces are tried in a fixed order: the input's own, the XLR adapter, the analog part, then
// the parent's carrier. A part that does not exist yet is skipped, so the same request can fail
// early on and succeed after a later message has created the part.
HRESULT CVynSwitcherVeltrixAudioInput::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    IUnknown* found = nullptr;
    CVynSwitcherVeltrixAnalogAudioInput* analog;
    CVynSwitcherVeltrixAudioInputXLR_v8_1* xlr;
    {
        // The lock covers only the reading of the pointers, which the message handler may be
        // setting. They stay usable afterwards because a part, once made, lives until the input is
        // destroyed.
        Lock lock(mCore.Mutex());
        analog = mAnalog.get();
        xlr = mXLR.get();
    }
    // The input's own interfaces are served here whatever carries it.
    if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioInput)) {
        found = static_cast<IVynSwitcherVeltrixAudioInput*>(this);
    } else if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioInputXLR_v8_1) && xlr) {
        found = xlr;
    } else if (analog && (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAnalogAudioInput) ||
                          VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAnalogAudioInput_v8_5_3))) {
        // The part is asked only for the two interfaces it answers itself. It forwards other ids
        // to this method, so passing them on here would recurse without end.
        return analog->QueryInterface(iid, out);
    } else if (VynFeature* parent = mParent.load()) {
        // With a parent set, IUnknown is also answered by the carrier. The branch below serves it
        // only while the input stands alone.
        if (IUnknown* carrier = parent->GetUnknown())
            return carrier->QueryInterface(iid, out);
    } else if (IsIUnknown(iid)) {
        found = static_cast<IVynSwitcherVeltrixAudioInput*>(this);
    }
    if (!found) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    found->AddRef();
    *out = found;
    return S_OK;
}

// Counting is passed to the root, so a client that holds this input keeps the whole root alive.
ULONG CVynSwitcherVeltrixAudioInput::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherVeltrixAudioInput::Release() { return mRoot->Release(); }

void CVynSwitcherVeltrixAudioInput::SetParent(VynFeature* parent)
{
    // The first parent wins: the exchange succeeds only while the field is null, and later calls
    // change nothing.
    VynFeature* none = nullptr;
    mParent.compare_exchange_strong(none, parent);
}

HRESULT CVynSwitcherVeltrixAudioInput::GetType(uint32_t* type)
{
    if (!type)
        return E_POINTER;
    static const uint32_t kTypes[] = {kVynVeltrixAudioInputTypeEmbeddedWithVideo, kVynVeltrixAudioInputTypeMediaPlayer,
                                      kVynVeltrixAudioInputTypeAudioIn, kVynVeltrixAudioInputTypeInternalGenerator,
                                      kVynVeltrixAudioInputTypeMADI};
    // The wire value is an index into the table: byte 10 equal to 2 gives the AudioIn type. Values
    // above 4 have no entry and fail, leaving the caller's variable untouched.
    const int64_t t = mCore.Read(10, 1, false);
    if (t < 0 || t > 4)
        return E_FAIL;
    *type = kTypes[t];
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioInput::GetCurrentExternalPortType(uint32_t* type)
{
    if (!type)
        return E_POINTER;
    // The converter's zero stands for a port with no public type, and it is reported as a failure
    // rather than as a port.
    const uint32_t port = CVynSwitcher::ConvertFromTyvInputPortType(uint16_t(mCore.Read(14, 2, false)));
    if (port == 0)
        return E_FAIL;
    *type = port;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioInput::GetSupportedConfigurations(uint32_t* configurations)
{
    // The low three bits are the flags 1, 2 and 4 that SetConfiguration accepts. A byte of 0x0B
    // would come out as 3, meaning the first two.
    if (!configurations)
        return E_POINTER;
    *configurations = uint32_t(mCore.Read(17, 1, false)) & 7;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioInput::GetConfiguration(uint32_t* configuration)
{
    if (!configuration)
        return E_POINTER;
    *configuration = uint32_t(mCore.Read(18, 1, false)) & 7;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioInput::SetConfiguration(uint32_t configuration)
{
    // Exactly one flag may be chosen. A combination such as 3 can appear among the supported
    // configurations but is refused as a setting.
    if (configuration != 1 && configuration != 2 && configuration != 4)
        return E_INVALIDARG;
    // The message carries the low 16 bits of the input id at offset 10 and the configuration at
    // offset 12. The final argument goes with the field being changed: 1 for the configuration
    // here, 2 where the same message carries an input level at offset 13.
    const Link link{mRoot, nullptr, mIndex, 0};
    return Send<TyvAtomChangeVeltrixAudioMixerInputProperties>(
        link, {{10, 2, uint64_t(mIndex) & 0xFFFF}, {12, 1, configuration}}, uint8_t(1));
}

HRESULT CVynSwitcherVeltrixAudioInput::GetId(int64_t* id)
{
    if (!id)
        return E_POINTER;
    *id = mIndex;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioInput::CreateIterator(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (!VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioSourceIterator)) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The lock is held while the list is copied, so the iterator works on a snapshot and sources
    // added or removed later do not disturb it.
    Lock lock(mCore.Mutex());
    auto snapshot = vyn_iterators::SnapshotOfVector(mSources, [](CVynSwitcherVeltrixAudioSource* s) {
        return static_cast<IUnknown*>(static_cast<IVynSwitcherVeltrixAudioSource*>(s));
    });
    return vyn_iterators::MakeIteratorWithGetById<IVynSwitcherVeltrixAudioSourceIterator,
                                                  IVynSwitcherVeltrixAudioSource, int64_t>(
        IID_IVynSwitcherVeltrixAudioSourceIterator, std::move(snapshot), nullptr,
        [](IUnknown* u, int64_t& id) {
            // Undoes the cast made for the snapshot, so that the iterator can look up a source by
            // its id.
            id = AsSource(u)->SourceId();
            return true;
        },
        reinterpret_cast<IVynSwitcherVeltrixAudioSourceIterator**>(out));
}

HRESULT CVynSwitcherVeltrixAudioInput::AddCallback(IVynSwitcherVeltrixAudioInputCallback* callback)
{
    return mCore.mSubscribers.AddCallback(callback);
}

HRESULT CVynSwitcherVeltrixAudioInput::RemoveCallback(IVynSwitcherVeltrixAudioInputCallback* callback)
{
    return mCore.mSubscribers.RemoveCallback(callback);
}

bool CVynSwitcherVeltrixAudioInput::IsValid()
{
    // The input counts as valid only if its own state, the analog part if present, and each source
    // are all valid. Sources are collected under the lock with a reference each and questioned
    // after it is dropped.
    if (mCore.Valid() != 1)
        return false;
    std::vector<CVynSwitcherVeltrixAudioSource*> sources;
    CVynSwitcherVeltrixAnalogAudioInput* analog;
    {
        Lock lock(mCore.Mutex());
        analog = mAnalog.get();
        for (CVynSwitcherVeltrixAudioSource* s : mSources) {
            s->AddRef();
            sources.push_back(s);
        }
    }
    bool valid = !analog || analog->IsValid();
    // The loop runs to its end even after an invalid source, because each reference taken above
    // must be released. Only the remaining IsValid calls are skipped.
    for (CVynSwitcherVeltrixAudioSource* s : sources) {
        valid = valid && s->IsValid();
        s->Release();
    }
    return valid;
}

size_t CVynSwitcherVeltrixAudioInput::SourceCountForTesting()
{
    Lock lock(mCore.Mutex());
    return mSources.size();
}

// The caller must hold the mutex of mCore. The returned pointer carries no reference, so take one
// before unlocking if the source is used afterwards. Null means the id is not in the list.
CVynSwitcherVeltrixAudioSource* CVynSwitcherVeltrixAudioInput::FindSource(int64_t sourceId)
{
    for (CVynSwitcherVeltrixAudioSource* s : mSources)
        if (s->SourceId() == sourceId)
            return s;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Messages

void CVynSwitcherVeltrixAudioInput::HandleRoutedAtom(uint32_t code, void* atom)
{
    // Messages that concern the input or the make-up of its source list have handlers of their
    // own. Those for a single source go through ToSource with the offset of the 64-bit source id.
    // Codes not listed are ignored.
    switch (code) {
    case TyvAtomVeltrixAudioMixerInputProperties::kCode:
        HandleAtomVeltrixAudioMixerInputProperties(atom);
        break;
    case TyvAtomVeltrixAudioMixerAnalogInputExtendedProperties::kCode:
        HandleAtomVeltrixAudioMixerAnalogInputExtendedProperties(atom);
        break;
    case TyvAtomVeltrixAudioMixerInputSourceProperties::kCode:
        HandleAtomVeltrixAudioMixerInputSourceProperties(atom);
        break;
    case TyvAtomVeltrixAudioMixerInputSourceDeactivated::kCode:
        HandleAtomVeltrixAudioMixerInputSourceDeactivated(atom);
        break;
    case TyvAtomVeltrixAudioMixerInputSourceLevels::kCode: // source id at 8, input id at 16
        ToSource(atom, 8, [](CVynSwitcherVeltrixAudioSource* s, const void* a) {
            s->HandleAtomVeltrixAudioMixerInputSourceLevels(a);
        });
        break;
    case TyvAtomVeltrixAudioMixerInputSourceEqualiserBandProperties::kCode:
        ToSource(atom, 16, [](CVynSwitcherVeltrixAudioSource* s, const void* a) {
            s->HandleAtomVeltrixAudioMixerInputSourceEqualiserBandProperties(a);
        });
        break;
    case TyvAtomVeltrixAudioMixerInputSourceExpanderProperties::kCode:
        ToSource(atom, 16, [](CVynSwitcherVeltrixAudioSource* s, const void* a) {
            s->HandleAtomVeltrixAudioMixerInputSourceExpanderProperties(a);
        });
        break;
    case TyvAtomVeltrixAudioMixerInputSourceCompressorProperties::kCode:
        ToSource(atom, 16, [](CVynSwitcherVeltrixAudioSource* s, const void* a) {
            s->HandleAtomVeltrixAudioMixerInputSourceCompressorProperties(a);
        });
        break;
    case TyvAtomVeltrixAudioMixerInputSourceLimiterProperties::kCode:
        ToSource(atom, 16, [](CVynSwitcherVeltrixAudioSource* s, const void* a) {
            s->HandleAtomVeltrixAudioMixerInputSourceLimiterProperties(a);
        });
        break;
    default:
        break;
    }
}

// Finds the source whose id stands at the given offset and runs the handler on it outside the
// lock. The temporary reference keeps the source alive even if the list drops it meanwhile. A
// message for an unknown id is discarded, as only the source properties message creates sources.
template <class Handler> void CVynSwitcherVeltrixAudioInput::ToSource(const void* atom, size_t offset, Handler handler)
{
    const int64_t id = int64_t(TyvLoadHostUnsigned(static_cast<const uint8_t*>(atom) + offset, 8));
    CVynSwitcherVeltrixAudioSource* source;
    {
        Lock lock(mCore.Mutex());
        source = FindSource(id);
        if (!source)
            return;
        source->AddRef();
    }
    handler(source, atom);
    source->Release();
}

void CVynSwitcherVeltrixAudioInput::HandleVeltrixAudioTallyEntry(const void* entry)
{
    // A tally entry begins directly with the source id, hence offset 0.
    ToSource(entry, 0, [](CVynSwitcherVeltrixAudioSource* s, const void* e) { s->HandleAtomVeltrixAudioMixerSourceTally(e); });
}

void CVynSwitcherVeltrixAudioInput::HandleAtomVeltrixAudioMixerInputProperties(const void* atom)
{
    const uint8_t type = static_cast<const uint8_t*>(atom)[10];
    // Type and port are read from the incoming message, not from the stored state, which is
    // updated only further down.
    const uint16_t port = vyn_wire::HostU16(atom, 14);
    CVynSwitcherVeltrixAnalogAudioInput* analog;
    {
        Lock lock(mCore.Mutex());
        // Parts once made stay, whatever later messages report.
        if (type == 2 && VeltrixAudioUtil::PortTypeIsAnalogAudio(port) && !mAnalog)
            mAnalog.reset(CVynSwitcherVeltrixAnalogAudioInput::CreateInstance(mRoot, this));
        // The adapter needs the analog part, so this check must follow its creation. If creating
        // either one failed, its pointer is still null and the next properties message tries
        // again.
        if (mAnalog && (port == 2048 || port == 32) && !mXLR)
            mXLR.reset(new (std::nothrow) CVynSwitcherVeltrixAudioInputXLR_v8_1(this, mAnalog.get()));
        analog = mAnalog.get();
    }
    // Each entry names an offset, a width and the event that belongs to those bytes: the external
    // port at 14 and the configuration at 18.
    static const Watch watch[] = {{14, 2, VynFourCC("eptC")}, {18, 1, VynFourCC("cfgC")}};
    mCore.Apply(atom, 1, watch);
    // The analog part keeps its own copy of the same message for its level getters. A part made
    // just above thus receives its first values from the message that caused it.
    if (analog)
        analog->HandleAtomVeltrixAudioMixerInputProperties(atom);
}

void CVynSwitcherVeltrixAudioInput::HandleAtomVeltrixAudioMixerAnalogInputExtendedProperties(const void* atom)
{
    CVynSwitcherVeltrixAnalogAudioInput* analog;
    {
        Lock lock(mCore.Mutex());
        analog = mAnalog.get();
    }
    // Without an analog part the message is dropped, and a part made later starts from the
    // defaults set in its constructor.
    if (analog)
        analog->HandleAtomVeltrixAudioMixerAnalogInputExtendedProperties(atom);
}

void CVynSwitcherVeltrixAudioInput::HandleAtomVeltrixAudioMixerInputSourceProperties(const void* atom)
{
    const int64_t id = int64_t(TyvLoadHostUnsigned(static_cast<const uint8_t*>(atom) + 16, 8));
    CVynSwitcherVeltrixAudioSource* source;
    {
        Lock lock(mCore.Mutex());
        source = FindSource(id);
        if (source)
            source->AddRef();
    }
    if (!source) {
        // Made outside the lock: it copies the root's range table under the root's lock. Only
        // this thread adds sources, so nobody else can add the same id meanwhile.
        source = CVynSwitcherVeltrixAudioSource::CreateInstance(mRoot, mIndex, id);
        // If creation fails, this message is lost, but the next properties message for the same id
        // tries again.
        if (!source)
            return;
        // The reference from CreateInstance goes to the list. This second one matches the Release
        // at the end, so a found source and a new one leave the method with the same balance.
        source->AddRef();
        Lock lock(mCore.Mutex());
        mSources.push_back(source); // the input's reference
    }
    source->HandleAtomVeltrixAudioMixerInputSourceProperties(atom);
    source->Release();
}

void CVynSwitcherVeltrixAudioInput::HandleAtomVeltrixAudioMixerInputSourceDeactivated(const void* atom)
{
    const int64_t id = int64_t(TyvLoadHostUnsigned(static_cast<const uint8_t*>(atom) + 16, 8));
    CVynSwitcherVeltrixAudioSource* source;
    {
        Lock lock(mCore.Mutex());
        source = FindSource(id);
        if (!source)
            return;
        // The source leaves the list before it is told, so later lookups no longer find it. A
        // properties message with the same id would then create a new object.
        for (auto it = mSources.begin(); it != mSources.end(); ++it)
            if (*it == source) {
                mSources.erase(it);
                break;
            }
    }
    // No extra reference is needed: the one the list held was not released on removal. It keeps
    // the source alive through this call and is given up after it, while clients may still hold
    // theirs.
    source->HandleAtomVeltrixAudioMixerInputSourceDeactivated(atom);
    source->Release();
}

// ---------------------------------------------------------------------------------------------
// Analog part

CVynSwitcherVeltrixAnalogAudioInput::CVynSwitcherVeltrixAnalogAudioInput(CVynSwitcher* root,
                                                                         CVynSwitcherVeltrixAudioInput* input,
                                                                         bool& failed)
    : mRoot(root), mInput(input), mV8_5_3(this, root, input)
{
    // Until the extended properties arrive: plug-in power only.
    mExtended.m_bytes[10] = 2;
    // Byte 10 holds the supported power modes and byte 11 the current one. The 2 in byte 10 also
    // decides which message SetInputLevel sends.
    mExtended.m_bytes[11] = 2;
    failed = !(root && input && mCore.Init());
}

CVynSwitcherVeltrixAnalogAudioInput* CVynSwitcherVeltrixAnalogAudioInput::CreateInstance(
    CVynSwitcher* root, CVynSwitcherVeltrixAudioInput* input)
{
    return Create<CVynSwitcherVeltrixAnalogAudioInput>(root, input);
}

HRESULT CVynSwitcherVeltrixAnalogAudioInput::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    IUnknown* found = nullptr;
    // This part answers for itself and for the older interface it contains. Other ids go to the
    // input, which in turn may pass them to its parent.
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAnalogAudioInput))
        found = static_cast<IVynSwitcherVeltrixAnalogAudioInput*>(this);
    else if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAnalogAudioInput_v8_5_3))
        found = &mV8_5_3;
    else
        return mInput->QueryInterface(iid, out);
    found->AddRef();
    *out = found;
    return S_OK;
}

// The count travels from the part to the input and on to the root. The input owns the part, so a
// client reference here keeps both alive.
ULONG CVynSwitcherVeltrixAnalogAudioInput::AddRef() { return mInput->AddRef(); }
ULONG CVynSwitcherVeltrixAnalogAudioInput::Release() { return mInput->Release(); }

// Byte 19 of the input properties holds the supported levels and byte 20 the current one. Both go
// through the same converter, so the two results use the same level flags and can be compared bit
// by bit.
HRESULT CVynSwitcherVeltrixAnalogAudioInput::GetSupportedInputLevels(uint32_t* levels)
{
    if (!levels)
        return E_POINTER;
    *levels = VeltrixAudioUtil::ConvertFromTyvAnalogInputLevel(uint8_t(mCore.Read(19, 1, false)));
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAnalogAudioInput::GetInputLevel(uint32_t* level)
{
    if (!level)
        return E_POINTER;
    *level = VeltrixAudioUtil::ConvertFromTyvAnalogInputLevel(uint8_t(mCore.Read(20, 1, false)));
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAnalogAudioInput::SetInputLevel(uint32_t level)
{
    uint8_t wire;
    // Doubles as the argument check: a level without a wire value ends here and nothing is sent.
    if (!VeltrixAudioUtil::ConvertToTyvAnalogInputLevel(level, wire))
        return E_INVALIDARG;
    int64_t id;
    HRESULT r = mInput->GetId(&id);
    if (r != S_OK)
        return r;
    uint8_t modes;
    {
        // The byte is copied under the lock because an extended properties message may overwrite
        // mExtended at any time. The lock is gone again before the message is sent.
        Lock lock(mCore.Mutex());
        modes = mExtended.m_bytes[10];
    }
    const Link link{mRoot, nullptr, id, 0};
    // Both messages below take the id at offset 10 and the level at offset 13, so one list serves
    // either. As a named variable it keeps its underlying array alive until the send.
    const std::initializer_list<WireValue> fields{{10, 2, uint64_t(id) & 0xFFFF}, {13, 1, wire}};
    // Supported modes of exactly 2, which is also the starting value, select the input properties
    // change. Another value, such as 3, selects the extended change.
    if (modes == 2)
        return Send<TyvAtomChangeVeltrixAudioMixerInputProperties>(link, fields, uint8_t(2));
    return Send<TyvAtomChangeVeltrixAudioMixerAnalogInputExtendedProperties>(link, fields, uint8_t(2));
}

HRESULT CVynSwitcherVeltrixAnalogAudioInput::GetSupportedMicPowerModes(uint32_t* modes)
{
    if (!modes)
        return E_POINTER;
    // mExtended lies outside the state that mCore stores but shares its mutex with it.
    Lock lock(mCore.Mutex());
    *modes = VeltrixAudioUtil::ConvertFromTyvAnalogInputMicPowerMode(mExtended.m_bytes[10]);
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAnalogAudioInput::GetMicPowerMode(uint32_t* mode)
{
    if (!mode)
        return E_POINTER;
    Lock lock(mCore.Mutex());
    *mode = VeltrixAudioUtil::ConvertFromTyvAnalogInputMicPowerMode(mExtended.m_bytes[11]);
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAnalogAudioInput::SetMicPowerMode(uint32_t mode)
{
    uint8_t wire;
    if (!VeltrixAudioUtil::ConvertToTyvAnalogInputMicPowerMode(mode, wire))
        return E_INVALIDARG;
    int64_t id;
    HRESULT r = mInput->GetId(&id);
    if (r != S_OK)
        return r;
    // Unlike the level, the power mode goes out through the extended message whatever modes are
    // supported. It sits at offset 12 and is paired with a final argument of 1.
    const Link link{mRoot, nullptr, id, 0};
    return Send<TyvAtomChangeVeltrixAudioMixerAnalogInputExtendedProperties>(
        link, {{10, 2, uint64_t(id) & 0xFFFF}, {12, 1, wire}}, uint8_t(1));
}

HRESULT CVynSwitcherVeltrixAnalogAudioInput::AddCallback(IVynSwitcherVeltrixAnalogAudioInputCallback* callback)
{
    return mCore.mSubscribers.AddCallback(callback);
}

HRESULT CVynSwitcherVeltrixAnalogAudioInput::RemoveCallback(IVynSwitcherVeltrixAnalogAudioInputCallback* callback)
{
    return mCore.mSubscribers.RemoveCallback(callback);
}

void CVynSwitcherVeltrixAnalogAudioInput::HandleAtomVeltrixAudioMixerInputProperties(const void* atom)
{
    // This is the part's own core with its own subscribers, so the level event at byte 20 is
    // raised here and not among the input's watched bytes.
    static const Watch watch[] = {{20, 1, VynFourCC("aalC")}};
    mCore.Apply(atom, 0, watch);
}

void CVynSwitcherVeltrixAnalogAudioInput::HandleAtomVeltrixAudioMixerAnalogInputExtendedProperties(const void* atom)
{
    uint8_t old, now = static_cast<const uint8_t*>(atom)[11];
    {
        // The old mode has to be read before the copy overwrites it. Comparison and store share
        // one lock, so they refer to the same state.
        Lock lock(mCore.Mutex());
        old = mExtended.m_bytes[11];
        vyn_audio::CopyAtom(mExtended, atom);
    }
    // The event is sent after the lock is released, since a callback may well call
    // GetMicPowerMode, which takes the same lock. A change in the supported modes alone, at byte
    // 10, raises no event.
    if (old != now)
        mCore.Notify(VynFourCC("aamC"));
}

// ---------------------------------------------------------------------------------------------
// Older versions

HRESULT CVynSwitcherVeltrixAnalogAudioInput_v8_5_3::QueryInterface(REFIID iid, LPVOID* out)
{
    // This adapter holds no state of its own to report: it passes its calls to the analog part,
    // with SetInputLevel as the exception.
    return mPart->QueryInterface(iid, out);
}
ULONG CVynSwitcherVeltrixAnalogAudioInput_v8_5_3::AddRef() { return mPart->AddRef(); }
ULONG CVynSwitcherVeltrixAnalogAudioInput_v8_5_3::Release() { return mPart->Release(); }
HRESULT CVynSwitcherVeltrixAnalogAudioInput_v8_5_3::GetSupportedInputLevels(uint32_t* v)
{
    return mPart->GetSupportedInputLevels(v);
}
HRESULT CVynSwitcherVeltrixAnalogAudioInput_v8_5_3::GetInputLevel(uint32_t* v) { return mPart->GetInputLevel(v); }
HRESULT CVynSwitcherVeltrixAnalogAudioInput_v8_5_3::SetInputLevel(uint32_t level)
{
    // The older interface always sets the level through the input properties change.
    uint8_t wire;
    if (!VeltrixAudioUtil::ConvertToTyvAnalogInputLevel(level, wire))
        return E_INVALIDARG;
    int64_t id;
    HRESULT r = mInput->GetId(&id);
    if (r != S_OK)
        return r;
    const Link link{mRoot, nullptr, id, 0};
    return Send<TyvAtomChangeVeltrixAudioMixerInputProperties>(link, {{10, 2, uint64_t(id) & 0xFFFF}, {13, 1, wire}},
                                                               uint8_t(2));
}
HRESULT CVynSwitcherVeltrixAnalogAudioInput_v8_5_3::AddCallback(IVynSwitcherVeltrixAnalogAudioInputCallback* cb)
{
    return mPart->AddCallback(cb);
}
HRESULT CVynSwitcherVeltrixAnalogAudioInput_v8_5_3::RemoveCallback(IVynSwitcherVeltrixAnalogAudioInputCallback* cb)
{
    return mPart->RemoveCallback(cb);
}

CVynSwitcherVeltrixAudioInputXLR_v8_1::~CVynSwitcherVeltrixAudioInputXLR_v8_1()
{
    // The map owns one reference to each proxy still registered. When a proxy's last reference
    // goes, it releases the client's callback as well.
    for (auto& kv : mProxies)
        kv.second->Release();
    mProxies.clear();
}

HRESULT CVynSwitcherVeltrixAudioInputXLR_v8_1::QueryInterface(REFIID iid, LPVOID* out)
{
    return mInput->QueryInterface(iid, out);
}
ULONG CVynSwitcherVeltrixAudioInputXLR_v8_1::AddRef() { return mInput->AddRef(); }
ULONG CVynSwitcherVeltrixAudioInputXLR_v8_1::Release() { return mInput->Release(); }

HRESULT CVynSwitcherVeltrixAudioInputXLR_v8_1::HasRCAToXLR(bool* has)
{
    if (!has)
        return E_POINTER;
    // In the level flags, 2 stands for RCA-to-XLR. Supported levels of 6 therefore give true, and
    // 4 alone gives false.
    uint32_t levels;
    HRESULT r = mPart->GetSupportedInputLevels(&levels);
    if (r != S_OK)
        return r;
    *has = (levels & 2) != 0;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioInputXLR_v8_1::GetRCAToXLREnabled(bool* enabled)
{
    if (!enabled)
        return E_POINTER;
    uint32_t levels, level;
    HRESULT r = mPart->GetSupportedInputLevels(&levels);
    if (r != S_OK)
        return r;
    // An input without the RCA-to-XLR level has no on or off state to report, so the call fails
    // instead of answering false.
    if (!(levels & 2))
        return E_FAIL;
    r = mPart->GetInputLevel(&level);
    if (r != S_OK)
        return r;
    *enabled = level == 2;
    return S_OK;
}

HRESULT CVynSwitcherVeltrixAudioInputXLR_v8_1::SetRCAToXLREnabled(bool enabled)
{
    uint32_t levels;
    HRESULT r = mPart->GetSupportedInputLevels(&levels);
    if (r != S_OK)
        return r;
    // Switching off means choosing level 4, not clearing a flag, so the wanted level must itself
    // be supported. With supported levels of 6 both settings work; with 2 alone, enabling works
    // and disabling returns E_FAIL.
    const uint32_t wanted = enabled ? 2 : 4;
    if (!(levels & wanted))
        return E_FAIL;
    return mPart->SetInputLevel(wanted);
}

HRESULT CVynSwitcherVeltrixAudioInputXLR_v8_1::AddCallback(IVynSwitcherVeltrixAudioInputXLRCallback_v8_1* callback)
{
    if (!callback)
        return E_INVALIDARG;
    auto* proxy = new (std::nothrow) XLRCallbackProxy(callback);
    if (!proxy)
        return E_OUTOFMEMORY;
    if (mProxies.count(callback)) {
        // A second registration of the same callback is refused: removal could undo only one.
        proxy->Release();
        return E_INVALIDARG;
    }
    // The map takes over the creator's reference. The key is the client's own pointer, because
    // that is what RemoveCallback will be given, while the part knows only the proxy.
    mProxies[callback] = proxy;
    return mPart->AddCallback(proxy);
}

HRESULT CVynSwitcherVeltrixAudioInputXLR_v8_1::RemoveCallback(IVynSwitcherVeltrixAudioInputXLRCallback_v8_1* callback)
{
    // The pointer must be the same one that was passed to AddCallback. Null is never in the map,
    // so it ends here too.
    auto it = mProxies.find(callback);
    if (it == mProxies.end())
        return E_INVALIDARG;
    IVynSwitcherVeltrixAnalogAudioInputCallback* proxy = it->second;
    mProxies.erase(it);
    if (mPart->RemoveCallback(proxy) != S_OK)
        return S_FALSE; // kept alive by the part's list
    // Gives back the reference the map held. If it was the last, the proxy deletes itself and lets
    // go of the old callback.
    proxy->Release();
    return S_OK;
}
