// Getter, setter and meter helpers of the audio wrappers (internal to their sources).
#pragma once

#include "APICallback.h"

#include <QMetaType>
#include <QVector>

#include <limits>

// A numeric output passed straight to the interface.
template <class I, class T>
bool apiGet(I* i, HRESULT (I::*get)(T*), T& out)
{
    return i && apiOnSuccess((i->*get)(&out));
}

// An output read into a local and copied to the caller only on success.
template <class I, class T>
bool apiGetCopied(I* i, HRESULT (I::*get)(T*), T& out)
{
    if (!i)
        return false;
    T value{};
    if (!apiOnSuccess((i->*get)(&value)))
        return false;
    out = value;
    return true;
}

// A 64-bit id into the caller's long long, as if passed straight: what the interface leaves
// there is what the caller gets.
template <class I>
bool apiGetId(I* i, HRESULT (I::*get)(int64_t*), long long& out)
{
    if (!i)
        return false;
    int64_t value = int64_t(out);
    const HRESULT r = (i->*get)(&value);
    out = static_cast<long long>(value);
    return apiOnSuccess(r);
}

// A flag itself: true only when bound, the call succeeded and the flag is set.
template <class I>
bool apiFlag(I* i, HRESULT (I::*get)(bool*))
{
    bool value = false;
    return apiGetCopied(i, get, value) && value;
}

template <class I, class... P, class... A>
bool apiSet(I* i, HRESULT (I::*set)(P...), A... args)
{
    return i && apiOnSuccess((i->*set)(P(args)...));
}

// The counted values of a meter array (the library's array lives only for the call).
inline QVector<double> apiMeterValues(uint32_t count, const double* values)
{
    QVector<double> v;
    if (count == 0 || !values || count > uint32_t(std::numeric_limits<int>::max()))
        return v;
    v.resize(int(count));
    for (int k = 0; k < int(count); ++k)
        v[k] = values[k];
    return v;
}

inline void apiRegisterMeterVector() { APIMetaTypes::registerAll(); }
