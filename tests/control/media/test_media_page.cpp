// The local library's preview and the media page, bound to the simulated switcher through the
// real library: the converted picture (a TIFF as its PNG), superseded and empty requests, the
// 16:9 shape; the page's geometry over a table of sizes with the player width stubbed, binding
// and unbinding, a file dragged from the list onto an empty still slot, which the simulator then
// stores, a greyed folder's drag that uploads nothing in its place, drops that cannot be used,
// which say why on the slot and in the log, also over media the slot holds, and uploads cut by
// the switcher's loss, named on their slots once a switcher is bound again.
#include "APIFrame.h"
#include "BrowserTestSupport.h"
#include "ColourPalette.h"
#include "MediaBrowser.h"
#include "MediaBrowserModel.h"
#include "MediaBrowserPreview.h"
#include "MediaBrowserProxies.h"
#include "MediaBrowserView.h"
#include "MediaModelTestSupport.h"
#include "MediaPlayerView.h"
#include "MediaPoolItems.h"
#include "MediaPoolView.h"
#include "MediaPreview.h"
#include "MediaSync.h"
#include "MediaViewsTestSupport.h"
#include "MediaWidget.h"
#include "LineWidgets.h"
#include "Settings.h"
#include "SidebarCarousel.h"
#include "OutsideTool.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsView>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include "SavedPicture.h"
#include "TestFolder.h"

using testsupport::waitUntil;

