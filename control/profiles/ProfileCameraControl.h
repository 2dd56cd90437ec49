// The camera settings of a profile ("CameraControl"): one "Parameter" per camera-control parameter
// of a fixed table (lens aperture, sensor gain, ND filter, exposure, detail, white balance, test
// pattern and the colour corrector) read from and sent to the switcher's camera control, and one
// "Property" per setting the program keeps itself per camera (coarse aperture and lock) in the
// camera-control model. The value attributes are made at run time from the parameter found. The
// sensor gain is saved in decibels only; restoring either form also sends the other one.
// Everything is applied in stage 0.
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherDevicesAPI.h"

#include <QVariant>

#include <cstdint>

extern const ProfilePropertyEnum::Pair kCategoryPairs[4];
extern const ProfilePropertyEnum::Pair kCCPropertyPairs[2];

struct ProfileCCParameterRow {
    uint32_t parameter;
    uint32_t type; // a type code of the camera-control interface
    unsigned int count;
    const char* const* names;
};

struct ProfileCCCategoryInfo {
    uint32_t category;
    const ProfilePropertyEnum::Pair* pairs;
    unsigned int pairCount;
    const ProfileCCParameterRow* rows;
    unsigned int rowCount;
};

// The table of a category, or null; the row of a parameter, or null.
const ProfileCCCategoryInfo* profileCCCategory(uint32_t category);
const ProfileCCParameterRow* profileCCRow(const ProfileCCCategoryInfo* info, uint32_t parameter);

bool ConvertDecibelsToHundredISO(int8_t db, int8_t& out);
bool ConvertHundredISOToDecibels(int8_t iso, int8_t& out);

class ProfileNodeCameraControl : public ProfileNode {
public:
    explicit ProfileNodeCameraControl(IVynSwitcher* switcher);
    ~ProfileNodeCameraControl() override;

    int32_t setUp() override;

    COMPtr<IVynSwitcherCameraControl> cameraControl() const { return m_control; }
    bool getNextParameter(uint32_t& device, uint32_t& category, uint32_t& parameter);
    bool getNextProperty(uint32_t& device, uint32_t& property);

private:
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherCameraControl> m_control;
    COMPtr<IVynSwitcherCameraControlParameterIterator> m_iterator;
    uint32_t m_camera = 0;
    uint32_t m_property = 0;
};

class ProfileNodeCCBase : public ProfileNode {
public:
    ProfileNodeCCBase(const QString& name, ProfileNodeCameraControl* control);

    bool device(uint32_t& out) const;
    // Appends a value property of this type under `name`, set when `value` is valid.
    bool createProperty(uint32_t type, const char* name, const QVariant& value);

protected:
    ProfileNodeCameraControl* m_control;
    ProfilePropertyU32* m_device;
};

class ProfileNodeCCParameter : public ProfileNodeCCBase {
public:
    explicit ProfileNodeCCParameter(ProfileNodeCameraControl* control);

    bool category(uint32_t& out) const;
    bool parameter(uint32_t& out) const;

    int32_t toXml(const QString& folder) override;
    bool leftOutOfFile() const override;
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    ProfileNode* create() override;

    // Makes the value properties of the row the category and parameter name (reading a file).
    int32_t makeValueProperties();

private:
    ProfilePropertyEnum* m_category;
    ProfilePropertyEnum* m_parameter;
};

class ProfileNodeCCProperty : public ProfileNodeCCBase {
public:
    explicit ProfileNodeCCProperty(ProfileNodeCameraControl* control);

    int32_t toXml(const QString& folder) override;
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    ProfileNode* create() override;

    // Makes the unset value properties of the setting named (reading a file).
    void makeValueProperties(uint32_t property);

private:
    ProfilePropertyEnum* m_property;
};
