/*
 * Turns a recorder's callbacks into palette signals and the palette's requests into recorder
 * calls. Some callback signals are relayed unchanged, while others go through slots that read
 * further state from the recorder before emitting. onClipCountChanged() rebuilds m_clips, and the
 * slots and commands that deal with single clips look them up there by id. During recording, a
 * timer started by onPlayerStateChanged() advances m_recordTime frame by frame between the
 * recorder's own timeline reports, which overwrite it. Without a recorder, requests do nothing and
 * queries return defaults.
 */
#include "SidebarModelQuadrel.h"

#include "VynCommonQt.h"
#include "VynSwitcherCodes.h"

#include <QCoreApplication>

namespace {

constexpr uint32_t kConnected = VynFourCC("escd");
// This and kDiskUnavailable are also the fallback answers when there is no recorder to ask.
constexpr uint32_t kNotConnected = VynFourCC("esnc");
constexpr uint32_t kDiskUnavailable = VynFourCC("esun");
constexpr uint32_t kPlaying = VynFourCC("epsp");
constexpr uint32_t kIdle = VynFourCC("epsi");
constexpr uint32_t kRecording = VynFourCC("epsr");

} // namespace

// Qt needs these registrations to carry the types through queued connections. The constructor
// calls this for each model, which is fine because registering a type again under the same name
// has no further effect.
void SidebarModelQuadrel::registerMetaTypes()
{
    registerTimecodeMetaType();
    APIMetaTypes::registerAll();
    // The string has to match the spelling in the signal declarations, because queued connections
    // look the type up by that name.
    qRegisterMetaType<SidebarModelQuadrel::ClipInfo>("SidebarModelQuadrel::ClipInfo");
    qRegisterMetaType<QList<SidebarModelQuadrel::ClipInfo>>("QList<SidebarModelQuadrel::ClipInfo>");
}

// The callback object gets no QObject parent, which leaves m_wrapper as its owner. The constructor
// only connects; current state arrives once flush() is called.
SidebarModelQuadrel::SidebarModelQuadrel(IVynSwitcherQuadrel* recorder, IVynSwitcher* switcher, QObject* parent,
                                         SidebarTimeSource* timeSource)
    : QObject(parent), m_switcher(switcher), m_recorder(recorder),
      m_wrapper(new APIQuadrelCallback(recorder, nullptr))
{
    registerMetaTypes();
    // A caller can pass its own time source to control the record tick; otherwise the shared
    // instance is used. The timer must exist from here on, since recordTimerInterval() and
    // onPlayerStateChanged() use it without a null check.
    m_recordTimer = (timeSource ? timeSource : SidebarTimeSource::instance())->createTimer(this);
    connect(m_recordTimer, &SidebarTimer::timeout, this, &SidebarModelQuadrel::onRecordTick);

    APIQuadrelCallback* w = m_wrapper.data();
    // Three separate reports feed one combined condition. The slot drops their arguments and reads
    // all three values again, so it doesn't matter which of them changed.
    connect(w, &APIQuadrelCallback::remoteAccessEnabledChanged, this, &SidebarModelQuadrel::onPlayerControllableChanged);
    connect(w, &APIQuadrelCallback::connectionStatusChanged, this, &SidebarModelQuadrel::onPlayerControllableChanged);
    connect(w, &APIQuadrelCallback::activeStorageMediaChanged, this, &SidebarModelQuadrel::onPlayerControllableChanged);
    connect(w, &APIQuadrelCallback::remoteAccessEnabledChanged, this, &SidebarModelQuadrel::remoteAccessEnabledChanged);
    connect(w, &APIQuadrelCallback::connectionStatusChanged, this, &SidebarModelQuadrel::connectionStatusChanged);
    connect(w, &APIQuadrelCallback::switcherInputChanged, this, &SidebarModelQuadrel::onSwitcherInputChanged);
    connect(w, &APIQuadrelCallback::clipCountChanged, this, &SidebarModelQuadrel::onClipCountChanged);
    connect(w, &APIQuadrelCallback::activeStorageMediaChanged, this, &SidebarModelQuadrel::activeStorageMediaChanged);
    connect(w, &APIQuadrelCallback::currentClipChanged, this, &SidebarModelQuadrel::onCurrentClipChanged);
    connect(w, &APIQuadrelCallback::currentClipTimeChanged, this, &SidebarModelQuadrel::onCurrentClipTimeChanged);
    connect(w, &APIQuadrelCallback::currentTimelineTimeChanged, this,
            &SidebarModelQuadrel::onCurrentTimelineTimeChanged);
    connect(w, &APIQuadrelCallback::playerStateChanged, this, &SidebarModelQuadrel::onPlayerStateChanged);
    connect(w, &APIQuadrelCallback::shuttleSpeedChanged, this, &SidebarModelQuadrel::shuttleSpeedChanged);
    connect(w, &APIQuadrelCallback::loopedPlaybackChanged, this, &SidebarModelQuadrel::loopedPlaybackChanged);
    connect(w, &APIQuadrelCallback::singleClipPlaybackChanged, this, &SidebarModelQuadrel::singleClipPlaybackChanged);
}

