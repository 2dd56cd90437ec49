// The media player column: its title, items and dividers by player count, the layout and
// calculateWidth over a table of viewports, the header giving way to long names, and drops on a
// player, bound to the real models, library and simulated switcher.
#include "ColourPalette.h"
#include "HyperlinkLabel.h"
#include "MediaModelTestSupport.h"
#include "MediaPlayerModels.h"
#include "MediaPlayerView.h"
#include "MediaSplitter.h"
#include "MediaViewsTestSupport.h"
#include "SwitcherFont.h"

#include <QGraphicsPixmapItem>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::waitUntil;

namespace {

sim::Topology players(int n)
{
    sim::Topology t = modeltest::topology();
    t.mediaPlayers = uint8_t(n);
    return t;
}

// The layout rule, written out again: the expected item size for a viewport.
QSizeF expectedItem(double W, double H, int n, double titleTop, const QPointF& spacing)
{
    const double a = H - ((n - 1) * 26 + 30 - titleTop + 15);
    const double h = 23;
    QSizeF thumb(16, 9);
    thumb.scale(W - 30, a / n - h - spacing.y(), Qt::KeepAspectRatio);
    return QSizeF(thumb.width(), thumb.height() + h + spacing.y());
}

std::pair<uint32_t, uint32_t> sourceOf(modeltest::Bound& bound, int player)
{
    uint32_t t = 0, i = 0;
    bound.player(player)->GetSource(&t, &i);
    return {t, i};
}

} // namespace

TEST(MediaPlayerView, TitleItemsAndDividersFollowThePlayerCount)
{
    struct Row {
        int players;
        const char* title;
    } rows[] = {{1, "Media Player"}, {2, "Media Players"}, {4, "Media Players"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.players);
        modeltest::Bound bound(players(r.players));
        ASSERT_TRUE(bound.session.ok()) << bound.session.error();
        MediaPlayerView view;
        view.resize(260, 700);
        view.show();
        view.setInterface(bound.root());
        ASSERT_NE(view.title(), nullptr);
        EXPECT_EQ(view.title()->text(), r.title);
        EXPECT_EQ(view.items().size(), r.players);
        EXPECT_EQ(view.dividers().size(), r.players - 1);
        EXPECT_EQ(view.models().size(), r.players);
        // Each item is numbered from its model.
        ASSERT_TRUE(waitUntil([&] { return view.items().last()->header()->indicator()->text() == QString::number(r.players); }));
        // Rebinding rebuilds from scratch, also to the same switcher.
        const MediaPlayerItem* first = view.items().first();
        view.setInterface(bound.root());
        EXPECT_NE(view.items().first(), first);
        EXPECT_EQ(view.items().size(), r.players);
        view.setInterface(nullptr);
    }
    MediaPlayerView empty;
    empty.setInterface(nullptr);
    EXPECT_EQ(empty.title(), nullptr);
    EXPECT_TRUE(empty.items().isEmpty());
    EXPECT_EQ(empty.calculateWidth(200, 700), 0.0);
    EXPECT_TRUE(empty.scene()->items().isEmpty());
}

