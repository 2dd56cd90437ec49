// Public interfaces of the background transfers: a transfer of a frame, an audio track, a macro
// or an input label to or from the switcher, its callback, the macro buffer and the macro
// transfer. The order of the operations is part of the binary interface: never reorder or insert.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>

#include <cstdint>

#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"

class IVynSwitcherFrame;
class IVynSwitcherAudio;

#ifndef VYN_SWITCHER_HASH_DEFINED
#define VYN_SWITCHER_HASH_DEFINED
// The switcher API's hash: 16 bytes, all zero when there is none.
struct VynSwitcherHash {
    uint8_t data[16];
};
#endif

// Told by which operation is called; on the library's threads, never under a library lock.
class IVynSwitcherTransferCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE TransferComplete() = 0;
    virtual HRESULT STDMETHODCALLTYPE TransferFailed() = 0;
    virtual HRESULT STDMETHODCALLTYPE TransferCancelled() = 0;
    virtual HRESULT STDMETHODCALLTYPE TransferProgress(double progress) = 0;

protected:
    virtual ~IVynSwitcherTransferCallback() {}
};

class IVynSwitcherTransfer : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Queue() = 0;
    virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDownloadedFrame(IVynSwitcherFrame** frame) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDownloadedTrack(IVynSwitcherAudio** audio) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTransferCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTransferCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherTransfer() {}
};

// The recorded operations of one macro as bytes.
class IVynSwitcherMacro : public IUnknown {
public:
    virtual uint32_t STDMETHODCALLTYPE GetSize() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBytes(void** bytes) = 0;

protected:
    virtual ~IVynSwitcherMacro() {}
};

class IVynSwitcherTransferMacro : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProgress(double* progress) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMacro(IVynSwitcherMacro** macro) = 0;

protected:
    virtual ~IVynSwitcherTransferMacro() {}
};
