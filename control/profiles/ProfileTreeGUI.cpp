#include "ProfileTreeGUI.h"

#include "COMPtr.h"
#include "ProfileAudioMixer.h"
#include "ProfileAuxiliaries.h"
#include "ProfileCameraControl.h"
#include "ProfileDisplayClocks.h"
#include "ProfileDownstreamKeys.h"
#include "ProfileMacros.h"
#include "ProfileMediaPool.h"
#include "ProfileMediaPlayers.h"
#include "ProfileMixEffectBlocks.h"
#include "ProfileNode.h"
#include "ProfileQuadrels.h"
#include "ProfileSettings.h"
#include "ProfileStreamingRecording.h"
#include "ProfileTessaras.h"
#include "ProfileVeltrixAudioMixer.h"
#include "VynProducts.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherPrivate.h"

#include <QXmlStreamWriter>

namespace {

constexpr ProfilePropertyEnum::Pair productPair(int index)
{
    return {VynProducts::kProducts[index].code, VynProducts::kProducts[index].name};
}

} // namespace

const ProfilePropertyEnum::Pair kProductIdPairs[24] = {
    productPair(0),  productPair(1),  productPair(2),  productPair(3),  productPair(4),  productPair(5),
    productPair(6),  productPair(7),  productPair(8),  productPair(9),  productPair(10), productPair(11),
    productPair(12), productPair(13), productPair(14), productPair(15), productPair(16), productPair(17),
    productPair(18), productPair(19), productPair(20), productPair(21), productPair(22),
    {VynProducts::kRenamedProduct, VynProducts::kRenamedProductOldName},
};

ProfilePropertyMajorVersion::ProfilePropertyMajorVersion() : ProfilePropertyU32(QStringLiteral("majorVersion")) {}

bool ProfilePropertyMajorVersion::fromApi(const QString&) { return setValue(2u); }

ProfilePropertyMinorVersion::ProfilePropertyMinorVersion() : ProfilePropertyU32(QStringLiteral("minorVersion")) {}

bool ProfilePropertyMinorVersion::fromApi(const QString&) { return setValue(0u); }

ProfilePropertyProduct::ProfilePropertyProduct(IVynSwitcher* switcher)
    : ProfilePropertyEnum(QStringLiteral("product"), kProductIdPairs, 24), m_switcher(switcher)
{
    if (m_switcher)
        m_switcher->AddRef();
}

ProfilePropertyProduct::~ProfilePropertyProduct()
{
    if (m_switcher)
        m_switcher->Release();
}

bool ProfilePropertyProduct::fromApi(const QString&)
{
    if (!m_switcher)
        return false;
    IVynSwitcherPrivate* raw = nullptr;
    if (m_switcher->QueryInterface(IID_IVynSwitcherPrivate, reinterpret_cast<LPVOID*>(&raw)) != S_OK || !raw)
        return false;
    auto priv = COMPtr<IVynSwitcherPrivate>::adopt(raw);
    uint32_t id = 0;
    if (priv->GetProductId(&id) < 0)
        return false;
    return setValue(static_cast<unsigned int>(id));
}

bool ProfilePropertyProduct::toXml(QXmlStreamWriter& writer)
{
    QString text;
    if (isSet() && !toSerial(text))
        return true;
    return ProfilePropertyEnum::toXml(writer);
}

ProfileTreeGUI::ProfileTreeGUI(IVynSwitcher* switcher) : ProfileTree(QStringLiteral("Profile")), m_switcher(switcher)
{
    uint32_t mode = 0;
    if (m_switcher && m_switcher->GetVideoMode(&mode) >= 0)
        m_targetVideoMode.store(mode);
}

bool ProfileTreeGUI::setUp()
{
    ProfileNode* root = rootNode();
    root->appendProperty(new ProfilePropertyMajorVersion);
    root->appendProperty(new ProfilePropertyMinorVersion);
    root->appendProperty(new ProfilePropertyProduct(m_switcher));
    appendAreas(root);
    return ProfileTree::setUp();
}

void ProfileTreeGUI::appendAreas(ProfileNode* root)
{
    root->appendChild(new ProfileNodeMixEffectBlocks(m_switcher));
    root->appendChild(new ProfileNodeDownstreamKeys(m_switcher));
    root->appendChild(new ProfileNodeColorGenerators(m_switcher));
    root->appendChild(new ProfileNodeAuxiliaries(m_switcher));
    root->appendChild(new ProfileSettings(m_switcher));
    root->appendChild(new ProfileVideoMode(m_switcher, this));
    root->appendChild(new ProfileNodeQuadrels(m_switcher));
    root->appendChild(new ProfileNodeAudioMixer(m_switcher));
    root->appendChild(new ProfileNodeVeltrixAudioMixer(m_switcher));
    auto* players = new ProfileNodeMediaPlayers(m_switcher);
    root->appendChild(players);
    root->appendChild(new ProfileNodeTessaras(m_switcher));
    root->appendChild(new ProfileNodeTessara(m_switcher));
    root->appendChild(new ProfileMediaPool(m_switcher, players));
    root->appendChild(new ProfileNodeCameraControl(m_switcher));
    root->appendChild(new ProfileNodeMacroPool(m_switcher));
    root->appendChild(new ProfileNodeMacroControl(m_switcher));
    root->appendChild(new ProfileNodeStreamingRecording(m_switcher));
    root->appendChild(new ProfileNodeDisplayClocks(m_switcher));
}
