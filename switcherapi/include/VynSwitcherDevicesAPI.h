// External-device interfaces of the switcher API: the camera control relay (reached by
// QueryInterface(IID_IVynSwitcherCameraControl) on the switcher), the external disk recorders and
// their clips (IVynSwitcherQuadrelIterator from the switcher's CreateIterator) and the serial port
// (IVynSwitcherSerialPortIterator).
//
// Time codes are hours, minutes, seconds and frames; the recorder's frame rate value is in
// thousandths of a frame per second. The order of the operations is part of the binary
// interface: never reorder or insert.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

#include "VynSwitcherAPI.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"

// Declares the codes and abstract COM interfaces through which a client drives camera parameters,
// disk recorders with their clips, and a serial port. Every device interface pairs getters and
// commands with a callback interface. A callback delivers a code and, for cameras and clips, the
// key or clip id, but not the new value, so the listener calls the matching getter. Parameters and
// clips are reached through iterators obtained from CreateIterator. The codes are plain uint32_t
// enumerators, so the compiler accepts a player state where a serial port function is meant.
enum : uint32_t {
    // Camera control: parameter value types.
    kVynCameraControlDataTypeVoidOrBool = VynFourCC("ccvb"),
    // The last character is the first digit of the width: 8, 1, 3 and 6 for 8, 16, 32 and 64 bits.
    // "ccs8" packs to 0x63637338.
    kVynCameraControlDataTypeInt8 = VynFourCC("ccs8"),
    kVynCameraControlDataTypeInt16 = VynFourCC("ccs1"),
    kVynCameraControlDataTypeInt32 = VynFourCC("ccs3"),
    kVynCameraControlDataTypeInt64 = VynFourCC("ccs6"),
    kVynCameraControlDataTypeString = VynFourCC("ccu8"),
    // The API passes these values as double although the wire format is fixed point, so this code
    // goes with OffsetFloats, SetFloats and GetFloats.
    kVynCameraControlDataTypeFloat = VynFourCC("ccfp"),
    // Camera control events (device, category, parameter are 0 for the interval).
    kVynCameraControlEventPeriodicFlushIntervalChanged = VynFourCC("pfic"),
    kVynCameraControlEventParameterValueChanged = VynFourCC("pmvc"),
    kVynCameraControlEventParameterPeriodicFlushChanged = VynFourCC("pmpc"),

