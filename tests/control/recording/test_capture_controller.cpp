// The capture controller against the simulated capture card: devices and their selection, card
// modes following the switcher's video mode, the format list, quality and stored settings,
// recordings into numbered files read back by ffprobe, mediainfo and exiftool, file names and
// timecode texts per container and rate, a card looked at while the capture still enables it,
// unplugging or a video mode change during a recording (the chosen format kept), a take stopped
// with no frame after the stop written whole, no frame counted after a take's end, a kept journal
// keeping its take's name, and bad input.
#include "CaptureSimSupport.h"
#include "UserNamespace.h"

#include "CaptureDiskSpaceMonitor.h"
#include "MediaLibWorker.h"

#include "MediaErrors.h"
#include "MediaMetaData.h"
#include "PopupDialog.h"
#include "SimMediaGenerator.h"
#include "VynStreamingAPI.h"

#include "OwnProcess.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimerEvent>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/mount.h>

using namespace capturetest;
using testsupport::waitUntil;
using MediaLib::ClipFormat;

namespace {

const uint32_t kHp29 = VynFourCC("Hp29");

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim = simCard();
        ASSERT_NE(sim, nullptr);
        ASSERT_GE(sim->version, 5u);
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
        controller.reset();
        MediaLib::setDeviceSleeper(nullptr);
        if (sim) {
            EXPECT_EQ(sim->liveFrames(), 0);
            sim->reset();
        }
        Settings::getInstance()->clear();
    }
    void makeController()
    {
        ASSERT_TRUE(sim->waitIdle(5000));
        controller = std::make_unique<MediaLibController>(nullptr);
        ASSERT_EQ(MediaLibController::getInitStatus(), 0);
        ASSERT_NE(controller->worker(), nullptr);
    }
    // A card in the 1080p29.97 code (a small picture) selected, capture running.
    void capturing(const char* name = "Sim Card A")
    {
        card = addCard(sim, name, {kHp29});
        makeController();
        // The card has no mode for the default 1080i59.94: nothing was selected at start.
        long id = 0;
        EXPECT_FALSE(controller->getSelectedDevice(id));
        EXPECT_FALSE(controller->changeCaptureVideoMode(VynFourCC("10p7")));
        std::vector<DeviceInfo> list;
        ASSERT_TRUE(MediaLibController::getDeviceList(list));
        ASSERT_TRUE(controller->setSelectedDevice(long(list[0].id)));
        ASSERT_TRUE(controller->getSelectedDeviceCanBeUsed());
        controller->setCaptureFolder(dir.path());
        controller->setCaptureProjectName("Show");
        controller->setCaptureEnabled(true);
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    }
    // A card with the 1080p29.97 and 1080p50 codes selected in 1080p29.97, recording to "Show"
    // in the given format; capture not yet enabled.
    void selectedInFormat(const char* format)
    {
        card = addCard(sim, "Sim Card A", {kHp29, VynFourCC("Hp50")});
        makeController();
        std::vector<DeviceInfo> list;
        ASSERT_TRUE(MediaLibController::getDeviceList(list));
        controller->changeCaptureVideoMode(VynFourCC("10p7")); // nothing selected yet: the card lacks 1080i59.94
        ASSERT_TRUE(controller->setSelectedDevice(long(list[0].id)));
        controller->setCaptureFolder(dir.path());
        controller->setCaptureProjectName("Show");
        QStringList formats;
        controller->getCaptureFormatList(formats);
        ASSERT_TRUE(formats.contains(format));
        controller->setCaptureFormatIndex(int(formats.indexOf(format)));
    }
    int deliver(int64_t first, int count)
    {
        return sim->deliverCardMedia(card, first, count, 0, 0, 1 << 30, 0, 10000);
    }
    // One take of frames [first, first + count), ended and back in Capturing.
    void record(int64_t first, int count)
    {
        ASSERT_TRUE(controller->areCaptureFolderAndProjectNameValid());
        ASSERT_TRUE(controller->hasSpaceToStartRecord());
        controller->startRecord();
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == RecordStarting; }));
        ASSERT_EQ(deliver(first, count), count);
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }));
        controller->stopRecord();
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == RecordStopping; }));
        // The take ends with the next frames.
        for (int i = 0; i < 20 && controller->mediaLibState() != Capturing; ++i) {
            deliver(first + count + i, 1);
            waitUntil([&] { return controller->mediaLibState() == Capturing; }, 100);
        }
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    }

    const SimDriverControl* sim = nullptr;
    QTemporaryDir dir;
    std::unique_ptr<MediaLibController> controller;
    int card = 0;
};

