// The device model's default answers, the device record and the driver text holder.
#include "ComString.h"
#include "Device.h"
#include "DeviceInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace MediaLib;

namespace {

// An input that implements only what every input must.
class BareInput final : public DeviceInput {
public:
    Errors::Error setDelegate(DeviceInputDelegate*) override { return 0; }
    bool isActive() override { return false; }
    void disable() override {}
    Errors::Error enable(const ClipFormat&) override { return 0; }
    bool checkMode(const ClipFormat&) override { return false; }
    Errors::Error startStreams() override { return 0; }
    Errors::Error stopStreams() override { return 0; }
    Errors::Error flushStreams() override { return 0; }
    Errors::Error prepareForCapture() override { return 0; }
    bool isStreaming() override { return false; }
    void setCaptureConfig(CaptureConfig&) override {}
};

// It can be created as an object, so these overrides cover each pure virtual member of Device.
// getDeviceInfo() is left out on purpose of the test below: the record read there comes from the
// base class.
class BareDevice final : public Device {
public:
    DeviceInput* getInput() override { return nullptr; }
    DeviceOutput* getOutput() override { return nullptr; }
    DeckControl* getDeckControl() override { return nullptr; }
    uint32_t getState(DeviceInfo::DeviceFeatures) override { return DeviceInfo::NotAttached; }
    bool checkMode(const ClipFormat&, bool) override { return false; }
    Errors::Error enable(const ClipFormat&, bool) override { return 1; }
    bool isActive() override { return false; }
    bool disable() override { return false; }
    bool isSameDevice(void*) override { return false; }
};

} // namespace

