// The disk recorder model and the time code and duration models against the simulated switcher,
// every timer on a hand-moved clock.
#include "SidebarModelQuadrel.h"
#include "SidebarModelTimecode.h"
#include "timepalettes_support.h"

#include <QStringList>

namespace {

using tp::be16;
using tp::waitUntil;

QString tc(const Timecode& t) { return t.asTimecodeString(); }

// Every signal of a recorder model as one line of text, in arrival order.
struct QuadrelLog {
    // The lambdas are connected without a context object and so run directly inside each emit,
    // which makes the order of the lines the order of the signals. Create the log before flush(),
    // or the start of the replay is lost.
    explicit QuadrelLog(SidebarModelQuadrel* m)
    {
        using M = SidebarModelQuadrel;
        QObject::connect(m, &M::playerControllableChanged, [this](bool b) { add("controllable", b); });
        QObject::connect(m, &M::connectionStatusChanged, [this](uint32_t s) { add("connection", code(s)); });
        QObject::connect(m, &M::remoteAccessEnabledChanged, [this](bool b) { add("remote", b); });
        QObject::connect(m, &M::clipListChanged, [this](const QList<M::ClipInfo>& l) {
            QStringList names;
            // Name and duration go in through one arg() call, so a name that contains a marker
            // such as %3 is not itself replaced. A list of one clip reads "clips 0 Clip 1
            // 00:10:00:00": id, name, duration.
            for (const M::ClipInfo& c : l)
                names << QStringLiteral("%1 %2 %3").arg(c.clipId).arg(c.name, tc(c.duration));
            add("clips", names.join(QStringLiteral(", ")));
        });
        QObject::connect(m, &M::playerStateChanged, [this](uint32_t s) { add("state", code(s)); });
        QObject::connect(m, &M::activeStorageMediaChanged, [this](int32_t i) { add("disk", i); });
        QObject::connect(m, &M::currentClipChanged, [this](const M::ClipInfo& c) { add("current", c.clipId); });
        QObject::connect(m, &M::currentClipTimeChanged,
                         [this](Timecode e, Timecode r) { add("clip time", tc(e) + " " + tc(r)); });
        QObject::connect(m, &M::recordTimeChanged,
                         [this](Timecode e, Timecode r) { add("record time", tc(e) + " " + tc(r)); });
        QObject::connect(m, &M::shuttleSpeedChanged, [this](int s) { add("shuttle", s); });
        QObject::connect(m, &M::loopedPlaybackChanged, [this](bool b) { add("loop", b); });
        QObject::connect(m, &M::singleClipPlaybackChanged, [this](bool b) { add("single", b); });
        QObject::connect(m, &M::clipInfoChanged, [this](const M::ClipInfo& c) { add("clip info", c.clipId); });
        QObject::connect(m, &M::nameChanged, [this](const QString& n) { add("name", n); });
        QObject::connect(m, &M::programTalliedChanged, [this](bool b) { add("program", b); });
        QObject::connect(m, &M::previewTalliedChanged, [this](bool b) { add("preview", b); });
    }
    // Unpacks a four-letter code from the highest byte down: 0x65736364 gives "escd". The array
    // has no terminating zero, so the length is passed along.
    static QString code(uint32_t c)
    {
        const char text[4] = {char(c >> 24), char(c >> 16), char(c >> 8), char(c)};
        return QString::fromLatin1(text, 4);
    }
    template <class T>
    void add(const char* what, const T& value)
    {
        lines << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(value);
    }
    // Being no template, this overload wins for a bool, and the line reads "loop false" where the
    // template would print a number. The QLatin1String it passes on goes to the template, so it
    // does not call itself.
    void add(const char* what, bool value) { add(what, QLatin1String(value ? "true" : "false")); }
    // Lines starting with `prefix`, in order.
    QStringList only(const QString& prefix) const { return lines.filter(QRegExp("^" + QRegExp::escape(prefix))); }
    // Compares whole lines. An empty value keeps the space after the label, so a cleared name has
    // to be looked up as "name " with that space.
    bool has(const QString& line) const { return lines.contains(line); }
    QStringList lines;
};

// The clock scope is the first member, so it is built before the connection and outlives both the
// connection and the models that the test bodies create. SetUp returns only when the deck has
// taken in the state sent to it; a failed assertion there keeps the test body from running.
class QuadrelModelSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(c.ok()) << c.error();
        deck = c.recorder(0);
        ASSERT_NE(deck, nullptr);
        c.sendDeckState();
        ASSERT_TRUE(c.deckReady(deck));
    }
    // The last "CXCP" the switcher received.
    std::vector<uint8_t> lastPlayCommand(size_t before)
    {
        // The caller must read `before` ahead of the command it sends, or a fast arrival would
        // already be counted and this wait would run out. After a failed wait with nothing
        // received, 28 zero bytes come back, so callers can index the result and fail on values.
        EXPECT_TRUE(waitUntil([&] { return c.count("CXCP") > before; }));
        auto all = c.received("CXCP");
        return all.empty() ? std::vector<uint8_t>(28) : all.back();
    }
    tp::ClockScope scope;
    tp::Connection c;
    IVynSwitcherQuadrel* deck = nullptr;
};

