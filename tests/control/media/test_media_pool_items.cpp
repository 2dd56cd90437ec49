// The media pool's slot items: numbers, names and frame texts from their geometry and pixels, the
// delete button's fade advanced by its animation's time, drops delivered as scene drag events.
#include "ColourPalette.h"
#include "GraphicsItems.h"
#include "MediaPixmaps.h"
#include "MediaPoolItems.h"
#include "MediaViewsTestSupport.h"
#include "VynSwitcherMediaAPI.h"
#include "Waits.h"

#include <QFontMetrics>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

void hover(QGraphicsScene& scene, QGraphicsItem* item, bool enter)
{
    QGraphicsSceneHoverEvent e(enter ? QEvent::GraphicsSceneHoverEnter : QEvent::GraphicsSceneHoverLeave);
    scene.sendEvent(item, &e);
}

// A left click delivered through the scene, so disabled items swallow it as they do on screen.
void click(QGraphicsScene& scene, const QPointF& at)
{
    for (QEvent::Type t : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease}) {
        QGraphicsSceneMouseEvent e(t);
        e.setButton(Qt::LeftButton);
        e.setButtons(t == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
        e.setScenePos(at);
        e.setButtonDownScenePos(Qt::LeftButton, at);
        QApplication::sendEvent(&scene, &e);
    }
}

QMimeData* payload(unsigned type, unsigned index)
{
    auto* m = new QMimeData;
    m->setData(kMediaDragInfo_MIMEFormat, MediaDragInfo(type, index).toBytes());
    return m;
}

// A scene-level drag over a point: the move delivers the enter; then the drop. Returns whether
// the item took the enter, and whether the drop was taken.
viewtest::DragResult dragTo(QGraphicsScene& scene, QMimeData* mime, const QPointF& at)
{
    viewtest::DragResult r;
    r.enterAccepted = viewtest::dragEvent(scene, QEvent::GraphicsSceneDragMove, mime, at);
    r.dropAccepted = viewtest::dragEvent(scene, QEvent::GraphicsSceneDrop, mime, at);
    viewtest::dragEvent(scene, QEvent::GraphicsSceneDragLeave, mime, at);
    return r;
}

} // namespace

TEST(MediaPoolItems, KindsDifferInBackgroundHeadingThumbnailAndPayload)
{
    MediaPoolStill still(4);
    MediaPoolClip clip(1);
    MediaPoolAudio audio(1);
    const QSize bg = MediaPixmaps::baseBackground().logicalSize();
    ASSERT_EQ(bg, QSize(128, 72));
    struct Row {
        MediaPoolItem* item;
        QString heading;
        QRectF thumb;
        unsigned options;
        unsigned type;
        int nameWidth, nameOffset;
    } rows[] = {
        {&still, "", {2, 30, 124, 68}, 12, kVynMediaPlayerSourceTypeStill, 135, 30},
        {&clip, "Clip 2", {2, 30, 124, 68}, 12, kVynMediaPlayerSourceTypeClip, 128, 0},
        {&audio, "", {0, 28, 128, 72}, 8, kVynMediaPlayerSourceTypeClip, 128, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item->metaObject()->className());
        EXPECT_EQ(r.item->preferredSize(), QSizeF(128, 72 + 54));
        EXPECT_EQ(r.item->size(), QSizeF(128, 126));
        EXPECT_EQ(r.item->heading(), r.heading);
        EXPECT_EQ(r.item->preview()->geometry(), r.thumb);
        EXPECT_EQ(r.item->preview()->options(), r.options);
        EXPECT_TRUE(r.item->preview()->dragInfo().hasSource());
        EXPECT_EQ(r.item->preview()->dragInfo().sourceType(), r.type);
        EXPECT_EQ(r.item->preview()->dragInfo().sourceIndex(), r.item->index());
        EXPECT_FALSE(r.item->preview()->dragImage().isNull());
        EXPECT_EQ(r.item->nameWidth(), r.nameWidth);
        EXPECT_EQ(r.item->nameOffset(), r.nameOffset);
        // The circle sits centred on the background; the delete button at the right edge.
        EXPECT_EQ(r.item->progress()->pos(), QPointF((128 - 28) / 2.0, (72 - 28) / 2.0 + 28));
        EXPECT_FALSE(r.item->progress()->isVisible());
        EXPECT_EQ(r.item->deleteButton()->pos(), QPointF(128 - 16, 28));
        EXPECT_FALSE(r.item->deleteButton()->isVisible());
    }
}

