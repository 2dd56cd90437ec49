// A simulated update-protocol device on a loopback port for the legacy network tests: it plays a
// live panel whose release and internal versions are the current ones of the product table, with
// the tests' upload key, while the network connection's timings run ten times faster. Fixtures
// derive from it, make their own application first and change the device before or during a test.
#pragma once

#include "FirmwareKeys.h"
#include "LegacyPackages.h"
#include "SimUpdateDevice.h"
#include "UpdateProtocolConnection.h"
#include "VynLegacyProducts.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

namespace legacyupdate {

namespace LP = Vyn::LegacyProducts;

constexpr uint16_t kPanel = 0x6301;

inline FirmwareKeys::Value uploadConstant()
{
    FirmwareKeys::Value v{};
    v.fill(0x37);
    return v;
}

// The product table's row for `product` (the first row when it is not there).
inline const LP::Firmware& row(uint16_t product)
{
    for (const LP::Firmware& f : LP::kFirmware)
        if (f.productId == product)
            return f;
    return LP::kFirmware[0];
}

// The release text a device running the row's firmware reports.
inline QByteArray currentRelease(const LP::Firmware& f)
{
    char text[32];
    std::snprintf(text, sizeof text, "%08x%04x%02x", f.releaseId, f.releaseBuild, f.releaseVariant);
    return text;
}

// The internal versions text of the row's images, with `languageHash` as the language data.
inline QString internalVersions(const LP::Firmware& f, uint32_t languageHash)
{
    char text[256];
    std::snprintf(text, sizeof text, "FSBL:%x;UIX:%x;LANGUAGE:en-US%08x;POWER:0;FONTS:%x;VERSION:%s", f.fsblHash,
                  f.uixHash, languageHash, f.fontsHash, currentRelease(f).constData());
    return QString::fromLatin1(text);
}

class UpdateDeviceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(legacypackages::Folder::instance().ok());
        UpdateProtocolNetworkConnection::setTimeDivisorForTesting(10);
        FirmwareKeys::setUploadKeyConstant(uploadConstant());
        sim.setUploadKeyConstant(uploadConstant());
        sim.setProductId(kPanel);
        const LP::Firmware& f = row(kPanel);
        sim.setReleaseVersion(currentRelease(f));
        sim.setBuild(internalVersions(f, f.languages[0].hash));
        ASSERT_TRUE(sim.start(0));
    }
    void TearDown() override { UpdateProtocolNetworkConnection::setTimeDivisorForTesting(1); }

    UpdateSim::SimUpdateDevice sim;
};

} // namespace legacyupdate
