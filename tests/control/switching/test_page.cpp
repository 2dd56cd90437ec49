// The switching page against the simulated switcher: blocks by page height, the selector, the
// order of visible blocks, stepping between blocks, the control lock and rebinding.
#include "BusSelectionView.h"
#include "DownStreamKeyerView.h"
#include "KeyboardShortcuts.h"
#include "LineWidgets.h"
#include "SidebarContainer.h"
#include "StretchPixmapButton.h"
#include "SwitcherControlView.h"
#include "SwitchingTestSupport.h"
#include "TransitionControlView.h"

#include <QGridLayout>
#include <QSignalSpy>
#include <QStackedLayout>

namespace {

// A shown page bound to a switcher. The view gets its size before the binding, so its height is
// known when the blocks are built; in these tests 700 shows one block and 900 shows two if there
// are that many.
struct Page {
    explicit Page(IVynSwitcher* root, int height) : view(nullptr)
    {
        view.resize(1360, height);
        view.show();
        view.setSwitcher(root, nullptr, nullptr);
        QApplication::processEvents();
    }
    // The lock lives in a singleton and would carry over into the next test's page. The view is a
    // member, so it still exists while this body runs.
    ~Page() { KeyboardShortcuts::getInstance()->updateControlLock(false); }
    SwitcherControlBlock* block(int i) const { return view.blocks().at(i); }
    QStringList selectorTexts(int i) const
    {
        QStringList out;
        for (StretchPixmapButton* b : block(i)->selector()->buttons())
            out << b->text();
        return out;
    }
    // The block in container grid row `row`, or -1.
    int blockInRow(int row) const
    {
        // An empty cell gives a null item, and an item that holds no block gives a null cast; both
        // end as -1.
        QLayoutItem* item = view.containerLayout()->itemAtPosition(row, 0);
        auto* b = item ? qobject_cast<SwitcherControlBlock*>(item->widget()) : nullptr;
        return b ? b->meIndex() : -1;
    }
    // Block indices in stack order. A block placed in a grid row of its own is absent here, and
    // each stacked widget must be a block because the cast result is used unchecked.
    QList<int> stackOrder() const
    {
        QList<int> out;
        for (int i = 0; i < view.stackedLayout()->count(); ++i)
            out << qobject_cast<SwitcherControlBlock*>(view.stackedLayout()->widget(i))->meIndex();
        return out;
    }
    SwitcherControlView view;
};

// EXPECT reports a failed connection but still returns it, so callers assert ok() before using
// root(). They also declare the connection ahead of the Page, so that the view is destroyed first.
std::unique_ptr<sw::Connection> connect(int blocks)
{
    auto c = std::make_unique<sw::Connection>(sw::topology({blocks, 4, true}));
    EXPECT_TRUE(c->ok()) << c->error();
    return c;
}

TEST(SwitchingPage, OneBlockHasNoRuleNoSelectorButtonsAndDoesNotSpin)
{
    auto conn = connect(1);
    ASSERT_TRUE(conn->ok());
    Page p(conn->root(), 700);
    ASSERT_EQ(p.view.blocks().size(), 1);
    EXPECT_EQ(p.block(0)->rule(), nullptr);
    EXPECT_TRUE(p.block(0)->selector()->buttons().isEmpty());
    EXPECT_EQ(p.view.numberShown(), 1);
    EXPECT_EQ(p.view.firstVisibleMEBlock(), 0);
    // With a single block the step has nowhere to go and the index stays 0.
    p.view.spinBlock(1);
    EXPECT_EQ(p.view.currentSelectorIndex(), 0);
    EXPECT_TRUE(p.view.isEnabled());
    EXPECT_EQ(p.view.sidebar()->switcher(), conn->root());
}

TEST(SwitchingPage, TwoBlocksOnATallPageShowBothWithTitlesAndRule)
{
    auto conn = connect(2);
    ASSERT_TRUE(conn->ok());
    Page p(conn->root(), 900);
    EXPECT_EQ(p.view.numberShown(), 2);
    EXPECT_FALSE(p.view.isSmallScreen());
    EXPECT_EQ(p.blockInRow(1), 0);
    EXPECT_EQ(p.stackOrder(), (QList<int>{1}));
    // Block 0 holds the fixed lower row, so the selector's index refers to the stacked place and
    // starts at 1.
    EXPECT_EQ(p.view.currentSelectorIndex(), 1);
    ASSERT_NE(p.block(0)->rule(), nullptr);
    EXPECT_TRUE(p.block(0)->rule()->isVisibleTo(&p.view));
    EXPECT_TRUE(p.block(0)->titleLabel()->isVisibleTo(&p.view));
    EXPECT_TRUE(p.block(1)->titleLabel()->isVisibleTo(&p.view));
    EXPECT_EQ(p.block(1)->titleLabel()->text(), QStringLiteral("Mix Effects 2"));
    // Only block 1 can fill the stacked place, so there is nothing to choose and no buttons
    // appear.
    EXPECT_TRUE(p.selectorTexts(1).isEmpty());
    // The stacked block comes first, then the fixed one.
    EXPECT_EQ(p.view.sidebar()->activeMEBlocks(), (QList<int>{1, 0}));
}

TEST(SwitchingPage, FourBlocksFollowThePageHeightAndReturnToTheStackInOrder)
{
    auto conn = connect(4);
    ASSERT_TRUE(conn->ok());
    Page p(conn->root(), 900);
    QSignalSpy small(&p.view, &SwitcherControlView::smallScreenModeChanged);
    EXPECT_EQ(p.view.numberShown(), 2);
    EXPECT_EQ(p.blockInRow(1), 0);
    EXPECT_EQ(p.view.currentSelectorIndex(), 1);
    EXPECT_EQ(p.selectorTexts(1), (QStringList{"Mix Effects 2", "Mix Effects 3", "Mix Effects 4"}));
    // The index counts blocks, not buttons: the first button stands for block 1, so index 1 is
    // "Mix Effects 2".
    EXPECT_EQ(p.block(1)->selector()->index(), 1);
    EXPECT_FALSE(p.block(3)->titleLabel()->isVisibleTo(&p.view));
    EXPECT_EQ(p.view.sidebar()->activeMEBlocks(), (QList<int>{1, 0}));

    // The selector picks the block in the stacked place.
    p.block(1)->selector()->buttons()[2]->click();
    // Button 2 is the third of blocks 1, 2 and 3, hence block 3.
    EXPECT_EQ(p.view.currentSelectorIndex(), 3);
    EXPECT_EQ(p.view.sidebar()->activeMEBlocks(), (QList<int>{3, 0}));
    EXPECT_EQ(p.block(3)->selector()->index(), 3);

    p.view.resize(1360, 700);
    QApplication::processEvents();
    EXPECT_EQ(p.view.numberShown(), 1);
    ASSERT_EQ(small.count(), 1);
    EXPECT_TRUE(small.at(0).at(0).toBool());
    EXPECT_TRUE(p.view.sidebar()->smallScreenMode());
    // Block 0 must go back to the front of the stack; appending it would give 1, 2, 3, 0.
    EXPECT_EQ(p.stackOrder(), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(p.blockInRow(1), -1);
    EXPECT_EQ(p.selectorTexts(0), (QStringList{"Mix Effects 1", "Mix Effects 2", "Mix Effects 3", "Mix Effects 4"}));
    // The block chosen on the tall page stays selected when the page shrinks to one block.
    EXPECT_EQ(p.view.firstVisibleMEBlock(), 3);
    EXPECT_EQ(p.view.sidebar()->activeMEBlocks(), (QList<int>{3}));

    // And back: block 0 at the bottom again.
    p.view.resize(1360, 900);
    QApplication::processEvents();
    EXPECT_EQ(p.blockInRow(1), 0);
    EXPECT_EQ(p.stackOrder(), (QList<int>{1, 2, 3}));
}

TEST(SwitchingPage, SpinBlockWrapsBothWaysWhenOneBlockIsShown)
{
    auto conn = connect(3);
    ASSERT_TRUE(conn->ok());
    Page p(conn->root(), 700);
    QSignalSpy changed(&p.view, &SwitcherControlView::selectorIndexChanged);
    ASSERT_EQ(p.view.firstVisibleMEBlock(), 0);
    // Each step starts from the result of the one before. With three blocks, -1 from 0 wraps to 2
    // and +1 from 2 wraps to 0.
    const struct {
        int step, expected;
    } steps[] = {{-1, 2}, {1, 0}, {1, 1}, {1, 2}, {1, 0}};
    for (const auto& s : steps) {
        p.view.spinBlock(s.step);
        EXPECT_EQ(p.view.currentSelectorIndex(), s.expected);
        EXPECT_EQ(p.view.firstVisibleMEBlock(), s.expected);
        EXPECT_EQ(p.block(s.expected)->selector()->index(), s.expected);
    }
    EXPECT_EQ(changed.count(), 5);

    // Two shown: no spinning.
    p.view.resize(1360, 900);
    QApplication::processEvents();
    const int before = p.view.currentSelectorIndex();
    p.view.spinBlock(1);
    EXPECT_EQ(p.view.currentSelectorIndex(), before);
}

TEST(SwitchingPage, ControlLockLightsOnlyTheCutOfTheFirstVisibleBlock)
{
    auto conn = connect(3);
    ASSERT_TRUE(conn->ok());
    Page p(conn->root(), 700);
    KeyboardShortcuts::getInstance()->updateControlLock(true);
    EXPECT_TRUE(p.block(0)->transitionControl()->isCutLit());
    EXPECT_FALSE(p.block(1)->transitionControl()->isCutLit());
    // The lock stays on while the shown block changes, so the light has to move with the block
    // without another lock update.
    p.view.spinBlock(1);
    EXPECT_FALSE(p.block(0)->transitionControl()->isCutLit());
    EXPECT_TRUE(p.block(1)->transitionControl()->isCutLit());
    KeyboardShortcuts::getInstance()->updateControlLock(false);
    EXPECT_FALSE(p.block(1)->transitionControl()->isCutLit());
}

TEST(SwitchingPage, RebindingBuildsNewBlocksResetsTheIndexAndANullSwitcherEmptiesThePage)
{
    auto four = connect(4);
    auto two = connect(2);
    ASSERT_TRUE(four->ok() && two->ok());
    Page p(four->root(), 700);
    p.view.spinBlock(1);
    p.view.spinBlock(1);
    // Index 2 exists among four blocks but not among two, so keeping it across the rebinding would
    // point past the end.
    ASSERT_EQ(p.view.currentSelectorIndex(), 2);

    p.view.setSwitcher(two->root(), nullptr, nullptr);
    EXPECT_EQ(p.view.blocks().size(), 2);
    EXPECT_EQ(p.view.currentSelectorIndex(), 0);
    EXPECT_EQ(p.view.firstVisibleMEBlock(), 0);
    // Searches the child tree rather than the page's own list, and before any events are
    // processed: the old blocks must already be gone, not just waiting for deletion.
    EXPECT_EQ(p.view.findChildren<SwitcherControlBlock*>().size(), 2);
    // Two bus models for each of the two blocks.
    EXPECT_EQ(p.view.findChildren<InputBusModel*>().size(), 4);

    // The same switcher again: still one set of blocks, rows and models.
    p.view.setSwitcher(two->root(), nullptr, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(p.view.findChildren<SwitcherControlBlock*>().size(), 2);
    EXPECT_EQ(p.view.findChildren<InputBusModel*>().size(), 4);
    EXPECT_EQ(p.view.findChildren<InputBusWidget*>().size(), 4);

    p.view.setSwitcher(nullptr, nullptr, nullptr);
    EXPECT_TRUE(p.view.blocks().isEmpty());
    EXPECT_FALSE(p.view.isEnabled());
    EXPECT_EQ(p.view.numberShown(), 0);
    EXPECT_EQ(p.view.firstVisibleMEBlock(), -1);
    EXPECT_EQ(p.view.sidebar()->switcher(), nullptr);
    // These calls pass by returning: with no blocks left, a step, index 0 and index -1 must all be
    // harmless.
    p.view.spinBlock(1);
    p.view.setBlockVisibility(0, false);
    p.view.setBlockVisibility(-1, true);
}

TEST(SwitchingPage, BlockWidthRulesPickTheBusRowLimits)
{
    auto conn = connect(3);
    ASSERT_TRUE(conn->ok());
    Page p(conn->root(), 700);
    SwitcherControlBlock* b = p.block(0);
    // The limits follow the block's width. On a page 1360 wide the block is below 1430 and gets
    // the narrow pair, 506 to 548.
    EXPECT_EQ(b->busSelectionView()->maximumWidth(), 548);
    EXPECT_EQ(b->busSelectionView()->minimumWidth(), 506);
    p.view.resize(1800, 700);
    QApplication::processEvents();
    // The block's width comes from the layout, not straight from the page's 1800, so this confirms
    // the wide rule applies before its limits are compared.
    ASSERT_GE(b->width(), 1430);
    EXPECT_EQ(b->busSelectionView()->maximumWidth(), 828);
    EXPECT_EQ(b->busSelectionView()->minimumWidth(), 770);
    EXPECT_EQ(b->gridLayout()->columnMinimumWidth(7), b->downstreamKeyers()->width());
}

} // namespace
