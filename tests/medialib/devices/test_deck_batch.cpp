// The deck side of the device handler over a scripted deck: opening the connection, the deck
// error mapping, the deck events and status, deck-controlled capture and export, and the batch
// capture with its reels, handles, completion orders and the user's answers. The capture node is
// played by the test (writing started and finished), the deck thread by direct callbacks.
#include "DeviceHandler.h"
#include "MediaClip.h"
#include "MediaMetaData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace MediaLib;
using Vyn::Util::CTimeCode;

namespace {

std::string code(unsigned c)
{
    return {char(c >> 24), char(c >> 16), char(c >> 8), char(c)};
}

// A reference-counted time code that lives on the heap. The count starts at 1, so whoever creates
// it holds the first reference, and the Release that brings the count to 0 deletes the object. An
// instance on the stack must therefore not be released to zero.
class TimecodeValue final : public IPlexaTimecode {
public:
    explicit TimecodeValue(uint32_t bcd) : mBcd(bcd) {}
    HRESULT QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override
    {
        // The new count is kept in a local because mRefs is gone once the object has deleted
        // itself.
        const ULONG n = --mRefs;
        if (n == 0)
            delete this;
        return n;
    }
    uint32_t GetBCD() override { return mBcd; }
    // The components are refused, so a reader has to take its digits from GetBCD, which is the
    // value the tests set.
    HRESULT GetComponents(uint8_t*, uint8_t*, uint8_t*, uint8_t*) override { return E_FAIL; }
    uint32_t GetFlags() override { return 0; }

private:
    ULONG mRefs = 1;
    uint32_t mBcd;
};

// Logs the commands that reach the deck; answers are set by the test.
class ScriptDeck final : public DeckControl {
public:
    // The transport commands from here to Shuttle succeed without a log entry and leave their
    // error argument untouched, so a test cannot see them in calls.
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
    HRESULT SetPreroll(unsigned s) override { return log("SetPreroll " + std::to_string(s)); }
    HRESULT SetExportOffset(int f) override { return log("SetExportOffset " + std::to_string(f)); }
    // The deck reports trouble through the error argument while the HRESULT stays S_OK. With
    // exportError at "nter" the call itself still succeeds, so a handler that looked at the
    // HRESULT alone would miss the failure. StartCapture works the same way.
    HRESULT StartExport(unsigned in, unsigned out, unsigned mode, unsigned* e) override
    {
        *e = exportError;
        return log("StartExport " + tc(in) + " " + tc(out) + " " + std::to_string(mode));
    }
    HRESULT SetCaptureOffset(int f) override { return log("SetCaptureOffset " + std::to_string(f)); }
    HRESULT StartCapture(bool, unsigned in, unsigned out, unsigned* e) override
    {
        *e = captureError;
        return log("StartCapture " + tc(in) + " " + tc(out));
    }
    // Unlike the start commands, Open can also fail through its HRESULT, since openResult and
    // openError are set separately. The call is logged before the result is returned, so a failed
    // open still shows up in calls.
    HRESULT Open(int64_t scale, int64_t duration, bool drop, unsigned* e) override
    {
        *e = openError;
        log("Open " + std::to_string(scale) + "/" + std::to_string(duration) + (drop ? " drop" : ""));
        return openResult;
    }
    HRESULT Close(bool) override { return log("Close"); }
    HRESULT Abort() override { return log("Abort"); }
    HRESULT SetStandby(bool on) override { return log(on ? "Standby on" : "Standby off"); }
    // Each call is counted, which lets a test check how often the handler polled, or that it never
    // asked.
    HRESULT GetCurrentState(unsigned* m, unsigned* s, unsigned* f) override
    {
        *m = mode;
        *s = 0;
        *f = flags;
        ++stateReads;
        return S_OK;
    }
    // Hands over a new object with one reference, which the receiver has to release. The digits
    // come from timecodeBcd unchecked, so a test can feed in invalid ones.
    HRESULT GetTimecode(IPlexaTimecode** t, unsigned* e) override
    {
        *t = new TimecodeValue(timecodeBcd);
        *e = fourCC("noer");
        return S_OK;
    }
    void setDelegate(DeckControlDelegate* d) override { delegate = d; }

    // The digits are read at 25 frames whatever format the connection was opened with: 0x01000024
    // becomes 01:00:00:24.
    static std::string tc(unsigned bcd) { return CTimeCode::FromSerialBCD(Vyn::Util::tcf25, bcd).ToString(); }
    // Returns S_OK so that a command can log itself and answer in one expression.
    HRESULT log(const std::string& s)
    {
        calls.push_back(s);
        return S_OK;
    }

