/*
 * Serves a lazily read tree of favourites, volumes, folders and media files, listing the disk on a
 * pool thread. A dirty item is queued by updateIndex; updatePending then copies what the reading
 * needs into a snapshot and starts getChildUpdates, one reading at a time. Its result comes back
 * through updateReady to applyUpdates, which changes the rows, and the next queued item follows.
 * Watcher events, favourites changes and the clip setting enter the same path by marking items
 * dirty. The tree changes only in applyUpdates, which keeps the raw item pointers held by a
 * running reading valid.
 */
#include "MediaBrowserModel.h"

#include "ColourPalette.h"
#include "MediaDragInfo.h"
#include "Settings.h"
#include "SwitcherFont.h"
#include "SwitcherPixmap.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMimeData>
#include <QMutexLocker>
#include <QSet>
#include <QStorageInfo>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent>

#include <algorithm>

namespace {

QMutex s_volumesMutex;
// Each model copies this once in its constructor, so a later change reaches only models made
// afterwards.
QString s_volumesRoot;

// Entries must be lower case, because isImage lowers the file's suffix before it searches;
// "Logo.PNG" matches "png".
const QStringList& kSupportedImageTypes()
{
    static const QStringList list = {QStringLiteral("png"), QStringLiteral("tga"), QStringLiteral("bmp"),
                                     QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
                                     QStringLiteral("tiff"), QStringLiteral("tif")};
    return list;
}

const QStringList& kSupportedAudioTypes()
{
    static const QStringList list = {QStringLiteral("wav"), QStringLiteral("caf"), QStringLiteral("aiff"),
                                     QStringLiteral("aif"), QStringLiteral("mp3"), QStringLiteral("flac"),
                                     QStringLiteral("ogg")};
    return list;
}

// File systems that hold no operator's media.
bool isPseudoFileSystem(const QByteArray& type)
{
    static const QSet<QByteArray> pseudo = {
        "proc",   "sysfs",     "devtmpfs",   "devpts",      "tmpfs",  "ramfs",      "cgroup",  "cgroup2",
        "mqueue", "hugetlbfs", "securityfs", "pstore",      "debugfs", "tracefs",   "configfs", "fusectl",
        "bpf",    "autofs",    "binfmt_misc", "rpc_pipefs", "nsfs",   "efivarfs",   "squashfs", "overlay",
        "fuse.gvfsd-fuse", "fuse.portal"};
    return pseudo.contains(type);
}

// With a root folder given, each of its subfolders stands for a volume and the mounted ones are
// not looked at. Without one, the list holds the ready mounts other than the system root and the
// pseudo file systems.
QList<MediaBrowserModel::Item::Info> listVolumes(const QString& volumesRoot)
{
    using Item = MediaBrowserModel::Item;
    QList<Item::Info> out;
    if (!volumesRoot.isEmpty()) {
        const QFileInfoList entries =
            QDir(volumesRoot).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& fi : entries)
            out << Item::Info(Item::Volume, fi.absoluteFilePath());
        return out;
    }
    QStringList paths;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady() || v.isRoot() || isPseudoFileSystem(v.fileSystemType()))
            continue;
        const QString path = v.rootPath();
        // A mount point can be reported more than once, and a second row with the same path could
        // not be told from the first when readings are compared. Mounts whose folder name starts
        // with a dot stay hidden.
        if (!paths.contains(path) && !QFileInfo(path).fileName().startsWith(QLatin1Char('.')))
            paths << path;
    }
    // Sorted by the name the row shows, not by the full path: /media/b/alpha comes before
    // /media/a/beta. Capitals sort before small letters.
    std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).fileName() < QFileInfo(b).fileName();
    });
    for (const QString& p : paths)
        out << Item::Info(Item::Volume, p);
    return out;
}

// Tells which types stand for a folder to be watched on disk. Root and Favourites have none, and
// bundles are never opened.
bool isFolder(MediaBrowserModel::Item::Type type)
{
    using Item = MediaBrowserModel::Item;
    return type == Item::Directory || type == Item::FavouriteDirectory || type == Item::Volume;
}

} // namespace

