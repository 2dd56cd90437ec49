#include "GraphicsItems.h"

#include "SwitcherFont.h"
#include "SwitcherPainter.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <cmath>

// ---- SwitcherGraphicsButton ---------------------------------------------------------------------

SwitcherGraphicsButton::SwitcherGraphicsButton(QGraphicsItem* parent, Qt::WindowFlags flags)
    : QGraphicsWidget(parent, flags)
{
    init();
}

SwitcherGraphicsButton::SwitcherGraphicsButton(const SwitcherPixmap& normal, const SwitcherPixmap& pressed,
                                               const SwitcherPixmap& checked, const SwitcherPixmap& checkedPressed,
                                               QGraphicsItem* parent, Qt::WindowFlags flags)
    : QGraphicsWidget(parent, flags)
{
    init();
    setPixmap(normal);
    setPressedPixmap(pressed);
    setCheckedPixmap(checked);
    setCheckedPressedPixmap(checkedPressed);
}

void SwitcherGraphicsButton::init()
{
    m_down = m_checkable = m_checked = m_partOfGroup = m_roundHitZone = false;
    m_text.clear();
    m_alignment = Qt::AlignCenter;
    m_colours[0] = QColor(255, 255, 255, 255);
    m_colours[1] = QColor(255, 255, 255, 255);
    m_colours[2] = QColor();
    m_colours[3] = QColor();
    setAttribute(Qt::WA_NoSystemBackground);
    setFont(SwitcherFont(9, 1, false));
    setContentsMargins(0, 0, 0, 0);
    setAcceptedMouseButtons(Qt::LeftButton);
    setMinimumSize(0, 0);
    setPreferredSize(0, 0);
}

void SwitcherGraphicsButton::setPixmap(const SwitcherPixmap& pixmap)
{
    setSlices(Normal, SwitcherPixmap(), SwitcherPixmap(), SwitcherPixmap());
    m_pixmaps[Normal] = pixmap;
    setMinimumSize(pixmap.logicalSize());
    setPreferredSize(pixmap.logicalSize());
}

void SwitcherGraphicsButton::setPressedPixmap(const SwitcherPixmap& pixmap)
{
    setSlices(Pressed, SwitcherPixmap(), SwitcherPixmap(), SwitcherPixmap());
    m_pixmaps[Pressed] = pixmap;
}

void SwitcherGraphicsButton::setCheckedPixmap(const SwitcherPixmap& pixmap)
{
    setSlices(Checked, SwitcherPixmap(), SwitcherPixmap(), SwitcherPixmap());
    m_pixmaps[Checked] = pixmap;
}

void SwitcherGraphicsButton::setCheckedPressedPixmap(const SwitcherPixmap& pixmap)
{
    setSlices(CheckedPressed, SwitcherPixmap(), SwitcherPixmap(), SwitcherPixmap());
    m_pixmaps[CheckedPressed] = pixmap;
}

void SwitcherGraphicsButton::setSlices(State state, const SwitcherPixmap& left, const SwitcherPixmap& middle,
                                       const SwitcherPixmap& right)
{
    m_slices[state][0] = left;
    m_slices[state][1] = middle;
    m_slices[state][2] = right;
}

void SwitcherGraphicsButton::setStretchPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& middle,
                                               const SwitcherPixmap& right)
{
    m_pixmaps[Normal] = SwitcherPixmap();
    setSlices(Normal, left, middle, right);
    setMinimumSize(left.logicalWidth() + right.logicalWidth() + 1, left.logicalHeight());
    setPreferredSize(left.logicalWidth() + middle.logicalWidth() + right.logicalWidth(), left.logicalHeight());
}

void SwitcherGraphicsButton::setStretchPressedPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& middle,
                                                      const SwitcherPixmap& right)
{
    m_pixmaps[Pressed] = SwitcherPixmap();
    setSlices(Pressed, left, middle, right);
}

void SwitcherGraphicsButton::setStretchCheckedPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& middle,
                                                      const SwitcherPixmap& right)
{
    m_pixmaps[Checked] = SwitcherPixmap();
    setSlices(Checked, left, middle, right);
}

void SwitcherGraphicsButton::setStretchCheckedPressedPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& middle,
                                                             const SwitcherPixmap& right)
{
    m_pixmaps[CheckedPressed] = SwitcherPixmap();
    setSlices(CheckedPressed, left, middle, right);
}

void SwitcherGraphicsButton::setText(const QString& text)
{
    m_text = text;
    update();
}

