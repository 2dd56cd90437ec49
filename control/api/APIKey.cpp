#include "APIKey.h"

#include "APIRows.h"

namespace {
constexpr uint32_t kKeyFrameA = 2048;
constexpr uint32_t kKeyFrameB = 4096;
} // namespace

// ---- APIKeyCallback ----------------------------------------------------------------------------

APIKeyCallback::APIKeyCallback(IVynSwitcherKey* object, int index, QObject* parent)
    : QObject(parent), interface(object), mIndex(index)
{
    APIMetaTypes::registerAll();
    apiBindFixed(interface, sink, this);
}

APIKeyCallback::~APIKeyCallback() { apiUnbindFixed(interface, sink); }

int APIKeyCallback::notify(uint32_t eventType)
{
    IVynSwitcherKey* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("typC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetType, keyTypeChanged);
        break;
    case VynFourCC("ipcC"):
        API_ROW(apiOnSuccess, int64_t, o->GetInputCut, inputCutChanged);
        break;
    case VynFourCC("ipfC"):
        API_ROW(apiOnSuccess, int64_t, o->GetInputFill, inputFillChanged);
        break;
    case VynFourCC("onaC"):
        API_ROW(apiOnSuccess, bool, o->GetOnAir, onAirChanged);
        break;
    case VynFourCC("cbdC"):
        API_ROW(apiOnSuccess, bool, o->CanBeDVEKey, canBeDVEKeyChanged);
        break;
    case VynFourCC("mkeC"):
        API_ROW(apiOnSuccess, bool, o->GetMasked, maskedChanged);
        break;
    case VynFourCC("mktC"):
    case VynFourCC("mkbC"):
    case VynFourCC("mklC"):
    case VynFourCC("mkrC"):
    {
        double v0{};
        double v1{};
        double v2{};
        double v3{};
        if (apiOnZero(o->GetMaskLeft(&v0))
            && apiOnZero(o->GetMaskTop(&v1))
            && apiOnZero(o->GetMaskRight(&v2))
            && apiOnZero(o->GetMaskBottom(&v3)))
            emit maskRectChanged(v0, v1, v2, v3);
        break;
    }
    default:
        break;
    }
    return 0;
}

void APIKeyCallback::flush()
{
    for (uint32_t code : {VynFourCC("typC"), VynFourCC("ipcC"), VynFourCC("ipfC"), VynFourCC("onaC"), VynFourCC("cbdC"), VynFourCC("mkeC"), VynFourCC("mklC")})
        notify(code);
}

// ---- APIKeyLumaParametersCallback --------------------------------------------------------------

APIKeyLumaParametersCallback::APIKeyLumaParametersCallback(IVynSwitcherKeyLumaParameters* object, QObject* parent) : QObject(parent), interface(object)
{
    apiBindFixed(interface, sink, this);
}

APIKeyLumaParametersCallback::~APIKeyLumaParametersCallback() { apiUnbindFixed(interface, sink); }

