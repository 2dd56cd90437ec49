/*
 * Shows and drives a camera's iris, black level, zoom, focus and sensor settings: control
 * movements go out as signals, and camera reports come in through the setters. The iris is always
 * built from two parts, iris = factor * coarse, where the joystick's vertical position gives the
 * factor and the coarse slider gives the coarse part, so each path that changes one part
 * recomputes the others. A report that arrives while the user holds the control concerned is
 * parked and shown on release if the hold changed nothing or was let go. The value boxes deal in
 * list indexes, which the widget maps to values through lists kept in the same order as the box
 * texts. The layout and the painting compute their positions separately from the same numbers, so
 * a change to one needs the same change in the other.
 */
#include "CameraControlExposureIrisWidget.h"

#include "CameraControlJoystickWidget.h"
#include "ColourPalette.h"
#include "GraphicsItems.h"
#include "GraphicsSlider.h"
#include "SwitcherPainter.h"
#include "SwitcherPixmap.h"
#include "Wheels.h"

#include <QFontMetrics>
#include <QGraphicsSceneResizeEvent>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The argument order matters for NaN: max(0.0, NaN) compares false and yields 0.0, so NaN comes
// out as 0 rather than passing through.
double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// A value at the reports' resolution of 1/2048.
int16_t atResolution(double v) { return int16_t(v * CameraControlExposureIrisWidget::kResolution); }

SwitcherPixmap pix(const char* name) { return SwitcherPixmap(QString::fromLatin1(name)); }

SwitcherGraphicsSpinBox* valueBox(int width, QGraphicsItem* parent)
{
    auto* box = new SwitcherGraphicsSpinBox(Qt::Horizontal, SwitcherPixmap(), pix(":/Camera_Gain_SS_Buttons_Left_Hover.png"),
                                            pix(":/Camera_Gain_SS_Buttons_Left_Press.png"), SwitcherPixmap(),
                                            pix(":/Camera_Gain_SS_Buttons_Right_Hover.png"),
                                            pix(":/Camera_Gain_SS_Buttons_Right_Press.png"), parent);
    box->setBoxWidth(width);
    return box;
}

// Gives one text per value in the same order, so that a box index is also an index into the value
// list. With plusSign, zero and positive numbers get a "+" (0 becomes "+0db" with the gain
// format), while negative ones already carry their minus.
QStringList intTexts(const QVector<int>& values, const QString& format, bool plusSign = false)
{
    QStringList out;
    for (int v : values)
        out << (plusSign && v >= 0 ? QStringLiteral("+") : QString()) + format.arg(v);
    return out;
}

} // namespace

