// The Tessara compositors of a profile: "Tessaras" with one "Tessara" per compositor (art, border
// when the compositor has one, and its "Boxes"), found again by its position among the
// compositor inputs, and the switcher-wide cascade flag; boxes are found by their position too.
// The older single "Tessara" directly under "Profile" is bound at set-up to the first compositor:
// it is read from files and restored, never written.
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"

extern const ProfilePropertyEnum::Pair kTessaraArtOptionPairs[2];
extern const ProfilePropertyEnum::Pair kTessaraBorderBevelPairs[4];

class ProfileNodeTessaras;

class ProfileNodeTessara : public ProfileNode {
public:
    explicit ProfileNodeTessara(IVynSwitcher* switcher);
    ~ProfileNodeTessara() override;

    int32_t fromXml(const QString& path) override;
    int32_t toXml(const QString& folder) override;
    // Read from older files only: the node refuses every write.
    bool leftOutOfFile() const override { return true; }
    int32_t setUp() override;

    COMPtr<IVynSwitcherInputTessara> tessara() const { return m_tessara; }
    COMPtr<IVynSwitcherTessaraBorder> tessaraBorder() const { return m_border; }
    // The next box of the bound compositor's iterator, or empty.
    COMPtr<IVynSwitcherTessaraBox> getNextBox();

protected:
    // Holds the compositor, its border when it has one and a new box iterator; kProfileFailed when
    // a call fails.
    int32_t bind(COMPtr<IVynSwitcherInputTessara> tessara);
    void addProperties();

    COMPtr<IVynSwitcher> m_switcher;

private:
    COMPtr<IVynSwitcherInputTessara> m_tessara;
    COMPtr<IVynSwitcherTessaraBorder> m_border;
    COMPtr<IVynSwitcherTessaraBoxIterator> m_boxes;
};

class ProfileNodeTessaraIndexed : public ProfileNodeTessara {
public:
    ProfileNodeTessaraIndexed(ProfileNodeTessaras* parent, IVynSwitcher* switcher);
    ~ProfileNodeTessaraIndexed() override;

    int32_t fromXml(const QString& path) override;
    int32_t toXml(const QString& folder) override;
    bool leftOutOfFile() const override { return false; }
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    // The compositor at this 0-based position among the compositor inputs, or empty.
    COMPtr<IVynSwitcherInputTessara> getTessaraInputByIndex(unsigned int index) const;

private:
    ProfileNodeTessaras* m_parent;
    ProfilePropertyIndex* m_index = nullptr;
};

class ProfileNodeTessaras : public ProfileNode {
public:
    explicit ProfileNodeTessaras(IVynSwitcher* switcher);
    ~ProfileNodeTessaras() override;

    int32_t fromXml(const QString& path) override;
    int32_t setUp() override;

    // The next compositor of the reading pass and its position; empty at the end.
    COMPtr<IVynSwitcherInputTessara> getNextTessaraInput(unsigned int& index);
    IVynSwitcher* getSwitcher() const { return m_switcher.get(); }
    int getTessaraCount() const { return m_count; }

private:
    COMPtr<IVynSwitcher> m_switcher;
    unsigned int m_next = 0;
    COMPtr<IVynSwitcherInputIterator> m_iterator;
    int m_count = 0;
};

class ProfileNodeTessaraBoxes : public ProfileNode {
public:
    explicit ProfileNodeTessaraBoxes(ProfileNodeTessara* tessara);

    int32_t setUp() override;

    COMPtr<IVynSwitcherTessaraBox> getNextBox(unsigned int& index);
    COMPtr<IVynSwitcherTessaraBox> getBoxByIndex(unsigned int index) const;
    ProfileNodeTessara* tessara() const { return m_tessara; }

private:
    ProfileNodeTessara* m_tessara;
    unsigned int m_next = 0;
};

class ProfileNodeTessaraBox : public ProfileNode {
public:
    explicit ProfileNodeTessaraBox(ProfileNodeTessaraBoxes* boxes);
    ~ProfileNodeTessaraBox() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherTessaraBox> box() const { return m_box; }

private:
    ProfileNodeTessaraBoxes* m_boxes;
    COMPtr<IVynSwitcherTessaraBox> m_box;
    ProfilePropertyIndex* m_index = nullptr;
};
