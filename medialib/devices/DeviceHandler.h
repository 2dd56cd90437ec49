// The one object per physical device through which the rest of the system uses it. The device
// manager makes it over a card or streaming device and keeps it while the manager lives (also
// while the device is away: getState then answers 3). The capture controller starts and stops
// recordings on it; the capture and playback nodes drive the device through it and follow the
// recording through its signals, which are emitted synchronously on the caller's thread. Nodes
// hold the recursive signals lock (lockSignals) while they connect and disconnect.
//
// The deck side: the connection to a tape deck over the card's deck control, its state and
// timecode, deck-controlled capture of one clip, export of the playback output to tape and the
// batch capture. Deck callbacks come on the deck driver's thread and emit the deck signals there.
// Every deck operation answers 1 (or 'ntop', 0, false) without the DeckControl feature.
#pragma once

#include "BatchCaptureState.h"
#include "Device.h"
#include "DeviceHandlerTypes.h"
#include "MediaFormats.h"

#include <boost/signals2.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace MediaLib {

class Clip;

class DeviceHandler : public DeckControlDelegate {
public:
    explicit DeviceHandler(std::shared_ptr<Device> device);
    ~DeviceHandler() override;
    DeviceHandler(const DeviceHandler&) = delete;
    DeviceHandler& operator=(const DeviceHandler&) = delete;

    HRESULT callbackTimecodeUpdate(unsigned timecode) override;
    HRESULT callbackVTRControlStateChanged(unsigned state, unsigned error) override;
    HRESULT callbackDeckControlEventReceived(unsigned event, unsigned error) override;
    HRESULT callbackDeckControlStatusChanged(unsigned flags, unsigned mask) override;

    boost::signals2::signal<void(Errors::Error)> deckAbort;
    boost::signals2::signal<void(Errors::Error)> clipWritingFinished;
    boost::signals2::signal<void(Errors::Error)> captureStopping;
    boost::signals2::signal<void()> prepareExportToTape;
    boost::signals2::signal<void()> inPointReached;
    boost::signals2::signal<void()> captureSerialTimecodeValid;
    boost::signals2::signal<void()> operationComplete;
    boost::signals2::signal<void()> clipWritingStarted;
    boost::signals2::signal<void(std::shared_ptr<Clip>, CaptureParameters, bool)> captureStarting;
    boost::signals2::signal<void(long deviceId, unsigned kind)> formatChanged;
    boost::signals2::signal<void(std::shared_ptr<Clip>, int index, int count, int64_t frames)> captureProgress;
    boost::signals2::signal<void(bool, bool)> deckStatusChanged;
    boost::signals2::signal<void(Vyn::Util::CTimeCode)> deckTimecode;
    boost::signals2::signal<void(unsigned)> vtrStateChanged;

    // Replaces the device.
    void setDevice(std::shared_ptr<Device> device);
    // Registers the handler with the device's deck control again (after the device was rebound).
    void attachDeck();
    Device* getDevice() const { return mDevice.get(); }

    const DeviceInfo& getDeviceInfo() const { return mDevice->getDeviceInfo(); }
    DeviceInput* getInput() { return mDevice->getInput(); }
    DeviceOutput* getOutput() { return mDevice->getOutput(); }
    DeckControl* getDeckControl() { return mDevice->getDeckControl(); }
    std::shared_ptr<IDeviceClock> getClock();
    uint32_t getState(DeviceInfo::DeviceFeatures wanted);
    bool isActive();
    bool isSameDevice(void* driverObject);
    // Non-zero mask: every bit among the device's features; 0: the device has none.
    bool checkFeatures(unsigned mask);

    Errors::Error setInputMode(const ClipFormat& format);
    Errors::Error setOutputMode(const ClipFormat& format);
    bool checkMode(const ClipFormat& format, bool output);
    void disable();
    void setCaptureConfig(CaptureConfig& config);

    // Holds the signals lock until the last copy goes.
    std::shared_ptr<void> lockSignals();
    static bool initCardFormats() { return true; }

    // Recording.
    Errors::Error startRecord(std::shared_ptr<Clip> clip, bool abortOnDroppedFrame);
    void stopRecord(Errors::Error error);
    void captureClipWritingStarted();
    void captureClipWritingFinished(Errors::Error error);
    void onCaptureStopping(Errors::Error error); // the slot of captureStopping

    // Reactions to the capture path.
    void onFrameDropped();
    void abortDeckOperation(Errors::Error error, const std::wstring& text);
    // The deck is under VTR control and, unless fromBatch, no batch runs.
    bool noBatchOperationInProgress(bool fromBatch);

    // Deck connection and state.
    bool openConnectionToDeck(Vyn::Util::TimeCodeFormat format);
    bool closeConnectionToDeck(bool standbyOn);
    bool sendStandByOffToDeck();
    unsigned getDeckMode();
    unsigned getDeckStatusFlags();
    bool isDeckControllable();
    // Polls the connected flag every 100 ms at most until timeoutMs are used up (0: once).
    bool isDeckConnected(unsigned timeoutMs);
    Errors::Error getDeckTimeCode(Vyn::Util::CTimeCode& timecode);
    Vyn::Util::TimeCodeFormat getConnectedTcFormat() const { return Vyn::Util::TimeCodeFormat(mConnectedTimecodeFormat.load()); }

    // Deck-controlled capture of one clip between the parameters' points.
    Errors::Error startCapture(CaptureParameters parameters, std::shared_ptr<Clip> clip, bool fromBatch,
                               bool abortOnDroppedFrame);
    Errors::Error startExportToTape(ExportToTapeParameters parameters, bool abortOnDroppedFrame);
    Errors::Error startBatchCapture(std::vector<std::shared_ptr<Clip>> clips, Vyn::Util::TimeCodeFormat format,
                                    int preroll, int captureOffset, int handles, bool abortOnDroppedFrame);
    // The user's answer to askUserRequest: 0 abort, 1 retry the clip, anything else skip it.
    void retryBatchCapture(int reply);

    // The media-library error of a deck error code; 'uaer' gives userAbort.
    static Errors::Error mapDeckError(unsigned deckError, Errors::Error userAbort = Errors::UserAbort);

    bool isRecordInProgress() const { return mRecordInProgress; }
    Errors::Error lastDeckError() const { return mLastDeckError; }
    BatchCaptureState& batch() { return mBatch; }

private:
    DeckControl* deck();
    // Step one of every deck operation: 0, or 18 when the connection does not open.
    Errors::Error openDeck(Vyn::Util::TimeCodeFormat format);

    std::shared_ptr<Device> mDevice;
    std::mutex mDeviceLock; // mode changes of the device
    std::atomic<bool> mRecordInProgress{false};
    std::atomic<Errors::Error> mLastDeckError{Errors::NoError};
    std::atomic<uint32_t> mConnectedTimecodeFormat{0};
    std::atomic<bool> mAbortOnDroppedFrame{false};
    BatchCaptureState mBatch;
    std::recursive_mutex mSignalsLock;
};

} // namespace MediaLib
