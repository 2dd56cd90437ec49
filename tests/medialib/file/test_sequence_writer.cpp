// Image-sequence recording: TGA frames numbered in step with media time (gaps for missing
// frames, 29.97 counted in units of 1001, numbering from the in timecode), the digit limit, the
// header bytes, ffmpeg giving back the source pixels, ImageMagick's reading of the header and
// the WAV file beside the frames; a frame a full disk cuts short is not left behind, nor one the
// program's end cuts short once the next start has mended the take, whose journal a take started
// under its name meanwhile leaves as it is; the mend touches no file but the take's own frames and
// its sound, which it knows by the take's id whatever became of the file's identity.
#include "FileFormats.h"
#include "FileWriterSeq.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "PipedChild.h"
#include "QTTakeJournal.h"
#include "TakeMender.h"
#include "UserNamespace.h"

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include "TestFolder.h"

using MediaLib::ClipFormat;
using MediaLib::FileWriter;
using MediaLib::MediaData;
using MediaLib::MediaStream;
using MediaLib::MetaDataStore;
namespace Errors = MediaLib::Errors;

namespace {

using filetest::run;

// The writers these cases stop are known stopped (killed, or held by their lock): their mends take
// no look for a writer still writing, but those of the cases that ask for one.
const bool kQuickMends = (MediaLib::SetMendQuietSpan(0), true);

std::shared_ptr<MediaStream> sequenceStream(const QString& folder, uint32_t container, unsigned digits = 0,
                                            const wchar_t* inTimecode = nullptr)
{
    auto store = std::make_shared<MetaDataStore>();
    store->setValue<std::wstring>(L"MediaLib:clipPath", folder.toStdWString());
    store->setValue<std::wstring>(L"MediaLib:clipName", L"Reel 1");
    store->setValue<std::wstring>(L"MediaLib:sequencePrefix", L"Reel 1.");
    store->setValue<unsigned>(L"MediaLib:videoContainer", container);
    if (digits)
        store->setValue<unsigned>(L"MediaLib::sequenceDigits", digits);
    if (inTimecode)
        store->setValue<std::wstring>(L"xmpDM:startTimecode/xmpDM:timeValue", inTimecode);
    return std::make_shared<MediaStream>(store);
}

ClipFormat tgaFormat(int64_t duration, int64_t scale, bool audio)
{
    ClipFormat f;
    f.container = ClipFormat::TGA;
    f.frameDuration = duration;
    f.frameDurationScale = scale;
    f.image.type = MediaLib::ImageFormat::BGRA8Bit;
    f.image.width = 64;
    f.image.height = 32;
    if (audio) {
        f.audio.type = MediaLib::AudioFormat::pcm16bit;
        f.audio.channels = 2;
        f.audio.sampleRate = 48000;
    }
    return f;
}

QByteArray pixels(const ClipFormat& f, int seed)
{
    QByteArray b(int(f.image.width * f.image.height * 4), 0);
    for (int i = 0; i < b.size(); ++i)
        b[i] = char((i * 13 + seed * 31) & 0xFF);
    return b;
}

MediaData frame(const ClipFormat& f, long long value, long long scale, const QByteArray& px)
{
    MediaData d;
    d.setProperty(MediaData::video);
    d.format = f;
    d.time = MediaLib::MediaTime(value, scale);
    auto buf = std::make_shared<MediaLib::MallocBuffer>(unsigned(px.size()));
    std::memcpy(buf->data, px.constData(), size_t(px.size()));
    buf->size = uint32_t(px.size());
    d.setData(buf);
    return d;
}

std::shared_ptr<FileWriter> makeWriter(const ClipFormat& f, MediaLib::CaptureConfig::eSeqNumbering mode)
{
    MediaLib::registerFileFormats();
    std::shared_ptr<FileWriter> w;
    EXPECT_EQ(FileWriter::create(f, w, nullptr), 0u);
    if (w)
        w->setSequenceNumbering(mode);
    return w;
}

QStringList frameFiles(const QString& folder)
{
    return QDir(folder + "/Reel 1").entryList({"*.tga"}, QDir::Files, QDir::Name);
}

} // namespace

