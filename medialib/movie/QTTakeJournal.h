// The journal beside a take while it is written (".NAME.journal" in the take's folder), from
// which the next start of the program finishes a take its program left unfinished. A movie's
// journal holds the movie header as the writer last took stock of it, about once a second: the
// first time every atom whole, then only the atoms that changed and from the first byte that
// changed, each stock-taking closed by a commit that says how far the media data reached the disk
// and how long the movie is; ahead of them the clip's XMP packet. An image sequence's journal
// holds its take's id (which a hidden file in its folder carries), how its frame files are named
// and the size every whole frame file has. Records carry a length and a CRC-32; a record cut by the program's end and everything
// after the last commit are left out. The journal is removed once the take ends normally.
// One owner at a time; no locks. Failures to write are returned, never thrown, after creation;
// a journal that could not be made or written is listed in TakeJournalTroubles (a locked list that
// any thread may read) until it takes a write again or goes.
#pragma once

#include "QTMovieHeader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VynQTMovie {

struct TakeJournalInfo {
    enum Kind : uint32_t { Movie = 0, Sequence = 1 };
    uint32_t kind = Movie;
    uint32_t containerFlags = 0; // movies: as the writer's createFile took them
    uint32_t diskAlignment = 1;  // movies: a power of two
    // Sequences: one frame lasts frameDuration / frameScale seconds.
    uint32_t frameDuration = 0;
    uint32_t frameScale = 0;
    std::string name;      // the take's file (or a sequence's folder) in the journal's folder
    std::string extension; // sequences: the frame files' extension with its dot
    std::string sound;     // sequences: the WAV file of the take's sound from the journal's folder, or empty
    // Movies: the id the file start carries (MakeTakeIdBlock); sequences: the id the folder's
    // take id file carries (none from an older writer, which named its folder by inode alone).
    uint8_t takeId[16] = {};
    uint64_t inode = 0; // the take's (or a sequence folder's) inode number
    // Sequences: the frame files' names are the prefix, the frame number printed with at least
    // `digits` digits (at least one where 0) and the extension, from firstNumber on. A journal of
    // an older writer holds none of it (named false): its frames are "NAME." and a number.
    bool named = false;
    std::string prefix;
    uint32_t digits = 0;
    uint32_t firstNumber = 0;
};

// Sequences: true when fileName is one the writer of the journal's take gives a frame file.
bool IsSequenceFrameName(const TakeJournalInfo& info, const std::string& fileName);

// Movies: the id block in the file start, at kTakeIdAt: a tag, whether media may follow (set
// before the first media byte is written) or the take ended whole (set once its final header is
// on disk), and the take's id.
constexpr size_t kTakeIdAt = 48;
constexpr size_t kTakeIdSize = 24;
void MakeTakeIdBlock(const uint8_t id[16], bool media, uint8_t out[kTakeIdSize]);
// The block of a take that ended whole: whatever lies at its journal's name then is none of its.
void MakeWholeTakeIdBlock(const uint8_t id[16], uint8_t out[kTakeIdSize]);
// The id block's id matches a take still written or cut; media tells whether it says media may
// follow.
bool TakeIdBlockMatches(const uint8_t block[kTakeIdSize], const uint8_t id[16], bool& media);
// The id block says its take ended whole (of any id).
bool TakeIdBlockSaysWhole(const uint8_t block[kTakeIdSize]);
// A new random take id.
void NewTakeId(uint8_t id[16]);

// Sequences: the hidden file in the take's folder (".NAME.take") that carries the take's id
// block, written and synced before the journal names it and removed once the journal goes.
// Behind the id block it may carry the identity of the take's WAV file.
constexpr size_t kSoundIdAt = kTakeIdSize;
constexpr size_t kSoundIdSize = 40;
std::string SequenceTakeIdName(const std::string& folderName);
// What a new file cannot share with the one at fd: its device, inode and birth time (where the
// file system gives one; born is false without).
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t bornSeconds = 0;
    uint32_t bornNanoseconds = 0;
    bool born = false;
};
bool FileIdentityOf(int fd, FileIdentity& out);
// The same of the file at path (symbolic links followed), and its size.
bool FileIdentityAt(const std::string& path, FileIdentity& out, uint64_t& size);
// The same of the entry name in the open folder (a link is not followed), and its size.
bool FileIdentityIn(int folder, const std::string& name, FileIdentity& out, uint64_t& size);
// The same file: device, inode and birth time (where the file system gives one).
bool SameFile(const FileIdentity& a, const FileIdentity& b);
void MakeSoundIdBlock(const FileIdentity& sound, uint8_t out[kSoundIdSize]);
// The block names the file of the identity, birth time and all; false for one without a birth time.
bool SoundIdBlockMatches(const uint8_t block[kSoundIdSize], const FileIdentity& sound);
// The take's id on its WAV file itself (an extended attribute, which a copy that keeps attributes,
// a remount and a file system without birth times all keep): 0, or the errno (ENOTSUP where the
// file system holds no such attribute). Synced before it returns.
int MarkSoundOfTake(int fd, const uint8_t id[16]);
// The file at fd carries the take id's mark.
bool SoundCarriesTakeId(int fd, const uint8_t id[16]);

// How long a writer goes at most between two writes to its take or journal while frames come:
// a journal takes stock about once a second of media.
constexpr int kCheckpointIntervalMs = 1000;