    unsigned mode = fourCC("vtrc");
    // Bit 0 is what isDeckConnected looks for, and isDeckControllable needs bit 1 as well. The
    // default of 3 sets both, so a fresh deck is ready for use.
    unsigned flags = 3;
    unsigned openError = fourCC("noer");
    HRESULT openResult = S_OK;
    unsigned captureError = fourCC("noer");
    unsigned exportError = fourCC("noer");
    uint32_t timecodeBcd = 0x01000000;
    int stateReads = 0;
    std::vector<std::string> calls;
    DeckControlDelegate* delegate = nullptr;
};

// A device whose deck is always there, while the DeckControl feature can be left out.
// getDeckControl hands out the deck in both cases, so the feature flag alone tells the handler to
// keep away from it. A null pointer here would hide a handler that ignores the flag.
class DeckDevice final : public Device {
public:
    explicit DeckDevice(bool withDeck = true)
    {
        mDeviceInfo.features = DeviceInfo::Capture | (withDeck ? DeviceInfo::DeckControl : 0);
        mDeviceInfo.id = 3;
    }
    DeviceInput* getInput() override { return nullptr; }
    DeviceOutput* getOutput() override { return nullptr; }
    DeckControl* getDeckControl() override { return &deck; }
    uint32_t getState(DeviceInfo::DeviceFeatures) override { return DeviceInfo::Available; }
    bool checkMode(const ClipFormat&, bool) override { return true; }
    Errors::Error enable(const ClipFormat&, bool) override { return Errors::NoError; }
    bool isActive() override { return false; }
    bool disable() override { return true; }
    bool isSameDevice(void*) override { return false; }

    ScriptDeck deck;
};

// Builds a clip from metadata alone, at 25 frames a second, so 25 frames last one second. A null
// reel leaves the tape name unset, which differs from setting an empty one.
std::shared_ptr<Clip> tapeClip(const wchar_t* reel, const wchar_t* in, long long frames)
{
    auto store = std::make_shared<MetaDataStore>();
    ClipFormat f;
    f.frameDuration = 1;
    f.frameDurationScale = 25;
    f.image.type = ImageFormat::YUV8Bit;
    f.image.width = 720;
    f.image.height = 576;
    store->setFormat(f);
    store->setValue<unsigned>(L"MediaLib:imageCodec", fourCC("2vuy"));
    if (reel)
        store->setValue<std::wstring>(L"xmpDM:tapeName", reel);
    store->setValue<long long>(L"MediaLib:clipFrameCount", frames);
    store->setValue<std::wstring>(L"xmpDM:startTimecode/xmpDM:timeValue", in);
    std::shared_ptr<Clip> clip;
    // EXPECT is used because the fatal ASSERT macros return without a value and do not compile in
    // a function that returns one.
    EXPECT_EQ(Clip::create(store, clip), Errors::NoError);
    EXPECT_EQ(clip->getFrameCount(), frames);
    return clip;
}

// The handler and the batch's signals as lines, with the test as capture node and user.
struct Rig {
    // The slots capture this, so a Rig has to stay where it was built and must not be copied or
    // moved. Each slot appends one line, so lines holds the signals in the order they were
    // emitted.
    Rig()
    {
        auto& b = h.batch();
        // The return value is the user's answer to the batch: true goes on with the reel, false
        // ends the batch with 21. The reel name is narrowed character by character, which suits
        // the plain ASCII names used here.
        b.insertTape.connect([this](std::wstring reel, bool notFirst) {
            add("insertTape " + std::string(reel.begin(), reel.end()) + (notFirst ? " next" : " first"));
            return tapeAnswer;
        });
        // The points arrive by reference, so a slot could change them. This one reads them and
        // leaves them as they are.
        b.clipTimecodes.connect([this](CTimeCode& in, CTimeCode& out, CTimeCode& d) {
            add("points " + in.ToString() + " " + out.ToString() + " " + d.ToString());
        });
        b.askUserRequest.connect(
            [this](Errors::Error e, bool last) { add("askUser " + std::to_string(e) + (last ? " last" : "")); });
        b.finished.connect([this](Errors::Error e) { add("finished " + std::to_string(e)); });
        h.operationComplete.connect([this] { add("operationComplete"); });
        h.deckAbort.connect([this](Errors::Error e) { add("deckAbort " + std::to_string(e)); });
        h.inPointReached.connect([this] { add("inPointReached"); });
        h.captureSerialTimecodeValid.connect([this] { add("serialTimecodeValid"); });
        h.prepareExportToTape.connect([this] { add("prepareExport"); });
        h.deckStatusChanged.connect([this](bool a, bool b2) { add(std::string("status ") + (a ? "1" : "0") + (b2 ? "1" : "0")); });
        h.deckTimecode.connect([this](CTimeCode t) { add("timecode " + t.ToString()); });
        h.captureStarting.connect([this](std::shared_ptr<Clip>, CaptureParameters p, bool live) {
            add("captureStarting " + p.inPoint.ToString() + (live ? " live" : ""));
        });
    }
    void add(const std::string& s) { lines.push_back(s); }
    // The array parameters take exactly four characters plus the terminator, so a code of the
    // wrong length does not compile. The error defaults to "noer", which fits events that report
    // success.
    void event(const char (&e)[5], const char (&error)[5] = "noer")
    {
        h.callbackDeckControlEventReceived(fourCC(e), fourCC(error));
    }
    // What came since the last look, deck commands prefixed with "deck ".
    std::vector<std::string> take()
    {
        // Deck commands are put before the signals, whatever their real order was. An expected
        // list can therefore show "deck StartCapture" ahead of "insertTape", although the tape is
        // asked for first. Tests that need the order among deck commands read deck.calls directly.
        std::vector<std::string> out;
        for (auto& c : device->deck.calls)
            if (c.rfind("Start", 0) == 0 || c == "Abort")
                out.push_back("deck " + c);
        // Clears the dropped commands too, so after a take() the deck log is empty.
        device->deck.calls.clear();
        out.insert(out.end(), lines.begin(), lines.end());
        lines.clear();
        return out;
    }

