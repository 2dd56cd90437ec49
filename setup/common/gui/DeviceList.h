// The devices of every loaded family in display order (USB devices first, then the others, each
// group by name), with the current device; and the abstract list view a family may supply.
// The list does not own its devices. A device without a family, or one already listed, is not
// added. GUI thread only.
#pragma once

#include <QFrame>
#include <QList>
#include <QObject>

class Family;
class VisibleDevice;

class DeviceList : public QObject {
    Q_OBJECT
public:
    enum SortOrder { Unsorted = 0, Sorted = 1 };

    explicit DeviceList(QObject* parent);

    void updateDeviceInfo(VisibleDevice* device);
    int numberOfDevice() const;
    int indexOfDevice(VisibleDevice* device) const;
    VisibleDevice* deviceAt(int index) const;
    VisibleDevice* getCurrentDevice() const { return m_currentDevice; }
    int getCurrentDeviceIndex() const;
    // Ignored unless 0 <= index < numberOfDevice().
    void setCurrentDevice(int index);
    void selectPreviousDevice();
    void selectNextDevice();
    Family* getFamilyOfDevice(VisibleDevice* device) const;
    void setSortOrder(SortOrder order) { m_sortOrder = order; }

public slots:
    void onDeviceAdded(VisibleDevice* device);
    void onDeviceRemoved(VisibleDevice* device);
    void onDeviceInfoChanged(VisibleDevice* device);

signals:
    void deviceListAdded(VisibleDevice* device);
    void deviceListRemoved(VisibleDevice* device);
    void deviceListSelected(VisibleDevice* device);
    void deviceListChanged(VisibleDevice* device);

private:
    struct DeviceInfo {
        VisibleDevice* device;
        Family* family;
    };
    int insertionPlace(VisibleDevice* device) const;
    void select(VisibleDevice* device);

    QList<DeviceInfo> m_entries;
    VisibleDevice* m_currentDevice = nullptr;
    SortOrder m_sortOrder = Sorted;
};

class VisibleDevicesListViewWidget : public QFrame {
    Q_OBJECT
public:
    VisibleDevicesListViewWidget(DeviceList& list, QWidget* parent);

signals:
    void requestShowDevice(VisibleDevice* device);

protected slots:
    virtual void onDeviceAdded(VisibleDevice* device) = 0;
    virtual void onDeviceRemoved(VisibleDevice* device) = 0;
    virtual void onDeviceInfoChanged(VisibleDevice* device) = 0;

protected:
    DeviceList& m_deviceList;
};
