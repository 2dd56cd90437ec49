/*
 * Binds a streaming H.264 capture device: StreamingDevice owns the driver object and divides it
 * between an input half and a deck-control half. The input is bound, enabled with a format and
 * then started; the packets the driver delivers reach the delegate only while the input is active.
 * deviceModeChanged records the device's mode and wakes stops that wait for idle. The deck half
 * passes commands down to the driver's deck and its status reports up to a delegate. The owner and
 * both halves each have their own lock.
 */
#include "StreamingDevice.h"

#include "ComQuery.h"
#include "ComString.h"
#include "DevLogger.h"

namespace MediaLib {

namespace {

constexpr unsigned kIdle = vynStreamingDeviceModeIdle;
constexpr unsigned kEncoding = vynStreamingDeviceModeEncoding;
constexpr unsigned kStopping = vynStreamingDeviceModeStopping;
constexpr unsigned kUnknownMode = vynStreamingDisplayModeUnknown;
constexpr HRESULT kNoDelegate = HRESULT(0xFFFFFFFF);

// Takes the bytes from the highest down, so 0x61626364 becomes "abcd". Zero bytes are kept, so the
// result has four characters whatever the code.
std::string fourChars(unsigned code)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char((code >> shift) & 0xFF);
    return s;
}

bool interlaced(uint32_t fieldOrder) { return fieldOrder == 2 || fieldOrder == 3; }

// Step 6 of enable: the format asked for against the preset's format.
bool matchesMode(const ClipFormat& format, const ClipFormat& mode)
{
    if ((format.stereoMode != 0) != (mode.stereoMode != 0))
        return false;
    const float a = format.frameRateF(), b = mode.frameRateF();
    // Negated so that a NaN rate is refused too. The tolerance absorbs rounding but keeps near
    // rates apart: 30 and 29.97 differ by 0.03 and do not match.
    if (!(a - b < 0.01f && b - a < 0.01f))
        return false;
    const uint32_t fa = format.image.fieldOrder, fb = mode.image.fieldOrder;
    if (interlaced(fa) != interlaced(fb))
        return false;
    // Field orders 2 and 3 pass for one another, while two non-interlaced orders must be equal: 2
    // against 3 goes on, 0 against 1 is refused.
    if (fa != fb && !interlaced(fa) && !interlaced(fb))
        return false;
    if (format.image.type != mode.image.type)
        return false;
    if (format.image.width == mode.image.width && format.image.height == mode.image.height)
        return true;
    // At width 720, heights 480 and 486 are interchangeable: a 720x486 request fits a 720x480
    // preset, but 720x576 does not.
    auto ntsc = [](uint32_t h) { return h == 480 || h == 486; };
    return format.image.width == 720 && mode.image.width == 720 && ntsc(format.image.height)
           && ntsc(mode.image.height);
}

} // namespace

// ---- StreamingDeviceInput ----

StreamingDeviceInput::StreamingDeviceInput() = default;

StreamingDeviceInput::~StreamingDeviceInput()
{
    if (mDriverInput)
        mDriverInput->Release();
    if (mConfiguration)
        mConfiguration->Release();
}

ULONG StreamingDeviceInput::Release()
{
    const ULONG n = --mRefs;
    if (n == 0)
        delete this;
    return n;
}

HRESULT StreamingDeviceInput::QueryInterface(REFIID iid, LPVOID* out)
{
    return queryInterfaces<IVynStreamingH264InputCallback>(this, iid, out, IID_IVynStreamingH264InputCallback);
}

Errors::Error StreamingDeviceInput::setDelegate(DeviceInputDelegate* delegate)
{
    std::lock_guard<std::mutex> g(mLock);
    mDelegate = delegate;
    return Errors::NoError;
}

bool StreamingDeviceInput::isActive()
{
    std::lock_guard<std::mutex> g(mLock);
    return mActive;
}

bool StreamingDeviceInput::isStreaming()
{
    std::lock_guard<std::mutex> g(mLock);
    return mStreaming;
}

void StreamingDeviceInput::setCaptureConfig(CaptureConfig& config)
{
    std::lock_guard<std::mutex> g(mLock);
    mCaptureConfig = config;
}

void StreamingDeviceInput::setStopWait(std::chrono::milliseconds wait)
{
    std::lock_guard<std::mutex> g(mLock);
    mStopWait = wait;
}

