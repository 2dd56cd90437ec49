// The media pool model against the real library and the simulated switcher: the binding's
// setup before any slot state and the replay order, delete rules with players on air, queued
// uploads and another client's lock, delete presses, drops becoming uploads (or popup 6), frame
// texts, and thumbnails that equal the cached frame with only the newest request delivered.
#include "APIFrame.h"
#include "MediaModelTestSupport.h"
#include "MediaPixmaps.h"
#include "MediaPoolModel.h"
#include "PopupDialog.h"
#include "QueueTestSupport.h"
#include "VynSwitcherVideoAPI.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTimer>

using testsupport::waitUntil;

namespace {

// Every signal of the model as one line, in order.
class Journal : public QObject {
public:
    // The context object is the journal, so destroying it ends the connections. Bools print as 0
    // or 1, and an empty string leaves its line ending in a space, as in "clipFrames 0 ". The
    // preview signals and clipProgressChanged are not connected here; tests that need them use a
    // QSignalSpy.
    explicit Journal(MediaPoolModel* m)
    {
        // Captured by value in the lambdas below, because this local is gone once the constructor
        // returns.
        auto add = [this](const QString& s) { lines << s; };
        connect(m, &MediaPoolModel::setup, this,
                [add](int s, int c, int p) { add(QString("setup %1 %2 %3").arg(s).arg(c).arg(p)); });
        connect(m, &MediaPoolModel::stillValidChanged, this,
                [add](int i, bool v) { add(QString("stillValid %1 %2").arg(i).arg(v)); });
        connect(m, &MediaPoolModel::stillNameChanged, this,
                [add](int i, QString n) { add(QString("stillName %1 %2").arg(i).arg(n)); });
        connect(m, &MediaPoolModel::stillDeleteChanged, this,
                [add](int i, bool v) { add(QString("stillDelete %1 %2").arg(i).arg(v)); });
        connect(m, &MediaPoolModel::stillProgressChanged, this,
                [add](int i, double p) { add(QString("stillProgress %1 %2").arg(i).arg(p)); });
        connect(m, &MediaPoolModel::clipValidChanged, this,
                [add](int i, bool v) { add(QString("clipValid %1 %2").arg(i).arg(v)); });
        connect(m, &MediaPoolModel::clipNameChanged, this,
                [add](int i, QString n) { add(QString("clipName %1 %2").arg(i).arg(n)); });
        connect(m, &MediaPoolModel::clipDeleteChanged, this,
                [add](int i, bool v) { add(QString("clipDelete %1 %2").arg(i).arg(v)); });
        connect(m, &MediaPoolModel::clipFramesChanged, this,
                [add](int i, QString t) { add(QString("clipFrames %1 %2").arg(i).arg(t)); });
        connect(m, &MediaPoolModel::audioValidChanged, this,
                [add](int i, bool v) { add(QString("audioValid %1 %2").arg(i).arg(v)); });
        connect(m, &MediaPoolModel::audioDeleteChanged, this,
                [add](int i, bool v) { add(QString("audioDelete %1 %2").arg(i).arg(v)); });
        // The source type is left out of the line: "source 1 1" says player 1 has index 1, whether
        // still or clip.
        connect(m, &MediaPoolModel::sourceChanged, this, [add](int p, VynSwitcherMediaPlayerSourceType, int i) {
            add(QString("source %1 %2").arg(p).arg(i));
        });
        connect(m, &MediaPoolModel::tallyChanged, this,
                [add](int p, bool a, bool b) { add(QString("tally %1 %2 %3").arg(p).arg(a).arg(b)); });
    }
    QString lastOf(const QString& prefix) const
    {
        for (int i = lines.size() - 1; i >= 0; --i)
            if (lines[i].startsWith(prefix + " "))
                return lines[i];
        return "<none>";
    }
    // Unlike lastOf this matches a bare prefix, so a signal name alone finds its first line for
    // whichever slot. It gives -1 when there is none, which the ordering checks then fail on.
    int firstIndexOf(const QString& prefix) const
    {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(prefix))
                return i;
        return -1;
    }
    QStringList lines;
};

