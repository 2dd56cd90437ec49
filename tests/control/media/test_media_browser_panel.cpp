// The "Local Library" panel offscreen over a temporary folder tree: selection modes and what
// they clear, the preview request, the folder menu, balanced watches on expand and collapse,
// scrolling on expand, keys reaching the page, drags that carry the row they start on (first,
// with others selected), a folder
// made and filled while shown; and the views' own look drawn by their style.
#include "BrowserTestSupport.h"
#include "ColourPalette.h"
#include "MediaBrowser.h"
#include "MediaBrowserPreview.h"
#include "MediaBrowserProxies.h"
#include "MediaBrowserView.h"
#include "MediaSplitter.h"
#include "Settings.h"
#include "TestFolder.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyleOption>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

using browsertest::find;
using browsertest::idle;
using browsertest::names;
using testsupport::waitUntil;
using Item = MediaBrowserModel::Item;

namespace {

// The page stand-in: counts the keys that reach it.
class Page : public QWidget {
public:
    // Raised once for a key press that arrives here. Release events are not counted, so one
    // QTest::keyClick adds at most 1.
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        ++keys;
        // Accepting ends the event's journey. Qt offers a key press to the parent widget while it
        // stays ignored, so a count here shows that the view inside let the key travel on.
        e->accept();
    }
};

// GoogleTest builds a new fixture object for each test, so folder tree, page and panel start
// afresh. Settings is shared through getInstance(), which is why SetUp writes the favourites list
// anew instead of relying on what an earlier test left.
class BrowserPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings::getInstance()->setFavourites({tree.path(QStringLiteral("home"))});
        tree.mkdir(QStringLiteral("home/pics"));
        // Two images and one sound. The mix matters: with a clip the file list shows all 3,
        // without one it shows 2, and the tests wait for exactly these row counts.
        for (const char* f : {"a.png", "b.png", "c.wav"})
            tree.touch(QStringLiteral("home/pics/") + QLatin1String(f));
        // Two digits padded with zero, so i = 7 gives "sub07" and the names run from sub00 to
        // sub29. They stay empty, which the drag test needs for its greyed row, and they are
        // numerous enough for the scroll test's tall folder.
        for (int i = 0; i < 30; ++i)
            tree.mkdir(QStringLiteral("home/many/sub%1").arg(i, 2, 10, QLatin1Char('0')));
        // "inner" holds no file, just the folder "deep", and the drag tests still expect it to be
        // draggable, unlike the entirely empty sub00.
        tree.mkdir(QStringLiteral("home/pics/inner/deep"));
        tree.mkdir(QStringLiteral("volumes/Alpha/shared"));
        page.resize(300, 700);
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new MediaBrowser(&page);
        layout->addWidget(panel);
        page.show();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // page that never appeared or a model that is still reading.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        ASSERT_TRUE(idle(*panel->model()));
    }
    // The folder-tree row for a chain of names, expanding (and so reading) each on the way.
    QModelIndex dirRow(const QStringList& path, bool expandLast = false)
    {
        // An invalid index stands for the top level, so the first name is looked up among the root
        // rows and each later one below the row just found. For {"Favourites", "home"} this
        // expands Favourites and returns home unexpanded; with expandLast it expands home too.
        QModelIndex at;
        for (int k = 0; k < path.size(); ++k) {
            // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a
            // timeout the loop carries on with an invalid index, so callers that depend on the row
            // check isValid() themselves.
            EXPECT_TRUE(waitUntil([&] { return find(*panel->dirModel(), path[k], at).isValid(); }, 10000))
                << path[k].toStdString();
            at = find(*panel->dirModel(), path[k], at);
            if (k + 1 < path.size() || expandLast) {
                // A view with a layout pending only notes an expansion: let it lay out first.
                QCoreApplication::processEvents();
                panel->dirView()->expand(at);
                // As the view does once its layout has run.
                if (panel->dirModel()->canFetchMore(at))
                    panel->dirModel()->fetchMore(at);
                // The next name can be found once the children have been read, and callers that
                // pass expandLast may look below the returned row straight away.
                EXPECT_TRUE(idle(*panel->model()));
            }
        }
        return at;
    }
    void selectDir(const QModelIndex& i)
    {
        panel->dirView()->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect);
        // ASSERT leaves just this helper, not the calling test. The test goes on after a failure
        // here, so the waits for row counts that follow a call still matter.
        ASSERT_TRUE(idle(*panel->model()));
    }
    QMap<QString, int> counts(const QStringList& relative) const
    {
        // Keyed by relative path, so two snapshots compare entry by entry with one EXPECT_EQ and a
        // mismatch names the folder concerned.
        QMap<QString, int> out;
        for (const QString& r : relative)
            out[r] = panel->model()->watchCount(tree.path(r));
        return out;
    }

    // Declared before the page on purpose of lifetime: members are destroyed in reverse order, so
    // the page and its panel are gone before the folder tree they show.
    browsertest::Tree tree;
    Page page;
    // Owned by the page as its child widget, so it is not deleted here.
    MediaBrowser* panel = nullptr;
};

} // namespace

