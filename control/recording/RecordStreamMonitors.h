// The two process-wide status monitors of the switcher's recorder and live stream. They draw
// nothing: they emit flash signals that every record and stream display follows, so all of them
// flash in step. The record monitor warns when little recording time is left (every 500 ms
// below 180 s, every 250 ms below 30 s) and while frames are dropped (every 250 ms); the stream
// monitor flashes every 500 ms while a stream connects. A single false ends a warning.
// The main window binds them to the connected switcher; main thread only.
#pragma once

#include "APIRecordAV.h"
#include "APIStreamRTMP.h"

#include <QObject>
#include <QString>

class IVynSwitcher;
class TimerFlipFlop;

namespace RecordAVUtils {
// "00:00" for unknown (all bits set), "FULL" for 0, mm:ss below an hour, hh:mm from an hour up.
QString formatRecordingTimeAvailable(unsigned int seconds);
// What the two numbers of that text count, for its tool tip: "Hours:minutes of recording time
// left" from an hour up, "Minutes:seconds of recording time left" below; empty for "FULL" and
// the unknown time.
QString recordingTimeAvailableUnits(unsigned int seconds);
// The recorder has a disk to record on: its error is neither no media nor media unformatted. The
// footer's disk image, "Start Recording" and REC all follow it.
bool hasRecordingMedia(VynSwitcherRecordAVError error);
} // namespace RecordAVUtils

class RecordAVStatusMonitor : public QObject {
    Q_OBJECT
public:
    static RecordAVStatusMonitor* GetInstance();

    RecordAVStatusMonitor();
    ~RecordAVStatusMonitor() override;

    void setSwitcher(IVynSwitcher* switcher);

    // 0 none, 1 below 300 s, 2 below 180 s, 3 below 30 s.
    static int durationWarningLevel(uint32_t seconds);
    int durationWarningLevel() const { return m_durationWarningLevel; }
    // The pacing timers, for tests that drive them by hand.
    TimerFlipFlop* durationFlipFlop() const { return m_durationFlipFlop; }
    TimerFlipFlop* driveFlipFlop() const { return m_driveFlipFlop; }

signals:
    void flashRecordingDuration(bool on);
    void flashRecordingDrive(bool on);

public slots:
    void onRecordingStatusChanged(VynSwitcherRecordAVState state, VynSwitcherRecordAVError error);
    void onTotalRecordingTimeAvailableChanged(uint32_t seconds);

private slots:
    void onDurationFlipFlopTimeout(bool on) { emit flashRecordingDuration(on); }
    void onDriveFlipFlopTimeout(bool on) { emit flashRecordingDrive(on); }

private:
    void durationWarningChanged();
    void droppingFramesWarningChanged();

    bool m_recording = false;
    uint32_t m_timeAvailable = 0;
    bool m_droppingFrames = false;
    int m_durationWarningLevel = 0;
    TimerFlipFlop* m_durationFlipFlop;
    TimerFlipFlop* m_driveFlipFlop;
    APIRecordAV m_recorder;
};

class StreamRTMPStatusMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlashIntervalMs = 500;

    static StreamRTMPStatusMonitor* GetInstance();

    StreamRTMPStatusMonitor();
    ~StreamRTMPStatusMonitor() override;

    void setSwitcher(IVynSwitcher* switcher);
    TimerFlipFlop* flipFlop() const { return m_flipFlop; }

signals:
    void flashStreamStatus(bool on);

public slots:
    void onStreamingStatusChanged(VynSwitcherStreamRTMPState state, VynSwitcherStreamRTMPError error);

private slots:
    void onFlipFlopTimeout(bool on) { emit flashStreamStatus(on); }

private:
    uint32_t m_state;
    uint32_t m_previousState;
    APIStreamRTMP m_stream;
    TimerFlipFlop* m_flipFlop;
};
