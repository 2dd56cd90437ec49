// The switcher's connected device and its network form.
#include "IxorKavoConnectedDevice.h"

#include "Block.h"
#include "IxorKavoBuildId.h"
#include "IxorKavoDocumentationTab.h"
#include "IxorKavoSettingsTab.h"
#include "KavoProductCard.h"
#include "KavoSettingsPage.h"
#include "KavoVisibleDevice.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <map>
#include <stdexcept>

namespace {

std::atomic<int> s_resolveRetryMs{IxorKavoBonjourConnectedDevice::kResolveRetryMs};

QString trDevice(const char* text)
{
    return QCoreApplication::translate("IxorKavoConnectedDevice", text);
}

// Priority changes whose answers a lost connection took with it, by the unit's address, for a
// later connection to the unit made by another object: what the unit then reports decides.
std::map<QString, IxorKavoBonjourConnectedDevice::PriorityChange>& lostPriorityChanges()
{
    static std::map<QString, IxorKavoBonjourConnectedDevice::PriorityChange> changes;
    return changes;
}

// Of the answers to the blocks of one setting: a missing answer over a refusal over an ACK.
BlockProtocolClient::SendStatus worstOf(const std::vector<BlockProtocolClient::SendStatus>& answers)
{
    BlockProtocolClient::SendStatus worst = BlockProtocolClient::Ack;
    for (const BlockProtocolClient::SendStatus status : answers) {
        if (status == BlockProtocolClient::Timeout || status == BlockProtocolClient::NotSent)
            return BlockProtocolClient::Timeout;
        if (status == BlockProtocolClient::Nak)
            worst = BlockProtocolClient::Nak;
    }
    return worst;
}

uint32_t hostOrder(const QHostAddress& address)
{
    bool ok = false;
    const uint32_t v = address.toIPv4Address(&ok);
    return ok ? v : 0;
}

} // namespace

// ---- IxorKavoConnectedDevice ---------------------------------------------------------------

IxorKavoConnectedDevice::IxorKavoConnectedDevice(KavoVisibleDevice* visible, std::shared_ptr<PotentialDevice> const& device)
    : ConnectedDevice(visible, device)
{
    static const int kRegistered = [] {
        registerConnectionStateMetaType();
        // The signals carry uint32_t by that name.
        qRegisterMetaType<uint32_t>("uint32_t");
        return qRegisterMetaType<IxorKavoConnectedDevice::NetworkAddressTriple>(
            "IxorKavoConnectedDevice::NetworkAddressTriple");
    }();
    Q_UNUSED(kRegistered);
    connect(this, &IxorKavoConnectedDevice::deviceNameChanged, this, &IxorKavoConnectedDevice::onDeviceNameChanged);
}

IxorKavoConnectedDevice::~IxorKavoConnectedDevice() = default;

void IxorKavoConnectedDevice::onDeviceNameChanged(QString name)
{
    KavoVisibleDevice* visible = getVisibleDevice();
    if (visible && visible->deviceName() != name)
        visible->setDeviceName(name);
}

void IxorKavoConnectedDevice::buildProductPages(KavoProductCard* card)
{
    const std::shared_ptr<ConnectedDevice> self = shared_from_this(); // throws bad_weak_ptr when not shared
    const auto device = std::static_pointer_cast<IxorKavoConnectedDevice>(self);
    auto* page = new IxorKavoSettingsPage(card, self);
    auto* setup = new IxorKavoSettingsTab(device, page);
    page->addTab(setup, trDevice("Setup"), KavoSettingsPage::Left);
    connect(setup, &IxorKavoSettingsTab::firmwareUpdateRequested, card, &KavoProductCard::firmwareUpdateRequested);
    page->addTab(new IxorKavoDocumentationTab(device, page), trDevice("Documentation"), KavoSettingsPage::Left);
    if (auto* network = dynamic_cast<IxorKavoBonjourConnectedDevice*>(this)) {
        page->watchChanges(network->getBlockProtocolClient().get(), &IxorKavoSettingsTab::changeName);
        connect(network, &IxorKavoBonjourConnectedDevice::settingsNotice, page, &KavoSettingsPage::showNotice);
        page->showNotice(network->takeNotice());
    }
    card->addPage(page);
    connect(page, &KavoSettingsPage::closePage, card, &QWidget::close);
}

