// The connection of a legacy unit seen on the network. The unit has no settings protocol there:
// it finds the unit's IPv4 address, probes the firmware update connection once for firmware and
// language currency, and for the font-rendering product runs the older block-protocol client to
// list and switch languages. Everything else is read-only over the network.
#pragma once

#include "IxorConnection.h"

#include <QPointer>
#include <QTimer>

#include <memory>
#include <string>

class BlockProtocolConnection;
class BonjourHostnameLookup;
class BonjourResolver;
class VisibleIxor;
class VisibleNetworkFirmwareUpdater;

class IxorBonjourConnection : public IxorConnection {
    Q_OBJECT
public:
    static constexpr int kRetryMs = 1000;
    static constexpr int kConnectMs = 30000;
    static constexpr unsigned kBlockProtocolPort = 9977;

    // Without an updater the connection makes its own.
    IxorBonjourConnection(unsigned short productId, VisibleIxor* device, bool retry,
                          VisibleNetworkFirmwareUpdater* updater);
    ~IxorBonjourConnection() override;

    // The retry pause and the bound on a retried launch; tests shorten them.
    void setIntervals(int retryMs, int connectMs)
    {
        m_retryMs = retryMs;
        m_connectTimer.setInterval(connectMs);
    }

    void launchConnection() override;
    bool isConnected() const override { return !m_address.isEmpty(); }
    bool isUsbConnection() const override { return false; }
    int currentConnectionAdjustment() const override { return AdjustOverNetwork; }
    QString deviceEasterEggInfo() const override;
    QString deviceName() const override;
    bool setDeviceName(const QString&) override { return true; }
    NetworkInfo networkInfo() const override;
    QString getCPUFirmwareVersionStr() override;
    bool isFirmwareUpToDate() override { return m_firmwareUpToDate; }
    bool isLanguageUpToDate() override { return m_languageUpToDate; }
    bool setCurrentLanguage(QString code) override;

    VisibleNetworkFirmwareUpdater* firmwareUpdater() const { return m_updater; }
    BlockProtocolConnection* blockProtocol() const { return m_block; }
    const QString& address() const { return m_address; }

    // The block-protocol port of connections made from now on (0: the standard one); for tests.
    static void setBlockProtocolPortForTesting(unsigned port);

    // True for strict dotted-quad IPv4 text.
    static bool isDottedQuad(const QString& text);

signals:
    void openIpAddress(const QString& address);

public slots:
    void onOpenIpAddress(const QString& address);
    void onConnectStatus(bool ok);
    void tryToConnect();
    void connectTimeout();

private:
    void subscribe();
    void lookUp(const std::string& host);
    void onResolved(const QString& host);
    void onLookedUp(const QString& address);
    void onDiscoveryError();
    void failOrRetry();
    void onBlockProtocolOpened();

    QString m_address;
    std::unique_ptr<BonjourResolver> m_resolver;
    std::unique_ptr<BonjourHostnameLookup> m_lookup;
    bool m_firmwareUpToDate = true;
    bool m_languageUpToDate = true;
    QPointer<VisibleIxor> m_device;
    bool m_retry;
    QTimer m_retryTimer;
    QTimer m_connectTimer;
    int m_retryMs = kRetryMs;
    VisibleNetworkFirmwareUpdater* m_updater;
    BlockProtocolConnection* m_block;
    bool m_subscribed = false;
    bool m_opened = false;
    QMetaObject::Connection m_status;
};