TEST_F(QuadrelModelSim, FlushReplaysTheRecorderInTheWrappersOrder)
{
    SidebarModelQuadrel model(deck, c.root());
    QuadrelLog log(&model);
    model.flush();
    // The single clip line is taken as the end of the replay, so once it is there the other lines
    // can be looked up without further waits.
    ASSERT_TRUE(waitUntil([&] { return !log.only("single").isEmpty(); })) << log.lines.join("\n").toStdString();
    const QStringList& l = log.lines;
    // Finds the first match and gives -1 for a missing line. As `clips` is asserted to be at least
    // 0, the chain clips < state < shuttle < loop further down also proves that each of these
    // lines exists.
    auto at = [&](const QString& line) { return l.indexOf(line); };
    // Connection, remote access and disk, each followed by the controllable state.
    ASSERT_GE(at("connection escd"), 0);
    // value() gives an empty string past the end of the list, so a missing neighbour fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(l.value(at("connection escd") + 1), "controllable true");
    EXPECT_EQ(l.value(at("remote true") + 1), "controllable true");
    EXPECT_EQ(l.value(at("disk 0") - 1), "controllable true");
    EXPECT_LT(at("connection escd"), at("remote true"));
    // The clip list with names and durations at the deck's rate, then the current clip.
    const int clips = at("clips 0 Clip 1 00:10:00:00, 1 Clip 2 00:10:00:00, 2 Clip 3 00:10:00:00");
    ASSERT_GE(clips, 0) << l.join("\n").toStdString();
    EXPECT_EQ(l.value(clips + 1), "current 0");
    // The attached input (CAM1) with its tallies, then the transport.
    EXPECT_GE(at("name CAM1"), 0);
    EXPECT_LT(at("preview false"), at("name CAM1"));
    EXPECT_LT(clips, at("state epsi"));
    EXPECT_LT(at("state epsi"), at("shuttle 100"));
    EXPECT_LT(at("shuttle 100"), at("loop false"));
    EXPECT_EQ(model.getClipCount(), 3);
    EXPECT_EQ(model.getConnectionStatus(), VynFourCC("escd"));
    EXPECT_EQ(model.getActiveDiskState(), VynFourCC("esrd"));
    EXPECT_EQ(model.clipList().at(0).duration.wholeRate(), 25u);
}

TEST_F(QuadrelModelSim, CommandsReachTheSwitcherAsPlayStatusAndSourceChanges)
{
    SidebarModelQuadrel model(deck, c.root());
    model.flush();
    ASSERT_TRUE(waitUntil([&] { return model.getClipCount() == 3; }));
    struct Case {
        const char* name;
        std::function<void()> call;
        // The mask names the fields that a command sets: 1 the state in byte 12, 2 single clip in
        // byte 13, 4 loop in byte 14, 8 the speed in bytes 16 and 17. Play is 0x09, that is state
        // 0 together with speed 100, while stop is 0x01 and leaves the speed alone.
        uint8_t mask, state, single, loop;
        int16_t speed;
    };
    const Case cases[] = {
        {"play", [&] { model.play(); }, 0x09, 0, 0, 0, 100},
        {"stop", [&] { model.stop(); }, 0x01, 1, 0, 0, 0},
        {"record", [&] { model.record(); }, 0x01, 4, 0, 0, 0},
        {"shuttle", [&] { model.setShuttleSpeed(-400); }, 0x09, 0, 0, 0, -400},
        {"loop", [&] { model.setLoopedPlayback(true); }, 0x04, 0, 0, 1, 0},
        {"single clip", [&] { model.setSingleClipPlayback(true); }, 0x02, 0, 1, 0, 0},
        {"jog", [&] { model.jog(-1); }, 0x20, 0, 0, 0, 0},
    };
    // Each round waits for its own command before the next one is called, so the newest "CXCP" is
    // sure to belong to the case being checked.
    for (const Case& k : cases) {
        const size_t before = c.count("CXCP");
        k.call();
        const std::vector<uint8_t> a = lastPlayCommand(before);
        ASSERT_EQ(a.size(), 28u) << k.name;
        EXPECT_EQ(a[8], k.mask) << k.name;
        // Bytes 10 and 11 hold the recorder's index, high byte first; this deck is recorder 0.
        EXPECT_EQ(be16(a, 10), 0) << k.name;
        // A field is compared only if its mask bit is set. For the others the table holds mere
        // fillers, such as the speed 0 in the stop case. Jog sets none of these four bits, so for
        // it only the mask and the recorder index are checked.
        if (k.mask & 1) {
            EXPECT_EQ(a[12], k.state) << k.name;
        }
        if (k.mask & 2) {
            EXPECT_EQ(a[13], k.single) << k.name;
        }
        if (k.mask & 4) {
            EXPECT_EQ(a[14], k.loop) << k.name;
        }
        if (k.mask & 8) {
            // The speed is signed on the wire: -400 travels as 0xFE70 and needs the cast to
            // int16_t to compare equal.
            EXPECT_EQ(int16_t(be16(a, 16)), k.speed) << k.name;
        }
    }
    // Choosing a clip goes out as a source change and not as a play command, so another counter is
    // watched. Byte 8 is again the mask, and the clip id in bytes 14 and 15 counts from 0: id 2 is
    // the third clip.
    const size_t sources = c.count("CXSS");
    model.setCurrentClip(2);
    ASSERT_TRUE(waitUntil([&] { return c.count("CXSS") > sources; }));
    const auto source = c.received("CXSS").back();
    EXPECT_EQ(source[8], 0x02);
    EXPECT_EQ(be16(source, 14), 2);
}

