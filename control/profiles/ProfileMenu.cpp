/*
 * Drives saving and restoring of switcher profiles from the File menu as a chain of background
 * tasks joined by their ended signals. A save reads the switcher into a tree, usually lets the
 * user pick items, then writes the tree to a new stamped file; a restore reads a file, checks it,
 * lets the user pick, then sends the tree to the switcher. Between the steps the state lives in
 * m_mode, m_pendingPath and m_pendingTree, and onItemsDialogFinished is where both chains meet.
 * Dialogs and popups run nested event loops, so the menu, the switcher or a task may be gone or
 * replaced when they return.
 */
#include "ProfileMenu.h"

#include "FileDialog.h"
#include "PlatformMemory.h"
#include "PopupDialog.h"
#include "ProfileClock.h"
#include "ProfileDialogItems.h"
#include "ProfileMediaPool.h"
#include "ProfileNode.h"
#include "ProfileTask.h"
#include "ProfileTreeGUI.h"
#include "Settings.h"
#include "VynProducts.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherPrivate.h"
#include "VynSwitcherRecordingAPI.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTimer>

#include <memory>

namespace {

// While the task runs, autosave begins no pass.
template <class T> QSharedPointer<T> holdTask(T* task, ProfileAutosave& autosave)
{
    // The hold is placed before the task is handed out, so callers can start it at once. The
    // pointer's deleter is ProfileTask::releaseTask: dropping the last reference goes through that
    // function and not through a plain delete.
    autosave.holdDuring(task);
    return QSharedPointer<T>(task, ProfileTask::releaseTask);
}

// How long a restore waits for the autosave pass it cancelled.
constexpr int kPassEndWaitMs = 10000;

// Cuts a replaced task off this menu and lets it go.
template <class T> void dropTask(QSharedPointer<T>& held, QObject* receiver)
{
    // Disconnecting comes first because the replaced task may still end later; its result would
    // otherwise reach the handler of the task that took its place.
    if (held)
        QObject::disconnect(held.data(), nullptr, receiver, nullptr);
    held.reset();
}

// Returns an empty pointer when there is no switcher or it lacks the interface, so callers test
// the result and need no separate check for m_switcher.
template <class I> COMPtr<I> query(IVynSwitcher* switcher, REFIID iid)
{
    I* raw = nullptr;
    if (!switcher || switcher->QueryInterface(iid, reinterpret_cast<LPVOID*>(&raw)) != S_OK || !raw)
        return {};
    // QueryInterface has already added a reference for the caller; adopt takes that one over,
    // where a second AddRef would leak the object.
    return COMPtr<I>::adopt(raw);
}

} // namespace

ProfileMenu::ProfileMenu(QMainWindow* window, QMenu* fileMenu) : QMenu(window), m_window(window)
{
    m_restoreAction = new QAction(tr("Restore"), this);
    m_restoreAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    fileMenu->addAction(m_restoreAction);
    fileMenu->addSeparator();
    m_saveAction = new QAction(tr("Save"), fileMenu);
    m_saveAction->setShortcut(QKeySequence::Save);
    fileMenu->addAction(m_saveAction);
    m_saveAsAction = new QAction(tr("Save As"), this);
    m_saveAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    fileMenu->addAction(m_saveAsAction);
    fileMenu->addSeparator();
    m_autosaveAction = new QAction(tr("Autosave"), this);
    m_autosaveAction->setCheckable(true);
    fileMenu->addAction(m_autosaveAction);
    // Both connections are made before setChecked below, so a stored "on" reaches m_autosave
    // through toggled. A stored "off" emits nothing, since a new checkable action starts
    // unchecked.
    connect(m_autosaveAction, &QAction::toggled, &m_autosave, &ProfileAutosave::setEnabled);
    connect(m_autosaveAction, &QAction::toggled, Settings::getInstance(), &Settings::setProfileAutosave);
    m_autosaveAction->setChecked(Settings::getInstance()->getProfileAutosave());

    m_itemsDialog = new ProfileDialogItems(window);
    // This signal fires for every action of the File menu, including ones added elsewhere;
    // actionTriggered compares pointers and ignores those it does not know.
    connect(fileMenu, &QMenu::triggered, this, &ProfileMenu::actionTriggered);
    connect(m_itemsDialog, &QDialog::finished, this, &ProfileMenu::onItemsDialogFinished);
}

