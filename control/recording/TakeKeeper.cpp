#include "TakeKeeper.h"

#include "FileWriterMov.h"
#include "MediaErrors.h"
#include "MediaFormats.h"
#include "QTTakeJournal.h"
#include "TakeMender.h"

#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TakeKeeper::TakeKeeper(QObject* parent) : QObject(parent) {}

TakeKeeper::~TakeKeeper() { forgetWatchedTake(); }

void TakeKeeper::takeStarts(const QString& file, const QString& folder)
{
    // The folder as it is now: one put in its place later (a drive unmounted) is not the take's.
    struct stat folderStat {};
    if (::stat(QFile::encodeName(folder).constData(), &folderStat) == 0) {
        m_watched.folderSeen = true;
        m_watched.folderDevice = folderStat.st_dev;
        m_watched.folderInode = folderStat.st_ino;
    }
    // Kept until the take ends: the next start names it if the program's end cuts it without a
    // usable journal. An older take's record of this name ended with its journal, which kept the
    // name taken.
    forgetTakeInProgress();
    forgetTakeOnRecord(file);
    Settings::getInstance()->setTakeInProgress(file);
}

void TakeKeeper::forgetLostTake() { m_lost = LostTake(); }

void TakeKeeper::programEnds()
{
    QString trouble;
    const QString inProgress = Settings::getInstance()->getTakeInProgress(trouble);
    if (!inProgress.isEmpty()) {
        keepTakeOnRecord(inProgress, false);
        Settings::getInstance()->setTakeInProgress(QString());
    }
}

