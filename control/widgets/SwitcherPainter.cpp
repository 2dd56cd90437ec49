/*
 * Wraps a QPainter so that outlines are drawn as separate line segments, shifted by an offset that
 * setPen() derives from the pen width and the device ratio. drawRects() and drawLines() use the
 * offset of the last setPen() call, so a pen set straight on the inner painter leaves them with
 * the old one. Tiling and rounded rectangles do not use the offset.
 */
#include "SwitcherPainter.h"

#include "SwitcherPixmap.h"

#include <QPainterPath>

#include <cmath>

SwitcherPainter::SwitcherPainter(QPaintDevice* device) : m_painter(new QPainter(device)), m_ownsPainter(true) {}

SwitcherPainter::SwitcherPainter(QPainter* painter) : m_painter(painter), m_ownsPainter(false) {}

// Deleting an owned painter also ends painting on the device; a wrapped painter stays active for
// its owner.
SwitcherPainter::~SwitcherPainter()
{
    if (m_ownsPainter)
        delete m_painter;
}

void SwitcherPainter::setPen(const QPen& pen)
{
    int ratio = 1;
    if (QPaintDevice* device = m_painter->device())
        ratio = static_cast<int>(device->devicePixelRatio());
    if (ratio < 1)
        ratio = 1;
    // A pen of width 1 at ratio 2 covers 2 device pixels and gets an offset of 0.5. At ratio 1 or
    // 3 the product is odd, and for a pen of width 2 the width is even, so the offset is 0.
    const int width = pen.width();
    // An odd pen on an even ratio would straddle device pixels: move it by one device pixel.
    const double offset = ((width % 2) == 1 && ((width * ratio) % 2) == 0) ? 1.0 / ratio : 0.0;
    m_offsetX = m_offsetY = offset;
    m_painter->setPen(pen);
}

void SwitcherPainter::drawRect(const QRect& rect) { drawRects(QVector<QRect>{rect}); }

void SwitcherPainter::drawRects(const QVector<QRect>& rects)
{
    // The fill goes first and without a pen, so that the outline lies on top of it. The pen is
    // swapped on the inner painter directly, which leaves the offsets untouched.
    if (m_painter->brush().style() != Qt::NoBrush) {
        const QPen pen = m_painter->pen();
        m_painter->setPen(Qt::NoPen);
        m_painter->drawRects(rects);
        m_painter->setPen(pen);
    }
    if (m_painter->pen().style() == Qt::NoPen)
        return;
    const QBrush brush = m_painter->brush();
    m_painter->setBrush(Qt::NoBrush);
    QVector<QLineF> lines;
    lines.reserve(rects.size() * 4);
    for (const QRect& r : rects) {
        const double left = r.x() + m_offsetX;
        const double top = r.y() + m_offsetY;
        // Uses x + width rather than QRect::right(), which is one less: a rectangle 10 wide at x =
        // 0 gets its side lines at 0 and 10.
        const double right = r.x() + r.width() + m_offsetX;
        const double bottom = r.y() + r.height() + m_offsetY;
        lines.append(QLineF(left, top, right, top));
        lines.append(QLineF(right, top, right, bottom));
        lines.append(QLineF(right, bottom, left, bottom));
        lines.append(QLineF(left, bottom, left, top));
    }
    m_painter->drawLines(lines);
    m_painter->setBrush(brush);
}

void SwitcherPainter::drawLines(const QVector<QLine>& lines)
{
    QVector<QLineF> moved;
    moved.reserve(lines.size());
    for (const QLine& l : lines)
        moved.append(QLineF(l.x1() + m_offsetX, l.y1() + m_offsetY, l.x2() + m_offsetX, l.y2() + m_offsetY));
    m_painter->drawLines(moved);
}

// Tiles run right and down from origin, which may lie outside rect. With origin x = -5, a step of
// 16 and a rect from 0 to 30, they start at -5, 11 and 27, and the clip cuts the overhang.
void SwitcherPainter::drawTiledPixmap(const QRectF& rect, const SwitcherPixmap& pixmap, const QPointF& origin)
{
    const int stepX = pixmap.logicalWidth();
    const int stepY = pixmap.logicalHeight();
    if (stepX <= 0 || stepY <= 0)
        return; // a null pixmap would never advance
    // save() and restore() keep the narrowed clip from reaching later drawing.
    m_painter->save();
    m_painter->setClipRect(rect, Qt::IntersectClip);
    for (double y = origin.y(); y < rect.y() + rect.height(); y += stepY)
        for (double x = origin.x(); x < rect.x() + rect.width(); x += stepX)
            m_painter->drawPixmap(QPointF(std::trunc(x), std::trunc(y)), pixmap);
    m_painter->restore();
}

// Draws the border as a filled ring between two rounded paths, in the pen's plain colour, so dash
// patterns have no effect. A 100 by 40 rectangle with a pen of width 2 has an inner path of 96 by
// 36 with the same radii.
void SwitcherPainter::drawRoundedRectHQ(const QRect& rect, double xRadius, double yRadius, Qt::SizeMode mode)
{
    const QRectF outerRect(rect.x(), rect.y(), rect.width(), rect.height());
    QPainterPath fillPath;
    const QPen pen = m_painter->pen();
    if (pen.style() != Qt::NoPen) {
        const int w = pen.width();
        QPainterPath outer;
        outer.addRoundedRect(outerRect, xRadius, yRadius, mode);
        QPainterPath inner;
        inner.addRoundedRect(QRectF(rect.x() + w, rect.y() + w, rect.width() - 2 * w, rect.height() - 2 * w),
                             xRadius, yRadius, mode);
        m_painter->fillPath(outer.subtracted(inner), QBrush(pen.color()));
        // The brush fills only the inside of the ring, so a translucent border does not mix with
        // the fill.
        fillPath = inner;
    } else {
        fillPath.addRoundedRect(outerRect, xRadius, yRadius, mode);
    }
    if (m_painter->brush().style() != Qt::NoBrush)
        m_painter->fillPath(fillPath, m_painter->brush());
}
