// The capture palette, its displays and the Capture Setup dialog, offscreen against the simulated
// capture card: pages by driver and device state, the lock and record buttons through the
// capture states, warnings, the dialog's device, format, quality and file controls with Cancel
// and Select, the popups of refused recordings, an unplug at each point of a recording, and a
// video mode change during one; with two cards, Cancel in every mode either lacks, the chosen card
// unplugged and plugged back, and the open dialog following the mode and the cards; takes that do
// not start (DVCPRO HD from pictures it cannot be written from, a file that cannot be opened), that
// the disk fills under, or whose file or folder goes away while written. A picture of the palette
// and the dialog is kept beside the test.
#include "CaptureSimSupport.h"
#include "SavedPicture.h"
#include "TestFolder.h"
#include "UserNamespace.h"

#include "CaptureDiskSpaceMonitor.h"
#include "CaptureSetupDialog.h"
#include "MediaLibWorker.h"
#include "SidebarCaptureDisplays.h"
#include "SidebarWidgetCapture.h"

#include "PopupDialog.h"
#include "Settings.h"
#include "SidebarControls.h"
#include "SidebarLabels.h"
#include "SidebarValueControls.h"

#include "OwnProcess.h"
#include "QTMovieHeader.h"
#include "QTTakeJournal.h"
#include "TakeMender.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>

using namespace capturetest;
using testsupport::waitUntil;

namespace {

const uint32_t kHp29 = VynFourCC("Hp29");

// ---- displays

TEST(CaptureDisplays, LevelBarRepaintsOnlyOnChange)
{
    SidebarWidgetCaptureVULevel bar;
    const int before = bar.repaints();
    bar.setLevel(0);
    EXPECT_EQ(bar.repaints(), before);
    bar.setLevel(120);
    bar.setLevel(120);
    EXPECT_EQ(bar.repaints(), before + 1);
    bar.setLevel(std::nan(""));
    bar.setLevel(std::nan(""));
    EXPECT_EQ(bar.repaints(), before + 3);
    // 120 fills the meter and lights the clip indicator; -5 leaves it empty.
    bar.setLevel(120);
    QImage full = bar.grab().toImage();
    bar.setLevel(-5);
    QImage empty = bar.grab().toImage();
    EXPECT_NE(full.pixel(100, 3), empty.pixel(100, 3));
    EXPECT_NE(full.pixel(bar.width() - 3, 3), empty.pixel(bar.width() - 3, 3));
    bar.setLevel(0);
    EXPECT_EQ(bar.grab().toImage(), empty);
}

TEST(CaptureDisplays, TimeCodeFrame)
{
    SidebarWidgetCaptureTimeCode tc;
    tc.setText("00:00:01;02");
    const QImage plain = tc.grab().toImage();
    tc.setBorder(true);
    const QImage framed = tc.grab().toImage();
    EXPECT_NE(plain.pixel(1, 18), framed.pixel(1, 18));
    EXPECT_GT(qRed(framed.pixel(1, 18)), qGreen(framed.pixel(1, 18)));
}

TEST(CaptureDisplays, WarningsRotateFadeAndLeave)
{
    using M = SidebarWidgetCaptureAnimatedMessages;
    M strip(nullptr, {"first", "second"});
    strip.resize(304, 20);
    strip.hideMessage(1); // not shown: nothing
    EXPECT_TRUE(strip.activeMessages().isEmpty());
    strip.showMessage(5); // outside the list
    EXPECT_TRUE(strip.activeMessages().isEmpty());

    // One message alone fades in and then stays.
    strip.showMessage(0);
    EXPECT_EQ(strip.currentMessageIndex(), 0);
    ASSERT_TRUE(waitUntil(
        [&] { return strip.animation()->state() == QAbstractAnimation::Paused && strip.fade() == 1.0; }, 6000));
    testsupport::settle(100);
    EXPECT_DOUBLE_EQ(strip.fade(), 1.0);
    EXPECT_EQ(strip.currentMessageIndex(), 0);

    // A second one makes the strip alternate.
    strip.showMessage(1);
    EXPECT_EQ(strip.activeMessages(), (QList<int>{0, 1}));
    ASSERT_TRUE(waitUntil([&] { return strip.currentMessageIndex() == 1; }, 6000));
    ASSERT_TRUE(waitUntil([&] { return strip.currentMessageIndex() == 0; }, 6000));

    // Hiding the current one jumps to its fade-out; showing it again cancels the removal.
    strip.hideMessage(0);
    EXPECT_TRUE(strip.removalPending());
    EXPECT_GE(strip.animation()->currentLoopTime(), M::kFadeMs + M::kShownMs);
    strip.showMessage(0);
    EXPECT_FALSE(strip.removalPending());
    EXPECT_EQ(strip.activeMessages(), (QList<int>{0, 1}));
    strip.hideMessage(1); // queued, not current: leaves at once
    EXPECT_EQ(strip.activeMessages(), (QList<int>{0}));
    strip.hideAllMessages();
    ASSERT_TRUE(waitUntil([&] { return strip.currentMessageIndex() == -1; }, 3000));
    EXPECT_EQ(strip.animation()->state(), QAbstractAnimation::Stopped);
    EXPECT_TRUE(strip.activeMessages().isEmpty());
}

// ---- palette and dialog on the simulated card

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim = simCard();
        ASSERT_NE(sim, nullptr);
        sim->reset();
        MediaLib::setDeviceSleeper([](int) {});
        Settings::getInstance()->clear();
        ASSERT_TRUE(dir.isValid());
        // The case's own process (OwnProcess.h) starts the case again and ends without its clean-up.
        if (!GTEST_FLAG_GET(internal_run_death_test).empty())
            dir.remove();
    }
    void TearDown() override
    {
        palette.reset();
        controller.reset();
        MediaLib::setDeviceSleeper(nullptr);
        if (sim)
            sim->reset();
        Settings::getInstance()->clear();
    }
    void open(std::vector<uint32_t> modes = {kHp29, VynFourCC("Hi59")}, int64_t persistentId = 0)
    {
        card = addCard(sim, "Sim Card A", modes, persistentId);
        ASSERT_TRUE(sim->waitIdle(5000));
        controller = std::make_unique<MediaLibController>(nullptr);
        controller->changeCaptureVideoMode(VynFourCC("10p7"));
        controller->setCaptureFolder(dir.path());
        controller->setCaptureProjectName("Show");
        palette = std::make_unique<SidebarWidgetCapture>();
        palette->connectToModel(controller.get());
        palette->show();
    }
    // After an unplug during a recording: back to Idle, the lock button off, the controls kept
    // (the second card), and the warning up.
    void expectTheDeviceLost()
    {
        ASSERT_NO_FATAL_FAILURE(expectTheCaptureStopped());
        ASSERT_NO_FATAL_FAILURE(expectTheWarning());
    }
    void expectTheCaptureStopped()
    {
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }, 30000))
            << "state " << int(controller->mediaLibState());
        EXPECT_FALSE(palette->lockButton()->isEnabled());
        EXPECT_EQ(palette->pages()->currentIndex(), 0);
    }
    void expectTheWarning()
    {
        EXPECT_FALSE(palette->lastInterruption().isEmpty());
        EXPECT_EQ(palette->messages()->currentMessageIndex(), SidebarWidgetCapture::kDeviceLostMessage);
        EXPECT_TRUE(waitUntil([&] { return palette->messages()->fade() == 1.0; }, 5000)) << "the warning shows";
    }
    // Fills the setup dialog and shows it, as its button does (not modally).
    CaptureSetupDialog* showDialog()
    {
        CaptureSetupDialog* d = palette->setupDialog();
        d->populate();
        d->show();
        return d;
    }
    QString showFile() const { return QDir::toNativeSeparators(dir.filePath("Show.mov")); }
    // Captures and records on the simulated card until at least 10 frames are in the take.
    void recordTenFrames(int simCard)
    {
        ASSERT_TRUE(waitUntil([&] { return palette->lockButton()->isEnabled(); }));
        const bool usable = controller->getSelectedDeviceCanBeUsed();
        controller->setCaptureEnabled(true);
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }))
            << "state " << int(controller->mediaLibState()) << ", the device usable as the lock was lit: " << usable
            << ", now: " << controller->getSelectedDeviceCanBeUsed();
        palette->record();
        ASSERT_EQ(sim->deliverCardMedia(simCard, 0, 5, 0, 0, 1 << 30, 0, 10000), 5) << "the card's input takes frames";
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }));
        ASSERT_EQ(sim->deliverCardMedia(simCard, 5, 10, 0, 0, 1 << 30, 0, 10000), 10);
        ASSERT_TRUE(waitUntil([&] { return controller->frameCounter() >= 10; })) << controller->frameCounter();
    }
    int deliver(int64_t first, int count) { return sim->deliverCardMedia(card, first, count, 0, 0, 1 << 30, 0, 10000); }
    // Leaves the take of `file` (in the capture folder) as the program's death during it leaves
    // it: ten frames recorded and 60 more delivered, the file and its journal copied, the take then
    // ended by REC and the copies put back under their names (the file at `fileTo` where given).
    void leaveAKilledTake(const QString& file, const QString& fileTo = {})
    {
        const QString journal = QFileInfo(file).dir().filePath("." + QFileInfo(file).fileName() + ".journal");
        ASSERT_NO_FATAL_FAILURE(recordTenFrames(card));
        ASSERT_EQ(deliver(15, 60), 60);
        ASSERT_TRUE(QFile::copy(journal, dir.filePath("cut.journal")));
        ASSERT_TRUE(QFile::copy(file, dir.filePath("cut.mov")));
        palette->record();
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 15000));
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::rename(dir.filePath("cut.journal"), journal));
        ASSERT_TRUE(QFile::rename(dir.filePath("cut.mov"), fileTo.isEmpty() ? file : fileTo));
    }
    // A click on REC for a take that is refused: behind the popup (modal, waiting for the operator)
    // the button is dark and the strip says `brief`; then the capture goes on, the button dark and
    // the note up.
    void expectRefusedWithNote(PopupLog& popups, int popup, const char* brief)
    {
        bool litBehindPopup = true;
        QString saidBehindPopup;
        MediaLibController::setPopupHandler([&](int id) {
            popups.ids.push_back(id);
            litBehindPopup = palette->recordButton()->isChecked();
            saidBehindPopup = palette->messages()->messageText(SidebarWidgetCapture::kNotStartedMessage);
        });
        QTest::mouseClick(palette->recordButton(), Qt::LeftButton);
        MediaLibController::setPopupHandler([&popups](int id) { popups.ids.push_back(id); });
        ASSERT_FALSE(popups.ids.empty());
        EXPECT_EQ(popups.ids.back(), popup);
        EXPECT_FALSE(litBehindPopup);
        EXPECT_EQ(saidBehindPopup, brief);
        testsupport::settle(150);
        EXPECT_EQ(controller->mediaLibState(), Capturing);
        EXPECT_FALSE(palette->recordButton()->isChecked());
        EXPECT_EQ(palette->messages()->currentMessageIndex(), SidebarWidgetCapture::kNotStartedMessage);
    }
    // A note of the dialog with that text is shown.
    static bool noteShown(QWidget* dialog, const QString& text)
    {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisibleTo(dialog) && label->text() == text)
                return true;
        return false;
    }
    // Frames from `first` on, one at a time, until the capture has stopped.
    void untilIdle(int64_t first)
    {
        for (int i = 0; i < 20 && controller->mediaLibState() != Idle; ++i) {
            deliver(first + i, 1);
            waitUntil([&] { return controller->mediaLibState() == Idle; }, 100);
        }
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }, 30000))
            << "state " << int(controller->mediaLibState());
    }
    // Frames from `first` on, one at a time, until a take has ended by itself or been stopped and
    // the capture goes on; the next frame's number.
    int64_t framesUntilCapturing(int64_t first, int limit)
    {
        int64_t next = first;
        for (; next < first + limit && controller->mediaLibState() != Capturing; ++next) {
            deliver(next, 1);
            waitUntil([&] { return controller->mediaLibState() == Capturing; }, 20);
        }
        return next;
    }
    void keep(QWidget* w, const char* name)
    {
        EXPECT_TRUE(testsupport::savedPicture(w->grab().toImage(), shots.filePath(QString::fromUtf8(name) + ".png")));
    }

    const testsupport::TestFolder shots;
    const SimDriverControl* sim = nullptr;
    QTemporaryDir dir;
    std::unique_ptr<MediaLibController> controller;
    std::unique_ptr<SidebarWidgetCapture> palette;
    int card = 0;
};

TEST_F(PaletteTest, LockAndRecordButtonsFollowTheCaptureStates)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(palette->pages()->currentIndex(), 0);
    ASSERT_TRUE(waitUntil([&] { return palette->lockButton()->isEnabled(); }));
    EXPECT_FALSE(palette->recordButton()->isEnabled());

    QTest::mousePress(palette->lockButton(), Qt::LeftButton);
    EXPECT_TRUE(palette->lockButton()->isChecked()) << "the button shows the wish at once";
    QTest::mouseRelease(palette->lockButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    EXPECT_TRUE(palette->recordButton()->isEnabled());
    EXPECT_TRUE(palette->setupButton()->isEnabled());

    QTest::mouseClick(palette->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == RecordStarting; }));
    // Lit once the take's file is open and frames go to it, not before.
    EXPECT_FALSE(palette->recordButton()->isChecked());
    EXPECT_FALSE(palette->setupButton()->isEnabled());
    // A press while RecordStarting asks to stop, which the worker ignores.
    QTest::mouseClick(palette->recordButton(), Qt::LeftButton);
    EXPECT_FALSE(palette->recordButton()->isChecked());
    ASSERT_EQ(deliver(0, 40), 40);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }));
    EXPECT_TRUE(palette->recordButton()->isChecked());
    ASSERT_TRUE(waitUntil([&] { return palette->timeCode()->text().startsWith("00:00:0"); }));
    QMetaObject::invokeMethod(controller.get(), "frameDropped");
    EXPECT_TRUE(palette->timeCode()->border());
    EXPECT_EQ(palette->messages()->currentMessageIndex(), 0);
    keep(palette.get(), "capture_palette_recording");

    QTest::mouseClick(palette->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == RecordStopping; }));
    for (int i = 0; i < 20 && controller->mediaLibState() != Capturing; ++i) {
        deliver(40 + i, 1);
        waitUntil([&] { return controller->mediaLibState() == Capturing; }, 100);
    }
    // The frames are in; the worker may still be ending the take.
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    EXPECT_FALSE(palette->recordButton()->isChecked());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Show.mov")));

    QTest::mousePress(palette->lockButton(), Qt::LeftButton);
    QTest::mouseRelease(palette->lockButton(), Qt::LeftButton);
    EXPECT_FALSE(palette->lockButton()->isChecked());
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }));
    EXPECT_FALSE(palette->lockButton()->isChecked());
    EXPECT_TRUE(palette->timeCode()->text().isEmpty());
    EXPECT_FALSE(palette->timeCode()->border());
}

TEST_F(PaletteTest, RefusedRecordingsShowTheirPopups)
{
    ASSERT_NO_FATAL_FAILURE(open());
    PopupLog popups;
    controller->setCaptureEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    controller->setCaptureProjectName("");
    palette->record();
    EXPECT_EQ(popups.ids, (std::vector<int>{PopupDialog::CannotWriteCaptureFile}));
    controller->setCaptureProjectName("Show");
    controller->diskSpaceMonitor()->setFreeSpaceQuery([](const QString&, unsigned long long& b) {
        b = 10;
        return true;
    });
    ASSERT_NO_FATAL_FAILURE(
        expectRefusedWithNote(popups, PopupDialog::CaptureAborting, "Not started: disk almost full"));
    EXPECT_EQ(palette->lastInterruption(),
              QStringLiteral("The disk of %1 has room for less than 30 seconds of recording; the take was not started.")
                  .arg(QDir::toNativeSeparators(dir.path())));
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.mov"}).isEmpty()) << "no file";
}

TEST_F(PaletteTest, UnpluggingDuringARecordingSaysWhy)
{
    // A second card keeps the controls page up.
    addCard(sim, "Sim Card B", {kHp29});
    ASSERT_NO_FATAL_FAILURE(open());
    controller->setCaptureEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    palette->record();
    ASSERT_EQ(deliver(0, 5), 5);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }));
    long selected = 0;
    ASSERT_TRUE(controller->getSelectedDevice(selected));
    ASSERT_TRUE(sim->removeDevice(card));
    ASSERT_NO_FATAL_FAILURE(expectTheDeviceLost());
    keep(palette.get(), "capture_palette_device_lost");
}

// A change of the switcher's video mode during a recording stops the capture: once stopped, the
// strip says why and names the recording, whose path the tooltip gives; the next capture takes
// the warning away, and a change while only capturing says the input stopped. The take the
// operator had already ended is not named.
TEST_F(PaletteTest, AVideoModeChangeSaysWhyTheCaptureStoppedAndNamesTheRecording)
{
    ASSERT_NO_FATAL_FAILURE(open({kHp29, VynFourCC("Hi59"), VynFourCC("Hp50")}));
    SidebarWidgetCaptureAnimatedMessages* strip = palette->messages();
    const int mode = SidebarWidgetCapture::kModeChangeMessage;
    auto shown = [&](const QString& text) {
        return waitUntil([&] { return strip->currentMessageIndex() == mode && strip->fade() == 1.0; }, 5000) &&
               strip->messageText(mode) == text;
    };
    auto lock = [&] {
        EXPECT_TRUE(waitUntil([&] { return palette->lockButton()->isEnabled(); }));
        QTest::mousePress(palette->lockButton(), Qt::LeftButton);
        QTest::mouseRelease(palette->lockButton(), Qt::LeftButton);
    };
    const QString path = QDir::toNativeSeparators(dir.filePath("Show.mov"));

    lock();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    palette->record();
    ASSERT_EQ(deliver(0, 5), 5);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }));
    controller->changeCaptureVideoMode(VynFourCC("10p0"));
    // The take ends with the card's next frames, as the card goes on sending them.
    ASSERT_NO_FATAL_FAILURE(untilIdle(5));
    EXPECT_TRUE(shown("Mode change stopped Show.mov")) << strip->messageText(mode).toStdString();
    EXPECT_EQ(palette->lastInterruption(),
              QStringLiteral("The switcher's video mode changed, which stopped the recording to %1.").arg(path));
    EXPECT_EQ(strip->toolTip(), palette->lastInterruption());
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_FALSE(palette->lockButton()->isChecked());
    EXPECT_TRUE(waitUntil([&] { return palette->lockButton()->isEnabled(); })) << "the new mode can be captured";
    keep(palette.get(), "capture_palette_mode_change");

    // The next capture takes the warning away; a change while it only captures stopped the input.
    lock();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    EXPECT_TRUE(palette->lastInterruption().isEmpty());
    EXPECT_TRUE(strip->toolTip().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return strip->currentMessageIndex() == -1; }, 5000));
    controller->changeCaptureVideoMode(VynFourCC("10p7"));
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }, 30000));
    EXPECT_TRUE(shown("Mode change stopped the input")) << strip->messageText(mode).toStdString();
    EXPECT_EQ(palette->lastInterruption(), "The switcher's video mode changed, which stopped the input.");

    // A take the operator ended, its end still being written when the mode changes: no file named.
    lock();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    palette->record();
    ASSERT_EQ(deliver(10, 5), 5);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }));
    controller->stopRecord();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == RecordStopping; }));
    controller->changeCaptureVideoMode(VynFourCC("10p0"));
    ASSERT_NO_FATAL_FAILURE(untilIdle(15));
    EXPECT_TRUE(shown("Mode change stopped the capture")) << strip->messageText(mode).toStdString();

    // Stopped by the operator: no warning comes back.
    lock();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    lock();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }));
    EXPECT_TRUE(waitUntil([&] { return strip->currentMessageIndex() == -1; }, 5000));
    EXPECT_TRUE(palette->lastInterruption().isEmpty());
}

