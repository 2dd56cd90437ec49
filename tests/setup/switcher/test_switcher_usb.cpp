// The switcher's RPC service clients, the poller and the USB connected device over an in-process
// RPC device that answers from the simulated unit's service tables.
#include "FakeSwitcherRpc.h"
#include "IxorKavoUsbRpcConnectedDevice.h"
#include "IxorSwitcherRpc.h"
#include "RpcHandleCleanup.h"
#include "SystemPropertiesClient.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <functional>
#include <memory>
#include <system_error>

using IxorSwitcher::RPC::PanelSettings;
using IxorSwitcher::RPC::USBDeviceAccess;
using VeskoOS::SystemProperties::RPC::SystemProperties;

namespace {

// Each word becomes four bytes, least significant first, so le({2, 1}) gives 02 00 00 00 01 00 00
// 00. The request table uses it for methods that send their arguments as 32-bit words.
std::vector<uint8_t> le(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(w >> (8 * i)));
    return out;
}

// Turns the outcome of a call into one number, so that a test can compare it in a single
// expectation: 0 when the call returns normally, otherwise the value of the system_error it threw.
// Exceptions of other types pass through to the test.
uint32_t statusOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::system_error& e) {
        // A mismatch here marks the test as failed but does not stop it, so the caller still gets
        // the number.
        EXPECT_EQ(e.code().category(), std::system_category());
        return uint32_t(e.code().value());
    }
    return 0;
}

} // namespace

