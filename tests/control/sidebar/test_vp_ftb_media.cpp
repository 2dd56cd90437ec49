// Fade to black and media players palettes against the simulated switcher.
#include "VideoPalettesTestSupport.h"

#include "SidebarControls.h"
#include "SidebarFadeToBlack.h"
#include "SidebarLabels.h"
#include "SidebarMediaPlayers.h"
#include "SidebarView.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace vp;

namespace {

using Blocks = std::vector<COMPtr<IVynSwitcherMixEffectBlock>>;

// Runs the fade to black and media player palettes against a simulated switcher. The fade tests
// run once per audio mixer kind, as picked by this parameter, and cover the rate, the audio switch
// and typing that is interrupted by a report. The media tests cover the list of clips and stills,
// its delayed rebuild and the transport buttons. In both, a control or a report starts the action,
// the switcher's own objects are polled for the result, and the recorded commands show what was
// sent. Where nothing may be sent, a wait or a later marker command comes before the check.
struct FadeCase {
    const char* name;
    bool classic;
};

// Builds two mix effect blocks and exactly one of the two audio mixers, so each test shows that
// the palette copes with the mixer that is there and does not need the other.
class FadeToBlack : public ::testing::TestWithParam<FadeCase> {
protected:
    void SetUp() override
    {
        Layout l;
        l.blocks = 2;
        l.classicAudio = GetParam().classic;
        l.veltrixAudio = !GetParam().classic;
        conn = std::make_unique<Connection>(topology(l));
        ASSERT_TRUE(conn->ok()) << conn->error();
        blocks = conn->objects<IVynSwitcherMixEffectBlockIterator, IVynSwitcherMixEffectBlock>(
            IID_IVynSwitcherMixEffectBlockIterator);
        ASSERT_EQ(blocks.size(), 2u);
        // setModels() takes plain QObject pointers, so a second list is kept beside the typed one,
        // in the same order: index 0 is the first block in both.
        QList<QObject*> list;
        for (auto& b : blocks) {
            models << new SidebarModelFadeToBlack(b.get(), conn->root());
            list << models.last();
        }
        palette = std::make_unique<SidebarWidgetFadeToBlack>();
        palette->setModels(list);
        palette->setActiveModel(0);
        // No model is flushed here; selecting block 0 is enough to bring its rate of 25 into the
        // entry.
        ASSERT_TRUE(waitUntil([&] { return palette->rateEdit()->frames() == 25; }));
    }
    void TearDown() override
    {
        palette.reset();
        qDeleteAll(models);
        models.clear();
        blocks.clear();
        conn.reset();
    }
    // Asks the mixer itself and not the palette. A mixer that cannot be queried or read counts as
    // not following, so a wait for true cannot end on a failed call.
    bool follows()
    {
        bool on = false;
        if (GetParam().classic) {
            COMPtr<IVynSwitcherAudioMixer> m;
            return m.queryFrom(conn->root(), IID_IVynSwitcherAudioMixer) &&
                   m->GetProgramOutFollowFadeToBlack(&on) == S_OK && on;
        }
        COMPtr<IVynSwitcherVeltrixAudioMixer> m;
        return m.queryFrom(conn->root(), IID_IVynSwitcherVeltrixAudioMixer) &&
               m->GetMasterOutFollowFadeToBlack(&on) == S_OK && on;
    }
    uint32_t rate(int b)
    {
        uint32_t r = 0;
        blocks[size_t(b)]->GetFadeToBlackRate(&r);
        return r;
    }

    std::unique_ptr<Connection> conn;
    Blocks blocks;
    QList<SidebarModelFadeToBlack*> models;
    std::unique_ptr<SidebarWidgetFadeToBlack> palette;
};

} // namespace