namespace {

// Two pictures and an audio file in a folder of their own.
struct Files {
    Files()
    {
        QImage a(320, 180, QImage::Format_RGB32);
        a.fill(QColor(200, 30, 30));
        a.save(path("red.png"));
        QImage b(160, 120, QImage::Format_RGB32);
        b.fill(QColor(30, 30, 200));
        b.save(path("blue.png"));
        mediatest::writeAll(path("tone.wav"), QByteArray("RIFF....WAVEfmt "));
        mediatest::writeAll(path("fake.png"), QByteArray("this is no picture"));
        // A photo cut to a third of its bytes: the toolkit's reader shows its top over grey.
        QImage c(640, 360, QImage::Format_RGB32);
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
                c.setPixel(x, y, qRgb(x * 255 / 640, y * 255 / 360, (x ^ y) & 0xFF));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        c.save(&buffer, "JPEG", 90);
        mediatest::writeAll(path("trunc.jpg"), jpeg.left(jpeg.size() / 3));
        // The same as a BMP cut in the middle: the toolkit's reader shows its top over black.
        QByteArray bmp;
        QBuffer bmpBuffer(&bmp);
        bmpBuffer.open(QIODevice::WriteOnly);
        c.save(&bmpBuffer, "BMP");
        mediatest::writeAll(path("trunc.bmp"), bmp.left(bmp.size() / 2));
    }
    QString path(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
    QTemporaryDir dir;
};

// The page on screen, bound to the simulator.
void showBound(MediaWidget& page, const modeltest::Bound& bound)
{
    page.resize(1200, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.setSwitcher(bound.root());
}

QImage converted(IVynSwitcher* root, const QString& path)
{
    APIFrame f(root);
    return f.fromFile(path) ? f.toImage() : QImage();
}

bool waitShown(QSignalSpy& spy, int count = 1) { return waitUntil([&] { return spy.count() >= count; }, 15000); }

} // namespace

TEST(MediaBrowserPreview, ShowsAPictureAsConvertedForTheVideoModeAndNothingElse)
{
    modeltest::Bound bound;
    ASSERT_TRUE(bound.session.ok()) << bound.session.error();
    Files files;
    MediaBrowserPreview preview;
    preview.resize(320, 100);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    preview.setSwitcher(bound.root());
    EXPECT_EQ(preview.switcher(), bound.root());

    QSignalSpy shown(&preview, &MediaBrowserPreview::previewShown);
    preview.setPreview(files.path("red.png"));
    ASSERT_TRUE(waitShown(shown));
    EXPECT_TRUE(shown.last().at(0).toBool());
    const QImage expected = converted(bound.root(), files.path("red.png"));
    ASSERT_FALSE(expected.isNull());
    // The simulator's mode is 720 x 576: the picture is the frame the switcher would store.
    EXPECT_EQ(preview.item()->sourceImage().size(), QSize(720, 576));
    EXPECT_EQ(preview.item()->sourceImage().convertToFormat(QImage::Format_ARGB32),
              expected.convertToFormat(QImage::Format_ARGB32));
    const QColor middle = preview.item()->sourceImage().pixelColor(360, 288);
    EXPECT_TRUE(viewtest::near(middle, QColor(200, 30, 30), 30)) << middle.name().toStdString();
    // Dragging the picture is dragging the file.
    EXPECT_EQ(preview.item()->dragInfo().urls(), QList<QUrl>({QUrl::fromLocalFile(files.path("red.png"))}));

    // Of two quick requests only the second is shown.
    shown.clear();
    preview.setPreview(files.path("red.png"));
    preview.setPreview(files.path("blue.png"));
    ASSERT_TRUE(waitShown(shown));
    testsupport::settle(300);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(preview.item()->sourceImage().convertToFormat(QImage::Format_ARGB32),
              converted(bound.root(), files.path("blue.png")).convertToFormat(QImage::Format_ARGB32));

    EXPECT_EQ(preview.item()->message(), QString());

    // A TIFF of the same picture shows as its PNG does.
    {
        const outsidetool::Result convert =
            outsidetool::run("convert", {files.path("red.png"), "-compress", "LZW", files.path("red.tif")},
                             outsidetool::making(files.path("red.tif"), outsidetool::within(30000)));
        ASSERT_TRUE(convert) << convert.why;
        shown.clear();
        preview.setPreview(files.path("red.tif"));
        ASSERT_TRUE(waitShown(shown));
        EXPECT_TRUE(shown.last().at(0).toBool()) << preview.item()->message().toStdString();
        EXPECT_EQ(preview.item()->sourceImage().convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(preview.item()->message(), QString());
    }

    // Audio, a file that does not decode, and no switcher: no picture; the picture file says why.
    for (const char* name : {"tone.wav", "fake.png"}) {
        SCOPED_TRACE(name);
        shown.clear();
        preview.setPreview(files.path(name));
        ASSERT_TRUE(waitShown(shown));
        EXPECT_FALSE(shown.last().at(0).toBool());
        EXPECT_TRUE(preview.item()->sourceImage().isNull());
        EXPECT_EQ(preview.item()->message(), QString(name) == "fake.png" ? "the file holds no picture" : "");
        EXPECT_EQ(preview.item()->toolTip(), preview.item()->message());
        EXPECT_EQ(preview.item()->dragInfo().urls(), QList<QUrl>({QUrl::fromLocalFile(files.path(name))}));
        // With no picture there is nothing to drag, once the old one has faded out.
        EXPECT_TRUE(waitUntil([&] { return !preview.item()->canDrag(); }));
    }
    shown.clear();
    preview.setPreview(files.path("red.png"));
    ASSERT_TRUE(waitShown(shown));
    EXPECT_EQ(preview.item()->message(), QString()) << "a picture that loads takes the message away";
    preview.setSwitcher(nullptr);
    shown.clear();
    preview.setPreview(files.path("red.png"));
    ASSERT_TRUE(waitShown(shown));
    EXPECT_FALSE(shown.last().at(0).toBool());
    EXPECT_TRUE(preview.item()->sourceImage().isNull());
}

TEST(MediaBrowserPreview, HeightIsNineSixteenthsOfTheWidth)
{
    MediaBrowserPreview preview;
    preview.show();
    for (int w : {160, 320, 333, 480}) {
        preview.resize(w, 50);
        QCoreApplication::processEvents();
        EXPECT_EQ(preview.height(), w * 9 / 16) << w;
        EXPECT_EQ(preview.item()->geometry(), QRectF(0, 0, w, w * 9.0 / 16)) << w;
    }
}

TEST(MediaWidget, GeometryOverATableOfSizesWithThePlayerWidthStubbed)
{
    struct Case {
        int w, h;
        double answer;
        int splitter, player;
        double askedWidth;
    };
    // The player view is asked for a fifth of the width (integer division) at the full height;
    // its answer is truncated.
    const std::vector<Case> cases = {
        {1000, 700, 230.7, 769, 230, 200}, {800, 600, 0, 799, 0, 160},  {1234, 500, 100.99, 1133, 100, 246},
        {1001, 300, 150.5, 850, 150, 200}, {640, 480, 128, 511, 128, 128}, {300, 200, 1, 298, 1, 60},
    };
    MediaWidget page(nullptr);
    std::vector<std::pair<double, double>> asked;
    const Case* current = nullptr;
    page.setPlayerWidthFunction([&](double w, double h) {
        asked.emplace_back(w, h);
        return current ? current->answer : 0.0;
    });
    page.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 x %2").arg(c.w).arg(c.h).toStdString());
        current = &c;
        asked.clear();
        page.resize(c.w, c.h);
        QCoreApplication::processEvents();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back(), std::make_pair(c.askedWidth, double(c.h)));
        EXPECT_EQ(page.splitter()->geometry(), QRect(0, 0, c.splitter, c.h));
        EXPECT_EQ(page.line()->geometry(), QRect(c.w - 1 - c.player, 0, 1, c.h));
        EXPECT_EQ(page.playerView()->geometry(), QRect(c.w - c.player, 0, c.player, c.h));
    }
    // A show applies the rule too.
    page.hide();
    current = &cases[0];
    page.resize(1000, 700);
    asked.clear();
    page.show();
    EXPECT_FALSE(asked.empty());
    EXPECT_EQ(page.line()->geometry().x(), 769);
    EXPECT_EQ(page.line()->colours(), QVector<QColor>({ColourPalette::kBlack}));
    EXPECT_EQ(page.splitter()->widget(0), page.browser());
    EXPECT_EQ(page.splitter()->widget(1), page.poolView());
}

TEST(MediaWidget, BoundToTheSimulatorShowsBrowserPoolAndPlayersAndUnbindsAll)
{
    modeltest::Bound bound;
    ASSERT_TRUE(bound.session.ok()) << bound.session.error();
    MediaWidget page(nullptr);
    page.resize(1200, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Without a switcher there are no players: the line takes the last column.
    EXPECT_EQ(page.line()->geometry().x(), 1199);

    page.setSwitcher(bound.root());
    EXPECT_EQ(page.playerView()->items().size(), 2);
    EXPECT_EQ(page.poolView()->itemsView()->stills().size(), 4);
    EXPECT_EQ(page.poolView()->itemsView()->clips().size(), 2);
    EXPECT_EQ(page.browser()->preview()->switcher(), bound.root());
    EXPECT_TRUE(page.browser()->hasClip());
    const int player = page.playerView()->width();
    EXPECT_GT(player, 0);
    EXPECT_LE(player, 1200 / 5);
    EXPECT_EQ(page.line()->geometry().x(), 1200 - 1 - player);
    EXPECT_TRUE(page.browser()->isVisible());
    EXPECT_GE(page.browser()->width(), 150);
    EXPECT_LE(page.browser()->width(), 375);

    page.setSwitcher(nullptr);
    EXPECT_EQ(page.playerView()->items().size(), 0);
    EXPECT_EQ(page.browser()->preview()->switcher(), nullptr);
    EXPECT_EQ(page.line()->geometry().x(), 1199);
    EXPECT_TRUE(page.browser()->hasClip()); // as the last switcher left it
}

TEST(MediaWidget, WithoutClipsTheLibraryTakesSingleImages)
{
    modeltest::Bound bound(mediatest::PoolSession::topology(4, 0));
    ASSERT_TRUE(bound.session.ok()) << bound.session.error();
    MediaWidget page(nullptr);
    page.resize(1000, 600);
    page.show();
    page.setSwitcher(bound.root());
    EXPECT_FALSE(page.browser()->hasClip());
    EXPECT_EQ(page.browser()->fileView()->selectionMode(), QAbstractItemView::SingleSelection);
    page.setSwitcher(nullptr);
}

TEST(MediaWidget, AFileDraggedFromTheListOntoAnEmptyStillSlotIsUploaded)
{
    modeltest::Bound bound;
    ASSERT_TRUE(bound.session.ok()) << bound.session.error();
    Files files;
    Settings::getInstance()->setFavourites({files.dir.path()});
    MediaWidget page(nullptr);
    ASSERT_NO_FATAL_FAILURE(showBound(page, bound));
    MediaBrowser* browser = page.browser();

    // Favourites > the folder, selected; then "red.png" in the list.
    const QAbstractItemModel* dirs = browser->dirModel();
    auto row = [](const QAbstractItemModel* m, const QString& name, const QModelIndex& parent) {
        for (int r = 0; r < m->rowCount(parent); ++r)
            if (m->index(r, 0, parent).data().toString() == name)
                return m->index(r, 0, parent);
        return QModelIndex();
    };
    QModelIndex favourites;
    ASSERT_TRUE(waitUntil([&] { return (favourites = row(dirs, QStringLiteral("Favourites"), QModelIndex())).isValid(); }, 10000));
    browser->dirView()->expand(favourites);
    const QString folderName = QFileInfo(files.dir.path()).fileName();
    QModelIndex folder;
    ASSERT_TRUE(waitUntil([&] { return (folder = row(dirs, folderName, favourites)).isValid(); }, 10000));
    browser->dirView()->selectionModel()->select(folder, QItemSelectionModel::ClearAndSelect);
    QModelIndex red;
    ASSERT_TRUE(waitUntil([&] { return (red = row(browser->fileModel(), QStringLiteral("red.png"), QModelIndex())).isValid(); }, 10000));
    browser->fileView()->selectionModel()->select(red, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(browser->preview()->path(), files.path("red.png"));
    std::unique_ptr<QMimeData> mime(browser->fileModel()->mimeData({red}));
    ASSERT_TRUE(mime);

    // Slot 2 (index 1) is empty; the drag enters its thumbnail and drops there.
    MediaPoolItemsView* pool = page.poolView()->itemsView();
    ASSERT_TRUE(waitUntil([&] { return pool->stills().size() == 4 && pool->stills().at(0)->name() == "Logo"; }, 10000));
    MediaPoolItem* slot = pool->stills().at(1);
    const QPointF scenePos = slot->preview()->mapToScene(slot->preview()->boundingRect().center());
    pool->centerOn(scenePos);
    const QPoint at = pool->mapFromScene(scenePos);
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pool->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pool->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pool->viewport(), &drop);

    sim::StoredItem item;
    ASSERT_TRUE(waitUntil([&] { return sim::FindSimStoredItem(bound.session.sim(), sim::ItemKey(0, 0, 1), item); }, 20000));
    EXPECT_EQ(item.bytes.size(), modeltest::kFrameBytes);
    EXPECT_TRUE(waitUntil([&] { return slot->name() == QStringLiteral("red"); }, 10000)) << slot->name().toStdString();
    page.setSwitcher(nullptr);
}

namespace {

// Drags `urls` onto an item's thumbnail through the view's viewport, as a file manager would.
void dropOn(QGraphicsView* view, MediaPoolItem* item, const QList<QUrl>& urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPointF scenePos = item->preview()->mapToScene(item->preview()->boundingRect().center());
    view->centerOn(scenePos);
    const QPoint at = view->mapFromScene(scenePos);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
}

QStringList gWarnings;
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        gWarnings << text;
}

// Pixels of the message's colour in the item's thumbnail as the view shows it.
int messagePixels(QGraphicsView* view, MediaPoolItem* item)
{
    const QRect area = view->mapFromScene(item->preview()->sceneBoundingRect()).boundingRect();
    const QImage shot = view->viewport()->grab(area).toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (viewtest::near(shot.pixelColor(x, y), QColor(255, 110, 90), 40))
                ++n;
    return n;
}

} // namespace

// A press on a greyed folder in the library, with a folder of frames selected, drags nothing:
// nothing is uploaded in its place, onto a clip that holds frames or an empty still slot, and the
// folder dropped from outside is refused with its reason. The frames folder itself, dragged,
// carries itself and fills an empty clip.
TEST(MediaWidget, AGreyedFoldersDragUploadsNothingInItsPlace)
{
    modeltest::Bound bound;
    ASSERT_TRUE(bound.session.ok()) << bound.session.error();
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::madeFolder(dir.path(), "frames"));
    ASSERT_TRUE(testsupport::madeFolder(dir.path(), "runtime"));
    for (int i = 0; i < 3; ++i) {
        QImage f(64, 36, QImage::Format_RGB32);
        f.fill(QColor(40 * i, 90, 160));
        ASSERT_TRUE(testsupport::savedPicture(f, dir.filePath(QStringLiteral("frames/f%1.png").arg(i))));
    }
    ASSERT_TRUE(mediatest::writeAll(dir.filePath("runtime/socket.txt"), "x"));
    Settings::getInstance()->setFavourites({dir.path()});
    MediaWidget page(nullptr);
    ASSERT_NO_FATAL_FAILURE(showBound(page, bound));
    MediaBrowser* browser = page.browser();
    MediaBrowserView* tree = browser->dirView();
    const QAbstractItemModel* dirs = browser->dirModel();