// Holds the simulated switcher, the model and its journal for one test. The model starts unbound;
// each test calls bind() once its simulator options or spies are in place.
class PoolModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::app();
        ASSERT_TRUE(files.isValid());
        bound = std::make_unique<modeltest::Bound>();
        ASSERT_TRUE(bound->session.ok()) << bound->session.error();
        ASSERT_EQ(bound->player(0)->SetSource(kVynMediaPlayerSourceTypeStill, 0), S_OK);
        ASSERT_EQ(bound->player(1)->SetSource(kVynMediaPlayerSourceTypeClip, 1), S_OK);
        // Waits until the second source set can be read back, so that the replay at binding
        // reports both sources.
        ASSERT_TRUE(waitUntil([&] {
            uint32_t t = 0, i = 0;
            return bound->player(1)->GetSource(&t, &i) == S_OK && t == kVynMediaPlayerSourceTypeClip;
        }));
        // The queue is a shared instance that is not owned by the fixture. This object is the
        // context of both connections, so resetting it stops the lambdas from reaching a fixture
        // that is gone.
        queuedWatch = std::make_unique<QObject>();
        TransferQueue* q = TransferQueue::GetInstance();
        QObject::connect(q, QOverload<QSharedPointer<StillTransfer>>::of(&TransferQueue::queued), queuedWatch.get(),
                         [this](QSharedPointer<StillTransfer> t) { stills << t; });
        QObject::connect(q, QOverload<QSharedPointer<ClipTransfer>>::of(&TransferQueue::queued), queuedWatch.get(),
                         [this](QSharedPointer<ClipTransfer> t) { clips << t; });
        model = std::make_unique<MediaPoolModel>();
        // Attached before any binding, so "setup" can be checked as the very first line.
        journal = std::make_unique<Journal>(model.get());
    }
    void TearDown() override
    {
        // Released in reverse order of use: the journal before the model it listens to, the model
        // before the switcher interface it was given, and the held transfers before the session
        // ends.
        journal.reset();
        model.reset();
        queuedWatch.reset();
        stills.clear();
        clips.clear();
        bound.reset();
    }
    void bind() { model->setInterface(bound->root()); }
    // Searches the whole journal, so a line that came earlier satisfies it at once. To wait for a
    // repeat, clear the lines first; to wait for a return to an earlier value, compare lastOf
    // instead.
    bool settle(const QString& line) { return waitUntil([&] { return journal->lines.contains(line); }); }

    QTemporaryDir files;
    std::unique_ptr<modeltest::Bound> bound;
    std::unique_ptr<QObject> queuedWatch;
    // Filled by the queue's signals, in the order transfers were queued, so stills[0] is the first
    // still transfer the test caused.
    QList<QSharedPointer<StillTransfer>> stills;
    QList<QSharedPointer<ClipTransfer>> clips;
    std::unique_ptr<MediaPoolModel> model;
    std::unique_ptr<Journal> journal;
};

// The newest (index, picture) a preview spy carried for one index; false when none came.
bool newestFor(const QSignalSpy& spy, int index, QImage* picture)
{
    // Searching from the end makes the first match the newest. A null picture counts as a match
    // too, so callers must check isNull() themselves; the output stays untouched when nothing
    // matches.
    for (int i = spy.size() - 1; i >= 0; --i)
        if (spy[i][0].toInt() == index) {
            *picture = spy[i][1].value<QImage>();
            return true;
        }
    return false;
}

// Whether the newest picture the spy carried for the index is one the thumbnail may show.
bool shows(const QSignalSpy& spy, int index, const modeltest::ThumbnailPictures& pictures)
{
    QImage picture;
    return newestFor(spy, index, &picture) && pictures.shownBy(picture);
}

} // namespace

