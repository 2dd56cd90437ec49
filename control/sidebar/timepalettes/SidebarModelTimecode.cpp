/*
 * Turns half-second time reports into a display that advances frame by frame. A request timer
 * polls for the time, and the answers enter at onTimecodeChanged, which stores them in m_current;
 * a second timer steps m_current by one frame between answers. The subclass's
 * updateDisplayTimecode decides whether a report replaces m_shown, the last time sent out through
 * timecodeChanged. Frame stepping needs both a known video mode and a running model. The duration
 * models stay stopped until their owner calls setRunning(true).
 */
#include "SidebarModelTimecode.h"

#include "VideoModes.h"

namespace {

// The integer frame rate of a mode in the table; 0 for a mode the table lacks.
int tableFrameRate(uint32_t mode)
{
    for (uint32_t i = 0; i < kVideoModeCount; ++i)
        if (kVideoModes[i].mode == mode)
            return int(kVideoModes[i].frameRate);
    return 0;
}

} // namespace

// ---- SidebarModelTimecode -----------------------------------------------------------------------

SidebarModelTimecode::SidebarModelTimecode(IVynSwitcher* switcher, QObject* parent, SidebarTimeSource* timeSource)
    : QObject(parent)
{
    registerTimecodeMetaType();
    SidebarTimeSource* source = timeSource ? timeSource : SidebarTimeSource::instance();
    m_requestTimer = source->createTimer(this);
    m_simulationTimer = source->createTimer(this);
    // The slots are connected before setInterface below, so a callback raised while attaching
    // already finds its receiver.
    connect(&m_switcher, &APISwitcherCallback::videoModeChanged, this, &SidebarModelTimecode::onVideoModeChanged);
    connect(m_requestTimer, &SidebarTimer::timeout, this, &SidebarModelTimecode::requestTimecode);
    connect(m_simulationTimer, &SidebarTimer::timeout, this, &SidebarModelTimecode::simulateTimecodeUpdate);
    m_switcher.setInterface(switcher);
}

// Detaches the switcher while the timers still exist; they are children of this object and go
// later, in the QObject destructor.
SidebarModelTimecode::~SidebarModelTimecode() { m_switcher.setInterface(nullptr); }

void SidebarModelTimecode::setRunning(bool running)
{
    // An unchanged value returns early, so a repeated setRunning(true) does not restart the 500 ms
    // period.
    if (running == m_running)
        return;
    m_running = running;
    if (running) {
        // Only polling starts here. Frame stepping follows with the first report that differs from
        // m_current, or with a video mode change.
        m_requestTimer->start(kRequestIntervalMs);
    } else {
        m_simulationTimer->stop();
        m_requestTimer->stop();
    }
}

void SidebarModelTimecode::flush() { m_switcher.flush(); }

void SidebarModelTimecode::startSimulation()
{
    // Without a rate the division would be by zero. The interval is cut to whole milliseconds, 40
    // at 25 fps and 33 at 30 fps, and the small drift is absorbed by the next report.
    if (m_frameRate > 0)
        m_simulationTimer->start(1000 / m_frameRate);
}

void SidebarModelTimecode::onVideoModeChanged(VynSwitcherVideoMode mode)
{
    // A mode missing from the table leaves the previous rate and a running simulation as they are.
    const int rate = tableFrameRate(mode);
    if (rate <= 0)
        return;
    m_frameRate = rate;
    m_current.frameRate = uint32_t(rate);
    m_current.timeScale = 1;
    // Restarting the timer applies the new interval, for example 20 ms instead of 40 when the rate
    // goes from 25 to 50.
    if (m_running)
        startSimulation();
}

void SidebarModelTimecode::onTimecodeChanged(int hours, int minutes, int seconds, int frames, bool dropFrame)
{
    // A report carries no frame rate, so it borrows the one kept in m_current.
    Timecode t = Timecode(uint16_t(hours), uint8_t(minutes), uint8_t(seconds), uint8_t(frames)).withRateOf(m_current);
    // The comparison must come before m_current is overwritten: a time that stands still starts no
    // stepping. A timer that is already active is left alone, which keeps its phase.
    if (m_running && t != m_current && !m_simulationTimer->isActive())
        startSimulation();
    // The report is adopted even if the display rule below holds it back, so stepping continues
    // from the reported time.
    m_current = t;
    if (dropFrame != m_dropFrame) {
        m_dropFrame = dropFrame;
        m_current.dropFrame = dropFrame;
        t.dropFrame = dropFrame;
        emit dropFrameChanged(dropFrame);
    }
    if (updateDisplayTimecode(t))
        showTimecode(t);
}

void SidebarModelTimecode::showTimecode(const Timecode& t)
{
    // Stored before the signal, so a slot that reads shownTimecode() gets the new value.
    m_shown = t;
    emit timecodeChanged(t.hours, t.minutes, t.seconds, t.frames);
}

void SidebarModelTimecode::simulateTimecodeUpdate()
{
    // If a report put m_current behind the display, the display waits instead of jumping back.
    // With frame 10 shown and frame 5 reported, the ticks for 6 to 10 emit nothing and 11 is the
    // next one shown.
    m_current = m_current.nextFrame();
    if (m_current > m_shown)
        showTimecode(m_current);
}

// ---- SidebarModelSwitcherTimecode ---------------------------------------------------------------

