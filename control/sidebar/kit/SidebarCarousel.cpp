#include "SidebarCarousel.h"

#include "ColourPalette.h"
#include "SwitcherPainter.h"

#include <QEvent>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QTransform>

#include <cmath>

// --- shadow ----------------------------------------------------------------------------------------

ShadowOverlay::ShadowOverlay(int edge, QWidget* parent)
    : QWidget(parent), m_edge(edge >= 0 && edge <= 3 ? edge : 0)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_gradient.setColorAt(0, QColor(0, 0, 0, 140));
    m_gradient.setColorAt(1, QColor(0, 0, 0, 0));
}

void ShadowOverlay::setDepth(double depth)
{
    double d = depth > 1 ? 1.0 : depth;
    if (!(d > 0))
        d = 0; // also not-a-number
    if (d == m_depth)
        return;
    m_depth = d;
    update();
}

QRect ShadowOverlay::band() const
{
    if (m_depth <= 0)
        return QRect();
    const int W = width();
    const int H = height();
    const int L = m_edge <= 1 ? W : H;
    const int n = static_cast<int>(std::lround(m_depth * L));
    switch (m_edge) {
    case 1:
        return QRect(W - n, 0, n, H);
    case 2:
        return QRect(0, 0, W, n);
    case 3:
        return QRect(0, H - n, W, n);
    default:
        return QRect(0, 0, n, H);
    }
}

void ShadowOverlay::paintEvent(QPaintEvent*)
{
    if (m_depth <= 0)
        return;
    const int W = width();
    const int H = height();
    const QRect r = band();
    const int n = m_edge <= 1 ? r.width() : r.height();
    QLinearGradient g = m_gradient;
    switch (m_edge) {
    case 1:
        g.setStart(2 * W - n, 0);
        g.setFinalStop(W - n, 0);
        break;
    case 2:
        g.setStart(0, n - 1 - H);
        g.setFinalStop(0, n - 1);
        break;
    case 3:
        g.setStart(0, 2 * H - n);
        g.setFinalStop(0, H - n);
        break;
    default:
        g.setStart(n - 1 - W, 0);
        g.setFinalStop(n - 1, 0);
        break;
    }
    SwitcherPainter p(this);
    p.setPen(Qt::NoPen);
    p->fillRect(r, g);
}

// --- splitter handle -------------------------------------------------------------------------------

ShySplitterHandle::ShySplitterHandle(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const SwitcherPixmap grip(QStringLiteral(":/Media_Library_Grip_Vertical.png"));
    if (!grip.isNull()) {
        m_grip = SwitcherPixmap(grip.transformed(QTransform().rotate(90)));
        m_grip.setDevicePixelRatio(grip.devicePixelRatio());
    }
    setThickness(1);
}

void ShySplitterHandle::setThickness(int pixels)
{
    if (orientation() == Qt::Vertical)
        setFixedHeight(pixels);
    else
        setFixedWidth(pixels);
    updateGeometry();
}

void ShySplitterHandle::setHidden(bool hidden)
{
    m_hidden = hidden;
    setThickness(hidden ? 1 : 11);
}

QSize ShySplitterHandle::sizeHint() const { return size(); }

void ShySplitterHandle::mousePressEvent(QMouseEvent* event) { event->ignore(); }

void ShySplitterHandle::paintEvent(QPaintEvent*)
{
    const int W = width();
    const int H = height();
    SwitcherPainter p(this);
    p.setPen(Qt::NoPen);
    p->fillRect(rect(), ColourPalette::kWhaleGrey);
    p.setPen(ColourPalette::kBlack);
    p.setBrush(Qt::NoBrush);
    if (orientation() == Qt::Vertical)
        p.drawLines({QLine(0, 0, W - 1, 0), QLine(0, H - 1, W - 1, H - 1)});
    else
        p.drawLines({QLine(0, 0, 0, H - 1), QLine(W - 1, 0, W - 1, H - 1)});
    if (!m_grip.isNull() && m_grip.logicalWidth() + 2 < W)
        p->drawPixmap((W - m_grip.logicalWidth()) / 2, (H - m_grip.logicalHeight()) / 2, m_grip);
}

// --- splitter --------------------------------------------------------------------------------------

ShySplitter::ShySplitter(QWidget* parent) : QSplitter(parent) { init(); }

