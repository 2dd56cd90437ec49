// The simulated capture-card driver. Every call is logged by "Interface::Method" and can be made
// to fail through the control table; notifications come on the library's notification thread.
// The card delivers generated frames and audio on its input, and libx265's H.265 with PCM audio
// on its encoder input (SimHevcEncoding.h). Outside the tests, IXOR_SIM_CAPTURE_CARDS
// ("Name:Hi50,Hi59;Other:Hp50") adds cards of 320x240 modes at load, and a feeder delivers their
// frames on a clock at the enabled mode's rate while their inputs are enabled, so the program can be
// run against them. With IXOR_SIM_CAPTURE_FIFO naming a FIFO (made when missing), the lines
// "unplug NAME" and "plug NAME" written to it unplug such a card and plug it back, as the same
// card (its persistent id, made from its name, kept: in every run a card listed has the same);
// "stall NAME MS" holds the card's frames for MS milliseconds, as a host that takes none.
#include "SimDeckControl.h"
#include "SimDriverControl.h"
#include "SimDriverState.h"
#include "SimHevcEncoding.h"
#include "SimMediaGenerator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace simdriver;

namespace {

// The first character lands in the top byte, so "prog" gives 0x70726F67. The reference to an array
// of five accepts only literals of four characters and their terminator, and the cast to uint8_t
// keeps a character above 0x7F from spreading its sign over the other bytes.
constexpr uint32_t fourCC(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8)
           | uint32_t(uint8_t(c[3]));
}

// One frame lasts duration / scale seconds, so 1001 and 30000 mean 29.97 frames a second. A code
// of 0 marks a spec that names no mode, which the inputs use for "video not enabled". hasName
// tells a mode without a name from one whose name is empty.
struct ModeSpec {
    uint32_t code = 0;
    bool hasName = false;
    std::string name;
    long width = 0;
    long height = 0;
    int64_t duration = 0;
    int64_t scale = 0;
    uint32_t fieldDominance = 0;
    uint32_t flags = 0;
};

class SimCard;
class SimInput;
class SimEncoderInput;
class SimOutput;
class SimDeck;
class SimDiscovery;

// The driver's shared state: the cards by id, the lock that guards them and the API version the
// driver reports. The device map owns one reference of each card in it. With versionPresent false
// the version question is refused instead of answered.
struct Store : DeviceStore<SimCard, SimDiscovery> {
    int64_t version = 0x0B050100;
    bool versionPresent = true;
};

// Made at the first call and not deleted, so the lock and the map are there whichever static
// object asks first, and no destructor takes them away while a thread still uses them at exit.
Store& store()
{
    static Store* s = new Store;
    return *s;
}

// Everything a test sets and everything the program schedules is kept here and not in the
// interface objects. Those are made anew by each query, so one can be released and queried again
// without losing state. They hold a reference to the card while the card points back at them
// without one; a reference both ways would keep both alive for good.
class SimCard final : public Object<IPlexa> {
public:
    SimCard(int id, const char* name, const char* model) : Object("IPlexa", IID_IPlexa), id(id)
    {
        hasName = name != nullptr;
        hasModel = model != nullptr;
        if (name)
            this->name = name;
        if (model)
            this->model = model;
    }

    HRESULT GetModelName(CFStringRef* out) override { return text(out, "IPlexa::GetModelName", hasModel, model); }
    HRESULT GetDisplayName(CFStringRef* out) override { return text(out, "IPlexa::GetDisplayName", hasName, name); }

    // Guarded by the store's lock.
    const int id;
    bool hasName, hasModel;
    std::string name, model;
    uint32_t interfaces = simCardDefault;
    std::map<uint32_t, int64_t> intAttributes;
    std::map<uint32_t, bool> flagAttributes;
    std::map<uint32_t, int64_t> status;
    std::map<uint32_t, bool> configFlags;
    // Index 0 is the input side and index 1 the output side, here and in support. The same mode
    // code may stand in both lists with different values.
    std::vector<ModeSpec> modes[2];
    // Keyed by mode code and pixel format. A pair that was not set counts as unsupported, so
    // listing a mode is not enough to have it accepted.
    std::map<std::pair<uint32_t, uint32_t>, bool> support[2];
    std::map<uint32_t, double> frameMetadata;
    // Empty until a test sets the bytes or the first encoder delivery puts the hvcC box here.
    // esdsReported is the size told to the program and need not match the bytes held.
    std::vector<uint8_t> esds;
    uint32_t esdsReported = 0;
    std::map<uint32_t, int64_t> configInts;
    uint32_t deckError = 0;
    // Deck transport: GetCurrentState's mode and flags; the timecode runs on the clock from
    // deckTcFrame on at the rate the deck was opened with.
    uint32_t deckMode = 0x76747263; // 'vtrc'
    uint32_t deckFlags = 1;
    uint32_t deckTcStart = 0;
    bool deckTcRunning = false;
    // The clock's frame count at the moment the timecode was set; the running timecode is
    // deckTcStart plus the frames counted since then.
    int64_t deckTcFrame = 0;
    int64_t deckScale = 25, deckDuration = 1;
    // The output's schedule log and stop handling.
    struct LoggedFrame {
        int64_t time, duration, scale;
        std::vector<uint8_t> bytes;
    };
    struct LoggedAudio {
        int64_t time, scale;
        uint32_t frames, channels;
        std::vector<uint8_t> bytes;
    };
    std::vector<LoggedFrame> frameLog;
    std::vector<LoggedAudio> audioLog;
    uint32_t audioChannels = 16;
    uint32_t audioTake = 0; // sample frames one ScheduleAudioSamples call takes at most; 0 all
    bool confirmStops = true;
    bool timedStopPending = false;
    int64_t timedStop = 0, timedStopScale = 0;
    // The side objects last handed out (not referenced; each clears itself when it goes).
    SimInput* input = nullptr;
    SimEncoderInput* encoder = nullptr;
    // Each query for the encoder interface makes another object, so several can be alive at once.
    // encoder names the newest, while media delivery looks through this set for the one that is
    // enabled.
    std::set<SimEncoderInput*> encoders; // every live encoder input of the card
    SimOutput* output = nullptr;
    SimDeck* deck = nullptr;
    // Profiles: the peer group (0 none) and the installed callback (one reference).
    int profileGroup = 0;
    IPlexaProfileCallback* profileCallback = nullptr;
    // The switcher face.
    bool removed = false;
    uint8_t registers[256] = {};
    int images = 0;
    uint32_t lastAddress = 0, lastLength = 0;
    uint8_t lastEeprom = 0;
    uint32_t programStep = 50, programPercent = 0;
    bool programSuccess = true;

protected:
    // Runs when the last reference goes. No interface object can be left by then, since each holds
    // a reference to the card, so only the profile callback's own reference remains to be given
    // back.
    ~SimCard() override
    {
        if (profileCallback)
            profileCallback->Release();
    }
    HRESULT queryOther(REFIID iid, LPVOID* out) override;

private:
    HRESULT text(CFStringRef* out, const char* call, bool has, const std::string& value)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The result was cleared first, so a call that is made to fail leaves a null text and not
        // whatever the caller's variable held.
        if (failCall(call))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        *out = has ? copyText(value) : nullptr; // a card without a name answers success and no text
        return S_OK;
    }
};

// Holds a reference to its card.
template <typename Interface>
class CardPart : public Object<Interface> {
public:
    CardPart(const char* name, const CFUUIDBytes& iid, SimCard* card) : Object<Interface>(name, iid), mCard(card)
    {
        mCard->AddRef();
    }

protected:
    // A base destructor runs after those of the derived classes, so the destructors of SimInput,
    // SimEncoderInput, SimOutput and SimDeck can still use mCard to clear the card's pointer to
    // them.
    ~CardPart() override { mCard->Release(); }
    SimCard* mCard;
};

// Reads the card's own maps, so a value changed through the control table is seen at once by
// attribute objects the program already holds. The float and string questions have no store behind
// them: they are logged and refused.
class SimAttributes final : public CardPart<IPlexaAttributes> {
public:
    explicit SimAttributes(SimCard* c) : CardPart("IPlexaAttributes", IID_IPlexaAttributes, c) {}
    HRESULT GetFlag(PlexaCode id, bool* value) override
    {
        return getStored("IPlexaAttributes::GetFlag", store().lock, mCard->flagAttributes, id, value);
    }
    HRESULT GetInt(PlexaCode id, int64_t* value) override
    {
        return getStored("IPlexaAttributes::GetInt", store().lock, mCard->intAttributes, id, value);
    }
    HRESULT GetFloat(PlexaCode, double*) override
    {
        logCall("IPlexaAttributes::GetFloat");
        return E_INVALIDARG;
    }
    HRESULT GetString(PlexaCode, CFStringRef* value) override
    {
        logCall("IPlexaAttributes::GetString");
        if (value)
            *value = nullptr;
        return E_INVALIDARG;
    }
};

class SimStatus final : public CardPart<IPlexaStatus> {
public:
    explicit SimStatus(SimCard* c) : CardPart("IPlexaStatus", IID_IPlexaStatus, c) {}
    HRESULT GetFlag(PlexaCode, bool*) override
    {
        logCall("IPlexaStatus::GetFlag");
        return E_INVALIDARG;
    }
    HRESULT GetInt(PlexaCode id, int64_t* value) override
    {
        return getStored("IPlexaStatus::GetInt", store().lock, mCard->status, id, value);
    }
};

// Accepts any id and value without a check and keeps them on the card. The whole numbers share one
// map with SimEncoderConfiguration, so an id set through one interface is read back through the
// other, and ctlConfigInt sees both.
class SimConfiguration final : public CardPart<IPlexaConfiguration> {
public:
    explicit SimConfiguration(SimCard* c) : CardPart("IPlexaConfiguration", IID_IPlexaConfiguration, c) {}
    HRESULT SetFlag(PlexaCode id, bool value) override
    {
        if (failCall("IPlexaConfiguration::SetFlag"))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        mCard->configFlags[id] = value;
        return S_OK;
    }
    HRESULT GetFlag(PlexaCode id, bool* value) override
    {
        return getStored("IPlexaConfiguration::GetFlag", store().lock, mCard->configFlags, id, value);
    }
    HRESULT SetInt(PlexaCode id, int64_t value) override
    {
        if (failCall("IPlexaConfiguration::SetInt"))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        mCard->configInts[id] = value;
        return S_OK;
    }
    HRESULT GetInt(PlexaCode id, int64_t* value) override
    {
        return getStored("IPlexaConfiguration::GetInt", store().lock, mCard->configInts, id, value);
    }
};

// Works on a copy of the spec, so the object stays valid after the card has gone and does not
// change when further modes are added.
class SimDisplayMode final : public Object<IPlexaDisplayMode> {
public:
    explicit SimDisplayMode(const ModeSpec& m) : Object("IPlexaDisplayMode", IID_IPlexaDisplayMode), mMode(m) {}
    PlexaDisplayMode GetDisplayMode() override { return mMode.code; }
    long GetWidth() override { return mMode.width; }
    long GetHeight() override { return mMode.height; }
    HRESULT GetFrameRate(PlexaTimeValue* duration, PlexaTimeScale* scale) override
    {
        // The pointers are tested first, so a call with a null pointer does not use up a failure
        // that a test has set for this method.
        if (!duration || !scale || failCall("IPlexaDisplayMode::GetFrameRate"))
            return E_FAIL;
        *duration = mMode.duration;
        *scale = mMode.scale;
        return S_OK;
    }
    PlexaFieldDominance GetFieldDominance() override { return mMode.fieldDominance; }
    HRESULT GetName(CFStringRef* name) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        if (failCall("IPlexaDisplayMode::GetName"))
            return E_FAIL;
        *name = mMode.hasName ? copyText(mMode.name) : nullptr;
        return S_OK;
    }
    uint32_t GetFlags() override { return mMode.flags; }

private:
    ModeSpec mMode;
};

class SimDisplayModeIterator final : public Object<IPlexaDisplayModeIterator> {
public:
    // Takes its own copy of the mode list; modes added to the card later appear in the next
    // iterator and not in this one.
    explicit SimDisplayModeIterator(std::vector<ModeSpec> modes)
        : Object("IPlexaDisplayModeIterator", IID_IPlexaDisplayModeIterator), mModes(std::move(modes))
    {
    }
    HRESULT Next(IPlexaDisplayMode** mode) override
    {
        if (!mode)
            return E_POINTER;
        *mode = nullptr;
        // A failure made here leaves mNext alone, so the next call still gives the mode that was
        // due. The end of the list is S_FALSE, which counts as success in HRESULT terms, so a
        // caller has to compare with S_OK.
        if (failCall("IPlexaDisplayModeIterator::Next"))
            return E_FAIL;
        if (mNext >= mModes.size())
            return S_FALSE;
        *mode = new SimDisplayMode(mModes[mNext++]);
        return S_OK;
    }

private:
    std::vector<ModeSpec> mModes;
    size_t mNext = 0;
};

HRESULT result(const char* call) { return failCall(call) ? E_FAIL : S_OK; }

// A captured frame in a block of the installed allocator; the block goes back when the frame goes.
class SimFrameMetadata final : public Object<IPlexaVideoFrameMetadataExtensions> {
public:
    explicit SimFrameMetadata(std::map<uint32_t, double> items)
        : Object("IPlexaVideoFrameMetadataExtensions", IID_IPlexaVideoFrameMetadataExtensions), mItems(std::move(items))
    {
    }
    // Items are stored as doubles whichever way they are read, so the whole-number reading drops
    // the fraction: 2.9 is read as 2. An item that was not set is refused instead of read as zero,
    // which lets the program tell the two apart.
    HRESULT GetInt(PlexaFrameMetadataID id, int64_t* value) override
    {
        auto it = mItems.find(id);
        if (!value || it == mItems.end())
            return E_INVALIDARG;
        *value = int64_t(it->second);
        return S_OK;
    }
    HRESULT GetFloat(PlexaFrameMetadataID id, double* value) override
    {
        auto it = mItems.find(id);
        if (!value || it == mItems.end())
            return E_INVALIDARG;
        *value = it->second;
        return S_OK;
    }
    HRESULT GetFlag(PlexaFrameMetadataID, bool*) override { return E_INVALIDARG; }
    HRESULT GetString(PlexaFrameMetadataID, CFStringRef*) override { return E_INVALIDARG; }
    HRESULT GetBytes(PlexaFrameMetadataID, void*, uint32_t*) override { return E_INVALIDARG; }

private:
    std::map<uint32_t, double> mItems;
};

