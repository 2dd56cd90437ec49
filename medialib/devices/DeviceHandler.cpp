/*
 * Drives one device for its users: sets the mode, sends deck commands and turns deck events into
 * signals. A capture from tape runs from startCapture through openDeck to the deck's StartCapture,
 * and its end comes back as a deck event. A recording without deck control runs between
 * startRecord and stopRecord. While a batch is active, completions, aborts and writing results
 * also go to mBatch, whose requests come back through startCapture and stopRecord. Driver
 * callbacks and callers may be on different threads, so the connected timecode format is atomic
 * and mode changes take mDeviceLock.
 */
#include "DeviceHandler.h"

#include "MediaClip.h"
#include "PlexaAPI.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace MediaLib {

namespace {
// These words are compared with what the driver delivers, so each must match its code letter for
// letter.
constexpr unsigned kDeckModeVTRControl = fourCC("vtrc");
constexpr unsigned kDeckModeNotOperating = fourCC("ntop");
constexpr unsigned kDeckNoError = fourCC("noer");
constexpr unsigned kDeckAlreadyOpen = fourCC("dalo");
constexpr unsigned kEventPrerollFinished = fourCC("pfee");
constexpr unsigned kEventPrerollCaptureFinished = fourCC("pfce");
constexpr unsigned kEventExportComplete = fourCC("exce");
constexpr unsigned kEventCaptureComplete = fourCC("ccev");
constexpr unsigned kEventAborted = fourCC("abte");
} // namespace

DeviceHandler::DeviceHandler(std::shared_ptr<Device> device) : mDevice(std::move(device))
{
    attachDeck();
    // The slot's result is the answer the batch gets to its request, so a refusal in startCapture
    // reaches it directly.
    mBatch.captureRequest.connect(
        [this](CaptureParameters p, std::shared_ptr<Clip> clip, bool fromBatch, bool abortOnDrop) {
            return startCapture(p, std::move(clip), fromBatch, abortOnDrop);
        });
    mBatch.stopRequest.connect([this](Errors::Error e) { stopRecord(e); });
    // The handler listens to its own signals: whoever writes the clip just emits them, and these
    // slots pass them to a running batch.
    clipWritingFinished.connect([this](Errors::Error e) { captureClipWritingFinished(e); });
    clipWritingStarted.connect([this] { captureClipWritingStarted(); });
    captureStopping.connect([this](Errors::Error e) { onCaptureStopping(e); });
}

// The deck keeps a plain pointer to the handler, which must be cleared before the handler goes.
// Disabling comes first, so events it causes still find the delegate in place.
DeviceHandler::~DeviceHandler()
{
    if (mDevice) {
        mDevice->disable();
        if (DeckControl* deck = mDevice->getDeckControl())
            deck->setDelegate(nullptr);
    }
}

void DeviceHandler::attachDeck()
{
    if (mDevice && (mDevice->getDeviceInfo().features & DeviceInfo::DeckControl))
        if (DeckControl* deck = mDevice->getDeckControl())
            deck->setDelegate(this);
}

void DeviceHandler::setDevice(std::shared_ptr<Device> device)
{
    mDevice = std::move(device);
    attachDeck();
}

// The code "uaer" has no fixed meaning here: the caller supplies the error for it. After a dropped
// frame the abort event passes mLastDeckError, so "uaer" becomes FrameDropped. Codes not listed
// become DeckOther.
Errors::Error DeviceHandler::mapDeckError(unsigned deckError, Errors::Error userAbort)
{
    switch (deckError) {
    case fourCC("noer"): return Errors::NoError;
    case fourCC("eter"): return Errors::DeckEter;
    case fourCC("mier"): return Errors::TimecodeControl;
    case fourCC("nter"): return Errors::DeckNter;
    case fourCC("nvfc"): return Errors::DeckNvfc;
    case fourCC("uaer"): return userAbort;
    default: return Errors::DeckOther;
    }
}

// Gives null without a device, without the DeckControl feature or without a deck object, so
// callers need this one test.
DeckControl* DeviceHandler::deck()
{
    if (!mDevice || !(mDevice->getDeviceInfo().features & DeviceInfo::DeckControl))
        return nullptr;
    return mDevice->getDeckControl();
}

