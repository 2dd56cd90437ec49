// The simulated streaming-encoder driver. Devices are IPlexa objects (each arrival is followed by
// the device's mode, 'idle' at first) whose streaming input reports
// the detected display mode, lists encoding presets per display mode (with their integer
// settings and mutable copies), takes an encoding mode and starts and stops capture; the modes a
// start or stop leads to ('enco'; 'stop' then 'idle') are reported at once, later or never, as the
// control table says. The input yields a card configuration ('cfpr'), the device optionally a
// deck control. Every call is logged and can be made to fail through the control table;
// notifications come on the library's own thread, never inside the call that caused them.
// While encoding, deliverStreamMedia sends the encoded media of SimStreamEncoding.h on that
// thread: one NAL unit per packet with its picture's display time, then the AAC frames that
// start before the next picture; interlaced modes send synthetic field pairs.
#include "SimDeckControl.h"
#include "SimDriverControl.h"
#include "SimDriverState.h"
#include "SimStreamEncoding.h"
#include "VynStreamingAPI.h"

#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace simdriver;

namespace {

constexpr uint32_t kIdle = vynStreamingDeviceModeIdle;
constexpr uint32_t kEncoding = vynStreamingDeviceModeEncoding;
constexpr uint32_t kStopping = vynStreamingDeviceModeStopping;

class SimEncoder;
class SimStreamingDiscovery;

// Adds nothing to DeviceStore; it gives the instantiation a short name that the accessor below and
// SimStreamingDiscovery can use.
struct Store : DeviceStore<SimEncoder, SimStreamingDiscovery> {};

Store& store()
{
    // Allocated once and never deleted, so the lock and the device map stay usable by threads that
    // are still running while static objects are destroyed at exit.
    static Store* s = new Store;
    return *s;
}

// One encoding preset as the device keeps it.
struct PresetSpec {
    int64_t presetId = 0;
    std::string name;
    long width = 0;
    long height = 0;
    // Keyed by setting code. A missing key is meaningful: GetInt answers E_INVALIDARG for it, and
    // without the frame rate entry no media can be delivered.
    std::map<uint32_t, int64_t> ints;
};

class SimEncoder final : public Object<IPlexa> {
public:
    // A null name is remembered as hasName false instead of as an empty string, so the name
    // getters can answer S_OK with a null CFString for it.
    SimEncoder(int id, const char* name) : Object("IPlexa", IID_IPlexa), id(id), hasName(name != nullptr)
    {
        if (name)
            this->name = name;
    }
    HRESULT GetModelName(CFStringRef* out) override { return text(out, "IPlexa::GetModelName"); }
    HRESULT GetDisplayName(CFStringRef* out) override { return text(out, "IPlexa::GetDisplayName"); }

