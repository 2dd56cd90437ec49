/*
 * Joins a capture device, its formats and the operator's file choice to a media graph that
 * previews, meters and records. The constructor builds the graph once, and selecting a device
 * replaces its last node by a recorder or the streaming sink. Requests go to a worker, whose state
 * changes drive the disk monitor and the watch on the take. A timer looks for a lost card or file.
 * A new device, mode, format or quality stops a running capture. A take needs setCaptureEnabled
 * first, which prepares format and metadata, then startRecord, which names the file in them.
 */
#include "MediaLibController.h"

#include "CaptureDiskSpaceMonitor.h"
#include "LimitedAllocator.h"
#include "MediaLibWorker.h"
#include "PipelineStateNode.h"
#include "PlexaCallback.h"
#include "StreamingAVSinkNode.h"
#include "TakeKeeper.h"

#include "CaptureConfig.h"
#include "DeviceHandler.h"
#include "DeviceManager.h"
#include "FileWriterWav.h"
#include "MediaErrors.h"
#include "MediaLibEntry.h"
#include "MediaMetaData.h"
#include "MediaNode.h"
#include "PlxCaptureImp.h"
#include "Recorder.h"
#include "VUMeterNode.h"
#include "VideoCodecTable.h"

#include "PopupDialog.h"
#include "Settings.h"
#include "SwitcherFrameRate.h"
#include "Validators.h"
#include "VynSwitcherCodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cwchar>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One handler for the whole process, built on first use. While it is set, showPopup and
// raiseNotice give it the popup's id and show nothing themselves.
MediaLibController::PopupHandler& popupHandler()
{
    static MediaLibController::PopupHandler handler;
    return handler;
}

// The table is read from switcher to card and cannot be turned round: ntsc and ntsA both lead to
// the card's ntsc, pall and palA both to its pal.
struct ModeRow {
    uint32_t switcher;
    uint32_t card;
};

// Switcher video mode -> the card's display mode.
const ModeRow kCardModes[] = {
    {VynFourCC("10i0"), VynFourCC("Hi50")}, {VynFourCC("10i6"), VynFourCC("Hi60")},
    {VynFourCC("10i9"), VynFourCC("Hi59")}, {VynFourCC("10p0"), VynFourCC("Hp50")},
    {VynFourCC("10p3"), VynFourCC("23ps")}, {VynFourCC("10p4"), VynFourCC("24ps")},
    {VynFourCC("10p5"), VynFourCC("Hp25")}, {VynFourCC("10p7"), VynFourCC("Hp29")},
    {VynFourCC("10p9"), VynFourCC("Hp59")}, {VynFourCC("10ps"), VynFourCC("Hp60")},
    {VynFourCC("10pt"), VynFourCC("Hp30")}, {VynFourCC("4H23"), VynFourCC("4k23")},
    {VynFourCC("4H24"), VynFourCC("4k24")}, {VynFourCC("4H25"), VynFourCC("4k25")},
    {VynFourCC("4H29"), VynFourCC("4k29")}, {VynFourCC("4H50"), VynFourCC("4k50")},
    {VynFourCC("4H59"), VynFourCC("4k59")}, {VynFourCC("72p0"), VynFourCC("hp50")},
    {VynFourCC("72p6"), VynFourCC("hp60")}, {VynFourCC("72p9"), VynFourCC("hp59")},
    {VynFourCC("ntsc"), VynFourCC("ntsc")}, {VynFourCC("ntsA"), VynFourCC("ntsc")},
    {VynFourCC("pall"), VynFourCC("pal ")}, {VynFourCC("palA"), VynFourCC("pal ")},
};

// These are card codes, not switcher codes, and case matters: hp59 is in the list, Hp59 is not.
const uint32_t kModesSupportDVCPROHD[] = {VynFourCC("23ps"), VynFourCC("Hp25"), VynFourCC("Hp29"), VynFourCC("Hi50"),
                                          VynFourCC("Hi59"), VynFourCC("hp59"), VynFourCC("hp50")};

std::shared_ptr<MediaLib::DeviceManager> manager() { return MediaLib::getDeviceManager(false); }

// The stored device: a capture device of that name and, where both are known, persistent id (two
// cards of one name are told apart by it).
bool isDevice(const DeviceInfo& info, const QString& name, uint32_t persistentId)
{
    // An id of 0 counts as unknown on either side, and then the name alone decides. An excluded
    // device does not match even with the right name and id.
    return (info.features & DeviceInfo::Capture) && !(info.features & DeviceInfo::Excluded)
           && QString::fromStdString(info.name) == name
           && (!persistentId || !info.persistentId || info.persistentId == persistentId);
}

// Null stands for both a missing manager and an id the manager does not know, so callers need one
// test.
std::shared_ptr<MediaLib::DeviceHandler> handlerOf(long id)
{
    std::shared_ptr<MediaLib::DeviceManager> m = manager();
    std::shared_ptr<MediaLib::DeviceHandler> h;
    if (!m || m->getDeviceHandler(id, h) != 0)
        return nullptr;
    return h;
}

} // namespace

// The previous handler is returned so that a caller can put it back.
MediaLibController::PopupHandler MediaLibController::setPopupHandler(PopupHandler handler)
{
    PopupHandler old = popupHandler();
    popupHandler() = std::move(handler);
    return old;
}

// Without a handler the dialog is modal: the call returns once the operator has closed it. An id
// for which no dialog is created shows nothing.
void MediaLibController::showPopup(int id)
{
    if (popupHandler()) {
        popupHandler()(id);
        return;
    }
    if (PopupDialog* p = PopupDialog::createDialog(id, nullptr)) {
        p->exec();
        delete p;
    }
}

MediaLibController::MediaLibController(QObject* parent) : QObject(parent), m_switcherVideoMode(VynFourCC("10i9"))
{
    // Queued signals and invokeMethod look argument types up by name, so these are registered
    // before the first connection is made.
    qRegisterMetaType<MediaLib::MediaTime>("MediaTime");
    qRegisterMetaType<MediaLibState>("MediaLibState");
    qRegisterMetaType<DeviceInfo>("DeviceInfo");

    m_takes = new TakeKeeper(this);
    connect(m_takes, &TakeKeeper::journalFailing, this, &MediaLibController::journalFailing);
    connect(m_takes, &TakeKeeper::journalFailingCleared, this, &MediaLibController::journalFailingCleared);
    m_diskMonitor = new CaptureDiskSpaceMonitor(this);
    // Given up with Release in the destructor, not with delete.
    m_previewHook = new PlexaCallback;
    connect(m_previewHook, &PlexaCallback::frameFromPlexa, this, &MediaLibController::onFrameFromPlexa,
            Qt::QueuedConnection);

    MediaLib::initialize(BlockAlloc, BlockFree);
    setDefaultCaptureFolderAndProjectName();
    // Without a usable device layer the constructor ends here: no graph, no worker, no poll timer
    // and no stored settings. That is why so many methods test m_worker before anything else. The
    // default folder and project name are set by then.
    if (getInitStatus() != 0)
        return;

    m_captureNode = MediaLib::createPlxCapture();
    m_pipelineStateNode = MediaLib::MediaNode::create<PipelineStateNode>();
    connect(m_pipelineStateNode.get(), &PipelineStateNode::diskFull, this, &MediaLibController::onDiskFull,
            Qt::QueuedConnection);
    connect(m_pipelineStateNode.get(), &PipelineStateNode::recordFinished, this,
            &MediaLibController::onRecordFinished, Qt::QueuedConnection);
    connect(m_pipelineStateNode.get(), &PipelineStateNode::frameDropped, this, &MediaLibController::frameDropped,
            Qt::QueuedConnection);
    m_meterNode = MediaLib::MediaNode::create<MediaLib::VUMeterNode>(
        [this](const std::vector<double>& levels, int id) { vuLevelsChangedInternal(levels, id); }, true, 0);
    // Pictures and sound pass from the capture node to the state node and on to the meter. The
    // meter's own output is left open here; selectDevice attaches the recorder or the streaming
    // sink to it.
    m_captureNode->setOutputNode(m_pipelineStateNode);
    m_pipelineStateNode->setOutputNode(m_meterNode);
    // One sink for the whole run: a packet thread may hold the node the meter last passed to, and
    // a QObject must not end its life there while this thread signals it.
    m_streamSink = MediaLib::MediaNode::create<StreamingAVSinkNode>();
    connect(m_streamSink.get(), &StreamingAVSinkNode::frameFromStreaming, this,
            &MediaLibController::onFrameFromStreaming);
    connect(this, &MediaLibController::mediaLibStateChanged, m_streamSink.get(), &StreamingAVSinkNode::onStateChanged);

    m_worker = new MediaLibWorker(m_captureNode, this);
    connect(m_worker, &MediaLibWorker::stateChanged, this, &MediaLibController::onWorkerStateChanged);
    // The worker's waits can run out in other states too; a take that did not begin is the one
    // case told to the operator here.
    connect(m_worker, &MediaLibWorker::waitTimedOut, this, [this](MediaLibState state) {
        if (state == RecordStarting)
            takeNotStarted(tr("The recording did not start in time."), tr("Take not started"));
    });
    connect(m_pipelineStateNode.get(), &PipelineStateNode::recordStarted, m_worker,
            &MediaLibWorker::onMediaLibRecordStarted, Qt::QueuedConnection);
    // This connection comes after the one from recordFinished to onRecordFinished. Both are
    // queued, so they are delivered in that order, and onRecordFinished still sees the state the
    // worker had before it heard of the end. It tells a take that never started by that state, so
    // the two connections must not change places.
    connect(m_pipelineStateNode.get(), &PipelineStateNode::recordFinished, m_worker,
            &MediaLibWorker::onMediaLibRecordFinished, Qt::QueuedConnection);
    connect(m_diskMonitor, &CaptureDiskSpaceMonitor::diskSpaceOk, this, &MediaLibController::diskSpaceOk);
    connect(m_diskMonitor, &CaptureDiskSpaceMonitor::diskSpaceLow, this, &MediaLibController::diskSpaceLow);
    connect(m_diskMonitor, &CaptureDiskSpaceMonitor::diskSpaceCriticallyLow, this,
            &MediaLibController::onDiskSpaceCriticallyLow);

    if (std::shared_ptr<MediaLib::DeviceManager> m = manager()) {
        // The device layer's thread: queue to the main thread before touching anything.
        m_addedConnection = m->deviceAdded.connect([this](DeviceInfo info) {
            QMetaObject::invokeMethod(this, "onDeviceAdded", Qt::QueuedConnection, Q_ARG(DeviceInfo, info));
        });
        m_removedConnection = m->deviceRemoved.connect([this](DeviceInfo info) {
            QMetaObject::invokeMethod(this, "onDeviceRemoved", Qt::QueuedConnection, Q_ARG(DeviceInfo, info));
        });
    }
    m_pollTimer = startTimer(200, Qt::CoarseTimer);
    // Loading selects the stored device, which needs the worker and the nodes built above. It also
    // sets the capture folder, and that folder is the one then looked through for cut takes.
    loadSettings();
    m_takes->mendCutTakes(m_captureFolder);
}

