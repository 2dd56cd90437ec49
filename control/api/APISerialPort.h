// Wrapper of the switcher's serial port: its function as a change signal, with replay.
#pragma once

#include "APICallback.h"
#include "VynSwitcherDevicesAPI.h"

typedef uint32_t VynSwitcherSerialPortFunction; // "spfn", "spfp", "spfg"

class APISerialPortCallbackPrivate : public APICodeCallbackPrivate<IVynSwitcherSerialPortCallback> {};

class APISerialPortCallback
    : public APICallback<IVynSwitcherSerialPort, IVynSwitcherSerialPortCallback, APISerialPortCallbackPrivate> {
    Q_OBJECT
public:
    explicit APISerialPortCallback(QObject* parent = nullptr);
    explicit APISerialPortCallback(IVynSwitcherSerialPort* port, QObject* parent = nullptr);
    ~APISerialPortCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;

public slots:
    void flush();

signals:
    void functionChanged(VynSwitcherSerialPortFunction function);

protected:
    void init();
};
