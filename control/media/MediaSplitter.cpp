/*
 * Draws the media page's separators: a splitter handle with a grip, and a thin divider for
 * graphics scenes. Both use a dark line directly above a lighter one, placed with the painter's
 * line offset, which is read after the pen is set.
 */
#include "MediaSplitter.h"

#include "ColourPalette.h"
#include "SwitcherPainter.h"

#include <QSizePolicy>

MediaSplitterHandle::MediaSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent), m_grip(QStringLiteral(":/Media_Library_Grip_Vertical.png"))
{
    // The 14 extra pixels leave 6 above the grip, as gripPosition places it, and 8 below.
    setFixedHeight(m_grip.logicalHeight() + 14);
}

QSize MediaSplitterHandle::sizeHint() const { return size(); }

QPoint MediaSplitterHandle::gripPosition() const { return QPoint((width() - m_grip.logicalWidth()) / 2, 6); }

void MediaSplitterHandle::paintEvent(QPaintEvent*)
{
    SwitcherPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(ColourPalette::kBackgroundColour);
    p->drawRect(rect());
    p.setBrush(Qt::NoBrush);
    p.setPen(ColourPalette::kBlack3);
    const double off = p.lineOffset();
    p->drawLine(QPointF(0, off), QPointF(width() - 1, off));
    p.setPen(ColourPalette::kGrey4);
    p->drawLine(QPointF(0, 1 + off), QPointF(width() - 1, 1 + off));
    p->drawPixmap(gripPosition(), m_grip);
}

QSplitterHandle* MediaSplitter::createHandle()
{
    auto* handle = new MediaSplitterHandle(orientation(), this);
    // The splitter reserves the handle's own fixed height, so a grip 10 high gives a bar of 24.
    setHandleWidth(handle->height());
    return handle;
}

MediaDivide::MediaDivide(QGraphicsItem* parent) : QGraphicsWidget(parent)
{
    // Exactly the two one-pixel lines that paint draws.
    setPreferredHeight(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MediaDivide::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsWidget::paint(painter, option, widget);
    const int w = int(size().width());
    SwitcherPainter p(painter);
    p.setPen(ColourPalette::kBlack3);
    const double off = p.lineOffset();
    p->drawLine(QPointF(0, off), QPointF(w, off));
    p.setPen(ColourPalette::kGrey4);
    p->drawLine(QPointF(0, 1 + off), QPointF(w, 1 + off));
}
