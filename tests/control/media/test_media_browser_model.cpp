// The local library's model over folder trees in a temporary folder (the volumes root injected):
// the top level, classification and types, empty folders, favourites and their persistence,
// changes on disk seen through the watcher, and bad entries. The model tester watches every case.
#include "BrowserTestSupport.h"
#include "MediaDragInfo.h"
#include "Settings.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalSpy>

#include <fcntl.h>
#include <unistd.h>

using browsertest::find;
using browsertest::idle;
using browsertest::names;
using browsertest::open;
using Item = MediaBrowserModel::Item;
using testsupport::waitUntil;

namespace {

// Cases lay out real folders, open rows of the model from the top down, wait for its readings to
// finish, and then compare names, item types and flags. Readings are asynchronous, so a check made
// straight after a change on disk or a call to the model may still see the old rows; the cases
// wait for idle or poll for the wanted state first. The stored favourites are set before a model
// is built, because the model keeps its own list. The tester is attached to models built by the
// fixture, and its warnings are judged at the end, while models that a case declares itself run
// without it.
class BrowserModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops warnings left from before this case, so that the check in TearDown counts only
        // what this case caused.
        browsertest::takeModelTestWarnings();
        Settings::getInstance()->setFavourites({tree.path(QStringLiteral("home"))});
    }
    void TearDown() override
    {
        // The tester goes before the model it observes, and both are gone before the warnings are
        // collected, so warnings raised during destruction count too.
        tester.reset();
        model.reset();
        EXPECT_EQ(browsertest::takeModelTestWarnings(), QStringList());
    }
    MediaBrowserModel& make()
    {
        model = std::make_unique<MediaBrowserModel>();
        // In Warning mode the tester logs a broken model rule instead of failing at once; the case
        // runs on and TearDown turns the warning into a failure.
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
        return *model;
    }
    // Opens the rows named by `path` from the top level down and returns the last.
    QModelIndex openPath(const QStringList& path)
    {
        // An invalid index stands for the root, so the top level is opened before the first name
        // is looked up.
        QModelIndex at;
        EXPECT_TRUE(open(*model, at));
        for (const QString& name : path) {
            const QModelIndex next = find(*model, name, at);
            if (!next.isValid()) {
                ADD_FAILURE() << "no row " << name.toStdString() << " among "
                              << names(*model, at).join(',').toStdString();
                // The invalid index returned here is also how the model names its root. A caller
                // that goes on without checking it would work on the top level instead of the
                // missing folder.
                return QModelIndex();
            }
            at = next;
            // The last row is opened as well, so callers can look up its children without another
            // fetch.
            EXPECT_TRUE(open(*model, at));
        }
        return at;
    }
    int typeOf(const QModelIndex& i) const { return i.data(MediaBrowserModel::ItemTypeRole).toInt(); }

    // Declared first and therefore destroyed last: the folders on disk outlast the model and the
    // tester.
    browsertest::Tree tree;
    std::unique_ptr<MediaBrowserModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST_F(BrowserModel, TopLevelHoldsFavouritesAndTheVolumesReadOneLevelAhead)
{
    tree.mkdir(QStringLiteral("volumes/Alpha/inside"));
    {
        // Without a tester (which fetches what it walks): nothing is read until a view asks.
        MediaBrowserModel plain;
        // Reading goes in steps: the first fetch yields the three top-level rows, the second reads
        // inside each of them. After that the root has nothing more to fetch, although Alpha still
        // has, because its own child is unread.
        EXPECT_TRUE(plain.canFetchMore(QModelIndex()));
        EXPECT_EQ(plain.rowCount(), 0);
        ASSERT_TRUE(open(plain, QModelIndex()));
        EXPECT_EQ(plain.rowCount(), 3);
        // The new rows are unread: the next fetch of the root reads each of them.
        EXPECT_TRUE(plain.canFetchMore(QModelIndex()));
        ASSERT_TRUE(open(plain, QModelIndex()));
        EXPECT_FALSE(plain.canFetchMore(QModelIndex()));
        const QModelIndex alpha = find(plain, QStringLiteral("Alpha"));
        EXPECT_EQ(names(plain, alpha), QStringList({QStringLiteral("inside")}));
        EXPECT_TRUE(plain.canFetchMore(alpha)); // "inside" itself is still unread
    }
    MediaBrowserModel& m = make();
    ASSERT_TRUE(open(m, QModelIndex()));
    EXPECT_EQ(names(m), QStringList({QStringLiteral("Favourites"), QStringLiteral("Alpha"), QStringLiteral("beta")}));
    EXPECT_EQ(typeOf(find(m, QStringLiteral("Favourites"))), int(Item::Favourites));
    const QModelIndex alpha = find(m, QStringLiteral("Alpha"));
    EXPECT_EQ(typeOf(alpha), int(Item::Volume));
    EXPECT_EQ(alpha.data(MediaBrowserModel::ItemPathRole).toString(), tree.path(QStringLiteral("volumes/Alpha")));
    // The first fetch also read each top-level row: the sub-folders are known before opening.
    EXPECT_EQ(names(m, alpha), QStringList({QStringLiteral("inside")}));
    EXPECT_EQ(names(m, find(m, QStringLiteral("Favourites"))), QStringList({QStringLiteral("home")}));
    // The invalid index gets no flags at all, so the root can be neither selected nor dropped on.
    EXPECT_EQ(m.flags(QModelIndex()), Qt::NoItemFlags);
    EXPECT_EQ(m.columnCount(), 1);
    EXPECT_EQ(m.supportedDragActions(), Qt::CopyAction);
}

