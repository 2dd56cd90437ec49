// The control program's bridge to the media library for recording the programme output to local
// movie files through a capture card (kind 1) or the switcher's streaming encoder (kind 2). One
// exists for the whole run, made by the main window. It owns the capture graph (capture node ->
// pipeline state node -> level meter -> recorder or streaming sink), the worker, the disk-space
// monitor and the screen-preview hook; it keeps the device selection, the capture formats of the
// selected device, quality, folder and project name, and stores them in the settings. Main thread;
// device arrival and removal come on the device layer's thread and are queued here first.
//
// The operator's choice holds through start-up and card events: a stored card that is not plugged
// in at start-up stays the choice (awaited, shown as not connected) with its format, folder, name
// and quality, and is taken when it arrives; a format the switcher's mode does not offer stays the
// operator's (a stand-in captures meanwhile) and is taken again in a mode that offers it.
//
// What is kept of a take until it is whole or mended (the take being written, the takes on
// record, the watch of its file and folder, the mend at the start and its notes) is its
// TakeKeeper's; the controller says what the keeper finds.
#pragma once

#include "MediaLibState.h"
#include "TakeKeeper.h"

#include "DeviceInfo.h"
#include "MediaFormats.h"
#include "MediaTime.h"
#include "PlexaVideoMode.h"
#include "StreamingVideoMode.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <boost/signals2/connection.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace MediaLib {
class DeviceHandler;
class MediaNode;
class MetaDataStore;
class VUMeterNode;
} // namespace MediaLib

class CaptureDiskSpaceMonitor;
class MediaLibWorker;
class PipelineStateNode;
class PlexaCallback;
class StreamingAVSinkNode;
class QTimerEvent;

Q_DECLARE_METATYPE(DeviceInfo)

class MediaLibController : public QObject {
    Q_OBJECT
public:
    struct CaptureFormat {
        uint32_t container;
        MediaLib::ImageFormat::Formats imageFormat;
        QString name;
        bool preferRgb;
        int streamingModeIndex;
    };
    // The id getSelectedDevice gives while the chosen device is one not plugged in since start-up:
    // it has no handler until it arrives.
    static constexpr long kAwaitedDevice = -2;
    // A format the operator chose, with its place in the list of the switcher mode it was chosen in.
    struct WantedFormat {
        QString name; // empty while nothing was chosen
        uint32_t mode = 0;
        int index = -1;
    };
    // Why the last capture stopped on its own, kept until the next capture is asked for, so that a
    // palette made later (the switcher back) says it too.
    // A take that did not start (NotStarted) is kept the same way.
    struct Interruption {
        enum Kind { None, DeviceLost, ModeChange, SwitcherLost, DiskFull, FileLost, NotStarted } kind = None;
        QString reason; // DeviceLost, DiskFull, FileLost, NotStarted: the sentence of the signal
        QString file;   // the stopped take's file, empty when it had none
        bool recording = false;
        bool folderGone = false; // FileLost: the take's folder went, not only its file
        QString brief;  // NotStarted: the short form of the reason
        bool moved = false; // FileLost: the file is whole elsewhere; `file` is where it now is
        bool unfinished = false; // DiskFull: the take's file could not be finished
    };
    // A take that the program's end left unfinished, as the start found it.
    using CutTake = TakeKeeper::CutTake;
    // What the operator chose, to be put back as a whole (the setup dialog's Cancel).
    struct Choice {
        long device = -1; // none selected
        QString awaitedName; // the awaited device, with kAwaitedDevice
        uint32_t awaitedPersistentId = 0;
        CaptureFormat format{0, MediaLib::ImageFormat::Formats(0), QString(), false, -1};
        WantedFormat wanted;
        int quality = -1;
        QString folder;
        QString projectName;
    };

    // Shows a popup of the catalogue (1 cannot write, 5 aborting, 16 movie framework) modally;
    // what the controller says on its own goes through raiseNotice instead. Tests replace both;
    // null restores the dialog and the notice.
    using PopupHandler = std::function<void(int id)>;
    static PopupHandler setPopupHandler(PopupHandler handler);
    static void showPopup(int id);

    explicit MediaLibController(QObject* parent);
    ~MediaLibController() override;

    static int getInitStatus();
    static bool isQuickTimeRecordingFeatureAvailable();
    static bool getDeviceList(std::vector<DeviceInfo>& list);
    static bool isDeviceAvailable(long id);

    bool getSelectedDevice(long& id) const;
    bool areAnyDevicesConnected();
    bool getSelectedDeviceCanBeUsed();
    bool getDeviceCanBeUsed(long id);
    bool setSelectedDevice(long id);
    Choice choice() const;
    // Selects the chosen device again, also one that cannot be used now (unplugged, awaited, or
    // without a mode for the switcher's), which then stays the choice until it can; the format is
    // found again by name where the device offers it.
    void restoreChoice(const Choice& choice);

