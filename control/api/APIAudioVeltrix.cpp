/*
 * Turns change events of the Veltrix audio library into Qt signals and wraps the library's getters
 * and setters in calls that return a bool. An event carries just a four-character code: Notify()
 * picks the getter for it, reads the current value from the bound interface and emits the matching
 * signal. flush() sends such codes through Notify() by hand, so a late receiver is served along
 * the same path as a real change. Level meters differ, as their numbers arrive as arguments. The
 * getter and setter classes derive from the callback classes and share their interface pointer,
 * which must be set before a call can reach the library.
 */
#include "APIAudioVeltrix.h"

#include "APIAudioSupport.h"
#include "APIRows.h"

// Both constructors of a class: register, then bind (the parent-only one stays unbound).
#define API_AUDIO_CONSTRUCTORS(Class, Base, I)                                                                 \
    Class::Class(QObject* parent) : Base(parent) { registerMetaTypes(); }                                     \
    Class::Class(I* iface, QObject* parent) : Base(parent)                                                    \
    {                                                                                                          \
        registerMetaTypes();                                                                                   \
        setInterface(iface);                                                                                   \
    }                                                                                                          \
    Class::~Class() { unbind(); }

// A getter/setter class over its callback class, which registers.
#define API_AUDIO_DERIVED_CONSTRUCTORS(Class, Base, I)                                                         \
    Class::Class(QObject* parent) : Base(parent) {}                                                           \
    Class::Class(I* iface, QObject* parent) : Base(parent) { setInterface(iface); }                           \
    Class::~Class() { unbind(); }

// ---- Mixer ---------------------------------------------------------------------------------

void APIVeltrixAudioMixerCallback::registerMetaTypes() { apiRegisterMeterVector(); }

// Registration comes before setInterface() because events can arrive once the object is bound, and
// a signal can be queued to another thread only if its argument types are known to Qt by then.
API_AUDIO_CONSTRUCTORS(APIVeltrixAudioMixerCallback, APICallback, IVynSwitcherVeltrixAudioMixer)

HRESULT APIVeltrixAudioMixerCallback::Notify(uint32_t eventType)
{
    // The local copy keeps the null test and the getter calls below on one and the same pointer.
    // With nothing bound there is no value to read, so the event is dropped and 0 returned.
    IVynSwitcherVeltrixAudioMixer* m = interface;
    if (!m)
        return 0;
    // The code says what changed but not the new value, so the case has to ask the interface. If
    // "fdgC" arrives while the gain stands at -6.0, GetMasterOutFaderGain delivers -6.0 and
    // masterOutFaderGainChanged(-6.0) is emitted. VynFourCC() must remain usable in constant
    // expressions, or it could not serve as a case label.
    switch (eventType) {
    case VynFourCC("fdgC"):
        API_ROW(apiOnSuccess, double, m->GetMasterOutFaderGain, masterOutFaderGainChanged);
        break;
    case VynFourCC("ffbC"):
        API_ROW(apiOnSuccess, bool, m->GetMasterOutFollowFadeToBlack, followFadeToBlackChanged);
        break;
    case VynFourCC("aftC"):
        API_ROW(apiOnSuccess, bool, m->GetAudioFollowVideoCrossfadeTransition, afvTransitionChanged);
        break;
    // A code without a row is not an error: nothing is emitted and the library still gets 0.
    default:
        break;
    }
    return 0;
}

HRESULT APIVeltrixAudioMixerCallback::MasterOutLevelNotification(uint32_t numLevels, const double* levels,
                                                                 uint32_t numPeakLevels, const double* peakLevels)
{
    // Works without the interface pointer, since the numbers come as arguments. Levels and peaks
    // have their own counts, so the two vectors may differ in length: counts of 2 and 1 give
    // vectors of two and one entries. The signal then owns its data and may be delivered after
    // this call has returned.
    emit outputLevelNotification(apiMeterValues(numLevels, levels), apiMeterValues(numPeakLevels, peakLevels));
    return 0;
}

void APIVeltrixAudioMixerCallback::flush()
{
    if (!interface)
        return;
    // Repeats the codes handled in Notify(), so a new row there needs its code here as well if
    // late receivers are to get it. The calls go straight to Notify() on the caller's thread, past
    // the sink and its mutex. Meter levels are not replayed, because no getter is used for them.
    for (uint32_t code : {VynFourCC("fdgC"), VynFourCC("ffbC"), VynFourCC("aftC")})
        Notify(code);
}

