// The classic mixer's gain fader: a VU-scaled slider with printed scale marks, a stereo meter
// with clip lights, a peak readout that asks for a peak reset when clicked, and an entry for
// typing a gain. Gains are in dB; minus infinity is the lowest gain. Reports from the switcher
// (setGain) never move the slider while the operator holds it; only the operator's changes are
// emitted (gainChanged).
#pragma once

#include "Conversions.h"
#include "GainFaderBase.h"
#include "Meters.h"
#include "StyledWidgets.h"
#include "SwitcherFont.h"
#include "SwitcherPixmap.h"

#include <QRect>
#include <QRegExpValidator>
#include <QVector>
#include <QWidget>

// An optionally signed number with a fraction after the locale's decimal point, or "-inf";
// fixup puts a text into the fader's range (-60 dB or less is -inf, at most +6) and rewrites
// it with two decimals and a "+" for 0 or more; a text that is no number stays as it is.
class AudioGainValidator : public QRegExpValidator {
    Q_OBJECT
public:
    explicit AudioGainValidator(QObject* parent = nullptr);
    void fixup(QString& text) const override;
};

class AudioFader : public GainFaderBase {
    Q_OBJECT
public:
    struct LevelMark {
        int level; // dB
        QString label;
    };
    // The six scale marks, +6 to -60 dB, their labels formatted once with the locale of that time.
    static const QVector<LevelMark>& levelMarks();

    explicit AudioFader(QWidget* parent = nullptr);

    void setActive(bool active);

    VUFader* slider() const { return m_slider; }
    StereoVUMeter* meter() const { return m_meter; }
    StyledLabel* peakReadout() const { return m_peak; }
    const QVector<QRect>& markRects() const { return m_markRects; }
    int meterTop() const { return m_meterTop; }

public slots:
    void setGain(double gain);
    void setVuLevels(double gainLeft, double gainRight, double peakLeft, double peakRight);

protected:
    void resetMeter() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void keepCapOnTheScale();
    void layoutWidgets();

    VUFaderConversion m_scale;
    int m_meterLeft = 55;
    int m_meterTop = 0;
    SwitcherPixmap m_topHousing;
    SwitcherPixmap m_bottomHousing;
    StyledLabel* m_peak;
    VUFader* m_slider;
    StereoVUMeter* m_meter;
    StyledLineEdit* m_entry;
    AudioGainValidator* m_validator;
    SwitcherFont m_markFont;
    SwitcherFont m_zeroMarkFont;
    QVector<QRect> m_markRects;
};
