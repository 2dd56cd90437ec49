/*
 * Keeps the device entries in order and tracks which one is current, telling listeners of each
 * change by signal. Adding and removing both may move the selection, and then deviceListSelected
 * goes out before deviceListAdded or deviceListRemoved. The entries are already updated when
 * either signal is sent.
 */
#include "DeviceList.h"

#include "VisibleDevice.h"

DeviceList::DeviceList(QObject* parent) : QObject(parent) {}

// Searches only the device's own group and relies on USB entries coming first. With USB "A", "C"
// and other "B", a new USB "B" gets index 1 and a new other "A" index 2. Equal names go after
// those already there.
int DeviceList::insertionPlace(VisibleDevice* device) const
{
    const int n = m_entries.size();
    int usb = 0;
    for (const DeviceInfo& e : m_entries)
        if (e.device->isUsbDevice())
            ++usb;
    const QString name = device->deviceName();
    const int first = device->isUsbDevice() ? 0 : usb;
    const int end = device->isUsbDevice() ? usb : n;
    for (int i = first; i < end; ++i)
        if (m_entries.at(i).device->deviceName() > name)
            return i;
    return end;
}

// Emits even if the device is already current; a null device means no selection.
void DeviceList::select(VisibleDevice* device)
{
    m_currentDevice = device;
    emit deviceListSelected(device);
}

void DeviceList::onDeviceAdded(VisibleDevice* device)
{
    if (!device)
        return;
    Family* family = device->getFamily();
    if (!family || indexOfDevice(device) >= 0)
        return;
    const DeviceInfo entry{device, family};
    if (m_sortOrder == Sorted)
        m_entries.insert(insertionPlace(device), entry);
    else
        m_entries.append(entry);
    // Picks the first entry of the list, which need not be the device just added.
    if (!m_currentDevice)
        select(m_entries.first().device);
    emit deviceListAdded(device);
}

void DeviceList::onDeviceRemoved(VisibleDevice* device)
{
    const int i = indexOfDevice(device);
    if (i >= 0)
        m_entries.removeAt(i);
    // Runs after the entry is gone, so the removed device cannot be picked again. An emptied list
    // selects null.
    if (device == m_currentDevice)
        select(m_entries.isEmpty() ? nullptr : m_entries.first().device);
    emit deviceListRemoved(device);
}

void DeviceList::onDeviceInfoChanged(VisibleDevice* device) { emit deviceListChanged(device); }
void DeviceList::updateDeviceInfo(VisibleDevice* device) { emit deviceListChanged(device); }
int DeviceList::numberOfDevice() const { return m_entries.size(); }

int DeviceList::indexOfDevice(VisibleDevice* device) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).device == device)
            return i;
    return -1;
}

VisibleDevice* DeviceList::deviceAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).device : nullptr;
}

// Gives -1 without a current device, so selectPreviousDevice then does nothing and
// selectNextDevice takes the first entry.
int DeviceList::getCurrentDeviceIndex() const { return m_currentDevice ? indexOfDevice(m_currentDevice) : -1; }

void DeviceList::setCurrentDevice(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    select(m_entries.at(index).device);
}

void DeviceList::selectPreviousDevice()
{
    const int i = getCurrentDeviceIndex();
    if (i > 0)
        select(m_entries.at(i - 1).device);
}

void DeviceList::selectNextDevice()
{
    const int i = getCurrentDeviceIndex() + 1; // 0 without a listed current device
    if (i < m_entries.size())
        select(m_entries.at(i).device);
}

Family* DeviceList::getFamilyOfDevice(VisibleDevice* device) const
{
    const int i = indexOfDevice(device);
    return i >= 0 ? m_entries.at(i).family : nullptr;
}

VisibleDevicesListViewWidget::VisibleDevicesListViewWidget(DeviceList& list, QWidget* parent)
    : QFrame(parent), m_deviceList(list)
{
    // The slots are pure virtual; signals arrive after construction, when the derived class's
    // versions are called.
    connect(&list, &DeviceList::deviceListAdded, this, &VisibleDevicesListViewWidget::onDeviceAdded);
    connect(&list, &DeviceList::deviceListRemoved, this, &VisibleDevicesListViewWidget::onDeviceRemoved);
    connect(&list, &DeviceList::deviceListChanged, this, &VisibleDevicesListViewWidget::onDeviceInfoChanged);
}
