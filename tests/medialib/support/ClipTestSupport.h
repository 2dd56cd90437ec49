// Test support for streams, clips and timelines: a container parser whose answers a test sets
// (format, frame count, companion files, GOP size, parse status), registered for one extension
// while the fixture lives, counting its parses and able to hold a parse until released; clip
// metadata built from a clip format; and empty media files to parse.
#pragma once

#include "FileParser.h"
#include "MediaBuffer.h"
#include "MediaMetaData.h"
#include "MediaTestSupport.h"

#include <boost/filesystem.hpp>

#include <atomic>
#include <cstring>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cliptest {

using MediaLib::ClipFormat;
using MediaLib::ClipOffset;
using MediaLib::FileParser;
using MediaLib::MediaTimeBase;
using MediaLib::MetaDataStore;
namespace Errors = MediaLib::Errors;
namespace fs = boost::filesystem;

// Lets a test decide what a media parser reports, with no real media in the files. A test fills a
// FakeSpec and stores it in a FakeCatalogue under a file name; FakeParsers registers a factory for
// one extension, and the FakeParser it makes reads its spec from that catalogue, once when
// constructed and again at each metadata parse. Test and parsers share the catalogue, whose
// methods take its mutex, so a test can hold a parse on another thread and release it later. The
// free functions at the end build formats, metadata and files independently of the parsers.
struct FakeSpec {
    ClipFormat format;
    long long frames = 0;
    unsigned gopSamples = 1;
    Errors::Error parseStatus = Errors::NoError;
    uint32_t flags = FileParser::KeepFileOpen;
    std::vector<fs::path> companions;
    std::string h264Record; // answered for H.264 when not empty
};

// The members are public: code that touches fallback or codecQueries directly must take lock
// itself while parsers may run on other threads.
struct FakeCatalogue {
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, FakeSpec> byName; // by file name
    FakeSpec fallback;
    int parses = 0;
    int codecQueries = 0;
    bool holding = false;
    int held = 0;

    // Looks up the file name alone, so clips of the same name in different folders share a spec.
    // Returns a copy, which stays valid when set replaces the entry.
    FakeSpec spec(const fs::path& p)
    {
        std::lock_guard<std::mutex> g(lock);
        auto it = byName.find(p.filename().string());
        return it == byName.end() ? fallback : it->second;
    }
    // Replaces an earlier spec of that name. A parser that already exists picks the new one up at
    // its next metadata parse.
    void set(const std::string& name, const FakeSpec& s)
    {
        std::lock_guard<std::mutex> g(lock);
        byName[name] = s;
    }
    int parseCount()
    {
        std::lock_guard<std::mutex> g(lock);
        return parses;
    }
    // Parses from now on wait in the parser until release.
    void hold()
    {
        std::lock_guard<std::mutex> g(lock);
        holding = true;
    }
    // held is never reduced, so n counts since the catalogue was made: after one held parse and a
    // release, waiting for a second one takes waitHeld(2).
    bool waitHeld(int n)
    {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, mediatest::kDeadline, [&] { return held >= n; });
    }
    void release()
    {
        std::lock_guard<std::mutex> g(lock);
        holding = false;
        changed.notify_all();
    }
    // Counts the parse before waiting, so parseCount already includes a parse that is being held.
    void parsed()
    {
        std::unique_lock<std::mutex> g(lock);
        ++parses;
        if (holding) {
            ++held;
            changed.notify_all();
            // The wait gives up the mutex, so the test can still call the other methods. At the
            // deadline the parse simply goes on.
            changed.wait_for(g, mediatest::kDeadline, [&] { return !holding; });
        }
    }
};

class FakeParser : public FileParser {
public:
    // mSpec is read through mCatalogue, because the parameter is empty after the move; mCatalogue
    // must therefore stay declared before mSpec.
    FakeParser(const fs::path& path, std::shared_ptr<FakeCatalogue> catalogue)
        : FileParser(path), mCatalogue(std::move(catalogue)), mSpec(mCatalogue->spec(path))
    {
        mFlags = mSpec.flags;
    }

