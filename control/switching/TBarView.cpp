/*
 * Shows a mix-effect block's transition position as a fader and sends the operator's drags to the
 * switcher. The widget counts from 0 at the top to 10000 at the bottom, while the switcher counts
 * from 0.0 to 1.0 away from the end where the transition began; the model converts between them
 * and turns the direction round after each completed transition. It also remembers the positions
 * it sent, so that a report caused by something else ends the drag. A drag runs from widget to
 * model to switcher, and reports come back through the model to the widget, whose setValue sends
 * nothing on.
 */
#include "TBarView.h"

#include "ColourPalette.h"
#include "Settings.h"
#include "SliderHandleGrab.h"
#include "VynSwitcherAPI.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr VynSwitcherTransitionStyle kStinger = VynFourCC("stng");
constexpr int kFaderMaximum = 10000;
constexpr int kLightCount = 33;
constexpr int kEndInset = 24;
// Reports lag behind a drag, so one may match a position sent some steps ago; this many are
// remembered.
constexpr size_t kSentKept = 32;

} // namespace

// ---- TBarModel ----------------------------------------------------------------------------------

TBarModel::TBarModel(IVynSwitcher* switcher, int meIndex, QObject* parent) : QObject(parent)
{
    COMPtr<IVynSwitcherMixEffectBlockIterator> blocks;
    if (switcher && switcher->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, blocks.outVoid()) == S_OK && blocks) {
        int position = 0;
        IVynSwitcherMixEffectBlock* raw = nullptr;
        while (blocks->Next(&raw) == S_OK && raw) {
            // adopt takes over the reference Next handed out, so the blocks that are not wanted
            // are released when the variable goes out of scope.
            auto block = COMPtr<IVynSwitcherMixEffectBlock>::adopt(raw);
            raw = nullptr;
            if (position++ == meIndex)
                m_block = block;
        }
    }
    // Without the block or its transition parameters there are no callbacks. The model can still
    // be used: flush sends its starting values and the other methods test their pointers.
    if (!m_block || !m_params.queryFrom(m_block.get(), IID_IVynSwitcherTransitionParameters))
        return;
    m_paramsCallback.reset(new APITransitionParametersCallback(m_params.get()));
    m_transitionCallback.reset(new APITransitionCallback(m_block.get()));
    connect(m_transitionCallback.data(), &APITransitionCallback::positionChanged, this, &TBarModel::onPositionChanged);
    connect(m_paramsCallback.data(), &APITransitionParametersCallback::styleChanged, this,
            &TBarModel::onTransitionStyleChanged);
    m_programCallback.reset(new APIMixEffectBlockProgramPreviewCallback(m_block.get()));
    connect(m_programCallback.data(), &APIMixEffectBlockProgramPreviewCallback::programInputChanged, this,
            &TBarModel::onProgramInputChanged);
}

TBarModel::~TBarModel()
{
    // The callbacks were given plain pointers to the block and its parameters, so they go first,
    // while both are still held.
    m_programCallback.reset();
    m_transitionCallback.reset();
    m_paramsCallback.reset();
}

// Call it after the signals are connected. It puts the fader at the bottom with the origin there,
// then has the callbacks flush so that reports can correct this start.
void TBarModel::flush()
{
    m_originAtBottom = true;
    emit positionChanged(kFaderMaximum);
    emit positionTopChanged(false);
    emit lightsOriginTopChanged(false);
    emit lightsVisiblityChanged(true);
    if (m_transitionCallback)
        m_transitionCallback->flush();
    if (m_paramsCallback)
        m_paramsCallback->flush();
}

// A failed query counts as no preview.
bool TBarModel::inPreviewTransition() const
{
    bool preview = false;
    if (!m_block || m_block->GetPreviewTransition(&preview) != S_OK)
        return false;
    return preview;
}

