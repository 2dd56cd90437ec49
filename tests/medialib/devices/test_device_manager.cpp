// The device manager against both simulated driver libraries, bound at run time as the program
// binds them: start-up status, the sorted list, hot-plug of cards (by 'peid' or by driver object)
// and of the streaming encoder with one handler per device, clean-up, profile changes with
// peers, slots that call back into the manager, and getDeviceManager. Quiet periods and waits
// are shortened. After each test no simulator object is alive.
#include "DeviceManagerImp.h"
#include "DriverSimSupport.h"
#include "MediaLibEntry.h"
#include "OwnProcess.h"
#include "PlexaDevice.h"
#include "StreamingDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace MediaLib;
using testsupport::openSimDriver;

namespace {

// The binding reads the driver locations once, on its first use in the process.
const bool kLocated = [] {
    // Set during static initialisation, before main runs a test, so that the first use of the
    // binding sees them. The last argument replaces a value already in the environment.
    setenv("IXOR_CAPTURE_DRIVER", IXOR_SIM_CAPTURE_LIB, 1);
    setenv("IXOR_STREAMING_ENCODER_DRIVER", IXOR_SIM_ENCODER_LIB, 1);
    return true;
}();

constexpr uint32_t fcc(const char (&c)[5]) { return MediaLib::fourCC(c); }

// Two tests rely on these numbers: an empty start takes at least 150 + 50 = 200 ms, and a profile
// change that follows an unfinished one takes at least the 200 ms limit. Change them together.
DeviceManagerTiming shortTiming()
{
    DeviceManagerTiming t;
    t.cardQuiet = std::chrono::milliseconds(150);
    t.streamingQuiet = std::chrono::milliseconds(50);
    t.discoveryCap = std::chrono::milliseconds(3000);
    t.profileChangeLimit = std::chrono::milliseconds(200);
    t.streamingStopWait = std::chrono::milliseconds(500);
    return t;
}

// What the manager and its handlers report, in order, with a wait on it.
class Events {
public:
    // Called from slots, which may run on driver threads. The notification is sent after the lock
    // is released, so a woken waiter can take it at once.
    void add(const std::string& line)
    {
        {
            std::lock_guard<std::mutex> g(mLock);
            mLines.push_back(line);
        }
        mChanged.notify_all();
    }
    // The condition is tested before the first wait, so lines that are already there count. It
    // runs with the lock held and must not call add, lines or clear, since the mutex is not
    // recursive. False means the time ran out.
    bool waitFor(const std::function<bool(const std::vector<std::string>&)>& done, int ms = 5000)
    {
        std::unique_lock<std::mutex> g(mLock);
        return mChanged.wait_for(g, std::chrono::milliseconds(ms), [&] { return done(mLines); });
    }
    // Returns as soon as the exact line is present; lines that follow it may still be on their
    // way.
    bool waitForLine(const std::string& line, int ms = 5000)
    {
        return waitFor([&](const std::vector<std::string>& l) { return std::find(l.begin(), l.end(), line) != l.end(); },
                       ms);
    }
    // Returns a copy, so the caller can compare it while driver threads go on adding.
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> g(mLock);
        return mLines;
    }
    void clear()
    {
        std::lock_guard<std::mutex> g(mLock);
        mLines.clear();
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<std::string> mLines;
};

class DeviceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cards = openSimDriver(IXOR_SIM_CAPTURE_LIB, kPlexaSimControlEntry);
        encoders = openSimDriver(IXOR_SIM_ENCODER_LIB, kVynStreamingSimControlEntry);
        ASSERT_TRUE(cards && encoders);
        // The simulators are shared by the tests of the process, so devices and versions left by
        // an earlier test are cleared first.
        cards->reset();
        encoders->reset();
    }
    void TearDown() override
    {
        // Empty when the test never made a manager or has already released it.
        if (manager)
            manager->disableDevices();
        // The manager goes before the simulators are reset and their objects counted; a reference
        // it still held would show up as a live object below. Handlers held in locals of the test
        // body are gone by now.
        manager.reset();
        cards->reset();
        encoders->reset();
        EXPECT_EQ(cards->liveObjects(nullptr), 0)
            << testsupport::liveReport(cards, {"IPlexa", "IPlexaIterator", "IPlexaDiscovery", "IPlexaAPIInformation",
                                               "IPlexaAttributes", "IPlexaInput", "IPlexaOutput", "IPlexaProfile",
                                               "IPlexaProfileManager", "IPlexaProfileIterator"});
        EXPECT_EQ(encoders->liveObjects(nullptr), 0)
            << testsupport::liveReport(encoders, {"IPlexa", "IVynStreamingDiscovery", "IVynStreamingDeviceInput",
                                                  "IVynStreamingVideoEncodingMode",
                                                  "IVynStreamingMutableVideoEncodingMode"});
    }

    // A manager with every start-up report delivered (on a loaded machine a report may come
    // after the quiet period), and then the recording slots.
    void make()
    {
        // Devices present at the start leave no "+" line, because the slots are connected after
        // their reports have been delivered. Tests check those devices through the list.
        manager = std::make_shared<DeviceManagerImp>(shortTiming());
        settle();
        manager->deviceAdded.connect([this](DeviceInfo i) { events.add("+" + i.name); });
        manager->deviceRemoved.connect([this](DeviceInfo i) { events.add("-" + i.name); });
        manager->deviceProfileChanged.connect(
            [this](DeviceInfo i, bool last) { events.add("profile " + i.name + (last ? " last" : "")); });
    }
    // A card, announced once its attributes are set (peid < 0: none).
    int addCard(const char* name, int64_t peid = -1, int profileGroup = 0, uint32_t interfaces = simCardDefault)
    {
        // Without the hold the manager could query the card before its persistent id, interfaces
        // or profile group are set, and would then match it wrongly on its return.
        cards->holdNotifications(1);
        const int id = cards->addDevice(name, "Model");
        cards->setInterfaces(id, interfaces);
        if (peid >= 0)
            cards->setIntAttribute(id, plexaAttributePersistentID, peid);
        if (profileGroup)
            cards->setProfileGroup(id, profileGroup);
        cards->holdNotifications(0);
        return id;
    }
    std::vector<DeviceInfo> list()
    {
        std::vector<DeviceInfo> l;
        manager->getDeviceInfoList(l);
        return l;
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> n;
        for (const DeviceInfo& i : list())
            n.push_back(i.name);
        return n;
    }
    // Takes the first device of that name. An unknown name is recorded as a failure and gives
    // null, so callers that go on to use the handler assert it first.
    std::shared_ptr<DeviceHandler> handlerNamed(const std::string& name)
    {
        for (const DeviceInfo& i : list())
            if (i.name == name) {
                std::shared_ptr<DeviceHandler> h;
                EXPECT_EQ(manager->getDeviceHandler(long(i.id), h), Errors::NoError);
                return h;
            }
        ADD_FAILURE() << "no device " << name;
        return nullptr;
    }
    // Waits until neither simulator has a notification left to deliver. A fatal failure here
    // leaves only this function, and the calling test goes on.
    void settle()
    {
        ASSERT_TRUE(cards->waitIdle(5000));
        ASSERT_TRUE(encoders->waitIdle(5000));
    }

    const SimDriverControl* cards = nullptr;
    const SimDriverControl* encoders = nullptr;
    std::shared_ptr<DeviceManagerImp> manager;
    // Slots of the manager write here. Members are destroyed in reverse order, events before
    // manager, so TearDown has to release the manager explicitly.
    Events events;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(DeviceManagerTest, DevicesPresentAtStartAreListedSortedByName)
{
    addCard("Zeta");
    addCard("Card 2");
    addCard("alpha");
    encoders->addDevice("Card", nullptr);
    make();
    settle();
    EXPECT_EQ(manager->getStatus(), Errors::NoError);
    // Cards and encoders share one list. "Z" is 0x5A and "a" is 0x61, so "Zeta" comes before
    // "alpha".
    EXPECT_EQ(names(), (Names{"Card", "Card 2", "Zeta", "alpha"})); // byte order, prefix first
    std::shared_ptr<DeviceHandler> h;
    EXPECT_EQ(manager->getDeviceHandler(12345, h), Errors::GeneralFailure);
    EXPECT_EQ(h, nullptr);
    auto encoder = handlerNamed("Card");
    ASSERT_TRUE(encoder);
    EXPECT_EQ(encoder->getDeviceInfo().type, uint32_t(DeviceInfo::StreamingEncoder));
    EXPECT_EQ(handlerNamed("Zeta")->getDeviceInfo().type, uint32_t(DeviceInfo::PlexaCard));
    EXPECT_EQ(encoder->getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::Available)); // 'idle' reported
    EXPECT_EQ(manager->createSWDeviceHandler(h), Errors::OutOfMemory);
}

