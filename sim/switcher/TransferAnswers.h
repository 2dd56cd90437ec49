// The switcher's side of file transfers and media-pool locks, for every session: "LOCK" and
// "PLCK" answered with "LKOB" and "LKST" (one session holds a store's lock at a time, the others
// wait in turn, and a session that ends gives its locks up); uploads ("FTSD", credits by "FTCD",
// "FTDa", "FTFD", completion "FTDC" once the decoded bytes reach the announced size and the
// finalise message has come, then "MPfe", "MPAS" or "MPrp"); downloads ("FTSU", one "FTDa" per
// "FTUA", "FTDC"). Transfers are keyed by session and transfer id; grants, data and completions
// go to the session of the transfer, the stored item's report to every session. Written from the
// message tables with explicit offsets, with its own run-length coder and MD5.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "Topology.h"
#include <mutex>
#include <string>
#include <tuple>

#include "AtomBytes.h"

namespace sim {

class SimSwitcher;

struct TransferAnswerOptions {
    uint32_t chunkSize = 1396;   // data bytes per "FTDa" (UDP)
    uint16_t credit = 8;         // data messages per grant
    bool singleCredits = false;  // grant one message at a time
    int busyReplies = 0;         // the first n setups are answered "FTDE" 1
    uint8_t errorCode = 0;       // non-zero: every setup is answered "FTDE" with this code
    bool wrongChunkSize = false; // grants announce chunkSize - 4
    bool noCompletion = false;   // never send "FTDC"
    bool silent = false;         // no answer to setups at all
    bool splitRun = false;       // downloads cut the first run-length triple across two messages
    bool oversizeData = false;   // the first download "FTDa" claims more data than it carries
    bool requireLock = true;     // still and clip transfers need the store's lock
    bool grantLocks = true;      // false: "LOCK" and "PLCK" are recorded and never answered
    // Item kind (0 frame, 1 audio, 2 label, 3 macro) whose uploads alone meet errorCode,
    // noCompletion and silent; -1: every upload and download does.
    int faultKind = -1;
    bool faulty(uint8_t kind) const { return faultKind < 0 || faultKind == kind; }
    bool faultyDownloads() const { return faultKind < 0; }
};

// Stored items: kind (0 frame, 1 audio, 2 label, 3 macro), store, slot.
using ItemKey = std::tuple<uint8_t, uint16_t, uint32_t>;
struct StoredItem {
    Bytes bytes; // as the switcher keeps them (decoded)
    std::string name, description;
    uint8_t hash[16] = {};
};

struct TransferStats {
    int setups = 0;       // "FTSD" and "FTSU"
    int grants = 0;       // "FTCD" sent
    int dataReceived = 0; // upload "FTDa"
    int creditViolations = 0;
    int finalises = 0;
    int hashMismatches = 0;
    int completed = 0;     // "FTDC" sent
    int cancels = 0;       // "FTAD" received
    int acks = 0;          // "FTUA" received
    int downloadsSent = 0; // download "FTDa" sent
    int zeroCountRuns = 0; // download runs of count 0 (never expected)
    int unknownIds = 0;
};

// MD5 of bytes (RFC 1321), the simulator's own.
void SimMd5(const uint8_t* data, size_t n, uint8_t out[16]);
// The simulator's 64-bit-unit run-length coder.
Bytes SimRleEncode(const Bytes& raw);
// Encodes the 8-byte units of `raw` from `unit` on, appending to `out` until it holds `want`
// bytes or the units end; returns the unit the next call begins at. Pieces joined give
// SimRleEncode's bytes.
size_t SimRleEncodeSome(const Bytes& raw, size_t unit, Bytes& out, size_t want);
bool SimRleDecode(const Bytes& coded, Bytes& out, size_t limit);
// Goes on decoding `coded` from `pos`, appending to `out`, up to the last whole word or run;
// false when the output would pass `limit`.
bool SimRleDecodeMore(const Bytes& coded, size_t& pos, Bytes& out, size_t limit);

class SimTransferAnswers {
public:
    explicit SimTransferAnswers(SimSwitcher& s, TransferAnswerOptions options = TransferAnswerOptions());
    ~SimTransferAnswers();
    SimTransferAnswers(const SimTransferAnswers&) = delete;
    SimTransferAnswers& operator=(const SimTransferAnswers&) = delete;

    void SetOptions(const TransferAnswerOptions& o);
    void SetItem(const ItemKey& key, const StoredItem& item);
    bool GetItem(const ItemKey& key, StoredItem& out) const;
    // Writes the stored bytes to a file; false when there is no such item.
    bool DumpItem(const ItemKey& key, const std::string& path) const;
    bool IsLocked(uint16_t store) const;
    TransferStats stats() const;

    struct State;

private:
    SimSwitcher& mSim;
    std::shared_ptr<State> mState;
};

// The items kept by the transfer answers installed on `s` (the media answers read and clear
// them): false when none are installed or the item is missing.
bool FindSimStoredItem(const SimSwitcher& s, const ItemKey& key, StoredItem& out);
// Replaces the options of the transfer answers installed on `s`; false when none are.
bool SetSimTransferOptions(const SimSwitcher& s, const TransferAnswerOptions& options);
// Stores an item as another client's upload would (the caller reports it, for example with
// "MPfe"); false when no transfer answers are installed.
bool StoreSimItem(const SimSwitcher& s, const ItemKey& key, const StoredItem& item);
// Forgets the items for which `which` is true.
void EraseSimStoredItems(const SimSwitcher& s, const std::function<bool(const ItemKey&)>& which);

// Part of the simulator's full set of answers (AllAnswers.h); it starts with the topology's
// pool items stored.
std::shared_ptr<void> MakeSimTransferAnswers(SimSwitcher& s, const Topology& t);

} // namespace sim
