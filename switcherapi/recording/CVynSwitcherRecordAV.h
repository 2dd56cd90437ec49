// The switcher's recorder: status, file name, the two-slot working set of disks, the attached
// disks, time code, duration and ISO recording; and each attached disk.
#pragma once

#include "CVynSwitcherRecordingAdapters.h"
#include "CallbackList.h"
#include "VynFeature.h"
#include "VynRecordingCommon.h"

#include <atomic>
#include <vector>

// One attached disk: created by the first report for its id, with its own reference count (the
// recorder holds one while the disk is listed).
class CVynSwitcherRecordDisk final : public IVynSwitcherRecordDisk {
public:
    // Null when it cannot be allocated.
    static CVynSwitcherRecordDisk* CreateInstance(uint32_t diskId);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetId(uint32_t* diskId) override;
    HRESULT STDMETHODCALLTYPE GetVolumeName(CFStringRef* volumeName) override;
    HRESULT STDMETHODCALLTYPE GetRecordingTimeAvailable(uint32_t* seconds) override;
    HRESULT STDMETHODCALLTYPE GetStatus(uint32_t* status) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherRecordDiskCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherRecordDiskCallback* callback) override;

    // Needs no lock, since the id is const; the recorder uses it to search its list.
    uint32_t Id() const { return mId; }
    // A "RTMD" report (host order); reports for another id are ignored.
    void HandleAtomRecordToMediaDisk(const TyvAtomRecordToMediaDisk* atom);

private:
    explicit CVynSwitcherRecordDisk(uint32_t diskId) : mId(diskId) {}
    // Private, so code outside the class cannot delete a disk or put one on the stack. It ends
    // through Release, or through CreateInstance when the mutex fails.
    ~CVynSwitcherRecordDisk() override = default;

    const uint32_t mId;
    // Starts at 1: the caller of CreateInstance owns that reference, and the recorder hands it to
    // its list. It is atomic because AddRef and Release do not take the mutex.
    std::atomic<ULONG> mCount{1};
    // Guards the time, status and name below. Subscribers are notified after it is released.
    vyn_recording::Mutex mMutex;
    CallbackList<IVynSwitcherRecordDiskCallback> mSubscribers;
    uint32_t mTimeAvailable = 0;
    // The raw bits of the last report; GetStatus converts them.
    uint16_t mStatus = 0;
    // Copied whole from the report, so readers pass the size along and do not count on a
    // terminator.
    uint8_t mVolumeName[64] = {};
    CVynSwitcherRecordDisk_v8_3 mCompat_v8_3{this}; // the earlier disk interface
};

