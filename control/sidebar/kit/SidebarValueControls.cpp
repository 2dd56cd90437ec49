/*
 * Turns operator input on a spin box, drag labels and two sliders into value changes, while model
 * updates through the spin box's and colour slider's setValue stay silent. In the spin box one
 * flag, set by typing and cleared by a commit, decides whether a model update may replace the text
 * and whether the commit reports. A drag label notes its target's value at the press and works out
 * each new value from that start and the whole pointer travel. The sprung slider maps the pointer
 * to a position, snaps it, and animates back to the centre when the hold ends.
 */
#include "SidebarValueControls.h"

#include "ColourPalette.h"
#include "NumberText.h"
#include "SidebarView.h"
#include "SliderHandleGrab.h"
#include "SwitcherPainter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QStyleOptionSlider>

#include <cmath>

// --- spin box --------------------------------------------------------------------------------------

SidebarWidgetSpinBox::SidebarWidgetSpinBox(QWidget* parent) : StyledSpinBox(parent)
{
    setFixedHeight(25);
    auto* edit = new SidebarWidgetLineEdit(this);
    edit->setValidator(nullptr); // the spin box's own validator checks every keystroke
    // Has to follow the clearing of the validator: setLineEdit installs the spin box's own
    // validator on an edit that has none.
    setLineEdit(edit);
    setPalette(edit->palette());
    // With tracking off, valueChanged is not sent for each typed character.
    setKeyboardTracking(false);
    // textEdited comes from the operator's changes and not from setText, so a model update or a
    // step does not start an edit.
    connect(edit, &QLineEdit::textEdited, this, [this] { m_edited = true; });
}

SidebarWidgetLineEdit* SidebarWidgetSpinBox::edit() const
{
    // Gives null if the line edit has been replaced by one of another class.
    return qobject_cast<SidebarWidgetLineEdit*>(lineEdit());
}

void SidebarWidgetSpinBox::setValue(double val)
{
    const bool wasBlocked = blockSignals(true);
    // QDoubleSpinBox::setValue rewrites the text, so a pending edit is saved and put back with its
    // cursor. If the operator has typed 12 when the model sends 5, value() becomes 5 and the field
    // still shows 12.
    if (m_edited) {
        QLineEdit* line = lineEdit();
        const QString typed = line->text();
        const int cursor = line->cursorPosition();
        QDoubleSpinBox::setValue(val);
        // The unblocked QLineEdit::setText marks the typed text as uncommitted again.
        line->QLineEdit::setText(typed);
        line->setCursorPosition(cursor);
    } else {
        QDoubleSpinBox::setValue(val);
    }
    blockSignals(wasBlocked);
}

// Unlike setValue this leaves signals on, so a changed value goes out as valueChanged;
// SidebarWidgetSpinBoxLabel uses it for drags.
void SidebarWidgetSpinBox::userSetValue(double val) { QDoubleSpinBox::setValue(val); }

// The commit step is a parameter because Return, focus loss and commitEdit each run a different
// base call. Whether the text is acceptable has to be asked before that call, which may rewrite
// the text.
template <class Commit> void SidebarWidgetSpinBox::commitQuietly(Commit commit)
{
    // A text the box does not take (one without a number) is not reported: its commit only shows
    // the value again, and the old value is not sent once more.
    const bool edited = m_edited && styledSpinBoxTakesText(this);
    // Cleared before anything is emitted, so a receiver that answers with setValue can replace the
    // text, and a nested commit finds no edit to report.
    m_edited = false;
    const bool wasBlocked = blockSignals(true);
    commit();
    blockSignals(wasBlocked);
    if (!edited || wasBlocked)
        return;
    // Read before the first signal, as a receiver may change the value; the second signal still
    // carries what was committed.
    const double v = value();
    emit QAbstractSpinBox::editingFinished();
    emit editingFinished(v);
}

void SidebarWidgetSpinBox::commitEdit()
{
    if (m_edited)
        commitQuietly([this] { interpretText(); });
}