TEST(MediaPoolItems, StillNumbersHaveALeadingZeroBelowTen)
{
    for (const auto& [index, text] :
         std::vector<std::pair<unsigned, QString>>{{0, "01"}, {8, "09"}, {9, "10"}, {10, "11"}, {99, "100"}}) {
        EXPECT_EQ(MediaPoolStill::slotNumber(index), text);
        MediaPoolStill still(index);
        EXPECT_EQ(still.numberText(), QString()); // shown only once valid
        still.setValid(true);
        EXPECT_EQ(still.numberText(), text);
        still.setValid(false);
        EXPECT_EQ(still.numberText(), QString());
    }
    // The badge sits at the left of the name line, the number centred in it.
    QGraphicsScene scene;
    auto* still = new MediaPoolStill(8);
    scene.addItem(still);
    still->setValid(true);
    const QPointF badge = still->badgePosition();
    EXPECT_EQ(badge.x(), 1);
    const QImage img = viewtest::render(scene, QRectF(0, 0, 128, 126), Qt::magenta);
    // Badge pixels (its border colour) appear at its position, not right of the 24-unit badge.
    EXPECT_NE(viewtest::at(img, badge.x() + 1, badge.y() + 9), QColor(Qt::magenta));
    EXPECT_EQ(viewtest::at(img, badge.x() + 26, badge.y() + 2), QColor(Qt::magenta));
}

TEST(MediaPoolItems, NamesAreElidedAndCentredInTheirBand)
{
    MediaPoolStill still(0);
    MediaPoolClip clip(0);
    const QFontMetrics fm(still.nameFont());
    still.setName("Logo");
    clip.setName("Logo");
    // A still's band starts 30 units in and is 135 wide; a clip's is the whole width.
    auto centreOf = [](const MediaPoolItem& item) {
        QStaticText t(item.name());
        t.prepare(QTransform(), item.nameFont());
        return item.namePosition().x() + t.size().width() / 2;
    };
    EXPECT_NEAR(centreOf(still), 30 + 135 / 2.0, 0.51);
    EXPECT_NEAR(centreOf(clip), 128 / 2.0, 0.51);
    // Sitting on the bottom edge.
    QStaticText t(still.name());
    t.prepare(QTransform(), still.nameFont());
    EXPECT_EQ(still.namePosition().y(), int(126 - t.size().height()));

    const QString longName = "An extremely long still name that cannot fit in the band";
    still.setName(longName);
    EXPECT_TRUE(still.name().endsWith(QChar(0x2026))) << qPrintable(still.name());
    EXPECT_LE(fm.horizontalAdvance(still.name()), 135);
    clip.setName(longName);
    EXPECT_LE(fm.horizontalAdvance(clip.name()), 128);

    // Markup stays text.
    QGraphicsScene scene;
    auto* marked = new MediaPoolClip(0);
    scene.addItem(marked);
    marked->setName("<b>x</b>");
    EXPECT_EQ(marked->name(), "<b>x</b>");
    viewtest::render(scene, QRectF(0, 0, 128, 126));
}

TEST(MediaPoolItems, ClipFramesAreRightAlignedOnTheHeadingLine)
{
    QGraphicsScene scene;
    auto* clip = new MediaPoolClip(0);
    scene.addItem(clip);
    EXPECT_EQ(clip->heading(), "Clip 1");
    clip->setValid(true);
    clip->setFrames("3/240 Frames");
    QStaticText t(clip->frames());
    t.prepare(QTransform(), clip->nameFont());
    EXPECT_EQ(clip->framesPosition(), QPointF(int(128 - t.size().width()), 0));
    // Text pixels near the right end of the heading line, none beyond the item.
    const QImage img = viewtest::render(scene, QRectF(0, 0, 140, 28), Qt::black);
    bool textRight = false;
    for (double x = 100; x < 128 && !textRight; x += 0.5)
        for (double y = 2; y < 26 && !textRight; y += 0.5)
            textRight = viewtest::at(img, x, y) != QColor(Qt::black);
    EXPECT_TRUE(textRight);
    for (double y = 0; y < 28; y += 1)
        EXPECT_EQ(viewtest::at(img, 135, y), QColor(Qt::black));
    clip->setValid(false);
    EXPECT_EQ(clip->frames(), QString());
}

