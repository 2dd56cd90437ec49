/*
 * Serves earlier versions of the video-path interfaces (inputs, tessara, keys, fly parameters,
 * mix-effect blocks, multiview) on top of the current objects. Old property ids, layout codes and
 * event codes are mapped by switches and small tables, then the call goes to mTarget. Callbacks
 * come back either through one proxy per registration or, for the v6_5_1 input, through the
 * adapter itself, which registers once and fans out to its own list. Those lists and maps hold
 * references and are guarded by mMutex; the destructors release what clients never removed. The
 * Find methods pick an adapter by interface id.
 */
#include "CVynSwitcherVideoAdapters.h"

#include "VynCommon.h"

#include <algorithm>
#include <new>

namespace {


// Takes the table by reference so that it keeps its array type and length; passed by value it
// would decay to a pointer and std::end would not compile.
template <class T> bool Contains(const T& table, uint32_t code)
{
    return std::find(std::begin(table), std::end(table), code) != std::end(table);
}

// GetInt: a 32-bit current value, stored zero-extended only when the current call succeeded.
template <class Fn> HRESULT GetZeroExtended(int64_t* out, Fn&& get)
{
    // The getter writes into a local, so a failing call cannot leave a partial result in *out. A
    // value of 0x80000000 arrives as 2147483648, not as a negative number.
    uint32_t v = 0;
    HRESULT result = get(&v);
    if (result >= 0)
        *out = static_cast<int64_t>(static_cast<uint64_t>(v));
    return result;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Proxies

HRESULT CVynSwitcherMixEffectBlockCallback_v7_5::Notify(uint32_t eventType)
{
    // Pairs each current event code with its v7_5 code, so a current "pgiC" reaches the old
    // callback as "pgip". The table is static and built once, then scanned for each event.
    static const struct {
        uint32_t current;
        uint32_t old;
    } kEvents[] = {
        {VynFourCC("pgiC"), VynFourCC("pgip")}, {VynFourCC("pviC"), VynFourCC("pvip")},
        {VynFourCC("pvlC"), VynFourCC("pvlv")}, {VynFourCC("pvtC"), VynFourCC("pvts")},
        {VynFourCC("iitC"), VynFourCC("iits")}, {VynFourCC("tspC"), VynFourCC("tsps")},
        {VynFourCC("tfrC"), VynFourCC("tfrm")}, {VynFourCC("fbrC"), VynFourCC("ftbr")},
        {VynFourCC("fbbC"), VynFourCC("ftbb")}, {VynFourCC("fbtC"), VynFourCC("ftbt")},
        {VynFourCC("ffrC"), VynFourCC("ffrm")}, {VynFourCC("ifbC"), VynFourCC("iifb")},
        {VynFourCC("avmC"), VynFourCC("iavm")},
    };
    for (const auto& e : kEvents)
        if (e.current == eventType)
            return mOld->Notify(e.old);
    // Unlike the tessara proxies below, which swallow unknown events with S_OK, this one reports
    // an event outside the table as E_INVALIDARG. The old callback is not called in that case.
    return E_INVALIDARG;
}

HRESULT CVynSwitcherInputTessaraCallbackProxy_v7_5_2::Notify(uint32_t eventType)
{
    // A filter rather than a translation: listed codes keep their value, and others stop here with
    // S_OK. The old callback thus never sees an event code that is not in the list.
    static const uint32_t kPassed[] = {VynFourCC("atoC"), VynFourCC("clpC"), VynFourCC("ganC"), VynFourCC("invC"),
                                       VynFourCC("ipcC"), VynFourCC("ipfC"), VynFourCC("shpC")};
    return Contains(kPassed, eventType) ? mOld->Notify(eventType) : S_OK;
}

HRESULT CVynSwitcherTessaraBorderCallbackProxy_v7_5_2::Notify(uint32_t eventType)
{
    // The v7_5_2 callback receives border events through the same Notify as input events. This
    // proxy listens on the separate border object and feeds them into that one callback.
    static const uint32_t kPassed[] = {VynFourCC("bvlC"), VynFourCC("bvpC"), VynFourCC("bvsC"), VynFourCC("enbC"),
                                       VynFourCC("hueC"), VynFourCC("lsaC"), VynFourCC("lsdC"), VynFourCC("lumC"),
                                       VynFourCC("satC"), VynFourCC("sfiC"), VynFourCC("sfoC"), VynFourCC("wdiC"),
                                       VynFourCC("wdoC")};
    return Contains(kPassed, eventType) ? mOld->Notify(eventType) : S_OK;
}

// ---------------------------------------------------------------------------------------------
// Lookup by id

IUnknown* VynDownstreamKeyAdapters::Find(REFIID iid)
{
    // An id that matches neither version falls through to null, which tells the caller that no
    // adapter here serves it. The other Find methods below follow the same pattern.
    VYN_FIND_ADAPTER(v4_1_3, IVynSwitcherDownstreamKey_v4_1_3)
    VYN_FIND_ADAPTER(v8_0, IVynSwitcherDownstreamKey_v8_0)
    return nullptr;
}

IUnknown* VynInputAdapters::Find(REFIID iid)
{
    VYN_FIND_ADAPTER(v6_5_1, IVynSwitcherInput_v6_5_1)
    VYN_FIND_ADAPTER(v6_8, IVynSwitcherInput_v6_8)
    return nullptr;
}

IUnknown* VynTessaraAdapters::Find(REFIID iid)
{
    VYN_FIND_ADAPTER(v4_1_3, IVynSwitcherInputTessara_v4_1_3)
    VYN_FIND_ADAPTER(v7_5_2, IVynSwitcherInputTessara_v7_5_2)
    return nullptr;
}

IUnknown* VynKeyFrameAdapters::Find(REFIID iid)
{
    VYN_FIND_ADAPTER(v6_7, IVynSwitcherKeyFlyKeyFrameParameters_v6_7)
    VYN_FIND_ADAPTER(v6_9, IVynSwitcherKeyFlyKeyFrameParameters_v6_9)
    return nullptr;
}

IUnknown* VynKeyAdapters::Find(REFIID iid)
{
    VYN_FIND_ADAPTER(v4_1_3, IVynSwitcherKey_v4_1_3)
    VYN_FIND_ADAPTER(v7_2, IVynSwitcherKey_v7_2)
    return nullptr;
}

IUnknown* VynKeyFlyAdapters::Find(REFIID iid)
{
    // Three versions are served here, so a new one needs both a member in the struct and a line in
    // this list; without the line, its id ends in null.
    VYN_FIND_ADAPTER(v3_5, IVynSwitcherKeyFlyParameters_v3_5)
    VYN_FIND_ADAPTER(v6_7, IVynSwitcherKeyFlyParameters_v6_7)
    VYN_FIND_ADAPTER(v6_9, IVynSwitcherKeyFlyParameters_v6_9)
    return nullptr;
}

IUnknown* VynMultiViewAdapters::Find(REFIID iid)
{
    VYN_FIND_ADAPTER(v6_8, IVynSwitcherMultiView_v6_8)
    VYN_FIND_ADAPTER(v7_5_2, IVynSwitcherMultiView_v7_5_2)
    VYN_FIND_ADAPTER(v8_1_2, IVynSwitcherMultiView_v8_1_2)
    return nullptr;
}

IUnknown* VynTransitionDVEAdapters::Find(REFIID iid)
{
    VYN_FIND_ADAPTER(v4_1_3, IVynSwitcherTransitionDVEParameters_v4_1_3)
    VYN_FIND_ADAPTER(v6_7, IVynSwitcherTransitionDVEParameters_v6_7)
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Input v6_5_1

namespace {
// Event codes the v6_5_1 callback is given, passed on unchanged. Notify drops the rest before it
// takes the lock or copies the list.
const uint32_t kInputEventsPassed[] = {VynFourCC("aept"), VynFourCC("cept"), VynFourCC("ipgt"),
                                       VynFourCC("iprt"), VynFourCC("lgnm"), VynFourCC("shnm")};
}

CVynSwitcherInput_v6_5_1::~CVynSwitcherInput_v6_5_1()
{
    // Balances the AddRef made in AddCallback for each registration still in the list.
    for (IVynSwitcherInputCallback_v6_5_1* cb : mCallbacks)
        cb->Release();
}

HRESULT CVynSwitcherInput_v6_5_1::AddCallback(IVynSwitcherInputCallback_v6_5_1* callback)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!callback)
        return E_INVALIDARG;
    // The list owns one reference per entry, so the client may release its own pointer right after
    // registering. The same callback added twice is stored, referenced and notified twice.
    callback->AddRef();
    mCallbacks.push_back(callback);
    // The adapter registers itself with the target just once, when the list goes from empty to one
    // entry. With three callbacks the target still has one registration, and Notify spreads each
    // event over the list.
    if (mCallbacks.size() == 1)
        mTarget->AddCallback(static_cast<IVynSwitcherInputCallback*>(this));
    return S_OK;
}

HRESULT CVynSwitcherInput_v6_5_1::RemoveCallback(IVynSwitcherInputCallback_v6_5_1* callback)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = std::find(mCallbacks.begin(), mCallbacks.end(), callback);
        if (!callback || it == mCallbacks.end())
            return E_INVALIDARG;
        // Removes the first match only, so a duplicate registration survives until it is removed
        // as well.
        mCallbacks.erase(it);
        // Mirrors the size test in AddCallback: when the last entry goes, the adapter leaves the
        // target's list, and a later first registration joins it again.
        if (mCallbacks.empty())
            mTarget->RemoveCallback(static_cast<IVynSwitcherInputCallback*>(this));
    }
    // Released after the lock is gone, because this may be the last reference and the callback's
    // own teardown would otherwise run while mMutex is held.
    callback->Release();
    return S_OK;
}

