// The simulated capture-card driver. Every call is logged by "Interface::Method" and can be made
// to fail through the control table; notifications come on the library's notification thread.
#include "SimDriverControl.h"
#include "SimDriverState.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace simdriver;

namespace {

struct ModeSpec {
    uint32_t code = 0;
    bool hasName = false;
    std::string name;
    long width = 0;
    long height = 0;
    int64_t duration = 0;
    int64_t scale = 0;
    uint32_t fieldDominance = 0;
    uint32_t flags = 0;
};

class SimCard;
class SimDiscovery;

struct Store : DeviceStore<SimCard, SimDiscovery> {
    int64_t version = 0x0B050100;
    bool versionPresent = true;
};

Store& store()
{
    static Store* s = new Store;
    return *s;
}

class SimCard final : public Object<IPlexa> {
public:
    SimCard(int id, const char* name, const char* model) : Object("IPlexa", IID_IPlexa), id(id)
    {
        hasName = name != nullptr;
        hasModel = model != nullptr;
        if (name)
            this->name = name;
        if (model)
            this->model = model;
    }

    HRESULT GetModelName(CFStringRef* out) override { return text(out, "IPlexa::GetModelName", hasModel, model); }
    HRESULT GetDisplayName(CFStringRef* out) override { return text(out, "IPlexa::GetDisplayName", hasName, name); }

    // Guarded by the store's lock.
    const int id;
    bool hasName, hasModel;
    std::string name, model;
    uint32_t interfaces = simCardDefault;
    std::map<uint32_t, int64_t> intAttributes;
    std::map<uint32_t, bool> flagAttributes;
    std::map<uint32_t, int64_t> status;
    std::map<uint32_t, bool> configFlags;
    std::vector<ModeSpec> modes[2];
    std::map<std::pair<uint32_t, uint32_t>, bool> support[2];

protected:
    HRESULT queryOther(REFIID iid, LPVOID* out) override;

private:
    HRESULT text(CFStringRef* out, const char* call, bool has, const std::string& value)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (failCall(call))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        *out = has ? copyText(value) : nullptr; // a card without a name answers success and no text
        return S_OK;
    }
};

// Holds a reference to its card.
template <typename Interface>
class CardPart : public Object<Interface> {
public:
    CardPart(const char* name, const CFUUIDBytes& iid, SimCard* card) : Object<Interface>(name, iid), mCard(card)
    {
        mCard->AddRef();
    }

protected:
    ~CardPart() override { mCard->Release(); }
    SimCard* mCard;
};

class SimAttributes final : public CardPart<IPlexaAttributes> {
public:
    explicit SimAttributes(SimCard* c) : CardPart("IPlexaAttributes", IID_IPlexaAttributes, c) {}
    HRESULT GetFlag(PlexaCode id, bool* value) override
    {
        if (!value || failCall("IPlexaAttributes::GetFlag"))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        auto it = mCard->flagAttributes.find(id);
        if (it == mCard->flagAttributes.end())
            return E_INVALIDARG;
        *value = it->second;
        return S_OK;
    }
    HRESULT GetInt(PlexaCode id, int64_t* value) override
    {
        if (!value || failCall("IPlexaAttributes::GetInt"))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        auto it = mCard->intAttributes.find(id);
        if (it == mCard->intAttributes.end())
            return E_INVALIDARG;
        *value = it->second;
        return S_OK;
    }
    HRESULT GetFloat(PlexaCode, double*) override
    {
        logCall("IPlexaAttributes::GetFloat");
        return E_INVALIDARG;
    }
    HRESULT GetString(PlexaCode, CFStringRef* value) override
    {
        logCall("IPlexaAttributes::GetString");
        if (value)
            *value = nullptr;
        return E_INVALIDARG;
    }
};

class SimStatus final : public CardPart<IPlexaStatus> {
public:
    explicit SimStatus(SimCard* c) : CardPart("IPlexaStatus", IID_IPlexaStatus, c) {}
    HRESULT GetFlag(PlexaCode, bool*) override
    {
        logCall("IPlexaStatus::GetFlag");
        return E_INVALIDARG;
    }
    HRESULT GetInt(PlexaCode id, int64_t* value) override
    {
        if (!value || failCall("IPlexaStatus::GetInt"))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        auto it = mCard->status.find(id);
        if (it == mCard->status.end())
            return E_INVALIDARG;
        *value = it->second;
        return S_OK;
    }
};

