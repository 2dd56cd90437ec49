/*
 * Draws through SwitcherPainter into transparent in-memory images and checks the pixels, so that
 * logical geometry covers the expected device pixels at different device pixel ratios. In the
 * drawing tests canvas makes the target, a painter draws in an inner scope, and the image is read
 * once that painter is gone. Most checks go through logicalPixel, which reads in logical units and
 * also fails on a half-covered block. Some tests fix the ratio to reach a certain case, and others
 * take it from testRatio().
 */
#include "ColourPalette.h"
#include "SwitcherPainter.h"
#include "SwitcherPixmap.h"
#include "WidgetTestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Sizes are logical: canvas(16, 12, 2) holds 32 x 24 device pixels. The ratio set on the image
// lets a painter keep using logical coordinates, and the fill is needed because a new QImage has
// undefined contents.
QImage canvas(int logicalW, int logicalH, int ratio)
{
    QImage img(logicalW * ratio, logicalH * ratio, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::transparent);
    return img;
}

// The colour of logical pixel (x, y); fails when its device pixels differ (a line that straddles
// device pixels leaves a block half painted).
QRgb logicalPixel(const QImage& img, int x, int y, int ratio)
{
    // pixel() takes device coordinates. Logical (2, 3) at ratio 2 is the block of columns 4 to 5
    // and rows 6 to 7, and its top-left pixel is the reference for the rest.
    const QRgb c = img.pixel(x * ratio, y * ratio);
    for (int dy = 0; dy < ratio; ++dy)
        for (int dx = 0; dx < ratio; ++dx)
            EXPECT_EQ(img.pixel(x * ratio + dx, y * ratio + dy), c) << "logical pixel " << x << "," << y;
    return c;
}

TEST(PainterTest, LineOffsetMovesOddPensOnEvenRatios)
{
    struct Case {
        int ratio, width;
        double offset;
    };
    // The offset is one device pixel in logical units, 1 / ratio, when the ratio is even and the
    // pen width odd: 0.5 at ratio 2, 0.25 at ratio 4. Odd ratios, even widths and width 0 give 0.
    for (const Case& c : {Case{1, 0, 0}, Case{1, 1, 0}, Case{1, 2, 0}, Case{1, 3, 0}, Case{2, 0, 0}, Case{2, 1, 0.5},
                          Case{2, 2, 0}, Case{2, 3, 0.5}, Case{3, 1, 0}, Case{3, 2, 0}, Case{4, 1, 0.25}}) {
        QImage img = canvas(4, 4, c.ratio);
        SwitcherPainter p(&img);
        p.setPen(QPen(Qt::black, c.width));
        EXPECT_DOUBLE_EQ(p.lineOffset(), c.offset) << "ratio " << c.ratio << " width " << c.width;
        // A pen set straight on the painter leaves the offset alone.
        p->setPen(QPen(Qt::black, 2));
        // Width 2 alone would give 0, so the 0.5 and 0.25 cases show that the value still comes
        // from the wrapper's own setPen.
        EXPECT_DOUBLE_EQ(p.lineOffset(), c.offset);
    }
}