SidebarModelSwitcherTimecode::SidebarModelSwitcherTimecode(IVynSwitcher* switcher, QObject* parent,
                                                           SidebarTimeSource* timeSource)
    : SidebarModelTimecode(switcher, parent, timeSource)
{
    connect(&m_switcher, &APISwitcherCallback::timecodeChanged, this, &SidebarModelTimecode::onTimecodeChanged);
    connect(&m_switcher, &APISwitcherCallback::timecodeLockedChanged, this,
            &SidebarModelSwitcherTimecode::onTimecodeLockedChanged);
    connect(&m_switcher, &APISwitcherCallback::timecodeModeChanged, this,
            &SidebarModelSwitcherTimecode::onTimecodeModeChanged);
    // This starts a timer and makes no request yet, so the virtual requestTimecode is first called
    // from a later timeout.
    setRunning(true);
}

bool SidebarModelSwitcherTimecode::setTimecode(unsigned char hours, unsigned char minutes, unsigned char seconds,
                                               unsigned char frames)
{
    if (m_locked)
        return false;
    if (!m_switcher.setTimeCode(hours, minutes, seconds, frames))
        return false;
    // The accepted time is shown directly, without asking updateDisplayTimecode, which would hold
    // back a change of one second or less.
    const Timecode t = Timecode(hours, minutes, seconds, frames).withRateOf(m_current);
    m_current = t;
    showTimecode(t);
    return true;
}

void SidebarModelSwitcherTimecode::setTimecodeMode(VynSwitcherTimeCodeMode mode)
{
    // m_mode is not touched here; it follows when the switcher reports the change to
    // onTimecodeModeChanged.
    if (!m_locked)
        m_switcher.setTimeCodeMode(mode);
}

void SidebarModelSwitcherTimecode::requestTimecode() { m_switcher.requestTimeCode(); }

void SidebarModelSwitcherTimecode::onTimecodeLockedChanged(bool locked)
{
    m_locked = locked;
    emit timecodeLockedChanged(locked);
}

void SidebarModelSwitcherTimecode::onTimecodeModeChanged(VynSwitcherTimeCodeMode mode)
{
    m_mode = mode;
    emit timecodeModeChanged(mode);
}

bool SidebarModelSwitcherTimecode::updateDisplayTimecode(const Timecode& t) const
{
    // The shown time is brought to the rate of the report before the two are compared and
    // subtracted. The smaller is taken from the larger, so the difference has no sign.
    const Timecode shown = m_shown.withRateOf(t);
    const Timecode d = t > shown ? t - shown : shown - t;
    // Small differences are left to the simulation. With 10:00:05:00 shown, a report of
    // 10:00:06:00 is held back and 10:00:06:01 replaces it.
    const bool withinOneSecond =
        d.hours == 0 && d.minutes == 0 && (d.seconds == 0 || (d.seconds == 1 && d.frames == 0));
    return !withinOneSecond;
}

// ---- Durations ----------------------------------------------------------------------------------

bool SidebarModelDuration::updateDisplayTimecode(const Timecode& t) const
{
    // Zero is let through so that a new run can begin after a longer one. While running, a report
    // of 00:01:10:00 against a shown 00:01:12:00 is dropped from the display, yet it still resets
    // m_current.
    return t > m_shown || t.isZero() || !isRunning();
}

SidebarModelRecordingDuration::SidebarModelRecordingDuration(IVynSwitcher* switcher, IVynSwitcherRecordAV* recorder,
                                                             QObject*, SidebarTimeSource* timeSource)
    : SidebarModelDuration(switcher, nullptr, timeSource)
{
    connect(&m_recorder, &APIRecordAVCallback::recordingTimecodeChanged, this,
            &SidebarModelTimecode::onTimecodeChanged);
    connect(&m_recorder, &APIRecordAVCallback::recordingStatusChanged, this,
            &SidebarModelRecordingDuration::recordingStatusChanged);
    connect(&m_recorder, &APIRecordAVCallback::totalRecordingTimeAvailableChanged, this,
            &SidebarModelRecordingDuration::totalRecordingTimeAvailableChanged);
    // Attached after the connections, as the base class does with the switcher.
    m_recorder.setInterface(recorder);
}

SidebarModelRecordingDuration::~SidebarModelRecordingDuration() { m_recorder.setInterface(nullptr); }

void SidebarModelRecordingDuration::flush()
{
    // The base flush reaches the switcher wrapper alone, so the recorder wrapper needs its own
    // call.
    SidebarModelDuration::flush();
    m_recorder.flush();
}

void SidebarModelRecordingDuration::requestTimecode() { m_recorder.requestRecordingDuration(); }

SidebarModelStreamingDuration::SidebarModelStreamingDuration(IVynSwitcher* switcher, IVynSwitcherStreamRTMP* streamer,
                                                             QObject*, SidebarTimeSource* timeSource)
    : SidebarModelDuration(switcher, nullptr, timeSource)
{
    connect(&m_streamer, &APIStreamRTMPCallback::streamingTimecodeChanged, this,
            &SidebarModelTimecode::onTimecodeChanged);
    m_streamer.setInterface(streamer);
}

SidebarModelStreamingDuration::~SidebarModelStreamingDuration() { m_streamer.setInterface(nullptr); }

void SidebarModelStreamingDuration::flush()
{
    SidebarModelDuration::flush();
    m_streamer.flush();
}

void SidebarModelStreamingDuration::requestTimecode() { m_streamer.requestStreamingDuration(); }
