#include "IxorConnection.h"

#include "VisibleIxor.h"
#include "VynLegacyProducts.h"

namespace {

namespace LP = Vyn::LegacyProducts;

enum Manual { kFirstManual = 0, kSecondManual = 1 };

struct Capabilities {
    uint16_t productId;
    int network;
    int switcherAddress;
    int tallySource;
    int language;
    bool onDeviceFonts;
    Manual manual;
};

constexpr int U = IxorConnection::AdjustOverUsb;
constexpr int N = IxorConnection::AdjustOverNetwork;
constexpr int P = IxorConnection::AdjustOnPanel;

// Which setting may change over which connection, per product.
constexpr Capabilities kCapabilities[15] = {
    {LP::kSwitcherA1, U, 0, 0, 0, false, kSecondManual},
    {LP::kSwitcherA2, U, 0, 0, 0, false, kSecondManual},
    {LP::kSwitcherB, U, 0, 0, 0, false, kSecondManual},
    {LP::kSwitcherC, U, 0, 0, 0, false, kSecondManual},
    {LP::kSwitcherD, U, 0, 0, 0, false, kSecondManual},
    {0x6311, U, 0, 0, U | N, false, kFirstManual},
    {0x6312, U, 0, 0, U | N, false, kFirstManual},
    {0x6313, P, P, 0, U | N, true, kFirstManual},
    {0x6321, U, 0, 0, 0, false, kSecondManual},
    {0x6322, U, 0, 0, 0, false, kSecondManual},
    {LP::kPanel1, P, P, 0, 0, false, kSecondManual},
    {LP::kPanel2, P, P, 0, 0, false, kSecondManual},
    {0x6301, U, 0, 0, U | N, false, kSecondManual},
    {0x6302, P, P, 0, U | N, false, kSecondManual},
    {LP::kButtonPanel, U, U, U, 0, false, kSecondManual},
};

const Capabilities* capabilitiesOf(unsigned short productId)
{
    for (const Capabilities& row : kCapabilities) {
        if (row.productId == productId)
            return &row;
    }
    return nullptr;
}

} // namespace

IxorConnection::IxorConnection(unsigned short productId, QObject* parent)
    : QObject(parent), m_productId(productId), m_categoryName(VisibleIxor::getCategoryName(productId))
{
}

IxorConnection::~IxorConnection() = default;

int IxorConnection::deviceNameAdjustmentOptions() const { return AdjustOverUsb; }

int IxorConnection::networkAdjustmentOptions() const
{
    const Capabilities* row = capabilitiesOf(m_productId);
    return row ? row->network : 0;
}

int IxorConnection::remoteSwitcherIpAddressAdjustmentOptions() const
{
    const Capabilities* row = capabilitiesOf(m_productId);
    return row ? row->switcherAddress : 0;
}

int IxorConnection::tallySourceAdjustmentOptions() const
{
    const Capabilities* row = capabilitiesOf(m_productId);
    return row ? row->tallySource : 0;
}

int IxorConnection::firmwareUpdateAdjustmentOptions() const { return AdjustOverUsb | AdjustOverNetwork; }

int IxorConnection::languageAdjustmentOptions() const
{
    const Capabilities* row = capabilitiesOf(m_productId);
    return row ? row->language : 0;
}

QString IxorConnection::deviceEasterEggInfo() const { return QString(); }

unsigned char IxorConnection::tallySource() const { return 0; }

bool IxorConnection::setTallySource(unsigned char) { return false; }

bool IxorConnection::setNetworkInfo(const NetworkInfo&) { return true; }

QString IxorConnection::switcherIpAddress() const { return QStringLiteral("0.0.0.0"); }

bool IxorConnection::setSwitcherIpAddress(const QString&) { return true; }

void IxorConnection::saveSettings() {}

bool IxorConnection::canAdjustDhcp() const { return false; }

bool IxorConnection::canUpdateDeviceName() const { return true; }

bool IxorConnection::isFileSystemCompatible() const { return true; }

unsigned short IxorConnection::getModel() const { return m_productId; }

QString IxorConnection::getCategoryName() const { return m_categoryName; }

QString IxorConnection::getCPUFirmwareVersionStr() { return QString(); }

QString IxorConnection::manualName() const
{
    const Capabilities* row = capabilitiesOf(m_productId);
    return (row && row->manual == kFirstManual) ? QStringLiteral("IXOR Live Manual.pdf")
                                                : QStringLiteral("IXOR Manual.pdf");
}

QString IxorConnection::displayManualName() const
{
    const Capabilities* row = capabilitiesOf(m_productId);
    return (row && row->manual == kFirstManual) ? tr("IXOR Live\nUser Manual") : tr("IXOR\nUser Manual");
}

bool IxorConnection::setCurrentLanguage(QString) { return false; }

bool IxorConnection::supportsOnDeviceFontRendering() const
{
    const Capabilities* row = capabilitiesOf(m_productId);
    return row && row->onDeviceFonts;
}
