// The recorder, its disks and the streamer fed through the client parser: every outgoing message
// byte for byte, refusals, status codes, report events in order, the disk list and iterators.
#include "RecordingSendCases.h"
#include "RecordingTestSupport.h"
#include "VynSwitcherRecordingCompatAPI.h"

#include <stdexcept>

using namespace rectest;

namespace {

// Joins the RecordingRoot fixture with one SendCase as parameter, so each row of the send table
// runs as its own test on a fresh fixture.
class RecordingSend : public RecordingRoot, public ::testing::WithParamInterface<SendCase> {};

// The case's two status words are fed first, because whether a call sends or is refused can depend
// on them. Then the call runs, and both its result and the captured bytes are compared.
TEST_P(RecordingSend, SendsExactBytesOrNothing)
{
    const SendCase& c = GetParam();
    Connect();
    Feed(RecorderStatus(c.recorderFlags));
    Feed(StreamStatus(c.streamFlags));
    // Empties the captured messages, so that what the second TakeSent returns can only come from
    // the call under test.
    TakeSent();
    EXPECT_EQ(c.call(recorder, streamer), c.result);
    const std::vector<Bytes> s = TakeSent();
    // An empty expected message means the call must send nothing, whatever result it returns.
    if (c.expected.empty()) {
        EXPECT_TRUE(s.empty());
    } else {
        // Must be an ASSERT, since the next line indexes s[0]. It also fails a call that sends its
        // message twice.
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(Hex(s[0]), Hex(c.expected));
    }
}

// The case name becomes part of the test name, so names in the table must be unique and use only
// characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Calls, RecordingSend, ::testing::ValuesIn(SendCases()),
                         [](const ::testing::TestParamInfo<SendCase>& i) { return std::string(i.param.name); });

TEST_F(RecordingRoot, SettersReturnTheSendFailureAndKeepTheCache)
{
    Connect();
    // SetLowLatency is refused with E_FAIL unless the streamer reports idle. Without this status
    // the E_FAIL below could come from that refusal instead of the failed send.
    Feed(StreamStatus(1));
    sendResult = E_FAIL;
    EXPECT_EQ(recorder->StartRecording(), E_FAIL);
    EXPECT_EQ(streamer->SetLowLatency(true), E_FAIL);
    // Starts as the opposite of the expected value, so the check also proves that the getter wrote
    // its result. The same goes for the other preset variables in these tests.
    bool on = true;
    EXPECT_EQ(streamer->GetLowLatency(&on), S_OK);
    EXPECT_FALSE(on);
    bool recording = true;
    EXPECT_EQ(recorder->IsRecording(&recording), S_OK);
    EXPECT_FALSE(recording);
}

TEST_F(RecordingRoot, ModelWithoutIsoRecordingRefusesIsoCalls)
{
    Connect(RecordingTopology(14));
    bool supported = true, on = false;
    EXPECT_EQ(recorder->DoesSupportISORecording(&supported), S_OK);
    EXPECT_FALSE(supported);
    EXPECT_EQ(recorder->SetRecordAllISOInputs(true), E_FAIL);
    EXPECT_EQ(recorder->GetRecordAllISOInputs(&on), E_FAIL);
    EXPECT_EQ(recorder->GetRecordAllISOInputs(nullptr), E_FAIL); // the model is checked first
    // E_FAIL is also what a setter returns when its send fails, so the empty list is what shows
    // that the refused calls sent nothing.
    EXPECT_TRUE(TakeSent().empty());
}

// Feeds only the general initial state, without the recorder and streamer atoms and without
// Connect, and expects QueryInterface to offer neither interface.
TEST_F(RecordingRoot, ModelWithoutRecorderOffersNeither)
{
    for (const Bytes& a : sim::BuildInitialState(sim::Topology::T0(4)))
        Feed(a);
    // A non-null start value shows that a failed QueryInterface clears the caller's pointer.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(root->QueryInterface(IID_IVynSwitcherRecordAV, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(root->QueryInterface(IID_IVynSwitcherStreamRTMP, &p), E_NOINTERFACE);
}

