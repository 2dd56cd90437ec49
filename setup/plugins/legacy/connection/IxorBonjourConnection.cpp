#include "IxorBonjourConnection.h"

#include "BlockProtocolConnection.h"
#include "BonjourHostnameLookup.h"
#include "BonjourResolver.h"
#include "FirmwareUpdateUtil.h"
#include "NetworkFirmwareUpdater.h"
#include "VisibleIxor.h"

#include <QHostAddress>

namespace {
unsigned g_blockPort = 0;
}

void IxorBonjourConnection::setBlockProtocolPortForTesting(unsigned port) { g_blockPort = port; }

IxorBonjourConnection::IxorBonjourConnection(unsigned short productId, VisibleIxor* device, bool retry,
                                             VisibleNetworkFirmwareUpdater* updater)
    : IxorConnection(productId, device)
    , m_device(device)
    , m_retry(retry)
    , m_updater(updater)
    , m_block(new BlockProtocolConnection(g_blockPort ? g_blockPort : kBlockProtocolPort, this))
{
    if (!m_updater)
        m_updater = new VisibleNetworkFirmwareUpdater(productId, device ? device->deviceVersion() : 256, this);
    m_retryTimer.setSingleShot(true);
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(kConnectMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &IxorBonjourConnection::tryToConnect);
    connect(&m_connectTimer, &QTimer::timeout, this, &IxorBonjourConnection::connectTimeout);
    connect(this, &IxorBonjourConnection::openIpAddress, this, &IxorBonjourConnection::onOpenIpAddress);
    // The client reports language changes to this connection itself.
    connect(m_block, &BlockProtocolConnection::connectionOpened, this, &IxorBonjourConnection::onBlockProtocolOpened);
}

void IxorBonjourConnection::onBlockProtocolOpened()
{
    // The block link may finish its prelude after the probe: take the list then.
    if (m_opened && supportsOnDeviceFontRendering())
        m_languages = m_block->getLanguageList();
}

IxorBonjourConnection::~IxorBonjourConnection()
{
    // The discovery objects wait for running handlers; drop them before the rest.
    m_resolver.reset();
    m_lookup.reset();
    // The block link is no child of this connection; its socket closes with it.
    delete m_block;
}

bool IxorBonjourConnection::isDottedQuad(const QString& text)
{
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol &&
           address.toString() == text;
}

void IxorBonjourConnection::launchConnection()
{
    if (!m_retry) {
        tryToConnect();
        return;
    }
    m_retryTimer.start(0);
    m_connectTimer.start();
}

void IxorBonjourConnection::failOrRetry()
{
    if (m_retry)
        m_retryTimer.start(m_retryMs);
    else
        emit failedToConnect();
}

void IxorBonjourConnection::subscribe()
{
    if (m_subscribed)
        return;
    m_subscribed = true;
    m_resolver = std::make_unique<BonjourResolver>();
    m_lookup = std::make_unique<BonjourHostnameLookup>();
    // Handlers run on the discovery thread; hand the results to this object's thread.
    QPointer<IxorBonjourConnection> self(this);
    m_resolver->resolved.add([self](BonjourDevice const&, std::string host, unsigned short) {
        const QString text = QString::fromStdString(host);
        QMetaObject::invokeMethod(self.data(), [self, text] { if (self) self->onResolved(text); },
                                  Qt::QueuedConnection);
    });
    m_resolver->error.add([self](BonjourDevice const&, int) {
        QMetaObject::invokeMethod(self.data(), [self] { if (self) self->onDiscoveryError(); }, Qt::QueuedConnection);
    });
    m_lookup->lookedUp.add([self](std::string const&, std::string const& address) {
        const QString text = QString::fromStdString(address);
        QMetaObject::invokeMethod(self.data(), [self, text] { if (self) self->onLookedUp(text); },
                                  Qt::QueuedConnection);
    });
    m_lookup->error.add([self](std::string const&, int) {
        QMetaObject::invokeMethod(self.data(), [self] { if (self) self->onDiscoveryError(); }, Qt::QueuedConnection);
    });
}

