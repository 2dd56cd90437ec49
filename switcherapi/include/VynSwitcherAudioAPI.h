// Classic audio interfaces of the switcher API: the audio mixer with its monitor and headphone
// outputs, the audio inputs with their RCA-to-XLR part, mix-minus outputs, talkback channels and
// the audio clip buffer, with the older versions that callers built against earlier releases use.
//
// Gains are in dB (0 dB is unity), balances -1.0 (left) to 1.0 (right), dim levels 0.0 to 1.0,
// meter levels in dBFS. The order of the operations is part of the binary interface: never
// reorder or insert. Included from VynSwitcherAPI.h.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"

// The audio clip buffer (not part of the generated id table).
static const CFUUIDBytes IID_IVynSwitcherAudio = {0x3F, 0x8A, 0x51, 0xD2, 0x6C, 0x0B, 0x4E, 0x7A,
                                                  0x9D, 0x41, 0x2E, 0xB7, 0x05, 0xC9, 0x63, 0x18};

// Events (Notify) of the classic audio objects.
enum : uint32_t {
    // Mixer
    kVynAudioMixerEventProgramOutGainChanged = VynFourCC("pgnC"),
    kVynAudioMixerEventProgramOutBalanceChanged = VynFourCC("balC"),
    kVynAudioMixerEventProgramOutFollowFadeToBlackChanged = VynFourCC("ffbC"),
    kVynAudioMixerEventAudioFollowVideoCrossfadeTransitionChanged = VynFourCC("aftC"),
    // Input
    kVynAudioInputEventCurrentExternalPortTypeChanged = VynFourCC("eptC"),
    kVynAudioInputEventMixOptionChanged = VynFourCC("mxoC"),
    kVynAudioInputEventGainChanged = VynFourCC("ignC"),
    kVynAudioInputEventBalanceChanged = VynFourCC("balC"),
    kVynAudioInputEventIsMixedInChanged = VynFourCC("imiC"),
    kVynAudioInputXLREventRCAToXLREnabledChanged = VynFourCC("rtxC"),
    // Monitor output
    kVynAudioMonitorOutputEventMonitorEnableChanged = VynFourCC("mneC"),
    kVynAudioMonitorOutputEventGainChanged = VynFourCC("mgnC"),
    kVynAudioMonitorOutputEventMuteChanged = VynFourCC("mteC"),
    kVynAudioMonitorOutputEventSoloChanged = VynFourCC("solC"),
    kVynAudioMonitorOutputEventSoloInputChanged = VynFourCC("sliC"),
    kVynAudioMonitorOutputEventDimChanged = VynFourCC("dimC"),
    kVynAudioMonitorOutputEventDimLevelChanged = VynFourCC("dmlC"),
    // Headphone output
    kVynAudioHeadphoneOutputEventGainChanged = VynFourCC("hogC"),
    kVynAudioHeadphoneOutputEventInputProgramOutGainChanged = VynFourCC("hopC"),
    kVynAudioHeadphoneOutputEventInputTalkbackGainChanged = VynFourCC("hotC"),
    kVynAudioHeadphoneOutputEventInputSidetoneGainChanged = VynFourCC("hosC"),
    // Mix-minus output
    kVynMixMinusOutputEventAvailableAudioModesChanged = VynFourCC("ammC"),
    kVynMixMinusOutputEventAudioModeChanged = VynFourCC("mmmC"),
    kVynMixMinusOutputEventHasMinusAudioInputIdChanged = VynFourCC("hmaC"),
    kVynMixMinusOutputEventMinusAudioInputIdChanged = VynFourCC("maiC"),
    // Talkback (the second argument is the input id for the per-input events, 0 otherwise)
    kVynTalkbackEventMuteSDIChanged = VynFourCC("tmsC"),
    kVynTalkbackEventMicrophoneMutedChanged = VynFourCC("tmmC"),
    kVynTalkbackEventCurrentInputSupportsMuteSDIChanged = VynFourCC("ismC"),
    kVynTalkbackEventInputMuteSDIChanged = VynFourCC("imsC"),
};

// Audio input types, mix options and mix-minus audio modes.
enum : uint32_t {
    kVynAudioInputTypeEmbeddedWithVideo = VynFourCC("ewvd"),
    kVynAudioInputTypeMediaPlayer = VynFourCC("mdpy"),
    kVynAudioInputTypeAudioIn = VynFourCC("adin"),
    kVynAudioInputTypeInternalGenerator = VynFourCC("agen"),
    kVynAudioMixOptionOff = VynFourCC("offf"),
    kVynAudioMixOptionOn = VynFourCC("onon"),
    kVynAudioMixOptionAudioFollowVideo = VynFourCC("afvv"),
    kVynMixMinusOutputAudioModeProgramOut = 1,
    kVynMixMinusOutputAudioModeMixMinus = 2,
    // The older mix-minus interface's codes for the same modes.
    kVynMixMinusOutputAudioModeProgramOut_v7_5_2 = VynFourCC("mmop"),
    kVynMixMinusOutputAudioModeMixMinus_v7_5_2 = VynFourCC("mmom"),
};

