// The Veltrix strips' stereo level meter and its parts.
//
// VeltrixPeakHoldTimer: the hold of one peak marker. All holds count ticks of one shared 16 ms
// timer, a child of the application held weakly (the restart loop's next application gets a new
// one); a hold expires about one second after its last rise of more than 0.01 dB.
//
// VeltrixVUMeterChannel: one bar on the -60 to 0 dB scale with a peak marker and an optional clip
// lamp. A rise is shown at once; a drop of more than 0.5 dB starts a fall to -60 dB at 85 ms per
// dB through the "barLevel" animation; the marker falls the same way through "peakHoldLevel" once
// its hold has expired. Each change repaints only the changed strip of the bar column; the
// coloured bar images are rendered once per bar size. Levels outside -60..0 dB (and NaN) are
// clamped. Main thread only.
//
// VeltrixStereoVUMeter: a left bar with dB labels and a right bar, with a clickable area over
// both clip lamps (clipClicked()). Given the plain colour behind it, both bars are opaque.
#pragma once

#include "StyledWidgets.h"
#include "VeltrixAudioMeter.h"

#include <QColor>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

class VeltrixPeakHoldTimer : public QObject {
    Q_OBJECT
public:
    explicit VeltrixPeakHoldTimer(QObject* parent = nullptr);

    double level = -60;
    bool expired = false;
    int ticks = 0;

    // The shared timer (null when no hold exists in this application).
    static QTimer* sharedTimer() { return s_timer.data(); }

public slots:
    void onTimeout();

private:
    static QPointer<QTimer> s_timer;
};

class VeltrixVUMeterChannel : public VeltrixAudioMeter {
    Q_OBJECT
    Q_PROPERTY(double barLevel READ barLevel WRITE setBarLevel)
    Q_PROPERTY(double peakHoldLevel READ peakHoldLevel WRITE setPeakHoldLevel)
public:
    static constexpr double kMinLevel = -60;
    static constexpr double kHighThreshold = -9;
    static constexpr double kMiddleThreshold = -20;

    VeltrixVUMeterChannel(QWidget* parent, bool hasClipLamp, QColor high, QColor middle, QColor low, int barWidth,
                          VeltrixAudioMeter::TickInfo ticks, const QString& caption);

    double barLevel() const { return level(); }
    void setBarLevel(double level);
    double peakHoldLevel() const { return m_peakLevel; }
    void setPeakHoldLevel(double level);

    double peakLevel() const { return m_peakLevel; }
    bool clipOn() const { return m_clipOn; }
    bool hasClipLamp() const { return m_hasClipLamp; }
    VeltrixPeakHoldTimer& holdTimer() { return m_holdTimer; }
    QPropertyAnimation& barAnimation() { return m_barAnimation; }
    QPropertyAnimation& peakAnimation() { return m_peakAnimation; }
    int backgroundBuilds() const { return m_backgroundBuilds; }
    // The bar column's strip (widget coordinates) between two pairs of levels, one pixel to spare.
    QRect stripBetween(double a, double b, double c, double d) const;
    // The clip lamp's rectangle, frame included.
    QRect clipLampRect() const;

    // Fall time in ms from a level down to -60 dB.
    static int fallDuration(double level);

public slots:
    void setLevel(double level) override;
    void setClipLevel(double level);

protected:
    QColor valueToBarColour(double level) override;
    void updateMeterBG() override;
    void paintMarks(QPainter* p) override;

private:
    int pixelHeight(double level) const;
    void repaintChange(double oldBar, double newBar, double oldPeak, double newPeak);

    bool m_hasClipLamp;
    bool m_clipOn = false;
    QColor m_high;
    QColor m_middle;
    QColor m_low;
    double m_peakLevel = kMinLevel;
    VeltrixPeakHoldTimer m_holdTimer;
    QPropertyAnimation m_barAnimation;
    QPropertyAnimation m_peakAnimation;
    QSize m_backgroundSize;
    qreal m_backgroundRatio = 0;
    int m_backgroundBuilds = 0;
};

class VeltrixStereoVUMeter : public QWidget {
    Q_OBJECT
public:
    VeltrixStereoVUMeter(QWidget* parent, QColor high, QColor middle, QColor low);

    void setOn(bool on);
    void increaseMeterSize(bool large);
    void setBackgroundColour(const QColor& colour);

    VeltrixVUMeterChannel* left() const { return m_left; }
    VeltrixVUMeterChannel* right() const { return m_right; }
    StyledLabel* clipLabel() const { return m_clipLabel; }

public slots:
    void setLevels(double left, double right);
    void setClipLevels(double leftClip, double rightClip);
    void setMinValues();

signals:
    void clipClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeClipLabel();

    VeltrixVUMeterChannel* m_left;
    VeltrixVUMeterChannel* m_right;
    StyledLabel* m_clipLabel;
};
