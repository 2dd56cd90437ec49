// Updating an older unit over the network: NetworkFirmwareUpdater drives the update protocol as
// the delegate of an UpdateProtocolController. It learns the unit's product and versions from its
// device info, decides whether firmware and language data are current, uploads the package
// resources one after another and has one commit write them all. Every failure, loss of the unit
// or stalled transfer ends a running update with firmwareUpdateComplete(false).
// VisibleNetworkFirmwareUpdater is the card's update task around it.
#pragma once

#include "DeviceFirmwareUpdater.h"
#include "FirmwareUpdateUtil.h"
#include "UpdateProtocolConnection.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class NetworkFirmwareUpdater : public QObject, public IUpdateProtocolControllerDelegate {
    Q_OBJECT
public:
    NetworkFirmwareUpdater(unsigned int productId, unsigned short deviceVersion);
    ~NetworkFirmwareUpdater() override;

    // False (and connectStatus(false)) for anything but a dotted-quad IPv4 address.
    bool connectToServer(const QString& ipv4);
    void disconnectFromServer();
    bool updateFirmwares();

    bool checkFirmwareUpToDate();
    bool checkLanguageUpToDate();
    bool checkFontsPackageUpToDate();
    bool checkTranslationsUpToDate();

    bool getFirmwareList();
    bool getLanguageList();
    bool uploadNextFirmwareItem();
    bool commit();
    void releaseCurrentFirmware();
    void uploadFinishedOk();

    void networkDeviceArrived(UpdateProtocolDeviceInfo& info) override;
    void networkDeviceRemoved() override;
    void uploadSendStatus(unsigned percent) override;
    void uploadVerifyStatus(unsigned percent) override;
    void uploadOk() override;
    void uploadFailed(UploadErrorCodeId code) override;
    void commitEraseStatus(unsigned percent) override;
    void commitWriteStatus(unsigned percent) override;
    void commitOk() override;
    void commitFailed(UploadErrorCodeId code) override;
    void terminated() override;
    void sentText(QString) override {}
    void receiveText(QString) override {}

    // Four decimal parts of 0-255 joined by dots; false (out untouched) for anything else.
    static bool ConvertIpAddressFromString(const QString& text, unsigned char* out4);

    LanguageUpdater& languageUpdater() { return m_language; }
    UpdateProtocolController& controller() { return *m_controller; }
    bool isFirmwareCurrent() const { return m_firmwareCurrent; }
    bool isLanguageCurrent() const { return m_languageCurrent; }
    bool isUpdating() const { return m_updating; }
    const SoftwareVersion& version() const { return m_version; }
    // The release text of the unit's last device info (empty before any).
    QString releaseText() const;
    // The wait for one connect attempt and for a transfer report, in milliseconds; tests shorten them.
    void setConnectAttemptMs(int ms) { m_connectTimer.setInterval(ms); }
    void setTransferTimeoutMs(int ms) { m_transferTimer.setInterval(ms); }

signals:
    void firmwareUpdateComplete(bool ok);
    void firmwareUpdateProgress(int percent);
    void connectStatus(bool ok);

public slots:
    void deviceConnectTimeout();
    void deviceTransferTimeout();

private:
    void freeResourceLists();
    void report(double percent);

    unsigned short m_productId;
    unsigned short m_deviceVersion;
    LanguageUpdater m_language;
    UpdateProtocolController* m_controller;
    unsigned char m_address[4] = {};
    UpdateProtocolDeviceInfo m_info{};
    SoftwareVersion m_version;
    bool m_firmwareCurrent = true;
    bool m_languageCurrent = true;
    ResourceList m_firmware;
    bool m_updating = false;
    unsigned m_total = 0;
    unsigned m_uploaded = 0;
    unsigned m_finished = 0;
    std::vector<unsigned char> m_uploadBuffer;
    QTimer m_connectTimer;
    int m_attempts = 0;
    QTimer m_transferTimer;
    bool m_ending = false;
};

class VisibleNetworkFirmwareUpdater : public DeviceFirmwareUpdater {
    Q_OBJECT
public:
    VisibleNetworkFirmwareUpdater(unsigned int productId, unsigned short deviceVersion, QObject* parent);

    void connectToServer(const QString& address);
    // The address of the last connection (empty before any).
    QString address() const { return m_address; }
    void disconnectFromServer();
    bool isFirmwareUpdated() override { return m_updater.isFirmwareCurrent(); }
    bool isLanguageUpdated() { return m_updater.isLanguageCurrent(); }
    void updateFirmware() override;
    NetworkFirmwareUpdater& updater() { return m_updater; }

signals:
    void connectStatus(bool ok);

public slots:
    void onFirmwareUpdaterConnected(bool ok);
    void onFirmwareUpdateCompletion(bool ok);

private:
    NetworkFirmwareUpdater m_updater;
    QString m_address;
    QMetaObject::Connection m_connected;
    QMetaObject::Connection m_progress;
    QMetaObject::Connection m_complete;
    QMetaObject::Connection m_status;
    bool m_reported = false;
};