MediaLibController::~MediaLibController()
{
    // The capture stops before the device is taken away and before the nodes it runs through are
    // released further down.
    if (m_worker)
        m_worker->stopCapture();
    setSelectedDevice(-1);
    // From here on the device layer's thread queues no more calls to this object.
    m_addedConnection.disconnect();
    m_removedConnection.disconnect();
    if (std::shared_ptr<MediaLib::DeviceManager> m = MediaLib::getDeviceManager(true))
        m->disableDevices();
    if (m_pollTimer)
        killTimer(m_pollTimer);
    m_takes->forgetWatchedTake();
    m_meterNode.reset();
    m_outputNode.reset();
    if (m_captureNode) {
        m_captureNode->destroyHub();
        m_captureNode.reset();
    }
    m_pipelineStateNode.reset();
    m_streamSink.reset();
    if (m_previewHook)
        m_previewHook->Release();
    freeCaptureFormats();
    // The worker was given the capture node, so it ends before the library is released. The
    // pointer is cleared since other methods take a null worker as a sign to do nothing.
    delete m_worker;
    m_worker = nullptr;
    MediaLib::release();
    m_takes->programEnds();
}

// 0 lets the constructor go on; 1 and 2 tell two kinds of failure apart. A status other than 32
// and 10 counts as usable.
int MediaLibController::getInitStatus()
{
    std::shared_ptr<MediaLib::DeviceManager> m = manager();
    if (!m)
        return 1;
    switch (m->getStatus()) {
    case 32:
        return 1;
    case 10:
        return 2;
    default:
        return 0;
    }
}

bool MediaLibController::isQuickTimeRecordingFeatureAvailable()
{
    return MediaLib::checkFeature(MediaLib::FeatureMovieRecording);
}

// An empty list gives false, just as a missing manager does. The list is cleared first, so a
// caller that ignores the result still finds no stale entries.
bool MediaLibController::getDeviceList(std::vector<DeviceInfo>& list)
{
    list.clear();
    std::shared_ptr<MediaLib::DeviceManager> m = manager();
    return m && m->getDeviceInfoList(list) && !list.empty();
}

bool MediaLibController::isDeviceAvailable(long id)
{
    std::shared_ptr<MediaLib::DeviceHandler> h = handlerOf(id);
    return h && h->getState(DeviceInfo::Capture) == DeviceInfo::Available;
}

// While a device is awaited the id is kAwaitedDevice, which no handler lookup is meant to resolve.
// On false the id is left as it was, so callers set it to -1 beforehand.
bool MediaLibController::getSelectedDevice(long& id) const
{
    if (m_awaiting) {
        id = kAwaitedDevice;
        return true;
    }
    if (!m_selected)
        return false;
    id = long(m_selected->getDeviceInfo().id);
    return true;
}

bool MediaLibController::selectedHasCaptureInput() const
{
    return m_selected && (m_selected->getDeviceInfo().features & DeviceInfo::Capture) && m_selected->getInput();
}

bool MediaLibController::getDeviceCanBeUsed(long id)
{
    std::shared_ptr<MediaLib::DeviceHandler> h = handlerOf(id);
    if (!h || (h->getDeviceInfo().features & DeviceInfo::Excluded))
        return false;
    // Back from a detach before its arrival was handled here: not yet set up for a capture.
    if (h == m_selected && m_selectedDetached)
        return false;
    // A card is usable only with a mode for the switcher's present one, so the answer can change
    // with the switcher's mode while the card itself stays the same.
    if (h->getDeviceInfo().type == DeviceInfo::PlexaCard) {
        bool found = false;
        devicePlexaMode(h, found);
        if (!found)
            return false;
    }
    // In use here means by this process, which is no obstacle for the selected device, since the
    // capture on it is our own. Another device in that state cannot be picked.
    switch (h->getState(DeviceInfo::Capture)) {
    case DeviceInfo::Available:
        return true;
    case DeviceInfo::InUseHere:
        return h == m_selected;
    default:
        return false;
    }
}

bool MediaLibController::getSelectedDeviceCanBeUsed()
{
    long id = 0;
    return getSelectedDevice(id) && getDeviceCanBeUsed(id);
}

// An attached device that is busy counts as connected too, since only NotAttached is ruled out.
// Devices that cannot capture and excluded ones do not count.
bool MediaLibController::areAnyDevicesConnected()
{
    if (!m_worker)
        return false;
    std::vector<DeviceInfo> list;
    getDeviceList(list);
    for (const DeviceInfo& d : list) {
        if (!(d.features & DeviceInfo::Capture) || (d.features & DeviceInfo::Excluded))
            continue;
        std::shared_ptr<MediaLib::DeviceHandler> h = handlerOf(long(d.id));
        if (h && h->getState(DeviceInfo::NoFeatures) != DeviceInfo::NotAttached)
            return true;
    }
    return false;
}

// Sends the whole picture at once: whether the device can be used, the worker's state and empty
// meters. The zero levels clear what the last device left on the meters.
void MediaLibController::reportSelection()
{
    long id = -1;
    emit selectedDeviceCanBeUsedChanged(getSelectedDevice(id) && getDeviceCanBeUsed(id));
    emit mediaLibStateChanged(mediaLibState());
    emit vuLevelsChanged(0, 0);
}

bool MediaLibController::setSelectedDevice(long id) { return selectDevice(id, false); }

// With keep a capture device is accepted although it has no mode for the switcher's at present;
// the stored, the awaited and the put-back device are selected that way. Without keep such a
// device is refused and the choice before it comes back. With card 3 selected, a refused pick of
// card 5 returns false and leaves card 3 selected, though a capture running on it has been
// stopped.
bool MediaLibController::selectDevice(long id, bool keep)
{
    if (!m_worker) {
        m_selected.reset();
        m_awaiting = false;
        reportSelection();
        return false;
    }
    // The awaited device is selected only as it is (restoreChoice names it).
    if (id == kAwaitedDevice)
        return m_awaiting;
    // Choosing the selected device again keeps its formats and quality. A card is handed to the
    // capture node once more, which onDeviceAdded relies on for a card that was plugged in again.
    if (m_selected && long(m_selected->getDeviceInfo().id) == id) {
        if (m_selected->getDeviceInfo().type == DeviceInfo::PlexaCard)
            m_captureNode->setDevices(m_selected, m_selected);
        return true;
    }
    // A device that cannot be selected leaves the previous one the choice, usable or not.
    long previous = -1;
    // The old choice is copied before it is cleared below, as a refused device has to give way to
    // it again.
    const bool hadPrevious = m_selected != nullptr;
    if (m_selected)
        previous = long(m_selected->getDeviceInfo().id);
    const bool wasAwaiting = m_awaiting;
    const QString awaitedName = m_awaitedName;
    const uint32_t awaitedPersistentId = m_awaitedPersistentId;
    m_awaiting = false;
    m_worker->stopCapture();
    m_selected.reset();
    m_selectedDetached = false;
    if (m_streamSink)
        m_streamSink->reset();
    // The quality range belongs to the old device's mode. With all three at zero getCaptureQuality
    // answers -1, meaning there is nothing to set.
    m_quality = m_qualityMin = m_qualityMax = 0;
    freeCaptureFormats();
    if (id < 0) {
        reportSelection();
        return true;
    }
    std::shared_ptr<MediaLib::DeviceHandler> h = handlerOf(id);
    if (h) {
        m_selected = h;
        // The two kinds of device differ in their last node. With the encoder the meter holds its
        // levels until the sink's frame tick calls drawDelayed; with a card it updates directly
        // and feeds a newly created recorder.
        if (h->getDeviceInfo().type == DeviceInfo::StreamingEncoder) {
            m_meterNode->setDirectUpdate(false);
            m_outputNode = m_streamSink;
        } else {
            m_meterNode->setDirectUpdate(true);
            m_outputNode = MediaLib::createRecorder();
        }
        m_meterNode->setOutputNode(m_outputNode);
        m_captureNode->setPreview(static_cast<IPlexaScreenPreviewCallback*>(m_previewHook));
        m_captureNode->setDevices(h, h);
        // The mode is set in either case, as this also builds the format list; keep only forgives
        // its failure. A card format missing from the present mode's list, such as DVCPRO HD,
        // stays wanted on a card, so that a later mode can bring it back. A card format wanted
        // when the encoder is chosen is replaced by the encoder's first.
        if (setCaptureVideoMode(m_switcherVideoMode) || (keep && (h->getDeviceInfo().features & DeviceInfo::Capture))) {
            // A format of another kind of device (a card's for the encoder, or the other way) is
            // no choice for this one: the one it uses is.
            if (m_captureFormatIndex >= 0 && formatIndexNamed(m_wanted.name) < 0
                && (h->getDeviceInfo().type != DeviceInfo::PlexaCard || !isCardFormatName(m_wanted.name)))
                m_wanted = {m_lastFormat.name, m_switcherVideoMode, m_captureFormatIndex};
            reportSelection();
            return true;
        }
    }
    // The nested call below finds nothing selected and nothing awaited, so it cannot nest further.
    // If the previous device is gone as well, the result is no selection.
    m_selected.reset();
    if (hadPrevious)
        selectDevice(previous, true);
    else if (wasAwaiting)
        awaitDevice(awaitedName, awaitedPersistentId, false);
    reportSelection();
    return false;
}

