/*
 * Turns the switcher's audio effect callbacks into Qt signals, and getter and slot calls into
 * calls on the switcher's interfaces. Each effect has a callback class, whose Notify maps an event
 * code to a getter and a signal, and a derived class that adds getters and setters over the same
 * interface pointer. An event carries only its code, so the new value is read back from the
 * interface; meter levels arrive as arrays and go straight out as signals. flush runs Notify for
 * the codes of its class, which gives a listener connected late the current state.
 */
#include "APIAudioVeltrixEffects.h"

#include "APIAudioSupport.h"
#include "APIRows.h"

// For callback classes whose signals carry types that need registering. Registration comes before
// setInterface, so the types are known by the time the object is attached and events can start.
// Base can be given as plain APICallback: inside a class derived from that template, the name
// stands for the exact specialisation it derives from.
#define API_AUDIO_CONSTRUCTORS(Class, Base, I)                                                                 \
    Class::Class(QObject* parent) : Base(parent) { registerMetaTypes(); }                                     \
    Class::Class(I* iface, QObject* parent) : Base(parent)                                                    \
    {                                                                                                          \
        registerMetaTypes();                                                                                   \
        setInterface(iface);                                                                                   \
    }                                                                                                          \
    Class::~Class() { unbind(); }

// The base constructor gets only the parent and the interface is attached in the derived body, so
// setInterface runs once, when virtual calls already reach the derived class. Nothing is
// registered here, as a base that needs it has done so by then. The destructor unbinds before the
// derived part is gone and the base destructor unbinds again, so unbind has to bear a second call.
#define API_AUDIO_DERIVED_CONSTRUCTORS(Class, Base, I)                                                         \
    Class::Class(QObject* parent) : Base(parent) {}                                                           \
    Class::Class(I* iface, QObject* parent) : Base(parent) { setInterface(iface); }                           \
    Class::~Class() { unbind(); }

// ---- Equaliser -----------------------------------------------------------------------------

APIVeltrixAudioEqualiserCallback::APIVeltrixAudioEqualiserCallback(QObject* parent) : APICallback(parent) {}

// API_AUDIO_CONSTRUCTORS does not fit this class, which has no registerMetaTypes: its signals
// carry double and bool, types Qt already knows.
APIVeltrixAudioEqualiserCallback::APIVeltrixAudioEqualiserCallback(IVynSwitcherVeltrixAudioEqualizer* equaliser,
                                                                   QObject* parent)
    : APICallback(parent)
{
    setInterface(equaliser);
}

APIVeltrixAudioEqualiserCallback::~APIVeltrixAudioEqualiserCallback() { unbind(); }

// Unknown codes and an unset interface both end in 0, the HRESULT for success, so the caller gets
// no error for an event this class ignores.
HRESULT APIVeltrixAudioEqualiserCallback::Notify(uint32_t eventType)
{
    IVynSwitcherVeltrixAudioEqualizer* e = interface;
    if (!e)
        return 0;
    switch (eventType) {
    // A case label must be a constant expression, so VynFourCC has to stay constexpr. The codes
    // have meaning only per interface: ganC leads to makeUpGainChanged here and to gainChanged in
    // the band.
    case VynFourCC("ganC"):
        API_ROW(apiOnSuccess, double, e->GetGain, makeUpGainChanged);
        break;
    case VynFourCC("enbC"):
        API_ROW(apiOnSuccess, bool, e->GetEnabled, enabledChanged);
        break;
    default:
        break;
    }
    return 0;
}

// Reads the current gain and enabled state as if both events had just arrived. It calls Notify
// directly, so the signals are emitted on the thread that calls flush.
void APIVeltrixAudioEqualiserCallback::flush()
{
    if (!interface)
        return;
    Notify(VynFourCC("ganC"));
    Notify(VynFourCC("enbC"));
}

API_AUDIO_DERIVED_CONSTRUCTORS(APIVeltrixAudioEqualiser, APIVeltrixAudioEqualiserCallback, IVynSwitcherVeltrixAudioEqualizer)

using VEQ = IVynSwitcherVeltrixAudioEqualizer;

