// The transitions palette against the simulated switcher: the block the column follows, each
// style's settings reaching the switcher as commands and shown only once reported, and the DVE
// styles limited to those the switcher supports.
#include "column_support.h"

#include "CatalogueAtoms.h"
#include "SidebarButtons.h"
#include "SidebarCarousel.h"
#include "SidebarFragments.h"
#include "SidebarLabels.h"
#include "SidebarModelTransitions.h"
#include "SidebarWidgetDVETransition.h"
#include "SidebarWidgetTransitions.h"
#include "InputSourceModel.h"
#include "UserModel.h"
#include "VynSwitcherCodes.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>

namespace {


// A bound column with the transitions palette open on the listed blocks.
class TransitionsPalette : public ::testing::Test {
protected:
    void open(const sim::Topology& t, QList<int> blocks = {0})
    {
        column::clearSettings();
        m_conn = std::make_unique<sw::Connection>(t);
        ASSERT_TRUE(m_conn->ok()) << m_conn->error();
        m_container = std::make_unique<SidebarContainer>(nullptr);
        m_container->show();
        m_container->setSwitcher(root(), nullptr, nullptr);
        m_item = column::item(*m_container, 0, "Transitions");
        ASSERT_NE(m_item, nullptr);
        m_item->onHeaderPressed();
        m_palette = qobject_cast<SidebarWidgetTransitions*>(m_item->contents());
        ASSERT_NE(m_palette, nullptr);
        m_container->setActiveMEBlocks(blocks);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        m_container.reset();
        m_conn.reset();
    }
    IVynSwitcher* root() const { return m_conn->root(); }
    SidebarModelTransitions* model(int block) const
    {
        return qobject_cast<SidebarModelTransitions*>(m_palette->models().value(block));
    }
    template <class I> COMPtr<I> params(REFIID iid, int block = 0) { return column::params<I>(root(), block, iid); }
    size_t sent(const char (&code)[5]) { return m_conn->sim().atomCount(VynFourCC(code)); }