TEST_F(DeviceManagerTest, NothingFoundGivesAnEmptyList)
{
    // Taken before the manager is built, because its constructor does the waiting: 150 ms for
    // cards and then 50 ms for encoders, one after the other.
    const auto start = std::chrono::steady_clock::now();
    make();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200)); // both quiet periods
    std::vector<DeviceInfo> l;
    EXPECT_FALSE(manager->getDeviceInfoList(l));
    EXPECT_TRUE(l.empty());
}

TEST_F(DeviceManagerTest, StatusFollowsTheDriverVersion)
{
    struct Row {
        int64_t version;
        int present;
        Errors::Error status;
    };
    // 0x0B050000 is refused with 10 and 0x0B050100 is the lowest accepted here. A reported version
    // of 0 passes, while a version the driver does not supply at all gives 10.
    const Row rows[] = {{0x0B050000, 1, 10}, {0x0B050100, 1, 0}, {0x0C000000, 1, 0}, {0, 1, 0}, {0, 0, 10}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.version);
        // Removes the card of the previous row, which would otherwise make the list two long.
        cards->reset();
        const int id = addCard("Card");
        (void)id;
        cards->setApiVersion(r.version, r.present);
        make();
        EXPECT_EQ(manager->getStatus(), r.status);
        const auto l = list();
        ASSERT_EQ(l.size(), 1u);
        std::shared_ptr<DeviceHandler> h;
        EXPECT_EQ(manager->getDeviceHandler(long(l[0].id), h), r.status); // a status makes every device unusable
        // Released before the next row resets the simulator, so no manager is left watching it.
        manager.reset();
    }
}

