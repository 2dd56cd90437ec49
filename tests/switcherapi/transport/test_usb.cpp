// The USB transport over the loopback tunnel, against the simulated switcher's USB face: connect
// when the host does not resolve, the stream cut at every byte, cable pulls, device choice, and
// UDP with no USB device at all.
#include "InitialState.h"
#include "LoopbackUSB.h"
#include "SimSwitcher.h"
#include "SimUSBSwitcher.h"
#include "TyvAtom.h"
#include "TyvClientDelegate.h"
#include "USBConnection.h"
#include "VynSwitcherConnection.h"
#include "VynSwitcherProducts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Records every atom the dispatch thread hands over (host order), and Disconnected.
class AllAtoms : public TyvClientDelegate, public VynSwitcherConnectionDelegate {
public:
// Defines the handler for one message type; it stores the atom with the size the atom itself
// states.
#define TYV_REC(N)                                                                  \
    void HandleAtom##N(void*, TyvAtom##N* atom) override { Record(atom->GetSize(), atom); }
#define TYV_REC_FromSwitcher(N) TYV_REC(N)
// Expands to nothing: messages that travel only to the switcher have no handler to override here.
#define TYV_REC_ToSwitcher(N)
#define TYV_REC_Both(N) TYV_REC(N)
// The included list expands this once per message. The direction column is pasted onto TYV_REC_
// and so picks one of the three macros above, which means that a message added to the list is
// recorded without a change here.
#define TYV_EACH_MESSAGE(N, code, dir, kind, size, round) TYV_REC_##dir(N)
#include "TyvAtomEachMessage.def"
#undef TYV_EACH_MESSAGE

    void HandleUnknownAtom(void*, uint16_t length, void* atom) override { Record(length, atom); }
    // Corrupt atoms are not stored, so they do not count towards WaitForAtoms or WaitForCode.
    void HandleCorruptAtom(void*, uint16_t, void*) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++corrupt_;
        changed_.notify_all();
    }
    void Disconnected() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++disconnects_;
        changed_.notify_all();
    }

    // Returns a copy made under the lock, because the dispatch thread may append while the test is
    // still comparing.
    std::vector<std::vector<uint8_t>> atoms()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return atoms_;
    }
    int disconnects()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return disconnects_;
    }
    // Meant for the time between two rounds, when the previous connection is stopped or gone;
    // otherwise an atom of the old round could land in the emptied list.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        atoms_.clear();
        disconnects_ = 0;
    }
    bool WaitForAtoms(size_t n, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return atoms_.size() >= n; });
    }
    // n is the total since the last Clear, not the number of new arrivals. To wait for one more,
    // pass the earlier count plus one.
    bool WaitForCode(uint32_t code, std::chrono::milliseconds timeout, size_t n = 1)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return CountLocked(code) >= n; });
    }
    size_t count(uint32_t code)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return CountLocked(code);
    }
    bool WaitForDisconnect(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return disconnects_ > 0; });
    }

private:
    // The caller must hold the mutex. It is not recursive, so locking it here again would be an
    // error. The code is read at offset 4, behind the size and the two bytes after it.
    size_t CountLocked(uint32_t code) const
    {
        size_t n = 0;
        for (const auto& a : atoms_)
            if (TyvLoad<uint32_t>(a.data() + 4) == code)
                ++n;
        return n;
    }
    void Record(uint16_t length, const void* atom)
    {
        const auto* p = static_cast<const uint8_t*>(atom);
        std::lock_guard<std::mutex> lock(mutex_);
        atoms_.emplace_back(p, p + length);
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<uint8_t>> atoms_;
    int disconnects_ = 0;
    int corrupt_ = 0;
};

// No name resolves: the connection goes to USB without asking DNS.
bool NoHost(const std::string&, in_addr&)
{
    return false;
}

// A product id of the switcher table, so the watch's filter lets the device through.
uint16_t SwitcherProductId()
{
    return kUSBProducts().front();
}