// The base constructor has already registered the types when setInterface() runs here. The
// interface is not handed to the base constructor, so binding happens once, after the base part is
// complete. On destruction unbind() runs in this destructor and again in the base one, so it has
// to accept an object that is already unbound.
API_AUDIO_DERIVED_CONSTRUCTORS(APIVeltrixAudioMixer, APIVeltrixAudioMixerCallback, IVynSwitcherVeltrixAudioMixer)

bool APIVeltrixAudioMixer::getMasterOutFollowFadeToBlack(bool& follow)
{
    // Flags are read through apiGetCopied() and plain numbers through apiGet(). The return value
    // reports the call and the argument receives the setting, so a false result must not be read
    // as "does not follow".
    return apiGetCopied(interface, &IVynSwitcherVeltrixAudioMixer::GetMasterOutFollowFadeToBlack, follow);
}

bool APIVeltrixAudioMixer::setMasterOutFaderGain(double gain)
{
    // Emits nothing itself. masterOutFaderGainChanged comes from Notify() when the library reports
    // the change, or from flush().
    return apiSet(interface, &IVynSwitcherVeltrixAudioMixer::SetMasterOutFaderGain, gain);
}

bool APIVeltrixAudioMixer::setMasterOutFollowFadeToBlack(bool follow)
{
    return apiSet(interface, &IVynSwitcherVeltrixAudioMixer::SetMasterOutFollowFadeToBlack, follow);
}

bool APIVeltrixAudioMixer::setAllLevelNotificationsEnabled(bool enabled)
{
    // The state is handed on and not remembered in this class, which has no getter for it either,
    // so a caller that needs it later must keep it.
    return apiSet(interface, &IVynSwitcherVeltrixAudioMixer::SetAllLevelNotificationsEnabled, enabled);
}

bool APIVeltrixAudioMixer::resetMasterOutPeakLevels()
{
    // With no value after the method pointer, apiSet() serves for plain commands too; the bool
    // result has the same use as for a setter.
    return apiSet(interface, &IVynSwitcherVeltrixAudioMixer::ResetMasterOutPeakLevels);
}

bool APIVeltrixAudioMixer::resetAllPeakLevels() { return apiSet(interface, &IVynSwitcherVeltrixAudioMixer::ResetAllPeakLevels); }

// ---- Input ---------------------------------------------------------------------------------

void APIVeltrixAudioInputCallback::registerMetaTypes()
{
    APIMetaTypes::registerAll();
}

API_AUDIO_CONSTRUCTORS(APIVeltrixAudioInputCallback, APICallback, IVynSwitcherVeltrixAudioInput)

HRESULT APIVeltrixAudioInputCallback::Notify(uint32_t eventType)
{
    // One test covers both the missing interface and the codes that have no signal here. The row
    // stands under an if without braces, so API_ROW must remain a single statement.
    if (interface && eventType == VynFourCC("cfgC")) // "eptC" is ignored
        API_ROW(apiOnSuccess, uint32_t, interface->GetConfiguration, configurationChanged);
    return 0;
}

void APIVeltrixAudioInputCallback::flush()
{
    // The configuration is the one value this class reports, so a single code brings a receiver up
    // to date.
    if (interface)
        Notify(VynFourCC("cfgC"));
}

API_AUDIO_DERIVED_CONSTRUCTORS(APIVeltrixAudioInput, APIVeltrixAudioInputCallback, IVynSwitcherVeltrixAudioInput)

bool APIVeltrixAudioInput::getAudioInputId(long long& id) { return apiGetId(interface, &IVynSwitcherVeltrixAudioInput::GetId, id); }

bool APIVeltrixAudioInput::getAudioInputType(unsigned int& type)
{
    // There is no signal for the type, so a caller that needs it has to ask here.
    return apiGet(interface, &IVynSwitcherVeltrixAudioInput::GetType, type);
}

bool APIVeltrixAudioInput::getSupportedConfigurations(unsigned int& configurations)
{
    return apiGet(interface, &IVynSwitcherVeltrixAudioInput::GetSupportedConfigurations, configurations);
}

bool APIVeltrixAudioInput::getConfiguration(unsigned int& configuration)
{
    // Reads the same library value that Notify() sends out with configurationChanged, but on
    // request and with failure visible in the result.
    return apiGet(interface, &IVynSwitcherVeltrixAudioInput::GetConfiguration, configuration);
}