int APIKeyLumaParametersCallback::notify(uint32_t eventType)
{
    IVynSwitcherKeyLumaParameters* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("pmlC"):
        API_ROW(apiOnSuccess, bool, o->GetPreMultiplied, preMultipliedChanged);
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

void APIKeyLumaParametersCallback::flush()
{
    for (uint32_t code : {VynFourCC("pmlC"), VynFourCC("clpC"), VynFourCC("gneC"), VynFourCC("invC")})
        notify(code);
}

// ---- APIKeyChromaParametersCallback ------------------------------------------------------------

APIKeyChromaParametersCallback::APIKeyChromaParametersCallback(IVynSwitcherKeyChromaParameters* object, QObject* parent) : QObject(parent), interface(object)
{
    apiBindFixed(interface, sink, this);
}

APIKeyChromaParametersCallback::~APIKeyChromaParametersCallback() { apiUnbindFixed(interface, sink); }

int APIKeyChromaParametersCallback::notify(uint32_t eventType)
{
    IVynSwitcherKeyChromaParameters* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("hueC"):
        API_ROW(apiOnSuccess, double, o->GetHue, hueChanged);
        break;
    case VynFourCC("gneC"):
        API_ROW(apiOnSuccess, double, o->GetGain, gainChanged);
        break;
    case VynFourCC("yspC"):
        API_ROW(apiOnSuccess, double, o->GetYSuppress, ySuppressChanged);
        break;
    case VynFourCC("lftC"):
        API_ROW(apiOnSuccess, double, o->GetLift, liftChanged);
        break;
    case VynFourCC("nrwC"):
        API_ROW(apiOnSuccess, bool, o->GetNarrow, narrowChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APIKeyChromaParametersCallback::flush()
{
    for (uint32_t code : {VynFourCC("hueC"), VynFourCC("gneC"), VynFourCC("yspC"), VynFourCC("lftC"), VynFourCC("nrwC")})
        notify(code);
}

// ---- APIKeyAdvancedChromaParametersCallback ----------------------------------------------------

APIKeyAdvancedChromaParametersCallback::APIKeyAdvancedChromaParametersCallback(IVynSwitcherKeyAdvancedChromaParameters* object, QObject* parent) : QObject(parent), interface(object)
{
    apiBindFixed(interface, sink, this);
}

APIKeyAdvancedChromaParametersCallback::~APIKeyAdvancedChromaParametersCallback() { apiUnbindFixed(interface, sink); }

int APIKeyAdvancedChromaParametersCallback::notify(uint32_t eventType)
{
    IVynSwitcherKeyAdvancedChromaParameters* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("cflC"):
        API_ROW(apiOnSuccess, double, o->GetForegroundLevel, foregroundLevelChanged);
        break;
    case VynFourCC("cblC"):
        API_ROW(apiOnSuccess, double, o->GetBackgroundLevel, backgroundLevelChanged);
        break;
    case VynFourCC("ckeC"):
        API_ROW(apiOnSuccess, double, o->GetKeyEdge, keyEdgeChanged);
        break;
    case VynFourCC("cssC"):
        API_ROW(apiOnSuccess, double, o->GetSpillSuppress, spillSuppressChanged);
        break;
    case VynFourCC("cfsC"):
        API_ROW(apiOnSuccess, double, o->GetFlareSuppress, flareSuppressChanged);
        break;
    case VynFourCC("cfiC"):
        API_ROW(apiOnSuccess, double, o->GetBrightness, brightnessChanged);
        break;
    case VynFourCC("cfcC"):
        API_ROW(apiOnSuccess, double, o->GetContrast, contrastChanged);
        break;
    case VynFourCC("cfaC"):
        API_ROW(apiOnSuccess, double, o->GetSaturation, saturationChanged);
        break;
    case VynFourCC("cfrC"):
        API_ROW(apiOnSuccess, double, o->GetRed, redChanged);
        break;
    case VynFourCC("cfgC"):
        API_ROW(apiOnSuccess, double, o->GetGreen, greenChanged);
        break;
    case VynFourCC("cfbC"):
        API_ROW(apiOnSuccess, double, o->GetBlue, blueChanged);
        break;
    case VynFourCC("ccoC"):
        API_ROW(apiOnSuccess, bool, o->GetSamplingModeEnabled, samplingModeEnabledChanged);
        break;
    case VynFourCC("cpoC"):
        API_ROW(apiOnSuccess, bool, o->GetPreviewEnabled, previewEnabledChanged);
        break;
    case VynFourCC("cpxC"):
    case VynFourCC("cpyC"):
        API_ROW2(apiOnSuccess, double, o->GetCursorXPosition, o->GetCursorYPosition, cursorPositionChanged);
        break;
    case VynFourCC("ccsC"):
        API_ROW(apiOnSuccess, double, o->GetCursorSize, cursorSizeChanged);
        break;
    case VynFourCC("cscC"):
    {
        double v0{};
        double v1{};
        double v2{};
        if (apiOnSuccess(o->GetSampledColor(&v0, &v1, &v2)))
            emit sampledColourChanged(v0, v1, v2);
        break;
    }
    default:
        break;
    }
    return 0;
}

void APIKeyAdvancedChromaParametersCallback::flush()
{
    for (uint32_t code : {VynFourCC("cflC"), VynFourCC("cblC"), VynFourCC("ckeC"), VynFourCC("cssC"), VynFourCC("cfsC"), VynFourCC("cfiC"), VynFourCC("cfcC"), VynFourCC("cfaC"), VynFourCC("cfrC"), VynFourCC("cfgC"), VynFourCC("cfbC"), VynFourCC("ccoC"), VynFourCC("cpoC"), VynFourCC("cpxC"), VynFourCC("ccsC"), VynFourCC("cscC")})
        notify(code);
}

// ---- APIKeyPatternParametersCallback -----------------------------------------------------------

APIKeyPatternParametersCallback::APIKeyPatternParametersCallback(IVynSwitcherKeyPatternParameters* object, QObject* parent) : QObject(parent), interface(object)
{
    APIMetaTypes::registerAll();
    apiBindFixed(interface, sink, this);
}

APIKeyPatternParametersCallback::~APIKeyPatternParametersCallback() { apiUnbindFixed(interface, sink); }

int APIKeyPatternParametersCallback::notify(uint32_t eventType)
{
    IVynSwitcherKeyPatternParameters* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("patC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetPattern, patternChanged);
        break;
    case VynFourCC("szeC"):
        API_ROW(apiOnSuccess, double, o->GetSize, sizeChanged);
        break;
    case VynFourCC("symC"):
        API_ROW(apiOnSuccess, double, o->GetSymmetry, symmetryChanged);
        break;
    case VynFourCC("sftC"):
        API_ROW(apiOnSuccess, double, o->GetSoftness, softnessChanged);
        break;
    case VynFourCC("hzoC"):
    case VynFourCC("vtoC"):
        API_ROW2(apiOnSuccess, double, o->GetHorizontalOffset, o->GetVerticalOffset, offsetChanged);
        break;
    case VynFourCC("invC"):
        API_ROW(apiOnSuccess, bool, o->GetInverse, inverseChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APIKeyPatternParametersCallback::flush()
{
    for (uint32_t code : {VynFourCC("patC"), VynFourCC("szeC"), VynFourCC("symC"), VynFourCC("sftC"), VynFourCC("hzoC"), VynFourCC("vtoC"), VynFourCC("invC")})
        notify(code);
}

// ---- APIKeyDVEParametersCallback ---------------------------------------------------------------

APIKeyDVEParametersCallback::APIKeyDVEParametersCallback(IVynSwitcherKeyDVEParameters* object, QObject* parent) : QObject(parent), interface(object)
{
    APIMetaTypes::registerAll();
    apiBindFixed(interface, sink, this);
}

APIKeyDVEParametersCallback::~APIKeyDVEParametersCallback() { apiUnbindFixed(interface, sink); }

int APIKeyDVEParametersCallback::notify(uint32_t eventType)
{
    IVynSwitcherKeyDVEParameters* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("shdC"):
        API_ROW(apiOnSuccess, bool, o->GetShadow, shadowChanged);
        break;
    case VynFourCC("ltdC"):
    case VynFourCC("ltaC"):
        API_ROW2(apiOnSuccess, double, o->GetLightSourceDirection, o->GetLightSourceAltitude, lightSourceChanged);
        break;
    case VynFourCC("benC"):
        API_ROW(apiOnSuccess, bool, o->GetBorderEnabled, borderEnabledChanged);
        break;
    case VynFourCC("bbvC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetBorderBevel, borderBevelChanged);
        break;
    case VynFourCC("bwiC"):
        API_ROW(apiOnSuccess, double, o->GetBorderWidthIn, borderWidthInChanged);
        break;
    case VynFourCC("bwoC"):
        API_ROW(apiOnSuccess, double, o->GetBorderWidthOut, borderWidthOutChanged);
        break;
    case VynFourCC("bsiC"):
        API_ROW(apiOnSuccess, double, o->GetBorderSoftnessIn, borderSoftnessInChanged);
        break;
    case VynFourCC("bsoC"):
        API_ROW(apiOnSuccess, double, o->GetBorderSoftnessOut, borderSoftnessOutChanged);
        break;
    case VynFourCC("bbsC"):
        API_ROW(apiOnSuccess, double, o->GetBorderBevelSoftness, borderBevelSoftnessChanged);
        break;
    case VynFourCC("bbpC"):
        API_ROW(apiOnSuccess, double, o->GetBorderBevelPosition, borderBevelPositionChanged);
        break;
    case VynFourCC("bopC"):
        API_ROW(apiOnSuccess, double, o->GetBorderOpacity, borderOpacityChanged);
        break;
    case VynFourCC("bhuC"):
    case VynFourCC("bstC"):
    case VynFourCC("blmC"):
    {
        double v0{};
        double v1{};
        double v2{};
        if (apiOnSuccess(o->GetBorderHue(&v0))
            && apiOnSuccess(o->GetBorderSaturation(&v1))
            && apiOnSuccess(o->GetBorderLuma(&v2)))
            emit borderColourChanged(v0, v1, v2);
        break;
    }
    case VynFourCC("mskC"):
        API_ROW(apiOnSuccess, bool, o->GetMasked, maskEnabledChanged);
        break;
    case VynFourCC("mtpC"):
    case VynFourCC("mbtC"):
    case VynFourCC("mlfC"):
    case VynFourCC("mrtC"):
    {
        double v0{};
        double v1{};
        double v2{};
        double v3{};
        if (apiOnZero(o->GetMaskLeft(&v0))
            && apiOnZero(o->GetMaskTop(&v1))
            && apiOnZero(o->GetMaskRight(&v2))
            && apiOnZero(o->GetMaskBottom(&v3)))
            emit maskRectChanged(v0, v1, v2, v3);
        break;
    }
    default:
        break;
    }
    return 0;
}

void APIKeyDVEParametersCallback::flush()
{
    for (uint32_t code : {VynFourCC("shdC"), VynFourCC("ltdC"), VynFourCC("benC"), VynFourCC("bbvC"), VynFourCC("bwiC"), VynFourCC("bwoC"), VynFourCC("bsiC"), VynFourCC("bsoC"), VynFourCC("bbsC"), VynFourCC("bbpC"), VynFourCC("bopC"), VynFourCC("bhuC"), VynFourCC("mskC"), VynFourCC("mlfC")})
        notify(code);
}

// ---- APIKeyFlyKeyParametersCallback ------------------------------------------------------------

APIKeyFlyKeyParametersCallback::APIKeyFlyKeyParametersCallback(IVynSwitcherKeyFlyParameters* object, QObject* parent) : QObject(parent), interface(object)
{
    APIMetaTypes::registerAll();
    apiBindFixed(interface, sink, this);
}

APIKeyFlyKeyParametersCallback::~APIKeyFlyKeyParametersCallback() { apiUnbindFixed(interface, sink); }

int APIKeyFlyKeyParametersCallback::notify(uint32_t eventType, uint32_t keyFrame)
{
    IVynSwitcherKeyFlyParameters* o = interface;
    if (!o)
        return 0;
    switch (eventType) {
    case VynFourCC("flyC"):
        API_ROW(apiOnSuccess, bool, o->GetFly, flyChanged);
        break;
    case VynFourCC("cflC"):
        API_ROW(apiOnSuccess, bool, o->GetCanFly, canFlyChanged);
        break;
    case VynFourCC("rteC"):
        API_ROW(apiOnSuccess, uint32_t, o->GetRate, rateChanged);
        break;
    case VynFourCC("szxC"):
    case VynFourCC("szyC"):
        API_ROW2(apiOnSuccess, double, o->GetSizeX, o->GetSizeY, sizeChanged);
        break;
    case VynFourCC("psxC"):
    case VynFourCC("psyC"):
        API_ROW2(apiOnSuccess, double, o->GetPositionX, o->GetPositionY, positionChanged);
        break;
    case VynFourCC("rotC"):
        API_ROW(apiOnSuccess, double, o->GetRotation, rotationChanged);
        break;
    case VynFourCC("kfsC"):
    {
        bool v0{};
        if (apiOnSuccess(o->IsKeyFrameStored(keyFrame, &v0)))
            emit isKeyFrameStoredChanged(keyFrame, v0);
        break;
    }
    case VynFourCC("akfC"):
        API_ROW(apiOnSuccess, uint32_t, o->IsAtKeyFrames, isAtKeyFramesChanged);
        break;
    case VynFourCC("rngC"):
    {
        bool v0{};
        uint32_t v1{};
        if (apiOnSuccess(o->IsRunning(&v0, &v1)))
            emit isRunningChanged(v0, v1);
        break;
    }
    default:
        break;
    }
    return 0;
}

void APIKeyFlyKeyParametersCallback::flush()
{
    for (uint32_t code : {VynFourCC("flyC"), VynFourCC("cflC"), VynFourCC("rteC"), VynFourCC("szxC"), VynFourCC("psxC"),
                          VynFourCC("rotC")})
        notify(code, 0);
    notify(VynFourCC("kfsC"), kKeyFrameA);
    notify(VynFourCC("kfsC"), kKeyFrameB);
    notify(VynFourCC("akfC"), 0);
    notify(VynFourCC("rngC"), 0);
}
