// The capture card's input, output, deck control and device against the simulated card library:
// mode lists, the pixel-format choice, enable and disable sequences from the call log, frame
// memory, format notifications, black frames (checked with ffmpeg), the clock, the deck and the
// device's binding and state. Every test leaves no simulator object alive.
#include "DeviceHandler.h"
#include "DeviceInfo.h"
#include "DriverSimSupport.h"
#include "MediaBuffer.h"
#include "MediaLog.h"
#include "MediaPayloads.h"
#include "OutsideTool.h"
#include "PlexaDevice.h"
#include "PlexaDeviceDeckControl.h"
#include "PlexaDeviceInput.h"
#include "PlexaDeviceOutput.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace MediaLib;

namespace {

// Binding to a char array of exactly five elements accepts only four-character literals plus their
// terminator, so a code with a missing or extra letter fails to compile instead of giving a wrong
// mode.
constexpr uint32_t fcc(const char (&c)[5]) { return MediaLib::fourCC(c); }

const uint32_t kHp25 = fcc("Hp25"), kHi50 = fcc("Hi50"), kHp29 = fcc("Hp29"), kNtsc = fcc("ntsc");

using Sim = testsupport::SimLibrary<CreatePlexaIteratorFunc>;

// The function-local static opens the simulator library on the first call and hands the same
// instance to every later one. Its state therefore carries over from test to test, which is why
// the fixture resets it on both sides of each test.
Sim& sim()
{
    static Sim s = testsupport::openSimLibrary<CreatePlexaIteratorFunc>(IXOR_SIM_CAPTURE_LIB, kPlexaSimControlEntry, kPlexaIteratorEntry);
    return s;
}

// Each test runs against a freshly reset simulator. Card references obtained through card() belong
// to the fixture and are released in TearDown; whatever a test creates itself, such as an input,
// an output, a deck or a queried interface, it must release before it ends, or the live-object
// count at the end fails.
class PlexaDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctl = sim().control;
        ASSERT_NE(ctl, nullptr);
        ctl->reset();
        // Pauses are recorded instead of slept, so a test can check both their number and their
        // length, and the retry paths run without delay.
        setDeviceSleeper([this](int ms) { sleeps.push_back(ms); });
        // The default of 16 GiB is ample for the frames delivered here. Tests that want the
        // allocator to refuse blocks, or the size to be unknown, install their own source after
        // this one.
        setMemorySizeSource([] { return uint64_t(16) << 30; });
        pool = Buffer::createPool();
    }
    void TearDown() override
    {
        // Pending simulator work has to finish first, because a callback still running could use
        // the cards released next or the state that is then reset.
        ctl->waitIdle(5000);
        for (IPlexa* c : cards)
            c->Release();
        cards.clear();
        ctl->reset();
        setDeviceSleeper(nullptr);
        setMemorySizeSource(nullptr);
        // The count is taken last, after the cards are gone and the hooks are removed. The list of
        // interface names only feeds the failure message, so a leak of a type not listed still
        // fails the check.
        EXPECT_EQ(ctl->liveObjects(nullptr), 0) << testsupport::liveReport(ctl, {"IPlexa", "IPlexaInput",
            "IPlexaOutput", "IPlexaEncoderInput", "IPlexaDeckControl", "IPlexaVideoInputFrame",
            "IPlexaMutableVideoFrame", "IPlexaConfiguration", "IPlexaAttributes"});
        EXPECT_EQ(ctl->liveFrames(), 0);
    }

    // A card with a 1080p25, a 3D-capable 1080i50 and an NTSC input mode, in that driver order.
    int addCard(uint32_t interfaces = simCardDefault)
    {
        const int id = ctl->addDevice("Card 1", "Model");
        ctl->setInterfaces(id, interfaces);
        // The interlaced mode is registered first on purpose: the mode list test expects it after
        // both progressive modes, so a list merely copied in driver order would be noticed.
        ctl->addMode(id, 0, kHi50, "1080i50", 1920, 1080, 1000, 25000, plexaUpperFieldFirst, plexaDisplayModeSupports3D);
        ctl->addMode(id, 0, kHp25, "1080p25", 1920, 1080, 1000, 25000, plexaProgressiveFrame, 0);
        ctl->addMode(id, 0, kHp29, "1080p29.97", 1920, 1080, 1001, 30000, plexaProgressiveFrame, 0);
        // This mode gets no setSupport call, so it has no usable pixel format and must be missing
        // from the input's mode list.
        ctl->addMode(id, 0, fcc("none"), "no formats", 640, 480, 1000, 25000, plexaProgressiveFrame, 0);
        // Support is set for 10 bit before 8 bit, while the mode list is expected to name 8 bit
        // first. The order of these calls must not shape the result.
        for (uint32_t m : {kHi50, kHp25, kHp29})
            for (uint32_t pf : {plexaPixelFormat10BitYUV, plexaPixelFormat8BitYUV})
                ctl->setSupport(id, 0, m, pf, 1);
        // The second argument picks the direction: 0 above is input, 1 here is output. The output
        // side gets two modes with one pixel format each and no 3D variant.
        ctl->addMode(id, 1, kHp25, "1080p25", 1920, 1080, 1000, 25000, plexaProgressiveFrame, 0);
        ctl->addMode(id, 1, kNtsc, "NTSC", 720, 486, 1001, 30000, plexaLowerFieldFirst, 0);
        ctl->setSupport(id, 1, kHp25, plexaPixelFormat10BitYUV, 1);
        ctl->setSupport(id, 1, kNtsc, plexaPixelFormat10BitYUV, 1);
        return id;
    }
    // Takes the first card from a new iterator and keeps the reference in cards for TearDown. A
    // test that resets the simulator in a loop fetches and releases its card by hand instead,
    // since a reference kept here would outlive the reset.
    IPlexa* card()
    {
        IPlexaIterator* it = sim().entry();
        IPlexa* c = nullptr;
        EXPECT_EQ(it->Next(&c), S_OK);
        it->Release();
        cards.push_back(c);
        return c;
    }
    // A successful QueryInterface gives the caller a reference of its own. Tests either pass it on
    // to a PlexaDevice wrapper, whose Release then ends it, or release it themselves. A missing
    // interface yields null.
    template <typename T>
    T* query(IUnknown* from, const CFUUIDBytes& iid)
    {
        void* p = nullptr;
        return from->QueryInterface(iid, &p) == S_OK ? static_cast<T*>(p) : nullptr;
    }
    // The new input takes over the queried driver reference, so the test calls only in->Release().
    // The info object stays with the test and is used through the pointer, so it has to live at
    // least as long as the input.
    PlexaDeviceInput* makeInput(IPlexa* c, DeviceInfo* info)
    {
        auto* in = new PlexaDeviceInput(query<IPlexaInput>(c, IID_IPlexaInput), info);
        in->setBufferPool(pool);
        return in;
    }
    // Calls logged from index on whose names start with prefix.
    std::vector<std::string> callsFrom(size_t index, const std::string& prefix = "IPlexaInput::")
    {
        // Tests note callCount() before a step and pass it as index, which limits the result to
        // that step. The prefix is cut off, so "IPlexaInput::StopStreams" comes back as
        // "StopStreams".
        std::vector<std::string> out;
        for (size_t i = index; i < ctl->callCount(); ++i) {
            char name[128] = {};
            int64_t t = 0;
            ctl->callAt(i, name, sizeof name, &t);
            // rfind with position 0 is a starts-with test. QueryInterface is left out so that the
            // expected sequences list only calls that act on the card.
            if (std::string(name).rfind(prefix, 0) == 0 && std::string(name) != prefix + "QueryInterface")
                out.push_back(name + prefix.size());
        }
        return out;
    }

    const SimDriverControl* ctl = nullptr;
    std::vector<int> sleeps;
    // One reference per card() call, in call order; cards.back() is the card fetched last, and
    // output tests use it to reach the driver interface directly.
    std::vector<IPlexa*> cards;
    std::shared_ptr<BufferPool> pool;
};

// The frame rate is scale divided by duration: 25000 / 1000 is 25 and 30000 / 1001 is about 29.97.
// The field values used in these tests are 1 for progressive, 2 for upper field first and 4 for
// progressive segmented frames.
ClipFormat format(uint32_t w, uint32_t h, int64_t duration, int64_t scale, uint32_t field,
                  ImageFormat::Formats type = ImageFormat::YUV10Bit)
{
    ClipFormat f;
    f.image.width = w;
    f.image.height = h;
    f.frameDuration = duration;
    f.frameDurationScale = scale;
    f.image.fieldOrder = field;
    f.image.type = type;
    return f;
}

const ClipFormat p25 = format(1920, 1080, 1000, 25000, 1);
const ClipFormat p2997 = format(1920, 1080, 1001, 30000, 1);

