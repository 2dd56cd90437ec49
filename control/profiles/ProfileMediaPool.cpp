/*
 * Saves the switcher's media pool into files below one media folder beside the profile, and puts
 * those files back by upload. On a save, the fromApi walks read slots, names and hashes, and the
 * toXml walks then find or write a file for each item and correct its path. On a restore, the pool
 * is cleared in stage 3; items the media players show go up in stages 4 (stills) and 6 (clips),
 * the rest in 5 and 7. Transfers end on other threads, so nodes wait on mutex-guarded state, which
 * must be reset before the transfer is started. A clip is one transfer shared by its frame nodes:
 * the clip starts it and the frames wait for it.
 */
#include "ProfileMediaPool.h"

#include "APIFrame.h"
#include "AudioLoadSave.h"
#include "MediaTransferQueue.h"
#include "ProfileMediaPlayers.h"
#include "ProfileTransferWait.h"
#include "ProfileTree.h"
#include "Transfer.h"
#include "TransferQueueWaiter.h"
#include "VynCommonQt.h"
#include "VynSwitcherInterfaceIds.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QVector>

#include <new>

// First part of each path written into a profile, and the one first part profileMediaFile accepts.
// Profiles already saved carry this text, so a changed name makes their media unreachable.
const char kMediaDirName[] = "IXOR Media Pool";

namespace {

// Highest number existingDuplicates looks for. makePathUnique hands out numbers up to 998, so each
// number it gives is found again by a later save.
constexpr int kMaxDuplicate = 999;

bool allDigits(const QString& text)
{
    // An empty text counts as no number, so a base name that ends in a space does not lose that
    // space to the chop in AppendFileDuplicateIndex.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

int32_t statusOf(TransferResult result)
{
    // Three outcomes stay apart: success, a cancel (1) and failure. The default branch makes any
    // other transfer result a failure.
    switch (result) {
    case Complete:
        return kProfileOk;
    case Cancelled:
        return 1;
    default:
        return kProfileFailed;
    }
}

// The media folder's own path below the profile's folder.
QString mediaPath(const QString& name, const char* format)
{
    // One multi-argument arg: a "%1" in the name stays as it is.
    return QString::fromLatin1(format).arg(QLatin1String(kMediaDirName), profileSafeFileName(name));
}

// A pool item as the operator knows it: its number and its name.
QString itemLabel(const char* kind, unsigned int index, const QString& name)
{
    // Slots count from 0 and labels from 1. The value is widened before the addition, so the
    // largest unsigned index does not wrap to 0. Index 4 with the name Logo gives: Still 5 "Logo".
    const QString number = QString::number(qulonglong(index) + 1);
    if (name.isEmpty())
        return QStringLiteral("%1 %2").arg(QLatin1String(kind), number);
    return QStringLiteral("%1 %2 \"%3\"").arg(QLatin1String(kind), number, name);
}

// A text property a node sets itself: its own walks do nothing.
class NodeText : public ProfilePropertyQString {
public:
    using ProfilePropertyQString::ProfilePropertyQString;
    // Both walks report success without touching the value. The owning node fills it in its own
    // fromApi and reads it in its own toApi, so the text must be set there or it stays unset.
    bool fromApi(const QString&) override { return true; }
    bool toApi(const QString&) override { return true; }
};

// Fetches an item the cache lacks through the transfer queue (which fills the cache).
template <class Transfer>
bool fetch(QSharedPointer<Transfer> transfer, ProfileNode* node, IVynSwitcher* switcher)
{
    // A transfer that could not be created counts as not fetched, so the caller ends its attempts.
    if (!transfer)
        return false;
    // The wait is shared with the signal handler and not a local object: when the waiter gives up
    // early, the transfer may still end later and call finish on it.
    auto wait = std::make_shared<ProfileMediaWait>();
    wait->start();
    // A direct connection runs the handler in the thread that ends the transfer. The calling
    // thread is blocked in the wait below and could not handle a queued call.
    QObject::connect(transfer.data(), &Transfer::complete, transfer.data(),
                     [wait](auto, TransferResult result, auto...) { wait->finish(statusOf(result)); },
                     Qt::DirectConnection);
    if (!TransferQueue::GetInstance()->queue(transfer))
        return false;
    ProfileDisconnectWatch watch(switcher);
    // Any end but success, be it a cancel, a disconnect or a time-out, also takes the transfer out
    // of the queue, so it does not run on with nobody waiting for it.
    const int32_t status = wait->wait(node, &watch);
    if (status != kProfileOk)
        TransferQueue::GetInstance()->cancel(transfer);
    return status == kProfileOk;
}

// Queues an upload and waits for its end, whichever way it ends. A cancel of the node cancels the
// upload and gives 1; any other end but success (a cancel by someone else too) is reported with
// `what` and the reason, and fails the node.
template <class T>
int32_t uploadAndWait(ProfileNode* node, ProfileMediaWait& wait, const QSharedPointer<T>& upload,
                      IVynSwitcher* switcher, const QString& what)
{
    // Reset and connected before the upload is queued: the upload may end before wait is entered,
    // and a later start would erase that result and leave the wait to run until it gives up.
    wait.start();
    wait.finishOn(upload, node);
    int32_t status = kProfileFailed;
    if (TransferQueue::GetInstance()->queue(upload)) {
        ProfileDisconnectWatch watch(switcher);
        status = wait.wait(node, &watch);
    } else {
        // A refused upload never sends a signal, so the wait is finished by hand here, which gives
        // the report below its reason.
        wait.finish(kProfileFailed, QStringLiteral("the switcher is not connected"));
    }
    if (status != kProfileOk)
        TransferQueue::GetInstance()->cancel(upload);
    // Tested before the status, so a cancel gives 1 even when the upload failed because of it, and
    // no failure is reported for something the operator stopped.
    if (node->isCancelling())
        return 1;
    if (status == kProfileOk)
        return kProfileOk;
    // One multi-argument arg: a "%1" in a file name stays as it is.
    node->report(QStringLiteral("%1 was not uploaded: %2.").arg(what, wait.reason()));
    return kProfileFailed;
}

// Copies an item from the transfer cache into a file (`save` starts the copy, finishing `wait`);
// one the cache lacks (or whose copy failed) is fetched through the queue, then copied once more.
template <class Save, class MakeTransfer>
bool saveFromCache(ProfileNode* node, ProfileMediaWait& wait, IVynSwitcher* switcher, Save save,
                   MakeTransfer makeTransfer)
{
    // Two rounds at most. Round 0 tries the cache as it is; if that fails, fetch fills the cache
    // and round 1 copies again. A failure in round 1 ends the loop without another fetch.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Started before save, because the copy can finish on another thread before the wait below
        // begins. It also clears the result of the first round.
        wait.start();
        QSharedPointer<TransferCacheTask> task = save();
        // No task means that no copy was started and nothing will finish the wait, so the code
        // goes straight on to the fetch.
        if (task) {
            ProfileDisconnectWatch watch(switcher);
            const int32_t status = wait.wait(node, &watch);
            // The task is ended whatever the outcome, so a copy given up on does not go on beside
            // the second round, which uses the same wait and file.
            TransferCache::getInstance()->cancel(task);
            if (status == kProfileOk)
                return true;
        }
        // The order matters: fetch is reached only in round 0 and only when the node is not being
        // cancelled, so a cancel does not start a new download.
        if (attempt > 0 || node->isCancelling() || !fetch(makeTransfer(), node, switcher))
            break;
    }
    return false;
}

// The names in the folder that holds `path` below `folder`, read once.
QSet<QString> namesBeside(const QString& folder, const QString& path)
{
    // The path may have folders of its own, so the folder listed is the one that directly holds
    // the file. Hidden and system entries are included, since they occupy a name as well.
    const QFileInfo info(QDir(folder).absoluteFilePath(path));
    const QStringList names =
        info.dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}

// The duplicate-numbered names of `path` (2 and up, in order) that stand in its folder.
QStringList existingDuplicates(const QString& folder, const QString& path)
{
    const QSet<QString> names = namesBeside(folder, path);
    QStringList out;
    // Stops early once as many duplicates are found as the folder has names, so an empty folder
    // costs no round at all. Gaps are allowed: with Logo 2.png and Logo 5.png present, both are
    // returned in that order.
    for (int n = 2; n <= kMaxDuplicate && out.size() < names.size(); ++n) {
        const QString candidate = AppendFileDuplicateIndex(path, n);
        if (names.contains(QFileInfo(candidate).fileName()))
            out << candidate;
    }
    return out;
}

// The duplicate-numbered name of `path` whose file already holds the content; only names that
// stand in the folder are looked at.
template <class Holds>
bool findDuplicate(const QString& folder, const QString& path, Holds holds, QString& duplicate)
{
    // The lowest matching number wins. The result is the relative path, fit for the profile, while
    // the test itself needs the absolute one. Without a match the output argument stays as it was.
    for (const QString& candidate : existingDuplicates(folder, path))
        if (holds(QDir(folder).absoluteFilePath(candidate))) {
            duplicate = candidate;
            return true;
        }
    return false;
}

// Whether a saved item was left out of its file (written without "path") while the switcher
// still holds the media as they were when that file was written.
bool leftOutUnchanged(const ProfileNode* saved, const ProfileProperty* path)
{
    // An unset path alone proves nothing about the content, so the tree must also confirm that the
    // media are unchanged. A node without a tree gets false.
    return !path->isSet() && saved->tree() && saved->tree()->leftOutMediaUnchanged();
}

// Whether a file holds a still, clip frame or clip audio the switcher reports with this hash: it
// was written for the hash, or uploading it gives that content again.
bool fileHoldsStill(const QString& file, unsigned int index, VynSwitcherHash hash)
{
    // The second test covers a file whose own hash differs from the one the switcher reports
    // although the cache knows it as the source of that slot's content.
    return APIFrame::validateFile(file, hash) || TransferCache::getInstance()->stillHeldBy(index, file);
}

bool fileHoldsFrame(const QString& file, unsigned int clip, unsigned int frame, VynSwitcherHash hash)
{
    return APIFrame::validateFile(file, hash) || TransferCache::getInstance()->clipFrameHeldBy(clip, frame, file);
}

bool fileHoldsAudio(const QString& file, IVynSwitcherMediaPool* pool, unsigned int clip, VynSwitcherHash hash)
{
    // The file test comes first, so verify is not run on a path that is no file. The cache is
    // asked when either of the two fails.
    return (QFileInfo(file).isFile() && AudioLoadSave::verify(file, pool, SwitcherHash(hash))) ||
           TransferCache::getInstance()->audioHeldBy(clip, file);
}

} // namespace