// The controller looks at the card's state every 200 ms: in these the card is taken, records and
// is unplugged between two looks, at each point of a recording. No timer runs until it is gone;
// the worker is stepped by hand and only queued signals are delivered.
struct UnplugPoint {
    const char* name;
    MediaLibState state;   // the worker's state at the unplug
    bool recordAsked;      // the recording was asked for and not yet started
    bool saysWhy;          // the device-lost warning follows
};

void PrintTo(const UnplugPoint& p, std::ostream* os) { *os << p.name; }

class UnplugBeforeTheFirstLook : public PaletteTest, public ::testing::WithParamInterface<UnplugPoint> {};

TEST_P(UnplugBeforeTheFirstLook, TheCaptureStopsAndSaysWhy)
{
    const UnplugPoint& at = GetParam();
    addCard(sim, "Sim Card B", {kHp29});
    ASSERT_NO_FATAL_FAILURE(open());
    MediaLibWorker* worker = controller->worker();
    auto stepTo = [&](MediaLibState wanted) {
        return testsupport::waitOffTheLoop([&] {
            QCoreApplication::sendPostedEvents();
            QMetaObject::invokeMethod(worker, "tick");
            return worker->state() == wanted;
        });
    };
    controller->setCaptureEnabled(true);
    ASSERT_TRUE(stepTo(Capturing));
    palette->record();
    ASSERT_EQ(worker->requestedState(), Recording);
    if (!at.recordAsked)
        ASSERT_TRUE(stepTo(RecordStarting));
    if (at.state >= Recording) {
        ASSERT_EQ(deliver(0, 5), 5);
        ASSERT_TRUE(stepTo(Recording));
    }
    if (at.state == RecordStopping) {
        controller->stopRecord();
        ASSERT_TRUE(stepTo(RecordStopping));
    }
    ASSERT_EQ(worker->state(), at.state);
    ASSERT_TRUE(sim->removeDevice(card));
    ASSERT_TRUE(sim->waitIdle(5000));
    ASSERT_NO_FATAL_FAILURE(expectTheCaptureStopped());
    if (at.saysWhy)
        ASSERT_NO_FATAL_FAILURE(expectTheWarning());
}

INSTANTIATE_TEST_SUITE_P(PaletteTest, UnplugBeforeTheFirstLook,
                         ::testing::Values(UnplugPoint{"RecordAsked", Capturing, true, true},
                                           UnplugPoint{"RecordStarting", RecordStarting, false, true},
                                           UnplugPoint{"Recording", Recording, false, true},
                                           // The operator ended the take: no warning is promised.
                                           UnplugPoint{"RecordStopping", RecordStopping, false, false}),
                         [](const ::testing::TestParamInfo<UnplugPoint>& p) { return std::string(p.param.name); });

TEST_F(PaletteTest, TheSetupDialogOperatesTheControllerAndCancelPutsItBack)
{
    addCard(sim, "Sim Card B", {VynFourCC("Hp50")}); // no mode for 1080p29.97: shown disabled
    ASSERT_NO_FATAL_FAILURE(open());
    PopupLog popups;
    CaptureSetupDialog* dialog = palette->setupDialog();
    ASSERT_NE(dialog, nullptr);
    controller->setCaptureEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    dialog->populate();
    dialog->show();
    EXPECT_TRUE(dialog->resumeCapture());
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; })) << "no capture while the dialog is open";

    SidebarWidgetComboBox* devices = dialog->deviceBox();
    ASSERT_EQ(devices->count(), 2);
    EXPECT_EQ(devices->itemText(0), "Sim Card A");
    EXPECT_EQ(devices->currentIndex(), 0);
    EXPECT_EQ(dialog->formatBox()->count(), 10) << "1080p29.97 has DVCPRO HD";
    EXPECT_EQ(dialog->formatBox()->currentText(), "QuickTime Uncompressed 8-bit YUV");
    EXPECT_FALSE(dialog->qualitySlider()->isEnabled()) << "a card has no quality range";
    EXPECT_EQ(dialog->fileField()->text(), QDir::toNativeSeparators(dir.filePath("Show.mov")));
    keep(dialog, "capture_setup_dialog");

    // The disabled card cannot be chosen: the box goes back.
    QMetaObject::invokeMethod(dialog, "onDeviceSelected", Q_ARG(int, 1));
    EXPECT_EQ(devices->currentIndex(), 0);
    // A format and a typed name with an extension.
    QMetaObject::invokeMethod(dialog, "onFormatSelected", Q_ARG(int, 9));
    EXPECT_EQ(controller->getCaptureFormatIndex(), 9);
    EXPECT_EQ(dialog->fileField()->text(), QDir::toNativeSeparators(dir.filePath("Show"))) << "DPX keeps the bare name";
    QMetaObject::invokeMethod(dialog, "onFormatSelected", Q_ARG(int, 4));
    dialog->fileField()->setText(dir.filePath("Other.mov"));
    QMetaObject::invokeMethod(dialog, "fileNameChanged");
    EXPECT_EQ(controller->getCaptureProjectName(), "Other");
    EXPECT_EQ(dialog->fileField()->text(), QDir::toNativeSeparators(dir.filePath("Other.mov")));

    // Cancel puts the controller back and starts the capture again.
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(controller->getCaptureFormatIndex(), 0);
    EXPECT_EQ(controller->getCaptureProjectName(), "Show");
    EXPECT_EQ(controller->getCaptureFolder(), QDir::toNativeSeparators(dir.path()));
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));

    // Select with an unusable folder stays open behind popup 1; then a good one stores the settings.
    dialog->populate();
    dialog->show();
    dialog->fileField()->setText(dir.filePath("missing/folder/Take.mov"));
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
    EXPECT_EQ(popups.ids, (std::vector<int>{PopupDialog::CannotWriteCaptureFile}));
    EXPECT_TRUE(dialog->isVisible());
    dialog->fileField()->setText(dir.filePath("Take.mov"));
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Settings::getInstance()->value("captureProjectName").toString(), "Take");
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; })) << "Select resumes the capture";
    controller->setCaptureEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }));
}

// A video mode the card lacks, the dialog closed there by each button twice, then back to a mode
// it has: the card, the format (by name) and the file stay, the settings too, and the next take is
// written where they say.
class ModeTheCardLacks : public PaletteTest, public ::testing::WithParamInterface<int> {};

TEST_P(ModeTheCardLacks, TheSetupKeepsCardFormatAndFile)
{
    ASSERT_NO_FATAL_FAILURE(open());
    PopupLog popups;
    const QString path = showFile();
    CaptureSetupDialog* dialog = showDialog();
    QMetaObject::invokeMethod(dialog, "onFormatSelected", Q_ARG(int, 4));
    const QString format = dialog->formatBox()->currentText();
    ASSERT_EQ(format, "QuickTime ProRes 422");
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
    ASSERT_FALSE(dialog->isVisible());
    ASSERT_EQ(Settings::getInstance()->value("captureFormatIndex").toInt(), 4);
    auto expectKept = [&] {
        EXPECT_EQ(controller->getCaptureFolder(), dir.path());
        EXPECT_EQ(controller->getCaptureProjectName(), "Show");
        EXPECT_EQ(controller->getCaptureFileName(), path);
        EXPECT_EQ(controller->getCaptureFormatName(), format);
        EXPECT_EQ(Settings::getInstance()->value("captureFormatIndex").toInt(), 4);
        EXPECT_EQ(Settings::getInstance()->value("captureProjectName").toString(), "Show");
        EXPECT_TRUE(popups.ids.empty());
    };

    controller->changeCaptureVideoMode(VynFourCC("10p0")); // 1080p50: not on the card
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        showDialog();
        EXPECT_EQ(dialog->deviceBox()->currentText(), "Sim Card A");
        EXPECT_EQ(dialog->formatBox()->currentText(), format);
        EXPECT_EQ(dialog->fileField()->text(), path);
        EXPECT_FALSE(dialog->formatBox()->isEnabled());
        EXPECT_FALSE(dialog->fileField()->isEnabled());
        EXPECT_TRUE(dialog->modeNote()->isVisibleTo(dialog));
        EXPECT_EQ(dialog->modeNote()->text(), "Sim Card A has no 1080p50 mode.");
        if (round == 0)
            keep(dialog, "capture_setup_dialog_missing_mode");
        QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, GetParam()));
        EXPECT_FALSE(dialog->isVisible());
        expectKept();
    }

    controller->changeCaptureVideoMode(VynFourCC("10p7"));
    expectKept();
    showDialog();
    EXPECT_EQ(dialog->deviceBox()->currentText(), "Sim Card A");
    EXPECT_EQ(dialog->formatBox()->currentText(), format);
    EXPECT_EQ(dialog->fileField()->text(), path);
    EXPECT_TRUE(dialog->fileField()->isEnabled());
    EXPECT_FALSE(dialog->modeNote()->isVisibleTo(dialog));
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));

    // The next take: ProRes in the kept file.
    ASSERT_TRUE(waitUntil([&] { return palette->lockButton()->isEnabled(); }));
    controller->setCaptureEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    palette->record();
    ASSERT_EQ(deliver(0, 5), 5);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }));
    controller->setCaptureEnabled(false);
    ASSERT_NO_FATAL_FAILURE(untilIdle(5));
    EXPECT_TRUE(popups.ids.empty());
    const QJsonObject video = streamOf(probeStreams(path), "video");
    EXPECT_EQ(video.value("codec_name").toString(), "prores");
    EXPECT_GT(video.value("nb_read_frames").toString().toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(PaletteTest, ModeTheCardLacks, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param == 1 ? "Cancel" : "Select"; });

// A mode change while the dialog is open: the dialog follows it both ways, and Cancel then keeps
// the file.
TEST_F(PaletteTest, TheOpenDialogFollowsAModeChange)
{
    ASSERT_NO_FATAL_FAILURE(open());
    PopupLog popups;
    const QString path = showFile();
    CaptureSetupDialog* dialog = showDialog();
    EXPECT_FALSE(dialog->modeNote()->isVisibleTo(dialog));
    controller->changeCaptureVideoMode(VynFourCC("10p0"));
    EXPECT_TRUE(dialog->modeNote()->isVisibleTo(dialog));
    EXPECT_EQ(dialog->modeNote()->text(), "Sim Card A has no 1080p50 mode.");
    EXPECT_FALSE(dialog->fileField()->isEnabled());
    EXPECT_EQ(dialog->fileField()->text(), path);
    EXPECT_EQ(dialog->formatBox()->currentText(), "QuickTime Uncompressed 8-bit YUV");
    controller->changeCaptureVideoMode(VynFourCC("10p7"));
    EXPECT_FALSE(dialog->modeNote()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->fileField()->isEnabled());
    EXPECT_EQ(dialog->formatBox()->count(), 10);
    EXPECT_EQ(dialog->fileField()->text(), path);
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));
    EXPECT_EQ(controller->getCaptureFileName(), path);
    EXPECT_TRUE(popups.ids.empty());
}

// ---- the operator's card through Cancel, unplugging and mode changes

const char* const kCaptureKeys[] = {"captureDeviceName",  "captureIxorVideoMode", "captureQuality", "captureFolder",
                                    "captureProjectName", "captureFormatIndex",   "captureVideo",   "captureTimeLine"};

std::string storedCapture()
{
    QStringList values;
    for (const char* key : kCaptureKeys)
        values << QStringLiteral("%1=%2").arg(key, Settings::getInstance()->value(key).toString());
    return values.join(" | ").toStdString();
}

// Two cards of different modes and the streaming encoder: the dialog on each, and a take on the
// card the controller holds.
class TwoCardsTest : public PaletteTest {
protected:
    static constexpr int64_t kPersistentA = 0xA0A0A0;
    static constexpr int64_t kPersistentB = 0xB0B0B0;
    void SetUp() override
    {
        PaletteTest::SetUp();
        enc = simEncoder();
        ASSERT_NE(enc, nullptr);
        enc->reset();
    }
    void TearDown() override
    {
        PaletteTest::TearDown();
        if (enc)
            enc->reset();
    }
    // Sim Card A: 1080p25, 1080p29.97 and 1080i50; Sim Card B: 1080i50 and 1080i59.94.
    void openTwo(bool withEncoder = false)
    {
        cardB = addCard(sim, "Sim Card B", {VynFourCC("Hi50"), VynFourCC("Hi59")}, kPersistentB);
        if (withEncoder)
            addEncoder(enc);
        ASSERT_NO_FATAL_FAILURE(open({VynFourCC("Hp25"), kHp29, VynFourCC("Hi50")}, kPersistentA));
    }
    int simIdOf(const QString& name) const { return name == "Sim Card A" ? card : cardB; }
    // Quits and starts again (a new device layer looks for the cards), the switcher in `mode`.
    void restart(uint32_t mode = VynFourCC("10i0"))
    {
        palette.reset();
        controller.reset();
        ASSERT_TRUE(sim->waitIdle(5000));
        controller = std::make_unique<MediaLibController>(nullptr);
        controller->changeCaptureVideoMode(mode);
        palette = std::make_unique<SidebarWidgetCapture>();
        palette->connectToModel(controller.get());
        palette->show();
    }
    // The device id and the item of a device by its name.
    long idOf(const QString& name) const
    {
        std::vector<DeviceInfo> list;
        MediaLibController::getDeviceList(list);
        for (const DeviceInfo& d : list)
            if (QString::fromStdString(d.name) == name)
                return long(d.id);
        return -1;
    }
    // The chosen device's name, also of one not connected.
    QString selectedName() const
    {
        long id = -1;
        if (!controller->getSelectedDevice(id))
            return QString();
        std::vector<DeviceInfo> list;
        MediaLibController::getDeviceList(list);
        for (const DeviceInfo& d : list)
            if (long(d.id) == id)
                return QString::fromStdString(d.name);
        QString missing;
        return controller->getMissingDevice(missing) ? missing : QString();
    }
    // The controller's device, format, quality and file.
    std::string chosen() const
    {
        return QStringList{selectedName(), controller->getCaptureFormatName(),
                           QString::number(controller->getCaptureQuality()), controller->getCaptureFolder(),
                           controller->getCaptureProjectName()}
            .join(" | ")
            .toStdString();
    }
    static bool itemEnabled(QComboBox* box, const QString& text)
    {
        auto* model = qobject_cast<QStandardItemModel*>(box->model());
        const int i = box->findText(text);
        return model && i >= 0 && model->item(i)->isEnabled();
    }
    void pick(CaptureSetupDialog* dialog, const QString& name)
    {
        const int i = dialog->deviceBox()->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        QMetaObject::invokeMethod(dialog, "onDeviceSelected", Q_ARG(int, i));
    }
    void pickFormat(CaptureSetupDialog* dialog, const QString& name)
    {
        const int i = dialog->formatBox()->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        QMetaObject::invokeMethod(dialog, "onFormatSelected", Q_ARG(int, i));
    }
    // Chooses the card and ProRes 422 in 1080i50 (both cards have it) and stores them by Select.
    void choose(const QString& name)
    {
        controller->changeCaptureVideoMode(VynFourCC("10i0"));
        CaptureSetupDialog* dialog = showDialog();
        ASSERT_NO_FATAL_FAILURE(pick(dialog, name));
        ASSERT_NO_FATAL_FAILURE(pickFormat(dialog, "QuickTime ProRes 422"));
        QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
        ASSERT_FALSE(dialog->isVisible());
        ASSERT_EQ(selectedName(), name);
        ASSERT_EQ(Settings::getInstance()->value("captureDeviceName").toString(), name);
    }
    // A take of the frames delivered on the card's input (at least 10 once it records); the frames
    // ffprobe reads in the file.
    int take(int simCard, const QString& path)
    {
        recordTenFrames(simCard);
        if (::testing::Test::HasFatalFailure())
            return -1;
        controller->setCaptureEnabled(false);
        for (int i = 0; i < 20 && controller->mediaLibState() != Idle; ++i) {
            sim->deliverCardMedia(simCard, 15 + i, 1, 0, 0, 1 << 30, 0, 10000);
            waitUntil([&] { return controller->mediaLibState() == Idle; }, 100);
        }
        EXPECT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }, 30000));
        const QJsonObject video = streamOf(probeStreams(path), "video");
        EXPECT_EQ(video.value("codec_name").toString(), "prores");
        return video.value("nb_read_frames").toString().toInt();
    }

    const SimDriverControl* enc = nullptr;
    int cardB = 0;
};

// Cancel after one control changed, in a mode both cards have, in one the kept card lacks and in
// one the picked card lacks: the controller's choice and the settings are as before, the dialog
// shows the kept card again, and the next take (in a mode both have) comes from it.
struct CancelRow {
    const char* name;
    const char* kept;
    const char* picked; // the device picked first when the kept card cannot be used, or to change
    const char* mode;   // at opening
    enum Control { Card, Format, Quality, Folder, ProjectName } control;
};

void PrintTo(const CancelRow& r, std::ostream* os) { *os << r.name; }

class CancelPutsBack : public TwoCardsTest, public ::testing::WithParamInterface<CancelRow> {};

