/*
 * Keeps a list of child pages, switches their visibility by index and passes its own size on to
 * them.
 */
#include "GraphicsWidgetStack.h"

#include <QGraphicsSceneResizeEvent>

GraphicsWidgetStack::GraphicsWidgetStack(QGraphicsItem* parent, Qt::WindowFlags flags)
    : QGraphicsWidget(parent, flags)
{
}

void GraphicsWidgetStack::addWidget(QGraphicsWidget* widget)
{
    if (!widget)
        return;
    widget->setParentItem(this);
    widget->setParent(this);
    // The list is empty just for the first page, so this test must come before the append below.
    widget->setVisible(m_widgets.isEmpty());
    widget->setGeometry(QRectF(QPointF(0, 0), size()));
    m_widgets.append(widget);
}

void GraphicsWidgetStack::setCurrentIndex(int index)
{
    for (int i = 0; i < m_widgets.size(); ++i)
        m_widgets[i]->setVisible(i == index);
}

void GraphicsWidgetStack::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    for (QGraphicsWidget* w : m_widgets)
        w->resize(event->newSize());
}