class IVynSwitcherAudioMonitorOutput;
class IVynSwitcherAudioHeadphoneOutput;

// ---------------------------------------------------------------------------------------------
// Mixer

class IVynSwitcherAudioMixerCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;
    virtual HRESULT STDMETHODCALLTYPE ProgramOutLevelNotification(double left, double right, double peakLeft,
                                                                  double peakRight) = 0;

protected:
    virtual ~IVynSwitcherAudioMixerCallback() {}
};

class IVynSwitcherAudioMixer : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetProgramOutGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProgramOutGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProgramOutBalance(double* balance) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProgramOutBalance(double balance) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProgramOutFollowFadeToBlack(bool* follow) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProgramOutFollowFadeToBlack(bool follow) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioFollowVideoCrossfadeTransition(bool* crossfade) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAudioFollowVideoCrossfadeTransition(bool crossfade) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAllLevelNotificationsEnable(bool enable) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetProgramOutLevelNotificationPeaks() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetAllLevelNotificationPeaks() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioMixerCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioMixerCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) = 0;

protected:
    virtual ~IVynSwitcherAudioMixer() {}
};

class IVynSwitcherAudioMixer_v7_1_2 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetProgramOutGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProgramOutGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProgramOutBalance(double* balance) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProgramOutBalance(double balance) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProgramOutFollowFadeToBlack(bool* follow) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProgramOutFollowFadeToBlack(bool follow) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAllLevelNotificationsEnable(bool enable) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetProgramOutLevelNotificationPeaks() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetAllLevelNotificationPeaks() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioMixerCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioMixerCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) = 0;

protected:
    virtual ~IVynSwitcherAudioMixer_v7_1_2() {}
};

class IVynSwitcherAudioMixer_v6_0 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetProgramOutGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProgramOutGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProgramOutBalance(double* balance) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProgramOutBalance(double balance) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAllLevelNotificationsEnable(bool enable) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetProgramOutLevelNotificationPeaks() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetAllLevelNotificationPeaks() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioMixerCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioMixerCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) = 0;

protected:
    virtual ~IVynSwitcherAudioMixer_v6_0() {}
};

// ---------------------------------------------------------------------------------------------
// Inputs

class IVynSwitcherAudioInputCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;
    virtual HRESULT STDMETHODCALLTYPE LevelNotification(double left, double right, double peakLeft,
                                                        double peakRight) = 0;

protected:
    virtual ~IVynSwitcherAudioInputCallback() {}
};

class IVynSwitcherAudioInput : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetType(uint32_t* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentExternalPortType(uint32_t* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMixOption(uint32_t* mixOption) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMixOption(uint32_t mixOption) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBalance(double* balance) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBalance(double balance) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsMixedIn(bool* mixedIn) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioInputId(int64_t* audioInputId) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetLevelNotificationPeaks() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioInputCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioInputCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherAudioInput() {}
};

class IVynSwitcherAudioInput_v4_0 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetType(uint32_t* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMixOption(uint32_t* mixOption) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMixOption(uint32_t mixOption) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBalance(double* balance) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBalance(double balance) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsMixedIn(bool* mixedIn) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioInputId(int64_t* audioInputId) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetLevelNotificationPeaks() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioInputCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioInputCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherAudioInput_v4_0() {}
};

class IVynSwitcherAudioInputXLRCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;

protected:
    virtual ~IVynSwitcherAudioInputXLRCallback() {}
};

class IVynSwitcherAudioInputXLR : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE HasRCAToXLR(bool* hasRCAToXLR) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRCAToXLREnabled(bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRCAToXLREnabled(bool enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioInputXLRCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioInputXLRCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherAudioInputXLR() {}
};

// ---------------------------------------------------------------------------------------------
// Monitor and headphone outputs

class IVynSwitcherAudioMonitorOutputCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;
    virtual HRESULT STDMETHODCALLTYPE LevelNotification(double left, double right, double peakLeft,
                                                        double peakRight) = 0;

protected:
    virtual ~IVynSwitcherAudioMonitorOutputCallback() {}
};