QString IxorKavoConnectedDevice::getCurrentBuildIdentifierString() const
{
    return IxorKavo::UserFriendlyBuildId(ConnectedDevice::getCurrentBuildIdentifierString());
}

QString IxorKavoConnectedDevice::getAvailableBuildIdentifierString() const
{
    return IxorKavo::UserFriendlyBuildId(ConnectedDevice::getAvailableBuildIdentifierString());
}

IxorKavoConnectedDevice::DeviceSwitchingMode IxorKavoConnectedDevice::getDeviceMode(uint32_t wanted,
                                                                                     DeviceSwitchingMode current)
{
    if (wanted != IxorKavoDeviceHelper::CutBus)
        return 2;
    return current == 1 ? 1 : 0;
}

uint32_t IxorKavoConnectedDevice::convertDeviceModeToSwitchingMode(DeviceSwitchingMode mode)
{
    return mode > 1 ? IxorKavoDeviceHelper::ProgramPreview : IxorKavoDeviceHelper::CutBus;
}

// ---- IxorKavoBonjourConnectedDevice --------------------------------------------------------

namespace {
std::shared_ptr<BonjourPotentialDevice> checked(std::shared_ptr<BonjourPotentialDevice> const& device)
{
    if (!device)
        throw std::runtime_error("Not a Bonjour device");
    return device;
}
} // namespace

IxorKavoBonjourConnectedDevice::IxorKavoBonjourConnectedDevice(KavoVisibleDevice* visible,
                                                               std::shared_ptr<BonjourPotentialDevice> const& device)
    : IxorKavoConnectedDevice(visible, checked(device))
    , m_client(std::make_shared<BlockProtocolClient>())
    , m_panel(m_client)
    , m_device(m_client)
    , m_language(m_client)
    , m_recordAndStream(m_client)
    , m_interfaces(2, m_client)
    , m_retryMs(s_resolveRetryMs.load())
{
    connect(m_client.get(), &BlockProtocolClient::blockSent, this, &IxorKavoBonjourConnectedDevice::onBlockSent);
    m_deviceName = device->getDeviceName();

    m_panel.setNotification([this](ChangeSet<IxorMiniPanelSettingsBlockHandler::Change> changes) {
        using C = IxorMiniPanelSettingsBlockHandler::Change;
        if (changes.contains(C::SwitchingMode))
            emit switchingModeChanged(getSwitchingMode());
        if (changes.contains(C::DropPictureInPictureKey))
            emit dropDveChanged(getDropDve());
        if (changes.contains(C::DropChromaKey))
            emit dropChromaChanged(getDropChroma());
        // The slider hears of the device's level once what it asked for is settled: an answer to
        // an earlier move never pulls it back from the hand.
        if (changes.contains(C::ButtonLedBacklightLevel)
            && m_brightnessSent.reported(getButtonLedBacklightLevel(), true))
            emit buttonLedBacklightLevelChanged(getButtonLedBacklightLevel());
    });
    m_device.setNotification([this](ChangeSet<IxorSwitcherDeviceBlockHandler::Change> changes) {
        if (changes.contains(IxorSwitcherDeviceBlockHandler::Label)) {
            // The label just reported is the device's name from now on.
            m_deviceName = QString::fromStdString(m_device.getLabel());
            emit deviceNameChanged(getDeviceName());
        }
    });
    m_language.setNotification([this](ChangeSet<LanguageBlockHandler::Change> changes) {
        if (changes.contains(LanguageBlockHandler::CurrentLanguageIndex))
            emit languageChanged(getCurrentLanguageIndex());
    });
    m_recordAndStream.setNotification([this](ChangeSet<RecordAndStreamBlockHandler::Change> changes) {
        if (!changes.empty())
            emit recordAndStreamChanged(getIsRecording(), getIsStreaming());
    });
    m_interfaces.setNotification([this](int, ChangeSet<NetworkInterfaceBlockHandler::Tags> changes) {
        // A change refused or left unanswered keeps the edit on show; what the device holds
        // comes with its own reports.
        if (!changes.contains(NetworkInterfaceBlockHandler::Tags::Priority) || changes.failure())
            return;
        if (const std::optional<int> priority = getNetworkInterfacePriority())
            emit networkInterfacePriorityChanged(*priority);
    });

    // The unit's own VERSION report decides its build and release from now on, not the DNS-SD
    // record.
    std::weak_ptr<BonjourPotentialDevice> potential = device;
    m_versionNotification = m_version.setNotification([this, potential](ChangeSet<VersionBlockHandler::Change> changes) {
        const auto p = potential.lock();
        if (!p)
            return;
        if (changes.contains(VersionBlockHandler::SoftwareVersionChanged))
            p->setReportedBuildIdentifier(QString::fromStdString(m_version.getSoftwareVersion()));
        if (changes.contains(VersionBlockHandler::ReleaseVersionChanged))
            p->setReportedReleaseVersion(QString::fromStdString(m_version.getReleaseVersion()));
    });
    connect(m_client.get(), &BlockProtocolClient::started, this, &IxorKavoBonjourConnectedDevice::onClientStarted);
    connect(m_client.get(), &BlockProtocolClient::receivedPreamble, this,
            &IxorKavoBonjourConnectedDevice::onClientReceivedPreamble);
    connect(m_client.get(), &BlockProtocolClient::stopped, this, &IxorKavoBonjourConnectedDevice::onClientStopped);
    connect(device.get(), &BonjourPotentialDevice::resolved, this, &IxorKavoBonjourConnectedDevice::onBonjourDeviceResolved);

    updateConnectionState(ConnectionState::Connecting);
    m_productId = device->getProductId();

    // A record whose host is already an address needs no resolution.
    const QString host = QString::fromStdString(device->host());
    if (!host.isEmpty() && !QHostAddress(host).isNull())
        emit device->resolved({{device->host(), device->port()}});
    else
        device->resolve();
}

