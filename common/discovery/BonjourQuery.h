// Queries the TXT record of one service; reports every change until destroyed.
#pragma once

#include "BonjourDevice.h"
#include "BonjourObject.h"
#include "SafeSignal.h"

// Signals fire on the socket-notifier thread with the query class's deletion mutex held: a
// handler must not destroy any BonjourQuery. The data passed to `success` is valid only while
// the handlers run.
class BonjourQuery : public BonjourObject {
public:
    BonjourQuery();
    explicit BonjourQuery(BonjourObjectPrivate* d);
    ~BonjourQuery() override;

    bool query(BonjourDevice const& device);
    // Whether this query is for `device` (whatever the state of its request).
    bool isQuerying(BonjourDevice const& device) const;

    Signal<void(BonjourDevice const&, int)> error;
    Signal<void(BonjourDevice const&, unsigned short, void const*)> success;
};
