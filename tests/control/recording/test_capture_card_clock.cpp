// The cards of IXOR_SIM_CAPTURE_CARDS, as a user runs the program against them: the feeder delivers
// frames on a clock at the mode's rate, so a capture's file (read by ffprobe) lasts as long as the
// capture ran by the wall clock, at 25 (1080i50 and PAL), 29.97 and 59.94 frames a second, each
// picture one frame long but where the program reported a dropped frame; the lines written to the
// FIFO of IXOR_SIM_CAPTURE_FIFO unplug a card and plug it back as the same card, or stall it, and
// the frames lost in the stall keep their time in the file.
#include "CaptureSimSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

// The ticks of one frame at rate "N/D" in a stream of time base "1/T"; 0 when they do not divide.
int64_t ticksPerFrame(const QString& rate, const QString& timeBase)
{
    const QStringList r = rate.split('/'), b = timeBase.split('/');
    if (r.size() != 2 || b.size() != 2)
        return 0;
    const int64_t num = b[1].toLongLong() * r[1].toLongLong(), den = b[0].toLongLong() * r[0].toLongLong();
    return den > 0 && num % den == 0 ? num / den : 0;
}

// The frames that a file's pictures span, from ffprobe's packet list: each picture follows the
// one before and lasts whole frames of the mode's rate. A dropped frame's time stays with the
// picture before it: such pictures are the gaps, each one where the program reported a drop.
struct PictureFrames {
    int pictures = 0;
    int64_t frames = 0;
    int gaps = 0;
    int64_t longest = 0; // frames
};
PictureFrames pictureFrames(const QString& path, const QJsonObject& video, const char* rate, const QSignalSpy& dropped)
{
    PictureFrames p;
    const int64_t tick = ticksPerFrame(rate, video.value("time_base").toString());
    if (tick <= 0) {
        ADD_FAILURE() << "the time base " << qPrintable(video.value("time_base").toString()) << " does not count "
                      << rate << " frames";
        return p;
    }
    const Tool t = runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts,duration",
                                       "-of", "csv=p=0", path});
    int64_t end = 0;
    for (const QByteArray& line : t.out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() < 2)
            continue;
        const int64_t pts = f[0].toLongLong(), duration = f[1].toLongLong();
        EXPECT_EQ(pts, end) << "picture " << p.pictures;
        EXPECT_TRUE(duration > 0 && duration % tick == 0)
            << "picture " << p.pictures << " lasts " << duration << " ticks, not whole frames of " << tick;
        p.gaps += duration > tick;
        p.longest = std::max(p.longest, duration / tick);
        end = pts + duration;
        ++p.pictures;
    }
    p.frames = end / tick;
    EXPECT_EQ(p.pictures, video.value("nb_read_frames").toString().toInt()) << "every picture listed decodes";
    if (p.gaps > 0) {
        EXPECT_TRUE(waitUntil([&] { return dropped.size() >= p.gaps; }, 10000))
            << p.gaps << " pictures last longer than a frame, " << dropped.size() << " drops reported";
    }
    return p;
}