class SimConfiguration final : public CardPart<IPlexaConfiguration> {
public:
    explicit SimConfiguration(SimCard* c) : CardPart("IPlexaConfiguration", IID_IPlexaConfiguration, c) {}
    HRESULT SetFlag(PlexaCode id, bool value) override
    {
        if (failCall("IPlexaConfiguration::SetFlag"))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        mCard->configFlags[id] = value;
        return S_OK;
    }
    HRESULT GetFlag(PlexaCode id, bool* value) override
    {
        if (!value || failCall("IPlexaConfiguration::GetFlag"))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        auto it = mCard->configFlags.find(id);
        if (it == mCard->configFlags.end())
            return E_INVALIDARG;
        *value = it->second;
        return S_OK;
    }
    HRESULT SetInt(PlexaCode, int64_t) override
    {
        logCall("IPlexaConfiguration::SetInt");
        return E_INVALIDARG;
    }
    HRESULT GetInt(PlexaCode, int64_t*) override
    {
        logCall("IPlexaConfiguration::GetInt");
        return E_INVALIDARG;
    }
};

class SimDisplayMode final : public Object<IPlexaDisplayMode> {
public:
    explicit SimDisplayMode(const ModeSpec& m) : Object("IPlexaDisplayMode", IID_IPlexaDisplayMode), mMode(m) {}
    PlexaDisplayMode GetDisplayMode() override { return mMode.code; }
    long GetWidth() override { return mMode.width; }
    long GetHeight() override { return mMode.height; }
    HRESULT GetFrameRate(PlexaTimeValue* duration, PlexaTimeScale* scale) override
    {
        if (!duration || !scale || failCall("IPlexaDisplayMode::GetFrameRate"))
            return E_FAIL;
        *duration = mMode.duration;
        *scale = mMode.scale;
        return S_OK;
    }
    PlexaFieldDominance GetFieldDominance() override { return mMode.fieldDominance; }
    HRESULT GetName(CFStringRef* name) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        if (failCall("IPlexaDisplayMode::GetName"))
            return E_FAIL;
        *name = mMode.hasName ? copyText(mMode.name) : nullptr;
        return S_OK;
    }
    uint32_t GetFlags() override { return mMode.flags; }

private:
    ModeSpec mMode;
};

class SimDisplayModeIterator final : public Object<IPlexaDisplayModeIterator> {
public:
    explicit SimDisplayModeIterator(std::vector<ModeSpec> modes)
        : Object("IPlexaDisplayModeIterator", IID_IPlexaDisplayModeIterator), mModes(std::move(modes))
    {
    }
    HRESULT Next(IPlexaDisplayMode** mode) override
    {
        if (!mode)
            return E_POINTER;
        *mode = nullptr;
        if (failCall("IPlexaDisplayModeIterator::Next"))
            return E_FAIL;
        if (mNext >= mModes.size())
            return S_FALSE;
        *mode = new SimDisplayMode(mModes[mNext++]);
        return S_OK;
    }

private:
    std::vector<ModeSpec> mModes;
    size_t mNext = 0;
};

// The input and output answer mode questions and list their modes; the rest comes with media.
template <typename Interface, int Side>
class SimSide : public CardPart<Interface> {
public:
    SimSide(const char* name, const CFUUIDBytes& iid, SimCard* c) : CardPart<Interface>(name, iid, c), mName(name) {}

protected:
    HRESULT supports(PlexaDisplayMode mode, PlexaPixelFormat pixelFormat, PlexaDisplayMode* actualMode, bool* supported)
    {
        if (!supported)
            return E_POINTER;
        *supported = false;
        if (failCall((mName + "::DoesSupportVideoMode").c_str()))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        auto it = this->mCard->support[Side].find({mode, pixelFormat});
        *supported = it != this->mCard->support[Side].end() && it->second;
        if (actualMode)
            *actualMode = mode;
        return S_OK;
    }
    HRESULT modeIterator(IPlexaDisplayModeIterator** iterator)
    {
        if (!iterator)
            return E_POINTER;
        *iterator = nullptr;
        if (failCall((mName + "::GetDisplayModeIterator").c_str()))
            return E_FAIL;
        std::vector<ModeSpec> modes;
        {
            std::lock_guard<std::mutex> g(store().lock);
            modes = this->mCard->modes[Side];
        }
        *iterator = new SimDisplayModeIterator(std::move(modes));
        return S_OK;
    }
    HRESULT notYet(const char* method)
    {
        logCall((mName + "::" + method).c_str());
        return E_NOTIMPL;
    }

private:
    std::string mName;
};

