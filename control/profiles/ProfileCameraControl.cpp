/*
 * Copies camera settings between the switcher, the node tree and profile files, driven by static
 * tables of categories, parameters, value types and attribute names. The top node hands out a
 * parameter iterator and a camera/property counter; each child node pulls the next entry from it
 * in fromApi and returns 1 when nothing is left. When a file is read, the category chooses the
 * parameter names and the parameter then creates its value attributes, so the category has to be
 * known first. toApi looks up the same table row, checks the values and sends them to the switcher
 * or to the camera model.
 */
#include "ProfileCameraControl.h"

#include "APICameraControl.h"
#include "CameraControlModel.h"
#include "CameraControlVynModel.h"
#include "VynCommonQt.h"
#include "VynSwitcherInterfaceIds.h"

#include <QXmlStreamAttribute>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace {

// These codes select the branch in createProperty, fromApi and toApi, and they are compared with
// the type the switcher reports, so a table row with the wrong code is skipped on reading.
constexpr uint32_t kTypeFlags = VynFourCC("ccvb");
constexpr uint32_t kTypeInt8 = VynFourCC("ccs8");
constexpr uint32_t kTypeInt16 = VynFourCC("ccs1");
constexpr uint32_t kTypeInt32 = VynFourCC("ccs3");
constexpr uint32_t kTypeInt64 = VynFourCC("ccs6");
constexpr uint32_t kTypeFloat = VynFourCC("ccfp");
constexpr uint32_t kTypeText = VynFourCC("ccu8");

// The pair of video parameters that toApi keeps in step and of which only the decibel form reaches
// the file.
constexpr uint32_t kCategoryVideo = 1;
constexpr uint32_t kSensorGain = 1;
constexpr uint32_t kSensorGainInDecibels = 13;

// The values 0 and 1 are also the steps of the counter in getNextProperty, so a further setting
// needs a change there as well.
constexpr uint32_t kApertureCoarse = 0;
constexpr uint32_t kLocked = 1;

// Single-valued parameters and both per-camera settings share this attribute name; toApi and toXml
// look it up again by the same constant.
const char kValueKey[] = "value";
const char* const kValueKeys[] = {kValueKey};
// The order of the names is the order of the values in the arrays exchanged with the switcher:
// index 0 is the temperature, index 1 the tint.
const char* const kWhiteBalanceKeys[] = {"temperature", "tint"};
const char* const kColourKeys[] = {"red", "green", "blue", "luma"};
const char* const kContrastKeys[] = {"pivot", "adjust"};
const char* const kColourAdjustKeys[] = {"hue", "saturation"};

// Each category has two tables: the pairs translate between number and file name, the rows give
// type, value count and attribute names. A parameter needs an entry in both.
const ProfilePropertyEnum::Pair kLensPairs[] = {{2, "ApertureFstop"}};
const ProfileCCParameterRow kLensInfo[] = {{2, kTypeFloat, 1, kValueKeys}};

const ProfilePropertyEnum::Pair kVideoPairs[] = {
    {1, "SensorGain"}, {13, "SensorGainInDecibels"}, {16, "SensorNDFilter"},
    {5, "Exposure"},   {8, "DetailLevel"},           {2, "ManualWhiteBalance"},
};
// Row {2, kTypeInt16, 2, kWhiteBalanceKeys}, for instance, makes "ManualWhiteBalance" an element
// with two 16-bit values, "temperature" and "tint".
const ProfileCCParameterRow kVideoInfo[] = {
    {1, kTypeInt8, 1, kValueKeys},   {13, kTypeInt8, 1, kValueKeys}, {16, kTypeFloat, 1, kValueKeys},
    {5, kTypeInt32, 1, kValueKeys},  {8, kTypeInt8, 1, kValueKeys},  {2, kTypeInt16, 2, kWhiteBalanceKeys},
};

const ProfilePropertyEnum::Pair kOutputPairs[] = {{1, "TestPattern"}};
const ProfileCCParameterRow kOutputInfo[] = {{1, kTypeFlags, 1, kValueKeys}};