TEST_F(ControllerTest, ListsAndSelectsDevicesAndModesFollowTheSwitcher)
{
    const int a = addCard(sim, "Sim Card A", {VynFourCC("Hi59"), VynFourCC("Hp50"), VynFourCC("pal ")});
    const int b = addCard(sim, "Sim Card B", {VynFourCC("Hp50")});
    (void)a;
    (void)b;
    makeController();
    std::vector<DeviceInfo> list;
    ASSERT_TRUE(MediaLibController::getDeviceList(list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Sim Card A");
    EXPECT_TRUE(controller->areAnyDevicesConnected());
    long selected = 0;
    ASSERT_TRUE(controller->getSelectedDevice(selected)) << "the first device is selected without settings";
    EXPECT_EQ(selected, long(list[0].id));
    // The default switcher mode 1080i59.94 has card B's mode missing.
    EXPECT_EQ(controller->cardVideoMode().displayMode, VynFourCC("Hi59"));
    EXPECT_TRUE(controller->getDeviceCanBeUsed(long(list[0].id)));
    EXPECT_FALSE(controller->getDeviceCanBeUsed(long(list[1].id)));
    EXPECT_FALSE(controller->setSelectedDevice(long(list[1].id)));
    ASSERT_TRUE(controller->getSelectedDevice(selected));
    EXPECT_EQ(selected, long(list[0].id)) << "the previous device is selected again";

    struct Row {
        const char* switcherMode;
        bool found;
        uint32_t cardMode;
        const char* dvcpro; // the DVCPRO entry, or none
    } rows[] = {
        {"10p0", true, VynFourCC("Hp50"), nullptr},
        {"10i9", true, VynFourCC("Hi59"), "QuickTime DVCPRO HD"},
        {"pall", true, VynFourCC("pal "), "QuickTime DVCPRO 50"},
        {"palA", true, VynFourCC("pal "), "QuickTime DVCPRO 50"},
        {"8K59", false, 0, nullptr},
        {"10p5", false, 0, nullptr}, // the card has no 'Hp25'
    };
    QSignalSpy usable(controller.get(), &MediaLibController::selectedDeviceCanBeUsedChanged);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.switcherMode);
        usable.clear();
        EXPECT_EQ(controller->changeCaptureVideoMode(codeOf(r.switcherMode)), r.found);
        ASSERT_EQ(usable.size(), 1);
        EXPECT_EQ(usable.at(0).at(0).toBool(), r.found);
        QStringList formats;
        controller->getCaptureFormatList(formats);
        if (!r.found) {
            EXPECT_TRUE(formats.isEmpty());
            EXPECT_EQ(controller->getCaptureFormatIndex(), -1);
            continue;
        }
        EXPECT_EQ(controller->cardVideoMode().displayMode, r.cardMode);
        EXPECT_EQ(controller->getCaptureFormatIndex(), 0);
        EXPECT_EQ(formats.size(), r.dvcpro ? 10 : 9);
        EXPECT_EQ(formats.first(), "QuickTime Uncompressed 8-bit YUV");
        EXPECT_EQ(formats.last(), "DPX 10-Bit RGB");
        EXPECT_EQ(formats.filter("DVCPRO").value(0), r.dvcpro ? QString(r.dvcpro) : QString());
        EXPECT_EQ(controller->getCaptureQuality(), -1) << "a card has no quality range";
    }
    // The same mode again changes nothing.
    usable.clear();
    EXPECT_TRUE(controller->changeCaptureVideoMode(VynFourCC("10p5")));
    EXPECT_TRUE(controller->changeCaptureVideoMode(VynFourCC("10p0")));
    EXPECT_TRUE(controller->changeCaptureVideoMode(VynFourCC("10p0")));
    EXPECT_EQ(usable.size(), 1);
    EXPECT_TRUE(controller->setSelectedDevice(long(list[1].id)));
    QSignalSpy state(controller.get(), &MediaLibController::mediaLibStateChanged);
    EXPECT_TRUE(controller->setSelectedDevice(long(list[1].id))) << "the selected card again re-binds it";
    EXPECT_EQ(state.size(), 0);
    EXPECT_TRUE(controller->setSelectedDevice(-1));
    EXPECT_FALSE(controller->getSelectedDevice(selected));
    EXPECT_FALSE(controller->getSelectedDeviceCanBeUsed());
}

TEST_F(ControllerTest, SettingsAreStoredAndRestored)
{
    addCard(sim, "Sim Card A", {kHp29});
    addCard(sim, "Sim Card B", {kHp29});
    makeController();
    std::vector<DeviceInfo> list;
    ASSERT_TRUE(MediaLibController::getDeviceList(list));
    controller->changeCaptureVideoMode(VynFourCC("10p7"));
    ASSERT_TRUE(controller->setSelectedDevice(long(list[1].id)));
    controller->setCaptureFormatIndex(5);
    controller->setCaptureFormatIndex(99); // ignored
    controller->setCaptureFolder(dir.path());
    controller->setCaptureProjectName("Stored");
    controller->saveSettings();
    QString name, folder, project;
    uint32_t mode = 0;
    int quality = 0, format = 0;
    bool video = false, timeLine = true;
    ASSERT_TRUE(Settings::getInstance()->getCaptureSettings(name, mode, quality, folder, project, format, video,
                                                            timeLine));
    EXPECT_EQ(name, "Sim Card B");
    EXPECT_EQ(mode, VynFourCC("10p7"));
    EXPECT_EQ(quality, -1);
    EXPECT_EQ(format, 5);
    EXPECT_EQ(project, "Stored");
    for (const char* key : {"captureDeviceName", "captureIxorVideoMode", "captureQuality", "captureFolder",
                            "captureProjectName", "captureFormatIndex", "captureVideo", "captureTimeLine"})
        EXPECT_TRUE(Settings::getInstance()->contains(key)) << key;

    controller.reset();
    makeController();
    // Ids are the devices' addresses under a new manager: compare names.
    auto selectedName = [&] {
        long id = 0;
        std::vector<DeviceInfo> now;
        MediaLibController::getDeviceList(now);
        if (controller->getSelectedDevice(id))
            for (const DeviceInfo& d : now)
                if (long(d.id) == id)
                    return d.name;
        return std::string();
    };
    EXPECT_EQ(selectedName(), "Sim Card B");
    EXPECT_EQ(controller->switcherVideoMode(), VynFourCC("10p7"));
    EXPECT_EQ(controller->getCaptureFormatIndex(), 5);
    EXPECT_EQ(controller->getCaptureFolder(), dir.path());
    EXPECT_EQ(controller->getCaptureProjectName(), "Stored");

    // A stored device that is absent stays the choice, awaited, with the stored format (by its
    // place in the stored mode's list), folder and name; Select would store it as it is.
    const std::string stored = [] {
        QStringList values;
        for (const QString& key : Settings::getInstance()->allKeys())
            if (key.startsWith("capture"))
                values << key + "=" + Settings::getInstance()->value(key).toString();
        values.sort();
        return values.join(" ").replace("Sim Card B", "Gone").toStdString();
    }();
    Settings::getInstance()->setValue("captureDeviceName", "Gone");
    controller.reset();
    makeController();
    long id = 0;
    ASSERT_TRUE(controller->getSelectedDevice(id));
    EXPECT_EQ(id, MediaLibController::kAwaitedDevice);
    QString missing;
    EXPECT_TRUE(controller->getMissingDevice(missing));
    EXPECT_EQ(missing, "Gone");
    EXPECT_FALSE(controller->getSelectedDeviceCanBeUsed());
    EXPECT_EQ(controller->getCaptureProjectName(), "Stored");
    EXPECT_EQ(controller->getCaptureFolder(), dir.path());
    EXPECT_EQ(controller->getCaptureFormatName(), "QuickTime ProRes 422 HQ");
    EXPECT_EQ(controller->getCaptureFileName(), QDir(dir.path()).filePath("Stored.mov"));
    controller->saveSettings();
    QStringList after;
    for (const QString& key : Settings::getInstance()->allKeys())
        if (key.startsWith("capture"))
            after << key + "=" + Settings::getInstance()->value(key).toString();
    after.sort();
    EXPECT_EQ(after.join(" ").toStdString(), stored);

    // A stored choice naming no device, or none: nothing awaited, the defaults, and the first
    // device where it can be chosen (these lack the default 1080i59.94).
    for (bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "named no device" : "none stored");
        if (empty)
            Settings::getInstance()->setValue("captureDeviceName", "");
        else
            Settings::getInstance()->clear();
        controller.reset();
        makeController();
        EXPECT_FALSE(controller->getMissingDevice(missing));
        EXPECT_FALSE(controller->getSelectedDevice(id));
        EXPECT_EQ(controller->getCaptureProjectName(), "Switcher Capture");
        EXPECT_EQ(controller->getCaptureFormatIndex(), -1);
    }
}

