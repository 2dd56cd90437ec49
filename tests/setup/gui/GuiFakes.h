// Fake families and visible devices for the device list, gallery and card tests.
#pragma once

#include "VisibleDevice.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>

// Supplies devices and families whose answers a test controls directly. FakeDevice implements the
// device interface by returning its public fields, so assigning to a field changes what the list,
// gallery or card reads at its next call. Such an assignment sends no signal, so a test that needs
// the change noticed has to report it itself. FakeFamily gives a device an owner, and filledPixmap
// makes the default pictures.
inline QPixmap filledPixmap(int w, int h, QColor colour, qreal ratio = 1.0)
{
    // w and h are logical sizes: 20 by 10 at ratio 2 allocates 40 by 20 pixels, which still
    // measure 20 by 10 once the ratio is set.
    QPixmap p(int(w * ratio), int(h * ratio));
    p.setDevicePixelRatio(ratio);
    p.fill(colour);
    return p;
}

class FakeFamily : public Family {
public:
    FakeFamily() : Family(nullptr) {}
};

class FakeDevice : public VisibleDevice {
public:
    // In name(std::move(name)) the outer name is the field and the inner one the parameter.
    FakeDevice(Family* family, QString name, bool usb = false) : VisibleDevice(family), name(std::move(name)), usb(usb) {}

    QString modelName() const override { return model; }
    QPixmap modelImage() const override { return image; }
    QPixmap modelThumb() const override { return QPixmap(); }
    QString deviceName() const override { return name; }
    QPixmap launcherConnectionIcon() const override { return launcherIcon; }
    QPixmap cardConnectionIcon() const override { return cardIcon; }
    bool isUsbDevice() const override { return usb; }
    bool firmwareUpdateOnly() const override { return updateOnly; }
    QString currentFirmwareString() const override { return currentFirmware; }
    bool isCompatibleHardware() const override { return true; }
    bool firmwareUpdateAvailable() const override { return updateAvailable; }
    bool firmwareUpdateRequired() const override { return false; }
    QString availableFirmwareString() const override { return availableFirmware; }
    // The pointer is always null, so a test must not lead into code that dereferences it.
    QSharedPointer<DeviceFirmwareUpdater> getFirmwareUpdater() override { return {}; }
    bool isTestMode() const override { return testMode; }
    // Hands out the raw pointer; the fake neither creates nor deletes the widget.
    QWidget* summaryWidget() override { return summary; }
    bool shouldShowSetup() const override { return showSetup; }
    bool hasControlApp() const override { return controlApp; }
    QPixmap controlAppIcon() const override { return appIcon; }
    QPixmap controlAppIconHover() const override { return appIconHover; }

    QString name;
    bool usb;
    QString model = QStringLiteral("IXOR Mini");
    // The pixmap fields need a running QGuiApplication, so a FakeDevice can't be a global object.
    QPixmap image = filledPixmap(400, 360, QColor(40, 90, 160));
    QPixmap launcherIcon;
    QPixmap cardIcon;
    bool updateOnly = false;
    QString currentFirmware;
    bool updateAvailable = false;
    QString availableFirmware;
    bool testMode = false;
    QWidget* summary = nullptr;
    bool showSetup = true;
    bool controlApp = false;
    QPixmap appIcon = filledPixmap(40, 40, Qt::darkGreen);
    QPixmap appIconHover = filledPixmap(40, 40, Qt::green);
};

// Fonts compare by what is asked of them (a widget's font also carries its resolve mask).
inline bool sameFont(const QFont& a, const QFont& b)
{
    return a.family() == b.family() && a.pointSizeF() == b.pointSizeF() && a.weight() == b.weight() &&
           a.italic() == b.italic();
}
