/*
 * Plays the switcher's end of file transfers and store locks. Handlers registered by message code
 * read each incoming atom at fixed offsets, change one shared State under its mutex and collect
 * replies that are sent once the mutex is released. An upload goes through setup, credited data
 * and finalise before it lands in the items map; a download starts from that map and advances one
 * message per acknowledgement. Stills travel in a run-length code of 8-byte units. A registry
 * keyed by simulator lets the free functions near the end reach the same items and options.
 */
#include "TransferAnswers.h"
#include "MacroAnswers.h"

#include <md5.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "SimSwitcher.h"

namespace sim {

void SimMd5(const uint8_t* data, size_t n, uint8_t out[16])
{
    MD5_CTX ctx;
    MD5Init(&ctx);
    // Skipped for empty input, whose data pointer may be null; the digest is then that of zero
    // bytes.
    if (n)
        MD5Update(&ctx, data, n);
    MD5Final(out, &ctx);
}

namespace {
// Opens a run in the coded stream: marker, 8-byte count, 8-byte word, 24 bytes in all. A data word
// equal to it can't stand as a literal, so the encoder always writes such a word as a run, even a
// single one.
const uint8_t kMarker[8] = {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE};
bool IsMarker(const uint8_t* p)
{
    return std::memcmp(p, kMarker, 8) == 0;
}
} // namespace

namespace {
uint64_t UnitAt(const uint8_t* p)
{
    uint64_t v;
    // Copied rather than cast, since the bytes need not be aligned for a 64-bit read. The value
    // serves only to test equality, so the host's byte order doesn't matter.
    std::memcpy(&v, p, 8);
    return v;
}
} // namespace

// Works a whole run at a time and returns the index of the first unit not yet encoded. The size is
// tested only between runs, so `out` can end past `want`: with 1384 bytes held and 1392 wanted, a
// run still adds its full 24 and leaves 1408. Callers must keep the surplus for the next message.
size_t SimRleEncodeSome(const Bytes& raw, size_t unit, Bytes& out, size_t want)
{
    // Only whole 8-byte units are encoded.
    const size_t units = raw.size() / 8;
    for (size_t i = unit; i < units && out.size() < want;) {
        const uint8_t* v = raw.data() + i * 8;
        const uint64_t word = UnitAt(v);
        size_t n = 1;
        while (i + n < units && UnitAt(raw.data() + (i + n) * 8) == word)
            ++n;
        const size_t at = out.size();
        // A run costs 24 bytes, the same as three literal words, so it saves space only from four
        // equal words on: three stay 24 bytes as literals, four shrink from 32 to 24.
        if (n < 4 && !IsMarker(v)) {
            out.resize(at + n * 8);
            for (size_t k = 0; k < n; ++k)
                std::memcpy(out.data() + at + k * 8, v, 8);
        } else {
            out.resize(at + 24);
            std::memcpy(out.data() + at, kMarker, 8);
            // Writes the count most significant byte first: for n = 5 the eight bytes are 0 0 0 0
            // 0 0 0 5.
            for (int b = 7; b >= 0; --b)
                out[at + 8 + size_t(7 - b)] = uint8_t(uint64_t(n) >> (8 * b));
            std::memcpy(out.data() + at + 16, v, 8);
        }
        i += n;
        unit = i;
    }
    return unit;
}

Bytes SimRleEncode(const Bytes& raw)
{
    Bytes out;
    SimRleEncodeSome(raw, 0, out, SIZE_MAX);
    return out;
}

// Advances `pos` only past words and runs it has fully written out, so the same call can be
// repeated as `coded` grows. If a marker arrives with only 20 of its 24 bytes, `pos` stays on the
// marker and the next call reads the run from its start.
bool SimRleDecodeMore(const Bytes& coded, size_t& pos, Bytes& out, size_t limit)
{
    while (pos + 8 <= coded.size()) {
        const uint8_t* u = coded.data() + pos;
        if (!IsMarker(u)) {
            // The limit is tested before anything is appended, so a refused word or run leaves
            // `out` and `pos` as they were.
            if (out.size() + 8 > limit)
                return false;
            const size_t at = out.size();
            out.resize(at + 8);
            std::memcpy(out.data() + at, u, 8);
            pos += 8;
            continue;
        }
        if (pos + 24 > coded.size())
            return true; // the run's count and word are still to come
        // Keeping the low 32 bits of the count stops n * 8 from wrapping in 64 bits, which would
        // let a huge count slip under the limit.
        uint64_t n = Get64(coded, pos + 8) & 0xFFFFFFFFu;
        if (out.size() + n * 8 > limit)
            return false;
        const size_t at = out.size();
        out.resize(at + size_t(n) * 8);
        for (uint64_t k = 0; k < n; ++k)
            std::memcpy(out.data() + at + size_t(k) * 8, u + 16, 8);
        pos += 24;
    }
    return true;
}

bool SimRleDecode(const Bytes& coded, Bytes& out, size_t limit)
{
    out.clear();
    size_t pos = 0;
    // Coded data that stops inside a word or run counts as a failure here, unlike in
    // SimRleDecodeMore, which treats it as input still to come. On failure `out` keeps what was
    // decoded up to that point.
    return SimRleDecodeMore(coded, pos, out, limit) && pos == coded.size();
}

struct Upload {
    uint16_t store = 0;
    uint32_t slot = 0;
    // Announced length of the plain data. For a compressed upload it is compared with the decoded
    // bytes, not with the coded bytes received.
    uint32_t size = 0;
    uint8_t kind = 0;
    bool compressed = false;
    Bytes raw;
    // Compressed data decoded so far and how much of `raw` that took, and how much of the plain
    // data is hashed: each data message decodes and hashes only what it added, so the last one
    // (or the finalise message) has little left to do.
    Bytes decoded;
    // Offset in `raw` of the first coded byte not yet decoded; it trails the end of `raw` while a
    // word or run is incomplete.
    size_t rawDecoded = 0;
    bool undecodable = false;
    // Set up by MD5Init when the setup is granted; only granted uploads enter the map, so Absorb
    // can rely on it.
    MD5_CTX md5;
    // Plain bytes already fed to `md5`, never more than `size`.
    size_t hashed = 0;
    // Data messages the client may still send before it needs another grant.
    int credits = 0;
    bool finalised = false;
    std::string name, description;
    uint8_t hash[16] = {};
};

struct Download {
    std::vector<Bytes> messages; // data of each "FTDa"
    // Messages sent so far. It indexes `messages` for a download cut in advance, and in both modes
    // tells the first message from the later ones.
    size_t next = 0;
    bool oversize = false;
    // A still is encoded a message at a time as the client asks for more, from `source`.
    bool piecewise = false;
    Bytes source;
    // Unit of `source` where encoding goes on.
    size_t unit = 0;
    // Encoded bytes not sent yet, including what a run left over beyond the last message.
    Bytes pending;
    size_t chunk = 0;
};

// Decodes and hashes what the upload's last data added (mutex held).
void Absorb(Upload& u)
{
    // The decoder appends whole 8-byte words, so the output may pass a size that isn't a multiple
    // of 8. For size 12 the limit is 20 and two words, 16 bytes, still fit. Once decoding has
    // failed it isn't tried again.
    if (u.compressed && !u.undecodable &&
        !SimRleDecodeMore(u.raw, u.rawDecoded, u.decoded, size_t(u.size) + 8))
        u.undecodable = true;
    const Bytes& plain = u.compressed ? u.decoded : u.raw;
    // Padding past the announced size stays out of the hash, in step with tryComplete, which cuts
    // the stored bytes to the same length.
    const size_t have = std::min(plain.size(), size_t(u.size));
    if (have > u.hashed) {
        MD5Update(&u.md5, plain.data() + u.hashed, have - u.hashed);
        u.hashed = have;
    }
}

// A store's lock: held by one session at a time; the others that asked wait in order, those that
// asked with priority ahead of the rest.
struct StoreLock {
    // While this is false `waiting` is empty, because PassLockOn frees the lock only when nobody
    // is queued.
    bool held = false;
    uint32_t holder = 0; // RecordedAtom::session
    struct Waiter {
        uint32_t session;
        bool priority;
    };
    std::deque<Waiter> waiting;
};

// Transfers are the asking session's: each client numbers its own.
using TransferKey = std::pair<uint32_t, uint16_t>; // session, transfer id

// Answers in order, each for one session or (0) for every session.
using Outbox = std::vector<std::pair<uint32_t, Bytes>>;

// Owned by the SimTransferAnswers object, while the handlers and the registry hold weak pointers
// to it. A handler that runs after the object is gone does nothing, and one already running keeps
// the state alive until it returns. `mu` is not recursive, so code that holds it must not call the
// public methods.
struct SimTransferAnswers::State {
    mutable std::mutex mu;
    TransferAnswerOptions options;
    std::map<TransferKey, Upload> uploads;
    std::map<TransferKey, Download> downloads;
    std::map<ItemKey, StoredItem> items;
    std::map<uint16_t, StoreLock> locks;
    TransferStats stats;
    // Setups still to be refused as busy, counted down by uploads and downloads together.
    int busyLeft = 0;
    int sessionEndToken = 0;
};

namespace {

// The array parameter accepts only a four-letter literal with its terminator, so a code of the
// wrong length doesn't compile.
Bytes Small(const char (&code)[5], uint16_t id)
{
    Bytes a = MakeAtom(code, 12);
    ByteWriter(a).u16(8, id);
    return a;
}

Bytes Error(uint16_t id, uint8_t code)
{
    Bytes a = MakeAtom("FTDE", 12);
    ByteWriter(a).u16(8, id).u8(10, code);
    return a;
}

Bytes Grant(uint16_t id, uint32_t chunk, uint16_t credit)
{
    Bytes a = MakeAtom("FTCD", 20);
    ByteWriter(a).u16(8, id).u32(12, chunk).u16(16, credit);
    return a;
}

// `claimed` is the length written into the message and may differ from the bytes carried, which is
// how the oversize option works. The atom is padded to a multiple of 4: 5 data bytes give 12 + 5 =
// 17, rounded up to 20.
Bytes Data(uint16_t id, const Bytes& data, uint16_t claimed)
{
    size_t size = (12 + data.size() + 3) & ~size_t(3);
    Bytes a = MakeAtom("FTDa", size);
    ByteWriter(a).u16(8, id).u16(10, claimed).bytes(12, data.data(), data.size());
    return a;
}

// The media-pool or macro report of a stored item.
Bytes Report(uint8_t kind, uint16_t store, uint32_t slot, const StoredItem& item)
{
    // The name has no terminator; its length stands at offset 30. A 5-letter name needs 37 bytes
    // and is padded to 40.
    if (kind == 0) {
        size_t size = (32 + item.name.size() + 3) & ~size_t(3);
        Bytes a = MakeAtom("MPfe", size);
        ByteWriter(a)
            .u8(8, uint8_t(store))
            .u16(10, uint16_t(slot))
            .u8(12, 1)
            .bytes(13, item.hash, 16)
            .u16(30, uint16_t(item.name.size()))
            .bytes(32, item.name.data(), item.name.size());
        return a;
    }
    if (kind == 1) {
        Bytes a = MakeAtom("MPAS", 92);
        ByteWriter(a).u8(8, uint8_t(store)).u8(9, 1).bytes(10, item.hash, 16).text(26, 64, item.name);
        return a;
    }
    // Both lengths come before the texts, and the description follows the name directly at 16 + n.
    // The store isn't reported for this kind.
    if (kind == 3) {
        size_t n = item.name.size(), d = item.description.size();
        Bytes a = MakeAtom("MPrp", (16 + n + d + 3) & ~size_t(3));
        ByteWriter(a)
            .u16(8, uint16_t(slot))
            .u8(10, 1)
            .u16(12, uint16_t(n))
            .u16(14, uint16_t(d))
            .bytes(16, item.name.data(), n)
            .bytes(16 + n, item.description.data(), d);
        return a;
    }
    // Other kinds have no report, and tryComplete sends nothing for an empty one.
    return {};
}

Bytes LockObtained(uint16_t store)
{
    Bytes a = MakeAtom("LKOB", 12);
    ByteWriter(a).u16(8, store);
    return a;
}

Bytes LockStatus(uint16_t store, bool locked)
{
    Bytes a = MakeAtom("LKST", 12);
    ByteWriter(a).u16(8, store).u8(10, locked ? 1 : 0);
    return a;
}

// Sends the answers in order, a run of answers for one target at a time.
void SendOutbox(SimSwitcher& sw, const Outbox& out)
{
    // Only neighbouring answers are joined, so the order across targets is kept: targets 5, 5, 0,
    // 5 make three sends.
    for (size_t i = 0; i < out.size();) {
        std::vector<Bytes> run;
        const uint32_t to = out[i].first;
        for (; i < out.size() && out[i].first == to; ++i)
            run.push_back(out[i].second);
        if (to == 0)
            sw.SendAtoms(run);
        else
            sw.SendAtomsTo(to, run);
    }
}

// The holder gives the store's lock up: the first waiting session gets it, else it is free
// (mutex held).
void PassLockOn(StoreLock& l, uint16_t store, Outbox& out)
{
    if (l.waiting.empty()) {
        l.held = false;
        l.holder = 0;
        out.emplace_back(0, LockStatus(store, false));
        return;
    }
    // The lock goes straight from one session to the next without being free in between, so no new
    // request can overtake the queue.
    l.holder = l.waiting.front().session;
    l.waiting.pop_front();
    out.emplace_back(l.holder, LockObtained(store));
    out.emplace_back(0, LockStatus(store, true));
}

} // namespace

namespace {
// The installed transfer answers of each simulator, for FindSimStoredItem.
std::mutex gRegistryMutex;
// A function-local static is built on first use, so the map exists whenever a simulator is set up,
// even during static initialisation. Callers must hold gRegistryMutex.
std::map<const SimSwitcher*, std::weak_ptr<SimTransferAnswers::State>>& Registry()
{
    static std::map<const SimSwitcher*, std::weak_ptr<SimTransferAnswers::State>> registry;
    return registry;
}
} // namespace

SimTransferAnswers::SimTransferAnswers(SimSwitcher& s, TransferAnswerOptions options)
    : mSim(s), mState(std::make_shared<State>())
{
    {
        std::lock_guard<std::mutex> l(gRegistryMutex);
        // A second instance on the same simulator replaces the first one's entry, which is why the
        // destructor checks whose entry it removes.
        Registry()[&s] = mState;
    }
    mState->options = options;
    mState->busyLeft = options.busyReplies;
    std::weak_ptr<State> weak = mState;

    // One session holds a store's lock at a time. A request while another holds it waits (told
    // the store is locked) until the holder gives the lock up or its session ends; a priority
    // request waits ahead of plain ones. A release by a session that only waits withdraws it.
    auto lockAnswer = [weak](SimSwitcher& sw, uint32_t session, uint16_t store, bool take, bool priority) {
        auto st = weak.lock();
        if (!st)
            return;
        Outbox out;
        {
            std::lock_guard<std::mutex> l(st->mu);
            if (!st->options.grantLocks)
                return;
            StoreLock& lock = st->locks[store];
            auto waiter = std::find_if(lock.waiting.begin(), lock.waiting.end(),
                                       [&](const StoreLock::Waiter& w) { return w.session == session; });
            // A holder that asks again is simply granted again. It never enters the queue, so a
            // session can't wait for a lock it already has.
            if (take && (!lock.held || lock.holder == session)) {
                lock.held = true;
                lock.holder = session;
                out.emplace_back(session, LockObtained(store));
                out.emplace_back(0, LockStatus(store, true));
            } else if (take) {
                // A repeated request keeps its first place and isn't queued twice; a later
                // priority request doesn't move it forward either.
                if (waiter == lock.waiting.end()) {
                    auto at = lock.waiting.end();
                    // Goes behind earlier priority requests and before the first plain one: with
                    // P1, N2, N3 waiting, a priority request P4 gives P1, P4, N2, N3.
                    if (priority)
                        at = std::find_if(lock.waiting.begin(), lock.waiting.end(),
                                          [](const StoreLock::Waiter& w) { return !w.priority; });
                    lock.waiting.insert(at, StoreLock::Waiter{session, priority});
                }
                out.emplace_back(session, LockStatus(store, true));
            } else if (lock.held && lock.holder == session) {
                PassLockOn(lock, store, out);
            } else {
                // A release by a session that neither holds nor waits changes nothing, but it is
                // still told the lock's state.
                if (waiter != lock.waiting.end())
                    lock.waiting.erase(waiter);
                out.emplace_back(session, LockStatus(store, lock.held));
            }
        }
        // Sent after the mutex is released, so sending never runs with the state locked.
        SendOutbox(sw, out);
    };
    s.SetHandler(FourCC("LOCK"), [lockAnswer](SimSwitcher& sw, const RecordedAtom& a) {
        lockAnswer(sw, a.session, Get16(a.bytes, 8), Get8(a.bytes, 10) != 0, false);
    });
    s.SetHandler(FourCC("PLCK"), [lockAnswer](SimSwitcher& sw, const RecordedAtom& a) {
        lockAnswer(sw, a.session, Get16(a.bytes, 8), Get8(a.bytes, 13) != 0, true);
    });
    // A session that ends gives up its locks and its requests, and its transfers end with it.
    mState->sessionEndToken = s.AddSessionEndHandler([weak](SimSwitcher& sw, uint32_t session) {
        auto st = weak.lock();
        if (!st)
            return;
        Outbox out;
        {
            std::lock_guard<std::mutex> l(st->mu);
            for (auto& [store, lock] : st->locks) {
                lock.waiting.erase(std::remove_if(lock.waiting.begin(), lock.waiting.end(),
                                                  [&](const StoreLock::Waiter& w) { return w.session == session; }),
                                   lock.waiting.end());
                if (lock.held && lock.holder == session)
                    PassLockOn(lock, store, out);
            }
            // Generic because the upload and download maps differ only in their value type; the
            // first part of each key is the session.
            auto ofSession = [&](auto& transfers) {
                for (auto it = transfers.begin(); it != transfers.end();)
                    it = it->first.first == session ? transfers.erase(it) : std::next(it);
            };
            ofSession(st->uploads);
            ofSession(st->downloads);
        }
        SendOutbox(sw, out);
    });

    s.SetHandler(FourCC("FTSD"), [weak](SimSwitcher& sw, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st)
            return;
        const uint16_t id = Get16(a.bytes, 8);
        Bytes reply;
        {
            std::lock_guard<std::mutex> l(st->mu);
            st->stats.setups++;
            const TransferAnswerOptions& o = st->options;
            Upload u;
            u.store = Get16(a.bytes, 10);
            u.slot = Get32(a.bytes, 12);
            u.size = Get32(a.bytes, 16);
            u.kind = Get8(a.bytes, 20);
            u.compressed = Get8(a.bytes, 21) != 0;
            // Comes before the busy count, so a silently dropped setup doesn't use up a busy
            // reply. It is still counted in `setups`.
            if (o.silent && o.faulty(u.kind))
                return;
            const bool needsLock = o.requireLock && (u.kind == 0 || u.kind == 1);
            // The refusals are tried in a fixed order: busy, forced error, missing lock. Only the
            // first that applies is answered, and none of them creates an upload.
            if (st->busyLeft > 0) {
                st->busyLeft--;
                reply = Error(id, 1);
            } else if (o.errorCode && o.faulty(u.kind)) {
                reply = Error(id, o.errorCode);
            } else if (needsLock && !(st->locks[u.store].held && st->locks[u.store].holder == a.session)) {
                reply = Error(id, 2);
            } else {
                u.credits = o.singleCredits ? 1 : o.credit;
                MD5Init(&u.md5);
                // Room for what the client says it sends (bounded), so no data message copies
                // everything before it.
                (u.compressed ? u.decoded : u.raw).reserve(std::min<size_t>(size_t(u.size) + 8, size_t(256) << 20));
                // A setup that reuses an id of the same session replaces the unfinished upload,
                // with its data and hash state.
                st->uploads[TransferKey(a.session, id)] = std::move(u);
                st->stats.grants++;
                reply = Grant(id, o.wrongChunkSize ? o.chunkSize - 4 : o.chunkSize, uint16_t(u.credits));
            }
        }
        sw.SendAtomsTo(a.session, {reply});
    });