const ProfilePropertyEnum::Pair kColourCorrectionPairs[] = {
    {0, "LiftAdjust"},     {1, "GammaAdjust"}, {2, "GainAdjust"},  {3, "OffsetAdjust"},
    {4, "ContrastAdjust"}, {5, "LumaMix"},     {6, "ColorAdjust"},
};
// The four-value rows use red, green, blue, luma in that order; swapping names here would swap
// channels in files already saved.
const ProfileCCParameterRow kColourCorrectionInfo[] = {
    {0, kTypeFloat, 4, kColourKeys},   {1, kTypeFloat, 4, kColourKeys}, {2, kTypeFloat, 4, kColourKeys},
    {3, kTypeFloat, 4, kColourKeys},   {4, kTypeFloat, 2, kContrastKeys}, {5, kTypeFloat, 1, kValueKeys},
    {6, kTypeFloat, 2, kColourAdjustKeys},
};

// The counts are written by hand and bound the loops over pairs and rows, so they have to follow
// the array sizes above, for example 6 and 6 for video.
const ProfileCCCategoryInfo kCategoryInfo[] = {
    {0, kLensPairs, 1, kLensInfo, 1},
    {1, kVideoPairs, 6, kVideoInfo, 6},
    {3, kOutputPairs, 1, kOutputInfo, 1},
    {8, kColourCorrectionPairs, 7, kColourCorrectionInfo, 7},
};

// "category": a known category hands its parameter names to "parameter".
class ProfilePropertyCategory : public ProfilePropertyEnum {
public:
    // Takes the parameter property whose names it will switch, so that one has to be constructed
    // first.
    explicit ProfilePropertyCategory(ProfilePropertyEnum* parameter)
        : ProfilePropertyEnum(QStringLiteral("category"), kCategoryPairs, 4), m_parameter(parameter)
    {
    }
    using ProfilePropertyEnum::setValue;
    // Sets the number and, for a category in the tables, gives the parameter property that
    // category's names. An unknown category returns false and leaves the parameter's names as they
    // were.
    bool setValue(unsigned int value) override
    {
        ProfilePropertyEnum::setValue(value);
        const ProfileCCCategoryInfo* info = profileCCCategory(value);
        if (!info)
            return false;
        // Parameter numbers repeat between categories: 1 is "SensorGain" under video but
        // "TestPattern" under output, so the names must change with the category.
        m_parameter->setPairs(info->pairs, info->pairCount);
        return true;
    }

private:
    ProfilePropertyEnum* m_parameter;
};

// "parameter": starts without names and gets them from the category. Reading it from a file also
// triggers the creation of the node's value attributes.
class ProfilePropertyParameter : public ProfilePropertyEnum {
public:
    explicit ProfilePropertyParameter(ProfileNodeCCParameter* node)
        : ProfilePropertyEnum(QStringLiteral("parameter"), nullptr, 0), m_node(node)
    {
    }
    // By the time this runs the category must be set, as makeValueProperties needs both numbers to
    // find the row and fails otherwise.
    int32_t fromXml(const QXmlStreamAttribute& attribute) override
    {
        const int32_t read = ProfilePropertyEnum::fromXml(attribute);
        if (read < 0)
            return read;
        return m_node->makeValueProperties();
    }

private:
    ProfileNodeCCParameter* m_node;
};

// "property": reading it from a file makes the value attributes that belong to the named setting,
// which do not exist before then.
class ProfilePropertyCCProperty : public ProfilePropertyEnum {
public:
    explicit ProfilePropertyCCProperty(ProfileNodeCCProperty* node)
        : ProfilePropertyEnum(QStringLiteral("property"), kCCPropertyPairs, 2), m_node(node)
    {
    }
    int32_t fromXml(const QXmlStreamAttribute& attribute) override
    {
        const int32_t read = ProfilePropertyEnum::fromXml(attribute);
        if (read < 0)
            return read;
        unsigned int p = 0;
        // Without a value no attributes are made and the read still succeeds; toApi later fails
        // for such a node.
        if (value(p))
            m_node->makeValueProperties(p);
        return kProfileOk;
    }

private:
    ProfileNodeCCProperty* m_node;
};

