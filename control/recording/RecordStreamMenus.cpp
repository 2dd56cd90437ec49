/*
 * Binds the items of both menus to whichever switcher is connected. setSwitcher() queries it for
 * the feature and hands that to a wrapper; clicks go out through the wrapper, and its signals come
 * back to slots that enable and tick the items. A click on Start or Stop therefore changes no item
 * itself: the next reported state does. Importing works on a copy of the chosen file, and the
 * catalogue reads that copy.
 */
#include "APIMetaTypes.h"
#include "RecordStreamMenus.h"

#include "FileDialog.h"
#include "PopupDialog.h"
#include "RecordStreamMonitors.h"
#include "Settings.h"
#include "StreamingSettings.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherCodes.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace {

// On success the caller owns the reference that QueryInterface() added and must Release() it; a
// null switcher or a refused query gives nullptr.
template <class I>
I* queryFeature(IVynSwitcher* switcher, REFIID iid)
{
    I* out = nullptr;
    if (!switcher || switcher->QueryInterface(iid, reinterpret_cast<LPVOID*>(&out)) != S_OK)
        return nullptr;
    return out;
}

QString userStreamingDir() { return QString::fromStdString(Streaming::getUserStreamingDir()); }

// Tells whether there is anything to remove. The filter is the one the removal uses, so other
// files in the folder neither enable the item nor get deleted; a missing folder counts as empty.
bool userFilesExist()
{
    const QDir dir(userStreamingDir());
    return dir.exists() && !dir.entryList({QStringLiteral("*.xml")}, QDir::Files).isEmpty();
}

} // namespace

// ---- Record menu ---------------------------------------------------------------------------

RecordMenu::RecordMenu(QWidget* parent) : QMenu(tr("&Record", "menu title"), parent)
{
    APIMetaTypes::registerAll(); // the wrappers' signals arrive queued
    Settings* settings = Settings::getInstance();
    m_start = addAction(tr("Start Recording", "Record menu item"), this, &RecordMenu::onUserStartRecord);
    m_stop = addAction(tr("Stop Recording", "Record menu item"), this, &RecordMenu::onUserStopRecord);
    addSeparator();
    m_displayStatus = addAction(tr("Display Status", "Record menu item"), this, &RecordMenu::onUserSetDisplayStatus);
    m_displayStatus->setCheckable(true);
    m_displayStatus->setChecked(settings->getRecordDisplayStatus());
    addSeparator();
    m_recordInAllCameras =
        addAction(tr("Record In All Cameras", "Record menu item"), this, &RecordMenu::onUserSetRecordInAllCameras);
    m_recordInAllCameras->setCheckable(true);
    m_isoRecordAll =
        addAction(tr("ISO Record All Inputs", "Record menu item"), this, &RecordMenu::onUserSetRecordAllISOInputs);
    m_isoRecordAll->setCheckable(true);
    // Hidden until refresh() has asked a connected switcher whether it supports ISO recording.
    m_isoRecordAll->setVisible(false);
    m_start->setEnabled(false);
    m_stop->setEnabled(false);

    connect(&m_recorder, &APIRecordAV::recordingStatusChanged, this, &RecordMenu::onRecordingStatusChanged);
    connect(&m_recorder, &APIRecordAV::recordInAllCamerasChanged, this, &RecordMenu::onRecordInAllCamerasChanged);
    connect(&m_recorder, &APIRecordAV::isoRecordingAllInputsChanged, this, &RecordMenu::onRecordAllISOInputsChanged);
    connect(settings, &Settings::recordDisplayStatusChanged, this, &RecordMenu::onRecordDisplayStatusChanged);
}

RecordMenu::~RecordMenu() { m_recorder.setInterface(nullptr); }

void RecordMenu::setSwitcher(IVynSwitcher* switcher)
{
    if (!switcher) {
        m_recorder.setInterface(nullptr);
        return;
    }
    IVynSwitcherRecordAV* recorder = queryFeature<IVynSwitcherRecordAV>(switcher, IID_IVynSwitcherRecordAV);
    if (!recorder)
        return;
    m_recorder.setInterface(recorder);
    // Gives back the reference from queryFeature(); the wrapper keeps one of its own.
    recorder->Release();
    refresh();
    m_recorder.flush();
}

// Reads the values directly, so the items are right without waiting for a change to be reported.
// The option getters return whether they succeeded, and a failed one leaves its tick as it was.
// setChecked() raises toggled(), not the triggered() the items are connected to, so nothing is
// written back to the switcher.
void RecordMenu::refresh()
{
    bool on = false;
    if (m_recorder.getRecordInAllCameras(on))
        m_recordInAllCameras->setChecked(on);
    bool supported = false;
    const bool iso = m_recorder.doesSupportISORecording(supported) && supported;
    m_isoRecordAll->setVisible(iso);
    if (iso && m_recorder.getRecordAllISOInputs(on))
        m_isoRecordAll->setChecked(on);
    const bool recording = m_recorder.isRecording();
    m_start->setEnabled(!recording);
    m_stop->setEnabled(recording);
    m_isoRecordAll->setEnabled(!recording);
}