// --- Item ---

MediaBrowserModel::Item::Info::Info(Type t, const QString& p) : type(t), path(p), name(getName(t, p)) {}

// A new item has no parent until appendChildren takes it in, so the pool thread can build it
// without touching the tree.
MediaBrowserModel::Item::Item(MediaBrowserModel* model, Type type, const QString& path)
    : m_model(model), m_path(path), m_name(getName(type, path)), m_type(type)
{
}

MediaBrowserModel::Item::~Item() { qDeleteAll(m_children); }

// Searches the parent's list on each call, so the cost grows with the number of siblings. The root
// and an item not found in its parent give 0.
int MediaBrowserModel::Item::row() const
{
    if (!m_parent)
        return 0;
    const int r = m_parent->m_children.indexOf(const_cast<Item*>(this));
    return r < 0 ? 0 : r;
}

bool MediaBrowserModel::Item::isDraggable() const
{
    // A greyed row (an empty or unreadable folder) holds nothing to upload.
    if (m_empty)
        return false;
    switch (m_type) {
    case Directory:
    case FavouriteDirectory:
    case Image:
    case Audio:
    case Volume:
        return true;
    default:
        return false;
    }
}

// Deletes the child with its whole subtree. The caller must bracket this with beginRemoveRows and
// endRemoveRows, so that persistent indexes into the subtree turn invalid.
void MediaBrowserModel::Item::removeChild(Item* child)
{
    const int r = m_children.indexOf(child);
    if (r < 0)
        return;
    m_children.removeAt(r);
    delete child;
}

// Takes ownership of the items and puts them after the present children, in the order given. Row
// signals are the caller's task.
void MediaBrowserModel::Item::appendChildren(QList<Item*>& items)
{
    for (Item* i : items)
        i->m_parent = this;
    m_children.append(items);
}

bool MediaBrowserModel::Item::isImage(const QString& path)
{
    return kSupportedImageTypes().contains(QFileInfo(path).suffix().toLower());
}

bool MediaBrowserModel::Item::isAudio(const QString& path)
{
    return kSupportedAudioTypes().contains(QFileInfo(path).suffix().toLower());
}

// The last part of the path, so /media/CARD gives "CARD"; a path that ends in a slash would give
// an empty name.
QString MediaBrowserModel::Item::getName(Type type, const QString& path)
{
    if (type == Favourites)
        return QCoreApplication::translate("media browser", "Favourites");
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

// --- Model ---

void MediaBrowserModel::setVolumesRoot(const QString& folder)
{
    QMutexLocker lock(&s_volumesMutex);
    s_volumesRoot = folder;
}

QString MediaBrowserModel::volumesRoot()
{
    QMutexLocker lock(&s_volumesMutex);
    return s_volumesRoot;
}

MediaBrowserModel::MediaBrowserModel(QObject* parent)
    : QAbstractItemModel(parent), m_root(new Item(this, Item::Root, QString())),
      m_watcher(new QFileSystemWatcher(this)), m_favourites(Settings::getInstance()->getFavourites()),
      m_volumesRoot(volumesRoot()), m_font(SwitcherFont(9, 1, false))
{
    qRegisterMetaType<ItemUpdates>();
    m_star = QIcon(QStringLiteral(":/Media_List_star.png"));
    // The star is given for selected rows too, so that Qt draws it as it is rather than making a
    // highlighted version.
    m_star.addPixmap(SwitcherPixmap(QStringLiteral(":/Media_List_star.png")), QIcon::Selected, QIcon::Off);
    connect(&m_future, &QFutureWatcher<ItemUpdates>::finished, this, &MediaBrowserModel::updateReady);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &MediaBrowserModel::directoryChanged);
}

MediaBrowserModel::~MediaBrowserModel()
{
    // The reading creates items of its own: wait for it and free what never reached the tree.
    m_future.disconnect(this);
    // The flag stays set until a result has been applied, so this also covers a reading that has
    // finished but whose signal has not yet arrived. Only the additions are freed here; the
    // removals still belong to the tree and go with the root.
    if (m_busy) {
        m_future.waitForFinished();
        ItemUpdates u = m_future.result();
        qDeleteAll(u.additions);
    }
    m_pending.clear();
    delete m_root;
}

