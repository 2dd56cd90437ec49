// The product card of one device, bound to one live connected device: a connecting page while
// the device is not connected, the device's own pages once it is, and the connection-lost dialog
// (once) when an established connection drops; closing that dialog reconnects to the same unit
// while it is still discoverable, or closes the card. The card deletes itself when it closes.
#pragma once

#include "ConnectedDevice.h"
#include "ProductCard.h"

#include <memory>

class QMainWindow;

class KavoProductCard : public ProductCard {
    Q_OBJECT
public:
    KavoProductCard(std::shared_ptr<ConnectedDevice> const& device, QMainWindow* mainWindow);
    KavoProductCard(KavoVisibleDevice* visible, QMainWindow* mainWindow);
    ~KavoProductCard() override;

    void replaceConnection(std::shared_ptr<ConnectedDevice> const& device);
    QMainWindow* getMainWindow() const { return m_mainWindow; }
    QString getDeviceInfo() const;
    std::shared_ptr<ConnectedDevice> connectedDevice() const { return m_device; }
    ConnectionLostDialog& connectionLostDialog() { return m_dialog; }
    bool pagesBuilt() const { return m_pagesBuilt; }

signals:
    void firmwareUpdateRequested(bool confirm);

public slots:
    void onConnectionLostDialogClosed();
    void onConnectionChanged(ConnectionState state);

protected slots:
    void onShowProductEasterEgg() override;

private:
    std::shared_ptr<ConnectedDevice> m_device;
    ConnectionLostDialog m_dialog;
    QMainWindow* m_mainWindow;
    bool m_pagesBuilt = false;
    bool m_compatibleHardware = false;
};