    std::unique_ptr<sw::Connection> m_conn;
    std::unique_ptr<SidebarContainer> m_container;
    SidebarModelItem* m_item = nullptr;
    SidebarWidgetTransitions* m_palette = nullptr;
};

sim::Topology withEverything(int blocks = 1)
{
    sw::Layout l;
    l.blocks = blocks;
    l.players = 2;
    sim::Topology t = sw::topology(l);
    t.stinger = true;
    t.dve = true;
    t.dveStyles = {24, 25, 8, 34, 32};  // sutl, sutc (Push); sptl (Spin); sglw; sgcw
    // Key sources also need the key availability bit.
    for (sim::SimInput& in : t.inputs)
        in.availability = 0x100F;
    return t;
}

// ---- following the blocks -----------------------------------------------------------------------

TEST_F(TransitionsPalette, MEButtonsAndTheVisibleBlocksChooseTheModel)
{
    open(withEverything(2), {});
    auto mix0 = params<IVynSwitcherTransitionMixParameters>(IID_IVynSwitcherTransitionMixParameters, 0);
    auto mix1 = params<IVynSwitcherTransitionMixParameters>(IID_IVynSwitcherTransitionMixParameters, 1);
    ASSERT_EQ(m_palette->modelCount(), 2);
    // Block 0's model hears the switcher's report of its new rate before the counting starts
    // (the report's signal is queued and can come after the library's getters already read 11).
    QSignalSpy reports0(model(0)->getMixTransitionModel(), &SidebarModelMixTransition::rateChanged);
    ASSERT_EQ(mix0->SetRate(11), S_OK);
    ASSERT_EQ(mix1->SetRate(22), S_OK);
    ASSERT_TRUE(waitUntil([&] {
        uint32_t a = 0, b = 0;
        const bool heard = std::any_of(reports0.begin(), reports0.end(),
                                       [](const QList<QVariant>& args) { return args.at(0).toInt() == 11; });
        return heard && mix0->GetRate(&a) == S_OK && a == 11 && mix1->GetRate(&b) == S_OK && b == 22;
    }));
    SidebarRateEdit* rate = m_palette->mixFragment()->rateEdit();
    QSignalSpy flushes0(model(0)->getMixTransitionModel(), &SidebarModelMixTransition::rateChanged);

    // The page's list arrives: outside small-screen mode the first automatic choice is block 0.
    m_container->setActiveMEBlocks({1, 0});
    EXPECT_TRUE(waitUntil([&] { return rate->frames() == 11; }));
    EXPECT_EQ(m_item->header()->meBlockCount(), 2);
    EXPECT_EQ(flushes0.count(), 1);
    // The same list again reaches no item.
    m_container->setActiveMEBlocks({1, 0});
    QApplication::processEvents();
    EXPECT_EQ(flushes0.count(), 1);

    // "M/E 2" binds and flushes block 1's models; block 0's model no longer reaches the palette.
    m_item->onHeaderMeIndexPressed(1);
    EXPECT_TRUE(waitUntil([&] { return rate->frames() == 22; }));
    ASSERT_EQ(mix0->SetRate(12), S_OK);
    ASSERT_TRUE(waitUntil([&] { return flushes0.count() >= 2; }));
    QApplication::processEvents();
    EXPECT_EQ(rate->frames(), 22);
    // The operator's entry goes to block 1.
    rate->userSetFrames(30);
    EXPECT_TRUE(waitUntil([&] {
        uint32_t b = 0;
        return mix1->GetRate(&b) == S_OK && b == 30;
    }));
    uint32_t a = 0;
    mix0->GetRate(&a);
    EXPECT_EQ(a, 12u);

    // The chosen block stays while the page lists it; a list without it lets the page choose.
    m_container->setSmallScreenMode(true);
    m_container->setActiveMEBlocks({1});
    QApplication::processEvents();
    EXPECT_EQ(m_item->chosenBlock(), 1);
    m_container->setActiveMEBlocks({0});
    EXPECT_TRUE(waitUntil([&] { return rate->frames() == 12; }));
    m_container->setActiveMEBlocks({1});
    EXPECT_TRUE(waitUntil([&] { return rate->frames() == 30; })) << "small-screen mode follows the listed block";
}

TEST_F(TransitionsPalette, FollowsTheStyleChosenOnTheSwitchingPageOnlyForItsBlock)
{
    open(withEverything(2), {0, 1});
    UserModel::getInstance()->setActiveTransitionStyle(1, VynFourCC("dvee"));
    EXPECT_EQ(m_palette->stack()->currentIndex(), 0);
    UserModel::getInstance()->setActiveTransitionStyle(0, VynFourCC("wipe"));
    EXPECT_EQ(m_palette->stack()->currentIndex(), 2);
    EXPECT_EQ(m_palette->tabs()->currentTab(), 2);
    EXPECT_EQ(m_palette->height(), m_palette->tabs()->height() + m_palette->wipeFragment()->height() + 31);
    EXPECT_EQ(m_palette->border()->separators().size(), 4);

    // Choosing a tab only turns the page: no style command reaches the switcher.
    const size_t styles = sent("CTTp");
    emit m_palette->tabs()->currentChanged(1);
    EXPECT_EQ(m_palette->stack()->currentIndex(), 1);
    EXPECT_EQ(m_palette->height(), m_palette->tabs()->height() + 60 + 31);
    EXPECT_TRUE(m_palette->border()->separators().isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(sent("CTTp"), styles);
}

TEST_F(TransitionsPalette, BlockWithoutStingerOrDVEDisablesThoseTabs)
{
    open(sw::topology(sw::Layout{}));
    SidebarModelTransitions* m = model(0);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->getMixTransitionModel(), nullptr);
    EXPECT_NE(m->getDipTransitionModel(), nullptr);
    EXPECT_NE(m->getWipeTransitionModel(), nullptr);
    EXPECT_EQ(m->getStingerTransitionModel(), nullptr);
    EXPECT_EQ(m->getDVETransitionModel(), nullptr);
    const bool expected[5] = {true, true, true, false, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_palette->tabs()->tab(i).enabled, expected[i]) << "tab " << i;
    // The style still turns the page.
    UserModel::getInstance()->setActiveTransitionStyle(0, VynFourCC("stng"));
    EXPECT_EQ(m_palette->stack()->currentIndex(), 3);
}

// ---- settings reaching the switcher -------------------------------------------------------------

TEST_F(TransitionsPalette, MixAndDipSettingsRoundTrip)
{
    open(withEverything());
    auto mix = params<IVynSwitcherTransitionMixParameters>(IID_IVynSwitcherTransitionMixParameters);
    SidebarRateEdit* rate = m_palette->mixFragment()->rateEdit();
    const size_t before = sent("CTMx");
    rate->userSetFrames(40);
    ASSERT_TRUE(waitUntil([&] { return sent("CTMx") > before; }));
    EXPECT_TRUE(waitUntil([&] {
        uint32_t r = 0;
        return mix->GetRate(&r) == S_OK && r == 40 && rate->frames() == 40;
    }));

    // A rate the switcher cannot take is refused: nothing is sent, the field keeps 40.
    const size_t afterGood = sent("CTMx");
    model(0)->getMixTransitionModel()->userChangedRate(256);
    QApplication::processEvents();
    EXPECT_EQ(sent("CTMx"), afterGood);
    EXPECT_EQ(rate->frames(), 40);

    // Dip: a list position picks the input at that position of the current list.
    SidebarModelDipTransition* dip = model(0)->getDipTransitionModel();
    ASSERT_NE(dip->sourceModel(), nullptr);
    SidebarWidgetComboBox* list = m_palette->dipFragment()->sourceList();
    ASSERT_TRUE(waitUntil([&] { return list->count() == dip->sourceModel()->inputCount() && list->count() > 3; }));
    const VynSwitcherInputId wanted = dip->sourceModel()->inputIds().at(3);
    emit list->activated(3);
    auto dipParams = params<IVynSwitcherTransitionDipParameters>(IID_IVynSwitcherTransitionDipParameters);
    EXPECT_TRUE(waitUntil([&] {
        VynSwitcherInputId id = -1;
        return dipParams->GetInputDip(&id) == S_OK && id == wanted;
    }));
    EXPECT_TRUE(waitUntil([&] { return list->currentIndex() == 3; }));
    m_palette->dipFragment()->rateEdit()->userSetFrames(9);
    EXPECT_TRUE(waitUntil([&] {
        uint32_t r = 0;
        return dipParams->GetRate(&r) == S_OK && r == 9 && m_palette->dipFragment()->rateEdit()->frames() == 9;
    }));
}

// "0:16" typed into the Mix or the Dip rate and not yet committed when the switcher reports
// another rate for the block (as after a second client set it): the field keeps the typing, and
// Return or the loss of focus sends 16 frames once; the other gesture afterwards sends nothing.
TEST_F(TransitionsPalette, ATypedRateOutlivesTheBlocksReportAndIsCommittedOnce)
{
    open(withEverything());
    QApplication::setActiveWindow(m_container.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_container.get()));
    auto dip = params<IVynSwitcherTransitionDipParameters>(IID_IVynSwitcherTransitionDipParameters);
    VynSwitcherInputId dipInput = -1;
    ASSERT_TRUE(waitUntil([&] { return dip->GetInputDip(&dipInput) == S_OK; }));
    struct Row {
        const char* name;
        int tab;
        SidebarRateEdit* edit;
        const char* command;
        int rateAt;
        sim::Bytes report;
    };
    const Row rows[] = {
        {"mix", 0, m_palette->mixFragment()->rateEdit(), "CTMx", 9,
         sim::BuildCatalogueAtom("TMxP", {{"block", 0}, {"rate", 60}})},
        {"dip", 1, m_palette->dipFragment()->rateEdit(), "CTDp", 10,
         sim::BuildCatalogueAtom("TDpP", {{"block", 0}, {"rate", 60}, {"input", uint64_t(dipInput)}})},
    };
    for (const Row& r : rows) {
        for (bool byReturn : {true, false}) {
            SCOPED_TRACE(testing::Message() << r.name << (byReturn ? " Return" : " loss of focus"));
            emit m_palette->tabs()->currentChanged(r.tab);
            m_conn->sim().ClearRecording();
            m_container->view(0)->setFocus(Qt::MouseFocusReason);
            r.edit->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(r.edit->hasFocus());
            r.edit->selectAll();
            QTest::keyClicks(r.edit, "0:16");
            m_conn->sim().SendAtom(r.report);
            ASSERT_TRUE(waitUntil([&] { return r.edit->frames() == 60; }));
            EXPECT_EQ(r.edit->text(), QStringLiteral("0:16")) << "the report took the typing";

            auto leave = [&] { m_container->setFocus(Qt::MouseFocusReason); };
            if (byReturn) {
                QTest::keyClick(r.edit, Qt::Key_Return);
                leave();
            } else {
                leave();
                r.edit->setFocus(Qt::MouseFocusReason);
                QTest::keyClick(r.edit, Qt::Key_Return);
                leave();
            }
            // A fade-to-black rate set afterwards marks the end of what the palette sent.
            ASSERT_EQ(column::block(root(), 0)->SetFadeToBlackRate(uint32_t(30 + byReturn)), S_OK);
            ASSERT_TRUE(waitUntil([&] { return sent("FtbC") >= 1; }));
            const auto commands = m_conn->sim().atoms(sim::CodeFromText(r.command));
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(int(commands[0].bytes[size_t(r.rateAt)]), 16);
            EXPECT_TRUE(waitUntil([&] { return r.edit->frames() == 16; }));
        }
    }
}

