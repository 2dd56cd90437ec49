#include "SimLegacyUnit.h"

#include "VynLegacyProducts.h"

#include <cstdio>

namespace SetupSim {

namespace {

namespace LP = Vyn::LegacyProducts;

QByteArray releaseText(const LP::Firmware& f, uint32_t releaseId, unsigned build)
{
    char text[32];
    if (f.shortRelease)
        std::snprintf(text, sizeof text, "%08x%02x", releaseId, f.releaseVariant);
    else
        std::snprintf(text, sizeof text, "%08x%04x%02x", releaseId, build, f.releaseVariant);
    return QByteArray(text);
}

} // namespace

bool SimLegacyUnit::isLegacyProduct(uint16_t productId)
{
    return LP::Find(LP::kModels, productId) && LP::Find(LP::kFirmware, productId);
}

QByteArray SimLegacyUnit::outdatedRelease(uint16_t productId)
{
    const LP::Firmware* f = LP::Find(LP::kFirmware, productId);
    return f ? releaseText(*f, 0x00000100, 9) : QByteArray();
}

SimLegacyUnit::SimLegacyUnit(const Options& options, QObject* parent) : QObject(parent), m_options(options)
{
    const LP::Firmware* firmware = LP::Find(LP::kFirmware, options.productId);
    const QByteArray current = firmware ? releaseText(*firmware, firmware->releaseId, firmware->releaseBuild) : QByteArray();
    char build[256] = {};
    if (firmware)
        std::snprintf(build, sizeof build, "FSBL:%x;UIX:%x;LANGUAGE:en-US%08x;POWER:0;FONTS:%x;VERSION:%s",
                      firmware->fsblHash, firmware->uixHash, firmware->languages[0].hash, firmware->fontsHash,
                      current.constData());
    m_unit.setProductId(options.productId);
    m_unit.setReleaseVersion(options.outdated ? outdatedRelease(options.productId) : current);
    m_unit.setBuild(QString::fromLatin1(build));
    // An update leaves the unit running the table's firmware.
    if (!options.updateChangesNothing) {
        m_unit.setNewBuild(QString::fromLatin1(build));
        m_unit.setNewReleaseVersion(current);
    } else {
        m_unit.setNewBuild(m_unit.build());
    }
    m_unit.setListenAddress(options.address);
    // Back from an update, the unit announces the release it runs.
    connect(&m_unit, &UpdateSim::SimUpdateDevice::restarted, this, [this] {
        if (m_responder)
            m_responder->setTxt(txt());
    });
}

bool SimLegacyUnit::start(uint16_t port)
{
    if (!m_unit.start(port))
        return false;
    ServiceProfile profile;
    profile.instance = m_options.instance;
    if (!m_options.types.isEmpty())
        profile.types = m_options.types;
    profile.port = m_unit.port();
    profile.txt = txt();
    delete m_responder;
    m_responder = new UnicastResponder(m_options.address, profile, this);
    return true;
}

bool SimLegacyUnit::startDnsSd()
{
    return m_responder && m_responder->start();
}

QStringList SimLegacyUnit::txt() const
{
    const LP::Model* model = LP::Find(LP::kModels, m_options.productId);
    const char* cls = !model                                   ? "VideoControl"
                      : model->category == LP::kCategorySwitcher ? "IxorSwitcher"
                      : model->category == LP::kCategoryPanel    ? "IxorPanel"
                                                                 : "VideoControl";
    return QStringList{QStringLiteral("txtvers=1"), QStringLiteral("class=") + QLatin1String(cls),
                       QStringLiteral("name=") + QLatin1String(model ? model->txtNames[0] : ""),
                       QStringLiteral("unique id=") + m_options.uniqueId,
                       QStringLiteral("release version=") + QString::fromLatin1(m_unit.releaseVersion())};
}

} // namespace SetupSim
