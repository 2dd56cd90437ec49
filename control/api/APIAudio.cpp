/*
 * Turns the library's change codes into typed Qt signals and forwards reads and writes to the
 * bound interface pointer. A code reaches a wrapper's Notify() through its sink; since the code
 * carries no value, Notify() reads the current one from the interface and emits it. flush() sends
 * the same codes through Notify(), so a replay and a real change take one path. Meter levels
 * bypass it: they arrive with their values and are emitted as they come. Getters and setters use
 * the templates of APIAudioSupport.h, which return false on an unbound wrapper.
 */
#include "APIAudio.h"

#include "APIAudioSupport.h"
#include "APIRows.h"

// ---- APIAudioMixerCallback -----------------------------------------------------------------

APIAudioMixerCallback::APIAudioMixerCallback(QObject* parent) : APICallback(parent) {}

// The base constructor gets only the parent. Binding waits for the body, when the APICallback part
// is complete and virtual calls already reach this class's Notify().
APIAudioMixerCallback::APIAudioMixerCallback(IVynSwitcherAudioMixer* mixer, QObject* parent) : APICallback(parent)
{
    setInterface(mixer);
}

// Unbinds while the object is still an APIAudioMixerCallback: once this body has ended, a virtual
// Notify() no longer reaches this class's override.
APIAudioMixerCallback::~APIAudioMixerCallback() { unbind(); }

// Runs on the caller's thread. When the sink calls it, the sink's mutex is held; that is a
// std::mutex, which one thread can't take twice, so a directly connected slot must not lead back
// into the same sink. flush() calls it without going through the sink.
HRESULT APIAudioMixerCallback::Notify(uint32_t eventType)
{
    IVynSwitcherAudioMixer* m = interface;
    // An unbound wrapper still answers 0, the success code, so the caller sees no error.
    if (!m)
        return 0;
    switch (eventType) {
    // The signal carries what the getter gives now, not the value at the time of the event. If the
    // gain goes to -3 and then to -6 before the first read, both events report -6.
    case VynFourCC("pgnC"):
        API_ROW(apiOnSuccess, double, m->GetProgramOutGain, gainChanged);
        break;
    case VynFourCC("balC"):
        API_ROW(apiOnSuccess, double, m->GetProgramOutBalance, balanceChanged);
        break;
    case VynFourCC("ffbC"):
        API_ROW(apiOnSuccess, bool, m->GetProgramOutFollowFadeToBlack, followFadeToBlackChanged);
        break;
    case VynFourCC("aftC"):
        API_ROW(apiOnSuccess, bool, m->GetAudioFollowVideoCrossfadeTransition, afvTransitionChanged);
        break;
    // Other codes are ignored. A new one needs a case here and, to be replayed, an entry in
    // flush().
    default:
        break;
    }
    return 0;
}

// Needs no bound interface, as the four values come with the call. Nothing is stored, so a
// listener that connects late can't ask for an earlier level.
HRESULT APIAudioMixerCallback::ProgramOutLevelNotification(double left, double right, double peakLeft, double peakRight)
{
    emit levelNotification(left, right, peakLeft, peakRight);
    return 0;
}

void APIAudioMixerCallback::flush()
{
    if (!interface)
        return;
    // One Notify() ends before the next begins, so directly connected slots see gain, balance,
    // fade-to-black and crossfade in this order.
    for (uint32_t code : {VynFourCC("pgnC"), VynFourCC("balC"), VynFourCC("ffbC"), VynFourCC("aftC")})
        Notify(code);
}

// ---- APIAudioMixer -------------------------------------------------------------------------

APIAudioMixer::APIAudioMixer(QObject* parent) : APIAudioMixerCallback(parent) {}

APIAudioMixer::APIAudioMixer(IVynSwitcherAudioMixer* mixer, QObject* parent) : APIAudioMixerCallback(parent)
{
    // The base constructor was given only the parent, so the mixer is bound once, here, and not a
    // first time by the base.
    setInterface(mixer);
}

// The base destructor calls unbind() again right after this one, so unbind() has to stay harmless
// when repeated.
APIAudioMixer::~APIAudioMixer() { unbind(); }

