// Autosave: while switched on and a switcher is connected, a pass once a minute reads the switcher
// and writes it as a profile into "<documents>/IXOR Autosave/<yyyy-MM-dd>/<yyyy-MM-dd hh-mm-ss>.xml"
// when it differs from the newest autosave. Each pass then thins today's saves beyond the newest
// 60 to the first of each hour and keeps the newest 8 day folders. A pass runs on a thread of its
// own, at most one at a time; a save that cannot be written (saveFailed), or is written without
// something (saveIncomplete), is logged and said once a run, for the window to show. A day folder is a real folder
// whose whole name is a date. Only what autosave wrote is removed: a save is a regular file named as a save of its day
// whose root element is "Profile"; an older day folder is removed only while it holds nothing but such saves and a
// media folder of the media files they name that carry the program's own record (stills and clip audio copied from
// the transfer cache). Thinning follows no symbolic link and removes nothing outside the base folder. The first pass after a
// switcher arrives waits (bounded) until the cameras have reported the settings the camera-control model sends them, so
// it does not save a state that is still coming in. While a task of the profile menu runs (holdDuring), no pass begins;
// a pass that falls due then runs once the last such task has ended. cancelPass stops a running pass without a report,
// for a restore that must not meet one.
#pragma once

#include "COMPtr.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QThread>
#include <QTimer>

class IVynSwitcher;
class ProfileTask;
class ProfileTree;

// The newest autosave of this run when it was written without media the switcher could not hand
// over: the file as it was written, and the media pool as it was before the read it was written
// from. While that file is the newest save, unchanged, and the pool is the same, the items it
// lacks are no change: an idle switcher is not saved again each minute for the same omission.
struct ProfileAutosaveLeftOut {
    QString path;
    qint64 size = -1;
    QDateTime modified;
    QByteArray pool;
};

class ProfileAutosaveTask : public QObject {
    Q_OBJECT
public:
    struct DatePath {
        QDateTime dateTime;
        QString path;
        bool operator<(const DatePath& o) const { return dateTime < o.dateTime; }
    };

    static const QString kBaseName;
    static const QString kDateFormat;
    static const QString kDateTimeFormat;

    explicit ProfileAutosaveTask(IVynSwitcher* switcher);
    ~ProfileAutosaveTask() override;

    // From any thread: the pass writes nothing more and ends at its next step.
    void cancel();
    // Before the pass begins: the newest save of the run that left media out, if any. Once the
    // pass has ended: whether its save changed that (leftOutChanged) and what it is now.
    void setLeftOut(const ProfileAutosaveLeftOut& leftOut) { m_leftOut = leftOut; }
    // After a failed save: write even a state the newest save already holds, so that the pass
    // tells whether the folder takes a save again.
    void setSaveEvenUnchanged(bool even) { m_saveEvenUnchanged = even; }
    bool leftOutChanged() const { return m_leftOutChanged; }
    const ProfileAutosaveLeftOut& leftOut() const { return m_leftOut; }

    static QString basePath();
    static void getSavedDays(QList<DatePath>& list);
    static void getSaves(const DatePath& day, QList<DatePath>& list);
    static bool getLastSave(QString& path);
    static void doMaintenance();
    // Removes a file, a link (as a link) or a folder with everything in it, only below basePath().
    static void removeRecursively(const QString& path);

signals:
    void ended();
    // The save of this pass could not be written; `error` names the file and why.
    void saveFailed(const QString& error);
    // The save was written without what `text` names (media the switcher could not hand over).
    void saveIncomplete(const QString& text);
    // The save was written whole, as `file`.
    void saved(const QString& file);

public slots:
    void begin();

private slots:
    void loadLastSaveEnded(bool success, QSharedPointer<ProfileTree> tree);
    void loadFromApiEnded(bool success, QSharedPointer<ProfileTree> tree);
    void end();

private:
    COMPtr<IVynSwitcher> takeSwitcher() const;
    void replaceTask(ProfileTask* task);
    void finish();

    mutable QMutex m_lock; // the switcher and the current task, shared with cancel()
    COMPtr<IVynSwitcher> m_switcher;
    QSharedPointer<ProfileTree> m_lastSaveTree;
    bool m_saveEvenUnchanged = false;
    QSharedPointer<ProfileTask> m_currentTask;
    // The pass's own thread only.
    QString m_lastSavePath;
    QByteArray m_poolBefore; // the pool before the switcher's state was read
    ProfileAutosaveLeftOut m_leftOut;
    bool m_leftOutChanged = false;
};

class ProfileAutosave : public QObject {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 60000;
    // A pass still running after this long is given up, so a lost end cannot stop autosave.
    static constexpr int kPassLimitMs = 10 * 60000;

    ProfileAutosave();
    ~ProfileAutosave() override;

    bool isEnabled() const { return m_enabled; }
    bool isPassRunning() const { return m_pass != nullptr; }
    // Passes whose threads still run, given-up ones included.
    int livePasses() const { return m_livePasses; }
    QTimer* timer() { return &m_timer; }
    // Tests: the period and the pass limit.
    void setPeriodForTesting(int ms) { m_periodMs = ms; }
    void setPassLimitForTesting(int ms) { m_passLimitMs = ms; }

    // The first pass after a switcher arrives waits, at most this long, until the switcher's state
    // is read whole: the camera-control model holds it and its cameras report their settings.
    static constexpr int kSettleMs = 10000;
    static constexpr int kSettleCheckMs = 100;
    // Whether that first pass still waits.
    bool isWaitingForState() const { return m_settleCheck.isActive(); }
    static bool switcherStateReadWhole(IVynSwitcher* switcher);

    // No pass begins until `task` has finished (or is deleted without having run).
    void holdDuring(QThread* task);
    bool isHeld() const { return m_holds > 0; }
    // Cancels the running pass, which writes nothing and reports nothing; passEnded follows once
    // its thread has stopped. False when no pass runs.
    bool cancelPass();

signals:
    // A save that could not be written, the first since the last whole one; later failures
    // are not said again.
    void saveFailed(const QString& error);
    // A save written without something, which `text` names, the first since the last whole one.
    void saveIncomplete(const QString& text);
    // After saveFailed or saveIncomplete, a save was written whole again, as `file`.
    void savedAgain(const QString& file);
    // A pass's thread has stopped.
    void passEnded();

public slots:
    void setSwitcher(IVynSwitcher* switcher);
    void setEnabled(bool enabled);
    void tryBegin();

private:
    bool m_enabled = false;
    bool m_failureSaid = false;
    bool m_omissionSaid = false;
    int m_holds = 0;
    bool m_passDue = false; // a pass fell due while held
    ProfileAutosaveLeftOut m_leftOut;
    COMPtr<IVynSwitcher> m_switcher;
    QTimer m_timer;
    // Both live until the pass's thread has finished; the main thread then deletes them.
    ProfileAutosaveTask* m_pass = nullptr;
    QThread* m_passThread = nullptr;
    QElapsedTimer m_passAge;
    QTimer m_settleCheck; // single shot while the first pass waits for the state
    QElapsedTimer m_settling; // since the switcher arrived; invalid once the first pass began
    int m_livePasses = 0;
    int m_periodMs = kPeriodMs;
    int m_passLimitMs = kPassLimitMs;
};