// Replaces a trailing number or adds one, and keeps folder and suffix. Logo.png with 2 gives Logo
// 2.png, and Logo 2.png with 3 gives Logo 3.png, not Logo 2 3.png. A number that belongs to the
// name is replaced too: Take 7.png with 2 gives Take 2.png.
QString AppendFileDuplicateIndex(const QString& path, int n)
{
    // The name splits at its first dot: a.b.png has the base a and the suffix b.png, so 2 gives a
    // 2.b.png.
    const QFileInfo info(path);
    QString base = info.baseName();
    const QString suffix = info.completeSuffix();
    const QString folder = info.path();
    const int space = base.lastIndexOf(QLatin1Char(' '));
    const QString tail = space >= 0 ? base.mid(space + 1) : base;
    // The extra 1 removes the space before the number. A base of digits alone has no such space,
    // so qMin holds the chop to its length: for 2024 that is min(4, 5) = 4.
    if (allDigits(tail))
        base.chop(qMin(base.size(), tail.size() + 1));
    QString out = base + QLatin1Char(' ') + QString::number(n);
    // QFileInfo gives a dot as the folder of a bare name. Leaving it out keeps a bare name bare.
    if (folder != QLatin1String("."))
        out = folder + QLatin1Char('/') + out;
    if (!suffix.isEmpty())
        out += QLatin1Char('.') + suffix;
    return out;
}

// Turns a name from the switcher into a single path part. Different names can end up equal, as a/b
// and a:b both give a_b, so callers must still compare content or look for a free number.
QString profileSafeFileName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            out += QLatin1Char('_');
        else
            out += c;
    }
    // Pairs of dots are replaced before the leading dot is tested, because the replacement can
    // change the first character: three dots become an underscore and a dot. No pair of dots is
    // left afterwards, as profileMediaFile refuses a path part that is just two dots.
    out.replace(QLatin1String(".."), QLatin1String("_"));
    if (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('_');
    // Room for a duplicate number and the suffix within common name limits.
    if (out.size() > 200)
        out.truncate(200);
    // Covers an empty name and one of spaces only, so the result is never empty and a path built
    // from it has no empty part.
    if (out.trimmed().isEmpty())
        out = QStringLiteral("_");
    return out;
}

// Resolves a path read from a profile to an existing file below the media folder beside that
// profile. On false, the output argument is left unchanged. Since it fails for a file that does
// not exist, missingFiles also uses it as the test for existence.
bool profileMediaFile(const QString& profilePath, const QString& relative, QString& file)
{
    // The text must be relative and use forward slashes only. A backslash is refused outright,
    // because it separates folders on some platforms and the split below would not see it.
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.startsWith(QLatin1Char('/')) ||
        relative.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = relative.split(QLatin1Char('/'));
    // At least two parts are needed: the media folder and a name in it. The folder's name alone is
    // not a media file.
    if (parts.size() < 2 || parts.first() != QLatin1String(kMediaDirName))
        return false;
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    const QDir dir = QFileInfo(profilePath).dir();
    // canonicalFilePath gives an empty text when the path does not exist, which the test below
    // turns into false for the folder as well as for the file.
    const QString media = QFileInfo(dir.absoluteFilePath(QLatin1String(kMediaDirName))).canonicalFilePath();
    const QString candidate = QFileInfo(dir.absoluteFilePath(relative)).canonicalFilePath();
    // Symbolic links resolved: the file must still lie below the media folder.
    if (media.isEmpty() || candidate.isEmpty() || !candidate.startsWith(media + QLatin1Char('/')))
        return false;
    file = candidate;
    return true;
}

// ProfileMediaWait

void ProfileMediaWait::start()
{
    // Must run before the work that will call finish. The status is preset to failed, so a result
    // counts as success only if somebody reported it.
    QMutexLocker lock(&m_mutex);
    m_status = kProfileFailed;
    m_done = false;
    m_reason.clear();
}

void ProfileMediaWait::finish(int32_t status, const QString& reason)
{
    // Status, flag and reason change under one lock, so a woken waiter sees them together. It may
    // run before wait is entered: the flag stays set and the wait then returns at once.
    QMutexLocker lock(&m_mutex);
    m_status = status;
    m_done = true;
    m_reason = reason;
    m_condition.wakeAll();
}

// Gives the status passed to finish, or its own when profileWaitUntil gives up. A node's cancel
// calls finish(1), so a cancel can come back either way, and both give 1.
int32_t ProfileMediaWait::wait(ProfileNode* node, const ProfileDisconnectWatch* watch)
{
    QMutexLocker lock(&m_mutex);
    if (!profileWaitUntil(
            m_mutex, m_condition, [this] { return m_done; }, node, watch)) {
        const bool cancelling = node && node->isCancelling();
        // Written only when the wait gave up. It replaces any earlier reason, so reason()
        // describes this wait; after a normal end it is the text given to finish, which may be
        // empty.
        m_reason = cancelling                       ? QStringLiteral("the restore was cancelled")
                   : watch && watch->disconnected() ? QStringLiteral("the switcher went away")
                                                    : QStringLiteral("the switcher did not finish it in time");
        return cancelling ? 1 : kProfileFailed;
    }
    return m_status;
}

