/*
 * Wraps the recorder and its disks: library events come in through a sink, and typed Qt signals go
 * out. A sink forwards a call to its owner under a mutex; the owner's Notify() then reads the
 * changed value from the library and emits it, while status, working-set and disk-availability
 * events already carry their values. flush() replays state through these same handlers, so
 * replayed and live values take one path. APIRecordAV and APIRecordDisk add the commands and
 * getters, which return false when no interface is set.
 */
#include "APIRecordAV.h"

#include "APIAudioSupport.h"
#include "APIRows.h"

// ---- Sinks ----------------------------------------------------------------------------------

HRESULT APIRecordAVCallbackPrivate::Notify(uint32_t eventType)
{
    // The lock is held while the owner emits, so a directly connected slot runs inside it. Such a
    // slot must not cause another call into this sink on the same thread, because std::mutex is
    // not recursive. With a null owner the event is answered with 0.
    std::lock_guard<std::mutex> lock(mutex);
    return owner ? owner->Notify(eventType) : HRESULT(0);
}

HRESULT APIRecordAVCallbackPrivate::NotifyWorkingSetChange(uint32_t workingSetIndex, uint32_t diskId)
{
    std::lock_guard<std::mutex> lock(mutex);
    return owner ? owner->NotifyWorkingSetChange(workingSetIndex, diskId) : HRESULT(0);
}

HRESULT APIRecordAVCallbackPrivate::NotifyDiskAvailability(uint32_t eventType, uint32_t diskId)
{
    std::lock_guard<std::mutex> lock(mutex);
    return owner ? owner->NotifyDiskAvailability(eventType, diskId) : HRESULT(0);
}

HRESULT APIRecordAVCallbackPrivate::NotifyStatus(uint32_t state, uint32_t error)
{
    std::lock_guard<std::mutex> lock(mutex);
    return owner ? owner->NotifyStatus(state, error) : HRESULT(0);
}

// The disk's id travels with the event and is handed on unchanged, so the owner need not ask the
// library for it.
HRESULT APIRecordDiskCallbackPrivate::Notify(uint32_t eventType, uint32_t diskId)
{
    std::lock_guard<std::mutex> lock(mutex);
    return owner ? owner->Notify(eventType, diskId) : HRESULT(0);
}

// ---- Recorder -------------------------------------------------------------------------------

APIRecordAVCallback::APIRecordAVCallback(QObject* parent) : APICallback(parent) {}

APIRecordAVCallback::APIRecordAVCallback(IVynSwitcherRecordAV* recorder, QObject* parent) : APICallback(parent)
{
    setInterface(recorder);
}

// Unbinds while this class's handlers and signals still exist; left to the base destructor, an
// event could arrive after they are gone.
APIRecordAVCallback::~APIRecordAVCallback() { unbind(); }

HRESULT APIRecordAVCallback::Notify(uint32_t eventType)
{
    IVynSwitcherRecordAV* r = interface;
    if (!r)
        return 0;
    switch (eventType) {
    case VynFourCC("rmfc"): {
        QString name;
        // The lambda captures the pointer r, giving apiReadString() a one-argument reader that
        // hides which interface and getter supply the string.
        if (apiReadString([r](CFStringRef* s) { return r->GetFilename(s); }, name))
            emit filenameChanged(name);
        break;
    }
    case VynFourCC("racc"):
        API_ROW(apiOnSuccess, bool, r->GetRecordInAllCameras, recordInAllCamerasChanged);
        break;
    case VynFourCC("rmdc"): {
        uint8_t h = 0, m = 0, s = 0, f = 0;
        bool drop = false;
        // The five parts come from one call and are emitted together, so they belong to the same
        // moment. The check is apiOnZero, unlike the other reads here; getRecordingTimecode() uses
        // it too, and the two should stay alike.
        if (apiOnZero(r->GetTimecode(&h, &m, &s, &f, &drop)))
            emit recordingTimecodeChanged(h, m, s, f, drop);
        break;
    }
    case VynFourCC("rmac"):
        API_ROW(apiOnSuccess, uint32_t, r->GetActiveDiskIndex, activeDiskIndexChanged);
        break;
    case VynFourCC("rmtc"):
        API_ROW(apiOnSuccess, uint32_t, r->GetTotalRecordingTimeAvailable, totalRecordingTimeAvailableChanged);
        break;
    // Reads the setting without asking whether ISO recording is supported; flush() makes that
    // check before it sends this code.
    case VynFourCC("isra"):
        API_ROW(apiOnSuccess, bool, r->GetRecordAllISOInputs, isoRecordingAllInputsChanged);
        break;
    default:
        break;
    }
    return 0;
}

// Needs no interface, as both values arrive as arguments. That lets flush() call it directly with
// a disk id it has just read.
HRESULT APIRecordAVCallback::NotifyWorkingSetChange(uint32_t workingSetIndex, uint32_t diskId)
{
    emit workingSetChanged(workingSetIndex, diskId);
    return 0;
}