TEST(TgaSequence, FramesNumberedInStepWithTimeReadBackByFfmpegAndImageMagick)
{
    QTemporaryDir dir;
    const ClipFormat f = tgaFormat(1, 25, true);
    auto w = makeWriter(f, MediaLib::CaptureConfig::SeqFromZero);
    auto stream = sequenceStream(dir.path(), ClipFormat::TGA);
    ASSERT_EQ(w->open(stream), 0u);
    std::vector<QByteArray> sources;
    for (long long t : {0, 1, 2, 4}) {
        sources.push_back(pixels(f, int(t)));
        MediaData d = frame(f, t, 25, sources.back());
        ASSERT_EQ(w->writePacket(d), 0u) << t;
        MediaData a;
        a.setProperty(MediaData::audio);
        auto ab = std::make_shared<MediaLib::MallocBuffer>(1920 * 4);
        std::memset(ab->data, int(t), 1920 * 4);
        ab->size = 1920 * 4;
        a.setData(ab);
        ASSERT_EQ(w->writePacket(a), 0u);
    }
    ASSERT_EQ(w->close(), 0u);
    EXPECT_EQ(frameFiles(dir.path()),
              QStringList({"Reel 1.00000000.tga", "Reel 1.00000001.tga", "Reel 1.00000002.tga", "Reel 1.00000004.tga"}));
    const QString first = dir.path() + "/Reel 1/Reel 1.00000000.tga";
    QFile h(first);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    const QByteArray head = h.read(32);
    EXPECT_EQ(head.left(18).toHex(), QByteArray("0e000200000000000000000040002000" "2028"));
    EXPECT_EQ(head.mid(18), QByteArray(14, 0));
    EXPECT_EQ(h.size(), 32 + 64 * 32 * 4);

    const int at[] = {0, 1, 2, 4};
    for (int i = 0; i < 4; ++i) {
        const QString p = dir.path() + QString("/Reel 1/Reel 1.%1.tga").arg(at[i], 8, 10, QChar('0'));
        const QByteArray decoded = run("ffmpeg", {"-v", "error", "-c:v", "targa", "-i", p, "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
        EXPECT_EQ(decoded, sources[size_t(i)]) << i;
    }
    const QByteArray info = run("identify-im6.q16", {"-verbose", first});
    EXPECT_TRUE(info.contains("Geometry: 64x32+0+0")) << info.constData();
    EXPECT_TRUE(info.contains("Orientation: TopLeft")) << info.constData();
    EXPECT_TRUE(info.contains("alpha: 8-bit")) << info.constData();
    EXPECT_TRUE(info.contains("Depth: 8-bit")) << info.constData();

    // The audio beside the folder, four items long.
    const QString wav = dir.path() + "/Reel 1.wav";
    ASSERT_TRUE(QFile::exists(wav));
    const QByteArray probe = run("ffprobe", {"-v", "error", "-show_entries", "stream=channels,sample_rate,duration", "-of", "flat", wav});
    EXPECT_TRUE(probe.contains("duration=\"0.160000\"")) << probe.constData();
}

TEST(TgaSequence, GapRulesDigitLimitAndTimecodeNumbering)
{
    struct Case {
        const char* name;
        int64_t duration, scale;
        long long timescale;
        std::vector<long long> times;
        MediaLib::CaptureConfig::eSeqNumbering mode;
        const wchar_t* in;
        std::vector<unsigned> numbers;
    } const cases[] = {
        {"25 fps", 1, 25, 25, {0, 1, 2, 4}, MediaLib::CaptureConfig::SeqFromZero, nullptr, {0, 1, 2, 4}},
        {"29.97 in 30000", 1001, 30000, 30000, {0, 1001, 4004, 5005}, MediaLib::CaptureConfig::SeqFromZero, nullptr, {0, 1, 4, 5}},
        {"25 fps in 120000", 1, 25, 120000, {0, 4800, 19200}, MediaLib::CaptureConfig::SeqFromZero, nullptr, {0, 1, 4}},
        {"from in timecode", 1, 25, 25, {0, 1}, MediaLib::CaptureConfig::SeqFromInTimecode, L"01:00:00:00", {90000, 90001}},
        {"from zero with timecode", 1, 25, 25, {0, 1}, MediaLib::CaptureConfig::SeqFromZero, L"01:00:00:00", {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const ClipFormat f = tgaFormat(c.duration, c.scale, false);
        auto w = makeWriter(f, c.mode);
        ASSERT_EQ(w->open(sequenceStream(dir.path(), ClipFormat::TGA, 0, c.in)), 0u);
        const QByteArray px = pixels(f, 1);
        for (long long t : c.times) {
            MediaData d = frame(f, t, c.timescale, px);
            ASSERT_EQ(w->writePacket(d), 0u);
        }
        EXPECT_EQ(w->close(), 0u);
        QStringList want;
        for (unsigned n : c.numbers)
            want << QString("Reel 1.%1.tga").arg(n, 8, 10, QChar('0'));
        EXPECT_EQ(frameFiles(dir.path()), want);
        EXPECT_FALSE(QFile::exists(dir.path() + "/Reel 1.wav"));
    }

    // One digit: numbers 0 to 9, then 31 and nothing written.
    QTemporaryDir dir;
    const ClipFormat f = tgaFormat(1, 25, false);
    auto w = makeWriter(f, MediaLib::CaptureConfig::SeqFromZero);
    ASSERT_EQ(w->open(sequenceStream(dir.path(), ClipFormat::TGA, 1)), 0u);
    const QByteArray px = pixels(f, 2);
    for (long long t = 0; t < 10; ++t) {
        MediaData d = frame(f, t, 25, px);
        ASSERT_EQ(w->writePacket(d), 0u) << t;
    }
    MediaData last = frame(f, 10, 25, px);
    EXPECT_EQ(w->writePacket(last), Errors::FileWriteFailed);
    EXPECT_EQ(QDir(dir.path() + "/Reel 1").entryList(QDir::Files).size(), 10);
}

TEST(TgaSequence, HeaderBytesOrientationAndRejectedFormats)
{
    ClipFormat f = tgaFormat(1, 25, false);
    f.image.width = 1920;
    f.image.height = 1080;
    MediaData d;
    d.format = f;
    uint8_t h[32] = {};
    ASSERT_EQ(MediaLib::FileWriterTGA::fillHeader(d, h), 0u);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(h), 18).toHex(), QByteArray("0e0002000000000000000000800738042028"));
    d.format.image.orientation = 1;
    MediaLib::FileWriterTGA::fillHeader(d, h);
    EXPECT_EQ(h[17], 8);

    QTemporaryDir dir;
    ClipFormat yuv = tgaFormat(1, 25, false);
    yuv.image.type = MediaLib::ImageFormat::YUV8Bit;
    auto w = makeWriter(yuv, MediaLib::CaptureConfig::SeqFromZero);
    ASSERT_EQ(w->open(sequenceStream(dir.path(), ClipFormat::TGA)), 0u);
    MediaData bad = frame(yuv, 0, 25, pixels(yuv, 0));
    EXPECT_EQ(w->writePacket(bad), Errors::Unsupported);
    EXPECT_TRUE(frameFiles(dir.path()).isEmpty());
}

namespace {

struct SequenceKind {
    const char* name;
    uint32_t container;
    MediaLib::ImageFormat::Formats image;
    const char* extension;
};

void PrintTo(const SequenceKind& k, std::ostream* os) { *os << k.name; }

// The sha256sum lines of every file of the take's folder, in name order.
QByteArray digests(const QString& folder)
{
    QStringList files;
    for (const QString& n : QDir(folder).entryList(QDir::Files, QDir::Name))
        files << folder + "/" + n;
    return files.isEmpty() ? QByteArray() : outsidetool::sums("sha256sum", files);
}

} // namespace

class SequenceTakes : public ::testing::TestWithParam<SequenceKind> {};

TEST_P(SequenceTakes, AnOlderTakeIsNeverWrittenOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ClipFormat f = tgaFormat(1, 25, false);
    f.container = GetParam().container;
    f.image.type = GetParam().image;
    const QString take = dir.path() + "/Reel 1";
    auto record = [&](const std::shared_ptr<FileWriter>& w, int seed, int frames) {
        for (int t = 0; t < frames; ++t) {
            MediaData d = frame(f, t, 25, pixels(f, seed + t));
            ASSERT_EQ(w->writePacket(d), 0u) << t;
        }
    };
    auto older = makeWriter(f, MediaLib::CaptureConfig::SeqFromZero);
    ASSERT_EQ(older->open(sequenceStream(dir.path(), f.container)), 0u);
    ASSERT_NO_FATAL_FAILURE(record(older, 1, 3));
    ASSERT_EQ(older->close(), 0u);
    const QByteArray kept = digests(take);
    ASSERT_EQ(kept.count('\n'), 3) << kept.constData();

    // A second take of the same name is refused as an existing movie is, and touches nothing.
    auto again = makeWriter(f, MediaLib::CaptureConfig::SeqFromZero);
    EXPECT_EQ(again->open(sequenceStream(dir.path(), f.container)), Errors::CannotOpen);
    EXPECT_EQ(digests(take), kept);

    // Asked to overwrite, the frames it writes replace the older ones whole.
    again->setOverwrite(true);
    ASSERT_EQ(again->open(sequenceStream(dir.path(), f.container)), 0u);
    ASSERT_NO_FATAL_FAILURE(record(again, 7, 3));
    ASSERT_EQ(again->close(), 0u);
    const QByteArray replaced = digests(take);
    EXPECT_EQ(replaced.count('\n'), 3);
    for (const QByteArray& line : kept.split('\n'))
        if (!line.isEmpty()) {
            EXPECT_FALSE(replaced.contains(line.left(64))) << line.constData();
        }
}

TEST_P(SequenceTakes, AFrameFileThatExistsIsNotOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ClipFormat f = tgaFormat(1, 25, false);
    f.container = GetParam().container;
    f.image.type = GetParam().image;
    auto w = makeWriter(f, MediaLib::CaptureConfig::SeqFromZero);
    ASSERT_EQ(w->open(sequenceStream(dir.path(), f.container)), 0u);
    MediaData first = frame(f, 0, 25, pixels(f, 1));
    ASSERT_EQ(w->writePacket(first), 0u);
    // Something else puts the next frame's file in place.
    const QString next = dir.path() + QString("/Reel 1/Reel 1.00000001.%1").arg(GetParam().extension);
    {
        QFile other(next);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("someone else's");
    }
    const QByteArray before = outsidetool::sums("sha256sum", {next});
    MediaData second = frame(f, 1, 25, pixels(f, 2));
    EXPECT_EQ(w->writePacket(second), Errors::CannotOpen);
    EXPECT_EQ(outsidetool::sums("sha256sum", {next}), before);
    w->close();
}

// A real small volume that fills in the middle of a frame: the frame cut short is not left
// behind, the take's error is a full disk, and every frame file left reads back whole
// (ImageMagick).
TEST_P(SequenceTakes, AFrameTheDiskCutsShortIsNotLeftBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString volume = dir.path() + "/volume";
    ASSERT_TRUE(testsupport::madeFolder(volume));
    if (::mount("tmpfs", volume.toLocal8Bit().constData(), "tmpfs", 0, "size=4m") != 0) {
        testsupport::withoutTmpfsHere(errno);
        return;
    }
    struct Unmount {
        QString path;
        ~Unmount() { ::umount2(path.toLocal8Bit().constData(), MNT_DETACH); }
    } unmount{volume};
    // The free-space check at open is told there is room.
    FileWriter::setVolumeQuery([](const std::string&, uint64_t& bytes) {
        bytes = 1ull << 40;
        return 0;
    });
    struct Restore {
        ~Restore() { FileWriter::setVolumeQuery(nullptr); }
    } restore;
    ClipFormat f = tgaFormat(1, 25, false);
    f.container = GetParam().container;
    f.image.type = GetParam().image;
    f.image.width = 256;
    f.image.height = 64;
    auto w = makeWriter(f, MediaLib::CaptureConfig::SeqFromZero);
    ASSERT_EQ(w->open(sequenceStream(volume, f.container)), 0u);
    for (int t = 0; t < 2; ++t) {
        MediaData d = frame(f, t, 25, pixels(f, t));
        ASSERT_EQ(w->writePacket(d), 0u) << t;
    }
    // Full to the last page, then one page given back: the next frame gets its first bytes only.
    const QByteArray filler = (volume + "/filler").toLocal8Bit();
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::vector<char> block(4096, 'f');
    off_t size = 0;
    for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;)
        size += n;
    ASSERT_EQ(errno, ENOSPC);
    ASSERT_EQ(::ftruncate(fd, size - 4096), 0);
    ::close(fd);
    MediaData cut = frame(f, 2, 25, pixels(f, 2));
    EXPECT_EQ(w->writePacket(cut), Errors::DiskFull);
    w->close();
    const QString take = volume + "/Reel 1";
    const QStringList left = QDir(take).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left.size(), 2) << left.join(' ').toStdString();
    for (const QString& name : left) {
        EXPECT_EQ(QFileInfo(take + "/" + name).size(), QFileInfo(take + "/" + left.first()).size()) << name.toStdString();
        const outsidetool::Result probe =
            outsidetool::run("identify-im6.q16", {"-format", "%w", take + "/" + name}, outsidetool::within(30000));
        ASSERT_TRUE(probe) << probe.why;
        EXPECT_EQ(probe.out.trimmed(), "256") << name.toStdString();
    }
}

namespace {

// A writer in a child process records frames (five by default) and their sound into dir and is
// killed.
void recordAndKill(const QString& dir, const ClipFormat& f, int frames = 5)
{
    testsupport::PipedChild writer;
    ASSERT_TRUE(writer.start([&](const testsupport::ChildSide& side) {
        auto w = makeWriter(f, MediaLib::CaptureConfig::SeqFromZero);
        if (!w || w->open(sequenceStream(dir, f.container)) != 0)
            ::_exit(2);
        for (int t = 0; t < frames; ++t) {
            MediaData d = frame(f, t, 25, pixels(f, t));
            MediaData a;
            a.setProperty(MediaData::audio);
            auto ab = std::make_shared<MediaLib::MallocBuffer>(1920 * 4);
            std::memset(ab->data, t + 1, 1920 * 4);
            ab->size = 1920 * 4;
            a.setData(ab);
            if (w->writePacket(d) != 0 || w->writePacket(a) != 0)
                ::_exit(3);
        }
        if (!side.say('k'))
            ::_exit(4);
        side.waitToBeKilled();
    }));
    char c = 0;
    const bool got = writer.hear(c);
    writer.closePipes();
    writer.kill();
    ASSERT_TRUE(got) << "the writer ended before its frames were written";
}

} // namespace