HRESULT CVynSwitcherInput_v6_5_1::Notify(uint32_t eventType)
{
    if (!Contains(kInputEventsPassed, eventType))
        return S_OK;
    std::vector<IVynSwitcherInputCallback_v6_5_1*> copy;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        copy = mCallbacks;
        // Each callback gets an extra reference while the lock is held, so a RemoveCallback on
        // another thread cannot destroy one that the copy still points to.
        for (IVynSwitcherInputCallback_v6_5_1* cb : copy)
            cb->AddRef();
    }
    // Called without the lock, since std::mutex is not recursive and a callback may add or remove
    // callbacks from inside Notify. A callback removed meanwhile can still receive this one event.
    // The results of the individual calls are ignored.
    for (IVynSwitcherInputCallback_v6_5_1* cb : copy)
        cb->Notify(eventType);
    for (IVynSwitcherInputCallback_v6_5_1* cb : copy)
        cb->Release();
    return S_OK;
}

// Both flags of this interface are tallies that can only be read, so there is nothing to set.
HRESULT CVynSwitcherInput_v6_5_1::SetFlag(uint32_t, bool) { return E_INVALIDARG; }

HRESULT CVynSwitcherInput_v6_5_1::GetFlag(uint32_t propertyId, bool* value)
{
    if (!value)
        return E_POINTER;
    switch (propertyId) {
    case kVynInputPropertyProgramTallied_v6_5_1:
        return mTarget->IsProgramTallied(value);
    case kVynInputPropertyPreviewTallied_v6_5_1:
        return mTarget->IsPreviewTallied(value);
    default:
        return E_INVALIDARG;
    }
}

