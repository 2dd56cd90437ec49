/*
 * Wires the column together and turns view events into model calls. Data runs from the browser
 * model straight to the folder proxy, and through the sub proxy to the file proxy. Selecting a
 * folder roots the sub proxy there and so fills the file list, and selecting one file feeds the
 * preview. Expanding, collapsing and selecting folders take and release watches on the model by
 * path, so each take needs its matching release. The context menu remembers a source index that
 * the two favourites actions read later.
 */
#include "MediaBrowser.h"

#include "COMPtr.h"
#include "ColourPalette.h"
#include "LineWidgets.h"
#include "MediaBrowserModel.h"
#include "MediaBrowserPreview.h"
#include "MediaBrowserProxies.h"
#include "MediaBrowserView.h"
#include "MediaSplitter.h"
#include "SwitcherFont.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherMediaAPI.h"

#include <QAction>
#include <QCoreApplication>
#include <QItemSelection>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

MediaBrowserLabel::MediaBrowserLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setFont(SwitcherFont(9, 2, false));
    // Plain text keeps Qt from guessing the format and reading a translation as rich text.
    setTextFormat(Qt::PlainText);
    QPalette p = palette();
    p.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kSmokeGrey);
    setPalette(p);
}

MediaBrowser::MediaBrowser(QWidget* parent)
    : QWidget(parent), m_model(new MediaBrowserModel(this)), m_subModel(new MediaBrowserSubModel(this)),
      m_dirModel(new MediaBrowserDirModel(this)), m_fileModel(new MediaBrowserFileModel(this))
{
    m_subModel->setSourceModel(m_model);
    m_dirModel->setSourceModel(m_model);
    m_fileModel->setSourceModel(m_subModel);

    setMinimumWidth(150);
    setMaximumWidth(375);
    const QVector<QColor> lineColours{ColourPalette::kBlack3, ColourPalette::kGrey4};

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(10, 8, 10, 8);
    header->setSpacing(9);
    header->addWidget(new MediaBrowserLabel(QCoreApplication::translate("media browser", "Local Library"), this));
    header->addWidget(new HLineWidget(lineColours, this));
    outer->addLayout(header);

    m_splitter = new MediaSplitter(Qt::Vertical, this);
    auto* dirBox = new QWidget(m_splitter);
    auto* dirLayout = new QVBoxLayout(dirBox);
    dirLayout->setContentsMargins(8, 3, 0, 0);
    dirLayout->setSpacing(0);
    m_dirView = new MediaBrowserView(dirBox);
    m_dirView->setObjectName(QStringLiteral("mediaBrowserFolders"));
    m_dirView->setMinimumHeight(100);
    dirLayout->addWidget(m_dirView);
    auto* fileBox = new QWidget(m_splitter);
    auto* fileLayout = new QVBoxLayout(fileBox);
    fileLayout->setContentsMargins(8, 0, 0, 0);
    fileLayout->setSpacing(0);
    m_fileView = new MediaBrowserView(fileBox);
    m_fileView->setObjectName(QStringLiteral("mediaBrowserFiles"));
    m_fileView->setMinimumHeight(100);
    fileLayout->addWidget(m_fileView);
    m_splitter->addWidget(dirBox);
    m_splitter->addWidget(fileBox);
    // The collapsible flags go by position, so both boxes must already be in the splitter: 0 is
    // the folder box, 1 the file box.
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    // Only the splitter has a stretch factor, so it takes the spare height while header and footer
    // keep theirs.
    outer->addWidget(m_splitter, 1);

    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(10, 7, 10, 10);
    footer->setSpacing(9);
    footer->addWidget(new HLineWidget(lineColours, this));
    footer->addWidget(new MediaBrowserLabel(QCoreApplication::translate("media browser preview", "Preview"), this));
    m_preview = new MediaBrowserPreview(this);
    footer->addWidget(m_preview);
    outer->addLayout(footer);

    // setModel gives a view a new selection model, so this has to come before the selectionChanged
    // connections below; connected earlier, they would listen to a discarded object.
    m_dirView->setModel(m_dirModel);
    m_fileView->setModel(m_fileModel);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("MediaBrowserPopup"));
    m_menu->setFont(SwitcherFont(9, 1, false));
    // Neither action joins the menu here; onContextMenuRequest puts in the one that suits the
    // clicked row.
    m_add = new QAction(QCoreApplication::translate("media browser context menu", "Add to favourites"), this);
    m_remove = new QAction(QCoreApplication::translate("media browser context menu", "Remove from favourites"), this);

    connect(m_dirView, &MediaBrowserView::contextMenuRequest, this,
            [this](QPoint pos, QPersistentModelIndex index) { onContextMenuRequest(pos, index); });
    connect(m_fileView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { onFileSelection(); });
    connect(m_dirView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& s, const QItemSelection& d) { onDirSelection(s, d); });
    connect(m_dirView, &QTreeView::expanded, this, [this](const QModelIndex& i) { onDirExpanded(i); });
    connect(m_dirView, &QTreeView::collapsed, this, [this](const QModelIndex& i) { onDirCollapsed(i); });
    connect(m_add, &QAction::triggered, this, [this] { onAddToFavourites(); });
    connect(m_remove, &QAction::triggered, this, [this] { onRemoveFromFavourites(); });
}