bool APIAudioMixer::getProgramOutFollowFadeToBlack(bool& follow)
{
    // Reads into a local first, so follow keeps its old value when the wrapper is unbound or the
    // call fails.
    return apiGetCopied(interface, &IVynSwitcherAudioMixer::GetProgramOutFollowFadeToBlack, follow);
}

// True means that a mixer is bound and the call succeeded. The gain is not range-checked, and
// nothing is emitted from here: gainChanged comes only through Notify().
bool APIAudioMixer::setGain(double gain) { return apiSet(interface, &IVynSwitcherAudioMixer::SetProgramOutGain, gain); }

bool APIAudioMixer::setProgramOutFollowFadeToBlack(bool follow)
{
    return apiSet(interface, &IVynSwitcherAudioMixer::SetProgramOutFollowFadeToBlack, follow);
}

bool APIAudioMixer::setAllLevelNotificationsEnable(bool enabled)
{
    return apiSet(interface, &IVynSwitcherAudioMixer::SetAllLevelNotificationsEnable, enabled);
}

bool APIAudioMixer::resetAllLevelNotificationPeaks()
{
    // With no arguments the template's parameter packs are empty, which leaves just the null test
    // and the call.
    return apiSet(interface, &IVynSwitcherAudioMixer::ResetAllLevelNotificationPeaks);
}

bool APIAudioMixer::resetProgramOutLevelNotificationPeaks()
{
    return apiSet(interface, &IVynSwitcherAudioMixer::ResetProgramOutLevelNotificationPeaks);
}

// ---- APIAudioInput -------------------------------------------------------------------------

void APIAudioInput::registerMetaTypes() { APIMetaTypes::registerAll(); }

// mixOptionChanged carries a type declared by the library, and Qt must know such a type before it
// can queue the signal to a receiver in another thread.
APIAudioInput::APIAudioInput(QObject* parent) : APICallback(parent) { registerMetaTypes(); }

APIAudioInput::APIAudioInput(IVynSwitcherAudioInput* input, QObject* parent) : APICallback(parent)
{
    // Has to precede setInterface(): once bound, callbacks may arrive and queue signals whose
    // types must be registered by then.
    registerMetaTypes();
    setInterface(input);
}

APIAudioInput::~APIAudioInput() { unbind(); }

HRESULT APIAudioInput::Notify(uint32_t eventType)
{
    // One local copy serves both the null test and the read that follows.
    IVynSwitcherAudioInput* i = interface;
    if (!i)
        return 0;
    switch (eventType) {
    case VynFourCC("mxoC"):
        API_ROW(apiOnSuccess, uint32_t, i->GetMixOption, mixOptionChanged);
        break;
    case VynFourCC("ignC"):
        API_ROW(apiOnSuccess, double, i->GetGain, gainChanged);
        break;
    case VynFourCC("balC"):
        API_ROW(apiOnSuccess, double, i->GetBalance, balanceChanged);
        break;
    // The mixed-in flag has a code of its own, so a change of the mix option alone emits
    // mixOptionChanged and not mixedInChanged.
    case VynFourCC("imiC"):
        API_ROW(apiOnSuccess, bool, i->IsMixedIn, mixedInChanged);
        break;
    default: // "eptC" among others
        break;
    }
    return 0;
}

HRESULT APIAudioInput::LevelNotification(double left, double right, double peakLeft, double peakRight)
{
    emit levelNotification(left, right, peakLeft, peakRight);
    return 0;
}

void APIAudioInput::flush()
{
    if (!interface)
        return;
    // Has to match the cases of Notify(): a code handled there but absent here would report
    // changes yet be missing from a replay.
    for (uint32_t code : {VynFourCC("mxoC"), VynFourCC("ignC"), VynFourCC("balC"), VynFourCC("imiC")})
        Notify(code);
}

// Hands the caller's id in as the starting value and writes back what the interface left, even on
// failure. With id 7 and a failing call that writes nothing, id is still 7 and the result is
// false, so trust id only after true.
bool APIAudioInput::getAudioInputId(long long& id) { return apiGetId(interface, &IVynSwitcherAudioInput::GetAudioInputId, id); }

// The interface writes straight into type, so after a failed call its content is whatever the
// interface left there. getGain(), getBalance() and getMixOption() work alike.
bool APIAudioInput::getAudioInputType(unsigned int& type) { return apiGet(interface, &IVynSwitcherAudioInput::GetType, type); }

