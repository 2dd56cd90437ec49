/*
 * Sets up the plug-in for the host: resource location, USB tunnel version, then one family with a
 * connection manager for USB and one for Bonjour. Both managers share the product table and differ
 * in the factories they are given.
 */
#include "FerryLinkPlugin.h"

#include "FerryLinkBulkPipeInterface.h"
#include "FerryLinkFactories.h"
#include "FerryLinkFamily.h"
#include "FerryLinkProducts.h"
#include "FirmwarePackage.h"

FerryLinkPlugin::~FerryLinkPlugin() = default;

bool FerryLinkPlugin::initialise(QDir folder, QMainWindow* window)
{
    // cd() leaves the folder unchanged when it fails, so cdUp() belongs inside the branch; without
    // that folder the location is not set and start-up goes on.
    if (folder.cd(QStringLiteral("Resources"))) {
        VynResourceFinder::ResourceDescription::setResourceLocation(folder.absolutePath().toUtf8().toStdString());
        folder.cdUp();
    }

    // The Ferry Link speaks the version-1 tunnel.
    Vyn::USBTunnel::V1::UseInThisModule();

    auto* family = new FerryLinkFamily(window);
    family->setBuildVersionInfo(FerryLink::BuildInformation());

    const ProductMap& products = FerryLink::GetSupportedProductMap();
    family->addConnectionManager(std::make_shared<UsbConnectionManager>(
        family, products,
        [](KavoVisibleDevice* v, std::shared_ptr<UsbPotentialDevice> const& d) {
            return FerryLink::BlockProtocolDeviceFactory(v, d);
        },
        FerryLink::USBFirmwareUpdaterBuilder, FerryLink::PotentialUsbDeviceBuilder, FerryLink::USBAppletBuilder));
    family->addConnectionManager(std::make_shared<BonjourConnectionManager>(
        family, products,
        [](KavoVisibleDevice* v, std::shared_ptr<BonjourPotentialDevice> const& d) {
            return FerryLink::BlockProtocolDeviceFactory(v, d);
        },
        FerryLink::EthernetFirmwareUpdateBuilder, FerryLink::PotentialBonjourDeviceBuilder,
        FerryLink::EthernetAppletBuilder));

    // The list just borrows the pointer; the plug-in does not delete the family.
    m_families.append(family);
    AppDefaults::loadResources();
    return true;
}

const QVector<Family*>& FerryLinkPlugin::families() const
{
    return m_families;
}

QString FerryLinkPlugin::firmwareResourceFolder() const
{
    return QString::fromStdString(VynResourceFinder::ResourceDescription::resourceLocation());
}
