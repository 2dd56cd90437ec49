// The Quillon control-panel framework as the control program uses it: an information object (its
// version as integer attribute 2: four 8-bit fields major.minor.patch.build, most significant
// first, in the low 32 bits), a listener that reports panels and connects one, and the connected
// panel's notifications. Every object is COM-style and reference counted; results are 0 for
// success and anything else for failure. Notifications come on the framework's own threads.
//
// The framework is not part of the suite; the build tree's stand-in is the simulated framework
// under sim/panel.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>

#include <cstdint>
#include <cstring>

// A panel's identifier, opaque and compared as a whole.
struct QuillonPanelId {
    uint64_t high = 0;
    uint64_t low = 0;
    bool operator==(const QuillonPanelId& o) const { return high == o.high && low == o.low; }
    bool operator!=(const QuillonPanelId& o) const { return !(*this == o); }
};

constexpr uint32_t kQuillonPanelAttributeVersion = 2;
constexpr uint32_t kQuillonConnectFlag = 1;
constexpr HRESULT kQuillonCallbackFailure = HRESULT(0x80000008L);

static const CFUUIDBytes IID_IQuillonPanelInformation = {0x51, 0x8C, 0x2E, 0x04, 0x7B, 0x3A, 0x4F, 0x11,
                                                         0x9A, 0x61, 0x0C, 0x55, 0xE2, 0x1D, 0x40, 0x01};
static const CFUUIDBytes IID_IQuillonPanelListener = {0x51, 0x8C, 0x2E, 0x04, 0x7B, 0x3A, 0x4F, 0x11,
                                                      0x9A, 0x61, 0x0C, 0x55, 0xE2, 0x1D, 0x40, 0x02};
static const CFUUIDBytes IID_IQuillonPanelDescription = {0x51, 0x8C, 0x2E, 0x04, 0x7B, 0x3A, 0x4F, 0x11,
                                                         0x9A, 0x61, 0x0C, 0x55, 0xE2, 0x1D, 0x40, 0x03};
static const CFUUIDBytes IID_IQuillonPanel = {0x51, 0x8C, 0x2E, 0x04, 0x7B, 0x3A, 0x4F, 0x11,
                                              0x9A, 0x61, 0x0C, 0x55, 0xE2, 0x1D, 0x40, 0x04};
static const CFUUIDBytes IID_IQuillonPanelControls = {0x51, 0x8C, 0x2E, 0x04, 0x7B, 0x3A, 0x4F, 0x11,
                                                      0x9A, 0x61, 0x0C, 0x55, 0xE2, 0x1D, 0x40, 0x05};

inline bool QuillonIsEqualIID(const CFUUIDBytes& a, const CFUUIDBytes& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class IQuillonPanelInformation : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetIntAttribute(uint32_t attribute, int64_t* value) = 0;

protected:
    virtual ~IQuillonPanelInformation() {}
};

class IQuillonPanelListenerCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE PanelArrived(IUnknown* panel) = 0;
    virtual HRESULT STDMETHODCALLTYPE PanelRemoved(IUnknown* panel) = 0;
    virtual HRESULT STDMETHODCALLTYPE PanelConnectionAvailabilityChanged(IUnknown* panel) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConnectionSucceeded(IUnknown* panel) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConnectionFailed(uint32_t reason) = 0;

protected:
    virtual ~IQuillonPanelListenerCallback() {}
};

class IQuillonPanelListener : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE RegisterCallback(IQuillonPanelListenerCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConnectToPanel(QuillonPanelId id, uint32_t flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterCallback(IQuillonPanelListenerCallback* callback) = 0;

protected:
    virtual ~IQuillonPanelListener() {}
};

class IQuillonPanelDescription : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetModel(uint32_t* model) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetId(QuillonPanelId* id) = 0;

protected:
    virtual ~IQuillonPanelDescription() {}
};

class IQuillonPanelCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Disconnected() = 0;
    virtual HRESULT STDMETHODCALLTYPE PowerSupplyChanged(uint32_t supply) = 0;

protected:
    virtual ~IQuillonPanelCallback() {}
};

class IQuillonPanel : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IQuillonPanelCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IQuillonPanelCallback* callback) = 0;

protected:
    virtual ~IQuillonPanel() {}
};

class IQuillonPanelControlsCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE ButtonPressedStateChanged(uint32_t controlId, bool isPressed) = 0;
    virtual HRESULT STDMETHODCALLTYPE ControlMoved1D(uint32_t controlId, int32_t delta) = 0;
    virtual HRESULT STDMETHODCALLTYPE ControlMoved3D(uint32_t controlId, int32_t deltaX, int32_t deltaY,
                                                     int32_t deltaZ) = 0;

protected:
    virtual ~IQuillonPanelControlsCallback() {}
};

class IQuillonPanelControls : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IQuillonPanelControlsCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IQuillonPanelControlsCallback* callback) = 0;

protected:
    virtual ~IQuillonPanelControls() {}
};