void TakeKeeper::mendCutTakes(const QString& captureFolder)
{
    m_cutTakes.clear();
    QString trouble;
    const QString inProgress = Settings::getInstance()->getTakeInProgress(trouble);
    const std::string inProgressJournal =
        inProgress.isEmpty() ? std::string() : VynQTMovie::TakeJournalPath(QFile::encodeName(inProgress).toStdString());
    // Every journal in the capture folder, and every take on record, whichever folder it was
    // written to: the one being written when the program stopped, and each whose journal was kept.
    std::vector<std::string> journals;
    if (!captureFolder.isEmpty())
        journals = MediaLib::TakeJournalsIn(QFile::encodeName(captureFolder).toStdString());
    const size_t inFolder = journals.size();
    std::set<std::string> seen(journals.begin(), journals.end());
    QStringList recorded = Settings::getInstance()->getKeptTakes();
    if (!inProgress.isEmpty() && !recorded.contains(inProgress))
        recorded.append(inProgress);
    QStringList kept, folderGone;
    bool inProgressLive = false, inProgressSeen = false;
    for (const QString& take : recorded) {
        const std::string journal = VynQTMovie::TakeJournalPath(QFile::encodeName(take).toStdString());
        if (!seen.insert(journal).second)
            continue;
        // Its folder gone (a drive not there, the folder moved away), its journal may be with it.
        if (!QFileInfo(QFileInfo(take).path()).isDir()) {
            folderGone.append(take);
            kept.append(take);
            inProgressSeen = inProgressSeen || take == inProgress;
            continue;
        }
        struct stat st {};
        if (::lstat(journal.c_str(), &st) != 0)
            continue; // its journal went: the record ends
        journals.push_back(journal);
    }
    // One look at all of them for a writer still writing.
    std::vector<MediaLib::MendedTake> mended;
    const std::vector<MediaLib::MendedTake> looked = MediaLib::MendTakes(journals);
    for (size_t i = 0; i < looked.size(); ++i) {
        const MediaLib::MendedTake& m = looked[i];
        const QString take = QFile::decodeName(QByteArray::fromStdString(m.path));
        const bool silent = m.kind == MediaLib::MendedTake::Live || m.kind == MediaLib::MendedTake::Done
                            || m.kind == MediaLib::MendedTake::NotAJournal || m.kind == MediaLib::MendedTake::Whole;
        if (m.journal == inProgressJournal && m.kind != MediaLib::MendedTake::NotAJournal) {
            inProgressSeen = true;
            inProgressLive = m.kind == MediaLib::MendedTake::Live;
        }
        // A take found in the capture folder is on record only while it is named or was already.
        if (m.journalKept && (i >= inFolder || recorded.contains(take)) && !kept.contains(take))
            kept.append(take);
        if (!silent)
            mended.push_back(m);
    }
    for (const MediaLib::MendedTake& m : mended) {
        const QString take = QFile::decodeName(QByteArray::fromStdString(m.path));
        if (m.journalKept && !kept.contains(take))
            kept.append(take);
    }
    Settings::getInstance()->setKeptTakes(kept);
    QStringList cutWhileWritten;
    for (const QString& take : Settings::getInstance()->getTakesCutWhileWritten())
        if (kept.contains(take))
            cutWhileWritten.append(take);
    const QStringList wasCutWhileWritten = Settings::getInstance()->getTakesCutWhileWritten();
    Settings::getInstance()->setTakesCutWhileWritten(cutWhileWritten);
    for (const MediaLib::MendedTake& m : mended) {
        CutTake cut;
        cut.file = QFile::decodeName(QByteArray::fromStdString(m.path));
        cut.name = QFileInfo(cut.file).fileName();
        // A take that went away or was not finished while the program ran, as its record says.
        const bool whileWritten = wasCutWhileWritten.contains(cut.file);
        cut.mended = m.kind == MediaLib::MendedTake::Mended;
        cut.removed = m.kind == MediaLib::MendedTake::Removed;
        cut.foreign = m.notTheTake;
        cut.otherUser = m.otherUser;
        cut.seconds = m.seconds;
        const QString kept = QString::number(m.seconds, 'f', 1);
        const QString wasCut = whileWritten ? tr("%1 was cut while it was written").arg(cut.name)
                                            : tr("%1 was cut when the program stopped").arg(cut.name);
        if (m.kind == MediaLib::MendedTake::Mended && m.cutFrames)
            cut.note = (m.cutFrames == 1 ? tr("%1; %2 s kept, %3 cut frame file removed")
                                         : tr("%1; %2 s kept, %3 cut frame files removed"))
                           .arg(wasCut, kept, QString::number(m.cutFrames));
        else if (m.kind == MediaLib::MendedTake::Mended)
            cut.note = tr("%1; %2 s kept").arg(wasCut, kept);
        else if (m.kind == MediaLib::MendedTake::Removed)
            cut.note = tr("%1 before its first frame and was removed").arg(wasCut);
        else if (cut.file == inProgress && !trouble.isEmpty()) {
            // Its journal failed when the program stopped: whatever lies at its name is none of it.
            cut.foreign = cut.otherUser = false;
            cut.note = tr("%1 was cut when the program stopped and cannot be mended: %2")
                           .arg(cut.name, tr("its journal could not be written"));
        } else if (m.notTheTake)
            cut.note = tr("%1 was not mended: it is not the take its journal was written for").arg(cut.name);
        else if (m.otherUser)
            cut.note = tr("%1 belongs to another user and was left as it is").arg(cut.name);
        else
            cut.note = tr("%1 and could not be mended: %2").arg(wasCut, QString::fromStdString(m.why));
        // A mended take whose journal stays says why (damage, its XMP, a journal that cannot go), a
        // removed one what was left.
        if (((m.kind == MediaLib::MendedTake::Mended && m.journalKept) || m.kind == MediaLib::MendedTake::Removed)
            && !m.why.empty())
            cut.note = tr("%1; %2").arg(cut.note, QString::fromStdString(m.why));
        m_cutTakes.append(cut);
    }
    for (const QString& take : folderGone) {
        CutTake cut;
        cut.file = take;
        cut.name = QFileInfo(take).fileName();
        const QString wasCut = wasCutWhileWritten.contains(take) ? tr("%1 was cut while it was written").arg(cut.name)
                                                                 : tr("%1 was cut when the program stopped").arg(cut.name);
        cut.note = tr("%1 and could not be mended: %2").arg(wasCut, tr("its folder is gone"));
        m_cutTakes.append(cut);
    }
    if (!inProgress.isEmpty() && !inProgressLive) {
        // Handled above, or by an earlier start (a journal goes only once its take is whole).
        Settings::getInstance()->setTakeInProgress(QString());
        if (!inProgressSeen && !trouble.isEmpty() && QFileInfo::exists(inProgress)) {
            // The take the program's end cut while its journal could not be written.
            CutTake cut;
            cut.file = inProgress;
            cut.name = QFileInfo(inProgress).fileName();
            cut.note = tr("%1 was cut when the program stopped and cannot be mended: %2")
                           .arg(cut.name, tr("its journal could not be written"));
            m_cutTakes.append(cut);
        }
    }
    std::stable_sort(m_cutTakes.begin(), m_cutTakes.end(),
                     [](const CutTake& a, const CutTake& b) { return a.file < b.file; });
}

