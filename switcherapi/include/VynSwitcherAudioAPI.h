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
    // Codes are unique only within one object's events: "balC" is also the value of
    // kVynAudioInputEventBalanceChanged. Interpret a code by the callback interface it arrived on.
    // A single switch that lists both enumerators does not compile, because their case labels are
    // equal.
    kVynAudioMixerEventProgramOutBalanceChanged = VynFourCC("balC"),
    kVynAudioMixerEventProgramOutFollowFadeToBlackChanged = VynFourCC("ffbC"),
    // An enumerator needs a constant initialiser, so VynFourCC has to stay usable at compile time.
    // The uint32_t base of the enum matches the eventType argument of the Notify methods, so no
    // conversion is needed there.
    kVynAudioMixerEventAudioFollowVideoCrossfadeTransitionChanged = VynFourCC("aftC"),
    // Input
    kVynAudioInputEventCurrentExternalPortTypeChanged = VynFourCC("eptC"),
    kVynAudioInputEventMixOptionChanged = VynFourCC("mxoC"),
    kVynAudioInputEventGainChanged = VynFourCC("ignC"),
    kVynAudioInputEventBalanceChanged = VynFourCC("balC"),
    // The mixed-in state has a getter, IsMixedIn, but no setter. It is a result to observe, and
    // this event spares a listener from polling for it.
    kVynAudioInputEventIsMixedInChanged = VynFourCC("imiC"),
    // Meant for IVynSwitcherAudioInputXLRCallback, not for the plain input callback. A listener
    // registered only on the input interface has no claim to receive it.
    kVynAudioInputXLREventRCAToXLREnabledChanged = VynFourCC("rtxC"),
    // Monitor output
    kVynAudioMonitorOutputEventMonitorEnableChanged = VynFourCC("mneC"),
    kVynAudioMonitorOutputEventGainChanged = VynFourCC("mgnC"),
    kVynAudioMonitorOutputEventMuteChanged = VynFourCC("mteC"),
    kVynAudioMonitorOutputEventSoloChanged = VynFourCC("solC"),
    // Solo is a switch plus the id of the soloed input, and each has its own code. A display that
    // shows which input is soloed has to handle both "solC" and "sliC".
    kVynAudioMonitorOutputEventSoloInputChanged = VynFourCC("sliC"),
    kVynAudioMonitorOutputEventDimChanged = VynFourCC("dimC"),
    // Split like solo: "dimC" stands for the switch and "dmlC" for the level. The level can
    // therefore change while dim is off.
    kVynAudioMonitorOutputEventDimLevelChanged = VynFourCC("dmlC"),
    // Headphone output
    kVynAudioHeadphoneOutputEventGainChanged = VynFourCC("hogC"),
    // The four headphone codes differ only in their third letter: "hogC" for the output's own
    // gain, then "hopC", "hotC" and "hosC" for the program, talkback and sidetone feeds. Check
    // that letter when adding a case.
    kVynAudioHeadphoneOutputEventInputProgramOutGainChanged = VynFourCC("hopC"),
    kVynAudioHeadphoneOutputEventInputTalkbackGainChanged = VynFourCC("hotC"),
    kVynAudioHeadphoneOutputEventInputSidetoneGainChanged = VynFourCC("hosC"),
    // Mix-minus output
    kVynMixMinusOutputEventAvailableAudioModesChanged = VynFourCC("ammC"),
    // Both mix-minus interfaces register the same callback type, but their GetAudioMode methods
    // use different code sets. After this event, compare the mode with the constants that belong
    // to the interface it was read from.
    kVynMixMinusOutputEventAudioModeChanged = VynFourCC("mmmC"),
    // Whether there is a minus input and which one it is are separate facts with separate codes,
    // mirroring HasMinusAudioInputId and GetMinusAudioInputId.
    kVynMixMinusOutputEventHasMinusAudioInputIdChanged = VynFourCC("hmaC"),
    kVynMixMinusOutputEventMinusAudioInputIdChanged = VynFourCC("maiC"),
    // Talkback (the second argument is the input id for the per-input events, 0 otherwise)
    kVynTalkbackEventMuteSDIChanged = VynFourCC("tmsC"),
    kVynTalkbackEventMicrophoneMutedChanged = VynFourCC("tmmC"),
    // Belongs to CurrentInputSupportsMuteSDI, whose answer can change while running.
    // InputCanMuteSDI and CanMuteMicrophone have no event in this list.
    kVynTalkbackEventCurrentInputSupportsMuteSDIChanged = VynFourCC("ismC"),
    kVynTalkbackEventInputMuteSDIChanged = VynFourCC("imsC"),
};

// Audio input types, mix options and mix-minus audio modes.
enum : uint32_t {
    // These four type codes have the same values as the first four Veltrix input types below, so a
    // type read from either mixer family compares equal. The Veltrix list has a fifth, "madi",
    // with no counterpart here.
    kVynAudioInputTypeEmbeddedWithVideo = VynFourCC("ewvd"),
    kVynAudioInputTypeMediaPlayer = VynFourCC("mdpy"),
    kVynAudioInputTypeAudioIn = VynFourCC("adin"),
    kVynAudioInputTypeInternalGenerator = VynFourCC("agen"),
    // Off is a character code and not zero, so a mix option must be compared with the constants
    // and never tested as true or false. The Veltrix mix options use other values (1, 2 and 4),
    // and passing one family's option to the other's SetMixOption gives an unrelated number.
    kVynAudioMixOptionOff = VynFourCC("offf"),
    kVynAudioMixOptionOn = VynFourCC("onon"),
    kVynAudioMixOptionAudioFollowVideo = VynFourCC("afvv"),
    // These two modes are single bits, so a set of them fits in one uint32_t: both together are 1
    // | 2 = 3. Test a set with & and a single mode with ==.
    kVynMixMinusOutputAudioModeProgramOut = 1,
    kVynMixMinusOutputAudioModeMixMinus = 2,
    // The older mix-minus interface's codes for the same modes.
    kVynMixMinusOutputAudioModeProgramOut_v7_5_2 = VynFourCC("mmop"),
    // Character codes share bits with each other, so these two cannot be combined into a set. Code
    // that serves both mix-minus interfaces has to translate: 1 to "mmop", 2 to "mmom", and back.
    kVynMixMinusOutputAudioModeMixMinus_v7_5_2 = VynFourCC("mmom"),
};

