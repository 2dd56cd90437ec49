/*
 * Maps a square cursor between frame coordinates and widget pixels and turns mouse and slider
 * input into requests. Input does not touch m_cursor: the handlers emit userChanged signals, and
 * the cursorPositionChanged() and cursorSizeChanged() slots store the reported values in pixels
 * and repaint. The outer widget relays both directions, sizes the picker to the proportions of the
 * range and keeps the slider at the last reported size.
 */
#include "SidebarChromaKeyColourPicker.h"

#include "ColourPalette.h"
#include "SliderHandleGrab.h"
#include "StyledWidgets.h"
#include "SwitcherPainter.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// The slider counts ten-thousandths of the picture height, so 625 is a cursor of 0.0625 of the
// height.
constexpr int kSliderMinimum = 625;
constexpr int kSliderMaximum = 10000;
} // namespace

// QMarginsF serves here as four plain numbers: left and right are the smallest and largest x, top
// and bottom the smallest and largest y.
ChromaKeyColourPicker::ChromaKeyColourPicker(const QMarginsF& range, QWidget* parent)
    : SidebarWidgetFragmentBase(parent), m_range(range)
{
    setMouseTracking(false);
}

bool ChromaKeyColourPicker::rangeUsable() const
{
    // These are the divisors of the two conversions: the spans in deviceToScreen(), width and
    // height in screenToDevice().
    return m_range.right() != m_range.left() && m_range.bottom() != m_range.top() && width() > 0 && height() > 0;
}

QPointF ChromaKeyColourPicker::screenToDevice(const QPointF& screen) const
{
    if (!rangeUsable())
        return QPointF();
    // With a range of -16..16 by -9..9 on 320 by 180 pixels, pixel (80, 45) gives x = -16 + 32 *
    // 80 / 320 = -8 and y = -(-9 + 18 * 45 / 180) = 4.5.
    const double x = m_range.left() + (m_range.right() - m_range.left()) * screen.x() / width();
    const double y = -(m_range.top() + (m_range.bottom() - m_range.top()) * screen.y() / height());
    return QPointF(x, y);
}

QPointF ChromaKeyColourPicker::deviceToScreen(const QPointF& device) const
{
    if (!rangeUsable())
        return QPointF();
    // The result is the cursor's top left corner, not its centre: half the cursor's size is taken
    // off. It therefore undoes screenToDevice() only for a cursor of size zero.
    const double px = width() * (device.x() - m_range.left()) / (m_range.right() - m_range.left()) - m_cursor.width() / 2;
    const double py = height() * (-(device.y() + m_range.top())) / (m_range.bottom() - m_range.top()) -
                      m_cursor.height() / 2;
    return QPointF(px, py);
}

void ChromaKeyColourPicker::cursorPositionChanged(double x, double y)
{
    m_cursor.moveTopLeft(deviceToScreen(QPointF(x, y)));
    update();
}

void ChromaKeyColourPicker::cursorSizeChanged(double size)
{
    const double s = height() * size;
    // Grows or shrinks about the centre: at a height of 180, going from 0.1 to 0.2 takes the side
    // from 18 to 36 and moves the corner by 9 both ways.
    const double grow = (s - m_cursor.height()) / 2;
    m_cursor = QRectF(m_cursor.x() - grow, m_cursor.y() - grow, s, s);
    update();
}

void ChromaKeyColourPicker::setRange(QMarginsF newRange) { m_range = newRange; }

void ChromaKeyColourPicker::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    m_held = true;
    const QPoint pos = event->pos();
    // A press on the cursor only starts the hold, so the cursor does not jump under a click; the
    // next move sends a position.
    if (m_cursor.contains(QPointF(pos)))
        return;
    if (!rangeUsable())
        return;
    const QPointF d = screenToDevice(QPointF(pos));
    emit userChangedCursorPosition(d.x(), d.y());
}

void ChromaKeyColourPicker::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // event() can end the hold while the button is still down; moves after that are ignored.
    if (!m_held || !rangeUsable())
        return;
    const QPointF d = screenToDevice(event->localPos());
    emit userChangedCursorPosition(d.x(), d.y());
}

void ChromaKeyColourPicker::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    m_held = false;
}

bool ChromaKeyColourPicker::event(QEvent* event)
{
    if (SliderHandleGrab::endsHold(this, event))
        m_held = false;
    return SidebarWidgetFragmentBase::event(event);
}