CameraControlExposureIrisWidget::CameraControlExposureIrisWidget(QGraphicsItem* parent)
    : QGraphicsWidget(parent), m_captionFont(13, 1, true), m_captionPen(ColourPalette::kFoggyGrey),
      m_zoomEndPen(ColourPalette::kLCDGrey)
{
    m_open = tr("OPEN", "iris open");
    m_close = tr("CLOSE", "iris close");
    m_coarseCaption = tr("COARSE", "iris/exposure control");
    m_zoomCaption = tr("ZOOM", "zoom control");
    m_wide = tr("W", "zoom W");
    m_tele = tr("T", "zoom T");
    m_boxCaptions.insert(NDFilter, tr("FILTER"));
    m_boxCaptions.insert(Gain, tr("GAIN"));
    m_boxCaptions.insert(Shutter, tr("SHUTTER"));
    m_boxCaptions.insert(WhiteBalance, tr("BALANCE"));

    // The child controls have to exist before the connections below and before doLayout(), which
    // uses them without null checks.
    m_lights = new SwitcherGraphicsLights(pix(":/Camera_Coarse_Fader_Light_On.png"),
                                          pix(":/Camera_Coarse_Fader_Light_Off.png"),
                                          pix(":/Camera_Coarse_Fader_Light_Locked.png"), kLightCount, this);
    m_autoFocus = new SwitcherGraphicsButton(this);
    m_autoFocus->setPixmap(pix(":/Camera_Auto_focus_Default.png"));
    m_autoFocus->setPressedPixmap(pix(":/Camera_Auto_focus_Push.png"));
    m_coarseSlider = new SwitcherGraphicsSlider(Qt::Vertical, this);
    m_coarseSlider->setHandlePixmap(pix(":/Camera_Coarse_Slider_toggle_Default.png"),
                                    pix(":/Camera_Coarse_Slider_toggle_Active.png"));
    // The range starts at kCoarseMinimum instead of 0 because the coarse value is a divisor in
    // setIris() and setIrisCoarse().
    m_coarseSlider->setRange(kCoarseMinimum, 1);
    m_coarseSlider->setMinimumHeight(77);
    m_coarseSlider->setMaximumHeight(135);
    m_zoom = new SwitcherGraphicsSliderWheel(Qt::Vertical, pix(":/Camera_Zoom_Wheel_Background.png"),
                                             pix(":/Camera_Zoom_Wheel_texture.png"),
                                             pix(":/Camera_Zoom_Wheel_Gradient.png"),
                                             pix(":/Camera_Zoom_Wheel_Dot.png"), this);
    m_zoom->setMinimumHeight(94);
    m_zoom->setMaximumHeight(163);
    m_joystick = new CameraControlJoystickWidget(this);
    m_ndBox = valueBox(47, this);
    m_gainBox = valueBox(71, this);
    m_shutterBox = valueBox(71, this);
    m_whiteBalanceBox = valueBox(78, this);
    m_focus = new SwitcherGraphicsWheel(Qt::Horizontal, pix(":/Camera_Jog_Wheel_Background.png"),
                                        pix(":/Camera_Jog_Wheel_texture.png"), pix(":/Camera_Jog_Wheel_Gradient.png"),
                                        this);
    m_focus->setClipAdjustment(1, 0, -1, 0);

    connect(m_joystick, &CameraControlJoystickWidget::positionChanged, this,
            &CameraControlExposureIrisWidget::onJoystickPositionChange);
    connect(m_joystick, &CameraControlJoystickWidget::grabChanged, this,
            &CameraControlExposureIrisWidget::onJoystickGrabChange);
    connect(m_coarseSlider, &SwitcherGraphicsSlider::valueChange, this,
            &CameraControlExposureIrisWidget::onSliderValueChange);
    // A new press starts a new hold: nothing has moved yet and no report is parked. NaN stands for
    // "no report", since 0 is a valid iris.
    connect(m_coarseSlider->hiddenSlider(), &QAbstractSlider::sliderPressed, this, [this] {
        m_coarseMoved = false;
        m_heldIris = std::nan("");
    });
    // A click that moved nothing, or a hold let go, shows the iris the camera reported meanwhile.
    connect(m_coarseSlider->hiddenSlider(), &QAbstractSlider::sliderReleased, this, [this] {
        if (!m_coarseMoved && !std::isnan(m_heldIris))
            setIris(m_heldIris);
    });
    connect(m_zoom, &SwitcherGraphicsSliderWheel::valueChanged, this,
            &CameraControlExposureIrisWidget::onZoomValueChange);
    connect(m_focus, &SwitcherGraphicsWheel::relativeMovement, this,
            [this](double rel, Qt::KeyboardModifiers) { emit focusChanged(rel); });
    connect(m_autoFocus, &SwitcherGraphicsButton::clicked, this, [this](bool) { emit autoFocusPressed(); });
    connect(m_ndBox, &SwitcherGraphicsSpinBox::valueChanged, this,
            [this](int i, const QString&) { onNDFilterValueChange(i); });
    connect(m_gainBox, &SwitcherGraphicsSpinBox::valueChanged, this,
            [this](int i, const QString&) { onDecibelValueChange(i); });
    connect(m_shutterBox, &SwitcherGraphicsSpinBox::valueChanged, this,
            [this](int i, const QString&) { onShutterValueChange(i); });
    connect(m_whiteBalanceBox, &SwitcherGraphicsSpinBox::valueChanged, this,
            [this](int i, const QString&) { onWhiteBalanceValueChange(i); });

    setAttribute(Qt::WA_NoSystemBackground);
    // The 97 is what doLayout() leaves beside the joystick, 48 on the left and 49 on the right, so
    // at the preferred width the joystick gets exactly its own preferred width.
    setPreferredSize(m_joystick->preferredWidth() + 97, 350);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    setFocusPolicy(Qt::StrongFocus);

    // Brings the controls in line with the members' starting values; the joystick's vertical axis
    // runs opposite to the factor, hence 1 - m_factor.
    setSliderSilently(m_coarse);
    m_joystick->setPosition(m_blackLevel, 1 - m_factor);
    updateLights();
    doLayout();
}