TEST_P(CancelPutsBack, TheChoiceTheSettingsAndTheNextTake)
{
    const CancelRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openTwo(row.control == CancelRow::Quality));
    PopupLog popups;
    const QString kept = row.kept, picked = row.picked;
    ASSERT_NO_FATAL_FAILURE(choose(kept));
    controller->changeCaptureVideoMode(codeOf(row.mode));
    const bool keptUsable = controller->getSelectedDeviceCanBeUsed();
    const std::string before = chosen();
    const std::string stored = storedCapture();

    CaptureSetupDialog* dialog = showDialog();
    EXPECT_EQ(dialog->deviceBox()->currentText(), kept);
    EXPECT_EQ(dialog->formatBox()->currentText(), "QuickTime ProRes 422");
    EXPECT_EQ(dialog->fileField()->text(), showFile());
    EXPECT_EQ(dialog->modeNote()->isVisibleTo(dialog), !keptUsable);
    // Without a usable card the operator first picks another (which may be refused).
    const bool pickFirst = row.control == CancelRow::Card || !keptUsable || row.control == CancelRow::Quality;
    if (pickFirst) {
        const bool refused = !itemEnabled(dialog->deviceBox(), picked);
        ASSERT_NO_FATAL_FAILURE(pick(dialog, picked));
        EXPECT_EQ(dialog->deviceBox()->currentText(), refused ? kept : picked);
        EXPECT_EQ(selectedName(), refused ? kept : picked);
    }
    switch (row.control) {
    case CancelRow::Card:
        break;
    case CancelRow::Format:
        ASSERT_NO_FATAL_FAILURE(pickFormat(dialog, "QuickTime Uncompressed 10-bit YUV"));
        EXPECT_NE(controller->getCaptureFormatName(), "QuickTime ProRes 422");
        break;
    case CancelRow::Quality:
        ASSERT_NO_FATAL_FAILURE(pickFormat(dialog, "720p50 high"));
        ASSERT_TRUE(dialog->qualitySlider()->isEnabled());
        dialog->qualitySlider()->setValue(10);
        EXPECT_EQ(controller->getCaptureQuality(), 10);
        break;
    case CancelRow::Folder:
        ASSERT_TRUE(testsupport::madeFolder(dir.path(), "elsewhere"));
        dialog->fileField()->setText(dir.filePath("elsewhere/Show.mov"));
        QMetaObject::invokeMethod(dialog, "fileNameChanged");
        EXPECT_EQ(controller->getCaptureFolder(), QDir::toNativeSeparators(dir.filePath("elsewhere")));
        break;
    case CancelRow::ProjectName:
        dialog->fileField()->setText(dir.filePath("Other.mov"));
        QMetaObject::invokeMethod(dialog, "fileNameChanged");
        EXPECT_EQ(controller->getCaptureProjectName(), "Other");
        break;
    }
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));
    ASSERT_FALSE(dialog->isVisible());

    EXPECT_EQ(selectedName(), kept);
    EXPECT_EQ(chosen(), before);
    EXPECT_EQ(controller->getSelectedDeviceCanBeUsed(), keptUsable);
    EXPECT_EQ(storedCapture(), stored);
    showDialog();
    EXPECT_EQ(dialog->deviceBox()->currentText(), kept) << "the dialog shows the kept card again";
    EXPECT_EQ(dialog->formatBox()->currentText(), "QuickTime ProRes 422");
    EXPECT_EQ(dialog->fileField()->text(), showFile());
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));

    controller->changeCaptureVideoMode(VynFourCC("10i0"));
    ASSERT_EQ(selectedName(), kept);
    EXPECT_GE(take(simIdOf(kept), showFile()), 10) << "the take is made on " << kept.toStdString();
    EXPECT_TRUE(popups.ids.empty());
}

INSTANTIATE_TEST_SUITE_P(
    TwoCardsTest, CancelPutsBack,
    ::testing::Values(
        // 1080i50: both cards.
        CancelRow{"BothHaveCard", "Sim Card A", "Sim Card B", "10i0", CancelRow::Card},
        CancelRow{"BothHaveFormat", "Sim Card A", "Sim Card B", "10i0", CancelRow::Format},
        CancelRow{"BothHaveFolder", "Sim Card A", "Sim Card B", "10i0", CancelRow::Folder},
        CancelRow{"BothHaveProjectName", "Sim Card A", "Sim Card B", "10i0", CancelRow::ProjectName},
        // 1080i59.94: card A lacks it, B is picked.
        CancelRow{"KeptALacksCard", "Sim Card A", "Sim Card B", "10i9", CancelRow::Card},
        CancelRow{"KeptALacksFormat", "Sim Card A", "Sim Card B", "10i9", CancelRow::Format},
        CancelRow{"KeptALacksFolder", "Sim Card A", "Sim Card B", "10i9", CancelRow::Folder},
        CancelRow{"KeptALacksProjectName", "Sim Card A", "Sim Card B", "10i9", CancelRow::ProjectName},
        CancelRow{"KeptALacksQuality", "Sim Card A", "IXOR Stream", "10i9", CancelRow::Quality},
        // 1080p25: card B lacks it, A is picked.
        CancelRow{"KeptBLacksCard", "Sim Card B", "Sim Card A", "10p5", CancelRow::Card},
        CancelRow{"KeptBLacksFormat", "Sim Card B", "Sim Card A", "10p5", CancelRow::Format},
        CancelRow{"KeptBLacksFolder", "Sim Card B", "Sim Card A", "10p5", CancelRow::Folder},
        CancelRow{"KeptBLacksProjectName", "Sim Card B", "Sim Card A", "10p5", CancelRow::ProjectName},
        // 1080p25 with card A kept: picking B, which lacks it, is refused.
        CancelRow{"PickedLacksCard", "Sim Card A", "Sim Card B", "10p5", CancelRow::Card},
        CancelRow{"PickedLacksFormat", "Sim Card A", "Sim Card B", "10p5", CancelRow::Format},
        CancelRow{"PickedLacksFolder", "Sim Card A", "Sim Card B", "10p5", CancelRow::Folder},
        CancelRow{"PickedLacksProjectName", "Sim Card A", "Sim Card B", "10p5", CancelRow::ProjectName}),
    [](const ::testing::TestParamInfo<CancelRow>& p) { return std::string(p.param.name); });

// The chosen card unplugged, idle or during a take: the palette names it, the dialog shows it
// missing with its format and file and offers the other card, Cancel and Select keep it; plugged
// back (the same card) it is the choice again, the open dialog following, and takes are made on it.
class UnpluggedCard : public TwoCardsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnpluggedCard, IsNamedKeptAndTakenAgainWhenBack)
{
    const bool midTake = GetParam();
    ASSERT_NO_FATAL_FAILURE(openTwo());
    PopupLog popups;
    ASSERT_NO_FATAL_FAILURE(choose("Sim Card A"));
    const std::string stored = storedCapture();
    SidebarWidgetCaptureAnimatedMessages* strip = palette->messages();
    const int missing = SidebarWidgetCapture::kMissingModeMessage;
    if (midTake)
        ASSERT_NO_FATAL_FAILURE(recordTenFrames(card));
    ASSERT_TRUE(sim->removeDevice(card));
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return strip->activeMessages().contains(missing); }));
    EXPECT_EQ(strip->messageText(missing), "Sim Card A is not connected");
    EXPECT_FALSE(palette->lockButton()->isEnabled());
    EXPECT_EQ(palette->pages()->currentIndex(), 0) << "card B is there";
    if (midTake) {
        EXPECT_EQ(strip->messageText(SidebarWidgetCapture::kDeviceLostMessage), "Device lost, saved Show.mov");
        EXPECT_EQ(strip->activeMessages().first(), SidebarWidgetCapture::kDeviceLostMessage);
        const QJsonObject video = streamOf(probeStreams(showFile()), "video");
        EXPECT_GE(video.value("nb_read_frames").toString().toInt(), 10) << "the take is saved whole";
    }
    ASSERT_EQ(selectedName(), "Sim Card A");

    auto expectMissing = [&](CaptureSetupDialog* d) {
        EXPECT_EQ(d->deviceBox()->currentText(), "Sim Card A");
        EXPECT_FALSE(itemEnabled(d->deviceBox(), "Sim Card A"));
        EXPECT_TRUE(itemEnabled(d->deviceBox(), "Sim Card B")) << "the card present is offered";
        EXPECT_EQ(d->formatBox()->currentText(), "QuickTime ProRes 422");
        EXPECT_EQ(d->fileField()->text(), showFile());
        EXPECT_FALSE(d->fileField()->isEnabled());
        EXPECT_TRUE(d->modeNote()->isVisibleTo(d));
        EXPECT_EQ(d->modeNote()->text(), "Sim Card A is not connected.");
    };
    CaptureSetupDialog* dialog = showDialog();
    ASSERT_NO_FATAL_FAILURE(expectMissing(dialog));
    if (!midTake)
        keep(dialog, "capture_setup_dialog_card_unplugged");
    // Card B picked, then Cancel: card A, missing, again.
    ASSERT_NO_FATAL_FAILURE(pick(dialog, "Sim Card B"));
    EXPECT_EQ(selectedName(), "Sim Card B");
    EXPECT_TRUE(dialog->fileField()->isEnabled());
    EXPECT_FALSE(dialog->modeNote()->isVisibleTo(dialog));
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));
    EXPECT_EQ(selectedName(), "Sim Card A");
    showDialog();
    ASSERT_NO_FATAL_FAILURE(expectMissing(dialog));
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
    EXPECT_EQ(selectedName(), "Sim Card A") << "Select keeps the card shown";
    EXPECT_EQ(storedCapture(), stored);

    // Plugged back while the dialog is open: the dialog follows, card A is the choice again.
    showDialog();
    card = addCard(sim, "Sim Card A", {VynFourCC("Hp25"), kHp29, VynFourCC("Hi50")}, kPersistentA);
    ASSERT_TRUE(waitUntil([&] { return dialog->fileField()->isEnabled(); }));
    EXPECT_EQ(selectedName(), "Sim Card A");
    EXPECT_TRUE(itemEnabled(dialog->deviceBox(), "Sim Card A"));
    EXPECT_EQ(dialog->deviceBox()->currentText(), "Sim Card A");
    EXPECT_EQ(dialog->formatBox()->count(), 10);
    EXPECT_EQ(dialog->formatBox()->currentText(), "QuickTime ProRes 422");
    EXPECT_EQ(dialog->fileField()->text(), showFile());
    EXPECT_FALSE(dialog->modeNote()->isVisibleTo(dialog));
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));
    EXPECT_TRUE(waitUntil([&] { return !strip->activeMessages().contains(missing); }));
    const QString next = QDir::toNativeSeparators(dir.filePath(midTake ? "Show-00001.mov" : "Show.mov"));
    EXPECT_GE(take(card, next), 10);
    EXPECT_TRUE(popups.ids.empty());
}

INSTANTIATE_TEST_SUITE_P(TwoCardsTest, UnpluggedCard, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "MidTake" : "Idle"; });

// While the dialog is open, the list follows the mode and the cards: a card whose modes now fit
// can be picked at once, a card plugged in is listed, one unplugged is greyed; Cancel then puts
// back the card chosen at opening, which lacks the new mode.
// Leaving the encoder for a card, again and again, while each selection signals the streaming
// sink: the sink is not ended on a media library thread meanwhile (the sanitizers see it), and
// the card's take afterwards is whole.
TEST_F(TwoCardsTest, LeavingTheEncoderAgainAndAgainEndsNoSinkUnderTheSignals)
{
    ASSERT_NO_FATAL_FAILURE(openTwo(true));
    controller->changeCaptureVideoMode(VynFourCC("10i0"));
    const long encoder = idOf("IXOR Stream"), cardA = idOf("Sim Card A"), cardB = idOf("Sim Card B");
    ASSERT_GE(encoder, 0);
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(controller->setSelectedDevice(encoder)) << i;
        for (int j = 0; j < 5; ++j)
            ASSERT_TRUE(controller->setSelectedDevice(j % 2 ? cardB : cardA)) << i << " " << j;
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(selectedName(), "Sim Card A");
    ASSERT_NO_FATAL_FAILURE(choose("Sim Card A"));
    EXPECT_GE(take(card, showFile()), 10);
}

// The chosen card unplugged and plugged in again: until the controller has handled its arrival
// (which sets the card up again, stopping any capture on it), the card is not usable, so the lock
// is not lit and a start is not taken; then the take is made on it.
TEST_F(TwoCardsTest, AChosenCardBackBeforeItsArrivalIsHandledIsNotUsableYet)
{
    ASSERT_NO_FATAL_FAILURE(openTwo());
    PopupLog popups;
    ASSERT_NO_FATAL_FAILURE(choose("Sim Card B"));
    ASSERT_TRUE(waitUntil([&] { return palette->lockButton()->isEnabled(); }));
    const long id = idOf("Sim Card B");
    ASSERT_TRUE(sim->removeDevice(cardB));
    ASSERT_TRUE(waitUntil([&] { return !palette->lockButton()->isEnabled(); }));
    cardB = addCard(sim, "Sim Card B", {VynFourCC("Hi50"), VynFourCC("Hi59")}, kPersistentB);
    // The device layer has the card back; its arrival is still queued for this thread.
    ASSERT_TRUE(testsupport::waitOffTheLoop([&] { return MediaLibController::isDeviceAvailable(id); }, 30000));
    EXPECT_FALSE(controller->getSelectedDeviceCanBeUsed());
    controller->setCaptureEnabled(true);
    EXPECT_EQ(controller->mediaLibState(), Idle);
    ASSERT_TRUE(waitUntil([&] { return palette->lockButton()->isEnabled(); }));
    EXPECT_TRUE(controller->getSelectedDeviceCanBeUsed());
    EXPECT_GE(take(cardB, showFile()), 10);
    EXPECT_TRUE(popups.ids.empty());
}

TEST_F(TwoCardsTest, TheOpenDialogsListFollowsTheModeAndTheCards)
{
    ASSERT_NO_FATAL_FAILURE(openTwo());
    ASSERT_NO_FATAL_FAILURE(choose("Sim Card B"));
    controller->changeCaptureVideoMode(VynFourCC("10i9")); // 1080i59.94: card B only
    CaptureSetupDialog* dialog = showDialog();
    SidebarWidgetComboBox* devices = dialog->deviceBox();
    EXPECT_FALSE(itemEnabled(devices, "Sim Card A"));
    EXPECT_TRUE(itemEnabled(devices, "Sim Card B"));

    controller->changeCaptureVideoMode(VynFourCC("10p5")); // 1080p25: card A only
    EXPECT_TRUE(itemEnabled(devices, "Sim Card A")) << "card A fits the new mode";
    EXPECT_FALSE(itemEnabled(devices, "Sim Card B"));
    EXPECT_EQ(devices->currentText(), "Sim Card B");
    EXPECT_EQ(dialog->modeNote()->text(), "Sim Card B has no 1080p25 mode.");
    EXPECT_EQ(dialog->formatBox()->currentText(), "QuickTime ProRes 422");
    ASSERT_NO_FATAL_FAILURE(pick(dialog, "Sim Card A"));
    EXPECT_EQ(selectedName(), "Sim Card A");
    EXPECT_EQ(devices->currentText(), "Sim Card A");
    EXPECT_FALSE(dialog->modeNote()->isVisibleTo(dialog));
    EXPECT_EQ(dialog->formatBox()->currentText(), "QuickTime ProRes 422");

    const int c = addCard(sim, "Sim Card C", {VynFourCC("Hp25")});
    ASSERT_TRUE(waitUntil([&] { return devices->findText("Sim Card C") >= 0; })) << "a card plugged in is listed";
    EXPECT_TRUE(itemEnabled(devices, "Sim Card C"));
    EXPECT_EQ(devices->currentText(), "Sim Card A");
    ASSERT_TRUE(sim->removeDevice(c));
    EXPECT_TRUE(waitUntil([&] { return !itemEnabled(devices, "Sim Card C"); })) << "a card unplugged is greyed";
    EXPECT_EQ(devices->currentText(), "Sim Card A");

    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));
    EXPECT_EQ(selectedName(), "Sim Card B");
    EXPECT_FALSE(controller->getSelectedDeviceCanBeUsed());
    showDialog();
    EXPECT_EQ(devices->currentText(), "Sim Card B");
    EXPECT_EQ(dialog->modeNote()->text(), "Sim Card B has no 1080p25 mode.");
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));
    controller->changeCaptureVideoMode(VynFourCC("10i0"));
    EXPECT_GE(take(cardB, showFile()), 10) << "the take is made on card B";
}

// The operator's card B, folder "caps" and name "TakeM" stored; the program started again while B
// is not plugged in: B stays the choice, named as missing in the palette and the dialog with its
// format and file; A picked then Cancel gives B back, Select stores the choice as it was; once B
// arrives it is taken, and the first take is caps/TakeM.mov from B.
TEST_F(TwoCardsTest, AStoredCardNotPluggedInAtStartUpStaysTheChoice)
{
    ASSERT_NO_FATAL_FAILURE(openTwo());
    PopupLog popups;
    ASSERT_TRUE(testsupport::madeFolder(dir.path(), "caps"));
    const QString takeFile = QDir::toNativeSeparators(dir.filePath("caps/TakeM.mov"));
    ASSERT_NO_FATAL_FAILURE(choose("Sim Card B"));
    CaptureSetupDialog* dialog = showDialog();
    dialog->fileField()->setText(takeFile);
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
    ASSERT_FALSE(dialog->isVisible());
    const std::string stored = storedCapture();
    ASSERT_NE(stored.find("captureProjectName=TakeM"), std::string::npos) << stored;

    // Quit, B unplugged, start again; the switcher reports 1080i50, which both cards have.
    ASSERT_TRUE(sim->removeDevice(cardB));
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(selectedName(), "Sim Card B");
    EXPECT_EQ(controller->getCaptureFileName(), takeFile);
    EXPECT_FALSE(palette->lockButton()->isEnabled());
    EXPECT_EQ(palette->pages()->currentIndex(), 0) << "card A is there";
    SidebarWidgetCaptureAnimatedMessages* strip = palette->messages();
    const int missing = SidebarWidgetCapture::kMissingModeMessage;
    EXPECT_TRUE(waitUntil([&] { return strip->activeMessages().contains(missing); }));
    EXPECT_EQ(strip->messageText(missing), "Sim Card B is not connected");

    dialog = showDialog();
    auto expectB = [&] {
        EXPECT_EQ(dialog->deviceBox()->currentText(), "Sim Card B");
        EXPECT_FALSE(itemEnabled(dialog->deviceBox(), "Sim Card B"));
        EXPECT_TRUE(itemEnabled(dialog->deviceBox(), "Sim Card A")) << "the card present can replace it";
        EXPECT_EQ(dialog->formatBox()->currentText(), "QuickTime ProRes 422");
        EXPECT_EQ(dialog->fileField()->text(), takeFile);
        EXPECT_TRUE(dialog->modeNote()->isVisibleTo(dialog));
        EXPECT_EQ(dialog->modeNote()->text(), "Sim Card B is not connected.");
    };
    ASSERT_NO_FATAL_FAILURE(expectB());
    keep(dialog, "capture_setup_dialog_stored_card_absent");
    ASSERT_NO_FATAL_FAILURE(pick(dialog, "Sim Card A"));
    EXPECT_EQ(selectedName(), "Sim Card A");
    EXPECT_EQ(dialog->fileField()->text(), takeFile);
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));
    EXPECT_EQ(selectedName(), "Sim Card B") << "Cancel gives the absent card back";
    showDialog();
    ASSERT_NO_FATAL_FAILURE(expectB());
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(storedCapture(), stored) << "Select stores the choice shown";

    // B arrives while the dialog is open: it is taken with its format, the dialog follows, and
    // the take is made there.
    showDialog();
    cardB = addCard(sim, "Sim Card B", {VynFourCC("Hi50"), VynFourCC("Hi59")}, kPersistentB);
    ASSERT_TRUE(waitUntil([&] { return palette->lockButton()->isEnabled(); }));
    EXPECT_EQ(selectedName(), "Sim Card B");
    ASSERT_TRUE(waitUntil([&] { return dialog->fileField()->isEnabled(); }));
    EXPECT_EQ(dialog->deviceBox()->currentText(), "Sim Card B");
    EXPECT_TRUE(itemEnabled(dialog->deviceBox(), "Sim Card B"));
    EXPECT_EQ(dialog->formatBox()->currentText(), "QuickTime ProRes 422");
    EXPECT_EQ(dialog->fileField()->text(), takeFile);
    EXPECT_FALSE(dialog->modeNote()->isVisibleTo(dialog));
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));
    EXPECT_EQ(selectedName(), "Sim Card B");
    EXPECT_EQ(controller->getCaptureFormatName(), "QuickTime ProRes 422");
    EXPECT_TRUE(waitUntil([&] { return !strip->activeMessages().contains(missing); }));
    EXPECT_GE(take(cardB, takeFile), 10);
    EXPECT_FALSE(QFileInfo::exists(QDir::home().filePath("Switcher Capture.mov")));
    EXPECT_TRUE(popups.ids.empty());
}

