// The legacy product table as the simulated units report it: a product's row, the release text
// and internal versions a unit running the row's firmware reports, and the tests' upload key.
#pragma once

#include "FirmwareKeys.h"
#include "VynLegacyProducts.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>

namespace legacyrows {

namespace LP = Vyn::LegacyProducts;

inline FirmwareKeys::Value uploadConstant()
{
    FirmwareKeys::Value v{};
    v.fill(0x37);
    return v;
}

// The product table's row for `product` (the first row when it is not there).
inline const LP::Firmware& row(uint16_t product)
{
    for (const LP::Firmware& f : LP::kFirmware)
        if (f.productId == product)
            return f;
    return LP::kFirmware[0];
}

// The release text a device running the row's firmware reports.
inline QByteArray currentRelease(const LP::Firmware& f)
{
    char text[32];
    std::snprintf(text, sizeof text, "%08x%04x%02x", f.releaseId, f.releaseBuild, f.releaseVariant);
    return text;
}

// The internal versions text of the row's images, with `languageHash` as the language data.
inline QString internalVersions(const LP::Firmware& f, uint32_t languageHash)
{
    char text[256];
    std::snprintf(text, sizeof text, "FSBL:%x;UIX:%x;LANGUAGE:en-US%08x;POWER:0;FONTS:%x;VERSION:%s", f.fsblHash,
                  f.uixHash, languageHash, f.fontsHash, currentRelease(f).constData());
    return QString::fromLatin1(text);
}

} // namespace legacyrows
