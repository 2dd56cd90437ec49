// The capture palette, its displays and the Capture Setup dialog, offscreen against the simulated
// capture card: pages by driver and device state, the lock and record buttons through the
// capture states, warnings, the dialog's device, format, quality and file controls with Cancel
// and Select, the popups of refused recordings, an unplug at each point of a recording, and a
// video mode change during one. A picture of the palette and the dialog is kept beside the test.
#include "CaptureSimSupport.h"

#include "CaptureDiskSpaceMonitor.h"
#include "CaptureSetupDialog.h"
#include "MediaLibWorker.h"
#include "SidebarCaptureDisplays.h"
#include "SidebarWidgetCapture.h"

#include "PopupDialog.h"
#include "SidebarControls.h"
#include "SidebarLabels.h"
#include "SidebarValueControls.h"

#include "OwnProcess.h"

#include <QApplication>
#include <QDir>
#include <QStackedWidget>
#include <QTest>

#include <cmath>
#include <memory>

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
    void open(std::vector<uint32_t> modes = {kHp29, VynFourCC("Hi59")})
    {
        card = addCard(sim, "Sim Card A", modes);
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
    int deliver(int64_t first, int count) { return sim->deliverCardMedia(card, first, count, 0, 0, 1 << 30, 0, 10000); }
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
    void keep(QWidget* w, const char* name)
    {
        w->grab().save(QStringLiteral(IXOR_TEST_OUTPUT_DIR "/%1.png").arg(name));
    }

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
    EXPECT_TRUE(palette->recordButton()->isChecked());
    EXPECT_FALSE(palette->setupButton()->isEnabled());
    // A press while RecordStarting asks to stop, which the worker ignores.
    QTest::mouseClick(palette->recordButton(), Qt::LeftButton);
    ASSERT_EQ(deliver(0, 40), 40);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }));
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
    palette->record();
    EXPECT_EQ(popups.ids.back(), int(PopupDialog::CaptureAborting));
    testsupport::settle(150);
    EXPECT_EQ(controller->mediaLibState(), Capturing);
    EXPECT_FALSE(palette->recordButton()->isChecked());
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
    controller->setCaptureEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    palette->record();
    ASSERT_EQ(deliver(0, 5), 5);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }));
    ASSERT_EQ(deliver(5, 10), 10);
    ASSERT_TRUE(waitUntil([&] { return controller->frameCounter() >= 10; })) << controller->frameCounter();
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
        p.grab().save(QStringLiteral(IXOR_TEST_OUTPUT_DIR "/capture_palette_install.png"));
    });
}

} // namespace

int main(int argc, char** argv) { return capturetest::runCaptureTests(argc, argv); }