// An invalid index means the root, which has no row of its own. Other indexes carry their item's
// pointer, good only as long as the item stays in the tree.
MediaBrowserModel::Item* MediaBrowserModel::fromIndex(const QModelIndex& index) const
{
    if (!index.isValid())
        return m_root;
    return static_cast<Item*>(index.internalPointer());
}

QModelIndex MediaBrowserModel::indexOf(const Item* item) const
{
    if (!item || item == m_root || !item->parent())
        return QModelIndex();
    return createIndex(item->row(), 0, const_cast<Item*>(item));
}

QModelIndex MediaBrowserModel::index(int row, int column, const QModelIndex& parent) const
{
    Item* p = fromIndex(parent);
    if (!p || row < 0 || row >= p->childCount() || column != 0)
        return QModelIndex();
    Item* c = p->child(row);
    return c ? createIndex(row, column, c) : QModelIndex();
}

// Top-level rows answer with an invalid index, as the root is never shown as a row.
QModelIndex MediaBrowserModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    Item* item = fromIndex(index);
    Item* p = item ? item->parent() : nullptr;
    if (!p || p == m_root)
        return QModelIndex();
    return createIndex(p->row(), 0, p);
}

int MediaBrowserModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    Item* p = fromIndex(parent);
    return p ? p->childCount() : 0;
}

int MediaBrowserModel::columnCount(const QModelIndex&) const { return 1; }

QIcon MediaBrowserModel::iconFor(const Item* item) const
{
    if (item->type() == Item::Favourites)
        return m_star;
    // Icons follow the kind of entry: one per folder kind and one per file suffix.
    const bool folder = item->type() != Item::Image && item->type() != Item::Audio;
    // The slash keeps folder keys apart from file suffixes, which cannot contain one. "a.PNG" and
    // "b.png" share a single entry.
    const QString key = folder ? QStringLiteral("/%1").arg(int(item->type())) : QFileInfo(item->path()).suffix().toLower();
    // Painting asks for the icon again and again; the cache limits the icon provider to one call
    // per key.
    auto it = m_iconCache.constFind(key);
    if (it != m_iconCache.constEnd())
        return *it;
    QIcon icon;
    if (item->type() == Item::Volume)
        icon = m_icons.icon(QFileIconProvider::Drive);
    else if (folder)
        icon = m_icons.icon(QFileIconProvider::Folder);
    else
        icon = m_icons.icon(QFileInfo(item->path()));
    m_iconCache.insert(key, icon);
    return icon;
}

QVariant MediaBrowserModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Item* item = fromIndex(index);
    if (!item)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return item->name();
    case Qt::DecorationRole:
        return iconFor(item);
    case Qt::FontRole:
        return m_font;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        return ColourPalette::kBonesGrey;
    case Qt::SizeHintRole:
        return QSize(0, 24);
    case Qt::ToolTipRole:
        if (item->isUnreadable())
            return QCoreApplication::translate("media browser", "This folder cannot be read.");
        return QVariant();
    case ItemTypeRole:
        return int(item->type());
    case ItemPathRole:
        return item->path();
    default:
        return QVariant();
    }
}

QStringList MediaBrowserModel::mimeTypes() const { return {QString::fromLatin1(kMediaDragInfo_URLFormat)}; }

// Packs the local file URLs as one streamed string list, so a receiver must read a QStringList
// back with QDataStream. The object is returned even when no row qualified, and it belongs to the
// caller.
QMimeData* MediaBrowserModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList urls;
    for (const QModelIndex& i : indexes) {
        if (!i.isValid())
            continue;
        // Only rows that can be dragged travel: never one that holds nothing to upload.
        const Item* item = fromIndex(i);
        if (item && item->isDraggable())
            urls << QUrl::fromLocalFile(item->path()).toString();
    }
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << urls;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMediaDragInfo_URLFormat), bytes);
    return mime;
}

