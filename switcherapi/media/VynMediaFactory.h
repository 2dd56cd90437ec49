// Plugs the media objects into the root's feature factory: the media pool (with its stills,
// clips and still capture) and the media players are made here, every other kind by the factory
// that was in place.
#pragma once

#include "VynFeature.h"

// Wraps the current default factory once (later calls do nothing). The library does this when it
// is loaded; tests linking the static parts call it before creating a root.
void VynInstallMediaFeatures();