bool APIVeltrixAudioInput::getCurrentExternalPortType(unsigned int& type)
{
    return apiGet(interface, &IVynSwitcherVeltrixAudioInput::GetCurrentExternalPortType, type);
}

bool APIVeltrixAudioInput::setConfiguration(VynSwitcherVeltrixAudioInputConfiguration inputConf)
{
    // The value goes to the library as given, with no check against getSupportedConfigurations().
    // A caller that offers a choice should ask for the supported set first and look at the result
    // here.
    return apiSet(interface, &IVynSwitcherVeltrixAudioInput::SetConfiguration, inputConf);
}

// ---- Analog input --------------------------------------------------------------------------

// The level signal carries the typedef name, so it is registered for queued text connects.
void APIVeltrixAnalogAudioInputCallback::registerMetaTypes()
{
    APIMetaTypes::registerAll();
}

API_AUDIO_CONSTRUCTORS(APIVeltrixAnalogAudioInputCallback, APICallback, IVynSwitcherVeltrixAnalogAudioInput)

HRESULT APIVeltrixAnalogAudioInputCallback::Notify(uint32_t eventType)
{
    // Both branches repeat the test of interface, so an unbound object falls through to the
    // return. The else after the first row parses only because API_ROW forms one statement that
    // takes the semicolon; a macro body of several loose statements would break this chain.
    if (interface && eventType == VynFourCC("aalC"))
        API_ROW(apiOnSuccess, uint32_t, interface->GetInputLevel, levelChanged);
    else if (interface && eventType == VynFourCC("aamC"))
        API_ROW(apiOnSuccess, uint32_t, interface->GetMicPowerMode, micPowerModeChanged);
    return 0;
}

void APIVeltrixAnalogAudioInputCallback::flush()
{
    if (interface)
        Notify(VynFourCC("aalC"));
}

API_AUDIO_DERIVED_CONSTRUCTORS(APIVeltrixAnalogAudioInput, APIVeltrixAnalogAudioInputCallback,
                               IVynSwitcherVeltrixAnalogAudioInput)

bool APIVeltrixAnalogAudioInput::getSupportedInputLevels(unsigned int& levels)
{
    return apiGet(interface, &IVynSwitcherVeltrixAnalogAudioInput::GetSupportedInputLevels, levels);
}

bool APIVeltrixAnalogAudioInput::getInputLevel(unsigned int& level)
{
    return apiGet(interface, &IVynSwitcherVeltrixAnalogAudioInput::GetInputLevel, level);
}

bool APIVeltrixAnalogAudioInput::setInputLevel(unsigned int level)
{
    // The level is not compared with getSupportedInputLevels() here; whether the library took it
    // shows in the bool result.
    return apiSet(interface, &IVynSwitcherVeltrixAnalogAudioInput::SetInputLevel, level);
}

bool APIVeltrixAnalogAudioInput::getSupportedMicPowerModes(unsigned int& modes)
{
    return apiGet(interface, &IVynSwitcherVeltrixAnalogAudioInput::GetSupportedMicPowerModes, modes);
}

bool APIVeltrixAnalogAudioInput::getMicPowerMode(unsigned int& mode)
{
    // Reads on request the value that "aamC" reports through micPowerModeChanged.
    return apiGet(interface, &IVynSwitcherVeltrixAnalogAudioInput::GetMicPowerMode, mode);
}

bool APIVeltrixAnalogAudioInput::setMicPowerMode(unsigned int mode)
{
    return apiSet(interface, &IVynSwitcherVeltrixAnalogAudioInput::SetMicPowerMode, mode);
}

// ---- Source --------------------------------------------------------------------------------

void APIVeltrixAudioSourceCallback::registerMetaTypes()
{
    // Two registrations are needed: the common one for the plain value types and the meter one for
    // the QVector<double> arguments of outputLevelNotification.
    APIMetaTypes::registerAll();
    apiRegisterMeterVector();
}

API_AUDIO_CONSTRUCTORS(APIVeltrixAudioSourceCallback, APICallback, IVynSwitcherVeltrixAudioSource)