    // Disk recorder connection status.
    kVynQuadrelConnectionStatusNotConnected = VynFourCC("esnc"),
    kVynQuadrelConnectionStatusConnecting = VynFourCC("escg"),
    kVynQuadrelConnectionStatusConnected = VynFourCC("escd"),
    kVynQuadrelConnectionStatusIncompatible = VynFourCC("esic"),
    // Disk recorder player state.
    kVynQuadrelPlayerStatePlaying = VynFourCC("epsp"),
    kVynQuadrelPlayerStateIdle = VynFourCC("epsi"),
    kVynQuadrelPlayerStateFastForward = VynFourCC("epsf"),
    kVynQuadrelPlayerStateRecording = VynFourCC("epsr"),
    kVynQuadrelPlayerStateUnknown = VynFourCC("epsu"),
    // Storage medium state.
    kVynQuadrelStorageMediaStateReady = VynFourCC("esrd"),
    kVynQuadrelStorageMediaStateUnavailable = VynFourCC("esun"),
    // Errors (NotifyError).
    kVynQuadrelErrorInUse = VynFourCC("eeiu"),
    kVynQuadrelErrorDiskAccess = VynFourCC("eeda"),
    kVynQuadrelErrorRecord = VynFourCC("eerd"),
    kVynQuadrelErrorMediaFull = VynFourCC("eemf"),
    kVynQuadrelErrorMediaError = VynFourCC("eeme"),
    kVynQuadrelErrorNoInput = VynFourCC("eeni"),
    kVynQuadrelErrorUnknown = VynFourCC("eeuk"),
    // Disk recorder events (Notify).
    kVynQuadrelEventConnectionStatusChanged = VynFourCC("emsC"),
    kVynQuadrelEventPlayerStateChanged = VynFourCC("empC"),
    kVynQuadrelEventNetworkAddressChanged = VynFourCC("emnC"),
    kVynQuadrelEventStorageMediaChanged = VynFourCC("emvC"),
    kVynQuadrelEventSwitcherInputChanged = VynFourCC("emiC"),
    kVynQuadrelEventRemoteAccessEnabledChanged = VynFourCC("emaC"),
    // Case matters in these codes: "emaC" is 0x656D6143 and "emAC" is 0x656D4143, two different
    // events. The pairs "emvC"/"emVC", "emdC"/"emDC", "emrC"/"emRC" and "emmC"/"emMC" differ in
    // the same way, so never compare them without regard to case.
    kVynQuadrelEventAutoRollOnTakeChanged = VynFourCC("emAC"),
    kVynQuadrelEventAutoRollOnTakeFrameDelayChanged = VynFourCC("emDC"),
    kVynQuadrelEventClipCountChanged = VynFourCC("emcC"),
    kVynQuadrelEventCurrentClipChanged = VynFourCC("emuC"),
    kVynQuadrelEventActiveStorageMediaChanged = VynFourCC("emVC"),
    kVynQuadrelEventEstimatedRecordTimeRemainingChanged = VynFourCC("emRC"),
    kVynQuadrelEventFrameRateChanged = VynFourCC("emrC"),
    kVynQuadrelEventInterlacedVideoChanged = VynFourCC("emtC"),
    kVynQuadrelEventDropFrameTimeCodeChanged = VynFourCC("emdC"),
    kVynQuadrelEventCurrentTimelineTimeChanged = VynFourCC("emMC"),
    kVynQuadrelEventCurrentClipTimeChanged = VynFourCC("emmC"),
    kVynQuadrelEventShuttleSpeedChanged = VynFourCC("emhC"),
    kVynQuadrelEventSingleClipPlaybackChanged = VynFourCC("emgC"),
    kVynQuadrelEventLoopedPlaybackChanged = VynFourCC("emlC"),
    // Clip events (Notify with the clip id).
    kVynQuadrelClipEventInfoAvailable = VynFourCC("eciC"),
    // Counterpart of IVynSwitcherQuadrelClip::IsValid, as "eciC" is of IsInfoAvailable. A listener
    // that keeps clips by id can use the id sent along to find the entry concerned.
    kVynQuadrelClipEventNotValid = VynFourCC("ecnC"),

    // Serial port functions and its event.
    kVynSerialPortFunctionNone = VynFourCC("spfn"),
    kVynSerialPortFunctionPTZVisca = VynFourCC("spfp"),
    kVynSerialPortFunctionGVG100 = VynFourCC("spfg"),
    // Shares the "spf" prefix with the function values above but is an event: it arrives in
    // IVynSwitcherSerialPortCallback::Notify and is not a value for SetFunction.
    kVynSerialPortEventFunctionChanged = VynFourCC("spfc"),
};

// ---------------------------------------------------------------------------------------------
// Camera control relay

class IVynSwitcherCameraControlCallback : public IUnknown {
public:
    // Test eventType before using the key: with the interval event the three zeros do not name a
    // parameter. For a value change, pass the key to GetParameterInfo and then to the getter for
    // the reported type.
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, uint32_t device, uint32_t category,
                                             uint32_t parameter) = 0;

protected:
    // Protected, so deleting through an interface pointer does not compile; lifetime goes through
    // AddRef and Release. Being virtual, the destructor also takes up room in the vtable after the
    // operations, so its position counts as part of the binary layout too. The same holds for the
    // other interfaces here.
    virtual ~IVynSwitcherCameraControlCallback() {}
};

// The keys known when the iterator was made, ordered by device, category, parameter. Next gives 1
// past the end.
class IVynSwitcherCameraControlParameterIterator : public IUnknown {
public:
    // Loop while the result equals kVynResultOK, not while SUCCEEDED holds: the end value 1 is not
    // negative, so SUCCEEDED accepts it and the loop would not stop. In the given order (1, 0, 5)
    // comes before (1, 1, 0), which comes before (2, 0, 0).
    virtual HRESULT STDMETHODCALLTYPE Next(uint32_t* device, uint32_t* category, uint32_t* parameter) = 0;

protected:
    virtual ~IVynSwitcherCameraControlParameterIterator() {}
};

