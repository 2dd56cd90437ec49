// The Veltrix strips' fader: a VU-scaled slider over -100 to +10 dB with tick marks, a stereo
// meter, a peak readout coloured by level that asks for a peak reset when clicked, and an entry for
// typing a gain. Gains are in dB; minus infinity is the lowest gain. Reports from the switcher
// (setGain) never move the slider while the operator holds it; only the operator's changes are
// emitted (gainChanged).
#pragma once

#include "Conversions.h"
#include "GainFaderBase.h"
#include "StyledWidgets.h"
#include "SwitcherFont.h"
#include "VeltrixVUFader.h"
#include "VeltrixVUMeter.h"

#include <QPixmap>
#include <QRect>
#include <QRegExpValidator>
#include <QVector>
#include <QWidget>

// An optionally signed number with a fraction after the locale's decimal point, or "-inf";
// fixup puts a text into the fader's range (below -100 dB is -inf, at most +10) and rewrites it
// with two decimals and a "+" for 0 or more; a text that is no number stays as it is.
class VeltrixAudioGainValidator : public QRegExpValidator {
    Q_OBJECT
public:
    explicit VeltrixAudioGainValidator(QObject* parent = nullptr);
    void fixup(QString& text) const override;
};

class VeltrixAudioFader : public GainFaderBase {
    Q_OBJECT
public:
    struct LevelMark {
        int level; // dB
        QString label;
    };
    // The five tick marks, +10 to -100 dB.
    static const QVector<LevelMark>& kLevelMarkInfo();
    static constexpr int kWidth = 77;
    static constexpr int kMeterLeft = 25;
    static constexpr int kMeterTop = 42;

    explicit VeltrixAudioFader(QWidget* parent = nullptr);

    void setActive(bool active);
    void increaseFaderSize(bool large);

    VeltrixVUFader* slider() const { return m_slider; }
    VeltrixStereoVUMeter* meter() const { return m_meter; }
    StyledLabel* peakReadout() const { return m_peak; }
    const QVector<QRect>& tickRects() const { return m_tickRects; }

public slots:
    void setGain(double gain);
    void setVuLevels(QVector<double> levels, QVector<double> peakLevels);

protected:
    void resetMeter() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutWidgets();
    // Draws the frame, the fader track and the marks, which change only with the size.
    void paintBackground(QPainter* p);

    VeltrixVUFaderConversion m_scale;
    StyledLabel* m_peak;
    VeltrixVUFader* m_slider;
    VeltrixStereoVUMeter* m_meter;
    StyledLineEdit* m_entry;
    VeltrixAudioGainValidator* m_validator;
    SwitcherFont m_markFont;
    SwitcherFont m_tickFont;
    QVector<QRect> m_tickRects;
    // The background as painted for the current size: meter updates repaint below them often.
    QPixmap m_background;
};
