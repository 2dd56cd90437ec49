#include "FerryLinkConnectedDevice.h"

#include "FerryLinkTabs.h"

#include "IdentityBlock.h"
#include "KavoProductCard.h"
#include "KavoSettingsPage.h"
#include "KavoVisibleDevice.h"

#include <QCoreApplication>

#include <stdexcept>

FerryLinkConnectedDevice::FerryLinkConnectedDevice(KavoVisibleDevice* visible, std::shared_ptr<PotentialDevice> const& device)
    : BlockProtocolDevice(visible, device)
    , m_administration(getBlockProtocolClient())
    , m_identity(getBlockProtocolClient())
    , m_internetStatus()
    , m_network(getBlockProtocolClient())
    , m_networkInterface(1, getBlockProtocolClient())
    , m_reference(getBlockProtocolClient())
    , m_shutdown(getBlockProtocolClient())
    , m_streamSettings(getBlockProtocolClient())
    , m_streamStatus(getBlockProtocolClient())
    , m_streamXml(getBlockProtocolClient())
    , m_uiSettings(getBlockProtocolClient())
{
    const auto model = device ? device->getModelInfo() : nullptr;
    if (!model)
        throw std::runtime_error("PotentialDevice has no ModelInfo");
    m_modelBuildIdentifier = model->buildIdentifier;
    m_modelHardwareVersion = model->hardwareRevision;
    m_versionSubscription = versionBlockHandler().setNotification(
        [this](ChangeSet<VersionBlockHandler::Change>) { m_versionReported = true; });
    m_statsSubscription = m_streamStatus.setNotification(
        [this](ChangeSet<StreamStatusBlockHandler::Change> changes) { handleStreamingStatsUpdates(std::move(changes)); });
    // What an earlier connection reported is not what this one reports.
    connect(getBlockProtocolClient().get(), &BlockProtocolClient::started, this, [this] { m_streamStatus.forget(); });
}

FerryLinkConnectedDevice::~FerryLinkConnectedDevice()
{
    m_streamStatus.removeNotification(m_statsSubscription);
    versionBlockHandler().removeNotification(m_versionSubscription);
}

std::vector<BlockProtocol::BlockDescription> FerryLinkConnectedDevice::getBlockDescriptions()
{
    return {m_administration.getBlockDescription(),
            Protocols::IdentityBlock::getDescription(
                [this](std::vector<BlockProtocol::Tag<Protocols::IdentityBlock::Tags>>&& tags, const std::string& name) {
                    return handleIdentity(std::move(tags), name);
                }),
            m_internetStatus.getBlockDescription(),
            m_network.getBlockDescription(),
            m_networkInterface.getBlockDescription(0),
            m_reference.getBlockDescription(),
            m_shutdown.getBlockDescription(),
            m_streamSettings.getBlockDescription(),
            Protocols::StreamStatusBlock::getDescription(
                [this](std::vector<BlockProtocol::Tag<Protocols::StreamStatusBlock::Tags>>&& tags,
                       const std::string& name) { return handleStreamState(std::move(tags), name); }),
            m_streamXml.getBlockDescription(),
            m_uiSettings.getBlockDescription(),
            versionBlockHandler().getBlockDescription()};
}

void FerryLinkConnectedDevice::buildProductPages(KavoProductCard* card)
{
    const std::shared_ptr<ConnectedDevice> self = shared_from_this();
    auto* page = new KavoSettingsPage(card, self);
    m_page = page;
    m_card = card;
    page->watchChanges(getBlockProtocolClient().get(), &FerryLinkChangeName);
    card->addPage(page);
    connect(page, &KavoSettingsPage::closePage, card, &QWidget::close);

    auto* setup = new FerryLinkSetupTab(this, card, m_administration, m_identity, m_internetStatus, m_network,
                                        m_networkInterface, m_reference, m_shutdown, m_streamSettings, m_streamXml,
                                        m_uiSettings, page);
    connect(setup, &FerryLinkSetupTab::firmwareUpdateRequested, card, &KavoProductCard::firmwareUpdateRequested);
    connect(setup, &FerryLinkSetupTab::deviceNameChanged, this, &FerryLinkConnectedDevice::showDeviceName);
    showDeviceName(QString::fromUtf8(m_identity.getFriendlyName().c_str()));
    page->addTab(setup, QCoreApplication::translate("QObject", "Setup"), KavoSettingsPage::Left);
    page->addTab(new ExternalIxorTab(m_streamSettings, m_streamXml, m_identity, page),
                 QCoreApplication::translate("QObject", "External IXOR Solen"), KavoSettingsPage::Right);
}