// The model is a child object and is deleted later, in the base destructor, so the persistent
// index is let go while its model still exists.
MediaBrowser::~MediaBrowser() { m_contextIndex = QPersistentModelIndex(); }

// A switcher without a media pool, or whose clip count cannot be read, counts as having no clips.
// A null switcher leaves the selection mode and the listed types as they were and only reaches the
// preview.
void MediaBrowser::setSwitcher(IVynSwitcher* switcher)
{
    if (switcher) {
        bool clips = false;
        COMPtr<IVynSwitcherMediaPool> pool;
        if (pool.queryFrom(switcher, IID_IVynSwitcherMediaPool)) {
            uint32_t count = 0;
            clips = pool->GetClipCount(&count) == S_OK && count != 0;
        }
        setHasClip(clips);
    }
    m_preview->setSwitcher(switcher);
}

void MediaBrowser::setHasClip(bool hasClip)
{
    if (hasClip == m_hasClip)
        return;
    m_hasClip = hasClip;
    const auto mode = hasClip ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    m_dirView->setSelectionMode(mode);
    m_fileView->setSelectionMode(mode);
    // A selection of several rows made in extended mode must not survive into single mode.
    // Clearing the file selection also empties the preview through onFileSelection.
    m_dirView->clearSelection();
    m_fileView->clearSelection();
    m_subModel->removeOldRows();
    m_model->setHasClip(hasClip);
    m_dirModel->setSourceModel(m_model);
    m_subModel->setSourceModel(m_model);
}

void MediaBrowser::paintEvent(QPaintEvent* event)
{
    {
        // The inner scope ends this painter before the base handler runs, as a widget takes one
        // active painter at a time.
        QPainter p(this);
        p.fillRect(rect(), ColourPalette::kBackgroundColour);
    }
    QWidget::paintEvent(event);
}

QList<QAction*> MediaBrowser::contextActionsFor(const QModelIndex& dirIndex) const
{
    // An index without a model comes from a click beside the rows and gets no menu.
    if (!dirIndex.model())
        return {};
    switch (dirIndex.data(MediaBrowserModel::ItemTypeRole).toInt()) {
    case MediaBrowserModel::Item::Directory:
        return {m_add};
    case MediaBrowserModel::Item::FavouriteDirectory:
        return {m_remove};
    default:
        return {};
    }
}