// A writer in a child process killed after five frames, the last frame file then cut short as the
// kill would cut a frame it was writing (and one more left empty, as a power loss leaves a file
// whose data never reached the disk): the next start's mending removes both and names them, and
// every frame file left reads back whole (ImageMagick); the sound's header then says what it holds
// (sox).
TEST_P(SequenceTakes, AFrameCutByTheProgramsEndIsRemovedByTheNextStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ClipFormat f = tgaFormat(1, 25, true);
    f.container = GetParam().container;
    f.image.type = GetParam().image;
    f.image.width = 256;
    f.image.height = 64;
    ASSERT_NO_FATAL_FAILURE(recordAndKill(dir.path(), f));
    const QString take = dir.path() + "/Reel 1";
    QStringList frames = QDir(take).entryList({QString("*.") + GetParam().extension}, QDir::Files, QDir::Name);
    ASSERT_EQ(frames.size(), 5);
    const qint64 whole = QFileInfo(take + "/" + frames.first()).size();
    ASSERT_TRUE(QFile::resize(take + "/" + frames.last(), whole / 2));
    {
        QFile empty(take + QString("/Reel 1.00000005.") + GetParam().extension);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }

    const std::vector<MediaLib::MendedTake> mended = MediaLib::MendTakesIn(dir.path().toStdString());
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_EQ(mended[0].kind, MediaLib::MendedTake::Mended) << mended[0].why;
    EXPECT_EQ(mended[0].path, take.toStdString());
    EXPECT_EQ(mended[0].cutFrames, 2u);
    EXPECT_DOUBLE_EQ(mended[0].seconds, 4.0 / 25);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(VynQTMovie::TakeJournalPath(take.toStdString()))));
    frames = QDir(take).entryList({QString("*.") + GetParam().extension}, QDir::Files, QDir::Name);
    EXPECT_EQ(frames.size(), 4) << frames.join(' ').toStdString();
    for (const QString& name : frames) {
        EXPECT_EQ(QFileInfo(take + "/" + name).size(), whole) << name.toStdString();
        const outsidetool::Result probe =
            outsidetool::run("identify-im6.q16", {"-format", "%w", take + "/" + name}, outsidetool::within(30000));
        ASSERT_TRUE(probe) << probe.why;
    }
    // The sound's header says how much of it there is, as sox reads it: every whole sample frame
    // that reached the file.
    const QString wav = GetParam().container == ClipFormat::TGA ? dir.path() + "/Reel 1.wav" : take + "/Reel 1.wav";
    QFile sound(wav);
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    const QByteArray head = sound.read(20);
    ASSERT_EQ(head.size(), 20);
    // RIFF, 'fmt ' and its length, the format, 'data' and its size.
    const qint64 soundBytes = sound.size() - (20 + qFromLittleEndian<quint32>(head.constData() + 16) + 8);
    ASSERT_GT(soundBytes, 0);
    EXPECT_EQ(soundBytes % 4, 0);
    EXPECT_EQ(run("soxi", {"-s", wav}).trimmed(), QByteArray::number(soundBytes / 4));
    EXPECT_EQ(run("soxi", {"-c", wav}).trimmed(), "2");
    // Mending again finds nothing.
    EXPECT_TRUE(MediaLib::MendTakesIn(dir.path().toStdString()).empty());
}

// The journal failed from the first frame on (it holds the take's record and no frame size): no
// frame file is taken for cut, every one stays and the journal with it. Another folder in the
// take's place is not the take: its files stay as well.
TEST_P(SequenceTakes, AJournalWithoutAFrameSizeKeepsEveryFrameFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ClipFormat f;
    f.container = GetParam().container;
    f.frameDuration = 1;
    f.frameDurationScale = 25;
    f.image.type = GetParam().image;
    f.image.width = 256;
    f.image.height = 64;
    testsupport::PipedChild writer;
    ASSERT_TRUE(writer.start([&](const testsupport::ChildSide& side) {
        auto w = makeWriter(f, MediaLib::CaptureConfig::SeqFromZero);
        if (!w || w->open(sequenceStream(dir.path(), f.container)) != 0)
            ::_exit(2);
        for (int t = 0; t < 3; ++t) {
            MediaData d = frame(f, t, 25, pixels(f, t));
            if (w->writePacket(d) != 0)
                ::_exit(3);
        }
        if (!side.say('k'))
            ::_exit(4);
        side.waitToBeKilled();
    }));
    char c = 0;
    const bool got = writer.hear(c);
    writer.closePipes();
    writer.kill();
    ASSERT_TRUE(got);
    const QString take = dir.path() + "/Reel 1";
    const std::string journal = VynQTMovie::TakeJournalPath(take.toStdString());
    QFile j(QString::fromStdString(journal));
    ASSERT_TRUE(j.open(QIODevice::ReadOnly));
    const QByteArray bytes = j.readAll();
    j.close();
    ASSERT_GT(bytes.size(), 16);
    // The magic and the take's record: its header, payload and CRC.
    const int first = 8 + 8 + int(qFromBigEndian<quint32>(bytes.constData() + 12)) + 4;
    ASSERT_LT(first, bytes.size());
    QStringList frames = QDir(take).entryList({QString("*.") + GetParam().extension}, QDir::Files, QDir::Name);
    ASSERT_EQ(frames.size(), 3);
    // One frame cut short beside the whole ones, as the program's end would leave it.
    ASSERT_TRUE(QFile::resize(take + "/" + frames.last(), QFileInfo(take + "/" + frames.last()).size() / 2));
    ASSERT_TRUE(j.open(QIODevice::WriteOnly | QIODevice::Truncate));
    j.write(bytes.left(first));
    j.close();
    std::vector<MediaLib::MendedTake> mended = MediaLib::MendTakesIn(dir.path().toStdString());
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_EQ(mended[0].kind, MediaLib::MendedTake::Refused);
    EXPECT_EQ(mended[0].cutFrames, 0u);
    EXPECT_EQ(QDir(take).entryList({QString("*.") + GetParam().extension}, QDir::Files, QDir::Name), frames);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(journal)));

    // The whole journal back, and another folder of frame files in the take's place: it is not the
    // take, and its short frame stays.
    ASSERT_TRUE(j.open(QIODevice::WriteOnly | QIODevice::Truncate));
    j.write(bytes);
    j.close();
    ASSERT_TRUE(QDir().rename(take, dir.path() + "/Reel 1 moved"));
    ASSERT_TRUE(testsupport::madeNewFolder(take));
    ASSERT_TRUE(QFile::copy(dir.path() + "/Reel 1 moved/" + frames.last(), take + "/" + frames.last()));
    mended = MediaLib::MendTakesIn(dir.path().toStdString());
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_EQ(mended[0].kind, MediaLib::MendedTake::Refused);
    EXPECT_TRUE(mended[0].notTheTake);
    EXPECT_EQ(QDir(take).entryList({QString("*.") + GetParam().extension}, QDir::Files, QDir::Name),
              QStringList{frames.last()});
    EXPECT_TRUE(QFile::exists(QString::fromStdString(journal)));
}

namespace {

// A frame and its sound (1920 stereo 16-bit sample frames), into a take being written.
// 0, or the writer's error for the frame or its sound.
unsigned frameAndSoundWritten(const std::shared_ptr<FileWriter>& w, const ClipFormat& f, int t)
{
    MediaData d = frame(f, t, 25, pixels(f, t));
    MediaData a;
    a.setProperty(MediaData::audio);
    auto ab = std::make_shared<MediaLib::MallocBuffer>(1920 * 4);
    std::memset(ab->data, t + 1, 1920 * 4);
    ab->size = 1920 * 4;
    a.setData(ab);
    const unsigned e = w->writePacket(d);
    return e ? e : unsigned(w->writePacket(a));
}

void writeFrameAndSound(const std::shared_ptr<FileWriter>& w, const ClipFormat& f, int t)
{
    ASSERT_EQ(frameAndSoundWritten(w, f, t), 0u) << t;
}

ClipFormat layoutFormat(const SequenceKind& k)
{
    ClipFormat f = tgaFormat(1, 25, true);
    f.container = k.container;
    f.image.type = k.image;
    return f;
}

QStringList hiddenFiles(const QString& folder)
{
    return QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden, QDir::Name);
}

QString soundOf(const QString& dir, const QString& take, uint32_t container)
{
    return container == ClipFormat::TGA ? dir + "/Reel 1.wav" : take + "/Reel 1.wav";
}

} // namespace

// A writer killed before its first frame (its folder, its take id, its empty sound and its
// journal as the kill leaves them): the next start removes what the writer made, and the journal,
// and says nothing more; a file put in the folder, or another sound in the take's sound's place, is
// left as it is and named. Mending again finds nothing.
TEST_P(SequenceTakes, ATakeKilledBeforeItsFirstFrameIsRemovedOnce)
{
    enum How { WithSound, WithoutSound, AFileInTheFolder, AnotherSound };
    const char* const names[] = {"with its sound", "without sound", "a file put in its folder",
                                 "another sound in its sound's place"};
    for (int how = WithSound; how <= AnotherSound; ++how) {
        SCOPED_TRACE(names[how]);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ClipFormat f = layoutFormat(GetParam());
        if (how == WithoutSound)
            f.audio = MediaLib::AudioFormat();
        ASSERT_NO_FATAL_FAILURE(recordAndKill(dir.path(), f, 0));
        const QString take = dir.path() + "/Reel 1";
        const QString sound = soundOf(dir.path(), take, f.container);
        const std::string journal = VynQTMovie::TakeJournalPath(take.toStdString());
        ASSERT_TRUE(QFileInfo(take).isDir());
        ASSERT_TRUE(QFile::exists(QString::fromStdString(journal)));
        ASSERT_EQ(QFile::exists(sound), how != WithoutSound);
        const QByteArray notes = "the operator's notes", other = "RIFF another program's sound";
        if (how == AFileInTheFolder) {
            QFile n(take + "/notes.txt");
            ASSERT_TRUE(n.open(QIODevice::WriteOnly));
            n.write(notes);
        } else if (how == AnotherSound) {
            ASSERT_TRUE(QFile::remove(sound));
            QFile o(sound);
            ASSERT_TRUE(o.open(QIODevice::WriteOnly));
            o.write(other);
        }

        const std::vector<MediaLib::MendedTake> mended = MediaLib::MendTakesIn(dir.path().toStdString());
        ASSERT_EQ(mended.size(), 1u);
        EXPECT_EQ(mended[0].kind, MediaLib::MendedTake::Removed) << mended[0].why;
        EXPECT_EQ(mended[0].path, take.toStdString());
        EXPECT_FALSE(mended[0].journalKept);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(journal))) << "the journal goes";
        switch (how) {
        case WithSound:
        case WithoutSound:
            EXPECT_EQ(mended[0].why, "");
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString(),
                      "")
                << "nothing the writer made is left";
            break;
        case AFileInTheFolder: {
            EXPECT_EQ(mended[0].why, "its folder holds other files and was left");
            EXPECT_EQ(QDir(take).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString(),
                      "notes.txt");
            QFile n(take + "/notes.txt");
            ASSERT_TRUE(n.open(QIODevice::ReadOnly));
            EXPECT_EQ(n.readAll(), notes);
            EXPECT_FALSE(QFile::exists(sound)) << "the take's own empty sound goes";
            break;
        }
        case AnotherSound: {
            const std::string left = "Reel 1.wav is not known as its sound, so its sound was left as it is";
            EXPECT_EQ(mended[0].why.substr(0, left.size()), left);
            QFile o(sound);
            ASSERT_TRUE(o.open(QIODevice::ReadOnly));
            EXPECT_EQ(o.readAll(), other) << "the other sound is left byte for byte";
            EXPECT_EQ(hiddenFiles(take), QStringList()) << "the take id goes";
            break;
        }
        }
        EXPECT_TRUE(MediaLib::MendTakesIn(dir.path().toStdString()).empty()) << "said once";
    }
}

