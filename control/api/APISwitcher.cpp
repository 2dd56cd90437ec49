/*
 * Turns switcher events into Qt signals and gives callers direct reads and settings on the same
 * bound interface. Notify picks the getter that belongs to an event code, reads the current value
 * and emits it only if the read succeeds; flush replays most of these codes. Values such as the
 * network interfaces and the product id live on IVynSwitcherPrivate, which is queried anew for
 * each use. The methods of APISwitcher return false when unbound, and the setters emit nothing
 * themselves.
 */
#include "APISwitcher.h"

#include "COMPtr.h"
#include "VynCommonQt.h"
#include "VynSwitcherPrivate.h"

namespace {

// Asks the switcher for its second interface. The result is empty when the query fails, so callers
// test it before use; the COMPtr holds the reference for as long as the caller keeps it.
COMPtr<IVynSwitcherPrivate> privateInterface(IVynSwitcher* switcher)
{
    COMPtr<IVynSwitcherPrivate> p;
    p.queryFrom(switcher, IID_IVynSwitcherPrivate);
    return p;
}

} // namespace

// ---- APISwitcherCallback -------------------------------------------------------------------

void APISwitcherCallback::registerMetaTypes()
{
    APIMetaTypes::registerAll();
}

APISwitcherCallback::APISwitcherCallback(QObject* parent) : APICallback(parent) { registerMetaTypes(); }

APISwitcherCallback::APISwitcherCallback(IVynSwitcher* switcher, QObject* parent) : APICallback(parent)
{
    registerMetaTypes();
    // Binding comes after the registration, so no signal can leave with an argument type Qt does
    // not know yet.
    setInterface(switcher);
}

APISwitcherCallback::~APISwitcherCallback() { unbind(); }

// coreVideoMode matters only to "sedV" and "semv"; the other codes ignore it.
HRESULT APISwitcherCallback::Notify(uint32_t eventType, uint32_t coreVideoMode)
{
    IVynSwitcher* s = interface;
    if (!s)
        return 0;
    switch (eventType) {
    case VynFourCC("sevd"): {
        uint32_t v = 0;
        if (apiOnSuccess(s->GetVideoMode(&v)))
            emit videoModeChanged(v);
        break;
    }
    case VynFourCC("semd"): {
        uint32_t v = 0;
        if (apiOnSuccess(s->GetMethodForDownConvertedSD(&v)))
            emit methodForDownConvertedSDChanged(v);
        break;
    }
    case VynFourCC("sedV"): {
        uint32_t v = 0;
        // The value exists per core video mode, so the signal carries both. With coreVideoMode 5,
        // for instance, the getter is asked about 5 and the signal is emitted as (5, v).
        if (apiOnSuccess(s->GetDownConvertedHDVideoMode(coreVideoMode, &v)))
            emit downConvertedHDVideoModeChanged(coreVideoMode, v);
        break;
    }
    case VynFourCC("semv"): {
        uint32_t v = 0;
        if (apiOnSuccess(s->GetMultiViewVideoMode(coreVideoMode, &v)))
            emit multiViewVideoModeChanged(coreVideoMode, v);
        break;
    }
    case VynFourCC("se3g"): {
        uint32_t v = 0;
        if (apiOnSuccess(s->Get3GSDIOutputLevel(&v)))
            emit sdi3GOutputLevelChanged(v);
        break;
    }
    case VynFourCC("setc"): {
        uint8_t h = 0, m = 0, sec = 0, f = 0;
        bool drop = false;
        // The parts are read in one call, so the signal never mixes two moments.
        if (apiOnZero(s->GetTimeCode(&h, &m, &sec, &f, &drop)))
            emit timecodeChanged(h, m, sec, f, drop);
        break;
    }
    case VynFourCC("tclc"): {
        bool v = false;
        if (apiOnSuccess(s->GetTimeCodeLocked(&v)))
            emit timecodeLockedChanged(v);
        break;
    }
    case VynFourCC("tcmc"): {
        uint32_t v = 0;
        if (apiOnSuccess(s->GetTimeCodeMode(&v)))
            emit timecodeModeChanged(v);
        break;
    }
    case VynFourCC("sscc"): {
        bool v = false;
        if (apiOnZero(s->GetTessaraCascade(&v)))
            emit tessaraCascadeChanged(v);
        break;
    }
    // Both codes share the support test: if the switcher lacks auto video mode, or the question
    // itself fails, nothing is emitted. After it, "aivm" reads the setting and "avmd" reads the
    // detected flag.
    case VynFourCC("aivm"):
    case VynFourCC("avmd"): {
        bool supported = false;
        if (!apiOnSuccess(s->DoesSupportAutoVideoMode(&supported)) || !supported)
            break;
        bool v = false;
        if (eventType == VynFourCC("aivm")) {
            if (apiOnSuccess(s->GetAutoVideoMode(&v)))
                emit autoVideoModeChanged(v);
        } else if (apiOnSuccess(s->GetAutoVideoModeDetected(&v))) {
            emit autoVideoModeDetectedChanged(v);
        }
        break;
    }
    case VynFourCC("acic"):
    case VynFourCC("dnic"):
    case VynFourCC("snic"): {
        // Keeps its reference until the end of this case. The braces around the case are required,
        // as a jump to a later label may not skip the initialisation of p.
        COMPtr<IVynSwitcherPrivate> p = privateInterface(s);
        if (!p)
            break;
        uint32_t v = 0;
        if (eventType == VynFourCC("acic")) {
            if (apiOnSuccess(p->GetActiveNetworkInterfaces(&v)))
                emit activeNetworkInterfacesChanged(v);
        } else if (eventType == VynFourCC("dnic")) {
            if (apiOnSuccess(p->GetDefaultNetworkInterface(&v)))
                emit defaultNetworkInterfaceChanged(v);
        } else if (apiOnSuccess(p->GetStreamingNetworkInterface(&v))) {
            emit streamingNetworkInterfaceChanged(v);
        }
        break;
    }
    // Carries no value, so there is nothing to read before emitting.
    case VynFourCC("sedi"):
        emit disconnected();
        break;
    default:
        break;
    }
    return 0;
}

