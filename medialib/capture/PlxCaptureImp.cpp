/*
 * Takes raw frames and compressed units from a capture card, turns them into packets for the nodes
 * behind it, and starts and stops recordings under deck, batch or timecode control. Hub messages
 * and device signals change the state, while driver callbacks deliver data under captureMutex. Raw
 * frames become packets here; compressed input goes to one of two stream handlers, which call back
 * for their decoder and recorder nodes. A deck-controlled take is first armed (captureInProgress)
 * and then written (captureInProgressWriting), and the second flag outlives a stop until the
 * recorder reports that it has finished. The generation number on the packets separates takes.
 */
#include "PlxCaptureImp.h"

#include "MediaMetaData.h"
#include "MediaStream.h"
#include "PlexaDeviceInput.h"
#include "PlxFrameBuffer.h"
#include "Recorder.h"
#include "Transcoding.h"

namespace MediaLib {

using namespace Messaging;

namespace {

// The raw layouts offered as input. NoImage closes the list, and the loop in the constructor
// relies on it to stop.
const ImageFormat::Formats ImageFormatsIn[] = {ImageFormat::YUV8Bit, ImageFormat::YUV10Bit, ImageFormat::RGB10Bit,
                                               ImageFormat::BGRA8Bit, ImageFormat::ARGB8Bit, ImageFormat::NoImage};

// An unknown code gives NoImage, and the frame is still sent on with that type. 32 is the one code
// here that is a plain number and not four characters.
ImageFormat::Formats imageTypeOfPixelFormat(uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case 32:
        return ImageFormat::ARGB8Bit;
    case fourCC("2vuy"):
        return ImageFormat::YUV8Bit;
    case fourCC("BGRA"):
        return ImageFormat::BGRA8Bit;
    case fourCC("v210"):
        return ImageFormat::YUV10Bit;
    case fourCC("r210"):
        return ImageFormat::RGB10Bit;
    case fourCC("R10l"):
        return ImageFormat::R10l;
    case fourCC("R10b"):
        return ImageFormat::R10b;
    case fourCC("hev1"):
        return ImageFormat::HEVC;
    default:
        return ImageFormat::NoImage;
    }
}

// The order is a ranking: videoInputFrameArrived takes the first source that yields a timecode and
// asks no further.
const uint32_t kTimecodeSources[] = {plexaTimecodeSerial, plexaTimecodeRP188, plexaTimecodeVITC,
                                     plexaTimecodeVITCField2};

// Allocated once and not destroyed, so it stays usable while other static objects are torn down at
// exit. The reference leads to shared state: hold frameSaverLock while reading or replacing it.
PlxCaptureImp::FrameSaver& frameSaver()
{
    static PlxCaptureImp::FrameSaver* s = new PlxCaptureImp::FrameSaver(
        [](std::shared_ptr<MediaPacket> packet, const std::wstring& name, const std::wstring& folder) {
            MediaPacket::saveImageAsTGA(std::move(packet), name.c_str(), boost::filesystem::path(folder));
        });
    return *s;
}

std::mutex& frameSaverLock()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

} // namespace

// Returns the previous saver so that a caller can put it back. An empty function turns saving off,
// because GrabFrame tests the saver before calling it.
PlxCaptureImp::FrameSaver PlxCaptureImp::setFrameSaver(FrameSaver saver)
{
    std::lock_guard<std::mutex> g(frameSaverLock());
    FrameSaver old = std::move(frameSaver());
    frameSaver() = std::move(saver);
    return old;
}

PlxCaptureImp::PlxCaptureImp()
{
    changeStatus(Stopped);
    streamingHandler.delegate = this;
    encoderHandler.delegate = this;
    for (const ImageFormat::Formats* t = ImageFormatsIn; *t != ImageFormat::NoImage; ++t) {
        ImageFormat f;
        f.type = *t;
        mImageFormatsIn.push_back(f);
    }
    initThreads();
}

// The signal connections hold a plain this and have to be cut before the members go. The lock is
// taken after that, for the reference that may be left on a held audio packet.
PlxCaptureImp::~PlxCaptureImp()
{
    stopThreads();
    disconnectHandler();
    std::lock_guard<std::recursive_mutex> g(captureMutex);
    if (savedAudioPacket) {
        savedAudioPacket->Release();
        savedAudioPacket = nullptr;
    }
}

std::shared_ptr<MediaNode> createPlxCapture() { return MediaNode::create<PlxCaptureImp>(); }

// Device binding.

bool PlxCaptureImp::hasCapture()
{
    return deviceHandler && (deviceHandler->getDeviceInfo().features & DeviceInfo::Capture);
}

DeviceInput* PlxCaptureImp::input() { return deviceHandler ? deviceHandler->getInput() : nullptr; }

bool PlxCaptureImp::isHardwareReady() { return hasCapture(); }

int PlxCaptureImp::getCurrentStreamId() { return clip ? clip->getMainStreamId() : 0; }

// The path is chosen from the device and activeFormat together, so the answer can change when a
// timeline brings another format. MP4, H.264 and AAC must all hold; the same device with H.264 and
// another audio type is treated as a raw input.
bool PlxCaptureImp::isActiveDeviceVynStreaming()
{
    return deviceHandler && deviceHandler->getDeviceInfo().type == DeviceInfo::StreamingEncoder
           && activeFormat.container == ClipFormat::MP4 && activeFormat.image.type == ImageFormat::H264
           && activeFormat.audio.type == AudioFormat::AAC;
}

bool PlxCaptureImp::isActiveDevicePlexaEncoder()
{
    return deviceHandler && (deviceHandler->getDeviceInfo().features & DeviceInfo::EncoderInput)
           && activeFormat.image.type == ImageFormat::HEVC;
}

bool PlxCaptureImp::doesActiveDeviceRequiresDecoder()
{
    return isActiveDeviceVynStreaming() || isActiveDevicePlexaEncoder();
}

bool PlxCaptureImp::isCapturing()
{
    std::lock_guard<std::recursive_mutex> g(captureMutex);
    return captureInProgress || captureInProgressWriting;
}

bool PlxCaptureImp::isBatchCapturing() { return deviceHandler && deviceHandler->batch().isActive(); }

