#include "MidiMixerBase.h"

#include <QTimer>

MidiMixerBase::MidiMixerBase() = default;

MidiMixerBase::~MidiMixerBase() = default;

const std::vector<std::string>& MidiMixerBase::sevenStripSurfaces()
{
    static const std::vector<std::string> patterns = {"BCF2000"};
    return patterns;
}

void MidiMixerBase::setPortName(std::string name)
{
    uint8_t strips = 8;
    for (const std::string& p : sevenStripSurfaces())
        if (name.find(p) != std::string::npos)
            strips = 7;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_stripsPerBank = strips;
}

uint8_t MidiMixerBase::bank()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_bank;
}

uint8_t MidiMixerBase::stripsPerBank()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_stripsPerBank;
}

void MidiMixerBase::onControlSurfaceConnection(bool connected)
{
    if (connected)
        QTimer::singleShot(3000, this, SLOT(refreshControlSurface()));
}

void MidiMixerBase::onControlSurfaceFn(MidiControlSurfaceFn fn, uint8_t c, int16_t v)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!isConnected())
        return;
    const uint8_t strips = m_stripsPerBank;
    if (fn == MidiFnBank) {
        if (v != 0 || strips == 0)
            return;
        const unsigned banks = unsigned((m_channels.size() + strips - 1) / strips);
        unsigned bank = m_bank;
        if (c == 1) {
            ++bank;
        } else if (c == 0) {
            if (bank == 0)
                bank = banks;
            --bank; // a bank count of 0 wraps to 0 below
        } else {
            return;
        }
        if (bank >= banks)
            bank = 0;
        m_bank = uint8_t(bank);
        refreshControlSurface();
        return;
    }
    if (c == strips) {
        if (fn == MidiFnFader)
            masterFaderChanged(v);
        else if (fn == MidiFnSelect && v == 0 && m_master)
            m_master->toggleFollowFadeToBlack();
        return;
    }
    if (c > strips)
        return;
    const uint8_t index = uint8_t(m_bank * strips + c);
    if (index >= m_channels.size())
        return;
    MidiMixerChannelBase* strip = m_channels[index];
    switch (fn) {
    case MidiFnVPot: strip->panChanged(v); break;
    case MidiFnFader: strip->faderChanged(v); break;
    case MidiFnSolo:
        if (v == 0)
            toggleSolo(index);
        break;
    case MidiFnMute:
        if (v == 0)
            strip->toggleMixOn();
        break;
    case MidiFnSelect:
        if (v == 0)
            strip->toggleAfv();
        break;
    case MidiFnVPotPush:
        if (v == 0)
            strip->resetPeakLevels();
        break;
    default: break;
    }
}

void MidiMixerBase::sendUnfiltered(MidiControlSurfaceFn fn, uint8_t surfaceChannel, int16_t value)
{
    MidiControlSurfaceUser::setControlSurfaceFn(fn, surfaceChannel, value);
}

void MidiMixerBase::setControlSurfaceFn(MidiControlSurfaceFn fn, uint8_t index, int16_t v)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const uint8_t strips = m_stripsPerBank;
    if (index == m_channels.size()) {
        sendUnfiltered(fn, strips, v);
        return;
    }
    const uint8_t first = uint8_t(m_bank * strips);
    if (strips != 0 && index >= first && index < first + strips)
        sendUnfiltered(fn, uint8_t(index % strips), v);
}

void MidiMixerBase::refreshControlSurface()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    baseRefresh();
}

void MidiMixerBase::baseRefresh()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const uint8_t strips = m_stripsPerBank;
    if (isConnected()) {
        for (MidiMixerChannelBase* strip : m_channels)
            strip->refresh();
        if (m_master)
            m_master->refresh();
        sendUnfiltered(MidiFnBank, 0, int16_t(m_bank + 1));
    }
    for (uint8_t i = 0; i < strips; ++i) {
        if (size_t(m_bank) * strips + i < m_channels.size())
            continue;
        sendUnfiltered(MidiFnMute, i, 0);
        sendUnfiltered(MidiFnSelect, i, 0);
        sendUnfiltered(MidiFnRecArm, i, 0);
        sendUnfiltered(MidiFnFader, i, -8192);
        sendUnfiltered(MidiFnVPot, i, 255);
        sendUnfiltered(MidiFnSolo, i, 0);
    }
}
