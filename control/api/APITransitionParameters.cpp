/*
 * Turns change events of the transition settings into Qt signals, with one class per group of
 * settings. Each constructor stores the library interface and binds a sink to it, and the
 * destructor unbinds that sink. An event brings only a code, so notify looks the code up in its
 * switch, reads the present value with the matching getter and passes it to a signal. flush feeds
 * a fixed list of codes through the same notify, which lets a listener that connected late catch
 * up. A new setting therefore needs a case in notify, and a code in flush if it is to be replayed.
 */
#include "APITransitionParameters.h"

#include "APIRows.h"

// ---- APITransitionParametersCallback -----------------------------------------------------------

APITransitionParametersCallback::APITransitionParametersCallback(IVynSwitcherTransitionParameters* object, QObject* parent) : QObject(parent), interface(object)
{
    // Comes before the bind, so that the signal argument types are known to Qt before an event can
    // lead to a queued signal.
    APIMetaTypes::registerAll();
    // interface is already set by the initializer list, which matters because notify reads it as
    // soon as events come in. sink is still null at this point.
    apiBindFixed(interface, sink, this);
}

// Unbinding in the destructor body happens while both members and the QObject base still exist;
// the base is torn down only afterwards.
APITransitionParametersCallback::~APITransitionParametersCallback() { apiUnbindFixed(interface, sink); }

