/*
 * Draws the browser's rows and arrows and turns presses into drags and menu requests. The view's
 * constructor installs the shared style, which takes over branch arrows and item rows and leaves
 * other elements to QCommonStyle. A press is remembered in m_pressed and m_pressPos before Qt
 * handles it; startDrag later reads both to decide whether a drag may begin, what it carries and
 * where its picture sits under the cursor.
 */
#include "MediaBrowserView.h"

#include "ColourPalette.h"

#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>

#include <algorithm>

MediaBrowserStyle::MediaBrowserStyle()
    : m_closed(QStringLiteral(":/Media_List_Arrow.png")), m_open(QStringLiteral(":/Media_List_Arrow_Down.png"))
{
}

// Built on the first call, because pixmaps need a running GUI application. setStyle() takes no
// ownership, so a view that goes away leaves the style to the others.
MediaBrowserStyle* MediaBrowserStyle::instance()
{
    static MediaBrowserStyle style;
    return &style;
}

void MediaBrowserStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const
{
    if (element != PE_IndicatorBranch) {
        QCommonStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Without children nothing is drawn, neither an arrow nor a branch line.
    if (!(option->state & State_Children))
        return;
    const SwitcherPixmap& arrow = (option->state & State_Open) ? m_open : m_closed;
    const QRect& r = option->rect;
    // Centred in logical units: a cell 14 wide and an arrow 9 wide give 2.5, rounded to 3.
    const int x = qRound((r.width() - arrow.logicalWidth()) * 0.5);
    const int y = qRound((r.height() - arrow.logicalHeight()) * 0.5);
    painter->drawPixmap(QRect(r.x() + x, r.y() + y, arrow.logicalWidth(), arrow.logicalHeight()), arrow);
}

void MediaBrowserStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
    if (element != CE_ItemViewItem || !item) {
        QCommonStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRect iconRect = subElementRect(SE_ItemViewItemDecoration, item, widget);
    QRect textRect = subElementRect(SE_ItemViewItemText, item, widget);
    // A column can be wider than the view, which has no horizontal scroll bar; the cut makes the
    // text elide at the visible edge.
    if (widget)
        textRect.setRight(qMin(textRect.right(), widget->width() - 1));

    painter->save();
    painter->setClipRect(item->rect);
    const bool selected = item->state & State_Selected;
    // Selection is tested first, so a selected row that is also disabled gets the Selected icon.
    const QIcon::Mode mode = selected ? QIcon::Selected : (item->state & State_Enabled) ? QIcon::Normal : QIcon::Disabled;
    const QIcon::State state = (item->state & State_Open) ? QIcon::On : QIcon::Off;
    item->icon.paint(painter, iconRect, item->decorationAlignment, mode, state);
    if (!item->text.isEmpty()) {
        // The 5 matches the 6 pixel shift below: with left 40 and right 199 the text has 154
        // pixels, from 46 to 199.
        const int available = textRect.right() - textRect.left() - 5;
        const QString text = item->fontMetrics.elidedText(item->text, Qt::ElideRight, available);
        painter->setPen(selected ? item->palette.color(QPalette::Active, QPalette::HighlightedText)
                                 : item->palette.color(QPalette::Text));
        painter->setFont(item->font);
        painter->drawText(QRect(textRect.left() + 6, textRect.top(), available, textRect.height()),
                          int(item->displayAlignment) | Qt::TextSingleLine, text);
    }
    painter->restore();
}

MediaBrowserView::MediaBrowserView(QWidget* parent) : QTreeView(parent)
{
    setStyle(MediaBrowserStyle::instance());
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    verticalScrollBar()->setStyleSheet(QStringLiteral("QScrollBar { background-color: %1; }")
                                           .arg(ColourPalette::toHtmlQString(ColourPalette::kBackgroundColour)));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette p = palette();
    // Whatever the base classes still fill with the highlight colour becomes invisible.
    p.setColor(QPalette::All, QPalette::Highlight, Qt::transparent);
    p.setColor(QPalette::All, QPalette::HighlightedText, ColourPalette::kDawnOrange);
    setPalette(p);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setIconSize(QSize(22, 18));
    setHeaderHidden(true);
    setIndentation(14);
    setSortingEnabled(true);
    // Enabling sorting uses the header's current indicator; this sets it to ascending, and the
    // hidden header offers no title to click.
    sortByColumn(0, Qt::AscendingOrder);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &MediaBrowserView::onCustomContextMenuRequested);
}

void MediaBrowserView::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the base opens its own, as a widget takes only
        // one active painter at a time.
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), ColourPalette::kBackgroundColour);
    }
    QTreeView::paintEvent(event);
}

// The base accepts keys it handles, which would stop them here, so the event is ignored after the
// call and goes to the parent widget.
void MediaBrowserView::keyPressEvent(QKeyEvent* event)
{
    QTreeView::keyPressEvent(event);
    // The page's keyboard shortcuts see the key too.
    event->ignore();
}

void MediaBrowserView::mousePressEvent(QMouseEvent* event)
{
    // Kept as a persistent index because rows may come or go between the press and the drag.
    m_pressed = indexAt(event->pos());
    m_pressPos = event->pos();
    QTreeView::mousePressEvent(event);
}

namespace {

// Row numbers from the top of the tree down to the index: the order the view lists rows in.
QVector<int> listPosition(QModelIndex index)
{
    // The third child of the second top row gives [1, 2]. Vectors compare element by element, so
    // [1] sorts before [1, 2], and that before [2].
    QVector<int> rows;
    for (; index.isValid(); index = index.parent())
        rows.prepend(index.row());
    return rows;
}

} // namespace

void MediaBrowserView::startDrag(Qt::DropActions supportedActions)
{
    // The base drags the selection wherever the press was; only a press on a row that can go
    // (enabled, draggable, selected) starts one.
    const Qt::ItemFlags f = m_pressed.isValid() ? m_pressed.flags() : Qt::NoItemFlags;
    if (!(f & Qt::ItemIsEnabled) || !(f & Qt::ItemIsDragEnabled) || !selectionModel() ||
        !selectionModel()->isSelected(m_pressed) || !model())
        return;
    // The row the drag starts on goes first, whatever the order of selection: a target that takes
    // one file takes that one. The rest follow in the list's order.
    QModelIndexList rows;
    // The pressed row is left out here since it is put in front below: pressing C with A, B and C
    // selected gives C, A, B.
    for (const QModelIndex& i : selectionModel()->selectedRows())
        if (i != QModelIndex(m_pressed) && (i.flags() & Qt::ItemIsDragEnabled) && (i.flags() & Qt::ItemIsEnabled))
            rows << i;
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return listPosition(a) < listPosition(b); });
    rows.prepend(m_pressed);
    QMimeData* data = model()->mimeData(rows);
    if (!data)
        return;
    // Empty when the view does not show the row; the drag then goes without a picture.
    const QRect rect = visualRect(m_pressed);
    // Qt deletes the drag when it is over, and the drag owns the data from setMimeData() on.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (!rect.isEmpty()) {
        drag->setPixmap(viewport()->grab(rect));
        // A press at (60, 105) on a row starting at (20, 100) gives (40, 5), so the picture stays
        // where it was gripped.
        drag->setHotSpot(m_pressPos - rect.topLeft());
    }
    drag->exec(supportedActions, Qt::CopyAction);
}

void MediaBrowserView::onCustomContextMenuRequested(const QPoint& pos)
{
    // `pos` is in viewport coordinates, so the viewport has to do the mapping.
    emit contextMenuRequest(viewport()->mapToGlobal(pos), QPersistentModelIndex(indexAt(pos)));
}
