// Public interfaces of the recorder (recording to media, its disks) and of live streaming.
// Reached through the root switcher's QueryInterface on models that record and stream.
// The order of the operations is part of the binary interface: never reorder or insert.
#pragma once

#include "VynSwitcherAPI.h"

#include <CoreFoundation/CFPlugInCOM.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

class IVynSwitcherRecordDisk;
class IVynSwitcherRecordDisk_v8_3;

// Four-character codes, passed on unchanged by the control program's wrappers.
typedef uint32_t VynSwitcherRecordAVState;    // 'rasi' idle, 'rasr' recording, 'rass' stopping
typedef uint32_t VynSwitcherRecordAVError;    // 'renn', 'renm', 'remf', 'reme', 'remu', 'redf', 'reuk'
typedef uint32_t VynSwitcherRecordDiskId;     // the switcher's disk id
typedef uint32_t VynSwitcherRecordDiskStatus; // 'rdrc', 'rdav', 'rduf', 'rdid' or 0
typedef uint32_t VynSwitcherStreamRTMPState;  // 'rtsi' idle, 'rtsc' connecting, 'rtss' streaming, 'rtst' stopping
typedef uint32_t VynSwitcherStreamRTMPError;  // 'rten', 'rtei', 'rteu'

VYN_DECLARE_ITERATOR_WITH_GET_BY_ID(IVynSwitcherRecordDiskIterator, IVynSwitcherRecordDisk, uint32_t)
VYN_DECLARE_ITERATOR_WITH_GET_BY_ID(IVynSwitcherRecordDiskIterator_v8_3, IVynSwitcherRecordDisk_v8_3, uint32_t)

class IVynSwitcherRecordAVCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyWorkingSetChange(uint32_t workingSetIndex, uint32_t diskId) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyDiskAvailability(uint32_t eventType, uint32_t diskId) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyStatus(uint32_t state, uint32_t error) = 0;

protected:
    virtual ~IVynSwitcherRecordAVCallback() {}
};

class IVynSwitcherRecordAV : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE StartRecording() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopRecording() = 0;
    virtual HRESULT STDMETHODCALLTYPE SwitchDisk() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsRecording(bool* recording) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStatus(uint32_t* state, uint32_t* error) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFilename(CFStringRef filename) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFilename(CFStringRef* filename) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRecordInAllCameras(bool record) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRecordInAllCameras(bool* record) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportISORecording(bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRecordAllISOInputs(bool record) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRecordAllISOInputs(bool* record) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWorkingSetLimit(uint32_t* limit) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWorkingSetDisk(uint32_t workingSetIndex, uint32_t diskId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWorkingSetDisk(uint32_t workingSetIndex, uint32_t* diskId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetActiveDiskIndex(uint32_t* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestDuration() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDuration(uint64_t* duration) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTimecode(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* frames,
                                                  bool* dropFrame) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTotalRecordingTimeAvailable(uint32_t* seconds) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherRecordAVCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherRecordAVCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherRecordAV() {}
};

// Disk notifications: Notify(event code, id of the disk).
class IVynSwitcherRecordDiskCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, uint32_t diskId) = 0;

protected:
    virtual ~IVynSwitcherRecordDiskCallback() {}
};

class IVynSwitcherRecordDisk : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetId(uint32_t* diskId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVolumeName(CFStringRef* volumeName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRecordingTimeAvailable(uint32_t* seconds) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStatus(uint32_t* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherRecordDiskCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherRecordDiskCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherRecordDisk() {}
};

class IVynSwitcherStreamRTMPCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyStatus(uint32_t state, uint32_t error) = 0;

protected:
    virtual ~IVynSwitcherStreamRTMPCallback() {}
};

class IVynSwitcherStreamRTMP : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE StartStreaming() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopStreaming() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsStreaming(bool* streaming) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStatus(uint32_t* state, uint32_t* error) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetServiceName(CFStringRef serviceName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetServiceName(CFStringRef* serviceName) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUrl(CFStringRef url) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUrl(CFStringRef* url) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetKey(CFStringRef key) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetKey(CFStringRef* key) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVideoBitrates(uint32_t first, uint32_t second) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVideoBitrates(uint32_t* first, uint32_t* second) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAudioBitrates(uint32_t first, uint32_t second) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioBitrates(uint32_t* first, uint32_t* second) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestDuration() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDuration(uint64_t* duration) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTimecode(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* frames,
                                                  bool* dropFrame) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEncodingBitrate(uint32_t* bitrate) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCacheUsed(double* cacheUsed) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAuthentication(CFStringRef userName, CFStringRef password) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAuthentication(CFStringRef* userName, CFStringRef* password) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLowLatency(bool lowLatency) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLowLatency(bool* lowLatency) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherStreamRTMPCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherStreamRTMPCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherStreamRTMP() {}
};