    // Has to stay above h, since members are initialised in the order they are declared and the
    // handler is built from this pointer.
    std::shared_ptr<DeckDevice> device = std::make_shared<DeckDevice>();
    DeviceHandler h{device};
    bool tapeAnswer = true;
    std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

} // namespace

// Known codes map to their own error numbers, and codes the handler does not know, printable or
// not, fall back to 25.
TEST(DeckHandler, DeckErrorMapping)
{
    const struct {
        const char* deck;
        Errors::Error error;
    } rows[] = {{"noer", 0}, {"eter", 26}, {"mier", 27}, {"nter", 29}, {"nvfc", 30}, {"uaer", 21},
                {"dalo", 25}, {"zzzz", 25}, {"\x01\x02\x03\x04", 25}};
    for (const auto& r : rows) {
        // Each character goes through uint8_t first, because a plain char may be signed and a byte
        // above 0x7F would then spread its sign bits over the higher bytes. The first character
        // lands in the top byte.
        const unsigned c = (unsigned(uint8_t(r.deck[0])) << 24) | (unsigned(uint8_t(r.deck[1])) << 16)
                           | (unsigned(uint8_t(r.deck[2])) << 8) | unsigned(uint8_t(r.deck[3]));
        EXPECT_EQ(DeviceHandler::mapDeckError(c), r.error) << r.deck;
    }
    // "uaer" is 21 by default, but a second argument takes its place. The handler can so report
    // the error that led to the abort instead of the abort itself.
    EXPECT_EQ(DeviceHandler::mapDeckError(fourCC("uaer"), Errors::DiskFull), Errors::DiskFull);
}

// Opening counts as successful when the deck reports no error, or when it says that it is open
// already. In the second case the connected format stays unset, because this handler did not open
// the connection with it.
TEST(DeckHandler, OpeningTheConnection)
{
    const struct {
        const char* what;
        HRESULT result;
        const char* error;
        bool opened;
        Vyn::Util::TimeCodeFormat after; // connected format after opening at 25
    } rows[] = {
        {"clean open", S_OK, "noer", true, Vyn::Util::tcf25},
        {"open reports an error", S_OK, "eter", false, Vyn::Util::tcfNone},
        {"already open", E_FAIL, "dalo", true, Vyn::Util::tcfNone},
        {"failed open", E_FAIL, "nter", false, Vyn::Util::tcfNone},
    };
    for (const auto& r : rows) {
        Rig rig;
        rig.device->deck.openResult = r.result;
        // The table holds plain pointers, so the string is viewed as the five-character array that
        // fourCC is given elsewhere. This holds only for literals of exactly four characters. The
        // later tables do the same.
        rig.device->deck.openError = fourCC(*reinterpret_cast<const char(*)[5]>(r.error));
        EXPECT_EQ(rig.h.openConnectionToDeck(Vyn::Util::tcf25), r.opened) << r.what;
        EXPECT_EQ(rig.h.getConnectedTcFormat(), r.after) << r.what;
        // The handler registers itself as delegate even when the open fails.
        EXPECT_EQ(rig.device->deck.delegate, &rig.h) << r.what;
        // The rate is passed as scale and duration: 25000/1000 is 25 frames a second, and
        // 30000/1001 below is 29.97.
        EXPECT_EQ(rig.device->deck.calls.at(0), "Open 25000/1000") << r.what;
        // A capture whose connection does not open answers 18 and gives the deck nothing more.
        rig.device->deck.calls.clear();
        CaptureParameters p;
        p.inPoint = CTimeCode::FromNumbers(Vyn::Util::tcf25, 1, 0, 0, 0);
        p.outPoint = CTimeCode::FromNumbers(Vyn::Util::tcf25, 1, 0, 1, 0);
        EXPECT_EQ(rig.h.startCapture(p, nullptr, false, false), r.opened ? 0u : 18u) << r.what;
        // Four calls are Open, SetPreroll, SetCaptureOffset and StartCapture. One call is the Open
        // that failed.
        EXPECT_EQ(rig.device->deck.calls.size(), r.opened ? 4u : 1u) << r.what;
    }
    Rig drop;
    EXPECT_TRUE(drop.h.openConnectionToDeck(Vyn::Util::tcf29_97DF));
    EXPECT_EQ(drop.device->deck.calls.at(0), "Open 30000/1001 drop");
    EXPECT_TRUE(drop.h.closeConnectionToDeck(true));
    EXPECT_EQ(drop.h.getConnectedTcFormat(), Vyn::Util::tcfNone);
}

// The device still hands out its deck here, so the empty log and the zero state reads at the end
// show that the handler goes by the feature flag. Every query answers with a neutral value and
// every operation is refused.
TEST(DeckHandler, WithoutDeckControlNothingReachesTheDeck)
{
    auto device = std::make_shared<DeckDevice>(false);
    DeviceHandler h(device);
    CTimeCode t;
    EXPECT_EQ(h.getDeckMode(), fourCC("ntop"));
    EXPECT_EQ(h.getDeckStatusFlags(), 0u);
    EXPECT_FALSE(h.isDeckControllable());
    EXPECT_FALSE(h.isDeckConnected(0));
    EXPECT_FALSE(h.openConnectionToDeck(Vyn::Util::tcf25));
    EXPECT_FALSE(h.closeConnectionToDeck(false));
    EXPECT_FALSE(h.sendStandByOffToDeck());
    EXPECT_EQ(h.getDeckTimeCode(t), Errors::GeneralFailure);
    EXPECT_EQ(h.startCapture(CaptureParameters(), nullptr, false, false), Errors::GeneralFailure);
    EXPECT_EQ(h.startExportToTape(ExportToTapeParameters(), false), Errors::GeneralFailure);
    EXPECT_EQ(h.startBatchCapture({}, Vyn::Util::tcf25, 0, 0, 0, false), Errors::GeneralFailure);
    EXPECT_FALSE(h.noBatchOperationInProgress(false));
    EXPECT_TRUE(device->deck.calls.empty());
    EXPECT_EQ(device->deck.stateReads, 0);
}

// Unsolicited time codes, events and status changes are fed in as direct callbacks, and the lines
// they cause are compared after each step.
TEST(DeckHandler, EventsStatusAndTimecode)
{
    Rig rig;
    // Timecode updates need an open connection.
    rig.h.callbackTimecodeUpdate(0x01020304);
    EXPECT_TRUE(rig.take().empty());
    CTimeCode t;
    EXPECT_EQ(rig.h.getDeckTimeCode(t), Errors::GeneralFailure);
    ASSERT_TRUE(rig.h.openConnectionToDeck(Vyn::Util::tcf25));
    rig.h.callbackTimecodeUpdate(0x01020304);
    rig.h.callbackTimecodeUpdate(0x0102031A); // a frame nibble above 9: no time code
    // An invalid update is still signalled, as a default time code, so a listener has to expect
    // one without a valid format.
    EXPECT_EQ(rig.take(), (Lines{"timecode 01:02:03:04", "timecode " + CTimeCode().ToString()}));
    rig.device->deck.timecodeBcd = 0x10203040;
    EXPECT_EQ(rig.h.getDeckTimeCode(t), Errors::NoError);
    EXPECT_EQ(t.format, Vyn::Util::tcf25);
    // The seconds byte is 0x0A, whose low nibble is no decimal digit. The direct query answers
    // this with an error, where the update callback above passes on an empty time code.
    rig.device->deck.timecodeBcd = 0x00000A00;
    EXPECT_EQ(rig.h.getDeckTimeCode(t), Errors::TimecodeControl);

    const struct {
        const char* event;
        const char* error;
        Lines lines;
    } events[] = {
        {"pfee", "noer", {"inPointReached"}},
        {"pfce", "noer", {"serialTimecodeValid"}},
        {"exce", "noer", {"operationComplete"}},
        {"ccev", "noer", {"operationComplete"}},
        {"abte", "nvfc", {"deckAbort 30"}},
        {"abte", "qqqq", {"deckAbort 25"}},
        {"abte", "uaer", {"deckAbort 0"}}, // the handler's last deck error
        {"wxyz", "eter", {}},
    };
    // The rows share one rig, so order matters. The "uaer" row reports 0 although two earlier rows
    // carried errors, which shows that errors arriving with abort events do not become the last
    // deck error.
    for (const auto& e : events) {
        rig.h.callbackDeckControlEventReceived(fourCC(*reinterpret_cast<const char(*)[5]>(e.event)),
                                               fourCC(*reinterpret_cast<const char(*)[5]>(e.error)));
        EXPECT_EQ(rig.take(), e.lines) << e.event << " " << e.error;
    }
    // The first argument holds the flags and the second the mask of what changed. A change in
    // either of the low two bits sends both current values: flags 3 with mask 2 gives "status 11",
    // although bit 0 is not in the mask.
    rig.h.callbackDeckControlStatusChanged(1, 1);
    rig.h.callbackDeckControlStatusChanged(2, 4); // mask without bits 0 and 1
    rig.h.callbackDeckControlStatusChanged(3, 2);
    EXPECT_EQ(rig.take(), (Lines{"status 10", "status 11"}));
}

// Flags of 2 leave bit 0 clear, so the deck never counts as connected and the whole timeout is
// used up.
TEST(DeckHandler, DeckConnectedPollsInSteps)
{
    Rig rig;
    rig.device->deck.flags = 2;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(rig.h.isDeckConnected(250));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // Only a lower bound is checked, since a busy machine may take longer. The steady clock is not
    // affected by changes to the system time.
    EXPECT_GE(ms, 250);
    EXPECT_EQ(rig.device->deck.stateReads, 4); // at 0, 100, 200 and 250 ms
    rig.device->deck.flags = 1;
    // A timeout of 0 still reads the state once. With flag 1 alone the deck is connected but not
    // controllable.
    EXPECT_TRUE(rig.h.isDeckConnected(0));
    EXPECT_FALSE(rig.h.isDeckControllable());
    rig.device->deck.flags = 3;
    EXPECT_TRUE(rig.h.isDeckControllable());
}

TEST(DeckHandler, CaptureOfOneClip)
{
    Rig rig;
    auto clip = tapeClip(L"R1", L"01:00:00:00", 25);
    CaptureParameters p;
    p.inPoint = CTimeCode::FromNumbers(Vyn::Util::tcf25, 1, 0, 0, 0);
    // The out point is the last frame captured, not the one after it: frames 0 to 24 make the 25
    // frames of the clip.
    p.outPoint = CTimeCode::FromNumbers(Vyn::Util::tcf25, 1, 0, 0, 24);
    p.preroll = 5;
    p.captureOffset = -3;
    int64_t progress = -1;
    rig.h.captureProgress.connect([&](std::shared_ptr<Clip>, int, int, int64_t f) { progress = f; });
    EXPECT_EQ(rig.h.startCapture(p, clip, false, true), Errors::NoError);
    // The progress signal carries the frames still to capture, so at the start it is the clip's
    // full length.
    EXPECT_EQ(progress, 25);
    // The deck gets twice the capture offset given in the parameters, -3 becoming -6. The export
    // offset is doubled too. Preroll and offset have to be set before the start command.
    EXPECT_EQ(rig.device->deck.calls,
              (Lines{"Open 25000/1000", "SetPreroll 5", "SetCaptureOffset -6", "StartCapture 01:00:00:00 01:00:00:24"}));
    EXPECT_EQ(rig.lines, (Lines{"captureStarting 01:00:00:00"}));
    // The deck's error is the answer; a point without format never reaches the deck.
    rig.device->deck.captureError = fourCC("mier");
    EXPECT_EQ(rig.h.startCapture(p, clip, false, false), Errors::TimecodeControl);
    rig.device->deck.calls.clear();
    // The frame nibble 0xF is no decimal digit, so the result has no format. The capture is
    // refused before the connection is opened, which is why the cleared log stays empty.
    p.outPoint = CTimeCode::FromSerialBCD(Vyn::Util::tcf25, 0x0000000F);
    EXPECT_EQ(rig.h.startCapture(p, clip, false, false), Errors::TimecodeControl);
    EXPECT_TRUE(rig.device->deck.calls.empty());
    // Not under VTR control: refused.
    rig.device->deck.mode = fourCC("ntop");
    EXPECT_EQ(rig.h.startCapture(p, clip, false, false), Errors::GeneralFailure);
}

// The prepare signal is sent only once the deck has accepted the export, so a deck error leaves no
// line behind.
TEST(DeckHandler, ExportToTape)
{
    const struct {
        const char* what;
        const char* mode;
        const char* error;
        Errors::Error result;
        bool prepared;
    } rows[] = {
        {"clean start", "vtrc", "noer", 0, true},
        {"deck error", "vtrc", "nter", 29, false},
        {"not under VTR control", "ntop", "noer", 1, false},
    };
    for (const auto& r : rows) {
        Rig rig;
        rig.device->deck.mode = fourCC(*reinterpret_cast<const char(*)[5]>(r.mode));
        rig.device->deck.exportError = fourCC(*reinterpret_cast<const char(*)[5]>(r.error));
        ExportToTapeParameters p;
        p.inPoint = CTimeCode::FromNumbers(Vyn::Util::tcf25, 10, 0, 0, 0);
        p.outPoint = CTimeCode::FromNumbers(Vyn::Util::tcf25, 10, 0, 10, 0);
        p.preroll = 3;
        p.exportMode = 7;
        p.exportOffset = 2;
        EXPECT_EQ(rig.h.startExportToTape(p, false), r.result) << r.what;
        EXPECT_EQ(rig.lines, r.prepared ? Lines{"prepareExport"} : Lines{}) << r.what;
        // The refused row is left out, as the commands below are expected only when the export
        // gets as far as the deck.
        if (r.result != Errors::GeneralFailure)
            EXPECT_EQ(rig.device->deck.calls, (Lines{"Open 25000/1000", "SetPreroll 3", "SetExportOffset 4",
                                                     "StartExport 10:00:00:00 10:00:10:00 7"}))
                << r.what;
    }
}

// A clip is done when both the deck has completed and the writing has finished, in either order.
// The first clip takes one order and the second the other.
TEST(DeckBatch, TwoClipsOnOneReelWithHandlesInBothCompletionOrders)
{
    Rig rig;
    std::vector<std::shared_ptr<Clip>> clips{tapeClip(L"R1", L"01:00:00:00", 25), tapeClip(L"R1", L"02:00:00:00", 50)};
    std::vector<int64_t> remaining;
    rig.h.captureProgress.connect([&](std::shared_ptr<Clip>, int, int, int64_t f) { remaining.push_back(f); });
    int stops = 0;
    rig.h.batch().stopRequest.connect([&](Errors::Error) { ++stops; });
    ASSERT_EQ(rig.h.startBatchCapture(clips, Vyn::Util::tcf25, 4, 1, 5, false), Errors::NoError);
    // The 5 handle frames widen the clip on both sides. In moves from 01:00:00:00 to 00:59:59:20,
    // out from 01:00:00:24 to 01:00:01:04, and the length grows from 25 to 35 frames, shown as
    // 00:00:01:10.
    EXPECT_EQ(rig.take(), (Lines{"deck StartCapture 00:59:59:20 01:00:01:04", "insertTape R1 first",
                                 "points 00:59:59:20 01:00:01:04 00:00:01:10", "captureStarting 00:59:59:20"}));
    // With false the running batch makes the answer negative. With true the same batch does not
    // count against it.
    EXPECT_FALSE(rig.h.noBatchOperationInProgress(false));
    EXPECT_TRUE(rig.h.noBatchOperationInProgress(true));
    int index = -1, count = -1;
    EXPECT_TRUE(rig.h.batch().getIndex(index, count));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(count, 2);
    // The deck completes before the writing ends: one stop, then the next clip after the writing.
    rig.h.clipWritingStarted();
    rig.event("ccev");
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(rig.take(), (Lines{"operationComplete"})); // the handler's stopRecord
    rig.h.clipWritingFinished(Errors::NoError);
    // No insertTape line comes here, because the second clip is on the reel that is already in the
    // deck. Its 50 frames plus two handles of 5 make 60, or 00:00:02:10.
    EXPECT_EQ(rig.take(), (Lines{"deck StartCapture 01:59:59:20 02:00:02:04", "points 01:59:59:20 02:00:02:04 00:00:02:10",
                                 "captureStarting 01:59:59:20"}));
    // The writing ends first: the batch waits for the deck.
    rig.h.clipWritingStarted();
    rig.h.clipWritingFinished(Errors::NoError);
    EXPECT_TRUE(rig.take().empty());
    EXPECT_TRUE(rig.h.batch().isActive());
    rig.event("ccev");
    EXPECT_EQ(rig.take(), (Lines{"finished 0"}));
    // The count stays at 1, since the writing had already ended when the deck completed the second
    // clip and there was nothing left to stop.
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(rig.h.batch().isActive());
    // Frames left before each clip, without the handles: 25 + 50 = 75, then 50.
    EXPECT_EQ(remaining, (std::vector<int64_t>{75, 50}));
    EXPECT_EQ(rig.device->deck.calls.size(), 0u);
}

TEST(DeckBatch, ReelsAndTheirAnswers)
{
    {
        // Clips on two reels: asked for each reel, the second time as not the first.
        Rig rig;
        rig.h.startBatchCapture({tapeClip(L"A", L"01:00:00:00", 25), tapeClip(L"B", L"01:00:00:00", 25)},
                                Vyn::Util::tcf25, 0, 0, 0, false);
        rig.h.clipWritingStarted();
        rig.h.clipWritingFinished(Errors::NoError);
        rig.event("ccev");
        // Both clips' lines are taken at once and counted, as the test is about which questions
        // were asked and not about the full sequence.
        const Lines lines = rig.take();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "insertTape A first"), 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "insertTape B next"), 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "points 01:00:00:00 01:00:00:24 00:00:01:00"), 2);
    }
    {
        // A refused tape ends the batch with 21 before the deck is asked.
        Rig rig;
        rig.tapeAnswer = false;
        rig.h.startBatchCapture({tapeClip(L"A", L"01:00:00:00", 25)}, Vyn::Util::tcf25, 0, 0, 0, false);
        EXPECT_EQ(rig.take(), (Lines{"insertTape A first", "finished 21"}));
    }
    {
        // Nobody answers: also 21. A clip without a reel name still asks once.
        auto device = std::make_shared<DeckDevice>();
        // A bare handler is used because Rig always connects a tape slot. With no slot to answer,
        // the question counts as refused.
        DeviceHandler h(device);
        std::vector<Errors::Error> finished;
        h.batch().finished.connect([&](Errors::Error e) { finished.push_back(e); });
        h.startBatchCapture({tapeClip(nullptr, L"01:00:00:00", 25)}, Vyn::Util::tcf25, 0, 0, 0, false);
        EXPECT_EQ(finished, (std::vector<Errors::Error>{Errors::UserAbort}));
        EXPECT_TRUE(device->deck.calls.empty());
    }
}