TEST_F(DeviceManagerTest, WithoutTheCardLibraryOnlyTheEncoderIsFoundAndNothingIsUsable)
{
    // The driver location is read once per process, so a changed variable would have no effect in
    // one that has already bound the library. It also keeps the bad path away from the other
    // tests.
    testsupport::inItsOwnProcess([this] {
        setenv("IXOR_CAPTURE_DRIVER", "/nonexistent/ixor/libPlexaAPI.so", 1);
        encoders->addDevice("IXOR Stream", nullptr);
        make();
        EXPECT_EQ(manager->getStatus(), Errors::Error(32));
        const auto l = list();
        ASSERT_EQ(l.size(), 1u);
        std::shared_ptr<DeviceHandler> h;
        EXPECT_EQ(manager->getDeviceHandler(long(l[0].id), h), Errors::Error(32));
        // The status is answered before the id is looked up: with a good status an unknown id
        // gives GeneralFailure instead.
        EXPECT_EQ(manager->getDeviceHandler(999, h), Errors::Error(32));
        manager.reset();
        encoders->reset();
        // Counted here because the TearDown of the parent process cannot see the objects of this
        // one.
        EXPECT_EQ(encoders->liveObjects(nullptr), 0);
    });
}

TEST_F(DeviceManagerTest, CardUnpluggedWhileRecordingAndBackWithTheSamePersistentId)
{
    const int card = addCard("Card A", 0x100000042LL);
    make();
    auto h = handlerNamed("Card A");
    ASSERT_TRUE(h);
    const int64_t id = h->getDeviceInfo().id;
    // Only the low 32 bits of the attribute are kept: 0x100000042 becomes 0x42.
    EXPECT_EQ(h->getDeviceInfo().persistentId, 0x42u);
    h->deckAbort.connect([this](Errors::Error e) { events.add("deckAbort " + std::to_string(e)); });
    events.clear();
    h->startRecord(nullptr, false);

    cards->removeDevice(card);
    ASSERT_TRUE(events.waitForLine("-Card A"));
    // The recording is ended with DeviceRemoved before deviceRemoved is emitted, so a slot for the
    // removal already finds the handler stopped.
    EXPECT_EQ(events.lines(), (Names{"deckAbort 9", "-Card A"}));
    EXPECT_FALSE(h->isRecordInProgress());
    EXPECT_EQ(h->getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::NotAttached));
    EXPECT_EQ(list().size(), 1u); // the handler stays

    // A new driver object with the same low 32 bits of 'peid'.
    events.clear();
    // 0x200000042 also reduces to 0x42, so the card is taken for the one that left.
    addCard("Card A", 0x200000042LL);
    ASSERT_TRUE(events.waitForLine("+Card A"));
    const auto l = list();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].id, id);
    std::shared_ptr<DeviceHandler> again;
    ASSERT_EQ(manager->getDeviceHandler(long(id), again), Errors::NoError);
    // The same handler object comes back, so slots connected before the removal still work.
    EXPECT_EQ(again, h);
    EXPECT_NE(h->getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::NotAttached));
}