void APISwitcherCallback::flush()
{
    if (!interface)
        return;
    // "sedV" and "semv" are absent because their answer depends on a core video mode that flush
    // does not have, and "sedi" because it reports an event and not a state: replaying it would
    // announce a disconnection. The 0 is a filler that none of the listed codes reads.
    for (uint32_t code : {VynFourCC("sevd"), VynFourCC("semd"), VynFourCC("se3g"), VynFourCC("setc"),
                          VynFourCC("tclc"), VynFourCC("tcmc"), VynFourCC("sscc"), VynFourCC("aivm"),
                          VynFourCC("avmd"), VynFourCC("acic"), VynFourCC("dnic"), VynFourCC("snic")})
        Notify(code, 0);
}

// ---- APISwitcher ---------------------------------------------------------------------------

APISwitcher::APISwitcher(QObject* parent) : APISwitcherCallback(parent) {}

// The base destructor unbinds once more, so unbind must accept being called on an already unbound
// wrapper.
APISwitcher::~APISwitcher() { unbind(); }

// The library writes straight into the caller's variable, so use mode only after true. unsigned
// has to remain the same type as uint32_t for the pointer to fit.
bool APISwitcher::getVideoMode(unsigned& mode) { return interface && apiOnSuccess(interface->GetVideoMode(&mode)); }

bool APISwitcher::getMethodForDownConvertedSD(unsigned& method)
{
    return interface && apiOnSuccess(interface->GetMethodForDownConvertedSD(&method));
}

bool APISwitcher::getMultiViewVideoMode(unsigned coreVideoMode, unsigned& mode)
{
    return interface && apiOnSuccess(interface->GetMultiViewVideoMode(coreVideoMode, &mode));
}

bool APISwitcher::getDownConvertedHDVideoMode(unsigned coreVideoMode, unsigned& mode)
{
    return interface && apiOnSuccess(interface->GetDownConvertedHDVideoMode(coreVideoMode, &mode));
}

bool APISwitcher::get3GSDIOutputLevel(unsigned& level)
{
    return interface && apiOnSuccess(interface->Get3GSDIOutputLevel(&level));
}