TEST(RecordingObjects, NullRootThrows)
{
    VynFeatureArgs args;
    try {
        CVynSwitcherRecordAV recorder(args);
        // Reached only when the constructor does not throw; FAIL then ends the test here.
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "CVynSwitcherRecordAV: Null switcher object");
    }
    try {
        CVynSwitcherStreamRTMP streamer(args);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "CVynSwitcherStreamRTMP: Null switcher object");
    }
    // The same arguments that make the constructor throw must come back from CreateInstance as a
    // null pointer. An exception escaping it would fail the test.
    EXPECT_EQ(CVynSwitcherRecordAV::CreateInstance(args), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Status codes

TEST_F(RecordingRoot, RecorderStatusFlags)
{
    // The rows fix which bit wins. For the state, 0x0080 gives rass even beside 0x0001, and 0x0001
    // gives rasr. For the error, a missing 0x0002 gives renm before anything else; with it, 0x0004
    // wins over 0x0008, so 0x000E reads remf. Both rasr and rass count as recording.
    struct Row {
        uint16_t flags;
        const char* state;
        const char* error;
        bool recording;
    } rows[] = {
        {0x0000, "rasi", "renm", false}, {0x0002, "rasi", "renn", false}, {0x0003, "rasr", "renn", true},
        {0x0081, "rass", "renm", true},  {0x0080, "rass", "renm", true},  {0x0006, "rasi", "remf", false},
        {0x000E, "rasi", "remf", false}, {0x000A, "rasi", "reme", false}, {0x0012, "rasi", "remu", false},
        {0x0022, "rasi", "redf", false}, {0x8002, "rasi", "reuk", false}, {0x8000, "rasi", "renm", false},
    };
    Connect();
    Subscribe();
    Feed(RecorderStatus(0x4000)); // an unlisted bit: a change to start every row from
    events.Take();
    for (const Row& r : rows) {
        Feed(RecorderStatus(r.flags));
        uint32_t state = 0, error = 0;
        bool recording = !r.recording;
        ASSERT_EQ(recorder->GetStatus(&state, &error), S_OK);
        ASSERT_EQ(recorder->IsRecording(&recording), S_OK);
        EXPECT_EQ(Code(state), r.state) << std::hex << r.flags;
        EXPECT_EQ(Code(error), r.error) << std::hex << r.flags;
        EXPECT_EQ(recording, r.recording) << std::hex << r.flags;
        // One event per change of the flags, not of the codes: 0x0081 followed by 0x0080 reads
        // rass/renm both times and still notifies. Two equal neighbouring rows would therefore
        // break this check.
        EXPECT_EQ(events.Take(), std::vector<std::string>{"status:" + Code(state) + "/" + Code(error)});
    }
    EXPECT_EQ(recorder->GetStatus(nullptr, nullptr), E_POINTER);
}

TEST_F(RecordingRoot, StreamerStatusFlags)
{
    // For the state, 0x0001 wins over the rest, so 0x0005 and 0x0021 read rtsi; 0x0020 wins over
    // 0x0004, so 0x0024 reads rtst. With no state bit set the answer is rtsi too. For the error,
    // 0x0010 wins over 0x8000, so 0x8010 reads rtei. Any state but rtsi counts as streaming.
    struct Row {
        uint16_t flags;
        const char* state;
        const char* error;
        bool streaming;
    } rows[] = {
        {0x0005, "rtsi", "rten", false}, {0x0024, "rtst", "rten", true},  {0x0008, "rtsc", "rten", true},
        {0x0002, "rtsc", "rten", true},  {0x0004, "rtss", "rten", true},  {0x0000, "rtsi", "rten", false},
        {0x8010, "rtsi", "rtei", false}, {0x8000, "rtsi", "rteu", false}, {0x0021, "rtsi", "rten", false},
        {0x0020, "rtst", "rten", true},  {0x0014, "rtss", "rtei", true},
    };
    Connect();
    Subscribe();
    Feed(StreamStatus(0x4000));
    events.Take();
    for (const Row& r : rows) {
        Feed(StreamStatus(r.flags));
        uint32_t state = 0, error = 0;
        bool streaming = !r.streaming;
        ASSERT_EQ(streamer->GetStatus(&state, &error), S_OK);
        ASSERT_EQ(streamer->IsStreaming(&streaming), S_OK);
        EXPECT_EQ(Code(state), r.state) << std::hex << r.flags;
        EXPECT_EQ(Code(error), r.error) << std::hex << r.flags;
        EXPECT_EQ(streaming, r.streaming) << std::hex << r.flags;
        EXPECT_EQ(events.Take(), std::vector<std::string>{"status:" + Code(state) + "/" + Code(error)});
    }
}

TEST_F(RecordingRoot, DiskStatusCodes)
{
    // The highest of the four bits decides: 0x000F reads rdrc, 0x0006 rdav and 0x0003 rduf. With
    // none set the status is the plain number 0, which Code prints as "0".
    struct Row {
        uint16_t flags;
        const char* status;
    } rows[] = {{0x0000, "0"},    {0x0001, "rdid"}, {0x0002, "rduf"}, {0x0003, "rduf"},
                {0x0004, "rdav"}, {0x0006, "rdav"}, {0x0008, "rdrc"}, {0x000F, "rdrc"}};
    Connect();
    for (const Row& r : rows) {
        // The first row adds disk 9 to the list; later rows update that same disk.
        Feed(Disk(9, r.flags));
        // DiskById is used here as lending its pointer: no Release follows. A test that needs the
        // disk after its removal takes its own reference.
        IVynSwitcherRecordDisk* d = DiskById(9);
        ASSERT_NE(d, nullptr);
        uint32_t status = 1;
        ASSERT_EQ(d->GetStatus(&status), S_OK);
        EXPECT_EQ(Code(status), r.status) << std::hex << r.flags;
    }
}

// ---------------------------------------------------------------------------------------------
// Recorder reports

TEST_F(RecordingRoot, InitialStateListsTheDisksAndWorkingSet)
{
    Connect();
    EXPECT_EQ(DiskIds(), (std::vector<uint32_t>{1, 2}));
    uint32_t slot0 = 0, slot1 = 0, limit = 0, active = 0, total = 0;
    EXPECT_EQ(recorder->GetWorkingSetDisk(0, &slot0), S_OK);
    EXPECT_EQ(recorder->GetWorkingSetDisk(1, &slot1), S_OK);
    // Slot 2 is past the limit of 2. The call is given slot1, which is checked below to be 2
    // still, so a refused call must leave its output alone.
    EXPECT_EQ(recorder->GetWorkingSetDisk(2, &slot1), E_INVALIDARG);
    EXPECT_EQ(recorder->GetWorkingSetLimit(&limit), S_OK);
    EXPECT_EQ(recorder->GetActiveDiskIndex(&active), S_OK);
    EXPECT_EQ(recorder->GetTotalRecordingTimeAvailable(&total), S_OK);
    EXPECT_EQ(slot0, 1u);
    EXPECT_EQ(slot1, 2u);
    EXPECT_EQ(limit, 2u);
    // 0xFFFFFFFF is the index until a report on a working-set disk moves it.
    EXPECT_EQ(active, 0xFFFFFFFFu);
    EXPECT_EQ(total, 10800u);
}

TEST_F(RecordingRoot, SetupReportEventsInOrder)
{
    Connect();
    Subscribe();
    // Name, camera setting and both slots all differ from the initial state, where the slots hold
    // 1 and 2. This gives four events, whose order is fixed: name, cameras, slot 0, slot 1.
    Feed(SetupReport("Take 2", 2, 1, 1));
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"rmfc", "racc", "ws:0:2", "ws:1:1"}));
    Feed(SetupReport("Take 2", 2, 1, 1));
    EXPECT_TRUE(events.Take().empty());
    // Disk 7 is not in the disk list, yet the slot takes its id and reports it. Slot 0 is
    // unchanged and stays silent.
    Feed(SetupReport("Take 2", 2, 7, 1));
    EXPECT_EQ(events.Take(), std::vector<std::string>{"ws:1:7"});

    CFStringRef name = nullptr;
    ASSERT_EQ(recorder->GetFilename(&name), S_OK);
    EXPECT_EQ(ToString(name), "Take 2");
    // The getter hands over a string reference that the caller has to release.
    CFRelease(name);
    bool cameras = false;
    EXPECT_EQ(recorder->GetRecordInAllCameras(&cameras), S_OK);
    EXPECT_TRUE(cameras);
}

