// The device handler over a stand-in device: the signals of the recording protocol in order, with
// and without deck control, the feature check, the device access and the signals lock.
#include "DeviceHandler.h"
#include "MediaClip.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace MediaLib;

namespace {

// Answers S_OK to each call without acting. It records what the handler does to a deck: the count
// of aborts and the delegate it sets.
class FakeDeck final : public DeckControl {
public:
    HRESULT Play(unsigned*) override { return S_OK; }
    HRESULT Stop(unsigned*) override { return S_OK; }
    HRESULT TogglePlayStop(unsigned*) override { return S_OK; }
    HRESULT Eject(unsigned*) override { return S_OK; }
    HRESULT GoToTimecode(unsigned, unsigned*) override { return S_OK; }
    HRESULT FastForward(bool, unsigned*) override { return S_OK; }
    HRESULT Rewind(bool, unsigned*) override { return S_OK; }
    HRESULT StepForward(unsigned*) override { return S_OK; }
    HRESULT StepBack(unsigned*) override { return S_OK; }
    HRESULT Jog(double, unsigned*) override { return S_OK; }
    HRESULT Shuttle(double, unsigned*) override { return S_OK; }
    HRESULT SetPreroll(unsigned) override { return S_OK; }
    HRESULT SetExportOffset(int) override { return S_OK; }
    HRESULT StartExport(unsigned, unsigned, unsigned, unsigned*) override { return S_OK; }
    HRESULT SetCaptureOffset(int) override { return S_OK; }
    HRESULT StartCapture(bool, unsigned, unsigned, unsigned*) override { return S_OK; }
    HRESULT Open(int64_t, int64_t, bool, unsigned*) override { return S_OK; }
    HRESULT Close(bool) override { return S_OK; }
    HRESULT Abort() override
    {
        ++aborts;
        return S_OK;
    }
    HRESULT SetStandby(bool) override { return S_OK; }
    // Only the mode is written; the other two outputs keep what the caller put there.
    HRESULT GetCurrentState(unsigned* mode, unsigned*, unsigned*) override
    {
        *mode = deckMode;
        return S_OK;
    }
    HRESULT GetTimecode(IPlexaTimecode**, unsigned*) override { return S_OK; }
    void setDelegate(DeckControlDelegate* d) override { delegate = d; }

    int aborts = 0;
    // The default is not 'vtrc', so a test that leaves it alone runs with a deck outside VTR
    // control.
    unsigned deckMode = 0x6E746F70; // 'ntop'
    DeckControlDelegate* delegate = nullptr;
};

class FakeDevice final : public Device {
public:
    // The feature bits and the deck object are independent, so a test that wants a deck passes
    // both the DeckControl bit and true.
    explicit FakeDevice(uint32_t features, bool deck = false)
    {
        mDeviceInfo.features = features;
        mDeviceInfo.id = 7;
        if (deck)
            mDeck = std::make_unique<FakeDeck>();
    }
    DeviceInput* getInput() override { return nullptr; }
    DeviceOutput* getOutput() override { return nullptr; }
    DeckControl* getDeckControl() override { return mDeck.get(); }
    // The feature asked for is ignored; a test sets one state for the whole device.
    uint32_t getState(DeviceInfo::DeviceFeatures) override { return state; }
    bool checkMode(const ClipFormat&, bool output) override
    {
        calls.push_back(output ? "check out" : "check in");
        return true;
    }
    // The 5 comes back unchanged from setInputMode and setOutputMode, which shows that they pass
    // on the device's own result.
    Errors::Error enable(const ClipFormat&, bool output) override
    {
        calls.push_back(output ? "enable out" : "enable in");
        return Errors::Error(5);
    }
    bool isActive() override { return false; }
    // Returns false, yet the recorded order has an enable right after it: the handler goes on when
    // disabling reports false.
    bool disable() override
    {
        calls.push_back("disable");
        return false;
    }
    bool isSameDevice(void* o) override { return o == this; }

