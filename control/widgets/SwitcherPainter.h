// A QPainter wrapper that keeps one-pixel borders on whole device pixels at any device ratio.
#pragma once

#include <QLine>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QVector>

class SwitcherPixmap;

class SwitcherPainter {
public:
    explicit SwitcherPainter(QPaintDevice* device); // owns a new painter on the device
    explicit SwitcherPainter(QPainter* painter);    // wraps a painter it does not own
    virtual ~SwitcherPainter();

    SwitcherPainter(const SwitcherPainter&) = delete;
    SwitcherPainter& operator=(const SwitcherPainter&) = delete;

    // Everything the wrapper does not offer goes to the painter itself.
    QPainter* painter() const { return m_painter; }
    QPainter* operator->() const { return m_painter; }

    void setPen(const QPen& pen);
    void setPen(const QColor& colour) { setPen(QPen(colour)); }
    void setPen(Qt::PenStyle style) { setPen(QPen(style)); }
    void setBrush(const QBrush& brush) { m_painter->setBrush(brush); }

    void drawRect(const QRect& rect);
    void drawRects(const QVector<QRect>& rects);
    void drawLines(const QVector<QLine>& lines);
    void drawTiledPixmap(const QRectF& rect, const SwitcherPixmap& pixmap, const QPointF& origin);
    void drawRoundedRectHQ(const QRect& rect, double xRadius, double yRadius,
                           Qt::SizeMode mode = Qt::AbsoluteSize);

    // The shift that moves a line's centre onto whole device pixels (logical pixels).
    double lineOffset() const { return m_offsetX; }

private:
    QPainter* m_painter;
    bool m_ownsPainter;
    double m_offsetX = 0;
    double m_offsetY = 0;
};
