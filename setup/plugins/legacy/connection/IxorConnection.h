// The one object through which a legacy unit's card and tabs talk to the unit, whatever the
// transport: name, network settings, switcher address, tally source and language, and per product
// over which kind of connection each setting may be changed.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The getters are meant to be cheap reads of what the connection already holds, while the outcome
// of opening and saving is announced through the signals. Most settings have a default here, so a
// transport overrides just those its unit supports.
class IxorConnection : public QObject {
    Q_OBJECT
public:
    // Each value is a separate bit, so one int can carry several ways at once: 1 | 4 = 5 means
    // over USB or on the panel.
    enum AdjustmentOption : int { AdjustOverUsb = 1, AdjustOverNetwork = 2, AdjustOnPanel = 4 };

    // The static fields are what the unit is set to use, the current ones what it reports as in
    // use. A field that could not be read keeps 0.0.0.0.
    struct NetworkInfo {
        bool dhcp = false;
        QString staticAddress = QStringLiteral("0.0.0.0");
        QString staticGateway = QStringLiteral("0.0.0.0");
        QString staticSubnetMask = QStringLiteral("0.0.0.0");
        QString currentAddress = QStringLiteral("0.0.0.0");
        QString currentGateway = QStringLiteral("0.0.0.0");
        QString currentSubnetMask = QStringLiteral("0.0.0.0");

        // Addresses are compared as text, so two spellings of the same address differ. A change in
        // the current addresses alone also makes two objects unequal.
        bool operator==(const NetworkInfo& o) const
        {
            return dhcp == o.dhcp && staticAddress == o.staticAddress && staticGateway == o.staticGateway &&
                   staticSubnetMask == o.staticSubnetMask && currentAddress == o.currentAddress &&
                   currentGateway == o.currentGateway && currentSubnetMask == o.currentSubnetMask;
        }
        bool operator!=(const NetworkInfo& o) const { return !(*this == o); }
    };

    IxorConnection(unsigned short productId, QObject* parent);
    ~IxorConnection() override;

    // Returns before the unit is open when the transport has to wait for it; listen for
    // connectionOpened or failedToConnect, and connect those slots before calling.
    virtual void launchConnection() = 0;
    virtual bool isConnected() const = 0;
    virtual bool isUsbConnection() const = 0;
    virtual int currentConnectionAdjustment() const = 0;
    virtual int deviceNameAdjustmentOptions() const;
    virtual int networkAdjustmentOptions() const;
    virtual int remoteSwitcherIpAddressAdjustmentOptions() const;
    virtual int tallySourceAdjustmentOptions() const;
    virtual int firmwareUpdateAdjustmentOptions() const;
    virtual int languageAdjustmentOptions() const;
    virtual QString deviceEasterEggInfo() const;
    virtual QString deviceName() const = 0;
    virtual bool setDeviceName(const QString& name) = 0;
    virtual unsigned char tallySource() const;
    virtual bool setTallySource(unsigned char source);
    virtual NetworkInfo networkInfo() const = 0;
    // In the USB connections a failed write returns false and has already emitted
    // saveSettingsComplete(2). A successful one still needs saveSettings to finish the job.
    virtual bool setNetworkInfo(const NetworkInfo& info);
    virtual QString switcherIpAddress() const;
    virtual bool setSwitcherIpAddress(const QString& address);
    // Call after the setters; the result arrives through saveSettingsComplete, which some
    // connections emit before this returns.
    virtual void saveSettings();
    virtual bool canAdjustDhcp() const;
    virtual bool canUpdateDeviceName() const;
    virtual bool isFirmwareUpToDate() = 0;
    virtual bool isLanguageUpToDate() = 0;
    virtual bool isFileSystemCompatible() const;
    virtual unsigned short getModel() const;
    virtual QString getCategoryName() const;
    virtual QString getCPUFirmwareVersionStr();
    virtual QString manualName() const;
    virtual QString displayManualName() const;
    virtual bool setCurrentLanguage(QString code);

    bool supportsOnDeviceFontRendering() const;
    const QStringList& languageList() const { return m_languages; }
    const QString& currentLanguage() const { return m_currentLanguage; }

signals:
    void failedToConnect();
    void connectionOpened();
    void connectionLost();
    void saveSettingsComplete(int result);
    void currentNetworkAddressChanged();
    void languageUpdateStarted();
    void languageUpdated(bool ok);

protected:
    // The order matters: a USB panel is told its new language by the position of the code in this
    // list.
    QStringList m_languages;
    QString m_currentLanguage;
    unsigned short m_productId;
    QString m_categoryName;
};