// The older files' "ApertureCoarse" on "Property": read, never written (the node writes its
// value as "value").
class ProfilePropertyLegacyAperture : public ProfilePropertyFloat {
public:
    ProfilePropertyLegacyAperture() : ProfilePropertyFloat(QStringLiteral("ApertureCoarse"), 11, 1) {}
    bool toXml(QXmlStreamWriter&) override { return true; }
    bool isWritten() const override { return false; }
};

// Device numbers start at 1 while the model's index starts at 0, so device 3 is index 2. Device 0
// gives a null pointer, which also keeps the subtraction from wrapping around.
QSharedPointer<CameraControlVynModel> cameraAt(uint32_t device)
{
    if (device == 0)
        return {};
    return CameraControlModel::getInstance()->getVynModelAtIndex(int(device - 1));
}

// Collects the row's values in table order, converted to T. Returns false at the first attribute
// that is absent or unset, so a partly filled parameter is never sent.
template <class T>
bool valuesOf(ProfileNode* node, const ProfileCCParameterRow* row, std::vector<T>& out)
{
    out.clear();
    for (unsigned int i = 0; i < row->count; ++i) {
        ProfileProperty* p = node->getProperty(QLatin1String(row->names[i]));
        QVariant v;
        if (!p || !p->value(v))
            return false;
        out.push_back(v.value<T>());
    }
    return true;
}

// The values as the camera's type `T` takes them; false, with each value that does not fit named,
// when any does not: the parameter is then not sent.
template <class T>
bool narrowed(ProfileNode* node, const ProfileCCParameterRow* row, const std::vector<qlonglong>& in, std::vector<T>& out)
{
    bool fits = true;
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        // The comparison is made in 64 bits before the cast: for int8_t a 200 is reported as
        // outside -128 to 127 rather than turning into another number.
        if (in[i] < qlonglong(std::numeric_limits<T>::min()) || in[i] > qlonglong(std::numeric_limits<T>::max())) {
            node->report(QStringLiteral("%1: '%2' %3 is outside %4 to %5; it is not restored")
                             .arg(node->label(), QLatin1String(row->names[i]), QString::number(in[i]),
                                  QString::number(qlonglong(std::numeric_limits<T>::min())),
                                  QString::number(qlonglong(std::numeric_limits<T>::max()))));
            fits = false;
        }
        // Appended even when out of range, which keeps the positions aligned; the callers drop the
        // whole list when the result is false.
        out.push_back(T(in[i]));
    }
    return fits;
}

// Reports each NaN or infinity by attribute name instead of stopping at the first, so one restore
// lists them all.
bool finite(ProfileNode* node, const ProfileCCParameterRow* row, const std::vector<double>& values)
{
    bool all = true;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i])) {
            node->report(QStringLiteral("%1: '%2' is not a finite number; it is not restored")
                             .arg(node->label(), QLatin1String(row->names[i])));
            all = false;
        }
    }
    return all;
}

} // namespace

// The constructor of the category property passes the count 4 separately, and the numbers must
// match the categories in kCategoryInfo.
const ProfilePropertyEnum::Pair kCategoryPairs[4] = {{0, "Lens"}, {1, "Video"}, {3, "Output"}, {8, "ColorCorrection"}};
const ProfilePropertyEnum::Pair kCCPropertyPairs[2] = {{kApertureCoarse, "ApertureCoarse"}, {kLocked, "Locked"}};

const ProfileCCCategoryInfo* profileCCCategory(uint32_t category)
{
    for (const ProfileCCCategoryInfo& info : kCategoryInfo)
        if (info.category == category)
            return &info;
    return nullptr;
}

