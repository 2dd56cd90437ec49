/*
 * Moves the capture graph and its takes through a state machine. The start and stop calls only
 * note a request in m_requested and start the timer; tick() then lets step() compare that request
 * with m_state and act on the graph or the recorder. Record notifications set flags that step()
 * reads, and run tick() at once. State changes go through setState(), which also restarts the
 * clock behind waitExpired(). A capture stop during a take unwinds it state by state: Recording,
 * RecordStopping, Capturing, Stopping, Idle.
 */
#include "MediaLibWorker.h"

#include "DeviceHandler.h"
#include "MediaClip.h"
#include "MediaMetaData.h"
#include "MediaNode.h"
#include "MediaTimeLine.h"

MediaLibWorker::MediaLibWorker(std::shared_ptr<MediaLib::MediaNode> captureNode, QObject* parent)
    : QObject(parent), m_captureNode(std::move(captureNode))
{
    qRegisterMetaType<MediaLibState>("MediaLibState");
    m_timer.setInterval(100);
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &MediaLibWorker::tick);
    m_inState.start();
}

MediaLibWorker::~MediaLibWorker() = default;

void MediaLibWorker::startCapture(const MediaLib::ClipFormat& format)
{
    if (m_state != Idle)
        return;
    // A second call before the first tick still finds Idle and simply replaces the format.
    m_format = format;
    m_requested = Capturing;
    m_timer.start();
}

void MediaLibWorker::stopCapture()
{
    m_requested = Idle;
    m_timer.start();
}

void MediaLibWorker::startRecord(std::shared_ptr<MediaLib::DeviceHandler> handler,
                                 std::shared_ptr<MediaLib::MetaDataStore> metadata)
{
    if (m_state != Capturing || m_requested != Capturing || !handler || !m_captureNode)
        return;
    m_recordHandler = std::move(handler);
    m_metadata = std::move(metadata);
    m_requested = Recording;
    m_timer.start();
}

void MediaLibWorker::stopRecord()
{
    if (m_state != Recording || m_requested != Recording)
        return;
    m_requested = Capturing;
    m_timer.start();
}

void MediaLibWorker::setState(MediaLibState state)
{
    // State and clock are updated before the signal, so a directly connected slot already reads
    // the new state().
    m_state = state;
    m_inState.restart();
    emit stateChanged(state);
}

void MediaLibWorker::onMediaLibRecordStarted()
{
    m_recordStarted = true;
    tick();
}

void MediaLibWorker::onMediaLibRecordFinished()
{
    // A recording that ends before it started (the writer could not open its file) ends the wait.
    if (m_state == RecordStarting && !m_recordStarted)
        m_finishedBeforeStart = true;
    // The cleared flag is what RecordStopping waits for.
    m_recordStarted = false;
    tick();
}

// After a record-finished that follows stopCapture(), one call can run RecordStopping, Capturing
// and Stopping in a row. The bound of 16 keeps a cycle of changes from blocking the thread.
void MediaLibWorker::tick()
{
    // One step per state; a change lets the next state act at once.
    for (int guard = 0; guard < 16 && step(); ++guard) {
    }
}

// A negative limit disables the timeout. Expiry is noticed on a tick, so a 10000 ms limit can end
// up to about one timer interval late.
bool MediaLibWorker::waitExpired() const { return m_waitLimitMs >= 0 && m_inState.elapsed() >= m_waitLimitMs; }

// One step of the state table; true when the state changed.
bool MediaLibWorker::step()
{
    switch (m_state) {
    case Idle:
        if (m_requested == Idle) {
            m_timer.stop();
            return false;
        }
        {
            std::shared_ptr<MediaLib::TimeLine> timeline = MediaLib::TimeLine::create(m_format);
            if (!timeline || !m_captureNode) {
                // Withdrawing the request lets the next tick stop the timer; the state stays Idle
                // and no signal is sent.
                m_requested = Idle;
                return false;
            }
            m_captureNode->setTimeLine(timeline);
            m_captureNode->activate();
        }
        setState(Starting);
        return true;
    case Starting:
        if (m_requested == Idle) {
            m_captureNode->disable();
            setState(Stopping);
            return true;
        }
        if (m_captureNode->canRecord()) {
            setState(Capturing);
            return true;
        }
        if (waitExpired()) {
            emit waitTimedOut(Starting);
            // Without this the next step would find Idle with Capturing still requested and
            // activate the graph again.
            m_requested = Idle;
            m_captureNode->disable();
            setState(Idle);
            return true;
        }
        return false;
    case Capturing:
        if (m_requested == Idle) {
            m_captureNode->disable();
            setState(Stopping);
            return true;
        }
        if (m_requested == Recording) {
            std::shared_ptr<MediaLib::Clip> clip;
            if (m_metadata && MediaLib::Clip::create(m_metadata, clip) == 0 && clip
                && m_recordHandler->startRecord(clip, false) == 0) {
                m_clip = clip;
                setState(RecordStarting);
                return true;
            }
            // The recorder refused or no clip could be made: the state stays Capturing, and
            // dropping the request prevents a retry on each tick.
            m_requested = Capturing;
        }
        return false;
    case Stopping:
        if (m_captureNode->checkStatus(MediaLib::MediaHubElement::Stopped)) {
            setState(Idle);
            return true;
        }
        if (waitExpired()) {
            emit waitTimedOut(Stopping);
            setState(Idle);
            return true;
        }
        return false;
    case RecordStarting:
        if (m_recordStarted) {
            m_finishedBeforeStart = false;
            setState(Recording);
            return true;
        }
        if (m_finishedBeforeStart || waitExpired()) {
            if (!m_finishedBeforeStart)
                emit waitTimedOut(RecordStarting);
            m_finishedBeforeStart = false;
            if (m_recordHandler)
                m_recordHandler->stopRecord(0);
            m_clip.reset();
            m_recordHandler.reset();
            // A request for Idle made during the wait is kept, so the next step goes on to disable
            // the graph.
            if (m_requested == Recording)
                m_requested = Capturing;
            setState(Capturing);
            return true;
        }
        return false;
    case Recording:
        if (m_requested == Idle || m_requested == Capturing) {
            if (m_recordHandler)
                m_recordHandler->stopRecord(0);
            m_clip.reset();
            setState(RecordStopping);
            return true;
        }
        return false;
    case RecordStopping:
        // The handler is held until the finish is reported. If that came while still Recording,
        // the flag is already false and this state passes in the same tick.
        if (!m_recordStarted) {
            m_recordHandler.reset();
            setState(Capturing);
            return true;
        }
        if (waitExpired()) {
            emit waitTimedOut(RecordStopping);
            // Left set, the flag would make the next take count as started before its
            // notification.
            m_recordStarted = false;
            m_recordHandler.reset();
            setState(Capturing);
            return true;
        }
        return false;
    }
    return false;
}
