// The product card of one device, bound to one live connected device: a connecting page while
// the device is not connected, the device's own pages once it is, and the connection-lost dialog
// (once) when an established connection drops; closing that dialog reconnects to the same unit
// while it is still discoverable, or closes the card. A connection that fails before the pages
// are built is tried again with growing pauses, and the connecting page says that the device is
// not answering once connecting has taken too long. When the connection drops during a Save, the
// settings page stays with the edits the device did not take while the same connected device
// connects again (where it can); a device that answered too slowly is tried again with the
// growing pauses, and the connection-lost dialog says that it answers too slowly. A page built
// after a lost connection names the edits that went with the page before. A plug-in may look at each connection that is made before the
// pages are built and take it elsewhere (to a firmware update). The card deletes itself when it
// closes.
#pragma once

#include "ConnectedDevice.h"
#include "ProductCard.h"

#include <QStringList>

#include <functional>
#include <memory>

class KavoSettingsPage;
class QMainWindow;
class QTimer;

class KavoProductCard : public ProductCard {
    Q_OBJECT
public:
    KavoProductCard(std::shared_ptr<ConnectedDevice> const& device, QMainWindow* mainWindow);
    KavoProductCard(KavoVisibleDevice* visible, QMainWindow* mainWindow);
    ~KavoProductCard() override;

    // The first pause before a new connection attempt, doubled after each failure up to the
    // longest; the time after which the connecting page says the device is not answering.
    static constexpr int kRetryFirstMs = 1000;
    static constexpr int kRetryLongestMs = 8000;
    static constexpr int kNotAnsweringMs = 10000;
    // Test seam: shorter pauses and a shorter time to "not answering" for cards made afterwards.
    static void setRetryTimesForTesting(int firstMs, int longestMs, int notAnsweringMs);

    // Asked when a connection has been made, before the pages are built on it (not when a kept
    // page's connection comes back): false leaves the connecting page up, the connection having
    // been taken elsewhere; the one who said so closes the card.
    using ConnectedCheck = std::function<bool(std::shared_ptr<ConnectedDevice> const&)>;
    void setConnectedCheck(ConnectedCheck check) { m_connectedCheck = std::move(check); }

    void replaceConnection(std::shared_ptr<ConnectedDevice> const& device);
    QMainWindow* getMainWindow() const { return m_mainWindow; }
    QString getDeviceInfo() const;
    std::shared_ptr<ConnectedDevice> connectedDevice() const { return m_device; }
    ConnectionLostDialog& connectionLostDialog() { return m_dialog; }
    bool pagesBuilt() const { return m_pagesBuilt; }
    // Connections made so far (the first included), and whether the card says that the device
    // is not answering.
    int connectionAttempts() const { return m_attempts; }
    bool isNotAnswering() const { return m_notAnswering; }
    // The hidden device-information view offers "Force Update" enabled whatever the hardware and
    // the unit's reported id (a plug-in whose devices are all updated the same way).
    void setForceUpdateAlwaysEnabled(bool enabled) { m_forceUpdateAlwaysEnabled = enabled; }

signals:
    void firmwareUpdateRequested(bool confirm);

public slots:
    void onConnectionLostDialogClosed();
    void onConnectionChanged(ConnectionState state);
    // A settings page on show cancels as its Cancel does and closes the card once the device
    // is put back; any other page closes the card at once.
    void closeWithWindow() override;

protected slots:
    void onShowProductEasterEgg() override;

private:
    void scheduleRetry();
    void retryConnection();
    void onNotAnswering();
    KavoSettingsPage* keptPage() const;

    std::shared_ptr<ConnectedDevice> m_device;
    ConnectedCheck m_connectedCheck;
    ConnectionLostDialog m_dialog;
    QMainWindow* m_mainWindow;
    QTimer* m_retryTimer;
    QTimer* m_notAnsweringTimer;
    int m_retryFirstMs;
    int m_retryLongestMs;
    int m_retryDelayMs;
    int m_attempts = 0;
    bool m_notAnswering = false;
    bool m_reconnecting = false; // the same device connects again under a kept page
    bool m_pagesBuilt = false;
    bool m_compatibleHardware = false;
    bool m_forceUpdateAlwaysEnabled = false;
    bool m_closingWithWindow = false;
};
