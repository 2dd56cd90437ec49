/*
 * Keeps one number in step between a slider, a text field and a reset button. The composite frame
 * holds the number as m_realValue, and the slider, the finished edit, the reset button and
 * setRealValue each limit it to the range, refresh the other controls and end in announce. Writes
 * from code to the slider or field are made with that widget's signals blocked, so one change does
 * not come back as a second. The field corrects its own text before it reports the end of an edit.
 * Decimal places should be set before the minimum and maximum, which are converted to slider steps
 * with them.
 */
#include "KavoSettingsSlider.h"

#include "CardButtons.h"
#include "CommonGui.h"
#include "SetupColourPalette.h"

#include <QDoubleValidator>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QVariant>
#include <QWheelEvent>

#include <cmath>

namespace {

using P = ColourPalette;

// Pads or rounds to exactly the given decimals, so 5 with two decimals reads "5.00". The %1 marker
// formats with a point whatever the locale, which the parsing of the field's text relies on.
QString fixed(double value, int decimals)
{
    return QStringLiteral("%1").arg(value, 0, 'f', decimals);
}

} // namespace

// ---- slider -----------------------------------------------------------------------------------

KavoSettingsSlider::KavoSettingsSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setStyleSheet(styleSheetText());
    setFixedSize(200, 24);
    setFocusPolicy(Qt::ClickFocus);
}

QString KavoSettingsSlider::styleSheetText()
{
    static const QString kStyleSheet = QStringLiteral(
        "QSlider::groove:horizontal { border: none; height: 25px; background: none; margin-top: -10px; "
        "margin-bottom: -12px; }"
        "QSlider::handle:horizontal { image: url(:/Radio); }"
        "QSlider::handle:horizontal:hover { image: url(:/Radio_Hover); }"
        "QSlider::handle:horizontal::disabled { image: url(:/Radio_Disabled); }"
        "QSlider::handle:horizontal:hover::disabled { image: url(:/Radio_Disabled); }"
        "QSlider::sub-page:horizontal { background: %1; }"
        "QSlider::sub-page:horizontal::disabled { background: %2; }"
        "QSlider::add-page:horizontal { background: %2; }"
        "QSlider::sub-page:horizontal:disabled { background: %3; }"
        "QSlider::add-page:horizontal:disabled { background: %3; }");
    // Each arg call fills every occurrence of the lowest marker still left, so the order of the
    // three colours matters and a marker used twice needs only one call.
    return kStyleSheet.arg(P::toHtmlQString(P::kSmokeGray))
        .arg(P::toHtmlQString(P::kBonesGray))
        .arg(P::toHtmlQString(P::kMilkGray));
}

// The slider takes focus by click only, so a wheel turn over an unclicked slider changes nothing.
// Ignoring the event passes it on to the parent, where a scrollable page can use it.
void KavoSettingsSlider::wheelEvent(QWheelEvent* event)
{
    if (hasFocus())
        QAbstractSlider::wheelEvent(event);
    else
        event->ignore();
}

void KavoSettingsSlider::keyPressEvent(QKeyEvent* event)
{
    if (hasFocus())
        QAbstractSlider::keyPressEvent(event);
    else
        event->ignore();
}

// ---- unit label -------------------------------------------------------------------------------

KavoSettingsSliderLabel::KavoSettingsSliderLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    build();
}

KavoSettingsSliderLabel::KavoSettingsSliderLabel(QWidget* parent) : QLabel(parent)
{
    build();
}

void KavoSettingsSliderLabel::build()
{
    setTextFormat(Qt::PlainText);
    QPalette colours = palette();
    // The colour for all states goes in first and the fainter disabled one after it; the other way
    // round, the disabled colour would be overwritten.
    colours.setBrush(QPalette::All, QPalette::WindowText, P::kRaincloudGray);
    QColor faint = P::kRaincloudGray;
    faint.setAlpha(P::kDisabledAlpha);
    colours.setBrush(QPalette::Disabled, QPalette::WindowText, faint);
    setPalette(colours);
    setFont(CommonGui::font(CommonGui::Regular12));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFixedHeight(24);
}

// ---- value field ------------------------------------------------------------------------------

