// The slider rows of the older settings tab: a styled slider, labels and line edits that show
// its position, the slider with an editable real value (fixed-point positions, optional unit
// label and default button), and the link that moves two such sliders together (absolute,
// relative or proportional) with its bracket and link button. GUI thread only.
#pragma once

#include "SettingsWidgets.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>

class FlatImageButton;
class QDoubleValidator;

class SettingsSliderLineEdit;

// Setters for text, scale and units pass the call on to the companions and do nothing while these
// are null.
class SettingsSlider : public QSlider {
    Q_OBJECT
public:
    explicit SettingsSlider(QWidget* parent);
    void setMinMax(int min, int max);
    void enableSliderAndLineEdit(bool enabled);
    void setDecPlaces(int decimals);
    void setDivider(float divider);
    void setUnits(QString units);
    // Optional companions, attached by the owner.
    SettingsSliderLineEdit* lineEdit = nullptr;
    QLabel* unitsLabel = nullptr;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class SettingsSliderLabel : public QLabel {
    Q_OBJECT
public:
    SettingsSliderLabel(const QString& text, QWidget* parent);
    explicit SettingsSliderLabel(QWidget* parent);
};

class SettingsSliderValue : public SettingsSliderLabel {
    Q_OBJECT
public:
    SettingsSliderValue(const QString& format, QSlider* slider, QWidget* parent, int decimals, float divider);
    explicit SettingsSliderValue(QWidget* parent);
    void setDisplaySlider(QSlider* slider, const QString& format);

public slots:
    void onValueChanged(int position);

private:
    // Needs a %1 where the number goes. The default shows the bare number.
    QString m_format = QStringLiteral("%1");
    QSlider* m_slider = nullptr;
    int m_decimals = 0;
    float m_divider = 1.0f;
};

// Text field for an integer slider: it shows position divided by the divider and multiplies by it
// on the way back.
class SettingsSliderLineEdit : public QLineEdit {
    Q_OBJECT
public:
    SettingsSliderLineEdit(QAbstractSlider* slider, QWidget* parent, double minimum, double maximum, int decimals,
                           float divider);
    void setMinMax(double minimum, double maximum);
    void setDecimals(int decimals);
    // Only stores the value. The text keeps its old scale until onValueChanged() runs next, for
    // example through setDecimals(), so set the divider first.
    void setDivider(float divider) { m_divider = divider; }

public slots:
    void onReturnPressed();
    void onValueChanged(int position);
    void userDoneEdit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Not owned, and used whenever an edit ends, so the slider has to live as long as the field
    // can still get events.
    QAbstractSlider* m_slider;
    double m_minimum;
    double m_maximum;
    int m_decimals;
    float m_divider;
    QDoubleValidator* m_validator;
};

// Lets a caller switch a slider and its value display together; either pointer may be null.
struct SettingsSliderAndValue {
    QWidget* slider = nullptr;
    QWidget* value = nullptr;
    void setEnabled(bool enabled)
    {
        if (slider)
            slider->setEnabled(enabled);
        if (value)
            value->setEnabled(enabled);
    }
};

class SettingsSliderWithEditableValue : public QFrame {
    Q_OBJECT
public:
    class SettingsSliderLineEdit : public SettingsLineEdit {
    public:
        SettingsSliderLineEdit(QSlider* slider, QWidget* parent);

    protected:
        void keyPressEvent(QKeyEvent* event) override;
        void focusOutEvent(QFocusEvent* event) override;

    private:
        // Called before the base class handles Return, Enter or the loss of focus.
        void repair();
        QSlider* m_slider;
    };

    explicit SettingsSliderWithEditableValue(QWidget* parent);

    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setDecimalPlaces(int decimals);
    void setLabel(const QString& text);
    void setDefaultEnabled(bool enabled);
    void setDefaultValue(double value) { m_defaultValue = value; }
    void setRealValue(double value);
    void setSliderEnabled(bool enabled);
    void setValueDisplayVisible(bool visible);
    void setStatusIconEnabled(bool enabled);
    void setMaxLength(int length);
    bool incrementValue(double delta, double& overflow);
    // Tells listeners about a value that was set while this row's signals were blocked.
    void notifyValueChanged() { emit valueChanged(); }
    // The argument counts only if no previous value has been recorded yet; otherwise the number
    // now in the field is stored.
    void updatePreviousValue(double value);

