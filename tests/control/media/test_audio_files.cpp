// Audio clip files against the real library's media pool (connected to the simulated switcher):
// inputs made by sox and ffmpeg, loaded into audio objects; saved files checked with soxi,
// ffprobe, sndfile-info, base64 and md5sum; verification, and files that must fail.
#include "AudioLoadSave.h"
#include "FifoRelease.h"
#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using mediatest::run;
using mediatest::runText;

namespace {

QStringList g_warnings;

void collect(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

class AudioFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // No GUI: the loader and saver need no more than a core application.
        static int argc = 1;
        static char name[] = "test_control_media_audio";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        s_session = new mediatest::PoolSession;
    }
    static void TearDownTestSuite()
    {
        delete s_session;
        s_session = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_session->ok()) << s_session->error();
        ASSERT_NE(pool(), nullptr);
        ASSERT_TRUE(m_dir.isValid());
        g_warnings.clear();
        m_previous = qInstallMessageHandler(collect);
    }
    void TearDown() override { qInstallMessageHandler(m_previous); }

    static IVynSwitcherMediaPool* pool() { return s_session->pool(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // sox -n with a synthesised tone: rate, channels, length in sox's notation ("1", "3s").
    QString tone(const QString& name, int rate, int channels, const QString& length, QStringList extra = {})
    {
        const QString file = path(name);
        QStringList args{"-r", QString::number(rate), "-c", QString::number(channels), "-n"};
        args << extra << file << "synth" << length << "sine" << "440";
        EXPECT_TRUE(run("sox", args)) << name.toStdString();
        return file;
    }

    static std::vector<uint8_t> bytesOf(IVynSwitcherAudio* audio)
    {
        void* p = nullptr;
        if (!audio || audio->GetBytes(&p) < 0 || !p)
            return {};
        const auto* b = static_cast<const uint8_t*>(p);
        return std::vector<uint8_t>(b, b + audio->GetSize());
    }

    static SwitcherHash hashOf(uint8_t seed)
    {
        VynSwitcherHash h;
        for (int i = 0; i < 16; ++i)
            h.data[i] = uint8_t(seed + i * 7);
        return SwitcherHash(h);
    }

    bool warned(const char* part) const
    {
        for (const auto& w : g_warnings)
            if (w.contains(QLatin1String(part)))
                return true;
        return false;
    }

    static mediatest::PoolSession* s_session;
    QTemporaryDir m_dir;
    QtMessageHandler m_previous = nullptr;
};

mediatest::PoolSession* AudioFiles::s_session = nullptr;

TEST_F(AudioFiles, MonoAt44100BecomesOneSecondOfEqualStereoAt48k)
{
    const QString file = tone("mono.wav", 44100, 1, "44100s");
    ASSERT_EQ(runText("soxi", {"-s", file}), QStringLiteral("44100"));
    COMPtr<IVynSwitcherAudio> audio;
    ASSERT_TRUE(AudioLoadSave::load(file, pool(), 0, audio));
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->GetSize(), 288000u);
    const auto bytes = bytesOf(audio.get());
    ASSERT_EQ(bytes.size(), 288000u);
    bool loud = false;
    for (size_t f = 0; f < bytes.size(); f += 6) {
        ASSERT_EQ(std::memcmp(&bytes[f], &bytes[f + 3], 3), 0) << "frame " << f / 6 << ": channels differ";
        loud = loud || bytes[f] != 0;
    }
    EXPECT_TRUE(loud) << "the tone survived";
}