TEST_F(PoolModel, BindingEmitsSetupFirstThenReplaysInOrder)
{
    bind();
    // A reference to the live list, so lines that arrive during the later wait are visible through
    // it. The checks before that wait need the replay to happen inside setInterface.
    const QStringList& l = journal->lines;
    ASSERT_FALSE(l.isEmpty());
    EXPECT_EQ(l.first(), "setup 4 2 2");
    // Frame texts, then stills, then clips, then players.
    const int frames = journal->firstIndexOf("clipFrames"), still = journal->firstIndexOf("stillValid"),
              clip = journal->firstIndexOf("clipValid"), source = journal->firstIndexOf("source");
    EXPECT_EQ(frames, 1);
    EXPECT_LT(frames, still);
    EXPECT_LT(still, clip);
    EXPECT_LT(clip, source);
    EXPECT_TRUE(l.contains("stillName 0 Logo"));
    EXPECT_TRUE(l.contains("stillValid 1 0"));
    EXPECT_TRUE(l.contains("clipName 1 Intro"));
    // The empty clip's text is empty, hence the trailing space.
    EXPECT_TRUE(l.contains("clipFrames 0 "));
    // Three frames are stored in clip 1; the maximum after the slash is left open. This text may
    // arrive after the binding returns, so it is waited for.
    EXPECT_TRUE(waitUntil([&] { return journal->lastOf("clipFrames 1").contains(QRegExp("^clipFrames 1 3/\\S+ Frames$")); }))
        << journal->lastOf("clipFrames 1").toStdString();
    EXPECT_TRUE(l.contains("source 0 0"));
    EXPECT_TRUE(l.contains("source 1 1"));

    // Unbinding emits the empty shape and nothing else.
    journal->lines.clear();
    model->setInterface(nullptr);
    // Comparing the whole list also proves that no per-slot line accompanies the empty shape.
    EXPECT_EQ(journal->lines, QStringList({"setup 0 0 0"}));
}

TEST_F(PoolModel, AStillOnAirCannotBeDeletedUntilAnUploadIntoItIsQueued)
{
    // Uploads wait for a lock that never comes, so they stay queued.
    sim::TransferAnswerOptions noLocks;
    noLocks.grantLocks = false;
    ASSERT_TRUE(sim::SetSimTransferOptions(bound->session.sim(), noLocks));
    bind();
    EXPECT_TRUE(settle("stillDelete 0 1"));
    // Being on preview is enough to block the delete; the program output is not involved here.
    ASSERT_EQ(bound->block()->SetPreviewInput(modeltest::kFill0), S_OK);
    EXPECT_TRUE(settle("stillDelete 0 0"));
    EXPECT_EQ(journal->lastOf("stillDelete 2"), "stillDelete 2 1"); // valid, not on air
    EXPECT_EQ(journal->lastOf("stillDelete 1"), "stillDelete 1 0"); // empty

    const QString png = queuetest::writePng(files.path(), "a.png");
    model->stillUrlsDropped(0, {QUrl::fromLocalFile(png)});
    ASSERT_EQ(stills.size(), 1);
    // "stillDelete 0 1" is already in the journal from the binding, so settle would pass at once.
    // Only the last line shows that the rule changed again.
    EXPECT_TRUE(waitUntil([&] { return journal->lastOf("stillDelete 0") == "stillDelete 0 1"; }));

    // The press cancels the upload; the still stays on the switcher.
    TransferResult result = Complete;
    // The result starts as Complete and is paired with a flag, so a handler that never ran cannot
    // be mistaken for a cancellation.
    bool ended = false;
    QObject::connect(stills[0].data(), &StillTransfer::complete, journal.get(),
                     [&](QSharedPointer<StillTransfer>, TransferResult r) { result = r, ended = true; });
    model->deleteStillPressed(0);
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(result, Cancelled);
    bool valid = false;
    EXPECT_EQ(bound->stills()->IsValid(0, &valid), S_OK);
    EXPECT_TRUE(valid);
    // With the upload gone, the still on preview is protected again.
    EXPECT_TRUE(waitUntil([&] { return journal->lastOf("stillDelete 0") == "stillDelete 0 0"; }));
}

TEST_F(PoolModel, AnotherClientsStillsLockDisablesEveryStillsDelete)
{
    bind();
    ASSERT_TRUE(settle("stillDelete 2 1"));
    // The simulator sends the lock status unasked, so the library sees the stills locked without
    // this program having requested it.
    bound->session.sim().SendAtom(sim::BuildLockStatus(0, true));
    EXPECT_TRUE(waitUntil([&] {
        return journal->lastOf("stillDelete 0") == "stillDelete 0 0" && journal->lastOf("stillDelete 2") == "stillDelete 2 0";
    }));
    bound->session.sim().SendAtom(sim::BuildLockStatus(0, false));
    EXPECT_TRUE(waitUntil([&] { return journal->lastOf("stillDelete 2") == "stillDelete 2 1"; }));

    // This program's own lock (a download holding it) leaves the rule as it is.
    ASSERT_TRUE(bound->fetchStill(2));
    EXPECT_TRUE(waitUntil([&] { return journal->lastOf("stillDelete 2") == "stillDelete 2 1"; }));
}