// A TGA take whose sound's name beside its folder is taken (a dangling link, a link to a file, a
// folder) does not start and leaves nothing it made: no folder, no journal, the entry as it was.
TEST(TgaSequence, ATakeWhoseSoundCannotBeMadeLeavesNothing)
{
    enum How { DanglingLink, LinkToAFile, Folder };
    const char* const names[] = {"a dangling link", "a link to a file", "a folder"};
    for (int how = DanglingLink; how <= Folder; ++how) {
        SCOPED_TRACE(names[how]);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const ClipFormat f = tgaFormat(1, 25, true);
        const QString sound = dir.path() + "/Reel 1.wav", other = dir.path() + "/other.wav";
        switch (how) {
        case DanglingLink: ASSERT_EQ(::symlink("/nowhere/at/all", sound.toLocal8Bit().constData()), 0); break;
        case LinkToAFile: {
            QFile o(other);
            ASSERT_TRUE(o.open(QIODevice::WriteOnly));
            o.write("RIFF another program's sound");
            o.close();
            ASSERT_EQ(::symlink(other.toLocal8Bit().constData(), sound.toLocal8Bit().constData()), 0);
            break;
        }
        case Folder: ASSERT_TRUE(testsupport::madeNewFolder(sound)); break;
        }
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                              | QDir::NoDotAndDotDot, QDir::Name);
        auto w = makeWriter(f, MediaLib::CaptureConfig::SeqFromZero);
        EXPECT_NE(w->open(sequenceStream(dir.path(), f.container)), 0u) << "the take does not start";
        w.reset();
        EXPECT_EQ(QDir(dir.path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
                      .join(' ')
                      .toStdString(),
                  before.join(' ').toStdString())
            << "no folder, journal or take id is left";
        if (how == LinkToAFile) {
            QFile o(other);
            ASSERT_TRUE(o.open(QIODevice::ReadOnly));
            EXPECT_EQ(o.readAll(), QByteArray("RIFF another program's sound"));
        }
    }
}

// A take changed under its writer (a frame file replaced or made again, its sound cut, its folder
// removed): close does not report success and leaves its journal.
TEST_P(SequenceTakes, AWriterWhoseTakeIsChangedUnderItDoesNotReportSuccess)
{
    enum How { FolderRemoved, FrameReplaced, FrameMadeAgain, SoundCut };
    const char* const names[] = {"folder removed", "a frame file replaced",
                                 "a frame file removed and another of its size made under its name", "its sound cut"};
    for (int how = FolderRemoved; how <= SoundCut; ++how) {
        SCOPED_TRACE(names[how]);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const ClipFormat f = layoutFormat(GetParam());
        const QString take = dir.path() + "/Reel 1";
        const std::string journal = VynQTMovie::TakeJournalPath(take.toStdString());
        const QString journalPath = QString::fromStdString(journal);
        const QString sound = soundOf(dir.path(), take, f.container);
        auto w = makeWriter(f, MediaLib::CaptureConfig::SeqFromZero);
        ASSERT_EQ(w->open(sequenceStream(dir.path(), f.container)), 0u);
        for (int t = 0; t < 3; ++t)
            ASSERT_NO_FATAL_FAILURE(writeFrameAndSound(w, f, t));
        const QString firstFrame = take + QString("/Reel 1.00000000.") + GetParam().extension;
        switch (how) {
        case FolderRemoved: {
            ASSERT_TRUE(QDir(take).removeRecursively());
            // No frame goes into a folder gone.
            MediaData d = frame(f, 3, 25, pixels(f, 3));
            EXPECT_NE(w->writePacket(d), 0u);
            break;
        }
        case FrameReplaced: {
            QFile other(take + "/other");
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write(QByteArray(int(QFileInfo(firstFrame).size()), 'x'));
            other.close();
            ASSERT_EQ(::rename(other.fileName().toLocal8Bit().constData(), firstFrame.toLocal8Bit().constData()), 0);
            break;
        }
        case FrameMadeAgain: {
            const qint64 size = QFileInfo(firstFrame).size();
            ASSERT_TRUE(QFile::remove(firstFrame));
            QFile other(firstFrame);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write(QByteArray(int(size), 'x'));
            break;
        }
        case SoundCut:
            ASSERT_TRUE(QFile::resize(sound, 100));
            break;
        }
        EXPECT_EQ(w->close(), Errors::FileNotFinished);
        EXPECT_TRUE(QFile::exists(journalPath)) << "the journal stays";
    }
}

namespace {

// Every one of the frames is in the take's folder (ffprobe counts what it decodes, ImageMagick
// reads Cineon, which ffmpeg does not) and the sound holds every sample (soxi).
void expectWholeTake(const QString& take, const QString& sound, int count, const SequenceKind& k)
{
    const QString pattern = take + QString("/Reel 1.%08d.") + k.extension;
    const bool cineon = k.container == ClipFormat::CINEON;
    QStringList frames, sizes;
    for (int t = 0; t < count; ++t) {
        frames << QString::asprintf("%s/Reel 1.%08d.%s", qPrintable(take), t, k.extension);
        sizes << "64x32";
    }
    const outsidetool::Result probe =
        cineon ? outsidetool::run("identify-im6.q16", QStringList{"-format", "%wx%h\n"} + frames,
                                  outsidetool::within(60000))
               : outsidetool::run("ffprobe",
                                  {"-v", "error", "-f", "image2", "-start_number", "0", "-i", pattern, "-count_frames",
                                   "-select_streams", "v:0", "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0"},
                                  outsidetool::within(60000));
    ASSERT_TRUE(probe) << probe.why;
    EXPECT_EQ(probe.out.trimmed(), cineon ? sizes.join('\n').toUtf8() : QByteArray::number(count))
        << "every frame is in the take's folder";
    EXPECT_EQ(run("soxi", {"-s", sound}).trimmed(), QByteArray::number(count * 1920));
}

// The journal at `journalPath` holds the size of the take's first frame, the one size its frames have.
void expectFrameSizesNoted(const QString& journalPath, const QString& take)
{
    QFile j(journalPath);
    ASSERT_TRUE(j.open(QIODevice::ReadOnly)) << journalPath.toStdString() << ": " << j.errorString().toStdString();
    const QByteArray bytes = j.readAll();
    VynQTMovie::TakeJournalContent c;
    std::string why;
    ASSERT_TRUE(VynQTMovie::ReadTakeJournal(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()),
                                            c, why))
        << why;
    const QStringList frames = QDir(take).entryList({QStringLiteral("Reel 1.00000000.*")}, QDir::Files);
    ASSERT_EQ(frames.size(), 1) << "the first frame of " << take.toStdString();
    const qint64 whole = QFileInfo(QDir(take).filePath(frames.first())).size();
    EXPECT_EQ(c.frameBytes, std::vector<uint64_t>{uint64_t(whole)}) << "the sizes of the frames written before it";
}

} // namespace

