// Dispatch helpers of the wrappers' event tables (internal to the wrapper sources).
#pragma once

#include "APICallback.h"
#include "VynCommonQt.h"

#include <QString>

// One getter, one value: emits `signal(value)` when `rule` holds for the getter's result.
#define API_ROW(rule, Type, getterCall, signal)                                                                \
    do {                                                                                                       \
        Type value_{};                                                                                         \
        if (rule(getterCall(&value_)))                                                                         \
            emit signal(value_);                                                                               \
    } while (0)

// Two getters, one signal of both values: emits `signal(first, second)` when `rule` holds for both.
#define API_ROW2(rule, Type, firstCall, secondCall, signal)                                                     \
    do {                                                                                                       \
        Type first_{};                                                                                         \
        Type second_{};                                                                                        \
        if (rule(firstCall(&first_)) && rule(secondCall(&second_)))                                             \
            emit signal(first_, second_);                                                                      \
    } while (0)

// A text value: read as a CoreFoundation string, converted, always released.
template <class Getter>
bool apiReadString(Getter getter, QString& out)
{
    CFStringRef s = nullptr;
    const bool ok = apiOnSuccess(getter(&s));
    if (ok)
        VynstringToQString(s, out);
    if (s)
        CFRelease(s);
    return ok;
}