TEST_F(ControllerTest, RecordsNumberedFilesThatReadBackFrameExact)
{
    if (!haveTools())
        FAIL() << "ffprobe, mediainfo or exiftool is not on PATH (scripts/install-deps installs them)";
    ASSERT_NO_FATAL_FAILURE(capturing());
    QSignalSpy timecodes(controller.get(), &MediaLibController::timeCodeChanged);
    ASSERT_EQ(deliver(0, 5), 5);
    ASSERT_NO_FATAL_FAILURE(record(5, 45));
    ASSERT_NO_FATAL_FAILURE(record(100, 30));
    ASSERT_NO_FATAL_FAILURE(record(200, 12));
    controller->setCaptureEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }));

    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"Show-00001.mov", "Show-00002.mov", "Show.mov"}));
    const struct {
        const char* file;
        int64_t first;
        int frames;
    } takes[] = {{"Show.mov", 5, 45}, {"Show-00001.mov", 100, 30}, {"Show-00002.mov", 200, 12}};
    for (const auto& t : takes) {
        SCOPED_TRACE(t.file);
        const QString path = dir.filePath(t.file);
        const QJsonArray streams = probeStreams(path);
        const QJsonObject v = streamOf(streams, "video");
        const QJsonObject a = streamOf(streams, "audio");
        EXPECT_EQ(v.value("codec_tag_string").toString(), "2vuy");
        EXPECT_EQ(v.value("width").toInt(), 320);
        EXPECT_EQ(v.value("height").toInt(), 240);
        EXPECT_EQ(v.value("r_frame_rate").toString(), "30000/1001");
        EXPECT_EQ(v.value("nb_read_frames").toString().toInt(), t.frames);
        EXPECT_EQ(a.value("codec_name").toString(), "pcm_s16le");
        EXPECT_EQ(a.value("channels").toInt(), 2);
        EXPECT_EQ(a.value("sample_rate").toString(), "48000");

        // The pictures are the simulated card's frames [first, first + frames).
        QByteArray expected;
        std::vector<uint8_t> f(320 * 2 * 240);
        for (int64_t n = t.first; n < t.first + t.frames; ++n) {
            simmedia::drawFrame(f.data(), f.size(), k2vuy, 320, 240, 640, uint64_t(n));
            expected.append(reinterpret_cast<const char*>(f.data()), int(f.size()));
        }
        Tool raw = runTool("ffmpeg", {"-v", "error", "-i", path, "-map", "0:v", "-f", "rawvideo", "-pix_fmt", "uyvy422", "-"});
        EXPECT_TRUE(raw) << raw.why;
        EXPECT_EQ(raw.out.size(), expected.size());
        EXPECT_TRUE(raw.out == expected) << "decoded pictures differ from the card's frames";

        Tool info = runTool("mediainfo", {"--Inform=Video;%Format%|%Width%|%FrameCount%", path});
        EXPECT_TRUE(info) << info.why;
        EXPECT_EQ(info.out.trimmed().toStdString(),
                  QStringLiteral("YUV|320|%1").arg(t.frames).toStdString());
        Tool exif = runTool("exiftool", {"-s3", "-ImageWidth", "-ImageHeight", "-VideoFrameRate", path});
        const QStringList e = QString::fromUtf8(exif.out).split('\n', Qt::SkipEmptyParts);
        ASSERT_GE(e.size(), 3) << exif.out.constData() << exif.why;
        EXPECT_EQ(e[0], "320");
        EXPECT_EQ(e[1], "240");
        EXPECT_EQ(e[2], "29.97");
        // The clip metadata in the file's XMP: a drop-frame 29.97 clip of this picture.
        Tool xmp = runTool("exiftool", {"-s3", "-XMP:TimeFormat", "-XMP:VideoFieldOrder", "-XMP:VideoFrameSizeW",
                                        "-XMP:StartTimecodeTimeValue", path});
        EXPECT_TRUE(xmp) << xmp.why;
        EXPECT_EQ(QString::fromUtf8(xmp.out).split('\n', Qt::SkipEmptyParts),
                  (QStringList{"2997DropTimecode", "Progressive", "320", "00:00:00;00"}));
    }
    // The timecode counts the previewed frames of a recording and starts again at zero.
    ASSERT_FALSE(timecodes.isEmpty());
    bool sawRunning = false;
    for (const QList<QVariant>& args : timecodes)
        sawRunning = sawRunning || args.at(0).toString().startsWith("00:00:01;");
    EXPECT_TRUE(sawRunning);
    EXPECT_EQ(timecodes.last().at(0).toString(), "00:00:00;00");
}

