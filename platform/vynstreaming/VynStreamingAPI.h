// The streaming-encoder driver's interfaces: pure COM-style abstract classes shared with the
// driver library, loaded at run time. As with the capture-card interfaces (PlexaAPI.h) slot order
// is the contract, results are HRESULTs and created objects carry one reference for the caller.
// A streaming device is an IPlexa object; its streaming input is reached through QueryInterface.
#pragma once

#include "PlexaAPI.h"

using VynStreamingDeviceMode = uint32_t;
using VynStreamingEncodingSetting = uint32_t;

enum : uint32_t {
    // Device modes reported by the mode notification.
    vynStreamingDeviceModeIdle = 0x69646C65 /* 'idle' */,
    vynStreamingDeviceModeEncoding = 0x656E636F /* 'enco' */,
    vynStreamingDeviceModeStopping = 0x73746F70 /* 'stop' */,
    vynStreamingDeviceModeUnknown = 0x6D756E6B /* 'munk' */,

    // Detected input display mode when none is known.
    vynStreamingDisplayModeUnknown = 0x69756E6B /* 'iunk' */,

    // Integer settings of an encoding mode.
    vynStreamingEncodingFrameRate = 0x76667274 /* 'vfrt' */,
    vynStreamingEncodingVideoBitRate = 0x76627274 /* 'vbrt' */,
    vynStreamingEncodingAudioCodec = 0x61636463 /* 'acdc' */,
    vynStreamingEncodingAudioSampleRate = 0x61737274 /* 'asrt' */,
    vynStreamingEncodingAudioChannelCount = 0x61636863 /* 'achc' */,
    vynStreamingEncodingAudioBitRate = 0x61627274 /* 'abrt' */,

    // The 'acdc' value of AAC sound.
    vynStreamingAudioCodecAAC = 0x41414320 /* 'AAC ' */,
};

PLEXA_DEFINE_IID(IVynStreamingDiscovery, 0x22, 0xDF, 0xF7, 0xF6, 0xD5, 0xC1, 0x4C, 0xEC, 0x94, 0x49, 0xC9, 0x25, 0xC1, 0x93, 0x73, 0x68);
PLEXA_DEFINE_IID(IVynStreamingDeviceNotificationCallback, 0xC6, 0xC8, 0xB0, 0xA2, 0x34, 0x9F, 0x4A, 0x31, 0xB5, 0xFD, 0x17, 0x26, 0x7F, 0x92, 0x68, 0xAB);
// The streaming input's id is fixed by the driver.
PLEXA_DEFINE_IID(IVynStreamingDeviceInput, 0x24, 0xB6, 0xB6, 0xEC, 0x17, 0x27, 0x44, 0xBB, 0x98, 0x18, 0x34, 0xFF, 0x08, 0x6A, 0xCF, 0x98);
PLEXA_DEFINE_IID(IVynStreamingVideoEncodingMode, 0x56, 0xA4, 0x9B, 0x33, 0x71, 0xD9, 0x4A, 0xB8, 0x8D, 0x08, 0x8D, 0x1E, 0xF3, 0xCE, 0x5E, 0xE6);
PLEXA_DEFINE_IID(IVynStreamingMutableVideoEncodingMode, 0xC1, 0x7B, 0x05, 0xD3, 0x28, 0x9A, 0x4F, 0x91, 0x90, 0xA0, 0xB8, 0x49, 0x57, 0x30, 0x37, 0xD4);
PLEXA_DEFINE_IID(IVynStreamingVideoEncodingModePresetIterator, 0x95, 0xFB, 0xDC, 0x8D, 0xF9, 0x38, 0x41, 0x73, 0x9B, 0x63, 0xBF, 0x43, 0x64, 0x3D, 0x7C, 0x50);
// The input callback's id is fixed by the driver.
PLEXA_DEFINE_IID(IVynStreamingH264InputCallback, 0x82, 0x3C, 0x47, 0x5F, 0x55, 0xAE, 0x46, 0xF9, 0x89, 0x0C, 0x53, 0x7C, 0xC5, 0xEC, 0xDC, 0xCA);
PLEXA_DEFINE_IID(IVynStreamingH264NALPacket, 0xB4, 0xAA, 0x04, 0x4D, 0xAD, 0x9F, 0x45, 0xC6, 0x95, 0x4E, 0x3D, 0xE2, 0x24, 0xA7, 0x16, 0x6D);
PLEXA_DEFINE_IID(IVynStreamingAudioPacket, 0xCA, 0x0A, 0xD9, 0xDC, 0x6B, 0xC1, 0x4F, 0x92, 0x93, 0x3E, 0xB6, 0xBB, 0xDA, 0x7D, 0x9A, 0x80);
PLEXA_DEFINE_IID(IVynStreamingH264NALParser, 0x78, 0x31, 0x64, 0x77, 0x63, 0x03, 0x40, 0x23, 0xBB, 0x51, 0x4D, 0x4C, 0x86, 0x3F, 0x30, 0x50);

class IVynStreamingDeviceNotificationCallback : public IUnknown {
public:
    virtual HRESULT StreamingDeviceArrived(IPlexa* device) = 0;
    virtual HRESULT StreamingDeviceRemoved(IPlexa* device) = 0;
    virtual HRESULT StreamingDeviceModeChanged(IPlexa* device, VynStreamingDeviceMode mode) = 0;
    PLEXA_INTERFACE_END(IVynStreamingDeviceNotificationCallback);
};

