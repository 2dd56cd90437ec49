/*
 * Drives a card's playback: it lists the modes the driver accepts, enables one together with
 * audio, passes driver callbacks to a delegate and shows black frames. buildModes() fills mModes
 * at construction, and enable() can pick video modes only from that list. enable() and disable()
 * hold mLock from start to end, so they never overlap, and mEnabledFormat is filled only by an
 * enable that succeeds. The driver callbacks do not take mLock; they read the atomic delegate
 * pointer, which can change only while the output is inactive. The objects handed to the driver
 * are reference counted and start with one reference, which belongs to their creator.
 */
#include "PlexaDeviceOutput.h"

#include "ComQuery.h"
#include "ConvertFrom8BGRA.h"
#include "DevLogger.h"
#include "PlexaDeviceInput.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace MediaLib {

namespace {

// Takes the most significant byte first, so 0x76323130 becomes "v210". Used to make mode codes
// readable in the log.
std::string fourChars(uint32_t code)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char((code >> shift) & 0xFF);
    return s;
}

} // namespace

// ---- clock

PlexaClock::PlexaClock(IPlexaOutput* output) : mOutput(output)
{
    if (mOutput)
        mOutput->AddRef();
}

PlexaClock::~PlexaClock()
{
    if (mOutput)
        mOutput->Release();
}

// The results go to locals first, and time and running are written only once both driver calls
// have succeeded, so a failure leaves the caller's values untouched. The speed is required by the
// driver call but not passed on; running comes from the second call instead.
Errors::Error PlexaClock::getPlaybackTime(int64_t timeScale, int64_t& time, bool& running)
{
    if (!mOutput)
        return Errors::GeneralFailure;
    PlexaTimeValue t = 0;
    double speed = 0;
    if (mOutput->GetScheduledStreamTime(timeScale, &t, &speed) != S_OK)
        return Errors::DeviceCallFailed;
    bool r = false;
    if (mOutput->IsScheduledPlaybackRunning(&r) != S_OK)
        return Errors::DeviceCallFailed;
    time = t;
    running = r;
    return Errors::NoError;
}

// ---- page-aligned frame memory

HRESULT DummyPlexaMemoryAllocator::QueryInterface(REFIID iid, LPVOID* out)
{
    return queryInterfaces<IPlexaMemoryAllocator>(this, iid, out, IID_IPlexaMemoryAllocator);
}

// The decrement and the read are one atomic step, so exactly one thread sees 0 and deletes. The
// count is returned from the local because the member may already be gone.
ULONG DummyPlexaMemoryAllocator::Release()
{
    const ULONG n = --mRefs;
    if (n == 0)
        delete this;
    return n;
}

// A zero size or null pointer fails before anything is written; a failed allocation also nulls
// *buffer, so the caller is not left with a stale address.
HRESULT DummyPlexaMemoryAllocator::AllocateBuffer(uint32_t size, void** buffer)
{
    if (size == 0 || !buffer)
        return E_FAIL;
    void* p = nullptr;
    if (posix_memalign(&p, 4096, size) != 0 || !p) {
        *buffer = nullptr;
        return E_FAIL;
    }
    *buffer = p;
    return S_OK;
}

// free() is the right counterpart of posix_memalign() and accepts null, so no check is needed.
HRESULT DummyPlexaMemoryAllocator::ReleaseBuffer(void* buffer)
{
    free(buffer);
    return S_OK;
}

// ---- frame generator

