// The folder tree, the re-rooted list and the file list over the browser model: what each shows,
// how the list follows re-rooting and readings, and case-insensitive sorting; the model tester
// watches each proxy.
#include "BrowserTestSupport.h"
#include "MediaBrowserProxies.h"
#include "Settings.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using browsertest::find;
using browsertest::idle;
using browsertest::names;
using browsertest::open;
using testsupport::waitUntil;

namespace {

// Each test gets a real folder tree on disk and two proxy chains over one model: `dirs` sits
// directly on it, while `files` sits on `sub`, so re-rooting `sub` is what changes the file list.
class BrowserProxies : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The result is dropped on purpose: warnings left from earlier must not count against this
        // test in TearDown().
        browsertest::takeModelTestWarnings();
        // Set before the model is built, because the tests reach the folder as Favourites > home.
        Settings::getInstance()->setFavourites({tree.path(QStringLiteral("home"))});
        tree.mkdir(QStringLiteral("home/pics/one"));
        tree.mkdir(QStringLiteral("home/pics/Two"));
        for (const char* f : {"b.png", "A.png", "c.JPG", "d.tga", "e.wav", "notes.txt"})
            tree.touch(QStringLiteral("home/pics/") + QLatin1String(f));
        tree.mkdir(QStringLiteral("home/filesonly"));
        tree.touch(QStringLiteral("home/filesonly/x.png"));
        tree.mkdir(QStringLiteral("home/nothing"));
        model = std::make_unique<MediaBrowserModel>();
        dirs.setSourceModel(model.get());
        sub.setSourceModel(model.get());
        files.setSourceModel(&sub);
        dirs.sort(0);
        files.sort(0);
        // Attached once the chain is wired. In Warning mode a broken model rule is logged instead
        // of ending the run, and TearDown() turns the log into a failure.
        for (QAbstractItemModel* m : std::initializer_list<QAbstractItemModel*>{model.get(), &dirs, &sub, &files})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                m, QAbstractItemModelTester::FailureReportingMode::Warning));
    }
    void TearDown() override
    {
        // The testers go before the warnings are taken, so none of them can report afterwards.
        testers.clear();
        EXPECT_EQ(browsertest::takeModelTestWarnings(), QStringList());
    }
    // Walks down from the top level, opening each folder before the next name is looked up in it.
    // An empty path gives the invalid top-level index. The result is a plain index, not a
    // persistent one.
    QModelIndex source(const QStringList& path)
    {
        QModelIndex at;
        EXPECT_TRUE(open(*model, at));
        for (const QString& n : path) {
            at = find(*model, n, at);
            EXPECT_TRUE(at.isValid()) << n.toStdString();
            EXPECT_TRUE(open(*model, at));
        }
        return at;
    }

    // Members are destroyed in reverse order, so the folders on disk outlive the model, and the
    // model outlives its proxies.
    browsertest::Tree tree;
    std::unique_ptr<MediaBrowserModel> model;
    MediaBrowserDirModel dirs;
    MediaBrowserSubModel sub;
    MediaBrowserFileModel files;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

} // namespace