// Tests: how the lock calls behave, as a share lets them: as the system has them, all failing
// (ENOLCK: an NFS mount without its lock service), or each taken but never seen by another
// program (a nolock NFS mount). Set before a child is forked, it holds in the child too.
enum class LockSeam { System, Failing, NotShared };
void SetLockSeam(LockSeam seam);
// Another program's lock can be seen at all (false under a seam).
bool LocksAreShared();

// Takes an open-file-description lock over the whole file at fd (a write lock, or a read lock
// where fd is read-only): 0, EBUSY when another open file holds one, or the errno where the file
// system cannot lock.
int LockWholeFile(int fd, bool write);
// Writes all n bytes at `at`, again after an interruption; false with errno set (ENOSPC where the
// file system took nothing).
bool WriteWholeAt(int fd, off_t at, const uint8_t* bytes, size_t n);
// True when another open file holds a lock over some of the file at fd; asks without locking (a
// folder, open read-only, takes only a read lock).
bool LockHeldElsewhere(int fd);
// Syncs the entries of the folder path lies in (a removal or creation there reaches the disk).
void SyncFolderOf(const std::string& path);

// "<folder>/.<name>.journal" for the take at path.
std::string TakeJournalPath(const std::string& takePath);
// The take at "<folder>/<name>" of the journal at "<folder>/.<name>.journal"; empty for a path
// of another name.
std::string TakePathOfJournal(const std::string& journalPath);
// True for a file name that a take's journal has.
bool IsTakeJournalName(const std::string& fileName);

// A take whose journal could not be made or written at its last try: without crash safety.
struct TakeJournalTrouble {
    std::string journalPath;
    std::string takePath;
    int error = 0; // errno of the failure
};
std::vector<TakeJournalTrouble> TakeJournalTroubles();

class TakeJournal {
public:
    TakeJournal() = default;
    ~TakeJournal();
    TakeJournal(const TakeJournal&) = delete;
    TakeJournal& operator=(const TakeJournal&) = delete;

    // Creates the journal with the take's record and locks it; std::system_error on failure
    // (EEXIST where a file has its name already: a journal kept for an unmended take, another
    // program's live one, or a symbolic link, dangling or not, which is never followed; each is
    // left as it is), after which recreate() may try again. Only this object's own journal, still
    // under its name, is ever emptied.
    void create(const std::string& path, const TakeJournalInfo& info);
    // After a create that failed: tries it again; false while it fails.
    bool recreate();
    bool isOpen() const { return mFd >= 0; }
    // The open journal is still the file under its name (not a link to it).
    bool inPlace() const;
    // For a take still under its own name: a journal no longer under its name (removed, renamed
    // away, or another entry put in its place) is let go, a name it still has elsewhere removed,
    // for recreate to make it again under its name; the entry in its place is left as it is.
    void letGoIfDisplaced();
    // Where the open journal lies now: its own name, or where a move on its volume took it; empty
    // when it has no name left or none reachable from here.
    std::string whereNow() const;
    // Appends what changed in the header since the last commit and a commit; the media data up to
    // dataEnd must be on disk already. False when the journal could not take it (the next
    // checkpoint then starts again from the last commit).
    bool checkpoint(const QTMovieHeader& header, uint64_t dataEnd, uint64_t duration, uint32_t timeScale);
    // Sequences: the size of every whole frame file.
    bool noteFrameBytes(uint64_t bytes);
    // Movies: the clip's XMP packet, which a normal finish puts into the file.
    bool noteXmp(const std::string& packet);
    // Removes the journal (the take ended normally) where it lies now and syncs its folder, then
    // closes it; false when it could not be removed or cannot be found (either is then left, closed).
    bool remove();
    // Closes the journal and leaves it.
    void close();

private:
    bool append(const std::vector<uint8_t>& bytes);
    // Lists the journal at mWanted as failing with the error, or takes it off the list (0).
    void noteTrouble(int error);

    std::string mWanted; // the journal create was asked to make, until it is removed or closed
    TakeJournalInfo mInfo;
    bool mListed = false;

    int mFd = -1;
    std::string mPath;
    uint64_t mCommitted = 0; // the journal's bytes up to its last commit
    uint64_t mWritten = 0;   // the furthest byte a write reached (a failed append may leave a tail)
    // The header's atoms as the last commit left them: parent index (-1 for 'moov'), own bytes.
    std::vector<int32_t> mParents;
    std::vector<std::vector<uint8_t>> mAtoms;
};

// What a journal says, up to its last commit.
struct TakeJournalContent {
    TakeJournalInfo info;
    bool committed = false;
    std::vector<uint8_t> header; // movies: the whole 'moov', sizes worked out again
    uint64_t dataEnd = 0;
    uint64_t duration = 0;
    uint32_t timeScale = 0;
    std::vector<uint64_t> frameBytes; // sequences: the sizes a whole frame file has, none before the first
    std::string xmp;                  // movies: the clip's XMP packet, empty without one
    // A bad record with whole records behind it: damage, not a cut. What is read is what lies
    // before the damage.
    bool damaged = false;
    bool mended = false; // the mend finished the take but could not remove the journal
    uint64_t wholeEnd = 0; // where the whole records end
};

// Puts the mark that the take is mended whole behind the whole records (at wholeEnd) of a journal
// that cannot be removed; false when it cannot be written.
bool MarkTakeJournalMended(int fd, uint64_t wholeEnd);

// Reads a journal's bytes; false, with why, for a journal that is not one or is damaged before
// its last commit.
bool ReadTakeJournal(const uint8_t* data, size_t size, TakeJournalContent& out, std::string& why);

} // namespace VynQTMovie