// The device's mode counts only while nothing is enabled here. Any mode but idle, including the
// unknown one left by unbinding, then reads as in use elsewhere.
uint32_t StreamingDeviceInput::bindingState()
{
    std::lock_guard<std::mutex> g(mLock);
    if (!mDriverInput)
        return DeviceInfo::NotAttached;
    if (mActive)
        return DeviceInfo::InUseHere;
    return mDeviceMode == kIdle ? DeviceInfo::Available : DeviceInfo::InUseElsewhere;
}

// Takes over the caller's reference to driver: it is not added to here, and a later setDevice or
// the destructor releases it. Null just unbinds. After a rebind the mode is unknown, so
// startStreams refuses until idle is reported.
void StreamingDeviceInput::setDevice(IVynStreamingDeviceInput* driver)
{
    std::lock_guard<std::mutex> g(mLock);
    if (mDriverInput) {
        // The callback is withdrawn before the stop and the release, so the driver keeps no
        // pointer to this object once its reference is gone.
        mDriverInput->SetCallback(nullptr);
        mDriverInput->StopCapture();
        mDriverInput->Release();
        mDriverInput = nullptr;
        mPresets.clear();
        mDeviceMode = vynStreamingDeviceModeUnknown;
    }
    if (mConfiguration) {
        mConfiguration->Release();
        mConfiguration = nullptr;
    }
    if (driver) {
        mDriverInput = driver;
        driver->SetCallback(this);
        getVideoModesImp(mPresets);
        mConfiguration = query<IPlexaConfiguration>(driver, IID_IPlexaConfiguration);
    }
}

unsigned StreamingDeviceInput::detectedModeLocked()
{
    PlexaDisplayMode mode = kUnknownMode;
    if (!mDriverInput || mDriverInput->GetCurrentDetectedVideoInputMode(&mode) != S_OK)
        mode = kUnknownMode;
    DEVLOG_SIGNATURE(this, "VynDisplayMode MediaLib::StreamingDeviceInput::getCurrentDetectedVideoInputMode()")
        << "input mode:" << fourChars(mode);
    return mode;
}

unsigned StreamingDeviceInput::getCurrentDetectedVideoInputMode()
{
    std::lock_guard<std::mutex> g(mLock);
    return detectedModeLocked();
}

Errors::Error StreamingDeviceInput::enable(const ClipFormat& format)
{
    std::unique_lock<std::mutex> lock(mLock);
    return enableLocked(lock, format);
}

// The caller's lock is passed in because a device that is not idle is stopped first, and that wait
// releases mLock for a time. On failure mEnabledFormat and mActive are not set here.
Errors::Error StreamingDeviceInput::enableLocked(std::unique_lock<std::mutex>& lock, const ClipFormat& format)
{
    if (!mDriverInput || mActive)
        return Errors::GeneralFailure;
    if (mDeviceMode == kIdle) {
        // Idle yet streaming means a capture was started or prepared but encoding has not been
        // reported yet, so the device must not be reconfigured now.
        if (mStreaming)
            return Errors::GeneralFailure;
    } else {
        stopStreamsImp(lock, true);
        // The stop's result is not used; the state is read afresh, since another thread may have
        // changed it while the wait had mLock released.
        if (mDeviceMode != kIdle || mStreaming || mStopRequested)
            return Errors::GeneralFailure;
    }
    if (!mDriverInput)
        return Errors::GeneralFailure; // unbound while waiting
    if (!mConfiguration)
        return Errors::DeviceNoAnswer;
    bool profile = false;
    if (mConfiguration->GetFlag(plexaConfigCaptureProfile, &profile) == S_OK
        && profile != (mCaptureConfig.cfpr != 0)
        && mConfiguration->SetFlag(plexaConfigCaptureProfile, mCaptureConfig.cfpr != 0) != S_OK)
        return Errors::DeviceNoAnswer;

    IVynStreamingVideoEncodingMode* mode = getEncodingModeForParameters(format.image.encodingParameters, true);
    if (!mode)
        return Errors::GeneralFailure;
    ClipFormat m;
    Errors::Error result = Errors::NoError;
    // Evaluated left to right, so the driver is given the preset only after it has been converted
    // and matched. Failure goes into result instead of returning, because the mode reference must
    // be released on both paths.
    if (!convertEncodingModeToClipFormat(mode, m) || !matchesMode(format, m)
        || mDriverInput->SetVideoEncodingMode(mode) != S_OK)
        result = Errors::DeviceNoAnswer;
    mode->Release();
    if (result != Errors::NoError)
        return result;
    mEnabledFormat = format;
    mActive = format.image.type != ImageFormat::NoImage || format.audio.type != AudioFormat::NoAudio;
    return Errors::NoError;
}

