// The AVI parser on an ffmpeg OpenDML file of two RIFF segments (ffmpeg starts an AVIX segment
// past 1 GiB, so the file is about 1.1 GB and lives only while the test runs): counts and rates
// as ffprobe reports them, and every frame and audio chunk, the second segment's included,
// hashing equal to ffmpeg's packets.
#include "FileParserAvi.h"
#include "MediaMetaData.h"

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <map>

using MediaLib::ClipOffset;
using MediaLib::FileParserAvi;
using MediaLib::MediaTimeBase;
namespace Errors = MediaLib::Errors;

namespace {

using filetest::run;
using filetest::md5At;

constexpr int kToolWaitMs = 600000; // the tools read or write over a gigabyte

TEST(AviParserLarge, FfmpegOpenDmlSegments)
{
    QTemporaryDir tmp;
    if (QStorageInfo(tmp.path()).bytesAvailable() < (3ll << 30))
        GTEST_SKIP() << "needs 3 GiB free beside " << tmp.path().toStdString();
    const QString path = tmp.filePath("long.avi");
    run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25", "-f", "lavfi", "-i",
                   "sine=r=48000", "-frames:v", "280", "-c:v", "rawvideo", "-pix_fmt", "uyvy422", "-vtag", "UYVY", "-c:a",
                   "pcm_s16le", "-shortest", path},
        kToolWaitMs);
    {
        // Two RIFF segments: the second starts with "RIFF....AVIX" past the first GiB.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_GT(f.size(), 1ll << 30);
        const qint64 first = qint64(qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(f.read(8).constData() + 4)));
        ASSERT_TRUE(f.seek(8 + first));
        const QByteArray next = f.read(12);
        ASSERT_EQ(next.left(4), "RIFF");
        ASSERT_EQ(next.mid(8, 4), "AVIX");
    }
    std::map<int, QStringList> packets;
    long long audioDuration = 0; // in the audio time base, 1/48000
    for (const QByteArray& line : run("ffmpeg", {"-v", "error", "-i", path, "-c", "copy", "-f", "framemd5", "-"}, kToolWaitMs).split('\n')) {
        if (line.isEmpty() || line[0] == '#')
            continue;
        const QList<QByteArray> f = line.split(',');
        packets[f[0].trimmed().toInt()] << QString::fromLatin1(f.last().trimmed());
        if (f[0].trimmed() == "1" && f.size() == 6)
            audioDuration += f[3].trimmed().toLongLong();
    }
    const QString frames = QString::fromUtf8(run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_packets",
                                                             "-show_entries", "stream=nb_read_packets,r_frame_rate", "-of",
                                                             "csv=p=0", path},
                                                         kToolWaitMs))
                               .trimmed();
    EXPECT_EQ(frames, "25/1,280");

    FileParserAvi parser(MediaLib::widePath(path.toStdWString()));
    auto store = std::make_shared<MediaLib::MetaDataStore>();
    parser.parseMetaData(store);
    ASSERT_EQ(parser.getStatus(), Errors::NoError);
    EXPECT_EQ(store->getClipFrameCount(), 280);
    EXPECT_EQ(parser.parser().chunks_in_stream(0), 280u);
    const MediaLib::ClipFormat& fmt = parser.format();
    EXPECT_EQ(fmt.frameDurationScale, 25);
    EXPECT_EQ(fmt.frameDuration, 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_EQ(packets[0].size(), 280);
    long long last = 0;
    for (int i = 0; i < packets[0].size(); ++i) {
        ClipOffset o;
        parser.getVideoOffset(MediaTimeBase<long long>(i, 25), o, true);
        ASSERT_EQ(o.error, Errors::NoError) << i;
        EXPECT_EQ(md5At(f, o.offsets[0], o.sizes[0]), packets[0][i].toLatin1()) << i;
        last = o.offsets[0];
    }
    EXPECT_GT(last, 1ll << 30) << "the last frames lie in the AVIX segment";
    long long sample = 0;
    for (const QString& hash : packets[1]) {
        ClipOffset o;
        parser.getAudioOffset(MediaTimeBase<long long>(sample, 48000), o);
        ASSERT_EQ(o.error, Errors::NoError) << sample;
        EXPECT_EQ(md5At(f, o.offsets[0], o.sizes[0]), hash.toLatin1()) << sample;
        ASSERT_GT(o.count, 0u);
        sample += o.count;
    }
    EXPECT_EQ(sample, audioDuration);
    EXPECT_EQ(store->getValue<unsigned long long>(L"MediaLib:audioSampleCount", 0), (unsigned long long)sample);
}

} // namespace
