#include "APIInput.h"

#include "APIRows.h"

// ---- APIInputCallback ----------------------------------------------------------------------

void APIInputCallback::registerMetaTypes() { APIMetaTypes::registerAll(); }

APIInputCallback::APIInputCallback(QObject* parent) : APICallback(parent) { registerMetaTypes(); }

APIInputCallback::APIInputCallback(IVynSwitcherInput* input, QObject* parent) : APICallback(parent)
{
    registerMetaTypes();
    setInterface(input);
}

APIInputCallback::~APIInputCallback() { unbind(); }

HRESULT APIInputCallback::Notify(uint32_t eventType)
{
    IVynSwitcherInput* i = interface;
    if (!i)
        return 0;
    switch (eventType) {
    case VynFourCC("aept"):
        API_ROW(apiOnSuccess, uint32_t, i->GetAvailableExternalPortTypes, availableInputPortTypesChanged);
        break;
    case VynFourCC("cept"):
        API_ROW(apiOnSuccess, uint32_t, i->GetCurrentExternalPortType, currentInputPortTypeChanged);
        break;
    case VynFourCC("iprt"):
        API_ROW(apiOnSuccess, bool, i->IsPreviewTallied, previewTalliedChanged);
        break;
    case VynFourCC("ipgt"):
        API_ROW(apiOnSuccess, bool, i->IsProgramTallied, programTalliedChanged);
        break;
    case VynFourCC("shnm"): {
        QString name;
        if (apiReadString([i](CFStringRef* s) { return i->GetShortName(s); }, name))
            emit shortNameChanged(name);
        break;
    }
    case VynFourCC("lgnm"): {
        QString name;
        if (apiReadString([i](CFStringRef* s) { return i->GetLongName(s); }, name))
            emit longNameChanged(name);
        break;
    }
    case VynFourCC("andc"):
        API_ROW(apiOnSuccess, bool, i->AreNamesDefault, areNamesDefaultChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APIInputCallback::flush()
{
    if (!interface)
        return;
    for (uint32_t code : {VynFourCC("aept"), VynFourCC("cept"), VynFourCC("iprt"), VynFourCC("ipgt"),
                          VynFourCC("shnm"), VynFourCC("lgnm"), VynFourCC("andc")})
        Notify(code);
}

// ---- APIInput ------------------------------------------------------------------------------

APIInput::APIInput(QObject* parent) : APIInputCallback(parent) {}

APIInput::APIInput(IVynSwitcherInput* input, QObject* parent) : APIInputCallback(parent) { setInterface(input); }

APIInput::~APIInput() { unbind(); }

bool APIInput::getInputId(long long& id)
{
    if (!interface)
        return false;
    int64_t v = 0;
    if (!apiOnSuccess(interface->GetInputId(&v)))
        return false;
    id = v;
    return true;
}

bool APIInput::getShortName(QString& name)
{
    IVynSwitcherInput* i = interface;
    return i && apiReadString([i](CFStringRef* s) { return i->GetShortName(s); }, name);
}

bool APIInput::getLongName(QString& name)
{
    IVynSwitcherInput* i = interface;
    return i && apiReadString([i](CFStringRef* s) { return i->GetLongName(s); }, name);
}

// ---- APIInputAuxCallback -------------------------------------------------------------------

APIInputAuxCallback::APIInputAuxCallback(QObject* parent) : APICallback(parent)
{
    APIMetaTypes::registerAll();
}

APIInputAuxCallback::APIInputAuxCallback(IVynSwitcherInputAux* aux, QObject* parent) : APICallback(parent)
{
    APIMetaTypes::registerAll();
    setInterface(aux);
}

APIInputAuxCallback::~APIInputAuxCallback() { unbind(); }

HRESULT APIInputAuxCallback::Notify(uint32_t eventType)
{
    if (interface && eventType == VynFourCC("ipsC"))
        API_ROW(apiOnSuccess, int64_t, interface->GetInputSource, inputSourceChanged);
    return 0;
}

void APIInputAuxCallback::flush()
{
    if (interface)
        Notify(VynFourCC("ipsC"));
}

// ---- APIInputColorCallback -----------------------------------------------------------------

APIInputColorCallback::APIInputColorCallback(IVynSwitcherInputColor* color, QObject* parent)
    : QObject(parent), interface(color)
{
    apiBindFixed(interface, sink, this);
}

APIInputColorCallback::~APIInputColorCallback() { apiUnbindFixed(interface, sink); }

int APIInputColorCallback::notify(uint32_t eventType)
{
    IVynSwitcherInputColor* c = interface;
    if (!c)
        return 0;
    switch (eventType) {
    case VynFourCC("HueC"):
        API_ROW(apiOnSuccess, double, c->GetHue, hueChanged);
        break;
    case VynFourCC("SatC"):
        API_ROW(apiOnSuccess, double, c->GetSaturation, saturationChanged);
        break;
    case VynFourCC("LumC"):
        API_ROW(apiOnSuccess, double, c->GetLuma, lumaChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APIInputColorCallback::flush()
{
    for (uint32_t code : {VynFourCC("HueC"), VynFourCC("SatC"), VynFourCC("LumC")})
        notify(code);
}

// ---- APIInputTessaraCallback ---------------------------------------------------------------

APIInputTessaraCallback::APIInputTessaraCallback(IVynSwitcherInputTessara* tessara, QObject* parent)
    : QObject(parent), interface(tessara)
{
    APIMetaTypes::registerAll();
    apiBindFixed(interface, sink, this);
}

APIInputTessaraCallback::~APIInputTessaraCallback() { apiUnbindFixed(interface, sink); }

int APIInputTessaraCallback::notify(uint32_t eventType)
{
    IVynSwitcherInputTessara* t = interface;
    if (!t)
        return 0;
    switch (eventType) {
    case VynFourCC("ipfC"):
        API_ROW(apiOnSuccess, int64_t, t->GetInputFill, fillChanged);
        break;
    case VynFourCC("ipcC"):
        API_ROW(apiOnSuccess, int64_t, t->GetInputCut, cutChanged);
        break;
    case VynFourCC("atoC"):
        API_ROW(apiOnSuccess, uint32_t, t->GetArtOption, artOptionChanged);
        break;
    case VynFourCC("shpC"):
        API_ROW(apiOnSuccess, bool, t->GetPreMultiplied, premultipliedChanged);
        break;
    case VynFourCC("clpC"):
        API_ROW(apiOnSuccess, double, t->GetClip, clipChanged);
        break;
    case VynFourCC("ganC"):
        API_ROW(apiOnSuccess, double, t->GetGain, gainChanged);
        break;
    case VynFourCC("invC"):
        API_ROW(apiOnSuccess, bool, t->GetInverse, inverseChanged);
        break;
    default:
        break;
    }
    return 0;
}

void APIInputTessaraCallback::flush()
{
    for (uint32_t code : {VynFourCC("ipfC"), VynFourCC("ipcC"), VynFourCC("atoC"), VynFourCC("shpC"),
                          VynFourCC("clpC"), VynFourCC("ganC"), VynFourCC("invC")})
        notify(code);
}