bool APIAudioInput::getGain(double& gain) { return apiGet(interface, &IVynSwitcherAudioInput::GetGain, gain); }

bool APIAudioInput::getBalance(double& balance) { return apiGet(interface, &IVynSwitcherAudioInput::GetBalance, balance); }

// Unlike the numeric getters, this one changes the caller's variable only on success.
bool APIAudioInput::getMixedIn(bool& mixedIn) { return apiGetCopied(interface, &IVynSwitcherAudioInput::IsMixedIn, mixedIn); }

bool APIAudioInput::getMixOption(unsigned int& mixOption)
{
    return apiGet(interface, &IVynSwitcherAudioInput::GetMixOption, mixOption);
}

bool APIAudioInput::setGain(double gain) { return apiSet(interface, &IVynSwitcherAudioInput::SetGain, gain); }

bool APIAudioInput::setBalance(double balance) { return apiSet(interface, &IVynSwitcherAudioInput::SetBalance, balance); }

bool APIAudioInput::setMixOption(VynSwitcherAudioMixOption mixOption)
{
    // apiSet() converts the argument to the parameter type of SetMixOption, so the two types need
    // not be identical.
    return apiSet(interface, &IVynSwitcherAudioInput::SetMixOption, mixOption);
}

bool APIAudioInput::resetLevelNotificationPeaks()
{
    return apiSet(interface, &IVynSwitcherAudioInput::ResetLevelNotificationPeaks);
}

// ---- APIAudioInputXLRCallback --------------------------------------------------------------

APIAudioInputXLRCallback::APIAudioInputXLRCallback(QObject* parent) : APICallback(parent) {}

APIAudioInputXLRCallback::APIAudioInputXLRCallback(IVynSwitcherAudioInputXLR* xlr, QObject* parent)
    : APICallback(parent)
{
    setInterface(xlr);
}

APIAudioInputXLRCallback::~APIAudioInputXLRCallback() { unbind(); }

HRESULT APIAudioInputXLRCallback::Notify(uint32_t eventType)
{
    // Does not ask HasRCAToXLR first: a notification from the library is answered on any bound
    // input, and that test belongs to flush() alone.
    if (interface && eventType == VynFourCC("rtxC"))
        API_ROW(apiOnSuccess, bool, interface->GetRCAToXLREnabled, inputRCAToXLREnabledChanged);
    return 0;
}

void APIAudioInputXLRCallback::flush()
{
    // apiFlag() is false when unbound, when the query fails and when the option is absent, so this
    // one test covers all three cases.
    if (apiFlag(interface, &IVynSwitcherAudioInputXLR::HasRCAToXLR))
        Notify(VynFourCC("rtxC"));
}

// ---- APIAudioMonitorOutputCallback ---------------------------------------------------------

void APIAudioMonitorOutputCallback::registerMetaTypes() { APIMetaTypes::registerAll(); }

APIAudioMonitorOutputCallback::APIAudioMonitorOutputCallback(QObject* parent) : APICallback(parent)
{
    // soloInputChanged carries the library's input id type, hence the registration. The mixer and
    // headphone wrappers emit only double and bool and do without it.
    registerMetaTypes();
}

APIAudioMonitorOutputCallback::APIAudioMonitorOutputCallback(IVynSwitcherAudioMonitorOutput* output, QObject* parent)
    : APICallback(parent)
{
    registerMetaTypes();
    setInterface(output);
}

APIAudioMonitorOutputCallback::~APIAudioMonitorOutputCallback() { unbind(); }

HRESULT APIAudioMonitorOutputCallback::Notify(uint32_t eventType)
{
    IVynSwitcherAudioMonitorOutput* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("mneC"):
        API_ROW(apiOnSuccess, bool, o->GetMonitorEnable, monitorEnabledChanged);
        break;
    case VynFourCC("mgnC"):
        API_ROW(apiOnSuccess, double, o->GetGain, gainChanged);
        break;
    case VynFourCC("mteC"):
        API_ROW(apiOnSuccess, bool, o->GetMute, muteChanged);
        break;
    case VynFourCC("solC"):
        API_ROW(apiOnSuccess, bool, o->GetSolo, soloChanged);
        break;
    // The solo input is an id and is read as 64 bits. It has its own code apart from the solo
    // flag, so a listener has to combine the two signals.
    case VynFourCC("sliC"):
        API_ROW(apiOnSuccess, int64_t, o->GetSoloInput, soloInputChanged);
        break;
    case VynFourCC("dimC"):
        API_ROW(apiOnSuccess, bool, o->GetDim, dimChanged);
        break;
    case VynFourCC("dmlC"):
        API_ROW(apiOnSuccess, double, o->GetDimLevel, dimLevelChanged);
        break;
    default:
        break;
    }
    return 0;
}