class SimInputFrame final : public Object<IPlexaVideoInputFrame> {
public:
    // Takes over a block the caller has already got from the allocator, and references the
    // allocator so that it outlives the block. Every frame made must therefore be released, or the
    // allocator's block stays out.
    SimInputFrame(IPlexaMemoryAllocator* allocator, void* block, long rowBytes, long height,
                  std::map<uint32_t, double> metadata)
        : Object("IPlexaVideoInputFrame", IID_IPlexaVideoInputFrame), mAllocator(allocator), mBlock(block),
          mRowBytes(rowBytes), mHeight(height), mMetadata(std::move(metadata))
    {
        mAllocator->AddRef();
    }
    long GetWidth() override { return mRowBytes / 4; }
    long GetHeight() override { return mHeight; }
    long GetRowBytes() override { return mRowBytes; }
    PlexaPixelFormat GetPixelFormat() override { return plexaPixelFormat10BitYUV; }
    uint32_t GetFlags() override { return 0; }
    HRESULT GetBytes(void** buffer) override
    {
        if (!buffer)
            return E_POINTER;
        *buffer = mBlock;
        return S_OK;
    }
    HRESULT GetTimecode(uint32_t, IPlexaTimecode** tc) override
    {
        if (tc)
            *tc = nullptr;
        return S_FALSE;
    }
    HRESULT GetAncillaryData(IPlexaVideoFrameAncillary** a) override
    {
        if (a)
            *a = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetStreamTime(PlexaTimeValue* t, PlexaTimeValue* d, PlexaTimeScale) override
    {
        if (t)
            *t = 0;
        if (d)
            *d = 0;
        return S_OK;
    }

protected:
    ~SimInputFrame() override
    {
        // The block goes back before the allocator's reference is dropped, as that reference may
        // be the last one.
        mAllocator->ReleaseBuffer(mBlock);
        mAllocator->Release();
    }
    HRESULT queryOther(REFIID iid, LPVOID* out) override
    {
        // A frame without metadata refuses the interface, so the program sees the difference
        // between no metadata and metadata lacking an item. The object handed out has its own copy
        // of the items and may outlive the frame.
        if (!PlexaIIDEquals(iid, IID_IPlexaVideoFrameMetadataExtensions) || mMetadata.empty())
            return E_NOINTERFACE;
        *out = static_cast<IPlexaVideoFrameMetadataExtensions*>(new SimFrameMetadata(mMetadata));
        return S_OK;
    }

private:
    IPlexaMemoryAllocator* mAllocator;
    void* mBlock;
    long mRowBytes, mHeight;
    std::map<uint32_t, double> mMetadata;
};

class SimTimecode final : public Object<IPlexaTimecode> {
public:
    explicit SimTimecode(uint32_t bcd) : Object("IPlexaTimecode", IID_IPlexaTimecode), mBcd(bcd) {}
    uint32_t GetBCD() override { return mBcd; }
    HRESULT GetComponents(uint8_t* h, uint8_t* m, uint8_t* s, uint8_t* f) override
    {
        // Each byte holds two decimal digits, the tens in the high four bits: 0x30 gives 3 * 10 +
        // 0 = 30. The bytes are hours, minutes, seconds and frames from the top, so 0x10203015 is
        // 10:20:30:15.
        auto dec = [](uint32_t b) { return uint8_t((b >> 4) * 10 + (b & 15)); };
        if (h)
            *h = dec((mBcd >> 24) & 0xFF);
        if (m)
            *m = dec((mBcd >> 16) & 0xFF);
        if (s)
            *s = dec((mBcd >> 8) & 0xFF);
        if (f)
            *f = dec(mBcd & 0xFF);
        return S_OK;
    }
    uint32_t GetFlags() override { return 0; }

private:
    uint32_t mBcd;
};

// A captured frame of the media delivery: its bytes in an allocator block (or its own), its
// stream time, timecode and, in a 3D mode, a right-eye frame (one reference).
class SimMediaFrame final : public Object<IPlexaVideoInputFrame> {
public:
    // With an allocator the picture lives in block and own is empty; without one block is null and
    // own holds the picture. bytes() picks between them, and the destructor gives back only a
    // block.
    SimMediaFrame(IPlexaMemoryAllocator* allocator, void* block, std::vector<uint8_t> own, long width, long height,
                  long rowBytes, PlexaPixelFormat pf, int64_t time, int64_t duration, int64_t scale)
        : Object("IPlexaVideoInputFrame", IID_IPlexaVideoInputFrame), mAllocator(allocator), mBlock(block),
          mOwn(std::move(own)), mWidth(width), mHeight(height), mRowBytes(rowBytes), mPixelFormat(pf), mTime(time),
          mDuration(duration), mScale(scale)
    {
        if (mAllocator)
            mAllocator->AddRef();
    }
    void setTimecode(uint32_t source, uint32_t bcd)
    {
        mTcSource = source;
        mTcBcd = bcd;
    }
    // Takes over the caller's reference to the right-eye frame, which the destructor releases. The
    // caller must not release it as well.
    void setRightEye(SimMediaFrame* right) { mRight = right; }
    uint8_t* bytes() { return mBlock ? static_cast<uint8_t*>(mBlock) : mOwn.data(); }

    long GetWidth() override { return mWidth; }
    long GetHeight() override { return mHeight; }
    long GetRowBytes() override { return mRowBytes; }
    PlexaPixelFormat GetPixelFormat() override { return mPixelFormat; }
    uint32_t GetFlags() override { return 0; }
    HRESULT GetBytes(void** buffer) override
    {
        if (!buffer)
            return E_POINTER;
        *buffer = bytes();
        return S_OK;
    }
    HRESULT GetTimecode(uint32_t source, IPlexaTimecode** tc) override
    {
        if (!tc)
            return E_POINTER;
        *tc = nullptr;
        // A source of 0 means the frame carries no timecode. A question about another source than
        // the one set answers S_FALSE with a null object, like a frame without timecode.
        if (!mTcSource || source != mTcSource)
            return S_FALSE;
        *tc = new SimTimecode(mTcBcd);
        return S_OK;
    }
    HRESULT GetAncillaryData(IPlexaVideoFrameAncillary** a) override
    {
        if (a)
            *a = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetStreamTime(PlexaTimeValue* t, PlexaTimeValue* d, PlexaTimeScale scale) override
    {
        // Multiplied before it is divided, and cut to a whole number: a time of 2002 at scale
        // 30000, asked for at 48000, is 2002 * 48000 / 30000 = 3203. A frame without a scale
        // answers 0 instead of dividing by it.
        if (t)
            *t = mScale ? mTime * scale / mScale : 0;
        if (d)
            *d = mScale ? mDuration * scale / mScale : 0;
        return S_OK;
    }

protected:
    ~SimMediaFrame() override
    {
        if (mRight)
            mRight->Release();
        if (mAllocator) {
            if (mBlock)
                mAllocator->ReleaseBuffer(mBlock);
            mAllocator->Release();
        }
    }
    HRESULT queryOther(REFIID iid, LPVOID* out) override;

private:
    IPlexaMemoryAllocator* mAllocator;
    void* mBlock;
    std::vector<uint8_t> mOwn;
    long mWidth, mHeight, mRowBytes;
    PlexaPixelFormat mPixelFormat;
    int64_t mTime, mDuration, mScale;
    uint32_t mTcSource = 0, mTcBcd = 0;
    SimMediaFrame* mRight = nullptr;
};

class SimStereo final : public Object<IPlexaVideoFrame3DExtensions> {
public:
    // References the right-eye frame for itself, so the program may release the left frame and
    // still ask for the right one.
    explicit SimStereo(SimMediaFrame* right)
        : Object("IPlexaVideoFrame3DExtensions", IID_IPlexaVideoFrame3DExtensions), mRight(right)
    {
        if (mRight)
            mRight->AddRef();
    }
    uint32_t Get3DPackingFormat() override { return plexaVideo3DPackingLeftOnly; }
    HRESULT GetFrameForRightEye(IPlexaVideoFrame** right) override
    {
        if (!right)
            return E_POINTER;
        *right = mRight;
        if (!mRight)
            return S_FALSE;
        // The reference the caller has to release, separate from the one this object keeps.
        mRight->AddRef();
        return S_OK;
    }

protected:
    ~SimStereo() override
    {
        if (mRight)
            mRight->Release();
    }

private:
    SimMediaFrame* mRight;
};

HRESULT SimMediaFrame::queryOther(REFIID iid, LPVOID* out)
{
    // A frame without a right eye refuses the 3D interface; this is how the program tells a flat
    // frame from a stereo one.
    if (!mRight || !PlexaIIDEquals(iid, IID_IPlexaVideoFrame3DExtensions))
        return E_NOINTERFACE;
    *out = static_cast<IPlexaVideoFrame3DExtensions*>(new SimStereo(mRight));
    return S_OK;
}

class SimAudioPacket final : public Object<IPlexaAudioInputPacket> {
public:
    // Fills the packet at once with interleaved 32-bit samples. With 2 channels, channel 1 of
    // sample frame 3 starts at byte (3 * 2 + 1) * 4 = 28. The sample value depends on start + f,
    // the position in the whole stream, so packets made one after another join without a jump.
    SimAudioPacket(uint64_t start, uint32_t frames, uint32_t channels)
        : Object("IPlexaAudioInputPacket", IID_IPlexaAudioInputPacket), mStart(start), mFrames(frames),
          mBytes(size_t(frames) * channels * 4)
    {
        for (uint32_t f = 0; f < frames; ++f)
            for (uint32_t c = 0; c < channels; ++c) {
                const int32_t v = simCardAudioSample(start + f, c);
                std::memcpy(&mBytes[(size_t(f) * channels + c) * 4], &v, 4);
            }
    }
    long GetSampleFrameCount() override { return long(mFrames); }
    HRESULT GetBytes(void** buffer) override
    {
        if (!buffer)
            return E_POINTER;
        *buffer = mBytes.data();
        return S_OK;
    }
    HRESULT GetPacketTime(PlexaTimeValue* t, PlexaTimeScale scale) override
    {
        // mStart counts sample frames at 48 kHz, so a packet starting at 4800 is at 4800 * 1000 /
        // 48000 = 100 in a scale of 1000.
        if (t)
            *t = PlexaTimeValue(mStart) * scale / 48000;
        return S_OK;
    }

private:
    uint64_t mStart;
    uint32_t mFrames;
    std::vector<uint8_t> mBytes;
};

// A frame the output made: its own zeroed bytes.
class SimMutableFrame final : public Object<IPlexaMutableVideoFrame> {
public:
    // The bytes start as 0xAB, so a picture the program scheduled without drawing it stands out in
    // the frame log from a black or zeroed one. rowBytes comes from the caller and is not checked
    // against the width.
    SimMutableFrame(long w, long h, long rowBytes, PlexaPixelFormat pf)
        : Object("IPlexaMutableVideoFrame", IID_IPlexaMutableVideoFrame), mWidth(w), mHeight(h), mRowBytes(rowBytes),
          mPixelFormat(pf), mBytes(size_t(rowBytes) * size_t(h), 0xAB)
    {
    }
    long GetWidth() override { return mWidth; }
    long GetHeight() override { return mHeight; }
    long GetRowBytes() override { return mRowBytes; }
    PlexaPixelFormat GetPixelFormat() override { return mPixelFormat; }
    uint32_t GetFlags() override { return mFlags; }
    HRESULT GetBytes(void** buffer) override
    {
        if (!buffer)
            return E_POINTER;
        *buffer = mBytes.data();
        return S_OK;
    }
    HRESULT GetTimecode(uint32_t, IPlexaTimecode** tc) override
    {
        if (tc)
            *tc = nullptr;
        return S_FALSE;
    }
    HRESULT GetAncillaryData(IPlexaVideoFrameAncillary** a) override
    {
        if (a)
            *a = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetFlags(uint32_t flags) override
    {
        mFlags = flags;
        return S_OK;
    }

private:
    long mWidth, mHeight, mRowBytes;
    PlexaPixelFormat mPixelFormat;
    uint32_t mFlags = 0;
    std::vector<uint8_t> mBytes;
};

class SimEncoderConfiguration final : public CardPart<IPlexaEncoderConfiguration> {
public:
    explicit SimEncoderConfiguration(SimCard* c)
        : CardPart("IPlexaEncoderConfiguration", IID_IPlexaEncoderConfiguration, c)
    {
    }
    HRESULT SetInt(PlexaCode id, int64_t value) override;
    HRESULT GetInt(PlexaCode id, int64_t* value) override;
    HRESULT GetBytes(PlexaCode id, void* buffer, uint32_t* size) override;
};

// The input and output answer mode questions and list their modes; the rest comes with media.
template <typename Interface, int Side>
class SimSide : public CardPart<Interface> {
public:
    // The interface's name is kept because the shared methods below build their log names from it:
    // the same code logs "IPlexaInput::DoesSupportVideoMode" for one class and
    // "IPlexaOutput::DoesSupportVideoMode" for another, and a test can make one fail without the
    // other.
    SimSide(const char* name, const CFUUIDBytes& iid, SimCard* c) : CardPart<Interface>(name, iid, c), mName(name) {}

protected:
    // An unsupported pair is a successful answer with *supported false; an error code is kept for
    // failures a test asks for. The card converts nothing, so the actual mode is the mode asked
    // for. actualMode may be null, as the encoder input passes it.
    HRESULT supports(PlexaDisplayMode mode, PlexaPixelFormat pixelFormat, PlexaDisplayMode* actualMode, bool* supported)
    {
        if (!supported)
            return E_POINTER;
        *supported = false;
        if (failCall((mName + "::DoesSupportVideoMode").c_str()))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        auto it = this->mCard->support[Side].find({mode, pixelFormat});
        *supported = it != this->mCard->support[Side].end() && it->second;
        if (actualMode)
            *actualMode = mode;
        return S_OK;
    }
    HRESULT modeIterator(IPlexaDisplayModeIterator** iterator)
    {
        if (!iterator)
            return E_POINTER;
        *iterator = nullptr;
        if (failCall((mName + "::GetDisplayModeIterator").c_str()))
            return E_FAIL;
        std::vector<ModeSpec> modes;
        {
            // The list is copied under the lock and the iterator made after it, so a mode added at
            // the same moment is either wholly in the copy or not at all.
            std::lock_guard<std::mutex> g(store().lock);
            modes = this->mCard->modes[Side];
        }
        *iterator = new SimDisplayModeIterator(std::move(modes));
        return S_OK;
    }
    HRESULT call(const char* method) { return result((mName + "::" + method).c_str()); }

    std::string mName;
};

// The plain and the encoder input share their enable, stream and callback bookkeeping.
template <typename Interface, typename Callback>
class SimInputBase : public SimSide<Interface, 0> {
public:
    using SimSide<Interface, 0>::SimSide;
    HRESULT GetDisplayModeIterator(IPlexaDisplayModeIterator** it) override { return this->modeIterator(it); }
    HRESULT EnableVideoInput(PlexaDisplayMode mode, PlexaPixelFormat pixelFormat, uint32_t) override
    {
        const HRESULT r = this->call("EnableVideoInput");
        if (r == S_OK) {
            std::lock_guard<std::mutex> g(store().lock);
            // Cleared before the search, so a mode that is not in the card's input list leaves
            // code 0. The call still answers S_OK, but the media deliveries then treat the input
            // as not enabled. Of two entries with the same code the later one counts.
            mVideoMode = ModeSpec();
            for (const ModeSpec& m : this->mCard->modes[0])
                if (m.code == mode)
                    mVideoMode = m;
            mPixelFormat = pixelFormat;
        }
        return r;
    }
    HRESULT DisableVideoInput() override
    {
        {
            // Cleared whatever the call answers, so a disable that is made to fail still ends the
            // deliveries that look at the mode.
            std::lock_guard<std::mutex> g(store().lock);
            mVideoMode = ModeSpec();
        }
        return this->call("DisableVideoInput");
    }
    HRESULT DisableAudioInput() override { return this->call("DisableAudioInput"); }
    HRESULT StartStreams() override { return this->call("StartStreams"); }
    HRESULT StopStreams() override { return this->call("StopStreams"); }
    HRESULT FlushStreams() override { return this->call("FlushStreams"); }
    // A refused call leaves the earlier callback in place. The deliveries read mCallback again on
    // the notification thread, so a callback cleared while frames are queued is not called for
    // those whose turn comes later.
    HRESULT SetCallback(Callback* callback) override
    {
        const HRESULT r = this->call("SetCallback");
        if (r == S_OK) {
            std::lock_guard<std::mutex> g(store().lock);
            mCallback = callback;
        }
        return r;
    }

