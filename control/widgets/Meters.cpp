/*
 * Shows stereo audio levels with held peaks and offers a decibel fader, a drag label and a slider
 * paired with a number field. Levels enter through setLevels, which feeds the two holds and
 * repaints only when a bar moves by a pixel; one shared timer lowers the holds in between. The
 * fader keeps its level in m_vu and converts between decibels and slider position on each move. In
 * the number control, slider and field both end in setValue, which blocks their signals while it
 * brings them into line.
 */
#include "Meters.h"

#include "ColourPalette.h"
#include "NumberText.h"
#include "SliderHandleGrab.h"
#include "SwitcherPainter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

// ---- LevelDecay ---------------------------------------------------------------------------------

namespace {
constexpr int kHoldTimerInterval = 25; // ms
constexpr int kHoldTime = 500;         // ms
constexpr double kDecayFloor = -60.0;  // dB
} // namespace

// A QPointer, so it turns null by itself when the application deletes the timer.
QPointer<QTimer> LevelDecay::s_timer;

LevelDecay::LevelDecay(QObject* parent) : QObject(parent)
{
    // One timer for every hold, owned by the application: after the restart loop's new
    // application the old one is gone and the next hold makes another.
    if (!s_timer && QCoreApplication::instance()) {
        s_timer = new QTimer(QCoreApplication::instance());
        s_timer->setInterval(kHoldTimerInterval);
        s_timer->start();
    }
    // Without an application there is no timer, and the hold keeps its level until it is reset or
    // a higher level comes.
    if (s_timer)
        connect(s_timer.data(), &QTimer::timeout, this, &LevelDecay::onTimeout);
}

void LevelDecay::updateLevel(double level)
{
    // Only a higher level counts; the fall is left to the timer. A NaN fails the comparison and is
    // ignored.
    if (!(level > m_level))
        return;
    // A rise of more than 0.01 dB starts the hold time again; a smaller creep raises the level
    // without prolonging it.
    if (level - m_level > 0.01)
        m_holdCounter = 0;
    m_level = level;
    // Stays put while m_level falls, so the meter can keep the hold mark in the colour of its
    // peak.
    m_peakLevel = level;
}

void LevelDecay::reset() { m_level = _PPMLevel_Min; }

void LevelDecay::onTimeout()
{
    const int interval = s_timer ? s_timer->interval() : kHoldTimerInterval;
    // 500 / 25 = 20 ticks of holding. The lower bound of 1 prevents a division by zero.
    const int holdTicks = kHoldTime / std::max(1, interval);
    if (m_holdCounter < holdTicks)
        ++m_holdCounter;
    // Each tick takes off 25 * 600 / 17 / 1000 = 0.88 dB, about 35 dB a second. The first step
    // comes on the tick that completes the hold, and the fall stops once the level is below -60.
    if (m_holdCounter >= holdTicks && m_level >= kDecayFloor)
        m_level -= interval * 600.0 / 17.0 / 1000.0;
}

// ---- StereoVUMeter ------------------------------------------------------------------------------

SwitcherFont StereoVUMeter::meterFont() { return SwitcherFont(13, 1, false); }

StereoVUMeter::StereoVUMeter(QWidget* parent, QColor top, QColor middle, QColor bottom)
    : QWidget(parent), m_leftHold(this), m_rightHold(this), m_clipArea(new StyledLabel(this)), m_top(top),
      m_middle(middle), m_bottom(bottom)
{
    m_fontHeight = QFontMetrics(meterFont()).height();
    m_clipArea->setGeometry(QRect(QPoint(0, 0), QPoint(14, 9)));
    m_clipArea->raise();
    connect(m_clipArea, &StyledLabel::onClicked, this, &StereoVUMeter::clipClicked);
    // Sorted here because the conversion's low end need not be the smaller number, and the clamp
    // in valueToBarHeight needs them in order.
    m_minPos = std::min(m_conversion.yLow(), m_conversion.yHigh());
    m_maxPos = std::max(m_conversion.yLow(), m_conversion.yHigh());
    setFixedWidth(15);
    double before = 0;
    double after = 0;
    // Two stops close together turn the colour within a narrow band at -9 dB; the second pair does
    // the same at -20 dB.
    getGradientTransition(-9, before, after);
    m_gradient.setColorAt(before, m_top);
    m_gradient.setColorAt(after, m_middle);
    getGradientTransition(-20, before, after);
    m_gradient.setColorAt(before, m_middle);
    m_gradient.setColorAt(after, m_bottom);
    // Comes last because it reaches setLevels, which uses the font height and the position limits
    // set above.
    setMinValues();
}

