#include "ProfileSettings.h"

#include "ProfileButtonMaps.h"
#include "ProfileMultiViews.h"
#include "ProfileOutputVideoModes.h"
#include "ProfileSettingsOutputs.h"
#include "ProfileTalkback.h"
#include "ProfileTreeGUI.h"
#include "Settings.h"
#include "TransferQueueWaiter.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherPrivate.h"

#include <new>
#include <vector>

const ProfilePropertyEnum::Pair kVideoModePairs[31] = {
    {0, "Auto"},
    {VynFourCC("ntsc"), "525i5994 NTSC"},
    {VynFourCC("pall"), "625i50 PAL"},
    {VynFourCC("ntsA"), "525i5994 16:9"},
    {VynFourCC("palA"), "625i50 16:9"},
    {VynFourCC("72p0"), "720p50"},
    {VynFourCC("72p9"), "720p5994"},
    {VynFourCC("72p6"), "720p60"},
    {VynFourCC("10i0"), "1080i50"},
    {VynFourCC("10i9"), "1080i5994"},
    {VynFourCC("10i6"), "1080i60"},
    {VynFourCC("10p3"), "1080p2398"},
    {VynFourCC("10p4"), "1080p24"},
    {VynFourCC("10p5"), "1080p25"},
    {VynFourCC("10p7"), "1080p2997"},
    {VynFourCC("10pt"), "1080p30"},
    {VynFourCC("10p0"), "1080p50"},
    {VynFourCC("10p9"), "1080p5994"},
    {VynFourCC("10ps"), "1080p60"},
    {VynFourCC("4H23"), "4KHDp2398"},
    {VynFourCC("4H24"), "4KHDp24"},
    {VynFourCC("4H25"), "4KHDp25"},
    {VynFourCC("4H29"), "4KHDp2997"},
    {VynFourCC("4H50"), "4KHDp50"},
    {VynFourCC("4H59"), "4KHDp5994"},
    {VynFourCC("8H23"), "8KHDp2398"},
    {VynFourCC("8H24"), "8KHDp24"},
    {VynFourCC("8H25"), "8KHDp25"},
    {VynFourCC("8H29"), "8KHDp2997"},
    {VynFourCC("8H50"), "8KHDp50"},
    {VynFourCC("8H59"), "8KHDp5994"},
};

const ProfilePropertyEnum::Pair kDownConvertPairs[3] = {
    {VynFourCC("dmcc"), "CentreCut"},
    {VynFourCC("dmlb"), "Letterbox"},
    {VynFourCC("dmam"), "Anamorphic"},
};

const ProfilePropertyEnum::Pair kSDI3GOutputLevelPairs[2] = {
    {VynFourCC("3gsa"), "LevelA"},
    {VynFourCC("3gsb"), "LevelB"},
};

namespace {

bool productIdOf(IVynSwitcher* switcher, uint32_t& out)
{
    COMPtr<IVynSwitcherPrivate> priv;
    return switcher && priv.queryFrom(switcher, IID_IVynSwitcherPrivate) && priv->GetProductId(&out) == S_OK;
}

// Accepted on "Settings" from older profiles (the item dialog moves it to the video mode): never
// written, never applied.
class ProfileLegacyPropertyVideoMode : public ProfilePropertyEnum {
public:
    ProfileLegacyPropertyVideoMode() : ProfilePropertyEnum(QStringLiteral("videoMode"), kVideoModePairs, 31) {}
    bool toXml(QXmlStreamWriter&) override { return true; }
    bool isWritten() const override { return false; }
    bool fromApi(const QString&) override { return true; }
    bool toApi(const QString&) override { return true; }
};

// A root setting that a switcher without the output answers with E_NOTIMPL: then left unset.
class ProfilePropertyRootEnum : public ProfilePropertyEnum {
public:
    using Getter = HRESULT (IVynSwitcher::*)(uint32_t*);
    using Setter = HRESULT (IVynSwitcher::*)(uint32_t);

