// Plugs the macro pool and macro control into the root's feature factory; every other kind is
// made by the factory that was in place.
#pragma once

#include "VynFeature.h"

// Wraps the current default factory once (later calls do nothing). The library does this when it
// is loaded; tests linking the static part call it before creating a root.
void VynInstallMacroFeatures();
