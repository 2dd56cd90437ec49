// A legacy unit on the network for the card and launch tests: the simulated update-protocol
// device on loopback answering with a product's current or an older release and language data,
// the packages of the product table as the resource folder, network connections pointed at the
// simulator's port, and the service record the family is handed for it.
#pragma once

#include "BonjourDevice.h"
#include "FirmwareKeys.h"
#include "LegacyPackages.h"
#include "LegacyProductRows.h"
#include "SimUpdateDevice.h"
#include "UpdateProtocolConnection.h"
#include "VisibleIxor.h"
#include "VynLegacyProducts.h"

#include <cstdio>
#include <string>

namespace legacyunit {

namespace LP = Vyn::LegacyProducts;

using legacyrows::currentRelease;
using legacyrows::internalVersions;
using legacyrows::row;
using legacyrows::uploadConstant;

class Unit {
public:
    enum State { Current, OlderFirmware, OtherLanguage };

    bool start(uint16_t product, State state = Current)
    {
        if (!legacypackages::Folder::instance().ok())
            return false;
        UpdateProtocolNetworkConnection::setTimeDivisorForTesting(10);
        FirmwareKeys::setUploadKeyConstant(uploadConstant());
        sim.setUploadKeyConstant(uploadConstant());
        m_product = product;
        setState(state);
        if (!sim.start(0))
            return false;
        VisibleIxor::setNetworkUpdatePortForTesting(sim.port());
        return true;
    }
    void setState(State state)
    {
        const LP::Firmware& f = row(m_product);
        sim.setProductId(m_product);
        sim.setReleaseVersion(state == OlderFirmware ? QByteArray("00000400000901") : currentRelease(f));
        sim.setBuild(internalVersions(f, state == OtherLanguage ? 0x12345678u : f.languages[0].hash));
    }
    ~Unit()
    {
        VisibleIxor::setNetworkUpdatePortForTesting(0);
        UpdateProtocolNetworkConnection::setTimeDivisorForTesting(1);
    }

    // The record the host would hand over for this unit.
    BonjourInfo record(const std::string& service, const std::string& id, const std::string& model) const
    {
        BonjourInfo r;
        r.name = service;
        r.type = "_corvane._tcp";
        r.domain = "local.";
        r.text["class"] = "IxorSwitcher";
        r.text["name"] = model;
        r.text["unique id"] = id;
        r.hostName = "127.0.0.1";
        return r;
    }

    UpdateSim::SimUpdateDevice sim;

private:
    uint16_t m_product = 0;
};

} // namespace legacyunit
