// The player on a timeline of three ffmpeg-made clips (H.264 with B-frames, ProRes, a 10-bit DPX
// sequence with its WAV), read by the real file reader and decoded by each clip's own decoder
// chain into what the fake output takes (BGRA or v210): every frame reaches the output once and
// in order across the clip boundaries, the pictures of every clip equal ffmpeg's (framemd5),
// and the sound of every clip equals ffmpeg's 16-channel 32-bit conversion, nothing of it cancelled.
// The output clock is moved by hand, just behind what has arrived of both kinds.
#include "CodecChains.h"
#include "FileFormats.h"
#include "OutsideTool.h"
#include "PlayerTestSupport.h"
#include "Transcoding.h"

#include <QCryptographicHash>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include "TestFolder.h"


using namespace playertest;

namespace {

QByteArray run(const QStringList& args) { return outsidetool::output("ffmpeg", args); }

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
    ASSERT_TRUE(testsupport::madeFolder(d + "/take"));
    // testsrc2 repeats pictures at this size and ffmpeg dithers its 10-bit values down to 8 bits:
    // the sequence is made from testsrc, which changes every frame and converts exactly.
    run({"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=0.4", "-pix_fmt", "gbrp10le",
         "-c:v", "dpx", "-start_number", "1", d + "/take/f%06d.dpx"});
    run({"-v", "error", "-f", "lavfi", "-i", tone, "-ac", "2", "-c:a", "pcm_s16le", d + "/take/take.wav"});
    ASSERT_TRUE(QFile::exists(d + "/take/f000010.dpx"));

    const std::vector<Source> sources = {
        {d + "/h264.mov", {}, (d + "/h264.mov").toStdWString()},
        {d + "/prores.mov", {}, (d + "/prores.mov").toStdWString()},
        {d + "/take/f%06d.dpx", {"-start_number", "1"}, (d + "/take/f000001.dpx").toStdWString()},
    };
    QStringList expectedBgra, expectedV210;
    const QStringList sounds = {d + "/h264.mov", d + "/prores.mov", d + "/take/take.wav"};
    std::shared_ptr<TimeLine> tl;
    std::vector<std::shared_ptr<Clip>> files;
    for (const Source& s : sources) {
        QStringList args{"-v", "error"};
        args << s.inputArgs << "-i" << s.input << "-map" << "0:v" << "-fps_mode" << "passthrough" << "-sws_flags"
             << "bicubic";
        const QStringList bgra = md5Lines(run(QStringList(args) << "-pix_fmt" << "bgra" << "-f" << "framemd5" << "-"));
        const QStringList v210 = md5Lines(
            run(QStringList(args) << "-pix_fmt" << "yuv422p10le" << "-c:v" << "v210" << "-f" << "framemd5" << "-"));
        ASSERT_EQ(bgra.size(), 10);
        ASSERT_EQ(v210.size(), 10);
        expectedBgra << bgra;
        expectedV210 << v210;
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

    const QStringList dpxBgra = expectedBgra.mid(20);
    ASSERT_EQ(QSet<QString>(dpxBgra.begin(), dpxBgra.end()).size(), 10) << "the DPX source changes every frame";

    output->onPacket = [this](const std::shared_ptr<MediaPacket>& p) {
        if ((p->flags & MediaData::video) && p->metaData.endOfClip)
            player->postMessageAsync(MessageType::EndOfClip);
    };
    // The chains' merger makes the 16-channel 32-bit sound; the output names no sound format.
    output->acceptAudio({});
    ImageFormat bgraIn, v210In;
    bgraIn.type = ImageFormat::BGRA8Bit;
    v210In.type = ImageFormat::YUV10Bit;
    output->acceptImages({bgraIn, v210In});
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
    // The output's clock stands where it can play both: on the last picture it holds, but no
    // further than the sound it holds. A clock moved by pictures alone would overtake sound that
    // is merely late on a loaded machine, and the player rightly cancels what the clock has passed.
    clock->isValid = true;
    const long long frameMs = 40;
    ASSERT_TRUE(mediatest::waitUntil(
        [&] {
            const size_t shown = videoArrivals().size();
            long long samples = 0;
            for (const auto& a : output->arrivals())
                if (a.packet->flags & MediaData::audio)
                    samples += a.packet->data(-1).sampleCount;
            const long long pictureMs = shown > 1 ? (long long)(shown - 1) * frameMs : 0;
            clock->ticks = std::min(pictureMs, samples * 1000 / 48000);
            player->postMessageAsync(MessageType::ReadTimer);
            player->flushMessageQueue();
            return output->count(MessageType::ClipEnded) > 0 && shown >= 30 && samples >= 3 * 19200;
        },
        std::chrono::seconds(60)))
        << videoArrivals().size() << " frames arrived; " << [&] {
               std::string t;
               for (const auto& r : player->audioRequests())
                   t += std::to_string(r->getStatus()) + "/" + std::to_string(r->decoderId) + "/" + std::to_string(r->getRequestTime().value) + " ";
               t += " chains:";
               for (auto id : player->snapshot().decoderIds)
                   t += " " + std::to_string(id);
               for (const auto& a : output->arrivals())
                   if (a.packet->flags & MediaData::audio)
                       t += " a" + std::to_string(a.packet->data(-1).time.value) + ":" + std::to_string(a.packet->data(-1).sampleCount);
               return t;
           }();
    player->flushMessageQueue();
    EXPECT_EQ(output->count(MessageType::FrameDropped), 0u) << "the clock never passed what was still to come";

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
    // Each clip through its own chain: the H.264 and DPX clips as BGRA and the ProRes clip as v210,
    // each equal to ffmpeg's, the DPX frames read from their own files in order.
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        MediaData& data = video[size_t(i)]->data(-1);
        const uint32_t type = data.format.image.type;
        if (i < 10) {
            EXPECT_EQ(type, ImageFormat::BGRA8Bit);
            EXPECT_EQ(got[i], expectedBgra[i]);
        } else if (i < 20) {
            EXPECT_EQ(type, ImageFormat::YUV10Bit);
            EXPECT_EQ(got[i], expectedV210[i]);
        } else {
            EXPECT_EQ(type, ImageFormat::BGRA8Bit);
            EXPECT_EQ(data.frameNumber, i - 20);
            EXPECT_EQ(got[i], expectedBgra[i]);
        }
    }
    // The old chains drained behind their markers and left.
    EXPECT_TRUE(mediatest::waitUntil([&] { return player->snapshot().decoderIds.size() == 1; }));

