// End to end: the built module loaded with dlopen and connected to the simulated switcher. Every
// outgoing message of the send table arrives at the simulator byte for byte; the simulator's
// recorder and streamer answer, and scripted disks arrive and leave.
#include "InitialState.h"
#include "ModuleTestSupport.h"
#include "RecordStreamAnswers.h"
#include "RecordingSendCases.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace rectest;
using Millis = std::chrono::milliseconds;


using switchertest::Code;
using switchertest::WaitFor;

class Events : public switchertest::TestCallback<IVynSwitcherRecordAVCallback>, public switchertest::EventTexts {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t e) override { return Add(Code(e)); }
    HRESULT STDMETHODCALLTYPE NotifyWorkingSetChange(uint32_t slot, uint32_t disk) override
    {
        return Add("ws:" + std::to_string(slot) + ":" + std::to_string(disk));
    }
    HRESULT STDMETHODCALLTYPE NotifyDiskAvailability(uint32_t e, uint32_t disk) override
    {
        return Add(Code(e) + ":" + std::to_string(disk));
    }
    HRESULT STDMETHODCALLTYPE NotifyStatus(uint32_t state, uint32_t error) override
    {
        return Add("status:" + Code(state) + "/" + Code(error));
    }
    bool WaitFor(const std::string& e)
    {
        return switchertest::WaitFor([&] { return Has(e); });
    }
};

class RecordingConnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        topology = sim::Topology::T0(4);
        topology.model = 19;
        s.reset(new sim::SimSwitcher(topology));
        ASSERT_TRUE(s->Start());
        uint32_t reason = 0;
        ASSERT_EQ(switchertest::ConnectToSim(*s, &root, &reason), S_OK) << std::hex << reason;
        ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherRecordAV, reinterpret_cast<LPVOID*>(&recorder)), S_OK);
        ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherStreamRTMP, reinterpret_cast<LPVOID*>(&streamer)), S_OK);
        // The recorder's own reports, in case the dump left them out.
        s->SendAtoms(sim::BuildRecordStreamState(topology));
        ASSERT_TRUE(WaitFor([&] { return DiskCount() == 2; }));
    }
    void TearDown() override
    {
        if (subscribed) {
            EXPECT_EQ(recorder->RemoveCallback(&events), S_OK);
            EXPECT_TRUE(WaitFor([&] { return events.refs == 1; }));
        }
        answers.reset();
        if (streamer)
            streamer->Release();
        if (recorder)
            recorder->Release();
        if (root)
            root->Release();
        s->Stop();
    }
    size_t DiskCount()
    {
        IVynSwitcherRecordDiskIterator* it = nullptr;
        if (recorder->CreateIterator(IID_IVynSwitcherRecordDiskIterator, reinterpret_cast<LPVOID*>(&it)) != S_OK)
            return 0;
        size_t n = 0;
        IVynSwitcherRecordDisk* d = nullptr;
        while (it->Next(&d) == S_OK) {
            d->Release();
            ++n;
        }
        it->Release();
        return n;
    }
    // Sets both status words from the simulator and waits until the library has them: the
    // audio bitrates report after them carries a marker.
    void SetFlags(uint16_t recorderFlags, uint16_t streamFlags, uint32_t marker)
    {
        Bytes rtms = MakeAtom("RTMS", 16);
        ByteWriter(rtms).u16(8, recorderFlags).u32(12, 10800);
        Bytes strs = MakeAtom("StRS", 12);
        ByteWriter(strs).u16(8, streamFlags);
        Bytes stab = MakeAtom("STAB", 16);
        ByteWriter(stab).u32(8, marker).u32(12, marker);
        s->SendAtoms({rtms, strs, stab});
        ASSERT_TRUE(WaitFor([&] {
            uint32_t a = 0, b = 0;
            streamer->GetAudioBitrates(&a, &b);
            return a == marker;
        }));
    }

    sim::Topology topology;
    std::unique_ptr<sim::SimSwitcher> s;
    std::unique_ptr<sim::SimRecordStreamAnswers> answers;
    IVynSwitcher* root = nullptr;
    IVynSwitcherRecordAV* recorder = nullptr;
    IVynSwitcherStreamRTMP* streamer = nullptr;
    Events events;
    bool subscribed = false;
};

