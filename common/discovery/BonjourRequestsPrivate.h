// Private parts of the four request classes.
#pragma once

#include "BonjourDevice.h"
#include "BonjourObjectPrivate.h"

#include <string>

class BonjourBrowser;
class BonjourResolver;
class BonjourHostnameLookup;
class BonjourQuery;

class BonjourBrowserPrivate : public BonjourObjectPrivate {
public:
    explicit BonjourBrowserPrivate(BonjourBrowser* owner);
    bool browse(std::string const& type);
};

class BonjourResolverPrivate : public BonjourObjectPrivate {
public:
    explicit BonjourResolverPrivate(BonjourResolver* owner);
    bool resolve(BonjourDevice const& device);
    BonjourDevice device;
};

class BonjourHostnameLookupPrivate : public BonjourObjectPrivate {
public:
    explicit BonjourHostnameLookupPrivate(BonjourHostnameLookup* owner);
    bool lookupIPAddress(std::string const& name, std::string const& hostName);
    std::string name;
    std::string hostName;
};

class BonjourQueryPrivate : public BonjourObjectPrivate {
public:
    explicit BonjourQueryPrivate(BonjourQuery* owner);
    bool query(BonjourDevice const& device);
    BonjourDevice device;
};
