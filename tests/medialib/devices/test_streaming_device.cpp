// The streaming device, its input and deck control against the simulated streaming-encoder
// library: binding, the enable checks, start and stop through 'idle', 'enco' and 'stop' with the
// stop wait, the delegate's notifications, the preset list, the encoding-parameter texts and the
// bitrate ranges. The driver's mode reports reach the device through a small stand-in for the
// device manager. Every test leaves no simulator object alive.
#include "DriverSimSupport.h"
#include "MediaFormats.h"
#include "StreamingDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace MediaLib;

namespace {

// The parameter is a reference to five chars, so only a literal of four characters plus its
// terminator compiles; a shorter or longer code is a build error. Case counts: "hp50" and "Hp50"
// are two different display modes, and the tests below use both.
constexpr uint32_t fcc(const char (&c)[5]) { return MediaLib::fourCC(c); }

const uint32_t kHp25 = fcc("Hp25"), kHp50 = fcc("hp50");
const uint32_t kIdle = vynStreamingDeviceModeIdle, kEnco = vynStreamingDeviceModeEncoding;

using Sim = testsupport::SimLibrary<CreateVynStreamingDiscoveryFunc>;

// The library is opened on the first call and then shared by the tests of this process. Its state
// therefore outlives a single test, which is why the fixture resets the control both before and
// after each one.
Sim& sim()
{
    static Sim s = testsupport::openSimLibrary<CreateVynStreamingDiscoveryFunc>(IXOR_SIM_ENCODER_LIB, kVynStreamingSimControlEntry, kVynStreamingDiscoveryEntry);
    return s;
}

// Keeps every arriving driver object and passes mode reports to the device bound to it.
class Forwarder final : public IVynStreamingDeviceNotificationCallback {
public:
    // No test needs another interface from the forwarder, but the out pointer is still cleared so
    // that a caller never reads an old value.
    HRESULT QueryInterface(REFIID, LPVOID* out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count is only kept, never acted on: the forwarder is a member of the fixture and must
    // not delete itself when the count falls.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT StreamingDeviceArrived(IPlexa* d) override
    {
        // This reference keeps the driver object usable for the whole test; TearDown gives back
        // one per entry in 'arrived'. Without it the raw pointer stored below could dangle.
        d->AddRef();
        std::lock_guard<std::mutex> g(lock);
        arrived.push_back(d);
        return S_OK;
    }
    HRESULT StreamingDeviceRemoved(IPlexa*) override { return S_OK; }
    // The lock is held during the call into the device, so bind(nullptr) returns only after a
    // running report has finished, and later reports find no device. For the same reason nothing
    // reached from deviceModeChanged may call bind: the mutex is not recursive.
    HRESULT StreamingDeviceModeChanged(IPlexa* d, VynStreamingDeviceMode mode) override
    {
        std::lock_guard<std::mutex> g(lock);
        // Reports about another driver object are dropped, which matters in tests that add a
        // second one.
        if (device && device->isSameDevice(d))
            device->deviceModeChanged(mode);
        return S_OK;
    }
    void bind(StreamingDevice* d)
    {
        std::lock_guard<std::mutex> g(lock);
        device = d;
    }
    std::atomic<ULONG> refs{1};
    std::mutex lock;
    // One counted reference per entry, in order of arrival. The fixture takes the newest from the
    // back after waitIdle has returned.
    std::vector<IPlexa*> arrived;
    StreamingDevice* device = nullptr;
};

// Counts what the input passes on. The two packet methods answer with the unusual results 7 and 8,
// so a test can tell that the delegate's own answer came back and not a plain S_OK. The counters
// are atomic because callbacks may come from a thread other than the one that reads them.
class Delegate final : public DeviceInputDelegate {
public:
    HRESULT plexaVideoInputFrameArrived(IPlexaVideoInputFrame*, IPlexaAudioInputPacket*) override { return S_OK; }
    HRESULT plexaVideoInputFormatChanged(ClipFormat, bool, bool, bool) override { return S_OK; }
    HRESULT streamingH264NALPacketArrived(IVynStreamingH264NALPacket*) override
    {
        ++nals;
        return HRESULT(7);
    }
    HRESULT streamingH264AudioPacketArrived(IVynStreamingAudioPacket*) override
    {
        ++audio;
        return HRESULT(8);
    }
    HRESULT streamingH264VideoInputModeChanged() override
    {
        ++modeChanges;
        return S_OK;
    }
    HRESULT plexaVideoPacketArrived(IPlexaEncoderVideoPacket*) override { return S_OK; }
    HRESULT plexaAudioPacketArrived(IPlexaEncoderAudioPacket*) override { return S_OK; }
    std::atomic<int> nals{0}, audio{0}, modeChanges{0};
};

// A packet that only has to be passed along.
class FakeNal final : public IVynStreamingH264NALPacket {
public:
    HRESULT QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    // Fixed counts are enough here: the packet lives on the test's stack and is not owned through
    // its references.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    long GetPayloadSize() override { return 0; }
    HRESULT GetBytesNoPrefix(void**) override { return E_FAIL; }
    HRESULT GetBytesWithSizePrefix(void**) override { return E_FAIL; }
    HRESULT GetDisplayTime(uint64_t, uint64_t*) override { return E_FAIL; }
};

// Frames per second are scale divided by duration: 25000/1000 is 25, 30000/1001 is about 29.97.
// The field order defaults to 1, progressive; the tables below also use 2 for upper field first, 3
// for lower field first and 0 for unset.
ClipFormat h264(const char* parameters, uint32_t w, uint32_t h, int64_t duration, int64_t scale, uint32_t field = 1)
{
    ClipFormat f;
    f.image.type = ImageFormat::H264;
    f.image.width = w;
    f.image.height = h;
    f.image.fieldOrder = field;
    f.image.encodingParameters = parameters;
    f.frameDuration = duration;
    f.frameDurationScale = scale;
    return f;
}

class StreamingDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctl = sim().control;
        ASSERT_NE(ctl, nullptr);
        // Clears what an earlier test may have left in the shared simulator before this test's
        // discovery object is made.
        ctl->reset();
        discovery = sim().entry();
        ASSERT_NE(discovery, nullptr);
        ASSERT_EQ(discovery->InstallDeviceNotifications(&forwarder), S_OK);
    }
    // The order matters. The forwarder lets go of the device first, so no report can reach it
    // while it is destroyed. Pending work then drains, notifications are uninstalled while the
    // forwarder still exists, and the held driver references are released last. Only then can the
    // count of live objects be expected to be 0; anything left is a reference the device or a test
    // failed to return.
    void TearDown() override
    {
        forwarder.bind(nullptr);
        device.reset();
        ctl->waitIdle(5000);
        discovery->UninstallDeviceNotifications();
        discovery->Release();
        for (IPlexa* d : forwarder.arrived)
            d->Release();
        ctl->reset();
        EXPECT_EQ(ctl->liveObjects(nullptr), 0) << testsupport::liveReport(ctl, {"IPlexa",
            "IVynStreamingDeviceInput", "IVynStreamingVideoEncodingMode", "IVynStreamingMutableVideoEncodingMode",
            "IVynStreamingVideoEncodingModePresetIterator", "IPlexaConfiguration", "IPlexaDeckControl"});
    }

