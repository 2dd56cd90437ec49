// The profile entries of the main window's File menu: "Restore", "Save", "Save As" and
// "Autosave". Behind them it reads a profile (from a file or the switcher) on a task, checks a
// restore's product and version, lets the operator choose the items, and then restores or writes
// the chosen part on a second task. Every end and progress of a restore or a write goes out
// through taskStatusChanged. Owns the autosave service. The menu object itself is never shown.
// Runs on the main thread; the item dialog and the popups run nested modal loops.
#pragma once

#include "COMPtr.h"
#include "ProfileAutosave.h"

#include <QMenu>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class FileDialog;
class IVynSwitcher;
class ProfileDialogItems;
class ProfileNode;
class ProfileTask;
class ProfileTaskLoadFromApi;
class ProfileTaskLoadFromFile;
class ProfileTaskRestoreToApi;
class ProfileTaskSaveToFile;
class ProfileTree;
class QAction;
class QMainWindow;

class ProfileMenu : public QMenu {
    Q_OBJECT
public:
    // TaskIncomplete: a save that wrote its file without some of what it was to hold.
    enum TaskStatus { TaskIdle = 0, TaskRestoring = 1, TaskSaving = 2, TaskSucceeded = 3, TaskFailed = 4, TaskIncomplete = 5 };
    enum Mode { ModeRestore = 0, ModeSave = 1, ModeSaveAs = 2 };

    ProfileMenu(QMainWindow* window, QMenu* fileMenu);
    ~ProfileMenu() override;

    void setInterface(IVynSwitcher* switcher);

    // The chosen file with ".xml" added when it lacks it.
    static QString withProfileSuffix(const QString& chosen);
    // The file written for a chosen one at a moment: "<folder>/<base> <stamp>.xml", an earlier
    // stamp in the base replaced.
    static QString stampedPath(const QString& chosen, const QDateTime& when);
    // The current file after a restore of `path`: its time stamp removed.
    static QString unstampedPath(const QString& path);
    // Whether a read left any node below `node` read from the file and taken by the switcher.
    static bool holdsRestorable(const ProfileNode* node);

    // For the program's checks.
    QAction* restoreAction() const { return m_restoreAction; }
    QAction* saveAction() const { return m_saveAction; }
    QAction* saveAsAction() const { return m_saveAsAction; }
    QAction* autosaveAction() const { return m_autosaveAction; }
    ProfileDialogItems* itemsDialog() const { return m_itemsDialog; }
    ProfileAutosave& autosave() { return m_autosave; }
    const QString& currentPath() const { return m_currentPath; }
    FileDialog* openFileDialog() const { return m_saveDialog ? m_saveDialog : m_restoreDialog; }
    bool isTaskRunning() const;

signals:
    void taskStatusChanged(ProfileMenu::TaskStatus status, float progress);

public slots:
    void actionTriggered(QAction* action);
    void onItemsDialogFinished(int result);
    void loadFromFileEnded(bool success, QSharedPointer<ProfileTree> tree);
    void loadFromApiEnded(bool success, QSharedPointer<ProfileTree> tree);
    void saveTaskProgress(float progress);
    void saveToFileEnded(bool success);
    void restoreTaskProgress(float progress);
    void restoreToApiEnded(bool success);
    void dialogDirChanged(QString directory);
    void cleanUp();
    void onDisconnect();

private:
    void runRestoreFlow();
    void runSaveAsFlow(Mode mode);
    void loadProfile(const QString& directory, const QString& file);
    void saveProfile(const QString& directory, const QString& file);
    bool warnCompatibility(QSharedPointer<ProfileTree> tree);
    int isMatchingProduct(QSharedPointer<ProfileTree> tree, QString& productName);
    bool isCompatibleVersion(QSharedPointer<ProfileTree> tree);
    bool canRebootRestoringVideoMode(QSharedPointer<ProfileTree> tree);
    // Asks before a restore empties slots that the profile has no file for; true to go on.
    bool confirmMissingMedia();
    bool isSwitcherRecording();
    bool isSwitcherStreaming();
    bool switcherProductId(unsigned int& id);
    // One warning: a title, the text and the task's failures (plain text).
    void showProblem(const QString& title, const QString& text, ProfileTask* task);
    // Starts the held restore, after a running autosave pass has been cancelled and has ended.
    void startRestoreTask();
    void endTask(TaskStatus status);
    // Gives the memory of the trees let go back to the system, once the queued hand-over that
    // may still hold one has been delivered.
    void releaseTreeMemory();

    COMPtr<IVynSwitcher> m_switcher;
    QMainWindow* m_window;
    QSharedPointer<ProfileTree> m_pendingTree;
    int m_mode = ModeRestore;
    QString m_pendingPath;
    QAction* m_saveAction;
    QString m_currentPath;
    QAction* m_saveAsAction;
    QAction* m_restoreAction;
    QAction* m_autosaveAction;
    ProfileAutosave m_autosave;
    ProfileDialogItems* m_itemsDialog;
    FileDialog* m_saveDialog = nullptr;
    FileDialog* m_restoreDialog = nullptr;
    QSharedPointer<ProfileTaskLoadFromFile> m_loadFromFileTask;
    QSharedPointer<ProfileTaskLoadFromApi> m_loadFromApiTask;
    QSharedPointer<ProfileTaskSaveToFile> m_saveToFileTask;
    QSharedPointer<ProfileTaskRestoreToApi> m_restoreToApiTask;
};
