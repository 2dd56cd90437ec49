// A clip of an ffmpeg-made DPX sequence with a same-named WAV beside it: two streams, the audio
// entries mapped to the WAV's channels, the companion's resource and parent ids, and the WAV
// parser's audio offsets holding the samples ffmpeg decodes there. The DPX side runs on a
// stand-in parser until the sequence parser is registered for ".dpx".
#include "ClipTestSupport.h"
#include "FileParserWav.h"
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