    void getVideoOffset(MediaTimeBase<long long> time, ClipOffset& o, bool) override
    {
        const ClipFormat& f = mSpec.format;
        // Whole division finds the frame: 2002 units at scale 30000 with a duration of 1001 give
        // frame 2, placed at byte 8192. A zero duration counts as frame 0.
        const long long frame = f.frameDuration ? time.in(f.frameDurationScale) / f.frameDuration : 0;
        // With the default of 0 frames every request ends here.
        if (frame < 0 || frame >= mSpec.frames) {
            o.error = Errors::BeyondEnd;
            return;
        }
        o.push_back(frame * 4096, 4096, time);
        o.count = 1;
        o.requestedSample = frame;
        o.firstSample = frame;
        o.sampleCount = mSpec.gopSamples;
        o.error = Errors::NoError;
    }
    // Has no end check: any time gets one entry, placed at the unscaled time value.
    void getAudioOffset(MediaTimeBase<long long> time, ClipOffset& o) override
    {
        o.push_back(time.value, 1920, time);
        o.count = 1;
        o.error = Errors::NoError;
    }
    bool getCodecParameters(MediaLib::ImageFormat::Formats type, MediaLib::GenericCodecDescriptor& out) override
    {
        {
            // Counted before the type is checked, so refused queries count too.
            std::lock_guard<std::mutex> g(mCatalogue->lock);
            ++mCatalogue->codecQueries;
        }
        if (type != MediaLib::ImageFormat::H264 || mSpec.h264Record.empty())
            return false;
        auto b = MediaLib::MallocBuffer::alloc(unsigned(mSpec.h264Record.size()));
        std::memcpy(b->data, mSpec.h264Record.data(), mSpec.h264Record.size());
        out.kind = 0;
        out.data = b;
        return true;
    }
    // Reports only companions that exist on disk at the time of the call.
    void findAdditionalFiles(std::vector<fs::path>& files) override
    {
        for (const auto& p : mSpec.companions)
            if (fs::exists(p))
                files.push_back(p);
    }

protected:
    void parseMetaDataImp(std::shared_ptr<MetaDataStore> store) override
    {
        // May block here while the catalogue holds parses. The spec is read afterwards, so one set
        // during the hold is the one that applies.
        mCatalogue->parsed();
        mSpec = mCatalogue->spec(mPath);
        mFormat = mSpec.format;
        if (mFormat.container == ClipFormat::NoContainer && store)
            mFormat.container = store->getVideoContainer(); // as a real parser names its own
        if (store) {
            store->setValue<long long>(L"MediaLib:clipFrameCount", mSpec.frames);
            // For example 50 frames at 48000 Hz give 96000 samples.
            if (mFormat.audio.sampleRate)
                store->setValue<unsigned long long>(L"MediaLib:audioSampleCount",
                                                    (unsigned long long)mSpec.frames * mFormat.audio.sampleRate / 25);
        }
        // A failing status does not stop the values above from being stored.
        mStatus = mSpec.parseStatus;
    }

private:
    std::shared_ptr<FakeCatalogue> mCatalogue;
    FakeSpec mSpec;
};

// Registers FakeParser for one extension while it lives.
class FakeParsers {
public:
    explicit FakeParsers(const std::wstring& extension) : mExtension(extension)
    {
        // The factory captures the catalogue and not this object, so parsers that outlive the
        // fixture keep a valid one.
        auto c = catalogue;
        FileParser::registerParser(extension, [c](const fs::path& p, std::shared_ptr<FileParser>& out) {
            out = std::make_shared<FakeParser>(p, c);
            return Errors::NoError;
        });
    }
    ~FakeParsers()
    {
        // Frees held parses first, so that none has to wait out its deadline.
        catalogue->release();
        FileParser::registerParser(mExtension, nullptr);
    }

    std::shared_ptr<FakeCatalogue> catalogue = std::make_shared<FakeCatalogue>();

private:
    std::wstring mExtension;
};

inline ClipFormat videoFormat(uint32_t width, uint32_t height, int64_t duration = 1001, int64_t scale = 30000,
                              uint32_t fieldOrder = 1,
                              MediaLib::ImageFormat::Formats type = MediaLib::ImageFormat::YUV8Bit)
{
    ClipFormat f;
    f.image.type = type;
    f.image.width = width;
    f.image.height = height;
    f.image.fieldOrder = fieldOrder;
    f.frameDuration = duration;
    f.frameDurationScale = scale;
    return f;
}

inline ClipFormat audioFormat(uint32_t rate, uint32_t channels = 2, int64_t duration = 1001, int64_t scale = 30000)
{
    ClipFormat f;
    f.audio.type = MediaLib::AudioFormat::pcm16bit;
    f.audio.sampleRate = rate;
    f.audio.channels = channels;
    f.frameDuration = duration;
    f.frameDurationScale = scale;
    return f;
}

inline std::shared_ptr<MetaDataStore> metadataFor(const ClipFormat& f, const std::wstring& name = L"clip",
                                                  long long frames = 0, int role = -1)
{
    auto m = std::make_shared<MetaDataStore>();
    m->setFormat(f);
    m->setValue<std::wstring>(L"MediaLib:clipName", name);
    m->setValue<long long>(L"MediaLib:clipFrameCount", frames);
    // A negative role leaves the key unset, whereas 0 is stored as a role.
    if (role >= 0)
        m->setValue<unsigned>(L"MediaLib:streamRole", unsigned(role));
    return m;
}

inline void touch(const fs::path& p, size_t bytes = 0)
{
    // Empties a file that already exists; the folder must be there beforehand.
    std::ofstream out(p.string(), std::ios::binary);
    out << std::string(bytes, 'x');
}

} // namespace cliptest