bool PlxCaptureImp::isSerialTimecodeValid() { return serialTimecodeValid; }

void PlxCaptureImp::disconnectHandler()
{
    if (!deviceHandler)
        return;
    auto lock = deviceHandler->lockSignals();
    formatChangedConnection.disconnect();
    captureStartingConnection.disconnect();
    inPointConnection.disconnect();
    serialTimecodeConnection.disconnect();
    deckAbortConnection.disconnect();
    operationCompleteConnection.disconnect();
    batchFinishedConnection.disconnect();
}

// A new handler replaces the present one; null or the same handler just renews the preview
// callback on the device already held. The old connections are cut before deviceHandler changes,
// because disconnectHandler works through that member.
void PlxCaptureImp::setDevice(const std::shared_ptr<DeviceHandler>& handler)
{
    if (handler && handler != deviceHandler) {
        disconnectHandler();
        deviceHandler = handler;
        {
            auto lock = handler->lockSignals();
            formatChangedConnection =
                handler->formatChanged.connect([this](long id, unsigned kind) { onFormatChanged(id, kind); });
            captureStartingConnection = handler->captureStarting.connect(
                [this](std::shared_ptr<Clip> c, CaptureParameters p, bool fromRecord) {
                    onDCCaptureStarting(std::move(c), p, fromRecord);
                });
            inPointConnection = handler->inPointReached.connect([this] { onDCInPointReached(); });
            serialTimecodeConnection =
                handler->captureSerialTimecodeValid.connect([this] { onDCCaptureSerialTimecodeValid(); });
            deckAbortConnection = handler->deckAbort.connect([this](Errors::Error e) { onDCAbort(e); });
            // An operation that completes takes the same path as an abort, with NoError, and
            // onDCAbort decides whether the take ends.
            operationCompleteConnection = handler->operationComplete.connect([this] { onDCAbort(Errors::NoError); });
            batchFinishedConnection =
                handler->batch().finished.connect([this](Errors::Error e) { onBatchCaptureFinished(e); });
        }
        if (hasCapture()) {
            // A configuration that came before this device is handed over now. The flag keeps
            // default values from being pushed when none was ever set.
            if (captureConfigGiven)
                handler->setCaptureConfig(captureConfig);
            if (DeviceInput* in = input()) {
                in->plexaSetScreenPreviewCallback(static_cast<IPlexaScreenPreviewCallback*>(previewView));
                in->setDelegate(this);
            }
        }
        return;
    }
    if (hasCapture())
        if (DeviceInput* in = input())
            in->plexaSetScreenPreviewCallback(static_cast<IPlexaScreenPreviewCallback*>(previewView));
}

void PlxCaptureImp::setUpPlxCallback(bool on)
{
    if (hasCapture())
        if (DeviceInput* in = input())
            in->setDelegate(on ? this : nullptr);
}

// With both flags cleared, the next setInputModes for a format with picture or sound can't
// conclude that the wanted mode is already running, and sets it again.
void PlxCaptureImp::disableInput()
{
    if (deviceHandler)
        deviceHandler->disable();
    videoEnabled = audioEnabled = false;
}

void PlxCaptureImp::releaseSavedAudio()
{
    std::lock_guard<std::recursive_mutex> g(captureMutex);
    if (savedAudioPacket) {
        savedAudioPacket->Release();
        savedAudioPacket = nullptr;
    }
}

void PlxCaptureImp::clearStreams()
{
    streamingHandler.clearStream();
    encoderHandler.clearStream();
}

void PlxCaptureImp::newGeneration(bool writing)
{
    // The hub's first number is also the node's start value: a new generation must differ from
    // the one the packets already carry, or packets from before a start would join the take.
    const unsigned previous = generation;
    // The reply comes back in param1 of the posted message. If generation is 1 and the reply is 1,
    // a second message is sent; a reply of 2 ends the loop at once. After two tries the last reply
    // is kept.
    for (int i = 0; i < 2; ++i) {
        auto m = std::make_shared<NewGenerationMessage>(0u, writing);
        postMessage(m);
        generation = m->param1;
        if (m->param1 != previous)
            break;
    }
}

// Returns 0 when the device refuses the mode, 1 when it was set now and 2 when it was already
// running as wanted. refreshInput restarts the streams for 1 alone, so an unchanged mode goes on
// without a break. deviceHandler must not be null.
int PlxCaptureImp::setInputModes()
{
    const bool wantVideo = activeFormat.image.type != ImageFormat::NoImage;
    const bool wantAudio = activeFormat.audio.type != AudioFormat::NoAudio;
    if (videoEnabled == wantVideo && audioEnabled == wantAudio && deviceHandler->checkMode(activeFormat, false)
        && deviceHandler->isActive())
        return 2;
    if (DeviceInput* in = input())
        in->setBufferPool(getHubBufferPool());
    if (deviceHandler->setInputMode(activeFormat) != Errors::NoError) {
        videoEnabled = audioEnabled = false;
        return 0;
    }
    videoEnabled = wantVideo;
    audioEnabled = wantAudio;
    return 1;
}

// Stops the device and forgets the enabled inputs. For compressed input the handlers are emptied
// too and a new generation begins, so that packets still on their way can be told from those of a
// later start.
void PlxCaptureImp::stopPipeline()
{
    changeStatus(Stopped);
    if (deviceHandler)
        deviceHandler->disable();
    videoEnabled = audioEnabled = false;
    if (doesActiveDeviceRequiresDecoder()) {
        clearStreams();
        newGeneration(false);
    }
}