// The defaults, 16 bit at 48000 Hz, are the combination that enable accepts. The failure tests
// change one of the two at a time, to 24 bit or to 44100 Hz, and expect a refusal.
ClipFormat withAudio(ClipFormat f, uint32_t type = AudioFormat::pcm16bit, uint32_t rate = 48000)
{
    f.audio.type = type;
    f.audio.sampleRate = rate;
    f.audio.channels = 2;
    return f;
}

// Stands in for the client of the input. Callbacks may come from a simulator thread, so frames are
// counted atomically and format changes are stored under a lock, while the test thread blocks in
// waitFor.
class RecordingDelegate : public DeviceInputDelegate {
public:
    HRESULT plexaVideoInputFrameArrived(IPlexaVideoInputFrame*, IPlexaAudioInputPacket*) override
    {
        // Only the arrival is counted and no reference to the frame is taken, so the frame's
        // memory can go straight back to the allocator. The tests that expect zero live frames
        // rely on this.
        ++frames;
        return S_OK;
    }
    HRESULT plexaVideoInputFormatChanged(ClipFormat f, bool rgb, bool metadataChanged, bool modeChanged) override
    {
        std::lock_guard<std::mutex> g(lock);
        changes.push_back({f, rgb, metadataChanged, modeChanged});
        // Calls back into the input from within its own notification. An input that held a
        // non-recursive lock across the callback would hang here, so this guards the locking as
        // well as the answer.
        if (input)
            checkModeAnswer = input->checkMode(f);
        cv.notify_all();
        return S_OK;
    }
    HRESULT streamingH264NALPacketArrived(IVynStreamingH264NALPacket*) override { return S_OK; }
    HRESULT streamingH264AudioPacketArrived(IVynStreamingAudioPacket*) override { return S_OK; }
    HRESULT streamingH264VideoInputModeChanged() override { return S_OK; }
    HRESULT plexaVideoPacketArrived(IPlexaEncoderVideoPacket*) override { return S_OK; }
    HRESULT plexaAudioPacketArrived(IPlexaEncoderAudioPacket*) override { return S_OK; }

    struct Change {
        ClipFormat format;
        bool rgb, metadata, mode;
    };
    // n is the total number of changes since the delegate was made, not the number still to come.
    // The predicate handles a change that arrived before the wait as well as spurious wakeups, and
    // after five seconds the result is false, so a lost notification fails the test instead of
    // hanging it.
    bool waitFor(size_t n)
    {
        std::unique_lock<std::mutex> g(lock);
        return cv.wait_for(g, std::chrono::seconds(5), [&] { return changes.size() >= n; });
    }
    std::mutex lock;
    std::condition_variable cv;
    std::vector<Change> changes;
    std::atomic<int> frames{0};
    // Not owned. It stays null unless a test wants checkMode called from inside the notification.
    PlexaDeviceInput* input = nullptr;
    bool checkModeAnswer = false;
};

} // namespace

// ---- input: modes and choice

TEST_F(PlexaDeviceTest, ModeListHasStereoVariantsInDisplayOrderAndSkipsModesWithoutFormats)
{
    addCard();
    DeviceInfo info;
    auto* in = makeInput(card(), &info);
    PlexaVideoMode::List modes;
    ASSERT_EQ(in->plexaGetVideoModes(modes), 0u);
    std::vector<std::string> names;
    for (auto& m : modes)
        names.push_back(m.name);
    // Progressive modes come first, by rising rate, then the interlaced one. The 3D flag on
    // 1080i50 yields a second entry right behind the plain mode, so three usable driver modes
    // become four entries.
    EXPECT_EQ(names, (std::vector<std::string>{"1080p25", "1080p29.97", "1080i50", "1080i50 3D"}));
    for (auto& m : modes)
        EXPECT_EQ(m.pixelFormats, (std::vector<uint32_t>{plexaPixelFormat8BitYUV, plexaPixelFormat10BitYUV})) << m.name;
    EXPECT_EQ(modes.back().format.stereoMode, 1);
    // The card was added without the encoder interface, so the input reports no extra feature; the
    // encoder test below checks the opposite case.
    EXPECT_EQ(in->features(), 0u);
    in->Release();
}

TEST_F(PlexaDeviceTest, PixelFormatChoiceOverImageTypeRgbAndDetection)
{
    // One case of the choice: the wanted image type, whether RGB is asked for, whether the card
    // detects formats, and what the card offers. An expected value of 0 means that no offered
    // format fits.
    struct Row {
        ImageFormat::Formats type;
        bool rgb444, detection;
        std::vector<uint32_t> offered;
        uint32_t expected;
    };
    const std::vector<uint32_t> yuv = {plexaPixelFormat10BitYUV, plexaPixelFormat8BitYUV};
    const std::vector<uint32_t> v210only = {plexaPixelFormat10BitYUV};
    const std::vector<uint32_t> rgb = {plexaPixelFormat10BitRGB, plexaPixelFormat8BitBGRA};
    // The second and third rows differ only in detection: RGB is asked for but only YUV is
    // offered, which fails without detection and falls back to 10 bit YUV with it. An 8 bit YUV
    // request is not widened to 10 bit, and the compressed types match nothing but their own pixel
    // format, even with detection on.
    const Row rows[] = {
        {ImageFormat::BGRA8Bit, false, false, yuv, plexaPixelFormat10BitYUV},
        {ImageFormat::BGRA8Bit, true, false, yuv, 0},
        {ImageFormat::BGRA8Bit, true, true, yuv, plexaPixelFormat10BitYUV},
        {ImageFormat::YUV8Bit, false, false, yuv, plexaPixelFormat8BitYUV},
        {ImageFormat::YUV8Bit, false, false, v210only, 0},
        {ImageFormat::YUV8Bit, false, true, rgb, plexaPixelFormat10BitRGB},
        {ImageFormat::ARGB8Bit, true, false, {plexaPixelFormat8BitBGRA, plexaPixelFormat8BitARGB}, plexaPixelFormat8BitARGB},
        {ImageFormat::H264, false, true, yuv, 0},
        {ImageFormat::HEVC, false, false, yuv, 0},
        {ImageFormat::HEVC, false, false, {plexaPixelFormatH265}, plexaPixelFormatH265},
        {ImageFormat::R10b, true, false, {plexaPixelFormat10BitRGB, plexaPixelFormat10BitRGBX}, plexaPixelFormat10BitRGBX},
        {ImageFormat::PRORES422, false, false, yuv, plexaPixelFormat10BitYUV},
    };
    for (const Row& r : rows) {
        // Every row starts from an empty simulator, so the card is released at the end of the loop
        // body and does not go through card().
        ctl->reset();
        const int id = ctl->addDevice("Card", "Model");
        ctl->addMode(id, 0, kHp25, "1080p25", 1920, 1080, 1000, 25000, plexaProgressiveFrame, 0);
        // The encoder interface is present in all rows, so that the row offering H.265 can find it
        // in the mode list.
        ctl->setInterfaces(id, simCardDefault | simCardEncoderInput);
        for (uint32_t pf : r.offered)
            ctl->setSupport(id, 0, kHp25, pf, 1);
        IPlexaIterator* it = sim().entry();
        IPlexa* c = nullptr;
        it->Next(&c);
        it->Release();
        DeviceInfo info;
        info.features = r.detection ? uint32_t(DeviceInfo::InputFormatDetection) : 0u;
        auto* in = makeInput(c, &info);
        CaptureConfig config;
        config.rgb444 = r.rgb444;
        in->setCaptureConfig(config);
        ClipFormat f = p25;
        f.image.type = r.type;
        PlexaVideoMode::List modes;
        in->plexaGetVideoModes(modes);
        // This has to be a fatal check, because the lines below read modes[0].
        ASSERT_EQ(modes.size(), 1u);
        // Repeats the two-step rule outside the input: first the RGB setting as asked, then, only
        // with detection, the opposite one. For BGRA with RGB on and YUV offered, the first call
        // gives 0 and the second, with RGB off, gives 10 bit YUV.
        EXPECT_EQ(PlexaDeviceInput::getPreferredFormat(modes[0], r.type, r.rgb444)
                      ? PlexaDeviceInput::getPreferredFormat(modes[0], r.type, r.rgb444)
                      : (r.detection ? PlexaDeviceInput::getPreferredFormat(modes[0], r.type, !r.rgb444) : 0),
                  r.expected)
            << r.type;
        // The input must reach the same yes or no through its own configuration and the card's
        // features as the direct calls above.
        EXPECT_EQ(in->supportsFormat(f), r.expected != 0) << r.type << " rgb " << r.rgb444;
        in->Release();
        c->Release();
    }
}

