// Asks one IPv4 address directly (port 5353) which instance of a service type it offers, and
// turns the reply into the same record that browsing produces.
#pragma once

#include "BonjourDevice.h"
#include "SafeSignal.h"

#include <string>

class BonjourInfoQueryPrivate;

// `infoReceived` fires true on the query's receive thread once a reply filled the record, and
// false on the timer's thread each time an interval passes without one. Handlers must return
// quickly and must not call sendInfoQuery or destroy the query. Destroy it from another thread.
class BonjourInfoQuery {
public:
    static constexpr unsigned short kPort = 5353;

    BonjourInfoQuery();
    virtual ~BonjourInfoQuery();
    BonjourInfoQuery(const BonjourInfoQuery&) = delete;
    BonjourInfoQuery& operator=(const BonjourInfoQuery&) = delete;

    // One call per object. True when the question was sent; the timer runs either way.
    bool sendInfoQuery(const std::string& address, int timeoutMs, const std::string& serviceType);

    // Meaningful after infoReceived(true).
    const BonjourInfo& getBonjourInfo() const;

    Signal<void(bool)> infoReceived;

private:
    BonjourInfoQueryPrivate* d;
};