// drawRect fills width x height pixels and outlines the same extent as QPainter::drawRect, and on a
// double-density image every logical pixel is covered whole.
TEST(PainterTest, RectanglesCoverWholeDevicePixels)
{
    // With a one-pixel pen, QPainter::drawRect outlines columns 2 to 12 and rows 3 to 8, one more
    // each way than the rectangle's width and height.
    const QRect rect(2, 3, 10, 5);
    QImage reference = canvas(16, 12, 1);
    {
        QPainter p(&reference);
        p.setPen(QPen(Qt::blue, 1));
        p.setBrush(Qt::red);
        p.drawRect(rect);
    }
    for (int ratio : {1, 2}) {
        QImage img = canvas(16, 12, ratio);
        {
            SwitcherPainter p(&img);
            p.setPen(QPen(Qt::blue, 1));
            p.setBrush(Qt::red);
            p.drawRect(rect);
        }
        int outline = 0, fill = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb c = logicalPixel(img, x, y, ratio);
                EXPECT_EQ(c, reference.pixel(x, y)) << "ratio " << ratio << " at " << x << "," << y;
                // The outline includes the extra column 12 and row 8; the fill is what lies
                // strictly between the edges.
                const bool onEdge = ((x == 2 || x == 12) && y >= 3 && y <= 8) || ((y == 3 || y == 8) && x >= 2 && x <= 12);
                const bool inside = x > 2 && x < 12 && y > 3 && y < 8;
                if (onEdge) {
                    EXPECT_EQ(c, QColor(Qt::blue).rgba()) << x << "," << y;
                    ++outline;
                } else if (inside) {
                    EXPECT_EQ(c, QColor(Qt::red).rgba()) << x << "," << y;
                    ++fill;
                } else {
                    EXPECT_EQ(qAlpha(c), 0) << x << "," << y;
                }
            }
        // Two full rows of 11 pixels (columns 2 to 12), plus two sides of 4 (rows 4 to 7) without
        // the corners already counted.
        EXPECT_EQ(outline, 2 * 11 + 2 * 4);
        EXPECT_EQ(fill, 9 * 4);
    }
}

TEST(PainterTest, FillWithoutPenCoversExactlyTheRectangles)
{
    QImage img = canvas(10, 10, testRatio());
    {
        SwitcherPainter p(&img);
        // With no pen there is no extra row or column: the 3 x 2 rectangle covers columns 0 to 2
        // and rows 0 to 1 only.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::green);
        p.drawRects({QRect(0, 0, 3, 2), QRect(5, 5, 4, 4)});
    }
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool in = QRect(0, 0, 3, 2).contains(x, y) || QRect(5, 5, 4, 4).contains(x, y);
            EXPECT_EQ(logicalPixel(img, x, y, testRatio()), in ? QColor(Qt::green).rgba() : 0u) << x << "," << y;
        }

    QImage empty = canvas(10, 10, 1);
    {
        SwitcherPainter p(&empty);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(1, 1, 5, 5));
    }
    // Neither pen nor brush: the image must still equal an untouched canvas.
    EXPECT_EQ(empty, canvas(10, 10, 1));
}

TEST(PainterTest, LinesAreShiftedByTheOffset)
{
    // Ratio 2 is fixed here because a width-1 pen has a non-zero offset there; at ratio 1 the
    // offset is 0 and the shift would go untested.
    const int ratio = 2;
    QImage img = canvas(12, 10, ratio);
    {
        SwitcherPainter p(&img);
        p.setPen(QPen(Qt::white, 1));
        p.drawLines({QLine(0, 4, 10, 4)});
    }
    // A one-pixel line from (0, 4) to (10, 4) covers logical row 4 from column 0 to 10 exactly
    // (device rows 8 and 9), as it does on a standard screen.
    for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(logicalPixel(img, x, 4, ratio), x <= 10 ? QColor(Qt::white).rgba() : 0u) << x;
        EXPECT_EQ(qAlpha(logicalPixel(img, x, 3, ratio)), 0);
        EXPECT_EQ(qAlpha(logicalPixel(img, x, 5, ratio)), 0);
    }
}

