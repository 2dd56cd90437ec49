// The narrow vertical fader for a make-up gain in dB (the dynamics and equaliser dialogs): a
// groove, a coloured bar from 0 dB to the gain and tick dashes on both sides. While Option (Alt)
// is held, as the program's keyboard tracker sees it, a drag snaps to the nearest tick (the
// first wins a tie) and the held handle moves there. Gains from the switcher never move a held
// handle; only the operator's moves are emitted. Main thread only.
#pragma once

#include "FloatSlider.h"
#include "SwitcherFont.h"

#include <QColor>
#include <QRect>
#include <QVector>
#include <QWidget>

class VeltrixAudioMakeUpTrackFader : public FloatSlider {
    Q_OBJECT
public:
    explicit VeltrixAudioMakeUpTrackFader(QWidget* parent);
    void setTickMarkValues(const QVector<double>& values);
    const QVector<double>& tickMarkValues() const { return m_snapValues; }

public slots:
    void onSliderMoved(int sliderPos) override;

private:
    QVector<double> m_snapValues;
};

class VeltrixAudioMakeUpTrack : public QWidget {
    Q_OBJECT
public:
    VeltrixAudioMakeUpTrack(QWidget* parent, double minimum, double maximum, int tickCount, QColor activeColour);

    VeltrixAudioMakeUpTrackFader& fader() { return m_fader; }
    const QVector<double>& tickValues() const { return m_tickValues; }
    const QVector<QRect>& leftDashRects() const { return m_leftDashes; }
    const QVector<QRect>& rightDashRects() const { return m_rightDashes; }
    int tickCount() const { return m_tickCount; }
    bool isActive() const { return m_active; }
    const SwitcherFont& trackFont() const { return m_font; }
    // The gain bar's rectangle for the fader's value.
    QRect gainBarRect() const;

public slots:
    void setMakeUpGain(double gain);
    void setActive(bool isActive);
    void onSliderMoved(double value);

signals:
    void makeUpGainChanged(double gain);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    VeltrixAudioMakeUpTrackFader m_fader;
    QVector<double> m_tickValues;
    QVector<QRect> m_leftDashes;
    QVector<QRect> m_rightDashes;
    int m_tickCount;
    SwitcherFont m_font;
    QColor m_tickColour;
    QColor m_activeColour;
    bool m_active = false;
    double m_minimum;
    double m_maximum;
};