TEST_F(PlexaDeviceTest, EncoderInputFeatureAndHevcProbe)
{
    const int id = addCard(simCardDefault | simCardEncoderInput);
    // H.265 is supported for Hp30, a mode that the card does not list, and for Hp25, the mode
    // whose entry is read below.
    ctl->setSupport(id, 0, fcc("Hp30"), plexaPixelFormatH265, 1);
    ctl->setSupport(id, 0, kHp25, plexaPixelFormatH265, 1);
    DeviceInfo info;
    auto* in = makeInput(card(), &info);
    EXPECT_EQ(in->features(), uint32_t(DeviceInfo::EncoderInput));
    PlexaVideoMode::List modes;
    in->plexaGetVideoModes(modes);
    // modes[0] is 1080p25 by display order, although the driver lists 1080i50 first. The H.265
    // format is placed behind the two YUV formats.
    EXPECT_EQ(modes[0].pixelFormats.back(), plexaPixelFormatH265);
    ClipFormat hevc = p25;
    hevc.image.type = ImageFormat::HEVC;
    EXPECT_TRUE(in->supportsFormat(hevc));
    in->Release();
}

// ---- input: enable and disable

TEST_F(PlexaDeviceTest, EnableAndDisableCallSequences)
{
    addCard();
    DeviceInfo info;
    info.features = DeviceInfo::InputFormatDetection;
    auto* in = makeInput(card(), &info);
    size_t mark = ctl->callCount();
    ASSERT_EQ(in->enable(withAudio(p25)), 0u);
    EXPECT_TRUE(in->isActive());
    // The callback and the allocator have to be in place before the video is enabled, since frames
    // and notifications may come from then on. Audio follows video.
    EXPECT_EQ(callsFrom(mark), (std::vector<std::string>{"SetCallback", "SetVideoInputFrameMemoryAllocator",
                                                         "EnableVideoInput", "EnableAudioInput"}));
    EXPECT_TRUE(sleeps.empty());
    // 1 means already active and leaves the running setup alone: the checkMode calls that follow
    // still see the format with audio.
    EXPECT_EQ(in->enable(p25), 1u) << "already active";
    EXPECT_TRUE(in->checkMode(withAudio(p25)));
    EXPECT_FALSE(in->checkMode(p25)) << "audio differs";

    mark = ctl->callCount();
    in->disable();
    EXPECT_FALSE(in->isActive());
    // Streams stop before video and audio are disabled, and the callback is removed last, so
    // notifications that arrive during shutdown still have a receiver.
    EXPECT_EQ(callsFrom(mark),
              (std::vector<std::string>{"StopStreams", "DisableVideoInput", "DisableAudioInput", "SetCallback"}));
    EXPECT_EQ(sleeps, std::vector<int>{200});

    mark = ctl->callCount();
    sleeps.clear();
    in->disable();
    // A second disable must be harmless: no driver call and no pause.
    EXPECT_TRUE(callsFrom(mark).empty());
    EXPECT_TRUE(sleeps.empty());
    in->Release();
}

TEST_F(PlexaDeviceTest, EnableRetriesAndFailures)
{
    addCard();
    DeviceInfo info;
    auto* in = makeInput(card(), &info);

    // A failed first enable is retried once.
    ctl->failNext("IPlexaInput::EnableVideoInput", 1);
    // failNext makes the given number of coming calls to that method fail, so with 1 the first
    // attempt fails and the retry succeeds.
    size_t mark = ctl->callCount();
    ASSERT_EQ(in->enable(p25), 0u);
    // Only EnableVideoInput is repeated; the callback and the allocator stay installed from the
    // first attempt. This format has no audio, so no audio call follows.
    EXPECT_EQ(callsFrom(mark), (std::vector<std::string>{"SetCallback", "SetVideoInputFrameMemoryAllocator",
                                                         "EnableVideoInput", "EnableVideoInput"}));
    EXPECT_EQ(sleeps, std::vector<int>{200});
    in->disable();

    // Two failures: 11, a second pause, inactive.
    sleeps.clear();
    ctl->failNext("IPlexaInput::EnableVideoInput", 2);
    EXPECT_EQ(in->enable(p25), 11u);
    // One pause follows each failed attempt, including the last one, although no third attempt is
    // made.
    EXPECT_EQ(sleeps, (std::vector<int>{200, 200}));
    EXPECT_FALSE(in->isActive());

    // A failing audio step disables the video again.
    sleeps.clear();
    ctl->failNext("IPlexaInput::EnableAudioInput", 2);
    mark = ctl->callCount();
    EXPECT_EQ(in->enable(withAudio(p25)), 11u);
    // Audio gets the same single retry as video. When it fails for good the video is already
    // running, so it must be switched off again, or the card would stay enabled under an input
    // that reports itself inactive.
    EXPECT_EQ(callsFrom(mark),
              (std::vector<std::string>{"SetCallback", "SetVideoInputFrameMemoryAllocator", "EnableVideoInput",
                                        "EnableAudioInput", "EnableAudioInput", "DisableVideoInput"}));
    EXPECT_FALSE(in->isActive());

    // Unsupported audio: no audio call, video disabled.
    for (auto f : {withAudio(p25, AudioFormat::pcm16bit, 44100), withAudio(p25, AudioFormat::pcm24bit)}) {
        mark = ctl->callCount();
        EXPECT_EQ(in->enable(f), 11u);
        auto calls = callsFrom(mark);
        EXPECT_EQ(calls.back(), "DisableVideoInput");
        // The format is rejected before the driver is asked, and the video enabled just before is
        // undone by the last call.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "EnableAudioInput"), 0);
    }

    // No mode, refused allocator.
    EXPECT_EQ(in->enable(format(1280, 720, 1000, 50000, 1)), 11u);
    // A refused allocator is an error even though the mode is valid. That differs from an unknown
    // memory size, where enable carries on without an allocator.
    ctl->failNext("IPlexaInput::SetVideoInputFrameMemoryAllocator", 1);
    EXPECT_EQ(in->enable(p25), 11u);
    EXPECT_FALSE(in->isActive());
    ClipFormat defaults;
    // Starts as true to show that an inactive input writes false here, even though the call itself
    // answers 11.
    bool differs = true;
    ClipFormat current;
    EXPECT_EQ(in->plexaGetCurrentMode(current, differs), 11u);
    EXPECT_FALSE(differs);
    in->Release();
}

TEST_F(PlexaDeviceTest, AllocatorLimitsFromRateAndMemory)
{
    // The frame limit is five seconds of video and the byte limit is half the memory. AddRef gives
    // the test its reference, which the Release at the end of the test drops.
    auto allocator = [&](const ClipFormat& f, uint64_t memory) {
        setMemorySizeSource([memory] { return memory; });
        auto* a = new PlexaMemoryAllocator(pool, uint32_t(f.frameRateF() * 5.0f), memory / 2);
        a->AddRef();
        return a;
    };
    auto* a25 = allocator(p25, uint64_t(16) << 30);
    EXPECT_EQ(a25->frameLimit(), 125u);
    EXPECT_EQ(a25->byteLimit(), uint64_t(8) << 30);
    auto* a2997 = allocator(p2997, 1000);
    // 29.97 times 5 is about 149.85, and the conversion to an integer cuts it to 149.
    EXPECT_EQ(a2997->frameLimit(), 149u);
    // Granted while below the byte limit even when the block crosses it.
    void* b1 = nullptr;
    void* b2 = nullptr;
    EXPECT_EQ(a2997->AllocateBuffer(400, &b1), S_OK);
    // The byte limit is 1000 / 2 = 500. The first request sees 0 bytes in use and the second sees
    // 400, both below 500, so both are granted and the total reaches 800.
    EXPECT_EQ(a2997->AllocateBuffer(400, &b2), S_OK);
    EXPECT_EQ(a2997->bytesInUse(), 800u);
    // Points to itself so that it is not null beforehand; the refusal must clear it. With 800
    // bytes in use even 16 more are refused.
    void* b3 = &b3;
    EXPECT_EQ(a2997->AllocateBuffer(16, &b3), E_FAIL);
    EXPECT_EQ(b3, nullptr);
    // The byte limit is still exceeded at this point, so getting E_INVALIDARG and not E_FAIL shows
    // that the size is checked before the limits.
    EXPECT_EQ(a2997->AllocateBuffer(0, &b3), E_INVALIDARG);
    // Null and unknown blocks answer 0 and change nothing.
    int unknown = 0;
    EXPECT_EQ(a2997->ReleaseBuffer(nullptr), S_OK);
    EXPECT_EQ(a2997->ReleaseBuffer(&unknown), S_OK);
    EXPECT_EQ(a2997->bytesInUse(), 800u);
    a2997->ReleaseBuffer(b1);
    a2997->ReleaseBuffer(b2);
    EXPECT_EQ(a2997->bytesInUse(), 0u);
    a25->Release();
    a2997->Release();
}