// A controller on the cards, files in a folder of the case's own.
class CaptureCardClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTools())
            FAIL() << "ffprobe, mediainfo or exiftool is not on PATH (scripts/install-deps installs them)";
        ASSERT_TRUE(dir.isValid());
        MediaLib::setDeviceSleeper([](int) {});
        controller = std::make_unique<MediaLibController>(nullptr);
    }
    void TearDown() override
    {
        controller.reset();
        MediaLib::setDeviceSleeper(nullptr);
    }

    // A take on the first card in a mode ("10p9"), recording while `during` runs, and the wall
    // clock around it.
    struct Take {
        QString path;
        QString shown; // the timecode shown at the stop
        std::unique_ptr<QSignalSpy> dropped;
        Clock::time_point asked, started, stopping, stopped;
    };
    void take(const char* mode, const QString& project, const std::function<void()>& during, Take& t)
    {
        std::vector<DeviceInfo> list;
        ASSERT_TRUE(waitUntil([&] { return MediaLibController::getDeviceList(list) && !list.empty(); }));
        ASSERT_EQ(list[0].name, "Sim Clock Card");
        ASSERT_TRUE(controller->changeCaptureVideoMode(codeOf(mode)));
        ASSERT_TRUE(controller->setSelectedDevice(long(list[0].id)));
        ASSERT_TRUE(controller->getSelectedDeviceCanBeUsed());
        controller->setCaptureFolder(dir.path());
        controller->setCaptureProjectName(project);
        controller->setCaptureEnabled(true);
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 10000));
        t.dropped = std::make_unique<QSignalSpy>(controller.get(), &MediaLibController::frameDropped);
        t.asked = Clock::now();
        controller->startRecord();
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }, 10000));
        t.started = Clock::now();
        ASSERT_NO_FATAL_FAILURE(during());
        t.shown = controller->timeCodeText();
        t.stopping = Clock::now();
        controller->stopRecord();
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 10000));
        t.stopped = Clock::now();
        controller->setCaptureEnabled(false);
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }, 10000));
        t.path = dir.filePath(project + ".mov");
        ASSERT_TRUE(QFile::exists(t.path)) << QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString();
    }
    // The take's file at the mode's rate, its pictures as pictureFrames judges them, as long as
    // its pictures' frames and as the take ran: at least from the state Recording to the stop, at
    // most from the start asked to the state that followed the stop.
    PictureFrames judge(const Take& t, const char* rate, double fps)
    {
        const QJsonObject v = streamOf(probeStreams(t.path), "video");
        EXPECT_EQ(v.value("r_frame_rate").toString().toStdString(), rate);
        const PictureFrames p = pictureFrames(t.path, v, rate, *t.dropped);
        const double file = v.value("duration").toString().toDouble();
        const double frame = 1.0 / fps;
        EXPECT_NEAR(file, double(p.frames) * frame, 0.5 * frame) << "the file's duration is its pictures' frames";
        const double least = secondsBetween(t.started, t.stopping);
        const double most = secondsBetween(t.asked, t.stopped);
        std::printf("%s: file %.3f s (%d frames, %d dropped), shown %s, ran %.3f to %.3f s\n",
                    qPrintable(QFileInfo(t.path).baseName()), file, p.pictures, int(p.frames) - p.pictures,
                    qPrintable(t.shown), least, most);
        EXPECT_GE(file, least - 2 * frame) << "the file is shorter than the capture ran";
        EXPECT_LE(file, most + 2 * frame) << "the file is longer than the capture ran";
        return p;
    }

    QTemporaryDir dir;
    std::unique_ptr<MediaLibController> controller;
};

TEST_F(CaptureCardClock, ACaptureLastsTheTimeItRanAtTheModesRate)
{
    ASSERT_EQ(MediaLibController::getInitStatus(), 0);
    const struct {
        const char* switcherMode;
        const char* rate; // ffprobe's r_frame_rate
        double fps;
    } rows[] = {
        {"10i0", "25/1", 25.0},
        {"pall", "25/1", 25.0}, // 625i50 PAL
        {"10i9", "30000/1001", 30000.0 / 1001.0},
        {"10p9", "60000/1001", 60000.0 / 1001.0},
    };
    const int kSeconds = 4;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.switcherMode);
        Take t;
        ASSERT_NO_FATAL_FAILURE(take(r.switcherMode, QStringLiteral("Clock-%1").arg(r.switcherMode), [&] {
            ASSERT_TRUE(waitUntil([&] { return timecodeSeconds(controller->timeCodeText()) >= kSeconds; }, 60000));
        }, t));
        judge(t, r.rate, r.fps);
    }
}

