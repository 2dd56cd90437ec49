#include "DeviceHandler.h"

#include "MediaClip.h"

namespace MediaLib {

namespace {
constexpr unsigned kDeckModeVTRControl = 0x76747263; // 'vtrc'
constexpr unsigned kDeckModeNotOperating = 0x6E746F70; // 'ntop'
} // namespace

DeviceHandler::DeviceHandler(std::shared_ptr<Device> device) : mDevice(std::move(device))
{
    attachDeck();
    mBatch.captureRequest.connect(
        [this](CaptureParameters p, std::shared_ptr<Clip> clip, bool abortOnDrop, bool fromBatch) {
            return startCapture(p, std::move(clip), abortOnDrop, fromBatch);
        });
    mBatch.stopRequest.connect([this](Errors::Error e) { stopRecord(e); });
    clipWritingFinished.connect([this](Errors::Error e) { captureClipWritingFinished(e); });
    clipWritingStarted.connect([this] { captureClipWritingStarted(); });
    captureStopping.connect([this](Errors::Error e) { onCaptureStopping(e); });
}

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

HRESULT DeviceHandler::callbackTimecodeUpdate(unsigned) { return S_OK; }
HRESULT DeviceHandler::callbackVTRControlStateChanged(unsigned, unsigned) { return S_OK; }
HRESULT DeviceHandler::callbackDeckControlEventReceived(unsigned, unsigned) { return S_OK; }
HRESULT DeviceHandler::callbackDeckControlStatusChanged(unsigned, unsigned) { return S_OK; }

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

bool DeviceHandler::checkFeatures(unsigned mask)
{
    const uint32_t features = mDevice->getDeviceInfo().features;
    if (mask == 0)
        return features == 0;
    return (features & mask) == mask;
}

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

std::shared_ptr<void> DeviceHandler::lockSignals()
{
    return std::make_shared<std::unique_lock<std::recursive_mutex>>(mSignalsLock);
}

Errors::Error DeviceHandler::startRecord(std::shared_ptr<Clip> clip, bool abortOnDroppedFrame)
{
    mAbortOnDroppedFrame = abortOnDroppedFrame;
    captureStarting(clip, CaptureParameters(), true);
    inPointReached();
    mRecordInProgress = true;
    captureProgress(clip, 0, 0, 0);
    return Errors::NoError;
}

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
    if (mode != kDeckModeVTRControl || mBatch.isActive()) {
        mLastDeckError = Errors::FrameDropped;
        if (hasDeck)
            deck->Abort();
        if (mBatch.isActive())
            mBatch.askUser(Errors::FrameDropped);
    }
    if (mRecordInProgress.exchange(false))
        deckAbort(Errors::FrameDropped);
}

void DeviceHandler::abortDeckOperation(Errors::Error error, const std::wstring&)
{
    DeckControl* deck = mDevice->getDeckControl();
    if (!deck || !(mDevice->getDeviceInfo().features & DeviceInfo::DeckControl))
        return;
    mLastDeckError = error;
    if (mBatch.isActive()) {
        if (error == Errors::NoError || error == Errors::UserAbort || error == Errors::DiskFull)
            deck->Abort();
        return;
    }
    if (mRecordInProgress.exchange(false)) {
        if (error != Errors::NoError)
            deckAbort(error);
        else
            operationComplete();
        return;
    }
    deck->Abort();
}

bool DeviceHandler::noBatchOperationInProgress(bool) { return !mBatch.isActive(); }

Errors::Error DeviceHandler::startCapture(CaptureParameters, std::shared_ptr<Clip>, bool, bool)
{
    return Errors::GeneralFailure;
}

} // namespace MediaLib