TEST_F(PoolModel, DeletePressesClearTheSlotOnTheSwitcher)
{
    bind();
    ASSERT_TRUE(settle("stillDelete 2 1"));
    model->deleteStillPressed(2);
    EXPECT_TRUE(settle("stillValid 2 0"));
    model->deleteClipAudioPressed(1);
    EXPECT_TRUE(settle("audioValid 1 0"));
    model->deleteClipPressed(1);
    EXPECT_TRUE(settle("clipValid 1 0"));
    // The frame count goes with the clip; the expected line ends in a space because its text is
    // empty.
    EXPECT_TRUE(waitUntil([&] { return journal->lastOf("clipFrames 1") == "clipFrames 1 "; }));
    model->deleteClipPressed(7); // outside the clips: ignored
    // Deletes go to the switcher directly: neither the three valid presses nor the ignored one
    // queued a transfer.
    EXPECT_TRUE(stills.isEmpty() && clips.isEmpty());
}

TEST_F(PoolModel, DropsBecomeUploads)
{
    // Without lock grants the uploads stay queued, so their indexes and file lists can be
    // inspected while no slot changes.
    sim::TransferAnswerOptions noLocks;
    noLocks.grantLocks = false;
    ASSERT_TRUE(sim::SetSimTransferOptions(bound->session.sim(), noLocks));
    bind();
    QList<QUrl> three;
    for (const char* n : {"x.png", "y.png", "z.png"})
        three << QUrl::fromLocalFile(queuetest::writePng(files.path(), n));
    model->stillUrlsDropped(3, three);
    // A still slot takes one picture: three files dropped make a single upload, of the first.
    ASSERT_EQ(stills.size(), 1);
    EXPECT_EQ(stills[0]->index(), 3u);
    EXPECT_EQ(stills[0]->fileUrl(), three[0]);
    model->stillUrlsDropped(3, {});
    EXPECT_EQ(stills.size(), 1);

    // A folder in name order, only its image files; a loose file after it.
    QDir(files.path()).mkdir("seq");
    const QString seq = files.path() + "/seq";
    // Every file gets PNG content, notes.txt included, so the choice must rest on the suffix, and
    // "JPG" must match despite its case.
    for (const char* n : {"b.png", "a.png", "notes.txt", "c.JPG"})
        queuetest::writePng(seq, n);
    model->clipUrlsDropped(0, {QUrl::fromLocalFile(seq), three[2]});
    ASSERT_EQ(clips.size(), 1);
    const QVector<QUrl> urls = clips[0]->fileUrls();
    // The folder expands in place to a, b, c, and z.png follows because it came after the folder
    // in the drop.
    EXPECT_EQ(urls, QVector<QUrl>({QUrl::fromLocalFile(seq + "/a.png"), QUrl::fromLocalFile(seq + "/b.png"),
                                   QUrl::fromLocalFile(seq + "/c.JPG"), three[2]}));
    EXPECT_TRUE(clips[0]->middleFirst());

    // No a.wav was written, so the upload is queued from the URL alone. The second file is dropped
    // along to show that the first one is used.
    model->audioUrlsDropped(1, {QUrl::fromLocalFile(files.path() + "/a.wav"), three[0]});
    ASSERT_EQ(clips.size(), 2);
    EXPECT_TRUE(clips[1]->isAudio());
    EXPECT_EQ(clips[1]->fileUrls().value(0), QUrl::fromLocalFile(files.path() + "/a.wav"));

    // Loose files make a clip in name order, whatever order the drag listed them in.
    model->clipUrlsDropped(1, {three[1], three[2], three[0]});
    ASSERT_EQ(clips.size(), 3);
    EXPECT_EQ(clips[2]->fileUrls(), QVector<QUrl>({three[0], three[1], three[2]}));
}

