// A card encoder input's H.265 units through the handler's picture collector, with PCM audio
// between them; every picture must be a run of length-prefixed units that fills its buffer.
#include "CaptureFakes.h"
#include "CaptureStreamFuzz.h"

using namespace capturetest;

// Feeds each unit to the encoder handler as a video packet, with stream interruptions and PCM
// audio mixed in at fixed intervals. Whenever frame flags are set after a unit, the picture buffer
// is walked by its length prefixes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    auto units = capturefuzz::splitUnits(data + 1, size - 1);
    FakeDelegate d;
    d.format.image.type = ImageFormat::HEVC;
    d.format.audio.type = (options & 1) ? AudioFormat::pcm24bit : AudioFormat::pcm16bit;
    d.format.audio.channels = (options >> 1) & 3;
    d.inProgress = options & 8;
    {
        PlexaEncoderHandler h;
        h.delegate = &d;
        h.bufferPool = std::make_shared<MallocPool>();
        h.clear(d.format);
        h.waitForKeyFrame = options & 16;
        int64_t time = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            // Units come in threes with one time: 0 to 2 get 2002, 3 to 5 get 4004.
            time += 2002 * (i % 3 == 0);
            Ref<FakeH265> n(new FakeH265(units[i], time, (i % 7 == 6) ? plexaPacketTypeStreamInterrupted : 0));
            h.plexaVideoPacketArrived(n.get());
            if (h.frameFlags) {
                const IBuffer& b = *h.frameData;
                size_t at = 0;
                // Units of 3 and 5 bytes end at 4 + 3 + 4 + 5 = 16. An overlong length or a stray
                // tail leaves at different from the size.
                while (at + 4 <= b.size)
                    at += 4 + ((size_t(b.data[at]) << 24) | (size_t(b.data[at + 1]) << 16)
                               | (size_t(b.data[at + 2]) << 8) | b.data[at + 3]);
                if (at != b.size)
                    __builtin_trap();
            }
            if (i % 3 == 1) {
                Ref<FakeEncoderAudio> a(new FakeEncoderAudio(std::vector<uint8_t>(units[i].size() + 1, 7), time / 2));
                h.plexaAudioPacketArrived(a.get());
            }
        }
    }
    // The delegate outlives the handler's block, so its recorder and decoder must go before fakes
    // are counted.
    d.recorder.reset();
    d.decoder.reset();
    if (liveFakes() != 0)
        __builtin_trap();
    return 0;
}