HRESULT DeviceHandler::callbackTimecodeUpdate(unsigned timecode)
{
    // BCD digits cannot be read without a frame rate, so updates that come before a format is
    // known are dropped.
    const auto format = Vyn::Util::TimeCodeFormat(mConnectedTimecodeFormat.load());
    if (format != Vyn::Util::tcfNone)
        deckTimecode(Vyn::Util::CTimeCode::FromSerialBCD(format, timecode));
    return S_OK;
}

HRESULT DeviceHandler::callbackVTRControlStateChanged(unsigned state, unsigned)
{
    vtrStateChanged(state);
    return S_OK;
}

HRESULT DeviceHandler::callbackDeckControlEventReceived(unsigned event, unsigned error)
{
    getDeckMode();
    switch (event) {
    case kEventPrerollFinished: inPointReached(); break;
    case kEventPrerollCaptureFinished: captureSerialTimecodeValid(); break;
    case kEventExportComplete: operationComplete(); break;
    case kEventCaptureComplete:
        // In a batch the deck's completion is just half of a clip's end, as the writing must
        // finish too. The batch is told instead of operationComplete being emitted.
        if (mBatch.isActive())
            mBatch.onCaptureCompleted();
        else
            operationComplete();
        break;
    case kEventAborted: {
        // A "uaer" abort takes its reason from mLastDeckError, which has to be stored before the
        // deck is told to abort.
        const Errors::Error e = mapDeckError(error, mLastDeckError);
        // Listeners hear of the abort in either case, and before the batch reacts to it.
        deckAbort(e);
        if (mBatch.isActive())
            mBatch.onAbort(e);
        break;
    }
    default: break;
    }
    return S_OK;
}

HRESULT DeviceHandler::callbackDeckControlStatusChanged(unsigned flags, unsigned mask)
{
    // A mask of 4, for example, touches neither of the two low bits and emits nothing.
    if (mask & 3u)
        deckStatusChanged((flags & 1u) != 0, (flags & 2u) != 0);
    return S_OK;
}

Errors::Error DeviceHandler::openDeck(Vyn::Util::TimeCodeFormat format)
{
    DeckControl* d = deck();
    if (!d)
        return Errors::GeneralFailure;
    // Registered before Open, so that events caused by the opening already reach the handler.
    d->setDelegate(this);
    unsigned duration = 0, timeScale = 0;
    Vyn::Util::tcfToDuration(format, duration, timeScale);
    unsigned deckError = kDeckNoError;
    const HRESULT r = d->Open(timeScale, duration, Vyn::Util::tcfIsDrop(format), &deckError);
    // Success needs both S_OK and "noer"; the format is stored only then, since timecode updates
    // are decoded with it.
    if (r == S_OK) {
        if (deckError != kDeckNoError)
            return Errors::DeckOpenFailed;
        mConnectedTimecodeFormat = format;
        return Errors::NoError;
    }
    // A deck that is already open counts as success, and the stored format keeps its earlier
    // value.
    return deckError == kDeckAlreadyOpen ? Errors::NoError : Errors::DeckOpenFailed;
}

bool DeviceHandler::openConnectionToDeck(Vyn::Util::TimeCodeFormat format)
{
    return openDeck(format) == Errors::NoError;
}

bool DeviceHandler::closeConnectionToDeck(bool standbyOn)
{
    DeckControl* d = deck();
    if (!d)
        return false;
    d->Close(standbyOn);
    mConnectedTimecodeFormat = 0;
    return true;
}

bool DeviceHandler::sendStandByOffToDeck()
{
    DeckControl* d = deck();
    return d && d->SetStandby(false) == S_OK;
}

// A missing deck and a failed query both give "ntop", so callers that require "vtrc" refuse in
// these cases too.
unsigned DeviceHandler::getDeckMode()
{
    DeckControl* d = deck();
    unsigned mode = kDeckModeNotOperating, state = 0, flags = 0;
    // The failed call may have written to mode, so the fallback is set again.
    if (d && d->GetCurrentState(&mode, &state, &flags) != S_OK)
        mode = kDeckModeNotOperating;
    return d ? mode : kDeckModeNotOperating;
}