    // Completes an upload once all its data and its finalise message are in (mutex held). The
    // uploader is told it is complete; every session sees the stored item's report.
    auto tryComplete = [](SimSwitcher& sw, State& st, const TransferKey& key, Outbox& out) {
        const uint32_t session = key.first;
        const uint16_t id = key.second;
        auto it = st.uploads.find(key);
        if (it == st.uploads.end())
            return;
        Upload& u = it->second;
        // Called after each data message and after the finalise message, since either may arrive
        // last; until both conditions hold it leaves the upload untouched.
        if (!u.finalised)
            return;
        Bytes decoded;
        if (u.compressed) {
            // Coded bytes left over mean a run is still incomplete, so the upload waits even if
            // enough bytes are decoded already.
            if (u.undecodable || u.rawDecoded != u.raw.size() || u.decoded.size() < u.size)
                return;
            decoded = std::move(u.decoded);
        } else {
            if (u.raw.size() < u.size)
                return;
            decoded = std::move(u.raw);
        }
        // Drops bytes beyond the announced size: a compressed upload of size 12 decodes to 16
        // bytes and is cut to the 12 that were hashed.
        decoded.resize(u.size);
        StoredItem item;
        item.bytes = std::move(decoded);
        item.name = u.name;
        item.description = u.description;
        MD5Final(item.hash, &u.md5);
        if (u.kind == 0 || u.kind == 1) {
            static const uint8_t zero[16] = {};
            // Only these two kinds are checked against the client's hash, and one left all zero
            // counts as a mismatch. On failure the uploader gets error 3 and an item stored
            // earlier under the key stays.
            if (std::memcmp(u.hash, zero, 16) == 0 || std::memcmp(u.hash, item.hash, 16) != 0) {
                st.stats.hashMismatches++;
                out.emplace_back(session, Error(id, 3));
                st.uploads.erase(it);
                return;
            }
        }
        // Runs with the mutex held, so nothing called from here may come back to
        // FindSimStoredItem, StoreSimItem or another function that locks it.
        if (u.kind == 3)
            EnterSimUploadedMacro(sw, uint16_t(u.slot), item.name, item.description);
        const uint8_t kind = u.kind;
        const uint16_t store = u.store;
        const uint32_t slot = u.slot;
        // Built before the item is moved into the map, as the move may leave its name empty.
        Bytes report = Report(kind, store, slot, item);
        st.items[ItemKey(kind, store, slot)] = std::move(item);
        st.uploads.erase(it);
        // The item is stored by now; this option holds back both the completion and the report to
        // the other sessions.
        if (st.options.noCompletion && st.options.faulty(kind))
            return;
        out.emplace_back(session, Small("FTDC", id));
        st.stats.completed++;
        if (!report.empty())
            out.emplace_back(0, report);
    };

