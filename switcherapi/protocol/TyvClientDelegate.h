// The receiver of atoms from the switcher: one handler per code of the switcher-to-library
// direction, in a fixed slot order, then the unknown-code and corrupt-atom handlers. Every
// handler does nothing by default; the switcher root overrides what it uses.
//
// A handler gets the atom in host order and must not keep the pointer after it returns.
#pragma once

#include "TyvAtom.h"

#include <cstdint>

class TyvAtomCapabilitiesTally;
class TyvAtomTalliedInputs;
class TyvAtomCapabilitiesVersion;
class TyvAtomCapabilitiesProductInfo;
class TyvAtomCapabilitiesTopLevel;
class TyvAtomCapabilitiesMEBlock;
class TyvAtomCapabilitiesMediaPlayer;
class TyvAtomCapabilitiesMultiView;
class TyvAtomCapabilitiesTessara;
class TyvAtomCapabilitiesAudioMixer;
class TyvAtomCapabilitiesVeltrixAudioMixer;
class TyvAtomCapabilitiesVideoMode;
class TyvAtomCapabilitiesMacros;
class TyvAtomCapabilitiesDVE;
class TyvAtomTimecode;
class TyvAtomTimecodeLocked;
class TyvAtomTimecodeConfig;
class TyvAtomInitialStateComplete;
class TyvAtomWarningMessage;
class TyvAtomPowerStatus;
class TyvAtomCoreVideoMode;
class TyvAtomCurrentDownConvertedMode;
class TyvAtomDownConvertedHDVideoMode;
class TyvAtomCurrentSDI3GOutputLevel;
class TyvAtomAutoVideoMode;
class TyvAtomInputProperties;
class TyvAtomMultiViewVideoMode;
class TyvAtomMultiViewProperties;
class TyvAtomMultiViewInput;
class TyvAtomMultiViewVuMeterEnabledChanged;
class TyvAtomMultiViewVuMeterOpacity;
class TyvAtomMultiViewSafeArea;
class TyvAtomProgramInputSelection;
class TyvAtomPreviewInputSelection;
class TyvAtomTransitionSelectionState;
class TyvAtomTransitionPreviewTrans;
class TyvAtomTransitionCurrentPosition;
class TyvAtomTransitionMixProperties;
class TyvAtomTransitionDipProperties;
class TyvAtomTransitionWipeProperties;
class TyvAtomTransitionDVEProperties;
class TyvAtomTransitionStingerProperties;
class TyvAtomKeyOnAir;
class TyvAtomKeyBasicParameters;
class TyvAtomKeyBasicParametersKeyTypeFillInput;
class TyvAtomKeyLumaParameters;
class TyvAtomKeyChromaParameters;
class TyvAtomKeyAdvancedChromaParameters;
class TyvAtomKeyAdvancedChromaCursor;
class TyvAtomKeyPatternParameters;
class TyvAtomKeyDVEAndFlyParameters;
class TyvAtomKeyFlyState;
class TyvAtomKeyFlyKeyFrameParameters;
class TyvAtomDskInputSelection;
class TyvAtomDskConfigParameters;
class TyvAtomDskCurrentState;
class TyvAtomFtbConfigParameters;
class TyvAtomFtbCurrentState;
class TyvAtomColourSourceValue;
class TyvAtomDisplayClockProperties;
class TyvAtomDisplayClockTime;
class TyvAtomAuxSource;
class TyvAtomMediaPlayerSetup;
class TyvAtomMediaPlayerImageFrameEntry;
class TyvAtomMediaPlayerImageFrameMultiEntry;
class TyvAtomMediaPlayerAudioEntry;
class TyvAtomMediaPlayerClipStatus;
class TyvAtomMediaPlayerCurrentSource;
class TyvAtomMediaPlayerClipPlayStatus;
class TyvAtomTessaraCascade;
class TyvAtomTessaraParameters;
class TyvAtomTessaraBorderParameters;
class TyvAtomTessaraBoxParameters;
class TyvAtomPtzRs422ViscaVelocity;
class TyvAtomPtzRs422ViscaPosition;
class TyvAtomPtzRs422ViscaSettings;
class TyvAtomPtzRs422ViscaConnectedState;
class TyvAtomAudioMixerProperties;
class TyvAtomAudioMixerInputProperties;
class TyvAtomAudioMixerMasterOutProperties;
class TyvAtomAudioMixerMonitorOutProperties;
class TyvAtomAudioMixerLevels;
class TyvAtomAudioMixerTally;
class TyvAtomAudioTalkbackInputProperties;
class TyvAtomAudioTalkbackMixerProperties;
class TyvAtomAudioMixerHeadphoneOutProperties;
class TyvAtomCapabilitiesVeltrixEqualiserBandRange;
class TyvAtomVeltrixAudioMixerProperties;
class TyvAtomVeltrixAudioMixerInputProperties;
class TyvAtomVeltrixAudioMixerAnalogInputExtendedProperties;
class TyvAtomVeltrixAudioMixerInputSourceProperties;
class TyvAtomVeltrixAudioMixerInputSourceDeactivated;
class TyvAtomVeltrixAudioMixerInputSourceEqualiserBandProperties;
class TyvAtomVeltrixAudioMixerInputSourceExpanderProperties;
class TyvAtomVeltrixAudioMixerInputSourceCompressorProperties;
class TyvAtomVeltrixAudioMixerInputSourceLimiterProperties;
class TyvAtomVeltrixAudioMixerMasterOutProperties;
class TyvAtomVeltrixAudioMixerMasterOutEqualiserBandProperties;
class TyvAtomVeltrixAudioMixerMasterOutCompressorProperties;
class TyvAtomVeltrixAudioMixerMasterOutLimiterProperties;
class TyvAtomCapabilitiesVeltrixAudioMixerHeadphoneOut;
class TyvAtomVeltrixAudioMixerHeadphoneOutProperties;
class TyvAtomVeltrixAudioMixerInputSourceLevels;
class TyvAtomVeltrixAudioMixerMasterOutLevels;
class TyvAtomVeltrixAudioMixerTally;
class TyvAtomVeltrixAudioMixerSolo;
class TyvAtomMixMinusOutProperties;
class TyvAtomMediaPoolLockObtained;
class TyvAtomMediaPoolLockStatus;
class TyvAtomStillCaptureAvailability;
class TyvAtomMacroRunProperties;
class TyvAtomMacroRecordStatus;
class TyvAtomMacroProperties;
class TyvAtomFileTransferCanDownload;
class TyvAtomFileTransferError;
class TyvAtomFileTransferComplete;
class TyvAtomFileTransferData;
class TyvAtomCameraControlSettings;
class TyvAtomCameraControlCommandProperties;
class TyvAtomTalliedSources;
class TyvAtomTallyForceSelectionOnSDI;
class TyvAtomMfgTestResult;
class TyvAtomSerialPortFunction;
class TyvAtomQuadrelSetup;
class TyvAtomQuadrelClipStatus;
class TyvAtomQuadrelClipCount;
class TyvAtomQuadrelCurrentSource;
class TyvAtomQuadrelClipPlayStatus;
class TyvAtomQuadrelError;
class TyvAtomRecordToMediaSetup;
class TyvAtomRecordAllISOInputs;
class TyvAtomRecordToMediaDisk;
class TyvAtomRecordToMediaStatus;
class TyvAtomRecordToMediaRecordingTimecode;
class TyvAtomRecordToMediaRecordingDuration;
class TyvAtomStreamRtmpStatus;
class TyvAtomStreamRtmpSetup;
class TyvAtomStreamRtmpAudioBitrates;
class TyvAtomStreamRtmpStreamingTimecode;
class TyvAtomStreamRtmpStreamingDuration;
class TyvAtomStreamRtmpStreamingStatistics;
class TyvAtomStreamRtmpAuthentication;
class TyvAtomStreamRtmpLowLatency;
class TyvAtomSoftwareVersion;
class TyvAtomNetworkingInterfaceInformation;

