// The thumbnail, progress and tally items and the double-line separators, read from their state
// and from pixels of QGraphicsScene::render at the test's device pixel ratio. Fades are advanced
// by setting the animations' current time.
#include "ColourPalette.h"
#include "MediaPreview.h"
#include "MediaSplitter.h"
#include "MediaViewsTestSupport.h"
#include "VynSwitcherMediaAPI.h"
#include "Waits.h"

#include <QElapsedTimer>
#include <QGraphicsLinearLayout>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// QImage's constructor leaves its pixels unset, so the fill has to come before any read. Each
// pixel then has the same colour, and a test may probe wherever the picture is drawn.
QImage solid(int w, int h, const QColor& c)
{
    QImage i(w, h, QImage::Format_ARGB32);
    i.fill(c);
    return i;
}

// A preview in its own scene at (0, 0).
struct PreviewScene {
    // The options and the size are set before the preview joins the scene. addItem hands ownership
    // to the scene, so the raw pointer stays good as long as the scene member lives and must not
    // be deleted here.
    explicit PreviewScene(const QSizeF& size, unsigned int options)
    {
        preview = new MediaPreview;
        preview->setOptions(options);
        preview->resize(size);
        scene.addItem(preview);
    }
    // Waits until the newest preparation has arrived.
    bool settle()
    {
        // After the wait succeeds, one more round of events delivers whatever is still queued. The
        // comma expression always yields true, so the result is that of waitUntil alone; on a
        // timeout it is false and the extra round is skipped.
        return testsupport::waitUntil([&] { return !preview->isPreparing(); }, 10000) &&
               (QCoreApplication::processEvents(), true);
    }
    // Setting the time to the duration puts the fade at its end value at once and stops it, so no
    // test has to sleep through it. Call it after settle(), when the fade for the new state has
    // been set up.
    void endFade() { preview->fade()->setCurrentTime(preview->fade()->duration()); }
    // The preview sits at the scene's origin, so scene coordinates and the preview's own
    // coordinates are the same in the shot.
    QImage shot() { return viewtest::render(scene, QRectF(QPointF(0, 0), preview->size())); }

    QGraphicsScene scene;
    MediaPreview* preview;
};

} // namespace

// targetSize gives only the size, so the position is checked through pixels of the prepared image.
// For 1440 x 1080 in 160 x 90 the height limits: 1440 * 90 / 1080 = 120 wide, which leaves 40 and
// so 20 on each side. For 3200 x 900 the width limits: 45 high, with 22 above after rounding down.
TEST(MediaPreview, FitsSixteenByNineAndKeepsOtherShapes)
{
    struct Row {
        QSize image;
        QRect target; // in a 160 x 90 area
    } rows[] = {
        {{1920, 1080}, {0, 0, 160, 90}},   // 16:9 fills
        {{1440, 1080}, {20, 0, 120, 90}},  // 4:3 keeps its shape, centred
        {{720, 405}, {0, 0, 160, 90}},     // 6480 / 405 = 16 counts as 16:9
        {{1900, 1080}, {1, 0, 158, 90}},   // 17100 / 1080 gives 15: fitted
        {{90, 160}, {55, 0, 50, 90}},      // portrait
        {{3200, 900}, {0, 22, 160, 45}},   // wide
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(QString("%1x%2").arg(r.image.width()).arg(r.image.height()).toStdString());
        EXPECT_EQ(MediaPreview::targetSize(r.image, QSize(160, 90)), r.target.size());
        // The fill option may change only what surrounds the picture, so both passes expect the
        // same size and the same red centre.
        for (bool fill : {false, true}) {
            const MediaImage prepared = MediaPreview::preparePreview(
                solid(r.image.width(), r.image.height(), Qt::red), QSizeF(160, 90), fill ? unsigned(MediaPreview::OptionBlackFill) : 0u);
            // The prepared image covers the whole area and not just the fitted picture; that is
            // why the probes below can use area coordinates.
            ASSERT_EQ(prepared.size(), QSize(160, 90));
            const QImage& img = prepared;
            const QPoint inside = r.target.center();
            EXPECT_EQ(img.pixelColor(inside), QColor(Qt::red));
            // Left of the picture (when there is room): black with the fill, clear without.
            if (r.target.left() > 2) {
                // Two pixels out keeps the probe off a blended edge. The guard lets through only
                // the 4:3 row (20 - 2 = 18) and the portrait row (55 - 2 = 53); the 1900 x 1080
                // row has a single column beside it and is left out.
                const QColor side = img.pixelColor(r.target.left() - 2, 45);
                EXPECT_EQ(side.alpha(), fill ? 255 : 0);
                if (fill) {
                    EXPECT_EQ(side.rgb(), QColor(Qt::black).rgb());
                }
            }
            if (r.target.top() > 2) {
                const QColor above = img.pixelColor(80, r.target.top() - 2);
                EXPECT_EQ(above.alpha(), fill ? 255 : 0);
            }
        }
    }
}

