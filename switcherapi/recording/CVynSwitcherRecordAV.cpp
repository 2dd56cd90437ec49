/*
 * Keeps a local copy of the recording state a switcher reports, and turns client calls into atoms
 * sent to it. Setters send a request and leave the stored fields alone; these change when a report
 * arrives through HandleRoutedAtom, so a getter returns the old value until then. Report handlers
 * compare and store under the object mutex, unlock, and only then notify subscribers. Disks are
 * separate reference-counted objects that disk reports add to and remove from the recorder's list,
 * and iterators work on a snapshot of that list.
 */
#include "CVynSwitcherRecordAV.h"

#include "GenericIterators.h"

#include <algorithm>
#include <new>
#include <stdexcept>

using namespace vyn_recording;

// ---------------------------------------------------------------------------------------------
// Disk

CVynSwitcherRecordDisk* CVynSwitcherRecordDisk::CreateInstance(uint32_t diskId)
{
    CVynSwitcherRecordDisk* disk = nullptr;
    try {
        // The nothrow form covers only the allocation of the disk itself; an exception from a
        // member's constructor still ends in the catch below.
        disk = new (std::nothrow) CVynSwitcherRecordDisk(diskId);
    } catch (...) {
        return nullptr;
    }
    // A mutex that could not be made shows in Ok(), not as an exception. Nobody else has the
    // pointer yet, so a plain delete will do.
    if (disk && !disk->mMutex.Ok()) {
        delete disk;
        return nullptr;
    }
    return disk;
}

