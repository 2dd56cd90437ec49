/*
 * Keeps integer sliders in step with the text that shows their scaled value, and lets one slider
 * row drive another. In the row with an editable value, realValue() reads the text, while the
 * slider holds the matching fixed-point position. A slider move, a finished edit and
 * setRealValue() each record the previous value, bring text and slider into line without their
 * signals, then emit valueChanged(double) followed by valueChanged(). SliderLink listens to the
 * first of these and sets the other row under blocked signals, so a move does not echo back.
 * Limits become slider positions with the decimals in force at that moment, so decimals have to be
 * set before the limits.
 */
#include "SettingsSliders.h"

#include "CardButtons.h"
#include "CommonGui.h"
#include "HighDpiPixmap.h"
#include "SetupColourPalette.h"
#include "TightLayouts.h"

#include <QDoubleValidator>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <cmath>

namespace {

using P = ColourPalette;

QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

// The edit's own signals are blocked, so text set by the program is not reported to listeners as
// if the user had typed it.
void setTextQuietly(QLineEdit* edit, const QString& text)
{
    const QSignalBlocker block(edit); // restores the earlier blocking state
    edit->setText(text);
}

} // namespace

SettingsSlider::SettingsSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    static const QString kStyleSheet = QStringLiteral(
        "QSlider::groove:horizontal { border: none; height: 22px; background: none; margin-top: -9px; margin-bottom: "
        "-10px; }QSlider::handle:horizontal { image: url(:/Radio); }QSlider::handle:horizontal:hover { image: "
        "url(:/Radio_Hover); }QSlider::handle:horizontal::disabled { image: url(:/Radio_Disabled); "
        "}QSlider::handle:horizontal:hover::disabled { image: url(:/Radio_Disabled); }QSlider::sub-page:horizontal { "
        "background: %1; }QSlider::sub-page:horizontal::disabled { background: %2; }QSlider::add-page:horizontal { "
        "background: %2; }QSlider::sub-page:horizontal:disabled { background: %3; "
        "}QSlider::add-page:horizontal:disabled { background: %3; }");
    // %1 colours the groove on the filled side of the handle, %2 the rest, and %3 both sides while
    // the slider is disabled.
    setStyleSheet(kStyleSheet.arg(P::toHtmlQString(P::kSmokeGray), P::toHtmlQString(P::kBonesGray),
                                  P::toHtmlQString(P::kMilkGray)));
    setFixedSize(260, 30);
    // Focus comes only by clicking, not by Tab or the wheel. The wheel and key handlers below rely
    // on this to tell a chosen slider from one that merely lies under the pointer.
    setFocusPolicy(Qt::ClickFocus);
}

void SettingsSlider::setMinMax(int min, int max)
{
    // setRange also pulls the current position into the new range and emits valueChanged if it
    // moved, so a line edit built on this slider is refreshed before its own limits change.
    setRange(min, max);
    if (lineEdit)
        lineEdit->setMinMax(min, max);
}

void SettingsSlider::enableSliderAndLineEdit(bool enabled)
{
    setEnabled(enabled);
    if (lineEdit)
        lineEdit->setEnabled(enabled);
}

void SettingsSlider::setDecPlaces(int decimals)
{
    if (lineEdit)
        lineEdit->setDecimals(decimals);
}

void SettingsSlider::setDivider(float divider)
{
    if (lineEdit)
        lineEdit->setDivider(divider);
}

void SettingsSlider::setUnits(QString units)
{
    if (unitsLabel)
        unitsLabel->setText(units);
}

// Without focus the event is ignored, which hands it to the parent widget. Scrolling a page with
// the pointer over a slider therefore scrolls the page and leaves the setting alone.
void SettingsSlider::wheelEvent(QWheelEvent* event)
{
    if (hasFocus())
        QSlider::wheelEvent(event);
    else
        event->ignore();
}

void SettingsSlider::keyPressEvent(QKeyEvent* event)
{
    if (hasFocus())
        QSlider::keyPressEvent(event);
    else
        event->ignore();
}

SettingsSliderLabel::SettingsSliderLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    QPalette p = palette();
    // setColor without a group writes every colour group, so the fainter disabled colour has to be
    // set after it or it would be overwritten.
    p.setColor(QPalette::WindowText, P::kRaincloudGray);
    QColor disabled = P::kRaincloudGray;
    disabled.setAlpha(100);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    setPalette(p);
    setFont(CommonGui::font(CommonGui::Regular12));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFixedHeight(25);
}

