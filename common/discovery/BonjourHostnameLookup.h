// Looks up the IPv4 addresses (A records) of a host name.
#pragma once

#include "BonjourObject.h"
#include "SafeSignal.h"

#include <string>

// Signals fire on the socket-notifier thread with the lookup class's deletion mutex held: a
// handler must not destroy any BonjourHostnameLookup.
class BonjourHostnameLookup : public BonjourObject {
public:
    BonjourHostnameLookup();
    explicit BonjourHostnameLookup(BonjourObjectPrivate* d);
    ~BonjourHostnameLookup() override;

    // `name` is only handed back with each result.
    bool lookupIPAddress(std::string const& name, std::string const& hostName);

    Signal<void(std::string const&, int)> error;
    Signal<void(std::string const&, std::string const&)> lookedUp;
};
