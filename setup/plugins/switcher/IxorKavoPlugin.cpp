#include "IxorKavoPlugin.h"

#include "FirmwarePackage.h"
#include "IxorKavoBuildId.h"
#include "IxorKavoDeviceHelper.h"
#include "IxorKavoFactories.h"
#include "KavoFamily.h"

IxorKavoPlugin::~IxorKavoPlugin() = default;

bool IxorKavoPlugin::initialise(QDir folder, QMainWindow* window)
{
    if (folder.cd(QStringLiteral("Resources")) || folder.cd(QStringLiteral("../../../Resources"))) {
        VynResourceFinder::ResourceDescription::setResourceLocation(folder.absolutePath().toUtf8().toStdString());
        folder.cdUp();
    }

    auto* family = new KavoFamily(QStringLiteral("IxorKavo"), {QStringLiteral("_corvane._tcp")}, window);
    family->setBuildVersionInfo(IxorKavo::BuildInformation());

    const ProductMap& products = IxorKavo::GetSupportedProductMap();
    family->addConnectionManager(std::make_shared<UsbConnectionManager>(
        family, products, IxorKavo::UsbConnectedDeviceFactory, IxorKavo::UsbFirmwareUpdaterBuilder,
        IxorKavo::UsbPotentialDeviceBuilder, UsbConnectionManager::AppletFactory()));
    family->addConnectionManager(std::make_shared<IxorKavoLegacyBonjourConnectionManager>(
        family, products, IxorKavo::BonjourConnectedDeviceFactory, IxorKavo::BonjourFirmwareUpdaterBuilder,
        IxorKavo::BonjourPotentialDeviceBuilder, BonjourConnectionManager::AppletFactory()));

    m_families.append(family);
    AppDefaults::loadResources();
    return true;
}

const QVector<Family*>& IxorKavoPlugin::families() const
{
    return m_families;
}

QString IxorKavoPlugin::firmwareResourceFolder() const
{
    return QString::fromStdString(VynResourceFinder::ResourceDescription::resourceLocation());
}