IxorKavoBonjourConnectedDevice::~IxorKavoBonjourConnectedDevice()
{
    m_alive.reset();
    m_version.removeNotification(m_versionNotification);
    m_client->disconnect();
    QObject::disconnect(m_client.get(), nullptr, this, nullptr);
}

void IxorKavoBonjourConnectedDevice::setResolveRetryMsForTesting(int ms)
{
    s_resolveRetryMs = ms;
}

std::vector<BlockProtocol::BlockDescription> IxorKavoBonjourConnectedDevice::getBlockDescriptions()
{
    std::vector<BlockProtocol::BlockDescription> list;
    list.push_back(m_panel.getBlockDescription());
    list.push_back(m_device.getBlockDescription());
    list.push_back(m_language.getBlockDescription());
    list.push_back(m_recordAndStream.getBlockDescription());
    list.push_back(m_interfaces.getBlockDescription(0));
    list.push_back(m_interfaces.getBlockDescription(1));
    list.push_back(m_version.getBlockDescription());
    return list;
}

void IxorKavoBonjourConnectedDevice::onBonjourDeviceResolved(AddressAndPortPairs addresses)
{
    if (m_connectStarted)
        return;
    m_connectStarted = true;
    if (addresses.empty()) {
        qWarning("Empty bonjour resolution!");
        const int before = m_resolveBudget--;
        auto* potential = qobject_cast<BonjourPotentialDevice*>(sender());
        if (before > 1 && potential) {
            m_connectStarted = false;
            QPointer<BonjourPotentialDevice> target(potential);
            QTimer::singleShot(m_retryMs, this, [target] {
                if (target)
                    target->resolve();
            });
        } else {
            updateConnectionState(ConnectionState::Interrupted);
        }
        return;
    }
    auto socket = std::make_unique<QTcpSocket>();
    connect(socket.get(), &QTcpSocket::connected, this, &IxorKavoBonjourConnectedDevice::onIODeviceConnected);
    // A unit that refuses or cannot be reached ends the attempt instead of leaving it pending.
    connect(socket.get(), &QTcpSocket::errorOccurred, this, &IxorKavoBonjourConnectedDevice::onIODeviceFailed);
    m_address = QHostAddress(QString::fromUtf8(addresses.front().first.c_str()));
    // The advertised port is not the block protocol's.
    socket->connectToHost(m_address, kBlockProtocolPort, QIODevice::ReadWrite);
    m_socket = std::move(socket);
}

