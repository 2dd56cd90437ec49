// A clip of an ffmpeg-made DPX sequence with a same-named WAV beside it: two streams, the audio
// entries mapped to the WAV's channels, the companion's resource and parent ids, and the WAV
// parser's audio offsets holding the samples ffmpeg decodes there. The DPX side runs on a
// stand-in parser until the sequence parser is registered for ".dpx". A take that got no frame is
// removed only as its writer made it.
#include "ClipTestSupport.h"
#include "FileFormats.h"
#include "FileParserWav.h"
#include "FileWriter.h"
#include "MediaClip.h"
#include "OutsideTool.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

using namespace cliptest;
using MediaLib::Clip;
using MediaLib::ClipOffsetMap;

namespace {

QByteArray run(const QString& program, const QStringList& args)
{
    return outsidetool::output(program, args, outsidetool::within(60000));
}

} // namespace

TEST(ClipSequence, DpxFramesWithTheirSoundFile)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const fs::path dir = tmp.path().toStdString();
    const fs::path seq = dir / "take";
    fs::create_directories(seq);
    run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames", "10",
                   QString::fromStdString((seq / "f%06d.dpx").string())});
    const fs::path wav = seq / "take.wav";
    run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.4", "-ac",
                   "2", "-c:a", "pcm_s16le", QString::fromStdString(wav.string())});
    ASSERT_TRUE(fs::exists(seq / "f000010.dpx"));
    ASSERT_TRUE(fs::exists(wav));

    MediaLib::registerWavParser();
    FakeParsers dpx(L".dpx");
    FakeSpec frames;
    frames.format = videoFormat(320, 240, 1, 25, 1, MediaLib::ImageFormat::RGB10Bit);
    frames.format.container = ClipFormat::DPX;
    frames.frames = 10;
    frames.flags = FileParser::ImageSequence;
    frames.companions = {wav};
    dpx.catalogue->fallback = frames;

    auto meta = std::make_shared<MetaDataStore>();
    meta->setDummyResourceId();
    const std::wstring mainId = meta->getResourceId();
    std::shared_ptr<Clip> clip;
    ASSERT_EQ(Clip::create(seq / "f000001.dpx", meta, clip), 0u);
    ASSERT_EQ(clip->getStreamCount(3), 2u);
    EXPECT_EQ(clip->getMappedVideoStreamId(0), 0);
    for (unsigned k = 0; k < 2; ++k) {
        int channel = -1;
        EXPECT_EQ(clip->getMappedAudioStreamId(k, &channel), 1);
        EXPECT_EQ(channel, int(k));
    }
    EXPECT_EQ(clip->getMappedAudioStreamId(2), -1);
    auto sound = clip->getStream(1)->getMetaData();
    EXPECT_EQ(sound->getResourceId(), L"1CI" + mainId);
    EXPECT_EQ(sound->values().at(L"MediaLib:parentResourceId"), mainId);
    EXPECT_EQ(clip->getFrameCount(), 10);
    const ClipFormat f = clip->getFormat();
    EXPECT_EQ(f.image.width, 320u);
    EXPECT_EQ(f.audio.type, uint32_t(MediaLib::AudioFormat::pcm16bit));
    EXPECT_EQ(f.audio.channels, 2u);
    EXPECT_EQ(f.audio.sampleRate, 48000u);

    clip->openFiles();
    ASSERT_TRUE(clip->isOpened());
    ClipOffsetMap map;
    clip->getAudioOffsets(MediaTimeBase<long long>(0, 48000), map);
    ASSERT_EQ(map.count(1), 1u);
    const ClipOffset& o = map[1];
    ASSERT_EQ(o.error, 0u);
    ASSERT_EQ(o.offsets.size(), 1u);
    EXPECT_EQ(o.sizes[0], 0.4 * 48000 * 4);
    const QByteArray decoded = run("ffmpeg", {"-v", "error", "-i", QString::fromStdString(wav.string()), "-f",
                                              "s16le", "-c:a", "pcm_s16le", "-"});
    QFile in(QString::fromStdString(wav.string()));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    ASSERT_TRUE(in.seek(o.offsets[0]));
    EXPECT_EQ(in.read(o.sizes[0]), decoded);

    // Deleting the recording takes the frames, the sound file and the take id its writer may have
    // left, not what else is there.
    in.close();
    touch(seq / "notes.txt");
    touch(seq / ".take.take");
    clip->deleteFiles();
    EXPECT_FALSE(fs::exists(seq / "f000001.dpx"));
    EXPECT_FALSE(fs::exists(wav));
    EXPECT_FALSE(fs::exists(seq / ".take.take"));
    EXPECT_TRUE(fs::exists(seq / "notes.txt"));
}

