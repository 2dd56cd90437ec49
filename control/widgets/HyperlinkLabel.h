// A text label that acts as a link, a one-line eliding text item for graphics scenes, and plain
// integer rectangle and point values.
#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QGraphicsItem>
#include <QLabel>
#include <QProxyStyle>
#include <QUrl>

#include <cstdint>

// Draws link text, with a dotted underline while the label is hovered. It keeps no state about a
// label, so one instance can serve them all.
class HyperLinkLabelStyle : public QProxyStyle {
    Q_OBJECT
public:
    HyperLinkLabelStyle();
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
};

// A plain-text label that opens its URL when a press and its release both fall inside it.
class HyperlinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit HyperlinkLabel(const QString& text, QWidget* parent = nullptr);

    // With an empty URL the label still looks and hovers like a link, but a click does nothing.
    void setUrl(const QUrl& url) { m_url = url; }
    QUrl url() const { return m_url; }
    // Read by the style while it draws the text.
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    // The same as sizeHint, so a layout that respects it does not squeeze out the underline.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void restoreCursor();

    QUrl m_url;
    bool m_pressed = false;
    bool m_hovered = false;
    // The cursor from before the last enter event, put back when hovering ends.
    QCursor m_savedCursor;
};

// Text whose position is the left end of its baseline, not its top left corner.
class GraphicsTextItem : public QGraphicsItem {
public:
    explicit GraphicsTextItem(QGraphicsItem* parent = nullptr);

    void setText(const QString& text);
    void setFont(const QFont& font);
    void setColour(const QColor& colour);
    void setMaxWidth(double width);

    QString text() const { return m_text; }
    // The string that is painted: the same as text() when there is no width limit or the text
    // fits.
    QString elidedText() const { return m_elided; }
    double preferredWidth() const;
    QRectF boundingRect() const override;
    QRectF tightBoundingRect() const;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

private:
    void elide();

    QString m_text;
    QString m_elided;
    QFont m_font;
    QColor m_colour = Qt::black;
    // A negative width means no limit; zero is a real limit.
    double m_maxWidth = -1;
};

struct DPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Four edges that nothing here keeps in order, so left may end up greater than right.
struct DRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    DRect() = default;
    DRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    // The amounts apply to both sides: (2, 3) makes the rectangle 4 wider and 6 taller.
    void InflateRect(int dx, int dy);
    void InflateRect(const DRect& by);
    void InflateRect(int l, int t, int r, int b);
    void DeflateRect(int dx, int dy);
    void DeflateRect(const DRect& by);
    void DeflateRect(int l, int t, int r, int b);
    void OffsetRect(int dx, int dy);
    void OffsetRect(DPoint by);
    // Stores the result in this rectangle.
    void IntersectRect(const DRect* a, const DRect* b);

    bool operator==(const DRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};
