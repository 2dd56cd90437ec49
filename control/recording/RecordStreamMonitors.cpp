/*
 * Turns the switcher's reports into steady flash signals. A report passes through the wrapper to a
 * slot, which stores the new state and, where the outcome may differ, stops or starts a
 * TimerFlipFlop; that timer's timeouts are sent on as the flash signals. The record monitor has
 * two timers, both tied to whether it is recording, and the stream monitor has one. A restart
 * breaks the rhythm, so the slots avoid it while nothing relevant has changed.
 */
#include "RecordStreamMonitors.h"

#include "APIMetaTypes.h"

#include "TimerFlipFlop.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherCodes.h"

#include <QCoreApplication>

namespace RecordAVUtils {

// The unknown time must be caught before the arithmetic, which would show it as 1193046:28. Under
// an hour the pair is minutes and seconds, otherwise hours and minutes with the seconds dropped:
// 3599 gives 59:59, 3600 gives 01:00 and 7325 gives 02:02. Two digits are a minimum width, so
// 360000 gives 100:00.
QString formatRecordingTimeAvailable(unsigned int seconds)
{
    if (seconds == 0xFFFFFFFFu)
        return QStringLiteral("00:00");
    if (seconds == 0)
        return QCoreApplication::translate("QObject", "FULL", "Record AV");
    const unsigned int first = seconds < 3600 ? seconds / 60 : seconds / 3600;
    const unsigned int second = seconds < 3600 ? seconds % 60 : (seconds / 60) % 60;
    return QStringLiteral("%1:%2").arg(first, 2, 10, QChar('0')).arg(second, 2, 10, QChar('0'));
}

// The limits here must match those of formatRecordingTimeAvailable(), or the tool tip would name
// the wrong units.
QString recordingTimeAvailableUnits(unsigned int seconds)
{
    if (seconds == 0xFFFFFFFFu || seconds == 0)
        return QString();
    return seconds < 3600 ? QCoreApplication::translate("QObject", "Minutes:seconds of recording time left", "Record AV")
                          : QCoreApplication::translate("QObject", "Hours:minutes of recording time left", "Record AV");
}

bool hasRecordingMedia(VynSwitcherRecordAVError error)
{
    return error != VynFourCC("renm") && error != VynFourCC("remu");
}

} // namespace RecordAVUtils

// ---- Record monitor ------------------------------------------------------------------------

RecordAVStatusMonitor* RecordAVStatusMonitor::GetInstance()
{
    static RecordAVStatusMonitor monitor;
    return &monitor;
}

RecordAVStatusMonitor::RecordAVStatusMonitor()
    : m_durationFlipFlop(new TimerFlipFlop(this)), m_driveFlipFlop(new TimerFlipFlop(this))
{
    APIMetaTypes::registerAll(); // the wrappers' signals arrive queued
    connect(m_durationFlipFlop, &TimerFlipFlop::timeoutFlipFlop, this, &RecordAVStatusMonitor::onDurationFlipFlopTimeout);
    connect(m_driveFlipFlop, &TimerFlipFlop::timeoutFlipFlop, this, &RecordAVStatusMonitor::onDriveFlipFlopTimeout);
    connect(&m_recorder, &APIRecordAV::recordingStatusChanged, this, &RecordAVStatusMonitor::onRecordingStatusChanged);
    connect(&m_recorder, &APIRecordAV::totalRecordingTimeAvailableChanged, this,
            &RecordAVStatusMonitor::onTotalRecordingTimeAvailableChanged);
}

RecordAVStatusMonitor::~RecordAVStatusMonitor() { m_recorder.setInterface(nullptr); }

int RecordAVStatusMonitor::durationWarningLevel(uint32_t t)
{
    // Tested from the smallest limit up, so the first hit is the most urgent: 29 gives 3, 30 and
    // 179 give 2, 180 and 299 give 1, 300 gives 0. The unknown time, being the largest value,
    // gives 0.
    return t < 30 ? 3 : t < 180 ? 2 : t < 300 ? 1 : 0;
}

void RecordAVStatusMonitor::setSwitcher(IVynSwitcher* switcher)
{
    // Unbinding first means that a switcher without a recorder leaves the monitor bound to nothing
    // rather than to the previous one.
    m_recorder.setInterface(nullptr);
    if (!switcher)
        return;
    IVynSwitcherRecordAV* recorder = nullptr;
    if (switcher->QueryInterface(IID_IVynSwitcherRecordAV, reinterpret_cast<LPVOID*>(&recorder)) != S_OK || !recorder)
        return;
    m_recorder.setInterface(recorder);
    recorder->Release(); // the wrapper holds its own reference
    m_recorder.flush();
}

