// The legacy plug-in's check of a static IPv4 address, subnet mask and gateway typed together.
// It lives in its own namespace: the framework has a class of the same name.
#pragma once

#include <QString>

namespace Legacy {

class IpSettingsValidator {
public:
    enum Field { Address = 0, SubnetMask = 1, Gateway = 2, All = 3 };

    // False with a user-facing reason for the first problem found; true with an empty reason.
    static bool validateIpSettings(int field, const QString& address, const QString& mask, const QString& gateway,
                                   QString& reason);
};

} // namespace Legacy