    QModelIndex favourites, top, frames, runtime;
    ASSERT_TRUE(waitUntil([&] { return (favourites = browsertest::find(*dirs, "Favourites")).isValid(); }, 10000));
    tree->expand(favourites);
    ASSERT_TRUE(waitUntil([&] { return (top = browsertest::find(*dirs, QFileInfo(dir.path()).fileName(), favourites)).isValid(); }, 10000));
    tree->expand(top);
    ASSERT_TRUE(waitUntil([&] {
        frames = browsertest::find(*dirs, "frames", top);
        runtime = browsertest::find(*dirs, "runtime", top);
        return frames.isValid() && runtime.isValid() && !(runtime.flags() & Qt::ItemIsEnabled) &&
               !browser->model()->isBusy();
    }, 10000));
    tree->selectionModel()->select(frames, QItemSelectionModel::ClearAndSelect);
    MediaPoolItemsView* pool = page.poolView()->itemsView();
    ASSERT_TRUE(waitUntil([&] { return pool->clips().size() == 2 && pool->clips().at(1)->name() == "Intro"; }, 10000));

    const QList<QUrl> dragged = browsertest::dragFrom(tree, runtime);
    EXPECT_EQ(dragged, QList<QUrl>());
    if (!dragged.isEmpty()) {
        dropOn(pool, pool->clips().at(1), dragged);
        dropOn(pool, pool->stills().at(1), dragged);
    }
    TransferQueue* q = TransferQueue::GetInstance();
    EXPECT_FALSE(q->isClipQueued(1)) << "Clip 2 would be replaced";
    EXPECT_FALSE(q->isStillQueued(1));
    EXPECT_EQ(pool->clips().at(1)->name(), "Intro");
    // The same folder dropped from outside the program is refused with its reason.
    dropOn(pool, pool->clips().at(1), {QUrl::fromLocalFile(dir.filePath("runtime"))});
    EXPECT_FALSE(q->isClipQueued(1));
    EXPECT_EQ(pool->clips().at(1)->preview()->message(), "runtime: the folder holds no picture");

