#include "FerryLinkTabs.h"

#include "FerryLinkConnectedDevice.h"

#include "Block.h"
#include "StringUtils.h"

#include <QCoreApplication>

namespace {

QString trTab(const char* text)
{
    return QCoreApplication::translate("FerryLinkSetupTab", text);
}

// The settings each section names through `names`, once each.
QStringList settingsOf(const QList<SectionBase*>& sections, QStringList (SectionBase::*names)() const)
{
    QStringList all;
    for (const SectionBase* section : sections)
        all += (section->*names)();
    all.removeDuplicates();
    return all;
}

struct Row {
    const char* block; // a prefix for NETWORK INTERFACE
    const char* key;
    const char* caption;
};
const Row kRows[] = {
    {"IDENTITY", "Label", QT_TRANSLATE_NOOP("FerryLinkSetupTab", "Name")},
    {"UI SETTINGS", "Current Locale", QT_TRANSLATE_NOOP("FerryLinkSetupTab", "Language")},
    {"UI SETTINGS", "Current Audio Meter", QT_TRANSLATE_NOOP("FerryLinkSetupTab", "Audio Meters")},
    {"NETWORK INTERFACE", "Dynamic IP", QT_TRANSLATE_NOOP("FerryLinkSetupTab", "Protocol")},
    {"NETWORK INTERFACE", "Static Addresses", QT_TRANSLATE_NOOP("FerryLinkSetupTab", "IP Address and Subnet Mask")},
    {"NETWORK INTERFACE", "Static Gateway", QT_TRANSLATE_NOOP("FerryLinkSetupTab", "Gateway")},
    {"NETWORK INTERFACE", "Static DNS Servers", QT_TRANSLATE_NOOP("FerryLinkSetupTab", "DNS")},
    {"ADMINISTRATION", "Network Access Enabled",
     QT_TRANSLATE_NOOP("FerryLinkSetupTab", "Disable remote configuration via Ethernet")},
    {"STREAM SETTINGS", "Stream Mode", QT_TRANSLATE_NOOP("FerryLinkSetupTab", "Broadcast From")},
    {"STREAM SETTINGS", "Stream Key", QT_TRANSLATE_NOOP("FerryLinkSetupTab", "Key")},
    {"STREAM SETTINGS", "Internet Address", QT_TRANSLATE_NOOP("FerryLinkSetupTab", "Worldwide IP")},
    {"STREAM SETTINGS", "Internet Port", QT_TRANSLATE_NOOP("FerryLinkSetupTab", "Worldwide Port")},
    {"STREAM SETTINGS", "Talkback Channels", QT_TRANSLATE_NOOP("FerryLinkSetupTab", "Return Audio")},
    {"STREAM SETTINGS", "Service Name", QT_TRANSLATE_NOOP("FerryLinkSetupTab", "Platform")},
    {"STREAM SETTINGS", "Preferred Quality Level", QT_TRANSLATE_NOOP("FerryLinkSetupTab", "Quality")},
    {"REFERENCE", "Line Offset", QT_TRANSLATE_NOOP("FerryLinkSetupTab", "Lines")},
    {"REFERENCE", "Pixel Offset", QT_TRANSLATE_NOOP("FerryLinkSetupTab", "Pixels")},
};

} // namespace

QString FerryLinkSettingCaption(const std::string& block, const std::string& key)
{
    using BlockProtocol::StringUtils::stringCompareCaseInsensitive;
    for (const Row& row : kRows) {
        const size_t length = std::string(row.block).size();
        if (block.size() >= length && stringCompareCaseInsensitive(block.substr(0, length), row.block) &&
            stringCompareCaseInsensitive(key, row.key))
            return trTab(row.caption);
    }
    return QString::fromStdString(key);
}

QString FerryLinkChangeName(const BlockProtocol::Block& block)
{
    using BlockProtocol::StringUtils::stringCompareCaseInsensitive;
    const std::string& name = block.name();
    // Requests and actions: asking for a state, a key or an address, shutdown and firmware.
    for (const char* request : {"SHUTDOWN", "FIRMWARE UPDATE", "STREAM STATE", "STREAM XML", "PING"}) {
        if (stringCompareCaseInsensitive(name, request))
            return QString();
    }
    QStringList names;
    for (const auto& kv : block.keyValues()) {
        if (stringCompareCaseInsensitive(kv.first, "Generate Stream Key") ||
            stringCompareCaseInsensitive(kv.first, "Detect Internet Address"))
            continue;
        names << FerryLinkSettingCaption(name, kv.first);
    }
    names.removeDuplicates();
    return names.join(QStringLiteral(", "));
}

