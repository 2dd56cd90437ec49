/*
 * Shows a paged list of clips in which the owner, not the view, decides what is selected.
 * ClipListModel holds the full list but exposes one page of rows, whose four columns the delegate
 * reads back to draw a single line. A press travels from ClipListView to SidebarClipListWidget,
 * which emits clipSelected(); the highlight moves when setSelectedClip() is called. Turning a page
 * resets the model and with it the view's selection, so the widget remembers the selected id and
 * applies it again afterwards.
 */
#include "SidebarClipList.h"

#include "ColourPalette.h"
#include "SidebarControls.h"
#include "SwitcherFont.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Used by the delegate, the view's size hint and the viewport's minimum height, which have to
// agree for a full page to fit exactly.
constexpr int kRowHeight = 18;

// Built on first use rather than at program start, when no application object exists yet for fonts
// to rely on.
const QFont& mainFont()
{
    static const QFont kMainFont = SwitcherFont(9, 1, false);
    return kMainFont;
}

// Packs one field per byte so that a duration fits a plain QVariant number: 1 h 2 min 3 s 4 frames
// becomes 0x01020304. Hours are cut to 8 bits, so 256 would read as 0. rowTexts() unpacks it and
// must keep the same layout.
uint32_t packDuration(const Timecode& t)
{
    return (uint32_t(t.hours & 0xFF) << 24) | (uint32_t(t.minutes) << 16) | (uint32_t(t.seconds) << 8) | t.frames;
}

} // namespace

// ---- ClipListModel ------------------------------------------------------------------------------

ClipListModel::ClipListModel(int itemsPerPage, QObject* parent) : QAbstractListModel(parent), m_itemsPerPage(itemsPerPage)
{
    SidebarModelQuadrel::registerMetaTypes();
}

QString ClipListModel::displayName(const SidebarModelQuadrel::ClipInfo& info)
{
    // Ids count from 0 and are shown from 1. The name is filled in last, so a "%1" inside it isn't
    // taken for a placeholder.
    QString text = QStringLiteral("%L1 - %2").arg(qlonglong(info.clipId) + 1).arg(info.name);
    // Cuts at the last dot, so id 4 with "intro.take2.mov" becomes "5 - intro.take2".
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        text.truncate(dot);
    return text;
}

int ClipListModel::getPageCount() const
{
    if (m_itemsPerPage <= 0)
        return 0;
    // Rounds up: with 10 per page, 20 clips give 29 / 10 = 2 pages, 21 give 3 and none give 0. The
    // 64-bit sum can't overflow for very long lists.
    return int((int64_t(m_clips.size()) + m_itemsPerPage - 1) / m_itemsPerPage);
}

int ClipListModel::clampedPage(int page) const
{
    // The order matters for an empty list: the upper bound is then -1, and the second step lifts
    // it to 0.
    page = std::min(page, getPageCount() - 1);
    return std::max(page, 0);
}

void ClipListModel::setCurrentPage(int page)
{
    page = clampedPage(page);
    if (page == m_currentPage)
        return;
    // A page turn replaces the rows wholesale. The reset also clears the view's current index,
    // which the caller has to restore.
    beginResetModel();
    m_currentPage = page;
    endResetModel();
}

void ClipListModel::setClipList(const QList<SidebarModelQuadrel::ClipInfo>& clipList)
{
    beginResetModel();
    m_clips = clipList;
    // Clamped after the new list is in place, because the page count comes from it: going from 25
    // clips to 12 while on page 2 lands on page 1.
    m_currentPage = clampedPage(m_currentPage);
    endResetModel();
}

// Replaces the clip with the same id; an unknown id is ignored.
void ClipListModel::updateClip(const SidebarModelQuadrel::ClipInfo& info)
{
    for (int i = 0; i < m_clips.size(); ++i) {
        if (m_clips[i].clipId != info.clipId)
            continue;
        m_clips[i] = info;
        // Views know about the current page alone, so a change elsewhere is stored silently. At 10
        // per page, position 13 is page 1, row 3.
        if (m_itemsPerPage > 0 && i / m_itemsPerPage == m_currentPage) {
            const int row = i - m_currentPage * m_itemsPerPage;
            emit dataChanged(index(row, 0), index(row, 3));
        }
        return;
    }
}