class SimInput final : public SimSide<IPlexaInput, 0> {
public:
    explicit SimInput(SimCard* c) : SimSide("IPlexaInput", IID_IPlexaInput, c) {}
    HRESULT DoesSupportVideoMode(uint32_t, PlexaDisplayMode mode, PlexaPixelFormat pixelFormat, uint32_t, uint32_t,
                                 PlexaDisplayMode* actualMode, bool* supported) override
    {
        return supports(mode, pixelFormat, actualMode, supported);
    }
    HRESULT GetDisplayModeIterator(IPlexaDisplayModeIterator** it) override { return modeIterator(it); }
    HRESULT SetScreenPreviewCallback(IPlexaScreenPreviewCallback*) override { return notYet("SetScreenPreviewCallback"); }
    HRESULT EnableVideoInput(PlexaDisplayMode, PlexaPixelFormat, uint32_t) override { return notYet("EnableVideoInput"); }
    HRESULT DisableVideoInput() override { return notYet("DisableVideoInput"); }
    HRESULT EnableAudioInput(uint32_t, uint32_t, uint32_t) override { return notYet("EnableAudioInput"); }
    HRESULT DisableAudioInput() override { return notYet("DisableAudioInput"); }
    HRESULT SetVideoInputFrameMemoryAllocator(IPlexaMemoryAllocator*) override
    {
        return notYet("SetVideoInputFrameMemoryAllocator");
    }
    HRESULT StartStreams() override { return notYet("StartStreams"); }
    HRESULT StopStreams() override { return notYet("StopStreams"); }
    HRESULT FlushStreams() override { return notYet("FlushStreams"); }
    HRESULT SetCallback(IPlexaInputCallback*) override { return notYet("SetCallback"); }
};

class SimOutput final : public SimSide<IPlexaOutput, 1> {
public:
    explicit SimOutput(SimCard* c) : SimSide("IPlexaOutput", IID_IPlexaOutput, c) {}
    HRESULT DoesSupportVideoMode(uint32_t, PlexaDisplayMode mode, PlexaPixelFormat pixelFormat, uint32_t, uint32_t,
                                 PlexaDisplayMode* actualMode, bool* supported) override
    {
        return supports(mode, pixelFormat, actualMode, supported);
    }
    HRESULT GetDisplayModeIterator(IPlexaDisplayModeIterator** it) override { return modeIterator(it); }
    HRESULT SetScreenPreviewCallback(IPlexaScreenPreviewCallback*) override { return notYet("SetScreenPreviewCallback"); }
    HRESULT EnableVideoOutput(PlexaDisplayMode, uint32_t) override { return notYet("EnableVideoOutput"); }
    HRESULT DisableVideoOutput() override { return notYet("DisableVideoOutput"); }
    HRESULT EnableAudioOutput(uint32_t, uint32_t, uint32_t, uint32_t) override { return notYet("EnableAudioOutput"); }
    HRESULT DisableAudioOutput() override { return notYet("DisableAudioOutput"); }
    HRESULT SetVideoOutputFrameMemoryAllocator(IPlexaMemoryAllocator*) override
    {
        return notYet("SetVideoOutputFrameMemoryAllocator");
    }
    HRESULT CreateVideoFrame(long, long, long, PlexaPixelFormat, uint32_t, IPlexaMutableVideoFrame** frame) override
    {
        if (frame)
            *frame = nullptr;
        return notYet("CreateVideoFrame");
    }
    HRESULT DisplayVideoFrameSync(IPlexaVideoFrame*) override { return notYet("DisplayVideoFrameSync"); }
    HRESULT ScheduleVideoFrame(IPlexaVideoFrame*, PlexaTimeValue, PlexaTimeValue, PlexaTimeScale) override
    {
        return notYet("ScheduleVideoFrame");
    }
    HRESULT ScheduleAudioSamples(void*, uint32_t, PlexaTimeValue, PlexaTimeScale, uint32_t*) override
    {
        return notYet("ScheduleAudioSamples");
    }
    HRESULT BeginAudioPreroll() override { return notYet("BeginAudioPreroll"); }
    HRESULT EndAudioPreroll() override { return notYet("EndAudioPreroll"); }
    HRESULT GetBufferedVideoFrameCount(uint32_t*) override { return notYet("GetBufferedVideoFrameCount"); }
    HRESULT GetBufferedAudioSampleFrameCount(uint32_t*) override { return notYet("GetBufferedAudioSampleFrameCount"); }
    HRESULT StartScheduledPlayback(PlexaTimeValue, PlexaTimeScale, double) override
    {
        return notYet("StartScheduledPlayback");
    }
    HRESULT StopScheduledPlayback(PlexaTimeValue, PlexaTimeValue*, PlexaTimeScale) override
    {
        return notYet("StopScheduledPlayback");
    }
    HRESULT GetScheduledStreamTime(PlexaTimeScale, PlexaTimeValue*, double*) override
    {
        return notYet("GetScheduledStreamTime");
    }
    HRESULT IsScheduledPlaybackRunning(bool*) override { return notYet("IsScheduledPlaybackRunning"); }
    HRESULT SetScheduledFrameCompletionCallback(IPlexaVideoOutputCallback*) override
    {
        return notYet("SetScheduledFrameCompletionCallback");
    }
    HRESULT SetAudioCallback(IPlexaAudioOutputCallback*) override { return notYet("SetAudioCallback"); }
};