// Deletes the callback objects in the body, while the other members still exist. The clip wrappers
// are also children of this object; deleting them here takes them off the child list, so QObject's
// destructor won't delete them again.
SidebarModelQuadrel::~SidebarModelQuadrel()
{
    m_input.reset();
    m_wrapper.reset();
    qDeleteAll(m_clipWrappers);
    m_clipWrappers.clear();
}

// ---- queries ------------------------------------------------------------------------------------

VynSwitcherQuadrelConnectionStatus SidebarModelQuadrel::getConnectionStatus() const
{
    uint32_t status = kNotConnected;
    if (m_recorder)
        m_recorder->GetConnectionStatus(&status);
    return status;
}

// Works in two steps: the index of the active disk, then the state of that disk. A negative index
// means no disk is active, so -1 gives kDiskUnavailable without a second call.
VynSwitcherQuadrelStorageMediaState SidebarModelQuadrel::getActiveDiskState() const
{
    uint32_t state = kDiskUnavailable;
    int32_t index = -1;
    if (m_recorder && m_recorder->GetActiveStorageMedia(&index) == S_OK && index >= 0) {
        // Read into a separate variable so that a failed call can't alter the fallback in state.
        uint32_t read = kDiskUnavailable;
        if (m_recorder->GetStorageMediaState(uint32_t(index), &read) == S_OK)
            state = read;
    }
    return state;
}

Timecode SidebarModelQuadrel::getVideoConfig() const
{
    Timecode t;
    if (!m_recorder)
        return t;
    uint32_t rate = 0, scale = 0;
    bool interlaced = false, dropFrame = false;
    // Rate and scale only make sense as a pair, so a failure clears both.
    if (m_recorder->GetFrameRate(&rate, &scale) != S_OK)
        rate = scale = 0;
    if (m_recorder->IsInterlacedVideo(&interlaced) != S_OK)
        interlaced = false;
    if (m_recorder->IsDropFrameTimeCode(&dropFrame) != S_OK)
        dropFrame = false;
    t.frameRate = rate;
    t.timeScale = scale;
    t.interlaced = interlaced;
    t.dropFrame = dropFrame;
    return t;
}

// Fills the result in stages and returns at the first one that fails: id, validity, then name and
// duration. A valid clip whose info is still pending therefore has isValid true, infoAvailable
// false, an empty name and a zero duration, until onClipIsInfoAvailableChanged() reads it again.
SidebarModelQuadrel::ClipInfo SidebarModelQuadrel::getClipInfo(IVynSwitcherQuadrelClip* clip) const
{
    ClipInfo info;
    if (!clip)
        return info;
    int64_t id = -1;
    if (clip->GetId(&id) == S_OK)
        info.clipId = id;
    bool valid = false;
    if (clip->IsValid(&valid) != S_OK || !valid)
        return info;
    info.isValid = true;
    bool available = false;
    if (clip->IsInfoAvailable(&available) != S_OK || !available)
        return info;
    info.infoAvailable = true;
    CFStringRef name = nullptr;
    // The name is released here after conversion. The null test matters because CFRelease() must
    // not be given a null reference.
    if (clip->GetName(&name) == S_OK && name) {
        VynstringToQString(name, info.name);
        CFRelease(name);
    } else {
        info.name = QCoreApplication::translate("SidebarModelQuadrel", "error retrieving name", "quadrel sidebar");
    }
    // Brings in the frame rate and flags first; the time fields are then written over it. Later
    // arithmetic, such as the remaining time, takes its rate from this duration.
    info.duration = getVideoConfig();
    uint16_t h = 0;
    uint8_t m = 0, s = 0, f = 0;
    if (clip->GetDuration(&h, &m, &s, &f) == S_OK) {
        info.duration.hours = h;
        info.duration.minutes = m;
        info.duration.seconds = s;
        info.duration.frames = f;
    }
    return info;
}

// Linear search that returns the first match, or -1 when the id isn't in the list; callers must
// test for that before indexing m_clips.
int SidebarModelQuadrel::indexOfClip(VynSwitcherQuadrelClipId clipId) const
{
    for (int i = 0; i < m_clips.size(); ++i)
        if (m_clips[i].clipId == clipId)
            return i;
    return -1;
}

