// The settings-row control for a real value in a range with a number of decimal places: a
// slider working in fixed point, a small number field beside it, an optional unit text and an
// optional button that restores the default. Slider and field always show the same value; every
// change through either of them, the default button or setRealValue is clamped to the range and
// announced once by both valueChanged signals. GUI thread only; the parts belong to the frame.
#pragma once

#include "KavoSettingsWidgets.h"

#include <QFrame>
#include <QLabel>
#include <QSlider>

class FlatImageButton;
class QDoubleValidator;

class KavoSettingsSlider : public QSlider {
    Q_OBJECT
public:
    explicit KavoSettingsSlider(QWidget* parent);
    static QString styleSheetText();

protected:
    // Only while the slider has focus; otherwise the event goes on to the scrolling tab.
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class KavoSettingsSliderLabel : public QLabel {
    Q_OBJECT
public:
    KavoSettingsSliderLabel(const QString& text, QWidget* parent);
    explicit KavoSettingsSliderLabel(QWidget* parent);
    void build();
};

class KavoSettingsSliderLineEdit : public KavoSettingsLineEdit {
    Q_OBJECT
public:
    KavoSettingsSliderLineEdit(QSlider* slider, QWidget* parent);
    // Corrects the text when the user finishes: empty, incomplete or non-numeric text becomes
    // the slider's value; a number outside the validator's range becomes the nearer bound.
    void userDoneEdit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setTextQuietly(const QString& text);

    QSlider* m_slider;
};

class KavoSettingsSliderWithEditableValue : public QFrame {
    Q_OBJECT
public:
    explicit KavoSettingsSliderWithEditableValue(QWidget* parent);

    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setDecimalPlaces(int places);
    void setLabel(const QString& text);
    int getLabelWidth() const;
    void setDefaultEnabled(bool enabled);
    void setDefaultValue(double value);
    // Also while the field is being typed in: the slider moves, the typed text stays until the
    // edit ends.
    void setRealValue(double value);

    double realValue() const { return m_realValue; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    int decimalPlaces() const { return m_decimalPlaces; }
    bool isDefaultEnabled() const { return m_defaultEnabled; }
    double defaultValue() const { return m_defaultValue; }

    void updateLabelText();
    void updateLabelTextFor(double value);
    void updateSliderPos();
    bool isSliderDown() const;
    void setSliderEnabled(bool enabled);
    bool sliderEnabled() const;
    void setStatusIconEnabled(bool enabled);
    void setValueDisplayVisible(bool visible);
    void notifyValueChanged();

    KavoSettingsSlider* slider() const { return m_slider; }
    KavoSettingsSliderLineEdit* valueEdit() const { return m_valueEdit; }
    KavoSettingsSliderLabel* unitLabel() const { return m_unitLabel; }
    FlatImageButton* defaultButton() const { return m_defaultButton; }

signals:
    void valueChanged(double value);
    void valueChanged();
    void actionTriggered(int action);

private slots:
    void onSliderValueChanged(int position);
    void onEditableValueChanged();
    void onDefaultClicked();

private:
    double clamped(double candidate) const;
    bool valueBeingTyped() const;
    void installValidator();
    void announce();

    KavoSettingsSlider* m_slider;
    KavoSettingsSliderLineEdit* m_valueEdit;
    KavoSettingsSliderLabel* m_unitLabel;
    FlatImageButton* m_defaultButton;
    double m_minimum = 0.0;
    double m_maximum = 100.0;
    int m_decimalPlaces = 2;
    double m_realValue = 0.0;
    bool m_defaultEnabled = false;
    double m_defaultValue = 0.0;
    QDoubleValidator* m_validator = nullptr;
};