// Request code, input bytes, output length and descriptors of each method.
TEST(SwitcherRpcClients, RequestsHaveTheirCodesAndLayouts)
{
    auto rpc = std::make_shared<FakeSwitcherRpc>();
    USBDeviceAccess access;
    PanelSettings panel;
    access.init(rpc, 500);
    panel.init(rpc, 500);
    EXPECT_EQ(rpc->lastOpenWait, 500u);
    // One row of the table. Fixed-size answers are counted in outLength, while texts come back
    // through receive descriptors whose buffer lengths stand in receive. For example,
    // getSoftwareVersion has no output bytes and one 8-byte descriptor.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* service;
        uint32_t code;
        std::vector<uint8_t> input;
        size_t outLength;
        std::vector<size_t> receive;
    };
    // Targets for the methods that answer through a reference. The lambdas in the table capture
    // them by reference, so they have to be declared before it and outlive it.
    uint32_t v = 0;
    bool b = false;
    std::string s;
    // The rows run in this order on one simulated unit, and the setters really change its state.
    // The checks after the loop read some of it back, so a row added later that writes the
    // switching mode or the chroma setting changes what they see. Argument widths differ by
    // method: getTemperature(2) sends the single byte 2, while getInterfacePriority(1) sends four
    // bytes.
    const Case cases[] = {
        {"isDeviceReady", [&] { access.isDeviceReady(); }, "USBDeviceAccess", 0, {}, 1, {}},
        {"getFPGAVersion", [&] { access.getFPGAVersion(); }, "USBDeviceAccess", 1, {}, 4, {}},
        {"getSoftwareVersion", [&] { access.getSoftwareVersion(); }, "USBDeviceAccess", 2, {}, 0, {8}},
        {"getQTLanguageCode", [&] { access.getQTLanguageCode(3); }, "USBDeviceAccess", 5, le({3}), 0, {16}},
        {"setCurrentLanguage", [&] { access.setCurrentLanguage(2); }, "USBDeviceAccess", 7, le({2}), 0, {}},
        {"getFriendlyName", [&] { access.getFriendlyName(s); }, "USBDeviceAccess", 9, {}, 0, {63}},
        {"setIpAddress", [&] { access.setIpAddress(0xC0A80102); }, "USBDeviceAccess", 10, {0x02, 0x01, 0xA8, 0xC0}, 0, {}},
        {"getGateway", [&] { access.getGateway(v); }, "USBDeviceAccess", 15, {}, 4, {}},
        {"startNetworkSettingsUpdate", [&] { access.startNetworkSettingsUpdate(); }, "USBDeviceAccess", 16, {}, 0, {}},
        {"getTemperature", [&] { access.getTemperature(2); }, "USBDeviceAccess", 18, {2}, 1, {}},
        {"getFanSpeed", [&] { access.getFanSpeed(1); }, "USBDeviceAccess", 20, {1}, 4, {}},
        {"setUseDHCP", [&] { access.setUseDHCP(true); }, "USBDeviceAccess", 24, {1}, 0, {}},
        {"getUseDHCP", [&] { access.getUseDHCP(b); }, "USBDeviceAccess", 25, {}, 1, {}},
        {"getCurrentNetmask", [&] { access.getCurrentNetmask(v); }, "USBDeviceAccess", 27, {}, 4, {}},
        {"getSecondaryDNS", [&] { access.getSecondaryDNS(v); }, "USBDeviceAccess", 31, {}, 4, {}},
        {"getInterfaceCount", [&] { access.getInterfaceCount(); }, "USBDeviceAccess", 33, {}, 4, {}},
        {"getInterfacePriority", [&] { access.getInterfacePriority(1); }, "USBDeviceAccess", 34, le({1}), 4, {}},
        {"setInterfacePriority", [&] { access.setInterfacePriority(2, 1); }, "USBDeviceAccess", 35, le({2, 1}), 0, {}},
        {"isStreaming", [&] { access.isStreaming(); }, "USBDeviceAccess", 40, {}, 1, {}},
        {"isRecording", [&] { access.isRecording(); }, "USBDeviceAccess", 41, {}, 1, {}},
        {"getSwitchingMode", [&] { panel.getSwitchingMode(); }, "PanelSettings", 0, {}, 4, {}},
        {"setSwitchingMode", [&] { panel.setSwitchingMode(1); }, "PanelSettings", 3, le({1}), 0, {}},
        {"setDropChromaKey", [&] { panel.setDropChromaKey(true); }, "PanelSettings", 5, {1}, 0, {}},
        {"flush", [&] { panel.flush(); }, "PanelSettings", 6, {}, 0, {}},
        {"setButtonLedBacklightLevel", [&] { panel.setButtonLedBacklightLevel(99); }, "PanelSettings", 7, le({99}), 0, {}},
        {"getButtonLedBacklightLevel", [&] { panel.getButtonLedBacklightLevel(); }, "PanelSettings", 8, {}, 4, {}},
    };
    for (const Case& c : cases) {
        // Drops what earlier rows recorded, so that the count and index 0 below belong to this row
        // alone.
        rpc->requests.clear();
        c.call();
        // A fatal check, because the next line indexes the vector and must not run when nothing
        // was sent.
        ASSERT_EQ(rpc->requests.size(), 1u) << c.what;
        const sim::RpcRequestRecord& r = rpc->requests[0];
        EXPECT_EQ(r.service, c.service) << c.what;
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.input, c.input) << c.what;
        EXPECT_EQ(r.outputLength, c.outLength) << c.what;
        EXPECT_EQ(r.receiveDescriptorLengths, c.receive) << c.what;
    }
    // Kept out of the table because Case has no column for sent descriptors. The text travels as
    // its four characters, with no terminating zero.
    access.setFriendlyName("Desk");
    EXPECT_EQ(rpc->requests.back().sentDescriptors, (std::vector<std::vector<uint8_t>>{{'D', 'e', 's', 'k'}}));
    EXPECT_EQ(rpc->state.friendlyName, "Desk");
    // Reads back the 1 written by the setSwitchingMode row, which shows that the setter and getter
    // meet in the same simulated value. The chroma check does the same for the setDropChromaKey
    // row.
    EXPECT_EQ(panel.getSwitchingMode(), 1u);
    EXPECT_TRUE(rpc->state.dropChroma);
}