TEST_F(PoolModel, ASelectionLargerThanTheClipShowsPopupSixAndQueuesNothing)
{
    bind();
    COMPtr<IVynSwitcherClip> clip;
    ASSERT_EQ(bound->session.pool()->GetClip(0, clip.out()), S_OK);
    uint32_t max = 0;
    ASSERT_EQ(clip->GetMaxFrameCount(&max), S_OK);
    ASSERT_GT(max, 0u);
    QDir(files.path()).mkdir("many");
    // The loop runs to max inclusive, which writes max + 1 files, one more than the clip holds.
    // Names are padded to five digits (f00000.png) and pictures are 4 by 4 to keep the writing
    // quick.
    for (uint32_t i = 0; i <= max; ++i)
        queuetest::writePng(files.path() + "/many", QString("f%1.png").arg(i, 5, 10, QChar('0')), 4, 4);
    QString shown;
    QTimer closer;
    // The drop call does not return while the popup is open, so the timer has to be running
    // beforehand. It fires inside the popup's event loop, notes the title and rejects the dialog;
    // without it the test would hang.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (PopupDialog* d : PopupDialog::dialogs())
            if (d->isVisible()) {
                shown = d->title();
                d->reject();
            }
    });
    closer.start(10);
    model->clipUrlsDropped(0, {QUrl::fromLocalFile(files.path() + "/many")});
    closer.stop();
    // The title is expected to carry the maximum as the default locale writes it, group separators
    // included.
    EXPECT_TRUE(shown.contains(QLocale().toString(max))) << shown.toStdString();
    EXPECT_TRUE(clips.isEmpty());
}

TEST_F(PoolModel, ThumbnailsAreTheCachedFramesAndOnlyTheNewestIsDelivered)
{
    bind();
    QSignalSpy still(model.get(), &MediaPoolModel::stillPreviewChanged);
    QSignalSpy clip(model.get(), &MediaPoolModel::clipPreviewChanged);
    const modeltest::ThumbnailPictures logo = bound->storedPictures(0, 0);
    ASSERT_TRUE(logo.valid());
    ASSERT_TRUE(bound->fetchStill(0));
    ASSERT_TRUE(waitUntil([&] { return shows(still, 0, logo); }, 10000)) << [&] {
        std::string out;
        for (const auto& s : still)
            out += std::to_string(s[0].toInt()) + (s[1].value<QImage>().isNull() ? " null; " : " image; ");
        return out;
    }();

    // Two quick requests for one still: one result.
    still.clear();
    // Called by name through the meta-object, so a renamed method breaks this at run time, not at
    // compile time.
    QMetaObject::invokeMethod(model.get(), "updateStillPreview", Q_ARG(int, 0));
    QMetaObject::invokeMethod(model.get(), "updateStillPreview", Q_ARG(int, 0));
    QMetaObject::invokeMethod(model.get(), "updateStillPreview", Q_ARG(int, 2)); // a later one of another slot
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& s : still)
            if (s[0].toInt() == 2)
                return true;
        return false;
    }, 10000));
    // Results of different slots may come in either order, so slot 2's arrival alone does not mean
    // slot 0's is in. Two results in total are expected: one for slot 0 and one for slot 2.
    EXPECT_TRUE(waitUntil([&] { return still.size() >= 2; }));
    int zeros = 0;
    for (const auto& s : still)
        zeros += s[0].toInt() == 0;
    EXPECT_EQ(zeros, 1);

    // A clip's thumbnail comes with its middle frame.
    auto download = ClipTransfer::Download(1, true);
    ASSERT_TRUE(TransferQueue::GetInstance()->queue(download));
    // Clip 1 has frames 0, 1 and 2, so the middle one is frame 1.
    const modeltest::ThumbnailPictures middle = bound->storedPictures(2, 1);
    ASSERT_TRUE(middle.valid());
    EXPECT_TRUE(waitUntil([&] { return shows(clip, 1, middle); }, 20000));

    // A rebinding drops the requests still running.
    still.clear();
    QMetaObject::invokeMethod(model.get(), "updateStillPreview", Q_ARG(int, 0));
    model->setInterface(nullptr);
    // Passes only when the full 300 ms go by with no picture; unbinding counts as a rebinding
    // here.
    EXPECT_FALSE(waitUntil([&] { return !still.isEmpty(); }, 300));
}

