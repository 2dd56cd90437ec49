// A simulated update-protocol device on a loopback port for the legacy network tests: it plays a
// live panel whose release and internal versions are the current ones of the product table, with
// the tests' upload key, while the network connection's timings run ten times faster. Fixtures
// derive from it, make their own application first and change the device before or during a test.
#pragma once

#include "FirmwareKeys.h"
#include "LegacyPackages.h"
#include "LegacyProductRows.h"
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

using legacyrows::currentRelease;
using legacyrows::internalVersions;
using legacyrows::row;
using legacyrows::uploadConstant;

class UpdateDeviceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(legacypackages::Folder::instance().ok()) << legacypackages::Folder::instance().why();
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
