/*
 * Splits one browser model into a folder side and a file side, and re-roots it at a single source
 * folder. Both filters read a row's type through typeOfRow and decide with isFileType, so a row
 * that has a type passes exactly one of them. The sub model stores no rows: it asks the source for
 * counts and indexes under m_root, and row n of the list is row n of that folder. Source changes
 * arrive as pairs of signals, the first opening a change and the second closing it.
 */
#include "MediaBrowserProxies.h"

#include "MediaBrowserModel.h"

namespace {

// An invalid variant converts to 0, so `valid` is what tells a row without a type from one whose
// type is 0.
int typeOfRow(const QAbstractItemModel* model, int row, const QModelIndex& parent, bool* valid)
{
    const QVariant v = model->index(row, 0, parent).data(MediaBrowserModel::ItemTypeRole);
    *valid = v.isValid();
    return v.toInt();
}

bool isFileType(int type) { return type == MediaBrowserModel::Item::Image || type == MediaBrowserModel::Item::Audio; }

} // namespace

MediaBrowserDirModel::MediaBrowserDirModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

// index() goes through the filter, so a folder holding only files has no row 0 here and counts as
// childless.
bool MediaBrowserDirModel::hasChildren(const QModelIndex& parent) const { return index(0, 0, parent).isValid(); }

bool MediaBrowserDirModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!sourceModel())
        return false;
    bool valid = false;
    const int type = typeOfRow(sourceModel(), sourceRow, sourceParent, &valid);
    return valid && !isFileType(type);
}

MediaBrowserFileModel::MediaBrowserFileModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

bool MediaBrowserFileModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!sourceModel())
        return false;
    bool valid = false;
    const int type = typeOfRow(sourceModel(), sourceRow, sourceParent, &valid);
    return valid && isFileType(type);
}

MediaBrowserSubModel::MediaBrowserSubModel(QObject* parent) : QAbstractProxyModel(parent) {}

void MediaBrowserSubModel::setRootSourceIndex(const QModelIndex& root)
{
    if (sourceModel()) {
        // The old rows must go while m_root still names the old folder, because rowCount() counts
        // under it.
        removeOldRows();
        const int m = sourceModel()->rowCount(root);
        // For an invalid root the source would count its top level; the list stays empty instead.
        if (m > 0 && root.isValid()) {
            beginInsertRows(QModelIndex(), 0, m - 1);
            // Set between begin and end, so the count changes when listeners expect it: going from
            // 4 rows to 7 removes 0 to 3, then inserts 0 to 6.
            m_root = root;
            endInsertRows();
        }
    }
    // Reached for an empty folder too, whose root must be known for later inserts to be
    // recognised.
    m_root = root;
}

void MediaBrowserSubModel::removeOldRows()
{
    const int n = rowCount();
    if (n > 0) {
        beginRemoveRows(QModelIndex(), 0, n - 1);
        // Clearing the root is what empties the list: rowCount() is already 0 when the removal is
        // announced as done.
        m_root = QPersistentModelIndex();
        endRemoveRows();
    }
}

QModelIndex MediaBrowserSubModel::index(int row, int column, const QModelIndex& parent) const
{
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QModelIndex MediaBrowserSubModel::parent(const QModelIndex&) const { return QModelIndex(); }

// The list is flat: rows exist only at the top level.
int MediaBrowserSubModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_root.isValid() || !sourceModel())
        return 0;
    return sourceModel()->rowCount(m_root);
}

int MediaBrowserSubModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_root.isValid() || !sourceModel())
        return 0;
    return sourceModel()->columnCount(m_root);
}

bool MediaBrowserSubModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rowCount() > 0;
}

void MediaBrowserSubModel::setSourceModel(QAbstractItemModel* model)
{
    beginResetModel();
    for (const QMetaObject::Connection& c : qAsConst(m_connections))
        disconnect(c);
    m_connections.clear();
    // The root belongs to the model being replaced, so it cannot outlive the switch.
    m_root = QPersistentModelIndex();
    QAbstractProxyModel::setSourceModel(model);
    if (model) {
        m_connections << connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                 &MediaBrowserSubModel::onRowsAboutToBeInserted)
                      << connect(model, &QAbstractItemModel::rowsInserted, this, &MediaBrowserSubModel::onRowsInserted)
                      << connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                 &MediaBrowserSubModel::onRowsAboutToBeRemoved)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, &MediaBrowserSubModel::onRowsRemoved);
    }
    endResetModel();
}

QModelIndex MediaBrowserSubModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || !m_root.isValid() || !sourceModel())
        return QModelIndex();
    return sourceModel()->index(proxyIndex.row(), proxyIndex.column(), m_root);
}

QModelIndex MediaBrowserSubModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid() || !m_root.isValid())
        return QModelIndex();
    return createIndex(sourceIndex.row(), sourceIndex.column());
}

bool MediaBrowserSubModel::isRoot(const QModelIndex& parent) const
{
    return parent.isValid() && m_root.isValid() && parent == QModelIndex(m_root);
}

// True when rows [first, last] under `parent` hold the root or one of its ancestors.
bool MediaBrowserSubModel::removesRoot(const QModelIndex& parent, int first, int last) const
{
    // With the root at A/B and A in row 3, removing rows 2 to 4 beside A misses at B, then matches
    // at A.
    for (QModelIndex i = m_root; i.isValid(); i = i.parent())
        if (i.parent() == parent && i.row() >= first && i.row() <= last)
            return true;
    return false;
}

void MediaBrowserSubModel::onRowsAboutToBeInserted(const QModelIndex& parent, int first, int last)
{
    if (!isRoot(parent))
        return;
    m_inserting = true;
    beginInsertRows(QModelIndex(), first, last);
}

void MediaBrowserSubModel::onRowsInserted(const QModelIndex&, int, int)
{
    // The source reports inserts for other folders too; the flag keeps endInsertRows() paired with
    // a begin.
    if (!m_inserting)
        return;
    m_inserting = false;
    endInsertRows();
}

void MediaBrowserSubModel::onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    if (isRoot(parent)) {
        m_removing = true;
        beginRemoveRows(QModelIndex(), first, last);
    } else if (m_root.isValid() && removesRoot(parent, first, last)) {
        // The listed folder itself goes: the list empties instead of pointing nowhere.
        removeOldRows();
    }
}

void MediaBrowserSubModel::onRowsRemoved(const QModelIndex&, int, int)
{
    // Still false after removeOldRows(), which has closed its own removal, so that one is not
    // ended twice.
    if (!m_removing)
        return;
    m_removing = false;
    endRemoveRows();
}