// Brings the input in line with activeFormat, which is taken from newTimeline when there is one; a
// null timeline keeps the format and posts no TimeLineChanged. With activate set the streams are
// started after a mode change. Without it a running input has its mode set, but its streams are
// not started here.
void PlxCaptureImp::refreshInput(bool activate, const std::shared_ptr<TimeLine>& newTimeline)
{
    if (!hasCapture())
        return;
    {
        std::lock_guard<std::mutex> g(lastFrameMutex);
        lastCapturedFrame.reset();
    }
    // The held audio was taken in the old format and would be described wrongly once activeFormat
    // changes, so it is dropped unsent.
    releaseSavedAudio();
    if (newTimeline) {
        activeFormat = newTimeline->getFormat();
        if (isActiveDeviceVynStreaming()) {
            // The device fills a copy, and just its audio fields are taken over; picture size and
            // frame rate stay those of the timeline.
            ClipFormat copy = activeFormat;
            if (DeviceInput* in = input())
                in->streamingGetCurrentMode(copy);
            activeFormat.audio.type = copy.audio.type;
            activeFormat.audio.channels = copy.audio.channels;
            activeFormat.audio.sampleRate = copy.audio.sampleRate;
            activeFormat.audio.bigEndian = copy.audio.bigEndian;
            activeFormat.audio.encodingParameters = copy.audio.encodingParameters;
        } else {
            ClipFormat current;
            bool differs = false;
            if (DeviceInput* in = input())
                if (in->plexaGetCurrentMode(current, differs) == Errors::NoError) {
                    // The incoming signal decides the colour description. Sound on this path is
                    // fixed below at 16 channels of 32-bit PCM at 48000, whatever the timeline
                    // asks for.
                    activeFormat.image.matrix = current.image.matrix;
                    activeFormat.image.colourspace = current.image.colourspace;
                    activeFormat.image.eotf = current.image.eotf;
                }
            activeFormat.audio.type = AudioFormat::pcm32bit;
            activeFormat.audio.channels = 16;
            activeFormat.audio.sampleRate = 48000;
        }
    }
    bool restart = false;
    if (activate || checkStatus(Running)) {
        const int r = setInputModes();
        if (r == 1) {
            if (activate) {
                restart = true;
                if (doesActiveDeviceRequiresDecoder()) {
                    clearStreams();
                    newGeneration(false);
                }
            }
        } else if (r == 0) {
            stopPipeline();
        }
    }
    // Posted before the streams start, so the format is announced ahead of the first packet that
    // uses it.
    if (newTimeline)
        postMessage(TimeLineChangedMessage::create(newTimeline));
    if (restart) {
        if (doesActiveDeviceRequiresDecoder())
            postMessage(MessageType::ContinuePlayback);
        lastFrameTimeValid = false;
        if (DeviceInput* in = input())
            if (in->startStreams() != Errors::NoError)
                stopPipeline();
    }
    if (activate)
        changeStatus(Running);
}

// Stops the device streams and empties both handlers. The status is Stopped across the wait and
// goes back to Running if it was so before, so a caller that tests it afterwards finds what it
// had. The handlers are cleared last, which also removes what came in during the wait.
void PlxCaptureImp::closeStream()
{
    if (!hasCapture())
        return;
    const bool wasActive = checkStatus(Running);
    {
        std::lock_guard<std::recursive_mutex> g(captureMutex);
        changeStatus(Stopped);
        if (DeviceInput* in = input())
            in->stopStreams();
    }
    deviceSleep(100);
    {
        std::lock_guard<std::recursive_mutex> g(captureMutex);
        if (wasActive)
            changeStatus(Running);
    }
    clearStreams();
}

// Starts the streams again without setting the mode anew. If the start fails, the whole pipeline
// is stopped, which also clears the input flags, and the error is returned as an HRESULT.
HRESULT PlxCaptureImp::restartStream()
{
    if (!hasCapture())
        return HRESULT(0x80000008);
    newGeneration(false);
    postMessage(MessageType::ContinuePlayback);
    lastFrameTimeValid = false;
    DeviceInput* in = input();
    const Errors::Error r = in ? in->startStreams() : Errors::GeneralFailure;
    if (r != Errors::NoError) {
        stopPipeline();
        return HRESULT(r);
    }
    return S_OK;
}

// Hub messages.

bool PlxCaptureImp::processMessage(std::shared_ptr<Message> message)
{
    // The base class sees a message first, and one it has handled goes no further. The cases below
    // end in false even when they acted on the message.
    if (ProcessNode::processMessage(message))
        return true;
    if (!message)
        return false;
    // Read once, before a case can change the status. Record, Stop and Disable do nothing unless
    // the node is running, and Activate does nothing if it is.
    const bool active = checkStatus(Running);
    switch (message->type) {
    case MessageType::Record:
        if (active)
            startCapture(static_cast<RecordMessage*>(message.get())->param);
        break;
    case MessageType::Stop:
        if (active)
            stopCapture(Errors::NoError);
        break;
    case MessageType::Activate:
        if (!active) {
            // The delegate is set before the refresh, since that can start the streams and packets
            // may then come at once.
            if (hasCapture())
                if (DeviceInput* in = input())
                    in->setDelegate(this);
            refreshInput(true, nullptr);
        }
        break;
    case MessageType::SetTimeLine: {
        // Held across the whole change, so a driver callback that takes the same lock can't meet
        // the new timeline with the old format.
        std::lock_guard<std::recursive_mutex> g(captureMutex);
        timeline = static_cast<SetTimeLineMessage*>(message.get())->param;
        if (hasCapture())
            refreshInput(active, timeline);
        else
            postMessage(TimeLineChangedMessage::create(timeline));
        break;
    }
    case MessageType::GrabFrame: {
        auto* m = static_cast<GrabFrameMessage*>(message.get());
        std::shared_ptr<MediaPacket> copy;
        {
            // Just the copy is made under this lock. Saving happens outside it, or a slow disk
            // would hold up videoInputFrameArrived, which takes the lock for each frame. The saver
            // is likewise copied first and run without its own lock.
            std::lock_guard<std::mutex> g(lastFrameMutex);
            if (lastCapturedFrame)
                copy = MediaPacket::createCopy(lastCapturedFrame);
        }
        if (copy) {
            FrameSaver saver;
            {
                std::lock_guard<std::mutex> g(frameSaverLock());
                saver = frameSaver();
            }
            if (saver)
                saver(copy, m->param1, m->param2);
        }
        break;
    }
    case MessageType::SetCaptureConfig:
        captureConfig = static_cast<SetCaptureConfigMessage*>(message.get())->param;
        captureConfigGiven = true;
        if (deviceHandler)
            deviceHandler->setCaptureConfig(captureConfig);
        break;
    case MessageType::DeviceModeChanged: {
        auto* m = static_cast<DeviceModeChangedMessage*>(message.get());
        deviceModeChanged(m->param1, m->param2);
        break;
    }
    case MessageType::SetPreview:
        previewView = static_cast<SetPreviewMessage*>(message.get())->param;
        if (hasCapture())
            if (DeviceInput* in = input())
                in->plexaSetScreenPreviewCallback(static_cast<IPlexaScreenPreviewCallback*>(previewView));
        break;
    case MessageType::RecordFinished:
        recordFinished(static_cast<RecordFinishedMessage*>(message.get())->param2);
        break;
    case MessageType::FrameDropped:
        if (deviceHandler)
            deviceHandler->onFrameDropped();
        break;
    case MessageType::DiskFull:
    case MessageType::WriteFailed: {
        bool inProgress;
        {
            std::lock_guard<std::recursive_mutex> g(captureMutex);
            inProgress = captureInProgress;
        }
        // stopCapture clears captureInProgress, so when several write errors come in a row the
        // deck operation is aborted once, with the first error and its text.
        if (inProgress) {
            const bool full = message->type == MessageType::DiskFull;
            const Errors::Error e = full ? Errors::DiskFull : Errors::FileWriteFailed;
            const std::wstring text = full ? static_cast<DiskFullMessage*>(message.get())->param
                                           : static_cast<WriteFailedMessage*>(message.get())->param;
            stopCapture(e);
            if (deviceHandler)
                deviceHandler->abortDeckOperation(e, text);
        }
        break;
    }
    case MessageType::SetPlaceholderGenerator:
        placeholderGenerator = static_cast<SetPlaceholderGeneratorMessage*>(message.get())->param;
        break;
    case MessageType::RecordStarted:
        if (deviceHandler)
            deviceHandler->clipWritingStarted();
        break;
    case MessageType::CanRecord:
        static_cast<CanRecordMessage*>(message.get())->param = canRecord();
        break;
    case MessageType::SetDevices: {
        auto* m = static_cast<SetDevicesMessage*>(message.get());
        // The take is stopped while the old handler is still in place, because stopCapture reports
        // to it and uses its device type to choose where the end markers go.
        if (active)
            stopCapture(Errors::NoError);
        setDevice(m->param1);
        break;
    }
    case MessageType::Disable:
        if (active) {
            // The delegate is cut first, so the driver has no target here while the generation
            // moves on and the pipeline stops.
            if (hasCapture())
                if (DeviceInput* in = input())
                    in->setDelegate(nullptr);
            newGeneration(false);
            stopPipeline();
        }
        break;
    default:
        break;
    }
    return false;
}

