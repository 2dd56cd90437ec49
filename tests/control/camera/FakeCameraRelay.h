// A stand-in for the library's camera relay: a parameter cache that tests fill, sends recorded as
// text ("SetFloats 2 0.2 5"), results that tests choose per operation, and a thread of its own that
// notifies its callbacks, keeping its own reference to them while it does.
#pragma once

#include "IUnknownImpl.h"
#include "VynSwitcherDevicesAPI.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace cameratest {

// Answers the camera-control interface from memory, so that a wrapper can be driven without a
// library or a switcher. Tests put values in with hold, which the typed getters read back through
// get; the setters go through send and record, which add a line to the log or fail when the
// operation is refused. Callbacks are kept in order of registration, and a test notifies the first
// by hand or from the notifier thread. One mutex guards the cache, the log, the refusals and the
// callback list, and it is not held while a callback runs.
class FakeCameraRelay : public IUnknownImpl<IVynSwitcherCameraControl> {
public:
    using Key = std::tuple<uint32_t, uint32_t, uint32_t>;
    // Values are kept as doubles whatever the type: get converts them to the caller's element
    // type, and the type only decides which getter answers.
    struct Entry {
        uint32_t type;
        std::vector<double> values;
    };

    // Constructor and destructor are private, so a relay lives on the heap and ends through
    // Release, not as a local.
    static FakeCameraRelay* create() { return new FakeCameraRelay; }

    // Replaces what the address held before, type included, and notifies nobody: a test that wants
    // a signal calls Notify or starts the notifier.
    void hold(uint32_t d, uint32_t c, uint32_t p, uint32_t type, std::vector<double> values)
    {
        std::lock_guard<std::mutex> l(mutex);
        cache[Key{d, c, p}] = Entry{type, std::move(values)};
    }
    // Returns a copy, so a list taken earlier does not change with later sends and can be compared
    // with them.
    std::vector<std::string> sent()
    {
        std::lock_guard<std::mutex> l(mutex);
        return log;
    }
    // Operations ("SetInt8s", "PeriodicFlush 1.13", ...) that fail from now on.
    void refuse(const std::string& what)
    {
        std::lock_guard<std::mutex> l(mutex);
        // The text must equal the whole operation name: "SetInt8s" refuses that setter at every
        // address, "PeriodicFlush 1.13" just that address, on every device.
        refused.insert(what);
    }
    // Lends the oldest registered callback, or null if there is none, without adding a reference.
    // A caller that uses it after its removal needs a reference of its own.
    IVynSwitcherCameraControlCallback* callback()
    {
        std::lock_guard<std::mutex> l(mutex);
        return callbacks.empty() ? nullptr : callbacks.front();
    }
    size_t callbackCount()
    {
        std::lock_guard<std::mutex> l(mutex);
        return callbacks.size();
    }

    // Notifies `cb` (its own reference taken) in a loop until stopNotifying().
    void startNotifying(IVynSwitcherCameraControlCallback* cb, uint32_t event, Key key)
    {
        // Taken on the caller's thread, so the reference exists before the caller can go on to
        // remove the callback.
        cb->AddRef();
        // Cleared before the thread starts, or a start after an earlier stop would end without a
        // single Notify.
        stop = false;
        // Assigning over a thread that is still joinable ends the program, so stopNotifying must
        // come between two starts. Notify runs without the mutex because a callback may read the
        // value back through get, which locks it.
        notifier = std::thread([this, cb, event, key] {
            while (!stop) {
                cb->Notify(event, std::get<0>(key), std::get<1>(key), std::get<2>(key));
                ++notifications;
            }
            cb->Release();
        });
    }
    // Returns once the last Notify has finished and the thread has dropped its reference. Calling
    // it again, or with no thread started, is harmless.
    void stopNotifying()
    {
        stop = true;
        if (notifier.joinable())
            notifier.join();
    }
    // Goes up after Notify returns, so 200 means 200 finished calls.
    std::atomic<long> notifications{0};

