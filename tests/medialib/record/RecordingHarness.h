// The recording road under test: a synthetic source that stands in for the capture node (a
// master hub; messages 22, 28, 23 and 24 as the capture node posts them, DiskFull and WriteFailed
// answered with a StopRecord as it would), deterministic media (frame number over moving bars in
// pooled buffers, a 1 kHz sine at -20 dBFS per channel in packets of alternating 29.97 fps
// lengths on a second thread, a timecode from a set start), stale packets of the generations
// around the recording, a file writer for container 102 with fault switches around the real
// movie writer, and ffprobe/ffmpeg run with argument lists. Waits have deadlines; nothing sleeps.
#pragma once

#include "FileWriter.h"
#include "FileWriterMov.h"
#include "MediaBuffer.h"
#include "MediaClip.h"
#include "MediaMetaData.h"
#include "MediaNode.h"
#include "MediaStream.h"
#include "MediaTestSupport.h"
#include "MediaTimeLine.h"
#include "OutsideTool.h"
#include "SimMediaGenerator.h"
#include "VynCTimeCode.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rectest {

using namespace MediaLib;
using namespace MediaLib::Messaging;
using mediatest::kDeadline;

constexpr uint32_t kFcc2vuy = 0x32767579; // '2vuy'

struct Tool {
    int exitCode = -1; // -1 unless it exited
    QByteArray out;
    std::string err;
    std::string why; // the command line, how it ended and its error output's tail; empty on exit 0
};

inline Tool runTool(const QString& program, const QStringList& args, int timeoutMs = 60000)
{
    const outsidetool::Result r = outsidetool::run(program, args, outsidetool::within(timeoutMs));
    return {r.exitCode, r.out, r.err.toStdString(), r.why};
}

inline bool haveTool(const char* name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// What one probe of a written file shows.
struct Probe {
    bool ok = false;
    std::string error;
    QJsonObject video, audio;
    double duration = 0;
    std::string timecode;
};

inline Probe probe(const std::string& path)
{
    Probe p;
    Tool t = runTool("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                                 "stream=codec_type,codec_name,codec_tag_string,pix_fmt,width,height,r_frame_rate,nb_read_frames,duration,"
                                 "sample_rate,channels:stream_tags=timecode:format=duration",
                                 "-of", "json", QString::fromStdString(path)});
    if (t.exitCode != 0) {
        p.error = t.why;
        return p;
    }
    QJsonObject root = QJsonDocument::fromJson(t.out).object();
    for (const QJsonValue& v : root.value("streams").toArray()) {
        QJsonObject s = v.toObject();
        QString type = s.value("codec_type").toString();
        if (type == "video" && p.video.isEmpty())
            p.video = s;
        else if (type == "audio" && p.audio.isEmpty())
            p.audio = s;
        QString tc = s.value("tags").toObject().value("timecode").toString();
        if (!tc.isEmpty() && p.timecode.empty())
            p.timecode = tc.toStdString();
    }
    p.duration = root.value("format").toObject().value("duration").toString().toDouble();
    p.ok = true;
    return p;
}

// SHA-256 (hex) of a stream of the file decoded to raw bytes, through sha256sum over ffmpeg's output.
inline std::string decodedSha256(const std::string& path, const QStringList& mapAndFormat, const std::string& scratch)
{
    QStringList args{"-v", "error", "-y", "-i", QString::fromStdString(path)};
    args << mapAndFormat << QString::fromStdString(scratch);
    Tool t = runTool("ffmpeg", args);
    if (t.exitCode != 0)
        return t.why;
    // A digest that was not printed fails the test (two failed reads must not compare equal).
    const QByteArray digest = outsidetool::sum("sha256sum", QString::fromStdString(scratch));
    return digest.isEmpty() ? "<no digest of " + scratch + ">" : digest.toStdString();
}

inline QByteArray decodedBytes(const std::string& path, const QStringList& mapAndFormat)
{
    QStringList args{"-v", "error", "-i", QString::fromStdString(path)};
    args << mapAndFormat << "-";
    Tool t = runTool("ffmpeg", args);
    if (t.exitCode != 0)
        ADD_FAILURE() << t.why;
    return t.exitCode == 0 ? t.out : QByteArray();
}

// Peak levels in dB per channel and overall, as ffmpeg's astats reports them.
inline std::vector<double> astatsPeaks(const std::string& path)
{
    Tool t = runTool("ffmpeg", {"-v", "info", "-nostats", "-i", QString::fromStdString(path), "-map", "0:a", "-af",
                                "astats", "-f", "null", "-"});
    std::vector<double> peaks;
    size_t at = 0;
    const std::string key = "Peak level dB: ";
    while ((at = t.err.find(key, at)) != std::string::npos) {
        at += key.size();
        peaks.push_back(std::atof(t.err.c_str() + at));
    }
    return peaks;
}

