#include "FerryLinkTabs.h"

#include "FerryLinkConnectedDevice.h"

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