    int getCaptureFormatIndex() const { return m_captureFormatIndex; }
    void getCaptureFormatList(QStringList& list) const;
    // The operator's format by name: the one chosen now, or the last one chosen while the
    // selected device offers none (its card has no mode for the switcher's).
    QString getCaptureFormatName() const { return m_lastFormat.name; }
    // True, with the selected card's name and the switcher's mode name, when the card has no
    // mode for the switcher's video mode.
    bool getMissingCardMode(QString& card, QString& mode);
    // True, with its name, when the selected device is not connected (unplugged, or awaited).
    bool getMissingDevice(QString& name) const;
    // True, with both names and the switcher's mode name, when the operator's format is not offered
    // in the switcher's mode and `used` stands in for it.
    bool getMissingFormat(QString& wanted, QString& used, QString& mode) const;
    QString getCaptureFolder() const { return m_captureFolder; }
    QString getCaptureProjectName() const { return m_captureProjectName; }
    int getCaptureQuality() const;
    bool getCaptureVideo() const { return m_captureVideo; }
    bool getCaptureTimeLine() const { return m_captureTimeLine; }
    void setCaptureVideo(bool value) { m_captureVideo = value; }
    void setCaptureTimeLine(bool value) { m_captureTimeLine = value; }
    MediaLibState mediaLibState() const;
    // Nothing while a take stopped by its file's loss is still being finished.
    Interruption lastInterruption() const { return m_takes->lostPending() ? Interruption() : m_interruption; }
    // The takes the start mended or could not mend, in name order.
    QList<CutTake> cutTakes() const { return m_takes->cutTakes(); }

    void flushStates();
    void saveSettings();

    // Capture and recording.
    bool isRecordActive() const;
    bool hasSpaceToStartRecord();
    bool areCaptureFolderAndProjectNameValid();
    // Why the take's file cannot be made in the capture folder (with a short form for the strip),
    // empty when it can.
    QString captureFileProblem(QString& brief);
    // A take whose file cannot be made is said not started, before the popup; false when it can.
    bool refuseUnwritableCaptureFile();
    // Why a project name cannot name a take's files in that folder, empty when it can: control
    // characters (named), or a name that with a later take's number and the extension would pass
    // the file system's limit for a name.
    QString projectNameProblem(const QString& folder, const QString& name);
    QString getCaptureFileName();
    // The project name of a file name the operator gave: every character kept, only the
    // extension of the files the format in use writes (".mov" without a format) taken off.
    QString projectNameOf(const QString& fileName);
    // A project name names a file in the folder: not empty, no folder of its own, not "." or "..".
    static bool isProjectName(const QString& name);
    void getClipFormat(MediaLib::ClipFormat& format) const { format = m_clipFormat; }
    void displayCaptureStoppedPopup();
    QString timeCodeText() const;
    uint32_t frameCounter() const { return m_frameCounter; }
    uint32_t switcherVideoMode() const { return m_switcherVideoMode; }
    const MediaLib::PlexaVideoMode& cardVideoMode() const { return m_cardVideoMode; }

    // The card mode code of a switcher mode; false for modes the table does not hold.
    static bool cardModeFor(uint32_t switcherMode, uint32_t& cardMode);
    // The completed path of a target: folder/project name, dots kept, the extension unless the
    // container is DPX (added also to a name that ends with it: "x.mov" is written "x.mov.mov").
    static QString getCorrectFileName(const QString& path, const std::shared_ptr<MediaLib::MetaDataStore>& metadata);
    // A take's journal (or another file, not a folder, under its name) lies beside takePath.
    static bool journalThere(const QString& takePath);
    // Any entry has the name: a file, a folder, a link (dangling or not), another user's file.
    static bool entryThere(const QString& path);
    static void createMetaData(const MediaLib::ClipFormat& format, std::shared_ptr<MediaLib::MetaDataStore>& metadata);
    static QString timeCodeTextFor(const MediaLib::ClipFormat& format, bool drop, uint32_t frames);
    bool setupFileInfoInMetaData(std::shared_ptr<MediaLib::MetaDataStore>& metadata);

