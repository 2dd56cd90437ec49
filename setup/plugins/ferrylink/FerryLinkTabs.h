#pragma once

// The Ferry Link card's two tabs: "Setup" (identity, network, stream service, reference timing,
// talkback and reset) and "External IXOR Solen" (instructions and the live stream settings with
// the streaming-service XML export). Each keeps its sections in building order and hands Save and
// Cancel to them in that order; the sections are children of the tab. GUI thread only.
#include "FerryLinkSections.h"
#include "KavoSettingsPage.h"

#include <QList>

class FerryLinkConnectedDevice;
class KavoProductCard;

namespace BlockProtocol {
class Block;
}

// The row captions of the settings a block to a Ferry Link changes; empty for requests.
QString FerryLinkChangeName(const BlockProtocol::Block& block);

class FerryLinkSetupTab : public KavoSettingsTab {
    Q_OBJECT
public:
    FerryLinkSetupTab(FerryLinkConnectedDevice* device, KavoProductCard* card, AdministrationBlockHandler& administration,
                      IdentityBlockHandler& identity, InternetStatusBlockHandler& internetStatus,
                      NetworkBlockHandler& network, NetworkInterfaceBlockHandler& networkInterface,
                      ReferenceBlockHandler& reference, ShutdownBlockHandler& shutdown,
                      StreamSettingsBlockHandler& streamSettings, StreamXMLBlockHandler& streamXml,
                      UISettingsBlockHandler& uiSettings, QWidget* parent);

    void revertChanges() override;
    void applyChanges() override;
    // The settings whose controls show what the device has not reported (edits not saved yet).
    QStringList editedSettings() const override;
    void showDeviceValues() override;
    QStringList putBackSettings() const override;
    void keepOnDevice(const QStringList& settings) override;
    QStringList leftAsAnotherClientSet() const override;

    const QList<SectionBase*>& sections() const { return m_sections; }
    template <typename S>
    S* section() const
    {
        for (SectionBase* s : m_sections)
            if (auto* found = qobject_cast<S*>(s))
                return found;
        return nullptr;
    }

signals:
    void deviceNameChanged(QString name);
    void firmwareUpdateRequested(bool confirm);

private:
    FerryLinkConnectedDevice* m_device;
    QList<SectionBase*> m_sections;
};

class ExternalIxorTab : public KavoSettingsTab {
    Q_OBJECT
public:
    ExternalIxorTab(StreamSettingsBlockHandler& streamSettings, StreamXMLBlockHandler& streamXml,
                    IdentityBlockHandler& identity, QWidget* parent);

    void revertChanges() override;
    void applyChanges() override;
    // The settings whose controls show what the device has not reported (edits not saved yet).
    QStringList editedSettings() const override;
    void showDeviceValues() override;
    QStringList putBackSettings() const override;
    void keepOnDevice(const QStringList& settings) override;
    QStringList leftAsAnotherClientSet() const override;

    const QList<SectionBase*>& sections() const { return m_sections; }
    template <typename S>
    S* section() const
    {
        for (SectionBase* s : m_sections)
            if (auto* found = qobject_cast<S*>(s))
                return found;
        return nullptr;
    }

private:
    QList<SectionBase*> m_sections;
};