TEST(SwitcherRpcClients, TextsFillTheirBuffersWhole)
{
    auto rpc = std::make_shared<FakeSwitcherRpc>();
    rpc->state.properties["DeviceName"] = std::string(255, 'n');
    // As long as the 63-byte receive buffer of getFriendlyName, so there is no room for a
    // terminator. The client has to take the length from the buffer and must not cut the last
    // character or read past the end.
    rpc->state.friendlyName = std::string(63, 'f');
    rpc->state.languages[1] = "0123456789abcdefTAIL"; // longer than the 16-byte buffer
    SystemProperties props;
    USBDeviceAccess access;
    props.init(rpc, 500);
    access.init(rpc, 500);
    std::string value;
    EXPECT_TRUE(props.getSystemProperty("DeviceName", value));
    EXPECT_EQ(value, std::string(255, 'n'));
    // A property the unit does not know is an ordinary false answer and not an exception.
    EXPECT_FALSE(props.getSystemProperty("NoSuchProperty", value));
    std::string name;
    access.getFriendlyName(name);
    EXPECT_EQ(name, std::string(63, 'f'));
    // The stored code has 20 characters. The first 16 fill the buffer and TAIL is dropped, without
    // an error.
    EXPECT_EQ(access.getQTLanguageCode(1), "0123456789abcdef");
    // The opposite case: a text shorter than the buffer ends where its characters end, so no
    // padding shows up in the string.
    EXPECT_EQ(access.getQTLanguageCode(0), "en-us");
    EXPECT_TRUE(props.setSystemProperty("DeviceName", "Renamed"));
    EXPECT_EQ(rpc->state.properties["DeviceName"], "Renamed");
    // The call returns the object itself, so it can be chained in front of a request. The new
    // timeout reaches the device, as the next check shows.
    EXPECT_EQ(&props._withTimeout(250), &props);
    EXPECT_EQ(rpc->timeoutMs, 250u);
}

TEST(SwitcherRpcClients, FailuresComeBackAsStatusesAndTexts)
{
    auto rpc = std::make_shared<FakeSwitcherRpc>();
    USBDeviceAccess access;
    PanelSettings panel;
    access.init(rpc, 500);
    panel.init(rpc, 500);
    // A fault names the service, the request code and the status to answer with. The first flag
    // cuts the reply short and the second adds extra bytes. Here the status is 0, so the 12 comes
    // from the client noticing the missing output.
    rpc->state.faults.push_back({"USBDeviceAccess", 4, 0, true, false});
    EXPECT_EQ(statusOf([&] { access.getLanguageCount(); }), 12u) << "a reply short of the output";
    // With both flags off the unit simply answers status 5, which must arrive unchanged as the
    // exception's value.
    rpc->state.faults.push_back({"PanelSettings", 8, 5, false, false});
    EXPECT_EQ(statusOf([&] { panel.getButtonLedBacklightLevel(); }), 5u);
    rpc->state.faults.push_back({"USBDeviceAccess", 9, 0, false, true});
    std::string name;
    EXPECT_EQ(statusOf([&] { access.getFriendlyName(name); }), 0u) << "extra reply bytes are not read";
    EXPECT_EQ(name, "Sim Switcher");
    // No fault is set up for this one: the simulated service itself turns the value down with 22.
    EXPECT_EQ(statusOf([&] { panel.setSwitchingMode(7); }), 22u) << "the unit refuses an unknown mode";
    // The key is the service name, a colon and the request code, here 6 for
    // getCurrentLanguageIndex. A missing answer has its own exception type, so callers can tell it
    // from a status sent by the unit.
    rpc->timeouts.insert("USBDeviceAccess:6");
    EXPECT_THROW(access.getCurrentLanguageIndex(), VeskoOSRPC::RpcRequestTimedOutException);

    rpc->state.refusedServices.push_back("PanelSettings");
    PanelSettings refused;
    try {
        refused.init(rpc, 500);
        // Without this line an init that returned normally would skip the catch block and the test
        // would pass.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Could not open service: PanelSettings");
    }
    rpc->state.refusedServices.clear();
    // The same client object is used again on purpose: a failed init must not leave it marked as
    // open.
    EXPECT_NO_THROW(refused.init(rpc, 500)) << "the next init opens again";
}