// The stored card B absent at start-up, card A picked in the dialog: B arriving then is not taken
// over the operator's pick; Cancel gives back B, which is there now and usable.
TEST_F(TwoCardsTest, CancelGivesBackTheStoredCardThatArrivedMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(openTwo());
    PopupLog popups;
    ASSERT_NO_FATAL_FAILURE(choose("Sim Card B"));
    ASSERT_TRUE(sim->removeDevice(cardB));
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_EQ(selectedName(), "Sim Card B");
    CaptureSetupDialog* dialog = showDialog();
    ASSERT_NO_FATAL_FAILURE(pick(dialog, "Sim Card A"));
    cardB = addCard(sim, "Sim Card B", {VynFourCC("Hi50"), VynFourCC("Hi59")}, kPersistentB);
    ASSERT_TRUE(waitUntil([&] { return itemEnabled(dialog->deviceBox(), "Sim Card B"); }));
    EXPECT_EQ(selectedName(), "Sim Card A") << "the operator's pick stays";
    EXPECT_EQ(dialog->deviceBox()->currentText(), "Sim Card A");
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));
    EXPECT_EQ(selectedName(), "Sim Card B");
    EXPECT_TRUE(controller->getSelectedDeviceCanBeUsed());
    EXPECT_EQ(controller->getCaptureFormatName(), "QuickTime ProRes 422");
    EXPECT_GE(take(cardB, showFile()), 10);
    EXPECT_TRUE(popups.ids.empty());
}

// Two cards of one name: the one the operator chose is the choice after a restart, told apart
// by its persistent id; while it is unplugged the other of the same name does not stand in.
TEST_F(TwoCardsTest, OfTwoCardsOfOneNameTheChosenOneStays)
{
    const int64_t first = 0x11110000, second = 0x22220000;
    const int one = addCard(sim, "Sim Card A", {VynFourCC("Hi50")}, first);
    card = addCard(sim, "Sim Card A", {VynFourCC("Hi50")}, second);
    (void)one;
    ASSERT_TRUE(sim->waitIdle(5000));
    controller = std::make_unique<MediaLibController>(nullptr);
    controller->changeCaptureVideoMode(VynFourCC("10i0"));
    controller->setCaptureFolder(dir.path());
    controller->setCaptureProjectName("Show");
    palette = std::make_unique<SidebarWidgetCapture>();
    palette->connectToModel(controller.get());
    auto idWith = [&](int64_t persistentId) {
        std::vector<DeviceInfo> list;
        MediaLibController::getDeviceList(list);
        for (const DeviceInfo& d : list)
            if (d.persistentId == uint32_t(persistentId))
                return long(d.id);
        return long(-1);
    };
    auto chosenIs = [&](int64_t persistentId) {
        long id = -2;
        return controller->getSelectedDevice(id) && id == idWith(persistentId);
    };
    // The second is chosen and stored, whichever the list has first.
    CaptureSetupDialog* dialog = showDialog();
    const int row = dialog->deviceBox()->findData(QVariant::fromValue<qlonglong>(idWith(second)));
    ASSERT_GE(row, 0);
    QMetaObject::invokeMethod(dialog, "onDeviceSelected", Q_ARG(int, row));
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
    ASSERT_TRUE(chosenIs(second));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(restart());
        EXPECT_TRUE(chosenIs(second));
    }
    // Unplugged, it is awaited; the other card of its name is no stand-in.
    ASSERT_TRUE(sim->removeDevice(card));
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_FALSE(chosenIs(first));
    EXPECT_FALSE(controller->getSelectedDeviceCanBeUsed());
    QString missing;
    EXPECT_TRUE(controller->getMissingDevice(missing));
    EXPECT_EQ(missing, "Sim Card A");
    card = addCard(sim, "Sim Card A", {VynFourCC("Hi50")}, second);
    ASSERT_TRUE(waitUntil([&] { return chosenIs(second) && controller->getSelectedDeviceCanBeUsed(); }));
}

// A stored format the switcher's mode does not offer (DVCPRO HD, then 1080p50): a stand-in is
// used and the dialog says so; Select keeps the operator's format stored, and it is taken again
// in a mode that offers it.
TEST_F(PaletteTest, AStoredFormatTheModeLacksStaysTheOperators)
{
    ASSERT_NO_FATAL_FAILURE(open({kHp29, VynFourCC("Hp50")}));
    CaptureSetupDialog* dialog = showDialog();
    const int dvcpro = dialog->formatBox()->findText("QuickTime DVCPRO HD");
    ASSERT_GE(dvcpro, 0);
    QMetaObject::invokeMethod(dialog, "onFormatSelected", Q_ARG(int, dvcpro));
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
    ASSERT_FALSE(dialog->isVisible());
    const QString stored = Settings::getInstance()->value("captureIxorVideoMode").toString() + "/" +
                           Settings::getInstance()->value("captureFormatIndex").toString();

    palette.reset();
    controller.reset();
    controller = std::make_unique<MediaLibController>(nullptr);
    controller->changeCaptureVideoMode(VynFourCC("10p0")); // the switcher reports 1080p50
    palette = std::make_unique<SidebarWidgetCapture>();
    palette->connectToModel(controller.get());
    dialog = showDialog();
    EXPECT_EQ(dialog->formatBox()->currentText(), "QuickTime Uncompressed 8-bit YUV");
    EXPECT_TRUE(dialog->modeNote()->isVisibleTo(dialog));
    EXPECT_EQ(dialog->modeNote()->text(),
              "QuickTime DVCPRO HD is not offered in 1080p50; takes are QuickTime Uncompressed 8-bit YUV.");
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
    EXPECT_EQ(Settings::getInstance()->value("captureIxorVideoMode").toString() + "/" +
                  Settings::getInstance()->value("captureFormatIndex").toString(),
              stored);
    controller->changeCaptureVideoMode(VynFourCC("10p7"));
    EXPECT_EQ(controller->getCaptureFormatName(), "QuickTime DVCPRO HD");
    showDialog();
    EXPECT_EQ(dialog->formatBox()->currentText(), "QuickTime DVCPRO HD");
    EXPECT_FALSE(dialog->modeNote()->isVisibleTo(dialog));
    // Picked by the operator in 1080p50, the stand-in is the choice.
    controller->changeCaptureVideoMode(VynFourCC("10p0"));
    QMetaObject::invokeMethod(dialog, "onFormatSelected", Q_ARG(int, 0));
    EXPECT_FALSE(dialog->modeNote()->isVisibleTo(dialog));
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
    controller->changeCaptureVideoMode(VynFourCC("10p7"));
    EXPECT_EQ(controller->getCaptureFormatName(), "QuickTime Uncompressed 8-bit YUV");
}

// The open dialog, card B chosen, a field or box holding the keyboard (typed into or not) while B
// is unplugged or the switcher changes to a mode B lacks: the field keeps the operator's text,
// Select stores it (never an empty folder or name), and the next take, B usable again, is
// written there.
struct KeyboardRow {
    const char* name;
    bool unplug;      // else a mode change to one card B lacks
    bool fileField;   // the file field has the keyboard, else the format box
    const char* typed; // typed into the file field (its file name in the folder), or none
};

void PrintTo(const KeyboardRow& r, std::ostream* os) { *os << r.name; }

class AFieldHoldingTheKeyboard : public TwoCardsTest, public ::testing::WithParamInterface<KeyboardRow> {};

TEST_P(AFieldHoldingTheKeyboard, KeepsTheOperatorsTextThroughACardOrModeChange)
{
    const KeyboardRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openTwo());
    PopupLog popups;
    ASSERT_NO_FATAL_FAILURE(choose("Sim Card B"));
    CaptureSetupDialog* dialog = showDialog();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QWidget* holder = row.fileField ? static_cast<QWidget*>(dialog->fileField()) : dialog->formatBox();
    holder->setFocus();
    ASSERT_TRUE(waitUntil([&] { return holder->hasFocus(); }));
    const QString expected = QDir::toNativeSeparators(dir.filePath(row.typed ? row.typed : "Show.mov"));
    if (row.typed) {
        dialog->fileField()->selectAll();
        QTest::keyClicks(dialog->fileField(), dir.filePath(row.typed));
    }
    if (row.unplug)
        ASSERT_TRUE(sim->removeDevice(cardB));
    else
        controller->changeCaptureVideoMode(VynFourCC("10p5")); // 1080p25: card B has none
    ASSERT_TRUE(waitUntil([&] { return !dialog->fileField()->isEnabled(); }));
    EXPECT_EQ(dialog->fileField()->text(), expected);
    EXPECT_EQ(controller->getCaptureProjectName(), "Show") << "nothing is taken from the field unasked";
    EXPECT_EQ(dialog->deviceBox()->currentText(), "Sim Card B");
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
    ASSERT_FALSE(dialog->isVisible());
    const QString name = QFileInfo(expected).baseName();
    EXPECT_EQ(Settings::getInstance()->value("captureFolder").toString(), QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(Settings::getInstance()->value("captureProjectName").toString(), name);
    EXPECT_EQ(Settings::getInstance()->value("captureDeviceName").toString(), "Sim Card B");
    EXPECT_EQ(controller->getCaptureFileName(), expected);

    if (row.unplug)
        cardB = addCard(sim, "Sim Card B", {VynFourCC("Hi50"), VynFourCC("Hi59")}, kPersistentB);
    else
        controller->changeCaptureVideoMode(VynFourCC("10i0"));
    EXPECT_GE(take(cardB, expected), 10);
    EXPECT_TRUE(popups.ids.empty()) << "the take is not refused";
}

INSTANTIATE_TEST_SUITE_P(
    TwoCardsTest, AFieldHoldingTheKeyboard,
    ::testing::Values(KeyboardRow{"UnplugFileField", true, true, nullptr},
                      KeyboardRow{"UnplugFileFieldTyped", true, true, "Typed.mov"},
                      KeyboardRow{"UnplugFormatBox", true, false, nullptr},
                      KeyboardRow{"ModeChangeFileField", false, true, nullptr},
                      KeyboardRow{"ModeChangeFileFieldTyped", false, true, "Typed.mov"},
                      KeyboardRow{"ModeChangeFormatBox", false, false, nullptr}),
    [](const ::testing::TestParamInfo<KeyboardRow>& p) { return std::string(p.param.name); });

// Select with a file of no folder or no name is refused with a note, and nothing is stored or
// taken by the controller; the note leaves once the operator types again.
TEST_F(PaletteTest, SelectRefusesAFileWithoutAFolderOrAName)
{
    ASSERT_NO_FATAL_FAILURE(open());
    PopupLog popups;
    CaptureSetupDialog* dialog = showDialog();
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
    ASSERT_FALSE(dialog->isVisible());
    const std::string stored = Settings::getInstance()->value("captureFolder").toString().toStdString() + "|" +
                               Settings::getInstance()->value("captureProjectName").toString().toStdString();
    ASSERT_EQ(stored, QDir::toNativeSeparators(dir.path()).toStdString() + "|Show");
    for (const char* text : {"/.mov", "", "Take.mov", "caps/Take.mov", "/"}) {
        SCOPED_TRACE(text);
        showDialog();
        dialog->fileField()->setText(text);
        QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(noteShown(dialog, "The capture file needs a folder and a name."));
        EXPECT_EQ(controller->getCaptureProjectName(), "Show");
        EXPECT_EQ(controller->getCaptureFolder(), dir.path());
        QTest::keyClick(dialog->fileField(), Qt::Key_A);
        EXPECT_FALSE(noteShown(dialog, "The capture file needs a folder and a name."));
        QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));
        EXPECT_EQ(Settings::getInstance()->value("captureFolder").toString().toStdString() + "|" +
                      Settings::getInstance()->value("captureProjectName").toString().toStdString(),
                  stored);
    }
    EXPECT_TRUE(popups.ids.empty()) << "the note, not the popup";
}

// While the card has no mode for the switcher's, the strip says so; a change that stopped only
// the input says that, and the warning of the mode leaves with a mode the card has.
TEST_F(PaletteTest, AModeTheCardLacksIsSaidWhileItLasts)
{
    ASSERT_NO_FATAL_FAILURE(open());
    SidebarWidgetCaptureAnimatedMessages* strip = palette->messages();
    const int missing = SidebarWidgetCapture::kMissingModeMessage;
    const int mode = SidebarWidgetCapture::kModeChangeMessage;
    controller->setCaptureEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    EXPECT_FALSE(strip->activeMessages().contains(missing));
    controller->changeCaptureVideoMode(VynFourCC("10p0"));
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return strip->activeMessages().contains(mode); }));
    EXPECT_TRUE(strip->activeMessages().contains(missing));
    EXPECT_EQ(strip->messageText(missing), "Sim Card A has no 1080p50 mode");
    EXPECT_EQ(strip->messageText(mode), "Mode change stopped the input");
    EXPECT_FALSE(palette->lockButton()->isEnabled());
    keep(palette.get(), "capture_palette_missing_mode");

    // Nothing capturing: a change to another mode the card lacks is said too.
    controller->changeCaptureVideoMode(VynFourCC("10i0")); // 1080i50
    EXPECT_EQ(strip->messageText(missing), "Sim Card A has no 1080i50 mode");
    EXPECT_TRUE(strip->activeMessages().contains(missing));
    controller->changeCaptureVideoMode(VynFourCC("10p7"));
    EXPECT_TRUE(waitUntil([&] { return !strip->activeMessages().contains(missing); }, 5000));
    EXPECT_TRUE(palette->lockButton()->isEnabled());
}

// A card removed mid-take, the only one: the no-device page says the device was lost and names
// the take, which is saved and readable.
TEST_F(PaletteTest, ACardRemovedMidTakeNamesTheSavedTake)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const QString path = QDir::toNativeSeparators(dir.filePath("Show.mov"));
    ASSERT_NO_FATAL_FAILURE(recordTenFrames(card));
    ASSERT_TRUE(sim->removeDevice(card));
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }, 30000));
    EXPECT_EQ(palette->pages()->currentIndex(), 1);
    EXPECT_EQ(palette->messagePages()->currentIndex(), 2);
    EXPECT_EQ(palette->lostTakeLabel()->text(), "Device lost, saved Show.mov");
    EXPECT_TRUE(palette->lostTakeLabel()->isVisibleTo(palette.get()));
    EXPECT_EQ(palette->lastInterruption(),
              QStringLiteral("The capture device was disconnected. The recording was saved to %1.").arg(path));
    EXPECT_EQ(palette->lostTakeLabel()->toolTip(), palette->lastInterruption());
    keep(palette.get(), "capture_palette_device_lost_take");
    const QJsonObject video = streamOf(probeStreams(path), "video");
    EXPECT_GT(video.value("nb_read_frames").toString().toInt(), 0);
}

TEST_F(PaletteTest, NoCardAtAllInTheDialog)
{
    controller = std::make_unique<MediaLibController>(nullptr);
    palette = std::make_unique<SidebarWidgetCapture>();
    palette->connectToModel(controller.get());
    EXPECT_EQ(palette->pages()->currentIndex(), 1);
    EXPECT_EQ(palette->messagePages()->currentIndex(), 2) << "driver present, no card";
    CaptureSetupDialog* dialog = palette->setupDialog();
    dialog->populate();
    ASSERT_EQ(dialog->deviceBox()->count(), 1);
    EXPECT_EQ(dialog->deviceBox()->itemText(0), "No Corlex or Plexa card is Connected");
    EXPECT_EQ(dialog->deviceBox()->currentIndex(), -1);
    EXPECT_FALSE(dialog->formatBox()->isEnabled());
    EXPECT_FALSE(dialog->fileField()->isEnabled());
    long id = 0;
    EXPECT_FALSE(controller->getSelectedDevice(id));
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));
    EXPECT_FALSE(controller->getSelectedDevice(id));
}

TEST_F(PaletteTest, WithoutTheDriverThePaletteAsksToInstallIt)
{
    testsupport::inItsOwnProcess([] {
        setenv("IXOR_CAPTURE_DRIVER", "/nonexistent/PlexaAPI.so", 1);
        auto c = std::make_unique<MediaLibController>(nullptr);
        SidebarWidgetCapture p;
        p.connectToModel(c.get());
        EXPECT_EQ(p.pages()->currentIndex(), 1);
        EXPECT_EQ(p.messagePages()->currentIndex(), 0);
        const testsupport::TestFolder shots;
        EXPECT_TRUE(testsupport::savedPicture(p.grab().toImage(), shots.filePath("capture_palette_install.png")));
    });
}

