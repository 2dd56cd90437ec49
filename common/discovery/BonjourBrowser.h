// Browses one DNS-SD service type on all interfaces.
#pragma once

#include "BonjourDevice.h"
#include "BonjourObject.h"
#include "SafeSignal.h"

#include <string>

// Signals fire on the socket-notifier thread with the browser class's deletion mutex held: a
// handler must not destroy any BonjourBrowser.
class BonjourBrowser : public BonjourObject {
public:
    BonjourBrowser();
    explicit BonjourBrowser(BonjourObjectPrivate* d);
    ~BonjourBrowser() override;

    bool browse(std::string const& type);

    Signal<void(BonjourDevice const&)> found;
    Signal<void(BonjourDevice const&)> lost;
};
