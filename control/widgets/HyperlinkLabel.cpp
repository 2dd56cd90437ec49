/*
 * Implements a label that opens its URL when clicked, a text item that shortens its text to a
 * width, and integer rectangle arithmetic. Enter and leave events set the label's hover flag and
 * cursor, and a style shared by the labels reads that flag while drawing to add a dotted
 * underline. The text item works out its shown string anew whenever text, font or width changes,
 * and both its bounds and its painting use that string. The rectangle functions stand apart and
 * work in place.
 */
#include "HyperlinkLabel.h"

#include "ColourPalette.h"
#include "SwitcherFont.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

// --- hyperlink label -------------------------------------------------------------------------------

HyperLinkLabelStyle::HyperLinkLabelStyle() : QProxyStyle() {}

void HyperLinkLabelStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal,
                                       bool enabled, const QString& text, QPalette::ColorRole) const
{
    // The role passed in is ignored, so the text takes the palette's link colour.
    QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, QPalette::Link);

    // One style serves many labels, so the label is found through the device being painted. On any
    // other device the text gets no underline.
    auto* label = dynamic_cast<HyperlinkLabel*>(painter->device());
    if (!label || !label->isHovered())
        return;
    painter->save();
    painter->setPen(pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Link));
    painter->setBrush(Qt::NoBrush);
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QFontMetrics fm = painter->fontMetrics();
    // The text block's height includes the two extra pixels that sizeHint adds for the underline.
    const int hintHeight = label->sizeHint().height();
    int y = 0;
    if (flags & Qt::AlignVCenter)
        y = (rect.height() - hintHeight) / 2;
    else if (flags & Qt::AlignBottom)
        y = rect.height() - hintHeight;
    if (!lines.isEmpty())
        y += 1;
    for (const QString& line : lines) {
        // Moves down one text line before drawing, so each underline lies beneath its own line.
        y += fm.height();
        const int l = fm.boundingRect(line).width();
        int start = 0;
        if (flags & Qt::AlignHCenter)
            start = (rect.width() - l) / 2;
        else if (flags & Qt::AlignRight)
            start = rect.width() - l;
        // Dots two pixels long start every four pixels: a width of 10 from 0 gives dots at 0, 4
        // and 8.
        for (int x = start; x <= start + l; x += 4)
            painter->drawLine(x, y, x + 1, y);
        y += fm.leading();
    }
    painter->restore();
}

namespace {
HyperLinkLabelStyle* sharedLinkStyle()
{
    // Kept until the process ends, because setStyle gives the labels no ownership of it.
    static HyperLinkLabelStyle* style = new HyperLinkLabelStyle;
    return style;
}
} // namespace

HyperlinkLabel::HyperlinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setFont(SwitcherFont(9, 1, false));
    // Plain text is drawn through the style's drawItemText; rich text would be laid out by a text
    // document and miss the underline.
    setTextFormat(Qt::PlainText);
    QPalette pal = palette();
    // This writes all colour groups, so the disabled colour has to be set after it.
    pal.setColor(QPalette::All, QPalette::Link, ColourPalette::kBonesGrey);
    pal.setColor(QPalette::Disabled, QPalette::Link, ColourPalette::kRaincloudGrey);
    setPalette(pal);
    setStyle(sharedLinkStyle());
}

// Leaves room under the text for the underline.
QSize HyperlinkLabel::sizeHint() const { return QLabel::sizeHint() + QSize(0, 2); }
QSize HyperlinkLabel::minimumSizeHint() const { return sizeHint(); }

void HyperlinkLabel::restoreCursor()
{
    setCursor(m_savedCursor);
    m_hovered = false;
    update();
}

bool HyperlinkLabel::event(QEvent* event)
{
    // Hovering ends when the window is deactivated, even with the pointer still over the label. A
    // leave event that follows merely sets the same cursor again.
    if (event->type() == QEvent::WindowDeactivate && m_hovered)
        restoreCursor();
    return QWidget::event(event);
}

void HyperlinkLabel::enterEvent(QEvent*)
{
    // Has to be read before the hand cursor replaces it.
    m_savedCursor = cursor();
    setCursor(Qt::PointingHandCursor);
    m_hovered = true;
    update();
}

void HyperlinkLabel::leaveEvent(QEvent*) { restoreCursor(); }

void HyperlinkLabel::mousePressEvent(QMouseEvent* event)
{
    if (rect().contains(event->localPos().toPoint()))
        m_pressed = true;
}

void HyperlinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the press and the release inside the label; dragging off it before letting go
    // opens nothing.
    if (m_pressed && rect().contains(event->localPos().toPoint()) && !m_url.isEmpty()) {
        QDesktopServices::openUrl(m_url);
    }
    // Cleared wherever the button was released, so a press cannot count for a later release.
    m_pressed = false;
}

// --- graphics text item ----------------------------------------------------------------------------

GraphicsTextItem::GraphicsTextItem(QGraphicsItem* parent) : QGraphicsItem(parent) {}

void GraphicsTextItem::setText(const QString& text)
{
    m_text = text;
    elide();
}

void GraphicsTextItem::setFont(const QFont& font)
{
    m_font = font;
    elide();
}

void GraphicsTextItem::setMaxWidth(double width)
{
    m_maxWidth = width;
    elide();
}

void GraphicsTextItem::setColour(const QColor& colour)
{
    m_colour = colour;
    // A colour does not change the bounds, so a repaint is enough.
    update();
}

// Measures the full text, whatever the width limit is.
double GraphicsTextItem::preferredWidth() const { return QFontMetrics(m_font).horizontalAdvance(m_text); }

void GraphicsTextItem::elide()
{
    // Must come before m_elided changes: boundingRect is computed from it, and the scene has to
    // learn of the change while the old bounds still hold.
    prepareGeometryChange();
    if (m_maxWidth < 0) {
        m_elided = m_text;
    } else {
        // A text that fits is shown whole: eliding it to its own rounded width could cut it.
        const QFontMetricsF fm(m_font);
        if (fm.horizontalAdvance(m_text) <= m_maxWidth)
            m_elided = m_text;
        else
            m_elided = fm.elidedText(m_text, Qt::ElideRight, int(m_maxWidth));
    }
    update();
}

// The item's origin is the left end of the baseline, where paint draws, so the rectangle's top is
// normally negative.
QRectF GraphicsTextItem::boundingRect() const { return QRectF(QFontMetrics(m_font).boundingRect(m_elided)); }

QRectF GraphicsTextItem::tightBoundingRect() const
{
    return QRectF(QFontMetrics(m_font).tightBoundingRect(m_elided));
}

void GraphicsTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setFont(m_font);
    painter->setPen(m_colour);
    painter->drawText(QPointF(0, 0), m_elided);
}

// --- rectangle values ------------------------------------------------------------------------------

void DRect::InflateRect(int dx, int dy) { InflateRect(dx, dy, dx, dy); }
void DRect::InflateRect(const DRect& by) { InflateRect(by.left, by.top, by.right, by.bottom); }
// Moves each edge outwards by its own margin; negative margins shrink the rectangle.
void DRect::InflateRect(int l, int t, int r, int b)
{
    left -= l;
    top -= t;
    right += r;
    bottom += b;
}
void DRect::DeflateRect(int dx, int dy) { DeflateRect(dx, dy, dx, dy); }
void DRect::DeflateRect(const DRect& by) { DeflateRect(by.left, by.top, by.right, by.bottom); }
// Edges may cross: taking 6 from both sides of 0 to 10 leaves left 6 and right 4.
void DRect::DeflateRect(int l, int t, int r, int b)
{
    left += l;
    top += t;
    right -= r;
    bottom -= b;
}
void DRect::OffsetRect(int dx, int dy)
{
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}
void DRect::OffsetRect(DPoint by) { OffsetRect(by.x, by.y); }

void DRect::IntersectRect(const DRect* a, const DRect* b)
{
    // With either input null this rectangle keeps its old values.
    if (!a || !b)
        return;
    const DRect ra = *a; // a or b may be this rectangle
    const DRect rb = *b;
    // Touching edges count as an overlap: 0 to 10 with 10 to 20 gives 10 to 10, a width of zero.
    if (rb.right >= ra.left && ra.right >= rb.left && rb.bottom >= ra.top && ra.bottom >= rb.top) {
        left = qMax(ra.left, rb.left);
        right = qMin(ra.right, rb.right);
        top = qMax(ra.top, rb.top);
        bottom = qMin(ra.bottom, rb.bottom);
    } else {
        // Without an overlap the result is an empty rectangle at the first one's top left corner,
        // not at zero.
        left = right = ra.left;
        top = bottom = ra.top;
    }
}
