// The base of every firmware update task, handed around as QSharedPointer<DeviceFirmwareUpdater>.
// firmwareUpdated reports 0 for success and any other value for failure; progress runs 0 to 100,
// or -1 for busy without a percentage.
#pragma once

#include <QObject>

class DeviceFirmwareUpdater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DeviceFirmwareUpdater() override = default;

    virtual bool isFirmwareUpdated() = 0;
    virtual void updateFirmware() = 0;

signals:
    void isFirmwareCurrent(bool isCurrent);
    void firmwareUpdated(int status);
    void firmwareUpdateProgress(int percent);
};