HRESULT APIAudioMonitorOutputCallback::LevelNotification(double left, double right, double peakLeft, double peakRight)
{
    emit levelNotification(left, right, peakLeft, peakRight);
    return 0;
}

void APIAudioMonitorOutputCallback::flush()
{
    if (!interface)
        return;
    // The solo flag goes before the solo input, so a directly connected listener already knows the
    // flag when the id arrives.
    for (uint32_t code : {VynFourCC("mneC"), VynFourCC("mgnC"), VynFourCC("mteC"), VynFourCC("solC"),
                          VynFourCC("sliC"), VynFourCC("dimC"), VynFourCC("dmlC")})
        Notify(code);
}

// ---- APIAudioMonitorOutput -----------------------------------------------------------------

APIAudioMonitorOutput::APIAudioMonitorOutput(QObject* parent) : APIAudioMonitorOutputCallback(parent) {}

APIAudioMonitorOutput::APIAudioMonitorOutput(IVynSwitcherAudioMonitorOutput* output, QObject* parent)
    : APIAudioMonitorOutputCallback(parent)
{
    // The base constructor has registered the meta types by now, so the order of registering
    // before binding holds here too.
    setInterface(output);
}

APIAudioMonitorOutput::~APIAudioMonitorOutput() { unbind(); }

bool APIAudioMonitorOutput::getMonitorEnabled(bool& monitorEnabled)
{
    // As with getMute(), getSolo() and getDim(), a false result leaves the caller's flag as it
    // was.
    return apiGetCopied(interface, &IVynSwitcherAudioMonitorOutput::GetMonitorEnable, monitorEnabled);
}

bool APIAudioMonitorOutput::getMute(bool& mute) { return apiGetCopied(interface, &IVynSwitcherAudioMonitorOutput::GetMute, mute); }

bool APIAudioMonitorOutput::getSolo(bool& solo) { return apiGetCopied(interface, &IVynSwitcherAudioMonitorOutput::GetSolo, solo); }

bool APIAudioMonitorOutput::getDim(bool& dim) { return apiGetCopied(interface, &IVynSwitcherAudioMonitorOutput::GetDim, dim); }

bool APIAudioMonitorOutput::getSoloInputId(long long& soloInputId)
{
    // int64_t and long long may be distinct types of one width, whose pointers don't mix;
    // apiGetId() reads into an int64_t and converts.
    return apiGetId(interface, &IVynSwitcherAudioMonitorOutput::GetSoloInput, soloInputId);
}

bool APIAudioMonitorOutput::setMonitorEnabled(bool monitorEnabled)
{
    return apiSet(interface, &IVynSwitcherAudioMonitorOutput::SetMonitorEnable, monitorEnabled);
}

bool APIAudioMonitorOutput::setGain(double gain) { return apiSet(interface, &IVynSwitcherAudioMonitorOutput::SetGain, gain); }

bool APIAudioMonitorOutput::setMute(bool mute) { return apiSet(interface, &IVynSwitcherAudioMonitorOutput::SetMute, mute); }

bool APIAudioMonitorOutput::setSolo(bool solo) { return apiSet(interface, &IVynSwitcherAudioMonitorOutput::SetSolo, solo); }

bool APIAudioMonitorOutput::setSoloInputId(int soloInputId)
{
    // Widening keeps the sign: -2 goes out as -2, not as 4294967294.
    return apiSet(interface, &IVynSwitcherAudioMonitorOutput::SetSoloInput, int64_t(soloInputId));
}

bool APIAudioMonitorOutput::setDim(bool dim) { return apiSet(interface, &IVynSwitcherAudioMonitorOutput::SetDim, dim); }