TEST(PainterTest, RoundedRectangleBorderIsARingInside)
{
    const int ratio = testRatio();
    const QRect rect(2, 2, 20, 12);
    QImage img = canvas(24, 16, ratio);
    {
        SwitcherPainter p(&img);
        p.setPen(QPen(Qt::blue, 2));
        p.setBrush(Qt::red);
        // Zero radii keep every edge on whole logical pixels, so each one can be compared exactly.
        // The two-pixel border takes columns 2, 3, 20 and 21 and rows 2, 3, 12 and 13, leaving the
        // fill columns 4 to 19 and rows 4 to 11.
        p.drawRoundedRectHQ(rect, 0, 0);
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const QRgb c = logicalPixel(img, x, y, ratio);
            if (!rect.contains(x, y))
                EXPECT_EQ(qAlpha(c), 0) << x << "," << y;
            else if (rect.adjusted(2, 2, -2, -2).contains(x, y))
                EXPECT_EQ(c, QColor(Qt::red).rgba()) << x << "," << y;
            else
                EXPECT_EQ(c, QColor(Qt::blue).rgba()) << x << "," << y;
        }

    // With round corners, nothing lands outside the rectangle and the corners stay clear.
    QImage round = canvas(24, 16, ratio);
    {
        SwitcherPainter p(&round);
        p->setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::blue, 1));
        p.setBrush(Qt::red);
        p.drawRoundedRectHQ(rect, 5, 5);
    }
    for (int y = 0; y < 16 * ratio; ++y)
        for (int x = 0; x < 24 * ratio; ++x)
            if (!QRect(rect.topLeft() * ratio, rect.size() * ratio).contains(x, y)) {
                // Read by device pixel, since antialiasing may colour the pixels of one logical
                // block differently and logicalPixel would fail on that.
                EXPECT_EQ(qAlpha(round.pixel(x, y)), 0) << x << "," << y;
            }
    EXPECT_EQ(qAlpha(round.pixel(2 * ratio, 2 * ratio)), 0);
    EXPECT_EQ(round.pixel(12 * ratio, 2 * ratio), QColor(Qt::blue).rgba());
    EXPECT_EQ(round.pixel(12 * ratio, 8 * ratio), QColor(Qt::red).rgba());

    // Without a pen the whole rectangle is the fill.
    QImage noPen = canvas(24, 16, 1);
    {
        SwitcherPainter p(&noPen);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::red);
        p.drawRoundedRectHQ(rect, 0, 0);
    }
    EXPECT_EQ(noPen.pixel(2, 2), QColor(Qt::red).rgba());
    EXPECT_EQ(noPen.pixel(21, 13), QColor(Qt::red).rgba());
    // The rectangle ends at (21, 13), so (22, 14) is the first pixel diagonally outside it.
    EXPECT_EQ(qAlpha(noPen.pixel(22, 14)), 0);
}

TEST(PainterTest, TiledPixmapStartsAtTheOriginAndIsClipped)
{
    const int ratio = testRatio();
    // A 4 x 4 logical tile: red with one blue logical pixel at its top-left.
    QImage tileImage = canvas(4, 4, ratio);
    tileImage.fill(Qt::red);
    for (int dy = 0; dy < ratio; ++dy)
        for (int dx = 0; dx < ratio; ++dx)
            tileImage.setPixel(dx, dy, QColor(Qt::blue).rgba());
    // The image's ratio carries over to the pixmap, which is why 4 * ratio device pixels still
    // measure 4 x 4 logically.
    const SwitcherPixmap tile(QPixmap::fromImage(tileImage));
    ASSERT_EQ(tile.logicalSize(), QSize(4, 4));

    QImage img = canvas(16, 16, ratio);
    {
        SwitcherPainter p(&img);
        p.drawTiledPixmap(QRectF(2, 2, 10, 10), tile, QPointF(-3, -3));
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb c = logicalPixel(img, x, y, ratio);
            if (!QRect(2, 2, 10, 10).contains(x, y)) {
                EXPECT_EQ(qAlpha(c), 0) << x << "," << y;
                continue;
            }
            // Tiles start at -3 and repeat every 4, so inside columns and rows 2 to 11 a tile
            // begins at 5 and 9. Tiles that begin at 1 show only their red part.
            const bool tileCorner = (x + 3) % 4 == 0 && (y + 3) % 4 == 0;
            EXPECT_EQ(c, QColor(tileCorner ? Qt::blue : Qt::red).rgba()) << x << "," << y;
        }
}

TEST(PainterTest, WrappedPainterIsLeftToItsOwner)
{
    QImage img = canvas(4, 4, 1);
    QPainter painter(&img);
    {
        SwitcherPainter p(&painter);
        EXPECT_EQ(p.painter(), &painter);
    }
    // Destroying the wrapper must not end a painter that it was only handed.
    EXPECT_TRUE(painter.isActive());
    painter.end();
}

} // namespace