bool StreamingDeviceInput::checkMode(const ClipFormat& format)
{
    std::lock_guard<std::mutex> g(mLock);
    // An inactive input can match only a format with neither image nor audio. The test is needed
    // because mEnabledFormat keeps its value after disable.
    if (!mActive && (format.image.type != ImageFormat::NoImage || format.audio.type != AudioFormat::NoAudio))
        return false;
    const AudioFormat &a = format.audio, &b = mEnabledFormat.audio;
    return a.type == b.type && a.channels == b.channels && a.sampleRate == b.sampleRate && a.bigEndian == b.bigEndian
           && (format.stereoMode != 0) == (mEnabledFormat.stereoMode != 0)
           && format.isSameCaptureMode(mEnabledFormat, 21);
}

Errors::Error StreamingDeviceInput::startStreams()
{
    std::lock_guard<std::mutex> g(mLock);
    if (!mDriverInput || mStreaming || mDeviceMode != kIdle)
        return Errors::GeneralFailure;
    if (mDriverInput->StartCapture() != S_OK) {
        // A failed start also withdraws the enable, so enable has to succeed again before packets
        // are passed on.
        mActive = false;
        return Errors::DeviceNoAnswer;
    }
    mStreaming = true;
    return Errors::NoError;
}

Errors::Error StreamingDeviceInput::stopStreams()
{
    std::unique_lock<std::mutex> lock(mLock);
    return stopStreamsImp(lock, false);
}

// Asks an encoding device to stop, then waits up to mStopWait for deviceModeChanged to record
// idle. The lock must be held on entry; the wait releases it, as deviceModeChanged needs it. With
// force, the device is stopped even if mStreaming is false; otherwise such a call fails at once. A
// device already stopping is only waited for.
Errors::Error StreamingDeviceInput::stopStreamsImp(std::unique_lock<std::mutex>& lock, bool force)
{
    if (!mDriverInput)
        return Errors::GeneralFailure;
    if (!force && !mStreaming)
        return Errors::GeneralFailure;
    if (mDeviceMode == kIdle) {
        mStreaming = false;
        mStopRequested = false;
    } else if (mDeviceMode == kEncoding) {
        if (mDriverInput->StopCapture() != S_OK)
            return Errors::DeviceNoAnswer;
        // Marks the coming idle report as expected, so deviceModeChanged does not pass it to the
        // delegate as an input change.
        mStopRequested = true;
    }
    // One deadline for the whole wait: a device that keeps reporting other modes cannot hold it.
    const auto deadline = std::chrono::steady_clock::now() + mStopWait;
    while (mDeviceMode != kIdle) {
        // The mode is tested again on timeout because idle may be recorded just as the time runs
        // out.
        if (mModeCondition.wait_until(lock, deadline) == std::cv_status::timeout && mDeviceMode != kIdle) {
            mStreaming = false;
            mStopRequested = false;
            return Errors::DeviceNoAnswer;
        }
    }
    return Errors::NoError;
}

void StreamingDeviceInput::disable()
{
    std::unique_lock<std::mutex> lock(mLock);
    if (mDeviceMode != kIdle || mStreaming) {
        // A failed or timed-out stop does not prevent disabling: the streaming flag is cleared
        // here and the input still goes inactive.
        if (stopStreamsImp(lock, false) != Errors::NoError)
            mStreaming = false;
    }
    mActive = false;
}

// Marks the input as streaming without starting the driver. With mStopRequested set, the next idle
// report ends that state without telling the delegate. The first stop's result is ignored because
// it also fails when nothing was streaming; a stream still on is caught below.
Errors::Error StreamingDeviceInput::prepareForCapture()
{
    stopStreams();
    std::lock_guard<std::mutex> g(mLock);
    if (!mDriverInput || mStreaming)
        return Errors::GeneralFailure;
    mStreaming = true;
    mStopRequested = true;
    return Errors::NoError;
}