TEST(MediaPlayerView, ItemsAndWidthFollowTheLayoutRule)
{
    modeltest::Bound bound(players(2));
    ASSERT_TRUE(bound.session.ok()) << bound.session.error();
    MediaPlayerView view;
    view.show();
    view.setInterface(bound.root());
    ASSERT_EQ(view.items().size(), 2);
    const double t = view.title()->tightBoundingRect().top();
    ASSERT_LT(t, 0);
    const QPointF spacing = view.items().first()->spacing();
    EXPECT_EQ(spacing, QPointF(10, 15)); // the spacing of a column of few players
    struct Viewport {
        int w, h;
    } viewports[] = {{300, 600}, {200, 700}, {400, 400}, {260, 1200}, {120, 300}};
    for (const Viewport& v : viewports) {
        SCOPED_TRACE(QString("%1x%2").arg(v.w).arg(v.h).toStdString());
        view.resize(v.w, v.h);
        QCoreApplication::processEvents();
        ASSERT_EQ(view.viewport()->size(), QSize(v.w, v.h));
        const int n = 2, d = 1;
        const QSizeF s = expectedItem(v.w, v.h, n, t, spacing);
        const double a = v.h - ((n - 1) * 26 + 30 - t + 15);
        const double gap = (a - n * s.height()) / (2 * d + 2);
        EXPECT_EQ(view.scene()->sceneRect(), QRectF(0, 0, v.w, v.h));
        EXPECT_EQ(view.title()->pos(), QPointF(15, 15 - t));
        double y = 15 + gap + (15 - t);
        const QRectF first = view.items().at(0)->geometry();
        EXPECT_NEAR(first.x(), 15, 1e-9);
        EXPECT_NEAR(first.y(), y, 1e-6);
        EXPECT_NEAR(first.width(), s.width(), 1e-3);
        EXPECT_NEAR(first.height(), s.height(), 1e-3);
        y += s.height() + gap + 12;
        EXPECT_NEAR(view.dividers().at(0)->geometry().y(), y, 1e-6);
        EXPECT_NEAR(view.dividers().at(0)->geometry().width(), s.width(), 1e-3);
        EXPECT_EQ(view.dividers().at(0)->geometry().height(), 2);
        y += 2 + gap + 12;
        EXPECT_NEAR(view.items().at(1)->geometry().y(), y, 1e-6);
        // The thumbnail is 16:9 under the header, the header as wide as the thumbnail.
        const MediaPlayerItem* item = view.items().at(0);
        EXPECT_NEAR(item->preview()->size().width() * 9, item->preview()->size().height() * 16, 1e-3);
        EXPECT_NEAR(item->preview()->pos().y(), 23 + spacing.y(), 1e-6);
        EXPECT_EQ(item->header()->size().height(), 23);

        // The width asked for a page of this height and a fifth of its width.
        for (double width : {v.w * 1.0, 150.0, 1000.0}) {
            const QSizeF fit = expectedItem(width, v.h, n, t, spacing);
            EXPECT_NEAR(view.calculateWidth(width, v.h), fit.width() + 30, 1e-3) << width;
        }
    }
    // With a title top of -11 there are 56 units of header space and items are asked to fit
    // 270 x 259 in a 300 x 600 viewport; here the same rule with the font's own top.
    const QSizeF asked(300 - 30, (600 - 26 - (30 - t + 15)) / 2);
    EXPECT_EQ(view.items().first()->calculateSize(asked), expectedItem(300, 600, 2, t, spacing));
}

TEST(MediaPlayerView, HeaderHidesTheDescriptionBeforeTheIcon)
{
    QGraphicsScene scene;
    auto* item = new MediaPlayerItem;
    scene.addItem(item);
    item->setSpacing(QPointF(10, 15));
    item->setDescription("Still 3");
    item->setIcon(SwitcherPixmap(QStringLiteral(":/Media_Preview_Icon_Still.png")));
    item->setNameFont(SwitcherFont(9, 1, false));
    item->setGeometry(QRectF(0, 0, 270, 200));
    MediaPlayerHeader* header = item->header();
    const double iw = 23, sx = 10;
    const double descW = header->descriptionText()->preferredWidth();
    const double iconW = header->icon()->boundingRect().width();
    EXPECT_EQ(iconW, 14);
    const double room = 270 - iw - descW - iconW - 3 * sx;
    const QFontMetricsF fm(SwitcherFont(9, 1, false));

    // A name that fits everything.
    item->setName("Logo");
    EXPECT_TRUE(header->descriptionText()->isVisible());
    EXPECT_TRUE(header->icon()->isVisible());
    EXPECT_EQ(header->nameText()->pos().x(), iw + sx);
    EXPECT_EQ(header->descriptionText()->pos().x(), float(270 - iconW - sx - descW));
    EXPECT_EQ(header->icon()->pos(), QPointF(270 - iconW, (23 - header->icon()->boundingRect().height()) / 2));
    EXPECT_DOUBLE_EQ(header->nameText()->pos().y(), header->indicator()->pos().y() + header->indicator()->baseline());

    // Longer than the room beside the description, short enough once it goes.
    QString name = "W";
    while (fm.horizontalAdvance(name) <= room + 2)
        name += "W";
    ASSERT_LT(fm.horizontalAdvance(name), room + descW + sx);
    item->setName(name);
    EXPECT_FALSE(header->descriptionText()->isVisible());
    EXPECT_TRUE(header->icon()->isVisible());
    EXPECT_EQ(header->nameText()->elidedText(), name);

    // Too long for either: both give way and the name is elided to the whole row.
    item->setName(name + name + name);
    EXPECT_FALSE(header->descriptionText()->isVisible());
    EXPECT_FALSE(header->icon()->isVisible());
    EXPECT_TRUE(header->nameText()->elidedText().endsWith(QChar(0x2026)));
    EXPECT_LE(fm.horizontalAdvance(header->nameText()->elidedText()), 270 - iw - sx + 0.5);

    // The header's preferred height is the indicator's whatever the width.
    EXPECT_EQ(header->effectiveSizeHint(Qt::PreferredSize).height(), 23);
    EXPECT_EQ(header->effectiveSizeHint(Qt::MinimumSize).height(), 23);
}

