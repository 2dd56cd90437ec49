// A clip: one or more media streams (a movie file, an image sequence, the right eye of a stereo
// recording, companion files such as the sound file beside an image sequence), the choice of the
// main stream, and which stream and channel feed the clip's picture (left and right eye) and each
// of its 16 audio channels. Stream roles live in each stream's "MediaLib:streamRole": 0 ordinary
// (the first with a picture is the main stream), 1 right eye, 2 dedicated audio. The clip opens,
// closes and deletes its streams' files (also on a thread of its own), finds where a frame or an
// audio span lies in each stream, and answers length, frame count, timecodes and the player's
// read-ahead thresholds.
// Locks: streamLock (recursive) guards the stream list, the channel map and every stream call;
// asyncLock the background open. Where both are held streamLock comes first. Clips exist only
// through std::shared_ptr (create, createCopy); a background open holds a reference to its clip.
#pragma once

#include "ClipOffset.h"
#include "MediaErrors.h"
#include "MediaFormats.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "MediaTime.h"
#include "VynCTimeCode.h"

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace MediaLib {

class Clip {
public:
    virtual ~Clip() = default;

    // A clip whose main stream the metadata alone describes (a stereo mode adds the right eye).
    static Errors::Error create(std::shared_ptr<MetaDataStore> metadata, std::shared_ptr<Clip>& clip);
    // A clip of the file at path, the metadata as its starting metadata; companion files join.
    static Errors::Error create(const boost::filesystem::path& path, std::shared_ptr<MetaDataStore> metadata,
                                std::shared_ptr<Clip>& clip);
    static Errors::Error create(const std::wstring& path, std::shared_ptr<MetaDataStore> metadata,
                                std::shared_ptr<Clip>& clip);

    // A clip of copies of the streams' metadata (nothing opened); 1 for a clip without streams.
    virtual Errors::Error createCopy(std::shared_ptr<Clip>& clip) = 0;
    virtual Errors::Error addStream(const std::wstring& path, std::shared_ptr<MetaDataStore> metadata, int& id) = 0;
    virtual Errors::Error addStream(const boost::filesystem::path& path, std::shared_ptr<MetaDataStore> metadata,
                                    int& id, std::shared_ptr<MediaStream> stream) = 0;
    virtual Errors::Error addStream(std::shared_ptr<MetaDataStore> metadata, int& id) = 0;
    virtual int getMainStreamId() = 0;
    // Index 0 (left eye) or 1 (right eye); -1 above, channel then untouched.
    virtual int getMappedVideoStreamId(unsigned index, int* channel = nullptr) = 0;
    // Index 0 to 15; -1 above.
    virtual int getMappedAudioStreamId(unsigned index, int* channel = nullptr) = 0;
    // 1 streams with a picture, 2 with sound, 3 all; 0 for other kinds.
    virtual unsigned getStreamCount(unsigned kind) = 0;
    virtual std::shared_ptr<MediaStream> getStream(int id) = 0;
    virtual std::shared_ptr<MediaStream> getMainStream() = 0;
    // Main stream first, then every other mapped stream once by increasing id; from -1.
    virtual bool getNextStreamId(int current, int& next) = 0;
    virtual void swapStreams() = 0;
    virtual bool isValidStreamId(int id) = 0;
    // Role-0 count, the last role-1 id and the last role-2 id (-1 for none).
    virtual void getStreamRoleInfo(int& mainCount, int& rightEyeId, int& audioId) = 0;
    virtual void setIsDropFrame(bool drop) = 0;
    virtual bool getIsDropFrame() = 0;
    virtual void openFiles() = 0;
    virtual void openFilesAsync() = 0;
    virtual void closeFiles(bool dropParsers) = 0;
    virtual void deleteFiles() = 0;
    virtual void getVideoOffsets(long long frame, ClipOffsetMap& map, bool wholeGroup) = 0;
    virtual void getAudioOffsets(MediaTimeBase<long long> time, ClipOffsetMap& map) = 0;
    virtual bool isOnline() = 0;
    virtual bool isSameClip(const std::shared_ptr<Clip>& other) = 0;
    virtual MediaTimeBase<long long> getLength() = 0;
    virtual long long getFrameCount() = 0;
    virtual void changePath(const std::wstring& folder) = 0;
    virtual Vyn::Util::CTimeCode getInTimeCodeAsTc() = 0;
    virtual Vyn::Util::CTimeCode getOutTimeCodeAsTc() = 0;
    virtual Vyn::Util::CTimeCode getDurationTimeCodeAsTc() = 0;
    virtual unsigned getPlaybackThreshold(bool readAhead) = 0;
    virtual void setInTimeCodeWithTc(const Vyn::Util::CTimeCode& tc) = 0;
    virtual bool referencesSameFiles(const std::shared_ptr<Clip>& other) = 0;
    virtual ClipFormat getFormat() = 0;
    virtual ClipFormat getStreamFormat(int id) = 0;
    virtual bool isAsyncOpenInProgress() = 0;
    virtual bool isOpened() = 0;
};

class ClipImp final : public Clip, public std::enable_shared_from_this<ClipImp> {
public:
    enum StreamSelector { AnyStream = 0, EveryStream = 1, MainStream = 2 };
    struct ChannelMapping {
        int32_t streamId = -1;
        int32_t channel = 0;
    };
    static constexpr unsigned kVideoEntries = 2;
    static constexpr unsigned kAudioEntries = 16;

    ClipImp();
    ~ClipImp() override;

    Errors::Error createCopy(std::shared_ptr<Clip>& clip) override;
    Errors::Error addStream(const std::wstring& path, std::shared_ptr<MetaDataStore> metadata, int& id) override;
    Errors::Error addStream(const boost::filesystem::path& path, std::shared_ptr<MetaDataStore> metadata, int& id,
                            std::shared_ptr<MediaStream> stream) override;
    Errors::Error addStream(std::shared_ptr<MetaDataStore> metadata, int& id) override;
    int getMainStreamId() override;
    int getMappedVideoStreamId(unsigned index, int* channel = nullptr) override;
    int getMappedAudioStreamId(unsigned index, int* channel = nullptr) override;
    unsigned getStreamCount(unsigned kind) override;
    std::shared_ptr<MediaStream> getStream(int id) override;
    std::shared_ptr<MediaStream> getMainStream() override;
    bool getNextStreamId(int current, int& next) override;
    void swapStreams() override;
    bool isValidStreamId(int id) override;
    void getStreamRoleInfo(int& mainCount, int& rightEyeId, int& audioId) override;
    void setIsDropFrame(bool drop) override;
    bool getIsDropFrame() override;
    void openFiles() override;
    void openFilesAsync() override;
    void closeFiles(bool dropParsers) override;
    // Removes only the clip's own media: each stream's movie file, or the files of an image
    // sequence's own numbering (and its sound file) and then its folder when empty; names that
    // are empty, "." or "..", hold a separator or lead outside the clip folder are refused.
    void deleteFiles() override;
    void getVideoOffsets(long long frame, ClipOffsetMap& map, bool wholeGroup) override;
    void getAudioOffsets(MediaTimeBase<long long> time, ClipOffsetMap& map) override;
    bool isOnline() override { return isOnline(AnyStream); }
    bool isOnline(int selector);
    bool isSameClip(const std::shared_ptr<Clip>& other) override;
    MediaTimeBase<long long> getLength() override;
    long long getFrameCount() override;
    void changePath(const std::wstring& folder) override;
    Vyn::Util::CTimeCode getInTimeCodeAsTc() override;
    Vyn::Util::CTimeCode getOutTimeCodeAsTc() override;
    Vyn::Util::CTimeCode getDurationTimeCodeAsTc() override;
    unsigned getPlaybackThreshold(bool readAhead) override;
    void setInTimeCodeWithTc(const Vyn::Util::CTimeCode& tc) override;
    bool referencesSameFiles(const std::shared_ptr<Clip>& other) override;
    ClipFormat getFormat() override;
    ClipFormat getStreamFormat(int id) override;
    bool isAsyncOpenInProgress() override;
    bool isOpened() override;
    // Waits until no open (background or through openFiles) runs.
    virtual void openFilesAsyncWait();

    // Bit 0: in the video map; bit 1: in the audio map.
    bool isStreamMapped(int id, unsigned which);
    // Companion files of the main stream as streams (once per clip); the number processed.
    unsigned addAdditionalStreams();

    // A stream's role: a malformed text reads as 0, with a log line.
    static int roleOf(const MetaDataStore& metadata);

private:
    bool checkStreamFormat(const std::shared_ptr<MediaStream>& stream);
    void updateChannelMappings();
    void updateStreamParenting();
    void openFilesImp();
    void openEnded();
    std::shared_ptr<MediaStream> timingStream();
    bool streamsOpened();

    std::vector<std::shared_ptr<MediaStream>> mStreams;
    std::recursive_mutex mStreamLock;
    std::atomic<bool> mAsyncOpenInProgress{false};
    std::recursive_mutex mAsyncLock;
    std::thread mOpenThread;
    bool mAdditionalStreamsAdded = false;
    ChannelMapping mChannelMap[kVideoEntries + kAudioEntries];
    ChannelMapping* const mVideoMap = mChannelMap;
    ChannelMapping* const mAudioMap = mChannelMap + kVideoEntries;
    // Opens running (background or synchronous), for openFilesAsyncWait.
    std::mutex mOpenDoneLock;
    std::condition_variable mOpenDone;
    unsigned mOpensRunning = 0;
};

} // namespace MediaLib