void PlxCaptureImp::onConnected()
{
    // Without a pool the encoder handler drops the pictures it has joined, so the handlers need it
    // before compressed data flows.
    streamingHandler.bufferPool = getHubBufferPool();
    encoderHandler.bufferPool = getHubBufferPool();
}

void PlxCaptureImp::onDestroy()
{
    // The hub calls this holding its member lock, which every synchronous post takes while the
    // capture lock may be held: the capture lock is not waited for here. What it guards (the
    // stream handlers, the held audio) is given back when the node goes.
    changeStatus(Stopped);
    if (hasCapture())
        if (DeviceInput* in = input())
            in->setDelegate(nullptr);
    if (deviceHandler)
        deviceHandler->disable();
    videoEnabled = audioEnabled = false;
    stopThreads();
    std::lock_guard<std::mutex> g(lastFrameMutex);
    lastCapturedFrame.reset();
}

// Packets from the card.

HRESULT PlxCaptureImp::plexaVideoInputFrameArrived(IPlexaVideoInputFrame* frame, IPlexaAudioInputPacket* audio)
{
    // Pairs audio that comes alone with the next frame. Audio A1 alone is held; A2 alone then
    // sends A1 by itself and is held in its place; a frame alone goes out with A2. When a frame
    // brings its own audio, held audio is sent ahead of it, which keeps the sound in order. At
    // most one packet is held.
    std::lock_guard<std::recursive_mutex> g(captureMutex);
    if (!frame && !audio)
        return S_OK;
    if (frame && audio) {
        if (savedAudioPacket) {
            videoInputFrameArrived(nullptr, savedAudioPacket);
            savedAudioPacket->Release();
            savedAudioPacket = nullptr;
        }
        videoInputFrameArrived(frame, audio);
    } else if (audio) {
        if (savedAudioPacket) {
            videoInputFrameArrived(nullptr, savedAudioPacket);
            savedAudioPacket->Release();
        }
        // Holding the packet beyond the callback needs a reference of its own, which is released
        // wherever the held packet is sent or dropped.
        audio->AddRef();
        savedAudioPacket = audio;
    } else if (savedAudioPacket) {
        videoInputFrameArrived(frame, savedAudioPacket);
        savedAudioPacket->Release();
        savedAudioPacket = nullptr;
    } else {
        videoInputFrameArrived(frame, nullptr);
    }
    return S_OK;
}