// Makes an absent device the choice, known by name and persistent id. takePresent looks whether it
// is already plugged in and selects it at once. selectDevice passes false when it puts a wait back
// after a failed pick, since looking again there would try the same failing device over and over.
void MediaLibController::awaitDevice(const QString& name, uint32_t persistentId, bool takePresent)
{
    if (!m_worker)
        return;
    m_worker->stopCapture();
    m_selected.reset();
    m_selectedDetached = false;
    m_quality = m_qualityMin = m_qualityMax = 0;
    freeCaptureFormats();
    m_awaiting = true;
    m_awaitedName = name;
    m_awaitedPersistentId = persistentId;
    // Put back (Cancel) after it arrived while another was chosen: it is there now.
    std::vector<DeviceInfo> list;
    if (takePresent && getDeviceList(list))
        for (const DeviceInfo& d : list)
            if (awaitedIs(d)) {
                takeAwaitedDevice(d);
                return;
            }
    reportSelection();
}

bool MediaLibController::awaitedIs(const DeviceInfo& info) const
{
    return m_awaiting && isDevice(info, m_awaitedName, m_awaitedPersistentId);
}

void MediaLibController::takeAwaitedDevice(const DeviceInfo& info)
{
    // The stored format index and quality wait in the pending fields until the device comes. If
    // selecting it fails they stay there for its next arrival.
    const int pendingFormat = m_pendingFormatIndex;
    const int pendingQuality = m_pendingQuality;
    if (!selectDevice(long(info.id), true))
        return;
    m_pendingFormatIndex = -1;
    m_pendingQuality = -1;
    // The stored format was found by its name; a device whose formats the name cannot tell (the
    // encoder's) takes the stored index.
    if (info.type != DeviceInfo::PlexaCard && pendingFormat >= 0 && pendingFormat < m_captureFormats.size()
        && pendingFormat != m_captureFormatIndex)
        setCaptureFormatIndex(pendingFormat);
    // The quality comes after the format, because using a streaming format sets the quality to
    // that mode's current bitrate.
    if (pendingQuality >= 0)
        setCaptureQuality(pendingQuality);
    reportSelection();
}

// A snapshot for restoreChoice. The format in use and the wanted one are kept apart, since they
// differ while a format stands in. The awaited name goes along because kAwaitedDevice alone does
// not say which device is meant.
MediaLibController::Choice MediaLibController::choice() const
{
    Choice c;
    getSelectedDevice(c.device);
    if (m_awaiting) {
        c.awaitedName = m_awaitedName;
        c.awaitedPersistentId = m_awaitedPersistentId;
    }
    c.format = m_lastFormat;
    c.wanted = m_wanted;
    c.quality = getCaptureQuality();
    c.folder = m_captureFolder;
    c.projectName = m_captureProjectName;
    return c;
}

// The order matters: selecting the device rebuilds the format list and resets the quality range,
// so the format follows it and the quality comes after the format. Selecting also stops a running
// capture, unless the device is the one already selected.
void MediaLibController::restoreChoice(const Choice& c)
{
    if (c.device == kAwaitedDevice)
        awaitDevice(c.awaitedName, c.awaitedPersistentId);
    else if (c.device < 0)
        setSelectedDevice(-1);
    else
        selectDevice(c.device, true);
    // The operator's format where the device offers it now, else the one used at the time.
    const QString name =
        !c.wanted.name.isEmpty() && formatIndexNamed(c.wanted.name) >= 0 ? c.wanted.name : c.format.name;
    if (!name.isEmpty()) {
        const int found = formatIndexNamed(name);
        if (found >= 0)
            useCaptureFormat(found);
        else if (m_captureFormats.isEmpty())
            m_lastFormat = c.format; // taken again once the device offers formats
    }
    // Set after the selection, which may have replaced the wanted format by one of another kind of
    // device.
    m_wanted = c.wanted;
    setCaptureQuality(c.quality);
    m_captureFolder = c.folder;
    m_captureProjectName = c.projectName;
}

// On false cardMode is left untouched. For example 10p5 gives Hp25 and true.
bool MediaLibController::cardModeFor(uint32_t switcherMode, uint32_t& cardMode)
{
    for (const ModeRow& r : kCardModes)
        if (r.switcher == switcherMode) {
            cardMode = r.card;
            return true;
        }
    return false;
}

// Looks in the modes the card itself reports for the one matching the switcher's. When there is
// none the last card mode is returned, so an assignment without a test keeps the old picture
// format, from which lastClipFormat still builds a file name. Whether the mode was really there is
// told by found alone.
MediaLib::PlexaVideoMode MediaLibController::devicePlexaMode(const std::shared_ptr<MediaLib::DeviceHandler>& handler,
                                                             bool& found)
{
    found = false;
    uint32_t code = 0;
    if (!handler || !cardModeFor(m_switcherVideoMode, code))
        return m_cardVideoMode;
    MediaLib::DeviceInput* input = handler->getInput();
    if (!input)
        return m_cardVideoMode;
    MediaLib::PlexaVideoMode::List modes;
    if (input->plexaGetVideoModes(modes) != 0)
        return m_cardVideoMode;
    for (const MediaLib::PlexaVideoMode& m : modes)
        if (m.displayMode == code) {
            found = true;
            return m;
        }
    return m_cardVideoMode;
}

bool MediaLibController::changeCaptureVideoMode(uint32_t ixorMode)
{
    // The same mode again leaves a running capture alone.
    if (ixorMode == m_switcherVideoMode)
        return true;
    // A capture running now is stopped by the change: the palette says why, naming the file of
    // a recording that was going (not one the operator had already ended).
    bool stops = false;
    bool recording = false;
    QString file;
    // Asked before the change, since setting the mode stops the worker and the take could no
    // longer be told from its state.
    runningTake(file, recording, stops);
    const bool result = setCaptureVideoMode(ixorMode);
    if (stops) {
        m_interruption = {Interruption::ModeChange, QString(), file, recording};
        emit captureStoppedByModeChange(file, recording);
    }
    return result;
}

void MediaLibController::runningTake(QString& file, bool& recording, bool& stops) const
{
    stops = recording = false;
    file.clear();
    // A capture already asked to go idle is ending for another reason, so it is not reported as
    // stopped by this one.
    if (!m_worker || m_worker->state() == Idle || m_worker->requestedState() == Idle)
        return;
    stops = true;
    const MediaLibState s = m_worker->state();
    recording = isRecordActive() || m_worker->requestedState() == Recording;
    // In Capturing with Recording requested, startRecord has already named the file and the worker
    // has still to begin it.
    if (s == RecordStarting || s == Recording || (s == Capturing && m_worker->requestedState() == Recording))
        file = recordFileName();
}

void MediaLibController::stopForLostSwitcher()
{
    bool stops = false;
    bool recording = false;
    QString file;
    runningTake(file, recording, stops);
    if (!stops)
        return;
    m_worker->stopCapture();
    // As a card lost mid-take: the take is named, a capture without one stops unsaid.
    if (recording) {
        m_interruption = {Interruption::SwitcherLost, QString(), file, true};
        emit captureStoppedBySwitcherLoss(file, true);
    }
}

// The path is put together from the take's metadata, not from the present folder and project name,
// so choosing another file does not rename the take that runs. Clip path /v and clip name
// Show-00002 with the extension mov give /v/Show-00002.mov. It is empty until a take has been
// named.
QString MediaLibController::recordFileName() const
{
    if (!m_metadata)
        return QString();
    const std::wstring folder = m_metadata->getClipPath();
    const std::wstring name = m_metadata->getClipName();
    if (name.empty())
        return QString();
    return getCorrectFileName(QString::fromStdWString(folder) + QLatin1Char('/') + QString::fromStdWString(name),
                              m_metadata);
}

bool MediaLibController::setCaptureVideoMode(uint32_t mode)
{
    if (!m_worker)
        return false;
    // The operator's format stays chosen where the new mode offers it; where it does not, the
    // first stands in and the operator's is taken again in a mode that offers it.
    const QString chosen = m_wanted.name.isEmpty() ? m_lastFormat.name : m_wanted.name;
    // Kept even when the card has no such mode, so that a card selected or plugged in later is
    // asked for the right one.
    m_switcherVideoMode = mode;
    m_worker->stopCapture();
    freeCaptureFormats();
    bool result = false;
    if (selectedHasCaptureInput()) {
        if (m_selected->getDeviceInfo().type == DeviceInfo::StreamingEncoder) {
            determineCaptureFormats();
            result = true;
        } else if (m_selected->getDeviceInfo().type == DeviceInfo::PlexaCard) {
            bool found = false;
            m_cardVideoMode = devicePlexaMode(m_selected, found);
            if (found) {
                determineCaptureFormats();
                result = true;
            }
        }
    }
    const int index = result && !chosen.isEmpty() ? formatIndexNamed(chosen) : -1;
    if (index >= 0 && index != m_captureFormatIndex)
        useCaptureFormat(index);
    long id = -1;
    emit selectedDeviceCanBeUsedChanged(getSelectedDevice(id) && getDeviceCanBeUsed(id));
    return result;
}