TEST_F(TransitionsPalette, WipeSettingsRoundTrip)
{
    open(withEverything());
    SidebarWidgetWipeTransition* wipe = m_palette->wipeFragment();
    auto p = params<IVynSwitcherTransitionWipeParameters>(IID_IVynSwitcherTransitionWipeParameters);
    ASSERT_EQ(wipe->styleButtons().size(), 18);

    // A pattern click is sent; the button lights only once the switcher reports the pattern.
    const auto& circle = wipe->styleButtons().at(4);
    ASSERT_EQ(circle.pattern, VynFourCC("cifb"));
    const size_t before = sent("CTWp");
    circle.button->click();
    EXPECT_FALSE(circle.button->isChecked());
    ASSERT_TRUE(waitUntil([&] { return circle.button->isChecked(); }));
    EXPECT_GT(sent("CTWp"), before);
    EXPECT_TRUE(wipe->symmetryBox()->isEnabled());
    EXPECT_TRUE(wipe->positionBox()->xSpin()->isEnabled());
    EXPECT_TRUE(wipe->positionBox()->ySpin()->isEnabled());

    // "ltrb" leaves symmetry and position disabled; a second click sends the pattern again.
    const auto& plain = wipe->styleButtons().at(0);
    plain.button->click();
    ASSERT_TRUE(waitUntil([&] { return plain.button->isChecked() && !circle.button->isChecked(); }));
    EXPECT_FALSE(wipe->symmetryBox()->isEnabled());
    EXPECT_FALSE(wipe->positionBox()->xSpin()->isEnabled());
    EXPECT_FALSE(wipe->positionBox()->ySpin()->isEnabled());
    const size_t again = sent("CTWp");
    plain.button->click();
    EXPECT_TRUE(m_conn->sim().WaitForAtomCount(again + 1, std::chrono::milliseconds(3000), VynFourCC("CTWp")));

    // Rate, border width (the fill source follows it), border input and offsets.
    wipe->rateEdit()->userSetFrames(33);
    emit wipe->borderSizeChanged(0.25);
    emit wipe->offsetChanged(0.5, 0.25);
    emit wipe->symmetryChanged(0.75);
    EXPECT_TRUE(waitUntil([&] {
        uint32_t r = 0;
        double size = 0, x = 0, y = 0, sym = 0;
        return p->GetRate(&r) == S_OK && r == 33 && p->GetBorderSize(&size) == S_OK && std::abs(size - 0.25) < 1e-3 &&
               p->GetHorizontalOffset(&x) == S_OK && std::abs(x - 0.5) < 1e-3 && p->GetVerticalOffset(&y) == S_OK &&
               std::abs(y - 0.25) < 1e-3 && p->GetSymmetry(&sym) == S_OK && std::abs(sym - 0.75) < 1e-3;
    }));
    EXPECT_TRUE(waitUntil([&] { return wipe->rateEdit()->frames() == 33 && wipe->fillList()->isEnabled(); }));
    EXPECT_NEAR(wipe->widthBox()->value(), 0.25, 1e-6);

    SidebarModelWipeTransition* model0 = model(0)->getWipeTransitionModel();
    ASSERT_NE(model0->borderSourceModel(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return wipe->fillList()->count() > 2; }));
    const VynSwitcherInputId wanted = model0->borderSourceModel()->inputIds().at(2);
    emit wipe->fillList()->activated(2);
    EXPECT_TRUE(waitUntil([&] {
        VynSwitcherInputId id = -1;
        return p->GetInputBorder(&id) == S_OK && id == wanted;
    }));

    // A width of 0 disables the fill source.
    emit wipe->borderSizeChanged(0.0);
    EXPECT_TRUE(waitUntil([&] { return !wipe->fillList()->isEnabled() && !wipe->fillLabel()->isEnabled(); }));
}

