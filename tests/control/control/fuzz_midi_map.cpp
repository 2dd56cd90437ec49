// Fuzz target: MIDI messages from a control surface through the Mackie Control map. The input
// is one message; whatever decodes must be a known function with its channel and value in
// range, and encoding it back must not fail for faders and rings.
#include "MidiMap.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const MidiMapMackieControl map;
    const std::vector<uint8_t> message(data, data + size);
    MidiControlSurfaceFn fn;
    uint8_t channel = 0;
    int16_t value = 0;
    if (!map.decode(message, fn, channel, value))
        return 0;
    if (fn > MidiFnVPot || fn == MidiControlSurfaceFn(4))
        std::abort();
    if (fn == MidiFnFader ? channel > 8 : channel > 7)
        std::abort();
    if (fn == MidiFnFader && (value < -8192 || value > 8191))
        std::abort();
    if (fn == MidiFnVPot && (value < 64 - 255 || value > 64))
        std::abort();
    MidiMessageQueue out;
    const bool encoded = map.encode(fn, channel, value, out);
    if ((fn == MidiFnFader || fn == MidiFnVPot || fn == MidiFnBank) && !encoded)
        std::abort();
    for (const MidiMessage& m : out)
        if (m.size() != 3)
            std::abort();
    return 0;
}