// A journal kept beside a free name (its take moved away and not mended) keeps the name taken:
// the next take takes the next free name and the journal is left byte for byte.
TEST_F(ControllerTest, AKeptJournalKeepsItsTakesName)
{
    ASSERT_NO_FATAL_FAILURE(capturing());
    const QByteArray kept = "the journal of a take moved away";
    {
        QFile j(dir.filePath(".Show.mov.journal"));
        ASSERT_TRUE(j.open(QIODevice::WriteOnly));
        j.write(kept);
    }
    ASSERT_EQ(deliver(0, 5), 5);
    ASSERT_NO_FATAL_FAILURE(record(5, 10));
    controller->setCaptureEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{".Show.mov.journal", "Show-00001.mov"}));
    QFile j(dir.filePath(".Show.mov.journal"));
    ASSERT_TRUE(j.open(QIODevice::ReadOnly)) << "the kept journal stays";
    EXPECT_EQ(j.readAll(), kept) << "the kept journal is left byte for byte";
}

// The operator's format stays chosen over a change of the switcher's video mode when the new
// mode offers it (at its place in the new list); otherwise the first format is.
TEST_F(ControllerTest, AModeChangeKeepsTheChosenFormatWhereTheNewModeOffersIt)
{
    addCard(sim, "Sim Card A", {kHp29, VynFourCC("Hp50")});
    makeController();
    std::vector<DeviceInfo> list;
    ASSERT_TRUE(MediaLibController::getDeviceList(list));
    controller->changeCaptureVideoMode(VynFourCC("10p0")); // nothing selected yet: the card lacks 1080i59.94
    ASSERT_TRUE(controller->setSelectedDevice(long(list[0].id)));
    // A format 1080p50 lacks stays the operator's: it is taken again back in 1080p29.97.
    const struct {
        const char* chosen; // in 1080p29.97, which offers DVCPRO HD
        const char* after;  // in 1080p50, which does not
    } rows[] = {
        {"QuickTime ProRes 422 HQ", "QuickTime ProRes 422 HQ"},
        {"DPX 10-Bit RGB", "DPX 10-Bit RGB"},
        {"QuickTime Uncompressed 10-bit RGB", "QuickTime Uncompressed 10-bit RGB"},
        {"QuickTime DVCPRO HD", "QuickTime Uncompressed 8-bit YUV"},
    };
    auto chosenName = [&] {
        QStringList formats;
        controller->getCaptureFormatList(formats);
        return formats.value(controller->getCaptureFormatIndex()).toStdString();
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.chosen);
        ASSERT_TRUE(controller->changeCaptureVideoMode(VynFourCC("10p7")));
        QStringList formats;
        controller->getCaptureFormatList(formats);
        ASSERT_TRUE(formats.contains(r.chosen));
        controller->setCaptureFormatIndex(int(formats.indexOf(r.chosen)));
        ASSERT_TRUE(controller->changeCaptureVideoMode(VynFourCC("10p0")));
        EXPECT_EQ(chosenName(), r.after);
        EXPECT_EQ(controller->getCaptureFormatName(), r.after);
        QString wanted, used, mode;
        EXPECT_EQ(controller->getMissingFormat(wanted, used, mode), std::string(r.chosen) != r.after);
        // And back: the operator's format again.
        ASSERT_TRUE(controller->changeCaptureVideoMode(VynFourCC("10p7")));
        EXPECT_EQ(chosenName(), r.chosen);
        EXPECT_FALSE(controller->getMissingFormat(wanted, used, mode));
    }
    // A mode the card lacks offers nothing; the next one takes the operator's format where it has
    // it (DVCPRO HD, the last chosen: 1080p50 has a stand-in, 1080p29.97 has it).
    EXPECT_FALSE(controller->changeCaptureVideoMode(VynFourCC("10p5")));
    EXPECT_EQ(controller->getCaptureFormatIndex(), -1);
    ASSERT_TRUE(controller->changeCaptureVideoMode(VynFourCC("10p0")));
    EXPECT_EQ(chosenName(), "QuickTime Uncompressed 8-bit YUV");
    ASSERT_TRUE(controller->changeCaptureVideoMode(VynFourCC("10p7")));
    EXPECT_EQ(chosenName(), "QuickTime DVCPRO HD");
    // Stored in 1080p50, the stand-in's place is not stored: the operator's, in the mode chosen.
    controller->changeCaptureVideoMode(VynFourCC("10p0"));
    controller->saveSettings();
    EXPECT_EQ(Settings::getInstance()->value("captureFormatIndex").toInt(), 3);
    EXPECT_EQ(Settings::getInstance()->value("captureIxorVideoMode").toUInt(), VynFourCC("10p7"));
}

