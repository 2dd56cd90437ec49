// The Veltrix Audio tab against the simulated switcher: the inner tabs by what the switcher has,
// the labels of the audio inputs, the split, talkback, mix-minus and General tabs, every click as
// exactly one change message, and the controls following the switcher's reports only.
#include "CatalogueAtoms.h"
#include "InitialState.h"
#include "SettingsPageVeltrixAudio.h"
#include "SettingsVeltrixMixMinusWidget.h"
#include "SettingsVeltrixTalkbackWidget.h"
#include "SimSession.h"
#include "StretchPixmapButton.h"
#include "StyledWidgets.h"
#include "SwitcherPager.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

namespace {

using testsupport::settle;
using testsupport::waitUntil;
using Tab = SettingsPageVeltrixAudio::TabName;

// Packs the first four characters into one number, the first in the highest byte, so code4("CFIP")
// is 0x43464950. Each character passes through uint8_t first, because a negative char would
// otherwise be sign-extended and overwrite the higher bytes. The string must hold at least four
// characters.
uint32_t code4(const char* c)
{
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3]);
}

// Every atom the simulator received after `from`, by code.
QStringList sentSince(sim::SimSwitcher& s, size_t from)
{
    QStringList out;
    // The list is copied once, so the loop's bound and its elements come from the same state even
    // if another atom arrives meanwhile. A `from` at or past the end gives an empty list, which
    // the tests read as "nothing was sent".
    const auto all = s.atoms();
    for (size_t i = from; i < all.size(); ++i)
        out << QString::fromStdString(all[i].codeText());
    return out;
}

// The simulator's count of received atoms once the client has sent nothing more for a while.
size_t quietCount(sim::SimSwitcher& s)
{
    // The pause lets messages still under way arrive before counting. Without it a late message
    // from connecting or from the previous step would land behind the returned count and be blamed
    // on the next action. Tests take this count just before acting and hand it to sentSince()
    // afterwards.
    settle(60);
    return s.atoms().size();
}

// Texts come in the order of the group's own list, so the comparisons check order as well as
// wording. A null group and an empty one both give an empty list; a test that must tell them apart
// has to check the pointer itself.
QStringList buttonTexts(const QButtonGroup* group)
{
    QStringList out;
    if (group)
        for (QAbstractButton* b : group->buttons())
            out << b->text();
    return out;
}

// A page without a tab bar gives an empty list, so "no inner tabs at all" can be written as an
// empty expectation.
QStringList tabTexts(const SettingsPageVeltrixAudio& page)
{
    return page.tabBar() ? buttonTexts(page.tabBar()->buttonGroup()) : QStringList();
}