QString ProfileMediaWait::reason()
{
    QMutexLocker lock(&m_mutex);
    return m_reason;
}

// ProfileMediaPool

ProfileMediaPool::ProfileMediaPool(IVynSwitcher* switcher, ProfileNodeMediaPlayers* players)
    : ProfileNode(QStringLiteral("MediaPool"), QStringLiteral("Media"), QStringLiteral("Media Pool")),
      m_switcher(switcher), m_players(players)
{
    // The lowest stage in the pool: its toApi empties the switcher's pool, so it has to come
    // before the uploads of stages 4 to 7.
    setStage(3);
}

ProfileMediaPool::~ProfileMediaPool() = default;

bool ProfileMediaPool::makePathUnique(const QString& folder, QString& path)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.absoluteFilePath(path)))
        return true;
    // One look at the folder, not one per number.
    const QSet<QString> names = namesBeside(folder, path);
    for (int n = 2; n <= 998; ++n) {
        const QString candidate = AppendFileDuplicateIndex(path, n);
        if (!names.contains(QFileInfo(candidate).fileName())) {
            path = candidate;
            return true;
        }
    }
    return false;
}

// Names the chosen stills and clips for which a restore would find no file. An item counts only if
// it, its group and the pool are all loaded and enabled. Without a tree the list is empty.
QStringList ProfileMediaPool::missingFiles(ProfileTree* tree, const QString& profilePath)
{
    QStringList missing;
    if (!tree)
        return missing;
    auto chosen = [](ProfileNode* n) { return n->loaded() && n->enabled(); };
    auto hasFile = [&](ProfileProperty* p) {
        QVariant relative;
        QString file;
        // Fails for a property that is absent, unset or refers to no usable file. The null test is
        // needed because getProperty is asked for a path on every child of a clip.
        return p && p->value(relative) && profileMediaFile(profilePath, relative.toString(), file);
    };
    for (ProfileNode* area : tree->rootNode()->getChildren()) {
        if (!dynamic_cast<ProfileMediaPool*>(area) || !chosen(area))
            continue;
        for (ProfileNode* group : area->getChildren()) {
            if (!chosen(group))
                continue;
            for (ProfileNode* item : group->getChildren()) {
                if (!chosen(item))
                    continue;
                if (auto* still = dynamic_cast<ProfileNodeStill*>(item)) {
                    unsigned int index = 0;
                    still->getIndex(index);
                    if (!hasFile(still->getProperty(QStringLiteral("path"))))
                        missing << QStringLiteral("Still %1").arg(index + 1);
                } else if (auto* clip = dynamic_cast<ProfileNodeClip*>(item)) {
                    // A clip is listed only if none of its children has a file: one frame or the
                    // audio alone is enough to keep it off the list, even when other frames have
                    // none.
                    bool any = false;
                    for (ProfileNode* child : clip->getChildren())
                        any = any || hasFile(child->getProperty(QStringLiteral("path")));
                    if (!any)
                        missing << QStringLiteral("Clip %1").arg(clip->getIndex() + 1);
                }
            }
        }
    }
    return missing;
}

// Builds a byte string to compare for equality, not to parse. Each entry is a state letter, a hash
// where there is one, and the name ended by a zero byte. A clip of two frames adds four entries:
// the clip, both frames and the audio. If the pool itself cannot be read, the result is empty.
QByteArray ProfileMediaPool::poolContent(IVynSwitcher* switcher)
{
    QByteArray out;
    // A value that cannot be read counts as one of its own.
    auto add = [&out](bool read, bool valid, const VynSwitcherHash* hash, const QString& name) {
        out.append(!read ? 'x' : valid ? 'v' : '-');
        if (hash)
            out.append(reinterpret_cast<const char*>(hash->data), sizeof(hash->data));
        out.append(name.toUtf8()).append('\0');
    };
    COMPtr<IVynSwitcherMediaPool> pool;
    COMPtr<IVynSwitcherStills> stills;
    uint32_t stillCount = 0, clipCount = 0;
    if (!pool.queryFrom(switcher, IID_IVynSwitcherMediaPool) || pool->GetStills(stills.out()) != S_OK ||
        stills->GetCount(&stillCount) != S_OK || pool->GetClipCount(&clipCount) != S_OK)
        return out;
    for (uint32_t i = 0; i < stillCount; ++i) {
        bool valid = false;
        VynSwitcherHash hash{};
        AdaptableString name;
        const bool read =
            stills->IsValid(i, &valid) == S_OK && stills->GetHash(i, &hash) == S_OK && stills->GetName(i, name) == S_OK;
        add(read, valid, &hash, QString(name));
    }
    for (uint32_t c = 0; c < clipCount; ++c) {
        COMPtr<IVynSwitcherClip> clip;
        bool valid = false, audio = false;
        uint32_t frames = 0;
        AdaptableString name, audioName;
        VynSwitcherHash audioHash{};
        if (pool->GetClip(c, clip.out()) != S_OK) {
            // A clip that cannot be opened still adds an entry, so the entries of later clips do
            // not pass for its own.
            add(false, false, nullptr, QString());
            continue;
        }
        bool read = clip->IsValid(&valid) == S_OK && clip->GetName(name) == S_OK && clip->GetFrameCount(&frames) == S_OK;
        // The frame count is part of the clip's entry, as in Intro/25, so a clip that changed its
        // length differs there already.
        add(read, valid, nullptr, QStringLiteral("%1/%2").arg(QString(name)).arg(frames));
        for (uint32_t f = 0; f < frames; ++f) {
            bool frameValid = false;
            VynSwitcherHash hash{};
            read = clip->IsFrameValid(f, &frameValid) == S_OK && clip->GetFrameHash(f, &hash) == S_OK;
            add(read, frameValid, &hash, QString());
        }
        read = clip->IsAudioValid(&audio) == S_OK && clip->GetAudioHash(&audioHash) == S_OK &&
               clip->GetAudioName(audioName) == S_OK;
        add(read, audio, &audioHash, QString(audioName));
    }
    return out;
}

int32_t ProfileMediaPool::setUp()
{
    // Clears what an earlier set-up left, so the two groups do not appear twice when this runs
    // again.
    tearDown();
    COMPtr<IVynSwitcherMediaPool> pool;
    if (!m_switcher || !pool.queryFrom(m_switcher.get(), IID_IVynSwitcherMediaPool))
        return kProfileFailed;
    // Cancelling is tested before each group is built. A cancel after the first one leaves the
    // pool with its stills group only, and returns 1.
    if (isCancelling())
        return 1;
    COMPtr<IVynSwitcherStills> stills;
    if (pool->GetStills(stills.out()) != S_OK || !stills)
        return kProfileFailed;
    appendChild(new ProfileNodeMediaPoolStills(m_switcher.get(), stills.get(), m_players));
    if (isCancelling())
        return 1;
    appendChild(new ProfileNodeMediaPoolClips(m_switcher.get(), pool.get(), m_players));
    return kProfileOk;
}

int32_t ProfileMediaPool::toApi(const QString&)
{
    {
        // The waiter is made before the cancel, so it is already there when the transfers end. The
        // pool is cleared only after this block, as a transfer still running could otherwise write
        // into the emptied pool.
        TransferQueueWaiter waiter(m_switcher.get());
        TransferQueue::GetInstance()->cancelAllTransfers();
        waiter.waitForCancelAllTransfers(TransferQueueWaiter::kWaitMs);
    }
    COMPtr<IVynSwitcherMediaPool> pool;
    if (!pool.queryFrom(m_switcher.get(), IID_IVynSwitcherMediaPool))
        return kProfileFailed;
    // Any non-negative result counts as success, where the reads in setUp insist on S_OK.
    return pool->Clear() >= 0 ? kProfileOk : kProfileFailed;
}