class IVynSwitcherAudioMonitorOutput;
class IVynSwitcherAudioHeadphoneOutput;

// ---------------------------------------------------------------------------------------------
// Mixer

class IVynSwitcherAudioMixerCallback : public IUnknown {
public:
    // Only the kind of change is passed, not the new value. The listener reads that through the
    // matching getter, for example GetProgramOutGain after "pgnC".
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;
    // Meter values come straight in the arguments, unlike the Notify changes, so there is no
    // getter to call afterwards. The order is both current levels first, then both peaks, not left
    // with its peak and then right with its peak. All four are double, so swapped arguments
    // compile without complaint.
    virtual HRESULT STDMETHODCALLTYPE ProgramOutLevelNotification(double left, double right, double peakLeft,
                                                                  double peakRight) = 0;

protected:
    // Protected, so holders of an interface pointer cannot delete the object and have to give up
    // their reference with Release. It stands after the methods, so the table entries it takes
    // come behind theirs and do not shift them.
    virtual ~IVynSwitcherAudioMixerCallback() {}
};

// IUnknown contributes QueryInterface, AddRef and Release, so GetProgramOutGain is the fourth
// entry of the function table. The mixer types here all derive directly from IUnknown and not from
// each other. A pointer to one is no pointer to another, and the right one has to be requested by
// its interface id.
class IVynSwitcherAudioMixer : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetProgramOutGain(double* gain) = 0;
    // In dB, not a linear factor: 0 leaves the signal alone, -20 means an amplitude factor of 0.1,
    // and 6 means about 2. A caller with a linear value has to convert it with 20 * log10(factor)
    // first.
    virtual HRESULT STDMETHODCALLTYPE SetProgramOutGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProgramOutBalance(double* balance) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProgramOutBalance(double balance) = 0;
    // The result is a C++ bool, so only sizeof(bool) bytes are written. Pass the address of a real
    // bool. The rest of a wider flag variable passed through a cast would keep its old contents.
    virtual HRESULT STDMETHODCALLTYPE GetProgramOutFollowFadeToBlack(bool* follow) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProgramOutFollowFadeToBlack(bool follow) = 0;
    // This pair is what sets the interface apart from IVynSwitcherAudioMixer_v7_1_2. It sits in
    // the middle, so every operation below it is two places later than in that type.
    virtual HRESULT STDMETHODCALLTYPE GetAudioFollowVideoCrossfadeTransition(bool* crossfade) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAudioFollowVideoCrossfadeTransition(bool crossfade) = 0;
    // The one switch for level notifications among the classic interfaces. Inputs and monitor
    // outputs also have level callbacks but no switch of their own, so a meter on either of them
    // still involves the mixer.
    virtual HRESULT STDMETHODCALLTYPE SetAllLevelNotificationsEnable(bool enable) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetProgramOutLevelNotificationPeaks() = 0;
    // Inputs and monitor outputs have a ResetLevelNotificationPeaks of their own for clearing a
    // single meter. ResetProgramOutLevelNotificationPeaks is the narrow form for the program
    // output.
    virtual HRESULT STDMETHODCALLTYPE ResetAllLevelNotificationPeaks() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioMixerCallback* callback) = 0;
    // Takes the same interface pointer that was given to AddCallback. Keep that pointer, since a
    // listener that implements several interfaces has a different address for each of them.
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioMixerCallback* callback) = 0;
    // The iid selects the kind of iterator, and the result comes back through an untyped pointer.
    // The compiler cannot check that both agree, so the variable behind iterator must have exactly
    // the type that iid names. By COM convention the caller owns the returned reference and
    // releases it.
    virtual HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) = 0;

protected:
    virtual ~IVynSwitcherAudioMixer() {}
};

// Has the program gain, balance and fade-to-black operations, but not the audio-follow-video
// crossfade pair. The first six operations line up with IVynSwitcherAudioMixer. A wrongly cast
// pointer would therefore seem to work until the seventh, where the two tables part.
class IVynSwitcherAudioMixer_v7_1_2 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetProgramOutGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProgramOutGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProgramOutBalance(double* balance) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProgramOutBalance(double balance) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProgramOutFollowFadeToBlack(bool* follow) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProgramOutFollowFadeToBlack(bool follow) = 0;
    // Seventh operation here, ninth in IVynSwitcherAudioMixer and fifth in
    // IVynSwitcherAudioMixer_v6_0. An implementation that serves all three needs a separate
    // function table for each, even though the method has the same signature in all of them.
    virtual HRESULT STDMETHODCALLTYPE SetAllLevelNotificationsEnable(bool enable) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetProgramOutLevelNotificationPeaks() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetAllLevelNotificationPeaks() = 0;
    // The callback type is shared by all three mixer interfaces, so a change to
    // IVynSwitcherAudioMixerCallback affects callers of each of them.
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioMixerCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioMixerCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) = 0;

protected:
    virtual ~IVynSwitcherAudioMixer_v7_1_2() {}
};

// The smallest mixer interface: it has neither the fade-to-black pair nor the crossfade pair. Only
// the four gain and balance operations keep their places from the later types.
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
    // No input id is passed, here or in LevelNotification. A listener that watches several inputs
    // needs one callback object per input, each remembering its own, or it cannot tell which input
    // changed.
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;
    // Same argument order as ProgramOutLevelNotification: two levels, then two peaks.
    virtual HRESULT STDMETHODCALLTYPE LevelNotification(double left, double right, double peakLeft,
                                                        double peakRight) = 0;

protected:
    virtual ~IVynSwitcherAudioInputCallback() {}
};

// One input of the classic mixer. Type, port type, mixed-in state and id can only be read; mix
// option, gain and balance can also be set.
class IVynSwitcherAudioInput : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetType(uint32_t* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentExternalPortType(uint32_t* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMixOption(uint32_t* mixOption) = 0;
    // Takes one of the classic "offf", "onon" and "afvv" codes, not the Veltrix values 1, 2 and 4.
    virtual HRESULT STDMETHODCALLTYPE SetMixOption(uint32_t mixOption) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBalance(double* balance) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBalance(double balance) = 0;
    // Differs from GetMixOption, which returns the chosen setting. With audio-follow-video chosen,
    // the option can stay the same while this answer changes, so an on-air lamp should use this
    // one.
    virtual HRESULT STDMETHODCALLTYPE IsMixedIn(bool* mixedIn) = 0;
    // A signed 64-bit id, the same type that SetSoloInput, GetMinusAudioInputId and the talkback
    // methods use. Storing it in an int can cut off its upper half.
    virtual HRESULT STDMETHODCALLTYPE GetAudioInputId(int64_t* audioInputId) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetLevelNotificationPeaks() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioInputCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioInputCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherAudioInput() {}
};

// Lacks GetCurrentExternalPortType, which is the second operation of IVynSwitcherAudioInput. Only
// GetType keeps its place: GetMixOption is second here and third there, and everything after it is
// shifted by one too.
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
    // Registers the same callback type as the current input interface, so one listener class can
    // serve both.
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioInputCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioInputCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherAudioInput_v4_0() {}
};

