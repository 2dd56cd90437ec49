// The media pool view: its layout read from item geometry over a table of viewport widths and pool
// shapes, the shadows and the margin signal; then bound to the real model, library and simulated
// switcher: the players' circles on the slots they show, and the capture-still bar.
#include "CatalogueAtoms.h"
#include "ColourPalette.h"
#include "MediaModelTestSupport.h"
#include "MediaPoolItems.h"
#include "MediaPoolView.h"
#include "MediaPreview.h"
#include "MediaSplitter.h"
#include "MediaViewsTestSupport.h"
#include "SidebarCarousel.h"
#include "StyledWidgets.h"

#include <QBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::waitUntil;

namespace {

struct Shape {
    int width, height;
    int stillCount, clipCount;
    // expected
    int columns, spacing;
    std::vector<QPointF> clipRow; // clip and audio positions in layout order
    QRectF divider;               // empty: none
    std::vector<QPointF> stills;  // stills 0, 1, ... or, with five, stills 0, 1, c - 1, c and 3c
    int sceneHeight;
    bool scrollable;
    int margin;
};

} // namespace

TEST(MediaPoolView, LaysOutColumnsRowsAndTheDivider)
{
    // Slots are 128 x 126 (the 72-unit background with its 28-unit heading and 26-unit name bands).
    const std::vector<Shape> shapes = {
        // 5 columns of 26; the clip rows use 4: both clips with their audio in one row.
        {800, 500, 20, 2, 5, 26,
         {{26, 11}, {180, 11}, {334, 11}, {488, 11}},
         {26, 148, 748, 2},
         {{26, 161}, {180, 161}, {642, 161}, {26, 278}, {26, 512}},
         649, true, 30},
        // 3 columns: the clip row uses 2, one clip and its audio.
        {500, 600, 4, 1, 3, 29, {{29, 11}, {186, 11}}, {29, 148, 442, 2}, {{29, 161}, {186, 161}, {343, 161}, {29, 278}}, 600, false, 29},
        // Stills only: no divider, the first row at 11; the spacing stops at 100.
        {2000, 400, 3, 0, 3, 100, {}, {}, {{100, 11}, {328, 11}, {556, 11}}, 400, false, 1316},
        // Three clips on four columns: two rows of clips, rows 11 apart.
        {700, 300, 2, 3, 4, 37,
         {{37, 11}, {202, 11}, {367, 11}, {532, 11}, {37, 148}, {202, 148}},
         {37, 285, 626, 2},
         {{37, 298}, {202, 298}},
         435, true, 40},
        // Too narrow for two: a single column, each clip above its audio; the empty still pass
        // still adds its row.
        {300, 400, 0, 2, 1, 86, {{86, 11}, {86, 148}, {86, 285}, {86, 422}}, {}, {}, 685, true, 86},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(QString("%1 wide, %2 stills, %3 clips").arg(s.width).arg(s.stillCount).arg(s.clipCount).toStdString());
        MediaPoolItemsView view;
        view.resize(s.width, s.height);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_EQ(view.viewport()->size(), QSize(s.width, s.height));
        QSignalSpy margins(&view, &MediaPoolItemsView::horizontalMarginChanged);
        view.setup(s.stillCount, s.clipCount, 0);

        EXPECT_EQ(view.lastLayout().columns, s.columns);
        EXPECT_EQ(view.lastLayout().spacing, s.spacing);
        ASSERT_EQ(view.clipRowItems().size(), int(s.clipRow.size()));
        for (size_t i = 0; i < s.clipRow.size(); ++i) {
            EXPECT_EQ(view.clipRowItems().at(int(i))->pos(), s.clipRow[i]) << "clip row item " << i;
            // Clips and audios alternate: clip i is followed by its own audio.
            EXPECT_EQ(view.clipRowItems().at(int(i))->index(), unsigned(i / 2));
        }
        if (s.divider.isEmpty()) {
            EXPECT_EQ(view.divider(), nullptr);
        } else {
            ASSERT_NE(view.divider(), nullptr);
            EXPECT_EQ(view.divider()->geometry(), s.divider);
        }
        ASSERT_EQ(view.stills().size(), s.stillCount);
        const std::vector<int> probe = {0, 1, s.columns - 1, s.columns, 3 * s.columns};
        for (size_t k = 0; k < s.stills.size(); ++k) {
            const int i = s.stills.size() == probe.size() ? probe[k] : int(k);
            EXPECT_EQ(view.stills().at(i)->pos(), s.stills[k]) << "still " << i;
        }
        if (s.stillCount) {
            EXPECT_EQ(view.stills().first()->heading(), "Stills");
        }
        EXPECT_EQ(view.scene()->sceneRect(), QRectF(0, 0, s.width, s.sceneHeight));
        ASSERT_FALSE(margins.isEmpty());
        EXPECT_EQ(margins.last().at(0).toInt(), s.margin);
        EXPECT_EQ(margins.last().at(1).toBool(), s.scrollable);
        EXPECT_EQ(view.topShadow()->geometry(), QRect(0, 0, s.width, 45));
        EXPECT_EQ(view.bottomShadow()->geometry(), QRect(0, s.height - 45, s.width, 45));
    }
}