// ProfileNodeMediaPoolStills

ProfileNodeMediaPoolStills::ProfileNodeMediaPoolStills(IVynSwitcher* switcher, IVynSwitcherStills* stills,
                                                       ProfileNodeMediaPlayers* players)
    : ProfileNode(QStringLiteral("Stills"), QString(), QString()), m_switcher(switcher), m_stills(stills),
      m_players(players)
{
    setStage(3);
    uint32_t count = 0;
    if (m_stills && m_stills->GetCount(&count) == S_OK)
        m_count = count;
}

ProfileNodeMediaPoolStills::~ProfileNodeMediaPoolStills() = default;

int32_t ProfileNodeMediaPoolStills::setUp()
{
    // One template stands for all stills: its copies come from ProfileNodeStill::create and share
    // this group as parent, and so also the slot cursor in getNextIndex.
    appendChildTemplate(new ProfileNodeStill(m_stills.get(), this));
    return kProfileOk;
}

// Gives each used slot once, in rising order. With 4 slots of which 0 and 3 are valid, the calls
// give 0, then 3, then false. The cursor moves before the validity test, so an empty or unreadable
// slot is passed over and cannot stop the search.
bool ProfileNodeMediaPoolStills::getNextIndex(unsigned int& index)
{
    while (m_stills && m_next < m_count) {
        index = m_next++;
        bool valid = false;
        if (m_stills->IsValid(index, &valid) == S_OK && valid)
            return true;
    }
    return false;
}

int32_t ProfileNodeMediaPoolStills::toApi(const QString&)
{
    // Runs in stage 3, while the stills are still waiting in stage 5. Moving the ones in use to 4
    // puts their uploads first. Repeated indexes do no harm, as the list is only searched. Clip
    // slots are collected as well but not used here.
    QList<int> stills, clips;
    if (m_players)
        m_players->getReferences(stills, clips);
    for (ProfileNode* child : getChildren()) {
        auto* still = dynamic_cast<ProfileNodeStill*>(child);
        unsigned int index = 0;
        if (still && still->getIndex(index) && stills.contains(int(index)))
            still->setStageRecursively(4);
    }
    return kProfileOk;
}

// ProfileNodeStill

ProfileNodeStill::ProfileNodeStill(IVynSwitcherStills* stills, ProfileNodeMediaPoolStills* parent)
    : ProfileNode(QStringLiteral("Still"), QString(), QString()), m_stills(stills), m_parent(parent)
{
    setStage(5);
    setCost(10000.0f);
}

ProfileNodeStill::~ProfileNodeStill() = default;

// Gives null when memory runs out, so the caller must test the result.
ProfileNode* ProfileNodeStill::create() { return new (std::nothrow) ProfileNodeStill(m_stills.get(), m_parent); }

int32_t ProfileNodeStill::setUp()
{
    tearDown();
    m_index = new ProfilePropertyIndex(this, QString());
    m_name = new NodeText(QStringLiteral("name"));
    m_path = new NodeText(QStringLiteral("path"));
    for (ProfileProperty* p : {static_cast<ProfileProperty*>(m_index), static_cast<ProfileProperty*>(m_name),
                               static_cast<ProfileProperty*>(m_path)}) {
        p->setStage(5);
        appendProperty(p);
    }
    return kProfileOk;
}

bool ProfileNodeStill::getIndex(unsigned int& index) const { return m_index && m_index->value(index); }

// finish(1) wakes a thread waiting in toXml or toApi straight away. Both use the same m_wait, so
// one call serves a save and a restore.
void ProfileNodeStill::cancel()
{
    ProfileNode::cancel();
    m_wait.finish(1);
}

// The end of a copy that toXml started with this node as its receiver. It finishes the wait on
// which saveFromCache is blocked.
void ProfileNodeStill::cacheResult(bool ok) { m_wait.finish(ok ? kProfileOk : kProfileFailed); }

int32_t ProfileNodeStill::fromApi(const QString&)
{
    unsigned int index = 0;
    // The group has no further valid slot. The 1 says that this node stands for no still, as
    // distinct from a failed read.
    if (!m_parent->getNextIndex(index))
        return 1;
    m_index->setValue(index);
    AdaptableString name;
    if (m_stills->GetName(index, name) < 0)
        return kProfileFailed;
    m_name->setValue(QString(name));
    // Only a proposal: two stills named Logo both get Logo.png here. toXml compares the content
    // and gives the second one a number if the pictures differ.
    m_path->setValue(mediaPath(QString(name), "%1/%2.png"));
    return kProfileOk;
}

int32_t ProfileNodeStill::fromXml(const QString& path)
{
    // Marks the node as read from a profile. toXml then leaves its path alone, and compareMedia
    // knows which side is the saved one. The profile's path is kept to resolve the relative media
    // path later.
    m_fromFile = true;
    m_profilePath = path;
    return kProfileOk;
}

// Compares a still read from the switcher with one read from a profile: 1 for the same, 0 for
// different or not provable, -1 when the two are not such a pair.
int ProfileNodeStill::compareMedia(const ProfileNode* other) const
{
    const auto* saved = dynamic_cast<const ProfileNodeStill*>(other);
    if (m_fromFile || !saved || !saved->m_fromFile)
        return -1;
    unsigned int index = 0, savedIndex = 0;
    QString name, savedName, relative, file;
    VynSwitcherHash hash{};
    // The results of value are compared too, so a name that is set on one side only counts as a
    // difference, even if both texts are empty.
    if (!getIndex(index) || !saved->getIndex(savedIndex) || index != savedIndex ||
        m_name->value(name) != saved->m_name->value(savedName) || name != savedName)
        return 0;
    // Must come before the file is looked up: a still left out of the profile has no path, so the
    // next test would call it different.
    if (leftOutUnchanged(saved, saved->m_path))
        return 1;
    if (!saved->m_path->value(relative) || !profileMediaFile(saved->m_profilePath, relative, file) ||
        m_stills->GetHash(index, &hash) != S_OK)
        return 0;
    return fileHoldsStill(file, index, hash) ? 1 : 0;
}

// Looks for a file in three steps: the proposed name, its existing duplicates, then a new name. If
// Logo.png holds another picture and Logo 2.png holds this one, the path becomes Logo 2.png and
// nothing is copied.
int32_t ProfileNodeStill::toXml(const QString& folder)
{
    if (m_fromFile)
        return kProfileOk;
    unsigned int index = 0;
    QString path, name;
    VynSwitcherHash hash{};
    if (!getIndex(index) || !m_path->value(path) || !m_name->value(name))
        return kProfileFailed;
    // A still that cannot be had is written without "path", and named once.
    auto leftOut = [&] {
        // Without a path, toApi has nothing to upload and returns success, so one unsaved still
        // does not make a later restore fail. kProfileOk lets the rest of the profile be written.
        m_path->reset();
        reportOmission(QStringLiteral("%1 could not be saved").arg(itemLabel("Still", index, name)));
        return kProfileOk;
    };
    if (m_stills->GetHash(index, &hash) != S_OK)
        return leftOut();
    const QDir dir(folder);
    // The file is there with this content, from an earlier save or from another still of the same
    // name and picture, which then share it.
    if (fileHoldsStill(dir.absoluteFilePath(path), index, hash))
        return kProfileOk;
    QString duplicate;
    if (findDuplicate(folder, path, [&](const QString& file) { return fileHoldsStill(file, index, hash); }, duplicate))
        return m_path->setValue(duplicate) ? kProfileOk : kProfileFailed;
    // A file of other content under the name: the next free duplicate number.
    if (!ProfileMediaPool::makePathUnique(folder, path) || !m_path->setValue(path))
        return leftOut();

    const QString file = dir.absoluteFilePath(path);
    // The path property was set just before, so the profile names the file being written. If the
    // copy fails, leftOut takes that path back.
    if (saveFromCache(
            this, m_wait, m_parent->switcher(),
            [&] { return TransferCache::getInstance()->saveStill(index, file, this); },
            [&] { return StillTransfer::Download(index); }))
        return kProfileOk;
    return leftOut();
}