void MediaBrowser::onContextMenuRequest(QPoint pos, QPersistentModelIndex index, bool popup)
{
    const QList<QAction*> actions = contextActionsFor(index);
    if (actions.isEmpty())
        return;
    m_menu->removeAction(m_add);
    m_menu->removeAction(m_remove);
    m_menu->addActions(actions);
    // Kept as a source index and persistent, so it follows its row while the menu is open. If the
    // row goes away meanwhile, the path reads as empty and the model adds or removes nothing.
    m_contextIndex = QPersistentModelIndex(m_dirModel->mapToSource(index));
    if (popup)
        m_menu->popup(pos);
}

void MediaBrowser::onAddToFavourites()
{
    m_model->addFavourite(m_contextIndex.data(MediaBrowserModel::ItemPathRole).toString());
}

void MediaBrowser::onRemoveFromFavourites()
{
    m_model->removeFavourite(m_contextIndex.data(MediaBrowserModel::ItemPathRole).toString());
}

void MediaBrowser::onFileSelection()
{
    const QModelIndexList rows = m_fileView->selectionModel()->selectedRows();
    if (rows.size() == 1)
        m_preview->setPreview(rows.first().data(MediaBrowserModel::ItemPathRole).toString());
    else
        m_preview->setPreview(QString());
}

// Only the newly selected rows arrive here. A change that adds none or several, such as clearing
// or a range, leaves the file list on its present folder.
void MediaBrowser::onDirSelection(const QItemSelection& selected, const QItemSelection&)
{
    const QModelIndexList indexes = selected.indexes();
    if (indexes.size() != 1)
        return;
    // The new folder is watched before the old one is released. When both have the same path, as a
    // favourite and its twin under a volume do, the count goes 1, 2, 1 and the watch is never
    // dropped.
    const QModelIndex source = m_dirModel->mapToSource(indexes.first());
    if (source.isValid())
        m_model->addWatch(source);
    const QModelIndex old = m_subModel->rootSourceIndex();
    if (old.isValid())
        m_model->releaseWatch(old);
    m_subModel->setRootSourceIndex(source);
}

void MediaBrowser::onDirExpanded(const QModelIndex& index)
{
    const int n = m_dirModel->rowCount(index);
    if (n == 0)
        return;
    // Scrolls so that the opened rows show. With rows 24 pixels high, a folder with 20 children
    // spans about 504 pixels: in a 400 pixel viewport the folder goes to the top, in a 600 pixel
    // one it is enough to bring the last child into view.
    const QModelIndex last = m_dirModel->index(n - 1, 0, index);
    const QRect top = m_dirView->visualRect(index);
    const QRect bottom = m_dirView->visualRect(last);
    if (bottom.bottom() - top.top() > m_dirView->viewport()->height())
        m_dirView->scrollTo(index, QAbstractItemView::PositionAtTop);
    else
        m_dirView->scrollTo(last, QAbstractItemView::EnsureVisible);
    applyWatch(index, AddWatch, 0);
}

void MediaBrowser::onDirCollapsed(const QModelIndex& index) { applyWatch(index, ReleaseWatch, 0); }

// Walks the rows shown below a folder and takes or releases one watch for each. At depth 0 the
// folder itself is left out, since its own parent's expansion accounts for it. If A shows B and C,
// and the open B shows D, collapsing A releases B, D and C. The view still remembers B as open, so
// expanding A again takes the same three without a separate signal for B.
void MediaBrowser::applyWatch(const QModelIndex& index, WatchOp op, int depth)
{
    if (!index.isValid())
        return;
    if (depth > 0) {
        const QModelIndex source = m_dirModel->mapToSource(index);
        if (op == AddWatch)
            m_model->addWatch(source);
        else
            m_model->releaseWatch(source);
        if (!m_dirView->isExpanded(index))
            return;
    }
    // Ends at the first invalid index, which is what the proxy gives past its last row.
    for (int i = 0;; ++i) {
        const QModelIndex child = m_dirModel->index(i, index.column(), index);
        if (!child.isValid())
            break;
        applyWatch(child, op, depth + 1);
    }
}