KavoSettingsSliderLineEdit::KavoSettingsSliderLineEdit(QSlider* slider, QWidget* parent)
    : KavoSettingsLineEdit(parent), m_slider(slider)
{
    setFixedSize(55, 24);
    setStatusIconEnabled(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

// Changes the text without textChanged reaching listeners. QLineEdit::setText also clears the
// modified flag that valueBeingTyped reads.
void KavoSettingsSliderLineEdit::setTextQuietly(const QString& text)
{
    const QSignalBlocker blocker(this);
    setText(text);
}

// Makes the text acceptable before QLineEdit handles the end of the edit, since it emits
// editingFinished only for text its validator accepts. Range and decimals come from the validator
// the composite installs; without one, only text that is no number is replaced.
void KavoSettingsSliderLineEdit::userDoneEdit()
{
    const auto* range = qobject_cast<const QDoubleValidator*>(validator());
    const int decimals = range ? range->decimals() : 0;
    const QString typed = text().trimmed();
    bool number = false;
    typed.toFloat(&number);
    // Empty or unreadable text goes back to the slider's current value.
    if ((!number || typed == QLatin1String(".") || typed == QLatin1String("-")) && m_slider)
        setTextQuietly(fixed(CommonGui::fromFixedPoint(m_slider->value(), decimals), decimals));
    if (!range)
        return;
    bool ok = false;
    double value = static_cast<double>(text().toFloat(&ok));
    if (!ok || !std::isfinite(value))
        value = 0.0;
    // With a top of 100 and one decimal, "250" becomes "100.0".
    if (value > range->top())
        setTextQuietly(fixed(range->top(), decimals));
    if (value < range->bottom())
        setTextQuietly(fixed(range->bottom(), decimals));
}

void KavoSettingsSliderLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        userDoneEdit();
    KavoSettingsLineEdit::keyPressEvent(event);
}

void KavoSettingsSliderLineEdit::focusOutEvent(QFocusEvent* event)
{
    // Must come before the base handler, which can report the edit as finished and have the text
    // read.
    userDoneEdit();
    KavoSettingsLineEdit::focusOutEvent(event);
}

// ---- composite --------------------------------------------------------------------------------

KavoSettingsSliderWithEditableValue::KavoSettingsSliderWithEditableValue(QWidget* parent)
    : QFrame(parent), m_slider(new KavoSettingsSlider(this)), m_valueEdit(new KavoSettingsSliderLineEdit(m_slider, this)),
      m_unitLabel(new KavoSettingsSliderLabel(this)), m_defaultButton(nullptr)
{
    connect(m_slider, &QSlider::valueChanged, this, &KavoSettingsSliderWithEditableValue::onSliderValueChanged);
    connect(m_slider, &QSlider::actionTriggered, this, &KavoSettingsSliderWithEditableValue::actionTriggered);
    m_valueEdit->move(210, 0);
    connect(m_valueEdit, &QLineEdit::editingFinished, this, &KavoSettingsSliderWithEditableValue::onEditableValueChanged);
    m_unitLabel->move(270, 0);
    m_unitLabel->hide();

    const QPixmap faint = CommonGui::createTransparentIcon(QStringLiteral(":/Refresh"), CommonGui::Opacity40);
    m_defaultButton = new FlatImageButton(faint, this);
    m_defaultButton->setHoverImage(QStringLiteral(":/Refresh"));
    m_defaultButton->setCheckedImage(QStringLiteral(":/Refresh"));
    m_defaultButton->move(356 - faint.width(), 0);
    connect(m_defaultButton, &QAbstractButton::clicked, this, &KavoSettingsSliderWithEditableValue::onDefaultClicked);
    m_defaultButton->setVisible(m_defaultEnabled);
    setFixedHeight(24);
    resize(356, 24);

    // The text correction and the slider work before the range setters run.
    installValidator();
    {
        // Setting the range can move the slider, and an unblocked signal would replace the initial
        // m_realValue and announce a change during construction.
        const QSignalBlocker blocker(m_slider);
        m_slider->setRange(CommonGui::toFixedPoint(m_minimum, m_decimalPlaces),
                           CommonGui::toFixedPoint(m_maximum, m_decimalPlaces));
    }
    updateLabelText();
}

// A fresh validator is built whenever a bound or the decimals change. The field gets the new one
// before the old one is deleted, so it does not hold a dangling pointer in between.
void KavoSettingsSliderWithEditableValue::installValidator()
{
    QDoubleValidator* previous = m_validator;
    m_validator = new QDoubleValidator(m_minimum, m_maximum, m_decimalPlaces, this);
    m_validator->setNotation(QDoubleValidator::StandardNotation);
    m_valueEdit->setValidator(m_validator);
    delete previous;
}

// The new bound is stored before the slider moves, because a slider below it jumps up and signals,
// and onSliderValueChanged then clamps with m_minimum. With the value at 0, setMinimum(5)
// therefore sets it to 5 and announces it.
void KavoSettingsSliderWithEditableValue::setMinimum(double minimum)
{
    m_minimum = minimum;
    installValidator();
    m_slider->setMinimum(CommonGui::toFixedPoint(minimum, m_decimalPlaces));
}

void KavoSettingsSliderWithEditableValue::setMaximum(double maximum)
{
    m_maximum = maximum;
    installValidator();
    m_slider->setMaximum(CommonGui::toFixedPoint(maximum, m_decimalPlaces));
}

// Replaces the validator only: the slider's range and position and the shown text keep the old
// scale until they are set again.
void KavoSettingsSliderWithEditableValue::setDecimalPlaces(int places)
{
    m_decimalPlaces = places;
    installValidator();
}

void KavoSettingsSliderWithEditableValue::setLabel(const QString& text)
{
    m_unitLabel->setText(text);
    m_unitLabel->setFixedWidth(m_unitLabel->fontMetrics().horizontalAdvance(text));
    m_unitLabel->setVisible(!text.isEmpty());
}

int KavoSettingsSliderWithEditableValue::getLabelWidth() const { return m_unitLabel->width(); }

void KavoSettingsSliderWithEditableValue::setDefaultEnabled(bool enabled)
{
    m_defaultEnabled = enabled;
    m_defaultButton->setVisible(enabled);
}

// Stored as given; the range is applied when the button is clicked, so this may be called before
// the bounds are set.
void KavoSettingsSliderWithEditableValue::setDefaultValue(double value) { m_defaultValue = value; }

double KavoSettingsSliderWithEditableValue::clamped(double candidate) const
{
    if (candidate < m_minimum)
        return m_minimum;
    if (candidate > m_maximum)
        return m_maximum;
    return candidate;
}

// Emits the overload with the value first, then the bare one, so a listener connected to both
// hears each change twice. m_realValue must be final by then.
void KavoSettingsSliderWithEditableValue::announce()
{
    emit valueChanged(m_realValue);
    emit valueChanged();
}

// Announces even when the value is unchanged. The value keeps its full precision: 2.34 with one
// decimal shows as "2.3" but stays 2.34 in m_realValue.
void KavoSettingsSliderWithEditableValue::setRealValue(double value)
{
    m_realValue = clamped(value);
    // A value typed into the field and not yet finished is the hand's: it stays, and goes out
    // when the edit ends.
    if (!valueBeingTyped())
        updateLabelText();
    updateSliderPos();
    announce();
}

// Focus alone is not enough: the modified flag is set by typing and cleared when code writes the
// text, so this turns false once a finished edit has been written back.
bool KavoSettingsSliderWithEditableValue::valueBeingTyped() const
{
    return m_valueEdit->hasFocus() && m_valueEdit->isModified();
}

// Runs for moves by hand and for range changes that push the slider, not for updateSliderPos. It
// overwrites the field even while something is being typed.
void KavoSettingsSliderWithEditableValue::onSliderValueChanged(int position)
{
    m_realValue = clamped(CommonGui::fromFixedPoint(position, m_decimalPlaces));
    updateLabelText();
    announce();
}

void KavoSettingsSliderWithEditableValue::onEditableValueChanged()
{
    // The value kept is the one the slider can hold ("5.5" with no decimals is 6), and the
    // field shows it, so what is shown is what is sent.
    const double typed = clamped(QVariant(m_valueEdit->text()).toDouble());
    // Rounding to a slider step can cross a bound, hence the second clamp: with a maximum of 5.5
    // and no decimals, 5.5 rounds to 6 and comes back to 5.5.
    const double value = clamped(CommonGui::fromFixedPoint(CommonGui::toFixedPoint(typed, m_decimalPlaces), m_decimalPlaces));
    // Written before the early return, so an equal value typed in another form, such as "5" for
    // "5.00", is still tidied.
    updateLabelTextFor(value);
    // The field reports the end of an edit on Return and again when it loses focus.
    if (value == m_realValue && m_slider->value() == CommonGui::toFixedPoint(value, m_decimalPlaces))
        return;
    m_realValue = value;
    updateSliderPos();
    announce();
}

void KavoSettingsSliderWithEditableValue::onDefaultClicked()
{
    m_realValue = clamped(m_defaultValue);
    updateLabelText();
    updateSliderPos();
    announce();
}

void KavoSettingsSliderWithEditableValue::updateLabelText()
{
    updateLabelTextFor(m_realValue);
}

void KavoSettingsSliderWithEditableValue::updateLabelTextFor(double value)
{
    const QSignalBlocker blocker(m_valueEdit);
    m_valueEdit->setText(fixed(value, m_decimalPlaces));
}

void KavoSettingsSliderWithEditableValue::updateSliderPos()
{
    // Without the blocker, onSliderValueChanged would replace m_realValue with the slider's
    // rounded value and announce it an extra time.
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(CommonGui::toFixedPoint(m_realValue, m_decimalPlaces));
}

bool KavoSettingsSliderWithEditableValue::isSliderDown() const { return m_slider->isSliderDown(); }

void KavoSettingsSliderWithEditableValue::setSliderEnabled(bool enabled)
{
    m_slider->setEnabled(enabled);
    m_valueEdit->setEnabled(enabled);
    m_defaultEnabled = m_defaultEnabled && enabled;
    m_defaultButton->setVisible(m_defaultEnabled);
}

// Looks only at states set inside this frame, so the answer stays true while a parent page is
// disabled as a whole.
bool KavoSettingsSliderWithEditableValue::sliderEnabled() const
{
    return m_slider->isEnabledTo(this) && m_valueEdit->isEnabledTo(this);
}

void KavoSettingsSliderWithEditableValue::setStatusIconEnabled(bool enabled) { m_valueEdit->setStatusIconEnabled(enabled); }

void KavoSettingsSliderWithEditableValue::setValueDisplayVisible(bool visible)
{
    m_valueEdit->setVisible(visible);
    m_unitLabel->setVisible(visible);
}

// Sends only the bare signal and leaves the value and the controls as they are.
void KavoSettingsSliderWithEditableValue::notifyValueChanged() { emit valueChanged(); }