TEST_F(BrowserModel, ClassifiesBySuffixInAnyCaseAndListsAudioOnlyWithClips)
{
    struct Entry {
        const char* name;
        int type; // listed type, with clips; -1 when never listed
        bool audio;
    };
    // Of these twenty entries eight are images and seven are audio, so fifteen are expected with
    // clips and eight without. The last suffix decides, which rules out q.png.txt, and a leading
    // dot hides a file even when its suffix is known.
    const std::vector<Entry> entries = {
        {"a.PNG", Item::Image, false},  {"b.Wav", Item::Audio, true},  {"c.txt", -1, false},
        {"d.jpeg", Item::Image, false}, {"e.TIFF", Item::Image, false}, {"f.tif", Item::Image, false},
        {"g.Bmp", Item::Image, false},  {"h.gif", Item::Image, false}, {"i.TGA", Item::Image, false},
        {"j.jpg", Item::Image, false},  {"k.caf", Item::Audio, true},  {"l.AIFF", Item::Audio, true},
        {"m.aif", Item::Audio, true},   {"n.mp3", Item::Audio, true},  {"o.FLAC", Item::Audio, true},
        {"p.ogg", Item::Audio, true},   {"q.png.txt", -1, false},      {".hidden.png", -1, false},
        {"noext", -1, false},           {"r.mov", -1, false},
    };
    tree.mkdir(QStringLiteral("home/media/sub"));
    for (const Entry& e : entries)
        ASSERT_TRUE(tree.touch(QStringLiteral("home/media/") + QLatin1String(e.name)));
    MediaBrowserModel& m = make();
    const QModelIndex media = openPath({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("media")});
    ASSERT_TRUE(media.isValid());

    // Looks rows up afresh on each call but always under the `media` index found earlier, so it
    // also depends on that folder's row staying in place through the re-readings.
    auto check = [&](bool clips) {
        SCOPED_TRACE(clips ? "with clips" : "without clips");
        for (const Entry& e : entries) {
            const QModelIndex i = find(m, QLatin1String(e.name), media);
            // For b.Wav this is true with clips and false without; for a.PNG it is true both
            // times; for c.txt the type -1 makes it false both times.
            const bool listed = e.type >= 0 && (clips || !e.audio);
            EXPECT_EQ(i.isValid(), listed) << e.name;
            // A row that is wrongly absent has been reported just above, and its type and flags
            // could not be read.
            if (!listed || !i.isValid())
                continue;
            EXPECT_EQ(typeOf(i), e.type) << e.name;
            EXPECT_EQ(m.flags(i), Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled) << e.name;
        }
        EXPECT_EQ(typeOf(find(m, QStringLiteral("sub"), media)), int(Item::FavouriteDirectory));
    };
    check(true);
    // Kept as an identity to compare with later; the pointer is not dereferenced.
    const Item* png = m.fromIndex(find(m, QStringLiteral("a.PNG"), media));

    // Changing the setting makes the folders be read again, so the path is opened from the top
    // before the rows are checked.
    m.setHasClip(false);
    ASSERT_TRUE(open(m, QModelIndex()));
    openPath({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("media")});
    check(false);
    m.setHasClip(true);
    openPath({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("media")});
    check(true);
    // Rows that did not change kept their items through both re-readings.
    EXPECT_EQ(m.fromIndex(find(m, QStringLiteral("a.PNG"), media)), png);

    // These helpers judge the path text alone; the files named here need not exist.
    EXPECT_TRUE(Item::isImage(QStringLiteral("/x/Y.JPEG")));
    EXPECT_FALSE(Item::isAudio(QStringLiteral("/x/Y.JPEG")));
    EXPECT_TRUE(Item::isAudio(QStringLiteral("/x/y.Ogg")));
}