    // Guarded by the store's lock; the callback is not referenced.
    Callback* mCallback = nullptr;
    ModeSpec mVideoMode; // code 0: video not enabled
    PlexaPixelFormat mPixelFormat = PlexaPixelFormat(0);
    // 0 until audio is enabled; deliveries then carry pictures without sound.
    uint32_t mAudioChannels = 0;
};

class SimInput final : public SimInputBase<IPlexaInput, IPlexaInputCallback> {
public:
    explicit SimInput(SimCard* c);
    // Of the arguments only the mode and the pixel format count; the connection, conversion and
    // flag values are ignored.
    HRESULT DoesSupportVideoMode(uint32_t, PlexaDisplayMode mode, PlexaPixelFormat pixelFormat, uint32_t, uint32_t,
                                 PlexaDisplayMode* actualMode, bool* supported) override
    {
        return supports(mode, pixelFormat, actualMode, supported);
    }
    // The preview callback is not referenced, like the input callback; it sees every delivered frame.
    HRESULT SetScreenPreviewCallback(IPlexaScreenPreviewCallback* preview) override
    {
        const HRESULT r = call("SetScreenPreviewCallback");
        if (r == S_OK) {
            std::lock_guard<std::mutex> g(store().lock);
            mPreview = preview;
        }
        return r;
    }
    IPlexaScreenPreviewCallback* mPreview = nullptr; // guarded by the store's lock
    HRESULT EnableAudioInput(uint32_t, uint32_t, uint32_t channels) override
    {
        const HRESULT r = call("EnableAudioInput");
        if (r == S_OK) {
            std::lock_guard<std::mutex> g(store().lock);
            mAudioChannels = channels;
        }
        return r;
    }
    HRESULT SetVideoInputFrameMemoryAllocator(IPlexaMemoryAllocator* allocator) override
    {
        const HRESULT r = call("SetVideoInputFrameMemoryAllocator");
        if (r != S_OK)
            return r;
        // The new allocator is referenced before the old one is released, so setting the same one
        // again cannot drop its last reference in between. A failed call returned above and keeps
        // the old allocator.
        if (allocator)
            allocator->AddRef();
        IPlexaMemoryAllocator* old;
        {
            std::lock_guard<std::mutex> g(store().lock);
            old = mAllocator;
            mAllocator = allocator;
        }
        // Released outside the lock: the allocator is the program's object, and its code may call
        // back into the driver, which would take the same non-recursive mutex.
        if (old)
            old->Release();
        return S_OK;
    }

    IPlexaMemoryAllocator* mAllocator = nullptr; // one reference, guarded by the store's lock

protected:
    ~SimInput() override;
    HRESULT queryOther(REFIID iid, LPVOID* out) override;
};

class SimEncoderInput final : public SimInputBase<IPlexaEncoderInput, IPlexaEncoderInputCallback> {
public:
    explicit SimEncoderInput(SimCard* c);
    HRESULT DoesSupportVideoMode(uint32_t, PlexaDisplayMode mode, PlexaPixelFormat pixelFormat, uint32_t,
                                 bool* supported) override
    {
        return supports(mode, pixelFormat, nullptr, supported);
    }
    HRESULT EnableAudioInput(uint32_t, uint32_t, uint32_t, uint32_t channels) override
    {
        const HRESULT r = call("EnableAudioInput");
        if (r == S_OK) {
            std::lock_guard<std::mutex> g(store().lock);
            mAudioChannels = channels;
        }
        return r;
    }
    HRESULT SetMemoryAllocator(IPlexaMemoryAllocator*) override { return call("SetMemoryAllocator"); }

protected:
    ~SimEncoderInput() override;
    HRESULT queryOther(REFIID iid, LPVOID* out) override
    {
        // Unlike the input and the output this does not pass unknown interfaces on to the card:
        // the encoder configuration is the one extra interface to be had here. That query has a
        // failure name of its own, so a test can refuse the configuration while the encoder input
        // itself works.
        logCall("IPlexaEncoderInput::QueryInterface");
        if (!PlexaIIDEquals(iid, IID_IPlexaEncoderConfiguration) || failCall("IPlexaEncoderInput::QueryConfiguration"))
            return E_NOINTERFACE;
        *out = static_cast<IPlexaEncoderConfiguration*>(new SimEncoderConfiguration(mCard));
        return S_OK;
    }
};

// Collects what the program schedules and does nothing with it by itself. A scheduled frame stays
// referenced in mScheduled until the control table completes it or the output goes, and the logs
// on the card keep copies of all pictures and sound for the dump. The stream time comes from the
// simulator's clock and moves whether or not frames are completed.
class SimOutput final : public SimSide<IPlexaOutput, 1> {
public:
    explicit SimOutput(SimCard* c);
    HRESULT DoesSupportVideoMode(uint32_t, PlexaDisplayMode mode, PlexaPixelFormat pixelFormat, uint32_t, uint32_t,
                                 PlexaDisplayMode* actualMode, bool* supported) override
    {
        return supports(mode, pixelFormat, actualMode, supported);
    }
    HRESULT GetDisplayModeIterator(IPlexaDisplayModeIterator** it) override { return modeIterator(it); }
    HRESULT SetScreenPreviewCallback(IPlexaScreenPreviewCallback*) override { return call("SetScreenPreviewCallback"); }
    HRESULT EnableVideoOutput(PlexaDisplayMode mode, uint32_t) override;
    HRESULT DisableVideoOutput() override { return call("DisableVideoOutput"); }
    HRESULT EnableAudioOutput(uint32_t, uint32_t, uint32_t channels, uint32_t) override
    {
        const HRESULT r = call("EnableAudioOutput");
        if (r == S_OK) {
            std::lock_guard<std::mutex> g(store().lock);
            // Kept on the card because ScheduleAudioSamples needs it to know how many bytes the
            // program's buffer holds. It has to match what the program really passes, or the copy
            // there reads the wrong length.
            mCard->audioChannels = channels;
        }
        return r;
    }
    HRESULT DisableAudioOutput() override { return call("DisableAudioOutput"); }
    HRESULT SetVideoOutputFrameMemoryAllocator(IPlexaMemoryAllocator* allocator) override
    {
        // The simulator's frames bring their own memory; the allocator is only checked to work.
        const HRESULT r = call("SetVideoOutputFrameMemoryAllocator");
        if (r == S_OK && allocator) {
            void* block = nullptr;
            if (allocator->AllocateBuffer(64, &block) == S_OK)
                allocator->ReleaseBuffer(block);
        }
        return r;
    }
    HRESULT CreateVideoFrame(long w, long h, long rowBytes, PlexaPixelFormat pf, uint32_t flags,
                             IPlexaMutableVideoFrame** frame) override
    {
        if (!frame)
            return E_POINTER;
        *frame = nullptr;
        // A size that is zero or negative is refused like a failed call, since the frame's memory
        // is rowBytes times height.
        if (failCall("IPlexaOutput::CreateVideoFrame") || w <= 0 || h <= 0 || rowBytes <= 0)
            return E_FAIL;
        auto* f = new SimMutableFrame(w, h, rowBytes, pf);
        f->SetFlags(flags);
        *frame = f;
        return S_OK;
    }
    HRESULT DisplayVideoFrameSync(IPlexaVideoFrame* frame) override
    {
        // The frame is neither kept nor logged, so pictures shown this way do not appear in the
        // schedule dump.
        const HRESULT r = call("DisplayVideoFrameSync");
        return frame ? r : E_POINTER;
    }
    HRESULT ScheduleVideoFrame(IPlexaVideoFrame* frame, PlexaTimeValue time, PlexaTimeValue duration,
                               PlexaTimeScale scale) override
    {
        const HRESULT r = call("ScheduleVideoFrame");
        if (r != S_OK || !frame)
            return r == S_OK ? E_POINTER : r;
        void* bytes = nullptr;
        const long rowBytes = frame->GetRowBytes(), height = frame->GetHeight();
        // The picture is copied now, so the log shows it as it was when it was scheduled even if
        // the program draws into the same frame again. The frame's methods are called before the
        // lock is taken, because the frame may be an object of the program's own.
        SimCard::LoggedFrame logged{time, duration, scale, {}};
        if (frame->GetBytes(&bytes) == S_OK && bytes && rowBytes > 0 && height > 0)
            logged.bytes.assign(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size_t(rowBytes) * size_t(height));
        // The reference belongs to mScheduled; completing the frame or destroying the output
        // releases it.
        frame->AddRef();
        std::lock_guard<std::mutex> g(store().lock);
        mScheduled.push_back(frame);
        mCard->frameLog.push_back(std::move(logged));
        return S_OK;
    }
    // Takes every sample frame (or at most setAudioTake's count): 32-bit samples of the enabled
    // channel count.
    HRESULT ScheduleAudioSamples(void* buffer, uint32_t frames, PlexaTimeValue time, PlexaTimeScale scale,
                                 uint32_t* written) override
    {
        const HRESULT r = call("ScheduleAudioSamples");
        if (written)
            *written = 0;
        if (r == S_OK && buffer && frames) {
            // With 16 channels, 1601 sample frames are 1601 * 16 * 4 = 102464 bytes. If audioTake
            // is 1000, the first 1000 are logged and *written is 1000, and the program has to
            // offer the other 601 again. A refused call reports 0 written.
            std::lock_guard<std::mutex> g(store().lock);
            if (mCard->audioTake)
                frames = std::min(frames, mCard->audioTake);
            if (written)
                *written = frames;
            const uint32_t channels = mCard->audioChannels;
            const auto* b = static_cast<const uint8_t*>(buffer);
            mCard->audioLog.push_back({time, scale, frames, channels, std::vector<uint8_t>(b, b + size_t(frames) * channels * 4)});
        }
        return r;
    }
    HRESULT BeginAudioPreroll() override { return call("BeginAudioPreroll"); }
    HRESULT EndAudioPreroll() override { return call("EndAudioPreroll"); }
    HRESULT GetBufferedVideoFrameCount(uint32_t* count) override
    {
        const HRESULT r = call("GetBufferedVideoFrameCount");
        if (r == S_OK && count) {
            std::lock_guard<std::mutex> g(store().lock);
            *count = uint32_t(mScheduled.size());
        }
        return r;
    }
    // Every sample frame scheduled so far.
    HRESULT GetBufferedAudioSampleFrameCount(uint32_t* count) override
    {
        const HRESULT r = call("GetBufferedAudioSampleFrameCount");
        if (count) {
            std::lock_guard<std::mutex> g(store().lock);
            uint64_t n = 0;
            for (const auto& a : mCard->audioLog)
                n += a.frames;
            *count = uint32_t(n);
        }
        return r;
    }
    // The start time and speed are not used: the stream time follows the simulator's clock, and
    // this call only marks the output as running.
    HRESULT StartScheduledPlayback(PlexaTimeValue, PlexaTimeScale, double) override
    {
        const HRESULT r = call("StartScheduledPlayback");
        if (r == S_OK)
            mRunning = true;
        return r;
    }
    // Now (time 0): stops at the current stream time and confirms on the simulator's thread.
    // At a time: kept until finishScheduledStop, the output running on meanwhile.
    HRESULT StopScheduledPlayback(PlexaTimeValue time, PlexaTimeValue* actual, PlexaTimeScale scale) override
    {
        if (actual)
            *actual = 0;
        const HRESULT r = call("StopScheduledPlayback");
        if (r != S_OK) {
            mRunning = false;
            return r;
        }
        bool confirm = false;
        {
            std::lock_guard<std::mutex> g(store().lock);
            // A stop time counts only while the output runs; on an output that is not running the
            // call is handled as a stop now. For a timed stop the asked time is reported as the
            // actual one, and mRunning stays set until ctlFinishScheduledStop.
            if (time != 0 && mRunning) {
                mCard->timedStopPending = true;
                mCard->timedStop = time;
                mCard->timedStopScale = scale;
                if (actual)
                    *actual = time;
                return S_OK;
            }
            // With 10 clock frames of 1001 / 30000 s and a scale of 60000 the stop is at 10 * 1001
            // * 60000 / 30000 = 20020. Before any output mode was enabled mModeScale is 0 and the
            // answer stays 0.
            if (actual && mModeScale > 0)
                *actual = currentFrame() * mModeDuration * scale / mModeScale;
            // Decided before mRunning is cleared, so a second stop of an output that has already
            // stopped brings no second confirmation. confirmStops lets a test play a card that
            // does not confirm.
            confirm = mRunning && mCard->confirmStops;
            mCard->timedStopPending = false;
            mRunning = false;
        }
        if (confirm)
            postStopped();
        return S_OK;
    }
    void postStopped()
    {
        // Keeps the output alive until the posted function has run; its Release there may be the
        // last one and destroy the output on the notification thread.
        AddRef();
        post([this] {
            IPlexaVideoOutputCallback* cb;
            {
                std::lock_guard<std::mutex> g(store().lock);
                cb = mCallback;
            }
            // Called after the lock is dropped, because the program may call the output from
            // inside its callback and those methods take the same mutex.
            if (cb)
                cb->ScheduledPlaybackHasStopped();
            Release();
        });
    }
    // Clock frames times the enabled mode's frame duration, in timeScale.
    HRESULT GetScheduledStreamTime(PlexaTimeScale timeScale, PlexaTimeValue* time, double* speed) override
    {
        const HRESULT r = call("GetScheduledStreamTime");
        if (r != S_OK)
            return r;
        if (!time)
            return E_POINTER;
        std::lock_guard<std::mutex> g(store().lock);
        // Looks the card up by id instead of using mCard's presence: the reference held here keeps
        // the object alive after an unplug, so only the device map tells that the card is gone.
        if (!store().devices.count(mCard->id))
            return PLEXA_E_NOT_PRESENT; // the card was removed
        *time = mModeScale > 0 ? currentFrame() * mModeDuration * timeScale / mModeScale : 0;
        if (speed) // optional
            *speed = mRunning ? 1.0 : 0.0;
        return S_OK;
    }
    HRESULT IsScheduledPlaybackRunning(bool* running) override
    {
        const HRESULT r = call("IsScheduledPlaybackRunning");
        if (!running)
            return E_POINTER;
        *running = mRunning;
        return r;
    }
    // The constructor gives the card its first output only, so a second output takes that place
    // here, when the program installs a callback on it. Clearing the callback leaves the card's
    // pointer as it is.
    HRESULT SetScheduledFrameCompletionCallback(IPlexaVideoOutputCallback* callback) override
    {
        const HRESULT r = call("SetScheduledFrameCompletionCallback");
        if (r == S_OK) {
            std::lock_guard<std::mutex> g(store().lock);
            mCallback = callback;
            if (callback)
                mCard->output = this; // the output the control table completes frames on
        }
        return r;
    }
    HRESULT SetAudioCallback(IPlexaAudioOutputCallback* callback) override
    {
        const HRESULT r = call("SetAudioCallback");
        if (r == S_OK) {
            std::lock_guard<std::mutex> g(store().lock);
            mAudioCallback = callback;
        }
        return r;
    }