// The journal removed, renamed away or replaced (by a dangling link, a link to a file, a copy of
// it) while the take is written: the take is still its writer's and ends whole, every frame and
// sample in it. Where the name is free its journal is made again before the next frame (locked: a
// mend leaves the take alone) and goes at the end, the name it was renamed to with it; an entry put
// in its place stays as it was. No take id is left and a mend then finds nothing of the take. The
// journal made again holds the earlier frames' sizes before the next frame is written.
TEST_P(SequenceTakes, AJournalThatLeavesItsNameIsMadeAgainAndTheTakeEndsWhole)
{
    enum How { Removed, RenamedAway, DanglingLink, LinkToAFile, Copy };
    const char* const names[] = {"journal removed", "journal renamed away", "a dangling link in its place",
                                 "a link to a file in its place", "a copy of it in its place"};
    for (int how = Removed; how <= Copy; ++how) {
        SCOPED_TRACE(names[how]);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const ClipFormat f = layoutFormat(GetParam());
        const QString take = dir.path() + "/Reel 1";
        const std::string journal = VynQTMovie::TakeJournalPath(take.toStdString());
        const QString journalPath = QString::fromStdString(journal);
        const QString away = dir.path() + "/.Reel 1.journal.old";
        const QString other = dir.path() + "/notes.txt";
        const QString sound = soundOf(dir.path(), take, f.container);
        auto w = makeWriter(f, MediaLib::CaptureConfig::SeqFromZero);
        ASSERT_EQ(w->open(sequenceStream(dir.path(), f.container)), 0u);
        for (int t = 0; t < 3; ++t)
            ASSERT_NO_FATAL_FAILURE(writeFrameAndSound(w, f, t));
        QByteArray placed;
        switch (how) {
        case Removed: ASSERT_TRUE(QFile::remove(journalPath)); break;
        case RenamedAway: ASSERT_EQ(::rename(journal.c_str(), away.toLocal8Bit().constData()), 0); break;
        case DanglingLink:
            ASSERT_TRUE(QFile::remove(journalPath));
            ASSERT_EQ(::symlink("/nowhere/at/all", journal.c_str()), 0);
            break;
        case LinkToAFile: {
            QFile o(other);
            ASSERT_TRUE(o.open(QIODevice::WriteOnly));
            o.write("another program's file");
            o.close();
            ASSERT_TRUE(QFile::remove(journalPath));
            ASSERT_EQ(::symlink(other.toLocal8Bit().constData(), journal.c_str()), 0);
            break;
        }
        case Copy:
            ASSERT_TRUE(QFile::copy(journalPath, journalPath + ".copy"));
            ASSERT_EQ(::rename((journal + ".copy").c_str(), journal.c_str()), 0);
            break;
        }
        struct stat st {};
        if (how >= DanglingLink) {
            QFile j(journalPath);
            if (how == Copy && j.open(QIODevice::ReadOnly))
                placed = j.readAll();
        }
        for (int t = 3; t < 5; ++t)
            ASSERT_NO_FATAL_FAILURE(writeFrameAndSound(w, f, t));
        if (how <= RenamedAway) {
            ASSERT_EQ(::lstat(journal.c_str(), &st), 0) << "the journal is made again under its name";
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(MediaLib::MendTake(journal).kind, MediaLib::MendedTake::Live) << "the journal made again is held";
            EXPECT_FALSE(QFile::exists(away)) << "the name it was renamed to goes";
            // It holds the size of the frames written before it was made.
            ASSERT_NO_FATAL_FAILURE(expectFrameSizesNoted(journalPath, take));
        }
        ASSERT_EQ(w->close(), 0u) << "the take ends whole";
        ASSERT_NO_FATAL_FAILURE(expectWholeTake(take, sound, 5, GetParam()));
        // One with a file at its journal's name keeps its take id, marked whole, until a start.
        EXPECT_EQ(hiddenFiles(take), how == Copy ? QStringList{".Reel 1.take"} : QStringList())
            << "a finished take keeps no take id";
        char link[4096] = {};
        const ssize_t n = ::readlink(journal.c_str(), link, sizeof(link) - 1);
        switch (how) {
        case Removed:
        case RenamedAway: EXPECT_NE(::lstat(journal.c_str(), &st), 0) << "the journal made again goes"; break;
        case DanglingLink: EXPECT_EQ(std::string(link, n > 0 ? size_t(n) : 0), "/nowhere/at/all"); break;
        case LinkToAFile:
            EXPECT_EQ(std::string(link, n > 0 ? size_t(n) : 0), other.toStdString());
            EXPECT_EQ(run("cat", {other}), QByteArray("another program's file"));
            break;
        case Copy: {
            QFile j(journalPath);
            ASSERT_TRUE(j.open(QIODevice::ReadOnly));
            EXPECT_EQ(j.readAll(), placed) << "the copy in its place stays as it was";
            break;
        }
        }
        EXPECT_FALSE(QFile::exists(away));
        if (how <= RenamedAway)
            EXPECT_TRUE(MediaLib::MendTakesIn(dir.path().toStdString()).empty());
    }
    // Killed between the journal's making again and the next frame: the journal made again holds
    // on its own the size of the frames written before it (the next frame would note its size too).
    SCOPED_TRACE("journal removed, the next frame's file not made");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ClipFormat f = layoutFormat(GetParam());
    const QString take = dir.path() + "/Reel 1";
    const QString journalPath = QString::fromStdString(VynQTMovie::TakeJournalPath(take.toStdString()));
    auto w = makeWriter(f, MediaLib::CaptureConfig::SeqFromZero);
    ASSERT_EQ(w->open(sequenceStream(dir.path(), f.container)), 0u);
    for (int t = 0; t < 3; ++t)
        ASSERT_NO_FATAL_FAILURE(writeFrameAndSound(w, f, t));
    ASSERT_TRUE(QFile::remove(journalPath));
    const QString next = take + QString("/Reel 1.00000003.") + GetParam().extension;
    ASSERT_TRUE(testsupport::madeNewFolder(next)) << "a folder under the next frame's name, so that its file is not made";
    MediaData d = frame(f, 3, 25, pixels(f, 3));
    EXPECT_NE(w->writePacket(d), 0u) << "the next frame's file was made";
    ASSERT_TRUE(QFileInfo(journalPath).isFile()) << "the journal is made again before the next frame";
    ASSERT_NO_FATAL_FAILURE(expectFrameSizesNoted(journalPath, take));
    w->close();
}

// Its take id removed (a clean-up of hidden files) or replaced by another file while the take is
// written: it is made again before the next frame, so that the take killed then is mended, every
// frame and its sound with it.
TEST_P(SequenceTakes, ATakeIdThatLeavesItsNameIsMadeAgainAndTheKilledTakeMends)
{
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "another file in its place" : "removed");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const ClipFormat f = layoutFormat(GetParam());
        const QString take = dir.path() + "/Reel 1";
        const QString takeId = take + "/.Reel 1.take";
        testsupport::PipedChild writer;
        ASSERT_TRUE(writer.start([&](const testsupport::ChildSide& side) {
            auto w = makeWriter(f, MediaLib::CaptureConfig::SeqFromZero);
            if (!w || w->open(sequenceStream(dir.path(), f.container)) != 0)
                ::_exit(2);
            for (int t = 0; t < 5; ++t) {
                if (t == 3 && !side.sayAndHear('h'))
                    ::_exit(4);
                if (frameAndSoundWritten(w, f, t) != 0)
                    ::_exit(3);
            }
            if (!side.say('k'))
                ::_exit(4);
            side.waitToBeKilled();
        }));
        char c = 0;
        const bool half = writer.hear(c);
        if (half) {
            EXPECT_TRUE(QFile::remove(takeId));
            if (replaced) {
                QFile o(takeId);
                EXPECT_TRUE(o.open(QIODevice::WriteOnly));
                o.write("notes of a sync tool");
            }
        }
        const bool all = half && writer.tellAndHear('g', c);
        writer.closePipes();
        writer.kill();
        ASSERT_TRUE(all) << "the writer ended before its frames were written";
        const std::vector<MediaLib::MendedTake> mended = MediaLib::MendTakesIn(dir.path().toStdString());
        ASSERT_EQ(mended.size(), 1u);
        EXPECT_EQ(mended[0].kind, MediaLib::MendedTake::Mended) << mended[0].why;
        EXPECT_DOUBLE_EQ(mended[0].seconds, 5.0 / 25);
        EXPECT_EQ(QDir(take).entryList({QString("*.") + GetParam().extension}, QDir::Files).size(), 5);
        // Its sound as far as the kill let it reach the disk.
        EXPECT_GT(run("soxi", {"-s", soundOf(dir.path(), take, f.container)}).trimmed().toLongLong(), 0);
        EXPECT_EQ(hiddenFiles(take), QStringList()) << "the take id goes with its journal";
        EXPECT_TRUE(MediaLib::MendTakesIn(dir.path().toStdString()).empty()) << "said once";
    }
}

// The take's folder moved on its volume while it is written (renamed, renamed with another folder
// made under its name, the folder around it renamed): the writer goes on where it went and
// finishes the take there, ffprobe reading every frame and soxi every sample, with no journal or
// take id left anywhere; the folder made under the old name gets nothing. A sound beside the
// folder (TGA) does not follow a folder renamed alone: that take is not called finished, and its
// journal stays where it lies.
TEST_P(SequenceTakes, ATakeWhoseFolderIsMovedOnItsVolumeIsFinishedWhereItWent)
{
    enum How { Renamed, RenamedAndReplaced, OuterRenamed };
    const char* const names[] = {"folder renamed", "folder renamed and another made under its name",
                                 "the folder around it renamed"};
    for (int how = Renamed; how <= OuterRenamed; ++how) {
        SCOPED_TRACE(names[how]);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString outer = dir.path() + "/caps";
        ASSERT_TRUE(testsupport::madeNewFolder(outer));
        const ClipFormat f = layoutFormat(GetParam());
        const QString take = outer + "/Reel 1";
        const QString journal = QString::fromStdString(VynQTMovie::TakeJournalPath(take.toStdString()));
        auto w = makeWriter(f, MediaLib::CaptureConfig::SeqFromZero);
        ASSERT_EQ(w->open(sequenceStream(outer, f.container)), 0u);
        for (int t = 0; t < 3; ++t)
            ASSERT_NO_FATAL_FAILURE(writeFrameAndSound(w, f, t));
        QString now = outer + "/Reel 1 moved", nowOuter = outer;
        switch (how) {
        case Renamed: ASSERT_TRUE(QDir().rename(take, now)); break;
        case RenamedAndReplaced:
            ASSERT_TRUE(QDir().rename(take, now));
            ASSERT_TRUE(testsupport::madeNewFolder(take));
            break;
        case OuterRenamed:
            nowOuter = dir.path() + "/caps moved";
            now = nowOuter + "/Reel 1";
            ASSERT_TRUE(QDir().rename(outer, nowOuter));
            break;
        }
        for (int t = 3; t < 5; ++t)
            ASSERT_NO_FATAL_FAILURE(writeFrameAndSound(w, f, t));
        if (how == RenamedAndReplaced) {
            EXPECT_TRUE(QDir(take).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "the other folder gets nothing";
        }
        const bool soundLeftBehind = f.container == ClipFormat::TGA && how != OuterRenamed;
        const QString journalNow = nowOuter + "/.Reel 1.journal";
        if (soundLeftBehind) {
            EXPECT_EQ(w->close(), Errors::FileNotFinished);
            EXPECT_TRUE(QFile::exists(journalNow)) << "the journal stays where it lies";
            continue;
        }
        ASSERT_EQ(w->close(), 0u);
        EXPECT_FALSE(QFile::exists(journalNow)) << "the journal goes where it lay";
        EXPECT_FALSE(QFile::exists(journal));
        EXPECT_EQ(hiddenFiles(now), QStringList()) << "a finished take keeps no take id";
        const QString sound = f.container == ClipFormat::TGA ? nowOuter + "/Reel 1.wav" : now + "/Reel 1.wav";
        ASSERT_NO_FATAL_FAILURE(expectWholeTake(now, sound, 5, GetParam()));
    }
}

// A mend while the take is written leaves the take and its journal alone and does not name it;
// the frames the writer then finishes read back whole (ImageMagick), its sound too (sox).
TEST_P(SequenceTakes, AMendWhileTheWriterIsMidTakeLeavesItAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ClipFormat f = layoutFormat(GetParam());
    const QString take = dir.path() + "/Reel 1";
    const std::string journal = VynQTMovie::TakeJournalPath(take.toStdString());
    const QString sound = soundOf(dir.path(), take, f.container);
    auto w = makeWriter(f, MediaLib::CaptureConfig::SeqFromZero);
    ASSERT_EQ(w->open(sequenceStream(dir.path(), f.container)), 0u);
    for (int t = 0; t < 3; ++t)
        ASSERT_NO_FATAL_FAILURE(writeFrameAndSound(w, f, t));
    // The frame being written, as the mend may find it.
    const QString next = take + QString("/Reel 1.00000003.") + GetParam().extension;
    {
        QFile part(next);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write(QByteArray(100, 'p'));
    }
    const QByteArray frames = digests(take), rest = outsidetool::sums("sha256sum", {sound, QString::fromStdString(journal)});
    EXPECT_TRUE(MediaLib::MendTakesIn(dir.path().toStdString()).empty()) << "a live take is not named";
    EXPECT_EQ(MediaLib::MendTake(journal).kind, MediaLib::MendedTake::Live);
    EXPECT_EQ(digests(take), frames);
    EXPECT_EQ(outsidetool::sums("sha256sum", {sound, QString::fromStdString(journal)}), rest);
    ASSERT_TRUE(QFile::remove(next));
    for (int t = 3; t < 5; ++t)
        ASSERT_NO_FATAL_FAILURE(writeFrameAndSound(w, f, t));
    ASSERT_EQ(w->close(), 0u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(journal)));
    EXPECT_EQ(hiddenFiles(take), QStringList()) << "a finished take keeps no take id";
    const QStringList names = QDir(take).entryList({QString("*.") + GetParam().extension}, QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 5) << names.join(' ').toStdString();
    for (const QString& name : names) {
        const outsidetool::Result probe =
            outsidetool::run("identify-im6.q16", {"-format", "%wx%h", take + "/" + name}, outsidetool::within(30000));
        ASSERT_TRUE(probe) << probe.why;
        EXPECT_EQ(probe.out.trimmed(), "64x32") << name.toStdString();
    }
    EXPECT_EQ(run("soxi", {"-s", sound}).trimmed(), QByteArray::number(5 * 1920));
}