TEST(MediaPlayerView, APoolStillDroppedOnAPlayerIsPlayedAndFilesAreRefused)
{
    modeltest::Bound bound(players(2));
    ASSERT_TRUE(bound.session.ok()) << bound.session.error();
    MediaPlayerView view;
    view.resize(260, 700);
    view.show();
    view.setInterface(bound.root());
    ASSERT_EQ(view.items().size(), 2);
    MediaPlayerItem* second = view.items().at(1);
    const QPointF target = second->preview()->mapToScene(second->preview()->rect().center());
    ASSERT_TRUE(waitUntil([&] { return sourceOf(bound, 1) == std::make_pair(uint32_t(kVynMediaPlayerSourceTypeStill), 1u); }));

    // Files from the browser: refused at the enter, the player keeps its source.
    std::unique_ptr<QMimeData> files(viewtest::urlDrag({QUrl::fromLocalFile("/tmp/a.png")}));
    EXPECT_FALSE(viewtest::dragEvent(*view.scene(), QEvent::GraphicsSceneDragMove, files.get(), target));
    EXPECT_FALSE(viewtest::dragEvent(*view.scene(), QEvent::GraphicsSceneDrop, files.get(), target));
    viewtest::dragEvent(*view.scene(), QEvent::GraphicsSceneDragLeave, files.get(), target);

    // A still from the pool: taken, and the simulator's player plays it.
    std::unique_ptr<QMimeData> still(new QMimeData);
    still->setData(kMediaDragInfo_MIMEFormat, MediaDragInfo(kVynMediaPlayerSourceTypeStill, 2).toBytes());
    EXPECT_TRUE(viewtest::dragEvent(*view.scene(), QEvent::GraphicsSceneDragMove, still.get(), target));
    EXPECT_TRUE(viewtest::dragEvent(*view.scene(), QEvent::GraphicsSceneDrop, still.get(), target));
    ASSERT_TRUE(waitUntil([&] { return sourceOf(bound, 1) == std::make_pair(uint32_t(kVynMediaPlayerSourceTypeStill), 2u); }));
    EXPECT_EQ(sourceOf(bound, 0), std::make_pair(uint32_t(kVynMediaPlayerSourceTypeStill), 0u));

    // The player's own drag now carries that still, so it can be dropped on another player.
    ASSERT_TRUE(waitUntil([&] { return second->preview()->dragInfo().sourceIndex() == 2; }));
    std::unique_ptr<QMimeData> fromPlayer(second->preview()->createMimeData());
    const QPointF onFirst = view.items().at(0)->preview()->mapToScene(view.items().at(0)->preview()->rect().center());
    viewtest::dragEvent(*view.scene(), QEvent::GraphicsSceneDragMove, fromPlayer.get(), onFirst);
    viewtest::dragEvent(*view.scene(), QEvent::GraphicsSceneDrop, fromPlayer.get(), onFirst);
    ASSERT_TRUE(waitUntil([&] { return sourceOf(bound, 0) == std::make_pair(uint32_t(kVynMediaPlayerSourceTypeStill), 2u); }));
}