TEST_F(RecordingConnect, EveryMessageArrivesByteForByte)
{
    uint32_t marker = 1000;
    for (const SendCase& c : SendCases()) {
        SCOPED_TRACE(c.name);
        SetFlags(c.recorderFlags, c.streamFlags, ++marker);
        s->ClearRecording();
        // What follows the first message is read late: only the closing request tells the case over.
        s->HoldReadsAfter([](const sim::RecordedAtom&) { return true; }, Millis(50));
        EXPECT_EQ(c.call(recorder, streamer), c.result);
        // A request that is always sent, and that no case sends, closes the case: anything before
        // it came from the call.
        ASSERT_EQ(root->RequestTimeCode(), S_OK);
        ASSERT_TRUE(s->WaitForAtom(VynFourCC("TiRq"), Millis(3000)));
        std::vector<sim::RecordedAtom> got = s->atoms();
        ASSERT_FALSE(got.empty());
        got.pop_back();
        if (c.expected.empty()) {
            EXPECT_TRUE(got.empty()) << got[0].codeText();
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(Hex(got[0].bytes), Hex(c.expected));
        }
    }
}

TEST_F(RecordingConnect, SimulatedRecorderAnswersAndDisksComeAndGo)
{
    answers.reset(new sim::SimRecordStreamAnswers(*s, topology));
    ASSERT_EQ(recorder->AddCallback(&events), S_OK);
    subscribed = true;

    ASSERT_EQ(recorder->StartRecording(), S_OK);
    ASSERT_TRUE(events.WaitFor("rmac"));
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"status:rasr/renn", "rmac"}));
    uint32_t active = 9;
    EXPECT_EQ(recorder->GetActiveDiskIndex(&active), S_OK);
    EXPECT_EQ(active, 0u);

    ASSERT_EQ(recorder->SwitchDisk(), S_OK);
    ASSERT_TRUE(events.WaitFor("rmac"));
    EXPECT_EQ(recorder->GetActiveDiskIndex(&active), S_OK);
    EXPECT_EQ(active, 1u);
    events.Take();

    ASSERT_EQ(recorder->StopRecording(), S_OK);
    ASSERT_TRUE(events.WaitFor("status:rasi/renn"));
    CFStringRef name = Str("Evening \xE2\x80\x94 show");
    ASSERT_EQ(recorder->SetFilename(name), S_OK);
    CFRelease(name);
    ASSERT_TRUE(events.WaitFor("rmfc"));
    CFStringRef back = nullptr;
    ASSERT_EQ(recorder->GetFilename(&back), S_OK);
    std::string text;
    VynstringToStdString(back, text);
    CFRelease(back);
    EXPECT_EQ(text, "Evening \xE2\x80\x94 show");

    // A disk arrives, takes working-set slot 1, and leaves again.
    answers->AddDisk({7, "Card", 500, 0x0001});
    ASSERT_TRUE(events.WaitFor("rdaa:7"));
    ASSERT_EQ(recorder->SetWorkingSetDisk(1, 7), S_OK);
    ASSERT_TRUE(events.WaitFor("ws:1:7"));
    uint32_t slot1 = 0;
    EXPECT_EQ(recorder->GetWorkingSetDisk(1, &slot1), S_OK);
    EXPECT_EQ(slot1, 7u);
    answers->RemoveDisk(7);
    ASSERT_TRUE(events.WaitFor("rdar:7"));
    EXPECT_EQ(DiskCount(), 2u);
    EXPECT_EQ(recorder->SetWorkingSetDisk(0, 7), E_FAIL);

    ASSERT_EQ(recorder->StartRecording(), S_OK);
    ASSERT_TRUE(events.WaitFor("status:rasr/renn"));
    ASSERT_EQ(recorder->RequestDuration(), S_OK);
    ASSERT_TRUE(events.WaitFor("rduc"));
    uint64_t duration = 0;
    EXPECT_EQ(recorder->GetDuration(&duration), S_OK);
    EXPECT_GT(duration, 0u);
}

