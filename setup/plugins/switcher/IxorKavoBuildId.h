#pragma once

// The short text of a device's build identifier, and the build information the plug-in hands
// its family.
#include "KavoFamily.h"

#include <QString>

namespace IxorKavo {
// "cpu:<hex>" as 8 hexadecimal digits, then " / " and "fpga:<hex>" as at least two; keys are
// case-sensitive, later pairs replace earlier ones, values over 32 bits read 0. The identifier
// unchanged when neither key is there.
QString UserFriendlyBuildId(QString buildId);
// Build time, version, release-candidate tag and the commit the build was configured from
// (40 zeros outside a checkout).
KavoFamily::BuildVersionInfo BuildInformation();
} // namespace IxorKavo