void RecordMenu::onUserStartRecord() { m_recorder.record(true); }
void RecordMenu::onUserStopRecord() { m_recorder.record(false); }
void RecordMenu::onUserSetDisplayStatus() { Settings::getInstance()->setRecordDisplayStatus(m_displayStatus->isChecked()); }
void RecordMenu::onUserSetRecordInAllCameras() { m_recorder.setRecordInAllCameras(m_recordInAllCameras->isChecked()); }
void RecordMenu::onUserSetRecordAllISOInputs()
{
    // The item shows what the switcher holds: its report ticks it once the change is taken, and a
    // change the switcher refuses leaves it as it was.
    const bool wanted = m_isoRecordAll->isChecked();
    // The click has already flipped the tick, so the opposite of wanted is the state before it.
    // That serves if the getter fails: ticking an unticked item gives wanted true and on false,
    // and the item goes back to unticked until the report arrives.
    bool on = !wanted;
    m_recorder.getRecordAllISOInputs(on);
    m_isoRecordAll->setChecked(on);
    m_recorder.setRecordAllISOInputs(wanted);
}

void RecordMenu::onRecordingStatusChanged(VynSwitcherRecordAVState state, VynSwitcherRecordAVError error)
{
    // Every state other than rasi counts as busy and enables Stop. Idle with a media error
    // disables both items: rasi with renm leaves Start off for want of a disk and Stop off because
    // nothing runs.
    const bool idle = state == VynFourCC("rasi");
    m_start->setEnabled(idle && RecordAVUtils::hasRecordingMedia(error));
    m_stop->setEnabled(!idle);
    // The switcher takes no change of ISO recording while it records, as the palette's box says.
    m_isoRecordAll->setEnabled(idle);
}

void RecordMenu::onRecordDisplayStatusChanged(bool on) { m_displayStatus->setChecked(on); }
void RecordMenu::onRecordInAllCamerasChanged(bool on) { m_recordInAllCameras->setChecked(on); }
void RecordMenu::onRecordAllISOInputsChanged(bool on) { m_isoRecordAll->setChecked(on); }

// ---- Stream menu ---------------------------------------------------------------------------

StreamMenu::StreamMenu(QMainWindow* mainWindow, QWidget* parent)
    : QMenu(tr("&Stream", "menu title"), parent), m_mainWindow(mainWindow)
{
    APIMetaTypes::registerAll(); // the wrappers' signals arrive queued
    Settings* settings = Settings::getInstance();
    m_start = addAction(tr("Start Streaming", "Stream menu item"), this, &StreamMenu::onUserStartStream);
    m_stop = addAction(tr("Stop Streaming", "Stream menu item"), this, &StreamMenu::onUserStopStream);
    addSeparator();
    m_displayStatus = addAction(tr("Display Status", "Stream menu item"), this, &StreamMenu::onUserSetDisplayStatus);
    m_displayStatus->setCheckable(true);
    m_displayStatus->setChecked(settings->getStreamDisplayStatus());
    addSeparator();
    m_load = addAction(tr("Load Streaming Settings", "Stream menu item"), this, &StreamMenu::onUserLoadStreamingSettings);
    m_removeImported = addAction(tr("Remove All Imported Settings", "Stream menu item"), this,
                                 &StreamMenu::onUserRemoveAllImportedStreamingSettings);
    // The folder is looked up once, here; afterwards an import enables the item and a removal
    // disables it.
    m_removeImported->setEnabled(userFilesExist());
    m_start->setEnabled(false);
    m_stop->setEnabled(false);

    connect(&m_stream, &APIStreamRTMP::streamingStatusChanged, this, &StreamMenu::onStreamingStatusChanged);
    connect(settings, &Settings::streamDisplayStatusChanged, this, &StreamMenu::onStreamDisplayStatusChanged);
}

StreamMenu::~StreamMenu()
{
    cleanUp();
    m_stream.setInterface(nullptr);
}

// close() ends the exec() that onUserLoadStreamingSettings() is waiting in. The pointer is null
// before that function goes on, which is how it learns that the dialog was closed from here and
// not by the operator.
void StreamMenu::cleanUp()
{
    if (m_importDialog) {
        m_importDialog->close();
        m_importDialog = nullptr;
    }
}

void StreamMenu::setSwitcher(IVynSwitcher* switcher)
{
    if (!switcher) {
        cleanUp();
        m_stream.setInterface(nullptr);
        return;
    }
    IVynSwitcherStreamRTMP* stream = queryFeature<IVynSwitcherStreamRTMP>(switcher, IID_IVynSwitcherStreamRTMP);
    if (!stream)
        return;
    m_stream.setInterface(stream);
    stream->Release();
    m_stream.flush();
}

void StreamMenu::onUserStartStream() { m_stream.streamRTMP(true); }
void StreamMenu::onUserStopStream() { m_stream.streamRTMP(false); }
void StreamMenu::onUserSetDisplayStatus() { Settings::getInstance()->setStreamDisplayStatus(m_displayStatus->isChecked()); }