// A disk pulled while it is recorded: the recording goes on on the other working-set disk, with
// the time that disk has left; when no ready disk is left it stops.
TEST_F(RecordingConnect, ADiskPulledWhileRecordedHandsTheRecordingOnOrStopsIt)
{
    answers.reset(new sim::SimRecordStreamAnswers(*s, topology));
    ASSERT_EQ(recorder->AddCallback(&events), S_OK);
    subscribed = true;
    ASSERT_EQ(recorder->StartRecording(), S_OK);
    ASSERT_TRUE(events.WaitFor("rmac"));
    uint32_t active = 9;
    ASSERT_EQ(recorder->GetActiveDiskIndex(&active), S_OK);
    ASSERT_EQ(active, 0u); // disk 1
    events.Take();
    auto diskStatus = [&](uint32_t id) {
        IVynSwitcherRecordDiskIterator* it = nullptr;
        uint32_t status = 0;
        if (recorder->CreateIterator(IID_IVynSwitcherRecordDiskIterator, reinterpret_cast<LPVOID*>(&it)) != S_OK)
            return status;
        IVynSwitcherRecordDisk* d = nullptr;
        if (it->GetById(id, &d) == S_OK) {
            d->GetStatus(&status);
            d->Release();
        }
        it->Release();
        return status;
    };

    const sim::SimRecordStreamAnswers::Removal moved = answers->RemoveDisk(1);
    EXPECT_TRUE(moved.wasRecorded);
    EXPECT_EQ(moved.movedTo, 2u);
    ASSERT_TRUE(events.WaitFor("rmtc"));
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"rdar:1", "rmac", "rmtc"}));
    ASSERT_EQ(recorder->GetActiveDiskIndex(&active), S_OK);
    EXPECT_EQ(active, 1u);
    EXPECT_EQ(diskStatus(2), VynFourCC("rdrc"));
    uint32_t left = 0;
    ASSERT_EQ(recorder->GetTotalRecordingTimeAvailable(&left), S_OK);
    EXPECT_EQ(left, 7200u); // disk 2's
    bool recording = false;
    ASSERT_EQ(recorder->IsRecording(&recording), S_OK);
    EXPECT_TRUE(recording);

    const sim::SimRecordStreamAnswers::Removal stopped = answers->RemoveDisk(2);
    EXPECT_TRUE(stopped.wasRecorded);
    EXPECT_EQ(stopped.movedTo, 0u);
    ASSERT_TRUE(events.WaitFor("rmtc"));
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"rdar:2", "status:rasi/renm", "rmtc"}));
    ASSERT_EQ(recorder->IsRecording(&recording), S_OK);
    EXPECT_FALSE(recording);
    EXPECT_EQ(DiskCount(), 0u);

    // A disk pulled while nothing records leaves the recorder as it is.
    answers->AddDisk({7, "Card", 500, 0x0001});
    ASSERT_TRUE(events.WaitFor("rdaa:7"));
    events.Take();
    const sim::SimRecordStreamAnswers::Removal idle = answers->RemoveDisk(7);
    EXPECT_FALSE(idle.wasRecorded);
    ASSERT_TRUE(events.WaitFor("rdar:7"));
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"rdar:7"}));
}

// With the active slot's drive empty the next recording goes to the other slot's disk, which the
// switcher reports available; a disk arriving in the empty drive while that one records is idle:
// the recording stays where it is. With no ready disk at all the start is refused with the
// no-disk status.
TEST_F(RecordingConnect, AStartOnAnEmptyActiveDriveRecordsWhereADiskIs)
{
    answers.reset(new sim::SimRecordStreamAnswers(*s, topology));
    ASSERT_EQ(recorder->AddCallback(&events), S_OK);
    subscribed = true;
    answers->RemoveDisk(1);
    ASSERT_TRUE(events.WaitFor("rdar:1"));
    ASSERT_TRUE(events.WaitFor("rmac"));
    ASSERT_TRUE(events.WaitFor("rmtc"));
    events.Take();
    ASSERT_EQ(recorder->StartRecording(), S_OK);
    ASSERT_TRUE(events.WaitFor("status:rasr/renn"));
    uint32_t active = 9;
    ASSERT_EQ(recorder->GetActiveDiskIndex(&active), S_OK);
    EXPECT_EQ(active, 1u); // disk 2
    bool recording = false;
    ASSERT_EQ(recorder->IsRecording(&recording), S_OK);
    EXPECT_TRUE(recording);
    events.Take();

    answers->AddDisk({1, "Disk 1", 3600, 0x0004});
    ASSERT_TRUE(events.WaitFor("rdaa:1"));
    // The library takes a report in the order it came: a later round trip shows nothing moved.
    ASSERT_EQ(recorder->StopRecording(), S_OK);
    ASSERT_TRUE(events.WaitFor("status:rasi/renn"));
    for (const std::string& e : events.Take())
        EXPECT_NE(e, "rmac");
    ASSERT_EQ(recorder->GetActiveDiskIndex(&active), S_OK);
    EXPECT_EQ(active, 1u);

    answers->RemoveDisk(1);
    answers->RemoveDisk(2);
    ASSERT_TRUE(events.WaitFor("rdar:2"));
    // The removals themselves report that no disk is left.
    ASSERT_TRUE(events.WaitFor("status:rasi/renm"));
    events.Take();
    ASSERT_EQ(recorder->StartRecording(), S_OK);
    // A round trip after the start: its refusal has come back by then.
    CFStringRef name = Str("After the refusal");
    ASSERT_EQ(recorder->SetFilename(name), S_OK);
    CFRelease(name);
    ASSERT_TRUE(events.WaitFor("rmfc"));
    for (const std::string& e : events.Take())
        EXPECT_EQ(e.rfind("status:", 0), std::string::npos) << e;
    ASSERT_EQ(recorder->IsRecording(&recording), S_OK);
    EXPECT_FALSE(recording);
    EXPECT_EQ(answers->recorderFlags() & 0x0001, 0);
}

