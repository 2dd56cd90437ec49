// The switcher's media pool in a profile ("MediaPool"): "Stills" with one "Still" per valid still
// slot and "Clips" with one "Clip" per clip that holds frames or audio ("Frame" per valid frame,
// at most one "Audio"). The media are files below "IXOR Media Pool" beside the profile; "path" is
// relative to the profile's folder.
//
// Saving copies each item out of the transfer cache, fetching through the transfer queue what the
// cache lacks, and skips a file that already holds the item: one written for the switcher's hash,
// or one whose upload gives the item again (TransferCache::stillHeldBy and the like), found under
// the item's name or a duplicate-numbered one that stands in the folder. Comparing a tree read
// from the switcher with one read from a file compares these media by that test, not by path
// (compareMedia). File names
// come from the switcher's names reduced to one safe path component, with a duplicate number when
// a file of other content has the name; the save never renames anything on the switcher, so
// "name" keeps the switcher's name. What cannot be had is written without "path" and reported.
//
// Restoring (stage 3) drops every queued transfer and clears the pool; the stills follow in
// stages 4 (those a media player shows) and 5, the clips in 6 and 7, each uploaded through the
// transfer queue. A "path" must lead to a file inside the profile's media folder (no absolute
// path, no "..", no symbolic link out of it); anything else is refused, reported and not uploaded.
//
// The waits (cache copies, downloads, uploads) are bounded and end on cancel or disconnection
// (ProfileTransferWait.h); completions arrive on the cache's and the queue's threads.
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "Transfer.h"
#include "TransferCache.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherMediaAPI.h"

#include <QMutex>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <memory>

class ClipTransfer;
class ProfileDisconnectWatch;
class ProfileNodeMediaPlayers;
class StillTransfer;

extern const char kMediaDirName[];

// `path` with the duplicate number n (a trailing number of the base name counts as an earlier one).
QString AppendFileDuplicateIndex(const QString& path, int n);
// A switcher name as one file name: no separators, control characters, ".." or leading dot.
QString profileSafeFileName(const QString& name);
// The file a "path" of a profile names, when it lies inside that profile's media folder.
bool profileMediaFile(const QString& profilePath, const QString& relative, QString& file);

// One completion a node waits for: status and done flag under the mutex.
class ProfileMediaWait {
public:
    void start();
    void finish(int32_t status, const QString& reason = QString());
    // Ends the wait when the transfer ends, whichever way (its `complete`), with the transfer's
    // failure reason.
    template <class T> void finishOn(const QSharedPointer<T>& transfer, const QObject* context);
    // Waits (bounded); the status, or kProfileFailed when the wait gave up.
    int32_t wait(ProfileNode* node, const ProfileDisconnectWatch* watch);
    // Why the last wait did not end in success: the transfer's reason, a cancel, the switcher
    // gone or the limit passed.
    QString reason();

private:
    QMutex m_mutex;
    QWaitCondition m_condition;
    int32_t m_status = kProfileFailed;
    bool m_done = false;
    QString m_reason;
};

template <class T> void ProfileMediaWait::finishOn(const QSharedPointer<T>& transfer, const QObject* context)
{
    QObject::connect(
        transfer.data(), &T::complete, context,
        [this](QSharedPointer<T> t, TransferResult result, auto...) {
            finish(result == Complete    ? kProfileOk
                   : result == Cancelled ? 1
                                         : kProfileFailed,
                   result == Cancelled ? QStringLiteral("the transfer was cancelled") : t->error());
        },
        Qt::DirectConnection);
}

class ProfileMediaPool : public ProfileNode {
public:
    ProfileMediaPool(IVynSwitcher* switcher, ProfileNodeMediaPlayers* players);
    ~ProfileMediaPool() override;

    int32_t toApi(const QString& path) override;
    int32_t setUp() override;

    static bool makePathUnique(const QString& folder, QString& path);
    // The chosen stills and clips of a tree read from `profilePath` that have no file to upload
    // (a restore clears their slots), as "Still n" and "Clip n".
    static QStringList missingFiles(ProfileTree* tree, const QString& profilePath);
    // What the switcher's pool holds as it reports it: each still's, clip's, clip frame's and clip
    // audio's validity, name and hash, in order. Equal texts mean the same media.
    static QByteArray poolContent(IVynSwitcher* switcher);

private:
    COMPtr<IVynSwitcher> m_switcher;
    ProfileNodeMediaPlayers* m_players;
};

class ProfileNodeMediaPoolStills : public ProfileNode {
public:
    ProfileNodeMediaPoolStills(IVynSwitcher* switcher, IVynSwitcherStills* stills, ProfileNodeMediaPlayers* players);
    ~ProfileNodeMediaPoolStills() override;

    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    bool getNextIndex(unsigned int& index);
    IVynSwitcher* switcher() const { return m_switcher.get(); }

private:
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherStills> m_stills;
    ProfileNodeMediaPlayers* m_players;
    unsigned int m_next = 0;
    unsigned int m_count = 0;
};

class ProfileNodeStill : public ProfileNode, public TransferCacheResult {
public:
    ProfileNodeStill(IVynSwitcherStills* stills, ProfileNodeMediaPoolStills* parent);
    ~ProfileNodeStill() override;