    ProfilePropertyRootEnum(const char* key, const Pair* pairs, unsigned int count, IVynSwitcher* switcher,
                            Getter getter, Setter setter)
        : ProfilePropertyEnum(QLatin1String(key), pairs, count), m_switcher(switcher), m_getter(getter),
          m_setter(setter)
    {
    }

    bool fromApi(const QString&) override
    {
        uint32_t value = 0;
        const HRESULT r = (m_switcher.get()->*m_getter)(&value);
        if (r == S_OK)
            return setValue(static_cast<unsigned int>(value));
        return r == E_NOTIMPL;
    }

    bool toApi(const QString&) override
    {
        unsigned int v = 0;
        if (!value(v))
            return true;
        return (m_switcher.get()->*m_setter)(v) >= 0;
    }

private:
    COMPtr<IVynSwitcher> m_switcher;
    Getter m_getter;
    Setter m_setter;
};

class ProfilePropertyABDirect : public ProfilePropertyBool {
public:
    ProfilePropertyABDirect() : ProfilePropertyBool(QStringLiteral("abDirect")) {}
    bool fromApi(const QString&) override
    {
        setValue(Settings::getInstance()->isABMode() ? 1u : 0u);
        return true;
    }
    bool toApi(const QString&) override
    {
        bool on = false;
        if (value(on))
            Settings::getInstance()->setIsABMode(on);
        return true;
    }
};

class ProfilePropertyCameraAux : public ProfilePropertyS64 {
public:
    explicit ProfilePropertyCameraAux(IVynSwitcher* switcher) : ProfilePropertyS64(QStringLiteral("cameraAux"))
    {
        m_hasId = productIdOf(switcher, m_productId);
    }
    bool fromApi(const QString&) override
    {
        if (m_hasId)
            setValue(static_cast<long long>(Settings::getInstance()->getCameraPreviewOutputAux(m_productId)));
        return true;
    }
    bool toApi(const QString&) override
    {
        long long aux = 0;
        if (m_hasId && value(aux))
            Settings::getInstance()->setCameraPreviewOutputAux(m_productId, int(aux));
        return true;
    }

private:
    uint32_t m_productId = 0;
    bool m_hasId = false;
};

class ProfilePropertySizeLink : public ProfilePropertyBool {
public:
    explicit ProfilePropertySizeLink(ProfileNodeUpstreamKeys* node)
        : ProfilePropertyBool(QStringLiteral("sizeLink")), m_node(node)
    {
    }
    bool fromApi(const QString&) override
    {
        uint32_t id = 0;
        if (!m_node->productId(id))
            return false;
        return setValue(Settings::getInstance()->getUpstreamKeySizeLink(id) ? 1u : 0u);
    }
    bool toApi(const QString&) override
    {
        uint32_t id = 0;
        bool linked = false;
        if (!m_node->productId(id) || !value(linked))
            return false;
        Settings::getInstance()->setUpstreamKeySizeLink(id, linked);
        return true;
    }

private:
    ProfileNodeUpstreamKeys* m_node;
};

} // namespace

// ProfileSettings

ProfileSettings::ProfileSettings(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("Settings"), QStringLiteral("Other"), QStringLiteral("Settings")), m_switcher(switcher)
{
}

ProfileSettings::~ProfileSettings() = default;

