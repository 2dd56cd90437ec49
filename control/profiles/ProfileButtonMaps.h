// The operator's mapping of the panel buttons for the switcher's model ("ButtonMapping" under
// "Settings"): per button its external input and its camera model, kept in this program's
// settings store by product id. Buttons beyond the target model's count are skipped.
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"

class ProfileNodeButtonMaps : public ProfileNode {
public:
    explicit ProfileNodeButtonMaps(IVynSwitcher* switcher);
    ~ProfileNodeButtonMaps() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;

    bool nextButtonMap(int& index, int& externalInput, bool& mapped, QString& modelName);
    unsigned int buttonCount() const { return m_count; }
    uint32_t productId() const { return m_productId; }

private:
    int32_t apiSetUp();

    COMPtr<IVynSwitcher> m_switcher;
    int m_counter = 0;
    unsigned int m_count = 0;
    uint32_t m_productId = 0;
};

class ProfileNodeButtonMap : public ProfileNode {
public:
    explicit ProfileNodeButtonMap(ProfileNodeButtonMaps* parent);

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

private:
    ProfileNodeButtonMaps* m_parent;
    ProfilePropertyIndex* m_index = nullptr;
    ProfilePropertyS64* m_externalInput = nullptr;
    ProfilePropertyBool* m_mapped = nullptr;
    ProfilePropertyQString* m_modelName = nullptr;
};