    // Calls that answer E_NOTIMPL leave no line in the log.
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID, LPVOID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPeriodicFlushInterval(uint32_t*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPeriodicFlushInterval(uint32_t) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetParameterInfo(uint32_t, uint32_t, uint32_t, uint32_t*, uint32_t*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetParameterPeriodicFlushEnabled(uint32_t, uint32_t, uint32_t, bool*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetParameterPeriodicFlushEnabled(uint32_t d, uint32_t c, uint32_t p, bool on) override
    {
        std::ostringstream s;
        // The address is part of the operation name here, so it comes before the device:
        // "PeriodicFlush 1.16 1 on".
        s << "PeriodicFlush " << c << "." << p;
        return record(s.str(), d, on ? "on" : "off");
    }
    HRESULT STDMETHODCALLTYPE SetFlags(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const bool* v) override
    {
        return send("SetFlags", d, c, p, n, v);
    }
    HRESULT STDMETHODCALLTYPE ToggleFlags(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const bool* v) override
    {
        return send("ToggleFlags", d, c, p, n, v);
    }
    HRESULT STDMETHODCALLTYPE GetFlags(uint32_t d, uint32_t c, uint32_t p, uint32_t* n, bool* v) override
    {
        return get(kVynCameraControlDataTypeVoidOrBool, d, c, p, n, v);
    }
    HRESULT STDMETHODCALLTYPE SetInt8s(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const int8_t* v) override
    {
        return send("SetInt8s", d, c, p, n, v);
    }
    HRESULT STDMETHODCALLTYPE OffsetInt8s(uint32_t, uint32_t, uint32_t, uint32_t, const int8_t*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetInt8s(uint32_t d, uint32_t c, uint32_t p, uint32_t* n, int8_t* v) override
    {
        return get(kVynCameraControlDataTypeInt8, d, c, p, n, v);
    }
    HRESULT STDMETHODCALLTYPE SetInt16s(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const int16_t* v) override
    {
        return send("SetInt16s", d, c, p, n, v);
    }
    HRESULT STDMETHODCALLTYPE OffsetInt16s(uint32_t, uint32_t, uint32_t, uint32_t, const int16_t*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetInt16s(uint32_t d, uint32_t c, uint32_t p, uint32_t* n, int16_t* v) override
    {
        return get(kVynCameraControlDataTypeInt16, d, c, p, n, v);
    }
    HRESULT STDMETHODCALLTYPE SetInt32s(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const int32_t* v) override
    {
        return send("SetInt32s", d, c, p, n, v);
    }
    HRESULT STDMETHODCALLTYPE OffsetInt32s(uint32_t, uint32_t, uint32_t, uint32_t, const int32_t*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetInt32s(uint32_t d, uint32_t c, uint32_t p, uint32_t* n, int32_t* v) override
    {
        return get(kVynCameraControlDataTypeInt32, d, c, p, n, v);
    }
    HRESULT STDMETHODCALLTYPE SetInt64s(uint32_t, uint32_t, uint32_t, uint32_t, const int64_t*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OffsetInt64s(uint32_t, uint32_t, uint32_t, uint32_t, const int64_t*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetInt64s(uint32_t, uint32_t, uint32_t, uint32_t*, int64_t*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetString(uint32_t, uint32_t, uint32_t, CFStringRef) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetString(uint32_t, uint32_t, uint32_t, CFStringRef*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OffsetFloats(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const double* v) override
    {
        return send("OffsetFloats", d, c, p, n, v);
    }
    HRESULT STDMETHODCALLTYPE SetFloats(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const double* v) override
    {
        return send("SetFloats", d, c, p, n, v);
    }
    HRESULT STDMETHODCALLTYPE GetFloats(uint32_t d, uint32_t c, uint32_t p, uint32_t* n, double* v) override
    {
        return get(kVynCameraControlDataTypeFloat, d, c, p, n, v);
    }
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherCameraControlCallback* cb) override
    {
        if (!cb)
            return E_INVALIDARG;
        cb->AddRef();
        std::lock_guard<std::mutex> l(mutex);
        // A callback added twice is listed twice, with one reference each, and RemoveCallback
        // takes off one at a time.
        callbacks.push_back(cb);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherCameraControlCallback* cb) override
    {
        {
            std::lock_guard<std::mutex> l(mutex);
            auto it = std::find(callbacks.begin(), callbacks.end(), cb);
            if (it == callbacks.end())
                return E_INVALIDARG;
            callbacks.erase(it);
        }
        // Released outside the lock: if this is the last reference, the callback's destructor runs
        // here, and a call from it into the relay would block on the mutex.
        cb->Release();
        return S_OK;
    }

private:
    FakeCameraRelay() = default;
    // Destroying a std::thread that is still joinable ends the program.
    ~FakeCameraRelay() override { stopNotifying(); }

    HRESULT record(const std::string& op, uint32_t d, const std::string& values)
    {
        std::lock_guard<std::mutex> l(mutex);
        if (refused.count(op))
            return E_FAIL;
        log.push_back(op + " " + std::to_string(d) + (values.empty() ? "" : " " + values));
        return S_OK;
    }
    template <class T>
    HRESULT send(const char* op, uint32_t d, uint32_t c, uint32_t p, uint32_t n, const T* v)
    {
        // Sending 18 to 1.13 on device 1 builds "1.13 18" here, and record makes it "SetInt8s 1
        // 1.13 18". The conversion to double makes an int8_t print as a number instead of a
        // character.
        std::ostringstream s;
        s << c << "." << p;
        for (uint32_t i = 0; i < n; ++i)
            s << " " << double(v[i]);
        {
            // The lock ends with this block because record takes the same mutex, which is not
            // recursive.
            std::lock_guard<std::mutex> l(mutex);
            if (refused.count(op))
                return E_FAIL;
        }
        return record(op, d, s.str());
    }
    // On entry *n is the room in v, on return the number of values written. An unknown address,
    // another type or too little room fails and leaves both untouched. Fewer values than room is a
    // success: two held values read with room for four give *n = 2, so the caller has to check the
    // count.
    template <class T>
    HRESULT get(uint32_t type, uint32_t d, uint32_t c, uint32_t p, uint32_t* n, T* v)
    {
        std::lock_guard<std::mutex> l(mutex);
        auto it = cache.find(Key{d, c, p});
        if (it == cache.end() || it->second.type != type || it->second.values.size() > *n)
            return E_INVALIDARG;
        for (size_t i = 0; i < it->second.values.size(); ++i)
            v[i] = T(it->second.values[i]);
        *n = uint32_t(it->second.values.size());
        return S_OK;
    }

    std::mutex mutex;
    std::map<Key, Entry> cache;
    std::vector<std::string> log;
    std::set<std::string> refused;
    std::vector<IVynSwitcherCameraControlCallback*> callbacks;
    std::thread notifier;
    std::atomic<bool> stop{false};
};

} // namespace cameratest
