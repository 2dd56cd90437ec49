// The meters and the make-up slider along the top of the dynamics dialog.
//
// VeltrixAudioDynamicsVUMeter: the input or output level, one wide mono bar or a left/right pair;
// level vectors shorter than the mode needs are ignored.
// VeltrixAudioDynamicsGainReductionMeter: one stage's gain reduction, a striped bar in the stage's
// colour hanging from the top of the scale (grey while off).
// VeltrixAudioDynamicsMakeUpSlider: the make-up track with its value below and tick values beside
// it; gains from the switcher never move a held handle. Main thread only.
#pragma once

#include "StyledWidgets.h"
#include "VeltrixAudioMakeUpTrack.h"
#include "VeltrixAudioMeter.h"
#include "VeltrixVUMeter.h"

#include <QColor>
#include <QVector>
#include <QWidget>

class VeltrixAudioDynamicsVUMeter : public QWidget {
    Q_OBJECT
public:
    enum DynamicsVUMeterMode { Mono = 0, Stereo = 1 };

    VeltrixAudioDynamicsVUMeter(QWidget* parent, DynamicsVUMeterMode mode, QColor high, QColor middle, QColor low);

    bool isStereo() const { return m_stereo; }
    void setOn(bool on);
    VeltrixVUMeterChannel* left() const { return m_left; }
    VeltrixVUMeterChannel* right() const { return m_right; }
    VeltrixVUMeterChannel* mono() const { return m_mono; }

public slots:
    void setVuMeterMode(DynamicsVUMeterMode vuMeterMode);
    void setLevels(QVector<double> levels);
    void setClipLevels(QVector<double> clipLevels);

private:
    bool m_stereo;
    VeltrixVUMeterChannel* m_left;
    VeltrixVUMeterChannel* m_right;
    VeltrixVUMeterChannel* m_mono;
};

class VeltrixAudioDynamicsGainReductionMeter : public VeltrixAudioMeter {
    Q_OBJECT
public:
    VeltrixAudioDynamicsGainReductionMeter(QWidget* parent, bool fromTop, QColor colour, int barWidth,
                                           VeltrixAudioMeter::TickInfo ticks, const QString& caption);

    QColor colour() const { return m_colour; }
    QColor valueToBarColour(double level) override;
    const SwitcherPixmap& litImage() const { return m_onPixmap; }
    const SwitcherPixmap& unlitImage() const { return m_offPixmap; }
    int imageBuilds() const { return m_builds; }

protected:
    void updateMeterBG() override;

private:
    QColor m_colour;
    int m_builds = 0;
};

class VeltrixAudioDynamicsMakeUpSlider : public QWidget {
    Q_OBJECT
public:
    VeltrixAudioDynamicsMakeUpSlider(QWidget* parent, double minimum, double maximum, int tickCount);

    StyledLabelWithFont* valueLabel() const { return m_label; }
    VeltrixAudioMakeUpTrack* track() const { return m_track; }
    // The tick value texts beside the track, top to bottom as the track lists them.
    QStringList tickTexts() const;

public slots:
    void setMakeUpGain(double gain);
    void setActive(bool isActive);

signals:
    void makeUpGainChanged(double gain);

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void onMakeUpGainChanged(double gain);

private:
    StyledLabelWithFont* m_label;
    VeltrixAudioMakeUpTrack* m_track;
    double m_minimum;
    double m_maximum;
};