// Encoding and stopping only wake the waiters; other modes also end streaming. Idle with no stop
// requested, such as encoding followed by idle without stopStreams, is reported to the delegate.
void StreamingDeviceInput::deviceModeChanged(unsigned mode)
{
    DEVLOG_SIGNATURE(this, "void MediaLib::StreamingDeviceInput::deviceModeChanged(VynStreamingDeviceMode)")
        << "mode:" << fourChars(mode);
    std::unique_lock<std::mutex> lock(mLock);
    mDeviceMode = mode;
    if (mode == kEncoding || mode == kStopping) {
        lock.unlock();
        mModeCondition.notify_all();
        return;
    }
    const bool stopRequested = mStopRequested;
    mStreaming = false;
    mStopRequested = false;
    // Copied under the lock and called after it is released, so the delegate may call back into
    // this object without deadlocking on mLock.
    DeviceInputDelegate* delegate = mDelegate;
    lock.unlock();
    mModeCondition.notify_all();
    if (mode == kIdle && !stopRequested && delegate)
        delegate->streamingH264VideoInputModeChanged();
}

HRESULT StreamingDeviceInput::H264NALPacketArrived(IVynStreamingH264NALPacket* packet)
{
    DeviceInputDelegate* delegate;
    {
        std::lock_guard<std::mutex> g(mLock);
        if (!mActive)
            return S_OK;
        delegate = mDelegate;
    }
    // The delegate runs without mLock, so a disable on another thread can finish while a packet is
    // still being handled.
    return delegate ? delegate->streamingH264NALPacketArrived(packet) : S_OK;
}

HRESULT StreamingDeviceInput::H264AudioPacketArrived(IVynStreamingAudioPacket* packet)
{
    DeviceInputDelegate* delegate;
    {
        std::lock_guard<std::mutex> g(mLock);
        if (!mActive)
            return S_OK;
        delegate = mDelegate;
    }
    return delegate ? delegate->streamingH264AudioPacketArrived(packet) : S_OK;
}

HRESULT StreamingDeviceInput::H264VideoInputModeChanged()
{
    DeviceInputDelegate* delegate;
    {
        std::lock_guard<std::mutex> g(mLock);
        // A change is passed on only with a recognised signal and an idle device. During encoding
        // it is dropped here; the delegate hears through deviceModeChanged if the device then goes
        // idle unasked.
        if (detectedModeLocked() == kUnknownMode || mDeviceMode != kIdle)
            return S_OK;
        delegate = mDelegate;
    }
    return delegate ? delegate->streamingH264VideoInputModeChanged() : S_OK;
}

// ---- StreamingDeviceDeckControl ----

StreamingDeviceDeckControl::~StreamingDeviceDeckControl() { setDriverDeck(nullptr); }

ULONG StreamingDeviceDeckControl::Release()
{
    const ULONG n = --mRefs;
    if (n == 0)
        delete this;
    return n;
}

HRESULT StreamingDeviceDeckControl::QueryInterface(REFIID iid, LPVOID* out)
{
    return queryInterfaces<IPlexaDeckControlStatusCallback>(this, iid, out, IID_IPlexaDeckControlStatusCallback);
}

// Adds its own reference, unlike StreamingDeviceInput::setDevice. The old callback is removed
// before the new one is set, so passing the deck already bound leaves it connected.
void StreamingDeviceDeckControl::setDriverDeck(IPlexaDeckControl* deck)
{
    IPlexaDeckControl* old;
    {
        std::lock_guard<std::mutex> g(mLock);
        old = mDeck;
        mDeck = deck;
        if (deck)
            deck->AddRef();
    }
    if (old) {
        old->SetCallback(nullptr);
        old->Release();
    }
    if (deck)
        deck->SetCallback(this);
}

// The caller gets a reference of its own and must release it, so a deck replaced by setDriverDeck
// meanwhile stays alive until the call is over.
IPlexaDeckControl* StreamingDeviceDeckControl::deck()
{
    std::lock_guard<std::mutex> g(mLock);
    if (mDeck)
        mDeck->AddRef();
    return mDeck;
}

bool StreamingDeviceDeckControl::hasDeck()
{
    std::lock_guard<std::mutex> g(mLock);
    return mDeck != nullptr;
}