    // Null for a device built without a deck, so callers check their deck flag first.
    FakeDeck* deck() { return mDeck.get(); }
    uint32_t state = DeviceInfo::Available;
    std::vector<std::string> calls;

private:
    std::unique_ptr<FakeDeck> mDeck;
};

// Every signal of the handler as one line in the order emitted.
struct SignalLog {
    // The slots capture this, so the log has to stay where it was built while the handler emits; a
    // copy would receive no lines.
    explicit SignalLog(DeviceHandler& h)
    {
        h.deckAbort.connect([this](Errors::Error e) { add("deckAbort " + std::to_string(e)); });
        h.operationComplete.connect([this] { add("operationComplete"); });
        h.inPointReached.connect([this] { add("inPointReached"); });
        // The suffix appears when a point, the preroll or the capture offset is set, so a plain
        // "captureStarting live" also shows that a direct recording passes empty parameters.
        h.captureStarting.connect([this](std::shared_ptr<Clip>, CaptureParameters p, bool live) {
            add("captureStarting " + std::string(live ? "live" : "deck") + (p.inPoint.format || p.outPoint.format
                                                                                  || p.preroll || p.captureOffset
                                                                              ? " with points"
                                                                              : ""));
        });
        h.captureProgress.connect([this](std::shared_ptr<Clip>, int i, int n, int64_t f) {
            add("captureProgress " + std::to_string(i) + " " + std::to_string(n) + " " + std::to_string(f));
        });
    }
    void add(const std::string& s) { lines.push_back(s); }
    std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

} // namespace

TEST(DeviceHandler, RecordingSignalsInOrder)
{
    struct Step {
        const char* what;
        bool deck;         // the device has deck control
        bool abortOnDrop;  // startRecord's flag
        int action;        // 0 stop(0), 1 stop(9), 2 frame dropped, 3 abortDeckOperation(22), 4 abort(0)
        Lines after;       // signals after the start's four
        bool stillRecording;
        int deckAborts;
    };
    // An error passed to stopRecord, or a drop with the flag set, ends the recording with
    // deckAbort and that error; NoError ends it with operationComplete. abortDeckOperation ends a
    // recording only on a device with deck control: disk full without a deck changes nothing. The
    // deck itself is aborted in one row, the dropped frame with the deck in 'ntop'.
    const Step steps[] = {
        {"stop without error", false, false, 0, {"operationComplete"}, false, 0},
        {"stop with device removed", false, false, 1, {"deckAbort 9"}, false, 0},
        {"dropped frame, abort on drop", false, true, 2, {"deckAbort 24"}, false, 0},
        {"dropped frame, no abort on drop", false, false, 2, {}, true, 0},
        {"disk full without deck", false, true, 3, {}, true, 0},
        {"disk full with deck", true, false, 3, {"deckAbort 22"}, false, 0},
        {"abort without error with deck", true, false, 4, {"operationComplete"}, false, 0},
        {"dropped frame with deck not in vtrc", true, true, 2, {"deckAbort 24"}, false, 1},
        {"stop with deck", true, false, 0, {"operationComplete"}, false, 0},
    };
    // What startRecord emits before it returns, the same with and without a deck.
    const Lines start = {"captureStarting live", "inPointReached", "captureProgress 0 0 0"};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        auto device = std::make_shared<FakeDevice>(DeviceInfo::Capture | (s.deck ? uint32_t(DeviceInfo::DeckControl) : 0u), s.deck);
        DeviceHandler h(device);
        if (s.deck) {
            // The constructor of the handler has already made it the delegate of the deck.
            EXPECT_EQ(device->deck()->delegate, &h);
        }
        SignalLog log(h);
        EXPECT_EQ(h.startRecord(nullptr, s.abortOnDrop), Errors::NoError);
        EXPECT_EQ(log.lines, start);
        EXPECT_TRUE(h.isRecordInProgress());
        // The start has been compared, so from here the log holds only what the action causes.
        log.lines.clear();
        switch (s.action) {
        case 0: h.stopRecord(Errors::NoError); break;
        case 1: h.stopRecord(Errors::DeviceRemoved); break;
        case 2: h.onFrameDropped(); break;
        case 3: h.abortDeckOperation(Errors::DiskFull, L"disk full"); break;
        case 4: h.abortDeckOperation(Errors::NoError, L""); break;
        }
        EXPECT_EQ(log.lines, s.after);
        EXPECT_EQ(h.isRecordInProgress(), s.stillRecording);
        if (s.deck) {
            EXPECT_EQ(device->deck()->aborts, s.deckAborts);
        }
    }
}

