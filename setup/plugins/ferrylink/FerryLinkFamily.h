#pragma once

// The "FerryLink" family ("_vyn_blockcfg._tcp"): keeps one live connected device of its own and,
// on every connection state of it (queued), decides between dropping it (state 3), offering a
// firmware update and opening the settings card. State 0 (no connection could be made) counts
// as a failure and drops the device; an update is offered only once the device has reported
// its VERSION. Opening another device replaces the held one. Belongs to the main window.
#include "KavoFamily.h"

#include <QMetaObject>

#include <memory>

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

protected:
    // The Ferry Link's dialog, warning when the held device is streaming.
    FirmwareUpdateDialog* createFirmwareUpdateDialog(KavoVisibleDevice* visible) override;

private:
    void onConnectionChanged(ConnectionState state, bool checkFirmware);
    void release();

    std::shared_ptr<ConnectedDevice> m_device;
    QMetaObject::Connection m_stateConnection;
};