// A file writer for container 102 around the real movie writer, with switches to fail the
// creation, fail a write with 31 from the nth write on, and count what it was given.
struct FaultSwitches {
    std::atomic<bool> failCreate{false};
    std::atomic<int> failWriteAt{-1};   // 0-based write index from which writes fail with 31
    std::atomic<int> writes{0};
    std::atomic<int> audioWrites{0};
    std::atomic<bool> failClose{false};
};

class FaultWriter : public FileWriter {
public:
    FaultWriter(const ClipFormat& format, std::shared_ptr<FileWriter> inner, std::shared_ptr<FaultSwitches> sw)
        : FileWriter(format), mInner(std::move(inner)), mSwitches(std::move(sw))
    {
    }
    Errors::Error writePacket(MediaData& data) override
    {
        int n = mSwitches->writes++;
        if (data.isAudio())
            ++mSwitches->audioWrites;
        int at = mSwitches->failWriteAt.load();
        if (at >= 0 && n >= at)
            return Errors::FileWriteFailed;
        return mInner->writePacket(data);
    }
    std::vector<ImageFormat> getImageFormats() override { return mInner->getImageFormats(); }

    // Installs the maker for 102; the real makers come back with the destructor.
    struct Install {
        explicit Install(std::shared_ptr<FaultSwitches> sw)
        {
            FileWriter::registerWriter(ClipFormat::MOV, [sw](const ClipFormat& f, std::shared_ptr<BufferPool> pool,
                                                             std::shared_ptr<FileWriter>& out) -> Errors::Error {
                if (sw->failCreate)
                    return Errors::Unsupported;
                std::shared_ptr<FileWriter> inner;
                if (Errors::Error e = FileWriterMov::create(f, inner, pool))
                    return e;
                out = std::make_shared<FaultWriter>(f, inner, sw);
                return Errors::NoError;
            });
        }
        ~Install() { FileWriterMov::registerWriters(); }
    };

protected:
    Errors::Error onOpen() override
    {
        Errors::Error e = mInner->open(mStream);
        mOpened = e == Errors::NoError;
        return e;
    }
    Errors::Error onClose() override
    {
        mOpened = false;
        Errors::Error e = mInner->close();
        return mSwitches->failClose ? Errors::FileAccess : e;
    }
    bool isOpened() override { return mOpened; }

private:
    std::shared_ptr<FileWriter> mInner;
    std::shared_ptr<FaultSwitches> mSwitches;
    bool mOpened = false;
};

// Free space the writers see while it lives.
struct FreeSpace {
    explicit FreeSpace(std::shared_ptr<std::atomic<uint64_t>> bytes)
    {
        FileWriter::setVolumeQuery([bytes](const std::string&, uint64_t& available) {
            available = bytes->load();
            return 0;
        });
    }
    ~FreeSpace() { FileWriter::setVolumeQuery(nullptr); }
};

struct SourceSetup {
    uint32_t width = 320;
    uint32_t height = 240;
    int64_t frameDuration = 1001;
    int64_t frameScale = 30000;
    uint32_t audioType = AudioFormat::pcm24bit;
    uint32_t channels = 2;
    uint32_t sampleRate = 48000;
    double toneHz = 1000.0;
    double toneDb = -20.0;
    Vyn::Util::CTimeCode start = Vyn::Util::CTimeCode::FromNumbers(Vyn::Util::tcf29_97DF, 1, 0, 0, 0);
};

// One recording's worth of what the source sent, as the file should hold it.
struct Sent {
    QByteArray video;   // every recorded frame, in order
    QByteArray audio;   // every recorded sample frame, in order
    uint32_t frames = 0;
    uint64_t sampleFrames = 0;
};

class SyntheticSource : public MediaNode {
public:
    explicit SyntheticSource(SourceSetup setup) : MediaNode(3), mSetup(setup) {}

    bool isHubMaster() override { return true; }
    bool checkStatus(Status) override { return true; }
    void newPacket(std::shared_ptr<MediaPacket> packet) override
    {
        ++mSent;
        MediaNode::newPacket(std::move(packet));
    }
    uint64_t sentPackets() const { return mSent.load(); }