bool IxorKavoBonjourConnectedDevice::reconnect()
{
    if (m_closing || m_address.isNull() || m_client->isRunning())
        return false;
    if (m_socket)
        return true; // an attempt is under way
    auto socket = std::make_unique<QTcpSocket>();
    connect(socket.get(), &QTcpSocket::connected, this, &IxorKavoBonjourConnectedDevice::onIODeviceConnected);
    connect(socket.get(), &QTcpSocket::errorOccurred, this, &IxorKavoBonjourConnectedDevice::onIODeviceFailed);
    updateConnectionState(ConnectionState::Connecting);
    socket->connectToHost(m_address, kBlockProtocolPort, QIODevice::ReadWrite);
    m_socket = std::move(socket);
    return true;
}

void IxorKavoBonjourConnectedDevice::onIODeviceConnected()
{
    if (QObject* s = sender())
        QObject::disconnect(s, nullptr, this, nullptr);
    m_client->start(std::move(m_socket), getBlockDescriptions());
}

void IxorKavoBonjourConnectedDevice::onIODeviceFailed()
{
    QObject* socket = sender();
    if (!m_socket || m_socket.get() != socket)
        return;
    qWarning() << "Block protocol connection failed:" << m_socket->errorString();
    socket->disconnect(this);
    m_socket.release()->deleteLater();
    updateConnectionState(ConnectionState::Interrupted);
}

void IxorKavoBonjourConnectedDevice::onClientStarted()
{
    updateConnectionState(ConnectionState::Connecting);
}

void IxorKavoBonjourConnectedDevice::onClientReceivedPreamble()
{
    // The state blocks came before the end of the prelude: the priorities read are the unit's.
    std::optional<PriorityChange> change = m_lostPriority;
    const bool own = change.has_value();
    m_lostPriority.reset();
    auto& lost = lostPriorityChanges();
    const auto it = lost.find(m_address.toString());
    if (it != lost.end()) {
        if (!change)
            change = it->second;
        lost.erase(it);
    }
    if (change)
        settleLostPriorityChange(*change, own);
    updateConnectionState(ConnectionState::Connected);
}

