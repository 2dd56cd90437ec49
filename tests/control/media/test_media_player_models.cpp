// The media player models against the real library and the simulated switcher: source, name,
// description, icon and drag payload; fonts and spacing by the player count; tally from either the
// fill or the cut input; thumbnails equal to the cached frame; drops setting the source; renames
// reaching only the players showing the slot.
#include "APIFrame.h"
#include "MediaModelTestSupport.h"
#include "MediaPlayerModels.h"
#include "SwitcherFont.h"
#include "VynCommonQt.h"
#include "VynSwitcherVideoAPI.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using testsupport::waitUntil;

namespace {

// Gives each test a fresh bound switcher with two players in a known state. Models made through
// make() live until TearDown, each with a name spy at the same index in spies.
class PlayerModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::app();
        bound = std::make_unique<modeltest::Bound>();
        // A fatal failure here keeps the test body from running, so the tests can use the session
        // without checking it again.
        ASSERT_TRUE(bound->session.ok()) << bound->session.error();
        // Player 0 on still 0 ("Logo"), player 1 on still 1 (empty).
        ASSERT_EQ(bound->player(0)->SetSource(kVynMediaPlayerSourceTypeStill, 0), S_OK);
        ASSERT_EQ(bound->player(1)->SetSource(kVynMediaPlayerSourceTypeStill, 1), S_OK);
        // S_OK from SetSource isn't taken as proof that the new source is already readable, so
        // this polls GetSource for the one that was set last.
        ASSERT_TRUE(waitUntil([&] { return sourceOf(1) == std::make_pair(uint32_t(kVynMediaPlayerSourceTypeStill), 1u); }));
    }
    // The models hold on to a switcher and player handed out by bound, so they go first and bound
    // after them.
    void TearDown() override
    {
        models.clear();
        bound.reset();
    }
    // The result of GetSource isn't checked; if it writes nothing, the pair reads {0, 0}.
    std::pair<uint32_t, uint32_t> sourceOf(int n)
    {
        uint32_t t = 0, i = 0;
        bound->player(n)->GetSource(&t, &i);
        return {t, i};
    }
    // The spy is attached before setInterface so that it also records the names emitted while
    // binding. The count defaults to two players, which decides font and spacing.
    MediaPlayerModel* make(int n, int count = 2)
    {
        models.push_back(std::make_unique<MediaPlayerModel>());
        MediaPlayerModel* m = models.back().get();
        spies.push_back(std::make_unique<QSignalSpy>(m, &MediaPlayerModel::nameChanged));
        m->setInterface(bound->root(), bound->player(n).get(), n, count);
        return m;
    }
    static QString last(QSignalSpy& spy) { return spy.isEmpty() ? "<none>" : spy.last().at(0).toString(); }

    std::unique_ptr<modeltest::Bound> bound;
    std::vector<std::unique_ptr<MediaPlayerModel>> models;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};

} // namespace

TEST_F(PlayerModels, BindingShowsSourceNameDescriptionIconPayloadAndLook)
{
    struct Row {
        int player, count;
        QString name, description;
        int points;
        QPointF spacing;
    };
    // Player 0 appears twice to show that only the count changes the look: 15 points and (10, 15)
    // for two players, 13 points and (8, 5) for four. Descriptions are one-based, so still index 1
    // reads "Still 2".
    const std::vector<Row> rows = {
        {0, 2, "Logo", "Still 1", 15, QPointF(10, 15)},
        {1, 2, "No media assigned", "Still 2", 15, QPointF(10, 15)},
        {0, 4, "Logo", "Still 1", 13, QPointF(8, 5)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.player * 10 + r.count);
        MediaPlayerModel m;
        // All spies must exist before setInterface, since the signals checked below are emitted
        // during that call and nothing here waits for later ones.
        QSignalSpy number(&m, &MediaPlayerModel::mediaPlayerChanged), spacing(&m, &MediaPlayerModel::spacingChanged),
            font(&m, &MediaPlayerModel::nameFontSizeChanged), name(&m, &MediaPlayerModel::nameChanged),
            description(&m, &MediaPlayerModel::descriptionChanged), icon(&m, &MediaPlayerModel::iconChanged),
            drag(&m, &MediaPlayerModel::dragInfoChanged);
        m.setInterface(bound->root(), bound->player(r.player).get(), r.player, r.count);
        ASSERT_EQ(number.size(), 1);
        EXPECT_EQ(number[0][0].toInt(), r.player);
        EXPECT_EQ(spacing[0][0].toPointF(), r.spacing);
        // The size types 7 and 9 (15 and 13 points on the original platform, scaled here).
        const SwitcherFontType type = r.points == 15 ? 7 : 9;
        // Ties the chosen type to the point size in the row, so a change to the font table fails
        // here and not only in the font comparison.
        EXPECT_EQ(kFontSizes[type], r.points);
        EXPECT_EQ(font[0][0].value<QFont>(), SwitcherFont(type, 1, false));
        EXPECT_EQ(last(name), r.name);
        EXPECT_EQ(last(description), r.description);
        ASSERT_FALSE(icon.isEmpty());
        EXPECT_FALSE(icon.last()[0].value<SwitcherPixmap>().isNull());
        ASSERT_FALSE(drag.isEmpty());
        const MediaDragInfo d = drag.last()[0].value<MediaDragInfo>();
        EXPECT_TRUE(d.isValid() && d.hasSource());
        EXPECT_EQ(d.sourceType(), uint32_t(kVynMediaPlayerSourceTypeStill));
        EXPECT_EQ(d.sourceIndex(), uint32_t(r.player));
    }
}