// The getters and slots of this class do not test the interface themselves; they hand it to the
// helper, null or not, and the helper's bool is the result.
bool APIVeltrixAudioEqualiser::getEnabled(bool& enabled) { return apiGetCopied(interface, &VEQ::GetEnabled, enabled); }
bool APIVeltrixAudioEqualiser::getMakeUpGain(double& gain) { return apiGetCopied(interface, &VEQ::GetGain, gain); }
bool APIVeltrixAudioEqualiser::setGain(double gain) { return apiSet(interface, &VEQ::SetGain, gain); }
bool APIVeltrixAudioEqualiser::setEnabled(bool enabled) { return apiSet(interface, &VEQ::SetEnabled, enabled); }
// Reset takes no value, so apiSet gets just the interface and the method. The wrapper keeps no
// copy of the settings, so there is nothing to clear on this side.
bool APIVeltrixAudioEqualiser::reset() { return apiSet(interface, &VEQ::Reset); }

// ---- Equaliser band ------------------------------------------------------------------------

void APIVeltrixAudioEqualiserBandCallback::registerMetaTypes()
{
    // The band's signals carry shape and frequency range types from the switcher's API, and a
    // queued connection can only copy arguments whose types are registered. This runs for every
    // object built, so repeated registration has to be harmless.
    APIMetaTypes::registerAll();
}

API_AUDIO_CONSTRUCTORS(APIVeltrixAudioEqualiserBandCallback, APICallback, IVynSwitcherVeltrixAudioEqualizerBand)