// Accepts the null that profileCCCategory returns for an unknown category, so the two lookups can
// be nested without a check between them.
const ProfileCCParameterRow* profileCCRow(const ProfileCCCategoryInfo* info, uint32_t parameter)
{
    if (!info)
        return nullptr;
    for (unsigned int i = 0; i < info->rowCount; ++i)
        if (info->rows[i].parameter == parameter)
            return &info->rows[i];
    return nullptr;
}

// Looks the decibel value up exactly, with no rounding to a neighbour. On a miss out is -1 and the
// result false; callers should go by the result.
bool ConvertDecibelsToHundredISO(int8_t db, int8_t& out)
{
    const auto it = kDecibelsToHundredISOMap.find(db);
    if (it == kDecibelsToHundredISOMap.end()) {
        out = -1;
        return false;
    }
    out = it->second;
    return true;
}

// Searches the same map by its second member. If several entries shared that value, the first one
// met would be returned.
bool ConvertHundredISOToDecibels(int8_t iso, int8_t& out)
{
    for (const auto& entry : kDecibelsToHundredISOMap)
        if (entry.second == iso) {
            out = entry.first;
            return true;
        }
    out = -1;
    return false;
}

// ProfileNodeCameraControl

ProfileNodeCameraControl::ProfileNodeCameraControl(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("CameraControl"), QStringLiteral("Camera"), QStringLiteral("Camera Settings")),
      m_switcher(switcher)
{
}

ProfileNodeCameraControl::~ProfileNodeCameraControl() = default;

// Fetches the camera control and its iterator afresh. If either is unavailable it returns 1 before
// the child templates are added, so there are no nodes to walk.
int32_t ProfileNodeCameraControl::setUp()
{
    m_control.reset();
    m_iterator.reset();
    if (!m_switcher || !m_control.queryFrom(m_switcher.get(), IID_IVynSwitcherCameraControl))
        return 1;
    // Success needs both S_OK and a non-null pointer, since getNextParameter relies on the pointer
    // alone.
    if (m_control->CreateIterator(IID_IVynSwitcherCameraControlParameterIterator, m_iterator.outVoid()) != S_OK ||
        !m_iterator) {
        m_iterator.reset();
        return 1;
    }
    appendChildTemplate(new ProfileNodeCCParameter(this));
    appendChildTemplate(new ProfileNodeCCProperty(this));
    return kProfileOk;
}

// Moves the shared iterator on by one entry. All parameter nodes draw from it, so each entry is
// seen once; anything but S_OK, or no iterator, ends the walk.
bool ProfileNodeCameraControl::getNextParameter(uint32_t& device, uint32_t& category, uint32_t& parameter)
{
    return m_iterator && m_iterator->Next(&device, &category, &parameter) == S_OK;
}

// Walks both settings of each camera in turn: successive calls give device 1 property 0, device 1
// property 1, device 2 property 0 and so on. Returns false, with the outputs untouched, when there
// is no model at the index.
bool ProfileNodeCameraControl::getNextProperty(uint32_t& device, uint32_t& property)
{
    const bool found = !CameraControlModel::getInstance()->getVynModelAtIndex(int(m_camera)).isNull();
    if (found) {
        device = m_camera + 1;
        property = m_property;
    }
    // After the second setting the counter returns to 0 and the next camera begins.
    if (m_property > 0) {
        m_property = 0;
        ++m_camera;
    } else {
        ++m_property;
    }
    return found;
}

// ProfileNodeCCBase

ProfileNodeCCBase::ProfileNodeCCBase(const QString& name, ProfileNodeCameraControl* control)
    : ProfileNode(name, QString(), QString()), m_control(control), m_device(new ProfilePropertyU32(QStringLiteral("device")))
{
    appendProperty(m_device);
}

// Returns false and leaves out alone when no device was read or set; category and parameter below
// follow the same rule.
bool ProfileNodeCCBase::device(uint32_t& out) const
{
    unsigned int v = 0;
    if (!m_device->value(v))
        return false;
    out = v;
    return true;
}