TEST_F(PlayerModels, TallyIsTheOrOfTheFillAndTheCutInput)
{
    MediaPlayerModel* m = make(0);
    QSignalSpy tally(m, &MediaPlayerModel::tallyChanged);
    auto block = bound->block();
    ASSERT_TRUE(block);
    struct Step {
        uint16_t program, preview;
        bool onProgram, onPreview;
    };
    // The steps cover fill alone on program, cut alone on preview, and both at once. The last step
    // puts player 1's inputs on both buses, so player 0 has to drop the tally it had in the step
    // before.
    const std::vector<Step> steps = {
        {modeltest::kFill0, 1, true, false},
        {1, modeltest::kCut0, false, true},
        {modeltest::kCut0, modeltest::kFill0, true, true},
        {modeltest::kFill1, modeltest::kCut1, false, false}, // the other player's inputs
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.program);
        ASSERT_EQ(block->SetProgramInput(s.program), S_OK);
        ASSERT_EQ(block->SetPreviewInput(s.preview), S_OK);
        // Program and preview are set by separate calls, so an in-between state may be signalled.
        // Only the latest signal is compared, and it must agree with what getTallied reports.
        EXPECT_TRUE(waitUntil([&] {
            bool p = false, v = false;
            return m->getTallied(p, v) && p == s.onProgram && v == s.onPreview && !tally.isEmpty()
                   && tally.last()[0].toBool() == s.onProgram && tally.last()[1].toBool() == s.onPreview;
        }));
    }
}

TEST_F(PlayerModels, DroppingAPoolPayloadSetsTheSourceAndFilesDoNothing)
{
    MediaPlayerModel* m = make(1);
    QSignalSpy description(m, &MediaPlayerModel::descriptionChanged);
    // The file payload is dropped first, so any description change it caused would be counted in
    // the size check at the end.
    MediaDragInfo files(QList<QUrl>{QUrl::fromLocalFile("/tmp/a.png")});
    m->drop(files);
    MediaDragInfo clip(kVynMediaPlayerSourceTypeClip, 1);
    m->drop(clip);
    // The payload's index is zero-based and the text one-based: clip index 1 becomes "Clip 2".
    ASSERT_TRUE(waitUntil([&] { return !description.isEmpty() && description.last()[0].toString() == "Clip 2"; }));
    EXPECT_EQ(sourceOf(1), std::make_pair(uint32_t(kVynMediaPlayerSourceTypeClip), 1u));
    EXPECT_EQ(last(*spies.back()), "Intro");
    EXPECT_EQ(description.size(), 1);
}

TEST_F(PlayerModels, ARenameReachesOnlyThePlayersShowingTheSlot)
{
    MediaPlayerModel* a = make(0);
    MediaPlayerModel* b = make(1);
    (void)a;
    (void)b;
    QSignalSpy& nameA = *spies[0];
    QSignalSpy& nameB = *spies[1];
    // Binding may already have emitted names for player 1, so the test compares against this count
    // instead of expecting zero.
    const int before = nameB.size();
    bound->renameStill(0, "Renamed");
    ASSERT_TRUE(waitUntil([&] { return last(nameA) == "Renamed"; }));
    // A later report for player 1's own slot shows that player 1 has seen the rename pass by.
    bound->renameStill(2, "Bars2");
    ASSERT_TRUE(waitUntil([&] {
        COMPtr<IVynSwitcherStills> s = bound->stills();
        CFStringRef n = nullptr;
        bool ok = s && s->GetName(2, &n) >= 0 && n;
        QString text;
        if (n) {
            // GetName hands over a string reference that the caller has to release, on each poll
            // that yields one.
            VynstringToQString(n, text);
            CFRelease(n);
        }
        return ok && text == "Bars2";
    }));
    // Delivers events still queued for player 1, so a late name change would be counted before the
    // comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(nameB.size(), before);
}