TEST(MediaPoolView, ShadowsDeepenWithTheScrollPosition)
{
    MediaPoolItemsView view;
    view.resize(800, 500);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setup(20, 2, 0); // 649 high: 149 to scroll
    ASSERT_EQ(view.scrollBar()->maximum(), 149);
    struct Row {
        int value;
        double top, bottom;
    } rows[] = {{0, 0, 1}, {50, 0.5, 0.99}, {100, 1, 0.49}, {149, 1, 0}};
    for (const Row& r : rows) {
        view.scrollBar()->setValue(r.value);
        EXPECT_DOUBLE_EQ(view.topShadow()->depth(), r.top) << r.value;
        EXPECT_NEAR(view.bottomShadow()->depth(), r.bottom, 1e-9) << r.value;
    }
    // A pool that fits has no shadows at all once back at the top.
    view.setup(3, 0, 0);
    EXPECT_EQ(view.topShadow()->depth(), 0.0);
    EXPECT_EQ(view.bottomShadow()->depth(), 0.0);
    // An empty pool: the scene is the viewport.
    view.setup(0, 0, 0);
    EXPECT_EQ(view.scene()->sceneRect(), QRectF(view.viewport()->rect()));
    EXPECT_TRUE(view.scene()->items().isEmpty());
}

TEST(MediaPoolView, IgnoresIndexesOutsideItsLists)
{
    MediaPoolItemsView view;
    view.setup(2, 1, 0);
    view.setStillName(-1, "x");
    view.setStillName(2, "x");
    view.setClipFrames(1, "1/2 Frames");
    view.setAudioValid(5, false);
    view.setStatusIndicatorSource(0, kVynMediaPlayerSourceTypeStill, 0);
    view.setStatusIndicatorTally(7, true, true);
    view.setStillName(1, "Kept");
    EXPECT_EQ(view.stills().at(1)->name(), "Kept");
    EXPECT_EQ(view.stills().at(0)->name(), QString());
    // A valid still whose frame gave no picture shows the empty thumbnail; markup stays text.
    view.setStillValid(0, true);
    view.setStillName(0, "<i>Logo</i>");
    view.setStillPreview(0, QImage());
    ASSERT_TRUE(waitUntil([&] { return !view.stills().at(0)->preview()->isPreparing(); }));
    EXPECT_EQ(view.stills().at(0)->preview()->state(), MediaPreview::StateEmpty);
    EXPECT_EQ(view.stills().at(0)->name(), "<i>Logo</i>");
}

namespace {

sim::Topology captureTopology()
{
    sim::Topology t = modeltest::topology();
    t.stillCapture = true;
    return t;
}

QPointF parentOffset(MediaStatusIndicator* i) { return i ? i->pos() : QPointF(-1, -1); }

} // namespace

TEST(MediaPoolView, CirclesSitOnTheSlotsThePlayersShow)
{
    modeltest::Bound bound(captureTopology());
    ASSERT_TRUE(bound.session.ok()) << bound.session.error();
    MediaPoolView pool;
    pool.resize(900, 600);
    pool.show();
    pool.setSwitcher(bound.root());
    MediaPoolItemsView* view = pool.itemsView();
    ASSERT_EQ(view->stills().size(), 4);
    ASSERT_EQ(view->clips().size(), 2);
    ASSERT_EQ(view->indicators().size(), 2);
    EXPECT_EQ(view->indicators().at(0)->text(), "1");
    EXPECT_EQ(view->indicators().at(1)->text(), "2");
    // At the start player p shows still p.
    ASSERT_TRUE(waitUntil([&] {
        return view->indicators().at(0)->parentItem() == view->stills().at(0) &&
               view->indicators().at(1)->parentItem() == view->stills().at(1);
    }));
    EXPECT_EQ(parentOffset(view->indicators().at(0)), MediaPoolItemsView::kOffset);

    // Both on one still: side by side, the second 2 units right of the first.
    ASSERT_EQ(bound.player(0)->SetSource(kVynMediaPlayerSourceTypeStill, 2), S_OK);
    ASSERT_EQ(bound.player(1)->SetSource(kVynMediaPlayerSourceTypeStill, 2), S_OK);
    ASSERT_TRUE(waitUntil([&] {
        return view->indicators().at(0)->parentItem() == view->stills().at(2) &&
               view->indicators().at(1)->parentItem() == view->stills().at(2);
    }));
    EXPECT_EQ(parentOffset(view->indicators().at(0)), QPointF(7, 18));
    EXPECT_EQ(parentOffset(view->indicators().at(1)), QPointF(7 + 23 + 2, 18));

    // A clip source puts the circle on the clip, never on its audio; the other moves back alone.
    ASSERT_EQ(bound.player(1)->SetSource(kVynMediaPlayerSourceTypeClip, 1), S_OK);
    ASSERT_TRUE(waitUntil([&] { return view->indicators().at(1)->parentItem() == view->clips().at(1); }));
    EXPECT_EQ(parentOffset(view->indicators().at(1)), QPointF(7, 18));
    EXPECT_EQ(parentOffset(view->indicators().at(0)), QPointF(7, 18));
    for (MediaPoolAudio* a : view->audios())
        EXPECT_TRUE(a->childItems().size() == 3) << "audio items carry no circle";

    // Tallies: player 1 on programme, player 2 on preview.
    auto block = bound.block();
    ASSERT_TRUE(block);
    ASSERT_EQ(block->SetProgramInput(modeltest::kFill0), S_OK);
    ASSERT_EQ(block->SetPreviewInput(modeltest::kFill1), S_OK);
    ASSERT_TRUE(waitUntil([&] {
        return view->indicators().at(0)->tallyColour() == ColourPalette::kRed &&
               view->indicators().at(1)->tallyColour() == ColourPalette::kGreen;
    }));

    // A new announcement replaces items and circles; the old circles on items are gone with them.
    QPointer<MediaStatusIndicator> old = view->indicators().at(0);
    pool.setSwitcher(nullptr);
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(view->indicators().isEmpty());
    EXPECT_TRUE(view->stills().isEmpty());
}