void SidebarWidgetSpinBox::stepBy(int steps)
{
    QDoubleSpinBox::stepBy(steps);
    // Sent after the base has applied the step, and also when the value was already at its limit
    // and did not change.
    emit stepClicked(steps);
}

void SidebarWidgetSpinBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        StyledSpinBox::keyPressEvent(event);
        return;
    }
    if (!styledSpinBoxTakesText(this) && !NumberText::holdsNoNumber(cleanText())) {
        markRefusedText(this); // kept as typed and uncommitted, as in StyledSpinBox
        event->accept();
        return;
    }
    commitQuietly([this, event] { StyledSpinBox::keyPressEvent(event); });
    // Accepted after the base handler has run, so that the key does not travel on to a parent
    // widget whatever the base decided.
    event->accept();
}

void SidebarWidgetSpinBox::focusOutEvent(QFocusEvent* event)
{
    commitQuietly([this, event] { StyledSpinBox::focusOutEvent(event); });
}

void SidebarWidgetSpinBox::wheelEvent(QWheelEvent* event) { event->ignore(); }

// --- drag labels -----------------------------------------------------------------------------------

SidebarWidgetDragLabel::SidebarWidgetDragLabel(LabelType type, QWidget* parent) : SidebarWidgetLabel(type, parent)
{
    setCursor(Qt::SizeHorCursor);
}

SidebarWidgetDragLabel::~SidebarWidgetDragLabel()
{
    // Override cursors form an application-wide stack, so a label destroyed in mid-drag must pop
    // its own entry or the drag cursor would stay on.
    if (m_dragging) {
        QApplication::restoreOverrideCursor();
        releaseMouse();
    }
}

void SidebarWidgetDragLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A further left press during a drag must not push a second cursor or save the orange
        // highlight as the colour to restore.
        if (!m_dragging) {
            grabMouse();
            QApplication::setOverrideCursor(Qt::SizeHorCursor);
            m_savedColour = palette().color(palette().currentColorGroup(), QPalette::WindowText);
            m_dragging = true;
        }
        QPalette pal = palette();
        pal.setColor(QPalette::Active, QPalette::WindowText, ColourPalette::kDawnOrange);
        setPalette(pal);
    } else {
        event->ignore();
    }
    // Runs for every button. A right press in mid-drag therefore moves the base point, and the
    // derived labels re-read their start value at the same press, so the drag goes on from the
    // current value without a jump.
    m_pressPoint = event->globalPos();
}

void SidebarWidgetDragLabel::endDrag()
{
    // Release, interruption or both may lead here; the flag makes sure that the cursor is popped
    // once per drag.
    if (!m_dragging)
        return;
    m_dragging = false;
    QApplication::restoreOverrideCursor();
    releaseMouse();
    QPalette pal = palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, m_savedColour);
    setPalette(pal);
}

void SidebarWidgetDragLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        endDrag();
    else
        event->ignore();
}

bool SidebarWidgetDragLabel::event(QEvent* event)
{
    // Checked ahead of normal handling, for holds that end without a release reaching the label.
    // The event is still passed on to the base.
    if (SliderHandleGrab::endsHold(this, event))
        endDrag();
    return SidebarWidgetLabel::event(event);
}

void SidebarWidgetDragLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    // The distance is measured from the press, not from the previous move, so rounding in the
    // target does not build up during a drag.
    mouseDrag(event->globalPos() - m_pressPoint);
}

SidebarWidgetSpinBoxLabel::SidebarWidgetSpinBoxLabel(LabelType type, QWidget* parent)
    : SidebarWidgetDragLabel(type, parent)
{
}

void SidebarWidgetSpinBoxLabel::mousePressEvent(QMouseEvent* event)
{
    SidebarWidgetDragLabel::mousePressEvent(event);
    if (m_target)
        m_start = m_target->value();
}