HRESULT APIVeltrixAudioEqualiserBandCallback::Notify(uint32_t eventType)
{
    IVynSwitcherVeltrixAudioEqualizerBand* b = interface;
    if (!b)
        return 0;
    // A code added here also needs an entry in flush, or its value will be missing from the
    // replay; both now cover the same six codes.
    switch (eventType) {
    case VynFourCC("enbC"):
        API_ROW(apiOnSuccess, bool, b->GetEnabled, enabledChanged);
        break;
    // The shape is read as a plain uint32_t, though the signal declares the shape type; the
    // frequency range below is handled the same way.
    case VynFourCC("shpC"):
        API_ROW(apiOnSuccess, uint32_t, b->GetShape, shapeChanged);
        break;
    case VynFourCC("fqrC"):
        API_ROW(apiOnSuccess, uint32_t, b->GetFrequencyRange, frequencyRangeChanged);
        break;
    case VynFourCC("frqC"):
        API_ROW(apiOnSuccess, uint32_t, b->GetFrequency, frequencyChanged);
        break;
    case VynFourCC("ganC"):
        API_ROW(apiOnSuccess, double, b->GetGain, gainChanged);
        break;
    case VynFourCC("qftC"):
        API_ROW(apiOnSuccess, double, b->GetQFactor, qFactorChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APIVeltrixAudioEqualiserBandCallback::flush()
{
    if (!interface)
        return;
    // The replay follows the list order, so shape and frequency range are signalled before the
    // frequency, gain and Q factor. Results of Notify are dropped, and one value that can't be
    // read does not stop the rest.
    for (uint32_t code :
         {VynFourCC("enbC"), VynFourCC("shpC"), VynFourCC("fqrC"), VynFourCC("frqC"), VynFourCC("ganC"), VynFourCC("qftC")})
        Notify(code);
}

// The band's own constructors register too (they are the ones the band's users build).
APIVeltrixAudioEqualiserBand::APIVeltrixAudioEqualiserBand(QObject* parent) : APIVeltrixAudioEqualiserBandCallback(parent)
{
    // The base constructor has already registered once by now, so this is a second call for the
    // same object.
    registerMetaTypes();
}

// Only the parent goes to the base. Passing the band there as well would attach the interface
// twice, the first time while the object is still just a callback class.
APIVeltrixAudioEqualiserBand::APIVeltrixAudioEqualiserBand(IVynSwitcherVeltrixAudioEqualizerBand* band, QObject* parent)
    : APIVeltrixAudioEqualiserBandCallback(parent)
{
    registerMetaTypes();
    setInterface(band);
}

APIVeltrixAudioEqualiserBand::~APIVeltrixAudioEqualiserBand() { unbind(); }

using VEB = IVynSwitcherVeltrixAudioEqualizerBand;

// The one getter of the band that uses apiGetCopied, which reads through a local; its other
// getters with a single result use apiGet.
bool APIVeltrixAudioEqualiserBand::getEnabled(bool& enabled) { return apiGetCopied(interface, &VEB::GetEnabled, enabled); }
bool APIVeltrixAudioEqualiserBand::getSupportedShapes(unsigned int& shapes) { return apiGet(interface, &VEB::GetSupportedShapes, shapes); }
bool APIVeltrixAudioEqualiserBand::getShape(unsigned int& shape) { return apiGet(interface, &VEB::GetShape, shape); }
bool APIVeltrixAudioEqualiserBand::getSupportedFrequencyRanges(unsigned int& ranges)
{
    return apiGet(interface, &VEB::GetSupportedFrequencyRanges, ranges);
}
bool APIVeltrixAudioEqualiserBand::getFrequencyRange(unsigned int& range) { return apiGet(interface, &VEB::GetFrequencyRange, range); }
// The call takes an input and fills two results, so it bypasses the single-value helpers and tests
// the interface itself. Without an interface it returns false at once and leaves minimum and
// maximum as the caller set them.
bool APIVeltrixAudioEqualiserBand::getFrequencyRangeMinMax(unsigned int range, unsigned int& minimum, unsigned int& maximum)
{
    return interface && apiOnSuccess(interface->GetFrequencyRangeMinMax(range, &minimum, &maximum));
}
bool APIVeltrixAudioEqualiserBand::getFrequency(unsigned int& frequency) { return apiGet(interface, &VEB::GetFrequency, frequency); }
bool APIVeltrixAudioEqualiserBand::getGain(double& gain) { return apiGet(interface, &VEB::GetGain, gain); }
bool APIVeltrixAudioEqualiserBand::getQFactor(double& qFactor) { return apiGet(interface, &VEB::GetQFactor, qFactor); }
bool APIVeltrixAudioEqualiserBand::setEnabled(bool enabled) { return apiSet(interface, &VEB::SetEnabled, enabled); }
bool APIVeltrixAudioEqualiserBand::setShape(VynSwitcherVeltrixAudioEqualizerBandShape shape) { return apiSet(interface, &VEB::SetShape, shape); }
bool APIVeltrixAudioEqualiserBand::setFrequencyRange(VynSwitcherVeltrixAudioEqualizerBandFrequencyRange range)
{
    return apiSet(interface, &VEB::SetFrequencyRange, range);
}
// The value is passed on as given, with no check here against the limits from
// getFrequencyRangeMinMax; the same goes for the gain and Q factor slots.
bool APIVeltrixAudioEqualiserBand::setFrequency(uint32_t freq) { return apiSet(interface, &VEB::SetFrequency, freq); }
bool APIVeltrixAudioEqualiserBand::setGain(double gain) { return apiSet(interface, &VEB::SetGain, gain); }
bool APIVeltrixAudioEqualiserBand::setQFactor(double value) { return apiSet(interface, &VEB::SetQFactor, value); }
bool APIVeltrixAudioEqualiserBand::reset() { return apiSet(interface, &VEB::Reset); }

// ---- Dynamics processor --------------------------------------------------------------------

void APIVeltrixAudioDynamicsCallback::registerMetaTypes() { apiRegisterMeterVector(); }

API_AUDIO_CONSTRUCTORS(APIVeltrixAudioDynamicsCallback, APICallback, IVynSwitcherVeltrixAudioDynamicsProcessor)

HRESULT APIVeltrixAudioDynamicsCallback::Notify(uint32_t eventType)
{
    // The row is the whole body of the if, so API_ROW has to expand to a single statement. Any
    // other code falls through to the return and emits nothing.
    if (interface && eventType == VynFourCC("mugC"))
        API_ROW(apiOnSuccess, double, interface->GetMakeupGain, makeUpGainChanged);
    return 0;
}

// Needs no interface test, as everything it emits comes from the arguments. Each array has its own
// count, so levels and peaks may differ in length.
HRESULT APIVeltrixAudioDynamicsCallback::InputLevelNotification(uint32_t numLevels, const double* levels,
                                                                uint32_t numPeakLevels, const double* peakLevels)
{
    // The signal carries vectors rather than the raw pointers, because a queued slot runs after
    // this call has returned, when the caller's arrays may no longer exist.
    emit inputLevelNotification(apiMeterValues(numLevels, levels), apiMeterValues(numPeakLevels, peakLevels));
    return 0;
}

HRESULT APIVeltrixAudioDynamicsCallback::OutputLevelNotification(uint32_t numLevels, const double* levels,
                                                                 uint32_t numPeakLevels, const double* peakLevels)
{
    emit outputLevelNotification(apiMeterValues(numLevels, levels), apiMeterValues(numPeakLevels, peakLevels));
    return 0;
}

// Only the make-up gain can be replayed. Levels are not kept anywhere in this class, so a new
// listener has to wait for the next level notification.
void APIVeltrixAudioDynamicsCallback::flush()
{
    if (interface)
        Notify(VynFourCC("mugC"));
}

API_AUDIO_DERIVED_CONSTRUCTORS(APIVeltrixAudioDynamics, APIVeltrixAudioDynamicsCallback,
                               IVynSwitcherVeltrixAudioDynamicsProcessor)

bool APIVeltrixAudioDynamics::getMakeupGain(double& gain)
{
    return apiGetCopied(interface, &IVynSwitcherVeltrixAudioDynamicsProcessor::GetMakeupGain, gain);
}

// Works like a COM interface query: iid selects the processor and its pointer is written to
// processor. Without an interface the result is false and *processor is not written, so the caller
// should look at the pointer only after true.
bool APIVeltrixAudioDynamics::getProcessor(CFUUIDBytes iid, void** processor)
{
    return interface && apiOnSuccess(interface->GetProcessor(iid, processor));
}

bool APIVeltrixAudioDynamics::setMakeupGain(double gain)
{
    return apiSet(interface, &IVynSwitcherVeltrixAudioDynamicsProcessor::SetMakeupGain, gain);
}

bool APIVeltrixAudioDynamics::reset() { return apiSet(interface, &IVynSwitcherVeltrixAudioDynamicsProcessor::Reset); }

// ---- Compressor, limiter, expander ---------------------------------------------------------

// Rows and replay entries the three processors share.
#define API_PROCESSOR_ROW(code, Type, getter, signal)                                                          \
    case VynFourCC(code):                                                                                      \
        API_ROW(apiOnSuccess, Type, p->getter, signal);                                                        \
        break;

// Supplies the level signal and the type registration together, since the QVector<double> in that
// signal is what has to be registered. Both are full definitions, so uses of the macro take no
// semicolon.
#define API_PROCESSOR_METERS(Class)                                                                            \
    HRESULT Class::GainReductionLevelNotification(uint32_t numLevels, const double* levels)                   \
    {                                                                                                          \
        emit gainReductionLevelNotification(apiMeterValues(numLevels, levels));                                \
        return 0;                                                                                              \
    }                                                                                                          \
    void Class::registerMetaTypes() { apiRegisterMeterVector(); }

// Getter (through a local) and slot of one parameter.
#define API_PROCESSOR_PARAMETER(Class, I, Type, name, Name)                                                    \
    bool Class::get##Name(Type& name) { return apiGetCopied(interface, &I::Get##Name, name); }                \
    bool Class::set##Name(Type name) { return apiSet(interface, &I::Set##Name, name); }

HRESULT APIVeltrixAudioCompressorCallback::Notify(uint32_t eventType)
{
    // The name p is fixed: API_PROCESSOR_ROW expands to calls on p, so renaming this local breaks
    // the rows.
    IVynSwitcherVeltrixAudioCompressor* p = interface;
    if (!p)
        return 0;
    switch (eventType) {
        // With thrC, the row below becomes a case that reads p->GetThreshold into a double for
        // thresholdChanged and then breaks. The break is part of the macro, so rows can be
        // reordered or added without falling into each other.
        API_PROCESSOR_ROW("enbC", bool, GetEnabled, enabledChanged)
        API_PROCESSOR_ROW("thrC", double, GetThreshold, thresholdChanged)
        API_PROCESSOR_ROW("rtoC", double, GetRatio, ratioChanged)
        API_PROCESSOR_ROW("atkC", double, GetAttack, attackChanged)
        API_PROCESSOR_ROW("hldC", double, GetHold, holdChanged)
        API_PROCESSOR_ROW("rlsC", double, GetRelease, releaseChanged)
    default:
        break;
    }
    return 0;
}

void APIVeltrixAudioCompressorCallback::flush()
{
    if (!interface)
        return;
    // The same six codes as the rows of Notify, in the same order; the two lists have to be
    // changed together.
    for (uint32_t code :
         {VynFourCC("enbC"), VynFourCC("thrC"), VynFourCC("rtoC"), VynFourCC("atkC"), VynFourCC("hldC"), VynFourCC("rlsC")})
        Notify(code);
}

// The uses from here to reset define the rest of the compressor. In API_PROCESSOR_PARAMETER the
// last argument is pasted into the method names: Threshold yields getThreshold and setThreshold,
// calling GetThreshold and SetThreshold, while the lower-case threshold only names the parameter.
API_PROCESSOR_METERS(APIVeltrixAudioCompressorCallback)
API_AUDIO_CONSTRUCTORS(APIVeltrixAudioCompressorCallback, APICallback, IVynSwitcherVeltrixAudioCompressor)
API_AUDIO_DERIVED_CONSTRUCTORS(APIVeltrixAudioCompressor, APIVeltrixAudioCompressorCallback, IVynSwitcherVeltrixAudioCompressor)
API_PROCESSOR_PARAMETER(APIVeltrixAudioCompressor, IVynSwitcherVeltrixAudioCompressor, bool, enabled, Enabled)
API_PROCESSOR_PARAMETER(APIVeltrixAudioCompressor, IVynSwitcherVeltrixAudioCompressor, double, threshold, Threshold)
API_PROCESSOR_PARAMETER(APIVeltrixAudioCompressor, IVynSwitcherVeltrixAudioCompressor, double, ratio, Ratio)
API_PROCESSOR_PARAMETER(APIVeltrixAudioCompressor, IVynSwitcherVeltrixAudioCompressor, double, attack, Attack)
API_PROCESSOR_PARAMETER(APIVeltrixAudioCompressor, IVynSwitcherVeltrixAudioCompressor, double, hold, Hold)
API_PROCESSOR_PARAMETER(APIVeltrixAudioCompressor, IVynSwitcherVeltrixAudioCompressor, double, release, Release)
bool APIVeltrixAudioCompressor::reset() { return apiSet(interface, &IVynSwitcherVeltrixAudioCompressor::Reset); }

HRESULT APIVeltrixAudioLimiterCallback::Notify(uint32_t eventType)
{
    IVynSwitcherVeltrixAudioLimiter* p = interface;
    if (!p)
        return 0;
    switch (eventType) {
        // The limiter has no ratio, so rtoC is not handled here and would end in the default
        // branch.
        API_PROCESSOR_ROW("enbC", bool, GetEnabled, enabledChanged)
        API_PROCESSOR_ROW("thrC", double, GetThreshold, thresholdChanged)
        API_PROCESSOR_ROW("atkC", double, GetAttack, attackChanged)
        API_PROCESSOR_ROW("hldC", double, GetHold, holdChanged)
        API_PROCESSOR_ROW("rlsC", double, GetRelease, releaseChanged)
    default:
        break;
    }
    return 0;
}

void APIVeltrixAudioLimiterCallback::flush()
{
    if (!interface)
        return;
    // Five codes for the five rows above; the level signal has no code and is not replayed.
    for (uint32_t code : {VynFourCC("enbC"), VynFourCC("thrC"), VynFourCC("atkC"), VynFourCC("hldC"), VynFourCC("rlsC")})
        Notify(code);
}

API_PROCESSOR_METERS(APIVeltrixAudioLimiterCallback)
API_AUDIO_CONSTRUCTORS(APIVeltrixAudioLimiterCallback, APICallback, IVynSwitcherVeltrixAudioLimiter)
API_AUDIO_DERIVED_CONSTRUCTORS(APIVeltrixAudioLimiter, APIVeltrixAudioLimiterCallback, IVynSwitcherVeltrixAudioLimiter)
API_PROCESSOR_PARAMETER(APIVeltrixAudioLimiter, IVynSwitcherVeltrixAudioLimiter, bool, enabled, Enabled)
API_PROCESSOR_PARAMETER(APIVeltrixAudioLimiter, IVynSwitcherVeltrixAudioLimiter, double, threshold, Threshold)
API_PROCESSOR_PARAMETER(APIVeltrixAudioLimiter, IVynSwitcherVeltrixAudioLimiter, double, attack, Attack)
API_PROCESSOR_PARAMETER(APIVeltrixAudioLimiter, IVynSwitcherVeltrixAudioLimiter, double, hold, Hold)
API_PROCESSOR_PARAMETER(APIVeltrixAudioLimiter, IVynSwitcherVeltrixAudioLimiter, double, release, Release)
bool APIVeltrixAudioLimiter::reset() { return apiSet(interface, &IVynSwitcherVeltrixAudioLimiter::Reset); }

HRESULT APIVeltrixAudioExpanderCallback::Notify(uint32_t eventType)
{
    IVynSwitcherVeltrixAudioExpander* p = interface;
    if (!p)
        return 0;
    switch (eventType) {
        // gtmC and rngC are the two rows the compressor does not have. Gate mode is read as a bool
        // like enabled, the range as a double.
        API_PROCESSOR_ROW("enbC", bool, GetEnabled, enabledChanged)
        API_PROCESSOR_ROW("gtmC", bool, GetGateMode, gateModeChanged)
        API_PROCESSOR_ROW("thrC", double, GetThreshold, thresholdChanged)
        API_PROCESSOR_ROW("rngC", double, GetRange, rangeChanged)
        API_PROCESSOR_ROW("rtoC", double, GetRatio, ratioChanged)
        API_PROCESSOR_ROW("atkC", double, GetAttack, attackChanged)
        API_PROCESSOR_ROW("hldC", double, GetHold, holdChanged)
        API_PROCESSOR_ROW("rlsC", double, GetRelease, releaseChanged)
    default:
        break;
    }
    return 0;
}

void APIVeltrixAudioExpanderCallback::flush()
{
    if (!interface)
        return;
    // All eight codes of Notify, with enabled and gate mode first, so a listener knows the mode
    // before the numeric values arrive.
    for (uint32_t code : {VynFourCC("enbC"), VynFourCC("gtmC"), VynFourCC("thrC"), VynFourCC("rngC"), VynFourCC("rtoC"),
                          VynFourCC("atkC"), VynFourCC("hldC"), VynFourCC("rlsC")})
        Notify(code);
}

// Order among these macro uses does not matter, since the header declares each member; a parameter
// declared there but left out here shows up as a link error once it is used.
API_PROCESSOR_METERS(APIVeltrixAudioExpanderCallback)
API_AUDIO_CONSTRUCTORS(APIVeltrixAudioExpanderCallback, APICallback, IVynSwitcherVeltrixAudioExpander)
API_AUDIO_DERIVED_CONSTRUCTORS(APIVeltrixAudioExpander, APIVeltrixAudioExpanderCallback, IVynSwitcherVeltrixAudioExpander)
API_PROCESSOR_PARAMETER(APIVeltrixAudioExpander, IVynSwitcherVeltrixAudioExpander, bool, enabled, Enabled)
API_PROCESSOR_PARAMETER(APIVeltrixAudioExpander, IVynSwitcherVeltrixAudioExpander, bool, gateMode, GateMode)
API_PROCESSOR_PARAMETER(APIVeltrixAudioExpander, IVynSwitcherVeltrixAudioExpander, double, threshold, Threshold)
API_PROCESSOR_PARAMETER(APIVeltrixAudioExpander, IVynSwitcherVeltrixAudioExpander, double, range, Range)
API_PROCESSOR_PARAMETER(APIVeltrixAudioExpander, IVynSwitcherVeltrixAudioExpander, double, ratio, Ratio)
API_PROCESSOR_PARAMETER(APIVeltrixAudioExpander, IVynSwitcherVeltrixAudioExpander, double, attack, Attack)
API_PROCESSOR_PARAMETER(APIVeltrixAudioExpander, IVynSwitcherVeltrixAudioExpander, double, hold, Hold)
API_PROCESSOR_PARAMETER(APIVeltrixAudioExpander, IVynSwitcherVeltrixAudioExpander, double, release, Release)
bool APIVeltrixAudioExpander::reset() { return apiSet(interface, &IVynSwitcherVeltrixAudioExpander::Reset); }
