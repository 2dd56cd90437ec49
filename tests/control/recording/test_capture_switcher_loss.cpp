// The whole control program in this process, against the simulated switcher and a simulated
// capture card of IXOR_SIM_CAPTURE_CARDS (its frames on the clock of 1080i50): a take running
// when the switcher goes away (the simulator stopped) is stopped by the program and saved whole;
// with the switcher back on the same address the Capture Video palette, made again, names it as
// a lost card's take is named, until the operator arms the capture again. Capture Setup open
// with edits through the loss leaves the stored choice, used by the next take. The takes are read
// back by ffprobe.
#include "AllAnswers.h"
#include "CapturePalette.h"
#include "CaptureSetupDialog.h"
#include "ControlMain.h"
#include "FakeDNSSD.h"
#include "InitialState.h"
#include "MediaLibController.h"
#include "OutsideTool.h"
#include "SidebarCaptureDisplays.h"
#include "SidebarContainer.h"
#include "SidebarControls.h"
#include "SidebarValueControls.h"
#include "SidebarModel.h"
#include "SidebarWidgetCapture.h"
#include "SimSwitcher.h"
#include "SwitcherWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "OwnProcess.h"
#include "Waits.h"

#include <cstdlib>
#include <functional>

namespace {

bool waitUntil(const std::function<bool()>& done, int ms = 30000) { return testsupport::waitUntil(done, ms); }

// ffprobe's count of the video frames in the file, -1 when it cannot read it (a failed run also
// fails the test, saying why).
int framesIn(const QString& path)
{
    const QByteArray out = outsidetool::output(
        "ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v", "-show_streams", "-of", "json", path},
        outsidetool::within(60000));
    const QJsonArray streams = QJsonDocument::fromJson(out).object().value("streams").toArray();
    return streams.isEmpty() ? -1 : streams.first().toObject().value("nb_read_frames").toString().toInt();
}

// A private home whose settings choose Sim Card A in 1080i50 with the first format and the file
// takes/Take, the simulated switcher on loopback, and the whole program run against it.
struct ProgramRun {
    QTemporaryDir dir;
    QString takes;
    sim::Topology t = sim::Topology::T0(4); // 1080i50
    sim::SimSwitcher sim{t};
    std::unique_ptr<sim::SimAllAnswers> answers;
    uint16_t port = 0;

    ~ProgramRun()
    {
        sim.Stop();
        answers.reset();
    }
    bool prepare(const char* cards)
    {
        if (!dir.isValid())
            return false;
        const QString root = dir.path();
        for (const char* sub : {"cfg/Corvane Design", "run", "tmp", "takes"})
            QDir().mkpath(root + '/' + sub);
        QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        takes = root + "/takes";
        sim::InstallRootAnswers(sim);
        answers = std::make_unique<sim::SimAllAnswers>(sim, t);
        if (!sim.Start()) {
            ADD_FAILURE() << sim.error();
            return false;
        }
        port = sim.port();
        {
            QSettings store(settingsFile(), QSettings::IniFormat);
            store.setValue("ipAddress", address());
            store.setValue("translationLanguage", "en");
            store.setValue("SidebarSettings_PaletteName_Capture Video", true);
            store.setValue("captureDeviceName", "Sim Card A");
            store.setValue("captureIxorVideoMode", uint(VynFourCC("10i0")));
            store.setValue("captureQuality", -1);
            store.setValue("captureFolder", takes);
            store.setValue("captureProjectName", "Take");
            store.setValue("captureFormatIndex", 0);
            store.setValue("captureVideo", true);
            store.setValue("captureTimeLine", false);
        }
        setenv("HOME", root.toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/cfg").toLocal8Bit().constData(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").toLocal8Bit().constData(), 1);
        setenv("TMPDIR", (root + "/tmp").toLocal8Bit().constData(), 1);
        setenv("IXOR_API_BUNDLE", IXOR_API_MODULE, 1);
        setenv("IXOR_CAPTURE_DRIVER", IXOR_SIM_CAPTURE_LIB, 1);
        setenv("IXOR_STREAMING_ENCODER_DRIVER", IXOR_SIM_ENCODER_LIB, 1);
        setenv("IXOR_SIM_CAPTURE_CARDS", cards, 1);
        FakeDNSSD::install();
        return true;
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    QString settingsFile() const { return dir.path() + "/cfg/Corvane Design/IXOR Software Control.conf"; }
    // The switcher back on the same address, with a fresh state.
    bool restartSwitcher()
    {
        answers.reset();
        sim::InstallRootAnswers(sim);
        answers = std::make_unique<sim::SimAllAnswers>(sim, t);
        if (sim.Start(port))
            return true;
        ADD_FAILURE() << "the simulator does not start again: " << sim.error();
        return false;
    }
    // Runs the program; `drive` operates it once it is connected with its capture palette, and
    // the window closes after it.
    void run(const std::function<void(SwitcherWindow&, MediaLibController&)>& drive)
    {
        bool driven = false;
        setControlPassHook([&](SwitcherApplication&, SwitcherWindow& window, int) {
            QTimer::singleShot(0, &window, [&] {
                driven = true;
                auto* controller = window.findChild<MediaLibController*>();
                if (!controller || !waitUntil([&] { return window.isConnected() && testsupport::capturePalette(window); }))
                    ADD_FAILURE() << "not connected, or no capture palette";
                else
                    drive(window, *controller);
                QTimer::singleShot(0, &window, [&] {
                    window.close();
                    QCoreApplication::exit(0);
                });
            });
        });
        QByteArray arg0("ixor-control"), arg1("--address"), arg2 = address().toLocal8Bit();
        char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
        const int result = main_internal(3, argv);
        setControlPassHook(nullptr);
        EXPECT_TRUE(driven);
        EXPECT_EQ(result, 0);
    }
};