TEST(SwitcherRpcClients, AServiceOpensOncePerDeviceAndClosesWithTheClient)
{
    auto& registry = VeskoOS::RPC::RpcHandleCleanup::getInstance();
    // The registry is one instance for the whole process, so the test compares against its size on
    // entry instead of assuming that it is empty.
    const size_t before = registry.size();
    auto rpc = std::make_shared<FakeSwitcherRpc>();
    {
        USBDeviceAccess never;
    }
    EXPECT_TRUE(rpc->requests.empty() && rpc->closed.empty()) << "a client that never opened sends nothing";
    {
        USBDeviceAccess access;
        access.init(rpc, 500);
        // Repeating init with the same device must not open a second handle, hence the single
        // entry in opens and the single extra entry in the registry.
        access.init(rpc, 500);
        EXPECT_EQ(rpc->opens, std::vector<std::string>{"USBDeviceAccess"});
        EXPECT_EQ(registry.size(), before + 1);
        auto other = std::make_shared<FakeSwitcherRpc>();
        // Moving the client to another device closes the old handle on the device that issued it
        // and registers the new one. One entry goes and one comes, so the registry stays at before
        // + 1.
        access.init(other, 500);
        EXPECT_EQ(rpc->closed, std::vector<int>{8}) << "the first device's handle is closed";
        EXPECT_EQ(registry.size(), before + 1);
    }
    // Leaving the block destroyed the client, and its destructor took the remaining entry out of
    // the registry.
    EXPECT_EQ(registry.size(), before);
}

// ---- poller ------------------------------------------------------------------------------------

namespace {
// Lets a test step a poller by hand: it sets ready, calls pollNextSegment and then looks at the
// recorded states and calls. The poller's callbacks hold a pointer to this object, so it must stay
// where it was built.
struct PollScript {
    bool ready = false;
    std::vector<ConnectionState> states;
    std::vector<int> calls;
    // Declared last, so it is destroyed first, while the vectors its callbacks write to still
    // exist.
    std::unique_ptr<UsbPollingImpl> poller;

    // againFirst is the number of calls for which function 0 asks to be run again. The other
    // functions are done after one call.
    explicit PollScript(int functions, int againFirst = 0)
    {
        // Construction already reports Connecting through the state callback, so states has one
        // entry before the first segment.
        poller = std::make_unique<UsbPollingImpl>(
            nullptr, [this] { return ready; }, [this](ConnectionState s) { states.push_back(s); },
            UsbPollingImpl::Intervals(), false);
        for (int i = 0; i < functions; ++i)
            poller->addPollingFunction([this, i, againFirst](int count) {
                // Packs function index and call count into one number: 200 is the first call of
                // function 2, and 2 is the third call of function 0.
                calls.push_back(i * 100 + count);
                return (i == 0 && count < againFirst) ? PollAgain : PollDone;
            });
    }
};
} // namespace

TEST(SwitcherPoller, FollowsItsSchedule)
{
    PollScript p(3);
    EXPECT_EQ(p.states, std::vector<ConnectionState>{ConnectionState::Connecting});
    // The returned number is the pause before the next segment and shows which path was taken: 200
    // while the unit is not ready, 15 between functions, 1000 at the end of a pass.
    EXPECT_EQ(p.poller->pollNextSegment(), 200) << "not ready";
    EXPECT_EQ(p.poller->pollNextSegment(), 200);
    EXPECT_TRUE(p.calls.empty());
    p.ready = true;
    EXPECT_EQ(p.poller->pollNextSegment(), 15);
    EXPECT_EQ(p.states.back(), ConnectionState::Connected) << "after the first function";
    EXPECT_EQ(p.poller->pollNextSegment(), 15);
    EXPECT_EQ(p.poller->pollNextSegment(), 1000) << "a pass has ended";
    EXPECT_EQ(p.poller->pollNextSegment(), 15) << "the next pass";
    // Four ready segments ran functions 0, 1 and 2 and then 0 of the second pass. Its count is 0
    // again, so counts do not carry over between passes.
    EXPECT_EQ(p.calls, (std::vector<int>{0, 100, 200, 0}));
    EXPECT_EQ(p.states.size(), 2u);

    // The second pass has done only function 0 here, so readiness is lost with function 1 next in
    // line.
    p.ready = false;
    EXPECT_EQ(p.poller->pollNextSegment(), 200);
    EXPECT_EQ(p.states.back(), ConnectionState::Interrupted);
    EXPECT_EQ(p.poller->pollNextSegment(), 200);
    EXPECT_EQ(p.states.size(), 3u) << "Interrupted once";
    p.ready = true;
    p.calls.clear();
    EXPECT_EQ(p.poller->pollNextSegment(), 15);
    EXPECT_EQ(p.calls, std::vector<int>{0}) << "the pass starts again at the first function";
    EXPECT_EQ(p.states, (std::vector<ConnectionState>{ConnectionState::Connecting, ConnectionState::Connected,
                                                      ConnectionState::Interrupted, ConnectionState::Connected}));
}

