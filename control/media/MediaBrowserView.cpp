#include "MediaBrowserView.h"

#include "ColourPalette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>

MediaBrowserStyle::MediaBrowserStyle()
    : m_closed(QStringLiteral(":/Media_List_Arrow.png")), m_open(QStringLiteral(":/Media_List_Arrow_Down.png"))
{
}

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
    if (!(option->state & State_Children))
        return;
    const SwitcherPixmap& arrow = (option->state & State_Open) ? m_open : m_closed;
    const QRect& r = option->rect;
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
    if (widget)
        textRect.setRight(qMin(textRect.right(), widget->width() - 1));

    painter->save();
    painter->setClipRect(item->rect);
    const bool selected = item->state & State_Selected;
    const QIcon::Mode mode = selected ? QIcon::Selected : (item->state & State_Enabled) ? QIcon::Normal : QIcon::Disabled;
    const QIcon::State state = (item->state & State_Open) ? QIcon::On : QIcon::Off;
    item->icon.paint(painter, iconRect, item->decorationAlignment, mode, state);
    if (!item->text.isEmpty()) {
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
    sortByColumn(0, Qt::AscendingOrder);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &MediaBrowserView::onCustomContextMenuRequested);
}

void MediaBrowserView::paintEvent(QPaintEvent* event)
{
    {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), ColourPalette::kBackgroundColour);
    }
    QTreeView::paintEvent(event);
}

void MediaBrowserView::keyPressEvent(QKeyEvent* event)
{
    QTreeView::keyPressEvent(event);
    // The page's keyboard shortcuts see the key too.
    event->ignore();
}

void MediaBrowserView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = indexAt(event->pos());
    QTreeView::mousePressEvent(event);
}

void MediaBrowserView::startDrag(Qt::DropActions supportedActions)
{
    // The base drags the selection wherever the press was; only a press on a row that can go
    // (enabled, draggable, selected) starts one.
    const Qt::ItemFlags f = m_pressed.isValid() ? m_pressed.flags() : Qt::NoItemFlags;
    if (!(f & Qt::ItemIsEnabled) || !(f & Qt::ItemIsDragEnabled) || !selectionModel() ||
        !selectionModel()->isSelected(m_pressed))
        return;
    QTreeView::startDrag(supportedActions);
}

void MediaBrowserView::onCustomContextMenuRequested(const QPoint& pos)
{
    emit contextMenuRequest(viewport()->mapToGlobal(pos), QPersistentModelIndex(indexAt(pos)));
}