TEST(MediaPreview, ClipsToCornersOfOneThirtiethOfTheHeight)
{
    // 90 high: radius 3; 300 high: radius 10. The corner pixel is outside, the edge's middle inside.
    for (int h : {90, 300}) {
        // Integer division gives widths of 160 and 533.
        const int w = h * 16 / 9;
        const MediaImage p = MediaPreview::preparePreview(solid(1920, 1080, Qt::red), QSizeF(w, h), 0);
        const QImage& img = p;
        EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0) << h;
        EXPECT_EQ(img.pixelColor(w - 1, h - 1).alpha(), 0) << h;
        // The radius is 3 or 10, and (r, r) is the centre of the corner's arc, which must be
        // opaque. Pixel (0, 0) has its middle about 3.5 from (3, 3), or about 13.4 from (10, 10),
        // so it lies beyond the arc both times.
        const int r = h / 30;
        EXPECT_EQ(img.pixelColor(r, r).alpha(), 255) << h;
        EXPECT_EQ(img.pixelColor(0, h / 2).alpha(), 255) << h;
        // The twin is the same picture at twice the pixels, corners included.
        const QImage twin = p.getImage2x();
        ASSERT_EQ(twin.size(), QSize(2 * w, 2 * h));
        // With a ratio of 2 the twin takes up the same logical size as the normal image.
        // pixelColor counts raw pixels, however, which is why the probe below doubles its
        // coordinates.
        EXPECT_EQ(twin.devicePixelRatio(), 2.0);
        EXPECT_EQ(twin.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(twin.pixelColor(2 * r, 2 * r).alpha(), 255);
    }
}

TEST(MediaPreview, OfTwoQuickRequestsOnlyTheSecondShows)
{
    PreviewScene s(QSizeF(160, 90), MediaPreview::OptionBlackFill);
    // The first is slow to prepare (large), the second quick; the first must never replace it.
    s.preview->setPreview(solid(7680, 4320, Qt::red));
    s.preview->setPreview(solid(192, 108, Qt::blue));
    ASSERT_TRUE(s.settle());
    // settle() follows only the newest request, so the large picture may still be in work at this
    // point. Waiting for the pool and then running events for 50 ms gives a late result the chance
    // to arrive; without both steps the check could pass before the first picture had its turn.
    QThreadPool::globalInstance()->waitForDone(20000);
    testsupport::settle(50);
    EXPECT_EQ(s.preview->state(), MediaPreview::StateReady);
    s.endFade();
    EXPECT_EQ(viewtest::at(s.shot(), 80, 45), QColor(Qt::blue));
}