// Some deck errors leave the choice to the user, where 0 aborts, 1 retries and 2 skips to the next
// clip. The others end the batch at once with their mapped number.
TEST(DeckBatch, DeckErrorsAndTheUsersAnswers)
{
    const struct {
        const char* what;
        const char* abortError; // 'abte' during writing
        int reply;              // -1: no answer expected
        Lines after;            // after the writing ended and the reply
    } rows[] = {
        {"eter, retry", "eter", 1,
         {"deck StartCapture 01:00:00:00 01:00:00:24", "askUser 26", "captureStarting 01:00:00:00"}},
        {"eter, skip", "eter", 2,
         {"deck StartCapture 02:00:00:00 02:00:00:24", "askUser 26", "points 02:00:00:00 02:00:00:24 00:00:01:00",
          "captureStarting 02:00:00:00"}},
        {"eter, abort", "eter", 0, {"askUser 26", "finished 21"}},
        {"mier asks", "mier", 0, {"askUser 27", "finished 21"}},
        {"nvfc asks", "nvfc", 0, {"askUser 30", "finished 21"}},
        {"nter ends the batch", "nter", -1, {"finished 29"}},
        {"unknown error ends with 25", "wxyz", -1, {"finished 25"}},
    };
    for (const auto& r : rows) {
        Rig rig;
        rig.h.startBatchCapture({tapeClip(L"A", L"01:00:00:00", 25), tapeClip(L"A", L"02:00:00:00", 25)},
                                Vyn::Util::tcf25, 0, 0, 0, false);
        rig.take();
        rig.h.clipWritingStarted();
        rig.h.callbackDeckControlEventReceived(fourCC("abte"), fourCC(*reinterpret_cast<const char(*)[5]>(r.abortError)));
        // The abort alone does not settle the clip. The batch waits in this state until the
        // writing has finished, and only then asks or ends.
        EXPECT_EQ(rig.h.batch().state(), BatchCaptureState::Aborting) << r.what;
        rig.take(); // deckAbort and the handler's stop
        rig.h.clipWritingFinished(Errors::NoError);
        // Rows with -1 end by themselves, so no reply is sent to them.
        if (r.reply >= 0)
            rig.h.retryBatchCapture(r.reply);
        EXPECT_EQ(rig.take(), r.after) << r.what;
    }
}

