#include "APIMacro.h"

#include "VynCommonQt.h"

namespace {
void registerMacroTypes()
{
    APIMetaTypes::registerAll();
}

// Reads a library string and releases it; false when the read fails.
template <class Read> bool readString(Read read, QString& out)
{
    CFStringRef s = nullptr;
    if (!apiOnSuccess(read(&s)))
        return false;
    out.clear();
    if (s) {
        VynstringToQString(s, out);
        CFRelease(s);
    }
    return true;
}
} // namespace

// ---- APIMacroControlCallback -------------------------------------------------------------------

APIMacroControlCallback::APIMacroControlCallback(IVynSwitcherMacroControl* object) : QObject(nullptr), interface(object)
{
    registerMacroTypes();
    apiBindFixed(interface, sink, this);
}

APIMacroControlCallback::~APIMacroControlCallback() { apiUnbindFixed(interface, sink); }

int APIMacroControlCallback::notify(uint32_t eventType)
{
    IVynSwitcherMacroControl* o = interface;
    if (!o)
        return 0;
    if (eventType == kVynSwitcherMacroControlEventRunStatusChanged) {
        VynSwitcherMacroRunStatus status{};
        bool loop{};
        uint32_t index{};
        if (apiOnSuccess(o->GetRunStatus(&status, &loop, &index)))
            emit runStatusChanged(status, loop, index);
    } else if (eventType == kVynSwitcherMacroControlEventRecordStatusChanged) {
        VynSwitcherMacroRecordStatus status{};
        uint32_t index{};
        if (apiOnSuccess(o->GetRecordStatus(&status, &index)))
            emit recordStatusChanged(status, index);
    }
    return 0;
}

void APIMacroControlCallback::flush()
{
    notify(kVynSwitcherMacroControlEventRunStatusChanged);
    notify(kVynSwitcherMacroControlEventRecordStatusChanged);
}

// ---- APIMacroPoolCallback ----------------------------------------------------------------------

APIMacroPoolCallback::APIMacroPoolCallback(IVynSwitcherMacroPool* object) : QObject(nullptr), interface(object)
{
    registerMacroTypes();
    apiBindFixed(interface, sink, this);
}

APIMacroPoolCallback::~APIMacroPoolCallback() { apiUnbindFixed(interface, sink); }

void APIMacroPoolCallback::onNotify(uint32_t eventType, uint32_t index, IVynSwitcherTransferMacro* transfer)
{
    IVynSwitcherMacroPool* o = interface;
    if (!o)
        return;
    switch (eventType) {
    case kVynSwitcherMacroPoolEventValidChanged: {
        bool v{};
        if (apiOnSuccess(o->IsValid(index, &v)))
            emit validChanged(index, v);
        break;
    }
    case kVynSwitcherMacroPoolEventHasUnsupportedOpsChanged: {
        bool v{};
        if (apiOnSuccess(o->HasUnsupportedOps(index, &v)))
            emit hasUnsupportedOpsChanged(index, v);
        break;
    }
    case kVynSwitcherMacroPoolEventNameChanged: {
        QString s;
        if (readString([&](CFStringRef* out) { return o->GetName(index, out); }, s))
            emit nameChanged(index, s);
        break;
    }
    case kVynSwitcherMacroPoolEventDescriptionChanged: {
        QString s;
        if (readString([&](CFStringRef* out) { return o->GetDescription(index, out); }, s))
            emit descriptionChanged(index, s);
        break;
    }
    default:
        break;
    }
    emit notify(eventType, index, COMPtr<IVynSwitcherTransferMacro>(transfer));
}

void APIMacroPoolCallback::flush()
{
    if (!interface)
        return;
    uint32_t count = 0;
    if (!apiOnSuccess(interface->GetMaxCount(&count)))
        count = 0;
    for (uint32_t index = 0; index < count; ++index)
        for (uint32_t code : {kVynSwitcherMacroPoolEventValidChanged, kVynSwitcherMacroPoolEventHasUnsupportedOpsChanged,
                              kVynSwitcherMacroPoolEventNameChanged, kVynSwitcherMacroPoolEventDescriptionChanged})
            onNotify(code, index, nullptr);
}