void PlxCaptureImp::videoInputFrameArrived(IPlexaVideoInputFrame* frame, IPlexaAudioInputPacket* audio)
{
    if (frame) {
        MediaPacket::MetaData meta;
        const int64_t timescale = activeFormat.frameDurationScale;
        PlexaTimeValue streamTime = 0, duration = 0;
        // A failed query leaves both values at 0. A zero duration then switches off the timecode
        // and the test for dropped frames, which both divide by it.
        if (frame->GetStreamTime(&streamTime, &duration, timescale) != S_OK)
            streamTime = duration = 0;
        for (uint32_t source : kTimecodeSources) {
            IPlexaTimecode* tc = nullptr;
            if (frame->GetTimecode(source, &tc) != S_OK || !tc)
                continue;
            // The rate follows from the frame's own duration: 30000 / 1001 gives 29.97. If no
            // timecode format fits, the packet keeps its default timecode.
            if (duration != 0) {
                const Vyn::Util::TimeCodeFormat f =
                    Vyn::Util::tcfFromFps(double(timescale) / double(duration), (tc->GetFlags() & 1) != 0);
                if (f != Vyn::Util::tcfNone) {
                    Vyn::Util::CTimeCode value(Vyn::Util::tcfToSerialTcf(f));
                    value.SetSerialBCD(tc->GetBCD());
                    meta.timeCode = value;
                }
            }
            tc->Release();
            break;
        }
        // Done before the packet is made, because starting and stopping change generation: the
        // frame at the in point gets the number of its take, and the first frame past the out
        // point already gets a later one.
        if (captureInProgress && serialTimecodeValid)
            doStartStopCapture(meta.timeCode);

        auto packet = MediaPacket::create(generation, ++scheduleCounter, MediaData::video, meta);
        int streamId = clip ? clip->getMainStreamId() : 0;
        IPlexaVideoFrame* view = frame;
        IPlexaVideoFrame* rightEye = nullptr; // one reference
        // Runs once for a plain frame and twice for a stereo one. The second round ends at the
        // view != frame test, so the right eye is not asked for a right eye of its own.
        while (view) {
            MediaData& d = packet->insertDataStream(streamId, MediaTime(streamTime, timescale));
            d.setProperty(MediaData::video);
            d.sampleCount = 1;
            d.sampleLength = duration;
            void* bytes = nullptr;
            if (view->GetBytes(&bytes) != S_OK)
                bytes = nullptr;
            const long rowBytes = view->GetRowBytes(), height = view->GetHeight();
            // A row size or height that isn't positive gives 0, and a product above 32 bits is
            // passed on as 0 and not cut short. For example, 5120 bytes by 1080 rows make 5529600.
            const uint64_t size = rowBytes > 0 && height > 0 ? uint64_t(rowBytes) * uint64_t(height) : 0;
            d.setData(std::make_shared<PlxFrameBuffer<IPlexaVideoFrame>>(
                view, bytes, size <= UINT32_MAX ? uint32_t(size) : 0, getHubBufferPool()));
            d.format.container = activeFormat.container;
            d.format.frameDuration = activeFormat.frameDuration;
            d.format.frameDurationScale = activeFormat.frameDurationScale;
            d.format.videoFlags = activeFormat.videoFlags;
            d.format.stereoMode = activeFormat.stereoMode;
            d.format.image = activeFormat.image;
            // Type and size come from the delivered frame and replace those just copied from
            // activeFormat, so the packet describes the bytes it carries.
            d.format.image.type = imageTypeOfPixelFormat(view->GetPixelFormat());
            d.format.image.width = uint32_t(view->GetWidth());
            d.format.image.height = uint32_t(height);
            d.format.image.rowSize = uint32_t(rowBytes);
            d.format.image.orientation = 0;

            void* ext = nullptr;
            if (view->QueryInterface(IID_IPlexaVideoFrame3DExtensions, &ext) != S_OK || !ext)
                break;
            auto* stereo = static_cast<IPlexaVideoFrame3DExtensions*>(ext);
            const uint32_t packing = stereo->Get3DPackingFormat();
            if (packing == plexaVideo3DPackingLeftOnly)
                d.format.image.flags |= ImageFormat::LeftEyeOnly;
            else if (packing == plexaVideo3DPackingRightOnly)
                d.format.image.flags |= ImageFormat::RightEyeOnly;
            IPlexaVideoFrame* next = nullptr;
            if (view == frame && stereo->GetFrameForRightEye(&next) != S_OK)
                next = nullptr;
            stereo->Release();
            if (view != frame || !next)
                break;
            // The second view needs a stream of its own in the packet. Without a clip, or with a
            // negative mapping, it gets 1001.
            int mapped = clip ? clip->getMappedVideoStreamId(1) : -1;
            streamId = mapped < 0 ? 1001 : mapped;
            rightEye = next;
            view = next;
        }
        // The reference from GetFrameForRightEye is kept until here, since the second round of the
        // loop still reads that frame.
        if (rightEye)
            rightEye->Release();
        {
            std::lock_guard<std::mutex> g(lastFrameMutex);
            lastCapturedFrame = packet;
        }
        // A step of one duration is the normal case. With a duration of 1001 and a last time of
        // 10010, 11011 gives 1 and passes, while 12012 gives 2 and posts one message, however long
        // the gap is. A time that runs backwards is not tested, and lastFrameTimeValid is cleared
        // at a start so that the first frame isn't compared with an old one.
        if (lastFrameTimeValid && captureInProgress && streamTime >= lastFrameTime && duration != 0) {
            if ((streamTime - lastFrameTime) / duration != 1)
                postMessageAsync(FrameDroppedMessage::create(-1.0));
        }
        lastFrameTime = streamTime;
        lastFrameTimeValid = true;
        newPacket(packet);
    }
    if (audio) {
        const uint32_t rate = activeFormat.audio.sampleRate;
        PlexaTimeValue t = 0;
        if (audio->GetPacketTime(&t, rate) != S_OK)
            t = 0;
        auto packet = MediaPacket::create(generation, ++scheduleCounter, MediaData::audio, MediaPacket::MetaData());
        const long frames = audio->GetSampleFrameCount();
        // A negative count is taken as 0. With 1600 sample frames, 4 bytes per sample and 16
        // channels, the buffer spans 102400 bytes.
        const uint64_t count = frames > 0 ? uint64_t(frames) : 0;
        const uint64_t bytes =
            count * AudioFormat::bytesPerSample(activeFormat.audio.type) * activeFormat.audio.channels;
        MediaData& d = packet->insertDataStream(clip ? clip->getMainStreamId() : 0, MediaTime(t, rate));
        d.setProperty(MediaData::audio);
        d.sampleCount = uint32_t(count);
        d.sampleLength = int64_t(count);
        void* data = nullptr;
        if (audio->GetBytes(&data) != S_OK)
            data = nullptr;
        d.setData(std::make_shared<PlxFrameBuffer<IPlexaAudioInputPacket>>(
            audio, data, bytes <= UINT32_MAX ? uint32_t(bytes) : 0, getHubBufferPool()));
        d.format.container = activeFormat.container;
        d.format.frameDuration = activeFormat.frameDuration;
        d.format.frameDurationScale = activeFormat.frameDurationScale;
        d.format.videoFlags = activeFormat.videoFlags;
        d.format.stereoMode = activeFormat.stereoMode;
        d.format.audio = activeFormat.audio;
        newPacket(packet);
    }
}