// Puts the same filter on this widget and on each control the user can operate; the lights are
// only a display and get none.
void CameraControlExposureIrisWidget::connectToEventFilter(QObject* filter)
{
    installEventFilter(filter);
    m_autoFocus->installEventFilter(filter);
    m_coarseSlider->connectToEventFilter(filter);
    m_joystick->installEventFilter(filter);
    for (SwitcherGraphicsSpinBox* b : {m_ndBox, m_gainBox, m_shutterBox, m_whiteBalanceBox})
        b->installEventFilter(filter);
    m_focus->installEventFilter(filter);
    m_zoom->installEventFilter(filter);
}

void CameraControlExposureIrisWidget::setIsHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}

// Adding 0.5 before the cut to int rounds to the nearest light, so the first one lights once the
// iris reaches half a light's share.
void CameraControlExposureIrisWidget::updateLights() { m_lights->setLitCount(int(m_iris * kLightCount + 0.5)); }

void CameraControlExposureIrisWidget::setSliderSilently(double value)
{
    // With the slider's signals blocked, setting it from code cannot reach onSliderValueChange().
    // Otherwise a camera report could be sent back as a user change, and that slot, which itself
    // calls this method, could be entered again.
    const QSignalBlocker block(m_coarseSlider);
    m_coarseSlider->setValue(value);
}

// ---- iris, coarse and black level ---------------------------------------------------------------

void CameraControlExposureIrisWidget::onJoystickPositionChange(double x, double y)
{
    // The old values are kept so that a purely sideways movement sends no iris and a purely
    // vertical one sends no black level.
    const double oldIris = m_iris;
    const double oldLevel = m_blackLevel;
    // The top of the stick's travel (y = 0) is the full factor. With coarse at 0.8, y = 0.25 gives
    // a factor of 0.75 and an iris of 0.6; the coarse value sets the most the stick can reach.
    m_factor = 1 - y;
    m_iris = m_factor * m_coarse;
    updateLights();
    m_blackLevel = x;
    if (m_iris != oldIris || m_blackLevel != oldLevel)
        m_stickMoved = true;
    if (m_iris != oldIris)
        emit irisChanged(m_iris);
    if (m_blackLevel != oldLevel)
        emit pedistalChanged(m_blackLevel, m_context);
}

void CameraControlExposureIrisWidget::onJoystickGrabChange(bool grabbed)
{
    // Start of a hold: the movement flag and both parked reports are cleared, so nothing from an
    // earlier hold can be applied at the end of this one.
    if (grabbed) {
        m_stickMoved = false;
        m_heldIris = m_heldBlackLevel = std::nan("");
        return;
    }
    // After a real movement that the user ended, the final position is sent once more for both
    // axes, even if only one changed. Parked reports are dropped here, because the user's setting
    // replaces them.
    if (m_stickMoved && !m_joystick->wasLetGo()) {
        emit irisChanged(m_iris);
        emit pedistalChanged(m_blackLevel, m_context);
        return;
    }
    // A click that moved nothing, or a hold let go (the stick hidden, disabled or taken from its
    // camera), sends nothing more; what the camera reported meanwhile shows now.
    if (!std::isnan(m_heldIris))
        setIris(m_heldIris);
    if (!std::isnan(m_heldBlackLevel))
        setPedistal(m_heldBlackLevel, m_context);
}

// Moves the iris in proportion and leaves the factor, and so the joystick, where it is: with a
// factor of 0.5, a slider value of 0.8 gives an iris of 0.4. NaN counts as the minimum.
void CameraControlExposureIrisWidget::onSliderValueChange(double value)
{
    m_coarse = std::isnan(value) ? kCoarseMinimum : std::min(1.0, std::max(kCoarseMinimum, value));
    setSliderSilently(m_coarse);
    m_iris = m_factor * m_coarse;
    // Only a change made while the slider is held counts as a movement; it keeps the release
    // handler from putting a parked report over the user's value.
    if (m_coarseSlider->isGrabbed())
        m_coarseMoved = true;
    emit irisChanged(m_iris);
    emit irisCoarseChanged(m_coarse);
    updateLights();
}

