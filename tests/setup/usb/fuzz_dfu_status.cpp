// DFU status replies (and upload blocks) from the input through the status decoder and
// DFUInterface's detach, download and upload: any state, poll time or status, replies cut short.
// Poll sleeps are cut to nothing; each run ends when the input does.
#include "DFUInterface.h"
#include "FuzzFaces.h"

#include <memory>
#include <vector>

namespace {

// Plays a DFU interface whose control replies are drawn from the input. It keeps only a reference
// to the input, so the input has to outlive the device this face is added to.
class DfuFace final : public Vyn::Loopback::InterfaceFace {
public:
    DfuFace(fuzzusb::Input& in, uint8_t attributes, uint16_t transferSize)
        : in_(in)
        , attributes_(attributes)
        , transferSize_(transferSize)
    {
    }
    uint8_t interfaceClass() const override { return 0xFE; }
    uint8_t interfaceSubClass() const override { return 0x01; }
    uint8_t interfaceProtocol() const override { return 2; }
    Vyn::Loopback::Bytes classDescriptors() const override
    {
        // The two-byte fields go low byte first: 0xE8, 0x03 is a detach time-out of 1000 ms, and
        // 0x10, 0x01 is version 0x0110.
        return {9, 0x21, attributes_, 0xE8, 0x03, uint8_t(transferSize_), uint8_t(transferSize_ >> 8), 0x10, 0x01};
    }
    uint32_t control(Vyn::USB::VynUsb_DevRequest& r) override { return fuzzusb::AnswerFromInput(in_, r); }

private:
    fuzzusb::Input& in_;
    uint8_t attributes_;
    uint16_t transferSize_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DFU::DFUStatus status;
    // Decodes the raw input before the size check, so inputs of zero to two bytes reach the
    // decoder too.
    DFU::DecodeStatus(data, size, status);
    if (size < 3)
        return 0;
    const uint8_t attributes = data[0];
    // Ranges from 1 to 1009 (1 + 63 * 16) and is never zero.
    const uint16_t transferSize = uint16_t(1 + (data[1] & 0x3F) * 16);
    const uint8_t steps = data[2];
    fuzzusb::Input in(data + 3, size - 3);
    auto* device = Vyn::Loopback::FakeDevice::Create(0x1edb, 0x12ab, false, nullptr);
    device->addFace(std::make_shared<DfuFace>(in, attributes, transferSize));
    try {
        DFUInterface dfu(device);
        DFUInterface::Limits limits;
        // A reply can ask for up to 0xFFFFFF ms, over four hours, which would stall a run.
        limits.pollSleepCap = std::chrono::milliseconds(0);
        limits.statusWaitLimit = std::chrono::milliseconds(50);
        limits.maxUpload = 64 * 1024;
        dfu.setLimits(limits);
        const std::vector<uint8_t> image(size_t(steps) * 13, 0x5A);
        for (int round = 0; round < 3 && !in.empty(); ++round) {
            try {
                // Two bits of steps choose each round: 0x24 gives detach, then upload, then a
                // download of 36 * 13 = 468 bytes. A runtime_error ends only its own round, so the
                // next one starts from whatever state was left.
                switch ((steps >> (2 * round)) & 3) {
                case 0:
                    dfu.performDetach();
                    break;
                case 1: {
                    std::vector<uint8_t> read;
                    dfu.performUpload(read, [](size_t, size_t) {});
                    break;
                }
                default:
                    dfu.performDownload(image, [](size_t, size_t) {});
                    break;
                }
            } catch (const std::runtime_error&) {
            }
        }
    } catch (const std::runtime_error&) {
    }
    device->pullCable();
    device->Release();
    return 0;
}