PlexaVideoFrameGenerator* PlexaVideoFrameGenerator::create(IPlexaOutput* output, uint32_t pixelFormat, long width,
                                                           long height, bool stereo, const Fill& fill)
{
    // Stays 0 for a pixel format other than the two handled here, which the check below then turns
    // into a null result.
    long rowBytes = 0;
    // A 10-bit YUV row is stored in blocks of 48 pixels taking 128 bytes, rounded up to whole
    // blocks: width 1920 gives 40 blocks and 5120 bytes, width 1280 gives 27 blocks and 3456
    // bytes. A width of 0 gives 0 and is refused below.
    if (pixelFormat == plexaPixelFormat10BitYUV)
        rowBytes = ((width + 47) / 48) * 128;
    else if (pixelFormat == plexaPixelFormat8BitBGRA)
        rowBytes = width * 4;
    if (!output || rowBytes <= 0 || height <= 0)
        return nullptr;
    auto* g = new PlexaVideoFrameGenerator;
    if (output->CreateVideoFrame(width, height, rowBytes, pixelFormat, 0, &g->mLeft) != S_OK)
        g->mLeft = nullptr;
    // Stereo is all or nothing: if the right eye cannot be made, the left one is given back too,
    // and the shared failure path below returns null. A caller that asked for stereo therefore
    // never gets a mono frame by surprise.
    if (g->mLeft && stereo && output->CreateVideoFrame(width, height, rowBytes, pixelFormat, 0, &g->mRight) != S_OK) {
        g->mRight = nullptr;
        g->mLeft->Release();
        g->mLeft = nullptr;
    }
    if (!g->mLeft) {
        // Dropping the creation reference deletes the generator, whose destructor copes with both
        // eyes being null.
        g->Release();
        return nullptr;
    }
    if (fill) {
        if (g->mRight)
            fill(g->mRight);
        fill(g->mLeft);
    }
    return g;
}

PlexaVideoFrameGenerator::~PlexaVideoFrameGenerator()
{
    if (mRight)
        mRight->Release();
    if (mLeft)
        mLeft->Release();
}

HRESULT PlexaVideoFrameGenerator::QueryInterface(REFIID iid, LPVOID* out)
{
    return queryInterfaces<IPlexaVideoFrame, IPlexaVideoFrame3DExtensions>(this, iid, out, IID_IPlexaVideoFrame, IID_IPlexaVideoFrame3DExtensions);
}

ULONG PlexaVideoFrameGenerator::Release()
{
    const ULONG n = --mRefs;
    if (n == 0)
        delete this;
    return n;
}

// For a mono frame the out pointer becomes null and the result is S_FALSE, which is a success code
// in COM, so callers must test the pointer or compare with S_OK. Otherwise the caller receives its
// own reference and has to release it.
HRESULT PlexaVideoFrameGenerator::GetFrameForRightEye(IPlexaVideoFrame** rightEye)
{
    if (!rightEye)
        return E_POINTER;
    *rightEye = mRight;
    if (!mRight)
        return S_FALSE;
    mRight->AddRef();
    return S_OK;
}

void BlackFrameGenerator(IPlexaVideoFrame* frame)
{
    if (!frame)
        return;
    const uint32_t pixelFormat = frame->GetPixelFormat();
    const long height = frame->GetHeight(), width = frame->GetWidth(), rowBytes = frame->GetRowBytes();
    void* bytes = nullptr;
    if (frame->GetBytes(&bytes) != S_OK || !bytes || height <= 0 || width <= 0 || rowBytes <= 0)
        return;
    if (pixelFormat == plexaPixelFormat10BitYUV) {
        // A tightly packed BGRA picture of zeros serves as the source. The 10-bit frame cannot
        // simply be zeroed, because neutral chroma in YUV is mid-scale rather than 0, so the
        // converter has to produce the right codes.
        std::vector<uint8_t> black(size_t(width) * 4 * size_t(height), 0);
        // The width selects the colour matrix: 3840 takes the 2020 converter, 1920 the HD one and
        // 720 the SD one. 2048 itself still counts as HD.
        auto convert = width > 2048  ? Vyn::PixelConversion::Convert_8BGRA_FULL_To_10YUV422_LE_2020
                       : width <= 720 ? Vyn::PixelConversion::Convert_8BGRA_FULL_To_10YUV422_LE_SD
                                      : Vyn::PixelConversion::Convert_8BGRA_FULL_To_10YUV422_LE_HD;
        convert(uint32_t(width), uint32_t(height), bytes, uint32_t(rowBytes), black.data(), uint32_t(width * 4));
    } else if (pixelFormat == plexaPixelFormat8BitBGRA) {
        // Clears whole rows including any padding; at 1920x1080 with 7680 bytes per row that is
        // 8294400 bytes.
        std::memset(bytes, 0, size_t(height) * size_t(rowBytes));
    }
}

// ---- output

PlexaDeviceOutput::PlexaDeviceOutput(IPlexaOutput* output) : mOutput(output)
{
    // The allocator is installed before any other call on the output. Releasing the creation
    // reference straight after leaves its lifetime to the references the output holds.
    auto* allocator = new DummyPlexaMemoryAllocator;
    mOutput->SetVideoOutputFrameMemoryAllocator(allocator);
    allocator->Release();
    buildModes();
}

