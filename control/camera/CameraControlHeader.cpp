/*
 * Paints a camera's title strip and passes on the clicks of its lock button. The setters store
 * state and ask for a repaint, and paint chooses the background and the text style from the on-air
 * and highlight flags. The resize handler places the button and fits the gradient that paint later
 * uses, so the on-air look depends on a resize having come first.
 */
#include "CameraControlHeader.h"

#include "ColourPalette.h"
#include "GraphicsItems.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"
#include "SwitcherPixmap.h"

#include <QFontMetricsF>
#include <QGraphicsSceneResizeEvent>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>

#include <cmath>

CameraControlHeader::CameraControlHeader(QGraphicsItem* parent, Qt::WindowFlags flags)
    : QGraphicsWidget(parent, flags), m_lock(new SwitcherGraphicsButton(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setContentsMargins(0, 0, 0, 0);
    m_lock->setCheckable(true);
    m_lock->setPixmap(SwitcherPixmap(QStringLiteral(":/Camera_Lock_Icon_Default.png")));
    m_lock->setCheckedPixmap(SwitcherPixmap(QStringLiteral(":/Camera_Lock_Icon_Active.png")));
    connect(m_lock, &SwitcherGraphicsButton::clicked, this, &CameraControlHeader::lockChanged);
    // Flat red out to three quarters of the radius, darkening only over the last quarter.
    m_gradient.setColorAt(0, QColor(255, 0, 19));
    m_gradient.setColorAt(0.75, QColor(255, 0, 19));
    m_gradient.setColorAt(1.0, QColor(181, 3, 16));
}

void CameraControlHeader::setName(QString name)
{
    m_name = name;
    update();
}

void CameraControlHeader::setOnAir(bool onAir)
{
    m_onAir = onAir;
    update();
}

void CameraControlHeader::setLock(bool locked) { m_lock->setChecked(locked); }

void CameraControlHeader::setIsHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void CameraControlHeader::connectToEventFilter(QObject* filter)
{
    installEventFilter(filter);
    // A filter sees only the events of the object it is installed on, so the child button needs
    // its own.
    m_lock->installEventFilter(filter);
}

void CameraControlHeader::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    const QSizeF s = event->newSize();
    const QSizeF lock = m_lock->preferredSize();
    // Ten pixels from the right edge, centred vertically: a 30x28 button in a 400x48 header lands
    // at (360, 10).
    m_lock->setGeometry(QRectF(QPointF(s.width() - 10 - lock.width(), (s.height() - lock.height()) * 0.5), lock));
    const QPointF centre(s.width() / 2, s.height() / 2);
    m_gradient.setCenter(centre);
    m_gradient.setFocalPoint(centre);
    // Half the diagonal, so the darkest stop falls exactly on the corners: 640x48 gives hypot(320,
    // 24), about 321.
    m_gradient.setRadius(std::hypot(centre.x(), centre.y()));
}

void CameraControlHeader::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    SwitcherPainter p(painter);
    const qreal w = size().width();
    const qreal h = size().height();
    // toAlignedRect rounds outwards, so fractional edges are covered too.
    const QRect exposed = option ? option->exposedRect.toAlignedRect() : QRectF(0, 0, w, h).toAlignedRect();
    painter->setPen(Qt::NoPen);
    // On air outranks the highlight, which then does not show at all.
    if (m_onAir)
        painter->setBrush(m_gradient);
    else
        painter->setBrush(m_highlighted ? ColourPalette::kMistGrey : ColourPalette::kBackgroundColour);
    painter->drawRect(exposed);

    if (m_onAir) {
        const SwitcherFont font(2, 2, false);
        const QString onAir = tr("On Air", "camera control camera active title");
        const QFontMetricsF fm(font);
        const QRectF tight = fm.tightBoundingRect(onAir);
        // Centres the ink rather than the line box: with h = 48 and ink 14 high the baseline is
        // 31, and letters without descenders fill 17 to 31.
        const double baseline = (h + tight.height()) / 2;
        QPainterPath path;
        // tight.left() is taken off because the ink need not begin at the text origin. Title and
        // name share one path, so one call fills and outlines both.
        path.addText(QPointF((w - tight.width()) / 2 - tight.left(), baseline), font, onAir);
        if (!m_name.isEmpty())
            path.addText(QPointF(14, baseline), font, m_name);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(QColor(109, 0, 8, 209)));
        painter->setBrush(ColourPalette::kWhite);
        painter->drawPath(path);
        painter->restore();
        // The on-air look has neither the top line nor the plain name drawn below.
        return;
    }
    p.setPen(m_highlighted ? ColourPalette::kOwlGrey : ColourPalette::kStormGrey);
    p.drawLines({QLine(0, 0, int(w) - 1, 0)});
    if (!m_name.isEmpty()) {
        painter->setFont(SwitcherFont(2, 1, false));
        painter->setPen(isEnabled() ? ColourPalette::kBonesGrey : ColourPalette::kRaincloudGrey);
        painter->drawText(QRectF(QPointF(14, 0), QPointF(w - 1, h - 2)), Qt::AlignLeft | Qt::AlignVCenter, m_name);
    }
}
