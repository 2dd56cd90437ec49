/*
 * The constructor fills one table from status and first data byte to function and channel; decode
 * looks a message up in it and encode searches it backwards to light buttons. Faders bypass the
 * table, since their status byte carries the channel and both data bytes the position. After
 * construction the table is only read.
 */
#include "MidiMap.h"

#include <cstdio>

namespace {

constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kControlChange = 0xB0;

uint16_t keyOf(uint8_t status, uint8_t data) { return uint16_t(status << 8 | data); }

} // namespace

MidiMapMackieControl::MidiMapMackieControl()
{
    // As in octave 2 is 10 + 12 * 3 = note 46, and B is 47.
    m_keys[keyOf(kNoteOn, MidiNote(MidiNote::As, 2).value())] = {MidiFnBank, 0};
    m_keys[keyOf(kNoteOn, MidiNote(MidiNote::B, 2).value())] = {MidiFnBank, 1};
    const struct {
        uint8_t status;
        MidiNote first;
        MidiControlSurfaceFn fn;
    } rows[] = {
        {kNoteOn, MidiNote(MidiNote::C, -1), MidiFnRecArm},
        {kNoteOn, MidiNote(MidiNote::Gs, -1), MidiFnSolo},
        {kNoteOn, MidiNote(MidiNote::E, 0), MidiFnMute},
        {kNoteOn, MidiNote(MidiNote::C, 1), MidiFnSelect},
        {kNoteOn, MidiNote(MidiNote::Gs, 1), MidiFnVPotPush},
        {kControlChange, MidiNote(MidiNote::E, 0), MidiFnVPot},
    };
    // Each row covers eight consecutive numbers: solo starts at note 8, so its channel 3 is note
    // 11, key 0x900B.
    for (const auto& r : rows)
        for (uint8_t i = 0; i < mixerInputCount(); ++i)
            m_keys[keyOf(r.status, uint8_t(r.first.value() + i))] = {r.fn, i};
}

bool MidiMapMackieControl::decode(const MidiMessage& m, MidiControlSurfaceFn& fn, uint8_t& channel,
                                  int16_t& value) const
{
    if (m.size() < 3)
        return false;
    if ((m[0] & 0xF0) == 0xE0) {
        const uint8_t c = m[0] & 0x0F;
        if (c >= mixerInputCount() + mixerOutputCount())
            return false;
        // Low seven bits come first: E0 00 40 gives 64 * 128 + 0 = 8192, which becomes position 0.
        const int v = m[2] * 128 + m[1];
        if (v > 0x3FFF) // data bytes with the top bit set
            return false;
        fn = MidiFnFader;
        channel = c;
        value = int16_t(v - 8192);
        return true;
    }
    const auto it = m_keys.find(keyOf(m[0], m[1]));
    if (it == m_keys.end())
        return false;
    // V-Pot data up to 64 counts upwards and above it downwards: 3 is +3, 67 is -3. For buttons, a
    // note-on with velocity 0 is the release.
    fn = it->second.first;
    channel = it->second.second;
    if (fn == MidiFnVPot)
        value = m[2] <= 64 ? int16_t(m[2]) : int16_t(64 - m[2]);
    else
        value = m[2] != 0 ? 1 : 0;
    return true;
}

bool MidiMapMackieControl::encode(MidiControlSurfaceFn fn, uint8_t channel, int16_t value, MidiMessageQueue& out) const
{
    switch (fn) {
    case MidiFnBank: {
        // A negative value wraps to 32768 or more and so shows as 00, like anything above 99; two
        // digits are all that text can hold.
        unsigned v = uint16_t(value);
        if (v > 99)
            v = 0;
        char text[3];
        std::snprintf(text, sizeof text, "%.2d", v);
        setLCD(text, out);
        return true;
    }
    case MidiFnVPot: {
        // Shifts -5..5 to 1..11, so 0 remains free to mean off.
        const uint8_t ring = (value >= -5 && value <= 5) ? uint8_t(value + 6) : 0;
        out.push_back({kControlChange, uint8_t(0x30 + channel), ring});
        return true;
    }
    case MidiFnFader: {
        const int v = (value > 8191 ? 8191 : int(value)) + 8192;
        out.push_back({uint8_t(0xE0 + channel), uint8_t(v & 0x7F), uint8_t((v >> 7) & 0x7F)});
        return true;
    }
    default:
        // A pair without an entry, such as mute on channel 8, sends nothing.
        for (const auto& entry : m_keys)
            if (entry.second.first == fn && entry.second.second == channel) {
                out.push_back({uint8_t(entry.first >> 8), uint8_t(entry.first & 0xFF), uint8_t(value != 0 ? 0x7F : 0x00)});
                return true;
            }
        return false;
    }
}

uint8_t MidiMapMackieControl::toMackieChar(char c) const
{
    unsigned u = uint8_t(c);
    if (u >= 'a' && u <= 'z')
        u = u - 'a' + 'A';
    if (u >= 0x41 && u <= 0x60)
        return uint8_t(u - 0x40);
    if (u >= 0x21 && u <= 0x3F)
        return uint8_t(u);
    return 0;
}

void MidiMapMackieControl::setLCD(const char* text, MidiMessageQueue& out) const
{
    if (!text || text[0] == '\0')
        return;
    const char* p = text;
    uint8_t first = toMackieChar(*p++);
    // A dot shares the cell of the character before it: "1.2" sends 0x71, then 0x32.
    if (*p == '.') {
        first = uint8_t(first + 0x40);
        ++p;
    }
    uint8_t second = 0;
    if (*p != '\0') {
        second = toMackieChar(*p++);
        if (*p == '.')
            second = uint8_t(second + 0x40);
    }
    out.push_back({kControlChange, 0x4B, first});
    out.push_back({kControlChange, 0x4A, second});
}
