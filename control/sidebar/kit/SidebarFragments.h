// Key palette fragments: labelled groups of kit controls for one kind of parameter each. Setters
// are for model updates and never emit; the signals report the operator's changes.
#pragma once

#include "SidebarButtons.h"
#include "SidebarControls.h"
#include "SidebarLabels.h"
#include "SidebarValueControls.h"

#include <QPointer>
#include <QStringList>

class DirectionalWidget;
class StyledSlider;

// Arguments run left, top, right, bottom in rectChanged and setRect, but setRange goes by axis:
// both horizontal limits, then both vertical ones. They are all doubles, so a swapped pair still
// compiles.
class SidebarFragmentMask : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    explicit SidebarFragmentMask(QWidget* parent = nullptr);

    SidebarWidgetSpinBox* topSpin() const { return m_top; }
    SidebarWidgetSpinBox* bottomSpin() const { return m_bottom; }
    SidebarWidgetSpinBox* leftSpin() const { return m_left; }
    SidebarWidgetSpinBox* rightSpin() const { return m_right; }

signals:
    void rectChanged(double left, double top, double right, double bottom);

public slots:
    void setRect(double left, double top, double right, double bottom);
    void setRange(double hMin, double hMax, double vMin, double vMax);

private slots:
    void emitRect();

private:
    // These pointers have no initialisers, so the constructor must assign each one before an
    // accessor or slot reads it. No destructor is declared either: deletion is left to Qt, where a
    // parent deletes its children. The same holds for the widget pointers of the other fragments
    // here.
    SidebarWidgetSpinBox* m_top;
    SidebarWidgetSpinBox* m_bottom;
    SidebarWidgetSpinBox* m_left;
    SidebarWidgetSpinBox* m_right;
};

// Puts one number behind two editors. The slider reports whole steps as an int while the fragment
// deals in doubles, so each editor has its own slot and sliderToValue turns a slider position into
// a value.
class SidebarFragmentLabelSliderSpinBox : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    SidebarFragmentLabelSliderSpinBox(const QString& text, QWidget* parent = nullptr);

    void setSuffix(const QString& suffix);
    void setDecimals(int decimals);
    double value() const;
    void updateLayout() override;

    SidebarWidgetSpinBoxLabel* label() const { return m_label; }
    StyledSlider* slider() const { return m_slider; }
    SidebarWidgetSpinBox* spinBox() const { return m_spin; }

signals:
    void valueChanged(double value);

public slots:
    void setValue(double value);
    void setRange(double min, double max);
    void setScale(double scale);
    void setSingleStep(double step);

private slots:
    void onSliderValueChanged(int v);
    void onSpinChanged();

private:
    void updateSpinRange();
    double sliderToValue(int v) const;

    SidebarWidgetSpinBoxLabel* m_label;
    StyledSlider* m_slider;
    SidebarWidgetSpinBox* m_spin;
    // Default initialisers run before the constructor body, so code there already sees a range of
    // 0 to 1 and a scale of 100.
    double m_min = 0;
    double m_max = 1;
    double m_scale = 100;
};

// Offers the same pair of values in two forms, a directional widget and two spin boxes, each with
// its own change slot. The signal carries the full pair, so a listener need not remember the value
// that did not change.
class SidebarFragmentLightSource : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    explicit SidebarFragmentLightSource(QWidget* parent = nullptr);

    DirectionalWidget* directional() const { return m_directional; }
    SidebarWidgetSpinBox* angleSpin() const { return m_angle; }
    SidebarWidgetSpinBox* altitudeSpin() const { return m_altitude; }

signals:
    void valuesChanged(double direction, double altitude);

public slots:
    void setValues(double direction, double altitude);

private slots:
    void onDirectionalChanged();
    void onSpinChanged();

private:
    DirectionalWidget* m_directional;
    SidebarWidgetSpinBox* m_angle;
    SidebarWidgetSpinBox* m_altitude;
};

class SidebarFragmentKeying : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    explicit SidebarFragmentKeying(QWidget* parent = nullptr);

    // Hands out the inner fragment itself, because range, scale, step, decimals and suffix have no
    // forwarding setters in this class and are set through clip() and gain().
    SidebarFragmentLabelSliderSpinBox* clip() const { return m_clip; }
    SidebarFragmentLabelSliderSpinBox* gain() const { return m_gain; }
    SidebarWidgetCheckBox* invert() const { return m_invert; }

