// The root switcher object of one connection: owns the connection, receives and routes every
// message, creates the feature objects from the capabilities, keeps the switcher-wide settings,
// decides when the initial state is complete, and tears the tree down on its own thread.
#pragma once

#include "CallbackList.h"
#include "VynFeature.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherPrivate.h"

#include "TyvClientDelegate.h"
#include "VynSwitcherConnection.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <pthread.h>
#include <string>
#include <vector>

// Named ahead of its definition because the two classes need each other: the wrapper below holds a
// pointer to the root, and the root holds the wrapper by value in mPrivate. A pointer is content
// with an incomplete type, a by-value member is not, so the wrapper has to be defined first.
class CVynSwitcher;
// An incomplete type is enough here, since the root stores nothing but a pointer to it. Code that
// creates, calls or deletes the adapters needs the full definition.
struct VynRootAdapters;

// The private interface's own table, pointing back to the root.
class CVynSwitcherPrivate final : public IVynSwitcherPrivate {
public:
    // Does nothing with root except store it. That matters because mPrivate is initialised with
    // "this" while the root is still being constructed, when a call into it would meet members
    // that don't exist yet.
    explicit CVynSwitcherPrivate(CVynSwitcher* root) : mRoot(root) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    // There is no counter in this object; its whole state is mRoot. Its storage is part of the
    // root, so a pointer to this interface is usable exactly as long as the root lives.
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // This and the methods below have namesakes with the same parameters on CVynSwitcher, where
    // the data lives. A changed signature has to be changed in both places.
    HRESULT STDMETHODCALLTYPE GetProductId(uint32_t* productId) override;
    HRESULT STDMETHODCALLTYPE SetTimeOfDay(uint32_t time, int32_t zone) override;
    HRESULT STDMETHODCALLTYPE GetAvailableNetworkInterfaces(uint32_t* value) override;
    HRESULT STDMETHODCALLTYPE GetActiveNetworkInterfaces(uint32_t* value) override;
    HRESULT STDMETHODCALLTYPE GetDefaultNetworkInterface(uint32_t* value) override;
    HRESULT STDMETHODCALLTYPE GetStreamingNetworkInterface(uint32_t* value) override;

private:
    // Plain back pointer without ownership. The root contains this object, so owning it here would
    // form a cycle that never ends; the const fixes the pairing for life.
    CVynSwitcher* const mRoot;
};

// Clients see the IVynSwitcher base, incoming messages arrive through TyvClientDelegate, and the
// connection reports its end through the third base. With several bases, converting to one of them
// can change the address, so a pointer has to be cast to the exact base before it is stored in a
// void*, as in QueryInterface, and cast back to that same type.
class CVynSwitcher final : public IVynSwitcher, public TyvClientDelegate, public VynSwitcherConnectionDelegate {
public:
    // Valid bits of the initial state.
    enum : uint32_t {
        // Every constant is one distinct bit, so the values can be combined in a mask such as
        // mValidBits. For example 0x1 | 0x4 | 0x8 = 0xD stands for video mode, initial state
        // complete and version together. Not to be confused with kValidVideoModes, which is the
        // separate bit 0x400.
        kValidVideoMode = 0x1,
        kValidDownConvertedSD = 0x2,
        // One bit among the others: the completion message by itself doesn't make the initial
        // state whole, which is why IsEverythingValid exists beside IsInitialStateComplete.
        kValidInitialStateComplete = 0x4,
        kValidVersion = 0x8,
        kValidProductInfo = 0x10,
        kValidTopLevel = 0x20,
        kValidMultiView = 0x40,
        kValidPowerStatus = 0x80,
        kValidTessara = 0x100,
        kValidAudioMixer = 0x200,
        kValidVideoModes = 0x400,
        kValidDVE = 0x800,
        kValid3GSDILevel = 0x1000,
        kValidVeltrixAudioMixer = 0x2000,
        kValidVeltrixBandRanges = 0x4000,
        kValidRecorder = 0x8000,
        kValidStreamer = 0x10000,
        kValidRecordAllISO = 0x20000,
        // Highest bit in use, bit 18, so the 19 bits together give 0x7FFFF and the next free value
        // is 0x80000. A new bit has to be considered in ExpectedValidBits as well as where it is
        // set.
        kValidSoftwareVersion = 0x40000,
    };

    // Value type of mSupportedVideoModes. Using operator[] on that map with an absent mode would
    // insert an entry with these zero defaults, so a lookup that must tell absent from present has
    // to use find.
    struct VideoModeInfo {
        uint32_t multiViewModes = 0;
        uint32_t downConvertedHDModes = 0;
        bool requiresReconfiguration = false;
    };

    // Allocates and constructs a root with one reference; null when that fails.
    static CVynSwitcher* CreateInstance();

    // Connects to "host[:port]" and waits for a consistent initial state (about 2.5 s at most).
    // A failure writes its line to the standard error stream, unless it is the line said last
    // for this address since the address last connected.
    HRESULT Connect(const std::string& address, uint32_t* reason);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    // The count starts at 1, so the caller of CreateInstance already holds a reference and needs
    // AddRef just for further ones.
    ULONG STDMETHODCALLTYPE AddRef() override;
    // The last release takes the connection out of mConnection and destroys it, while the tree is
    // torn down on a separate thread. The pointer is therefore dead to the caller once its own
    // last reference is given up, whenever the destruction itself takes place.
    ULONG STDMETHODCALLTYPE Release() override;

