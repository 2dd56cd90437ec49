// The switcher plug-in's product table.
//
// Product ids, names, firmware checksums and time limits are ours, chosen once; the vendor id is
// VynProducts::kUSBVendorId. Never renumber a row. Checksums are those of the stand-in firmware
// images the build packs for each id (data-<id>.bin), so a simulated unit reporting the
// checksum's build id is up to date.
//
//   id      display name            group                         hw      checksum    limits
//   ------  ----------------------  ----------------------------  ------  ----------  -------
//   0x5101  IXOR Studio 1           1 network info via panel      0x0100  0x1a2b3c01  12/60
//   0x5102  IXOR Mini               2 panel settings              0x0100  0x1a2b3c02  15/70
//   0x5103  IXOR Mini Pro           2 panel settings              0x0200  0x1a2b3c03  15/70
//   0x5104  IXOR Mini Pro ISO       3 panel, DHCP, DNS, tether    0x0200  0x1a2b3c04  20/90
//   0x5105  IXOR Extreme            3                             0x0200  0x1a2b3c05  20/90
//   0x5106  IXOR Extreme ISO        3                             0x0300  0x1a2b3c06  20/100
//   0x5107  IXOR Extreme ISO 4K     3                             0x0300  0x1a2b3c07  25/120
//   0x5108  IXOR Mini Extreme       3                             0x0300  0x1a2b3c08  25/120
//   0x5109  IXOR Mini Extreme ISO   3                             0x0300  0x1a2b3c09  30/140
//   0x510A  IXOR Constellation 1    4 language over USB/network   0x0100  0x1a2b3c0a  10/40
//   0x510B  IXOR Constellation 2    4                             0x0200  0x1a2b3c0b  10/50
//   0x510C  IXOR Constellation 4    4                             0x0200  0x1a2b3c0c  10/50
//   0x5201  IXOR Panel 1 M/E        5 panel                       0x0100  0x2b3c4d01  10/40
//   0x5202  IXOR Panel 2 M/E        5                             0x0100  0x2b3c4d02  10/40
//   0x5203  IXOR Panel 4 M/E        5                             0x0200  0x2b3c4d03  12/45
//   0x5204  IXOR Panel Micro        5                             0x0100  0x2b3c4d04  10/40
#include "IxorKavoDeviceHelper.h"

#include <chrono>

const QString IxorKavoDeviceHelper::kSwitcherModelShortName = QStringLiteral("switcher");
const QString IxorKavoDeviceHelper::kPanelModelShortName = QStringLiteral("panel");
const QString IxorKavoDeviceHelper::kPrefix = QStringLiteral("Corvane ");
const QString IxorKavoDeviceHelper::kInvalidDeprecatedMaxVersion;