// Pages count from 0; -1 means that the clip isn't listed.
int ClipListModel::getPageForClip(VynSwitcherQuadrelClipId clipId) const
{
    if (m_itemsPerPage <= 0)
        return -1;
    for (int i = 0; i < m_clips.size(); ++i)
        if (m_clips[i].clipId == clipId)
            return i / m_itemsPerPage;
    return -1;
}

// Invalid unless the clip is on the current page, which makes setCurrentIndex() clear the
// highlight while another page is shown.
QModelIndex ClipListModel::getIndexForClip(VynSwitcherQuadrelClipId clipId) const
{
    if (m_itemsPerPage <= 0)
        return QModelIndex();
    for (int i = 0; i < m_clips.size(); ++i)
        if (m_clips[i].clipId == clipId) {
            if (i / m_itemsPerPage != m_currentPage)
                return QModelIndex();
            return index(i - m_currentPage * m_itemsPerPage, 0);
        }
    return QModelIndex();
}

VynSwitcherQuadrelClipId ClipListModel::getClipForIndex(const QModelIndex& index)
{
    if (!index.isValid() || !index.model())
        return -1;
    bool ok = false;
    // Reads the id column of the index's row through the index's own model, so any column of the
    // row will do.
    const qlonglong id = index.model()->data(index.model()->index(index.row(), 1)).toLongLong(&ok);
    return ok ? id : -1;
}

int ClipListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || m_itemsPerPage <= 0)
        return 0;
    const int64_t first = int64_t(m_currentPage) * m_itemsPerPage;
    // The last page may be short: 25 clips on page 2 leave min(10, 25 - 20) = 5 rows.
    return int(std::max<int64_t>(0, std::min<int64_t>(m_itemsPerPage, m_clips.size() - first)));
}

int ClipListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant ClipListModel::data(const QModelIndex& index, int role) const
{
    // The row test against rowCount() also keeps the at() below within m_clips on a short last
    // page.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || index.row() >= rowCount() ||
        index.column() < 0 || index.column() > 3)
        return QVariant();
    const SidebarModelQuadrel::ClipInfo& clip = m_clips.at(m_currentPage * m_itemsPerPage + index.row());
    // Column 0 tells whether the clip's details have arrived. The view shows that column, so it
    // relies on the delegate to draw text from the others.
    switch (index.column()) {
    case 0: return clip.infoAvailable;
    case 1: return qlonglong(clip.clipId);
    case 2: return displayName(clip);
    default: return packDuration(clip.duration);
    }
}

// ---- ClipListView -------------------------------------------------------------------------------

ClipListView::ClipListView(QWidget* parent) : QListView(parent) { setFrameShape(QFrame::NoFrame); }

QSize ClipListView::sizeHint() const { return minimumSizeHint(); }

QSize ClipListView::minimumSizeHint() const
{
    int rows = model() ? model()->rowCount() : 0;
    // With several pages the height is that of a full page, 10 * 18 = 180 plus the frame, so that
    // turning to a short last page doesn't shrink the list.
    if (auto* m = qobject_cast<ClipListModel*>(model()))
        if (m->getPageCount() > 1)
            rows = m->getItemsPerPage();
    const QSize base = QAbstractScrollArea::minimumSizeHint();
    const int width = (base.width() < 0 || base.height() < 0) ? 100 : base.width();
    return QSize(width, rows * kRowHeight + 2 * frameWidth());
}

// The base class isn't called, so a press selects nothing by itself. It just reports the row, and
// pressing the selected row again reports nothing.
void ClipListView::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    const QModelIndex index = indexAt(event->localPos().toPoint());
    if (!index.isValid())
        return;
    if (selectedIndexes().contains(index))
        return;
    emit itemSelectionChanged(index);
}

// Left empty so that dragging over the rows doesn't change the selection as QListView would.
void ClipListView::mouseMoveEvent(QMouseEvent*) {}

// ---- ClipListViewDelegate -----------------------------------------------------------------------