// One preview goes through its states in order, and each step starts from the state the previous
// one left, so the blocks can't be reordered. Pixel (20, 45) lies beside the mark and shows the
// background or the picture; (80, 45) is the middle, where the mark shows while there is no
// picture.
TEST(MediaPreview, FadesBetweenEmptyLoadingAndShown)
{
    PreviewScene s(QSizeF(160, 90), MediaPreview::OptionBackground | MediaPreview::OptionBlackFill);
    EXPECT_EQ(s.preview->fadeValue(), 0.0);
    // Empty with a background: black area with the no-media mark in its middle.
    QImage img = s.shot();
    EXPECT_EQ(viewtest::at(img, 20, 45).rgb(), QColor(Qt::black).rgb());
    EXPECT_TRUE(viewtest::near(viewtest::at(img, 80, 45), QColor(0x4c, 0x4c, 0x4c), 30));

    s.preview->setPreview(solid(1920, 1080, Qt::red));
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.preview->state(), MediaPreview::StateReady);
    // Without beginSetPreview the state goes straight from Empty to Ready; Loading is entered only
    // by the explicit call further down.
    EXPECT_EQ(s.preview->previousState(), MediaPreview::StateEmpty);
    // 50 ms is the middle of a 100 ms fade, so a linear fade stands at 0.5 and red 255 over black
    // comes out at about 128.
    s.preview->fade()->setCurrentTime(50);
    EXPECT_NEAR(s.preview->fadeValue(), 0.5, 1e-9);
    img = s.shot();
    // Half-way the picture lies at half strength over the black background.
    EXPECT_TRUE(viewtest::near(viewtest::at(img, 20, 45), QColor(128, 0, 0), 6)) << qPrintable(viewtest::at(img, 20, 45).name());
    s.endFade();
    EXPECT_EQ(viewtest::at(s.shot(), 80, 45), QColor(Qt::red));

    // A new picture on its way fades the old one out.
    s.preview->beginSetPreview();
    EXPECT_EQ(s.preview->state(), MediaPreview::StateLoading);
    EXPECT_EQ(s.preview->fade()->startValue().toDouble(), 1.0);
    EXPECT_EQ(s.preview->fade()->endValue().toDouble(), 0.0);
    // At the end of this fade the old picture is invisible but still held. The background alone
    // must therefore show, although shownImage() is not null.
    s.endFade();
    EXPECT_EQ(viewtest::at(s.shot(), 20, 45).rgb(), QColor(Qt::black).rgb());
    EXPECT_FALSE(s.preview->shownImage().isNull()); // dropped only when emptied

    s.preview->setPreview(solid(1920, 1080, Qt::green));
    ASSERT_TRUE(s.settle());
    s.endFade();
    EXPECT_EQ(viewtest::at(s.shot(), 80, 45), QColor(Qt::green));

    // Clearing fades the picture out over 100 ms, drops it and brings the mark back.
    s.preview->setPreview(QImage());
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.preview->state(), MediaPreview::StateEmpty);
    EXPECT_EQ(s.preview->fade()->duration(), 100);
    EXPECT_EQ(s.preview->fade()->startValue().toDouble(), 1.0);
    // The picture has to outlive the state change, or the fade would have nothing to draw. It is
    // released when the fade reaches its end, as the check after endFade() shows.
    EXPECT_FALSE(s.preview->shownImage().isNull());
    s.endFade();
    EXPECT_TRUE(s.preview->shownImage().isNull());
    img = s.shot();
    EXPECT_TRUE(viewtest::near(viewtest::at(img, 80, 45), QColor(0x4c, 0x4c, 0x4c), 30));
    EXPECT_EQ(viewtest::at(img, 20, 45).rgb(), QColor(Qt::black).rgb());
}

// A resize makes the prepared picture the wrong size, so it is dropped at once and prepared again
// from the kept source when the 200 ms timer runs out. The source fills the gap on screen until
// then.
TEST(MediaPreview, KeepSourceDrawsTheSourceUntilTheResizeSettles)
{
    PreviewScene s(QSizeF(160, 90), MediaPreview::OptionBackground | MediaPreview::OptionKeepSource |
                                        MediaPreview::OptionBlackFill);
    s.preview->setPreview(solid(1920, 1080, Qt::red));
    ASSERT_TRUE(s.settle());
    s.endFade();
    ASSERT_EQ(s.preview->shownImage().logicalSize(), QSize(160, 90));

    QElapsedTimer clock;
    clock.start();
    s.preview->resize(320, 180);
    EXPECT_TRUE(s.preview->shownImage().isNull());
    EXPECT_TRUE(s.preview->resizeTimer().isActive());
    EXPECT_EQ(s.preview->resizeTimer().interval(), 200);
    // Meanwhile the source is drawn scaled on the fly.
    const QImage img = viewtest::render(s.scene, QRectF(0, 0, 320, 180));
    // (300, 170) lies outside the old 160 x 90 area, so red here shows that the source is drawn at
    // the new size.
    EXPECT_EQ(viewtest::at(img, 300, 170), QColor(Qt::red));
    // A second resize restarts the wait.
    s.preview->resize(320, 180.5);
    // Going through 180.5 makes both calls real size changes; a widget asked for the size it
    // already has gets no resize event and would not restart the timer.
    s.preview->resize(320, 180);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s.preview->shownImage().isNull(); }, 10000));
    // The wait is a coarse timer, which Qt lets fire up to 5% early.
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_EQ(s.preview->shownImage().logicalSize(), QSize(320, 180));
}