// Sends the deck's play status: state (wire value), clip and clip position.
void sendPlayStatus(tp::Connection& c, uint8_t state, uint8_t seconds, uint8_t frames = 0)
{
    // Five bytes: two for the hours, then minutes, seconds and frames. The string is built from
    // single characters because a text literal would end at its first zero byte.
    const std::string position{char(0), char(0), char(0), char(seconds), char(frames)};
    c.sim().SendAtom(sim::BuildCatalogueAtom("RXCP", {{"index", 0}, {"state", state}, {"speed", 100}},
                                             {{"position", std::string(5, '\0')}, {"clip_position", position}}));
}

void sendCurrentClip(tp::Connection& c, int16_t clip)
{
    // The clip goes through uint16_t before it is widened, so a negative id keeps its 16-bit
    // pattern: -1 becomes 0xFFFF and not a 64-bit value full of ones. The rate 25000 over 1000 is
    // 25 frames a second, and the remaining time reads 01:20:00:00.
    c.sim().SendAtom(sim::BuildCatalogueAtom("RXSS", {{"index", 0},
                                                      {"media_state", 0x1},
                                                      {"media", 0},
                                                      {"clip", uint64_t(uint16_t(clip))},
                                                      {"rate", 25000},
                                                      {"rate2", 1000}},
                                             {{"remaining", std::string{0, 1, 20, 0, 0}}}));
}

TEST_F(QuadrelModelSim, PreviousClipRestartsAfterTwoSecondsAndNextCuesTheLastFrame)
{
    // The deck's clip comes from the reports below only: an answer to the model's clip request
    // arriving late would cue the clip it asked for over the next case's report.
    c.sim().RemoveHandler(VynFourCC("CXSS"));
    SidebarModelQuadrel model(deck, c.root());
    model.flush();
    ASSERT_TRUE(waitUntil([&] { return model.getClipCount() == 3; }));
    const struct {
        int16_t clip;
        uint8_t state; // wire: 0 playing, 1 idle
        uint8_t seconds, frames;
        int expected; // clip asked for by previousClip
    } cases[] = {
        {1, 0, 1, 24, 0}, // playing, within the first two seconds: previous clip
        {1, 0, 2, 0, 1},  // playing from 2 s on: the same clip again
        {2, 1, 0, 0, 1},  // idle at the start: previous clip
        {2, 1, 0, 1, 2},  // idle anywhere else: the same clip
        {0, 0, 0, 0, 0},  // the first clip re-cues itself
    };
    // At 25 frames a second, 1 s and 24 frames is frame 49 and 2 s is frame 50, so the first two
    // cases stand right on either side of the two-second limit.
    for (const auto& k : cases) {
        sendCurrentClip(c, k.clip);
        sendPlayStatus(c, k.state, k.seconds, k.frames);
        // The clip and the play status come in two separate reports. previousClip() decides from
        // the clip, the position and the state together, so all of them must be in before the
        // call, or it would decide on values left from the case before.
        ASSERT_TRUE(waitUntil([&] {
            int64_t id = -1;
            uint16_t h;
            uint8_t m, s, f;
            uint32_t st = 0;
            return deck->GetCurrentClip(&id) == S_OK && id == k.clip && deck->GetCurrentClipTime(&h, &m, &s, &f) == S_OK &&
                   s == k.seconds && f == k.frames && deck->GetPlayerState(&st) == S_OK &&
                   st == (k.state == 0 ? VynFourCC("epsp") : VynFourCC("epsi"));
        }));
        // With the handler removed the switcher still counts the request but does not act on it.
        // The deck therefore keeps the reported clip until the next case sends its own.
        const size_t before = c.count("CXSS");
        model.previousClip();
        ASSERT_TRUE(waitUntil([&] { return c.count("CXSS") > before; }));
        EXPECT_EQ(be16(c.received("CXSS").back(), 14), k.expected) << "clip " << k.clip << " at " << int(k.seconds);
    }
    // Next from the middle clip moves on; from the last clip it cues the clip's last frame.
    sendCurrentClip(c, 1);
    // Until this report is in, the deck still has clip 0 from the last case, and the step forward
    // would ask for clip 1 instead of 2.
    ASSERT_TRUE(waitUntil([&] {
        int64_t id = -1;
        return deck->GetCurrentClip(&id) == S_OK && id == 1;
    }));
    size_t before = c.count("CXSS");
    model.nextClip();
    ASSERT_TRUE(waitUntil([&] { return c.count("CXSS") > before; }));
    EXPECT_EQ(be16(c.received("CXSS").back(), 14), 2);
    sendCurrentClip(c, 2);
    ASSERT_TRUE(waitUntil([&] {
        int64_t id = -1;
        return deck->GetCurrentClip(&id) == S_OK && id == 2;
    }));
    // The counter changes from source changes to play commands: there is no clip after id 2, so
    // the model sends a position instead of another clip.
    before = c.count("CXCP");
    model.nextClip();
    const std::vector<uint8_t> a = lastPlayCommand(before);
    // The mask 0x10 stands alone: the command sets a position on the time line and leaves state,
    // speed, loop and single clip as they are.
    EXPECT_EQ(a[8], 0x10);
    // Clip 3 starts at 00:20:00:00 on the time line; its 10-minute length ends at 00:29:59:24.
    EXPECT_EQ((std::vector<uint8_t>(a.begin() + 19, a.begin() + 23)), (std::vector<uint8_t>{0, 29, 59, 24}));
}