    CaptureDiskSpaceMonitor* diskSpaceMonitor() const { return m_diskMonitor; }
    MediaLibWorker* worker() const { return m_worker; }
    std::shared_ptr<MediaLib::MetaDataStore> metadata() const { return m_metadata; }

signals:
    void deviceAdded(long id);
    void deviceRemoved(long id);
    void selectedDeviceCanBeUsedChanged(bool canBeUsed);
    void mediaLibStateChanged(MediaLibState state);
    void vuLevelsChanged(double left, double right);
    void timeCodeChanged(QString timeCode);
    void frameDropped();
    void diskSpaceOk();
    void diskSpaceLow();
    void diskSpaceCriticallyLow();
    // A removal or a lost signal stopped a running recording; `file` is the recording's file,
    // empty when it had none yet.
    void recordingInterrupted(QString reason, QString file);
    // A change of the switcher's video mode stopped the running capture; `recording` when a take
    // was going, `file` the take's file (empty when it had none yet).
    void captureStoppedByModeChange(QString file, bool recording);
    // The program stopped the running capture because its switcher went away; as above.
    void captureStoppedBySwitcherLoss(QString file, bool recording);
    // The disk filled (or came under the space kept for 30 s) during a take, which was stopped;
    // `file` is the take's file.
    void recordingStoppedByDiskFull(QString reason, QString file);
    // The take's file could not be finished (its final header did not reach the disk, or it was
    // moved and changed where it went); `file` is where it lies, `reason` says what the next start
    // does where that is known.
    void recordingNotFinished(QString reason, QString file);
    // The take's file, or the folder it was written in, went away while it was written (deleted,
    // replaced, moved to another drive, its drive unmounted): the take was stopped and `file` is
    // not where it was; `reason` says what the next start does.
    void recordingFileLost(QString reason, QString file, bool folderGone);
    // As above, but the file was moved on its volume (with its folder or alone) and was finished
    // there: it plays whole at `file`. One moved but not finished there is recordingNotFinished.
    void recordingFileMoved(QString reason, QString file, bool folderMoved);
    // A take asked for did not start; `brief` says why in a few words.
    void recordingNotStarted(QString reason, QString brief);
    // The running take's journal cannot be made or written (`reason` says why, naming `file`): the
    // take goes on, but a program's end would lose it. Cleared once the journal takes a write
    // again, or the take ends. Not signalled where another entry holds the journal's name: the
    // take goes on without one, said only if it then cannot be finished.
    void journalFailing(QString reason, QString file);
    void journalFailingCleared();
    // A take stopped or refused (popup `id` of the catalogue says why): a notice that blocks
    // nothing, until a take records again (noticeGone).
    void noticeRaised(QString title, QString text);
    void noticeGone();

public slots:
    void setCaptureEnabled(bool enabled);
    // The switcher went away: the capture stops, and a take that was going is named.
    void stopForLostSwitcher();
    void setCaptureFolder(QString folderPath);
    void setCaptureProjectName(QString projectName);
    void setCaptureFormatIndex(int index);
    void setCaptureQuality(int percentage);
    bool changeCaptureVideoMode(uint32_t ixorMode);
    void startRecord();
    void stopRecord();

protected slots:
    void onFrameFromPlexa(QString timecode);
    void onFrameFromStreaming(MediaLib::MediaTime mediaTime);
    void onRecordFinished(int error);
    void onDiskFull();
    void onWorkerStateChanged(MediaLibState state);
    void onDiskSpaceCriticallyLow();
    void onDeviceAdded(const DeviceInfo& info);
    void onDeviceRemoved(const DeviceInfo& info);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // setSelectedDevice; with keep, a device that cannot be used now stays selected.
    bool selectDevice(long id, bool keep);
    // The stored device, not plugged in, becomes the choice until a device of its name (and
    // persistent id, when known) arrives; with takePresent one that is there now is taken.
    void awaitDevice(const QString& name, uint32_t persistentId, bool takePresent = true);
    bool awaitedIs(const DeviceInfo& info) const;
    // The awaited device arrived: it is selected with the stored format and quality.
    void takeAwaitedDevice(const DeviceInfo& info);
    // Uses the format at index of the list (setCaptureFormatIndex without making it the
    // operator's).
    void useCaptureFormat(int index);
    // The capture card formats of a card mode (its code and picture width and height).
    static QList<CaptureFormat> cardFormats(uint32_t cardMode, int width, int height);
    static bool isCardFormatName(const QString& name);
    // The capture card format at index of the list for a switcher mode, worked out from the mode
    // alone (no card); false when the mode or the index is not in the tables.
    static bool storedCardFormat(uint32_t switcherMode, int index, CaptureFormat& format);
    // The file and the kind of take a stop now would end, for saying why it stopped.
    void runningTake(QString& file, bool& recording, bool& stops) const;
    bool setCaptureVideoMode(uint32_t mode);
    // The index of the capture format of that name, -1 when the device offers none of it.
    int formatIndexNamed(const QString& name) const;
    // name without a trailing "." + ext (either case); name as it is for an empty ext.
    static QString withoutExtension(const QString& name, const QString& ext);
    // Metadata of the files the format in use writes (the operator's last one while the card has
    // no mode for the switcher's); null without a format.
    std::shared_ptr<MediaLib::MetaDataStore> fileMetaData();
    // The file of the recording the metadata names; empty before a recording was named.
    QString recordFileName() const;
    MediaLib::PlexaVideoMode devicePlexaMode(const std::shared_ptr<MediaLib::DeviceHandler>& handler, bool& found);
    void determineCaptureFormats();
    void freeCaptureFormats();
    void loadSettings();
    void setDefaultCaptureFolderAndProjectName();
    void addCaptureFormat(const QString& name, uint32_t container, MediaLib::ImageFormat::Formats imageFormat,
                          bool preferRgb, int streamingModeIndex);
    bool initClipFormat(MediaLib::ClipFormat& format);
    // The clip format of the operator's last format on the last card mode found, for the file
    // name while the card has no mode for the switcher's.
    bool lastClipFormat(MediaLib::ClipFormat& format) const;
    void vuLevelsChangedInternal(const std::vector<double>& levels, int meterId);
    // One previewed frame: counted while the take runs.
    void countFrame();
    void reportSelection();
    bool selectedHasCaptureInput() const;
    // The selected device went away or out of reach: the capture stops; a recording says why.
    void stopForLostDevice(uint32_t state);
    // A take asked for did not start: kept and signalled.
    void takeNotStarted(const QString& reason, const QString& brief);
    // Said on the controller's own (a take stopped, REC refused): the popup handler's when set,
    // else noticeRaised, which takes neither a key nor a click.
    void raiseNotice(int id, const QString& title, const QString& text);
    // The disk filled under the running take: it stops and says so, once.
    void stopForFullDisk(const QString& reason);
    void nameFullDisk(const QString& reason);
    static QString fullDiskReason();
    // While a take is written: its file and folder are still the ones it was opened in, else the
    // take stops (true) and is said once its writer has finished it (finishLostTake).
    bool watchTakeFile();
    // The take stopped by its file's loss has ended with the writer's error: said as the take
    // keeper finds it.
    void finishLostTake(int error);
    // While a take is written: its journal watched, its file held from the first look on.
    void watchTakeJournal();
    void firstLookAtTakeFile();
    // Why the card's pictures cannot be written in the chosen format; empty when they can.
    QString unwritableFormatReason(QString& brief) const;

