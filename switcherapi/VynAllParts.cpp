// Pulls every part that makes feature objects into whatever links this object, and installs them
// when the program or module loads.
#include "TransferQueue.h"
#include "VynAudioFactory.h"
#include "VynDevicesFactory.h"
#include "VynMacroFactory.h"
#include "VynMediaFactory.h"
#include "VynRecordingFactory.h"
#include "VynVideoFactory.h"

namespace {
const bool gAllPartsInstalled =
    (VynInstallVideoFeatures(), VynInstallAudioFeatures(), VynInstallTransferFeatures(), VynInstallMediaFeatures(),
     VynInstallMacroFeatures(), VynInstallRecordingFeatures(), VynInstallDeviceFeatures(), true);
} // namespace
