// The connection of a unit attached over USB: it waits until the unit is ready, reads its
// settings through the device interface, writes back what the tabs changed and reports the
// outcome through the base's signals (saveSettingsComplete: 0 done, 1 saved and the switcher must
// restart, 2 failed or timed out). One kind per device kind.
#pragma once

#include "IxorConnection.h"
#include "IxorUSBImplDevices.h"

#include <QTimer>

#include <cstdint>

// Forward declarations are enough because the constructors take pointers; the device interface is
// fetched from them in the source file.
class USBSwitcher;
class USBPanel;
class USBGpiTally;

// The base runs the sequence of waiting, opening and reading, and derived classes fill in the
// steps. The get... methods such as getNetworkInfo ask the device, while networkInfo and its like
// return the stored copy.
class IxorUSBConnection : public IxorConnection {
    Q_OBJECT
public:
    // The timer intervals in milliseconds; tests shorten them.
    struct Intervals {
        int readyCheck = 500;
        // With the defaults there is room for about 40 ready checks, 20000 / 500, before the
        // attempt is reported as failed.
        int readyTimeout = 20000;
        int addressRefresh = 500;
        int saveCheck = 500;
        // Leaves about 16 save checks, 8000 / 500.
        int saveTimeout = 8000;
    };

    IxorUSBConnection(uint16_t productId, QObject* parent);
    ~IxorUSBConnection() override;

    // The values are read when a timer is started, so set them before launchConnection; a timer
    // already running keeps its old interval.
    void setIntervals(const Intervals& intervals) { m_intervals = intervals; }

    void launchConnection() override;
    bool isConnected() const override { return m_connected; }
    bool isUsbConnection() const override { return true; }
    int currentConnectionAdjustment() const override { return AdjustOverUsb; }
    QString deviceName() const override { return m_deviceName; }
    unsigned char tallySource() const override { return m_tallySource; }
    NetworkInfo networkInfo() const override { return m_networkInfo; }
    QString switcherIpAddress() const override { return m_switcherAddress; }
    bool canUpdateDeviceName() const override { return m_friendlyNameEnabled; }
    bool isFirmwareUpToDate() override;
    bool isLanguageUpToDate() override;
    QString getCPUFirmwareVersionStr() override;

    virtual void openConnection();
    // May be null, and the callers check for it. Derived classes return their own interface type,
    // so that they need no cast.
    virtual Vyn::IxorUSBImpl::IDevice* getUsbDevice() const = 0;
    // Returns by value and cannot report an error: fields that could not be read hold their
    // defaults.
    virtual NetworkInfo getNetworkInfo() = 0;
    virtual QString getSwitcherIpAddress() { return QStringLiteral("0.0.0.0"); }
    virtual QString getDeviceName() = 0;
    virtual uint8_t getTallySource() { return 0; }
    virtual QString getDeviceLanguage() { return QString(); }
    virtual QStringList getDeviceLanguageList() { return QStringList(); }
    // Kinds without such a switch always allow the friendly name; the switcher overrides this and
    // asks the device.
    virtual bool getFriendlyNameEnabled() { return true; }

    // Refreshes every stored setting at once. Call it after a save and before emitting the result.
    void getInfoFromDevice();

public slots:
    virtual void deviceReadyCheck();
    void deviceReadyTimedOut();
    void updateDeviceInfo();

protected:
    // The device's current language, lower case, when it has a user-interface image.
    QString uixLanguage();

    QTimer m_readyCheckTimer;
    QTimer m_readyTimeoutTimer;
    // False until openConnection; the settings are read just after it is set, before
    // connectionOpened is emitted.
    bool m_connected = false;
    QString m_deviceName;
    NetworkInfo m_networkInfo;
    QString m_switcherAddress = QStringLiteral("0.0.0.0");
    bool m_friendlyNameEnabled = true;
    uint8_t m_tallySource = 0;
    // Set when network settings were written and cleared when the save is settled. It makes a
    // switcher's save ask for a restart, and a GPI/tally unit's save reset the network.
    bool m_settingsPending = false;
    QTimer m_addressRefreshTimer;
    Intervals m_intervals;
};

// The one kind whose save is asynchronous: saveSettings only starts the timers, and one of the two
// slots below delivers the result.
class SwitcherUSBConnection : public IxorUSBConnection {
    Q_OBJECT
public:
    SwitcherUSBConnection(uint16_t productId, USBSwitcher* device, QObject* parent);

    Vyn::IxorUSBImpl::ISwitcher* getUsbDevice() const override { return m_switcher; }
    NetworkInfo getNetworkInfo() override;
    QString getDeviceName() override;
    bool getFriendlyNameEnabled() override;
    QString getDeviceLanguage() override { return uixLanguage(); }
    bool setDeviceName(const QString& name) override;
    bool setNetworkInfo(const NetworkInfo& info) override;
    void saveSettings() override;
    bool isFileSystemCompatible() const override { return m_fileSystemCompatible; }
    QString deviceEasterEggInfo() const override;
    bool needsRestartAfterNetworkChanges() const;

public slots:
    void saveSettingsCheck();
    void saveSettingsTimedOut();

private:
    bool isStreamingSwitcher() const;

    // Fetched once from the device passed to the constructor and not deleted here, so it must stay
    // valid as long as this object uses it. Null if no device was given.
    Vyn::IxorUSBImpl::ISwitcher* m_switcher;
    // Taken at construction and not asked again; without a device it is true.
    bool m_fileSystemCompatible;
    QTimer m_saveCheckTimer;
    QTimer m_saveTimeoutTimer;
};

// A panel has no network settings to read, so its network information is always the default one.
class PanelUSBConnection : public IxorUSBConnection {
    Q_OBJECT
public:
    PanelUSBConnection(uint16_t productId, USBPanel* device, QObject* parent);

    Vyn::IxorUSBImpl::IPanel* getUsbDevice() const override { return m_panel; }
    NetworkInfo getNetworkInfo() override { return NetworkInfo(); }
    QString getDeviceName() override;
    bool setDeviceName(const QString& name) override;
    QString getDeviceLanguage() override { return uixLanguage(); }
    QStringList getDeviceLanguageList() override;
    bool setCurrentLanguage(QString code) override;
    void saveSettings() override;
    QString deviceEasterEggInfo() const override;

private:
    Vyn::IxorUSBImpl::IPanel* m_panel;
};

// The kind with DHCP, a switcher address and tally sources.
class GpiTallyUSBConnection : public IxorUSBConnection {
    Q_OBJECT
public:
    GpiTallyUSBConnection(uint16_t productId, USBGpiTally* device, QObject* parent);

    Vyn::IxorUSBImpl::IGPITally* getUsbDevice() const override { return m_tally; }
    void deviceReadyCheck() override;
    NetworkInfo getNetworkInfo() override;
    QString getDeviceName() override;
    bool setDeviceName(const QString& name) override;
    bool setNetworkInfo(const NetworkInfo& info) override;
    QString getSwitcherIpAddress() override;
    bool setSwitcherIpAddress(const QString& address) override;
    uint8_t getTallySource() override;
    bool setTallySource(unsigned char first) override;
    // This also makes openConnection start the timer that watches the address in use.
    bool canAdjustDhcp() const override { return true; }
    void saveSettings() override;
    QString deviceEasterEggInfo() const override;

private:
    // Not owned, and null if no device was given.
    Vyn::IxorUSBImpl::IGPITally* m_tally;
};
