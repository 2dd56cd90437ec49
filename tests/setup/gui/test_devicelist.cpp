// The device list over fake devices: sorted and arrival-order insertion across families and
// connection kinds, the current device on add, remove and select, and the signals in order.
#include "DeviceList.h"
#include "GuiFakes.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Drives a DeviceList with fake devices and checks its order, its current device and its signals.
// The fixture connects four list signals to lambdas that append a line to log, so one comparison
// checks both which signals came and in what order. make only creates a device; a test reports it
// through onDeviceAdded or onDeviceRemoved. The fixture owns the devices until the test ends, so a
// removed one can still be asked about. Tests clear log between steps when a comparison should
// cover just one step.
class ListFixture : public ::testing::Test {
protected:
    ListFixture() : list(nullptr)
    {
        // Null needs its own text because the list announces a null selection when its last device
        // goes.
        auto name = [](VisibleDevice* d) { return d ? d->deviceName() : QStringLiteral("null"); };
        QObject::connect(&list, &DeviceList::deviceListAdded, [=](VisibleDevice* d) { log << "added " + name(d); });
        QObject::connect(&list, &DeviceList::deviceListRemoved, [=](VisibleDevice* d) { log << "removed " + name(d); });
        QObject::connect(&list, &DeviceList::deviceListSelected,
                         [=](VisibleDevice* d) { log << "selected " + name(d); });
        QObject::connect(&list, &DeviceList::deviceListChanged, [=](VisibleDevice* d) { log << "changed " + name(d); });
    }

    FakeDevice* make(Family* family, const char* name, bool usb = false)
    {
        // The vector holds owning pointers, so the returned address stays valid when the vector
        // grows.
        devices.push_back(std::make_unique<FakeDevice>(family, QString::fromLatin1(name), usb));
        return devices.back().get();
    }

    // Reads the names at the time of the call, so a renamed device shows its new name at its old
    // position.
    QStringList order() const
    {
        QStringList names;
        for (int i = 0; i < list.numberOfDevice(); ++i)
            names << list.deviceAt(i)->deviceName();
        return names;
    }

    FakeFamily network;
    FakeFamily usbFamily;
    DeviceList list;
    QStringList log;
    // Declared last and so destroyed first, before the list and the families that the devices were
    // given.
    std::vector<std::unique_ptr<FakeDevice>> devices;
};

// The connection kind is compared before the name, so the USB device Zed comes ahead of Alpha. The
// family plays no part: alpha2 belongs to usbFamily but is not a USB device, so it is sorted among
// the others.
TEST_F(ListFixture, SortedInsertionPutsUsbDevicesFirstAndKeepsEqualNamesInArrivalOrder)
{
    FakeDevice* beta = make(&network, "Beta");
    FakeDevice* alpha = make(&network, "Alpha");
    FakeDevice* zed = make(&usbFamily, "Zed", true);
    FakeDevice* mid = make(&usbFamily, "Mid", true);
    FakeDevice* alpha2 = make(&usbFamily, "Alpha");
    for (FakeDevice* d : {beta, alpha, zed, mid})
        list.onDeviceAdded(d);
    EXPECT_EQ(order(), QStringList({"Mid", "Zed", "Alpha", "Beta"}));
    // The second Alpha goes behind the one already there, giving index 2 to the first and index 3
    // to the newcomer.
    list.onDeviceAdded(alpha2);
    EXPECT_EQ(order(), QStringList({"Mid", "Zed", "Alpha", "Alpha", "Beta"}));
    EXPECT_EQ(list.deviceAt(2), alpha);
    EXPECT_EQ(list.deviceAt(3), alpha2);
    EXPECT_EQ(list.getFamilyOfDevice(alpha2), &usbFamily);
    EXPECT_EQ(list.getFamilyOfDevice(zed), &usbFamily);
    EXPECT_EQ(list.getFamilyOfDevice(beta), &network);
    // Case-sensitive, by UTF-16 code units: lower case sorts after upper case.
    FakeDevice* lower = make(&network, "aardvark");
    list.onDeviceAdded(lower);
    EXPECT_EQ(order().last(), QStringLiteral("aardvark"));
    // A later change of name does not move a device.
    beta->name = QStringLiteral("AAA");
    list.onDeviceInfoChanged(beta);
    // The list is Mid, Zed, Alpha, Alpha, Beta, aardvark, so beta stays at 4 although AAA would
    // now sort to index 2.
    EXPECT_EQ(list.indexOfDevice(beta), 4);
    EXPECT_EQ(log.last(), QStringLiteral("changed AAA"));
}

TEST_F(ListFixture, UnsortedKeepsArrivalOrder)
{
    list.setSortOrder(DeviceList::Unsorted);
    // A braced list is evaluated from left to right, so the devices are created and added in the
    // order written.
    for (auto* d : {make(&network, "Beta"), make(&network, "Alpha"), make(&usbFamily, "Zed", true),
                    make(&usbFamily, "Mid", true)})
        list.onDeviceAdded(d);
    EXPECT_EQ(order(), QStringList({"Beta", "Alpha", "Zed", "Mid"}));
}

TEST_F(ListFixture, FirstDeviceBecomesCurrentAndSignalsComeInOrder)
{
    FakeDevice* beta = make(&network, "Beta");
    FakeDevice* alpha = make(&network, "Alpha");
    list.onDeviceAdded(beta);
    list.onDeviceAdded(alpha); // sorts before the current device, which stays current
    EXPECT_EQ(list.getCurrentDevice(), beta);
    EXPECT_EQ(list.getCurrentDeviceIndex(), 1);
    // The first device is selected before its arrival is announced. Adding Alpha moves Beta from
    // index 0 to 1 without another selection signal, because the current device itself is the
    // same.
    EXPECT_EQ(log, QStringList({"selected Beta", "added Beta", "added Alpha"}));
}