TEST_F(QuadrelModelSim, RecordTimeTicksPerFrameBetweenReportsAndStopsWithTheState)
{
    SidebarModelQuadrel model(deck, c.root());
    QuadrelLog log(&model);
    model.flush();
    // The replay has to be over first, so that the lines looked for below come from the reports
    // sent here.
    ASSERT_TRUE(waitUntil([&] { return !log.only("single").isEmpty(); }));
    // Recording at 00:00:10:23 on the time line.
    c.sim().SendAtom(sim::BuildCatalogueAtom("RXCP", {{"index", 0}, {"state", 4}, {"speed", 0}},
                                             {{"position", std::string{0, 0, 0, 10, 23}},
                                              {"clip_position", std::string(5, '\0')}}));
    // The time and the recording state arrive as separate queued signals: wait for both.
    ASSERT_TRUE(waitUntil([&] { return log.has("record time 00:00:10:23 01:20:00:00") && log.has("state epsr"); }))
        << log.lines.join("\n").toStdString();
    // 1000 ms over 25 frames gives 40 ms a tick.
    EXPECT_EQ(model.recordTimerInterval(), 40);
    scope.clock.advance(80);
    // 80 ms are two ticks: 10:23 goes to 10:24, and the next frame carries into 11:00. Only the
    // elapsed time is counted on; the remaining time stays at the reported 01:20:00:00.
    EXPECT_TRUE(log.has("record time 00:00:10:24 01:20:00:00"));
    EXPECT_TRUE(log.has("record time 00:00:11:00 01:20:00:00"));
    // The first replay has already logged "state epsi". Without clearing, the wait below would
    // find that old line and return before the new report is in.
    log.lines.clear();
    sendPlayStatus(c, 1, 0);
    ASSERT_TRUE(waitUntil([&] { return log.has("state epsi"); }));
    EXPECT_EQ(model.recordTimerInterval(), 0);
    const int ticks = log.only("record time").size();
    EXPECT_EQ(ticks, 0);
    // One second would hold 25 ticks of 40 ms, so an unchanged count shows that the timer has
    // really stopped.
    scope.clock.advance(1000);
    EXPECT_EQ(log.only("record time").size(), ticks);

    // The record tick runs at the whole rate, halved for interlaced video: 29.97i ticks at 15 a
    // second; a rate below one frame a second starts no tick.
    const struct {
        // The whole rate is rounded to the nearest: 30000/1001 counts as 30, halved for interlaced
        // video to 15, and 1000 / 15 gives 66 ms in whole numbers. In the same way 24 gives 41 and
        // 60 gives 16. One interlaced frame a second halves to 0 and, like the rate 0 over 0, must
        // start no timer, as there is nothing to divide by.
        uint32_t rate, scale;
        uint8_t interlaced;
        int interval;
    } rates[] = {{30000, 1001, 1, 66}, {24000, 1001, 0, 41}, {60000, 1001, 0, 16}, {1, 1, 1, 0}, {0, 0, 0, 0}};
    for (const auto& r : rates) {
        c.sim().SendAtom(sim::BuildCatalogueAtom("RXSS", {{"index", 0},
                                                          {"media_state", 0x1},
                                                          {"media", 0},
                                                          {"clip", 0},
                                                          {"rate", r.rate},
                                                          {"rate2", r.scale},
                                                          {"interlaced", r.interlaced}},
                                                 {{"remaining", std::string{0, 1, 20, 0, 0}}}));
        ASSERT_TRUE(waitUntil([&] {
            // 9 occurs in no case, so a call that left its outputs unwritten could not pass for
            // the 0 over 0 row.
            uint32_t rate = 9, scale = 9;
            bool interlaced = false;
            return deck->GetFrameRate(&rate, &scale) == S_OK && rate == r.rate && scale == r.scale &&
                   deck->IsInterlacedVideo(&interlaced) == S_OK && interlaced == bool(r.interlaced);
        })) << r.rate;
        log.lines.clear();
        c.sim().SendAtom(sim::BuildCatalogueAtom("RXCP", {{"index", 0}, {"state", 4}, {"speed", 0}},
                                                 {{"position", std::string{0, 0, 0, 10, 0}},
                                                  {"clip_position", std::string(5, '\0')}}));
        ASSERT_TRUE(waitUntil([&] { return log.has("state epsr"); })) << r.rate;
        EXPECT_EQ(model.recordTimerInterval(), r.interval) << r.rate << "/" << r.scale;
        log.lines.clear();
        // Back to idle, so that the next round meets a fresh change to recording and its timer is
        // started at the new rate.
        sendPlayStatus(c, 1, 0);
        ASSERT_TRUE(waitUntil([&] { return log.has("state epsi"); }));
    }
}

