#include "SidebarControls.h"

#include "ColourPalette.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

SidebarWidgetPixmapButton::SidebarWidgetPixmapButton(QWidget* parent, bool rounded)
    : QPushButton(parent), m_rounded(rounded)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setFont(SwitcherFont(9, 1, false));
}

void SidebarWidgetPixmapButton::setNormalPixmap(const SwitcherPixmap& normal, const SwitcherPixmap& pressed)
{
    m_normal = normal;
    m_pressed = pressed;
    setFixedSize(normal.logicalSize());
    update();
}

void SidebarWidgetPixmapButton::setHoverPixmap(const SwitcherPixmap& hover)
{
    m_hover = hover;
    setMouseTracking(!hover.isNull());
    update();
}

void SidebarWidgetPixmapButton::enterEvent(QEvent* event)
{
    m_hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void SidebarWidgetPixmapButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void SidebarWidgetPixmapButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const SwitcherPixmap* pix = &m_normal;
    if (isDown() && !m_pressed.isNull())
        pix = &m_pressed;
    else if (m_hovered && !m_hover.isNull())
        pix = &m_hover;
    if (!pix->isNull())
        p.drawPixmap(0, 0, *pix);
    if (!text().isEmpty()) {
        p.setPen(ColourPalette::kBonesGrey);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    Q_UNUSED(m_rounded);
}

SidebarCarouselPageIndicator::SidebarCarouselPageIndicator(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setMinimumHeight(14);
}

void SidebarCarouselPageIndicator::setCurrentPage(int page)
{
    m_current = page;
    update();
}

void SidebarCarouselPageIndicator::setPageCount(int count)
{
    m_count = count;
    setMinimumWidth(qMax(0, 22 * count - 14));
    updateGeometry();
    update();
}

QPoint SidebarCarouselPageIndicator::dotCentre(int index) const
{
    const int total = qMax(0, 22 * m_count - 14);
    const int left = (width() - total) / 2;
    return QPoint(left + 4 + 22 * index, height() / 2);
}

void SidebarCarouselPageIndicator::mousePressEvent(QMouseEvent* event)
{
    const QPointF p = event->localPos();
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < m_count; ++i) {
        const QPoint c = dotCentre(i);
        const double d = std::hypot(p.x() - c.x(), p.y() - c.y());
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (best >= 0 && bestDistance <= 14)
        emit pressed(best);
}

void SidebarCarouselPageIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < m_count; ++i) {
        p.setBrush(i == m_current ? ColourPalette::kAppColour : ColourPalette::kHurricaneGrey);
        p.drawEllipse(dotCentre(i), 4, 4);
    }
}