    std::shared_ptr<MediaLib::MediaNode> m_captureNode;
    std::shared_ptr<MediaLib::VUMeterNode> m_meterNode;
    std::shared_ptr<PipelineStateNode> m_pipelineStateNode;
    std::shared_ptr<MediaLib::MediaNode> m_outputNode; // recorder or m_streamSink
    std::shared_ptr<StreamingAVSinkNode> m_streamSink;  // made once, released last
    std::shared_ptr<MediaLib::DeviceHandler> m_selected;
    uint32_t m_lastDeviceState = 3;
    // The selected device was seen detached and its arrival is not handled yet: not usable.
    bool m_selectedDetached = false;
    MediaLib::PlexaVideoMode m_cardVideoMode;
    MediaLib::StreamingVideoMode m_streamingVideoMode;
    uint32_t m_switcherVideoMode;
    uint32_t m_quality = 0;
    uint32_t m_qualityMin = 0;
    uint32_t m_qualityMax = 0;
    MediaLib::ClipFormat m_clipFormat;
    std::shared_ptr<MediaLib::MetaDataStore> m_metadata;
    int m_captureFormatIndex = -1;
    QList<CaptureFormat*> m_captureFormats;
    // The last format set; kept while the formats are gone (its name empty before any).
    CaptureFormat m_lastFormat{0, MediaLib::ImageFormat::Formats(0), QString(), false, -1};
    // The operator's format, which a mode without it does not replace.
    WantedFormat m_wanted;
    // The chosen device, stored and not plugged in since start-up.
    bool m_awaiting = false;
    QString m_awaitedName;
    uint32_t m_awaitedPersistentId = 0;
    // The stored format index and quality, for the awaited device when it arrives (-1: none).
    int m_pendingFormatIndex = -1;
    int m_pendingQuality = -1;
    Interruption m_interruption;
    // What is kept of a take until it is whole or mended: the take being written, the takes on
    // record, the watch of its file and folder, the mend at the start.
    TakeKeeper* m_takes = nullptr;
    QString m_captureFolder;
    QString m_captureProjectName;
    uint32_t m_frameCounter = 0;
    // The take's end was reported: the worker may still say Recording, but no frame is counted.
    bool m_takeFinished = false;
    CaptureDiskSpaceMonitor* m_diskMonitor = nullptr;
    PlexaCallback* m_previewHook = nullptr;
    MediaLibWorker* m_worker = nullptr;
    bool m_captureVideo = true;
    bool m_captureTimeLine = false;
    int m_pollTimer = 0;
    boost::signals2::scoped_connection m_addedConnection;
    boost::signals2::scoped_connection m_removedConnection;
};
