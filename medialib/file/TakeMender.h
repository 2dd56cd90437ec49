// Finishes the takes that their program left unfinished (killed, crashed, the power gone), from the
// journal each keeps beside it while it is written. A movie gets the header its journal last took
// stock of, placed behind the media it describes without touching the header on disk until the
// file start points at the new one; the file is cut behind it and gets the clip's XMP packet, as
// a normal finish does. An image sequence keeps every frame file of a whole frame's size and loses
// the others, which a cut left short, and its WAV file the sizes of the whole sample frames it
// holds. The journal is then removed. A movie cut before its first
// frame is removed with its journal; one whose journal got no commit but whose file holds media (its
// journal failed) is left. A journal that cannot be read, or a take whose media is shorter than its
// journal says, is left as it is and said so. Mending a mended take again changes
// nothing. Blocking file work on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace MediaLib {

struct MendedTake {
    enum Kind { Mended, Removed, Refused } kind = Refused;
    std::string path;       // the take's file, or a sequence's folder
    double seconds = 0;     // Mended: how long the take now plays
    unsigned cutFrames = 0; // sequences: frame files removed as cut
    std::string why;        // Refused: why it was not mended
};

// The take the journal at journalPath is beside.
MendedTake MendTake(const std::string& journalPath);
// Every take with a journal in the folder, in name order.
std::vector<MendedTake> MendTakesIn(const std::string& folder);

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
