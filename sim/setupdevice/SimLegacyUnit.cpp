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

// The stand-in language image of a language file: the bytes the package writer fills it with.
QByteArray languageImage(uint32_t hash)
{
    QByteArray out(2000, Qt::Uninitialized);
    for (char& b : out) {
        hash = hash * 1664525u + 1013904223u;
        b = char(hash >> 24);
    }
    return out;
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
    m_unit.setProductId(options.productId);
    m_unit.setReleaseVersion(options.outdated ? outdatedRelease(options.productId) : current);
    m_unit.setBuild(buildText());
    // An update leaves the unit running the table's firmware.
    if (!options.updateChangesNothing)
        m_unit.setNewReleaseVersion(current);
    m_unit.setNewBuild(m_unit.build());
    m_unit.setListenAddress(options.address);
    // Back from an update, the unit runs the language image it took and announces the release it runs.
    connect(&m_unit, &UpdateSim::SimUpdateDevice::restarted, this, [this] {
        const QList<QByteArray>& images = m_unit.images();
        const LP::Firmware* f = LP::Find(LP::kFirmware, m_options.productId);
        for (int i = m_imagesSeen; f && !m_options.updateChangesNothing && i < images.size(); ++i) {
            for (int l = 0; l < 3 && f->languages[l].code; ++l) {
                if (images[i] == languageImage(f->languages[l].hash))
                    m_language = l;
            }
        }
        m_imagesSeen = images.size();
        m_unit.setBuild(buildText());
        m_unit.setNewBuild(m_unit.build());
        if (m_responder)
            m_responder->setTxt(txt());
    });
}

QString SimLegacyUnit::buildText() const
{
    const LP::Firmware* firmware = LP::Find(LP::kFirmware, m_options.productId);
    if (!firmware)
        return QString();
    const QByteArray current = releaseText(*firmware, firmware->releaseId, firmware->releaseBuild);
    const LP::Language& language = firmware->languages[m_language];
    // The language as the unit names it: "de-DE".
    QByteArray code(language.code ? language.code : "en-us");
    if (code.size() > 3)
        code = code.left(3) + code.mid(3).toUpper();
    char build[256] = {};
    std::snprintf(build, sizeof build, "FSBL:%x;UIX:%x;LANGUAGE:%s%08x;POWER:0;FONTS:%x;VERSION:%s", firmware->fsblHash,
                  firmware->uixHash, code.constData(), language.hash, firmware->fontsHash, current.constData());
    return QString::fromLatin1(build);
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