// Takes an iris reported by the camera and works backwards to the stick position, keeping the
// coarse value if it can. With coarse at 0.8, a report of 0.4 gives a factor of 0.5 and puts the
// stick at y = 0.5. It emits no signal itself.
void CameraControlExposureIrisWidget::setIris(double value)
{
    if (std::isnan(value))
        return;
    // Either control changes the iris, so holding either one parks the report. Only the latest is
    // kept, and the release handlers pass it back here once the grab is over.
    if (m_joystick->isGrabbed() || m_coarseSlider->isGrabbed()) {
        m_heldIris = value;
        return;
    }
    const double v = clamp01(value);
    // Differences below one resolution step are ignored, so a report of the value just sent does
    // not nudge the stick through rounding.
    if (atResolution(v) == atResolution(m_iris))
        return;
    // An iris above the coarse value would need a factor above 1, which the stick cannot show. The
    // coarse value then goes to full: with coarse at 0.5, a report of 0.8 gives coarse 1, factor
    // 0.8 and y = 0.2.
    if (atResolution(v) > atResolution(m_coarse)) {
        m_coarse = 1;
        setSliderSilently(1);
    }
    m_iris = v;
    m_factor = m_iris / m_coarse;
    m_joystick->setY(1 - m_factor);
    updateLights();
}

void CameraControlExposureIrisWidget::setIrisCoarse(double value)
{
    // Below the slider's minimum (0 included) the iris / coarse division would fail.
    m_coarse = std::isnan(value) ? kCoarseMinimum : std::min(1.0, std::max(kCoarseMinimum, value));
    setSliderSilently(m_coarse);
    // The factor is kept and the iris follows the new coarse value: factor 0.5 with coarse going
    // from 0.8 to 0.6 takes the iris from 0.4 to 0.3. The factor is then derived again so that the
    // three still agree if the iris was clamped.
    m_iris = clamp01(m_factor * m_coarse);
    m_factor = m_iris / m_coarse;
    m_joystick->setY(1 - m_factor);
    updateLights();
}

void CameraControlExposureIrisWidget::setPedistal(double level, ColourRGBY context)
{
    // The context is taken over even when the level is NaN or the stick is held, because the next
    // pedistalChanged sent by the stick carries it.
    m_context = context;
    if (std::isnan(level))
        return;
    // The unclamped level is parked during a hold; the release handler passes it through this
    // method again, where it is clamped and compared.
    if (m_joystick->isGrabbed())
        m_heldBlackLevel = level;
    const double v = clamp01(level);
    if (atResolution(v) != atResolution(m_blackLevel) && !m_joystick->isGrabbed()) {
        m_blackLevel = v;
        m_joystick->setX(v);
    }
}

void CameraControlExposureIrisWidget::onZoomValueChange(double value)
{
    // Squares the deflection but keeps its size ordering and flips the sign, which gives fine
    // control near the centre: 0.5 becomes -0.25, while -0.1 becomes 0.01.
    emit zoomSpeedChanged(-value * std::fabs(value));
}

// The wheel has no absolute position, so a reported focus turns it by the difference from the last
// report: 0.50 followed by 0.53 moves it by 0.03. An infinite or NaN value is refused, as it would
// stay in m_lastFocus and spoil the next difference too.
void CameraControlExposureIrisWidget::setFocus(double focus)
{
    if (!std::isfinite(focus))
        return;
    m_focus->relativeMove(focus - m_lastFocus);
    m_lastFocus = focus;
}

void CameraControlExposureIrisWidget::setOnAir(bool onAir) { m_joystick->setAlternateStick(onAir); }

// ---- value boxes --------------------------------------------------------------------------------

void CameraControlExposureIrisWidget::setNDFilterValues(QVector<int> values)
{
    // The values are stored before the box is filled, so an index coming from the box already
    // refers to the new list.
    m_ndValues = values;
    m_ndBox->setValues(intTexts(values, QStringLiteral("%L1")));
}