HRESULT APIVeltrixAudioSourceCallback::Notify(uint32_t eventType)
{
    // Read once into a local, so the rows below use the pointer that was tested here.
    IVynSwitcherVeltrixAudioSource* s = interface;
    if (!s)
        return 0;
    // Every row reads afresh from the source, so a receiver gets the value at the time of reading,
    // which may be newer than the change that caused the event. If the pan moves to 0.2 and then
    // to 0.3 before the first "panC" is handled, both events may report 0.3.
    switch (eventType) {
    case VynFourCC("isaC"):
        API_ROW(apiOnSuccess, bool, s->IsActive, isActiveChanged);
        break;
    case VynFourCC("mdfC"):
        // The row's type must match what the getter writes: delays are 16-bit counts of frames,
        // unlike the 32-bit codes and the double gains in the other rows.
        API_ROW(apiOnSuccess, uint16_t, s->GetMaxDelayFrames, maxDelayFramesChanged);
        break;
    case VynFourCC("dlfC"):
        API_ROW(apiOnSuccess, uint16_t, s->GetDelayFrames, delayFramesChanged);
        break;
    case VynFourCC("ingC"):
        API_ROW(apiOnSuccess, double, s->GetInputGain, inputGainChanged);
        break;
    // The library's stereo simulation and the signal's stereoliser are the same value under two
    // names.
    case VynFourCC("ssiC"):
        API_ROW(apiOnSuccess, double, s->GetStereoSimulationIntensity, stereoliserIntensityChanged);
        break;
    case VynFourCC("panC"):
        API_ROW(apiOnSuccess, double, s->GetPan, panChanged);
        break;
    case VynFourCC("fdgC"):
        API_ROW(apiOnSuccess, double, s->GetFaderGain, faderGainChanged);
        break;
    case VynFourCC("mxoC"):
        API_ROW(apiOnSuccess, uint32_t, s->GetMixOption, mixOptionChanged);
        break;
    case VynFourCC("imiC"):
        API_ROW(apiOnSuccess, bool, s->IsMixedIn, mixedInChanged);
        break;
    default:
        break;
    }
    return 0;
}

HRESULT APIVeltrixAudioSourceCallback::OutputLevelNotification(uint32_t numLevels, const double* levels,
                                                               uint32_t numPeakLevels, const double* peakLevels)
{
    // The two arrays are copied before the signal goes out, so a receiver in another thread works
    // on its own vectors and not on the library's memory.
    emit outputLevelNotification(apiMeterValues(numLevels, levels), apiMeterValues(numPeakLevels, peakLevels));
    return 0;
}

void APIVeltrixAudioSourceCallback::flush()
{
    if (!interface)
        return;
    // The list holds the same nine codes as the switch in Notify(), in the same order, and has to
    // grow with it. The maximum delay goes out before the delay itself, so a receiver that uses it
    // as a range has the limit first.
    for (uint32_t code : {VynFourCC("isaC"), VynFourCC("mdfC"), VynFourCC("dlfC"), VynFourCC("ingC"), VynFourCC("ssiC"),
                          VynFourCC("panC"), VynFourCC("fdgC"), VynFourCC("mxoC"), VynFourCC("imiC")})
        Notify(code);
}

API_AUDIO_DERIVED_CONSTRUCTORS(APIVeltrixAudioSource, APIVeltrixAudioSourceCallback, IVynSwitcherVeltrixAudioSource)

bool APIVeltrixAudioSource::getId(long long& id) { return apiGetId(interface, &IVynSwitcherVeltrixAudioSource::GetId, id); }

bool APIVeltrixAudioSource::isActive(bool& active) { return apiGetCopied(interface, &IVynSwitcherVeltrixAudioSource::IsActive, active); }

bool APIVeltrixAudioSource::getSourceType(unsigned int& type)
{
    return apiGet(interface, &IVynSwitcherVeltrixAudioSource::GetSourceType, type);
}

bool APIVeltrixAudioSource::getMaxDelayFrames(unsigned short& frames)
{
    // The upper limit for the delay can change while the source is bound, as "mdfC" shows, so a
    // stored copy has to follow maxDelayFramesChanged.
    return apiGet(interface, &IVynSwitcherVeltrixAudioSource::GetMaxDelayFrames, frames);
}

bool APIVeltrixAudioSource::getDelayFrames(unsigned short& frames)
{
    return apiGet(interface, &IVynSwitcherVeltrixAudioSource::GetDelayFrames, frames);
}