// A separate type from IVynSwitcherAudioInputCallback although both have the same Notify. A class
// that derives from both has a single Notify override for the two, and so cannot tell from the
// call which interface it came through.
class IVynSwitcherAudioInputXLRCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;

protected:
    virtual ~IVynSwitcherAudioInputXLRCallback() {}
};

// Not derived from IVynSwitcherAudioInput, so a pointer to an input cannot simply be cast to this
// type.
class IVynSwitcherAudioInputXLR : public IUnknown {
public:
    // The capability is reported apart from the setting. Ask this first: a false from
    // GetRCAToXLREnabled does not say whether the option exists at all.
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
    // Carries no hint of which monitor output it is for, so several outputs need several callback
    // objects.
    virtual HRESULT STDMETHODCALLTYPE LevelNotification(double left, double right, double peakLeft,
                                                        double peakRight) = 0;

protected:
    virtual ~IVynSwitcherAudioMonitorOutputCallback() {}
};

// Mute, dim and solo are independent switches next to the gain, each with its own getter, setter
// and event. Turning one off therefore does not require the caller to restore the gain.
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
    // Chooses the input and takes no on/off argument; SetSolo is the separate switch. A caller
    // that wants to solo a certain input has to deal with both.
    virtual HRESULT STDMETHODCALLTYPE SetSoloInput(int64_t audioInputId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDim(bool* dim) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDim(bool dim) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDimLevel(double* level) = 0;
    // A level from 0.0 to 1.0, unlike SetGain just above, which takes dB. A value such as -20 is
    // fine for the gain but lies outside the range here.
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

// One gain for the output itself and one for each of three feeds: program, talkback and sidetone.
// In dB such stages add up: a feed at -6 through an output at -4 comes to -10 in total.
class IVynSwitcherAudioHeadphoneOutput : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputProgramOutGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputProgramOutGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputTalkbackGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputTalkbackGain(double gain) = 0;
    // Last of the three feeds. This interface has no queries for which feeds exist;
    // IVynSwitcherVeltrixAudioHeadphoneOutput does have them.
    virtual HRESULT STDMETHODCALLTYPE GetInputSidetoneGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputSidetoneGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioHeadphoneOutputCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioHeadphoneOutputCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherAudioHeadphoneOutput() {}
};

// The first argument names the iterator type to declare and the second the interface of its items.
// The macro has to be defined before this line is reached.
VYN_DECLARE_ITERATOR(IVynSwitcherAudioMonitorOutputIterator, IVynSwitcherAudioMonitorOutput)
VYN_DECLARE_ITERATOR(IVynSwitcherAudioHeadphoneOutputIterator, IVynSwitcherAudioHeadphoneOutput)

// ---------------------------------------------------------------------------------------------
// Audio clip buffer: the bytes of one clip, owned by the object.

class IVynSwitcherAudio : public IUnknown {
public:
    // Returns the size itself and not an HRESULT, so it has no way to report an error. Do not pass
    // its result to SUCCEEDED or FAILED.
    virtual uint32_t STDMETHODCALLTYPE GetSize() = 0;
    // Hands out a pointer to the object's own memory and not a copy, so the caller must not free
    // it. Keep a reference to the object for as long as the bytes are in use. The pointer carries
    // no length; GetSize supplies it.
    virtual HRESULT STDMETHODCALLTYPE GetBytes(void** buffer) = 0;

protected:
    virtual ~IVynSwitcherAudio() {}
};

// ---------------------------------------------------------------------------------------------
// Mix-minus outputs

class IVynSwitcherMixMinusOutputCallback : public IUnknown {
public:
    // Used by both mix-minus interfaces, so it has to stay usable for callers of either.
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;

protected:
    virtual ~IVynSwitcherMixMinusOutputCallback() {}
};

// The available modes and the minus input can only be read here. The audio mode is the one setting
// a caller can change.
class IVynSwitcherMixMinusOutput : public IUnknown {
public:
    // Returns a set and not one mode: 3 means both modes are available, 1 only program out. Check
    // a mode with (modes & mode) != 0 before passing it to SetAudioMode.
    virtual HRESULT STDMETHODCALLTYPE GetAvailableAudioModes(uint32_t* modes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioMode(uint32_t* mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAudioMode(uint32_t mode) = 0;
    // Lets a caller tell "no minus input" from a real id. Without it some id value would have to
    // be reserved for that, and none is defined here.
    virtual HRESULT STDMETHODCALLTYPE HasMinusAudioInputId(bool* has) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMinusAudioInputId(int64_t* audioInputId) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMixMinusOutputCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMixMinusOutputCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherMixMinusOutput() {}
};

// Lacks GetAvailableAudioModes and HasMinusAudioInputId. Both stand ahead of other operations in
// the current type, so GetAudioMode is first here and second there, and GetMinusAudioInputId is
// third here and fifth there.
class IVynSwitcherMixMinusOutput_v7_5_2 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetAudioMode(uint32_t* mode) = 0;
    // Expects the codes "mmop" and "mmom". The values 1 and 2 belong to
    // IVynSwitcherMixMinusOutput, and the compiler accepts either because both are plain uint32_t.
    virtual HRESULT STDMETHODCALLTYPE SetAudioMode(uint32_t mode) = 0;
    // No companion query says whether there is a minus input, so only the HRESULT and the id
    // itself are available to judge by.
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
    // The second argument sets this apart from the other Notify methods in this header, which pass
    // only the event type. One listener can therefore follow all inputs of a channel, but nothing
    // tells it which talkback channel called.
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, int64_t audioInputId) = 0;

protected:
    virtual ~IVynSwitcherTalkbackCallback() {}
};

