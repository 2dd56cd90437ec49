/*
 * Reports changes of downstream keys, multi-views, Tessara boxes and Tessara borders as Qt
 * signals. Each object binds a sink to its library interface for its lifetime; notify maps an
 * event code to one or more getters and emits the values read, and flush replays the state through
 * notify. Values that belong together, such as the edges of a rectangle, share one signal, so
 * several codes lead to the same case and flush needs only one of them. The multi-view differs in
 * that most of its events also name a window, which makes its replay a loop over the windows.
 */
#include "APIVideoObjects.h"

#include "APIRows.h"

// ---- APIDownstreamKeyCallback ------------------------------------------------------------------

APIDownstreamKeyCallback::APIDownstreamKeyCallback(IVynSwitcherDownstreamKey* object, int index, QObject* parent)
    : QObject(parent), interface(object), mIndex(index)
{
    APIMetaTypes::registerAll();
    apiBindFixed(interface, sink, this);
}

APIDownstreamKeyCallback::~APIDownstreamKeyCallback() { apiUnbindFixed(interface, sink); }

// Every case here checks results with apiOnZero, while the other three classes use apiOnSuccess.
// Keep to the check of the class when adding a case.
int APIDownstreamKeyCallback::notify(uint32_t eventType)
{
    IVynSwitcherDownstreamKey* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("tieC"):
        API_ROW(apiOnZero, bool, o->GetTie, tieChanged);
        break;
    case VynFourCC("onaC"):
        API_ROW(apiOnZero, bool, o->GetOnAir, onAirChanged);
        break;
    case VynFourCC("iatC"):
        API_ROW(apiOnZero, bool, o->IsAutoTransitioning, autoChanged);
        break;
    case VynFourCC("rteC"):
        API_ROW(apiOnZero, uint32_t, o->GetRate, rateChanged);
        break;
    // Not part of flush, so a replay does not emit framesRemainingChanged.
    case VynFourCC("frmC"):
        API_ROW(apiOnZero, uint32_t, o->GetFramesRemaining, framesRemainingChanged);
        break;
    case VynFourCC("ipcC"):
        API_ROW(apiOnZero, int64_t, o->GetInputCut, inputCutChanged);
        break;
    case VynFourCC("ipfC"):
        API_ROW(apiOnZero, int64_t, o->GetInputFill, inputFillChanged);
        break;
    case VynFourCC("invC"):
        API_ROW(apiOnZero, bool, o->GetInverse, inverseChanged);
        break;
    case VynFourCC("mskC"):
        API_ROW(apiOnZero, bool, o->GetMasked, maskedChanged);
        break;
    // Any edge event reads all four edges, because maskRectChanged carries the whole rectangle.
    // With left 1.0, right 2.0 and bottom 3.0, a top edge moved to 4.0 arrives as mktC and emits
    // maskRectChanged(1.0, 4.0, 2.0, 3.0).
    case VynFourCC("mktC"):
    case VynFourCC("mkbC"):
    case VynFourCC("mklC"):
    case VynFourCC("mkrC"):
    {
        double v0{};
        double v1{};
        double v2{};
        double v3{};
        // The && chain stops at the first getter that fails the check, and then nothing is
        // emitted. Listeners thus never get a rectangle in which a failed edge shows up as the
        // initial 0.0. The argument order is left, top, right, bottom, which is not the order of
        // the case labels.
        if (apiOnZero(o->GetMaskLeft(&v0))
            && apiOnZero(o->GetMaskTop(&v1))
            && apiOnZero(o->GetMaskRight(&v2))
            && apiOnZero(o->GetMaskBottom(&v3)))
            emit maskRectChanged(v0, v1, v2, v3);
        break;
    }
    case VynFourCC("pmlC"):
        API_ROW(apiOnZero, bool, o->GetPreMultiplied, premultipliedChanged);
        break;
    case VynFourCC("clpC"):
        API_ROW(apiOnZero, double, o->GetClip, clipChanged);
        break;
    case VynFourCC("gneC"):
        API_ROW(apiOnZero, double, o->GetGain, gainChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APIDownstreamKeyCallback::flush()
{
    // mklC stands for all four mask edges; adding the other three codes would emit the same
    // rectangle four times.
    for (uint32_t code : {VynFourCC("tieC"), VynFourCC("onaC"), VynFourCC("iatC"), VynFourCC("rteC"), VynFourCC("ipcC"), VynFourCC("ipfC"), VynFourCC("invC"), VynFourCC("mskC"), VynFourCC("mklC"), VynFourCC("pmlC"), VynFourCC("clpC"), VynFourCC("gneC")})
        notify(code);
}

// ---- APIMultiViewCallback ----------------------------------------------------------------------

APIMultiViewCallback::APIMultiViewCallback(IVynSwitcherMultiView* object) : QObject(nullptr), interface(object)
{
    APIMetaTypes::registerAll();
    apiBindFixed(interface, sink, this);
}

// The constructor passes a null parent to QObject, so no parent deletes this object unless one is
// set later. Deleting it is what ends the binding.
APIMultiViewCallback::~APIMultiViewCallback() { apiUnbindFixed(interface, sink); }

// window matters only to the five cases that pass it to a getter; layout, meter opacity and
// program/preview swap apply to the whole multi-view and ignore it.
int APIMultiViewCallback::notify(uint32_t eventType, int32_t window)
{
    IVynSwitcherMultiView* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("lotC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetLayout, layoutChanged);
        break;
    case VynFourCC("wdwC"):
    {
        int64_t v0{};
        // The event gives a signed index and the getter takes an unsigned one. There is no range
        // check here: -1 would become 4294967295, and the getter's result then decides whether a
        // signal is sent.
        if (apiOnSuccess(o->GetWindowInput(uint32_t(window), &v0)))
            emit windowChanged(uint32_t(window), v0);
        break;
    }
    case VynFourCC("vmsC"):
    {
        bool v0{};
        // Support depends on the input now shown in the window, so this is a separate question
        // from whether the meter is switched on, which vmeC reports.
        if (apiOnSuccess(o->CurrentInputSupportsVuMeter(uint32_t(window), &v0)))
            emit currentInputSupportsVuMeter(uint32_t(window), v0);
        break;
    }
    case VynFourCC("vmeC"):
    {
        bool v0{};
        if (apiOnSuccess(o->GetVuMeterEnabled(uint32_t(window), &v0)))
            emit vuMeterEnabledChanged(uint32_t(window), v0);
        break;
    }
    case VynFourCC("vmoC"):
        API_ROW(apiOnSuccess, double, o->GetVuMeterOpacity, vuMeterOpacityChanged);
        break;
    case VynFourCC("sasC"):
    {
        bool v0{};
        if (apiOnSuccess(o->CurrentInputSupportsSafeArea(uint32_t(window), &v0)))
            emit currentInputSupportsSafeArea(uint32_t(window), v0);
        break;
    }
    case VynFourCC("saeC"):
    {
        bool v0{};
        if (apiOnSuccess(o->GetSafeAreaEnabled(uint32_t(window), &v0)))
            emit safeAreaEnabledChanged(uint32_t(window), v0);
        break;
    }
    case VynFourCC("ppsC"):
        API_ROW(apiOnSuccess, bool, o->GetProgramPreviewSwapped, programPreviewSwappedChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APIMultiViewCallback::flush()
{
    // Needed in this flush, unlike the others, because GetWindowCount is called on the interface
    // directly and not behind the null check in notify.
    if (!interface)
        return;
    // These settings are not tied to a window, so they are sent once, and the 0 is just a filler.
    for (uint32_t code : {VynFourCC("lotC"), VynFourCC("vmoC"), VynFourCC("ppsC")})
        notify(code, 0);
    // Starts at 0 so that the loop below does not run if the call leaves the count untouched.
    uint32_t count = 0;
    interface->GetWindowCount(&count);
    // Windows are numbered from 0 to count - 1, and each gets its five codes before the next one
    // starts, with its input first. For 10 windows flush makes 3 + 10 * 5 = 53 calls to notify.
    for (uint32_t window = 0; window < count; ++window)
        for (uint32_t code : {VynFourCC("wdwC"), VynFourCC("vmsC"), VynFourCC("vmeC"), VynFourCC("sasC"), VynFourCC("saeC")})
            notify(code, int32_t(window));
}

// ---- APITessaraBoxCallback ---------------------------------------------------------------------

APITessaraBoxCallback::APITessaraBoxCallback(IVynSwitcherTessaraBox* object, QObject* parent) : QObject(parent), interface(object)
{
    APIMetaTypes::registerAll();
    apiBindFixed(interface, sink, this);
}

APITessaraBoxCallback::~APITessaraBoxCallback() { apiUnbindFixed(interface, sink); }

int APITessaraBoxCallback::notify(uint32_t eventType)
{
    IVynSwitcherTessaraBox* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("enbC"):
        API_ROW(apiOnSuccess, bool, o->GetEnabled, enabledChanged);
        break;
    case VynFourCC("ipsC"):
        API_ROW(apiOnSuccess, int64_t, o->GetInputSource, sourceChanged);
        break;
    // Either axis leads to one positionChanged with both coordinates, so a listener can place the
    // box without keeping the other axis.
    case VynFourCC("psxC"):
    case VynFourCC("psyC"):
        API_ROW2(apiOnSuccess, double, o->GetPositionX, o->GetPositionY, positionChanged);
        break;
    case VynFourCC("sizC"):
        API_ROW(apiOnSuccess, double, o->GetSize, sizeChanged);
        break;
    // Switching cropping on or off is reported apart from the crop edges, so the edges can change
    // without this signal, and the other way round.
    case VynFourCC("crpC"):
        API_ROW(apiOnSuccess, bool, o->GetCropped, cropEnabledChanged);
        break;
    case VynFourCC("cptC"):
    case VynFourCC("cpbC"):
    case VynFourCC("cplC"):
    case VynFourCC("cprC"):
    {
        double v0{};
        double v1{};
        double v2{};
        double v3{};
        // All four reads must pass before the signal goes out, and the order is again left, top,
        // right, bottom, whatever edge caused the event.
        if (apiOnSuccess(o->GetCropLeft(&v0))
            && apiOnSuccess(o->GetCropTop(&v1))
            && apiOnSuccess(o->GetCropRight(&v2))
            && apiOnSuccess(o->GetCropBottom(&v3)))
            emit cropChanged(v0, v1, v2, v3);
        break;
    }
    default:
        break;
    }
    return 0;
}

void APITessaraBoxCallback::flush()
{
    // Six codes cover the ten cases: psxC also brings the vertical position, and cplC brings all
    // four crop edges.
    for (uint32_t code : {VynFourCC("enbC"), VynFourCC("ipsC"), VynFourCC("psxC"), VynFourCC("sizC"), VynFourCC("crpC"), VynFourCC("cplC")})
        notify(code);
}

// ---- APITessaraBorderCallback ------------------------------------------------------------------

APITessaraBorderCallback::APITessaraBorderCallback(IVynSwitcherTessaraBorder* object, QObject* parent) : QObject(parent), interface(object)
{
    APIMetaTypes::registerAll();
    apiBindFixed(interface, sink, this);
}

APITessaraBorderCallback::~APITessaraBorderCallback() { apiUnbindFixed(interface, sink); }

int APITessaraBorderCallback::notify(uint32_t eventType)
{
    IVynSwitcherTessaraBorder* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    // The same code as in the box class, but here it reads whether the border is enabled, not the
    // box.
    case VynFourCC("enbC"):
        API_ROW(apiOnSuccess, bool, o->GetBorderEnabled, borderEnabledChanged);
        break;
    // A colour only makes sense as a whole, so each component event reads all three. If saturation
    // goes to 0.8 with hue 120.0 and luma 0.4, satC emits borderColorChanged(120.0, 0.8, 0.4).
    case VynFourCC("hueC"):
    case VynFourCC("satC"):
    case VynFourCC("lumC"):
    {
        double v0{};
        double v1{};
        double v2{};
        if (apiOnSuccess(o->GetBorderHue(&v0))
            && apiOnSuccess(o->GetBorderSaturation(&v1))
            && apiOnSuccess(o->GetBorderLuma(&v2)))
            emit borderColorChanged(v0, v1, v2);
        break;
    }
    case VynFourCC("bvlC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetBorderBevel, borderBevelOptionChanged);
        break;
    // Inner and outer width travel together, always inner first. The softness pair below follows
    // the same order.
    case VynFourCC("wdiC"):
    case VynFourCC("wdoC"):
        API_ROW2(apiOnSuccess, double, o->GetBorderWidthIn, o->GetBorderWidthOut, borderWidthChanged);
        break;
    case VynFourCC("sfiC"):
    case VynFourCC("sfoC"):
        API_ROW2(apiOnSuccess, double, o->GetBorderSoftnessIn, o->GetBorderSoftnessOut, borderSoftnessChanged);
        break;
    case VynFourCC("bvsC"):
        API_ROW(apiOnSuccess, double, o->GetBorderBevelSoftness, borderBevelSoftnessChanged);
        break;
    case VynFourCC("bvpC"):
        API_ROW(apiOnSuccess, double, o->GetBorderBevelPosition, borderBevelPositionChanged);
        break;
    // Direction and altitude describe one light source, so a change of either sends both,
    // direction first.
    case VynFourCC("lsdC"):
    case VynFourCC("lsaC"):
        API_ROW2(apiOnSuccess, double, o->GetBorderLightSourceDirection, o->GetBorderLightSourceAltitude, borderLightSourceChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APITessaraBorderCallback::flush()
{
    // Eight codes for eight signals, out of thirteen cases. Of each group only one code is listed:
    // hueC for the colour, wdiC for the widths, sfiC for the softness pair and lsdC for the light
    // source.
    for (uint32_t code : {VynFourCC("enbC"), VynFourCC("bvlC"), VynFourCC("wdiC"), VynFourCC("sfiC"), VynFourCC("bvsC"), VynFourCC("bvpC"), VynFourCC("hueC"), VynFourCC("lsdC")})
        notify(code);
}