TEST(SwitcherPoller, AFunctionThatIsNotDoneRunsAgainWithItsCount)
{
    // Function 0 answers PollAgain at counts 0 and 1 and PollDone at count 2, so it takes three
    // segments before function 1 gets its turn.
    PollScript p(2, 2);
    p.ready = true;
    EXPECT_EQ(p.poller->pollNextSegment(), 15) << "index 0, called once";
    // Running the first function is not enough to become Connected; it also has to be done.
    EXPECT_EQ(p.states.back(), ConnectionState::Connecting);
    EXPECT_EQ(p.poller->pollNextSegment(), 15);
    EXPECT_EQ(p.poller->pollNextSegment(), 15);
    EXPECT_EQ(p.states.back(), ConnectionState::Connected);
    EXPECT_EQ(p.poller->pollNextSegment(), 1000);
    // The count grows only while the same function is repeated. Function 1 starts at count 0,
    // which is recorded as 100.
    EXPECT_EQ(p.calls, (std::vector<int>{0, 1, 2, 100}));

    // With a single function the first segment is also the last of its pass, so the long pause
    // comes at once.
    PollScript single(1);
    single.ready = true;
    EXPECT_EQ(single.poller->pollNextSegment(), 1000) << "a pass of one function";
    // Empty callbacks are accepted at construction, even though a state is normally reported
    // there. The exception comes only with the first segment.
    UsbPollingImpl empty(nullptr, nullptr, nullptr, UsbPollingImpl::Intervals(), false);
    EXPECT_THROW(empty.pollNextSegment(), std::bad_function_call);
}

// ---- USB connected device ------------------------------------------------------------------------

namespace {

class ListedUsbDevice : public UsbPotentialDevice {
public:
    explicit ListedUsbDevice(uint16_t id) : UsbPotentialDevice(nullptr, nullptr), m_id(id) {}
    uint16_t getProductId() const override { return m_id; }

private:
    uint16_t m_id;
};

// Builds a connected device on the simulated unit and counts its signals by short name. The slots
// hold a pointer to the harness, so it must not be moved. They are connected after the device is
// built, so anything emitted during construction is not counted.
struct UsbHarness {
    std::shared_ptr<FakeSwitcherRpc> rpc = std::make_shared<FakeSwitcherRpc>();
    std::shared_ptr<IxorKavoUsbRpcConnectedDevice> device;
    std::map<std::string, int> emitted;

    explicit UsbHarness(uint16_t productId)
    {
        device = std::make_shared<IxorKavoUsbRpcConnectedDevice>(nullptr, std::make_shared<ListedUsbDevice>(productId), rpc);
        // Makes one counting slot per signal. Only the pointer to the name is captured, which is
        // fine for string literals because they live as long as the program.
        auto count = [this](const char* name) { return [this, name] { ++emitted[name]; }; };
        auto* d = device.get();
        QObject::connect(d, &IxorKavoConnectedDevice::deviceNameChanged, count("name"));
        QObject::connect(d, &IxorKavoConnectedDevice::networkSettingsChanged, count("network"));
        QObject::connect(d, &IxorKavoConnectedDevice::switchingModeChanged, count("mode"));
        QObject::connect(d, &IxorKavoConnectedDevice::dropDveChanged, count("dve"));
        QObject::connect(d, &IxorKavoConnectedDevice::dropChromaChanged, count("chroma"));
        QObject::connect(d, &IxorKavoConnectedDevice::buttonLedBacklightLevelChanged, count("level"));
        QObject::connect(d, &IxorKavoConnectedDevice::languageChanged, count("language"));
        QObject::connect(d, &IxorKavoConnectedDevice::recordAndStreamChanged, count("record"));
        QObject::connect(d, &IxorKavoConnectedDevice::networkDnsChanged, count("dns"));
        QObject::connect(d, &IxorKavoConnectedDevice::networkInterfacePriorityChanged, count("priority"));
    }
    // Steps until a pass ends (the poller answers its pass pause).
    void pass()
    {
        // The limit keeps a poller that never ends its pass from hanging the test. A model with
        // more than 20 segments in a pass would need a higher one.
        for (int i = 0; i < 20; ++i)
            if (device->poller().pollNextSegment() == 1000)
                return;
        ADD_FAILURE() << "no pass ended";
    }
};

// Sums the counts instead of checking for an empty map, because reading emitted["priority"]
// already inserts an entry with 0.
int total(const std::map<std::string, int>& m)
{
    int n = 0;
    for (const auto& e : m)
        n += e.second;
    return n;
}

} // namespace