int32_t ProfileSettings::setUp()
{
    tearDown();
    IVynSwitcher* s = m_switcher.get();
    appendProperty(new ProfileLegacyPropertyVideoMode);
    appendProperty(new ProfilePropertyRootEnum("downConvertMode", kDownConvertPairs, 3, s,
                                               &IVynSwitcher::GetMethodForDownConvertedSD,
                                               &IVynSwitcher::SetMethodForDownConvertedSD));
    appendProperty(new ProfilePropertyABDirect);
    appendProperty(new ProfilePropertyCameraAux(s));
    appendProperty(new ProfilePropertyRootEnum("SDI3GOutputLevel", kSDI3GOutputLevelPairs, 2, s,
                                               &IVynSwitcher::Get3GSDIOutputLevel, &IVynSwitcher::Set3GSDIOutputLevel));
    appendChild(new ProfileNodeMultiViewVideoModes(s));
    appendChild(new ProfileNodeDownConvertedHDVideoModes(s));
    appendChild(new ProfileNodeAudioMonitors(s));
    appendChild(new ProfileNodeTalkback(s, VynFourCC("prod")));
    appendChild(new ProfileNodeTalkback(s, VynFourCC("engg")));
    appendChild(new ProfileNodeInputs(s));
    // The clip memory split: a "MediaPool" of its own below "Settings", not the root's.
    auto* pool = new ProfileNode(QStringLiteral("MediaPool"), QString(), QString());
    pool->appendChild(new ProfileNodeClips(s));
    appendChild(pool);
    appendChild(new ProfileNodeMixMinusOutputs(s));
    appendChild(new ProfileNodeMultiViews(s));
    appendChild(new ProfileNodeButtonMaps(s));
    appendChild(new ProfileNodeRemotes(s));
    appendChild(new ProfileNodeUpstreamKeys(s));
    return kProfileOk;
}

// ProfileVideoMode

ProfileVideoMode::ProfileVideoMode(IVynSwitcher* switcher, ProfileTreeGUI* tree)
    : ProfileNode(QStringLiteral("VideoMode"), QStringLiteral("Other"), QStringLiteral("Video Mode")),
      m_switcher(switcher), m_tree(tree)
{
}

ProfileVideoMode::~ProfileVideoMode() = default;

int32_t ProfileVideoMode::setUp()
{
    tearDown();
    appendProperty(new ProfilePropertyVideoMode(m_switcher.get(), m_tree));
    return kProfileOk;
}

// ProfilePropertyVideoMode

ProfilePropertyVideoMode::ProfilePropertyVideoMode(IVynSwitcher* switcher, ProfileTreeGUI* tree)
    : ProfilePropertyEnum(QStringLiteral("videoMode"), kVideoModePairs, 31), m_switcher(switcher), m_tree(tree)
{
}

uint32_t ProfilePropertyVideoMode::suspendTimeMs(float costExpected)
{
    const double extra = double(costExpected) / 10.0;
    return 30000u + (extra > 0.0 && extra < 4.0e9 ? uint32_t(extra) : 0u);
}

bool ProfilePropertyVideoMode::fromApi(const QString&)
{
    if (!m_switcher)
        return false;
    bool supported = false, on = false;
    if (m_switcher->DoesSupportAutoVideoMode(&supported) == S_OK && supported &&
        m_switcher->GetAutoVideoMode(&on) == S_OK && on)
        return setValue(0u);
    uint32_t mode = 0;
    if (m_switcher->GetVideoMode(&mode) < 0)
        return false;
    return setValue(static_cast<unsigned int>(mode));
}

bool ProfilePropertyVideoMode::toApi(const QString&)
{
    uint32_t current = 0;
    unsigned int target = 0;
    if (!m_switcher || !m_tree || m_switcher->GetVideoMode(&current) < 0 || !value(target))
        return false;
    if (m_switcher->SuspendStreaming(suspendTimeMs(m_tree->getCostExpected())) < 0)
        return false;
    m_tree->setDidSuspendStreaming();
    TransferQueueWaiter waiter(m_switcher.get());
    bool supported = false, on = false;
    if (m_switcher->DoesSupportAutoVideoMode(&supported) == S_OK && supported &&
        m_switcher->GetAutoVideoMode(&on) == S_OK) {
        if (target == 0 && on)
            return true;
        if (target == 0 && m_switcher->SetAutoVideoMode(true) >= 0)
            return true;
        if (target != 0 && on)
            m_switcher->SetAutoVideoMode(false);
    }
    m_tree->setTargetVideoMode(target);
    if (target == current)
        return true;
    if (m_switcher->SetVideoMode(target) < 0)
        return false;
    waiter.waitForCancelAllTransfers(TransferQueueWaiter::kWaitMs);
    return true;
}

// ProfileNodeClips

