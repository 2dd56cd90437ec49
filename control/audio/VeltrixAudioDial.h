// The Veltrix mixer page's rotary controls.
//
// VeltrixAudioDial: a drawn knob (SwitcherDial) over a readout ring whose lit arc follows the
// knob's angle over a 270-degree travel (from 12 o'clock when bipolar, from the start of the
// travel otherwise), in one of eight ring colours; the ring is grey while the knob is inactive
// or disabled. The ring, knob and shadow images are shared by all knobs and belong to the
// current application: the restart loop's next application loads them again.
//
// VeltrixAudioDialItem: a knob and a value box with a conversion between the value (in its
// unit) and the knob position, four positions per unit of the normalised position. Values set
// from code never emit valueChanged and never move a held knob; typed values are clamped into
// the item's range. A turn sends only a value the switcher does not hold, and back at the press
// position the value held at the press; a knob let go after a turn sends its value again unless
// the switcher reported it. A click or an ended hold sends nothing, nor does a value box that
// loses the focus or takes Return while it shows the text of the value. Concrete items: linear,
// exponential and the input gain dial.
//
// VeltrixAudioDialWithTicks: a knob in a frame 30 px wider and taller with tick lines and labels.
#pragma once

#include "Conversions.h"
#include "StyledWidgets.h"
#include "SwitcherFont.h"
#include "SwitcherPixmap.h"
#include "Wheels.h"

#include <QPoint>
#include <QRegExpValidator>
#include <QWidget>

#include <limits>

class VeltrixAudioDial : public QWidget {
    Q_OBJECT
public:
    enum DialSize { Small = 0, Regular = 1 };
    enum ReadoutColor { Empty = 0, Aquamarine, Gray, GrassGreen, AzureBlue, Orange, Teal, SeascapeBlue };

    static const QSize kSmallWidgetSize;
    static const QSize kWidgetSize;

    // The shared images (sizes other than Small count as Regular, colours are clamped to 0..7).
    static SwitcherPixmap ReadoutPixmap(int size, int colour);
    static SwitcherPixmap KnobBasePixmap(int size, bool enabled);
    static SwitcherPixmap KnobPixmap(int size, bool enabled);
    static SwitcherPixmap ShadowPixmap(int size);

    VeltrixAudioDial(int size, int colour, QWidget* parent = nullptr, bool bipolar = false);

    void setRange(int min, int max);
    QPoint getArcCentre() const { return QPoint(m_centreX, m_centreY); }
    void setActive(bool active);
    bool isActive() const { return m_active; }
    bool isBipolar() const { return m_bipolar; }
    DialSize dialSize() const { return m_size; }

    SwitcherDial* knob() const { return m_knob; }
    // Moves the knob without any of its signals and repaints knob and ring.
    void setPositionSilently(int position);

signals:
    void sliderMoved(int position);
    void sliderPressed();
    void sliderReleased();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DialSize m_size;
    SwitcherPixmap m_unlitRing;
    SwitcherPixmap m_activeRing;
    SwitcherPixmap m_inactiveRing;
    SwitcherDial* m_knob;
    int m_centreX;
    int m_centreY;
    int m_arcWidth;
    int m_arcHeight;
    bool m_active = true;
    bool m_bipolar;
};

// Digits with an optional sign and fraction; fixup clamps the number into min..max and writes it
// with the digits its field shows (two unless set); a text that is no number stays as it is.
class VeltrixAudioDialItemValidator : public QRegExpValidator {
    Q_OBJECT
public:
    explicit VeltrixAudioDialItemValidator(QObject* parent = nullptr);
    void setRange(double min, double max);
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    void setFractionDigits(int digits) { m_fractionDigits = digits; }
    void fixup(QString& text) const override;

private:
    double m_min = 0;
    double m_max = 100;
    int m_fractionDigits = 2;
};