TEST(SwitcherUsbDevice, FirstPassEmitsEveryValueOnceThenOnlyChanges)
{
    UsbHarness h(0x5105); // tethering, DNS, record and stream, panel settings; no language
    EXPECT_EQ(h.device->getConnectionState(), ConnectionState::Connecting);
    h.pass();
    EXPECT_EQ(h.device->getConnectionState(), ConnectionState::Connected);
    // The whole map is compared, so a signal sent twice, or a language signal from this model,
    // fails as well.
    EXPECT_EQ(h.emitted, (std::map<std::string, int>{{"name", 1}, {"network", 1}, {"mode", 1}, {"dve", 1}, {"chroma", 1},
                                                     {"level", 1}, {"record", 1}, {"dns", 1}, {"priority", 1}}));
    h.emitted.clear();
    h.pass();
    EXPECT_EQ(total(h.emitted), 0) << "nothing changed";
    h.rpc->state.backlight = 10;
    h.rpc->state.streaming = true;
    // The name follows the DeviceName system property, not the friendlyName field of the simulated
    // unit.
    h.rpc->state.properties["DeviceName"] = "Renamed";
    h.pass();
    EXPECT_EQ(h.emitted, (std::map<std::string, int>{{"level", 1}, {"record", 1}, {"name", 1}}));

    // Priorities (0, 0, x): no value; the last interface is never offered.
    h.emitted.clear();
    // Only interfaces 0 and 1 count here, and both are 0, so the 7 of interface 2 gives no answer.
    // Losing the value emits no signal.
    h.rpc->state.interfacePriorities = {0, 0, 7};
    h.pass();
    EXPECT_EQ(total(h.emitted), 0);
    EXPECT_FALSE(h.device->getNetworkInterfacePriority());
    // Interface 1 has the 5 and the larger 9 of interface 2 is ignored, so the result is 1.
    h.rpc->state.interfacePriorities = {0, 5, 9};
    h.pass();
    EXPECT_EQ(h.emitted["priority"], 1) << "known again after it was forgotten";
    EXPECT_EQ(h.device->getNetworkInterfacePriority(), std::optional<int>(1));
}

TEST(SwitcherUsbDevice, ModelsGetOnlyTheirPollFunctions)
{
    UsbHarness panel(0x5201); // a control panel: no panel settings over USB, language over USB
    panel.pass();
    EXPECT_EQ(panel.emitted, (std::map<std::string, int>{{"name", 1}, {"network", 1}, {"language", 1}}));
    // Checks the requests and not just the signals: the panel service must not even be asked.
    EXPECT_EQ(panel.rpc->codes("PanelSettings"), std::vector<uint32_t>());
}

TEST(SwitcherUsbDevice, ReadinessComesAndGoes)
{
    UsbHarness h(0x5102);
    std::vector<ConnectionState> states;
    // Connected after the device was built, so the initial Connecting is not in the list.
    QObject::connect(h.device.get(), &ConnectedDevice::connectionStateChanged, [&](ConnectionState s) { states.push_back(s); });
    h.rpc->ready = false;
    EXPECT_EQ(h.device->poller().pollNextSegment(), 200);
    EXPECT_EQ(h.device->getConnectionState(), ConnectionState::Connecting);
    h.rpc->ready = true;
    h.device->poller().pollNextSegment();
    // A readiness query that throws counts as not ready. Two segments run in this condition, yet
    // Interrupted is recorded once.
    h.rpc->readyThrows = true;
    h.device->poller().pollNextSegment();
    h.device->poller().pollNextSegment();
    h.rpc->readyThrows = false;
    h.device->poller().pollNextSegment();
    EXPECT_EQ(states, (std::vector<ConnectionState>{ConnectionState::Connected, ConnectionState::Interrupted,
                                                   ConnectionState::Connected}));
}