Qt::DropActions MediaBrowserModel::supportedDragActions() const { return Qt::CopyAction; }

// Only queues the readings and returns at once; the rows appear when applyUpdates inserts them.
void MediaBrowserModel::fetchMore(const QModelIndex& parent) { updateIndex(parent); }

// Dirty children count as well, since updateIndex on the parent reads those too. It clears the
// marks as it queues, so a view does not keep asking while a reading runs.
bool MediaBrowserModel::canFetchMore(const QModelIndex& parent) const
{
    const Item* item = fromIndex(parent);
    if (!item)
        return false;
    if (item->isDirty())
        return true;
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->isDirty())
            return true;
    return false;
}

Qt::ItemFlags MediaBrowserModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Item* item = fromIndex(index);
    if (!item)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Bundles and greyed rows show but take no click.
    Qt::ItemFlags f = Qt::ItemIsSelectable;
    if (item->type() != Item::Bundle && !item->isEmpty())
        f |= Qt::ItemIsEnabled;
    if (item->isDraggable())
        f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList MediaBrowserModel::getFavourites() const
{
    QMutexLocker lock(&m_mutex);
    return m_favourites;
}

// The lock covers only the list. It has to be released before updateFavourites, which can lead to
// snapshotOf, and that takes the same mutex. An empty or already listed path leaves the tree
// alone, though the list is still written to the settings.
void MediaBrowserModel::addFavourite(const QString& path)
{
    QStringList stored;
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        if (!path.isEmpty() && !m_favourites.contains(path)) {
            m_favourites << path;
            changed = true;
        }
        stored = m_favourites;
    }
    if (changed)
        updateFavourites();
    Settings::getInstance()->setFavourites(stored);
}

// Removes one matching entry. Any path that is not empty has the Favourites row read again, even
// if the path was not in the list.
void MediaBrowserModel::removeFavourite(const QString& path)
{
    QStringList stored;
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        if (!path.isEmpty()) {
            m_favourites.removeOne(path);
            changed = true;
        }
        stored = m_favourites;
    }
    if (changed)
        updateFavourites();
    Settings::getInstance()->setFavourites(stored);
}

bool MediaBrowserModel::hasClip() const
{
    QMutexLocker lock(&m_mutex);
    return m_hasClip;
}

void MediaBrowserModel::setHasClip(bool hasClip)
{
    {
        QMutexLocker lock(&m_mutex);
        m_hasClip = hasClip;
    }
    // Every loaded item may now list other files, so all are marked. The call below queues just
    // the root and its direct children; deeper items keep their mark, and canFetchMore offers them
    // when a view gets there.
    setModelDirty(m_root);
    updateIndex(QModelIndex());
}

// True means the path is being watched, whether newly or already. A false result is no obstacle to
// reading the folder.
bool MediaBrowserModel::watchPath(const QString& path)
{
    if (m_watcher->directories().contains(path))
        return true;
    if (m_watcher->addPath(path))
        return true;
    // Usually the inotify watch limit: the folder is refreshed when it is next read.
    qWarning("media browser: cannot watch %s", qPrintable(path));
    return false;
}

void MediaBrowserModel::addWatch(const QModelIndex& index)
{
    Item* item = fromIndex(index);
    if (!item || item->path().isEmpty())
        return;
    const QString path = item->path();
    if (QFileInfo(path).isDir()) {
        // Asked before watchPath, which would make the answer true in every successful case.
        const bool watched = m_watcher->directories().contains(path);
        // A folder read while nobody watched it may have changed since: read it again.
        if (watchPath(path) && !watched && item->wasRead() && !item->isDirty()) {
            item->setDirty(true);
            updateIndex(index);
        }
    }
    // Counted even when the path is no folder or the watch failed, so that the matching
    // releaseWatch balances. The count belongs to the path, not the row: a folder shown under
    // Favourites and under its volume is counted twice.
    ++m_watchCounts[path];
}