bool ProfileNodeCCBase::createProperty(uint32_t type, const char* name, const QVariant& value)
{
    const QString key = QLatin1String(name);
    ProfileProperty* p = nullptr;
    switch (type) {
    case kTypeFlags: {
        auto* b = new (std::nothrow) ProfilePropertyBool(key);
        if (b && value.isValid())
            b->setValue(value.toBool() ? 1u : 0u);
        p = b;
        break;
    }
    // All integer widths share one 64-bit property; the limits of the real type are applied only
    // in toApi, by narrowed.
    case kTypeInt8:
    case kTypeInt16:
    case kTypeInt32:
    case kTypeInt64: {
        auto* s = new (std::nothrow) ProfilePropertyS64(key);
        if (s && value.isValid())
            s->setValue(value.toLongLong());
        p = s;
        break;
    }
    case kTypeFloat: {
        // The two numbers are the same as in the property for the older "ApertureCoarse", so both
        // forms of the value are treated alike.
        auto* f = new (std::nothrow) ProfilePropertyFloat(key, 11, 1);
        if (f && value.isValid())
            f->setValue(value.toDouble());
        p = f;
        break;
    }
    case kTypeText: {
        auto* t = new (std::nothrow) ProfilePropertyQString(key);
        if (t && value.isValid())
            t->setValue(value.toString());
        p = t;
        break;
    }
    default:
        return false;
    }
    // A failed allocation is caught here once for all types; nothing has been appended at that
    // point.
    if (!p)
        return false;
    appendProperty(p);
    return true;
}

// ProfileNodeCCParameter

ProfileNodeCCParameter::ProfileNodeCCParameter(ProfileNodeCameraControl* control)
    : ProfileNodeCCBase(QStringLiteral("Parameter"), control)
{
    // The parameter property is created first because the category property keeps a pointer to it;
    // they are appended the other way round, category before parameter.
    m_parameter = new ProfilePropertyParameter(this);
    m_category = new ProfilePropertyCategory(m_parameter);
    appendProperty(m_category);
    appendProperty(m_parameter);
}

// Makes an empty node bound to the same top node, so the copy draws from the same iterator.
ProfileNode* ProfileNodeCCParameter::create() { return new (std::nothrow) ProfileNodeCCParameter(m_control); }

bool ProfileNodeCCParameter::category(uint32_t& out) const
{
    unsigned int v = 0;
    if (!m_category->value(v))
        return false;
    out = v;
    return true;
}

bool ProfileNodeCCParameter::parameter(uint32_t& out) const
{
    unsigned int v = 0;
    if (!m_parameter->value(v))
        return false;
    out = v;
    return true;
}

// Gives the node one unset attribute per value of its row, ready to be filled from the file:
// "SensorGain" gets "value", "ManualWhiteBalance" gets "temperature" and "tint". Fails when the
// category or parameter is unset or not in the tables.
int32_t ProfileNodeCCParameter::makeValueProperties()
{
    uint32_t c = 0, p = 0;
    if (!category(c) || !parameter(p))
        return kProfileFailed;
    const ProfileCCParameterRow* row = profileCCRow(profileCCCategory(c), p);
    if (!row)
        return kProfileFailed;
    for (unsigned int i = 0; i < row->count; ++i)
        if (!getProperty(QLatin1String(row->names[i])))
            createProperty(row->type, row->names[i], QVariant());
    return kProfileOk;
}