// The state below comes from reports, and the public setters never write it. The object shares the
// root's lifetime, since AddRef and Release go to the root.
class CVynSwitcherRecordAV final : public IVynSwitcherRecordAV, public VynFeature {
public:
    // Throws std::invalid_argument for a null root.
    explicit CVynSwitcherRecordAV(const VynFeatureArgs& args);
    ~CVynSwitcherRecordAV() override;
    // Null on allocation or mutex failure or without a root.
    static CVynSwitcherRecordAV* CreateInstance(const VynFeatureArgs& args);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE StartRecording() override;
    HRESULT STDMETHODCALLTYPE StopRecording() override;
    HRESULT STDMETHODCALLTYPE SwitchDisk() override;
    HRESULT STDMETHODCALLTYPE IsRecording(bool* recording) override;
    HRESULT STDMETHODCALLTYPE GetStatus(uint32_t* state, uint32_t* error) override;
    HRESULT STDMETHODCALLTYPE SetFilename(CFStringRef filename) override;
    HRESULT STDMETHODCALLTYPE GetFilename(CFStringRef* filename) override;
    HRESULT STDMETHODCALLTYPE SetRecordInAllCameras(bool record) override;
    HRESULT STDMETHODCALLTYPE GetRecordInAllCameras(bool* record) override;
    HRESULT STDMETHODCALLTYPE DoesSupportISORecording(bool* supported) override;
    HRESULT STDMETHODCALLTYPE SetRecordAllISOInputs(bool record) override;
    HRESULT STDMETHODCALLTYPE GetRecordAllISOInputs(bool* record) override;
    HRESULT STDMETHODCALLTYPE GetWorkingSetLimit(uint32_t* limit) override;
    HRESULT STDMETHODCALLTYPE SetWorkingSetDisk(uint32_t workingSetIndex, uint32_t diskId) override;
    HRESULT STDMETHODCALLTYPE GetWorkingSetDisk(uint32_t workingSetIndex, uint32_t* diskId) override;
    HRESULT STDMETHODCALLTYPE GetActiveDiskIndex(uint32_t* index) override;
    HRESULT STDMETHODCALLTYPE RequestDuration() override;
    HRESULT STDMETHODCALLTYPE GetDuration(uint64_t* duration) override;
    HRESULT STDMETHODCALLTYPE GetTimecode(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* frames,
                                          bool* dropFrame) override;
    HRESULT STDMETHODCALLTYPE GetTotalRecordingTimeAvailable(uint32_t* seconds) override;
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherRecordAVCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherRecordAVCallback* callback) override;

    // Whether the object mutex was made (see CreateInstance).
    bool MutexOk() const { return mMutex.Ok(); }

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherRecordAV*>(this); }
    // Entry point for reports: picks the handler below by code and ignores codes it does not know.
    void HandleRoutedAtom(uint32_t code, void* atom) override;

    void HandleAtomRecordToMediaStatus(const TyvAtomRecordToMediaStatus* atom);
    void HandleAtomRecordToMediaSetup(const TyvAtomRecordToMediaSetup* atom);
    void HandleAtomRecordToMediaRecordingTimecode(const TyvAtomRecordToMediaRecordingTimecode* atom);
    void HandleAtomRecordToMediaRecordingDuration(const TyvAtomRecordToMediaRecordingDuration* atom);
    void HandleAtomRecordAllISOInputs(const TyvAtomRecordAllISOInputs* atom);
    void HandleAtomRecordToMediaDisk(const TyvAtomRecordToMediaDisk* atom);

private:
    uint16_t Flags();
    // Call it with mMutex released, because callbacks may use getters that lock it.
    template <class Fn> void NotifyAll(Fn&& fn) { mSubscribers.NotifyAll(fn); }

    // Guards the reported fields below, from mFlags to mRecordAllISO.
    vyn_recording::Mutex mMutex;
    CallbackList<IVynSwitcherRecordAVCallback> mSubscribers;
    // The last reported status bits. Start, stop, disk switch, renaming and duration requests are
    // decided by bit 0x0001; 0x0080 also counts in IsRecording and SetRecordAllISOInputs.
    uint16_t mFlags = 0;
    uint32_t mTotalTime = 0;
    uint8_t mFilename[128] = {};
    // Disk ids by slot, as last reported. SetWorkingSetDisk only asks for a change.
    uint32_t mWorkingSet[2] = {0, 0};
    // Kept as the raw byte: a change from 1 to 2 is notified, although the getter returns true for
    // both.
    uint8_t mRecordInAllCameras = 0;
    // Hours, minutes, seconds, frames and drop-frame, in this order.
    uint8_t mTimecode[5] = {};
    uint64_t mDuration = 0;
    // Holds one reference for each disk. Ids are unique, because a report adds a disk only when
    // its id is not found.
    std::vector<CVynSwitcherRecordDisk*> mDisks;
    // A slot number, 0 or 1, not a disk id. It stays at 0xFFFFFFFF until a report marks a working
    // set disk as active, and no report sets it back.
    uint32_t mActiveDiskIndex = 0xFFFFFFFF;
    bool mRecordAllISO = false;
    // Part of this object, so QueryInterface can hand out earlier interfaces without creating
    // anything.
    VynRecordAVAdapters mCompat{this}; // the earlier recorder interfaces
};