TEST_F(RecordingRoot, FilenameOf128BytesReadsBackWhole)
{
    Connect();
    Feed(SetupReport(k128, 1, 2, 0));
    CFStringRef name = nullptr;
    ASSERT_EQ(recorder->GetFilename(&name), S_OK);
    EXPECT_EQ(ToString(name), k128);
    CFRelease(name);
    EXPECT_EQ(recorder->GetFilename(nullptr), E_POINTER);
}

TEST_F(RecordingRoot, StatusTimecodeDurationAndIsoReports)
{
    Connect();
    Subscribe();
    Feed(RecorderStatus(0x0003, 500));
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"status:rasr/renn", "rmtc"}));
    // Same flags with a different remaining time: the two parts of the report are compared
    // separately, so only rmtc follows.
    Feed(RecorderStatus(0x0003, 400));
    EXPECT_EQ(events.Take(), std::vector<std::string>{"rmtc"});

    Bytes tc = MakeAtom("RTMR", 16);
    ByteWriter(tc).u8(8, 1).u8(9, 2).u8(10, 3).u8(11, 4).u8(12, 1);
    Feed(tc);
    // The repeated report changes nothing, so the two feeds together give one event.
    Feed(tc);
    EXPECT_EQ(events.Take(), std::vector<std::string>{"rmdc"});
    uint8_t h, m, s, f;
    bool drop = false;
    ASSERT_EQ(recorder->GetTimecode(&h, &m, &s, &f, &drop), S_OK);
    EXPECT_EQ(std::vector<int>({h, m, s, f, drop}), std::vector<int>({1, 2, 3, 4, 1}));
    EXPECT_EQ(recorder->GetTimecode(&h, &m, &s, nullptr, &drop), E_POINTER);

    Bytes d = MakeAtom("RMRD", 16);
    // Eight different bytes, so a truncated value or swapped bytes would show in the comparison.
    ByteWriter(d).u64(8, 0x0102030405060708ull);
    Feed(d);
    EXPECT_EQ(events.Take(), std::vector<std::string>{"rduc"});
    uint64_t duration = 0;
    EXPECT_EQ(recorder->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 0x0102030405060708ull);

    Bytes iso = MakeAtom("ISOi", 12);
    ByteWriter(iso).u8(8, 1);
    Feed(iso);
    Feed(iso);
    EXPECT_EQ(events.Take(), std::vector<std::string>{"isra"});
    bool on = false;
    EXPECT_EQ(recorder->GetRecordAllISOInputs(&on), S_OK);
    EXPECT_TRUE(on);
}