// Formats are found by name because their places shift with the mode: QuickTime ProRes 422 is at 4
// in a list with a DVCPRO entry and at 3 in one without.
int MediaLibController::formatIndexNamed(const QString& name) const
{
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < m_captureFormats.size(); ++i)
        if (m_captureFormats.at(i)->name == name)
            return i;
    return -1;
}

void MediaLibController::addCaptureFormat(const QString& name, uint32_t container,
                                          MediaLib::ImageFormat::Formats imageFormat, bool preferRgb,
                                          int streamingModeIndex)
{
    // The list owns its entries; freeCaptureFormats deletes them.
    m_captureFormats.append(new CaptureFormat{container, imageFormat, name, preferRgb, streamingModeIndex});
}

// Pointers taken from the list end here. An index of -1 means that no format is in use, which is
// what the saving of settings and the missing-format note test for.
void MediaLibController::freeCaptureFormats()
{
    qDeleteAll(m_captureFormats);
    m_captureFormats.clear();
    m_captureFormatIndex = -1;
}

// Appends to the list, so the caller empties it first. The first entry is put to use straight
// away; with an empty list that call does nothing. A device without an input leaves the list
// empty.
void MediaLibController::determineCaptureFormats()
{
    using IF = MediaLib::ImageFormat;
    using CF = MediaLib::ClipFormat;
    if (!selectedHasCaptureInput())
        return;
    const uint32_t type = m_selected->getDeviceInfo().type;
    if (type == DeviceInfo::PlexaCard) {
        const MediaLib::ImageFormat& picture = m_cardVideoMode.format.image;
        for (const CaptureFormat& f : cardFormats(m_cardVideoMode.displayMode, int(picture.width), int(picture.height)))
            addCaptureFormat(f.name, f.container, f.imageFormat, f.preferRgb, f.streamingModeIndex);
        useCaptureFormat(0);
    } else if (type == DeviceInfo::StreamingEncoder) {
        std::vector<MediaLib::StreamingVideoMode> modes;
        if (m_selected->getInput()->streamingGetVideoModes(modes) != 0)
            return;
        // The place in the device's mode list is kept with each format. Card formats carry -1
        // there, and later code tells the two kinds apart by the sign.
        for (size_t i = 0; i < modes.size(); ++i)
            addCaptureFormat(QString::fromStdString(modes[i].name), CF::MP4, IF::H264, false, int(i));
        useCaptureFormat(0);
    }
}

// The settings store a format by its place in this list, so a change of order would change the
// meaning of stored choices.
QList<MediaLibController::CaptureFormat> MediaLibController::cardFormats(uint32_t cardMode, int width, int height)
{
    using IF = MediaLib::ImageFormat;
    using CF = MediaLib::ClipFormat;
    QList<CaptureFormat> list;
    auto add = [&](const QString& name, uint32_t container, IF::Formats image, bool rgb) {
        list.append(CaptureFormat{container, image, name, rgb, -1});
    };
    add(tr("QuickTime Uncompressed 8-bit YUV"), CF::MOV, IF::YUV8Bit, false);
    add(tr("QuickTime Uncompressed 10-bit YUV"), CF::MOV, IF::YUV10Bit, false);
    add(tr("QuickTime Uncompressed 10-bit RGB"), CF::MOV, IF::RGB10Bit, false);
    bool hd = false;
    for (uint32_t code : kModesSupportDVCPROHD)
        hd = hd || code == cardMode;
    // The DVCPRO entry depends on the picture: 720x486 and 720x576 get DVCPRO 50, the listed
    // high-definition modes get DVCPRO HD, and other modes get neither, which moves the entries
    // after it up by one.
    if (width == 720 && height <= 576)
        add(tr("QuickTime DVCPRO 50"), CF::MOV, IF::DVCPRO, false);
    else if (hd)
        add(tr("QuickTime DVCPRO HD"), CF::MOV, IF::DVCPRO, false);
    add(tr("QuickTime ProRes 422"), CF::MOV, IF::PRORES422, false);
    add(tr("QuickTime ProRes 422 HQ"), CF::MOV, IF::PRORES422HQ, false);
    add(tr("QuickTime ProRes 422 LT"), CF::MOV, IF::PRORES422LT, false);
    add(tr("QuickTime ProRes 422 Proxy"), CF::MOV, IF::PRORES422PROXY, false);
    add(tr("QuickTime ProRes 4444"), CF::MOV, IF::PRORES4444, false);
    add(tr("DPX 10-Bit RGB"), CF::DPX, IF::R10B, true);
    return list;
}

// Finds a stored format by mode and index without asking a card, which is how its name and
// extension are known while the card is absent. On false the format argument is not changed.
bool MediaLibController::storedCardFormat(uint32_t switcherMode, int index, CaptureFormat& format)
{
    uint32_t code = 0;
    if (!cardModeFor(switcherMode, code))
        return false;
    // Without the card its picture is not known: the standard-definition codes are 720 wide.
    const bool sd = code == VynFourCC("ntsc") || code == VynFourCC("pal ");
    // cardFormats uses the size only to recognise standard definition, so 1920x1080 stands for
    // every other mode, whatever its real size.
    const int height = !sd ? 1080 : code == VynFourCC("pal ") ? 576 : 486;
    const QList<CaptureFormat> list = cardFormats(code, sd ? 720 : 1920, height);
    if (index < 0 || index >= list.size())
        return false;
    format = list.at(index);
    return true;
}

bool MediaLibController::isCardFormatName(const QString& name)
{
    // Every name a card list can hold: a standard-definition list and a high-definition one.
    for (uint32_t code : {VynFourCC("pal "), VynFourCC("Hi50")})
        for (const CaptureFormat& f : cardFormats(code, code == VynFourCC("pal ") ? 720 : 1920, 576))
            if (f.name == name)
                return true;
    return false;
}

void MediaLibController::getCaptureFormatList(QStringList& list) const
{
    list.clear();
    for (const CaptureFormat* f : m_captureFormats)
        list << f->name;
}

// The operator's choice, as opposed to useCaptureFormat, which puts a format to work without
// making it wanted. Mode and index are kept beside the name because an index means something only
// in the list of its mode. An index out of range changes nothing.
void MediaLibController::setCaptureFormatIndex(int index)
{
    if (index < 0 || index >= m_captureFormats.size())
        return;
    useCaptureFormat(index);
    m_wanted = {m_captureFormats.at(index)->name, m_switcherVideoMode, index};
}

bool MediaLibController::getMissingFormat(QString& wanted, QString& used, QString& mode) const
{
    if (!m_selected || m_selected->getDeviceInfo().type != DeviceInfo::PlexaCard || m_captureFormatIndex < 0
        || m_wanted.name.isEmpty() || m_lastFormat.name == m_wanted.name)
        return false;
    wanted = m_wanted.name;
    used = m_lastFormat.name;
    mode = VideoModeNameLookup(m_switcherVideoMode);
    return true;
}

void MediaLibController::useCaptureFormat(int index)
{
    if (index < 0 || index >= m_captureFormats.size())
        return;
    m_captureFormatIndex = index;
    // A copy, so that the name, container and picture type outlive the list when a mode change
    // frees it.
    m_lastFormat = *m_captureFormats.at(index);
    if (m_worker)
        m_worker->stopCapture();
    if (!selectedHasCaptureInput())
        return;
    const CaptureFormat* f = m_captureFormats.at(index);
    MediaLib::CaptureConfig config;
    config.rgb444 = f->preferRgb ? 1 : 0;
    m_selected->setCaptureConfig(config);
    if (f->streamingModeIndex >= 0) {
        std::vector<MediaLib::StreamingVideoMode> modes;
        // The device is asked for its modes again here, so the stored place is checked against the
        // new list before it is used.
        if (m_selected->getInput()->streamingGetVideoModes(modes) == 0 && size_t(f->streamingModeIndex) < modes.size()) {
            m_streamingVideoMode = modes[size_t(f->streamingModeIndex)];
            const std::string parameters = MediaLib::ImageFormat::createEncodingParameters(
                m_streamingVideoMode.presetId, m_streamingVideoMode.bitrate);
            unsigned current = 0, minimum = 0, maximum = 0;
            if (m_selected->getInput()->streamingGetCurrentBitrateInfoForParameters(parameters, current, minimum,
                                                                                    maximum)
                == 0) {
                // For the encoder the quality is a bitrate, and the mode reports its current value
                // and limits. setCaptureQuality and getCaptureQuality turn it into per cent of
                // that range.
                m_quality = current;
                m_qualityMin = minimum;
                m_qualityMax = maximum;
            }
        }
    }
}

// Maps per cent onto the bitrate range: with limits 2000 and 10000, 25 gives 8000 * 0.25 + 2000 =
// 4000. Values outside 0 to 100 end at the nearer limit. The capture is stopped only when the
// bitrate really changes; with no range the value stays 0 and nothing happens.
void MediaLibController::setCaptureQuality(int percentage)
{
    const float f = float(percentage) / 100.0f;
    long long value = (long long)(float(int64_t(m_qualityMax) - int64_t(m_qualityMin)) * f) + m_qualityMin;
    value = qBound<long long>(m_qualityMin, value, m_qualityMax);
    if (uint32_t(value) != m_quality) {
        m_quality = uint32_t(value);
        if (m_worker)
            m_worker->stopCapture();
    }
}

// The way back from bitrate to per cent: 4000 between 2000 and 10000 gives 2000 * 100 / 8000 = 25.
// The division cuts off the fraction. -1 says that the device has no range, which also keeps the
// divisor above zero.
int MediaLibController::getCaptureQuality() const
{
    if (int64_t(m_qualityMax) - int64_t(m_qualityMin) <= 0)
        return -1;
    return int((int64_t(m_quality) - m_qualityMin) * 100 / (int64_t(m_qualityMax) - m_qualityMin));
}

MediaLibState MediaLibController::mediaLibState() const { return m_worker ? m_worker->state() : Idle; }