    int32_t fromXml(const QString& path) override;
    int32_t toXml(const QString& folder) override;
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;
    void cancel() override;
    void cacheResult(bool ok) override;
    int compareMedia(const ProfileNode* other) const override;

    bool getIndex(unsigned int& index) const;

private:
    COMPtr<IVynSwitcherStills> m_stills;
    ProfileNodeMediaPoolStills* m_parent;
    ProfilePropertyIndex* m_index = nullptr;
    ProfilePropertyQString* m_name = nullptr;
    ProfilePropertyQString* m_path = nullptr;
    ProfileMediaWait m_wait;
    bool m_fromFile = false; // written again as read, without the switcher
    QString m_profilePath;   // the file it was read from
};

class ProfileNodeClip;

class ProfileNodeMediaPoolClips : public ProfileNode {
public:
    ProfileNodeMediaPoolClips(IVynSwitcher* switcher, IVynSwitcherMediaPool* pool, ProfileNodeMediaPlayers* players);
    ~ProfileNodeMediaPoolClips() override;

    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    COMPtr<IVynSwitcherMediaPool> mediaPool() const { return m_pool; }
    IVynSwitcher* switcher() const { return m_switcher.get(); }

private:
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherMediaPool> m_pool;
    ProfileNodeMediaPlayers* m_players;
};

class ProfileNodeClip : public ProfileNode, public TransferCacheResult {
public:
    ProfileNodeClip(IVynSwitcherClip* clip, unsigned int index, ProfileNodeMediaPoolClips* parent);
    ~ProfileNodeClip() override;

    int32_t fromXml(const QString& path) override;
    int32_t toXml(const QString& folder) override;
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    void cancel() override;
    void cacheResult(bool ok) override;

    unsigned int getIndex() const { return m_index; }
    ProfilePropertyQString* nameProperty() const { return m_name; }
    COMPtr<IVynSwitcherClip> clip() const { return m_clip; }
    ProfileNodeMediaPoolClips* clips() const { return m_parent; }
    bool getNextFrameIndex(unsigned int& index);
    bool getNextAudioIndex(unsigned int& index);
    // The clip's folder and file name when the switcher's name was taken by other content.
    const QString& fileName() const { return m_fileName; }
    // The frame children's wait: returns once per uploaded frame.
    int32_t waitForClipFrame();

private:
    void frameTransferEnded();
    void clipTransferEnded(int result, const QString& reason);
    // Whether the switcher reports the clip valid with the uploaded frames under the name sent.
    bool showsUpload() const;

    COMPtr<IVynSwitcherClip> m_clip;
    unsigned int m_index;
    ProfileNodeMediaPoolClips* m_parent;
    ProfilePropertyQString* m_name = nullptr;
    unsigned int m_nextFrame = 0;
    unsigned int m_frameCount = 0;
    bool m_audioTaken = false;
    QMutex m_mutex;
    QWaitCondition m_condition;
    QSharedPointer<ClipTransfer> m_upload;
    int32_t m_status = kProfileFailed;
    bool m_done = false;
    bool m_uploadCancelled = false;
    unsigned int m_remaining = 0;
    unsigned int m_sentFrames = 0;
    QString m_sentName;
    bool m_shown = false; // the switcher has applied the upload's name and frame count
    QString m_reason; // why the upload failed
    ProfileMediaWait m_copy;
    QString m_fileName;
    bool m_fromFile = false;
};

class ProfileNodeClipFrame : public ProfileNode {
public:
    ProfileNodeClipFrame(IVynSwitcherClip* clip, ProfileNodeClip* parent);

    int32_t fromXml(const QString& path) override;
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;
    int compareMedia(const ProfileNode* other) const override;

    ProfilePropertyIndex* indexProperty() const { return m_indexProperty; }
    ProfilePropertyQString* pathProperty() const { return m_path; }
    // The frame's path from the clip's name and the frame number.
    bool generatePath();

private:
    COMPtr<IVynSwitcherClip> m_clip;
    ProfileNodeClip* m_parent;
    ProfilePropertyIndex* m_indexProperty = nullptr;
    ProfilePropertyQString* m_path = nullptr;
    QString m_profilePath; // the file it was read from (null when read from the switcher)
};

class ProfileNodeClipAudio : public ProfileNode, public TransferCacheResult {
public:
    ProfileNodeClipAudio(IVynSwitcherClip* clip, unsigned int index, ProfileNodeMediaPoolClips* clips,
                         ProfileNodeClip* parent);

    int32_t fromXml(const QString& path) override;
    int32_t toXml(const QString& folder) override;
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;
    void cancel() override;
    void cacheResult(bool ok) override;
    int compareMedia(const ProfileNode* other) const override;

private:
    COMPtr<IVynSwitcherClip> m_clip;
    unsigned int m_index;
    ProfileNodeMediaPoolClips* m_clips;
    ProfileNodeClip* m_parent;
    ProfilePropertyQString* m_name = nullptr;
    ProfilePropertyQString* m_path = nullptr;
    ProfileMediaWait m_wait;
    bool m_fromFile = false;
    QString m_profilePath;
};