void SidebarWidgetSpinBoxLabel::mouseDrag(const QPoint& delta)
{
    if (!m_target)
        return;
    const double min = m_target->minimum();
    const double max = m_target->maximum();
    const double step = m_target->singleStep();
    // Ten pixels make one step: from 50 with a step of 1, a move of 25 pixels right gives 52.5.
    double v = m_start + delta.x() * step * 0.1;
    // Truncation keeps the span no wider than the range, so taking one span off a value just above
    // the maximum cannot land below the minimum. With limits 0 and 360, 370 wraps to 10 and -730
    // to 350.
    const double span = std::trunc(max - min);
    // A wrap needs a span of at least one step; narrower (or inverted) ranges clamp instead.
    if (m_target->wrapping() && span > 0 && span >= step) {
        // Whole spans at once, then the last step by step: the same result as adding one at a time.
        if (v < min)
            v += std::ceil((min - v) / span) * span;
        if (v > max)
            v -= std::ceil((v - max) / span) * span;
        // These loops pick up what floating-point rounding in the divisions above may leave just
        // outside the limits.
        while (v < min)
            v += span;
        while (v > max)
            v -= span;
    } else if (min <= max) {
        v = qBound(min, v, max);
    } else {
        // Inverted limits leave nothing to clamp to, so the target keeps its value.
        return;
    }
    m_target->userSetValue(v);
}

SidebarWidgetRateEditLabel::SidebarWidgetRateEditLabel(LabelType type, QWidget* parent)
    : SidebarWidgetDragLabel(type, parent)
{
}

void SidebarWidgetRateEditLabel::setTarget(SidebarRateEdit* target) { m_target = target; }

void SidebarWidgetRateEditLabel::mousePressEvent(QMouseEvent* event)
{
    SidebarWidgetDragLabel::mousePressEvent(event);
    if (m_target)
        m_start = m_target->frames();
}

void SidebarWidgetRateEditLabel::mouseDrag(const QPoint& delta)
{
    if (!m_target)
        return;
    // One pixel is one frame. The sum is made in long long so it cannot overflow before clamping.
    // From 240, 25 pixels right gives 265, held at 250; the pointer must come back 15 pixels
    // before the value falls.
    const long long n = static_cast<long long>(m_start) + delta.x();
    m_target->userSetFrames(static_cast<int>(qBound(0LL, n, 250LL)));
}

// --- colour slider ---------------------------------------------------------------------------------

namespace {
const QString& handlePixName()
{
    static const QString s(QStringLiteral(":/Sidebar_ColorsliderDefault.png"));
    return s;
}
const QString& handlePixPressedName()
{
    static const QString s(QStringLiteral(":/Sidebar_ColorsliderActive.png"));
    return s;
}
// %1 is half the handle width, %2 and %3 its full width and height. The sheet draws nothing
// visible and just sets the geometry; paintEvent does the drawing.
const char kStyleSheetString[] =
    "QSlider {background: transparent;}QSlider::groove::horizontal {margin: 0px %1px;border: none; background: "
    "none;}QSlider::handle::horizontal {width: %2px; height: %3px;background: none;margin: 0 -%1px;}";
const QColor kShadowColour(255, 255, 255, 10);
} // namespace

// m_halfHandle is computed from m_handle, so m_handle must stay declared before it in the class.
SidebarWidgetColourSlider::SidebarWidgetColourSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent),
      m_handle(handlePixName()),
      m_handlePressed(handlePixPressedName()),
      m_halfHandle(m_handle.logicalWidth() / 2)
{
    // Gives page moves a length of zero.
    setPageStep(0);
    setSingleStep(1);
    m_gradient.setColorAt(0, Qt::black);
    m_gradient.setColorAt(1, Qt::white);
    setStyleSheet(QString::fromLatin1(kStyleSheetString)
                      .arg(m_halfHandle)
                      .arg(m_handle.logicalWidth())
                      .arg(m_handle.logicalHeight()));
    SliderHandleGrab::install(this);
    connect(this, &QAbstractSlider::sliderReleased, this, &SidebarWidgetColourSlider::onSliderRelease);
}

