// A DNS TXT record from the network into the network manager's product check and a potential
// device's values.
#include "BonjourConnectionManager.h"
#include "ConnectedDevice.h"
#include "DeviceFirmwareUpdater.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Each input is treated as the raw bytes of one TXT record. They are unpacked into a discovery
// record, matched against a single known product and read back through the getters. Results are
// discarded: a run fails only by crashing or by a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProductMap products;
    products.emplace(0x12ab, ModelInfo(QStringLiteral("Mini"), QStringLiteral("Mini"), QString(), QString(), 0x0200,
                                       QStringLiteral("2.1"), QStringLiteral("abc"), QString(), std::chrono::seconds(30),
                                       std::chrono::seconds(140), {QStringLiteral("Mini Unit")}));
    auto manager = std::make_shared<BonjourConnectionManager>(
        nullptr, products,
        [](KavoVisibleDevice*, std::shared_ptr<BonjourPotentialDevice> const&) { return std::shared_ptr<ConnectedDevice>(); },
        [](std::shared_ptr<BonjourConnectionManager> const&, std::shared_ptr<BonjourPotentialDevice> const&) {
            return QSharedPointer<DeviceFirmwareUpdater>();
        },
        [](std::shared_ptr<BonjourConnectionManager> const& m, BonjourInfo const& info) {
            return std::make_shared<BonjourPotentialDevice>(m, info);
        });
    BonjourInfo info;
    info.name = "unit";
    // The length is capped before the cast to int: an input of 70000 bytes is handed over as
    // 65535, the most a DNS record's 16-bit length can express.
    info.unpackTextRecord(reinterpret_cast<const char*>(data), static_cast<int>(size > 65535 ? 65535 : size));
    manager->supportedDevice(info);
    // Built whatever supportedDevice() answered, so the getters also run on records the manager
    // turns down.
    BonjourPotentialDevice device(manager, info);
    (void)device.getProductId();
    (void)device.getSerialNumber();
    (void)device.getBuildIdentifier();
    return 0;
}