HRESULT CVynSwitcherRecordDisk::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherRecordDisk)) {
        AddRef();
        *out = static_cast<IVynSwitcherRecordDisk*>(this);
        return S_OK;
    }
    if (VynIsEqualIID(iid, IID_IVynSwitcherRecordDisk_v8_3)) {
        // The adapter is a member of this disk, so the reference is taken on the disk: it has to
        // live as long as the pointer handed out.
        AddRef();
        *out = static_cast<IVynSwitcherRecordDisk_v8_3*>(&mCompat_v8_3);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CVynSwitcherRecordDisk::AddRef() { return ++mCount; }

ULONG CVynSwitcherRecordDisk::Release()
{
    // The count goes into a local because the object may already be deleted when the method
    // returns it.
    const ULONG left = --mCount;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CVynSwitcherRecordDisk::GetId(uint32_t* diskId)
{
    if (!diskId)
        return E_POINTER;
    *diskId = mId;
    return S_OK;
}

HRESULT CVynSwitcherRecordDisk::GetVolumeName(CFStringRef* volumeName)
{
    if (!volumeName)
        return E_POINTER;
    // The bytes are copied under the lock and the string is built from the copy, so the mutex is
    // not held while the string is created.
    uint8_t name[64];
    {
        Lock lock(mMutex.Get());
        std::memcpy(name, mVolumeName, sizeof name);
    }
    *volumeName = StringFromField(name, sizeof name);
    return *volumeName ? S_OK : E_FAIL;
}

HRESULT CVynSwitcherRecordDisk::GetRecordingTimeAvailable(uint32_t* seconds)
{
    if (!seconds)
        return E_POINTER;
    Lock lock(mMutex.Get());
    *seconds = mTimeAvailable;
    return S_OK;
}

HRESULT CVynSwitcherRecordDisk::GetStatus(uint32_t* status)
{
    if (!status)
        return E_POINTER;
    // The raw status bits are stored and converted on each read, so the change test in the report
    // handler works on the bits, not on the converted value.
    Lock lock(mMutex.Get());
    *status = ConvertFromTyvRecordToMediaDiskStatus(mStatus);
    return S_OK;
}

HRESULT CVynSwitcherRecordDisk::AddCallback(IVynSwitcherRecordDiskCallback* callback)
{
    return mSubscribers.AddCallback(callback);
}

HRESULT CVynSwitcherRecordDisk::RemoveCallback(IVynSwitcherRecordDiskCallback* callback)
{
    return mSubscribers.RemoveCallback(callback);
}

// Compares the report with the stored fields, overwrites them, and notifies once for each of name,
// status and time that differs. A report that repeats the stored values stays silent.
void CVynSwitcherRecordDisk::HandleAtomRecordToMediaDisk(const TyvAtomRecordToMediaDisk* atom)
{
    if (atom->Get_disk_id() != mId)
        return;
    // The volume name fills 64 bytes from offset 18 of the atom, that is bytes 18 to 81.
    const uint8_t* name = atom->Bytes() + 18;
    Lock lock(mMutex.Get());
    // All three comparisons must come before the copies below, or every field would look
    // unchanged.
    const bool nameChanged = !SameText(name, mVolumeName, sizeof mVolumeName);
    const bool statusChanged = atom->Get_status() != mStatus;
    const bool timeChanged = atom->Get_record_time_available() != mTimeAvailable;
    std::memcpy(mVolumeName, name, sizeof mVolumeName);
    mStatus = atom->Get_status();
    mTimeAvailable = atom->Get_record_time_available();
    // Callbacks run without the mutex, so they can call this disk's getters, which lock it
    // themselves.
    lock.Unlock();
    const uint32_t id = mId;
    // The parameter has five chars because a four-letter literal carries a terminator.
    auto notify = [&](const char (&code)[5]) {
        const uint32_t event = VynFourCC(code);
        mSubscribers.NotifyAll([=](IVynSwitcherRecordDiskCallback* cb) { cb->Notify(event, id); });
    };
    if (nameChanged)
        notify("rdvc");
    if (statusChanged)
        notify("rdsc");
    if (timeChanged)
        notify("rdtc");
}

// ---------------------------------------------------------------------------------------------
// Recorder

CVynSwitcherRecordAV::CVynSwitcherRecordAV(const VynFeatureArgs& args) : VynFeature(args)
{
    // Other methods use mRoot without a check, so a recorder without a root must not come into
    // being.
    if (!args.root)
        throw std::invalid_argument("CVynSwitcherRecordAV: Null switcher object");
}

CVynSwitcherRecordAV::~CVynSwitcherRecordAV()
{
    // This gives back the list's references only; a disk that a client still holds lives on.
    for (CVynSwitcherRecordDisk* disk : mDisks)
        disk->Release();
}

CVynSwitcherRecordAV* CVynSwitcherRecordAV::CreateInstance(const VynFeatureArgs& args)
{
    return CreateFeature<CVynSwitcherRecordAV>(args);
}

HRESULT CVynSwitcherRecordAV::QueryInterface(REFIID iid, LPVOID* out)
{
    return QueryFeature<IVynSwitcherRecordAV>(this, IID_IVynSwitcherRecordAV, mCompat, iid, out);
}

// The recorder has no count of its own. References go to the root, so a client that holds the
// recorder keeps the root alive.
ULONG CVynSwitcherRecordAV::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherRecordAV::Release() { return mRoot->Release(); }

// Returns a copy, so the caller can send or convert without the mutex; a report may change the
// stored flags in the meantime.
uint16_t CVynSwitcherRecordAV::Flags()
{
    Lock lock(mMutex.Get());
    return mFlags;
}

// With bit 0x0001 set there is nothing to do and the result is S_FALSE. The bit follows the status
// report, not this call, so a second call before that report sends the request again.
HRESULT CVynSwitcherRecordAV::StartRecording()
{
    if (Flags() & 0x0001)
        return S_FALSE;
    return Send<TyvAtomRecordToMedia>(mRoot, [](TyvAtomRecordToMedia* a) { a->Set_record(1); });
}

HRESULT CVynSwitcherRecordAV::StopRecording()
{
    if (!(Flags() & 0x0001))
        return S_FALSE;
    return Send<TyvAtomRecordToMedia>(mRoot, [](TyvAtomRecordToMedia* a) { a->Set_record(0); });
}

HRESULT CVynSwitcherRecordAV::SwitchDisk()
{
    if (!(Flags() & 0x0001))
        return E_FAIL;
    return Send<TyvAtomRecordToMediaSwitchDisk>(mRoot, [](TyvAtomRecordToMediaSwitchDisk*) {});
}

// Either bit counts. Flags of 0x0080 alone give true here, while StartRecording, which tests just
// 0x0001, would still send its request.
HRESULT CVynSwitcherRecordAV::IsRecording(bool* recording)
{
    if (!recording)
        return E_POINTER;
    *recording = (Flags() & (0x0001 | 0x0080)) != 0;
    return S_OK;
}

HRESULT CVynSwitcherRecordAV::GetStatus(uint32_t* state, uint32_t* error)
{
    if (!state || !error)
        return E_POINTER;
    // State and error come from one copy of the flags, so they belong to the same report.
    ConvertFromTyvRecordToMediaStatus(Flags(), *state, *error);
    return S_OK;
}

HRESULT CVynSwitcherRecordAV::SetFilename(CFStringRef filename)
{
    if (Flags() & 0x0001)
        return E_FAIL;
    std::string text;
    if (!TextForField(filename, 128, text))
        return E_POINTER;
    // Setters that share this atom pass different bits as the last argument: 0x01 for the name,
    // 0x02 and 0x04 for the two disk slots, 0x08 for the cameras. The name starts at byte 9 here
    // but at byte 8 in the setup report.
    return Send<TyvAtomChangeRecordToMediaSetup>(
        mRoot, [&](TyvAtomChangeRecordToMediaSetup* a) { WriteField(a->Bytes() + 9, 128, text); }, uint8_t(0x01));
}

HRESULT CVynSwitcherRecordAV::GetFilename(CFStringRef* filename)
{
    if (!filename)
        return E_POINTER;
    uint8_t name[128];
    {
        Lock lock(mMutex.Get());
        std::memcpy(name, mFilename, sizeof name);
    }
    *filename = StringFromField(name, sizeof name);
    return *filename ? S_OK : E_FAIL;
}

HRESULT CVynSwitcherRecordAV::SetRecordInAllCameras(bool record)
{
    return Send<TyvAtomChangeRecordToMediaSetup>(
        mRoot, [=](TyvAtomChangeRecordToMediaSetup* a) { a->Set_record_in_cameras(record ? 1 : 0); }, uint8_t(0x08));
}

HRESULT CVynSwitcherRecordAV::GetRecordInAllCameras(bool* record)
{
    if (!record)
        return E_POINTER;
    Lock lock(mMutex.Get());
    *record = mRecordInAllCameras != 0;
    return S_OK;
}

HRESULT CVynSwitcherRecordAV::DoesSupportISORecording(bool* supported)
{
    if (!supported)
        return E_POINTER;
    *supported = mRoot->CanRecordAllISOInputs();
    return S_OK;
}

// Needs a switcher that can record all inputs. The mask then refuses just one case: 0x0001 set
// without 0x0080. Flags of 0x0001 fail, while 0x0000, 0x0080 and 0x0081 go through.
HRESULT CVynSwitcherRecordAV::SetRecordAllISOInputs(bool record)
{
    if (!mRoot->CanRecordAllISOInputs() || (Flags() & 0x0081) == 0x0001)
        return E_FAIL;
    return Send<TyvAtomRecordAllISOInputs>(mRoot, [=](TyvAtomRecordAllISOInputs* a) { a->Set_on(record ? 1 : 0); });
}

HRESULT CVynSwitcherRecordAV::GetRecordAllISOInputs(bool* record)
{
    // Support is tested before the pointer, so a null argument on a switcher without the feature
    // yields E_FAIL, not E_POINTER.
    if (!mRoot->CanRecordAllISOInputs())
        return E_FAIL;
    if (!record)
        return E_POINTER;
    Lock lock(mMutex.Get());
    *record = mRecordAllISO;
    return S_OK;
}

// The limit is fixed at 2 and has to agree with the size of mWorkingSet and the index tests in the
// two methods below.
HRESULT CVynSwitcherRecordAV::GetWorkingSetLimit(uint32_t* limit)
{
    if (!limit)
        return E_POINTER;
    *limit = 2;
    return S_OK;
}

HRESULT CVynSwitcherRecordAV::SetWorkingSetDisk(uint32_t workingSetIndex, uint32_t diskId)
{
    if (workingSetIndex > 1)
        return E_INVALIDARG;
    {
        // Only an attached disk can be assigned. The lock covers the search alone and is released
        // before the atom is sent.
        Lock lock(mMutex.Get());
        if (std::none_of(mDisks.begin(), mDisks.end(), [=](CVynSwitcherRecordDisk* d) { return d->Id() == diskId; }))
            return E_FAIL;
    }
    if (workingSetIndex == 0)
        return Send<TyvAtomChangeRecordToMediaSetup>(
            mRoot, [=](TyvAtomChangeRecordToMediaSetup* a) { a->Set_disk1(diskId); }, uint8_t(0x02));
    return Send<TyvAtomChangeRecordToMediaSetup>(
        mRoot, [=](TyvAtomChangeRecordToMediaSetup* a) { a->Set_disk2(diskId); }, uint8_t(0x04));
}

HRESULT CVynSwitcherRecordAV::GetWorkingSetDisk(uint32_t workingSetIndex, uint32_t* diskId)
{
    if (!diskId)
        return E_POINTER;
    if (workingSetIndex > 1)
        return E_INVALIDARG;
    Lock lock(mMutex.Get());
    *diskId = mWorkingSet[workingSetIndex];
    return S_OK;
}

// Succeeds with 0xFFFFFFFF as long as no disk report has marked a working set disk as active.
HRESULT CVynSwitcherRecordAV::GetActiveDiskIndex(uint32_t* index)
{
    if (!index)
        return E_POINTER;
    Lock lock(mMutex.Get());
    *index = mActiveDiskIndex;
    return S_OK;
}

// Asks for a fresh duration without waiting for it. The answer comes as a report that updates
// mDuration, which GetDuration then returns.
HRESULT CVynSwitcherRecordAV::RequestDuration()
{
    if (!(Flags() & 0x0001))
        return E_FAIL;
    return Send<TyvAtomRecordToMediaDurationRequest>(mRoot, [](TyvAtomRecordToMediaDurationRequest*) {});
}

HRESULT CVynSwitcherRecordAV::GetDuration(uint64_t* duration)
{
    if (!duration)
        return E_POINTER;
    Lock lock(mMutex.Get());
    *duration = mDuration;
    return S_OK;
}

HRESULT CVynSwitcherRecordAV::GetTimecode(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* frames,
                                          bool* dropFrame)
{
    return GetTimecodeFields(mMutex.Get(), mTimecode, hours, minutes, seconds, frames, dropFrame);
}

HRESULT CVynSwitcherRecordAV::GetTotalRecordingTimeAvailable(uint32_t* seconds)
{
    if (!seconds)
        return E_POINTER;
    Lock lock(mMutex.Get());
    *seconds = mTotalTime;
    return S_OK;
}

// Copies the disk list with references under the lock, then builds the iterator without it. Disks
// attached or removed later do not change the snapshot.
HRESULT CVynSwitcherRecordAV::CreateIterator(REFIID iid, LPVOID* iterator)
{
    if (!iterator)
        return E_POINTER;
    const bool current = VynIsEqualIID(iid, IID_IVynSwitcherRecordDiskIterator);
    const bool legacy = VynIsEqualIID(iid, IID_IVynSwitcherRecordDiskIterator_v8_3);
    if (!current && !legacy) {
        *iterator = nullptr;
        return E_NOINTERFACE;
    }
    std::vector<vyn_iterators::Entry> snapshot;
    try {
        Lock lock(mMutex.Get());
        // With the space reserved, the push_backs allocate nothing, and references are taken after
        // them. The bad_alloc handler therefore has no references to give back.
        snapshot.reserve(mDisks.size());
        for (CVynSwitcherRecordDisk* disk : mDisks)
            snapshot.push_back({static_cast<IVynSwitcherRecordDisk*>(disk), 0});
        // The iterator adds its own references; these keep the disks alive until it has.
        for (auto& e : snapshot)
            e.element->AddRef();
    } catch (const std::bad_alloc&) {
        *iterator = nullptr;
        return E_OUTOFMEMORY;
    }
    // The cast relies on the snapshot holding IVynSwitcherRecordDisk pointers, which is so in the
    // legacy case too.
    auto idOf = [](IUnknown* u, uint32_t& id) { return static_cast<IVynSwitcherRecordDisk*>(u)->GetId(&id) == S_OK; };
    HRESULT r;
    try {
        if (current) {
            IVynSwitcherRecordDiskIterator* it = nullptr;
            r = vyn_iterators::MakeIteratorWithGetById<IVynSwitcherRecordDiskIterator, IVynSwitcherRecordDisk, uint32_t>(
                IID_IVynSwitcherRecordDiskIterator, snapshot, nullptr, idOf, &it);
            *iterator = r == S_OK ? it : nullptr;
        } else {
            IVynSwitcherRecordDiskIterator_v8_3* it = nullptr;
            // The older iterator deals in the older disk interface, so that interface's id goes
            // along. A disk's QueryInterface answers it with the adapter inside the disk.
            r = vyn_iterators::MakeIteratorWithGetById<IVynSwitcherRecordDiskIterator_v8_3, IVynSwitcherRecordDisk_v8_3,
                                                       uint32_t>(IID_IVynSwitcherRecordDiskIterator_v8_3, snapshot,
                                                                 &IID_IVynSwitcherRecordDisk_v8_3, idOf, &it);
            *iterator = r == S_OK ? it : nullptr;
        }
    } catch (const std::bad_alloc&) {
        *iterator = nullptr;
        r = E_OUTOFMEMORY;
    } catch (...) {
        *iterator = nullptr;
        r = E_FAIL;
    }
    // Reached on success and on failure alike, since the handlers above set r and do not return.
    for (auto& e : snapshot)
        e.element->Release();
    return r;
}

HRESULT CVynSwitcherRecordAV::AddCallback(IVynSwitcherRecordAVCallback* callback)
{
    return mSubscribers.AddCallback(callback);
}

HRESULT CVynSwitcherRecordAV::RemoveCallback(IVynSwitcherRecordAVCallback* callback)
{
    return mSubscribers.RemoveCallback(callback);
}

// ---------------------------------------------------------------------------------------------
// Reports

void CVynSwitcherRecordAV::HandleRoutedAtom(uint32_t code, void* atom)
{
    // The code alone decides the cast, so it must match the atom's real type. Codes without a case
    // are ignored.
    switch (code) {
    case TyvAtomRecordToMediaStatus::kCode:
        HandleAtomRecordToMediaStatus(static_cast<const TyvAtomRecordToMediaStatus*>(atom));
        break;
    case TyvAtomRecordToMediaSetup::kCode:
        HandleAtomRecordToMediaSetup(static_cast<const TyvAtomRecordToMediaSetup*>(atom));
        break;
    case TyvAtomRecordToMediaRecordingTimecode::kCode:
        HandleAtomRecordToMediaRecordingTimecode(static_cast<const TyvAtomRecordToMediaRecordingTimecode*>(atom));
        break;
    case TyvAtomRecordToMediaRecordingDuration::kCode:
        HandleAtomRecordToMediaRecordingDuration(static_cast<const TyvAtomRecordToMediaRecordingDuration*>(atom));
        break;
    case TyvAtomRecordAllISOInputs::kCode:
        HandleAtomRecordAllISOInputs(static_cast<const TyvAtomRecordAllISOInputs*>(atom));
        break;
    case TyvAtomRecordToMediaDisk::kCode:
        HandleAtomRecordToMediaDisk(static_cast<const TyvAtomRecordToMediaDisk*>(atom));
        break;
    default:
        break;
    }
}

void CVynSwitcherRecordAV::HandleAtomRecordToMediaStatus(const TyvAtomRecordToMediaStatus* atom)
{
    Lock lock(mMutex.Get());
    const uint16_t flags = atom->Get_status();
    const uint32_t total = atom->Get_total_record_time_available();
    const bool flagsChanged = flags != mFlags;
    const bool totalChanged = total != mTotalTime;
    mFlags = flags;
    mTotalTime = total;
    lock.Unlock();
    // Any changed bit triggers the callback, whether or not the converted pair differs. The locals
    // are used because the members may change again after the unlock.
    if (flagsChanged) {
        uint32_t state, error;
        ConvertFromTyvRecordToMediaStatus(flags, state, error);
        NotifyAll([=](IVynSwitcherRecordAVCallback* cb) { cb->NotifyStatus(state, error); });
    }
    if (totalChanged)
        NotifyAll([](IVynSwitcherRecordAVCallback* cb) { cb->Notify(VynFourCC("rmtc")); });
}

// Stores the whole setup before the first callback, so a subscriber told of a new name already
// reads the new disks and camera setting as well.
void CVynSwitcherRecordAV::HandleAtomRecordToMediaSetup(const TyvAtomRecordToMediaSetup* atom)
{
    // The file name fills 128 bytes from offset 8, that is bytes 8 to 135.
    const uint8_t* name = atom->Bytes() + 8;
    const uint32_t slot0 = atom->Get_disk1();
    const uint32_t slot1 = atom->Get_disk2();
    const uint8_t cameras = atom->Get_record_in_cameras();
    Lock lock(mMutex.Get());
    const bool nameChanged = !SameText(name, mFilename, sizeof mFilename);
    const bool camerasChanged = cameras != mRecordInAllCameras;
    const bool slot0Changed = slot0 != mWorkingSet[0];
    const bool slot1Changed = slot1 != mWorkingSet[1];
    std::memcpy(mFilename, name, sizeof mFilename);
    mWorkingSet[0] = slot0;
    mWorkingSet[1] = slot1;
    mRecordInAllCameras = cameras;
    lock.Unlock();
    if (nameChanged)
        NotifyAll([](IVynSwitcherRecordAVCallback* cb) { cb->Notify(VynFourCC("rmfc")); });
    if (camerasChanged)
        NotifyAll([](IVynSwitcherRecordAVCallback* cb) { cb->Notify(VynFourCC("racc")); });
    if (slot0Changed)
        NotifyAll([=](IVynSwitcherRecordAVCallback* cb) { cb->NotifyWorkingSetChange(0, slot0); });
    if (slot1Changed)
        NotifyAll([=](IVynSwitcherRecordAVCallback* cb) { cb->NotifyWorkingSetChange(1, slot1); });
}

void CVynSwitcherRecordAV::HandleAtomRecordToMediaRecordingTimecode(const TyvAtomRecordToMediaRecordingTimecode* atom)
{
    // The order matches mTimecode, and the drop-frame byte takes part in the comparison.
    const uint8_t tc[5] = {atom->Get_hours(), atom->Get_minutes(), atom->Get_seconds(), atom->Get_frames(),
                           atom->Get_drop_frame()};
    Lock lock(mMutex.Get());
    const bool changed = std::memcmp(tc, mTimecode, sizeof tc) != 0;
    std::memcpy(mTimecode, tc, sizeof tc);
    lock.Unlock();
    if (changed)
        NotifyAll([](IVynSwitcherRecordAVCallback* cb) { cb->Notify(VynFourCC("rmdc")); });
}

void CVynSwitcherRecordAV::HandleAtomRecordToMediaRecordingDuration(const TyvAtomRecordToMediaRecordingDuration* atom)
{
    Lock lock(mMutex.Get());
    // A report that repeats the stored duration is silent, also when it answers RequestDuration.
    const bool changed = atom->Get_duration() != mDuration;
    mDuration = atom->Get_duration();
    lock.Unlock();
    if (changed)
        NotifyAll([](IVynSwitcherRecordAVCallback* cb) { cb->Notify(VynFourCC("rduc")); });
}

void CVynSwitcherRecordAV::HandleAtomRecordAllISOInputs(const TyvAtomRecordAllISOInputs* atom)
{
    // Reduced to a bool before the comparison, so a change from one nonzero value to another is no
    // change.
    const bool on = atom->Get_on() != 0;
    Lock lock(mMutex.Get());
    const bool changed = on != mRecordAllISO;
    mRecordAllISO = on;
    lock.Unlock();
    if (changed)
        NotifyAll([](IVynSwitcherRecordAVCallback* cb) { cb->Notify(VynFourCC("isra")); });
}

// Adds, updates or drops one disk, chosen by its id and by bit 0x0020, which marks a removal. The
// list and the active slot change under the lock; the last release and the callbacks wait until it
// is gone.
void CVynSwitcherRecordAV::HandleAtomRecordToMediaDisk(const TyvAtomRecordToMediaDisk* atom)
{
    const uint32_t id = atom->Get_disk_id();
    const uint16_t flags = atom->Get_status();
    const bool removal = (flags & 0x0020) != 0;
    CVynSwitcherRecordDisk* found = nullptr; // a temporary reference for the update below
    CVynSwitcherRecordDisk* removed = nullptr;
    bool added = false;
    bool activeChanged = false;

    Lock lock(mMutex.Get());
    auto it = std::find_if(mDisks.begin(), mDisks.end(), [=](CVynSwitcherRecordDisk* d) { return d->Id() == id; });
    if (it != mDisks.end()) {
        if (removal) {
            // The list's own reference passes to this pointer and is released after the unlock,
            // where it may delete the disk.
            removed = *it;
            mDisks.erase(it);
        } else {
            found = *it;
            // Once the lock is gone the list may drop this disk, so the extra reference keeps it
            // alive through its update and callbacks.
            found->AddRef();
        }
    } else if (!removal) {
        CVynSwitcherRecordDisk* disk = CVynSwitcherRecordDisk::CreateInstance(id);
        // This return drops the report altogether, and Lock's destructor frees the mutex. The id
        // stays unlisted, so its next report tries again.
        if (!disk)
            return;
        try {
            mDisks.push_back(disk);
        } catch (...) {
            disk->Release();
            return;
        }
        // Takes the disk's mutex while the recorder's is held. The order is always recorder first,
        // as a disk never calls back into the recorder.
        disk->HandleAtomRecordToMediaDisk(atom); // no subscribers yet: stores only
        added = true;
    }
    // Either bit marks the disk as active. With a working set of {7, 9}, a report for disk 9 with
    // 0x0004 gives index 1. If both slots hold the same id, slot 0 wins; a disk in neither slot
    // leaves the index as it was.
    if (flags & (0x0004 | 0x0008)) {
        const uint32_t before = mActiveDiskIndex;
        if (id == mWorkingSet[0])
            mActiveDiskIndex = 0;
        else if (id == mWorkingSet[1])
            mActiveDiskIndex = 1;
        activeChanged = mActiveDiskIndex != before;
    }
    lock.Unlock();

    if (removed)
        removed->Release();
    if (found) {
        found->HandleAtomRecordToMediaDisk(atom);
        found->Release();
    }
    // The disk is listed and filled by now, so a callback that creates an iterator finds it with
    // its values.
    if (added)
        NotifyAll([=](IVynSwitcherRecordAVCallback* cb) { cb->NotifyDiskAvailability(VynFourCC("rdaa"), id); });
    if (removal)
        NotifyAll([=](IVynSwitcherRecordAVCallback* cb) { cb->NotifyDiskAvailability(VynFourCC("rdar"), id); });
    if (activeChanged)
        NotifyAll([](IVynSwitcherRecordAVCallback* cb) { cb->Notify(VynFourCC("rmac")); });
}
