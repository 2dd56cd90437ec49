// Carousel, page indicator, shy splitter and shadow overlay.
#include "SidebarCarousel.h"
#include "SidebarTestSupport.h"

#include <QHoverEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(SidebarCarousel, StepsWrapAndIndicesAreClamped)
{
    SidebarCarousel c;
    c.resize(272, 50);
    QSignalSpy changed(&c, &SidebarCarousel::pageChanged);
    // Without pages both steps do nothing, where wrapping over a count of 0 would have no valid
    // target.
    c.showNextPage();
    c.showPrevPage();
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(c.currentPage(), -1);

    QWidget* pages[3] = {new QWidget, new QWidget, new QWidget};
    c.addPage(pages[0]);
    // The first page added becomes current and is reported; later ones join silently.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.last().at(0).toInt(), 0);
    c.addPage(pages[1]);
    c.addPage(pages[2]);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(c.currentPage(), 0);
    // The strip has one empty slot before the pages, so page i starts at (i + 1) * 272 and three
    // pages need four slots. Index -1 shows that empty slot.
    EXPECT_EQ(pages[2]->geometry(), QRect(3 * 272, 0, 272, 50));
    EXPECT_EQ(c.strip()->size(), QSize(4 * 272, 50));

    struct Step {
        const char* what;
        int from;
        int expected;
    };
    // For next and prev, the first number is the page shown before the step. Steps wrap among the
    // real pages, 2 to 0 and 0 to 2, and do not stop at the empty slot. showPage() clamps instead:
    // 5 becomes 2, and -7 becomes -1, not 0.
    const Step steps[] = {{"next", 2, 0}, {"prev", 0, 2}, {"next", 0, 1}, {"prev", 2, 1}, {"show", 5, 2},
                          {"show", -7, -1}, {"show", 1, 1}};
    for (const Step& s : steps) {
        if (QString(s.what) == "show") {
            c.showPage(s.from);
        } else {
            c.showPage(s.from);
            QString(s.what) == "next" ? c.showNextPage() : c.showPrevPage();
        }
        EXPECT_EQ(c.currentPage(), s.expected) << s.what << " " << s.from;
        EXPECT_EQ(changed.last().at(0).toInt(), s.expected);
        // Page 2 puts the strip at -816 and index -1 puts it at 0. The position is read right
        // after the call, so the move must be complete by then.
        EXPECT_EQ(c.strip()->pos(), QPoint(-(s.expected + 1) * 272, 0));
    }
    const int before = changed.size();
    c.showPage(1); // the same page still reports
    EXPECT_EQ(changed.size(), before + 1);

    EXPECT_EQ(c.getPageIndex(pages[1]), 1);
    EXPECT_EQ(c.getPageIndex(&c), -1);
    EXPECT_EQ(c.getPageWidget(3), nullptr);
    EXPECT_EQ(c.getPageWidget(-1), nullptr);

    // Resizing later keeps the strip; clearing forgets the pages without a signal.
    c.resize(272, 80);
    EXPECT_EQ(pages[0]->size(), QSize(272, 50));
    c.clearPages();
    EXPECT_EQ(c.currentPage(), -1);
    // Cleared pages remain children of the strip, so Qt deletes them along with it; a caller that
    // wants them back has to reparent them.
    EXPECT_EQ(pages[0]->parent(), c.strip());
    const int cleared = changed.size();
    c.showNextPage();
    c.showPrevPage();
    EXPECT_EQ(changed.size(), cleared);
}