    s.SetHandler(FourCC("FTDa"), [weak, tryComplete](SimSwitcher& sw, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st)
            return;
        const TransferKey key(a.session, Get16(a.bytes, 8));
        Outbox out;
        {
            std::lock_guard<std::mutex> l(st->mu);
            auto it = st->uploads.find(key);
            if (it == st->uploads.end()) {
                st->stats.unknownIds++;
                return;
            }
            Upload& u = it->second;
            st->stats.dataReceived++;
            if (u.credits <= 0)
                st->stats.creditViolations++;
            u.credits--;
            const uint16_t n = Get16(a.bytes, 10);
            // A message that claims more bytes than it carries adds no data, yet it has used up a
            // credit.
            if (12u + n <= a.bytes.size())
                u.raw.insert(u.raw.end(), a.bytes.begin() + 12, a.bytes.begin() + 12 + n);
            Absorb(u);
            // With a credit of 8, the eighth data message brings the count to 0 and the next grant
            // raises it to 8 again. The client therefore has to wait for that grant only after
            // using up the whole batch.
            if (u.credits <= 0) {
                const uint16_t more = st->options.singleCredits ? 1 : st->options.credit;
                u.credits += more;
                st->stats.grants++;
                out.emplace_back(a.session, Grant(key.second, st->options.chunkSize, more));
            }
            tryComplete(sw, *st, key, out);
        }
        SendOutbox(sw, out);
    });

    s.SetHandler(FourCC("FTFD"), [weak, tryComplete](SimSwitcher& sw, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st)
            return;
        const TransferKey key(a.session, Get16(a.bytes, 8));
        Outbox out;
        {
            std::lock_guard<std::mutex> l(st->mu);
            st->stats.finalises++;
            auto it = st->uploads.find(key);
            if (it == st->uploads.end()) {
                st->stats.unknownIds++;
                return;
            }
            it->second.finalised = true;
            it->second.name = GetText(a.bytes, 10, 64);
            it->second.description = GetText(a.bytes, 74, 128);
            // The fields lie end to end: name at 10 for 64 bytes, description at 74 for 128, hash
            // at 202.
            for (int i = 0; i < 16; ++i)
                it->second.hash[i] = Get8(a.bytes, 202 + i);
            tryComplete(sw, *st, key, out);
        }
        SendOutbox(sw, out);
    });

    s.SetHandler(FourCC("FTAD"), [weak](SimSwitcher&, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st)
            return;
        std::lock_guard<std::mutex> l(st->mu);
        st->stats.cancels++;
        // The id may belong to either direction, so both maps are cleared; erasing a missing key
        // does nothing. The cancel gets no answer.
        const TransferKey key(a.session, Get16(a.bytes, 8));
        st->uploads.erase(key);
        st->downloads.erase(key);
    });

    // Sends the next data message of a download, or "FTDC" after the last (mutex held).
    auto sendNext = [](State& st, const TransferKey& key, std::vector<Bytes>& out) {
        const uint16_t id = key.second;
        auto it = st.downloads.find(key);
        if (it == st.downloads.end())
            return;
        Download& d = it->second;
        Bytes piece;
        const Bytes* data = nullptr;
        if (d.piecewise) {
            // Encodes just enough for one message. Fewer than `chunk` bytes after this call mean
            // the source is used up, and the rest goes out as a shorter last message.
            if (d.pending.size() < d.chunk)
                d.unit = SimRleEncodeSome(d.source, d.unit, d.pending, d.chunk);
            if (!d.pending.empty()) {
                // Cuts by size alone, so a run may be split over two messages; the receiver has to
                // join the data before decoding it.
                const size_t n = std::min(d.chunk, d.pending.size());
                piece.assign(d.pending.begin(), d.pending.begin() + long(n));
                d.pending.erase(d.pending.begin(), d.pending.begin() + long(n));
                data = &piece;
            }
        } else if (d.next < d.messages.size()) {
            data = &d.messages[d.next];
        }
        if (data) {
            uint16_t claimed = uint16_t(data->size());
            if (d.oversize && d.next == 0)
                claimed = uint16_t(data->size() + 64);
            out.push_back(Data(id, *data, claimed));
            d.next++;
            st.stats.downloadsSent++;
            return;
        }
        // Reached on the acknowledgement of the last data message, or at once on setup when the
        // item is empty. The download is dropped even if the completion is held back.
        if (!(st.options.noCompletion && st.options.faultyDownloads())) {
            out.push_back(Small("FTDC", id));
            st.stats.completed++;
        }
        st.downloads.erase(it);
    };

    s.SetHandler(FourCC("FTSU"), [weak, sendNext](SimSwitcher& sw, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st)
            return;
        const uint16_t id = Get16(a.bytes, 8);
        std::vector<Bytes> out;
        {
            std::lock_guard<std::mutex> l(st->mu);
            st->stats.setups++;
            const TransferAnswerOptions& o = st->options;
            if (o.silent && o.faultyDownloads())
                return;
            const uint16_t store = Get16(a.bytes, 10);
            const uint32_t slot = Get32(a.bytes, 12);
            const uint8_t kind = Get8(a.bytes, 16);
            auto item = st->items.find(ItemKey(kind, store, slot));
            if (st->busyLeft > 0) {
                st->busyLeft--;
                out.push_back(Error(id, 1));
            } else if (o.errorCode && o.faultyDownloads()) {
                out.push_back(Error(id, o.errorCode));
            } else if (item == st->items.end()) {
                out.push_back(Error(id, 2));
            } else if (kind == 0 && !o.splitRun) {
                // A still (an 8K one is 132 MB) is encoded a message at a time, as it is sent.
                Download d;
                d.oversize = o.oversizeData;
                d.piecewise = true;
                // A copy, so replacing or erasing the item during the download doesn't change what
                // the client receives.
                d.source = item->second.bytes;
                // Rounded down to whole units, so the default 1396 becomes 1392; the lower bound
                // of 8 lets every message carry at least one unit.
                d.chunk = std::max<size_t>(8, o.chunkSize & ~size_t(7));
                st->downloads[TransferKey(a.session, id)] = std::move(d);
            } else {
                Bytes payload = kind == 0 ? SimRleEncode(item->second.bytes) : item->second.bytes;
                Download d;
                d.oversize = o.oversizeData;
                size_t chunk = o.chunkSize & ~size_t(7);
                size_t cut = 0; // a forced cut inside the first triple (after its marker and count)
                // Everything before the first marker is literal words, so steps of 8 stay aligned
                // with the code. With one literal word first, the marker is at 8 and the cut at
                // 24: the first message ends after the count and the second begins with the
                // repeated word.
                if (o.splitRun && kind == 0)
                    for (size_t i = 0; i + 24 <= payload.size(); i += 8)
                        if (IsMarker(payload.data() + i)) {
                            cut = i + 16;
                            break;
                        }
                size_t pos = 0;
                while (pos < payload.size()) {
                    size_t n = std::min(chunk, payload.size() - pos);
                    if (cut > pos && cut < pos + n)
                        n = cut - pos;
                    d.messages.emplace_back(payload.begin() + pos, payload.begin() + pos + n);
                    pos += n;
                }
                st->downloads[TransferKey(a.session, id)] = d;
            }
            // The setup itself brings the first data message; each later one waits for an
            // acknowledgement.
            sendNext(*st, TransferKey(a.session, id), out);
        }
        if (!out.empty())
            sw.SendAtomsTo(a.session, out);
    });

    s.SetHandler(FourCC("FTUA"), [weak, sendNext](SimSwitcher& sw, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st)
            return;
        std::vector<Bytes> out;
        {
            std::lock_guard<std::mutex> l(st->mu);
            st->stats.acks++;
            sendNext(*st, TransferKey(a.session, Get16(a.bytes, 8)), out);
        }
        if (!out.empty())
            sw.SendAtomsTo(a.session, out);
    });
}