TEST_F(QuadrelModelSim, ClipTimeCarriesTheRemainingTimeAndInputZeroClearsTheTab)
{
    SidebarModelQuadrel model(deck, c.root());
    QuadrelLog log(&model);
    model.flush();
    ASSERT_TRUE(waitUntil([&] { return !log.only("single").isEmpty(); }));
    sendPlayStatus(c, 0, 12, 10);
    // The clip lasts 00:10:00:00, and 00:00:12:10 taken off leaves 00:09:47:15 at 25 frames a
    // second.
    ASSERT_TRUE(waitUntil([&] { return log.has("clip time 00:00:12:10 00:09:47:15"); }))
        << log.lines.join("\n").toStdString();
    // The replay has logged tally lines of its own, which would satisfy the two checks at the end.
    log.lines.clear();
    c.sim().SendAtom(sim::BuildCatalogueAtom("RXMS", {{"index", 0}, {"input", 0}, {"state", 2}, {"media", 2},
                                                      {"remote", 1}}));
    // Input 0 means that no input is attached. The recorder stays connected in this report; just
    // its name becomes empty and both tallies go off.
    ASSERT_TRUE(waitUntil([&] { return log.has("name "); })) << log.lines.join("\n").toStdString();
    EXPECT_TRUE(log.has("program false"));
    EXPECT_TRUE(log.has("preview false"));
}

TEST_F(QuadrelModelSim, AClipListedBeforeItsDetailsIsUpdatedWhenTheyArrive)
{
    SidebarModelQuadrel model(deck, c.root());
    QuadrelLog log(&model);
    model.flush();
    ASSERT_TRUE(waitUntil([&] { return model.getClipCount() == 3; }));
    // The clip count rises to 4 with no details for the new clip, so the model must list it at
    // once with a placeholder entry: a valid id, no name and infoAvailable false.
    c.sim().SendAtom(sim::BuildCatalogueAtom("RXCC", {{"index", 0}, {"clips", 4}}));
    ASSERT_TRUE(waitUntil([&] { return model.getClipCount() == 4; })) << log.lines.join("\n").toStdString();
    const SidebarModelQuadrel::ClipInfo pending = model.clipList().at(3);
    EXPECT_EQ(pending.clipId, 3);
    EXPECT_FALSE(pending.infoAvailable);
    EXPECT_TRUE(pending.name.isEmpty());
    // The new clip is the current one when its details arrive.
    sendCurrentClip(c, 3);
    ASSERT_TRUE(waitUntil([&] { return log.has("current 3"); }));
    // Drops the "current 3" line logged above, so that the one found below can only come from the
    // arriving details.
    log.lines.clear();
    // The end is the clip's last frame and not the one after it: from 00:30:00:00 to 00:30:04:24
    // are 125 frames, which is the duration of 5 s at 25 frames a second.
    c.sim().SendAtom(sim::BuildCatalogueAtom("RXCS", {{"index", 0}, {"clip", 3}},
                                             {{"name", "Late.mov"},
                                              {"start", std::string{0, 0, 30, 0, 0}},
                                              {"end", std::string{0, 0, 30, 4, 24}},
                                              {"duration", std::string{0, 0, 0, 5, 0}}}));
    ASSERT_TRUE(waitUntil([&] { return log.has("clip info 3"); })) << log.lines.join("\n").toStdString();
    // The order counts: the list entry is renewed first and the current clip is announced again
    // right after it. A view that shows only the current clip learns the late name from that
    // second signal.
    EXPECT_EQ(log.lines.mid(log.lines.indexOf("clip info 3"), 2), (QStringList{"clip info 3", "current 3"}));
    EXPECT_EQ(model.clipList().at(3).name, QStringLiteral("Late.mov"));
    EXPECT_EQ(tc(model.clipList().at(3).duration), QStringLiteral("00:00:05:00"));
}

