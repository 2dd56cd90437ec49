// The local date and time that profile file names, autosave thinning and day folders use; tests
// replace it.
#pragma once

#include <QDateTime>

#include <functional>

namespace ProfileClock {
QDateTime now();
// An empty function restores the system clock.
void setSourceForTesting(std::function<QDateTime()> source);
} // namespace ProfileClock