void MediaLibController::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_pollTimer) {
        QObject::timerEvent(event);
        return;
    }
    watchTakeFile();
    watchTakeJournal();
    // Remembered until the arrival has been handled, even if the card is back by the next look.
    // Until then getDeviceCanBeUsed and setCaptureEnabled treat the card as not ready.
    if (m_selected && m_selected->getState(DeviceInfo::NoFeatures) == DeviceInfo::NotAttached)
        m_selectedDetached = true;
    // No selection and an excluded device both count as not attached.
    uint32_t state = DeviceInfo::NotAttached;
    if (m_selected && !(m_selected->getDeviceInfo().features & DeviceInfo::Excluded))
        state = m_selected->getState(DeviceInfo::Capture);
    // Only a change of state is acted on, so a lost card is reported once and not at every tick.
    if (state == m_lastDeviceState)
        return;
    // While the capture starts, the card stays free until the graph's thread has enabled it.
    const bool taking = state == DeviceInfo::Available && m_worker && m_worker->state() == Starting;
    if (state != DeviceInfo::InUseHere && m_worker && m_worker->state() != Idle && !taking)
        stopForLostDevice(state);
    m_lastDeviceState = state;
    long id = -1;
    emit selectedDeviceCanBeUsedChanged(getSelectedDevice(id) && getDeviceCanBeUsed(id));
}

// The file and the kind of loss are taken before the worker is stopped, as both depend on its
// state. A take that was asked for but not yet begun is reported without a file. A capture without
// a take stops without a message.
void MediaLibController::stopForLostDevice(uint32_t state)
{
    if (isRecordActive() || m_worker->requestedState() == Recording) {
        const QString reason = state == DeviceInfo::NotAttached ? tr("The capture device was disconnected.")
                                                                : tr("The capture device is not available.");
        const QString file = isRecordActive() ? recordFileName() : QString();
        m_interruption = {Interruption::DeviceLost, reason, file, true};
        emit recordingInterrupted(reason, file);
    }
    m_worker->stopCapture();
}

// Handles three cases: the awaited device is taken, the selected one that was unplugged is set up
// again, and another one is only announced. The announcement comes last, so listeners see the
// selection as it then stands.
void MediaLibController::onDeviceAdded(const DeviceInfo& info)
{
    long id = -1;
    if (awaitedIs(info)) {
        takeAwaitedDevice(info);
    } else if (getSelectedDevice(id) && id == long(info.id)) {
        // Cleared first, since getDeviceCanBeUsed answers no while it is set. Selecting the same
        // id then takes the short path that hands the card to the capture node again.
        m_selectedDetached = false;
        setSelectedDevice(id);
        // The chosen card is back: its formats for the mode it may have lost them in.
        if (m_captureFormats.isEmpty())
            setCaptureVideoMode(m_switcherVideoMode);
        emit selectedDeviceCanBeUsedChanged(getDeviceCanBeUsed(id));
    }
    emit deviceAdded(long(info.id));
}

void MediaLibController::onDeviceRemoved(const DeviceInfo& info)
{
    // The poll only sees changes between two looks: a card taken and unplugged in between would
    // look unchanged. The removal stops a capture on it, unless the poll already did.
    long id = -1;
    if (m_worker && getSelectedDevice(id) && id == long(info.id)) {
        const bool running = m_worker->state() != Idle || m_worker->requestedState() != Idle;
        // The poll has done the work when it has seen the card gone and the worker has been asked
        // to go idle; a second stop would report the loss twice.
        const bool stoppedByPoll =
            m_lastDeviceState == DeviceInfo::NotAttached && m_worker->requestedState() == Idle;
        if (running && !stoppedByPoll)
            stopForLostDevice(DeviceInfo::NotAttached);
        // Set here too, so that the next poll finds no change and does not report the removal
        // again.
        m_lastDeviceState = DeviceInfo::NotAttached;
        m_selectedDetached = true;
        emit selectedDeviceCanBeUsedChanged(getDeviceCanBeUsed(id));
    }
    emit deviceRemoved(long(info.id));
}

void MediaLibController::setDefaultCaptureFolderAndProjectName()
{
    // The home folder is the fallback when the system names no movies folder or the named one is
    // not there.
    m_captureFolder = QDir::homePath();
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!movies.isEmpty() && QFileInfo(movies).isDir())
        m_captureFolder = movies;
    m_captureProjectName = tr("Switcher Capture");
}

void MediaLibController::loadSettings()
{
    std::vector<DeviceInfo> list;
    getDeviceList(list);
    QString name, folder, project;
    uint32_t mode = 0;
    int quality = 0, format = 0;
    bool video = true, timeLine = false;
    // Only without a stored choice naming a device does the first device present become it.
    if (!Settings::getInstance()->getCaptureSettings(name, mode, quality, folder, project, format, video, timeLine)
        || name.isEmpty()) {
        if (!list.empty())
            setSelectedDevice(long(list.front().id));
        return;
    }
    QString modeName;
    // An unknown stored code leaves the mode as it is; the rest of the stored choice is still
    // used.
    if (VideoModeNameLookup(mode, modeName))
        m_switcherVideoMode = mode;
    m_captureFolder = folder;
    m_captureProjectName = project;
    m_captureVideo = video;
    m_captureTimeLine = timeLine;
    const uint32_t persistentId = Settings::getInstance()->getCaptureDevicePersistentId();
    const DeviceInfo* match = nullptr;
    for (const DeviceInfo& d : list)
        if (isDevice(d, name, persistentId)) {
            match = &d;
            break;
        }
    // The stored device stays the choice, plugged in or not, usable now or not.
    if (match && selectDevice(long(match->id), true)) {
        // The selection has built the list and the range that these two refer to, so they come
        // after it. A stored index outside the list is ignored and the format chosen by the
        // selection stays.
        setCaptureFormatIndex(format);
        setCaptureQuality(quality);
    } else {
        awaitDevice(name, persistentId);
        m_pendingFormatIndex = format;
        m_pendingQuality = quality;
    }
    // A device without formats now (absent, or without the stored mode): the stored format by
    // its place in the list of the stored mode.
    CaptureFormat stored{0, MediaLib::ImageFormat::Formats(0), QString(), false, -1};
    // With the last and the wanted format set, the file name can be shown with its extension
    // before any card offers formats, and saving writes the stored choice back unchanged.
    if (m_captureFormats.isEmpty() && storedCardFormat(m_switcherVideoMode, format, stored)) {
        m_lastFormat = stored;
        m_wanted = {stored.name, m_switcherVideoMode, format};
    }
}

// An awaited device is saved under its own name and id, so closing the program without the card
// does not lose the choice. With nothing selected or awaited the stored settings stay as they are.
void MediaLibController::saveSettings()
{
    QString name;
    uint32_t persistentId = 0;
    if (m_selected) {
        name = QString::fromStdString(m_selected->getDeviceInfo().name);
        persistentId = m_selected->getDeviceInfo().persistentId;
    } else if (m_awaiting) {
        name = m_awaitedName;
        persistentId = m_awaitedPersistentId;
    } else {
        return;
    }
    // The operator's format in the mode it was chosen in, where the format used now stands in
    // for it; without either (the card has no mode for the switcher's) the stored mode and
    // format stay.
    uint32_t mode = m_switcherVideoMode;
    int format = m_captureFormatIndex;
    if (!m_wanted.name.isEmpty() && m_wanted.index >= 0 && (format < 0 || m_lastFormat.name != m_wanted.name)) {
        mode = m_wanted.mode;
        format = m_wanted.index;
    } else if (format < 0) {
        QString n, folder, project;
        int q = 0;
        bool video = true, timeLine = false;
        // The call fills mode and format with the stored values, which is how they survive here;
        // the other results are not used.
        if (!Settings::getInstance()->getCaptureSettings(n, mode, q, folder, project, format, video, timeLine))
            format = 0;
    }
    int quality = getCaptureQuality();
    // An absent encoder has no range to read the quality from, so the stored percentage still
    // waiting for it is written back.
    if (quality < 0 && m_awaiting)
        quality = m_pendingQuality;
    Settings::getInstance()->setCaptureSettings(name, mode, quality, m_captureFolder, m_captureProjectName, format,
                                                m_captureVideo, m_captureTimeLine);
    Settings::getInstance()->setCaptureDevicePersistentId(persistentId);
}

void MediaLibController::flushStates() { reportSelection(); }

void MediaLibController::setCaptureFolder(QString folderPath) { m_captureFolder = folderPath; }

void MediaLibController::setCaptureProjectName(QString projectName) { m_captureProjectName = projectName; }

// ---- capture and recording

void MediaLibController::setCaptureEnabled(bool enabled)
{
    if (!m_worker)
        return;
    if (!enabled) {
        m_worker->stopCapture();
        return;
    }
    // Its arrival sets the device up again, which would stop a capture started before it.
    if (m_selectedDetached)
        return;
    // A new capture clears what was said about the last one.
    m_interruption = Interruption();
    if (initClipFormat(m_clipFormat)) {
        // The card's input cannot be set up for the format's pictures: said now, nothing armed.
        if (m_selected->getDeviceInfo().type == DeviceInfo::PlexaCard
            && !m_selected->getInput()->supportsFormat(m_clipFormat)) {
            const QString card = QString::fromStdString(m_selected->getDeviceInfo().name);
            takeNotStarted(tr("%1 does not deliver its pictures in a form %2 can be written from in %3; the "
                              "capture was not started. Choose another format in Capture Setup.")
                               .arg(card, m_lastFormat.name, VideoModeNameLookup(m_switcherVideoMode)),
                           tr("Cannot capture %1").arg(m_lastFormat.name));
            return;
        }
        // Each capture gets new metadata, so no file name from an earlier take is left in it.
        // startRecord does nothing until it exists.
        createMetaData(m_clipFormat, m_metadata);
        m_worker->startCapture(m_clipFormat);
    }
}