void CameraControlExposureIrisWidget::setDecibelValues(QVector<int> values)
{
    m_gainValues = values;
    m_gainBox->setValues(intTexts(values, tr("%L1db", "camera control gain value format"), true));
}

void CameraControlExposureIrisWidget::setWhiteBalanceValues(QVector<int> values)
{
    m_whiteBalanceValues = values;
    m_whiteBalanceBox->setValues(intTexts(values, tr("%L1K", "white balance value (colour temperature)")));
}

void CameraControlExposureIrisWidget::setShutterValues(QVector<qreal> values)
{
    // Durations that cannot be shown as 1/n are left out.
    m_shutterValues.clear();
    for (qreal v : values)
        if (std::isfinite(v) && v > 0)
            m_shutterValues.append(v);
    // The old temporary index refers to the list about to be replaced, so it is cleared before the
    // rebuild.
    m_shutterTemporary = -1;
    rebuildShutterEntries();
}

void CameraControlExposureIrisWidget::setCameraFramesPerSecond(int fps)
{
    // The selected and the temporary entry are remembered as durations, because their indexes lose
    // their meaning once the list is filtered for the new frame rate.
    const int selected = m_shutterBox->currentIndex();
    const qreal keep = selected >= 0 && selected < m_shutterOffered.size() ? m_shutterOffered[selected] : -1;
    const qreal temporary = m_shutterTemporary >= 0 ? m_shutterOffered[m_shutterTemporary] : -1;
    m_fps = std::max(0, fps);
    m_shutterTemporary = -1;
    rebuildShutterEntries();
    // The rebuild only takes durations from m_shutterValues, so a temporary one has to be put back
    // by hand. It returns even if it is longer than a frame at the new rate, since it is what the
    // camera reported.
    if (temporary > 0) {
        int at = 0;
        while (at < m_shutterOffered.size() && m_shutterOffered[at] >= temporary)
            ++at;
        m_shutterOffered.insert(at, temporary);
        m_shutterTemporary = at;
        QStringList texts;
        for (qreal v : m_shutterOffered)
            texts << shutterText(v);
        m_shutterBox->setValues(texts);
    }
    // The duration shown stays selected while it is still offered.
    for (int i = 0; keep > 0 && i < m_shutterOffered.size(); ++i)
        if (std::fabs(m_shutterOffered[i] - keep) < 1) {
            m_shutterBox->setCurrent(i);
            break;
        }
}

// Offers the durations, in microseconds, that fit into one frame. At 25 frames per second the
// limit is 40000, so 20000 stays and 50000 goes; a rate of 0 means unknown and sets no limit. A
// temporary entry is lost here, so callers reset m_shutterTemporary first.
void CameraControlExposureIrisWidget::rebuildShutterEntries()
{
    m_shutterOffered.clear();
    const double longest = m_fps > 0 ? 1000000.0 / m_fps : 0;
    for (qreal v : m_shutterValues)
        if (m_fps <= 0 || v <= longest)
            m_shutterOffered.append(v);
    QStringList texts;
    for (qreal v : m_shutterOffered)
        texts << shutterText(v);
    m_shutterBox->setValues(texts);
}

// Writes a duration as a fraction of a second: 8000 microseconds gives 1/125, and 16667 gives
// 59.999, rounded to 1/60. The duration must be above 0, which setShutterValues() and setShutter()
// see to before a value enters the list.
QString CameraControlExposureIrisWidget::shutterText(qreal usecs)
{
    return QStringLiteral("%L1/%L2").arg(1).arg(qint64(std::round(1000000.0 / usecs)));
}

void CameraControlExposureIrisWidget::setSensorGain(int dB)
{
    // A gain that is not in the list leaves the box as it is; the ND filter and white balance
    // setters below behave the same way. Only the shutter adds an entry for an unlisted value.
    const int i = m_gainValues.indexOf(dB);
    if (i >= 0)
        m_gainBox->setCurrent(i);
}

void CameraControlExposureIrisWidget::setSensorNDFilter(int ndFilter)
{
    const int i = m_ndValues.indexOf(ndFilter);
    if (i >= 0)
        m_ndBox->setCurrent(i);
}

void CameraControlExposureIrisWidget::setWhiteBalance(int temperature)
{
    const int i = m_whiteBalanceValues.indexOf(temperature);
    if (i >= 0)
        m_whiteBalanceBox->setCurrent(i);
}