// Names typed into "Capture file to:" and taken by Select (editing ended first, as focus leaving
// the field ends it): every character is kept, only the container's ".mov" is taken off; each
// name is stored so and its take written so, read back by ffprobe.
TEST_F(TwoCardsTest, ATypedNameKeepsItsDotsInTheSettingsAndTheTake)
{
    ASSERT_NO_FATAL_FAILURE(openTwo());
    ASSERT_NO_FATAL_FAILURE(choose("Sim Card A"));
    ASSERT_TRUE(testsupport::madeFolder(dir.path(), "C"));
    const QDir takes(dir.filePath("C"));
    const struct {
        const char* typed;
        const char* project;
    } rows[] = {
        {"Show v1.2 final", "Show v1.2 final"}, {"Show.mov", "Show"}, {"rep.v1", "rep.v1"},
        {"rep.v2", "rep.v2"},                   {"Cut.MOV", "Cut"},   {"a.mov.b", "a.mov.b"},
        // Only one extension comes off.
        {"x.mov.mov", "x.mov"},
    };
    QStringList written;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        CaptureSetupDialog* dialog = showDialog();
        dialog->fileField()->setText(takes.filePath(row.typed));
        QMetaObject::invokeMethod(dialog, "fileNameChanged");
        const QString file = QDir::toNativeSeparators(takes.filePath(QStringLiteral("%1.mov").arg(row.project)));
        EXPECT_EQ(dialog->fileField()->text(), file);
        QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
        ASSERT_FALSE(dialog->isVisible());
        EXPECT_EQ(Settings::getInstance()->value("captureProjectName").toString(), row.project);
        EXPECT_EQ(Settings::getInstance()->value("captureFolder").toString(), QDir::toNativeSeparators(takes.path()));
        EXPECT_GE(take(card, file), 10);
        written << QStringLiteral("%1.mov").arg(row.project);
    }
    written.sort();
    EXPECT_EQ(takes.entryList(QDir::Files, QDir::Name), written);
}

// A path that is only a folder, or no path, is refused at Select with the note whether or not
// its editing ended first; the field keeps the text as typed and nothing is taken or stored.
TEST_F(PaletteTest, AFolderOnlyOrEmptyPathIsRefusedAndStaysAsTyped)
{
    ASSERT_NO_FATAL_FAILURE(open());
    PopupLog popups;
    ASSERT_TRUE(testsupport::madeFolder(dir.path(), "C"));
    CaptureSetupDialog* dialog = showDialog();
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
    ASSERT_FALSE(dialog->isVisible());
    const QString folder = QDir::toNativeSeparators(dir.path());
    const QString note = "The capture file needs a folder and a name.";
    const QString texts[] = {dir.filePath("C/"), dir.filePath("C/.mov"), dir.filePath("C/.."), dir.filePath("C/."),
                             "", "/", "Take.mov"};
    for (const QString& text : texts)
        for (bool editingEnds : {true, false}) {
            SCOPED_TRACE(text.toStdString() + (editingEnds ? " (editing ended)" : ""));
            showDialog();
            dialog->fileField()->setText(text);
            if (editingEnds)
                QMetaObject::invokeMethod(dialog, "fileNameChanged");
            EXPECT_EQ(dialog->fileField()->text(), text);
            QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(noteShown(dialog, note));
            EXPECT_EQ(dialog->fileField()->text(), text) << "the field keeps what was typed";
            EXPECT_EQ(controller->getCaptureProjectName(), "Show");
            EXPECT_EQ(controller->getCaptureFolder(), dir.path());
            QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));
            EXPECT_EQ(Settings::getInstance()->value("captureFolder").toString(), folder);
            EXPECT_EQ(Settings::getInstance()->value("captureProjectName").toString(), "Show");
        }
    EXPECT_TRUE(popups.ids.empty()) << "the note, not the popup";
}

// Capture Setup closed by neither button with a card, a format and a file picked: deleted with its
// palette (as the column drops the palette when the switcher goes away) or hidden. That is a
// Cancel: the stored choice stays the controller's and the settings', and the next take is made
// from it. A name still being typed in the field that holds the keyboard is not taken either when
// the field's editing ends as the window goes (a late focus-out of the window system).
struct NeitherButtonCase {
    const char* name;
    bool deleted;
    bool typedInField;
};

class ClosedByNeitherButton : public TwoCardsTest, public ::testing::WithParamInterface<NeitherButtonCase> {};

TEST_P(ClosedByNeitherButton, LeavesTheStoredChoiceForTheNextTake)
{
    const bool deleted = GetParam().deleted;
    const bool typed = GetParam().typedInField;
    ASSERT_NO_FATAL_FAILURE(openTwo());
    PopupLog popups;
    ASSERT_NO_FATAL_FAILURE(choose("Sim Card A"));
    const std::string before = chosen();
    const std::string stored = storedCapture();
    ASSERT_TRUE(testsupport::madeFolder(dir.path(), "A"));

    QPointer<CaptureSetupDialog> dialog = showDialog();
    QPointer<StyledLineEdit> field = dialog->fileField();
    if (!typed)
        ASSERT_NO_FATAL_FAILURE(pick(dialog, "Sim Card B"));
    ASSERT_NO_FATAL_FAILURE(pickFormat(dialog, "QuickTime Uncompressed 10-bit YUV"));
    if (typed) {
        QApplication::setActiveWindow(dialog);
        field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
        QTest::keyClick(field, Qt::Key_End);
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, "Draft.mov");
        ASSERT_EQ(field->text(), dir.filePath("Draft.mov"));
        ASSERT_EQ(controller->getCaptureProjectName(), "Show") << "not taken while typed";
    } else {
        field->setText(dir.filePath("A/lost1.mov"));
        QMetaObject::invokeMethod(dialog, "fileNameChanged");
        ASSERT_EQ(controller->getCaptureProjectName(), "lost1");
        ASSERT_EQ(selectedName(), "Sim Card B");
    }
    if (deleted) {
        palette.reset();
    } else {
        dialog->hide();
    }
    if (field) {
        // The window system takes the keyboard from the field of the window gone.
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(field, &out);
    }
    EXPECT_EQ(deleted, dialog.isNull());

    EXPECT_EQ(chosen(), before);
    EXPECT_EQ(storedCapture(), stored);
    if (deleted) {
        palette = std::make_unique<SidebarWidgetCapture>();
        palette->connectToModel(controller.get());
        palette->show();
    }
    dialog = showDialog();
    EXPECT_EQ(dialog->deviceBox()->currentText(), "Sim Card A");
    EXPECT_EQ(dialog->formatBox()->currentText(), "QuickTime ProRes 422");
    EXPECT_EQ(dialog->fileField()->text(), showFile());
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));
    EXPECT_EQ(chosen(), before) << "Cancel in the next dialog keeps the stored choice";

    EXPECT_GE(take(card, showFile()), 10) << "the take is made on Sim Card A, to Show.mov";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("A/lost1.mov")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Draft.mov")));
    EXPECT_TRUE(popups.ids.empty());
}

INSTANTIATE_TEST_SUITE_P(TwoCardsTest, ClosedByNeitherButton,
                         ::testing::Values(NeitherButtonCase{"Deleted", true, false},
                                           NeitherButtonCase{"Hidden", false, false},
                                           NeitherButtonCase{"DeletedWhileTyped", true, true},
                                           NeitherButtonCase{"HiddenWhileTyped", false, true}),
                         [](const ::testing::TestParamInfo<NeitherButtonCase>& p) { return p.param.name; });

// The Capture Setup button opens the dialog modally and returns: no event loop of the dialog's runs
// under the click, so the palette may go (with the dialog, as a Cancel) while it is open.
TEST_F(TwoCardsTest, TheSetupButtonOpensTheDialogWithoutHoldingTheClick)
{
    ASSERT_NO_FATAL_FAILURE(openTwo());
    ASSERT_NO_FATAL_FAILURE(choose("Sim Card A"));
    const std::string before = chosen();
    CaptureSetupDialog* dialog = palette->setupDialog();
    bool held = false;
    QTimer bound; // fires only while a click is held by the dialog's own loop
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
        held = true;
        dialog->reject();
    });
    bound.start(10000);
    QTest::mouseClick(palette->setupButton(), Qt::LeftButton);
    bound.stop();
    EXPECT_FALSE(held) << "the click returned only when the dialog closed";
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    ASSERT_NO_FATAL_FAILURE(pick(dialog, "Sim Card B"));
    ASSERT_EQ(selectedName(), "Sim Card B");
    palette.reset();
    EXPECT_EQ(chosen(), before);
}

// A note of the dialog shows whole, however long: the label is as high as its wrapped text needs,
// inside the dialog and above the buttons.
bool shownWhole(CaptureSetupDialog* dialog, QLabel* label)
{
    const QRect r = label->geometry();
    return label->isVisibleTo(dialog) && r.height() >= label->heightForWidth(r.width())
           && label->width() >= label->minimumSizeHint().width() && r.left() >= 0 && r.right() < dialog->width()
           && r.bottom() < dialog->buttonBar()->geometry().top();
}

TEST_F(TwoCardsTest, EveryNoteOfTheDialogShowsWhole)
{
    ASSERT_NO_FATAL_FAILURE(open({VynFourCC("Hi50"), VynFourCC("Hp59")}));
    controller->changeCaptureVideoMode(VynFourCC("10i0"));
    CaptureSetupDialog* dialog = showDialog();
    ASSERT_NO_FATAL_FAILURE(pickFormat(dialog, "QuickTime DVCPRO HD"));
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
    ASSERT_FALSE(dialog->isVisible());

    // Opened in a mode without the format, and the mode changed under the open dialog.
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "open dialog" : "opened");
        if (open) {
            controller->changeCaptureVideoMode(VynFourCC("10i0"));
            showDialog();
            ASSERT_FALSE(dialog->modeNote()->isVisibleTo(dialog));
        }
        controller->changeCaptureVideoMode(VynFourCC("10p9"));
        if (!open)
            showDialog();
        EXPECT_EQ(dialog->modeNote()->text(), "QuickTime DVCPRO HD is not offered in 1080p59.94; takes are QuickTime "
                                              "Uncompressed 8-bit YUV.");
        EXPECT_TRUE(waitUntil([&] { return shownWhole(dialog, dialog->modeNote()); }, 5000))
            << dialog->modeNote()->height() << " high, " << dialog->modeNote()->heightForWidth(dialog->modeNote()->width())
            << " needed";
        dialog->fileField()->setText(dir.filePath("C/"));
        QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
        QLabel* fileNote = nullptr;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text() == "The capture file needs a folder and a name.")
                fileNote = label;
        ASSERT_NE(fileNote, nullptr);
        EXPECT_TRUE(waitUntil([&] { return shownWhole(dialog, fileNote) && shownWhole(dialog, dialog->modeNote()); },
                              5000));
        EXPECT_LT(dialog->modeNote()->geometry().bottom(), fileNote->geometry().top());
        keep(dialog, open ? "capture_setup_notes_open" : "capture_setup_notes");
        QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));
    }
}

// ---- takes that do not start or stop on their own

// The format of that name chosen and the capture running.
void chooseAndCapture(MediaLibController& controller, const char* format)
{
    QStringList formats;
    controller.getCaptureFormatList(formats);
    ASSERT_TRUE(formats.contains(format)) << formats.join(", ").toStdString();
    controller.setCaptureFormatIndex(int(formats.indexOf(format)));
    controller.setCaptureEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller.mediaLibState() == Capturing; }));
}

// DVCPRO HD on the simulated card: from its 1920x1080 pictures of 1080i59.94 the take is written
// as DV (read back by ffprobe); from its 320x240 pictures of 1080i50 it is not started and the
// strip says why at once, and ProRes then records in the same mode.
struct DvcproCase {
    const char* mode; // the switcher's
    bool records;
};

class DvcproHdTake : public PaletteTest, public ::testing::WithParamInterface<DvcproCase> {};

TEST_P(DvcproHdTake, RecordsOrSaysWhyNot)
{
    if (!haveTools())
        FAIL() << "ffprobe, mediainfo or exiftool is not on PATH (scripts/install-deps installs them)";
    ASSERT_NO_FATAL_FAILURE(open({kHp29, VynFourCC("Hi59"), VynFourCC("Hi50")}));
    ASSERT_TRUE(controller->changeCaptureVideoMode(codeOf(GetParam().mode)));
    ASSERT_NO_FATAL_FAILURE(chooseAndCapture(*controller, "QuickTime DVCPRO HD"));
    SidebarWidgetCaptureAnimatedMessages* strip = palette->messages();
    const int note = SidebarWidgetCapture::kNotStartedMessage;
    palette->record();
    if (GetParam().records) {
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == RecordStarting; }));
        ASSERT_EQ(deliver(0, 12), 12);
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }))
            << "state " << int(controller->mediaLibState()) << ": " << palette->lastInterruption().toStdString();
        controller->stopRecord();
        framesUntilCapturing(12, 100);
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
        EXPECT_FALSE(strip->activeMessages().contains(note));
        const QJsonObject v = streamOf(probeStreams(showFile()), "video");
        EXPECT_EQ(v.value("codec_name").toString(), "dvvideo");
        EXPECT_EQ(v.value("codec_tag_string").toString(), "dvh6");
        EXPECT_EQ(v.value("height").toInt(), 1080);
        EXPECT_GE(v.value("nb_read_frames").toString().toInt(), 12);
        return;
    }
    // Said at once: nothing was asked of the card or the disk.
    EXPECT_EQ(controller->mediaLibState(), Capturing);
    EXPECT_FALSE(palette->recordButton()->isChecked());
    EXPECT_TRUE(strip->activeMessages().contains(note));
    EXPECT_EQ(strip->messageText(note), "Cannot write DVCPRO HD from 320x240");
    EXPECT_EQ(palette->lastInterruption(),
              "QuickTime DVCPRO HD cannot be written from the card's 320x240 pictures at 29.97 frames a second; "
              "the take was not started. Choose another format in Capture Setup.");
    EXPECT_EQ(strip->toolTip(), palette->lastInterruption());
    EXPECT_EQ(controller->lastInterruption().kind, MediaLibController::Interruption::NotStarted);
    keep(palette.get(), "capture_palette_not_started");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    controller->setCaptureEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }));
    ASSERT_NO_FATAL_FAILURE(chooseAndCapture(*controller, "QuickTime ProRes 422"));
    palette->record();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == RecordStarting; }));
    EXPECT_TRUE(palette->lastInterruption().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !strip->activeMessages().contains(note); }, 5000)) << "the note leaves";
    ASSERT_EQ(deliver(0, 5), 5);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }));
}

INSTANTIATE_TEST_SUITE_P(PaletteTest, DvcproHdTake,
                         ::testing::Values(DvcproCase{"10i9", true}, DvcproCase{"10i0", false}),
                         [](const ::testing::TestParamInfo<DvcproCase>& i) {
                             return std::string(i.param.records ? "From1920x1080" : "From320x240");
                         });

// DPX asks the card for RGB pictures; a card that delivers only YUV cannot be set up for it: arming
// says so at once, lights nothing, and another format then captures.
TEST_F(PaletteTest, AFormatTheCardCannotDeliverIsNotArmedAndSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(waitUntil([&] { return palette->lockButton()->isEnabled(); }));
    QStringList formats;
    controller->getCaptureFormatList(formats);
    ASSERT_TRUE(formats.contains("DPX 10-Bit RGB")) << formats.join(", ").toStdString();
    controller->setCaptureFormatIndex(int(formats.indexOf("DPX 10-Bit RGB")));
    SidebarWidgetCaptureAnimatedMessages* strip = palette->messages();
    const int note = SidebarWidgetCapture::kNotStartedMessage;
    QTest::mousePress(palette->lockButton(), Qt::LeftButton);
    QTest::mouseRelease(palette->lockButton(), Qt::LeftButton);
    EXPECT_EQ(controller->mediaLibState(), Idle);
    EXPECT_FALSE(palette->lockButton()->isChecked());
    EXPECT_FALSE(palette->recordButton()->isEnabled());
    EXPECT_TRUE(strip->activeMessages().contains(note));
    EXPECT_EQ(strip->messageText(note), "Cannot capture DPX 10-Bit RGB");
    EXPECT_EQ(palette->lastInterruption(),
              "Sim Card A does not deliver its pictures in a form DPX 10-Bit RGB can be written from in 1080p29.97; "
              "the capture was not started. Choose another format in Capture Setup.");
    EXPECT_EQ(strip->toolTip(), palette->lastInterruption());
    EXPECT_EQ(controller->lastInterruption().kind, MediaLibController::Interruption::NotStarted);

    ASSERT_NO_FATAL_FAILURE(chooseAndCapture(*controller, "QuickTime ProRes 422"));
    EXPECT_TRUE(palette->lockButton()->isChecked());
    EXPECT_TRUE(waitUntil([&] { return !strip->activeMessages().contains(note); }, 5000)) << "the note leaves";
}

// A writer that cannot open its file (the folder gone since REC was checked) ends the take before it
// starts: the strip says so at once and the capture goes on.
TEST_F(PaletteTest, ATakeWhoseFileCannotBeOpenedSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(open());
    controller->setCaptureEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    const QString folder = dir.filePath("gone");
    controller->setCaptureFolder(folder);
    controller->startRecord();
    deliver(0, 3);
    ASSERT_TRUE(waitUntil([&] { return !palette->lastInterruption().isEmpty(); }));
    EXPECT_EQ(palette->lastInterruption(),
              QStringLiteral("%1 could not be opened for writing; the take was not started.")
                  .arg(QDir::toNativeSeparators(folder + "/Show.mov")));
    EXPECT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    EXPECT_TRUE(palette->messages()->activeMessages().contains(SidebarWidgetCapture::kNotStartedMessage));
    EXPECT_EQ(palette->messages()->messageText(SidebarWidgetCapture::kNotStartedMessage),
              "Not started: cannot open Show.mov");
}

// A small file system of its own at `path`, unmounted (lazily) when it goes; skips the case where
// no tmpfs can be mounted.
struct SmallDisk {
    explicit SmallDisk(const QString& where, const char* size, unsigned long flags = 0) : path(where)
    {
        QDir().mkpath(path);
        mounted = mount("tmpfs", path.toLocal8Bit().constData(), "tmpfs", flags, size) == 0;
        error = errno;
    }
    ~SmallDisk() { unmount(); }
    void unmount()
    {
        if (mounted)
            umount2(path.toLocal8Bit().constData(), MNT_DETACH);
        mounted = false;
    }
    QString path;
    bool mounted = false;
    int error = 0;
};