// Forms the whole body of a command: it declares locals and returns, so it fits only once in a
// method. The deck is called without mLock, since its status callbacks take that lock in hasDeck.
#define FORWARD(call)                                                                                      \
    IPlexaDeckControl* d = deck();                                                                         \
    if (!d)                                                                                                \
        return E_NOINTERFACE;                                                                              \
    const HRESULT r = d->call;                                                                             \
    d->Release();                                                                                          \
    return r

HRESULT StreamingDeviceDeckControl::Play(unsigned* error) { FORWARD(Play(error)); }
HRESULT StreamingDeviceDeckControl::Stop(unsigned* error) { FORWARD(Stop(error)); }
HRESULT StreamingDeviceDeckControl::TogglePlayStop(unsigned* error) { FORWARD(TogglePlayStop(error)); }
HRESULT StreamingDeviceDeckControl::Eject(unsigned* error) { FORWARD(Eject(error)); }
HRESULT StreamingDeviceDeckControl::GoToTimecode(unsigned tc, unsigned* error) { FORWARD(GoToTimecode(tc, error)); }
HRESULT StreamingDeviceDeckControl::FastForward(bool view, unsigned* error) { FORWARD(FastForward(view, error)); }
HRESULT StreamingDeviceDeckControl::Rewind(bool view, unsigned* error) { FORWARD(Rewind(view, error)); }
HRESULT StreamingDeviceDeckControl::StepForward(unsigned* error) { FORWARD(StepForward(error)); }
HRESULT StreamingDeviceDeckControl::StepBack(unsigned* error) { FORWARD(StepBack(error)); }
HRESULT StreamingDeviceDeckControl::Jog(double rate, unsigned* error) { FORWARD(Jog(rate, error)); }
HRESULT StreamingDeviceDeckControl::Shuttle(double rate, unsigned* error) { FORWARD(Shuttle(rate, error)); }
HRESULT StreamingDeviceDeckControl::SetPreroll(unsigned seconds) { FORWARD(SetPreroll(seconds)); }
HRESULT StreamingDeviceDeckControl::SetExportOffset(int fields) { FORWARD(SetExportOffset(fields)); }
HRESULT StreamingDeviceDeckControl::StartExport(unsigned in, unsigned out, unsigned mode, unsigned* error)
{
    FORWARD(StartExport(in, out, mode, error));
}
HRESULT StreamingDeviceDeckControl::SetCaptureOffset(int fields) { FORWARD(SetCaptureOffset(fields)); }
HRESULT StreamingDeviceDeckControl::StartCapture(bool useVITC, unsigned in, unsigned out, unsigned* error)
{
    FORWARD(StartCapture(useVITC, in, out, error));
}
HRESULT StreamingDeviceDeckControl::Open(int64_t timeScale, int64_t frameDuration, bool dropFrame, unsigned* error)
{
    FORWARD(Open(timeScale, frameDuration, dropFrame, error));
}
HRESULT StreamingDeviceDeckControl::Close(bool standbyOn) { FORWARD(Close(standbyOn)); }
HRESULT StreamingDeviceDeckControl::Abort() { FORWARD(Abort()); }
HRESULT StreamingDeviceDeckControl::SetStandby(bool standbyOn) { FORWARD(SetStandby(standbyOn)); }
HRESULT StreamingDeviceDeckControl::GetCurrentState(unsigned* mode, unsigned* vtrState, unsigned* flags)
{
    FORWARD(GetCurrentState(mode, vtrState, flags));
}
HRESULT StreamingDeviceDeckControl::GetTimecode(IPlexaTimecode** timecode, unsigned* error)
{
    FORWARD(GetTimecode(timecode, error));
}

#undef FORWARD

// Reports are refused once the deck is unbound. The delegate is read once into a local, so the
// null test and the call use the same pointer; the other status callbacks follow this pattern.
HRESULT StreamingDeviceDeckControl::TimecodeUpdate(uint32_t timecode)
{
    if (!hasDeck())
        return E_NOINTERFACE;
    DeckControlDelegate* d = mDelegate;
    return d ? d->callbackTimecodeUpdate(timecode) : kNoDelegate;
}

HRESULT StreamingDeviceDeckControl::VTRControlStateChanged(uint32_t state, uint32_t error)
{
    if (!hasDeck())
        return E_NOINTERFACE;
    DeckControlDelegate* d = mDelegate;
    return d ? d->callbackVTRControlStateChanged(state, error) : kNoDelegate;
}

