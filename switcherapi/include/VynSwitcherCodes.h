// Result codes, event codes and the other four-character codes of the switcher API.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>

#include <cstdint>
#include <cstring>

// Four ASCII characters packed with the first one in the most significant byte ("pgiC" is 0x70676943).
constexpr uint32_t VynFourCC(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

inline bool VynIsEqualIID(const CFUUIDBytes& a, const CFUUIDBytes& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Result codes (a negative value is a failure).
enum : HRESULT {
    kVynResultOK = 0,
    kVynResultNothingToDeliver = 1,         // iterator at its end, value not reported yet, request not sent
    kVynResultNotImplemented = E_NOTIMPL,   // the connected switcher lacks the feature
    kVynResultOutOfMemory = E_OUTOFMEMORY,
    kVynResultInvalidArgument = E_INVALIDARG,
    kVynResultNoInterface = E_NOINTERFACE,
    kVynResultNullPointer = E_POINTER,
    kVynResultFailure = E_FAIL,             // not connected, message too large, connection failed
    kVynResultAccessDenied = E_ACCESSDENIED, // the media-pool lock is not held
    kVynResultUnexpected = E_UNEXPECTED,
};

// Reasons ConnectTo gives for a failed connection.
enum : uint32_t {
    kVynConnectFailureNoResponse = VynFourCC("cfnr"),
    kVynConnectFailureStateSyncTimedOut = VynFourCC("cfst"),
    kVynConnectFailureIncompatibleFirmware = VynFourCC("cfif"),
    kVynConnectFailureCorruptData = VynFourCC("cfcd"),
    kVynConnectFailureStateSync = VynFourCC("cfss"),
};

// Events of IVynSwitcherCallback::Notify.
enum : uint32_t {
    kVynSwitcherEventVideoModeChanged = VynFourCC("sevd"),
    kVynSwitcherEventMethodForDownConvertedSDChanged = VynFourCC("semd"),
    kVynSwitcherEventDownConvertedHDVideoModeChanged = VynFourCC("sedV"),
    kVynSwitcherEventMultiViewVideoModeChanged = VynFourCC("semv"),
    kVynSwitcherEvent3GSDIOutputLevelChanged = VynFourCC("se3g"),
    kVynSwitcherEventPowerStatusChanged = VynFourCC("sepw"),
    kVynSwitcherEventTimeCodeChanged = VynFourCC("setc"),
    kVynSwitcherEventTimeCodeLockedChanged = VynFourCC("tclc"),
    kVynSwitcherEventTimeCodeModeChanged = VynFourCC("tcmc"),
    kVynSwitcherEventAutoVideoModeChanged = VynFourCC("aivm"),
    kVynSwitcherEventAutoVideoModeDetectedChanged = VynFourCC("avmd"),
    kVynSwitcherEventTessaraCascadeChanged = VynFourCC("sscc"),
    kVynSwitcherEventAvailableNetworkInterfacesChanged = VynFourCC("avic"),
    kVynSwitcherEventActiveNetworkInterfacesChanged = VynFourCC("acic"),
    kVynSwitcherEventDefaultNetworkInterfaceChanged = VynFourCC("dnic"),
    kVynSwitcherEventStreamingNetworkInterfaceChanged = VynFourCC("snic"),
    kVynSwitcherEventDisconnected = VynFourCC("sedi"),
};

// Video modes (the switcher's protocol number in the comment).
enum : uint32_t {
    kVynVideoModeNTSC = VynFourCC("ntsc"),         // 0
    kVynVideoModePAL = VynFourCC("pall"),          // 1
    kVynVideoModeNTSCAnamorphic = VynFourCC("ntsA"), // 2
    kVynVideoModePALAnamorphic = VynFourCC("palA"),  // 3
    kVynVideoMode720p50 = VynFourCC("72p0"),       // 4
    kVynVideoMode720p5994 = VynFourCC("72p9"),     // 5
    kVynVideoMode1080i50 = VynFourCC("10i0"),      // 6
    kVynVideoMode1080i5994 = VynFourCC("10i9"),    // 7
    kVynVideoMode1080p2398 = VynFourCC("10p3"),    // 8
    kVynVideoMode1080p24 = VynFourCC("10p4"),      // 9
    kVynVideoMode1080p25 = VynFourCC("10p5"),      // 10
    kVynVideoMode1080p2997 = VynFourCC("10p7"),    // 11
    kVynVideoMode1080p50 = VynFourCC("10p0"),      // 12
    kVynVideoMode1080p5994 = VynFourCC("10p9"),    // 13
    kVynVideoMode4K2398 = VynFourCC("4H23"),       // 14
    kVynVideoMode4K24 = VynFourCC("4H24"),         // 15
    kVynVideoMode4K25 = VynFourCC("4H25"),         // 16
    kVynVideoMode4K2997 = VynFourCC("4H29"),       // 17
    kVynVideoMode4K50 = VynFourCC("4H50"),         // 18
    kVynVideoMode4K5994 = VynFourCC("4H59"),       // 19
    kVynVideoMode8K2398 = VynFourCC("8H23"),       // 20
    kVynVideoMode8K24 = VynFourCC("8H24"),         // 21
    kVynVideoMode8K25 = VynFourCC("8H25"),         // 22
    kVynVideoMode8K2997 = VynFourCC("8H29"),       // 23
    kVynVideoMode8K50 = VynFourCC("8H50"),         // 24
    kVynVideoMode8K5994 = VynFourCC("8H59"),       // 25
    kVynVideoMode1080p30 = VynFourCC("10pt"),      // 26
    kVynVideoMode1080p60 = VynFourCC("10ps"),      // 27
    kVynVideoMode720p60 = VynFourCC("72p6"),       // 28
    kVynVideoMode1080i60 = VynFourCC("10i6"),      // 29
};

// Method of down-converting to SD, 3G-SDI output level, time-code mode.
enum : uint32_t {
    kVynDownConversionMethodCentreCut = VynFourCC("dmcc"),
    kVynDownConversionMethodLetterbox = VynFourCC("dmlb"),
    kVynDownConversionMethodAnamorphic = VynFourCC("dmam"),
    kVyn3GSDIOutputLevelA = VynFourCC("3gsa"),
    kVyn3GSDIOutputLevelB = VynFourCC("3gsb"),
    kVynTimeCodeModeFreeRun = VynFourCC("tmfr"),
    kVynTimeCodeModeTimeOfDay = VynFourCC("tmtd"),
};

// Talkback channel kinds.
enum : uint32_t {
    kVynTalkbackProduction = VynFourCC("prod"),
    kVynTalkbackEngineering = VynFourCC("engg"),
};
