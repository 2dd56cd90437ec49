// The player on a timeline of three ffmpeg-made clips (H.264 with B-frames, ProRes, a DPX
// sequence with its WAV), read by the real file reader and decoded by each clip's own decoder
// chain: every frame reaches the fake output once and in order across the clip boundaries, and
// the H.264 clip's pictures equal ffmpeg's decode (BGRA through bicubic swscale). The output clock is moved by hand, just behind what has arrived.
#include "CodecChains.h"
#include "FileFormats.h"
#include "PlayerTestSupport.h"
#include "Transcoding.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace playertest;

namespace {

QByteArray run(const QStringList& args)
{
    QProcess p;
    p.start("ffmpeg", args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

QStringList md5Lines(const QByteArray& out)
{
    QStringList sums;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty() && line[0] != '#')
            sums << QString::fromLatin1(line.split(',').last().trimmed());
    return sums;
}

struct Source {
    QString input; // what ffmpeg decodes for the pictures
    QStringList inputArgs;
    std::wstring clipPath;
};

class PlayerFiles : public PlayerFixture {
protected:
    void SetUp() override
    {
        keepRequests = false;
        MediaLib::registerFileFormats();
        Transcoding::installCodecChains();
        PlayerFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(PlayerFiles, ThreeClipsPlayEveryFrameOnceAsFfmpegDecodesThem)
{
    const QString d = dir.path();
    const QString src = "testsrc2=size=64x48:rate=25:duration=0.4";
    const QString tone = "sine=frequency=440:sample_rate=48000:duration=0.4";
    run({"-v", "error", "-f", "lavfi", "-i", src, "-f", "lavfi", "-i", tone, "-ac", "2", "-c:v", "libx264", "-bf", "2",
         "-g", "5", "-pix_fmt", "yuv420p", "-field_order", "progressive", "-c:a", "pcm_s16le", d + "/h264.mov"});
    run({"-v", "error", "-f", "lavfi", "-i", src, "-f", "lavfi", "-i", tone, "-ac", "2", "-c:v", "prores_ks",
         "-profile:v", "2", "-c:a", "pcm_s16le", d + "/prores.mov"});
    ASSERT_TRUE(QDir().mkpath(d + "/take"));
    run({"-v", "error", "-f", "lavfi", "-i", src, "-pix_fmt", "rgb24", "-c:v", "dpx", "-start_number", "1",
         d + "/take/f%06d.dpx"});
    run({"-v", "error", "-f", "lavfi", "-i", tone, "-ac", "2", "-c:a", "pcm_s16le", d + "/take/take.wav"});
    ASSERT_TRUE(QFile::exists(d + "/take/f000010.dpx"));

    const std::vector<Source> sources = {
        {d + "/h264.mov", {}, (d + "/h264.mov").toStdWString()},
        {d + "/prores.mov", {}, (d + "/prores.mov").toStdWString()},
        {d + "/take/f%06d.dpx", {"-start_number", "1"}, (d + "/take/f000001.dpx").toStdWString()},
    };
    QStringList expectedFrames;
    std::shared_ptr<TimeLine> tl;
    std::vector<std::shared_ptr<Clip>> files;
    for (const Source& s : sources) {
        QStringList args{"-v", "error"};
        args << s.inputArgs << "-i" << s.input << "-map" << "0:v" << "-fps_mode" << "passthrough" << "-sws_flags"
             << "bicubic" << "-pix_fmt" << "bgra" << "-f" << "framemd5" << "-";
        const QStringList sums = md5Lines(run(args));
        ASSERT_EQ(sums.size(), 10);
        expectedFrames << sums;
        auto meta = std::make_shared<MetaDataStore>();
        ClipFormat rate;
        rate.frameDuration = 1;
        rate.frameDurationScale = 25;
        rate.image.fieldOrder = 1; // progressive where the file does not say
        meta->setFormat(rate);
        std::shared_ptr<Clip> clip;
        ASSERT_EQ(Clip::create(s.clipPath, meta, clip), Errors::NoError);
        ASSERT_EQ(clip->getFrameCount(), 10);
        if (clip->getFormat().image.fieldOrder == 0) {
            // The H.264 movie names no field order: played as the progressive pictures it holds.
            ClipFormat f = clip->getMainStream()->getFormat();
            f.image.fieldOrder = 1;
            clip->getMainStream()->setFormat(f);
        }
        if (!tl)
            tl = TimeLine::create(clip->getFormat());
        ASSERT_EQ(tl->appendClip(clip), Errors::NoError) << clip->getFormat().toString() << " vs " << tl->getFormat().toString();
        files.push_back(clip);
    }

    output->onPacket = [this](const std::shared_ptr<MediaPacket>& p) {
        if ((p->flags & MediaData::video) && p->metaData.endOfClip)
            player->postMessageAsync(MessageType::EndOfClip);
    };
    // The codec layer has no converter to 16-channel 32-bit sound: the output takes the clips'
    // own sound, which passes the chains unconverted.
    output->acceptAudio({});
    send(SetLoopModeMessage::create(PlayTimeLine));
    send(SetTimeLineMessage::create(tl));
    ASSERT_EQ(player->snapshot().decoderIds.size(), 1u) << "the first clip has its chain";
    send(MessageType::Play);

    auto videoArrivals = [&] {
        std::vector<std::shared_ptr<MediaPacket>> v;
        for (const auto& a : output->arrivals())
            if (a.packet->flags & MediaData::video)
                v.push_back(a.packet);
        return v;
    };
    clock->isValid = true;
    const long long frameMs = 40;
    ASSERT_TRUE(mediatest::waitUntil(
        [&] {
            const size_t shown = videoArrivals().size();
            clock->ticks = shown > 1 ? (long long)(shown - 1) * frameMs : 0;
            player->postMessageAsync(MessageType::ReadTimer);
            player->flushMessageQueue();
            return output->count(MessageType::ClipEnded) > 0 && shown >= 30;
        },
        std::chrono::seconds(60)))
        << videoArrivals().size() << " frames arrived";
    player->flushMessageQueue();

    const auto video = videoArrivals();
    ASSERT_EQ(video.size(), 30u) << "every frame once";
    QStringList got;
    for (size_t i = 0; i < video.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(video[i]->metaData.clip, files[i / 10]) << "in order across the boundaries";
        EXPECT_EQ(video[i]->metaData.endOfClip, i % 10 == 9);
        EXPECT_EQ(video[i]->generation, video.front()->generation) << "no restart between the clips";
        MediaData& data = video[i]->data(-1);
        ASSERT_FALSE(data.isFailed()) << data.getError();
        auto b = data.getData(0);
        ASSERT_TRUE(b);
        got << QString::fromLatin1(
            QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(b->data), int(b->size)),
                                     QCryptographicHash::Md5)
                .toHex());
    }
    // The H.264 clip went through its own chain: ffmpeg's pictures, in presentation order.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(video[size_t(i)]->data(-1).format.image.type, ImageFormat::BGRA8Bit);
        EXPECT_EQ(got[i].toStdString(), expectedFrames[i].toStdString()) << "frame " << i;
    }
}