bool TakeKeeper::takeFileLeft(const QString& file, const QString& folder)
{
    if (file.isEmpty() || folder.isEmpty())
        return false;
    // A DPX take is a folder of pictures, held and watched as a movie's file is.
    struct stat fileStat {}, folderStat {};
    const bool folderThere =
        ::stat(QFile::encodeName(folder).constData(), &folderStat) == 0 && S_ISDIR(folderStat.st_mode);
    const bool fileThere = ::stat(QFile::encodeName(file).constData(), &fileStat) == 0;
    const bool sameFolder = folderThere && (!m_watched.folderSeen || (folderStat.st_dev == m_watched.folderDevice
                                                                      && folderStat.st_ino == m_watched.folderInode));
    // While recording the writers have made the file: not there, it went before the first look.
    const bool sameFile = fileThere && (!m_watched.fileSeen || (fileStat.st_dev == m_watched.fileDevice
                                                                && fileStat.st_ino == m_watched.fileInode));
    if (sameFolder && sameFile) {
        if (!m_watched.fileSeen)
            holdTakeFile(file, fileStat);
        return false;
    }
    // The writer holds the file: a take moved on its volume is finished where it went. It is said
    // once the writer is done, from what lies there then.
    m_lost = {true, !sameFolder, file, folder};
    return true;
}