// From CreateVynStreamingDiscoveryInstance: reports present devices right after install, then
// arrivals, removals and mode changes, on the driver's own thread.
class IVynStreamingDiscovery : public IUnknown {
public:
    virtual HRESULT InstallDeviceNotifications(IVynStreamingDeviceNotificationCallback* callback) = 0;
    virtual HRESULT UninstallDeviceNotifications() = 0;
    PLEXA_INTERFACE_END(IVynStreamingDiscovery);
};

class IVynStreamingMutableVideoEncodingMode;

class IVynStreamingVideoEncodingMode : public IUnknown {
public:
    virtual HRESULT GetName(CFStringRef* name) = 0;
    virtual int64_t GetPresetID() = 0;
    virtual long GetDestWidth() = 0;
    virtual long GetDestHeight() = 0;
    virtual HRESULT GetInt(VynStreamingEncodingSetting id, int64_t* value) = 0;
    virtual HRESULT CreateMutableVideoEncodingMode(IVynStreamingMutableVideoEncodingMode** copy) = 0;
    PLEXA_INTERFACE_END(IVynStreamingVideoEncodingMode);
};

class IVynStreamingMutableVideoEncodingMode : public IVynStreamingVideoEncodingMode {
public:
    virtual HRESULT SetInt(VynStreamingEncodingSetting id, int64_t value) = 0;
    PLEXA_INTERFACE_END(IVynStreamingMutableVideoEncodingMode);
};

// Presets of one display mode; a non-zero result ends.
class IVynStreamingVideoEncodingModePresetIterator : public IUnknown {
public:
    virtual HRESULT Next(IVynStreamingVideoEncodingMode** mode) = 0;
    PLEXA_INTERFACE_END(IVynStreamingVideoEncodingModePresetIterator);
};

// One H.264 NAL unit; valid while referenced.
class IVynStreamingH264NALPacket : public IUnknown {
public:
    virtual long GetPayloadSize() = 0;
    virtual HRESULT GetBytesNoPrefix(void** buffer) = 0;   // from the NAL header byte on
    virtual HRESULT GetBytesWithSizePrefix(void** buffer) = 0; // behind a 4-byte big-endian length
    virtual HRESULT GetDisplayTime(uint64_t timeScale, uint64_t* displayTime) = 0;
    PLEXA_INTERFACE_END(IVynStreamingH264NALPacket);
};

// One AAC frame with its ADTS header; valid while referenced.
class IVynStreamingAudioPacket : public IUnknown {
public:
    virtual long GetPayloadSize() = 0;
    virtual HRESULT GetBytes(void** buffer) = 0;
    virtual HRESULT GetPlayTime(uint64_t timeScale, uint64_t* playTime) = 0;
    PLEXA_INTERFACE_END(IVynStreamingAudioPacket);
};

class IVynStreamingMPEG2TSPacket : public IUnknown {
public:
    virtual long GetPayloadSize() = 0;
    virtual HRESULT GetBytes(void** buffer) = 0;
    PLEXA_INTERFACE_END(IVynStreamingMPEG2TSPacket);
};

class IVynStreamingH264InputCallback : public IUnknown {
public:
    virtual HRESULT H264NALPacketArrived(IVynStreamingH264NALPacket* packet) = 0;
    virtual HRESULT H264AudioPacketArrived(IVynStreamingAudioPacket* packet) = 0;
    virtual HRESULT H264VideoInputModeChanged() = 0;
    virtual HRESULT MPEG2TSPacketArrived(IVynStreamingMPEG2TSPacket* packet) = 0;
    virtual HRESULT H264VideoInputConnectorScanningChanged() = 0;
    virtual HRESULT H264VideoInputConnectorChanged() = 0;
    PLEXA_INTERFACE_END(IVynStreamingH264InputCallback);
};

// The encoder's input; the card configuration interface through QueryInterface.
class IVynStreamingDeviceInput : public IUnknown {
public:
    virtual HRESULT GetCurrentDetectedVideoInputMode(PlexaDisplayMode* mode) = 0;
    virtual HRESULT GetCurrentVideoEncodingMode(IVynStreamingVideoEncodingMode** mode) = 0;
    virtual HRESULT GetVideoEncodingModePresetIterator(PlexaDisplayMode inputMode,
                                                       IVynStreamingVideoEncodingModePresetIterator** iterator) = 0;
    virtual HRESULT SetVideoEncodingMode(IVynStreamingVideoEncodingMode* mode) = 0;
    virtual HRESULT StartCapture() = 0;
    virtual HRESULT StopCapture() = 0;
    virtual HRESULT SetCallback(IVynStreamingH264InputCallback* callback) = 0;
    PLEXA_INTERFACE_END(IVynStreamingDeviceInput);
};

// No caller in the program: only its shape is fixed.
class IVynStreamingH264NALParser : public IUnknown {
public:
    virtual HRESULT GetNALUnitType(IVynStreamingH264NALPacket* packet, uint8_t* type) = 0;
    PLEXA_INTERFACE_END(IVynStreamingH264NALParser);
};

extern "C" {
typedef IVynStreamingDiscovery* (*CreateVynStreamingDiscoveryFunc)(void);
typedef IVynStreamingH264NALParser* (*CreateVynStreamingH264NALParserFunc)(void);
}

#define kVynStreamingDiscoveryEntry "CreateVynStreamingDiscoveryInstance_0002"
#define kVynStreamingNALParserEntry "CreateVynStreamingH264NALParser_0001"
