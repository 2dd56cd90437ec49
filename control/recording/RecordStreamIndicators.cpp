/*
 * Keeps the record and stream strips in step with the bound switcher. In both, setSwitcher() drops
 * the old binding, asks the switcher for the feature's interface, wraps it, connects the wrapper's
 * signals to the slots and then flushes it. The slots store what they are told in members, and the
 * update methods choose image, text and colour from those members alone or from a fresh read of
 * the wrapper. Flash phases come in from the shared monitors and only alter how the stored state
 * is drawn.
 */
#include "APIMetaTypes.h"
#include "RecordStreamIndicators.h"

#include "ColourPalette.h"
#include "RecordStreamMonitors.h"
#include "Settings.h"
#include "StyledWidgets.h"
#include "SwitcherFont.h"
#include "SwitcherPixmap.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherCodes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

#include <map>

namespace {

const char* const kRecordOnPix = ":/Sidebar_StreamRecord_status_rec_on.png";
const char* const kRecordOffPix = ":/Sidebar_StreamRecord_status_rec_off.png";
const char* const kNoRecordingDiskPix = ":/Sidebar_StreamRecord_status_drives_nodisk.png";
const char* const kDisk0ReadyPix = ":/Sidebar_StreamRecord_status_drives_1ready_2off.png";
const char* const kDisk0RecordingPix = ":/Sidebar_StreamRecord_status_drives_1on_2off.png";
const char* const kDisk0DroppingFramesPix = ":/Sidebar_StreamRecord_status_drives_1on_2off_dropframe.png";
const char* const kDisk1ReadyPix = ":/Sidebar_StreamRecord_status_drives_1off_2ready.png";
const char* const kDisk1RecordingPix = ":/Sidebar_StreamRecord_status_drives_1off_2on.png";
const char* const kDisk1DroppingFramesPix = ":/Sidebar_StreamRecord_status_drives_1off_2on_dropframe.png";
const char* const kOnAirRedPix = ":/Sidebar_StreamRecord_status_on_air_on.png";
const char* const kOnAirWhitePix = ":/Sidebar_StreamRecord_status_on_air_on_white.png";
const char* const kOffAirPix = ":/Sidebar_StreamRecord_status_on_air_off.png";

// Each image is loaded once.
const SwitcherPixmap& pixmap(const char* name)
{
    // The key is the pointer, not the text, so callers must pass the constants above; an equal
    // string at another address would be loaded again. References handed out stay valid because a
    // std::map does not move its elements when it grows.
    static std::map<const char*, SwitcherPixmap> cache;
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.emplace(name, SwitcherPixmap(QString::fromLatin1(name))).first;
    return it->second;
}

void showImage(QLabel* label, QString& shown, const char* name)
{
    // The name is stored with the image so that the name accessors report what the label shows.
    shown = QString::fromLatin1(name);
    label->setPixmap(pixmap(name));
}

void setTextColour(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

StyledLabelWithFont* statusLabel(QWidget* parent)
{
    auto* l = new StyledLabelWithFont(SwitcherFont(7, 2, false), parent);
    l->setTextFormat(Qt::PlainText);
    setTextColour(l, ColourPalette::kBonesGrey);
    return l;
}

} // namespace

// ---- Record indicator ----------------------------------------------------------------------

RecordAVIndicator::RecordAVIndicator(QWidget* parent)
    : QWidget(parent), m_stateImage(new QLabel(this)), m_diskImage(new QLabel(this)), m_timeLabel(statusLabel(this)),
      m_error(VynFourCC("renn"))
{
    APIMetaTypes::registerAll(); // the wrappers' signals arrive queued
    setObjectName(QStringLiteral("RecordAVIndicator"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_stateImage);
    row->addWidget(m_diskImage);
    row->addWidget(m_timeLabel);
    // Gives both images a defined content from the initial members; the strip itself stays hidden
    // until a switcher with a recorder is bound.
    updateStateLabel();
    updateActiveDiskIcon();
    hide();
}

RecordAVIndicator::~RecordAVIndicator() { unbind(); }

// The stored connections lead to the monitor and the settings store, which live on after the
// binding. If they were kept, a later change of the display setting could show a strip without a
// recorder, and each new binding would add another set. The wrapper's own connections end when it
// is destroyed by the reset.
void RecordAVIndicator::unbind()
{
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_recorder.reset();
}

void RecordAVIndicator::setSwitcher(IVynSwitcher* switcher)
{
    // Unbinding and hiding come first, so that a null switcher or one without a recorder leaves an
    // empty, hidden strip.
    unbind();
    hide();
    if (!switcher)
        return;
    IVynSwitcherRecordAV* recorder = nullptr;
    if (switcher->QueryInterface(IID_IVynSwitcherRecordAV, reinterpret_cast<LPVOID*>(&recorder)) != S_OK || !recorder)
        return;
    m_recorder = QSharedPointer<APIRecordAV>::create(recorder);
    // Gives back the reference QueryInterface handed out; from here on the strip reaches the
    // recorder only through the wrapper.
    recorder->Release();
    APIRecordAV* r = m_recorder.data();
    connect(r, &APIRecordAV::recordingStatusChanged, this, &RecordAVIndicator::onRecordingStatusChanged);
    connect(r, &APIRecordAV::activeDiskIndexChanged, this, &RecordAVIndicator::onActiveDiskIndexChanged);
    connect(r, &APIRecordAV::workingSetChanged, this, &RecordAVIndicator::onWorkingSetChanged);
    connect(r, &APIRecordAV::totalRecordingTimeAvailableChanged, this,
            &RecordAVIndicator::onTotalRecordingTimeAvailableChanged);
    // Must follow the connects, or signals caused by the flush would find no receiver.
    r->flush();
    RecordAVStatusMonitor* monitor = RecordAVStatusMonitor::GetInstance();
    m_connections.push_back(
        connect(monitor, &RecordAVStatusMonitor::flashRecordingDuration, this, &RecordAVIndicator::flashDuration));
    m_connections.push_back(
        connect(monitor, &RecordAVStatusMonitor::flashRecordingDrive, this, &RecordAVIndicator::flashDrive));
    Settings* settings = Settings::getInstance();
    setVisible(settings->getRecordDisplayStatus());
    m_connections.push_back(connect(settings, &Settings::recordDisplayStatusChanged, this, &QWidget::setVisible));
}

// Judged from the last reported error code alone, not from the disk index or the working set.
bool RecordAVIndicator::validDiskAvailable() const
{
    return RecordAVUtils::hasRecordingMedia(m_error);
}

void RecordAVIndicator::onRecordingStatusChanged(VynSwitcherRecordAVState state, VynSwitcherRecordAVError error)
{
    // Both members are stored before the updates that read them. The time label is refreshed too
    // because its colour depends on m_recording: with 200 s left it is grey while idle and must
    // turn red when recording starts, even though the time has not changed.
    m_recording = state == VynFourCC("rasr");
    m_error = error;
    updateStateLabel();
    updateActiveDiskIcon();
    updateRemainingTimeLabel();
}

void RecordAVIndicator::onActiveDiskIndexChanged(uint32_t index)
{
    m_activeDiskIndex = index;
    updateActiveDiskIcon();
}

void RecordAVIndicator::onWorkingSetChanged(uint32_t workingSetIndex, VynSwitcherRecordDiskId)
{
    // Only the slot that is currently active is drawn, so changes to another slot need no redraw.
    if (workingSetIndex == m_activeDiskIndex)
        updateActiveDiskIcon();
}

void RecordAVIndicator::onTotalRecordingTimeAvailableChanged(uint32_t seconds)
{
    // While recording, 299 s counts as low and 300 s does not; without recording no value does.
    // The flag is set before the colour is chosen.
    m_lowTime = seconds < 300 && m_recording;
    setRemainingTimeLabelColour();
    m_timeLabel->setText(RecordAVUtils::formatRecordingTimeAvailable(seconds));
    m_timeLabel->setToolTip(RecordAVUtils::recordingTimeAvailableUnits(seconds));
}

void RecordAVIndicator::flashDuration(bool on)
{
    m_durationFlashOn = m_recording && on;
    setRemainingTimeLabelColour();
}

void RecordAVIndicator::flashDrive(bool on)
{
    // The on phase is accepted only while recording, so a monitor that flashes at other times has
    // no effect here.
    m_driveFlashOn = m_recording && on;
    updateActiveDiskIcon();
}

void RecordAVIndicator::updateStateLabel()
{
    showImage(m_stateImage, m_stateImageName, m_recording ? kRecordOnPix : kRecordOffPix);
}

void RecordAVIndicator::updateActiveDiskIcon()
{
    // A missing medium takes precedence over the index. Otherwise index, recording and flash phase
    // decide: index 1 while recording with the flash on gives the second disk's dropped-frames
    // image. An index above 1 leaves the image as it was.
    if (!validDiskAvailable()) {
        showImage(m_diskImage, m_diskImageName, kNoRecordingDiskPix);
        return;
    }
    if (m_activeDiskIndex == 0)
        showImage(m_diskImage, m_diskImageName,
                  !m_recording ? kDisk0ReadyPix : m_driveFlashOn ? kDisk0DroppingFramesPix : kDisk0RecordingPix);
    else if (m_activeDiskIndex == 1)
        showImage(m_diskImage, m_diskImageName,
                  !m_recording ? kDisk1ReadyPix : m_driveFlashOn ? kDisk1DroppingFramesPix : kDisk1RecordingPix);
}

void RecordAVIndicator::updateRemainingTimeLabel()
{
    uint32_t seconds = 0;
    // Reads the time directly instead of waiting for a change signal, then takes the same path as
    // that signal.
    if (m_recorder && m_recorder->getTotalRecordingTimeAvailable(seconds)) {
        onTotalRecordingTimeAvailableChanged(seconds);
    } else {
        // Unreadable: no time rather than a stale one.
        m_lowTime = false;
        setRemainingTimeLabelColour();
        m_timeLabel->clear();
        m_timeLabel->setToolTip(QString());
    }
}

void RecordAVIndicator::setRemainingTimeLabelColour()
{
    // Low time is red in the off phase and grey in the on phase, so flashing alternates the two.
    // With enough time left the label is grey in both phases.
    setTextColour(m_timeLabel, m_lowTime && !m_durationFlashOn ? ColourPalette::kProgramRed : ColourPalette::kBonesGrey);
}

// ---- Stream indicator ----------------------------------------------------------------------

StreamRTMPIndicator::StreamRTMPIndicator(QWidget* parent)
    : QWidget(parent), m_stateImage(new QLabel(this)), m_bitrateLabel(statusLabel(this)), m_cacheLabel(statusLabel(this))
{
    APIMetaTypes::registerAll(); // the wrappers' signals arrive queued
    setObjectName(QStringLiteral("StreamRTMPIndicator"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(m_stateImage);
    row->addWidget(m_bitrateLabel);
    row->addWidget(m_cacheLabel);
    // Only the sign has an idle picture; bitrate and cache stay blank until their first values
    // arrive.
    updateStateLabel();
    hide();
}

StreamRTMPIndicator::~StreamRTMPIndicator() { unbind(); }

// As in the record strip, the monitor and settings connections must be cut by hand, while those
// from the wrapper end with it.
void StreamRTMPIndicator::unbind()
{
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_stream.reset();
}

void StreamRTMPIndicator::setSwitcher(IVynSwitcher* switcher)
{
    unbind();
    hide();
    if (!switcher)
        return;
    IVynSwitcherStreamRTMP* stream = nullptr;
    if (switcher->QueryInterface(IID_IVynSwitcherStreamRTMP, reinterpret_cast<LPVOID*>(&stream)) != S_OK || !stream)
        return;
    m_stream = QSharedPointer<APIStreamRTMP>::create(stream);
    stream->Release();
    APIStreamRTMP* s = m_stream.data();
    connect(s, &APIStreamRTMP::streamingStatusChanged, this, &StreamRTMPIndicator::onStreamingStatusChanged);
    connect(s, &APIStreamRTMP::encodingBitrateChanged, this, &StreamRTMPIndicator::onEncodingBitrateChanged);
    connect(s, &APIStreamRTMP::cachedUsedChanged, this, &StreamRTMPIndicator::onCachedUsedChanged);
    // Flushed after the connects, so that what it reports reaches the slots.
    s->flush();
    m_connections.push_back(connect(StreamRTMPStatusMonitor::GetInstance(), &StreamRTMPStatusMonitor::flashStreamStatus,
                                    this, &StreamRTMPIndicator::flash));
    Settings* settings = Settings::getInstance();
    setVisible(settings->getStreamDisplayStatus());
    m_connections.push_back(connect(settings, &Settings::streamDisplayStatusChanged, this, &QWidget::setVisible));
}

void StreamRTMPIndicator::onStreamingStatusChanged(VynSwitcherStreamRTMPState state, VynSwitcherStreamRTMPError)
{
    const bool wasStreaming = m_streaming;
    // Any state other than this one code counts as on air. The error argument is not used.
    m_streaming = state != VynFourCC("rtsi");
    if (wasStreaming && !m_streaming) {
        // The statistics were the stream's; an idle streamer has none.
        m_bitrateLabel->clear();
        m_cacheLabel->clear();
    }
    updateStateLabel();
}

void StreamRTMPIndicator::flash(bool on)
{
    // Stored even while off air, where the sign ignores it; a stream that starts during an on
    // phase therefore shows the white sign at once.
    m_flashOn = on;
    updateStateLabel();
}

void StreamRTMPIndicator::updateStateLabel()
{
    showImage(m_stateImage, m_stateImageName, !m_streaming ? kOffAirPix : m_flashOn ? kOnAirWhitePix : kOnAirRedPix);
}

QString StreamRTMPIndicator::bitrateText(uint32_t b)
{
    // Decimal megabits, with one decimal below 100 Mb/s and none from there on: 4500000 gives 4.5
    // and 120000000 gives 120. The L in the placeholder applies the locale's decimal sign.
    const double mbps = double(b) / 1000000.0;
    return tr("%L1 Mb/s", "Stream status indicator bitrate").arg(mbps, 0, 'f', b < 100000000u ? 1 : 0);
}

QString StreamRTMPIndicator::cacheText(double x, QColor* colour)
{
    QColor c;
    QString text;
    if (!(x >= 0.4)) { // NaN and negative values count as empty
        c = ColourPalette::kBonesGrey;
        text = tr("OK", "Stream status indicator cache level");
    } else if (x < 1.0) {
        // Orange from 0.4 up to but not including 0.8, red from 0.8. The percentage is cut, not
        // rounded: 0.795 gives 79% in orange and 0.999 gives 99% in red, so a cache that is not
        // yet full does not read 100%.
        c = x < 0.8 ? ColourPalette::kDawnOrange : ColourPalette::kCoralRed;
        text = tr("%L1%", "Stream status indicator cache level").arg(int(100.0 * x));
    } else {
        c = ColourPalette::kCoralRed;
        text = tr("FULL", "Stream status indicator cache level");
    }
    // The colour is optional; a caller that needs only the text passes null.
    if (colour)
        *colour = c;
    return text;
}

void StreamRTMPIndicator::onEncodingBitrateChanged(uint32_t b) { m_bitrateLabel->setText(bitrateText(b)); }

void StreamRTMPIndicator::onCachedUsedChanged(double x)
{
    QColor c;
    // One call yields text and colour, so the two cannot come from different cache levels.
    m_cacheLabel->setText(cacheText(x, &c));
    setTextColour(m_cacheLabel, c);
}
