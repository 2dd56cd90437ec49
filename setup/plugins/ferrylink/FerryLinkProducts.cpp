/*
 * Supplies the product table that the connection managers use, and the version details shown for
 * the plug-in's build.
 */
#include "FerryLinkProducts.h"

#include <chrono>

#ifndef IXOR_SOURCE_REVISION
// Used when the build defines no revision. It has to be a string literal, since BuildInformation()
// puts it into QStringLiteral.
#define IXOR_SOURCE_REVISION "0000000000000000000000000000000000000000"
#endif

const ProductMap& FerryLink::GetSupportedProductMap()
{
    // A static local is initialised once, so the returned reference stays valid for callers that
    // keep it.
    static const ProductMap map = [] {
        ProductMap m;
        m.emplace(kProductId, ModelInfo(QStringLiteral("IXOR Ferry Link"), QStringLiteral("Ferry Link"),
                                        QStringLiteral(":/FerryLink/FerryLink"),
                                        QStringLiteral(":/FerryLink/FerryLinkThumb"), 0x0100, QStringLiteral("8.6.5"),
                                        ModelInfo::BuildIdFromChecksum(kFirmwareChecksum),
                                        ModelInfo::GetBlobName(kProductId), std::chrono::seconds(10),
                                        std::chrono::seconds(10), {}));
        return m;
    }();
    return map;
}

KavoFamily::BuildVersionInfo FerryLink::BuildInformation()
{
    return {QStringLiteral("202204102358"), QStringLiteral("8.6.5"), QStringLiteral("a19"),
            QStringLiteral(IXOR_SOURCE_REVISION)};
}