TEST(QuadrelModel, UnboundReadsAsNotConnectedAndDoesNothing)
{
    SidebarModelQuadrel model(nullptr, nullptr);
    QuadrelLog log(&model);
    model.flush();
    model.play();
    model.previousClip();
    model.nextClip();
    // Signals may be queued, so the event loop gets a turn before the log is checked; otherwise an
    // empty log would prove little.
    QApplication::processEvents();
    EXPECT_TRUE(log.lines.isEmpty());
    // These are the readings without a deck: not connected, no usable disk and a frame rate of 0.
    // A caller that divides by the rate has to allow for that 0.
    EXPECT_EQ(model.getConnectionStatus(), VynFourCC("esnc"));
    EXPECT_EQ(model.getActiveDiskState(), VynFourCC("esun"));
    EXPECT_EQ(model.getVideoConfig().frameRate, 0u);
}

// ---- time code and duration models --------------------------------------------------------------

class TimecodeModelSim : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(c.ok()) << c.error(); }
    tp::ClockScope scope;
    tp::Connection c{sim::Topology::T0(2)};
};

struct TimeLog {
    // Log and model live in one thread, so the lambdas run inside the emit and a test can read
    // `shown` right after onTimecodeChanged(). The context object matters where a model outlives
    // its log, as in the duration test, which makes a new log for each round.
    explicit TimeLog(SidebarModelTimecode* m)
    {
        QObject::connect(m, &SidebarModelTimecode::timecodeChanged, &context, [this](int h, int mi, int s, int f) {
            shown << Timecode(uint16_t(h), uint8_t(mi), uint8_t(s), uint8_t(f)).asTimecodeString();
        });
        QObject::connect(m, &SidebarModelTimecode::dropFrameChanged, &context, [this](bool d) { drops << d; });
    }
    QObject context; // ends the connections with the log
    QStringList shown;
    QList<bool> drops;
};

TEST_F(TimecodeModelSim, RequestsEveryHalfSecondTicksAtTheModeRateAndAbsorbsNearReports)
{
    SidebarModelSwitcherTimecode model(c.root());
    TimeLog log(&model);
    model.flush();
    // The simulated switcher runs 1080i50: 25 frames a second, a tick every 40 ms.
    ASSERT_TRUE(waitUntil([&] { return model.frameRate() == 25; }));
    // The count is taken before the clock moves. 499 ms must bring no request and the one
    // millisecond after that exactly one, which pins the period to 500 ms.
    const size_t requests = c.count("TiRq");
    scope.clock.advance(499);
    EXPECT_EQ(c.count("TiRq"), requests);
    scope.clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return c.count("TiRq") == requests + 1; }));
    // A far report shows at once and starts the ticking.
    model.onTimecodeChanged(10, 0, 0, 0, false);
    EXPECT_EQ(log.shown.last(), "10:00:00:00");
    EXPECT_EQ(model.simulationTimer()->interval(), 40);
    scope.clock.advance(80);
    EXPECT_EQ(log.shown.mid(log.shown.size() - 2), (QStringList{"10:00:00:01", "10:00:00:02"}));
    // Ten more ticks of 40 ms take the display from frame 2 to frame 12.
    scope.clock.advance(400);
    EXPECT_EQ(log.shown.last(), "10:00:00:12");
    // A report within a second behind the display is absorbed; the display holds until the
    // ticking passes what it showed.
    const int shownCount = log.shown.size();
    model.onTimecodeChanged(10, 0, 0, 10, false);
    EXPECT_EQ(log.shown.size(), shownCount);
    // The count restarts at the reported frame 10, and these two ticks bring it to 11 and 12.
    // Neither is past the 12 on display, so nothing is emitted. The third tick reaches 13 and is
    // shown, so the display never runs backwards over a small correction.
    scope.clock.advance(80);
    EXPECT_EQ(log.shown.size(), shownCount);
    scope.clock.advance(40);
    EXPECT_EQ(log.shown.last(), "10:00:00:13");
    // A jump of more than a second, either way, shows at once.
    model.onTimecodeChanged(9, 0, 0, 0, false);
    EXPECT_EQ(log.shown.last(), "09:00:00:00");
    // From 09:00:00:00 this is 26 frames on, one more than a second holds at 25. The next report
    // is 25 frames on and therefore still absorbed.
    model.onTimecodeChanged(9, 0, 1, 1, false);
    EXPECT_EQ(log.shown.last(), "09:00:01:01");
    // Exactly one second is still near.
    model.onTimecodeChanged(9, 0, 2, 1, false);
    EXPECT_EQ(log.shown.last(), "09:00:01:01");
}