namespace {

using std::chrono::seconds;

const QString kRelease = QStringLiteral("8.10");
const QString kSwitcherManual = QStringLiteral("IXOR Switchers Manual.pdf");
const QString kSwitcherManualText = QStringLiteral("IXOR Switchers\nManual");
const QString kExtremeManual = QStringLiteral("IXOR Extreme Manual.pdf");
const QString kExtremeManualText = QStringLiteral("IXOR Extreme\nManual");
const QString kPanelManual = QStringLiteral("IXOR Panels Manual.pdf");
const QString kPanelManualText = QStringLiteral("IXOR Panels\nManual");

struct Row {
    unsigned short id;
    const char* name;
    const char* code;      // image name
    const char* shortName; // null: the category's word
    uint16_t hardware;
    uint32_t checksum;
    int updateLimit;
    int systemLimit;
    int group;
};

constexpr Row kRows[] = {
    {0x5101, "IXOR Studio 1", "IXs1", nullptr, 0x0100, 0x1a2b3c01, 12, 60, 1},
    {0x5102, "IXOR Mini", "IXm1", nullptr, 0x0100, 0x1a2b3c02, 15, 70, 2},
    {0x5103, "IXOR Mini Pro", "IXm2", nullptr, 0x0200, 0x1a2b3c03, 15, 70, 2},
    {0x5104, "IXOR Mini Pro ISO", "IXm3", nullptr, 0x0200, 0x1a2b3c04, 20, 90, 3},
    {0x5105, "IXOR Extreme", "IXe1", nullptr, 0x0200, 0x1a2b3c05, 20, 90, 3},
    {0x5106, "IXOR Extreme ISO", "IXe2", nullptr, 0x0300, 0x1a2b3c06, 20, 100, 3},
    {0x5107, "IXOR Extreme ISO 4K", "IXe4", nullptr, 0x0300, 0x1a2b3c07, 25, 120, 3},
    {0x5108, "IXOR Mini Extreme", "IXx1", nullptr, 0x0300, 0x1a2b3c08, 25, 120, 3},
    {0x5109, "IXOR Mini Extreme ISO", "IXx2", nullptr, 0x0300, 0x1a2b3c09, 30, 140, 3},
    {0x510A, "IXOR Constellation 1", "IXc1", "IXOR Constellation 1", 0x0100, 0x1a2b3c0a, 10, 40, 4},
    {0x510B, "IXOR Constellation 2", "IXc2", "IXOR Constellation 2", 0x0200, 0x1a2b3c0b, 10, 50, 4},
    {0x510C, "IXOR Constellation 4", "IXc4", "IXOR Constellation 4", 0x0200, 0x1a2b3c0c, 10, 50, 4},
    {0x5201, "IXOR Panel 1 M/E", "IXP1", nullptr, 0x0100, 0x2b3c4d01, 10, 40, 5},
    {0x5202, "IXOR Panel 2 M/E", "IXP2", nullptr, 0x0100, 0x2b3c4d02, 10, 40, 5},
    {0x5203, "IXOR Panel 4 M/E", "IXP4", nullptr, 0x0200, 0x2b3c4d03, 12, 45, 5},
    {0x5204, "IXOR Panel Micro", "IXPm", nullptr, 0x0100, 0x2b3c4d04, 10, 40, 5},
};

// The capabilities of each group: category, the five masks, DHCP/DNS/tethering/record, modes.
struct Group {
    IxorCategory category;
    int bonjour, networkInfo, language, panelSettings, controlApp;
    bool all;
    bool modes;
};

constexpr Group kGroups[] = {
    {IxorCategory::Switcher, 1, 5, 11, 0, 2, false, false},
    {IxorCategory::Switcher, 1, 1, 0, 3, 3, false, true},
    {IxorCategory::Switcher, 1, 1, 0, 3, 3, true, true},
    {IxorCategory::Switcher, 1, 5, 3, 0, 3, false, false},
    {IxorCategory::Panel, 1, 4, 3, 0, 0, false, false},
};

std::map<unsigned short, IxorDeviceCapabilities> buildProducts()
{
    std::map<unsigned short, IxorDeviceCapabilities> products;
    for (const Row& r : kRows) {
        const Group& g = kGroups[r.group - 1];
        const QString name = QString::fromLatin1(r.name);
        const QString image = QStringLiteral(":/") + QLatin1String(r.code);
        const QString shortName = r.shortName ? QString::fromLatin1(r.shortName)
            : g.category == IxorCategory::Panel ? IxorKavoDeviceHelper::kPanelModelShortName
                                                : IxorKavoDeviceHelper::kSwitcherModelShortName;
        ModelInfo info(name, shortName, image, image + QStringLiteral("Thumb"), r.hardware, kRelease,
                       ModelInfo::BuildIdFromChecksum(r.checksum), ModelInfo::GetBlobName(r.id), seconds(r.updateLimit),
                       seconds(r.systemLimit), {IxorKavoDeviceHelper::kPrefix + name});
        const bool panel = g.category == IxorCategory::Panel;
        const bool extreme = g.all;
        products.emplace(r.id, IxorDeviceCapabilities{std::move(info), panel ? kPanelManual : extreme ? kExtremeManual : kSwitcherManual,
                                                      panel ? kPanelManualText : extreme ? kExtremeManualText : kSwitcherManualText,
                                                      g.category, g.bonjour, g.networkInfo, g.language, g.panelSettings,
                                                      g.controlApp, g.all, g.all, g.all, g.all, g.modes});
    }
    return products;
}

// Built in this order when the library loads: the short names above, the products, the
// (empty) deprecation table, the categories.
const std::map<unsigned short, IxorDeviceCapabilities> s_supportedProducts = buildProducts();
const std::map<unsigned short, QString> s_deprecatedMaxVersion;
const std::map<IxorCategory, CategoryDefinition> s_supportedCategories{
    {IxorCategory::Switcher, {QStringLiteral("IxorSwitcher"), IxorKavoDeviceHelper::kSwitcherModelShortName}},
    {IxorCategory::Panel, {QStringLiteral("IxorPanel"), IxorKavoDeviceHelper::kPanelModelShortName}}};

const IxorDeviceCapabilities& row(unsigned short id)
{
    return s_supportedProducts.at(id);
}

} // namespace