// Returns 0 on every path, so the result does not tell whether a signal went out or whether the
// code was known.
int APITransitionParametersCallback::notify(uint32_t eventType)
{
    IVynSwitcherTransitionParameters* o = interface;
    // Also covers flush, which does not test the pointer itself: with a null interface its four
    // calls to notify each end here and nothing is emitted.
    if (!o)
        return 0;
    // Case labels must be compile-time constants and may not repeat within one switch. Across
    // classes a code can be reused with another meaning: styC is the transition style here but the
    // DVE style in APITransitionDVEParametersCallback.
    switch (eventType) {
    case VynFourCC("styC"):
        // A row names the result check, the type the getter writes, the getter and the signal. The
        // type has to match the getter's out parameter, not the type the signal declares.
        API_ROW(apiOnSuccess, uint32_t, o->GetTransitionStyle, styleChanged);
        break;
    case VynFourCC("nstC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetNextTransitionStyle, nextStyleChanged);
        break;
    case VynFourCC("sltC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetTransitionSelection, selectionChanged);
        break;
    case VynFourCC("nslC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetNextTransitionSelection, nextSelectionChanged);
        break;
    // Codes without a row are ignored, so an event that this class does not handle does no harm to
    // the others.
    default:
        break;
    }
    return 0;
}

void APITransitionParametersCallback::flush()
{
    // Signals go out in list order, so a directly connected listener hears the current style
    // before the next style, and both before the two selections.
    for (uint32_t code : {VynFourCC("styC"), VynFourCC("nstC"), VynFourCC("sltC"), VynFourCC("nslC")})
        notify(code);
}

// ---- APITransitionMixParametersCallback --------------------------------------------------------

APITransitionMixParametersCallback::APITransitionMixParametersCallback(IVynSwitcherTransitionMixParameters* object, QObject* parent) : QObject(parent), interface(object)
{
    // No meta type registration is needed here: the only signal carries an int, which Qt knows
    // already. A signal with a library type would change that.
    apiBindFixed(interface, sink, this);
}

APITransitionMixParametersCallback::~APITransitionMixParametersCallback() { apiUnbindFixed(interface, sink); }

int APITransitionMixParametersCallback::notify(uint32_t eventType)
{
    IVynSwitcherTransitionMixParameters* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("rteC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetRate, rateChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APITransitionMixParametersCallback::flush()
{
    // One setting, so one pass: flush calls notify once with rteC, and rateChanged is the only
    // signal it can lead to.
    for (uint32_t code : {VynFourCC("rteC")})
        notify(code);
}

// ---- APITransitionDipParametersCallback --------------------------------------------------------

APITransitionDipParametersCallback::APITransitionDipParametersCallback(IVynSwitcherTransitionDipParameters* object, QObject* parent) : QObject(parent), interface(object)
{
    APIMetaTypes::registerAll();
    apiBindFixed(interface, sink, this);
}

APITransitionDipParametersCallback::~APITransitionDipParametersCallback() { apiUnbindFixed(interface, sink); }

int APITransitionDipParametersCallback::notify(uint32_t eventType)
{
    IVynSwitcherTransitionDipParameters* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("rteC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetRate, rateChanged);
        break;
    case VynFourCC("ipdC"):
        // Input ids are read as int64_t, while rates and styles use uint32_t. Keep the wide type
        // when adding another input row.
        API_ROW(apiOnSuccess, int64_t, o->GetInputDip, dipInputChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APITransitionDipParametersCallback::flush()
{
    for (uint32_t code : {VynFourCC("rteC"), VynFourCC("ipdC")})
        notify(code);
}

// ---- APITransitionWipeParametersCallback -------------------------------------------------------

APITransitionWipeParametersCallback::APITransitionWipeParametersCallback(IVynSwitcherTransitionWipeParameters* object, QObject* parent) : QObject(parent), interface(object)
{
    APIMetaTypes::registerAll();
    apiBindFixed(interface, sink, this);
}

APITransitionWipeParametersCallback::~APITransitionWipeParametersCallback() { apiUnbindFixed(interface, sink); }

int APITransitionWipeParametersCallback::notify(uint32_t eventType)
{
    IVynSwitcherTransitionWipeParameters* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("rteC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetRate, rateChanged);
        break;
    case VynFourCC("patC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetPattern, patternChanged);
        break;
    case VynFourCC("bdsC"):
        API_ROW(apiOnSuccess, double, o->GetBorderSize, borderSizeChanged);
        break;
    case VynFourCC("ipbC"):
        API_ROW(apiOnSuccess, int64_t, o->GetInputBorder, borderInputChanged);
        break;
    case VynFourCC("symC"):
        API_ROW(apiOnSuccess, double, o->GetSymmetry, symmetryChanged);
        break;
    case VynFourCC("sftC"):
        API_ROW(apiOnSuccess, double, o->GetSoftness, softnessChanged);
        break;
    // Both codes share a row because offsetChanged carries the two offsets together. If the
    // vertical offset goes to 0.5 while the horizontal one stays at 0.25, vofC reads both and
    // emits offsetChanged(0.25, 0.5). A change of both that arrives as two events emits the signal
    // twice.
    case VynFourCC("hofC"):
    case VynFourCC("vofC"):
        API_ROW2(apiOnSuccess, double, o->GetHorizontalOffset, o->GetVerticalOffset, offsetChanged);
        break;
    case VynFourCC("revC"):
        API_ROW(apiOnSuccess, bool, o->GetReverse, reverseChanged);
        break;
    case VynFourCC("ffpC"):
        API_ROW(apiOnSuccess, bool, o->GetFlipFlop, flipFlopChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APITransitionWipeParametersCallback::flush()
{
    // Nine codes for ten cases: vofC is left out because hofC already reads both offsets, and
    // listing it would only emit the same pair again.
    for (uint32_t code : {VynFourCC("rteC"), VynFourCC("patC"), VynFourCC("bdsC"), VynFourCC("ipbC"), VynFourCC("symC"), VynFourCC("sftC"), VynFourCC("hofC"), VynFourCC("revC"), VynFourCC("ffpC")})
        notify(code);
}

// ---- APITransitionStingerParametersCallback ----------------------------------------------------

APITransitionStingerParametersCallback::APITransitionStingerParametersCallback(IVynSwitcherTransitionStingerParameters* object, QObject* parent) : QObject(parent), interface(object)
{
    APIMetaTypes::registerAll();
    apiBindFixed(interface, sink, this);
}

APITransitionStingerParametersCallback::~APITransitionStingerParametersCallback() { apiUnbindFixed(interface, sink); }

int APITransitionStingerParametersCallback::notify(uint32_t eventType)
{
    IVynSwitcherTransitionStingerParameters* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("srcC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetSource, sourceChanged);
        break;
    case VynFourCC("pmuC"):
        API_ROW(apiOnSuccess, bool, o->GetPreMultiplied, premultipliedChanged);
        break;
    case VynFourCC("clpC"):
        API_ROW(apiOnSuccess, double, o->GetClip, clipChanged);
        break;
    case VynFourCC("gneC"):
        API_ROW(apiOnSuccess, double, o->GetGain, gainChanged);
        break;
    case VynFourCC("invC"):
        API_ROW(apiOnSuccess, bool, o->GetInverse, inverseChanged);
        break;
    // Preroll, clip duration, trigger point and mix rate are reported one at a time. A listener
    // that combines them can see new values next to old ones until the last of the four signals
    // has arrived.
    case VynFourCC("prlC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetPreroll, prerollChanged);
        break;
    case VynFourCC("cdrC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetClipDuration, durationChanged);
        break;
    case VynFourCC("tgpC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetTriggerPoint, triggerPointChanged);
        break;
    case VynFourCC("mxrC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetMixRate, mixRateChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APITransitionStingerParametersCallback::flush()
{
    // Each of the nine cases has a signal of its own, so none can stand in for another and all
    // nine codes are listed.
    for (uint32_t code : {VynFourCC("srcC"), VynFourCC("pmuC"), VynFourCC("clpC"), VynFourCC("gneC"), VynFourCC("invC"), VynFourCC("prlC"), VynFourCC("cdrC"), VynFourCC("tgpC"), VynFourCC("mxrC")})
        notify(code);
}

// ---- APITransitionDVEParametersCallback --------------------------------------------------------

APITransitionDVEParametersCallback::APITransitionDVEParametersCallback(IVynSwitcherTransitionDVEParameters* object, QObject* parent) : QObject(parent), interface(object)
{
    APIMetaTypes::registerAll();
    apiBindFixed(interface, sink, this);
}

APITransitionDVEParametersCallback::~APITransitionDVEParametersCallback() { apiUnbindFixed(interface, sink); }

int APITransitionDVEParametersCallback::notify(uint32_t eventType)
{
    IVynSwitcherTransitionDVEParameters* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("rteC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetRate, rateChanged);
        break;
    case VynFourCC("lrtC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetLogoRate, logoRateChanged);
        break;
    case VynFourCC("revC"):
        API_ROW(apiOnSuccess, bool, o->GetReverse, reverseChanged);
        break;
    case VynFourCC("ffpC"):
        API_ROW(apiOnSuccess, bool, o->GetFlipFlop, flipFlopChanged);
        break;
    // Reads the style within the DVE settings through GetStyle; the overall transition style has
    // its own interface and class above.
    case VynFourCC("styC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetStyle, styleChanged);
        break;
    // Fill and cut are separate signals, unlike the wipe offsets, so changing both inputs reaches
    // a listener in two steps.
    case VynFourCC("ipfC"):
        API_ROW(apiOnSuccess, int64_t, o->GetInputFill, fillSourceChanged);
        break;
    case VynFourCC("ipcC"):
        API_ROW(apiOnSuccess, int64_t, o->GetInputCut, cutSourceChanged);
        break;
    case VynFourCC("enkC"):
        API_ROW(apiOnSuccess, bool, o->GetEnableKey, keyEnabledChanged);
        break;
    case VynFourCC("pmuC"):
        API_ROW(apiOnSuccess, bool, o->GetPreMultiplied, premultipliedEnabledChanged);
        break;
    case VynFourCC("clpC"):
        API_ROW(apiOnSuccess, double, o->GetClip, clipChanged);
        break;
    case VynFourCC("gneC"):
        API_ROW(apiOnSuccess, double, o->GetGain, gainChanged);
        break;
    case VynFourCC("invC"):
        API_ROW(apiOnSuccess, bool, o->GetInverse, inverseChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APITransitionDVEParametersCallback::flush()
{
    // The twelve codes match the twelve cases one to one and in the same order, which makes a
    // missing entry easy to spot when a case is added.
    for (uint32_t code : {VynFourCC("rteC"), VynFourCC("lrtC"), VynFourCC("revC"), VynFourCC("ffpC"), VynFourCC("styC"), VynFourCC("ipfC"), VynFourCC("ipcC"), VynFourCC("enkC"), VynFourCC("pmuC"), VynFourCC("clpC"), VynFourCC("gneC"), VynFourCC("invC")})
        notify(code);
}
