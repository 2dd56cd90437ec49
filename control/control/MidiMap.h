// Translation between raw MIDI messages and the surface functions of a Mackie Control surface.
// decode turns one received message into {function, surface channel, value}; encode turns an
// update into the messages that light a button, move a motor fader, set a V-Pot ring or write
// the two-character display. No state beyond the key table: any thread may call it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

enum MidiControlSurfaceFn : uint32_t {
    MidiFnRecArm = 0,
    MidiFnSolo = 1,
    MidiFnMute = 2,
    MidiFnSelect = 3,
    // 4 has no map entry
    MidiFnVPotPush = 5,
    MidiFnBank = 6, // channel 0 bank left, 1 bank right; outgoing: the number the display shows
    MidiFnFader = 7, // -8192..8191
    MidiFnVPot = 8,  // incoming: signed ticks; outgoing: ring -5..5, anything else switches it off
};

using MidiMessage = std::vector<uint8_t>;
using MidiMessageQueue = std::deque<MidiMessage>;

// A MIDI note number; key is the semitone from C, octave -1 holds notes 0-11.
class MidiNote {
public:
    enum Key : uint8_t { C = 0, Cs, D, Ds, E, F, Fs, G, Gs, A, As, B };

    explicit MidiNote(uint8_t value) : m_value(value) {}
    MidiNote(Key key, int8_t octave) : m_value(uint8_t(key + 12 * (octave + 1))) {}

    Key key() const { return Key(m_value % 12); }
    int8_t octave() const { return int8_t(m_value / 12 - 1); }
    uint8_t value() const { return m_value; }
    bool operator==(const MidiNote& o) const { return m_value == o.m_value; }

private:
    uint8_t m_value;
};

class MidiMap {
public:
    virtual ~MidiMap() = default;
    // True when the message is a surface event; the out-parameters are written only then.
    virtual bool decode(const MidiMessage& message, MidiControlSurfaceFn& fn, uint8_t& channel,
                        int16_t& value) const = 0;
    // True when at least one message was appended to `out`.
    virtual bool encode(MidiControlSurfaceFn fn, uint8_t channel, int16_t value, MidiMessageQueue& out) const = 0;
    virtual uint8_t mixerInputCount() const = 0;
    virtual uint8_t mixerOutputCount() const = 0;
};

class MidiMapMackieControl : public MidiMap {
public:
    MidiMapMackieControl();

    bool decode(const MidiMessage& message, MidiControlSurfaceFn& fn, uint8_t& channel,
                int16_t& value) const override;
    bool encode(MidiControlSurfaceFn fn, uint8_t channel, int16_t value, MidiMessageQueue& out) const override;
    uint8_t mixerInputCount() const override { return 8; }
    uint8_t mixerOutputCount() const override { return 1; }

    // The two display messages for the first two characters of a zero-terminated text.
    void setLCD(const char* text, MidiMessageQueue& out) const;
    uint8_t toMackieChar(char c) const;

    // The key table: status byte << 8 | first data byte -> {function, channel}.
    const std::map<uint16_t, std::pair<MidiControlSurfaceFn, uint8_t>>& keys() const { return m_keys; }

private:
    std::map<uint16_t, std::pair<MidiControlSurfaceFn, uint8_t>> m_keys;
};