bool APIVeltrixAudioSource::setDelayFrames(uint16_t delay)
{
    // The delay is not clamped to getMaxDelayFrames() here. With a maximum of 8 a request for 12
    // is passed on as 12, and the result tells how the library answered.
    return apiSet(interface, &IVynSwitcherVeltrixAudioSource::SetDelayFrames, delay);
}

bool APIVeltrixAudioSource::getInputGain(double& gain) { return apiGet(interface, &IVynSwitcherVeltrixAudioSource::GetInputGain, gain); }

bool APIVeltrixAudioSource::setInputGain(double gain) { return apiSet(interface, &IVynSwitcherVeltrixAudioSource::SetInputGain, gain); }

bool APIVeltrixAudioSource::hasStereoliser(bool& has)
{
    // Presence comes back through the argument and success through the result, so test the result
    // first and the flag second.
    return apiGetCopied(interface, &IVynSwitcherVeltrixAudioSource::HasStereoSimulation, has);
}

bool APIVeltrixAudioSource::getStereoliserIntensity(double& intensity)
{
    return apiGet(interface, &IVynSwitcherVeltrixAudioSource::GetStereoSimulationIntensity, intensity);
}

bool APIVeltrixAudioSource::setStereoliserIntensity(double intensity)
{
    return apiSet(interface, &IVynSwitcherVeltrixAudioSource::SetStereoSimulationIntensity, intensity);
}

bool APIVeltrixAudioSource::getEffect(CFUUIDBytes iid, void** effect)
{
    // Written out because the interface id goes in ahead of the output pointer. The && matters:
    // unbound, the library is not called, false is returned and *effect keeps its old content, so
    // a caller must not use the pointer after a false result.
    return interface && apiOnSuccess(interface->GetEffect(iid, effect));
}

bool APIVeltrixAudioSource::getPan(double& pan) { return apiGet(interface, &IVynSwitcherVeltrixAudioSource::GetPan, pan); }

bool APIVeltrixAudioSource::setPan(double pan) { return apiSet(interface, &IVynSwitcherVeltrixAudioSource::SetPan, pan); }

bool APIVeltrixAudioSource::getFaderGain(double& gain) { return apiGet(interface, &IVynSwitcherVeltrixAudioSource::GetFaderGain, gain); }

bool APIVeltrixAudioSource::setFaderGain(double gain) { return apiSet(interface, &IVynSwitcherVeltrixAudioSource::SetFaderGain, gain); }

bool APIVeltrixAudioSource::getSupportedMixOptions(unsigned int& options)
{
    return apiGet(interface, &IVynSwitcherVeltrixAudioSource::GetSupportedMixOptions, options);
}

bool APIVeltrixAudioSource::getMixOption(unsigned int& option)
{
    return apiGet(interface, &IVynSwitcherVeltrixAudioSource::GetMixOption, option);
}

bool APIVeltrixAudioSource::setMixOption(VynSwitcherVeltrixAudioMixOption mixOption)
{
    // Takes one option, not the set that getSupportedMixOptions() returns; the choice is not
    // checked against that set here.
    return apiSet(interface, &IVynSwitcherVeltrixAudioSource::SetMixOption, mixOption);
}

bool APIVeltrixAudioSource::getMixedIn(bool& mixedIn)
{
    return apiGetCopied(interface, &IVynSwitcherVeltrixAudioSource::IsMixedIn, mixedIn);
}

bool APIVeltrixAudioSource::resetOutputPeakLevels()
{
    return apiSet(interface, &IVynSwitcherVeltrixAudioSource::ResetOutputPeakLevels);
}

// ---- Solo ----------------------------------------------------------------------------------

void APIVeltrixAudioSoloCallback::registerMetaTypes()
{
    APIMetaTypes::registerAll();
}

API_AUDIO_CONSTRUCTORS(APIVeltrixAudioSoloCallback, APICallback, IVynSwitcherVeltrixAudioSolo)

HRESULT APIVeltrixAudioSoloCallback::Notify(uint32_t eventType)
{
    IVynSwitcherVeltrixAudioSolo* s = interface;
    if (!s)
        return 0;
    switch (eventType) {
    // The solo state and the soloed source are separate events, so one may change without the
    // other being sent.
    case VynFourCC("fasC"):
        API_ROW(apiOnSuccess, bool, s->GetSolo, soloChanged);
        break;
    case VynFourCC("fsiC"): {
        // This row is written by hand since the getter fills two values. They leave in one signal,
        // so a receiver never sees a new input paired with an old source. After a failed call
        // nothing is emitted, and the zeros set here are not mistaken for ids.
        int64_t input = 0, source = 0;
        if (apiOnSuccess(s->GetSoloInput(&input, &source)))
            emit soloInputChanged(input, source);
        break;
    }
    default:
        break;
    }
    return 0;
}

