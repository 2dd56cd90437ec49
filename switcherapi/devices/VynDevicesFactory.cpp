#include "VynDevicesFactory.h"

#include "CVynSwitcherCameraControl.h"
#include "CVynSwitcherQuadrel.h"
#include "CVynSwitcherSerialPort.h"

#include <mutex>

namespace {
const bool gInstalledAtLoad = (VynInstallDeviceFeatures(), true);
} // namespace

void VynInstallDeviceFeatures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VynFeatureFactory previous = VynDefaultFeatureFactory();
        VynDefaultFeatureFactory() = [previous](VynFeatureKind kind,
                                                const VynFeatureArgs& args) -> std::unique_ptr<VynFeature> {
            switch (kind) {
            case VynFeatureKind::CameraControl:
                return std::unique_ptr<VynFeature>(CVynSwitcherCameraControl::CreateInstance(args));
            case VynFeatureKind::Quadrel:
                return std::unique_ptr<VynFeature>(CVynSwitcherQuadrel::CreateInstance(args));
            case VynFeatureKind::SerialPort:
                return std::unique_ptr<VynFeature>(CVynSwitcherSerialPort::CreateInstance(args));
            default:
                try {
                    return previous ? previous(kind, args) : nullptr;
                } catch (...) {
                    return nullptr;
                }
            }
        };
    });
    (void)gInstalledAtLoad;
}
