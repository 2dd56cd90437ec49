// Macro interfaces of the switcher API: the macro pool (the switcher's numbered macro slots, their
// names and descriptions, uploads and downloads of macro bytes) and macro control (run, loop,
// record). The macro buffer and the macro transfer are in VynSwitcherTransferAPI.h.
//
// The order of the operations is part of the binary interface: never reorder or insert.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherTransferAPI.h"

typedef uint32_t VynSwitcherMacroRunStatus;
typedef uint32_t VynSwitcherMacroRecordStatus;
typedef uint32_t VynSwitcherMacroPoolEventType;

enum : uint32_t {
    kVynSwitcherMacroRunStatusIdle = 0,
    kVynSwitcherMacroRunStatusRunning = 1,
    kVynSwitcherMacroRunStatusWaitingForUser = 2,
};

enum : uint32_t {
    kVynSwitcherMacroRecordStatusIdle = 0,
    kVynSwitcherMacroRecordStatusRecording = 1,
};

// Events of the macro pool (Notify's index is the slot, or the transfer's macro index).
enum : uint32_t {
    kVynSwitcherMacroPoolEventValidChanged = VynFourCC("mava"),
    kVynSwitcherMacroPoolEventHasUnsupportedOpsChanged = VynFourCC("maop"),
    kVynSwitcherMacroPoolEventNameChanged = VynFourCC("mana"),
    kVynSwitcherMacroPoolEventDescriptionChanged = VynFourCC("made"),
    kVynSwitcherMacroPoolEventTransferCompleted = VynFourCC("mats"),
    kVynSwitcherMacroPoolEventTransferFailed = VynFourCC("matf"),
    kVynSwitcherMacroPoolEventTransferCancelled = VynFourCC("matc"),
};

// Events of macro control.
enum : uint32_t {
    kVynSwitcherMacroControlEventRunStatusChanged = VynFourCC("marn"),
    kVynSwitcherMacroControlEventRecordStatusChanged = VynFourCC("marc"),
};

class IVynSwitcherMacroPoolCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(VynSwitcherMacroPoolEventType eventType, uint32_t index,
                                             IVynSwitcherTransferMacro* macroTransfer) = 0;

protected:
    virtual ~IVynSwitcherMacroPoolCallback() {}
};

class IVynSwitcherMacroPool : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetMaxCount(uint32_t* maxCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE Delete(uint32_t index) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsValid(uint32_t index, bool* valid) = 0;
    virtual HRESULT STDMETHODCALLTYPE HasUnsupportedOps(uint32_t index, bool* hasUnsupportedOps) = 0;
    // The caller releases the string.
    virtual HRESULT STDMETHODCALLTYPE GetName(uint32_t index, CFStringRef* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetName(uint32_t index, CFStringRef name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDescription(uint32_t index, CFStringRef* description) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDescription(uint32_t index, CFStringRef description) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateMacro(uint32_t size, IVynSwitcherMacro** macro) = 0;
    // `macroTransfer` may be null; when given it receives one reference.
    virtual HRESULT STDMETHODCALLTYPE Upload(uint32_t index, CFStringRef name, CFStringRef description,
                                             IVynSwitcherMacro* macro, IVynSwitcherTransferMacro** macroTransfer) = 0;
    virtual HRESULT STDMETHODCALLTYPE Download(uint32_t index, IVynSwitcherTransferMacro** macroTransfer) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMacroPoolCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMacroPoolCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherMacroPool() {}
};

class IVynSwitcherMacroControlCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;

protected:
    virtual ~IVynSwitcherMacroControlCallback() {}
};

class IVynSwitcherMacroControl : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Run(uint32_t index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLoop(bool* loop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLoop(bool loop) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResumeRunning() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopRunning() = 0;
    virtual HRESULT STDMETHODCALLTYPE Record(uint32_t index, CFStringRef name, CFStringRef description) = 0;
    virtual HRESULT STDMETHODCALLTYPE RecordUserWait() = 0;
    virtual HRESULT STDMETHODCALLTYPE RecordPause(uint32_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopRecording() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRunStatus(VynSwitcherMacroRunStatus* status, bool* loop, uint32_t* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRecordStatus(VynSwitcherMacroRecordStatus* status, uint32_t* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMacroControlCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMacroControlCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherMacroControl() {}
};