    const QList<QUrl> framesDrag = browsertest::dragFrom(tree, frames);
    ASSERT_EQ(framesDrag, QList<QUrl>({QUrl::fromLocalFile(dir.filePath("frames"))}));
    dropOn(pool, pool->clips().at(0), framesDrag);
    EXPECT_TRUE(q->isClipQueued(0));
    EXPECT_TRUE(waitUntil([&] { return !q->isClipQueued(0) && pool->clips().at(0)->name() == "f0"; }, 30000))
        << pool->clips().at(0)->name().toStdString();
    page.setSwitcher(nullptr);
}

// A still and a clip upload that the switcher never finishes are cut when it goes, in the order
// the window unbinds (cache, queue, page). Bound to a switcher again, each slot names the item
// that was not uploaded and why, in its thumbnail and tooltip, and shows what that switcher holds;
// the next drop there takes the message away.
TEST(MediaWidget, AnUploadCutByTheSwitchersLossIsNamedOnItsSlot)
{
    Files files;
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::madeFolder(dir.path(), "frames"));
    for (int i = 0; i < 4; ++i) {
        QImage f(64, 36, QImage::Format_RGB32);
        f.fill(QColor(200, 40 * i, 60));
        ASSERT_TRUE(testsupport::savedPicture(f, dir.filePath(QStringLiteral("frames/f%1.png").arg(i))));
    }
    MediaWidget page(nullptr);
    const QString lost = QStringLiteral("the switcher was disconnected before the upload ended");
    {
        modeltest::Bound bound;
        ASSERT_TRUE(bound.session.ok()) << bound.session.error();
        sim::TransferAnswerOptions held;
        held.faultKind = 0; // frames: stills and clip frames
        held.noCompletion = true;
        ASSERT_TRUE(sim::SetSimTransferOptions(bound.session.sim(), held));
        ASSERT_NO_FATAL_FAILURE(showBound(page, bound));
        MediaPoolItemsView* pool = page.poolView()->itemsView();
        ASSERT_TRUE(waitUntil([&] { return pool->stills().size() == 4 && pool->clips().at(1)->name() == "Intro"; }, 10000));
        dropOn(pool, pool->stills().at(1), {QUrl::fromLocalFile(files.path("red.png"))});
        dropOn(pool, pool->clips().at(1), {QUrl::fromLocalFile(dir.filePath("frames"))});
        // The still is on the wire and does not end; the clip waits behind it.
        ASSERT_TRUE(waitUntil([&] { return !bound.session.sim().atoms(sim::CodeFromText("FTFD")).empty(); }, 20000));
        TransferQueue* q = TransferQueue::GetInstance();
        EXPECT_TRUE(q->isStillQueued(1) && q->isClipQueued(1));
        TransferCache::getInstance()->setSwitcher(nullptr);
        q->setInterface(nullptr);
        page.setSwitcher(nullptr);
        EXPECT_TRUE(pool->stills().isEmpty());
    }
    modeltest::Bound again;
    ASSERT_TRUE(again.session.ok()) << again.session.error();
    page.setSwitcher(again.root());
    MediaPoolItemsView* pool = page.poolView()->itemsView();
    ASSERT_EQ(pool->stills().size(), 4);
    MediaPoolItem* still = pool->stills().at(1);
    MediaPoolItem* clip = pool->clips().at(1);
    EXPECT_EQ(still->preview()->message(), QStringLiteral("red.png: ") + lost);
    EXPECT_EQ(still->preview()->toolTip(), still->preview()->message());
    EXPECT_EQ(clip->preview()->message(), QStringLiteral("frames: ") + lost);
    EXPECT_TRUE(pool->stills().at(2)->preview()->message().isEmpty());
    // What this switcher holds: no still in slot 2, its "Intro" in Clip 2.
    EXPECT_TRUE(still->name().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return clip->name() == "Intro"; }, 10000)) << clip->name().toStdString();
    EXPECT_GT(messagePixels(pool, clip), 20);
    dropOn(pool, still, {QUrl::fromLocalFile(files.path("blue.png"))});
    EXPECT_TRUE(still->preview()->message().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return still->name() == QStringLiteral("blue") && !TransferQueue::GetInstance()->isStillQueued(1); }, 20000));
    page.setSwitcher(nullptr);
}