FerryLinkSetupTab::FerryLinkSetupTab(FerryLinkConnectedDevice* device, KavoProductCard* card,
                                     AdministrationBlockHandler& administration, IdentityBlockHandler& identity,
                                     InternetStatusBlockHandler& internetStatus, NetworkBlockHandler& network,
                                     NetworkInterfaceBlockHandler& networkInterface, ReferenceBlockHandler& reference,
                                     ShutdownBlockHandler& shutdown, StreamSettingsBlockHandler& streamSettings,
                                     StreamXMLBlockHandler&, UISettingsBlockHandler& uiSettings, QWidget* parent)
    : KavoSettingsTab(parent)
    , m_device(device)
{
    auto* identitySection = new IdentitySection(device, identity, uiSettings, this);
    connect(identitySection, &IdentitySection::deviceNameChanged, this, &FerryLinkSetupTab::deviceNameChanged);
    connect(identitySection, &IdentitySection::firmwareUpdateRequested, this,
            &FerryLinkSetupTab::firmwareUpdateRequested);
    m_sections.append(identitySection);
    m_sections.append(new FerryLinkNetworkSection(administration, network, networkInterface, this));
    m_sections.append(new StreamSettingsSection(streamSettings, internetStatus, this));
    m_sections.append(new GenlockOffsetSection(reference, this));
    m_sections.append(new TalkbackSection(streamSettings, this));
    m_sections.append(new ResetSection(shutdown, device, card, this));
    endSettingsTab();
}

void FerryLinkSetupTab::revertChanges()
{
    for (SectionBase* section : m_sections)
        section->revertChanges();
}

void FerryLinkSetupTab::applyChanges()
{
    for (SectionBase* section : m_sections)
        section->applyChanges();
}

QStringList FerryLinkSetupTab::editedSettings() const
{
    return settingsOf(m_sections, &SectionBase::editedSettings);
}

QStringList FerryLinkSetupTab::putBackSettings() const
{
    return settingsOf(m_sections, &SectionBase::putBackSettings);
}

QStringList FerryLinkSetupTab::leftAsAnotherClientSet() const
{
    return settingsOf(m_sections, &SectionBase::leftAsSet);
}

void FerryLinkSetupTab::keepOnDevice(const QStringList& settings)
{
    for (SectionBase* section : m_sections)
        section->keepOnDevice(settings);
}

void FerryLinkSetupTab::showDeviceValues()
{
    for (SectionBase* section : m_sections)
        section->showDeviceValues();
}

ExternalIxorTab::ExternalIxorTab(StreamSettingsBlockHandler& streamSettings, StreamXMLBlockHandler& streamXml,
                                 IdentityBlockHandler& identity, QWidget* parent)
    : KavoSettingsTab(parent)
{
    m_sections.append(new InstructionsSection(streamSettings, this));
    m_sections.append(new LiveStreamSection(streamSettings, streamXml, identity, this));
    endSettingsTab();
}

void ExternalIxorTab::revertChanges()
{
    for (SectionBase* section : m_sections)
        section->revertChanges();
}

void ExternalIxorTab::applyChanges()
{
    for (SectionBase* section : m_sections)
        section->applyChanges();
}

QStringList ExternalIxorTab::editedSettings() const
{
    return settingsOf(m_sections, &SectionBase::editedSettings);
}

QStringList ExternalIxorTab::putBackSettings() const
{
    return settingsOf(m_sections, &SectionBase::putBackSettings);
}

QStringList ExternalIxorTab::leftAsAnotherClientSet() const
{
    return settingsOf(m_sections, &SectionBase::leftAsSet);
}

void ExternalIxorTab::keepOnDevice(const QStringList& settings)
{
    for (SectionBase* section : m_sections)
        section->keepOnDevice(settings);
}

void ExternalIxorTab::showDeviceValues()
{
    for (SectionBase* section : m_sections)
        section->showDeviceValues();
}