TEST_F(RecordingConnect, SimulatedStreamerTakesItsSettingsWhileIdle)
{
    answers.reset(new sim::SimRecordStreamAnswers(*s, topology));
    SetFlags(0x0002, 0x0001, 1);
    CFStringRef key = Str("abcd-efgh-ijkl");
    ASSERT_EQ(streamer->SetKey(key), S_OK);
    CFRelease(key);
    ASSERT_EQ(streamer->SetVideoBitrates(4000000, 9000000), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        uint32_t a = 0, b = 0;
        streamer->GetVideoBitrates(&a, &b);
        return b == 9000000;
    }));
    CFStringRef back = nullptr;
    ASSERT_EQ(streamer->GetKey(&back), S_OK);
    std::string text;
    VynstringToStdString(back, text);
    CFRelease(back);
    EXPECT_EQ(text, "abcd-efgh-ijkl");

    // A key but no server: the switcher tries, fails and is idle with its streaming error, which
    // leaves the settings open; with a server the stream goes.
    ASSERT_EQ(streamer->StartStreaming(), S_OK);
    ASSERT_TRUE(WaitFor([&] { return answers->streamFlags() == 0x0011; }));
    uint32_t state = 0, error = 0;
    ASSERT_TRUE(WaitFor([&] {
        return streamer->GetStatus(&state, &error) == S_OK && error == VynFourCC("rtei");
    }));
    EXPECT_EQ(state, VynFourCC("rtsi"));
    bool streaming = true;
    EXPECT_EQ(streamer->IsStreaming(&streaming), S_OK);
    EXPECT_FALSE(streaming);
    CFStringRef url = Str("rtmp://live.example/app");
    ASSERT_EQ(streamer->SetUrl(url), S_OK);
    CFRelease(url);
    ASSERT_TRUE(WaitFor([&] {
        CFStringRef got = nullptr;
        if (streamer->GetUrl(&got) != S_OK || !got)
            return false;
        std::string t;
        VynstringToStdString(got, t);
        CFRelease(got);
        return t == "rtmp://live.example/app";
    }));

    ASSERT_EQ(streamer->StartStreaming(), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        bool on = false;
        streamer->IsStreaming(&on);
        return on;
    }));
    ASSERT_EQ(streamer->GetStatus(&state, &error), S_OK);
    EXPECT_EQ(error, VynFourCC("rten")) << "a start that succeeds clears the error";
    EXPECT_EQ(streamer->SetLowLatency(true), E_FAIL);
    answers->ReportStatistics(5500, 120);
    ASSERT_TRUE(WaitFor([&] {
        uint32_t b = 0;
        streamer->GetEncodingBitrate(&b);
        return b == 5500;
    }));
    double cache = 0;
    EXPECT_EQ(streamer->GetCacheUsed(&cache), S_OK);
    EXPECT_DOUBLE_EQ(cache, 1.2);
    ASSERT_EQ(streamer->StopStreaming(), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        bool on = true;
        streamer->IsStreaming(&on);
        return !on;
    }));
}

} // namespace