int SidebarModelQuadrel::recordTimerInterval() const
{
    return m_recordTimer->isActive() ? m_recordTimer->interval() : 0;
}

// Gives a zero timecode when the estimate can't be read, so a record tick can still report its
// elapsed time.
Timecode SidebarModelQuadrel::estimatedRemaining() const
{
    Timecode remaining;
    if (m_recorder) {
        uint16_t h = 0;
        uint8_t m = 0, s = 0, f = 0;
        if (m_recorder->GetEstimatedRecordTimeRemaining(&h, &m, &s, &f) == S_OK)
            remaining = Timecode(h, m, s, f);
    }
    return remaining;
}

// ---- commands -----------------------------------------------------------------------------------

void SidebarModelQuadrel::flush()
{
    // Replays the current state through the connections made in the constructor. Connect to this
    // model's signals before calling it, or the first values are missed.
    if (m_recorder)
        m_wrapper->flush();
}

void SidebarModelQuadrel::setCurrentClip(VynSwitcherQuadrelClipId clipId)
{
    if (m_recorder)
        m_recorder->SetCurrentClip(clipId);
}

void SidebarModelQuadrel::play()
{
    if (m_recorder)
        m_recorder->Play();
}

void SidebarModelQuadrel::record()
{
    if (m_recorder)
        m_recorder->Record();
}

void SidebarModelQuadrel::stop()
{
    if (m_recorder)
        m_recorder->Stop();
}

void SidebarModelQuadrel::setShuttleSpeed(int speed)
{
    if (m_recorder)
        m_recorder->Shuttle(speed);
}

void SidebarModelQuadrel::jog(int frameDelta)
{
    if (m_recorder)
        m_recorder->Jog(frameDelta);
}

void SidebarModelQuadrel::setLoopedPlayback(bool looped)
{
    if (m_recorder)
        m_recorder->SetLoopedPlayback(looped);
}

void SidebarModelQuadrel::setSingleClipPlayback(bool single)
{
    if (m_recorder)
        m_recorder->SetSingleClipPlayback(single);
}

// Goes back one clip or returns to the start of the current one, depending on the position. At
// index 2, playing at 5 seconds selects clip 2 again, while playing at half a second selects clip
// 1. At index 0 there is nothing earlier, so the first clip is selected either way.
void SidebarModelQuadrel::previousClip()
{
    int64_t current = -1;
    if (!m_recorder || m_clips.isEmpty() || m_recorder->GetCurrentClip(&current) != S_OK)
        return;
    bool restart = false;
    uint16_t h = 0;
    uint8_t m = 0, s = 0, f = 0;
    uint32_t state = 0;
    // If the time or the state can't be read, restart stays false and the command simply steps
    // back.
    if (m_recorder->GetCurrentClipTime(&h, &m, &s, &f) == S_OK && m_recorder->GetPlayerState(&state) == S_OK) {
        const Timecode position(h, m, s, f);
        // Playback gets a margin of about a second, so that a second press soon after a restart
        // still reaches the previous clip. When idle the position doesn't move, so being off the
        // first frame at all counts as a restart.
        restart = (state == kPlaying && position.totalSeconds() > 1) || (state == kIdle && !position.isZero());
    }
    int index = indexOfClip(current);
    if (index < 0)
        return;
    if (!restart && index > 0)
        --index;
    m_recorder->SetCurrentClip(m_clips[index].clipId);
}

void SidebarModelQuadrel::nextClip()
{
    int64_t current = -1;
    if (!m_recorder || m_clips.isEmpty() || m_recorder->GetCurrentClip(&current) != S_OK)
        return;
    const int index = indexOfClip(current);
    // The bound is checked before the step, so the last clip has no successor and falls through to
    // the seek below.
    if (index >= 0 && index + 1 < m_clips.size()) {
        m_recorder->SetCurrentClip(m_clips[index + 1].clipId);
        return;
    }
    const Timecode& duration = m_clips.last().duration;
    // Lands on the last frame rather than one past it. The single frame is given the clip's rate
    // so that the borrow is right: a 10 second progressive clip at 25 frames per second yields
    // 00:00:09:24.
    const Timecode lastFrame = duration - Timecode(0, 0, 0, 1).withRateOf(duration);
    m_recorder->SetCurrentClipTime(lastFrame.hours, lastFrame.minutes, lastFrame.seconds, lastFrame.frames);
}

// ---- reports ------------------------------------------------------------------------------------

