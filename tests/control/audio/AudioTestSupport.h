// Shared helpers of the audio page's control tests: knob drags with real mouse events, modifier
// keys through the program's keyboard tracker, and pixel probes at the test's pixel ratio.
#pragma once

#include "Keyboard.h"
#include "QtTextPrinting.h"
#include "VynNativeKeys.h"
#include "Wheels.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <ostream>

int testRatio();

namespace audiotest {

// Drags a dial horizontally by `dx` pixels with the left button (press, move, and optionally release).
inline void pressDial(QWidget* dial, QPoint at = QPoint(10, 10))
{
    QTest::mousePress(dial, Qt::LeftButton, Qt::NoModifier, at);
}
inline void moveDial(QWidget* dial, QPoint to)
{
    QMouseEvent e(QEvent::MouseMove, to, dial->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dial, &e);
}
inline void releaseDial(QWidget* dial, QPoint at = QPoint(10, 10))
{
    QTest::mouseRelease(dial, Qt::LeftButton, Qt::NoModifier, at);
}
inline void dragDial(QWidget* dial, int dx, bool release = true)
{
    pressDial(dial, QPoint(10, 10));
    moveDial(dial, QPoint(10 + dx, 10));
    if (release)
        releaseDial(dial, QPoint(10 + dx, 10));
}

// Holds a modifier key as the keyboard tracker of `window` sees it, for the scope's life: the key
// events reach the tracker as the application's native events carry them.
class HeldKey {
public:
    HeldKey(QWidget* window, Qt::Key key, Qt::KeyboardModifier modifier) : m_window(window), m_key(key), m_mod(modifier)
    {
        m_source.setWindow(window);
        Keyboard::instance()->setup(&m_source, &m_source);
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus(); // keys typed into a text field press nothing
        QTest::keyPress(window, key, modifier);
    }
    ~HeldKey()
    {
        QTest::keyRelease(m_window, m_key, Qt::NoModifier);
        Keyboard::instance()->setup(nullptr, nullptr);
        Keyboard::instance()->deactivated();
    }

private:
    VynNativeEventSource m_source;
    QWidget* m_window;
    Qt::Key m_key;
    Qt::KeyboardModifier m_mod;
};

// A grab of the widget and its children; probes take logical coordinates.
class Grab {
public:
    explicit Grab(QWidget* w) : m_img(w->grab().toImage()) {}
    QColor at(int x, int y) const { return QColor(m_img.pixel(x * testRatio(), y * testRatio())); }
    QColor atF(double x, double y) const { return at(int(x), int(y)); }
    const QImage& image() const { return m_img; }

private:
    QImage m_img;
};

// What the widget paints itself, without its children, on a transparent image.
class OwnPaint {
public:
    explicit OwnPaint(QWidget* w) : m_img(w->size() * testRatio(), QImage::Format_ARGB32_Premultiplied)
    {
        m_img.setDevicePixelRatio(testRatio());
        m_img.fill(Qt::transparent);
        w->render(&m_img, QPoint(), QRegion(), QWidget::RenderFlags());
    }
    QColor at(int x, int y) const { return QColor(m_img.pixel(x * testRatio(), y * testRatio())); }

private:
    QImage m_img;
};

inline bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace audiotest

inline std::ostream& operator<<(std::ostream& os, const QColor& c)
{
    return os << "rgb(" << c.red() << ", " << c.green() << ", " << c.blue() << ")";
}