namespace {


// The journal made again with its take's record changed (its frame sizes kept).
void rewriteJournal(const std::string& journal, const std::function<void(VynQTMovie::TakeJournalInfo&)>& change)
{
    QFile j(QString::fromStdString(journal));
    ASSERT_TRUE(j.open(QIODevice::ReadOnly));
    const QByteArray bytes = j.readAll();
    j.close();
    VynQTMovie::TakeJournalContent c;
    std::string why;
    ASSERT_TRUE(VynQTMovie::ReadTakeJournal(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), c, why))
        << why;
    ASSERT_FALSE(c.frameBytes.empty());
    change(c.info);
    // A journal is only made where no file has its name.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(journal)));
    VynQTMovie::TakeJournal again;
    again.create(journal, c.info);
    for (uint64_t b : c.frameBytes)
        ASSERT_TRUE(again.noteFrameBytes(b));
    again.close();
}

uint64_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? uint64_t(st.st_ino) : 0;
}

// Every file of the folder, hidden ones too: a line of its name and its bytes' SHA-256 each.
std::string contents(const QString& folder)
{
    std::string out;
    for (const QString& n : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile f(folder + "/" + n);
        const QByteArray sum = f.open(QIODevice::ReadOnly)
                                   ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()
                                   : QByteArray("(cannot be read)");
        out += n.toStdString() + " " + sum.toStdString() + "\n";
    }
    return out;
}

// The file's bytes; empty when it cannot be read.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList framesIn(const QString& take, const char* extension)
{
    return QDir(take).entryList({QString("*.") + extension}, QDir::Files, QDir::Name);
}

// Kills a take of five frames ("Reel 1" in `dir`) and cuts its last frame to half its size, as a
// kill in that frame's write leaves it; `frames` gets the names of its frame files.
void recordKillAndCutTheLast(const QString& dir, const ClipFormat& f, const char* extension, QStringList& frames)
{
    ASSERT_NO_FATAL_FAILURE(recordAndKill(dir, f));
    const QString take = dir + "/Reel 1";
    frames = framesIn(take, extension);
    ASSERT_EQ(frames.size(), 5);
    ASSERT_TRUE(QFile::resize(take + "/" + frames.last(), QFileInfo(take + "/" + frames.last()).size() / 2));
}

} // namespace

// A killed take whose folder is thrown away, its journal kept, and another folder made under its
// name (given the freed inode, as ext4 and tmpfs give it) holding smaller files of the frames'
// extension, another program's unfinished WAV among them where a sequence keeps its sound: the
// next start leaves that folder byte for byte, names it as not the take and keeps the journal. The
// take's folder copied whole back into its place (its hidden take id with it) is the take's content
// and mends.
TEST_P(SequenceTakes, AnotherFolderInTheTakesPlaceIsLeftByteForByte)
{
    const QString ext = GetParam().extension;
    for (bool copied : {false, true}) {
        SCOPED_TRACE(copied ? "the take copied whole into its place" : "another folder made under its name");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const ClipFormat f = layoutFormat(GetParam());
        const QString take = dir.path() + "/Reel 1";
        const std::string journal = VynQTMovie::TakeJournalPath(take.toStdString());
        const QString sound = soundOf(dir.path(), take, f.container);
        QStringList frames;
        ASSERT_NO_FATAL_FAILURE(recordKillAndCutTheLast(dir.path(), f, GetParam().extension, frames));
        QFile heard(sound);
        ASSERT_TRUE(heard.open(QIODevice::ReadOnly));
        const QByteArray killedSound = heard.readAll();
        heard.close();
        if (copied) {
            const QString copy = dir.path() + "/Reel 1 copy";
            run("cp", {"-a", take, copy});
            ASSERT_TRUE(QDir(take).removeRecursively());
            ASSERT_TRUE(QDir().rename(copy, take));
            const std::vector<MediaLib::MendedTake> mended = MediaLib::MendTakesIn(dir.path().toStdString());
            ASSERT_EQ(mended.size(), 1u);
            EXPECT_EQ(mended[0].kind, MediaLib::MendedTake::Mended) << mended[0].why;
            EXPECT_EQ(mended[0].cutFrames, 1u);
            EXPECT_EQ(framesIn(take, GetParam().extension), frames.mid(0, 4));
            EXPECT_FALSE(QFile::exists(QString::fromStdString(journal)));
            EXPECT_EQ(hiddenFiles(take), QStringList()) << "a mended take keeps no take id";
            continue;
        }
        const uint64_t inode = inodeOf(take);
        ASSERT_TRUE(QDir(take).removeRecursively());
        ASSERT_TRUE(testsupport::madeNewFolder(take));
        // A file system that does not hand the inode on: the journal names the new folder's, as it
        // would where it does.
        if (inodeOf(take) != inode) {
            ASSERT_NO_FATAL_FAILURE(
                rewriteJournal(journal, [&](VynQTMovie::TakeJournalInfo& i) { i.inode = inodeOf(take); }));
        }
        for (const auto& file : {std::make_pair(QString("logo."), 1000), std::make_pair(QString("title card."), 2000)}) {
            QFile other(take + "/" + file.first + ext);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write(QByteArray(file.second, 'o'));
        }
        if (f.container != ClipFormat::TGA) {
            // Another program's WAV, unfinished: sizes that do not describe it.
            QFile other(sound);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write(killedSound + "xyz");
        }
        const std::string theirs = contents(take);
        const std::string beside = contents(dir.path());
        const std::vector<MediaLib::MendedTake> mended = MediaLib::MendTakesIn(dir.path().toStdString());
        ASSERT_EQ(mended.size(), 1u);
        EXPECT_EQ(mended[0].kind, MediaLib::MendedTake::Refused);
        EXPECT_TRUE(mended[0].notTheTake);
        EXPECT_EQ(mended[0].why, "it is not the take its journal was written for");
        EXPECT_EQ(mended[0].cutFrames, 0u);
        EXPECT_EQ(contents(take), theirs) << "another folder is left byte for byte";
        EXPECT_EQ(contents(dir.path()), beside) << "the journal and the files beside the folder stay as they are";
        EXPECT_TRUE(QFile::exists(QString::fromStdString(journal)));
    }
}

namespace {

// The whole stereo 16-bit sample frames that reached the sound writer's file, by its length: what
// its header says once mended.
QByteArray samplesIn(const QString& wav)
{
    const QByteArray bytes = fileBytes(wav);
    if (bytes.size() < 28)
        return "no sound";
    const qint64 data = bytes.size() - (20 + qFromLittleEndian<quint32>(bytes.constData() + 16) + 8);
    return QByteArray::number(data / 4);
}

} // namespace

// A killed take whose WAV file is removed and another made under its name (given the freed inode,
// as ext4 and tmpfs give it): the take's frames mend, the other WAV is left byte for byte, and the
// take is not called mended: its journal and take id stay and it says why. The take's own sound
// put back (a copy that kept its attributes) is mended at the next start.
TEST_P(SequenceTakes, AnotherSoundInTheTakesPlaceIsLeftByteForByte)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ClipFormat f = layoutFormat(GetParam());
    const QString take = dir.path() + "/Reel 1";
    const QString sound = soundOf(dir.path(), take, f.container);
    const std::string journal = VynQTMovie::TakeJournalPath(take.toStdString());
    QStringList frames;
    ASSERT_NO_FATAL_FAILURE(recordKillAndCutTheLast(dir.path(), f, GetParam().extension, frames));
    const QString ours = dir.path() + "/ours.wav";
    run("cp", {"-a", sound, ours});
    const QByteArray samples = samplesIn(sound);
    QFile heard(sound);
    ASSERT_TRUE(heard.open(QIODevice::ReadOnly));
    // Another program's WAV, unfinished: sizes that do not describe it.
    const QByteArray theirs = heard.readAll() + "xyz";
    heard.close();
    ASSERT_TRUE(QFile::remove(sound));
    ASSERT_TRUE(heard.open(QIODevice::WriteOnly));
    heard.write(theirs);
    heard.close();
    std::vector<MediaLib::MendedTake> mended = MediaLib::MendTakesIn(dir.path().toStdString());
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_EQ(mended[0].kind, MediaLib::MendedTake::Refused);
    EXPECT_EQ(mended[0].why, "1 cut frame file removed; Reel 1.wav is not known as its sound, so its sound was left as it is");
    EXPECT_EQ(mended[0].cutFrames, 1u);
    EXPECT_EQ(framesIn(take, GetParam().extension), frames.mid(0, 4));
    EXPECT_EQ(fileBytes(sound), theirs) << "another WAV is left byte for byte";
    EXPECT_TRUE(QFile::exists(QString::fromStdString(journal)));
    EXPECT_EQ(hiddenFiles(take), QStringList{".Reel 1.take"});

    ASSERT_TRUE(QFile::remove(sound));
    ASSERT_TRUE(QFile::rename(ours, sound));
    mended = MediaLib::MendTakesIn(dir.path().toStdString());
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_EQ(mended[0].kind, MediaLib::MendedTake::Mended) << mended[0].why;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(journal)));
    EXPECT_EQ(hiddenFiles(take), QStringList());
    EXPECT_EQ(run("soxi", {"-s", sound}).trimmed(), samples);
}