    // Guarded by the store's lock.
    const int id;
    bool hasName;
    std::string name;
    uint32_t detectedMode = vynStreamingDisplayModeUnknown;
    uint32_t interfaces = simCardInput | simCardConfiguration;
    std::map<uint32_t, std::vector<PresetSpec>> presets; // by display mode
    // current has meaning only while this is true; SetVideoEncodingMode fills both under one lock.
    bool hasCurrent = false;
    PresetSpec current;
    // The state that start, stop and delivery check. StartCapture and StopCapture change it at
    // once, so it can be ahead of what the client has been told while an answer is pending.
    uint32_t mode = kIdle;
    // Milliseconds before a start or stop is reported: 0 reports at once, a negative value never
    // reports.
    int answerDelayMs = 0;
    std::map<uint32_t, bool> configFlags;
    IVynStreamingH264InputCallback* callback = nullptr; // one reference
    IPlexaDeckControlStatusCallback* deckCallback = nullptr; // one reference
    // The older switcher's face (simCardSwitcher): integer attributes and controller registers.
    std::map<uint32_t, int64_t> intAttributes;
    uint8_t registers[256] = {};
    bool removed = false;

protected:
    // Runs when the last reference goes, which can be long after removal, because each DevicePart
    // and pending answer holds one. The callbacks are therefore released here and not when the
    // device leaves the store.
    ~SimEncoder() override
    {
        if (callback)
            callback->Release();
        if (deckCallback)
            deckCallback->Release();
    }
    // Defined further down, after the part classes it creates.
    HRESULT queryOther(REFIID iid, LPVOID* out) override;

private:
    HRESULT text(CFStringRef* out, const char* call)
    {
        // The output is cleared before the forced failure is looked at, so a caller sees null and
        // not an old pointer when E_FAIL comes back.
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (failCall(call))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        *out = hasName ? copyText(name) : nullptr;
        // S_OK also covers the nameless device, so callers have to test the string as well as the
        // result.
        return S_OK;
    }
};

// Runs f on the device while holding the store's lock; an unknown id does nothing, and callers see
// that only through values f left unchanged. The mutex is not recursive, so f must not take the
// lock again or call anything that does.
template <typename F>
void withDevice(int id, F f)
{
    std::lock_guard<std::mutex> g(store().lock);
    auto it = store().devices.find(id);
    if (it != store().devices.end())
        f(*it->second);
}

// Holds a reference to its device.
template <typename Interface>
class DevicePart : public Object<Interface> {
public:
    // The reference keeps mDevice valid for the part's whole life, even if the device is removed
    // from the store while a client still holds the part.
    DevicePart(const char* name, const CFUUIDBytes& iid, SimEncoder* device)
        : Object<Interface>(name, iid), mDevice(device)
    {
        mDevice->AddRef();
    }

protected:
    ~DevicePart() override { mDevice->Release(); }
    SimEncoder* mDevice;
};

// A preset or a mutable copy of one; counted under its own interface name.
class SimEncodingMode final : public Object<IVynStreamingMutableVideoEncodingMode> {
public:
    // Copies the spec, so a mode already handed out keeps its values when the control table edits
    // the preset or the device's current mode changes. Presets and copies share this class; the
    // flag picks the interface name and id and decides whether SetInt is allowed.
    SimEncodingMode(const PresetSpec& spec, bool isMutable)
        : Object(isMutable ? "IVynStreamingMutableVideoEncodingMode" : "IVynStreamingVideoEncodingMode",
                 isMutable ? IID_IVynStreamingMutableVideoEncodingMode : IID_IVynStreamingVideoEncodingMode),
          mSpec(spec), mMutable(isMutable)
    {
    }
    HRESULT GetName(CFStringRef* name) override
    {
        if (!name || failCall("IVynStreamingVideoEncodingMode::GetName"))
            return E_FAIL;
        *name = copyText(mSpec.name);
        return S_OK;
    }
    int64_t GetPresetID() override { return mSpec.presetId; }
    long GetDestWidth() override { return mSpec.width; }
    long GetDestHeight() override { return mSpec.height; }
    HRESULT GetInt(VynStreamingEncodingSetting id, int64_t* value) override
    {
        if (!value || failCall("IVynStreamingVideoEncodingMode::GetInt"))
            return E_FAIL;
        // A setting that is not there is told apart from a forced failure by E_INVALIDARG.
        // SetVideoEncodingMode treats both alike and leaves the setting out.
        auto it = mSpec.ints.find(id);
        if (it == mSpec.ints.end())
            return E_INVALIDARG;
        *value = it->second;
        return S_OK;
    }
    HRESULT CreateMutableVideoEncodingMode(IVynStreamingMutableVideoEncodingMode** copy) override
    {
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        // The copy made below takes the object's present values, including earlier SetInt changes,
        // and is always writable, even when taken from a read-only preset.
        if (failCall("IVynStreamingVideoEncodingMode::CreateMutableVideoEncodingMode"))
            return E_FAIL;
        *copy = new SimEncodingMode(mSpec, true);
        return S_OK;
    }
    HRESULT SetInt(VynStreamingEncodingSetting id, int64_t value) override
    {
        // The read-only check comes first, so SetInt on a preset fails without failCall being
        // asked.
        if (!mMutable || failCall("IVynStreamingMutableVideoEncodingMode::SetInt"))
            return E_FAIL;
        // Adds the setting if it was missing and changes this object alone. The device sees the
        // value once the mode is passed to SetVideoEncodingMode.
        mSpec.ints[id] = value;
        return S_OK;
    }

protected:
    HRESULT queryOther(REFIID iid, LPVOID* out) override
    {
        // Lets a mutable copy be asked for its base interface. The mutable interface is refused
        // here, so this path never turns a preset into something writable.
        if (!PlexaIIDEquals(iid, IID_IVynStreamingVideoEncodingMode))
            return E_NOINTERFACE;
        // The same object is returned under another interface, so it needs a further reference;
        // the other queryOther methods hand out a newly created object instead.
        AddRef();
        *out = static_cast<IVynStreamingVideoEncodingMode*>(this);
        return S_OK;
    }

private:
    PresetSpec mSpec;
    bool mMutable;
};

// Walks its own copy of the preset list, so presets added or edited during the walk do not disturb
// it.
class SimPresetIterator final : public Object<IVynStreamingVideoEncodingModePresetIterator> {
public:
    explicit SimPresetIterator(std::vector<PresetSpec> presets)
        : Object("IVynStreamingVideoEncodingModePresetIterator", IID_IVynStreamingVideoEncodingModePresetIterator),
          mPresets(std::move(presets))
    {
    }
    HRESULT Next(IVynStreamingVideoEncodingMode** mode) override
    {
        if (!mode)
            return E_POINTER;
        *mode = nullptr;
        // The end of the list and a forced failure look the same to the caller: S_FALSE and a null
        // mode. A forced failure leaves mNext where it was, so the next call yields the preset
        // that was held back. With two presets, calls one and two give S_OK and call three
        // S_FALSE.
        if (failCall("IVynStreamingVideoEncodingModePresetIterator::Next") || mNext >= mPresets.size())
            return S_FALSE;
        *mode = new SimEncodingMode(mPresets[mNext++], false);
        return S_OK;
    }

private:
    std::vector<PresetSpec> mPresets;
    size_t mNext = 0;
};

// Holds no settings itself. Flags live on the device, so separate configuration objects, and
// ctlSetConfigFlag, work on the same values.
class SimStreamingConfiguration final : public DevicePart<IPlexaConfiguration> {
public:
    explicit SimStreamingConfiguration(SimEncoder* d) : DevicePart("IPlexaConfiguration", IID_IPlexaConfiguration, d) {}
    HRESULT SetFlag(PlexaCode id, bool value) override
    {
        if (failCall("IPlexaConfiguration::SetFlag"))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        // Any code is accepted and creates its entry; there is no list of known flags to check
        // against.
        mDevice->configFlags[id] = value;
        return S_OK;
    }
    HRESULT GetFlag(PlexaCode id, bool* value) override
    {
        // The lock is passed along and not held here, together with the map it guards.
        return getStored("IPlexaConfiguration::GetFlag", store().lock, mDevice->configFlags, id, value);
    }
    HRESULT SetInt(PlexaCode, int64_t) override
    {
        // Integer settings are logged and then refused, whatever the code, so this configuration
        // offers flags only.
        logCall("IPlexaConfiguration::SetInt");
        return E_INVALIDARG;
    }
    HRESULT GetInt(PlexaCode, int64_t*) override
    {
        logCall("IPlexaConfiguration::GetInt");
        return E_INVALIDARG;
    }
};

// Declared early because answer() calls it, while its definition needs SimStreamingDiscovery.
void notifyMode(SimEncoder* device, uint32_t mode);

// Answers waiting on their delay, each on its own thread holding a device reference. Reset
// drops the ones still waiting and joins them all, so none outlives the devices it reports.
struct DelayedAnswers {
    // Guards cancelled and threads. It is separate from the store's lock, so a waiting answer does
    // not hold up calls on the devices.
    std::mutex lock;
    std::condition_variable wake;
    bool cancelled = false;
    // Threads that have finished stay in the list until the next reset joins them.
    std::vector<std::thread> threads;
};

DelayedAnswers& delayed()
{
    // Never deleted: destroying a std::thread that has not been joined ends the process, and
    // answers may still be waiting at exit.
    static DelayedAnswers* d = new DelayedAnswers;
    return *d;
}

// Raises the flag, wakes the waiting threads, joins them and lowers the flag again so that later
// answers work normally. It must not be called from an answer thread, which would then join
// itself.
void cancelDelayedAnswers()
{
    DelayedAnswers& d = delayed();
    {
        std::lock_guard<std::mutex> g(d.lock);
        d.cancelled = true;
    }
    d.wake.notify_all();
    // Repeats because a start or stop on another thread can add an answer while the current batch
    // is being joined.
    for (;;) {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> g(d.lock);
            // The list is taken out under the lock but joined without it: a waking thread must get
            // this same lock back to leave wait_for, so joining while holding it would deadlock.
            threads.swap(d.threads);
        }
        if (threads.empty())
            break;
        for (std::thread& t : threads)
            t.join();
    }
    std::lock_guard<std::mutex> g(d.lock);
    // Lowered only after the joins. Earlier, a thread that had not yet woken would find the flag
    // down and go on waiting for its full delay.
    d.cancelled = false;
}