SettingsSliderLabel::SettingsSliderLabel(QWidget* parent) : SettingsSliderLabel(QString(), parent) {}

SettingsSliderValue::SettingsSliderValue(const QString& format, QSlider* slider, QWidget* parent, int decimals,
                                         float divider)
    : SettingsSliderLabel(parent), m_format(format), m_decimals(decimals), m_divider(divider)
{
    // The slider may be null here, and the label then stays empty until setDisplaySlider() is
    // called. That method itself needs a real slider.
    if (slider)
        setDisplaySlider(slider, format);
}

SettingsSliderValue::SettingsSliderValue(QWidget* parent) : SettingsSliderLabel(parent) {}

void SettingsSliderValue::setDisplaySlider(QSlider* slider, const QString& format)
{
    m_slider = slider;
    m_format = format;
    connect(slider, &QSlider::valueChanged, this, &SettingsSliderValue::onValueChanged);
    // The connection only reports later moves, so the present position is shown by hand once.
    onValueChanged(slider->value());
}

void SettingsSliderValue::onValueChanged(int position)
{
    // The divider counts only when decimals are shown. Position 250 with divider 100 and 2
    // decimals reads 2.50, but with 0 decimals it reads 250.
    if (m_decimals != 0)
        setText(m_format.arg(fixed(position / m_divider, m_decimals)));
    else
        setText(m_format.arg(position));
}

SettingsSliderLineEdit::SettingsSliderLineEdit(QAbstractSlider* slider, QWidget* parent, double minimum, double maximum,
                                               int decimals, float divider)
    : QLineEdit(parent),
      m_slider(slider),
      m_minimum(minimum),
      m_maximum(maximum),
      m_decimals(decimals),
      m_divider(divider),
      m_validator(new QDoubleValidator(minimum, maximum, decimals, this))
{
    m_validator->setNotation(QDoubleValidator::StandardNotation);
    setValidator(m_validator);
    setFrame(false);
    // The style sheet draws its own border on focus, so the native macOS focus ring is switched
    // off.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(CommonGui::font(CommonGui::Semibold13));
    setFixedSize(45, 25);
    setStyleSheet(QStringLiteral("QLineEdit { border: 1px white; border-radius: 4px; color: %1; background-color: %2; "
                                 "padding-bottom: 2px; padding-left: 6px; margin-left: 1px; }QLineEdit:focus { border: "
                                 "1px solid %3; background-color: %4; margin-left: 0px; }QLineEdit:disabled { color: "
                                 "%5; background-color: %6; margin-left: 1px; }")
                      .arg(P::toHtmlQString(P::kRaincloudGray), P::toHtmlQString(P::kMilkGray, 150),
                           P::toHtmlQString(P::kAccentColour), P::toHtmlQString(P::kAccentColour, 30),
                           P::toHtmlQString(P::kRaincloudGray, 100), P::toHtmlQString(P::kMilkGray, 100)));
    connect(this, &QLineEdit::returnPressed, this, &SettingsSliderLineEdit::onReturnPressed);
    connect(slider, &QAbstractSlider::valueChanged, this, &SettingsSliderLineEdit::onValueChanged);
    onValueChanged(slider->value());
}

// Moving the focus on ends the edit: the field gets a focus-out event, which runs userDoneEdit()
// once more on text that has already been handled.
void SettingsSliderLineEdit::onReturnPressed() { focusNextPrevChild(true); }

void SettingsSliderLineEdit::onValueChanged(int position)
{
    if (m_decimals != 0)
        setText(tr("%1").arg(fixed(position / m_divider, m_decimals)));
    else
        setText(tr("%1").arg(position));
}

// Runs when Return or Enter is pressed and when the field loses focus. Typing alone never moves
// the slider; it follows here, once the text passes the validator.
void SettingsSliderLineEdit::userDoneEdit()
{
    // An empty field or a lone point is no number, so the slider's position, which still holds the
    // last accepted value, is shown again.
    if (text().isEmpty() || text() == QLatin1String("."))
        onValueChanged(m_slider->value());
    const float v = text().toFloat();
    if (v > m_maximum)
        setText(QString::number(int(std::trunc(m_maximum) * m_divider)));
    else if (v < m_minimum)
        setText(QString::number(int(std::trunc(m_minimum) * m_divider)));
    QString t = text();
    int pos = 0;
    // Text the validator does not accept leaves the slider where it is. With divider 10, an
    // accepted 1.5 becomes position 15. If the position changes, valueChanged leads back to
    // onValueChanged(), which rewrites the text in the standard format.
    if (m_validator->validate(t, pos) == QValidator::Acceptable)
        m_slider->setValue(int(t.toFloat() * m_divider));
}