int32_t ProfileNodeStill::toApi(const QString& profilePath)
{
    unsigned int index = 0;
    if (!getIndex(index))
        return kProfileFailed;
    QString relative, name, file;
    // A still saved without a path is left out of the upload without an error.
    if (!m_path->value(relative))
        return kProfileOk;
    m_name->value(name);
    if (!profileMediaFile(profilePath, relative, file)) {
        report(QStringLiteral("The file of still %1 is not inside the profile's media folder").arg(index));
        return kProfileFailed;
    }
    QSharedPointer<StillTransfer> upload = StillTransfer::Upload(index, QUrl::fromLocalFile(file), name);
    if (!upload)
        return kProfileFailed;
    const QString what = QStringLiteral("Still %1 (%2)").arg(QString::number(index + 1), QFileInfo(file).fileName());
    // Blocks until the upload has ended, so the stage of this node does not finish with its still
    // under way.
    return uploadAndWait(this, m_wait, upload, m_parent->switcher(), what);
}

// ProfileNodeMediaPoolClips

ProfileNodeMediaPoolClips::ProfileNodeMediaPoolClips(IVynSwitcher* switcher, IVynSwitcherMediaPool* pool,
                                                     ProfileNodeMediaPlayers* players)
    : ProfileNode(QStringLiteral("Clips"), QString(), QString()), m_switcher(switcher), m_pool(pool),
      m_players(players)
{
    setStage(3);
}

ProfileNodeMediaPoolClips::~ProfileNodeMediaPoolClips() = default;

int32_t ProfileNodeMediaPoolClips::setUp()
{
    uint32_t count = 0;
    if (!m_pool || m_pool->GetClipCount(&count) != S_OK)
        return kProfileFailed;
    // Each clip gets its own node, bound to slot i. A slot that cannot be opened is passed over
    // without moving the others: if slot 1 fails, the nodes still carry 0 and 2.
    for (uint32_t i = 0; i < count; ++i) {
        COMPtr<IVynSwitcherClip> clip;
        if (m_pool->GetClip(i, clip.out()) == S_OK && clip)
            appendChild(new ProfileNodeClip(clip.get(), i, this));
    }
    return kProfileOk;
}

int32_t ProfileNodeMediaPoolClips::toApi(const QString&)
{
    QList<int> stills, clips;
    if (m_players)
        m_players->getReferences(stills, clips);
    for (ProfileNode* child : getChildren()) {
        auto* clip = dynamic_cast<ProfileNodeClip*>(child);
        // Takes the clip with its frames and audio from stage 7 to 6. They must move together,
        // since the frames wait for the upload that the clip starts.
        if (clip && clips.contains(int(clip->getIndex())))
            clip->setStageRecursively(6);
    }
    return kProfileOk;
}

// ProfileNodeClip

ProfileNodeClip::ProfileNodeClip(IVynSwitcherClip* clip, unsigned int index, ProfileNodeMediaPoolClips* parent)
    : ProfileNode(QStringLiteral("Clip"), QString(), QString()), m_clip(clip), m_index(index), m_parent(parent)
{
    setStage(7);
}

ProfileNodeClip::~ProfileNodeClip()
{
    // The upload's end may still come from the queue's thread: it must not reach this node.
    QSharedPointer<ClipTransfer> upload;
    {
        QMutexLocker lock(&m_mutex);
        // Only the swap is done under the lock. Disconnect and cancel follow without it, because a
        // handler already running on the queue's thread needs m_mutex to finish.
        upload.swap(m_upload);
    }
    if (upload) {
        QObject::disconnect(upload.data(), nullptr, this, nullptr);
        TransferQueue::GetInstance()->cancel(upload);
    }
}

int32_t ProfileNodeClip::setUp()
{
    tearDown();
    auto* index = new ProfilePropertyIndex(nullptr, QString());
    // The index is set at once, as the slot is known here. fromXml later finds the property by its
    // name and takes the profile's value back into m_index.
    index->setValue(m_index);
    index->setStage(7);
    appendProperty(index);
    m_name = new NodeText(QStringLiteral("name"));
    m_name->setStage(7);
    appendProperty(m_name);
    appendChildTemplate(new ProfileNodeClipFrame(m_clip.get(), this));
    appendChildTemplate(new ProfileNodeClipAudio(m_clip.get(), m_index, m_parent, this));
    return kProfileOk;
}

// Gives the valid frames in rising order: of 5 frames with number 2 invalid, it yields 0, 1, 3 and
// 4. m_frameCount comes from the clip's fromApi, which must therefore run first. A failed read
// ends the search without moving the cursor.
bool ProfileNodeClip::getNextFrameIndex(unsigned int& index)
{
    while (m_nextFrame < m_frameCount) {
        bool valid = false;
        if (m_clip->IsFrameValid(m_nextFrame, &valid) < 0)
            return false;
        index = m_nextFrame++;
        if (valid)
            return true;
    }
    return false;
}

bool ProfileNodeClip::getNextAudioIndex(unsigned int& index)
{
    // Gives index 0 once and false from then on, so the audio template yields at most one node per
    // clip.
    if (m_audioTaken)
        return false;
    m_audioTaken = true;
    index = 0;
    return true;
}

void ProfileNodeClip::cancel()
{
    ProfileNode::cancel();
    QMutexLocker lock(&m_mutex);
    // Wakes the frames that wait for an upload. m_status is left alone, because waitForClipFrame
    // looks at isCancelling before it uses the status.
    m_done = true;
    m_condition.wakeAll();
    // The copies of a save have a wait of their own, so it must be ended separately from the
    // upload state above.
    m_copy.finish(1);
}

void ProfileNodeClip::cacheResult(bool ok) { m_copy.finish(ok ? kProfileOk : kProfileFailed); }

int32_t ProfileNodeClip::fromApi(const QString&)
{
    bool valid = false, audio = false;
    uint32_t frames = 0;
    if (m_clip->IsValid(&valid) < 0 || m_clip->IsAudioValid(&audio) < 0 || m_clip->GetFrameCount(&frames) < 0)
        return kProfileFailed;
    m_frameCount = frames;
    // Left out only when there is neither a picture nor sound. A clip with audio alone is kept,
    // with its name unset, while a valid clip of 0 frames without audio gives 1.
    if (!(valid && frames) && !audio)
        return 1;
    if (valid) {
        AdaptableString name;
        if (m_clip->GetName(name) < 0)
            return kProfileFailed;
        m_name->setValue(QString(name));
    }
    return kProfileOk;
}

int32_t ProfileNodeClip::fromXml(const QString&)
{
    auto* index = dynamic_cast<ProfilePropertyIndex*>(getProperty(QStringLiteral("index")));
    unsigned int v = 0;
    m_fromFile = true;
    if (!index || !index->value(v))
        return kProfileFailed;
    // The profile's slot replaces the one given at construction. It must be in place before the
    // audio child's fromXml, which copies it from here.
    m_index = v;
    return kProfileOk;
}