// Thumbnails are read on the cache's own pool, which the cache drains before it goes: they come
// while Qt's global pool is busy with other work.
TEST_F(PoolModel, AThumbnailComesWhileQtsGlobalPoolIsBusy)
{
    bind();
    QSignalSpy still(model.get(), &MediaPoolModel::stillPreviewChanged);
    const modeltest::ThumbnailPictures logo = bound->storedPictures(0, 0);
    ASSERT_TRUE(logo.valid());
    // Fetches the frame before the global pool is held, so the request below depends only on
    // reading the cache.
    ASSERT_TRUE(bound->fetchStill(0));
    ASSERT_TRUE(waitUntil([&] { return shows(still, 0, logo); }, 10000));
    modeltest::GlobalPoolHeld busy;
    ASSERT_TRUE(busy.held());
    // Cleared so that the match below must come from the new request and not from the picture
    // already delivered.
    still.clear();
    QMetaObject::invokeMethod(model.get(), "updateStillPreview", Q_ARG(int, 0));
    EXPECT_TRUE(waitUntil([&] { return shows(still, 0, logo); }, 10000));
}

TEST_F(PoolModel, AFailedClipUploadClearsTheThumbnail)
{
    // Both spies are connected before the binding so they catch its own thumbnails, which are
    // waited for and then cleared. A null picture seen later therefore belongs to the failed
    // upload.
    QSignalSpy clip(model.get(), &MediaPoolModel::clipPreviewChanged);
    QSignalSpy progress(model.get(), &MediaPoolModel::clipProgressChanged);
    bind();
    // The binding's own thumbnails of both clips come first.
    QImage picture;
    ASSERT_TRUE(waitUntil([&] { return newestFor(clip, 0, &picture) && newestFor(clip, 1, &picture); }));
    clip.clear();
    // The suffix gets the file accepted as a picture, so the upload is queued and fails only
    // afterwards.
    const QString broken = queuetest::writeBytes(files.path(), "broken.png", "not a picture");
    model->clipUrlsDropped(1, {QUrl::fromLocalFile(broken)});
    ASSERT_EQ(clips.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !progress.isEmpty() && progress.last()[1].toDouble() == -1.0; }, 20000));
    // Read without another wait: the cleared thumbnail must have been emitted by the time progress
    // -1 is seen.
    ASSERT_TRUE(newestFor(clip, 1, &picture));
    EXPECT_TRUE(picture.isNull());
}

TEST_F(PoolModel, TransferEndsSetProgressAndTheAudioThumbnail)
{
    bind();
    // A cancelled download of a valid still leaves an empty circle; a failed one hides it.
    sim::TransferAnswerOptions noLocks;
    noLocks.grantLocks = false;
    ASSERT_TRUE(sim::SetSimTransferOptions(bound->session.sim(), noLocks));
    auto cancelled = StillTransfer::Download(2);
    ASSERT_TRUE(TransferQueue::GetInstance()->queue(cancelled));
    EXPECT_TRUE(settle("stillProgress 2 0"));
    // Queueing and cancelling both report 0, so the journal is emptied to make the next match come
    // from the cancel.
    journal->lines.clear();
    TransferQueue::GetInstance()->cancel(cancelled);
    EXPECT_TRUE(settle("stillProgress 2 0"));

    sim::TransferAnswerOptions failing;
    failing.errorCode = 2;
    ASSERT_TRUE(sim::SetSimTransferOptions(bound->session.sim(), failing));
    journal->lines.clear();
    ASSERT_TRUE(TransferQueue::GetInstance()->queue(StillTransfer::Download(0)));
    EXPECT_TRUE(settle("stillProgress 0 -1"));

    // A completed audio download shows the audio thumbnail.
    ASSERT_TRUE(sim::SetSimTransferOptions(bound->session.sim(), sim::TransferAnswerOptions()));
    QSignalSpy audio(model.get(), &MediaPoolModel::audioPreviewChanged);
    ASSERT_TRUE(TransferQueue::GetInstance()->queue(ClipTransfer::DownloadAudio(1)));
    ASSERT_TRUE(waitUntil([&] { return !audio.isEmpty(); }, 20000));
    EXPECT_EQ(audio.last()[0].toInt(), 1);
    // The audio thumbnail is a fixed picture, not one drawn from the downloaded sound, so it can
    // be compared whole.
    EXPECT_EQ(audio.last()[1].value<QImage>(), QImage(MediaPixmaps::audioPreview()));
}