// Zero stands for no deck and for a failed query as well, which isDeckConnected reads as not
// connected.
unsigned DeviceHandler::getDeckStatusFlags()
{
    DeckControl* d = deck();
    unsigned mode = 0, state = 0, flags = 0;
    if (!d || d->GetCurrentState(&mode, &state, &flags) != S_OK)
        return 0;
    return flags;
}

bool DeviceHandler::isDeckControllable()
{
    DeckControl* d = deck();
    unsigned mode = 0, state = 0, flags = 0;
    return d && d->GetCurrentState(&mode, &state, &flags) == S_OK && (flags & 3u) == 3u;
}

// Polls the status and blocks the calling thread in between. A timeout of 250 sleeps 100, 100 and
// 50 ms and looks four times; a timeout of 0 looks once.
bool DeviceHandler::isDeckConnected(unsigned timeoutMs)
{
    unsigned remaining = timeoutMs;
    for (;;) {
        if (getDeckStatusFlags() & 1u)
            return true;
        if (remaining == 0)
            return false;
        const unsigned step = std::min(remaining, 100u);
        std::this_thread::sleep_for(std::chrono::milliseconds(step));
        remaining -= step;
    }
}

Errors::Error DeviceHandler::getDeckTimeCode(Vyn::Util::CTimeCode& timecode)
{
    DeckControl* d = deck();
    const auto format = Vyn::Util::TimeCodeFormat(mConnectedTimecodeFormat.load());
    if (!d || format == Vyn::Util::tcfNone)
        return Errors::GeneralFailure;
    IPlexaTimecode* tc = nullptr;
    unsigned deckError = kDeckNoError;
    const HRESULT r = d->GetTimecode(&tc, &deckError);
    bool readable = true;
    if (r == S_OK && tc) {
        timecode = Vyn::Util::CTimeCode::FromSerialBCD(format, tc->GetBCD());
        readable = timecode.format != Vyn::Util::tcfNone;
    }
    // Released whatever the result was, because the reference belongs to this method once the
    // pointer is set.
    if (tc)
        tc->Release();
    if (!readable)
        return Errors::TimecodeControl; // BCD digits above 9
    // Without this test a failed call that left "noer" in place would be mapped to NoError.
    if (r != S_OK && deckError == kDeckNoError)
        return Errors::DeckOther; // a failed read that names no deck error
    return mapDeckError(deckError);
}

std::shared_ptr<IDeviceClock> DeviceHandler::getClock()
{
    DeviceOutput* output = mDevice ? mDevice->getOutput() : nullptr;
    return output ? output->getClock() : nullptr;
}

uint32_t DeviceHandler::getState(DeviceInfo::DeviceFeatures wanted)
{
    return mDevice ? mDevice->getState(wanted) : uint32_t(DeviceInfo::NotAttached);
}

bool DeviceHandler::isActive() { return mDevice && mDevice->isActive(); }

bool DeviceHandler::isSameDevice(void* driverObject) { return mDevice && mDevice->isSameDevice(driverObject); }

// Needs a device. A mask of 0 matches only a device without features; otherwise each bit of the
// mask must be present: features 5 satisfy 4 and 5, but not 6.
bool DeviceHandler::checkFeatures(unsigned mask)
{
    const uint32_t features = mDevice->getDeviceInfo().features;
    if (mask == 0)
        return features == 0;
    return (features & mask) == mask;
}

// Needs a device. Disabling first ends whatever mode ran before, in either direction, and the lock
// keeps another mode change from coming between the two calls. When enable fails, the earlier mode
// is not restored.
Errors::Error DeviceHandler::setInputMode(const ClipFormat& format)
{
    std::lock_guard<std::mutex> g(mDeviceLock);
    mDevice->disable();
    return mDevice->enable(format, false);
}

Errors::Error DeviceHandler::setOutputMode(const ClipFormat& format)
{
    std::lock_guard<std::mutex> g(mDeviceLock);
    mDevice->disable();
    return mDevice->enable(format, true);
}