void SidebarModelQuadrel::onPlayerControllableChanged()
{
    uint32_t status = kNotConnected;
    bool remote = false;
    // Starts at 0 and returns to 0 on failure, so only a negative index actually reported by the
    // recorder counts as no disk. Connected with remote access on and index -1 gives false;
    // without a recorder, the status alone makes it false.
    int32_t index = 0;
    if (m_recorder) {
        if (m_recorder->GetConnectionStatus(&status) != S_OK)
            status = kNotConnected;
        if (m_recorder->IsRemoteAccessEnabled(&remote) != S_OK)
            remote = false;
        if (m_recorder->GetActiveStorageMedia(&index) != S_OK)
            index = 0;
    }
    emit playerControllableChanged(status == kConnected && remote && index >= 0);
}

void SidebarModelQuadrel::onSwitcherInputChanged(VynSwitcherInputId inputId)
{
    // Drops the previous input's callback first, so its name and tallies no longer reach the
    // palette.
    m_input.reset();
    // Id 0 means no input is attached. Both tallies and the name are cleared explicitly, since no
    // callback is left to report them.
    if (inputId == 0) {
        emit programTalliedChanged(false);
        emit previewTalliedChanged(false);
        emit nameChanged(QString());
        return;
    }
    if (m_switcher) {
        COMPtr<IVynSwitcherInputIterator> it;
        COMPtr<IVynSwitcherInput> input;
        if (m_switcher->CreateIterator(IID_IVynSwitcherInputIterator, it.outVoid()) == S_OK && it &&
            it->GetById(inputId, input.out()) == S_OK && input) {
            // Created without a parent because m_input owns it and replaces it on the next change.
            m_input.reset(new APIInputCallback(input.get(), nullptr));
            connect(m_input.data(), &APIInputCallback::shortNameChanged, this, &SidebarModelQuadrel::nameChanged);
            connect(m_input.data(), &APIInputCallback::programTalliedChanged, this,
                    &SidebarModelQuadrel::programTalliedChanged);
            connect(m_input.data(), &APIInputCallback::previewTalliedChanged, this,
                    &SidebarModelQuadrel::previewTalliedChanged);
            // Must come after the three connections, so that the new input's current name and
            // tallies are delivered.
            m_input->flush();
            return;
        }
    }
    emit nameChanged(QString());
}

// Rebuilds the whole list instead of patching it. The count argument is ignored, since the
// iterator decides which clips exist. Old wrappers go first, so clips from the previous list stop
// reporting.
void SidebarModelQuadrel::onClipCountChanged(uint32_t)
{
    qDeleteAll(m_clipWrappers);
    m_clipWrappers.clear();
    m_clips.clear();
    if (!m_recorder)
        return;
    COMPtr<IVynSwitcherQuadrelClipIterator> it;
    if (m_recorder->CreateIterator(IID_IVynSwitcherQuadrelClipIterator, it.outVoid()) != S_OK || !it)
        return;
    for (;;) {
        COMPtr<IVynSwitcherQuadrelClip> clip;
        if (it->Next(clip.out()) != S_OK || !clip)
            break;
        const ClipInfo info = getClipInfo(clip.get());
        // Skipped clips get neither an entry nor a wrapper, which keeps m_clips and m_clipWrappers
        // the same length and can make getClipCount() lower than the recorder's count.
        if (!info.isValid)
            continue;
        m_clips.append(info);
        auto* wrapper = new APIQuadrelClipCallback(clip.get(), this);
        // Name and duration may not be known yet; this report fills them in later without another
        // rebuild.
        connect(wrapper, &APIQuadrelClipCallback::isInfoAvailableChanged, this,
                &SidebarModelQuadrel::onClipIsInfoAvailableChanged);
        m_clipWrappers.append(wrapper);
    }
    // Sent before the current clip is announced, so receivers already hold the list when they are
    // told which entry is current.
    emit clipListChanged(m_clips);
    int64_t current = -1;
    if (m_recorder->GetCurrentClip(&current) == S_OK)
        onCurrentClipChanged(current);
}

void SidebarModelQuadrel::onCurrentClipChanged(VynSwitcherQuadrelClipId clipId)
{
    const int index = indexOfClip(clipId);
    // An id that isn't in the list is reported as a default ClipInfo, with isValid false and
    // clipId -1.
    emit currentClipChanged(index >= 0 ? m_clips[index] : ClipInfo());
}