// Reports modes as the device's answer delay says.
void answer(SimEncoder* device, std::vector<uint32_t> modes, int delayMs)
{
    // The device's mode has already changed by now; only the report is left out, which lets a
    // client's timeout for a missing answer be exercised.
    if (delayMs < 0)
        return;
    if (delayMs == 0) {
        for (uint32_t m : modes)
            notifyMode(device, m);
        return;
    }
    // Taken before the thread exists, since the device may be removed and released by others
    // during the delay.
    device->AddRef();
    DelayedAnswers& d = delayed();
    // Held while the thread is added, so the new thread cannot begin its wait until the list is
    // consistent again.
    std::lock_guard<std::mutex> g(d.lock);
    d.threads.emplace_back([&d, device, modes, delayMs] {
        bool cancelled;
        {
            std::unique_lock<std::mutex> l(d.lock);
            // Returns the predicate's value: true when cancelled, even if the flag was up before
            // the wait began, and false when the delay ran out. Spurious wakeups do not cut the
            // delay short.
            cancelled = d.wake.wait_for(l, std::chrono::milliseconds(delayMs), [&d] { return d.cancelled; });
        }
        // One delay covers the whole list. After a stop with 200 ms, 'stop' and 'idle' are both
        // reported at about 200 ms, in that order.
        if (!cancelled)
            for (uint32_t m : modes)
                notifyMode(device, m);
        // Given back on the cancelled path too, otherwise a reset would leak the device.
        device->Release();
    });
}

class SimStreamingInput final : public DevicePart<IVynStreamingDeviceInput> {
public:
    explicit SimStreamingInput(SimEncoder* d) : DevicePart("IVynStreamingDeviceInput", IID_IVynStreamingDeviceInput, d) {}
    HRESULT GetCurrentDetectedVideoInputMode(PlexaDisplayMode* mode) override
    {
        if (!mode || failCall("IVynStreamingDeviceInput::GetCurrentDetectedVideoInputMode"))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        *mode = mDevice->detectedMode;
        return S_OK;
    }
    HRESULT GetCurrentVideoEncodingMode(IVynStreamingVideoEncodingMode** mode) override
    {
        if (!mode)
            return E_POINTER;
        *mode = nullptr;
        if (failCall("IVynStreamingDeviceInput::GetCurrentVideoEncodingMode"))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        // Nothing is current until SetVideoEncodingMode has succeeded once; presets alone do not
        // count.
        if (!mDevice->hasCurrent)
            return PLEXA_E_NOT_PRESENT;
        *mode = new SimEncodingMode(mDevice->current, false);
        // Read-only, so a client that wants to change a setting has to make a mutable copy and set
        // that.
        return S_OK;
    }
    HRESULT GetVideoEncodingModePresetIterator(PlexaDisplayMode displayMode,
                                               IVynStreamingVideoEncodingModePresetIterator** it) override
    {
        if (!it)
            return E_POINTER;
        *it = nullptr;
        if (failCall("IVynStreamingDeviceInput::GetVideoEncodingModePresetIterator"))
            return E_FAIL;
        std::vector<PresetSpec> list;
        {
            std::lock_guard<std::mutex> g(store().lock);
            // find is used instead of the index operator so that a query does not add an empty
            // entry. A display mode without presets gives S_OK and an iterator whose first Next
            // answers S_FALSE.
            auto found = mDevice->presets.find(displayMode);
            if (found != mDevice->presets.end())
                list = found->second;
        }
        *it = new SimPresetIterator(std::move(list));
        return S_OK;
    }
    HRESULT SetVideoEncodingMode(IVynStreamingVideoEncodingMode* mode) override
    {
        if (failCall("IVynStreamingDeviceInput::SetVideoEncodingMode"))
            return E_FAIL;
        if (!mode)
            return E_INVALIDARG;
        // The mode is read through its interface into a separate spec before the store's lock is
        // taken, so its methods do not run under that lock. The device keeps the values and not
        // the object; later SetInt calls on it have no effect here.
        PresetSpec spec;
        spec.presetId = mode->GetPresetID();
        spec.width = mode->GetDestWidth();
        spec.height = mode->GetDestHeight();
        // Only these six settings are carried over. One whose GetInt fails is left out without
        // failing the call, so a mode lacking a frame rate is still accepted here.
        for (uint32_t code : {vynStreamingEncodingFrameRate, vynStreamingEncodingVideoBitRate,
                              vynStreamingEncodingAudioCodec, vynStreamingEncodingAudioSampleRate,
                              vynStreamingEncodingAudioChannelCount, vynStreamingEncodingAudioBitRate}) {
            int64_t v = 0;
            if (mode->GetInt(code, &v) == S_OK)
                spec.ints[code] = v;
        }
        CFStringRef name = nullptr;
        if (mode->GetName(&name) == S_OK && name) {
            // Room for 255 bytes of UTF-8 and the terminator. CFStringGetCString fails on anything
            // longer, and the name then stays empty.
            char buffer[256] = {};
            if (CFStringGetCString(name, buffer, sizeof buffer, kCFStringEncodingUTF8))
                spec.name = buffer;
            // GetName hands over a reference with the string, which is given back here.
            CFRelease(name);
        }
        std::lock_guard<std::mutex> g(store().lock);
        // Checked under the same lock as the assignment, so a capture cannot start in between. A
        // busy device keeps its earlier encoding mode untouched.
        if (mDevice->mode != kIdle)
            return PLEXA_E_BUSY;
        mDevice->current = spec;
        mDevice->hasCurrent = true;
        return S_OK;
    }
    HRESULT StartCapture() override
    {
        if (failCall("IVynStreamingDeviceInput::StartCapture"))
            return E_FAIL;
        int delay;
        {
            std::lock_guard<std::mutex> g(store().lock);
            // The mode is the only condition: neither a callback nor an encoding mode is needed to
            // start. ctlDeliverStreamMedia is where both are required.
            if (mDevice->mode != kIdle)
                return PLEXA_E_BUSY;
            // Set in the same locked section as the check, so of two starts at once one gets
            // PLEXA_E_BUSY. The delay is read here too, and later changes to it do not affect this
            // start.
            mDevice->mode = kEncoding;
            delay = mDevice->answerDelayMs;
        }
        // Called after the lock is let go, because notifying works on the store and its mutex
        // cannot be taken twice by one thread.
        answer(mDevice, {kEncoding}, delay);
        return S_OK;
    }
    HRESULT StopCapture() override
    {
        if (failCall("IVynStreamingDeviceInput::StopCapture"))
            return E_FAIL;
        int delay;
        {
            std::lock_guard<std::mutex> g(store().lock);
            // Stopping an idle device succeeds quietly and reports nothing, so a client that stops
            // twice gets one 'stop' and 'idle' pair.
            if (mDevice->mode == kIdle)
                return S_OK;
            // Goes straight to idle; 'stop' is reported but not stored by this method. A new start
            // can therefore succeed before a delayed stop has been reported.
            mDevice->mode = kIdle;
            delay = mDevice->answerDelayMs;
        }
        answer(mDevice, {kStopping, kIdle}, delay);
        return S_OK;
    }
    HRESULT SetCallback(IVynStreamingH264InputCallback* callback) override
    {
        if (failCall("IVynStreamingDeviceInput::SetCallback"))
            return E_FAIL;
        // The new callback gains its reference before the old one loses its own, so setting the
        // same callback again cannot destroy it. Null is allowed and clears the callback.
        if (callback)
            callback->AddRef();
        IVynStreamingH264InputCallback* old;
        {
            std::lock_guard<std::mutex> g(store().lock);
            old = mDevice->callback;
            mDevice->callback = callback;
        }
        // Released outside the lock: this may be the last reference, and the client's cleanup may
        // call back into the driver.
        if (old)
            old->Release();
        return S_OK;
    }

protected:
    HRESULT queryOther(REFIID iid, LPVOID* out) override
    {
        logCall("IVynStreamingDeviceInput::QueryInterface");
        uint32_t mask;
        {
            std::lock_guard<std::mutex> g(store().lock);
            mask = mDevice->interfaces;
        }
        // The configuration is the one further interface the input knows, and only while the
        // device's mask allows it. Each query creates a new object, and its reference goes to the
        // caller.
        if (!PlexaIIDEquals(iid, IID_IPlexaConfiguration) || !(mask & simCardConfiguration))
            return E_NOINTERFACE;
        *out = static_cast<IPlexaConfiguration*>(new SimStreamingConfiguration(mDevice));
        return S_OK;
    }
};

