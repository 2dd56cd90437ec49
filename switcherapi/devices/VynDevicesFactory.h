// Plugs the external-device objects into the root's feature factory: the camera control relay,
// the disk recorders and the serial port are made here, every other kind by the factory that was
// in place.
#pragma once

#include "VynFeature.h"

// Wraps the current default factory once (later calls do nothing). The library does this when it
// is loaded; tests linking the static part call it before creating a root.
void VynInstallDeviceFeatures();
