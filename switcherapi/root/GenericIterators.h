// The iterator family: a private snapshot of one collection, taken at creation, with one reference
// held on every element. Vector and map sources, with or without GetById, handing out the current
// element interface or, for the legacy variants, an older one through the element's QueryInterface.
//
// Elements are kept as IUnknown pointers obtained from the element's current interface (single
// inheritance from IUnknown, so the pointer is the interface pointer itself).
#pragma once

#include "VynCommon.h"
#include "VynSwitcherAPI.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <utility>
#include <vector>

namespace vyn_iterators {

struct Entry {
    IUnknown* element;
    int64_t key; // map key (map variants) or 0
};

template <class Interface, class Element> class BaseGenericIterator : public Interface {
public:
    BaseGenericIterator(const CFUUIDBytes& iid, std::vector<Entry> snapshot, const CFUUIDBytes* oldElementId)
        : mIid(iid), mSnapshot(std::move(snapshot)), mLegacy(oldElementId != nullptr)
    {
        if (oldElementId)
            mOldElementId = *oldElementId;
        for (Entry& e : mSnapshot)
            e.element->AddRef();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        if (IsIUnknown(iid) || VynIsEqualIID(iid, mIid)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++mCount; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG n = --mCount;
        if (n == 0)
            delete this;
        return n;
    }

    HRESULT STDMETHODCALLTYPE Next(Element** out) override
    {
        if (!out)
            return E_POINTER;
        if (mPosition >= mSnapshot.size())
            return S_FALSE;
        HRESULT r = HandOut(mSnapshot[mPosition].element, out);
        if (r >= 0)
            ++mPosition;
        return r;
    }

protected:
    ~BaseGenericIterator() override
    {
        for (Entry& e : mSnapshot)
            e.element->Release();
    }

    HRESULT HandOut(IUnknown* element, Element** out)
    {
        if (mLegacy)
            return element->QueryInterface(mOldElementId, reinterpret_cast<LPVOID*>(out));
        element->AddRef();
        *out = reinterpret_cast<Element*>(element);
        return S_OK;
    }

    const CFUUIDBytes mIid;
    std::vector<Entry> mSnapshot;
    size_t mPosition = 0;
    bool mLegacy;
    CFUUIDBytes mOldElementId{};
    std::atomic<ULONG> mCount{1};
};

// Without GetById.
template <class Interface, class Element> class GenericIterator final : public BaseGenericIterator<Interface, Element> {
public:
    using BaseGenericIterator<Interface, Element>::BaseGenericIterator;
};

// With GetById: map variants look the key up, vector variants ask each element's id getter.
template <class Interface, class Element, class IdType>
class GenericIteratorWithGetById final : public BaseGenericIterator<Interface, Element> {
public:
    using IdGetter = std::function<bool(IUnknown*, IdType&)>;

    GenericIteratorWithGetById(const CFUUIDBytes& iid, std::vector<Entry> snapshot, const CFUUIDBytes* oldElementId,
                               IdGetter idGetter)
        : BaseGenericIterator<Interface, Element>(iid, std::move(snapshot), oldElementId), mIdGetter(std::move(idGetter))
    {
    }

    HRESULT STDMETHODCALLTYPE GetById(IdType id, Element** out) override
    {
        if (!out)
            return E_POINTER;
        for (Entry& e : this->mSnapshot) {
            bool match = false;
            if (mIdGetter) {
                IdType elementId{};
                match = mIdGetter(e.element, elementId) && elementId == id;
            } else {
                match = e.key == static_cast<int64_t>(id);
            }
            if (match)
                return this->HandOut(e.element, out);
        }
        return E_INVALIDARG;
    }

private:
    IdGetter mIdGetter; // empty for map variants
};

// Snapshots: non-null elements in collection order, or map entries with non-null values in key order.
template <class T, class ToUnknown> std::vector<Entry> SnapshotOfVector(const std::vector<T*>& v, ToUnknown toUnknown)
{
    std::vector<Entry> s;
    for (T* e : v)
        if (e)
            if (IUnknown* u = toUnknown(e))
                s.push_back(Entry{u, 0});
    return s;
}

template <class K, class T, class ToUnknown>
std::vector<Entry> SnapshotOfMap(const std::map<K, T*>& m, ToUnknown toUnknown)
{
    std::vector<Entry> s;
    for (const auto& kv : m)
        if (kv.second)
            if (IUnknown* u = toUnknown(kv.second))
                s.push_back(Entry{u, static_cast<int64_t>(kv.first)});
    return s;
}

// Creates an iterator into *out (count 1): 0, 0x80000005 for a null out, 0x80000002 on allocation failure.
template <class Interface, class Element>
HRESULT MakeIterator(const CFUUIDBytes& iid, std::vector<Entry> snapshot, const CFUUIDBytes* oldElementId, Interface** out)
{
    if (!out)
        return E_POINTER;
    auto* it = new (std::nothrow) GenericIterator<Interface, Element>(iid, std::move(snapshot), oldElementId);
    if (!it)
        return E_OUTOFMEMORY;
    *out = it;
    return S_OK;
}

template <class Interface, class Element, class IdType>
HRESULT MakeIteratorWithGetById(const CFUUIDBytes& iid, std::vector<Entry> snapshot, const CFUUIDBytes* oldElementId,
                                typename GenericIteratorWithGetById<Interface, Element, IdType>::IdGetter idGetter,
                                Interface** out)
{
    if (!out)
        return E_POINTER;
    auto* it = new (std::nothrow)
        GenericIteratorWithGetById<Interface, Element, IdType>(iid, std::move(snapshot), oldElementId, std::move(idGetter));
    if (!it)
        return E_OUTOFMEMORY;
    *out = it;
    return S_OK;
}

} // namespace vyn_iterators