TEST_F(BrowserProxies, TreeShowsNoFilesAndAnArrowOnlyOnceASubFolderIsKnown)
{
    const QModelIndex pics = source({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("pics")});
    const QModelIndex dirPics = dirs.mapFromSource(pics);
    ASSERT_TRUE(dirPics.isValid());
    // A case-sensitive sort would put "Two" before "one".
    EXPECT_EQ(names(dirs, dirPics), QStringList({QStringLiteral("one"), QStringLiteral("Two")}));
    EXPECT_TRUE(dirs.hasChildren(dirPics));
    const QModelIndex home = dirs.parent(dirPics);
    // One folder holds only x.png and the other nothing: a file must not count as a child here.
    EXPECT_FALSE(dirs.hasChildren(find(dirs, QStringLiteral("filesonly"), home)));
    EXPECT_FALSE(dirs.hasChildren(find(dirs, QStringLiteral("nothing"), home)));
    // Case-insensitive by display name at every level, the top level included.
    EXPECT_EQ(names(dirs), QStringList({QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Favourites")}));
}

TEST_F(BrowserProxies, FileListShowsTheSelectedFoldersFilesSortedAndFillsAsTheReadingArrives)
{
    const QModelIndex home = source({QStringLiteral("Favourites"), QStringLiteral("home")});
    const QModelIndex pics = find(*model, QStringLiteral("pics"), home);
    sub.setRootSourceIndex(pics);
    EXPECT_EQ(sub.rootSourceIndex(), pics);
    // Two folders and five media files; notes.txt is not among the rows. source() stopped at home,
    // yet the rows of pics are expected without a wait.
    EXPECT_EQ(sub.rowCount(), 7);
    EXPECT_EQ(names(files), QStringList({QStringLiteral("A.png"), QStringLiteral("b.png"), QStringLiteral("c.JPG"),
                                         QStringLiteral("d.tga"), QStringLiteral("e.wav")}));
    // The list is flat.
    EXPECT_EQ(sub.rowCount(sub.index(0, 0)), 0);
    EXPECT_FALSE(sub.parent(sub.index(0, 0)).isValid());
    EXPECT_EQ(sub.mapToSource(sub.index(0, 0)).parent(), pics);

    // Rows that arrive in another folder leave the list alone.
    QSignalSpy inserted(&files, &QAbstractItemModel::rowsInserted);
    tree.touch(QStringLiteral("home/filesonly/y.png"));
    model->updatePath(tree.path(QStringLiteral("home/filesonly")), QModelIndex());
    // Without waiting for the reading to end, the zero below could merely mean that nothing had
    // arrived yet.
    ASSERT_TRUE(idle(*model));
    EXPECT_EQ(inserted.count(), 0);
    // Rows that arrive in this one enter it in order.
    tree.touch(QStringLiteral("home/pics/B2.png"));
    model->updatePath(tree.path(QStringLiteral("home/pics")), QModelIndex());
    ASSERT_TRUE(waitUntil([&] { return files.rowCount() == 6; }, 10000));
    // Ignoring case, the order is A.png, b.png, B2.png, since '.' sorts before '2'. A
    // case-sensitive sort would put B2.png at row 1.
    EXPECT_EQ(files.index(2, 0).data().toString(), QStringLiteral("B2.png"));

    // An empty folder: everything goes, nothing comes.
    QSignalSpy removed(&sub, &QAbstractItemModel::rowsRemoved);
    QSignalSpy subInserted(&sub, &QAbstractItemModel::rowsInserted);
    sub.setRootSourceIndex(find(*model, QStringLiteral("nothing"), home));
    // All the rows leave as one range, and the empty folder must not announce an insertion.
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(subInserted.count(), 0);
    EXPECT_EQ(files.rowCount(), 0);
}

TEST_F(BrowserProxies, AFolderNotYetReadGivesAnEmptyListThatFills)
{
    const QModelIndex pics = source({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("pics")});
    tree.mkdir(QStringLiteral("home/pics/late"));
    for (int i = 0; i < 50; ++i)
        tree.touch(QStringLiteral("home/pics/late/f%1.png").arg(i));
    model->updatePath(tree.path(QStringLiteral("home/pics")), QModelIndex());
    ASSERT_TRUE(waitUntil([&] { return find(*model, QStringLiteral("late"), pics).isValid(); }, 10000));
    const QModelIndex late = find(*model, QStringLiteral("late"), pics);
    sub.setRootSourceIndex(late);
    // The model may already have read the folder by now. If not, the list must be empty and the
    // test asks for the reading itself; both ways end at 50 files.
    if (model->canFetchMore(late)) {
        EXPECT_EQ(files.rowCount(), 0);
        model->fetchMore(late);
    }
    ASSERT_TRUE(waitUntil([&] { return files.rowCount() == 50; }, 10000));
}

TEST_F(BrowserProxies, RemovingTheListedFolderEmptiesTheList)
{
    const QModelIndex home = source({QStringLiteral("Favourites"), QStringLiteral("home")});
    sub.setRootSourceIndex(find(*model, QStringLiteral("pics"), home));
    // The list must hold something first, or its being empty later would prove nothing.
    ASSERT_GT(files.rowCount(), 0);
    ASSERT_TRUE(QDir(tree.path(QStringLiteral("home/pics"))).removeRecursively());
    // The parent is read again, since it is home's listing that loses pics.
    model->updatePath(tree.path(QStringLiteral("home")), QModelIndex());
    ASSERT_TRUE(waitUntil([&] { return !find(*model, QStringLiteral("pics"), home).isValid(); }, 10000));
    // An invalid index also stands for the source model's top level, so a list that has lost its
    // root must show no rows rather than the top-level ones.
    EXPECT_EQ(sub.rowCount(), 0);
    EXPECT_FALSE(sub.rootSourceIndex().isValid());
}