TEST(MediaPoolItems, SetValidFalseClearsTheSlot)
{
    QGraphicsScene scene;
    auto* still = new MediaPoolStill(2);
    scene.addItem(still);
    still->setValid(true);
    still->setName("Bars");
    QImage pic(1920, 1080, QImage::Format_ARGB32);
    pic.fill(Qt::red);
    still->setPreview(pic);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !still->preview()->isPreparing(); }, 10000));
    EXPECT_EQ(still->preview()->state(), MediaPreview::StateReady);
    still->setProgress(0.5);
    EXPECT_TRUE(still->progress()->isVisible());
    EXPECT_EQ(still->progress()->progress(), 0.5);
    still->setProgress(-1);
    EXPECT_FALSE(still->progress()->isVisible());
    still->setProgress(0);
    EXPECT_TRUE(still->progress()->isVisible());

    still->setValid(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !still->preview()->isPreparing(); }, 10000));
    EXPECT_EQ(still->name(), QString());
    EXPECT_EQ(still->numberText(), QString());
    EXPECT_FALSE(still->progress()->isVisible());
    EXPECT_EQ(still->preview()->state(), MediaPreview::StateEmpty);
}

// A still's name band reaches past its background (30 + 135 units against 128): clearing the slot
// repaints the whole of the old name, and a fresh paint of that area shows no trace of it.
TEST(MediaPoolItems, AClearedSlotIsRepaintedWhole)
{
    QGraphicsScene scene;
    scene.setSceneRect(0, 0, 200, 140);
    auto* still = new MediaPoolStill(0);
    scene.addItem(still);
    still->setValid(true);
    still->setName("A long still name that fills the band");
    QStaticText t(still->name());
    t.prepare(QTransform(), still->nameFont());
    const QRectF drawn(still->namePosition(), t.size());
    ASSERT_GT(drawn.right(), still->size().width()) << "the name reaches past the background";
    EXPECT_TRUE(still->boundingRect().contains(drawn));

    QCoreApplication::processEvents();
    QList<QRectF> repainted;
    QObject::connect(&scene, &QGraphicsScene::changed, [&](const QList<QRectF>& rects) { repainted += rects; });
    still->setValid(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !repainted.isEmpty(); }, 5000));
    QRectF covered;
    for (const QRectF& r : repainted)
        covered |= r;
    EXPECT_TRUE(covered.contains(drawn)) << "repainted " << covered.right() << " of " << drawn.right();
    const QImage img = viewtest::render(scene, QRectF(0, 0, 200, 140), Qt::black);
    for (double x = still->size().width() + 1; x < drawn.right(); x += 0.5)
        for (double y = drawn.top(); y < drawn.bottom(); y += 0.5)
            ASSERT_EQ(viewtest::at(img, x, y), QColor(Qt::black)) << x << "," << y;
}

TEST(MediaPoolItems, DeleteButtonFadesOnlyWhileEnabledAndHovered)
{
    QGraphicsScene scene;
    auto* item = new MediaPoolStill(0);
    scene.addItem(item);
    QSignalSpy pressed(item, &MediaPoolItem::deletePressed);
    auto* button = item->deleteButton();
    auto* anim = item->deleteAnimation();
    EXPECT_EQ(anim->duration(), 100);

    hover(scene, item, true); // not enabled: nothing
    EXPECT_FALSE(button->isVisible());
    hover(scene, item, false);

    item->setDeleteEnabled(true); // enabled, not hovered: nothing
    EXPECT_FALSE(button->isVisible());
    hover(scene, item, true);
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(anim->direction(), QAbstractAnimation::Forward);
    anim->setCurrentTime(50);
    EXPECT_NEAR(button->opacity(), 0.5, 1e-6);
    anim->setCurrentTime(100);
    EXPECT_EQ(button->opacity(), 1.0);
    click(scene, button->scenePos() + QPointF(8, 8));
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toUInt(), 0u);

    // Leaving fades out; the fading button takes no clicks and hovering back does not reverse it.
    hover(scene, item, false);
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(anim->direction(), QAbstractAnimation::Backward);
    click(scene, button->scenePos() + QPointF(8, 8));
    EXPECT_EQ(pressed.size(), 1);
    hover(scene, item, true);
    EXPECT_EQ(anim->direction(), QAbstractAnimation::Backward);
    anim->setCurrentTime(0);
    EXPECT_FALSE(button->isVisible());

    // Disabling while shown fades out too.
    hover(scene, item, false);
    hover(scene, item, true);
    anim->setCurrentTime(100);
    EXPECT_TRUE(button->isVisible());
    item->setDeleteEnabled(false);
    EXPECT_EQ(anim->direction(), QAbstractAnimation::Backward);
    anim->setCurrentTime(0);
    EXPECT_FALSE(button->isVisible());
}