TEST_F(TransitionsPalette, StingerSettingsRoundTrip)
{
    open(withEverything());
    SidebarWidgetStingerTransition* stinger = m_palette->stingerFragment();
    SidebarModelStingerTransition* m = model(0)->getStingerTransitionModel();
    ASSERT_NE(m, nullptr);
    auto p = params<IVynSwitcherTransitionStingerParameters>(IID_IVynSwitcherTransitionStingerParameters);
    // The two media-player fills make the source list.
    EXPECT_TRUE(m->sourceListWired());
    ASSERT_TRUE(waitUntil([&] { return stinger->sourceList()->count() == 2; }));

    emit stinger->sourceList()->activated(1);
    EXPECT_TRUE(waitUntil([&] {
        uint32_t s = 0;
        return p->GetSource(&s) == S_OK && s == VynFourCC("smp2") && stinger->sourceList()->currentIndex() == 1;
    }));
    // A reported "no source" leaves the selection as it was.
    ASSERT_EQ(p->SetSource(VynFourCC("snon")), S_OK);
    ASSERT_TRUE(waitUntil([&] {
        uint32_t s = 0;
        return p->GetSource(&s) == S_OK && s == VynFourCC("snon");
    }));
    QApplication::processEvents();
    EXPECT_EQ(stinger->sourceList()->currentIndex(), 1);
    // Indices outside the four players send nothing.
    const size_t before = sent("CTSt");
    m->userChangedSource(4);
    m->userChangedSource(-1);
    QApplication::processEvents();
    EXPECT_EQ(sent("CTSt"), before);

    stinger->durationEdit()->userSetFrames(50);
    stinger->triggerEdit()->userSetFrames(20);
    stinger->mixEdit()->userSetFrames(10);
    stinger->prerollEdit()->userSetFrames(5);
    EXPECT_TRUE(waitUntil([&] {
        return stinger->durationEdit()->frames() == 50 && stinger->triggerEdit()->frames() == 20 &&
               stinger->mixEdit()->frames() == 10 && stinger->prerollEdit()->frames() == 5;
    }));
    uint32_t v = 0;
    EXPECT_EQ(p->GetClipDuration(&v), S_OK);
    EXPECT_EQ(v, 50u);
    EXPECT_EQ(p->GetTriggerPoint(&v), S_OK);
    EXPECT_EQ(v, 20u);

    // Pre-multiplied key: the keying controls go once the switcher confirms it.
    EXPECT_TRUE(stinger->keying()->isEnabled());
    stinger->premultipliedBox()->click();
    EXPECT_TRUE(stinger->keying()->isEnabled());
    EXPECT_TRUE(waitUntil([&] { return !stinger->keying()->isEnabled(); }));
    bool pre = false;
    EXPECT_EQ(p->GetPreMultiplied(&pre), S_OK);
    EXPECT_TRUE(pre);
    emit stinger->clipChanged(0.3);
    emit stinger->inverseChanged(true);
    EXPECT_TRUE(waitUntil([&] {
        double clip = 0;
        bool inv = false;
        return p->GetClip(&clip) == S_OK && std::abs(clip - 0.3) < 1e-3 && p->GetInverse(&inv) == S_OK && inv;
    }));
}

