// The Mackie Control binding of the Veltrix audio mixer: one channel strip per audio source, in
// input and source order (inactive sources and both sides of a dual-mono input included), and a
// master strip after them. Fader to fader gain, V-Pot to pan (five per tick), mute to ON, select
// to AFV (on the master: follow fade to black), V-Pot push to the source's peak reset; solo does
// nothing. Changes at the switcher move the surface's faders, rings and LEDs for the bank shown.
// V-Pot ticks add to the pan last asked for while the switcher's answers are on their way.
// Level reports are ignored.
//
// Threads: setInterface and disconnect on the main thread; surface input on the MIDI thread;
// notifications on the library's threads. The library calls small reference-counted forwarders,
// never the channels themselves: each forwarder is detached (an atomic flag) before its channel
// goes, and the channel is deleted only once no call through the forwarder is still running.
// Channels read the library without any lock and send through the binding, which drops what a
// detached channel sends. An input's "cfgC" posts one rebuild (coalesced) to the binding's thread;
// a rebuild runs under the base's mutex and deletes the old channels after releasing it.
#pragma once

#include "COMPtr.h"
#include "Conversions.h"
#include "MidiMixerBase.h"
#include "VynSwitcherAPI.h"

#include <atomic>
#include <vector>

template <class Owner>
class VeltrixMidiForwarder;

class VeltrixMidiMixer;

class VeltrixMidiMixerChannel : public MidiMixerChannelBase {
public:
    VeltrixMidiMixerChannel(VeltrixMidiMixer* mixer, unsigned char channel, long long audioInputId,
                            IVynSwitcherVeltrixAudioSource* source);
    ~VeltrixMidiMixerChannel() override;

    HRESULT faderChanged(int16_t position) override;
    HRESULT panChanged(int16_t ticks) override;
    HRESULT toggleAfv() override;
    HRESULT toggleMixOn() override;
    HRESULT resetPeakLevels() override;
    void refresh() override;
    HRESULT Notify(uint32_t eventType);

    bool isActive() const { return m_active.load(); }
    IVynSwitcherVeltrixAudioSource* source() const { return m_source.get(); }
    // Stops forwarding and sending; the channel may be deleted once drained().
    void detach();
    bool detached() const { return m_detached.load(); }
    bool drained() const;

private:
    // Off when the mix option asked for last is `option`, else `option`.
    HRESULT toggleMixOption(uint32_t option);
    void show(uint32_t eventType);

    VeltrixMidiMixer* m_mixer;
    COMPtr<IVynSwitcherVeltrixAudioSource> m_source;
    std::atomic<bool> m_active{true};
    std::atomic<bool> m_detached{false};
    VULevelConversion m_conversion;
    MidiAskedState m_mixOption;
    MidiAskedState m_pan; // in hundredths, as the library keeps it
    VeltrixMidiForwarder<VeltrixMidiMixerChannel>* m_forwarder;
};

class VeltrixMidiMixerMaster : public MidiMixerMasterBase {
public:
    VeltrixMidiMixerMaster(VeltrixMidiMixer* mixer, IVynSwitcherVeltrixAudioMixer* mixerInterface,
                           unsigned char channel);
    ~VeltrixMidiMixerMaster() override;

    HRESULT faderChanged(int16_t position) override;
    HRESULT toggleFollowFadeToBlack() override;
    void refresh() override;
    HRESULT Notify(uint32_t eventType);

    void detach();
    bool detached() const { return m_detached.load(); }
    bool drained() const;

private:
    void show(uint32_t eventType);

    VeltrixMidiMixer* m_owner;
    COMPtr<IVynSwitcherVeltrixAudioMixer> m_mixer;
    std::atomic<bool> m_detached{false};
    VULevelConversion m_conversion;
    MidiAskedState m_follow;
    VeltrixMidiForwarder<VeltrixMidiMixerMaster>* m_forwarder;
};

class VeltrixMidiMixer : public MidiMixerBase {
    Q_OBJECT
public:
    VeltrixMidiMixer();
    ~VeltrixMidiMixer() override;

    // Keeps a reference to `mixer` (releasing the previous one when it differs) and rebuilds.
    void setInterface(IVynSwitcherVeltrixAudioMixer* mixer);
    void disconnect() override { setInterface(nullptr); }
    bool isConnected() override;
    HRESULT toggleSolo(uint8_t) override { return 0; }
    HRESULT masterFaderChanged(int16_t position) override;
    // Input events: "cfgC" posts a rebuild.
    HRESULT Notify(uint32_t eventType);

    size_t channelCount();
    bool hasMaster();
    // The library objects behind the channels, in channel order.
    std::vector<IVynSwitcherVeltrixAudioSource*> channelSources();
    size_t rebuildCount() const { return m_rebuilds.load(); }

    // A channel's or the master's update; dropped once `detached` is set.
    void sendFrom(const std::atomic<bool>& detached, MidiControlSurfaceFn fn, uint8_t index, int16_t value);

    // Conversions shared by the channels and the master.
    static void setUpConversion(VULevelConversion& conversion);
    static double faderGain(const VULevelConversion& conversion, int16_t position);
    static int16_t faderPosition(const VULevelConversion& conversion, double gain);
    static double nextPan(double pan, int16_t ticks);
    static int16_t ringPosition(double pan);

private slots:
    void runPostedRebuild();

private:
    void init();

    COMPtr<IVynSwitcherVeltrixAudioMixer> m_mixer;
    std::vector<COMPtr<IVynSwitcherVeltrixAudioInput>> m_inputs;
    VeltrixMidiForwarder<VeltrixMidiMixer>* m_forwarder;
    std::atomic<bool> m_rebuildPosted{false};
    std::atomic<size_t> m_rebuilds{0};
};