TEST_P(FadeToBlack, AudioFollowVideoIsLiveOnlyForTheFirstBlockAndSetsWhicheverMixerExists)
{
    // The models must find the mixer without being told which one it is.
    EXPECT_EQ(models[0]->hasClassicMixer(), GetParam().classic);
    EXPECT_EQ(models[0]->hasVeltrixMixer(), !GetParam().classic);
    ASSERT_TRUE(palette->audioFollows()->isEnabled());
    EXPECT_FALSE(palette->audioFollows()->isChecked());
    conn->mark();
    palette->audioFollows()->click();
    // Each mixer has its own command for the same switch, and the other mixer's command must stay
    // unsent.
    ASSERT_TRUE(conn->waitSent(GetParam().classic ? "CAMM" : "CFMP"));
    for (const sim::DecodedAtom& a : conn->sent(GetParam().classic ? "CAMM" : "CFMP"))
        EXPECT_EQ(a.get("follow_ftb"), 1u);
    EXPECT_TRUE(conn->sent(GetParam().classic ? "CFMP" : "CAMM").empty());
    ASSERT_TRUE(waitUntil([&] { return follows(); }));
    EXPECT_TRUE(waitUntil([&] { return palette->audioFollows()->isChecked(); }));

    // The second block: disabled and unchecked although audio follows video.
    palette->setActiveModel(1);
    // Nothing is expected to arrive for the second block, so the test waits a fixed time. The
    // mixer still follows afterwards: choosing a block changes what is shown and not what is set.
    settle(50);
    EXPECT_FALSE(palette->audioFollows()->isEnabled());
    EXPECT_FALSE(palette->audioFollows()->isChecked());
    EXPECT_TRUE(follows());
}

TEST_P(FadeToBlack, RateGoesToTheSelectedBlockAndARefusedRateIsNotShown)
{
    conn->mark();
    palette->rateEdit()->userSetFrames(40);
    ASSERT_TRUE(waitUntil([&] { return rate(0) == 40; }));
    EXPECT_TRUE(waitUntil([&] { return palette->rateEdit()->frames() == 40; }));
    // The other block keeps its starting rate, so the command went to the selected block alone.
    EXPECT_EQ(rate(1), 25u);

    palette->setActiveModel(1);
    ASSERT_TRUE(waitUntil([&] { return palette->rateEdit()->frames() == 25; }));
    palette->rateEdit()->userSetFrames(12);
    ASSERT_TRUE(waitUntil([&] { return rate(1) == 12; }));
    EXPECT_EQ(rate(0), 40u);

    conn->mark();
    // 256 frames is refused without a command. The entry must fall back to 12, the last rate
    // reported for the selected block.
    palette->rateEdit()->userSetFrames(256);
    settle();
    EXPECT_TRUE(conn->sent("FtbC").empty());
    EXPECT_EQ(palette->rateEdit()->frames(), 12);
}

TEST_P(FadeToBlack, AReportShowsWithoutSendingAnything)
{
    // rateChanged stands for an edit by the user, so a reported rate must not raise it.
    QSignalSpy user(palette.get(), &SidebarWidgetFadeToBlack::rateChanged);
    conn->mark();
    conn->sim().SendAtom(sim::BuildCatalogueAtom("FtbP", {{"block", 0}, {"rate", 77}}));
    ASSERT_TRUE(waitUntil([&] { return palette->rateEdit()->frames() == 77; }));
    settle();
    EXPECT_EQ(user.count(), 0);
    EXPECT_TRUE(conn->sent("FtbC").empty());
}

// "0:16" typed and not yet committed when the switcher reports another rate for the block (as
// after a second client set it): the field keeps the typing, and Return sends 16 frames once;
// leaving the field afterwards sends nothing more.
TEST_P(FadeToBlack, ATypedRateOutlivesTheBlocksReportAndIsCommittedOnce)
{
    palette->show();
    // The entry can take keyboard focus only in an active window, and the typing must be a pending
    // edit in a focused field for this case to arise.
    QApplication::setActiveWindow(palette.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(palette.get()));
    SidebarRateEdit* edit = palette->rateEdit();
    edit->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, "0:16");
    conn->mark();
    conn->sim().SendAtom(sim::BuildCatalogueAtom("FtbP", {{"block", 0}, {"rate", 77}}));
    // frames() follows the report while text() keeps what was typed, so for a moment the two
    // differ: 77 against "0:16".
    ASSERT_TRUE(waitUntil([&] { return edit->frames() == 77; }));
    EXPECT_EQ(edit->text(), QStringLiteral("0:16")) << "the report took the typing";
    // Return commits the text, and losing the focus ends the edit a second time. The second end
    // must not send the rate again.
    QTest::keyClick(edit, Qt::Key_Return);
    edit->clearFocus();
    ASSERT_TRUE(waitUntil([&] { return rate(0) == 16; }));
    // A rate set on the second block afterwards marks the end of what the palette sent.
    ASSERT_EQ(blocks[1]->SetFadeToBlackRate(30), S_OK);
    ASSERT_TRUE(waitUntil([&] { return rate(1) == 30; }));
    const std::vector<sim::DecodedAtom> sent = conn->sent("FtbC");
    // One command from the palette and one from the marker. A repeat on leaving the field would
    // have come before the marker and made it three.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].get("block"), 0u);
    EXPECT_EQ(sent[0].get("rate"), 16u);
    EXPECT_TRUE(waitUntil([&] { return edit->frames() == 16; }));
}

