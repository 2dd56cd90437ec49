// The classic input strips' balance dial: a knob over a readout ring lit from the top to the
// knob, with L and R marks and the balance as -50..+50 below. The dial's positions -200..200
// stand for balances -1..+1; positions -3..3 snap to the centre when dragged. Values from the
// switcher are ignored while the dial is held; only the operator's moves are emitted.
#pragma once

#include "SwitcherPixmap.h"
#include "Wheels.h"

#include <QRect>
#include <QString>
#include <QWidget>

class AudioBalance : public QWidget {
    Q_OBJECT
public:
    explicit AudioBalance(QWidget* parent = nullptr);

    int getValue() const;
    void setActive(bool active);
    bool isActive() const { return m_active; }

    SwitcherDial* dial() const { return m_dial; }
    QString valueText() const { return m_text; }
    QRect valueRect() const { return m_valueRect; }
    QRect readoutRect() const;

public slots:
    void setValue(double value);
    void setValue(int value);
    void onDialMoved(int position);
    void onDialPressedOrReleased();

signals:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateValueText();

    bool m_active = false;
    SwitcherPixmap m_readoutEmpty;
    SwitcherPixmap m_readoutInactive;
    SwitcherPixmap m_readoutActive;
    SwitcherPixmap m_housing;
    SwitcherDial* m_dial;
    QString m_text;
    QRect m_valueRect;
};
