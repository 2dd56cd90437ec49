/*
 * Turns clip formats into capture driver calls, and driver callbacks into delegate calls. The
 * constructor queries the optional encoder interfaces and builds a sorted mode list, which choose
 * searches to pair a clip format with a display mode and a driver pixel format. That pair sends
 * enable to the plain or the encoder input, and the later stream and disable calls find the same
 * input again from the enabled image type. Callbacks keep a current format beside the enabled one,
 * and both change under mLock. Replaceable hooks supply the retry pauses and the memory size
 * behind the allocator's limits.
 */
#include "PlexaDeviceInput.h"

#include "ComQuery.h"
#include "DevLogger.h"
#include "MediaPayloads.h"
#include "PlatformMemory.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <type_traits>

namespace MediaLib {

namespace {

// Guards both hooks below. They are copied under it and run after it is released, so a hook that
// sleeps, or installs another hook, blocks nobody.
std::mutex gHooksLock;
DeviceSleepFunc gSleeper;
MemorySizeFunc gMemorySize;

// Takes the top byte first, so 0x48703330 reads "Hp30". Code 0 gives four NUL characters, not an
// empty string.
std::string fourChars(uint32_t code)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char((code >> shift) & 0xFF);
    return s;
}

// Names appear in table order, whatever the bit order. Bits that have no table entry are dropped
// silently, and no match gives an empty string.
std::string flagNames(uint32_t bits, const std::pair<uint32_t, const char*>* names, size_t count)
{
    std::string s;
    for (size_t i = 0; i < count; ++i)
        if (bits & names[i].first) {
            if (!s.empty())
                s += "|";
            s += names[i].second;
        }
    return s;
}

// Tests the numeric values of the image types, so renumbering that enum would change the answer:
// 16 and 17 fall in the gap and do not count as RGB.
bool isRgbType(uint32_t type) { return (type >= 11 && type <= 15) || (type >= 18 && type <= 23); }

// The value 4, which the format change callback stores for segmented frames, counts as not
// interlaced.
bool interlaced(uint32_t field) { return field == 2 || field == 3; }

// Used both as the size of the buffer offered to the driver and as the largest capacity narrowEsds
// accepts, which keeps the two in step.
constexpr uint32_t kEsdsCapacity = 2048;

// The allocator's lines carry its short name.
#define ALLOCATORLOG(object)                                                                               \
    if (!::MediaLib::logger()) {                                                                           \
    } else                                                                                                 \
        ::MediaLib::DevLogger().Get((void*)(object), "PlexaMemoryAllocator::ReleaseBuffer()")

} // namespace

void setDeviceSleeper(DeviceSleepFunc sleeper)
{
    std::lock_guard<std::mutex> g(gHooksLock);
    gSleeper = std::move(sleeper);
}