    // A negative 'vbrt' leaves the bitrate unset on the preset, to model one whose bitrate cannot
    // be read.
    void preset(uint32_t display, int64_t id, const char* name, long w, long h, uint32_t rate, int64_t vbrt)
    {
        ctl->addPreset(encoder, display, id, name, w, h);
        ctl->setPresetInt(encoder, display, id, vynStreamingEncodingFrameRate, rate, 1);
        if (vbrt >= 0)
            ctl->setPresetInt(encoder, display, id, vynStreamingEncodingVideoBitRate, vbrt, 1);
    }
    // An encoder detecting 1080p25 with its presets, bound to a new device.
    void addEncoder(uint32_t interfaces = simCardInput | simCardConfiguration, uint32_t detected = kHp25)
    {
        // Notifications are held back while the encoder is set up, so its arrival is announced
        // only once interfaces, detected mode and presets are in place. A test may call this
        // twice; 'encoder', 'driverObject' and 'device' then stand for the newest one.
        ctl->holdNotifications(1);
        encoder = ctl->addDevice("IXOR Stream", nullptr);
        ctl->setInterfaces(encoder, interfaces);
        ctl->setDetectedMode(encoder, detected);
        preset(kHp25, 3, "1080p25", 1920, 1080, fcc("e25p"), 5000);
        // Only preset 3 gets sound values. Preset 4 stays without them, so the tests can compare
        // an AAC preset with a silent one.
        for (auto [code, value] : std::vector<std::pair<uint32_t, int64_t>>{{vynStreamingEncodingAudioCodec, vynStreamingAudioCodecAAC},
                                                                      {vynStreamingEncodingAudioSampleRate, 48000},
                                                                      {vynStreamingEncodingAudioChannelCount, 2},
                                                                      {vynStreamingEncodingAudioBitRate, 128}})
            ctl->setPresetInt(encoder, kHp25, 3, code, value, 1);
        // Presets 3 to 7 belong to 'Hp25', presets 1 and 2 to 'hp50'. The numbers do not overlap,
        // so an id alone shows which display mode a list was read from. The 'i' codes count
        // fields: 'e50i' is matched with 25 frames a second, 'e59i' with 30000/1001.
        preset(kHp25, 4, "NTSC", 720, 480, fcc("e29p"), 1200);
        preset(kHp25, 5, "1080i", 1920, 1080, fcc("e50i"), 5000);
        preset(kHp25, 6, "486i", 720, 486, fcc("e59i"), 6000);
        // A frame rate code the device does not know, kept for the rows that expect a refusal.
        preset(kHp25, 7, "odd rate", 1280, 720, fcc("e99x"), 3000);
        preset(kHp50, 1, "HD high", 1920, 1080, fcc("e50p"), 8500);
        preset(kHp50, 2, "HD \xC3\xA9", 1280, 720, fcc("e50p"), -1); // no readable 'vbrt'
        ctl->holdNotifications(0);
        ASSERT_TRUE(ctl->waitIdle(5000));
        ASSERT_FALSE(forwarder.arrived.empty());
        driverObject = forwarder.arrived.back();
        device = std::make_unique<StreamingDevice>();
        // Upper limit for the wait on 'idle' in a stop. It is generous, so a slow machine does not
        // fail the ordinary tests; the test of the limit itself lowers it.
        device->streamingInput()->setStopWait(std::chrono::milliseconds(3000));
        ASSERT_TRUE(device->setDevice(driverObject));
        // Binding must come before the 'idle' report below. The forwarder would drop a report that
        // found no device, and the device would not learn that the encoder is free.
        forwarder.bind(device.get());
        ctl->reportDeviceMode(encoder, kIdle);
        ASSERT_TRUE(ctl->waitIdle(5000));
        // Set only after the first 'idle' has been delivered, so that report cannot be counted in
        // modeChanges.
        device->streamingInput()->setDelegate(&delegate);
    }
    DeviceInput* input() { return device->getInput(); }