// Getters take the caller's capacity in *count and give the stored element count; floats are
// 5.11 fixed point on the wire. Commands never change the stored values: the switcher reports back.
class IVynSwitcherCameraControl : public IUnknown {
public:
    // The iid selects the iterator interface, and the untyped result must be received in a pointer
    // of exactly that type. By COM convention the caller owns the returned reference and releases
    // it.
    virtual HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPeriodicFlushInterval(uint32_t* interval) = 0;
    // Reading the interval straight after this call may still give the old number, since a command
    // leaves the stored value alone. Wait for "pfic" before relying on the new one.
    virtual HRESULT STDMETHODCALLTYPE SetPeriodicFlushInterval(uint32_t interval) = 0;
    // Call this first when the kind of a parameter is not known: type picks the getter and count
    // sizes the array. With "ccfp" and a count of 2, provide two doubles and call GetFloats with
    // *count set to 2.
    virtual HRESULT STDMETHODCALLTYPE GetParameterInfo(uint32_t device, uint32_t category, uint32_t parameter,
                                                       uint32_t* type, uint32_t* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParameterPeriodicFlushEnabled(uint32_t device, uint32_t category,
                                                                       uint32_t parameter, bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetParameterPeriodicFlushEnabled(uint32_t device, uint32_t category,
                                                                       uint32_t parameter, bool enabled) = 0;
    // The values must be a contiguous array of bool. A std::vector<bool> cannot supply one,
    // because it packs its elements.
    virtual HRESULT STDMETHODCALLTYPE SetFlags(uint32_t device, uint32_t category, uint32_t parameter, uint32_t count,
                                               const bool* values) = 0;
    virtual HRESULT STDMETHODCALLTYPE ToggleFlags(uint32_t device, uint32_t category, uint32_t parameter,
                                                  uint32_t count, const bool* values) = 0;
    // *count is both input and output, so set it again before each call. With room for 4 and 2
    // elements stored it comes back as 2, and reusing it unchanged would announce room for only 2
    // next time.
    virtual HRESULT STDMETHODCALLTYPE GetFlags(uint32_t device, uint32_t category, uint32_t parameter, uint32_t* count,
                                               bool* values) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInt8s(uint32_t device, uint32_t category, uint32_t parameter, uint32_t count,
                                               const int8_t* values) = 0;
    // The amounts have the parameter's own signed type, so one call can carry at most -128 to 127
    // per element.
    virtual HRESULT STDMETHODCALLTYPE OffsetInt8s(uint32_t device, uint32_t category, uint32_t parameter,
                                                  uint32_t count, const int8_t* values) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInt8s(uint32_t device, uint32_t category, uint32_t parameter, uint32_t* count,
                                               int8_t* values) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInt16s(uint32_t device, uint32_t category, uint32_t parameter, uint32_t count,
                                                const int16_t* values) = 0;
    virtual HRESULT STDMETHODCALLTYPE OffsetInt16s(uint32_t device, uint32_t category, uint32_t parameter,
                                                   uint32_t count, const int16_t* values) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInt16s(uint32_t device, uint32_t category, uint32_t parameter,
                                                uint32_t* count, int16_t* values) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInt32s(uint32_t device, uint32_t category, uint32_t parameter, uint32_t count,
                                                const int32_t* values) = 0;
    virtual HRESULT STDMETHODCALLTYPE OffsetInt32s(uint32_t device, uint32_t category, uint32_t parameter,
                                                   uint32_t count, const int32_t* values) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInt32s(uint32_t device, uint32_t category, uint32_t parameter,
                                                uint32_t* count, int32_t* values) = 0;
    // As in the other array operations, count is in elements, not bytes: three values are count 3
    // although they occupy 24 bytes.
    virtual HRESULT STDMETHODCALLTYPE SetInt64s(uint32_t device, uint32_t category, uint32_t parameter, uint32_t count,
                                                const int64_t* values) = 0;
    virtual HRESULT STDMETHODCALLTYPE OffsetInt64s(uint32_t device, uint32_t category, uint32_t parameter,
                                                   uint32_t count, const int64_t* values) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInt64s(uint32_t device, uint32_t category, uint32_t parameter,
                                                uint32_t* count, int64_t* values) = 0;
    // The text goes as one CFString with no count, unlike the array operations. The matching type
    // code is "ccu8".
    virtual HRESULT STDMETHODCALLTYPE SetString(uint32_t device, uint32_t category, uint32_t parameter,
                                                CFStringRef value) = 0;
    // A new string the caller releases.
    virtual HRESULT STDMETHODCALLTYPE GetString(uint32_t device, uint32_t category, uint32_t parameter,
                                                CFStringRef* value) = 0;
    // Offset comes before Set here, the reverse of the integer groups. Swapping the two for
    // uniformity would exchange their vtable slots, and existing clients would call the wrong one.
    virtual HRESULT STDMETHODCALLTYPE OffsetFloats(uint32_t device, uint32_t category, uint32_t parameter,
                                                   uint32_t count, const double* values) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFloats(uint32_t device, uint32_t category, uint32_t parameter, uint32_t count,
                                                const double* values) = 0;
    // Do not expect the exact double that was set. The wire step is 1/2048, so 0.3 becomes 614
    // steps and reads as 0.2998046875; compare with a tolerance of at least one step.
    virtual HRESULT STDMETHODCALLTYPE GetFloats(uint32_t device, uint32_t category, uint32_t parameter,
                                                uint32_t* count, double* values) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherCameraControlCallback* callback) = 0;
    // The pointer is the only means of identifying a registration, as AddCallback hands out no
    // token. Keep the pointer that was added and pass the same one here.
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherCameraControlCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherCameraControl() {}
};

// ---------------------------------------------------------------------------------------------
// External disk recorders

class IVynSwitcherQuadrelCallback : public IUnknown {
public:
    // Carries no value and no recorder id. After "emcC", for example, call GetClipCount; a client
    // listening to several recorders needs a way to tell them apart, such as one callback object
    // per recorder.
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;
    // errorType is one of the "ee.." codes, not an HRESULT. Their first byte is ASCII, so the top
    // bit is clear and FAILED would be false for every one of them.
    virtual HRESULT STDMETHODCALLTYPE NotifyError(uint32_t errorType) = 0;

protected:
    virtual ~IVynSwitcherQuadrelCallback() {}
};

class IVynSwitcherQuadrelClipCallback : public IUnknown {
public:
    // The clip id lets one callback object serve many clips. It is the same id that GetId gives.
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, int64_t clipId) = 0;

protected:
    virtual ~IVynSwitcherQuadrelClipCallback() {}
};

