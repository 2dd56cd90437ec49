#pragma once

#include "QtTextPrinting.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <ostream>

// The device pixel ratio the tests run at (1 or 2).
int testRatio();

// Sends a mouse event at a widget position with explicit buttons (offscreen moves carry no
// buttons by themselves).
inline void sendMouse(QWidget* w, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void press(QWidget* w, const QPoint& pos, Qt::MouseButton b = Qt::LeftButton)
{
    sendMouse(w, QEvent::MouseButtonPress, pos, b, b);
}
inline void moveHeld(QWidget* w, const QPoint& pos, Qt::MouseButton b = Qt::LeftButton)
{
    sendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, b);
}
inline void release(QWidget* w, const QPoint& pos, Qt::MouseButton b = Qt::LeftButton)
{
    sendMouse(w, QEvent::MouseButtonRelease, pos, b, Qt::NoButton);
}