    double realValue() const;
    // The value before the latest change. A relative link subtracts it from the new value to get
    // the distance moved.
    double previousRealValue() const { return m_previousValue; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    int decimalPlaces() const { return m_decimalPlaces; }
    bool isDefaultEnabled() const { return m_defaultEnabled; }
    double defaultValue() const { return m_defaultValue; }
    bool sliderEnabled() const;
    int getLabelWidth() const;

    SettingsSlider* slider() const { return m_slider; }
    SettingsLineEdit* lineEdit() const { return m_lineEdit; }
    FlatImageButton* defaultButton() const { return m_defaultButton; }
    QWidget* labelFrame() const { return m_labelFrame; }
    QWidget* defaultFrame() const { return m_defaultFrame; }

signals:
    // Emitted just before the overload without an argument. It carries the value as requested,
    // after clamping but before rounding to the shown decimals.
    void valueChanged(double value);
    void valueChanged();
    void actionTriggered(int action);

public slots:
    void onSliderValueChanged(int position);
    void onEditableValueChanged();
    void onDefaultClicked();

private:
    void remember(double firstValue);
    void showText(double value);
    void placeSlider(double value);

    // Declared before m_lineEdit because the constructor hands it to the line edit, and members
    // are initialised in the order of declaration.
    SettingsSlider* m_slider;
    SettingsSliderLineEdit* m_lineEdit;
    QDoubleValidator* m_validator;
    SettingsSliderLabel* m_label;
    FlatImageButton* m_defaultButton;
    QWidget* m_labelFrame;
    QWidget* m_defaultFrame;
    double m_minimum = 0.0;
    // The limits start out equal to the validator's, but the slider gets its range only from
    // setMinimum() and setMaximum(). A row that wants 100 still has to call setMaximum().
    double m_maximum = 100.0;
    int m_decimalPlaces = 2;
    double m_previousValue = 0.0;
    // False until the first value arrives; see remember().
    bool m_hasPreviousValue = false;
    bool m_defaultEnabled = false;
    double m_defaultValue = 0.0;
};

class LinkBar : public QWidget {
    Q_OBJECT
public:
    LinkBar(int isBottom, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Used as a flag: zero draws the arm at the top, other values at the bottom.
    int m_isBottom;
};

class SliderLinkBase : public QFrame {
    Q_OBJECT
public:
    explicit SliderLinkBase(QWidget* parent);
    bool isLinked() const { return m_linked; }
    // Takes the same path as a click, including the signal. Calling it with true on a linked pair
    // therefore takes new reference values.
    void setIsLinked(bool linked) { onLinkButtonClicked(linked); }
    void updateHeight(int height);
    FlatImageButton* linkButton() const { return m_linkButton; }
    LinkBar* topBar() const { return m_topBar; }
    LinkBar* bottomBar() const { return m_bottomBar; }

signals:
    // A signal despite its name. It is emitted on each call of onLinkButtonClicked(), even if the
    // state stays the same.
    void onSliderLinkClicked(bool linked);

public slots:
    virtual void onLinkButtonClicked(bool linked);

protected:
    void applyHeight(int m);

private:
    FlatImageButton* m_linkButton;
    LinkBar* m_topBar;
    LinkBar* m_bottomBar;
    QPixmap m_link, m_unlink, m_linkDisabled, m_unlinkDisabled;
    bool m_linked = false;
};

class SliderLink : public SliderLinkBase {
    Q_OBJECT
public:
    // If the first row goes from 40 to 50, Absolute sets the other to 50 and Relative adds 10 to
    // it. Proportional scales the distance from the linking point by the ratio of the ranges, and
    // falls back to Absolute when a range is empty.
    enum Type { Absolute = 0, Relative = 1, Proportional = 2 };

    SliderLink(SettingsSliderWithEditableValue* a, SettingsSliderWithEditableValue* b, Type type, QWidget* parent);
    bool eventFilter(QObject* object, QEvent* event) override;
    void resetSliders(double value);
    Type type() const { return m_type; }

public slots:
    virtual void onSliderAValueChanged(double value);
    virtual void onSliderBValueChanged(double value);
    virtual void onSliderLinkChanged(bool linked);

private:
    void follow(SettingsSliderWithEditableValue* mover, SettingsSliderWithEditableValue* follower, double moverRef,
                double followerRef, double x);
    void reposition();

    // The sliders are not owned; their rows may go before the link does. The guards are plain
    // QObject pointers, so nothing is cast while a slider is half destroyed.
    bool slidersAlive() const { return m_aGuard && m_bGuard; }
    // To be used only after slidersAlive() has returned true.
    SettingsSliderWithEditableValue* m_a;
    SettingsSliderWithEditableValue* m_b;
    QPointer<QObject> m_aGuard;
    QPointer<QObject> m_bGuard;
    // Only compared with the sender of an event, never called, so a parent that is gone simply
    // stops matching.
    QPointer<QObject> m_aParent;
    QPointer<QObject> m_bParent;
    // Taken when the link is switched on and read only by proportional moves.
    double m_referenceA = 0.0;
    double m_referenceB = 0.0;
    Type m_type;
};