bool APISwitcher::getTimecode(unsigned char& hours, unsigned char& minutes, unsigned char& seconds,
                              unsigned char& frames, bool& dropFrame)
{
    if (!interface)
        return false;
    // dropFrame is assigned only on success, while the four numbers are passed to the library
    // directly; rely on them only after true.
    bool drop = false;
    if (!apiOnZero(interface->GetTimeCode(&hours, &minutes, &seconds, &frames, &drop)))
        return false;
    dropFrame = drop;
    return true;
}

bool APISwitcher::setTimeCode(unsigned char hours, unsigned char minutes, unsigned char seconds, unsigned char frames)
{
    return interface && apiOnSuccess(interface->SetTimeCode(hours, minutes, seconds, frames));
}

// Returns no time code, only whether the request was accepted; getTimecode does the reading.
bool APISwitcher::requestTimeCode() { return interface && apiOnSuccess(interface->RequestTimeCode()); }

bool APISwitcher::getTimecodeLocked(bool& locked)
{
    if (!interface)
        return false;
    // The local keeps locked unchanged when the read fails.
    bool v = false;
    if (!apiOnSuccess(interface->GetTimeCodeLocked(&v)))
        return false;
    locked = v;
    return true;
}

bool APISwitcher::getTimecodeMode(unsigned& mode) { return interface && apiOnZero(interface->GetTimeCodeMode(&mode)); }

bool APISwitcher::setTimeCodeMode(unsigned mode) { return interface && apiOnSuccess(interface->SetTimeCodeMode(mode)); }

bool APISwitcher::getTessaraCascade(bool& cascade)
{
    if (!interface)
        return false;
    bool v = false;
    if (!apiOnZero(interface->GetTessaraCascade(&v)))
        return false;
    cascade = v;
    return true;
}

bool APISwitcher::getProductName(QString& name)
{
    if (!interface)
        return false;
    CFStringRef s = nullptr;
    const bool ok = apiOnSuccess(interface->GetProductName(&s));
    if (ok)
        VynstringToQString(s, name);
    // Runs on failure too, in case a string was handed over anyway. name is written only on
    // success and does not depend on s afterwards.
    if (s)
        CFRelease(s);
    return ok;
}

bool APISwitcher::getProductId(unsigned& id)
{
    if (!interface)
        return false;
    COMPtr<IVynSwitcherPrivate> p = privateInterface(interface);
    // An empty p gives false before the call, so a switcher without the private interface is
    // reported like a failed read.
    return p && apiOnSuccess(p->GetProductId(&id));
}

// Walks a fresh iterator from the start on each call, so index n costs n + 1 calls of Next. On
// false, *block is not written.
bool APISwitcher::getMixEffectBlockByIndex(unsigned index, IVynSwitcherMixEffectBlock** block)
{
    if (!interface || !block)
        return false;
    COMPtr<IVynSwitcherMixEffectBlockIterator> it;
    // Tests the pointer as well as the result, since the loop below dereferences it at once.
    if (interface->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, it.outVoid()) != S_OK || !it)
        return false;
    COMPtr<IVynSwitcherMixEffectBlock> current;
    for (;;) {
        // Compares with S_OK and not just for success: COM iterators report the end with S_FALSE,
        // which counts as a success code. An index past the end therefore ends here with false.
        if (it->Next(current.out()) != S_OK)
            return false;
        // For index 2 the first two blocks are passed over, counting 2, 1, 0, and the third is
        // returned. detach gives up the reference without releasing it, so the caller owns the
        // block and must release it.
        if (index == 0) {
            *block = current.detach();
            return true;
        }
        --index;
    }
}

// Only asks about the mode; nothing is switched. required is set on success alone, so false as the
// return value means "unknown", not "no reconfiguration needed".
bool APISwitcher::doesVideoModeChangeRequireReconfig(unsigned mode, bool& required)
{
    if (!interface)
        return false;
    bool v = false;
    if (!apiOnSuccess(interface->DoesVideoModeChangeRequireReconfiguration(mode, &v)))
        return false;
    required = v;
    return true;
}

bool APISwitcher::setTimeOfDay(unsigned time, int offset)
{
    if (!interface)
        return false;
    // p lives until the function returns, which keeps the private interface valid during the call.
    COMPtr<IVynSwitcherPrivate> p = privateInterface(interface);
    return p && apiOnSuccess(p->SetTimeOfDay(time, offset));
}

