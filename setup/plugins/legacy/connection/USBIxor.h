// The plug-in's model of one older unit attached over USB: what the card shows about it (name,
// readiness, bricked and rebooting state, MAC text, product id, device version), its USB
// connection and its USB firmware update task. USBSwitcher, USBPanel and USBGpiTally wrap the
// three device kinds, each holding one reference to its device.
#pragma once

#include "IxorUSBImplDevices.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

class IxorUSBConnection;
class VisibleUSBFirmwareUpdater;

class USBIxor : public QObject {
    Q_OBJECT
public:
    explicit USBIxor(Vyn::IxorUSBImpl::IDevice* device);
    ~USBIxor() override;

    virtual IxorUSBConnection* createConnection() = 0;
    virtual bool isPowered() const { return true; }
    virtual bool canPowerStatusChange() const { return false; }
    virtual void updatePowerStatus() {}
    virtual bool isConfiguredForSwitchers() const { return true; }
    virtual bool configureForSwitchers() { return false; }
    virtual Vyn::IxorUSBImpl::IDevice* getUsbDevice() const = 0;
    virtual bool isFileSystemCompatible() const { return true; }
    virtual bool hasZynqUsb();
    virtual bool hasStreaming();
    virtual bool isConnectedToZynqUsb();
    virtual bool isInRecoveryMode();
    virtual void updateFriendlyName() = 0;
    virtual void updateNetworkMode() {}

    void initDeviceState();
    void setFirmwareUpdateCompleted();
    bool makeReady();
    bool isDeviceReady() const { return m_ready; }
    void updateDeviceInfo();
    void declareBricked();
    bool matches(Vyn::IxorUSBImpl::IDevice* device) const { return device && device == m_device; }
    bool prepareForUpdate(bool& needsReconnect);
    bool canRebootDuringUsbUpdate() const;
    bool mustBeRebootedAfterUpdate() const;
    void updateProductId();

    const QString& name() const { return m_name; }
    bool isBricked() const { return m_bricked; }
    bool isRebooting() const { return m_rebooting; }
    const QString& macAddress() const { return m_mac; }
    uint16_t productId() const { return m_productId; }
    uint16_t deviceVersion() const { return m_deviceVersion; }
    VisibleUSBFirmwareUpdater* firmwareUpdater() const { return m_updater; }
    // The rebooting time in milliseconds (20000); tests shorten it.
    void setRebootingInterval(int ms) { m_rebootingTimer.setInterval(ms); }

signals:
    void updateDeviceInfoSignal(USBIxor* device);

public slots:
    void onDeviceRebootingTimeout();

protected:
    bool m_ready = false;
    QString m_name;
    uint16_t m_productId = 0;
    VisibleUSBFirmwareUpdater* m_updater = nullptr;
    bool m_rebooting = false;
    QTimer m_rebootingTimer;
    bool m_bricked = false;
    QString m_mac;
    uint16_t m_deviceVersion = 256;

private:
    Vyn::IxorUSBImpl::IDevice* m_device;
};

class USBSwitcher : public USBIxor {
    Q_OBJECT
public:
    explicit USBSwitcher(Vyn::IxorUSBImpl::ISwitcher* device);
    ~USBSwitcher() override;

    IxorUSBConnection* createConnection() override;
    Vyn::IxorUSBImpl::ISwitcher* getUsbDevice() const override { return m_switcher; }
    bool isFileSystemCompatible() const override;
    void updateFriendlyName() override;
    void updateNetworkMode() override;

private:
    Vyn::IxorUSBImpl::ISwitcher* m_switcher;
};

class USBPanel : public USBIxor {
    Q_OBJECT
public:
    explicit USBPanel(Vyn::IxorUSBImpl::IPanel* device);
    ~USBPanel() override;

    IxorUSBConnection* createConnection() override;
    Vyn::IxorUSBImpl::IPanel* getUsbDevice() const override { return m_panel; }
    void updateFriendlyName() override;

private:
    Vyn::IxorUSBImpl::IPanel* m_panel;
};

class USBGpiTally : public USBIxor {
    Q_OBJECT
public:
    explicit USBGpiTally(Vyn::IxorUSBImpl::IGPITally* device);
    ~USBGpiTally() override;

    IxorUSBConnection* createConnection() override;
    Vyn::IxorUSBImpl::IGPITally* getUsbDevice() const override { return m_tally; }
    bool isPowered() const override { return m_powered; }
    bool canPowerStatusChange() const override { return true; }
    void updatePowerStatus() override;
    bool isConfiguredForSwitchers() const override;
    bool configureForSwitchers() override;
    void updateFriendlyName() override;

private:
    Vyn::IxorUSBImpl::IGPITally* m_tally;
    bool m_powered = true;
};
