// Message 12 on the capture node: the last captured frame is saved as TGA stills, one per picture
// stream with the first free number; ImageMagick reads each as 32-bit at the frame's size and
// matches ffmpeg's BGRA conversion of the card's bytes.
#include "CardFakes.h"
#include "GrabTestSupport.h"
#include "MediaMetaData.h"
#include "MediaThreads.h"
#include "MediaTimeLine.h"
#include "NodeTestSupport.h"
#include "PlexaDeviceInput.h"
#include "PlxCaptureImp.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>


using namespace capturetest;
using namespace grabtest;
using namespace MediaLib;
using namespace MediaLib::Messaging;
using mediatest::kDeadline;
namespace fs = boost::filesystem;

namespace {

ClipFormat cardFormat()
{
    ClipFormat f;
    f.container = ClipFormat::MOV;
    f.frameDuration = 1001;
    f.frameDurationScale = 30000;
    f.image.type = ImageFormat::YUV8Bit;
    f.image.width = 64;
    f.image.height = 16;
    f.image.fieldOrder = 1;
    return f;
}

class CaptureGrab : public ::testing::Test {
protected:
    void SetUp() override
    {
        threadsBefore = Vyn::Core::liveMediaThreads();
        device = std::make_shared<FakeCardDevice>();
        handler = std::make_shared<DeviceHandler>(device);
        node = MediaNode::create<PlxCaptureImp>();
        sink = MediaNode::create<mediatest::SinkNode>();
        node->setOutputNode(sink);
        setDeviceSleeper([](int) {});
        node->postMessage(SetDevicesMessage::create(handler, nullptr));
        node->postMessage(SetTimeLineMessage::create(TimeLine::create(cardFormat())));
        node->postMessage(MessageType::Activate);
    }
    void TearDown() override
    {
        node->destroyHub();
        node.reset();
        sink.reset();
        handler.reset();
        device.reset();
        setDeviceSleeper(nullptr);
        EXPECT_TRUE(Vyn::Core::waitForMediaThreads(threadsBefore, kDeadline));
    }
    void grab(const std::wstring& name)
    {
        node->postMessage(GrabFrameMessage::create(name, tmp.path().toStdWString()));
    }
    fs::path at(const std::string& n) const { return fs::path(tmp.path().toStdString()) / n; }

    QTemporaryDir tmp;
    int threadsBefore = 0;
    std::shared_ptr<FakeCardDevice> device;
    std::shared_ptr<DeviceHandler> handler;
    std::shared_ptr<PlxCaptureImp> node;
    std::shared_ptr<mediatest::SinkNode> sink;
};

} // namespace

TEST_F(CaptureGrab, TheLastFrameBecomesNumberedStills)
{
    DeviceInputDelegate* d = device->input.currentDelegate();
    ASSERT_TRUE(d);
    Ref<FakeFrame> frame(new FakeFrame(64, 16, 3, {}));
    d->plexaVideoInputFrameArrived(frame.get(), nullptr);
    ASSERT_TRUE(sink->waitForPackets(1));
    grab(L"Grab");
    grab(L"Grab");
    grab(L"../Grab"); // refused: nothing outside the folder
    EXPECT_EQ(listing(at("")), (std::vector<std::string>{"Grab 1.tga", "Grab 2.tga"}));
    EXPECT_FALSE(fs::exists(at("").parent_path().parent_path() / "Grab 1.tga"));

    ToolResult id = runTool("identify", {"-format", "%w %h %z %A", QString::fromStdString(at("Grab 1.tga").string())});
    ASSERT_EQ(id.exitCode, 0) << id.why;
    EXPECT_EQ(id.out.substr(0, 10), "64 16 8 Tr") << id.out; // 8 bits a channel with alpha ("True")
    ToolResult f = ffmpegStill(frame->bytes(), 64, 16, at("card.uyvy"), at("ffmpeg.tga"));
    ASSERT_EQ(f.exitCode, 0) << f.why;
    // The generator's sharp colour edges meet two ways of widening 4:2:2 chroma: brightness is
    // compared closely (the smooth-picture colour check is in the frame grab's own tests).
    std::string report;
    EXPECT_GT(psnr(at("Grab 1.tga").string(), at("ffmpeg.tga").string(), {"-colorspace", "Gray"}, &report), 40.0)
        << report;
}

TEST_F(CaptureGrab, EachEyeOfAStereoFrameGetsItsOwnStill)
{
    Ref<FakeFrame> right(new FakeFrame(64, 16, 0, {}));
    Ref<FakeFrame> left(new FakeFrame(64, 16, 0, {}));
    left->setRightEye(right.get(), 0x6C656674 /* 'left' */);
    device->input.currentDelegate()->plexaVideoInputFrameArrived(left.get(), nullptr);
    ASSERT_TRUE(sink->waitForPackets(1));
    grab(L"Eyes");
    EXPECT_EQ(listing(at("")), (std::vector<std::string>{"Eyes 1 0.tga", "Eyes 1 1001.tga"}));
    for (const char* n : {"Eyes 1 0.tga", "Eyes 1 1001.tga"}) {
        ToolResult id = runTool("identify", {"-format", "%w %h", QString::fromStdString(at(n).string())});
        EXPECT_EQ(id.out, "64 16") << n;
    }
}