void TBarModel::userChangePosition(int pos)
{
    if (!m_block)
        return;
    // With the origin at the bottom, widget position 7500 is a quarter of the way up and becomes
    // 0.25; with the origin at the top it becomes 0.75.
    const double fraction = double(m_originAtBottom ? kFaderMaximum - pos : pos) / kFaderMaximum;
    const double position = std::max(0.0, std::min(1.0, fraction));
    if (m_sent.size() >= kSentKept)
        m_sent.pop_front();
    // Remembered before the call, so that a report arriving during SetTransitionPosition is
    // already recognised as our own.
    m_sent.push_back(int(std::lround(position * kFaderMaximum)));
    m_block->SetTransitionPosition(position);
}

bool TBarModel::isOwnPosition(int position) const
{
    for (int sent : m_sent) {
        // One step of tolerance covers rounding on the way through the switcher and back.
        if (std::abs(sent - position) <= 1)
            return true;
        // The switcher ends a transition sent to its end with position 0.
        if (position == 0 && sent >= kFaderMaximum)
            return true;
    }
    return false;
}

void TBarModel::onProgramInputChanged()
{
    // The programme changes at the end of a transition this T-bar completed; any other change is a
    // cut made elsewhere.
    if (!m_ownCompletion) {
        m_sent.clear();
        emit transitionTaken();
    }
}

void TBarModel::onPositionChanged(double pos)
{
    // Written as a negated range test so that NaN is rejected as well.
    if (!(pos >= 0.0 && pos <= 1.0))
        return;
    const int v = int(std::trunc(kFaderMaximum * pos));
    // Worked out with the old origin, before the turn below. Starting at the bottom, 1.0 shows as
    // 0, the top; the origin then moves to the top, and the following 0.0 shows as 0 again, so the
    // handle stays where it arrived.
    const int shown = m_originAtBottom ? kFaderMaximum - v : v;
    if (pos >= 1.0) {
        bool preview = false;
        // A preview transition changes no programme, so the origin stays and the handle returns to
        // its start on the next 0.0. If the state cannot be read, the transition counts as a real
        // one.
        if (!m_block || m_block->GetPreviewTransition(&preview) != S_OK || !preview) {
            m_originAtBottom = !m_originAtBottom;
            emit lightsOriginTopChanged(isStartedAtTop());
        }
    }
    emit positionChanged(shown);
    updateLightsVisible();
    // Rounded as in userChangePosition, so that the numbers compared were made the same way; the
    // shown value above is truncated.
    const int reported = int(std::lround(pos * kFaderMaximum));
    const bool own = isOwnPosition(reported);
    // Tells onProgramInputChanged that the programme change belongs to this T-bar. The next report
    // sets it afresh.
    m_ownCompletion = own && reported >= kFaderMaximum;
    // Something else is moving the transition, so the remembered positions no longer apply and the
    // drag has to let go.
    if (!own) {
        m_sent.clear();
        emit transitionTaken();
    }
}

void TBarModel::onTransitionStyleChanged(VynSwitcherTransitionStyle) { updateLightsVisible(); }

// For a stinger the lights show only while the transition is under way, not at 0 or 1. If a value
// cannot be read, the lights stay as they are.
void TBarModel::updateLightsVisible()
{
    if (!m_params || !m_block)
        return;
    uint32_t style = 0;
    if (m_params->GetTransitionStyle(&style) != S_OK)
        return;
    bool visible = true;
    if (style == kStinger) {
        double position = 0;
        if (m_block->GetTransitionPosition(&position) != S_OK)
            return;
        visible = position != 0.0 && position != 1.0;
    }
    emit lightsVisiblityChanged(visible);
}

// ---- TBarWidget ---------------------------------------------------------------------------------

