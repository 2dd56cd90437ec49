/*
 * Turns slider gestures and typed text into gainChanged. The moves, releases and accepted entries
 * first write the entry through setFaderValueText, which records the fixed-up text in m_shownText;
 * onFaderTextChanged compares against that record to tell an edit from a mere loss of focus.
 * setUpControls has to run before these handlers, because the slider and entry pointers start out
 * null.
 */
#include "GainFaderBase.h"

#include "AudioGainText.h"
#include "ColourPalette.h"

#include <QLocale>
#include <QSignalBlocker>

GainFaderBase::GainFaderBase(QWidget* parent) : QWidget(parent) {}

// A fader that is a window of its own loses the focus while QWidget's destructor closes it: the
// entry's editingFinished must not reach the fader by then.
GainFaderBase::~GainFaderBase()
{
    if (m_gainEntry)
        disconnect(m_gainEntry, nullptr, this, nullptr);
}

void GainFaderBase::setUpControls(FloatSlider* slider, StyledLineEdit* entry, QValidator* validator,
                                  StyledLabel* peak, const QColor& released)
{
    m_gainSlider = slider;
    m_gainEntry = entry;
    m_gainValidator = validator;
    m_releasedColour = released;
    connect(slider, &FloatSlider::sliderMoved, this, &GainFaderBase::onFaderMoved);
    connect(slider, &FloatSlider::sliderPressed, this, &GainFaderBase::onFaderPressed);
    connect(slider, &FloatSlider::sliderReleased, this, &GainFaderBase::onFaderReleased);
    connect(entry, &QLineEdit::editingFinished, this, &GainFaderBase::onFaderTextChanged);
    connect(peak, &StyledLabel::onClicked, this, &GainFaderBase::onResetPeak);
}

QString GainFaderBase::fixedUp(const QString& text) const
{
    QString t = text;
    if (m_gainValidator)
        m_gainValidator->fixup(t);
    return t;
}

void GainFaderBase::setFaderValueText(const QString& text)
{
    // The record and the entry get the same fixed-up string; recording the raw text would make an
    // untouched entry look edited.
    m_shownText = fixedUp(text);
    m_gainEntry->setText(m_shownText);
}

void GainFaderBase::setEntryColour(const QColor& colour)
{
    QPalette p = m_gainEntry->palette();
    p.setColor(QPalette::Text, colour);
    m_gainEntry->setPalette(p);
}

void GainFaderBase::setVisible(bool visible)
{
    // Read before the base call, after which the change could no longer be seen. A repeated show
    // of a visible fader leaves the meter alone.
    const bool becomesVisible = visible && !isVisible();
    QWidget::setVisible(visible);
    if (becomesVisible)
        resetMeter();
}

void GainFaderBase::onFaderMoved(double value)
{
    // Six significant digits: -12.345678 is written as -12.3457, while the signal carries the
    // unrounded value.
    setFaderValueText(QLocale().toString(value, 'g', 6));
    emit gainChanged(value);
}

void GainFaderBase::onFaderPressed() { setEntryColour(ColourPalette::kDawnOrange); }

void GainFaderBase::onFaderReleased()
{
    setFaderValueText(QLocale().toString(m_gainSlider->value(), 'g', 6));
    setEntryColour(m_releasedColour);
    if (m_gainSlider->movedSincePress()) // a click that moved nothing sends nothing
        emit gainChanged(m_gainSlider->value());
}

void GainFaderBase::onFaderTextChanged()
{
    if (m_gainEntry->text() == m_shownText)
        return; // focus left an unchanged entry
    bool ok = false;
    AudioGain::read(m_gainEntry->text(), &ok);
    if (!ok) {
        m_gainEntry->setText(m_shownText); // no number: nothing is sent
        return;
    }
    // The gain is read back from the fixed-up text, so what is sent matches what is shown.
    setFaderValueText(m_gainEntry->text());
    const double gain = AudioGain::read(m_shownText);
    {
        // Keeps the slider from signalling this move, so the typed gain goes out once, below.
        const QSignalBlocker blocker(m_gainSlider);
        m_gainSlider->setValue(gain, true);
    }
    emit gainChanged(gain);
}

void GainFaderBase::onResetPeak() { emit resetPeak(); }