ProfileNodeClips::ProfileNodeClips(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("Clips"), QString(), QString()), m_switcher(switcher)
{
    uint32_t count = 0;
    if (!m_switcher || !m_pool.queryFrom(m_switcher.get(), IID_IVynSwitcherMediaPool) ||
        m_pool->GetClipCount(&count) != S_OK)
        count = 0;
    for (uint32_t i = 0; i < count && i < 0x10000u; ++i) {
        auto* clip = new ProfileNode(QStringLiteral("Clip"), QString(), QString());
        clip->appendProperty(new ProfilePropertyIndex(nullptr, QString()));
        clip->appendProperty(new ProfilePropertyU32(QStringLiteral("maxFrameCount")));
        appendChild(clip);
    }
}

ProfileNodeClips::~ProfileNodeClips() = default;

int32_t ProfileNodeClips::fromApi(const QString&)
{
    if (!m_pool)
        return kProfileOk;
    const QList<ProfileNode*> clips = getChildren();
    if (clips.isEmpty())
        return kProfileOk;
    std::vector<uint32_t> counts;
    try {
        counts.resize(size_t(clips.size()));
    } catch (const std::bad_alloc&) {
        return 1;
    }
    if (m_pool->GetClipMaxFrameCounts(uint32_t(counts.size()), counts.data()) != S_OK)
        return 1;
    for (int i = 0; i < clips.size(); ++i) {
        auto* index = dynamic_cast<ProfilePropertyU32*>(clips.at(i)->getProperty(QStringLiteral("index")));
        auto* frames = dynamic_cast<ProfilePropertyU32*>(clips.at(i)->getProperty(QStringLiteral("maxFrameCount")));
        if (index)
            index->setValue(unsigned(i));
        if (frames)
            frames->setValue(static_cast<unsigned int>(counts[size_t(i)]));
    }
    return kProfileOk;
}

int32_t ProfileNodeClips::toApi(const QString&)
{
    if (!m_pool)
        return kProfileOk;
    const QList<ProfileNode*> clips = getChildren();
    const size_t n = size_t(clips.size());
    if (n == 0)
        return kProfileOk;
    std::vector<uint32_t> counts;
    try {
        counts.resize(n);
    } catch (const std::bad_alloc&) {
        return kProfileFailed;
    }
    if (m_pool->GetClipMaxFrameCounts(uint32_t(n), counts.data()) != S_OK)
        return kProfileFailed;
    bool changed = false;
    for (ProfileNode* clip : clips) {
        auto* index = dynamic_cast<ProfilePropertyU32*>(clip->getProperty(QStringLiteral("index")));
        auto* frames = dynamic_cast<ProfilePropertyU32*>(clip->getProperty(QStringLiteral("maxFrameCount")));
        unsigned int i = 0, f = 0;
        if (!index || !index->value(i) || i >= n)
            return toApiFailed(index);
        if (!frames || !frames->value(f))
            return toApiFailed(frames);
        changed = changed || counts[i] != f;
        counts[i] = f;
    }
    if (!changed)
        return kProfileOk;
    TransferQueueWaiter waiter(m_switcher.get());
    if (m_pool->SetClipMaxFrameCounts(uint32_t(n), counts.data()) < 0)
        return kProfileFailed;
    waiter.waitForCancelAllClipTransfers(TransferQueueWaiter::kWaitMs);
    return kProfileOk;
}

// ProfileNodeUpstreamKeys

ProfileNodeUpstreamKeys::ProfileNodeUpstreamKeys(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("UpstreamKeys"), QStringLiteral("UpstreamKeys"), QStringLiteral("UpstreamKeys")),
      m_switcher(switcher)
{
}

ProfileNodeUpstreamKeys::~ProfileNodeUpstreamKeys() = default;

int32_t ProfileNodeUpstreamKeys::setUp()
{
    appendProperty(new ProfilePropertySizeLink(this));
    return kProfileOk;
}

bool ProfileNodeUpstreamKeys::productId(uint32_t& out) const { return productIdOf(m_switcher.get(), out); }
