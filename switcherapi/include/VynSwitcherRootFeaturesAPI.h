// Public interfaces of the frame buffer, the manufacturing tests and the saving of the start-up
// settings. The order of the operations is part of the binary interface: never reorder or insert.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>

#include <cstdint>

// A picture buffer of one pixel format, rows packed without padding. Independently counted.
class IVynSwitcherFrame : public IUnknown {
public:
    virtual uint32_t STDMETHODCALLTYPE GetWidth() = 0;
    virtual uint32_t STDMETHODCALLTYPE GetHeight() = 0;
    virtual uint32_t STDMETHODCALLTYPE GetRowBytes() = 0;
    virtual uint32_t STDMETHODCALLTYPE GetPixelFormat() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBytes(void** buffer) = 0;

protected:
    virtual ~IVynSwitcherFrame() {}
};

// Notify(test code, result byte of the switcher's report).
class IVynSwitcherMfgTestCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t testCode, uint32_t result) = 0;

protected:
    virtual ~IVynSwitcherMfgTestCallback() {}
};

class IVynSwitcherMfgTest : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE PerformTest(uint32_t testCode, uint32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMfgTestCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMfgTestCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherMfgTest() {}
};

class IVynSwitcherSaveRecall : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Save(uint32_t kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clear(uint32_t kind) = 0;

protected:
    virtual ~IVynSwitcherSaveRecall() {}
};

enum : uint32_t {
    // Settings kinds of IVynSwitcherSaveRecall
    kVynSaveRecallStartupState = 0x73727373, // "srss"
};
