// Watches one DNS-SD service type: the services of that type with their TXT records.
#pragma once

#include "BonjourDevice.h"
#include "SafeSignal.h"

#include <string>

class BonjourDiscoveryPrivate;

// `arrived` and `updated` fire on the socket-notifier thread with the query class's deletion mutex
// held, `removed` with the browser class's: a handler must not destroy any BonjourDiscovery,
// BonjourBrowser or BonjourQuery. Each handler gets a copy of the record taken at the event.
class BonjourDiscovery {
public:
    static constexpr int kDefaultPollIntervalMs = 2000;

    BonjourDiscovery();
    virtual ~BonjourDiscovery();
    BonjourDiscovery(const BonjourDiscovery&) = delete;
    BonjourDiscovery& operator=(const BonjourDiscovery&) = delete;

    // Only the first call has an effect. TXT records are read again every `pollIntervalMs`.
    void start(std::string const& type, int pollIntervalMs = kDefaultPollIntervalMs);

    Signal<void(BonjourInfo const&)> arrived;
    Signal<void(BonjourInfo const&)> removed;
    Signal<void(BonjourInfo const&)> updated;
    // Never fired by the discovery itself.
    Signal<void(BonjourInfo const&)> resolved;

private:
    BonjourDiscoveryPrivate* d;
};