HRESULT CVynSwitcherInput_v6_5_1::SetInt(uint32_t propertyId, int64_t value)
{
    // Of the four integer properties that GetInt knows, the current port type is the only one that
    // can be written. The value is cut to its low 32 bits for the target.
    if (propertyId == kVynInputPropertyCurrentExternalPortType_v6_5_1)
        return mTarget->SetCurrentExternalPortType(static_cast<uint32_t>(value));
    return E_INVALIDARG;
}

HRESULT CVynSwitcherInput_v6_5_1::GetInt(uint32_t propertyId, int64_t* value)
{
    if (!value)
        return E_POINTER;
    // A local copy of the pointer, which the lambdas below can capture by value; a member cannot
    // be captured by its name alone.
    IVynSwitcherInput* t = mTarget;
    switch (propertyId) {
    case kVynInputPropertyAvailableExternalPortTypes_v6_5_1:
        return GetZeroExtended(value, [t](uint32_t* v) { return t->GetAvailableExternalPortTypes(v); });
    case kVynInputPropertyAvailability_v6_5_1:
        return GetZeroExtended(value, [t](uint32_t* v) { return t->GetInputAvailability(v); });
    case kVynInputPropertyCurrentExternalPortType_v6_5_1:
        return GetZeroExtended(value, [t](uint32_t* v) { return t->GetCurrentExternalPortType(v); });
    case kVynInputPropertyPortType_v6_5_1:
        return GetZeroExtended(value, [t](uint32_t* v) { return t->GetPortType(v); });
    default:
        return E_INVALIDARG;
    }
}

HRESULT CVynSwitcherInput_v6_5_1::SetFloat(uint32_t, double) { return E_INVALIDARG; }