// Arms the capture and starts a take; true once at least 10 frames are in it.
bool startTake(SidebarWidgetCapture* palette, MediaLibController& controller)
{
    if (!waitUntil([&] { return palette->lockButton()->isEnabled(); })) {
        ADD_FAILURE() << "the chosen card cannot capture";
        return false;
    }
    QTest::mousePress(palette->lockButton(), Qt::LeftButton);
    QTest::mouseRelease(palette->lockButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return controller.mediaLibState() == Capturing; }));
    palette->record();
    return waitUntil([&] { return controller.mediaLibState() == Recording && controller.frameCounter() >= 10; });
}

void runTakeThroughASwitcherLoss()
{
    ProgramRun run;
    ASSERT_TRUE(run.prepare("Sim Card A:Hi50"));
    const QString takeFile = run.takes + "/Take.mov";
    run.run([&](SwitcherWindow& window, MediaLibController& controller) {
        SidebarWidgetCapture* palette = testsupport::capturePalette(window);
        EXPECT_TRUE(startTake(palette, controller));

        // The switcher goes away: the program stops the take.
        run.sim.StopHoldingPort();
        EXPECT_TRUE(waitUntil([&] { return !window.isConnected(); })) << "the loss is noticed";
        EXPECT_TRUE(waitUntil([&] { return controller.mediaLibState() == Idle; }));
        EXPECT_TRUE(QFileInfo(takeFile).isFile());

        // Back on the same address: the palette made again names the stopped take.
        if (!run.restartSwitcher())
            return;
        if (!waitUntil([&] { return window.isConnected() && testsupport::capturePalette(window); })) {
            ADD_FAILURE() << "not connected again";
            return;
        }
        palette = testsupport::capturePalette(window);
        EXPECT_TRUE(waitUntil([&] { return testsupport::captureStripText(palette) == "Switcher lost, saved Take.mov"; }, 10000))
            << testsupport::captureStripText(palette).toStdString();
        EXPECT_EQ(palette->lastInterruption(),
                  QStringLiteral("The switcher was lost, which stopped the recording. The recording was saved "
                                 "to %1.")
                      .arg(QDir::toNativeSeparators(takeFile)));
        EXPECT_FALSE(palette->lockButton()->isChecked()) << "disarmed";

        // Armed again by the operator: the warning goes.
        EXPECT_TRUE(waitUntil([&] { return palette->lockButton()->isEnabled(); }));
        QTest::mousePress(palette->lockButton(), Qt::LeftButton);
        QTest::mouseRelease(palette->lockButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return controller.mediaLibState() == Capturing; }));
        EXPECT_TRUE(palette->lastInterruption().isEmpty());
        EXPECT_TRUE(waitUntil([&] { return palette->messages()->currentMessageIndex() == -1; }, 10000));
        controller.setCaptureEnabled(false);
        EXPECT_TRUE(waitUntil([&] { return controller.mediaLibState() == Idle; }));
    });
    EXPECT_GT(framesIn(takeFile), 10) << "the take is saved whole";
}

// The stored capture choice as the settings file holds it.
QString storedChoice(const QString& file)
{
    QSettings store(file, QSettings::IniFormat);
    QStringList values;
    for (const char* key : {"captureDeviceName", "captureFormatIndex", "captureFolder", "captureProjectName"})
        values << store.value(key).toString();
    return values.join(" | ");
}