ClipListViewDelegate::ClipListViewDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

void ClipListViewDelegate::rowTexts(const QModelIndex& index, QString& name, QString& duration)
{
    const QAbstractItemModel* m = index.model();
    Timecode t;
    if (m && m->data(m->index(index.row(), 0)).toBool()) {
        name = m->data(m->index(index.row(), 2)).toString();
        const uint32_t packed = m->data(m->index(index.row(), 3)).toUInt();
        // The narrowing casts keep the low byte of each shift: 0x01020304 >> 16 is 0x0102, which
        // leaves 2 minutes.
        t = Timecode(uint16_t(packed >> 24), uint8_t(packed >> 16), uint8_t(packed >> 8), uint8_t(packed));
    } else {
        name = QCoreApplication::translate("ClipListViewDelegate", "loading...",
                                           "Sidebar Quadrel clip list item name while it is loading");
    }
    // While a clip is loading, this formats a default-constructed Timecode.
    duration = t.asTimeString(true);
}

void ClipListViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const bool enabled = option.state & QStyle::State_Enabled;
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->fillRect(r, selected ? ColourPalette::kHurricaneGrey : ColourPalette::kMistGrey);
    QString name, duration;
    rowTexts(index, name, duration);
    const QRect textRect = r.adjusted(16, 0, -16, 0);
    const QFontMetrics metrics(mainFont());
    // The 37 covers the 16 pixel inset on both sides plus a gap of 5 before the duration. A row
    // 280 wide with a 60 wide duration leaves the name 183; a very narrow row would go negative,
    // hence the max() below.
    const int nameWidth = r.width() - metrics.boundingRect(duration).width() - 37;
    const QString elided = metrics.elidedText(name, Qt::ElideRight, std::max(0, nameWidth));
    QColor pen;
    if (selected)
        pen = enabled ? ColourPalette::kDawnOrange : ColourPalette::kDawnOrangeDimmed;
    else
        pen = enabled ? ColourPalette::kSmokeGrey : ColourPalette::kWinterSkyGrey;
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->setFont(mainFont());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, elided);
    painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, duration);
    painter->restore();
}

QSize ClipListViewDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(100, kRowHeight);
}

// ---- SidebarClipListWidget ----------------------------------------------------------------------

SidebarClipListWidget::SidebarClipListWidget(QWidget* parent)
    : QWidget(parent), m_model(new ClipListModel(10, this)), m_view(new ClipListView(this)), m_pager(new QWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // setItemDelegate() takes no ownership; the view deletes the delegate as its parent.
    m_view->setItemDelegate(new ClipListViewDelegate(m_view));
    // Without focus the view gets no arrow keys, which would otherwise move the selection without
    // asking the owner.
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setModel(m_model);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    QPalette palette = m_view->palette();
    // The colour of unselected rows, so the area below a short last page blends in with them.
    palette.setColor(QPalette::All, QPalette::Base, ColourPalette::kMistGrey);
    m_view->setPalette(palette);
    layout->addWidget(m_view);
    connect(m_view, &ClipListView::itemSelectionChanged, this, &SidebarClipListWidget::onClipListItemSelected);

    auto* pagerLayout = new QHBoxLayout(m_pager);
    pagerLayout->setContentsMargins(14, 8, 14, 0);
    pagerLayout->setSpacing(0);
    m_left = new SidebarWidgetPixmapButton(m_pager, false);
    m_left->setNormalPixmap(SwitcherPixmap(QStringLiteral(":/Sidebar_Pager_Left_Default")),
                            SwitcherPixmap(QStringLiteral(":/Sidebar_Pager_Left_Push")));
    m_left->setHoverPixmap(SwitcherPixmap(QStringLiteral(":/Sidebar_Pager_Left_Hover")));
    connect(m_left, &QPushButton::clicked, this, &SidebarClipListWidget::showPreviousPage);
    pagerLayout->addWidget(m_left);
    m_indicator = new SidebarCarouselPageIndicator(m_pager);
    connect(m_indicator, &SidebarCarouselPageIndicator::pressed, this, &SidebarClipListWidget::onCarouselButtonPressed);
    pagerLayout->addWidget(m_indicator);
    m_right = new SidebarWidgetPixmapButton(m_pager, false);
    m_right->setNormalPixmap(SwitcherPixmap(QStringLiteral(":/Sidebar_Pager_Right_Default")),
                             SwitcherPixmap(QStringLiteral(":/Sidebar_Pager_Right_Push")));
    m_right->setHoverPixmap(SwitcherPixmap(QStringLiteral(":/Sidebar_Pager_Right_Hover")));
    connect(m_right, &QPushButton::clicked, this, &SidebarClipListWidget::showNextPage);
    pagerLayout->addWidget(m_right);
    layout->addWidget(m_pager);
    m_pager->setVisible(false);
}

