/*
 * Turns the port's "spfc" event into functionChanged: Notify reads the current function and emits
 * it, and flush sends the same code through Notify.
 */
#include "APISerialPort.h"

#include "APIRows.h"

APISerialPortCallback::APISerialPortCallback(QObject* parent) : APICallback(parent) { init(); }

APISerialPortCallback::APISerialPortCallback(IVynSwitcherSerialPort* port, QObject* parent) : APICallback(parent)
{
    init();
    // Bound last, so the meta types are registered before a signal can be emitted.
    setInterface(port);
}

APISerialPortCallback::~APISerialPortCallback() { unbind(); }

void APISerialPortCallback::init() { APIMetaTypes::registerAll(); }

HRESULT APISerialPortCallback::Notify(uint32_t eventType)
{
    IVynSwitcherSerialPort* p = interface;
    if (!p)
        return 0;
    if (eventType == VynFourCC("spfc"))
        API_ROW(apiOnSuccess, uint32_t, p->GetFunction, functionChanged);
    return 0;
}

void APISerialPortCallback::flush()
{
    if (interface)
        Notify(VynFourCC("spfc"));
}