void SwitcherGraphicsButton::setTextAlignment(int alignment)
{
    m_alignment = alignment;
    update();
}

void SwitcherGraphicsButton::setTextColour(const QColor& normal, const QColor& checked, const QColor& disabled)
{
    setTextColour(normal, checked, disabled, normal);
}

void SwitcherGraphicsButton::setTextColour(const QColor& normal, const QColor& checked, const QColor& disabled,
                                           const QColor& pressed)
{
    m_colours[0] = normal;
    m_colours[1] = checked;
    m_colours[2] = disabled;
    m_colours[3] = pressed;
    update();
}

QColor SwitcherGraphicsButton::textColour(State state) const
{
    switch (state) {
    case Normal:
        return m_colours[0];
    case Checked:
        return m_colours[1];
    case Pressed:
        return m_colours[3];
    case CheckedPressed:
        break;
    }
    return m_colours[3];
}

QColor SwitcherGraphicsButton::currentTextColour() const
{
    if (!isEnabled())
        return m_colours[2];
    if (m_down)
        return m_colours[3];
    if (isChecked())
        return m_colours[1];
    return m_colours[0];
}

void SwitcherGraphicsButton::setChecked(bool checked)
{
    if (!m_checkable)
        return;
    m_checked = checked;
    update();
}

SwitcherPixmap SwitcherGraphicsButton::currentPixmap() const
{
    SwitcherPixmap p = m_pixmaps[Normal];
    if (isChecked() && !m_pixmaps[Checked].isNull())
        p = m_pixmaps[Checked];
    if (m_down) {
        if (!m_pixmaps[Pressed].isNull())
            p = m_pixmaps[Pressed];
        if (isChecked() && !m_pixmaps[CheckedPressed].isNull())
            p = m_pixmaps[CheckedPressed];
    }
    return p;
}

int SwitcherGraphicsButton::currentStretchState() const
{
    int s = Normal;
    if (isChecked() && !m_slices[Checked][0].isNull())
        s = Checked;
    if (m_down) {
        if (!m_slices[Pressed][0].isNull())
            s = Pressed;
        if (isChecked() && !m_slices[CheckedPressed][0].isNull())
            s = CheckedPressed;
    }
    return s;
}

void SwitcherGraphicsButton::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsWidget::paint(painter, option, widget);
    const qreal w = size().width();
    const qreal h = size().height();
    if (!isStretchMode()) {
        const SwitcherPixmap p = currentPixmap();
        if (!p.isNull())
            painter->drawPixmap(QPointF(0, 0), p);
    } else {
        const SwitcherPixmap* t = m_slices[currentStretchState()];
        const int L = t[0].logicalWidth();
        const int R = t[2].logicalWidth();
        painter->drawPixmap(QPointF(0, 0), t[0]);
        if (!t[1].isNull() && w - L - R > 0)
            painter->drawTiledPixmap(QRectF(L, 0, w - L - R, h), t[1], QPointF(0, 0));
        if (!t[2].isNull())
            painter->drawPixmap(QPointF(std::trunc(w - R), 0), t[2]);
    }
    if (!m_text.isEmpty()) {
        painter->setPen(currentTextColour());
        painter->setFont(font());
        painter->drawText(QRectF(0, 0, w, h - 1), m_alignment, m_text);
    }
}

bool SwitcherGraphicsButton::insideRound(const QPointF& pos) const
{
    const QPointF c(size().width() / 2, size().height() / 2);
    return std::hypot(pos.x() - c.x(), pos.y() - c.y()) <= size().width() / 2;
}

void SwitcherGraphicsButton::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Outside the round zone nothing happens, but the button still takes the release.
    if (m_roundHitZone && !insideRound(event->pos()))
        return;
    event->accept();
    m_down = true;
    update();
    emit pressed();
}

void SwitcherGraphicsButton::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const bool inside = m_roundHitZone ? insideRound(event->pos())
                                       : QRectF(QPointF(0, 0), size()).contains(event->pos());
    if (inside) {
        event->accept();
        if (m_checkable && !(m_checked && m_partOfGroup))
            m_checked = !m_checked;
        m_down = false;
        update();
        emit released();
        emit clicked(m_checkable && m_checked);
    } else {
        m_down = false;
        update();
        emit released();
    }
}

// ---- SwitcherGraphicsLights ---------------------------------------------------------------------

