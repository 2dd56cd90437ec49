// Resolves one service to its host name and port; keeps reporting until destroyed.
#pragma once

#include "BonjourDevice.h"
#include "BonjourObject.h"
#include "SafeSignal.h"

#include <string>

// Signals fire on the socket-notifier thread with the resolver class's deletion mutex held: a
// handler must not destroy any BonjourResolver.
class BonjourResolver : public BonjourObject {
public:
    BonjourResolver();
    explicit BonjourResolver(BonjourObjectPrivate* d);
    ~BonjourResolver() override;

    bool resolve(BonjourDevice const& device);

    Signal<void(BonjourDevice const&, int)> error;
    Signal<void(BonjourDevice const&, std::string, unsigned short)> resolved;
};