HRESULT APIRecordAVCallback::NotifyDiskAvailability(uint32_t eventType, uint32_t diskId)
{
    if (!interface)
        return 0;
    // Just these two codes lead to a signal; another code is answered with 0 and dropped.
    if (eventType == VynFourCC("rdaa"))
        emit diskArrived(diskId);
    else if (eventType == VynFourCC("rdar"))
        emit diskRemoved(diskId);
    return 0;
}

// State and error go out in one signal, so a receiver never has to pair a new state with an older
// error.
HRESULT APIRecordAVCallback::NotifyStatus(uint32_t state, uint32_t error)
{
    emit recordingStatusChanged(state, error);
    return 0;
}

void APIRecordAVCallback::flush()
{
    IVynSwitcherRecordAV* r = interface;
    if (!r)
        return;
    // The status has no code in Notify(), so it is read here, and it goes out before the other
    // values. A failed read skips this signal and the replay goes on.
    uint32_t state = 0, error = 0;
    if (apiOnSuccess(r->GetStatus(&state, &error)))
        emit recordingStatusChanged(state, error);
    for (uint32_t code : {VynFourCC("rmfc"), VynFourCC("racc"), VynFourCC("rmdc"), VynFourCC("rmac"), VynFourCC("rmtc")})
        Notify(code);
    // Replays working-set slots 0 and 1. If slot 0 cannot be read and slot 1 holds disk 5, the one
    // signal is workingSetChanged(1, 5).
    for (uint32_t slot = 0; slot < 2; ++slot) {
        uint32_t disk = 0;
        if (apiOnSuccess(r->GetWorkingSetDisk(slot, &disk)))
            NotifyWorkingSetChange(slot, disk);
    }
    // Both the call and its answer must be positive. A recorder without ISO recording therefore
    // emits no isoRecordingAllInputsChanged here, rather than a false value.
    bool iso = false;
    if (apiOnSuccess(r->DoesSupportISORecording(&iso)) && iso)
        Notify(VynFourCC("isra"));
}

APIRecordAV::APIRecordAV(QObject* parent) : APIRecordAVCallback(parent) {}

// Passes just the parent to the base class, so that setInterface() runs once, here, and not
// already in the base constructor.
APIRecordAV::APIRecordAV(IVynSwitcherRecordAV* recorder, QObject* parent) : APIRecordAVCallback(parent)
{
    setInterface(recorder);
}

APIRecordAV::~APIRecordAV() { unbind(); }

// A single bool leaves no room for an error: a caller cannot tell a failed query from the
// recorder's own answer.
bool APIRecordAV::isRecording() { return apiFlag(interface, &IVynSwitcherRecordAV::IsRecording); }

// The result tells whether the start or stop call succeeded, not whether the recorder is running:
// a successful record(false) returns true. The state itself arrives through
// recordingStatusChanged.
bool APIRecordAV::record(bool start)
{
    if (!interface)
        return false;
    return apiOnSuccess(start ? interface->StartRecording() : interface->StopRecording());
}

bool APIRecordAV::switchDisk() { return interface && apiOnSuccess(interface->SwitchDisk()); }

bool APIRecordAV::setFilename(QString filename)
{
    if (!interface)
        return false;
    // A named local keeps the converted string alive until SetFilename() has returned.
    AdaptableString s(filename);
    return apiOnSuccess(interface->SetFilename(s));
}

bool APIRecordAV::setRecordInAllCameras(bool recordInAllCameras)
{
    return apiSet(interface, &IVynSwitcherRecordAV::SetRecordInAllCameras, recordInAllCameras);
}

// The result covers just the request; the duration itself is read with getRecordingDuration().
bool APIRecordAV::requestRecordingDuration() { return interface && apiOnSuccess(interface->RequestDuration()); }

// The index is the same slot number that flush() replays, 0 or 1, and the disk is named by its id.
bool APIRecordAV::setWorkingSetDisk(uint32_t workingSetIndex, VynSwitcherRecordDiskId diskId)
{
    return apiSet(interface, &IVynSwitcherRecordAV::SetWorkingSetDisk, workingSetIndex, diskId);
}

bool APIRecordAV::setRecordAllISOInputs(bool recordAllInputs)
{
    return apiSet(interface, &IVynSwitcherRecordAV::SetRecordAllISOInputs, recordAllInputs);
}

bool APIRecordAV::getFilename(QString& filename)
{
    IVynSwitcherRecordAV* r = interface;
    return r && apiReadString([r](CFStringRef* s) { return r->GetFilename(s); }, filename);
}

bool APIRecordAV::getRecordInAllCameras(bool& record)
{
    return apiGetCopied(interface, &IVynSwitcherRecordAV::GetRecordInAllCameras, record);
}

// Reads into a local and copies after success, so diskId keeps the caller's value when the call
// fails or no interface is set.
bool APIRecordAV::getWorkingSetDisk(uint32_t workingSetIndex, uint32_t& diskId)
{
    if (!interface)
        return false;
    uint32_t value = 0;
    if (!apiOnSuccess(interface->GetWorkingSetDisk(workingSetIndex, &value)))
        return false;
    diskId = value;
    return true;
}