HRESULT CVynSwitcherInput_v6_5_1::GetFloat(uint32_t, double* value) { return value ? E_INVALIDARG : E_POINTER; }

HRESULT CVynSwitcherInput_v6_5_1::SetString(uint32_t propertyId, CFStringRef value)
{
    switch (propertyId) {
    case kVynInputPropertyShortName_v6_5_1:
        return mTarget->SetShortName(value);
    case kVynInputPropertyLongName_v6_5_1:
        return mTarget->SetLongName(value);
    default:
        return E_INVALIDARG;
    }
}

HRESULT CVynSwitcherInput_v6_5_1::GetString(uint32_t propertyId, CFStringRef* value)
{
    if (!value)
        return E_POINTER;
    switch (propertyId) {
    case kVynInputPropertyShortName_v6_5_1:
        return mTarget->GetShortName(value);
    case kVynInputPropertyLongName_v6_5_1:
        return mTarget->GetLongName(value);
    default:
        return E_INVALIDARG;
    }
}

// ---------------------------------------------------------------------------------------------
// Tessara input v7_5_2

CVynSwitcherInputTessara_v7_5_2::~CVynSwitcherInputTessara_v7_5_2()
{
    // Each entry owns the first reference of its proxies. The border proxy is null when the border
    // interface could not be obtained at registration.
    for (auto& entry : mMap) {
        entry.second.input->Release();
        if (entry.second.border)
            entry.second.border->Release();
    }
}

// Returns a border interface with a reference that the caller must release, or null if the target
// does not offer one. AddCallback and RemoveCallback ask anew each time rather than keeping the
// pointer.
IVynSwitcherTessaraBorder* CVynSwitcherInputTessara_v7_5_2::AcquireBorder()
{
    LPVOID border = nullptr;
    if (mTarget->QueryInterface(IID_IVynSwitcherTessaraBorder, &border) < 0)
        return nullptr;
    return static_cast<IVynSwitcherTessaraBorder*>(border);
}

HRESULT CVynSwitcherInputTessara_v7_5_2::AddCallback(IVynSwitcherInputTessaraCallback_v7_5_2* callback)
{
    if (!callback)
        return E_INVALIDARG;
    auto* inputProxy = new (std::nothrow) CVynSwitcherInputTessaraCallbackProxy_v7_5_2(callback);
    if (!inputProxy)
        return E_OUTOFMEMORY;
    // The input side is registered first and the border side second. The map entry is made only
    // after both steps went through, so a failure has to undo just what was done so far.
    HRESULT result = mTarget->AddCallback(inputProxy);
    if (result < 0) {
        inputProxy->Release();
        return result;
    }
    CVynSwitcherTessaraBorderCallbackProxy_v7_5_2* borderProxy = nullptr;
    // A target without a border is no error: borderProxy stays null and the callback receives
    // input events only.
    if (IVynSwitcherTessaraBorder* border = AcquireBorder()) {
        borderProxy = new (std::nothrow) CVynSwitcherTessaraBorderCallbackProxy_v7_5_2(callback);
        result = borderProxy ? border->AddCallback(borderProxy) : E_OUTOFMEMORY;
        border->Release();
        if (result < 0) {
            // Undoes the finished input registration, so a refused border or a lack of memory
            // leaves no half-registered callback. Both proxies are then released, and the first
            // error is what the caller gets.
            mTarget->RemoveCallback(inputProxy);
            inputProxy->Release();
            if (borderProxy)
                borderProxy->Release();
            return result;
        }
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mMap.emplace(callback, Entry{inputProxy, borderProxy}); // equal keys go after the existing ones
    return S_OK;
}

HRESULT CVynSwitcherInputTessara_v7_5_2::RemoveCallback(IVynSwitcherInputTessaraCallback_v7_5_2* callback)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mMap.find(callback); // the earliest registration
    if (!callback || it == mMap.end())
        return E_INVALIDARG;
    // Copied before the erase, which invalidates the iterator. The copy carries the entry's
    // references until they are released below.
    Entry entry = it->second;
    mMap.erase(it);
    HRESULT inputResult = mTarget->RemoveCallback(entry.input);
    HRESULT borderResult = S_OK;
    if (IVynSwitcherTessaraBorder* border = AcquireBorder()) {
        if (entry.border)
            borderResult = border->RemoveCallback(entry.border);
        border->Release();
    }
    // Released whatever the two removals returned, since the entry that owned these references is
    // already gone.
    entry.input->Release();
    if (entry.border)
        entry.border->Release();
    // An input failure takes precedence: if both removals fail, the caller sees the input's code
    // and the border's is dropped.
    if (inputResult < 0)
        return inputResult;
    return borderResult < 0 ? borderResult : S_OK;
}