namespace {
// Lines may be logged from simulator threads as well as the test thread, so both the store and the
// search take this lock. The log is shared by several tests, and each one clears it before it
// installs captureLog.
std::mutex gLogLock;
std::vector<std::string> gLog;
void captureLog(const char* line)
{
    std::lock_guard<std::mutex> g(gLogLock);
    gLog.push_back(line);
}
// Looks for the text anywhere in a line, so expectations can leave out parts that change between
// runs, such as the address behind "failed to find allocated memory:".
bool logged(const std::string& text)
{
    std::lock_guard<std::mutex> g(gLogLock);
    for (const auto& l : gLog)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST_F(PlexaDeviceTest, DiagnosticLines)
{
    const int id = addCard();
    {
        std::lock_guard<std::mutex> g(gLogLock);
        gLog.clear();
    }
    setLogger(captureLog);
    DeviceInfo info;
    info.features = DeviceInfo::InputFormatDetection;
    auto* in = makeInput(card(), &info);
    ASSERT_EQ(in->enable(p25), 0u);
    ASSERT_TRUE(ctl->notifyFormat(id, 0, plexaInputDisplayModeChanged | plexaInputColorspaceChanged, kHp25,
                                  plexaDetectedInputYCbCr422 | plexaDetectedInputDualStream3D));
    // The notification is handled on another thread. Without this wait, disable could come first
    // and the line for the event might never be logged.
    ctl->waitIdle(5000);
    in->disable();
    // Nothing is allocated from this one; it exists only to produce the two messages for a null
    // and for an unknown block.
    auto* a = new PlexaMemoryAllocator(pool, 1, 100);
    a->AddRef();
    int unknown = 0;
    a->ReleaseBuffer(nullptr);
    a->ReleaseBuffer(&unknown);
    a->Release();
    // A size of 0 stands for a failed query. The input then logs that and is enabled without its
    // own allocator.
    setMemorySizeSource([] { return uint64_t(0); });
    ASSERT_EQ(in->enable(p25), 0u) << "continues without an allocator";
    in->disable();
    // Capturing ends before the log is joined below, because that loop reads it without the lock.
    setLogger(nullptr);
    std::string all;
    for (const auto& l : gLog)
        all += l + "\n";
    // Prints the whole captured log next to any expectation that fails below, which shows how the
    // real wording differs.
    SCOPED_TRACE(all);
    // The logged flag names start with vyn although the constants in the code start with plexa.
    // The texts are compared literally, so renaming constants must not alter them.
    EXPECT_TRUE(logged("::MediaLib::PlexaDeviceInput::enableImp - EnableVideoInput: Hp25 v210 Flags: "
                       "vynVideoInputEnableFormatDetection Result: 0x0"));
    EXPECT_TRUE(logged("::MediaLib::PlexaDeviceInput::VideoInputFormatChangedImp - event: "
                       "vynVideoInputDisplayModeChanged|vynVideoInputColorspaceChanged format:Hp25 flags: "
                       "vynDetectedVideoInputYCbCr422|vynDetectedVideoInputDualStream3D"));
    EXPECT_TRUE(logged("::MediaLib::PlexaDeviceInput::disableImp - DisableVideoInput"));
    EXPECT_TRUE(logged("::PlexaMemoryAllocator::ReleaseBuffer - PlexaMemoryAllocator::ReleaseBuffer trying to release a null pointer"));
    EXPECT_TRUE(logged("PlexaMemoryAllocator::ReleaseBuffer failed to find allocated memory:"));
    EXPECT_TRUE(logged("EnableVideoInput: failed to query physical memory size."));
    in->Release();
}

TEST_F(PlexaDeviceTest, FramesComeFromTheInstalledAllocatorAndGoBack)
{
    const int id = addCard();
    DeviceInfo info;
    auto* in = makeInput(card(), &info);
    RecordingDelegate d;
    ASSERT_EQ(in->setDelegate(&d), 0u);
    // Memory for two 1080-line v210 frames only: the rest are dropped.
    setMemorySizeSource([] { return uint64_t(2) * 5120 * 1080 * 2 - 2; });
    // A 1080-line v210 frame takes 5120 * 1080 = 5529600 bytes. Half the memory set above is
    // 11059199, one byte less than two frames, so the second request still sees free room and the
    // third finds 11059200 bytes in use and is refused.
    ASSERT_EQ(in->enable(p25), 0u);
    EXPECT_EQ(in->setDelegate(&d), 1u) << "refused while active";
    EXPECT_EQ(in->startStreams(), 0u);
    EXPECT_TRUE(in->isStreaming());
    // The second block crosses the byte limit and is still granted; the third frame is dropped.
    EXPECT_EQ(ctl->deliverFrames(id, 3, 5120, 1080, 5000), 2);
    EXPECT_EQ(d.frames.load(), 2);
    // The delegate kept nothing, so both blocks have returned to the allocator. The next delivery
    // depends on that, because the byte count must have dropped below the limit.
    EXPECT_EQ(ctl->liveFrames(), 0);
    // Every block came back, so the next ones are granted again.
    EXPECT_EQ(ctl->deliverFrames(id, 1, 5120, 1080, 5000), 1);
    EXPECT_EQ(ctl->liveFrames(), 0);
    EXPECT_EQ(in->stopStreams(), 0u);
    EXPECT_FALSE(in->isStreaming());
    // A delegate can be changed only while the input is inactive, so disable has to come before
    // setDelegate(nullptr).
    in->disable();
    in->setDelegate(nullptr);
    in->Release();
}

TEST_F(PlexaDeviceTest, EnableWithoutModeMakesNoDriverCall)
{
    addCard();
    DeviceInfo info;
    auto* in = makeInput(card(), &info);
    // Only the audio part is filled in; size and rate stay at their defaults. Enable must notice
    // this before it touches the driver, so not even SetCallback may appear in the log.
    ClipFormat audio;
    audio = withAudio(audio);
    const size_t mark = ctl->callCount();
    EXPECT_EQ(in->enable(audio), 11u);
    EXPECT_TRUE(callsFrom(mark).empty());
    EXPECT_FALSE(in->isActive());
    in->Release();
}

// ---- input: format tracking

TEST_F(PlexaDeviceTest, FormatNotificationsUpdateOrKeepTheCurrentFormat)
{
    const int id = addCard();
    // addCard has no segmented-frame mode, so this test adds one to check that it is told apart
    // from plain 1080p25, which has the same size and rate.
    ctl->addMode(id, 0, fcc("Hpsf"), "1080PsF25", 1920, 1080, 1000, 25000, plexaProgressiveSegmentedFrame, 0);
    ctl->setSupport(id, 0, fcc("Hpsf"), plexaPixelFormat10BitYUV, 1);
    DeviceInfo info;
    auto* in = makeInput(card(), &info);
    RecordingDelegate d;
    d.input = in;
    in->setDelegate(&d);
    ClipFormat f = p25;
    // Set explicitly so that a colour space lost in the format change would show up.
    f.image.colourspace = ImageFormat::Rec709;
    ASSERT_EQ(in->enable(f), 0u);

    // A known mode: current format follows, colour space kept, RGB detected; checkMode from inside.
    ASSERT_TRUE(ctl->notifyFormat(id, 0, plexaInputDisplayModeChanged, kHi50, plexaDetectedInputRGB444));
    ASSERT_TRUE(d.waitFor(1));
    ClipFormat current;
    bool differs = false;
    EXPECT_EQ(in->plexaGetCurrentMode(current, differs), 0u);
    EXPECT_EQ(current.image.fieldOrder, 2u);
    EXPECT_EQ(current.image.type, ImageFormat::RGB10Bit);
    EXPECT_EQ(current.image.colourspace, ImageFormat::Rec709);
    // The current format is now 1080i50 in RGB while the input was enabled for 1080p25 in YUV, so
    // the call reports a difference.
    EXPECT_TRUE(differs);
    EXPECT_TRUE(d.changes[0].rgb);
    EXPECT_TRUE(d.changes[0].mode);
    EXPECT_FALSE(d.changes[0].metadata);

    // PsF is recognised; only a field-dominance change is not a mode change.
    ASSERT_TRUE(ctl->notifyFormat(id, 0, plexaInputFieldDominanceChanged, fcc("Hpsf"), 0));
    ASSERT_TRUE(d.waitFor(2));
    in->plexaGetCurrentMode(current, differs);
    EXPECT_EQ(current.image.fieldOrder, 4u);
    // This notification carries no RGB flag, so the image type returns to YUV; the RGB state of
    // the previous one does not stick.
    EXPECT_EQ(current.image.type, ImageFormat::YUV10Bit);
    EXPECT_FALSE(d.changes[1].mode);

    // An unknown code leaves it and still reaches the delegate.
    ASSERT_TRUE(ctl->notifyFormat(id, 0, plexaInputDisplayModeChanged, fcc("what"), 0));
    ASSERT_TRUE(d.waitFor(3));
    ClipFormat after;
    in->plexaGetCurrentMode(after, differs);
    EXPECT_EQ(after.image.fieldOrder, 4u);
    // The delegate gets the format that is still current, here the segmented one, and not an empty
    // or half-filled one.
    EXPECT_EQ(d.changes[2].format.image.fieldOrder, 4u);
    in->disable();
    in->setDelegate(nullptr);
    in->Release();
}

TEST_F(PlexaDeviceTest, HdrMetadataChangeReportedOnce)
{
    const int id = addCard();
    DeviceInfo info;
    auto* in = makeInput(card(), &info);
    RecordingDelegate d;
    in->setDelegate(&d);
    ASSERT_EQ(in->enable(p25), 0u);
    ctl->setFrameMetadata(id, plexaFrameMetadataEOTF, 2, 1);
    // The fraction is deliberate: the format holds whole numbers, and 4000.7 must be cut to 4000,
    // not rounded to 4001.
    ctl->setFrameMetadata(id, plexaFrameMetadataMaxCLL, 4000.7, 1);
    ctl->setFrameMetadata(id, plexaFrameMetadataMaxFALL, 400, 1);
    ctl->setFrameMetadata(id, plexaFrameMetadataColorspace, plexaColorspaceRec2020, 1);
    // Three frames carry the same metadata, but only the first differs from the format before it,
    // so exactly one change is reported. Four lines per frame are enough, because only the
    // metadata matters here.
    EXPECT_EQ(ctl->deliverFrames(id, 3, 5120, 4, 5000), 3);
    ASSERT_EQ(d.changes.size(), 1u);
    EXPECT_TRUE(d.changes[0].metadata);
    EXPECT_EQ(d.changes[0].format.image.eotf, 2u);
    EXPECT_EQ(d.changes[0].format.image.maxCLL, 4000);
    EXPECT_EQ(d.changes[0].format.image.maxFALL, 400);
    EXPECT_EQ(d.changes[0].format.image.colourspace, ImageFormat::Rec2020);
    // Back to SDR: one more change, light levels keep their PQ values.
    ctl->setFrameMetadata(id, plexaFrameMetadataEOTF, 0, 1);
    EXPECT_EQ(ctl->deliverFrames(id, 2, 5120, 4, 5000), 2);
    // Only the step to EOTF 0 counts as a change; the second frame repeats it and adds nothing.
    ASSERT_EQ(d.changes.size(), 2u);
    EXPECT_EQ(d.changes[1].format.image.eotf, 0u);
    EXPECT_EQ(d.changes[1].format.image.maxCLL, 4000);
    in->disable();
    in->setDelegate(nullptr);
    in->Release();
}

// ---- input: encoder

TEST_F(PlexaDeviceTest, HevcEnableSetsEncoderItemsAndChecksParameters)
{
    const int id = addCard(simCardDefault | simCardEncoderInput);
    ctl->setSupport(id, 0, kHp25, plexaPixelFormatH265, 1);
    DeviceInfo info;
    auto* in = makeInput(card(), &info);
    ClipFormat hevc = p25;
    hevc.image.type = ImageFormat::HEVC;
    // The refused strings have a wrong first field, a second field that is not a number, an extra
    // fourth field, or nothing at all. Enable answers 11 for each, although the mode and the pixel
    // format would fit.
    for (const char* bad : {"2;0;8000", "1;x;8000", "1;0;8000;5", ""}) {
        hevc.image.encodingParameters = bad;
        EXPECT_EQ(in->enable(hevc), 11u) << bad;
    }
    hevc.image.encodingParameters = "1;0;8000";
    size_t mark = ctl->callCount();
    ASSERT_EQ(in->enable(withAudio(hevc)), 0u);
    int64_t v = 0;
    ASSERT_TRUE(ctl->configInt(id, plexaEncoderConfigH265TargetBitrate, &v));
    // The third field is in kilobits per second and the driver takes bits, so 8000 becomes
    // 8000000.
    EXPECT_EQ(v, 8000000);
    ASSERT_TRUE(ctl->configInt(id, plexaEncoderConfigPreferredBitDepth, &v));
    EXPECT_EQ(v, 10);
    // With H.265 the calls go to the encoder interface. The list holds no allocator call, since
    // the frame memory allocator is installed only on the plain input.
    EXPECT_EQ(callsFrom(mark, "IPlexaEncoderInput::"),
              (std::vector<std::string>{"SetCallback", "EnableVideoInput", "EnableAudioInput"}));
    mark = ctl->callCount();
    in->disable();
    EXPECT_EQ(callsFrom(mark, "IPlexaEncoderInput::"),
              (std::vector<std::string>{"StopStreams", "DisableVideoInput", "DisableAudioInput", "SetCallback"}));
    in->Release();
}

TEST_F(PlexaDeviceTest, CodecDescriptorNarrowsEsdsSafely)
{
    const int id = addCard(simCardDefault | simCardEncoderInput);
    DeviceInfo info;
    auto* in = makeInput(card(), &info);
    // Each byte holds its own index, so the first byte of the result tells where the copy began.
    std::vector<uint8_t> esds(40);
    for (size_t i = 0; i < esds.size(); ++i)
        esds[i] = uint8_t(i);
    struct Row {
        // copied is how many bytes the simulator fills in and reported is the size it claims.
        // Keeping them apart allows a claim that does not match the data.
        uint32_t copied, reported;
        uint32_t expected;
    };
    // An accepted block loses its first 8 bytes: 40 leaves 32, and 8 leaves an empty but present
    // result. Sizes of 7 and 3 are too short for that, and subtracting 8 from them unsigned would
    // wrap to a huge length. 2049 and 0xFFFFFFFF are refused as too large. Each refusal answers 8.
    const Row rows[] = {{40, 40, 0}, {8, 8, 0}, {7, 7, 8}, {0x30, 2049, 8}, {40, 0xFFFFFFFF, 8}, {40, 3, 8}};
    for (const Row& r : rows) {
        ctl->setEsds(id, esds.data(), std::min<uint32_t>(r.copied, 40), r.reported);
        GenericCodecDescriptor d;
        EXPECT_EQ(in->getCodecDescriptor(d), r.expected) << r.reported;
        if (r.expected == 0) {
            EXPECT_EQ(d.kind, 1u);
            ASSERT_TRUE(d.data);
            EXPECT_EQ(d.data->size, r.reported - 8);
            if (d.data->size) {
                EXPECT_EQ(d.data->data[0], 8);
            }
        } else {
            // On refusal the descriptor must stay as constructed, so that a caller never sees a
            // kind without data.
            EXPECT_EQ(d.kind, 0u);
            EXPECT_FALSE(d.data);
        }
    }
    // A failing driver call answers 11, which keeps it apart from the 8 for a size that makes no
    // sense.
    ctl->failNext("IPlexaEncoderConfiguration::GetBytes", 1);
    GenericCodecDescriptor d;
    EXPECT_EQ(in->getCodecDescriptor(d), 11u);
    in->Release();

    // A card without encoder input answers 1.
    ctl->reset();
    addCard();
    auto* plain = makeInput(card(), &info);
    EXPECT_EQ(plain->getCodecDescriptor(d), 1u);
    plain->Release();
}

// The parser is a free function and touches no card, so this test runs without the fixture. An
// empty second field and a single trailing semicolon are accepted; a missing third field, a
// further value, a minus sign and a number beyond 64 bits are not.
TEST(PlexaEncoderParameters, ReaderTable)
{
    struct Row {
        const char* text;
        bool ok;
        uint64_t kbits;
    } rows[] = {
        {"1;0;8000", true, 8000}, {"1;;8000", true, 8000}, {"1;0;8000;", true, 8000}, {"2;0;8000", false, 0},
        {"1;x;8000", false, 0},   {"1;0;8000;1", false, 0}, {"1;0", false, 0},         {"", false, 0},
        {"1;0;-5", false, 0},     {"1;0;99999999999999999999", false, 0},
    };
    for (const Row& r : rows) {
        // The result is compared only when parsing succeeds; its value after a failure is not part
        // of what is tested.
        uint64_t k = 0;
        EXPECT_EQ(parseEncoderBitrate(r.text, k), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(k, r.kbits) << r.text;
        }
    }
}

// ---- output

TEST_F(PlexaDeviceTest, BlackFramesDecodeToStudioBlack)
{
    addCard();
    auto* output = query<IPlexaOutput>(card(), IID_IPlexaOutput);
    ASSERT_NE(output, nullptr);
    QTemporaryDir dir;
    for (long width : {720L, 1920L, 3840L}) {
        // Black is the same on every line, so four lines are enough and keep the files small.
        const long height = 4;
        auto* g = PlexaVideoFrameGenerator::create(output, plexaPixelFormat10BitYUV, width, height, false,
                                                   BlackFrameGenerator);
        ASSERT_NE(g, nullptr);
        const long rowBytes = g->GetRowBytes();
        // A v210 row is made of 128-byte groups of 48 pixels, rounded up. Width 720 needs 15
        // groups or 1920 bytes, and 1920 needs 40 groups or 5120 bytes.
        EXPECT_EQ(rowBytes, ((width + 47) / 48) * 128);
        void* bytes = nullptr;
        ASSERT_EQ(g->GetBytes(&bytes), S_OK);
        const QString in = dir.filePath(QString("black%1.v210").arg(width));
        const QString out = dir.filePath(QString("black%1.yuv").arg(width));
        {
            // The stream is closed at the end of this block, so the data is on disk before ffmpeg
            // opens the file.
            std::ofstream f(in.toStdString(), std::ios::binary);
            f.write(static_cast<const char*>(bytes), rowBytes * height);
        }
        IPlexaVideoFrame* right = &*g;
        // The frame was created without stereo, so there is no right-eye picture, and the answer
        // is S_FALSE and not an error.
        EXPECT_EQ(g->GetFrameForRightEye(&right), S_FALSE);
        g->Release();
        // ffmpeg 5.1's rawvideo demuxer sizes v210 packets wrongly; its v210 demuxer reads whole frames.
        const outsidetool::Result ffmpeg =
            outsidetool::run("ffmpeg",
                             {"-v", "error", "-y", "-f", "v210", "-s", QString("%1x%2").arg(width).arg(height), "-i",
                              in, "-f", "rawvideo", "-pix_fmt", "yuv422p10le", out},
                             outsidetool::within(30000));
        ASSERT_TRUE(ffmpeg) << ffmpeg.why;
        std::ifstream f(out.toStdString(), std::ios::binary);
        // In 4:2:2 each pixel has one luma sample and, on average, one chroma sample, which gives
        // width * height * 2 values of 16 bits.
        std::vector<uint16_t> samples(size_t(width * height * 2));
        f.read(reinterpret_cast<char*>(samples.data()), samples.size() * 2);
        ASSERT_EQ(size_t(f.gcount()), samples.size() * 2);
        const size_t luma = size_t(width * height);
        // The output is planar, with all luma first and both chroma planes behind it. In 10 bit
        // video range black is 64 and neutral chroma is 512.
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(samples[i], i < luma ? 64 : 512) << "width " << width << " sample " << i;
    }
    // BGRA black is all zero; other formats make no frame.
    auto* g = PlexaVideoFrameGenerator::create(output, plexaPixelFormat8BitBGRA, 16, 3, true, BlackFrameGenerator);
    ASSERT_NE(g, nullptr);
    IPlexaVideoFrame* right = nullptr;
    // With stereo on, the right eye is a separate frame with its own reference, which is released
    // below before the main frame.
    ASSERT_EQ(g->GetFrameForRightEye(&right), S_OK);
    for (IPlexaVideoFrame* f : {static_cast<IPlexaVideoFrame*>(g), right}) {
        void* bytes = nullptr;
        f->GetBytes(&bytes);
        const auto* b = static_cast<const uint8_t*>(bytes);
        // 16 pixels of 4 bytes over 3 lines, 192 bytes in all. Alpha is zero as well, since the
        // whole buffer is checked.
        EXPECT_TRUE(std::all_of(b, b + 16 * 4 * 3, [](uint8_t v) { return v == 0; }));
    }
    right->Release();
    g->Release();
    EXPECT_EQ(PlexaVideoFrameGenerator::create(output, plexaPixelFormat8BitYUV, 16, 3, false, BlackFrameGenerator),
              nullptr);
    output->Release();
}

TEST_F(PlexaDeviceTest, OutputEnableClockAndCallbacks)
{
    const int id = addCard();
    auto* out = new PlexaDeviceOutput(query<IPlexaOutput>(card(), IID_IPlexaOutput));
    PlexaVideoMode::List modes;
    ASSERT_EQ(out->plexaGetVideoModes(modes), 0u);
    EXPECT_EQ(modes.size(), 2u);
    EXPECT_TRUE(out->isDuplexInactive()) << "no 'dupx' attribute";
    // Audio that the card cannot take fails the whole enable. The mark is set after this call, so
    // its driver calls do not mix with those of the good one.
    EXPECT_EQ(out->enable(withAudio(p25, AudioFormat::pcm16bit, 44100)), 11u);
    size_t mark = ctl->callCount();
    ASSERT_EQ(out->enable(withAudio(p25)), 0u);
    // The completion callback goes in before the video is enabled, so that no completed frame can
    // be missed.
    EXPECT_EQ(callsFrom(mark, "IPlexaOutput::"),
              (std::vector<std::string>{"SetScheduledFrameCompletionCallback", "EnableVideoOutput",
                                        "EnableAudioOutput"}));
    EXPECT_EQ(out->enable(p25), 1u);
    EXPECT_EQ(out->setDelegate(nullptr), 1u) << "refused while active";
    EXPECT_TRUE(out->checkMode(withAudio(p25)));
    EXPECT_FALSE(out->checkMode(p25));
    mark = ctl->callCount();
    EXPECT_EQ(out->outputBlackFrame(), 0u);
    EXPECT_EQ(callsFrom(mark, "IPlexaOutput::"), (std::vector<std::string>{"CreateVideoFrame", "DisplayVideoFrameSync"}));
    EXPECT_EQ(ctl->liveFrames(), 0) << "the black frame was released";

    // Showing a frame now is retried once after 60 ms.
    IPlexaMutableVideoFrame* frame = nullptr;
    // A second, direct interface to the same card, needed only to create test frames. It has its
    // own reference and is released below.
    auto* driverOut = query<IPlexaOutput>(cards.back(), IID_IPlexaOutput);
    ASSERT_EQ(driverOut->CreateVideoFrame(16, 2, 64, plexaPixelFormat8BitBGRA, 0, &frame), S_OK);
    sleeps.clear();
    ctl->failNext("IPlexaOutput::DisplayVideoFrameSync", 1);
    EXPECT_EQ(out->plexaDisplayVideoFrameSync(frame), S_OK);
    EXPECT_EQ(sleeps, std::vector<int>{60});
    // Both attempts fail this time, and the driver's own result is passed on to the caller.
    ctl->failNext("IPlexaOutput::DisplayVideoFrameSync", 2);
    EXPECT_EQ(out->plexaDisplayVideoFrameSync(frame), E_FAIL);

    // Scheduled frames come back through the completion callback to the delegate.
    struct Completions : DeviceOutputDelegate {
        HRESULT plexaScheduledFrameCompleted(IPlexaVideoFrame*, unsigned r) override
        {
            results.push_back(r);
            return S_OK;
        }
        HRESULT plexaScheduledPlaybackHasStopped() override { return S_OK; }
        HRESULT plexaRenderAudioSamples(bool) override { return S_OK; }
        std::vector<unsigned> results;
    };
    // No delegate is set in this first round, so the completion must also work without one. The
    // second round below repeats it with a delegate and checks the result that arrives.
    EXPECT_EQ(out->plexaScheduleVideoFrame(frame, 0, 1000, 25000), S_OK);
    unsigned buffered = 0;
    EXPECT_EQ(out->plexaGetBufferedVideoFrameCount(&buffered), S_OK);
    EXPECT_EQ(buffered, 1u);
    // The test gives up its reference while the frame is still scheduled; completeFrames must
    // still find it in the queue.
    frame->Release();
    driverOut->Release();
    EXPECT_EQ(ctl->completeFrames(id, 3), 1);
    ctl->waitIdle(5000);

    auto clock = out->getClock();
    ctl->setClockMode(0, 0, 0);
    // Ten frames of 1000 units at a scale of 25000 put the playback time at 10000, which the clock
    // must report once playback has started.
    ctl->advanceFrames(10);
    out->plexaStartScheduledPlayback(0, 25000, 1.0);
    int64_t t = 0;
    bool running = false;
    ASSERT_EQ(clock->getPlaybackTime(25000, t, running), 0u);
    EXPECT_EQ(t, 10000);
    EXPECT_TRUE(running);

    mark = ctl->callCount();
    out->disable();
    // Playback stops before audio and video are disabled, and the callback is removed last, so
    // frames flushed on the way out can still be reported.
    EXPECT_EQ(callsFrom(mark, "IPlexaOutput::"),
              (std::vector<std::string>{"StopScheduledPlayback", "DisableAudioOutput", "DisableVideoOutput",
                                        "SetScheduledFrameCompletionCallback"}));
    EXPECT_FALSE(ctl->outputRunning(id));
    Completions completions;
    EXPECT_EQ(out->setDelegate(&completions), 0u);
    ASSERT_EQ(out->enable(p25), 0u);
    IPlexaMutableVideoFrame* again = nullptr;
    auto* driverOut2 = query<IPlexaOutput>(cards.back(), IID_IPlexaOutput);
    driverOut2->CreateVideoFrame(16, 2, 64, plexaPixelFormat8BitBGRA, 0, &again);
    out->plexaScheduleVideoFrame(again, 0, 1000, 25000);
    again->Release();
    driverOut2->Release();
    EXPECT_EQ(ctl->completeFrames(id, 2), 1);
    ctl->waitIdle(5000);
    // The 2 given to completeFrames must reach the delegate unchanged.
    EXPECT_EQ(completions.results, std::vector<unsigned>{2});
    out->disable();
    out->setDelegate(nullptr);
    out->Release();
    // The clock outlives the output and answers 11 once the card is gone.
    ASSERT_EQ(clock->getPlaybackTime(25000, t, running), 0u);
    ctl->removeDevice(id);
    ctl->waitIdle(5000);
    // A sentinel, so that a failing call that still wrote a time would be noticed.
    t = -1;
    EXPECT_EQ(clock->getPlaybackTime(25000, t, running), 11u);
    EXPECT_EQ(t, -1) << "nothing written on failure";
    clock.reset();
}

TEST_F(PlexaDeviceTest, StereoOutputModeAndHdrCapabilities)
{
    const int id = addCard();
    // Added to the two output modes of addCard, this one counts twice because of its 3D flag,
    // which makes four entries.
    ctl->addMode(id, 1, kHi50, "1080i50", 1920, 1080, 1000, 25000, plexaUpperFieldFirst, plexaDisplayModeSupports3D);
    ctl->setSupport(id, 1, kHi50, plexaPixelFormat10BitYUV, 1);
    ctl->setIntAttribute(id, fcc("sudr"), 0x20000000);
    ctl->setFlagAttribute(id, fcc("cmet"), 1);
    ctl->setIntAttribute(id, plexaAttributeDuplex, plexaDuplexFull);
    {
        std::lock_guard<std::mutex> g(gLogLock);
        gLog.clear();
    }
    setLogger(captureLog);
    auto* out = new PlexaDeviceOutput(query<IPlexaOutput>(card(), IID_IPlexaOutput));
    EXPECT_FALSE(out->isDuplexInactive());
    PlexaVideoMode::List modes;
    out->plexaGetVideoModes(modes);
    ASSERT_EQ(modes.size(), 4u);
    EXPECT_EQ(modes.back().name, "1080i50 3D");
    // The attributes belong to the card and not to a mode, so each entry must carry both flags,
    // the 3D one included.
    for (auto& m : modes)
        EXPECT_EQ(m.format.image.flags, uint32_t(ImageFormat::ModePQ | ImageFormat::ModeRec2020)) << m.name;
    ClipFormat stereo = format(1920, 1080, 1000, 25000, 2);
    // Field order 2 with stereo on selects the 3D entry; the log check at the end confirms that
    // the dual stream flag reached the driver call.
    stereo.stereoMode = 1;
    ASSERT_EQ(out->enable(stereo), 0u);
    out->disable();
    out->Release();
    setLogger(nullptr);
    EXPECT_TRUE(logged("::MediaLib::PlexaDeviceOutput::enable - EnableVideoOutput: Hi50 Flags: "
                       "vynVideoOutputDualStream3D Result: 0x0"));
    EXPECT_TRUE(logged("::MediaLib::PlexaDeviceOutput::disable - DisableVideoOutput"));
}

// ---- deck

namespace {
// All four callbacks go through note, which stores them with a kind number: 0 for timecode, 1 for
// state, 2 for event and 3 for status. One comparison then checks which callback came and with
// which values.
class DeckDelegate : public DeckControlDelegate {
public:
    HRESULT callbackTimecodeUpdate(unsigned tc) override { return note(0, tc, 0); }
    HRESULT callbackVTRControlStateChanged(unsigned s, unsigned e) override { return note(1, s, e); }
    HRESULT callbackDeckControlEventReceived(unsigned ev, unsigned e) override { return note(2, ev, e); }
    HRESULT callbackDeckControlStatusChanged(unsigned f, unsigned m) override { return note(3, f, m); }
    HRESULT note(int kind, unsigned a, unsigned b)
    {
        std::lock_guard<std::mutex> g(lock);
        seen.push_back({kind, a, b});
        return 7;
    }
    struct E {
        int kind;
        unsigned a, b;
        bool operator==(const E& o) const { return kind == o.kind && a == o.a && b == o.b; }
    };
    std::mutex lock;
    std::vector<E> seen;
};
} // namespace

TEST_F(PlexaDeviceTest, DeckPassesThroughAndCallbackLivesBetweenOpenAndClose)
{
    const int id = addCard(simCardDefault | simCardDeckControl);
    auto* deck = new PlexaDeviceDeckControl(query<IPlexaDeckControl>(card(), IID_IPlexaDeckControl));
    // An arbitrary deck error that each command has to hand back through its pointer, next to the
    // result of the call itself.
    ctl->setDeckError(id, 0x7A);
    using Cmd = std::function<HRESULT(unsigned*)>;
    // Each name must match the driver method exactly, because the loop builds the failNext key
    // from it. Every command is run once with success and once with a forced failure.
    const std::pair<const char*, Cmd> commands[] = {
        {"Play", [&](unsigned* e) { return deck->Play(e); }},
        {"Stop", [&](unsigned* e) { return deck->Stop(e); }},
        {"Eject", [&](unsigned* e) { return deck->Eject(e); }},
        {"GoToTimecode", [&](unsigned* e) { return deck->GoToTimecode(0x01020304, e); }},
        {"Rewind", [&](unsigned* e) { return deck->Rewind(true, e); }},
        {"Jog", [&](unsigned* e) { return deck->Jog(0.5, e); }},
        {"StartCapture", [&](unsigned* e) { return deck->StartCapture(true, 1, 2, e); }},
    };
    for (const auto& c : commands) {
        unsigned error = 0;
        EXPECT_EQ(c.second(&error), S_OK) << c.first;
        EXPECT_EQ(error, 0x7Au) << c.first;
        ctl->failNext((std::string("IPlexaDeckControl::") + c.first).c_str(), 1);
        EXPECT_EQ(c.second(&error), E_FAIL) << c.first;
    }
    EXPECT_FALSE(ctl->deckNotify(id, simDeckTimecode, 1, 0)) << "no callback before Open";
    unsigned error = 0;
    ASSERT_EQ(deck->Open(25000, 1000, false, &error), S_OK);
    // Without delegate the notification answers 0xFFFFFFFF.
    EXPECT_EQ(static_cast<IPlexaDeckControlStatusCallback*>(deck)->TimecodeUpdate(5), HRESULT(0xFFFFFFFF));
    DeckDelegate d;
    deck->setDelegate(&d);
    ASSERT_TRUE(ctl->deckNotify(id, simDeckVTRState, 3, 4));
    ctl->waitIdle(5000);
    // Kind 1 with the values 3 and 4 shows that the state notification arrived once, through the
    // right callback and with its arguments in order.
    EXPECT_EQ(d.seen, (std::vector<DeckDelegate::E>{{1, 3, 4}}));
    ctl->failNext("IPlexaDeckControl::Close", 1);
    EXPECT_EQ(deck->Close(false), E_FAIL);
    // Removing the callback must not depend on the driver's answer, or the deck could still call
    // an object that is about to be released.
    EXPECT_FALSE(ctl->deckNotify(id, simDeckStatus, 1, 1)) << "callback removed although Close failed";
    deck->setDelegate(nullptr);
    deck->Release();
}

// The handler over the simulated deck: its state, its running timecode and a refused capture.
TEST_F(PlexaDeviceTest, DeckTransportThroughTheHandler)
{
    // Stops here with a simulator older than version 6, before the deck state and timecode
    // controls are used.
    ASSERT_GE(ctl->version, 6u);
    const int id = addCard(simCardDefault | simCardDeckControl);
    ctl->setFlagAttribute(id, plexaAttributeHasSerialPort, 1);
    ctl->setDeckError(id, fcc("noer"));
    auto device = std::make_shared<PlexaDevice>();
    ASSERT_EQ(device->setDevice(card()), 0u);
    {
        // The handler lives in this inner block, so it is gone before the device is released.
        DeviceHandler h(device);
        EXPECT_EQ(h.getDeckMode(), fcc("vtrc"));
        EXPECT_TRUE(h.isDeckConnected(0));
        EXPECT_FALSE(h.isDeckControllable()) << "flags 1: connected, not remote";
        ctl->setDeckState(id, fcc("vtrc"), 3);
        // Flag value 3 adds the remote bit to the connected bit, and only then does the deck count
        // as controllable.
        EXPECT_TRUE(h.isDeckControllable());
        ASSERT_TRUE(h.openConnectionToDeck(Vyn::Util::tcf25));
        ctl->setClockMode(0, 1000, 25000);
        ctl->setDeckTimecode(id, 0x10000000, 1);
        // The timecode has one decimal digit per four bits, so it starts at 10:00:00:00. Thirty
        // frames at 25 per second are one second and five frames, hence 10:00:01:05.
        ctl->advanceFrames(30);
        Vyn::Util::CTimeCode t;
        ASSERT_EQ(h.getDeckTimeCode(t), Errors::NoError);
        EXPECT_EQ(t.ToString(), "10:00:01:05");
        ctl->setDeckTimecode(id, 0x1000001A, 0); // a frame nibble above 9
        EXPECT_EQ(h.getDeckTimeCode(t), Errors::TimecodeControl);
        // Timecode updates from the deck thread reach the handler's signal.
        std::atomic<int> updates{0};
        // Only a correctly decoded timecode adds 1, so the count checks the value as well as the
        // arrival. It is atomic because the signal is raised from the deck's thread.
        h.deckTimecode.connect([&](Vyn::Util::CTimeCode tc) { updates += tc.ToString() == "10:00:00:02"; });
        ASSERT_TRUE(ctl->deckNotify(id, simDeckTimecode, 0x10000002, 0));
        ASSERT_TRUE(ctl->waitIdle(5000));
        EXPECT_EQ(updates, 1);
        // Not under VTR control: nothing reaches the deck.
        ctl->setDeckState(id, fcc("ntop"), 0);
        // The count is taken beforehand and compared afterwards, which proves that the refused
        // capture never reached the driver.
        const size_t starts = ctl->callsNamed("IPlexaDeckControl::StartCapture");
        CaptureParameters p;
        p.inPoint = Vyn::Util::CTimeCode::FromNumbers(Vyn::Util::tcf25, 10, 0, 0, 0);
        // One second after the in point, so the range itself is valid and the refusal is due to
        // the deck's state.
        p.outPoint = Vyn::Util::CTimeCode::FromNumbers(Vyn::Util::tcf25, 10, 0, 1, 0);
        EXPECT_EQ(h.startCapture(p, nullptr, false, false), Errors::GeneralFailure);
        EXPECT_EQ(ctl->callsNamed("IPlexaDeckControl::StartCapture"), starts);
        EXPECT_FALSE(h.isDeckConnected(0));
        EXPECT_TRUE(h.closeConnectionToDeck(false));
    }
    device->release();
}

// ---- device

TEST_F(PlexaDeviceTest, DeviceBindingFeaturesAndRebinding)
{
    const int id = addCard(simCardDefault | simCardDeckControl);
    ctl->setFlagAttribute(id, plexaAttributeInputFormatDetection, 1);
    ctl->setFlagAttribute(id, plexaAttributeHasSerialPort, 1);
    // Wider than 32 bits on purpose: the device info keeps the low half, 0x34567890.
    ctl->setIntAttribute(id, plexaAttributePersistentID, 0x1234567890LL);
    // The flag is set to 0 and the 3D configuration feature is still expected below, so what
    // counts is that the card knows the setting and not its value.
    ctl->setConfigFlag(id, plexaConfig3DDualStream, 0);
    IPlexa* c = card();
    PlexaDevice device;
    EXPECT_EQ(device.getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::NotAttached));
    EXPECT_EQ(device.setDevice(nullptr), 1u);
    ASSERT_EQ(device.setDevice(c), 0u);
    EXPECT_EQ(device.getDeviceInfo().name, "Card 1");
    EXPECT_EQ(device.getDeviceInfo().persistentId, 0x34567890u);
    EXPECT_EQ(device.getDeviceInfo().features,
              uint32_t(DeviceInfo::Capture | DeviceInfo::Playback | DeviceInfo::DeckControl
                       | DeviceInfo::InputFormatDetection | DeviceInfo::Config3dds));
    DeviceInput* in = device.getInput();
    DeviceOutput* out = device.getOutput();
    DeckControl* deck = device.getDeckControl();
    ASSERT_TRUE(in && out && deck);
    // Binding again, even to the same card, replaces the input, output and deck. The pointers
    // fetched above are no longer valid after this line.
    ASSERT_EQ(device.setDevice(c), 0u);
    EXPECT_NE(device.getInput(), nullptr);
    // New objects (the old ones were released; compare by the driver objects alive).
    EXPECT_EQ(ctl->liveObjects("IPlexaInput"), 1);
    EXPECT_EQ(ctl->liveObjects("IPlexaDeckControl"), 1);
    EXPECT_TRUE(device.isSameDevice(c));

    // Enabling the input while the output runs disables the output first.
    ASSERT_EQ(device.enable(p25, true), 0u);
    // The second argument of enable chooses the direction: true is the output, false the input. An
    // active direction makes the state InUseHere.
    EXPECT_EQ(device.getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::InUseHere));
    size_t mark = ctl->callCount();
    ASSERT_EQ(device.enable(p25, false), 0u);
    EXPECT_FALSE(device.getOutput()->isActive());
    EXPECT_TRUE(device.getInput()->isActive());
    auto outCalls = callsFrom(mark, "IPlexaOutput::");
    ASSERT_FALSE(outCalls.empty());
    // Only the first output call is checked: it has to be the start of the output's shutdown.
    EXPECT_EQ(outCalls.front(), "StopScheduledPlayback");
    EXPECT_TRUE(device.checkMode(p25, false));
    EXPECT_FALSE(device.checkMode(p25, true));

