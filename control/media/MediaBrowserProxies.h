// The two faces of the browser model: MediaBrowserDirModel filters the tree down to what is not a
// file (folders, favourites, volumes, packages) and shows an expand arrow only once a sub-folder
// is known; MediaBrowserSubModel re-roots the model at the selected folder as a flat list,
// forwarding only row inserts and removes under that folder; MediaBrowserFileModel filters that
// list down to image and audio files. Both filters sort case-insensitively. Main thread only.
#pragma once

#include <QAbstractProxyModel>
#include <QMetaObject>
#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>

class MediaBrowserDirModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit MediaBrowserDirModel(QObject* parent = nullptr);

    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

class MediaBrowserFileModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit MediaBrowserFileModel(QObject* parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

class MediaBrowserSubModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit MediaBrowserSubModel(QObject* parent = nullptr);

    void setRootSourceIndex(const QModelIndex& root);
    QModelIndex rootSourceIndex() const { return m_root; }
    void removeOldRows();

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    void setSourceModel(QAbstractItemModel* model) override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

private:
    bool isRoot(const QModelIndex& parent) const;
    bool removesRoot(const QModelIndex& parent, int first, int last) const;
    void onRowsAboutToBeInserted(const QModelIndex& parent, int first, int last);
    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void onRowsRemoved(const QModelIndex& parent, int first, int last);

    QPersistentModelIndex m_root;
    QList<QMetaObject::Connection> m_connections;
    bool m_inserting = false;
    bool m_removing = false;
};
