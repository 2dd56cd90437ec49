// The streaming encoder's AAC intake: every unit is offered as an ADTS audio packet, between
// complete groups of pictures that start the queues; taken audio must have a whole header.
#include "CaptureFakes.h"
#include "CaptureStreamFuzz.h"

using namespace capturetest;

// Offers each unit as an audio packet and, after every even one, sends five video units so the
// handler's queues keep moving. Growth of the audio queue shows that a packet was taken, and its
// header is then checked. After the flush the handler is destroyed, and a fake still alive counts
// as a leaked reference.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    auto units = capturefuzz::splitUnits(data + 1, size - 1);
    FakeDelegate d;
    {
        VynStreamingHandler h;
        h.delegate = &d;
        h.bufferPool = std::make_shared<MallocPool>();
        h.clear(d.format);
        const std::vector<uint8_t> sps{0x67, 0x4D, 0x40, 0x1F, 1}, pps{0x68, 0xEE}, sei{0x06, 1}, idr{0x65, 0x88},
            slice{0x41, 0x9A}, aud{0x09, 0xF0};
        uint64_t t = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            const size_t before = h.audioQueueLength();
            // The low four option bits shift all audio against video: with 3, unit 2 is stamped 2
            // * 15360 + 300 = 31020.
            Ref<FakeAudio> a(new FakeAudio(units[i], uint64_t(i) * 15360 + (data[0] & 0x0F) * 100));
            bool eos = false;
            h.streamingH264AudioPacketArrived(a.get(), eos);
            if (h.audioQueueLength() > before) {
                const auto& u = units[i];
                // Size is tested first so the byte reads stay in range. A clear low bit in the
                // second byte means a CRC follows, making the header 9 bytes instead of 7.
                if (u.size() < 7 || u[0] != 0xFF || u[1] < 0xF0 || (!(u[1] & 1) && u.size() < 9))
                    __builtin_trap();
            }
            if (i % 2 == 0) {
                for (const auto* nal : {&aud, (i % 8 == 0) ? &sps : &sei, (i % 8 == 0) ? &pps : &sei, &sei,
                                        (i % 8 == 0) ? &idr : &slice}) {
                    Ref<FakeNal> n(new FakeNal(*nal, t));
                    h.streamingH264NALPacketArrived(n.get());
                }
                t += 24024;
            }
        }
        h.flushStreamingQueues(data[0] & 0x80);
    }
    if (liveFakes() != 0)
        __builtin_trap();
    return 0;
}