// A clip object can exist before its information has arrived, so check IsValid and
// IsInfoAvailable, or wait for "eciC", before using the descriptive getters.
class IVynSwitcherQuadrelClip : public IUnknown {
public:
    // The answer is in *valid; the HRESULT only tells whether the question could be answered.
    // Check the HRESULT first and then the flag.
    virtual HRESULT STDMETHODCALLTYPE IsValid(bool* valid) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsInfoAvailable(bool* available) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetId(int64_t* clipId) = 0;
    // A new string the caller releases; 1 before the clip's information has arrived.
    virtual HRESULT STDMETHODCALLTYPE GetName(CFStringRef* name) = 0;
    // Hours are 16 bits wide and the other fields 8, so the pointers are not interchangeable. The
    // frames field needs the recorder's rate to be turned into a length: at 25 frames per second,
    // 0:00:02:10 is 2 * 25 + 10 = 60 frames.
    virtual HRESULT STDMETHODCALLTYPE GetDuration(uint16_t* hours, uint8_t* minutes, uint8_t* seconds,
                                                  uint8_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTimelineStart(uint16_t* hours, uint8_t* minutes, uint8_t* seconds,
                                                       uint8_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTimelineEnd(uint16_t* hours, uint8_t* minutes, uint8_t* seconds,
                                                     uint8_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherQuadrelClipCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherQuadrelClipCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherQuadrelClip() {}
};

// The last argument is the id type and must stay the same as in GetId, the clip callback and
// SetCurrentClip, or ids would be converted on the way.
VYN_DECLARE_ITERATOR_WITH_GET_BY_ID(IVynSwitcherQuadrelClipIterator, IVynSwitcherQuadrelClip, int64_t)

class IVynSwitcherQuadrel : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetId(int64_t* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConnectionStatus(uint32_t* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsRemoteAccessEnabled(bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStorageMediaCount(uint32_t* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStorageMediaState(uint32_t index, uint32_t* state) = 0;
    // The index is signed here but unsigned in GetStorageMediaState. Check for a negative value
    // before passing it on: -1 would turn into 4294967295.
    virtual HRESULT STDMETHODCALLTYPE GetActiveStorageMedia(int32_t* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetActiveStorageMedia(int32_t index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClipCount(uint32_t* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSwitcherInput(int64_t* inputId) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSwitcherInput(int64_t inputId) = 0;
    // Divide value by scale in floating point. A value of 29970 with a scale of 1000 is 29.97,
    // while integer division would give 29.
    virtual HRESULT STDMETHODCALLTYPE GetFrameRate(uint32_t* value, uint32_t* scale) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsInterlacedVideo(bool* interlaced) = 0;
    // Needed for any arithmetic on time codes. Drop-frame counting skips labels 00 and 01 at the
    // start of each minute except every tenth, so 0:00:59:29 is followed by 0:01:00:02 and a plain
    // multiplication gives too many frames.
    virtual HRESULT STDMETHODCALLTYPE IsDropFrameTimeCode(bool* dropFrame) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPlayerState(uint32_t* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentClip(int64_t* clipId) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCurrentClip(int64_t clipId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentClipTime(uint16_t* hours, uint8_t* minutes, uint8_t* seconds,
                                                         uint8_t* frames) = 0;
    // Takes the fields by value in the order the getter fills them. The three uint8_t arguments
    // convert into one another silently, so a swapped pair compiles.
    virtual HRESULT STDMETHODCALLTYPE SetCurrentClipTime(uint16_t hours, uint8_t minutes, uint8_t seconds,
                                                         uint8_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentTimelineTime(uint16_t* hours, uint8_t* minutes, uint8_t* seconds,
                                                             uint8_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCurrentTimelineTime(uint16_t hours, uint8_t minutes, uint8_t seconds,
                                                             uint8_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEstimatedRecordTimeRemaining(uint16_t* hours, uint8_t* minutes,
                                                                      uint8_t* seconds, uint8_t* frames) = 0;
    // Compare the result with kVynResultOK: a request that was not sent gives 1, which SUCCEEDED
    // accepts. Follow the transport itself through "empC" and GetPlayerState.
    virtual HRESULT STDMETHODCALLTYPE Play() = 0;
    virtual HRESULT STDMETHODCALLTYPE Record() = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE Shuttle(int32_t speed) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetShuttleSpeed(int32_t* speed) = 0;
    // The amount is a signed number of frames, whereas SetCurrentClipTime and
    // SetCurrentTimelineTime take a complete time code.
    virtual HRESULT STDMETHODCALLTYPE Jog(int32_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLoopedPlayback(bool* looped) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLoopedPlayback(bool looped) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSingleClipPlayback(bool* singleClip) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSingleClipPlayback(bool singleClip) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAutoRollOnTake(bool* autoRoll) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAutoRollOnTake(bool autoRoll) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAutoRollOnTakeFrameDelay(uint16_t* frameDelay) = 0;
    // The delay is in frames, so its length in time depends on the rate: 50 frames last 2 seconds
    // at 25 frames per second and 1 second at 50. The type limits it to 65535.
    virtual HRESULT STDMETHODCALLTYPE SetAutoRollOnTakeFrameDelay(uint16_t frameDelay) = 0;
    // IPv4 address in host order.
    virtual HRESULT STDMETHODCALLTYPE GetNetworkAddress(uint32_t* address) = 0;
    // Takes the same byte order as the getter, with the first octet in the most significant byte.
    // Socket structures hold network order, so convert with ntohl first; on a little-endian
    // machine the octets would otherwise arrive reversed.
    virtual HRESULT STDMETHODCALLTYPE SetNetworkAddress(uint32_t address) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherQuadrelCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherQuadrelCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherQuadrel() {}
};

// ---------------------------------------------------------------------------------------------
// Serial port

class IVynSwitcherSerialPortCallback : public IUnknown {
public:
    // Only the code arrives; call GetFunction to learn which function is now set.
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;

protected:
    virtual ~IVynSwitcherSerialPortCallback() {}
};

class IVynSwitcherSerialPort : public IUnknown {
public:
    // "spfn", "spfp" or "spfg"; sent whether or not the model supports it.
    virtual HRESULT STDMETHODCALLTYPE SetFunction(uint32_t function) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFunction(uint32_t* function) = 0;
    // Ask this before SetFunction, which does not filter out functions the model lacks. The answer
    // is in *supported, so a successful HRESULT alone does not mean the function is available.
    virtual HRESULT STDMETHODCALLTYPE DoesSupportFunction(uint32_t function, bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherSerialPortCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherSerialPortCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherSerialPort() {}
};