// ---------------------------------------------------------------------------------------------
// Fly parameters

HRESULT VynGetOldKeyFrame(IVynSwitcherKeyFlyParameters* fly, uint32_t keyFrame, REFIID oldIid, LPVOID* out)
{
    // Two steps lead to an old key frame: fetch the current object for the frame, then ask it for
    // the old interface through QueryInterface. The old version is therefore found by the key
    // frame object itself.
    IVynSwitcherKeyFlyKeyFrameParameters* current = nullptr;
    HRESULT result = fly->GetKeyFrameParameters(keyFrame, &current);
    if (result < 0)
        return result;
    // Guards against a call that reports success but delivers no object, which the next line would
    // dereference.
    if (!current)
        return E_UNEXPECTED;
    result = current->QueryInterface(oldIid, out);
    // Drops the reference from GetKeyFrameParameters. On success the caller still holds the one
    // that QueryInterface added for *out, and on failure nothing is left over.
    current->Release();
    return result;
}

HRESULT CVynSwitcherKeyFlyParameters_v3_5::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    // The adapter answers for its own interface and for IUnknown, adding a reference before
    // handing itself out. Other ids go to the target, so a client holding this old interface can
    // still reach the rest of the object.
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherKeyFlyParameters_v3_5)) {
        AddRef();
        *out = static_cast<IVynSwitcherKeyFlyParameters_v3_5*>(this);
        return S_OK;
    }
    return mTarget->QueryInterface(iid, out);
}

// ---------------------------------------------------------------------------------------------
// Mix-effect block v7_5

CVynSwitcherMixEffectBlock_v7_5::~CVynSwitcherMixEffectBlock_v7_5()
{
    for (auto& entry : mMap)
        entry.second->Release();
}

HRESULT CVynSwitcherMixEffectBlock_v7_5::AddCallback(IVynSwitcherMixEffectBlockCallback_v7_5* callback)
{
    if (!callback)
        return E_INVALIDARG;
    auto* proxy = new (std::nothrow) CVynSwitcherMixEffectBlockCallback_v7_5(callback);
    if (!proxy)
        return E_OUTOFMEMORY;
    std::multimap<IVynSwitcherMixEffectBlockCallback_v7_5*, CVynSwitcherMixEffectBlockCallback_v7_5*>::iterator it;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Entered before the target is asked, with the lock released in between, so mMutex is not
        // held during the target's call. The price is the rollback below when the target refuses.
        it = mMap.emplace(callback, proxy); // the entry keeps the proxy's first reference
    }
    HRESULT result = mTarget->AddCallback(proxy);
    if (result < 0) {
        // A refused registration leaves no entry behind.
        std::lock_guard<std::mutex> lock(mMutex);
        // Searches by proxy instead of by callback, because several entries may share the callback
        // as key and only this call's entry must go. If a RemoveCallback has already taken it,
        // nothing matches and the reference is not dropped twice.
        for (auto e = mMap.begin(); e != mMap.end(); ++e)
            if (e->second == proxy) {
                mMap.erase(e);
                proxy->Release();
                break;
            }
    }
    return result;
}

HRESULT CVynSwitcherMixEffectBlock_v7_5::RemoveCallback(IVynSwitcherMixEffectBlockCallback_v7_5* callback)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mMap.find(callback); // the earliest registration
    if (!callback || it == mMap.end())
        return E_INVALIDARG;
    CVynSwitcherMixEffectBlockCallback_v7_5* proxy = it->second;
    mMap.erase(it);
    HRESULT result = mTarget->RemoveCallback(proxy);
    proxy->Release(); // the entry's reference goes even when the block refused the removal
    // A refusal by the block comes back as 1, which is not negative and so counts as success in an
    // HRESULT test. The entry has been removed by then in either case, and a second call for it
    // would give E_INVALIDARG.
    return result < 0 ? static_cast<HRESULT>(1) : S_OK;
}