// A take whose file cannot be made (its folder on a read-only volume, which root cannot write
// either, or a stored name too long for its files) is said not started in the strip, with the
// reason, and the record button stays dark, also behind the popup; no file is made.
TEST_F(PaletteTest, AFolderThatCannotBeWrittenLeavesRecordDarkWithItsNote)
{
    ASSERT_NO_FATAL_FAILURE(open());
    SmallDisk disk(dir.filePath("readonly"), "size=1m", MS_RDONLY);
    if (!disk.mounted) {
        testsupport::withoutTmpfsHere(disk.error);
        return;
    }
    controller->setCaptureFolder(disk.path);
    controller->setCaptureEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    PopupLog popups;
    ASSERT_NO_FATAL_FAILURE(
        expectRefusedWithNote(popups, PopupDialog::CannotWriteCaptureFile, "Not started: readonly cannot be written"));
    EXPECT_EQ(popups.ids.size(), 1u);
    EXPECT_EQ(palette->lastInterruption(),
              QStringLiteral("The folder %1 cannot be written (Read-only file system); the take was not started.")
                  .arg(QDir::toNativeSeparators(disk.path)));
    EXPECT_TRUE(QDir(disk.path).entryList(QDir::Files).isEmpty());

    // A stored name its take's file could not carry (an older settings file) is refused the same.
    controller->setCaptureFolder(dir.path());
    controller->setCaptureProjectName(QString(252, QLatin1Char('n')));
    ASSERT_NO_FATAL_FAILURE(
        expectRefusedWithNote(popups, PopupDialog::CannotWriteCaptureFile, "Not started: the file name cannot be used"));
    EXPECT_TRUE(palette->lastInterruption().startsWith("The name is too long")) << palette->lastInterruption().toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.mov"}).isEmpty());
}

// Select refuses a name the take's files could not carry, with its note, and stores nothing:
// control characters (named as the Labels page names them, also when pasted) and a name that with
// a later take's number and the extension would pass the 255 bytes of a file name. A name that
// fits exactly is taken.
TEST_F(PaletteTest, SelectRefusesANameTheTakesFilesCouldNotCarry)
{
    ASSERT_NO_FATAL_FAILURE(open());
    PopupLog popups;
    const QString tooLong = QStringLiteral("The name is too long: with a later take's number and the extension "
                                           "(-00001.mov) its file name would be %1 bytes, and the folder holds "
                                           "names of up to 255 bytes.");
    const struct {
        QString name;
        QString note;
    } rows[] = {
        {"new\nline", QString::fromUtf8("A file name cannot hold control characters: \u201cnew[line break]line\u201d.")},
        {"tab\there", QString::fromUtf8("A file name cannot hold control characters: \u201ctab[tab]here\u201d.")},
        {QStringLiteral("c1") + QChar(0x85), QString::fromUtf8("A file name cannot hold control characters: "
                                                              "\u201cc1[U+0085]\u201d.")},
        {QString(252, QLatin1Char('n')), tooLong.arg(262)},
        {QString(246, QLatin1Char('n')), tooLong.arg(256)},
        {QString(123, QChar(0xE9)), tooLong.arg(256)}, // two bytes each
    };
    CaptureSetupDialog* dialog = showDialog();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note.toStdString());
        showDialog();
        // Pasted, as an operator would bring a line feed in.
        QApplication::clipboard()->setText(dir.filePath(row.name));
        dialog->fileField()->selectAll();
        dialog->fileField()->paste();
        ASSERT_EQ(dialog->fileField()->text(), dir.filePath(row.name));
        QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(noteShown(dialog, row.note));
        EXPECT_EQ(controller->getCaptureProjectName(), "Show");
        QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 1));
        EXPECT_EQ(controller->getCaptureProjectName(), "Show");
    }
    // 245 bytes, with "-00001.mov" 255: taken.
    showDialog();
    dialog->fileField()->setText(dir.filePath(QString(245, QLatin1Char('n'))));
    QMetaObject::invokeMethod(dialog, "onButtonClicked", Q_ARG(int, 0));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(controller->getCaptureProjectName(), QString(245, QLatin1Char('n')));
    EXPECT_TRUE(popups.ids.empty()) << "the note, not the popup";
}

// A take the disk fills under, or that the disk-space monitor stops at its last 30 s, is named with
// its saved file once the capture is back to capturing; "Disk almost full!", shown through the
// take, leaves the strip to the note, which stays through further frames, a late low report and the
// capture being stopped, and goes when the capture is armed again. The timecode is back at zero,
// as after the operator's stop.
class FullDiskTake : public PaletteTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FullDiskTake, IsNamedWithTheSavedFileUntilTheCaptureIsArmedAgain)
{
    const bool writerFills = GetParam();
    PopupLog popups;
    ASSERT_NO_FATAL_FAILURE(open());
    SmallDisk disk(dir.filePath("small"), "size=100m");
    if (writerFills && !disk.mounted) {
        testsupport::withoutTmpfsHere(disk.error);
        return;
    }
    controller->setCaptureFolder(disk.path);
    const QString path = QDir::toNativeSeparators(disk.path + "/Show.mov");
    // The monitor sees the disk low, not critically, until told otherwise; the writer keeps its own
    // limit.
    CaptureDiskSpaceMonitor* monitor = controller->diskSpaceMonitor();
    bool critical = false;
    monitor->setFreeSpaceQuery([&critical, monitor](const QString&, unsigned long long& bytes) {
        bytes = critical ? 1000 : monitor->lowPoint();
        return true;
    });
    ASSERT_NO_FATAL_FAILURE(recordTenFrames(card));
    SidebarWidgetCaptureAnimatedMessages* strip = palette->messages();
    const int low = SidebarWidgetCapture::kDiskLowMessage;
    ASSERT_EQ(strip->activeMessages(), QList<int>{low});
    EXPECT_EQ(strip->messageText(low), "Disk almost full!");
    int64_t next = 15;
    if (!writerFills) {
        critical = true;
        QMetaObject::invokeMethod(monitor, "checkDiskSpace");
        EXPECT_EQ(popups.ids, (std::vector<int>{PopupDialog::CaptureAborting}));
    }
    next = framesUntilCapturing(next, 400);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 15000))
        << "state " << int(controller->mediaLibState()) << " after " << next << " frames";
    const int note = SidebarWidgetCapture::kDiskFullMessage;
    const QString reason = writerFills
                               ? QStringLiteral("The disk is full, which stopped the recording.")
                               : QStringLiteral("The disk has room for less than 30 seconds more, which stopped the "
                                                "recording.");
    auto named = [&] {
        return strip->activeMessages().contains(note) && strip->messageText(note) == "Disk full, saved Show.mov"
               && palette->lastInterruption() == reason + QStringLiteral(" The recording was saved to %1.").arg(path);
    };
    EXPECT_TRUE(named()) << palette->lastInterruption().toStdString() << " / " << strip->messageText(note).toStdString();
    EXPECT_EQ(strip->toolTip(), palette->lastInterruption());
    // The warning fades out (when on screen) and the note holds the strip, fully shown.
    auto holds = [&] {
        return strip->activeMessages() == QList<int>{note} && strip->currentMessageIndex() == note
               && strip->animation()->state() == QAbstractAnimation::Paused && strip->fade() == 1.0;
    };
    EXPECT_TRUE(waitUntil(holds, 10000)) << "on the strip: " << strip->activeMessages().size() << " messages";
    keep(palette.get(), writerFills ? "capture_palette_disk_full" : "capture_palette_disk_critical");
    const QJsonObject v = streamOf(probeStreams(path), "video");
    EXPECT_GE(v.value("nb_read_frames").toString().toInt(), 10) << "the take is saved whole";

    // A late low report, frames going on, the capture stopping: still named, alone.
    QMetaObject::invokeMethod(controller.get(), "diskSpaceLow");
    EXPECT_EQ(strip->activeMessages(), QList<int>{note});
    QSignalSpy timecodes(controller.get(), &MediaLibController::timeCodeChanged);
    deliver(next, 3);
    ASSERT_TRUE(waitUntil([&] { return timecodes.size() >= 3; }));
    EXPECT_EQ(palette->timeCode()->text(), "00:00:00;00");
    EXPECT_TRUE(named());
    EXPECT_TRUE(holds());
    controller->setCaptureEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }));
    EXPECT_TRUE(named());
    controller->setCaptureEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    EXPECT_TRUE(palette->lastInterruption().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !strip->activeMessages().contains(note); }, 5000)) << "the note leaves";
}

INSTANTIATE_TEST_SUITE_P(PaletteTest, FullDiskTake, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "WriterFillsTheDisk" : "MonitorAtItsLastSeconds");
                         });

// A take whose file cannot be finished (the final rewrite of the file's start refused) is not said
// saved: the strip says the file is not finished, and the reason what it holds.
TEST_F(PaletteTest, ATakeWhoseFileCannotBeFinishedIsNotSaidSaved)
{
    PopupLog popups;
    ASSERT_NO_FATAL_FAILURE(open());
    CaptureDiskSpaceMonitor* monitor = controller->diskSpaceMonitor();
    std::atomic<bool> critical{false};
    monitor->setFreeSpaceQuery([&critical](const QString&, unsigned long long& bytes) {
        bytes = critical ? 1000 : 1ull << 40;
        return true;
    });
    ASSERT_NO_FATAL_FAILURE(recordTenFrames(card));
    VynQTMovie::File::setWriteSeam([](int fd, const iovec* v, int n, off_t offset) -> ssize_t {
        if (offset == 0) {
            errno = EIO;
            return -1;
        }
        return ::pwritev(fd, v, n, offset);
    });
    struct Restore {
        ~Restore() { VynQTMovie::File::setWriteSeam(nullptr); }
    } restore;
    critical = true;
    QMetaObject::invokeMethod(monitor, "checkDiskSpace");
    framesUntilCapturing(15, 400);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 15000));
    SidebarWidgetCaptureAnimatedMessages* strip = palette->messages();
    const int note = SidebarWidgetCapture::kDiskFullMessage;
    EXPECT_TRUE(waitUntil([&] { return strip->activeMessages().contains(note); }, 5000));
    EXPECT_EQ(strip->messageText(note), "Show.mov not finished");
    EXPECT_EQ(palette->lastInterruption(),
              QStringLiteral("The disk has room for less than 30 seconds more, which stopped the recording. %1 could "
                             "not be finished: it holds only what its last header describes, and may not play.")
                  .arg(showFile()));
    EXPECT_EQ(strip->toolTip(), palette->lastInterruption());
}

// The take's file or folder goes away while it is written: the take stops by itself within a few
// polls and the strip says what went. A file moved on its volume (alone or with its folder) is
// finished where it went, ffprobe counting its frames there, with no journal left, and only then
// said saved there; a take removed keeps its journal and is said lost, with what the next start
// does.
enum class Loss { FolderRemoved, FolderMoved, FileRemoved, FileMoved, DriveUnmounted };

std::string lossName(const ::testing::TestParamInfo<Loss>& info)
{
    const char* const names[] = {"FolderRemoved", "FolderMoved", "FileRemoved", "FileMoved", "DriveUnmounted"};
    return names[int(info.param)];
}

class LostTakeFile : public PaletteTest, public ::testing::WithParamInterface<Loss> {};

void startAgain(std::unique_ptr<MediaLibController>& controller, std::unique_ptr<SidebarWidgetCapture>& palette,
                const std::function<void()>& between);

// Whether a descriptor of this process leads to `path`.
bool heldOpen(const QString& path)
{
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == path)
            return true;
    return false;
}

TEST_P(LostTakeFile, StopsTheTakeAndSaysWhatWasLost)
{
    const Loss loss = GetParam();
    ASSERT_NO_FATAL_FAILURE(open());
    const QString folder = dir.filePath("takes");
    ASSERT_TRUE(testsupport::madeFolder(folder));
    std::unique_ptr<SmallDisk> disk;
    if (loss == Loss::DriveUnmounted) {
        disk = std::make_unique<SmallDisk>(folder, "size=200m");
        if (!disk->mounted) {
            testsupport::withoutTmpfsHere(disk->error);
            return;
        }
    }
    controller->setCaptureFolder(folder);
    controller->diskSpaceMonitor()->setFreeSpaceQuery([](const QString&, unsigned long long& bytes) {
        bytes = 1ull << 40;
        return true;
    });
    PopupLog popups;
    const QString file = folder + "/Show.mov";
    ASSERT_NO_FATAL_FAILURE(recordTenFrames(card));
    ASSERT_TRUE(QFileInfo(file).isFile());
    switch (loss) {
    case Loss::FolderRemoved: ASSERT_TRUE(QDir(folder).removeRecursively()); break;
    case Loss::FolderMoved: ASSERT_TRUE(QDir().rename(folder, dir.filePath("elsewhere"))); break;
    case Loss::FileRemoved: ASSERT_TRUE(QFile::remove(file)); break;
    case Loss::FileMoved: ASSERT_TRUE(QFile::rename(file, folder + "/Renamed.mov")); break;
    case Loss::DriveUnmounted: disk->unmount(); break;
    }
    // Frames keep coming, as from a card; the take ends at the next ones once stopped.
    const int64_t next = framesUntilCapturing(15, 600);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 10000))
        << "the take goes on: state " << int(controller->mediaLibState());
    SidebarWidgetCaptureAnimatedMessages* strip = palette->messages();
    const int note = SidebarWidgetCapture::kFileLostMessage;
    const bool folderGone = loss != Loss::FileRemoved && loss != Loss::FileMoved;
    const bool moved = loss == Loss::FolderMoved || loss == Loss::FileMoved;
    EXPECT_TRUE(strip->activeMessages().contains(note));
    if (moved) {
        const QString now = loss == Loss::FolderMoved ? dir.filePath("elsewhere/Show.mov") : folder + "/Renamed.mov";
        EXPECT_EQ(strip->messageText(note), loss == Loss::FolderMoved ? "Folder moved, saved Show.mov"
                                                                      : "File moved, saved Renamed.mov");
        EXPECT_EQ(palette->lastInterruption(),
                  (loss == Loss::FolderMoved
                       ? QStringLiteral("The folder %1 was moved while Show.mov was written in it, which stopped the "
                                        "recording.")
                             .arg(QDir::toNativeSeparators(folder))
                       : QStringLiteral("The file %1 was moved while it was written, which stopped the recording.")
                             .arg(QDir::toNativeSeparators(file)))
                      + QStringLiteral(" The recording was saved to %1.").arg(QDir::toNativeSeparators(now)));
        EXPECT_EQ(controller->lastInterruption().file, now);
        EXPECT_TRUE(controller->lastInterruption().moved);
        EXPECT_TRUE(QFileInfo(now).isFile());
        EXPECT_FALSE(heldOpen(now)) << "the ended take's file is let go";
        // Finished where it went: it plays every frame it was given, and its journal is gone
        // wherever it lay.
        const outsidetool::Result probe =
            runTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                "stream=nb_read_frames", "-of", "csv=p=0", now});
        ASSERT_EQ(probe.exitCode, 0) << probe.why;
        EXPECT_GE(probe.out.trimmed().toInt(), 10) << "the moved take plays whole";
        EXPECT_FALSE(QFileInfo(VynQTMovie::TakeJournalPath(QFile::encodeName(now).toStdString()).c_str()).exists());
        EXPECT_FALSE(QFileInfo(folder + "/.Show.mov.journal").exists());
        EXPECT_FALSE(QFileInfo(dir.filePath("elsewhere/.Show.mov.journal")).exists());
    } else {
        EXPECT_EQ(strip->messageText(note), folderGone ? "Folder gone, Show.mov lost" : "File gone, Show.mov lost");
        EXPECT_EQ(palette->lastInterruption(),
                  folderGone ? QStringLiteral("The folder %1 went away while Show.mov was written in it, which "
                                              "stopped the recording; the recording is not there. If the folder "
                                              "comes back at %1, the next start mends the take from its journal; "
                                              "until then each start names it.")
                                   .arg(QDir::toNativeSeparators(folder))
                             : QStringLiteral("The file %1 went away while it was written, which stopped the "
                                              "recording; the recording is not there. If it is put back as %1, the "
                                              "next start mends it from its journal; until then each start names "
                                              "it, and removing %2 forgets it.")
                                   .arg(QDir::toNativeSeparators(file),
                                        QDir::toNativeSeparators(folder + "/.Show.mov.journal")));
        for (int i : strip->activeMessages())
            EXPECT_FALSE(strip->messageText(i).contains("saved")) << strip->messageText(i).toStdString();
    }
    EXPECT_EQ(strip->toolTip(), palette->lastInterruption());
    EXPECT_EQ(controller->lastInterruption().kind, MediaLibController::Interruption::FileLost);
    EXPECT_TRUE(popups.ids.empty());
    keep(palette.get(), "capture_palette_file_lost");
    // The capture goes on, and the next take is written where the folder is again; beside a lost
    // file its journal stays, byte for byte, and keeps the name: the next take takes the next one.
    ASSERT_TRUE(testsupport::madeFolder(folder));
    const QString journal = folder + "/.Show.mov.journal";
    const bool fileLost = loss == Loss::FileRemoved;
    EXPECT_EQ(QFileInfo(journal).isFile(), fileLost) << "the journal stays beside the lost take's name";
    QByteArray kept;
    if (fileLost) {
        QFile j(journal);
        ASSERT_TRUE(j.open(QIODevice::ReadOnly));
        kept = j.readAll();
    }
    palette->record();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == RecordStarting; }));
    ASSERT_EQ(deliver(next, 5), 5);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }));
    EXPECT_TRUE(palette->lastInterruption().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !strip->activeMessages().contains(note); }, 5000)) << "the note leaves";
    EXPECT_TRUE(QFileInfo(fileLost ? folder + "/Show-00001.mov" : file).isFile());
    if (fileLost) {
        QFile j(journal);
        ASSERT_TRUE(j.open(QIODevice::ReadOnly)) << "the lost take's journal stays";
        EXPECT_TRUE(j.readAll() == kept) << "the lost take's journal is left byte for byte";
    }
    // Once the next take is done, each start names the lost take as cut while it was written as
    // long as its journal stays; a folder there again without it ends the record.
    palette->record();
    framesUntilCapturing(next + 5, 600);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 10000));
    ASSERT_NO_FATAL_FAILURE(startAgain(controller, palette, {}));
    const QList<MediaLibController::CutTake> cut = controller->cutTakes();
    if (fileLost) {
        ASSERT_EQ(cut.size(), 1);
        EXPECT_EQ(cut[0].note, "Show.mov was cut while it was written and could not be mended: its file is gone");
        EXPECT_EQ(Settings::getInstance()->getKeptTakes(), QStringList{file});
    } else {
        EXPECT_TRUE(cut.isEmpty()) << cut[0].note.toStdString();
        EXPECT_TRUE(Settings::getInstance()->getKeptTakes().isEmpty());
    }
}