// The model goes first, since the pager and heights are derived from its new page count. Its reset
// clears the highlight, which a following setSelectedClip() shows again.
void SidebarClipListWidget::setClipList(const QList<SidebarModelQuadrel::ClipInfo>& clipList)
{
    m_model->setClipList(clipList);
    m_pager->setVisible(m_model->getPageCount() > 1);
    m_indicator->setPageCount(m_model->getPageCount());
    m_indicator->setCurrentPage(m_model->getCurrentPage());
    m_view->viewport()->setMinimumHeight(m_model->rowCount() * kRowHeight);
    if (QLayout* l = layout())
        l->update();
    updateGeometry();
}

void SidebarClipListWidget::updateClip(const SidebarModelQuadrel::ClipInfo& info) { m_model->updateClip(info); }

// Doesn't turn to the clip's page: the indicator marks that page as active, and the row lights up
// once the page is shown.
void SidebarClipListWidget::setSelectedClip(VynSwitcherQuadrelClipId clipId)
{
    m_selected = clipId;
    m_view->setCurrentIndex(m_model->getIndexForClip(clipId));
    m_indicator->setActivePage(m_model->getPageForClip(clipId));
}

// Disables the rows alone; the pager still works, so the list can be browsed.
void SidebarClipListWidget::setListEnabled(bool enabled) { m_view->setEnabled(enabled); }

void SidebarClipListWidget::updateDisplayedSelection()
{
    m_view->setCurrentIndex(m_model->getIndexForClip(m_selected));
}

void SidebarClipListWidget::onClipListItemSelected(const QModelIndex& index)
{
    // Works just as a slot of the view's signal; a direct call has no sender and returns here.
    if (!qobject_cast<ClipListView*>(sender()))
        return;
    const VynSwitcherQuadrelClipId id = ClipListModel::getClipForIndex(index);
    if (id >= 0)
        emit clipSelected(id);
}

void SidebarClipListWidget::showPreviousPage()
{
    const int current = m_model->getCurrentPage();
    // Wraps around: from page 0 of 3 it goes to page 2.
    const int target = current == 0 ? m_model->getPageCount() - 1 : current - 1;
    m_model->setCurrentPage(target);
    m_indicator->setCurrentPage(target);
    // Must follow setCurrentPage(), whose reset dropped the highlight.
    updateDisplayedSelection();
}

void SidebarClipListWidget::showNextPage()
{
    int target = m_model->getCurrentPage() + 1;
    // Wraps around the other way: page 2 of 3 gives 3, which becomes 0.
    if (target >= m_model->getPageCount())
        target = 0;
    m_model->setCurrentPage(target);
    m_indicator->setCurrentPage(target);
    updateDisplayedSelection();
}

void SidebarClipListWidget::onCarouselButtonPressed(int page)
{
    m_model->setCurrentPage(page);
    m_indicator->setCurrentPage(page);
    updateDisplayedSelection();
}

QSize SidebarClipListWidget::sizeHint() const { return minimumSizeHint(); }

QSize SidebarClipListWidget::minimumSizeHint() const
{
    int height = m_view->sizeHint().height() + 6;
    // Asks for the page count, not for the pager's visibility, which Qt reports as false until the
    // parents are shown too.
    if (m_model->getPageCount() > 1)
        height += m_pager->sizeHint().height();
    return QSize(m_view->minimumSizeHint().width(), height);
}