PlexaDeviceOutput::~PlexaDeviceOutput()
{
    if (mOutput)
        mOutput->Release();
}

// Fills mode.pixelFormats with the formats the driver takes for this display mode without
// conversion. The candidate table ends with a zero entry.
void PlexaDeviceOutput::probe(PlexaVideoMode& mode)
{
    mode.pixelFormats.clear();
    for (const uint32_t* code = PlexaVideoMode::VynPixelFormats; *code; ++code) {
        // Both results are preset to a refusal, so a call that fails without writing them counts
        // as unsupported. A format is also dropped when the driver would answer with a different
        // display mode than the one asked for.
        PlexaDisplayMode actual = fourCC("iunk");
        bool supported = false;
        mOutput->DoesSupportVideoMode(0, mode.displayMode, *code, plexaVideoConversionNone, 0, &actual, &supported);
        if (supported && actual == mode.displayMode)
            mode.pixelFormats.push_back(*code);
    }
}

// The list is cleared before the driver is asked, so a failure leaves it empty and
// plexaGetVideoModes() then reports an error.
Errors::Error PlexaDeviceOutput::buildModes()
{
    mModes.clear();
    IPlexaDisplayModeIterator* iterator = nullptr;
    if (mOutput->GetDisplayModeIterator(&iterator) != S_OK || !iterator)
        return Errors::DeviceCallFailed;
    auto* attributes = query<IPlexaAttributes>(mOutput, IID_IPlexaAttributes);
    IPlexaDisplayMode* driverMode = nullptr;
    while (iterator->Next(&driverMode) == S_OK && driverMode) {
        PlexaVideoMode mode = PlexaVideoMode::fromDisplayMode(driverMode);
        probe(mode);
        // These attributes belong to the output, not to a single mode, so every mode in the list
        // receives the same HDR flags. The Rec2020 flag is looked at only if the HDR attribute
        // could be read.
        if (attributes) {
            int64_t hdr = 0;
            if (attributes->GetInt(fourCC("sudr"), &hdr) == S_OK) {
                if (hdr & 0x20000000)
                    mode.format.image.flags |= ImageFormat::ModePQ;
                if (hdr & 0x40000000)
                    mode.format.image.flags |= ImageFormat::ModeHLG;
                bool rec2020 = false;
                if (attributes->GetFlag(fourCC("cmet"), &rec2020) == S_OK && rec2020)
                    mode.format.image.flags |= ImageFormat::ModeRec2020;
            }
        }
        // Read before the release, since the driver's mode object may not outlive it. The pointer
        // is then nulled so that the loop condition cannot see the previous mode.
        const uint32_t flags = driverMode->GetFlags();
        driverMode->Release();
        driverMode = nullptr;
        // A mode with no usable pixel format is left out, and its 3D variant with it.
        if (mode.pixelFormats.empty())
            continue;
        mModes.push_back(mode);
        if (flags & plexaDisplayModeSupports3D) {
            // The 3D variant is a separate entry with the same displayMode; its stereoMode is what
            // makes enable() request dual-stream output.
            PlexaVideoMode stereo = mode;
            stereo.format.stereoMode = 1;
            stereo.name += " 3D";
            probe(stereo);
            mModes.push_back(stereo);
        }
    }
    if (attributes)
        attributes->Release();
    iterator->Release();
    // A stable sort keeps modes that compare equal in the order they were added.
    std::stable_sort(mModes.begin(), mModes.end(), DisplayModesDisplayOrderSort());
    return Errors::NoError;
}

// Refused while active, so the delegate that receives callbacks cannot be swapped in the middle of
// playback.
Errors::Error PlexaDeviceOutput::setDelegate(DeviceOutputDelegate* delegate)
{
    std::lock_guard<std::mutex> g(mLock);
    if (mActive)
        return Errors::GeneralFailure;
    mDelegate = delegate;
    return Errors::NoError;
}

// Each call makes a new clock with its own reference to the driver output, so a clock may outlive
// this object.
std::shared_ptr<IDeviceClock> PlexaDeviceOutput::getClock() { return std::make_shared<PlexaClock>(mOutput); }