// An item's type follows from the route by which it was reached, not from its path. The folder
// `shared` ends up with two rows, one under Favourites and one under Alpha, and each passes its
// own kind on to `inner`.
TEST_F(BrowserModel, FavouriteSubtreesAreFavouriteFoldersWhileTheSameFolderThroughAVolumeIsNot)
{
    tree.mkdir(QStringLiteral("home/sub/deeper"));
    tree.mkdir(QStringLiteral("volumes/Alpha/shared/inner"));
    MediaBrowserModel& m = make();
    const QModelIndex sub = openPath({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("sub")});
    EXPECT_EQ(typeOf(sub), int(Item::FavouriteDirectory));
    EXPECT_EQ(typeOf(find(m, QStringLiteral("deeper"), sub)), int(Item::FavouriteDirectory));

    const QString shared = tree.path(QStringLiteral("volumes/Alpha/shared"));
    m.addFavourite(shared);
    // Adding a favourite starts a background reading, so the new row can be expected only once the
    // model is idle.
    ASSERT_TRUE(idle(m));
    const QModelIndex favourites = find(m, QStringLiteral("Favourites"));
    EXPECT_EQ(names(m, favourites), QStringList({QStringLiteral("home"), QStringLiteral("shared")}));
    const QModelIndex asFavourite = find(m, QStringLiteral("shared"), favourites);
    ASSERT_TRUE(open(m, asFavourite));
    EXPECT_EQ(typeOf(asFavourite), int(Item::FavouriteDirectory));
    EXPECT_EQ(typeOf(find(m, QStringLiteral("inner"), asFavourite)), int(Item::FavouriteDirectory));
    const QModelIndex viaVolume = openPath({QStringLiteral("Alpha"), QStringLiteral("shared")});
    EXPECT_EQ(typeOf(viaVolume), int(Item::Directory));
    EXPECT_EQ(typeOf(find(m, QStringLiteral("inner"), viaVolume)), int(Item::Directory));

    // A favourite that no longer exists is not shown but stays stored.
    m.addFavourite(tree.path(QStringLiteral("gone")));
    ASSERT_TRUE(idle(m));
    EXPECT_EQ(names(m, favourites), QStringList({QStringLiteral("home"), QStringLiteral("shared")}));
    // The three are home, shared and the missing folder: the stored list is longer than the two
    // rows shown.
    EXPECT_EQ(m.getFavourites().size(), 3);
}

TEST_F(BrowserModel, FavouritesAreStoredEveryTimeAndSurviveARestartEmptiedListIncluded)
{
    const QString home = tree.path(QStringLiteral("home"));
    const QString other = tree.path(QStringLiteral("volumes/beta"));
    MediaBrowserModel& m = make();
    ASSERT_TRUE(open(m, QModelIndex()));
    const QModelIndex favourites = find(m, QStringLiteral("Favourites"));

    m.addFavourite(other);
    // The second add of the same path must leave one entry, as the next checks show.
    m.addFavourite(other);
    ASSERT_TRUE(idle(m));
    EXPECT_EQ(m.getFavourites(), QStringList({home, other}));
    EXPECT_EQ(names(m, favourites), QStringList({QStringLiteral("home"), QStringLiteral("beta")}));

    // Removing a path that is no favourite stores the list unchanged and reads Favourites again.
    Settings::getInstance()->setFavourites({});
    // The rows will look the same afterwards, so the growing count of applied readings is the only
    // sign that Favourites was read again.
    const quint64 before = m.readingsApplied();
    m.removeFavourite(tree.path(QStringLiteral("nothing")));
    ASSERT_TRUE(idle(m));
    EXPECT_GT(m.readingsApplied(), before);
    EXPECT_EQ(Settings::getInstance()->getFavourites(), QStringList({home, other}));

    // Stands in for a restart: pending values are written out first, then a second Settings object
    // reads them back, so the answer does not come from the singleton.
    auto restarted = [] {
        Settings::getInstance()->sync();
        Settings fresh;
        return fresh.getFavourites();
    };
    EXPECT_EQ(restarted(), QStringList({home, other}));
    m.removeFavourite(home);
    ASSERT_TRUE(idle(m));
    EXPECT_EQ(restarted(), QStringList({other}));
    m.removeFavourite(other);
    ASSERT_TRUE(idle(m));
    EXPECT_EQ(names(m, favourites), QStringList());
    // The emptied list reads back empty, not as the defaults.
    EXPECT_EQ(restarted(), QStringList());
    // A new model takes its list from the settings, so an empty stored list must reach it as empty
    // too.
    MediaBrowserModel second;
    EXPECT_EQ(second.getFavourites(), QStringList());
}