TEST_F(RecordingRoot, DisksArriveChangeAndLeave)
{
    Connect();
    Subscribe();
    // A new id: only the arrival (the disk has no subscribers yet).
    Feed(Disk(7, 0x0004, "Extra", 50));
    EXPECT_EQ(events.Take(), std::vector<std::string>{"rdaa:7"});
    EXPECT_EQ(DiskIds(), (std::vector<uint32_t>{1, 2, 7}));

    IVynSwitcherRecordDisk* d = DiskById(7);
    ASSERT_NE(d, nullptr);
    Events diskEvents;
    ASSERT_EQ(d->AddCallback(&diskEvents), S_OK);
    Feed(Disk(7, 0x0004, "Extra", 50));
    EXPECT_TRUE(diskEvents.Take().empty());
    // Name, flags and time change at once: Extra to Renamed, 0x0004 to 0x0001, 50 to 40. The disk
    // notifies its own subscribers in the order volume name, status, time.
    Feed(Disk(7, 0x0001, "Renamed", 40));
    EXPECT_EQ(diskEvents.Take(), (std::vector<std::string>{"rdvc@7", "rdsc@7", "rdtc@7"}));
    EXPECT_TRUE(events.Take().empty()); // 7 is in neither slot
    CFStringRef name = nullptr;
    ASSERT_EQ(d->GetVolumeName(&name), S_OK);
    EXPECT_EQ(ToString(name), "Renamed");
    CFRelease(name);
    uint32_t seconds = 0;
    EXPECT_EQ(d->GetRecordingTimeAvailable(&seconds), S_OK);
    EXPECT_EQ(seconds, 40u);

    // Removal: the disk leaves the list but lives on while held.
    d->AddRef();
    // Bit 0x0020 turns a disk report into a removal.
    Feed(Disk(7, 0x0020));
    EXPECT_EQ(events.Take(), std::vector<std::string>{"rdar:7"});
    EXPECT_EQ(DiskIds(), (std::vector<uint32_t>{1, 2}));
    uint32_t id = 0;
    EXPECT_EQ(d->GetId(&id), S_OK);
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(d->RemoveCallback(&diskEvents), S_OK);
    d->Release();
    // Back to the count before AddCallback: the subscription held one reference, and removing it
    // worked although the disk had already left the list.
    EXPECT_EQ(diskEvents.refs.load(), 1);

    // Removal of an id never listed: the event and nothing else.
    Feed(Disk(42, 0x0020));
    EXPECT_EQ(events.Take(), std::vector<std::string>{"rdar:42"});
    EXPECT_EQ(DiskIds(), (std::vector<uint32_t>{1, 2}));
}