// A deck control whose commands succeed; the status callback is kept on the device.
class SimStreamingDeck final : public SimDeckCommands<DevicePart<IPlexaDeckControl>> {
public:
    explicit SimStreamingDeck(SimEncoder* d) : SimDeckCommands("IPlexaDeckControl", IID_IPlexaDeckControl, d) {}
    // Each output may be null and is skipped then. The others are filled before result() picks the
    // return value.
    HRESULT GetCurrentState(uint32_t* mode, uint32_t* vtrState, uint32_t* flags) override
    {
        if (mode)
            *mode = 0x76747263; // 'vtrc'
        if (vtrState)
            *vtrState = 0;
        if (flags)
            *flags = 0;
        return result("GetCurrentState");
    }
    HRESULT SetCallback(IPlexaDeckControlStatusCallback* callback) override
    {
        // Logged without asking failCall, so unlike the input's SetCallback this one always
        // answers S_OK.
        logCall("IPlexaDeckControl::SetCallback");
        if (callback)
            callback->AddRef();
        IPlexaDeckControlStatusCallback* old;
        {
            std::lock_guard<std::mutex> g(store().lock);
            old = mDevice->deckCallback;
            // Kept on the device, so it outlives the deck object that set it until it is replaced
            // or the device is destroyed.
            mDevice->deckCallback = callback;
        }
        if (old)
            old->Release();
        return S_OK;
    }

protected:
    uint32_t commandError() override { return 0x6E6F6572; } // 'noer'
};

// The older switcher's face of a streaming device.
class SimSwitcherAttributes final : public DevicePart<IPlexaAttributeQuery> {
public:
    explicit SimSwitcherAttributes(SimEncoder* d) : DevicePart("IPlexaAttributeQuery", IID_IPlexaAttributeQuery, d) {}
    HRESULT Reserved0() override { return E_NOTIMPL; }
    HRESULT GetInt(PlexaCode id, int64_t* value) override
    {
        // Reads what ctlSetIntAttribute stored; the attributes belong to the device, not to this
        // query object.
        return getStored("IPlexaAttributeQuery::GetInt", store().lock, mDevice->intAttributes, id, value);
    }
};

class SimSwitcherRegisters final : public DevicePart<IPlexaRegisterPort> {
public:
    explicit SimSwitcherRegisters(SimEncoder* d) : DevicePart("IPlexaRegisterPort", IID_IPlexaRegisterPort, d) {}
    // The helpers receive the lock and the device, so nothing may hold the store's lock at this
    // point.
    HRESULT ReadRegister(uint16_t reg, uint8_t* value) override { return readRegister(store().lock, *mDevice, reg, value); }
    HRESULT WriteRegister(uint16_t reg, uint8_t value) override { return writeRegister(store().lock, *mDevice, reg, value); }
};

class SimSwitcherFirmware final : public DevicePart<IPlexaFirmwarePort> {
public:
    explicit SimSwitcherFirmware(SimEncoder* d) : DevicePart("IPlexaFirmwarePort", IID_IPlexaFirmwarePort, d) {}
    // Always reports a finished, successful run, whether or not programming was begun, so a client
    // polling for completion ends at its first look.
    HRESULT GetProgrammingStatus(uint32_t* percent, uint32_t* done, uint32_t* success) override
    {
        if (!percent || !done || !success)
            return E_POINTER;
        *percent = 100;
        *done = 1;
        *success = 1;
        return S_OK;
    }
    // The three staged programming calls accept everything and keep nothing; no image bytes are
    // read or stored.
    HRESULT BeginStagedProgramming() override { return S_OK; }
    HRESULT WriteImage(const void*, uint32_t, uint32_t, uint8_t) override { return S_OK; }
    HRESULT EndStagedProgramming() override { return S_OK; }
};

// Creates a new part for each successful query, so two queries for one interface give different
// objects that share the state kept on the device. Matching needs both the interface id and its
// bit in the mask; the three switcher interfaces share one bit.
HRESULT SimEncoder::queryOther(REFIID iid, LPVOID* out)
{
    logCall("IPlexa::QueryInterface");
    uint32_t mask;
    {
        std::lock_guard<std::mutex> g(store().lock);
        // Read anew for each query: ctlSetInterfaces changes what later queries find but does not
        // take back parts already handed out.
        mask = interfaces;
    }
    if (PlexaIIDEquals(iid, IID_IVynStreamingDeviceInput) && (mask & simCardInput))
        *out = static_cast<IVynStreamingDeviceInput*>(new SimStreamingInput(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaDeckControl) && (mask & simCardDeckControl))
        *out = static_cast<IPlexaDeckControl*>(new SimStreamingDeck(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaAttributeQuery) && (mask & simCardSwitcher))
        *out = static_cast<IPlexaAttributeQuery*>(new SimSwitcherAttributes(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaRegisterPort) && (mask & simCardSwitcher))
        *out = static_cast<IPlexaRegisterPort*>(new SimSwitcherRegisters(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaFirmwarePort) && (mask & simCardSwitcher))
        *out = static_cast<IPlexaFirmwarePort*>(new SimSwitcherFirmware(this));
    else
        return E_NOINTERFACE;
    return S_OK;
}

