// The local file browser's item model: a lazily read tree of "Favourites" (folders kept in the
// settings store) and the mounted volumes, their sub-folders and the image and audio files the
// media pool takes, classified by file-name suffix only (contents are never read).
//
// Folders are read one at a time on Qt's global thread pool: the main thread copies what a reading
// needs (clip flag, favourites, the item's path and type, its children) under the mutex, the pool
// thread lists the folder without it, and the main thread merges the result with row inserts and
// removes, never a reset; unchanged rows keep their items. Opening a folder also queues its
// children, so sub-folders are known one level ahead. A file-system watcher with counted watches
// keeps listed folders current. The tree changes only on the main thread while no reading runs.
//
// Volumes are the mounted file systems that are ready and not pseudo file systems, without the
// root file system; setVolumesRoot makes them the sub-folders of one folder instead (tests).
#pragma once

#include <QAbstractItemModel>
#include <QFileIconProvider>
#include <QFont>
#include <QFutureWatcher>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>

class QFileSystemWatcher;

class MediaBrowserModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Roles { ItemTypeRole = Qt::UserRole + 32, ItemPathRole = Qt::UserRole + 33 };

    class Item {
    public:
        enum Type {
            None = 0,
            Directory = 1,
            FavouriteDirectory = 2,
            Image = 3,
            Audio = 4,
            Favourites = 5,
            Root = 6,
            Volume = 7,
            Bundle = 8,
        };

        struct Info {
            Info() = default;
            Info(Type type, const QString& path);
            Type type = None;
            QString path;
            QString name;
        };

        Item(MediaBrowserModel* model, Type type, const QString& path);
        virtual ~Item();
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

        Type type() const { return m_type; }
        const QString& path() const { return m_path; }
        const QString& name() const { return m_name; }
        Item* parent() const { return m_parent; }
        Item* child(int row) const { return row >= 0 && row < m_children.size() ? m_children.at(row) : nullptr; }
        int childCount() const { return m_children.size(); }
        QList<Item*> children() const { return m_children; }
        int row() const;
        bool isDirty() const { return m_dirty; }
        void setDirty(bool dirty) { m_dirty = dirty; }
        bool isEmpty() const { return m_empty; }
        void setEmpty(bool empty) { m_empty = empty; }
        // The folder could not be listed at its last reading.
        bool isUnreadable() const { return m_unreadable; }
        void setUnreadable(bool unreadable) { m_unreadable = unreadable; }
        // A reading of the item has been applied.
        bool wasRead() const { return m_read; }
        void setRead(bool read) { m_read = read; }
        // Types 1-4 and 7 that are not greyed (an empty folder holds nothing to upload).
        bool isDraggable() const;
        void removeChild(Item* child);
        void appendChildren(QList<Item*>& items);

        static bool isImage(const QString& path);
        static bool isAudio(const QString& path);
        static QString getName(Type type, const QString& path);

    private:
        MediaBrowserModel* m_model;
        Item* m_parent = nullptr;
        QString m_path;
        QString m_name;
        Type m_type;
        bool m_dirty = true;
        bool m_empty = false;
        bool m_unreadable = false;
        bool m_read = false;
        QList<Item*> m_children;
    };

    // The result of one reading: the item read (its index invalid for the root), the new children
    // (not yet in the tree) and the existing children to remove.
    struct ItemUpdates {
        QModelIndex index;
        Item* item = nullptr;
        QList<Item*> additions;
        QList<Item*> removals;
        bool unreadable = false;
    };

    struct PendingUpdate {
        QPersistentModelIndex index;
        bool root = false;
    };

    // What a reading copies on the main thread before it starts.
    struct Snapshot {
        MediaBrowserModel* model = nullptr;
        Item* item = nullptr;
        QModelIndex index;
        Item::Type type = Item::None;
        QString path;
        bool hasClip = true;
        QStringList favourites;
        QString volumesRoot;
        struct Child {
            Item* item;
            QString path;
            Item::Type type;
            QString name;
        };
        QList<Child> children;
    };

    explicit MediaBrowserModel(QObject* parent = nullptr);
    ~MediaBrowserModel() override;

    // The folder whose sub-folders are the volumes; empty (the default) lists the mounted file
    // systems. Read by models constructed afterwards.
    static void setVolumesRoot(const QString& folder);
    static QString volumesRoot();

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDragActions() const override;
    void fetchMore(const QModelIndex& parent) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Item* fromIndex(const QModelIndex& index) const;
    QModelIndex indexOf(const Item* item) const;
    Item* root() const { return m_root; }

    QStringList getFavourites() const;
    void addFavourite(const QString& path);
    void removeFavourite(const QString& path);
    bool hasClip() const;
    void setHasClip(bool hasClip);

    void addWatch(const QModelIndex& index);
    void releaseWatch(const QModelIndex& index);
    int watchCount(const QString& path) const { return m_watchCounts.value(path, 0); }
    QStringList watchedDirectories() const;

    void updateIndex(const QModelIndex& index);
    void updatePath(const QString& path, const QModelIndex& start);

    // True while a reading runs or waits.
    bool isBusy() const { return m_busy || !m_pending.isEmpty(); }
    // Readings applied so far (tests wait on it).
    quint64 readingsApplied() const { return m_applied; }

    Item::Type getType(const QString& path) const;
    static Item::Type typeOf(const QString& path, bool isDir, bool hasClip);
    static QList<Item::Info> getExpectedChildInfo(const Snapshot& snapshot, bool* unreadable);
    static ItemUpdates getChildUpdates(Snapshot snapshot);
    // What a reading of the item at `index` copies before it starts (main thread).
    Snapshot snapshotOf(const QModelIndex& index) const;
    // Merges a finished reading into the tree (main thread, while no reading runs).
    void applyUpdates(ItemUpdates updates);

signals:
    void readingApplied();

public slots:
    void updateReady();
    void updateRoot();
    void updateFavourites();

private slots:
    void directoryChanged(const QString& path);

private:
    void updatePending();
    void setModelDirty(Item* item);
    bool watchPath(const QString& path);
    QIcon iconFor(const Item* item) const;

    Item* m_root;
    QFileSystemWatcher* m_watcher;
    QMap<QString, int> m_watchCounts;
    QFutureWatcher<ItemUpdates> m_future;
    bool m_busy = false;
    QList<PendingUpdate> m_pending;
    QStringList m_favourites;
    bool m_hasClip = true;
    QString m_volumesRoot;
    mutable QMutex m_mutex;
    QIcon m_star;
    QFont m_font;
    QFileIconProvider m_icons;
    mutable QHash<QString, QIcon> m_iconCache;
    quint64 m_applied = 0;
};

Q_DECLARE_METATYPE(MediaBrowserModel::ItemUpdates)