// On false the format argument is left unchanged. The encoder is asked what its preset delivers at
// the present quality, and the file is an MP4. A card's format is its video mode with the
// container and picture type of the chosen entry, and sound of two 16-bit channels at 48000
// samples a second.
bool MediaLibController::initClipFormat(MediaLib::ClipFormat& format)
{
    if (!selectedHasCaptureInput())
        return false;
    if (m_selected->getDeviceInfo().type == DeviceInfo::StreamingEncoder) {
        const std::string parameters =
            MediaLib::ImageFormat::createEncodingParameters(m_streamingVideoMode.presetId, m_quality);
        MediaLib::ClipFormat f;
        if (m_selected->getInput()->streamingGetCurrentModeForParameters(parameters, f) != 0)
            return false;
        f.container = MediaLib::ClipFormat::MP4;
        format = f;
        return true;
    }
    if (m_captureFormatIndex < 0 || m_captureFormatIndex >= m_captureFormats.size())
        return false;
    const CaptureFormat* entry = m_captureFormats.at(m_captureFormatIndex);
    format = m_cardVideoMode.format;
    format.container = entry->container;
    format.image.type = entry->imageFormat;
    format.audio.type = MediaLib::AudioFormat::pcm16bit;
    format.audio.channels = 2;
    format.audio.sampleRate = 48000;
    return true;
}

void MediaLibController::createMetaData(const MediaLib::ClipFormat& format,
                                        std::shared_ptr<MediaLib::MetaDataStore>& metadata)
{
    metadata = std::make_shared<MediaLib::MetaDataStore>();
    bool drop = false;
    if (format.frameDuration != 0) {
        // The rate is matched within 0.01, since it comes as a fraction: 30000/1001 is 29.970 and
        // counts as drop-frame, while 30 is 0.03 away and 24000/1001, at 23.976, is near none of
        // the three. A zero frame duration skips the test and so the division.
        const float r = float(format.frameDurationScale) / float(format.frameDuration);
        for (float x : {29.97f, 59.94f, 119.88f})
            drop = drop || (r - 0.01f < x && x < r + 0.01f);
    }
    metadata->setValue<bool>(L"MediaLib:isDropFrame", drop);
    metadata->setFormat(format);
    metadata->setDummyResourceId();
}

// A card format for naming files while the card offers none, made from the last card mode and the
// last format used. It fails for a streaming format and when no format has been used yet.
bool MediaLibController::lastClipFormat(MediaLib::ClipFormat& format) const
{
    if (m_lastFormat.name.isEmpty() || m_lastFormat.streamingModeIndex >= 0)
        return false;
    format = m_cardVideoMode.format;
    format.container = m_lastFormat.container;
    format.image.type = m_lastFormat.imageFormat;
    return true;
}

// An awaited device is missing by definition; a selected one is missing while it is unplugged. One
// that is plugged in but busy is not.
bool MediaLibController::getMissingDevice(QString& name) const
{
    if (m_awaiting) {
        name = m_awaitedName;
        return true;
    }
    if (!m_selected || (m_selected->getDeviceInfo().features & DeviceInfo::Excluded)
        || m_selected->getState(DeviceInfo::NoFeatures) != DeviceInfo::NotAttached)
        return false;
    name = QString::fromStdString(m_selected->getDeviceInfo().name);
    return true;
}

// True when the selected card is known and has an input but no mode for the switcher's. Other
// devices and excluded cards give false.
bool MediaLibController::getMissingCardMode(QString& card, QString& mode)
{
    if (!m_selected || m_selected->getDeviceInfo().type != DeviceInfo::PlexaCard
        || (m_selected->getDeviceInfo().features & DeviceInfo::Excluded) || !m_selected->getInput())
        return false;
    bool found = false;
    devicePlexaMode(m_selected, found);
    if (found)
        return false;
    card = QString::fromStdString(m_selected->getDeviceInfo().name);
    mode = VideoModeNameLookup(m_switcherVideoMode);
    return true;
}

// Builds metadata of its own and leaves m_metadata alone, so a file name can be asked for while a
// take runs. Null means that no format is known at all.
std::shared_ptr<MediaLib::MetaDataStore> MediaLibController::fileMetaData()
{
    MediaLib::ClipFormat format;
    if (!initClipFormat(format) && !lastClipFormat(format))
        return nullptr;
    std::shared_ptr<MediaLib::MetaDataStore> metadata;
    createMetaData(format, metadata);
    return metadata;
}

// The name as chosen, without a take number; setupFileInfoInMetaData adds the number when a take
// starts.
QString MediaLibController::getCaptureFileName()
{
    const std::shared_ptr<MediaLib::MetaDataStore> metadata = fileMetaData();
    if (!metadata)
        return QString();
    return getCorrectFileName(m_captureFolder + QLatin1Char('/') + m_captureProjectName, metadata);
}

// Without a known format mov is taken as the extension to remove.
QString MediaLibController::projectNameOf(const QString& fileName)
{
    const std::shared_ptr<MediaLib::MetaDataStore> metadata = fileMetaData();
    return withoutExtension(fileName, metadata ? QString::fromWCharArray(metadata->getExtension())
                                               : QStringLiteral("mov"));
}

// Takes one extension off, whatever its case: Show.MOV gives Show, a.mov.mov gives a.mov and
// Show.v2 stays whole. The name .mov gives an empty one, which isProjectName refuses.
QString MediaLibController::withoutExtension(const QString& name, const QString& ext)
{
    const QString suffix = QLatin1Char('.') + ext;
    if (ext.isEmpty() || !name.endsWith(suffix, Qt::CaseInsensitive))
        return name;
    return name.left(name.size() - suffix.size());
}

QString MediaLibController::getCorrectFileName(const QString& path,
                                               const std::shared_ptr<MediaLib::MetaDataStore>& metadata)
{
    // The name is kept whole, dots and all: the project name has had its extension taken off
    // once already, and one it still ends with is part of the name.
    const QString ext = metadata ? QString::fromWCharArray(metadata->getExtension()) : QString();
    // An image sequence is a folder of frame files, so for DPX the path gets no extension: /v/Show
    // stays /v/Show, where a movie becomes /v/Show.mov.
    QString full = QDir::cleanPath(path);
    if (!metadata || metadata->getVideoContainer() != MediaLib::ClipFormat::DPX)
        full += QLatin1Char('.') + ext;
    return QDir::toNativeSeparators(full);
}

// lstat does not follow links, so a link whose target is gone still counts as an entry.
bool MediaLibController::entryThere(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(QDir::cleanPath(path)).constData(), &st) == 0;
}

bool MediaLibController::journalThere(const QString& takePath) { return TakeKeeper::journalThere(takePath); }

// Finds the first free name for a take and writes it into the metadata as folder and clip name,
// from which recordFileName puts the path together again. False means no metadata or no free name.
bool MediaLibController::setupFileInfoInMetaData(std::shared_ptr<MediaLib::MetaDataStore>& metadata)
{
    if (!metadata)
        return false;
    const uint32_t container = metadata->getVideoContainer();
    const bool sequence = container == MediaLib::ClipFormat::DPX || container == MediaLib::ClipFormat::CINEON
                          || container == MediaLib::ClipFormat::TGA;
    const bool sound = m_clipFormat.audio.type != MediaLib::AudioFormat::NoAudio && m_clipFormat.audio.channels != 0;
    auto soundOf = [container](const QString& take) {
        return QFile::decodeName(QByteArray::fromStdString(
            MediaLib::FileWriterWav::wavPathFor(QFile::encodeName(QDir::cleanPath(take)).toStdString(), container)
                .string()));
    };
    // For the project Show the names tried are Show, Show-00001, Show-00002 and so on up to
    // Show-09999.
    for (int n = 0; n <= 9999; ++n) {
        const QString name = n == 0 ? m_captureProjectName
                                    : QStringLiteral("%1-%2").arg(m_captureProjectName,
                                                                               QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')));
        const QString path = QStringLiteral("%1/%2").arg(m_captureFolder, name);
        const QString full = getCorrectFileName(path, metadata);
        // Any entry takes a name, a link dangling or not among them, as a file does (a sequence's
        // take is its folder).
        const QString take = sequence ? path : full;
        if ((m_captureVideo && entryThere(take)) || (m_captureTimeLine && entryThere(path)))
            continue;
        // A journal kept beside a name (its take moved away, not mended) keeps the name taken, and
        // a sequence's sound the folder's name.
        if (m_captureVideo && (journalThere(take) || (sequence && sound && entryThere(soundOf(take)))))
            continue;
        const QFileInfo info(full);
        QString clipName = info.fileName();
        // Takes off the extension and its dot: Show.mov loses four characters and becomes Show.
        // DPX names had none added.
        if (metadata->getVideoContainer() != MediaLib::ClipFormat::DPX)
            clipName.chop(int(std::wcslen(metadata->getExtension())) + 1);
        metadata->setValue<std::wstring>(L"MediaLib:clipPath", info.path().toStdWString());
        metadata->setValue<std::wstring>(L"MediaLib:clipName", clipName.toStdWString());
        return true;
    }
    return false;
}

// A slash would lead out of the chosen folder, and the two dot names are folders themselves.
bool MediaLibController::isProjectName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
           && name != QLatin1String("..");
}

bool MediaLibController::areCaptureFolderAndProjectNameValid()
{
    QString brief;
    return captureFileProblem(brief).isEmpty();
}