// Takes the next parameter the tables know from the shared iterator and fills the node with it.
// Returns 1 at the end of the iterator, while a failing query of the switcher is an error.
int32_t ProfileNodeCCParameter::fromApi(const QString&)
{
    COMPtr<IVynSwitcherCameraControl> cc = m_control->cameraControl();
    if (!cc)
        return kProfileFailed;
    uint32_t device = 0, c = 0, p = 0, type = 0, count = 0;
    const ProfileCCCategoryInfo* info = nullptr;
    const ProfileCCParameterRow* row = nullptr;
    for (;;) {
        if (!m_control->getNextParameter(device, c, p))
            return 1;
        if (cc->GetParameterInfo(device, c, p, &type, &count) < 0)
            return kProfileFailed;
        info = profileCCCategory(c);
        row = profileCCRow(info, p);
        // Entries whose type or value count differs from the table are passed over: if white
        // balance were reported with one value instead of two, it would not be saved. The count of
        // a text is not compared.
        if (row && row->type == type && (type == kTypeText || row->count == count))
            break;
    }
    // The names must be in place before the parameter number is set, and the category is set ahead
    // of the parameter for the same reason.
    m_parameter->setPairs(info->pairs, info->pairCount);
    if (!m_device->setValue(device) || !m_category->setValue(c) || !m_parameter->setValue(p))
        return kProfileFailed;

    // n goes in as the buffer's capacity and is read back afterwards, so the loops stop at the
    // smaller of n and the row's count. When a getter fails, the node stays without values and the
    // result is still kProfileOk.
    uint32_t n = count;
    auto add = [&](unsigned int i, const QVariant& v) { createProperty(row->type, row->names[i], v); };
    switch (type) {
    case kTypeFlags: {
        // A plain array, because std::vector<bool> packs its elements and cannot supply a bool
        // pointer. The count passed in is capped at the 16 elements.
        bool values[16] = {};
        n = qMin<uint32_t>(count, 16);
        if (cc->GetFlags(device, c, p, &n, values) >= 0)
            for (unsigned int i = 0; i < qMin<uint32_t>(n, row->count); ++i)
                add(i, QVariant(values[i]));
        break;
    }
    case kTypeInt8: {
        // At least one element, so that data() points to real storage even for a count of 0.
        std::vector<int8_t> values(count ? count : 1);
        if (cc->GetInt8s(device, c, p, &n, values.data()) >= 0)
            for (unsigned int i = 0; i < qMin<uint32_t>(n, row->count); ++i)
                add(i, QVariant(int(values[i])));
        break;
    }
    case kTypeInt16: {
        std::vector<int16_t> values(count ? count : 1);
        if (cc->GetInt16s(device, c, p, &n, values.data()) >= 0)
            for (unsigned int i = 0; i < qMin<uint32_t>(n, row->count); ++i)
                add(i, QVariant(int(values[i])));
        break;
    }
    case kTypeInt32: {
        std::vector<int32_t> values(count ? count : 1);
        if (cc->GetInt32s(device, c, p, &n, values.data()) >= 0)
            for (unsigned int i = 0; i < qMin<uint32_t>(n, row->count); ++i)
                add(i, QVariant(int(values[i])));
        break;
    }
    case kTypeInt64: {
        std::vector<int64_t> values(count ? count : 1);
        if (cc->GetInt64s(device, c, p, &n, values.data()) >= 0)
            for (unsigned int i = 0; i < qMin<uint32_t>(n, row->count); ++i)
                add(i, QVariant(qlonglong(values[i])));
        break;
    }
    case kTypeFloat: {
        std::vector<double> values(count ? count : 1);
        if (cc->GetFloats(device, c, p, &n, values.data()) >= 0)
            for (unsigned int i = 0; i < qMin<uint32_t>(n, row->count); ++i)
                add(i, QVariant(values[i]));
        break;
    }
    case kTypeText: {
        AdaptableString text;
        if (cc->GetString(device, c, p, text) >= 0)
            add(0, QVariant(QString(text)));
        break;
    }
    default:
        break;
    }
    return kProfileOk;
}

// Answers without changing the node whether toXml would leave it out: incomplete numbers, no table
// row, or the sensor gain that is not in decibels. The dialog asks this before it offers an area
// for saving, so the conditions have to stay in line with toXml.
bool ProfileNodeCCParameter::leftOutOfFile() const
{
    uint32_t device = 0, c = 0, p = 0;
    if (!this->device(device) || !category(c) || !parameter(p))
        return true;
    const ProfileCCParameterRow* row = profileCCRow(profileCCCategory(c), p);
    return !row || (c == kCategoryVideo && p == kSensorGain && row->type == kTypeInt8);
}