namespace {

QByteArray digest(const fs::path& p)
{
    QFile f(QString::fromStdString(p.string()));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void put(const fs::path& p, const QByteArray& bytes)
{
    QFile f(QString::fromStdString(p.string()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

struct NoFrameKind {
    const char* name;
    uint32_t container;
    MediaLib::ImageFormat::Formats image;
    const char* file; // the take's file, or its folder, in the capture folder
};

} // namespace

// A take that got no frame is removed after its writer closed, only as its writer made it: in its
// place it goes; moved away before its first frame, with another file (or folder of files named as
// the take's) put under its name, the other is left byte for byte and the moved take is not
// touched; a sequence whose sound was replaced keeps the other sound.
TEST(ClipDelete, ATakeWithoutAFrameLosesOnlyWhatItsWriterMade)
{
    MediaLib::registerFileFormats();
    const NoFrameKind kinds[] = {
        {"movie", ClipFormat::MOV, MediaLib::ImageFormat::YUV8Bit, "Reel 1.mov"},
        {"AVI", ClipFormat::AVI, MediaLib::ImageFormat::YUV8Bit, "Reel 1.avi"},
        {"DPX sequence", ClipFormat::DPX, MediaLib::ImageFormat::R10B, "Reel 1"},
    };
    enum How { InPlace, MovedAndReplaced, SoundReplaced };
    const char* const hows[] = {"in its place", "moved, another under its name", "its sound replaced"};
    for (const NoFrameKind& kind : kinds)
        for (int how = InPlace; how <= SoundReplaced; ++how) {
            const bool sequence = kind.container == ClipFormat::DPX;
            if (how == SoundReplaced && !sequence)
                continue;
            SCOPED_TRACE(std::string(kind.name) + ", " + hows[how]);
            QTemporaryDir tmp;
            ASSERT_TRUE(tmp.isValid());
            const fs::path dir = tmp.path().toStdString();
            auto store = std::make_shared<MetaDataStore>();
            store->setValue<std::wstring>(L"MediaLib:clipPath", dir.wstring());
            store->setValue<std::wstring>(L"MediaLib:clipName", L"Reel 1");
            store->setValue<std::wstring>(L"MediaLib:sequencePrefix", L"Reel 1.");
            store->setValue<unsigned>(L"MediaLib:videoContainer", kind.container);
            ClipFormat f;
            f.container = kind.container;
            f.frameDuration = 1;
            f.frameDurationScale = 25;
            f.image.type = kind.image;
            f.image.width = 64;
            f.image.height = 32;
            f.audio.type = MediaLib::AudioFormat::pcm16bit;
            f.audio.channels = 2;
            f.audio.sampleRate = 48000;
            std::shared_ptr<Clip> clip;
            ASSERT_EQ(Clip::create(store, clip), 0u);
            std::shared_ptr<MediaLib::FileWriter> writer;
            ASSERT_EQ(MediaLib::FileWriter::create(f, writer, nullptr), 0u);
            ASSERT_EQ(writer->open(clip->getStream(0)), 0u);
            writer->close();
            const fs::path take = dir / kind.file, sound = take / "Reel 1.wav";
            ASSERT_TRUE(fs::exists(take));
            const fs::path moved = dir / "moved";
            QByteArray other = "someone else's take", otherSound = "someone else's sound";
            switch (how) {
            case InPlace: break;
            case MovedAndReplaced:
                fs::rename(take, moved);
                if (sequence) {
                    fs::create_directory(take);
                    ASSERT_NO_FATAL_FAILURE(put(take / "Reel 1.00000000.dpx", other));
                    ASSERT_NO_FATAL_FAILURE(put(sound, otherSound));
                } else {
                    ASSERT_NO_FATAL_FAILURE(put(take, other));
                }
                break;
            case SoundReplaced:
                ASSERT_TRUE(fs::exists(sound));
                fs::rename(sound, dir / "moved.wav");
                ASSERT_NO_FATAL_FAILURE(put(sound, otherSound));
                break;
            }
            clip->deleteFiles();
            switch (how) {
            case InPlace: EXPECT_FALSE(fs::exists(take)) << "the writer's take goes"; break;
            case MovedAndReplaced:
                EXPECT_TRUE(fs::exists(moved)) << "the moved take is not touched";
                if (sequence) {
                    EXPECT_EQ(digest(take / "Reel 1.00000000.dpx"), other);
                    EXPECT_EQ(digest(sound), otherSound);
                } else {
                    EXPECT_EQ(digest(take), other);
                }
                break;
            case SoundReplaced:
                EXPECT_EQ(digest(sound), otherSound) << "another sound in the take's folder is left";
                EXPECT_TRUE(fs::exists(dir / "moved.wav"));
                break;
            }
        }
}