TEST_F(BrowserModel, EmptyFoldersAreDisabledUntilAnImageAppears)
{
    tree.mkdir(QStringLiteral("home/texts"));
    tree.touch(QStringLiteral("home/texts/readme.txt"));
    MediaBrowserModel& m = make();
    const QModelIndex texts = openPath({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("texts")});
    ASSERT_TRUE(texts.isValid());
    // The folder holds only a text file, which is not listed, so nothing in it could be used.
    EXPECT_FALSE(m.flags(texts) & Qt::ItemIsEnabled);
    // Watches are counted per folder: this one raises the count to 1, and the release below brings
    // it back to 0 and takes the folder off the watched list. It has to be in place before the
    // picture is created for the change to be noticed.
    m.addWatch(texts);
    EXPECT_EQ(m.watchCount(tree.path(QStringLiteral("home/texts"))), 1);
    EXPECT_TRUE(m.watchedDirectories().contains(tree.path(QStringLiteral("home/texts"))));
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    tree.touch(QStringLiteral("home/texts/picture.png"));
    ASSERT_TRUE(waitUntil([&] { return bool(m.flags(texts) & Qt::ItemIsEnabled); }, 10000));
    EXPECT_EQ(names(m, texts), QStringList({QStringLiteral("picture.png")}));
    // One change on disk may lead to more than one signal, so only a lower bound is checked.
    EXPECT_GE(changed.count(), 1);
    m.releaseWatch(texts);
    EXPECT_EQ(m.watchCount(tree.path(QStringLiteral("home/texts"))), 0);
    EXPECT_FALSE(m.watchedDirectories().contains(tree.path(QStringLiteral("home/texts"))));
}

TEST_F(BrowserModel, FollowsFilesAndFoldersCreatedRenamedAndRemovedOnDisk)
{
    tree.mkdir(QStringLiteral("home/old"));
    tree.touch(QStringLiteral("home/keep.png"));
    MediaBrowserModel& m = make();
    const QModelIndex home = openPath({QStringLiteral("Favourites"), QStringLiteral("home")});
    // Opening the folder was enough to have it watched; this case adds no watch itself.
    ASSERT_TRUE(m.watchedDirectories().contains(tree.path(QStringLiteral("home"))));
    const Item* keep = m.fromIndex(find(m, QStringLiteral("keep.png"), home));
    // Sorting makes the comparison independent of the order in which the model places new rows.
    auto sorted = [&] {
        QStringList n = names(m, home);
        n.sort();
        return n;
    };
    // Polls until the names match, since a rename may show up as a removal and an insertion with a
    // state between them. On a timeout the message gives the names present at that moment.
    auto expectSoon = [&](const QStringList& want) {
        EXPECT_TRUE(waitUntil([&] { return sorted() == want; }, 10000)) << sorted().join(',').toStdString();
    };

    ASSERT_TRUE(QDir().rename(tree.path(QStringLiteral("home/old")), tree.path(QStringLiteral("home/new"))));
    expectSoon({QStringLiteral("keep.png"), QStringLiteral("new")});
    tree.touch(QStringLiteral("home/added.jpg"));
    tree.mkdir(QStringLiteral("home/folder"));
    expectSoon({QStringLiteral("added.jpg"), QStringLiteral("folder"), QStringLiteral("keep.png"), QStringLiteral("new")});
    ASSERT_TRUE(QFile::remove(tree.path(QStringLiteral("home/added.jpg"))));
    ASSERT_TRUE(QDir(tree.path(QStringLiteral("home/new"))).removeRecursively());
    expectSoon({QStringLiteral("folder"), QStringLiteral("keep.png")});
    // A folder named like a picture is still a folder.
    ASSERT_TRUE(QFile::rename(tree.path(QStringLiteral("home/folder")), tree.path(QStringLiteral("home/renamed.png"))));
    // The suffix alone would make renamed.png an image, so being a folder has to be decided before
    // the suffix is looked at.
    expectSoon({QStringLiteral("keep.png"), QStringLiteral("renamed.png")});
    EXPECT_EQ(typeOf(find(m, QStringLiteral("renamed.png"), home)), int(Item::FavouriteDirectory));
    // Lets outstanding readings finish, so that the item is compared after the last change to the
    // rows.
    ASSERT_TRUE(idle(m));
    // The untouched row kept its item through every change.
    EXPECT_EQ(m.fromIndex(find(m, QStringLiteral("keep.png"), home)), keep);
}