    // Guarded by the store's lock; callbacks are not referenced, scheduled frames are.
    IPlexaVideoOutputCallback* mCallback = nullptr;
    IPlexaAudioOutputCallback* mAudioCallback = nullptr;
    std::vector<IPlexaVideoFrame*> mScheduled;
    int64_t mModeDuration = 0, mModeScale = 0;
    // Atomic because starting playback and asking whether it runs touch it without the store's
    // lock, while stopping and the control table change it under the lock.
    std::atomic<bool> mRunning{false};

protected:
    ~SimOutput() override;
    HRESULT queryOther(REFIID iid, LPVOID* out) override
    {
        // The output passes each further query to its card, so the program can go from the output
        // straight to the configuration or the attributes.
        logCall("IPlexaOutput::QueryInterface");
        return mCard->QueryInterface(iid, out);
    }
};

// The commands themselves come from SimDeckCommands. What is added here is the state that lives on
// the card: transport mode and flags, the running timecode, and the error that commandError hands
// to the base.
class SimDeck final : public SimDeckCommands<CardPart<IPlexaDeckControl>> {
public:
    explicit SimDeck(SimCard* c);
    HRESULT GetCurrentState(uint32_t* mode, uint32_t* vtrState, uint32_t* flags) override
    {
        std::lock_guard<std::mutex> g(store().lock);
        if (mode)
            *mode = mCard->deckMode;
        if (vtrState)
            *vtrState = fourCC("play");
        if (flags)
            *flags = mCard->deckFlags;
        return result("GetCurrentState");
    }
    HRESULT Open(PlexaTimeScale scale, PlexaTimeValue duration, bool drop, uint32_t* e) override
    {
        const HRESULT r = SimDeckCommands::Open(scale, duration, drop, e);
        // A rate of zero or less leaves the earlier one in place, since deckTimecodeNow divides by
        // the duration and by the rate made from it.
        if (r == S_OK && scale > 0 && duration > 0) {
            std::lock_guard<std::mutex> g(store().lock);
            mCard->deckScale = scale;
            mCard->deckDuration = duration;
        }
        return r;
    }
    HRESULT GetTimecode(IPlexaTimecode** tc, uint32_t* e) override
    {
        const HRESULT r = SimDeckCommands::GetTimecode(tc, e);
        if (r != S_OK || !tc)
            return r;
        std::lock_guard<std::mutex> g(store().lock);
        *tc = new SimTimecode(deckTimecodeNow(*mCard));
        return S_OK;
    }
    // The transport's timecode: its start plus the clock's frames since it started (non-drop).
    static uint32_t deckTimecodeNow(const SimCard& c)
    {
        // Reads several of the card's fields together, so the caller must hold the store's lock.
        const uint32_t b = c.deckTcStart;
        if (!c.deckTcRunning)
            return b;
        auto dec = [](uint32_t v) { return int64_t((v >> 4) & 0xF) * 10 + int64_t(v & 0xF); };
        // Rounded to the nearest whole rate: 30000 and 1001 give (30000 + 500) / 1001 = 30. Frame
        // labels run from 0 to one below this rate.
        const int64_t rate = (c.deckScale + c.deckDuration / 2) / c.deckDuration;
        // The start label is turned into frames and the frames since then are added. From
        // 10:00:00:00 at 25, 45 frames later, n is 900000 + 45, which the last line splits into
        // 10:00:01:20. The remainder below makes the label go from 23:59:59 back to zero at
        // midnight.
        int64_t n = ((dec(b >> 24) * 60 + dec(b >> 16)) * 60 + dec(b >> 8)) * rate + dec(b) + (currentFrame() - c.deckTcFrame);
        n %= 24 * 3600 * rate;
        auto bcd = [](int64_t v) { return uint32_t(((v / 10) << 4) | (v % 10)); };
        return (bcd(n / (3600 * rate)) << 24) | (bcd(n / (60 * rate) % 60) << 16) | (bcd(n / rate % 60) << 8) | bcd(n % rate);
    }
    HRESULT SetCallback(IPlexaDeckControlStatusCallback* callback) override
    {
        logCall("IPlexaDeckControl::SetCallback");
        std::lock_guard<std::mutex> g(store().lock);
        mCallback = callback;
        return S_OK;
    }

