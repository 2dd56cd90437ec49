// The device gallery of the setup utility's main window: one device at a time, large, with
// arrows to the previous and next device of the DeviceList, in one of three states: no device
// (or a bad installation, for the rest of the run), a device with its set-up and control-program
// buttons, or a device that only offers a firmware update. A device's summary widget is shown
// under the gallery while that device is current. Device text is shown as plain text.
#pragma once

#include <QFrame>
#include <QPixmap>
#include <QPointer>

class DeviceList;
class ElidedLabel;
class FlatImageButton;
class LauncherPushButton;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class VisibleDevice;

class VisibleDevicesWidget : public QFrame {
    Q_OBJECT
public:
    VisibleDevicesWidget(DeviceList& list, QWidget* parent);
    ~VisibleDevicesWidget() override;

    enum Page { NoDevicePage, DevicePage, FirmwarePage };
    Page currentPage() const;

    FlatImageButton* deviceButton() const { return m_deviceButton; }
    ElidedLabel* nameLabel() const { return m_nameLabel; }
    QLabel* messageLabel() const { return m_messageLabel; }
    QLabel* modelLabel() const { return m_modelLabel; }
    QLabel* iconLabel() const { return m_iconLabel; }
    FlatImageButton* setupButton() const { return m_setupButton; }
    FlatImageButton* controlAppButton() const { return m_controlAppButton; }
    QHBoxLayout* buttonRow() const { return m_buttonRow; }
    QLabel* versionLabel() const { return m_versionLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* availableVersionLabel() const { return m_availableVersionLabel; }
    LauncherPushButton* updateButton() const { return m_updateButton; }
    FlatImageButton* leftArrow() const { return m_leftArrow; }
    FlatImageButton* rightArrow() const { return m_rightArrow; }
    QStackedWidget* pages() const { return m_pages; }
    QWidget* shownSummary() const { return m_shownSummary; }

public slots:
    void onBadInstall();

signals:
    void addByIpClicked();
    void requestShowDevice(VisibleDevice* device);
    void requestShowControlApp(VisibleDevice* device);
    void requestFirmwareUpdate(VisibleDevice* device);

protected slots:
    void onDeviceClicked();
    void onUpdateButtonClicked();
    void onDeviceListChanged();
    void onLeftClicked();
    void onRightClicked();
    void onControlAppClicked();
    void onSummaryWidgetDestroyed();

private:
    void updateDisplay();
    QWidget* buildDevicePage();
    QWidget* buildFirmwarePage();

    DeviceList& m_deviceList;
    bool m_badInstall = false;
    QPixmap m_noDevicePixmap;
    QPixmap m_badInstallationPixmap;
    FlatImageButton* m_deviceButton = nullptr;
    ElidedLabel* m_nameLabel = nullptr;
    QStackedWidget* m_pages = nullptr;
    int m_noDeviceIndex = -1;
    int m_deviceIndex = -1;
    int m_firmwareIndex = -1;
    QLabel* m_messageLabel = nullptr;
    QLabel* m_modelLabel = nullptr;
    QLabel* m_iconLabel = nullptr;
    FlatImageButton* m_setupButton = nullptr;
    FlatImageButton* m_controlAppButton = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_availableVersionLabel = nullptr;
    LauncherPushButton* m_updateButton = nullptr;
    FlatImageButton* m_leftArrow = nullptr;
    FlatImageButton* m_rightArrow = nullptr;
    QVBoxLayout* m_summaryLayout = nullptr;
    QPointer<QWidget> m_shownSummary;
};