    // IVynSwitcher
    HRESULT STDMETHODCALLTYPE GetProductName(CFStringRef* productName) override;
    // Video modes appear here as 32-bit codes, while the protocol uses 8-bit numbers.
    // ToVynVideoMode and ToTyvVideoMode convert between the two, and both can fail, so a mode
    // unknown to one side needs handling.
    HRESULT STDMETHODCALLTYPE GetVideoMode(uint32_t* videoMode) override;
    HRESULT STDMETHODCALLTYPE SetVideoMode(uint32_t videoMode) override;
    HRESULT STDMETHODCALLTYPE DoesSupportVideoMode(uint32_t videoMode, bool* supported) override;
    HRESULT STDMETHODCALLTYPE DoesVideoModeChangeRequireReconfiguration(uint32_t videoMode, bool* requires) override;
    HRESULT STDMETHODCALLTYPE GetMethodForDownConvertedSD(uint32_t* method) override;
    HRESULT STDMETHODCALLTYPE SetMethodForDownConvertedSD(uint32_t method) override;
    // The down-converted mode is kept per core video mode, in mDownConvertedHDModes, so the answer
    // depends on the mode asked about and not just on the current one.
    HRESULT STDMETHODCALLTYPE GetDownConvertedHDVideoMode(uint32_t coreVideoMode, uint32_t* mode) override;
    HRESULT STDMETHODCALLTYPE SetDownConvertedHDVideoMode(uint32_t coreVideoMode, uint32_t mode) override;
    HRESULT STDMETHODCALLTYPE DoesSupportDownConvertedHDVideoMode(uint32_t coreVideoMode, uint32_t mode,
                                                                  bool* supported) override;
    // Also a setting per core video mode, kept in mMultiViewVideoModes. Changing it for one core
    // mode leaves the entries of the others as they are.
    HRESULT STDMETHODCALLTYPE GetMultiViewVideoMode(uint32_t coreVideoMode, uint32_t* mode) override;
    HRESULT STDMETHODCALLTYPE SetMultiViewVideoMode(uint32_t coreVideoMode, uint32_t mode) override;
    HRESULT STDMETHODCALLTYPE DoesSupportMultiViewVideoMode(uint32_t coreVideoMode, uint32_t mode,
                                                            bool* supported) override;
    HRESULT STDMETHODCALLTYPE Get3GSDIOutputLevel(uint32_t* level) override;
    HRESULT STDMETHODCALLTYPE Set3GSDIOutputLevel(uint32_t level) override;
    HRESULT STDMETHODCALLTYPE GetPowerStatus(uint32_t* powerStatus) override;
    HRESULT STDMETHODCALLTYPE GetTimeCode(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* frames,
                                          bool* dropFrame) override;
    // Takes no drop-frame flag, although GetTimeCode returns one: that flag can be read but not
    // chosen through this call.
    HRESULT STDMETHODCALLTYPE SetTimeCode(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames) override;
    // Has no output parameter, so the time code can't come back from this call. It arrives later
    // as a message through HandleAtomTimecode and can then be read with GetTimeCode.
    HRESULT STDMETHODCALLTYPE RequestTimeCode() override;
    HRESULT STDMETHODCALLTYPE GetTimeCodeLocked(bool* locked) override;
    HRESULT STDMETHODCALLTYPE GetTimeCodeMode(uint32_t* mode) override;
    HRESULT STDMETHODCALLTYPE SetTimeCodeMode(uint32_t mode) override;
    HRESULT STDMETHODCALLTYPE GetAreOutputsConfigurable(bool* configurable) override;
    HRESULT STDMETHODCALLTYPE GetTessaraCascade(bool* cascade) override;
    HRESULT STDMETHODCALLTYPE SetTessaraCascade(bool cascade) override;
    HRESULT STDMETHODCALLTYPE SuspendStreaming(uint32_t value) override;
    HRESULT STDMETHODCALLTYPE AllowStreamingToResume() override;
    HRESULT STDMETHODCALLTYPE DoesSupportAutoVideoMode(bool* supported) override;
    HRESULT STDMETHODCALLTYPE GetAutoVideoMode(bool* on) override;
    HRESULT STDMETHODCALLTYPE GetAutoVideoModeDetected(bool* detected) override;
    HRESULT STDMETHODCALLTYPE SetAutoVideoMode(bool on) override;
    // The interface id selects the kind of iterator; the typed Get...Iterator methods further down
    // build the individual kinds. A new iterator interface needs a getter there and a case for its
    // id here.
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) override;
    // Subscribers are held in mSubscribers, the list NotifyRoot serves. Events can come from the
    // thread that dispatches messages, so a callback has to expect calls on a thread other than
    // the one that registered it.
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherCallback* callback) override;

    // Meant to be reached through the reference count and not by a direct delete. The members' own
    // destructors run after the body of this one, so whatever the body has already destroyed, such
    // as the mutex, is no longer there for them.
    ~CVynSwitcher() override;

    // Private operations (served through IVynSwitcherPrivate).
    virtual HRESULT GetProductId(uint32_t* productId);
    // These are ordinary virtual functions without the COM calling convention and belong to none
    // of the base interfaces. Clients reach them through the methods of CVynSwitcherPrivate.
    virtual HRESULT SetTimeOfDay(uint32_t time, int32_t zone);
    virtual HRESULT GetAvailableNetworkInterfaces(uint32_t* value);
    virtual HRESULT GetActiveNetworkInterfaces(uint32_t* value);
    virtual HRESULT GetDefaultNetworkInterface(uint32_t* value);
    virtual HRESULT GetStreamingNetworkInterface(uint32_t* value);

    // Message handlers.
    void HandleAtomCapabilitiesVersion(void*, TyvAtomCapabilitiesVersion*) override;
    // Handlers return void, so a failure can't be reported to the dispatcher and has to be kept as
    // state instead. The override is essential: without it, a signature that drifted from the
    // delegate's would still compile and the message would go to the base class unnoticed.
    void HandleAtomCapabilitiesProductInfo(void*, TyvAtomCapabilitiesProductInfo*) override;
    // Source of the record in mTopLevel, which feature objects read byte by byte through
    // GetTopLevelCapability.
    void HandleAtomCapabilitiesTopLevel(void*, TyvAtomCapabilitiesTopLevel*) override;
    void HandleAtomCapabilitiesMEBlock(void*, TyvAtomCapabilitiesMEBlock*) override;
    void HandleAtomCapabilitiesMediaPlayer(void*, TyvAtomCapabilitiesMediaPlayer*) override;
    void HandleAtomCapabilitiesMultiView(void*, TyvAtomCapabilitiesMultiView*) override;
    void HandleAtomCapabilitiesTessara(void*, TyvAtomCapabilitiesTessara*) override;
    void HandleAtomCapabilitiesAudioMixer(void*, TyvAtomCapabilitiesAudioMixer*) override;
    // The two kinds of audio mixer are kept apart throughout: separate valid bits, input counts,
    // input lists and mixer objects. Code for one kind must not use the ids or counts of the
    // other.
    void HandleAtomCapabilitiesVeltrixAudioMixer(void*, TyvAtomCapabilitiesVeltrixAudioMixer*) override;
    // Fills the table of supported modes that the DoesSupport... calls depend on. Until it has
    // been handled, mSupportedVideoModes is empty and no mode can be found in it.
    void HandleAtomCapabilitiesVideoMode(void*, TyvAtomCapabilitiesVideoMode*) override;
    void HandleAtomCapabilitiesMacros(void*, TyvAtomCapabilitiesMacros*) override;
    void HandleAtomCapabilitiesDVE(void*, TyvAtomCapabilitiesDVE*) override;
    void HandleAtomTimecode(void*, TyvAtomTimecode*) override;
    void HandleAtomTimecodeLocked(void*, TyvAtomTimecodeLocked*) override;
    void HandleAtomTimecodeConfig(void*, TyvAtomTimecodeConfig*) override;
    // Besides the valid bit there is the atomic mInitialStateComplete, which
    // IsInitialStateComplete reads without the mutex. Both have to be kept in step.
    void HandleAtomInitialStateComplete(void*, TyvAtomInitialStateComplete*) override;
    void HandleAtomWarningMessage(void*, TyvAtomWarningMessage*) override;
    void HandleAtomPowerStatus(void*, TyvAtomPowerStatus*) override;
    // The mode comes in as a protocol number and is kept as a 32-bit code, so it passes through
    // ToVynVideoMode, which returns false for a number it can't translate.
    void HandleAtomCoreVideoMode(void*, TyvAtomCoreVideoMode*) override;
    void HandleAtomCurrentDownConvertedMode(void*, TyvAtomCurrentDownConvertedMode*) override;
    void HandleAtomDownConvertedHDVideoMode(void*, TyvAtomDownConvertedHDVideoMode*) override;
    void HandleAtomCurrentSDI3GOutputLevel(void*, TyvAtomCurrentSDI3GOutputLevel*) override;
    void HandleAtomAutoVideoMode(void*, TyvAtomAutoVideoMode*) override;
    // Inputs are found by id and not by position, since mInputs is a map. Colour generators,
    // auxiliary outputs, tessaras and display clocks hang below inputs, so their lists can't be
    // filled before the inputs exist.
    void HandleAtomInputProperties(void*, TyvAtomInputProperties*) override;
    void HandleAtomMultiViewVideoMode(void*, TyvAtomMultiViewVideoMode*) override;
    void HandleAtomMultiViewProperties(void*, TyvAtomMultiViewProperties*) override;
    void HandleAtomMultiViewInput(void*, TyvAtomMultiViewInput*) override;
    void HandleAtomMultiViewVuMeterEnabledChanged(void*, TyvAtomMultiViewVuMeterEnabledChanged*) override;
    void HandleAtomMultiViewVuMeterOpacity(void*, TyvAtomMultiViewVuMeterOpacity*) override;
    void HandleAtomMultiViewSafeArea(void*, TyvAtomMultiViewSafeArea*) override;
    void HandleAtomProgramInputSelection(void*, TyvAtomProgramInputSelection*) override;
    void HandleAtomPreviewInputSelection(void*, TyvAtomPreviewInputSelection*) override;
    void HandleAtomTransitionSelectionState(void*, TyvAtomTransitionSelectionState*) override;
    void HandleAtomTransitionPreviewTrans(void*, TyvAtomTransitionPreviewTrans*) override;
    void HandleAtomTransitionCurrentPosition(void*, TyvAtomTransitionCurrentPosition*) override;
    void HandleAtomTransitionMixProperties(void*, TyvAtomTransitionMixProperties*) override;
    void HandleAtomTransitionDipProperties(void*, TyvAtomTransitionDipProperties*) override;
    void HandleAtomTransitionWipeProperties(void*, TyvAtomTransitionWipeProperties*) override;
    void HandleAtomTransitionDVEProperties(void*, TyvAtomTransitionDVEProperties*) override;
    void HandleAtomTransitionStingerProperties(void*, TyvAtomTransitionStingerProperties*) override;
    void HandleAtomKeyOnAir(void*, TyvAtomKeyOnAir*) override;
    void HandleAtomKeyBasicParameters(void*, TyvAtomKeyBasicParameters*) override;
    void HandleAtomKeyBasicParametersKeyTypeFillInput(void*, TyvAtomKeyBasicParametersKeyTypeFillInput*) override;
    void HandleAtomKeyLumaParameters(void*, TyvAtomKeyLumaParameters*) override;
    void HandleAtomKeyChromaParameters(void*, TyvAtomKeyChromaParameters*) override;
    void HandleAtomKeyAdvancedChromaParameters(void*, TyvAtomKeyAdvancedChromaParameters*) override;
    void HandleAtomKeyAdvancedChromaCursor(void*, TyvAtomKeyAdvancedChromaCursor*) override;
    void HandleAtomKeyPatternParameters(void*, TyvAtomKeyPatternParameters*) override;
    void HandleAtomKeyDVEAndFlyParameters(void*, TyvAtomKeyDVEAndFlyParameters*) override;
    void HandleAtomKeyFlyState(void*, TyvAtomKeyFlyState*) override;
    void HandleAtomKeyFlyKeyFrameParameters(void*, TyvAtomKeyFlyKeyFrameParameters*) override;
    void HandleAtomDskInputSelection(void*, TyvAtomDskInputSelection*) override;
    void HandleAtomDskConfigParameters(void*, TyvAtomDskConfigParameters*) override;
    void HandleAtomDskCurrentState(void*, TyvAtomDskCurrentState*) override;
    void HandleAtomFtbConfigParameters(void*, TyvAtomFtbConfigParameters*) override;
    void HandleAtomFtbCurrentState(void*, TyvAtomFtbCurrentState*) override;
    void HandleAtomColourSourceValue(void*, TyvAtomColourSourceValue*) override;
    void HandleAtomDisplayClockProperties(void*, TyvAtomDisplayClockProperties*) override;
    void HandleAtomDisplayClockTime(void*, TyvAtomDisplayClockTime*) override;
    void HandleAtomAuxSource(void*, TyvAtomAuxSource*) override;
    void HandleAtomMediaPlayerSetup(void*, TyvAtomMediaPlayerSetup*) override;
    void HandleAtomMediaPlayerImageFrameEntry(void*, TyvAtomMediaPlayerImageFrameEntry*) override;
    void HandleAtomMediaPlayerImageFrameMultiEntry(void*, TyvAtomMediaPlayerImageFrameMultiEntry*) override;
    void HandleAtomMediaPlayerAudioEntry(void*, TyvAtomMediaPlayerAudioEntry*) override;
    void HandleAtomMediaPlayerClipStatus(void*, TyvAtomMediaPlayerClipStatus*) override;
    void HandleAtomMediaPlayerCurrentSource(void*, TyvAtomMediaPlayerCurrentSource*) override;
    void HandleAtomMediaPlayerClipPlayStatus(void*, TyvAtomMediaPlayerClipPlayStatus*) override;
    // The cascade is one switcher-wide value in mTessaraCascade, served by GetTessaraCascade, and
    // not a property of the individual entries in mTessaras.
    void HandleAtomTessaraCascade(void*, TyvAtomTessaraCascade*) override;
    void HandleAtomTessaraParameters(void*, TyvAtomTessaraParameters*) override;
    void HandleAtomTessaraBorderParameters(void*, TyvAtomTessaraBorderParameters*) override;
    void HandleAtomTessaraBoxParameters(void*, TyvAtomTessaraBoxParameters*) override;
    void HandleAtomAudioMixerProperties(void*, TyvAtomAudioMixerProperties*) override;
    void HandleAtomAudioMixerInputProperties(void*, TyvAtomAudioMixerInputProperties*) override;
    void HandleAtomAudioMixerMasterOutProperties(void*, TyvAtomAudioMixerMasterOutProperties*) override;
    void HandleAtomAudioMixerMonitorOutProperties(void*, TyvAtomAudioMixerMonitorOutProperties*) override;
    void HandleAtomAudioMixerLevels(void*, TyvAtomAudioMixerLevels*) override;
    void HandleAtomAudioMixerTally(void*, TyvAtomAudioMixerTally*) override;
    void HandleAtomAudioTalkbackInputProperties(void*, TyvAtomAudioTalkbackInputProperties*) override;
    void HandleAtomAudioTalkbackMixerProperties(void*, TyvAtomAudioTalkbackMixerProperties*) override;
    void HandleAtomAudioMixerHeadphoneOutProperties(void*, TyvAtomAudioMixerHeadphoneOutProperties*) override;
    // Adds to mBandRanges, one entry per range number. Feature objects may read that table from
    // other threads, which is why readers that take the lock are offered below.
    void HandleAtomCapabilitiesVeltrixEqualiserBandRange(void*, TyvAtomCapabilitiesVeltrixEqualiserBandRange*) override;
    void HandleAtomVeltrixAudioMixerProperties(void*, TyvAtomVeltrixAudioMixerProperties*) override;
    void HandleAtomVeltrixAudioMixerInputProperties(void*, TyvAtomVeltrixAudioMixerInputProperties*) override;
    void HandleAtomVeltrixAudioMixerAnalogInputExtendedProperties(
        void*, TyvAtomVeltrixAudioMixerAnalogInputExtendedProperties*) override;
    void HandleAtomVeltrixAudioMixerInputSourceProperties(void*, TyvAtomVeltrixAudioMixerInputSourceProperties*) override;
    void HandleAtomVeltrixAudioMixerInputSourceDeactivated(void*,
                                                           TyvAtomVeltrixAudioMixerInputSourceDeactivated*) override;
    void HandleAtomVeltrixAudioMixerInputSourceEqualiserBandProperties(
        void*, TyvAtomVeltrixAudioMixerInputSourceEqualiserBandProperties*) override;
    void HandleAtomVeltrixAudioMixerInputSourceExpanderProperties(
        void*, TyvAtomVeltrixAudioMixerInputSourceExpanderProperties*) override;
    void HandleAtomVeltrixAudioMixerInputSourceCompressorProperties(
        void*, TyvAtomVeltrixAudioMixerInputSourceCompressorProperties*) override;
    void HandleAtomVeltrixAudioMixerInputSourceLimiterProperties(
        void*, TyvAtomVeltrixAudioMixerInputSourceLimiterProperties*) override;
    void HandleAtomVeltrixAudioMixerMasterOutProperties(void*, TyvAtomVeltrixAudioMixerMasterOutProperties*) override;
    void HandleAtomVeltrixAudioMixerMasterOutEqualiserBandProperties(
        void*, TyvAtomVeltrixAudioMixerMasterOutEqualiserBandProperties*) override;
    void HandleAtomVeltrixAudioMixerMasterOutCompressorProperties(
        void*, TyvAtomVeltrixAudioMixerMasterOutCompressorProperties*) override;
    void HandleAtomVeltrixAudioMixerMasterOutLimiterProperties(void*,
                                                               TyvAtomVeltrixAudioMixerMasterOutLimiterProperties*) override;
    void HandleAtomCapabilitiesVeltrixAudioMixerHeadphoneOut(void*,
                                                             TyvAtomCapabilitiesVeltrixAudioMixerHeadphoneOut*) override;
    void HandleAtomVeltrixAudioMixerHeadphoneOutProperties(void*,
                                                           TyvAtomVeltrixAudioMixerHeadphoneOutProperties*) override;
    void HandleAtomVeltrixAudioMixerInputSourceLevels(void*, TyvAtomVeltrixAudioMixerInputSourceLevels*) override;
    void HandleAtomVeltrixAudioMixerMasterOutLevels(void*, TyvAtomVeltrixAudioMixerMasterOutLevels*) override;
    void HandleAtomVeltrixAudioMixerTally(void*, TyvAtomVeltrixAudioMixerTally*) override;
    void HandleAtomVeltrixAudioMixerSolo(void*, TyvAtomVeltrixAudioMixerSolo*) override;
    void HandleAtomMixMinusOutProperties(void*, TyvAtomMixMinusOutProperties*) override;
    void HandleAtomMediaPoolLockObtained(void*, TyvAtomMediaPoolLockObtained*) override;
    void HandleAtomMediaPoolLockStatus(void*, TyvAtomMediaPoolLockStatus*) override;
    void HandleAtomStillCaptureAvailability(void*, TyvAtomStillCaptureAvailability*) override;
    void HandleAtomMacroRunProperties(void*, TyvAtomMacroRunProperties*) override;
    void HandleAtomMacroRecordStatus(void*, TyvAtomMacroRecordStatus*) override;
    void HandleAtomMacroProperties(void*, TyvAtomMacroProperties*) override;
    void HandleAtomFileTransferCanDownload(void*, TyvAtomFileTransferCanDownload*) override;
    void HandleAtomFileTransferError(void*, TyvAtomFileTransferError*) override;
    void HandleAtomFileTransferComplete(void*, TyvAtomFileTransferComplete*) override;
    void HandleAtomFileTransferData(void*, TyvAtomFileTransferData*) override;
    void HandleAtomCameraControlSettings(void*, TyvAtomCameraControlSettings*) override;
    void HandleAtomCameraControlCommandProperties(void*, TyvAtomCameraControlCommandProperties*) override;
    void HandleAtomTalliedSources(void*, TyvAtomTalliedSources*) override;
    void HandleAtomMfgTestResult(void*, TyvAtomMfgTestResult*) override;
    void HandleAtomSerialPortFunction(void*, TyvAtomSerialPortFunction*) override;
    // The quadrel objects are owned by mQuadrels, a list of their own apart from mMediaPlayers, so
    // an index taken from one family of messages means nothing in the other.
    void HandleAtomQuadrelSetup(void*, TyvAtomQuadrelSetup*) override;
    void HandleAtomQuadrelClipStatus(void*, TyvAtomQuadrelClipStatus*) override;
    void HandleAtomQuadrelClipCount(void*, TyvAtomQuadrelClipCount*) override;
    void HandleAtomQuadrelCurrentSource(void*, TyvAtomQuadrelCurrentSource*) override;
    void HandleAtomQuadrelClipPlayStatus(void*, TyvAtomQuadrelClipPlayStatus*) override;
    void HandleAtomQuadrelError(void*, TyvAtomQuadrelError*) override;
    void HandleAtomRecordToMediaSetup(void*, TyvAtomRecordToMediaSetup*) override;
    void HandleAtomRecordAllISOInputs(void*, TyvAtomRecordAllISOInputs*) override;
    void HandleAtomRecordToMediaDisk(void*, TyvAtomRecordToMediaDisk*) override;
    void HandleAtomRecordToMediaStatus(void*, TyvAtomRecordToMediaStatus*) override;
    void HandleAtomRecordToMediaRecordingTimecode(void*, TyvAtomRecordToMediaRecordingTimecode*) override;
    void HandleAtomRecordToMediaRecordingDuration(void*, TyvAtomRecordToMediaRecordingDuration*) override;
    void HandleAtomStreamRtmpStatus(void*, TyvAtomStreamRtmpStatus*) override;
    void HandleAtomStreamRtmpSetup(void*, TyvAtomStreamRtmpSetup*) override;
    void HandleAtomStreamRtmpAudioBitrates(void*, TyvAtomStreamRtmpAudioBitrates*) override;
    void HandleAtomStreamRtmpStreamingTimecode(void*, TyvAtomStreamRtmpStreamingTimecode*) override;
    void HandleAtomStreamRtmpStreamingDuration(void*, TyvAtomStreamRtmpStreamingDuration*) override;
    void HandleAtomStreamRtmpStreamingStatistics(void*, TyvAtomStreamRtmpStreamingStatistics*) override;
    void HandleAtomStreamRtmpAuthentication(void*, TyvAtomStreamRtmpAuthentication*) override;
    void HandleAtomStreamRtmpLowLatency(void*, TyvAtomStreamRtmpLowLatency*) override;
    void HandleAtomSoftwareVersion(void*, TyvAtomSoftwareVersion*) override;
    void HandleAtomNetworkingInterfaceInformation(void*, TyvAtomNetworkingInterfaceInformation*) override;
    // Gets the message number and raw data because there is no typed structure to hand over. An
    // unknown message is kept distinct from a corrupt one, which has its own handler and its own
    // flag, mCorrupt.
    void HandleUnknownAtom(void*, uint16_t, void*) override;
    void HandleCorruptAtom(void*, uint16_t, void*) override;

    // VynSwitcherConnectionDelegate
    void Disconnected() override;

    // Services for the feature objects.
    HRESULT DoQuickSendAtom(const void* wireAtom);
    bool IsInputIdValid(int64_t inputId);
    bool IsAudioInputIdValid(int64_t audioInputId);
    // The pointer is borrowed: the object stays owned by mAudioInputs. It survives growth of that
    // vector, because growing moves the owning pointers and not the objects, but it must not be
    // deleted or kept beyond the root.
    VynFeature* GetAudioInput(int64_t id);
    VynFeature* GetVeltrixAudioInput(int64_t id);
    // The argument is the 32-bit kind that ConvertFromTyvTalkbackMixerId produces, not the 8-bit
    // id found in a message.
    VynFeature* GetTalkback(uint32_t kind);
    const std::map<uint32_t, std::pair<uint32_t, uint32_t>>& GetCapsVeltrixEqualiserBandFreqRange() const
    {
        // Hands out the live map without taking the lock. It suits callers that can't overlap with
        // a change of the table, such as code running on the dispatch thread; others use the two
        // functions below.
        return mBandRanges;
    }
    // The same table read under the root's lock: one range, or a copy of the whole table.
    bool LookupVeltrixEqualiserBandFreqRange(uint32_t range, uint32_t& minimum, uint32_t& maximum);
    // Returns by value so that the caller can walk the table after the lock has been released.
    // Ranges that arrive later don't show up in a copy already made.
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> CopyCapsVeltrixEqualiserBandFreqRange();
    // Whether "InCm" has arrived since the connection began.
    bool IsInitialStateComplete() const { return mInitialStateComplete.load(); }
    bool CanRecordToMedia();
    bool CanStreamRTMP();
    bool CanRecordAllISOInputs();
    bool HasSoftwareVersion();
    bool HasDisplayClock();
    bool IsBigEndian();
    uint32_t GetMaxPayloadSize();
    size_t GetMediaPoolClipCount();
    // Null until the queue has been created, so the caller has to test the result. Ownership stays
    // with the root.
    VynFeature* GetTransferQueue() { return mTransferQueue.get(); }
    // For the video objects: a byte of the top-level capabilities ("_top" offset), the label class
    // of the multiview labels (0-2) and the current video mode's table row (never null).
    uint8_t GetTopLevelCapability(size_t offset);
    uint8_t GetLabelClass();
    // Writing "struct" in the return type lets this header name VideoMode without its definition.
    // The row is const and belongs to the table, so callers neither change nor free it.
    const struct VideoMode* GetVideoModeInfo();
    // The return value tells whether the conversion worked and the result goes through the
    // reference, so bytesPerPixel is meaningful only after true.
    static bool GetBytesPerPixel(uint32_t pixelFormat, uint32_t& bytesPerPixel);
    static uint32_t ConvertFromTyvInputPortType(uint16_t protocolPortTypes);
    // Same pattern: check the result before passing kind on to GetTalkback.
    static bool ConvertFromTyvTalkbackMixerId(uint8_t value, uint32_t& kind);
    // The empty body makes a call cost no output, but the arguments at the call site are still
    // evaluated.
    void DPrintAtom(const char*, uint16_t, void*) {}

    // The initial-state check.
    bool IsEverythingValid();

    // Root iterator getters.
    HRESULT GetInputIterator(IVynSwitcherInputIterator** out);
    // The getters with a version suffix serve interfaces of their own type. Method tables differ
    // between versions, so an iterator made for one version can't be handed out under the id of
    // another. By COM convention the caller owns the reference it receives and releases it.
    HRESULT GetInputIterator_v6_8(IVynSwitcherInputIterator_v6_8** out);
    HRESULT GetInputIterator_v6_5_1(IVynSwitcherInputIterator_v6_5_1** out);
    HRESULT GetMixEffectBlockIterator(IVynSwitcherMixEffectBlockIterator** out);
    HRESULT GetMixEffectBlockIterator_v7_5(IVynSwitcherMixEffectBlockIterator_v7_5** out);
    HRESULT GetDownstreamKeyIterator(IVynSwitcherDownstreamKeyIterator** out);
    HRESULT GetDownstreamKeyIterator_v4_1_3(IVynSwitcherDownstreamKeyIterator_v4_1_3** out);
    HRESULT GetDownstreamKeyIterator_v8_0(IVynSwitcherDownstreamKeyIterator_v8_0** out);
    HRESULT GetMediaPlayerIterator(IVynSwitcherMediaPlayerIterator** out);
    HRESULT GetMultiViewIterator(IVynSwitcherMultiViewIterator** out);
    HRESULT GetMultiViewIterator_v6_8(IVynSwitcherMultiViewIterator_v6_8** out);
    HRESULT GetMultiViewIterator_v7_5_2(IVynSwitcherMultiViewIterator_v7_5_2** out);
    HRESULT GetMultiViewIterator_v8_1_2(IVynSwitcherMultiViewIterator_v8_1_2** out);
    HRESULT GetSerialPortIterator(IVynSwitcherSerialPortIterator** out);
    HRESULT GetQuadrelIterator(IVynSwitcherQuadrelIterator** out);
    HRESULT GetMixMinusOutputIterator(IVynSwitcherMixMinusOutputIterator** out);
    HRESULT GetMixMinusOutputIterator_v7_5_2(IVynSwitcherMixMinusOutputIterator_v7_5_2** out);
    HRESULT GetTalkbackIterator(IVynSwitcherTalkbackIterator** out);
    HRESULT GetAudioInputIterator(IVynSwitcherAudioInputIterator** out);
    HRESULT GetAudioInputIterator_v4_0(IVynSwitcherAudioInputIterator_v4_0** out);
    HRESULT GetVeltrixAudioInputIterator(IVynSwitcherVeltrixAudioInputIterator** out);

    // Video-mode codes and protocol numbers.
    static bool ToTyvVideoMode(uint32_t code, uint8_t& number);
    // Inverse direction of ToTyvVideoMode. The two have to agree: a mode that translates one way
    // but not the other could be received yet never set, or the reverse.
    static bool ToVynVideoMode(uint8_t number, uint32_t& code);

    // Testing seams: outgoing atoms go to the hook instead of the connection; the hook sees the
    // atom in wire order. Set before the root is used from several threads.
    void SetSendHookForTesting(std::function<HRESULT(const uint8_t*, uint16_t)> hook) { mSendHook = std::move(hook); }
    // The result is read against the kValid constants. For example 0x28 = 0x8 | 0x20 means that
    // version and top-level are in, while product info, 0x10, is still missing.
    uint32_t GetValidBitsForTesting();
    static int LiveRootsForTesting();
    // Called on the thread that destroys a root, just before its teardown.
    static void SetDestroyHookForTesting(void (*hook)(CVynSwitcher*));

