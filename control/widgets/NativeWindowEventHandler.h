// Watches one top-level widget and tells when its window goes full screen. On this platform the
// window system reports the change after it happened, so the signal follows the state change.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class NativeWindowEventHandler : public QObject {
    Q_OBJECT
public:
    NativeWindowEventHandler(QWidget* widget, QObject* parent);
    ~NativeWindowEventHandler() override;

    QWidget* widget() const { return m_widget; }
    void willEnterFullScreenEvent();

signals:
    void willEnterFullScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_widget;
    bool m_fullScreen = false;
};