void RecordAVStatusMonitor::onRecordingStatusChanged(VynSwitcherRecordAVState state, VynSwitcherRecordAVError error)
{
    const bool recording = state == VynFourCC("rasr");
    const bool dropping = error == VynFourCC("redf");
    // A report that changes neither flag must not restart the timers. When one does change, both
    // warnings are worked out again, since both need m_recording.
    if (recording == m_recording && dropping == m_droppingFrames)
        return;
    m_recording = recording;
    m_droppingFrames = dropping;
    droppingFramesWarningChanged();
    durationWarningChanged();
}

void RecordAVStatusMonitor::onTotalRecordingTimeAvailableChanged(uint32_t seconds)
{
    if (seconds == m_timeAvailable)
        return;
    m_timeAvailable = seconds;
    const int level = durationWarningLevel(seconds);
    if (level == m_durationWarningLevel)
        return; // a running flip-flop keeps its phase
    m_durationWarningLevel = level;
    durationWarningChanged();
}

// The timer may be stopped in its lit phase; the single false then puts the displays out.
void RecordAVStatusMonitor::droppingFramesWarningChanged()
{
    if (m_driveFlipFlop->isActive())
        m_driveFlipFlop->stop();
    if (m_recording && m_droppingFrames)
        m_driveFlipFlop->activate(250);
    else
        emit flashRecordingDrive(false);
}

void RecordAVStatusMonitor::durationWarningChanged()
{
    if (m_durationFlipFlop->isActive())
        m_durationFlipFlop->stop();
    // Level 1 does not flash. Going from 2 to 3 needs the stop above and a new start, as the pace
    // changes from 500 to 250 ms.
    if (m_recording && m_durationWarningLevel >= 2)
        m_durationFlipFlop->activate(m_durationWarningLevel == 2 ? 500 : 250);
    else
        emit flashRecordingDuration(false);
}

// ---- Stream monitor ------------------------------------------------------------------------

StreamRTMPStatusMonitor* StreamRTMPStatusMonitor::GetInstance()
{
    static StreamRTMPStatusMonitor monitor;
    return &monitor;
}

StreamRTMPStatusMonitor::StreamRTMPStatusMonitor()
    : m_state(VynFourCC("rtsi")), m_previousState(VynFourCC("rtsi")), m_flipFlop(new TimerFlipFlop(this))
{
    APIMetaTypes::registerAll(); // the wrappers' signals arrive queued
    m_flipFlop->setInterval(kFlashIntervalMs);
    connect(m_flipFlop, &TimerFlipFlop::timeoutFlipFlop, this, &StreamRTMPStatusMonitor::onFlipFlopTimeout);
    connect(&m_stream, &APIStreamRTMP::streamingStatusChanged, this, &StreamRTMPStatusMonitor::onStreamingStatusChanged);
}

StreamRTMPStatusMonitor::~StreamRTMPStatusMonitor() { m_stream.setInterface(nullptr); }

void StreamRTMPStatusMonitor::setSwitcher(IVynSwitcher* switcher)
{
    m_stream.setInterface(nullptr);
    if (!switcher)
        return;
    IVynSwitcherStreamRTMP* stream = nullptr;
    if (switcher->QueryInterface(IID_IVynSwitcherStreamRTMP, reinterpret_cast<LPVOID*>(&stream)) != S_OK || !stream)
        return;
    m_stream.setInterface(stream);
    stream->Release();
    m_stream.flush();
}

void StreamRTMPStatusMonitor::onStreamingStatusChanged(VynSwitcherStreamRTMPState state, VynSwitcherStreamRTMPError)
{
    m_previousState = m_state;
    m_state = state;
    // rtsc starts the flashing, and rtst continues it if it comes straight after rtsc: rtsi, rtsc,
    // rtst keeps flashing, while rtsi, rtst does not start it. The previous state must therefore
    // be stored before this test.
    if (state == VynFourCC("rtsc") || (state == VynFourCC("rtst") && m_previousState == VynFourCC("rtsc"))) {
        // Left alone when running, so the step from rtsc to rtst does not break the rhythm.
        if (!m_flipFlop->isActive())
            m_flipFlop->activate(kFlashIntervalMs);
    } else {
        m_flipFlop->stop();
        emit flashStreamStatus(false);
    }
}