// Undoes one addWatch. From a count of 2 the watch stays and 1 is left; from 1 it is removed. That
// also ends a watch set by updatePending, which is not counted, and is why addWatch reads a folder
// again when it finds it unwatched.
void MediaBrowserModel::releaseWatch(const QModelIndex& index)
{
    const Item* item = fromIndex(index);
    if (!item || item->path().isEmpty())
        return;
    const QString& path = item->path();
    int& count = m_watchCounts[path];
    if (count <= 1)
        m_watcher->removePath(path);
    --count;
}

QStringList MediaBrowserModel::watchedDirectories() const { return m_watcher->directories(); }

// Queues the item and its direct children where they are dirty, so one call reads a level ahead of
// what the view opens.
void MediaBrowserModel::updateIndex(const QModelIndex& index)
{
    Item* item = fromIndex(index);
    if (!item)
        return;
    if (item->isDirty()) {
        // Cleared on queuing, not when the reading ends. A change that arrives during the reading
        // sets the mark anew and leads to a further reading instead of being lost.
        item->setDirty(false);
        // The root's index is always invalid, so a flag tells it from an item whose persistent
        // index became invalid when it left the tree.
        m_pending << PendingUpdate{QPersistentModelIndex(index), item == m_root};
    }
    for (int i = 0; i < item->childCount(); ++i) {
        Item* c = item->child(i);
        if (!c->isDirty())
            continue;
        c->setDirty(false);
        // A bundle loses its mark without being read, otherwise canFetchMore would report it for
        // ever.
        if (c->type() != Item::Bundle)
            m_pending << PendingUpdate{QPersistentModelIndex(this->index(i, 0, index)), false};
    }
    updatePending();
}

// Starts the next useful reading, if none is running. Setting m_busy ends the loop, and
// updateReady calls in again for the rest of the queue.
void MediaBrowserModel::updatePending()
{
    while (!m_busy && !m_pending.isEmpty()) {
        const PendingUpdate next = m_pending.takeFirst();
        // A queued item that has left the tree meanwhile needs no reading.
        if (!next.root && !next.index.isValid())
            continue;
        // Taken when the reading starts rather than when it was queued, so it includes the rows
        // that earlier readings put in.
        const Snapshot s = snapshotOf(next.root ? QModelIndex() : QModelIndex(next.index));
        if (!s.item)
            continue;
        // Every folder read is followed, an empty one too, from before it is listed: what is made
        // in it during or after the reading shows.
        if (isFolder(s.type)) {
            const QFileInfo folder(s.path);
            if (folder.isDir() && folder.isReadable() && folder.isExecutable())
                watchPath(s.path);
        }
        m_busy = true;
        m_future.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &MediaBrowserModel::getChildUpdates, s));
    }
}

// Copies all that the pool thread has to look at. The item pointers in it are only handed back as
// marks of identity, never followed there, while paths, types and names travel as values.
MediaBrowserModel::Snapshot MediaBrowserModel::snapshotOf(const QModelIndex& index) const
{
    Snapshot s;
    s.model = const_cast<MediaBrowserModel*>(this);
    s.index = index;
    s.item = fromIndex(index);
    if (!s.item)
        return s;
    s.type = s.item->type();
    s.path = s.item->path();
    {
        QMutexLocker lock(&m_mutex);
        s.hasClip = m_hasClip;
        s.favourites = m_favourites;
    }
    s.volumesRoot = m_volumesRoot;
    s.children.reserve(s.item->childCount());
    for (Item* c : s.item->children())
        s.children << Snapshot::Child{c, c->path(), c->type(), c->name()};
    return s;
}

// The folder test comes first, so a folder called "shots.png" is a Directory and not an Image. The
// clip setting is a parameter because the pool thread must use the snapshot's value; without clips
// an audio file gives None and is not listed.
MediaBrowserModel::Item::Type MediaBrowserModel::typeOf(const QString& path, bool isDir, bool hasClip)
{
    if (isDir)
        return QFileInfo(path).isBundle() ? Item::Bundle : Item::Directory;
    if (Item::isImage(path))
        return Item::Image;
    if (hasClip && Item::isAudio(path))
        return Item::Audio;
    return Item::None;
}