// The case name becomes the suffix of the test name, so it may hold only characters that are valid
// there.
INSTANTIATE_TEST_SUITE_P(Mixers, FadeToBlack,
                         ::testing::Values(FadeCase{"classic", true}, FadeCase{"veltrix", false}),
                         [](const ::testing::TestParamInfo<FadeCase>& i) { return std::string(i.param.name); });

// ---- media players ----------------------------------------------------------------------------

namespace {

// Two players over a pool of two clips and twenty stills. A model needs the pool, its player and
// the input whose name it shows, so SetUp() collects all three before it creates the models.
struct MediaFixture : ::testing::Test {
    void SetUp() override
    {
        Layout l;
        l.players = 2;
        l.clips = 2;
        l.stills = 20;
        conn = std::make_unique<Connection>(topology(l));
        ASSERT_TRUE(conn->ok()) << conn->error();
        players = conn->objects<IVynSwitcherMediaPlayerIterator, IVynSwitcherMediaPlayer>(
            IID_IVynSwitcherMediaPlayerIterator);
        ASSERT_EQ(players.size(), 2u);
        ASSERT_TRUE(pool.queryFrom(conn->root(), IID_IVynSwitcherMediaPool));
        // The inputs with the player fill port type are taken in input order and paired with the
        // players by position: the first one names player 0, the second one player 1.
        std::vector<COMPtr<IVynSwitcherInput>> fills;
        for (auto& in : conn->inputs()) {
            uint32_t port = 0;
            if (in->GetPortType(&port) == S_OK && port == VynFourCC("mpfl"))
                fills.push_back(in);
        }
        ASSERT_EQ(fills.size(), 2u);
        for (int i = 0; i < 2; ++i)
            models << new SidebarModelMediaPlayer(i, pool.get(), players[size_t(i)].get(), fills[size_t(i)].get());
        palette = std::make_unique<SidebarWidgetMediaPlayers>();
        palette->connectToModels(models);
        for (auto* m : models)
            m->flush();
        // Each player starts on the still of its own number.
        ASSERT_TRUE(waitUntil([&] { return block(1)->mediaList()->currentIndex() == 3; }));
    }
    void TearDown() override
    {
        palette.reset();
        qDeleteAll(models);
        models.clear();
        players.clear();
        // The models were given the pool, so it is released after them and before the connection.
        pool.reset();
        conn.reset();
    }
    SidebarWidgetMediaPlayerControls* block(int i) { return palette->blocks()[i]; }
    // Reads the texts from the combo box, so a change shows here once the rebuilt list has reached
    // the palette and not when the name is reported.
    QStringList items(int i)
    {
        QStringList out;
        for (int k = 0; k < block(i)->mediaList()->count(); ++k)
            out << block(i)->mediaList()->itemText(k);
        return out;
    }
    sim::Bytes stillEntry(int index, const std::string& name, bool valid)
    {
        return sim::BuildCatalogueAtom("MPfe", {{"store", 0}, {"index", uint64_t(index)}, {"valid", valid}},
                                       {{"name", name}}, {name.size()});
    }
    // A valid clip has 10 frames, numbered 0 to 9; an invalid one has none.
    sim::Bytes clipStatus(int index, const std::string& name, bool valid)
    {
        return sim::BuildCatalogueAtom("MPCS", {{"clip", uint64_t(index)}, {"valid", valid}, {"frames", valid ? 10u : 0u}},
                                       {{"name", name}});
    }
    // Brings a player to a state in which its transport works. The clip is made valid first and
    // its name awaited in the list, then entry 0 is selected, since the transport stays disabled
    // for an invalid clip.
    void selectValidClip(int player)
    {
        conn->sim().SendAtom(clipStatus(0, "C1", true));
        ASSERT_TRUE(waitUntil([&] { return items(player).value(0) == QStringLiteral("Clip 1: C1"); }));
        block(player)->mediaList()->activated(0);
        ASSERT_TRUE(waitUntil([&] { return block(player)->playButton()->isEnabled(); }));
        // Reports sent from here on follow the switcher's report of the clip.
        ASSERT_TRUE(waitUntil([&] {
            uint32_t t = 0, i = 0;
            return players[player]->GetSource(&t, &i) == S_OK && t == kVynMediaPlayerSourceTypeClip && i == 0;
        }));
    }