    bool processMessage(MessagePtr message) override
    {
        if (message && (message->type == MessageType::DiskFull || message->type == MessageType::WriteFailed)
            && mAnswerFaults) {
            // As the capture node: stop with the matching error, on the reporting thread.
            Errors::Error e = message->type == MessageType::DiskFull ? Errors::DiskFull : Errors::FileWriteFailed;
            uint32_t g = newGeneration();
            postMessage(StopRecordMessage::create(g, e));
            std::lock_guard<std::mutex> l(mLock);
            mStoppedWith = e;
        }
        {
            std::lock_guard<std::mutex> g(mLock);
            mMessages.push_back(message);
        }
        mSignal.notify_all();
        return false;
    }

    ClipFormat format() const
    {
        ClipFormat f;
        f.container = ClipFormat::MOV;
        f.frameDuration = mSetup.frameDuration;
        f.frameDurationScale = mSetup.frameScale;
        f.image.type = ImageFormat::YUV8Bit;
        f.image.width = mSetup.width;
        f.image.height = mSetup.height;
        f.image.fieldOrder = 1;
        f.audio.type = mSetup.audioType;
        f.audio.channels = mSetup.channels;
        f.audio.sampleRate = mSetup.sampleRate;
        return f;
    }

    // A clip to record into folder/name.mov with the source's format and in timecode.
    std::shared_ptr<Clip> makeClip(const std::string& folder, const std::wstring& name = L"take") const
    {
        auto store = std::make_shared<MetaDataStore>();
        store->setFormat(format());
        store->setValue<std::wstring>(L"MediaLib:clipPath", pathWide(folder));
        store->setValue<std::wstring>(L"MediaLib:clipName", name);
        store->setValue<unsigned>(L"MediaLib:videoContainer", ClipFormat::MOV);
        store->setInTimeCodeWithTc(mSetup.start);
        std::shared_ptr<Clip> clip;
        Clip::create(store, clip);
        return clip;
    }

    void timelineChanged()
    {
        postMessage(TimeLineChangedMessage::create(TimeLine::create(format())));
    }
    uint32_t newGeneration()
    {
        auto m = std::make_shared<NewGenerationMessage>(0u, false);
        postMessage(m);
        return m->param1;
    }
    Errors::Error startRecord(uint32_t id, const std::shared_ptr<Clip>& clip)
    {
        auto m = std::make_shared<StartRecordMessage>(id, clip, Errors::Error(Errors::GeneralFailure));
        postMessage(m);
        return m->param3;
    }
    void stopRecord(uint32_t stopId, Errors::Error e) { postMessage(StopRecordMessage::create(stopId, e)); }

    // Frame i of the sequence as the source draws it, 2vuy bytes.
    QByteArray frameBytes(uint64_t i) const
    {
        QByteArray b(int(mSetup.width * 2 * mSetup.height), 0);
        simmedia::drawFrame(b.data(), size_t(b.size()), kFcc2vuy, mSetup.width, mSetup.height, mSetup.width * 2, i);
        return b;
    }
    // Sample frames from position start on, little-endian as the audio type stores them.
    QByteArray audioBytes(uint64_t start, uint32_t frames) const
    {
        const uint32_t bps = AudioFormat::bytesPerSample(mSetup.audioType);
        QByteArray b(int(frames * mSetup.channels * bps), 0);
        const double amp = std::pow(10.0, mSetup.toneDb / 20.0);
        uint8_t* o = reinterpret_cast<uint8_t*>(b.data());
        for (uint32_t f = 0; f < frames; ++f) {
            double v = amp * std::sin(2 * M_PI * mSetup.toneHz * double(start + f) / mSetup.sampleRate);
            int64_t full = bps == 2 ? 32767 : bps == 3 ? 8388607 : 2147483647;
            int64_t s = std::llround(v * double(full));
            for (uint32_t c = 0; c < mSetup.channels; ++c)
                for (uint32_t k = 0; k < bps; ++k)
                    *o++ = uint8_t(uint64_t(s) >> (8 * k));
        }
        return b;
    }
    // 29.97 fps audio: 1602 1601 1602 1601 1602 per five frames at 48 kHz.
    static uint32_t audioFramesOf(uint64_t i) { return (i % 5) % 2 == 0 ? 1602 : 1601; }

