// What the Ferry Link card tests share: the Bonjour record of a Ferry Link, the family's Bonjour
// connection manager with the plug-in's own factories, and the product cards that are open.
#pragma once

#include "FerryLinkFactories.h"
#include "FerryLinkFamily.h"
#include "FerryLinkProducts.h"
#include "KavoProductCard.h"
#include "UsbConnectionManager.h"

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

namespace ferrylinktest {

inline BonjourInfo record(const std::string& host, uint16_t port, const std::string& uniqueId = "464c4e4b0001",
                          const std::string& productId = "5301")
{
    BonjourInfo info;
    info.name = "Ferry Link Sim";
    info.type = "_vyn_blockcfg._tcp";
    info.domain = "local.";
    info.interfaceIndex = 1;
    info.hostName = host;
    info.port = port;
    info.text = {{"product id", productId}, {"unique id", uniqueId}};
    return info;
}

// The manager the plug-in gives the family, added to it.
inline std::shared_ptr<BonjourConnectionManager> addBonjourManager(FerryLinkFamily* family)
{
    auto manager = std::make_shared<BonjourConnectionManager>(
        family, FerryLink::GetSupportedProductMap(),
        [](KavoVisibleDevice* v, std::shared_ptr<BonjourPotentialDevice> const& d) {
            return FerryLink::BlockProtocolDeviceFactory(v, d);
        },
        FerryLink::EthernetFirmwareUpdateBuilder, FerryLink::PotentialBonjourDeviceBuilder,
        FerryLink::EthernetAppletBuilder);
    family->addConnectionManager(manager);
    return manager;
}

// The USB manager the plug-in gives the family, added to it.
inline std::shared_ptr<UsbConnectionManager> addUsbManager(FerryLinkFamily* family)
{
    auto manager = std::make_shared<UsbConnectionManager>(
        family, FerryLink::GetSupportedProductMap(),
        [](KavoVisibleDevice* v, std::shared_ptr<UsbPotentialDevice> const& d) {
            return FerryLink::BlockProtocolDeviceFactory(v, d);
        },
        FerryLink::USBFirmwareUpdaterBuilder, FerryLink::PotentialUsbDeviceBuilder, FerryLink::USBAppletBuilder);
    family->addConnectionManager(manager);
    return manager;
}

inline std::vector<KavoProductCard*> cards()
{
    std::vector<KavoProductCard*> found;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* card = qobject_cast<KavoProductCard*>(w))
            found.push_back(card);
    return found;
}

// The cards not closed (a closed card goes at the next turn of the event loop).
inline std::vector<KavoProductCard*> shownCards()
{
    std::vector<KavoProductCard*> found;
    for (KavoProductCard* card : cards())
        if (!card->isHidden())
            found.push_back(card);
    return found;
}

inline void closeCards()
{
    for (KavoProductCard* card : cards())
        delete card;
}

} // namespace ferrylinktest