TEST_F(BrowserPanel, SelectionModeAndFileRowsFollowTheClipFlag)
{
    EXPECT_TRUE(panel->hasClip());
    EXPECT_EQ(panel->fileView()->selectionMode(), QAbstractItemView::ExtendedSelection);
    selectDir(dirRow({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("pics")}));
    ASSERT_TRUE(waitUntil([&] { return panel->fileModel()->rowCount() == 3; }));
    EXPECT_EQ(names(*panel->fileModel()), QStringList({QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.wav")}));
    // Gives the unchanged call below something to lose: if setHasClip(true) reset the views
    // regardless, the 3 selected rows would drop to 0.
    panel->fileView()->selectAll();
    ASSERT_EQ(panel->fileView()->selectionModel()->selectedRows().size(), 3);

    panel->setHasClip(true); // unchanged: nothing happens
    EXPECT_EQ(panel->fileView()->selectionModel()->selectedRows().size(), 3);

    // A real change of the flag clears both selections and with them the file list, because no
    // folder is chosen any more. The folder therefore has to be selected again below before the
    // shorter list can be checked.
    panel->setHasClip(false);
    EXPECT_EQ(panel->dirView()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(panel->fileView()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(panel->fileView()->selectionModel()->hasSelection());
    EXPECT_FALSE(panel->dirView()->selectionModel()->hasSelection());
    EXPECT_EQ(panel->fileModel()->rowCount(), 0);
    selectDir(dirRow({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("pics")}));
    // On failure the message prints the names at three stages, the file list, the sub-model and
    // the source model below its root, which shows at which stage a row was lost or kept.
    ASSERT_TRUE(waitUntil([&] { return panel->fileModel()->rowCount() == 2; }))
        << names(*panel->fileModel()).join(',').toStdString() << " / " << names(*panel->subModel()).join(',').toStdString()
        << " / " << names(*panel->model(), panel->subModel()->rootSourceIndex()).join(',').toStdString();
    EXPECT_EQ(names(*panel->fileModel()), QStringList({QStringLiteral("a.png"), QStringLiteral("b.png")}));

    // No switcher leaves the flag as the last switcher set it.
    panel->setSwitcher(nullptr);
    EXPECT_FALSE(panel->hasClip());
}

TEST_F(BrowserPanel, ExactlyOneSelectedFileIsPreviewedAndTwoClearIt)
{
    selectDir(dirRow({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("pics")}));
    ASSERT_TRUE(waitUntil([&] { return panel->fileModel()->rowCount() == 3; }));
    auto* sel = panel->fileView()->selectionModel();
    sel->select(panel->fileModel()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    // Read straight after the selection change with no wait, so the preview has to be updated
    // within the select() call.
    EXPECT_EQ(panel->preview()->path(), tree.path(QStringLiteral("home/pics/a.png")));
    // Select without Clear adds b.png to a.png. Two selected rows mean an empty path, not the path
    // of the latest one.
    sel->select(panel->fileModel()->index(1, 0), QItemSelectionModel::Select);
    EXPECT_EQ(panel->preview()->path(), QString());
    // Nothing is newly selected here, yet b.png must appear as the sole row left. The panel
    // therefore has to judge the whole selection and not just the rows that a change adds.
    sel->select(panel->fileModel()->index(0, 0), QItemSelectionModel::Deselect);
    EXPECT_EQ(panel->preview()->path(), tree.path(QStringLiteral("home/pics/b.png")));
}

TEST_F(BrowserPanel, FolderMenuOffersAddOrRemoveByFolderTypeAndNothingElsewhere)
{
    // Makes the same folder reachable by two rows, below Alpha and below Favourites. The menu goes
    // by the row's branch: the one below Alpha offers adding even though the folder is a favourite
    // already.
    panel->model()->addFavourite(tree.path(QStringLiteral("volumes/Alpha/shared")));
    const QModelIndex viaVolume = dirRow({QStringLiteral("Alpha"), QStringLiteral("shared")});
    const QModelIndex pics = dirRow({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("pics")});
    ASSERT_TRUE(viaVolume.isValid() && pics.isValid());
    EXPECT_EQ(panel->contextActionsFor(viaVolume), QList<QAction*>({panel->addAction()}));
    EXPECT_EQ(panel->contextActionsFor(pics), QList<QAction*>({panel->removeAction()}));
    // The top-level rows, the Favourites heading and the volume itself, get no action, and neither
    // does an invalid index.
    EXPECT_TRUE(panel->contextActionsFor(find(*panel->dirModel(), QStringLiteral("Favourites"))).isEmpty());
    EXPECT_TRUE(panel->contextActionsFor(find(*panel->dirModel(), QStringLiteral("Alpha"))).isEmpty());
    EXPECT_TRUE(panel->contextActionsFor(QModelIndex()).isEmpty());
    EXPECT_EQ(panel->addAction()->text(), QStringLiteral("Add to favourites"));
    EXPECT_EQ(panel->contextMenu()->objectName(), QStringLiteral("MediaBrowserPopup"));

    // Right-clicking below the last row reports an invalid index and opens nothing.
    QList<QPersistentModelIndex> reported;
    QObject::connect(panel->dirView(), &MediaBrowserView::contextMenuRequest,
                     [&](QPoint, QPersistentModelIndex i) { reported << i; });
    // Two pixels above the lower edge. This relies on the expanded rows not filling the view;
    // expanding "many" with its 30 folders beforehand could put a row under this point.
    const QPoint below(20, panel->dirView()->viewport()->height() - 2);
    QContextMenuEvent e(QContextMenuEvent::Mouse, below, panel->dirView()->viewport()->mapToGlobal(below));
    // sendEvent delivers at once, so the event may live on the stack and the reported index can be
    // checked on the next line.
    QApplication::sendEvent(panel->dirView()->viewport(), &e);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_FALSE(reported.first().isValid());
    EXPECT_FALSE(panel->contextMenu()->isVisible());

    // Removing through a volume's path adds; the favourite's own menu removes it again.
    const QString shared = tree.path(QStringLiteral("volumes/Alpha/shared"));
    // Calling the slot directly fills the menu for this row and keeps the row in contextIndex(),
    // which the triggered action then works on. The request must come before each trigger().
    panel->onContextMenuRequest(QPoint(), QPersistentModelIndex(pics), false);
    EXPECT_EQ(panel->contextMenu()->actions(), QList<QAction*>({panel->removeAction()}));
    EXPECT_EQ(panel->contextIndex().data(MediaBrowserModel::ItemPathRole).toString(), tree.path(QStringLiteral("home/pics")));
    panel->removeAction()->trigger(); // a sub-folder of a favourite: no entry to remove
    // Still home and shared: pics offers removal but is not an entry in the list itself.
    EXPECT_EQ(panel->model()->getFavourites().size(), 2);
    const QModelIndex favShared = dirRow({QStringLiteral("Favourites"), QStringLiteral("shared")});
    panel->onContextMenuRequest(QPoint(), QPersistentModelIndex(favShared), false);
    panel->removeAction()->trigger();
    EXPECT_EQ(panel->model()->getFavourites(), QStringList({tree.path(QStringLiteral("home"))}));
    ASSERT_TRUE(idle(*panel->model()));
    // The row is looked up again because viaVolume is a plain QModelIndex, which Qt does not keep
    // valid across changes to the model. Removing the favourite was such a change.
    panel->onContextMenuRequest(QPoint(), QPersistentModelIndex(dirRow({QStringLiteral("Alpha"), QStringLiteral("shared")})), false);
    EXPECT_EQ(panel->contextMenu()->actions(), QList<QAction*>({panel->addAction()}));
    panel->addAction()->trigger();
    // Read from Settings and not from the model, to show that the addition reached the stored
    // list. The new entry comes after the existing one.
    EXPECT_EQ(Settings::getInstance()->getFavourites(), QStringList({tree.path(QStringLiteral("home")), shared}));
}

TEST_F(BrowserPanel, ExpandingAndCollapsingLeavesEveryWatchCountAsBefore)
{
    const QModelIndex home = dirRow({QStringLiteral("Favourites"), QStringLiteral("home")}, true);
    const QStringList watched = {QStringLiteral("home"), QStringLiteral("home/pics"), QStringLiteral("home/many"),
                                 QStringLiteral("home/pics/inner"), QStringLiteral("home/pics/inner/deep")};
    // Snapshots are compared instead of fixed numbers, because a folder can be watched for more
    // than one reason. What counts is that every expand is undone by its collapse.
    const QMap<QString, int> before = counts(watched);
    panel->dirView()->collapse(home);
    const QMap<QString, int> collapsed = counts(watched);
    panel->dirView()->expand(home);
    ASSERT_TRUE(idle(*panel->model()));
    EXPECT_EQ(counts(watched), before);
    // Expanded children count their own visible rows; collapsing the top releases all of them.
    const QModelIndex pics = find(*panel->dirModel(), QStringLiteral("pics"), home);
    panel->dirView()->expand(pics);
    ASSERT_TRUE(idle(*panel->model()));
    // Expanding pics makes the row of inner visible, which adds exactly one watch on top of the
    // count it had before.
    EXPECT_EQ(panel->model()->watchCount(tree.path(QStringLiteral("home/pics/inner"))), before.value(QStringLiteral("home/pics/inner")) + 1);
    panel->dirView()->expand(find(*panel->dirModel(), QStringLiteral("inner"), pics));
    ASSERT_TRUE(idle(*panel->model()));
    // pics and inner are still expanded when their ancestor closes. The counts must equal those
    // taken when home was collapsed with nothing open below it, so the release has to reach down
    // through all open levels.
    panel->dirView()->collapse(home);
    EXPECT_EQ(counts(watched), collapsed);
    panel->dirView()->expand(home);
    ASSERT_TRUE(idle(*panel->model()));
    // Closing the child first and then the parent must end at the same counts as closing the
    // parent alone: rows given up by the child's collapse may not be released a second time.
    panel->dirView()->collapse(pics);
    panel->dirView()->collapse(home);
    EXPECT_EQ(counts(watched), collapsed);
}

// A drag carries the row the mouse took: a greyed folder (here empty) drags nothing, not the
// folder selected before it; a folder that can go carries itself, as a file in the list does.
TEST_F(BrowserPanel, ADragCarriesTheRowItStartsOnAndAGreyedRowNothing)
{
    const QModelIndex home = dirRow({QStringLiteral("Favourites"), QStringLiteral("home")}, true);
    const QModelIndex pics = find(*panel->dirModel(), QStringLiteral("pics"), home);
    const QModelIndex many = dirRow({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("many")}, true);
    const QModelIndex greyed = find(*panel->dirModel(), QStringLiteral("sub00"), many);
    ASSERT_TRUE(pics.isValid() && greyed.isValid());
    ASSERT_FALSE(greyed.flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(greyed.flags() & Qt::ItemIsDragEnabled);
    // Selected first so that a drag taking its content from the selection would carry pics and be
    // caught below.
    selectDir(pics);

    EXPECT_EQ(browsertest::dragFrom(panel->dirView(), greyed), QList<QUrl>());
    EXPECT_TRUE(panel->dirView()->selectionModel()->isSelected(pics));
    // The caller owns what mimeData() returns, hence the unique_ptr. The data must exist and
    // decode even though its list of URLs is empty.
    std::unique_ptr<QMimeData> mime(panel->dirModel()->mimeData({greyed}));
    MediaDragInfo info;
    ASSERT_TRUE(mime && MediaDragInfo::decode(mime.get(), info));
    EXPECT_EQ(info.urls(), QList<QUrl>()) << "the model gives no greyed row either";

    const QModelIndex inner = dirRow({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("pics"),
                                      QStringLiteral("inner")});
    EXPECT_EQ(browsertest::dragFrom(panel->dirView(), inner),
              QList<QUrl>({QUrl::fromLocalFile(tree.path(QStringLiteral("home/pics/inner")))}));
    EXPECT_EQ(browsertest::dragFrom(panel->dirView(), pics),
              QList<QUrl>({QUrl::fromLocalFile(tree.path(QStringLiteral("home/pics")))}));
    ASSERT_TRUE(waitUntil([&] { return find(*panel->fileModel(), QStringLiteral("b.png")).isValid(); }, 10000))
        << names(*panel->fileModel()).join(',').toStdString();
    const QModelIndex b = find(*panel->fileModel(), QStringLiteral("b.png"));
    EXPECT_EQ(browsertest::dragFrom(panel->fileView(), b),
              QList<QUrl>({QUrl::fromLocalFile(tree.path(QStringLiteral("home/pics/b.png")))}));
}

// With several rows selected, the row a drag starts on comes first (what a still or an audio slot
// takes), whatever order the rows were selected in; the others follow in the list's order.
TEST_F(BrowserPanel, ADragOfSeveralRowsCarriesTheRowItStartsOnFirst)
{
    // Expanded as well, so that the row of inner exists for the folder part at the end.
    const QModelIndex pics = dirRow({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("pics")}, true);
    const QModelIndex inner = find(*panel->dirModel(), QStringLiteral("inner"), pics);
    ASSERT_TRUE(inner.isValid());
    selectDir(pics);
    ASSERT_TRUE(waitUntil([&] { return panel->fileModel()->rowCount() == 3; }, 10000));
    // The dragged paths below home/pics, joined.
    const auto dragged = [&](QAbstractItemView* view, const QModelIndex& from) {
        QStringList out;
        for (const QUrl& u : browsertest::dragFrom(view, from))
            out << QDir(tree.path(QStringLiteral("home/pics"))).relativeFilePath(u.toLocalFile());
        return out.join(' ').toStdString();
    };
    const auto row = [&](const char* name) { return find(*panel->fileModel(), QLatin1String(name)); };
    using Order = std::vector<const char*>;
    for (const Order& order : {Order{"a.png", "c.wav", "b.png"}, Order{"c.wav", "a.png", "b.png"}, Order{"b.png", "a.png", "c.wav"}}) {
        QItemSelectionModel* selection = panel->fileView()->selectionModel();
        selection->clear();
        // Rows are added one at a time to give the selection its own order. For c, a, b a drag
        // from b.png must still give "b.png a.png c.wav": the start row, then a and c as listed.
        for (const char* name : order)
            selection->select(row(name), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_EQ(dragged(panel->fileView(), row("b.png")), "b.png a.png c.wav") << order[0] << " selected first";
        // Runs on the selection the drag before it left behind, so it also needs all three rows to
        // remain selected after a drag.
        EXPECT_EQ(dragged(panel->fileView(), row("c.wav")), "c.wav a.png b.png") << order[0] << " selected first";
    }
    // Folders the same: the folder dragged, then the others.
    QItemSelectionModel* folders = panel->dirView()->selectionModel();
    folders->select(inner, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_TRUE(folders->isSelected(pics) && folders->isSelected(inner));
    // pics stands above inner in the tree and was selected earlier, yet it comes second because
    // the drag starts on inner.
    EXPECT_EQ(dragged(panel->dirView(), inner), "inner .");
}

// A folder made in a shown folder after it was read, read while still empty (greyed) and filled
// afterwards, becomes choosable with its files without a restart; emptied, it greys again.
TEST_F(BrowserPanel, AFolderMadeAndFilledWhileShownBecomesChoosable)
{
    const QModelIndex pics = dirRow({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("pics")}, true);
    ASSERT_TRUE(testsupport::madeFolder(tree.path(QStringLiteral("home/pics/later"))));
    QModelIndex later;
    // The predicate stores the index on every poll, so the last successful search leaves it in
    // "later". That index is reused to the end, which relies on the row staying in place while the
    // folder's contents change.
    ASSERT_TRUE(waitUntil([&] { return (later = find(*panel->dirModel(), QStringLiteral("later"), pics)).isValid(); }, 10000));
    // Reads the folder while it is still empty without expanding it, which is the state the test
    // wants to start from.
    if (panel->dirModel()->canFetchMore(later))
        panel->dirModel()->fetchMore(later);
    // Waiting for the model to be idle too makes sure the empty reading has finished before the
    // files are made; otherwise they could be picked up by that first reading.
    ASSERT_TRUE(waitUntil([&] { return !(later.flags() & Qt::ItemIsEnabled) && !panel->model()->isBusy(); }, 10000));
    ASSERT_TRUE(tree.touch(QStringLiteral("home/pics/later/one.png")));
    ASSERT_TRUE(tree.touch(QStringLiteral("home/pics/later/two.png")));
    EXPECT_TRUE(waitUntil([&] { return bool(later.flags() & Qt::ItemIsEnabled) && !panel->model()->isBusy(); }, 10000));
    selectDir(later);
    EXPECT_TRUE(waitUntil([&] { return names(*panel->fileModel()).size() == 2; }, 10000))
        << names(*panel->fileModel()).join(',').toStdString();
    EXPECT_EQ(browsertest::dragFrom(panel->dirView(), later),
              QList<QUrl>({QUrl::fromLocalFile(tree.path(QStringLiteral("home/pics/later")))}));
    ASSERT_TRUE(QFile::remove(tree.path(QStringLiteral("home/pics/later/one.png"))));
    ASSERT_TRUE(QFile::remove(tree.path(QStringLiteral("home/pics/later/two.png"))));
    EXPECT_TRUE(waitUntil([&] { return !(later.flags() & Qt::ItemIsEnabled); }, 10000));
}

TEST_F(BrowserPanel, ExpandingScrollsATallFolderToTheTopAndASmallOneIntoView)
{
    // Makes the folder view too short for the thirty rows of "many". QSplitter shares out the real
    // height in proportion to these numbers, so they need not add up to it.
    panel->splitter()->setSizes({150, 500});
    // Lets pending layout events run, so the rectangles below are measured with the new sizes.
    QTest::qWait(0);
    MediaBrowserView* view = panel->dirView();
    const QModelIndex home = dirRow({QStringLiteral("Favourites"), QStringLiteral("home")}, true);
    const QModelIndex many = find(*panel->dirModel(), QStringLiteral("many"), home);
    view->expand(many);
    ASSERT_TRUE(idle(*panel->model()));
    // The children cannot all fit, so the expanded row itself goes to the very top to show as many
    // of them as possible.
    EXPECT_EQ(view->visualRect(many).top(), 0);
    view->collapse(many);

    // "pics" sits in the bottom row; its two children are scrolled just into view.
    const QModelIndex pics = find(*panel->dirModel(), QStringLiteral("pics"), home);
    view->scrollTo(pics, QAbstractItemView::PositionAtBottom);
    const int top = view->visualRect(pics).top();
    view->expand(pics);
    ASSERT_TRUE(idle(*panel->model()));
    const QModelIndex last = panel->dirModel()->index(panel->dirModel()->rowCount(pics) - 1, 0, pics);
    EXPECT_LE(view->visualRect(last).bottom(), view->viewport()->height());
    // Above 0 tells this apart from the tall case, and below the remembered top shows that the
    // view did scroll.
    EXPECT_GT(view->visualRect(pics).top(), 0);
    EXPECT_LT(view->visualRect(pics).top(), top);
}

TEST_F(BrowserPanel, ArrowKeysMoveTheSelectionAndStillReachThePage)
{
    selectDir(dirRow({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("pics")}));
    ASSERT_TRUE(waitUntil([&] { return panel->fileModel()->rowCount() == 3; }));
    MediaBrowserView* files = panel->fileView();
    files->setFocus();
    // Also selects the row, so the key press has a defined start: from row 0 down to row 1.
    files->setCurrentIndex(panel->fileModel()->index(0, 0));
    QTest::keyClick(files, Qt::Key_Down);
    EXPECT_EQ(files->currentIndex().row(), 1);
    EXPECT_EQ(panel->preview()->path(), tree.path(QStringLiteral("home/pics/b.png")));
    // Exactly 1: the view used the key to move and still passed the press on, once.
    EXPECT_EQ(page.keys, 1);
}

TEST_F(BrowserPanel, ViewsDrawOrangeSelectedTextWithoutABarAndElideLongNames)
{
    // Made before pics is selected, so the list has 4 rows. The space after "a" sorts before the
    // dot of "a.png", so the long name is row 0 and a.png is row 1.
    tree.touch(QStringLiteral("home/pics/a very long file name that cannot possibly fit into the narrow list.png"));
    selectDir(dirRow({QStringLiteral("Favourites"), QStringLiteral("home"), QStringLiteral("pics")}));
    ASSERT_TRUE(waitUntil([&] { return panel->fileModel()->rowCount() == 4; }));
    MediaBrowserView* files = panel->fileView();
    EXPECT_TRUE(files->isHeaderHidden());
    EXPECT_EQ(files->indentation(), 14);
    EXPECT_EQ(files->iconSize(), QSize(22, 18));
    EXPECT_EQ(files->dragDropMode(), QAbstractItemView::DragOnly);
    files->selectionModel()->select(panel->fileModel()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    const QRect selected = files->visualRect(panel->fileModel()->index(1, 0));
    const QRect longRow = files->visualRect(panel->fileModel()->index(0, 0));
    ASSERT_TRUE(selected.isValid());
    const QImage shot = files->viewport()->grab().toImage();
    int orange = 0, bar = 0;
    for (int x = 0; x < shot.width(); ++x)
        for (int y = selected.top(); y <= selected.bottom(); ++y) {
            const QColor c = shot.pixelColor(x, y);
            // A range instead of one colour, because smoothed text edges blend with the
            // background. A pixel of (200, 100, 20) counts, one of (100, 60, 30) does not.
            if (c.red() > 170 && c.green() > 70 && c.green() < 150 && c.blue() < 60)
                ++orange;
            // Looks at the last three columns; for a width of 300 these are 297 to 299. A
            // selection bar across the row would colour them, while the short name a.png ends well
            // before.
            if (x > shot.width() - 4 && c != ColourPalette::kBackgroundColour)
                ++bar;
        }
    EXPECT_GT(orange, 10);
    EXPECT_EQ(bar, 0) << "the selected row has a background beyond its text";
    // The long name stops before the right edge.
    for (int y = longRow.top(); y <= longRow.bottom(); ++y)
        EXPECT_EQ(shot.pixelColor(shot.width() - 1, y), ColourPalette::kBackgroundColour) << y;
}

TEST(BrowserStyle, DrawsArrowsOnlyForRowsWithChildren)
{
    MediaBrowserStyle* style = MediaBrowserStyle::instance();
    ASSERT_FALSE(style->closedArrow().isNull());
    ASSERT_FALSE(style->openArrow().isNull());
    auto draw = [&](QStyle::State state) {
        QImage out(20, 24, QImage::Format_ARGB32);
        // On a transparent ground any pixel the style paints shows by its alpha, whatever its
        // colour.
        out.fill(Qt::transparent);
        QPainter p(&out);
        QStyleOption o;
        o.rect = QRect(0, 0, 20, 24);
        o.state = state;
        style->drawPrimitive(QStyle::PE_IndicatorBranch, &o, &p);
        // The return value is formed before local objects are destroyed, so the painter must
        // finish with the image explicitly first.
        p.end();
        return out;
    };
    auto painted = [](const QImage& img) {
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 0)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    EXPECT_TRUE(painted(draw(QStyle::State_None)).isNull());
    const QRect closed = painted(draw(QStyle::State_Children));
    const QRect open = painted(draw(QStyle::State_Children | QStyle::State_Open));
    ASSERT_FALSE(closed.isNull());
    ASSERT_FALSE(open.isNull());
    EXPECT_NE(draw(QStyle::State_Children), draw(QStyle::State_Children | QStyle::State_Open));
    // Centred: the arrow's box sits in the middle of the rectangle.
    EXPECT_NEAR(closed.center().x(), 10, 1.5);
    // Half of the height 24. QRect::center() gives whole numbers, so the tolerance accepts 11, 12
    // and 13, which leaves room for arrows of even size.
    EXPECT_NEAR(closed.center().y(), 12, 1.5);
}
