// The switcher's serial port: the function the switcher reports, which functions the model
// supports, and sending a new selection.
#pragma once

#include "CallbackList.h"
#include "VynDevicesCommon.h"
#include "VynFeature.h"

class CVynSwitcherSerialPort final : public IVynSwitcherSerialPort, public VynFeature {
public:
    static CVynSwitcherSerialPort* CreateInstance(const VynFeatureArgs& args);
    ~CVynSwitcherSerialPort() override = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE SetFunction(uint32_t function) override;
    HRESULT STDMETHODCALLTYPE GetFunction(uint32_t* function) override;
    HRESULT STDMETHODCALLTYPE DoesSupportFunction(uint32_t function, bool* supported) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherSerialPortCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherSerialPortCallback* callback) override;

    // VynFeature: the port never holds up the initial state; IsValid tells whether a report came.
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherSerialPort*>(this); }
    bool IsValid() override;
    void HandleRoutedAtom(uint32_t code, void* atom) override;
    void HandleAtomSerialPortFunction(const TyvAtomSerialPortFunction* atom);

private:
    explicit CVynSwitcherSerialPort(const VynFeatureArgs& args) : VynFeature(args) {}

    vyn_devices::Mutex mMutex;
    bool mValid = false;
    uint8_t mFunction = 0;
    CallbackList<IVynSwitcherSerialPortCallback> mSubscribers;
};