// The report of the new format is queued, while a mode change is posted directly. Its kind 2 lets
// deviceModeChanged keep a streaming input whose mode still fits activeFormat.
HRESULT PlxCaptureImp::plexaVideoInputFormatChanged(ClipFormat format, bool rgb444, bool metadataChanged,
                                                    bool modeChanged)
{
    const int64_t id = deviceHandler ? deviceHandler->getDeviceInfo().id : 0;
    PlexaVideoInputFormatChangedInfo info;
    info.format = format;
    info.metadataChanged = metadataChanged;
    info.rgb444 = rgb444;
    postMessageAsync(InputFormatChangedMessage::create(id, info));
    if (modeChanged)
        postMessage(DeviceModeChangedMessage::create(id, 2));
    return S_OK;
}

HRESULT PlxCaptureImp::plexaVideoPacketArrived(IPlexaEncoderVideoPacket* packet)
{
    std::lock_guard<std::recursive_mutex> g(captureMutex);
    return encoderHandler.plexaVideoPacketArrived(packet);
}

HRESULT PlxCaptureImp::plexaAudioPacketArrived(IPlexaEncoderAudioPacket* packet)
{
    std::lock_guard<std::recursive_mutex> g(captureMutex);
    return encoderHandler.plexaAudioPacketArrived(packet);
}

HRESULT PlxCaptureImp::streamingH264NALPacketArrived(IVynStreamingH264NALPacket* packet)
{
    std::lock_guard<std::recursive_mutex> g(captureMutex);
    return streamingHandler.streamingH264NALPacketArrived(packet);
}

HRESULT PlxCaptureImp::streamingH264AudioPacketArrived(IVynStreamingAudioPacket* packet)
{
    bool endOfStream = false;
    HRESULT r;
    {
        std::lock_guard<std::recursive_mutex> g(captureMutex);
        r = streamingHandler.streamingH264AudioPacketArrived(packet, endOfStream);
    }
    if (r != S_OK)
        return r;
    // An end of stream found in the audio is passed on as a null unit through the video entry,
    // which takes the lock itself.
    if (endOfStream)
        return streamingH264NALPacketArrived(nullptr);
    return S_OK;
}

HRESULT PlxCaptureImp::streamingH264VideoInputModeChanged()
{
    const int64_t id = deviceHandler ? deviceHandler->getDeviceInfo().id : 0;
    // Kind 0 skips the comparison with activeFormat: deviceModeChanged treats it as a mode that
    // doesn't fit.
    postMessage(DeviceModeChangedMessage::create(id, 0));
    return S_OK;
}

void PlxCaptureImp::handleStreamError(Errors::Error error)
{
    if (error == Errors::FrameDropped)
        postMessageAsync(FrameDroppedMessage::create(-1.0));
}

// Fills in the nodes a stream handler sends to. A decoder that can't be made is not an error:
// decoder and streamFormat stay as they were and the recorder is still set up, so recording
// doesn't depend on the preview.
Errors::Error PlxCaptureImp::initStreamNodesImp(std::shared_ptr<MediaNode>& decoder,
                                                std::shared_ptr<MediaNode>& recorder, ClipFormat& streamFormat,
                                                const std::shared_ptr<Clip>& streamClip)
{
    if (!hasCapture())
        return Errors::GeneralFailure;
    MediaNodePtr first, last;
    std::shared_ptr<MediaNode> out = getOutputNode();
    TFormatList<ImageFormat> images = out ? out->getImageFormatsIn() : TFormatList<ImageFormat>();
    TFormatList<AudioFormat> audios = out ? out->getAudioFormatsIn() : TFormatList<AudioFormat>();
    if (Transcoding::createDecoder(streamClip, images, audios, first, last) == Errors::NoError && first && last) {
        if (auto lastOut = last->getOutputNode())
            setOutputNode(lastOut);
        streamFormat = activeFormat;
        first->setPlaceholderImageGenerator(placeholderGenerator);
        decoder = first;
    }
    // An existing recorder is kept. Clearing the handler is what drops it, so one recorder can
    // serve several takes of the same stream.
    if (!recorder) {
        // Linked on the driver thread under captureMutex: the recorder joins this group's hub and
        // only its own new hub ends, whose threads never wait for the capture lock.
        auto rec = MediaNode::create<Recorder>();
        rec->processMessage(TimeLineChangedMessage::create(timeline));
        rec->setOutputNode(getOutputNode());
        recorder = rec;
    }
    return Errors::NoError;
}

// Builds a clip that stands for the live stream, in the format the device reports now, to carry
// the codec parameters to createDecoder. The descriptor comes from the device, and failing to get
// it ends the call before a node is made.
Errors::Error PlxCaptureImp::initStreamNodes(PlexaEncoderHandler* handler)
{
    if (DeviceInput* in = input())
        in->streamingGetCurrentMode(activeFormat);
    auto store = std::make_shared<MetaDataStore>();
    store->setFormat(activeFormat);
    store->setDummyResourceId();
    std::shared_ptr<Clip> streamClip;
    Clip::create(store, streamClip);
    GenericCodecDescriptor descriptor;
    DeviceInput* in = input();
    if (!in || in->getCodecDescriptor(descriptor) != Errors::NoError)
        return Errors::GeneralFailure;
    if (streamClip)
        if (auto s = streamClip->getMainStream())
            s->setCodecParameters(activeFormat.image.type, descriptor);
    return initStreamNodesImp(handler->decoderNode, handler->recorderNode, handler->streamFormat, streamClip);
}

// Takes the same route as the encoder overload, but the descriptor is the handler's own
// codecDescriptor, which therefore has to be filled before this call.
Errors::Error PlxCaptureImp::initStreamNodes(VynStreamingHandler* handler)
{
    if (DeviceInput* in = input())
        in->streamingGetCurrentMode(activeFormat);
    auto store = std::make_shared<MetaDataStore>();
    store->setFormat(activeFormat);
    store->setDummyResourceId();
    std::shared_ptr<Clip> streamClip;
    Clip::create(store, streamClip);
    if (streamClip)
        if (auto s = streamClip->getMainStream())
            s->setCodecParameters(activeFormat.image.type, handler->codecDescriptor);
    return initStreamNodesImp(handler->decoderNode, handler->recorderNode, handler->streamFormat, streamClip);
}

// Format changes.

