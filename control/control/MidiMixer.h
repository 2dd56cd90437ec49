// The Mackie Control binding of the classic audio mixer: one channel strip per audio input
// (fader to gain, V-Pot to balance, mute to mix on/off, select to audio-follow-video, V-Pot push
// to peak reset, solo to the first monitor output's solo) and a master strip (fader to the
// programme-out gain, select to follow fade-to-black). Changes of the mixer, its inputs and its
// monitor output move the surface's faders, rings and LEDs, whoever made them. V-Pot ticks add
// to the balance last asked for while the switcher's answers are on their way.
//
// The library calls back through guarded sinks: each is detached under its own mutex before its
// strip (or the binding's monitor output) goes, so a callback already running never touches
// freed state. Sinks are detached without the binding's mutex held (a running callback may be
// waiting for it). Level notifications are ignored.
#pragma once

#include "COMPtr.h"
#include "Conversions.h"
#include "MidiMixerBase.h"
#include "VynSwitcherAPI.h"

#include <memory>

template <class Owner>
class MidiMixerSink;

class MidiMixerChannel : public MidiMixerChannelBase {
public:
    MidiMixerChannel(MidiMixerBase* owner, uint8_t stripIndex, int64_t audioInputId, IVynSwitcherAudioInput* input);
    ~MidiMixerChannel() override;

    HRESULT faderChanged(int16_t position) override;
    HRESULT panChanged(int16_t ticks) override;
    HRESULT toggleAfv() override;
    HRESULT toggleMixOn() override;
    HRESULT resetPeakLevels() override;
    void refresh() override;
    HRESULT Notify(uint32_t eventType);

    IVynSwitcherAudioInput* input() const { return m_input.get(); }

private:
    // Off when the mix option asked for last is `option`, else `option`.
    HRESULT toggleMixOption(uint32_t option);
    void show(uint32_t eventType);

    COMPtr<IVynSwitcherAudioInput> m_input;
    VULevelConversion m_scale;
    MidiAskedState m_mixOption;
    MidiAskedState m_balance; // in ten-thousandths, as the library keeps it
    MidiMixerSink<MidiMixerChannel>* m_sink = nullptr;
};

class MidiMixerMaster : public MidiMixerMasterBase {
public:
    MidiMixerMaster(MidiMixerBase* owner, uint8_t stripIndex, IVynSwitcherAudioMixer* mixer);
    ~MidiMixerMaster() override;

    HRESULT faderChanged(int16_t position) override;
    HRESULT toggleFollowFadeToBlack() override;
    void refresh() override;
    HRESULT Notify(uint32_t eventType);

private:
    void show(uint32_t eventType);

    COMPtr<IVynSwitcherAudioMixer> m_mixer;
    VULevelConversion m_scale;
    MidiAskedState m_follow;
    MidiMixerSink<MidiMixerMaster>* m_sink = nullptr;
};

class MidiMixer : public MidiMixerBase {
    Q_OBJECT
public:
    MidiMixer();
    ~MidiMixer() override;

    // Binds to a mixer (rebuilding every strip and refreshing the surface), or unbinds with null.
    // Any failure while binding leaves it unbound.
    void setInterface(IVynSwitcherAudioMixer* mixer);
    void disconnect() override { setInterface(nullptr); }
    bool isConnected() override;
    HRESULT toggleSolo(uint8_t stripIndex) override;
    HRESULT masterFaderChanged(int16_t position) override;
    // Monitor-output events: the solo LEDs.
    HRESULT Notify(uint32_t eventType);

    size_t channelCount();

public slots:
    void refreshControlSurface() override;

private:
    void unbind();
    // The monitor output's solo input and solo as one state, and the solo LEDs.
    static int64_t soloState(int64_t soloInput, bool solo);
    HRESULT readSolo(int64_t& state);
    void showSolo();

    COMPtr<IVynSwitcherAudioMixer> m_mixer;
    COMPtr<IVynSwitcherAudioMonitorOutput> m_monitor; // the first monitor output; solo
    MidiMixerSink<MidiMixer>* m_monitorSink = nullptr;
    MidiAskedState m_solo;
};