TEST_F(RecordingRoot, ActiveDiskIndexFollowsTheWorkingSet)
{
    Connect();
    Subscribe();
    uint32_t active = 0;
    // Recording on a disk in neither slot: unchanged.
    Feed(Disk(7, 0x0008));
    // Drops the arrival event of disk 7, so the next check sees only what the report on disk 2
    // causes.
    events.Take();
    EXPECT_EQ(recorder->GetActiveDiskIndex(&active), S_OK);
    EXPECT_EQ(active, 0xFFFFFFFFu);
    // Slot 1's disk records, then slot 0's becomes available (0x0004 also moves the index).
    Feed(Disk(2, 0x0008));
    EXPECT_EQ(events.Take(), std::vector<std::string>{"rmac"});
    EXPECT_EQ(recorder->GetActiveDiskIndex(&active), S_OK);
    EXPECT_EQ(active, 1u);
    // The index is already 1, so repeating the report does not notify again.
    Feed(Disk(2, 0x0008));
    EXPECT_TRUE(events.Take().empty());
    // Disk 2 was last reported with 0x0008, yet the index moves to slot 0: the latest qualifying
    // report decides, not the stronger flag.
    Feed(Disk(1, 0x0004));
    EXPECT_EQ(events.Take(), std::vector<std::string>{"rmac"});
    EXPECT_EQ(recorder->GetActiveDiskIndex(&active), S_OK);
    EXPECT_EQ(active, 0u);
    // Flags without 0x0004 or 0x0008 leave it.
    Feed(Disk(2, 0x0001));
    EXPECT_TRUE(events.Take().empty());
    // After the working set moves (RMSu), the same disk maps to its new slot.
    Feed(SetupReport("Recording", 2, 1, 0));
    events.Take();
    Feed(Disk(1, 0x0008));
    // Slot 0 now holds disk 2 and slot 1 disk 1. That rmac comes here shows the index was not
    // moved by the setup report itself; it goes from 0 to 1 when disk 1 is reported again.
    EXPECT_EQ(events.Take(), std::vector<std::string>{"rmac"});
    EXPECT_EQ(recorder->GetActiveDiskIndex(&active), S_OK);
    EXPECT_EQ(active, 1u);
}