// A mode change during a recording stops the capture and names the file it stopped, which holds
// what was recorded; the next recording is written in the format the operator chose. A change
// while only capturing names no file, and one while idle says nothing.
TEST_F(ControllerTest, AModeChangeDuringARecordingSaysSoAndTheNextTakeKeepsTheFormat)
{
    if (!haveTools())
        FAIL() << "ffprobe, mediainfo or exiftool is not on PATH (scripts/install-deps installs them)";
    ASSERT_NO_FATAL_FAILURE(selectedInFormat("QuickTime ProRes 422"));
    QSignalSpy stopped(controller.get(), &MediaLibController::captureStoppedByModeChange);

    controller->setCaptureEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    controller->startRecord();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == RecordStarting; }));
    ASSERT_EQ(deliver(0, 20), 20);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }));
    ASSERT_EQ(deliver(20, 10), 10);
    ASSERT_TRUE(controller->changeCaptureVideoMode(VynFourCC("10p0")));
    ASSERT_EQ(stopped.size(), 1);
    const QString file = stopped.at(0).at(0).toString();
    EXPECT_EQ(file, QDir::toNativeSeparators(dir.filePath("Show.mov")));
    for (int i = 0; i < 20 && controller->mediaLibState() != Idle; ++i) {
        deliver(30 + i, 1);
        waitUntil([&] { return controller->mediaLibState() == Idle; }, 100);
    }
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }, 30000))
        << "state " << int(controller->mediaLibState());
    EXPECT_EQ(controller->cardVideoMode().displayMode, VynFourCC("Hp50"));
    const QJsonObject first = streamOf(probeStreams(file), "video");
    EXPECT_EQ(first.value("codec_name").toString(), "prores");
    EXPECT_GE(first.value("nb_read_frames").toString().toInt(), 30) << "every frame before the change is in it";

    // The next take, in the new mode, is ProRes too.
    QStringList formats;
    controller->getCaptureFormatList(formats);
    EXPECT_EQ(formats.value(controller->getCaptureFormatIndex()), "QuickTime ProRes 422");
    controller->setCaptureEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    ASSERT_NO_FATAL_FAILURE(record(100, 12));
    const QJsonObject second = streamOf(probeStreams(dir.filePath("Show-00001.mov")), "video");
    EXPECT_EQ(second.value("codec_name").toString(), "prores");
    EXPECT_EQ(second.value("r_frame_rate").toString(), "50/1");
    EXPECT_EQ(second.value("nb_read_frames").toString().toInt(), 12);

    // Capturing without a recording: stopped, no file named.
    ASSERT_TRUE(controller->changeCaptureVideoMode(VynFourCC("10p7")));
    ASSERT_EQ(stopped.size(), 2);
    EXPECT_TRUE(stopped.at(1).at(0).toString().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }, 30000));
    // Idle: nothing to say.
    ASSERT_TRUE(controller->changeCaptureVideoMode(VynFourCC("10p0")));
    EXPECT_EQ(stopped.size(), 2);
}

TEST_F(ControllerTest, TheStreamingEncoderOffersItsPresetsAndAQualityRange)
{
    const SimDriverControl* enc = simEncoder();
    ASSERT_NE(enc, nullptr);
    enc->reset();
    addEncoder(enc);
    makeController();
    std::vector<DeviceInfo> list;
    ASSERT_TRUE(MediaLibController::getDeviceList(list));
    long id = -1;
    for (const DeviceInfo& d : list)
        if (d.type == DeviceInfo::StreamingEncoder)
            id = long(d.id);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(controller->setSelectedDevice(id));
    QStringList formats;
    controller->getCaptureFormatList(formats);
    EXPECT_EQ(formats, (QStringList{"720p50 low", "720p50 high"}));
    EXPECT_EQ(controller->getCaptureFormatIndex(), 0);
    const int q = controller->getCaptureQuality();
    EXPECT_GE(q, 0) << "the encoder reports a bit-rate range";
    controller->setCaptureQuality(0);
    EXPECT_EQ(controller->getCaptureQuality(), 0);
    controller->setCaptureQuality(100);
    EXPECT_EQ(controller->getCaptureQuality(), 100);
    controller->setCaptureQuality(50);
    EXPECT_NEAR(controller->getCaptureQuality(), 50, 1);
    controller->setCaptureFolder(dir.path());
    controller->setCaptureProjectName("Stream");
    EXPECT_EQ(controller->getCaptureFileName(), QDir::toNativeSeparators(dir.filePath("Stream.mp4")));
    controller.reset();
    enc->reset();
}

TEST(CaptureNames, FileNamesFollowContainerAndProjectName)
{
    const struct {
        uint32_t container;
        const char* path;
        const char* expected;
    } rows[] = {
        {ClipFormat::MOV, "/Volumes/Rec/Show", "/Volumes/Rec/Show.mov"},
        {ClipFormat::MP4, "/Volumes/Rec/Show", "/Volumes/Rec/Show.mp4"},
        {ClipFormat::DPX, "/Volumes/Rec/Show", "/Volumes/Rec/Show"},
        {ClipFormat::MOV, "/Volumes/Rec/My.Show", "/Volumes/Rec/My.Show.mov"},
        {ClipFormat::MOV, "/Volumes/Rec/Show v1.2 final", "/Volumes/Rec/Show v1.2 final.mov"},
        {ClipFormat::DPX, "/Volumes/Rec/Show v1.2", "/Volumes/Rec/Show v1.2"},
        {ClipFormat::MP4, "/Volumes/Rec/Show.mov", "/Volumes/Rec/Show.mov.mp4"},
        // A project name that still ends with the extension had one taken off already.
        {ClipFormat::MOV, "/Volumes//Rec/./Show.mov", "/Volumes/Rec/Show.mov.mov"},
        {ClipFormat::MOV, "/Volumes/Rec/Show.MOV", "/Volumes/Rec/Show.MOV.mov"},
    };
    for (const auto& r : rows) {
        ClipFormat f;
        f.container = r.container;
        f.frameDuration = 1;
        f.frameDurationScale = 25;
        std::shared_ptr<MediaLib::MetaDataStore> m;
        MediaLibController::createMetaData(f, m);
        EXPECT_EQ(MediaLibController::getCorrectFileName(r.path, m).toStdString(), r.expected);
    }
}

