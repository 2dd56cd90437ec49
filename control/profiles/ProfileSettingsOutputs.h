// Three lists under "Settings": the mix-minus outputs' audio modes ("MixMinusOutputs"), the serial
// remote ports' functions ("Remotes"), both saved in the switcher's order by index and found again
// by it (indices the target lacks are skipped), and the external inputs' names and connectors
// ("Inputs"), saved in the switcher's order and found again by input id.
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherAudioAPI.h"
#include "VynSwitcherDevicesAPI.h"

extern const ProfilePropertyEnum::Pair kMixMinusOutputAudioModePairs[2];
extern const ProfilePropertyEnum::Pair kProfileRemoteFunctionPairs[3];
extern const ProfilePropertyEnum::Pair kExternalPortTypePairs[6];

// A list of one kind of switcher object walked with the switcher's iterator `Iterator`.
template <class Iterator, class Object>
class ProfileNodeObjectList : public ProfileNode {
public:
    ProfileNodeObjectList(const QString& name, IVynSwitcher* switcher, const CFUUIDBytes& iteratorId);

    int32_t setUp() override;

    COMPtr<Object> getNext(unsigned int& index);
    COMPtr<Object> getByIndex(unsigned int index) const;

protected:
    virtual ProfileNode* newItem() = 0;

private:
    COMPtr<IVynSwitcher> m_switcher;
    CFUUIDBytes m_iteratorId;
    unsigned int m_counter = 0;
    COMPtr<Iterator> m_iterator;
};

class ProfileNodeMixMinusOutputs
    : public ProfileNodeObjectList<IVynSwitcherMixMinusOutputIterator, IVynSwitcherMixMinusOutput> {
public:
    explicit ProfileNodeMixMinusOutputs(IVynSwitcher* switcher);

protected:
    ProfileNode* newItem() override;
};

class ProfileNodeMixMinusOutput : public ProfileNode {
public:
    explicit ProfileNodeMixMinusOutput(ProfileNodeMixMinusOutputs* parent);

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherMixMinusOutput> getMixMinusOutput() const { return m_output; }

private:
    ProfileNodeMixMinusOutputs* m_parent;
    COMPtr<IVynSwitcherMixMinusOutput> m_output;
    ProfilePropertyIndex* m_index = nullptr;
    ProfilePropertyEnum* m_mode = nullptr;
};

class ProfileNodeRemotes : public ProfileNodeObjectList<IVynSwitcherSerialPortIterator, IVynSwitcherSerialPort> {
public:
    explicit ProfileNodeRemotes(IVynSwitcher* switcher);

protected:
    ProfileNode* newItem() override;
};

class ProfileNodeRemote : public ProfileNode {
public:
    explicit ProfileNodeRemote(ProfileNodeRemotes* parent);

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherSerialPort> getSP() const { return m_port; }
    // Whether the port reported the saved function as supported at this restore.
    bool functionSupported() const { return m_supported; }

private:
    ProfileNodeRemotes* m_parent;
    COMPtr<IVynSwitcherSerialPort> m_port;
    ProfilePropertyIndex* m_index = nullptr;
    ProfilePropertyEnum* m_function = nullptr;
    bool m_supported = false;
};

class ProfileNodeInputs : public ProfileNode {
public:
    explicit ProfileNodeInputs(IVynSwitcher* switcher);
    ~ProfileNodeInputs() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;

    // The next input with an external connector; empty at the end.
    COMPtr<IVynSwitcherInput> getNextInput();
    COMPtr<IVynSwitcherInput> getInputById(int64_t id) const;

private:
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherInputIterator> m_iterator;
};

class ProfileNodeInput : public ProfileNode {
public:
    explicit ProfileNodeInput(ProfileNodeInputs* parent);

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherInput> input() const { return m_input; }

private:
    ProfileNodeInputs* m_parent;
    COMPtr<IVynSwitcherInput> m_input;
    ProfilePropertyInput* m_id = nullptr;
};
