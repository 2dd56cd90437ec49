// The recording and streaming wrappers against fakes: one event table and one replay check per
// class, the other callback methods, getters and slotRows, and no credential in any log output.
#include "APIRecordAV.h"
#include "APIStreamRTMP.h"
#include "AudioWrapperTest.h"
#include "FakeInterfaces.h"

#include <QLoggingCategory>
#include <QMetaType>

namespace {

using namespace audiotest;

// The program registers these names at start-up; the wrappers register none of their own.
void registerTypes()
{
    // Each test calls this function for itself, so a test can run alone or in any order.
    // Registering a name again for the same type changes nothing.
    ensureApplication();
    for (const char* name : {"uint32_t", "VynSwitcherRecordAVState", "VynSwitcherRecordAVError", "VynSwitcherRecordDiskId",
                             "VynSwitcherRecordDiskStatus", "VynSwitcherStreamRTMPState", "VynSwitcherStreamRTMPError"})
        qRegisterMetaType<uint32_t>(name);
}

QVariant u32(uint32_t v) { return QVariant::fromValue<uint32_t>(v); }
// Keeps the value a uint8_t inside the QVariant; a plain literal would be stored as an int.
QVariant u8(uint8_t v) { return QVariant::fromValue<uint8_t>(v); }

// ---- Recorder -------------------------------------------------------------------------------

TEST(RecordAVWrapper, Events)
{
    registerTypes();
    // The five outputs of GetTimecode in parameter order: hours, minutes, seconds, frames and the
    // drop flag. The first four differ, so a swapped pair would show in the signal.
    const QVariantList tc = {u8(1), u8(2), u8(3), u8(4), true};
    // A row holds a label, the event code, the getter stubs, the expected signals and, where
    // given, the expected getter calls. Results above zero are treated differently by getter:
    // GetActiveDiskIndex returning 1 still gives its signal, while GetTimecode returning 1 gives
    // none although its outputs are filled. A failing getter is called but leads to no signal. The
    // last row sends a code that must produce no signal at all.
    checkEvents<APIRecordAVCallback, Fake_IVynSwitcherRecordAV>({
        {"file name", VynFourCC("rmfc"), {{"GetFilename", 0, {"Show"}}}, {sig("filenameChanged", QString("Show"))}, {"GetFilename"}},
        {"file name fails", VynFourCC("rmfc"), {{"GetFilename", E_FAIL, {"Show"}}}, {}, {"GetFilename"}},
        {"cameras", VynFourCC("racc"), {{"GetRecordInAllCameras", 0, {true}}}, {sig("recordInAllCamerasChanged", true)}},
        {"time code", VynFourCC("rmdc"), {{"GetTimecode", 0, tc}}, {sig("recordingTimecodeChanged", 1, 2, 3, 4, true)}},
        {"time code positive result", VynFourCC("rmdc"), {{"GetTimecode", 1, tc}}, {}, {"GetTimecode"}},
        {"active disk", VynFourCC("rmac"), {{"GetActiveDiskIndex", 1, {u32(1)}}}, {sig("activeDiskIndexChanged", 1u)}},
        {"time available", VynFourCC("rmtc"), {{"GetTotalRecordingTimeAvailable", 0, {u32(900)}}},
         {sig("totalRecordingTimeAvailableChanged", 900u)}},
        {"iso", VynFourCC("isra"), {{"GetRecordAllISOInputs", 0, {true}}}, {sig("isoRecordingAllInputsChanged", true)}},
        {"iso refused", VynFourCC("isra"), {{"GetRecordAllISOInputs", E_FAIL}}, {}, {"GetRecordAllISOInputs"}},
        {"duration is not followed", VynFourCC("rduc"), {}, {}, {"none"}},
    });
}

TEST(RecordAVWrapper, StatusWorkingSetAndDisksPassStraightThrough)
{
    registerTypes();
    Fake_IVynSwitcherRecordAV fake;
    APIRecordAVCallback w(&fake);
    SignalRecorder rec(&w);
    // Forgets calls made while the wrapper was being bound, so the empty list checked at the end
    // speaks for the notifications alone.
    fake.clearCalls();
    // Calls the callback's own methods on the subscribed sink, not the coded Notify. The
    // availability code picks the signal: rdaa gives diskArrived, rdar gives diskRemoved, and rmac
    // is neither and is dropped, so five calls leave four signals.
    onSinks(fake, [](IVynSwitcherRecordAVCallback* s) {
        s->NotifyStatus(VynFourCC("rasr"), VynFourCC("remf"));
        s->NotifyWorkingSetChange(1, 7);
        s->NotifyDiskAvailability(VynFourCC("rdaa"), 7);
        s->NotifyDiskAvailability(VynFourCC("rdar"), 8);
        s->NotifyDiskAvailability(VynFourCC("rmac"), 9);
    });
    EXPECT_EQ(rec.entries(), (std::vector<std::string>{
                                 sig("recordingStatusChanged", VynFourCC("rasr"), VynFourCC("remf")),
                                 sig("workingSetChanged", 1u, 7u), sig("diskArrived", 7u), sig("diskRemoved", 8u)}));
    // The values come from the callback's arguments; reading them back through a getter would add
    // calls here.
    EXPECT_TRUE(fake.calls().empty());
}

TEST(RecordAVWrapper, FlushReplaysStatusFirst)
{
    registerTypes();
    // Answers shared by the replays with and without ISO recording. GetWorkingSetDisk has one
    // answer whatever slot is asked for, which is why both slot rows below carry disk 5.
    const std::vector<StubSpec> common = {{"GetStatus", 0, {u32(VynFourCC("rasi")), u32(VynFourCC("renn"))}},
                                          {"GetFilename", 0, {"Take"}},
                                          {"GetRecordInAllCameras", 0, {false}},
                                          {"GetTimecode", 0, {u8(0), u8(1), u8(2), u8(3), false}},
                                          {"GetActiveDiskIndex", 0, {u32(0)}},
                                          {"GetTotalRecordingTimeAvailable", 0, {u32(60)}},
                                          {"GetWorkingSetDisk", 0, {u32(5)}},
                                          {"GetRecordAllISOInputs", 0, {true}}};
    // The part of the replay that doesn't depend on ISO support or on the working set. The order
    // matters, since the replay is compared as a list, with the status at its front.
    const std::vector<std::string> head = {sig("recordingStatusChanged", VynFourCC("rasi"), VynFourCC("renn")),
                                           sig("filenameChanged", QString("Take")),
                                           sig("recordInAllCamerasChanged", false),
                                           sig("recordingTimecodeChanged", 0, 1, 2, 3, false),
                                           sig("activeDiskIndexChanged", 0u),
                                           sig("totalRecordingTimeAvailableChanged", 60u)};
    // One signal for each of slots 0 and 1; a replay that asked for more or fewer slots would not
    // match.
    const std::vector<std::string> slotRows = {sig("workingSetChanged", 0u, 5u), sig("workingSetChanged", 1u, 5u)};
    const std::string iso = sig("isoRecordingAllInputsChanged", true);

    std::vector<StubSpec> withIso = common;
    withIso.push_back({"DoesSupportISORecording", 0, {true}});
    std::vector<std::string> all = head;
    all.insert(all.end(), slotRows.begin(), slotRows.end());
    // The ISO row closes the list, after the working set.
    all.push_back(iso);
    checkFlush<APIRecordAVCallback, Fake_IVynSwitcherRecordAV>(withIso, all);
    // The same stubs and the same list as for the callback class: APIRecordAV has to replay
    // exactly what APIRecordAVCallback does.
    checkFlush<APIRecordAV, Fake_IVynSwitcherRecordAV>(withIso, all);

    // Without ISO recording, no ISO row; an unreadable working set is left out.
    std::vector<StubSpec> noIso = common;
    // GetRecordAllISOInputs still succeeds in the common stubs, so the missing ISO signal can only
    // come from this answer.
    noIso.push_back({"DoesSupportISORecording", 0, {false}});
    // Comes after the successful entry for the same method and has to take its place: with both
    // slots unreadable, the expected list shrinks to the head.
    noIso.push_back({"GetWorkingSetDisk", E_INVALIDARG});
    checkFlush<APIRecordAV, Fake_IVynSwitcherRecordAV>(noIso, head);
}

TEST(RecordAVWrapper, Methods)
{
    registerTypes();
    // The outputs start with values that the stubs don't return, so a write that should not happen
    // can be seen after the table has run.
    QString name = "unchanged";
    bool flag = false;
    uint32_t value = 0;
    uint64_t duration = 0;
    uint8_t h = 9, m = 9, s = 9, f = 9;
    bool drop = false;
    using W = APIRecordAV;
    // A row holds a label, the interface method, its stubbed result and outputs, the expected
    // return value, the call and, where given, the arguments that must reach the interface.
    // StartRecording returning 1 still counts as success, so "start while recording" gives true.
    // GetTimecode returning 1 gives false. A failed IsRecording gives false even though its output
    // is stubbed as true, so an unreadable state is reported as not recording.
    checkMethods<W, Fake_IVynSwitcherRecordAV>({
        {"start", "StartRecording", 0, {}, true, [](W& w) { return w.record(true); }},
        {"start while recording", "StartRecording", 1, {}, true, [](W& w) { return w.record(true); }},
        {"start fails", "StartRecording", E_FAIL, {}, false, [](W& w) { return w.record(true); }},
        {"stop", "StopRecording", 0, {}, true, [](W& w) { return w.record(false); }},
        {"switch disk refused", "SwitchDisk", E_FAIL, {}, false, [](W& w) { return w.switchDisk(); }},
        {"switch disk", "SwitchDisk", 0, {}, true, [](W& w) { return w.switchDisk(); }},
        {"file name", "SetFilename", 0, {}, true, [](W& w) { return w.setFilename("Show \u00e9"); }, {QString("Show \u00e9")}},
        {"file name refused", "SetFilename", E_FAIL, {}, false, [](W& w) { return w.setFilename("x"); }},
        {"cameras", "SetRecordInAllCameras", 0, {}, true, [](W& w) { return w.setRecordInAllCameras(true); }, {true}},
        {"duration", "RequestDuration", 0, {}, true, [](W& w) { return w.requestRecordingDuration(); }},
        {"working set", "SetWorkingSetDisk", 0, {}, true, [](W& w) { return w.setWorkingSetDisk(1, 7); }, {u32(1), u32(7)}},
        {"iso", "SetRecordAllISOInputs", E_FAIL, {}, false, [](W& w) { return w.setRecordAllISOInputs(true); }},
        {"recording", "IsRecording", 0, {true}, true, [](W& w) { return w.isRecording(); }},
        {"not recording", "IsRecording", 0, {false}, false, [](W& w) { return w.isRecording(); }},
        {"recording unreadable", "IsRecording", E_FAIL, {true}, false, [](W& w) { return w.isRecording(); }},
        {"get file name fails", "GetFilename", E_FAIL, {"other"}, false, [&](W& w) { return w.getFilename(name); }},
        {"get cameras", "GetRecordInAllCameras", 0, {true}, true, [&](W& w) { return w.getRecordInAllCameras(flag); }},
        {"get working set", "GetWorkingSetDisk", 0, {u32(4)}, true, [&](W& w) { return w.getWorkingSetDisk(1, value); }, {u32(1)}},
        {"get duration", "GetDuration", 0, {QVariant::fromValue<quint64>(12345)}, true,
         [&](W& w) { return w.getRecordingDuration(duration); }},
        {"get time code positive", "GetTimecode", 1, {u8(1), u8(1), u8(1), u8(1), true}, false,
         [&](W& w) { return w.getRecordingTimecode(h, m, s, f, drop); }},
        {"iso support", "DoesSupportISORecording", 0, {true}, true, [&](W& w) { return w.doesSupportISORecording(flag); }},
        {"get iso", "GetRecordAllISOInputs", E_FAIL, {}, false, [&](W& w) { return w.getRecordAllISOInputs(flag); }},
        {"active disk", "GetActiveDiskIndex", 0, {u32(1)}, true, [&](W& w) { return w.getActiveDiskIndex(value); }},
        {"time available", "GetTotalRecordingTimeAvailable", 0, {u32(77)}, true,
         [&](W& w) { return w.getTotalRecordingTimeAvailable(value); }},
    });
    EXPECT_EQ(name, "unchanged"); // string outputs are written only on success
    // Several rows write to this variable in turn: 4 from the working set, 1 from the active disk
    // and 77 from the time available. The last one remains, so this check depends on the order of
    // the rows.
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(duration, 12345u);
    EXPECT_EQ(h, 9); // a positive time-code result writes nothing

    // The table covers only the refused time code. This fresh fake returns zero, and the same
    // variables that kept their 9 above now take all five outputs.
    Fake_IVynSwitcherRecordAV fake;
    APIRecordAV w(&fake);
    fake.stub("GetTimecode", 0, {u8(10), u8(20), u8(30), u8(24), true});
    ASSERT_TRUE(w.getRecordingTimecode(h, m, s, f, drop));
    // Compared as ints, so a mismatch prints numbers and not characters; the drop flag true
    // becomes 1.
    EXPECT_EQ(std::vector<int>({h, m, s, f, drop}), std::vector<int>({10, 20, 30, 24, 1}));
}

// ---- Disk -----------------------------------------------------------------------------------

TEST(RecordDiskWrapper, EventsUseTheLibrarysDiskId)
{
    registerTypes();
    // One stub is enough for a row, because a disk event leads to at most one getter here. An
    // empty expected list means that no signal may appear.
    struct DiskRow {
        const char* name;
        uint32_t code;
        StubSpec stub;
        std::vector<std::string> expected;
    };
    // "status fails" supplies an output along with E_FAIL, so a wrapper that looked at the value
    // and not at the result would emit a signal and fail the row.
    const std::vector<DiskRow> rows = {
        {"status",
         VynFourCC("rdsc"),
         {"GetStatus", 0, {u32(VynFourCC("rdrc"))}},
         {sig("statusChanged", 3u, VynFourCC("rdrc"))}},
        {"status fails", VynFourCC("rdsc"), {"GetStatus", E_FAIL, {u32(1)}}, {}},
        {"time",
         VynFourCC("rdtc"),
         {"GetRecordingTimeAvailable", 0, {u32(40)}},
         {sig("timeAvailableChanged", 3u, 40u)}},
        {"name", VynFourCC("rdvc"), {"GetVolumeName", 0, {"Vol"}}, {sig("nameChanged", 3u, QString("Vol"))}},
        {"other", VynFourCC("rdaa"), {"GetStatus", 0, {u32(1)}}, {}},
    };
    for (const DiskRow& row : rows) {
        SCOPED_TRACE(row.name);
        Fake_IVynSwitcherRecordDisk fake;
        fake.stub(row.stub.method, row.stub.result, row.stub.outputs);
        // The disk would give its id as 99, but the notification below carries 3 and the expected
        // signals hold 3. The id must therefore come from the event and not from a call to GetId.
        fake.stub("GetId", 0, {u32(99)});
        APIRecordDiskCallback w(&fake);
        SignalRecorder rec(&w);
        // Drops the calls made during binding, so the check for the rdaa row sees only what the
        // event caused.
        fake.clearCalls();
        onSinks(fake, [&](IVynSwitcherRecordDiskCallback* s) { s->Notify(row.code, 3); });
        EXPECT_EQ(rec.entries(), row.expected);
        if (row.code == VynFourCC("rdaa")) // no getter for this event: nothing is read
            EXPECT_EQ(callNames(fake), std::vector<std::string>{});
    }
}

TEST(RecordDiskWrapper, FlushAndGetters)
{
    registerTypes();
    // GetId must stay at position 0: the second replay puts a failing GetId in its place and
    // reuses positions 1 to 3 as they are.
    const std::vector<StubSpec> stubs = {{"GetId", 0, {u32(4)}},
                                         {"GetVolumeName", 0, {"Disk 4"}},
                                         {"GetStatus", 0, {u32(VynFourCC("rdav"))}},
                                         {"GetRecordingTimeAvailable", 0, {u32(300)}}};
    // A replay has no event to take the id from, so here GetId supplies it: the answer 4 has to
    // appear in all three signals, in the order name, status, time.
    checkFlush<APIRecordDisk, Fake_IVynSwitcherRecordDisk>(
        stubs, {sig("nameChanged", 4u, QString("Disk 4")), sig("statusChanged", 4u, VynFourCC("rdav")),
                sig("timeAvailableChanged", 4u, 300u)});
    // No id, no replay.
    checkFlush<APIRecordDiskCallback, Fake_IVynSwitcherRecordDisk>({{"GetId", E_FAIL}, stubs[1], stubs[2], stubs[3]}, {});

    uint32_t v = 0;
    QString name;
    using W = APIRecordDisk;
    checkMethods<W, Fake_IVynSwitcherRecordDisk>({
        {"id", "GetId", 0, {u32(4)}, true, [&](W& w) { return w.getId(v); }},
        {"status", "GetStatus", E_POINTER, {}, false, [&](W& w) { return w.getStatus(v); }},
        {"name", "GetVolumeName", 0, {"Disk 4"}, true, [&](W& w) { return w.getVolumeName(name); }},
        {"time", "GetRecordingTimeAvailable", 0, {u32(9)}, true, [&](W& w) { return w.getRecordingTimeAvailable(v); }},
    });
    EXPECT_EQ(name, "Disk 4");
    // The id row wrote 4 to the same variable, the failing status row must leave it alone, and the
    // time row comes last and leaves 9.
    EXPECT_EQ(v, 9u);
}

// ---- Streamer -------------------------------------------------------------------------------

TEST(StreamRTMPWrapper, Events)
{
    registerTypes();
    // The time code, the encoding bitrate and the low-latency flag are announced only when their
    // getter returns zero: GetEncodingBitrate gives encodingBitrateChanged with 5000 on zero and
    // nothing on 1. In each of these rows the output is stubbed all the same, so only the result
    // can hold the signal back. The account event is a single signal with user and password
    // together.
    checkEvents<APIStreamRTMPCallback, Fake_IVynSwitcherStreamRTMP>({
        {"service", VynFourCC("rsnh"), {{"GetServiceName", 0, {"Svc"}}}, {sig("streamingServiceNameChanged", QString("Svc"))}},
        {"url", VynFourCC("rsuc"), {{"GetUrl", 0, {"rtmp://h/a"}}}, {sig("streamingUrlChanged", QString("rtmp://h/a"))}},
        {"key", VynFourCC("rskc"), {{"GetKey", 0, {"k-1"}}}, {sig("streamingKeyChanged", QString("k-1"))}},
        {"video", VynFourCC("rsbc"), {{"GetVideoBitrates", 0, {u32(1), u32(2)}}}, {sig("streamingVideoBitratesChanged", 1u, 2u)}},
        {"audio", VynFourCC("rabc"), {{"GetAudioBitrates", 0, {u32(3), u32(4)}}}, {sig("streamingAudioBitratesChanged", 3u, 4u)}},
        {"audio fails", VynFourCC("rabc"), {{"GetAudioBitrates", E_FAIL}}, {}, {"GetAudioBitrates"}},
        {"time code", VynFourCC("rsdc"), {{"GetTimecode", 0, {u8(0), u8(0), u8(9), u8(1), false}}},
         {sig("streamingTimecodeChanged", 0, 0, 9, 1, false)}},
        {"time code positive", VynFourCC("rsdc"), {{"GetTimecode", 1, {u8(0), u8(0), u8(9), u8(1), false}}}, {}, {"GetTimecode"}},
        {"encoding", VynFourCC("rsec"), {{"GetEncodingBitrate", 0, {u32(5000)}}}, {sig("encodingBitrateChanged", 5000u)}},
        {"encoding positive", VynFourCC("rsec"), {{"GetEncodingBitrate", 1, {u32(5000)}}}, {}, {"GetEncodingBitrate"}},
        {"cache", VynFourCC("rscc"), {{"GetCacheUsed", 0, {2.5}}}, {sig("cachedUsedChanged", 2.5)}},
        {"account", VynFourCC("rsac"), {{"GetAuthentication", 0, {"u", "p"}}},
         {sig("streamingAuthenticationChanged", QString("u"), QString("p"))}},
        {"low latency", VynFourCC("lltc"), {{"GetLowLatency", 0, {true}}}, {sig("lowLatencyChanged", true)}},
        {"low latency positive", VynFourCC("lltc"), {{"GetLowLatency", 1, {true}}}, {}, {"GetLowLatency"}},
        {"duration is not followed", VynFourCC("rsdu"), {}, {}, {"none"}},
    });

    Fake_IVynSwitcherStreamRTMP fake;
    APIStreamRTMPCallback w(&fake);
    SignalRecorder rec(&w);
    // The status has its own callback method and carries both values with it. No getter is stubbed
    // on this fake, so the signal can only be built from the arguments.
    onSinks(fake, [](IVynSwitcherStreamRTMPCallback* s) { s->NotifyStatus(VynFourCC("rtss"), VynFourCC("rten")); });
    EXPECT_EQ(rec.entries(),
              std::vector<std::string>{sig("streamingStatusChanged", VynFourCC("rtss"), VynFourCC("rten"))});
}

// Shared by the replay test and the credentials test. GetStatus must stay first, because the
// replay test overwrites position 0 to make it fail. The key and the password are repeated as
// literals in the credentials test, so a change here has to be made there as well.
const std::vector<StubSpec> kStreamStubs = {{"GetStatus", 0, {u32(VynFourCC("rtsi")), u32(VynFourCC("rten"))}},
                                            {"GetServiceName", 0, {"Svc"}},
                                            {"GetUrl", 0, {"rtmp://h/a"}},
                                            {"GetKey", 0, {"sk-3f9c1"}},
                                            {"GetVideoBitrates", 0, {u32(1), u32(2)}},
                                            {"GetAudioBitrates", 0, {u32(3), u32(4)}},
                                            {"GetTimecode", 0, {u8(0), u8(0), u8(0), u8(0), false}},
                                            {"GetEncodingBitrate", 0, {u32(0)}},
                                            {"GetCacheUsed", 0, {0.0}},
                                            {"GetAuthentication", 0, {"op", "hunter2-pw"}},
                                            {"GetLowLatency", 0, {false}}};

TEST(StreamRTMPWrapper, FlushReplaysStatusFirst)
{
    registerTypes();
    // Eleven signals in the order of the stubs above, one for each getter.
    const std::vector<std::string> all = {sig("streamingStatusChanged", VynFourCC("rtsi"), VynFourCC("rten")),
                                          sig("streamingServiceNameChanged", QString("Svc")),
                                          sig("streamingUrlChanged", QString("rtmp://h/a")),
                                          sig("streamingKeyChanged", QString("sk-3f9c1")),
                                          sig("streamingVideoBitratesChanged", 1u, 2u),
                                          sig("streamingAudioBitratesChanged", 3u, 4u),
                                          sig("streamingTimecodeChanged", 0, 0, 0, 0, false),
                                          sig("encodingBitrateChanged", 0u),
                                          sig("cachedUsedChanged", 0.0),
                                          sig("streamingAuthenticationChanged", QString("op"), QString("hunter2-pw")),
                                          sig("lowLatencyChanged", false)};
    checkFlush<APIStreamRTMPCallback, Fake_IVynSwitcherStreamRTMP>(kStreamStubs, all);
    std::vector<StubSpec> noStatus = kStreamStubs;
    // Only the status fails. Its signal has to disappear while the other ten, from position 1 on,
    // still come in order, so one unreadable value doesn't end the replay.
    noStatus[0] = {"GetStatus", E_POINTER};
    checkFlush<APIStreamRTMP, Fake_IVynSwitcherStreamRTMP>(noStatus, std::vector<std::string>(all.begin() + 1, all.end()));
}

TEST(StreamRTMPWrapper, Methods)
{
    registerTypes();
    QString text = "unchanged";
    uint32_t a = 0, b = 0;
    bool flag = false;
    using W = APIStreamRTMP;
    // Same row layout as for the recorder. StopStreaming returning 1 still gives true, so stopping
    // an idle streamer is not an error, while SetUrl with E_FAIL gives false. Rows with a last
    // list check that arguments arrive in order: setVideoBitrates(6, 9) must reach the interface
    // as 6, then 9.
    checkMethods<W, Fake_IVynSwitcherStreamRTMP>({
        {"start", "StartStreaming", 0, {}, true, [](W& w) { return w.streamRTMP(true); }},
        {"stop while idle", "StopStreaming", 1, {}, true, [](W& w) { return w.streamRTMP(false); }},
        {"service", "SetServiceName", 0, {}, true, [](W& w) { return w.setServiceName("Svc"); }, {QString("Svc")}},
        {"url refused", "SetUrl", E_FAIL, {}, false, [](W& w) { return w.setUrl("rtmp://x"); }},
        {"key", "SetKey", 0, {}, true, [](W& w) { return w.setKey("k"); }, {QString("k")}},
        {"video", "SetVideoBitrates", 0, {}, true, [](W& w) { return w.setVideoBitrates(6, 9); }, {u32(6), u32(9)}},
        {"audio", "SetAudioBitrates", 0, {}, true, [](W& w) { return w.setAudioBitrates(1, 2); }, {u32(1), u32(2)}},
        {"duration", "RequestDuration", 0, {}, true, [](W& w) { return w.requestStreamingDuration(); }},
        {"account", "SetAuthentication", 0, {}, true, [](W& w) { return w.setAuthentication("u", "p"); },
         {QString("u"), QString("p")}},
        {"low latency", "SetLowLatency", E_FAIL, {}, false, [](W& w) { return w.setLowLatency(true); }},
        {"streaming", "IsStreaming", 0, {true}, true, [](W& w) { return w.isStreaming(); }},
        {"streaming unreadable", "IsStreaming", E_FAIL, {true}, false, [](W& w) { return w.isStreaming(); }},
        {"get key fails", "GetKey", E_FAIL, {"k"}, false, [&](W& w) { return w.getKey(text); }},
        {"get video", "GetVideoBitrates", 0, {u32(7), u32(8)}, true, [&](W& w) { return w.getVideoBitrates(a, b); }},
        {"get low latency", "GetLowLatency", 0, {true}, true, [&](W& w) { return w.getLowLatency(flag); }},
    });
    // GetKey failed with "k" as its stubbed output, which must not reach the caller's string.
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(b, 8u);
    EXPECT_TRUE(flag);
}

// Destroyed and re-bound while library threads keep notifying: the hand-written sinks drop
// late calls once their wrapper is gone.
TEST(RecordingWrappers, DestroyAndRebindWhileNotified)
{
    registerTypes();
    // The getter named here has to be the one that the notified code leads to: rmtc makes the
    // wrapper read GetTotalRecordingTimeAvailable, as the event table shows. With another name,
    // the calls counted would have nothing to do with the notifications sent.
    stressDestroyAndRebind<APIRecordAV, Fake_IVynSwitcherRecordAV>(
        "GetTotalRecordingTimeAvailable",
        [](Fake_IVynSwitcherRecordAV& f) {
            f.notify(VynFourCC("rmtc"));
            // These methods emit straight from their arguments without reading a getter, so they
            // are a second way into the sink and are exercised alongside the coded event.
            onSinks(f, [](IVynSwitcherRecordAVCallback* s) {
                s->NotifyStatus(VynFourCC("rasr"), VynFourCC("renn"));
                s->NotifyDiskAvailability(VynFourCC("rdaa"), 1);
            });
        },
        [](APIRecordAV&, std::atomic<int>&) {});
    // The same pairing for the streamer: rskc leads to GetKey.
    stressDestroyAndRebind<APIStreamRTMP, Fake_IVynSwitcherStreamRTMP>(
        "GetKey",
        [](Fake_IVynSwitcherStreamRTMP& f) {
            f.notify(VynFourCC("rskc"));
            onSinks(f,
                    [](IVynSwitcherStreamRTMPCallback* s) { s->NotifyStatus(VynFourCC("rtss"), VynFourCC("rten")); });
        },
        [](APIStreamRTMP&, std::atomic<int>&) {});
}

// With every logging category switched on, replaying and setting the credentials writes
// neither the key nor the password anywhere.
std::vector<std::string>* gLog = nullptr;
// Qt passes no context of the test's own to a handler, so the lines go to whatever gLog points at,
// and are dropped while it is null.
void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (gLog)
        gLog->push_back(message.toStdString());
}