// The search goes through all levels of children, so labels inside nested widgets are found too.
// Labels without text are skipped. The page is dereferenced and must not be null.
QStringList labelTexts(const QWidget* page)
{
    QStringList out;
    for (const QLabel* l : page->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            out << l->text();
    return out;
}

// A switcher whose page comes down to the General tab. It serves both as a row of the tab table
// and as the switcher that lacks the remembered tab.
sim::Topology withoutAnything()
{
    sim::Topology t = sim::Topology::T0(4);
    t.veltrixAudio = true;
    t.veltrixInputs = {{1, 0, 1, 2, 1, 3}}; // an embedded input that cannot be split
    return t;
}

// An input's properties with new names, as the switcher reports a rename.
void rename(testsupport::SimSession& s, const sim::Topology& t, uint16_t id, const std::string& longName,
            const std::string& shortName)
{
    // The loop works on a copy of each input, so the topology keeps its original names. A second
    // rename of the same input therefore starts from the topology again, not from the first
    // rename, and both names have to be passed each time.
    for (sim::SimInput in : t.inputs)
        if (in.id == id) {
            in.longName = longName;
            in.shortName = shortName;
            in.namesDefault = false;
            s.sim().SendAtom(sim::BuildInputProperties(in));
            return;
        }
    // FAIL() returns from this helper only. The calling test is marked as failed but runs on, and
    // then usually stops at its next wait for the new name.
    FAIL() << "no input " << id;
}

// ASSERT_TRUE cannot be used in a function that returns a value, so a failed connection is
// recorded here and the session is returned all the same. Callers must check ok() themselves
// before they use root().
std::unique_ptr<testsupport::SimSession> connect(const sim::Topology& t)
{
    auto s = std::make_unique<testsupport::SimSession>(t);
    EXPECT_TRUE(s->ok()) << s->error();
    return s;
}

// ---- Tabs ------------------------------------------------------------------------------------

TEST(VeltrixAudioSettings, InnerTabsFollowTheSwitcher)
{
    struct Case {
        const char* name;
        sim::Topology topology;
        QStringList tabs;
    };
    const QStringList all{"Split Audio", "Split MADI", "Talkback", "Mix Minus", "General"};
    sim::Topology noTalkback = sim::Topology::VeltrixAudioSettings(4);
    noTalkback.veltrixTalkback = false;
    const Case cases[] = {
        {"everything", sim::Topology::VeltrixAudioSettings(4), all},
        {"audio page switcher", sim::Topology::VeltrixAudioPage(), {"Split Audio", "Split MADI", "Talkback", "General"}},
        {"no talkback", noTalkback, {"Split Audio", "Split MADI", "Mix Minus", "General"}},
        {"nothing to split", withoutAnything(), {"General"}},
        {"classic mixer", sim::Topology::ClassicAudioSettings(), {}},
    };
    // One page goes through all the cases, so anything left over from the previous switcher would
    // show up in the next one's tabs.
    SettingsPageVeltrixAudio page(nullptr);
    for (const Case& c : cases) {
        auto s = connect(c.topology);
        ASSERT_TRUE(s->ok());
        page.setSwitcher(s->root());
        EXPECT_EQ(tabTexts(page), c.tabs) << c.name;
        // The page stack is dereferenced only where tabs are expected; for the classic mixer the
        // test asks nothing of it.
        if (!c.tabs.isEmpty()) {
            EXPECT_EQ(page.pageStack()->count(), c.tabs.size()) << c.name;
        }
        // The session ends with this pass of the loop while the page lives on, so the page has to
        // let go of the switcher first.
        page.setSwitcher(nullptr);
        EXPECT_FALSE(page.tabBar()) << c.name;
        // No event loop runs after setSwitcher(nullptr), so the widgets must be gone by the time
        // it returns. One that was only scheduled for deletion and still had its parent would be
        // found here.
        EXPECT_TRUE(page.findChildren<QWidget*>().isEmpty()) << c.name;
    }
}

TEST(VeltrixAudioSettings, TheLastInnerTabReturnsWhenTheNewSwitcherHasIt)
{
    auto full = connect(sim::Topology::VeltrixAudioSettings(4));
    auto bare = connect(withoutAnything());
    ASSERT_TRUE(full->ok() && bare->ok());
    SettingsPageVeltrixAudio page(nullptr);
    page.setSwitcher(full->root());
    EXPECT_EQ(page.pageStack()->currentIndex(), 0); // Split Audio at first
    // The button is looked up through tabPositions() because a tab's place depends on the
    // switcher: Mix Minus is the fourth tab here, but the third on a switcher without talkback.
    page.tabBar()->buttonGroup()->button(page.tabPositions().value(Tab::MixMinus))->click();
    EXPECT_EQ(page.rememberedTab(), Tab::MixMinus);

    // Setting the same switcher again must lead back to the remembered tab and not to the first
    // one. The page stack and the checked button are tested separately, since one could move
    // without the other.
    page.setSwitcher(full->root());
    EXPECT_EQ(page.pageStack()->currentWidget(), page.tabPage(Tab::MixMinus));
    EXPECT_TRUE(page.tabBar()->buttonGroup()->button(page.tabPositions().value(Tab::MixMinus))->isChecked());

    // Without a Mix Minus tab the first tab is shown, and becomes the one remembered.
    page.setSwitcher(bare->root());
    EXPECT_EQ(page.pageStack()->currentWidget(), page.tabPage(Tab::General));
    EXPECT_EQ(page.rememberedTab(), Tab::General);
    // The full switcher has a Mix Minus tab again, yet General stays. This shows that the fallback
    // on the bare switcher replaced the remembered tab and did not just cover it for a while.
    page.setSwitcher(full->root());
    EXPECT_EQ(page.pageStack()->currentWidget(), page.tabPage(Tab::General));
}

// ---- Labels and split tabs -------------------------------------------------------------------

TEST(VeltrixAudioSettings, LabelsFollowTypeConnectorAndCount)
{
    struct Case {
        const char* name;
        sim::Topology topology;
        QStringList audio, madi;
    };
    // A lone TRS and AES input, two microphones, a lone XLR, and a generator, which has no label.
    sim::Topology connectors = sim::Topology::T0(1);
    connectors.veltrixAudio = true;
    // The labels come from the second and third values, the type and the connector. 1502 and 1504
    // share connector 512 and become MIC 1 and MIC 2 although 1503 stands between them, while
    // connectors that occur once get no number. 1506 has type 3: its box exists, with an empty
    // text.
    connectors.veltrixInputs = {{1501, 2, 2048}, {1502, 2, 512}, {1503, 2, 64},
                                {1504, 2, 512},  {1505, 2, 32},  {1506, 3, 1}};
    // The count changes the wording as well as the number: a single media player reads "Media
    // Player: ...", two read "MP 1: ..." and "MP 2: ...". In the same way two XLR inputs are
    // numbered and a lone one is plain "XLR".
    const Case cases[] = {
        {"connectors", connectors, {"TRS", "MIC 1", "AES", "MIC 2", "XLR", ""}, {}},
        // One media player, two XLR inputs, one RCA, two MADI channels.
        {"audio page switcher",
         sim::Topology::VeltrixAudioPage(),
         {"Input 1: Camera 1", "Input 2: Camera 2", "Media Player: Media Player 1", "XLR 1", "XLR 2", "RCA"},
         {"MADI 1", "MADI 2"}},
        {"settings switcher",
         sim::Topology::VeltrixAudioSettings(2),
         {"Input 1: Camera 1", "Input 2: Camera 2", "MP 1: Media Player 1", "MP 2: Media Player 2", "XLR", "RCA"},
         {"MADI 1", "MADI 2", "MADI 3"}},
    };
    for (const Case& c : cases) {
        auto s = connect(c.topology);
        ASSERT_TRUE(s->ok());
        SettingsPageVeltrixAudio page(nullptr);
        page.setSwitcher(s->root());
        EXPECT_EQ(buttonTexts(page.splitGroup(Tab::SplitAudio)), c.audio) << c.name;
        EXPECT_EQ(buttonTexts(page.splitGroup(Tab::SplitMADI)), c.madi) << c.name;
    }
}

TEST(VeltrixAudioSettings, LabelsFollowRenamesAndShowNamesLiterally)
{
    const sim::Topology t = sim::Topology::VeltrixAudioSettings(2);
    auto s = connect(t);
    ASSERT_TRUE(s->ok());
    SettingsPageVeltrixAudio page(nullptr);
    page.setSwitcher(s->root());
    // The ids of the buttons are the ids of the inputs, here 2 and 3020. The pointers are kept
    // across all the renames below, so the page has to change the texts in place; rebuilding the
    // boxes would leave these pointers dangling.
    QButtonGroup* group = page.splitGroup(Tab::SplitAudio);
    QAbstractButton* camera2 = group->button(2);
    QAbstractButton* mp2 = group->button(3020);
    ASSERT_TRUE(camera2 && mp2);

    const size_t before = quietCount(s->sim());
    // The name holds a "%1" and markup on purpose. A label filled in several steps could replace
    // the "%1", and the markup has to stay as typed. The short name "MPx" must not appear, as the
    // label uses the long name behind the fixed "MP 2".
    rename(*s, t, 3020, "%1 <b>Clip</b>", "MPx");
    ASSERT_TRUE(waitUntil([&] { return mp2->text() == "MP 2: %1 <b>Clip</b>"; })) << mp2->text().toStdString();
    // A second rename goes into the template again, not into the filled text.
    rename(*s, t, 2, "Wide", "WIDE");
    ASSERT_TRUE(waitUntil([&] { return camera2->text() == "Input 2: Wide"; })) << camera2->text().toStdString();
    rename(*s, t, 2, "Close", "CLOS");
    ASSERT_TRUE(waitUntil([&] { return camera2->text() == "Input 2: Close"; })) << camera2->text().toStdString();
    EXPECT_EQ(group->button(1)->text(), "Input 1: Camera 1");
    settle();
    EXPECT_TRUE(sentSince(s->sim(), before).isEmpty()) << sentSince(s->sim(), before).join(',').toStdString();
}

TEST(VeltrixAudioSettings, SplitPagesAtTheBoundaryAndTheColumnFill)
{
    struct Case {
        int cameras;
        int pages;
        bool pagerShown;
        int lastPageBoxes;
    };
    // The cameras, both media players, XLR and RCA can be split.
    const Case cases[] = {{32, 1, false, 36}, {33, 2, true, 1}};
    for (const Case& c : cases) {
        auto s = connect(sim::Topology::VeltrixAudioSettings(c.cameras));
        ASSERT_TRUE(s->ok());
        SettingsPageVeltrixAudio page(nullptr);
        page.setSwitcher(s->root());
        QWidget* tab = page.tabPage(Tab::SplitAudio);
        auto* pages = tab->findChild<QStackedWidget*>();
        auto* pager = tab->findChild<SwitcherPager*>();
        ASSERT_TRUE(pages && pager);
        EXPECT_EQ(pages->count(), c.pages) << c.cameras;
        EXPECT_EQ(pager->count(), c.pages) << c.cameras;
        // The page is never shown in this test, so isVisible() would be false either way.
        // isVisibleTo() tells whether the pager would be seen if the tab were. The pager exists
        // even for one page and is merely hidden.
        EXPECT_EQ(pager->isVisibleTo(tab), c.pagerShown) << c.cameras;
        EXPECT_EQ(pages->widget(c.pages - 1)->findChildren<StyledCheckBox*>().size(), c.lastPageBoxes) << c.cameras;
        pager->setCurrent(c.pages - 1);
        EXPECT_EQ(pages->currentIndex(), c.pages - 1);
    }

    // Ten inputs fill columns of 4, 4 and 2 from the top.
    auto s = connect(sim::Topology::VeltrixAudioSettings(6));
    ASSERT_TRUE(s->ok());
    SettingsPageVeltrixAudio page(nullptr);
    page.setSwitcher(s->root());
    QWidget* boxes = page.tabPage(Tab::SplitAudio)->findChild<QStackedWidget*>()->widget(0);
    auto* grid = qobject_cast<QGridLayout*>(boxes->layout());
    ASSERT_TRUE(grid);
    QList<QPair<int, int>> cells;
    for (QAbstractButton* b : page.splitGroup(Tab::SplitAudio)->buttons()) {
        int row = -1, column = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(b), &row, &column, &rs, &cs);
        cells.append({row, column});
    }
    // Six cameras, two media players, XLR and RCA are ten boxes. Spread over three columns and
    // rounded up that is four rows, so box i sits in row i % 4 and column i / 4: the eighth (i =
    // 7) at {3, 1}, the ninth (i = 8) at {0, 2}.
    const QList<QPair<int, int>> expected{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1},
                                          {2, 1}, {3, 1}, {0, 2}, {1, 2}};
    EXPECT_EQ(cells, expected);
}

