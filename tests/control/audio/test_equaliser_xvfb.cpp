// The equaliser dialog of the simulated switcher's master output in a real window under an Xvfb
// server of the test's own, captured with ImageMagick's import (kept in the build tree) and
// checked with identify and by its pixels.
#include "ColourPalette.h"
#include "OutsideTool.h"
#include "SimSession.h"
#include "SwitcherFont.h"
#include "TestFolder.h"
#include "VeltrixAudioEqualiserControl.h"
#include "VeltrixAudioEqualiserDialog.h"
#include "XvfbServer.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Binds an equaliser control to the simulator's master equaliser, opens its dialog with a click
// and lets outside programs capture and measure that window. The X server and the environment must
// be ready before QApplication exists. The nested blocks then fix the teardown: the control goes
// first, next the two interfaces and the session, then the application, while the X server
// outlives them.
TEST(EqualiserDialogXvfb, DialogBoundToTheSimulatorIsCaptured)
{
    const testsupport::TestFolder folder;
    const QString shot = folder.filePath(QStringLiteral("equaliser_dialog.png"));
    testsupport::XvfbServer xvfb;
    const int display = xvfb.start();
    ASSERT_GE(display, 0) << xvfb.why();
    const QString displayName = ":" + QString::number(display);
    // Qt reads these variables while QApplication is constructed, so they are set before it; the
    // last argument 1 replaces a value the environment already has.
    setenv("DISPLAY", displayName.toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // At 72 dots per inch one point is one pixel, which keeps the window size and the pixel
    // position checked below independent of the display's resolution.
    setenv("QT_FONT_DPI", "72", 1);
    // QApplication refers to argc and argv for as long as it lives, so they are declared outside
    // its block.
    int argc = 1;
    char name[] = "control_audio_xvfb_test";
    char* argv[] = {name, nullptr};
    {
        QApplication app(argc, argv);
        SwitcherFont::loadBaseFonts();
        sim::Topology t = sim::Topology::T0(2);
        t.veltrixAudio = true;
        t.audioInputs = 2;
        auto session = std::make_unique<testsupport::SimSession>(t);
        ASSERT_TRUE(session->ok()) << session->error();
        IVynSwitcherVeltrixAudioMixer* mixer = nullptr;
        ASSERT_EQ(session->root()->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, reinterpret_cast<LPVOID*>(&mixer)),
                  S_OK);
        IVynSwitcherVeltrixAudioEqualizer* eq = nullptr;
        ASSERT_EQ(mixer->GetMasterOutEffect(IID_IVynSwitcherVeltrixAudioEqualizer, reinterpret_cast<void**>(&eq)), S_OK);
        {
            VeltrixAudioEqualiserControl control("Master");
            control.setInterface(eq);
            control.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
            QTest::mouseClick(&control, Qt::LeftButton);
            VeltrixAudioEqualiserDialog* dialog = control.dialog();
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            // An exposed window can still be waiting for the switcher's values, so the capture
            // waits for the four bands and the enabled state.
            ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->bandCount() == 4 && dialog->isEqualiserEnabled(); }));
            testsupport::settle(300);

            const outsidetool::Result import =
                outsidetool::run("import", {"-display", displayName, "-window", QString::number(dialog->winId()), shot},
                                 outsidetool::within(20000));
            ASSERT_TRUE(import) << import.why;

            const outsidetool::Result identify =
                outsidetool::run("identify", {"-format", "%w %h", shot}, outsidetool::within(20000));
            ASSERT_TRUE(identify) << identify.why;
            EXPECT_EQ(QString::fromUtf8(identify.out).trimmed(), "1020 712") << identify.why;

            const QImage captured(shot);
            ASSERT_FALSE(captured.isNull());
            // Bands repeat every 165 px from x = 17; the fourth has index 3, so this reads x = 17
            // + 495 + 3 = 515, y = 544.
            EXPECT_EQ(QColor(captured.pixel(17 + 165 * 3 + 3, 394 + 150)), ColourPalette::kThunderstormGrey)
                << "the fourth band's panel";
            control.setInterface(nullptr);
        }
        eq->Release();
        mixer->Release();
        session.reset();
    }
    EXPECT_TRUE(QFile::exists(shot));
}

} // namespace
