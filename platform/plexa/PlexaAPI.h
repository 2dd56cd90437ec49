// The capture-card driver's interfaces: pure COM-style abstract classes shared with the driver
// library, which is a separately built binary loaded at run time. Nothing here holds data or a C++
// library type; slot order is the contract, so a slot is never moved or inserted, only appended in
// a new interface. Results are HRESULTs (0 success, negative failure, E_NOINTERFACE for an unknown
// id). Codes are four characters, first character in the most significant byte. Objects created or
// handed out by a call carry one reference for the caller. Texts come back as CFStringRef carrying
// one reference.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>

#include <cstdint>
#include <cstring>

// 16-byte interface ids.
#define PLEXA_DEFINE_IID(name, ...) inline constexpr CFUUIDBytes IID_##name = {__VA_ARGS__}

inline bool PlexaIIDEquals(const CFUUIDBytes& a, const CFUUIDBytes& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool PlexaIsIUnknown(const CFUUIDBytes& id)
{
    static constexpr CFUUIDBytes unknown = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    return PlexaIIDEquals(id, unknown);
}

using PlexaDisplayMode = uint32_t;
using PlexaPixelFormat = uint32_t;
using PlexaFieldDominance = uint32_t;
using PlexaCode = uint32_t; // attribute, status, configuration, information and metadata items
using PlexaTimeValue = int64_t;
using PlexaTimeScale = int64_t;
using PlexaFrameMetadataID = uint32_t;

enum : uint32_t {
    // Field dominance of a display mode.
    plexaProgressiveFrame = 0x70726F67 /* 'prog' */,
    plexaUpperFieldFirst = 0x75707072 /* 'uppr' */,
    plexaLowerFieldFirst = 0x6C6F7772 /* 'lowr' */,
    plexaProgressiveSegmentedFrame = 0x70736620 /* 'psf ' */,
    plexaUnknownFieldDominance = 0,

    // Pixel formats (32 is 8-bit ARGB).
    plexaPixelFormat8BitYUV = 0x32767579 /* '2vuy' */,
    plexaPixelFormat10BitYUV = 0x76323130 /* 'v210' */,
    plexaPixelFormat8BitARGB = 32,
    plexaPixelFormat8BitBGRA = 0x42475241 /* 'BGRA' */,
    plexaPixelFormat10BitRGB = 0x72323130 /* 'r210' */,
    plexaPixelFormat10BitRGBXLE = 0x5231306C /* 'R10l' */,
    plexaPixelFormat10BitRGBXLEFull = 0x5231304C /* 'R10L' */,
    plexaPixelFormat10BitRGBX = 0x52313062 /* 'R10b' */,
    plexaPixelFormat10BitRGBXFull = 0x52313042 /* 'R10B' */,
    plexaPixelFormatH265 = 0x68657631 /* 'hev1' */,

    // Display-mode flags.
    plexaDisplayModeSupports3D = 1u << 0,

    // Conversion asked of DoesSupportVideoMode.
    plexaVideoConversionNone = 0x6E6F6E65 /* 'none' */,

    // Card attributes (IPlexaAttributes).
    plexaAttributePersistentID = 0x70656964 /* 'peid' */,      // integer
    plexaAttributeTopologicalID = 0x746F6964 /* 'toid' */,     // integer
    plexaAttributeInputFormatDetection = 0x696E6664 /* 'infd' */, // flag
    plexaAttributeHasSerialPort = 0x68737074 /* 'hspt' */,     // flag
    plexaAttributeDuplex = 0x64757078 /* 'dupx' */,            // integer: one of the two below or another mode
    plexaDuplexInactive = 0x6478696E /* 'dxin' */,
    plexaDuplexFull = 0x64786675 /* 'dxfu' */,
    plexaAttributeExcluded = 0xD1D2D3D4,         // flag

    // Card status (IPlexaStatus): bit 0 capture busy, bit 1 playback busy, by any program.
    plexaStatusBusy = 0x62757379 /* 'busy' */,

    // Card configuration items.
    plexaConfig3DDualStream = 0x33646473 /* '3dds' */,         // flag

    // API information.
    plexaAPIVersion = 0x76657273 /* 'vers' */,                 // integer: major, minor, sub-minor in the top three bytes

    // Stereo packing answered by a frame's 3D extension.
    plexaVideo3DPackingLeftOnly = 0x6C656674 /* 'left' */,
    plexaVideo3DPackingRightOnly = 0x72676874 /* 'rght' */,

    // Timecode sources of a captured frame.
    plexaTimecodeSerial = 0x73657269 /* 'seri' */,
    plexaTimecodeRP188 = 0x72703138 /* 'rp18' */,
    plexaTimecodeVITC = 0x76697463 /* 'vitc' */,
    plexaTimecodeVITCField2 = 0x76697432 /* 'vit2' */,

    // Encoder input: packet type, audio format and configuration items.
    plexaPacketTypeStreamInterrupted = 0x73696E74 /* 'sint' */,
    plexaAudioFormatPCM = 0x6C70636D /* 'lpcm' */,
    plexaEncoderConfigPreferredBitDepth = 0x65706272 /* 'epbr' */,   // integer
    plexaEncoderConfigFrameCodingMode = 0x6566636D /* 'efcm' */,     // integer: plexaEncoderFrameCodingInterlaced ...
    plexaEncoderFrameCodingInterlaced = 0x696E7465 /* 'inte' */,
    plexaEncoderConfigH265TargetBitrate = 0x68746272 /* 'htbr' */,   // integer, bit/s
    plexaEncoderConfigDecoderConfiguration = 0x65736473 /* 'esds' */, // bytes
    plexaConfigCaptureProfile = 0x63667072 /* 'cfpr' */,             // flag of the streaming encoder's input

    // Frame flags.
    plexaFrameFlagDefault = 0,
    plexaFrameFlagFlipVertical = 1u << 0,
    plexaFrameFlagHasNoInputSource = 1u << 31,

    // Format-change events and detected-signal bits of an input notification.
    plexaInputDisplayModeChanged = 1u << 0,
    plexaInputFieldDominanceChanged = 1u << 1,
    plexaInputColorspaceChanged = 1u << 2,
    plexaDetectedInputYCbCr422 = 1u << 0,
    plexaDetectedInputRGB444 = 1u << 1,
    plexaDetectedInputDualStream3D = 1u << 2,

    // Video input enable flags.
    plexaInputEnableFormatDetection = 1u << 0,
    plexaInputEnableDualStream3D = 1u << 1,

    // Frame metadata items.
    plexaFrameMetadataColorspace = 0x63737063 /* 'cspc' */,    // integer: 'r601', 'r709' or '2020'
    plexaFrameMetadataEOTF = 0x656F7466 /* 'eotf' */,          // integer: 0 SDR, 2 PQ, 3 HLG
    plexaFrameMetadataMaxCLL = 0x6D636C6C /* 'mcll' */,        // float
    plexaFrameMetadataMaxFALL = 0x66616C6C /* 'fall' */,       // float
    plexaColorspaceRec601 = 0x72363031 /* 'r601' */,
    plexaColorspaceRec709 = 0x72373039 /* 'r709' */,
    plexaColorspaceRec2020 = 0x32303230 /* '2020' */,
    plexaFrameMetadataHDRDisplayPrimariesGreenX = 0x68646778 /* 'hdgx' */,
    plexaFrameMetadataHDRDisplayPrimariesGreenY = 0x68646779 /* 'hdgy' */,
    plexaFrameMetadataHDRDisplayPrimariesBlueX = 0x68646278 /* 'hdbx' */,
    plexaFrameMetadataHDRDisplayPrimariesBlueY = 0x68646279 /* 'hdby' */,
    plexaFrameMetadataHDRDisplayPrimariesRedX = 0x68647278 /* 'hdrx' */,
    plexaFrameMetadataHDRDisplayPrimariesRedY = 0x68647279 /* 'hdry' */,
    plexaFrameMetadataHDRWhitePointX = 0x68647778 /* 'hdwx' */,
    plexaFrameMetadataHDRWhitePointY = 0x68647779 /* 'hdwy' */,
    plexaFrameMetadataHDRMaxDisplayMasteringLuminance = 0x68646D6C /* 'hdml' */,
    plexaFrameMetadataHDRMinDisplayMasteringLuminance = 0x686D696C /* 'hmil' */,
};

// Driver results beyond the COM ones.
#define PLEXA_E_NOT_PRESENT ((HRESULT)0x80010001L) // the card or item is not there
#define PLEXA_E_BUSY ((HRESULT)0x80010002L)        // refused in the current state

PLEXA_DEFINE_IID(IPlexaIterator, 0xF0, 0xED, 0xA7, 0x64, 0xD0, 0xFE, 0x42, 0xF2, 0x87, 0xEC, 0x47, 0x5D, 0x48, 0x29, 0xC1, 0x4A);
PLEXA_DEFINE_IID(IPlexaDiscovery, 0x1A, 0xEC, 0x4B, 0xFB, 0x79, 0x4A, 0x4F, 0x9D, 0x90, 0xA6, 0x7B, 0x5B, 0x45, 0xA1, 0x11, 0x38);
PLEXA_DEFINE_IID(IPlexaDeviceNotificationCallback, 0xBB, 0xB0, 0xB0, 0x0E, 0xBB, 0x9B, 0x47, 0x00, 0x84, 0xF7, 0x0B, 0xC3, 0x99, 0xD9, 0x9B, 0xF9);
PLEXA_DEFINE_IID(IPlexaAPIInformation, 0x20, 0x1C, 0x28, 0x9C, 0x48, 0x05, 0x42, 0x0F, 0x8D, 0xAC, 0xA9, 0x7E, 0xE3, 0x52, 0xAE, 0x72);
PLEXA_DEFINE_IID(IPlexa, 0x6D, 0xAB, 0xED, 0xB9, 0x7F, 0x04, 0x49, 0x6A, 0x95, 0x15, 0x2C, 0xF4, 0x10, 0x68, 0x58, 0x04);
PLEXA_DEFINE_IID(IPlexaAttributes, 0x57, 0xA2, 0xD7, 0x3F, 0x61, 0x93, 0x4B, 0x98, 0xAC, 0x26, 0x9E, 0xA3, 0xF7, 0x6D, 0x47, 0x8D);
PLEXA_DEFINE_IID(IPlexaStatus, 0x4A, 0xE4, 0xB0, 0x9D, 0x71, 0xF0, 0x40, 0x8E, 0xAF, 0x5D, 0x11, 0xCE, 0x25, 0x48, 0x6F, 0x89);
PLEXA_DEFINE_IID(IPlexaConfiguration, 0xA5, 0xB4, 0x2F, 0x23, 0x26, 0x6C, 0x49, 0x94, 0x87, 0xD5, 0x3A, 0xC8, 0x67, 0xA2, 0x1E, 0x7F);
PLEXA_DEFINE_IID(IPlexaEncoderConfiguration, 0x28, 0xBA, 0x30, 0x8A, 0x4F, 0x39, 0x40, 0x79, 0x87, 0x8F, 0x42, 0xF7, 0xCB, 0xBB, 0xCD, 0x7A);
PLEXA_DEFINE_IID(IPlexaDisplayModeIterator, 0x94, 0x67, 0x5C, 0xC8, 0x0E, 0xAE, 0x4B, 0x10, 0x8E, 0x1B, 0x88, 0xD7, 0xE2, 0xC2, 0x79, 0x23);
PLEXA_DEFINE_IID(IPlexaDisplayMode, 0xBE, 0x73, 0x29, 0x29, 0xD9, 0x5E, 0x4D, 0x3A, 0x94, 0xF3, 0x40, 0xFD, 0xC5, 0xD9, 0xBA, 0x2B);
PLEXA_DEFINE_IID(IPlexaInput, 0x5B, 0xFA, 0x21, 0x5F, 0xDF, 0x9A, 0x4C, 0xEE, 0xA8, 0x92, 0x2B, 0xF7, 0xD5, 0xFE, 0x4B, 0x4D);
PLEXA_DEFINE_IID(IPlexaInputCallback, 0x4D, 0x8F, 0xF2, 0x46, 0xF9, 0x9B, 0x41, 0x82, 0xB5, 0x47, 0xD8, 0xA3, 0x06, 0x50, 0xF8, 0x61);
PLEXA_DEFINE_IID(IPlexaEncoderInput, 0x3B, 0xA0, 0xFE, 0x0F, 0xE6, 0xA4, 0x4C, 0x4C, 0x83, 0x57, 0xD5, 0x2F, 0xF3, 0xF7, 0xC5, 0x89);
PLEXA_DEFINE_IID(IPlexaEncoderInputCallback, 0x2F, 0xA9, 0xF8, 0xE7, 0x46, 0x37, 0x45, 0x78, 0x81, 0x60, 0xE3, 0x96, 0x02, 0x50, 0xE9, 0x11);
PLEXA_DEFINE_IID(IPlexaOutput, 0x97, 0x3D, 0x8D, 0xAD, 0x28, 0x00, 0x4F, 0x99, 0x82, 0x75, 0x93, 0xB1, 0x35, 0x34, 0x84, 0x8C);
PLEXA_DEFINE_IID(IPlexaVideoOutputCallback, 0xA4, 0x1F, 0x3F, 0x9B, 0x01, 0x4E, 0x4C, 0xE9, 0xBE, 0x17, 0xFB, 0xC4, 0x3D, 0x25, 0xC2, 0xE3);
PLEXA_DEFINE_IID(IPlexaAudioOutputCallback, 0xDE, 0x41, 0x71, 0x3F, 0xE4, 0xBF, 0x41, 0x73, 0xBB, 0xC6, 0x6B, 0xC9, 0x7F, 0xEB, 0xBA, 0x60);
PLEXA_DEFINE_IID(IPlexaMemoryAllocator, 0xB2, 0xE6, 0x21, 0xB2, 0x73, 0xBB, 0x4F, 0xA6, 0xB1, 0x67, 0xB6, 0xCA, 0x8F, 0x24, 0xF4, 0xAD);
PLEXA_DEFINE_IID(IPlexaScreenPreviewCallback, 0x42, 0xCB, 0x03, 0x12, 0xE1, 0xAC, 0x4D, 0x8B, 0x94, 0x99, 0xF5, 0x5D, 0xC4, 0x5A, 0xFA, 0xE2);
PLEXA_DEFINE_IID(IPlexaVideoFrame, 0x85, 0x8E, 0x65, 0xCE, 0xA6, 0x1D, 0x4C, 0xB1, 0xA9, 0x75, 0x71, 0xDB, 0x4C, 0x46, 0x79, 0xB5);
PLEXA_DEFINE_IID(IPlexaMutableVideoFrame, 0xF6, 0x08, 0xFB, 0xB2, 0x6C, 0x3F, 0x4C, 0x27, 0xA3, 0xA2, 0x3E, 0xB3, 0x95, 0xCB, 0x7A, 0xF2);
PLEXA_DEFINE_IID(IPlexaVideoInputFrame, 0x34, 0xC3, 0x80, 0x54, 0x7A, 0xC1, 0x49, 0xA6, 0xA7, 0xDD, 0xC0, 0x60, 0xB1, 0x5E, 0x71, 0xAD);
PLEXA_DEFINE_IID(IPlexaAudioInputPacket, 0xAC, 0xB9, 0xA7, 0x12, 0x5F, 0x41, 0x47, 0x38, 0xAC, 0x67, 0xF6, 0xDA, 0x3C, 0xFE, 0x8F, 0x83);
PLEXA_DEFINE_IID(IPlexaEncoderVideoPacket, 0x6D, 0x74, 0x46, 0x03, 0x6C, 0x6B, 0x42, 0x45, 0xB1, 0x4B, 0xE3, 0x26, 0x13, 0x4C, 0xC7, 0x75);
// The H.265 unit's id is fixed by the driver.
PLEXA_DEFINE_IID(IPlexaH265NALPacket, 0x63, 0x9C, 0x8E, 0x0B, 0x68, 0xD5, 0x4B, 0xDE, 0xA6, 0xD4, 0x95, 0xF3, 0xAE, 0xAF, 0xF2, 0xE7);
PLEXA_DEFINE_IID(IPlexaEncoderAudioPacket, 0xD7, 0x1D, 0xAF, 0x13, 0xDD, 0xBD, 0x4C, 0x56, 0xA6, 0xC3, 0x10, 0xDD, 0xC2, 0xDA, 0x8F, 0x09);
PLEXA_DEFINE_IID(IPlexaVideoFrame3DExtensions, 0xD5, 0xF2, 0x74, 0xAE, 0x01, 0xE8, 0x49, 0x23, 0x8D, 0x3C, 0xCC, 0x71, 0xA1, 0x83, 0x41, 0xAC);
PLEXA_DEFINE_IID(IPlexaVideoFrameMetadataExtensions, 0xCE, 0x7B, 0x04, 0x11, 0x91, 0x43, 0x44, 0xA2, 0x88, 0x1E, 0x34, 0x6F, 0x46, 0x15, 0x4B, 0x9A);
PLEXA_DEFINE_IID(IPlexaVideoFrameAncillary, 0x77, 0x26, 0xC2, 0x0A, 0xE8, 0x5D, 0x43, 0xCF, 0xA2, 0x87, 0x71, 0xAD, 0xCF, 0x63, 0xE3, 0x7C);
PLEXA_DEFINE_IID(IPlexaTimecode, 0x6D, 0xD4, 0x0B, 0x0D, 0x5B, 0x01, 0x49, 0x60, 0xB0, 0x2B, 0x62, 0x8F, 0x62, 0xE9, 0x06, 0x1F);
PLEXA_DEFINE_IID(IPlexaDeckControl, 0x6B, 0x07, 0x6C, 0xEE, 0x8D, 0x08, 0x46, 0x84, 0xBE, 0x7A, 0xE1, 0x04, 0xF5, 0x2B, 0xFC, 0x3C);
PLEXA_DEFINE_IID(IPlexaDeckControlStatusCallback, 0xC5, 0xAD, 0xC5, 0xA6, 0x1A, 0xEC, 0x4C, 0x0C, 0xAD, 0xF9, 0x7A, 0x05, 0x74, 0x6D, 0xA7, 0x3B);
PLEXA_DEFINE_IID(IPlexaProfileManager, 0xE8, 0x8E, 0xFE, 0xE2, 0x82, 0x72, 0x43, 0xBF, 0xB3, 0x7C, 0xF5, 0x8F, 0xCC, 0xC4, 0x41, 0xE6);
PLEXA_DEFINE_IID(IPlexaProfileIterator, 0x18, 0x69, 0x77, 0x9C, 0xBE, 0x1E, 0x42, 0x1E, 0x93, 0x34, 0xB8, 0xA8, 0x06, 0x9F, 0xA6, 0x57);
PLEXA_DEFINE_IID(IPlexaProfile, 0x44, 0xA9, 0x12, 0x57, 0xE5, 0xBC, 0x4F, 0xCC, 0x9C, 0x44, 0xAF, 0xE2, 0x18, 0xB1, 0xDA, 0xC4);
PLEXA_DEFINE_IID(IPlexaProfileCallback, 0x99, 0x4A, 0x21, 0xF8, 0xDF, 0xEF, 0x42, 0x4E, 0x82, 0xA7, 0xAA, 0x9E, 0xF5, 0x59, 0x35, 0x93);
PLEXA_DEFINE_IID(IPlexaGLScreenPreviewHelper, 0x42, 0xFF, 0x9C, 0x7E, 0x24, 0x25, 0x4F, 0x71, 0x8D, 0x03, 0x3C, 0x3F, 0x48, 0x6B, 0x45, 0xB8);
PLEXA_DEFINE_IID(IPlexaVideoConversion, 0x53, 0xA5, 0x09, 0x4C, 0xE1, 0xB8, 0x4E, 0xCC, 0x97, 0x88, 0x6C, 0x82, 0x0C, 0xBA, 0xE9, 0x8F);
PLEXA_DEFINE_IID(IPlexaVideoFrameAncillaryPackets, 0xFB, 0xF1, 0x15, 0x9A, 0xAA, 0xC9, 0x4F, 0x7B, 0x99, 0x1A, 0x2D, 0xDD, 0xA4, 0xD3, 0x12, 0xD9);

class IPlexa;
class IPlexaDisplayMode;
class IPlexaVideoFrame;
class IPlexaVideoFrameAncillary;
class IPlexaProfile;

// Each interface ends with its (protected) destructor slot, so slot order is the declaration order.
#define PLEXA_INTERFACE_END(name)                                                                          \
protected:                                                                                                 \
    virtual ~name() = default

class IPlexaDeviceNotificationCallback : public IUnknown {
public:
    virtual HRESULT PlexaDeviceArrived(IPlexa* card) = 0;
    virtual HRESULT PlexaDeviceRemoved(IPlexa* card) = 0;
    PLEXA_INTERFACE_END(IPlexaDeviceNotificationCallback);
};

// From CreatePlexaIteratorInstance: the installed cards in turn; a non-zero result ends.
class IPlexaIterator : public IUnknown {
public:
    virtual HRESULT Next(IPlexa** card) = 0;
    PLEXA_INTERFACE_END(IPlexaIterator);
};

// From CreatePlexaDiscoveryInstance: reports every present card right after install, then each
// arrival and removal, on the driver's own thread.
class IPlexaDiscovery : public IUnknown {
public:
    virtual HRESULT InstallDeviceNotifications(IPlexaDeviceNotificationCallback* callback) = 0;
    virtual HRESULT UninstallDeviceNotifications() = 0;
    PLEXA_INTERFACE_END(IPlexaDiscovery);
};

// Items read by code: the API information (from the iterator or its factory), card attributes and
// card status share this shape.
class IPlexaAPIInformation : public IUnknown {
public:
    virtual HRESULT GetFlag(PlexaCode id, bool* value) = 0;
    virtual HRESULT GetInt(PlexaCode id, int64_t* value) = 0;
    virtual HRESULT GetFloat(PlexaCode id, double* value) = 0;
    virtual HRESULT GetString(PlexaCode id, CFStringRef* value) = 0;
    PLEXA_INTERFACE_END(IPlexaAPIInformation);
};

class IPlexaAttributes : public IUnknown {
public:
    virtual HRESULT GetFlag(PlexaCode id, bool* value) = 0;
    virtual HRESULT GetInt(PlexaCode id, int64_t* value) = 0;
    virtual HRESULT GetFloat(PlexaCode id, double* value) = 0;
    virtual HRESULT GetString(PlexaCode id, CFStringRef* value) = 0;
    PLEXA_INTERFACE_END(IPlexaAttributes);
};

class IPlexaStatus : public IUnknown {
public:
    virtual HRESULT GetFlag(PlexaCode id, bool* value) = 0;
    virtual HRESULT GetInt(PlexaCode id, int64_t* value) = 0;
    PLEXA_INTERFACE_END(IPlexaStatus);
};

class IPlexaConfiguration : public IUnknown {
public:
    virtual HRESULT SetFlag(PlexaCode id, bool value) = 0;
    virtual HRESULT GetFlag(PlexaCode id, bool* value) = 0;
    virtual HRESULT SetInt(PlexaCode id, int64_t value) = 0;
    virtual HRESULT GetInt(PlexaCode id, int64_t* value) = 0;
    PLEXA_INTERFACE_END(IPlexaConfiguration);
};

// The hardware encoder input's configuration: integers set, byte blocks read (size in and out).
class IPlexaEncoderConfiguration : public IUnknown {
public:
    virtual HRESULT SetInt(PlexaCode id, int64_t value) = 0;
    virtual HRESULT GetInt(PlexaCode id, int64_t* value) = 0;
    virtual HRESULT GetBytes(PlexaCode id, void* buffer, uint32_t* size) = 0;
    PLEXA_INTERFACE_END(IPlexaEncoderConfiguration);
};

class IPlexaDisplayMode : public IUnknown {
public:
    virtual PlexaDisplayMode GetDisplayMode() = 0;
    virtual long GetWidth() = 0;
    virtual long GetHeight() = 0;
    virtual HRESULT GetFrameRate(PlexaTimeValue* frameDuration, PlexaTimeScale* timeScale) = 0;
    virtual PlexaFieldDominance GetFieldDominance() = 0;
    virtual HRESULT GetName(CFStringRef* name) = 0;
    virtual uint32_t GetFlags() = 0;
    PLEXA_INTERFACE_END(IPlexaDisplayMode);
};

class IPlexaDisplayModeIterator : public IUnknown {
public:
    virtual HRESULT Next(IPlexaDisplayMode** mode) = 0;
    PLEXA_INTERFACE_END(IPlexaDisplayModeIterator);
};

// Frame memory: the driver asks the installed allocator for each captured picture's block.
class IPlexaMemoryAllocator : public IUnknown {
public:
    virtual HRESULT AllocateBuffer(uint32_t size, void** buffer) = 0;
    virtual HRESULT ReleaseBuffer(void* buffer) = 0;
    virtual HRESULT Commit() = 0;
    virtual HRESULT Decommit() = 0;
    PLEXA_INTERFACE_END(IPlexaMemoryAllocator);
};

class IPlexaTimecode : public IUnknown {
public:
    virtual uint32_t GetBCD() = 0;
    virtual HRESULT GetComponents(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* frames) = 0;
    virtual uint32_t GetFlags() = 0;
    PLEXA_INTERFACE_END(IPlexaTimecode);
};

class IPlexaVideoFrame : public IUnknown {
public:
    virtual long GetWidth() = 0;
    virtual long GetHeight() = 0;
    virtual long GetRowBytes() = 0;
    virtual PlexaPixelFormat GetPixelFormat() = 0;
    virtual uint32_t GetFlags() = 0;
    virtual HRESULT GetBytes(void** buffer) = 0;
    virtual HRESULT GetTimecode(uint32_t format, IPlexaTimecode** timecode) = 0;
    virtual HRESULT GetAncillaryData(IPlexaVideoFrameAncillary** ancillary) = 0;
    PLEXA_INTERFACE_END(IPlexaVideoFrame);
};

class IPlexaMutableVideoFrame : public IPlexaVideoFrame {
public:
    virtual HRESULT SetFlags(uint32_t flags) = 0;
    PLEXA_INTERFACE_END(IPlexaMutableVideoFrame);
};

class IPlexaVideoInputFrame : public IPlexaVideoFrame {
public:
    virtual HRESULT GetStreamTime(PlexaTimeValue* frameTime, PlexaTimeValue* frameDuration, PlexaTimeScale timeScale) = 0;
    PLEXA_INTERFACE_END(IPlexaVideoInputFrame);
};

class IPlexaVideoFrame3DExtensions : public IUnknown {
public:
    virtual uint32_t Get3DPackingFormat() = 0;
    virtual HRESULT GetFrameForRightEye(IPlexaVideoFrame** rightEye) = 0;
    PLEXA_INTERFACE_END(IPlexaVideoFrame3DExtensions);
};

// Per-frame metadata items by code; a failed read means the frame does not carry the item.
class IPlexaVideoFrameMetadataExtensions : public IUnknown {
public:
    virtual HRESULT GetInt(PlexaFrameMetadataID id, int64_t* value) = 0;
    virtual HRESULT GetFloat(PlexaFrameMetadataID id, double* value) = 0;
    virtual HRESULT GetFlag(PlexaFrameMetadataID id, bool* value) = 0;
    virtual HRESULT GetString(PlexaFrameMetadataID id, CFStringRef* value) = 0;
    virtual HRESULT GetBytes(PlexaFrameMetadataID id, void* buffer, uint32_t* size) = 0;
    PLEXA_INTERFACE_END(IPlexaVideoFrameMetadataExtensions);
};

class IPlexaVideoFrameAncillary : public IUnknown {
public:
    virtual HRESULT GetBufferForVerticalBlankingLine(uint32_t line, void** buffer) = 0;
    PLEXA_INTERFACE_END(IPlexaVideoFrameAncillary);
};

class IPlexaAudioInputPacket : public IUnknown {
public:
    virtual long GetSampleFrameCount() = 0;
    virtual HRESULT GetBytes(void** buffer) = 0;
    virtual HRESULT GetPacketTime(PlexaTimeValue* packetTime, PlexaTimeScale timeScale) = 0;
    PLEXA_INTERFACE_END(IPlexaAudioInputPacket);
};

// An encoded video packet of the encoder input; its H.265 units through QueryInterface
// (IPlexaH265NALPacket).
class IPlexaEncoderVideoPacket : public IUnknown {
public:
    virtual HRESULT GetBytes(void** buffer) = 0;
    virtual long GetSize() = 0;
    virtual HRESULT GetStreamTime(PlexaTimeValue* frameTime, PlexaTimeValue* frameDuration, PlexaTimeScale timeScale) = 0;
    virtual PlexaPixelFormat GetPixelFormat() = 0;
    virtual HRESULT GetTimecode(uint32_t format, IPlexaTimecode** timecode) = 0;
    virtual uint32_t GetPacketType() = 0; // plexaPacketTypeStreamInterrupted after a gap
    PLEXA_INTERFACE_END(IPlexaEncoderVideoPacket);
};

// One H.265 unit of an encoder video packet.
class IPlexaH265NALPacket : public IPlexaEncoderVideoPacket {
public:
    virtual HRESULT GetUnitType(uint8_t* type) = 0;
    virtual HRESULT GetBytesNoPrefix(void** buffer) = 0; // from the two-byte unit header on
    virtual long GetPayloadSize() = 0;
    virtual HRESULT GetPacketTime(PlexaTimeValue* time, PlexaTimeScale timeScale) = 0;
    PLEXA_INTERFACE_END(IPlexaH265NALPacket);
};

class IPlexaEncoderAudioPacket : public IUnknown {
public:
    virtual HRESULT GetBytes(void** buffer) = 0;
    virtual long GetSize() = 0;
    virtual HRESULT GetPacketTime(PlexaTimeValue* packetTime, PlexaTimeScale timeScale) = 0;
    virtual uint32_t GetCodec() = 0;
    PLEXA_INTERFACE_END(IPlexaEncoderAudioPacket);
};

class IPlexaScreenPreviewCallback : public IUnknown {
public:
    virtual HRESULT DrawFrame(IPlexaVideoFrame* frame) = 0;
    PLEXA_INTERFACE_END(IPlexaScreenPreviewCallback);
};

class IPlexaInputCallback : public IUnknown {
public:
    virtual HRESULT VideoInputFormatChanged(uint32_t events, IPlexaDisplayMode* newMode, uint32_t detectedFlags) = 0;
    virtual HRESULT VideoInputFrameArrived(IPlexaVideoInputFrame* frame, IPlexaAudioInputPacket* audio) = 0;
    PLEXA_INTERFACE_END(IPlexaInputCallback);
};

class IPlexaInput : public IUnknown {
public:
    virtual HRESULT DoesSupportVideoMode(uint32_t connection, PlexaDisplayMode mode, PlexaPixelFormat pixelFormat,
                                         uint32_t conversion, uint32_t flags, PlexaDisplayMode* actualMode,
                                         bool* supported) = 0;
    virtual HRESULT GetDisplayModeIterator(IPlexaDisplayModeIterator** iterator) = 0;
    virtual HRESULT SetScreenPreviewCallback(IPlexaScreenPreviewCallback* callback) = 0;
    virtual HRESULT EnableVideoInput(PlexaDisplayMode mode, PlexaPixelFormat pixelFormat, uint32_t flags) = 0;
    virtual HRESULT DisableVideoInput() = 0;
    virtual HRESULT EnableAudioInput(uint32_t sampleRate, uint32_t sampleBits, uint32_t channels) = 0;
    virtual HRESULT DisableAudioInput() = 0;
    virtual HRESULT SetVideoInputFrameMemoryAllocator(IPlexaMemoryAllocator* allocator) = 0;
    virtual HRESULT StartStreams() = 0;
    virtual HRESULT StopStreams() = 0;
    virtual HRESULT FlushStreams() = 0;
    virtual HRESULT SetCallback(IPlexaInputCallback* callback) = 0;
    PLEXA_INTERFACE_END(IPlexaInput);
};

class IPlexaEncoderInputCallback : public IUnknown {
public:
    virtual HRESULT VideoInputSignalChanged(uint32_t events, IPlexaDisplayMode* newMode, uint32_t detectedFlags) = 0;
    virtual HRESULT VideoPacketArrived(IPlexaEncoderVideoPacket* packet) = 0;
    virtual HRESULT AudioPacketArrived(IPlexaEncoderAudioPacket* packet) = 0;
    PLEXA_INTERFACE_END(IPlexaEncoderInputCallback);
};

// The card's hardware encoder input (H.265, 'hev1'); its configuration through QueryInterface.
class IPlexaEncoderInput : public IUnknown {
public:
    virtual HRESULT DoesSupportVideoMode(uint32_t connection, PlexaDisplayMode mode, PlexaPixelFormat pixelFormat,
                                         uint32_t flags, bool* supported) = 0;
    virtual HRESULT GetDisplayModeIterator(IPlexaDisplayModeIterator** iterator) = 0;
    virtual HRESULT EnableVideoInput(PlexaDisplayMode mode, PlexaPixelFormat pixelFormat, uint32_t flags) = 0;
    virtual HRESULT DisableVideoInput() = 0;
    virtual HRESULT EnableAudioInput(uint32_t audioFormat, uint32_t sampleRate, uint32_t sampleBits, uint32_t channels) = 0;
    virtual HRESULT DisableAudioInput() = 0;
    virtual HRESULT SetMemoryAllocator(IPlexaMemoryAllocator* allocator) = 0;
    virtual HRESULT StartStreams() = 0;
    virtual HRESULT StopStreams() = 0;
    virtual HRESULT FlushStreams() = 0;
    virtual HRESULT SetCallback(IPlexaEncoderInputCallback* callback) = 0;
    PLEXA_INTERFACE_END(IPlexaEncoderInput);
};

class IPlexaVideoOutputCallback : public IUnknown {
public:
    virtual HRESULT ScheduledFrameCompleted(IPlexaVideoFrame* frame, uint32_t result) = 0;
    virtual HRESULT ScheduledPlaybackHasStopped() = 0;
    PLEXA_INTERFACE_END(IPlexaVideoOutputCallback);
};

class IPlexaAudioOutputCallback : public IUnknown {
public:
    virtual HRESULT RenderAudioSamples(bool preroll) = 0;
    PLEXA_INTERFACE_END(IPlexaAudioOutputCallback);
};

class IPlexaOutput : public IUnknown {
public:
    virtual HRESULT DoesSupportVideoMode(uint32_t connection, PlexaDisplayMode mode, PlexaPixelFormat pixelFormat,
                                         uint32_t conversion, uint32_t flags, PlexaDisplayMode* actualMode,
                                         bool* supported) = 0;
    virtual HRESULT GetDisplayModeIterator(IPlexaDisplayModeIterator** iterator) = 0;
    virtual HRESULT SetScreenPreviewCallback(IPlexaScreenPreviewCallback* callback) = 0;
    virtual HRESULT EnableVideoOutput(PlexaDisplayMode mode, uint32_t flags) = 0;
    virtual HRESULT DisableVideoOutput() = 0;
    virtual HRESULT EnableAudioOutput(uint32_t sampleRate, uint32_t sampleBits, uint32_t channels, uint32_t streamType) = 0;
    virtual HRESULT DisableAudioOutput() = 0;
    virtual HRESULT SetVideoOutputFrameMemoryAllocator(IPlexaMemoryAllocator* allocator) = 0;
    virtual HRESULT CreateVideoFrame(long width, long height, long rowBytes, PlexaPixelFormat pixelFormat,
                                     uint32_t flags, IPlexaMutableVideoFrame** frame) = 0;
    virtual HRESULT DisplayVideoFrameSync(IPlexaVideoFrame* frame) = 0;
    virtual HRESULT ScheduleVideoFrame(IPlexaVideoFrame* frame, PlexaTimeValue displayTime, PlexaTimeValue duration,
                                       PlexaTimeScale timeScale) = 0;
    virtual HRESULT ScheduleAudioSamples(void* samples, uint32_t sampleFrames, PlexaTimeValue streamTime,
                                         PlexaTimeScale timeScale, uint32_t* written) = 0;
    virtual HRESULT BeginAudioPreroll() = 0;
    virtual HRESULT EndAudioPreroll() = 0;
    virtual HRESULT GetBufferedVideoFrameCount(uint32_t* count) = 0;
    virtual HRESULT GetBufferedAudioSampleFrameCount(uint32_t* count) = 0;
    virtual HRESULT StartScheduledPlayback(PlexaTimeValue startTime, PlexaTimeScale timeScale, double speed) = 0;
    virtual HRESULT StopScheduledPlayback(PlexaTimeValue stopTime, PlexaTimeValue* actualStopTime,
                                          PlexaTimeScale timeScale) = 0;
    virtual HRESULT GetScheduledStreamTime(PlexaTimeScale timeScale, PlexaTimeValue* streamTime, double* speed) = 0;
    virtual HRESULT IsScheduledPlaybackRunning(bool* running) = 0;
    virtual HRESULT SetScheduledFrameCompletionCallback(IPlexaVideoOutputCallback* callback) = 0;
    virtual HRESULT SetAudioCallback(IPlexaAudioOutputCallback* callback) = 0;
    PLEXA_INTERFACE_END(IPlexaOutput);
};

class IPlexaDeckControlStatusCallback : public IUnknown {
public:
    virtual HRESULT TimecodeUpdate(uint32_t timecode) = 0;
    virtual HRESULT VTRControlStateChanged(uint32_t state, uint32_t error) = 0;
    virtual HRESULT DeckControlEventReceived(uint32_t event, uint32_t error) = 0;
    virtual HRESULT DeckControlStatusChanged(uint32_t flags, uint32_t mask) = 0;
    PLEXA_INTERFACE_END(IPlexaDeckControlStatusCallback);
};

// Deck commands; a trailing pointer receives the deck's error code.
class IPlexaDeckControl : public IUnknown {
public:
    virtual HRESULT Open(PlexaTimeScale timeScale, PlexaTimeValue frameDuration, bool dropFrame, uint32_t* error) = 0;
    virtual HRESULT Close(bool standbyOn) = 0;
    virtual HRESULT GetCurrentState(uint32_t* mode, uint32_t* vtrState, uint32_t* flags) = 0;
    virtual HRESULT SetStandby(bool standbyOn) = 0;
    virtual HRESULT Play(uint32_t* error) = 0;
    virtual HRESULT Stop(uint32_t* error) = 0;
    virtual HRESULT TogglePlayStop(uint32_t* error) = 0;
    virtual HRESULT Eject(uint32_t* error) = 0;
    virtual HRESULT GoToTimecode(uint32_t timecode, uint32_t* error) = 0;
    virtual HRESULT FastForward(bool viewTape, uint32_t* error) = 0;
    virtual HRESULT Rewind(bool viewTape, uint32_t* error) = 0;
    virtual HRESULT StepForward(uint32_t* error) = 0;
    virtual HRESULT StepBack(uint32_t* error) = 0;
    virtual HRESULT Jog(double rate, uint32_t* error) = 0;
    virtual HRESULT Shuttle(double rate, uint32_t* error) = 0;
    virtual HRESULT GetTimecode(IPlexaTimecode** timecode, uint32_t* error) = 0;
    virtual HRESULT SetPreroll(uint32_t prerollSeconds) = 0;
    virtual HRESULT SetExportOffset(int32_t exportOffsetFields) = 0;
    virtual HRESULT SetCaptureOffset(int32_t captureOffsetFields) = 0;
    virtual HRESULT StartExport(uint32_t inTimecode, uint32_t outTimecode, uint32_t exportMode, uint32_t* error) = 0;
    virtual HRESULT StartCapture(bool useVITC, uint32_t inTimecode, uint32_t outTimecode, uint32_t* error) = 0;
    virtual HRESULT Abort() = 0;
    virtual HRESULT SetCallback(IPlexaDeckControlStatusCallback* callback) = 0;
    PLEXA_INTERFACE_END(IPlexaDeckControl);
};

class IPlexaProfileIterator : public IUnknown {
public:
    virtual HRESULT Next(IPlexaProfile** profile) = 0;
    PLEXA_INTERFACE_END(IPlexaProfileIterator);
};

class IPlexaProfile : public IUnknown {
public:
    virtual HRESULT GetDevice(IPlexa** card) = 0;
    virtual HRESULT IsActive(bool* active) = 0;
    virtual HRESULT GetPeers(IPlexaProfileIterator** peers) = 0;
    PLEXA_INTERFACE_END(IPlexaProfile);
};

class IPlexaProfileCallback : public IUnknown {
public:
    virtual HRESULT ProfileChanging(IPlexaProfile* profile, bool streamsWillStop) = 0;
    virtual HRESULT ProfileActivated(IPlexaProfile* profile) = 0;
    PLEXA_INTERFACE_END(IPlexaProfileCallback);
};

class IPlexaProfileManager : public IUnknown {
public:
    virtual HRESULT GetProfiles(IPlexaProfileIterator** profiles) = 0;
    virtual HRESULT SetCallback(IPlexaProfileCallback* callback) = 0;
    PLEXA_INTERFACE_END(IPlexaProfileManager);
};

// One capture card. Attributes, status, configuration, input, output, deck control and the
// profile manager are reached through QueryInterface.
class IPlexa : public IUnknown {
public:
    virtual HRESULT GetModelName(CFStringRef* modelName) = 0;
    virtual HRESULT GetDisplayName(CFStringRef* displayName) = 0;
    PLEXA_INTERFACE_END(IPlexa);
};

// The older switchers the driver also drives (reached from an IPlexa, or the driver info from a
// driver object, through QueryInterface). Attribute codes: 'usbp' the switcher's USB product id,
// 'vers' the driver version (major in bits 24-31, minor in bits 16-23), 'engm' a driver flag.
enum : uint32_t {
    plexaAttributeUSBProductId = 0x75736270 /* 'usbp' */,
    plexaDriverVersion = 0x76657273 /* 'vers' */,
    plexaDriverEngineMode = 0x656E676D /* 'engm' */,
};

PLEXA_DEFINE_IID(IPlexaAttributeQuery, 0x5E, 0x0B, 0x71, 0x2C, 0x8A, 0x43, 0x4D, 0x16, 0x9C, 0x21, 0x3A, 0x77, 0x04, 0xB1, 0x6E, 0x01);
PLEXA_DEFINE_IID(IPlexaRegisterPort, 0x5E, 0x0B, 0x71, 0x2C, 0x8A, 0x43, 0x4D, 0x16, 0x9C, 0x21, 0x3A, 0x77, 0x04, 0xB1, 0x6E, 0x02);
PLEXA_DEFINE_IID(IPlexaFirmwarePort, 0x5E, 0x0B, 0x71, 0x2C, 0x8A, 0x43, 0x4D, 0x16, 0x9C, 0x21, 0x3A, 0x77, 0x04, 0xB1, 0x6E, 0x03);
PLEXA_DEFINE_IID(IPlexaDeviceControl, 0x5E, 0x0B, 0x71, 0x2C, 0x8A, 0x43, 0x4D, 0x16, 0x9C, 0x21, 0x3A, 0x77, 0x04, 0xB1, 0x6E, 0x04);
PLEXA_DEFINE_IID(IPlexaDriverInfo, 0x5E, 0x0B, 0x71, 0x2C, 0x8A, 0x43, 0x4D, 0x16, 0x9C, 0x21, 0x3A, 0x77, 0x04, 0xB1, 0x6E, 0x05);

class IPlexaAttributeQuery : public IUnknown {
public:
    virtual HRESULT Reserved0() = 0;
    virtual HRESULT GetInt(PlexaCode id, int64_t* value) = 0;
    PLEXA_INTERFACE_END(IPlexaAttributeQuery);
};

// The switcher controller's 8-bit registers.
class IPlexaRegisterPort : public IUnknown {
public:
    virtual HRESULT ReadRegister(uint16_t reg, uint8_t* value) = 0;
    virtual HRESULT WriteRegister(uint16_t reg, uint8_t value) = 0;
    PLEXA_INTERFACE_END(IPlexaRegisterPort);
};

// Firmware images into the switcher's EEPROMs; the write runs on and is followed by status polls.
class IPlexaFirmwarePort : public IUnknown {
public:
    virtual HRESULT GetProgrammingStatus(uint32_t* percent, uint32_t* done, uint32_t* success) = 0;
    virtual HRESULT BeginStagedProgramming() = 0;
    virtual HRESULT WriteImage(const void* data, uint32_t address, uint32_t length, uint8_t eepromId) = 0;
    virtual HRESULT EndStagedProgramming() = 0;
    PLEXA_INTERFACE_END(IPlexaFirmwarePort);
};

class IPlexaDeviceControl : public IUnknown {
public:
    virtual HRESULT GetProductId(uint32_t* id) = 0;
    virtual HRESULT EnterProgrammingState() = 0;
    virtual HRESULT IsInProgrammingState(bool* ready) = 0;
    PLEXA_INTERFACE_END(IPlexaDeviceControl);
};

class IPlexaDriverInfo : public IUnknown {
public:
    virtual HRESULT GetFlag(PlexaCode id, bool* value) = 0;
    virtual HRESULT GetInt(PlexaCode id, int64_t* value) = 0;
    PLEXA_INTERFACE_END(IPlexaDriverInfo);
};

// Factories without a caller in the program: only their shapes are fixed.
class IPlexaGLScreenPreviewHelper : public IUnknown {
public:
    virtual HRESULT SetFrame(IPlexaVideoFrame* frame) = 0;
    PLEXA_INTERFACE_END(IPlexaGLScreenPreviewHelper);
};

class IPlexaVideoConversion : public IUnknown {
public:
    virtual HRESULT ConvertFrame(IPlexaVideoFrame* source, IPlexaVideoFrame* destination) = 0;
    PLEXA_INTERFACE_END(IPlexaVideoConversion);
};

class IPlexaVideoFrameAncillaryPackets : public IUnknown {
public:
    virtual HRESULT DetachAll() = 0;
    PLEXA_INTERFACE_END(IPlexaVideoFrameAncillaryPackets);
};

// Factory entry points, looked up by these exact names (the suffix is the interface version).
extern "C" {
typedef IPlexaIterator* (*CreatePlexaIteratorFunc)(void);
typedef IPlexaDiscovery* (*CreatePlexaDiscoveryFunc)(void);
typedef IPlexaAPIInformation* (*CreatePlexaAPIInformationFunc)(void);
typedef IPlexaGLScreenPreviewHelper* (*CreateOpenGLScreenPreviewHelperFunc)(void);
typedef IPlexaScreenPreviewCallback* (*CreateCocoaScreenPreviewFunc)(void* view);
typedef IPlexaVideoConversion* (*CreateVideoConversionFunc)(void);
typedef IPlexaVideoFrameAncillaryPackets* (*CreateVideoFrameAncillaryPacketsFunc)(void);
}

#define kPlexaIteratorEntry "CreatePlexaIteratorInstance_0004"
#define kPlexaDiscoveryEntry "CreatePlexaDiscoveryInstance_0003"
#define kPlexaAPIInformationEntry "CreatePlexaAPIInformationInstance_0001"
#define kPlexaGLScreenPreviewHelperEntry "CreateOpenGLScreenPreviewHelper_0001"
#define kPlexaCocoaScreenPreviewEntry "CreateCocoaScreenPreview_0001"
#define kPlexaVideoConversionEntry "CreateVideoConversionInstance_0001"
#define kPlexaAncillaryPacketsEntry "CreateVideoFrameAncillaryPacketsInstance_0001"
