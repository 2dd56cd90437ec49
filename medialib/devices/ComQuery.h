// QueryInterface for the driver callback and frame objects (IUnknown answered with the first
// interface, each listed interface by its id), and the asking side of it.
#pragma once

#include "PlexaAPI.h"

namespace MediaLib {

namespace comquery {
template <typename Interface, typename Object>
void answerIf(Object* self, bool match, LPVOID* out)
{
    if (!*out && match)
        *out = static_cast<Interface*>(self);
}
} // namespace comquery

// queryInterfaces<IFirst, ISecond>(this, iid, out, IID_IFirst, IID_ISecond): the ids in the
// order of the interfaces.
template <typename First, typename... More, typename Object, typename... MoreIds>
HRESULT queryInterfaces(Object* self, REFIID iid, LPVOID* out, const CFUUIDBytes& firstId, const MoreIds&... moreIds)
{
    static_assert(sizeof...(More) == sizeof...(MoreIds), "one id per interface");
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (PlexaIsIUnknown(iid) || PlexaIIDEquals(iid, firstId))
        *out = static_cast<First*>(self);
    (comquery::answerIf<More>(self, PlexaIIDEquals(iid, moreIds), out), ...);
    if (!*out)
        return E_NOINTERFACE;
    self->AddRef();
    return S_OK;
}

// The object's interface of the id with a reference for the caller, or null.
template <typename T>
T* query(IUnknown* from, const CFUUIDBytes& iid)
{
    void* p = nullptr;
    if (!from || from->QueryInterface(iid, &p) != S_OK)
        return nullptr;
    return static_cast<T*>(p);
}

} // namespace MediaLib
