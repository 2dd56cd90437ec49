// Stand-ins for the capture path: driver packets and frames with their own bytes and reference
// counts (a global live count that returns to zero when every reference is given back), a
// buffer pool over malloc, and a delegate that answers the stream handlers' questions from plain
// fields and records what they ask of it.
#pragma once

#include "CaptureDeviceHandlerDelegate.h"
#include "MediaBuffer.h"
#include "NodeTestSupport.h"
#include "PlexaAPI.h"
#include "PlexaEncoderHandler.h"
#include "VynStreamingAPI.h"
#include "VynStreamingHandler.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace capturetest {

using namespace MediaLib;

// Provides counted fake packets, a buffer pool and a delegate for running the capture handlers
// without a device. Each Fake adds itself to this counter when built and takes itself off when its
// last reference goes, so a test can compare the count before and after to find a leaked or
// doubled release. The packet classes put their bytes and times behind the driver interfaces.
// FakeDelegate supplies the format and sink nodes and records the starts, stops and errors the
// handlers report.
inline std::atomic<long>& liveFakes()
{
    // A static local of an inline function is one object for the whole program, so sources that
    // include this header share the count.
    static std::atomic<long> n{0};
    return n;
}

template <typename Interface>
class Fake : public Interface {
public:
    Fake() { ++liveFakes(); }
    ULONG AddRef() override { return ULONG(++mRefs); }
    // The count is kept in a local because the object, mRefs included, is gone after the delete.
    ULONG Release() override
    {
        const long n = --mRefs;
        if (n == 0)
            delete this;
        return ULONG(n);
    }
    // Follows the COM rules: a null out pointer is refused, the result is cleared before the
    // lookup, and a successful answer carries a new reference that the caller must release.
    HRESULT QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (void* p = answer(iid)) {
            *out = p;
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    long refs() const { return mRefs; }

protected:
    // Virtual because Release deletes through this base, and the derived packet's byte vectors
    // must be freed too.
    virtual ~Fake() { --liveFakes(); }
    // Knows no interface by default, so QueryInterface fails with E_NOINTERFACE unless a derived
    // class overrides this.
    virtual void* answer(REFIID) { return nullptr; }

private:
    std::atomic<long> mRefs{1};
};

// Owns the creator's reference.
template <typename T>
struct Ref {
    T* p = nullptr;
    // Takes over the reference a new fake starts with and adds none. Wrapping a borrowed pointer
    // would release it once too often.
    explicit Ref(T* q = nullptr) : p(q) {}
    // A copy adds a reference of its own, which its destructor gives back; null is allowed in
    // both.
    Ref(const Ref& o) : p(o.p) { if (p) p->AddRef(); }
    Ref& operator=(const Ref&) = delete;
    ~Ref() { if (p) p->Release(); }
    T* operator->() const { return p; }
    T* get() const { return p; }
};

class FakeNal final : public Fake<IVynStreamingH264NALPacket> {
public:
    // time in 1/720000 s
    FakeNal(std::vector<uint8_t> bytes, uint64_t time) : mTime(time)
    {
        const uint32_t n = uint32_t(bytes.size());
        // Stores the length as four big-endian bytes ahead of the payload, so both byte getters
        // can serve one buffer. Five payload bytes give the prefix 00 00 00 05.
        mPrefixed = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        mPrefixed.insert(mPrefixed.end(), bytes.begin(), bytes.end());
    }
    long GetPayloadSize() override { return long(mPrefixed.size() - 4); }
    // An empty unit gives a null pointer but still S_OK. With failRead set the pointer is written
    // as well, and only the result reports the failure.
    HRESULT GetBytesNoPrefix(void** b) override
    {
        *b = mPrefixed.size() > 4 ? mPrefixed.data() + 4 : nullptr;
        return failRead ? E_FAIL : S_OK;
    }
    HRESULT GetBytesWithSizePrefix(void** b) override
    {
        *b = mPrefixed.data();
        return failRead ? E_FAIL : S_OK;
    }
    // Converts from 1/720000 s to the caller's scale and drops the fraction. A time of 24024 at
    // scale 30000 gives 1001.
    HRESULT GetDisplayTime(uint64_t scale, uint64_t* t) override
    {
        *t = uint64_t(double(mTime) * double(scale) / 720000.0);
        return S_OK;
    }
    bool failRead = false;

private:
    std::vector<uint8_t> mPrefixed;
    uint64_t mTime;
};

class FakeAudio final : public Fake<IVynStreamingAudioPacket> {
public:
    FakeAudio(std::vector<uint8_t> bytes, uint64_t time) : mBytes(std::move(bytes)), mTime(time) {}
    long GetPayloadSize() override { return long(mBytes.size()); }
    // Empty audio also succeeds, with a null pointer and a payload size of 0.
    HRESULT GetBytes(void** b) override
    {
        *b = mBytes.empty() ? nullptr : mBytes.data();
        return S_OK;
    }
    HRESULT GetPlayTime(uint64_t scale, uint64_t* t) override
    {
        *t = uint64_t(double(mTime) * double(scale) / 720000.0);
        return S_OK;
    }

private:
    std::vector<uint8_t> mBytes;
    uint64_t mTime;
};

// An ADTS frame of n payload bytes (7-byte header without CRC).
inline std::vector<uint8_t> adts(size_t payload = 8)
{
    // The frame length counts the header and is spread over three bytes. For 8 payload bytes it is
    // 15, which gives 0x80, 0x01 and 0xFF.
    const size_t len = payload + 7;
    std::vector<uint8_t> b{0xFF, 0xF1, 0x4C, uint8_t(0x80 | ((len >> 11) & 3)), uint8_t(len >> 3),
                           uint8_t(((len & 7) << 5) | 0x1F), 0xFC};
    // Extends the seven header bytes to the full length with filler, so payload 0 leaves just the
    // header.
    b.resize(len, 0x21);
    return b;
}

class FakeH265 final : public Fake<IPlexaH265NALPacket> {
public:
    // time in units of 1/120000 s
    FakeH265(std::vector<uint8_t> bytes, int64_t time, uint32_t packetType = 0)
        : mBytes(std::move(bytes)), mTime(time), mPacketType(packetType)
    {
    }
    HRESULT GetBytes(void** b) override { return GetBytesNoPrefix(b); }
    long GetSize() override { return long(mBytes.size()); }
    // Integer arithmetic that drops the remainder: 4004 at scale 30000 gives 1001. The duration is
    // reported as 0.
    HRESULT GetStreamTime(PlexaTimeValue* t, PlexaTimeValue* d, PlexaTimeScale s) override
    {
        *t = mTime * s / 120000;
        *d = 0;
        return S_OK;
    }
    PlexaPixelFormat GetPixelFormat() override { return PlexaPixelFormat(fourCC("hev1")); }
    HRESULT GetTimecode(uint32_t, IPlexaTimecode**) override { return E_FAIL; }
    uint32_t GetPacketType() override { return mPacketType; }
    HRESULT GetUnitType(uint8_t* t) override
    {
        // The unit type is the six bits below the top bit of the first byte, so 0x26 gives 19. An
        // empty packet has no such byte and fails, as does failType.
        if (failType || mBytes.empty())
            return E_FAIL;
        *t = uint8_t((mBytes[0] >> 1) & 0x3F);
        return S_OK;
    }
    // Fails on an empty packet, unlike FakeNal, which returns S_OK with a null pointer.
    HRESULT GetBytesNoPrefix(void** b) override
    {
        *b = mBytes.empty() ? nullptr : mBytes.data();
        return mBytes.empty() ? E_FAIL : S_OK;
    }
    long GetPayloadSize() override { return long(mBytes.size()); }
    HRESULT GetPacketTime(PlexaTimeValue* t, PlexaTimeScale s) override
    {
        *t = mTime * s / 120000;
        return S_OK;
    }
    bool failType = false;

protected:
    // The cast to the interface comes before the conversion to void*, since the caller will use
    // the raw pointer as that interface. The three accepted ids get the same pointer.
    void* answer(REFIID iid) override
    {
        if (PlexaIsIUnknown(iid) || PlexaIIDEquals(iid, IID_IPlexaH265NALPacket)
            || PlexaIIDEquals(iid, IID_IPlexaEncoderVideoPacket))
            return static_cast<IPlexaH265NALPacket*>(this);
        return nullptr;
    }

private:
    std::vector<uint8_t> mBytes;
    int64_t mTime;
    uint32_t mPacketType;
};

// An H.265 unit of a type: two-byte header, then a byte whose top bit is the first-slice flag.
inline std::vector<uint8_t> hevcUnit(unsigned type, bool firstSlice = true, size_t extra = 4)
{
    // The type is shifted one bit up, where GetUnitType looks for it: type 19 is stored as 0x26.
    std::vector<uint8_t> b{uint8_t(type << 1), 0x01, uint8_t(firstSlice ? 0x80 : 0x00)};
    // The size is 3 + extra, so the default unit has 7 bytes.
    b.resize(3 + extra, 0x55);
    return b;
}

// Times are sample counts at 48000 per second. Sample 1024 at scale 1000 gives 21, with the
// fraction dropped.
class FakeEncoderAudio final : public Fake<IPlexaEncoderAudioPacket> {
public:
    FakeEncoderAudio(std::vector<uint8_t> bytes, int64_t sampleTime) : mBytes(std::move(bytes)), mTime(sampleTime) {}
    HRESULT GetBytes(void** b) override
    {
        *b = mBytes.data();
        return S_OK;
    }
    long GetSize() override { return long(mBytes.size()); }
    HRESULT GetPacketTime(PlexaTimeValue* t, PlexaTimeScale s) override
    {
        *t = mTime * s / 48000;
        return S_OK;
    }
    uint32_t GetCodec() override { return plexaAudioFormatPCM; }

private:
    std::vector<uint8_t> mBytes;
    int64_t mTime;
};

class MallocPool final : public BufferPool {
public:
    std::shared_ptr<IBuffer> alloc(unsigned int size) override
    {
        // Lets a test switch allocation failure on and off between calls.
        if (failAlloc)
            return nullptr;
        return MallocBuffer::alloc(size);
    }
    void runGC() override {}
    // Block allocation always yields null; only alloc gives out memory.
    void* block_alloc(unsigned int) override { return nullptr; }
    void block_dealloc(unsigned int, void*) override {}
    bool failAlloc = false;
};

class FakeDelegate final : public CaptureDeviceHandlerDelegate {
public:
    // Starts with a complete H.264 and AAC format at 30000/1001 frames a second. The fields are
    // public, so a test can change them before the handler asks.
    FakeDelegate()
    {
        format.container = ClipFormat::MP4;
        format.frameDuration = 1001;
        format.frameDurationScale = 30000;
        format.image.type = ImageFormat::H264;
        format.image.width = 1280;
        format.image.height = 720;
        format.image.fieldOrder = 1;
        format.audio.type = AudioFormat::AAC;
        format.audio.channels = 2;
        format.audio.sampleRate = 48000;
        recorder = std::make_shared<mediatest::SinkNode>();
        decoder = std::make_shared<mediatest::SinkNode>();
    }
    const ClipFormat& getActiveFormat() override { return format; }
    // Generation and stream id are constants, so a test can expect exactly 7 and 3 wherever they
    // are passed on.
    unsigned getGeneration() override { return 7; }
    // Counts up before returning, so the first id is 1 and no two calls get the same one until the
    // counter wraps.
    unsigned getScheduleId() override { return ++schedule; }
    int getCurrentStreamId() override { return 3; }
    bool isHardwareReady() override { return true; }
    bool isActive() override { return active; }
    bool isCaptureInProgressWriting() override { return writing; }
    bool isCaptureInProgress() override { return inProgress; }
    // Sets writing but not inProgress, which a test has to set itself.
    Errors::Error handleStartCapture() override
    {
        ++starts;
        writing = true;
        return 0;
    }
    // Keeps the reason for each stop in call order. It clears inProgress and leaves writing as it
    // was.
    Errors::Error handleStopCapture(Errors::Error e) override
    {
        stops.push_back(e);
        inProgress = false;
        return 0;
    }
    void handleStreamError(Errors::Error e) override { streamErrors.push_back(e); }
    // Gives the handler the delegate's own sink nodes, so a test can look at what arrived through
    // recorder and decoder. Both overloads share these nodes and the nodeInits counter.
    Errors::Error initStreamNodes(PlexaEncoderHandler* h) override
    {
        ++nodeInits;
        h->recorderNode = recorder;
        h->decoderNode = decoder;
        h->streamFormat = format;
        return 0;
    }
    Errors::Error initStreamNodes(VynStreamingHandler* h) override
    {
        ++nodeInits;
        h->recorderNode = recorder;
        h->decoderNode = decoder;
        h->streamFormat = format;
        return 0;
    }

    ClipFormat format;
    bool active = true, writing = false, inProgress = false;
    unsigned schedule = 0;
    int starts = 0, nodeInits = 0;
    std::vector<Errors::Error> stops, streamErrors;
    std::shared_ptr<mediatest::SinkNode> recorder, decoder;
};

} // namespace capturetest