void ChromaKeyColourPicker::paintEvent(QPaintEvent*)
{
    const int W = width();
    const int H = height();
    QPainter p(this);
    SwitcherPainter sp(&p);
    sp.setPen(QPen(ColourPalette::kBlack, 1));
    sp.setBrush(ColourPalette::kWhaleGrey);
    sp.drawRect(QRect(QPoint(0, 0), QPoint(W - 2, H - 2)));

    sp.setPen(QPen(ColourPalette::kMistGrey, 1));
    sp.drawLines({QLine(1, H / 2, W - 2, H / 2), QLine(W / 2, 1, W / 2, H - 2)});

    // Without a usable range there is no place to draw the cursor at.
    if (!rangeUsable() || m_cursor.height() <= 0)
        return;
    // The drawn square is limited to the picture, while m_cursor keeps the reported size. With H =
    // 180 and a cursor of 200, size is 178 and d is 11 + 0.5: 11 keeps it centred, and the half
    // makes int() round.
    const double size = std::min(double(H - 2), m_cursor.height());
    const double d = (m_cursor.height() - size) / 2 + 0.5;
    const int x = int(std::max(1.0, std::min(double(W) - size, m_cursor.x() + d)));
    const int y = int(std::max(1.0, std::min(double(H) - size, m_cursor.y() + d)));
    const int side = int(size);
    QColor fill = ColourPalette::kNightSkyGrey;
    fill.setAlphaF(0.5);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(fill);
    p.drawRect(QRect(x, y, side, side));
}

// ---- With the size slider ------------------------------------------------------------------

SidebarWidgetChromaKeyColourPicker::SidebarWidgetChromaKeyColourPicker(const QMarginsF& range, QWidget* parent)
    : SidebarWidgetFragmentBase(parent),
      m_picker(new ChromaKeyColourPicker(range, this)),
      m_slider(new StyledSlider(Qt::Vertical, this)),
      m_minX(range.left()),
      m_minY(range.top()),
      m_maxX(range.right()),
      m_maxY(range.bottom())
{
    // Raises the slider's value from 0 to 625; valueChanged is connected further down, so building
    // the widget sends no size request.
    m_slider->setRange(kSliderMinimum, kSliderMaximum);
    m_slider->setFixedWidth(17);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 15, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_picker);
    box->addSpacing(5);
    box->addWidget(m_slider);
    connect(m_slider, &QSlider::valueChanged, this, &SidebarWidgetChromaKeyColourPicker::onSliderValueChanged);
    connect(m_picker, &ChromaKeyColourPicker::userChangedCursorPosition, this,
            &SidebarWidgetChromaKeyColourPicker::userChangedCursorPosition);
    updateLayout();
}

void SidebarWidgetChromaKeyColourPicker::updateLayout()
{
    // 22 is the slider's width of 17 plus the gap of 5. At a width of 342 the picker gets 320, and
    // a range of 32 by 18 then makes it 180 high.
    const int w = std::max(0, width() - 22);
    const double spanX = m_maxX - m_minX;
    const int h = spanX != 0 ? int((m_maxY - m_minY) * w / spanX) : 0;
    m_picker->setFixedSize(w, std::max(0, h));
}

void SidebarWidgetChromaKeyColourPicker::cursorPositionChanged(double x, double y)
{
    m_picker->cursorPositionChanged(x, y);
}

void SidebarWidgetChromaKeyColourPicker::cursorSizeChanged(double size)
{
    const double scaled = 10000.0 * size;
    // Bounded before the cast, because converting a double that does not fit an int is undefined;
    // NaN and infinity fall back to the minimum.
    int v = std::isfinite(scaled) ? int(std::max(-1e9, std::min(1e9, scaled))) : kSliderMinimum;
    v = std::min(v, m_slider->maximum());
    v = std::max(v, kSliderMinimum);
    const bool blocked = m_slider->blockSignals(true);
    m_slider->setValue(v);
    m_slider->blockSignals(blocked);
    // Remembered so that onSliderValueChanged() can put the slider back here.
    m_lastSize = v;
    m_picker->cursorSizeChanged(size);
}

void SidebarWidgetChromaKeyColourPicker::setRange(double minX, double maxX, double minY, double maxY)
{
    m_minX = minX;
    m_maxX = maxX;
    m_minY = minY;
    m_maxY = maxY;
    // QMarginsF takes left, top, right, bottom, so the order differs from this method's
    // parameters.
    m_picker->setRange(QMarginsF(minX, minY, maxX, maxY));
    updateLayout();
}

void SidebarWidgetChromaKeyColourPicker::videoDimensionsChanged(double newWidth, double newHeight)
{
    const double m = std::min(newWidth, newHeight);
    // Written as a negation so that NaN is turned away as well.
    if (!(m > 8))
        return;
    // A smaller maximum can pull the slider's value down; unblocked, that would go out as a size
    // chosen by the operator. For 1920 by 1080 the maximum is 1072 / 1080 * 10000, cut to 9925.
    const bool blocked = m_slider->blockSignals(true);
    m_slider->setRange(kSliderMinimum, std::max(kSliderMinimum, int((m - 8) / m * 10000)));
    m_slider->blockSignals(blocked);
}

void SidebarWidgetChromaKeyColourPicker::onSliderValueChanged(int newValue)
{
    // The slider returns to the last reported size and moves for good only when
    // cursorSizeChanged() brings a new one. The block keeps this step back from calling the slot
    // again. A new value of 2500 is sent as 0.25.
    const bool blocked = m_slider->blockSignals(true);
    m_slider->setValue(m_lastSize);
    m_slider->blockSignals(blocked);
    emit userChangedCursorSize(newValue / 10000.0);
}