HRESULT SimCard::queryOther(REFIID iid, LPVOID* out)
{
    logCall("IPlexa::QueryInterface");
    uint32_t mask;
    {
        std::lock_guard<std::mutex> g(store().lock);
        mask = interfaces;
    }
    if (PlexaIIDEquals(iid, IID_IPlexaAttributes) && (mask & simCardAttributes))
        *out = static_cast<IPlexaAttributes*>(new SimAttributes(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaStatus) && (mask & simCardStatus))
        *out = static_cast<IPlexaStatus*>(new SimStatus(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaConfiguration) && (mask & simCardConfiguration))
        *out = static_cast<IPlexaConfiguration*>(new SimConfiguration(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaInput) && (mask & simCardInput))
        *out = static_cast<IPlexaInput*>(new SimInput(this));
    else if (PlexaIIDEquals(iid, IID_IPlexaOutput) && (mask & simCardOutput))
        *out = static_cast<IPlexaOutput*>(new SimOutput(this));
    else
        return E_NOINTERFACE;
    return S_OK;
}

class SimAPIInformation final : public Object<IPlexaAPIInformation> {
public:
    SimAPIInformation() : Object("IPlexaAPIInformation", IID_IPlexaAPIInformation) {}
    HRESULT GetFlag(PlexaCode, bool*) override
    {
        logCall("IPlexaAPIInformation::GetFlag");
        return E_INVALIDARG;
    }
    HRESULT GetInt(PlexaCode id, int64_t* value) override
    {
        if (!value || failCall("IPlexaAPIInformation::GetInt"))
            return E_FAIL;
        std::lock_guard<std::mutex> g(store().lock);
        if (id != plexaAPIVersion || !store().versionPresent)
            return E_INVALIDARG;
        *value = store().version;
        return S_OK;
    }
    HRESULT GetFloat(PlexaCode, double*) override
    {
        logCall("IPlexaAPIInformation::GetFloat");
        return E_INVALIDARG;
    }
    HRESULT GetString(PlexaCode, CFStringRef* value) override
    {
        logCall("IPlexaAPIInformation::GetString");
        if (value)
            *value = nullptr;
        return E_INVALIDARG;
    }
};

