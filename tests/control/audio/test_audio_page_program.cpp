// The control program as a real process under an Xvfb server of the test's own, connected to the
// simulated switcher (in this process) with a classic and with a Veltrix mixer: a click on the
// footer's "Audio" button shows the audio page, which switches the mixer's level notifications on;
// once level reports have streamed for a while the screen is captured with import (into the
// test's own folder). Leaving the page switches the classic mixer's levels off again.
#include "AllAnswers.h"
#include "InitialState.h"
#include "SimSwitcher.h"
#include "VynSwitcherCodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "OutsideTool.h"
#include "TestFolder.h"
#include "Waits.h"
#include "XvfbServer.h"

#include <string>

namespace {

using testsupport::waitUntil;

int lastSwitch(sim::SimSwitcher& s, uint32_t code)
{
    int last = -1;
    for (const sim::RecordedAtom& a : s.atoms(code))
        if (a.bytes.size() >= 9)
            last = a.bytes[8];
    return last;
}

// xdotool or import on the display; its failure text (empty when it exited 0) is kept in `why`
// for the assertion after a wait.
bool run(const QString& program, const QStringList& args, const QString& display, QString* out = nullptr,
         std::string* why = nullptr)
{
    const outsidetool::Result r = outsidetool::run(program, args, outsidetool::onDisplay(display, outsidetool::within(20000)));
    if (why)
        *why = r.why;
    if (out)
        *out = QString::fromLocal8Bit(r.out).trimmed();
    return r.ok();
}

struct Case {
    const char* name;
    sim::Topology topology;
    uint32_t levelSwitch;
};

class AudioPageProgram : public ::testing::TestWithParam<int> {};

TEST_P(AudioPageProgram, ShowsTheAudioPageWithMovingLevels)
{
    const Case c = GetParam() == 0 ? Case{"classic", sim::Topology::ClassicAudioPage(), VynFourCC("SALN")}
                                   : Case{"veltrix", sim::Topology::VeltrixAudioPage(), VynFourCC("SFLN")};
    static int argc = 1;
    static char name[] = "control_audio_program_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // QProcess needs one
    const testsupport::TestFolder folder;
    const QString shot = folder.filePath(QStringLiteral("audio_page_%1.png").arg(c.name));

    testsupport::XvfbServer xvfb;
    const int number = xvfb.start("1600x1000x24");
    ASSERT_GE(number, 0) << xvfb.why();
    const QString display = QStringLiteral(":%1").arg(number);

    sim::SimSwitcher sw(c.topology);
    sim::InstallRootAnswers(sw);
    sim::SimAllAnswers answers(sw, c.topology);
    ASSERT_TRUE(sw.Start()) << sw.error();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(sw.port());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    for (const char* sub : {"cfg/Corvane Design", "run", "tmp"})
        QDir().mkpath(root + '/' + sub);
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        QSettings store(root + "/cfg/Corvane Design/IXOR Software Control.conf", QSettings::IniFormat);
        store.setValue("ipAddress", address);
        store.setValue("translationLanguage", "en");
    }
    QProcess control;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_CONFIG_HOME", root + "/cfg");
    env.insert("XDG_RUNTIME_DIR", root + "/run");
    env.insert("TMPDIR", root + "/tmp");
    env.insert("IXOR_API_BUNDLE", IXOR_API_MODULE);
    control.setProcessEnvironment(env);
    control.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    control.start(IXOR_CONTROL_PROGRAM, {"--address", address});
    ASSERT_TRUE(control.waitForStarted(10000));
    struct Stop {
        QProcess& p;
        ~Stop()
        {
            p.terminate();
            if (!p.waitForFinished(10000)) {
                p.kill();
                p.waitForFinished(5000);
            }
        }
    } stop{control};

    // The window, titled with the switcher's product name.
    QString window;
    std::string why;
    ASSERT_TRUE(waitUntil(
        [&] {
            return run("xdotool", {"search", "--onlyvisible", "--name", "^IXOR"}, display, &window, &why) &&
                   !window.isEmpty();
        },
        30000))
        << "no window of the program: " << why;
    window = window.section('\n', 0, 0);
    EXPECT_TRUE(waitUntil([&] { return sw.state() == sim::SessionState::Connected; }, 30000));
    EXPECT_NE(lastSwitch(sw, c.levelSwitch), 1) << "levels on before the audio page shows";

    // The footer's page buttons sit in the middle of the window's bottom row: Switcher, Media, Audio.
    QString geometry;
    ASSERT_TRUE(run("xdotool", {"getwindowgeometry", "--shell", window}, display, &geometry, &why)) << why;
    int width = 0, height = 0;
    for (const QString& line : geometry.split('\n')) {
        if (line.startsWith("WIDTH="))
            width = line.mid(6).toInt();
        if (line.startsWith("HEIGHT="))
            height = line.mid(7).toInt();
    }
    ASSERT_GT(width, 0);
    const QStringList click = {"mousemove", "--window", window, QString::number(width / 2 + 108),
                               QString::number(height - 24), "click", "1"};
    EXPECT_TRUE(waitUntil(
        [&] {
            if (!run("xdotool", click, display, nullptr, &why))
                return false;
            return waitUntil([&] { return lastSwitch(sw, c.levelSwitch) == 1; }, 1000);
        },
        20000))
        << why;

    // Levels stream while the page shows.
    const uint64_t before = sw.sequencedCount(sim::Direction::ToClient);
    EXPECT_TRUE(waitUntil([&] { return sw.sequencedCount(sim::Direction::ToClient) > before + 40; }));
    const outsidetool::Result import = outsidetool::run(
        "import", {"-window", "root", shot}, outsidetool::making(shot, outsidetool::onDisplay(display, outsidetool::within(20000))));
    EXPECT_TRUE(import) << import.why;
    if (GetParam() == 0) {
        // Back to the switching page: the classic page's visibility switches its levels off.
        const QStringList switcher = {"mousemove", "--window", window, QString::number(width / 2 - 108),
                                      QString::number(height - 24), "click", "1"};
        ASSERT_TRUE(run("xdotool", switcher, display, nullptr, &why)) << why;
        EXPECT_TRUE(waitUntil([&] { return lastSwitch(sw, c.levelSwitch) == 0; }));
    }

    sw.Stop();
}

INSTANTIATE_TEST_SUITE_P(Mixers, AudioPageProgram, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 0 ? "Classic" : "Veltrix"; });

} // namespace