TEST_F(PlayerModels, TheThumbnailIsTheCachedFrameAndNullWithoutOne)
{
    MediaPlayerModel* m = make(0);
    QSignalSpy preview(m, &MediaPlayerModel::previewChanged);
    const modeltest::ThumbnailPictures logo = bound->storedPictures(0, 0);
    ASSERT_TRUE(logo.valid());
    ASSERT_TRUE(bound->fetchStill(0));
    // Earlier previews may be null, so the wait is for a picture and not just for a signal.
    ASSERT_TRUE(waitUntil([&] { return !preview.isEmpty() && !preview.last()[0].value<QImage>().isNull(); }, 10000));
    EXPECT_TRUE(logo.shownBy(preview.last()[0].value<QImage>()));

    // An empty still gives no thumbnail.
    MediaPlayerModel* other = make(1);
    QSignalSpy otherPreview(other, &MediaPlayerModel::previewChanged);
    MediaDragInfo still1(kVynMediaPlayerSourceTypeStill, 3);
    other->drop(still1);
    // Waits for a second preview signal, so that the check below reads the outcome after the drop
    // and not merely the first emission.
    ASSERT_TRUE(waitUntil([&] { return otherPreview.size() >= 2; }));
    EXPECT_TRUE(otherPreview.last()[0].value<QImage>().isNull());
}

// The thumbnail is read on the cache's own pool: it comes while Qt's global pool is busy.
TEST_F(PlayerModels, TheThumbnailComesWhileQtsGlobalPoolIsBusy)
{
    MediaPlayerModel* m = make(0);
    QSignalSpy preview(m, &MediaPlayerModel::previewChanged);
    const modeltest::ThumbnailPictures logo = bound->storedPictures(0, 0);
    ASSERT_TRUE(logo.valid());
    ASSERT_TRUE(bound->fetchStill(0));
    // The frame must be in the cache before the global pool is held; after that, only the read of
    // the thumbnail is left to test.
    ASSERT_TRUE(waitUntil([&] { return !preview.isEmpty() && logo.shownBy(preview.last()[0].value<QImage>()); }, 10000));
    modeltest::GlobalPoolHeld busy;
    ASSERT_TRUE(busy.held());
    // Without clearing, the picture from the first wait would satisfy the last one at once.
    preview.clear();
    m->updatePreviewAsync(kVynMediaPlayerSourceTypeStill, 0);
    EXPECT_TRUE(waitUntil([&] { return !preview.isEmpty() && logo.shownBy(preview.last()[0].value<QImage>()); }, 10000));
}

TEST_F(PlayerModels, AClipShowsItsMiddleFrameAndAnEmptyClipNone)
{
    MediaPlayerModel* m = make(1);
    QSignalSpy preview(m, &MediaPlayerModel::previewChanged);
    MediaDragInfo clip(kVynMediaPlayerSourceTypeClip, 1);
    m->drop(clip);
    // The thumbnail follows the clip download's middle frame (1 of 3).
    auto download = ClipTransfer::Download(1, true);
    // The drop only selects the clip; queuing this transfer brings its frames into the cache, and
    // the preview is expected to follow without another call on the model.
    ASSERT_TRUE(TransferQueue::GetInstance()->queue(download));
    ASSERT_TRUE(waitUntil([&] { return !preview.isEmpty() && !preview.last()[0].value<QImage>().isNull(); }, 20000));
    const modeltest::ThumbnailPictures middle = bound->storedPictures(2, 1);
    ASSERT_TRUE(middle.valid());
    EXPECT_TRUE(middle.shownBy(preview.last()[0].value<QImage>()));
    // Frame 0 must not match, which shows that the middle frame was chosen and that the comparison
    // can tell the clip's frames apart.
    EXPECT_FALSE(bound->storedPictures(2, 0).shownBy(preview.last()[0].value<QImage>()));
    // An empty clip asks for no frame.
    EXPECT_TRUE(MediaPlayerModel::updateClipPreviewBlocking(TransferCache::getInstance(), COMPtr<IVynSwitcher>(bound->root()), 0, -1).isNull());
}