// A file that holds no picture dropped on a still slot or among a clip's frames, or one that holds
// no audio dropped on a clip's audio, is refused: the slot says why (once, in its thumbnail and
// tooltip) and the log says it once; the next drop takes the message away.
TEST(MediaWidget, ARefusedDropSaysWhyOnTheSlot)
{
    modeltest::Bound bound;
    ASSERT_TRUE(bound.session.ok()) << bound.session.error();
    Files files;
    MediaWidget page(nullptr);
    ASSERT_NO_FATAL_FAILURE(showBound(page, bound));
    MediaPoolItemsView* pool = page.poolView()->itemsView();
    ASSERT_TRUE(waitUntil([&] { return pool->stills().size() == 4 && pool->stills().at(0)->name() == "Logo"; }, 10000));
    gWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);

    MediaPoolItem* still = pool->stills().at(1);
    EXPECT_EQ(messagePixels(pool, still), 0);
    dropOn(pool, still, {QUrl::fromLocalFile(files.path("fake.png"))});
    const QString why = QStringLiteral("fake.png: the file holds no picture");
    EXPECT_TRUE(waitUntil([&] { return still->preview()->message() == why; }, 10000))
        << still->preview()->message().toStdString();
    EXPECT_EQ(still->preview()->toolTip(), why);
    EXPECT_TRUE(waitUntil([&] { return messagePixels(pool, still) > 20; }, 5000)) << "drawn over the thumbnail";
    EXPECT_TRUE(pool->stills().at(2)->preview()->message().isEmpty());

    MediaPoolItem* clip = pool->clips().at(1);
    dropOn(pool, clip, {QUrl::fromLocalFile(files.path("red.png")), QUrl::fromLocalFile(files.path("fake.png"))});
    EXPECT_TRUE(waitUntil([&] { return clip->preview()->message() == why; }, 20000))
        << clip->preview()->message().toStdString();

    MediaPoolItem* audio = pool->audios().at(1);
    dropOn(pool, audio, {QUrl::fromLocalFile(files.path("fake.png"))});
    EXPECT_TRUE(waitUntil([&] { return audio->preview()->message().startsWith("fake.png: the file cannot be decoded"); },
                          20000))
        << audio->preview()->message().toStdString();

    // The next drop clears it at once, and a picture that loads leaves it clear.
    dropOn(pool, still, {QUrl::fromLocalFile(files.path("red.png"))});
    EXPECT_TRUE(still->preview()->message().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return still->name() == QStringLiteral("red"); }, 20000));
    EXPECT_TRUE(still->preview()->message().isEmpty());
    qInstallMessageHandler(previous);
    EXPECT_EQ(gWarnings.filter(QStringLiteral("upload to still 2: ") + why).size(), 1) << gWarnings.join('\n').toStdString();
    EXPECT_EQ(gWarnings.filter(QStringLiteral("upload to clip 2: ") + why).size(), 1) << gWarnings.join('\n').toStdString();
    page.setSwitcher(nullptr);
}