TEST(StreamRTMPWrapper, CredentialsStayOutOfEveryLog)
{
    registerTypes();
    std::vector<std::string> log;
    // Set before the handler is installed, so the first message already has somewhere to go.
    gLog = &log;
    QLoggingCategory::setFilterRules(QStringLiteral("*=true"));
    QtMessageHandler previous = qInstallMessageHandler(capture);
    {
        // The fake, the wrapper and the recorder end with this block while the handler is still
        // installed, so anything written during their destruction is captured too.
        Fake_IVynSwitcherStreamRTMP fake;
        for (const StubSpec& s : kStreamStubs)
            fake.stub(s.method, s.result, s.outputs);
        APIStreamRTMP w(&fake);
        SignalRecorder rec(&w);
        // The stubs hold the real key and password, so the replay sends both through signals with
        // every category switched on.
        w.flush();
        // The two event codes make the wrapper read the key and the account again, this time by
        // way of a notification.
        onSinks(fake, [](IVynSwitcherStreamRTMPCallback* s) {
            s->Notify(VynFourCC("rskc"));
            s->Notify(VynFourCC("rsac"));
        });
        // The opposite direction: here the credentials enter as arguments of the setters.
        EXPECT_TRUE(w.setKey("sk-3f9c1"));
        EXPECT_TRUE(w.setAuthentication("op", "hunter2-pw"));
        qDebug("a line that does get logged");
        // Confirms that signals really went out; without them a clean log would say nothing about
        // the wrappers.
        EXPECT_GE(rec.size(), 2u);
    }
    // The previous handler is back before the pointer is cleared and before any assertion can
    // leave the function, because the log is a local vector.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    gLog = nullptr;
    ASSERT_FALSE(log.empty()); // the capture works
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("sk-3f9c1"), std::string::npos) << line;
        EXPECT_EQ(line.find("hunter2-pw"), std::string::npos) << line;
    }
}

} // namespace