HRESULT StreamingDeviceDeckControl::DeckControlEventReceived(uint32_t event, uint32_t error)
{
    if (!hasDeck())
        return E_NOINTERFACE;
    DeckControlDelegate* d = mDelegate;
    return d ? d->callbackDeckControlEventReceived(event, error) : kNoDelegate;
}

HRESULT StreamingDeviceDeckControl::DeckControlStatusChanged(uint32_t flags, uint32_t mask)
{
    if (!hasDeck())
        return E_NOINTERFACE;
    DeckControlDelegate* d = mDelegate;
    return d ? d->callbackDeckControlStatusChanged(flags, mask) : kNoDelegate;
}

// ---- StreamingDevice ----

StreamingDevice::StreamingDevice() : mInput(new StreamingDeviceInput), mDeckControl(new StreamingDeviceDeckControl)
{
    mDeviceInfo.id = int64_t(reinterpret_cast<intptr_t>(this));
    mDeviceInfo.type = DeviceInfo::StreamingEncoder;
    mDeviceInfo.features = DeviceInfo::Capture | DeviceInfo::InputFormatDetection;
}

// The halves are reference-counted and may outlive this object if something else holds them, so
// the driver is unbound and their delegates cleared before the release.
StreamingDevice::~StreamingDevice()
{
    clear();
    mInput->setDelegate(nullptr);
    mInput->Release();
    mDeckControl->setDelegate(nullptr);
    mDeckControl->Release();
}

void StreamingDevice::unbind()
{
    mInput->setDevice(nullptr);
    mDeckControl->setDriverDeck(nullptr);
    if (mDriverDeck) {
        mDriverDeck->Release();
        mDriverDeck = nullptr;
    }
    if (mDevice) {
        mDevice->Release();
        mDevice = nullptr;
    }
}

void StreamingDevice::clear()
{
    std::lock_guard<std::mutex> g(mLock);
    unbind();
}

bool StreamingDevice::setDevice(IPlexa* device)
{
    // Asked for before anything is unbound, so a device without a streaming input is refused and
    // the present binding stays intact.
    auto* input = query<IVynStreamingDeviceInput>(device, IID_IVynStreamingDeviceInput);
    if (!input)
        return false;
    std::lock_guard<std::mutex> g(mLock);
    unbind();
    device->AddRef();
    mDevice = device;
    mConnected = true;
    Com::String name;
    mDeviceInfo.name = device->GetDisplayName(name.out()) == S_OK ? name.toUtf8() : std::string();
    mDeviceInfo.modelName = mDeviceInfo.name;
    mDeviceInfo.features = DeviceInfo::Capture;
    mDeviceInfo.persistentId = 0;
    mDeviceInfo.topologicalId = 0;
    // The queried reference passes to the input half, which is why it is not released here.
    mInput->setDevice(input);
    // The deck is optional. This object keeps the queried reference until unbind, and the deck
    // half adds its own.
    if ((mDriverDeck = query<IPlexaDeckControl>(device, IID_IPlexaDeckControl))) {
        mDeckControl->setDriverDeck(mDriverDeck);
        mDeviceInfo.features |= DeviceInfo::DeckControl;
    }
    return true;
}

bool StreamingDevice::isSameDevice(void* driverObject)
{
    std::lock_guard<std::mutex> g(mLock);
    return driverObject && driverObject == mDevice;
}

uint32_t StreamingDevice::getState(DeviceInfo::DeviceFeatures wanted)
{
    uint32_t features;
    {
        std::lock_guard<std::mutex> g(mLock);
        features = mDeviceInfo.features;
    }
    // Every wanted feature must be present: asking for Capture and DeckControl without a deck
    // gives NotAttached, while 0 asks for none.
    if (!mInput || !mConnected || (wanted != 0 && (features & wanted) != wanted))
        return DeviceInfo::NotAttached;
    return mInput->bindingState();
}

bool StreamingDevice::checkMode(const ClipFormat& format, bool output)
{
    return !output && mInput->checkMode(format);
}

Errors::Error StreamingDevice::enable(const ClipFormat& format, bool output)
{
    return output ? Errors::GeneralFailure : mInput->enable(format);
}

bool StreamingDevice::isActive() { return mInput->isActive(); }

bool StreamingDevice::disable()
{
    // False means the input was not active and was left untouched.
    if (!mInput->isActive())
        return false;
    mInput->disable();
    return true;
}

} // namespace MediaLib