void SettingsSliderLineEdit::keyPressEvent(QKeyEvent* event)
{
    // This has to come before the base handler, because QLineEdit emits returnPressed only for
    // acceptable text. An emptied field is thus refilled first and the focus can move on.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        userDoneEdit();
    QLineEdit::keyPressEvent(event);
}

void SettingsSliderLineEdit::focusOutEvent(QFocusEvent* event)
{
    userDoneEdit();
    QLineEdit::focusOutEvent(event);
}

void SettingsSliderLineEdit::setMinMax(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_validator->setRange(minimum, maximum, m_validator->decimals());
}

void SettingsSliderLineEdit::setDecimals(int decimals)
{
    m_decimals = decimals;
    m_validator->setDecimals(decimals);
    // The slider did not move, so no signal arrives; the text is rebuilt by hand to show the new
    // number of decimals.
    onValueChanged(m_slider->value());
}

SettingsSliderWithEditableValue::SettingsSliderLineEdit::SettingsSliderLineEdit(QSlider* slider, QWidget* parent)
    : SettingsLineEdit(ColourPalette::kAccentColour, parent), m_slider(slider)
{
    setStatusIconEnabled(false);
    setFixedSize(55, 28);
}

// Turns unfinished or out-of-range text into a valid number before the base class judges it. With
// the starting range of 0 to 100 and 2 decimals, 250 becomes 100.00, and an empty field goes back
// to the value of the slider, which has not moved during typing. Without a double validator only
// the unfinished texts are replaced, with 2 decimals.
void SettingsSliderWithEditableValue::SettingsSliderLineEdit::repair()
{
    const auto* v = qobject_cast<const QDoubleValidator*>(validator());
    const int decimals = v ? v->decimals() : 2;
    // The corrections stay silent; listeners learn of the final text through editingFinished,
    // which the base handlers emit afterwards.
    const QSignalBlocker block(this);
    if (text().isEmpty() || text() == QLatin1String(".") || text() == QLatin1String("-"))
        setText(fixed(CommonGui::fromFixedPoint(m_slider->value(), decimals), decimals));
    if (!v)
        return;
    const float value = text().toFloat();
    if (value > v->top())
        setText(fixed(v->top(), decimals));
    else if (value < v->bottom())
        setText(fixed(v->bottom(), decimals));
}

void SettingsSliderWithEditableValue::SettingsSliderLineEdit::keyPressEvent(QKeyEvent* event)
{
    // QLineEdit holds back editingFinished while the text is not acceptable, so repairing after
    // the base call would lose the edit. The same order matters in focusOutEvent().
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        repair();
    SettingsLineEdit::keyPressEvent(event);
}

void SettingsSliderWithEditableValue::SettingsSliderLineEdit::focusOutEvent(QFocusEvent* event)
{
    repair();
    SettingsLineEdit::focusOutEvent(event);
}