bool DeviceHandler::checkMode(const ClipFormat& format, bool output)
{
    std::lock_guard<std::mutex> g(mDeviceLock);
    return mDevice->checkMode(format, output);
}

void DeviceHandler::disable()
{
    std::lock_guard<std::mutex> g(mDeviceLock);
    mDevice->disable();
}

void DeviceHandler::setCaptureConfig(CaptureConfig& config)
{
    if (!(mDevice->getDeviceInfo().features & DeviceInfo::Capture))
        return;
    if (DeviceInput* input = mDevice->getInput())
        input->setCaptureConfig(config);
}

// The mutex stays locked until the last copy of the returned pointer goes. That must happen on the
// thread that called this, as a recursive mutex belongs to its thread, and before the handler is
// destroyed.
std::shared_ptr<void> DeviceHandler::lockSignals()
{
    return std::make_shared<std::unique_lock<std::recursive_mutex>>(mSignalsLock);
}

// Records without moving a tape, so the in point is announced at once. The last argument of
// captureStarting, true here and false in startCapture, tells listeners which of the two began.
Errors::Error DeviceHandler::startRecord(std::shared_ptr<Clip> clip, bool abortOnDroppedFrame)
{
    mAbortOnDroppedFrame = abortOnDroppedFrame;
    captureStarting(clip, CaptureParameters(), true);
    inPointReached();
    mRecordInProgress = true;
    captureProgress(clip, 0, 0, 0);
    return Errors::NoError;
}

// Serves direct callers and the batch's stopRequest. The end is reported through the deck signals
// even though no deck command is sent.
void DeviceHandler::stopRecord(Errors::Error error)
{
    if (error != Errors::NoError)
        deckAbort(error);
    else
        operationComplete();
    mRecordInProgress = false;
}

void DeviceHandler::captureClipWritingStarted()
{
    if (mBatch.isActive())
        mBatch.onClipWritingStarted();
}

void DeviceHandler::captureClipWritingFinished(Errors::Error error)
{
    if (mBatch.isActive())
        mBatch.onWriteFinished(error);
}

// The batch is told of the stop with its default, NoError; an error of the writing reaches it
// through onWriteFinished.
void DeviceHandler::onCaptureStopping(Errors::Error)
{
    if (mBatch.isActive())
        mBatch.onCaptureStopping();
}

void DeviceHandler::onFrameDropped()
{
    if (!mAbortOnDroppedFrame)
        return;
    DeckControl* deck = mDevice->getDeckControl();
    const bool hasDeck = deck && (mDevice->getDeviceInfo().features & DeviceInfo::DeckControl);
    unsigned mode = kDeckModeNotOperating;
    if (hasDeck) {
        unsigned vtrState = 0, flags = 0;
        deck->GetCurrentState(&mode, &vtrState, &flags);
    }
    // A capture starts only from "vtrc", so outside a batch that mode is taken as no deck
    // operation to abort. In a batch the drop counts whatever the mode is.
    if (mode != kDeckModeVTRControl || mBatch.isActive()) {
        // Stored before Abort, because the abort event may read it at once on the deck thread.
        mLastDeckError = Errors::FrameDropped;
        if (hasDeck)
            deck->Abort();
        if (mBatch.isActive())
            mBatch.askUser(Errors::FrameDropped);
    }
    // The exchange tests and clears in one step, so several drops in one recording give a single
    // deckAbort.
    if (mRecordInProgress.exchange(false))
        deckAbort(Errors::FrameDropped);
}

// Ends one of three things, tested in this order: a batch, a recording without deck control, or a
// single deck operation. It does nothing for a device without deck control.
void DeviceHandler::abortDeckOperation(Errors::Error error, const std::wstring&)
{
    DeckControl* deck = mDevice->getDeckControl();
    if (!deck || !(mDevice->getDeviceInfo().features & DeviceInfo::DeckControl))
        return;
    mLastDeckError = error;
    if (mBatch.isActive()) {
        // In a batch just these three stop the deck; with other errors it runs on and only the
        // stored reason changes.
        if (error == Errors::NoError || error == Errors::UserAbort || error == Errors::DiskFull)
            deck->Abort();
        return;
    }
    // A plain recording ends by signal alone, without a command to the deck.
    if (mRecordInProgress.exchange(false)) {
        if (error != Errors::NoError)
            deckAbort(error);
        else
            operationComplete();
        return;
    }
    deck->Abort();
}