void IxorBonjourConnection::tryToConnect()
{
    if (!m_device || !m_device->hasNetwork()) {
        failOrRetry();
        return;
    }
    const BonjourInfo record = m_device->getBonjourInfo();
    const QString host = QString::fromStdString(record.hostName);
    if (isDottedQuad(host)) {
        emit openIpAddress(host);
        return;
    }
    subscribe();
    if (!host.isEmpty()) {
        lookUp(record.hostName);
        return;
    }
    if (!m_resolver->resolve(record.device()))
        emit failedToConnect();
}

void IxorBonjourConnection::lookUp(const std::string& host)
{
    if (!m_lookup->lookupIPAddress(host, host))
        emit failedToConnect();
}

void IxorBonjourConnection::onResolved(const QString& host)
{
    if (isDottedQuad(host))
        emit openIpAddress(host);
    else
        lookUp(host.toStdString());
}

void IxorBonjourConnection::onLookedUp(const QString& address)
{
    // Only a real IPv4 address reaches the updater.
    if (isDottedQuad(address))
        emit openIpAddress(address);
    else
        emit failedToConnect();
}

void IxorBonjourConnection::onDiscoveryError() { emit failedToConnect(); }

void IxorBonjourConnection::onOpenIpAddress(const QString& address)
{
    m_address = address;
    QObject::disconnect(m_status);
    m_status = connect(m_updater, &VisibleNetworkFirmwareUpdater::connectStatus, this,
                       &IxorBonjourConnection::onConnectStatus);
    m_updater->connectToServer(address);
    if (supportsOnDeviceFontRendering())
        emit m_block->blockProtocolConnect(address);
}

void IxorBonjourConnection::onConnectStatus(bool ok)
{
    QObject::disconnect(m_status);
    m_updater->disconnectFromServer();
    if (ok) {
        m_connectTimer.stop();
        m_retry = false;
        m_currentLanguage = m_updater->updater().version().languageCode;
        m_firmwareUpToDate = m_updater->isFirmwareUpdated();
        m_languageUpToDate = m_updater->isLanguageUpdated();
        if (supportsOnDeviceFontRendering())
            m_languages = m_block->getLanguageList();
        m_opened = true;
        emit connectionOpened();
        return;
    }
    failOrRetry();
}

void IxorBonjourConnection::connectTimeout()
{
    m_retry = false;
    m_retryTimer.stop();
    emit failedToConnect();
}

QString IxorBonjourConnection::deviceName() const
{
    if (!m_device)
        return QString();
    if (m_device->hasNetwork())
        return QString::fromStdString(m_device->getBonjourInfo().name);
    return m_device->deviceName();
}

IxorConnection::NetworkInfo IxorBonjourConnection::networkInfo() const
{
    NetworkInfo info;
    info.staticAddress = m_address;
    return info;
}

QString IxorBonjourConnection::getCPUFirmwareVersionStr()
{
    return m_device ? m_device->getCPUFirmwareVersionStr() : QString();
}

bool IxorBonjourConnection::setCurrentLanguage(QString code) { return m_block->setCurrentLanguage(code); }

QString IxorBonjourConnection::deviceEasterEggInfo() const
{
    if (!m_device)
        return QString();
    QString text = QStringLiteral("** %1 Information: \n").arg(m_device->modelName());
    text += QStringLiteral("\t Friendly Name:\t%1\n").arg(deviceName());
    text += QStringLiteral("\t Product Id:\t\t0x%1\n").arg(m_productId, 4, 16, QLatin1Char('0'));
    const QString fpga = m_device->currentFirmwareString();
    if (!fpga.isEmpty())
        text += QStringLiteral("\t FPGA Version:\t0x%1\n").arg(fpga);
    const QString software = m_device->getCPUFirmwareVersionStr();
    if (!software.isEmpty())
        text += QStringLiteral("\t Software Version:\t%1\n").arg(software);
    return text;
}