// Both halves on the unit, or neither: the unit's priorities stand as reported. One half alone
// (the other interface as before): this object, whose page still shows the edit, sends the other
// half to complete the change and, when the unit refuses it, puts the half back as it does for a
// pair refused without a loss; a later object, whose card never asked, puts the half back.
// Anything else was changed elsewhere and is left alone. What the card is told waits for the
// unit's answers.
void IxorKavoBonjourConnectedDevice::settleLostPriorityChange(const PriorityChange& change, bool complete)
{
    std::vector<int> taken;
    std::vector<int> left;
    for (int i = 0; i < 2; ++i) {
        const unsigned now = m_interfaces.getPriority(i);
        const size_t k = size_t(i);
        if (change.before[k] == change.wanted[k]) {
            if (now != change.before[k])
                return;
        } else if (now == change.wanted[k]) {
            taken.push_back(i);
        } else if (now == change.before[k]) {
            left.push_back(i);
        } else {
            return;
        }
    }
    if (taken.empty() || left.empty())
        return;
    const QString name = trDevice("Connection Priority");
    // Once the unit has answered putting the half back: what the card is told.
    auto putBackNotice = [this](QString putBack, QString refused) {
        return [this, putBack, refused](BlockProtocolClient::SendStatus status) {
            if (status == BlockProtocolClient::Ack)
                tellNotice(putBack);
            else if (status == BlockProtocolClient::Nak)
                tellNotice(refused);
        };
    };
    if (!complete) {
        qWarning("IxorKavoBonjourConnectedDevice: putting back half an interface priority change a lost connection left");
        sendPriorities(change, false, taken,
                       putBackNotice(
                           //: %1 names the setting, as its row does
                           trDevice("The device had taken half of a change of %1 when a connection to it was lost; "
                                    "that half was put back.").arg(name),
                           //: %1 names the setting, as its row does
                           trDevice("The device had taken half of a change of %1 when a connection to it was lost, "
                                    "and refused to have that half put back: it holds neither the old %1 nor the "
                                    "new.").arg(name)));
        return;
    }
    qWarning("IxorKavoBonjourConnectedDevice: completing the interface priority change a lost connection cut in half");
    auto putBack = putBackNotice(
        //: %1 names the setting, as its row does
        trDevice("The device had taken half of the change of %1 when the connection was lost and refused the other "
                 "half; the half it had taken was put back.").arg(name),
        //: %1 names the setting, as its row does
        trDevice("The device had taken half of the change of %1 when the connection was lost, refused the other half "
                 "and refused to have the half it had taken put back: it holds neither the old %1 nor the new.")
            .arg(name));
    sendPriorities(change, true, left, [this, change, taken, name, putBack](BlockProtocolClient::SendStatus status) {
        if (status == BlockProtocolClient::Ack)
            //: %1 names the setting, as its row does
            tellNotice(trDevice("The device had taken half of the change of %1 when the connection was lost; the "
                                "other half was sent to complete it.").arg(name));
        else if (status == BlockProtocolClient::Nak)
            // Refused as before the loss: the half taken goes back, as without a loss.
            sendPriorities(change, false, taken, putBack);
    });
}

void IxorKavoBonjourConnectedDevice::tellNotice(const QString& text)
{
    m_notice = text;
    emit settingsNotice(m_notice);
}

QString IxorKavoBonjourConnectedDevice::takeNotice()
{
    QString notice;
    notice.swap(m_notice);
    return notice;
}

void IxorKavoBonjourConnectedDevice::onClientStopped()
{
    // Closed with a block awaiting its answer: the connection has ended only now.
    if (m_closing && !m_disconnectReported) {
        m_disconnectReported = true;
        emit disconnected();
    }
    updateConnectionState(ConnectionState::Interrupted);
}

void IxorKavoBonjourConnectedDevice::onBlockSent(BlockProtocolClient::SendStatus)
{
    if (m_closing)
        close();
}

void IxorKavoBonjourConnectedDevice::close()
{
    m_closing = true;
    if (m_disconnectReported || m_client->pendingBlockCount() > 0)
        return;
    m_client->stop();
    // An answer arriving after this calls close() again; disconnected() goes out once. A block
    // still awaiting its answer keeps the connection (and what it wrote) until then.
    if (m_disconnectReported || m_client->isStopping())
        return;
    m_disconnectReported = true;
    emit disconnected();
}

QString IxorKavoBonjourConnectedDevice::getConnectionInfo() const
{
    return QStringLiteral("Block Protocol, %1:%2").arg(m_address.toString()).arg(kBlockProtocolPort);
}

QString IxorKavoBonjourConnectedDevice::getReportedUniqueId() const
{
    const std::string& id = m_device.getUniqueId();
    return id == UuidUtil::kNullUuidString ? QString() : QString::fromStdString(id);
}

void IxorKavoBonjourConnectedDevice::sendOneKey(BlockProtocol::Block&& block)
{
    // A value the encoder refuses (a line break) is never sent: the setting is named as not taken.
    if (!BlockProtocol::BlockEncoder::isEncodable(block)) {
        const QString setting = IxorKavoSettingsTab::changeName(block);
        qWarning("IxorKavoBonjourConnectedDevice: %s holds a line break and is not sent", qPrintable(setting));
        emit changeNotTaken(setting);
        return;
    }
    m_client->sendBlock(std::move(block));
}

QString IxorKavoBonjourConnectedDevice::getDeviceName() const
{
    return m_deviceName;
}

