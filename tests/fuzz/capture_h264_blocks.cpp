// The streaming encoder's H.264 units through the handler's block collector and queues, with
// ADTS audio between them; the avcC it builds must describe exactly its own bytes.
#include "CaptureFakes.h"
#include "CaptureStreamFuzz.h"

using namespace capturetest;

// Sends the units to the handler either directly or through its streaming queues, as the option
// byte chooses, then checks the avcC record if one was built. The raw parameter-set call comes
// after that check, so it cannot affect the record examined. The handler's scope ends before live
// fakes are counted, so what it still held is released first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    auto units = capturefuzz::splitUnits(data + 1, size - 1);
    FakeDelegate d;
    d.format.image.fieldOrder = (options & 1) ? 2 : 1;
    d.inProgress = options & 2;
    {
        VynStreamingHandler h;
        h.delegate = &d;
        h.bufferPool = std::make_shared<MallocPool>();
        h.clear(d.format);
        h.waitForKeyFrame = options & 4;
        const bool queued = options & 8;
        uint64_t time = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            // Type 9 is an access unit delimiter: it moves the clock on, and the units up to the
            // next one share its time.
            if (!units[i].empty() && (units[i][0] & 0x1F) == 9)
                time += 24024;
            Ref<FakeNal> n(new FakeNal(units[i], time));
            if (queued)
                h.streamingH264NALPacketArrived(n.get());
            else
                h.h264NALPacketArrived(n.get());
            if (queued && i % 2 == 0) {
                // Audio times run unevenly: i = 4 adds 61440, but i = 6 adds only 15360.
                Ref<FakeAudio> a(new FakeAudio(adts(), time + 15360 * (i % 5)));
                bool eos = false;
                h.streamingH264AudioPacketArrived(a.get(), eos);
                if (eos)
                    h.streamingH264NALPacketArrived(nullptr);
            }
        }
        if (h.codecReady) {
            const IBuffer& r = *h.codecDescriptor.data;
            if (r.size < 11 || r.data[0] != 1 || r.data[5] != 0xE1)
                __builtin_trap();
            // The SPS starts at byte 8, followed by a count byte and the PPS length. With lengths
            // 5 and 2 the record must be 11 + 5 + 2 = 18 bytes. The bound below has to hold before
            // the PPS length is read.
            const size_t spsLen = (size_t(r.data[6]) << 8) | r.data[7];
            if (8 + spsLen + 3 > r.size)
                __builtin_trap();
            const size_t ppsLen = (size_t(r.data[9 + spsLen]) << 8) | r.data[10 + spsLen];
            if (11 + spsLen + ppsLen != r.size)
                __builtin_trap();
        }
        if (units.size() >= 2) {
            std::vector<uint8_t> sps{0, 0, 0, 0}, pps{0, 0, 0, 0};
            sps.insert(sps.end(), units[0].begin(), units[0].end());
            pps.insert(pps.end(), units[1].begin(), units[1].end());
            h.initCodecParameters(sps.data(), uint32_t(sps.size()), pps.data(), uint32_t(pps.size()));
        }
        h.flushStreamingQueues(options & 16);
    }
    if (liveFakes() != 0)
        __builtin_trap();
    return 0;
}
