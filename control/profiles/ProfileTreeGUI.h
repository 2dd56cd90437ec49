// The profile tree bound to one switcher: the root "Profile" with its format version and the
// switcher's product, and the area nodes in their fixed order. The tree keeps the video mode that
// a task expects the switcher to have, so a task can tell its own mode change from another one,
// and whether a restore suspended streaming.
#pragma once

#include "ProfileProperty.h"
#include "ProfileTree.h"

#include <atomic>

class IVynSwitcher;

// The products a profile names: every product of the family by its name, one of them twice (the
// earlier name is read, the current one written).
extern const ProfilePropertyEnum::Pair kProductIdPairs[24];

class ProfilePropertyMajorVersion : public ProfilePropertyU32 {
public:
    ProfilePropertyMajorVersion();
    bool fromApi(const QString& path) override;
};

class ProfilePropertyMinorVersion : public ProfilePropertyU32 {
public:
    ProfilePropertyMinorVersion();
    bool fromApi(const QString& path) override;
};

// Holds a reference on the switcher for its lifetime.
class ProfilePropertyProduct : public ProfilePropertyEnum {
public:
    explicit ProfilePropertyProduct(IVynSwitcher* switcher);
    ~ProfilePropertyProduct() override;

    bool fromApi(const QString& path) override;
    // A product missing from the table is left out of the file rather than failing the write.
    bool toXml(QXmlStreamWriter& writer) override;

private:
    IVynSwitcher* m_switcher;
};

class ProfileTreeGUI : public ProfileTree {
public:
    // Any value that is no valid mode: the first change of the mode then cancels the task.
    static constexpr unsigned int kUnknownVideoMode = 0xFFFFFFFFu;

    explicit ProfileTreeGUI(IVynSwitcher* switcher);

    bool setUp() override;

    IVynSwitcher* switcher() const { return m_switcher; }
    unsigned int targetVideoMode() const { return m_targetVideoMode.load(); }
    void setTargetVideoMode(unsigned int mode) { m_targetVideoMode.store(mode); }
    bool getDidSuspendStreaming() const { return m_didSuspendStreaming.load(); }
    void setDidSuspendStreaming() { m_didSuspendStreaming.store(true); }

    // The items of each collection: at most as many as the largest switcher has, each index or
    // id once.
    ItemLimit itemLimit(const ProfileNode* parent, const ProfileNode* templ) const override;
    // Positions, sizes, rotations and fractions outside what the switcher takes are clamped, a
    // number that is not finite is left unset; an input's long name is cut to 20 bytes and one
    // with control characters left unset, a label of more than 4 printable ASCII characters too.
    QString checkReadValue(const ProfileNode* node, ProfileProperty* property) const override;

protected:
    // Appends the area nodes to the root in their order.
    virtual void appendAreas(ProfileNode* root);

private:
    IVynSwitcher* m_switcher; // no reference: the task's wrapper holds one
    std::atomic<unsigned int> m_targetVideoMode{kUnknownVideoMode};
    std::atomic<bool> m_didSuspendStreaming{false};
};
