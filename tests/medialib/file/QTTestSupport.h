// QuickTime reader tests: ffmpeg-made movies (made once per process into a temporary folder),
// the outside tools run with deadlines, and a small builder of atoms for hand-made broken
// movies.
#pragma once

#include "OutsideTool.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <ostream>
#include <initializer_list>
#include <string>
#include <vector>

namespace qttest {

// What ffmpeg or ffprobe wrote out; a run that failed fails the test.
inline QByteArray run(const QString& program, const QStringList& args)
{
    return outsidetool::output(program, args, outsidetool::within(180000));
}

struct Movie {
    const char* name; // file name, with extension
    QStringList args; // ffmpeg arguments between the inputs and the output
    QStringList inputs;
};

// The movies the tests read; each is made at first use.
inline const std::vector<Movie>& movies()
{
    static const std::vector<Movie> m = {
        {"prores_hq.mov",
         {"-c:v", "prores_ks", "-profile:v", "3", "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace",
          "bt709", "-c:a", "pcm_s16be"},
         {"testsrc2=size=1280x720:rate=25:duration=0.6", "sine=r=48000:d=0.6"}},
        {"x264_bf2.mp4",
         {"-c:v", "libx264", "-bf", "2", "-g", "12", "-x264-params", "open-gop=1", "-c:a", "aac"},
         {"testsrc2=size=320x240:rate=25:duration=2", "sine=r=48000:d=2"}},
        {"x264_tc.mov",
         {"-c:v", "libx264", "-bf", "2", "-g", "15", "-c:a", "pcm_s16le", "-timecode", "01:00:00:00"},
         {"testsrc2=size=320x240:rate=30000/1001:duration=1.5", "sine=r=48000:d=1.5"}},
        {"x265_hvc1.mp4",
         {"-c:v", "libx265", "-tag:v", "hvc1", "-x265-params", "bframes=2:keyint=10:log-level=error", "-color_primaries",
          "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc"},
         {"testsrc2=size=1280x720:rate=25:duration=1"}},
        {"v210_tt.mov",
         {"-c:v", "v210", "-field_order", "tt", "-c:a", "pcm_s24be"},
         {"testsrc2=size=720x576:rate=25:duration=0.3", "sine=r=48000:d=0.3"}},
        {"mjpeg_in24.mov",
         {"-c:v", "mjpeg", "-c:a", "pcm_s24le", "-ac", "2"},
         {"testsrc2=size=320x240:rate=24000/1001:duration=0.5", "sine=r=48000:d=0.5"}},
        {"prores_lpcm.mov",
         {"-c:v", "prores_ks", "-profile:v", "2", "-c:a", "pcm_s16le", "-ac", "4"},
         {"testsrc2=size=320x240:rate=50:duration=0.4", "sine=r=48000:d=0.4"}},
    };
    return m;
}

inline void PrintTo(const Movie& m, std::ostream* os) { *os << m.name; }

// A movie's path, or why it could not be made.
struct Made {
    QString path;
    std::string why;
    explicit operator bool() const { return !path.isEmpty(); }
};

struct Source {
    std::string name;
    std::function<Made()> make; // made at first use
};

inline void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

inline std::string testName(const std::string& name)
{
    std::string n = name;
    for (char& c : n)
        if (!isalnum(uint8_t(c)))
            c = '_';
    return n;
}

inline QTemporaryDir& folder()
{
    static QTemporaryDir d;
    return d;
}

// The movie, made with ffmpeg when it is not there yet.
inline Made moviePath(const Movie& m)
{
    const QString path = folder().filePath(m.name);
    if (QFile::exists(path))
        return {path, {}};
    QStringList args{"-v", "error", "-y"};
    for (const QString& in : m.inputs)
        args << "-f" << "lavfi" << "-i" << in;
    args << m.args << path;
    const outsidetool::Result r = outsidetool::run("ffmpeg", args, outsidetool::within(180000));
    if (!r)
        return {QString(), r.why};
    return {path, {}};
}

inline std::vector<Source> ffmpegSources()
{
    std::vector<Source> out;
    for (const Movie& m : movies())
        out.push_back({m.name, [&m] { return moviePath(m); }});
    return out;
}

inline QByteArray md5(const QByteArray& b) { return QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex(); }

inline QByteArray readAt(QFile& f, long long offset, long long size)
{
    if (!f.seek(offset))
        return QByteArray();
    return f.read(size);
}

// Packet hashes of one stream ("0:v", "0:a") as ffmpeg copies them.
inline QList<QByteArray> framemd5(const QString& path, const char* map)
{
    QList<QByteArray> out;
    for (const QByteArray& line : run("ffmpeg", {"-v", "error", "-i", path, "-map", map, "-c", "copy", "-f", "framemd5", "-"})
                                      .split('\n')) {
        if (line.isEmpty() || line[0] == '#')
            continue;
        out << line.split(',').last().trimmed();
    }
    return out;
}

// One md5 over every packet of the stream, in order.
inline QByteArray streamMd5(const QString& path, const char* map)
{
    const QByteArray out = run("ffmpeg", {"-v", "error", "-i", path, "-map", map, "-c", "copy", "-f", "md5", "-"}).trimmed();
    return out.startsWith("MD5=") ? out.mid(4) : out;
}

// Lines of "-show_entries" output of one stream in csv without prefix.
inline QList<QByteArray> probe(const QString& path, const char* stream, const QString& entries, bool packets = false)
{
    QStringList args{"-v", "error", "-select_streams", stream, "-show_entries", entries, "-of", "csv=p=0"};
    if (!packets)
        args << "-count_packets";
    args << path;
    QList<QByteArray> lines = run("ffprobe", args).split('\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

// Big-endian atom bytes.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
    Bytes& u64(uint64_t v) { return u32(uint32_t(v >> 32)).u32(uint32_t(v)); }
    Bytes& fcc(const char* c) { return u8(uint8_t(c[0])).u8(uint8_t(c[1])).u8(uint8_t(c[2])).u8(uint8_t(c[3])); }
    Bytes& zeros(size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Bytes& add(const Bytes& o)
    {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
};

inline Bytes atom(const char* type, const Bytes& payload)
{
    Bytes a;
    a.u32(uint32_t(8 + payload.b.size())).fcc(type).add(payload);
    return a;
}
inline Bytes atom(const char* type, std::initializer_list<Bytes> children)
{
    Bytes p;
    for (const Bytes& c : children)
        p.add(c);
    return atom(type, p);
}

inline bool writeFile(const QString& path, const std::vector<uint8_t>& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

} // namespace qttest