SimTransferAnswers::~SimTransferAnswers()
{
    {
        std::lock_guard<std::mutex> l(gRegistryMutex);
        auto it = Registry().find(&mSim);
        // Leaves the entry alone if a newer instance has taken it over.
        if (it != Registry().end() && it->second.lock() == mState)
            Registry().erase(it);
    }
    for (const char* c : {"LOCK", "PLCK", "FTSD", "FTDa", "FTFD", "FTAD", "FTSU", "FTUA"})
        mSim.RemoveHandler(CodeFromText(c));
    // Uses mSim, so the simulator must outlive this object.
    mSim.RemoveSessionEndHandler(mState->sessionEndToken);
}

void SimTransferAnswers::SetOptions(const TransferAnswerOptions& o)
{
    std::lock_guard<std::mutex> l(mState->mu);
    mState->options = o;
    // Setting options also restarts the busy count, even when the other values are unchanged.
    mState->busyLeft = o.busyReplies;
}

void SimTransferAnswers::SetItem(const ItemKey& key, const StoredItem& item)
{
    std::lock_guard<std::mutex> l(mState->mu);
    mState->items[key] = item;
}

bool SimTransferAnswers::GetItem(const ItemKey& key, StoredItem& out) const
{
    std::lock_guard<std::mutex> l(mState->mu);
    auto it = mState->items.find(key);
    if (it == mState->items.end())
        return false;
    out = it->second;
    return true;
}