TEST(MediaPoolView, CaptureStillStoresAStillThatAppearsInThePool)
{
    modeltest::Bound bound(captureTopology());
    ASSERT_TRUE(bound.session.ok()) << bound.session.error();
    MediaPoolView pool;
    pool.resize(900, 600);
    pool.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pool));
    MediaPoolCaptureStillView* bar = pool.captureView();
    pool.setSwitcher(bound.root());
    EXPECT_EQ(bar->height(), 55);
    EXPECT_EQ(bar->maximumHeight(), 55);
    EXPECT_TRUE(bar->button()->isEnabled());
    EXPECT_EQ(bar->button()->text(), "Capture Still");
    EXPECT_GE(bar->button()->width(), 126);
    // The button's right edge lines up with the last still column.
    const auto& l = pool.itemsView()->lastLayout();
    const int margin = l.viewport.width() - (l.spacing + l.itemWidth) * l.columns;
    EXPECT_EQ(bar->buttonLayout()->contentsMargins().right(), margin);
    EXPECT_EQ(bar->lineLayout()->contentsMargins().left(), margin);
    MediaPoolItemsView* view = pool.itemsView();
    ASSERT_TRUE(waitUntil([&] { return view->stills().at(0)->name() == "Logo"; }));
    EXPECT_EQ(static_cast<MediaPoolStill*>(view->stills().at(1))->numberText(), QString()); // slot 1 is empty

    QTest::mouseClick(bar->button(), Qt::LeftButton);
    // The simulator keeps it in the first empty slot and reports it.
    ASSERT_TRUE(waitUntil([&] { return view->stills().at(1)->name() == "Capture 1"; }, 10000));
    EXPECT_EQ(static_cast<MediaPoolStill*>(view->stills().at(1))->numberText(), "02");
    sim::StoredItem item;
    EXPECT_TRUE(sim::FindSimStoredItem(bound.session.sim(), sim::ItemKey(0, 0, 1), item));
    EXPECT_EQ(item.bytes.size(), modeltest::kFrameBytes);

    // The button follows the switcher's availability.
    bound.session.sim().SendAtom(sim::BuildCatalogueAtom("CapA", {{"available", 0}}));
    ASSERT_TRUE(waitUntil([&] { return !bar->button()->isEnabled(); }));
    bound.session.sim().SendAtom(sim::BuildCatalogueAtom("CapA", {{"available", 1}}));
    ASSERT_TRUE(waitUntil([&] { return bar->button()->isEnabled(); }));
    // A second capture takes the next empty slot.
    QTest::mouseClick(bar->button(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->stills().at(3)->name() == "Capture 2"; }, 10000));
}

TEST(MediaPoolView, BarIsHiddenWithoutStillCapture)
{
    MediaPoolView pool;
    // Before any switcher the bar keeps its natural height with the button enabled.
    EXPECT_GT(pool.captureView()->sizeHint().height(), 0);
    EXPECT_TRUE(pool.captureView()->button()->isEnabled());
    {
        modeltest::Bound bound; // the topology without capture
        ASSERT_TRUE(bound.session.ok()) << bound.session.error();
        pool.setSwitcher(bound.root());
        EXPECT_EQ(pool.captureView()->maximumHeight(), 0);
        EXPECT_FALSE(pool.captureView()->capture().isBound());
        pool.setSwitcher(nullptr);
    }
    EXPECT_EQ(pool.captureView()->maximumHeight(), 0);
}