SettingsSliderWithEditableValue::SettingsSliderWithEditableValue(QWidget* parent)
    : QFrame(parent),
      m_slider(new SettingsSlider(this)),
      m_lineEdit(new SettingsSliderLineEdit(m_slider, this)),
      m_validator(new QDoubleValidator(0.0, 100.0, 2, this)),
      m_label(new SettingsSliderLabel(this)),
      m_defaultButton(nullptr),
      m_labelFrame(new QWidget(this)),
      m_defaultFrame(new QWidget(this))
{
    auto* layout = new TightHBoxLayout(this);
    layout->addWidget(m_slider);
    layout->addSpacing(12);
    layout->addWidget(m_lineEdit);
    auto* labelLayout = new TightHBoxLayout(m_labelFrame);
    // The gap belongs to the frame, not to the row's layout, so hiding the frame removes the gap
    // together with the label. The default button's frame works the same way.
    labelLayout->addSpacing(6);
    m_label->setParent(m_labelFrame);
    labelLayout->addWidget(m_label);
    layout->addWidget(m_labelFrame, 0, Qt::AlignLeft);
    auto* defaultLayout = new TightHBoxLayout(m_defaultFrame);
    defaultLayout->addSpacing(30);
    const QPixmap refresh = GetHighDpiPixmapIfRequired(QStringLiteral(":/Refresh"));
    m_defaultButton = new FlatImageButton(CommonGui::createTransparentIcon(refresh, CommonGui::Opacity40), m_defaultFrame);
    m_defaultButton->setHoverImage(refresh);
    m_defaultButton->setCheckedImage(refresh);
    defaultLayout->addWidget(m_defaultButton);
    layout->addWidget(m_defaultFrame);
    // repair() finds its limits and decimals through this validator, so later changes to the row's
    // range reach it without further calls.
    m_lineEdit->setValidator(m_validator);
    m_labelFrame->hide();
    m_defaultButton->setEnabled(false);
    m_defaultFrame->hide();
    setFixedHeight(35);
    connect(m_slider, &QSlider::valueChanged, this, &SettingsSliderWithEditableValue::onSliderValueChanged);
    connect(m_slider, &QSlider::actionTriggered, this, &SettingsSliderWithEditableValue::actionTriggered);
    // editingFinished is used rather than textChanged, so half-typed numbers never reach the
    // slider or the row's listeners.
    connect(m_lineEdit, &QLineEdit::editingFinished, this, &SettingsSliderWithEditableValue::onEditableValueChanged);
    connect(m_defaultButton, &QAbstractButton::clicked, this, &SettingsSliderWithEditableValue::onDefaultClicked);
}

// Has to run before the text is rewritten, because realValue() reads the old value from it. On the
// first call there is no old value, so the new one is stored and the first difference a relative
// link sees is zero.
void SettingsSliderWithEditableValue::remember(double firstValue)
{
    if (m_hasPreviousValue) {
        m_previousValue = realValue();
    } else {
        m_previousValue = firstValue;
        m_hasPreviousValue = true;
    }
}

void SettingsSliderWithEditableValue::updatePreviousValue(double value) { remember(value); }

void SettingsSliderWithEditableValue::showText(double value) { setTextQuietly(m_lineEdit, fixed(value, m_decimalPlaces)); }

void SettingsSliderWithEditableValue::placeSlider(double value)
{
    // With its signals on, the slider would call onSliderValueChanged(), which would record a
    // second previous value and emit the row's signals twice.
    const QSignalBlocker block(m_slider);
    m_slider->setValue(CommonGui::toFixedPoint(value, m_decimalPlaces));
}

void SettingsSliderWithEditableValue::onSliderValueChanged(int position)
{
    const double v = CommonGui::fromFixedPoint(position, m_decimalPlaces);
    remember(v);
    showText(v);
    // The link reacts to this signal and may set this row back to another value. Listeners of the
    // plain valueChanged() below run after that and read the corrected value.
    emit valueChanged(v);
    emit valueChanged();
}

// The text already holds the new number here, so remember() would record the wrong previous value.
// Taking it from the slider also makes a repeated editingFinished harmless to a relative link:
// typing 50 over 40 gives a difference of 10, and a second signal finds the slider at 50 and gives
// 0.
void SettingsSliderWithEditableValue::onEditableValueChanged()
{
    const double v = m_lineEdit->text().toDouble();
    // The previous value of a typed value is where the slider stood before the edit.
    const double before = CommonGui::fromFixedPoint(m_slider->value(), m_decimalPlaces);
    if (m_hasPreviousValue) {
        m_previousValue = before;
    } else {
        m_previousValue = v;
        m_hasPreviousValue = true;
    }
    placeSlider(v);
    emit valueChanged(v);
    emit valueChanged();
}

// Clamps the value to the row's limits and emits both signals even if nothing changed. The text is
// rounded, the signal is not: with 2 decimals, 33.337 is emitted as it is, but realValue() then
// returns 33.34.
void SettingsSliderWithEditableValue::setRealValue(double value)
{
    remember(value);
    if (value > m_maximum)
        value = m_maximum;
    else if (value < m_minimum)
        value = m_minimum;
    showText(value);
    placeSlider(value);
    emit valueChanged(value);
    emit valueChanged();
}

// Adds delta and stops at the limit. At 95 with a maximum of 100, a delta of 10 sets 100, stores 5
// in overflow and returns false; below the minimum the overflow is negative. On success overflow
// is not written, so the caller has to initialise it.
bool SettingsSliderWithEditableValue::incrementValue(double delta, double& overflow)
{
    const double x = realValue() + delta;
    if (x > m_maximum) {
        overflow = x - m_maximum;
        setRealValue(m_maximum);
        return false;
    }
    if (x < m_minimum) {
        overflow = x - m_minimum;
        setRealValue(m_minimum);
        return false;
    }
    setRealValue(x);
    return true;
}