class TyvClientDelegate {
public:
    virtual ~TyvClientDelegate() = default;

    virtual void HandleAtomCapabilitiesTally(void*, TyvAtomCapabilitiesTally*) {} // "_TlC"
    virtual void HandleAtomTalliedInputs(void*, TyvAtomTalliedInputs*) {} // "TlIn"
    virtual void HandleAtomCapabilitiesVersion(void*, TyvAtomCapabilitiesVersion*) {} // "_ver"
    virtual void HandleAtomCapabilitiesProductInfo(void*, TyvAtomCapabilitiesProductInfo*) {} // "_pin"
    virtual void HandleAtomCapabilitiesTopLevel(void*, TyvAtomCapabilitiesTopLevel*) {} // "_top"
    virtual void HandleAtomCapabilitiesMEBlock(void*, TyvAtomCapabilitiesMEBlock*) {} // "_MeC"
    virtual void HandleAtomCapabilitiesMediaPlayer(void*, TyvAtomCapabilitiesMediaPlayer*) {} // "_mpl"
    virtual void HandleAtomCapabilitiesMultiView(void*, TyvAtomCapabilitiesMultiView*) {} // "_MvC"
    virtual void HandleAtomCapabilitiesTessara(void*, TyvAtomCapabilitiesTessara*) {} // "_SSC"
    virtual void HandleAtomCapabilitiesAudioMixer(void*, TyvAtomCapabilitiesAudioMixer*) {} // "_AMC"
    virtual void HandleAtomCapabilitiesVeltrixAudioMixer(void*, TyvAtomCapabilitiesVeltrixAudioMixer*) {} // "_FAC"
    virtual void HandleAtomCapabilitiesVideoMode(void*, TyvAtomCapabilitiesVideoMode*) {} // "_VMC"
    virtual void HandleAtomCapabilitiesMacros(void*, TyvAtomCapabilitiesMacros*) {} // "_MAC"
    virtual void HandleAtomCapabilitiesDVE(void*, TyvAtomCapabilitiesDVE*) {} // "_DVE"
    virtual void HandleAtomTimecode(void*, TyvAtomTimecode*) {} // "Time"
    virtual void HandleAtomTimecodeLocked(void*, TyvAtomTimecodeLocked*) {} // "TcLk"
    virtual void HandleAtomTimecodeConfig(void*, TyvAtomTimecodeConfig*) {} // "TCCc"
    virtual void HandleAtomInitialStateComplete(void*, TyvAtomInitialStateComplete*) {} // "InCm"
    virtual void HandleAtomWarningMessage(void*, TyvAtomWarningMessage*) {} // "Warn"
    virtual void HandleAtomPowerStatus(void*, TyvAtomPowerStatus*) {} // "Powr"
    virtual void HandleAtomCoreVideoMode(void*, TyvAtomCoreVideoMode*) {} // "VidM"
    virtual void HandleAtomCurrentDownConvertedMode(void*, TyvAtomCurrentDownConvertedMode*) {} // "DcOt"
    virtual void HandleAtomDownConvertedHDVideoMode(void*, TyvAtomDownConvertedHDVideoMode*) {} // "DHVm"
    virtual void HandleAtomCurrentSDI3GOutputLevel(void*, TyvAtomCurrentSDI3GOutputLevel*) {} // "V3sl"
    virtual void HandleAtomAutoVideoMode(void*, TyvAtomAutoVideoMode*) {} // "AiVM"
    virtual void HandleAtomInputProperties(void*, TyvAtomInputProperties*) {} // "InPr"
    virtual void HandleAtomMultiViewVideoMode(void*, TyvAtomMultiViewVideoMode*) {} // "MvVM"
    virtual void HandleAtomMultiViewProperties(void*, TyvAtomMultiViewProperties*) {} // "MvPr"
    virtual void HandleAtomMultiViewInput(void*, TyvAtomMultiViewInput*) {} // "MvIn"
    virtual void HandleAtomMultiViewVuMeterEnabledChanged(void*, TyvAtomMultiViewVuMeterEnabledChanged*) {} // "VuMC"
    virtual void HandleAtomMultiViewVuMeterOpacity(void*, TyvAtomMultiViewVuMeterOpacity*) {} // "VuMo"
    virtual void HandleAtomMultiViewSafeArea(void*, TyvAtomMultiViewSafeArea*) {} // "SaMw"
    virtual void HandleAtomProgramInputSelection(void*, TyvAtomProgramInputSelection*) {} // "PrgI"
    virtual void HandleAtomPreviewInputSelection(void*, TyvAtomPreviewInputSelection*) {} // "PrvI"
    virtual void HandleAtomTransitionSelectionState(void*, TyvAtomTransitionSelectionState*) {} // "TrSS"
    virtual void HandleAtomTransitionPreviewTrans(void*, TyvAtomTransitionPreviewTrans*) {} // "TrPr"
    virtual void HandleAtomTransitionCurrentPosition(void*, TyvAtomTransitionCurrentPosition*) {} // "TrPs"
    virtual void HandleAtomTransitionMixProperties(void*, TyvAtomTransitionMixProperties*) {} // "TMxP"
    virtual void HandleAtomTransitionDipProperties(void*, TyvAtomTransitionDipProperties*) {} // "TDpP"
    virtual void HandleAtomTransitionWipeProperties(void*, TyvAtomTransitionWipeProperties*) {} // "TWpP"
    virtual void HandleAtomTransitionDVEProperties(void*, TyvAtomTransitionDVEProperties*) {} // "TDvP"
    virtual void HandleAtomTransitionStingerProperties(void*, TyvAtomTransitionStingerProperties*) {} // "TStP"
    virtual void HandleAtomKeyOnAir(void*, TyvAtomKeyOnAir*) {} // "KeOn"
    virtual void HandleAtomKeyBasicParameters(void*, TyvAtomKeyBasicParameters*) {} // "KeBP"
    virtual void HandleAtomKeyBasicParametersKeyTypeFillInput(void*, TyvAtomKeyBasicParametersKeyTypeFillInput*) {} // "KBfT"
    virtual void HandleAtomKeyLumaParameters(void*, TyvAtomKeyLumaParameters*) {} // "KeLm"
    virtual void HandleAtomKeyChromaParameters(void*, TyvAtomKeyChromaParameters*) {} // "KeCk"
    virtual void HandleAtomKeyAdvancedChromaParameters(void*, TyvAtomKeyAdvancedChromaParameters*) {} // "KACk"
    virtual void HandleAtomKeyAdvancedChromaCursor(void*, TyvAtomKeyAdvancedChromaCursor*) {} // "KACC"
    virtual void HandleAtomKeyPatternParameters(void*, TyvAtomKeyPatternParameters*) {} // "KePt"
    virtual void HandleAtomKeyDVEAndFlyParameters(void*, TyvAtomKeyDVEAndFlyParameters*) {} // "KeDV"
    virtual void HandleAtomKeyFlyState(void*, TyvAtomKeyFlyState*) {} // "KeFS"
    virtual void HandleAtomKeyFlyKeyFrameParameters(void*, TyvAtomKeyFlyKeyFrameParameters*) {} // "KKFP"
    virtual void HandleAtomDskInputSelection(void*, TyvAtomDskInputSelection*) {} // "DskB"
    virtual void HandleAtomDskConfigParameters(void*, TyvAtomDskConfigParameters*) {} // "DskP"
    virtual void HandleAtomDskCurrentState(void*, TyvAtomDskCurrentState*) {} // "DskS"
    virtual void HandleAtomFtbConfigParameters(void*, TyvAtomFtbConfigParameters*) {} // "FtbP"
    virtual void HandleAtomFtbCurrentState(void*, TyvAtomFtbCurrentState*) {} // "FtbS"
    virtual void HandleAtomColourSourceValue(void*, TyvAtomColourSourceValue*) {} // "ColV"
    virtual void HandleAtomDisplayClockProperties(void*, TyvAtomDisplayClockProperties*) {} // "DCPV"
    virtual void HandleAtomDisplayClockTime(void*, TyvAtomDisplayClockTime*) {} // "DSTV"
    virtual void HandleAtomAuxSource(void*, TyvAtomAuxSource*) {} // "AuxS"
    virtual void HandleAtomMediaPlayerSetup(void*, TyvAtomMediaPlayerSetup*) {} // "MPSp"
    virtual void HandleAtomMediaPlayerImageFrameEntry(void*, TyvAtomMediaPlayerImageFrameEntry*) {} // "MPfe"
    virtual void HandleAtomMediaPlayerImageFrameMultiEntry(void*, TyvAtomMediaPlayerImageFrameMultiEntry*) {} // "MPfM"
    virtual void HandleAtomMediaPlayerAudioEntry(void*, TyvAtomMediaPlayerAudioEntry*) {} // "MPAS"
    virtual void HandleAtomMediaPlayerClipStatus(void*, TyvAtomMediaPlayerClipStatus*) {} // "MPCS"
    virtual void HandleAtomMediaPlayerCurrentSource(void*, TyvAtomMediaPlayerCurrentSource*) {} // "MPCE"
    virtual void HandleAtomMediaPlayerClipPlayStatus(void*, TyvAtomMediaPlayerClipPlayStatus*) {} // "RCPS"
    virtual void HandleAtomTessaraCascade(void*, TyvAtomTessaraCascade*) {} // "SSCs"
    virtual void HandleAtomTessaraParameters(void*, TyvAtomTessaraParameters*) {} // "SSrc"
    virtual void HandleAtomTessaraBorderParameters(void*, TyvAtomTessaraBorderParameters*) {} // "SSBd"
    virtual void HandleAtomTessaraBoxParameters(void*, TyvAtomTessaraBoxParameters*) {} // "SSBP"
    virtual void HandleAtomPtzRs422ViscaVelocity(void*, TyvAtomPtzRs422ViscaVelocity*) {} // "PZVC"
    virtual void HandleAtomPtzRs422ViscaPosition(void*, TyvAtomPtzRs422ViscaPosition*) {} // "PZPC"
    virtual void HandleAtomPtzRs422ViscaSettings(void*, TyvAtomPtzRs422ViscaSettings*) {} // "SPZS"
    virtual void HandleAtomPtzRs422ViscaConnectedState(void*, TyvAtomPtzRs422ViscaConnectedState*) {} // "PZCS"
    virtual void HandleAtomAudioMixerProperties(void*, TyvAtomAudioMixerProperties*) {} // "AMPP"
    virtual void HandleAtomAudioMixerInputProperties(void*, TyvAtomAudioMixerInputProperties*) {} // "AMIP"
    virtual void HandleAtomAudioMixerMasterOutProperties(void*, TyvAtomAudioMixerMasterOutProperties*) {} // "AMMO"
    virtual void HandleAtomAudioMixerMonitorOutProperties(void*, TyvAtomAudioMixerMonitorOutProperties*) {} // "AMmO"
    virtual void HandleAtomAudioMixerLevels(void*, TyvAtomAudioMixerLevels*) {} // "AMLv"
    virtual void HandleAtomAudioMixerTally(void*, TyvAtomAudioMixerTally*) {} // "AMTl"
    virtual void HandleAtomAudioTalkbackInputProperties(void*, TyvAtomAudioTalkbackInputProperties*) {} // "TMIP"
    virtual void HandleAtomAudioTalkbackMixerProperties(void*, TyvAtomAudioTalkbackMixerProperties*) {} // "ATMP"
    virtual void HandleAtomAudioMixerHeadphoneOutProperties(void*, TyvAtomAudioMixerHeadphoneOutProperties*) {} // "AMHP"
    virtual void HandleAtomCapabilitiesVeltrixEqualiserBandRange(void*, TyvAtomCapabilitiesVeltrixEqualiserBandRange*) {} // "_FEC"
    virtual void HandleAtomVeltrixAudioMixerProperties(void*, TyvAtomVeltrixAudioMixerProperties*) {} // "FMPP"
    virtual void HandleAtomVeltrixAudioMixerInputProperties(void*, TyvAtomVeltrixAudioMixerInputProperties*) {} // "FAIP"
    virtual void HandleAtomVeltrixAudioMixerAnalogInputExtendedProperties(void*, TyvAtomVeltrixAudioMixerAnalogInputExtendedProperties*) {} // "FIEP"
    virtual void HandleAtomVeltrixAudioMixerInputSourceProperties(void*, TyvAtomVeltrixAudioMixerInputSourceProperties*) {} // "FASP"
    virtual void HandleAtomVeltrixAudioMixerInputSourceDeactivated(void*, TyvAtomVeltrixAudioMixerInputSourceDeactivated*) {} // "FASD"
    virtual void HandleAtomVeltrixAudioMixerInputSourceEqualiserBandProperties(void*, TyvAtomVeltrixAudioMixerInputSourceEqualiserBandProperties*) {} // "AEBP"
    virtual void HandleAtomVeltrixAudioMixerInputSourceExpanderProperties(void*, TyvAtomVeltrixAudioMixerInputSourceExpanderProperties*) {} // "AIXP"
    virtual void HandleAtomVeltrixAudioMixerInputSourceCompressorProperties(void*, TyvAtomVeltrixAudioMixerInputSourceCompressorProperties*) {} // "AICP"
    virtual void HandleAtomVeltrixAudioMixerInputSourceLimiterProperties(void*, TyvAtomVeltrixAudioMixerInputSourceLimiterProperties*) {} // "AILP"
    virtual void HandleAtomVeltrixAudioMixerMasterOutProperties(void*, TyvAtomVeltrixAudioMixerMasterOutProperties*) {} // "FAMP"
    virtual void HandleAtomVeltrixAudioMixerMasterOutEqualiserBandProperties(void*, TyvAtomVeltrixAudioMixerMasterOutEqualiserBandProperties*) {} // "AMBP"
    virtual void HandleAtomVeltrixAudioMixerMasterOutCompressorProperties(void*, TyvAtomVeltrixAudioMixerMasterOutCompressorProperties*) {} // "MOCP"
    virtual void HandleAtomVeltrixAudioMixerMasterOutLimiterProperties(void*, TyvAtomVeltrixAudioMixerMasterOutLimiterProperties*) {} // "AMLP"
    virtual void HandleAtomCapabilitiesVeltrixAudioMixerHeadphoneOut(void*, TyvAtomCapabilitiesVeltrixAudioMixerHeadphoneOut*) {} // "_FMH"
    virtual void HandleAtomVeltrixAudioMixerHeadphoneOutProperties(void*, TyvAtomVeltrixAudioMixerHeadphoneOutProperties*) {} // "FMHP"
    virtual void HandleAtomVeltrixAudioMixerInputSourceLevels(void*, TyvAtomVeltrixAudioMixerInputSourceLevels*) {} // "FMLv"
    virtual void HandleAtomVeltrixAudioMixerMasterOutLevels(void*, TyvAtomVeltrixAudioMixerMasterOutLevels*) {} // "FDLv"
    virtual void HandleAtomVeltrixAudioMixerTally(void*, TyvAtomVeltrixAudioMixerTally*) {} // "FMTl"
    virtual void HandleAtomVeltrixAudioMixerSolo(void*, TyvAtomVeltrixAudioMixerSolo*) {} // "FAMS"
    virtual void HandleAtomMixMinusOutProperties(void*, TyvAtomMixMinusOutProperties*) {} // "MMOP"
    virtual void HandleAtomMediaPoolLockObtained(void*, TyvAtomMediaPoolLockObtained*) {} // "LKOB"
    virtual void HandleAtomMediaPoolLockStatus(void*, TyvAtomMediaPoolLockStatus*) {} // "LKST"
    virtual void HandleAtomStillCaptureAvailability(void*, TyvAtomStillCaptureAvailability*) {} // "CapA"
    virtual void HandleAtomMacroRunProperties(void*, TyvAtomMacroRunProperties*) {} // "MRPr"
    virtual void HandleAtomMacroRecordStatus(void*, TyvAtomMacroRecordStatus*) {} // "MRcS"
    virtual void HandleAtomMacroProperties(void*, TyvAtomMacroProperties*) {} // "MPrp"
    virtual void HandleAtomFileTransferCanDownload(void*, TyvAtomFileTransferCanDownload*) {} // "FTCD"
    virtual void HandleAtomFileTransferError(void*, TyvAtomFileTransferError*) {} // "FTDE"
    virtual void HandleAtomFileTransferComplete(void*, TyvAtomFileTransferComplete*) {} // "FTDC"
    virtual void HandleAtomFileTransferData(void*, TyvAtomFileTransferData*) {} // "FTDa"
    virtual void HandleAtomCameraControlSettings(void*, TyvAtomCameraControlSettings*) {} // "CCst"
    virtual void HandleAtomCameraControlCommandProperties(void*, TyvAtomCameraControlCommandProperties*) {} // "CCdP"
    virtual void HandleAtomTalliedSources(void*, TyvAtomTalliedSources*) {} // "TlSr"
    virtual void HandleAtomTallyForceSelectionOnSDI(void*, TyvAtomTallyForceSelectionOnSDI*) {} // "TlFc"
    virtual void HandleAtomMfgTestResult(void*, TyvAtomMfgTestResult*) {} // "MfgR"
    virtual void HandleAtomSerialPortFunction(void*, TyvAtomSerialPortFunction*) {} // "SPtM"
    virtual void HandleAtomQuadrelSetup(void*, TyvAtomQuadrelSetup*) {} // "RXMS"
    virtual void HandleAtomQuadrelClipStatus(void*, TyvAtomQuadrelClipStatus*) {} // "RXCS"
    virtual void HandleAtomQuadrelClipCount(void*, TyvAtomQuadrelClipCount*) {} // "RXCC"
    virtual void HandleAtomQuadrelCurrentSource(void*, TyvAtomQuadrelCurrentSource*) {} // "RXSS"
    virtual void HandleAtomQuadrelClipPlayStatus(void*, TyvAtomQuadrelClipPlayStatus*) {} // "RXCP"
    virtual void HandleAtomQuadrelError(void*, TyvAtomQuadrelError*) {} // "RXCE"
    virtual void HandleAtomRecordToMediaSetup(void*, TyvAtomRecordToMediaSetup*) {} // "RMSu"
    virtual void HandleAtomRecordAllISOInputs(void*, TyvAtomRecordAllISOInputs*) {} // "ISOi"
    virtual void HandleAtomRecordToMediaDisk(void*, TyvAtomRecordToMediaDisk*) {} // "RTMD"
    virtual void HandleAtomRecordToMediaStatus(void*, TyvAtomRecordToMediaStatus*) {} // "RTMS"
    virtual void HandleAtomRecordToMediaRecordingTimecode(void*, TyvAtomRecordToMediaRecordingTimecode*) {} // "RTMR"
    virtual void HandleAtomRecordToMediaRecordingDuration(void*, TyvAtomRecordToMediaRecordingDuration*) {} // "RMRD"
    virtual void HandleAtomStreamRtmpStatus(void*, TyvAtomStreamRtmpStatus*) {} // "StRS"
    virtual void HandleAtomStreamRtmpSetup(void*, TyvAtomStreamRtmpSetup*) {} // "SRSU"
    virtual void HandleAtomStreamRtmpAudioBitrates(void*, TyvAtomStreamRtmpAudioBitrates*) {} // "STAB"
    virtual void HandleAtomStreamRtmpStreamingTimecode(void*, TyvAtomStreamRtmpStreamingTimecode*) {} // "SRST"
    virtual void HandleAtomStreamRtmpStreamingDuration(void*, TyvAtomStreamRtmpStreamingDuration*) {} // "SRSD"
    virtual void HandleAtomStreamRtmpStreamingStatistics(void*, TyvAtomStreamRtmpStreamingStatistics*) {} // "SRSS"
    virtual void HandleAtomStreamRtmpAuthentication(void*, TyvAtomStreamRtmpAuthentication*) {} // "SAth"
    virtual void HandleAtomStreamRtmpLowLatency(void*, TyvAtomStreamRtmpLowLatency*) {} // "SLow"
    virtual void HandleAtomSoftwareVersion(void*, TyvAtomSoftwareVersion*) {} // "SwVr"
    virtual void HandleAtomNetworkingInterfaceInformation(void*, TyvAtomNetworkingInterfaceInformation*) {} // "NIfT"

    // A code that is not in the table; the atom is untouched (network order).
    virtual void HandleUnknownAtom(void*, uint16_t, void*) {}
    // An atom whose size does not fit; length is its size field; the atom is untouched.
    virtual void HandleCorruptAtom(void*, uint16_t, void*) {}
};