MediaBrowserModel::Item::Type MediaBrowserModel::getType(const QString& path) const
{
    return typeOf(path, QFileInfo(path).isDir(), hasClip());
}

// Lists what the item should contain now, from the snapshot and the disk alone. A path that is
// empty or no folder gives an empty list, and so do files, which therefore never gain children.
QList<MediaBrowserModel::Item::Info> MediaBrowserModel::getExpectedChildInfo(const Snapshot& s, bool* unreadable)
{
    QList<Item::Info> out;
    *unreadable = false;
    if (s.type == Item::Root) {
        out << Item::Info(Item::Favourites, QString());
        out << listVolumes(s.volumesRoot);
        return out;
    }
    if (s.type == Item::Favourites) {
        for (const QString& entry : s.favourites) {
            const QFileInfo fi(entry);
            // A favourite folder whose volume is absent, such as /media/CARD/Clips, is no
            // directory and has no media suffix. It gives None and gets no row, but its path stays
            // in the stored list.
            const Item::Type t = typeOf(entry, fi.isDir(), s.hasClip);
            if (t == Item::None)
                continue;
            out << Item::Info(t == Item::Directory ? Item::FavouriteDirectory : t, entry);
        }
        return out;
    }
    if (s.path.isEmpty())
        return out;
    const QFileInfo self(s.path);
    if (!self.isDir())
        return out;
    // Reading the names needs the read permission, and reaching the entries behind them the
    // execute permission. The flag lets the row explain itself, where an empty list alone would
    // look like an empty folder.
    if (!self.isReadable() || !self.isExecutable()) {
        qWarning("media browser: cannot read %s", qPrintable(s.path));
        *unreadable = true;
        return out;
    }
    const QDir dir(s.path);
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    const bool favourite = s.type == Item::FavouriteDirectory;
    for (const QFileInfo& fi : entries) {
        const QString full = dir.filePath(fi.fileName());
        if (!fi.exists() && !fi.isSymLink()) {
            // A name that is not valid UTF-8 decodes to a path that does not exist.
            qWarning("media browser: skipping an entry of %s whose name cannot be used", qPrintable(s.path));
            continue;
        }
        Item::Type t = typeOf(full, fi.isDir(), s.hasClip);
        if (t == Item::None)
            continue;
        if (favourite && t == Item::Directory)
            t = Item::FavouriteDirectory;
        out << Item::Info(t, full);
    }
    return out;
}

// Runs on a pool thread and works out the difference by path. With rows a.png and b.png and a disk
// that holds b.png and c.png, a.png is removed, c.png added, and b.png not touched. Unchanged
// folders thus keep their item, their subtree and the indexes that views hold on them.
MediaBrowserModel::ItemUpdates MediaBrowserModel::getChildUpdates(Snapshot s)
{
    ItemUpdates u;
    u.index = s.index;
    u.item = s.item;
    const QList<Item::Info> expected = getExpectedChildInfo(s, &u.unreadable);

    QHash<QString, Item::Type> expectedTypes;
    for (const Item::Info& i : expected)
        expectedTypes.insert(i.path, i.type);
    QHash<QString, const Snapshot::Child*> existing;
    for (const Snapshot::Child& c : s.children) {
        if (!expectedTypes.contains(c.path))
            u.removals << c.item;
        existing.insert(c.path, &c);
    }
    QSet<QString> seen;
    for (const Item::Info& i : expected) {
        // One row per path, even if the stored favourites name it twice.
        if (seen.contains(i.path))
            continue;
        seen.insert(i.path);
        auto it = existing.constFind(i.path);
        if (it != existing.constEnd()) {
            if ((*it)->type == i.type && (*it)->name == i.name)
                continue;
            // The path is still there but has become something else, say a file replaced by a
            // folder of that name. The old item goes and a new one is made, so the path is in both
            // lists.
            u.removals << (*it)->item;
        }
        u.additions << new Item(s.model, i.type, i.path);
    }
    return u;
}

