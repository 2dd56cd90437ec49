// Finishes the takes that their program left unfinished (killed, crashed, the power gone), from the
// journal each keeps beside it while it is written, and never leaves a take worse than the
// program's end left it.
// - Only the take the journal was written for: a movie whose file start does not carry the
//   journal's take id, or a sequence folder whose take id file does not (or of another inode, for
//   an older writer's journal, which names its folder by inode alone and so changes nothing), is
//   left byte for byte and said so (notTheTake); its journal stays. A sequence's WAV is mended only
//   where it carries the take's id (kept by a copy, a remount, a file system without birth times)
//   or is the file the take id file names (device, inode and birth time); a sound gone, not known
//   as the take's or that cannot be mended is left as it is, and the take with it is not mended:
//   its journal and take id stay and it says why, and it mends once its sound is back.
// - Never a live take, whatever a share's locks do: a take or journal that changes over a look
//   longer than its writer's checkpoint interval is left with its journal, silently (Live); a
//   lock that fails or is not shared between workstations proves nothing. Besides, a journal,
//   movie, sequence folder or sequence WAV that another open file holds locked (the writer's
//   fcntl F_OFD_SETLK lock, in this program or another on the same storage) is left at once. The
//   mend holds the same locks while it works (a folder's is only asked after: it cannot be
//   write-locked). A journal or take this user may not open (another user's) is Live where the
//   system's lock table lists it locked, otherwise left and said to be another user's
//   (otherUser); another user's file at the journal's name of a take of ours is no journal of it
//   ("its journal could not be written").
// - The better of two headers: the header on disk (the writer places one ahead of the media) and
//   the journal's last whole commit; the one that plays longer stays, so a take plays at least
//   what it played. A journal header that does not fit the file, or a bad record with whole
//   ones behind it, is damage: the journal's part before it may still serve, never to play less,
//   and the journal is kept and named.
// - A take that ended whole (its file start, or a sequence's take id, says so) is left silently
//   and ends its record (Whole), whatever lies at its journal's name: a copy of its own journal
//   goes, any other entry stays as it is.
// - Nothing that may hold media is removed: a movie only when its journal has no commit and its
//   file start says no media byte was ever written (the writer marks it before the first), a frame
//   file only when it is shorter than a whole frame the journal holds and of a size the journal
//   does not hold (the writer notes a size before the first frame of it); a sequence whose journal
//   holds no frame size keeps every frame file. Only the files named as the writer names the
//   take's frames (its prefix, a frame number, its extension) are a sequence's frames: any other
//   file in its folder is left, whatever its size.
// - Each step is synced before the next: the new header before the file start points at it, the
//   cut, the clip's XMP packet, and only then the journal's removal, its folder synced. A journal
//   that cannot be removed gets a mark that the take is mended (Done at every later start); a
//   journal whose take is missing, cannot be written or is not whole kept and named.
// Blocking file work on the caller's thread.
#pragma once

#include "QTTakeJournal.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace MediaLib {

struct MendedTake {
    // Live, Done, NotAJournal and Whole are left silently: a take still written, a take mended
    // before, an entry at a journal's name that is no file (a link, dangling or not, a folder),
    // which no writer makes and no mend follows, and a take that ended whole.
    enum Kind { Mended, Removed, Refused, Live, Done, NotAJournal, Whole } kind = Refused;
    std::string path;       // the take's file, or a sequence's folder
    std::string journal;    // the journal's path
    double seconds = 0;     // Mended: how long the take now plays
    unsigned cutFrames = 0; // sequences: frame files removed as cut
    std::string why;        // Refused: why it was not mended; Mended with journalKept: what is left
    bool notTheTake = false;  // Refused: another file is in the take's place
    bool otherUser = false;   // Refused: the take or its journal is another user's, not ours to read
    bool journalKept = false; // the journal stays beside the take
};

// How long a take and its journal must stay unchanged before a mend touches them.
constexpr int kQuietSpanMs = 2 * VynQTMovie::kCheckpointIntervalMs + 500;

// The take the journal at journalPath is beside.
MendedTake MendTake(const std::string& journalPath);
// The takes of the journals, in their order, after one look at all of them together.
std::vector<MendedTake> MendTakes(const std::vector<std::string>& journals);
// The entries of the folder that have a journal's name, in name order.
std::vector<std::string> TakeJournalsIn(const std::string& folder);
// Every take with a journal in the folder, in name order; Live, Done, NotAJournal and Whole ones
// left out.
std::vector<MendedTake> MendTakesIn(const std::string& folder);

// The take at path (a movie, or a sequence's folder) ended whole, as its file start or its take id
// says: nothing at its journal's name is its journal.
bool TakeEndedWhole(const std::string& path);

// Tests: the look a mend takes before it touches a take (0: none, for a writer known dead).
void SetMendQuietSpan(int milliseconds);

// Tests: called before each write of a mend with what it is about to do; a hook that throws
// stops the mend there as a kill would, one that returns an errno has the journal's removal fail
// with it (0 goes on).
void SetMendStepHook(std::function<int(const char* step)> hook);

// The sizes of a WAV file of the sound writer's layout ('fmt ' first, 'data' right behind it)
// whose length is fileSize, from its first n bytes: the RIFF and data sizes, where the data size
// lies and where its whole sample frames end. False for another layout.
struct WavSizes {
    uint32_t riff = 0;
    uint32_t data = 0;
    uint64_t dataSizeAt = 0;
    uint64_t end = 0;
};
bool WavSizesFor(const uint8_t* head, size_t n, uint64_t fileSize, WavSizes& out);

} // namespace MediaLib
