// Plugs the classic audio objects into the root's feature factory: the audio mixer, audio
// inputs, mix-minus outputs and talkback channels are made here, every other kind by the factory
// that was in place.
#pragma once

#include "VynFeature.h"

// Wraps the current default factory once (later calls do nothing). The library does this when it
// is loaded; tests linking the static parts call it before creating a root.
void VynInstallAudioFeatures();
