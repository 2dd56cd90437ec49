// The profile tasks: each runs one walk over a ProfileTreeGUI on a thread of its own and ends by
// handing the tree to whoever started it (ended, exactly once, from the task's thread). Loads
// build their tree in run(); save and restore take one and report progress as they go.
//
// A task fails when it was cancelled, when its file cannot be read or written, or when its walk
// collected failures (failures(), at most kMaxListed of them, with failureCount() in all). Areas the
// switcher lacks, and a file's blocks, keys and other numbered items it lacks, are no failures;
// skipped() names them. A save that had to leave out media the
// switcher could not hand over still writes the rest and succeeds; omitted() names what is missing. A video mode change that the tree did
// not expect cancels the task; onVideoModeChanged runs on the library's thread.
//
// Release a task with releaseTask (the deleter of the holders' shared pointers): it cancels the
// walk and deletes the task once its thread has finished, without blocking the caller.
// waitForAll is for the program's exit.
#pragma once

#include "ProfileCallback.h"
#include "ProfileTree.h"

#include <QMutex>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

class APISwitcher;
class IVynSwitcher;
class QIODevice;

class ProfileTask : public QThread {
    Q_OBJECT
public:
    static constexpr int kMaxListed = 20;

    ProfileTask(const QString& path, QSharedPointer<ProfileTree> tree);
    ~ProfileTask() override;

    void cancel();
    bool isCancelling() const;

    static QSharedPointer<ProfileTree> createTree(IVynSwitcher* switcher);

    // Cancels the task and deletes it once its thread has finished (or at once when it never ran).
    static void releaseTask(ProfileTask* task);
    // Waits at most `ms` for every task's thread; false when some still run.
    static bool waitForAll(int ms);

    const QString& path() const { return m_path; }
    // The file a save was written to, once it ended with success: path(), or the next free
    // time stamp when that name was taken while the save wrote.
    QString savedPath() const;
    // What went wrong, valid once ended was sent: a read or write error text (with the file and
    // where it broke), and the walk's failures.
    QString errorText() const;
    QStringList failures() const;
    int failureCount() const;
    // The failures listed, then how many more there were.
    QStringList failureLines() const;
    QStringList skipped() const;
    // What a save left out of the file it wrote (each named once).
    QStringList omitted() const;

signals:
    void ended(bool success, QSharedPointer<ProfileTree> tree);

protected:
    QSharedPointer<ProfileTree> currentTree() const;
    void setTree(QSharedPointer<ProfileTree> tree);
    void dropTree();
    void setErrorText(const QString& text);
    void setSavedPath(const QString& path);
    // Remembers how many failures the tree held, so only this task's own count.
    void markFailureBase(ProfileTree* tree);
    // Collects this task's failures from the tree; true when there are none.
    bool collectFailures(ProfileTree* tree);

    mutable QMutex m_mutex;
    QString m_path;
    QSharedPointer<ProfileTree> m_tree;
    bool m_cancel = false;

private:
    void onThreadFinished();

    QString m_errorText;
    QString m_savedPath;
    QStringList m_failures;
    int m_failureCount = 0;
    int m_failureBase = 0;
    int m_omissionBase = 0;
    QStringList m_omitted;
    QStringList m_skipped;
    bool m_released = false;
    bool m_done = false;
};

class ProfileTaskGUI : public ProfileTask {
    Q_OBJECT
public:
    ProfileTaskGUI(IVynSwitcher* switcher, const QString& path, QSharedPointer<ProfileTree> tree);

    APISwitcher* apiSwitcher() const { return m_api; }

public slots:
    void onVideoModeChanged();

protected:
    APISwitcher* m_api;
};

class ProfileTaskLoadFromFile : public ProfileTaskGUI {
    Q_OBJECT
public:
    ProfileTaskLoadFromFile(const QString& path, IVynSwitcher* switcher);
    ~ProfileTaskLoadFromFile() override;

protected:
    void run() override;
};

class ProfileTaskLoadFromApi : public ProfileTaskGUI {
    Q_OBJECT
public:
    ProfileTaskLoadFromApi(const QString& path, IVynSwitcher* switcher);
    ~ProfileTaskLoadFromApi() override;

protected:
    void run() override;
};

// Writes through a temporary file in the target folder, put in place only when the whole profile
// was written. A name without a time stamp replaces only the file that had it when the save
// began, unchanged; a time-stamped name (Save As, autosave) is never written over, and no name
// taken meanwhile is: a time-stamped name then gives way to the next free second (savedPath), any
// other fails and says so. The file and the
// folders it creates are readable by the user only. A save that fails removes the folders it
// created (media folders with the files it wrote into them).
class ProfileTaskSaveToFile : public ProfileTaskGUI, public ProfileCallback {
    Q_OBJECT
public:
    ProfileTaskSaveToFile(QSharedPointer<ProfileTree> tree, const QString& path, IVynSwitcher* switcher);
    ~ProfileTaskSaveToFile() override;

    void profileProgress(float value) override;

    // Tests: every write after this many bytes fails, as on a full file system (-1: no limit).
    static void setWriteLimitForTesting(qint64 bytes);
    // Tests: false writes under a temporary name, as on a file system without unnamed files.
    static void setUnnamedWritesForTesting(bool unnamed);

signals:
    void progress(float value);

protected:
    void run() override;
};

class ProfileTaskRestoreToApi : public ProfileTaskGUI, public ProfileCallback {
    Q_OBJECT
public:
    ProfileTaskRestoreToApi(QSharedPointer<ProfileTree> tree, const QString& path, IVynSwitcher* switcher);
    ~ProfileTaskRestoreToApi() override;

    void profileProgress(float value) override;

signals:
    void progress(float value);

protected:
    void run() override;
};
