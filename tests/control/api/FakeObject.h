// Shared part of the test doubles: a reference count, stubbed results and output values per
// method, a record of calls with their input arguments, and a subscriber list that notifies the
// way the library does (from a referenced copy, outside the lock).
#pragma once

#include "VynCommonQt.h"
#include "VynSwitcherAPI.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

// Turns a scripted table into COM-style behaviour for one fake interface. A method that forwards
// to call() has its stub looked up by name, its arguments sorted by type into recorded inputs and
// filled outputs, and the stubbed result returned. One mutex covers stubs, query answers, counts,
// records and subscribers, so a test can script and inspect while other threads call in. The
// reference count is a separate atomic. Subscribers are notified and finally released with the
// mutex free, since they may call straight back into the fake.
struct FakeCall {
    std::string name;
    QVariantList inputs;
};

template <class ICallback>
class FakeObject {
public:
    FakeObject() = default;
    FakeObject(const FakeObject&) = delete;
    FakeObject& operator=(const FakeObject&) = delete;

    // The next calls of `method` return `result` and write `outputs` to the pointer arguments in
    // order (an invalid QVariant leaves that output alone). Failing results write nothing.
    void stub(const std::string& method, HRESULT result, QVariantList outputs = {})
    {
        std::lock_guard<std::mutex> l(mMutex);
        // Replaces any earlier stub of the method and stays in force until the next one;
        // clearCalls() does not remove it.
        mStubs[method] = Stub{result, std::move(outputs)};
    }
    // Answers QueryInterface for `iid` with `object` (one reference added per answer).
    void answerQuery(REFIID iid, IUnknown* object)
    {
        std::lock_guard<std::mutex> l(mMutex);
        // No reference is taken on `object`, so it must outlive the queries. fakeQuery() stops at
        // the first match, so a second answer for the same `iid` is never reached.
        mQueries.push_back({iid, object});
    }

    std::vector<FakeCall> calls() const
    {
        std::lock_guard<std::mutex> l(mMutex);
        return mCalls;
    }
    // Stays exact after the call record is full, because counts are kept apart from it.
    size_t callCount(const std::string& method) const
    {
        std::lock_guard<std::mutex> l(mMutex);
        auto it = mCounts.find(method);
        return it == mCounts.end() ? 0 : it->second;
    }
    void clearCalls()
    {
        std::lock_guard<std::mutex> l(mMutex);
        mCalls.clear();
        mCounts.clear();
    }
    size_t subscriberCount() const
    {
        std::lock_guard<std::mutex> l(mMutex);
        return mCallbacks.size();
    }
    int refs() const { return mRefs.load(); }
    // The subscribers, each with a reference the caller releases (as the library holds them).
    std::vector<ICallback*> referencedSubscribers() const
    {
        std::lock_guard<std::mutex> l(mMutex);
        // Referenced under the lock: removeCallback() must take the same lock to erase an entry
        // before releasing it, so each listed sink is still alive here.
        for (ICallback* c : mCallbacks)
            c->AddRef();
        return mCallbacks;
    }

