// The root's private interface, used by the connection (product id) and by the control program
// (time of day, network interfaces). Reached through QueryInterface on the root.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>

#include <cstdint>

class IVynSwitcherPrivate : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetProductId(uint32_t* productId) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTimeOfDay(uint32_t time, int32_t zone) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAvailableNetworkInterfaces(uint32_t* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetActiveNetworkInterfaces(uint32_t* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultNetworkInterface(uint32_t* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStreamingNetworkInterface(uint32_t* value) = 0;

protected:
    virtual ~IVynSwitcherPrivate() {}
};