TEST_F(RecordingRoot, IteratorsSnapshotTheDisks)
{
    Connect();
    IVynSwitcherRecordDiskIterator* it = nullptr;
    ASSERT_EQ(recorder->CreateIterator(IID_IVynSwitcherRecordDiskIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    Feed(Disk(1, 0x0020)); // removed after the snapshot: still handed out
    IVynSwitcherRecordDisk* d = nullptr;
    ASSERT_EQ(it->GetById(1, &d), S_OK);
    uint32_t id = 0;
    d->GetId(&id);
    EXPECT_EQ(id, 1u);
    d->Release();
    EXPECT_EQ(it->GetById(99, &d), E_INVALIDARG);
    it->Release();
    // DiskIds reads the list afresh and so misses disk 1, which the older iterator still gave out.
    EXPECT_EQ(DiskIds(), std::vector<uint32_t>{2});

    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(recorder->CreateIterator(IID_IVynSwitcherRecordAV, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(recorder->CreateIterator(IID_IVynSwitcherRecordDiskIterator, nullptr), E_POINTER);
}

TEST_F(RecordingRoot, LegacyIteratorHandsOutTheOlderDiskInterface)
{
    Connect();
    IVynSwitcherRecordDiskIterator_v8_3* it = nullptr;
    ASSERT_EQ(recorder->CreateIterator(IID_IVynSwitcherRecordDiskIterator_v8_3, reinterpret_cast<LPVOID*>(&it)), S_OK);
    std::vector<uint32_t> ids;
    IVynSwitcherRecordDisk_v8_3* e = nullptr;
    // Next hands out a reference with each disk, which the loop body must release.
    while (it->Next(&e) == S_OK) {
        uint32_t id = 0;
        EXPECT_EQ(e->GetId(&id), S_OK);
        ids.push_back(id);
        e->Release();
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2}));
    ASSERT_EQ(it->GetById(2, &e), S_OK);
    // The older view shares the disk's identity: asked back, it gives the current disk.
    void* current = nullptr;
    ASSERT_EQ(e->QueryInterface(IID_IVynSwitcherRecordDisk, &current), S_OK);
    EXPECT_EQ(current, static_cast<void*>(DiskById(2)));
    static_cast<IVynSwitcherRecordDisk*>(current)->Release();
    e->Release();
    EXPECT_EQ(it->GetById(99, &e), E_INVALIDARG);
    it->Release();
}

TEST_F(RecordingRoot, DiskQueryInterfaceAddsOneReference)
{
    Connect();
    IVynSwitcherRecordDisk* d = DiskById(2);
    ASSERT_NE(d, nullptr);
    // AddRef returns the new count, so one less is the count before it. If that was 1, AddRef
    // returns 2 here; after QueryInterface it returns 3, and 3 - 1 equals before + 1.
    const ULONG before = d->AddRef() - 1;
    d->Release();
    void* p = nullptr;
    ASSERT_EQ(d->QueryInterface(IID_IVynSwitcherRecordDisk, &p), S_OK);
    EXPECT_EQ(d->AddRef() - 1, before + 1);
    d->Release();
    // Gives back the reference QueryInterface added; the Release above only balanced the AddRef
    // used for reading the count.
    static_cast<IVynSwitcherRecordDisk*>(p)->Release();
    EXPECT_EQ(d->QueryInterface(IID_IVynSwitcherRecordAV, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(d->QueryInterface(IID_IVynSwitcherRecordDisk, nullptr), E_POINTER);
}

TEST_F(RecordingRoot, CallbacksAreCountedAndRemovedOnce)
{
    Connect();
    EXPECT_EQ(recorder->AddCallback(nullptr), E_INVALIDARG);
    // Removing a callback that was not added is an error, not a silent success.
    EXPECT_EQ(recorder->RemoveCallback(&events), E_INVALIDARG);
    ASSERT_EQ(recorder->AddCallback(&events), S_OK);
    ASSERT_EQ(recorder->AddCallback(&events), S_OK);
    Feed(RecorderStatus(0x0003));
    // One status event for each of the two subscriptions. The report must leave the remaining time
    // unchanged, or rmtc would raise the count.
    EXPECT_EQ(events.Take().size(), 2u); // subscribed twice, called twice
    EXPECT_EQ(recorder->RemoveCallback(&events), S_OK);
    EXPECT_EQ(recorder->RemoveCallback(&events), S_OK);
    EXPECT_EQ(recorder->RemoveCallback(&events), E_INVALIDARG);
    // Both subscriptions have given their references back, and the refused third removal released
    // nothing.
    EXPECT_EQ(events.refs.load(), 1);
}

// ---------------------------------------------------------------------------------------------
// Streamer reports

TEST_F(RecordingRoot, StreamSetupReportEvents)
{
    Connect();
    Subscribe();
    Feed(StreamSetup("Service", "rtmp://x", "key1", 1, 2));
    // Service name, URL, key and bitrates are compared one by one and notified in this order; the
    // reports below show that an unchanged part stays silent.
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"rsnh", "rsuc", "rskc", "rsbc"}));
    Feed(StreamSetup("Service", "rtmp://x", "key2", 1, 2));
    EXPECT_EQ(events.Take(), std::vector<std::string>{"rskc"});
    // A change in one of the two bitrates is enough for the shared rsbc event.
    Feed(StreamSetup("Service", "rtmp://x", "key2", 1, 3));
    EXPECT_EQ(events.Take(), std::vector<std::string>{"rsbc"});

    CFStringRef key = nullptr;
    ASSERT_EQ(streamer->GetKey(&key), S_OK);
    EXPECT_EQ(ToString(key), "key2");
    CFRelease(key);
    uint32_t low = 0, high = 0;
    EXPECT_EQ(streamer->GetVideoBitrates(&low, &high), S_OK);
    EXPECT_EQ(low, 1u);
    EXPECT_EQ(high, 3u);
    const std::string url512(512, 'u');
    Feed(StreamSetup("Service", url512, "key2", 1, 3));
    CFStringRef url = nullptr;
    ASSERT_EQ(streamer->GetUrl(&url), S_OK);
    EXPECT_EQ(ToString(url), url512);
    CFRelease(url);
}

TEST_F(RecordingRoot, StreamReportsAndIdleReadings)
{
    Connect();
    Subscribe();
    Bytes stats = MakeAtom("SRSS", 16);
    // The cache value travels in hundredths: 250 is read back as 2.5 below.
    ByteWriter(stats).u32(8, 6000).u16(12, 250);
    Feed(stats);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"rsec", "rscc"}));
    uint32_t bitrate = 1;
    double cache = 1;
    EXPECT_EQ(streamer->GetEncodingBitrate(&bitrate), S_OK);
    EXPECT_EQ(streamer->GetCacheUsed(&cache), S_OK);
    EXPECT_EQ(bitrate, 0u); // idle reads zero whatever was reported
    EXPECT_EQ(cache, 0.0);
    // Leaving idle makes the stored 6000 and 2.5 readable without a new statistics report, so idle
    // hides the values and does not clear them.
    Feed(StreamStatus(0x0004));
    EXPECT_EQ(streamer->GetEncodingBitrate(&bitrate), S_OK);
    EXPECT_EQ(streamer->GetCacheUsed(&cache), S_OK);
    EXPECT_EQ(bitrate, 6000u);
    EXPECT_DOUBLE_EQ(cache, 2.5);
    events.Take();

    Bytes auth = MakeAtom("SAth", 136);
    // Two 64-byte fields after the 8-byte header: the user at 8, the password at 8 + 64 = 72,
    // ending at 136, the size of the atom.
    ByteWriter(auth).text(8, 64, "user").text(72, 64, "pw");
    Feed(auth);
    Feed(auth);
    EXPECT_EQ(events.Take(), std::vector<std::string>{"rsac"});
    CFStringRef user = nullptr, password = nullptr;
    ASSERT_EQ(streamer->GetAuthentication(&user, &password), S_OK);
    EXPECT_EQ(ToString(user), "user");
    EXPECT_EQ(ToString(password), "pw");
    CFRelease(user);
    CFRelease(password);

    Bytes ab = MakeAtom("STAB", 16);
    ByteWriter(ab).u32(8, 1).u32(12, 2);
    Feed(ab);
    Bytes ll = MakeAtom("SLow", 12);
    ByteWriter(ll).u8(8, 1);
    Feed(ll);
    Bytes tc = MakeAtom("SRST", 16);
    ByteWriter(tc).u8(8, 0).u8(9, 0).u8(10, 5).u8(11, 0).u8(12, 0);
    Feed(tc);
    Bytes du = MakeAtom("SRSD", 16);
    ByteWriter(du).u64(8, 77);
    Feed(du);
    // Four reports taken in one go: the events must come in the order the atoms were fed.
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"rabc", "lltc", "rsdc", "rsdu"}));
    bool low = false;
    EXPECT_EQ(streamer->GetLowLatency(&low), S_OK);
    EXPECT_TRUE(low);
}