TEST(TransitionsStinger, FivePlayerFillsLeaveTheSourceListEmpty)
{
    column::clearSettings();
    sw::Layout l;
    l.players = 5;
    sim::Topology t = sw::topology(l);
    t.stinger = true;
    sw::Connection conn(t);
    ASSERT_TRUE(conn.ok()) << conn.error();
    auto block = column::block(conn.root(), 0);
    SidebarModelTransitions m(0, conn.root(), block.get());
    ASSERT_NE(m.getStingerTransitionModel(), nullptr);
    EXPECT_EQ(m.getStingerTransitionModel()->sourceModel()->inputCount(), 5);
    EXPECT_FALSE(m.getStingerTransitionModel()->sourceListWired());
    QSignalSpy lists(m.getStingerTransitionModel(), &SidebarModelStingerTransition::sourcesChanged);
    m.flush();
    QApplication::processEvents();
    EXPECT_EQ(lists.count(), 0);
}

// ---- DVE ----------------------------------------------------------------------------------------

TEST_F(TransitionsPalette, DVEShowsOnlySupportedStyles)
{
    open(withEverything());
    SidebarWidgetDVETransition* dve = m_palette->dveFragment();
    // Push and Spin hold supported styles, Squeeze and Swoosh none.
    EXPECT_EQ(dve->carousel()->pageCount(), 2);
    EXPECT_EQ(dve->indicator()->pageCount(), 2);
    EXPECT_EQ(dve->carousel()->getPageWidget(0), dve->groupPages().at(0));
    EXPECT_EQ(dve->carousel()->getPageWidget(1), dve->groupPages().at(2));
    for (const auto& b : dve->styleButtons()) {
        const bool supported = b.style == VynFourCC("sutl") || b.style == VynFourCC("sutc") ||
                               b.style == VynFourCC("sptl") || b.style == VynFourCC("sglw") ||
                               b.style == VynFourCC("sgcw");
        EXPECT_EQ(!b.button->isHidden(), supported) << std::hex << b.style;
    }
    // Paging from Push goes straight to Spin.
    dve->carousel()->showPage(0);
    dve->carousel()->showNextPage();
    EXPECT_EQ(dve->carousel()->currentPage(), 1);
    EXPECT_EQ(dve->groupLabel()->text(), QStringLiteral("Spin"));
    EXPECT_EQ(dve->indicator()->currentPage(), 1);
}