void SettingsSliderWithEditableValue::setMinimum(double minimum)
{
    m_minimum = minimum;
    m_validator->setBottom(minimum);
    // If the slider stands below the new minimum, Qt moves it up and emits valueChanged, so
    // setting a limit can change the text and emit this row's signals. The same holds for the
    // maximum.
    m_slider->setMinimum(CommonGui::toFixedPoint(minimum, m_decimalPlaces));
}

void SettingsSliderWithEditableValue::setMaximum(double maximum)
{
    m_maximum = maximum;
    m_validator->setTop(maximum);
    m_slider->setMaximum(CommonGui::toFixedPoint(maximum, m_decimalPlaces));
}

// Does not convert slider limits or positions that are already set, nor the text shown, so it
// belongs before setMinimum(), setMaximum() and the first value.
void SettingsSliderWithEditableValue::setDecimalPlaces(int decimals)
{
    m_decimalPlaces = decimals;
    m_validator->setDecimals(decimals);
}

void SettingsSliderWithEditableValue::setLabel(const QString& text)
{
    // Plain text keeps characters that look like markup visible as they are.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(text);
    // The label is made exactly as wide as its text, because SliderLink::reposition() subtracts
    // this width to find where the label begins.
    m_label->setFixedWidth(QFontMetrics(m_label->font()).horizontalAdvance(text));
    m_labelFrame->setVisible(!text.isEmpty());
}

int SettingsSliderWithEditableValue::getLabelWidth() const { return m_label->width(); }

void SettingsSliderWithEditableValue::setDefaultEnabled(bool enabled)
{
    m_defaultEnabled = enabled;
    m_defaultButton->setEnabled(enabled);
    m_defaultFrame->setVisible(enabled);
}

void SettingsSliderWithEditableValue::onDefaultClicked()
{
    // The slider's signals stay on, so the click takes the same path as a drag and updates text
    // and listeners. If the slider already stands at the default, nothing is emitted.
    m_slider->setValue(CommonGui::toFixedPoint(m_defaultValue, m_decimalPlaces));
}

void SettingsSliderWithEditableValue::setSliderEnabled(bool enabled)
{
    m_slider->setEnabled(enabled);
    m_lineEdit->setEnabled(enabled);
    setDefaultEnabled(enabled && m_defaultEnabled);
}

// isEnabled() also takes the parents into account, so a row inside a disabled page reports false.
bool SettingsSliderWithEditableValue::sliderEnabled() const { return m_slider->isEnabled() && m_lineEdit->isEnabled(); }

void SettingsSliderWithEditableValue::setValueDisplayVisible(bool visible)
{
    m_lineEdit->setVisible(visible);
    m_labelFrame->setVisible(visible);
}

void SettingsSliderWithEditableValue::setStatusIconEnabled(bool enabled) { m_lineEdit->setStatusIconEnabled(enabled); }
void SettingsSliderWithEditableValue::setMaxLength(int length) { m_lineEdit->setMaxLength(length); }
// Reads whatever is in the field at this moment, including a number still being typed. Text that
// is no number gives 0.
double SettingsSliderWithEditableValue::realValue() const { return m_lineEdit->text().toDouble(); }

LinkBar::LinkBar(int isBottom, QWidget* parent) : QWidget(parent), m_isBottom(isBottom) { setFixedWidth(26); }

void LinkBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QPen(isEnabled() ? P::kRaincloudGray : P::kBonesGray, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The upright stands 7 pixels from the right edge, at x = 19 for the fixed width of 26. The
    // horizontal arm runs from the left edge to it, at the bottom or top end of the bar.
    const int x = width() - 7;
    const int bottom = height() - 2;
    p.drawLine(x, 1, x, bottom);
    if (m_isBottom)
        p.drawLine(0, bottom, x, bottom);
    else
        p.drawLine(0, 1, x, 1);
}