ProfileMenu::~ProfileMenu()
{
    cleanUp();
    ProfileTask::waitForAll(5000);
}

// Tells whether a task is held, not whether its thread runs. The load handlers keep their task
// until their popup has closed, so this stays true for that time, while the save and restore
// handlers let go before they show one.
bool ProfileMenu::isTaskRunning() const
{
    return m_loadFromFileTask || m_loadFromApiTask || m_saveToFileTask || m_restoreToApiTask;
}

void ProfileMenu::setInterface(IVynSwitcher* switcher)
{
    // A call with the interface already held leaves the reference alone, but autosave and the
    // actions are still brought up to date.
    if (switcher != m_switcher.get())
        m_switcher = COMPtr<IVynSwitcher>(switcher);
    m_autosave.setSwitcher(switcher);
    const bool on = switcher != nullptr;
    m_restoreAction->setEnabled(on);
    m_saveAction->setEnabled(on);
    m_saveAsAction->setEnabled(on);
    if (!switcher)
        cleanUp();
}

void ProfileMenu::onDisconnect()
{
    // Cleared before cleanUp, so a handler that resumes from a popup afterwards finds no switcher;
    // loadFromFileEnded tests for this before it opens the items dialog.
    m_switcher.reset();
    m_autosave.setSwitcher(nullptr);
    m_restoreAction->setEnabled(false);
    m_saveAction->setEnabled(false);
    m_saveAsAction->setEnabled(false);
    cleanUp();
}

// Ends whatever is in progress and forgets the current file, so the next Save asks for a name
// again. The tasks are let go without disconnecting them, which is why the ended handlers cope
// with an empty member.
void ProfileMenu::cleanUp()
{
    m_loadFromFileTask.reset();
    m_loadFromApiTask.reset();
    m_saveToFileTask.reset();
    m_restoreToApiTask.reset();
    // reject emits finished, which runs onItemsDialogFinished with a result other than 1; that
    // starts no task and drops the pending tree.
    if (m_itemsDialog && m_itemsDialog->isVisible())
        m_itemsDialog->reject();
    // The file dialogs live on the stack of runSaveAsFlow and runRestoreFlow, so they are only
    // closed here, never deleted. Their exec then returns 0 and the flow stops without loading or
    // saving.
    if (m_saveDialog)
        m_saveDialog->close();
    m_saveDialog = nullptr;
    if (m_restoreDialog)
        m_restoreDialog->close();
    m_restoreDialog = nullptr;
    m_currentPath.clear();
    m_pendingTree.reset();
}

void ProfileMenu::actionTriggered(QAction* action)
{
    if (action == m_restoreAction) {
        runRestoreFlow();
    } else if (action == m_saveAction) {
        // Without a current file, Save asks for a name like Save As does. With one, the switcher
        // is read at once and loadFromApiEnded skips the items dialog too, so a repeated Save
        // needs no input.
        if (m_currentPath.isEmpty()) {
            runSaveAsFlow(ModeSave);
            return;
        }
        m_mode = ModeSave;
        m_pendingPath = m_currentPath;
        // The earlier read is cut off before the new one is created, so only the newest read can
        // continue the save.
        dropTask(m_loadFromApiTask, this);
        m_loadFromApiTask = holdTask(new ProfileTaskLoadFromApi(m_currentPath, m_switcher.get()), m_autosave);
        connect(m_loadFromApiTask.data(), &ProfileTask::ended, this, &ProfileMenu::loadFromApiEnded);
        m_loadFromApiTask->start(QThread::InheritPriority);
    } else if (action == m_saveAsAction) {
        runSaveAsFlow(ModeSaveAs);
    }
}