    IPlexaDeckControlStatusCallback* mCallback = nullptr; // not referenced, guarded by the store's lock

protected:
    ~SimDeck() override;
    uint32_t commandError() override
    {
        // Takes the lock itself, so the base must not be called with the lock held.
        std::lock_guard<std::mutex> g(store().lock);
        return mCard->deckError;
    }
};

HRESULT SimEncoderConfiguration::SetInt(PlexaCode id, int64_t value)
{
    if (failCall("IPlexaEncoderConfiguration::SetInt"))
        return E_FAIL;
    std::lock_guard<std::mutex> g(store().lock);
    mCard->configInts[id] = value;
    return S_OK;
}

HRESULT SimEncoderConfiguration::GetInt(PlexaCode id, int64_t* value)
{
    return getStored("IPlexaEncoderConfiguration::GetInt", store().lock, mCard->configInts, id, value);
}

// Copies what fits of the set bytes and reports the set size, which may lie.
HRESULT SimEncoderConfiguration::GetBytes(PlexaCode id, void* buffer, uint32_t* size)
{
    if (!size || failCall("IPlexaEncoderConfiguration::GetBytes"))
        return E_FAIL;
    // *size has two roles: on entry the room in the buffer, on return the size the card claims.
    // With 100 bytes set and room for 60, 60 are copied. A null buffer copies nothing and so just
    // asks for the size.
    std::lock_guard<std::mutex> g(store().lock);
    if (id != plexaEncoderConfigDecoderConfiguration || mCard->esds.empty())
        return E_INVALIDARG;
    if (buffer)
        std::memcpy(buffer, mCard->esds.data(), std::min<size_t>(*size, mCard->esds.size()));
    *size = mCard->esdsReported;
    return S_OK;
}

SimInput::SimInput(SimCard* c) : SimInputBase("IPlexaInput", IID_IPlexaInput, c)
{
    std::lock_guard<std::mutex> g(store().lock);
    // The newest input is the one the control table delivers to. An earlier input stays usable for
    // the program but gets no frames once another was made.
    c->input = this;
}

SimInput::~SimInput()
{
    {
        std::lock_guard<std::mutex> g(store().lock);
        // Cleared only if the card still points here; a newer input may have taken the place and
        // must keep it.
        if (mCard->input == this)
            mCard->input = nullptr;
    }
    if (mAllocator)
        mAllocator->Release();
}

HRESULT SimInput::queryOther(REFIID iid, LPVOID* out)
{
    logCall("IPlexaInput::QueryInterface");
    if (PlexaIIDEquals(iid, IID_IPlexaEncoderInput)) {
        // The mask is copied and the lock dropped before the encoder input is made, because its
        // constructor takes the same lock. The encoder interface is offered here and not by the
        // card's own query, so a program has to go through the input to reach it.
        uint32_t mask;
        {
            std::lock_guard<std::mutex> g(store().lock);
            mask = mCard->interfaces;
        }
        if (!(mask & simCardEncoderInput))
            return E_NOINTERFACE;
        *out = static_cast<IPlexaEncoderInput*>(new SimEncoderInput(mCard));
        return S_OK;
    }
    return mCard->QueryInterface(iid, out);
}

SimEncoderInput::SimEncoderInput(SimCard* c) : SimInputBase("IPlexaEncoderInput", IID_IPlexaEncoderInput, c)
{
    std::lock_guard<std::mutex> g(store().lock);
    c->encoder = this;
    c->encoders.insert(this);
}

SimEncoderInput::~SimEncoderInput()
{
    std::lock_guard<std::mutex> g(store().lock);
    if (mCard->encoder == this)
        mCard->encoder = nullptr;
    mCard->encoders.erase(this);
}

SimOutput::SimOutput(SimCard* c) : SimSide("IPlexaOutput", IID_IPlexaOutput, c)
{
    std::lock_guard<std::mutex> g(store().lock);
    // The first output keeps the place, unlike the input, encoder and deck, where the newest takes
    // it. An output made in passing, say for a mode question, therefore does not draw completions
    // away from the one in use.
    if (!c->output)
        c->output = this;
}

SimOutput::~SimOutput()
{
    // The frames are moved out under the lock and released after it. A frame may be the program's
    // object, and its last release may run code that calls the driver.
    std::vector<IPlexaVideoFrame*> frames;
    {
        std::lock_guard<std::mutex> g(store().lock);
        if (mCard->output == this)
            mCard->output = nullptr;
        frames.swap(mScheduled);
    }
    for (auto* f : frames)
        f->Release();
}

HRESULT SimOutput::EnableVideoOutput(PlexaDisplayMode mode, uint32_t)
{
    const HRESULT r = call("EnableVideoOutput");
    if (r != S_OK)
        return r;
    std::lock_guard<std::mutex> g(store().lock);
    // Looks in the output list. The duration and scale found here turn clock frames into stream
    // time; until a listed mode was enabled both are 0 and the stream time reads 0.
    for (const ModeSpec& m : mCard->modes[1])
        if (m.code == mode) {
            mModeDuration = m.duration;
            mModeScale = m.scale;
        }
    return S_OK;
}

SimDeck::SimDeck(SimCard* c) : SimDeckCommands("IPlexaDeckControl", IID_IPlexaDeckControl, c)
{
    std::lock_guard<std::mutex> g(store().lock);
    c->deck = this;
}

SimDeck::~SimDeck()
{
    std::lock_guard<std::mutex> g(store().lock);
    if (mCard->deck == this)
        mCard->deck = nullptr;
}

class SimProfile;

// The profiles of a list of cards, in order; a non-zero result ends.
class SimProfileIterator final : public Object<IPlexaProfileIterator> {
public:
    explicit SimProfileIterator(std::vector<SimCard*> cards) // takes one reference of each
        : Object("IPlexaProfileIterator", IID_IPlexaProfileIterator), mCards(std::move(cards))
    {
    }
    // Each profile made here is a new object, so two walks over the same cards give different
    // pointers for the same card; a program has to compare the devices behind them.
    HRESULT Next(IPlexaProfile** profile) override;

protected:
    ~SimProfileIterator() override
    {
        for (SimCard* c : mCards)
            c->Release();
    }

private:
    std::vector<SimCard*> mCards;
    size_t mNext = 0;
};

// The profile of one card; its peers are the other cards of the card's group.
class SimProfile final : public CardPart<IPlexaProfile> {
public:
    explicit SimProfile(SimCard* card) : CardPart("IPlexaProfile", IID_IPlexaProfile, card) {}
    HRESULT GetDevice(IPlexa** card) override
    {
        if (!card || failCall("IPlexaProfile::GetDevice"))
            return E_FAIL;
        mCard->AddRef();
        *card = mCard;
        return S_OK;
    }
    HRESULT IsActive(bool* active) override
    {
        logCall("IPlexaProfile::IsActive");
        if (!active)
            return E_POINTER;
        *active = true;
        return S_OK;
    }
    HRESULT GetPeers(IPlexaProfileIterator** peers) override
    {
        if (!peers)
            return E_POINTER;
        *peers = nullptr;
        if (failCall("IPlexaProfile::GetPeers"))
            return E_FAIL;
        std::vector<SimCard*> others;
        {
            std::lock_guard<std::mutex> g(store().lock);
            // Group 0 means no group, so two ungrouped cards are not peers. Each card is
            // referenced while the lock is held, so an unplug right after cannot free it, and the
            // iterator takes over those references.
            for (auto& e : store().devices)
                if (e.second != mCard && e.second->profileGroup != 0 && e.second->profileGroup == mCard->profileGroup) {
                    e.second->AddRef();
                    others.push_back(e.second);
                }
        }
        *peers = new SimProfileIterator(std::move(others));
        return S_OK;
    }
};

HRESULT SimProfileIterator::Next(IPlexaProfile** profile)
{
    if (!profile)
        return E_POINTER;
    *profile = nullptr;
    // A failure made here looks like the end of the list and not like an error.
    if (failCall("IPlexaProfileIterator::Next") || mNext >= mCards.size())
        return S_FALSE;
    *profile = new SimProfile(mCards[mNext++]);
    return S_OK;
}

class SimProfileManager final : public CardPart<IPlexaProfileManager> {
public:
    explicit SimProfileManager(SimCard* card) : CardPart("IPlexaProfileManager", IID_IPlexaProfileManager, card) {}
    HRESULT GetProfiles(IPlexaProfileIterator** profiles) override
    {
        if (!profiles)
            return E_POINTER;
        *profiles = nullptr;
        if (failCall("IPlexaProfileManager::GetProfiles"))
            return E_FAIL;
        // The iterator takes over this reference. The list holds just this card's profile; the
        // other cards of the group are found through GetPeers.
        mCard->AddRef();
        *profiles = new SimProfileIterator({mCard});
        return S_OK;
    }
    HRESULT SetCallback(IPlexaProfileCallback* callback) override
    {
        if (failCall("IPlexaProfileManager::SetCallback"))
            return E_FAIL;
        // Referenced before the old one is released, so installing the same callback twice is
        // harmless. The callback is kept on the card and not on this object, so it stays installed
        // after the program released the manager, until it is replaced or the card goes.
        if (callback)
            callback->AddRef();
        IPlexaProfileCallback* old;
        {
            std::lock_guard<std::mutex> g(store().lock);
            old = mCard->profileCallback;
            mCard->profileCallback = callback;
        }
        if (old)
            old->Release();
        return S_OK;
    }
};

// ---- the older switcher's face ----

class SimAttributeQuery final : public CardPart<IPlexaAttributeQuery> {
public:
    explicit SimAttributeQuery(SimCard* c) : CardPart("IPlexaAttributeQuery", IID_IPlexaAttributeQuery, c) {}
    HRESULT Reserved0() override { return E_NOTIMPL; }
    HRESULT GetInt(PlexaCode id, int64_t* value) override
    {
        return getStored("IPlexaAttributeQuery::GetInt", store().lock, mCard->intAttributes, id, value);
    }
};

class SimRegisterPort final : public CardPart<IPlexaRegisterPort> {
public:
    explicit SimRegisterPort(SimCard* c) : CardPart("IPlexaRegisterPort", IID_IPlexaRegisterPort, c) {}
    HRESULT ReadRegister(uint16_t reg, uint8_t* value) override { return readRegister(store().lock, *mCard, reg, value); }
    HRESULT WriteRegister(uint16_t reg, uint8_t value) override
    {
        if (failCall("IPlexaRegisterPort::WriteRegister"))
            return E_FAIL;
        return writeRegister(store().lock, *mCard, reg, value);
    }
};

class SimFirmwarePort final : public CardPart<IPlexaFirmwarePort> {
public:
    explicit SimFirmwarePort(SimCard* c) : CardPart("IPlexaFirmwarePort", IID_IPlexaFirmwarePort, c) {}
    HRESULT GetProgrammingStatus(uint32_t* percent, uint32_t* done, uint32_t* success) override
    {
        if (!percent || !done || !success || failCall("IPlexaFirmwarePort::GetProgrammingStatus"))
            return E_FAIL;
        // Each poll reports the state before its own step. With programStep 50 the first poll
        // after an image gives 0, the second 50 and the third 100 with done set. success is told
        // only together with done, so a run that is to fail shows done 1 and success 0.
        std::lock_guard<std::mutex> g(store().lock);
        *percent = mCard->programPercent;
        *done = mCard->programPercent >= 100;
        *success = *done && mCard->programSuccess;
        mCard->programPercent = std::min<uint32_t>(100, mCard->programPercent + mCard->programStep);
        return S_OK;
    }
    HRESULT BeginStagedProgramming() override { return failCall("IPlexaFirmwarePort::BeginStagedProgramming") ? E_FAIL : S_OK; }
    HRESULT WriteImage(const void* data, uint32_t address, uint32_t length, uint8_t eepromId) override
    {
        // Null data is accepted only for a length of 0. The bytes are not kept: the test can read
        // back the count of images and the last address, length and EEPROM id. Each image starts
        // the progress again from 0.
        if ((!data && length) || failCall("IPlexaFirmwarePort::WriteImage"))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        ++mCard->images;
        mCard->lastAddress = address;
        mCard->lastLength = length;
        mCard->lastEeprom = eepromId;
        mCard->programPercent = 0;
        return S_OK;
    }
    HRESULT EndStagedProgramming() override { return failCall("IPlexaFirmwarePort::EndStagedProgramming") ? E_FAIL : S_OK; }
};

class SimDeviceControl final : public CardPart<IPlexaDeviceControl> {
public:
    explicit SimDeviceControl(SimCard* c) : CardPart("IPlexaDeviceControl", IID_IPlexaDeviceControl, c) {}
    HRESULT GetProductId(uint32_t* id) override
    {
        int64_t v = 0;
        const HRESULT r = getStored("IPlexaDeviceControl::GetProductId", store().lock, mCard->intAttributes,
                                    uint32_t(plexaAttributeUSBProductId), &v);
        if (r == S_OK)
            *id = uint32_t(v);
        return r;
    }
    HRESULT EnterProgrammingState() override { return S_OK; }
    HRESULT IsInProgrammingState(bool* ready) override
    {
        if (!ready)
            return E_POINTER;
        *ready = true;
        return S_OK;
    }
};

HRESULT SimCard::queryOther(REFIID iid, LPVOID* out)
{
    logCall("IPlexa::QueryInterface");
    uint32_t mask;
    int group;
    {
        // The two values are copied and the lock dropped at once, because the constructors of
        // SimInput, SimOutput and SimDeck below take the same non-recursive mutex.
        std::lock_guard<std::mutex> g(store().lock);
        mask = interfaces;
        group = profileGroup;
    }
    // Offered by group and not by the interface mask: a card in group 0 has no profile manager
    // whatever its mask says. Each branch makes a new object whose first reference belongs to the
    // caller.
    if (PlexaIIDEquals(iid, IID_IPlexaProfileManager) && group != 0)
        *out = static_cast<IPlexaProfileManager*>(new SimProfileManager(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaAttributes) && (mask & simCardAttributes))
        *out = static_cast<IPlexaAttributes*>(new SimAttributes(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaStatus) && (mask & simCardStatus))
        *out = static_cast<IPlexaStatus*>(new SimStatus(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaConfiguration) && (mask & simCardConfiguration))
        *out = static_cast<IPlexaConfiguration*>(new SimConfiguration(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaInput) && (mask & simCardInput))
        *out = static_cast<IPlexaInput*>(new SimInput(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaOutput) && (mask & simCardOutput))
        *out = static_cast<IPlexaOutput*>(new SimOutput(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaDeckControl) && (mask & simCardDeckControl))
        *out = static_cast<IPlexaDeckControl*>(new SimDeck(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaAttributeQuery) && (mask & simCardSwitcher))
        *out = static_cast<IPlexaAttributeQuery*>(new SimAttributeQuery(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaRegisterPort) && (mask & simCardSwitcher))
        *out = static_cast<IPlexaRegisterPort*>(new SimRegisterPort(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaFirmwarePort) && (mask & simCardSwitcher))
        *out = static_cast<IPlexaFirmwarePort*>(new SimFirmwarePort(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaDeviceControl) && (mask & simCardSwitcher))
        *out = static_cast<IPlexaDeviceControl*>(new SimDeviceControl(this));
    else
        return E_NOINTERFACE;
    return S_OK;
}

class SimAPIInformation final : public Object<IPlexaAPIInformation> {
public:
    SimAPIInformation() : Object("IPlexaAPIInformation", IID_IPlexaAPIInformation) {}
    HRESULT GetFlag(PlexaCode, bool*) override
    {
        logCall("IPlexaAPIInformation::GetFlag");
        return E_INVALIDARG;
    }
    HRESULT GetInt(PlexaCode id, int64_t* value) override
    {
        if (!value || failCall("IPlexaAPIInformation::GetInt"))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        // The version is the one whole number known here. versionPresent lets a test play a driver
        // that does not tell its version.
        if (id != plexaAPIVersion || !store().versionPresent)
            return E_INVALIDARG;
        *value = store().version;
        return S_OK;
    }
    HRESULT GetFloat(PlexaCode, double*) override
    {
        logCall("IPlexaAPIInformation::GetFloat");
        return E_INVALIDARG;
    }
    HRESULT GetString(PlexaCode, CFStringRef* value) override
    {
        logCall("IPlexaAPIInformation::GetString");
        if (value)
            *value = nullptr;
        return E_INVALIDARG;
    }
};

// The cards present when it was made, in id order.
class SimIterator final : public Object<IPlexaIterator> {
public:
    SimIterator() : Object("IPlexaIterator", IID_IPlexaIterator)
    {
        // Each card is referenced, so one unplugged after this moment still comes up in the walk,
        // as an object that is no longer in the device map. A card plugged in later needs a new
        // iterator.
        std::lock_guard<std::mutex> g(store().lock);
        for (auto& e : store().devices) {
            e.second->AddRef();
            mCards.push_back(e.second);
        }
    }
    HRESULT Next(IPlexa** card) override
    {
        if (!card)
            return E_POINTER;
        *card = nullptr;
        if (failCall("IPlexaIterator::Next"))
            return E_FAIL;
        if (mNext >= mCards.size())
            return S_FALSE;
        // The caller's own reference; the one taken in the constructor stays until the iterator
        // goes.
        mCards[mNext]->AddRef();
        *card = mCards[mNext++];
        return S_OK;
    }

protected:
    ~SimIterator() override
    {
        for (SimCard* c : mCards)
            c->Release();
    }
    HRESULT queryOther(REFIID iid, LPVOID* out) override
    {
        logCall("IPlexaIterator::QueryInterface");
        if (!PlexaIIDEquals(iid, IID_IPlexaAPIInformation) || failCall("IPlexaIterator::QueryAPIInformation"))
            return E_NOINTERFACE;
        *out = static_cast<IPlexaAPIInformation*>(new SimAPIInformation);
        return S_OK;
    }

private:
    std::vector<SimCard*> mCards;
    size_t mNext = 0;
};

class SimDiscovery final : public Discovery<SimDiscovery, IPlexaDiscovery, IPlexaDeviceNotificationCallback> {
public:
    SimDiscovery() : Discovery("IPlexaDiscovery", IID_IPlexaDiscovery) {}
    // The leading :: is needed: without it the member would call itself without end.
    static Store& store() { return ::store(); }
    static void arrived(IPlexaDeviceNotificationCallback* c, SimCard* card) { c->PlexaDeviceArrived(card); }
};

// Posts a notification of one card to every installed discovery object.
void notifyAll(SimCard* card, bool arrived)
{
    notifyAll(store(), card, [arrived](IPlexaDeviceNotificationCallback* c, SimCard* card) {
        if (arrived)
            c->PlexaDeviceArrived(card);
        else
            c->PlexaDeviceRemoved(card);
    });
}

template <typename F>
void withCard(int id, F f)
{
    // The function runs with the lock held, so it must not call anything that takes the lock
    // again, such as withCard, or release an object whose destructor does. For an unknown id it is
    // not run at all, and the callers that return a value then return the default they set
    // beforehand.
    std::lock_guard<std::mutex> g(store().lock);
    auto it = store().devices.find(id);
    if (it != store().devices.end())
        f(*it->second);
}

// Control table.
void ctlReset()
{
    // Held notifications are let go first, as they could not drain otherwise, and up to five
    // seconds are given for the queue to empty while the cards still exist.
    holdNotifications(false);
    waitIdle(5000);
    std::map<int, SimCard*> cards;
    {
        std::lock_guard<std::mutex> g(store().lock);
        // The map is emptied under the lock, but the cards are released after it, since a last
        // release runs destructors and the program's callback release. nextId is left alone, so an
        // id from before the reset does not come to name a new card. The call log is cleared after
        // the releases.
        cards.swap(store().devices);
        store().version = 0x0B050100;
        store().versionPresent = true;
    }
    for (auto& e : cards)
        e.second->Release();
    clearCalls();
    resetClock();
}

int ctlWaitIdle(int ms) { return waitIdle(ms); }

int ctlAddDevice(const char* name, const char* model)
{
    SimCard* card;
    {
        std::lock_guard<std::mutex> g(store().lock);
        const int id = store().nextId++;
        card = new SimCard(id, name, model);
        // The map keeps the card's first reference, which ctlRemoveDevice or ctlReset gives back.
        store().devices[id] = card;
    }
    notifyAll(card, true);
    return card->id;
}

int ctlRemoveDevice(int id)
{
    SimCard* card = nullptr;
    {
        std::lock_guard<std::mutex> g(store().lock);
        auto it = store().devices.find(id);
        if (it == store().devices.end())
            return 0;
        card = it->second;
        card->removed = true;
        store().devices.erase(it);
    }
    // The map's reference is still held here although the entry is gone, so the card is valid
    // while the notification is posted. Objects the program holds keep the card alive beyond the
    // release below, with removed set.
    notifyAll(card, false);
    card->Release();
    return 1;
}

void ctlSetInterfaces(int id, uint32_t mask)
{
    withCard(id, [&](SimCard& c) { c.interfaces = mask; });
}
void ctlSetIntAttribute(int id, uint32_t code, int64_t v)
{
    withCard(id, [&](SimCard& c) { c.intAttributes[code] = v; });
}
void ctlSetFlagAttribute(int id, uint32_t code, int v)
{
    withCard(id, [&](SimCard& c) { c.flagAttributes[code] = v != 0; });
}
void ctlRemoveAttribute(int id, uint32_t code)
{
    // Clears the code from both maps, since the caller does not say which kind it was; the program
    // then gets the answer for an attribute the card does not have.
    withCard(id, [&](SimCard& c) {
        c.intAttributes.erase(code);
        c.flagAttributes.erase(code);
    });
}
void ctlSetStatusInt(int id, uint32_t code, int64_t v)
{
    withCard(id, [&](SimCard& c) { c.status[code] = v; });
}
void ctlSetConfigFlag(int id, uint32_t code, int v)
{
    withCard(id, [&](SimCard& c) { c.configFlags[code] = v != 0; });
}
void ctlAddMode(int id, int output, uint32_t code, const char* name, long width, long height, int64_t duration,
                int64_t scale, uint32_t fieldDominance, uint32_t flags)
{
    ModeSpec m;
    m.code = code;
    // A null name is kept apart from an empty one, so that GetName can answer success with no
    // text.
    m.hasName = name != nullptr;
    m.name = name ? name : "";
    m.width = width;
    m.height = height;
    m.duration = duration;
    m.scale = scale;
    m.fieldDominance = fieldDominance;
    m.flags = flags;
    // Added at the end without a check for duplicates. An iterator the program already holds keeps
    // its old list.
    withCard(id, [&](SimCard& c) { c.modes[output ? 1 : 0].push_back(m); });
}
void ctlSetSupport(int id, int output, uint32_t mode, uint32_t pixelFormat, int supported)
{
    withCard(id, [&](SimCard& c) { c.support[output ? 1 : 0][{mode, pixelFormat}] = supported != 0; });
}
void ctlSetApiVersion(int64_t version, int present)
{
    std::lock_guard<std::mutex> g(store().lock);
    store().version = version;
    store().versionPresent = present != 0;
}
// The control table has a place for this, but the driver has no detected mode to set, so the call
// has no effect.
void ctlSetDetectedMode(int, uint32_t) {}
long ctlLive(const char* name) { return liveObjects(name); }
size_t ctlCallCount() { return callCount(); }
int ctlCallAt(size_t index, char* name, size_t size, int64_t* timeNs)
{
    std::string n;
    int64_t t = 0;
    if (!callAt(index, n, t))
        return 0;
    if (name && size) {
        // A name longer than the buffer is cut and still ends in a zero byte. Both name and timeNs
        // may be null when the caller wants just the other.
        snprintf(name, size, "%s", n.c_str());
    }
    if (timeNs)
        *timeNs = t;
    return 1;
}

void ctlSetClockMode(int realTime, int64_t duration, int64_t scale) { setClockMode(realTime != 0, duration, scale); }
int ctlWaitFrame(int64_t frame, int ms) { return waitFrame(frame, ms); }
int ctlNoDeviceMode(int, uint32_t) { return 0; }

int ctlNotifyFormat(int id, int encoder, uint32_t events, uint32_t code, uint32_t detected)
{
    SimInput* input = nullptr;
    SimEncoderInput* enc = nullptr;
    // Starts as a bare spec with the given code and progressive order. A mode that is not in the
    // card's input list is therefore still announced, with size and rate 0, as a signal the card
    // does not list would be.
    ModeSpec spec;
    spec.code = code;
    spec.fieldDominance = plexaProgressiveFrame;
    {
        std::lock_guard<std::mutex> g(store().lock);
        auto it = store().devices.find(id);
        if (it == store().devices.end())
            return 0;
        SimCard& c = *it->second;
        for (const ModeSpec& m : c.modes[0])
            if (m.code == code)
                spec = m;
        if (encoder) {
            // An object without a callback counts as none, and the call then answers 0 with
            // nothing posted. The reference taken here keeps the object alive until the posted
            // function has run.
            enc = c.encoder && c.encoder->mCallback ? c.encoder : nullptr;
            if (enc)
                enc->AddRef();
        } else {
            input = c.input && c.input->mCallback ? c.input : nullptr;
            if (input)
                input->AddRef();
        }
    }
    if (!input && !enc)
        return 0;
    post([input, enc, events, spec, detected] {
        // The mode object lives for the length of the callbacks. A program that wants it longer
        // has to add its own reference.
        auto* mode = new SimDisplayMode(spec);
        IPlexaInputCallback* ic = nullptr;
        IPlexaEncoderInputCallback* ec = nullptr;
        {
            // Read here and not when posting, so a callback removed while the notification waited
            // in the queue is not called.
            std::lock_guard<std::mutex> g(store().lock);
            ic = input ? input->mCallback : nullptr;
            ec = enc ? enc->mCallback : nullptr;
        }
        if (ic)
            ic->VideoInputFormatChanged(events, mode, detected);
        if (ec)
            ec->VideoInputSignalChanged(events, mode, detected);
        mode->Release();
        if (input)
            input->Release();
        if (enc)
            enc->Release();
    });
    return 1;
}

void ctlSetFrameMetadata(int id, uint32_t item, double value, int present)
{
    withCard(id, [&](SimCard& c) {
        if (present)
            c.frameMetadata[item] = value;
        else
            c.frameMetadata.erase(item);
    });
}

int ctlDeliverFrames(int id, int count, uint32_t rowBytes, uint32_t height, int timeoutMs)
{
    SimInput* input = nullptr;
    IPlexaMemoryAllocator* allocator = nullptr;
    std::map<uint32_t, double> metadata;
    {
        std::lock_guard<std::mutex> g(store().lock);
        auto it = store().devices.find(id);
        if (it == store().devices.end() || !it->second->input || !it->second->input->mCallback)
            return 0;
        input = it->second->input;
        input->AddRef();
        allocator = input->mAllocator;
        if (allocator)
            allocator->AddRef();
        metadata = it->second->frameMetadata;
    }
    // Every block is taken before the first delivery, so the limits decide alone which are dropped.
    std::vector<SimInputFrame*> frames;
    // Without an allocator the loop makes no frames and the call returns 0. A block the allocator
    // refuses is skipped and the next is still tried: with count 5 and an allocator that gives 3,
    // three frames are delivered and 3 is returned.
    for (int i = 0; i < count && allocator; ++i) {
        void* block = nullptr;
        if (allocator->AllocateBuffer(rowBytes * height, &block) != S_OK || !block)
            continue; // dropped
        frames.push_back(new SimInputFrame(allocator, block, long(rowBytes), long(height), metadata));
    }
    const int delivered = int(frames.size());
    for (SimInputFrame* frame : frames) {
        post([input, frame] {
            IPlexaInputCallback* cb;
            {
                std::lock_guard<std::mutex> g(store().lock);
                cb = input->mCallback;
            }
            if (cb)
                cb->VideoInputFrameArrived(frame, nullptr);
            // Drops the driver's reference, whether or not a callback was there. If the program
            // kept none, the block goes back to the allocator here.
            frame->Release();
        });
    }
    waitIdle(timeoutMs);
    if (allocator)
        allocator->Release();
    input->Release();
    return delivered;
}

int ctlDeliverCardMedia(int id, int64_t first, int count, uint32_t tcSource, uint32_t tcStartBcd, int64_t gapAt,
                        int64_t gapFrames, int timeoutMs)
{
    SimInput* input = nullptr;
    IPlexaMemoryAllocator* allocator = nullptr;
    ModeSpec mode;
    PlexaPixelFormat pf;
    uint32_t channels;
    {
        // Needs an input with a callback and an enabled, listed mode; otherwise nothing is posted.
        // Mode, pixel format and channel count are copied together, so a program that changes them
        // during the delivery does not mix two settings in one batch.
        std::lock_guard<std::mutex> g(store().lock);
        auto it = store().devices.find(id);
        if (it == store().devices.end() || !it->second->input || !it->second->input->mCallback
            || !it->second->input->mVideoMode.code || it->second->input->mVideoMode.scale <= 0)
            return 0;
        input = it->second->input;
        input->AddRef();
        allocator = input->mAllocator;
        if (allocator)
            allocator->AddRef();
        mode = input->mVideoMode;
        pf = input->mPixelFormat;
        channels = input->mAudioChannels;
    }
    const long width = mode.width, height = mode.height;
    // Two bytes a pixel unless a format below says otherwise. The 10-bit YUV format packs 48
    // pixels in 128 bytes and rounds the row up to whole groups: 320 pixels give (320 + 47) / 48 =
    // 7 groups, 896 bytes.
    long rowBytes = width * 2;
    if (pf == plexaPixelFormat10BitYUV)
        rowBytes = (width + 47) / 48 * 128;
    else if (pf == plexaPixelFormat8BitBGRA || pf == plexaPixelFormat8BitARGB || pf == plexaPixelFormat10BitRGB)
        rowBytes = width * 4;
    const size_t size = size_t(rowBytes) * size_t(height);
    auto makeFrame = [&](int64_t n, bool rightEye) -> SimMediaFrame* {
        void* block = nullptr;
        std::vector<uint8_t> own;
        if (allocator) {
            // A refused block means a dropped picture: the null returned here is kept in the
            // batch, so that the sound of that frame is still delivered.
            if (allocator->AllocateBuffer(uint32_t(size), &block) != S_OK || !block)
                return nullptr;
        } else {
            own.resize(size);
        }
        // From frame gapAt on, times are shifted by gapFrames. With gapAt 10, gapFrames 5 and a
        // duration of 1, frame 9 is at 9 and frame 10 at 15, as if five frames had been lost
        // between them.
        const int64_t time = (n + (n >= gapAt ? gapFrames : 0)) * mode.duration;
        auto* f = new SimMediaFrame(allocator, block, std::move(own), width, height, rowBytes, pf, time, mode.duration,
                                    mode.scale);
        // The right eye is drawn as a picture a million numbers further on, so the two eyes
        // differ. For a format drawFrame does not draw, the bytes are filled with a pattern made
        // from position, frame number and eye, so a test can still tell the frames apart.
        if (!simmedia::drawFrame(f->bytes(), size, pf, uint32_t(width), uint32_t(height), size_t(rowBytes),
                                 uint64_t(n) + (rightEye ? 1000000 : 0)))
            for (size_t k = 0; k < size; ++k)
                f->bytes()[k] = uint8_t((k * 7 + uint64_t(n) * 13 + (rightEye ? 101 : 0)) >> 2);
        return f;
    };
    struct Item {
        SimMediaFrame* frame;
        SimAudioPacket* audio;
        bool audioFirst;
    };
    std::vector<Item> items;
    int delivered = 0;
    for (int64_t n = first; n < first + count; ++n) {
        SimMediaFrame* f = makeFrame(n, false);
        if (f && (mode.flags & plexaDisplayModeSupports3D)) {
            // If the allocator refuses the second block, the frame goes out flat instead of being
            // dropped.
            if (SimMediaFrame* right = makeFrame(n, true))
                f->setRightEye(right);
        }
        if (f && tcSource) {
            // Frame n counts from the start label at the mode's whole rate.
            const int64_t fps = (mode.scale + mode.duration - 1) / mode.duration;
            // Undoes the two-digit coding, 0x25 giving 25. The rate above is rounded up, so 30000
            // / 1001 counts as 30 labels a second.
            auto dec = [](uint32_t b) { return int64_t((b >> 4) * 10 + (b & 15)); };
            // n is the absolute frame number and not the place in this batch, so batches delivered
            // one after another carry on the same timecode. From 01:00:00:00 at 30, frame 30 gives
            // 108030 frames in total, which is split below into 01:00:01:00.
            int64_t total = ((dec(tcStartBcd >> 24) * 60 + dec((tcStartBcd >> 16) & 0xFF)) * 60
                             + dec((tcStartBcd >> 8) & 0xFF)) * fps + dec(tcStartBcd & 0xFF) + n;
            auto bcd = [](int64_t v) { return uint32_t(((v / 10) << 4) | (v % 10)); };
            const int64_t ff = total % fps, ss = total / fps % 60, mm = total / fps / 60 % 60, hh = total / fps / 3600 % 24;
            f->setTimecode(tcSource, (bcd(hh) << 24) | (bcd(mm) << 16) | (bcd(ss) << 8) | bcd(ff));
        }
        SimAudioPacket* a = nullptr;
        if (channels) {
            // The position is summed from frame 0 because the number of samples can differ from
            // frame to frame. The sound therefore joins however the frames are divided over calls.
            uint64_t start = 0;
            for (int64_t k = 0; k < n; ++k)
                start += simCardAudioFrames(k, mode.duration, mode.scale);
            a = new SimAudioPacket(start, simCardAudioFrames(n, mode.duration, mode.scale), channels);
        }
        delivered += f != nullptr;
        // Every fourth frame (1, 5, 9 and so on) sends its sound in a call of its own before the
        // picture, and so does a frame whose picture was dropped. The others bring both in one
        // call, so the program meets both ways.
        items.push_back({f, a, !f || n % 4 == 1});
    }
    for (const Item& item : items) {
        post([input, item] {
            IPlexaInputCallback* cb;
            IPlexaScreenPreviewCallback* preview;
            {
                std::lock_guard<std::mutex> g(store().lock);
                cb = input->mCallback;
                preview = input->mPreview;
            }
            if (cb) {
                if (item.audioFirst && item.audio) {
                    cb->VideoInputFrameArrived(nullptr, item.audio);
                    if (item.frame)
                        cb->VideoInputFrameArrived(item.frame, nullptr);
                } else if (item.frame || item.audio) {
                    cb->VideoInputFrameArrived(item.frame, item.audio);
                }
            }
            // The preview gets the frame after the input callback and also when no input callback
            // is left.
            if (preview && item.frame)
                preview->DrawFrame(item.frame);
            // Released on every path, with or without callbacks, as the batch owns one reference
            // to each frame and packet.
            if (item.frame)
                item.frame->Release();
            if (item.audio)
                item.audio->Release();
        });
    }
    waitIdle(timeoutMs);
    if (allocator)
        allocator->Release();
    input->Release();
    return delivered;
}

// One H.265 unit of the encoder input with its picture's time.
class SimH265Packet final : public Object<IPlexaH265NALPacket> {
public:
    SimH265Packet(const std::vector<uint8_t>& unit, int64_t time, int64_t duration, int64_t scale)
        : Object("IPlexaH265NALPacket", IID_IPlexaH265NALPacket), mBytes(unit), mTime(time), mDuration(duration),
          mScale(scale)
    {
    }
    // The units are stored without start codes, so both byte getters give the same address and
    // both size getters the same length.
    HRESULT GetBytes(void** b) override { return GetBytesNoPrefix(b); }
    long GetSize() override { return long(mBytes.size()); }
    HRESULT GetStreamTime(PlexaTimeValue* t, PlexaTimeValue* d, PlexaTimeScale scale) override
    {
        if (t)
            *t = mTime * scale / mScale;
        if (d)
            *d = mDuration * scale / mScale;
        return S_OK;
    }
    PlexaPixelFormat GetPixelFormat() override { return plexaPixelFormatH265; }
    HRESULT GetTimecode(uint32_t, IPlexaTimecode** tc) override
    {
        if (tc)
            *tc = nullptr;
        return S_FALSE;
    }
    uint32_t GetPacketType() override { return 0; }
    HRESULT GetUnitType(uint8_t* type) override
    {
        // The type is in bits 1 to 6 of the unit's first byte; a first byte of 0x42 gives 33. An
        // empty unit has no such byte and is refused.
        if (!type || mBytes.empty())
            return E_FAIL;
        *type = uint8_t((mBytes[0] >> 1) & 0x3F);
        return S_OK;
    }
    HRESULT GetBytesNoPrefix(void** b) override
    {
        if (!b)
            return E_POINTER;
        *b = mBytes.data();
        return S_OK;
    }
    long GetPayloadSize() override { return long(mBytes.size()); }
    HRESULT GetPacketTime(PlexaTimeValue* t, PlexaTimeScale scale) override
    {
        if (t)
            *t = mTime * scale / mScale;
        return S_OK;
    }

protected:
    HRESULT queryOther(REFIID iid, LPVOID* out) override
    {
        if (!PlexaIIDEquals(iid, IID_IPlexaEncoderVideoPacket))
            return E_NOINTERFACE;
        // The same object answers for the base packet interface, so no new one is made and the
        // caller needs a reference of its own to this one.
        AddRef();
        *out = static_cast<IPlexaEncoderVideoPacket*>(this);
        return S_OK;
    }

private:
    std::vector<uint8_t> mBytes;
    int64_t mTime, mDuration, mScale;
};

// The PCM audio of one frame of the encoder input.
class SimEncoderAudioPacket final : public Object<IPlexaEncoderAudioPacket> {
public:
    SimEncoderAudioPacket(uint64_t start, uint32_t frames, uint32_t channels)
        : Object("IPlexaEncoderAudioPacket", IID_IPlexaEncoderAudioPacket), mStart(start),
          mBytes(size_t(frames) * channels * 4)
    {
        // The same samples in the same layout as SimAudioPacket, so for equal positions the
        // encoder input and the plain input carry the same sound.
        for (uint32_t f = 0; f < frames; ++f)
            for (uint32_t c = 0; c < channels; ++c) {
                const int32_t v = simCardAudioSample(start + f, c);
                std::memcpy(&mBytes[(size_t(f) * channels + c) * 4], &v, 4);
            }
    }
    HRESULT GetBytes(void** b) override
    {
        if (!b)
            return E_POINTER;
        *b = mBytes.data();
        return S_OK;
    }
    long GetSize() override { return long(mBytes.size()); }
    HRESULT GetPacketTime(PlexaTimeValue* t, PlexaTimeScale scale) override
    {
        if (t)
            *t = PlexaTimeValue(mStart) * scale / 48000;
        return S_OK;
    }
    uint32_t GetCodec() override { return plexaAudioFormatPCM; }

private:
    uint64_t mStart;
    std::vector<uint8_t> mBytes;
};

int ctlDeliverEncoderMedia(int id, int64_t first, int count, int delimiters, int timeoutMs)
{
    SimEncoderInput* enc = nullptr;
    ModeSpec mode;
    uint32_t channels;
    {
        // A negative first frame is refused, as the frame number picks a picture by its remainder,
        // which would be negative too.
        std::lock_guard<std::mutex> g(store().lock);
        auto it = store().devices.find(id);
        if (it == store().devices.end() || first < 0)
            return 0;
        // The encoder input that is enabled, whichever object the program holds.
        for (SimEncoderInput* e : it->second->encoders)
            if (e->mCallback && e->mVideoMode.code && e->mVideoMode.scale > 0)
                enc = e;
        if (!enc)
            return 0;
        // Held through the encoding and all posted frames; each way out of the function has to see
        // that it is released.
        enc->AddRef();
        mode = enc->mVideoMode;
        channels = enc->mAudioChannels;
    }
    // Called without the store's lock, since the first call for a size and rate encodes all
    // pictures of the loop and would hold up every driver call meanwhile.
    auto loop = simhevc::hevcLoop(int(mode.width), int(mode.height), mode.duration, mode.scale, delimiters != 0);
    if (!loop->error.empty()) {
        enc->Release();
        return 0;
    }
    withCard(id, [&](SimCard& c) {
        // Filled only if empty, so bytes a test set on purpose, wrong ones included, are not
        // replaced by the real box.
        if (c.esds.empty()) {
            c.esds = loop->hvcCBox;
            c.esdsReported = uint32_t(loop->hvcCBox.size());
        }
    });
    uint64_t audioStart = 0;
    for (int64_t k = 0; k < first; ++k)
        audioStart += simCardAudioFrames(k, mode.duration, mode.scale);
    for (int64_t n = first; n < first + count; ++n) {
        const uint32_t frames = simCardAudioFrames(n, mode.duration, mode.scale);
        // Copies the shared pointer, which keeps the pictures alive until the last queued frame is
        // out. Everything else is copied by value, as audioStart moves on with each turn of the
        // loop.
        post([enc, loop, n, mode, channels, audioStart, frames] {
            IPlexaEncoderInputCallback* cb;
            {
                std::lock_guard<std::mutex> g(store().lock);
                cb = enc->mCallback;
            }
            if (!cb)
                return;
            // The pictures repeat while the times keep rising: with 120 pictures, frame 125 sends
            // picture 5 at 125 frame durations. 120 is a multiple of the key picture distance of
            // 30, so the loop starts again on a key picture.
            for (const auto& unit : loop->pictures[size_t(n % int64_t(loop->pictures.size()))]) {
                auto* p = new SimH265Packet(unit, n * mode.duration, mode.duration, mode.scale);
                cb->VideoPacketArrived(p);
                p->Release();
            }
            if (channels) {
                auto* a = new SimEncoderAudioPacket(audioStart, frames, channels);
                cb->AudioPacketArrived(a);
                a->Release();
            }
        });
        audioStart += frames;
    }
    // Posted behind the frames, so the reference goes after the last of them has used the encoder
    // input, even when the wait below ends early.
    post([enc] { enc->Release(); });
    waitIdle(timeoutMs);
    return count;
}

size_t ctlEncoderStreamBytes(int id, int delimiters, void* buffer, size_t size)
{
    ModeSpec mode;
    withCard(id, [&](SimCard& c) {
        for (SimEncoderInput* e : c.encoders)
            if (e->mVideoMode.code)
                mode = e->mVideoMode;
    });
    if (!mode.code || mode.scale <= 0)
        return 0;
    auto loop = simhevc::hevcLoop(int(mode.width), int(mode.height), mode.duration, mode.scale, delimiters != 0);
    if (!loop->error.empty())
        return 0;
    // Copies what fits but returns the whole length. A caller can pass a null buffer first to
    // learn the size and then call again with enough room.
    if (buffer)
        std::memcpy(buffer, loop->annexB.data(), std::min(size, loop->annexB.size()));
    return loop->annexB.size();
}

long ctlLiveFrames()
{
    // Both kinds of captured frame are counted under the first name, so a test can see whether the
    // program has let go of every frame, captured or made by the output.
    return liveObjects("IPlexaVideoInputFrame") + liveObjects("IPlexaMutableVideoFrame");
}

void ctlSetEsds(int id, const void* data, uint32_t size, uint32_t reported)
{
    withCard(id, [&](SimCard& c) {
        c.esds.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        c.esdsReported = reported;
    });
}

// Says whether the program has set the code at all, which the value alone could not tell from a
// value of 0.
int ctlConfigInt(int id, uint32_t code, int64_t* value)
{
    int found = 0;
    withCard(id, [&](SimCard& c) {
        auto it = c.configInts.find(code);
        if (it != c.configInts.end()) {
            found = 1;
            if (value)
                *value = it->second;
        }
    });
    return found;
}

void ctlSetDeckError(int id, uint32_t error)
{
    withCard(id, [&](SimCard& c) { c.deckError = error; });
}

int ctlDeckNotify(int id, int kind, uint32_t a, uint32_t b)
{
    SimDeck* deck = nullptr;
    {
        std::lock_guard<std::mutex> g(store().lock);
        auto it = store().devices.find(id);
        if (it == store().devices.end() || !it->second->deck || !it->second->deck->mCallback)
            return 0;
        deck = it->second->deck;
        deck->AddRef();
    }
    post([deck, kind, a, b] {
        IPlexaDeckControlStatusCallback* cb;
        {
            std::lock_guard<std::mutex> g(store().lock);
            cb = deck->mCallback;
        }
        if (cb) {
            // a and b are passed on as they are; the timecode update uses just the first. A kind
            // that is none of the three named ones is sent as a status change.
            switch (kind) {
            case simDeckTimecode: cb->TimecodeUpdate(a); break;
            case simDeckVTRState: cb->VTRControlStateChanged(a, b); break;
            case simDeckEvent: cb->DeckControlEventReceived(a, b); break;
            default: cb->DeckControlStatusChanged(a, b); break;
            }
        }
        deck->Release();
    });
    return 1;
}

void ctlSetConfirmStops(int id, int confirm)
{
    withCard(id, [&](SimCard& c) { c.confirmStops = confirm != 0; });
}

// Carries out a stop the program asked for at a time, at the moment the test chooses. Answers 0
// when none is pending, so a second call does nothing.
int ctlFinishScheduledStop(int id)
{
    SimOutput* output = nullptr;
    bool confirm = false;
    {
        std::lock_guard<std::mutex> g(store().lock);
        auto it = store().devices.find(id);
        if (it == store().devices.end() || !it->second->output || !it->second->timedStopPending)
            return 0;
        SimCard& c = *it->second;
        c.timedStopPending = false;
        output = c.output;
        // Read before mRunning is cleared, for the same reason as in StopScheduledPlayback: an
        // output that is not running any more brings no confirmation.
        confirm = output->mRunning && c.confirmStops;
        output->mRunning = false;
        output->AddRef();
    }
    if (confirm)
        output->postStopped();
    output->Release();
    return 1;
}

int ctlCompleteOldest(int id, int count, uint32_t result)
{
    SimOutput* output = nullptr;
    std::vector<IPlexaVideoFrame*> frames;
    {
        std::lock_guard<std::mutex> g(store().lock);
        auto it = store().devices.find(id);
        if (it == store().devices.end() || !it->second->output || !it->second->output->mCallback)
            return 0;
        output = it->second->output;
        output->AddRef();
        auto& q = output->mScheduled;
        // A negative count takes all. With 5 frames waiting and a count of 3, the oldest three are
        // completed and two stay.
        const size_t n = count < 0 ? q.size() : std::min(q.size(), size_t(count));
        frames.assign(q.begin(), q.begin() + long(n));
        // Taken out before the callbacks run, so a program that asks for the buffered count inside
        // its callback sees the whole batch gone. The references move from mScheduled to the
        // posted function.
        q.erase(q.begin(), q.begin() + long(n));
    }
    const int n = int(frames.size());
    post([output, frames, result] {
        IPlexaVideoOutputCallback* cb;
        {
            std::lock_guard<std::mutex> g(store().lock);
            cb = output->mCallback;
        }
        for (auto* f : frames) {
            if (cb)
                cb->ScheduledFrameCompleted(f, result);
            // Released after the callback has seen the frame, and also when the callback was
            // removed in the meantime.
            f->Release();
        }
        output->Release();
    });
    return n;
}

// Every scheduled frame completes with the result.
int ctlCompleteFrames(int id, uint32_t result) { return ctlCompleteOldest(id, -1, result); }

int ctlRenderAudio(int id, int preroll)
{
    SimOutput* output = nullptr;
    {
        std::lock_guard<std::mutex> g(store().lock);
        auto it = store().devices.find(id);
        if (it == store().devices.end() || !it->second->output || !it->second->output->mAudioCallback)
            return 0;
        output = it->second->output;
        output->AddRef();
    }
    post([output, preroll] {
        IPlexaAudioOutputCallback* cb;
        {
            std::lock_guard<std::mutex> g(store().lock);
            cb = output->mAudioCallback;
        }
        if (cb)
            cb->RenderAudioSamples(preroll != 0);
        output->Release();
    });
    return 1;
}

int64_t ctlScheduleCount(int id, int kind)
{
    int64_t n = 0;
    withCard(id, [&](SimCard& c) {
        // Kind 0 counts scheduled pictures, 1 counts audio blocks, and any other kind adds up the
        // sample frames in those blocks.
        if (kind == 0)
            n = int64_t(c.frameLog.size());
        else if (kind == 1)
            n = int64_t(c.audioLog.size());
        else
            for (const auto& a : c.audioLog)
                n += a.frames;
    });
    return n;
}

int ctlDumpSchedule(int id, const char* videoPath, const char* audioPath)
{
    std::vector<SimCard::LoggedFrame> frames;
    std::vector<SimCard::LoggedAudio> audio;
    // The logs are copied so that the slow file writing below does not hold the store's lock while
    // the program goes on scheduling.
    withCard(id, [&](SimCard& c) {
        frames = c.frameLog;
        audio = c.audioLog;
    });
    // Video by display time; a time scheduled again keeps its last frame.
    std::map<long double, size_t> order;
    // Keyed by seconds, so frames given in different time scales still sort together: 1 at scale
    // 25 and 2 at scale 50 are the same moment. Later log entries replace earlier ones, and the
    // function returns the number of distinct times, not the number of scheduled frames.
    for (size_t i = 0; i < frames.size(); ++i)
        order[frames[i].scale ? (long double)frames[i].time / frames[i].scale : 0] = i;
    if (videoPath) {
        FILE* f = std::fopen(videoPath, "wb");
        if (!f)
            return -1;
        for (const auto& e : order)
            std::fwrite(frames[e.second].bytes.data(), 1, frames[e.second].bytes.size(), f);
        std::fclose(f);
    }
    if (audioPath) {
        // Sample frames at 48 kHz from the earliest stream time on; later blocks overwrite.
        const uint32_t channels = 16;
        int64_t first = INT64_MAX, end = INT64_MIN;
        // A time of 1001 at scale 30000 becomes 1001 * 48000 / 30000 = 1601, the fraction cut. A
        // scale of 0 counts as time 0.
        auto at48k = [](int64_t t, int64_t scale) { return scale == 48000 ? t : (scale ? t * 48000 / scale : 0); };
        for (const auto& a : audio) {
            first = std::min(first, at48k(a.time, a.scale));
            end = std::max(end, at48k(a.time, a.scale) + int64_t(a.frames));
        }
        std::vector<int32_t> pcm;
        // The span decides the memory, so one stray time could ask for a huge block. At 2^28
        // sample frames, a little over an hour and a half, or more, nothing is filled in and the
        // file is written empty.
        if (!audio.empty() && end - first < (int64_t(1) << 28))
            pcm.assign(size_t(end - first) * channels, 0);
        for (const auto& a : audio) {
            // A block with another channel count does not fit the 16-channel layout and is left
            // out. It still counts in the span, so its time shows as silence.
            if (pcm.empty() || a.channels != channels)
                continue;
            // first is the smallest start and end the largest end of all blocks, so each block
            // lies wholly inside the vector.
            const size_t offset = size_t(at48k(a.time, a.scale) - first) * channels;
            std::memcpy(pcm.data() + offset, a.bytes.data(), a.bytes.size());
        }
        FILE* f = std::fopen(audioPath, "wb");
        if (!f)
            return -1;
        std::fwrite(pcm.data(), 4, pcm.size(), f);
        std::fclose(f);
    }
    return int(order.size());
}

int ctlPendingStop(int id, int64_t* time, int64_t* scale)
{
    int pending = 0;
    // The time and scale are those of the last timed stop and are filled in even when it is no
    // longer pending; the return value alone says whether one is.
    withCard(id, [&](SimCard& c) {
        pending = c.timedStopPending;
        if (time)
            *time = c.timedStop;
        if (scale)
            *scale = c.timedStopScale;
    });
    return pending;
}

void ctlSetDeckState(int id, uint32_t mode, uint32_t flags)
{
    withCard(id, [&](SimCard& c) {
        c.deckMode = mode;
        c.deckFlags = flags;
    });
}

void ctlSetAudioTake(int id, uint32_t frames)
{
    withCard(id, [&](SimCard& c) { c.audioTake = frames; });
}

void ctlSetDeckTimecode(int id, uint32_t startBcd, int running)
{
    withCard(id, [&](SimCard& c) {
        c.deckTcStart = startBcd;
        c.deckTcRunning = running != 0;
        // Counting starts from this call. Stopping the timecode shows startBcd as given, not the
        // label it had reached, so a test that wants to freeze the tape passes the label to freeze
        // at.
        c.deckTcFrame = currentFrame();
    });
}

int ctlOutputRunning(int id)
{
    int running = 0;
    withCard(id, [&](SimCard& c) { running = c.output && c.output->mRunning; });
    return running;
}

void ctlHold(int hold) { holdNotifications(hold != 0); }
// This and the four entries below fill places of the control table for which this driver has
// nothing to do; those that return a value answer 0.
void ctlNoPreset(int, uint32_t, int64_t, const char*, long, long) {}
void ctlNoPresetInt(int, uint32_t, int64_t, uint32_t, int64_t, int) {}
void ctlNoAnswerDelay(int, int) {}
uint32_t ctlNoDeviceModeRead(int) { return 0; }
int ctlNoEncodingMode(int, int64_t*, int64_t*) { return 0; }

void ctlSetProfileGroup(int id, int group)
{
    withCard(id, [&](SimCard& c) { c.profileGroup = group; });
}

int ctlChangeProfile(int group, int streamsWillStop, int activate)
{
    struct Target {
        SimCard* card;
        IPlexaProfileCallback* callback;
    };
    std::vector<Target> targets;
    {
        std::lock_guard<std::mutex> g(store().lock);
        for (auto& e : store().devices)
            if (group != 0 && e.second->profileGroup == group && e.second->profileCallback) {
                // Card and callback are both referenced, because the program may replace the
                // callback or the card may be unplugged before the posted function runs.
                e.second->AddRef();
                e.second->profileCallback->AddRef();
                targets.push_back({e.second, e.second->profileCallback});
            }
    }
    const int count = int(targets.size());
    post([targets, streamsWillStop, activate] {
        // Two passes, so that every card of the group has been told of the change before the first
        // one hears that its new profile is active.
        for (const Target& t : targets) {
            SimProfile* p = new SimProfile(t.card);
            t.callback->ProfileChanging(p, streamsWillStop != 0);
            p->Release();
        }
        for (const Target& t : targets) {
            if (activate) {
                SimProfile* p = new SimProfile(t.card);
                t.callback->ProfileActivated(p);
                p->Release();
            }
            // Releases the references taken above, also when activate is 0 and the second pass
            // announces nothing.
            t.callback->Release();
            t.card->Release();
        }
    });
    return count;
}

void ctlSetRegister(int id, uint16_t reg, uint8_t value)
{
    withCard(id, [&](SimCard& c) {
        // The card has 256 registers while the number is 16 bits wide; a higher number is ignored
        // here and read as -1 in ctlRegisterValue.
        if (reg < 256)
            c.registers[reg] = value;
    });
}
int ctlRegisterValue(int id, uint16_t reg)
{
    // -1 lies outside the range of a register's byte, so it tells an unknown card or register from
    // one that holds 0.
    int v = -1;
    withCard(id, [&](SimCard& c) { v = reg < 256 ? c.registers[reg] : -1; });
    return v;
}
int ctlImagesWritten(int id, uint32_t* address, uint32_t* length, uint8_t* eeprom)
{
    int n = 0;
    withCard(id, [&](SimCard& c) {
        n = c.images;
        if (address)
            *address = c.lastAddress;
        if (length)
            *length = c.lastLength;
        if (eeprom)
            *eeprom = c.lastEeprom;
    });
    return n;
}
void ctlSetProgramming(int id, uint32_t step, int success)
{
    withCard(id, [&](SimCard& c) {
        // The step is what each poll adds: 25 gives 0, 25, 50, 75 and then 100 with done on the
        // fifth poll. A step of 0 plays a programming run that does not end.
        c.programStep = step;
        c.programSuccess = success != 0;
    });
}

// Filled by position, so the entries must keep the order of SimDriverControl's members. Two
// entries with the same signature can change places without a word from the compiler. Users of the
// table have to test the null entries before calling them.
const SimDriverControl kControl = {
    6, ctlReset, ctlWaitIdle, ctlAddDevice, ctlRemoveDevice, ctlSetInterfaces, ctlSetIntAttribute,
    ctlSetFlagAttribute, ctlRemoveAttribute, ctlSetStatusInt, ctlSetConfigFlag, ctlAddMode, ctlSetSupport,
    ctlSetApiVersion, ctlSetDetectedMode, failNext, ctlLive, ctlCallCount, ctlCallAt, callsNamed,
    ctlSetClockMode, advanceFrames, currentFrame, ctlWaitFrame, ctlNoDeviceMode,
    ctlNotifyFormat, ctlSetFrameMetadata, ctlDeliverFrames, ctlLiveFrames, ctlSetEsds, ctlConfigInt,
    ctlSetDeckError, ctlDeckNotify, ctlCompleteFrames, ctlOutputRunning,
    ctlHold, ctlNoPreset, ctlNoPresetInt, ctlNoAnswerDelay, ctlNoDeviceModeRead, ctlNoEncodingMode,
    ctlSetProfileGroup, ctlChangeProfile, ctlDeliverCardMedia,
    nullptr, // no driver version in the card library
    ctlSetRegister, ctlRegisterValue, ctlImagesWritten, ctlSetProgramming,
    nullptr, nullptr, // no streaming media
    ctlDeliverEncoderMedia, ctlEncoderStreamBytes,
    ctlSetConfirmStops, ctlFinishScheduledStop, ctlCompleteOldest, ctlRenderAudio, ctlScheduleCount,
    ctlDumpSchedule, ctlPendingStop, ctlSetDeckState, ctlSetDeckTimecode, ctlSetAudioTake,
};

} // namespace

// Each call makes a new iterator over the cards present now, and the caller owns its one
// reference. A failure made here gives null.
SIM_EXPORT IPlexaIterator* CreatePlexaIteratorInstance_0004(void)
{
    if (failCall("CreatePlexaIteratorInstance"))
        return nullptr;
    return new SimIterator;
}

#ifndef SIM_PLEXA_NO_DISCOVERY
SIM_EXPORT IPlexaDiscovery* CreatePlexaDiscoveryInstance_0003(void)
{
    if (failCall("CreatePlexaDiscoveryInstance"))
        return nullptr;
    return new SimDiscovery;
}
#endif

SIM_EXPORT IPlexaAPIInformation* CreatePlexaAPIInformationInstance_0001(void)
{
    if (failCall("CreatePlexaAPIInformationInstance"))
        return nullptr;
    return new SimAPIInformation;
}

// No simulated preview, conversion or ancillary helpers: the factories exist and answer none.
SIM_EXPORT IPlexaGLScreenPreviewHelper* CreateOpenGLScreenPreviewHelper_0001(void)
{
    logCall("CreateOpenGLScreenPreviewHelper");
    return nullptr;
}

SIM_EXPORT IPlexaScreenPreviewCallback* CreateCocoaScreenPreview_0001(void*)
{
    logCall("CreateCocoaScreenPreview");
    return nullptr;
}

SIM_EXPORT IPlexaVideoConversion* CreateVideoConversionInstance_0001(void)
{
    logCall("CreateVideoConversionInstance");
    return nullptr;
}

SIM_EXPORT IPlexaVideoFrameAncillaryPackets* CreateVideoFrameAncillaryPacketsInstance_0001(void)
{
    logCall("CreateVideoFrameAncillaryPacketsInstance");
    return nullptr;
}

SIM_EXPORT const SimDriverControl* PlexaSimControl_0001(void) { return &kControl; }

namespace {

// Cards named in the environment, with a real-time feeder and a FIFO that unplugs and plugs
// them (see the head of this file).
class EnvironmentCards {
public:
    EnvironmentCards()
    {
        const char* spec = std::getenv("IXOR_SIM_CAPTURE_CARDS");
        if (!spec || !*spec)
            return;
        std::string all = spec;
        size_t at = 0;
        // "A:Hi50;B" gives the items "A:Hi50" and "B". The step past the separator takes at beyond
        // the length after the last item, which ends the loop; a trailing semicolon just adds an
        // empty item, which is skipped.
        while (at <= all.size()) {
            size_t end = all.find(';', at);
            if (end == std::string::npos)
                end = all.size();
            const std::string item = all.substr(at, end - at);
            const size_t colon = item.find(':');
            // An item that starts with a colon has no name and is skipped. One without a colon
            // becomes a card with a name and no modes.
            if (!item.empty() && colon != 0) {
                Card c;
                c.name = item.substr(0, colon);
                c.modes = colon == std::string::npos ? std::string() : item.substr(colon + 1);
                // The card's own id, from its name (and how many of that name came before), so a
                // card keeps it when the others listed change.
                int64_t same = 0;
                for (const Card& other : mCards)
                    same += other.name == c.name;
                c.persistentId = persistentIdOf(c.name, same);
                mCards.push_back(c);
                // Plugs the copy in the vector, as plug writes the id into the card it is given.
                // The cards are there before the library's loading ends, so the program's first
                // iterator finds them.
                plug(mCards.back());
            }
            at = end + 1;
        }
        if (mCards.empty())
            return;
        // Opened before the thread starts, because the feeder uses mFifo and mCards without a
        // lock; from then on they are the feeder's until it is joined.
        openFifo();
        mFeeder = std::thread([this] { feed(); });
    }
    ~EnvironmentCards()
    {
        // The feeder looks at this flag once a round and sleeps no longer than 100 ms in each. It
        // has to be joined before the FIFO is closed, since it may be reading from it.
        mStop = true;
        if (mFeeder.joinable())
            mFeeder.join();
        if (mFifo >= 0)
            close(mFifo);
    }

private:
    // A card's frames run on its own clock from the moment its input is enabled in a mode: frame
    // base + k is due k frame durations after start, so a capture lasts as long as it ran.
    struct Card {
        std::string name;
        std::string modes; // "Hi50,Hi59"
        int64_t persistentId = 0;
        int id = 0; // 0 while unplugged
        // The number of the next frame to deliver. It goes on rising through stops, mode changes
        // and unplugging, so no picture number comes twice in a run.
        int64_t next = 0;
        bool running = false;
        int64_t duration = 0;
        int64_t scale = 0;
        std::chrono::steady_clock::time_point start;
        int64_t base = 0;
        std::chrono::steady_clock::time_point heldUntil; // a stall: no frames before it
    };
    static int64_t persistentIdOf(const std::string& name, int64_t same)
    {
        uint32_t h = 2166136261u; // FNV-1a
        // Hashes the bytes as unsigned, so a name with characters beyond ASCII gives the same id
        // whether or not char is signed on the platform.
        for (unsigned char ch : name)
            h = (h ^ ch) * 16777619u;
        // Keeps ids between 0x51000000 and 0x51FFFFFF. The number of earlier cards with the same
        // name is added, so a second card of that name gets the id next to the first one's instead
        // of the same one.
        return 0x51000000 + int64_t((h + uint32_t(same)) & 0x00FFFFFF);
    }
    // A display mode's own frame rate and field order, from its code: "pal " and "palp" (625
    // lines) 25, "ntsc" and "ntsp" 29.97, "nt23" and "23ps" 23.98, "24ps" 24, else the rate in
    // its last two characters ("Hi50" 25 interlaced, "Hp59" 59.94, "4k23" 23.98).
    static void modeRate(const char* c, int64_t& d, int64_t& sc, uint32_t& dominance)
    {
        const std::string m(c);
        // An 'i' as the second character marks an interlaced mode, as in "Hi50". For those the
        // caller's field order is left as it was passed in; the others are set to progressive.
        const bool interlaced = m == "pal " || m == "ntsc" || (m.size() == 4 && m[1] == 'i');
        if (!interlaced)
            dominance = fourCC("prog");
        std::string rate = m.substr(2);
        if (m == "pal " || m == "palp")
            rate = "25";
        else if (m == "ntsc" || m == "ntsp")
            rate = "29";
        else if (m == "nt23" || m == "23ps")
            rate = "23";
        else if (m == "24ps")
            rate = "24";
        const struct {
            const char* code;
            int64_t duration, scale; // progressive; an interlaced mode's field rate halves it
        } rates[] = {{"23", 1001, 24000}, {"24", 1, 24},   {"25", 1, 25},      {"29", 1001, 30000},
                     {"30", 1, 30},       {"50", 1, 50},   {"59", 1001, 60000}, {"60", 1, 60}};
        // The answer for a code whose rate is not in the table: 29.97 frames a second. The loop
        // below replaces it when the rate is known.
        d = 1001;
        sc = 30000;
        for (const auto& r : rates)
            if (rate == r.code) {
                d = r.duration;
                sc = r.scale;
            }
        // "Hi50" and "Hi59" name their field rate: 25 and 29.97 frames.
        if (interlaced && (rate == "50" || rate == "59" || rate == "60"))
            sc /= 2;
    }
    // The card arrives with its modes and persistent id: its arrival waits until they are set.
    static void plug(Card& card)
    {
        holdNotifications(true);
        const int id = ctlAddDevice(card.name.c_str(), "Simulated card");
        ctlSetIntAttribute(id, plexaAttributePersistentID, card.persistentId);
        const std::string& modes = card.modes;
        // Codes are four characters with a separator after each, hence steps of 5: "Hi50,Hi59" is
        // read at 0 and at 5. What stands in the separator's place is not looked at, and a rest of
        // fewer than four characters is left out.
        for (size_t p = 0; p + 4 <= modes.size(); p += 5) {
            const char c[5] = {modes[p], modes[p + 1], modes[p + 2], modes[p + 3], 0};
            const uint32_t code = fourCC(c);
            int64_t d = 1, sc = 25;
            // Upper field first, unless modeRate finds the mode to be progressive.
            uint32_t dominance = fourCC("uppr");
            modeRate(c, d, sc, dominance);
            ctlAddMode(id, 0, code, c, 320, 240, d, sc, dominance, 0);
            // 8-bit "2vuy" is the one pixel format declared supported, so a program that asks
            // before enabling settles on it.
            ctlSetSupport(id, 0, code, fourCC("2vuy"), 1);
        }
        holdNotifications(false);
        card.id = id;
        card.running = false;
    }
    void openFifo()
    {
        const char* path = std::getenv("IXOR_SIM_CAPTURE_FIFO");
        if (!path || !*path)
            return;
        struct stat st {};
        // Something already at the path is used as it is. A new FIFO is open to the owner alone.
        // On failure the cards still run, just without commands.
        if (stat(path, &st) != 0 && mkfifo(path, 0600) != 0) {
            std::perror("IXOR_SIM_CAPTURE_FIFO");
            return;
        }
        // Read and write, so that the FIFO never reads as ended between two writers.
        mFifo = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (mFifo < 0)
            std::perror("IXOR_SIM_CAPTURE_FIFO");
    }
    // The whole lines written to the FIFO so far, each "unplug NAME" or "plug NAME".
    void readFifo()
    {
        if (mFifo < 0)
            return;
        char buffer[512];
        ssize_t n;
        // The FIFO is opened non-blocking, so the read returns at once when nothing is waiting and
        // the feeder's frames are not held up.
        while ((n = read(mFifo, buffer, sizeof buffer)) > 0)
            mPending.append(buffer, size_t(n));
        size_t end;
        // Only whole lines are carried out. A command that has arrived in part stays in mPending
        // until a later round brings its line end. A carriage return before the line end is
        // dropped, or it would count as part of the name.
        while ((end = mPending.find('\n')) != std::string::npos) {
            std::string line = mPending.substr(0, end);
            mPending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            command(line);
        }
        if (mPending.size() > 4096)
            mPending.clear(); // no line end in sight
    }
    void command(const std::string& line)
    {
        const size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        // The name is all that follows the first space, so it may contain spaces itself. For
        // "stall" the rest still has the time at its end, which stall splits off.
        const std::string name = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (line.empty())
            return;
        if (verb == "stall") {
            stall(name);
            return;
        }
        if (verb != "plug" && verb != "unplug") {
            std::fprintf(stderr,
                         "IXOR_SIM_CAPTURE_FIFO: \"%s\" is none of \"plug NAME\", \"unplug NAME\" and \"stall NAME MS\"\n",
                         line.c_str());
            return;
        }
        for (Card& c : mCards) {
            if (c.name != name)
                continue;
            // Plugging in a card that is plugged in, or unplugging one that is not, changes
            // nothing, and the message then tells the state it is in. The first card with the name
            // is taken.
            if (verb == "unplug" && c.id) {
                ctlRemoveDevice(c.id);
                c.id = 0;
                c.running = false;
            } else if (verb == "plug" && !c.id) {
                plug(c);
            }
            std::fprintf(stderr, "IXOR_SIM_CAPTURE_FIFO: %s %s\n", name.c_str(), c.id ? "plugged in" : "unplugged");
            return;
        }
        std::fprintf(stderr, "IXOR_SIM_CAPTURE_FIFO: no card is named \"%s\"\n", name.c_str());
    }
    // "NAME MS": the card's frames are held from now for MS milliseconds (1 to 60000).
    void stall(const std::string& args)
    {
        // Split at the last space, so "My Card 500" is the card "My Card" and 500 ms. Without a
        // space there are no digits and the command is refused.
        const size_t space = args.rfind(' ');
        const std::string name = space == std::string::npos ? std::string() : args.substr(0, space);
        const std::string digits = space == std::string::npos ? std::string() : args.substr(space + 1);
        // At most five digits are let through, so std::stol can neither overflow nor throw. Signs,
        // letters and an empty text become 0, which the range check refuses.
        const long ms = digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos
                            ? 0
                            : std::stol(digits);
        if (ms < 1 || ms > 60000) {
            std::fprintf(stderr, "IXOR_SIM_CAPTURE_FIFO: \"stall %s\" gives no time of 1 to 60000 ms\n", args.c_str());
            return;
        }
        for (Card& c : mCards)
            if (c.name == name && c.id) {
                // A further stall replaces the end of the one that is running and may shorten it.
                c.heldUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
                std::fprintf(stderr, "IXOR_SIM_CAPTURE_FIFO: %s stalls for %ld ms\n", name.c_str(), ms);
                return;
            }
        std::fprintf(stderr, "IXOR_SIM_CAPTURE_FIFO: no card plugged in is named \"%s\"\n", name.c_str());
    }
    // The enabled input mode's frame duration and time scale; false while the input delivers nothing.
    static bool enabledRate(int id, int64_t& duration, int64_t& scale)
    {
        // Copies the rate under the lock and lets go of it, as ctlDeliverCardMedia takes the lock
        // itself.
        std::lock_guard<std::mutex> g(store().lock);
        auto it = store().devices.find(id);
        if (it == store().devices.end() || !it->second->input || !it->second->input->mCallback)
            return false;
        const ModeSpec& mode = it->second->input->mVideoMode;
        if (!mode.code || mode.duration <= 0 || mode.scale <= 0)
            return false;
        duration = mode.duration;
        scale = mode.scale;
        return true;
    }
    void feed()
    {
        using namespace std::chrono;
        while (!mStop) {
            readFifo();
            const auto now = steady_clock::now();
            auto wake = now + milliseconds(100); // how soon an enabled input or a command is noticed
            for (Card& c : mCards) {
                int64_t duration = 0, scale = 0;
                // An unplugged or disabled card loses its running mark, so its clock starts afresh
                // when the input is enabled again and the time in between brings no frames.
                if (!c.id || !enabledRate(c.id, duration, scale)) {
                    c.running = false;
                    continue;
                }
                if (!c.running || duration != c.duration || scale != c.scale) {
                    c.running = true;
                    c.duration = duration;
                    c.scale = scale;
                    c.start = now;
                    // The new clock counts from the first frame not yet delivered, so a change of
                    // rate neither repeats nor skips a picture number.
                    c.base = c.next;
                }
                // The card's clock runs on during a stall. When it ends, the frames that fell due
                // meanwhile come in one batch, or are dropped by the rule below if there are too
                // many.
                if (now < c.heldUntil) {
                    wake = std::min(wake, c.heldUntil);
                    continue;
                }
                // Frames due by now: the first at the start, then one per frame duration.
                const double perSecond = double(scale) / double(duration);
                // due is one past the last frame due. With base 100 at 25 frames a second and 85
                // ms after the start it is 100 + 1 + 2 = 103, so frames 100, 101 and 102 should be
                // out.
                const int64_t due =
                    c.base + 1 + int64_t(duration_cast<nanoseconds>(now - c.start).count() * perSecond / 1e9);
                // A host stalled for more than a second loses those frames, as a card's buffers overflow.
                if (due - c.next > int64_t(perSecond) + 1)
                    c.next = due - 1;
                // No timecode is asked for, and the gap is put at a frame number far out of reach,
                // so the times run on evenly. The numbers move on even when the allocator refuses
                // blocks: those pictures are lost, as on a card whose program is too slow.
                if (due > c.next) {
                    ctlDeliverCardMedia(c.id, c.next, int(due - c.next), 0, 0, int64_t(1) << 40, 0, 1000);
                    c.next = due;
                }
                // The moment the next frame falls due: three frames after the start at 25 a second
                // that is 120 ms. It is worked out from the start each time and not added to the
                // last wake-up, so late wake-ups do not pile up. The earliest of all cards
                // decides.
                wake = std::min(wake, c.start + nanoseconds(int64_t(double(c.next - c.base) * 1e9 / perSecond)));
            }
            std::this_thread::sleep_until(wake);
        }
    }
    std::vector<Card> mCards;
    int mFifo = -1;
    std::string mPending; // read from the FIFO, not yet a whole line
    std::atomic<bool> mStop{false};
    std::thread mFeeder;
};

// Built when the library is loaded and destroyed at unload or exit, which joins the feeder. With
// the variable unset the constructor returns at once: no card, no thread and no FIFO, which is how
// the tests run.
const EnvironmentCards kEnvironmentCards;

} // namespace