int32_t ProfileNodeCCParameter::toXml(const QString&)
{
    uint32_t device = 0, c = 0, p = 0;
    if (!this->device(device) || !category(c) || !parameter(p))
        return kProfileFailed;
    const ProfileCCParameterRow* row = profileCCRow(profileCCCategory(c), p);
    if (!row)
        return kProfileFailed;
    if (c == kCategoryVideo && p == kSensorGain && row->type == kTypeInt8) {
        // Saved in decibels only.
        setEnabled(false);
        return kProfileOk;
    }
    return kProfileOk;
}

// Sends the node's values in one call of the setter for the row's type. Nothing is sent if any
// value is absent, out of range or not finite.
int32_t ProfileNodeCCParameter::toApi(const QString&)
{
    COMPtr<IVynSwitcherCameraControl> cc = m_control->cameraControl();
    uint32_t device = 0, c = 0, p = 0;
    if (!cc || !this->device(device) || !category(c) || !parameter(p))
        return kProfileFailed;
    const ProfileCCParameterRow* row = profileCCRow(profileCCCategory(c), p);
    if (!row)
        return kProfileFailed;
    const uint32_t n = row->count;
    HRESULT r = E_FAIL;
    switch (row->type) {
    case kTypeFlags: {
        std::vector<qlonglong> v;
        if (!valuesOf(this, row, v))
            return kProfileFailed;
        // An array of real bools for the same packing reason as in fromApi; any non-zero number
        // counts as true.
        std::unique_ptr<bool[]> flags(new bool[n]);
        for (uint32_t i = 0; i < n; ++i)
            flags[i] = v[i] != 0;
        r = cc->SetFlags(device, c, p, n, flags.get());
        break;
    }
    case kTypeInt8: {
        std::vector<qlonglong> v;
        if (!valuesOf(this, row, v))
            return kProfileFailed;
        std::vector<int8_t> own, other(n);
        if (!narrowed(this, row, v, own))
            return kProfileFailed;
        // Only the two gain parameters have a counterpart. The flag stays true only while every
        // value converts; after the first miss the loop skips the rest.
        bool converted = c == kCategoryVideo && (p == kSensorGain || p == kSensorGainInDecibels);
        for (uint32_t i = 0; i < n; ++i) {
            if (converted)
                converted = p == kSensorGain ? ConvertHundredISOToDecibels(own[i], other[i])
                                             : ConvertDecibelsToHundredISO(own[i], other[i]);
        }
        // The value from the file goes first and is sent even if it has no counterpart. A gain in
        // decibels is then followed by the converted value on parameter 1, and parameter 1 by the
        // one on 13; a failure of that second call is returned as the node's failure.
        r = cc->SetInt8s(device, c, p, n, own.data());
        if (r >= 0 && converted)
            r = cc->SetInt8s(device, c, p == kSensorGain ? kSensorGainInDecibels : kSensorGain, n, other.data());
        break;
    }
    case kTypeInt16: {
        std::vector<qlonglong> v;
        if (!valuesOf(this, row, v))
            return kProfileFailed;
        std::vector<int16_t> values;
        if (!narrowed(this, row, v, values))
            return kProfileFailed;
        r = cc->SetInt16s(device, c, p, n, values.data());
        break;
    }
    case kTypeInt32: {
        std::vector<qlonglong> v;
        if (!valuesOf(this, row, v))
            return kProfileFailed;
        std::vector<int32_t> values;
        if (!narrowed(this, row, v, values))
            return kProfileFailed;
        r = cc->SetInt32s(device, c, p, n, values.data());
        break;
    }
    case kTypeInt64: {
        std::vector<qlonglong> v;
        if (!valuesOf(this, row, v))
            return kProfileFailed;
        // No range check is needed, as qlonglong and int64_t both hold 64 bits.
        std::vector<int64_t> values(v.begin(), v.end());
        r = cc->SetInt64s(device, c, p, n, values.data());
        break;
    }
    case kTypeFloat: {
        std::vector<double> v;
        if (!valuesOf(this, row, v) || !finite(this, row, v))
            return kProfileFailed;
        r = cc->SetFloats(device, c, p, n, v.data());
        break;
    }
    case kTypeText: {
        std::vector<QString> v;
        // The test for an empty list guards v[0] against a row with a count of 0.
        if (!valuesOf(this, row, v) || v.empty())
            return kProfileFailed;
        AdaptableString text(v[0]);
        r = cc->SetString(device, c, p, text);
        break;
    }
    default:
        return kProfileFailed;
    }
    return r >= 0 ? kProfileOk : kProfileFailed;
}