// A cut JPEG or BMP, which the toolkit's readers would show as its top over grey or black, is
// refused with its reason: the preview shows no picture and says why, and dropped on an empty
// still slot it says why there and nothing is sent to the switcher; the slot stays empty.
TEST(MediaWidget, ACutPictureIsRefusedWithItsReasonAndNotUploaded)
{
    modeltest::Bound bound;
    ASSERT_TRUE(bound.session.ok()) << bound.session.error();
    Files files;
    MediaWidget page(nullptr);
    ASSERT_NO_FATAL_FAILURE(showBound(page, bound));
    MediaPoolItemsView* pool = page.poolView()->itemsView();
    ASSERT_TRUE(waitUntil([&] { return pool->stills().size() == 4 && pool->stills().at(0)->name() == "Logo"; }, 10000));
    MediaPoolItem* still = pool->stills().at(1);
    ASSERT_TRUE(still->name().isEmpty());
    int ended = 0;
    QObject watcher;
    QObject::connect(TransferQueue::GetInstance(), QOverload<QSharedPointer<StillTransfer>>::of(&TransferQueue::queued),
                     &watcher, [&](QSharedPointer<StillTransfer> t) {
                         QObject::connect(t.data(), &StillTransfer::complete, &watcher, [&] { ++ended; });
                     });
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"trunc.jpg", "the picture could not be read (Premature end of JPEG file)"},
        {"trunc.bmp", "the picture could not be read (the file ends before its picture does)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString reason = QLatin1String(c.reason);
        MediaBrowserPreview* preview = page.browser()->preview();
        QSignalSpy shown(preview, &MediaBrowserPreview::previewShown);
        preview->setPreview(files.path(c.file));
        ASSERT_TRUE(waitShown(shown));
        EXPECT_FALSE(shown.last().at(0).toBool());
        EXPECT_TRUE(preview->item()->sourceImage().isNull());
        EXPECT_EQ(preview->item()->message().toStdString(), reason.toStdString());

        const int before = ended;
        dropOn(pool, still, {QUrl::fromLocalFile(files.path(c.file))});
        ASSERT_TRUE(waitUntil([&] { return ended == before + 1; }, 20000));
        EXPECT_TRUE(waitUntil([&] { return still->preview()->message() == QLatin1String(c.file) + ": " + reason; }, 10000))
            << still->preview()->message().toStdString();
        EXPECT_TRUE(bound.session.sim().atoms(sim::CodeFromText("FTSD")).empty()) << "an upload was started";
        sim::StoredItem item;
        EXPECT_FALSE(sim::FindSimStoredItem(bound.session.sim(), sim::ItemKey(0, 0, 1), item));
        EXPECT_TRUE(still->name().isEmpty());
    }
    page.setSwitcher(nullptr);
}