    // Disconnected: enable 1, state 3, the old driver object still recognised.
    device.setDisconnected();
    EXPECT_FALSE(device.isActive());
    EXPECT_EQ(device.enable(p25, false), 1u);
    EXPECT_EQ(device.getState(DeviceInfo::NoFeatures), uint32_t(DeviceInfo::NotAttached));
    // The device still remembers its card after the disconnect, so a later event for the same
    // driver object can be matched to it.
    EXPECT_TRUE(device.isSameDevice(c));
    device.release();
}

TEST_F(PlexaDeviceTest, DeviceStateOverDuplexAndBusy)
{
    struct Row {
        const char* name;
        int64_t duplex; // 0: none
        int64_t busy;   // -1: none
        DeviceInfo::DeviceFeatures wanted;
        uint32_t expected;
    };
    // The busy value is a bit set, 1 for capture and 2 for playback. Full duplex looks only at the
    // wanted direction, while with half duplex a busy playback also blocks capture. An expected 0
    // is free, 2 is busy and 3 is not attached, which is also the answer for a feature that the
    // card lacks.
    const Row rows[] = {
        {"inactive duplex", plexaDuplexInactive, -1, DeviceInfo::Capture, 2},
        {"full duplex, capture busy, want capture", plexaDuplexFull, 1, DeviceInfo::Capture, 2},
        {"full duplex, capture busy, want playback", plexaDuplexFull, 1, DeviceInfo::Playback, 0},
        {"full duplex, both busy", plexaDuplexFull, 3, DeviceInfo::Playback, 2},
        {"half duplex, playback busy", fcc("dxha"), 2, DeviceInfo::Capture, 2},
        {"no duplex, idle", 0, 0, DeviceInfo::Capture, 0},
        {"no busy value", plexaDuplexFull, -1, DeviceInfo::Capture, 0},
        {"missing feature", plexaDuplexFull, 0, DeviceInfo::DeckControl, 3},
    };
    for (const Row& r : rows) {
        ctl->reset();
        const int id = addCard();
        // With 0 the attribute is not set at all, which differs from a card that reports an
        // inactive duplex mode.
        if (r.duplex)
            ctl->setIntAttribute(id, plexaAttributeDuplex, r.duplex);
        if (r.busy >= 0)
            ctl->setStatusInt(id, plexaStatusBusy, r.busy);
        IPlexaIterator* it = sim().entry();
        IPlexa* c = nullptr;
        it->Next(&c);
        it->Release();
        {
            // Declared in an inner block so that the device lets go of the card before the last
            // reference is released and the next row resets the simulator.
            PlexaDevice device;
            device.setDevice(c);
            EXPECT_EQ(device.getState(r.wanted), r.expected) << r.name;
        }
        c->Release();
    }
}

TEST_F(PlexaDeviceTest, InputOnlyCard)
{
    // Without an output interface the device must offer capture only, answer 1 to enabling
    // playback and deny that any output mode is active, instead of using an output that was never
    // created.
    addCard(simCardAttributes | simCardInput);
    PlexaDevice device;
    device.setDevice(card());
    EXPECT_EQ(device.getDeviceInfo().features, uint32_t(DeviceInfo::Capture));
    EXPECT_EQ(device.enable(p25, true), 1u);
    EXPECT_FALSE(device.checkMode(p25, true));
}
