// The audio meter fed arbitrary packets: a 16-byte head picks the audio type, channel count,
// byte order, sample count, sample rate, the window (through a timeline change), the mode and
// the stream time; the rest is the first buffer. The meter must stay within the buffer.
#include "MediaBuffer.h"
#include "MediaMessages.h"
#include "MediaTimeLine.h"
#include "VUMeterNode.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

using namespace MediaLib;

namespace {

uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

std::shared_ptr<VUMeterNode>& meter()
{
    static std::shared_ptr<VUMeterNode> m =
        MediaNode::create<VUMeterNode>([](const std::vector<double>&, int) {}, true, 0);
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 16)
        return 0;
    static const uint32_t types[] = {AudioFormat::pcm16bit, AudioFormat::pcm24bit, AudioFormat::pcm32bit,
                                     AudioFormat::pcm8bit, AudioFormat::AAC, AudioFormat::NoAudio};
    std::shared_ptr<VUMeterNode>& m = meter();
    ClipFormat f;
    f.frameDuration = u16(data + 10);
    f.frameDurationScale = u16(data + 12);
    m->postMessage(Messaging::TimeLineChangedMessage::create(TimeLine::create(f)));
    m->setDirectUpdate(data[14] & 1);

    auto p = MediaPacket::create(1, 0, MediaData::audio, MediaPacket::MetaData());
    MediaData& d = p->insertDataStream(0, MediaTime(int64_t(int8_t(data[15])) * 1000, 1 + data[1]));
    d.format.audio.type = types[data[0] % 6];
    d.format.audio.channels = data[1] & 0x80 ? u16(data + 2) : data[2] & 0x1F;
    d.format.audio.bigEndian = data[1] & 0x40;
    d.sampleCount = u32(data + 4);
    d.format.audio.sampleRate = u16(data + 8) * 4u;
    const size_t payload = size - 16;
    auto b = MallocBuffer::alloc(payload ? payload : 1);
    if (b && b->data) {
        std::memcpy(b->data, data + 16, payload);
        b->size = uint32_t(payload);
        d.setData(b);
    }
    m->newPacket(p);
    MediaTime t(int64_t(int8_t(data[15])) * 1000 + 50, 3000);
    m->drawDelayed(t);
    if (data[14] & 2)
        m->postMessage(Messaging::MessageType::HousekeepingTimer);
    return 0;
}
