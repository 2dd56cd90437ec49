/*
 * Adjusts key handling, scroll bars and size hints of Qt's containers. An extra scroll bar is laid
 * over a scroll area and kept in step with the area's own bar by signals in both directions, while
 * an event filter on the area supplies each new size. The key handlers share one modifier test,
 * and the stacked widget takes its hints from the current page.
 */
#include "ScrollContainers.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QStyle>

namespace {
// Ctrl+Shift counts as well, since one of the two modifiers is enough; Ctrl alone does not.
bool leftToWindow(const QKeyEvent* event) { return event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier); }
} // namespace

CustomGraphicsView::CustomGraphicsView(QWidget* parent) : QGraphicsView(parent) {}

void CustomGraphicsView::keyPressEvent(QKeyEvent* event)
{
    if (!scene())
        return;
    QCoreApplication::sendEvent(scene(), event);
    if (event->isAccepted() || leftToWindow(event))
        return;
    // Skips QGraphicsView's own handler, which would send the event to the scene a second time.
    QAbstractScrollArea::keyPressEvent(event);
}

CustomScrollArea::CustomScrollArea(QWidget* parent) : QScrollArea(parent) {}

void CustomScrollArea::keyPressEvent(QKeyEvent* event)
{
    if (leftToWindow(event)) {
        // An ignored key event is passed on by Qt to the parent widget.
        event->ignore();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

// ---- CustomScrollBar ----------------------------------------------------------------------------

int CustomScrollBar::s_extent = -1;

CustomScrollBar::CustomScrollBar(Qt::Orientation orientation, QAbstractScrollArea* area)
    : QScrollBar(orientation, area), m_area(area)
{
    QScrollBar* own = orientation == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    // The range must come before the value, because setValue() clamps: in the default range of 0
    // to 99 a value of 300 would become 99.
    setRange(own->minimum(), own->maximum());
    setValue(own->value());
    setPageStep(own->pageStep());
    setSingleStep(own->singleStep());
    // The two-way link does not run in circles, as setValue() emits valueChanged only when the
    // value really changes.
    connect(this, &QAbstractSlider::valueChanged, own, &QAbstractSlider::setValue);
    connect(own, &QAbstractSlider::valueChanged, this, &QAbstractSlider::setValue);
    connect(own, &QAbstractSlider::rangeChanged, this, &CustomScrollBar::onRangeChanged);
    area->installEventFilter(this);
    // The area's viewport is a sibling of this bar and would cover it if stacked above.
    raise();
}

void CustomScrollBar::onRangeChanged(int min, int max)
{
    setRange(min, max);
    updatePageAndGeometry(m_area->size());
}

bool CustomScrollBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area && event->type() == QEvent::Resize)
        updatePageAndGeometry(static_cast<QResizeEvent*>(event)->size());
    return QScrollBar::eventFilter(watched, event);
}

void CustomScrollBar::updatePageAndGeometry(const QSize& areaSize)
{
    // Read from the style once and then shared by all bars, so a later style change does not alter
    // it.
    if (s_extent < 0)
        s_extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int w = areaSize.width();
    const int h = areaSize.height();
    if (orientation() == Qt::Vertical) {
        setPageStep(h);
        // A QRect made from two points includes both: with width 300 and extent 12, x runs from
        // 288 to 299, which is 12 pixels.
        setGeometry(QRect(QPoint(w - s_extent, 0), QPoint(w - 1, h - 1)));
    } else {
        setPageStep(w);
        setGeometry(QRect(QPoint(0, h - s_extent), QPoint(w - 1, h - 1)));
    }
    raise();
}

void CustomScrollBar::sliderChange(SliderChange change)
{
    QScrollBar::sliderChange(change);
    // Equal ends mean there is nothing to scroll, so the bar hides until the range opens again.
    if (change == SliderRangeChange)
        setVisible(minimum() != maximum());
}

// ---- ResizableStackedWidget ---------------------------------------------------------------------

ResizableStackedWidget::ResizableStackedWidget(QWidget* parent) : QStackedWidget(parent)
{
    // The enclosing layout asks again when another page comes to the front.
    connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
}

QSize ResizableStackedWidget::sizeHint() const
{
    // An empty stack has no current widget and falls back to the frame's own hint.
    if (QWidget* page = currentWidget())
        return page->sizeHint();
    return QFrame::sizeHint();
}

QSize ResizableStackedWidget::minimumSizeHint() const
{
    if (QWidget* page = currentWidget())
        return page->minimumSizeHint();
    return QWidget::minimumSizeHint();
}
