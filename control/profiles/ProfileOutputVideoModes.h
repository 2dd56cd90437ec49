// The video modes of the multiview output and of the down-converted HD output per core video mode
// ("MultiViewVideoModes", "DownConvertedHDVideoModes" under "Settings"): one fixed item per row
// of the shared video-mode table, in its row order, each written only when the switcher supports
// its core mode and reports a value. A restore goes by the saved core mode, passes over modes the
// target does not support and sends nothing when the value is already there.
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"

// One output's three root calls.
struct ProfileOutputModeCalls {
    const char* element;
    const char* attribute;
    HRESULT (IVynSwitcher::*get)(uint32_t core, uint32_t* mode);
    HRESULT (IVynSwitcher::*set)(uint32_t core, uint32_t mode);
    HRESULT (IVynSwitcher::*supports)(uint32_t core, uint32_t mode, bool* supported);
    // A getter's E_NOTIMPL (no such output) leaves the item out quietly.
    bool absentWhenNotImplemented;
};

class ProfileNodeOutputVideoMode : public ProfileNode {
public:
    ProfileNodeOutputVideoMode(const ProfileOutputModeCalls& calls, uint32_t mode, IVynSwitcher* switcher);
    ~ProfileNodeOutputVideoMode() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;

private:
    const ProfileOutputModeCalls& m_calls;
    uint32_t m_mode;
    COMPtr<IVynSwitcher> m_switcher;
    ProfilePropertyEnum* m_core = nullptr;
    ProfilePropertyEnum* m_value = nullptr;
};

class ProfileNodeMultiViewVideoModes : public ProfileNode {
public:
    explicit ProfileNodeMultiViewVideoModes(IVynSwitcher* switcher);
    ~ProfileNodeMultiViewVideoModes() override;
    // Left out (1) on a switcher without multiviews.
    int32_t setUp() override;

private:
    COMPtr<IVynSwitcher> m_switcher;
};

class ProfileNodeDownConvertedHDVideoModes : public ProfileNode {
public:
    explicit ProfileNodeDownConvertedHDVideoModes(IVynSwitcher* switcher);
    ~ProfileNodeDownConvertedHDVideoModes() override;
    int32_t setUp() override;

private:
    COMPtr<IVynSwitcher> m_switcher;
};