    const SimDriverControl* ctl = nullptr;
    IVynStreamingDiscovery* discovery = nullptr;
    Forwarder forwarder;
    Delegate delegate;
    int encoder = 0;
    IPlexa* driverObject = nullptr;
    std::unique_ptr<StreamingDevice> device;
};

} // namespace

TEST_F(StreamingDeviceTest, BindingFillsTheRecordAndStateFollowsTheInput)
{
    StreamingDevice unbound;
    EXPECT_EQ(unbound.getDeviceInfo().type, uint32_t(DeviceInfo::StreamingEncoder));
    EXPECT_EQ(unbound.getDeviceInfo().features, 9u);
    // Without a driver object the id is the address of the device object itself, which keeps
    // several unbound devices apart.
    EXPECT_EQ(unbound.getDeviceInfo().id, int64_t(reinterpret_cast<intptr_t>(&unbound)));
    EXPECT_EQ(unbound.getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::NotAttached));

    addEncoder();
    const DeviceInfo& info = device->getDeviceInfo();
    EXPECT_EQ(info.name, "IXOR Stream");
    EXPECT_EQ(info.modelName, "IXOR Stream");
    // Binding replaces the unbound default of 9 with what this driver object offers, here capture
    // alone.
    EXPECT_EQ(info.features, uint32_t(DeviceInfo::Capture));
    EXPECT_TRUE(device->isSameDevice(driverObject));
    EXPECT_FALSE(device->isSameDevice(nullptr));
    EXPECT_EQ(device->getOutput(), nullptr);
    EXPECT_EQ(device->getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::Available));
    // The state is asked for per feature: the same bound and idle device is available in general
    // but not attached for deck control, as this encoder has no deck interface.
    EXPECT_EQ(device->getState(DeviceInfo::DeckControl), uint32_t(DeviceInfo::NotAttached));
    EXPECT_EQ(device->enable(ClipFormat(), true), Errors::GeneralFailure);
    EXPECT_FALSE(device->checkMode(ClipFormat(), true));

    // The encoder reports 'enco' although this input started nothing, so the device takes it as
    // used by somebody else.
    ctl->reportDeviceMode(encoder, kEnco);
    ASSERT_TRUE(ctl->waitIdle(5000));
    EXPECT_EQ(device->getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::InUseElsewhere));
    // Back to 'idle' first, so that the NotAttached below can come only from the disconnect and
    // not from the mode.
    ctl->reportDeviceMode(encoder, kIdle);
    ASSERT_TRUE(ctl->waitIdle(5000));
    device->setDisconnected();
    EXPECT_EQ(device->getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::NotAttached));
}

TEST_F(StreamingDeviceTest, DriverObjectWithoutTheStreamingInputChangesNothing)
{
    addEncoder();
    // Held again so that the new device already has no interfaces when it arrives.
    ctl->holdNotifications(1);
    const int bare = ctl->addDevice("Not an encoder", nullptr);
    ctl->setInterfaces(bare, 0);
    ctl->holdNotifications(0);
    ASSERT_TRUE(ctl->waitIdle(5000));
    IPlexa* other = forwarder.arrived.back();
    // A refused driver object must not disturb the binding in place: the old object and its name
    // are still there afterwards.
    EXPECT_FALSE(device->setDevice(other));
    EXPECT_TRUE(device->isSameDevice(driverObject));
    EXPECT_EQ(device->getDeviceInfo().name, "IXOR Stream");
}