TEST_F(TransitionsPalette, DVESettingsAndTheLogoRate)
{
    open(withEverything());
    SidebarWidgetDVETransition* dve = m_palette->dveFragment();
    auto p = params<IVynSwitcherTransitionDVEParameters>(IID_IVynSwitcherTransitionDVEParameters);
    ASSERT_EQ(p->SetRate(25), S_OK);
    ASSERT_EQ(p->SetLogoRate(60), S_OK);

    // A grid style: direction on, graphic controls off.
    dve->buttonFor(VynFourCC("sptl"))->click();
    ASSERT_TRUE(waitUntil([&] { return dve->buttonFor(VynFourCC("sptl"))->isChecked(); }));
    EXPECT_TRUE(waitUntil([&] { return dve->rateEdit()->frames() == 25; }));
    EXPECT_EQ(dve->indicator()->activePage(), 1);
    EXPECT_EQ(dve->carousel()->currentPage(), 0) << "the carousel does not move to the chosen style";
    EXPECT_TRUE(dve->direction()->isEnabled());
    EXPECT_FALSE(dve->fillList()->isEnabled());
    EXPECT_FALSE(dve->keyList()->isEnabled());
    EXPECT_FALSE(dve->keying()->isEnabled());

    // The logo wipe: the rate field shows and edits the logo rate.
    dve->buttonFor(VynFourCC("sglw"))->click();
    ASSERT_TRUE(waitUntil([&] { return dve->buttonFor(VynFourCC("sglw"))->isChecked(); }));
    EXPECT_TRUE(waitUntil([&] { return dve->rateEdit()->frames() == 60; }));
    EXPECT_EQ(dve->indicator()->activePage(), -1);
    EXPECT_TRUE(dve->direction()->isEnabled());
    EXPECT_TRUE(dve->fillList()->isEnabled());
    EXPECT_TRUE(dve->enableKeyBox()->isEnabled());
    EXPECT_FALSE(dve->keyList()->isEnabled());
    dve->rateEdit()->userSetFrames(45);
    EXPECT_TRUE(waitUntil([&] {
        uint32_t logo = 0;
        return p->GetLogoRate(&logo) == S_OK && logo == 45 && dve->rateEdit()->frames() == 45;
    }));
    uint32_t rate = 0;
    p->GetRate(&rate);
    EXPECT_EQ(rate, 25u);

    // Key on enables the key source and pre-multiplied key; pre-multiplied disables clip and gain.
    dve->enableKeyBox()->click();
    ASSERT_TRUE(waitUntil([&] { return dve->keyList()->isEnabled(); }));
    EXPECT_TRUE(dve->premultipliedBox()->isEnabled());
    EXPECT_TRUE(dve->keying()->isEnabled());
    dve->premultipliedBox()->click();
    ASSERT_TRUE(waitUntil([&] { return !dve->keying()->isEnabled(); }));
    bool on = false;
    EXPECT_EQ(p->GetPreMultiplied(&on), S_OK);
    EXPECT_TRUE(on);

    // Fill and key sources by list position.
    SidebarModelDVETransition* m = model(0)->getDVETransitionModel();
    ASSERT_TRUE(waitUntil([&] { return dve->fillList()->count() > 1 && dve->keyList()->count() > 1; }))
        << dve->fillList()->count() << " " << dve->keyList()->count() << " " << m->fillSourceModel()->inputCount()
        << " " << m->cutSourceModel()->inputCount();
    const VynSwitcherInputId fill = m->fillSourceModel()->inputIds().at(1);
    const VynSwitcherInputId cut = m->cutSourceModel()->inputIds().at(1);
    emit dve->fillList()->activated(1);
    emit dve->keyList()->activated(1);
    EXPECT_TRUE(waitUntil([&] {
        VynSwitcherInputId f = -1, c = -1;
        return p->GetInputFill(&f) == S_OK && f == fill && p->GetInputCut(&c) == S_OK && c == cut;
    }));

    // A spin style disables the direction controls; back on a grid style the field shows the rate.
    dve->buttonFor(VynFourCC("sgcw"))->click();
    ASSERT_TRUE(waitUntil([&] { return !dve->direction()->isEnabled(); }));
    dve->buttonFor(VynFourCC("sutc"))->click();
    ASSERT_TRUE(waitUntil([&] { return dve->buttonFor(VynFourCC("sutc"))->isChecked(); }));
    EXPECT_TRUE(waitUntil([&] { return dve->rateEdit()->frames() == 25; }));
    EXPECT_EQ(dve->indicator()->activePage(), 0);
}