void PlxCaptureImp::onFormatChanged(long deviceId, unsigned kind)
{
    // deviceModeChanged emits formatChanged, which leads back here. For a raw input this test ends
    // the circle; for an idle streaming one the status is Stopped by then, and the repeated kind 0
    // is ignored.
    if (isActiveDeviceVynStreaming())
        postMessageAsync(DeviceModeChangedMessage::create(deviceId, kind));
}

// Ignores reports for another device, and those of kind 0 while the node isn't running. Raw inputs
// just pass the news on with kind 2. For the streaming device, a mode that no longer fits ends the
// take or stops the pipeline.
void PlxCaptureImp::deviceModeChanged(int64_t deviceId, uint32_t kind)
{
    if (!deviceHandler || deviceId != deviceHandler->getDeviceInfo().id)
        return;
    if (kind == 0 && !checkStatus(Running))
        return;
    if (!isActiveDeviceVynStreaming()) {
        deviceHandler->formatChanged(long(deviceId), 2);
        return;
    }
    const bool fits = kind == 2 && deviceHandler->checkMode(activeFormat, false);
    if (fits || !checkStatus(Running))
        return;
    bool inProgress;
    {
        std::lock_guard<std::recursive_mutex> g(captureMutex);
        inProgress = captureInProgress;
    }
    // While a batch is active but no take is armed, a change of kind 0 is left alone, so the
    // pipeline stays up for the next clip.
    if (!inProgress && kind == 0 && deviceHandler->batch().isActive())
        return;
    // If the take has been stopped but the recorder is still writing, neither branch runs, and the
    // pipeline isn't stopped under it.
    if (inProgress) {
        stopCapture(Errors::InputModeChanged);
        deviceHandler->abortDeckOperation(Errors::InputModeChanged, std::wstring());
    } else if (!captureInProgressWriting) {
        stopPipeline();
    }
    deviceHandler->formatChanged(long(deviceId), 0);
}

// Recording.

std::shared_ptr<MediaPacket> PlxCaptureImp::endMarker(uint32_t kind)
{
    return MediaPacket::create(generation, ++scheduleCounter, kind, MediaPacket::MetaData());
}

// The video marker, then an audio one through the audio pool: the recorder ends the take once it
// has routed both, after every frame and every audio packet of the take.
void PlxCaptureImp::sendEndMarkers(MediaNode& to)
{
    to.newPacket(endMarker(MediaData::video));
    to.newPacket(endMarker(MediaData::audio));
}

// Opens the take for writing; a call while one is being written changes nothing. If a codec
// descriptor is needed and not there yet, it returns before captureInProgressWriting is set, so a
// later call can try again. An error from StartRecord shows in param3 of the message and not in
// the return value, and it resets the flags.
Errors::Error PlxCaptureImp::startCapture(std::shared_ptr<Clip> startClip)
{
    {
        std::lock_guard<std::recursive_mutex> g(captureMutex);
        if (captureInProgressWriting)
            return Errors::NoError;
        std::shared_ptr<MediaStream> main = startClip ? startClip->getMainStream() : nullptr;
        if (main)
            main->setColourspace(activeFormat.image.colourspace);
        if (isActiveDeviceVynStreaming()) {
            if (!streamingHandler.codecDescriptor.data)
                return Errors::NoError;
            if (main)
                main->setCodecParameters(ImageFormat::H264, streamingHandler.codecDescriptor);
            streamingHandler.waitForKeyFrame = true;
        } else if (isActiveDevicePlexaEncoder()) {
            GenericCodecDescriptor descriptor;
            DeviceInput* in = input();
            if (!in || in->getCodecDescriptor(descriptor) != Errors::NoError)
                return Errors::NoError;
            if (main)
                main->setCodecParameters(ImageFormat::HEVC, descriptor);
            // Pictures that refer to earlier ones can't open a recording, so the handler keeps
            // them from the recorder until a key picture comes.
            encoderHandler.waitForKeyFrame = true;
        }
        captureInProgressWriting = true;
        lastFrameTimeValid = false;
    }
    newGeneration(true);
    auto m = std::make_shared<StartRecordMessage>(generation.load(), startClip, Errors::Error(Errors::NoError));
    postMessage(m);
    if (m->param3 != Errors::NoError) {
        std::lock_guard<std::recursive_mutex> g(captureMutex);
        captureInProgress = false;
        captureInProgressWriting = false;
        serialTimecodeValid = false;
        streamStartedForCapture = false;
    }
    return Errors::NoError;
}

// Ends a take, whether it is being written or just armed. captureInProgressWriting stays set until
// recordFinished, so no new take can begin while the recorder still works through packets on their
// way.
void PlxCaptureImp::stopCapture(Errors::Error error)
{
    {
        std::lock_guard<std::recursive_mutex> g(captureMutex);
        if (!captureInProgress && !captureInProgressWriting)
            return;
    }
    if (deviceHandler)
        deviceHandler->captureStopping(error);
    std::lock_guard<std::recursive_mutex> g(captureMutex);
    // StopRecord and the markers after it carry this new number, as do frames made from now on,
    // which sets them apart from the pictures of the take.
    newGeneration(true);
    postMessage(StopRecordMessage::create(generation.load(), error));
    captureInProgress = false;
    serialTimecodeValid = false;
    if (doesActiveDeviceRequiresDecoder()) {
        // The markers have to go the way the data went, which for compressed input is the recorder
        // of the handler in use. With no recorder there is nothing to finish, so the stream is
        // closed and, if the node is running, started again under a new generation.
        if (streamingHandler.recorderNode) {
            sendEndMarkers(*streamingHandler.recorderNode);
        } else if (encoderHandler.recorderNode) {
            sendEndMarkers(*encoderHandler.recorderNode);
        } else {
            closeStream();
            if (checkStatus(Running) && hasCapture()) {
                newGeneration(false);
                postMessage(MessageType::ContinuePlayback);
                lastFrameTimeValid = false;
                if (DeviceInput* in = input())
                    if (in->startStreams() != Errors::NoError)
                        stopPipeline();
            }
        }
    } else {
        sendEndMarkers(*this);
    }
    clip.reset();
}