const std::map<unsigned short, IxorDeviceCapabilities>& IxorKavoDeviceHelper::supportedProducts()
{
    return s_supportedProducts;
}

ProductMap IxorKavoDeviceHelper::GetSupportedProductMap()
{
    ProductMap map;
    for (const auto& p : s_supportedProducts)
        map.emplace(p.first, p.second.modelInfo);
    return map;
}

bool IxorKavoDeviceHelper::IsModelSupported(unsigned short productId)
{
    return s_supportedProducts.count(productId) > 0;
}

int IxorKavoDeviceHelper::ConnectionTypeToConnectionFlags(ConnectionType type)
{
    switch (static_cast<int>(type)) {
    case 0:
        return 0;
    case 2:
        return 2;
    default:
        return 1;
    }
}

bool IxorKavoDeviceHelper::IsCategorySwitcher(unsigned short productId)
{
    return row(productId).category == IxorCategory::Switcher;
}

bool IxorKavoDeviceHelper::IsCategoryPanel(unsigned short productId)
{
    return row(productId).category == IxorCategory::Panel;
}

QString IxorKavoDeviceHelper::CategoryName(unsigned short productId, bool capitalised)
{
    QString name = s_supportedCategories.at(row(productId).category).shortName;
    if (capitalised && !name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

bool IxorKavoDeviceHelper::IsDeprecated(unsigned short productId)
{
    return s_deprecatedMaxVersion.count(productId) > 0;
}

QString IxorKavoDeviceHelper::DeprecatedMaxVersion(unsigned short productId)
{
    const auto it = s_deprecatedMaxVersion.find(productId);
    return it == s_deprecatedMaxVersion.end() ? kInvalidDeprecatedMaxVersion : it->second;
}

int IxorKavoDeviceHelper::BonjourFlags(unsigned short productId) { return row(productId).bonjourFlags; }
int IxorKavoDeviceHelper::NetworkInfoFlags(unsigned short productId) { return row(productId).networkInfoFlags; }
int IxorKavoDeviceHelper::LanguageFlags(unsigned short productId) { return row(productId).languageFlags; }
int IxorKavoDeviceHelper::PanelSettingsFlags(unsigned short productId) { return row(productId).panelSettingsFlags; }
int IxorKavoDeviceHelper::ControlAppFlags(unsigned short productId) { return row(productId).controlAppFlags; }
QString IxorKavoDeviceHelper::ManualName(unsigned short productId) { return row(productId).manualName; }
QString IxorKavoDeviceHelper::DisplayManualName(unsigned short productId) { return row(productId).displayManualName; }
bool IxorKavoDeviceHelper::HasDHCP(unsigned short productId) { return row(productId).hasDHCP; }
bool IxorKavoDeviceHelper::DisplayDNSAllowed(unsigned short productId) { return row(productId).displayDNSAllowed; }
bool IxorKavoDeviceHelper::HasTethering(unsigned short productId) { return row(productId).hasTethering; }
bool IxorKavoDeviceHelper::CanRecordOrStream(unsigned short productId) { return row(productId).canRecordOrStream; }

std::vector<std::pair<IxorKavoDeviceHelper::SwitchingMode, QString>>
IxorKavoDeviceHelper::GetAvailableSwitchingMode(unsigned short productId)
{
    if (!row(productId).hasSwitchingModes)
        return {};
    return {{ProgramPreview, QStringLiteral("Program Preview")}, {CutBus, QStringLiteral("Cut Bus")}};
}

QString IxorKavoDeviceHelper::stripCorvanePrefix(QString& name)
{
    if (name.startsWith(kPrefix, Qt::CaseSensitive))
        name.remove(0, kPrefix.size());
    return name;
}

const ProductMap& IxorKavo::GetSupportedProductMap()
{
    static const ProductMap kIxorKavoProductMap = IxorKavoDeviceHelper::GetSupportedProductMap();
    return kIxorKavoProductMap;
}