// An empty result means that a take can be written; otherwise it is the full reason and brief the
// short form for the strip. The tests run from the name to the folder to a trial file, so the
// first cause found is the one named.
QString MediaLibController::captureFileProblem(QString& brief)
{
    // The strip has room for the folder's own name; the reason names the whole path.
    const QString folder = QDir::toNativeSeparators(m_captureFolder);
    const QString folderName = QFileInfo(QDir::cleanPath(m_captureFolder)).fileName();
    if (!isProjectName(m_captureProjectName)) {
        brief = tr("Not started: the file has no name");
        return tr("The capture file has no name; the take was not started. Choose a file in Capture Setup.");
    }
    // A name stored before it was checked (an older settings file).
    const QString unusable = projectNameProblem(m_captureFolder, m_captureProjectName);
    if (!unusable.isEmpty()) {
        brief = tr("Not started: the file name cannot be used");
        return tr("%1 The take was not started. Choose another name in Capture Setup.").arg(unusable);
    }
    const QString p = QFileInfo(m_captureFolder + QLatin1Char('/') + m_captureProjectName).filePath();
    // The trial below needs a name that is not there yet, so an existing entry ends the test here.
    if (QFileInfo::exists(p))
        return QString();
    if (!QFileInfo(m_captureFolder).isDir()) {
        brief = tr("Not started: %1 is not there").arg(folderName);
        return tr("The folder %1 is not there; the take was not started.").arg(folder);
    }
    // O_EXCL makes the call fail if the name appears in the meantime, so the unlink removes only
    // the empty file created here.
    const int fd = ::open(QFile::encodeName(p).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(QFile::encodeName(p).constData());
        return QString();
    }
    // Copied at once, because the calls that follow may change errno.
    const int e = errno;
    const QString why = QString::fromLocal8Bit(std::strerror(e));
    if (e == EACCES || e == EPERM || e == EROFS) {
        brief = tr("Not started: %1 cannot be written").arg(folderName);
        return tr("The folder %1 cannot be written (%2); the take was not started.").arg(folder, why);
    }
    brief = tr("Not started: cannot create %1").arg(QFileInfo(p).fileName());
    return tr("%1 cannot be created (%2); the take was not started.").arg(QDir::toNativeSeparators(p), why);
}

// True means refused, and the operator has been told by then: by a signal with the short form, and
// by a notice with the whole reason.
bool MediaLibController::refuseUnwritableCaptureFile()
{
    QString brief;
    const QString reason = captureFileProblem(brief);
    if (reason.isEmpty())
        return false;
    takeNotStarted(reason, brief);
    raiseNotice(PopupDialog::CannotWriteCaptureFile, tr("Capture not started"), reason);
    return true;
}

// Unlike showPopup this opens no modal dialog: without a handler the text goes out as a signal and
// the call returns at once.
void MediaLibController::raiseNotice(int id, const QString& title, const QString& text)
{
    if (popupHandler()) {
        popupHandler()(id);
        return;
    }
    emit noticeRaised(title, text);
}

QString MediaLibController::projectNameProblem(const QString& folder, const QString& name)
{
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return tr("A file name cannot hold control characters: %1.").arg(quotedWithControlsNamed(name));
    // The longest name a take of the project writes: a later take's number, then the extension,
    // or in an image sequence the frame number and the extension of its frame files.
    const std::shared_ptr<MediaLib::MetaDataStore> metadata = fileMetaData();
    const QString ext = metadata ? QString::fromWCharArray(metadata->getExtension()) : QStringLiteral("mov");
    QString tail = QStringLiteral("-00001");
    if (metadata && metadata->getVideoContainer() == MediaLib::ClipFormat::DPX)
        tail += QLatin1Char('.') + QString(int(metadata->getSequenceDigits()), QLatin1Char('0'));
    tail += QLatin1Char('.') + ext;
    // pathconf gives -1 for a folder that is not there; 255 is assumed then.
    long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = 255;
    // Counted in bytes of the encoded name, not in characters, as the file system does. With the
    // tail -00001.mov, which is 10 bytes, and a limit of 255, up to 245 bytes are left for the
    // name; in UTF-8 a letter with an umlaut takes two of them.
    const int bytes = QFile::encodeName(name + tail).size();
    if (bytes <= limit)
        return QString();
    return tr("The name is too long: with a later take's number and the extension (%1) its file name "
              "would be %2 bytes, and the folder holds names of up to %3 bytes.")
        .arg(tail)
        .arg(bytes)
        .arg(limit);
}

bool MediaLibController::hasSpaceToStartRecord()
{
    // The monitor judges by folder and format, so it gets both before it is asked. The format is
    // the one prepared by setCaptureEnabled.
    m_diskMonitor->setCaptureFolder(m_captureFolder);
    m_diskMonitor->setClipFormat(m_clipFormat);
    if (m_diskMonitor->hasSpaceToStartRecord())
        return true;
    const QString reason =
        tr("The disk of %1 has room for less than 30 seconds of recording; the take was not started.")
            .arg(QDir::toNativeSeparators(m_captureFolder));
    takeNotStarted(reason, tr("Not started: disk almost full"));
    raiseNotice(PopupDialog::CaptureAborting, tr("Capture not started"), reason);
    return false;
}

void MediaLibController::startRecord()
{
    // The metadata comes from setCaptureEnabled, so without a capture prepared there the call does
    // nothing.
    if (!m_worker || !m_selected || !m_metadata)
        return;
    m_interruption = Interruption();
    m_takes->forgetLostTake();
    m_takes->forgetWatchedTake();
    QString brief;
    // Tested before a file name is picked, so a format that cannot be written takes no name.
    const QString unwritable = unwritableFormatReason(brief);
    if (!unwritable.isEmpty()) {
        takeNotStarted(unwritable, brief);
        return;
    }
    if (!setupFileInfoInMetaData(m_metadata)) {
        // Every numbered name is taken.
        raiseNotice(PopupDialog::CannotWriteCaptureFile, tr("Capture not started"),
                    tr("Every numbered file name of %1 is taken; the take was not started.")
                        .arg(QDir::toNativeSeparators(QDir(m_captureFolder).filePath(m_captureProjectName))));
        return;
    }
    m_diskMonitor->setCaptureFolder(m_captureFolder);
    m_diskMonitor->setClipFormat(m_clipFormat);
    // The take keeper learns the file and folder before the worker is asked to record.
    m_takes->takeStarts(recordFileName(), QString::fromStdWString(m_metadata->getClipPath()));
    m_worker->startRecord(m_selected, m_metadata);
    m_frameCounter = 0;
    m_takeFinished = false;
}

void MediaLibController::stopRecord()
{
    if (isRecordActive())
        m_worker->stopRecord();
}

// Covers the whole span from the request being carried out until the writer is done, so starting
// and stopping count as active too.
bool MediaLibController::isRecordActive() const
{
    if (!m_worker)
        return false;
    const MediaLibState s = m_worker->state();
    return s == RecordStarting || s == Recording || s == RecordStopping;
}

void MediaLibController::onWorkerStateChanged(MediaLibState state)
{
    // Disk space is watched in Recording alone; each other state switches the monitor off.
    m_diskMonitor->setEnabled(state == Recording);
    if (state == Recording) {
        emit noticeGone(); // a take records: what stopped or refused the last one is gone
        firstLookAtTakeFile();
    } else if (state != RecordStarting && state != RecordStopping) {
        // A stop that ended without the recorder's word: what lies there now is said.
        if (m_takes->lostPending())
            finishLostTake(MediaLib::Errors::FileNotFinished);
        m_takes->forgetWatchedTake();
    }
    emit mediaLibStateChanged(state);
}

void MediaLibController::onDiskSpaceCriticallyLow()
{
    const QString reason = tr("The disk has room for less than 30 seconds more, which stopped the recording.");
    stopForFullDisk(reason);
    raiseNotice(PopupDialog::CaptureAborting, tr("Capture stopped"), reason);
}

void MediaLibController::onDiskFull() { stopForFullDisk(fullDiskReason()); }

QString MediaLibController::fullDiskReason() { return tr("The disk is full, which stopped the recording."); }

// The interruption is set before the signal goes out, so a slot that reads it finds the new one.
// Its kind also keeps onRecordFinished from naming the full disk a second time.
void MediaLibController::nameFullDisk(const QString& reason)
{
    const QString file = recordFileName();
    m_interruption = {Interruption::DiskFull, reason, file, true, false, QString()};
    emit recordingStoppedByDiskFull(reason, file);
}

void MediaLibController::stopForFullDisk(const QString& reason)
{
    // Acts once per take: after the stop below, or one by the operator, Recording is no longer
    // requested and a further report does nothing.
    if (!m_worker || m_worker->state() != Recording || m_worker->requestedState() != Recording)
        return;
    // A folder gone is reported by the writers as a disk without room.
    if (watchTakeFile())
        return;
    m_worker->stopRecord();
    nameFullDisk(reason);
}

// Stores the reason as the latest interruption and sends it out. No file is named, since none was
// written.
void MediaLibController::takeNotStarted(const QString& reason, const QString& brief)
{
    m_interruption = {Interruption::NotStarted, reason, QString(), true, false, brief};
    emit recordingNotStarted(reason, brief);
}

// An empty result means the format can be written. DVCPRO alone is tested, as its codes are bound
// to a picture size and rate; the other formats pass at once.
QString MediaLibController::unwritableFormatReason(QString& brief) const
{
    const MediaLib::ClipFormat& f = m_clipFormat;
    if (f.image.type != MediaLib::ImageFormat::DVCPRO)
        return QString();
    // DV codes one raster per code, at one rate.
    const uint32_t code = MediaLib::QTCodecFCCForClipFormat(f);
    const Vyn::VideoCodec::CodecEntry* entry = code ? Vyn::VideoCodec::FindCodec(code) : nullptr;
    // A zero frame duration gives rate 0 and no division. A codec entry without a rate of its own
    // accepts any; otherwise the two must agree within 0.01, so 29.97 does not pass for 30.
    const double rate = f.frameDuration ? double(f.frameDurationScale) / double(f.frameDuration) : 0.0;
    if (entry && Vyn::VideoCodec::HasEncoder(code)
        && (!entry->rateNum || std::fabs(rate - double(entry->rateNum) / entry->rateDen) < 0.01))
        return QString();
    QString name = m_lastFormat.name;
    // The strip is short of room, so QuickTime DVCPRO HD is called DVCPRO HD there; the full
    // reason keeps the whole name.
    const QString container = QStringLiteral("QuickTime ");
    const QString shortName = name.startsWith(container) ? name.mid(container.size()) : name;
    const QString size = QStringLiteral("%1x%2").arg(f.image.width).arg(f.image.height);
    brief = tr("Cannot write %1 from %2").arg(shortName, size);
    return tr("%1 cannot be written from the card's %2 pictures at %3 frames a second; the take was not started. "
              "Choose another format in Capture Setup.")
        .arg(name, size, QString::number(rate, 'g', 4));
}

