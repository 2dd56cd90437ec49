// The Veltrix surface binding recording every update it hands to the surface instead of encoding
// it, for tests at the surface boundary.
#pragma once

#include "VeltrixMidiMixer.h"

#include <mutex>
#include <tuple>
#include <vector>

namespace veltrixmidi {

// fn, surface channel, value.
using Update = std::tuple<int, int, int>;

class RecordingBinding : public VeltrixMidiMixer {
public:
    std::vector<Update> take()
    {
        std::lock_guard<std::mutex> l(m_recordMutex);
        std::vector<Update> out;
        out.swap(m_updates);
        return out;
    }
    std::vector<Update> updates()
    {
        std::lock_guard<std::mutex> l(m_recordMutex);
        return m_updates;
    }

protected:
    void sendUnfiltered(MidiControlSurfaceFn fn, uint8_t channel, int16_t value) override
    {
        std::lock_guard<std::mutex> l(m_recordMutex);
        if (m_updates.size() < 100000)
            m_updates.emplace_back(int(fn), int(channel), int(value));
    }

private:
    std::mutex m_recordMutex;
    std::vector<Update> m_updates;
};

} // namespace veltrixmidi