bool SimTransferAnswers::DumpItem(const ItemKey& key, const std::string& path) const
{
    // Works on a copy, so the mutex isn't held during the file writing.
    StoredItem item;
    if (!GetItem(key, item))
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(item.bytes.data(), 1, item.bytes.size(), f) == item.bytes.size();
    // fclose comes first in the test so the file is closed even after a short write, and a failure
    // while flushing also gives false.
    return std::fclose(f) == 0 && ok;
}

bool SimTransferAnswers::IsLocked(uint16_t store) const
{
    std::lock_guard<std::mutex> l(mState->mu);
    // Looks up without creating an entry; a store nobody has asked for counts as unlocked.
    auto it = mState->locks.find(store);
    return it != mState->locks.end() && it->second.held;
}

TransferStats SimTransferAnswers::stats() const
{
    std::lock_guard<std::mutex> l(mState->mu);
    return mState->stats;
}

bool FindSimStoredItem(const SimSwitcher& s, const ItemKey& key, StoredItem& out)
{
    // The registry is locked only long enough to turn the weak pointer into an owning one. The two
    // mutexes are thus never held together, and the state can't vanish while it is read.
    std::shared_ptr<SimTransferAnswers::State> st;
    {
        std::lock_guard<std::mutex> l(gRegistryMutex);
        auto it = Registry().find(&s);
        if (it != Registry().end())
            st = it->second.lock();
    }
    if (!st)
        return false;
    std::lock_guard<std::mutex> l(st->mu);
    auto it = st->items.find(key);
    if (it == st->items.end())
        return false;
    out = it->second;
    return true;
}