void deviceSleep(int ms)
{
    DeviceSleepFunc sleeper;
    {
        std::lock_guard<std::mutex> g(gHooksLock);
        sleeper = gSleeper;
    }
    if (sleeper)
        sleeper(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void setMemorySizeSource(MemorySizeFunc source)
{
    std::lock_guard<std::mutex> g(gHooksLock);
    gMemorySize = std::move(source);
}

uint64_t deviceMemorySize()
{
    MemorySizeFunc source;
    {
        std::lock_guard<std::mutex> g(gHooksLock);
        source = gMemorySize;
    }
    // A result of 0 is passed on as it is; enableImp then logs it and goes on without installing
    // an allocator.
    return source ? source() : Platform::getMemorySize();
}

// Splits the text at semicolons, then checks the fields. "1;7;50000" gives the fields 1, 7 and
// 50000, so kbits becomes 50000. On failure kbits keeps its old value.
bool parseEncoderBitrate(const std::string& parameters, uint64_t& kbits)
{
    // Starting with one empty field gives the digits before the first semicolon a place to go.
    // Empty text therefore has one empty field and fails the version check.
    std::vector<std::string> fields(1);
    for (char c : parameters) {
        if (c == ';')
            fields.emplace_back();
        else if (c >= '0' && c <= '9')
            fields.back() += c;
        else
            return false;
    }
    // Trailing semicolons are tolerated: "1;;8000;" has an empty fourth field and passes, while
    // "1;;8000;5" fails.
    for (size_t i = 3; i < fields.size(); ++i)
        if (!fields[i].empty())
            return false;
    auto value = [](const std::string& f, uint64_t& out) {
        // Twelve digits are far below the 64-bit limit, so stoull cannot throw for range, and the
        // later multiplication by 1000 still fits a signed 64-bit value.
        if (f.empty() || f.size() > 12)
            return false;
        out = std::stoull(f);
        return true;
    };
    uint64_t version = 0;
    if (!value(fields[0], version) || version != 1 || fields.size() < 3)
        return false;
    return value(fields[2], kbits);
}

// A size of exactly 8 passes with an empty payload, and 100 bytes give 92. The lower bound must be
// tested before the subtraction, which would wrap to a huge unsigned value for a smaller size.
bool narrowEsds(uint32_t size, uint32_t capacity, uint32_t& payloadSize)
{
    if (capacity > kEsdsCapacity || size < 8 || size > capacity)
        return false;
    payloadSize = size - 8;
    return true;
}

// ---- PlexaMemoryAllocator

PlexaMemoryAllocator::PlexaMemoryAllocator(std::shared_ptr<BufferPool> pool, uint32_t frameLimit, uint64_t byteLimit)
    : mPool(std::move(pool)), mFrameLimit(frameLimit), mByteLimit(byteLimit)
{
}

PlexaMemoryAllocator::~PlexaMemoryAllocator()
{
    std::lock_guard<std::mutex> g(mLock);
    mAllocations.clear();
}

HRESULT PlexaMemoryAllocator::QueryInterface(REFIID iid, LPVOID* out)
{
    return queryInterfaces<IPlexaMemoryAllocator>(this, iid, out, IID_IPlexaMemoryAllocator);
}

// The count starts at zero, so whoever creates the allocator must take the first reference, as
// enableImp does.
ULONG PlexaMemoryAllocator::AddRef() { return ++mRefs; }

ULONG PlexaMemoryAllocator::Release()
{
    // Keeps the decremented value in a local, because the member cannot be read once the object
    // has been deleted.
    const ULONG n = --mRefs;
    if (n == 0)
        delete this;
    return n;
}

HRESULT PlexaMemoryAllocator::AllocateBuffer(uint32_t size, void** buffer)
{
    std::lock_guard<std::mutex> g(mLock);
    // This refusal leaves *buffer unwritten; the failures further down set it to null.
    if (size == 0 || !buffer)
        return E_INVALIDARG;
    // The new block's size is not part of the test, so the last block may pass the limit: with a
    // limit of 100 and 90 in use, a request for 50 succeeds and leaves 140 in use.
    if (mAllocations.size() < mFrameLimit && mBytesInUse < mByteLimit) {
        *buffer = mPool ? mPool->block_alloc(size) : nullptr;
        if (!*buffer)
            return E_FAIL;
        // The size is stored by address because ReleaseBuffer gets only the pointer, while both
        // the pool and the byte count need the size.
        mAllocations[*buffer] = size;
        mBytesInUse += size;
        return S_OK;
    }
    *buffer = nullptr;
    return E_FAIL;
}

// Null and unknown pointers are logged and answered with S_OK, with the counts untouched.
// Releasing a block twice in a row ends there too, as the first call erased its entry.
HRESULT PlexaMemoryAllocator::ReleaseBuffer(void* buffer)
{
    std::lock_guard<std::mutex> g(mLock);
    if (!buffer) {
        ALLOCATORLOG(this) << "PlexaMemoryAllocator::ReleaseBuffer trying to release a null pointer";
        return S_OK;
    }
    auto it = mAllocations.find(buffer);
    if (it == mAllocations.end()) {
        ALLOCATORLOG(this) << "PlexaMemoryAllocator::ReleaseBuffer failed to find allocated memory:" << buffer;
        return S_OK;
    }
    // An entry exists only if the pool supplied the block, so mPool is not null here. The entry is
    // erased last because its size is needed by both lines before that.
    mPool->block_dealloc(it->second, buffer);
    mBytesInUse -= it->second;
    mAllocations.erase(it);
    return S_OK;
}

uint64_t PlexaMemoryAllocator::bytesInUse()
{
    std::lock_guard<std::mutex> g(mLock);
    return mBytesInUse;
}

// ---- PlexaDeviceInput: object and modes

PlexaDeviceInput::PlexaDeviceInput(IPlexaInput* input, const DeviceInfo* info) : mDriverInput(input), mDeviceInfo(info)
{
    if (mDriverInput) {
        void* p = nullptr;
        // A successful query brings a reference that the destructor gives back. Without an encoder
        // the member stays null, which probe, enable and encoderPath test for.
        if (mDriverInput->QueryInterface(IID_IPlexaEncoderInput, &p) == S_OK && p) {
            mEncoderInput = static_cast<IPlexaEncoderInput*>(p);
            bool supported = false;
            // Only the reported feature depends on this one mode. The interface is kept either
            // way, and probe asks about H.265 for each mode separately.
            if (mEncoderInput->DoesSupportVideoMode(0, fourCC("Hp30"), plexaPixelFormatH265, 0, &supported) == S_OK
                && supported)
                mFeatures |= DeviceInfo::EncoderInput;
            // Cleared so that the test of p judges this query and not the pointer left by the one
            // before.
            p = nullptr;
            if (mEncoderInput->QueryInterface(IID_IPlexaEncoderConfiguration, &p) == S_OK && p)
                mEncoderConfiguration = static_cast<IPlexaEncoderConfiguration*>(p);
        }
    }
    // Runs last because probe needs mEncoderInput. The result is dropped: after a failure the list
    // is empty, and plexaGetVideoModes reports that as an error.
    buildModes();
}

PlexaDeviceInput::~PlexaDeviceInput()
{
    if (mEncoderConfiguration)
        mEncoderConfiguration->Release();
    if (mEncoderInput) {
        // Detached before the reference is released, since another holder could keep the driver
        // object alive and let it call into a destroyed input.
        mEncoderInput->SetCallback(nullptr);
        mEncoderInput->Release();
    }
    if (mDriverInput) {
        mDriverInput->SetCallback(nullptr);
        mDriverInput->Release();
    }
    mBufferPool.reset();
}

HRESULT PlexaDeviceInput::QueryInterface(REFIID iid, LPVOID* out)
{
    return queryInterfaces<IPlexaInputCallback, IPlexaEncoderInputCallback>(this, iid, out, IID_IPlexaInputCallback, IID_IPlexaEncoderInputCallback);
}

ULONG PlexaDeviceInput::AddRef() { return ++mRefs; }

// The count starts at one, so the creator's own reference must be released too before the object
// goes away.
ULONG PlexaDeviceInput::Release()
{
    const ULONG n = --mRefs;
    if (n == 0)
        delete this;
    return n;
}

// Walks the zero-terminated code table and keeps the accepted codes in table order. H.265 is put
// to the encoder input, the other codes to the plain one.
void PlexaDeviceInput::probe(PlexaVideoMode& mode)
{
    mode.pixelFormats.clear();
    for (const uint32_t* code = PlexaVideoMode::VynPixelFormats; *code; ++code) {
        // Starts as false for each code, so a call that fails without writing it counts as
        // unsupported.
        bool supported = false;
        if (*code == plexaPixelFormatH265) {
            // Skipping the code here keeps H.265 out of the mode lists of a card without an
            // encoder, so choose cannot return it.
            if (!mEncoderInput)
                continue;
            mEncoderInput->DoesSupportVideoMode(0, mode.displayMode, *code, 0, &supported);
        } else {
            mDriverInput->DoesSupportVideoMode(0, mode.displayMode, *code, plexaVideoConversionNone, 0, nullptr,
                                               &supported);
        }
        if (supported)
            mode.pixelFormats.push_back(*code);
    }
}

// Clears the list first, so a failure leaves no modes instead of outdated ones. It takes no lock
// itself: plexaUpdateVideoModes holds mLock around it, and the constructor runs before other
// threads know the object.
Errors::Error PlexaDeviceInput::buildModes()
{
    mModes.clear();
    IPlexaDisplayModeIterator* iterator = nullptr;
    if (!mDriverInput || mDriverInput->GetDisplayModeIterator(&iterator) != S_OK || !iterator)
        return Errors::DeviceCallFailed;
    IPlexaDisplayMode* driverMode = nullptr;
    while (iterator->Next(&driverMode) == S_OK && driverMode) {
        PlexaVideoMode mode = PlexaVideoMode::fromDisplayMode(driverMode);
        probe(mode);
        // Read before the release below, after which the driver's mode object may be gone.
        const uint32_t flags = driverMode->GetFlags();
        driverMode->Release();
        // Nulled so that the loop condition tests what the next call delivers and not the mode
        // just released.
        driverMode = nullptr;
        if (mode.pixelFormats.empty())
            continue;
        mModes.push_back(mode);
        // A mode that supports 3D is listed twice under one display mode code. Only the stereo
        // setting tells the two entries apart when a detected signal is looked up.
        if (flags & plexaDisplayModeSupports3D) {
            PlexaVideoMode stereo = mode;
            stereo.format.stereoMode = 1;
            stereo.name += " 3D";
            probe(stereo);
            mModes.push_back(stereo);
        }
    }
    iterator->Release();
    // Entries the comparison treats as equal keep the order in which they were added, where a
    // plain mode precedes its 3D copy.
    std::stable_sort(mModes.begin(), mModes.end(), DisplayModesDisplayOrderSort());
    return Errors::NoError;
}

// Builds a row of candidates in order of preference and returns the first one the mode supports.
// YUV10Bit without rgb tries v210, then yuv8, so a mode with only 8-bit YUV still gives yuv8. The
// order of mode.pixelFormats has no influence.
uint32_t PlexaDeviceInput::getPreferredFormat(const PlexaVideoMode& mode, ImageFormat::Formats type, bool rgb)
{
    static const uint32_t v210 = plexaPixelFormat10BitYUV, yuv8 = plexaPixelFormat8BitYUV,
                          bgra = plexaPixelFormat8BitBGRA, argb = plexaPixelFormat8BitARGB,
                          r210 = plexaPixelFormat10BitRGB;
    std::vector<uint32_t> row;
    switch (type) {
    case ImageFormat::RGB8Bit:
    case ImageFormat::BGR8Bit:
    case ImageFormat::RGBA8Bit:
    case ImageFormat::ABGR8Bit:
    // The rgb argument states the colour model to capture in, not that of the clip, so an RGB clip
    // with rgb false gets a YUV format.
    case ImageFormat::BGRA8Bit: row = rgb ? std::vector<uint32_t>{bgra, argb} : std::vector<uint32_t>{v210, yuv8}; break;
    case ImageFormat::ARGB8Bit: row = rgb ? std::vector<uint32_t>{argb, bgra} : std::vector<uint32_t>{v210, yuv8}; break;
    case ImageFormat::YUV8Bit:
    case ImageFormat::MJPEG:
    case ImageFormat::DVCPRO:
    // The YUV row has a single entry, so a mode that offers only 10-bit YUV gives no match for
    // these types.
    case ImageFormat::DNxHD: row = rgb ? std::vector<uint32_t>{r210, bgra} : std::vector<uint32_t>{yuv8}; break;
    case ImageFormat::YUV10Bit:
    case ImageFormat::PRORES422:
    case ImageFormat::PRORES422HQ:
    case ImageFormat::PRORES422LT:
    case ImageFormat::PRORES4444:
    case ImageFormat::PRORES4444XQ:
    case ImageFormat::PRORES422PROXY:
        row = rgb ? std::vector<uint32_t>{r210, bgra} : std::vector<uint32_t>{v210, yuv8};
        break;
    case ImageFormat::RGB10Bit:
        row = rgb ? std::vector<uint32_t>{r210, plexaPixelFormat10BitRGBX, argb} : std::vector<uint32_t>{v210, yuv8};
        break;
    case ImageFormat::R10l:
        row = rgb ? std::vector<uint32_t>{plexaPixelFormat10BitRGBXLE, r210, argb} : std::vector<uint32_t>{v210, yuv8};
        break;
    case ImageFormat::R10L:
        row = rgb ? std::vector<uint32_t>{plexaPixelFormat10BitRGBXLEFull, r210, argb}
                  : std::vector<uint32_t>{v210, yuv8};
        break;
    case ImageFormat::R10b:
        row = rgb ? std::vector<uint32_t>{plexaPixelFormat10BitRGBX, r210, argb} : std::vector<uint32_t>{v210, yuv8};
        break;
    case ImageFormat::R10B:
        row = rgb ? std::vector<uint32_t>{plexaPixelFormat10BitRGBXFull, r210, argb}
                  : std::vector<uint32_t>{v210, yuv8};
        break;
    // HEVC ignores rgb and accepts no substitute, so the second try in choose cannot change its
    // outcome.
    case ImageFormat::HEVC: row = {plexaPixelFormatH265}; break;
    // The remaining types leave the row empty and get 0, which choose treats as no match.
    default: break;
    }
    for (uint32_t code : row)
        if (std::find(mode.pixelFormats.begin(), mode.pixelFormats.end(), code) != mode.pixelFormats.end())
            return code;
    return 0;
}

// Takes no lock. The index refers to the present mode list and goes stale when that is rebuilt, so
// a caller that uses it must hold mLock across both steps, as enableImp does.
bool PlexaDeviceInput::choose(const ClipFormat& format, unsigned& index, uint32_t& pixelFormat) const
{
    if (!mModes.find(format, 1, index))
        return false;
    const PlexaVideoMode& mode = mModes[index];
    // Read once, so that both tries below work from the same value even if setCaptureConfig
    // changes it in between.
    const bool rgb = mRgb444.load();
    pixelFormat = getPreferredFormat(mode, format.image.type, rgb);
    // With format detection the other colour model is tried before giving up. For an RGB10Bit clip
    // with mRgb444 off and a mode offering only r210, the first row misses and the second finds
    // r210.
    if (!pixelFormat && hasFeature(DeviceInfo::InputFormatDetection))
        pixelFormat = getPreferredFormat(mode, format.image.type, !rgb);
    return pixelFormat != 0;
}

Errors::Error PlexaDeviceInput::setDelegate(DeviceInputDelegate* delegate)
{
    std::lock_guard<std::mutex> g(mLock);
    // Null is accepted even during capture; the callbacks then answer S_OK by themselves.
    if (delegate && mActive)
        return Errors::GeneralFailure;
    mDelegate = delegate;
    return Errors::NoError;
}

bool PlexaDeviceInput::isActive()
{
    std::lock_guard<std::mutex> g(mLock);
    return mActive;
}

Errors::Error PlexaDeviceInput::plexaUpdateVideoModes()
{
    std::lock_guard<std::mutex> g(mLock);
    return buildModes();
}

Errors::Error PlexaDeviceInput::plexaGetVideoModes(PlexaVideoMode::List& modes)
{
    std::lock_guard<std::mutex> g(mLock);
    if (&modes != &mModes)
        modes = mModes;
    return modes.empty() ? Errors::DeviceCallFailed : Errors::NoError;
}

HRESULT PlexaDeviceInput::plexaSetScreenPreviewCallback(IPlexaScreenPreviewCallback* callback)
{
    // A lock of its own, so that setting the preview does not wait for mLock, which enable and
    // disable hold through their pauses.
    std::lock_guard<std::mutex> g(mPreviewLock);
    return mDriverInput->SetScreenPreviewCallback(callback);
}

bool PlexaDeviceInput::supportsFormat(const ClipFormat& format) const
{
    unsigned index = 0;
    uint32_t pixelFormat = 0;
    return choose(format, index, pixelFormat);
}

// Tells whether the request amounts to what is enabled now, by mapping its image type the way
// enableImp does and then comparing part by part.
bool PlexaDeviceInput::checkMode(const ClipFormat& format)
{
    std::lock_guard<std::mutex> g(mLock);
    // Without an active capture, only a request with neither image nor audio goes on to the
    // comparison.
    if (!mActive && (format.image.type != ImageFormat::NoImage || format.audio.type != AudioFormat::NoAudio))
        return false;
    ClipFormat f = format;
    unsigned index = 0;
    uint32_t pixelFormat = 0;
    // The enabled format holds the type of the chosen pixel format, not the requested one. Without
    // this mapping, a BGRA8Bit request captured as v210 would not match itself.
    if (choose(format, index, pixelFormat))
        f.image.type = PlexaVideoMode::VynToMLPixelFormat(pixelFormat);
    const ClipFormat& e = mEnabledFormat;
    if (f.audio.type != e.audio.type || f.audio.channels != e.audio.channels || f.audio.sampleRate != e.audio.sampleRate
        || f.audio.bigEndian != e.audio.bigEndian)
        return false;
    // Only the presence of stereo counts, not which stereo mode it is.
    if ((f.stereoMode == 0) != (e.stereoMode == 0))
        return false;
    // The tolerance absorbs rounding yet keeps close rates apart: 23.976 and 24 differ by 0.024,
    // 29.97 and 30 by 0.03.
    if (std::fabs(f.frameRateF() - e.frameRateF()) > 0.01f)
        return false;
    // The two interlaced orders match each other; outside that pair the orders must be equal.
    if (interlaced(f.image.fieldOrder) != interlaced(e.image.fieldOrder))
        return false;
    if (!interlaced(f.image.fieldOrder) && f.image.fieldOrder != e.image.fieldOrder)
        return false;
    if (f.image.type != e.image.type)
        return false;
    if (f.image.width == e.image.width && f.image.height == e.image.height)
        return true;
    // 720x480 and 720x486 pass for the same size, in either direction. Any other difference in
    // size fails.
    auto ntsc = [](const ImageFormat& i) { return i.width == 720 && (i.height == 480 || i.height == 486); };
    return ntsc(f.image) && ntsc(e.image);
}

Errors::Error PlexaDeviceInput::plexaGetCurrentMode(ClipFormat& format, bool& colourModelDiffers)
{
    std::lock_guard<std::mutex> g(mLock);
    if (mActive) {
        format = mCurrentFormat;
        // True when exactly one of the two types counts as RGB, which shows that the signal's
        // colour model has moved away from the enabled one.
        colourModelDiffers = isRgbType(mEnabledFormat.image.type) != isRgbType(mCurrentFormat.image.type);
        return mCurrentFormat.image.type == ImageFormat::NoImage ? Errors::DeviceCallFailed : Errors::NoError;
    }
    format = ClipFormat();
    // The inactive answer has a zero duration, so callers must look at the returned error before
    // dividing by it.
    format.frameDuration = 0;
    format.image.colourspace = ImageFormat::ColourspaceUnset;
    colourModelDiffers = false;
    return Errors::DeviceCallFailed;
}

// ---- driver callbacks

HRESULT PlexaDeviceInput::VideoInputFormatChangedImp(uint32_t events, IPlexaDisplayMode* newMode, uint32_t detected)
{
    // Filled under the lock and used after it, because mLock is not recursive and a delegate may
    // call back into this object.
    ClipFormat copy;
    const bool rgb = detected & plexaDetectedInputRGB444;
    {
        std::lock_guard<std::mutex> g(mLock);
        const uint32_t code = newMode ? newMode->GetDisplayMode() : 0;
        const bool stereo = detected & plexaDetectedInputDualStream3D;
        // Code and stereo flag must both match, since a 3D mode has two entries under one code. If
        // none fits, the current format stays and the delegate is still called with it.
        for (const PlexaVideoMode& m : mModes) {
            if (m.displayMode != code || (m.format.stereoMode != 0) != stereo)
                continue;
            // Carried across because the colourspace may have been learned from frame metadata,
            // and copying the mode's format would wipe it.
            const auto colourspace = mCurrentFormat.image.colourspace;
            mCurrentFormat = m.format;
            mCurrentFormat.image.colourspace = colourspace;
            // An encoder capture stays HEVC whatever the signal is. Otherwise the detected colour
            // model alone picks the type, and the enabled type plays no part.
            mCurrentFormat.image.type = mEnabledFormat.image.type == ImageFormat::HEVC ? ImageFormat::HEVC
                                        : rgb                                          ? ImageFormat::RGB10Bit
                                                                                       : ImageFormat::YUV10Bit;
            if (newMode->GetFieldDominance() == plexaProgressiveSegmentedFrame)
                mCurrentFormat.image.fieldOrder = 4;
            break;
        }
        static const std::pair<uint32_t, const char*> eventNames[] = {
            {plexaInputDisplayModeChanged, "vynVideoInputDisplayModeChanged"},
            {plexaInputFieldDominanceChanged, "vynVideoInputFieldDominanceChanged"},
            {plexaInputColorspaceChanged, "vynVideoInputColorspaceChanged"}};
        static const std::pair<uint32_t, const char*> detectedNames[] = {
            {plexaDetectedInputYCbCr422, "vynDetectedVideoInputYCbCr422"},
            {plexaDetectedInputRGB444, "vynDetectedVideoInputRGB444"},
            {plexaDetectedInputDualStream3D, "vynDetectedVideoInputDualStream3D"}};
        DEVLOG(this) << "event: " << flagNames(events, eventNames, 3) << " format:" << fourChars(code)
                     << " flags: " << flagNames(detected, detectedNames, 3);
        copy = mCurrentFormat;
    }
    if (!mDelegate)
        return S_OK;
    // The last argument is false unless an event bit other than field dominance is set. The third
    // is false here and true for changes found in frame metadata, so the delegate can tell the two
    // sources apart.
    return mDelegate->plexaVideoInputFormatChanged(copy, rgb, false, (events & ~plexaInputFieldDominanceChanged) != 0);
}

HRESULT PlexaDeviceInput::VideoInputFormatChanged(uint32_t events, IPlexaDisplayMode* newMode, uint32_t detected)
{
    return VideoInputFormatChangedImp(events, newMode, detected);
}

HRESULT PlexaDeviceInput::VideoInputSignalChanged(uint32_t events, IPlexaDisplayMode* newMode, uint32_t detected)
{
    return VideoInputFormatChangedImp(events, newMode, detected);
}

// Folds the frame's metadata into the current format and reports a change before passing the frame
// on, so the delegate knows the new format when the first frame that has it arrives. A frame
// without the metadata interface goes straight through.
HRESULT PlexaDeviceInput::VideoInputFrameArrived(IPlexaVideoInputFrame* frame, IPlexaAudioInputPacket* audio)
{
    void* p = nullptr;
    if (frame && frame->QueryInterface(IID_IPlexaVideoFrameMetadataExtensions, &p) == S_OK && p) {
        auto* metadata = static_cast<IPlexaVideoFrameMetadataExtensions*>(p);
        bool changed = false;
        ClipFormat copy;
        {
            std::lock_guard<std::mutex> g(mLock);
            ImageFormat& image = mCurrentFormat.image;
            // These copies are compared at the end. Without them the delegate would have to be
            // told about a format change on each frame.
            const auto colourspace = image.colourspace;
            const uint32_t eotf = image.eotf;
            const uint16_t maxCLL = image.maxCLL, maxFALL = image.maxFALL;
            const ColourVolumeParams volume = image.colourVolume;
            int64_t value = 0;
            // A failed query or an unrecognised value leaves the previous colourspace in force.
            if (metadata->GetInt(plexaFrameMetadataColorspace, &value) == S_OK) {
                if (value == plexaColorspaceRec601)
                    image.colourspace = ImageFormat::Rec601;
                else if (value == plexaColorspaceRec709)
                    image.colourspace = ImageFormat::Rec709;
                else if (value == plexaColorspaceRec2020)
                    image.colourspace = ImageFormat::Rec2020;
            }
            if (metadata->GetInt(plexaFrameMetadataEOTF, &value) == S_OK)
                image.eotf = uint32_t(value);
            // With another eotf value the stored levels and colour volume stay as they are and
            // cause no change report.
            if (image.eotf == 2) {
                double level = 0;
                // The step through int64_t keeps the conversion defined for levels above 65535,
                // which a direct cast from double is not. Fractions are dropped, so 400.7 is
                // stored as 400.
                if (metadata->GetFloat(plexaFrameMetadataMaxCLL, &level) == S_OK)
                    image.maxCLL = uint16_t(int64_t(level));
                if (metadata->GetFloat(plexaFrameMetadataMaxFALL, &level) == S_OK)
                    image.maxFALL = uint16_t(int64_t(level));
                image.colourVolume.fromFrameMetadata(metadata);
            }
            changed = colourspace != image.colourspace || eotf != image.eotf || maxCLL != image.maxCLL
                      || maxFALL != image.maxFALL || volume != image.colourVolume;
            copy = mCurrentFormat;
        }
        // Gives back the reference from QueryInterface on both the changed and the unchanged path;
        // otherwise one would leak with each frame.
        metadata->Release();
        if (changed && mDelegate)
            mDelegate->plexaVideoInputFormatChanged(copy, isRgbType(copy.image.type), true, false);
    }
    return mDelegate ? mDelegate->plexaVideoInputFrameArrived(frame, audio) : S_OK;
}

// Unlike raw frames, encoded packets are passed on without touching the current format.
HRESULT PlexaDeviceInput::VideoPacketArrived(IPlexaEncoderVideoPacket* packet)
{
    return mDelegate ? mDelegate->plexaVideoPacketArrived(packet) : S_OK;
}

HRESULT PlexaDeviceInput::AudioPacketArrived(IPlexaEncoderAudioPacket* packet)
{
    return mDelegate ? mDelegate->plexaAudioPacketArrived(packet) : S_OK;
}

// ---- enabling, streams, codec descriptor, configuration

void PlexaDeviceInput::setBufferPool(std::shared_ptr<BufferPool> pool) { mBufferPool = std::move(pool); }

// Decides by the numeric image type stored at enabling, with both ends of the range included.
// Callers hold mLock, because that format is changed under it.
bool PlexaDeviceInput::encoderPath() const
{
    return mEncoderInput && mEnabledFormat.image.type >= 100 && mEnabledFormat.image.type <= 112;
}

// Settles only which input to use. enableImp takes the lock anew and chooses again, since the mode
// list may be rebuilt between the two.
Errors::Error PlexaDeviceInput::enable(const ClipFormat& format)
{
    unsigned index = 0;
    uint32_t pixelFormat = 0;
    {
        std::lock_guard<std::mutex> g(mLock);
        if (!choose(format, index, pixelFormat))
            return Errors::DeviceCallFailed;
    }
    if (pixelFormat == plexaPixelFormatH265)
        return mEncoderInput ? enableImp(format, mEncoderInput) : Errors::DeviceRemoved;
    return enableImp(format, mDriverInput);
}

template <typename Interface>
Errors::Error PlexaDeviceInput::enableImp(const ClipFormat& format, Interface* interface)
{
    // The two interfaces differ in callback type and audio arguments, so the branches need if
    // constexpr: an ordinary if would have to compile both of them for each interface.
    constexpr bool plain = std::is_same<Interface, IPlexaInput>::value;
    std::lock_guard<std::mutex> g(mLock);
    if (!interface)
        return Errors::DeviceRemoved;
    if (mActive)
        return Errors::GeneralFailure;
    ClipFormat work = format;
    // Cleared before the first driver call, so a failure further down leaves no format of an
    // earlier capture behind.
    mEnabledFormat = ClipFormat();
    mCurrentFormat = ClipFormat();
    auto installCallback = [&] {
        if constexpr (plain)
            interface->SetCallback(static_cast<IPlexaInputCallback*>(this));
        else
            interface->SetCallback(static_cast<IPlexaEncoderInputCallback*>(this));
    };
    if (work.image.type != ImageFormat::NoImage) {
        unsigned index = 0;
        uint32_t pixelFormat = 0;
        if (!choose(work, index, pixelFormat))
            return Errors::DeviceCallFailed;
        const uint32_t modeCode = mModes[index].displayMode;
        // From here on work holds the type the driver will deliver, while format still has the
        // requested type and encoding parameters.
        work.image.type = PlexaVideoMode::VynToMLPixelFormat(pixelFormat);
        uint32_t flags = 0;
        if (hasFeature(DeviceInfo::InputFormatDetection))
            flags |= plexaInputEnableFormatDetection;
        if (work.stereoMode != 0)
            flags |= plexaInputEnableDualStream3D;
        // The chain stops at the first failure, and an unreadable bit rate refuses the whole
        // request. The parse must stand before the last call, which reads kbits.
        if (mEncoderConfiguration && format.image.type == ImageFormat::HEVC) {
            uint64_t kbits = 0;
            if (mEncoderConfiguration->SetInt(plexaEncoderConfigPreferredBitDepth, 10) != S_OK
                || mEncoderConfiguration->SetInt(plexaEncoderConfigFrameCodingMode, plexaEncoderFrameCodingInterlaced)
                       != S_OK
                || !parseEncoderBitrate(format.image.encodingParameters, kbits)
                || mEncoderConfiguration->SetInt(plexaEncoderConfigH265TargetBitrate, int64_t(kbits * 1000)) != S_OK)
                return Errors::DeviceCallFailed;
        }
        // Comes before the input is enabled, so a signal reported right afterwards already has a
        // receiver.
        installCallback();
        if constexpr (plain) {
            const uint64_t memory = deviceMemorySize();
            PlexaMemoryAllocator* allocator = nullptr;
            if (memory == 0) {
                DEVLOG(this) << "EnableVideoInput: failed to query physical memory size.";
            } else {
                // Allows five seconds of frames and half the physical memory. The product is cut
                // to a whole number: 25 frames per second give 125 blocks, 29.97 give 149.
                allocator = new PlexaMemoryAllocator(mBufferPool, uint32_t(work.frameRateF() * 5.0f), memory / 2);
                // This reference holds the allocator through the driver call. After the release
                // below it lives on only by references the driver took, and is deleted at once if
                // there are none.
                allocator->AddRef();
                const HRESULT installed = interface->SetVideoInputFrameMemoryAllocator(allocator);
                allocator->Release();
                if (installed != S_OK) {
                    DEVLOG(this) << "EnableVideoInput: failed to allocate memory allocator.";
                    return Errors::DeviceCallFailed;
                }
            }
        }
        HRESULT result = interface->EnableVideoInput(modeCode, pixelFormat, flags);
        // One retry follows after a pause. The second failure pauses as well, so a caller that
        // tries again at once still gives the card time.
        if (result != S_OK) {
            deviceSleep(200);
            result = interface->EnableVideoInput(modeCode, pixelFormat, flags);
            if (result != S_OK)
                deviceSleep(200);
        }
        static const std::pair<uint32_t, const char*> flagNamesTable[] = {
            {plexaInputEnableFormatDetection, "vynVideoInputEnableFormatDetection"},
            {plexaInputEnableDualStream3D, "vynVideoInputDualStream3D"}};
        DEVLOG(this) << "EnableVideoInput: " << fourChars(modeCode) << " " << fourChars(pixelFormat)
                     << " Flags: " << flagNames(flags, flagNamesTable, 2) << " Result: 0x" << uint32_t(result);
        if (result != S_OK)
            return Errors::DeviceCallFailed;
    } else {
        // Audio alone still needs the callback to deliver anything.
        installCallback();
    }
    if (work.audio.type != AudioFormat::NoAudio) {
        uint32_t bits = 0;
        if (work.audio.type == AudioFormat::pcm16bit)
            bits = 16;
        else if (work.audio.type == AudioFormat::pcm32bit)
            bits = 32;
        // Any other sample type or rate is refused, and video enabled above is switched off again.
        if (bits == 0 || work.audio.sampleRate != 48000) {
            interface->DisableVideoInput();
            return Errors::DeviceCallFailed;
        }
        // Wrapped so that the first try and the retry make exactly the same call.
        auto enableAudio = [&] {
            if constexpr (plain)
                return interface->EnableAudioInput(48000, bits, work.audio.channels);
            else
                return interface->EnableAudioInput(plexaAudioFormatPCM, 48000, bits, work.audio.channels);
        };
        if (enableAudio() != S_OK) {
            deviceSleep(200);
            if (enableAudio() != S_OK) {
                deviceSleep(200);
                interface->DisableVideoInput();
                return Errors::DeviceCallFailed;
            }
        }
    }
    // Set only after the driver calls have succeeded. The signal is taken to be what was asked for
    // until a callback reports otherwise.
    mEnabledFormat = mCurrentFormat = work;
    mActive = work.image.type != ImageFormat::NoImage || work.audio.type != AudioFormat::NoAudio;
    return Errors::NoError;
}

template <typename Interface>
void PlexaDeviceInput::disableImp(Interface* interface)
{
    std::lock_guard<std::mutex> g(mLock);
    // A repeated disable ends here, without driver calls or a pause.
    if (!mActive || !interface)
        return;
    interface->StopStreams();
    interface->DisableVideoInput();
    interface->DisableAudioInput();
    interface->SetCallback(nullptr);
    // The formats are left as they were, so encoderPath keeps answering for the last capture.
    mActive = false;
    DEVLOG(this) << "DisableVideoInput";
    // The lock is still held, so an enable from another thread cannot reach the card before the
    // pause is over.
    deviceSleep(200);
}

void PlexaDeviceInput::disable()
{
    bool encoder;
    {
        // Released again before disableImp, which takes the same lock and would otherwise
        // deadlock.
        std::lock_guard<std::mutex> g(mLock);
        encoder = encoderPath();
    }
    if (encoder)
        disableImp(mEncoderInput);
    else
        disableImp(mDriverInput);
}

Errors::Error PlexaDeviceInput::startStreams()
{
    HRESULT result;
    {
        std::lock_guard<std::mutex> g(mLock);
        result = encoderPath() ? mEncoderInput->StartStreams() : mDriverInput->StartStreams();
    }
    // Atomic, because isStreaming reads it without the lock. A failed start sets it to false.
    mStreaming = result == S_OK;
    return result == S_OK ? Errors::NoError : Errors::DeviceCallFailed;
}

Errors::Error PlexaDeviceInput::stopStreams()
{
    HRESULT result;
    {
        std::lock_guard<std::mutex> g(mLock);
        result = encoderPath() ? mEncoderInput->StopStreams() : mDriverInput->StopStreams();
    }
    // Cleared even if the driver reports a failure, so isStreaming answers false after any stop
    // request.
    mStreaming = false;
    return result == S_OK ? Errors::NoError : Errors::DeviceCallFailed;
}

Errors::Error PlexaDeviceInput::flushStreams()
{
    HRESULT result;
    {
        std::lock_guard<std::mutex> g(mLock);
        result = encoderPath() ? mEncoderInput->FlushStreams() : mDriverInput->FlushStreams();
    }
    return result == S_OK ? Errors::NoError : Errors::DeviceCallFailed;
}

// Reads the decoder configuration into a fixed-size buffer and hands out the part behind its
// header. On failure the descriptor stays in the empty state set at the top.
Errors::Error PlexaDeviceInput::getCodecDescriptor(GenericCodecDescriptor& descriptor)
{
    descriptor = GenericCodecDescriptor();
    if (!mEncoderInput)
        return Errors::GeneralFailure;
    void* p = nullptr;
    if (mEncoderInput->QueryInterface(IID_IPlexaEncoderConfiguration, &p) != S_OK || !p)
        return Errors::GeneralFailure;
    auto* configuration = static_cast<IPlexaEncoderConfiguration*>(p);
    Errors::Error result = Errors::NoError;
    std::shared_ptr<IBuffer> buffer = MallocBuffer::alloc(kEsdsCapacity);
    // Goes in as the room available and is read back as the length of the answer.
    uint32_t size = kEsdsCapacity;
    uint32_t payload = 0;
    // Failures set a result instead of returning, so that the configuration interface is released
    // on each of these paths.
    if (!buffer || !buffer->data || buffer->size == 0)
        result = Errors::OutOfMemory;
    else if (configuration->GetBytes(plexaEncoderConfigDecoderConfiguration, buffer->data, &size) != S_OK)
        result = Errors::DeviceCallFailed;
    else if (!narrowEsds(size, buffer->size, payload))
        result = Errors::OutOfMemory;
    if (result == Errors::NoError) {
        // Moves the view instead of copying the bytes: an answer of 120 bytes leaves data at
        // offset 8 with size 112.
        buffer->data += 8;
        buffer->size = payload;
        descriptor.kind = 1;
        descriptor.data = buffer;
    }
    configuration->Release();
    return result;
}

void PlexaDeviceInput::setCaptureConfig(CaptureConfig& config)
{
    // Stored before the feature test, so it takes effect on cards without the 3D switch too. It
    // steers later format choices; an input already enabled keeps its pixel format.
    mRgb444.store(config.rgb444 != 0);
    if (!hasFeature(DeviceInfo::Config3dds))
        return;
    void* p = nullptr;
    if (mDriverInput->QueryInterface(IID_IPlexaConfiguration, &p) == S_OK && p) {
        auto* configuration = static_cast<IPlexaConfiguration*>(p);
        // Written for off as well as on, so a later configuration can clear the flag. A card
        // without this interface is passed over silently.
        configuration->SetFlag(plexaConfig3DDualStream, config.config3dds != 0);
        configuration->Release();
    }
}

} // namespace MediaLib