void FerryLinkConnectedDevice::showDeviceName(const QString& name)
{
    KavoVisibleDevice* visible = getVisibleDevice();
    if (visible && !name.isEmpty() && visible->deviceName() != name)
        visible->setDeviceName(name);
}

std::vector<BlockProtocol::Block> FerryLinkConnectedDevice::handleIdentity(
    std::vector<BlockProtocol::Tag<Protocols::IdentityBlock::Tags>>&& tags, const std::string& name)
{
    std::vector<BlockProtocol::Block> answer = m_identity.handleBlock(std::move(tags), name);
    // Every report counts, also one the handler holds already: the tile may show another name
    // (one saved before the device restarted, or a service record's older one).
    showDeviceName(QString::fromUtf8(m_identity.getFriendlyName().c_str()));
    return answer;
}

bool FerryLinkConnectedDevice::isCompatibleHardware() const
{
    // A revision the device has not reported counts as 0x0100, as an unreadable one does.
    const uint16_t revision = hasReportedHardwareRevision() ? getCurrentHardwareRevision() : uint16_t(0x100);
    return revision >= uint16_t(m_modelHardwareVersion & 0xff00u);
}

bool FerryLinkConnectedDevice::getFirmwareUpdateAvailable() const
{
    if (!versionReported() && getConnectionType() != ConnectionType::USB)
        return false;
    if (getCurrentBuildIdentifierString().compare(m_modelBuildIdentifier, Qt::CaseInsensitive) == 0)
        return false;
    return isCompatibleHardware();
}

bool FerryLinkConnectedDevice::isStreaming() const
{
    using Status = StreamStatusBlockHandler::Status;
    const Status status = m_streamStatus.getStatus();
    return status == Status::Streaming || status == Status::Flushing;
}

void FerryLinkConnectedDevice::refreshStreamingStats()
{
    QPointer<FerryLinkConnectedDevice> self(this);
    m_streamStatus.refresh([self](AbstractBlockProtocolClient::SendStatus status) {
        if (status == AbstractBlockProtocolClient::Nak && self)
            emit self->streamingStatsRefused();
    });
}

void FerryLinkConnectedDevice::handleStreamingStatsUpdates(ChangeSet<StreamStatusBlockHandler::Change>)
{
    m_statsReported = true;
    emit streamingStatsChanged(m_streamStatus.getStatus(), m_streamStatus.getVideoMode(),
                               m_streamStatus.getVideoBitrate(), m_streamStatus.getAudioBitrate());
}

std::vector<BlockProtocol::Block> FerryLinkConnectedDevice::handleStreamState(
    std::vector<BlockProtocol::Tag<Protocols::StreamStatusBlock::Tags>>&& tags, const std::string& name)
{
    // The handler tells of changes only; a report that changes nothing is an answer too.
    m_statsReported = false;
    std::vector<BlockProtocol::Block> answer = m_streamStatus.handleBlock(std::move(tags), name);
    if (!m_statsReported)
        handleStreamingStatsUpdates({});
    return answer;
}

bool FerryLinkConnectedDevice::hasReportedHardwareRevision() const
{
    return const_cast<FerryLinkConnectedDevice*>(this)->versionBlockHandler().hasHardwareRevision();
}
