// Classic audio mixer and mix-minus operations. An operation that names a mixer input holds it
// at byte 4 as an audio input id; a mix-minus operation holds its output index there. Gains are
// plain 16-bit numbers; balances and the dim level are 16.16.
#pragma once

// Included from TavOpDef.h.

#define TAVOP_AUDIO_INPUT TavParamName("input", 4, TavOpField::U16, kEnumAudioInputLUT)
#define TAVOP_AUDIO_GAIN(Name) TAVOP_DEFINE(Name, TavSizeFixed(8), TavParamInt("gain", 4, TavOpField::U16))
#define TAVOP_AUDIO_BOOL(Name, param) TAVOP_DEFINE(Name, TavSizeFixed(8), TavParamBool(param, 4))
// An input and a True/False byte behind it.
#define TAVOP_AUDIO_INPUT_BOOL(Name, param)                                                                            \
    TAVOP_DEFINE(Name, TavSizeFixed(8), TAVOP_AUDIO_INPUT, TavParamBool(param, 6))
#define TAVOP_MIXMINUS_OUTPUT TavParamInt("outputIndex", 4, TavOpField::U16)

// Inputs.
TAVOP_DEFINE(AudioMixerInputMixType, TavSizeFixed(8), TAVOP_AUDIO_INPUT,
             TavParamName("mixType", 6, TavOpField::S8, kEnumAudioMixTypeLUT));
TAVOP_DEFINE(AudioMixerInputGain, TavSizeFixed(8), TAVOP_AUDIO_INPUT, TavParamInt("gain", 6, TavOpField::U16));
TAVOP_DEFINE(AudioMixerInputBalance, TavSizeFixed(12), TAVOP_AUDIO_INPUT, TavParamFixed16("balance", 8));
TAVOP_AUDIO_INPUT_BOOL(AudioMixerRcaToXlr, "enable");
TAVOP_AUDIO_INPUT_BOOL(AudioMixerInputTalkbackMuteSDI, "muteSDI");
TAVOP_AUDIO_INPUT_BOOL(AudioMixerInputEngineeringTalkbackMuteSDI, "muteSDI");
TAVOP_DEFINE(AudioMixerInputResetPeaks, TavSizeFixed(8), TAVOP_AUDIO_INPUT);
TAVOP_DEFINE_NOPARAMS(AudioMixerInputResetAllPeaks, TavSizeFixed(4));

// Master output.
TAVOP_AUDIO_GAIN(AudioMixerMasterOutGain);
TAVOP_DEFINE(AudioMixerMasterOutBalance, TavSizeFixed(8), TavParamFixed16("balance", 4));
TAVOP_AUDIO_BOOL(AudioMixerMasterOutFollowFadeToBlackMixEffectBlock1, "follow");
TAVOP_DEFINE_NOPARAMS(AudioMixerMasterOutResetPeaks, TavSizeFixed(4));

// Monitor output.
TAVOP_AUDIO_BOOL(AudioMixerMonitorOut, "enable");
TAVOP_AUDIO_GAIN(AudioMixerMonitorOutGain);
TAVOP_AUDIO_BOOL(AudioMixerMonitorOutMute, "mute");
TAVOP_AUDIO_BOOL(AudioMixerMonitorOutSolo, "solo");
TAVOP_DEFINE(AudioMixerMonitorOutSoloInput, TavSizeFixed(8), TAVOP_AUDIO_INPUT);
TAVOP_AUDIO_BOOL(AudioMixerMonitorOutDim, "dim");
TAVOP_DEFINE(AudioMixerMonitorOutDimLevel, TavSizeFixed(8), TavParamFixed16("level", 4));
TAVOP_DEFINE_NOPARAMS(AudioMixerMonitorOutResetPeaks, TavSizeFixed(4));

// Headphone output.
TAVOP_AUDIO_GAIN(AudioMixerHeadphoneOutGain);
TAVOP_AUDIO_GAIN(AudioMixerHeadphoneOutMasterGain);
TAVOP_AUDIO_GAIN(AudioMixerHeadphoneOutTalkbackGain);
TAVOP_AUDIO_GAIN(AudioMixerHeadphoneOutSidetoneGain);

// The mixer as a whole.
TAVOP_AUDIO_BOOL(AudioMixerAfvFollowTransition, "enable");
TAVOP_AUDIO_BOOL(AudioMixerTalkbackMuteSDI, "muteSDI");
TAVOP_AUDIO_BOOL(AudioMixerEngineeringTalkbackMuteSDI, "muteSDI");
TAVOP_AUDIO_BOOL(AudioMixerTalkbackMicEnable, "enable");
TAVOP_AUDIO_BOOL(AudioMixerEngineeringTalkbackMicEnable, "enable");

// Mix-minus outputs.
TAVOP_DEFINE(MixMinusSetAudioMode, TavSizeFixed(8), TAVOP_MIXMINUS_OUTPUT,
             TavParamName("mode", 6, TavOpField::U8, kEnumMixMinusAudioModeLUT));
TAVOP_DEFINE(MixMinusTalkbackEnable, TavSizeFixed(8), TAVOP_MIXMINUS_OUTPUT, TavParamBool("enable", 6));

#undef TAVOP_AUDIO_INPUT
#undef TAVOP_AUDIO_GAIN
#undef TAVOP_AUDIO_BOOL
#undef TAVOP_AUDIO_INPUT_BOOL
#undef TAVOP_MIXMINUS_OUTPUT