void StereoVUMeter::setMinValues()
{
    m_leftHold.reset();
    m_rightHold.reset();
    setLevels(m_conversion.xLow(), m_conversion.xLow());
    // The clip lamps need their own repaint, since setLevels looks only at bars and holds.
    if (m_leftClip || m_rightClip) {
        m_leftClip = false;
        m_rightClip = false;
        update();
    }
}

double StereoVUMeter::getGradientPos(double level) const
{
    // 0 is the loudest end and 1 the quietest, matching a gradient that runs from top to bottom.
    const double y = m_conversion.toY(level);
    return (m_conversion.yHigh() - y) / (m_conversion.yHigh() - m_conversion.yLow());
}

void StereoVUMeter::getGradientTransition(double level, double& before, double& after) const
{
    const double pos = getGradientPos(level);
    before = pos - 0.03;
    after = pos + 0.03;
}

double StereoVUMeter::valueToBarHeight(double level, int span) const
{
    // Clamped so that a level off the scale gives an empty or a full bar, not one outside the
    // frame.
    const double y = std::min(std::max(m_conversion.toY(level), m_minPos), m_maxPos);
    return (y - m_conversion.yLow()) / (m_conversion.yHigh() - m_conversion.yLow()) * span;
}

bool StereoVUMeter::isBarHeightDifferent(double a, double b, int span) const
{
    // Whole pixels, as the bars are painted: changes within a pixel cost no repaint.
    const double ha = std::trunc(valueToBarHeight(a, span));
    const double hb = std::trunc(valueToBarHeight(b, span));
    // qFuzzyCompare does not work against zero, hence the 1 added to both. Heights of 100.2 and
    // 100.9 both count as 100 and cause no repaint.
    return !qFuzzyCompare(1.0 + ha, 1.0 + hb);
}

QColor StereoVUMeter::valueToBarColour(double level) const
{
    if (!m_on)
        return ColourPalette::kGrey3;
    // The limits belong to the lower band: exactly -9 gives the middle colour and exactly -20 the
    // bottom one.
    if (level > -9)
        return m_top;
    if (level > -20)
        return m_middle;
    return m_bottom;
}

// The rows below this one are left for the channel letters.
int StereoVUMeter::bottomRow() const { return height() - 1 - m_fontHeight; }
// The number of rows a full bar has, from 14 to bottomRow(): height 200 with a font height of 16
// gives bottom row 183 and span 170.
int StereoVUMeter::barSpan() const { return bottomRow() - 13; }

void StereoVUMeter::setLevels(double left, double right)
{
    // Read before the update, so they show how far the timer has lowered the holds since the last
    // call. LevelDecay asks for no repaint itself; a falling mark is redrawn through this
    // comparison.
    const double leftHold = m_leftHold.level();
    const double rightHold = m_rightHold.level();
    m_leftHold.updateLevel(left);
    m_rightHold.updateLevel(right);
    const int span = barSpan();
    if (isBarHeightDifferent(left, m_lastLeft, span) || isBarHeightDifferent(right, m_lastRight, span) ||
        isBarHeightDifferent(leftHold, m_lastLeftHold, span) ||
        isBarHeightDifferent(rightHold, m_lastRightHold, span))
        update();
    // Stored even without a repaint. A slow drift is still caught, because the call in which it
    // crosses a pixel sees the change.
    m_lastLeft = left;
    m_lastRight = right;
    m_lastLeftHold = leftHold;
    m_lastRightHold = rightHold;
}

void StereoVUMeter::setClipLevels(double leftClip, double rightClip)
{
    // Zero or more lights the lamp.
    const bool l = leftClip >= 0;
    const bool r = rightClip >= 0;
    if (l == m_leftClip && r == m_rightClip)
        return;
    m_leftClip = l;
    m_rightClip = r;
    update();
}