// Refreshes a single entry once its name and duration can be read. Loss of info is ignored, so the
// entry keeps what was last read. The clip is fetched by id and replaced in place, leaving the
// list order alone.
void SidebarModelQuadrel::onClipIsInfoAvailableChanged(VynSwitcherQuadrelClipId clipId, bool infoAvailable)
{
    if (!infoAvailable || clipId == -1 || !m_recorder)
        return;
    COMPtr<IVynSwitcherQuadrelClipIterator> it;
    COMPtr<IVynSwitcherQuadrelClip> clip;
    if (m_recorder->CreateIterator(IID_IVynSwitcherQuadrelClipIterator, it.outVoid()) != S_OK || !it ||
        it->GetById(clipId, clip.out()) != S_OK || !clip)
        return;
    int64_t current = -1;
    if (m_recorder->GetCurrentClip(&current) != S_OK)
        return;
    const int index = indexOfClip(clipId);
    if (index < 0)
        return;
    m_clips[index] = getClipInfo(clip.get());
    emit clipInfoChanged(m_clips[index]);
    // The current clip is announced a second time because its first announcement may have lacked
    // the name and duration.
    if (clipId == current)
        emit currentClipChanged(m_clips[index]);
}

// Derives the remaining time from the current clip's duration: 00:00:20:00 into a clip of
// 00:01:00:00 leaves 00:00:40:00. Without a listed current clip, or before its info is available,
// the duration means nothing and both times go out as zero.
void SidebarModelQuadrel::onCurrentClipTimeChanged(int hours, int minutes, int seconds, int frames)
{
    Timecode elapsed{uint16_t(hours), uint8_t(minutes), uint8_t(seconds), uint8_t(frames)};
    int64_t current = -1;
    if (m_recorder && m_recorder->GetCurrentClip(&current) == S_OK) {
        const int index = indexOfClip(current);
        if (index >= 0 && m_clips[index].isValid && m_clips[index].infoAvailable) {
            const Timecode& duration = m_clips[index].duration;
            // The reported time has no frame rate of its own, so it takes the duration's before
            // the two are subtracted.
            elapsed = elapsed.withRateOf(duration);
            emit currentClipTimeChanged(elapsed, duration - elapsed);
            return;
        }
    }
    emit currentClipTimeChanged(Timecode(), Timecode());
}

void SidebarModelQuadrel::onCurrentTimelineTimeChanged(int hours, int minutes, int seconds, int frames)
{
    uint32_t state = 0;
    // The timeline time is used as record time only while recording; in other states it must not
    // touch m_recordTime.
    if (!m_recorder || m_recorder->GetPlayerState(&state) != S_OK || state != kRecording)
        return;
    // Only the time fields are overwritten, so the rate and flags set by onPlayerStateChanged()
    // survive. The next tick counts on from this value.
    m_recordTime.hours = uint16_t(hours);
    m_recordTime.minutes = uint8_t(minutes);
    m_recordTime.seconds = uint8_t(seconds);
    m_recordTime.frames = uint8_t(frames);
    uint16_t h = 0;
    uint8_t m = 0, s = 0, f = 0;
    if (m_recorder->GetEstimatedRecordTimeRemaining(&h, &m, &s, &f) == S_OK)
        emit recordTimeChanged(m_recordTime, Timecode(h, m, s, f));
}

void SidebarModelQuadrel::onPlayerStateChanged(VynSwitcherQuadrelPlayerState state)
{
    // Stopped for each state report, so leaving the recording state ends the ticks and a repeated
    // recording report starts the timer afresh.
    m_recordTimer->stop();
    emit playerStateChanged(state);
    if (state != kRecording || !m_recorder)
        return;
    const Timecode config = getVideoConfig();
    // Copied field by field, because assigning config as a whole would also reset the hours,
    // minutes, seconds and frames.
    m_recordTime.frameRate = config.frameRate;
    m_recordTime.timeScale = config.timeScale;
    m_recordTime.interlaced = config.interlaced;
    m_recordTime.dropFrame = config.dropFrame;
    // Rate 25 gives a 40 ms tick. An interlaced rate is halved first, so 50 also becomes 25 and 40
    // ms. Integer division rounds down: 30 gives 33 ms.
    uint32_t rate = m_recordTime.wholeRate();
    if (m_recordTime.interlaced)
        rate /= 2;
    // Also prevents a division by zero when the rate is unknown; no tick runs then, and the time
    // moves only with the recorder's reports.
    if (rate >= 1)
        m_recordTimer->start(int(1000 / rate));
}

void SidebarModelQuadrel::onRecordTick()
{
    // A zero time means there is nothing to count on from yet, so ticks stay silent until a
    // timeline report supplies a start.
    if (m_recordTime.isZero())
        return;
    m_recordTime = m_recordTime.nextFrame();
    emit recordTimeChanged(m_recordTime, estimatedRemaining());
}