signals:
    void clipChanged(double value);
    void gainChanged(double value);
    void invertChanged(bool invert);

public slots:
    void setClip(double value);
    void setGain(double value);
    void setInvert(bool invert);

private:
    SidebarFragmentLabelSliderSpinBox* m_clip;
    SidebarFragmentLabelSliderSpinBox* m_gain;
    SidebarWidgetCheckBox* m_invert;
};

// Derives straight from QWidget, unlike the other fragments here, so it cannot be passed as a
// SidebarWidgetFragmentBase and has no updateLayout from it.
class SidebarFragmentHue : public QWidget {
    Q_OBJECT
public:
    explicit SidebarFragmentHue(QWidget* parent = nullptr);

    SidebarWidgetColourSlider* slider() const { return m_slider; }
    SidebarWidgetSpinBox* spinBox() const { return m_spin; }

signals:
    void hueChanged(double hue);

public slots:
    void setHue(double hue);

private:
    SidebarWidgetSpinBoxLabel* m_label;
    SidebarWidgetColourSlider* m_slider;
    SidebarWidgetSpinBox* m_spin;
};

class SidebarFragmentKeySources : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    explicit SidebarFragmentKeySources(QWidget* parent = nullptr);

    SidebarWidgetComboBox* fillCombo() const { return m_fill; }
    SidebarWidgetComboBox* cutCombo() const { return m_cut; }
    SidebarWidgetLabel* fillLabel() const { return m_fillLabel; }
    SidebarWidgetLabel* cutLabel() const { return m_cutLabel; }
    void updateLayout() override;

signals:
    void fillChanged(int index);
    void cutChanged(int index);

public slots:
    // An index is a position in the list given last, so pass the sources first and the selection
    // after. SidebarWidgetComboBox::setItems keeps the old index, not the old text: with index 2
    // selected, a list of five leaves index 2 selected whatever now stands there, and a list of
    // two selects index 0.
    void setFillSources(QStringList sources);
    void setFill(int index);
    void setFillEnabled(bool enabled);
    void setCutSources(QStringList sources);
    void setCut(int index);
    void setCutEnabled(bool enabled);

private:
    SidebarWidgetLabel* m_fillLabel;
    SidebarWidgetLabel* m_cutLabel;
    SidebarWidgetComboBox* m_fill;
    SidebarWidgetComboBox* m_cut;
};

class SidebarFragmentLabelXYSpinBox : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    SidebarFragmentLabelXYSpinBox(const QString& text, QWidget* parent = nullptr);

    SidebarWidgetSpinBox* xSpin() const { return m_x; }
    SidebarWidgetSpinBox* ySpin() const { return m_y; }
    SidebarWidgetPixmapButton* linkButton() const { return m_link; }
    SidebarWidgetLabel* title() const { return m_title; }
    SidebarWidgetSpinBoxLabel* xLabel() const { return m_xLabel; }
    SidebarWidgetSpinBoxLabel* yLabel() const { return m_yLabel; }
    void updateLayout() override;

    using QWidget::setEnabled;

signals:
    void valueChanged(double x, double y);
    void userLinkChanged(bool linked);

public slots:
    void setValue(double x, double y);
    void setRange(double xMin, double xMax, double yMin, double yMax);
    void setIncrement(double xInc, double yInc);
    void setDecimals(int xCount, int yCount);
    // A two-argument overload hides QWidget::setEnabled(bool) in C++ name lookup; the
    // using-declaration above brings it back. setEnabled(false) therefore acts on the whole
    // fragment, while setEnabled(true, false) addresses x and y separately.
    void setEnabled(bool enableX, bool enableY);
    void setLinkEnabled(bool linkEnabled);
    void setLink(bool linked);

private slots:
    void onXChanged();
    void onYChanged();
    void onLinkPressed();

private:
    SidebarWidgetLabel* m_title;
    SidebarWidgetSpinBoxLabel* m_xLabel;
    SidebarWidgetSpinBoxLabel* m_yLabel;
    SidebarWidgetSpinBox* m_x;
    SidebarWidgetSpinBox* m_y;
    SidebarWidgetPixmapButton* m_link;
};