// Over a still and a clip's audio that the slots hold, with the media sync running as in the
// program: the refusal stays on the slot through the sync's retry time and the next media-pool
// event, the held media are not fetched again, and the next drop takes the message away.
TEST(MediaWidget, ARefusalOverHeldMediaStaysUntilTheNextDrop)
{
    modeltest::Bound bound;
    ASSERT_TRUE(bound.session.ok()) << bound.session.error();
    Files files;
    MediaWidget page(nullptr);
    ASSERT_NO_FATAL_FAILURE(showBound(page, bound));
    QStringList downloads;
    int queued = 0, ended = 0;
    QObject watcher;
    TransferQueue* q = TransferQueue::GetInstance();
    QObject::connect(q, QOverload<QSharedPointer<StillTransfer>>::of(&TransferQueue::queued), &watcher,
                     [&](QSharedPointer<StillTransfer> t) {
                         ++queued;
                         if (t->isDownload())
                             downloads << QStringLiteral("S%1").arg(t->index());
                         QObject::connect(t.data(), &StillTransfer::complete, &watcher, [&] { ++ended; });
                     });
    QObject::connect(q, QOverload<QSharedPointer<ClipTransfer>>::of(&TransferQueue::queued), &watcher,
                     [&](QSharedPointer<ClipTransfer> t) {
                         ++queued;
                         if (t->isDownload())
                             downloads << QStringLiteral("%1%2").arg(t->isAudio() ? "A" : "C").arg(t->index());
                         QObject::connect(t.data(), &ClipTransfer::complete, &watcher, [&] { ++ended; });
                     });
    MediaSync sync;
    sync.setRetryBaseInterval(1);
    sync.setSwitcher(bound.root());
    ASSERT_TRUE(waitUntil([&] { return downloads.size() == 4 && ended == queued; }, 30000))
        << downloads.join(", ").toStdString();
    MediaPoolItemsView* pool = page.poolView()->itemsView();
    MediaPoolItem* still = pool->stills().at(0);
    MediaPoolItem* audio = pool->audios().at(1);
    auto showsAPicture = [](MediaPoolItem* i) {
        return i->preview()->state() == MediaPreview::StateReady && !i->preview()->shownImage().isNull() &&
               !i->preview()->isPreparing();
    };
    ASSERT_TRUE(waitUntil([&] { return still->name() == "Logo" && showsAPicture(still); }, 10000));

    dropOn(pool, still, {QUrl::fromLocalFile(files.path("fake.png"))});
    const QString why = QStringLiteral("fake.png: the file holds no picture");
    ASSERT_TRUE(waitUntil([&] { return still->preview()->message() == why; }, 10000))
        << still->preview()->message().toStdString();
    dropOn(pool, audio, {QUrl::fromLocalFile(files.path("fake.png"))});
    ASSERT_TRUE(waitUntil([&] { return audio->preview()->message().startsWith("fake.png: the file cannot be decoded"); },
                          20000))
        << audio->preview()->message().toStdString();
    const QString audioWhy = audio->preview()->message();
    ASSERT_TRUE(waitUntil([&] { return ended == queued; }, 20000));

    // Past every retry's delay, then a report of new content in another slot.
    bool timed = false;
    QTimer::singleShot(50, &watcher, [&] { timed = true; });
    ASSERT_TRUE(waitUntil([&] { return timed; }));
    sim::StoredItem item;
    item.bytes = modeltest::pattern(modeltest::kFrameBytes, 9);
    item.name = "Other";
    sim::SimMd5(item.bytes.data(), item.bytes.size(), item.hash);
    ASSERT_TRUE(sim::StoreSimItem(bound.session.sim(), sim::ItemKey(0, 0, 3), item));
    bound.session.sim().SendAtom(sim::BuildFrameEntry(0, 3, true, item.hash, item.name));
    ASSERT_TRUE(waitUntil([&] { return downloads.contains("S3") && ended == queued; }, 20000))
        << downloads.join(", ").toStdString();
    EXPECT_EQ(downloads.mid(4), QStringList{"S3"});
    EXPECT_EQ(downloads.count("S0"), 1) << "the old still is not fetched again";
    EXPECT_EQ(downloads.count("A1"), 1) << "the old audio is not fetched again";
    EXPECT_EQ(still->preview()->message(), why);
    EXPECT_EQ(still->preview()->toolTip(), why);
    EXPECT_EQ(audio->preview()->message(), audioWhy);
    EXPECT_EQ(still->name(), "Logo");
    EXPECT_TRUE(showsAPicture(still)) << "the old still stays shown";
    EXPECT_GT(messagePixels(pool, still), 20);

    dropOn(pool, still, {QUrl::fromLocalFile(files.path("red.png"))});
    EXPECT_TRUE(still->preview()->message().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return still->name() == QStringLiteral("red") && ended == queued; }, 20000));
    EXPECT_TRUE(still->preview()->message().isEmpty());
    sync.setSwitcher(nullptr);
    page.setSwitcher(nullptr);
}