TEST_F(TimecodeModelSim, SwitcherReportsDropFrameLockAndMode)
{
    SidebarModelSwitcherTimecode model(c.root());
    TimeLog log(&model);
    QList<bool> locks;
    QList<uint32_t> modes;
    QObject::connect(&model, &SidebarModelSwitcherTimecode::timecodeLockedChanged, [&](bool l) { locks << l; });
    QObject::connect(&model, &SidebarModelSwitcherTimecode::timecodeModeChanged, [&](uint32_t m) { modes << m; });
    model.flush();
    ASSERT_TRUE(waitUntil([&] { return model.frameRate() == 25; }));
    // The switcher's own time code reaches the display.
    ASSERT_TRUE(model.setTimecode(1, 2, 3, 4));
    EXPECT_EQ(log.shown.last(), "01:02:03:04");
    ASSERT_TRUE(waitUntil([&] { return c.count("Time") >= 1; }));
    const auto set = c.received("Time").back();
    EXPECT_EQ((std::vector<uint8_t>(set.begin() + 8, set.begin() + 12)), (std::vector<uint8_t>{1, 2, 3, 4}));
    // Drop frame is reported once.
    model.onTimecodeChanged(1, 2, 3, 4, true);
    // The flag is the same as in the report before, so no second signal may follow.
    model.onTimecodeChanged(1, 2, 3, 5, true);
    EXPECT_EQ(log.drops, (QList<bool>{true}));
    // Mode: sent while unlocked, not while locked.
    model.setTimecodeMode(VynFourCC("tmtd"));
    // Only the last entry is compared, as flush() may have reported an earlier mode.
    ASSERT_TRUE(waitUntil([&] { return !modes.isEmpty() && modes.last() == VynFourCC("tmtd"); }));
    // The lock flag is byte 8, the first one after the eight-byte header. The model has to learn
    // of the lock from the switcher before the refusals below can be tested.
    sim::Bytes lock = sim::MakeAtom("TcLk", 12);
    lock[8] = 1;
    c.sim().SendAtom(lock);
    ASSERT_TRUE(waitUntil([&] { return model.isTimecodeLocked(); }));
    EXPECT_EQ(locks.last(), true);
    // Both counts are read after the lock has arrived, so any increase would come from the two
    // refused calls.
    const size_t modeCommands = c.count("CTCC");
    const size_t timeCommands = c.count("Time");
    model.setTimecodeMode(VynFourCC("tmfr"));
    EXPECT_FALSE(model.setTimecode(5, 0, 0, 0));
    QApplication::processEvents();
    EXPECT_EQ(c.count("CTCC"), modeCommands);
    EXPECT_EQ(c.count("Time"), timeCommands);
    // The refused 05:00:00:00 must not show. The earlier report of 01:02:03:05 was one frame off
    // and was absorbed, and the clock has not moved since, so the time that was set still stands.
    EXPECT_EQ(log.shown.last(), "01:02:03:04");
}

TEST_F(TimecodeModelSim, TickingCarriesPastADayAndTheRequestTimerStartsOnce)
{
    SidebarModelSwitcherTimecode model(c.root());
    TimeLog log(&model);
    model.flush();
    ASSERT_TRUE(waitUntil([&] { return model.frameRate() == 25; }));
    // The clock scope hands out hand-moved timers, and the cast gives access to their count of
    // starts. flush() has started this one already; a second start would push the next request
    // back by up to half a second, so setRunning(true) must leave a running timer alone.
    auto* timer = static_cast<SidebarManualClock::Timer*>(model.requestTimer());
    EXPECT_EQ(timer->starts(), 1);
    model.setRunning(true);
    EXPECT_EQ(timer->starts(), 1);
    model.onTimecodeChanged(23, 59, 59, 24, false);
    scope.clock.advance(40);
    // The hours do not wrap to 0 at midnight: one frame after 23:59:59:24 the display reads
    // 24:00:00:00.
    EXPECT_EQ(log.shown.last(), "24:00:00:00");
    // Stopping ends both timers; the last time stays.
    model.setRunning(false);
    EXPECT_FALSE(model.requestTimer()->isActive());
    EXPECT_FALSE(model.simulationTimer()->isActive());
    const size_t requests = c.count("TiRq");
    // Two seconds would hold four requests and 50 ticks, yet neither the count nor the display may
    // change.
    scope.clock.advance(2000);
    EXPECT_EQ(c.count("TiRq"), requests);
    EXPECT_EQ(log.shown.last(), "24:00:00:00");
}