TEST(DeckBatch, RefusedStartsAndOddOrders)
{
    {
        Rig rig;
        rig.h.startRecord(nullptr, false); // a live recording runs
        EXPECT_EQ(rig.h.startBatchCapture({tapeClip(L"A", L"01:00:00:00", 25)}, Vyn::Util::tcf25, 0, 0, 0, false),
                  Errors::GeneralFailure);
        // The recording has to end first, so that the next refusal can only come from the deck
        // mode.
        rig.h.stopRecord(Errors::NoError);
        rig.device->deck.mode = fourCC("ntop");
        EXPECT_EQ(rig.h.startBatchCapture({tapeClip(L"A", L"01:00:00:00", 25)}, Vyn::Util::tcf25, 0, 0, 0, false),
                  Errors::GeneralFailure);
        rig.device->deck.mode = fourCC("vtrc");
        rig.take();
        EXPECT_EQ(rig.h.startBatchCapture({tapeClip(L"A", L"01:00:00:00", 25)}, Vyn::Util::tcf25, 0, 0, 0, false),
                  Errors::NoError);
        EXPECT_EQ(rig.h.startBatchCapture({tapeClip(L"A", L"01:00:00:00", 25)}, Vyn::Util::tcf25, 0, 0, 0, false),
                  Errors::GeneralFailure); // one batch at a time
    }
    {
        Rig rig;
        rig.device->deck.captureError = fourCC("nter");
        rig.h.startBatchCapture({tapeClip(L"A", L"01:00:00:00", 25)}, Vyn::Util::tcf25, 0, 0, 0, false);
        // Only the last line is checked, because the tape question, the points and the start
        // command come before the deck's refusal.
        EXPECT_EQ(rig.take().back(), "finished 29");
    }
    {
        // The deck completes a clip the node never started writing: 27 asks the user.
        Rig rig;
        rig.h.startBatchCapture({tapeClip(L"A", L"01:00:00:00", 25)}, Vyn::Util::tcf25, 0, 0, 0, false);
        rig.take();
        // No clipWritingStarted came before this, so there is no written clip to wait for and the
        // question follows directly. It is marked "last" because the batch has no further clip.
        rig.event("ccev");
        EXPECT_EQ(rig.take(), (Lines{"operationComplete", "askUser 27 last"}));
        rig.h.retryBatchCapture(0);
        EXPECT_EQ(rig.take(), (Lines{"finished 21"}));
    }
    {
        // A write failure ends the batch with its error; a dropped frame with abort-on-drop asks.
        Rig rig;
        rig.h.startBatchCapture({tapeClip(L"A", L"01:00:00:00", 25)}, Vyn::Util::tcf25, 0, 0, 0, true);
        rig.take();
        rig.h.clipWritingStarted();
        // With abort-on-drop set, a dropped frame aborts the deck and asks straight away, without
        // waiting for clipWritingFinished.
        rig.h.onFrameDropped();
        EXPECT_EQ(rig.take(), (Lines{"deck Abort", "askUser 24 last"}));
        rig.h.retryBatchCapture(2);
        // Skipping the last clip leaves nothing to do, so the batch ends without an error.
        EXPECT_EQ(rig.take(), (Lines{"finished 0"}));
        // The same rig is used again: once a batch has finished, a new one can start on the same
        // handler.
        rig.h.startBatchCapture({tapeClip(L"A", L"01:00:00:00", 25)}, Vyn::Util::tcf25, 0, 0, 0, false);
        rig.take();
        rig.h.clipWritingStarted();
        // The failure comes from the writing and not from the deck, and the user is not asked.
        rig.h.clipWritingFinished(Errors::DiskFull);
        EXPECT_EQ(rig.take(), (Lines{"finished 22"}));
    }
}