TEST_F(BrowserModel, TwoNotificationsForOneFolderQueueTwoReadingsAndTheSecondChangesNothing)
{
    tree.touch(QStringLiteral("home/a.png"));
    MediaBrowserModel& m = make();
    const QModelIndex home = openPath({QStringLiteral("Favourites"), QStringLiteral("home")});
    tree.touch(QStringLiteral("home/b.png"));
    // Both spies are attached after the file is created but before a reading is asked for, so the
    // one insertion they see is b.png.
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    const quint64 before = m.readingsApplied();
    m.updatePath(tree.path(QStringLiteral("home")), QModelIndex());
    m.updatePath(tree.path(QStringLiteral("home")), QModelIndex());
    // At least two, because the watcher may add a reading of its own for b.png. The first reading
    // adds the row and takes the folder from one file to two; later ones find the same names and
    // must emit nothing.
    ASSERT_TRUE(waitUntil([&] { return m.readingsApplied() >= before + 2 && !m.isBusy(); }, 10000));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(m.rowCount(home), 2);
}

TEST_F(BrowserModel, DragsCarryFileUrlsUnderThePrivateFormat)
{
    tree.touch(QStringLiteral("home/a b.png"));
    tree.touch(QStringLiteral("home/c.wav"));
    MediaBrowserModel& m = make();
    const QModelIndex home = openPath({QStringLiteral("Favourites"), QStringLiteral("home")});
    // The caller owns the object that mimeData returns. The invalid index in the middle must be
    // skipped, so three indexes give two URLs, in the order asked for and with the space in the
    // file name intact.
    std::unique_ptr<QMimeData> mime(
        m.mimeData({find(m, QStringLiteral("a b.png"), home), QModelIndex(), find(m, QStringLiteral("c.wav"), home)}));
    ASSERT_TRUE(mime);
    EXPECT_TRUE(mime->hasFormat(QLatin1String(kMediaDragInfo_URLFormat)));
    MediaDragInfo info;
    ASSERT_TRUE(MediaDragInfo::decode(mime.get(), info));
    ASSERT_TRUE(info.isValid());
    EXPECT_EQ(info.urls(), QList<QUrl>({QUrl::fromLocalFile(tree.path(QStringLiteral("home/a b.png"))),
                                        QUrl::fromLocalFile(tree.path(QStringLiteral("home/c.wav")))}));
}

