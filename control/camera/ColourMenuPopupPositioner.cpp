/*
 * Converts a button's scene position into the screen point for its menu. The anchor's corner goes
 * from scene to view to screen, then each positioner adds an offset made from the anchor's size
 * and the menu's width.
 */
#include "ColourMenuPopupPositioner.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGraphicsWidget>

#include <cmath>

namespace {

// The anchor's top-left corner on the screen through the scene's first view; false without one.
bool anchorGlobal(const QGraphicsWidget* anchor, QPointF* global)
{
    QGraphicsScene* scene = anchor ? anchor->scene() : nullptr;
    if (!scene || scene->views().isEmpty())
        return false;
    QGraphicsView* view = scene->views().first();
    *global = view->viewport()->mapToGlobal(view->mapFromScene(anchor->scenePos()));
    return true;
}

} // namespace

ColourMenuPopupPositioner::ColourMenuPopupPositioner(QGraphicsWidget* anchor, Alignment alignment)
    : QObject(anchor), m_anchor(anchor), m_alignment(alignment)
{
}

QPoint ColourMenuPopupPositioner::popupGlobalPosition(int menuWidth)
{
    QPointF g;
    if (!anchorGlobal(m_anchor, &g))
        return QPoint(0, 0);
    // Right alignment makes the right edges meet: a button at x 300 and 80 wide with a 200 wide
    // menu gives 300 + 80 - 200 = 180.
    const double x = m_alignment == RightAligned ? g.x() + m_anchor->size().width() - menuWidth : g.x();
    // Truncation goes towards zero, so 180.5 becomes 180 and -10.5 becomes -10.
    return QPoint(int(std::trunc(x)), int(std::trunc(g.y() + m_anchor->size().height())));
}

ColourAdjustFullColourMenuPositioner::ColourAdjustFullColourMenuPositioner(QGraphicsWidget* anchor)
    : QObject(anchor), m_anchor(anchor)
{
}

QPoint ColourAdjustFullColourMenuPositioner::popupGlobalPosition(int menuWidth)
{
    QPointF g;
    if (!anchorGlobal(m_anchor, &g))
        return QPoint(0, 0);
    return QPoint(int(std::trunc(g.x() + m_anchor->size().width() - menuWidth)),
                  int(std::trunc(g.y() + m_anchor->size().height() + 9)));
}