bool PlexaDeviceOutput::isActive()
{
    std::lock_guard<std::mutex> g(mLock);
    return mActive;
}

// Enables video first, then audio, and becomes active only when everything requested has worked. A
// format with neither succeeds but leaves the output inactive. Calling it while active is an
// error, so a format change has to go through disable().
Errors::Error PlexaDeviceOutput::enable(const ClipFormat& format)
{
    std::lock_guard<std::mutex> g(mLock);
    if (mActive)
        return Errors::GeneralFailure;
    // Reset first, so a failed attempt does not leave the previous format behind.
    mEnabledFormat = ClipFormat();
    mOutput->SetScheduledFrameCompletionCallback(this);
    if (format.image.type != ImageFormat::NoImage) {
        unsigned index = 0;
        if (!mModes.find(format, 1, index))
            return Errors::DeviceCallFailed;
        const PlexaVideoMode& mode = mModes[index];
        const uint32_t flags = mode.format.stereoMode ? 16 : 0;
        // The driver gets a second chance after a pause, and a second failure is final. The pause
        // after that failure delays the caller's next attempt as well.
        HRESULT result = mOutput->EnableVideoOutput(mode.displayMode, flags);
        if (result != S_OK) {
            deviceSleep(200);
            result = mOutput->EnableVideoOutput(mode.displayMode, flags);
            if (result != S_OK)
                deviceSleep(200);
        }
        DEVLOG(this) << "EnableVideoOutput: " << fourChars(mode.displayMode) << " Flags: "
                     << (flags ? "vynVideoOutputDualStream3D" : "") << " Result: 0x" << uint32_t(result);
        if (result != S_OK)
            return Errors::DeviceCallFailed;
    }
    if (format.audio.type != AudioFormat::NoAudio) {
        // Only 16-bit and 32-bit PCM at 48000 are accepted; another sample type leaves bits at 0
        // and is refused.
        uint32_t bits = format.audio.type == AudioFormat::pcm16bit   ? 16
                        : format.audio.type == AudioFormat::pcm32bit ? 32
                                                                     : 0;
        if (bits == 0 || format.audio.sampleRate != 48000) {
            // Video may already be running at this point, so it is switched off again before the
            // failure is returned.
            mOutput->DisableVideoOutput();
            return Errors::DeviceCallFailed;
        }
        if (mOutput->EnableAudioOutput(48000, bits, format.audio.channels, 2) != S_OK) {
            deviceSleep(200);
            if (mOutput->EnableAudioOutput(48000, bits, format.audio.channels, 2) != S_OK) {
                deviceSleep(200);
                mOutput->DisableVideoOutput();
                return Errors::DeviceCallFailed;
            }
        }
    }
    mEnabledFormat = format;
    mActive = format.image.type != ImageFormat::NoImage || format.audio.type != AudioFormat::NoAudio;
    return Errors::NoError;
}

// Playback stops before the audio and video outputs go down, and the completion callback is
// removed last, so callbacks raised while stopping still reach the delegate. The final pause
// happens under mLock, so an enable() from another thread waits for it. Does nothing when
// inactive.
void PlexaDeviceOutput::disable()
{
    std::lock_guard<std::mutex> g(mLock);
    if (!mActive)
        return;
    mOutput->StopScheduledPlayback(0, nullptr, 0);
    mOutput->DisableAudioOutput();
    mOutput->DisableVideoOutput();
    mOutput->SetScheduledFrameCompletionCallback(nullptr);
    DEVLOG(this) << "DisableVideoOutput";
    mActive = false;
    deviceSleep(200);
}

// Tells whether the current state already serves the format. An inactive output matches only a
// format with neither audio nor video; an active one needs identical audio fields, so 2 channels
// against 8 is a mismatch, plus the same stereo mode and playback mode.
bool PlexaDeviceOutput::checkMode(const ClipFormat& format)
{
    std::lock_guard<std::mutex> g(mLock);
    if (!mActive)
        return format.audio.type == AudioFormat::NoAudio && format.image.type == ImageFormat::NoImage;
    const AudioFormat& a = format.audio;
    const AudioFormat& e = mEnabledFormat.audio;
    return a.type == e.type && a.channels == e.channels && a.sampleRate == e.sampleRate && a.bigEndian == e.bigEndian
           && format.stereoMode == mEnabledFormat.stereoMode && format.isSamePlaybackMode(mEnabledFormat, 0x34);
}