TEST(CaptureNames, TimecodeTextPerRateWithDropFrame)
{
    const struct {
        int64_t duration, scale;
        uint32_t frames;
        bool drop;
        const char* text;
    } rows[] = {
        {1001, 24000, 24 * 61 + 5, false, "00:01:01:05"}, {1, 24, 49, false, "00:00:02:01"},
        {1, 25, 25 * 3600 + 24, false, "01:00:00:24"},    {1001, 30000, 1800, true, "00:01:00;02"},
        {1001, 30000, 17982, true, "00:10:00;00"},        {1, 30, 1800, false, "00:01:00:00"},
        {1, 50, 51, false, "00:00:01:01"},                {1001, 60000, 3600, true, "00:01:00;04"},
        {1, 60, 61, false, "00:00:01:01"},                {1001, 120000, 121, true, "00:00:01;001"},
        {1, 100, 150, false, "00:00:01:050"},
    };
    for (const auto& r : rows) {
        ClipFormat f;
        f.container = ClipFormat::MOV;
        f.frameDuration = r.duration;
        f.frameDurationScale = r.scale;
        std::shared_ptr<MediaLib::MetaDataStore> m;
        MediaLibController::createMetaData(f, m);
        EXPECT_EQ(m->getIsDropFrame(), r.drop) << r.scale << "/" << r.duration;
        EXPECT_EQ(MediaLibController::timeCodeTextFor(f, m->getIsDropFrame(), r.frames).toStdString(), r.text)
            << r.scale << "/" << r.duration;
    }
}

TEST_F(ControllerTest, UnpluggingDuringARecordingStopsItAndAReplugIsSelectable)
{
    ASSERT_NO_FATAL_FAILURE(capturing());
    QSignalSpy interrupted(controller.get(), &MediaLibController::recordingInterrupted);
    QSignalSpy removed(controller.get(), &MediaLibController::deviceRemoved);
    QSignalSpy added(controller.get(), &MediaLibController::deviceAdded);
    controller->startRecord();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == RecordStarting; }));
    ASSERT_EQ(deliver(0, 10), 10);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }));
    ASSERT_TRUE(sim->removeDevice(card));
    ASSERT_TRUE(waitUntil([&] { return !interrupted.isEmpty(); }));
    EXPECT_FALSE(interrupted.at(0).at(0).toString().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }, 30000))
        << "state " << int(controller->mediaLibState());
    EXPECT_FALSE(controller->isRecordActive());
    ASSERT_TRUE(waitUntil([&] { return !removed.isEmpty(); }));
    EXPECT_FALSE(controller->getSelectedDeviceCanBeUsed());

    card = addCard(sim, "Sim Card A", {kHp29});
    ASSERT_TRUE(waitUntil([&] { return !added.isEmpty(); }));
    const long back = added.last().at(0).value<long>();
    EXPECT_TRUE(controller->getDeviceCanBeUsed(back));
    ASSERT_TRUE(controller->setSelectedDevice(back));
    EXPECT_TRUE(controller->getSelectedDeviceCanBeUsed());
    controller->setCaptureEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    controller->setCaptureEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }));
}

// The controller looks at its card as the capture starts, before the graph's thread has taken
// it: the free card is the one being taken, not a lost one, so the capture goes on. Each round is
// a new controller that has never seen the card in use, looking at once after the first step.
TEST_F(ControllerTest, ACardLookedAtBeforeTheCaptureHasTakenItKeepsCapturing)
{
    card = addCard(sim, "Sim Card A", {kHp29});
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        controller.reset();
        makeController();
        std::vector<DeviceInfo> list;
        ASSERT_TRUE(MediaLibController::getDeviceList(list));
        controller->changeCaptureVideoMode(VynFourCC("10p7"));
        ASSERT_TRUE(controller->setSelectedDevice(long(list[0].id)));
        int poll = 0;
        for (const QAbstractEventDispatcher::TimerInfo& t :
             QAbstractEventDispatcher::instance()->registeredTimers(controller.get()))
            poll = t.interval == 200 ? t.timerId : poll;
        ASSERT_NE(poll, 0);

        controller->setCaptureEnabled(true);
        // The worker's first steps and the controller's look, before any event is handled (the
        // graph may have taken the card meanwhile).
        QMetaObject::invokeMethod(controller->worker(), "tick", Qt::DirectConnection);
        ASSERT_NE(controller->worker()->state(), Idle);
        QTimerEvent look(poll);
        QCoreApplication::sendEvent(controller.get(), &look);
        EXPECT_EQ(controller->worker()->requestedState(), Capturing);
        EXPECT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
        controller->setCaptureEnabled(false);
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }));
    }
}

TEST_F(ControllerTest, BadTargetsAndLittleSpaceRefuseTheRecording)
{
    ASSERT_NO_FATAL_FAILURE(capturing());
    PopupLog popups;
    controller->setCaptureProjectName("");
    EXPECT_FALSE(controller->areCaptureFolderAndProjectNameValid());
    controller->setCaptureProjectName("Show");
    controller->setCaptureFolder(dir.path() + "/no/such/folder");
    EXPECT_FALSE(controller->areCaptureFolderAndProjectNameValid());
    controller->setCaptureFolder(dir.path());
    EXPECT_TRUE(controller->areCaptureFolderAndProjectNameValid());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "the probe file is removed again";

    controller->diskSpaceMonitor()->setFreeSpaceQuery([](const QString&, unsigned long long& bytes) {
        bytes = CaptureDiskSpaceMonitor::kReserveBytes + 1000;
        return true;
    });
    EXPECT_FALSE(controller->hasSpaceToStartRecord());
    EXPECT_EQ(popups.ids, (std::vector<int>{PopupDialog::CaptureAborting}));

    // Low and critical while recording: the recording stops and popup 5 shows.
    unsigned long long free = 1ull << 40;
    controller->diskSpaceMonitor()->setFreeSpaceQuery([&free](const QString&, unsigned long long& bytes) {
        bytes = free;
        return true;
    });
    QSignalSpy ok(controller.get(), &MediaLibController::diskSpaceOk);
    QSignalSpy low(controller.get(), &MediaLibController::diskSpaceLow);
    ASSERT_TRUE(controller->hasSpaceToStartRecord());
    controller->startRecord();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == RecordStarting; }));
    ASSERT_EQ(deliver(0, 5), 5);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }));
    EXPECT_TRUE(controller->diskSpaceMonitor()->enabled());
    EXPECT_EQ(ok.size(), 1);
    free = controller->diskSpaceMonitor()->lowPoint(); // under low once the reserve is taken off
    QMetaObject::invokeMethod(controller->diskSpaceMonitor(), "checkDiskSpace");
    EXPECT_EQ(low.size(), 1);
    EXPECT_EQ(controller->mediaLibState(), Recording);
    free = 1000;
    QMetaObject::invokeMethod(controller->diskSpaceMonitor(), "checkDiskSpace");
    EXPECT_EQ(popups.ids.size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == RecordStopping; }));
    for (int i = 0; i < 20 && controller->mediaLibState() != Capturing; ++i) {
        deliver(5 + i, 1);
        waitUntil([&] { return controller->mediaLibState() == Capturing; }, 100);
    }
    // The frames are in; the worker may still be ending the take.
    EXPECT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    EXPECT_FALSE(controller->diskSpaceMonitor()->enabled());

    // Every numbered name taken.
    QFile(dir.filePath("Show.mov")).open(QIODevice::WriteOnly);
    for (int n = 1; n <= 9999; ++n)
        QFile(dir.filePath(QStringLiteral("Show-%1.mov").arg(n, 5, 10, QLatin1Char('0')))).open(QIODevice::WriteOnly);
    controller->startRecord();
    EXPECT_EQ(popups.ids.back(), int(PopupDialog::CannotWriteCaptureFile));
    testsupport::settle(150);
    EXPECT_EQ(controller->mediaLibState(), Capturing);
}

