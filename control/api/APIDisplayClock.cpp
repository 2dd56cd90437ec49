/*
 * Maps each display clock event code to a read of the matching property and a typed signal with
 * the value. The constructor binds nothing: an interface is given later through setInterface(),
 * and until then Notify and flush() do nothing. A bound sink and flush() both go through Notify,
 * so a replay sends the same signals as live events.
 */
#include "APIDisplayClock.h"

#include "APIRows.h"

APIDisplayClockCallback::APIDisplayClockCallback(QObject* parent) : APICallback(parent)
{
    APIMetaTypes::registerAll();
}

APIDisplayClockCallback::~APIDisplayClockCallback() { unbind(); }

HRESULT APIDisplayClockCallback::Notify(uint32_t eventType)
{
    IVynSwitcherDisplayClock* c = interface;
    if (!c)
        return 0;
    switch (eventType) {
    case VynFourCC("enaC"):
        API_ROW(apiOnSuccess, bool, c->GetEnabled, displayClockEnabledChanged);
        break;
    case VynFourCC("sizC"):
        API_ROW(apiOnSuccess, uint16_t, c->GetSize, displayClockSizeChanged);
        break;
    case VynFourCC("opcC"):
        API_ROW(apiOnSuccess, uint16_t, c->GetOpacity, displayClockOpacityChanged);
        break;
    case VynFourCC("psxC"):
        API_ROW(apiOnSuccess, double, c->GetPositionX, displayClockPositionXChanged);
        break;
    case VynFourCC("psyC"):
        API_ROW(apiOnSuccess, double, c->GetPositionY, displayClockPositionYChanged);
        break;
    case VynFourCC("auhC"):
        API_ROW(apiOnSuccess, bool, c->GetAutoHide, displayClockAutoHideChanged);
        break;
    case VynFourCC("strC"): {
        // The four fields come from one call and leave in one signal, so they belong to the same
        // reading; a failed read emits nothing.
        uint8_t h = 0, m = 0, s = 0, f = 0;
        if (apiOnSuccess(c->GetStartFrom(&h, &m, &s, &f)))
            emit displayClockStartFromChanged(h, m, s, f);
        break;
    }
    case VynFourCC("typC"):
        API_ROW(apiOnSuccess, uint32_t, c->GetClockMode, displayClockModeChanged);
        break;
    case VynFourCC("staC"):
        API_ROW(apiOnSuccess, uint32_t, c->GetClockState, displayClockStateChanged);
        break;
    case VynFourCC("timC"): {
        uint8_t h = 0, m = 0, s = 0, f = 0;
        if (apiOnSuccess(c->GetClockTime(&h, &m, &s, &f)))
            emit displayClockTimeChanged(h, m, s, f);
        break;
    }
    default:
        break;
    }
    return 0;
}

void APIDisplayClockCallback::flush()
{
    if (!interface)
        return;
    // Lists the ten codes of the switch above. A new case needs its code here as well, or
    // receivers that rely on flush() never get its starting value.
    for (uint32_t code : {VynFourCC("enaC"), VynFourCC("sizC"), VynFourCC("opcC"), VynFourCC("psxC"), VynFourCC("psyC"),
                          VynFourCC("auhC"), VynFourCC("strC"), VynFourCC("typC"), VynFourCC("staC"), VynFourCC("timC")})
        Notify(code);
}