TEST_F(DeviceManagerTest, CardWithoutPersistentIdIsRecognisedByItsDriverObject)
{
    // Without the attributes interface this card offers no persistent id, and its removal can be
    // matched only by the driver object.
    const int a = addCard("A", -1, 0, simCardDefault & ~simCardAttributes);
    const int b = addCard("B", 7);
    const int c = addCard("C", 8);
    make();
    ASSERT_EQ(list().size(), 3u);
    const int64_t keep = handlerNamed("B")->getDeviceInfo().id;
    cards->removeDevice(a);
    cards->removeDevice(b);
    settle();
    EXPECT_EQ(events.lines(), (Names{"-A", "-B"}));
    EXPECT_EQ(manager->PlexaDeviceRemoved(nullptr), HRESULT(0x80000008)); // no handler

    // Drops the handlers of devices that are gone, except the one with the given id: A goes, B
    // stays although unplugged, and C stays because it is attached.
    manager->cleanupDeviceHandlers(long(keep));
    EXPECT_EQ(names(), (Names{"B", "C"}));
    (void)c;
}

TEST_F(DeviceManagerTest, StreamingEncoderComesBackToItsHandler)
{
    const int enc = encoders->addDevice("IXOR Stream", nullptr);
    make();
    auto h = handlerNamed("IXOR Stream");
    ASSERT_TRUE(h);
    const int64_t id = h->getDeviceInfo().id;
    h->deckAbort.connect([this](Errors::Error e) { events.add("deckAbort " + std::to_string(e)); });
    events.clear();
    h->startRecord(nullptr, false);
    encoders->removeDevice(enc);
    ASSERT_TRUE(events.waitForLine("-IXOR Stream"));
    EXPECT_EQ(events.lines(), (Names{"deckAbort 9", "-IXOR Stream"}));
    EXPECT_EQ(h->getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::NotAttached));

    events.clear();
    // A new driver object of the same name, with no persistent id set, is bound to the waiting
    // handler, so the id stays and the list does not grow.
    encoders->addDevice("IXOR Stream", nullptr);
    ASSERT_TRUE(events.waitForLine("+IXOR Stream"));
    // The "+" line may come before the driver's later reports; the state below is read once those
    // have been delivered.
    settle();
    const auto l = list();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].id, id);
    EXPECT_EQ(h->getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::Available));

    // Mode reports reach the bound device.
    const int now = encoders->addDevice("Second", nullptr);
    settle();
    // The report names one device: only "Second" becomes InUseElsewhere, the first encoder stays
    // Available.
    encoders->reportDeviceMode(now, vynStreamingDeviceModeEncoding);
    settle();
    EXPECT_EQ(handlerNamed("Second")->getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::InUseElsewhere));
    EXPECT_EQ(h->getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::Available));
}