TEST(DeviceHandler, DeckOperationsOutsideARecording)
{
    auto device = std::make_shared<FakeDevice>(DeviceInfo::Capture | DeviceInfo::DeckControl, true);
    DeviceHandler h(device);
    SignalLog log(h);
    // Outside a recording the call goes through to the deck and the error is kept for
    // lastDeckError, but no signal is emitted. During a recording the same call ends the recording
    // and leaves the deck alone.
    h.abortDeckOperation(Errors::InputModeChanged, L"mode");
    EXPECT_EQ(device->deck()->aborts, 1); // not recording: the deck is aborted
    EXPECT_EQ(h.lastDeckError(), Errors::InputModeChanged);
    EXPECT_TRUE(log.lines.empty());
    h.stopRecord(Errors::NoError); // emitted even when nothing records
    EXPECT_EQ(log.lines, (Lines{"operationComplete"}));
    EXPECT_FALSE(h.noBatchOperationInProgress(false)); // the deck is not under VTR control
    EXPECT_EQ(h.startCapture(CaptureParameters(), nullptr, false, false), Errors::GeneralFailure);
    // captureRequest returns an optional error; an empty one would read as 0 here.
    EXPECT_EQ(h.batch().captureRequest(CaptureParameters(), nullptr, false, true).value_or(0), Errors::GeneralFailure);
    EXPECT_EQ(h.callbackDeckControlEventReceived(0, 0), S_OK);
    // A dropped frame while the deck runs under VTR control leaves the deck alone.
    device->deck()->deckMode = 0x76747263; // 'vtrc'
    // The count is already 1 from the first abort of this test, so a count that stays at 1 means
    // the drop added none. The recording still ends.
    h.startRecord(nullptr, true);
    h.onFrameDropped();
    EXPECT_EQ(device->deck()->aborts, 1);
    EXPECT_FALSE(h.isRecordInProgress());
}

TEST(DeviceHandler, CheckFeatures)
{
    struct Row {
        uint32_t features;
        unsigned mask;
        bool result;
    };
    // A nonzero mask needs all its bits: Capture alone fails 0x11, and passes once EncoderInput is
    // added. A zero mask is a case of its own that matches only a device without features; a plain
    // (features & mask) == mask would accept the second row.
    const Row rows[] = {
        {0, 0, true},
        {DeviceInfo::Capture, 0, false},
        {DeviceInfo::Capture, 0x11, false},
        {DeviceInfo::Capture | DeviceInfo::EncoderInput, 0x11, true},
        {DeviceInfo::Capture, DeviceInfo::Capture, true},
        {DeviceInfo::Playback, DeviceInfo::Capture, false},
    };
    for (const Row& r : rows) {
        DeviceHandler h(std::make_shared<FakeDevice>(r.features));
        EXPECT_EQ(h.checkFeatures(r.mask), r.result) << r.features << " mask " << r.mask;
    }
}

TEST(DeviceHandler, DeviceAccessAndModes)
{
    // Held outside the inner scope so that the device outlives the handler and its call list can
    // be read after the destructor has run.
    auto device = std::make_shared<FakeDevice>(DeviceInfo::Playback);
    {
        DeviceHandler h(device);
        EXPECT_EQ(h.getDeviceInfo().id, 7);
        EXPECT_EQ(h.getClock(), nullptr);
        EXPECT_TRUE(h.isSameDevice(device.get()));
        // Changed after the handler was built: the state is read from the device at the time of
        // the call, not remembered.
        device->state = DeviceInfo::NotAttached;
        EXPECT_EQ(h.getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::NotAttached));
        // Setting a mode first disables the device and then enables it, which gives a pair of
        // entries in the call list; checkMode adds its one entry without disabling.
        EXPECT_EQ(h.setInputMode(ClipFormat()), Errors::Error(5));
        EXPECT_EQ(h.setOutputMode(ClipFormat()), Errors::Error(5));
        EXPECT_TRUE(h.checkMode(ClipFormat(), true));
        CaptureConfig config;
        h.setCaptureConfig(config); // no Capture feature: nothing
        EXPECT_TRUE(DeviceHandler::initCardFormats());
    }
    // The destructor disables the device first.
    EXPECT_EQ(device->calls, (Lines{"disable", "enable in", "disable", "enable out", "check out", "disable"}));
}

TEST(DeviceHandler, SignalsLockIsRecursiveAndHeldWhileACopyLives)
{
    DeviceHandler h(std::make_shared<FakeDevice>(0));
    auto outer = h.lockSignals();
    // With a lock that is not recursive the test would hang here.
    auto inner = h.lockSignals(); // the same thread may take it again
    std::atomic<bool> taken{false};
    std::thread other([&] {
        auto l = h.lockSignals();
        taken = true;
    });
    EXPECT_FALSE(taken);
    // Giving back the inner lock is not enough, because outer still holds the signals for this
    // thread.
    inner.reset();
    EXPECT_FALSE(taken);
    // Has to come before the join: the other thread can finish only once it gets the lock.
    outer.reset();
    other.join();
    EXPECT_TRUE(taken);
}
