// The disk recorder palette on the simulated switcher's two recorders: tabs, status texts, the
// page without recorders, the controls wired to their models, and the jog wheel moving its deck.
#include "ColourPalette.h"
#include "DirectionalWidget.h"
#include "ScrollContainers.h"
#include "SidebarClipList.h"
#include "SidebarControls.h"
#include "SidebarWidgetQuadrelControl.h"
#include "SidebarWidgetQuadrels.h"
#include "timepalettes_support.h"

#include <QLabel>
#include <QTest>

namespace {

using tp::waitUntil;

sim::Topology twoRecorders()
{
    sim::Topology t = sim::Topology::Large();
    // Input 1, the first in the list, is the one attached to the first recorder, so this name ends
    // up on the first tab. It looks like markup so that a label that interprets rich text would
    // give itself away.
    t.inputs[0].shortName = "<b>Q";
    return t;
}

void sendSetup(tp::Connection& c, uint16_t index, uint64_t input, uint8_t state, uint8_t remote)
{
    // In the reports used here state 0 means not connected and 2 ready, while `remote` 0 locks the
    // recorder against remote control. Inputs count from 1, and 0 stands for none.
    c.sim().SendAtom(sim::BuildCatalogueAtom(
        "RXMS", {{"index", index}, {"input", input}, {"state", state}, {"media", 2}, {"remote", remote}}));
}

// The order of the members matters at the end of a test: the palette goes first, then `owner` with
// the models, then the connection and last the clock. So no widget outlives its model and no model
// outlives the switcher objects it was given.
class QuadrelPaletteSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(c.ok()) << c.error();
        for (int i = 0; i < 2; ++i) {
            decks[i] = c.recorder(i);
            ASSERT_NE(decks[i], nullptr);
        }
        c.sendDeckState();
        ASSERT_TRUE(c.deckReady(decks[0]));
        ASSERT_TRUE(c.deckReady(decks[1]));
        for (int i = 0; i < 2; ++i)
            models[i] = new SidebarModelQuadrel(decks[i], c.root(), &owner);
    }
    // The palette is connected before the flush because the replay is what fills it. SetUp does
    // not call this, so that a test can first change a recorder or a clip and see how the palette
    // starts from that state.
    void build()
    {
        palette.connectToModels({models[0], models[1]});
        for (SidebarModelQuadrel* m : models)
            m->flush();
        palette.show();
    }
    tp::ClockScope scope;
    tp::Connection c{twoRecorders()};
    IVynSwitcherQuadrel* decks[2] = {};
    QObject owner;
    SidebarModelQuadrel* models[2] = {};
    SidebarWidgetQuadrels palette;
};

