#include "VisibleIxor.h"

#include "VynLegacyProducts.h"

#include <QCoreApplication>

using namespace Vyn::LegacyProducts;

namespace {

const Model* modelRow(uint16_t productId) { return Find(kModels, productId); }

} // namespace

uint16_t VisibleIxor::modelForName(const QString& name)
{
    for (const Model& m : kModels)
        for (const char* accepted : m.txtNames)
            if (accepted && name == QLatin1String(accepted))
                return m.productId;
    return 0;
}

QString VisibleIxor::nameForModel(uint16_t productId)
{
    const Model* m = modelRow(productId);
    if (!m)
        if (const Revision* r = Find(kRevisions, productId))
            m = modelRow(r->modelId);
    if (!m)
        return QString();
    QString name = QString::fromUtf8(m->displayName);
    return stripCorvanePrefix(name);
}

QString VisibleIxor::stripCorvanePrefix(QString& text)
{
    static const QString prefix = QStringLiteral("Corvane ");
    if (text.startsWith(prefix, Qt::CaseSensitive))
        text.remove(0, prefix.size());
    return text;
}

uint32_t VisibleIxor::categoryForModel(uint16_t productId)
{
    const Model* m = modelRow(productId);
    return m ? m->category : uint32_t(Switcher);
}

QString VisibleIxor::getCategoryName(uint16_t productId)
{
    const Model* m = modelRow(productId);
    if (!m)
        return QString();
    switch (m->category) {
    case Panel:
        return QCoreApplication::translate("VisibleIxor", "panel", "Category of device");
    case GPITally:
        return QCoreApplication::translate("VisibleIxor", "IXOR Tally Box", "Category of device");
    default:
        return QCoreApplication::translate("VisibleIxor", "switcher", "Category of device");
    }
}

QString VisibleIxor::imageForModel(uint16_t productId)
{
    const Model* m = modelRow(productId);
    return m ? QString::fromLatin1(m->image) : QString();
}

bool VisibleIxor::isXmegaModel(uint16_t productId)
{
    const Model* m = modelRow(productId);
    return m && m->xmega;
}

bool VisibleIxor::hasLanguageBlob(uint16_t productId)
{
    const Model* m = modelRow(productId);
    return m && m->languageBlob;
}

bool VisibleIxor::hasOnDeviceFontRendering(uint16_t productId)
{
    const Model* m = modelRow(productId);
    return m && m->onDeviceFonts;
}

bool VisibleIxor::mustBeRebootedAfterNetworkUpdate(uint16_t productId)
{
    const Model* m = modelRow(productId);
    return !m || m->rebootAfterNetworkUpdate;
}

bool VisibleIxor::updatePermitted(uint16_t productId, uint16_t deviceVersion)
{
    unsigned short supported = 0;
    return !GetDeviceVersion(productId, &supported) || supported >= deviceVersion;
}

bool GetDeviceVersion(unsigned short productId, unsigned short* version)
{
    const DeviceVersion* row = Find(kDeviceVersions, productId);
    if (!row)
        return false;
    if (version)
        *version = row->version;
    return true;
}