bool StoreSimItem(const SimSwitcher& s, const ItemKey& key, const StoredItem& item)
{
    std::shared_ptr<SimTransferAnswers::State> st;
    {
        std::lock_guard<std::mutex> l(gRegistryMutex);
        auto it = Registry().find(&s);
        if (it != Registry().end())
            st = it->second.lock();
    }
    if (!st)
        return false;
    // Replaces an item already stored under the key and sends nothing to the sessions.
    std::lock_guard<std::mutex> l(st->mu);
    st->items[key] = item;
    return true;
}

void EraseSimStoredItems(const SimSwitcher& s, const std::function<bool(const ItemKey&)>& which)
{
    std::shared_ptr<SimTransferAnswers::State> st;
    {
        std::lock_guard<std::mutex> l(gRegistryMutex);
        auto it = Registry().find(&s);
        if (it != Registry().end())
            st = it->second.lock();
    }
    if (!st)
        return;
    std::lock_guard<std::mutex> l(st->mu);
    // `which` runs with the mutex held, so it must not call back into functions that read or store
    // items.
    for (auto it = st->items.begin(); it != st->items.end();)
        it = which(it->first) ? st->items.erase(it) : std::next(it);
}

bool SetSimTransferOptions(const SimSwitcher& s, const TransferAnswerOptions& options)
{
    std::shared_ptr<SimTransferAnswers::State> st;
    {
        std::lock_guard<std::mutex> l(gRegistryMutex);
        auto it = Registry().find(&s);
        if (it != Registry().end())
            st = it->second.lock();
    }
    if (!st)
        return false;
    std::lock_guard<std::mutex> l(st->mu);
    st->options = options;
    st->busyLeft = options.busyReplies;
    return true;
}

