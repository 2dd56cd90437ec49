// No device object holds its lock while it calls a subscriber: subscribers read the object back
// from inside Notify; and reports on one thread meet readers and senders on others.
#include "DevicesTestSupport.h"

#include <thread>

using namespace devicestest;

namespace {

// Reads the object back from inside every notification.
class Reentrant : public Recorder {
public:
    std::function<void()> onEvent;
    HRESULT STDMETHODCALLTYPE Notify(uint32_t e, uint32_t d, uint32_t c, uint32_t p) override
    {
        if (onEvent)
            onEvent();
        return Recorder::Notify(e, d, c, p);
    }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t e) override
    {
        if (onEvent)
            onEvent();
        return Recorder::Notify(e);
    }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t e, int64_t clip) override
    {
        if (onEvent)
            onEvent();
        return Recorder::Notify(e, clip);
    }
};

TEST_F(DeviceRoot, SubscribersMayCallBackIntoEveryDeviceObject)
{
    Connect();
    IVynSwitcherCameraControl* camera = Camera();
    IVynSwitcherQuadrel* deck = Quadrel(0);
    IVynSwitcherSerialPort* port = Port();
    Reentrant cam, rec, clips, serial;
    int reads = 0;
    cam.onEvent = [&] {
        IVynSwitcherCameraControlParameterIterator* it = nullptr;
        ASSERT_EQ(camera->CreateIterator(IID_IVynSwitcherCameraControlParameterIterator, reinterpret_cast<LPVOID*>(&it)),
                  S_OK);
        uint32_t d, c, p, type, count;
        while (it->Next(&d, &c, &p) == S_OK)
            reads += camera->GetParameterInfo(d, c, p, &type, &count) == S_OK;
        it->Release();
        EXPECT_EQ(camera->SetPeriodicFlushInterval(1), S_OK);
    };
    rec.onEvent = [&] {
        uint32_t count = 0;
        IUnknown* it = nullptr;
        EXPECT_EQ(deck->GetClipCount(&count), S_OK);
        ASSERT_EQ(deck->CreateIterator(IID_IVynSwitcherQuadrelClipIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
        it->Release();
        EXPECT_EQ(deck->Play(), S_OK);
        ++reads;
    };
    serial.onEvent = [&] {
        uint32_t f = 0;
        port->GetFunction(&f);
        EXPECT_EQ(port->SetFunction(VynFourCC("spfn")), S_OK);
        ++reads;
    };
    ASSERT_EQ(camera->AddCallback(&cam), S_OK);
    ASSERT_EQ(deck->AddCallback(&rec), S_OK);
    ASSERT_EQ(port->AddCallback(&serial), S_OK);
    FeedAll(sim::BuildDeviceState(DeviceTopology()));
    Feed(Atom("CCst", {{"interval", 9}}));
    Feed(Atom("SPtM", {{"function", 2}}));

    // The old clips tell their subscribers they are gone, and read themselves back meanwhile.
    IVynSwitcherQuadrelClipIterator* it = nullptr;
    ASSERT_EQ(deck->CreateIterator(IID_IVynSwitcherQuadrelClipIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    IVynSwitcherQuadrelClip* clip = nullptr;
    ASSERT_EQ(it->Next(&clip), S_OK);
    it->Release();
    clips.onEvent = [&] {
        bool valid = true;
        EXPECT_EQ(clip->IsValid(&valid), S_OK);
        EXPECT_FALSE(valid);
        ++reads;
    };
    ASSERT_EQ(clip->AddCallback(&clips), S_OK);
    Feed(Atom("RXCC", {{"index", 0}, {"clips", 1}}));
    EXPECT_EQ(clips.Take(), std::vector<std::string>{"ecnC:0"});
    EXPECT_GT(reads, 20);
    EXPECT_EQ(clip->RemoveCallback(&clips), S_OK);
    clip->Release();
    EXPECT_EQ(camera->RemoveCallback(&cam), S_OK);
    EXPECT_EQ(deck->RemoveCallback(&rec), S_OK);
    EXPECT_EQ(port->RemoveCallback(&serial), S_OK);
}

TEST_F(DeviceRoot, ReportsOnOneThreadMeetReadersAndSendersOnOthers)
{
    Connect();
    IVynSwitcherCameraControl* camera = Camera();
    IVynSwitcherQuadrel* deck = Quadrel(0);
    std::atomic<bool> stop{false};
    std::thread reports([&] {
        for (int i = 0; i < 300; ++i) {
            Feed(sim::BuildCameraParameterAtom({1, uint8_t(i % 7), 0, sim::kCameraInt16, {i, -i}, (i & 1) != 0}));
            Feed(Atom("RXCC", {{"index", 0}, {"clips", uint64_t(i % 5)}}));
            Feed(Atom("RXCS", {{"index", 0}, {"clip", uint64_t(i % 4)}}, {{"name", "Clip"}}));
        }
        stop = true;
    });
    std::thread reader([&] {
        while (!stop) {
            IVynSwitcherQuadrelClipIterator* it = nullptr;
            if (deck->CreateIterator(IID_IVynSwitcherQuadrelClipIterator, reinterpret_cast<LPVOID*>(&it)) != S_OK)
                continue;
            IVynSwitcherQuadrelClip* clip = nullptr;
            while (it->Next(&clip) == S_OK) {
                CFStringRef name = nullptr;
                if (clip->GetName(&name) == S_OK)
                    CFRelease(name);
                clip->Release();
            }
            it->Release();
            int16_t v[2];
            uint32_t n = 2;
            camera->GetInt16s(1, 3, 0, &n, v);
        }
    });
    while (!stop) {
        const int16_t v[] = {1};
        EXPECT_EQ(camera->OffsetInt16s(1, 2, 0, 1, v), S_OK);
        deck->Stop();
    }
    reports.join();
    reader.join();
    uint32_t count = 0;
    EXPECT_EQ(deck->GetClipCount(&count), S_OK);
    EXPECT_EQ(count, 299u % 5);
}

} // namespace
