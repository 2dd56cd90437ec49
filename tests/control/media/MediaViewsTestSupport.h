// Shared by the media page's graphics tests: the screen ratio, rendering a scene region into an
// image at that ratio, pixel probes, and synthetic scene drag-and-drop events.
#pragma once

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>

int testRatio();

namespace viewtest {

// The scene rectangle `logical` rendered at the test ratio onto `fill`.
inline QImage render(QGraphicsScene& scene, const QRectF& logical, const QColor& fill = Qt::magenta)
{
    const int r = testRatio();
    QImage out(int(logical.width() * r), int(logical.height() * r), QImage::Format_ARGB32);
    out.setDevicePixelRatio(r);
    out.fill(fill);
    QPainter p(&out);
    scene.render(&p, QRectF(0, 0, logical.width(), logical.height()), logical);
    p.end();
    return out;
}

// The colour at a logical point of an image rendered by render().
inline QColor at(const QImage& image, double x, double y)
{
    const int r = testRatio();
    return image.pixelColor(int(x * r), int(y * r));
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Delivers one scene drag event of `type` (enter, move or drop) carrying `mime` to the item under
// the scene point; returns whether the receiver accepted it.
inline bool dragEvent(QGraphicsScene& scene, QEvent::Type type, QMimeData* mime, const QPointF& scenePos)
{
    QGraphicsSceneDragDropEvent e(type);
    e.setScenePos(scenePos);
    e.setMimeData(mime);
    e.setPossibleActions(Qt::CopyAction | Qt::MoveAction);
    e.setProposedAction(Qt::MoveAction);
    e.setDropAction(Qt::MoveAction);
    e.setButtons(Qt::LeftButton);
    e.ignore();
    QApplication::sendEvent(&scene, &e);
    return e.isAccepted();
}

// A drag straight to an item (enter, then drop when the enter was taken), with item coordinates.
struct DragResult {
    bool enterAccepted = false;
    bool dropAccepted = false;
};

inline QMimeData* urlDrag(const QList<QUrl>& urls)
{
    auto* m = new QMimeData;
    m->setUrls(urls);
    return m;
}

} // namespace viewtest