std::shared_ptr<void> MakeSimTransferAnswers(SimSwitcher& s, const Topology& t)
{
    auto answers = std::make_shared<SimTransferAnswers>(s);
    for (const SimPoolItem& p : t.poolItems) {
        StoredItem item;
        item.bytes = p.bytes;
        item.name = p.name;
        SimMd5(item.bytes.data(), item.bytes.size(), item.hash);
        answers->SetItem(ItemKey(p.kind, p.store, p.slot), item);
    }
    for (const SimMacroSlot& m : t.macroSlots) {
        // Empty slots, and indexes at or beyond the topology's macro count, get no item, so a
        // download of one is answered with an error.
        if (m.ops.empty() || m.index >= t.macros)
            continue;
        StoredItem item;
        item.bytes = m.ops;
        item.name = m.name;
        item.description = m.description;
        SimMd5(item.bytes.data(), item.bytes.size(), item.hash);
        // Macros are stored under store 0xFFFF. Lookups match the whole key, so a download request
        // has to name that store as well as the index.
        answers->SetItem(ItemKey(3, 0xFFFF, m.index), item);
    }
    // The shared pointer to void still destroys a SimTransferAnswers: when the last copy goes, the
    // handlers are removed and the items are gone.
    return answers;
}

} // namespace sim