// False can also mean that the deck is not in "vtrc". The batch is already active when it requests
// a clip, so fromBatch lifts that condition for its own calls.
bool DeviceHandler::noBatchOperationInProgress(bool fromBatch)
{
    return getDeckMode() == kDeckModeVTRControl && (fromBatch || !mBatch.isActive());
}

Errors::Error DeviceHandler::startCapture(CaptureParameters parameters, std::shared_ptr<Clip> clip, bool fromBatch,
                                          bool abortOnDroppedFrame)
{
    DeckControl* d = deck();
    if (!d || !noBatchOperationInProgress(fromBatch))
        return Errors::GeneralFailure;
    // A point without format (a timecode that did not read) cannot be given to the deck.
    if (parameters.inPoint.format == Vyn::Util::tcfNone || parameters.outPoint.format == Vyn::Util::tcfNone)
        return Errors::TimecodeControl;
    if (openDeck(parameters.inPoint.format) != Errors::NoError)
        return Errors::DeckOpenFailed;
    mAbortOnDroppedFrame = abortOnDroppedFrame;
    // A batch reports its own index and count; a single clip reports 0 and 0 with its full length
    // left.
    if (mBatch.isActive())
        mBatch.updateUI(captureProgress);
    else
        captureProgress(clip, 0, 0, clip ? clip->getFrameCount() : 0);
    // Emitted before the deck starts, so that listeners have the clip and its parameters before
    // the in point can be reported.
    captureStarting(clip, parameters, false);
    d->SetPreroll(parameters.preroll);
    d->SetCaptureOffset(2 * parameters.captureOffset);
    unsigned deckError = kDeckNoError;
    d->StartCapture(false, parameters.inPoint.ToSerialBCD(false), parameters.outPoint.ToSerialBCD(false), &deckError);
    return mapDeckError(deckError);
}

Errors::Error DeviceHandler::startExportToTape(ExportToTapeParameters parameters, bool abortOnDroppedFrame)
{
    DeckControl* d = deck();
    if (!d || getDeckMode() != kDeckModeVTRControl || mBatch.isActive())
        return Errors::GeneralFailure;
    if (openDeck(parameters.inPoint.format) != Errors::NoError)
        return Errors::DeckOpenFailed;
    mAbortOnDroppedFrame = abortOnDroppedFrame;
    d->SetPreroll(unsigned(int(parameters.preroll)));
    d->SetExportOffset(2 * parameters.exportOffset);
    unsigned deckError = kDeckNoError;
    const HRESULT r = d->StartExport(parameters.inPoint.ToSerialBCD(false), parameters.outPoint.ToSerialBCD(false),
                                     parameters.exportMode, &deckError);
    // Here the signal follows the command, unlike in startCapture: preparation is announced once
    // the deck has accepted the export.
    if (r == S_OK && deckError == kDeckNoError)
        prepareExportToTape();
    return mapDeckError(deckError);
}

Errors::Error DeviceHandler::startBatchCapture(std::vector<std::shared_ptr<Clip>> clips,
                                               Vyn::Util::TimeCodeFormat format, int preroll, int captureOffset,
                                               int handles, bool abortOnDroppedFrame)
{
    // The three conditions keep a batch from starting over another batch, over a plain recording
    // or on a deck that is not ready.
    if (getDeckMode() != kDeckModeVTRControl || mBatch.isActive() || mRecordInProgress)
        return Errors::GeneralFailure;
    mBatch.start(std::move(clips), format, preroll, captureOffset, handles, abortOnDroppedFrame);
    // Says only that the list was handed over; how the batch ends is told by its finished signal.
    return Errors::NoError;
}

void DeviceHandler::retryBatchCapture(int reply)
{
    // A reply that comes after the batch has ended is dropped.
    if (mBatch.isActive())
        mBatch.handleUserReply(reply);
}

} // namespace MediaLib