ShySplitter::ShySplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) { init(); }

void ShySplitter::init()
{
    setAttribute(Qt::WA_Hover);
}

QSplitterHandle* ShySplitter::createHandle() { return new ShySplitterHandle(orientation(), this); }

ShySplitterHandle* ShySplitter::firstHandle() const
{
    return count() >= 2 ? qobject_cast<ShySplitterHandle*>(handle(1)) : nullptr;
}

void ShySplitter::setCursorEnabled(bool enabled)
{
    if (enabled)
        setCursor(orientation() == Qt::Vertical ? Qt::SplitVCursor : Qt::SplitHCursor);
    else
        unsetCursor();
}

bool ShySplitter::isInHitArea(QSplitterHandle* handle, QPoint point, int n) const
{
    if (!handle)
        return false;
    const QRect span = orientation() == Qt::Vertical ? QRect(point.x(), point.y() - n, 1, 2 * n)
                                                     : QRect(point.x() - n, point.y(), 2 * n, 1);
    return span.intersects(handle->geometry());
}

bool ShySplitter::event(QEvent* event)
{
    if (event->type() == QEvent::HoverLeave) {
        if (ShySplitterHandle* h = firstHandle()) {
            h->setHidden(true);
        }
        unsetCursor();
    } else if (event->type() == QEvent::HoverMove) {
        if (ShySplitterHandle* h = firstHandle()) {
            const QPoint p = static_cast<QHoverEvent*>(event)->posF().toPoint();
            if (!m_dragging)
                setCursorEnabled(isInHitArea(h, p, 3));
            if (sizes().value(0) == 0) {
                const bool near = isInHitArea(h, p, 11);
                h->setHidden(!near);
            }
        }
    }
    return QSplitter::event(event);
}

void ShySplitter::mousePressEvent(QMouseEvent* event)
{
    ShySplitterHandle* h = firstHandle();
    if (h && isInHitArea(h, event->localPos().toPoint(), 3)) {
        setCursorEnabled(true);
        grabMouse();
        m_dragging = true;
    }
}

void ShySplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !firstHandle())
        return;
    // The handle follows the pointer in the splitter's own coordinates, wherever the splitter sits.
    const int pointer = qRound(orientation() == Qt::Vertical ? event->localPos().y() : event->localPos().x());
    moveSplitter(pointer, 1);
}

void ShySplitter::mouseReleaseEvent(QMouseEvent*)
{
    if (m_dragging)
        releaseMouse();
    m_dragging = false;
    unsetCursor();
}

// --- carousel --------------------------------------------------------------------------------------

SidebarCarousel::SidebarCarousel(QWidget* parent) : SidebarWidgetFragmentBase(parent), m_strip(new QWidget(this))
{
    updatePageArea();
}

void SidebarCarousel::updatePageArea()
{
    const int W = width();
    const int H = height();
    setUpdatesEnabled(false);
    m_strip->resize((m_pages.size() + 1) * W, H);
    for (int i = 0; i < m_pages.size(); ++i) {
        m_pages[i]->resize(W, H);
        m_pages[i]->move((i + 1) * W, 0);
    }
    setUpdatesEnabled(true);
}

void SidebarCarousel::showPage(int index)
{
    const int i = qMax(-1, qMin(index, m_pages.size() - 1));
    m_strip->move(-(i + 1) * width(), 0);
    m_current = i;
    emit pageChanged(i);
}

void SidebarCarousel::showPrevPage()
{
    if (m_pages.isEmpty())
        return;
    showPage(m_current <= 0 ? m_pages.size() - 1 : m_current - 1);
}

void SidebarCarousel::showNextPage()
{
    if (m_pages.isEmpty())
        return;
    showPage(m_current + 1 < m_pages.size() ? m_current + 1 : 0);
}

void SidebarCarousel::addPage(QWidget* pageWidget)
{
    if (!pageWidget || m_pages.contains(pageWidget))
        return;
    m_pages.append(pageWidget);
    pageWidget->setParent(m_strip);
    pageWidget->show();
    updatePageArea();
    if (m_pages.size() == 1)
        showPage(0);
}

void SidebarCarousel::clearPages()
{
    m_pages.clear();
    m_current = -1;
    updatePageArea();
}
