// Rebindable wrappers of the switcher's recorder and of one of its recording disks.
#pragma once

#include "APICallback.h"
#include "VynSwitcherRecordingAPI.h"

#include <QString>

// Carries the recorder's and a disk's notifications into Qt signals, in the same layers for both.
// The CallbackPrivate classes implement the library's callback interfaces; the QObject classes
// above them repeat the Notify methods with identical signatures, declare the signals, and offer
// flush for replay. APIRecordAV and APIRecordDisk add direct reads and, for the recorder,
// commands. The reads return a bool and, apart from isRecording, deliver the value through
// reference parameters, so test the result before using the value.
class APIRecordAVCallbackPrivate : public APICallbackPrivate<IVynSwitcherRecordAVCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
    // Index and id are both plain uint32_t, so swapping them compiles without a warning; the index
    // comes first here and in the working set methods below.
    HRESULT STDMETHODCALLTYPE NotifyWorkingSetChange(uint32_t workingSetIndex, uint32_t diskId) override;
    HRESULT STDMETHODCALLTYPE NotifyDiskAvailability(uint32_t eventType, uint32_t diskId) override;
    HRESULT STDMETHODCALLTYPE NotifyStatus(uint32_t state, uint32_t error) override;
};

// Signals are declared in this concrete class because moc cannot process a class template such as
// APICallback.
class APIRecordAVCallback
    : public APICallback<IVynSwitcherRecordAV, IVynSwitcherRecordAVCallback, APIRecordAVCallbackPrivate> {
    Q_OBJECT
public:
    // A lone nullptr argument is ambiguous between the two constructors, since it converts to
    // either pointer type; pass no argument for an unbound wrapper.
    explicit APIRecordAVCallback(QObject* parent = nullptr);
    explicit APIRecordAVCallback(IVynSwitcherRecordAV* recorder, QObject* parent = nullptr);
    ~APIRecordAVCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
    HRESULT STDMETHODCALLTYPE NotifyWorkingSetChange(uint32_t workingSetIndex, uint32_t diskId) override;
    HRESULT STDMETHODCALLTYPE NotifyDiskAvailability(uint32_t eventType, uint32_t diskId) override;
    HRESULT STDMETHODCALLTYPE NotifyStatus(uint32_t state, uint32_t error) override;

public slots:
    // Replays the whole state, the status first.
    void flush();

signals:
    // Over a queued connection Qt stores copies of the arguments, so the state and error types
    // must be known to its meta-type system.
    void recordingStatusChanged(VynSwitcherRecordAVState state, VynSwitcherRecordAVError error);
    void filenameChanged(QString filename);
    void recordInAllCamerasChanged(bool record);
    void recordingTimecodeChanged(int hours, int minutes, int seconds, int frames, bool dropFrame);
    void workingSetChanged(uint32_t workingSetIndex, VynSwitcherRecordDiskId diskId);
    void activeDiskIndexChanged(uint32_t workingSetIndex);
    void diskArrived(VynSwitcherRecordDiskId diskId);
    void diskRemoved(VynSwitcherRecordDiskId diskId);
    void totalRecordingTimeAvailableChanged(uint32_t seconds);
    void isoRecordingAllInputsChanged(bool record);
};

class APIRecordAV : public APIRecordAVCallback {
    Q_OBJECT
public:
    explicit APIRecordAV(QObject* parent = nullptr);
    explicit APIRecordAV(IVynSwitcherRecordAV* recorder, QObject* parent = nullptr);
    ~APIRecordAV() override;

    // False when unbound or unreadable.
    bool isRecording();
    bool getFilename(QString& filename);
    bool getRecordInAllCameras(bool& record);
    bool getWorkingSetDisk(uint32_t workingSetIndex, uint32_t& diskId);
    bool getRecordingDuration(uint64_t& duration);
    // The parts are bytes here but ints in recordingTimecodeChanged. With dropFrame set, frame
    // numbers are skipped, so the parts cannot simply be multiplied out into a frame count.
    bool getRecordingTimecode(uint8_t& hours, uint8_t& minutes, uint8_t& seconds, uint8_t& frames, bool& dropFrame);
    bool doesSupportISORecording(bool& supported);
    bool getRecordAllISOInputs(bool& record);
    bool getActiveDiskIndex(uint32_t& index);
    bool getTotalRecordingTimeAvailable(uint32_t& seconds);

public slots:
    // When a signal invokes this slot the bool is discarded; call it directly where failure
    // matters.
    bool record(bool start);
    bool switchDisk();
    bool setFilename(QString filename);
    bool setRecordInAllCameras(bool recordInAllCameras);
    // Delivers no duration itself; the number is read with getRecordingDuration.
    bool requestRecordingDuration();
    bool setWorkingSetDisk(uint32_t workingSetIndex, VynSwitcherRecordDiskId diskId);
    bool setRecordAllISOInputs(bool recordAllInputs);
};

class APIRecordDiskCallbackPrivate : public APICallbackPrivate<IVynSwitcherRecordDiskCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, uint32_t diskId) override;
};

class APIRecordDiskCallback
    : public APICallback<IVynSwitcherRecordDisk, IVynSwitcherRecordDiskCallback, APIRecordDiskCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIRecordDiskCallback(QObject* parent = nullptr);
    explicit APIRecordDiskCallback(IVynSwitcherRecordDisk* disk, QObject* parent = nullptr);
    ~APIRecordDiskCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, uint32_t diskId) override;

public slots:
    void flush();

signals:
    // Each disk signal carries the disk's id, so one slot can serve several disks.
    void statusChanged(VynSwitcherRecordDiskId diskId, VynSwitcherRecordDiskStatus status);
    void nameChanged(VynSwitcherRecordDiskId diskId, QString name);
    void timeAvailableChanged(VynSwitcherRecordDiskId diskId, uint32_t recordingTimeAvailable);
};

class APIRecordDisk : public APIRecordDiskCallback {
    Q_OBJECT
public:
    explicit APIRecordDisk(QObject* parent = nullptr);
    explicit APIRecordDisk(IVynSwitcherRecordDisk* disk, QObject* parent = nullptr);
    ~APIRecordDisk() override;

    bool getId(uint32_t& diskId);
    bool getStatus(uint32_t& status);
    bool getVolumeName(QString& name);
    bool getRecordingTimeAvailable(uint32_t& seconds);
};