    std::unique_ptr<Connection> conn;
    std::vector<COMPtr<IVynSwitcherMediaPlayer>> players;
    COMPtr<IVynSwitcherMediaPool> pool;
    QList<SidebarModelMediaPlayer*> models;
    std::unique_ptr<SidebarWidgetMediaPlayers> palette;
};

} // namespace

TEST_F(MediaFixture, ListsClipsThenStillsAndSelectingSendsTheMatchingSource)
{
    ASSERT_EQ(palette->blocks().size(), 2);
    EXPECT_EQ(palette->separatorCount(), 1);
    // Names are counted from 1 and indices from 0. Without a reported name an entry shows just its
    // kind and number.
    QStringList expected{QStringLiteral("Clip 1"), QStringLiteral("Clip 2")};
    for (int i = 1; i <= 20; ++i)
        expected << QStringLiteral("Still %1").arg(i);
    EXPECT_EQ(items(0), expected);
    EXPECT_EQ(block(0)->mediaList()->currentIndex(), 2);
    // The player's name is the input's short name, shown literally.
    EXPECT_EQ(block(0)->nameLabel()->text(), QStringLiteral("&MP1"));
    EXPECT_EQ(block(0)->nameLabel()->textFormat(), Qt::PlainText);
    // A still is selected: no transport.
    EXPECT_FALSE(block(0)->playButton()->isEnabled());

    // Entries below 2 are clips and the others are stills shifted by 2: entry 21 is still 19 and
    // entry 4 is still 2. Player 1 starts on entry 3, so each row is a change and must send one
    // command.
    struct Row {
        int entry;
        uint32_t type, index;
    } rows[] = {{2, kVynMediaPlayerSourceTypeStill, 0}, {21, kVynMediaPlayerSourceTypeStill, 19},
                {1, kVynMediaPlayerSourceTypeClip, 1}, {4, kVynMediaPlayerSourceTypeStill, 2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.entry);
        conn->mark();
        block(1)->mediaList()->activated(r.entry);
        ASSERT_TRUE(waitUntil([&] {
            uint32_t t = 0, i = 0;
            return players[1]->GetSource(&t, &i) == S_OK && t == r.type && i == r.index;
        }));
        ASSERT_EQ(conn->sent("MPSS").size(), 1u);
        EXPECT_EQ(conn->sent("MPSS")[0].get("player"), 1u);
        EXPECT_TRUE(waitUntil([&] { return block(1)->mediaList()->currentIndex() == r.entry; }));
    }
    // Out of the list: nothing.
    conn->mark();
    // The list has 22 entries, 0 to 21, so -1 and 22 are the nearest values outside it.
    models[1]->userChangedMedia(-1);
    models[1]->userChangedMedia(22);
    settle(50);
    EXPECT_TRUE(conn->sent("MPSS").empty());
}