private:
    // Private so that roots are made through CreateInstance. A constructor can't return a failure,
    // so steps that may fail belong in Construct, whose false result lets CreateInstance give back
    // null.
    CVynSwitcher();
    bool Construct();
    // Static, because a pthread start routine has the form void*(void*) and can't receive a hidden
    // object pointer. The argument has to be passed as CVynSwitcher* and cast back to exactly that
    // type, since the address of a base may differ.
    static void* DeleteLaterThread(void* self);
    // Hands ownership to the caller, which moves the object into one of the members below. Parts
    // listed by raw pointer are owned by their parent feature instead.
    std::unique_ptr<VynFeature> MakeFeature(VynFeatureKind kind, const VynFeatureArgs& args);
    void NotifyRoot(uint32_t event, uint32_t videoMode);
    // The expected set isn't fixed, because capabilities differ between switchers: a bit may be
    // demanded only when the matching feature exists, or the initial state would never count as
    // complete. It reads records that the message handlers write, hence the mutex.
    uint32_t ExpectedValidBits(); // under the mutex
    // For callers that already hold mMutex, which ExpectedValidBits requires. Code without the
    // lock uses IsEverythingValid.
    bool IsEverythingValidLocked();

    // Routing helpers.
    template <class Collection> void RouteByIndex(Collection& collection, size_t index, void* atom);
    // Takes the owning pointer by reference, so nothing is transferred. The object may be absent
    // when its capability was never announced, so a message for it can arrive with an empty
    // pointer here.
    void RouteToSingle(std::unique_ptr<VynFeature>& object, void* atom);
    // Counterpart for objects that are parts of another feature and are known just by a raw
    // pointer, which can be null.
    void RouteToMember(VynFeature* member, void* atom);
    // The caller passes no index, so it has to be taken from the message. It comes from outside
    // the program and must be checked against the list's size before use.
    void RouteLockedIndex(std::vector<VynFeature*>& list, void* atom);
    // For the audio lists, which are vectors and not keyed by id as mInputs is; the id must not be
    // used as a position. The result is borrowed from the list.
    VynFeature* FindById(std::vector<std::unique_ptr<VynFeature>>& list, int64_t id);
    // Shared by messages that go on to a feature object and also settle a valid bit: the caller
    // supplies both. The bit has to match the message, or the initial state would be judged on the
    // wrong item.
    void HandleRecordingPassThrough(uint32_t bit, std::unique_ptr<VynFeature>& target, void* atom);
    // The veltrix flag picks between the two separate families of audio inputs, so one body serves
    // both kinds of message and the lists stay apart.
    void HandleAudioInputProperties(bool veltrix, void* atom, bool link);
    void HandleTalkback(bool create, void* atom);

    CallbackList<IVynSwitcherCallback> mSubscribers;
    // Atomic because references may be taken and dropped on different threads. The initial 1 is
    // the reference CreateInstance returns.
    std::atomic<ULONG> mRefCount{1};

    // Collections (filled on the dispatch thread while the initial state arrives).
    std::vector<std::unique_ptr<VynFeature>> mQuadrels;
    std::vector<std::unique_ptr<VynFeature>> mMixEffectBlocks;
    // A map, since input ids are not consecutive positions. It iterates in ascending id order, and
    // its entries keep their place when others are added, so raw pointers to the objects stay
    // valid.
    std::map<int64_t, std::unique_ptr<VynFeature>> mInputs;
    // This list and the next three own nothing; they are shortcuts into objects that live below
    // mInputs. Removing an input would leave dangling entries here unless the lists are cleared
    // first.
    std::vector<VynFeature*> mColourGenerators; // parts of inputs
    std::vector<VynFeature*> mAuxOutputs;       // parts of inputs
    std::vector<VynFeature*> mTessaras;         // parts of inputs
    // Two levels below an owner: a display clock belongs to an auxiliary output, which in turn
    // belongs to an input.
    std::vector<VynFeature*> mDisplayClocks;    // parts of auxiliary outputs
    std::vector<std::unique_ptr<VynFeature>> mAudioInputs;
    std::vector<std::unique_ptr<VynFeature>> mVeltrixAudioInputs;
    std::vector<std::unique_ptr<VynFeature>> mDownstreamKeys;
    std::vector<std::unique_ptr<VynFeature>> mMediaPlayers;
    std::vector<std::unique_ptr<VynFeature>> mMultiViews;
    std::vector<std::unique_ptr<VynFeature>> mSerialPorts;
    std::vector<std::unique_ptr<VynFeature>> mMixMinusOutputs;

    // The single features are empty until they are created, so each use has to allow for null.
    std::unique_ptr<VynFeature> mTransferQueue;
    std::unique_ptr<VynFeature> mCameraControl;
    std::unique_ptr<VynFeature> mMfgTest;
    std::unique_ptr<VynFeature> mSaveRecall;

    // A pthread mutex has no constructor or destructor of its own. It may be used only after a
    // successful init, and it has to be destroyed explicitly.
    pthread_mutex_t mMutex;
    // Waits on a pthread condition can return without a signal, so the waiting thread has to hold
    // the mutex and recheck a flag in a loop.
    pthread_cond_t mDeleteLaterCondition;
    // Set once the init has succeeded, so that the teardown of a half-constructed root doesn't
    // destroy a mutex or condition that was never created.
    bool mMutexCreated = false;
    bool mConditionCreated = false;
    // A plain bool, unlike mTornDown, so access from more than one thread needs mMutex.
    bool mReleased = false;
    // Atomic, so it can be tested without the mutex.
    std::atomic<bool> mTornDown{false};

    std::unique_ptr<VynFeature> mMediaPool;
    std::unique_ptr<VynFeature> mAudioMixer;
    std::unique_ptr<VynFeature> mVeltrixAudioMixer;
    std::vector<std::unique_ptr<VynFeature>> mTalkbacks;
    std::unique_ptr<VynFeature> mMacroPool;
    std::unique_ptr<VynFeature> mMacroControl;
    std::unique_ptr<VynFeature> mRecordAV;
    std::unique_ptr<VynFeature> mStreamRTMP;

    // Capability records.
    uint8_t mTopLevel[36] = {};
    // Room for 40 bytes and a closing zero. Being zero-filled at the start, it stays terminated
    // after a first copy of up to 40 bytes.
    char mProductName[41] = {};
    uint8_t mModel = 0;
    uint8_t mTessaraBorder = 0;
    uint8_t mTessaraBoxes = 0;
    uint8_t mAudioInputCount = 0;
    uint8_t mVeltrixInputCount = 0;
    uint8_t mLabelVideoCapability = 0;
    uint8_t mLabelForceCapability2 = 0;
    std::map<uint32_t, VideoModeInfo> mSupportedVideoModes;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> mBandRanges;

    // Switcher-wide settings.
    uint32_t mNetworkInterfaces[4] = {1, 1, 1, 1};
    // One byte each for hours, minutes, seconds and frames. All zeros is also the valid time
    // 00:00:00:00, so mTimeCodeReceived is needed to tell it from no time code yet.
    uint8_t mTimeCode[4] = {};
    bool mTimeCodeDropFrame = false;
    bool mTimeCodeReceived = false;
    bool mTimeCodeLocked = false;
    uint32_t mTimeCodeMode = 0;
    // Needed because 0 in mTimeCodeMode could be either a received mode or the initial value.
    bool mTimeCodeModeReceived = false;
    uint8_t mTessaraCascade = 0;
    bool mAutoVideoModeOn = false;
    bool mAutoVideoModeDetected = false;
    // Starts true, unlike the two flags above, so manual mode counts as allowed until a message
    // says otherwise.
    bool mManualModeAllowed = true;
    // Zero is just the starting value; kValidVideoMode in mValidBits tells whether a mode has
    // really arrived. The same holds for the method, level and power status below, with their own
    // bits.
    uint32_t mCoreVideoMode = 0;
    // Keyed by core video mode. A missing entry means nothing was received for that mode, which
    // differs from a stored 0, so reading with operator[] would blur the two.
    std::map<uint32_t, uint32_t> mMultiViewVideoModes;
    std::map<uint32_t, uint32_t> mDownConvertedHDModes;
    uint32_t mDownConvertedSDMethod = 0;
    uint32_t m3GSDILevel = 0;
    uint32_t mPowerStatus = 0;

    // Collects the kValid bits as messages arrive. It isn't atomic, and setting a bit is a read
    // followed by a write, so updates belong under mMutex or one thread could lose another's bit.
    uint32_t mValidBits = 0;

    // Part of the root and therefore without an allocation or lifetime of its own. Passing "this"
    // here is fine because the constructor merely stores it.
    CVynSwitcherPrivate mPrivate{this};
    // Owned; taken out and destroyed by the last Release.
    std::atomic<VynSwitcherConnection*> mConnection{nullptr};

    // Connection progress.
    std::atomic<bool> mUnsupportedProtocol{false};
    // These flags are atomic so that a thread waiting in Connect can poll them while the dispatch
    // thread sets them, without taking the mutex.
    std::atomic<bool> mCorrupt{false};
    std::atomic<bool> mInitialStateComplete{false};
    std::atomic<bool> mProductInfoReceived{false};

    // Empty in normal use. Calling an empty std::function throws std::bad_function_call, so the
    // send path has to test it first and otherwise use the connection.
    std::function<HRESULT(const uint8_t*, uint16_t)> mSendHook;
    // Adapters serving the earlier root interfaces; null when that part is not linked in.
    VynRootAdapters* mCompatAdapters = nullptr;
};
