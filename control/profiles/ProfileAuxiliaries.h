// The auxiliary outputs ("Auxiliaries": each output's routed source, found by its input id) and
// the colour generators ("ColorGenerators": hue, saturation and luma, found by their position among
// the colour generators) of a profile. Both are inputs of the switcher's input list that answer a
// second interface. The root nodes hold the switcher and the input iterator of the reading pass;
// lookups while restoring take their own iterator (colour generators) or GetById (auxiliaries).
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"

class ProfileNodeAuxiliaries : public ProfileNode {
public:
    explicit ProfileNodeAuxiliaries(IVynSwitcher* switcher);
    ~ProfileNodeAuxiliaries() override;

    int32_t fromXml(const QString& path) override;
    int32_t setUp() override;

    // Whether any input of the switcher is an auxiliary output (an iterator of its own).
    bool hasAux() const;
    // The next auxiliary output of the reading pass and its input id; empty at the end.
    COMPtr<IVynSwitcherInputAux> getNextAux(int64_t& id);
    COMPtr<IVynSwitcherInputAux> getAuxById(int64_t id) const;

private:
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherInputIterator> m_iterator;
};

class ProfileNodeAuxiliary : public ProfileNode {
public:
    explicit ProfileNodeAuxiliary(ProfileNodeAuxiliaries* parent);
    ~ProfileNodeAuxiliary() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherInputAux> aux() const { return m_aux; }

private:
    ProfileNodeAuxiliaries* m_parent;
    COMPtr<IVynSwitcherInputAux> m_aux;
    ProfilePropertyInput* m_id = nullptr;
};

class ProfileNodeColorGenerators : public ProfileNode {
public:
    explicit ProfileNodeColorGenerators(IVynSwitcher* switcher);
    ~ProfileNodeColorGenerators() override;

    int32_t setUp() override;

    // The next colour generator of the reading pass and its position; empty at the end.
    COMPtr<IVynSwitcherInputColor> getNextColorInput(unsigned int& index);

private:
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherInputIterator> m_iterator;
    unsigned int m_count = 0;
};

class ProfileNodeColorGenerator : public ProfileNode {
public:
    ProfileNodeColorGenerator(ProfileNodeColorGenerators* parent, IVynSwitcher* switcher);
    ~ProfileNodeColorGenerator() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    // The colour generator at this 0-based position among the colour generators, counted on a
    // fresh iterator; empty when there are fewer.
    COMPtr<IVynSwitcherInputColor> getColorInputByIndex(unsigned int index) const;
    COMPtr<IVynSwitcherInputColor> color() const { return m_color; }

private:
    ProfileNodeColorGenerators* m_parent;
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherInputColor> m_color;
    ProfilePropertyIndex* m_index = nullptr;
};