SliderLinkBase::SliderLinkBase(QWidget* parent)
    : QFrame(parent),
      m_linkButton(new FlatImageButton(this)),
      m_topBar(new LinkBar(0, this)),
      m_bottomBar(new LinkBar(1, this)),
      m_link(QStringLiteral(":/Link")),
      m_unlink(QStringLiteral(":/Unlink")),
      m_linkDisabled(QStringLiteral(":/Link_Disabled")),
      m_unlinkDisabled(QStringLiteral(":/Unlink_Disabled"))
{
    auto* layout = new TightVBoxLayout(this);
    layout->addWidget(m_topBar);
    layout->addWidget(m_linkButton, 0, Qt::AlignRight);
    layout->addWidget(m_bottomBar);
    m_linkButton->setImage(m_unlink);
    m_linkButton->setCheckedImage(m_link);
    m_linkButton->setDisabledImage(m_unlinkDisabled);
    m_linkButton->setCheckable(true);
    connect(m_linkButton, &QAbstractButton::clicked, this, &SliderLinkBase::onLinkButtonClicked);
    // Puts button and state in step at the start. Inside this constructor the call reaches this
    // class's version, not an override, and the signal has no listener yet.
    onLinkButtonClicked(false);
}

void SliderLinkBase::onLinkButtonClicked(bool linked)
{
    m_linked = linked;
    m_linkButton->setDisabledImage(linked ? m_linkDisabled : m_unlinkDisabled);
    // setChecked() does not emit clicked, so this does not call the method again. It is needed for
    // setIsLinked(), where no click has changed the button.
    m_linkButton->setChecked(linked);
    m_topBar->update();
    m_bottomBar->update();
    update();
    emit onSliderLinkClicked(linked);
}

// Sizes the bracket from the length of one bar. A negative length, from rows closer together than
// the icon is high, becomes 0, so the icon still fits.
void SliderLinkBase::applyHeight(int m)
{
    m = qMax(0, m);
    m_topBar->setFixedHeight(m + 2);
    m_bottomBar->setFixedHeight(m + 2);
    setFixedSize(26, 2 * m + m_link.height() + 4);
}

// The icon's height is taken off and the rest shared by the two bars. With a height of 100 and an
// icon of 20, each bar gets 40 plus 2 pixels and the whole link is 104 high.
void SliderLinkBase::updateHeight(int height) { applyHeight((height - m_link.height()) / 2); }

SliderLink::SliderLink(SettingsSliderWithEditableValue* a, SettingsSliderWithEditableValue* b, Type type, QWidget* parent)
    : SliderLinkBase(parent),
      m_a(a),
      m_b(b),
      m_aGuard(a),
      m_bGuard(b),
      m_aParent(a->parent()),
      m_bParent(b->parent()),
      m_type(type)
{
    connect(a, qOverload<double>(&SettingsSliderWithEditableValue::valueChanged), this, &SliderLink::onSliderAValueChanged);
    connect(b, qOverload<double>(&SettingsSliderWithEditableValue::valueChanged), this, &SliderLink::onSliderBValueChanged);
    connect(this, &SliderLinkBase::onSliderLinkClicked, this, &SliderLink::onSliderLinkChanged);
    // The same widget may appear several times in this list, for instance as parent of both
    // sliders. Qt keeps one entry per filter object, so each event still arrives once.
    for (QObject* watched : {static_cast<QObject*>(a), static_cast<QObject*>(a->parent()), static_cast<QObject*>(b),
                             static_cast<QObject*>(b->parent()), static_cast<QObject*>(parent)})
        if (watched)
            watched->installEventFilter(this);
}

bool SliderLink::eventFilter(QObject* object, QEvent* event)
{
    // The watched parents can outlive the sliders and go on sending events, so this check comes
    // before the sliders are used.
    if (!slidersAlive())
        return SliderLinkBase::eventFilter(object, event);
    const bool slider = object == m_aGuard.data() || object == m_bGuard.data();
    const bool sliderParent = object == m_aParent.data() || object == m_bParent.data();
    if ((slider && event->type() == QEvent::Resize) ||
        (object == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))) {
        reposition();
        update();
    } else if ((slider || sliderParent) && event->type() == QEvent::ShowToParent) {
        reposition();
        show();
    } else if ((slider || sliderParent) && event->type() == QEvent::HideToParent) {
        hide();
    }
    // The events are only observed; the base filter returns false, so the watched widget still
    // handles them.
    return SliderLinkBase::eventFilter(object, event);
}

