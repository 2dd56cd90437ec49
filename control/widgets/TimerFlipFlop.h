// A repeating timer that alternates a flag, for things that flash.
#pragma once

#include <QTimer>

class TimerFlipFlop : public QTimer {
    Q_OBJECT
public:
    explicit TimerFlipFlop(QObject* parent = nullptr);
    bool state() const { return m_state; }

signals:
    void timeoutFlipFlop(bool on);

public slots:
    void activate(int interval);
    void onTimeout();

private:
    bool m_state = false;
};