void StreamMenu::onStreamingStatusChanged(VynSwitcherStreamRTMPState state, VynSwitcherStreamRTMPError)
{
    const bool idle = state == VynFourCC("rtsi");
    m_start->setEnabled(idle);
    m_stop->setEnabled(!idle);
}

void StreamMenu::onStreamDisplayStatusChanged(bool on) { m_displayStatus->setChecked(on); }

void StreamMenu::onUserLoadStreamingSettings()
{
    // exec() below runs an event loop, so this slot can be entered again while a dialog is open; a
    // second dialog would overwrite the pointer to the first.
    if (m_importDialog)
        return;
    FileDialog dialog(m_mainWindow, tr("Import"), Settings::getInstance()->getProfilePath());
    dialog.setNameFilter(QStringLiteral("*.xml"));
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    m_importDialog = &dialog;
    // The menu can be destroyed inside exec(). QPointer turns null then, and no member may be read
    // before it is checked.
    QPointer<StreamMenu> self(this);
    const int accepted = dialog.exec();
    if (!self) // the window went while the dialog ran
        return;
    // Must be read before the next line clears the pointer, which may not outlive the local
    // dialog. A disconnection drops the import even when a file had been accepted.
    const bool forgotten = m_importDialog == nullptr; // closed by a disconnection
    m_importDialog = nullptr;
    if (forgotten || !accepted || dialog.selectedFiles().isEmpty())
        return;
    if (importStreamingXML(dialog.selectedDirectory(), dialog.selectedFiles().first())) {
        m_removeImported->setEnabled(true);
    } else {
        std::unique_ptr<PopupDialog> popup(PopupDialog::createStreamingImportDialog(m_importError, m_mainWindow));
        popup->exec();
    }
}

// The error text is emptied first, so it is filled by a failure of this call alone. The directory
// serves the first check; the copy is made from filePath.
bool StreamMenu::importStreamingXML(const QString& directory, const QString& filePath)
{
    m_importError.clear();
    const QDir userDir(userStreamingDir());
    // Without this test, picking a.xml inside the folder would make a second copy of it, a-1.xml.
    if (QDir(directory) == userDir) {
        m_importError = tr("The file is one of the imported settings already.");
        return false;
    }
    if (!userDir.exists() && !QDir().mkpath(userDir.path())) {
        m_importError = tr("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(userDir.path()));
        return false;
    }
    const QFileInfo source(filePath);
    QString target = userDir.filePath(source.fileName());
    // Looks for a free name: with a.xml and a-1.xml present, i = 1 gives a-1.xml, which exists,
    // and i = 2 gives a-2.xml, which ends the loop. If a-999.xml is taken too, the loop runs out
    // with target still existing, and the next test reports the failure.
    for (int i = 1; i < 1000 && QFileInfo::exists(target); ++i)
        target = userDir.filePath(QStringLiteral("%1-%2.%3").arg(source.baseName(), QString::number(i), source.suffix()));
    if (QFileInfo::exists(target) || !QFile::copy(filePath, target)) {
        m_importError = tr("The file cannot be copied into %1.").arg(QDir::toNativeSeparators(userDir.path()));
        return false;
    }
    std::vector<std::string> added;
    Streaming::Settings& catalogue = Streaming::Settings::getInstance();
    if (!catalogue.importFromFile(target.toStdString(), Streaming::Settings::kImportUserFile, &added)) {
        // Not kept: it would be read again at every start.
        QFile::remove(target);
        m_importError = QString::fromStdString(catalogue.lastImportError());
        return false;
    }
    // One signal per file, carrying the first of the added names; a file that adds none still
    // counts as imported.
    if (!added.empty())
        emit streamingServiceImported(QString::fromStdString(added.front()));
    return true;
}

void StreamMenu::onUserRemoveAllImportedStreamingSettings()
{
    std::unique_ptr<PopupDialog> popup(PopupDialog::createDialog(PopupDialog::RemoveAllImportedSettings, m_mainWindow));
    if (!popup || popup->exec() != 1)
        return;
    popup.reset();
    QDir userDir(userStreamingDir());
    if (userDir.exists())
        for (const QString& name : userDir.entryList({QStringLiteral("*.xml")}, QDir::Files))
            userDir.remove(name);
    Streaming::Settings& catalogue = Streaming::Settings::getInstance();
    // Clearing takes out the application's own services together with the imported ones, so the
    // application file is read again below.
    catalogue.clearServices();
    // The lists that show the catalogue hear of the removal once, also when the application file
    // brings nothing back.
    if (!catalogue.importFromFile(QStringLiteral("%1/%2")
                                      .arg(QString::fromStdString(Streaming::getAppStreamingDir()),
                                           QString::fromStdString(Streaming::getSettingsFileName()))
                                      .toStdString(),
                                  Streaming::Settings::kImportApplicationFile))
        catalogue.notifyChanged();
    m_removeImported->setEnabled(false);
}