TEST_F(StreamingDeviceTest, EnableChecksThePresetAgainstTheFormat)
{
    // The last two fields are read back from the encoder only for rows with result 0; in the
    // refused rows they are fillers.
    struct Row {
        const char* what;
        ClipFormat format;
        Errors::Error result;
        int64_t preset; // set on the encoder when enabled
        int64_t vbrt;
    };
    ClipFormat hevc = h264("1;3;5000", 1920, 1080, 1000, 25000);
    hevc.image.type = ImageFormat::HEVC;
    ClipFormat stereo = h264("1;3;5000", 1920, 1080, 1000, 25000);
    stereo.stereoMode = 1;
    // Result 12 stands for a format that does not suit the preset, 1 for an unreadable text or an
    // unknown preset. The rate has a small tolerance: 25005/1000 is 0.005 off 25 and passes,
    // 25020/1000 is 0.02 off and does not. A 480 line preset also takes 486 lines, and both
    // interlaced orders suit an interlaced preset, but progressive and interlaced do not mix. A
    // bitrate other than the preset's is accepted and must reach the encoder, as 7000 does for
    // preset 3.
    const Row rows[] = {
        {"25 fps", h264("1;3;5000", 1920, 1080, 1000, 25000), 0, 3, 5000},
        {"25.005 fps", h264("1;3;5000", 1920, 1080, 1000, 25005), 0, 3, 5000},
        {"25.02 fps", h264("1;3;5000", 1920, 1080, 1000, 25020), 12, 0, 0},
        {"new bitrate", h264("1;3;7000", 1920, 1080, 1000, 25000), 0, 3, 7000},
        {"720x486 on 720x480", h264("1;4;1200", 720, 486, 1001, 30000), 0, 4, 1200},
        {"1280x720 on 1920x1080", h264("1;3;5000", 1280, 720, 1000, 25000), 12, 0, 0},
        {"interlaced on progressive", h264("1;3;5000", 1920, 1080, 1000, 25000, 2), 12, 0, 0},
        {"unset on progressive", h264("1;3;5000", 1920, 1080, 1000, 25000, 0), 12, 0, 0},
        {"lower on upper field first", h264("1;5;5000", 1920, 1080, 1000, 25000, 3), 0, 5, 5000},
        {"HEVC", hevc, 12, 0, 0},
        {"3D", stereo, 12, 0, 0},
        {"unknown preset", h264("1;9;5000", 1920, 1080, 1000, 25000), 1, 0, 0},
        {"letter", h264("1;3;x", 1920, 1080, 1000, 25000), 1, 0, 0},
        {"unknown frame rate code", h264("1;7;3000", 1280, 720, 1000, 25000), 12, 0, 0},
    };
    addEncoder();
    // All rows share one device, so each must leave the input disabled for the next.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(input()->enable(r.format), r.result);
        int64_t preset = 0, vbrt = 0;
        if (r.result == Errors::NoError) {
            EXPECT_TRUE(input()->isActive());
            EXPECT_EQ(device->getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::InUseHere));
            ASSERT_TRUE(ctl->currentEncodingMode(encoder, &preset, &vbrt));
            EXPECT_EQ(preset, r.preset);
            EXPECT_EQ(vbrt, r.vbrt);
            EXPECT_TRUE(input()->checkMode(r.format));
            EXPECT_EQ(input()->enable(r.format), Errors::GeneralFailure); // already active
            EXPECT_TRUE(device->disable());
        } else {
            EXPECT_FALSE(input()->isActive());
        }
        // Nothing is active here in either branch: after a success the disable above has already
        // ended it, after a refusal nothing was begun. Disabling again therefore answers false.
        EXPECT_FALSE(device->disable());
    }
    // Neither the accepted nor the refused rows may keep an encoding mode object, including any
    // changed copy made for the 7000 row.
    EXPECT_EQ(ctl->liveObjects("IVynStreamingMutableVideoEncodingMode"), 0);
    EXPECT_EQ(ctl->liveObjects("IVynStreamingVideoEncodingMode"), 0);
}

TEST_F(StreamingDeviceTest, EnableSetsTheCaptureProfileFlag)
{
    addEncoder();
    // The flag starts at 0 while the capture configuration asks for 1, so enabling has a
    // difference to write.
    ctl->setConfigFlag(encoder, plexaConfigCaptureProfile, 0);
    CaptureConfig config;
    config.cfpr = 1;
    input()->setCaptureConfig(config);
    const ClipFormat f = h264("1;3;5000", 1920, 1080, 1000, 25000);
    // Makes just the next SetFlag fail. Enable then reports DeviceNoAnswer and leaves the input
    // free, so that the second attempt can succeed.
    ctl->failNext("IPlexaConfiguration::SetFlag", 1);
    EXPECT_EQ(input()->enable(f), Errors::DeviceNoAnswer);
    EXPECT_EQ(input()->enable(f), Errors::NoError);
    device->disable();
    // Two calls: the one made to fail and the one that set the flag.
    EXPECT_EQ(ctl->callsNamed("IPlexaConfiguration::SetFlag"), 2u);
    EXPECT_EQ(input()->enable(f), Errors::NoError); // now equal: not set again
    EXPECT_EQ(ctl->callsNamed("IPlexaConfiguration::SetFlag"), 2u);
}

TEST_F(StreamingDeviceTest, EnableWithoutConfigurationIsRefused)
{
    addEncoder(simCardInput);
    // The format itself would suit preset 3; the refusal comes from the missing configuration
    // interface alone.
    EXPECT_EQ(input()->enable(h264("1;3;5000", 1920, 1080, 1000, 25000)), Errors::DeviceNoAnswer);
}

TEST_F(StreamingDeviceTest, StartAndStopThroughTheDeviceModes)
{
    addEncoder();
    const ClipFormat f = h264("1;3;5000", 1920, 1080, 1000, 25000);
    ASSERT_EQ(input()->enable(f), Errors::NoError);
    EXPECT_EQ(input()->stopStreams(), Errors::GeneralFailure); // not streaming
    EXPECT_EQ(input()->startStreams(), Errors::NoError);
    EXPECT_TRUE(input()->isStreaming());
    EXPECT_EQ(input()->startStreams(), Errors::GeneralFailure);
    // The 'enco' mode arrives through a notification, so the test waits before it reads the mode.
    ASSERT_TRUE(ctl->waitIdle(5000));
    EXPECT_EQ(ctl->deviceMode(encoder), kEnco);
    // stopStreams returns only when 'idle' has come or the wait has run out, so the mode can be
    // checked right after it without another waitIdle.
    EXPECT_EQ(input()->stopStreams(), Errors::NoError); // 'stop', then 'idle'
    EXPECT_FALSE(input()->isStreaming());
    EXPECT_EQ(ctl->deviceMode(encoder), kIdle);
    // Lets any late notification through first; otherwise the zero below could pass only because a
    // report was still on its way.
    ASSERT_TRUE(ctl->waitIdle(5000));
    EXPECT_EQ(delegate.modeChanges, 0); // an asked-for stop is not a mode change

    // Going idle by itself reaches the delegate.
    EXPECT_EQ(input()->startStreams(), Errors::NoError);
    ASSERT_TRUE(ctl->waitIdle(5000));
    ctl->reportDeviceMode(encoder, kIdle);
    ASSERT_TRUE(ctl->waitIdle(5000));
    EXPECT_EQ(delegate.modeChanges, 1);
    EXPECT_FALSE(input()->isStreaming());

    // A start that the driver refuses also disables the input, so the caller has to enable it
    // again before the next try.
    ctl->failNext("IVynStreamingDeviceInput::StartCapture", 1);
    EXPECT_EQ(input()->startStreams(), Errors::DeviceNoAnswer);
    EXPECT_FALSE(input()->isActive());
}