// A take moved on its volume and cut there while it is written cannot be finished where it went:
// the strip says it is not finished, never saved, and its tooltip says where it lies and what the
// next start does; its journal stays where the take was written.
TEST_F(PaletteTest, ATakeMovedAndCutWhileWrittenIsSaidNotFinished)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const QString folder = dir.filePath("takes");
    ASSERT_TRUE(testsupport::madeFolder(folder));
    controller->setCaptureFolder(folder);
    controller->diskSpaceMonitor()->setFreeSpaceQuery([](const QString&, unsigned long long& bytes) {
        bytes = 1ull << 40;
        return true;
    });
    const QString file = folder + "/Show.mov", now = folder + "/Renamed.mov";
    ASSERT_NO_FATAL_FAILURE(recordTenFrames(card));
    ASSERT_TRUE(QFile::rename(file, now));
    ASSERT_EQ(::truncate(QFile::encodeName(now).constData(), 4096), 0);
    framesUntilCapturing(15, 600);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 10000));
    SidebarWidgetCaptureAnimatedMessages* strip = palette->messages();
    const int note = SidebarWidgetCapture::kDiskFullMessage;
    ASSERT_TRUE(strip->activeMessages().contains(note));
    EXPECT_EQ(strip->messageText(note), "Renamed.mov not finished");
    EXPECT_FALSE(strip->activeMessages().contains(SidebarWidgetCapture::kFileLostMessage));
    const QString journal = folder + "/.Show.mov.journal";
    EXPECT_EQ(palette->lastInterruption(),
              QStringLiteral("The file %1 was moved to %2 while it was written, which stopped the recording; the take "
                             "could not be finished there. If it is put back as %1, the next start mends it from its "
                             "journal; until then each start names it, and removing %3 forgets it.")
                  .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(now), QDir::toNativeSeparators(journal)));
    EXPECT_EQ(strip->toolTip(), palette->lastInterruption());
    EXPECT_TRUE(QFileInfo(journal).isFile());
    EXPECT_EQ(Settings::getInstance()->getKeptTakes(), QStringList{file});
}

INSTANTIATE_TEST_SUITE_P(PaletteTest, LostTakeFile,
                         ::testing::Values(Loss::FolderRemoved, Loss::FolderMoved, Loss::FileRemoved,
                                           Loss::FileMoved, Loss::DriveUnmounted),
                         lossName);

} // namespace

int main(int argc, char** argv) { return capturetest::runCaptureTests(argc, argv); }

namespace {

int framesRead(const QString& path)
{
    const Tool t = runTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                       "stream=nb_read_frames", "-of", "csv=p=0", path});
    return t.exitCode == 0 ? t.out.trimmed().toInt() : -1;
}

// The program quits and starts again (the settings kept), with a palette made anew; `between`
// runs while no controller is there.
void startAgain(std::unique_ptr<MediaLibController>& controller, std::unique_ptr<SidebarWidgetCapture>& palette,
                const std::function<void()>& between = {})
{
    controller->saveSettings();
    palette.reset();
    controller.reset();
    if (between)
        between();
    controller = std::make_unique<MediaLibController>(nullptr);
    controller->changeCaptureVideoMode(VynFourCC("10p7"));
    palette = std::make_unique<SidebarWidgetCapture>();
    palette->connectToModel(controller.get());
    palette->show();
}

} // namespace

// The program dies during a take (its file and journal as a kill leaves them: copied, journal
// first, while the take runs past its first second): the next start mends the take and the strip
// names it with what it kept, its path in the tooltip, until the next take starts; ffprobe reads the
// frames it says. A journal that is no journal leaves its take as it is, with a note saying why.
TEST_F(PaletteTest, ATakeTheProgramsEndCutIsMendedAndNamedAtTheNextStart)
{
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
        FAIL() << "ffprobe is not on PATH (scripts/install-deps installs it)";
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(recordTenFrames(card));
    const QString file = dir.filePath("Show.mov");
    const QString journal = dir.filePath(".Show.mov.journal");
    ASSERT_TRUE(QFileInfo(journal).isFile()) << "the take keeps its journal while it is written";
    // The take as a kill would leave it, journal first, once more than a second of it is in the
    // journal (the sound may run ahead of the pictures): a copy mended aside tells.
    const QString probe = dir.filePath("probe");
    ASSERT_TRUE(testsupport::madeFolder(probe));
    int probed = -1;
    for (int64_t next = 15; next < 600 && probed <= 25; next += 15) {
        ASSERT_EQ(deliver(next, 15), 15);
        for (const QString& copy : {dir.filePath("cut.journal"), dir.filePath("cut.mov"), probe + "/.Show.mov.journal",
                                    probe + "/Show.mov"})
            QFile::remove(copy);
        // One snapshot for both: the writer goes on between two copies of the live files.
        ASSERT_TRUE(QFile::copy(journal, dir.filePath("cut.journal")));
        ASSERT_TRUE(QFile::copy(file, dir.filePath("cut.mov")));
        ASSERT_TRUE(QFile::copy(dir.filePath("cut.journal"), probe + "/.Show.mov.journal"));
        ASSERT_TRUE(QFile::copy(dir.filePath("cut.mov"), probe + "/Show.mov"));
        MediaLib::MendTakesIn(QFile::encodeName(probe).toStdString());
        probed = framesRead(probe + "/Show.mov");
    }
    ASSERT_GT(probed, 25);
    palette->record();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 15000));
    EXPECT_FALSE(QFileInfo(journal).exists()) << "a take that ends normally leaves no journal";
    const int whole = framesRead(file);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(dir.filePath("cut.mov"), file));
    ASSERT_TRUE(QFile::rename(dir.filePath("cut.journal"), journal));
    // Beside it a take whose journal is no journal.
    const QByteArray broken = "not a journal at all";
    {
        QFile f(dir.filePath(".Broken.mov.journal"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(broken);
        QFile m(dir.filePath("Broken.mov"));
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        m.write(broken);
    }

    ASSERT_NO_FATAL_FAILURE(startAgain(controller, palette));
    const QList<MediaLibController::CutTake> cut = controller->cutTakes();
    ASSERT_EQ(cut.size(), 2);
    EXPECT_EQ(cut[0].file, dir.filePath("Broken.mov"));
    EXPECT_FALSE(cut[0].mended);
    EXPECT_EQ(cut[0].note, "Broken.mov was cut when the program stopped and could not be mended: it is no take journal");
    EXPECT_TRUE(QFileInfo(dir.filePath(".Broken.mov.journal")).isFile()) << "left as it is";
    EXPECT_EQ(cut[1].file, file);
    EXPECT_TRUE(cut[1].mended);
    const QRegularExpression said("^Show\\.mov was cut when the program stopped; (\\d+\\.\\d) s kept$");
    const QRegularExpressionMatch m = said.match(cut[1].note);
    ASSERT_TRUE(m.hasMatch()) << cut[1].note.toStdString();
    EXPECT_FALSE(QFileInfo(journal).exists());
    const int read = framesRead(file);
    EXPECT_EQ(read, probed) << "more than a second of the take is kept";
    EXPECT_LE(read, whole);
    EXPECT_NEAR(m.captured(1).toDouble(), read * 1001.0 / 30000, 0.1);

    SidebarWidgetCaptureAnimatedMessages* strip = palette->messages();
    const int note = SidebarWidgetCapture::kCutTakeMessage;
    EXPECT_TRUE(strip->activeMessages().contains(note));
    // The strip's line is short; the whole sentences are in its tooltip.
    EXPECT_EQ(strip->messageText(note), "Broken.mov cut, not mended");
    EXPECT_EQ(strip->toolTip(), QString("%1 (%2)\n%3 (%4)")
                                    .arg(cut[0].note, QDir::toNativeSeparators(cut[0].file), cut[1].note,
                                         QDir::toNativeSeparators(file)));
    keep(palette.get(), "palette-cut-take");

    // The next take leaves the strip to itself.
    ASSERT_TRUE(waitUntil([&] { return palette->lockButton()->isEnabled(); }));
    controller->setCaptureEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    EXPECT_TRUE(strip->activeMessages().contains(note)) << "the capture alone does not end the note";
    palette->record();
    ASSERT_EQ(deliver(0, 5), 5);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }));
    EXPECT_TRUE(waitUntil([&] { return !strip->activeMessages().contains(note); }, 5000));
    EXPECT_TRUE(strip->toolTip().isEmpty());
}

// A killed image sequence's folder thrown away and another made under its name (given the freed
// inode, as ext4 gives it; here its journal names the new folder's inode outright), holding a
// logo and a title card of the frames' extension smaller than a frame: the next start leaves them
// byte for byte, keeps the journal and names the folder as not the take.
TEST_F(PaletteTest, AnotherFolderInASequencesPlaceIsNamedAndLeftAsItIs)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const QString take = dir.filePath("Reel 1");
    ASSERT_TRUE(testsupport::madeNewFolder(take));
    const QByteArray logo(1000, 'l'), title(2000, 't');
    for (const auto& file : {std::make_pair(QString("logo.tga"), logo), std::make_pair(QString("title card.tga"), title)}) {
        QFile f(take + "/" + file.first);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file.second);
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(take).constData(), &st), 0);
    // The journal of the take that lay there: a TGA frame of 64x32 pictures.
    VynQTMovie::TakeJournalInfo info;
    info.kind = VynQTMovie::TakeJournalInfo::Sequence;
    info.frameDuration = 1001;
    info.frameScale = 30000;
    info.name = "Reel 1";
    info.extension = ".tga";
    VynQTMovie::NewTakeId(info.takeId);
    info.inode = uint64_t(st.st_ino);
    const std::string journal = VynQTMovie::TakeJournalPath(QFile::encodeName(take).toStdString());
    {
        VynQTMovie::TakeJournal j;
        j.create(journal, info);
        ASSERT_TRUE(j.noteFrameBytes(18 + 64 * 32 * 4));
        j.close();
    }
    QFile jf(QString::fromStdString(journal));
    ASSERT_TRUE(jf.open(QIODevice::ReadOnly));
    const QByteArray journalBytes = jf.readAll();
    jf.close();

    ASSERT_NO_FATAL_FAILURE(startAgain(controller, palette));
    const QList<MediaLibController::CutTake> cut = controller->cutTakes();
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut[0].file, take);
    EXPECT_FALSE(cut[0].mended);
    EXPECT_TRUE(cut[0].foreign);
    EXPECT_EQ(cut[0].note, "Reel 1 was not mended: it is not the take its journal was written for");
    EXPECT_EQ(palette->messages()->messageText(SidebarWidgetCapture::kCutTakeMessage), "Reel 1 not mended");
    for (const auto& file : {std::make_pair(QString("logo.tga"), logo), std::make_pair(QString("title card.tga"), title)}) {
        QFile f(take + "/" + file.first);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.first.toStdString() << " is left";
        EXPECT_EQ(f.readAll(), file.second) << file.first.toStdString() << " is left byte for byte";
    }
    EXPECT_EQ(QDir(take).entryList(QDir::Files | QDir::Hidden).size(), 2);
    ASSERT_TRUE(jf.open(QIODevice::ReadOnly)) << "the journal stays";
    EXPECT_EQ(jf.readAll(), journalBytes);
}

// The take's journal cannot be made (a folder is in its place): the strip names the take at risk at
// once while the take goes on, the whole sentence in its tooltip, until a checkpoint makes the
// journal once the folder is gone. Killed while it had none (its file and the settings as a kill
// leaves them), the next start names the take as cut and not mended.
TEST_F(PaletteTest, ATakeWhoseJournalCannotBeMadeIsNamedDuringItAndAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const QString file = dir.filePath("Show.mov");
    const QString journal = dir.filePath(".Show.mov.journal");
    ASSERT_TRUE(testsupport::madeFolder(journal));
    ASSERT_NO_FATAL_FAILURE(recordTenFrames(card));
    SidebarWidgetCaptureAnimatedMessages* strip = palette->messages();
    const int note = SidebarWidgetCapture::kJournalMessage;
    ASSERT_TRUE(waitUntil([&] { return strip->activeMessages().contains(note); }, 5000));
    EXPECT_EQ(strip->messageText(note), "No journal, Show.mov at risk");
    EXPECT_EQ(strip->toolTip(), QString("The journal of %1 cannot be written (%2): the take goes on, but it would be "
                                        "lost if the program stopped now.")
                                    .arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(std::strerror(EISDIR))));
    EXPECT_EQ(controller->mediaLibState(), Recording);
    keep(palette.get(), "palette-journal-failing");
    // The take and the settings as a kill now would leave them.
    QString trouble;
    ASSERT_EQ(Settings::getInstance()->getTakeInProgress(trouble), file);
    EXPECT_FALSE(trouble.isEmpty());
    ASSERT_TRUE(QFile::copy(file, dir.filePath("cut.mov")));
    // The folder gone, a checkpoint makes the journal and the note leaves.
    ASSERT_TRUE(QDir(journal).removeRecursively());
    for (int64_t next = 15; next < 300 && strip->activeMessages().contains(note); next += 15)
        ASSERT_EQ(deliver(next, 15), 15);
    EXPECT_TRUE(waitUntil([&] { return !strip->activeMessages().contains(note); }, 5000));
    EXPECT_TRUE(QFileInfo(journal).isFile());
    EXPECT_TRUE(strip->toolTip().isEmpty());
    palette->record();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 15000));
    EXPECT_TRUE(Settings::getInstance()->getTakeInProgress(trouble).isEmpty()) << "a take that ends is no more kept";
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(dir.filePath("cut.mov"), file));

    ASSERT_NO_FATAL_FAILURE(startAgain(controller, palette, [&] {
        Settings::getInstance()->setTakeInProgress(file, "failed");
    }));
    const QList<MediaLibController::CutTake> cut = controller->cutTakes();
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut[0].file, file);
    EXPECT_FALSE(cut[0].mended);
    EXPECT_EQ(cut[0].note, "Show.mov was cut when the program stopped and cannot be mended: its journal could not be "
                           "written");
    strip = palette->messages();
    EXPECT_TRUE(strip->activeMessages().contains(SidebarWidgetCapture::kCutTakeMessage));
    EXPECT_EQ(strip->messageText(SidebarWidgetCapture::kCutTakeMessage), "Show.mov cut, not mended");
    EXPECT_EQ(strip->toolTip(), QString("%1 (%2)").arg(cut[0].note, QDir::toNativeSeparators(file)));
    EXPECT_TRUE(QFileInfo(file).isFile()) << "left as it is";
    keep(palette.get(), "palette-cut-take-without-journal");
    // Said once: the start after it says nothing of it.
    ASSERT_NO_FATAL_FAILURE(startAgain(controller, palette));
    EXPECT_TRUE(controller->cutTakes().isEmpty());
}

namespace {

// The capture folder the settings keep for the next start.
void storeCaptureFolder(const QString& to)
{
    QString name, folder, project;
    uint32_t mode = 0;
    int quality = 0, format = 0;
    bool video = true, timeLine = false;
    ASSERT_TRUE(Settings::getInstance()->getCaptureSettings(name, mode, quality, folder, project, format, video,
                                                            timeLine));
    Settings::getInstance()->setCaptureSettings(name, mode, quality, to, project, format, video, timeLine);
}

// The video frames ffprobe reads in `path` into `n`; a failed ffprobe fails the test saying why.
void readFrames(const QString& path, int& n)
{
    const Tool t = runTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                       "stream=nb_read_frames", "-of", "csv=p=0", path});
    ASSERT_EQ(t.exitCode, 0) << t.why;
    n = t.out.trimmed().toInt();
}

// The seconds the movie in `path` lasts by ffprobe (its longest track: the sound may run ahead of
// the pictures) into `seconds`.
void readSeconds(const QString& path, double& seconds)
{
    const Tool t = runTool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    ASSERT_EQ(t.exitCode, 0) << t.why;
    bool ok = false;
    seconds = t.out.trimmed().toDouble(&ok);
    ASSERT_TRUE(ok) << "ffprobe gave no duration for " << path.toStdString() << ": " << t.out.toStdString();
}

// The program dies during a take in one folder (its file, journal and settings as a kill leaves
// them) and the capture folder is another at the next start: the take is mended all the same,
// named in the strip, and the record of it ends.
TEST_F(PaletteTest, ATakeKilledBeforeTheCaptureFolderChangedIsMendedAtTheNextStart)
{
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
        FAIL() << "ffprobe is not on PATH (scripts/install-deps installs it)";
    ASSERT_NO_FATAL_FAILURE(open());
    const QString file = dir.filePath("Show.mov");
    const QString journal = dir.filePath(".Show.mov.journal");
    ASSERT_NO_FATAL_FAILURE(leaveAKilledTake(file));
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    ASSERT_NO_FATAL_FAILURE(startAgain(controller, palette, [&] {
        storeCaptureFolder(other.path());
        Settings::getInstance()->setTakeInProgress(file);
    }));
    const QList<MediaLibController::CutTake> cut = controller->cutTakes();
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut[0].file, file);
    EXPECT_TRUE(cut[0].mended) << cut[0].note.toStdString();
    EXPECT_FALSE(QFileInfo(journal).exists());
    int read = 0;
    ASSERT_NO_FATAL_FAILURE(readFrames(file, read));
    EXPECT_GT(read, 0);
    double lasts = 0;
    ASSERT_NO_FATAL_FAILURE(readSeconds(file, lasts));
    EXPECT_NEAR(cut[0].seconds, lasts, 0.05) << "the seconds said are the seconds the take lasts";
    EXPECT_TRUE(palette->messages()->activeMessages().contains(SidebarWidgetCapture::kCutTakeMessage));
    QString trouble;
    EXPECT_TRUE(Settings::getInstance()->getTakeInProgress(trouble).isEmpty());
}

} // namespace