TEST_F(AudioFiles, StereoSamplesArePackedBigEndianWithASilentFrameForAnOddCount)
{
    // Three known frames as raw 32-bit samples, made into a 24-bit WAV by sox.
    const int32_t values[6] = {0x12345600, -0x10000000, 0x7FFFFF00, int32_t(0x80000000), 0x00010200, -256};
    QByteArray raw;
    for (int32_t v : values) {
        char le[4];
        qToLittleEndian<int32_t>(v, le);
        raw.append(le, 4);
    }
    ASSERT_TRUE(mediatest::writeAll(path("three.raw"), raw));
    const QString file = path("three.wav");
    ASSERT_TRUE(run("sox", {"-t", "raw", "-r", "48000", "-e", "signed", "-b", "32", "-c", "2", "-L", path("three.raw"),
                            "-b", "24", file}));
    COMPtr<IVynSwitcherAudio> audio;
    ASSERT_TRUE(AudioLoadSave::load(file, pool(), 0, audio));
    const auto bytes = bytesOf(audio.get());
    ASSERT_EQ(bytes.size(), 24u) << "three frames and a silent one";
    for (int i = 0; i < 6; ++i) {
        const uint32_t v = uint32_t(values[i]);
        EXPECT_EQ(bytes[i * 3], uint8_t(v >> 24)) << i;
        EXPECT_EQ(bytes[i * 3 + 1], uint8_t(v >> 16)) << i;
        EXPECT_EQ(bytes[i * 3 + 2], uint8_t(v >> 8)) << i;
    }
    for (int i = 18; i < 24; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(AudioFiles, CompressedFormatsLoadThroughEitherDecoder)
{
    struct Case {
        const char* name;
        bool ffmpeg;
        int rate;
        int channels;
    };
    const Case cases[] = {
        {"tone.flac", false, 48000, 2}, {"tone.ogg", false, 44100, 2}, {"tone.aiff", false, 32000, 1},
        {"tone.mp3", true, 44100, 2},   {"tone.m4a", true, 44100, 2},  {"tone.caf", false, 48000, 2},
    };
    for (const auto& c : cases) {
        const QString file = path(c.name);
        if (c.ffmpeg) {
            ASSERT_TRUE(run("ffmpeg", {"-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                       QStringLiteral("sine=frequency=440:sample_rate=%1:duration=2").arg(c.rate), "-ac",
                                       QString::number(c.channels), "-y", file}))
                << c.name;
        } else {
            tone(c.name, c.rate, c.channels, "2");
        }
        COMPtr<IVynSwitcherAudio> audio;
        ASSERT_TRUE(AudioLoadSave::load(file, pool(), 10, audio)) << c.name << ": " << g_warnings.join('\n').toStdString();
        // Two seconds at 48 kHz, give or take an encoder's padding.
        const double seconds = double(audio->GetSize()) / 6 / 48000;
        EXPECT_NEAR(seconds, 2.0, 0.1) << c.name;
        EXPECT_EQ(audio->GetSize() % 12, 0u) << c.name;
    }
}

TEST_F(AudioFiles, MaxSecondsCutsTheFileAndTheFallbackNeedsALimit)
{
    const QString wav = tone("ten.wav", 48000, 2, "10");
    COMPtr<IVynSwitcherAudio> audio;
    ASSERT_TRUE(AudioLoadSave::load(wav, pool(), 4, audio));
    EXPECT_EQ(audio->GetSize(), 192000u * 6);
    ASSERT_TRUE(AudioLoadSave::load(wav, pool(), 0, audio));
    EXPECT_EQ(audio->GetSize(), 480000u * 6) << "0: no limit";

    const QString aac = path("ten.m4a");
    ASSERT_TRUE(run("ffmpeg", {"-nostdin", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=10",
                               "-c:a", "aac", "-y", aac}));
    ASSERT_TRUE(AudioLoadSave::load(aac, pool(), 4, audio));
    EXPECT_EQ(audio->GetSize(), 192000u * 6);
    EXPECT_FALSE(AudioLoadSave::load(aac, pool(), 0, audio)) << "the platform decoder gives no frames for 0";
    EXPECT_FALSE(audio);
}

TEST_F(AudioFiles, FilesThatMustFailAreLoggedAndLeaveNoAudio)
{
    tone("quad.wav", 48000, 4, "1");
    ASSERT_TRUE(mediatest::writeAll(path("text.wav"), "this is not audio at all\n"));
    ASSERT_TRUE(mediatest::writeAll(path("empty.wav"), QByteArray()));
    ASSERT_TRUE(run("sox", {"-r", "48000", "-c", "2", "-n", path("zero.wav"), "trim", "0", "0"}));
    ASSERT_EQ(runText("soxi", {"-s", path("zero.wav")}), QStringLiteral("0"));

    // A WAV header that claims a huge data chunk over four bytes of samples.
    QByteArray huge("RIFF\xff\xff\xff\x7fWAVEfmt ", 16);
    const char fmt[] = {16, 0, 0, 0, 1, 0, 2, 0, char(0x80), char(0xBB), 0, 0, 0, char(0x77), 1, 0, 4, 0, 16, 0};
    huge.append(fmt, sizeof fmt);
    huge.append("data\xf0\xff\xff\x7f", 8);
    huge.append("\x01\x02\x03\x04", 4);
    ASSERT_TRUE(mediatest::writeAll(path("huge.wav"), huge));

    struct Case {
        const char* name;
        const char* logged;
    };
    const Case cases[] = {
        {"quad.wav", "4 channels"},   {"text.wav", "cannot be decoded"}, {"empty.wav", "cannot be decoded"},
        {"zero.wav", "no frames"},    {"missing.wav", "cannot be decoded"},
    };
    for (const auto& c : cases) {
        g_warnings.clear();
        COMPtr<IVynSwitcherAudio> audio;
        EXPECT_FALSE(AudioLoadSave::load(path(c.name), pool(), 10, audio)) << c.name;
        EXPECT_FALSE(audio) << c.name;
        EXPECT_TRUE(warned(c.logged)) << c.name << ": " << g_warnings.join('\n').toStdString();
    }

    // The claimed length costs nothing: the one frame there is loaded, cut to what was read.
    COMPtr<IVynSwitcherAudio> audio;
    if (AudioLoadSave::load(path("huge.wav"), pool(), 0, audio)) {
        EXPECT_LE(audio->GetSize(), 12u);
    }
}

// A FIFO named like an audio file is refused at once by both readers (the loader used to wait in
// open() for a writer for good); a RIFF that libsndfile refuses, with a gigabyte of zeros and no
// data after them, and an AIFF of millions of empty chunks are given up by the fallback within its
// bound (it used to walk the zeros for minutes).
TEST_F(AudioFiles, AFileThatYieldsNoAudioFailsWithinTheBound)
{
    const QString fifo = path("fifo.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray head("RIFF", 4);
    char size[4];
    const qint64 zeros = 1ll << 30;
    qToLittleEndian<uint32_t>(uint32_t(4 + 24 + zeros + 8), size);
    head.append(size, 4).append("WAVEfmt ", 8);
    const char fmt[] = {16, 0, 0, 0, 1, 0, 2, 0, char(0x80), char(0xBB), 0, 0, 0, char(0xEE), 2, 0, 4, 0, 16, 0};
    head.append(fmt, sizeof fmt);
    {
        QFile f(path("nodata.wav"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head);
        ASSERT_TRUE(f.resize(head.size() + zeros)); // the zeros as a hole, then the end
    }
    // An AIFF form of 4 Mi empty chunks and no sound data: the chunk walk stops at its bound.
    QByteArray junk("FORM\x02\x00\x00\x04AIFF", 12);
    junk.append(QByteArray("junk\0\0\0\0", 8).repeated(4 << 20));
    ASSERT_TRUE(mediatest::writeAll(path("junk.aif"), junk));
    struct Case {
        const char* name;
        const char* logged;
        qint64 boundMs;
    } const cases[] = {
        {"fifo.wav", "not a regular file", 5000},
        {"nodata.wav", "no audio in the first", 25000}, // the bound is 16 MiB or 5 s
        {"junk.aif", "cannot be decoded", 25000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_warnings.clear();
        testsupport::FifoRelease guard(QFile::encodeName(fifo).toStdString());
        QElapsedTimer clock;
        clock.start();
        COMPtr<IVynSwitcherAudio> audio;
        const bool ok = AudioLoadSave::load(path(c.name), pool(), 10, audio);
        EXPECT_FALSE(guard.release()) << "the reader waited for a writer";
        EXPECT_LT(clock.elapsed(), c.boundMs);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(warned(c.logged)) << g_warnings.join('\n').toStdString();
    }
}

// Copies a WAV or AIFF file made by sox with `zeros` bytes of zero padding (a hole) before its
// sample chunk; the outer size counts them.
bool padBeforeSamples(const QString& from, const QString& to, qint64 zeros)
{
    const QByteArray in = mediatest::readAll(from);
    if (in.size() < 12)
        return false;
    const bool riff = in.startsWith("RIFF");
    const char* samples = riff ? "data" : "SSND";
    auto sizeAt = [&](int at) {
        return riff ? qFromLittleEndian<uint32_t>(in.constData() + at) : qFromBigEndian<uint32_t>(in.constData() + at);
    };
    int at = 12;
    while (at + 8 <= in.size() && in.mid(at, 4) != samples)
        at += 8 + int(sizeAt(at + 4) + (sizeAt(at + 4) & 1));
    if (at + 8 > in.size())
        return false;
    QByteArray head = in.left(at);
    const uint32_t outer = uint32_t(in.size() - 8 + zeros);
    char size[4];
    if (riff)
        qToLittleEndian<uint32_t>(outer, size);
    else
        qToBigEndian<uint32_t>(outer, size);
    head.replace(4, 4, size, 4);
    QFile f(to);
    if (!f.open(QIODevice::WriteOnly) || f.write(head) != head.size() || !f.seek(head.size() + zeros))
        return false;
    const QByteArray tail = in.mid(at);
    return f.write(tail) == tail.size();
}

// A WAV and an AIFF whose samples follow a gigabyte of zeros load at once from the data the chunk
// walk finds (libsndfile stops at the zeros; the fallback gave up after reading 16 MiB of them),
// with sox's samples: the file's own as 24-bit big-endian stereo.
TEST_F(AudioFiles, SamplesAfterAGigabyteOfZerosLoadFromTheChunkTheWalkFinds)
{
    struct Case {
        const char* name;
        int channels;
        QStringList extra;
    } const cases[] = {
        {"stereo16.wav", 2, {"-b", "16"}},
        {"mono8.wav", 1, {"-b", "8"}},
        {"stereo24.aiff", 2, {"-b", "24"}},
        {"mono16.aiff", 1, {"-b", "16"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_warnings.clear();
        const QString source = tone(c.name, 48000, c.channels, "48000s", c.extra);
        const QString padded = path(QStringLiteral("padded-") + c.name);
        ASSERT_TRUE(padBeforeSamples(source, padded, 1ll << 30));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(padded).constData(), &st), 0);
        ASSERT_GT(st.st_size, 1ll << 30);
        ASSERT_LT(st.st_blocks * 512, 16ll << 20) << "the zeros are a hole";
        QByteArray expected;
        ASSERT_TRUE(run("sox", {source, "-t", "raw", "-e", "signed-integer", "-b", "24", "-B", "-c", "2", "-"},
                        &expected));
        ASSERT_EQ(expected.size(), 48000 * 6);

        QElapsedTimer clock;
        clock.start();
        COMPtr<IVynSwitcherAudio> audio;
        ASSERT_TRUE(AudioLoadSave::load(padded, pool(), 10, audio)) << g_warnings.join('\n').toStdString();
        EXPECT_LT(clock.elapsed(), 1000);
        const std::vector<uint8_t> bytes = bytesOf(audio.get());
        ASSERT_EQ(bytes.size(), size_t(expected.size()));
        EXPECT_EQ(std::memcmp(bytes.data(), expected.constData(), bytes.size()), 0);

        // Cut to a quarter second as any file is.
        ASSERT_TRUE(AudioLoadSave::load(padded, pool(), 0.25, audio));
        EXPECT_EQ(audio->GetSize(), 12000u * 6);
    }
}

TEST_F(AudioFiles, TooLongAudioIsRefusedBeforeAllocating)
{
    EXPECT_EQ(AudioLoadSave::resampledObjectSize(3, 48000), 24u);
    EXPECT_EQ(AudioLoadSave::resampledObjectSize(44100, 44100), 288000u);
    // 240 s at 48 kHz passes the 64 MiB ceiling; a header alone is enough to refuse it.
    const QString file = path("long.wav");
    QByteArray header("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
    const char fmt[] = {16, 0, 0, 0, 1, 0, 2, 0, char(0x80), char(0xBB), 0, 0, 0, char(0xEE), 2, 0, 4, 0, 16, 0};
    header.append(fmt, sizeof fmt);
    const uint32_t dataBytes = 240u * 48000u * 4u;
    char size[4];
    qToLittleEndian<uint32_t>(dataBytes, size);
    header.append("data", 4).append(size, 4);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(header);
    ASSERT_TRUE(f.resize(header.size() + qint64(dataBytes))); // sparse
    f.close();
    COMPtr<IVynSwitcherAudio> audio;
    EXPECT_FALSE(AudioLoadSave::load(file, pool(), 0, audio));
    EXPECT_TRUE(warned("longer than the largest clip audio")) << g_warnings.join('\n').toStdString();
    // Cut to 200 s it fits.
    EXPECT_TRUE(AudioLoadSave::load(file, pool(), 200, audio));
}

TEST_F(AudioFiles, SavedClipFileIsA24BitWavCarryingItsBlock)
{
    const QString source = tone("src.wav", 44100, 2, "1001s", {"-b", "16"});
    COMPtr<IVynSwitcherAudio> audio;
    ASSERT_TRUE(AudioLoadSave::load(source, pool(), 0, audio));
    const uint32_t size = audio->GetSize();
    ASSERT_EQ(size % 6, 0u);
    const QString frames = QString::number(size / 6);
    const SwitcherHash hash = hashOf(3);
    const QString saved = path("deep/folder/clip.cache");
    ASSERT_TRUE(AudioLoadSave::save(saved, audio.get(), hash));

    EXPECT_EQ(runText("soxi", {"-t", saved}), "wav");
    EXPECT_EQ(runText("soxi", {"-b", saved}), "24");
    EXPECT_EQ(runText("soxi", {"-r", saved}), "48000");
    EXPECT_EQ(runText("soxi", {"-c", saved}), "2");
    EXPECT_EQ(runText("soxi", {"-s", saved}), frames);
    EXPECT_EQ(runText("ffprobe", {"-v", "error", "-f", "wav", "-show_entries", "stream=codec_name,sample_rate,channels,duration_ts",
                                  "-of", "default=nw=1", saved}),
              QStringLiteral("codec_name=pcm_s24le\nsample_rate=48000\nchannels=2\nduration_ts=%1").arg(frames));

    // The comment, as ffprobe and sndfile-info read it, decodes to the block.
    const QString comment = runText("ffprobe", {"-v", "error", "-f", "wav", "-show_entries", "format_tags=comment", "-of",
                                                "default=nw=1:nk=1", saved});
    EXPECT_EQ(comment.size(), 72);
    const QString info = runText("sndfile-info", {saved});
    EXPECT_TRUE(info.contains(comment)) << info.toStdString();
    ASSERT_TRUE(mediatest::writeAll(path("comment.b64"), comment.toLatin1() + "\n"));
    QByteArray block;
    ASSERT_TRUE(run("base64", {"-d", path("comment.b64")}, &block));
    ASSERT_EQ(block.size(), 52);
    EXPECT_EQ(block.left(16), QByteArray("VynIXORAudioMeta"));
    EXPECT_EQ(qFromLittleEndian<uint32_t>(block.constData() + 16), 1u);
    EXPECT_EQ(std::memcmp(block.constData() + 20, hash.hash().data, 16), 0);
    EXPECT_EQ(block, AudioLoadSave::makeMeta(audio.get(), hash));

    // Its digest is md5sum of the file's big-endian 24-bit samples.
    const QString raw = path("samples.raw");
    ASSERT_TRUE(run("sox", {saved, "-t", "raw", "-e", "signed", "-b", "24", "-B", raw}));
    EXPECT_EQ(block.mid(36).toHex(), outsidetool::sum("md5sum", raw));
    EXPECT_EQ(QFileInfo(raw).size(), qint64(size));

    // Verify accepts its own hash only.
    EXPECT_TRUE(AudioLoadSave::verify(saved, pool(), hash));
    EXPECT_FALSE(AudioLoadSave::verify(saved, pool(), hashOf(4)));

    // An edit of one sample byte (the comment stays) is refused.
    QByteArray bytes = mediatest::readAll(saved);
    const int data = bytes.indexOf("data");
    ASSERT_GT(data, 0);
    bytes[data + 8 + 300] = char(bytes[data + 8 + 300] ^ 0x40);
    ASSERT_TRUE(mediatest::writeAll(path("edited.wav"), bytes));
    EXPECT_FALSE(AudioLoadSave::verify(path("edited.wav"), pool(), hash));

    // A WAV without the block.
    ASSERT_TRUE(run("sox", {saved, path("plain.wav")}));
    EXPECT_FALSE(AudioLoadSave::verify(path("plain.wav"), pool(), hash));
}

TEST_F(AudioFiles, BlocksOfAnotherSizeMagicOrVersionAreRefused)
{
    COMPtr<IVynSwitcherAudio> audio;
    ASSERT_EQ(pool()->CreateAudio(24, audio.out()), S_OK);
    void* p = nullptr;
    ASSERT_EQ(audio->GetBytes(&p), S_OK);
    std::memset(p, 0x11, 24);
    const SwitcherHash hash = hashOf(9);
    const QByteArray good = AudioLoadSave::makeMeta(audio.get(), hash);
    ASSERT_EQ(good.size(), 52);
    EXPECT_TRUE(AudioLoadSave::verifyMeta(audio, hash, good));

    QByteArray magic = good;
    magic[3] = 'x';
    QByteArray version = good;
    version[16] = 2;
    QByteArray digest = good;
    digest[40] = char(digest[40] ^ 1);
    const struct {
        const char* what;
        QByteArray meta;
    } cases[] = {
        {"empty", QByteArray()},
        {"19 bytes", good.left(19)},
        {"20 bytes", good.left(20)},
        {"51 bytes", good.left(51)},
        {"53 bytes", good + '\0'},
        {"magic", magic},
        {"version", version},
        {"digest", digest},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(AudioLoadSave::verifyMeta(audio, hash, c.meta)) << c.what;
    EXPECT_FALSE(AudioLoadSave::verifyMeta(audio, hashOf(10), good)) << "another hash";
}

TEST_F(AudioFiles, ObjectsThatAreNotWholeFramesAreNotSaved)
{
    COMPtr<IVynSwitcherAudio> audio;
    ASSERT_EQ(pool()->CreateAudio(10, audio.out()), S_OK);
    EXPECT_FALSE(AudioLoadSave::save(path("ten.wav"), audio.get(), hashOf(1)));
    EXPECT_FALSE(AudioLoadSave::save(path("null.wav"), nullptr, hashOf(1)));

    // A clip file made of a 3-frame object verifies; cutting it short loses frames, not safety.
    const int32_t samples[6] = {1 << 8, 2 << 8, 3 << 8, 4 << 8, 5 << 8, 6 << 8};
    ASSERT_TRUE(AudioLoadSave::createAudio(pool(), 3, samples, audio));
    ASSERT_EQ(audio->GetSize(), 24u);
    ASSERT_TRUE(AudioLoadSave::save(path("three.wav"), audio.get(), hashOf(2)));
    EXPECT_TRUE(AudioLoadSave::verify(path("three.wav"), pool(), hashOf(2)));
    const QByteArray whole = mediatest::readAll(path("three.wav"));
    for (int cut : {whole.size() - 1, whole.size() / 2, 60, 44, 12, 4}) {
        ASSERT_TRUE(mediatest::writeAll(path("cut.wav"), whole.left(cut)));
        COMPtr<IVynSwitcherAudio> loaded;
        if (AudioLoadSave::load(path("cut.wav"), pool(), 0, loaded)) {
            EXPECT_LE(loaded->GetSize(), 24u) << cut;
        }
        EXPECT_FALSE(AudioLoadSave::verify(path("cut.wav"), pool(), hashOf(2))) << cut;
    }
}

} // namespace