// The cards present when it was made, in id order.
class SimIterator final : public Object<IPlexaIterator> {
public:
    SimIterator() : Object("IPlexaIterator", IID_IPlexaIterator)
    {
        std::lock_guard<std::mutex> g(store().lock);
        for (auto& e : store().devices) {
            e.second->AddRef();
            mCards.push_back(e.second);
        }
    }
    HRESULT Next(IPlexa** card) override
    {
        if (!card)
            return E_POINTER;
        *card = nullptr;
        if (failCall("IPlexaIterator::Next"))
            return E_FAIL;
        if (mNext >= mCards.size())
            return S_FALSE;
        mCards[mNext]->AddRef();
        *card = mCards[mNext++];
        return S_OK;
    }

protected:
    ~SimIterator() override
    {
        for (SimCard* c : mCards)
            c->Release();
    }
    HRESULT queryOther(REFIID iid, LPVOID* out) override
    {
        logCall("IPlexaIterator::QueryInterface");
        if (!PlexaIIDEquals(iid, IID_IPlexaAPIInformation) || failCall("IPlexaIterator::QueryAPIInformation"))
            return E_NOINTERFACE;
        *out = static_cast<IPlexaAPIInformation*>(new SimAPIInformation);
        return S_OK;
    }

private:
    std::vector<SimCard*> mCards;
    size_t mNext = 0;
};

class SimDiscovery final : public Discovery<SimDiscovery, IPlexaDiscovery, IPlexaDeviceNotificationCallback> {
public:
    SimDiscovery() : Discovery("IPlexaDiscovery", IID_IPlexaDiscovery) {}
    static Store& store() { return ::store(); }
    static void arrived(IPlexaDeviceNotificationCallback* c, SimCard* card) { c->PlexaDeviceArrived(card); }
};

// Posts a notification of one card to every installed discovery object.
void notifyAll(SimCard* card, bool arrived)
{
    notifyAll(store(), card, [arrived](IPlexaDeviceNotificationCallback* c, SimCard* card) {
        if (arrived)
            c->PlexaDeviceArrived(card);
        else
            c->PlexaDeviceRemoved(card);
    });
}

template <typename F>
void withCard(int id, F f)
{
    std::lock_guard<std::mutex> g(store().lock);
    auto it = store().devices.find(id);
    if (it != store().devices.end())
        f(*it->second);
}

// Control table.
void ctlReset()
{
    waitIdle(5000);
    std::map<int, SimCard*> cards;
    {
        std::lock_guard<std::mutex> g(store().lock);
        cards.swap(store().devices);
        store().version = 0x0B050100;
        store().versionPresent = true;
    }
    for (auto& e : cards)
        e.second->Release();
    clearCalls();
    resetClock();
}

int ctlWaitIdle(int ms) { return waitIdle(ms); }

int ctlAddDevice(const char* name, const char* model)
{
    SimCard* card;
    {
        std::lock_guard<std::mutex> g(store().lock);
        const int id = store().nextId++;
        card = new SimCard(id, name, model);
        store().devices[id] = card;
    }
    notifyAll(card, true);
    return card->id;
}

int ctlRemoveDevice(int id)
{
    SimCard* card = nullptr;
    {
        std::lock_guard<std::mutex> g(store().lock);
        auto it = store().devices.find(id);
        if (it == store().devices.end())
            return 0;
        card = it->second;
        store().devices.erase(it);
    }
    notifyAll(card, false);
    card->Release();
    return 1;
}

