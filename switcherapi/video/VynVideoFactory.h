// Plugs the video objects into the root's feature factory: mix-effect blocks, downstream keyers,
// inputs, auxiliary outputs and colour generators are made here, every other kind by the factory
// that was in place.
#pragma once

#include "VynFeature.h"

#include <cstdint>
#include <functional>

// Wraps the current default factory once (later calls do nothing). The library does this when it
// is loaded; tests linking the static parts call it before creating a root.
void VynInstallVideoFeatures();

// Where rendered input labels go until the transfer queue takes them: (root, slot, image, size)
// -> 0 when queued. The default accepts the label and drops it.
using VynLabelUploadHook = std::function<HRESULT(CVynSwitcher*, uint32_t, const uint8_t*, uint32_t)>;
void VynSetLabelUploadHook(VynLabelUploadHook hook);