SwitcherGraphicsLights::SwitcherGraphicsLights(const SwitcherPixmap& lit, const SwitcherPixmap& unlit,
                                               const SwitcherPixmap& litDisabled, int count, QGraphicsItem* parent)
    : QGraphicsWidget(parent), m_count(count), m_lit(lit), m_unlit(unlit), m_litDisabled(litDisabled)
{
    setPreferredSize(lit.logicalWidth(), lit.logicalHeight() * std::max(count, 0));
}

void SwitcherGraphicsLights::setTopDown(bool topDown)
{
    m_topDown = topDown;
    update();
}

void SwitcherGraphicsLights::setLitCount(int count)
{
    m_litCount = count;
    update();
}

QPointF SwitcherGraphicsLights::lampPosition(int i) const
{
    const qreal w = size().width();
    const qreal h = size().height();
    const int pw = m_lit.logicalWidth();
    const int ph = m_lit.logicalHeight();
    // A single lamp sits at the top.
    const double s = m_count > 1 ? (h - ph) / (m_count - 1) : 0.0;
    double originY = 0;
    double stepY = s;
    if (!m_topDown) {
        originY = (m_count - 1) * s;
        stepY = -s;
    }
    double y = 0;
    for (int k = 0; k < i; ++k)
        y += stepY;
    return QPointF(w / 2 - pw / 2, originY + std::floor(y + 0.5));
}

SwitcherPixmap SwitcherGraphicsLights::lampPixmap(int i) const
{
    if (i >= m_litCount)
        return m_unlit;
    return isEnabled() ? m_lit : m_litDisabled;
}

void SwitcherGraphicsLights::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsWidget::paint(painter, option, widget);
    if (m_count <= 0)
        return;
    const qreal w = size().width();
    const qreal h = size().height();
    const int pw = m_lit.logicalWidth();
    const int ph = m_lit.logicalHeight();
    painter->save();
    painter->translate(w / 2 - pw / 2, 0);
    const double s = m_count > 1 ? (h - ph) / (m_count - 1) : 0.0;
    double step = s;
    if (!m_topDown) {
        painter->translate(0, (m_count - 1) * s);
        step = -s;
    }
    double y = 0;
    for (int i = 0; i < m_count; ++i) {
        painter->drawPixmap(QPointF(0, std::floor(y + 0.5)), lampPixmap(i));
        y += step;
    }
    painter->restore();
}

void releaseMouseGrab(QGraphicsItem* item)
{
    if (item->scene() && item->scene()->mouseGrabberItem() == item)
        item->ungrabMouse();
}

// ---- SwitcherGraphicsSlideLabel -----------------------------------------------------------------

SwitcherGraphicsSlideLabel::SwitcherGraphicsSlideLabel(QGraphicsItem* parent) : QGraphicsWidget(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

void SwitcherGraphicsSlideLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void SwitcherGraphicsSlideLabel::setText(const QString& text)
{
    m_text = text;
    update();
}

void SwitcherGraphicsSlideLabel::setOrientation(Qt::Orientation orientation)
{
    m_orientation = orientation;
    setCursor(orientation == Qt::Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

void SwitcherGraphicsSlideLabel::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsWidget::paint(painter, option, widget);
    SwitcherPainter p(painter);
    const QPalette::ColorGroup group =
        !isEnabled() ? QPalette::Disabled : (isActiveWindow() ? QPalette::Active : QPalette::Inactive);
    p->setFont(font());
    p.setPen(palette().color(group, QPalette::WindowText));
    p->drawText(QRect(0, 0, qRound(size().width()), qRound(size().height())), int(m_alignment), m_text);
}

void SwitcherGraphicsSlideLabel::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    if (m_sliding)
        return;
    m_sliding = true;
    m_last = event->pos();
    emit slideIsChanging(true);
}

void SwitcherGraphicsSlideLabel::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_sliding)
        return;
    const QPointF pos = event->pos();
    emit slideChanged(m_orientation == Qt::Horizontal ? pos.x() - m_last.x() : pos.y() - m_last.y());
    m_last = pos;
}

void SwitcherGraphicsSlideLabel::mouseReleaseEvent(QGraphicsSceneMouseEvent*) { endSlide(); }

void SwitcherGraphicsSlideLabel::ungrabMouseEvent(QEvent* event)
{
    QGraphicsWidget::ungrabMouseEvent(event);
    endSlide();
}

void SwitcherGraphicsSlideLabel::endSlide()
{
    if (!m_sliding)
        return;
    m_sliding = false;
    emit slideIsChanging(false);
}
