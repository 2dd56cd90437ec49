// The media pool and the player column bound to the simulated switcher (stills with thumbnails,
// clips with audio, one player on programme and one on preview) in a real window under an Xvfb
// server of the test's own, laid out as the media page lays them out. The window is captured with
// ImageMagick's import (into the test's own folder) and its regions without text are compared with
// compare -fuzz against tests/data/media/media_views.png. IXOR_UPDATE_REFERENCE=1 writes that
// reference from the capture instead (only on purpose, after looking at it).
#include "ColourPalette.h"
#include "LineWidgets.h"
#include "MediaModelTestSupport.h"
#include "MediaPlayerView.h"
#include "MediaPoolItems.h"
#include "MediaPoolView.h"
#include "MediaPreview.h"
#include "MediaSplitter.h"
#include "OutsideTool.h"
#include "SwitcherFont.h"
#include "TestFolder.h"
#include "XvfbServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

using testsupport::waitUntil;

namespace {

bool shown(MediaPreview* p)
{
    return p->state() == MediaPreview::StateReady && !p->isPreparing() &&
           p->fade()->state() == QAbstractAnimation::Stopped && !p->shownImage().isNull();
}

// Region of an item's rectangle in window coordinates.
QRect inWindow(QGraphicsView* view, QGraphicsItem* item, const QRectF& local, QWidget* window)
{
    const QPolygon poly = view->mapFromScene(item->mapToScene(local));
    const QRect r = poly.boundingRect();
    return QRect(view->viewport()->mapTo(window, r.topLeft()), r.size());
}

QString geometry(const QRect& r)
{
    return QString("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

TEST(MediaViewsXvfb, PoolAndPlayersBoundToTheSimulatorAreCaptured)
{
    const testsupport::TestFolder folder;
    const QString shot = folder.filePath(QStringLiteral("media_views.png"));
    const QString reference = QStringLiteral(IXOR_TEST_DATA_DIR "/media/media_views.png");
    testsupport::XvfbServer xvfb;
    const int display = xvfb.start("1280x800x24");
    ASSERT_GE(display, 0) << xvfb.why();
    const QString displayName = ":" + QString::number(display);
    setenv("DISPLAY", displayName.toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_FONT_DPI", "96", 1);
    QTemporaryDir cache;
    setenv("IXOR_TRANSFER_CACHE_DIR", (cache.path() + "/cache").toUtf8().constData(), 1);
    int argc = 1;
    char name[] = "test_control_media_xvfb";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    SwitcherFont::loadBaseFonts();

    sim::Topology t = modeltest::topology();
    t.stillCapture = true;
    auto bound = std::make_unique<modeltest::Bound>(t);
    ASSERT_TRUE(bound->session.ok()) << bound->session.error();
    ASSERT_TRUE(bound->fetchStill(0));
    ASSERT_TRUE(bound->fetchStill(2));
    ASSERT_EQ(bound->player(1)->SetSource(kVynMediaPlayerSourceTypeStill, 2), S_OK);
    auto block = bound->block();
    ASSERT_TRUE(block);
    ASSERT_EQ(block->SetProgramInput(modeltest::kFill0), S_OK);
    ASSERT_EQ(block->SetPreviewInput(modeltest::kFill1), S_OK);

    {
        QWidget page;
        page.setWindowFlags(Qt::FramelessWindowHint);
        page.resize(1000, 640);
        auto* pool = new MediaPoolView(&page);
        auto* line = new VLineWidget(ColourPalette::kBlack, &page);
        auto* players = new MediaPlayerView(&page);
        pool->setSwitcher(bound->root());
        players->setInterface(bound->root());
        ASSERT_EQ(players->items().size(), 2);
        // The media page's rule: the players take the width their thumbnails need.
        const int pw = int(players->calculateWidth(1000 / 5, 640));
        ASSERT_GT(pw, 0);
        pool->setGeometry(0, 0, 1000 - 1 - pw, 640);
        line->setGeometry(1000 - 1 - pw, 0, 1, 640);
        players->setGeometry(1000 - pw, 0, pw, 640);
        page.move(0, 0);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

        MediaPoolItemsView* items = pool->itemsView();
        ASSERT_EQ(items->stills().size(), 4);
        ASSERT_EQ(items->indicators().size(), 2);
        ASSERT_TRUE(waitUntil(
            [&] {
                return shown(items->stills().at(0)->preview()) && shown(items->stills().at(2)->preview()) &&
                       shown(players->items().at(0)->preview()) && shown(players->items().at(1)->preview()) &&
                       items->indicators().at(0)->tallyColour() == ColourPalette::kRed &&
                       items->indicators().at(1)->tallyColour() == ColourPalette::kGreen &&
                       items->indicators().at(1)->parentItem() == items->stills().at(2) &&
                       items->clips().at(1)->frames().contains("3/") && items->audios().at(1)->name() == "IntroAudio";
            },
            30000));
        page.repaint();
        QCoreApplication::processEvents();

        const outsidetool::Result import =
            outsidetool::run("import", {"-display", displayName, "-window", QString::number(page.winId()), shot},
                             outsidetool::within(20000));
        ASSERT_TRUE(import) << import.why;
        const QImage captured(shot);
        ASSERT_EQ(captured.size(), QSize(1000, 640));

        if (qEnvironmentVariableIntValue("IXOR_UPDATE_REFERENCE") == 1) {
            QDir().mkpath(QFileInfo(reference).path());
            QFile::remove(reference);
            ASSERT_TRUE(QFile::copy(shot, reference));
        }
        ASSERT_TRUE(QFile::exists(reference)) << "no reference: write it with IXOR_UPDATE_REFERENCE=1 and look at it";

        // Regions without text: the thumbnails below the circles' band, the clip and audio
        // backgrounds under their headings, the divider, the players' thumbnails.
        QGraphicsView* pv = items;
        struct Region {
            const char* what;
            QRect rect;
        };
        std::vector<Region> regions = {
            {"still 1 thumbnail", inWindow(pv, items->stills().at(0), QRectF(2, 44, 124, 54), &page)},
            {"still 2 background", inWindow(pv, items->stills().at(1), QRectF(0, 44, 128, 56), &page)},
            {"still 3 thumbnail", inWindow(pv, items->stills().at(2), QRectF(2, 44, 124, 54), &page)},
            {"clip 1 background", inWindow(pv, items->clips().at(0), QRectF(0, 28, 128, 72), &page)},
            {"audio 2 background", inWindow(pv, items->audios().at(1), QRectF(0, 28, 128, 72), &page)},
            {"divider", inWindow(pv, items->divider(), items->divider()->rect(), &page)},
        };
        for (MediaPlayerItem* p : players->items())
            regions.push_back({"player thumbnail", inWindow(players, p->preview(), p->preview()->rect(), &page)});
        for (const Region& r : regions) {
            SCOPED_TRACE(r.what);
            ASSERT_TRUE(QRect(0, 0, 1000, 640).contains(r.rect)) << geometry(r.rect).toStdString();
            const QString g = "[" + geometry(r.rect) + "]";
            const outsidetool::Result compare = outsidetool::run(
                "compare", {"-metric", "AE", "-fuzz", "8%", shot + g, reference + g, "null:"}, outsidetool::within(20000));
            const bool differ = compare.end == outsidetool::Result::End::Exited && compare.exitCode == 1;
            EXPECT_TRUE(compare) << (differ ? "differing pixels: " : "") << compare.why;
        }
        // The regions are not blank: the thumbnails hold the stills' pictures.
        const QRect still0 = regions[0].rect;
        EXPECT_NE(captured.pixelColor(still0.center()), captured.pixelColor(regions[1].rect.center()));

        players->setInterface(nullptr);
        pool->setSwitcher(nullptr);
    }
    bound.reset();
    EXPECT_TRUE(QFile::exists(shot));
}

} // namespace