TEST_F(DeviceManagerTest, DriverObjectWithoutTheStreamingInputIsIgnored)
{
    encoders->holdNotifications(1);
    const int bare = encoders->addDevice("Not an encoder", nullptr);
    // Set while notifications are held, so the manager never sees this object with the streaming
    // input interface.
    encoders->setInterfaces(bare, 0);
    encoders->holdNotifications(0);
    make();
    EXPECT_TRUE(list().empty());
    EXPECT_TRUE(events.lines().empty());
    encoders->removeDevice(bare);
    settle();
    EXPECT_TRUE(events.lines().empty()); // removal of an unknown device: no signal
}

TEST_F(DeviceManagerTest, ProfileChangeWithPeers)
{
    addCard("Sub 1", 1, 5);
    addCard("Sub 2", 2, 5);
    make();
    auto first = handlerNamed("Sub 1");
    ASSERT_TRUE(first);
    first->deckAbort.connect([this](Errors::Error e) { events.add("deckAbort " + std::to_string(e)); });
    first->startRecord(nullptr, false);
    events.clear();
    // The arguments are the group, whether streams stop and whether the activations follow; the
    // result is the number of cards in the group, 2 here.
    ASSERT_EQ(cards->changeProfile(5, 1, 1), 2);
    ASSERT_TRUE(events.waitFor([](const Names& l) { return l.size() >= 3; }));
    // Lets the driver finish before comparing, so an unexpected fourth line would be seen too.
    settle();
    // Streams stop: the recording ends with 36 before the activations; the first activated is
    // not the last of the group, the second is.
    EXPECT_EQ(events.lines(), (Names{"deckAbort 36", "profile Sub 1", "profile Sub 2 last"}));
    EXPECT_FALSE(first->isRecordInProgress());
    EXPECT_FALSE(first->isActive());

    // Without stopping streams nothing is aborted.
    events.clear();
    first->startRecord(nullptr, false);
    ASSERT_EQ(cards->changeProfile(5, 0, 1), 2);
    settle();
    EXPECT_EQ(events.lines(), (Names{"profile Sub 1", "profile Sub 2 last"}));
    EXPECT_TRUE(first->isRecordInProgress());
    first->stopRecord(Errors::NoError);
}

TEST_F(DeviceManagerTest, MissingProfileActivationHangsNothing)
{
    addCard("Sub 1", 1, 5);
    make();
    // Leaves the change unfinished: the manager has been told that it begins, but gets no
    // activation.
    ASSERT_EQ(cards->changeProfile(5, 0, 0), 1); // ProfileChanging only
    settle();
    // Started after the first change has settled, so the 200 ms below are the wait made by the
    // second one. A lone card is also the last of its group.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(cards->changeProfile(5, 0, 1), 1); // the next change waits for the limit, then goes on
    ASSERT_TRUE(events.waitForLine("profile Sub 1 last", 5000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    settle();
    // The manager still answers.
    EXPECT_EQ(names(), (Names{"Sub 1"}));
}

TEST_F(DeviceManagerTest, SlotsMayCallBackIntoTheManager)
{
    make();
    std::vector<size_t> seen;
    // Cards and encoders come from separate driver libraries, whose callbacks may run on different
    // threads.
    std::mutex seenLock;
    manager->deviceAdded.connect([&](DeviceInfo info) {
        // These calls need the manager's own lock. If the signal were emitted with that lock held
        // and not recursive, they would block, and settle would fail after its 5 seconds.
        std::vector<DeviceInfo> l;
        manager->getDeviceInfoList(l);
        std::shared_ptr<DeviceHandler> h;
        manager->getDeviceHandler(long(info.id), h);
        manager->cleanupDeviceHandlers(long(info.id));
        std::lock_guard<std::mutex> g(seenLock);
        seen.push_back(l.size());
    });
    manager->deviceRemoved.connect([&](DeviceInfo) {
        std::vector<DeviceInfo> l;
        manager->getDeviceInfoList(l);
    });
    const int card = addCard("Card");
    encoders->addDevice("Encoder", nullptr);
    settle();
    cards->removeDevice(card);
    settle();
    std::lock_guard<std::mutex> g(seenLock);
    // Only the number of arrivals is checked, since the two libraries may report in either order
    // and the list lengths depend on it.
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(DeviceManagerTest, ArrivalsAndRemovalsOnDriverThreadsWhileTheListIsRead)
{
    make();
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            std::vector<DeviceInfo> l;
            manager->getDeviceInfoList(l);
            for (const DeviceInfo& i : l) {
                std::shared_ptr<DeviceHandler> h;
                // The shared pointer keeps the handler alive during the calls below, even if it is
                // dropped from the manager's list meanwhile.
                if (manager->getDeviceHandler(long(i.id), h) == Errors::NoError) {
                    h->getState(DeviceInfo::Capture);
                    h->isActive();
                }
            }
            // An id of -1 spares no handler, so those whose device has gone are dropped while
            // arrivals are still running.
            manager->cleanupDeviceHandlers(-1);
        }
    });
    for (int round = 0; round < 20; ++round) {
        const int card = cards->addDevice("Card", nullptr);
        const int enc = encoders->addDevice("Encoder", nullptr);
        encoders->reportDeviceMode(enc, vynStreamingDeviceModeEncoding);
        cards->removeDevice(card);
        encoders->removeDevice(enc);
    }
    // The reader keeps running until the last callback is delivered. A timeout in settle does not
    // leave the test body, so the thread is still joined.
    settle();
    stop = true;
    reader.join();
    manager->cleanupDeviceHandlers(-1);
    EXPECT_TRUE(list().empty());
}