TBarWidget::TBarWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_outerPen = QPen(ColourPalette::kGrey4, 14, Qt::SolidLine, Qt::RoundCap);
    m_innerPen = QPen(ColourPalette::kBlack, 6, Qt::SolidLine, Qt::RoundCap);
    m_lightOn = SwitcherPixmap(QStringLiteral(":/Switcher_Fader_Light_On.png"));
    m_lightOff = SwitcherPixmap(QStringLiteral(":/Switcher_Fader_Light_Off.png"));
    m_marks = SwitcherPixmap(QStringLiteral(":/Switcher_Fader_Mark_Points.png"));
    m_marksSmall = SwitcherPixmap(QStringLiteral(":/Switcher_Fader_Mark_Points_small.png"));
    m_handle = SwitcherPixmap(QStringLiteral(":/Switcher_T-Bar.png"));
    m_handleSmall = SwitcherPixmap(QStringLiteral(":/Switcher_T-Bar_small.png"));
}

void TBarWidget::setValuePrivate(int value, bool emitSignal)
{
    value = std::max(0, std::min(m_maximum, value));
    if (value == m_value)
        return;
    m_value = value;
    if (emitSignal)
        emit valueChanged(value);
    update();
}

// Takes the switcher's report. During a drag it is stored but the handle stays with the pointer.
// valueChanged is not sent, or the report would go back to the switcher as a move. The two end
// signals are sent even if the value is unchanged.
void TBarWidget::setValue(int value)
{
    value = std::max(0, std::min(m_maximum, value));
    m_externalValue = value;
    if (!m_dragging && value != m_value)
        m_value = value;
    if (value == 0)
        emit positionTopChanged(true);
    if (value == m_maximum)
        emit positionTopChanged(false);
    update();
}

// Drops the hold without sending anything and puts the handle where the last report had it.
void TBarWidget::endDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    m_movedSincePress = false;
    m_value = m_externalValue;
    update();
}

bool TBarWidget::event(QEvent* event)
{
    // Hidden or disabled while held: the hold ends there.
    if (SliderHandleGrab::endsHold(this, event))
        endDrag();
    return QWidget::event(event);
}

void TBarWidget::setLightsVisible(bool on)
{
    if (on == m_lightsVisible)
        return;
    m_lightsVisible = on;
    update();
}

void TBarWidget::setLightsOriginTop(bool atTop)
{
    m_lightsFromBottom = !atTop;
    update();
}

void TBarWidget::meCountChanged(int meCount)
{
    const bool small = meCount > 2;
    if (small == m_small)
        return;
    m_small = small;
    update();
}

int TBarWidget::litLights() const
{
    if (!m_lightsVisible || m_maximum <= 0)
        return 0;
    // Counts from the reported position and not from the handle, so during a drag the lights
    // follow the switcher.
    const double f = m_lightsFromBottom ? m_maximum - m_externalValue : m_externalValue;
    // At the start this gives 1, halfway 16.5 + 1 cut to 17, at the end 34 held to 32. At least
    // one light is therefore lit and at least one dark while lights are visible.
    const int lit = int(std::trunc(f / m_maximum * kLightCount + 1));
    return std::max(1, std::min(kLightCount - 1, lit));
}

bool TBarWidget::validMouseEvent(QMouseEvent* event) const { return event->button() == Qt::LeftButton; }

void TBarWidget::mousePressEvent(QMouseEvent* event)
{
    // m_travel and m_handleRect come from paintEvent, so no drag can start before the first
    // painting or without travel.
    if (!validMouseEvent(event) || m_travel.height() <= 0)
        return;
    if (!m_handleRect.contains(event->localPos().toPoint()))
        return;
    event->accept();
    m_dragging = true;
    m_movedSincePress = false;
    m_pressY = int(std::round(event->localPos().y()));
    m_pressValue = m_value;
}

void TBarWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    event->accept();
    const double length = m_travel.height();
    if (length <= 0)
        return;
    // The handle keeps the distance from the pointer it had at the press.
    const double y = std::round(event->localPos().y());
    // With 400 pixels of travel, a pull 40 pixels up from value 10000 gives -1000 and so 9000.
    const double moved = m_maximum * (y - m_pressY) / length;
    // floor(x + 0.5) rounds halves the same way in both directions, where a plain cast would cut
    // towards zero.
    const int v = std::max(0, std::min(m_maximum, m_pressValue + int(std::floor(moved + 0.5))));
    if (v != m_value) {
        // Set before the signal, since the signal can lead back to endDrag, which puts m_value to
        // the reported position.
        m_value = v;
        m_movedSincePress = true;
        emit valueChanged(v);
        update();
    }
}

void TBarWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!validMouseEvent(event))
        return;
    event->accept();
    const bool moved = m_dragging && m_movedSincePress;
    // Cleared before the last value is sent, so a report that arrives meanwhile moves the handle
    // again.
    m_dragging = false;
    m_movedSincePress = false;
    if (moved) // a press that moved nothing sends nothing
        emit valueChanged(m_value);
}

// Besides drawing, this records m_travel and m_handleRect for the mouse handlers. The left third
// holds the lights and the groove runs at two thirds of the width.
void TBarWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ColourPalette::kBackgroundColour);
    const QRect cr = contentsRect();
    const double W = cr.width();
    const double H = cr.height();
    const double T = W / 3.0;
    p.translate(cr.topLeft());

    p.setPen(Qt::NoPen);
    p.setRenderHint(QPainter::Antialiasing, true);
    {
        QPainterPath outline;
        outline.addRoundedRect(QRectF(0, 0, W, H), 5.5, 5.5);
        p.fillPath(outline, ColourPalette::kHurricaneGrey);
    }
    QPainterPath inner;
    inner.addRoundedRect(QRectF(2, 2, W - 4, H - 4), 4.5, 4.5);
    p.setClipRect(QRectF(0, 0, std::trunc(T), H));
    p.fillPath(inner, ColourPalette::kBackgroundColour);
    // Starting a pixel after the left part leaves a line of the outline colour between them: at a
    // width of 90, columns 0 to 29 and 31 onward are filled and column 30 stays.
    p.setClipRect(QRectF(std::trunc(1 + T), 0, W, H));
    QLinearGradient gradient(0, 0, 0, H);
    gradient.setColorAt(0, QColor(29, 29, 29));
    gradient.setColorAt(0.5, QColor(36, 36, 36));
    gradient.setColorAt(1, QColor(29, 29, 29));
    p.fillPath(inner, gradient);
    p.setClipping(false);

    const double x = 2 * T;
    p.setPen(m_outerPen);
    p.drawLine(QPointF(x, kEndInset), QPointF(x, H - kEndInset));
    // The 6-pixel black line over the 14-pixel grey one leaves a grey edge of 4 pixels on both
    // sides.
    p.setPen(m_innerPen);
    p.drawLine(QPointF(x, kEndInset), QPointF(x, H - kEndInset));
    p.setRenderHint(QPainter::Antialiasing, false);

    const double length = H - 2 * kEndInset;
    // Kept in widget coordinates, as mouse events use them, while the drawing is shifted to the
    // contents rectangle.
    m_travel = QRectF(cr.left() + x, cr.top() + kEndInset, 0, std::max(0.0, length));

    // With no travel there is nothing to light: a very short T-bar draws no lights.
    if (length > 0) {
        const int lit = litLights();
        // Two thirds less a half is a sixth of the width, the middle of the left third, plus one
        // pixel.
        const double lightX = x + 1 - W / 2;
        for (int k = 0; k < kLightCount; ++k) {
            // 33 lights have 32 gaps, so the first and last sit exactly on the ends of the travel.
            const double offset = length * k / (kLightCount - 1);
            const double y = m_lightsFromBottom ? H - kEndInset - offset : kEndInset + offset;
            const SwitcherPixmap& light = k < lit ? m_lightOn : m_lightOff;
            p.drawPixmap(QPointF(lightX - light.logicalWidth() / 2.0, y - light.logicalHeight() / 2.0), light);
        }
    }

    // The small images need both more than two blocks and a narrow T-bar; a wide one keeps the
    // large images whatever the count.
    m_drawsSmall = m_small && W < 135;
    const SwitcherPixmap& marks = m_drawsSmall ? m_marksSmall : m_marks;
    const SwitcherPixmap& handle = m_drawsSmall ? m_handleSmall : m_handle;
    const double markOffset = m_drawsSmall ? 15 : 20;
    for (double my : {double(kEndInset), kEndInset + length / 2, H - kEndInset})
        for (double mx : {x - markOffset, x + markOffset})
            p.drawPixmap(QPointF(mx - marks.logicalWidth() / 2.0, my - marks.logicalHeight() / 2.0), marks);

    const int tw = handle.logicalWidth();
    const int th = handle.logicalHeight();
    const double travelled = m_maximum > 0 ? std::max(0.0, length) * m_value / m_maximum : 0;
    p.drawPixmap(QPointF(x + 2 - tw / 2, kEndInset + travelled - (th - 15) / 2), handle);

    const int left = int(std::trunc(cr.left() + x + 2 - tw / 2)) + 6;
    // Covers the handle's column over the full height, 6 pixels in from each side of its image. A
    // press above or below the handle thus holds it too, without a jump, because the drag is
    // relative.
    m_handleRect = QRect(left, 0, std::max(0, tw - 12), height());
}

