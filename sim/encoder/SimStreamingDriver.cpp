// The simulated streaming-encoder driver. Devices are IPlexa objects whose streaming input reports
// the detected display mode; capture and encoding modes come with media. Every call is logged and
// can be made to fail through the control table; notifications come on the library's own thread.
#include "SimDriverControl.h"
#include "SimDriverState.h"
#include "VynStreamingAPI.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace simdriver;

namespace {

class SimEncoder;
class SimStreamingDiscovery;

struct Store : DeviceStore<SimEncoder, SimStreamingDiscovery> {};

Store& store()
{
    static Store* s = new Store;
    return *s;
}

class SimEncoder final : public Object<IPlexa> {
public:
    SimEncoder(int id, const char* name) : Object("IPlexa", IID_IPlexa), id(id), hasName(name != nullptr)
    {
        if (name)
            this->name = name;
    }
    HRESULT GetModelName(CFStringRef* out) override { return text(out, "IPlexa::GetModelName"); }
    HRESULT GetDisplayName(CFStringRef* out) override { return text(out, "IPlexa::GetDisplayName"); }

    const int id;
    bool hasName;
    std::string name;
    uint32_t detectedMode = vynStreamingDisplayModeUnknown; // guarded by the store's lock
    bool hasInput = true;

protected:
    HRESULT queryOther(REFIID iid, LPVOID* out) override;

private:
    HRESULT text(CFStringRef* out, const char* call)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (failCall(call))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        *out = hasName ? copyText(name) : nullptr;
        return S_OK;
    }
};

class SimStreamingInput final : public Object<IVynStreamingDeviceInput> {
public:
    explicit SimStreamingInput(SimEncoder* d)
        : Object("IVynStreamingDeviceInput", IID_IVynStreamingDeviceInput), mDevice(d)
    {
        mDevice->AddRef();
    }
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
        if (mode)
            *mode = nullptr;
        return notYet("GetCurrentVideoEncodingMode");
    }
    HRESULT GetVideoEncodingModePresetIterator(PlexaDisplayMode, IVynStreamingVideoEncodingModePresetIterator** it) override
    {
        if (it)
            *it = nullptr;
        return notYet("GetVideoEncodingModePresetIterator");
    }
    HRESULT SetVideoEncodingMode(IVynStreamingVideoEncodingMode*) override { return notYet("SetVideoEncodingMode"); }
    HRESULT StartCapture() override { return notYet("StartCapture"); }
    HRESULT StopCapture() override { return notYet("StopCapture"); }
    HRESULT SetCallback(IVynStreamingH264InputCallback*) override { return notYet("SetCallback"); }

protected:
    ~SimStreamingInput() override { mDevice->Release(); }

private:
    HRESULT notYet(const char* method)
    {
        logCall((std::string("IVynStreamingDeviceInput::") + method).c_str());
        return E_NOTIMPL;
    }
    SimEncoder* mDevice;
};

HRESULT SimEncoder::queryOther(REFIID iid, LPVOID* out)
{
    logCall("IPlexa::QueryInterface");
    bool input;
    {
        std::lock_guard<std::mutex> g(store().lock);
        input = hasInput;
    }
    if (!input || !PlexaIIDEquals(iid, IID_IVynStreamingDeviceInput))
        return E_NOINTERFACE;
    *out = static_cast<IVynStreamingDeviceInput*>(new SimStreamingInput(this));
    return S_OK;
}

class SimStreamingDiscovery final
    : public Discovery<SimStreamingDiscovery, IVynStreamingDiscovery, IVynStreamingDeviceNotificationCallback> {
public:
    SimStreamingDiscovery() : Discovery("IVynStreamingDiscovery", IID_IVynStreamingDiscovery) {}
    static Store& store() { return ::store(); }
    static void arrived(IVynStreamingDeviceNotificationCallback* c, SimEncoder* device)
    {
        c->StreamingDeviceArrived(device);
    }
    enum Event { Arrived, Removed, ModeChanged };
};

class SimNALParser final : public Object<IVynStreamingH264NALParser> {
public:
    SimNALParser() : Object("IVynStreamingH264NALParser", IID_IVynStreamingH264NALParser) {}
    HRESULT GetNALUnitType(IVynStreamingH264NALPacket* packet, uint8_t* type) override
    {
        logCall("IVynStreamingH264NALParser::GetNALUnitType");
        void* bytes = nullptr;
        if (!packet || !type || packet->GetPayloadSize() < 1 || packet->GetBytesNoPrefix(&bytes) < 0 || !bytes)
            return E_INVALIDARG;
        *type = static_cast<const uint8_t*>(bytes)[0] & 0x1F;
        return S_OK;
    }
};

void notifyAll(SimEncoder* device, SimStreamingDiscovery::Event event, uint32_t mode = 0)
{
    notifyAll(store(), device, [event, mode](IVynStreamingDeviceNotificationCallback* c, SimEncoder* device) {
        if (event == SimStreamingDiscovery::Arrived)
            c->StreamingDeviceArrived(device);
        else if (event == SimStreamingDiscovery::Removed)
            c->StreamingDeviceRemoved(device);
        else
            c->StreamingDeviceModeChanged(device, mode);
    });
}

void ctlReset()
{
    waitIdle(5000);
    std::map<int, SimEncoder*> devices;
    {
        std::lock_guard<std::mutex> g(store().lock);
        devices.swap(store().devices);
    }
    for (auto& e : devices)
        e.second->Release();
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
        store().devices[id] = device;
    }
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
        device = it->second;
        store().devices.erase(it);
    }
    notifyAll(device, SimStreamingDiscovery::Removed);
    device->Release();
    return 1;
}

void ctlSetInterfaces(int id, uint32_t mask)
{
    std::lock_guard<std::mutex> g(store().lock);
    auto it = store().devices.find(id);
    if (it != store().devices.end())
        it->second->hasInput = (mask & simCardInput) != 0;
}
void ctlSetDetectedMode(int id, uint32_t mode)
{
    std::lock_guard<std::mutex> g(store().lock);
    auto it = store().devices.find(id);
    if (it != store().devices.end())
        it->second->detectedMode = mode;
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
        device->AddRef();
    }
    notifyAll(device, SimStreamingDiscovery::ModeChanged, mode);
    device->Release();
    return 1;
}

const SimDriverControl kControl = {
    1, ctlReset, ctlWaitIdle, ctlAddDevice, ctlRemoveDevice, ctlSetInterfaces, ctlNoCode, ctlNoFlag, ctlNoRemove,
    ctlNoCode, ctlNoFlag, ctlNoMode, ctlNoSupport, ctlNoVersion, ctlSetDetectedMode, failNext, ctlLive,
    ctlCallCount, ctlCallAt, callsNamed,
    ctlSetClockMode, advanceFrames, currentFrame, ctlWaitFrame, ctlReportDeviceMode,
};

} // namespace

SIM_EXPORT IVynStreamingDiscovery* CreateVynStreamingDiscoveryInstance_0002(void)
{
    if (failCall("CreateVynStreamingDiscoveryInstance"))
        return nullptr;
    return new SimStreamingDiscovery;
}

SIM_EXPORT IVynStreamingH264NALParser* CreateVynStreamingH264NALParser_0001(void)
{
    if (failCall("CreateVynStreamingH264NALParser"))
        return nullptr;
    return new SimNALParser;
}

SIM_EXPORT const SimDriverControl* VynStreamingSimControl_0001(void) { return &kControl; }