TEST_F(DeviceManagerTest, ComObjectAnswersItsCallbackInterfaces)
{
    make();
    // AddRef returns the new count, so one is taken off: the manager itself and its card and
    // encoder callbacks make 3.
    const ULONG held = manager->AddRef() - 1; // 1 and one per installed driver callback
    manager->Release();
    EXPECT_EQ(held, 3u);
    void* out = nullptr;
    EXPECT_EQ(manager->QueryInterface(IID_IPlexaDeviceNotificationCallback, &out), S_OK);
    // Each interface is a separate base with its own address, so the pointer is cast to that
    // interface before it becomes void*.
    EXPECT_EQ(out, static_cast<void*>(static_cast<IPlexaDeviceNotificationCallback*>(manager.get())));
    // A successful query adds a reference; releasing it has to bring the count back to where it
    // was.
    EXPECT_EQ(manager->Release(), held);
    EXPECT_EQ(manager->QueryInterface(IID_IVynStreamingDeviceNotificationCallback, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(static_cast<IVynStreamingDeviceNotificationCallback*>(manager.get())));
    EXPECT_EQ(manager->Release(), held);
    EXPECT_EQ(manager->QueryInterface(IID_IPlexa, &out), E_NOINTERFACE);
    // The pointer still held the previous interface, so null here shows that a refused query
    // clears it.
    EXPECT_EQ(out, nullptr);
    // Unlike PlexaDeviceRemoved, which returns an error for an object without a handler, this one
    // answers S_OK.
    EXPECT_EQ(manager->StreamingDeviceRemoved(nullptr), S_OK);
}

TEST_F(DeviceManagerTest, GetDeviceManagerMakesOneAndHandsItOver)
{
    auto a = getDeviceManager(false);
    ASSERT_TRUE(a);
    EXPECT_EQ(getDeviceManager(false), a);
    // Passing true returns the kept manager and lets go of it, so the next call makes a new one.
    auto taken = getDeviceManager(true);
    EXPECT_EQ(taken, a);
    auto b = getDeviceManager(false);
    ASSERT_TRUE(b);
    // The first manager is still held by a and taken, so the new one cannot have been given the
    // same address.
    EXPECT_NE(b, a);
    // The entry point still keeps the manager that b shares. Unless it lets go as well, the driver
    // objects would still be alive when TearDown counts them.
    detail::resetEntryState();
    a.reset();
    taken.reset();
    b.reset();
}