bool APISwitcher::getActiveNetworkInterfaces(unsigned& interfaces)
{
    if (!interface)
        return false;
    COMPtr<IVynSwitcherPrivate> p = privateInterface(interface);
    // interfaces is written by the library itself and is meaningful only when this returns true.
    return p && apiOnSuccess(p->GetActiveNetworkInterfaces(&interfaces));
}

bool APISwitcher::getDefaultNetworkInterface(unsigned& value)
{
    if (!interface)
        return false;
    COMPtr<IVynSwitcherPrivate> p = privateInterface(interface);
    return p && apiOnSuccess(p->GetDefaultNetworkInterface(&value));
}

bool APISwitcher::getStreamingNetworkInterface(unsigned& value)
{
    if (!interface)
        return false;
    COMPtr<IVynSwitcherPrivate> p = privateInterface(interface);
    return p && apiOnSuccess(p->GetStreamingNetworkInterface(&value));
}

namespace {
// Shared read for the three auto video mode getters: it checks the binding, reads into a local and
// copies it to out only on success, so a failed read leaves the caller's flag alone.
template <class Call>
bool readBool(IVynSwitcher* s, bool& out, Call call)
{
    if (!s)
        return false;
    bool v = false;
    if (!apiOnZero(call(s, &v)))
        return false;
    out = v;
    return true;
}
} // namespace

bool APISwitcher::doesSupportAutoVideoMode(bool& supported)
{
    // The lambda captures nothing; it gets the switcher from readBool, which has already ruled out
    // null.
    return readBool(interface, supported, [](IVynSwitcher* s, bool* v) { return s->DoesSupportAutoVideoMode(v); });
}

bool APISwitcher::getAutoVideoMode(bool& enabled)
{
    return readBool(interface, enabled, [](IVynSwitcher* s, bool* v) { return s->GetAutoVideoMode(v); });
}

bool APISwitcher::getAutoVideoModeDetected(bool& detected)
{
    return readBool(interface, detected, [](IVynSwitcher* s, bool* v) { return s->GetAutoVideoModeDetected(v); });
}

bool APISwitcher::suspendStreaming(unsigned value) { return interface && apiOnZero(interface->SuspendStreaming(value)); }

bool APISwitcher::allowStreamingToResume() { return interface && apiOnZero(interface->AllowStreamingToResume()); }

bool APISwitcher::setVideoMode(VynSwitcherVideoMode mode)
{
    // True says the switcher took the call. Listeners hear of a new mode through Notify with
    // "sevd", not from here.
    return interface && apiOnSuccess(interface->SetVideoMode(mode));
}

bool APISwitcher::setMethodForDownConvertedSD(VynSwitcherDownConversionMethod method)
{
    return interface && apiOnSuccess(interface->SetMethodForDownConvertedSD(method));
}

// The core mode selects which entry is changed and the second argument is its new value. Both have
// the same type, so a swapped pair compiles; setDownConvertedHDVideoMode uses the same order.
bool APISwitcher::setMultiViewVideoMode(VynSwitcherVideoMode coreVideoMode, VynSwitcherVideoMode multiViewVideoMode)
{
    return interface && apiOnSuccess(interface->SetMultiViewVideoMode(coreVideoMode, multiViewVideoMode));
}

bool APISwitcher::setDownConvertedHDVideoMode(VynSwitcherVideoMode coreVideoMode,
                                              VynSwitcherVideoMode downConvertedHDVideoMode)
{
    return interface && apiOnSuccess(interface->SetDownConvertedHDVideoMode(coreVideoMode, downConvertedHDVideoMode));
}

bool APISwitcher::set3GSDIOutputLevel(VynSwitcher3GSDIOutputLevel level)
{
    return interface && apiOnSuccess(interface->Set3GSDIOutputLevel(level));
}

bool APISwitcher::setTessaraCascade(bool cascade) { return interface && apiOnZero(interface->SetTessaraCascade(cascade)); }

// Does not test for support first; doesSupportAutoVideoMode answers that for the caller.
bool APISwitcher::setAutoVideoMode(bool enabled) { return interface && apiOnZero(interface->SetAutoVideoMode(enabled)); }