TEST_F(BrowserModel, BadEntriesAreListedOrSkippedAndNothingHangs)
{
    tree.mkdir(QStringLiteral("home/box"));
    tree.touch(QStringLiteral("home/box/fake.png"), QByteArray("not a picture"));
    // A loop: home/box/loop is home/box again.
    ASSERT_EQ(::symlink(QFile::encodeName(tree.path(QStringLiteral("home/box"))).constData(),
                        QFile::encodeName(tree.path(QStringLiteral("home/box/loop"))).constData()),
              0);
    // A name that is not valid UTF-8.
    const QByteArray bad = QFile::encodeName(tree.path(QStringLiteral("home/box"))) + "/bad\xff\xfe.png";
    // Being local to the test body, it runs before the fixture removes its folders, also when an
    // assertion returns early. If the file was never created, the unlink merely fails.
    struct Unlink {
        QByteArray path;
        ~Unlink() { ::unlink(path.constData()); } // QDir cannot remove what it cannot name
    } unlinkBad{bad};
    // The leading colons select the POSIX call rather than the imported browsertest helper. It
    // takes the raw bytes, which a QString could not carry unchanged.
    const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    tree.mkdir(QStringLiteral("home/vanishing"));
    tree.touch(QStringLiteral("home/vanishing/a.png"));

    MediaBrowserModel& m = make();
    QModelIndex box = openPath({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("box")});
    ASSERT_TRUE(box.isValid());
    // The loop opens as often as the operator asks, one level at a time.
    QModelIndex at = box;
    // Every pass goes one folder deeper, from box/loop to box/loop/loop and so on. Each level is a
    // row of its own that is read only when opened, which is what keeps the loop finite.
    for (int depth = 0; depth < 6; ++depth) {
        at = find(m, QStringLiteral("loop"), at);
        ASSERT_TRUE(at.isValid()) << depth;
        EXPECT_EQ(typeOf(at), int(Item::FavouriteDirectory));
        ASSERT_TRUE(open(m, at));
    }
    // The file that only claims to be a picture is listed by its name.
    EXPECT_EQ(typeOf(find(m, QStringLiteral("fake.png"), box)), int(Item::Image));
    // The undecodable name is skipped (with a warning in the log): every listed row names a
    // reachable path.
    for (int r = 0; r < m.rowCount(box); ++r) {
        const QString path = m.index(r, 0, box).data(MediaBrowserModel::ItemPathRole).toString();
        // The link test also accepts a link whose target cannot be reached, since exists() follows
        // links.
        EXPECT_TRUE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << path.toStdString();
    }
    // The two rows are fake.png and loop.
    EXPECT_EQ(m.rowCount(box), 2);

    // A folder that cannot be listed any more loses its rows and is shown disabled (unless the
    // watcher on its parent removed the row first).
    const QPersistentModelIndex vanishing(
        find(m, QStringLiteral("vanishing"), find(m, QStringLiteral("home"), find(m, QStringLiteral("Favourites")))));
    ASSERT_TRUE(vanishing.isValid());
    ASSERT_EQ(m.rowCount(vanishing), 1);
    ASSERT_TRUE(QDir(tree.path(QStringLiteral("home/vanishing"))).removeRecursively());
    m.updatePath(tree.path(QStringLiteral("home/vanishing")), QModelIndex());
    ASSERT_TRUE(idle(m));
    if (vanishing.isValid()) {
        EXPECT_EQ(m.rowCount(vanishing), 0);
        EXPECT_FALSE(m.flags(vanishing) & Qt::ItemIsEnabled);
    }

    // Root can list a folder whatever its permission bits say, so the case would prove nothing
    // there.
    if (::geteuid() != 0) {
        tree.mkdir(QStringLiteral("home/locked"));
        tree.touch(QStringLiteral("home/locked/a.png"));
        QFile::setPermissions(tree.path(QStringLiteral("home/locked")), QFileDevice::Permissions());
        // Reads the parent again so that the new folder gets a row; only opening that row meets
        // the refused listing.
        m.updatePath(tree.path(QStringLiteral("home")), QModelIndex());
        ASSERT_TRUE(idle(m));
        const QModelIndex locked = find(m, QStringLiteral("locked"), find(m, QStringLiteral("home"), find(m, QStringLiteral("Favourites"))));
        ASSERT_TRUE(open(m, locked));
        EXPECT_FALSE(m.flags(locked) & Qt::ItemIsEnabled);
        // The refusal is also told to the operator, through a tooltip on the disabled row.
        EXPECT_FALSE(locked.data(Qt::ToolTipRole).toString().isEmpty());
        // Gives the owner access back, without which the temporary folder's contents could not be
        // listed and removed.
        QFile::setPermissions(tree.path(QStringLiteral("home/locked")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// Nothing waits for the reading: fetchMore returns while it is still outstanding, isBusy confirms
// that, and the model is destroyed at the end of the same pass. The case succeeds by neither
// crashing nor hanging, and five rounds give the timing a chance to vary.
TEST_F(BrowserModel, DestroyedWhileAReadingRuns)
{
    for (int i = 0; i < 200; ++i)
        tree.touch(QStringLiteral("home/f%1.png").arg(i));
    for (int round = 0; round < 5; ++round) {
        MediaBrowserModel m;
        m.fetchMore(QModelIndex());
        EXPECT_TRUE(m.isBusy());
    }
}