// Writes text to the cards' FIFO, as a console would.
bool tellCards(const char* text)
{
    const int fd = open(std::getenv("IXOR_SIM_CAPTURE_FIFO"), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = write(fd, text, std::strlen(text));
    close(fd);
    return n == ssize_t(std::strlen(text));
}

// A host that takes no frames for 1.5 s loses those over a second as the card's buffers
// overflow: the program reports the drop, and the file keeps their time with the picture before
// them, so it still lasts as long as the capture ran.
TEST_F(CaptureCardClock, FramesLostInAHostStallKeepTheirTime)
{
    Take t;
    ASSERT_NO_FATAL_FAILURE(take("10p9", "Stall", [&] {
        const uint32_t first = controller->frameCounter();
        ASSERT_TRUE(waitUntil([&] { return controller->frameCounter() >= first + 30; }, 10000));
        ASSERT_TRUE(tellCards("stall Sim Clock Card 1500\n"));
        ASSERT_TRUE(waitUntil([&] { return !t.dropped->isEmpty(); }, 30000)) << "no dropped frame was reported";
        const uint32_t back = controller->frameCounter();
        ASSERT_TRUE(waitUntil([&] { return controller->frameCounter() >= back + 30; }, 10000));
    }, t));
    const PictureFrames p = judge(t, "60000/1001", 60000.0 / 1001.0);
    EXPECT_GE(p.longest, 60) << "a picture holds the time of the second of frames lost";
}

TEST_F(CaptureCardClock, TheFifoUnplugsAndPlugsBackTheSameCard)
{
    std::vector<DeviceInfo> list;
    ASSERT_TRUE(waitUntil([&] { return MediaLibController::getDeviceList(list) && list.size() == 2; }));
    ASSERT_EQ(list[1].name, "Sim Clock Card B");
    const long b = long(list[1].id);
    ASSERT_TRUE(controller->changeCaptureVideoMode(VynFourCC("10i0")));
    ASSERT_TRUE(controller->setSelectedDevice(b));
    ASSERT_TRUE(controller->getSelectedDeviceCanBeUsed());
    QSignalSpy removed(controller.get(), &MediaLibController::deviceRemoved);
    QSignalSpy added(controller.get(), &MediaLibController::deviceAdded);

    ASSERT_TRUE(tellCards("unplug Sim Clock Card B\n"));
    ASSERT_TRUE(waitUntil([&] { return !removed.isEmpty(); }));
    EXPECT_EQ(removed.at(0).at(0).value<long>(), b);
    EXPECT_FALSE(MediaLibController::isDeviceAvailable(b));
    EXPECT_FALSE(controller->getSelectedDeviceCanBeUsed());

    // Lines that name nothing change nothing; a line may come in pieces.
    ASSERT_TRUE(tellCards("plug Nobody\nwiggle Sim Clock Card B\nunplug Sim Clock Card B\nplug Sim Clock"));
    ASSERT_TRUE(tellCards(" Card B\n"));
    ASSERT_TRUE(waitUntil([&] { return !added.isEmpty(); }));
    EXPECT_EQ(added.at(0).at(0).value<long>(), b) << "the same card is back";
    ASSERT_TRUE(waitUntil([&] { return controller->getSelectedDeviceCanBeUsed(); }));
    ASSERT_TRUE(MediaLibController::getDeviceList(list));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(removed.size(), 1);

    // The card back takes at its mode's rate.
    controller->setCaptureFolder(dir.path());
    controller->setCaptureProjectName("Back");
    controller->setCaptureEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 10000));
    controller->startRecord();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return controller->frameCounter() >= 10; }, 10000));
    controller->stopRecord();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 10000));
    controller->setCaptureEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }, 10000));
    const QJsonObject v = streamOf(probeStreams(dir.filePath("Back.mov")), "video");
    EXPECT_EQ(v.value("r_frame_rate").toString().toStdString(), "25/1");
    EXPECT_GE(v.value("nb_read_frames").toString().toInt(), 10);
}

} // namespace

int main(int argc, char** argv)
{
    // The cards, their feeder and their FIFO come with the driver's loading, as in a user's run.
    std::string fifoDir = QDir::tempPath().toStdString() + "/ixor-cards-XXXXXX";
    if (!mkdtemp(&fifoDir[0])) {
        std::fprintf(stderr, "no folder %s for the cards' FIFO: %s\n", fifoDir.c_str(), std::strerror(errno));
        return 2;
    }
    const std::string fifo = fifoDir + "/cards";
    setenv("IXOR_SIM_CAPTURE_CARDS", "Sim Clock Card:Hi50,Hi59,Hp59,pal ;Sim Clock Card B:Hi50", 1);
    setenv("IXOR_SIM_CAPTURE_FIFO", fifo.c_str(), 1);
    const int result = capturetest::runCaptureTests(argc, argv);
    unlink(fifo.c_str());
    rmdir(fifoDir.c_str());
    return result;
}