// The driver's version as its information object reports it.
std::atomic<int64_t> gDriverVersion{0x08050000};
// Both values are atomics because they are read and written without the store's lock. ctlReset
// does not touch them.
std::atomic<bool> gDriverVersionPresent{true};

class SimDriverInfo final : public Object<IPlexaDriverInfo> {
public:
    SimDriverInfo() : Object("IPlexaDriverInfo", IID_IPlexaDriverInfo) {}
    HRESULT GetFlag(PlexaCode id, bool* value) override
    {
        logCall("IPlexaDriverInfo::GetFlag");
        // The engine mode is the only flag known, and below it is always true.
        if (!value || id != plexaDriverEngineMode)
            return E_INVALIDARG;
        *value = true;
        return S_OK;
    }
    HRESULT GetInt(PlexaCode id, int64_t* value) override
    {
        logCall("IPlexaDriverInfo::GetInt");
        // Evaluated left to right: failCall is asked only for a proper version query while a
        // version is present. The other cases give E_FAIL without it.
        if (!value || id != plexaDriverVersion || !gDriverVersionPresent.load() || failCall("IPlexaDriverInfo::GetInt"))
            return E_FAIL;
        *value = gDriverVersion.load();
        return S_OK;
    }
};

class SimStreamingDiscovery final
    : public Discovery<SimStreamingDiscovery, IVynStreamingDiscovery, IVynStreamingDeviceNotificationCallback> {
public:
    SimStreamingDiscovery() : Discovery("IVynStreamingDiscovery", IID_IVynStreamingDiscovery) {}
    // The driver information belongs to no device, so it can be queried before any has arrived.
    HRESULT queryOther(REFIID iid, LPVOID* out) override
    {
        if (!PlexaIIDEquals(iid, IID_IPlexaDriverInfo))
            return E_NOINTERFACE;
        *out = static_cast<IPlexaDriverInfo*>(new SimDriverInfo);
        return S_OK;
    }
    static Store& store() { return ::store(); }
    // An arrival is followed by the device's current mode.
    static void arrived(IVynStreamingDeviceNotificationCallback* c, SimEncoder* device)
    {
        // The arrival goes first so that the client knows the device before it hears of its mode.
        c->StreamingDeviceArrived(device);
        uint32_t mode;
        {
            // The mode is read at delivery and not when the device was added, so a change in
            // between is already included. The lock is dropped before the next callback, as the
            // client may call the driver from it.
            std::lock_guard<std::mutex> g(::store().lock);
            mode = device->mode;
        }
        c->StreamingDeviceModeChanged(device, mode);
    }
    enum Event { Arrived, Removed, ModeChanged };
};

class SimNALParser final : public Object<IVynStreamingH264NALParser> {
public:
    SimNALParser() : Object("IVynStreamingH264NALParser", IID_IVynStreamingH264NALParser) {}
    // The type is the low five bits of the first byte behind the length prefix: 0x67 gives 7
    // (SPS), 0x65 gives 5 (IDR slice) and 0x41 gives 1 (other slice).
    HRESULT GetNALUnitType(IVynStreamingH264NALPacket* packet, uint8_t* type) override
    {
        logCall("IVynStreamingH264NALParser::GetNALUnitType");
        void* bytes = nullptr;
        // The size test comes before the bytes are fetched, since an empty payload has no header
        // byte to read.
        if (!packet || !type || packet->GetPayloadSize() < 1 || packet->GetBytesNoPrefix(&bytes) < 0 || !bytes)
            return E_INVALIDARG;
        *type = static_cast<const uint8_t*>(bytes)[0] & 0x1F;
        return S_OK;
    }
};

// One NAL unit behind its 4-byte big-endian length; the display time in the mode's timescale.
class SimNALPacket final : public Object<IVynStreamingH264NALPacket> {
public:
    SimNALPacket(const std::vector<uint8_t>& unit, uint64_t time, uint64_t scale)
        : Object("IVynStreamingH264NALPacket", IID_IVynStreamingH264NALPacket), mPrefixed(unit.size() + 4),
          mTime(time), mScale(scale)
    {
        // A five-byte unit is stored as 00 00 00 05 followed by its bytes. Keeping both in one
        // buffer lets the two getters return pointers into it without copying; the pointers last
        // as long as the packet.
        const uint32_t n = uint32_t(unit.size());
        mPrefixed[0] = uint8_t(n >> 24);
        mPrefixed[1] = uint8_t(n >> 16);
        mPrefixed[2] = uint8_t(n >> 8);
        mPrefixed[3] = uint8_t(n);
        std::copy(unit.begin(), unit.end(), mPrefixed.begin() + 4);
    }
    // Leaves the prefix out, also for users of GetBytesWithSizePrefix, whose buffer is four bytes
    // longer than this.
    long GetPayloadSize() override { return long(mPrefixed.size() - 4); }
    HRESULT GetBytesNoPrefix(void** b) override
    {
        if (!b)
            return E_POINTER;
        *b = mPrefixed.data() + 4;
        return S_OK;
    }
    HRESULT GetBytesWithSizePrefix(void** b) override
    {
        if (!b)
            return E_POINTER;
        *b = mPrefixed.data();
        return S_OK;
    }
    HRESULT GetDisplayTime(uint64_t scale, uint64_t* t) override
    {
        // A zero timescale would mean dividing by zero, so it is refused. Otherwise the time is
        // rescaled and cut to a whole number: 3003 at 30000 asked for at 90000 gives 9009. Working
        // in doubles keeps the product from overflowing 64 bits.
        if (!t || !mScale)
            return E_FAIL;
        *t = uint64_t(double(mTime) * double(scale) / double(mScale));
        return S_OK;
    }

private:
    std::vector<uint8_t> mPrefixed;
    uint64_t mTime, mScale;
};

// One ADTS frame; plays at sample (of 48 kHz) start.
class SimStreamAudio final : public Object<IVynStreamingAudioPacket> {
public:
    // Copies the frame, so the packet stays valid on its own if the client keeps it after the
    // callback.
    SimStreamAudio(const std::vector<uint8_t>& frame, uint64_t start)
        : Object("IVynStreamingAudioPacket", IID_IVynStreamingAudioPacket), mBytes(frame), mStart(start)
    {
    }
    long GetPayloadSize() override { return long(mBytes.size()); }
    HRESULT GetBytes(void** b) override
    {
        if (!b)
            return E_POINTER;
        *b = mBytes.data();
        return S_OK;
    }
    // Rescales from 48 kHz samples, rounding down: sample 24000 asked for at 90000 gives 45000.
    HRESULT GetPlayTime(uint64_t scale, uint64_t* t) override
    {
        if (!t)
            return E_FAIL;
        *t = mStart * scale / 48000;
        return S_OK;
    }

private:
    std::vector<uint8_t> mBytes;
    uint64_t mStart;
};

