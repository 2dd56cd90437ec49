// Models of running times: the switcher's time code generator and the recording and streaming
// durations. They ask for the time every 500 ms while running and tick frame by frame in between.
#pragma once

#include "APIRecordAV.h"
#include "APIStreamRTMP.h"
#include "APISwitcher.h"
#include "SidebarTimeSource.h"
#include "Timecode.h"

#include <QObject>

// Base of the time models. A subclass provides the request and the display rule, and must connect
// its source of reports to onTimecodeChanged.
class SidebarModelTimecode : public QObject {
    Q_OBJECT
public:
    static constexpr int kRequestIntervalMs = 500;

    // Timers come from `timeSource` (the installed source when null).
    SidebarModelTimecode(IVynSwitcher* switcher, QObject* parent = nullptr, SidebarTimeSource* timeSource = nullptr);
    ~SidebarModelTimecode() override;

    void setRunning(bool running);
    bool isRunning() const { return m_running; }
    int frameRate() const { return m_frameRate; }
    const Timecode& currentTimecode() const { return m_current; }
    const Timecode& shownTimecode() const { return m_shown; }
    SidebarTimer* requestTimer() const { return m_requestTimer; }
    SidebarTimer* simulationTimer() const { return m_simulationTimer; }

signals:
    // Emitted for displayed reports and for simulated frames alike; a report held back by
    // updateDisplayTimecode emits nothing.
    void timecodeChanged(int hours, int minutes, int seconds, int frames);
    void dropFrameChanged(bool dropFrame);

public slots:
    virtual void flush();
    // Called at every timeout of the request timer. It returns no time; the answer has to come in
    // through onTimecodeChanged.
    virtual void requestTimecode() = 0;
    void onTimecodeChanged(int hours, int minutes, int seconds, int frames, bool dropFrame);
    void onVideoModeChanged(VynSwitcherVideoMode mode);
    void simulateTimecodeUpdate();

protected:
    // Whether a reported time code replaces the shown one.
    virtual bool updateDisplayTimecode(const Timecode& t) const = 0;
    void showTimecode(const Timecode& t);

    APISwitcher m_switcher;
    // The best estimate of the present time: the last report plus the frames stepped since. It may
    // lie behind m_shown for a while.
    Timecode m_current;
    // The last time emitted, changed in showTimecode alone.
    Timecode m_shown;

private:
    void startSimulation();

    // 0 until a video mode from the table arrives, and frame stepping cannot start before that.
    int m_frameRate = 0;
    // Both timers come from the time source with this model as parent, so they are not deleted by
    // hand.
    SidebarTimer* m_requestTimer;
    SidebarTimer* m_simulationTimer;
    bool m_running = false;
    // The last reported flag, kept so that dropFrameChanged is emitted on a change and not on
    // every report.
    bool m_dropFrame = false;
};

// Runs from construction on. It can also set the time and the mode, unless the switcher reports
// them locked.
class SidebarModelSwitcherTimecode : public SidebarModelTimecode {
    Q_OBJECT
public:
    SidebarModelSwitcherTimecode(IVynSwitcher* switcher, QObject* parent = nullptr,
                                 SidebarTimeSource* timeSource = nullptr);

    // Returns false, with the display unchanged, when the time code is locked or the switcher
    // refuses the value.
    bool setTimecode(unsigned char hours, unsigned char minutes, unsigned char seconds, unsigned char frames);
    void setTimecodeMode(VynSwitcherTimeCodeMode mode);
    bool isTimecodeLocked() const { return m_locked; }
    VynSwitcherTimeCodeMode timecodeMode() const { return m_mode; }

signals:
    void timecodeLockedChanged(bool locked);
    void timecodeModeChanged(VynSwitcherTimeCodeMode mode);

public slots:
    void requestTimecode() override;

private slots:
    void onTimecodeLockedChanged(bool locked);
    void onTimecodeModeChanged(VynSwitcherTimeCodeMode mode);

protected:
    bool updateDisplayTimecode(const Timecode& t) const override;

private:
    bool m_locked = false;
    VynSwitcherTimeCodeMode m_mode = 0;
};

// A running duration never goes back except to zero; a stopped one shows every report.
class SidebarModelDuration : public SidebarModelTimecode {
    Q_OBJECT
public:
    using SidebarModelTimecode::SidebarModelTimecode;

protected:
    bool updateDisplayTimecode(const Timecode& t) const override;
};

// Starts out stopped. It passes the recording status on as a signal but does not start or stop
// itself from it, so the owner has to call setRunning.
class SidebarModelRecordingDuration : public SidebarModelDuration {
    Q_OBJECT
public:
    // The third argument is ignored and the base gets a null parent, so the object must be deleted
    // by its creator.
    SidebarModelRecordingDuration(IVynSwitcher* switcher, IVynSwitcherRecordAV* recorder, QObject* unused = nullptr,
                                  SidebarTimeSource* timeSource = nullptr);
    ~SidebarModelRecordingDuration() override;

signals:
    void recordingStatusChanged(VynSwitcherRecordAVState state, VynSwitcherRecordAVError error);
    void totalRecordingTimeAvailableChanged(uint32_t seconds);

public slots:
    void flush() override;
    void requestTimecode() override;

private:
    APIRecordAV m_recorder;
};

// Also starts out stopped, and likewise ignores its third argument, so no parent deletes it.
class SidebarModelStreamingDuration : public SidebarModelDuration {
    Q_OBJECT
public:
    SidebarModelStreamingDuration(IVynSwitcher* switcher, IVynSwitcherStreamRTMP* streamer, QObject* unused = nullptr,
                                  SidebarTimeSource* timeSource = nullptr);
    ~SidebarModelStreamingDuration() override;

public slots:
    void flush() override;
    void requestTimecode() override;

private:
    APIStreamRTMP m_streamer;
};