HRESULT CVynSwitcherMixEffectBlock_v7_5::SetFlag(uint32_t propertyId, bool value)
{
    // Two of the six flags that GetFlag can read are writable; an id of one of the other four ends
    // in E_INVALIDARG here.
    switch (propertyId) {
    case kVynMixEffectBlockPropertyFadeToBlackFullyBlack_v7_5:
        return mTarget->SetFadeToBlackFullyBlack(value);
    case kVynMixEffectBlockPropertyPreviewTransition_v7_5:
        return mTarget->SetPreviewTransition(value);
    default:
        return E_INVALIDARG;
    }
}

HRESULT CVynSwitcherMixEffectBlock_v7_5::GetFlag(uint32_t propertyId, bool* value)
{
    if (!value)
        return E_POINTER;
    switch (propertyId) {
    case kVynMixEffectBlockPropertyFadeToBlackFullyBlack_v7_5:
        return mTarget->GetFadeToBlackFullyBlack(value);
    case kVynMixEffectBlockPropertyFadeToBlackInTransition_v7_5:
        return mTarget->GetFadeToBlackInTransition(value);
    case kVynMixEffectBlockPropertyInFadeToBlack_v7_5:
        return mTarget->GetInFadeToBlack(value);
    case kVynMixEffectBlockPropertyInTransition_v7_5:
        return mTarget->GetInTransition(value);
    case kVynMixEffectBlockPropertyPreviewLive_v7_5:
        return mTarget->GetPreviewLive(value);
    case kVynMixEffectBlockPropertyPreviewTransition_v7_5:
        return mTarget->GetPreviewTransition(value);
    default:
        return E_INVALIDARG;
    }
}

HRESULT CVynSwitcherMixEffectBlock_v7_5::SetInt(uint32_t propertyId, int64_t value)
{
    switch (propertyId) {
    case kVynMixEffectBlockPropertyFadeToBlackRate_v7_5:
        // The rate is 32 bits wide on the target, so it is narrowed, while the two input ids below
        // are passed as full 64-bit values.
        return mTarget->SetFadeToBlackRate(static_cast<uint32_t>(value));
    case kVynMixEffectBlockPropertyProgramInput_v7_5:
        return mTarget->SetProgramInput(value);
    case kVynMixEffectBlockPropertyPreviewInput_v7_5:
        return mTarget->SetPreviewInput(value);
    default:
        return E_INVALIDARG;
    }
}

HRESULT CVynSwitcherMixEffectBlock_v7_5::GetInt(uint32_t propertyId, int64_t* value)
{
    if (!value)
        return E_POINTER;
    IVynSwitcherMixEffectBlock* t = mTarget;
    switch (propertyId) {
    case kVynMixEffectBlockPropertyFadeToBlackFramesRemaining_v7_5:
        return GetZeroExtended(value, [t](uint32_t* v) { return t->GetFadeToBlackFramesRemaining(v); });
    case kVynMixEffectBlockPropertyFadeToBlackRate_v7_5:
        return GetZeroExtended(value, [t](uint32_t* v) { return t->GetFadeToBlackRate(v); });
    case kVynMixEffectBlockPropertyInputAvailabilityMask_v7_5:
        return GetZeroExtended(value, [t](uint32_t* v) { return t->GetInputAvailabilityMask(v); });
    case kVynMixEffectBlockPropertyTransitionFramesRemaining_v7_5:
        return GetZeroExtended(value, [t](uint32_t* v) { return t->GetTransitionFramesRemaining(v); });
    // Program and preview input are 64-bit on the target as well, so they are written straight to
    // the caller's variable. The four properties above are 32-bit and need widening.
    case kVynMixEffectBlockPropertyProgramInput_v7_5:
        return mTarget->GetProgramInput(value);
    case kVynMixEffectBlockPropertyPreviewInput_v7_5:
        return mTarget->GetPreviewInput(value);
    default:
        return E_INVALIDARG;
    }
}

HRESULT CVynSwitcherMixEffectBlock_v7_5::SetFloat(uint32_t propertyId, double value)
{
    // The transition position is the single floating-point property, and it can be both read and
    // written.
    if (propertyId == kVynMixEffectBlockPropertyTransitionPosition_v7_5)
        return mTarget->SetTransitionPosition(value);
    return E_INVALIDARG;
}

HRESULT CVynSwitcherMixEffectBlock_v7_5::GetFloat(uint32_t propertyId, double* value)
{
    if (!value)
        return E_POINTER;
    if (propertyId == kVynMixEffectBlockPropertyTransitionPosition_v7_5)
        return mTarget->GetTransitionPosition(value);
    return E_INVALIDARG;
}