bool APIRecordAV::getRecordingDuration(uint64_t& duration)
{
    return apiGetCopied(interface, &IVynSwitcherRecordAV::GetDuration, duration);
}

// All five outputs are written together after a successful read, or none of them. A caller thus
// never sees new hours beside old minutes.
bool APIRecordAV::getRecordingTimecode(uint8_t& hours, uint8_t& minutes, uint8_t& seconds, uint8_t& frames,
                                       bool& dropFrame)
{
    if (!interface)
        return false;
    uint8_t h = 0, m = 0, s = 0, f = 0;
    bool drop = false;
    if (!apiOnZero(interface->GetTimecode(&h, &m, &s, &f, &drop)))
        return false;
    hours = h;
    minutes = m;
    seconds = s;
    frames = f;
    dropFrame = drop;
    return true;
}

bool APIRecordAV::doesSupportISORecording(bool& supported)
{
    return apiGetCopied(interface, &IVynSwitcherRecordAV::DoesSupportISORecording, supported);
}

bool APIRecordAV::getRecordAllISOInputs(bool& record)
{
    return apiGetCopied(interface, &IVynSwitcherRecordAV::GetRecordAllISOInputs, record);
}

bool APIRecordAV::getActiveDiskIndex(uint32_t& index)
{
    return apiGetCopied(interface, &IVynSwitcherRecordAV::GetActiveDiskIndex, index);
}

bool APIRecordAV::getTotalRecordingTimeAvailable(uint32_t& seconds)
{
    return apiGetCopied(interface, &IVynSwitcherRecordAV::GetTotalRecordingTimeAvailable, seconds);
}

// ---- Disk -----------------------------------------------------------------------------------

APIRecordDiskCallback::APIRecordDiskCallback(QObject* parent) : APICallback(parent) {}

APIRecordDiskCallback::APIRecordDiskCallback(IVynSwitcherRecordDisk* disk, QObject* parent) : APICallback(parent)
{
    setInterface(disk);
}

APIRecordDiskCallback::~APIRecordDiskCallback() { unbind(); }

// Signals carry the id from the event, while the value is read from the wrapped disk. For example,
// rdsc with id 7 and a status of 2 gives statusChanged(7, 2).
HRESULT APIRecordDiskCallback::Notify(uint32_t eventType, uint32_t diskId)
{
    IVynSwitcherRecordDisk* d = interface;
    if (!d)
        return 0;
    switch (eventType) {
    case VynFourCC("rdsc"): {
        uint32_t status = 0;
        if (apiOnSuccess(d->GetStatus(&status)))
            emit statusChanged(diskId, status);
        break;
    }
    case VynFourCC("rdtc"): {
        uint32_t seconds = 0;
        if (apiOnSuccess(d->GetRecordingTimeAvailable(&seconds)))
            emit timeAvailableChanged(diskId, seconds);
        break;
    }
    case VynFourCC("rdvc"): {
        QString name;
        if (apiReadString([d](CFStringRef* s) { return d->GetVolumeName(s); }, name))
            emit nameChanged(diskId, name);
        break;
    }
    default:
        break;
    }
    return 0;
}

// The disk's id is fetched first because each signal needs it; if that fails, nothing is replayed.
// The order is then name, status and time available.
void APIRecordDiskCallback::flush()
{
    IVynSwitcherRecordDisk* d = interface;
    uint32_t id = 0;
    if (!d || !apiOnSuccess(d->GetId(&id)))
        return;
    for (uint32_t code : {VynFourCC("rdvc"), VynFourCC("rdsc"), VynFourCC("rdtc")})
        Notify(code, id);
}

APIRecordDisk::APIRecordDisk(QObject* parent) : APIRecordDiskCallback(parent) {}

APIRecordDisk::APIRecordDisk(IVynSwitcherRecordDisk* disk, QObject* parent) : APIRecordDiskCallback(parent)
{
    setInterface(disk);
}

APIRecordDisk::~APIRecordDisk() { unbind(); }

bool APIRecordDisk::getId(uint32_t& diskId) { return apiGetCopied(interface, &IVynSwitcherRecordDisk::GetId, diskId); }

bool APIRecordDisk::getStatus(uint32_t& status)
{
    return apiGetCopied(interface, &IVynSwitcherRecordDisk::GetStatus, status);
}

// Uses the same reader as the rdvc event, so a direct query and nameChanged convert the volume
// name in the same way.
bool APIRecordDisk::getVolumeName(QString& name)
{
    IVynSwitcherRecordDisk* d = interface;
    return d && apiReadString([d](CFStringRef* s) { return d->GetVolumeName(s); }, name);
}

bool APIRecordDisk::getRecordingTimeAvailable(uint32_t& seconds)
{
    return apiGetCopied(interface, &IVynSwitcherRecordDisk::GetRecordingTimeAvailable, seconds);
}
