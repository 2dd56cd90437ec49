// The card of IXOR_SIM_CAPTURE_CARDS, as a user runs the program against it: its feeder delivers
// frames on a clock at the mode's rate, so a capture's file (read by ffprobe) lasts as long as the
// capture ran by the wall clock, at 25, 29.97 and 59.94 frames a second.
#include "CaptureSimSupport.h"

#include <QDir>

#include <chrono>
#include <cstdio>

using namespace capturetest;
using testsupport::waitUntil;

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The seconds of a shown timecode "HH:MM:SS:FF" (or with ';' before the frames).
int timecodeSeconds(const QString& text)
{
    return text.size() >= 8 ? text.mid(0, 2).toInt() * 3600 + text.mid(3, 2).toInt() * 60 + text.mid(6, 2).toInt() : 0;
}

TEST(CaptureCardClock, ACaptureLastsTheTimeItRanAtTheModesRate)
{
    if (!haveTools())
        GTEST_SKIP() << "ffprobe, mediainfo or exiftool missing (scripts/install-deps installs them)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MediaLib::setDeviceSleeper([](int) {});
    auto controller = std::make_unique<MediaLibController>(nullptr);
    ASSERT_EQ(MediaLibController::getInitStatus(), 0);
    std::vector<DeviceInfo> list;
    ASSERT_TRUE(waitUntil([&] { return MediaLibController::getDeviceList(list) && !list.empty(); }));
    ASSERT_EQ(list[0].name, "Sim Clock Card");

    const struct {
        const char* switcherMode;
        const char* rate; // ffprobe's r_frame_rate
        double fps;
    } rows[] = {
        {"10i0", "25/1", 25.0},
        {"10i9", "30000/1001", 30000.0 / 1001.0},
        {"10p9", "60000/1001", 60000.0 / 1001.0},
    };
    const int kSeconds = 4;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.switcherMode);
        ASSERT_TRUE(controller->changeCaptureVideoMode(codeOf(r.switcherMode)));
        ASSERT_TRUE(controller->setSelectedDevice(long(list[0].id)));
        ASSERT_TRUE(controller->getSelectedDeviceCanBeUsed());
        const QString project = QStringLiteral("Clock-%1").arg(r.switcherMode);
        controller->setCaptureFolder(dir.path());
        controller->setCaptureProjectName(project);
        controller->setCaptureEnabled(true);
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 10000));

        // The file holds the frames that came between the start and the state that followed the
        // stop, and at least those between the first frame written and the stop.
        const Clock::time_point asked = Clock::now();
        controller->startRecord();
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }, 10000));
        const Clock::time_point started = Clock::now();
        ASSERT_TRUE(waitUntil([&] { return timecodeSeconds(controller->timeCodeText()) >= kSeconds; }, 60000));
        const QString recorded = controller->timeCodeText();
        const Clock::time_point stopping = Clock::now();
        controller->stopRecord();
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 10000));
        const Clock::time_point stopped = Clock::now();
        controller->setCaptureEnabled(false);
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }, 10000));

        const QString path = dir.filePath(project + ".mov");
        ASSERT_TRUE(QFile::exists(path)) << QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString();
        const QJsonObject v = streamOf(probeStreams(path), "video");
        EXPECT_EQ(v.value("r_frame_rate").toString().toStdString(), r.rate);
        const int frames = v.value("nb_read_frames").toString().toInt();
        const double file = v.value("duration").toString().toDouble();
        EXPECT_NEAR(file, frames / r.fps, 0.5 / r.fps) << "the file's duration is its frames at the mode's rate";
        const double least = secondsBetween(started, stopping);
        const double most = secondsBetween(asked, stopped);
        std::printf("%s: file %.3f s (%d frames), shown %s, ran %.3f to %.3f s\n", r.switcherMode, file, frames,
                    qPrintable(recorded), least, most);
        const double frame = 1.0 / r.fps;
        EXPECT_GE(file, least - 2 * frame) << "the file is shorter than the capture ran";
        EXPECT_LE(file, most + 2 * frame) << "the file is longer than the capture ran";
    }
    controller.reset();
    MediaLib::setDeviceSleeper(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // The card and its feeder come with the driver's loading, as in a user's run.
    setenv("IXOR_SIM_CAPTURE_CARDS", "Sim Clock Card:Hi50,Hi59,Hp59", 1);
    return capturetest::runCaptureTests(argc, argv);
}