void StereoVUMeter::paintEvent(QPaintEvent*)
{
    const int H = height();
    const SwitcherFont font = meterFont();
    const int C = bottomRow();
    const int N = barSpan();
    // Both corners are inclusive, so 1 to 3 is three pixels wide.
    auto box = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); };
    SwitcherPainter p(this);

    p.setPen(QPen(ColourPalette::kBlack, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRects({box(0, 13, 3, C), box(8, 13, 11, C), box(0, 0, 3, 4), box(8, 0, 11, 4)});

    p.setPen(Qt::NoPen);
    // A widget too low for any bar has a span of zero or less and draws none.
    const int hL = N > 0 ? int(valueToBarHeight(m_lastLeft, N)) : 0;
    const int hR = N > 0 ? int(valueToBarHeight(m_lastRight, N)) : 0;
    if (m_on) {
        QLinearGradient g(m_gradient);
        // The gradient spans the whole bar area and not just the lit part, so a colour stays at
        // its level as the bar moves. Its ends depend on the height and are set at each paint.
        g.setStart(1, 14);
        g.setFinalStop(1, C + 1);
        p.setBrush(g);
    } else {
        p.setBrush(ColourPalette::kGrey3);
    }
    QVector<QRect> lit;
    // With C = 183 and a height of 50 the lit rows are 134 to 183 and the unlit ones 14 to 133, so
    // the two meet without a gap.
    if (hL > 0)
        lit << box(1, C + 1 - hL, 3, C);
    if (hR > 0)
        lit << box(9, C + 1 - hR, 11, C);
    if (!lit.isEmpty())
        p.drawRects(lit);

    p.setBrush(ColourPalette::kBlack3);
    QVector<QRect> unlit;
    if (N - hL > 0)
        unlit << box(1, 14, 3, C - hL);
    if (N - hR > 0)
        unlit << box(9, 14, 11, C - hR);
    if (!unlit.isEmpty())
        p.drawRects(unlit);

    auto holdAndClip = [&](const LevelDecay& hold, double level, bool clip, int x0) {
        // The mark shows only above the present bar and above -60 dB, where the decay comes to
        // rest.
        if (hold.level() > -60 && hold.level() > level && N > 0) {
            const int hh = int(valueToBarHeight(hold.level(), N));
            p.setBrush(valueToBarColour(hold.peakLevel()));
            // Two rows high, with the upper one where the top row of a bar of that height would
            // be.
            p.drawRect(box(x0, C + 1 - hh, x0 + 2, C + 2 - hh));
        }
        p.setBrush(clip ? (m_on ? m_top : ColourPalette::kGrey3) : ColourPalette::kBlack3);
        p.drawRect(box(x0, 1, x0 + 2, 4));
    };
    holdAndClip(m_leftHold, m_lastLeft, m_leftClip, 1);
    holdAndClip(m_rightHold, m_lastRight, m_rightClip, 9);

    p.setPen(ColourPalette::kWinterSkyGrey);
    p->setFont(font);
    p->drawText(QPoint(0, H), tr("L", "audio meter channel label"));
    p->drawText(QPoint(8, H), tr("R", "audio meter channel label"));
}

// ---- VUFader ------------------------------------------------------------------------------------

const double VUFader::kSnapGridX[6] = {_PPMLevel_Min, -20, -9, -6, 0, 6};

VUFader::VUFader(QWidget* parent) : FloatSlider(parent)
{
    setObjectName("VUFader");
    // Calls the base class by name because this class's own setRange does nothing. The slider runs
    // over scale positions, not decibels.
    FloatSlider::setRange(m_vu.yLow(), m_vu.yHigh());
    setValue(0);
    connect(this, &FloatSlider::actionTriggered, this, &VUFader::onActionTriggered);
    connect(this, &FloatSlider::sliderWheelMoved, this, &VUFader::onSliderWheelMoved);
}

// The scale fixes the range, so a range passed in is ignored.
void VUFader::setRange(double, double) {}
double VUFader::range() const { return std::fabs(m_vu.xHigh() - m_vu.xLow()); }
double VUFader::low() const { return m_vu.yLow(); }
double VUFader::high() const { return m_vu.yHigh(); }
double VUFader::value() const { return m_vu.x(); }

double VUFader::sliderRound(double value) const
{
    // The minimum is passed through untouched so that comparisons with it still hold after
    // rounding.
    if (value == _PPMLevel_Min || m_rounding == 0)
        return value;
    // Rounds to 1 / m_rounding dB, halves away from zero: with 10, -3.27 becomes trunc(-33.2) / 10
    // = -3.3.
    return std::trunc(value * m_rounding + (value < 0 ? -0.5 : 0.5)) / m_rounding;
}

void VUFader::setValue(double value, bool forceMove)
{
    m_vu.setX(value);
    FloatSlider::setValue(m_vu.y(), forceMove);
}

void VUFader::onSliderMoved(int sliderPos)
{
    // Taken before the base class moves anything, to tell afterwards whether the level really
    // changed.
    const double old = value();
    {
        // The position may be set twice below, by the base class and by snapping or rounding.
        // Blocking keeps the steps in between from being reported.
        const QSignalBlocker blocker(this);
        FloatSlider::onSliderMoved(sliderPos);
        m_vu.setY(FloatSlider::value());
        if (QGuiApplication::keyboardModifiers() & Qt::AltModifier) {
            const double pos = FloatSlider::value();
            double best = kSnapGridX[0];
            // Distances are measured in slider positions, so the snap goes to the point nearest on
            // screen and not nearest in decibels.
            double bestDistance = std::fabs(m_vu.toY(best) - pos);
            for (double point : kSnapGridX) {
                const double d = std::fabs(m_vu.toY(point) - pos);
                if (d < bestDistance) { // on a tie the lower point stays
                    best = point;
                    bestDistance = d;
                }
            }
            setValue(best, true);
        } else {
            setValue(sliderRound(value()), false);
        }
    }
    // Outside the block on purpose: while the blocker lives, this signal would be swallowed as
    // well.
    if (std::fabs(value() - old) >= 0.001)
        emit sliderMoved(value());
}

void VUFader::step(double dB)
{
    double v = value() + dB;
    // A step down past -60 goes straight to the minimum, and a step up that is still below -60
    // lands on it: -59.9 less 0.2 gives the minimum.
    if (v < -60)
        v = dB > 0 ? -60 : _PPMLevel_Min;
    v = std::min(v, 6.0);
    setValue(sliderRound(v), false);
    // Sent even if the level did not change, for instance when stepping up at 6 dB.
    emit sliderMoved(value());
}

void VUFader::onActionTriggered(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        step(0.2);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        step(-0.2);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        step(1);
        break;
    case QAbstractSlider::SliderPageStepSub:
        step(-1);
        break;
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
        // A jump to either end becomes a step of nothing: the level stays and is reported again.
        step(0);
        break;
    default:
        break;
    }
}