// The recording and streaming durations on the recording model: requested every 500 ms only
// while running, far reports shown, a small step back ignored, zero taken at once.
TEST(DurationModelSim, RecordingAndStreamingDurationsRequestWhileRunning)
{
    tp::ClockScope scope;
    tp::Connection c{sim::Topology::Large(true)};
    ASSERT_TRUE(c.ok()) << c.error();
    IVynSwitcherRecordAV* recorder = nullptr;
    IVynSwitcherStreamRTMP* streamer = nullptr;
    // Each successful QueryInterface hands over a reference, which is given back by the Release
    // calls at the end of the test.
    ASSERT_EQ(c.root()->QueryInterface(IID_IVynSwitcherRecordAV, reinterpret_cast<LPVOID*>(&recorder)), S_OK);
    ASSERT_EQ(c.root()->QueryInterface(IID_IVynSwitcherStreamRTMP, reinterpret_cast<LPVOID*>(&streamer)), S_OK);
    // The recorder answers duration requests only while it records.
    c.sim().SendAtom(sim::BuildCatalogueAtom("RTMS", {{"status", 1}, {"available", 3600}}));
    // S_FALSE is the answer of a recorder that is already recording, so the call serves to find
    // out whether the status sent above has arrived.
    ASSERT_TRUE(waitUntil([&] { return recorder->StartRecording() == S_FALSE; }));
    {
        // The inner block ends both models before the interfaces that they were given are
        // released.
        SidebarModelRecordingDuration recording(c.root(), recorder);
        SidebarModelStreamingDuration streaming(c.root(), streamer);
        const struct {
            SidebarModelTimecode* model;
            const char* request;
            const char* report;
        } cases[] = {{&recording, "RMDR", "RTMR"}, {&streaming, "SRDR", "SRST"}};
        for (const auto& k : cases) {
            TimeLog log(k.model);
            k.model->flush();
            ASSERT_TRUE(waitUntil([&] { return k.model->frameRate() > 0; })) << k.request;
            // Five characters with a closing zero, the same form as the four-letter literals
            // passed to VynFourCC elsewhere.
            const char code[5] = {k.request[0], k.request[1], k.request[2], k.request[3], 0};
            auto requests = [&] { return c.sim().atomCount(VynFourCC(code)); };
            const size_t idle = requests();
            // A second would hold two requests, so an unchanged count shows that flush() alone
            // does not start them; setRunning(true) does.
            scope.clock.advance(1000);
            QApplication::processEvents();
            EXPECT_EQ(requests(), idle) << k.request;
            k.model->setRunning(true);
            scope.clock.advance(500);
            EXPECT_TRUE(waitUntil([&] { return requests() == idle + 1; })) << k.request;
            // The recorder's own answer to the request goes out before the reports below.
            ASSERT_TRUE(c.sim().WaitForHandlers(std::chrono::seconds(60))) << k.request;
            auto report = [&](uint8_t h, uint8_t m, uint8_t s, uint8_t f) {
                c.sim().SendAtom(sim::BuildCatalogueAtom(k.report, {{"hours", h}, {"minutes", m}, {"seconds", s},
                                                                    {"frames", f}}));
            };
            report(0, 5, 0, 0);
            ASSERT_TRUE(waitUntil([&] { return !log.shown.isEmpty() && log.shown.last() == "00:05:00:00"; }))
                << k.request;
            report(0, 4, 59, 20);
            report(0, 0, 0, 0);
            // Reports are taken in the order sent. Once the zero is shown, the small step back
            // before it has been handled as well, and only then does its absence from the log mean
            // that it was ignored.
            ASSERT_TRUE(waitUntil([&] { return log.shown.last() == "00:00:00:00"; })) << k.request;
            EXPECT_FALSE(log.shown.contains("00:04:59:20")) << k.request;
            k.model->setRunning(false);
            // The new baseline is read after the stop, and the second that follows must add
            // nothing to it.
            const size_t stopped = requests();
            scope.clock.advance(1000);
            QApplication::processEvents();
            EXPECT_EQ(requests(), stopped) << k.request;
        }
    }
    recorder->Release();
    streamer->Release();
}

TEST(DurationModel, RunningIgnoresSmallStepsBackButTakesZero)
{
    tp::ClockScope scope;
    // Neither a switcher nor a recorder is bound: the reports are passed in by direct calls, so
    // the rules can be checked without any waiting.
    SidebarModelRecordingDuration model(nullptr, nullptr);
    TimeLog log(&model);
    model.onVideoModeChanged(VynFourCC("Hp25")); // not in the table: nothing changes
    EXPECT_EQ(model.frameRate(), 0);
    model.setRunning(true);
    model.onTimecodeChanged(0, 5, 0, 0, false);
    EXPECT_EQ(log.shown.last(), "00:05:00:00");
    // Less than a second back while running is taken as jitter, and the display holds. Zero is
    // further back and means a new start, so it is shown at once.
    model.onTimecodeChanged(0, 4, 59, 20, false);
    EXPECT_EQ(log.shown.last(), "00:05:00:00");
    model.onTimecodeChanged(0, 0, 0, 0, false);
    EXPECT_EQ(log.shown.last(), "00:00:00:00");
    model.setRunning(false);
    // Once stopped, the later and smaller time is shown, so the last report stands.
    model.onTimecodeChanged(0, 3, 0, 0, false);
    model.onTimecodeChanged(0, 2, 0, 0, false);
    EXPECT_EQ(log.shown.last(), "00:02:00:00");
    // Without a known frame rate nothing ticks; 1080p50 ticks every 20 ms once a report differs.
    model.setRunning(true);
    model.onTimecodeChanged(0, 2, 0, 1, false);
    EXPECT_FALSE(model.simulationTimer()->isActive());
    // The mode supplies the missing rate, and the timer starts without another report: 1000 / 50
    // gives 20 ms. The count goes on from the last report, 00:02:00:01, so a single tick gives
    // frame 2.
    model.onVideoModeChanged(VynFourCC("10p0"));
    EXPECT_EQ(model.simulationTimer()->interval(), 20);
    scope.clock.advance(20);
    EXPECT_EQ(log.shown.last(), "00:02:00:02");
}

} // namespace
