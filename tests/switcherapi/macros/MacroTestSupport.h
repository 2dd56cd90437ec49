// Recording callbacks of the macro objects and waits with deadlines.
#pragma once

#include "SwitcherTestSupport.h"
#include "VynSwitcherMacroAPI.h"

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace macrotest {

using switchertest::WaitFor;
inline std::string CodeText(uint32_t c) { return switchertest::Code(c); }

struct PoolEvent {
    std::string code;
    uint32_t index;
    // Stored as a raw pointer without a reference of its own. It serves to compare identity and to
    // print, and must not be dereferenced once the object may be gone.
    IVynSwitcherTransferMacro* transfer;
    bool operator==(const PoolEvent& o) const { return code == o.code && index == o.index && transfer == o.transfer; }
};

inline std::ostream& operator<<(std::ostream& os, const PoolEvent& e)
{
    return os << e.code << "(" << e.index << ", " << e.transfer << ")";
}

// Counts only; the test owns it. A notification in flight holds a reference until it returns.
template <class I> class Recorder : public switchertest::TestCallback<I> {
public:
    // Waits until every reference the library took is gone.
    bool Detached() { return WaitFor([&] { return this->refs <= 1; }); }

protected:
    // Guards the event lists of the derived classes, since a notification can arrive while the
    // test reads or clears them. It is not recursive, so no method may call another locking one
    // while holding it.
    std::mutex mu;
};

class PoolEvents : public Recorder<IVynSwitcherMacroPoolCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(VynSwitcherMacroPoolEventType e, uint32_t index,
                                     IVynSwitcherTransferMacro* t) override
    {
        std::lock_guard<std::mutex> l(mu);
        events.push_back({CodeText(e), index, t});
        return S_OK;
    }
    // Returns a copy, so the caller can compare it without the lock while more events arrive.
    std::vector<PoolEvent> Events()
    {
        std::lock_guard<std::mutex> l(mu);
        return events;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> l(mu);
        events.clear();
    }
    // Counts events since the last Clear and accepts extras: with n = 2, three events also satisfy
    // it. Each check takes the lock anew through Events, which leaves Notify free to append in
    // between.
    bool WaitCount(size_t n, int ms = 5000)
    {
        return WaitFor([&] { return Events().size() >= n; }, ms);
    }

private:
    std::vector<PoolEvent> events;
};

class ControlEvents : public Recorder<IVynSwitcherMacroControlCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t e) override
    {
        std::lock_guard<std::mutex> l(mu);
        events.push_back(CodeText(e));
        return S_OK;
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> l(mu);
        return events;
    }
    // An event that arrives after this call is still recorded, so wait for the expected ones
    // first.
    void Clear()
    {
        std::lock_guard<std::mutex> l(mu);
        events.clear();
    }
    void DropLast()
    {
        std::lock_guard<std::mutex> l(mu);
        // pop_back on an empty vector is undefined, so an empty list stays as it is.
        if (!events.empty())
            events.pop_back();
    }

private:
    std::vector<std::string> events;
};

} // namespace macrotest
