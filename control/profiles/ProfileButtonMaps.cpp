/*
 * Copies the camera mapping of the switcher's buttons between Settings and a profile. Both
 * directions start with apiSetUp on the root node, which fetches the button count and the product
 * id; the children need the id as the key into Settings and the count as the limit for an index.
 * Reading hands out buttons in order through nextButtonMap, while restoring goes by the index
 * saved in each child. The root's fromApi or toApi therefore has to run before those of its
 * children.
 */
#include "ProfileButtonMaps.h"

#include "ButtonMappingPreferences.h"
#include "CameraCapabilities.h"
#include "Settings.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherPrivate.h"

#include <new>

ProfileNodeButtonMaps::ProfileNodeButtonMaps(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("ButtonMapping"), QString(), QString()), m_switcher(switcher)
{
}

ProfileNodeButtonMaps::~ProfileNodeButtonMaps() = default;

int32_t ProfileNodeButtonMaps::setUp()
{
    appendChildTemplate(new ProfileNodeButtonMap(this));
    return kProfileOk;
}

int32_t ProfileNodeButtonMaps::apiSetUp()
{
    // Reset so that a repeated read starts again at button 0.
    m_counter = 0;
    const int count = ButtonMappingPreferences::getNumButtonsToConfigure(m_switcher.get());
    // A model without mappable buttons has nothing to save or restore: left out, not failed.
    if (count <= 0)
        return 1;
    m_count = unsigned(count);
    COMPtr<IVynSwitcherPrivate> priv;
    if (!priv.queryFrom(m_switcher.get(), IID_IVynSwitcherPrivate) || priv->GetProductId(&m_productId) != S_OK)
        return kProfileFailed;
    return kProfileOk;
}

int32_t ProfileNodeButtonMaps::fromApi(const QString&) { return apiSetUp(); }

int32_t ProfileNodeButtonMaps::toApi(const QString&) { return apiSetUp(); }

// With 8 buttons, calls return indexes 0 to 7 and the ninth returns false without touching the
// output arguments. A button counts as mapped unless its stored name equals kCameraModelNameNone.
bool ProfileNodeButtonMaps::nextButtonMap(int& index, int& externalInput, bool& mapped, QString& modelName)
{
    if (m_counter < 0 || unsigned(m_counter) >= m_count)
        return false;
    index = m_counter++;
    Settings* settings = Settings::getInstance();
    externalInput = settings->getButtonExternalInput(m_productId, index);
    modelName = settings->getButtonCameraMapped(m_productId, index);
    mapped = modelName != Settings::kCameraModelNameNone;
    return true;
}

ProfileNodeButtonMap::ProfileNodeButtonMap(ProfileNodeButtonMaps* parent)
    : ProfileNode(QStringLiteral("Button"), QString(), QString()), m_parent(parent)
{
}

int32_t ProfileNodeButtonMap::setUp()
{
    m_index = new ProfilePropertyIndex(nullptr, QString());
    m_externalInput = new ProfilePropertyS64(QStringLiteral("externalInputIndex"));
    m_mapped = new ProfilePropertyBool(QStringLiteral("mappedToCamera"));
    m_modelName = new ProfilePropertyQString(QStringLiteral("mappedCameraModelName"));
    appendProperty(m_index);
    appendProperty(m_externalInput);
    appendProperty(m_mapped);
    appendProperty(m_modelName);
    return kProfileOk;
}

ProfileNode* ProfileNodeButtonMap::create() { return new (std::nothrow) ProfileNodeButtonMap(m_parent); }

int32_t ProfileNodeButtonMap::fromApi(const QString&)
{
    int index = 0, input = 0;
    bool mapped = false;
    QString name;
    if (!m_parent || !m_parent->nextButtonMap(index, input, mapped, name))
        return 1;
    m_index->setValue(unsigned(index));
    m_externalInput->setValue(static_cast<long long>(input));
    m_mapped->setValue(mapped ? 1u : 0u);
    // For an unmapped button the name stays unset, so the "none" marker is not stored as a model
    // name; toApi restores the marker from the mapped flag.
    if (mapped)
        m_modelName->setValue(name);
    return kProfileOk;
}

int32_t ProfileNodeButtonMap::toApi(const QString&)
{
    unsigned int index = 0;
    if (!m_index->value(index))
        return kProfileFailed;
    // A profile can hold more buttons than this switcher has: index 8 with 8 buttons returns 1 and
    // writes nothing to Settings.
    if (index >= m_parent->buttonCount())
        return 1;
    Settings* settings = Settings::getInstance();
    const uint32_t product = m_parent->productId();
    long long input = 0;
    // Without a saved input, the one already in Settings is kept.
    if (m_externalInput->value(input))
        settings->setButtonExternalInput(product, int(index), int(input));
    // The generic camera's name is the fallback, used when the button is mapped but has no saved
    // name, or when the mapped flag itself is absent.
    QString name = QString::fromUtf8(CameraControl::kCameraCapabilites.at(CameraControl::kVynCameraTypeGeneric).fullName);
    bool mapped = false;
    if (m_mapped->value(mapped)) {
        QString saved;
        if (!mapped)
            name = Settings::kCameraModelNameNone;
        else if (m_modelName->value(saved))
            name = saved;
    }
    settings->setButtonCameraMapped(product, int(index), name, true);
    return kProfileOk;
}
