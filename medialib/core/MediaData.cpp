/*
 * Stores a packet's shared buffers and hands them out, together with an empty prototype buffer
 * from which alloc makes more of the same kind. setData fills both; freeData and a failing
 * setError empty the list but keep the prototype, so alloc still works afterwards. Audio is read
 * in steps: getAudioPacketParameters gives the position and the frames left, and the caller then
 * advances audioPacketOffset. Buffers, prototype and error are read and changed under the mutex,
 * which is recursive so that methods can call each other under lockState.
 */
#include "MediaData.h"

#include <locale>
#include <sstream>

namespace MediaLib {

MediaData::MediaData(const MediaData& other) { *this = other; }

MediaData& MediaData::operator=(const MediaData& other)
{
    if (this == &other)
        return *this;
    std::vector<std::shared_ptr<IBuffer>> theirBuffers;
    std::shared_ptr<IBuffer> theirPrototype;
    Errors::Error theirError;
    {
        // The other side's lock is released before this one's is taken, so two threads assigning a
        // to b and b to a cannot deadlock.
        std::lock_guard<std::recursive_mutex> g(other.mutex);
        theirBuffers = other.buffers;
        theirPrototype = other.bufferPrototype;
        theirError = other.error;
    }
    streamId = other.streamId;
    format = other.format;
    properties = other.properties;
    audioPacketOffset = other.audioPacketOffset;
    sampleCount = other.sampleCount;
    frameNumber = other.frameNumber;
    gopInfo = other.gopInfo;
    time = other.time;
    decodedTime = other.decodedTime;
    sampleLength = other.sampleLength;
    std::lock_guard<std::recursive_mutex> g(mutex);
    error = theirError;
    // The old buffers leave through the locals, which are destroyed after the lock is released.
    buffers.swap(theirBuffers);
    bufferPrototype.swap(theirPrototype);
    return *this;
}

// The last copy must be dropped on the thread that called this, since a recursive mutex is
// unlocked by its owner, and before this object ends.
std::shared_ptr<ExternalLock> MediaData::lockState() { return std::make_shared<ExternalLock>(mutex); }

std::shared_ptr<IBuffer> MediaData::getData(int index)
{
    std::lock_guard<std::recursive_mutex> g(mutex);
    if (index < 0 || size_t(index) >= buffers.size())
        return nullptr;
    return buffers[size_t(index)];
}

std::shared_ptr<IBuffer> MediaData::front() { return getData(0); }

uint64_t MediaData::getDataCount()
{
    std::lock_guard<std::recursive_mutex> g(mutex);
    return buffers.size();
}

void MediaData::setData(std::shared_ptr<IBuffer> buffer)
{
    // Made before the buffer is moved away. A null buffer gives no prototype but still counts as
    // one entry.
    std::shared_ptr<IBuffer> prototype = buffer ? buffer->create(0) : nullptr;
    setData(std::move(buffer), std::move(prototype));
}

void MediaData::setData(std::shared_ptr<IBuffer> buffer, std::shared_ptr<IBuffer> prototype)
{
    std::lock_guard<std::recursive_mutex> g(mutex);
    buffers.assign(1, std::move(buffer));
    bufferPrototype = std::move(prototype);
}

void MediaData::setData(const std::vector<std::shared_ptr<IBuffer>>& list)
{
    std::shared_ptr<IBuffer> prototype = !list.empty() && list.front() ? list.front()->create(0) : nullptr;
    std::lock_guard<std::recursive_mutex> g(mutex);
    buffers = list;
    bufferPrototype = std::move(prototype);
}

void MediaData::freeData()
{
    std::lock_guard<std::recursive_mutex> g(mutex);
    buffers.clear();
}

std::shared_ptr<IBuffer> MediaData::alloc(unsigned int size)
{
    std::shared_ptr<IBuffer> prototype;
    {
        std::lock_guard<std::recursive_mutex> g(mutex);
        prototype = bufferPrototype;
    }
    // Created outside the lock, so a slow allocation holds up nobody.
    return prototype ? prototype->create(size) : nullptr;
}

long long MediaData::getSampleLength(long long timescale) const
{
    if (sampleLength == 0 || time.timescale == 0)
        return 0;
    // A length of 1024 at 48000 becomes 90000 * 1024 / 48000 = 1920 at 90000; fractions are cut
    // off.
    return static_cast<long long>(double(timescale) * double(sampleLength) / double(time.timescale));
}

MediaTime MediaData::getEndTime() const { return MediaTime(time.value + sampleLength, time.timescale); }

void MediaData::getAudioPacketParameters(void*& data, unsigned& remaining, long long& offset)
{
    uint32_t bytes = AudioFormat::bytesPerSample(format.audio.type);
    std::shared_ptr<IBuffer> first = front();
    // With 2 bytes per sample, 2 channels and 100 frames read, this skips 400 bytes.
    uint32_t skip = bytes * audioPacketOffset * format.audio.channels;
    data = first && first->data ? first->data + skip : nullptr;
    // Unsigned, so the offset must not pass sampleCount. The data pointer owns nothing and lasts
    // only as long as the buffer.
    remaining = sampleCount - audioPacketOffset;
    offset = audioPacketOffset;
}

bool MediaData::isFailed()
{
    std::lock_guard<std::recursive_mutex> g(mutex);
    return error != Errors::NoError;
}

Errors::Error MediaData::getError()
{
    std::lock_guard<std::recursive_mutex> g(mutex);
    return error;
}

Errors::Error MediaData::setError(Errors::Error e, bool force)
{
    // Declared before the lock so that the buffers are freed after it is released.
    std::vector<std::shared_ptr<IBuffer>> dropped;
    std::lock_guard<std::recursive_mutex> g(mutex);
    if (e != Errors::NoError)
        dropped.swap(buffers);
    // A later error still drops the buffers and is returned, but the stored one stays. Forcing
    // NoError clears it.
    if (error == Errors::NoError || force)
        error = e;
    return e;
}

bool MediaData::hasFullGopInfo()
{
    std::lock_guard<std::recursive_mutex> g(mutex);
    return gopInfo.start != -1 && int64_t(buffers.size()) == gopInfo.size && gopInfo.times.size() == buffers.size();
}

std::string MediaData::toString()
{
    std::ostringstream s;
    // The classic locale keeps digit grouping out of the numbers.
    s.imbue(std::locale::classic());
    s << "MD{SId:" << streamId << ",err:" << getError() << "," << format.toString() << gopInfo.toString()
      << ",t:" << time.value << "/" << time.timescale << ",slen:" << sampleLength << ",dtcnt:"
      << gopInfo.times.size() << ",bufcnt:" << getDataCount() << ",iframe:" << (isIFrame() ? 1 : 0) << "}";
    return s.str();
}

} // namespace MediaLib