TEST_F(StreamingDeviceTest, StopWaitIsCappedWhenTheEncoderNeverAnswers)
{
    addEncoder();
    device->streamingInput()->setStopWait(std::chrono::milliseconds(100));
    const ClipFormat f = h264("1;3;5000", 1920, 1080, 1000, 25000);
    ASSERT_EQ(input()->enable(f), Errors::NoError);
    ASSERT_EQ(input()->startStreams(), Errors::NoError);
    // The encoder must really be in 'enco' before the stop; if it were still 'idle' there would be
    // nothing to wait for.
    ASSERT_TRUE(ctl->waitIdle(5000)); // 'enco'
    // With -1 the encoder no longer answers a stop with a mode change, so only the 100 ms limit
    // ends the wait.
    ctl->setModeAnswerDelay(encoder, -1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(input()->stopStreams(), Errors::DeviceNoAnswer);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    // Even after the failed stop the input no longer counts as streaming, so a silent encoder
    // cannot hold it in that state.
    EXPECT_FALSE(input()->isStreaming());

    // Enabling while the device still says 'enco': the stop's wait fails, enable answers 1.
    device->disable();
    ctl->reportDeviceMode(encoder, kEnco);
    ASSERT_TRUE(ctl->waitIdle(5000));
    EXPECT_EQ(input()->enable(f), Errors::GeneralFailure);
}

TEST_F(StreamingDeviceTest, EnableWhileEncodingWaitsForALateIdle)
{
    addEncoder();
    ctl->reportDeviceMode(encoder, kEnco);
    ASSERT_TRUE(ctl->waitIdle(5000));
    // The answer comes after 50 ms, well inside the 3000 ms limit from addEncoder, so enable can
    // stop the running encoder, see 'idle' and carry on.
    ctl->setModeAnswerDelay(encoder, 50);
    EXPECT_EQ(input()->enable(h264("1;3;5000", 1920, 1080, 1000, 25000)), Errors::NoError);
    EXPECT_EQ(ctl->callsNamed("IVynStreamingDeviceInput::StopCapture"), 1u);
}

TEST_F(StreamingDeviceTest, PrepareForCaptureHoldsTheInputUntilIdle)
{
    addEncoder();
    EXPECT_EQ(input()->prepareForCapture(), Errors::NoError);
    // Preparing marks the input as streaming although it was neither enabled nor started. Start
    // and enable are refused until the next 'idle' clears the mark.
    EXPECT_TRUE(input()->isStreaming());
    EXPECT_EQ(input()->startStreams(), Errors::GeneralFailure);
    EXPECT_EQ(input()->enable(h264("1;3;5000", 1920, 1080, 1000, 25000)), Errors::GeneralFailure);
    ctl->reportDeviceMode(encoder, kIdle);
    ASSERT_TRUE(ctl->waitIdle(5000));
    EXPECT_EQ(delegate.modeChanges, 0); // that 'idle' is not reported
    EXPECT_FALSE(input()->isStreaming());
}

TEST_F(StreamingDeviceTest, CallbacksReachTheDelegateOnlyWhenActive)
{
    addEncoder();
    // The test calls the callback interface itself, in place of the driver, so each result and
    // count can be checked at once.
    auto* callback = static_cast<IVynStreamingH264InputCallback*>(device->streamingInput());
    FakeNal nal;
    // An inactive input answers S_OK and drops the packet.
    EXPECT_EQ(callback->H264NALPacketArrived(&nal), S_OK);
    EXPECT_EQ(callback->H264AudioPacketArrived(nullptr), S_OK);
    EXPECT_EQ(delegate.nals, 0);
    ASSERT_EQ(input()->enable(h264("1;3;5000", 1920, 1080, 1000, 25000)), Errors::NoError);
    EXPECT_EQ(callback->H264NALPacketArrived(&nal), HRESULT(7));
    // The null packet goes to the delegate unread; the input only passes the pointer on.
    EXPECT_EQ(callback->H264AudioPacketArrived(nullptr), HRESULT(8));
    EXPECT_EQ(delegate.nals, 1);
    EXPECT_EQ(delegate.audio, 1);
    EXPECT_EQ(callback->MPEG2TSPacketArrived(nullptr), S_OK);

    // An input mode change counts only with a known mode while idle.
    EXPECT_EQ(callback->H264VideoInputModeChanged(), S_OK);
    EXPECT_EQ(delegate.modeChanges, 1);
    // With no known mode detected the change is dropped, so the count stays at 1.
    ctl->setDetectedMode(encoder, vynStreamingDisplayModeUnknown);
    callback->H264VideoInputModeChanged();
    EXPECT_EQ(delegate.modeChanges, 1);

    void* out = nullptr;
    EXPECT_EQ(callback->QueryInterface(IID_IVynStreamingH264InputCallback, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(callback));
    // Gives back the reference that the successful QueryInterface added.
    callback->Release();
    // 'out' still holds the earlier pointer here, so the null check below shows that a refused
    // request clears it.
    EXPECT_EQ(callback->QueryInterface(IID_IPlexa, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

TEST_F(StreamingDeviceTest, DeckControlForwardsOnlyWithTheDriversDeck)
{
    addEncoder();
    unsigned error = 0;
    // The deck control object exists even without a deck in the driver; its calls then answer
    // E_NOINTERFACE.
    EXPECT_EQ(device->getDeckControl()->Play(&error), E_NOINTERFACE);
    auto* status = static_cast<IPlexaDeckControlStatusCallback*>(
        static_cast<StreamingDeviceDeckControl*>(device->getDeckControl()));
    EXPECT_EQ(status->TimecodeUpdate(1), E_NOINTERFACE);

    device.reset();
    forwarder.bind(nullptr);
    // A second encoder, this time with a deck, on a new device.
    addEncoder(simCardInput | simCardConfiguration | simCardDeckControl);
    EXPECT_EQ(device->getDeviceInfo().features, uint32_t(DeviceInfo::Capture | DeviceInfo::DeckControl));
    EXPECT_EQ(device->getState(DeviceInfo::DeckControl), uint32_t(DeviceInfo::Available));
    EXPECT_EQ(device->getDeckControl()->Play(&error), S_OK);
    EXPECT_EQ(error, 0x6E6F6572u); // 'noer'
    EXPECT_EQ(ctl->callsNamed("IPlexaDeckControl::Play"), 1u);
    // Fetched again because the earlier pointer belonged to the device that has been destroyed.
    status = static_cast<IPlexaDeckControlStatusCallback*>(static_cast<StreamingDeviceDeckControl*>(device->getDeckControl()));
    EXPECT_EQ(status->TimecodeUpdate(1), HRESULT(0xFFFFFFFF)); // no delegate
    struct Deck final : DeckControlDelegate {
        // Returns the timecode as its result, so one value, 42, shows that both the argument and
        // the answer pass through.
        HRESULT callbackTimecodeUpdate(unsigned t) override { return HRESULT(t); }
        HRESULT callbackVTRControlStateChanged(unsigned, unsigned) override { return S_OK; }
        HRESULT callbackDeckControlEventReceived(unsigned, unsigned) override { return S_OK; }
        HRESULT callbackDeckControlStatusChanged(unsigned, unsigned) override { return S_OK; }
    } deck;
    device->getDeckControl()->setDelegate(&deck);
    EXPECT_EQ(status->TimecodeUpdate(42), HRESULT(42));
    // The delegate is a local of this test while the device lives on until TearDown, so it is
    // taken off before it goes out of scope.
    device->getDeckControl()->setDelegate(nullptr);
}

TEST_F(StreamingDeviceTest, PresetListComesFromTheDefaultDisplayMode)
{
    addEncoder();
    std::vector<StreamingVideoMode> modes;
    EXPECT_EQ(input()->streamingGetVideoModes(modes), Errors::NoError);
    // Presets 1 and 2 are those of 'hp50', although the encoder detects 'Hp25': the list does not
    // follow the detected mode.
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].presetId, 1u);
    EXPECT_EQ(modes[0].name, "HD high");
    EXPECT_EQ(modes[0].bitrate, 8500u);
    EXPECT_EQ(modes[1].presetId, 2u);
    // The two bytes are one UTF-8 character; the name must come through unchanged.
    EXPECT_EQ(modes[1].name, "HD \xC3\xA9");
    EXPECT_EQ(modes[1].bitrate, 0u); // unreadable 'vbrt'

    StreamingVideoMode::List list;
    list.assign(modes.begin(), modes.end());
    // The list now holds the ids 1, 2, 1. The third argument of find is the index to start from:
    // from 0 the id 1 is found at 0, from 1 it is found at 2.
    list.push_back(modes[0]);
    size_t at = 0;
    EXPECT_TRUE(list.find(1, at));
    EXPECT_EQ(at, 0u);
    EXPECT_TRUE(list.find(1, at, 1));
    EXPECT_EQ(at, 2u);
    EXPECT_FALSE(list.find(9, at));
}

TEST_F(StreamingDeviceTest, ModesForParameterTexts)
{
    struct Row {
        const char* text;
        Errors::Error result;
        uint32_t width, height, fieldOrder;
        int64_t duration, scale;
        const char* imageParameters;
    };
    // The text reads version;preset;bitrate. A fourth field must be empty, so "1;3;5000;;7" is
    // taken, and kept whole, while "1;3;5000;7" is refused. Version 2, a bitrate beyond 32 bits
    // and an unknown preset are refused as well. An unknown preset gives 12 here, whereas enable
    // answers 1 for it.
    const Row rows[] = {
        {"1;3;5000", 0, 1920, 1080, 1, 1000, 25000, "1;3;5000"},
        {"1;3;6000", 0, 1920, 1080, 1, 1000, 25000, "1;3;6000"}, // a copy with the new bitrate
        {"1;3;5000;;7", 0, 1920, 1080, 1, 1000, 25000, "1;3;5000;;7"},
        {"1;6;6000", 0, 720, 486, 3, 1001, 30000, "1;6;6000"},   // 'e59i' at 720x486
        {"1;5;5000", 0, 1920, 1080, 2, 1000, 25000, "1;5;5000"}, // 'e50i' at 1920x1080
        {"2;3;5000", 12, 0, 0, 0, 0, 0, ""},
        {"1;3;x", 12, 0, 0, 0, 0, 0, ""},
        {"1;3;5000;7", 12, 0, 0, 0, 0, 0, ""},
        {"1;3;99999999999", 12, 0, 0, 0, 0, 0, ""},
        {"1;8;5000", 12, 0, 0, 0, 0, 0, ""},
        {"1;7;3000", 12, 0, 0, 0, 0, 0, ""}, // frame rate code not known
    };
    addEncoder();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        ClipFormat f;
        // A wrong result ends the test, since the fields below would then mean nothing.
        ASSERT_EQ(input()->streamingGetCurrentModeForParameters(r.text, f), r.result);
        if (r.result != Errors::NoError)
            continue;
        EXPECT_EQ(f.image.type, ImageFormat::H264);
        EXPECT_EQ(f.image.width, r.width);
        EXPECT_EQ(f.image.height, r.height);
        EXPECT_EQ(f.image.fieldOrder, r.fieldOrder);
        EXPECT_EQ(f.frameDuration, r.duration);
        EXPECT_EQ(f.frameDurationScale, r.scale);
        EXPECT_EQ(f.image.encodingParameters, r.imageParameters);
    }
    // Looking up a text must not change the encoder: it still has no current mode after all the
    // rows.
    EXPECT_FALSE(ctl->currentEncodingMode(encoder, nullptr, nullptr)); // nothing applied

    // Sound of an AAC preset.
    ClipFormat f;
    ASSERT_EQ(input()->streamingGetCurrentModeForParameters("1;3;5000", f), Errors::NoError);
    EXPECT_EQ(f.audio.type, uint32_t(AudioFormat::AAC));
    EXPECT_EQ(f.audio.sampleRate, 48000u);
    EXPECT_EQ(f.audio.channels, 2u);
    EXPECT_EQ(f.audio.encodingParameters, "1;128");
    // The same ClipFormat is used again on purpose: it still holds the AAC values of preset 3, and
    // the lookup has to clear them, not just leave them alone.
    ASSERT_EQ(input()->streamingGetCurrentModeForParameters("1;4;1200", f), Errors::NoError);
    EXPECT_EQ(f.audio.type, uint32_t(AudioFormat::NoAudio));
    EXPECT_EQ(f.audio.encodingParameters, "");

    // The encoder's current mode, once set.
    EXPECT_EQ(input()->streamingGetCurrentMode(f), Errors::DeviceNoAnswer);
    // 1300 differs from the 1200 stored in preset 4, so the text read back shows the mode that was
    // applied and not the preset.
    ASSERT_EQ(input()->enable(h264("1;4;1300", 720, 480, 1001, 30000)), Errors::NoError);
    ASSERT_EQ(input()->streamingGetCurrentMode(f), Errors::NoError);
    EXPECT_EQ(f.image.encodingParameters, "1;4;1300");
    EXPECT_EQ(ctl->liveObjects("IVynStreamingMutableVideoEncodingMode"), 0);
}

TEST_F(StreamingDeviceTest, DefaultParametersComeFromTheFirstPreset)
{
    addEncoder();
    std::string text;
    EXPECT_EQ(input()->streamingGetDefaultEncodingParameters(text), Errors::NoError);
    // Preset 3 is the first one added for the detected 'Hp25', and 5000 is its bitrate.
    EXPECT_EQ(text, "1;3;5000");

    // Unknown detected mode: the first preset of 'hp50'; a text then finds nothing.
    ctl->setDetectedMode(encoder, vynStreamingDisplayModeUnknown);
    EXPECT_EQ(input()->streamingGetDefaultEncodingParameters(text), Errors::NoError);
    EXPECT_EQ(text, "1;1;8500");
    ClipFormat f;
    // The fallback to 'hp50' serves only the default text. Looking up a text needs a detected mode
    // and answers DeviceNoAnswer without one.
    EXPECT_EQ(input()->streamingGetCurrentModeForParameters("1;3;5000", f), Errors::DeviceNoAnswer);
}

TEST_F(StreamingDeviceTest, BitrateRangesByDisplayModeAndPreset)
{
    struct Row {
        uint32_t display;
        const char* text;
        Errors::Error result;
        unsigned current, minimum, maximum;
    };
    // The answers depend on the detected mode and the preset number, not on the encoder's own
    // list: preset 0 is registered nowhere, and preset 2 only for 'hp50', yet both are answered
    // for 'Hp25'. Presets 0 and 1 take their bitrate from the display mode, for example 8500 for
    // 'Hp25' and 10000 for 'Hp50'. For preset 2 it stays 4000, with a minimum of 2000 in 'Hp25'
    // and 1000 in 'pal '. Preset 7 is refused although the encoder has it.
    const Row rows[] = {
        {fcc("Hp25"), "1;0;0", 0, 8500, 2000, 20000}, {fcc("Hi59"), "1;1;0", 0, 8500, 2000, 20000},
        {fcc("Hp50"), "1;0;0", 0, 10000, 2000, 20000}, {fcc("hp60"), "1;1;0", 0, 5500, 2000, 20000},
        {fcc("ntsc"), "1;0;0", 0, 3500, 1000, 20000},  {fcc("palp"), "1;0;0", 0, 4500, 1000, 20000},
        {fcc("Hp25"), "1;2;0", 0, 4000, 2000, 5000},   {fcc("pal "), "1;2;0", 0, 4000, 1000, 5000},
        {fcc("Hp25"), "1;3;0", 0, 5000, 2000, 10000},  {fcc("Hp25"), "1;4;0", 0, 1200, 1000, 1500},
        {fcc("ntsc"), "1;4;0", 0, 1200, 1000, 1500},   {fcc("Hp30"), "1;5;0", 0, 5000, 2000, 8000},
        {fcc("24ps"), "1;6;0", 0, 6000, 2000, 20000},  {fcc("Hp25"), "1;7;0", 12, 0, 0, 0},
        {fcc("Hp25"), "2;0;0", 12, 0, 0, 0},           {fcc("Hp25"), "1;a", 12, 0, 0, 0},
        {fcc("xxxx"), "1;0;0", 12, 0, 0, 0},           {vynStreamingDisplayModeUnknown, "1;0;0", 12, 0, 0, 0},
    };
    addEncoder();
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " in " + std::to_string(r.display));
        ctl->setDetectedMode(encoder, r.display);
        // 77 matches no expected value, so an output that was not written shows up in a row that
        // succeeds.
        unsigned current = 77, minimum = 77, maximum = 77;
        EXPECT_EQ(input()->streamingGetCurrentBitrateInfoForParameters(r.text, current, minimum, maximum), r.result);
        if (r.result == Errors::NoError) {
            EXPECT_EQ(current, r.current);
            EXPECT_EQ(minimum, r.minimum);
            EXPECT_EQ(maximum, r.maximum);
        }
    }
}