void IxorKavoBonjourConnectedDevice::setDeviceName(QString const& name)
{
    using namespace Protocols::IxorSwitcherDevice;
    if (name.toStdString() == m_device.getLabel())
        return;
    BlockProtocol::Block b = block();
    b.addKeyValue(encode(Tags::Label, name.toUtf8().toStdString()));
    sendOneKey(std::move(b));
}

uint32_t IxorKavoBonjourConnectedDevice::getSwitchingMode() const
{
    return convertDeviceModeToSwitchingMode(m_panel.getSwitchingMode());
}

void IxorKavoBonjourConnectedDevice::setSwitchingMode(uint32_t mode)
{
    using namespace Protocols::IxorMiniPanelSettings;
    const DeviceSwitchingMode wanted = getDeviceMode(mode, m_panel.getSwitchingMode());
    if (wanted == m_panel.getSwitchingMode())
        return;
    BlockProtocol::Block b = block();
    b.addKeyValue(encode(Tags::SwitchingMode, wanted));
    sendOneKey(std::move(b));
}

bool IxorKavoBonjourConnectedDevice::getDropDve() const
{
    return m_panel.getDropPictureInPictureKey() != 0;
}

void IxorKavoBonjourConnectedDevice::setDropDve(bool drop)
{
    using namespace Protocols::IxorMiniPanelSettings;
    if (drop == getDropDve())
        return;
    BlockProtocol::Block b = block();
    b.addKeyValue(encode(Tags::DropPictureInPictureKey, drop ? 1u : 0u));
    sendOneKey(std::move(b));
}

bool IxorKavoBonjourConnectedDevice::getDropChroma() const
{
    return m_panel.getDropChromaKey() != 0;
}

void IxorKavoBonjourConnectedDevice::setDropChroma(bool drop)
{
    using namespace Protocols::IxorMiniPanelSettings;
    if (drop == getDropChroma())
        return;
    BlockProtocol::Block b = block();
    b.addKeyValue(encode(Tags::DropChromaKey, drop ? 1u : 0u));
    sendOneKey(std::move(b));
}

uint32_t IxorKavoBonjourConnectedDevice::getButtonLedBacklightLevel() const
{
    return m_panel.getButtonLedBacklightLevel();
}

void IxorKavoBonjourConnectedDevice::setButtonLedBacklightLevel(uint32_t level)
{
    using namespace Protocols::IxorMiniPanelSettings;
    if (m_brightnessSent.unchanged(level, getButtonLedBacklightLevel()))
        return;
    // The slider applies at once, one level on its way at a time: a refused level puts the
    // device's level back on show.
    m_brightnessSent.ask(
        m_client, level,
        [](uint32_t value) {
            BlockProtocol::Block b = block();
            b.addKeyValue(encode(Tags::ButtonLedBacklightLevel, value));
            return b;
        },
        [this](BlockProtocolClient::SendStatus) { emit buttonLedBacklightLevelChanged(getButtonLedBacklightLevel()); },
        m_alive);
}

uint32_t IxorKavoBonjourConnectedDevice::getCurrentLanguageIndex() const
{
    return m_language.getCurrentLanguageIndex();
}

void IxorKavoBonjourConnectedDevice::setCurrentLanguageIndex(uint32_t index)
{
    if (index == getCurrentLanguageIndex())
        return;
    BlockProtocol::Block b = Protocols::Language::block();
    b.addKeyValue(Protocols::Language::encode(Protocols::Language::Tags::CurrentLanguageIndex, index));
    sendOneKey(std::move(b));
}

std::vector<std::string> IxorKavoBonjourConnectedDevice::getSupportedLanguages() const
{
    return m_language.getSupportedLanguages();
}

bool IxorKavoBonjourConnectedDevice::getIsRecording() const
{
    return m_recordAndStream.getIsRecording() != 0;
}

bool IxorKavoBonjourConnectedDevice::getIsStreaming() const
{
    return m_recordAndStream.getIsStreaming() != 0;
}

IxorKavoConnectedDevice::NetworkAddressTriple IxorKavoBonjourConnectedDevice::getCurrentIpAddress() const
{
    return {hostOrder(m_address), 0, 0};
}

