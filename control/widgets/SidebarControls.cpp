/*
 * Provides a fixed-width fragment base, a button painted from pixmaps and a row of clickable page
 * dots. The button chooses its image from its enabled, checked, down and hover state at each
 * paint, and its pixmap setters store images and request a repaint. It also filters its own
 * events, so that clicks outside its hit shape are dropped before QPushButton sees them. The dots'
 * centres are computed in updateLayout(), and painting and hit testing both read that list, so the
 * drawn and the clickable places agree.
 */
#include "SidebarControls.h"

#include "ColourPalette.h"
#include "SwitcherFont.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

// --- fragment base ---------------------------------------------------------------------------------

SidebarWidgetFragmentBase::SidebarWidgetFragmentBase(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedWidth(272);
}

void SidebarWidgetFragmentBase::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateLayout();
}

void SidebarWidgetFragmentBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

// --- pixmap button ---------------------------------------------------------------------------------

SidebarWidgetPixmapButton::SidebarWidgetPixmapButton(QWidget* parent, bool rounded) : QPushButton(parent)
{
    init(SwitcherPixmap(), rounded);
}

SidebarWidgetPixmapButton::SidebarWidgetPixmapButton(QWidget* parent, const SwitcherPixmap& normal, bool rounded)
    : QPushButton(parent)
{
    init(normal, rounded);
}

void SidebarWidgetPixmapButton::init(const SwitcherPixmap& normal, bool rounded)
{
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
    m_rounded = rounded;
    setFont(SwitcherFont(9, 1, false));
    // The normal pixmap alone decides the button's size, in logical pixels; images for other
    // states are centred within it.
    setFixedSize(normal.logicalSize());
    m_normal = normal;
    m_pressed = SwitcherPixmap();
    // The button watches itself because a filter runs ahead of event() and can discard a press
    // before QPushButton goes into its down state.
    installEventFilter(this);
}

void SidebarWidgetPixmapButton::setNormalPixmap(const SwitcherPixmap& normal, const SwitcherPixmap& pressed)
{
    setFixedSize(normal.logicalSize());
    m_normal = normal;
    m_pressed = pressed;
    update();
}

void SidebarWidgetPixmapButton::setCheckedPixmap(const SwitcherPixmap& checked, const SwitcherPixmap& checkedPressed)
{
    m_checked = checked;
    m_checkedPressed = checkedPressed;
    update();
}

void SidebarWidgetPixmapButton::setDisabledPixmap(const SwitcherPixmap& disabled,
                                                  const SwitcherPixmap& disabledChecked)
{
    m_disabled = disabled;
    m_disabledChecked = disabledChecked;
    update();
}

void SidebarWidgetPixmapButton::setHoverPixmap(const SwitcherPixmap& hover)
{
    // Without tracking, moves arrive only while a mouse button is held, and hover could not follow
    // the pointer in and out of a round button's circle. A null pixmap turns tracking off again.
    setMouseTracking(!hover.isNull());
    m_hover = hover;
    update();
}

void SidebarWidgetPixmapButton::setRounded(bool rounded)
{
    m_rounded = rounded;
    update();
}

void SidebarWidgetPixmapButton::setChecked(bool checked)
{
    // Has to come first, because QAbstractButton::setChecked() ignores a button that is not
    // checkable.
    if (!m_userCheckable)
        setCheckable(checked);
    QPushButton::setChecked(checked);
    update();
}

void SidebarWidgetPixmapButton::nextCheckState()
{
    // A click on a program-controlled button still emits clicked(), but its checked state is left
    // to setChecked().
    if (m_userCheckable)
        QPushButton::nextCheckState();
}

bool SidebarWidgetPixmapButton::isInHitRect(const QPoint& pos) const
{
    if (!m_rounded)
        return QRect(0, 0, width(), height()).contains(pos);
    // For a width of 41, c is 20 and the radius 20.5: the point (0, 20) is 20 away and inside, the
    // corner (0, 0) is about 28.3 away and outside. The height is not used, so a rounded button is
    // expected to be square.
    const int d = width() - 1;
    const int c = d / 2;
    const double dx = pos.x() - c;
    const double dy = pos.y() - c;
    return std::sqrt(dx * dx + dy * dy) <= 0.5 * width();
}

void SidebarWidgetPixmapButton::setHovered(bool hovered)
{
    // Moves come in quick succession; a repaint is requested only when the hover state flips.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
}

bool SidebarWidgetPixmapButton::event(QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        event->ignore();
        return false;
    }
    return QPushButton::event(event);
}

bool SidebarWidgetPixmapButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const auto* me = static_cast<QMouseEvent*>(event);
            if (!isInHitRect(me->localPos().toPoint()))
                return true;
            break;
        }
        case QEvent::MouseMove: {
            const auto* me = static_cast<QMouseEvent*>(event);
            // Moves only update the hover state and still go on to QPushButton, unlike clicks
            // outside the shape.
            setHovered(isInHitRect(me->localPos().toPoint()));
            break;
        }
        case QEvent::Enter:
            // Entering the widget at the corner of a round button is not yet hovering, so the
            // cursor position is tested here too.
            setHovered(isInHitRect(mapFromGlobal(QCursor::pos())));
            break;
        case QEvent::Leave:
            setHovered(false);
            break;
        default:
            break;
        }
    }
    return QPushButton::eventFilter(watched, event);
}