int32_t ProfileNodeClip::toXml(const QString& folder)
{
    if (m_fromFile)
        return kProfileOk;
    bool valid = false;
    if (m_clip->IsValid(&valid) < 0)
        return 1;
    QList<ProfileNodeClipFrame*> frames;
    for (ProfileNode* child : getChildren())
        if (auto* f = dynamic_cast<ProfileNodeClipFrame*>(child))
            frames.append(f);
    QString name;
    m_name->value(name);
    // Frames that cannot be had are written without "path" from the first of them on, and the
    // clip is named once; its name, its audio and the rest of the profile are written.
    auto leftOut = [&](int from) {
        for (int j = from; j < frames.size(); ++j)
            frames[j]->pathProperty()->reset();
        unsigned int frame = 0;
        if (from > 0 && from < frames.size() && frames[from]->indexProperty()->value(frame))
            reportOmission(QStringLiteral("%1 could not be saved from frame %2 on")
                       .arg(itemLabel("Clip", m_index, name), QString::number(qulonglong(frame) + 1)));
        else
            reportOmission(QStringLiteral("%1 could not be saved").arg(itemLabel("Clip", m_index, name)));
        return kProfileOk;
    };
    bool audio = false;
    const bool audioKnown = m_clip->IsAudioValid(&audio) >= 0;
    if (!valid)
        // Emptied since it was read: only its audio is left to write.
        return audioKnown && audio ? kProfileOk : 1;
    if (frames.isEmpty())
        // A clip the switcher calls valid without one frame it can hand over.
        return m_frameCount > 0 ? leftOut(0) : kProfileOk;
    const QDir dir(folder);
    auto holds = [&](const QString& file, unsigned int frame, VynSwitcherHash hash) {
        return fileHoldsFrame(file, m_index, frame, hash);
    };
    // Gives 1 when file, hash and frame are filled in, 0 when the node has no index or path and
    // can be passed over, and -1 when the hash cannot be read and no comparison is possible.
    auto fileOf = [&](ProfileNodeClipFrame* f, QString& file, VynSwitcherHash& hash, unsigned int& frame) {
        QString path;
        if (!f->indexProperty()->value(frame) || !f->pathProperty()->value(path))
            return 0;
        if (m_clip->GetFrameHash(frame, &hash) != S_OK)
            return -1;
        file = dir.absoluteFilePath(path);
        return 1;
    };
    // Whether the clip's files below its current folder name all hold their frames (-1: a hash
    // cannot be read), and whether one of them stands there with other content.
    auto check = [&](bool& clash) {
        clash = false;
        bool all = true;
        for (ProfileNodeClipFrame* f : frames) {
            QString file;
            VynSwitcherHash hash{};
            unsigned int frame = 0;
            const int r = fileOf(f, file, hash, frame);
            if (r < 0)
                return -1;
            if (r == 0 || holds(file, frame, hash))
                continue;
            all = false;
            // A file that does not exist is no clash, only a copy still to be made. A folder left
            // half filled by an earlier save thus keeps its name and is completed in pass 2.
            if (QFileInfo::exists(file))
                clash = true;
        }
        return all ? 1 : 0;
    };
    // Pass 1: a clip folder of the name that holds other content gives the clip's files a
    // duplicate number: that of a folder that already holds them all, else the next free one (the
    // clip keeps its name on the switcher).
    bool clash = false;
    if (check(clash) < 0)
        return leftOut(0);
    if (clash) {
        if (name.isEmpty())
            return leftOut(0);
        const QString mediaFolder = dir.absoluteFilePath(QLatin1String(kMediaDirName));
        const QString plain = profileSafeFileName(name);
        bool found = false;
        for (const QString& candidate : existingDuplicates(mediaFolder, plain)) {
            // The frame paths are built from m_fileName, so it has to be set before generatePath,
            // and both before check, which then looks into the candidate's folder.
            m_fileName = candidate;
            for (ProfileNodeClipFrame* f : frames)
                f->generatePath();
            bool unused = false;
            const int r = check(unused);
            if (r < 0)
                return leftOut(0);
            // Only a folder with every frame is taken over. Example: the folder Intro holds
            // another clip and Intro 2 holds all of this one, so Intro 2 is used; with one frame
            // different there, the clip goes to Intro 3 if that is free.
            if (r > 0) {
                found = true;
                break;
            }
        }
        if (!found) {
            QString unique = plain;
            if (!ProfileMediaPool::makePathUnique(mediaFolder, unique))
                return leftOut(0);
            m_fileName = unique;
            for (ProfileNodeClipFrame* f : frames)
                f->generatePath();
        }
    }
    // Pass 2: the copies, ending before the first frame that cannot be had.
    for (int i = 0; i < frames.size(); ++i) {
        QString file;
        VynSwitcherHash hash{};
        unsigned int frame = 0;
        const int r = fileOf(frames[i], file, hash, frame);
        if (r < 0)
            return leftOut(i);
        // Frames whose file already has the right content are not copied again.
        if (r == 0 || holds(file, frame, hash))
            continue;
        const bool saved = saveFromCache(
            this, m_copy, m_parent->switcher(),
            [&] { return TransferCache::getInstance()->saveClipFrame(m_index, frame, file, this); },
            [&] { return ClipTransfer::Download(m_index, false); });
        if (!saved)
            return leftOut(i);
    }
    return kProfileOk;
}

void ProfileNodeClip::frameTransferEnded()
{
    // Runs on the thread that sends the signal. The test keeps the unsigned counter from wrapping
    // below 0.
    QMutexLocker lock(&m_mutex);
    if (m_remaining > 0)
        --m_remaining;
    m_condition.wakeAll();
}

void ProfileNodeClip::clipTransferEnded(int result, const QString& reason)
{
    // Sets the result and the flag under one lock. The counter of open frames stays untouched, as
    // a waiter goes by m_done once the transfer is over.
    QMutexLocker lock(&m_mutex);
    m_done = true;
    m_status = statusOf(TransferResult(result));
    m_reason = result == Cancelled ? QStringLiteral("the transfer was cancelled") : reason;
    m_condition.wakeAll();
}

// Starts the upload of all frames and returns without waiting for it. The frame nodes, which run
// afterwards, each wait in waitForClipFrame. The files are sent in the order of the child nodes.
int32_t ProfileNodeClip::toApi(const QString& profilePath)
{
    QVector<QUrl> files;
    for (ProfileNode* child : getChildren()) {
        auto* f = dynamic_cast<ProfileNodeClipFrame*>(child);
        if (!f)
            continue;
        QString relative, file;
        // Ends the list at the first frame without a path instead of passing over it: later files
        // would otherwise move up into the wrong frame positions.
        if (!f->pathProperty()->value(relative))
            break;
        if (!profileMediaFile(profilePath, relative, file)) {
            report(QStringLiteral("A frame file of clip %1 is not inside the profile's media folder").arg(m_index));
            files.clear();
            QMutexLocker lock(&m_mutex);
            m_status = kProfileFailed;
            m_done = true;
            m_remaining = 0;
            return kProfileFailed;
        }
        files.append(QUrl::fromLocalFile(file));
    }
    if (files.isEmpty()) {
        QMutexLocker lock(&m_mutex);
        m_status = kProfileOk;
        m_done = true;
        m_remaining = 0;
        return kProfileOk;
    }
    QString name;
    m_name->value(name);
    QSharedPointer<ClipTransfer> upload = ClipTransfer::Upload(m_index, files, name, true);
    if (!upload)
        return kProfileFailed;
    // Connected before the upload is queued, so no signal is missed. They are direct connections,
    // as the restoring thread may be blocked in a frame's wait.
    QObject::connect(upload.data(), &ClipTransfer::frameComplete, this, [this](auto...) { frameTransferEnded(); },
                     Qt::DirectConnection);
    QObject::connect(
        upload.data(), &ClipTransfer::complete, this,
        [this](QSharedPointer<ClipTransfer> t, TransferResult r) { clipTransferEnded(int(r), t->error()); },
        Qt::DirectConnection);
    {
        // The whole state is set before queue, since the first signals can arrive during that
        // call. A reset after it could undo a counted frame or a finished transfer.
        QMutexLocker lock(&m_mutex);
        m_status = kProfileFailed;
        m_done = false;
        m_uploadCancelled = false;
        m_remaining = unsigned(files.size());
        m_sentFrames = m_remaining;
        // Taken from the transfer and not from the property, because showsUpload compares the name
        // that was actually sent.
        m_sentName = upload->name();
        m_shown = false;
        m_upload = upload;
        m_reason.clear();
    }
    if (!TransferQueue::GetInstance()->queue(upload)) {
        QMutexLocker lock(&m_mutex);
        // No signal will come for an upload that was refused, so the end is recorded here and the
        // frames' waits do not hang.
        m_done = true;
        m_reason = QStringLiteral("the switcher is not connected");
        return kProfileFailed;
    }
    return kProfileOk;
}

