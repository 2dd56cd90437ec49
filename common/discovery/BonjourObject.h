// Base of the DNS-SD request classes: owns one outstanding request of the DNS-SD service.
#pragma once

#include "VynDNSSD.h"

#include <memory>

// A heap cell holding one handle; the last owner deallocates the handle. The notifier thread holds
// a copy while it processes a reply, so a handle outlives its request's shutdown until then.
using SharedDNSServiceRef = std::shared_ptr<DNSServiceRef>;
SharedDNSServiceRef MakeSharedDNSServiceRefStorage();

class BonjourObjectPrivate;

class BonjourObject {
public:
    BonjourObject();
    explicit BonjourObject(BonjourObjectPrivate* d);
    virtual ~BonjourObject();
    BonjourObject(const BonjourObject&) = delete;
    BonjourObject& operator=(const BonjourObject&) = delete;

protected:
    BonjourObjectPrivate* d_ptr;
};