// Has the same parameter types as IVynSwitcherTalkbackCallback but is a distinct type. The
// AddCallback methods of the later talkback interfaces do not accept it, and
// IVynSwitcherTalkback_v6_9 accepts nothing else.
class IVynSwitcherTalkbackCallback_v6_9 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, int64_t value) = 0;

protected:
    virtual ~IVynSwitcherTalkbackCallback_v6_9() {}
};

// SDI mute exists on two levels: one switch for the channel and one per input, selected by
// audioInputId. The microphone mute is a third, separate switch.
class IVynSwitcherTalkback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetId(uint32_t* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMuteSDI(bool* mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMuteSDI(bool mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE InputCanMuteSDI(int64_t audioInputId, bool* canMute) = 0;
    // Asks about what is currently connected to the input, whereas InputCanMuteSDI asks about the
    // input as such. Only this answer has a change event, "ismC", so a cached copy has to be
    // refreshed when that arrives.
    virtual HRESULT STDMETHODCALLTYPE CurrentInputSupportsMuteSDI(int64_t audioInputId, bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputMuteSDI(int64_t audioInputId, bool* mute) = 0;
    // Same id as in the first argument of the two capability queries above, so a caller can check
    // them before setting. The id comes first and the flag second; int64_t and bool convert into
    // each other silently, so swapped arguments still compile.
    virtual HRESULT STDMETHODCALLTYPE SetInputMuteSDI(int64_t audioInputId, bool mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMicrophoneMuted(bool* muted) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMicrophoneMuted(bool muted) = 0;
    // The query comes after the getter and setter in the table, though a caller would sensibly ask
    // it first. Keep it there, since the order is fixed.
    virtual HRESULT STDMETHODCALLTYPE CanMuteMicrophone(bool* canMute) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTalkbackCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTalkbackCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherTalkback() {}
};

// Has no microphone operations. Its first seven operations match IVynSwitcherTalkback, and then
// the tables part: AddCallback is eighth here and eleventh there.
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

// Has no GetId, so a caller cannot ask the object which channel it is. As GetId is the first
// operation of the later types, every operation here stands one place earlier than in
// IVynSwitcherTalkback_v8_6_4.
class IVynSwitcherTalkback_v7_5_2 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetMuteSDI(bool* mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMuteSDI(bool mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE InputCanMuteSDI(int64_t audioInputId, bool* canMute) = 0;
    virtual HRESULT STDMETHODCALLTYPE CurrentInputSupportsMuteSDI(int64_t audioInputId, bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputMuteSDI(int64_t audioInputId, bool* mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputMuteSDI(int64_t audioInputId, bool mute) = 0;
    // Takes the current callback type, as the two later talkback interfaces do. Only
    // IVynSwitcherTalkback_v6_9 uses a different one.
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTalkbackCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTalkbackCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherTalkback_v7_5_2() {}
};

// Knows only the mute of the whole channel: no per-input mute, no microphone mute and no channel
// id.
class IVynSwitcherTalkback_v6_9 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetMuteSDI(bool* mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMuteSDI(bool mute) = 0;
    // The parameter type differs from the other talkback interfaces, so an object that serves old
    // and new callers has to keep two kinds of listeners and call each through its own type.
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTalkbackCallback_v6_9* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTalkbackCallback_v6_9* callback) = 0;

protected:
    virtual ~IVynSwitcherTalkback_v6_9() {}
};

// =============================================================================================
// Veltrix audio mixer: the mixer with its headphone output and solo, the master-out equaliser
// and dynamics, inputs with their analog part, and the sources of each input with their own
// equaliser and dynamics. Gains and levels are in dB (minus infinity for silence); band shapes,
// frequency ranges, input configurations, analog input levels, microphone power modes and mix
// options are single-bit values (sets of them are masks of the same bits).

enum : uint32_t {
    // Mixer
    kVynVeltrixAudioMixerEventMasterOutFaderGainChanged = VynFourCC("fdgC"),
    // Several codes repeat those of the classic mixer, such as "ffbC" and "aftC" here and "hogC"
    // and "hotC" below. The value alone does not show which mixer family sent it.
    kVynVeltrixAudioMixerEventMasterOutFollowFadeToBlackChanged = VynFourCC("ffbC"),
    kVynVeltrixAudioMixerEventAudioFollowVideoCrossfadeTransitionChanged = VynFourCC("aftC"),
    // Headphone output
    kVynVeltrixAudioHeadphoneOutputEventGainChanged = VynFourCC("hogC"),
    kVynVeltrixAudioHeadphoneOutputEventInputMasterOutGainChanged = VynFourCC("homC"),
    // Easy to confuse with the line above: "homC" is the gain of the master-out feed and "hmoC"
    // its mute. Talkback follows the same pattern with "hotC" and "htoC". Sidetone has a gain code
    // only, because the headphone interface has no sidetone mute.
    kVynVeltrixAudioHeadphoneOutputEventInputMasterOutMuteChanged = VynFourCC("hmoC"),
    kVynVeltrixAudioHeadphoneOutputEventInputTalkbackGainChanged = VynFourCC("hotC"),
    kVynVeltrixAudioHeadphoneOutputEventInputTalkbackMuteChanged = VynFourCC("htoC"),
    kVynVeltrixAudioHeadphoneOutputEventInputSidetoneGainChanged = VynFourCC("hosC"),
    // Solo
    kVynVeltrixAudioSoloEventSoloChanged = VynFourCC("fasC"),
    // Covers the input and source together, since SetSoloInput sets both ids in one call.
    kVynVeltrixAudioSoloEventSoloInputChanged = VynFourCC("fsiC"),
    // Input and analog part
    kVynVeltrixAudioInputEventCurrentExternalPortTypeChanged = VynFourCC("eptC"),
    kVynVeltrixAudioInputEventConfigurationChanged = VynFourCC("cfgC"),
    kVynVeltrixAnalogAudioInputEventInputLevelChanged = VynFourCC("aalC"),
    kVynVeltrixAnalogAudioInputEventMicPowerModeChanged = VynFourCC("aamC"),
    // Source
    kVynVeltrixAudioSourceEventIsActiveChanged = VynFourCC("isaC"),
    // The upper limit of the delay is not fixed. A control that took its range from
    // GetMaxDelayFrames has to read it again when this event arrives.
    kVynVeltrixAudioSourceEventMaxDelayFramesChanged = VynFourCC("mdfC"),
    kVynVeltrixAudioSourceEventDelayFramesChanged = VynFourCC("dlfC"),
    kVynVeltrixAudioSourceEventInputGainChanged = VynFourCC("ingC"),
    kVynVeltrixAudioSourceEventStereoSimulationIntensityChanged = VynFourCC("ssiC"),
    kVynVeltrixAudioSourceEventPanChanged = VynFourCC("panC"),
    // Same value, "fdgC", as the mixer's master-out fader event. The callback type tells them
    // apart: a source callback means this one.
    kVynVeltrixAudioSourceEventFaderGainChanged = VynFourCC("fdgC"),
    kVynVeltrixAudioSourceEventMixOptionChanged = VynFourCC("mxoC"),
    kVynVeltrixAudioSourceEventIsMixedInChanged = VynFourCC("imiC"),
    // Equalisers and bands
    kVynVeltrixAudioEqualizerEventEnabledChanged = VynFourCC("enbC"),
    kVynVeltrixAudioEqualizerEventGainChanged = VynFourCC("ganC"),
    // Both the equaliser and its bands use "enbC" and "ganC". A class that derives from both
    // callback interfaces would get equal codes through one Notify override, so use separate
    // listener objects for the equaliser and for each band.
    kVynVeltrixAudioEqualizerBandEventEnabledChanged = VynFourCC("enbC"),
    kVynVeltrixAudioEqualizerBandEventShapeChanged = VynFourCC("shpC"),
    kVynVeltrixAudioEqualizerBandEventFrequencyRangeChanged = VynFourCC("fqrC"),
    kVynVeltrixAudioEqualizerBandEventFrequencyChanged = VynFourCC("frqC"),
    kVynVeltrixAudioEqualizerBandEventGainChanged = VynFourCC("ganC"),
    kVynVeltrixAudioEqualizerBandEventQFactorChanged = VynFourCC("qftC"),
    // Dynamics
    kVynVeltrixAudioDynamicsProcessorEventMakeupGainChanged = VynFourCC("mugC"),
    // The codes from here on serve the expander, compressor and limiter alike. Each of the three
    // has its own callback type, and that is what identifies the processor.
    kVynVeltrixAudioProcessorEventEnabledChanged = VynFourCC("enbC"),
    // Gate mode and range have accessors only on the expander. A shared handler for all three
    // processors must not look for them on the compressor or limiter.
    kVynVeltrixAudioProcessorEventGateModeChanged = VynFourCC("gtmC"),
    kVynVeltrixAudioProcessorEventThresholdChanged = VynFourCC("thrC"),
    kVynVeltrixAudioProcessorEventRangeChanged = VynFourCC("rngC"),
    // Applies to the expander and the compressor; the limiter interface has no ratio.
    kVynVeltrixAudioProcessorEventRatioChanged = VynFourCC("rtoC"),
    kVynVeltrixAudioProcessorEventAttackChanged = VynFourCC("atkC"),
    kVynVeltrixAudioProcessorEventHoldChanged = VynFourCC("hldC"),
    kVynVeltrixAudioProcessorEventReleaseChanged = VynFourCC("rlsC"),
};

enum : uint32_t {
    kVynVeltrixAudioInputTypeEmbeddedWithVideo = VynFourCC("ewvd"),
    kVynVeltrixAudioInputTypeMediaPlayer = VynFourCC("mdpy"),
    kVynVeltrixAudioInputTypeAudioIn = VynFourCC("adin"),
    kVynVeltrixAudioInputTypeInternalGenerator = VynFourCC("agen"),
    kVynVeltrixAudioInputTypeMADI = VynFourCC("madi"),
    // Powers of two, so a set of configurations adds up without ambiguity: mono and dual mono
    // together are 1 | 4 = 5. A new value has to be the next free bit, 8, since 3 would already
    // read as mono plus stereo.
    kVynVeltrixAudioInputConfigurationMono = 1,
    kVynVeltrixAudioInputConfigurationStereo = 2,
    kVynVeltrixAudioInputConfigurationDualMono = 4,
    kVynVeltrixAnalogAudioInputLevelMicrophone = 1,
    kVynVeltrixAnalogAudioInputLevelConsumerLine = 2,
    kVynVeltrixAnalogAudioInputLevelProLine = 4,
    // "None" is 1 and not 0, so it can appear in a set of supported modes like any other. A set of
    // 3 means that both none and plug-in power can be chosen.
    kVynVeltrixAnalogAudioInputMicPowerNone = 1,
    kVynVeltrixAnalogAudioInputMicPowerPlugIn = 2,
    // Source types are character codes and do not match the configuration bits: a mono source
    // reports "mono", while the mono input configuration is 1. Do not compare one with the other.
    kVynVeltrixAudioSourceTypeMono = VynFourCC("mono"),
    kVynVeltrixAudioSourceTypeStereo = VynFourCC("ster"),
    // Off occupies a bit of its own, so 0 is no option at all. The meanings match the classic
    // mixer's options but the values do not, so code that handles both families has to map them.
    kVynVeltrixAudioMixOptionOff = 1,
    kVynVeltrixAudioMixOptionOn = 2,
    kVynVeltrixAudioMixOptionAudioFollowVideo = 4,
    // All six shapes together give 63. As an example, a band that offers low shelf, band pass and
    // high shelf reports 1 + 4 + 32 = 37.
    kVynVeltrixAudioEqualizerBandShapeLowShelf = 1,
    kVynVeltrixAudioEqualizerBandShapeLowPass = 2,
    kVynVeltrixAudioEqualizerBandShapeBandPass = 4,
    kVynVeltrixAudioEqualizerBandShapeNotch = 8,
    kVynVeltrixAudioEqualizerBandShapeHighPass = 16,
    kVynVeltrixAudioEqualizerBandShapeHighShelf = 32,
    // Range bits and shape bits overlap in value: 4 is mid-high here and band pass above. Both are
    // uint32_t, so passing one to the setter of the other goes unnoticed by the compiler.
    kVynVeltrixAudioEqualizerBandRangeLow = 1,
    kVynVeltrixAudioEqualizerBandRangeMidLow = 2,
    kVynVeltrixAudioEqualizerBandRangeMidHigh = 4,
    kVynVeltrixAudioEqualizerBandRangeHigh = 8,
};

// ---------------------------------------------------------------------------------------------
// Equalisers and bands

class IVynSwitcherVeltrixAudioEqualizerCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioEqualizerCallback() {}
};

// Notify does not say which band changed, so a listener needs one callback object per band.
class IVynSwitcherVeltrixAudioEqualizerBandCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioEqualizerBandCallback() {}
};

// One band of an equaliser. Shape and frequency range can each be queried for what is supported,
// and the frequency is bounded by a range. A sensible order is to pick the range, ask for its
// limits and then set the frequency.
class IVynSwitcherVeltrixAudioEqualizerBand : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetEnabled(bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEnabled(bool enabled) = 0;
    // Yields a set of shape bits, while GetShape yields exactly one. Test with (shapes & shape) !=
    // 0, because an equality test fails as soon as a band supports more than one shape.
    virtual HRESULT STDMETHODCALLTYPE GetSupportedShapes(uint32_t* shapes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetShape(uint32_t* shape) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetShape(uint32_t shape) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSupportedFrequencyRanges(uint32_t* ranges) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFrequencyRange(uint32_t* range) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFrequencyRange(uint32_t range) = 0;
    // Takes the range as an argument and does not use the current one, so a caller can learn the
    // limits of a range before switching to it. Pass a single range bit and not the set from
    // GetSupportedFrequencyRanges.
    virtual HRESULT STDMETHODCALLTYPE GetFrequencyRangeMinMax(uint32_t range, uint32_t* minFrequency,
                                                              uint32_t* maxFrequency) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFrequency(uint32_t* frequency) = 0;
    // A whole number without a sign: a negative value turns into a very large one on the way in,
    // and a fraction is cut off.
    virtual HRESULT STDMETHODCALLTYPE SetFrequency(uint32_t frequency) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetQFactor(double* qFactor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetQFactor(double qFactor) = 0;
    // Concerns this band, while the equaliser has a Reset of its own. There is no event code for a
    // reset as such.
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioEqualizerBandCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioEqualizerBandCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioEqualizerBand() {}
};

// Declared ahead of the equaliser, whose CreateIterator is the way to reach its bands.
VYN_DECLARE_ITERATOR(IVynSwitcherVeltrixAudioEqualizerBandIterator, IVynSwitcherVeltrixAudioEqualizerBand)

class IVynSwitcherVeltrixAudioEqualizer : public IUnknown {
public:
    // The equaliser and each band have separate switches, so a band that reports enabled may still
    // belong to an equaliser that is off. Check both before showing a band as active.
    virtual HRESULT STDMETHODCALLTYPE GetEnabled(bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEnabled(bool enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    // Bands are reached only through the iterator, as no operation here takes a band number. As
    // with the mixer's CreateIterator, iid and the type of the receiving pointer have to agree.
    virtual HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioEqualizerCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioEqualizerCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioEqualizer() {}
};

// ---------------------------------------------------------------------------------------------
// Dynamics: the section with its makeup gain and meters, and its expander, compressor, limiter

class IVynSwitcherVeltrixAudioDynamicsProcessorCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;
    // Levels and peaks are two arrays, each with its own length: with numLevels at 2, only
    // levels[0] and levels[1] may be read. Silence is minus infinity, so guard arithmetic on it:
    // the difference of two silent levels is not a number. Copy what is needed later, since the
    // signature promises nothing about the arrays after the call.
    virtual HRESULT STDMETHODCALLTYPE InputLevelNotification(uint32_t numLevels, const double* levels,
                                                             uint32_t numPeakLevels, const double* peakLevels) = 0;
    virtual HRESULT STDMETHODCALLTYPE OutputLevelNotification(uint32_t numLevels, const double* levels,
                                                              uint32_t numPeakLevels, const double* peakLevels) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioDynamicsProcessorCallback() {}
};

// Holds what the three processors share, namely the makeup gain and the input and output meters.
// The thresholds and timings are on the processors, obtained through GetProcessor.
class IVynSwitcherVeltrixAudioDynamicsProcessor : public IUnknown {
public:
    // The iid picks the expander, compressor or limiter, so one method serves all three. The
    // pointer that receives the result must have the matching type, because their tables differ:
    // the third operation is GetGateMode on the expander but GetThreshold on the other two.
    virtual HRESULT STDMETHODCALLTYPE GetProcessor(REFIID iid, LPVOID* processor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMakeupGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMakeupGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetInputPeakLevels() = 0;
    // Input and output meters have separate peak resets here, while a processor's gain reduction
    // callback carries no peaks and so needs none.
    virtual HRESULT STDMETHODCALLTYPE ResetOutputPeakLevels() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioDynamicsProcessorCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioDynamicsProcessorCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioDynamicsProcessor() {}
};

// Writes out one callback class per processor with the same body. Separate classes and not one
// shared type mean that registering an expander's listener on a compressor is a compile error. A
// change to the body alters the binary layout of all three.
#define VYN_DECLARE_VELTRIX_PROCESSOR_CALLBACK(Name)                                                           \
    class Name : public IUnknown {                                                                             \
    public:                                                                                                    \
        virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;                                      \
        virtual HRESULT STDMETHODCALLTYPE GainReductionLevelNotification(uint32_t numLevels,                   \
                                                                         const double* levels) = 0;            \
                                                                                                               \
    protected:                                                                                                 \
        virtual ~Name() {}                                                                                     \
    };
// The macro ends its class with a semicolon, so these uses have none. It is undefined right after
// the last use to keep the name out of the including files.
VYN_DECLARE_VELTRIX_PROCESSOR_CALLBACK(IVynSwitcherVeltrixAudioExpanderCallback)
VYN_DECLARE_VELTRIX_PROCESSOR_CALLBACK(IVynSwitcherVeltrixAudioCompressorCallback)
VYN_DECLARE_VELTRIX_PROCESSOR_CALLBACK(IVynSwitcherVeltrixAudioLimiterCallback)
#undef VYN_DECLARE_VELTRIX_PROCESSOR_CALLBACK

// Thresholds and ranges in dB, ratios as x:1, attack, hold and release in milliseconds.
class IVynSwitcherVeltrixAudioExpander : public IUnknown {
public:
    // Only this processor's own switch; the dynamics section itself has no enable operation.
    virtual HRESULT STDMETHODCALLTYPE GetEnabled(bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEnabled(bool enabled) = 0;
    // Exists only on the expander. It pushes GetThreshold to fifth place, against third on the
    // compressor and limiter.
    virtual HRESULT STDMETHODCALLTYPE GetGateMode(bool* gateMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGateMode(bool gateMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetThreshold(double* threshold) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetThreshold(double threshold) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRange(double* range) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRange(double range) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRatio(double* ratio) = 0;
    // The number is the x of x:1, so pass 4.0 for 4:1 and not 0.25.
    virtual HRESULT STDMETHODCALLTYPE SetRatio(double ratio) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttack(double* attack) = 0;
    // Times are in milliseconds as a double, so fractions are possible: half a millisecond is 0.5,
    // and half a second is 500.
    virtual HRESULT STDMETHODCALLTYPE SetAttack(double attack) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHold(double* hold) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHold(double hold) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRelease(double* release) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRelease(double release) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioExpanderCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioExpanderCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioExpander() {}
};

// The expander's operations without gate mode and range. In the usual sense of a 4:1 ratio, a
// signal 12 dB over the threshold comes out 3 dB over it, which is a gain reduction of 9 dB. The
// makeup gain to offset that is set on IVynSwitcherVeltrixAudioDynamicsProcessor.
class IVynSwitcherVeltrixAudioCompressor : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetEnabled(bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEnabled(bool enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetThreshold(double* threshold) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetThreshold(double threshold) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRatio(double* ratio) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRatio(double ratio) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttack(double* attack) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAttack(double attack) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHold(double* hold) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHold(double hold) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRelease(double* release) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRelease(double release) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioCompressorCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioCompressorCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioCompressor() {}
};

// The compressor's operations without the ratio. GetAttack is therefore fifth here and seventh on
// the compressor, so the two are not interchangeable despite their similar shape.
class IVynSwitcherVeltrixAudioLimiter : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetEnabled(bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEnabled(bool enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetThreshold(double* threshold) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetThreshold(double threshold) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttack(double* attack) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAttack(double attack) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHold(double* hold) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHold(double hold) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRelease(double* release) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRelease(double release) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioLimiterCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioLimiterCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioLimiter() {}
};

// ---------------------------------------------------------------------------------------------
// Mixer, headphone output, solo

class IVynSwitcherVeltrixAudioMixerCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;
    // Passes arrays with counts, where the classic ProgramOutLevelNotification has four fixed
    // values. Read the lengths from the arguments and do not assume a left and right pair.
    virtual HRESULT STDMETHODCALLTYPE MasterOutLevelNotification(uint32_t numLevels, const double* levels,
                                                                 uint32_t numPeakLevels, const double* peakLevels) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioMixerCallback() {}
};

// Entry point of this family: master-out effects come from GetMasterOutEffect and further objects
// from CreateIterator. It shares many method names with IVynSwitcherAudioMixer but not their
// places in the table.
class IVynSwitcherVeltrixAudioMixer : public IUnknown {
public:
    // The iid chooses between the master-out equaliser and dynamics section, and the variable
    // behind effect must be of that type. By COM convention the reference returned belongs to the
    // caller.
    virtual HRESULT STDMETHODCALLTYPE GetMasterOutEffect(REFIID iid, LPVOID* effect) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMasterOutFaderGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMasterOutFaderGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMasterOutFollowFadeToBlack(bool* follow) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMasterOutFollowFadeToBlack(bool follow) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioFollowVideoCrossfadeTransition(bool* crossfade) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAudioFollowVideoCrossfadeTransition(bool crossfade) = 0;
    // Ends in "Enabled", while the classic mixer's method ends in "Enable"; code that is templated
    // over both mixers has to allow for that. The level callbacks of sources and dynamics sections
    // have no switch of their own.
    virtual HRESULT STDMETHODCALLTYPE SetAllLevelNotificationsEnabled(bool enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetMasterOutPeakLevels() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetAllPeakLevels() = 0;
    // Stands before AddCallback here but after RemoveCallback in the classic mixers.
    virtual HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioMixerCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioMixerCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioMixer() {}
};

class IVynSwitcherVeltrixAudioHeadphoneOutputCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioHeadphoneOutputCallback() {}
};

// Each of the optional parts (solo, mute, talkback, sidetone) has a DoesSupport query. Callers
// should ask these before offering the matching control.
class IVynSwitcherVeltrixAudioHeadphoneOutput : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE DoesSupportSolo(bool* supported) = 0;
    // One answer for the mutes of the output: there are two, for the master-out and the talkback
    // feed, and no separate query for each.
    virtual HRESULT STDMETHODCALLTYPE DoesSupportMute(bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputMasterOutGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputMasterOutGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputMasterOutMute(bool* mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputMasterOutMute(bool mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportTalkback(bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputTalkbackGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputTalkbackGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputTalkbackMute(bool* mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputTalkbackMute(bool mute) = 0;
    // Sidetone has a gain but no mute. To silence it a caller has only the gain, whose scale
    // reaches down to minus infinity.
    virtual HRESULT STDMETHODCALLTYPE DoesSupportSidetone(bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputSidetoneGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputSidetoneGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioHeadphoneOutputCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioHeadphoneOutputCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioHeadphoneOutput() {}
};

// Has neither the support queries nor the mutes. The current type starts with two queries, so no
// shared operation keeps its place: GetGain is first here and third there, and
// GetInputTalkbackGain is fifth here and tenth there.
class IVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputMasterOutGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputMasterOutGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputTalkbackGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputTalkbackGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputSidetoneGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputSidetoneGain(double gain) = 0;
    // Accepts the same callback type as the current headphone interface.
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioHeadphoneOutputCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioHeadphoneOutputCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3() {}
};

// Each headphone interface has its own iterator type, because an iterator hands out items of one
// fixed type. Ask CreateIterator for the iterator that matches the item interface in use.
VYN_DECLARE_ITERATOR(IVynSwitcherVeltrixAudioHeadphoneOutputIterator, IVynSwitcherVeltrixAudioHeadphoneOutput)
VYN_DECLARE_ITERATOR(IVynSwitcherVeltrixAudioHeadphoneOutputIterator_v8_5_3,
                     IVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3)

class IVynSwitcherVeltrixAudioSoloCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioSoloCallback() {}
};

// A separate object here, whereas the classic mixer has solo as part of the monitor output.
class IVynSwitcherVeltrixAudioSolo : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetSolo(bool* solo) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSolo(bool solo) = 0;
    // Fills two results. An input can have several sources, so the input id alone does not
    // identify what is soloed. Both pointers are int64_t*, and swapping them is not caught by the
    // compiler.
    virtual HRESULT STDMETHODCALLTYPE GetSoloInput(int64_t* audioInputId, int64_t* sourceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSoloInput(int64_t audioInputId, int64_t sourceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioSoloCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioSoloCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioSolo() {}
};

// ---------------------------------------------------------------------------------------------
// Sources

class IVynSwitcherVeltrixAudioSourceCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;
    // Gives no source id, so each source being metered needs its own callback object.
    virtual HRESULT STDMETHODCALLTYPE OutputLevelNotification(uint32_t numLevels, const double* levels,
                                                              uint32_t numPeakLevels, const double* peakLevels) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioSourceCallback() {}
};

// One source of an input, with its own delay, gains, effects, pan and mix option. Where the
// classic mixer has these settings on the input, here the input keeps only its configuration and
// the mixing is done per source.
class IVynSwitcherVeltrixAudioSource : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE IsActive(bool* active) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSourceType(uint32_t* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaxDelayFrames(uint16_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDelayFrames(uint16_t* frames) = 0;
    // Counts frames in 16 bits, so 65535 is the most that can be expressed. A larger int is cut
    // down silently, 70000 becoming 4464, so compare with GetMaxDelayFrames before converting.
    virtual HRESULT STDMETHODCALLTYPE SetDelayFrames(uint16_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputGain(double gain) = 0;
    // Ask before using the intensity operations or showing a control for them; the intensity alone
    // does not tell whether the source has the feature.
    virtual HRESULT STDMETHODCALLTYPE HasStereoSimulation(bool* has) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStereoSimulationIntensity(double* intensity) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStereoSimulationIntensity(double intensity) = 0;
    // Works like the mixer's GetMasterOutEffect but for this source, so effects obtained here are
    // not those of the master output.
    virtual HRESULT STDMETHODCALLTYPE GetEffect(REFIID iid, LPVOID* effect) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPan(double* pan) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPan(double pan) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFaderGain(double* gain) = 0;
    // Second gain of the source beside SetInputGain. Each has its own event, "fdgC" and "ingC", so
    // a fader display must not react to the wrong one.
    virtual HRESULT STDMETHODCALLTYPE SetFaderGain(double gain) = 0;
    // A set of bits: 7 means off, on and audio-follow-video are all offered, 3 that
    // audio-follow-video is missing. GetMixOption returns exactly one of these bits.
    virtual HRESULT STDMETHODCALLTYPE GetSupportedMixOptions(uint32_t* mixOptions) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMixOption(uint32_t* mixOption) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMixOption(uint32_t mixOption) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsMixedIn(bool* mixedIn) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetOutputPeakLevels() = 0;
    // This id is the sourceId of SetSoloInput and the kind of key the source iterator is looked up
    // by. It goes together with the id of the input the source belongs to.
    virtual HRESULT STDMETHODCALLTYPE GetId(int64_t* sourceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioSourceCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioSourceCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioSource() {}
};

// Unlike the other iterators here, this one is declared with a lookup by id. The third argument is
// the key type and has to stay the same as in GetId of the source, int64_t.
VYN_DECLARE_ITERATOR_WITH_GET_BY_ID(IVynSwitcherVeltrixAudioSourceIterator, IVynSwitcherVeltrixAudioSource, int64_t)

// ---------------------------------------------------------------------------------------------
// Inputs and their analog part

class IVynSwitcherVeltrixAudioInputCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioInputCallback() {}
};

// Describes the connection and how its channels are grouped. Gain, pan and mix option are not here
// but on the sources, which CreateIterator leads to.
class IVynSwitcherVeltrixAudioInput : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetType(uint32_t* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentExternalPortType(uint32_t* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSupportedConfigurations(uint32_t* configurations) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConfiguration(uint32_t* configuration) = 0;
    // Takes a single configuration bit, to be picked from the set in GetSupportedConfigurations.
    // The configuration concerns how channels form sources, so look up the sources again after a
    // change and do not rely on ones found earlier.
    virtual HRESULT STDMETHODCALLTYPE SetConfiguration(uint32_t configuration) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetId(int64_t* audioInputId) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioInputCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioInputCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioInput() {}
};

class IVynSwitcherVeltrixAnalogAudioInputCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAnalogAudioInputCallback() {}
};

// The analog settings of an input as an interface of its own, not derived from
// IVynSwitcherVeltrixAudioInput. Input level and microphone power each come as a set of supported
// values plus a current one.
class IVynSwitcherVeltrixAnalogAudioInput : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetSupportedInputLevels(uint32_t* levels) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputLevel(uint32_t* level) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputLevel(uint32_t level) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSupportedMicPowerModes(uint32_t* modes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMicPowerMode(uint32_t* mode) = 0;
    // Expects 1 for no power or 2 for plug-in power. To switch the power off pass 1, since 0 is
    // not one of the modes.
    virtual HRESULT STDMETHODCALLTYPE SetMicPowerMode(uint32_t mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAnalogAudioInputCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAnalogAudioInputCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAnalogAudioInput() {}
};

// Has no microphone power operations. The three input level operations keep their places, but
// AddCallback is fourth here and seventh in the current type, where the power operations come
// before it.
class IVynSwitcherVeltrixAnalogAudioInput_v8_5_3 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetSupportedInputLevels(uint32_t* levels) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputLevel(uint32_t* level) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputLevel(uint32_t level) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAnalogAudioInputCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAnalogAudioInputCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAnalogAudioInput_v8_5_3() {}
};

// Only IVynSwitcherVeltrixAudioInputXLR_v8_1 uses this callback type. It cannot be registered on
// the analog input interfaces, which take IVynSwitcherVeltrixAnalogAudioInputCallback.
class IVynSwitcherVeltrixAudioInputXLRCallback_v8_1 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioInputXLRCallback_v8_1() {}
};

// Offers the same five operations in the same order as the classic IVynSwitcherAudioInputXLR, but
// with its own callback type. The two remain separate types with separate listeners.
class IVynSwitcherVeltrixAudioInputXLR_v8_1 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE HasRCAToXLR(bool* has) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRCAToXLREnabled(bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRCAToXLREnabled(bool enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioInputXLRCallback_v8_1* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioInputXLRCallback_v8_1* callback) = 0;

protected:
    virtual ~IVynSwitcherVeltrixAudioInputXLR_v8_1() {}
};