TEST(SwitcherUsbDevice, SettersMakeTheirCalls)
{
    UsbHarness h(0x5105);
    auto& s = h.rpc->state;
    // The unit has two cut bus variants, 0 and 1. The value is planted in the unit without a
    // polling pass, so the setter has to ask for the current mode before it decides: 1 stays 1,
    // while 2 becomes 0.
    s.switchingMode = 1;
    h.device->setSwitchingMode(IxorKavoDeviceHelper::CutBus);
    EXPECT_EQ(s.switchingMode, 1u) << "cut bus keeps variant 1";
    s.switchingMode = 2;
    h.device->setSwitchingMode(IxorKavoDeviceHelper::CutBus);
    EXPECT_EQ(s.switchingMode, 0u);
    h.device->setSwitchingMode(IxorKavoDeviceHelper::ProgramPreview);
    EXPECT_EQ(s.switchingMode, 2u);
    h.device->setDropDve(false);
    h.device->setDropChroma(true);
    h.device->setButtonLedBacklightLevel(33);
    EXPECT_FALSE(s.dropDve);
    EXPECT_TRUE(s.dropChroma);
    EXPECT_EQ(s.backlight, 33u);
    // The last character takes two bytes in UTF-8. The property must hold exactly these bytes, and
    // reading it must give the same QString back.
    h.device->setDeviceName(QString::fromUtf8("Desk \xc3\xa9"));
    EXPECT_EQ(s.properties["DeviceName"], "Desk \xc3\xa9");
    EXPECT_EQ(h.device->getDeviceName(), QString::fromUtf8("Desk \xc3\xa9"));
    h.device->setCurrentLanguageIndex(3);
    EXPECT_EQ(s.currentLanguage, 3u);

    h.rpc->requests.clear();
    h.device->setStaticIpAddress({0x0A000002, 0xFF000000, 0x0A000001});
    // The order is part of the contract: 16 starts the update, 10, 12 and 14 carry the three
    // values, and 17 ends it. The unit counts an update only after the end.
    EXPECT_EQ(h.rpc->codes("USBDeviceAccess"), (std::vector<uint32_t>{16, 10, 12, 14, 17}));
    EXPECT_EQ(s.ipAddress, 0x0A000002u);
    EXPECT_EQ(s.networkUpdates, 1);
    h.rpc->requests.clear();
    // Makes setUseDHCP answer status 9 in the middle of an update. The setter must swallow the
    // exception, and the update count stays at 1.
    h.rpc->state.faults.push_back({"USBDeviceAccess", 24, 9, false, false});
    h.device->setDhcpEnabled(true);
    EXPECT_EQ(h.rpc->codes("USBDeviceAccess"), (std::vector<uint32_t>{16, 24})) << "a failure leaves out the end";
    EXPECT_EQ(s.networkUpdates, 1);

    h.rpc->requests.clear();
    h.device->setNetworkInterfacePriority(0);
    // The chosen interface gets 1 and the other offered one gets 0. The setter first asks for the
    // count (33) and then writes (35) to all but the last interface.
    EXPECT_EQ(s.interfacePriorities, (std::vector<uint32_t>{1, 0, 0}));
    EXPECT_EQ(h.rpc->codes("USBDeviceAccess"), (std::vector<uint32_t>{33, 35, 35})) << "interface 2 is left alone";
    s.interfacePriorities = {0, 5, 3};
    EXPECT_EQ(h.device->getNetworkInterfacePriority(), std::optional<int>(1));

    // The code of language 2 cannot be read. It is left out and the others are still listed,
    // instead of the whole call failing.
    s.badLanguageCodes = {2};
    EXPECT_EQ(h.device->getSupportedLanguages(), (std::vector<std::string>{"en-us", "de-de"}));
    EXPECT_TRUE(h.device->isUSBConnected());
}