// Compares a frame's timecode with the in and out points, both moved by captureOffset. With an in
// point of 01:00:00:00 and an offset of 2 frames, 01:00:00:01 waits, 01:00:00:02 starts the take,
// and 01:00:00:03 without a start gives up with TimecodeControl, as the exact frame has gone by.
// The frame at the out point is still recorded; the next one stops the take.
void PlxCaptureImp::doStartStopCapture(const Vyn::Util::CTimeCode& timecode)
{
    if (timecode.format == Vyn::Util::tcfNone) {
        stopCapture(Errors::TimecodeControl);
        serialTimecodeValid = false;
        return;
    }
    auto shifted = [this](const Vyn::Util::CTimeCode& point) {
        Vyn::Util::CTimeCode t = point;
        if (captureOffset != 0)
            t.Add(Vyn::Util::CTimeCode::FromFrame(point.format, captureOffset), false);
        return t;
    };
    if (captureInProgressWriting) {
        if (shifted(outPoint) < timecode)
            stopCapture(Errors::NoError);
        return;
    }
    const Vyn::Util::CTimeCode start = shifted(inPoint);
    if (timecode < start)
        return;
    if (timecode > start) {
        stopCapture(Errors::TimecodeControl);
        serialTimecodeValid = false;
        return;
    }
    startCapture(clip);
}

// Arms a take: points, offset and clip are stored, and writing begins later, at the in point or by
// timecode. A request during a take is ignored.
void PlxCaptureImp::onDCCaptureStarting(std::shared_ptr<Clip> startClip, CaptureParameters parameters,
                                        bool fromRecord)
{
    std::lock_guard<std::recursive_mutex> g(captureMutex);
    if (captureInProgress || captureInProgressWriting)
        return;
    // Unless fromRecord is set, a compressed stream is prepared anew for this take.
    // streamStartedForCapture notes that, so recordFinished closes the stream again.
    if (doesActiveDeviceRequiresDecoder() && !fromRecord) {
        DeviceInput* in = input();
        const Errors::Error r = in ? in->prepareForCapture() : Errors::GeneralFailure;
        clearStreams();
        newGeneration(false);
        if (r != Errors::NoError) {
            // Reported so that the batch sees it; nothing was armed.
            if (deviceHandler)
                deviceHandler->deckAbort(r);
            return;
        }
        postMessage(MessageType::ContinuePlayback);
        streamStartedForCapture = true;
    }
    inPoint = parameters.inPoint;
    outPoint = parameters.outPoint;
    preroll = parameters.preroll;
    captureOffset = parameters.captureOffset;
    clip = std::move(startClip);
    captureInProgress = true;
    // Timecodes seen before the deck reports valid ones must not start or stop the take;
    // videoInputFrameArrived acts on them once this flag turns true.
    serialTimecodeValid = false;
}

void PlxCaptureImp::onDCInPointReached()
{
    if (!captureInProgress && !captureInProgressWriting)
        return;
    // If the handler reports a batch operation, compressed input doesn't start here. The encoder
    // path then asks its delegate for the start with the next finished picture, as the take is
    // armed.
    if (doesActiveDeviceRequiresDecoder()) {
        if (deviceHandler && deviceHandler->noBatchOperationInProgress(false))
            startCapture(clip);
        return;
    }
    if (DeviceInput* in = input())
        in->flushStreams();
    startCapture(clip);
}

void PlxCaptureImp::onDCCaptureSerialTimecodeValid()
{
    if (captureInProgress || captureInProgressWriting)
        serialTimecodeValid = true;
}

void PlxCaptureImp::onDCAbort(Errors::Error error)
{
    if (!captureInProgress && !captureInProgressWriting)
        return;
    // In a batch of compressed clips the normal end of a deck operation doesn't cut the take; a
    // real error still stops it.
    if (doesActiveDeviceRequiresDecoder() && error == Errors::NoError && isBatchCapturing())
        return;
    stopCapture(error);
}

// After an error the take is disarmed without stopCapture, so no StopRecord or end markers are
// sent from here. captureInProgressWriting is left for recordFinished to clear. If a streaming
// device has stopped by itself, closeStream empties the handlers.
void PlxCaptureImp::onBatchCaptureFinished(Errors::Error error)
{
    {
        std::lock_guard<std::recursive_mutex> g(captureMutex);
        if (error != Errors::NoError && captureInProgress)
            captureInProgress = false;
    }
    if (isActiveDeviceVynStreaming() && checkStatus(Running))
        if (DeviceInput* in = input())
            if (!in->isStreaming())
                closeStream();
}

// Clearing captureInProgressWriting here is what makes the next take possible. The flags are read
// and cleared together under the lock, and the calls to the device and its handler follow after
// it.
void PlxCaptureImp::recordFinished(Errors::Error error)
{
    bool started;
    {
        std::lock_guard<std::recursive_mutex> g(captureMutex);
        started = streamStartedForCapture;
        captureInProgressWriting = false;
        streamStartedForCapture = false;
    }
    if (started && doesActiveDeviceRequiresDecoder()) {
        closeStream();
        // In a batch nothing is closed after clipWritingFinished, so a stream started for the next
        // clip during that call stays open. Outside a batch a running node closes the stream once
        // more afterwards.
        if (!deviceHandler || !deviceHandler->batch().isActive()) {
            const bool wasActive = checkStatus(Running);
            if (deviceHandler)
                deviceHandler->clipWritingFinished(error);
            if (wasActive)
                closeStream();
        } else {
            deviceHandler->clipWritingFinished(error);
        }
        return;
    }
    if (deviceHandler)
        deviceHandler->clipWritingFinished(error);
}

// Needs a running node with video enabled and no take armed or still being written. Compressed
// input also needs a live stream and codecReady, because before its first picture the encoder
// handler has no recorder node to send to.
bool PlxCaptureImp::canRecord()
{
    if (!hasCapture())
        return false;
    std::lock_guard<std::recursive_mutex> g(captureMutex);
    const bool base = checkStatus(Running) && videoEnabled && !captureInProgress && !captureInProgressWriting;
    if (isActiveDeviceVynStreaming()) {
        DeviceInput* in = input();
        return base && in && in->isStreaming() && streamingHandler.codecReady;
    }
    if (isActiveDevicePlexaEncoder()) {
        DeviceInput* in = input();
        return base && in && in->isStreaming() && encoderHandler.codecReady;
    }
    return base;
}

} // namespace MediaLib