class VeltrixAudioDialItem : public QWidget {
    Q_OBJECT
public:
    VeltrixAudioDialItem(int size, int colour, QWidget* parent = nullptr, bool bipolar = false);
    ~VeltrixAudioDialItem() override;

    double getMinimum() const { return m_conversion ? m_conversion->xLow() : 0; }
    double getMaximum() const { return m_conversion ? m_conversion->xHigh() : 0; }
    double getValue() const { return m_conversion ? m_conversion->x() : 0; }

    virtual QString convertValueToString(double value);
    void setValueText(double value);

    VeltrixAudioDial* dial() const { return m_dial; }
    StyledLineEdit* valueBox() const { return m_valueBox; }
    VeltrixAudioDialItemValidator* validator() const { return m_validator; }
    const Conversion* conversion() const { return m_conversion; }

public slots:
    virtual void setRange(double min, double max, double value);
    virtual void setRange(double min, double max);
    virtual void setRange(double xLow, double xHigh, double yLow, double yHigh, double value);
    virtual void onValueEditChanged();
    void setValue(double value);
    void onDialMoved(int position);
    void onDialPressed();
    void onDialReleased();

signals:
    void valueChanged(double value);

protected:
    // Creates the conversion (called by the concrete item's constructor).
    virtual void initialiseConversion() = 0;
    void setTextColour(const QColor& colour);
    // Puts the value back into the value box, for an entry that held no number.
    void showValueAgain();
    // The knob and the text at the conversion's value, sending nothing.
    void showValue();

    Conversion* m_conversion = nullptr;
    VeltrixAudioDial* m_dial;
    StyledLineEdit* m_valueBox;
    VeltrixAudioDialItemValidator* m_validator;

private:
    void init();

    QString m_shownText; // the value's text as the box last showed it
    // The value as last reported, the knob's position and the value held at the press, and the
    // value held at the press or last sent since.
    double m_switcherValue = std::numeric_limits<double>::quiet_NaN();
    int m_pressPosition = -1;
    double m_pressValue = 0;
    double m_sentValue = 0;
};

class VeltrixAudioLinearDialItem : public VeltrixAudioDialItem {
    Q_OBJECT
public:
    VeltrixAudioLinearDialItem(int size, int colour, QWidget* parent = nullptr, bool bipolar = false);

protected:
    void initialiseConversion() override;
};

class VeltrixAudioExponentialDialItem : public VeltrixAudioDialItem {
    Q_OBJECT
public:
    VeltrixAudioExponentialDialItem(int size, int colour, QWidget* parent = nullptr, bool bipolar = false);

protected:
    void initialiseConversion() override;
};

// -100 dB to +6 dB on a fixed scale (minus infinity at the bottom); also accepts "-inf".
class VeltrixAudioInputGainDial : public VeltrixAudioDialItem {
    Q_OBJECT
public:
    VeltrixAudioInputGainDial(int size, int colour, QWidget* parent = nullptr, bool bipolar = false);

public slots:
    void setRange(double min, double max, double value) override;
    void setRange(double min, double max) override;

protected:
    void initialiseConversion() override;
};

class VeltrixAudioDialWithTicks : public QWidget {
    Q_OBJECT
public:
    VeltrixAudioDialWithTicks(int size, int colour, QWidget* parent = nullptr);

    VeltrixAudioDial& knob() { return m_knob; }

    // Written by the owner after construction.
    int tickCount = 0;
    int firstLabel = 0;
    int labelStep = 1;

    // Where tick i's line ends and its label's rectangle lie (widget coordinates).
    QLine tickLine(int i) const;
    QRect labelRect(int i) const;

signals:
    void sliderMoved(int position);
    void sliderPressed();
    void sliderReleased();

protected:
    virtual void displayTicks(QPainter& painter);
    void paintEvent(QPaintEvent* event) override;

private:
    double tickAngle(int i) const;
    VeltrixAudioDial m_knob;
};