TEST_F(ControllerTest, AFullDiskEndsTheRecording)
{
    // Small file systems of their own; without the right to mount one the case runs in a user
    // namespace. The writer keeps 90 MB free: on 3 MB the file cannot be opened, on 100 MB it fills
    // while recording. The monitor's own checks would stop first: it is told there is room.
    for (const char* size : {"size=3m", "size=100m"}) {
        SCOPED_TRACE(size);
        const bool opens = std::strcmp(size, "size=100m") == 0;
        QTemporaryDir small;
        ASSERT_TRUE(small.isValid());
        if (mount("tmpfs", small.path().toLocal8Bit().constData(), "tmpfs", 0, size) != 0) {
            testsupport::withoutTmpfsHere(errno);
            return;
        }
        struct Unmount {
            QString path;
            ~Unmount() { umount2(path.toLocal8Bit().constData(), MNT_DETACH); }
        } unmount{small.path()};
        if (!controller)
            ASSERT_NO_FATAL_FAILURE(capturing());
        controller->setCaptureFolder(small.path());
        controller->diskSpaceMonitor()->setFreeSpaceQuery([](const QString&, unsigned long long& bytes) {
            bytes = 1ull << 40;
            return true;
        });
        PopupLog popups;
        QSignalSpy states(controller.get(), &MediaLibController::mediaLibStateChanged);
        QSignalSpy timedOut(controller->worker(), &MediaLibWorker::waitTimedOut);
        controller->startRecord();
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == RecordStarting; }));
        int64_t next = 0;
        for (; next < 300 && controller->mediaLibState() != Capturing; ++next) {
            deliver(next, 1);
            waitUntil([&] { return controller->mediaLibState() == Capturing; }, 20);
        }
        ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }, 15000))
            << "state " << int(controller->mediaLibState()) << " after " << next << " frames";
        EXPECT_LT(next, 300) << "the recording ended by itself";
        EXPECT_EQ(timedOut.size(), 0) << "the end is reported, not waited out";
        EXPECT_TRUE(popups.ids.empty());
        bool recorded = false;
        for (const QList<QVariant>& s : states)
            recorded = recorded || s.at(0).value<MediaLibState>() == Recording;
        EXPECT_EQ(recorded, opens);
        const QStringList files = QDir(small.path()).entryList(QDir::Files);
        if (!opens) {
            EXPECT_TRUE(files.isEmpty()) << "no file is left behind";
            continue;
        }
        ASSERT_EQ(files, QStringList{"Show.mov"});
        const QJsonObject v = streamOf(probeStreams(small.filePath("Show.mov")), "video");
        const int frames = v.value("nb_read_frames").toString().toInt();
        EXPECT_GT(frames, 0);
        EXPECT_LE(frames, int(next));
    }
    controller->setCaptureEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }));
}

// The end of a take that ended by itself (its disk full) reaches the controller before the worker
// hears of it, and the worker says Recording until then, or until the stop the disk-full report
// asks for: the frames previewed meanwhile are no take's, and the timecode stays at zero as after
// the operator's stop.
TEST_F(ControllerTest, FramesAfterTheTakesEndAreNotCounted)
{
    ASSERT_NO_FATAL_FAILURE(capturing());
    QSignalSpy timecodes(controller.get(), &MediaLibController::timeCodeChanged);
    controller->startRecord();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == RecordStarting; }));
    ASSERT_EQ(deliver(0, 10), 10);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording && controller->frameCounter() > 0; }));

    // The library's report of the end, as the controller hears it first.
    QMetaObject::invokeMethod(controller.get(), "onRecordFinished", Qt::DirectConnection,
                              Q_ARG(int, int(MediaLib::Errors::DiskFull)));
    EXPECT_EQ(controller->lastInterruption().kind, MediaLibController::Interruption::DiskFull);
    ASSERT_EQ(controller->mediaLibState(), Recording);
    timecodes.clear();
    ASSERT_EQ(deliver(10, 3), 3);
    ASSERT_TRUE(waitUntil([&] { return timecodes.size() >= 3; }));
    EXPECT_EQ(controller->frameCounter(), 0u);
    EXPECT_EQ(timecodes.last().at(0).toString(), "00:00:00;00");

    // The stop the disk-full report asks for ends the take as any stop does.
    controller->stopRecord();
    for (int i = 0; i < 20 && controller->mediaLibState() != Capturing; ++i) {
        deliver(13 + i, 1);
        waitUntil([&] { return controller->mediaLibState() == Capturing; }, 100);
    }
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    timecodes.clear();
    ASSERT_EQ(deliver(40, 2), 2);
    ASSERT_TRUE(waitUntil([&] { return timecodes.size() >= 2; }));
    EXPECT_EQ(timecodes.last().at(0).toString(), "00:00:00;00");

    // The next take counts again from zero.
    controller->startRecord();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == RecordStarting; }));
    ASSERT_EQ(deliver(50, 10), 10);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording && controller->frameCounter() > 0; }));
    controller->setCaptureEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }, 30000));
}