// Shows the reported duration, adding a temporary entry if the camera uses one that is not
// offered. At most one such entry exists, and the next valid report removes it before looking for
// a match.
void CameraControlExposureIrisWidget::setShutter(int shutterUsecs)
{
    if (shutterUsecs <= 0)
        return;
    if (m_shutterTemporary >= 0) {
        m_shutterTemporary = -1;
        rebuildShutterEntries();
    }
    // Listed durations may be fractional while reports are whole microseconds, so a difference
    // below 1 counts as equal: 16666.67 matches a report of 16667.
    for (int i = 0; i < m_shutterOffered.size(); ++i)
        if (std::fabs(m_shutterOffered[i] - shutterUsecs) < 1) {
            m_shutterBox->setCurrent(i);
            return;
        }
    // The place is found on the footing that the list runs from long to short. With 20000, 10000
    // and 4000 offered, a report of 8000 goes in at index 2, between 10000 and 4000.
    int at = 0;
    while (at < m_shutterOffered.size() && m_shutterOffered[at] >= shutterUsecs)
        ++at;
    m_shutterOffered.insert(at, qreal(shutterUsecs));
    m_shutterTemporary = at;
    QStringList texts;
    for (qreal v : m_shutterOffered)
        texts << shutterText(v);
    // The box needs the new texts before the selection, because index `at` refers to the list with
    // the temporary entry in it.
    m_shutterBox->setValues(texts);
    m_shutterBox->setCurrent(at);
}

// The boxes only ask for an entry: the chosen one is shown and sent.
void CameraControlExposureIrisWidget::onNDFilterValueChange(int index)
{
    // The index comes from the box, so it is checked against the value list before use; with an
    // empty list nothing is sent.
    if (index < 0 || index >= m_ndValues.size())
        return;
    m_ndBox->setCurrent(index);
    emit ndFilterChanged(m_ndValues[index]);
}

void CameraControlExposureIrisWidget::onDecibelValueChange(int index)
{
    if (index < 0 || index >= m_gainValues.size())
        return;
    m_gainBox->setCurrent(index);
    emit gainChanged(m_gainValues[index]);
}

void CameraControlExposureIrisWidget::onShutterValueChange(int index)
{
    if (index < 0 || index >= m_shutterOffered.size())
        return;
    m_shutterBox->setCurrent(index);
    // Sent as whole microseconds, so 16666.67 goes out as 16667, which setShutter() matches to the
    // same entry when the camera reports it back.
    emit shutterChanged(int(std::round(m_shutterOffered[index])));
}

void CameraControlExposureIrisWidget::onWhiteBalanceValueChange(int index)
{
    if (index < 0 || index >= m_whiteBalanceValues.size())
        return;
    m_whiteBalanceBox->setCurrent(index);
    emit whiteBalanceChanged(m_whiteBalanceValues[index]);
}

// ---- layout and drawing -------------------------------------------------------------------------

void CameraControlExposureIrisWidget::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    doLayout();
}

void CameraControlExposureIrisWidget::showEvent(QShowEvent* event)
{
    QGraphicsWidget::showEvent(event);
    doLayout();
}

// Places the controls by hand from the current size: the boxes in a row on top, the lights on the
// left, the joystick in the middle, zoom above coarse on the right, and the focus wheel along the
// bottom.
void CameraControlExposureIrisWidget::doLayout()
{
    const double w = size().width();
    const double h = size().height();
    // Half the height left for the right-hand column, shared by zoom and coarse. At a height of
    // 350 it is 148: zoom runs from 64 to 162 and the coarse slider from 212 to 310. paint() uses
    // the same formula.
    const int g = int((h - 54) / 2);
    double x = 14;
    for (SwitcherGraphicsSpinBox* b : {m_ndBox, m_gainBox, m_shutterBox, m_whiteBalanceBox}) {
        b->setGeometry(QRectF(QPointF(x, 16), b->preferredSize()));
        x += b->preferredWidth() + 2;
    }
    m_joystick->setGeometry(QRectF(48, 41, w - 97, h - 74));
    m_lights->setGeometry(QRectF(10, 68, 28, h - 101));
    const double centreX = w - 25;
    // Positions that come from centring are cut to whole pixels, so that an odd width does not
    // leave a control on a half pixel.
    const double zoomWidth = m_zoom->preferredWidth();
    m_zoom->setGeometry(QRectF(std::trunc(centreX - zoomWidth / 2), 64, zoomWidth, g - 50));
    const double sliderWidth = m_coarseSlider->preferredWidth();
    m_coarseSlider->setGeometry(QRectF(std::trunc(centreX - sliderWidth / 2), g + 64, sliderWidth, g - 50));
    const QSizeF af = m_autoFocus->preferredSize();
    m_autoFocus->setGeometry(QRectF(QPointF(std::trunc(w - 49 + (47 - af.width()) / 2), h - 4 - af.height()), af));
    const QSizeF fw = m_focus->preferredSize();
    m_focus->setGeometry(QRectF(QPointF(std::trunc((w - fw.width()) / 2), h - 27), fw));
}

void CameraControlExposureIrisWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    SwitcherPainter p(painter);
    const double w = size().width();
    const double h = size().height();
    // Has to match doLayout(), as the coarse caption at g + 45 belongs to the slider placed at g +
    // 64, just as the zoom caption at 45 belongs to the wheel at 64.
    const int g = int((h - 54) / 2);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ColourPalette::kGrey6);
    painter->drawRect(QRectF(0, 0, w, 38));
    p.setPen(m_highlighted ? ColourPalette::kOwlGrey : ColourPalette::kStormGrey);
    p.drawLines({QLine(0, 0, int(w) - 1, 0), QLine(0, 38, int(w) - 1, 38)});

    // Box captions above the boxes.
    const SwitcherFont boxFont(13, 2, false);
    painter->setFont(boxFont);
    painter->setPen(ColourPalette::kFoggyGrey);
    // The caption keys index this array directly, so its order must follow the values of NDFilter,
    // Gain, Shutter and WhiteBalance, which have to lie between 0 and 3.
    const SwitcherGraphicsSpinBox* boxes[4] = {m_ndBox, m_gainBox, m_shutterBox, m_whiteBalanceBox};
    for (auto it = m_boxCaptions.constBegin(); it != m_boxCaptions.constEnd(); ++it) {
        // Taken from the box's actual geometry, so a caption stays centred over its box when the
        // box widths change.
        const QRectF b = boxes[it.key()]->geometry();
        painter->drawText(QRectF(b.left(), 4, b.width(), 12), Qt::AlignHCenter | Qt::AlignBottom, it.value());
    }

    painter->setFont(m_captionFont);
    painter->setPen(m_captionPen);
    painter->drawText(QRectF(0, 45, 48, h - 10 - 45), Qt::AlignHCenter | Qt::AlignTop, m_open);
    painter->drawText(QRectF(0, 45, 48, h - 10 - 45), Qt::AlignHCenter | Qt::AlignBottom, m_close);
    painter->drawText(QRectF(w - 49, 45, 47, 20), Qt::AlignHCenter | Qt::AlignTop, m_zoomCaption);
    painter->drawText(QRectF(w - 49, g + 45, 47, 20), Qt::AlignHCenter | Qt::AlignTop, m_coarseCaption);

    const QRectF z = m_zoom->geometry();
    painter->setPen(m_zoomEndPen);
    const QFontMetrics fm(m_captionFont);
    // The two end letters are centred at one quarter and three quarters of the wheel's height, to
    // its left; half the font height is taken off to turn the centre into a top edge.
    painter->drawText(QRectF(z.left() - 12 - 12, z.top() + z.height() / 4 - fm.height() / 2.0, 12, fm.height()),
                      Qt::AlignRight | Qt::AlignVCenter, m_tele);
    painter->drawText(QRectF(z.left() - 12 - 12, z.top() + z.height() * 3 / 4 - fm.height() / 2.0, 12, fm.height()),
                      Qt::AlignRight | Qt::AlignVCenter, m_wide);
    // Short marks on both sides of the wheel show the middle of its height.
    const int mid = int(z.center().y());
    p.drawLines({QLine(int(z.left()) - 5, mid, int(z.left()) - 2, mid),
                 QLine(int(z.right()) + 2, mid, int(z.right()) + 5, mid)});
}
