#pragma once

// The live block-protocol connection to one Ferry Link (TCP or the USB tunnel to port 9977, as
// BlockProtocolDevice opens it): owns the eleven block handlers that the card's tabs and the
// statistics applet read and set, hands the client their twelve descriptions (VERSION last),
// builds the card's "Setup" and "External IXOR Solen" tabs, and reports every STREAM STATE as
// streamingStatsChanged with all four values (only what this connection reported: a new
// connection starts from nothing reported). The name of every IDENTITY the device reports goes
// to its visible device (the tile), whichever connection hears it: the applet's or the card's.
// Its own compatibility rule: a device revision with the low byte cleared at or above the
// model's (unreadable counts as 0x0100) is compatible. Over USB a device that has not reported
// its VERSION (its tunnel could not be made) counts as having an update available when its
// hardware counts as compatible; over the network an update counts as available only once
// VERSION has arrived. GUI thread; owned by shared_ptr.
#include "BlockProtocolDevice.h"
#include "DeviceInfoHandlers.h"
#include "FerryLinkBlockHandlers.h"
#include "NetworkHandlers.h"

#include "KavoProductCard.h"
#include "KavoSettingsPage.h"

#include <QPointer>


class FerryLinkConnectedDevice : public BlockProtocolDevice {
    Q_OBJECT
public:
    // Throws std::runtime_error "PotentialDevice has no ModelInfo".
    FerryLinkConnectedDevice(KavoVisibleDevice* visible, std::shared_ptr<PotentialDevice> const& device);
    ~FerryLinkConnectedDevice() override;

    void buildProductPages(KavoProductCard* card) override;
    bool isCompatibleHardware() const override;
    bool getFirmwareUpdateAvailable() const override;
    std::vector<BlockProtocol::BlockDescription> getBlockDescriptions() override;

    // STREAM STATE status Streaming or Flushing.
    bool isStreaming() const;
    // Asks the device for its stream state; the answer arrives as streamingStatsChanged, a
    // refusal of the request as streamingStatsRefused.
    void refreshStreamingStats();
    void handleStreamingStatsUpdates(ChangeSet<StreamStatusBlockHandler::Change> changes);
    // Every STREAM STATE the device sends goes through the handler and is reported once, as
    // streamingStatsChanged, whether or not it changed a value.
    std::vector<BlockProtocol::Block>
    handleStreamState(std::vector<BlockProtocol::Tag<Protocols::StreamStatusBlock::Tags>>&& tags,
                      const std::string& name);

    AdministrationBlockHandler& administration() { return m_administration; }
    IdentityBlockHandler& identity() { return m_identity; }
    InternetStatusBlockHandler& internetStatus() { return m_internetStatus; }
    NetworkBlockHandler& network() { return m_network; }
    NetworkInterfaceBlockHandler& networkInterface() { return m_networkInterface; }
    ReferenceBlockHandler& reference() { return m_reference; }
    ShutdownBlockHandler& shutdown() { return m_shutdown; }
    StreamSettingsBlockHandler& streamSettings() { return m_streamSettings; }
    StreamStatusBlockHandler& streamStatus() { return m_streamStatus; }
    StreamXMLBlockHandler& streamXml() { return m_streamXml; }
    UISettingsBlockHandler& uiSettings() { return m_uiSettings; }
    // VERSION has arrived (on the network, a device that has reported nothing is not offered an
    // update).
    bool versionReported() const { return m_versionReported; }
    KavoSettingsPage* settingsPage() const { return m_page; }

    // Shows a name on the visible device (the tile) unless it is empty or shown already.
    void showDeviceName(const QString& name);
    std::vector<BlockProtocol::Block>
    handleIdentity(std::vector<BlockProtocol::Tag<Protocols::IdentityBlock::Tags>>&& tags, const std::string& name);

private:
    bool hasReportedHardwareRevision() const;

signals:
    void streamingStatsChanged(Protocols::StreamStatusBlock::Status status,
                               Protocols::StreamStatusBlock::VideoMode videoMode, int videoBitrate, int audioBitrate);
    // The device refused a request for its stream state: it reported nothing.
    void streamingStatsRefused();

private:
    AdministrationBlockHandler m_administration;
    IdentityBlockHandler m_identity;
    InternetStatusBlockHandler m_internetStatus;
    NetworkBlockHandler m_network;
    NetworkInterfaceBlockHandler m_networkInterface;
    ReferenceBlockHandler m_reference;
    ShutdownBlockHandler m_shutdown;
    StreamSettingsBlockHandler m_streamSettings;
    StreamStatusBlockHandler m_streamStatus;
    StreamXMLBlockHandler m_streamXml;
    UISettingsBlockHandler m_uiSettings;
    QString m_modelBuildIdentifier;
    uint16_t m_modelHardwareVersion = 0;
    QPointer<KavoProductCard> m_card;
    QPointer<KavoSettingsPage> m_page;
    unsigned long m_statsSubscription = 0;
    unsigned long m_versionSubscription = 0;
    bool m_versionReported = false;
    bool m_statsReported = false; // the STREAM STATE being handled was reported already
};