// Capture Setup open with another card and another file picked when the switcher goes away: the
// dialog goes with its palette, as a Cancel, so the stored choice is the controller's again and
// the next take, once the switcher is back, goes where the settings say. With `typed` the file is
// still being typed in the field holding the keyboard, with another format picked: the field's
// editing ends as the dialog goes, and takes nothing.
void runSetupOpenThroughASwitcherLoss(bool typed)
{
    ProgramRun run;
    ASSERT_TRUE(run.prepare("Sim Card A:Hi50;Sim Card B:Hi50"));
    QDir(run.takes).mkpath("A");
    const QString lostFile = run.takes + "/A/lost1.mov";
    const QString takeFile = run.takes + "/Take.mov";
    const QString stored = storedChoice(run.settingsFile());
    run.run([&](SwitcherWindow& window, MediaLibController& controller) {
        QPointer<CaptureSetupDialog> dialog = testsupport::capturePalette(window)->setupDialog();
        ASSERT_TRUE(dialog);
        dialog->populate();
        dialog->show();
        const int format = controller.getCaptureFormatIndex();
        if (typed) {
            ASSERT_GT(dialog->formatBox()->count(), 1);
            QMetaObject::invokeMethod(dialog, "onFormatSelected", Q_ARG(int, 1));
            ASSERT_EQ(controller.getCaptureFormatIndex(), 1);
            QApplication::setActiveWindow(dialog);
            dialog->fileField()->setFocus();
            ASSERT_TRUE(waitUntil([&] { return dialog->fileField()->hasFocus(); }));
            dialog->fileField()->selectAll();
            QTest::keyClicks(dialog->fileField(), lostFile);
            ASSERT_EQ(controller.getCaptureProjectName().toStdString(), "Take") << "not taken while typed";
        } else {
            const int b = dialog->deviceBox()->findText("Sim Card B");
            ASSERT_GE(b, 0);
            QMetaObject::invokeMethod(dialog, "onDeviceSelected", Q_ARG(int, b));
            dialog->fileField()->setText(lostFile);
            QMetaObject::invokeMethod(dialog, "fileNameChanged");
            ASSERT_EQ(controller.getCaptureProjectName().toStdString(), "lost1");
        }
        long id = -1;
        ASSERT_TRUE(controller.getSelectedDevice(id));
        ASSERT_FALSE(controller.getCaptureFileName().isEmpty());

        run.sim.StopHoldingPort();
        EXPECT_TRUE(waitUntil([&] { return !window.isConnected(); })) << "the loss is noticed";
        if (!run.restartSwitcher())
            return;
        if (!waitUntil([&] { return window.isConnected() && testsupport::capturePalette(window) && !dialog; })) {
            ADD_FAILURE() << "not connected again, or the old dialog is still there";
            return;
        }
        EXPECT_EQ(controller.getCaptureFolder().toStdString(), run.takes.toStdString());
        EXPECT_EQ(controller.getCaptureProjectName().toStdString(), "Take");
        EXPECT_EQ(controller.getCaptureFileName().toStdString(), takeFile.toStdString());
        EXPECT_EQ(controller.getCaptureFormatIndex(), format);
        EXPECT_EQ(storedChoice(run.settingsFile()).toStdString(), stored.toStdString());

        SidebarWidgetCapture* palette = testsupport::capturePalette(window);
        palette->setupDialog()->populate();
        EXPECT_EQ(palette->setupDialog()->deviceBox()->currentText().toStdString(), "Sim Card A");
        EXPECT_EQ(palette->setupDialog()->fileField()->text().toStdString(), takeFile.toStdString());
        EXPECT_TRUE(startTake(palette, controller));
        controller.setCaptureEnabled(false);
        EXPECT_TRUE(waitUntil([&] { return controller.mediaLibState() == Idle; }));
    });
    EXPECT_GT(framesIn(takeFile), 10) << "the next take goes to the stored file";
    EXPECT_FALSE(QFileInfo::exists(lostFile));
    EXPECT_EQ(storedChoice(run.settingsFile()).toStdString(), stored.toStdString());
}

TEST(CaptureSwitcherLoss, ATakeStoppedByTheSwitchersLossIsNamedInThePalette)
{
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
        FAIL() << "ffprobe is not on PATH (scripts/install-deps installs it)";
    testsupport::inItsOwnProcess([] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        runTakeThroughASwitcherLoss();
    });
}

TEST(CaptureSwitcherLoss, CaptureSetupOpenThroughTheLossLeavesTheStoredChoiceForTheNextTake)
{
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
        FAIL() << "ffprobe is not on PATH (scripts/install-deps installs it)";
    testsupport::inItsOwnProcess([] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        runSetupOpenThroughASwitcherLoss(false);
    });
}

TEST(CaptureSwitcherLoss, ANameBeingTypedInCaptureSetupAtTheLossIsNotTheNextTakes)
{
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
        FAIL() << "ffprobe is not on PATH (scripts/install-deps installs it)";
    testsupport::inItsOwnProcess([] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        runSetupOpenThroughASwitcherLoss(true);
    });
}

} // namespace