// Only the direction counts, not how far the wheel turned.
void VUFader::onSliderWheelMoved(int delta) { step(delta >= 1 ? 0.2 : -0.2); }

// ---- SlideLabel ---------------------------------------------------------------------------------

SlideLabel::SlideLabel(QWidget* parent) : QLabel(parent) { init(); }
SlideLabel::SlideLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { init(); }

void SlideLabel::init()
{
    setOrientation(Qt::Horizontal);
    m_triggers = Qt::AllButtons;
    m_sliding = false;
    m_lastX = 0;
    m_lastY = 0;
    // Moves now arrive without a button held too, so mouseMoveEvent has to check m_sliding.
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_NoSystemBackground);
}

void SlideLabel::setOrientation(Qt::Orientation orientation)
{
    m_orientation = orientation;
    setCursor(orientation == Qt::Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

void SlideLabel::mousePressEvent(QMouseEvent* event)
{
    // A further button pressed during a slide is ignored, so the start is reported once and the
    // reference point stays.
    if (!(event->buttons() & m_triggers) || m_sliding)
        return;
    m_sliding = true;
    m_lastX = qRound(event->localPos().x());
    m_lastY = qRound(event->localPos().y());
    emit slideIsChanging(true);
}

void SlideLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_sliding)
        return;
    const double x = qRound(event->localPos().x());
    const double y = qRound(event->localPos().y());
    // Reports the distance since the last move, not since the press: positions 10, 13 and 15 give
    // 3 and then 2.
    emit slideChanged(m_orientation == Qt::Horizontal ? x - m_lastX : y - m_lastY);
    m_lastX = x;
    m_lastY = y;
}

void SlideLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // buttons() no longer holds the button just released, so the slide lasts until the last
    // trigger button is up.
    if ((event->buttons() & m_triggers) || !m_sliding)
        return;
    m_sliding = false;
    emit slideIsChanging(false);
}

bool SlideLabel::event(QEvent* event)
{
    if (m_sliding && SliderHandleGrab::endsHold(this, event)) {
        // Cleared before the signal goes out, so the release that may still come does not report
        // the end again.
        m_sliding = false;
        emit slideIsChanging(false);
    }
    return QLabel::event(event);
}

// ---- SliderLineEdit -----------------------------------------------------------------------------

