// The drawing base of the Veltrix graph views.
//
// VeltrixGraphBase: a widget that draws text from one process-wide cache of pre-rendered text
// pixmaps (keyed by text, colour, font and pixel ratio; entries are never removed) and swallows
// mouse presses, moves and releases unless a subclass handles them.
//
// GridBGDrawerBase<X, Y>: a mix-in that draws a background of X columns by Y rows with optional
// legends along the edges; cells smaller than 10 pixels leave only the filled, outlined
// background. The outer positions get legends but no line. Main thread only (the cache is not
// locked).
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cmath>

class VeltrixGraphBase : public QWidget {
    Q_OBJECT
public:
    explicit VeltrixGraphBase(QWidget* parent = nullptr);

    static QString FontKey(const QFont& font);
    static QString TextKey(const QString& text, const QFont& font, const QColor& colour, qreal ratio);
    // The cached pixmap (rendered on a miss) at the given pixel ratio.
    static QPixmap GetStringPixmap(const QString& text, const QFont& font, const QColor& colour, qreal ratio = 1);
    static int cacheSize() { return s_TextPixmap.size(); }
    static int renderCount() { return s_renders; }

    // Where a pixmap of logical size `size` goes against a point or inside a rectangle.
    static QPoint PositionAt(const QSize& size, Qt::Alignment alignment, const QPoint& point);
    static QPoint PositionIn(const QSize& size, Qt::Alignment alignment, const QRect& rect);

    void DrawString(QPainter* painter, const QString& text, const QFont& font, const QColor& colour,
                    Qt::Alignment alignment, const QPoint& point, Qt::TextElideMode elideMode);
    void DrawString(QPainter* painter, const QString& text, const QFont& font, const QColor& colour,
                    Qt::Alignment alignment, const QRect& rect, Qt::TextElideMode elideMode);

    static QPoint ClampedToRect(QPoint point, const QRect& rect);

protected:
    void mousePressEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}

private:
    static qreal ratioOf(QPainter* painter);

    static QHash<QString, QPixmap> s_TextPixmap;
    static int s_renders;
};

template <int X, int Y>
class GridBGDrawerBase {
public:
    virtual ~GridBGDrawerBase() = default;
    virtual QString XLegend(int) { return QString(); }
    virtual QString YLegend(int) { return QString(); }
    virtual void DrawTextString(QPainter* painter, const QString& text, const QFont& font, const QColor& colour,
                                Qt::Alignment alignment, const QPoint& point) = 0;

    void setGridColours(const QColor& background, const QColor& border, const QColor& line, const QColor& legend)
    {
        m_background = background;
        m_border = border;
        m_line = line;
        m_legend = legend;
    }

    void DrawGrid(QPainter* painter, const QRect& rect, bool columnLegends, bool rowLegends,
                  unsigned long columnLegendOffset, unsigned long rowLegendOffset)
    {
        const int W = rect.right() - rect.left() + 1;
        const int H = rect.bottom() - rect.top() + 1;
        if (W <= 0 || H <= 0)
            return;
        painter->fillRect(rect, m_background);
        painter->save();
        painter->setPen(m_border);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(rect.topLeft(), QSize(W - 1, H - 1)));
        painter->restore();
        const double cellW = double(W) / X;
        const double cellH = double(H) / Y;
        if (cellW < 10 || cellH < 10)
            return;
        const int ro = int(rowLegendOffset);
        const int co = int(columnLegendOffset);
        for (int i = 0; i <= Y; ++i) {
            const int y = rect.top() + int(std::floor(i * cellH));
            if (rowLegends) {
                const QString legend = YLegend(i);
                if (!legend.isEmpty()) {
                    DrawTextString(painter, legend, painter->font(), m_legend, Qt::AlignRight | Qt::AlignVCenter,
                                   QPoint(rect.left() - ro, y));
                    DrawTextString(painter, legend, painter->font(), m_legend, Qt::AlignLeft | Qt::AlignVCenter,
                                   QPoint(rect.right() + ro, y));
                }
            }
            if (i > 0 && i < Y)
                painter->fillRect(QRect(QPoint(rect.left() + 1, y), QPoint(rect.right(), y)), m_line);
        }
        for (int i = 0; i <= X; ++i) {
            const int x = rect.left() + int(std::floor(i * cellW));
            if (columnLegends) {
                const QString legend = XLegend(i);
                if (!legend.isEmpty())
                    DrawTextString(painter, legend, painter->font(), m_legend, Qt::AlignLeft | Qt::AlignTop,
                                   QPoint(x - co, rect.bottom() + 2 * co));
            }
            if (i > 0 && i < X)
                painter->fillRect(QRect(QPoint(x, rect.top() + 1), QPoint(x, rect.bottom())), m_line);
        }
    }

    QColor legendColour() const { return m_legend; }
    QColor lineColour() const { return m_line; }

protected:
    QColor m_background;
    QColor m_border;
    QColor m_line;
    QColor m_legend;
};
