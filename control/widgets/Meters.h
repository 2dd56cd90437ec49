// Level display and level entry: peak holds, the stereo meter, the dB fader, the drag label and
// the slider with an entry field.
#pragma once

#include "Conversions.h"
#include "FloatSlider.h"
#include "StyledWidgets.h"

#include <QColor>
#include <QIntValidator>
#include <QLabel>
#include <QLinearGradient>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// A peak level that is held for 500 ms after its last rise and then falls 35.3 dB a second until
// it is below -60 dB. All holds tick on one shared 25 ms timer.
class LevelDecay : public QObject {
    Q_OBJECT
public:
    explicit LevelDecay(QObject* parent = nullptr);

    void updateLevel(double level);
    double level() const { return m_level; }
    double peakLevel() const { return m_peakLevel; }
    void reset();

    // The shared hold timer of the current application (null before the first hold).
    static QTimer* sharedTimer() { return s_timer.data(); }

public slots:
    void onTimeout();

private:
    double m_level = _PPMLevel_Min;
    double m_peakLevel = _PPMLevel_Min;
    int m_holdCounter = 0;
    static QPointer<QTimer> s_timer;
};

// The narrow two-channel meter with peak holds and clip lights.
class StereoVUMeter : public QWidget {
    Q_OBJECT
public:
    StereoVUMeter(QWidget* parent, QColor top, QColor middle, QColor bottom);

    void setOn(bool on) { m_on = on; }
    bool isOn() const { return m_on; }
    void setMinValues();

    double getGradientPos(double level) const;
    void getGradientTransition(double level, double& before, double& after) const;
    double valueToBarHeight(double level, int span) const;
    // True when the two levels light a different number of whole pixels over span.
    bool isBarHeightDifferent(double a, double b, int span) const;
    QColor valueToBarColour(double level) const;

    // Rows of the painted bars for the current height: the bottom row and the bar span.
    int bottomRow() const;
    int barSpan() const;

    const LevelDecay& leftHold() const { return m_leftHold; }
    const LevelDecay& rightHold() const { return m_rightHold; }
    LevelDecay& leftHold() { return m_leftHold; }
    LevelDecay& rightHold() { return m_rightHold; }
    bool leftClip() const { return m_leftClip; }
    bool rightClip() const { return m_rightClip; }
    const QLinearGradient& gradient() const { return m_gradient; }
    StyledLabel* clipArea() const { return m_clipArea; }

    static SwitcherFont meterFont();

public slots:
    void setLevels(double left, double right);
    void setClipLevels(double leftClip, double rightClip);

signals:
    void clipClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_on = false;
    double m_lastLeft = _PPMLevel_Min;
    double m_lastRight = _PPMLevel_Min;
    double m_lastLeftHold = _PPMLevel_Min;
    double m_lastRightHold = _PPMLevel_Min;
    LevelDecay m_leftHold;
    LevelDecay m_rightHold;
    bool m_leftClip = false;
    bool m_rightClip = false;
    StyledLabel* m_clipArea;
    double m_minPos = 0;
    double m_maxPos = 1;
    PeakProgrammeMeterConversion m_conversion;
    QColor m_top;
    QColor m_middle;
    QColor m_bottom;
    QLinearGradient m_gradient;
    int m_fontHeight = 0; // line height of the meter font, taken once
};

// The dB fader: a VU taper over the float slider's 0 to 100, fine steps, snapping with Option.
class VUFader : public FloatSlider {
    Q_OBJECT
public:
    explicit VUFader(QWidget* parent);

    void setRange(double low, double high) override;
    double range() const override;
    double low() const override;
    double high() const override;
    double value() const override;

    void setSliderRounding(int rounding) { m_rounding = rounding; }
    int sliderRounding() const { return m_rounding; }
    double sliderRound(double value) const;

    const VUFaderConversion& conversion() const { return m_vu; }
    // The slider position (0 to 100) of the current value.
    double position() const { return FloatSlider::value(); }

    static const double kSnapGridX[6];

public slots:
    void setValue(double value, bool forceMove = false) override;
    void onSliderMoved(int sliderPos) override;
    void onActionTriggered(int action);
    void onSliderWheelMoved(int delta);

private:
    void step(double dB);

    int m_rounding = 5;
    VUFaderConversion m_vu;
};

// A label that reports mouse drags along one axis as deltas. Hidden or disabled while sliding, the
// slide ends (slideIsChanging(false)) and reports nothing more.
class SlideLabel : public QLabel {
    Q_OBJECT
public:
    explicit SlideLabel(QWidget* parent = nullptr);
    SlideLabel(const QString& text, QWidget* parent = nullptr);
    void init();

    void setOrientation(Qt::Orientation orientation);
    Qt::Orientation orientation() const { return m_orientation; }
    void setTriggerButtons(Qt::MouseButtons buttons) { m_triggers = buttons; }
    bool isSliding() const { return m_sliding; }

signals:
    void slideChanged(double delta);
    void slideIsChanging(bool changing);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    Qt::Orientation m_orientation = Qt::Horizontal;
    Qt::MouseButtons m_triggers = Qt::AllButtons;
    bool m_sliding = false;
    double m_lastX = 0;
    double m_lastY = 0;
};

namespace SliderLineEditPrivate {
// Whole numbers, read with NumberText: a decimal mark takes no digit after it ("3," is kept as
// typed, "3,5" refused), a text without a number is on its way to one, and a number past the range
// ("150", "-5", "1e3") is kept as typed to be clamped, never cut by a refused key. fixup clamps a
// whole number into the range and writes it without grouping; any other text becomes the shown
// text (the field's value), or stays as it is while there is none.
class IntValidator : public QIntValidator {
    Q_OBJECT
public:
    explicit IntValidator(QObject* parent = nullptr) : QIntValidator(parent) {}
    State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
    void setShownText(const QString& text) { m_shown = text; }

private:
    QString m_shown;
};
} // namespace SliderLineEditPrivate

// A horizontal slider coupled with a whole-number entry field. The value follows every text the
// field takes as it is typed; a text without a number (empty, "+", a lone mark) changes nothing,
// and Return or the loss of focus shows the value again.
class SliderLineEdit : public QWidget {
    Q_OBJECT
public:
    explicit SliderLineEdit(QWidget* parent = nullptr);

    void setMaximumRange(int max);
    void setMaximumValue(int max);
    int value() const { return m_value; }
    int maximumValue() const { return m_maximum; }

    StyledSlider* slider() const { return m_slider; }
    StyledLineEdit* lineEdit() const { return m_lineEdit; }
    const SliderLineEditPrivate::IntValidator* validator() const { return m_validator; }

public slots:
    void setValue(int value);

signals:
    void valueChanged(int value);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void onTextChanged(const QString& text);
    void onSliderReleased();

private:
    SliderLineEditPrivate::IntValidator* m_validator;
    StyledSlider* m_slider;
    StyledLineEdit* m_lineEdit;
    int m_value = -1;
    int m_maximum = 0;
};