void MediaBrowserModel::updateReady()
{
    if (!m_busy)
        return;
    // Must come before m_busy is cleared. The row signals can make a view call fetchMore, and
    // while the flag is set that only queues; otherwise a new reading could start in the middle of
    // this update.
    applyUpdates(m_future.result());
    m_busy = false;
    updatePending();
}

// Carries one finished reading into the tree, removals first, so that a replaced path never has
// two rows.
void MediaBrowserModel::applyUpdates(ItemUpdates u)
{
    Item* item = u.item;
    const QModelIndex index = u.index;
    const bool wasEmpty = item->isEmpty();

    for (Item* r : qAsConst(u.removals)) {
        m_watcher->removePath(r->path());
        // Looked up afresh for each removal, as rows move up: of rows 0 and 2, the second stands
        // at 1 once the first is gone.
        const int row = item->children().indexOf(r);
        if (row < 0)
            continue;
        beginRemoveRows(index, row, row);
        item->removeChild(r);
        endRemoveRows();
    }
    item->setRead(true);
    if (!u.additions.isEmpty()) {
        if (!item->path().isEmpty()) {
            // The parent folder is watched as well, because renaming or deleting this folder is a
            // change in its parent: for /media/CARD that is /media. The file system root is its
            // own parent and is skipped.
            const QString container = QFileInfo(item->path()).path();
            if (!container.isEmpty() && container != item->path())
                watchPath(container);
        }
        // New rows go at the end: with 3 children present and 2 to add, rows 3 to 4 are announced.
        // This must happen before the list grows.
        const int n = item->childCount();
        beginInsertRows(index, n, n + u.additions.size() - 1);
        item->appendChildren(u.additions);
        endInsertRows();
    }
    bool changed = false;
    // Only plain and favourite folders turn grey when they hold nothing, which includes unreadable
    // ones. Volumes and the Favourites row stay enabled even without children.
    if (item->type() == Item::Directory || item->type() == Item::FavouriteDirectory) {
        const bool empty = item->childCount() == 0;
        if (empty != wasEmpty) {
            item->setEmpty(empty);
            changed = true;
        }
    } else if (wasEmpty) {
        item->setEmpty(false);
        changed = true;
    }
    if (item->isUnreadable() != u.unreadable) {
        item->setUnreadable(u.unreadable);
        changed = true;
    }
    // The root has no index to report a change on.
    if (changed && index.isValid())
        emit dataChanged(index, index);

    // Counted and signalled for each reading applied, even one that changed no row.
    ++m_applied;
    emit readingApplied();
}

void MediaBrowserModel::updateRoot()
{
    m_root->setDirty(true);
    updateIndex(QModelIndex());
}

// Marks only the Favourites row, so the volumes are not listed again. Before the root's first
// reading that row does not exist, and the new list is picked up when it is read.
void MediaBrowserModel::updateFavourites()
{
    for (Item* c : m_root->children()) {
        if (c->type() == Item::Favourites) {
            c->setDirty(true);
            break;
        }
    }
    updateIndex(QModelIndex());
}

void MediaBrowserModel::directoryChanged(const QString& path) { updatePath(path, QModelIndex()); }

// Goes down only into items whose path begins the changed one. The root and Favourites have empty
// paths, which begin any path, so both are searched. The loop does not stop at a match, since the
// same folder can stand under Favourites and under a volume, and both rows need reading.
void MediaBrowserModel::updatePath(const QString& path, const QModelIndex& start)
{
    Item* item = fromIndex(start);
    if (!item || path.isEmpty())
        return;
    if (item->path() == path) {
        item->setDirty(true);
        updateIndex(start);
        return;
    }
    if (path.startsWith(item->path())) {
        for (int i = 0; i < item->childCount(); ++i)
            updatePath(path, index(i, 0, start));
    }
}

// Marks the item and everything below it, without queuing; the caller follows up with updateIndex.
void MediaBrowserModel::setModelDirty(Item* item)
{
    for (Item* c : item->children())
        setModelDirty(c);
    item->setDirty(true);
}