template <class Pred>
bool Eventually(Pred pred, std::chrono::milliseconds timeout)
{
    // The predicate is checked before the deadline, so a condition that already holds passes
    // whatever the timeout. It runs on the calling thread without a lock, so it must read
    // something that may be read while other threads work.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class UsbTest : public ::testing::Test {
protected:
    // Both hooks are global, so they have to be in place before a connection is created and are
    // reset in TearDown for the tests that follow.
    void SetUp() override
    {
        VynSwitcherConnection::SetHostLookupForTesting(&NoHost);
        Vyn::SetUSBDeviceSource(&bus);
    }
    void TearDown() override
    {
        // The connection goes first, since its threads may still use the bus, the devices and the
        // simulated switchers. The fixture's own references to the devices are released last.
        connection.reset();
        Vyn::SetUSBDeviceSource(nullptr);
        VynSwitcherConnection::SetHostLookupForTesting(nullptr);
        for (auto* d : devices)
            d->Release();
    }
    Vyn::Loopback::FakeDevice* Plug(sim::SimUSBSwitcher* peer, bool hasPipe = true)
    {
        auto* d = Vyn::Loopback::FakeDevice::Create(SwitcherProductId(), hasPipe, peer);
        // Remembered for the Release in TearDown, also when the test detaches the device earlier.
        devices.push_back(d);
        bus.attach(d);
        return d;
    }
    // The host name is arbitrary, as NoHost resolves nothing. State 2 means connected; it is
    // reached on another thread after Start has returned, hence the polling.
    void Connect()
    {
        connection.reset(new VynSwitcherConnection(&client, &client, nullptr));
        ASSERT_TRUE(connection->Start("switcher-on-usb"));
        ASSERT_TRUE(Eventually([&] { return connection->GetState() == 2; }, 3s));
    }

    // Switchers outlive the connection: its tunnel calls them until it is gone.
    sim::SimUSBSwitcher& NewSim()
    {
        // Held by pointer so that references handed out earlier stay valid when the vector grows.
        sims.emplace_back(new sim::SimUSBSwitcher());
        return *sims.back();
    }

    Vyn::Loopback::FakeBus bus;
    std::vector<Vyn::Loopback::FakeDevice*> devices;
    std::vector<std::unique_ptr<sim::SimUSBSwitcher>> sims;
    AllAtoms client;
    std::unique_ptr<VynSwitcherConnection> connection;
};

TEST_F(UsbTest, UnresolvedHostReachesTheSwitcherOnUsbAndACutRoundTrips)
{
    sim::SimUSBSwitcher& sw = NewSim();
    // Set before the device is plugged in, so that the handler is there when the first command
    // comes. The simulated switcher answers a cut with a new program input.
    sw.SetHandler(sim::FourCC("DCut"), [](sim::SimUSBSwitcher& s, const sim::Bytes&) {
        sim::Bytes prg = sim::BuildProgramInput(0, 2);
        s.SendAtom(prg);
    });
    Plug(&sw);
    Connect();
    EXPECT_EQ(connection->GetMaxPayloadSize(), 0x8000u);
    const size_t dump = sim::BuildInitialState(sim::Topology::T0()).size();
    // The initial dump has to be complete before the counting starts, or a PrgI belonging to it
    // could pass for the answer to the cut.
    ASSERT_TRUE(client.WaitForAtoms(dump, 3s));

    const size_t programBefore = client.count(TyvCode("PrgI"));
    TyvOutgoingAtom<TyvAtomDoTransitionCut> cut;
    ASSERT_TRUE(cut.IsValid());
    EXPECT_EQ(connection->DoQuickSendAtom(cut.PrepareForNetwork()), 0);
    ASSERT_TRUE(client.WaitForCode(TyvCode("PrgI"), 3s, programBefore + 1));
    EXPECT_EQ(sw.atomCount(sim::FourCC("DCut")), 1u);
    EXPECT_EQ(sw.opens(), 1);
}