void SidebarWidgetColourSlider::setColours(const QList<QColor>& colours)
{
    // An empty list keeps the previous gradient.
    if (colours.isEmpty())
        return;
    QGradientStops stops;
    const int n = colours.size();
    // Spreads the colours evenly: three sit at 0, 0.5 and 1. For a single colour qMax avoids
    // dividing by zero and puts it at 0.
    for (int i = 0; i < n; ++i)
        stops.append(QGradientStop(double(i) / qMax(n - 1, 1), colours[i]));
    m_gradient.setStops(stops);
    update();
}

void SidebarWidgetColourSlider::setValue(int value)
{
    // An update that arrives during a hold is dropped, not stored. The handle's own drag is
    // unaffected, because QSlider's internal calls do not reach this non-virtual setValue.
    if (isSliderDown())
        return;
    const bool wasBlocked = blockSignals(true);
    QSlider::setValue(value);
    blockSignals(wasBlocked);
}

void SidebarWidgetColourSlider::onSliderRelease()
{
    if (SliderHandleGrab::movedSincePress(this)) // a click that moved nothing sends nothing
        emit valueChanged(value());
    update();
}

int SidebarWidgetColourSlider::handleX() const
{
    // The handle assumes a minimum of 0; without a positive maximum it stays at the start.
    if (maximum() <= 0)
        return 0;
    // The travel is the width less one handle: at width 120 with a half handle of 10, value 50 of
    // 100 gives 50.
    return qRound(double(width() - 2 * m_halfHandle) * value() / maximum());
}

void SidebarWidgetColourSlider::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = m_halfHandle;
    SwitcherPainter p(this);
    p->setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(kShadowColour);
    p->drawRoundedRect(QRect(h - 1, 1, w - 2 * h + 3, 6), 3, 3);
    p.setBrush(ColourPalette::kBlack3);
    p->drawRoundedRect(QRect(h - 1, 0, w - 2 * h + 3, 6), 3, 3);
    // Works on a copy because the end points depend on the current width, while m_gradient keeps
    // just the colour stops.
    QLinearGradient g = m_gradient;
    g.setStart(h - 1, 0);
    g.setFinalStop(w - h + 1, 0);
    p.setBrush(g);
    // Inset by one pixel on each side, so the black groove shows as a border: at width 120 and
    // half handle 10 the groove is 103 by 6 and this is 101 by 4.
    p->drawRoundedRect(QRect(h, 1, w - 2 * h + 1, 4), 3, 3);
    p->setRenderHint(QPainter::Antialiasing, false);
    p->drawPixmap(handleX(), 0, isSliderDown() ? m_handlePressed : m_handle);
}

// --- sprung slider ---------------------------------------------------------------------------------

SidebarWidgetSprungSlider::SidebarWidgetSprungSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_animation(new QPropertyAnimation(this, "sliderPosition", this))
{
    m_animation->setEasingCurve(QEasingCurve::OutQuad);
    connect(this, &QAbstractSlider::rangeChanged, this, &SidebarWidgetSprungSlider::onRangeChanged);
    setSliderPosition(centre());
}

// The added 1 rounds an odd range up: 0 to 99 gives 50, as does 0 to 100, and -100 to 100 gives 0.
int SidebarWidgetSprungSlider::centre() const { return minimum() + (maximum() - minimum() + 1) / 2; }

void SidebarWidgetSprungSlider::onRangeChanged(int, int) { setSliderPosition(centre()); }

QRect SidebarWidgetSprungSlider::handleRect() const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
}

QRect SidebarWidgetSprungSlider::grooveRect() const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
}

// Zero acts as an implied indent and the list needs no order. With indents -50 and 50, 70 snaps to
// 50, 30 to 0 and -70 to -50.
int SidebarWidgetSprungSlider::snapped(int raw) const
{
    if (m_indents.isEmpty())
        return raw;
    bool found = false;
    int best = 0;
    if (raw >= 0) {
        for (int i : m_indents) {
            if (i <= raw && (!found || i > best)) {
                best = i;
                found = true;
            }
        }
        // If the nearest indent lies on the other side of zero the result is 0: a raw 30 with -50
        // as the sole indent must not jump to -50.
        return found && best >= 0 ? best : 0;
    }
    for (int i : m_indents) {
        if (i >= raw && (!found || i < best)) {
            best = i;
            found = true;
        }
    }
    return found && best <= 0 ? best : 0;
}