TEST(DeviceModel, DefaultAnswersOfTheBaseInterfaces)
{
    BareInput in;
    ClipFormat f;
    f.image.type = ImageFormat::YUV10Bit;
    f.image.width = 1920;
    f.image.height = 1080;
    std::string text = "kept";
    // Distinct non-zero values that sum to 24, the total checked after the calls, so a default
    // that cleared one of them would show.
    unsigned a = 7, b = 8, c = 9;
    // Starts as true because a default that reported "no difference" would write false here and be
    // noticed.
    bool differs = true;
    PlexaVideoMode::List modes;
    // One element is enough to tell an untouched list from one that a default cleared or refilled.
    modes.resize(1);
    // Types of later layers, known here only by name: the defaults never touch them.
    alignas(16) unsigned char storage[64] = {};
    auto& streamingModes = reinterpret_cast<std::vector<StreamingVideoMode>&>(storage);
    auto& descriptor = reinterpret_cast<GenericCodecDescriptor&>(storage);

    // Results are converted to long so that bool and Errors::Error answers share one table: a
    // false from supportsFormat becomes 0, while the calls that refuse give error 1.
    struct Row {
        const char* call;
        std::function<long()> answer;
        long expected;
    };
    const Row rows[] = {
        {"supportsFormat", [&] { return long(in.supportsFormat(f)); }, 0},
        {"getCodecDescriptor", [&] { return long(in.getCodecDescriptor(descriptor)); }, 1},
        {"plexaUpdateVideoModes", [&] { return long(in.plexaUpdateVideoModes()); }, 1},
        {"plexaGetVideoModes", [&] { return long(in.plexaGetVideoModes(modes)); }, 1},
        {"plexaSetScreenPreviewCallback", [&] { return long(in.plexaSetScreenPreviewCallback(nullptr)); }, 1},
        {"plexaGetCurrentMode", [&] { return long(in.plexaGetCurrentMode(f, differs)); }, 1},
        {"streamingGetVideoModes", [&] { return long(in.streamingGetVideoModes(streamingModes)); }, 1},
        {"streamingSetEncodingParameters", [&] { return long(in.streamingSetEncodingParameters("1;2;3", text)); }, 1},
        {"streamingGetEncodingParameters", [&] { return long(in.streamingGetEncodingParameters(text)); }, 1},
        {"streamingGetDefaultEncodingParameters", [&] { return long(in.streamingGetDefaultEncodingParameters(text)); }, 1},
        {"streamingGetCurrentMode", [&] { return long(in.streamingGetCurrentMode(f)); }, 1},
        {"streamingGetCurrentModeForParameters", [&] { return long(in.streamingGetCurrentModeForParameters("1", f)); }, 1},
        {"streamingGetCurrentBitrateInfoForParameters",
         [&] { return long(in.streamingGetCurrentBitrateInfoForParameters("1", a, b, c)); }, 1},
        {"setBufferPool", [&] {
             // No result is read from this call. The lambda supplies the 0 itself, so the row
             // checks just that a null pool can be passed.
             in.setBufferPool(nullptr);
             return 0L;
         }, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.answer(), r.expected) << r.call;
    // A default answer leaves the caller's values alone.
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(modes.size(), 1u);
    EXPECT_TRUE(differs);
    EXPECT_EQ(f.image.width, 1920u);
    EXPECT_EQ(a + b + c, 24u);

    // Nothing fills this device's record, so the zeros and the empty name below must come from the
    // record's own initial values and not from leftover memory.
    BareDevice device;
    const DeviceInfo& info = device.getDeviceInfo();
    EXPECT_EQ(info.id, 0);
    EXPECT_EQ(info.type, 0u);
    EXPECT_EQ(info.features, 0u);
    EXPECT_TRUE(info.name.empty());
}

TEST(DeviceModel, RecordCopiesWhole)
{
    DeviceInfo info;
    // The value takes 47 bits, so the field has to be wider than 32 bits to hold it.
    info.id = 0x7f0012345678;
    info.type = DeviceInfo::PlexaCard;
    info.name = "Card 2";
    info.modelName = "Model ü";
    info.features = DeviceInfo::Capture | DeviceInfo::EncoderInput;
    info.persistentId = 0xDEADBEEF;
    info.topologicalId = 7;
    const DeviceInfo copy = info;
    EXPECT_EQ(copy.id, info.id);
    EXPECT_EQ(copy.type, 1u);
    EXPECT_EQ(copy.name, "Card 2");
    EXPECT_EQ(copy.modelName, "Model ü");
    // Capture and EncoderInput joined give 0x11, and the copy must carry both bits.
    EXPECT_EQ(copy.features, 0x11u);
    EXPECT_EQ(copy.persistentId, 0xDEADBEEFu);
    EXPECT_EQ(copy.topologicalId, 7u);

    const uint32_t all = DeviceInfo::Capture | DeviceInfo::Playback | DeviceInfo::DeckControl
                         | DeviceInfo::InputFormatDetection | DeviceInfo::EncoderInput | DeviceInfo::Config3dds
                         | DeviceInfo::Excluded;
    // Seven flags are joined and 0xDF has seven bits set (128+64+16+8+4+2+1). If two single-bit
    // flags shared a bit, one of the seven would be missing and the sum would differ.
    EXPECT_EQ(all, 0xDFu); // bit 0x20 is not used
    // This is a state, as returned by getState(), not a feature bit. Its value 3 covers two of the
    // feature bits above, so the two enumerations must not be mixed in one mask.
    EXPECT_EQ(DeviceInfo::NotAttached, 3u);
}

TEST(DeviceModel, ComStringOwnsOneReference)
{
    // Create returns the text with a count of 1, and the retain that follows raises it to 2. Every
    // count below follows from these two references.
    CFStringRef text = CFStringCreateWithCString(nullptr, "Plexa Card ü", kCFStringEncodingUTF8);
    CFRetain(text); // the test's own reference
    {
        // The constructor takes over the caller's reference without a retain: the count stays 2
        // while s lives and drops to 1 when s ends. A caller that wants to keep the text must
        // retain it beforehand.
        Com::String s(text);
        EXPECT_EQ(s.toUtf8(), "Plexa Card ü");
        EXPECT_EQ(CFGetRetainCount(text), 2);
    }
    EXPECT_EQ(CFGetRetainCount(text), 1);

    {
        CFRetain(text); // for s
        Com::String s(text);
        // out() releases what the holder had, so one holder can be filled again and again without
        // a leak. The count goes from 2 to 1 here, back to 2 with the retain, and the reference
        // put in the slot is given back when s ends, leaving 1.
        CFStringRef* slot = s.out(); // gives up the text it held
        EXPECT_EQ(CFGetRetainCount(text), 1);
        CFRetain(text);
        *slot = text;
        EXPECT_EQ(CFGetRetainCount(text), 2);
    }
    EXPECT_EQ(CFGetRetainCount(text), 1);
    CFRelease(text);

    // A holder that was not filled and one whose slot received null both read as empty text, so
    // callers need no null check before toUtf8().
    Com::String empty;
    EXPECT_EQ(empty.toUtf8(), "");
    *empty.out() = nullptr;
    EXPECT_EQ(empty.toUtf8(), "");
}