TEST_F(RecordingRoot, StreamerBeforeFirstStatus)
{
    // A root whose dump leaves "StRS" out: flags 0 count as not idle.
    sim::Topology t = RecordingTopology();
    std::vector<Bytes> atoms = sim::BuildInitialState(t);
    for (const Bytes& a : sim::BuildRecordStreamState(t))
        atoms.push_back(a);
    // Skipping this one atom leaves the stream flags at their starting value of 0, while the
    // streamer is still offered by the root.
    for (const Bytes& a : atoms)
        if (sim::AtomCode(a) != sim::FourCC("StRS"))
            Feed(a);
    void* p = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherStreamRTMP, &p), S_OK);
    auto* s = static_cast<IVynSwitcherStreamRTMP*>(p);
    uint32_t state = 0, error = 0;
    bool streaming = true;
    EXPECT_EQ(s->GetStatus(&state, &error), S_OK);
    EXPECT_EQ(Code(state), "rtsi");
    EXPECT_EQ(Code(error), "rten");
    EXPECT_EQ(s->IsStreaming(&streaming), S_OK);
    EXPECT_FALSE(streaming);
    // The status reads rtsi, but starting and changing settings depend on bit 0x0001, which has
    // not been reported. So the start returns S_FALSE and the setter below E_FAIL.
    EXPECT_EQ(s->StartStreaming(), S_FALSE);
    EXPECT_EQ(s->SetLowLatency(true), E_FAIL);
    s->Release();
}

} // namespace