// Every pattern, style and arrow button finds its images in every state.
TEST_F(TransitionsPalette, ButtonImagesExist)
{
    open(withEverything());
    auto complete = [](const SidebarWidgetPixmapButton* b) {
        return !b->normalPixmap().isNull() && !b->pressedPixmap().isNull() && !b->hoverPixmap().isNull();
    };
    for (const auto& b : m_palette->wipeFragment()->styleButtons())
        EXPECT_TRUE(complete(b.button)) << std::hex << b.pattern;
    SidebarWidgetDVETransition* dve = m_palette->dveFragment();
    for (const auto& b : dve->styleButtons()) {
        EXPECT_TRUE(complete(b.button)) << std::hex << b.style;
        // Pressed and released look different, so a click shows.
        EXPECT_NE(b.button->normalPixmap().toImage(), b.button->pressedPixmap().toImage()) << std::hex << b.style;
    }
    EXPECT_TRUE(complete(dve->prevArrow()));
    EXPECT_TRUE(complete(dve->nextArrow()));
}

// Each style tile is drawn at the size of its image, never scaled (the Swoosh group's images are
// wider than the blank centre tile and used to be squeezed into its cell); the cells are at least
// the blank tile, a page holds its buttons whole, and the carousel holds every page whole.
TEST_F(TransitionsPalette, DVEStyleTilesAreDrawnAtTheirSize)
{
    open(withEverything());
    SidebarWidgetDVETransition* dve = m_palette->dveFragment();
    const QSize blank = SwitcherPixmap(QStringLiteral(":/Sidebar_Swoosh_5_Default.png")).logicalSize();
    ASSERT_FALSE(blank.isEmpty());
    ASSERT_EQ(dve->groupPages().size(), 4);
    static const char* kImages[4] = {"Swoosh", "Squeeze", "Spin", "Infinite"};
    static const int kTiles[8] = {1, 2, 3, 4, 6, 7, 8, 9};
    for (int p = 0; p < 4; ++p) {
        QWidget* page = dve->groupPages()[p];
        SCOPED_TRACE(page->objectName().toStdString());
        EXPECT_GE(page->width(), 3 * blank.width());
        EXPECT_GE(page->height(), 3 * blank.height());
        EXPECT_LE(page->width(), dve->carousel()->width());
        EXPECT_LE(page->height(), dve->carousel()->height());
        for (int k = 0; k < 8; ++k) {
            SidebarWidgetPixmapButton* b = dve->styleButtons()[8 * p + k].button;
            const SwitcherPixmap file(QStringLiteral(":/Sidebar_%1_%2_Default.png").arg(QLatin1String(kImages[p])).arg(kTiles[k]));
            ASSERT_FALSE(file.isNull());
            EXPECT_EQ(b->normalPixmap().logicalSize(), file.logicalSize()) << std::hex << dve->styleButtons()[8 * p + k].style;
            EXPECT_EQ(b->size(), file.logicalSize()) << std::hex << dve->styleButtons()[8 * p + k].style;
            EXPECT_TRUE(QRect(QPoint(0, 0), page->size()).contains(b->geometry())) << std::hex << dve->styleButtons()[8 * p + k].style;
        }
    }
}