TEST(SidebarCarouselPageIndicator, DotsAreCentredAndPressesHitWithin14Pixels)
{
    SidebarCarouselPageIndicator ind;
    ind.resize(272, 20);
    ind.setPageCount(4);
    ind.show();
    // Dots are 22 pixels apart, so four span 66 and the minimum width is 8 more. Centred in 272,
    // the first dot lies at (272 - 66) / 2 = 103.
    EXPECT_EQ(ind.minimumWidth(), 74);
    EXPECT_EQ(ind.dotCentreF(0), QPointF(103, 10));
    EXPECT_EQ(ind.dotCentreF(3), QPointF(103 + 66, 10));
    QSignalSpy pressed(&ind, &SidebarCarouselPageIndicator::pressed);
    struct Row {
        QPoint at;
        int expected;
    };
    // x 114 is 11 pixels from both dot 0 and dot 1, and the tie goes to the lower index; 115 is
    // nearer to dot 1. A distance of 14 still hits, in either direction, and 15 misses. The right
    // button is used, so a press is not limited to the left one.
    const Row rows[] = {{{103, 10}, 0}, {{114, 10}, 0}, {{115, 10}, 1}, {{103, 24}, 0}, {{103, 25}, -1},
                        {{88, 10}, -1}, {{183, 10}, 3}, {{184, 10}, -1}};
    for (const Row& r : rows) {
        EXPECT_EQ(ind.findNearest(r.at), r.expected) << r.at.x() << "," << r.at.y();
        pressed.clear();
        QTest::mousePress(&ind, Qt::RightButton, Qt::NoModifier, r.at);
        EXPECT_EQ(pressed.size(), r.expected >= 0 ? 1 : 0);
        if (r.expected >= 0) {
            EXPECT_EQ(pressed.last().at(0).toInt(), r.expected);
        }
    }
    EXPECT_EQ(ind.currentPage(), -1); // the owner sets it
    sendMouse(&ind, QEvent::MouseMove, QPoint(125, 10), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(ind.hoveredPage(), 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&ind, &leave);
    EXPECT_EQ(ind.hoveredPage(), -1);

    // With no pages the spacing formula would give -22 + 8, so zero dots need a case of their own.
    SidebarCarouselPageIndicator empty;
    empty.setPageCount(0);
    EXPECT_EQ(empty.minimumWidth(), 0);
    EXPECT_EQ(empty.findNearest(QPoint(0, 0)), -1);
}

TEST(ShadowOverlay, DepthIsClampedAndSetsTheBand)
{
    struct Row {
        int edge;
        double depth;
        double stored;
        QRect band;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The band covers the depth's share of the overlay, measured from its edge. At the bottom, 18
    // of 35 rows start at 17; at the right, a quarter of 40 columns starts at 30. Depth is held to
    // 0..1. NaN fails every comparison, so an ordinary clamp could let it through; it has to end
    // as 0.
    const Row rows[] = {
        {2, 0.5, 0.5, QRect(0, 0, 40, 18)},  // 17.5 rounds to 18
        {3, 0.5, 0.5, QRect(0, 17, 40, 18)},
        {0, 0.25, 0.25, QRect(0, 0, 10, 35)},
        {1, 0.25, 0.25, QRect(30, 0, 10, 35)},
        {7, 0.25, 0.25, QRect(0, 0, 10, 35)}, // an unknown edge is the left one
        {2, 1.7, 1.0, QRect(0, 0, 40, 35)},
        {2, -3, 0.0, QRect()},
        {2, nan, 0.0, QRect()},
    };
    for (const Row& r : rows) {
        ShadowOverlay o(r.edge);
        o.resize(40, 35);
        o.setDepth(r.depth);
        EXPECT_EQ(o.depth(), r.stored) << r.edge << " " << r.depth;
        EXPECT_EQ(o.band(), r.band) << r.edge << " " << r.depth;
    }
    ShadowOverlay o(2);
    EXPECT_EQ(o.depth(), 1.0);
    EXPECT_EQ(o.edge(), 2);
    EXPECT_TRUE(o.testAttribute(Qt::WA_TransparentForMouseEvents));
}

namespace {
// Sends the hover event directly, so the tests do not depend on the real pointer.
void hover(QWidget* w, QEvent::Type type, QPoint p)
{
    QHoverEvent e(type, QPointF(p), QPointF(p));
    QApplication::sendEvent(w, &e);
}
} // namespace

TEST(ShySplitter, HandleGrowsNearThePointerOnlyWhileTheFirstPaneIsCollapsed)
{
    ShySplitter s(Qt::Vertical);
    s.resize(200, 300);
    s.addWidget(new QWidget);
    s.addWidget(new QWidget);
    s.show();
    auto* handle = qobject_cast<ShySplitterHandle*>(s.handle(1));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->height(), 1);
    EXPECT_TRUE(handle->testAttribute(Qt::WA_TransparentForMouseEvents));
    // 299 is the height of 300 less the one-pixel handle. The check after it makes sure the first
    // pane did collapse, since the growth tested below depends on that.
    s.setSizes({0, 299});
    QCoreApplication::processEvents();
    ASSERT_EQ(s.sizes().value(0), 0);
    const int y = handle->geometry().top();

    // The handle grows from 1 to 11 pixels when the pointer is 10 away, shrinks again at 40, and
    // also shrinks when the pointer leaves the splitter.
    hover(&s, QEvent::HoverMove, QPoint(50, y + 10));
    EXPECT_FALSE(handle->isHiddenHandle());
    EXPECT_EQ(handle->height(), 11);
    hover(&s, QEvent::HoverMove, QPoint(50, y + 40));
    EXPECT_TRUE(handle->isHiddenHandle());
    EXPECT_EQ(handle->height(), 1);
    hover(&s, QEvent::HoverMove, QPoint(50, y + 5));
    EXPECT_EQ(handle->height(), 11);
    hover(&s, QEvent::HoverLeave, QPoint(0, 0));
    EXPECT_EQ(handle->height(), 1);

    // The hit spans: p - n .. p + n - 1 across the axis.
    struct Row {
        int dy, n;
        bool hit;
    };
    // With n = 3 and the handle at 150, a pointer at 153 spans 150 to 155 and hits, while one at
    // 147 spans 144 to 149 and just misses. The span is therefore one pixel longer on the side
    // towards the start.
    const Row rows[] = {{0, 3, true}, {3, 3, true}, {-2, 3, true}, {-3, 3, false}, {4, 3, false}, {11, 11, true},
                        {-10, 11, true}, {-11, 11, false}};
    const QRect g(0, 150, 200, 1);
    handle->setGeometry(g);
    for (const Row& r : rows)
        EXPECT_EQ(s.isInHitArea(handle, QPoint(50, 150 + r.dy), r.n), r.hit) << r.dy << " " << r.n;
    EXPECT_FALSE(s.isInHitArea(nullptr, QPoint(50, 150), 3));
}

TEST(ShySplitter, NeverGrowsWithAnOpenFirstPaneAndDragsThroughItsSpan)
{
    QWidget window;
    window.resize(200, 400);
    ShySplitter s(Qt::Vertical, &window);
    s.setGeometry(0, 40, 200, 301); // not at the top of its window
    s.addWidget(new QWidget);
    s.addWidget(new QWidget);
    window.show();
    s.setSizes({100, 200});
    QCoreApplication::processEvents();
    auto* handle = qobject_cast<ShySplitterHandle*>(s.handle(1));
    const int y = handle->geometry().top();
    // With the first pane open, being near the handle changes the cursor but not the handle's
    // size.
    hover(&s, QEvent::HoverMove, QPoint(50, y + 1));
    EXPECT_EQ(handle->height(), 1);
    EXPECT_EQ(s.cursor().shape(), Qt::SplitVCursor);
    hover(&s, QEvent::HoverMove, QPoint(50, y + 30));
    EXPECT_NE(s.cursor().shape(), Qt::SplitVCursor);

    press(&s, QPoint(50, y + 2));
    EXPECT_TRUE(s.isDragging());
    // Positions are relative to the splitter, so the first pane ends at 150. Taken relative to the
    // window they would be 40 out, which is why the splitter is offset. The drag must also give up
    // any mouse grab when it ends.
    moveHeld(&s, QPoint(50, 150));
    release(&s, QPoint(50, 150));
    EXPECT_FALSE(s.isDragging());
    EXPECT_EQ(s.sizes().value(0), 150);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    press(&s, QPoint(50, 20)); // far from the handle
    EXPECT_FALSE(s.isDragging());

    // One pane only: nothing to do.
    ShySplitter single;
    single.addWidget(new QWidget);
    single.show();
    hover(&single, QEvent::HoverMove, QPoint(5, 5));
    press(&single, QPoint(5, 5));
    EXPECT_FALSE(single.isDragging());
}