    std::vector<QByteArray> sound(3);
    for (const auto& a : output->arrivals()) {
        if (!(a.packet->flags & MediaData::audio))
            continue;
        size_t k = 0;
        while (k < 3 && files[k] != a.packet->metaData.clip)
            ++k;
        ASSERT_LT(k, 3u);
        for (auto& kv : a.packet->dataStore()) {
            MediaData& s = kv.second;
            EXPECT_FALSE(s.isFailed());
            for (uint64_t n = 0; n < s.getDataCount(); ++n)
                if (auto b = s.getData(int(n)))
                    sound[k] += QByteArray(reinterpret_cast<const char*>(b->data), int(b->size));
        }
    }
    for (size_t k = 0; k < 3; ++k) {
        const QByteArray want = run({"-v", "error", "-i", sounds[k], "-map", "0:a", "-af", "pan=16c|c0=c0|c1=c1",
                                     "-c:a", "pcm_s32le", "-f", "s32le", "-"});
        SCOPED_TRACE(k);
        EXPECT_EQ(sound[k].size(), want.size());
        EXPECT_TRUE(sound[k] == want) << "the sound is ffmpeg's 16-channel 32-bit conversion";
    }
}

// A file deleted while it plays: every frame still goes out once and in order, those read after
// the deletion drawn by the generator with the clip name (and then through the clip's chain).
TEST_F(PlayerFiles, AFileDeletedWhileItPlaysGetsPlaceholders)
{
    const QString path = dir.path() + "/gone.mov";
    run({"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=8", "-c:v", "prores_ks",
         "-profile:v", "2", path});
    auto meta = std::make_shared<MetaDataStore>();
    std::shared_ptr<Clip> clip;
    ASSERT_EQ(Clip::create(path.toStdWString(), meta, clip), Errors::NoError);
    const long long frames = clip->getFrameCount();
    ASSERT_EQ(frames, 200);
    auto tl = TimeLine::create(clip->getFormat());
    ASSERT_EQ(tl->appendClip(clip), Errors::NoError);

    std::mutex textLock;
    std::vector<std::wstring> texts;
    send(SetPlaceholderGeneratorMessage::create(
        [&](PlaceholderImageType, void* pixels, unsigned w, unsigned h, const std::wstring& text) {
            std::memset(pixels, 0x7f, size_t(w) * h * 4);
            std::lock_guard<std::mutex> g(textLock);
            texts.push_back(text);
            return true;
        }));
    ImageFormat bgraIn, v210In;
    bgraIn.type = ImageFormat::BGRA8Bit;
    v210In.type = ImageFormat::YUV10Bit;
    output->acceptImages({bgraIn, v210In});
    output->acceptAudio({});
    output->onPacket = [this](const std::shared_ptr<MediaPacket>& p) {
        if ((p->flags & MediaData::video) && p->metaData.endOfClip)
            player->postMessageAsync(MessageType::EndOfClip);
    };
    send(SetTimeLineMessage::create(tl));
    send(MessageType::Play);
    clock->isValid = true;
    bool deleted = false;
    ASSERT_TRUE(mediatest::waitUntil(
        [&] {
            size_t shown = 0;
            for (const auto& a : output->arrivals())
                shown += (a.packet->flags & MediaData::video) != 0;
            if (!deleted && shown >= 3) {
                deleted = QFile::remove(path);
                EXPECT_TRUE(deleted);
            }
            clock->ticks = shown > 1 ? (long long)(shown - 1) * 40 : 0;
            player->postMessageAsync(MessageType::ReadTimer);
            player->flushMessageQueue();
            return output->count(MessageType::ClipEnded) > 0;
        },
        std::chrono::seconds(60)));
    std::vector<mediatest::SinkNode::Arrival> arrivals;
    for (const auto& a : output->arrivals())
        if (a.packet->flags & MediaData::video)
            arrivals.push_back(a);
    ASSERT_EQ(arrivals.size(), size_t(frames)) << "every frame once";
    for (size_t i = 0; i < arrivals.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(arrivals[i].packet->data(-1).time.value, (long long)i * tl->getFormat().frameDuration);
        MediaData& d = arrivals[i].packet->data(-1);
        EXPECT_FALSE(d.isFailed()) << d.getError();
        EXPECT_TRUE(d.getData(0));
    }
    std::lock_guard<std::mutex> g(textLock);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), L"gone");
}