TEST_F(TransitionsPalette, DVEArrowsShowOnlyWithTheDVEPage)
{
    open(withEverything());
    SidebarWidgetDVETransition* dve = m_palette->dveFragment();
    ASSERT_NE(dve->prevArrow(), nullptr);
    EXPECT_EQ(dve->prevArrow()->parentWidget(), m_palette);
    EXPECT_EQ(dve->nextArrow()->parentWidget(), m_palette);
    EXPECT_FALSE(dve->prevArrow()->isVisibleTo(m_palette));
    UserModel::getInstance()->setActiveTransitionStyle(0, VynFourCC("dvee"));
    EXPECT_TRUE(dve->prevArrow()->isVisibleTo(m_palette));
    EXPECT_TRUE(dve->nextArrow()->isVisibleTo(m_palette));
    EXPECT_EQ(m_palette->border()->separators().size(), 2);
    UserModel::getInstance()->setActiveTransitionStyle(0, VynFourCC("mixx"));
    EXPECT_FALSE(dve->prevArrow()->isVisibleTo(m_palette));
    EXPECT_FALSE(dve->nextArrow()->isVisibleTo(m_palette));
}

// The DVE page is tall enough for its last row: "Invert key" is shown whole, inside its fragment
// and inside the page.
TEST_F(TransitionsPalette, DVEPageShowsInvertKeyWhole)
{
    open(withEverything());
    SidebarWidgetDVETransition* dve = m_palette->dveFragment();
    UserModel::getInstance()->setActiveTransitionStyle(0, VynFourCC("dvee"));
    QApplication::processEvents();
    SidebarFragmentKeying* keying = dve->keying();
    QWidget* invert = keying->invert();
    const QRect inPage(invert->mapTo(dve, QPoint(0, 0)), invert->size());
    EXPECT_TRUE(dve->rect().contains(inPage)) << "page height " << dve->height() << ", Invert key ends at "
                                               << inPage.bottom();
    EXPECT_TRUE(keying->rect().contains(invert->geometry())) << "fragment height " << keying->height();
    EXPECT_GE(invert->height(), invert->sizeHint().height());
    EXPECT_EQ(invert->property("text").toString(), "Invert key");
}

} // namespace
