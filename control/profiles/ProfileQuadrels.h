// The switcher's external disk recorders in a profile ("Quadrels"): one "Quadrel" per recorder
// slot, matched by its id, with its network address in dotted form, the input carrying its
// picture and its auto-roll settings. Everything is applied in stage 0.
//
// An address must be four decimal parts from 0 to 255; anything else fails that attribute
// without a call, so a broken file never points a recorder at some other host.
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherDevicesAPI.h"

class ProfileNodeQuadrels : public ProfileNode {
public:
    explicit ProfileNodeQuadrels(IVynSwitcher* switcher);
    ~ProfileNodeQuadrels() override;

    int32_t setUp() override;
    // The next recorder of the set-up's iterator, or none.
    COMPtr<IVynSwitcherQuadrel> getNextQuadrel();

private:
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherQuadrelIterator> m_iterator;
};

class ProfileNodeQuadrel : public ProfileNode {
public:
    class ProfilePropertyNetworkAddress : public ProfilePropertyQString {
    public:
        explicit ProfilePropertyNetworkAddress(ProfileNodeQuadrel* node);
        bool fromApi(const QString& path) override;
        bool toApi(const QString& path) override;

        static QString format(uint32_t address);
        // Four dot-separated decimal parts of 0-255, the first the most significant byte.
        static bool parse(const QString& text, uint32_t& address);

    private:
        ProfileNodeQuadrel* m_node;
    };

    ProfileNodeQuadrel(ProfileNodeQuadrels* parent, IVynSwitcher* switcher);
    ~ProfileNodeQuadrel() override;

    int32_t setUp() override;
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherQuadrel> quadrel() const { return m_quadrel; }

private:
    ProfileNodeQuadrels* m_parent;
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherQuadrel> m_quadrel;
    ProfilePropertyId* m_id = nullptr;
};