class IVynSwitcherAudioMonitorOutput : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetMonitorEnable(bool* enable) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMonitorEnable(bool enable) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMute(bool* mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMute(bool mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSolo(bool* solo) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSolo(bool solo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSoloInput(int64_t* audioInputId) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSoloInput(int64_t audioInputId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDim(bool* dim) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDim(bool dim) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDimLevel(double* level) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDimLevel(double level) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetLevelNotificationPeaks() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioMonitorOutputCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioMonitorOutputCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherAudioMonitorOutput() {}
};

class IVynSwitcherAudioHeadphoneOutputCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;

protected:
    virtual ~IVynSwitcherAudioHeadphoneOutputCallback() {}
};

class IVynSwitcherAudioHeadphoneOutput : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputProgramOutGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputProgramOutGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputTalkbackGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputTalkbackGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputSidetoneGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputSidetoneGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioHeadphoneOutputCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioHeadphoneOutputCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherAudioHeadphoneOutput() {}
};

VYN_DECLARE_ITERATOR(IVynSwitcherAudioMonitorOutputIterator, IVynSwitcherAudioMonitorOutput)
VYN_DECLARE_ITERATOR(IVynSwitcherAudioHeadphoneOutputIterator, IVynSwitcherAudioHeadphoneOutput)

// ---------------------------------------------------------------------------------------------
// Audio clip buffer: the bytes of one clip, owned by the object.

class IVynSwitcherAudio : public IUnknown {
public:
    virtual uint32_t STDMETHODCALLTYPE GetSize() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBytes(void** buffer) = 0;

protected:
    virtual ~IVynSwitcherAudio() {}
};

// ---------------------------------------------------------------------------------------------
// Mix-minus outputs

class IVynSwitcherMixMinusOutputCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;

protected:
    virtual ~IVynSwitcherMixMinusOutputCallback() {}
};

class IVynSwitcherMixMinusOutput : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetAvailableAudioModes(uint32_t* modes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioMode(uint32_t* mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAudioMode(uint32_t mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE HasMinusAudioInputId(bool* has) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMinusAudioInputId(int64_t* audioInputId) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMixMinusOutputCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMixMinusOutputCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherMixMinusOutput() {}
};

class IVynSwitcherMixMinusOutput_v7_5_2 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetAudioMode(uint32_t* mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAudioMode(uint32_t mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMinusAudioInputId(int64_t* audioInputId) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMixMinusOutputCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMixMinusOutputCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherMixMinusOutput_v7_5_2() {}
};

// ---------------------------------------------------------------------------------------------
// Talkback channels ("prod" production, "engg" engineering)

class IVynSwitcherTalkbackCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, int64_t audioInputId) = 0;

protected:
    virtual ~IVynSwitcherTalkbackCallback() {}
};

class IVynSwitcherTalkbackCallback_v6_9 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, int64_t value) = 0;

protected:
    virtual ~IVynSwitcherTalkbackCallback_v6_9() {}
};

class IVynSwitcherTalkback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetId(uint32_t* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMuteSDI(bool* mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMuteSDI(bool mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE InputCanMuteSDI(int64_t audioInputId, bool* canMute) = 0;
    virtual HRESULT STDMETHODCALLTYPE CurrentInputSupportsMuteSDI(int64_t audioInputId, bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputMuteSDI(int64_t audioInputId, bool* mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputMuteSDI(int64_t audioInputId, bool mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMicrophoneMuted(bool* muted) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMicrophoneMuted(bool muted) = 0;
    virtual HRESULT STDMETHODCALLTYPE CanMuteMicrophone(bool* canMute) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTalkbackCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTalkbackCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherTalkback() {}
};

class IVynSwitcherTalkback_v8_6_4 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetId(uint32_t* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMuteSDI(bool* mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMuteSDI(bool mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE InputCanMuteSDI(int64_t audioInputId, bool* canMute) = 0;
    virtual HRESULT STDMETHODCALLTYPE CurrentInputSupportsMuteSDI(int64_t audioInputId, bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputMuteSDI(int64_t audioInputId, bool* mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputMuteSDI(int64_t audioInputId, bool mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTalkbackCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTalkbackCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherTalkback_v8_6_4() {}
};

class IVynSwitcherTalkback_v7_5_2 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetMuteSDI(bool* mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMuteSDI(bool mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE InputCanMuteSDI(int64_t audioInputId, bool* canMute) = 0;
    virtual HRESULT STDMETHODCALLTYPE CurrentInputSupportsMuteSDI(int64_t audioInputId, bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputMuteSDI(int64_t audioInputId, bool* mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputMuteSDI(int64_t audioInputId, bool mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTalkbackCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTalkbackCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherTalkback_v7_5_2() {}
};

class IVynSwitcherTalkback_v6_9 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetMuteSDI(bool* mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMuteSDI(bool mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTalkbackCallback_v6_9* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTalkbackCallback_v6_9* callback) = 0;

protected:
    virtual ~IVynSwitcherTalkback_v6_9() {}
};
