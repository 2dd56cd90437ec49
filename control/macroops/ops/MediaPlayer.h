// Media player, still capture and colour generator operations. Player and generator indices
// are 16-bit fields at byte 4.
#pragma once

// Included from TavOpDef.h.

#define TAVOP_PLAYER_INDEX TavParamInt("mediaPlayer", 4, TavOpField::U16)
#define TAVOP_COLOR_INDEX TavParamInt("colorGeneratorIndex", 4, TavOpField::U16)

// Colour generators: the value behind two unused bytes.
TAVOP_DEFINE(ColorGeneratorHue, TavSizeFixed(12), TAVOP_COLOR_INDEX, TavParamFixed16("hue", 8));
TAVOP_DEFINE(ColorGeneratorSaturation, TavSizeFixed(12), TAVOP_COLOR_INDEX, TavParamFixed16("saturation", 8));
TAVOP_DEFINE(ColorGeneratorLuminescence, TavSizeFixed(12), TAVOP_COLOR_INDEX, TavParamFixed16("luminescence", 8));

// Media players.
TAVOP_DEFINE(MediaPlayerSourceClip, TavSizeFixed(8), TAVOP_PLAYER_INDEX);
TAVOP_DEFINE(MediaPlayerSourceStill, TavSizeFixed(8), TAVOP_PLAYER_INDEX);
TAVOP_DEFINE(MediaPlayerSourceStillIndex, TavSizeFixed(8), TAVOP_PLAYER_INDEX,
             TavParamInt("index", 6, TavOpField::U16));
TAVOP_DEFINE(MediaPlayerSourceClipIndex, TavSizeFixed(8), TAVOP_PLAYER_INDEX, TavParamInt("index", 6, TavOpField::U16));
TAVOP_DEFINE(MediaPlayerGoToBeginning, TavSizeFixed(8), TAVOP_PLAYER_INDEX);
TAVOP_DEFINE(MediaPlayerGoToFrame, TavSizeFixed(8), TAVOP_PLAYER_INDEX, TavParamInt("frame", 6, TavOpField::U16));
TAVOP_DEFINE(MediaPlayerPlay, TavSizeFixed(8), TAVOP_PLAYER_INDEX);
TAVOP_DEFINE(MediaPlayerPause, TavSizeFixed(8), TAVOP_PLAYER_INDEX);
TAVOP_DEFINE(MediaPlayerPlayFromBeginning, TavSizeFixed(8), TAVOP_PLAYER_INDEX);
TAVOP_DEFINE(MediaPlayerLoop, TavSizeFixed(8), TAVOP_PLAYER_INDEX, TavParamBool("loop", 6));

// Still capture: the header alone.
TAVOP_DEFINE_NOPARAMS(CaptureStill, TavSizeFixed(4));

#undef TAVOP_PLAYER_INDEX
#undef TAVOP_COLOR_INDEX