// The format is copied under mLock and the lock is dropped before the frame is built and shown, so
// this slower work does not block other callers. Being inactive or unable to create a frame still
// returns NoError.
Errors::Error PlexaDeviceOutput::outputBlackFrame()
{
    long width, height;
    bool stereo;
    {
        std::lock_guard<std::mutex> g(mLock);
        if (!mActive)
            return Errors::NoError;
        width = mEnabledFormat.image.width;
        height = mEnabledFormat.image.height;
        stereo = mEnabledFormat.stereoMode != 0;
    }
    if (auto* frame = PlexaVideoFrameGenerator::create(mOutput, plexaPixelFormat10BitYUV, width, height, stereo,
                                                       BlackFrameGenerator)) {
        mOutput->DisplayVideoFrameSync(frame);
        frame->Release();
    }
    return Errors::NoError;
}

Errors::Error PlexaDeviceOutput::plexaUpdateVideoModes() { return buildModes(); }

Errors::Error PlexaDeviceOutput::plexaGetVideoModes(PlexaVideoMode::List& modes)
{
    // Guards against copying the list onto itself when the caller passes mModes.
    if (&modes != &mModes)
        modes = mModes;
    return modes.empty() ? Errors::DeviceCallFailed : Errors::NoError;
}

HRESULT PlexaDeviceOutput::plexaSetScreenPreviewCallback(IPlexaScreenPreviewCallback* callback)
{
    std::lock_guard<std::mutex> g(mPreviewLock);
    return mOutput->SetScreenPreviewCallback(callback);
}

// Tries once more after a short pause; the second result is returned whatever it is.
HRESULT PlexaDeviceOutput::plexaDisplayVideoFrameSync(IPlexaVideoFrame* frame)
{
    if (mOutput->DisplayVideoFrameSync(frame) == S_OK)
        return S_OK;
    deviceSleep(60);
    return mOutput->DisplayVideoFrameSync(frame);
}

Errors::Error PlexaDeviceOutput::plexaSetAudioCallbackEnabled(bool enabled)
{
    std::lock_guard<std::mutex> g(mPreviewLock);
    mOutput->SetAudioCallback(enabled ? static_cast<IPlexaAudioOutputCallback*>(this) : nullptr);
    return Errors::NoError;
}

// A missing attribute interface or an unreadable attribute counts as inactive, so false means the
// driver really reported another duplex state.
bool PlexaDeviceOutput::isDuplexInactive()
{
    auto* attributes = query<IPlexaAttributes>(mOutput, IID_IPlexaAttributes);
    if (!attributes)
        return true;
    int64_t duplex = 0;
    const bool read = attributes->GetInt(plexaAttributeDuplex, &duplex) == S_OK;
    attributes->Release();
    return !read || duplex == plexaDuplexInactive;
}

HRESULT PlexaDeviceOutput::QueryInterface(REFIID iid, LPVOID* out)
{
    return queryInterfaces<IPlexaVideoOutputCallback, IPlexaAudioOutputCallback>(this, iid, out, IID_IPlexaVideoOutputCallback, IID_IPlexaAudioOutputCallback);
}

ULONG PlexaDeviceOutput::Release()
{
    const ULONG n = --mRefs;
    if (n == 0)
        delete this;
    return n;
}

// The pointer is loaded once, so the null test and the call use the same delegate. mLock must stay
// out of these callbacks: disable() holds it while stopping playback, and a driver that waited for
// a callback there would deadlock.
HRESULT PlexaDeviceOutput::ScheduledFrameCompleted(IPlexaVideoFrame* frame, uint32_t result)
{
    DeviceOutputDelegate* d = mDelegate;
    return d ? d->plexaScheduledFrameCompleted(frame, result) : S_OK;
}

HRESULT PlexaDeviceOutput::ScheduledPlaybackHasStopped()
{
    DeviceOutputDelegate* d = mDelegate;
    return d ? d->plexaScheduledPlaybackHasStopped() : S_OK;
}

HRESULT PlexaDeviceOutput::RenderAudioSamples(bool preroll)
{
    DeviceOutputDelegate* d = mDelegate;
    return d ? d->plexaRenderAudioSamples(preroll) : S_OK;
}

} // namespace MediaLib