// Frame duration and timescale of an encoding mode's 'vfrt', and whether it is interlaced.
bool rateOf(int64_t code, int64_t& duration, int64_t& scale, bool& interlaced)
{
    // duration / scale is the length of a whole frame, also for interlaced codes: "e50i" is 50
    // fields but 25 frames a second, hence 1000 / 25000, the same as "e25p".
    static const struct {
        const char* code;
        int64_t duration, scale;
        bool interlaced;
    } rates[] = {{"e23p", 1001, 24000, false}, {"e24p", 1000, 24000, false}, {"e25p", 1000, 25000, false},
                 {"e29p", 1001, 30000, false}, {"e30p", 1000, 30000, false}, {"e50p", 1000, 50000, false},
                 {"e59p", 1001, 60000, false}, {"e60p", 1000, 60000, false}, {"e50i", 1000, 25000, true},
                 {"e59i", 1001, 30000, true},  {"e60i", 1000, 30000, true}};
    for (const auto& r : rates) {
        // Packs the four characters with the first in the highest byte, so "e25p" becomes
        // 0x65323570. Going through uint8_t keeps a signed char from spreading its sign bit.
        const int64_t c = (int64_t(uint8_t(r.code[0])) << 24) | (int64_t(uint8_t(r.code[1])) << 16)
                          | (int64_t(uint8_t(r.code[2])) << 8) | int64_t(uint8_t(r.code[3]));
        if (c == code) {
            duration = r.duration;
            scale = r.scale;
            interlaced = r.interlaced;
            return true;
        }
    }
    // An unknown code leaves the three outputs as the caller set them.
    return false;
}

void notifyAll(SimEncoder* device, SimStreamingDiscovery::Event event, uint32_t mode = 0)
{
    // Hands the event to the shared notifyAll for the registered callbacks. The mode argument
    // matters for ModeChanged alone; an arrival looks up the device's mode itself.
    notifyAll(store(), device, [event, mode](IVynStreamingDeviceNotificationCallback* c, SimEncoder* device) {
        if (event == SimStreamingDiscovery::Arrived)
            SimStreamingDiscovery::arrived(c, device);
        else if (event == SimStreamingDiscovery::Removed)
            c->StreamingDeviceRemoved(device);
        else
            c->StreamingDeviceModeChanged(device, mode);
    });
}

void notifyMode(SimEncoder* device, uint32_t mode) { notifyAll(device, SimStreamingDiscovery::ModeChanged, mode); }

void ctlReset()
{
    // First, so that no delayed answer can queue a notification after the wait below.
    cancelDelayedAnswers();
    // Lifted before waiting, as held notifications would otherwise keep the queue from emptying.
    holdNotifications(false);
    // Gives queued notifications up to five seconds to finish while their devices are still in the
    // store.
    waitIdle(5000);
    // The map is emptied under the lock and the devices are released outside it, since a device's
    // destructor releases client callbacks. Devices still referenced by a client live on outside
    // the store. No removal is reported, and nextId is not set back here.
    std::map<int, SimEncoder*> devices;
    {
        std::lock_guard<std::mutex> g(store().lock);
        devices.swap(store().devices);
    }
    for (auto& e : devices)
        e.second->Release();
    // Last, so that calls logged during the teardown do not show up in the next run's log.
    clearCalls();
    resetClock();
}

int ctlWaitIdle(int ms) { return waitIdle(ms); }

int ctlAddDevice(const char* name, const char*)
{
    SimEncoder* device;
    {
        std::lock_guard<std::mutex> g(store().lock);
        const int id = store().nextId++;
        device = new SimEncoder(id, name);
        // The map takes over the reference the object was created with; ctlRemoveDevice or
        // ctlReset gives it back.
        store().devices[id] = device;
    }
    // Sent once the device can be found by id and after the lock is dropped.
    notifyAll(device, SimStreamingDiscovery::Arrived);
    return device->id;
}

int ctlRemoveDevice(int id)
{
    SimEncoder* device = nullptr;
    {
        std::lock_guard<std::mutex> g(store().lock);
        auto it = store().devices.find(id);
        if (it == store().devices.end())
            return 0;
        // Erasing the entry does not release the device. The map's reference passes to this
        // function, which drops it after announcing the removal, so the pointer is valid while the
        // notice is being handed over.
        device = it->second;
        device->removed = true;
        store().devices.erase(it);
    }
    notifyAll(device, SimStreamingDiscovery::Removed);
    device->Release();
    return 1;
}

// simCardInput: the streaming input; simCardConfiguration: its card configuration;
// simCardDeckControl: the device's deck control.
void ctlSetInterfaces(int id, uint32_t mask)
{
    // Replaces the whole mask; bits not named are switched off, including the input and
    // configuration that a new device starts with.
    withDevice(id, [&](SimEncoder& d) { d.interfaces = mask; });
}
void ctlSetDetectedMode(int id, uint32_t mode)
{
    // Sends no notification; a client finds the new mode by calling
    // GetCurrentDetectedVideoInputMode.
    withDevice(id, [&](SimEncoder& d) { d.detectedMode = mode; });
}
void ctlSetConfigFlag(int id, uint32_t code, int value)
{
    withDevice(id, [&](SimEncoder& d) { d.configFlags[code] = value != 0; });
}
// Integer attributes of the switcher face.
void ctlSetIntAttribute(int id, uint32_t code, int64_t value)
{
    withDevice(id, [&](SimEncoder& d) { d.intAttributes[code] = value; });
}
void ctlSetSwitcherRegister(int id, uint16_t reg, uint8_t value)
{
    // Indices from 256 up, which the 16-bit argument allows, are dropped silently, as is an
    // unknown device.
    withDevice(id, [&](SimEncoder& d) {
        if (reg < 256)
            d.registers[reg] = value;
    });
}
// Card items do not apply to the encoder.
void ctlNoCode(int, uint32_t, int64_t) {}
void ctlNoFlag(int, uint32_t, int) {}
void ctlNoRemove(int, uint32_t) {}
void ctlNoMode(int, int, uint32_t, const char*, long, long, int64_t, int64_t, uint32_t, uint32_t) {}
void ctlNoSupport(int, int, uint32_t, uint32_t, int) {}
void ctlNoVersion(int64_t, int) {}
long ctlLive(const char* name) { return liveObjects(name); }
size_t ctlCallCount() { return callCount(); }
int ctlCallAt(size_t index, char* name, size_t size, int64_t* timeNs)
{
    std::string n;
    int64_t t = 0;
    if (!callAt(index, n, t))
        return 0;
    // snprintf cuts a long name to size - 1 characters and always terminates it. Both outputs are
    // optional.
    if (name && size)
        snprintf(name, size, "%s", n.c_str());
    if (timeNs)
        *timeNs = t;
    return 1;
}