QValidator::State SliderLineEditPrivate::IntValidator::validate(QString& text, int&) const
{
    // Never refused for the range: fixup clamps a number past it when the edit ends.
    const QString number = text.trimmed();
    const State shape = NumberText::checkTyped(number, 0, top() >= 1000);
    if (shape != Acceptable)
        return shape;
    bool ok = false;
    const double v = NumberText::read(number, &ok);
    // A number out of range is Intermediate, so typing can go on: with a maximum of 100, "250"
    // stays in the field until fixup.
    return ok && v >= bottom() && v <= top() ? Acceptable : Intermediate;
}

void SliderLineEditPrivate::IntValidator::fixup(QString& text) const
{
    bool ok = false;
    int fractionDigits = -1;
    const double v = NumberText::read(text, &ok, &fractionDigits);
    // Text without a usable whole number goes back to the value last shown, or stays as it is when
    // none was shown yet.
    if (!ok || fractionDigits > 0 || std::isinf(v)) {
        if (!m_shown.isEmpty())
            text = m_shown;
        return;
    }
    QLocale locale;
    // Without this option the text could carry group separators, unlike the plain number setValue
    // writes.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // Limited while still a double, since a long number such as 9999999999 does not fit an int.
    text = locale.toString(int(qBound(double(bottom()), v, double(top()))));
}

SliderLineEdit::SliderLineEdit(QWidget* parent)
    : QWidget(parent), m_validator(new SliderLineEditPrivate::IntValidator(this)),
      m_slider(new StyledSlider(Qt::Horizontal, this)), m_lineEdit(new StyledLineEdit(this))
{
    setFixedHeight(25);
    m_slider->setFixedWidth(175);
    m_slider->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    m_lineEdit->setFixedWidth(62);
    m_lineEdit->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    m_lineEdit->setAlignment(Qt::AlignCenter);
    m_lineEdit->setValidator(m_validator);
    // Until a maximum is set, 0 is the only number accepted.
    m_validator->setRange(0, 0);
    m_slider->setRange(0, 0);
    auto* layout = new QHBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(20);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slider);
    layout->addWidget(m_lineEdit);
    layout->addStretch();
    connect(m_lineEdit, &QLineEdit::textChanged, this, &SliderLineEdit::onTextChanged);
    connect(m_slider, &QAbstractSlider::valueChanged, this, &SliderLineEdit::setValue);
    connect(m_slider, &QAbstractSlider::sliderReleased, this, &SliderLineEdit::onSliderReleased);
}

void SliderLineEdit::setMaximumRange(int max)
{
    m_validator->setRange(0, max);
    // Sets the slider's scale but not m_maximum, the limit setValue applies.
    m_slider->setRange(0, max);
}

void SliderLineEdit::setMaximumValue(int max)
{
    m_validator->setRange(0, max);
    // Limits the value without changing the slider's scale: the slider may run to 100 while the
    // value stops at 80.
    m_maximum = max;
}

void SliderLineEdit::setValue(int value)
{
    // Also ends the round trip when slider or field reports the value it already has.
    if (value == m_value)
        return;
    // Both controls are written below; unblocked, their change signals would call back into this
    // method.
    const QSignalBlocker editBlocker(m_lineEdit);
    const QSignalBlocker sliderBlocker(m_slider);
    if (value > m_maximum) {
        // Pulls the handle back to the limit even during a drag, when the setValue below is
        // skipped.
        m_slider->setSliderPosition(m_maximum);
        value = m_maximum;
    }
    m_value = value;
    // Gives fixup the text to return to if the field is left without a usable number.
    m_validator->setShownText(QString::number(value));
    m_lineEdit->setText(QString::number(value));
    // A handle being held stays under the mouse; onSliderReleased settles any difference.
    if (!m_slider->isSliderDown())
        m_slider->setValue(value);
    emit valueChanged(m_value);
}

void SliderLineEdit::onTextChanged(const QString& text)
{
    QString typed = text;
    int pos = typed.size();
    if (m_validator->validate(typed, pos) != QValidator::Acceptable)
        return; // no number yet, or one the field cannot take: the value stays
    setValue(int(NumberText::read(text)));
}

// If the program set 30 while the handle was held at 50, letting go makes the value 50.
void SliderLineEdit::onSliderReleased() { setValue(m_slider->value()); }

void SliderLineEdit::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    // Only the field's text changes: the value stays.
    const QSignalBlocker blocker(m_lineEdit);
    // The number is rebuilt from m_value, so a half-typed text does not come back after disabling
    // and enabling.
    if (isEnabled())
        m_lineEdit->setText(QString::number(m_value));
    else
        m_lineEdit->clear();
}