namespace {


// The program dies during a take in capB (its file, journal and settings as a kill leaves them).
// The take moved away, the start names it as cut with its file gone and keeps its journal; the
// capture folder then changed to capC, the next start still names it, and once it is put back the
// start after mends it (ffprobe reads the frames it says) and the record of it ends. The same take
// with its whole folder renamed before the start is named with its folder gone, and mended once
// the folder is back.
TEST_F(PaletteTest, AKeptJournalIsFoundWhicheverCaptureFolderComesNext)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const QString capB = dir.filePath("capB"), capC = dir.filePath("capC");
    ASSERT_TRUE(testsupport::madeFolder(capB));
    ASSERT_TRUE(testsupport::madeFolder(capC));
    controller->setCaptureFolder(capB);
    const QString file = capB + "/Show.mov";
    const QString journal = capB + "/.Show.mov.journal";
    // Killed, and the take moved away before the next start.
    const QString away = dir.filePath("away.mov");
    ASSERT_NO_FATAL_FAILURE(leaveAKilledTake(file, away));
    ASSERT_NO_FATAL_FAILURE(startAgain(controller, palette, [&] { Settings::getInstance()->setTakeInProgress(file); }));
    auto expectNamedNotMended = [&](const char* why) {
        const QList<MediaLibController::CutTake> cut = controller->cutTakes();
        ASSERT_EQ(cut.size(), 1);
        EXPECT_EQ(cut[0].file, file);
        EXPECT_FALSE(cut[0].mended);
        EXPECT_EQ(cut[0].note,
                  QString("Show.mov was cut when the program stopped and could not be mended: %1").arg(why));
        EXPECT_EQ(palette->messages()->messageText(SidebarWidgetCapture::kCutTakeMessage), "Show.mov cut, not mended");
        EXPECT_EQ(Settings::getInstance()->getKeptTakes(), QStringList{file}) << "the take stays on record";
    };
    ASSERT_NO_FATAL_FAILURE(expectNamedNotMended("its file is gone"));
    EXPECT_TRUE(QFileInfo(journal).isFile());
    // Another capture folder: the take is still looked at.
    ASSERT_NO_FATAL_FAILURE(startAgain(controller, palette, [&] { storeCaptureFolder(capC); }));
    EXPECT_EQ(controller->getCaptureFolder(), capC);
    ASSERT_NO_FATAL_FAILURE(expectNamedNotMended("its file is gone"));
    // Put back: mended where it lies, the capture folder still capC.
    ASSERT_NO_FATAL_FAILURE(startAgain(controller, palette, [&] { ASSERT_TRUE(QFile::rename(away, file)); }));
    QList<MediaLibController::CutTake> cut = controller->cutTakes();
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut[0].file, file);
    EXPECT_TRUE(cut[0].mended) << cut[0].note.toStdString();
    EXPECT_FALSE(QFileInfo(journal).exists());
    int read = 0;
    ASSERT_NO_FATAL_FAILURE(readFrames(file, read));
    EXPECT_GT(read, 0);
    double lasts = 0;
    ASSERT_NO_FATAL_FAILURE(readSeconds(file, lasts));
    EXPECT_NEAR(cut[0].seconds, lasts, 0.05) << "the seconds said are the seconds the take lasts";
    EXPECT_TRUE(Settings::getInstance()->getKeptTakes().isEmpty()) << "the record ends with its journal";
    QString trouble;
    EXPECT_TRUE(Settings::getInstance()->getTakeInProgress(trouble).isEmpty());

    // Killed again (the mended take put back as a kill would leave it), then its folder renamed.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_NO_FATAL_FAILURE(startAgain(controller, palette, [&] { storeCaptureFolder(capB); }));
    ASSERT_NO_FATAL_FAILURE(leaveAKilledTake(file));
    const QString moved = dir.filePath("capB moved");
    ASSERT_NO_FATAL_FAILURE(startAgain(controller, palette, [&] {
        Settings::getInstance()->setTakeInProgress(file);
        storeCaptureFolder(capC);
        ASSERT_TRUE(QDir().rename(capB, moved));
    }));
    ASSERT_NO_FATAL_FAILURE(expectNamedNotMended("its folder is gone"));
    ASSERT_NO_FATAL_FAILURE(startAgain(controller, palette, [&] { ASSERT_TRUE(QDir().rename(moved, capB)); }));
    cut = controller->cutTakes();
    ASSERT_EQ(cut.size(), 1);
    EXPECT_TRUE(cut[0].mended) << cut[0].note.toStdString();
    EXPECT_FALSE(QFileInfo(journal).exists());
    ASSERT_NO_FATAL_FAILURE(readFrames(file, read));
    EXPECT_GT(read, 0);
    EXPECT_TRUE(Settings::getInstance()->getKeptTakes().isEmpty());
}

} // namespace

namespace {

// A DPX take's folder renamed while it records: the take stops within a few polls, is finished
// where it went (ffprobe decodes every frame file there, soxi reads its sound) with no journal or
// take id left, and only then is said saved there; the folder removed is said lost, never saved.
enum class SequenceLoss { Renamed, Removed };

class LostSequenceFolder : public PaletteTest, public ::testing::WithParamInterface<SequenceLoss> {};

TEST_P(LostSequenceFolder, IsFinishedWhereItWentOrSaidLost)
{
    const bool renamed = GetParam() == SequenceLoss::Renamed;
    // A card that also delivers the RGB pictures DPX is written from (its modes read as it arrives).
    sim->holdNotifications(1);
    card = sim->addDevice("Sim Card A", "Sim model");
    sim->addMode(card, 0, kHp29, "mode", 320, 240, 1001, 30000, kProgressive, 0);
    sim->addMode(card, 0, VynFourCC("Hi59"), "mode", 1920, 1080, 1001, 30000, kUpper, 0);
    for (uint32_t mode : {kHp29, VynFourCC("Hi59")})
        for (uint32_t pixels : {k2vuy, uint32_t(plexaPixelFormat10BitRGB)})
            sim->setSupport(card, 0, mode, pixels, 1);
    sim->holdNotifications(0);
    ASSERT_TRUE(sim->waitIdle(5000));
    controller = std::make_unique<MediaLibController>(nullptr);
    controller->changeCaptureVideoMode(VynFourCC("10p7"));
    controller->setCaptureFolder(dir.path());
    controller->setCaptureProjectName("Show");
    palette = std::make_unique<SidebarWidgetCapture>();
    palette->connectToModel(controller.get());
    palette->show();
    controller->diskSpaceMonitor()->setFreeSpaceQuery([](const QString&, unsigned long long& bytes) {
        bytes = 1ull << 40;
        return true;
    });
    ASSERT_TRUE(waitUntil([&] { return palette->lockButton()->isEnabled(); }));
    QStringList formats;
    controller->getCaptureFormatList(formats);
    ASSERT_TRUE(formats.contains("DPX 10-Bit RGB")) << formats.join(", ").toStdString();
    controller->setCaptureFormatIndex(int(formats.indexOf("DPX 10-Bit RGB")));
    PopupLog popups;
    ASSERT_NO_FATAL_FAILURE(recordTenFrames(card));
    const QString take = dir.filePath("Show"), moved = dir.filePath("Show moved");
    ASSERT_TRUE(QFileInfo(take).isDir());
    if (renamed)
        ASSERT_TRUE(QDir().rename(take, moved));
    else // as rm -r does it while frames go on arriving: again while the writer adds one meanwhile
        ASSERT_TRUE(waitUntil([&] { return QDir(take).removeRecursively(); }, 10000));
    framesUntilCapturing(15, 600);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 10000))
        << "the take goes on: state " << int(controller->mediaLibState());
    SidebarWidgetCaptureAnimatedMessages* strip = palette->messages();
    const int note = SidebarWidgetCapture::kFileLostMessage;
    EXPECT_TRUE(strip->activeMessages().contains(note));
    const QString journal = dir.filePath(".Show.journal");
    if (!renamed) {
        EXPECT_EQ(strip->messageText(note), "Folder gone, Show lost");
        EXPECT_TRUE(palette->lastInterruption().startsWith(
            QStringLiteral("The folder %1 went away while it was written, which stopped the recording; the "
                           "recording is not there.")
                .arg(QDir::toNativeSeparators(take))))
            << palette->lastInterruption().toStdString();
        for (int i : strip->activeMessages())
            EXPECT_FALSE(strip->messageText(i).contains("saved")) << strip->messageText(i).toStdString();
        EXPECT_TRUE(QFileInfo(journal).isFile()) << "the lost take keeps its journal";
        return;
    }
    EXPECT_EQ(strip->messageText(note), "Folder moved, saved Show moved");
    EXPECT_EQ(palette->lastInterruption(),
              QStringLiteral("The folder %1 was moved while it was written, which stopped the recording. The "
                             "recording was saved to %2.")
                  .arg(QDir::toNativeSeparators(take), QDir::toNativeSeparators(moved)));
    EXPECT_EQ(controller->lastInterruption().file, moved);
    EXPECT_TRUE(controller->lastInterruption().moved);
    EXPECT_FALSE(QFileInfo(journal).exists()) << "the journal goes";
    EXPECT_TRUE(QDir(moved).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty()) << "no take id is left";
    const QStringList frames = QDir(moved).entryList({"*.dpx"}, QDir::Files, QDir::Name);
    ASSERT_GE(frames.size(), 10) << frames.join(' ').toStdString();
    const Tool probe = runTool("ffprobe", {"-v", "error", "-f", "image2", "-pattern_type", "glob", "-i",
                                           moved + "/*.dpx", "-count_frames", "-select_streams", "v:0",
                                           "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0"});
    ASSERT_EQ(probe.exitCode, 0) << probe.why;
    EXPECT_EQ(probe.out.trimmed().toInt(), frames.size()) << "every frame file where the folder went decodes";
    const QString sound = moved + "/Show.wav";
    ASSERT_TRUE(QFileInfo(sound).isFile()) << QDir(moved).entryList(QDir::Files).join(' ').toStdString();
    const Tool samples = runTool("soxi", {"-s", sound});
    ASSERT_EQ(samples.exitCode, 0) << samples.why;
    EXPECT_GT(samples.out.trimmed().toLongLong(), 0) << "its sound says what it holds";
}

INSTANTIATE_TEST_SUITE_P(PaletteTest, LostSequenceFolder,
                         ::testing::Values(SequenceLoss::Renamed, SequenceLoss::Removed),
                         [](const ::testing::TestParamInfo<SequenceLoss>& i) {
                             return std::string(i.param == SequenceLoss::Renamed ? "Renamed" : "Removed");
                         });

} // namespace

namespace {

// How the take's journal leaves its name while the take is written.
enum class JournalGone { Removed, MovedAwayAndLinked, DanglingLink, CopyOfItself, AnotherUsersFile, OwnFile };

std::string journalGoneName(const ::testing::TestParamInfo<JournalGone>& info)
{
    switch (info.param) {
    case JournalGone::Removed: return "Removed";
    case JournalGone::MovedAwayAndLinked: return "MovedAwayAndLinked";
    case JournalGone::DanglingLink: return "DanglingLink";
    case JournalGone::CopyOfItself: return "CopyOfItself";
    case JournalGone::AnotherUsersFile: return "AnotherUsersFile";
    case JournalGone::OwnFile: return "OwnFile";
    }
    return "?";
}

class JournalLeavesItsName : public PaletteTest, public ::testing::WithParamInterface<JournalGone> {};

} // namespace

// The journal removed, moved away with a link to it put at its name, replaced by a dangling link,
// by a copy of itself (a sync tool putting back a hidden file it removed), by another user's file
// or by a file of one's own two seconds into a take, which then goes on for three more: nothing
// is said while it goes on, and stopped by REC the take plays every frame the palette counted
// (ffprobe), with nothing said of it and nothing on record, so no later start names it (the copy
// goes at the next start, any other entry stays). Where the journal was removed it is made again
// at a checkpoint; where another entry holds its name the take goes on without one and the
// settings keep it as a kill would leave them: the start after a kill names it cut, not mended,
// because its journal could not be written.
TEST_P(JournalLeavesItsName, TheTakePlaysWholeAndIsNamedOnlyIfCut)
{
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
        FAIL() << "ffprobe is not on PATH (scripts/install-deps installs it)";
    ASSERT_NO_FATAL_FAILURE(open());
    const QString file = dir.filePath("Show.mov");
    const QString journal = dir.filePath(".Show.mov.journal");
    const QString away = dir.filePath("kept-journal");
    const QByteArray link = GetParam() == JournalGone::MovedAwayAndLinked ? QFile::encodeName(away)
                            : GetParam() == JournalGone::DanglingLink     ? QByteArray("/nowhere/at/all")
                                                                          : QByteArray();
    ASSERT_NO_FATAL_FAILURE(recordTenFrames(card));
    ASSERT_EQ(deliver(15, 60), 60);
    ASSERT_TRUE(QFileInfo(journal).isFile());
    const bool placesFile = GetParam() >= JournalGone::CopyOfItself;
    QByteArray placed = "notes\n";
    if (GetParam() == JournalGone::CopyOfItself) {
        QFile j(journal);
        ASSERT_TRUE(j.open(QIODevice::ReadOnly));
        placed = j.readAll();
    }
    switch (GetParam()) {
    case JournalGone::MovedAwayAndLinked: ASSERT_TRUE(QFile::rename(journal, away)); break;
    default: ASSERT_TRUE(QFile::remove(journal)); break;
    }
    if (!link.isEmpty())
        ASSERT_EQ(::symlink(link.constData(), QFile::encodeName(journal).constData()), 0);
    if (placesFile) {
        QFile j(journal);
        ASSERT_TRUE(j.open(QIODevice::WriteOnly));
        ASSERT_EQ(j.write(placed), placed.size());
        j.close();
        if (GetParam() == JournalGone::AnotherUsersFile) {
            const struct passwd* nobody = ::getpwnam("nobody");
            ASSERT_NE(nobody, nullptr);
            ASSERT_EQ(::chown(QFile::encodeName(journal).constData(), nobody->pw_uid, nobody->pw_gid), 0)
                << "another user's file is made by root: " << std::strerror(errno);
            ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), 0600), 0);
        }
    }
    const bool nameTaken = !link.isEmpty() || placesFile;
    ASSERT_EQ(deliver(75, 90), 90);
    ASSERT_TRUE(waitUntil([&] { return controller->frameCounter() >= 160; })) << controller->frameCounter();
    QString trouble, keptTrouble;
    if (!nameTaken) {
        EXPECT_TRUE(waitUntil([&] { return QFileInfo(journal).isFile() && !QFileInfo(journal).isSymLink(); }, 5000))
            << "the journal is made again at a checkpoint";
    } else {
        EXPECT_TRUE(waitUntil(
            [&] { return Settings::getInstance()->getTakeInProgress(trouble) == file && !trouble.isEmpty(); }, 5000))
            << "the take without a journal is kept as a kill would leave it";
        keptTrouble = trouble;
        ASSERT_TRUE(QFile::copy(file, dir.filePath("cut.mov")));
    }
    SidebarWidgetCaptureAnimatedMessages* strip = palette->messages();
    EXPECT_FALSE(strip->activeMessages().contains(SidebarWidgetCapture::kJournalMessage))
        << strip->messageText(SidebarWidgetCapture::kJournalMessage).toStdString();
    const uint32_t counted = controller->frameCounter();
    ASSERT_EQ(controller->mediaLibState(), Recording) << palette->lastInterruption().toStdString();
    QTest::mouseClick(palette->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 15000));
    for (int note : {SidebarWidgetCapture::kDiskFullMessage, SidebarWidgetCapture::kFileLostMessage,
                     SidebarWidgetCapture::kJournalMessage})
        EXPECT_FALSE(strip->activeMessages().contains(note)) << note << ": " << strip->messageText(note).toStdString();
    EXPECT_TRUE(palette->lastInterruption().isEmpty()) << palette->lastInterruption().toStdString();
    const int read = framesRead(file);
    std::printf("journal %s: %u frames counted, %d read by ffprobe\n", journalGoneName({GetParam(), 0}).c_str(),
                counted, read);
    EXPECT_GE(read, int(counted)) << "the take plays whole";
    EXPECT_GT(counted, 150u);
    EXPECT_TRUE(Settings::getInstance()->getKeptTakes().isEmpty());
    EXPECT_TRUE(Settings::getInstance()->getTakesCutWhileWritten().isEmpty());
    EXPECT_TRUE(Settings::getInstance()->getTakeInProgress(trouble).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(away)) << "the journal moved away goes";
    if (!nameTaken)
        EXPECT_FALSE(QFileInfo::exists(journal)) << "the journal made again goes";
    char target[4096] = {};
    const ssize_t n = ::readlink(QFile::encodeName(journal).constData(), target, sizeof(target) - 1);
    EXPECT_EQ(QByteArray(target, n > 0 ? int(n) : 0), link) << "a link at its name stays";

    for (int start = 0; start < 2; ++start) {
        ASSERT_NO_FATAL_FAILURE(startAgain(controller, palette));
        EXPECT_TRUE(controller->cutTakes().isEmpty()) << start << ": " << controller->cutTakes().value(0).note.toStdString();
        EXPECT_FALSE(palette->messages()->activeMessages().contains(SidebarWidgetCapture::kCutTakeMessage));
        EXPECT_TRUE(Settings::getInstance()->getKeptTakes().isEmpty()) << "nothing on record";
    }
    if (placesFile) {
        QFile j(journal);
        if (GetParam() == JournalGone::CopyOfItself)
            EXPECT_FALSE(j.exists()) << "the copy of its own journal goes";
        else
            EXPECT_TRUE(j.open(QIODevice::ReadOnly) && j.readAll() == placed) << "another file stays as it is";
    }
    if (!nameTaken)
        return;

    // The take as a kill without its journal would have left it, the settings too.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(dir.filePath("cut.mov"), file));
    ASSERT_NO_FATAL_FAILURE(
        startAgain(controller, palette, [&] { Settings::getInstance()->setTakeInProgress(file, keptTrouble); }));
    const QList<MediaLibController::CutTake> cut = controller->cutTakes();
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut[0].note, "Show.mov was cut when the program stopped and cannot be mended: its journal could not be "
                           "written");
    EXPECT_EQ(palette->messages()->messageText(SidebarWidgetCapture::kCutTakeMessage), "Show.mov cut, not mended");
}

INSTANTIATE_TEST_SUITE_P(PaletteTest, JournalLeavesItsName,
                         ::testing::Values(JournalGone::Removed, JournalGone::MovedAwayAndLinked,
                                           JournalGone::DanglingLink, JournalGone::CopyOfItself,
                                           JournalGone::AnotherUsersFile, JournalGone::OwnFile),
                         journalGoneName);

// A link at the take's name, dangling (a take archived on a drive now unplugged) or not, takes the
// name as a file does: REC starts the take under the next number, and the link stays as it was.
TEST_F(PaletteTest, ALinkAtTheTakesNameGivesTheNextNumber)
{
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
        FAIL() << "ffprobe is not on PATH (scripts/install-deps installs it)";
    const QString file = dir.filePath("Show.mov");
    ASSERT_EQ(::symlink("/nowhere/at/all", QFile::encodeName(file).constData()), 0);
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(recordTenFrames(card));
    QTest::mouseClick(palette->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 15000));
    EXPECT_FALSE(palette->messages()->activeMessages().contains(SidebarWidgetCapture::kNotStartedMessage));
    EXPECT_GE(framesRead(dir.filePath("Show-00001.mov")), 10);
    char target[4096] = {};
    const ssize_t n = ::readlink(QFile::encodeName(file).constData(), target, sizeof(target) - 1);
    EXPECT_EQ(QByteArray(target, n > 0 ? int(n) : 0), QByteArray("/nowhere/at/all")) << "the link stays";
}