bool APIAudioMonitorOutput::setDimLevel(double dimLevel)
{
    return apiSet(interface, &IVynSwitcherAudioMonitorOutput::SetDimLevel, dimLevel);
}

// ---- APIAudioHeadphoneOutputCallback -------------------------------------------------------

APIAudioHeadphoneOutputCallback::APIAudioHeadphoneOutputCallback(QObject* parent) : APICallback(parent) {}

APIAudioHeadphoneOutputCallback::APIAudioHeadphoneOutputCallback(IVynSwitcherAudioHeadphoneOutput* output,
                                                                 QObject* parent)
    : APICallback(parent)
{
    // No meta types are registered before binding, because the signals of this class carry only
    // double.
    setInterface(output);
}

APIAudioHeadphoneOutputCallback::~APIAudioHeadphoneOutputCallback() { unbind(); }

HRESULT APIAudioHeadphoneOutputCallback::Notify(uint32_t eventType)
{
    IVynSwitcherAudioHeadphoneOutput* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("hogC"):
        API_ROW(apiOnSuccess, double, o->GetGain, gainChanged);
        break;
    case VynFourCC("hopC"):
        API_ROW(apiOnSuccess, double, o->GetInputProgramOutGain, inputProgramOutGainChanged);
        break;
    case VynFourCC("hotC"):
        API_ROW(apiOnSuccess, double, o->GetInputTalkbackGain, inputTalkbackGainChanged);
        break;
    case VynFourCC("hosC"):
        API_ROW(apiOnSuccess, double, o->GetInputSidetoneGain, inputSidetoneGainChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APIAudioHeadphoneOutputCallback::flush()
{
    if (!interface)
        return;
    // Each gain is read by its own call, so the replay is no single snapshot: a gain changed
    // midway can show its new value beside older ones.
    for (uint32_t code : {VynFourCC("hogC"), VynFourCC("hopC"), VynFourCC("hotC"), VynFourCC("hosC")})
        Notify(code);
}

// ---- APIAudioHeadphoneOutput ---------------------------------------------------------------

APIAudioHeadphoneOutput::APIAudioHeadphoneOutput(QObject* parent) : APIAudioHeadphoneOutputCallback(parent) {}

APIAudioHeadphoneOutput::APIAudioHeadphoneOutput(IVynSwitcherAudioHeadphoneOutput* output, QObject* parent)
    : APIAudioHeadphoneOutputCallback(parent)
{
    setInterface(output);
}

APIAudioHeadphoneOutput::~APIAudioHeadphoneOutput() { unbind(); }

// Unbound, the null test fails before the call, so gain is not touched and the false result is the
// only sign.
bool APIAudioHeadphoneOutput::getGain(double& gain) { return apiGet(interface, &IVynSwitcherAudioHeadphoneOutput::GetGain, gain); }

bool APIAudioHeadphoneOutput::getInputProgamOutGain(double& gain)
{
    return apiGet(interface, &IVynSwitcherAudioHeadphoneOutput::GetInputProgramOutGain, gain);
}

bool APIAudioHeadphoneOutput::getInputTalkbackGain(double& gain)
{
    return apiGet(interface, &IVynSwitcherAudioHeadphoneOutput::GetInputTalkbackGain, gain);
}

bool APIAudioHeadphoneOutput::getInputSidetoneGain(double& gain)
{
    return apiGet(interface, &IVynSwitcherAudioHeadphoneOutput::GetInputSidetoneGain, gain);
}

bool APIAudioHeadphoneOutput::setGain(double gain) { return apiSet(interface, &IVynSwitcherAudioHeadphoneOutput::SetGain, gain); }

bool APIAudioHeadphoneOutput::setInputProgramOutGain(double gain)
{
    return apiSet(interface, &IVynSwitcherAudioHeadphoneOutput::SetInputProgramOutGain, gain);
}

bool APIAudioHeadphoneOutput::setInputTalkbackGain(double gain)
{
    return apiSet(interface, &IVynSwitcherAudioHeadphoneOutput::SetInputTalkbackGain, gain);
}

bool APIAudioHeadphoneOutput::setInputSidetoneGain(double gain)
{
    // A false result does not tell an unbound wrapper from a call that the library refused.
    return apiSet(interface, &IVynSwitcherAudioHeadphoneOutput::SetInputSidetoneGain, gain);
}