    std::shared_ptr<MediaPacket> videoPacket(uint32_t generation, uint64_t i, int streamId) const
    {
        MediaPacket::MetaData meta;
        meta.timeCode = mSetup.start;
        meta.timeCode.Add(Vyn::Util::CTimeCode::FromFrame(mSetup.start.format, (long long)i), false);
        auto p = MediaPacket::create(generation, uint32_t(i), MediaData::video, meta);
        MediaData& d = p->insertDataStream(streamId, MediaTime((long long)i * mSetup.frameDuration, mSetup.frameScale));
        d.format = format();
        d.setProperty(MediaData::video);
        d.frameNumber = (long long)i;
        d.sampleLength = mSetup.frameDuration;
        QByteArray bytes = frameBytes(i);
        std::shared_ptr<IBuffer> b = getHubBufferPool()->alloc(unsigned(bytes.size()));
        std::memcpy(b->data, bytes.constData(), size_t(bytes.size()));
        d.setData(b);
        return p;
    }
    std::shared_ptr<MediaPacket> audioPacket(uint32_t generation, uint64_t start, uint32_t frames, int streamId,
                                             uint32_t index) const
    {
        auto p = MediaPacket::create(generation, index, MediaData::audio, MediaPacket::MetaData());
        MediaData& d = p->insertDataStream(streamId, MediaTime((long long)start, mSetup.sampleRate));
        d.format = format();
        d.setProperty(MediaData::audio);
        d.sampleCount = frames;
        d.sampleLength = frames;
        QByteArray bytes = audioBytes(start, frames);
        std::shared_ptr<IBuffer> b = getHubBufferPool()->alloc(unsigned(bytes.size()));
        std::memcpy(b->data, bytes.constData(), size_t(bytes.size()));
        d.setData(b);
        return p;
    }
    std::shared_ptr<MediaPacket> emptyVideo(uint32_t generation) const
    {
        return MediaPacket::create(generation, 0, MediaData::video, MediaPacket::MetaData());
    }
    std::shared_ptr<MediaPacket> emptyAudio(uint32_t generation) const
    {
        return MediaPacket::create(generation, 0, MediaData::audio, MediaPacket::MetaData());
    }

    // Sends frames [from, to) of the recording generation with their audio, the audio on a
    // second thread, with stale packets of other generations mixed in; adds what should be in
    // the file to sent.
    void sendRange(uint32_t generation, uint64_t from, uint64_t to, int streamId, Sent& sent,
                   uint32_t staleGeneration)
    {
        uint64_t startSample = 0;
        for (uint64_t i = 0; i < from; ++i)
            startSample += audioFramesOf(i);
        std::thread audio([&, startSample] {
            uint64_t s = startSample;
            for (uint64_t i = from; i < to; ++i) {
                uint32_t n = audioFramesOf(i);
                newPacket(audioPacket(generation, s, n, streamId, uint32_t(i)));
                if (i % 10 == 3)
                    newPacket(audioPacket(staleGeneration, s, n, streamId, uint32_t(i)));
                s += n;
            }
        });
        for (uint64_t i = from; i < to; ++i) {
            newPacket(videoPacket(generation, i, streamId));
            if (i % 10 == 7)
                newPacket(videoPacket(staleGeneration, i + 1000, streamId));
        }
        audio.join();
        for (uint64_t i = from; i < to; ++i) {
            sent.video += frameBytes(i);
            uint32_t n = audioFramesOf(i);
            sent.audio += audioBytes(startSample, n);
            startSample += n;
            sent.sampleFrames += n;
        }
        sent.frames += uint32_t(to - from);
    }

    size_t count(MessageType type) const
    {
        std::lock_guard<std::mutex> g(mLock);
        size_t n = 0;
        for (const MessagePtr& m : mMessages)
            n += m && m->type == type;
        return n;
    }
    bool waitFor(MessageType type, size_t n = 1, std::chrono::milliseconds deadline = kDeadline) const
    {
        std::unique_lock<std::mutex> g(mLock);
        return mSignal.wait_for(g, deadline, [&] {
            size_t c = 0;
            for (const MessagePtr& m : mMessages)
                c += m && m->type == type;
            return c >= n;
        });
    }
    template <typename Form>
    std::vector<Form*> all(MessageType type) const
    {
        std::lock_guard<std::mutex> g(mLock);
        std::vector<Form*> out;
        for (const MessagePtr& m : mMessages)
            if (m && m->type == type)
                out.push_back(static_cast<Form*>(m.get()));
        return out;
    }
    std::vector<MessageType> types() const
    {
        std::lock_guard<std::mutex> g(mLock);
        std::vector<MessageType> out;
        for (const MessagePtr& m : mMessages)
            out.push_back(m->type);
        return out;
    }
    void answerFaults(bool on) { mAnswerFaults = on; }
    Errors::Error stoppedWith() const
    {
        std::lock_guard<std::mutex> g(mLock);
        return mStoppedWith;
    }

private:
    SourceSetup mSetup;
    mutable std::mutex mLock;
    mutable std::condition_variable mSignal;
    std::vector<MessagePtr> mMessages;
    std::atomic<bool> mAnswerFaults{true};
    std::atomic<uint64_t> mSent{0};
    Errors::Error mStoppedWith = Errors::NoError;
};

inline std::string sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

} // namespace rectest
