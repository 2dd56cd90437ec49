// The Veltrix input strip's pan dial (-100 left to +100 right, "L" and "R" beside the knob, a
// readout below) in a small (77 x 80) and a regular (77 x 105) layout; and the process-wide switch
// of the Veltrix mixer's level notifications, on while at least one level view holds a reference.
// Main thread only.
#pragma once

#include "APIAudioVeltrix.h"
#include "SwitcherFont.h"
#include "VeltrixAudioDial.h"

#include <QLabel>
#include <QPoint>
#include <QSize>

class VeltrixAudioPan : public VeltrixAudioLinearDialItem {
    Q_OBJECT
public:
    static const QSize kSmallWidgetSize;
    static const QSize kRegularWidgetSize;
    static const QPoint kSmallDialPos;
    static const QPoint kRegularDialPos;
    static const SwitcherFont& kLeftRightFont();

    VeltrixAudioPan(int dialSize, QWidget* parent = nullptr);

    void setActive(bool active);
    int dialSize() const { return m_dialSize; }
    QLabel* leftLabel() const { return m_left; }
    QLabel* rightLabel() const { return m_right; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_dialSize;
    QLabel* m_left;
    QLabel* m_right;
};

class VeltrixAudioVULevelNotifications : public QObject {
    Q_OBJECT
public:
    static VeltrixAudioVULevelNotifications* GetInstance();

    // Rebinding keeps the count and emits nothing.
    void setInterface(IVynSwitcherVeltrixAudioMixer* mixer);
    void AddRef();
    // Does nothing at zero.
    int Release();
    int count() const { return m_count; }

signals:
    void enableNotifications(bool enable);

private:
    VeltrixAudioVULevelNotifications();

    int m_count = 0;
    APIVeltrixAudioMixer m_mixer;
};
