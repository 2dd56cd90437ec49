// The disk recorder, recorder clip, serial port and still capture wrappers against fakes.
#include "APIDiskRecorder.h"
#include "APISerialPort.h"
#include "APIStillCapture.h"
#include "AudioWrapperTest.h"
#include "FakeInterfaces.h"

#include <map>
#include <thread>

namespace {

using namespace audiotest;

// GetStorageMediaState answers per medium from a table the test changes; the count is fixed
// by the stub installed before the wrapper is built.
class Recorder : public Fake_IVynSwitcherQuadrel {
public:
    // The table decides the answer: an index without an entry gives E_INVALIDARG, a known one its
    // stored state. The 1 returned for some entries is a success code other than S_OK, so a caller
    // has to test for success rather than compare with zero.
    HRESULT STDMETHODCALLTYPE GetStorageMediaState(uint32_t index, uint32_t* state) override
    {
        // The result of the base call is dropped, and for an index in the table the state it may
        // have written is replaced below. The call is made before the lock is taken, so mu covers
        // the table alone.
        Fake_IVynSwitcherQuadrel::GetStorageMediaState(index, state);
        std::lock_guard<std::mutex> l(mu);
        auto it = states.find(index);
        if (it == states.end())
            return E_INVALIDARG;
        *state = it->second;
        return it->second == VynFourCC("esun") && index >= 2 ? 1 : 0;
    }
    // Takes the same lock as the getter, because the race test changes the table on one thread
    // while flush may be reading it on another.
    void set(uint32_t index, uint32_t state)
    {
        std::lock_guard<std::mutex> l(mu);
        states[index] = state;
    }
    // Guards states. A test may touch the map directly only while no other thread can call the
    // getter.
    std::mutex mu;
    std::map<uint32_t, uint32_t> states;
};

// Each row holds a label, the event code, the getter stubs with result and values, and the signals
// expected. Rows that expect no signal add a fifth list: the getter's name where its read fails,
// "none" where no getter is stubbed. In the row without clips the getter returns 1, which is still
// a success code, so the zeros are emitted; a wrapper that compared with S_OK would drop them.
TEST(QuadrelWrapper, EventsReadTheirValueAndEmitOnSuccess)
{
    checkEvents<APIQuadrelCallback, Fake_IVynSwitcherQuadrel>({
        {"connection", VynFourCC("emsC"), {{"GetConnectionStatus", 0, {VynFourCC("escd")}}}, {sig("connectionStatusChanged", VynFourCC("escd"))}},
        {"connection fails", VynFourCC("emsC"), {{"GetConnectionStatus", E_FAIL, {VynFourCC("escd")}}}, {}, {"GetConnectionStatus"}},
        {"remote access", VynFourCC("emaC"), {{"IsRemoteAccessEnabled", 0, {true}}}, {sig("remoteAccessEnabledChanged", true)}},
        {"active medium", VynFourCC("emVC"), {{"GetActiveStorageMedia", 0, {-1}}}, {sig("activeStorageMediaChanged", -1)}},
        {"clip count", VynFourCC("emcC"), {{"GetClipCount", 0, {3u}}}, {sig("clipCountChanged", 3u)}},
        {"input", VynFourCC("emiC"), {{"GetSwitcherInput", 0, {id64(3010)}}}, {sig("switcherInputChanged", qint64(3010))}},
        {"frame rate", VynFourCC("emrC"), {{"GetFrameRate", 0, {29970u, 1000u}}}, {sig("frameRateChanged", 29970u, 1000u)}},
        {"interlaced", VynFourCC("emtC"), {{"IsInterlacedVideo", 0, {true}}}, {sig("isInterlacedVideoChanged", true)}},
        {"drop frame", VynFourCC("emdC"), {{"IsDropFrameTimeCode", 0, {true}}}, {sig("isDropFrameTimeCodeChanged", true)}},
        {"player", VynFourCC("empC"), {{"GetPlayerState", 0, {VynFourCC("epsp")}}}, {sig("playerStateChanged", VynFourCC("epsp"))}},
        {"current clip", VynFourCC("emuC"), {{"GetCurrentClip", 0, {id64(-1)}}}, {sig("currentClipChanged", qint64(-1))}},
        {"clip time", VynFourCC("emmC"), {{"GetCurrentClipTime", 0, {QVariant::fromValue<uint16_t>(300), 2, 3, 4}}},
         {sig("currentClipTimeChanged", 300, 2, 3, 4)}},
        {"clip time without clips",
         VynFourCC("emmC"),
         {{"GetCurrentClipTime", 1, {QVariant::fromValue<uint16_t>(0), 0, 0, 0}}},
         {sig("currentClipTimeChanged", 0, 0, 0, 0)}},
        {"timeline",
         VynFourCC("emMC"),
         {{"GetCurrentTimelineTime", 0, {QVariant::fromValue<uint16_t>(1), 0, 0, 5}}},
         {sig("currentTimelineTimeChanged", 1, 0, 0, 5)}},
        {"shuttle", VynFourCC("emhC"), {{"GetShuttleSpeed", 0, {-200}}}, {sig("shuttleSpeedChanged", -200)}},
        {"loop", VynFourCC("emlC"), {{"GetLoopedPlayback", 0, {true}}}, {sig("loopedPlaybackChanged", true)}},
        {"single clip",
         VynFourCC("emgC"),
         {{"GetSingleClipPlayback", 0, {true}}},
         {sig("singleClipPlaybackChanged", true)}},
        {"auto roll", VynFourCC("emAC"), {{"GetAutoRollOnTake", 0, {true}}}, {sig("autoRollOnTakeChanged", true)}},
        {"auto roll delay",
         VynFourCC("emDC"),
         {{"GetAutoRollOnTakeFrameDelay", 0, {QVariant::fromValue<uint16_t>(12)}}},
         {sig("autoRollOnTakeFrameDelayChanged", 12u)}},
        {"address",
         VynFourCC("emnC"),
         {{"GetNetworkAddress", 0, {0xC0A80001u}}},
         {sig("networkAddressChanged", 0xC0A80001u)}},
        {"record time is not followed", VynFourCC("emRC"), {}, {}, {"none"}},
        {"other code", VynFourCC("spfc"), {}, {}, {"none"}},
    });
}

TEST(QuadrelWrapper, ErrorsPassTheLibraryCodeOn)
{
    ensureApplication();
    Fake_IVynSwitcherQuadrel fake;
    APIQuadrelCallback w(&fake);
    SignalRecorder rec(&w);
    // The code goes straight into the sink and no getter is stubbed, so the value in the signal
    // can only be the one handed to NotifyError.
    onSinks(fake, [](IVynSwitcherQuadrelCallback* sink) { sink->NotifyError(VynFourCC("eemf")); });
    EXPECT_EQ(rec.entries(), std::vector<std::string>{sig("errorOccurred", VynFourCC("eemf"))});
}

TEST(QuadrelWrapper, StorageMediaAreReportedPerMediumAndOnlyWhenTheyChange)
{
    ensureApplication();
    Recorder fake;
    // The count has to be stubbed before the wrapper is built, since the list gets its size at
    // construction and keeps it from then on.
    fake.stub("GetStorageMediaCount", 0, {2u});
    fake.set(0, VynFourCC("esrd"));
    fake.set(1, VynFourCC("esun"));
    APIQuadrelCallback w(&fake);
    EXPECT_EQ(w.storageMediaListSize(), 2);
    SignalRecorder rec(&w);
    const std::vector<std::string> both = {sig("storageMediaStateChanged", 0u, VynFourCC("esrd")),
                                           sig("storageMediaStateChanged", 1u, VynFourCC("esun"))};
    // Nothing has been reported yet, so the first event counts both states as news and emits them
    // in index order.
    fake.notify(VynFourCC("emvC"));
    EXPECT_EQ(rec.entries(), both);
    rec.clear();
    // The same states come again, first through an event and then through flush. Both go through
    // the remembered states, so neither may repeat a medium.
    fake.notify(VynFourCC("emvC"));
    w.flush();
    // Flush may emit signals for other values, so only entries that begin with the media signal's
    // name are refused. Searching backwards from position 0 finds a match at the very start or
    // none at all.
    for (const std::string& e : rec.entries())
        EXPECT_EQ(e.rfind("storageMediaStateChanged", 0), std::string::npos) << e;
    rec.clear();

    // One medium changes; a medium added later is never reported; a failed read changes nothing.
    fake.set(1, VynFourCC("esrd"));
    // Index 2 lies just past the list of two, so the wrapper does not ask for it although the
    // table now has an answer.
    fake.set(2, VynFourCC("esrd"));
    fake.notify(VynFourCC("emvC"));
    EXPECT_EQ(rec.entries(), std::vector<std::string>{sig("storageMediaStateChanged", 1u, VynFourCC("esrd"))});
    rec.clear();
    // Medium 0 fails to read during one event and then answers "esrd" as before. If the failure
    // had cleared or replaced the remembered state, the second event would emit it again.
    fake.states.erase(0);
    fake.notify(VynFourCC("emvC"));
    fake.set(0, VynFourCC("esrd"));
    fake.notify(VynFourCC("emvC"));
    EXPECT_TRUE(rec.entries().empty());

    // A rebind keeps the list and its remembered states.
    Recorder other;
    // The new interface claims five media, yet the list stays at two. Medium 0 has the state
    // already remembered and stays silent; medium 1 was last told as "esrd" and now reads "esun",
    // so one signal follows.
    other.stub("GetStorageMediaCount", 0, {5u});
    other.set(0, VynFourCC("esrd"));
    other.set(1, VynFourCC("esun"));
    w.setInterface(&other);
    EXPECT_EQ(w.storageMediaListSize(), 2);
    other.notify(VynFourCC("emvC"));
    EXPECT_EQ(rec.entries(), std::vector<std::string>{sig("storageMediaStateChanged", 1u, VynFourCC("esun"))});
    // The wrapper is declared before this second fake and so is destroyed after it. It has to let
    // go while the fake still exists.
    w.setInterface(nullptr);
}

// One thread flips a state and sends events while the other flushes without pause. Reading a
// state, comparing it with the remembered one and emitting must act as one step, or the signals
// could end on an old state.
TEST(QuadrelWrapper, StorageMediaSignalsFollowTheStatesWhenFlushRacesTheLibraryThread)
{
    ensureApplication();
    Recorder fake;
    fake.stub("GetStorageMediaCount", 0, {2u});
    fake.set(0, VynFourCC("esrd"));
    fake.set(1, VynFourCC("esrd"));
    APIQuadrelCallback w(&fake);
    // Every emission in the order it happened, on whichever thread.
    std::mutex mu;
    std::vector<std::pair<uint32_t, uint32_t>> emitted;
    // A direct connection runs the lambda on the emitting thread at the moment of the signal. A
    // queued one would hold back the library thread's signals until an event loop ran, and the
    // order would be lost. The lambda can thus run on two threads, hence the lock around the list.
    QObject::connect(
        &w, &APIQuadrelCallback::storageMediaStateChanged, &w,
        [&](uint32_t medium, uint32_t state) {
            std::lock_guard<std::mutex> l(mu);
            emitted.push_back({medium, state});
        },
        Qt::DirectConnection);
    // The number has to be even: i = 0 writes "esun" and the last one, i = 399, writes "esrd", the
    // state the check on the final signal expects.
    const int flips = 400;
    std::atomic<bool> done{false};
    std::thread library([&] {
        for (int i = 0; i < flips; ++i) {
            fake.set(0, i % 2 ? VynFourCC("esrd") : VynFourCC("esun"));
            fake.notify(VynFourCC("emvC"));
        }
        done = true;
    });
    while (!done)
        w.flush();
    library.join();
    // The library thread has ended, so this event and flush run without competition. Whatever the
    // race left untold must be out after them, and the list can be read without the lock.
    fake.notify(VynFourCC("emvC"));
    w.flush();
    std::vector<uint32_t> medium0;
    size_t medium1 = 0;
    for (auto& e : emitted) {
        if (e.first == 0)
            medium0.push_back(e.second);
        else
            ++medium1;
    }
    EXPECT_EQ(medium1, 1u); // never changed: reported once
    ASSERT_FALSE(medium0.empty());
    // The upper bound is one report of the starting state plus one for each of the 400 flips, 401
    // in all.
    EXPECT_LE(medium0.size(), size_t(flips) + 1);
    EXPECT_EQ(medium0.back(), VynFourCC("esrd")); // the last signal tells the current state
    // Medium 0 has two states only, so a list made of real changes has to alternate. Two equal
    // neighbours mean that one state was told twice.
    for (size_t i = 1; i < medium0.size(); ++i)
        EXPECT_NE(medium0[i], medium0[i - 1]); // only changes, in order
}

TEST(QuadrelWrapper, UnboundOrUnreadableCountFollowsNoMedia)
{
    ensureApplication();
    APIQuadrelCallback unbound;
    EXPECT_EQ(unbound.storageMediaListSize(), 0);
    Recorder fake;
    // The failing result comes with a value of 4, so a list of that size would show that the value
    // was used without looking at the result.
    fake.stub("GetStorageMediaCount", E_FAIL, {4u});
    fake.set(0, VynFourCC("esrd"));
    unbound.setInterface(&fake);
    EXPECT_EQ(unbound.storageMediaListSize(), 0);
    SignalRecorder rec(&unbound);
    fake.notify(VynFourCC("emvC"));
    EXPECT_TRUE(rec.entries().empty());
    // The fake is declared after the wrapper and is destroyed first, so the wrapper is unbound
    // here.
    unbound.setInterface(nullptr);
}

TEST(QuadrelWrapper, FlushReplaysInItsOrder)
{
    ensureApplication();
    Recorder fake;
    fake.stub("GetStorageMediaCount", 0, {1u});
    fake.set(0, VynFourCC("esrd"));
    // The getters stand in the order of the signals expected from flush. The timeline read fails
    // in the middle of the list, which shows that flush skips that one signal and goes on with the
    // rest.
    const std::vector<StubSpec> stubs = {
        {"GetConnectionStatus", 0, {VynFourCC("escd")}}, {"IsRemoteAccessEnabled", 0, {true}},
        {"GetActiveStorageMedia", 0, {0}}, {"GetClipCount", 0, {2u}}, {"GetSwitcherInput", 0, {id64(1)}},
        {"GetFrameRate", 0, {25000u, 1000u}}, {"IsInterlacedVideo", 0, {false}}, {"IsDropFrameTimeCode", 0, {false}},
        {"GetPlayerState", 0, {VynFourCC("epsi")}}, {"GetCurrentClip", 0, {id64(0)}},
        {"GetCurrentClipTime", 0, {QVariant::fromValue<uint16_t>(0), 0, 1, 0}},
        {"GetCurrentTimelineTime", E_FAIL}, {"GetShuttleSpeed", 0, {100}}, {"GetLoopedPlayback", 0, {false}},
        {"GetSingleClipPlayback", 0, {true}}, {"GetAutoRollOnTake", 0, {false}},
        {"GetAutoRollOnTakeFrameDelay", 0, {QVariant::fromValue<uint16_t>(5)}}, {"GetNetworkAddress", 0, {7u}}};
    applyStubs(fake, stubs);
    APIQuadrelCallback w;
    SignalRecorder rec(&w);
    // Without an interface flush has nothing to read and emits nothing, not even default values.
    w.flush();
    EXPECT_TRUE(rec.entries().empty());
    w.setInterface(&fake); // bound later: no media followed
    w.flush();
    const std::vector<std::string> expected = {
        sig("connectionStatusChanged", VynFourCC("escd")), sig("remoteAccessEnabledChanged", true),
        sig("activeStorageMediaChanged", 0), sig("clipCountChanged", 2u), sig("switcherInputChanged", qint64(1)),
        sig("frameRateChanged", 25000u, 1000u), sig("isInterlacedVideoChanged", false),
        sig("isDropFrameTimeCodeChanged", false), sig("playerStateChanged", VynFourCC("epsi")),
        sig("currentClipChanged", qint64(0)), sig("currentClipTimeChanged", 0, 0, 1, 0),
        sig("shuttleSpeedChanged", 100), sig("loopedPlaybackChanged", false), sig("singleClipPlaybackChanged", true),
        sig("autoRollOnTakeChanged", false), sig("autoRollOnTakeFrameDelayChanged", 5u),
        sig("networkAddressChanged", 7u)};
    EXPECT_EQ(rec.entries(), expected);
    rec.clear();
    w.setInterface(nullptr);

    // Built bound: the medium is followed, in its place after the remote access.
    APIQuadrelCallback bound(&fake);
    SignalRecorder rec2(&bound);
    bound.flush();
    // The same fake now serves a wrapper that read the count of one at construction. The expected
    // list differs by a single entry at position 2, between remote access and the active medium.
    std::vector<std::string> withMedium = expected;
    withMedium.insert(withMedium.begin() + 2, sig("storageMediaStateChanged", 0u, VynFourCC("esrd")));
    EXPECT_EQ(rec2.entries(), withMedium);
}

TEST(QuadrelClipWrapper, EventsUseTheLibrarysIdAndFlushTheClipsOwn)
{
    ensureApplication();
    Fake_IVynSwitcherQuadrelClip fake;
    fake.stub("IsInfoAvailable", 0, {true});
    fake.stub("IsValid", 0, {false});
    // The clip's own id is 4 while the events below carry 9, so each signal shows which of the two
    // it was built from.
    fake.stub("GetId", 0, {id64(4)});
    APIQuadrelClipCallback w(&fake);
    SignalRecorder rec(&w);
    fake.notify(VynFourCC("eciC"), int64_t(9));
    fake.notify(VynFourCC("ecnC"), int64_t(9));
    // This code belongs to the recorder's clip count; a clip's wrapper has to ignore it, hence two
    // signals from three events.
    fake.notify(VynFourCC("emcC"), int64_t(9));
    EXPECT_EQ(rec.entries(), (std::vector<std::string>{sig("isInfoAvailableChanged", qint64(9), true),
                                                       sig("isValidChanged", qint64(9), false)}));
    rec.clear();
    // Flush reads the id from the clip itself and tells validity before availability, the reverse
    // of the order of the events above.
    w.flush();
    EXPECT_EQ(rec.entries(), (std::vector<std::string>{sig("isValidChanged", qint64(4), false),
                                                       sig("isInfoAvailableChanged", qint64(4), true)}));
    rec.clear();
    // Without an id flush cannot say which clip it speaks of, so it emits nothing although both
    // state getters still succeed.
    fake.stub("GetId", E_FAIL, {id64(4)});
    w.flush();
    EXPECT_TRUE(rec.entries().empty());
    // An event brings its own id and does not depend on GetId; here it is the failed state read
    // that stops the signal.
    fake.stub("IsInfoAvailable", E_FAIL, {true});
    fake.notify(VynFourCC("eciC"), int64_t(9));
    EXPECT_TRUE(rec.entries().empty());
}

TEST(SerialPortWrapper, EventsAndFlush)
{
    checkEvents<APISerialPortCallback, Fake_IVynSwitcherSerialPort>({
        {"function", VynFourCC("spfc"), {{"GetFunction", 0, {VynFourCC("spfg")}}}, {sig("functionChanged", VynFourCC("spfg"))}},
        {"unknown function", VynFourCC("spfc"), {{"GetFunction", E_FAIL, {0u}}}, {}, {"GetFunction"}},
        {"other code", VynFourCC("scac"), {}, {}, {"none"}},
    });
    // The event rows run the getter through the sink; this runs the same getter through flush,
    // with another value.
    checkFlush<APISerialPortCallback, Fake_IVynSwitcherSerialPort>({{"GetFunction", 0, {VynFourCC("spfp")}}},
                                                                   {sig("functionChanged", VynFourCC("spfp"))});
}

TEST(StillCaptureWrapper, EventsFlushAvailabilityAndCapture)
{
    checkEvents<APIStillCapture, Fake_IVynSwitcherStillCapture>({
        {"available", VynFourCC("scac"), {{"IsAvailable", 0, {true}}}, {sig("isAvailableChanged", true)}},
        {"read fails", VynFourCC("scac"), {{"IsAvailable", E_FAIL, {true}}}, {}, {"IsAvailable"}},
        {"other code", VynFourCC("spfc"), {}, {}, {"none"}},
    });
    checkFlush<APIStillCaptureCallback, Fake_IVynSwitcherStillCapture>({{"IsAvailable", 0, {false}}},
                                                                       {sig("isAvailableChanged", false)});
    ensureApplication();
    APIStillCapture unbound;
    // Without an interface the answer is false rather than an error.
    EXPECT_FALSE(unbound.isAvailable());
    unbound.captureStill(); // nothing to call
    Fake_IVynSwitcherStillCapture fake;
    APIStillCapture w(&fake);
    fake.stub("IsAvailable", 0, {true});
    EXPECT_TRUE(w.isAvailable());
    // The stub still carries true beside the failure, so false must come from checking the result.
    // Each call asks the interface again instead of using a stored value.
    fake.stub("IsAvailable", E_FAIL, {true});
    EXPECT_FALSE(w.isAvailable()); // whatever the last signal said
    fake.stub("IsAvailable", 0, {false});
    EXPECT_FALSE(w.isAvailable());
    // Drops the availability reads made above, so the list checked at the end holds only what
    // captureStill calls.
    fake.clearCalls();
    fake.stub("CaptureStill", E_FAIL);
    // Availability is stubbed as false and the capture itself fails. The wrapper still makes
    // exactly one call, without asking for availability first and without a retry.
    w.captureStill();
    EXPECT_EQ(callNames(fake), std::vector<std::string>{"CaptureStill"});
}

} // namespace