TakeKeeper::LostTakeEnd TakeKeeper::finishLostTake(int error, uint32_t container)
{
    const LostTake lost = m_lost;
    m_lost = LostTake();
    const QString name = QFileInfo(lost.file).fileName();
    const QString file = QDir::toNativeSeparators(lost.file);
    const QString folder = QDir::toNativeSeparators(lost.folder);
    const bool movie = container == MediaLib::ClipFormat::MOV || container == MediaLib::ClipFormat::MP4;
    // A sequence's take is its folder: that folder moved or gone is said of a folder.
    const bool sequence = container == MediaLib::ClipFormat::DPX || container == MediaLib::ClipFormat::CINEON
                          || container == MediaLib::ClipFormat::TGA;
    const bool ofFolder = lost.folderGone || sequence;
    // Where the held file lies now; said saved there only once it plays whole there (a movie
    // finished after a failed write plays what it holds, as a full disk leaves it).
    const QString now = watchedFilePath();
    const bool whole =
        !now.isEmpty()
        && (movie ? error != MediaLib::Errors::FileNotFinished
                        && MediaLib::FileWriterISOBaseMedia::isWholeMovie(QFile::encodeName(now).toStdString())
                  : error == MediaLib::Errors::NoError);
    forgetWatchedTake();
    if (whole) {
        const QString reason =
            lost.folderGone ? tr("The folder %1 was moved while %2 was written in it, which stopped the recording.")
                                  .arg(folder, name)
            : sequence ? tr("The folder %1 was moved while it was written, which stopped the recording.").arg(file)
                       : tr("The file %1 was moved while it was written, which stopped the recording.").arg(file);
        return {LostTakeEnd::Moved, reason, now, ofFolder};
    }
    // What the next start does with it: its journal, kept where the take was written, mends it once
    // it is back there.
    const QString journal = QDir::toNativeSeparators(
        QFile::decodeName(QByteArray::fromStdString(VynQTMovie::TakeJournalPath(QFile::encodeName(lost.file).toStdString()))));
    QString next;
    if (!m_journalTrouble.isEmpty())
        next = tr("It had no journal and cannot be mended.");
    else if (lost.folderGone)
        next = tr("If the folder comes back at %1, the next start mends the take from its journal; until then each "
                  "start names it.")
                   .arg(folder);
    else if (journalThere(lost.file))
        next = tr("If it is put back as %1, the next start mends it from its journal; until then each start names "
                  "it, and removing %2 forgets it.")
                   .arg(file, journal);
    if (!now.isEmpty()) {
        const QString reason =
            (lost.folderGone ? tr("The folder %1 was moved while %2 was written in it, which stopped the recording; "
                                  "the take could not be finished at %3.")
                                   .arg(folder, name, QDir::toNativeSeparators(now))
             : sequence ? tr("The folder %1 was moved to %2 while it was written, which stopped the recording; "
                             "the take could not be finished there.")
                              .arg(file, QDir::toNativeSeparators(now))
                        : tr("The file %1 was moved to %2 while it was written, which stopped the recording; "
                             "the take could not be finished there.")
                              .arg(file, QDir::toNativeSeparators(now)))
            + (next.isEmpty() ? QString() : QLatin1Char(' ') + next);
        return {LostTakeEnd::NotFinished, reason, now, false};
    }
    const QString reason =
        (lost.folderGone ? tr("The folder %1 went away while %2 was written in it, which stopped the recording; "
                              "the recording is not there.")
                               .arg(folder, name)
         : sequence ? tr("The folder %1 went away while it was written, which stopped the recording; the recording "
                         "is not there.")
                          .arg(file)
                    : tr("The file %1 went away while it was written, which stopped the recording; the "
                         "recording is not there.")
                          .arg(file))
        + (next.isEmpty() ? QString() : QLatin1Char(' ') + next);
    return {LostTakeEnd::Lost, reason, lost.file, ofFolder};
}

void TakeKeeper::keepTakeOnRecord(const QString& file, bool unfinished)
{
    if (file.isEmpty())
        return;
    // A journal kept beside the take (a file: a link or another entry put at its name is none), or
    // one that may lie in a folder gone with the take.
    const bool folderThere = QFileInfo(QFileInfo(file).path()).isDir();
    struct stat st {};
    const std::string journal = VynQTMovie::TakeJournalPath(QFile::encodeName(QDir::cleanPath(file)).toStdString());
    if (!(::lstat(journal.c_str(), &st) == 0 && S_ISREG(st.st_mode)) && (folderThere || !unfinished))
        return;
    // One that ended whole: whatever lies at its journal's name is none of its.
    if (MediaLib::TakeEndedWhole(QFile::encodeName(QDir::cleanPath(file)).toStdString()))
        return;
    QStringList kept = Settings::getInstance()->getKeptTakes();
    if (!kept.contains(file))
        Settings::getInstance()->setKeptTakes(kept << file);
    // The next start says it was cut while written, not by the program's end.
    QStringList cut = Settings::getInstance()->getTakesCutWhileWritten();
    if (!cut.contains(file))
        Settings::getInstance()->setTakesCutWhileWritten(cut << file);
}

void TakeKeeper::forgetTakeOnRecord(const QString& file)
{
    QStringList kept = Settings::getInstance()->getKeptTakes();
    if (kept.removeAll(file))
        Settings::getInstance()->setKeptTakes(kept);
    QStringList cut = Settings::getInstance()->getTakesCutWhileWritten();
    if (cut.removeAll(file))
        Settings::getInstance()->setTakesCutWhileWritten(cut);
}