void ProfileMenu::runRestoreFlow()
{
    // exec below runs an event loop in which the shortcut can fire again; the member marks the
    // open dialog and keeps a second one from appearing.
    if (m_restoreDialog)
        return;
    QPointer<ProfileMenu> self(this);
    FileDialog dialog(m_window, tr("Restore"), Settings::getInstance()->getProfilePath());
    dialog.setNameFilter(QStringLiteral("*.xml"));
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    m_restoreDialog = &dialog;
    const int result = dialog.exec();
    // The menu may have been destroyed while the dialog was open, so no member may be touched
    // before this test.
    if (!self)
        return;
    // cleanUp may already have cleared the member; it is reset only when it still points to this
    // dialog, which is about to go out of scope.
    if (m_restoreDialog == &dialog)
        m_restoreDialog = nullptr;
    const QStringList files = dialog.selectedFiles();
    if (!result || files.isEmpty())
        return;
    loadProfile(dialog.selectedDirectory(), files.first());
}

void ProfileMenu::runSaveAsFlow(Mode mode)
{
    if (m_saveDialog)
        return;
    QPointer<ProfileMenu> self(this);
    FileDialog dialog(m_window, tr("Save"), Settings::getInstance()->getProfilePath());
    dialog.setNameFilter(QStringLiteral("*.xml"));
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.selectFile(QStringLiteral("Untitled"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The file written is always a new one beside the chosen name (stampedPath): an existing
    // file of that name is never replaced, so the dialog does not ask.
    dialog.setConfirmOverwrite(false);
    // Set before exec because saveProfile does not set it: loadFromApiEnded later reads it to
    // decide whether the items dialog is shown.
    m_mode = mode;
    m_saveDialog = &dialog;
    const int result = dialog.exec();
    if (!self)
        return;
    if (m_saveDialog == &dialog)
        m_saveDialog = nullptr;
    const QStringList files = dialog.selectedFiles();
    if (!result || files.isEmpty())
        return;
    saveProfile(dialog.selectedDirectory(), files.first());
}

void ProfileMenu::loadProfile(const QString& directory, const QString& file)
{
    Settings::getInstance()->setProfilePath(directory);
    dropTask(m_loadFromFileTask, this);
    m_loadFromFileTask = holdTask(new ProfileTaskLoadFromFile(file, m_switcher.get()), m_autosave);
    m_mode = ModeRestore;
    // The file is remembered here for the later steps: error texts, the search for missing media
    // and the restore task all take it from m_pendingPath.
    m_pendingPath = file;
    connect(m_loadFromFileTask.data(), &ProfileTask::ended, this, &ProfileMenu::loadFromFileEnded);
    m_loadFromFileTask->start(QThread::InheritPriority);
}

void ProfileMenu::saveProfile(const QString& directory, const QString& file)
{
    Settings::getInstance()->setProfilePath(directory);
    dropTask(m_loadFromApiTask, this);
    m_loadFromApiTask = holdTask(new ProfileTaskLoadFromApi(withProfileSuffix(file), m_switcher.get()), m_autosave);
    // Holds the name as chosen plus suffix, without a stamp. The stamp is added only when the file
    // is about to be written, so choosing items for a long time does not make it stale.
    m_pendingPath = withProfileSuffix(file);
    connect(m_loadFromApiTask.data(), &ProfileTask::ended, this, &ProfileMenu::loadFromApiEnded);
    m_loadFromApiTask->start(QThread::InheritPriority);
}

// Searches the tree depth first and stops at the first node that was both loaded and is supported.
// The node passed in is not tested itself, so a bare root counts as nothing to restore.
bool ProfileMenu::holdsRestorable(const ProfileNode* node)
{
    for (const ProfileNode* child : node->getChildren())
        if ((child->loaded() && child->supported()) || holdsRestorable(child))
            return true;
    return false;
}

void ProfileMenu::loadFromFileEnded(bool success, QSharedPointer<ProfileTree> tree)
{
    // This copy keeps the task alive for errorText and the popups, even when cleanUp or a new load
    // changes the member during a nested event loop.
    const QSharedPointer<ProfileTaskLoadFromFile> task = m_loadFromFileTask;
    QPointer<ProfileMenu> self(this);
    if (!success || !tree) {
        if (task && !task->isCancelling())
            showProblem(tr("Restore failed"), task->errorText(), nullptr);
    } else if (warnCompatibility(tree) && self && m_switcher) {
        // The tree is parked for onItemsDialogFinished, which gets only a result code. The
        // dialog's three flags are filled in before show, as they depend on the profile and on the
        // switcher's present state.
        m_pendingTree = tree;
        m_itemsDialog->canRebootRestoringVideoMode = canRebootRestoringVideoMode(tree);
        m_itemsDialog->switcherRecording = isSwitcherRecording();
        m_itemsDialog->switcherStreaming = isSwitcherStreaming();
        if (holdsRestorable(tree->rootNode())) {
            m_itemsDialog->show(tree, false);
        } else {
            // An empty dialog would say nothing: the file holds nothing this switcher takes.
            m_pendingTree.reset();
            showProblem(tr("Nothing to restore"),
                        tr("%1 holds nothing that this switcher can restore.").arg(QDir::toNativeSeparators(m_pendingPath)),
                        task.data());
        }
    }
    // A newer load may have replaced the member while a popup was open; only the task handled here
    // is let go.
    if (self && m_loadFromFileTask == task)
        m_loadFromFileTask.reset();
    // With no tree pending the chain ends here. Otherwise onItemsDialogFinished or the handler of
    // the final task asks for the release.
    if (self && !m_pendingTree)
        releaseTreeMemory();
}

void ProfileMenu::loadFromApiEnded(bool success, QSharedPointer<ProfileTree> tree)
{
    const QSharedPointer<ProfileTaskLoadFromApi> task = m_loadFromApiTask;
    QPointer<ProfileMenu> self(this);
    if (!success || !tree) {
        if (task && !task->isCancelling())
            showProblem(tr("Save failed"), tr("The switcher could not be read for %1.")
                                               .arg(QDir::toNativeSeparators(m_pendingPath)),
                        task.data());
    } else {
        m_pendingTree = tree;
        // A plain Save to a known file acts as if the dialog had been accepted. The first Save and
        // every Save As show the dialog, with the tree as it was read.
        if (!m_currentPath.isEmpty() && m_mode != ModeSaveAs)
            onItemsDialogFinished(1);
        else
            m_itemsDialog->show(tree, true);
    }
    if (self && m_loadFromApiTask == task)
        m_loadFromApiTask.reset();
}

// The test ignores case: "Show.XML" stays as it is, "Show" becomes "Show.xml" and "Show.v2"
// becomes "Show.v2.xml".
QString ProfileMenu::withProfileSuffix(const QString& chosen)
{
    if (chosen.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".xml");
}

QString ProfileMenu::stampedPath(const QString& chosen, const QDateTime& when)
{
    // A name chosen without the profile suffix gets it, or Restore would not list the file; a
    // stamp (and the number of a repeat) that an earlier save left in the name is replaced. The
    // rest of the name is kept whole, dots and all: only the suffix follows the stamp.
    static const QRegularExpression oldStamp(
        QStringLiteral(" 20[0-9]{2}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2}( [0-9]+)?\\z"));
    // The suffix is ensured before the name is split, so a last dot always exists. "Show", an old
    // stamp and " 2.xml" give the base "Show" and then "Show", the new stamp and ".xml"; a bare
    // ".xml" has an empty base and becomes the stamp plus ".xml".
    const QFileInfo info(withProfileSuffix(chosen));
    const QString name = info.fileName();
    const int lastDot = name.lastIndexOf(QLatin1Char('.'));
    QString base = name.left(lastDot);
    base.remove(oldStamp);
    // Hyphens stand between the time parts because Windows file names cannot hold colons. This
    // format and the oldStamp pattern must change together, or stamps would pile up in the name
    // with each save.
    const QString stamp = when.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    const QString file = (base.isEmpty() ? stamp : base + QLatin1Char(' ') + stamp) + name.mid(lastDot);
    return info.path() + QLatin1Char('/') + file;
}

// Takes the stamp out of a path so that a Save after a restore starts from the plain name. It
// matches only a stamp directly before a lower-case ".xml"; a path with a repeat number comes back
// whole, and stampedPath removes both when the next file is named.
QString ProfileMenu::unstampedPath(const QString& path)
{
    static const QRegularExpression stamp(
        QStringLiteral("\\A(.*)( 20[0-9]{2}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2})(\\.xml)\\z"));
    const QRegularExpressionMatch m = stamp.match(path);
    return m.hasMatch() ? m.captured(1) + m.captured(3) : path;
}

void ProfileMenu::onItemsDialogFinished(int result)
{
    if (result == 1) {
        // A save still held is given up in favour of the new task. As it is disconnected,
        // saveToFileEnded will not run for it, so the failed and idle states are sent from here.
        if (m_saveToFileTask) {
            disconnect(m_saveToFileTask.data(), nullptr, this, nullptr);
            emit taskStatusChanged(TaskFailed, 0.0f);
            emit taskStatusChanged(TaskIdle, 0.0f);
            m_saveToFileTask.reset();
            m_currentPath = m_pendingPath;
        }
        if (m_restoreToApiTask) {
            // Disconnected first, so that the direct call below is the only end reported for this
            // restore.
            disconnect(m_restoreToApiTask.data(), nullptr, this, nullptr);
            restoreToApiEnded(false);
        }
        // Asked before any restore task exists, because the restore clears the media pool; after a
        // refusal the switcher has not been touched.
        if (m_mode == ModeRestore && !confirmMissingMedia()) {
            emit taskStatusChanged(TaskIdle, 0.0f);
            return;
        }
        if (m_mode == ModeRestore) {
            m_restoreToApiTask =
                holdTask(new ProfileTaskRestoreToApi(m_pendingTree, m_pendingPath, m_switcher.get()), m_autosave);
            connect(m_restoreToApiTask.data(), &ProfileTaskRestoreToApi::progress, this, &ProfileMenu::restoreTaskProgress);
            connect(m_restoreToApiTask.data(), &ProfileTask::ended, this,
                    [this](bool success, QSharedPointer<ProfileTree>) { restoreToApiEnded(success); });
            // All signals are connected by now. The start itself may be delayed until a running
            // autosave pass has ended.
            startRestoreTask();
        } else {
            // Two saves within one second must not meet: a repeated name gets a number.
            QString name = stampedPath(m_pendingPath, ProfileClock::now());
            const QString first = name;
            // Each try is built from the first name, so numbers do not add up: if the stamped
            // "Show" exists, the next tries end in " 2.xml" and " 3.xml".
            for (int n = 2; QFileInfo::exists(name); ++n) {
                const int dot = first.lastIndexOf(QLatin1Char('.'));
                const bool hasSuffix = dot > first.lastIndexOf(QLatin1Char('/'));
                name = hasSuffix ? first.left(dot) + QStringLiteral(" %1").arg(n) + first.mid(dot)
                                 : first + QStringLiteral(" %1").arg(n);
            }
            m_saveToFileTask = holdTask(new ProfileTaskSaveToFile(m_pendingTree, name, m_switcher.get()), m_autosave);
            connect(m_saveToFileTask.data(), &ProfileTaskSaveToFile::progress, this, &ProfileMenu::saveTaskProgress);
            connect(m_saveToFileTask.data(), &ProfileTask::ended, this,
                    [this](bool success, QSharedPointer<ProfileTree>) { saveToFileEnded(success); });
            m_saveToFileTask->start(QThread::InheritPriority);
        }
    }
    // The new task was given the tree when it was created, so the menu's own reference can go;
    // kept here, it would hold the memory until the next load.
    m_pendingTree.reset();
    if (result != 1)
        releaseTreeMemory();
}

// The zero timer runs once control is back in the event loop, after the calling handler has
// dropped its references to the tree; released at once, that memory would still be in use.
// Destroying the menu cancels the call.
void ProfileMenu::releaseTreeMemory()
{
    QTimer::singleShot(0, this, [] { Platform::releaseFreeMemory(); });
}

void ProfileMenu::startRestoreTask()
{
    ProfileTaskRestoreToApi* task = m_restoreToApiTask.data();
    // The restore's media step drops every queued transfer, a pass's downloads among them: a
    // running pass is cancelled and the restore begins once it has ended.
    if (!m_autosave.cancelPass()) {
        task->start(QThread::InheritPriority);
        return;
    }
    // The two connections below each hold a copy of begin; the shared flag lets whichever comes
    // first start the task and makes the other do nothing.
    auto begun = std::make_shared<bool>(false);
    auto begin = [this, task, begun] {
        // The second test covers a restore that was dropped or replaced during the wait: it must
        // not start any more, even if the task object still exists.
        if (*begun || m_restoreToApiTask.data() != task)
            return;
        // Reached with a pass still running only through the timer. The restore then begins all
        // the same, so a stuck pass delays it by ten seconds at most.
        if (m_autosave.isPassRunning())
            qWarning("Profile: the cancelled autosave pass did not end within %d ms", kPassEndWaitMs);
        *begun = true;
        task->start(QThread::InheritPriority);
    };
    // The task is the context object of both the connection and the timer, so they vanish with it
    // and the raw pointer in begin is never used after its deletion.
    connect(&m_autosave, &ProfileAutosave::passEnded, task, [this, begin] {
        if (!m_autosave.isPassRunning())
            begin();
    });
    QTimer::singleShot(kPassEndWaitMs, task, begin);
}

void ProfileMenu::saveTaskProgress(float progress) { emit taskStatusChanged(TaskSaving, progress); }

void ProfileMenu::restoreTaskProgress(float progress) { emit taskStatusChanged(TaskRestoring, progress); }

// Sends the outcome and then idle straight after it, so a listener that wants to show the outcome
// must keep it itself. An incomplete save counts as finished work and reports 1.0 like a success.
void ProfileMenu::endTask(TaskStatus status)
{
    emit taskStatusChanged(status, status == TaskFailed ? 0.0f : 1.0f);
    emit taskStatusChanged(TaskIdle, 0.0f);
}

void ProfileMenu::saveToFileEnded(bool success)
{
    const QSharedPointer<ProfileTaskSaveToFile> task = m_saveToFileTask;
    // After cleanUp the member is empty although the signal still arrives; the sender then
    // supplies the error text and the omitted items.
    auto* ended = qobject_cast<ProfileTask*>(sender());
    ProfileTask* report = task ? task.data() : ended;
    // The footer says what the popup below says: a file written without some media is no
    // complete save.
    const bool partial = success && report && !report->omitted().isEmpty();
    endTask(!success ? TaskFailed : partial ? TaskIncomplete : TaskSucceeded);
    // The member and the paths are settled before the popup, whose event loop lets the user start
    // another save that must not be overwritten afterwards. The current file is the name without
    // stamp, so each further Save stamps the same base anew.
    m_saveToFileTask.reset();
    m_currentPath = m_pendingPath;
    releaseTreeMemory();
    if (!success && report && !report->isCancelling())
        showProblem(tr("Save failed"), report->errorText(), report);
    else if (success && report && !report->omitted().isEmpty())
        showProblem(tr("Not everything could be saved"),
                    (QStringList{report->errorText()} << report->omitted()).join(QLatin1Char('\n')), nullptr);
}

// Also called directly by onItemsDialogFinished when a new choice replaces a running restore. The
// sender is then not this task, which is why the held task takes precedence over it.
void ProfileMenu::restoreToApiEnded(bool success)
{
    const QSharedPointer<ProfileTaskRestoreToApi> task = m_restoreToApiTask;
    auto* ended = qobject_cast<ProfileTask*>(sender());
    endTask(success ? TaskSucceeded : TaskFailed);
    m_restoreToApiTask.reset();
    releaseTreeMemory();
    m_currentPath = unstampedPath(m_pendingPath);
    ProfileTask* report = task ? task.data() : ended;
    if (!success && report && !report->isCancelling())
        showProblem(tr("Restore failed"), report->errorText(), report);
}

void ProfileMenu::dialogDirChanged(QString directory) { Settings::getInstance()->setProfilePath(directory); }

// Shows the text, then the task's failures, then the skipped items, one per line. Callers that
// have already put such details into the text pass no task, so nothing appears twice.
void ProfileMenu::showProblem(const QString& title, const QString& text, ProfileTask* task)
{
    QStringList lines;
    if (!text.isEmpty())
        lines << text;
    if (task) {
        lines << task->failureLines();
        const QStringList skipped = task->skipped();
        if (!skipped.isEmpty())
            lines << tr("Skipped, the switcher lacks them: %1").arg(skipped.join(QStringLiteral(", ")));
    }
    auto* popup = new PopupDialog(m_window, PopupDialog::kWhiteIcon, title, lines.join(QLatin1Char('\n')),
                                  tr("OK"), QString());
    popup->setObjectName(QStringLiteral("ProfileProblem"));
    // The main window owns the popup and may delete it during exec; the guard is then null and the
    // delete below does nothing.
    QPointer<PopupDialog> guard(popup);
    popup->exec();
    delete guard.data();
}

bool ProfileMenu::switcherProductId(unsigned int& id)
{
    auto priv = query<IVynSwitcherPrivate>(m_switcher.get(), IID_IVynSwitcherPrivate);
    uint32_t value = 0;
    if (!priv || priv->GetProductId(&value) < 0)
        return false;
    id = value;
    return true;
}

// Returns 0 when the file has no product value and so is not taken as a profile, 1 when the
// product equals the switcher's or is its interchangeable partner, and 2 otherwise, also when the
// switcher's own product cannot be read. productName is filled in every case, for the warning.
int ProfileMenu::isMatchingProduct(QSharedPointer<ProfileTree> tree, QString& productName)
{
    productName = tr("unknown IXOR Switcher");
    ProfileProperty* property = tree->rootNode()->getProperty(QStringLiteral("product"));
    QVariant value;
    if (!property || !property->value(value))
        return 0;
    bool ok = false;
    unsigned int id = value.toUInt(&ok);
    if (!ok)
        id = 0;
    QString text;
    if (property->toSerial(text))
        productName = text;
    if (id == VynProducts::kInterchangeablePair[1])
        productName = QString::fromUtf8(VynProducts::kInterchangeableDisplayName);
    unsigned int own = 0;
    if (!switcherProductId(own))
        return 2;
    return (own == id || VynProducts::IsInterchangeablePair(own, id)) ? 1 : 2;
}

// Accepts exactly version 2.0: 2.1 and 3.0 fail, as does a file that lacks either number or holds
// one that is not numeric.
bool ProfileMenu::isCompatibleVersion(QSharedPointer<ProfileTree> tree)
{
    ProfileNode* root = tree->rootNode();
    ProfileProperty* minor = root->getProperty(QStringLiteral("minorVersion"));
    ProfileProperty* major = root->getProperty(QStringLiteral("majorVersion"));
    QVariant minorValue, majorValue;
    if (!minor || !minor->value(minorValue) || !major || !major->value(majorValue))
        return false;
    // Both are stored unsigned: read as unsigned, so a huge minor number does not wrap to -1.
    bool minorOk = false, majorOk = false;
    const qulonglong minorNumber = minorValue.toULongLong(&minorOk);
    const qulonglong majorNumber = majorValue.toULongLong(&majorOk);
    return minorOk && majorOk && minorNumber == 0 && majorNumber == 2;
}

// Only a file without a product stops the restore. Another product and another version each bring
// a warning, one after the other, and the restore goes on. The caller must check that the menu and
// the switcher still exist, as these popups run event loops.
bool ProfileMenu::warnCompatibility(QSharedPointer<ProfileTree> tree)
{
    QString name;
    const int match = isMatchingProduct(tree, name);
    if (match == 0) {
        PopupDialog* d = PopupDialog::createDialog(PopupDialog::ProfileWrongFile, m_window);
        QPointer<PopupDialog> guard(d);
        if (d)
            d->exec();
        delete guard.data();
        return false;
    }
    if (match == 2) {
        PopupDialog* d = PopupDialog::createDialog(PopupDialog::ProfileWrongProduct, name, m_window);
        QPointer<PopupDialog> guard(d);
        if (d)
            d->exec();
        delete guard.data();
    }
    if (!isCompatibleVersion(tree)) {
        PopupDialog* d = PopupDialog::createDialog(PopupDialog::ProfileWrongVersion, m_window);
        QPointer<PopupDialog> guard(d);
        if (d)
            d->exec();
        delete guard.data();
    }
    return true;
}

bool ProfileMenu::canRebootRestoringVideoMode(QSharedPointer<ProfileTree> tree)
{
    unsigned int own = 0;
    if (!switcherProductId(own))
        return false;
    ProfileProperty* property = tree->rootNode()->getProperty(QStringLiteral("product"));
    QVariant value;
    if (!property || !property->value(value))
        return false;
    bool ok = false;
    const unsigned int id = value.toUInt(&ok);
    return ok && VynProducts::IsInterchangeablePair(own, id);
}

bool ProfileMenu::confirmMissingMedia()
{
    const QStringList missing = ProfileMediaPool::missingFiles(m_pendingTree.data(), m_pendingPath);
    if (missing.isEmpty())
        return true;
    // At most five slots are named: with eight missing, five are listed and "and 3 more" follows;
    // with exactly five there is no such tail.
    QStringList shown = missing.mid(0, 5);
    if (missing.size() > shown.size())
        shown << tr("and %n more", nullptr, missing.size() - shown.size());
    auto* popup = new PopupDialog(m_window, PopupDialog::kWhiteIcon, tr("Some media of this profile have no file."),
                                  tr("Restoring empties the media pool, so these slots will be empty:") +
                                      QLatin1Char('\n') + shown.join(QStringLiteral(", ")),
                                  tr("OK"), tr("Cancel"));
    popup->setObjectName(QStringLiteral("ProfileMissingMedia"));
    QPointer<PopupDialog> guard(popup);
    const bool accepted = popup->exec() == 1;
    delete guard.data();
    return accepted;
}

// Anything short of a clear yes counts as not recording: no switcher, no such interface, or a
// result other than S_OK.
bool ProfileMenu::isSwitcherRecording()
{
    auto record = query<IVynSwitcherRecordAV>(m_switcher.get(), IID_IVynSwitcherRecordAV);
    bool on = false;
    return record && record->IsRecording(&on) == S_OK && on;
}

bool ProfileMenu::isSwitcherStreaming()
{
    auto stream = query<IVynSwitcherStreamRTMP>(m_switcher.get(), IID_IVynSwitcherStreamRTMP);
    bool on = false;
    return stream && stream->IsStreaming(&on) == S_OK && on;
}