// The first match wins, in the order disabled, checked, pressed, hover, normal. A disabled button
// without a fitting disabled image falls through to the images of an enabled one. A checked button
// never gets past its own branch: if no checked image was set the result is null and paintEvent()
// draws nothing.
const SwitcherPixmap& SidebarWidgetPixmapButton::currentPixmap() const
{
    const bool enabled = isEnabled();
    if (!enabled && isChecked() && !m_disabledChecked.isNull())
        return m_disabledChecked;
    if (!enabled && !m_disabled.isNull())
        return m_disabled;
    if (isChecked())
        return isDown() && !m_checkedPressed.isNull() ? m_checkedPressed : m_checked;
    if (isDown() && !m_pressed.isNull())
        return m_pressed;
    if (m_hovered && !m_hover.isNull())
        return m_hover;
    return m_normal;
}

void SidebarWidgetPixmapButton::paintEvent(QPaintEvent*)
{
    const SwitcherPixmap& pix = currentPixmap();
    if (pix.isNull())
        return;
    QPainter p(this);
    // A 30-wide image in a 40-wide button starts at x = 5; one larger than the button starts at 0
    // and is cut off at the right and bottom.
    p.drawPixmap(qMax(0, (width() - pix.logicalWidth()) / 2), qMax(0, (height() - pix.logicalHeight()) / 2), pix);
}

// --- page indicator --------------------------------------------------------------------------------

SidebarCarouselPageIndicator::SidebarCarouselPageIndicator(QWidget* parent) : SidebarWidgetFragmentBase(parent)
{
    setMouseTracking(true);
}

void SidebarCarouselPageIndicator::setCurrentPage(int index)
{
    // The index is stored unchecked; one outside the row, such as -1, simply matches no dot when
    // painting.
    m_current = index;
    update();
}

void SidebarCarouselPageIndicator::setActivePage(int index)
{
    m_active = index;
    update();
}

void SidebarCarouselPageIndicator::setPageCount(int count)
{
    m_count = qMax(0, count);
    // Dots are 8 wide and 22 apart from centre to centre, so n of them take 22n - 14 pixels: 52
    // for three. With no dots the negative result is raised to 0. This replaces the minimum that
    // the base's fixed width had set.
    setMinimumWidth(qMax(0, 22 * m_count - 14));
    // Called directly, since a new count need not resize the widget and so might bring no resize
    // event.
    updateLayout();
    update();
}

void SidebarCarouselPageIndicator::updateLayout()
{
    m_centres.clear();
    if (m_count <= 0)
        return;
    // The 4 is the dot's radius, leading from its left edge to its centre. At width 272 three dots
    // get x = (272 - 52) / 2 + 4 = 114, then 136 and 158.
    const double x0 = (width() - qMax(0, 22 * m_count - 14)) / 2.0 + 4;
    const double y = (height() - 8) / 2.0 + 4;
    for (int i = 0; i < m_count; ++i)
        m_centres.append(QPointF(x0 + 22 * i, y));
}

QPointF SidebarCarouselPageIndicator::dotCentreF(int index) const
{
    return index >= 0 && index < m_centres.size() ? m_centres.at(index) : QPointF();
}

QPoint SidebarCarouselPageIndicator::dotCentre(int index) const { return dotCentreF(index).toPoint(); }

int SidebarCarouselPageIndicator::findNearest(const QPoint& point) const
{
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < m_centres.size(); ++i) {
        const double d = std::hypot(point.x() - m_centres[i].x(), point.y() - m_centres[i].y());
        // The strict comparison gives a point midway between two dots to the left one. Such a
        // point on the row is 11 pixels from both, so the limit of 14 below leaves no gap between
        // neighbours.
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best >= 0 && bestDistance <= 14 ? best : -1;
}

void SidebarCarouselPageIndicator::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    m_hovered = findNearest(event->localPos().toPoint());
    update();
}

void SidebarCarouselPageIndicator::leaveEvent(QEvent*)
{
    m_hovered = -1;
    update();
}

void SidebarCarouselPageIndicator::mousePressEvent(QMouseEvent* event)
{
    // Accepted even when no dot is hit, so the press does not travel on to the parent widget.
    event->accept();
    const int index = findNearest(event->localPos().toPoint());
    if (index >= 0)
        emit pressed(index);
}

void SidebarCarouselPageIndicator::paintEvent(QPaintEvent*)
{
    if (m_count == 0)
        return;
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < m_centres.size(); ++i) {
        // The light colour takes precedence, so the active page shows orange only while it is
        // neither current nor hovered.
        if (i == m_current || i == m_hovered)
            p.setBrush(QColor(200, 200, 200));
        else if (i == m_active)
            p.setBrush(ColourPalette::kDawnOrange);
        else
            p.setBrush(ColourPalette::kNightSkyGrey);
        p.drawEllipse(m_centres[i], 4.0, 4.0);
    }
}