// A journal of an older writer names its folder by inode alone, which another folder may be
// given: the mend changes nothing (not a frame file, not the sound) and keeps the journal, naming
// the folder as not the take where its inode is another.
TEST_P(SequenceTakes, AJournalNamingItsFolderByInodeAloneChangesNothing)
{
    for (bool sameInode : {true, false}) {
        SCOPED_TRACE(sameInode ? "the folder's inode" : "another inode");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const ClipFormat f = layoutFormat(GetParam());
        const QString take = dir.path() + "/Reel 1";
        const std::string journal = VynQTMovie::TakeJournalPath(take.toStdString());
        QStringList frames;
        ASSERT_NO_FATAL_FAILURE(recordKillAndCutTheLast(dir.path(), f, GetParam().extension, frames));
        ASSERT_NO_FATAL_FAILURE(rewriteJournal(journal, [&](VynQTMovie::TakeJournalInfo& i) {
            std::memset(i.takeId, 0, sizeof(i.takeId));
            if (!sameInode)
                i.inode += 1;
        }));
        const std::string inside = contents(take), beside = contents(dir.path());
        const std::vector<MediaLib::MendedTake> mended = MediaLib::MendTakesIn(dir.path().toStdString());
        ASSERT_EQ(mended.size(), 1u);
        EXPECT_EQ(mended[0].kind, MediaLib::MendedTake::Refused);
        EXPECT_EQ(mended[0].notTheTake, !sameInode);
        EXPECT_EQ(mended[0].why, sameInode ? "its journal does not tell its folder from another folder of its name"
                                           : "it is not the take its journal was written for");
        EXPECT_EQ(contents(take), inside);
        EXPECT_EQ(contents(dir.path()), beside) << "the journal and the sound beside stay";
    }
}

// A killed take whose folder and sound are moved away keeps its journal; a take then started
// under the freed name is not started (a file has its journal's name) and leaves the kept journal
// byte for byte; the killed take put back is mended at the next start.
TEST_P(SequenceTakes, AKeptJournalOutlivesALaterTakeOfItsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ClipFormat f = layoutFormat(GetParam());
    const QString take = dir.path() + "/Reel 1";
    const QString sound = soundOf(dir.path(), take, f.container);
    const std::string journal = VynQTMovie::TakeJournalPath(take.toStdString());
    ASSERT_NO_FATAL_FAILURE(recordAndKill(dir.path(), f, 4));

    const QString away = dir.path() + "/away";
    ASSERT_TRUE(testsupport::madeNewFolder(away));
    ASSERT_TRUE(QDir().rename(take, away + "/Reel 1"));
    if (f.container == ClipFormat::TGA) {
        ASSERT_TRUE(QFile::rename(sound, away + "/Reel 1.wav"));
    }
    std::vector<MediaLib::MendedTake> mended = MediaLib::MendTakesIn(dir.path().toStdString());
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_EQ(mended[0].why, "its folder is gone");
    const QByteArray kept = outsidetool::sums("sha256sum", {QString::fromStdString(journal)});

    auto w = makeWriter(f, MediaLib::CaptureConfig::SeqFromZero);
    const Errors::Error opened = w->open(sequenceStream(dir.path(), f.container));
    EXPECT_EQ(opened, Errors::CannotOpen) << "a take whose journal's name is taken does not start";
    if (opened == Errors::NoError) {
        for (int t = 0; t < 2; ++t)
            writeFrameAndSound(w, f, t);
        w->close();
    }
    w.reset();
    EXPECT_EQ(outsidetool::sums("sha256sum", {QString::fromStdString(journal)}), kept) << "the kept journal is left byte for byte";
    EXPECT_FALSE(QFileInfo::exists(take)) << "the take that did not start leaves no folder";

    // The take put back in place of what the later one left.
    QDir(take).removeRecursively();
    QFile::remove(sound);
    ASSERT_TRUE(QDir().rename(away + "/Reel 1", take));
    if (f.container == ClipFormat::TGA) {
        ASSERT_TRUE(QFile::rename(away + "/Reel 1.wav", sound));
    }
    mended = MediaLib::MendTakesIn(dir.path().toStdString());
    ASSERT_EQ(mended.size(), 1u) << "the take put back is found by its journal";
    EXPECT_EQ(mended[0].kind, MediaLib::MendedTake::Mended) << mended[0].why;
    EXPECT_DOUBLE_EQ(mended[0].seconds, 4.0 / 25);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(journal)));
    EXPECT_GT(run("soxi", {"-s", sound}).trimmed().toInt(), 0) << "the sound put back is mended with it";
}

// The mend of a killed sequence stopped at each of its writes, as a kill there would: no whole
// frame file is gone, the journal is still there, and the next mend leaves the folder and the
// sound as a mend never stopped does, the take id and the journal gone.
TEST_P(SequenceTakes, AKillAtEachWriteOfTheMendLeavesTheTakeNoWorse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ClipFormat f = layoutFormat(GetParam());
    const QString take = dir.path() + "/Reel 1";
    const QString sound = soundOf(dir.path(), take, f.container);
    const std::string journal = VynQTMovie::TakeJournalPath(take.toStdString());
    QStringList frames;
    ASSERT_NO_FATAL_FAILURE(recordKillAndCutTheLast(dir.path(), f, GetParam().extension, frames));
    // Every file the mend may change, written back in place (the sound keeps its inode, which its
    // take id names).
    QMap<QString, QByteArray> killed;
    for (const QString& n : QDir(take).entryList(QDir::Files | QDir::Hidden))
        killed[take + "/" + n] = fileBytes(take + "/" + n);
    killed[sound] = fileBytes(sound);
    killed[QString::fromStdString(journal)] = fileBytes(QString::fromStdString(journal));
    const auto putBack = [&] {
        for (auto it = killed.begin(); it != killed.end(); ++it) {
            QFile out(it.key());
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << it.key().toStdString();
            ASSERT_EQ(out.write(it.value()), it.value().size());
        }
    };
    std::vector<std::string> steps;
    MediaLib::SetMendStepHook([&](const char* step) {
        steps.push_back(step);
        return 0;
    });
    ASSERT_EQ(MediaLib::MendTake(journal).kind, MediaLib::MendedTake::Mended);
    MediaLib::SetMendStepHook(nullptr);
    const std::string inside = contents(take), mendedSound = fileBytes(sound).toStdString();
    ASSERT_FALSE(QFile::exists(QString::fromStdString(journal)));
    ASSERT_GE(steps.size(), 2u);
    struct Stop {};
    for (size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE("stopped before " + steps[k]);
        ASSERT_NO_FATAL_FAILURE(putBack());
        size_t n = 0;
        MediaLib::SetMendStepHook([&](const char*) -> int {
            if (n++ == k)
                throw Stop();
            return 0;
        });
        EXPECT_THROW(MediaLib::MendTake(journal), Stop);
        MediaLib::SetMendStepHook(nullptr);
        EXPECT_TRUE(QFile::exists(QString::fromStdString(journal))) << "the journal goes only once the take is whole";
        for (const QString& frame : frames.mid(0, 4))
            EXPECT_EQ(QFileInfo(take + "/" + frame).size(), killed[take + "/" + frame].size()) << frame.toStdString();
        const MediaLib::MendedTake again = MediaLib::MendTake(journal);
        EXPECT_EQ(again.kind, MediaLib::MendedTake::Mended) << again.why;
        EXPECT_EQ(contents(take), inside);
        EXPECT_EQ(fileBytes(sound).toStdString(), mendedSound);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(journal)));
    }
}