TEST(VeltrixAudioSettings, SplitBoxesSendAndMoveOnlyOnReports)
{
    auto s = connect(sim::Topology::VeltrixAudioSettings(4));
    ASSERT_TRUE(s->ok());
    SettingsPageVeltrixAudio page(nullptr);
    page.setSwitcher(s->root());
    QButtonGroup* audio = page.splitGroup(Tab::SplitAudio);
    QButtonGroup* madi = page.splitGroup(Tab::SplitMADI);
    SwitcherMasterCheckbox* audioMaster = page.splitMaster(Tab::SplitAudio);
    SwitcherMasterCheckbox* madiMaster = page.splitMaster(Tab::SplitMADI);

    // MADI 1302 starts split; 1303 cannot be stereo, so its box is disabled.
    EXPECT_FALSE(madi->button(1301)->isChecked());
    EXPECT_TRUE(madi->button(1302)->isChecked());
    EXPECT_FALSE(madi->button(1303)->isEnabled());
    // One of the two enabled MADI boxes is checked, hence the partial state. The disabled box for
    // 1303 does not count towards the total, as the last part of this test shows.
    EXPECT_EQ(madiMaster->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(madiMaster->text(), "1 Selected");
    EXPECT_EQ(audioMaster->checkState(), Qt::Unchecked);
    EXPECT_EQ(audioMaster->text(), "0 Selected");

    // A click sends the configuration; the box changes on the report.
    QAbstractButton* camera2 = audio->button(2);
    size_t before = quietCount(s->sim());
    camera2->click();
    // This is checked before any event is processed, so the report cannot have arrived yet. The
    // click itself must not toggle the box.
    EXPECT_FALSE(camera2->isChecked());
    ASSERT_TRUE(waitUntil([&] { return camera2->isChecked(); }));
    settle();
    EXPECT_EQ(sentSince(s->sim(), before), QStringList({"CFIP"}));
    // The values are read from the raw bytes of the last CFIP. Byte 8 marks which fields the
    // message changes, and bit 0 stands for the configuration; byte 11 is the low byte of the
    // input id.
    const auto cfip = s->sim().atoms(code4("CFIP")).back().bytes;
    EXPECT_EQ(cfip[8] & 1, 1);
    EXPECT_EQ(cfip[11], 2); // input 2
    EXPECT_EQ(cfip[12], 4); // dual mono
    EXPECT_EQ(audioMaster->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(audioMaster->text(), "1 Selected");

    // Unsplitting with no answer from the switcher leaves the box as it was.
    s->sim().RemoveHandler(code4("CFIP"));
    before = quietCount(s->sim());
    camera2->click();
    // There is nothing to wait for when a change must not happen, so the test allows a longer
    // fixed time in which a wrong change could appear.
    settle(300);
    EXPECT_TRUE(camera2->isChecked());
    EXPECT_EQ(sentSince(s->sim(), before), QStringList({"CFIP"}));
    EXPECT_EQ(s->sim().atoms(code4("CFIP")).back().bytes[12], 2); // stereo

    // A configuration change made on the switcher shows up and sends nothing.
    before = quietCount(s->sim());
    // The report is sent directly and needs no CFIP handler, so the removal above does not matter.
    // Configuration 4 is the dual mono value the click on camera 2 sent earlier.
    s->sim().SendAtom(sim::BuildCatalogueAtom(
        "FAIP", {{"id", 1301}, {"type", 4}, {"port", 1024}, {"configs", 7}, {"config", 4}}));
    ASSERT_TRUE(waitUntil([&] { return madi->button(1301)->isChecked(); }));
    // Two of the three MADI boxes are checked and the master shows fully checked, because the
    // disabled third one is left out.
    EXPECT_EQ(madiMaster->checkState(), Qt::Checked);
    EXPECT_EQ(madiMaster->text(), "2 Selected");
    settle();
    EXPECT_TRUE(sentSince(s->sim(), before).isEmpty());
}

TEST(VeltrixAudioSettings, UnreadableInputsEndTheWalks)
{
    struct Case {
        const char* name;
        sim::Topology::VeltrixInput bad;
    };
    const Case cases[] = {{"unknown type", {1401, 7, 1, 2, 0, 7}}, {"no connector", {1402, 4, 0, 2, 0, 7}}};
    for (const Case& c : cases) {
        sim::Topology t = sim::Topology::VeltrixAudioSettings(4);
        // The bad input goes in at index 2, right behind the first two cameras, so there are
        // readable inputs on both sides of it. The expected counts below depend on this place.
        t.veltrixInputs.insert(t.veltrixInputs.begin() + 2, c.bad);
        auto s = connect(t);
        ASSERT_TRUE(s->ok()) << c.name;
        SettingsPageVeltrixAudio page(nullptr);
        page.setSwitcher(s->root());
        // Labels stop at the bad input; the boxes after it are there without a text.
        QStringList audio = buttonTexts(page.splitGroup(Tab::SplitAudio));
        ASSERT_GE(audio.size(), 4) << c.name;
        // At most one of the two empty texts can belong to the bad input, so a readable camera
        // behind it has lost its label too. The walk stops there and does not skip the input and
        // carry on.
        EXPECT_EQ(audio.mid(0, 4), QStringList({"Input 1: Camera 1", "Input 2: Camera 2", "", ""})) << c.name;
        // Talkback walks end there too: boxes for the first two cameras only.
        ASSERT_FALSE(page.talkbackWidgets().isEmpty()) << c.name;
        // Four cameras are connected, but only the two in front of the bad input get a talkback
        // box. Unlike the split tab, which keeps its boxes without text, this list is simply
        // shorter.
        EXPECT_EQ(page.talkbackWidgets()[0]->muteGroup()->buttons().size(), 2) << c.name;
        EXPECT_EQ(tabTexts(page).last(), "General") << c.name;
    }
}

// ---- Talkback --------------------------------------------------------------------------------

TEST(VeltrixAudioSettings, TalkbackTitleAndChannelSelector)
{
    struct Case {
        uint8_t channels;
        QString title;
        QStringList selector;
    };
    // The value is a bit mask of talkback channels: 1 is production alone, 3 is production and
    // engineering. With one channel the title names the SDI channels itself; with two it stops at
    // "via", and the selector beside it gives the choice.
    const Case cases[] = {{1, "Talkback via SDI Channels 15 and 16", {}},
                          {3, "Talkback via", {"Production", "Engineering"}}};
    for (const Case& c : cases) {
        sim::Topology t = sim::Topology::VeltrixAudioSettings(4);
        t.talkbackChannelMask = c.channels;
        auto s = connect(t);
        ASSERT_TRUE(s->ok());
        SettingsPageVeltrixAudio page(nullptr);
        page.setSwitcher(s->root());
        QWidget* tab = page.tabPage(Tab::Talkback);
        ASSERT_TRUE(tab);
        EXPECT_TRUE(labelTexts(tab).contains(c.title)) << labelTexts(tab).join('|').toStdString();
        EXPECT_TRUE(labelTexts(tab).contains("Mute incoming talkback on:"));
        // With a single channel there must be no selector at all, so a null pointer is the
        // expected result and the texts are compared only when one exists.
        EXPECT_EQ(page.channelSelector() != nullptr, !c.selector.isEmpty());
        if (page.channelSelector()) {
            EXPECT_EQ(buttonTexts(page.channelSelector()->buttonGroup()), c.selector);
        }
        EXPECT_EQ(page.talkbackStack()->count(), c.selector.isEmpty() ? 1 : 2);
        EXPECT_EQ(page.talkbackStack()->currentIndex(), 0);
        EXPECT_TRUE(page.talkbackEnableBox()->isChecked());
        EXPECT_EQ(page.talkbackEnableBox()->text(), "Enable all talkback on SDI inputs and outputs");
    }
}

TEST(VeltrixAudioSettings, TalkbackEnableBoxShowsAndSendsTheShownChannel)
{
    auto s = connect(sim::Topology::VeltrixAudioSettings(4));
    ASSERT_TRUE(s->ok());
    SettingsPageVeltrixAudio page(nullptr);
    page.setSwitcher(s->root());
    StyledCheckBox* enable = page.talkbackEnableBox();
    SettingsVeltrixTalkbackWidget* engineering = page.talkbackWidgets().value(1);
    ASSERT_TRUE(engineering);

    // Engineering muted on the switcher: the box, showing production, stays checked.
    size_t before = quietCount(s->sim());
    s->sim().SendAtom(sim::BuildCatalogueAtom("ATMP", {{"channel", 1}, {"mute_sdi", 1}, {"mic_live", 1}}));
    // The enable box is expected not to move, so it cannot show that the report has arrived. The
    // wait therefore watches engineering's own boxes, which the mute disables; only then does a
    // still checked enable box prove anything.
    ASSERT_TRUE(waitUntil([&] { return !engineering->muteGroup()->buttons()[0]->isEnabled(); }));
    EXPECT_TRUE(enable->isChecked());
    // Choosing a channel is purely local. It switches the stack and reloads the enable box from
    // that channel's state, and the check below confirms that no message goes out.
    page.channelSelector()->buttonGroup()->button(1)->click();
    EXPECT_EQ(page.talkbackStack()->currentIndex(), 1);
    EXPECT_FALSE(enable->isChecked());
    settle();
    EXPECT_TRUE(sentSince(s->sim(), before).isEmpty());

    // Checking it sends engineering's mute off, once; the report enables the inputs again.
    before = quietCount(s->sim());
    enable->click();
    ASSERT_TRUE(waitUntil([&] { return engineering->muteGroup()->buttons()[0]->isEnabled(); }));
    settle();
    EXPECT_EQ(sentSince(s->sim(), before), QStringList({"CATM"}));
    // The box is the inverse of the mute: checking "enable" sends mute 0. Byte 9 must carry the
    // channel that is shown; a 0 there would unmute production, which is not muted.
    const auto catm = s->sim().atoms(code4("CATM")).back().bytes;
    EXPECT_EQ(catm[9], 1);  // engineering
    EXPECT_EQ(catm[10], 0); // not muted
    EXPECT_TRUE(enable->isChecked());
}

TEST(VeltrixAudioSettings, TalkbackInputBoxesAreNumberedNamedPagedAndFollowTheMute)
{
    // A MADI channel first: the cameras are audio inputs 2 onwards.
    sim::Topology t = sim::Topology::VeltrixAudioSettings(40);
    // Three numberings meet here. The button id is the video input's id, the number in the label
    // is the place among the audio inputs, and the MADI channel takes place 1 without getting a
    // box. So camera 1 has button id 1 and reads "SDI Input 2", and camera 40 reads "SDI Input
    // 41".
    t.veltrixInputs.insert(t.veltrixInputs.begin(), {1309, 4, 1024, 2, 0, 7});
    auto s = connect(t);
    ASSERT_TRUE(s->ok());
    SettingsPageVeltrixAudio page(nullptr);
    page.setSwitcher(s->root());
    SettingsVeltrixTalkbackWidget* production = page.talkbackWidgets().value(0);
    ASSERT_TRUE(production);
    QButtonGroup* group = production->muteGroup();
    ASSERT_EQ(group->buttons().size(), 40);
    EXPECT_EQ(group->button(1)->text(), "SDI Input 2: Camera 1");
    EXPECT_EQ(group->button(40)->text(), "SDI Input 41: Camera 40");
    EXPECT_EQ(production->pages()->count(), 2);
    EXPECT_TRUE(production->pager()->isVisibleTo(production));
    // A talkback page holds 33 boxes, not 36 as on the split tabs, so 40 cameras split into 33 and
    // 7.
    EXPECT_EQ(production->pages()->widget(0)->findChildren<StyledCheckBox*>().size(), 33);
    EXPECT_EQ(production->pages()->widget(1)->findChildren<StyledCheckBox*>().size(), 7);

    // A click mutes that input's incoming talkback once; the box follows the report.
    size_t before = quietCount(s->sim());
    group->button(3)->click();
    ASSERT_TRUE(waitUntil([&] { return !sentSince(s->sim(), before).isEmpty(); }));
    settle();
    EXPECT_EQ(sentSince(s->sim(), before), QStringList({"CTIP"}));
    const auto ctip = s->sim().atoms(code4("CTIP")).back().bytes;
    // Byte 9 is the channel, 0 for production. Bytes 10 and 11 are the input id with the high byte
    // first, and byte 12 is the mute, 1 for muted.
    EXPECT_EQ(ctip[9], 0);
    EXPECT_EQ(ctip[10] << 8 | ctip[11], 3);
    EXPECT_EQ(ctip[12], 1);
    EXPECT_TRUE(group->button(3)->isChecked());

    // Muting SDI talkback disables the boxes and unchecks the enable box, sending nothing.
    before = quietCount(s->sim());
    s->sim().SendAtom(sim::BuildCatalogueAtom("ATMP", {{"channel", 0}, {"mute_sdi", 1}, {"mic_live", 1}}));
    ASSERT_TRUE(waitUntil([&] { return !page.talkbackEnableBox()->isChecked(); }));
    // The loop covers the boxes of both pages, including those on the page that is not shown.
    for (QAbstractButton* b : group->buttons())
        EXPECT_FALSE(b->isEnabled());
    // The renamed camera's box follows.
    rename(*s, t, 5, "<i>Host</i>", "HOST");
    // Labels keep following names while the boxes are disabled, and the markup in the name stays
    // literal text.
    ASSERT_TRUE(waitUntil([&] { return group->button(5)->text() == "SDI Input 6: <i>Host</i>"; }));
    settle();
    EXPECT_TRUE(sentSince(s->sim(), before).isEmpty()) << sentSince(s->sim(), before).join(',').toStdString();
}

// ---- Mix minus -------------------------------------------------------------------------------

TEST(VeltrixAudioSettings, MixMinusOnSDINumbersByTheSDIInputs)
{
    auto s = connect(sim::Topology::VeltrixAudioSettings(4));
    ASSERT_TRUE(s->ok());
    SettingsPageVeltrixAudio page(nullptr);
    page.setSwitcher(s->root());
    SettingsVeltrixMixMinusWidget* w = page.mixMinusWidget();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->auxiliaryMode());
    // The numbers are those of the SDI inputs the outputs belong to, not a running count, so 2 is
    // missing. The second box is therefore "SDI output 3".
    EXPECT_EQ(buttonTexts(w->group()), QStringList({"SDI output 1", "SDI output 3", "SDI output 4"}));
    EXPECT_TRUE(w->boxes()[0]->isEnabled());
    EXPECT_FALSE(w->boxes()[2]->isEnabled()); // offers the master mix only
    EXPECT_FALSE(w->pager()->isVisibleTo(w));
    EXPECT_EQ(w->master()->text(), "0 Selected");

    size_t before = quietCount(s->sim());
    w->boxes()[1]->click();
    ASSERT_TRUE(waitUntil([&] { return !sentSince(s->sim(), before).isEmpty(); }));
    settle();
    EXPECT_EQ(sentSince(s->sim(), before), QStringList({"CMMP"}));
    const auto cmmp = s->sim().atoms(code4("CMMP")).back().bytes;
    // The message carries the output's index, counted from 0, and not the number in the label: the
    // box "SDI output 3" is index 1. Byte 10 is the mode, where 2 is mix-minus, the same value the
    // report below uses.
    EXPECT_EQ(cmmp[9], 1);
    EXPECT_EQ(cmmp[10], 2);
    EXPECT_TRUE(w->boxes()[1]->isChecked());
    EXPECT_EQ(w->master()->text(), "1 Selected");

    // A report from the first output checks its box and sends nothing.
    before = quietCount(s->sim());
    s->sim().SendAtom(
        sim::BuildCatalogueAtom("MMOP", {{"index", 0}, {"mode", 2}, {"modes", 3}, {"has_minus", 1}, {"minus", 1}}));
    ASSERT_TRUE(waitUntil([&] { return w->boxes()[0]->isChecked(); }));
    // Only two of the three boxes are checked. The third offers no mix-minus and is disabled, so
    // the master does not wait for it.
    EXPECT_EQ(w->master()->checkState(), Qt::Checked);
    settle();
    EXPECT_TRUE(sentSince(s->sim(), before).isEmpty());
}

TEST(VeltrixAudioSettings, MixMinusListsAndPages)
{
    struct Case {
        const char* name;
        int cameras;
        // The input id that belongs to each mix-minus output, in output order. The labels come
        // from looking these ids up in the list of inputs.
        std::vector<uint16_t> minus;
        QStringList first;
        int pages;
    };
    std::vector<uint16_t> forty;
    for (uint16_t i = 1; i <= 40; ++i)
        forty.push_back(i);
    // In the first case the search for id 3 counts cameras 1, 2, 3 and gives "SDI output 3". The
    // search for id 1 resumes behind camera 3, counts camera 4 and reaches the end, which gives
    // "SDI output 4". The order of the ids therefore matters. In the second case the ids ascend,
    // so each one is found.
    const Case cases[] = {
        // The walk goes on after camera 3, so camera 1 is never found: the number reached.
        {"input not found", 4, {3, 1}, {"SDI output 3", "SDI output 4"}, 1},
        {"forty outputs", 40, forty, {"SDI output 1", "SDI output 2"}, 2},
    };
    for (const Case& c : cases) {
        sim::Topology t = sim::Topology::VeltrixAudioSettings(c.cameras);
        t.mixMinusOutputs = uint8_t(c.minus.size());
        t.mixMinusInputs = c.minus;
        t.mixMinusModes.clear();
        auto s = connect(t);
        ASSERT_TRUE(s->ok()) << c.name;
        SettingsPageVeltrixAudio page(nullptr);
        page.setSwitcher(s->root());
        SettingsVeltrixMixMinusWidget* w = page.mixMinusWidget();
        ASSERT_TRUE(w) << c.name;
        const QStringList texts = buttonTexts(w->group());
        EXPECT_EQ(texts.size(), int(c.minus.size())) << c.name;
        EXPECT_EQ(texts.mid(0, 2), c.first) << c.name;
        EXPECT_EQ(w->pages()->count(), c.pages) << c.name;
        EXPECT_EQ(w->pager()->isVisibleTo(w), c.pages > 1) << c.name;
        if (c.pages == 2) {
            // 36 in three columns of 12, then 4 in two columns of 2.
            auto* grid = qobject_cast<QGridLayout*>(w->pages()->widget(1)->layout());
            QList<QPair<int, int>> cells;
            for (int i = 36; i < 40; ++i) {
                int row = -1, column = -1, rs = 0, cs = 0;
                grid->getItemPosition(grid->indexOf(w->boxes()[i]), &row, &column, &rs, &cs);
                cells.append({row, column});
            }
            // Boxes 36 to 39 are the four of the second page. Four over three columns, rounded up,
            // is two rows, so they fill two columns and leave the third empty: box 38 starts the
            // second column at {0, 1}.
            EXPECT_EQ(cells, (QList<QPair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
            EXPECT_EQ(w->pages()->widget(0)->findChildren<StyledCheckBox*>().size(), 36);
        }
    }
}

TEST(VeltrixAudioSettings, MixMinusOnAuxiliaryOutputsFollowsNamesAndSources)
{
    sim::Topology t = sim::Topology::VeltrixAuxMixMinus();
    auto s = connect(t);
    ASSERT_TRUE(s->ok());
    SettingsPageVeltrixAudio page(nullptr);
    page.setSwitcher(s->root());
    SettingsVeltrixMixMinusWidget* w = page.mixMinusWidget();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->auxiliaryMode());
    EXPECT_EQ(buttonTexts(w->group()), QStringList({"Aux 1: Camera 1", "Aux 2: Camera 2"}));

    // This count stays in use through all the reports below, so the single check at the end covers
    // every one of them: neither a new source nor a rename may be answered with a message.
    size_t before = quietCount(s->sim());
    // Another source: the label follows at once.
    s->sim().SendAtom(sim::BuildCatalogueAtom("AuxS", {{"aux", 0}, {"input", 3}}));
    ASSERT_TRUE(waitUntil([&] { return w->boxes()[0]->text() == "Aux 1: Camera 3"; }))
        << w->boxes()[0]->text().toStdString();
    // A source without names, an output without names.
    rename(*s, t, 3, "", "");
    ASSERT_TRUE(waitUntil([&] { return w->boxes()[0]->text() == "Aux 1: <unnamed>"; }))
        << w->boxes()[0]->text().toStdString();
    rename(*s, t, 6001, "", "");
    ASSERT_TRUE(waitUntil([&] { return w->boxes()[0]->text() == "Output 1: <unnamed>"; }))
        << w->boxes()[0]->text().toStdString();
    // The output is still without names when the source changes, so the two halves of the label
    // are shown to be worked out independently of each other.
    s->sim().SendAtom(sim::BuildCatalogueAtom("AuxS", {{"aux", 0}, {"input", 4}}));
    ASSERT_TRUE(waitUntil([&] { return w->boxes()[0]->text() == "Output 1: Camera 4"; }))
        << w->boxes()[0]->text().toStdString();
    // The short name stands in for an empty long name.
    rename(*s, t, 6002, "", "A2");
    ASSERT_TRUE(waitUntil([&] { return w->boxes()[1]->text() == "A2: Camera 2"; }))
        << w->boxes()[1]->text().toStdString();
    settle();
    EXPECT_TRUE(sentSince(s->sim(), before).isEmpty()) << sentSince(s->sim(), before).join(',').toStdString();

    // The master box sets every enabled box: one change per output.
    before = quietCount(s->sim());
    w->master()->click();
    // The wait ends at two messages, and the settle() after it gives a surplus third one time to
    // arrive before the exact comparison.
    ASSERT_TRUE(waitUntil([&] { return sentSince(s->sim(), before).size() >= 2; }));
    settle();
    EXPECT_EQ(sentSince(s->sim(), before), QStringList({"CMMP", "CMMP"}));
    ASSERT_TRUE(waitUntil([&] { return w->master()->checkState() == Qt::Checked; }));

    // A first auxiliary output without a mix-minus output means SDI mode.
    sim::Topology sdi = sim::Topology::VeltrixAuxMixMinus();
    // The first entry stands for the first auxiliary output, and 0 means it has no mix-minus
    // output. The 1 in second place does not bring the auxiliary mode back.
    sdi.mixMinusOnAux = {0, 1};
    auto s2 = connect(sdi);
    ASSERT_TRUE(s2->ok());
    page.setSwitcher(s2->root());
    // The widget is fetched from the page again, because `w` belongs to the switcher that was
    // shown before.
    ASSERT_TRUE(page.mixMinusWidget());
    EXPECT_FALSE(page.mixMinusWidget()->auxiliaryMode());
    EXPECT_EQ(buttonTexts(page.mixMinusWidget()->group()), QStringList({"SDI output 1", "SDI output 2"}));
}

// ---- General tab -----------------------------------------------------------------------------

QStringList radioTexts(QButtonGroup* group)
{
    // Each radio is written as "text=id", so a right label tied to a wrong id fails as well. A
    // missing group gives an empty list, just like a group without radios.
    QStringList out;
    if (group)
        for (QAbstractButton* b : group->buttons())
            out << b->text() + '=' + QString::number(group->id(b));
    return out;
}

TEST(VeltrixAudioSettings, GeneralTabOffersTheLevelsEachInputSupports)
{
    auto s = connect(sim::Topology::VeltrixAudioSettings(2));
    ASSERT_TRUE(s->ok());
    SettingsPageVeltrixAudio page(nullptr);
    page.setSwitcher(s->root());
    QWidget* tab = page.tabPage(Tab::General);
    const QStringList labels = labelTexts(tab);
    EXPECT_TRUE(labels.contains("Audio Follow Video Settings"));
    EXPECT_TRUE(labels.contains("Analog Audio Inputs"));
    EXPECT_EQ(labels.count("Set analog audio input level to:"), 2); // XLR and TRS; RCA has no row
    EXPECT_TRUE(labels.contains("Set MIC 1 input to:"));
    EXPECT_TRUE(labels.contains("Set MIC 2 input to:"));
    // 1103, the RCA input, is in this list although it has no row on the tab. The check two lines
    // on expects no radios for it, so being listed does not mean that there is something to
    // choose.
    EXPECT_EQ(page.levelInputs(), QList<long long>({1101, 1102, 1103, 1201, 1202}));
    EXPECT_EQ(radioTexts(page.levelGroup(1101)), QStringList({"+4dBu (Normal)=4", "-10dBV=2"}));
    EXPECT_TRUE(radioTexts(page.levelGroup(1103)).isEmpty());
    // The ids 1 and 2 are the levels sent to the switcher. 9999 is no level: both microphone
    // radios mean level 1, and this id tells the one without plug-in power apart. 1202 offers no
    // line level, so its third radio is missing.
    EXPECT_EQ(radioTexts(page.levelGroup(1201)),
              QStringList({"Microphone + Plug in power (normal)=1", "Microphone=9999", "Line=2"}));
    EXPECT_EQ(radioTexts(page.levelGroup(1202)), QStringList({"Microphone + Plug in power (normal)=1", "Microphone=9999"}));
    EXPECT_EQ(page.levelGroup(1101)->checkedId(), 4);
    EXPECT_EQ(page.levelGroup(1102)->checkedId(), 2);
    EXPECT_EQ(page.levelGroup(1201)->checkedId(), 1);    // microphone with plug-in power
    EXPECT_EQ(page.levelGroup(1202)->checkedId(), 9999); // microphone without power
    EXPECT_EQ(page.afvGroup()->checkedId(), 0);

    // Only one XLR input with a choice: the single title.
    sim::Topology one = sim::Topology::VeltrixAudioSettings(2);
    // The loop changes the topology itself, through a reference. With the levels at 0 the other
    // inputs drop out of levelInputs() altogether, which leaves 1101 and the singular title.
    for (auto& in : one.veltrixInputs)
        if (in.id != 1101)
            in.levels = 0;
    auto s1 = connect(one);
    ASSERT_TRUE(s1->ok());
    page.setSwitcher(s1->root());
    EXPECT_TRUE(labelTexts(page.tabPage(Tab::General)).contains("Analog Input"));
    EXPECT_EQ(page.levelInputs(), QList<long long>({1101}));

    // Without analog inputs with a choice only audio follow video is there.
    auto s0 = connect(sim::Topology::VeltrixAudioPage());
    ASSERT_TRUE(s0->ok());
    page.setSwitcher(s0->root());
    // The whole list of labels is compared, so a leftover heading for analog inputs would fail
    // here.
    EXPECT_EQ(labelTexts(page.tabPage(Tab::General)), QStringList({"Audio Follow Video Settings"}));
    EXPECT_EQ(page.afvGroup()->buttons().size(), 2);
}

TEST(VeltrixAudioSettings, GeneralTabSendsOnPressAndFollowsLevelReports)
{
    auto s = connect(sim::Topology::VeltrixAudioSettings(2));
    ASSERT_TRUE(s->ok());
    SettingsPageVeltrixAudio page(nullptr);
    page.resize(659, 600);
    // The page is really shown in this test, because the presses below are real mouse events. The
    // General tab must also be the current one, or the radios would not be visible when pressed.
    page.show();
    page.setSwitcher(s->root());
    page.tabBar()->buttonGroup()->button(page.tabPositions().value(Tab::General))->click();
    QButtonGroup* mic = page.levelGroup(1201);
    ASSERT_TRUE(mic);

    // "Microphone" sends no power, then the microphone level, on the press itself.
    size_t before = quietCount(s->sim());
    QAbstractButton* plain = mic->button(9999);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Press and release are separate, with the wait for both messages in between. Sending only on
    // release would let that wait run out. The point lies near the left edge because the default,
    // the middle of the widget, could fall beyond the radio's text.
    QTest::mousePress(plain, Qt::LeftButton, Qt::NoModifier, QPoint(8, plain->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return sentSince(s->sim(), before).size() >= 2; }));
    QTest::mouseRelease(plain, Qt::LeftButton, Qt::NoModifier, QPoint(8, plain->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return mic->checkedId() == 9999; }));
    settle();
    const QStringList sent = sentSince(s->sim(), before);
    // This must stop the test on a wrong count, since all[before] and all[before + 1] are read
    // below. The two references point into the local copy `all`, which has to outlive them.
    ASSERT_EQ(sent.size(), 2) << sent.join(',').toStdString();
    const auto all = s->sim().atoms();
    const auto& power = all[before].bytes;
    EXPECT_EQ(sent[0], "CFEP");
    EXPECT_EQ(power[8], 1);  // the power mode
    // Power mode 1 is none and 2 is plug-in power. Together with the level they decide the radio:
    // level 1 with mode 2 is radio 1, level 1 with mode 1 is radio 9999, and level 2 is "Line"
    // whatever the power.
    EXPECT_EQ(power[12], 1); // none
    const auto& level = all[before + 1].bytes;
    EXPECT_EQ(level[8] & 2, 2);
    EXPECT_EQ(level[13], 1); // microphone

    // A power-mode report alone moves the microphone radio, as a program started then shows it,
    // and sends nothing.
    before = quietCount(s->sim());
    s->sim().SendAtom(sim::BuildCatalogueAtom("FIEP", {{"id", 1201}, {"power_modes", 3}, {"power_mode", 2}}));
    EXPECT_TRUE(waitUntil([&] { return mic->checkedId() == 1; })) << mic->checkedId();
    // Builds a report for 1201 in which nothing but the level varies, so the radio can only move
    // because of the level or the power mode reported before.
    auto micLevel = [](int level) {
        return sim::BuildCatalogueAtom("FAIP", {{"id", 1201},
                                                {"type", 2},
                                                {"port", 512},
                                                {"configs", 1},
                                                {"config", 1},
                                                {"levels", 3},
                                                {"level", uint64_t(level)}});
    };
    s->sim().SendAtom(micLevel(2));
    ASSERT_TRUE(waitUntil([&] { return mic->checkedId() == 2; }));
    // Coming back from line level the report says nothing about power. Radio 1 and not 9999 is
    // expected, because the last reported power mode, 2, still holds.
    s->sim().SendAtom(micLevel(1));
    ASSERT_TRUE(waitUntil([&] { return mic->checkedId() == 1; })); // now with plug-in power
    // A line level report on the XLR input.
    s->sim().SendAtom(sim::BuildCatalogueAtom("FAIP", {{"id", 1101},
                                                       {"type", 2},
                                                       {"port", 32},
                                                       {"configs", 7},
                                                       {"config", 2},
                                                       {"levels", 6},
                                                       {"level", 2}}));
    ASSERT_TRUE(waitUntil([&] { return page.levelGroup(1101)->checkedId() == 2; }));
    settle();
    EXPECT_TRUE(sentSince(s->sim(), before).isEmpty()) << sentSince(s->sim(), before).join(',').toStdString();

    // "+4dBu (Normal)" sends the level only.
    before = quietCount(s->sim());
    // The report just above put this input on -10dBV (2), so choosing 4 is a real change. A full
    // click is a press and a release, and it must still send one message, with no power message as
    // for the microphone.
    QAbstractButton* pro = page.levelGroup(1101)->button(4);
    QTest::mouseClick(pro, Qt::LeftButton, Qt::NoModifier, QPoint(8, pro->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return !sentSince(s->sim(), before).isEmpty(); }));
    settle();
    EXPECT_EQ(sentSince(s->sim(), before).size(), 1);

    // Audio follow video: one change, shown from the report.
    before = quietCount(s->sim());
    page.afvGroup()->button(1)->click();
    ASSERT_TRUE(waitUntil([&] { return !sentSince(s->sim(), before).isEmpty(); }));
    settle();
    EXPECT_EQ(sentSince(s->sim(), before), QStringList({"CMPP"}));
    EXPECT_EQ(page.afvGroup()->checkedId(), 1);
    before = quietCount(s->sim());
    // The switcher's report alone sets the radio back to 0, and the check after it makes sure that
    // this is not sent back as a new change.
    s->sim().SendAtom(sim::BuildCatalogueAtom("FMPP", {{"afv", 0}}));
    ASSERT_TRUE(waitUntil([&] { return page.afvGroup()->checkedId() == 0; }));
    settle();
    EXPECT_TRUE(sentSince(s->sim(), before).isEmpty());
    page.setSwitcher(nullptr);
}

} // namespace