// The dump cut at every byte boundary gives the same atoms as the dump over UDP.
TEST_F(UsbTest, StreamSplitAtEveryByteBoundaryGivesTheSameAtomsAsUdp)
{
    // The reference is recorded over UDP, so both hooks of the fixture are lifted for it and put
    // back afterwards.
    VynSwitcherConnection::SetHostLookupForTesting(nullptr);
    std::vector<std::vector<uint8_t>> overUdp;
    {
        Vyn::SetUSBDeviceSource(nullptr);
        sim::SimSwitcher udp;
        ASSERT_TRUE(udp.Start(0));
        AllAtoms rec;
        VynSwitcherConnection c(&rec, &rec, nullptr);
        ASSERT_TRUE(c.Start(("127.0.0.1:" + std::to_string(udp.port())).c_str()));
        // InCm is taken as the end of the dump; the list is copied once it has arrived.
        ASSERT_TRUE(rec.WaitForCode(TyvCode("InCm"), 3s));
        overUdp = rec.atoms();
        c.Stop();
        udp.Stop();
        Vyn::SetUSBDeviceSource(&bus);
    }
    VynSwitcherConnection::SetHostLookupForTesting(&NoHost);

    sim::SimUSBSwitcher& sw = NewSim();
    const size_t length = sw.InitialStateStream().size();
    Plug(&sw);
    connection.reset(new VynSwitcherConnection(&client, &client, nullptr));
    // Runs from 1 to length - 1, so both pieces hold at least one byte. The cuts fall inside
    // headers, inside payloads and exactly between atoms, and the outcome must not differ.
    for (size_t cut = 1; cut < length; ++cut) {
        client.Clear();
        // Set before Start, because the switcher sends its dump as soon as the stream is opened.
        sw.SetSplitPoints({cut});
        ASSERT_TRUE(connection->Start("switcher-on-usb"));
        ASSERT_TRUE(client.WaitForAtoms(overUdp.size(), 3s)) << "cut at " << cut;
        EXPECT_EQ(client.atoms(), overUdp) << "cut at " << cut;
        // Ends the round before the next Clear. The same connection object is started again each
        // time, so the loop also covers a restart after Stop, where a remainder of the old stream
        // would spoil the next one.
        connection->Stop();
    }
    // And cut everywhere at once: one byte per read.
    std::vector<size_t> everywhere;
    for (size_t i = 1; i < length; ++i)
        everywhere.push_back(i);
    client.Clear();
    // With one byte per read, an atom's header is complete only after eight reads, so the
    // unconsumed bytes must be kept and offered again each time.
    sw.SetSplitPoints(everywhere);
    ASSERT_TRUE(connection->Start("switcher-on-usb"));
    ASSERT_TRUE(client.WaitForAtoms(overUdp.size(), 3s));
    EXPECT_EQ(client.atoms(), overUdp);
}

TEST_F(UsbTest, PullingTheCableEndsTheConnectionWithExactlyOneDisconnected)
{
    sim::SimUSBSwitcher& sw = NewSim();
    auto* d = Plug(&sw);
    Connect();
    ASSERT_TRUE(client.WaitForCode(TyvCode("InCm"), 3s));
    bus.detach(d);
    ASSERT_TRUE(client.WaitForDisconnect(3s));
    EXPECT_TRUE(Eventually([&] { return connection->GetState() == 0; }, 3s));
    // The connection has already ended by itself, so this Stop must not report a second time.
    connection->Stop();
    connection.reset(); // every thread has ended: no late second report
    EXPECT_EQ(client.disconnects(), 1);
}

TEST_F(UsbTest, SwitcherClosingTheStreamAndACorruptStreamEndTheConnection)
{
    // The first round closes the stream, the second sends an atom with size 4. Each uses a new
    // switcher and a new device.
    for (int corrupt = 0; corrupt < 2; ++corrupt) {
        client.Clear();
        sim::SimUSBSwitcher& sw = NewSim();
        Plug(&sw);
        Connect();
        ASSERT_TRUE(client.WaitForCode(TyvCode("InCm"), 3s));
        if (corrupt)
            sw.SendBytes({0x00, 0x04, 0x00, 0x00, 'P', 'r', 'g', 'I'}); // size field below 8
        else
            sw.CloseStream();
        ASSERT_TRUE(client.WaitForDisconnect(3s)) << (corrupt ? "corrupt" : "closed");
        // Destroyed before the count is checked, so that a late second report would be included.
        connection.reset();
        EXPECT_EQ(client.disconnects(), 1);
        // Removes this round's device; otherwise the next round would find it first and connect to
        // the old switcher.
        bus.detach(devices.back());
    }
}

TEST_F(UsbTest, OfTwoDevicesTheFirstReportedIsUsed)
{
    sim::SimUSBSwitcher& first = NewSim();
    sim::SimUSBSwitcher& second = NewSim();
    Plug(&first);
    Plug(&second);
    Connect();
    ASSERT_TRUE(client.WaitForCode(TyvCode("InCm"), 3s));
    EXPECT_EQ(first.opens(), 1);
    EXPECT_EQ(second.opens(), 0);
    // Checked on the device as well as on the switcher: the second one is not even opened to look
    // at it.
    EXPECT_EQ(devices[1]->tunnelsOpened(), 0);
}

class NullClient : public USBConnectionClientDelegate {
public:
    void usbClientChangedState(USBConnection*) override {}
    // Reports everything as consumed, so the transport keeps nothing back and the content does not
    // matter.
    unsigned long usbClientHasData(unsigned long length, const void*) override { return length; }
};