std::optional<int> IxorKavoBonjourConnectedDevice::getNetworkInterfacePriority() const
{
    if (!IxorKavoDeviceHelper::IsModelSupported(m_productId) || !IxorKavoDeviceHelper::HasTethering(m_productId))
        return std::nullopt;
    const unsigned p0 = m_interfaces.getPriority(0);
    const unsigned p1 = m_interfaces.getPriority(1);
    if (p1 > p0)
        return 1;
    if (p0 != 0)
        return 0;
    return std::nullopt;
}

// One block per interface, both queued at once so that they keep their place among the other
// changes. Once both are answered: what the device took of a pair it refused in part is put
// back; a missing answer (the connection is gone with it) leaves the change for the next
// connection to the unit to settle from what the unit then reports.
void IxorKavoBonjourConnectedDevice::setNetworkInterfacePriority(int index)
{
    struct Pair {
        PriorityChange change;
        std::vector<int> order;
        std::vector<BlockProtocolClient::SendStatus> answers;
    };
    auto pair = std::make_shared<Pair>();
    pair->change.before = {m_interfaces.getPriority(0), m_interfaces.getPriority(1)};
    for (int i = 0; i < 2; ++i) {
        pair->change.wanted[size_t(i)] = index == i ? 1u : 0u;
        if (pair->change.before[size_t(i)] != pair->change.wanted[size_t(i)])
            pair->order.push_back(i);
    }
    std::weak_ptr<int> alive = m_alive;
    const QString address = m_address.toString();
    for (int i : pair->order) {
        m_interfaces.setPriority(i, pair->change.wanted[size_t(i)]);
        m_interfaces.apply(i, [this, alive, address, pair](BlockProtocolClient::SendStatus status) {
            pair->answers.push_back(status);
            if (pair->answers.size() < pair->order.size())
                return;
            std::vector<int> taken;
            bool lost = !alive.lock();
            for (size_t k = 0; k < pair->order.size(); ++k) {
                lost = lost || pair->answers[k] == BlockProtocolClient::Timeout;
                if (pair->answers[k] == BlockProtocolClient::Ack)
                    taken.push_back(pair->order[k]);
            }
            if (lost || !m_client->isRunning()) {
                lostPriorityChanges()[address] = pair->change;
                if (alive.lock())
                    m_lostPriority = pair->change;
            } else if (taken.size() < pair->order.size()) {
                sendPriorities(pair->change, false, taken, {});
            }
        });
    }
}

// Sends the given interfaces' halves of a pair, as wanted or as they were before, one block each;
// `done` hears the worst answer once all have come, while this object lives. A lost answer leaves
// the pair to the next connection to the unit, which settles it from what the unit then reports:
// this object completes the change it still shows; any connection puts a half back that was being
// put back. Once the unit has taken a pair back, the row shows its priority at once (the unit's
// report of it may come after what the card says of it).
void IxorKavoBonjourConnectedDevice::sendPriorities(const PriorityChange& change, bool wanted,
                                                    const std::vector<int>& interfaces,
                                                    std::function<void(BlockProtocolClient::SendStatus)> done)
{
    std::weak_ptr<int> alive = m_alive;
    const QString address = m_address.toString();
    auto answers = std::make_shared<std::vector<BlockProtocolClient::SendStatus>>();
    for (int i : interfaces) {
        m_interfaces.setPriority(i, (wanted ? change.wanted : change.before)[size_t(i)]);
        m_interfaces.apply(i, [this, alive, address, change, wanted, answers, count = interfaces.size(),
                               done](BlockProtocolClient::SendStatus status) {
            answers->push_back(status);
            if (answers->size() < count)
                return;
            const BlockProtocolClient::SendStatus worst = worstOf(*answers);
            if (worst == BlockProtocolClient::Timeout) {
                lostPriorityChanges()[address] = change;
                if (wanted && alive.lock())
                    m_lostPriority = change;
            }
            if (!alive.lock())
                return;
            if (!wanted && worst == BlockProtocolClient::Ack) {
                if (const std::optional<int> priority = getNetworkInterfacePriority())
                    emit networkInterfacePriorityChanged(*priority);
            }
            if (done)
                done(worst);
        });
    }
}
