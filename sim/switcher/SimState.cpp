#include "SimState.h"

#include <set>

#include "CatalogueAtoms.h"
#include "InitialState.h"

namespace sim {

namespace {

// Key fields of a state message: offset and width. Codes not listed have one message each.
struct KeyField {
    uint8_t offset;
    uint8_t width;
};
struct KeyRow {
    const char* code;
    std::vector<KeyField> fields;
};

const std::map<uint32_t, std::vector<KeyField>>& KeyTable()
{
    static const std::map<uint32_t, std::vector<KeyField>> table = [] {
        const KeyRow rows[] = {
            // Blocks, transitions and fade to black: the block.
            {"_MeC", {{8, 1}}},
            {"PrgI", {{8, 1}}},
            {"PrvI", {{8, 1}}},
            {"TrSS", {{8, 1}}},
            {"TrPr", {{8, 1}}},
            {"TrPs", {{8, 1}}},
            {"TMxP", {{8, 1}}},
            {"TDpP", {{8, 1}}},
            {"TWpP", {{8, 1}}},
            {"TDvP", {{8, 1}}},
            {"TStP", {{8, 1}}},
            {"FtbP", {{8, 1}}},
            {"FtbS", {{8, 1}}},
            // Upstream keyers: block and keyer (key frames also by frame).
            {"KeOn", {{8, 2}}},
            {"KeBP", {{8, 2}}},
            {"KeLm", {{8, 2}}},
            {"KeCk", {{8, 2}}},
            {"KePt", {{8, 2}}},
            {"KACk", {{8, 2}}},
            {"KACC", {{8, 2}}},
            {"KeDV", {{8, 2}}},
            {"KeFS", {{8, 2}}},
            {"KKFP", {{8, 3}}},
            // Downstream keyers.
            {"DskB", {{8, 1}}},
            {"DskP", {{8, 1}}},
            {"DskS", {{8, 1}}},
            // Inputs and what hangs on them.
            {"InPr", {{8, 2}}},
            {"AuxS", {{8, 1}}},
            {"ColV", {{8, 1}}},
            {"DCPV", {{8, 1}}},
            {"DSTV", {{8, 1}}},
            // Video modes.
            {"DHVm", {{8, 1}}},
            {"MvVM", {{8, 1}}},
            // Multiviews.
            {"MvPr", {{8, 1}}},
            {"MvIn", {{8, 2}}},
            {"VuMo", {{8, 1}}},
            {"VuMC", {{8, 2}}},
            {"SaMw", {{8, 2}}},
            // Tessara.
            {"SSrc", {{8, 1}}},
            {"SSBd", {{8, 1}}},
            {"SSBP", {{8, 2}}},
            // Media pool, players, macros, mix-minus.
            {"MPfe", {{8, 1}, {10, 2}}},
            {"LKST", {{8, 2}}},
            {"MPCS", {{8, 1}}},
            {"MPAS", {{8, 1}}},
            {"MPCE", {{8, 1}}},
            {"RCPS", {{8, 1}}},
            {"MPrp", {{8, 2}}},
            {"MMOP", {{8, 1}}},
            // Disk recorders and their clips.
            {"RXMS", {{8, 2}}},
            {"RXCC", {{8, 2}}},
            {"RXSS", {{8, 2}}},
            {"RXCP", {{8, 2}}},
            {"RXCS", {{8, 4}}},
            // Camera parameters: device, category, parameter.
            {"CCdP", {{8, 3}}},
            // Recording disks.
            {"RTMD", {{8, 4}}},
            // Classic audio and talkback.
            {"AMIP", {{8, 2}}},
            {"ATMP", {{8, 1}}},
            {"TMIP", {{8, 1}, {10, 2}}},
            // Veltrix audio: input, source, band.
            {"FAIP", {{8, 2}}},
            {"FIEP", {{8, 2}}},
            {"FASP", {{8, 2}, {16, 8}}},
            {"AEBP", {{8, 2}, {16, 9}}},
            {"AIXP", {{8, 2}, {16, 8}}},
            {"AICP", {{8, 2}, {16, 8}}},
            {"AILP", {{8, 2}, {16, 8}}},
            {"AMBP", {{8, 1}}},
        };
        std::map<uint32_t, std::vector<KeyField>> t;
        for (const KeyRow& r : rows)
            t[CodeFromText(r.code)] = r.fields;
        return t;
    }();
    return table;
}

// Codes whose size follows their contents.
bool VariableSize(uint32_t code)
{
    static const std::set<uint32_t> extra = {FourCC("MPfe"), FourCC("CCdP"), FourCC("TlSr")};
    return extra.count(code) || IsCatalogueVariable(CodeText(code));
}

// Capabilities and the end of the dump come from the topology alone.
bool FixedByTopology(uint32_t code)
{
    return (code >> 24) == '_' || code == FourCC("InCm");
}

} // namespace

std::string SimState::KeyOf(const Bytes& m)
{
    std::string key(m.begin() + 4, m.begin() + std::min<size_t>(8, m.size()));
    auto it = KeyTable().find(AtomCode(m));
    if (it == KeyTable().end())
        return key;
    for (const KeyField& f : it->second)
        for (size_t i = 0; i < f.width; ++i)
            key.push_back(char(Get8(m, f.offset + i)));
    return key;
}

void SimState::Reset(const Topology& t)
{
    std::lock_guard<std::mutex> l(mMutex);
    mEntries.clear();
    mByKey.clear();
    mLastOfCode.clear();
    // Every message of the dump is kept as it is, duplicates included (the fault scenarios).
    for (Bytes& m : BuildInitialState(t)) {
        if (m.size() < 8)
            continue;
        const std::string key = KeyOf(m);
        const uint32_t code = AtomCode(m);
        auto it = mEntries.insert(mEntries.end(), Entry{std::move(m), true});
        mByKey[key] = it;
        mLastOfCode[code] = it;
    }
}

std::vector<Bytes> SimState::Dump() const
{
    std::lock_guard<std::mutex> l(mMutex);
    std::vector<Bytes> out;
    out.reserve(mEntries.size());
    for (const Entry& e : mEntries)
        if (e.reported)
            out.push_back(e.message);
    return out;
}

SimState::List::iterator SimState::InsertFor(const std::string& key, const Bytes& message, bool reported)
{
    const uint32_t code = AtomCode(message);
    // After the last message of its code, else before "InCm".
    List::iterator at = mEntries.end();
    auto last = mLastOfCode.find(code);
    if (code == FourCC("MPfe") && Get8(message, 8) > 0) {
        // A clip frame after its clip's last frame, else after the clip's status: behind the
        // pool's setup, which gives the clip its frame slots (a client drops an entry before it).
        const uint8_t store = Get8(message, 8);
        for (auto e = mEntries.begin(); e != mEntries.end(); ++e) {
            const uint32_t c = AtomCode(e->message);
            if ((c == code && Get8(e->message, 8) == store) ||
                (c == FourCC("MPCS") && Get8(e->message, 8) == store - 1))
                at = std::next(e);
        }
    } else if (last != mLastOfCode.end()) {
        at = std::next(last->second);
    } else if (!mEntries.empty() && AtomCode(mEntries.back().message) == FourCC("InCm")) {
        at = std::prev(mEntries.end());
    }
    auto it = mEntries.insert(at, Entry{message, reported});
    mByKey[key] = it;
    mLastOfCode[code] = it;
    return it;
}

void SimState::Record(const Bytes& m)
{
    if (m.size() < 8 || AtomSize(m) != m.size())
        return;
    const uint32_t code = AtomCode(m);
    if (FixedByTopology(code))
        return;
    std::lock_guard<std::mutex> l(mMutex);
    if (code == FourCC("MPfM")) {
        // A run of clip frames is kept as the entry of each frame, so that a later entry of one
        // frame and a later run over it both leave the frame's current value.
        if (m.size() < 14 || 14u + Get16(m, 12) > m.size())
            return;
        const uint8_t store = Get8(m, 8), valid = Get8(m, 9);
        const uint32_t first = Get16(m, 10), frames = Get16(m, 12) / 16u;
        for (uint32_t i = 0; i < frames && first + i <= 0xFFFF; ++i)
            RecordLocked(BuildFrameEntry(store, uint16_t(first + i), valid != 0, m.data() + 14 + 16 * i, ""));
        return;
    }
    RecordLocked(m);
}

void SimState::RecordLocked(const Bytes& m)
{
    const uint32_t code = AtomCode(m);
    const std::string key = KeyOf(m);
    auto it = mByKey.find(key);
    if (it != mByKey.end()) {
        Entry& e = *it->second;
        if (e.message.size() != m.size() && !VariableSize(code))
            return;
        e.message = m;
        e.reported = true;
        return;
    }
    // A clip's frame slots start empty: an empty frame that was never filled adds nothing.
    if (code == FourCC("MPfe") && Get8(m, 8) > 0 && Get8(m, 12) == 0)
        return;
    if (mLastOfCode.count(code))
        InsertFor(key, m, true);
}

Bytes* SimState::Find(const Bytes& probe)
{
    auto it = mByKey.find(KeyOf(probe));
    return it == mByKey.end() ? nullptr : &it->second->message;
}

Bytes& SimState::Ensure(const Bytes& initial)
{
    const std::string key = KeyOf(initial);
    auto it = mByKey.find(key);
    if (it != mByKey.end())
        return it->second->message;
    return InsertFor(key, initial, false)->message;
}

Bytes SimState::Get(const Bytes& probe) const
{
    std::lock_guard<std::mutex> l(mMutex);
    auto it = mByKey.find(KeyOf(probe));
    return it == mByKey.end() ? Bytes() : it->second->message;
}

} // namespace sim
