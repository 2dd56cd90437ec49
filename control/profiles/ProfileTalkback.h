// Audio routing under "Settings": whether each monitor output of the classic mixer is enabled
// ("AudioMonitors", by index; left out with the Veltrix mixer), and the SDI mute of the production
// ("Talkback") and engineering ("EngineeringTalkback") talkback, as a whole and per audio input
// that can be muted ("TalkbackInputs", found again by audio input id).
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherAudioAPI.h"

class ProfileNodeAudioMonitors : public ProfileNode {
public:
    explicit ProfileNodeAudioMonitors(IVynSwitcher* switcher);
    ~ProfileNodeAudioMonitors() override;

    int32_t setUp() override;

    COMPtr<IVynSwitcherAudioMonitorOutput> getNextAM(unsigned int& index);
    COMPtr<IVynSwitcherAudioMonitorOutput> getAMByIndex(unsigned int index) const;

private:
    COMPtr<IVynSwitcher> m_switcher;
    unsigned int m_counter = 0;
    COMPtr<IVynSwitcherAudioMonitorOutputIterator> m_iterator;
};

class ProfileNodeAudioMonitor : public ProfileNode {
public:
    explicit ProfileNodeAudioMonitor(ProfileNodeAudioMonitors* parent);

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherAudioMonitorOutput> getAM() const { return m_output; }

private:
    ProfileNodeAudioMonitors* m_parent;
    COMPtr<IVynSwitcherAudioMonitorOutput> m_output;
    ProfilePropertyIndex* m_index = nullptr;
};

class ProfileNodeTalkback : public ProfileNode {
public:
    ProfileNodeTalkback(IVynSwitcher* switcher, uint32_t talkbackId);
    ~ProfileNodeTalkback() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;

    COMPtr<IVynSwitcher> getSwitcher() const { return m_switcher; }
    COMPtr<IVynSwitcherTalkback> getTalkback() const { return m_talkback; }

private:
    int32_t find();

    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherTalkback> m_talkback;
    uint32_t m_id;
};

class ProfileNodeTalkbackInputs : public ProfileNode {
public:
    explicit ProfileNodeTalkbackInputs(ProfileNodeTalkback* talkback);
    ~ProfileNodeTalkbackInputs() override;

    int32_t setUp() override;

    COMPtr<IVynSwitcherTalkback> getTalkback() const { return m_talkback->getTalkback(); }
    // The next input of the mixer whose SDI talkback can be muted; false at the end.
    bool getNextInputId(int64_t& id);

private:
    ProfileNodeTalkback* m_talkback;
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherAudioInputIterator> m_classic;
    COMPtr<IVynSwitcherVeltrixAudioInputIterator> m_veltrix;
};

class ProfileNodeTalkbackInput : public ProfileNode {
public:
    explicit ProfileNodeTalkbackInput(ProfileNodeTalkbackInputs* parent);

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    HRESULT getMuteSDI(bool* mute) const;
    HRESULT setMuteSDI(bool mute) const;

private:
    int64_t m_current = 0;
    ProfileNodeTalkbackInputs* m_parent;
    ProfilePropertyAudioInput* m_id = nullptr;
};