    // Calls Notify(args...) on every subscriber, on the calling thread.
    template <class... A>
    void notify(A... args)
    {
        std::vector<ICallback*> copy;
        {
            std::lock_guard<std::mutex> l(mMutex);
            copy = mCallbacks;
            for (ICallback* c : copy)
                c->AddRef();
        }
        // The mutex is not recursive, so a sink that reads from the fake inside Notify would
        // deadlock if it were held. A sink removed meanwhile still gets this notification; the
        // copy's reference keeps it alive.
        for (ICallback* c : copy)
            c->Notify(args...);
        for (ICallback* c : copy)
            c->Release();
    }

protected:
    HRESULT fakeQuery(REFIID iid, LPVOID* out)
    {
        if (!out)
            return E_POINTER;
        std::lock_guard<std::mutex> l(mMutex);
        ++mCounts["QueryInterface"];
        if (mCalls.size() < kMaxRecordedCalls)
            mCalls.push_back({"QueryInterface", {}});
        for (const auto& q : mQueries)
            if (VynIsEqualIID(q.first, iid)) {
                // A null answer is a valid script: the query succeeds and hands out a null
                // pointer.
                if (q.second)
                    q.second->AddRef();
                *out = q.second;
                return S_OK;
            }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG fakeAddRef() { return ULONG(++mRefs); }
    // Reaching zero destroys nothing; the fake belongs to whoever created it, and refs() stays
    // readable for leak checks.
    ULONG fakeRelease() { return ULONG(--mRefs); }

    template <class C>
    HRESULT addCallback(C* callback)
    {
        if (!callback)
            return E_INVALIDARG;
        // The list's own reference is taken before the sink becomes visible to notify().
        // Duplicates are not filtered: a sink added twice is notified twice and needs two
        // removals.
        callback->AddRef();
        std::lock_guard<std::mutex> l(mMutex);
        mCallbacks.push_back(callback);
        return S_OK;
    }
    template <class C>
    HRESULT removeCallback(C* callback)
    {
        {
            std::lock_guard<std::mutex> l(mMutex);
            auto it = std::find(mCallbacks.begin(), mCallbacks.end(), callback);
            if (it == mCallbacks.end())
                return E_INVALIDARG;
            mCallbacks.erase(it);
        }
        // Gives back the reference from addCallback(). It may be the last one and run the sink's
        // destructor, so the lock is already dropped.
        callback->Release();
        return S_OK;
    }

    template <class... A>
    HRESULT call(const char* method, A... args)
    {
        // Held for the whole call because `c.outputs` points into the stub map, where a concurrent
        // stub() would replace the list being read.
        std::lock_guard<std::mutex> l(mMutex);
        Context c;
        auto it = mStubs.find(method);
        // A method without a stub succeeds with 0, writes no outputs and is still recorded.
        if (it != mStubs.end()) {
            c.result = it->second.result;
            c.outputs = &it->second.outputs;
        }
        (handle(args, c), ...);
        ++mCounts[method];
        if (mCalls.size() < kMaxRecordedCalls)
            mCalls.push_back({method, c.inputs});
        return c.result;
    }

private:
    struct Stub {
        HRESULT result = 0;
        QVariantList outputs;
    };
    struct Context {
        HRESULT result = 0;
        const QVariantList* outputs = nullptr;
        int next = 0;
        QVariantList inputs;
        // The next output value, or an invalid one when nothing is to be written.
        QVariant take()
        {
            // The slot is used up even if nothing gets written, which keeps later outputs aligned.
            // With outputs {invalid, 7} and two int pointers, the first target is untouched and
            // the second becomes 7.
            const int i = next++;
            if (result < 0 || !outputs || i >= outputs->size())
                return QVariant();
            return outputs->at(i);
        }
    };

    template <class T>
    static void handle(T v, Context& c)
    {
        // call() visits arguments left to right, so for (3, double*, bool*) stubbed with {0.5,
        // true}, 3 is recorded and the pointers receive 0.5 and true. An enum passed by value
        // matches no branch and leaves no trace.
        if constexpr (std::is_arithmetic<T>::value) {
            c.inputs << QVariant::fromValue(v);
        } else if constexpr (std::is_same<T, CFStringRef>::value) {
            QString s;
            VynstringToQString(v, s);
            c.inputs << s;
        } else if constexpr (std::is_same<T, CFStringRef*>::value) {
            // This case must precede the pointer-to-pointer one, which would also match
            // CFStringRef* and treat the string as an IUnknown.
            const QVariant x = c.take();
            if (x.isValid() && v)
                VynstringAllocateFromQString(v, x.toString());
        } else if constexpr (std::is_pointer<T>::value && std::is_pointer<std::remove_pointer_t<T>>::value) {
            const QVariant x = c.take();
            if (x.isValid() && v) {
                // Interface outputs are stubbed as a quintptr address, and the caller receives its
                // own reference. A stubbed 0 is valid and writes null, unlike an invalid variant.
                IUnknown* u = reinterpret_cast<IUnknown*>(x.value<quintptr>());
                if (u)
                    u->AddRef();
                *v = reinterpret_cast<std::remove_pointer_t<T>>(u);
            }
        } else if constexpr (std::is_pointer<T>::value && std::is_arithmetic<std::remove_pointer_t<T>>::value &&
                             !std::is_const<std::remove_pointer_t<T>>::value) {
            const QVariant x = c.take();
            if (x.isValid() && v)
                *v = x.value<std::remove_pointer_t<T>>();
        } else if constexpr (std::is_pointer<T>::value) {
            // Remaining pointers, such as objects and const data, are recorded by address and use
            // no output slot.
            c.inputs << QVariant::fromValue(quintptr(v));
        }
    }

    static constexpr size_t kMaxRecordedCalls = 10000; // stress tests only count
    mutable std::mutex mMutex;
    std::map<std::string, size_t> mCounts;
    // Starts with the creator's reference, so a fake whose users have all released reads 1 again.
    std::atomic<int> mRefs{1};
    std::map<std::string, Stub> mStubs;
    std::vector<std::pair<CFUUIDBytes, IUnknown*>> mQueries;
    std::vector<FakeCall> mCalls;
    std::vector<ICallback*> mCallbacks;
};

// An iterator over a fixed list of objects (one reference handed out per element).
template <class Iterator, class Element>
class FakeIterator : public Iterator {
public:
    explicit FakeIterator(std::vector<Element*> elements) : mElements(std::move(elements)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++mRefs); }
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--mRefs); }
    HRESULT STDMETHODCALLTYPE Next(Element** element) override
    {
        if (!element)
            return E_POINTER;
        // The end is reported as 1, a non-negative code, with `*element` untouched; loops must
        // compare with S_OK. The position never rewinds, so an iterator serves one pass.
        if (mNext >= mElements.size())
            return 1;
        *element = mElements[mNext++];
        reinterpret_cast<IUnknown*>(*element)->AddRef();
        return S_OK;
    }
    int refs() const { return mRefs.load(); }

private:
    std::vector<Element*> mElements;
    size_t mNext = 0;
    std::atomic<int> mRefs{1};
};