// True once the switcher shows the clip valid with the frame count and name that were sent. It
// asks the switcher directly and takes no lock.
bool ProfileNodeClip::showsUpload() const
{
    bool valid = false;
    uint32_t frames = 0;
    AdaptableString name;
    if (m_clip->IsValid(&valid) < 0 || !valid || m_clip->GetFrameCount(&frames) < 0 || frames != m_sentFrames ||
        m_clip->GetName(name) < 0)
        return false;
    // The switcher keeps a name cut to its field's width.
    const QString shown(name);
    // An empty text is the start of any name, so emptiness is compared first: a clip still shown
    // without a name is not accepted for Intro. For a sent name Opening sequence, a shown Opening
    // seq is accepted.
    return shown.isEmpty() == m_sentName.isEmpty() && m_sentName.startsWith(shown);
}

// Called once by each frame node, so progress moves with the frames. With 3 files, the first call
// ends when the count drops from 3 to 2 and the second from 2 to 1; the drop from 1 to 0 releases
// nobody, and the third call goes on until the clip is done and shown.
int32_t ProfileNodeClip::waitForClipFrame()
{
    ProfileDisconnectWatch watch(m_parent->switcher());
    QMutexLocker lock(&m_mutex);
    // If several frames ended between two calls, they are already in this number. The call then
    // waits for a further one, or for the end of the transfer.
    const unsigned int noted = m_remaining;
    // A frame before the last is done once it is sent; the last one once the whole clip transfer
    // has ended, which names the clip and marks it valid: the restore must not end before that.
    auto frameDone = [&] { return m_remaining != noted && m_remaining > 0; };
    profileWaitUntil(m_mutex, m_condition, [&] { return m_done || frameDone(); }, this, &watch);
    // The first wait that gives up (a cancel, the switcher gone, the limit) stops the upload.
    auto stopUpload = [&] {
        if (m_uploadCancelled || !m_upload)
            return;
        // Set before the lock is released, so another waiter does not cancel the same upload
        // again. The lock must be open during cancel, because the transfer's end may call
        // clipTransferEnded directly, and that takes m_mutex.
        m_uploadCancelled = true;
        QSharedPointer<ClipTransfer> upload = m_upload;
        lock.unlock();
        TransferQueue::GetInstance()->cancel(upload);
        lock.relock();
    };
    if (isCancelling()) {
        stopUpload();
        return 1;
    }
    // m_shown remembers that the switcher was seen showing the clip, so a later call returns
    // without reading it again.
    if (frameDone() || (m_done && m_status == kProfileOk && m_shown))
        return kProfileOk;
    if (m_done && m_status == kProfileOk) {
        // The transfer's end sends the clip's name and frame count; the switcher applies them
        // afterwards, and the restore must not end before a read of the clip shows them. The
        // clip is read without this node's lock, which the queue's thread takes.
        lock.unlock();
        // Nothing ever wakes this condition. It only lets profileWaitUntil look at showsUpload
        // again and again, with its usual checks for a cancel and a disconnect.
        QMutex mutex;
        QWaitCondition nothing;
        QMutexLocker waitLock(&mutex);
        const bool shown = profileWaitUntil(mutex, nothing, [this] { return showsUpload(); }, this, &watch);
        waitLock.unlock();
        if (isCancelling())
            return 1;
        if (shown) {
            lock.relock();
            m_shown = true;
            return kProfileOk;
        }
        report(QStringLiteral("Clip %1 was sent, but the switcher %2.")
                   .arg(QString::number(m_index + 1),
                        watch.disconnected() ? QStringLiteral("went away before it showed the clip valid")
                                             : QStringLiteral("did not show the clip valid in time")));
        return kProfileFailed;
    }
    // Copied while the lock is held, as the queue's thread may write m_reason.
    QString reason = m_reason.isEmpty() ? QStringLiteral("the transfer failed") : m_reason;
    // Neither finished nor cancelled: the wait gave up by itself, so the upload is stopped and the
    // reason comes from the watch.
    if (!m_done) {
        reason = watch.disconnected() ? QStringLiteral("the switcher went away")
                                      : QStringLiteral("the switcher did not finish it in time");
        stopUpload();
    }
    lock.unlock();
    // Once per clip: the tree keeps one of equal texts.
    report(QStringLiteral("Clip %1 was not uploaded: %2.").arg(QString::number(m_index + 1), reason));
    return kProfileFailed;
}

// ProfileNodeClipFrame

ProfileNodeClipFrame::ProfileNodeClipFrame(IVynSwitcherClip* clip, ProfileNodeClip* parent)
    : ProfileNode(QStringLiteral("Frame"), QString(), QString()), m_clip(clip), m_parent(parent)
{
    setStage(7);
    setCost(10000.0f);
}

ProfileNode* ProfileNodeClipFrame::create() { return new (std::nothrow) ProfileNodeClipFrame(m_clip.get(), m_parent); }

int32_t ProfileNodeClipFrame::setUp()
{
    tearDown();
    m_indexProperty = new ProfilePropertyIndex(nullptr, QString());
    m_indexProperty->setStage(7);
    m_path = new NodeText(QStringLiteral("path"));
    m_path->setStage(7);
    appendProperty(m_indexProperty);
    appendProperty(m_path);
    return kProfileOk;
}

// Builds folder and file from the clip's name: frame 0 of Intro is Intro/Intro 0001.png below the
// media folder, and frame 12 ends in 0013. Above 9999 the number simply gets wider. A file name
// set by the clip's toXml has priority over the clip's own name.
bool ProfileNodeClipFrame::generatePath()
{
    unsigned int frame = 0;
    if (!m_indexProperty->value(frame))
        return false;
    QString name;
    m_parent->nameProperty()->value(name);
    const QString fileName = m_parent->fileName().isEmpty() ? profileSafeFileName(name) : m_parent->fileName();
    return m_path->setValue(QStringLiteral("%1/%2/%2 %3.png")
                                .arg(QLatin1String(kMediaDirName), fileName,
                                     QStringLiteral("%1").arg(qulonglong(frame) + 1, 4, 10, QLatin1Char('0'))));
}

int32_t ProfileNodeClipFrame::fromApi(const QString&)
{
    unsigned int frame = 0;
    if (!m_parent->getNextFrameIndex(frame))
        return 1;
    // The index must be set first, since generatePath reads it. The clip's name comes from the
    // parent, whose fromApi has to be done by then.
    m_indexProperty->setValue(frame);
    return generatePath() ? kProfileOk : kProfileFailed;
}

int32_t ProfileNodeClipFrame::toApi(const QString&) { return m_parent->waitForClipFrame(); }

int32_t ProfileNodeClipFrame::fromXml(const QString& path)
{
    m_profilePath = path;
    return kProfileOk;
}

