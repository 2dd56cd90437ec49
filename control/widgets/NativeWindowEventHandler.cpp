/*
 * Turns window state changes of the watched widget into one signal per entry into full screen, by
 * comparing each new state with the remembered one.
 */
#include "NativeWindowEventHandler.h"

#include <QEvent>

NativeWindowEventHandler::NativeWindowEventHandler(QWidget* widget, QObject* parent)
    : QObject(parent), m_widget(widget)
{
    if (m_widget) {
        // A widget that is already full screen must not signal at its next unrelated state change.
        m_fullScreen = m_widget->isFullScreen();
        m_widget->installEventFilter(this);
    }
}

NativeWindowEventHandler::~NativeWindowEventHandler()
{
    if (m_widget)
        m_widget->removeEventFilter(this);
}

void NativeWindowEventHandler::willEnterFullScreenEvent() { emit willEnterFullScreen(); }

bool NativeWindowEventHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget && event->type() == QEvent::WindowStateChange) {
        const bool full = m_widget->windowState() & Qt::WindowFullScreen;
        const bool entering = full && !m_fullScreen;
        m_fullScreen = full;
        if (entering)
            willEnterFullScreenEvent();
    }
    // The widget still gets the event.
    return false;
}
