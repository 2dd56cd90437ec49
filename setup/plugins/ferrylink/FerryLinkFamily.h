#pragma once

// The "FerryLink" family ("_vyn_blockcfg._tcp"): keeps one live connected device of its own and,
// on every connection state of it (queued), decides between dropping it (state 3), offering a
// firmware update and opening the settings card. While the device connects its card is open at
// once with "Connecting...": the card tries again after a failed attempt, and each connection
// it makes is held here and goes to the update or to the pages as the first would have. State 0
// (a USB tunnel that could not be made) goes to the firmware update when the check is asked for,
// the device having reported nothing (required in the bootloader's boot modes), and otherwise
// (after Continue in that dialog, for one) drops the device with a message over the main window
// that says why it cannot be reached; over the network an update is offered only once the device has reported its
// VERSION. Opening another device replaces the held one. Belongs to the main window.
#include "KavoFamily.h"
#include "KavoProductCard.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>

class CommonDialog;
class ConnectedDevice;

class FerryLinkFamily : public KavoFamily {
public:
    explicit FerryLinkFamily(QMainWindow* mainWindow);
    ~FerryLinkFamily() override;

    using KavoFamily::showDevice;
    using KavoFamily::updateDevice;
    void showDevice(VisibleDevice* device, bool checkFirmware) override;
    void updateDevice(VisibleDevice* device, bool askFirst, bool required) override;

    std::shared_ptr<ConnectedDevice> heldDevice() const { return m_device; }
    // The card opened for the held device's unit, while it is open.
    KavoProductCard* card() const { return m_card; }
    // The message that the held device could not be reached, while it is open.
    CommonDialog* unreachableMessage() const { return m_unreachable; }

protected:
    // The Ferry Link's dialog, warning when the held device is streaming.
    FirmwareUpdateDialog* createFirmwareUpdateDialog(KavoVisibleDevice* visible) override;

private:
    void onConnectionChanged(ConnectionState state, bool checkFirmware);
    void decide(ConnectionState state, bool checkFirmware);
    void hold(std::shared_ptr<ConnectedDevice> const& device, bool checkFirmware);
    void release();
    void openCard(bool checkFirmware);
    void showUnreachable();
    // The held device is to be updated now (asked for, or required).
    bool updateWanted(bool checkFirmware) const;
    // A connection of the family's card is made: it is held, and taken to the update when one
    // is wanted (false: the card closes).
    bool onCardConnected(KavoProductCard* card, std::shared_ptr<ConnectedDevice> const& device, bool checkFirmware);

    std::shared_ptr<ConnectedDevice> m_device;
    QMetaObject::Connection m_stateConnection;
    QPointer<KavoProductCard> m_card;
    QObject* m_cardObject = nullptr; // the same card, compared once it is being destroyed
    QPointer<CommonDialog> m_unreachable;
};