TEST_F(QuadrelPaletteSim, TabsPerRecorderFollowConnectionAndSelectTheirControl)
{
    EXPECT_EQ(palette.pages()->currentIndex(), 1);
    auto* title = palette.findChild<QLabel*>(QStringLiteral("noQuadrelTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("No Quadrel Detected"));
    sendSetup(c, 0, 1, 0, 1); // the first recorder not connected
    // The model must already see the lost connection before build(), so that the palette starts
    // with this recorder gone.
    ASSERT_TRUE(waitUntil([&] { return models[0]->getConnectionStatus() != VynFourCC("escd"); }));
    build();
    const QList<QuadrelTabButton*> tabs = palette.tabs();
    ASSERT_EQ(tabs.size(), 2);
    ASSERT_TRUE(waitUntil([&] { return palette.pages()->currentIndex() == 0 && tabs[1]->isEnabled(); }));
    // The first tab stays selected although its recorder is not connected: the palette does not
    // move the selection by itself, it only disables the tab and its control. Changing over is
    // left to the click below.
    EXPECT_FALSE(tabs[0]->isEnabled());
    EXPECT_TRUE(tabs[0]->isChecked());
    EXPECT_EQ(palette.controls()->currentIndex(), 0);
    EXPECT_FALSE(palette.control(0)->isEnabled());
    tabs[1]->click();
    EXPECT_EQ(palette.controls()->currentIndex(), 1);
    EXPECT_TRUE(palette.control(1)->isEnabled());
    // Input names that look like markup show as they are.
    ASSERT_TRUE(waitUntil([&] { return tabs[1]->text() == QStringLiteral("CAM2"); }));
    EXPECT_EQ(tabs[0]->text(), QStringLiteral("<b>Q"));
    // Both recorders gone: the page without recorders.
    sendSetup(c, 1, 2, 0, 1);
    ASSERT_TRUE(waitUntil([&] { return palette.pages()->currentIndex() == 1; }));
}

TEST_F(QuadrelPaletteSim, StatusTextsTalliesAndTheRecorderIcon)
{
    build();
    const QList<PlaybackStateLabel*> labels = palette.statusLabels();
    ASSERT_EQ(labels.size(), 2);
    ASSERT_TRUE(waitUntil([&] { return labels[1]->textLabel()->text() == QStringLiteral("READY"); }));
    // Remote access off shows LOCAL, even while playing.
    sendSetup(c, 1, 2, 2, 0);
    c.sim().SendAtom(sim::BuildCatalogueAtom("RXCP", {{"index", 1}, {"state", 0}, {"speed", 100}},
                                             {{"position", std::string(5, '\0')},
                                              {"clip_position", std::string(5, '\0')}}));
    ASSERT_TRUE(waitUntil([&] { return labels[1]->textLabel()->text() == QStringLiteral("LOCAL"); }));
    EXPECT_EQ(labels[1]->textLabel()->palette().color(QPalette::WindowText), ColourPalette::kYellow);
    // Only the remote flag changes here and no new play status is sent, so the label must have
    // kept the playing state while it showed LOCAL.
    sendSetup(c, 1, 2, 2, 1);
    ASSERT_TRUE(waitUntil([&] { return labels[1]->textLabel()->text() == QStringLiteral("PLAY"); }));
    EXPECT_EQ(labels[1]->iconName(), QStringLiteral(":/Sidebar_MediaPlayers_Quadrel_tabStatus_Play.png"));
    // Direct label states: recording, and idle without a disk.
    PlaybackStateLabel label;
    label.setConnectionStatus(VynFourCC("escd"));
    label.setRemoteEnabled(true);
    label.setActiveStorageMedia(-1);
    label.setPlaybackState(VynFourCC("epsi"));
    EXPECT_EQ(label.textLabel()->text(), QStringLiteral("NO MEDIA"));
    // Recording outranks the missing disk: the storage is still -1, yet the text changes from NO
    // MEDIA to REC. A state other than connected then clears the text, whatever the deck was
    // doing.
    label.setPlaybackState(VynFourCC("epsr"));
    EXPECT_EQ(label.textLabel()->text(), QStringLiteral("REC"));
    EXPECT_EQ(label.textLabel()->palette().color(QPalette::WindowText), ColourPalette::kProgramRed);
    label.setConnectionStatus(VynFourCC("esic"));
    EXPECT_EQ(label.textLabel()->text(), QString());

    // A tab on programme and preview shows the red ring only; without a name the recorder icon.
    QuadrelTabButton tab;
    // Programme outranks preview while both are set, and the recorder icon lies over the ring.
    // Once the programme tally ends, the preview flag kept from before brings the green ring, and
    // the name has removed the icon.
    tab.setProgramTally(true);
    tab.setPreviewTally(true);
    EXPECT_EQ(tab.overlays(), (QStringList{":/Sidebar_MediaPlayers_red_ring.png", ":/Sidebar_MediaPlayers_VTR_Default.png"}));
    tab.setText(QStringLiteral("CAM1"));
    tab.setProgramTally(false);
    EXPECT_EQ(tab.overlays(), (QStringList{":/Sidebar_MediaPlayers_green_ring.png"}));
}

TEST_F(QuadrelPaletteSim, ControlsReachTheirOwnRecorderAndClipListsFoldTogether)
{
    // A clip named like markup, known before the palette is built.
    c.sim().SendAtom(sim::BuildCatalogueAtom("RXCS", {{"index", 1}, {"clip", 1}},
                                             {{"name", "<b>Take</b>.mov"},
                                              {"start", std::string{0, 0, 10, 0, 0}},
                                              {"end", std::string{0, 0, 19, 59, 24}},
                                              {"duration", std::string{0, 0, 10, 0, 0}}}));
    ASSERT_TRUE(waitUntil([&] {
        IVynSwitcherQuadrelClipIterator* it = nullptr;
        IVynSwitcherQuadrelClip* clip = nullptr;
        bool renamed = false;
        // The lambda runs many times, so each reference it obtains is released within the same
        // pass, whether or not the name has arrived.
        if (decks[1]->CreateIterator(IID_IVynSwitcherQuadrelClipIterator, reinterpret_cast<LPVOID*>(&it)) == S_OK) {
            if (it->GetById(1, &clip) == S_OK) {
                renamed = models[1]->getClipInfo(clip).name == QStringLiteral("<b>Take</b>.mov");
                clip->Release();
            }
            it->Release();
        }
        return renamed;
    }));
    build();
    ASSERT_TRUE(waitUntil([&] { return palette.control(1)->clipList()->model()->getPageCount() == 1; }));
    palette.tabs()[1]->click();
    SidebarWidgetQuadrelControl* second = palette.control(1);
    ASSERT_TRUE(waitUntil([&] { return second->playButton()->isEnabled(); }));
    // The count also serves as an index: sent[before] is the first command after the click and
    // sent[before + 1] the second. The wait therefore asks for two more.
    const size_t before = c.count("CXCP");
    second->playButton()->click();
    ASSERT_TRUE(waitUntil([&] { return c.count("CXCP") >= before + 2; }));
    const auto sent = c.received("CXCP");
    // Single clip first, then play, both for recorder 1.
    EXPECT_EQ(sent[before][8], 0x02);
    EXPECT_EQ(tp::be16(sent[before], 10), 1);
    EXPECT_EQ(sent[before + 1][8], 0x09);
    EXPECT_EQ(tp::be16(sent[before + 1], 10), 1);
    // Opening one recorder's clip list opens the other's.
    second->clipListToggle()->click();
    // The first recorder's control is not the page on show, so plain isVisible() would be false.
    // isVisibleTo() asks whether the panel would show if its control did.
    EXPECT_TRUE(palette.control(0)->clipListPanel()->isVisibleTo(palette.control(0)));
    EXPECT_TRUE(palette.control(0)->clipListToggle()->isChecked());
    // The markup name is listed as text.
    const ClipListModel* m = second->clipList()->model();
    // Row 1 is the clip with id 1. The text numbers clips from 1 and drops the ending: id 1 with
    // "<b>Take</b>.mov" reads "2 - <b>Take</b>".
    EXPECT_EQ(m->data(m->index(1, 2)).toString(), QStringLiteral("2 - <b>Take</b>"));
}

// One wheel report is one frame: the deck moves and the palette shows where it now is; the other
// deck stays.
TEST_F(QuadrelPaletteSim, TheJogWheelMovesItsDeckAndThePaletteShowsTheNewPosition)
{
    build();
    SidebarWidgetQuadrelControl* first = palette.control(0);
    // The label shows minutes, seconds and frames. The remaining time is read only after this
    // wait, so that the later comparison starts from a filled label.
    ASSERT_TRUE(waitUntil([&] { return first->elapsedLabel()->text() == QStringLiteral("0:00:00"); }))
        << first->elapsedLabel()->text().toStdString();
    const QString remaining = first->remainingLabel()->text();
    first->jogToggle()->click();
    // Only the direction of a report counts and not its size: three reports of 4 move the deck to
    // frame 3 and not to 12, and the single -9 takes it back to 2.
    for (int i = 0; i < 3; ++i)
        emit first->jogWheel()->absoluteMovement(4, Qt::NoModifier);
    EXPECT_TRUE(waitUntil([&] { return first->elapsedLabel()->text() == QStringLiteral("0:00:03"); }))
        << first->elapsedLabel()->text().toStdString();
    EXPECT_NE(first->remainingLabel()->text(), remaining);
    emit first->jogWheel()->absoluteMovement(-9, Qt::NoModifier);
    EXPECT_TRUE(waitUntil([&] { return first->elapsedLabel()->text() == QStringLiteral("0:00:02"); }))
        << first->elapsedLabel()->text().toStdString();
    uint16_t h = 9;
    // The values start at 9, which no expectation holds, so outputs left unwritten cannot pass for
    // a position.
    uint8_t m = 9, s = 9, f = 9;
    ASSERT_EQ(decks[0]->GetCurrentTimelineTime(&h, &m, &s, &f), S_OK);
    EXPECT_EQ(std::vector<int>({h, m, s, f}), std::vector<int>({0, 0, 0, 2}));
    ASSERT_EQ(decks[1]->GetCurrentTimelineTime(&h, &m, &s, &f), S_OK);
    EXPECT_EQ(std::vector<int>({h, m, s, f}), std::vector<int>({0, 0, 0, 0}));
    EXPECT_EQ(palette.control(1)->elapsedLabel()->text(), QStringLiteral("0:00:00"));
}

} // namespace