void TakeKeeper::watchTakeJournal(const QString& file)
{
    QString reason;
    bool nameTaken = false;
    for (const VynQTMovie::TakeJournalTrouble& t : VynQTMovie::TakeJournalTroubles()) {
        const QString take = QFile::decodeName(QByteArray::fromStdString(t.takePath));
        if (QFileInfo(take) != QFileInfo(file))
            continue;
        // Another entry put at the journal's name: the take goes on without one, which is said only
        // if it then cannot be finished (its stop, or the next start after the program's end).
        nameTaken = t.error == EEXIST;
        reason = nameTaken ? tr("Another file holds the name of the journal of %1: the take goes on without one.")
                                 .arg(QDir::toNativeSeparators(file))
                           : tr("The journal of %1 cannot be written (%2): the take goes on, but it would be lost "
                                "if the program stopped now.")
                                 .arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(std::strerror(t.error)));
        break;
    }
    if (reason == m_journalTrouble)
        return;
    const bool shown = !m_journalTrouble.isEmpty() && !m_journalNameTaken;
    m_journalTrouble = reason;
    m_journalNameTaken = nameTaken;
    Settings::getInstance()->setTakeInProgress(file, reason);
    if (!reason.isEmpty() && !nameTaken)
        emit journalFailing(reason, file);
    else if (shown)
        emit journalFailingCleared();
}

void TakeKeeper::forgetTakeInProgress()
{
    QString trouble;
    if (!Settings::getInstance()->getTakeInProgress(trouble).isEmpty())
        Settings::getInstance()->setTakeInProgress(QString());
    if (m_journalTrouble.isEmpty())
        return;
    const bool shown = !m_journalNameTaken;
    m_journalTrouble.clear();
    m_journalNameTaken = false;
    if (shown)
        emit journalFailingCleared();
}

void TakeKeeper::holdTakeFile(const QString& file, const struct stat& seen)
{
    // Held from the first look, to find the file again if it is moved.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    struct stat held {};
    if (fd >= 0 && (::fstat(fd, &held) != 0 || held.st_dev != seen.st_dev || held.st_ino != seen.st_ino)) {
        // Replaced between the two looks: the next poll sees it.
        ::close(fd);
        return;
    }
    m_watched.fileSeen = true;
    m_watched.fileDevice = seen.st_dev;
    m_watched.fileInode = seen.st_ino;
    m_watched.fileDescriptor = fd;
}

QString TakeKeeper::watchedFilePath() const
{
    const int fd = m_watched.fileDescriptor;
    struct stat held {}, there {};
    if (fd < 0 || ::fstat(fd, &held) != 0 || held.st_nlink == 0)
        return QString();
    char link[4096];
    const ssize_t n = ::readlink(QByteArray("/proc/self/fd/").append(QByteArray::number(fd)).constData(), link,
                                 sizeof link);
    if (n <= 0 || n >= ssize_t(sizeof link))
        return QString();
    const QByteArray path(link, int(n));
    // A link removed reads "... (deleted)", a drive detached a path under another root: the file is
    // reached only where a look finds the same one.
    if (::stat(path.constData(), &there) != 0 || there.st_dev != held.st_dev || there.st_ino != held.st_ino)
        return QString();
    return QFile::decodeName(path);
}

void TakeKeeper::firstLookAtTakeFile(const QString& file, const QString& folder)
{
    // The writers have made the file: it is held at once, not only at the next poll.
    if (m_watched.fileSeen)
        return;
    struct stat fileStat {}, folderStat {};
    if (file.isEmpty() || folder.isEmpty() || ::stat(QFile::encodeName(file).constData(), &fileStat) != 0
        || ::stat(QFile::encodeName(folder).constData(), &folderStat) != 0)
        return;
    if (!m_watched.folderSeen
        || (folderStat.st_dev == m_watched.folderDevice && folderStat.st_ino == m_watched.folderInode))
        holdTakeFile(file, fileStat);
}

void TakeKeeper::forgetWatchedTake()
{
    if (m_watched.fileDescriptor >= 0)
        ::close(m_watched.fileDescriptor);
    m_watched = WatchedTake();
}

bool TakeKeeper::journalThere(const QString& takePath)
{
    struct stat st {};
    const std::string journal = VynQTMovie::TakeJournalPath(QFile::encodeName(QDir::cleanPath(takePath)).toStdString());
    // A folder in the journal's place takes no journal's name: the take goes on without one.
    return ::lstat(journal.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