TEST(MediaPoolItems, FilesDroppedEmitTheSlotIndexAndPayloadsAreRefused)
{
    QGraphicsScene scene;
    auto* still = new MediaPoolStill(3);
    auto* audio = new MediaPoolAudio(1);
    audio->setPos(200, 0);
    scene.addItem(still);
    scene.addItem(audio);
    QSignalSpy stillDrops(still, &MediaPoolItem::urlsDropped);
    QSignalSpy audioDrops(audio, &MediaPoolItem::urlsDropped);
    const QList<QUrl> files{QUrl::fromLocalFile("/tmp/one.png"), QUrl::fromLocalFile("/tmp/two.png")};
    const QPointF onStill(64, 64), onAudio(264, 64);

    std::unique_ptr<QMimeData> mime(viewtest::urlDrag(files));
    viewtest::DragResult r = dragTo(scene, mime.get(), onStill);
    EXPECT_TRUE(r.enterAccepted);
    EXPECT_TRUE(r.dropAccepted);
    ASSERT_EQ(stillDrops.size(), 1);
    EXPECT_EQ(stillDrops.at(0).at(0).toUInt(), 3u);
    EXPECT_EQ(stillDrops.at(0).at(1).value<QList<QUrl>>(), files);

    r = dragTo(scene, mime.get(), onAudio);
    EXPECT_TRUE(r.enterAccepted);
    ASSERT_EQ(audioDrops.size(), 1);
    EXPECT_EQ(audioDrops.at(0).at(0).toUInt(), 1u);

    // Pool and player payloads, and payloads that carry nothing, are refused at the enter; a drag
    // with none of the three kinds of data is left as the scene delivers it, and its drop refused.
    struct Row {
        const char* what;
        std::function<QMimeData*()> make;
        bool recognised = true;
    };
    const std::vector<Row> refused = {
        {"still", [] { return payload(kVynMediaPlayerSourceTypeStill, 0); }},
        {"clip", [] { return payload(kVynMediaPlayerSourceTypeClip, 1); }},
        {"no payload", [] {
             auto* m = new QMimeData;
             m->setData(kMediaDragInfo_MIMEFormat, MediaDragInfo().toBytes());
             return m;
         }},
        {"text", [] {
             auto* m = new QMimeData;
             m->setText("file:///tmp/x.png");
             return m;
         }, false},
        {"empty url list", [] { return viewtest::urlDrag({}); }},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<QMimeData> m(row.make());
        const viewtest::DragResult rr = dragTo(scene, m.get(), onStill);
        if (row.recognised) {
            EXPECT_FALSE(rr.enterAccepted);
        }
        EXPECT_FALSE(rr.dropAccepted);
    }
    EXPECT_EQ(stillDrops.size(), 1);

    // A drag enter with no data of the three kinds is left as delivered.
    std::unique_ptr<QMimeData> text(new QMimeData);
    text->setText("x");
    for (bool preset : {false, true}) {
        QGraphicsSceneDragDropEvent e(QEvent::GraphicsSceneDragEnter);
        e.setMimeData(text.get());
        e.setAccepted(preset);
        scene.sendEvent(still->preview(), &e);
        EXPECT_EQ(e.isAccepted(), preset);
    }
}