TEST(MediaPreview, DrawsTheTwinOnDenseScreens)
{
    // One-pixel columns: at normal size they blend to grey, at double size they stay apart.
    QImage stripes(320, 180, QImage::Format_ARGB32);
    // The source has exactly twice the area's pixels each way. The twin can therefore keep each
    // column as it is, while the normal image merges one black and one white column into each
    // pixel.
    for (int x = 0; x < 320; ++x)
        for (int y = 0; y < 180; ++y)
            stripes.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
    PreviewScene s(QSizeF(160, 90), 0);
    s.preview->setPreview(stripes);
    ASSERT_TRUE(s.settle());
    s.endFade();
    const QImage img = s.shot();
    // At ratio 2 these are columns 160 and 161, an even black one and an odd white one, so they
    // must differ strongly. At ratio 1 column 80 covers both source columns and comes out near
    // 128.
    const QColor a = img.pixelColor(80 * testRatio(), 40 * testRatio());
    const QColor b = img.pixelColor(80 * testRatio() + 1, 40 * testRatio());
    if (testRatio() == 2) {
        EXPECT_GT(qAbs(a.red() - b.red()), 200) << qPrintable(a.name()) << " " << qPrintable(b.name());
    } else {
        EXPECT_TRUE(viewtest::near(a, QColor(128, 128, 128), 20)) << qPrintable(a.name());
    }
}