// ProfileNodeCCProperty

ProfileNodeCCProperty::ProfileNodeCCProperty(ProfileNodeCameraControl* control)
    : ProfileNodeCCBase(QStringLiteral("Property"), control)
{
    m_property = new ProfilePropertyCCProperty(this);
    appendProperty(m_property);
}

ProfileNode* ProfileNodeCCProperty::create() { return new (std::nothrow) ProfileNodeCCProperty(m_control); }

// Creates "value" as a flag for the lock or as a float for the aperture. The aperture also gets
// the older attribute, so that files using either name can be read; other numbers get nothing.
void ProfileNodeCCProperty::makeValueProperties(uint32_t property)
{
    if (property == kLocked) {
        createProperty(kTypeFlags, kValueKey, QVariant());
    } else if (property == kApertureCoarse) {
        createProperty(kTypeFloat, kValueKey, QVariant());
        appendProperty(new ProfilePropertyLegacyAperture);
    }
}

// Takes the next camera and setting from the top node's counter and reads the value from the
// program's camera model, not from the switcher.
int32_t ProfileNodeCCProperty::fromApi(const QString&)
{
    uint32_t device = 0, property = 0;
    if (!m_control->getNextProperty(device, property))
        return 1;
    if (!m_device->setValue(device) || !m_property->setValue(property))
        return kProfileFailed;
    if (property != kLocked && property != kApertureCoarse)
        return kProfileOk;
    QSharedPointer<CameraControlVynModel> camera = cameraAt(device);
    if (!camera)
        return kProfileFailed;
    if (property == kLocked)
        createProperty(kTypeFlags, kValueKey, QVariant(camera->locked()));
    else
        createProperty(kTypeFloat, kValueKey, QVariant(camera->apertureCoarse()));
    return kProfileOk;
}

// Applies the setting to the camera model. Fails when the device, the setting, its value or the
// camera is missing.
int32_t ProfileNodeCCProperty::toApi(const QString&)
{
    uint32_t device = 0;
    unsigned int property = 0;
    if (!this->device(device) || !m_property->value(property))
        return kProfileFailed;
    if (property != kLocked && property != kApertureCoarse)
        return kProfileOk;
    QVariant v;
    ProfileProperty* value = getProperty(QLatin1String(kValueKey));
    // "value" takes precedence; the older attribute is consulted only for the aperture and only
    // when "value" is absent or unset.
    if (!value || !value->value(v)) {
        ProfileProperty* legacy = property == kApertureCoarse ? getProperty(QStringLiteral("ApertureCoarse")) : nullptr;
        if (!legacy || !legacy->value(v))
            return kProfileFailed;
    }
    QSharedPointer<CameraControlVynModel> camera = cameraAt(device);
    if (!camera)
        return kProfileFailed;
    if (property == kLocked)
        camera->setLocked(v.toUInt() != 0);
    else
        camera->setApertureCoarse(v.toDouble());
    return kProfileOk;
}

int32_t ProfileNodeCCProperty::toXml(const QString&)
{
    // A value only an older file gave ("ApertureCoarse") is written as "value".
    ProfileProperty* value = getProperty(QLatin1String(kValueKey));
    ProfileProperty* legacy = getProperty(QStringLiteral("ApertureCoarse"));
    QVariant v;
    // Copies only into an existing, unset "value", so a file that holds both names keeps the newer
    // one.
    if (value && !value->isSet() && legacy && legacy->value(v))
        value->setValue(v);
    return kProfileOk;
}
