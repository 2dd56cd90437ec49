// One live connection to a unit, made for a visible device through one of its potential devices;
// publishes its connection state and answers the firmware questions of the settings rows. Owned
// through std::shared_ptr; the visible device pointer is cleared when that device goes away.
// The connection-lost dialog a card shows when an established connection drops, and the page of
// the older card layout that reverts or applies its tabs and closes once the device is gone.
#pragma once

#include "CommonDialog.h"
#include "DeviceModel.h"
#include "SettingsPage.h"
#include "SettingsTab.h"

#include <QObject>
#include <QPointer>

#include <memory>

class KavoProductCard;
class KavoVisibleDevice;
class QMainWindow;

class FirmwareUpdateInfo {
public:
    virtual ~FirmwareUpdateInfo();
    virtual bool getFirmwareUpdateAvailable() const = 0;
    virtual bool isCompatibleHardware() const = 0;
    virtual QString getCurrentReleaseVersionString() const = 0;
    virtual QString getAvailableReleaseVersionString() const = 0;
    virtual QString getCurrentBuildIdentifierString() const = 0;
    virtual QString getAvailableBuildIdentifierString() const = 0;
};

class ConnectedDevice : public QObject, public FirmwareUpdateInfo, public std::enable_shared_from_this<ConnectedDevice> {
    Q_OBJECT
public:
    ConnectedDevice(KavoVisibleDevice* visible, std::shared_ptr<PotentialDevice> const& device);
    ~ConnectedDevice() override;

    virtual void close();
    // Connects again after a lost connection, keeping the same object and what its handlers
    // hold, so that pages built on it stay bound: true when an attempt has started (the state
    // follows as usual), false where this kind of connection cannot be made again in place.
    virtual bool reconnect() { return false; }
    virtual QString getConnectionInfo() const { return QString(); }
    // The last connection ended because the unit did not answer in time (an answer or the end
    // of its prelude): it answers slowly rather than being gone.
    virtual bool lastEndWasTimeout() const { return false; }
    // The unique id the unit itself reported after connecting (IDENTITY "Unique ID"); empty
    // until it has.
    virtual QString getReportedUniqueId() const { return QString(); }
    // The unit answering is the one the visible device stands for: nothing that changes it
    // (saving settings, a firmware update) is offered before this holds.
    bool identityConfirmed() const;
    virtual void buildProductPages(KavoProductCard* card) = 0;
    QString getCurrentBuildIdentifierString() const override;
    QString getAvailableBuildIdentifierString() const override;
    QString getCurrentReleaseVersionString() const override;
    QString getAvailableReleaseVersionString() const override;
    bool isCompatibleHardware() const override;
    bool getFirmwareUpdateAvailable() const override;

    KavoVisibleDevice* getVisibleDevice() const { return m_visible; }
    std::shared_ptr<PotentialDevice> getPotentialDevice() const { return m_device; }
    ConnectionType getConnectionType() const;
    ConnectionState getConnectionState() const { return m_state; }

signals:
    void connectionStateChanged(ConnectionState state);
    void disconnected();

protected:
    void updateConnectionState(ConnectionState state);

private:
    KavoVisibleDevice* m_visible;
    std::shared_ptr<PotentialDevice> m_device;
    ConnectionState m_state = ConnectionState::Idle;
};

class ConnectionLostDialog : public CommonDialog {
    Q_OBJECT
public:
    ConnectionLostDialog(QMainWindow* mainWindow, QString const& deviceWord);

    void setConnectionState(ConnectionState state);
    void setConnectionType(ConnectionType type);
    // The connection ended because the device answered too slowly: the dialog says so.
    void setAnswersSlowly(bool slow);
    ConnectionState connectionState() const { return m_state; }
    ConnectionType connectionType() const { return m_type; }

private:
    void updateDialog();

    QString m_deviceWord;
    ConnectionState m_state = ConnectionState::Idle;
    ConnectionType m_type = ConnectionType::None;
    bool m_slow = false;
};

class KavoLegacySettingsTab : public SettingsTab {
    Q_OBJECT
public:
    using SettingsTab::SettingsTab;
    virtual void revertChanges() = 0;
    virtual void applyChanges() = 0;
};

class KavoLegacySettingsPage : public SettingsPage {
    Q_OBJECT
public:
    KavoLegacySettingsPage(KavoProductCard* card, std::shared_ptr<ConnectedDevice> device);

protected slots:
    void onCancelPressed() override;
    void onSavePressed() override;

private:
    void closeDevice();

    std::shared_ptr<ConnectedDevice> m_device;
};