HRESULT CVynSwitcherMixEffectBlock_v7_5::SetString(uint32_t, CFStringRef) { return E_INVALIDARG; }

HRESULT CVynSwitcherMixEffectBlock_v7_5::GetString(uint32_t, CFStringRef* value)
{
    // There are no string properties, yet a null pointer is still told apart from an unknown id.
    return value ? E_INVALIDARG : E_POINTER;
}

// ---------------------------------------------------------------------------------------------
// Multiview v7_5_2

namespace {
// Old layout constants and the numbers the current interface uses for them, read in both
// directions by GetLayout and SetLayout. The current side can hold other numbers too, and these
// have no old equivalent.
const struct {
    uint32_t old;
    uint32_t current;
} kLayouts[] = {
    {kVynMultiViewLayoutProgramBottom_v7_5_2, 3},
    {kVynMultiViewLayoutProgramRight_v7_5_2, 5},
    {kVynMultiViewLayoutProgramLeft_v7_5_2, 10},
    {kVynMultiViewLayoutProgramTop_v7_5_2, 12},
};
} // namespace

HRESULT CVynSwitcherMultiView_v7_5_2::GetLayout(uint32_t* layout)
{
    uint32_t current = 0;
    // A null layout is handed on as null, leaving the verdict to the target. Should the target
    // accept it, current is still 0, which no row contains, so the loop never writes through the
    // null pointer.
    HRESULT result = mTarget->GetLayout(layout ? &current : nullptr);
    if (result < 0)
        return result;
    for (const auto& l : kLayouts)
        if (l.current == current) {
            *layout = l.old;
            return result;
        }
    // Reached when the current layout has no old name. A current value of 5 reads as ProgramRight,
    // whereas 0 or 15 ends here with *layout unchanged.
    return E_FAIL;
}

HRESULT CVynSwitcherMultiView_v7_5_2::SetLayout(uint32_t layout)
{
    // ProgramTop, for example, is sent as 12. A code outside the table is rejected without calling
    // the target.
    for (const auto& l : kLayouts)
        if (l.old == layout)
            return mTarget->SetLayout(l.current);
    return E_INVALIDARG;
}

HRESULT CVynSwitcherMultiView_v7_5_2::GetSafeAreaEnabled(bool* enabled)
{
    if (!enabled)
        return E_POINTER;
    // The old interface has one switch for the whole multiview, the current one has a setting per
    // window. The answer is true as soon as one window that supports the safe area has it on, so
    // with windows off, on, off the scan stops at the second.
    uint32_t count = 0;
    HRESULT result = mTarget->GetWindowCount(&count);
    if (result < 0)
        return result;
    for (uint32_t window = 0; window < count; ++window) {
        bool supported = false;
        // A failed support query counts as no support, so that window is skipped and does not fail
        // the whole call.
        if (mTarget->CurrentInputSupportsSafeArea(window, &supported) < 0 || !supported)
            continue;
        bool on = false;
        result = mTarget->GetSafeAreaEnabled(window, &on);
        if (result < 0)
            return result;
        if (on) {
            *enabled = true;
            return S_OK;
        }
    }
    *enabled = false;
    // Also the result when there are no windows, or when none of them supports a safe area.
    return S_OK;
}

HRESULT CVynSwitcherMultiView_v7_5_2::SetSafeAreaEnabled(bool enabled)
{
    // Asked first, so that a multiview which cannot toggle the safe area fails with E_FAIL before
    // a window is changed.
    bool canToggle = false;
    HRESULT result = mTarget->CanToggleSafeAreaEnabled(&canToggle);
    if (result < 0)
        return result;
    if (!canToggle)
        return E_FAIL;
    uint32_t count = 0;
    result = mTarget->GetWindowCount(&count);
    if (result < 0)
        return result;
    for (uint32_t window = 0; window < count; ++window) {
        bool supported = false;
        if (mTarget->CurrentInputSupportsSafeArea(window, &supported) < 0 || !supported)
            continue;
        // Applies the one old switch to every window that supports it. The first error ends the
        // loop, and windows handled before it keep their new setting: if window 2 fails, windows 0
        // and 1 have already been set.
        result = mTarget->SetSafeAreaEnabled(window, enabled);
        if (result < 0)
            return result;
    }
    return S_OK;
}
