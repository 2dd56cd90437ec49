#include "VeltrixMidiMixer.h"

VeltrixMidiMixer::VeltrixMidiMixer()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_stripsPerBank = 0;
}

VeltrixMidiMixer::~VeltrixMidiMixer() { setInterface(nullptr); }

bool VeltrixMidiMixer::isConnected()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return bool(m_mixer);
}

void VeltrixMidiMixer::setInterface(IVynSwitcherVeltrixAudioMixer* mixer)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_mixer = COMPtr<IVynSwitcherVeltrixAudioMixer>(mixer);
    if (!mixer)
        return;
    m_bank = 0;
    refreshControlSurface();
}
