// The Veltrix mixer's surface binding as the main window needs it until the Veltrix channel
// strips land: it holds the mixer and makes no strips, so a surface shows the bank number and
// blank strips, and its controls do nothing.
#pragma once

#include "COMPtr.h"
#include "MidiMixerBase.h"
#include "VynSwitcherAPI.h"

class VeltrixMidiMixer : public MidiMixerBase {
    Q_OBJECT
public:
    VeltrixMidiMixer();
    ~VeltrixMidiMixer() override;

    void setInterface(IVynSwitcherVeltrixAudioMixer* mixer);
    void disconnect() override { setInterface(nullptr); }
    bool isConnected() override;
    HRESULT toggleSolo(uint8_t) override { return 0; }
    HRESULT masterFaderChanged(int16_t) override { return 1; }

private:
    COMPtr<IVynSwitcherVeltrixAudioMixer> m_mixer;
};