// ---- TBarView -----------------------------------------------------------------------------------

TBarView::TBarView(int meIndex, QWidget* parent) : QWidget(parent), m_meIndex(meIndex)
{
    setObjectName(QStringLiteral("TBarView"));
    setContentsMargins(0, 0, 0, 0);
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_widget = new TBarWidget(this);
    // Widget and model must use the same scale, since positions pass between them unconverted.
    m_widget->setMaximum(kFaderMaximum);
    m_layout->addWidget(m_widget, 100);
    connect(Settings::getInstance(), &Settings::isABModeChanged, this, &TBarView::onABModeChanged);
}

TBarView::~TBarView()
{
    // Removed while the widget it signals still exists, before QObject deletes the children.
    delete m_model;
    m_model = nullptr;
}

// Replaces the model, and with it the old connections to it. A null switcher leaves the view
// disabled with the handle where it was.
void TBarView::setSwitcher(IVynSwitcher* switcher)
{
    // A handle held for the old binding sends nothing to the new one.
    m_widget->endDrag();
    setEnabled(switcher != nullptr);
    delete m_model;
    m_model = nullptr;
    if (!switcher)
        return;
    m_model = new TBarModel(switcher, m_meIndex, this);
    connect(m_model, &TBarModel::positionChanged, m_widget, &TBarWidget::setValue);
    connect(m_widget, &TBarWidget::valueChanged, m_model, &TBarModel::userChangePosition);
    connect(m_model, &TBarModel::transitionTaken, m_widget, &TBarWidget::endDrag);
    connect(m_model, &TBarModel::lightsVisiblityChanged, m_widget, &TBarWidget::setLightsVisible);
    connect(m_model, &TBarModel::lightsOriginTopChanged, m_widget, &TBarWidget::setLightsOriginTop);
    // Widget and view outlive the model, so this connection remains from one binding to the next;
    // without UniqueConnection each new switcher would add another and repeat the signal.
    connect(m_widget, &TBarWidget::positionTopChanged, this, &TBarView::onPositionTopChanged, Qt::UniqueConnection);
    // Comes last because what it sends would be lost before the connections exist.
    m_model->flush();
}

void TBarView::setInnerContentsMargins(int left, int top, int right, int bottom)
{
    m_widget->setContentsMargins(left, top, right, bottom);
}

void TBarView::meBlockCountChange(int count)
{
    m_meBlockCount = count;
    m_widget->meCountChanged(count);
}

void TBarView::onABModeChanged(bool isABMode)
{
    // Turning the mode on passes the origin's end on at once, with true as the mark of a mode
    // change; turning it off sends nothing.
    if (isABMode && m_model)
        emit transitionPositionTopChanged(m_model->isStartedAtTop(), true);
}

void TBarView::onPositionTopChanged(bool isTop)
{
    // A preview transition reaches the far end without completing, so that end must not be passed
    // on to the bus rows.
    if (m_model && m_model->inPreviewTransition())
        return;
    emit transitionPositionTopChanged(isTop, false);
}
