// The two types through which a setup plug-in and the setup utility host meet: a device family
// (a QObject parented to the host's main window that announces its devices and answers the
// host's discovery events) and a visible device (one device as the host shows it; owned by its
// family, valid from deviceArrived until deviceRemoved). All calls and signals on the GUI thread.
#pragma once

#include "BonjourDevice.h"
#include "DeviceFirmwareUpdater.h"

#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class DeviceList;
class Family;
class QMainWindow;
class QWidget;

// Every operation has a neutral default, so small implementations override only what they show.
class VisibleDevice {
public:
    explicit VisibleDevice(Family* family) : m_family(family) {}
    virtual ~VisibleDevice();

    virtual QString modelName() const { return QString(); }
    virtual QPixmap modelImage() const { return QPixmap(); }
    virtual QPixmap modelThumb() const { return QPixmap(); }
    virtual QString deviceName() const { return QString(); }
    virtual QPixmap launcherConnectionIcon() const { return QPixmap(); }
    virtual QPixmap cardConnectionIcon() const { return QPixmap(); }
    virtual bool isUsbDevice() const { return false; }
    virtual bool firmwareUpdateOnly() const { return false; }
    virtual QString currentFirmwareString() const { return QString(); }
    virtual bool isCompatibleHardware() const { return false; }
    virtual bool firmwareUpdateAvailable() const { return false; }
    virtual bool firmwareUpdateRequired() const { return false; }
    virtual QString availableFirmwareString() const { return QString(); }
    virtual QSharedPointer<DeviceFirmwareUpdater> getFirmwareUpdater() { return QSharedPointer<DeviceFirmwareUpdater>(); }
    virtual bool isTestMode() const { return false; }
    virtual QWidget* summaryWidget() { return nullptr; }
    virtual bool shouldShowSetup() const { return true; }
    virtual bool hasControlApp() const { return false; }
    virtual QPixmap controlAppIcon() const { return QPixmap(); }
    virtual QPixmap controlAppIconHover() const { return QPixmap(); }
    virtual Family* getFamily() const { return m_family; }

private:
    Family* m_family;
};

class Family : public QObject {
    Q_OBJECT
public:
    explicit Family(QMainWindow* mainWindow);
    ~Family() override;

    QMainWindow* mainWindow() const { return m_mainWindow; }
    VisibleDevice* selectedDevice() const { return m_selectedDevice; }

    virtual void destroy() {}
    virtual QString getName() const { return QString(); }
    virtual bool isNetworkDiscoverable() const { return false; }
    virtual QWidget* getListView(DeviceList&, QWidget*) { return nullptr; }
    virtual QSet<QString> getBonjourServiceNames() const { return QSet<QString>(); }
    virtual void setAccentColour(QColor colour);
    virtual void init() {}
    virtual bool okToClose() const { return true; }
    virtual bool handlesBonjourArrival(BonjourInfo const&) { return false; }
    virtual bool handlesBonjourRemoval(BonjourInfo const&) { return false; }
    virtual bool handlesBonjourUpdate(BonjourInfo const&) { return false; }
    virtual bool handlesBonjourResolved(BonjourInfo const&, bool, QString, QString, int) { return false; }
    virtual void showDevice(VisibleDevice*) {}
    virtual void showControlApp(VisibleDevice*) {}
    virtual void updateDevice(VisibleDevice*) {}
    virtual QStringList getCrossMenuOptions() { return QStringList(); }
    virtual void onCrossMenuSelect(QString) {}
    virtual QString getBuildInfo() const { return QString(); }

public slots:
    void onDeviceSelected(VisibleDevice* device);

signals:
    void deviceArrived(VisibleDevice* device);
    void deviceRemoved(VisibleDevice* device);
    void deviceInfoChanged(VisibleDevice* device);
    void displayDevice(VisibleDevice* device);
    void bonjourResolveRequested(BonjourInfo const& info);
    void bonjourResolveRequestedWithPort(BonjourInfo const& info, int port);
    void crossMenuChanged();
    void badInstall();

private:
    QMainWindow* m_mainWindow;
    VisibleDevice* m_selectedDevice = nullptr;
};

Q_DECLARE_METATYPE(VisibleDevice*)