namespace {

QByteArray runWithInput(const QStringList& args, const QByteArray& input)
{
    outsidetool::Options o;
    o.input = input;
    return outsidetool::output("ffmpeg", args, o);
}

struct EightBitCase {
    const char* pixelFormat; // what ffmpeg writes into the DPX files
    uint32_t target;         // what the output takes
};

std::string caseName(const EightBitCase& c)
{
    return std::string(c.pixelFormat)
           + (c.target == ImageFormat::BGRA8Bit ? "ToBgra" : c.target == ImageFormat::YUV10Bit ? "ToV210" : "To2vuy");
}

// Shown by name, so that the listed test names do not carry the case's bytes.
void PrintTo(const EightBitCase& c, std::ostream* os) { *os << caseName(c); }

class EightBitDpx : public PlayerFiles, public ::testing::WithParamInterface<EightBitCase> {};

} // namespace

// An 8-bit DPX sequence with its 16-bit WAV, played to an output that takes one picture format
// and 16-channel 32-bit sound only: the clip gets a chain of its own, every frame arrives once,
// BGRA pictures equal ffmpeg's (framemd5), v210 and 2vuy pictures read back by ffmpeg equal its own
// 4:2:2 Rec. 709 conversion within rounding, and the sound equals ffmpeg's 16-channel 32-bit conversion.
TEST_P(EightBitDpx, ASequencePlaysAsFfmpegDecodesIt)
{
    const EightBitCase c = GetParam();
    const QString d = dir.path();
    const QString pattern = d + "/take/f%06d.dpx";
    ASSERT_TRUE(testsupport::madeFolder(d + "/take"));
    run({"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=0.4", "-pix_fmt", c.pixelFormat,
         "-c:v", "dpx", "-start_number", "1", pattern});
    run({"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.4", "-ac", "2", "-c:a",
         "pcm_s16le", d + "/take/take.wav"});
    ASSERT_TRUE(QFile::exists(d + "/take/f000010.dpx"));
    const QStringList in{"-v", "error", "-start_number", "1", "-i", pattern};

    auto meta = std::make_shared<MetaDataStore>();
    ClipFormat rate;
    rate.frameDuration = 1;
    rate.frameDurationScale = 25;
    rate.image.fieldOrder = 1;
    meta->setFormat(rate);
    std::shared_ptr<Clip> clip;
    ASSERT_EQ(Clip::create((d + "/take/f000001.dpx").toStdWString(), meta, clip), Errors::NoError);
    ASSERT_EQ(clip->getFrameCount(), 10);
    ASSERT_TRUE(clip->getFormat().image.type == ImageFormat::RGB8Bit
                || clip->getFormat().image.type == ImageFormat::RGBA8Bit)
        << clip->getFormat().toString();
    ASSERT_EQ(clip->getFormat().audio.type, AudioFormat::pcm16bit);
    auto tl = TimeLine::create(clip->getFormat());
    ASSERT_EQ(tl->appendClip(clip), Errors::NoError);

    ImageFormat picture;
    picture.type = ImageFormat::Formats(c.target);
    output->acceptImages({picture});
    AudioFormat sound;
    sound.type = AudioFormat::pcm32bit;
    sound.channels = 16;
    sound.sampleRate = 48000;
    output->acceptAudio({sound});
    output->onPacket = [this](const std::shared_ptr<MediaPacket>& p) {
        if ((p->flags & MediaData::video) && p->metaData.endOfClip)
            player->postMessageAsync(MessageType::EndOfClip);
    };
    send(SetTimeLineMessage::create(tl));
    ASSERT_EQ(player->snapshot().decoderIds.size(), 1u) << "the clip has a chain of its own";
    send(MessageType::Play);
    clock->isValid = true;
    std::vector<std::shared_ptr<MediaPacket>> video, audio;
    ASSERT_TRUE(mediatest::waitUntil(
        [&] {
            video.clear();
            audio.clear();
            long long samples = 0;
            for (const auto& a : output->arrivals()) {
                (a.packet->flags & MediaData::video ? video : audio).push_back(a.packet);
                if (a.packet->flags & MediaData::audio)
                    samples += a.packet->data(-1).sampleCount;
            }
            const long long pictureMs = video.size() > 1 ? (long long)(video.size() - 1) * 40 : 0;
            clock->ticks = std::min(pictureMs, samples * 1000 / 48000);
            player->postMessageAsync(MessageType::ReadTimer);
            player->flushMessageQueue();
            return output->count(MessageType::ClipEnded) > 0 && video.size() >= 10 && samples >= 19200;
        },
        std::chrono::seconds(60)))
        << video.size() << " frames";
    ASSERT_EQ(video.size(), 10u) << "every frame once";

    QByteArray pictures;
    QStringList got;
    for (size_t i = 0; i < video.size(); ++i) {
        SCOPED_TRACE(i);
        MediaData& data = video[i]->data(-1);
        ASSERT_FALSE(data.isFailed()) << data.getError();
        EXPECT_EQ(data.format.image.type, c.target);
        EXPECT_EQ(data.frameNumber, long(i));
        auto b = data.getData(0);
        ASSERT_TRUE(b);
        const QByteArray bytes(reinterpret_cast<const char*>(b->data), int(b->size));
        pictures += bytes;
        got << QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }
    if (c.target == ImageFormat::BGRA8Bit) {
        const QStringList want = md5Lines(run(QStringList(in) << "-pix_fmt" << "bgra" << "-f" << "framemd5" << "-"));
        EXPECT_EQ(got, want);
    } else {
        // ffmpeg reads our v210 or 2vuy back and compares it with its own conversion of the source
        // to 4:2:2 Rec. 709 studio range of that depth: luma within rounding everywhere, chroma
        // wherever the source is flat around the sample (the two filter chroma differently at edges).
        const bool tenBit = c.target == ImageFormat::YUV10Bit;
        const char* planar = tenBit ? "yuv422p10le" : "yuv422p";
        ASSERT_EQ(pictures.size(), tenBit ? 10 * 48 * 256 : 10 * 48 * 128)
            << "v210 rows of 64 pixels take two 128-byte blocks, 2vuy rows two bytes a pixel";
        QStringList readBack{"-v", "error"};
        readBack << (tenBit ? QStringList{"-f", "v210"} : QStringList{"-f", "rawvideo", "-pix_fmt", "uyvy422"})
                 << "-s" << "64x48" << "-r" << "25" << "-i" << "-" << "-pix_fmt" << planar << "-f" << "rawvideo" << "-";
        const QByteArray ours = runWithInput(readBack, pictures);
        const QByteArray want = run(QStringList(in) << "-vf" << "scale=out_color_matrix=bt709:out_range=tv"
                                                    << "-pix_fmt" << planar << "-f" << "rawvideo" << "-");
        const QByteArray rgb = run(QStringList(in) << "-pix_fmt" << "rgb24" << "-f" << "rawvideo" << "-");
        const int bytes = tenBit ? 2 : 1;
        const int plane = 64 * 48, frame = plane * 2; // Y, then Cb and Cr of half the width
        ASSERT_EQ(ours.size(), 10 * frame * bytes);
        ASSERT_EQ(want.size(), ours.size());
        ASSERT_EQ(rgb.size(), 10 * plane * 3);
        auto sample = [&](const QByteArray& a, int at) {
            const auto* u = reinterpret_cast<const uint8_t*>(a.constData());
            return tenBit ? int(u[2 * at]) | int(u[2 * at + 1]) << 8 : int(u[at]);
        };
        int worstLuma = 0, worstChroma = 0, flat = 0;
        for (int f = 0; f < 10; ++f) {
            for (int k = 0; k < plane; ++k)
                worstLuma = std::max(worstLuma, std::abs(sample(ours, f * frame + k) - sample(want, f * frame + k)));
            for (int y = 0; y < 48; ++y)
                for (int cx = 1; cx < 31; ++cx) {
                    const char* p = rgb.constData() + (f * plane + y * 64 + 2 * cx - 1) * 3;
                    if (std::memcmp(p, p + 3, 3) != 0 || std::memcmp(p, p + 6, 3) != 0)
                        continue;
                    ++flat;
                    for (int c = 0; c < 2; ++c) {
                        const int at = f * frame + plane + c * plane / 2 + y * 32 + cx;
                        worstChroma = std::max(worstChroma, std::abs(sample(ours, at) - sample(want, at)));
                    }
                }
        }
        const int rounding = tenBit ? 2 : 1;
        EXPECT_LE(worstLuma, rounding) << "luma within rounding";
        EXPECT_GT(flat, 10 * 48 * 15) << "most of the picture is flat around its chroma samples";
        EXPECT_LE(worstChroma, rounding) << "chroma within rounding where the source is flat";
    }

    QByteArray heard;
    for (const auto& p : audio)
        for (auto& kv : p->dataStore()) {
            MediaData& s = kv.second;
            EXPECT_FALSE(s.isFailed());
            EXPECT_EQ(s.format.audio.type, AudioFormat::pcm32bit);
            EXPECT_EQ(s.format.audio.channels, 16u);
            for (uint64_t n = 0; n < s.getDataCount(); ++n)
                if (auto b = s.getData(int(n)))
                    heard += QByteArray(reinterpret_cast<const char*>(b->data), int(b->size));
        }
    const QByteArray want = run({"-v", "error", "-i", d + "/take/take.wav", "-af", "pan=16c|c0=c0|c1=c1", "-c:a",
                                 "pcm_s32le", "-f", "s32le", "-"});
    EXPECT_EQ(heard.size(), want.size());
    EXPECT_TRUE(heard == want) << "the sound is ffmpeg's 16-channel 32-bit conversion";
}

INSTANTIATE_TEST_SUITE_P(Into, EightBitDpx,
                         ::testing::Values(EightBitCase{"rgb24", ImageFormat::BGRA8Bit},
                                           EightBitCase{"rgb24", ImageFormat::YUV10Bit},
                                           EightBitCase{"rgba", ImageFormat::BGRA8Bit},
                                           EightBitCase{"rgba", ImageFormat::YUV10Bit},
                                           EightBitCase{"rgb24", ImageFormat::YUV8Bit}),
                         [](const ::testing::TestParamInfo<EightBitCase>& i) { return caseName(i.param); });