// Declared ahead because the two classes refer to each other: the fragment holds the label and the
// label points back at the fragment.
class SidebarFragmentRotation;

// The "Rotation:" label: one degree per pixel of sideways drag.
class SidebarWidgetRotationLabel : public SidebarWidgetDragLabel {
public:
    SidebarWidgetRotationLabel(SidebarFragmentRotation* fragment, QWidget* parent = nullptr);

    void mouseDrag(const QPoint& delta) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // A QPointer turns null by itself when the fragment is destroyed, so a handler can test it
    // instead of following a stale pointer.
    QPointer<SidebarFragmentRotation> m_fragment;
    int m_start = 0;
};

// Spreads one angle over two fields: 2 turns and 30 degrees stand for 2 x 360 + 30 = 750. The
// signal, both setters and value() deal in the combined degrees, so callers need not split the
// angle themselves.
class SidebarFragmentRotation : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    // 32759 is 90 x 360 + 359, so the range ends at 90 whole turns plus 359 degrees in either
    // direction. 91 turns with no degrees make 32760, one past the limit.
    static constexpr int kMinimum = -32759;
    static constexpr int kMaximum = 32759;

    explicit SidebarFragmentRotation(QWidget* parent = nullptr);

    // Turns x 360 + degrees, within the limits.
    double value() const;

    SidebarWidgetRotationLabel* label() const { return m_label; }
    SidebarWidgetLineEdit* turnsField() const { return m_turns; }
    SidebarWidgetSpinBox* degreesSpin() const { return m_degrees; }

signals:
    void valueChanged(double degrees);

public slots:
    void userSetValue(double degrees);
    void setValue(double degrees);

private slots:
    void updateValue();

private:
    SidebarWidgetRotationLabel* m_label;
    // SidebarWidgetLineEdit::setText blocks the field's signals, so writing the turns from code is
    // not reported as an edit.
    SidebarWidgetLineEdit* m_turns;
    long long m_shownTurns = 0; // as setValue last wrote them
    SidebarWidgetLabel* m_times;
    SidebarWidgetSpinBox* m_degrees;
};

// Two buttons share a single bool, with false for normal and true for reverse. Flip-flop is a flag
// of its own with a separate signal.
class SidebarFragmentDirection : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    explicit SidebarFragmentDirection(QWidget* parent = nullptr);

    SidebarWidgetPixmapButton* normalButton() const { return m_normal; }
    SidebarWidgetPixmapButton* reverseButton() const { return m_reverse; }
    SidebarWidgetCheckBox* flipFlop() const { return m_flipFlop; }
    void updateLayout() override;

signals:
    void flipFlopChanged(bool flipflop);
    void reverseChanged(bool reverse);

public slots:
    void setFlipFlop(bool on);
    void setReverse(bool reverse);

private:
    SidebarWidgetLabel* m_label;
    SidebarWidgetPixmapButton* m_normal;
    SidebarWidgetPixmapButton* m_reverse;
    SidebarWidgetCheckBox* m_flipFlop;
};

// Takes one colour from either the button or the three spin boxes. Signal, setter and button slot
// all pass hue, sat, luma in that order, and all are doubles, so the compiler will not catch a
// mix-up.
class SidebarFragmentColour : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    explicit SidebarFragmentColour(QWidget* parent = nullptr);

    SidebarWidgetColourButton* colourButton() const { return m_button; }
    SidebarWidgetSpinBox* hueSpin() const { return m_hue; }
    SidebarWidgetSpinBox* satSpin() const { return m_sat; }
    SidebarWidgetSpinBox* lumSpin() const { return m_lum; }
    void updateLayout() override;

signals:
    void colourChanged(double hue, double sat, double luma);

public slots:
    void setColour(double hue, double sat, double luma);

private slots:
    void onSpinChanged();
    void onButtonColourChanged(double hue, double sat, double luma);

private:
    SidebarWidgetLabel* m_label;
    SidebarWidgetColourButton* m_button;
    SidebarWidgetSpinBoxLabel* m_hueLabel;
    SidebarWidgetSpinBoxLabel* m_satLabel;
    SidebarWidgetSpinBoxLabel* m_lumLabel;
    SidebarWidgetSpinBox* m_hue;
    SidebarWidgetSpinBox* m_sat;
    SidebarWidgetSpinBox* m_lum;
};