void APIVeltrixAudioSoloCallback::flush()
{
    if (!interface)
        return;
    // The on/off state goes out before the ids, so a directly connected receiver knows whether
    // solo is on when it learns which source it refers to.
    Notify(VynFourCC("fasC"));
    Notify(VynFourCC("fsiC"));
}

API_AUDIO_DERIVED_CONSTRUCTORS(APIVeltrixAudioSolo, APIVeltrixAudioSoloCallback, IVynSwitcherVeltrixAudioSolo)

bool APIVeltrixAudioSolo::getSolo(bool& solo) { return apiGetCopied(interface, &IVynSwitcherVeltrixAudioSolo::GetSolo, solo); }

bool APIVeltrixAudioSolo::getSoloInputId(long long& soloInputId, long long& sourceId)
{
    if (!interface)
        return false;
    // The library writes int64_t, which on some platforms is a different type from long long, so
    // the caller's variables can't be passed by address. The locals start with the caller's
    // values: if the library writes nothing, copying back changes nothing.
    int64_t input = int64_t(soloInputId), source = int64_t(sourceId);
    const HRESULT r = interface->GetSoloInput(&input, &source);
    // Copied back before the result is judged. If the library writes 3 and 7, the caller has input
    // 3 and source 7; after a failed call the values are whatever the locals then hold, so they
    // count only when true is returned.
    soloInputId = static_cast<long long>(input);
    sourceId = static_cast<long long>(source);
    return apiOnSuccess(r);
}

bool APIVeltrixAudioSolo::setSolo(bool solo) { return apiSet(interface, &IVynSwitcherVeltrixAudioSolo::SetSolo, solo); }

bool APIVeltrixAudioSolo::setSoloInputId(VynSwitcherAudioInputId soloInputId, VynSwitcherVeltrixAudioSourceId sourceId)
{
    // Both ids go in one call, input first, because a source is addressed within its input;
    // swapping them would still compile, as both are 64-bit integers.
    return apiSet(interface, &IVynSwitcherVeltrixAudioSolo::SetSoloInput, soloInputId, sourceId);
}

// ---- Headphone output ----------------------------------------------------------------------

APIVeltrixAudioHeadphoneOutputCallback::APIVeltrixAudioHeadphoneOutputCallback(QObject* parent) : APICallback(parent) {}

// Written without the constructor macro because this class has no registerMetaTypes(): its signals
// carry only double and bool, which Qt can queue without registration. A signal with another
// argument type would call for registration before setInterface().
APIVeltrixAudioHeadphoneOutputCallback::APIVeltrixAudioHeadphoneOutputCallback(IVynSwitcherVeltrixAudioHeadphoneOutput* output,
                                                                               QObject* parent)
    : APICallback(parent)
{
    setInterface(output);
}

APIVeltrixAudioHeadphoneOutputCallback::~APIVeltrixAudioHeadphoneOutputCallback() { unbind(); }