void SliderLink::reposition()
{
    QWidget* area = parentWidget();
    // isVisibleTo() asks whether a slider would be seen once the area is shown, so the link can be
    // placed before the page appears. mapTo() needs the area to be an ancestor of both sliders.
    if (!area || !slidersAlive() || !m_a->isVisibleTo(area) || !m_b->isVisibleTo(area))
        return;
    const QPoint a = m_a->mapTo(area, QPoint(m_a->width() - m_a->getLabelWidth(), m_a->height() / 2));
    const QPoint b = m_b->mapTo(area, QPoint(m_b->width() - m_b->getLabelWidth(), m_b->height() / 2));
    applyHeight((std::abs(b.y() - a.y()) - GetHighDpiPixmapIfRequired(QStringLiteral(":/Link")).height()) / 2);
    // The bracket hangs down from the first slider's centre line, so the first slider has to be
    // the upper one.
    move(a.x() + 32, a.y());
}

void SliderLink::onSliderLinkChanged(bool linked)
{
    // The two values at the moment of linking are the fixed points for proportional moves. Linking
    // moves neither slider, and unlinking leaves the old references unused.
    if (linked && slidersAlive()) {
        m_referenceA = m_a->realValue();
        m_referenceB = m_b->realValue();
    }
}

void SliderLink::onSliderAValueChanged(double value)
{
    if (isLinked() && slidersAlive())
        follow(m_a, m_b, m_referenceA, m_referenceB, value);
}

void SliderLink::onSliderBValueChanged(double value)
{
    if (isLinked() && slidersAlive())
        follow(m_b, m_a, m_referenceB, m_referenceA, value);
}

// Moves the follower to suit the mover's new value x, and sets the mover back when the follower
// cannot go that far. Signals are blocked around each setRealValue(), or the other slot would run
// and the two rows would drive each other.
void SliderLink::follow(SettingsSliderWithEditableValue* mover, SettingsSliderWithEditableValue* follower,
                        double moverRef, double followerRef, double x)
{
    const double rf = follower->maximum() - follower->minimum();
    const double rm = mover->maximum() - mover->minimum();
    Type type = m_type;
    if (type == Proportional && (rf <= 0 || rm <= 0))
        type = Absolute; // an empty range cannot be scaled
    switch (type) {
    case Absolute:
        follower->blockSignals(true);
        follower->setRealValue(x);
        follower->blockSignals(false);
        break;
    case Relative: {
        const double d = x - mover->previousRealValue();
        double overflow = 0;
        follower->blockSignals(true);
        const bool fitted = follower->incrementValue(d, overflow);
        follower->blockSignals(false);
        if (!fitted) {
            mover->blockSignals(true);
            // Takes back the part the follower could not follow. If the mover goes from 40 to 50
            // while the follower stands at 95 of 100, the overflow is 5 and the mover ends at 45.
            mover->setRealValue(mover->previousRealValue() + (d - overflow));
            mover->blockSignals(false);
        }
        break;
    }
    case Proportional: {
        const double r = rm / rf;
        // hi and lo are the mover values at which the follower reaches its limits. With a mover
        // range of 100, a follower range of 50 and references 20 and 30, r is 2, hi is 60 and lo
        // is -40. Moving to 80 is cut to 60, and the follower gets 50 * 40 / 100 + 30 = 50.
        const double hi = (follower->maximum() - followerRef) * r + moverRef;
        const double lo = (follower->minimum() - followerRef) * r + moverRef;
        const double c = std::min(hi, std::max(lo, x));
        // Differences of 0.1 or less are left alone, so the rounding of the shown text does not
        // set the mover again.
        if (std::abs(mover->realValue() - c) > 0.1) {
            mover->blockSignals(true);
            mover->setRealValue(c);
            mover->blockSignals(false);
        }
        double v = rf * (c - moverRef) / rm + followerRef;
        v = std::min(follower->maximum(), std::max(follower->minimum(), v));
        follower->blockSignals(true);
        follower->setRealValue(v);
        follower->blockSignals(false);
        break;
    }
    }
    // Emits only the signal without an argument. The page learns of the follower's change, while
    // the link, which listens to the one with a double, is not called again.
    follower->notifyValueChanged();
}

void SliderLink::resetSliders(double value)
{
    if (!slidersAlive())
        return;
    // Blocking keeps the link from answering the first reset by moving the second slider. Each row
    // clamps the value to its own range.
    for (SettingsSliderWithEditableValue* s : {m_a, m_b}) {
        s->blockSignals(true);
        s->setRealValue(value);
        s->blockSignals(false);
        s->notifyValueChanged();
    }
}
