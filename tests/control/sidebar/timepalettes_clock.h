// A hand-moved clock for the time palette tests, and readable QStrings in failure messages.
#pragma once

#include "QtTextPrinting.h"
#include "SidebarTimeSource.h"

#include <QString>

#include <ostream>

namespace tp {

// Installs a hand-moved clock for the timers created while it lives.
class ClockScope {
public:
    ClockScope() { SidebarTimeSource::setInstance(&clock); }
    ~ClockScope() { SidebarTimeSource::setInstance(nullptr); }
    SidebarManualClock clock;
};

} // namespace tp