// Each row first shows a good picture, so that the bad one has something to clear. The pictures
// that are one pixel over the limit are only 2 pixels on the other side, which keeps them small in
// memory.
TEST(MediaPreview, BadPicturesShowThePlaceholder)
{
    struct Row {
        const char* what;
        QImage image;
    } rows[] = {
        {"null", QImage()},
        {"zero-sized", QImage(0, 0, QImage::Format_ARGB32)},
        {"too wide", solid(MediaPreview::kMaxSourceSide + 1, 2, Qt::red)},
        {"too tall", solid(2, MediaPreview::kMaxSourceSide + 1, Qt::red)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        PreviewScene s(QSizeF(160, 90), MediaPreview::OptionBackground | MediaPreview::OptionKeepSource);
        s.preview->setPreview(solid(1920, 1080, Qt::red));
        ASSERT_TRUE(s.settle());
        s.endFade();
        s.preview->setPreview(r.image);
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(s.preview->state(), MediaPreview::StateEmpty);
        s.endFade();
        EXPECT_TRUE(s.preview->shownImage().isNull());
        // With OptionKeepSource the source must go as well, or it could still be drawn in place of
        // the missing picture.
        EXPECT_TRUE(s.preview->sourceImage().isNull());
        EXPECT_TRUE(viewtest::near(viewtest::at(s.shot(), 80, 45), QColor(0x4c, 0x4c, 0x4c), 30));
    }
    // Without an area the picture is handed back as it is.
    const QImage small = solid(16, 9, Qt::red);
    // One side of zero is enough to count as no area, even with a height of 90.
    EXPECT_EQ(QImage(MediaPreview::preparePreview(small, QSizeF(0, 90), 0)), small);
}

// canDrag() needs both the draggable option and something to show under the cursor, so the steps
// add one condition at a time. The drag info alone is not enough.
TEST(MediaPreview, DragsItsPayloadOnlyWhenDraggableWithAPicture)
{
    PreviewScene s(QSizeF(160, 90), 0);
    s.preview->setDragInfo(MediaDragInfo(kVynMediaPlayerSourceTypeClip, 3));
    EXPECT_FALSE(s.preview->canDrag());
    s.preview->setOptions(MediaPreview::OptionDraggable);
    EXPECT_FALSE(s.preview->canDrag()); // neither picture nor drag image
    s.preview->setDragImage(solid(128, 72, Qt::gray));
    EXPECT_TRUE(s.preview->canDrag());
    EXPECT_EQ(s.preview->dragPixmap().size(), QSize(128, 72));

    // The unique_ptr takes over the new mime data, because no QDrag is there to own it. Encoding
    // and decoding must bring back the same source type and index.
    std::unique_ptr<QMimeData> mime(s.preview->createMimeData());
    EXPECT_EQ(mime->formats(), QStringList{QString::fromLatin1(kMediaDragInfo_MIMEFormat)});
    MediaDragInfo back;
    ASSERT_TRUE(MediaDragInfo::decode(mime.get(), back));
    EXPECT_TRUE(back.hasSource());
    EXPECT_EQ(back.sourceType(), unsigned(kVynMediaPlayerSourceTypeClip));
    EXPECT_EQ(back.sourceIndex(), 3u);

    s.preview->setPreview(solid(1920, 1080, Qt::red));
    // The fade is left running here: the drag pixmap takes the picture as soon as it has arrived,
    // at whatever strength it is drawn.
    ASSERT_TRUE(s.settle());
    // The shown picture is the drag pixmap once there is one.
    EXPECT_EQ(s.preview->dragPixmap().toImage().pixelColor(80, 45), QColor(Qt::red));
}

TEST(MediaPreview, DropsAreDecodedThroughThePayloadReader)
{
    PreviewScene s(QSizeF(160, 90), 0);
    std::vector<MediaDragInfo> drops;
    // The signal passes a reference, so each payload is copied into the list and can be examined
    // after the event has been handled.
    QObject::connect(s.preview, &MediaPreview::drop, [&](MediaDragInfo& info) { drops.push_back(info); });
    struct Row {
        const char* what;
        // A function and not a finished object, so that each row builds its own mime data, which
        // the loop then owns and frees.
        std::function<QMimeData*()> make;
        bool accepted;
        bool hasSource;
        int urls;
    };
    const QList<QUrl> files{QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b.png")};
    const std::vector<Row> rows = {
        {"pool payload", [] {
             auto* m = new QMimeData;
             m->setData(kMediaDragInfo_MIMEFormat, MediaDragInfo(kVynMediaPlayerSourceTypeStill, 2).toBytes());
             return m;
         }, true, true, 0},
        {"url list", [&] {
             auto* m = new QMimeData;
             QByteArray b;
             QDataStream out(&b, QIODevice::WriteOnly);
             out << QUrl::toStringList(files);
             m->setData(kMediaDragInfo_URLFormat, b);
             return m;
         }, true, false, 2},
        {"plain urls", [&] { return viewtest::urlDrag(files); }, true, false, 2},
        {"text only", [] {
             auto* m = new QMimeData;
             m->setText("<b>not media</b>");
             return m;
         }, false, false, 0},
        {"payload that claims a million urls", [] {
             auto* m = new QMimeData;
             QByteArray b;
             QDataStream out(&b, QIODevice::WriteOnly);
             // The data ends right after the count: two one-byte flags and three four-byte numbers
             // make 14 bytes, with no url behind them. The reader has to reject this and must not
             // rely on the announced count.
             out << true << false << quint32(0xFFFFFFFF) << quint32(0) << quint32(1000000);
             m->setData(kMediaDragInfo_MIMEFormat, b);
             return m;
         }, false, false, 0},
        {"empty payload bytes", [] {
             auto* m = new QMimeData;
             // The format is present but has no bytes, so finding the format must not be enough
             // for a drop to be accepted.
             m->setData(kMediaDragInfo_MIMEFormat, QByteArray());
             return m;
         }, false, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        drops.clear();
        std::unique_ptr<QMimeData> mime(r.make());
        QGraphicsSceneDragDropEvent e(QEvent::GraphicsSceneDrop);
        e.setMimeData(mime.get());
        e.setPos(QPointF(80, 45));
        // A new event starts out accepted. Ignoring it first means that an accepted event
        // afterwards can only come from its handling.
        e.ignore();
        // sendEvent delivers synchronously, so the event's flag and the list of drops can be read
        // straight after it.
        s.scene.sendEvent(s.preview, &e);
        EXPECT_EQ(e.isAccepted(), r.accepted);
        // This has to be an ASSERT, since drops.at(0) below needs an entry.
        ASSERT_EQ(drops.size(), r.accepted ? 1u : 0u);
        if (r.accepted) {
            const MediaDragInfo& info = drops.at(0);
            EXPECT_EQ(info.hasSource(), r.hasSource);
            EXPECT_EQ(info.urls().size(), r.urls);
        }
    }
}

TEST(MediaProgress, RevealsClockwiseFromTwelveByItsClampedProgress)
{
    QGraphicsScene scene;
    auto* circle = new MediaProgress;
    scene.addItem(circle);
    EXPECT_FALSE(circle->isVisible());
    EXPECT_EQ(circle->size(), QSizeF(28, 28));
    circle->show();
    // The scene sends a widget's first show again when it first draws it.
    viewtest::render(scene, QRectF(0, 0, 28, 28));
    EXPECT_EQ(circle->animation()->duration(), 200);
    EXPECT_EQ(circle->animation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(circle->animation()->endValue().toDouble(), 1.0);
    // The fade is moved to its end only after the first render, since a repeated show could start
    // it again and take the opacity back down.
    circle->animation()->setCurrentTime(200);
    EXPECT_EQ(circle->circleOpacity(), 1.0);

    const QColor loaded(0xeb, 0x6e, 0x00), loading(0x3a, 0x3a, 0x3a);
    // Probes in the quadrants: top right, bottom right, bottom left, top left.
    const QPointF probes[4] = {{20, 8}, {20, 20}, {8, 20}, {8, 8}};
    // Seen from the centre (14, 14), the probes lie at 45, 135, 225 and 315 degrees clockwise from
    // the top. Progress 0.25 sweeps 90 degrees and covers only the first probe; 0.1 sweeps 36
    // degrees and stops short of it.
    struct Row {
        double progress;
        double clamped;
        int revealed; // quadrants from 12 o'clock
    } rows[] = {{0.25, 0.25, 1}, {0.5, 0.5, 2}, {0.75, 0.75, 3}, {1.0, 1.0, 4}, {1.5, 1.0, 4}, {0.1, 0.1, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.progress);
        circle->setProgress(r.progress);
        EXPECT_EQ(circle->progress(), r.clamped);
        const QImage img = viewtest::render(scene, QRectF(0, 0, 28, 28));
        for (int q = 0; q < 4; ++q) {
            const QColor c = viewtest::at(img, probes[q].x(), probes[q].y());
            // 0.1 reveals only a sliver next to 12 o'clock, none of the probes.
            EXPECT_TRUE(viewtest::near(c, q < r.revealed ? loaded : loading, 8)) << q << " " << qPrintable(c.name());
        }
    }
    // At 0 the waiting ring shows and nothing is revealed: the probes see the scene behind.
    circle->setProgress(-3);
    EXPECT_EQ(circle->progress(), 0.0);
    const QImage waiting = viewtest::render(scene, QRectF(0, 0, 28, 28));
    for (const QPointF& p : probes)
        EXPECT_EQ(viewtest::at(waiting, p.x(), p.y()), QColor(Qt::magenta));
    // (14, 3) is 11 units above the centre, on the ring itself. The wide tolerance allows for the
    // blending of a thin line.
    EXPECT_TRUE(viewtest::near(viewtest::at(waiting, 14, 3), QColor(0x8c, 0x8c, 0x8c), 40));

    // Hiding fades out; at opacity 0 nothing is drawn.
    circle->setProgress(1);
    // hide() starts a fade, so the opacity reaches 0 only when the animation gets to its end at
    // 200 ms.
    circle->hide();
    circle->animation()->setCurrentTime(200);
    EXPECT_EQ(circle->circleOpacity(), 0.0);
}

TEST(MediaStatusIndicator, TallyColoursAndOneBasedNumber)
{
    QGraphicsScene scene;
    auto* ind = new MediaStatusIndicator(true);
    scene.addItem(ind);
    EXPECT_EQ(ind->preferredSize(), QSizeF(23, 23));
    EXPECT_EQ(ind->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // Programme wins over preview: with both set the colour is red, and green needs preview alone.
    struct Row {
        bool program, preview;
        QColor colour;
    } rows[] = {{true, true, ColourPalette::kRed},
                {true, false, ColourPalette::kRed},
                {false, true, ColourPalette::kGreen},
                {false, false, ColourPalette::kLCDGrey}};
    for (const Row& r : rows) {
        ind->setTally(r.program, r.preview);
        EXPECT_EQ(ind->tallyColour(), r.colour);
        const QImage img = viewtest::render(scene, QRectF(0, 0, 23, 23), Qt::black);
        // The ring's right edge: 9 units right of the centre.
        EXPECT_TRUE(viewtest::near(viewtest::at(img, 11.5 + 9, 11.5), r.colour, 60))
            << qPrintable(viewtest::at(img, 20.5, 11.5).name());
    }
    EXPECT_EQ(MediaStatusIndicator::noTallyColour(), ColourPalette::kLCDGrey);

    // The index counts from zero and the text from one. Index 9 gives the first two-digit text,
    // which checks the centring with a wider number.
    for (const auto& [index, text] : std::vector<std::pair<int, QString>>{{0, "1"}, {8, "9"}, {9, "10"}}) {
        ind->setMediaPlayer(index);
        EXPECT_EQ(ind->text(), text);
        const QFontMetrics fm(ind->font());
        const QSize s = fm.size(0, text);
        // The text is centred in the 23-unit circle by its measured size. A text 8 wide would
        // start at (23 - 8) / 2 = 7.5, and vertically half the spare height is added to the
        // ascent, because text is placed by its baseline.
        EXPECT_DOUBLE_EQ(ind->baselinePoint().x(), (23 - s.width()) / 2.0);
        EXPECT_DOUBLE_EQ(ind->baseline(), fm.ascent() + (23 - s.height()) / 2.0);
    }
    // The filled circle has the background inside; the unfilled one leaves it clear.
    ind->setMediaPlayer(0);
    ind->setTally(false, false);
    QImage img = viewtest::render(scene, QRectF(0, 0, 23, 23), Qt::magenta);
    EXPECT_TRUE(viewtest::near(viewtest::at(img, 6, 11.5), ColourPalette::kBackgroundColour, 4));
    auto* hollow = new MediaStatusIndicator(false);
    // The first circle is 23 wide and stays in the scene, so an offset of 40 keeps it out of the
    // second one's picture. The rendered image starts at zero again, and the probe is the same as
    // before.
    hollow->setPos(40, 0);
    scene.addItem(hollow);
    img = viewtest::render(scene, QRectF(40, 0, 23, 23), Qt::magenta);
    EXPECT_EQ(viewtest::at(img, 6, 11.5), QColor(Qt::magenta));
}

TEST(MediaSplitter, HandleIsAsThickAsItsGripArea)
{
    MediaSplitter splitter(Qt::Vertical);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.resize(300, 400);
    // QSplitter keeps handle 0 hidden; the handle between the two widgets is number 1.
    auto* handle = dynamic_cast<MediaSplitterHandle*>(splitter.handle(1));
    ASSERT_NE(handle, nullptr);
    // The grip is measured in logical pixels: 24 high, so the handle is 38 at every ratio.
    EXPECT_EQ(handle->grip().logicalSize(), QSize(5, 24));
    EXPECT_EQ(handle->height(), 38);
    EXPECT_EQ(splitter.handleWidth(), 38);
    EXPECT_EQ(handle->sizeHint(), handle->size());
    splitter.show();
    // The handle has the splitter's width of 300, so the grip starts at 295 / 2 = 147 after
    // rounding down. At y = 6 and 24 high it ends at 30, with 8 units left below it.
    EXPECT_EQ(handle->gripPosition(), QPoint((300 - 5) / 2, 6));
    const QImage img = handle->grab().toImage();
    // The grabbed image is in device pixels, so logical positions are multiplied by the ratio.
    // Column 10 is far left of the grip and shows only the two lines and the background.
    const int r = testRatio();
    EXPECT_TRUE(viewtest::near(img.pixelColor(10 * r, 0), ColourPalette::kBlack3, 2));
    EXPECT_TRUE(viewtest::near(img.pixelColor(10 * r, 1 * r), ColourPalette::kGrey4, 2));
    EXPECT_TRUE(viewtest::near(img.pixelColor(10 * r, 20 * r), ColourPalette::kBackgroundColour, 2));
}

TEST(MediaDivide, TakesTheFullWidthAndTwoUnitsInALayout)
{
    QGraphicsScene scene;
    auto* form = new QGraphicsWidget;
    auto* layout = new QGraphicsLinearLayout(Qt::Vertical, form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* divide = new MediaDivide;
    layout->addItem(divide);
    scene.addItem(form);
    form->resize(240, 40);
    // Activating the layout applies it at once; otherwise the new size would wait for the event
    // loop.
    layout->activate();
    // The form is 40 high, yet the divider keeps its 2 units and stretches only in width.
    EXPECT_EQ(divide->size(), QSizeF(240, 2));
    // The layout decides where the divider stands in the spare height. Moving it to the top puts
    // its two lines on rows 0 and 1 for the probes, and row 3 must show the magenta behind it.
    divide->setPos(0, 0);
    const QImage img = viewtest::render(scene, QRectF(0, 0, 240, 4), Qt::magenta);
    EXPECT_TRUE(viewtest::near(viewtest::at(img, 100, 0), ColourPalette::kBlack3, 2));
    EXPECT_TRUE(viewtest::near(viewtest::at(img, 100, 1), ColourPalette::kGrey4, 2));
    EXPECT_EQ(viewtest::at(img, 100, 3), QColor(Qt::magenta));
}