void SidebarWidgetSprungSlider::mousePressEvent(QMouseEvent* event)
{
    // A press on the groove is accepted too, so it neither moves the slider nor reaches the
    // parent.
    event->accept();
    const QRect handle = handleRect();
    if (!handle.contains(event->pos()))
        return;
    // A spring still running would go on moving the handle against the new drag.
    m_animation->stop();
    // Keeps the grabbed spot under the pointer: with the handle's left edge at 40 and a press at
    // 46 the offset is -6, so a move to 56 puts the edge at 50.
    m_pressOffset = handle.left() - event->pos().x();
    setSliderDown(true);
    update();
}

void SidebarWidgetSprungSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!isSliderDown())
        return;
    event->accept();
    const int span = grooveRect().width() - handleRect().width();
    if (span <= 0)
        return;
    const double perPixel = double(maximum() - minimum()) / span;
    const double raw = minimum() + perPixel * (qRound(event->localPos().x()) + m_pressOffset);
    // Converting a double outside the int range is undefined, so the value is bounded first. The
    // slider's own limits are applied later by setSliderPosition.
    const double bounded = qBound(-2147483647.0, std::trunc(raw), 2147483647.0);
    setSliderPosition(snapped(static_cast<int>(bounded)));
}

void SidebarWidgetSprungSlider::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    springBack();
}

bool SidebarWidgetSprungSlider::event(QEvent* event)
{
    if (SliderHandleGrab::endsHold(this, event))
        springBack();
    return QSlider::event(event);
}

void SidebarWidgetSprungSlider::springBack()
{
    // Makes a second call harmless, such as a release after an interruption has already ended the
    // hold.
    if (!isSliderDown())
        return;
    setSliderDown(false);
    update();
    const double half = (maximum() - minimum()) * 0.5;
    // Time grows with distance from the centre, up to 300 ms at either end: position 75 in 0 to
    // 100 takes 150 ms. An empty range gives 0 instead of a division by zero.
    const int duration = half > 0 ? static_cast<int>(std::fabs((sliderPosition() - minimum() - half) / half * 300)) : 0;
    m_animation->stop();
    m_animation->setDuration(duration);
    m_animation->setStartValue(sliderPosition());
    m_animation->setEndValue(centre());
    // The animation drives sliderPosition, so with tracking on the value follows it and listeners
    // see the return as a run of changes.
    m_animation->start();
}

// Accepted where the spin box ignores it, so the wheel over this slider neither moves it nor
// scrolls a parent.
void SidebarWidgetSprungSlider::wheelEvent(QWheelEvent* event) { event->accept(); }

void SidebarWidgetSprungSlider::paintEvent(QPaintEvent*)
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    if (isSliderDown()) {
        opt.activeSubControls = QStyle::SC_SliderHandle;
        opt.state |= QStyle::State_Sunken;
    }
    SwitcherPainter p(this);
    p.setPen(isEnabled() ? ColourPalette::kFoggyGrey : ColourPalette::kWinterSkyGrey);
    // Equal limits would divide by zero in the tick position.
    if (maximum() != minimum() && !m_ticks.isEmpty()) {
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
        const int hw = handle.width();
        const int hb = handle.bottom();
        QVector<QLine> lines;
        for (int t : m_ticks) {
            // Marks where the handle's middle sits at value t: with width 210, handle 10 and range
            // -100 to 100, t = 0 gives 105, drawn at x 104.
            const double pos = double(width() - hw) * (t - minimum()) / (maximum() - minimum()) + hw * 0.5;
            const int x = static_cast<int>(std::round(pos)) - 1;
            lines.append(QLine(x, hb, x, hb - 6));
        }
        p.drawLines(lines);
    }
    // Drawn after the ticks, so the handle covers any it stands on.
    style()->drawComplexControl(QStyle::CC_Slider, &opt, p.painter(), this);
}