int ProfileNodeClipFrame::compareMedia(const ProfileNode* other) const
{
    const auto* saved = dynamic_cast<const ProfileNodeClipFrame*>(other);
    // Here a non-null m_profilePath marks a frame read from a profile. This frame must come from
    // the switcher and the other from a profile; a live frame without a path is not compared
    // either.
    if (!m_profilePath.isNull() || !saved || saved->m_profilePath.isNull() || !m_path->isSet())
        return -1;
    unsigned int frame = 0, savedFrame = 0;
    QString relative, file;
    VynSwitcherHash hash{};
    if (!m_indexProperty->value(frame) || !saved->m_indexProperty->value(savedFrame) || frame != savedFrame)
        return 0;
    if (leftOutUnchanged(saved, saved->m_path))
        return 1;
    if (!saved->m_path->value(relative) || !profileMediaFile(saved->m_profilePath, relative, file) ||
        m_clip->GetFrameHash(frame, &hash) != S_OK)
        return 0;
    return fileHoldsFrame(file, m_parent->getIndex(), frame, hash) ? 1 : 0;
}

// ProfileNodeClipAudio

ProfileNodeClipAudio::ProfileNodeClipAudio(IVynSwitcherClip* clip, unsigned int index, ProfileNodeMediaPoolClips* clips,
                                           ProfileNodeClip* parent)
    : ProfileNode(QStringLiteral("Audio"), QString(), QString()), m_clip(clip), m_index(index), m_clips(clips),
      m_parent(parent)
{
    setStage(7);
    setCost(1000.0f);
}

ProfileNode* ProfileNodeClipAudio::create()
{
    // Passes on the index the template was built with. For a profile it may be out of date, which
    // is why fromXml fetches the clip's present one.
    return new (std::nothrow) ProfileNodeClipAudio(m_clip.get(), m_index, m_clips, m_parent);
}

int32_t ProfileNodeClipAudio::setUp()
{
    tearDown();
    m_name = new NodeText(QStringLiteral("name"));
    m_path = new NodeText(QStringLiteral("path"));
    m_name->setStage(7);
    m_path->setStage(7);
    appendProperty(m_name);
    appendProperty(m_path);
    return kProfileOk;
}

void ProfileNodeClipAudio::cancel()
{
    ProfileNode::cancel();
    m_wait.finish(1);
}

void ProfileNodeClipAudio::cacheResult(bool ok) { m_wait.finish(ok ? kProfileOk : kProfileFailed); }

int32_t ProfileNodeClipAudio::fromApi(const QString&)
{
    unsigned int unused = 0;
    // Must come before the audio is looked at: from the second call on it gives false, which ends
    // the audio nodes of this clip.
    if (!m_parent->getNextAudioIndex(unused))
        return 1;
    bool audio = false;
    if (m_clip->IsAudioValid(&audio) < 0)
        return kProfileFailed;
    if (!audio)
        return 1;
    AdaptableString name;
    if (m_clip->GetAudioName(name) < 0)
        return kProfileFailed;
    m_name->setValue(QString(name));
    // Only a proposal, like a still's path: clips whose audio has the same name get the same file
    // here, and toXml separates them by content.
    m_path->setValue(mediaPath(QString(name), "%1/%2.wav"));
    return kProfileOk;
}

int ProfileNodeClipAudio::compareMedia(const ProfileNode* other) const
{
    const auto* saved = dynamic_cast<const ProfileNodeClipAudio*>(other);
    // The same answers as for a still: -1 unless this side is live and the other was read from a
    // profile, then 1 for equal and 0 otherwise.
    if (m_fromFile || !saved || !saved->m_fromFile)
        return -1;
    QString name, savedName, relative, file;
    VynSwitcherHash hash{};
    if (m_name->value(name) != saved->m_name->value(savedName) || name != savedName)
        return 0;
    if (leftOutUnchanged(saved, saved->m_path))
        return 1;
    if (!saved->m_path->value(relative) || !profileMediaFile(saved->m_profilePath, relative, file) ||
        m_clip->GetAudioHash(&hash) != S_OK)
        return 0;
    const COMPtr<IVynSwitcherMediaPool> pool = m_clips->mediaPool();
    return fileHoldsAudio(file, pool.get(), m_index, hash) ? 1 : 0;
}

int32_t ProfileNodeClipAudio::fromXml(const QString& path)
{
    m_fromFile = true;
    m_profilePath = path;
    if (!m_parent)
        return kProfileFailed;
    // The parent's fromXml has replaced its slot by the profile's, so the audio is uploaded to the
    // clip the profile names.
    m_index = m_parent->getIndex();
    return kProfileOk;
}

int32_t ProfileNodeClipAudio::toXml(const QString& folder)
{
    if (m_fromFile)
        return kProfileOk;
    QString clipName;
    if (m_parent)
        m_parent->nameProperty()->value(clipName);
    // Audio that cannot be had is written without "path", and named once.
    auto leftOut = [&] {
        m_path->reset();
        reportOmission(QStringLiteral("The audio of %1 could not be saved").arg(itemLabel("Clip", m_index, clipName)));
        return kProfileOk;
    };
    bool audio = false;
    if (m_clip->IsAudioValid(&audio) < 0)
        return leftOut();
    // The audio was removed after it had been read. That is no failure to save, so nothing is
    // reported and 1 is returned.
    if (!audio)
        return 1;
    QString path;
    VynSwitcherHash hash{};
    // Without the hash no file can be recognised as holding this audio, so it is left out and not
    // copied under a guess.
    if (!m_path->value(path) || m_clip->GetAudioHash(&hash) != S_OK)
        return leftOut();
    const QDir dir(folder);
    COMPtr<IVynSwitcherMediaPool> pool = m_clips->mediaPool();
    auto holds = [&](const QString& file) { return fileHoldsAudio(file, pool.get(), m_index, hash); };
    if (holds(dir.absoluteFilePath(path)))
        return kProfileOk;
    QString duplicate;
    // The same search as for a still: if Theme.wav holds other audio and Theme 2.wav holds this,
    // the path becomes Theme 2.wav and no copy is made.
    if (findDuplicate(folder, path, holds, duplicate))
        return m_path->setValue(duplicate) ? kProfileOk : kProfileFailed;
    // No new name can be made: written without a path, and reported.
    if (!ProfileMediaPool::makePathUnique(folder, path))
        return leftOut();
    m_path->setValue(path);
    const QString file = dir.absoluteFilePath(path);
    if (saveFromCache(
            this, m_wait, m_clips->switcher(),
            [&] { return TransferCache::getInstance()->saveAudio(m_index, file, this); },
            [&] { return ClipTransfer::DownloadAudio(m_index); }))
        return kProfileOk;
    return leftOut();
}

int32_t ProfileNodeClipAudio::toApi(const QString& profilePath)
{
    QString relative, name, file;
    // Audio saved without a path is passed over as a success, so the clip's pictures can still be
    // restored.
    if (!m_path->value(relative))
        return kProfileOk;
    m_name->value(name);
    if (!profileMediaFile(profilePath, relative, file)) {
        report(QStringLiteral("The audio file of clip %1 is not inside the profile's media folder").arg(m_index));
        return kProfileFailed;
    }
    QSharedPointer<ClipTransfer> upload = ClipTransfer::UploadAudio(m_index, QUrl::fromLocalFile(file), name);
    if (!upload)
        return kProfileFailed;
    const QString what =
        QStringLiteral("The audio of clip %1 (%2)").arg(QString::number(m_index + 1), QFileInfo(file).fileName());
    // The audio is a transfer of its own with its own wait, apart from the shared state the clip's
    // frames use, so its failure fails this node only.
    return uploadAndWait(this, m_wait, upload, m_clips->switcher(), what);
}
