// Pieces shared by the macro objects: a scoped mutex lock and UTF-8 text cut to a field.
#pragma once

#include "VynObjectHelpers.h"

#include <CoreFoundation/CoreFoundation.h>

#include <pthread.h>
#include <string>

namespace vyn_macros {

using Lock = vyn_object::ScopedLock;

// The UTF-8 bytes of `text`, cut to at most maxBytes without splitting a character.
inline std::string Utf8Cut(CFStringRef text, size_t maxBytes) { return vyn_object::TextField(text, maxBytes); }

} // namespace vyn_macros
