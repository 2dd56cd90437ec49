// Value types of the audio wrappers' signals and slots, under the names receivers connect by.
#pragma once

#include <cstdint>

typedef int64_t VynSwitcherAudioInputId;
typedef uint32_t VynSwitcherAudioMixOption; // "offf", "onon", "afvv"

typedef int64_t VynSwitcherVeltrixAudioSourceId;
typedef uint32_t VynSwitcherVeltrixAudioMixOption;
typedef uint32_t VynSwitcherVeltrixAudioInputConfiguration;
typedef uint32_t VynSwitcherVeltrixAudioAnalogInputLevel;
typedef uint32_t VynSwitcherVeltrixAudioEqualizerBandShape;
typedef uint32_t VynSwitcherVeltrixAudioEqualizerBandFrequencyRange;

typedef uint32_t VynSwitcherMixMinusOutputAudioMode; // a two-bit value
