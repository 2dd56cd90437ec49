// The classic master strip's output controls: AudioMonitorFader (the monitor output's gain on a
// dial with a dB readout) and AudioHeadphoneOutput (the headphone gain on a dial and the levels of
// programme, talkback and sidetone in the headphones on three sliders). Every control position
// runs 0..400, four times a VUFaderConversion position; gains read back from a position are
// rounded to 0.2 dB (halves away from zero). Reported gains never move a held dial or slider;
// only the operator's changes are emitted, never a click that moved nothing. The monitor dial's
// readout shows the gain the switcher last reported, also while the dial is held, never the
// dial's own position; disabled, its knob is grey. The master strip wires them to the output
// wrappers.
#pragma once

#include "Conversions.h"
#include "SwitcherPixmap.h"
#include "Wheels.h"

#include <QRect>
#include <QSlider>
#include <QString>
#include <QWidget>

#include <limits>

class HeadphoneGainSlider : public QSlider {
    Q_OBJECT
public:
    explicit HeadphoneGainSlider(QWidget* parent = nullptr);

public slots:
    void setGain(int gain);
    void onSliderRelease();
};

class AudioHeadphoneOutput : public QWidget {
    Q_OBJECT
public:
    explicit AudioHeadphoneOutput(QWidget* parent = nullptr);

    // A position (0..400) for a gain, and the rounded gain of a position.
    int positionForGain(double gain) const;
    double gainForPosition(int position) const;

    SwitcherDial* dial() const { return m_dial; }
    HeadphoneGainSlider* programOutSlider() const { return m_programOut; }
    HeadphoneGainSlider* talkbackSlider() const { return m_talkback; }
    HeadphoneGainSlider* sidetoneSlider() const { return m_sidetone; }

public slots:
    void setGain(double gain);
    void setProgramOutGain(double gain);
    void setTalkbackGain(double gain);
    void setSidetoneGain(double gain);
    void onDialMoved(int position);
    void onDialReleased();
    void onProgramOutSliderMoved(int position);
    void onTalkbackSliderMoved(int position);
    void onSidetoneSliderMoved(int position);

signals:
    void gainChanged(double gain);
    void programOutGainChanged(double gain);
    void talkbackGainChanged(double gain);
    void sidetoneGainChanged(double gain);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setSliderGain(HeadphoneGainSlider* slider, double gain);

    VUFaderConversion m_conversion;
    SwitcherPixmap m_readoutEmpty;
    SwitcherPixmap m_readoutFull;
    SwitcherDial* m_dial;
    double m_reportedGain = std::numeric_limits<double>::quiet_NaN(); // the dial's, NaN before a report
    HeadphoneGainSlider* m_programOut;
    HeadphoneGainSlider* m_talkback;
    HeadphoneGainSlider* m_sidetone;
};

class AudioMonitorFader : public QWidget {
    Q_OBJECT
public:
    explicit AudioMonitorFader(QWidget* parent = nullptr);

    SwitcherDial* dial() const { return m_dial; }
    QString valueText() const { return m_text; }
    QRect valueRect() const { return m_valueRect; }

public slots:
    void setValue(double gain);
    void onDialMoved(int position);
    void onDialPressedOrReleased();

signals:
    void valueChanged(double gain);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setValueText(double gain);

    VUFaderConversion m_conversion;
    SwitcherPixmap m_icon;
    SwitcherPixmap m_iconDisabled;
    SwitcherPixmap m_readoutEmpty;
    SwitcherPixmap m_readoutFull;
    SwitcherPixmap m_readoutFullDisabled;
    SwitcherPixmap m_valueBackground;
    SwitcherDial* m_dial;
    QString m_text;
    QRect m_valueRect;
};