HRESULT APIVeltrixAudioHeadphoneOutputCallback::Notify(uint32_t eventType)
{
    IVynSwitcherVeltrixAudioHeadphoneOutput* o = interface;
    if (!o)
        return 0;
    // These rows don't ask whether the output has talkback or sidetone; flush() makes that check
    // before it sends their codes.
    switch (eventType) {
    case VynFourCC("hogC"):
        API_ROW(apiOnSuccess, double, o->GetGain, gainChanged);
        break;
    case VynFourCC("homC"):
        API_ROW(apiOnSuccess, double, o->GetInputMasterOutGain, inputMasterOutGainChanged);
        break;
    case VynFourCC("hmoC"):
        API_ROW(apiOnSuccess, bool, o->GetInputMasterOutMute, inputMasterOutMuteChanged);
        break;
    case VynFourCC("hotC"):
        API_ROW(apiOnSuccess, double, o->GetInputTalkbackGain, inputTalkbackGainChanged);
        break;
    case VynFourCC("htoC"):
        API_ROW(apiOnSuccess, bool, o->GetInputTalkbackMute, inputTalkbackMuteChanged);
        break;
    case VynFourCC("hosC"):
        API_ROW(apiOnSuccess, double, o->GetInputSidetoneGain, inputSidetoneGainChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APIVeltrixAudioHeadphoneOutputCallback::flush()
{
    IVynSwitcherVeltrixAudioHeadphoneOutput* o = interface;
    if (!o)
        return;
    // These three are sent for every bound output, without asking for a capability.
    for (uint32_t code : {VynFourCC("hogC"), VynFourCC("homC"), VynFourCC("hmoC")})
        Notify(code);
    // Capabilities are asked anew on each flush and not stored. An output with talkback but no
    // sidetone gets five codes: the three above and the two here. If the query itself fails, the
    // flag counts as false and the rows are left out.
    if (apiFlag(o, &IVynSwitcherVeltrixAudioHeadphoneOutput::DoesSupportTalkback)) {
        Notify(VynFourCC("hotC"));
        Notify(VynFourCC("htoC"));
    }
    if (apiFlag(o, &IVynSwitcherVeltrixAudioHeadphoneOutput::DoesSupportSidetone))
        Notify(VynFourCC("hosC"));
}

API_AUDIO_DERIVED_CONSTRUCTORS(APIVeltrixAudioHeadphoneOutput, APIVeltrixAudioHeadphoneOutputCallback,
                               IVynSwitcherVeltrixAudioHeadphoneOutput)

using VHO = IVynSwitcherVeltrixAudioHeadphoneOutput;

bool APIVeltrixAudioHeadphoneOutput::getGain(double& gain) { return apiGet(interface, &VHO::GetGain, gain); }
bool APIVeltrixAudioHeadphoneOutput::getInputMasterOutGain(double& gain) { return apiGet(interface, &VHO::GetInputMasterOutGain, gain); }
bool APIVeltrixAudioHeadphoneOutput::getInputTalkbackGain(double& gain) { return apiGet(interface, &VHO::GetInputTalkbackGain, gain); }
bool APIVeltrixAudioHeadphoneOutput::getInputSidetoneGain(double& gain) { return apiGet(interface, &VHO::GetInputSidetoneGain, gain); }
// Here the result is the flag itself, not the success of the call. False may mean unmuted, unbound
// or a failed read, unlike the bool& getters of the other classes, where these can be told apart.
bool APIVeltrixAudioHeadphoneOutput::getInputMasterOutMute() { return apiFlag(interface, &VHO::GetInputMasterOutMute); }
bool APIVeltrixAudioHeadphoneOutput::getInputTalkbackMute() { return apiFlag(interface, &VHO::GetInputTalkbackMute); }
bool APIVeltrixAudioHeadphoneOutput::hasSolo() { return apiFlag(interface, &VHO::DoesSupportSolo); }
bool APIVeltrixAudioHeadphoneOutput::hasMute() { return apiFlag(interface, &VHO::DoesSupportMute); }
bool APIVeltrixAudioHeadphoneOutput::hasTalkback() { return apiFlag(interface, &VHO::DoesSupportTalkback); }
bool APIVeltrixAudioHeadphoneOutput::hasSidetone() { return apiFlag(interface, &VHO::DoesSupportSidetone); }
// The setters from here on return success again, so true means that the call was accepted and not
// that the output is muted or at a certain gain.
bool APIVeltrixAudioHeadphoneOutput::setGain(double gain) { return apiSet(interface, &VHO::SetGain, gain); }
bool APIVeltrixAudioHeadphoneOutput::setInputMasterOutGain(double gain) { return apiSet(interface, &VHO::SetInputMasterOutGain, gain); }
bool APIVeltrixAudioHeadphoneOutput::setInputMasterOutMute(bool mute) { return apiSet(interface, &VHO::SetInputMasterOutMute, mute); }
// Support for talkback is not tested before the call; hasTalkback() tells a caller whether to
// offer this control at all.
bool APIVeltrixAudioHeadphoneOutput::setInputTalkbackGain(double gain) { return apiSet(interface, &VHO::SetInputTalkbackGain, gain); }
bool APIVeltrixAudioHeadphoneOutput::setInputTalkbackMute(bool mute) { return apiSet(interface, &VHO::SetInputTalkbackMute, mute); }
bool APIVeltrixAudioHeadphoneOutput::setInputSidetoneGain(double gain) { return apiSet(interface, &VHO::SetInputSidetoneGain, gain); }