TEST_F(MediaFixture, ABurstOfNameReportsRebuildsTheListOnceAfterTheTimer)
{
    // Let the rebuild that the flush's own name reports started run first.
    ASSERT_TRUE(waitUntil([&] { return !models[0]->listTimer()->isActive(); }));
    // Created once the timer is idle, so the rebuild left over from SetUp() is not counted.
    QSignalSpy lists(models[0], &SidebarModelMediaPlayer::mediaListChanged);
    QSignalSpy selection(models[0], &SidebarModelMediaPlayer::mediaChanged);
    std::vector<sim::Bytes> burst;
    // The names hold an ampersand and markup on purpose: both must come through the list as they
    // are.
    burst.push_back(stillEntry(0, "&Y", true));
    for (int i = 1; i < 6; ++i)
        burst.push_back(stillEntry(i, "S" + std::to_string(i), true));
    burst.push_back(clipStatus(1, "<b>C</b>", true));
    conn->sim().SendAtoms(burst);
    // The burst's reports reach the model in one pass of the event loop, as from a switcher that
    // sends them together: the library has handled the burst, and queued its reports, once it
    // has handled what the switcher sends after it (the other player's new source).
    ASSERT_EQ(players[1]->SetSource(kVynMediaPlayerSourceTypeStill, 7), S_OK);
    ASSERT_TRUE(waitOffTheLoop([&] {
        uint32_t t = 0, i = 0;
        return players[1]->GetSource(&t, &i) == S_OK && t == kVynMediaPlayerSourceTypeStill && i == 7;
    }));
    // The rebuild may already have run by the time this is polled, so either a running timer or a
    // finished list is accepted.
    ASSERT_TRUE(waitUntil([&] { return models[0]->listTimer()->isActive() || lists.count() > 0; }));
    ASSERT_TRUE(waitUntil([&] { return lists.count() > 0; }));
    // Long enough for a second rebuild to show itself; seven name reports must lead to a single
    // one.
    settle(100);
    ASSERT_EQ(lists.count(), 1);
    const QStringList list = lists.takeFirst().at(0).toStringList();
    ASSERT_EQ(list.size(), 22);
    EXPECT_EQ(list[0], QStringLiteral("Clip 1"));
    EXPECT_EQ(list[1], QStringLiteral("Clip 2: <b>C</b>"));
    EXPECT_EQ(list[2], QStringLiteral("Still 1: &Y"));
    // Entry 7 is still index 5, because 7 - 2 = 5. It is titled with number 6 and carries the name
    // S5 from the burst.
    EXPECT_EQ(list[7], QStringLiteral("Still 6: S5"));
    EXPECT_EQ(list[8], QStringLiteral("Still 7"));
    // The rebuilt list keeps the selection (player 1 shows still 1, entry 2).
    ASSERT_GE(selection.count(), 1);
    // The selection is announced again with the new list, because replacing the entries of a combo
    // box would otherwise lose it.
    EXPECT_EQ(selection.last().at(0).toInt(), 2);
    EXPECT_EQ(items(0)[2], QStringLiteral("Still 1: &Y"));

    // A still that becomes invalid loses its name at the next rebuild.
    conn->sim().SendAtom(stillEntry(3, "", false));
    // Entry 5 is still index 3, which was "Still 4: S3" after the burst.
    ASSERT_TRUE(waitUntil([&] { return items(0).value(5) == QStringLiteral("Still 4"); }));
}

TEST_F(MediaFixture, NameReportsOutsideTheSlotsAreIgnored)
{
    // Let the rebuild that the flush's own name reports started run first.
    ASSERT_TRUE(waitUntil([&] { return !models[0]->listTimer()->isActive(); }));
    QSignalSpy lists(models[0], &SidebarModelMediaPlayer::mediaListChanged);
    // The valid indices are 0 to 19 for stills and 0 to 1 for clips, so 20 and 2 are the first
    // ones past the end. The slots are called by name, and within the same thread the call
    // finishes at once, so the timer can be checked right after it.
    ASSERT_TRUE(QMetaObject::invokeMethod(models[0], "onStillNameChanged", Q_ARG(uint32_t, 20), Q_ARG(QString, "X")));
    ASSERT_TRUE(QMetaObject::invokeMethod(models[0], "onClipNameChanged", Q_ARG(uint32_t, 2), Q_ARG(QString, "X")));
    EXPECT_FALSE(models[0]->listTimer()->isActive());
    settle(50);
    EXPECT_EQ(lists.count(), 0);
}