TEST(SwitcherUsbDevice, FailuresGiveDefaults)
{
    UsbHarness h(0x5105);
    // The star makes every request time out. Each getter must then return zero, false or an empty
    // value and let no exception out to its caller.
    h.rpc->timeouts.insert("*");
    EXPECT_EQ(h.device->getSwitchingMode(), 0u);
    EXPECT_FALSE(h.device->getDropChroma());
    EXPECT_EQ(h.device->getButtonLedBacklightLevel(), 0u);
    EXPECT_FALSE(h.device->getIsStreaming());
    EXPECT_EQ(h.device->getPrimaryDns(), 0u);
    EXPECT_FALSE(h.device->getNetworkInterfacePriority());
    EXPECT_EQ(h.device->getStaticIpAddress(), IxorKavoConnectedDevice::NetworkAddressTriple());
    h.device->setButtonLedBacklightLevel(5);
    // The write timed out, so the unit still has the 60 it started with.
    EXPECT_EQ(h.rpc->state.backlight, 60u);

    UsbHarness refused(0x5105);
    refused.rpc->state.refusedServices = {"PanelSettings"};
    // Services are opened separately, so a refused PanelSettings costs only the values that come
    // from it.
    EXPECT_FALSE(refused.device->getDropDve());
    EXPECT_EQ(refused.device->getCurrentIpAddress().address, 0xC0A80A32u) << "the other services still answer";
}

// Every setter whose write fails (no answer, a refusal status, a refused service, a false answer)
// says which setting the device did not take; a write that went through says nothing.
TEST(SwitcherUsbDevice, WritesTheDeviceDidNotTakeAreReportedByName)
{
    const struct {
        const char* what;
        std::function<void(FakeSwitcherRpc&)> fault;
        std::function<void(IxorKavoUsbRpcConnectedDevice&)> write;
        // The text expected in the report. An empty string marks a row where nothing may be
        // reported.
        QString setting;
    } cases[] = {
        {"brightness, no answer", [](FakeSwitcherRpc& r) { r.timeouts.insert("*"); },
         [](IxorKavoUsbRpcConnectedDevice& d) { d.setButtonLedBacklightLevel(5); }, QStringLiteral("Button Brightness")},
        {"switching mode, service refused", [](FakeSwitcherRpc& r) { r.state.refusedServices = {"PanelSettings"}; },
         [](IxorKavoUsbRpcConnectedDevice& d) { d.setSwitchingMode(IxorKavoDeviceHelper::CutBus); },
         QStringLiteral("Switching Mode")},
        {"chroma keyer, status 9", [](FakeSwitcherRpc& r) { r.state.faults.push_back({"PanelSettings", 5, 9, false, false}); },
         [](IxorKavoUsbRpcConnectedDevice& d) { d.setDropChroma(true); }, QStringLiteral("Chroma Keyer")},
        {"dhcp, status 9", [](FakeSwitcherRpc& r) { r.state.faults.push_back({"USBDeviceAccess", 24, 9, false, false}); },
         [](IxorKavoUsbRpcConnectedDevice& d) { d.setDhcpEnabled(true); }, QStringLiteral("Network")},
        {"language, no answer", [](FakeSwitcherRpc& r) { r.timeouts.insert("*"); },
         [](IxorKavoUsbRpcConnectedDevice& d) { d.setCurrentLanguageIndex(1); }, QStringLiteral("Language")},
        {"priority, no answer", [](FakeSwitcherRpc& r) { r.timeouts.insert("*"); },
         [](IxorKavoUsbRpcConnectedDevice& d) { d.setNetworkInterfacePriority(0); }, QStringLiteral("Connection Priority")},
        {"label, no answer", [](FakeSwitcherRpc& r) { r.timeouts.insert("*"); },
         [](IxorKavoUsbRpcConnectedDevice& d) { d.setDeviceName(QStringLiteral("Desk")); }, QStringLiteral("Label")},
        {"brightness taken", [](FakeSwitcherRpc&) {},
         [](IxorKavoUsbRpcConnectedDevice& d) { d.setButtonLedBacklightLevel(5); }, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new unit and device for each row, so a fault set by one row cannot reach the next.
        UsbHarness h(0x5105);
        QStringList reported;
        QObject::connect(h.device.get(), &IxorKavoConnectedDevice::changeNotTaken,
                         [&](const QString& setting) { reported << setting; });
        // The fault is set only after the device was built and the signal connected, so it is the
        // write that meets it.
        c.fault(*h.rpc);
        c.write(*h.device);
        // Comparing the whole list also catches a setting that is reported twice for one write.
        EXPECT_EQ(reported, c.setting.isEmpty() ? QStringList() : QStringList{c.setting});
    }
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Created after GoogleTest has taken its own flags out of argv, and before any test builds Qt
    // objects. It has to live until the tests have run.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