TEST_F(ControllerTest, ADriverThatCannotListLeavesCaptureOff)
{
    card = addCard(sim, "Sim Card A", {kHp29});
    sim->failNext("IPlexaInput::GetDisplayModeIterator", 1000);
    makeController();
    EXPECT_FALSE(controller->changeCaptureVideoMode(VynFourCC("10p7")));
    EXPECT_FALSE(controller->getSelectedDeviceCanBeUsed());
    controller->setCaptureEnabled(true);
    testsupport::settle(200);
    EXPECT_EQ(controller->mediaLibState(), Idle);
    QStringList formats;
    controller->getCaptureFormatList(formats);
    EXPECT_TRUE(formats.isEmpty());
    sim->failNext("IPlexaInput::GetDisplayModeIterator", 0);
}

TEST_F(ControllerTest, WithoutADriverTheControllerStaysInert)
{
    // The driver binding loads once per process: a fresh process without the driver.
    testsupport::inItsOwnProcess([] {
        setenv("IXOR_CAPTURE_DRIVER", "/nonexistent/PlexaAPI.so", 1);
        auto c = std::make_unique<MediaLibController>(nullptr);
        EXPECT_EQ(MediaLibController::getInitStatus(), 1);
        EXPECT_EQ(c->worker(), nullptr);
        EXPECT_FALSE(c->areAnyDevicesConnected());
        EXPECT_FALSE(c->setSelectedDevice(1));
        EXPECT_FALSE(c->changeCaptureVideoMode(VynFourCC("10p0")));
        EXPECT_EQ(c->mediaLibState(), Idle);
        c->setCaptureEnabled(true);
        c->startRecord();
        EXPECT_FALSE(c->isRecordActive());
    });
}

// A take whose card sends nothing after the stop is finished and on disk, with every frame and
// all the sound the card delivered, by the time the capture is back in Idle: stopped by the
// operator, by a change of the switcher's video mode, or by the card being unplugged, in an
// uncompressed and in an encoded format (whose frames may still be in the encoder then).
struct QuietStop {
    const char* name;
    const char* format;
    enum { Operator, ModeChange, Unplug } by;
};

void PrintTo(const QuietStop& s, std::ostream* os) { *os << s.name; }

class TakeStoppedWithoutFurtherFrames : public ControllerTest, public ::testing::WithParamInterface<QuietStop> {};

TEST_P(TakeStoppedWithoutFurtherFrames, IsWrittenWholeByIdle)
{
    if (!haveTools())
        FAIL() << "ffprobe, mediainfo or exiftool is not on PATH (scripts/install-deps installs them)";
    const QuietStop& stop = GetParam();
    ASSERT_NO_FATAL_FAILURE(selectedInFormat(stop.format));
    controller->setCaptureEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
    controller->startRecord();
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == RecordStarting; }));
    const int frames = 10;
    ASSERT_EQ(deliver(0, frames), frames);
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Recording; }));

    switch (stop.by) {
    case QuietStop::Operator:
        controller->setCaptureEnabled(false);
        break;
    case QuietStop::ModeChange:
        ASSERT_TRUE(controller->changeCaptureVideoMode(VynFourCC("10p0")));
        break;
    case QuietStop::Unplug:
        ASSERT_TRUE(sim->removeDevice(card));
        break;
    }
    ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Idle; }, 30000))
        << "state " << int(controller->mediaLibState());

    const QString path = dir.filePath("Show.mov");
    ASSERT_TRUE(QFileInfo(path).isFile()) << "the take is on disk once the capture is idle";
    const QJsonArray streams = probeStreams(path);
    EXPECT_EQ(streamOf(streams, "video").value("nb_read_frames").toString().toInt(), frames);
    int64_t samples = 0;
    for (int64_t n = 0; n < frames; ++n)
        samples += simCardAudioFrames(n, 1001, 30000);
    const QJsonObject audio = streamOf(streams, "audio");
    EXPECT_EQ(audio.value("sample_rate").toString(), "48000");
    EXPECT_EQ(audio.value("duration_ts").toVariant().toLongLong(), samples) << "all the sound is in the take";
}

INSTANTIATE_TEST_SUITE_P(
    ControllerTest, TakeStoppedWithoutFurtherFrames,
    ::testing::Values(QuietStop{"OperatorUncompressed", "QuickTime Uncompressed 8-bit YUV", QuietStop::Operator},
                      QuietStop{"OperatorProRes", "QuickTime ProRes 422", QuietStop::Operator},
                      QuietStop{"ModeChangeUncompressed", "QuickTime Uncompressed 8-bit YUV", QuietStop::ModeChange},
                      QuietStop{"ModeChangeProRes", "QuickTime ProRes 422", QuietStop::ModeChange},
                      QuietStop{"UnplugUncompressed", "QuickTime Uncompressed 8-bit YUV", QuietStop::Unplug},
                      QuietStop{"UnplugProRes", "QuickTime ProRes 422", QuietStop::Unplug}),
    [](const ::testing::TestParamInfo<QuietStop>& p) { return std::string(p.param.name); });

} // namespace

int main(int argc, char** argv) { return capturetest::runCaptureTests(argc, argv); }