TEST_F(UsbTest, DeviceWithoutThePipeInterfaceIsNeverListed)
{
    sim::SimUSBSwitcher& withoutPipe = NewSim();
    sim::SimUSBSwitcher& proper = NewSim();
    Plug(&withoutPipe, false);
    NullClient nc;
    // Uses the transport directly, because the device list cannot be seen through
    // VynSwitcherConnection.
    USBConnection usb(nc);
    // Start succeeds without a usable device: it begins the watch, and connect is the call that
    // fails.
    ASSERT_TRUE(usb.start(kUSBProducts()));
    EXPECT_FALSE(usb.hasUSBDevice());
    EXPECT_FALSE(usb.connect());

    // Later arrivals come on the event thread: another pipe-less one, then a switcher.
    Plug(&withoutPipe, false);
    Plug(&proper);
    ASSERT_TRUE(Eventually([&] { return usb.hasUSBDevice(); }, 3s));
    ASSERT_TRUE(usb.connect());
    EXPECT_EQ(proper.opens(), 1);
    // The first two entries are the devices without the pipe, one present at the start and one
    // that arrived later.
    EXPECT_EQ(devices[0]->tunnelsOpened() + devices[1]->tunnelsOpened(), 0);
    usb.disconnect();
    EXPECT_FALSE(usb.connected());
}

TEST_F(UsbTest, NoUsbDeviceLeavesUdpAsBefore)
{
    VynSwitcherConnection::SetHostLookupForTesting(nullptr);
    Vyn::SetUSBDeviceSource(nullptr); // the default: nothing is ever reported
    NullClient nc;
    USBConnection usb(nc);
    EXPECT_TRUE(usb.start(kUSBProducts()));
    EXPECT_FALSE(usb.hasUSBDevice());
    EXPECT_FALSE(usb.connect());

    sim::SimSwitcher udp;
    ASSERT_TRUE(udp.Start(0));
    connection.reset(new VynSwitcherConnection(&client, &client, nullptr));
    ASSERT_TRUE(connection->Start(("127.0.0.1:" + std::to_string(udp.port())).c_str()));
    ASSERT_TRUE(client.WaitForCode(TyvCode("InCm"), 3s));
    EXPECT_EQ(connection->GetState(), 2);
    EXPECT_EQ(connection->GetMaxPayloadSize(), 1410u);
    // The connection is a member and would outlive the local switcher, so it is ended here before
    // that one stops.
    connection.reset();
    udp.Stop();
}

// Stream key, user name and password cross the stream and reach the handlers, and nothing
// prints them.
TEST_F(UsbTest, SecretsAppearInNoOutput)
{
    const std::string key = "sk-live-4f1c9a77e0", user = "stream-user-93", password = "pw-Zq81!x";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        sim::SimUSBSwitcher& sw = NewSim();
        Plug(&sw);
        Connect();
        ASSERT_TRUE(client.WaitForCode(TyvCode("InCm"), 3s));
        sim::Bytes setup = sim::MakeAtom("SRSU", 1104);
        // The fields follow each other without a gap: 8 + 64 = 72, 72 + 512 = 584, and the key
        // ends at 1096, within the 1104 bytes.
        sim::ByteWriter(setup).text(8, 64, "svc").text(72, 512, "rtmp://127.0.0.1/live").text(584, 512, key);
        sim::Bytes auth = sim::MakeAtom("SAth", 136);
        sim::ByteWriter(auth).text(8, 64, user).text(72, 64, password);
        sw.SendAtom(setup);
        sw.SendAtom(auth);
        // SAth was sent after SRSU, so once it is recorded both have passed through the stream and
        // the handlers.
        ASSERT_TRUE(client.WaitForCode(TyvCode("SAth"), 3s));
        TyvOutgoingAtom<TyvAtomChangeStreamRtmpSetup> change(4);
        // Sends the key in the other direction too, so the outgoing path is covered as well.
        change->SetString_key(key.c_str());
        EXPECT_EQ(connection->DoQuickSendAtom(change.PrepareForNetwork()), 0);
        ASSERT_TRUE(sw.WaitUntil([&] { return sw.atomCount(sim::FourCC("CRSS")) == 1; }, 3s));
        // Ends the connection's threads before the captured text is fetched, so that output
        // written during shutdown is searched too.
        connection.reset();
    }
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    for (const std::string& secret : {key, user, password})
        EXPECT_EQ(out.find(secret), std::string::npos) << "a secret reached the output";
}

} // namespace