void ctlSetInterfaces(int id, uint32_t mask)
{
    withCard(id, [&](SimCard& c) { c.interfaces = mask; });
}
void ctlSetIntAttribute(int id, uint32_t code, int64_t v)
{
    withCard(id, [&](SimCard& c) { c.intAttributes[code] = v; });
}
void ctlSetFlagAttribute(int id, uint32_t code, int v)
{
    withCard(id, [&](SimCard& c) { c.flagAttributes[code] = v != 0; });
}
void ctlRemoveAttribute(int id, uint32_t code)
{
    withCard(id, [&](SimCard& c) {
        c.intAttributes.erase(code);
        c.flagAttributes.erase(code);
    });
}
void ctlSetStatusInt(int id, uint32_t code, int64_t v)
{
    withCard(id, [&](SimCard& c) { c.status[code] = v; });
}
void ctlSetConfigFlag(int id, uint32_t code, int v)
{
    withCard(id, [&](SimCard& c) { c.configFlags[code] = v != 0; });
}
void ctlAddMode(int id, int output, uint32_t code, const char* name, long width, long height, int64_t duration,
                int64_t scale, uint32_t fieldDominance, uint32_t flags)
{
    ModeSpec m;
    m.code = code;
    m.hasName = name != nullptr;
    m.name = name ? name : "";
    m.width = width;
    m.height = height;
    m.duration = duration;
    m.scale = scale;
    m.fieldDominance = fieldDominance;
    m.flags = flags;
    withCard(id, [&](SimCard& c) { c.modes[output ? 1 : 0].push_back(m); });
}
void ctlSetSupport(int id, int output, uint32_t mode, uint32_t pixelFormat, int supported)
{
    withCard(id, [&](SimCard& c) { c.support[output ? 1 : 0][{mode, pixelFormat}] = supported != 0; });
}
void ctlSetApiVersion(int64_t version, int present)
{
    std::lock_guard<std::mutex> g(store().lock);
    store().version = version;
    store().versionPresent = present != 0;
}
void ctlSetDetectedMode(int, uint32_t) {}
long ctlLive(const char* name) { return liveObjects(name); }
size_t ctlCallCount() { return callCount(); }
int ctlCallAt(size_t index, char* name, size_t size, int64_t* timeNs)
{
    std::string n;
    int64_t t = 0;
    if (!callAt(index, n, t))
        return 0;
    if (name && size) {
        snprintf(name, size, "%s", n.c_str());
    }
    if (timeNs)
        *timeNs = t;
    return 1;
}

void ctlSetClockMode(int realTime, int64_t duration, int64_t scale) { setClockMode(realTime != 0, duration, scale); }
int ctlWaitFrame(int64_t frame, int ms) { return waitFrame(frame, ms); }
int ctlNoDeviceMode(int, uint32_t) { return 0; }

const SimDriverControl kControl = {
    1, ctlReset, ctlWaitIdle, ctlAddDevice, ctlRemoveDevice, ctlSetInterfaces, ctlSetIntAttribute,
    ctlSetFlagAttribute, ctlRemoveAttribute, ctlSetStatusInt, ctlSetConfigFlag, ctlAddMode, ctlSetSupport,
    ctlSetApiVersion, ctlSetDetectedMode, failNext, ctlLive, ctlCallCount, ctlCallAt, callsNamed,
    ctlSetClockMode, advanceFrames, currentFrame, ctlWaitFrame, ctlNoDeviceMode,
};

} // namespace

SIM_EXPORT IPlexaIterator* CreatePlexaIteratorInstance_0004(void)
{
    if (failCall("CreatePlexaIteratorInstance"))
        return nullptr;
    return new SimIterator;
}

#ifndef SIM_PLEXA_NO_DISCOVERY
SIM_EXPORT IPlexaDiscovery* CreatePlexaDiscoveryInstance_0003(void)
{
    if (failCall("CreatePlexaDiscoveryInstance"))
        return nullptr;
    return new SimDiscovery;
}
#endif

SIM_EXPORT IPlexaAPIInformation* CreatePlexaAPIInformationInstance_0001(void)
{
    if (failCall("CreatePlexaAPIInformationInstance"))
        return nullptr;
    return new SimAPIInformation;
}

// No simulated preview, conversion or ancillary helpers: the factories exist and answer none.
SIM_EXPORT IPlexaGLScreenPreviewHelper* CreateOpenGLScreenPreviewHelper_0001(void)
{
    logCall("CreateOpenGLScreenPreviewHelper");
    return nullptr;
}

SIM_EXPORT IPlexaScreenPreviewCallback* CreateCocoaScreenPreview_0001(void*)
{
    logCall("CreateCocoaScreenPreview");
    return nullptr;
}

SIM_EXPORT IPlexaVideoConversion* CreateVideoConversionInstance_0001(void)
{
    logCall("CreateVideoConversionInstance");
    return nullptr;
}

SIM_EXPORT IPlexaVideoFrameAncillaryPackets* CreateVideoFrameAncillaryPacketsInstance_0001(void)
{
    logCall("CreateVideoFrameAncillaryPacketsInstance");
    return nullptr;
}

SIM_EXPORT const SimDriverControl* PlexaSimControl_0001(void) { return &kControl; }
