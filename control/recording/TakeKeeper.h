// What the control program keeps of a take from its start until it is whole or mended, for the
// capture controller (MediaLibController), which owns one for the whole run. Main thread.
// - The take being written: the settings name it from its start to its end (with why its journal
//   fails, where it does), so that the next start names a take the program's end cut without a
//   usable journal. A journal the writers cannot make or write is signalled as it fails and
//   cleared as it recovers; one whose name another entry holds (a link, a file put there) is not
//   signalled: the take goes on without it and is said only if it then cannot be finished.
// - The takes on record: a take that ended without being finished whole, and whose journal file
//   stays (beside it, or in a folder gone with it), stays in the settings' kept takes, and in the
//   takes cut while written, until a start finds its journal gone or a take of its name starts.
//   A take that ended whole leaves nothing on record.
// - The watch of the take's file and folder while it records: both as first seen (device and
//   inode), the file held open to find it again once moved. A file or folder that left its place
//   stops the take (the controller stops it); once its writer is done the end says where the take
//   is and what the next start does.
// - The mend at a start: every take with a journal in the capture folder and every take on
//   record, wherever it lies, is mended, removed or named with why it is not, as the strip says.
// It never touches a take's media itself: the writers and the mender (TakeMender) do.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

struct stat;

class TakeKeeper : public QObject {
    Q_OBJECT
public:
    // A take that the program's end left unfinished, as the start found it (in the capture folder,
    // or a take the settings name as being written or as keeping its journal, wherever it lies):
    // mended (its note says how long it plays), removed (no frame reached it) or not mended (why,
    // its folder gone among them). A take another program still writes, or one mended before, is
    // not listed.
    struct CutTake {
        QString file;  // the take's file, or a sequence's folder
        QString note;  // the whole sentence, with the take's file name
        QString name;  // the file name the note starts with
        bool mended = false;
        bool removed = false;
        bool foreign = false; // another file is in the take's place; left as it is
        bool otherUser = false; // another user's take or journal, not ours to read; left as it is
        double seconds = 0; // mended: how long it plays
    };
    // How a take stopped by its file's loss ended: whole where it went (Moved), there but not
    // finished (NotFinished), or not there (Lost); `file` is where it lies now (Lost: where it was).
    struct LostTakeEnd {
        enum Kind { Moved, NotFinished, Lost } kind = Lost;
        QString reason;
        QString file;
        bool ofFolder = false; // said of a folder: the take's folder, or a sequence's own
    };

    explicit TakeKeeper(QObject* parent);
    ~TakeKeeper() override;

    // A take's journal (or another file, not a folder, under its name) lies beside takePath.
    static bool journalThere(const QString& takePath);

    // At a start: finishes the takes the program's end left unfinished, in captureFolder and every
    // take on record wherever it lies.
    void mendCutTakes(const QString& captureFolder);
    // The takes the start mended or could not mend, in name order.
    QList<CutTake> cutTakes() const { return m_cutTakes; }

    // A take of file, written in folder, starts: the folder as it is now, the take on record as
    // being written, an older take's record of its name ended.
    void takeStarts(const QString& file, const QString& folder);
    // The watch ends (a take stops or starts), the stopped take with it.
    void forgetWatchedTake();
    void forgetLostTake();
    // While recording: the file the writers made is held from the first look on.
    void firstLookAtTakeFile(const QString& file, const QString& folder);
    // While recording: true once the take's file or folder is no longer the one first seen (the
    // take is then stopped, until its writer has finished).
    bool takeFileLeft(const QString& file, const QString& folder);
    bool lostPending() const { return m_lost.pending; }
    bool lostFolderGone() const { return m_lost.folderGone; }
    // The take stopped by its file's loss has ended with the writer's error: said saved where it
    // went only when the file there plays whole, else why not and what the next start does.
    LostTakeEnd finishLostTake(int error, uint32_t container);

    // While file is written: signals a failing journal as it fails and clears it as it recovers.
    void watchTakeJournal(const QString& file);
    // The running take's journal cannot be made or written (whatever the reason).
    bool journalFails() const { return !m_journalTrouble.isEmpty(); }
    // Ends the running take's note of a failing journal and its record in the settings.
    void forgetTakeInProgress();
    // The ended take stays on record while its journal is kept (beside it, or in a folder gone
    // with the take not finished).
    void keepTakeOnRecord(const QString& file, bool unfinished);
    // A take of that name starts: an older one's record ended with its journal.
    void forgetTakeOnRecord(const QString& file);
    // The program ends: a take going was finished with the worker; one whose journal stays all
    // the same stays on record.
    void programEnds();

signals:
    void journalFailing(QString reason, QString file);
    void journalFailingCleared();

private:
    void holdTakeFile(const QString& file, const struct stat& seen);
    // Where the watched file is now, empty when it has no link left or cannot be reached.
    QString watchedFilePath() const;

    QList<CutTake> m_cutTakes;
    // The take stopped because its file or folder left its place, until its writer has finished.
    struct LostTake {
        bool pending = false;
        bool folderGone = false;
        QString file;   // where the take was written
        QString folder; // its folder then
    } m_lost;
    // The running take's folder as the take started and its file as first seen while written
    // (device and inode), with the file held open to find it again once moved.
    struct WatchedTake {
        bool folderSeen = false;
        bool fileSeen = false;
        unsigned long long folderDevice = 0, folderInode = 0, fileDevice = 0, fileInode = 0;
        int fileDescriptor = -1;
    } m_watched;
    QString m_journalTrouble; // why the running take's journal fails, empty while it does not
    bool m_journalNameTaken = false; // it fails because another entry holds its name: not shown
};