void ctlSetClockMode(int realTime, int64_t duration, int64_t scale) { setClockMode(realTime != 0, duration, scale); }
int ctlWaitFrame(int64_t frame, int ms) { return waitFrame(frame, ms); }

int ctlReportDeviceMode(int id, uint32_t mode)
{
    SimEncoder* device = nullptr;
    {
        std::lock_guard<std::mutex> g(store().lock);
        auto it = store().devices.find(id);
        if (it == store().devices.end())
            return 0;
        device = it->second;
        // Keeps the device alive between dropping the lock and notifying, when another thread
        // might remove it.
        device->AddRef();
        // Stores and reports any mode, skipping the start and stop checks and the answer delay.
        // Setting 'enco' here therefore also satisfies the mode check for media delivery.
        device->mode = mode;
    }
    notifyMode(device, mode);
    device->Release();
    return 1;
}

void ctlHold(int hold) { holdNotifications(hold != 0); }

void ctlAddPreset(int id, uint32_t displayMode, int64_t presetId, const char* name, long width, long height)
{
    withDevice(id, [&](SimEncoder& d) {
        PresetSpec p;
        p.presetId = presetId;
        p.name = name ? name : "";
        p.width = width;
        p.height = height;
        // Appended without looking for duplicates; iterators list presets in the order they were
        // added.
        d.presets[displayMode].push_back(p);
    });
}

void ctlSetPresetInt(int id, uint32_t displayMode, int64_t presetId, uint32_t code, int64_t value, int present)
{
    withDevice(id, [&](SimEncoder& d) {
        // Changes each preset with this id under the display mode. Iterators, modes already handed
        // out and the current encoding mode are copies and keep their old values.
        for (PresetSpec& p : d.presets[displayMode])
            if (p.presetId == presetId) {
                // present 0 removes the setting, so GetInt refuses it with E_INVALIDARG; that
                // differs from a stored value of 0.
                if (present)
                    p.ints[code] = value;
                else
                    p.ints.erase(code);
            }
    });
}

void ctlSetModeAnswerDelay(int id, int delayMs)
{
    // Applies from the next start or stop; an answer already waiting keeps the delay it began
    // with.
    withDevice(id, [&](SimEncoder& d) { d.answerDelayMs = delayMs; });
}

uint32_t ctlDeviceMode(int id)
{
    // Stays 0 when the id is unknown.
    uint32_t mode = 0;
    withDevice(id, [&](SimEncoder& d) { mode = d.mode; });
    return mode;
}

int ctlCurrentEncodingMode(int id, int64_t* presetId, int64_t* videoBitrate)
{
    int found = 0;
    withDevice(id, [&](SimEncoder& d) {
        if (!d.hasCurrent)
            return;
        found = 1;
        if (presetId)
            *presetId = d.current.presetId;
        auto it = d.current.ints.find(vynStreamingEncodingVideoBitRate);
        // -1 stands for a current mode without a bit rate. If the device is unknown or has no
        // current mode, the outputs are not written and the result is 0.
        if (videoBitrate)
            *videoBitrate = it == d.current.ints.end() ? -1 : it->second;
    });
    return found;
}

// The pictures and audio of frames [first, first + count) of the running capture, in stream
// order on the notification thread. Answers the pictures delivered once they are all handled; 0
// when the device is not encoding, has no callback or no encoding mode, or the encoders failed.
int ctlDeliverStreamMedia(int id, int64_t first, int count, int timeoutMs)
{
    SimEncoder* device = nullptr;
    PresetSpec mode;
    {
        std::lock_guard<std::mutex> g(store().lock);
        auto it = store().devices.find(id);
        // All conditions are tested in one locked section together with taking the reference and
        // the copy of the mode, so they hold for the same moment.
        if (it == store().devices.end() || it->second->mode != kEncoding || !it->second->callback
            || !it->second->hasCurrent)
            return 0;
        device = it->second;
        device->AddRef();
        mode = device->current;
    }
    int64_t duration = 0, scale = 0;
    bool interlaced = false;
    auto rate = mode.ints.find(vynStreamingEncodingFrameRate);
    std::shared_ptr<const simencoder::EncodedLoop> loop;
    // loop stays null if the frame rate is missing or unknown, first is negative or count is not
    // positive; the check below catches all of these together.
    if (rate != mode.ints.end() && rateOf(rate->second, duration, scale, interlaced) && first >= 0 && count > 0)
        loop = simencoder::encodedLoop(int(mode.width), int(mode.height), duration, scale, !interlaced);
    if (!loop || !loop->error.empty() || loop->adtsFrames.empty()) {
        // Every way out after the AddRef has to give the reference back; here that is done
        // directly, further down by the last queued task.
        device->Release();
        return 0;
    }
    const int64_t perFrame = duration * 48000; // sample frames x timescale
    // The number of AAC frames that start before picture n, rounded up. With 1024 samples per AAC
    // frame and 25 pictures a second, a picture spans 1920 samples, so n = 1, 2, 3 give 2, 4, 6
    // and n = 8 gives exactly 15. Counting from picture 0 each time avoids drift and lets
    // consecutive calls continue without repeating or skipping audio.
    auto audioBefore = [&](int64_t n) { return (n * perFrame + int64_t(simencoder::kAacFrame) * scale - 1) / (int64_t(simencoder::kAacFrame) * scale); };
    int64_t audio = audioBefore(first);
    for (int64_t n = first; n < first + count; ++n) {
        const int64_t end = audioBefore(n + 1);
        // One task per picture with its own audio range. Capturing loop shares ownership, so the
        // encoded bytes live until the last task is done; device is a plain pointer covered by the
        // reference taken above.
        post([device, loop, n, audio, end, duration, scale, interlaced] {
            IVynStreamingH264InputCallback* cb;
            {
                // Looked up again for each picture, because the client may replace or clear the
                // callback between two. The extra reference keeps it alive during the calls, which
                // are made without the lock.
                std::lock_guard<std::mutex> g(store().lock);
                cb = device->callback;
                if (cb)
                    cb->AddRef();
            }
            if (!cb)
                return;
            // Counts on with n even where the encoded pictures repeat: picture 3 at duration 1001
            // gets 3003.
            const uint64_t time = uint64_t(n * duration);
            if (interlaced) {
                // Two fields of one frame: delimiter, SPS, PPS, SEI, IDR or slice; delimiter,
                // SEI, slice. Their bytes follow the unit types only.
                const bool key = n % simencoder::kGop == 0;
                const std::vector<std::vector<uint8_t>> fields = {
                    {0x09, 0xF0}, {0x67, 0x4D, 0x40, 0x1E, 0xAB}, {0x68, 0xEE, 0x3C}, {0x06, 0x05, 0x01, 0x80},
                    {uint8_t(key ? 0x65 : 0x41), 0x88, 0x84}, {0x09, 0xF0}, {0x06, 0x05, 0x01, 0x80}, {0x41, 0x9A, 0x02}};
                for (size_t u = 0; u < fields.size(); ++u) {
                    // Only frames at a multiple of kGop carry the SPS and PPS at positions 1 and
                    // 2. A key frame thus sends eight units and another six, all with the same
                    // display time.
                    if (!key && u >= 1 && u <= 2)
                        continue;
                    auto* p = new SimNALPacket(fields[u], time, uint64_t(scale));
                    cb->H264NALPacketArrived(p);
                    // Drops the driver's own reference; a client that wants the packet after the
                    // callback must have added one.
                    p->Release();
                }
            } else {
                // The loop repeats: were it 50 pictures long, picture 120 would send the units of
                // picture 20.
                for (const auto& unit : loop->pictures[size_t(n % int64_t(loop->pictures.size()))]) {
                    auto* p = new SimNALPacket(unit, time, uint64_t(scale));
                    cb->H264NALPacketArrived(p);
                    p->Release();
                }
            }
            // The bytes wrap around the loop as the pictures do, but the start sample is taken
            // from the unwrapped k, so play times keep rising.
            for (int64_t k = audio; k < end; ++k) {
                auto* a = new SimStreamAudio(loop->adtsFrames[size_t(k % int64_t(loop->adtsFrames.size()))],
                                             uint64_t(k) * simencoder::kAacFrame);
                cb->H264AudioPacketArrived(a);
                a->Release();
            }
            cb->Release();
        });
        // The next picture's audio begins where this one's ended, so each AAC frame is sent once.
        audio = end;
    }
    // Queued behind the pictures, because their tasks still use the device pointer; releasing it
    // right here could destroy the device under them.
    post([device] { device->Release(); });
    waitIdle(timeoutMs);
    return count;
}

