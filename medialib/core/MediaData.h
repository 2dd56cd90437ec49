// One data stream of a media packet: a video frame, a run of audio sample frames, an encoded
// access unit or a block of codec configuration, with its format, time, kind bits, group of
// pictures, error and shared buffers. Copies share buffers, never bytes. The first error wins
// unless forced, and a failed stream drops its buffers. A recursive mutex guards the buffer list,
// the prototype and the error; lockState() holds it across several operations.
#pragma once

#include "MediaBuffer.h"
#include "MediaErrors.h"
#include "MediaFormats.h"
#include "MediaTime.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace MediaLib {

// Holds a data stream's mutex from construction to destruction.
class ExternalLock {
public:
    explicit ExternalLock(std::recursive_mutex& m) : mLock(m) {}

private:
    std::lock_guard<std::recursive_mutex> mLock;
};

class MediaData {
public:
    enum Properties : uint32_t {
        audio = 1,
        video = 2,
        header = 4,
        config = 8,
        notKeyFrame = 16,
    };

    MediaData() = default;
    MediaData(const MediaData& other);
    MediaData& operator=(const MediaData& other);
    ~MediaData() = default;

    std::shared_ptr<ExternalLock> lockState();
    std::shared_ptr<IBuffer> getData(int index);
    std::shared_ptr<IBuffer> front();
    uint64_t getDataCount();
    void setData(std::shared_ptr<IBuffer> buffer);
    void setData(std::shared_ptr<IBuffer> buffer, std::shared_ptr<IBuffer> prototype);
    // The list must not be empty (the prototype is made from its first buffer).
    void setData(const std::vector<std::shared_ptr<IBuffer>>& list);
    void freeData();
    // A new buffer of the kind and source of the data's buffers; empty without a prototype.
    std::shared_ptr<IBuffer> alloc(unsigned int size);

    long long getSampleLength(long long timescale) const;
    MediaTime getEndTime() const;

    // The next unread sample frame of interleaved audio in the first buffer, the frames left
    // and the read offset; null data without a first buffer.
    void getAudioPacketParameters(void*& data, unsigned& remaining, long long& offset);
    void addToAudioPacketOffset(unsigned int frames) { audioPacketOffset += frames; }
    void clearAudioPacketOffset() { audioPacketOffset = 0; }

    bool isFailed();
    Errors::Error getError();
    Errors::Error setError(Errors::Error e, bool force);

    void setProperty(uint32_t bits) { properties |= bits; }
    bool isAudio() const { return properties & audio; }
    bool isVideo() const { return properties & video; }
    bool isImageWithHeader() const { return (properties & (video | header)) == (video | header); }
    bool isConfig() const { return properties & config; }
    bool isFrame() const { return (properties & video) && !(properties & config); }
    bool isIFrame() const { return (properties & video) && !(properties & (config | notKeyFrame)); }

    int32_t GopIndex() const { return int32_t(uint32_t(frameNumber) - uint32_t(gopInfo.start)); }
    bool hasFullGopInfo();

    std::string toString();

    int32_t streamId = -1;
    ClipFormat format;
    uint32_t properties = 0;
    uint32_t audioPacketOffset = 0;
    uint32_t sampleCount = 0;
    int64_t frameNumber = -1;
    GopInfo gopInfo;
    MediaTime time;
    MediaTime decodedTime;
    int64_t sampleLength = 0;

private:
    Errors::Error error = Errors::NoError;
    std::shared_ptr<IBuffer> bufferPrototype;
    std::vector<std::shared_ptr<IBuffer>> buffers;
    mutable std::recursive_mutex mutex;
};

} // namespace MediaLib