TEST_F(ListFixture, DevicesWithoutFamilyOrAlreadyListedAreIgnored)
{
    FakeDevice* orphan = make(nullptr, "Orphan");
    list.onDeviceAdded(orphan);
    list.onDeviceAdded(nullptr);
    EXPECT_EQ(list.numberOfDevice(), 0);
    EXPECT_TRUE(log.isEmpty());
    FakeDevice* twice = make(&network, "Twice");
    list.onDeviceAdded(twice);
    // The second add of the same device leaves no line in the log compared below.
    list.onDeviceAdded(twice);
    EXPECT_EQ(list.numberOfDevice(), 1);
    list.onDeviceRemoved(twice);
    EXPECT_EQ(list.numberOfDevice(), 0);
    EXPECT_EQ(list.indexOfDevice(twice), -1);
    EXPECT_EQ(log, QStringList({"selected Twice", "added Twice", "selected null", "removed Twice"}));
}

TEST_F(ListFixture, RemovingTheCurrentDeviceSelectsTheNewFirstOne)
{
    FakeDevice* a = make(&network, "A");
    FakeDevice* b = make(&network, "B");
    FakeDevice* c = make(&network, "C");
    for (FakeDevice* d : {a, b, c})
        list.onDeviceAdded(d);
    // Index 2 is C, the last of the three sorted names.
    list.setCurrentDevice(2);
    log.clear();
    // The selection falls back to the first device, A, and not to the neighbour B. It is announced
    // before the removal, so a listener has already left C when it hears that C is gone.
    list.onDeviceRemoved(c);
    EXPECT_EQ(list.getCurrentDevice(), a);
    EXPECT_EQ(log, QStringList({"selected A", "removed C"}));
    log.clear();
    list.onDeviceRemoved(b); // not current: no selection
    EXPECT_EQ(log, QStringList({"removed B"}));
    log.clear();
    FakeDevice* stranger = make(&network, "Stranger");
    list.onDeviceRemoved(stranger); // not listed: still reported
    EXPECT_EQ(log, QStringList({"removed Stranger"}));
    log.clear();
    // With nothing left, the current device is null and its index -1.
    list.onDeviceRemoved(a);
    EXPECT_EQ(list.getCurrentDevice(), nullptr);
    EXPECT_EQ(list.getCurrentDeviceIndex(), -1);
    EXPECT_EQ(log, QStringList({"selected null", "removed A"}));
    EXPECT_EQ(list.getFamilyOfDevice(a), nullptr);
}

TEST_F(ListFixture, SteppingStopsAtBothEndsAndBadIndicesAreIgnored)
{
    FakeDevice* a = make(&network, "A");
    FakeDevice* b = make(&network, "B");
    list.onDeviceAdded(a);
    list.onDeviceAdded(b);
    log.clear();
    // A is already the first device, so stepping back does nothing and sends nothing.
    list.selectPreviousDevice();
    EXPECT_TRUE(log.isEmpty());
    list.selectNextDevice();
    EXPECT_EQ(list.getCurrentDevice(), b);
    // B is the last device, so this second step adds no line and the log holds one selection.
    list.selectNextDevice();
    EXPECT_EQ(log, QStringList({"selected B"}));
    list.selectPreviousDevice();
    EXPECT_EQ(list.getCurrentDevice(), a);
    log.clear();
    // With two devices the valid indices are 0 and 1, so 2 is the first one past the end.
    for (int bad : {-1, 2, 100})
        list.setCurrentDevice(bad);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(list.getCurrentDevice(), a);
    list.setCurrentDevice(1);
    EXPECT_EQ(log, QStringList({"selected B"}));
    // Ends in the same changed signal as onDeviceInfoChanged.
    list.updateDeviceInfo(a);
    EXPECT_EQ(log.last(), QStringLiteral("changed A"));
}

TEST_F(ListFixture, FamiliesKeepOnlyTheirOwnSelectedDevice)
{
    FakeDevice* mine = make(&network, "Mine");
    FakeDevice* theirs = make(&usbFamily, "Theirs");
    // Both families hear every selection, and each keeps the device only if it is its own and
    // clears it otherwise. The connections are made before the first add, because that add already
    // selects a device.
    QObject::connect(&list, &DeviceList::deviceListSelected, &network, &Family::onDeviceSelected);
    QObject::connect(&list, &DeviceList::deviceListSelected, &usbFamily, &Family::onDeviceSelected);
    list.onDeviceAdded(mine);
    list.onDeviceAdded(theirs);
    EXPECT_EQ(network.selectedDevice(), mine);
    EXPECT_EQ(usbFamily.selectedDevice(), nullptr);
    // One selection has two effects: usbFamily takes its device and network drops the one it held.
    list.setCurrentDevice(list.indexOfDevice(theirs));
    EXPECT_EQ(network.selectedDevice(), nullptr);
    EXPECT_EQ(usbFamily.selectedDevice(), theirs);
    network.onDeviceSelected(nullptr);
    EXPECT_EQ(network.selectedDevice(), nullptr);
    // The base family's defaults.
    EXPECT_TRUE(network.getName().isEmpty());
    EXPECT_TRUE(network.getBuildInfo().isEmpty());
    EXPECT_TRUE(network.getBonjourServiceNames().isEmpty());
    EXPECT_TRUE(network.okToClose());
    EXPECT_FALSE(network.isNetworkDiscoverable());
    EXPECT_FALSE(network.handlesBonjourArrival(BonjourInfo()));
}

} // namespace