// The encoded loop of the current encoding mode: kind 0 the H.264 stream, 1 the ADTS frames back
// to back. Copies what fits and answers the whole size (0 when there is none).
size_t ctlStreamBytes(int id, int kind, void* buffer, size_t size)
{
    PresetSpec mode;
    bool found = false;
    withDevice(id, [&](SimEncoder& d) {
        found = d.hasCurrent;
        mode = d.current;
    });
    int64_t duration = 0, scale = 0;
    bool interlaced = false;
    auto rate = mode.ints.find(vynStreamingEncodingFrameRate);
    // Needs a current encoding mode with a known frame rate but not a running capture, so the
    // expected bytes can be fetched while idle.
    if (!found || rate == mode.ints.end() || !rateOf(rate->second, duration, scale, interlaced))
        return 0;
    // Called without the store's lock, on the copied mode, with the same arguments as the delivery
    // uses.
    auto loop = simencoder::encodedLoop(int(mode.width), int(mode.height), duration, scale, !interlaced);
    if (!loop->error.empty())
        return 0;
    std::vector<uint8_t> bytes;
    // Any kind other than 0 selects the audio.
    if (kind == 0)
        bytes = loop->annexB;
    else
        for (const auto& f : loop->adtsFrames)
            bytes.insert(bytes.end(), f.begin(), f.end());
    // Copies no more than size bytes. For a 5000-byte stream and a 1000-byte buffer it copies 1000
    // and answers 5000, so a result above size tells the caller the copy is incomplete; a null
    // buffer just asks for the size.
    if (buffer)
        std::memcpy(buffer, bytes.data(), std::min(size, bytes.size()));
    return bytes.size();
}

void ctlNoProfileGroup(int, int) {}
int ctlNoProfileChange(int, int, int) { return 0; }

void ctlSetDriverVersion(int64_t version, int present)
{
    // The two stores are separate, so a query running at the same moment may see one new and one
    // old value; set them before the client asks.
    gDriverVersion = version;
    gDriverVersionPresent = present != 0;
}

// Filled by position, so the entries must keep the order of SimDriverControl's members; one moved
// or left out shifts those behind it. The ctlNo functions are callable entries without effect,
// while a nullptr entry must be tested before it is called.
const SimDriverControl kControl = {
    6, ctlReset, ctlWaitIdle, ctlAddDevice, ctlRemoveDevice, ctlSetInterfaces, ctlSetIntAttribute, ctlNoFlag, ctlNoRemove,
    ctlNoCode, ctlSetConfigFlag, ctlNoMode, ctlNoSupport, ctlNoVersion, ctlSetDetectedMode, failNext, ctlLive,
    ctlCallCount, ctlCallAt, callsNamed,
    ctlSetClockMode, advanceFrames, currentFrame, ctlWaitFrame, ctlReportDeviceMode,
    // No card media.
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    ctlHold, ctlAddPreset, ctlSetPresetInt, ctlSetModeAnswerDelay, ctlDeviceMode, ctlCurrentEncodingMode,
    ctlNoProfileGroup, ctlNoProfileChange,
    nullptr, // no card media
    ctlSetDriverVersion, ctlSetSwitcherRegister, nullptr, nullptr, nullptr,
    ctlDeliverStreamMedia, ctlStreamBytes,
    nullptr, nullptr, // no card encoder input
    // No card output schedule or deck transport.
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

} // namespace

SIM_EXPORT IVynStreamingDiscovery* CreateVynStreamingDiscoveryInstance_0002(void)
{
    // The name given to failCall has no version suffix, and a failure must be requested under
    // exactly this name. The client then gets null, as if the driver could not be created.
    if (failCall("CreateVynStreamingDiscoveryInstance"))
        return nullptr;
    return new SimStreamingDiscovery;
}

SIM_EXPORT IVynStreamingH264NALParser* CreateVynStreamingH264NALParser_0001(void)
{
    // Forced failures for the parser are separate from those of the discovery, because each has
    // its own call name.
    if (failCall("CreateVynStreamingH264NALParser"))
        return nullptr;
    return new SimNALParser;
}

// Points to a constant table that lives as long as the library is loaded; the caller does not own
// it and must not free it.
SIM_EXPORT const SimDriverControl* VynStreamingSimControl_0001(void) { return &kControl; }