TEST_F(MediaFixture, TransportButtonsSendTheirCommandsForAValidClip)
{
    selectValidClip(0);
    // Each row pairs a button with the state that the player must report after the press.
    struct Row {
        const char* name;
        std::function<SidebarWidgetPixmapButton*(SidebarWidgetMediaPlayerControls*)> button;
        std::function<bool(IVynSwitcherMediaPlayer*)> reported;
    };
    // The rows follow on from each other: the frame goes 0, 1, 2, 1. Loop is switched on before
    // play because a clip of 10 frames would otherwise end by itself before the second press could
    // stop it. The start values 9 and true differ from what is expected, so an unwritten result
    // cannot pass.
    const Row rows[] = {
        {"next frame", [](auto* b) { return b->nextButton(); },
         [](auto* p) { uint32_t f = 0; return p->GetClipFrame(&f) == S_OK && f == 1; }},
        {"next frame again", [](auto* b) { return b->nextButton(); },
         [](auto* p) { uint32_t f = 0; return p->GetClipFrame(&f) == S_OK && f == 2; }},
        {"previous frame", [](auto* b) { return b->prevButton(); },
         [](auto* p) { uint32_t f = 9; return p->GetClipFrame(&f) == S_OK && f == 1; }},
        {"loop", [](auto* b) { return b->loopButton(); },
         [](auto* p) { bool on = false; return p->GetLoop(&on) == S_OK && on; }},
        {"play", [](auto* b) { return b->playButton(); },
         [](auto* p) { bool on = false; return p->GetPlaying(&on) == S_OK && on; }},
        {"play again stops", [](auto* b) { return b->playButton(); },
         [](auto* p) { bool on = true; return p->GetPlaying(&on) == S_OK && !on; }},
        {"to the start", [](auto* b) { return b->atStartButton(); },
         [](auto* p) { bool on = false; return p->GetAtBeginning(&on) == S_OK && on; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        conn->mark();
        SidebarWidgetPixmapButton* button = r.button(block(0));
        ASSERT_TRUE(button->isEnabled());
        // The buttons act on the press, so the signal is emitted directly and no release is
        // needed.
        button->pressed();
        ASSERT_TRUE(conn->waitSent("SCPS"));
        EXPECT_EQ(conn->sent("SCPS")[0].get("player"), 0u);
        EXPECT_TRUE(waitUntil([&] { return r.reported(players[0].get()); }));
        // The wait above looks at the switcher's object. This pause lets the palette take the same
        // report, as the next row's press starts from its state.
        settle(30);
    }
    // The model shows the reports: looping checked, back at the start.
    EXPECT_TRUE(block(0)->loopButton()->isChecked());
    EXPECT_TRUE(waitUntil([&] { return block(0)->atStartButton()->isChecked(); }));
}

// Play lights while the switcher plays the clip and goes out on its last frame when it does not
// loop; the frame steps come back.
TEST_F(MediaFixture, PlayGoesOutAtTheEndOfAClipThatDoesNotLoop)
{
    selectValidClip(0);
    ASSERT_FALSE(block(0)->loopButton()->isChecked());
    QSignalSpy playing(models[0], &SidebarModelMediaPlayer::playingChanged);
    block(0)->playButton()->pressed();
    // Two changes are expected, on and then off. The off comes from the switcher reaching the end,
    // as nothing here presses stop.
    ASSERT_TRUE(waitUntil([&] { return playing.count() >= 2; }));
    EXPECT_TRUE(playing.first().at(0).toBool());
    EXPECT_FALSE(playing.last().at(0).toBool());
    EXPECT_FALSE(block(0)->playButton()->isChecked());
    EXPECT_TRUE(block(0)->nextButton()->isEnabled());
    uint32_t frame = 0;
    EXPECT_EQ(players[0]->GetClipFrame(&frame), S_OK);
    // The clip stays on its last frame, 9 of 0 to 9, and does not go back to the start.
    EXPECT_EQ(frame, 9u);
}

// The five transport buttons look different from each other in every state, so "to the start"
// cannot be taken for "previous frame".
TEST_F(MediaFixture, TransportButtonsLookDifferentInEveryState)
{
    SidebarWidgetMediaPlayerControls* b = block(0);
    const QList<SidebarWidgetPixmapButton*> buttons = {b->atStartButton(), b->playButton(), b->prevButton(),
                                                       b->nextButton(), b->loopButton()};
    // Compares each pair of buttons once, ten pairs in the normal, pressed and hover states. The
    // pixmaps are turned into images because QImage can be compared by content.
    for (int i = 0; i < buttons.size(); ++i)
        for (int j = i + 1; j < buttons.size(); ++j) {
            SCOPED_TRACE(testing::Message() << "buttons " << i << " and " << j);
            EXPECT_NE(buttons[i]->normalPixmap().toImage(), buttons[j]->normalPixmap().toImage());
            EXPECT_NE(buttons[i]->pressedPixmap().toImage(), buttons[j]->pressedPixmap().toImage());
            EXPECT_NE(buttons[i]->hoverPixmap().toImage(), buttons[j]->hoverPixmap().toImage());
        }
}

TEST_F(MediaFixture, PlayingDisablesStepsAndAStillDisablesTheTransport)
{
    selectValidClip(0);
    // The simulator plays what it reports: a clip long enough to play on through the test (at the
    // test tick a clip of 10 frames ends, and Play goes out, within 20 ms).
    conn->sim().SendAtom(
        sim::BuildCatalogueAtom("MPCS", {{"clip", 0}, {"valid", true}, {"frames", 60000u}}, {{"name", "C1"}}));
    conn->mark();
    // Playback is started by a report and not by the button, so the buttons must follow the
    // switcher without sending anything themselves.
    conn->sim().SendAtom(sim::BuildCatalogueAtom("RCPS", {{"player", 0}, {"playing", 1}}));
    ASSERT_TRUE(waitUntil([&] { return block(0)->playButton()->isChecked(); }));
    EXPECT_FALSE(block(0)->prevButton()->isEnabled());
    EXPECT_FALSE(block(0)->nextButton()->isEnabled());
    settle(50);
    EXPECT_TRUE(conn->sent("SCPS").empty());
    EXPECT_TRUE(conn->sent("MPSS").empty());

    // Entry 5 is a still, index 3, for which there is nothing to play or step through.
    block(0)->mediaList()->activated(5);
    ASSERT_TRUE(waitUntil([&] { return !block(0)->playButton()->isEnabled(); }));
    for (SidebarWidgetPixmapButton* b : {block(0)->atStartButton(), block(0)->prevButton(), block(0)->nextButton(),
                                         block(0)->loopButton()})
        EXPECT_FALSE(b->isEnabled());
    // Play reports are ignored while a still is shown: the next one follows the switcher's report
    // of the still.
    ASSERT_TRUE(waitUntil([&] {
        uint32_t t = 0, i = 0;
        return players[0]->GetSource(&t, &i) == S_OK && t == kVynMediaPlayerSourceTypeStill;
    }));
    conn->sim().SendAtom(sim::BuildCatalogueAtom("RCPS", {{"player", 0}, {"playing", 0}, {"loop", 1}}));
    settle();
    // Play keeps the checked state it had when the still was selected and loop stays off, although
    // the report said the opposite of both.
    EXPECT_TRUE(block(0)->playButton()->isChecked());
    EXPECT_FALSE(block(0)->loopButton()->isChecked());
    EXPECT_FALSE(block(0)->playButton()->isEnabled());

    // An invalid clip keeps them off as well.
    block(0)->mediaList()->activated(1);
    // Entry 1 is the second clip, which was never reported as valid.
    ASSERT_TRUE(waitUntil([&] { return block(0)->mediaList()->currentIndex() == 1; }));
    settle(50);
    EXPECT_FALSE(block(0)->playButton()->isEnabled());
}

// On a clip of three frames set to its last frame, the backward step goes to frame 1 and 0 and
// then sends nothing; the forward step still goes from the first frame.
TEST_F(MediaFixture, StepBackStopsOnTheClipsFirstFrame)
{
    selectValidClip(0);
    conn->sim().SendAtom(
        sim::BuildCatalogueAtom("MPCS", {{"clip", 0}, {"valid", true}, {"frames", 3u}}, {{"name", "C1"}}));
    // Starts from 99, which is no frame of this clip, so a failed read does not count as a match.
    auto frameIs = [&](uint32_t want) {
        uint32_t f = 99;
        return players[0]->GetClipFrame(&f) == S_OK && f == want;
    };
    // The frame is set through the player's interface and not by a button, as if by another
    // client.
    ASSERT_EQ(players[0]->SetClipFrame(2), S_OK);
    ASSERT_TRUE(waitUntil([&] { return frameIs(2); }));
    for (uint32_t want : {1u, 0u}) {
        SCOPED_TRACE(want);
        conn->mark();
        block(0)->prevButton()->pressed();
        ASSERT_TRUE(conn->waitSent("SCPS"));
        EXPECT_EQ(conn->sent("SCPS")[0].get("frame"), want);
        ASSERT_TRUE(waitUntil([&] { return frameIs(want); }));
    }
    conn->mark();
    // Eight presses on frame 0 must send nothing. The forward press after them is the marker: once
    // frame 1 is reported, a command from the earlier presses would already be in the list.
    for (int i = 0; i < 8; ++i)
        block(0)->prevButton()->pressed();
    block(0)->nextButton()->pressed();
    ASSERT_TRUE(waitUntil([&] { return frameIs(1); }));
    const std::vector<sim::DecodedAtom> steps = conn->sent("SCPS");
    ASSERT_EQ(steps.size(), 1u) << "only the forward step";
    EXPECT_EQ(steps[0].get("frame"), 1u);
}

// A clip another program set looping and playing: a palette opened while it plays shows Play and
// Loop lit and both frame steps disabled, whatever order the player's and the clip's reports of
// its flush come in.
TEST_F(MediaFixture, APaletteOpenedDuringPlaybackHasItsStepsDisabled)
{
    selectValidClip(0);
    conn->sim().SendAtom(
        sim::BuildCatalogueAtom("MPCS", {{"clip", 0}, {"valid", true}, {"frames", 60000u}}, {{"name", "C1"}}));
    ASSERT_EQ(players[0]->SetLoop(true), S_OK);
    ASSERT_EQ(players[0]->SetPlaying(true), S_OK);
    ASSERT_TRUE(waitUntil([&] {
        bool playing = false, loop = false;
        return players[0]->GetPlaying(&playing) == S_OK && playing && players[0]->GetLoop(&loop) == S_OK && loop;
    }));

    // A second model on the same player, created while it plays. No input is passed, as the name
    // is not looked at here. The model is declared before its palette, so the palette is destroyed
    // first.
    SidebarModelMediaPlayer model(0, pool.get(), players[0].get(), nullptr);
    SidebarWidgetMediaPlayers opened;
    opened.connectToModels({&model});
    model.flush();
    SidebarWidgetMediaPlayerControls* b = opened.blocks()[0];
    // Read straight after flush() without a wait, so flush() itself has to bring the buttons to
    // the playing state.
    EXPECT_TRUE(b->playButton()->isEnabled());
    EXPECT_TRUE(b->playButton()->isChecked());
    EXPECT_TRUE(b->loopButton()->isChecked());
    EXPECT_FALSE(b->prevButton()->isEnabled());
    EXPECT_FALSE(b->nextButton()->isEnabled());

    // The frame steps return with the report of the stop, which shows that they were off because
    // of the playback and not because of the clip.
    ASSERT_EQ(players[0]->SetPlaying(false), S_OK);
    EXPECT_TRUE(waitUntil([&] { return b->nextButton()->isEnabled() && !b->playButton()->isChecked(); }));
}

// On a clip of three frames the forward step goes to frame 1 and 2 and then sends nothing; the
// backward step still goes from the last frame.
TEST_F(MediaFixture, StepForwardStopsOnTheClipsLastFrame)
{
    selectValidClip(0);
    conn->sim().SendAtom(
        sim::BuildCatalogueAtom("MPCS", {{"clip", 0}, {"valid", true}, {"frames", 3u}}, {{"name", "C1"}}));
    COMPtr<IVynSwitcherClip> clip;
    ASSERT_EQ(pool->GetClip(0, clip.out()), S_OK);
    // The last frame follows from the frame count, so the new count of 3 must have arrived before
    // stepping. With the 10 frames from selectValidClip() the step would go on past frame 2.
    ASSERT_TRUE(waitUntil([&] {
        uint32_t frames = 0;
        return clip->GetFrameCount(&frames) == S_OK && frames == 3;
    }));
    auto frameIs = [&](uint32_t want) {
        uint32_t f = 99;
        return players[0]->GetClipFrame(&f) == S_OK && f == want;
    };
    for (uint32_t want : {1u, 2u}) {
        SCOPED_TRACE(want);
        conn->mark();
        block(0)->nextButton()->pressed();
        ASSERT_TRUE(conn->waitSent("SCPS"));
        EXPECT_EQ(conn->sent("SCPS")[0].get("frame"), want);
        ASSERT_TRUE(waitUntil([&] { return frameIs(want); }));
    }
    conn->mark();
    // On frame 2 both forward presses must stay silent. The backward press serves as the marker
    // and gives 2 - 1 = 1.
    block(0)->nextButton()->pressed();
    block(0)->nextButton()->pressed();
    block(0)->prevButton()->pressed();
    ASSERT_TRUE(waitUntil([&] { return frameIs(1); }));
    const std::vector<sim::DecodedAtom> steps = conn->sent("SCPS");
    ASSERT_EQ(steps.size(), 1u) << "only the backward step";
    EXPECT_EQ(steps[0].get("frame"), 1u);
}

TEST_F(MediaFixture, ConnectingAgainReplacesEveryBlock)
{
    // Keeps the old addresses for comparison only; the blocks behind them are not used again after
    // the palette has been connected anew.
    const QList<SidebarWidgetMediaPlayerControls*> before = palette->blocks();
    palette->connectToModels({models[0]});
    EXPECT_EQ(palette->blocks().size(), 1);
    // Separators stand between blocks: one for two players, none for a single player.
    EXPECT_EQ(palette->separatorCount(), 0);
    EXPECT_FALSE(before.contains(palette->blocks()[0]));
}
