// The camera widget tests' scene: a real scene shown by a view on the offscreen platform (pixel
// ratio 1 or 2), mouse events with modifiers sent to the view's viewport at mapFromScene points,
// renders of items for pixel probes, and an item that records what reaches it from beneath.
#pragma once

#include "QtTextPrinting.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGraphicsWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

int testRatio();

namespace cameratest {

// Takes presses and double-clicks that the items above it leave.
class Catcher : public QGraphicsWidget {
public:
    using QGraphicsWidget::QGraphicsWidget;
    int presses = 0;
    int doubleClicks = 0;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        ++presses;
        e->accept();
    }
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override
    {
        ++doubleClicks;
        e->accept();
    }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        view.setFrameStyle(0);
        view.setScene(&scene);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        scene.setSceneRect(0, 0, 1600, 600);
        view.resize(1600, 600);
    }
    void TearDown() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void showView()
    {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QPoint toView(const QGraphicsItem* item, QPointF local) const
    {
        return view.mapFromScene(item->mapToScene(local));
    }
    void mouse(QEvent::Type type, const QGraphicsItem* item, QPointF local, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        const QPoint at = toView(item, local);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, view.viewport()->mapToGlobal(at), button, buttons, m);
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(view.viewport(), &e);
    }
    void press(const QGraphicsItem* i, QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, i, p, m);
    }
    void move(const QGraphicsItem* i, QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        mouse(QEvent::MouseMove, i, p, m);
    }
    void release(const QGraphicsItem* i, QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonRelease, i, p, m);
    }
    void doubleClick(const QGraphicsItem* i, QPointF p)
    {
        press(i, p);
        release(i, p);
        mouse(QEvent::MouseButtonDblClick, i, p);
        release(i, p);
    }
    void click(const QGraphicsItem* i, QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        press(i, p, m);
        release(i, p, m);
    }
    void clickCentre(const QGraphicsWidget* w) { click(w, QPointF(w->size().width() / 2, w->size().height() / 2)); }
    // The key goes to the scene, which hands it to the keyboard grabber or the focus item.
    void key(QEvent::Type type, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QKeyEvent e(type, k, m);
        QApplication::sendEvent(&scene, &e);
    }

    // The scene as drawn over the item's rectangle (children included), at the test's ratio.
    QImage render(const QGraphicsWidget* item)
    {
        const int r = testRatio();
        const QSizeF s = item->size();
        QImage img(int(s.width()) * r, int(s.height()) * r, QImage::Format_ARGB32);
        img.setDevicePixelRatio(r);
        img.fill(Qt::transparent);
        QPainter p(&img);
        scene.render(&p, QRectF(0, 0, int(s.width()), int(s.height())),
                     QRectF(item->scenePos(), QSizeF(int(s.width()), int(s.height()))));
        p.end();
        return img;
    }
    static QColor at(const QImage& img, int x, int y)
    {
        return QColor(img.pixel(x * testRatio(), y * testRatio()));
    }
    static bool near(const QColor& a, const QColor& b, int tolerance = 3)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }

    QGraphicsScene scene;
    QGraphicsView view;
};

} // namespace cameratest

inline std::ostream& operator<<(std::ostream& os, const QColor& c)
{
    return os << "rgb(" << c.red() << ", " << c.green() << ", " << c.blue() << ")";
}