// A killed take's folder holding a user's files beside its frames: pictures of the frames'
// extension smaller and larger than a frame (a 16x16 logo of 786 bytes among them), one of
// another layout's extension, names like frames of another take, of another digit count or with
// a letter in the number, a hidden one, some merged in with cp -a. The mend removes only the
// take's own cut frame and leaves every other file byte for byte, under a journal of this writer
// and under an older writer's, which does not say how its frames are named.
TEST_P(SequenceTakes, AMendTouchesOnlyTheTakesOwnFrameFiles)
{
    const QString ext = GetParam().extension;
    const QString otherExt = GetParam().container == ClipFormat::CINEON ? "tga" : "cin";
    for (bool older : {false, true}) {
        SCOPED_TRACE(older ? "an older writer's journal" : "the writer's journal");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const ClipFormat f = layoutFormat(GetParam());
        const QString take = dir.path() + "/Reel 1";
        const std::string journal = VynQTMovie::TakeJournalPath(take.toStdString());
        QStringList frames;
        ASSERT_NO_FATAL_FAILURE(recordKillAndCutTheLast(dir.path(), f, GetParam().extension, frames));
        const qint64 whole = QFileInfo(take + "/" + frames.first()).size();
        if (older) {
            ASSERT_NO_FATAL_FAILURE(rewriteJournal(journal, [](VynQTMovie::TakeJournalInfo& i) {
                i.named = false;
                i.prefix.clear();
            }));
        }
        struct UserFile {
            QString name;
            qint64 size;
            bool merged; // put in by cp -a of a folder of the user's into the take's
        };
        std::vector<UserFile> users = {{"logo." + ext, 786, false},
                                       {"badge." + ext, 100, true},
                                       {"logo." + otherExt, 786, true},
                                       {"poster." + ext, whole + 1000, false},
                                       {"Reel 2.00000001." + ext, 100, false},
                                       {"Reel 1.0000000x." + ext, 100, false},
                                       {".Reel 1.00000002." + ext, 100, false},
                                       {"Reel 1.00000002." + ext + ".bak", 100, true},
                                       {"Reel 1.00000002", 100, false}};
        if (!older) {
            // Not how this writer prints a frame's number.
            users.push_back({"Reel 1.12." + ext, 100, false});
            users.push_back({"Reel 1.000000001." + ext, 100, false});
        }
        const QString mine = dir.path() + "/mine";
        ASSERT_TRUE(testsupport::madeNewFolder(mine));
        for (const UserFile& u : users) {
            QFile out((u.merged ? mine : take) + "/" + u.name);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(QByteArray(int(u.size), 'u')), u.size);
        }
        run("cp", {"-a", mine + "/.", take});
        std::map<QString, QByteArray> before;
        for (const UserFile& u : users)
            before[u.name] = fileBytes(take + "/" + u.name);

        const std::vector<MediaLib::MendedTake> mended = MediaLib::MendTakesIn(dir.path().toStdString());
        ASSERT_EQ(mended.size(), 1u);
        EXPECT_EQ(mended[0].kind, MediaLib::MendedTake::Mended) << mended[0].why;
        EXPECT_EQ(mended[0].cutFrames, 1u);
        EXPECT_FALSE(mended[0].journalKept) << mended[0].why;
        EXPECT_DOUBLE_EQ(mended[0].seconds, 4.0 / 25);
        EXPECT_EQ(framesIn(take, GetParam().extension).filter(QRegularExpression("^Reel 1\\.\\d{8}\\.")), frames.mid(0, 4));
        for (const UserFile& u : users) {
            ASSERT_TRUE(QFileInfo::exists(take + "/" + u.name)) << u.name.toStdString() << " was removed";
            EXPECT_EQ(fileBytes(take + "/" + u.name), before[u.name]) << u.name.toStdString();
        }
        EXPECT_FALSE(QFile::exists(QString::fromStdString(journal)));
    }
}

namespace {

// Writes the sound's identity into the take id file as the writer notes it, changed.
void rewriteSoundIdentity(const QString& take, const QString& sound,
                          const std::function<void(VynQTMovie::FileIdentity&)>& change)
{
    const int wav = ::open(QFile::encodeName(sound).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(wav, 0);
    VynQTMovie::FileIdentity identity;
    const bool known = VynQTMovie::FileIdentityOf(wav, identity);
    ::close(wav);
    ASSERT_TRUE(known);
    change(identity);
    uint8_t block[VynQTMovie::kSoundIdSize];
    VynQTMovie::MakeSoundIdBlock(identity, block);
    const int id = ::open(QFile::encodeName(take + "/.Reel 1.take").constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(id, 0);
    const bool written = VynQTMovie::WriteWholeAt(id, off_t(VynQTMovie::kSoundIdAt), block, sizeof(block));
    ::close(id);
    ASSERT_TRUE(written);
}

} // namespace

// A killed take's sound is known as the take's by the id it carries, whatever became of the file's
// identity: the take restored with cp -a (new inodes and birth times), the sound alone copied back
// in place, its take id naming it without a birth time (a file system without them) or on another
// device (a remount); an older writer's sound, without the id on it, is known by its identity. The mend gives the sound the sizes of what it holds (soxi) and lets the
// journal and the take id go. A copy that dropped the id, a sound gone or one whose header never
// reached the disk leaves the sound as it is, keeps the journal and the take id and says why; the
// sound put back then mends.
TEST_P(SequenceTakes, ATakesSoundIsKnownByItsIdWhereverItsIdentityWent)
{
    enum How { TakeCopied, SoundCopied, NoBirthTime, OtherDevice, OlderWriter, IdDropped, SoundGone, HeaderCut };
    const char* const names[] = {"the take restored with cp -a", "the sound copied back with cp -a",
                                 "a file system without birth times", "another device number",
                                 "an older writer's sound, without the id on it",
                                 "a copy that dropped the sound's attributes", "the sound gone",
                                 "the sound's header cut (a power loss before it reached the disk)"};
    for (int how = TakeCopied; how <= HeaderCut; ++how) {
        SCOPED_TRACE(names[how]);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const ClipFormat f = layoutFormat(GetParam());
        const QString take = dir.path() + "/Reel 1";
        const QString sound = soundOf(dir.path(), take, f.container);
        const std::string journal = VynQTMovie::TakeJournalPath(take.toStdString());
        QStringList frames;
        ASSERT_NO_FATAL_FAILURE(recordKillAndCutTheLast(dir.path(), f, GetParam().extension, frames));
        ASSERT_EQ(run("soxi", {"-s", sound}).trimmed(), "0") << "the killed take's sound says it holds nothing";
        const QString saved = dir.path() + "/saved.wav";
        run("cp", {"-a", sound, saved});
        const QByteArray samples = samplesIn(saved);
        ASSERT_GT(samples.toInt(), 0);
        switch (how) {
        case TakeCopied: {
            run("cp", {"-a", take, take + " copy"});
            ASSERT_TRUE(QDir(take).removeRecursively());
            ASSERT_TRUE(QDir().rename(take + " copy", take));
            if (f.container == ClipFormat::TGA) {
                run("cp", {"-a", sound, sound + ".copy"});
                ASSERT_EQ(::rename(QFile::encodeName(sound + ".copy").constData(), QFile::encodeName(sound).constData()), 0);
            }
            break;
        }
        case SoundCopied:
            run("cp", {"-a", sound, sound + ".copy"});
            ASSERT_EQ(::rename(QFile::encodeName(sound + ".copy").constData(), QFile::encodeName(sound).constData()), 0);
            break;
        case NoBirthTime:
            ASSERT_NO_FATAL_FAILURE(rewriteSoundIdentity(take, sound, [](VynQTMovie::FileIdentity& i) {
                i.born = false;
                i.bornSeconds = 0;
                i.bornNanoseconds = 0;
            }));
            break;
        case OtherDevice:
            ASSERT_NO_FATAL_FAILURE(rewriteSoundIdentity(take, sound, [](VynQTMovie::FileIdentity& i) { i.device += 1; }));
            break;
        case OlderWriter:
            ASSERT_EQ(::removexattr(QFile::encodeName(sound).constData(), "user.ixor.take"), 0) << std::strerror(errno);
            break;
        case IdDropped:
            run("cp", {"--preserve=mode,timestamps", sound, sound + ".copy"});
            ASSERT_EQ(::rename(QFile::encodeName(sound + ".copy").constData(), QFile::encodeName(sound).constData()), 0);
            break;
        case SoundGone:
            ASSERT_TRUE(QFile::remove(sound));
            break;
        case HeaderCut:
            ASSERT_TRUE(QFile::resize(sound, 10));
            break;
        }
        // An older writer's sound is known by its identity where the file system gives birth times.
        VynQTMovie::FileIdentity identity;
        uint64_t size = 0;
        ASSERT_TRUE(how == SoundGone || VynQTMovie::FileIdentityAt(sound.toStdString(), identity, size));
        const bool known = how != IdDropped && how != SoundGone && how != HeaderCut && (how != OlderWriter || identity.born);
        const QByteArray left = fileBytes(sound);
        std::vector<MediaLib::MendedTake> mended = MediaLib::MendTakesIn(dir.path().toStdString());
        ASSERT_EQ(mended.size(), 1u);
        EXPECT_EQ(mended[0].cutFrames, 1u);
        EXPECT_EQ(framesIn(take, GetParam().extension), frames.mid(0, 4));
        if (!known) {
            EXPECT_EQ(mended[0].kind, MediaLib::MendedTake::Refused);
            const char* const why[] = {"its sound Reel 1.wav is gone",
                                       "Reel 1.wav is not known as its sound, so its sound was left as it is",
                                       "its sound Reel 1.wav is not laid out as its writer lays it out, so its "
                                       "sound was left as it is"};
            EXPECT_EQ(mended[0].why,
                      std::string("1 cut frame file removed; ")
                          + why[how == SoundGone ? 0 : how == IdDropped || how == OlderWriter ? 1 : 2]);
            EXPECT_EQ(fileBytes(sound), left) << "the sound is left as it is";
            EXPECT_TRUE(QFile::exists(QString::fromStdString(journal)));
            EXPECT_EQ(hiddenFiles(take), QStringList{".Reel 1.take"});
            // The take's own sound put back.
            QFile::remove(sound);
            ASSERT_TRUE(QFile::rename(saved, sound));
            mended = MediaLib::MendTakesIn(dir.path().toStdString());
            ASSERT_EQ(mended.size(), 1u);
            EXPECT_EQ(mended[0].cutFrames, 0u);
        }
        EXPECT_EQ(mended[0].kind, MediaLib::MendedTake::Mended) << mended[0].why;
        EXPECT_FALSE(mended[0].journalKept) << mended[0].why;
        EXPECT_DOUBLE_EQ(mended[0].seconds, 4.0 / 25);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(journal)));
        EXPECT_EQ(hiddenFiles(take), QStringList()) << "a mended take keeps no take id";
        EXPECT_EQ(run("soxi", {"-s", sound}).trimmed(), samples);
        EXPECT_TRUE(MediaLib::MendTakesIn(dir.path().toStdString()).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SequenceTakes,
                         ::testing::Values(SequenceKind{"Tga", ClipFormat::TGA, MediaLib::ImageFormat::BGRA8Bit, "tga"},
                                           SequenceKind{"Dpx", ClipFormat::DPX, MediaLib::ImageFormat::R10B, "dpx"},
                                           SequenceKind{"Cineon", ClipFormat::CINEON, MediaLib::ImageFormat::R10b, "cin"}),
                         [](const ::testing::TestParamInfo<SequenceKind>& i) { return std::string(i.param.name); });
