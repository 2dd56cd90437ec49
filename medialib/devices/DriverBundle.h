// Loading of a driver component for the two driver bindings: the bundle at the Linux place of a
// fixed macOS path (platform/paths), and entry points looked up by their exact names.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

namespace MediaLib {

// The bundle, null when the path cannot be made into a location or nothing is there.
CFBundleRef createDriverBundle(const char* macPath);
void* driverEntryPoint(CFBundleRef bundle, const char* name);

template <typename F>
F driverEntry(CFBundleRef bundle, const char* name)
{
    return reinterpret_cast<F>(driverEntryPoint(bundle, name));
}

} // namespace MediaLib