// Called by the timer and before a full disk is reported. True means the take's file has left its
// place and the stop has been asked for. Recording is then no longer requested, so later calls
// return false and the loss is handled once.
bool MediaLibController::watchTakeFile()
{
    if (!m_worker || !m_metadata || m_worker->state() != Recording || m_worker->requestedState() != Recording)
        return false;
    const QString file = recordFileName();
    if (!m_takes->takeFileLeft(file, QString::fromStdWString(m_metadata->getClipPath())))
        return false;
    // The writer holds the file: a take moved on its volume is finished where it went. It is said
    // once the writer is done, from what lies there then.
    m_interruption = {Interruption::FileLost, QString(), file, true, m_takes->lostFolderGone(), QString()};
    m_worker->stopRecord();
    return true;
}

// Replaces the interruption without a reason that watchTakeFile left by what became of the file:
// moved and finished elsewhere, not finished, or lost. Each outcome has its own signal, sent after
// the interruption is set. It runs when the recorder reports the end, or when the worker leaves
// the recording states without such a report.
void MediaLibController::finishLostTake(int error)
{
    const TakeKeeper::LostTakeEnd end =
        m_takes->finishLostTake(error, m_metadata ? m_metadata->getVideoContainer() : 0);
    switch (end.kind) {
    case TakeKeeper::LostTakeEnd::Moved:
        m_interruption = {Interruption::FileLost, end.reason, end.file, true, end.ofFolder, QString(), true};
        emit recordingFileMoved(end.reason, end.file, end.ofFolder);
        break;
    case TakeKeeper::LostTakeEnd::NotFinished:
        m_interruption = {Interruption::DiskFull, end.reason, end.file, true, false, QString()};
        m_interruption.unfinished = true;
        emit recordingNotFinished(end.reason, end.file);
        break;
    case TakeKeeper::LostTakeEnd::Lost:
        m_interruption = {Interruption::FileLost, end.reason, end.file, true, end.ofFolder, QString()};
        emit recordingFileLost(end.reason, end.file, end.ofFolder);
        break;
    }
}

// m_takeFinished is tested as well, because the worker can still be in Recording after the take
// has ended by itself.
void MediaLibController::watchTakeJournal()
{
    if (isRecordActive() && !m_takeFinished)
        m_takes->watchTakeJournal(recordFileName());
}

void MediaLibController::firstLookAtTakeFile()
{
    if (m_metadata)
        m_takes->firstLookAtTakeFile(recordFileName(), QString::fromStdWString(m_metadata->getClipPath()));
}

void MediaLibController::displayCaptureStoppedPopup() { showPopup(PopupDialog::CaptureAborting); }

// A format without a frame duration gets no time code format, which avoids the division by zero.
// With scale 30000 and duration 1001 the rate is 29.97, and drop decides which way of counting is
// used.
QString MediaLibController::timeCodeTextFor(const MediaLib::ClipFormat& format, bool drop, uint32_t frames)
{
    const Vyn::Util::TimeCodeFormat tcf =
        format.frameDuration == 0
            ? Vyn::Util::tcfNone
            : Vyn::Util::tcfFromFps(double(format.frameDurationScale) / double(format.frameDuration), drop);
    return QString::fromStdString(Vyn::Util::CTimeCode::FromFrame(tcf, frames, Vyn::Util::tcfNone).ToString(false));
}

QString MediaLibController::timeCodeText() const
{
    const bool drop = m_metadata && m_metadata->getIsDropFrame();
    return timeCodeTextFor(m_clipFormat, drop, m_frameCounter);
}

// Frames count only while the take records. Preview frames before it and those after its end leave
// the counter alone.
void MediaLibController::countFrame()
{
    if (m_worker && m_worker->state() == Recording && !m_takeFinished)
        ++m_frameCounter;
}

// The card's own time code is shown when it sends one. The frames are counted all the same, so the
// counter is right if a later frame comes without one.
void MediaLibController::onFrameFromPlexa(QString timecode)
{
    countFrame();
    emit timeCodeChanged(timecode.isEmpty() ? timeCodeText() : timecode);
}

void MediaLibController::onFrameFromStreaming(MediaLib::MediaTime mediaTime)
{
    // A tick the sink queued before a card was chosen.
    if (m_outputNode != m_streamSink)
        return;
    // The counterpart of setDirectUpdate(false): the meter draws the levels held for this media
    // time.
    if (m_meterNode)
        m_meterNode->drawDelayed(mediaTime);
    countFrame();
    emit timeCodeChanged(timeCodeText());
}

// Sorts out how a take ended, the first match deciding: never started, file lost, not finished,
// disk full. Other ends, a normal one among them, raise no message here. Afterwards the take
// keeper is told whether the take is whole, and the counter and time code are set back.
void MediaLibController::onRecordFinished(int error)
{
    // Ended before it started (the worker hears of it after this): the writers did not open.
    const bool started = !(m_worker && m_worker->state() == RecordStarting);
    if (!started) {
        const QString file = recordFileName();
        const QString name = QFileInfo(file).fileName();
        const QString folder = QDir::toNativeSeparators(QFileInfo(file).path());
        // The writers do not tell a file they could not make from one they could not describe.
        if (!file.isEmpty() && !QFileInfo(QFileInfo(file).path()).isDir())
            error = MediaLib::Errors::CannotOpen;
        // The capture as such is not stopped here; each case only words the reason, with the
        // file's name for the strip and its path for the full text.
        switch (error) {
        case MediaLib::Errors::DiskFull:
            takeNotStarted(tr("The disk of %1 has no room for a recording; the take was not started.").arg(folder),
                           tr("Not started: disk full"));
            break;
        case MediaLib::Errors::CannotOpen:
        case MediaLib::Errors::FileWriteFailed:
            takeNotStarted(tr("%1 could not be opened for writing; the take was not started.")
                               .arg(QDir::toNativeSeparators(file)),
                           tr("Not started: cannot open %1").arg(name));
            break;
        default:
            takeNotStarted(tr("%1 could not be written in %2 (error %3); the take was not started.")
                               .arg(QDir::toNativeSeparators(file), m_lastFormat.name, QString::number(error)),
                           tr("Not started: cannot write %1").arg(name));
            break;
        }
    } else if (m_takes->lostPending()) {
        finishLostTake(error);
    } else if (error == MediaLib::Errors::FileNotFinished && m_interruption.kind != Interruption::FileLost) {
        // Not said saved: the file holds only what its last header on disk describes.
        const QString file = recordFileName();
        // When a full disk caused the stop, its reason is put in front, so the operator reads
        // first why the recording stopped and then what became of the file.
        const QString stop = m_interruption.kind == Interruption::DiskFull ? m_interruption.reason + QLatin1Char(' ')
                                                                           : QString();
        // A sequence is not finished only when it was changed under its writer.
        const uint32_t container = m_metadata ? m_metadata->getVideoContainer() : 0;
        const bool sequence = container == MediaLib::ClipFormat::DPX || container == MediaLib::ClipFormat::CINEON
                              || container == MediaLib::ClipFormat::TGA;
        const QString reason =
            sequence ? tr("%1%2 was changed while it was written and is not finished: its frame files or its sound "
                          "may not all be the take's.")
                           .arg(stop, QDir::toNativeSeparators(file))
                     : tr("%1%2 could not be finished: it holds only what its last header describes, and "
                          "may not play.")
                           .arg(stop, QDir::toNativeSeparators(file))
                           + (m_takes->journalFails() ? QLatin1Char(' ') + tr("It has no journal and cannot be mended.")
                                                      : QString());
        m_interruption = {Interruption::DiskFull, reason, file, true, false, QString()};
        m_interruption.unfinished = true;
        emit recordingNotFinished(reason, file);
    } else if (error == MediaLib::Errors::DiskFull && m_interruption.kind != Interruption::DiskFull
               && m_interruption.kind != Interruption::FileLost && m_worker
               && (m_worker->state() == Recording || m_worker->state() == RecordStopping)) {
        // Ended by the capture node before the disk-full report reached us.
        nameFullDisk(fullDiskReason());
    }
    // A take whose journal stays is looked at again by every start until the journal goes.
    const bool unfinished = error != MediaLib::Errors::NoError && error != MediaLib::Errors::NothingRecorded;
    // A take counts as not whole when the recorder gave an error other than NothingRecorded, when
    // it was found unfinished, or when its file was lost and not merely moved. One that never
    // started is not recorded at all.
    if (started)
        m_takes->keepTakeOnRecord(recordFileName(), unfinished || m_interruption.unfinished
                                                        || (m_interruption.kind == Interruption::FileLost
                                                            && !m_interruption.moved));
    m_takes->forgetTakeInProgress();
    // A take that ended by itself leaves the worker in Recording until it hears of the end, or
    // until the stop the disk-full report asks for.
    m_takeFinished = true;
    // Back to zero before the time code is sent, so the display shows the start and not the length
    // of the ended take.
    m_frameCounter = 0;
    emit timeCodeChanged(timeCodeText());
}

void MediaLibController::vuLevelsChangedInternal(const std::vector<double>& levels, int)
{
    // No levels clear both meters. A single level goes to the first meter and the second shows
    // zero; levels past the second are not used.
    if (levels.empty()) {
        emit vuLevelsChanged(0, 0);
        return;
    }
    emit vuLevelsChanged(levels[0], levels.size() > 1 ? levels[1] : 0.0);
}