TEST_F(StreamingDeviceTest, UnbindingForgetsTheDriverAndItsPresets)
{
    addEncoder();
    device->clear();
    std::vector<StreamingVideoMode> modes;
    // An unbound input answers with success and an empty list; it is not an error to ask.
    EXPECT_EQ(input()->streamingGetVideoModes(modes), Errors::NoError);
    EXPECT_TRUE(modes.empty());
    EXPECT_EQ(input()->enable(h264("1;3;5000", 1920, 1080, 1000, 25000)), Errors::GeneralFailure);
    EXPECT_EQ(input()->startStreams(), Errors::GeneralFailure);
    EXPECT_EQ(device->getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::NotAttached));
    // The driver's input is released by clear itself; the device object is still alive at this
    // point.
    EXPECT_EQ(ctl->liveObjects("IVynStreamingDeviceInput"), 0);
}

TEST(StreamingEncodingTexts, ReaderAndBuilders)
{
    struct Row {
        const char* text;
        bool valid;
        uint32_t version, preset, bitrate;
    };
    // Missing or empty fields are valid and read as 0, so even an empty text passes. Signs, spaces
    // and letters are refused. 4294967295 is the largest 32-bit value; one more must be refused
    // and not wrap round to 0.
    const Row rows[] = {
        {"1;3;5000", true, 1, 3, 5000},   {"", true, 0, 0, 0},          {"1", true, 1, 0, 0},
        {"1;3", true, 1, 3, 0},           {"1;;5000", true, 1, 0, 5000}, {"1;3;5000;", true, 1, 3, 5000},
        {"1;3;5000;;7", true, 1, 3, 5000}, {"1;3;5000;7", false, 0, 0, 0}, {"1;3;x", false, 0, 0, 0},
        {"1;-3;5", false, 0, 0, 0},       {" 1;3;5", false, 0, 0, 0},    {"1;3;4294967295", true, 1, 3, 4294967295u},
        {"1;3;4294967296", false, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // Filled with 9 so that fields absent from the text must be written as 0: "1" has to turn
        // this into 1, 0, 0.
        uint32_t fields[3] = {9, 9, 9};
        ASSERT_EQ(readStreamingEncodingParameters(r.text, fields), r.valid);
        if (r.valid) {
            EXPECT_EQ(fields[0], r.version);
            EXPECT_EQ(fields[1], r.preset);
            EXPECT_EQ(fields[2], r.bitrate);
        }
    }
    // The builders put the version 1 in front and write a bitrate of 0 as a digit, not as an empty
    // field.
    EXPECT_EQ(ImageFormat::createEncodingParameters(3, 5000), "1;3;5000");
    EXPECT_EQ(AudioFormat::createEncodingParameters(128), "1;128");
    EXPECT_EQ(AudioFormat::createEncodingParameters(0), "1;0");
}

TEST(StreamingEncodingTexts, GuessedFieldDominance)
{
    struct Row {
        uint32_t width, height;
        int64_t duration, scale;
        uint32_t dominance;
    };
    // Dominance follows from height and rate. From 25 to 30 frames a second, 1080 and 576 lines
    // give 2, and 480 and 486 lines give 3; 720 lines give 1. At 24 or at 50 and above the answer
    // is 1: 30000/1001 at 720x480 is about 29.97 and gives 3, 60000/1001 at 720x486 is about 59.94
    // and gives 1. A duration of 0 has no rate and also gives 1.
    const Row rows[] = {
        {1920, 1080, 1000, 25000, 2}, {1920, 1080, 1001, 30000, 2}, {1920, 1080, 1000, 30000, 2},
        {1920, 1080, 1000, 24000, 1}, {1920, 1080, 1000, 50000, 1}, {720, 480, 1001, 30000, 3},
        {720, 480, 1001, 24000, 1},   {720, 486, 1001, 60000, 1},   {720, 486, 1000, 25000, 3},
        {720, 576, 1000, 25000, 2},   {720, 576, 1000, 50000, 1},   {720, 576, 1000, 30000, 2},
        {1280, 720, 1000, 25000, 1},  {1920, 1080, 0, 25000, 1},
    };
    for (const Row& r : rows) {
        ClipFormat f;
        f.image.width = r.width;
        f.image.height = r.height;
        f.frameDuration = r.duration;
        f.frameDurationScale = r.scale;
        EXPECT_EQ(f.guessFieldDominance(), r.dominance) << r.width << "x" << r.height << " " << r.scale << "/" << r.duration;
    }
}
