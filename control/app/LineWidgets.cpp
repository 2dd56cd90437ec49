/*
 * Two mirrored widgets that paint one line per colour, stacked downwards in the first and
 * rightwards in the second. The constructors go through initWidget(), which fixes the thickness
 * and can be called again to change the colours.
 */
#include "LineWidgets.h"

#include "SwitcherPainter.h"

HLineWidget::HLineWidget(const QColor& colour, QWidget* parent) : QWidget(parent)
{
    initWidget(QVector<QColor>{colour});
}

HLineWidget::HLineWidget(const QVector<QColor>& colours, QWidget* parent) : QWidget(parent) { initWidget(colours); }

void HLineWidget::initWidget(const QVector<QColor>& colours)
{
    m_colours = colours;
    setFixedHeight(m_colours.size());
    // Needed when the new list is as long as the old one: the size then stays the same and would
    // cause no repaint.
    update();
}

void HLineWidget::paintEvent(QPaintEvent*)
{
    SwitcherPainter p(this);
    p.setBrush(Qt::NoBrush);
    const int right = width() - 1;
    // Line i lies in pixel row i, so three colours use rows 0 to 2, and an empty list draws
    // nothing.
    for (int i = 0; i < m_colours.size(); ++i) {
        p.setPen(QPen(QBrush(m_colours[i]), 1));
        const double o = p.lineOffset();
        p->drawLine(QPointF(0 + o, i + o), QPointF(right + o, i + o));
    }
}

VLineWidget::VLineWidget(const QColor& colour, QWidget* parent) : QWidget(parent)
{
    initWidget(QVector<QColor>{colour});
}

VLineWidget::VLineWidget(const QVector<QColor>& colours, QWidget* parent) : QWidget(parent) { initWidget(colours); }

void VLineWidget::initWidget(const QVector<QColor>& colours)
{
    m_colours = colours;
    setFixedWidth(m_colours.size());
    update();
}

void VLineWidget::paintEvent(QPaintEvent*)
{
    SwitcherPainter p(this);
    p.setBrush(Qt::NoBrush);
    // The line includes both end points, so a height of 20 runs from 0 to 19.
    const int bottom = height() - 1;
    for (int i = 0; i < m_colours.size(); ++i) {
        p.setPen(QPen(QBrush(m_colours[i]), 1));
        const double o = p.lineOffset();
        p->drawLine(QPointF(i + o, 0 + o), QPointF(i + o, bottom + o));
    }
}
