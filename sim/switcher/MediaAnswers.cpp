#include "MediaAnswers.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AtomBytes.h"
#include "SimSwitcher.h"
#include "TransferAnswers.h"

namespace sim {

namespace {

struct Still {
    std::string name;
};

struct Clip {
    bool valid = false;
    std::string name;
    uint16_t frames = 0;
    std::string audioName;
};

const char* const kCodes[] = {"CMPS", "CLMP", "SMPS", "CSTL", "SMPC", "CMPC", "SMPA", "CMPA", "Capt"};

} // namespace

struct SimMediaAnswers::State {
    std::mutex mu;
    std::vector<Still> stills;
    std::vector<Clip> clips;
    uint16_t setup[5] = {};
    int captures = 0;
};

namespace {

// The installed media answers of each simulator, for video mode changes.
std::mutex gMediaRegistryMutex;
std::map<const SimSwitcher*, std::weak_ptr<SimMediaAnswers::State>>& MediaRegistry()
{
    static std::map<const SimSwitcher*, std::weak_ptr<SimMediaAnswers::State>> registry;
    return registry;
}

// "MPfe" of a still: valid and hash from the stored item, when an upload left one.
Bytes StillEntry(const SimSwitcher& sw, uint16_t slot, const std::string& name)
{
    StoredItem item;
    const bool stored = FindSimStoredItem(sw, ItemKey(0, 0, slot), item);
    const std::string n = stored ? name : "";
    Bytes a = MakeAtom("MPfe", (32 + n.size() + 3) & ~size_t(3));
    ByteWriter w(a);
    w.u8(8, 0).u16(10, slot).u8(12, stored ? 1 : 0).u16(30, uint16_t(n.size())).bytes(32, n.data(), n.size());
    if (stored)
        w.bytes(13, item.hash, 16);
    return a;
}

Bytes ClipStatus(uint8_t index, const Clip& c)
{
    Bytes a = MakeAtom("MPCS", 76);
    ByteWriter(a).u8(8, index).u8(9, c.valid).text(10, 64, c.name).u16(74, c.frames);
    return a;
}

Bytes AudioEntry(const SimSwitcher& sw, uint8_t index, const Clip& c)
{
    StoredItem item;
    const bool stored = FindSimStoredItem(sw, ItemKey(1, uint16_t(index + 1), 0), item);
    Bytes a = MakeAtom("MPAS", 92);
    ByteWriter w(a);
    w.u8(8, uint8_t(index + 1)).u8(9, stored ? 1 : 0).text(26, 64, stored ? c.audioName : "");
    if (stored)
        w.bytes(10, item.hash, 16);
    return a;
}

// The frame of a video mode ("VidM" number): size, picture aspect and scanning.
struct FrameShape {
    size_t width = 1920, height = 1080;
    unsigned aspectWidth = 16, aspectHeight = 9;
    bool interlaced = false;

    bool operator!=(const FrameShape& o) const
    {
        return width != o.width || height != o.height || aspectWidth != o.aspectWidth ||
               aspectHeight != o.aspectHeight || interlaced != o.interlaced;
    }
};

FrameShape ShapeOf(uint8_t mode)
{
    FrameShape f;
    if (mode <= 3) {
        f.width = 720;
        f.height = mode % 2 == 0 ? 486 : 576;
        if (mode <= 1)
            f.aspectWidth = 4, f.aspectHeight = 3;
    } else if (mode == 4 || mode == 5 || mode == 28) {
        f.width = 1280;
        f.height = 720;
    } else if (mode >= 14 && mode <= 19) {
        f.width = 3840;
        f.height = 2160;
    } else if (mode >= 20 && mode <= 25) {
        f.width = 7680;
        f.height = 4320;
    }
    f.interlaced = mode <= 3 || mode == 6 || mode == 7 || mode == 29;
    return f;
}

// The current video mode, as the state reports it.
uint8_t CurrentMode(SimSwitcher& sw)
{
    const Bytes current = sw.switcherState().Get(MakeAtom("VidM", 12));
    return current.size() >= 12 ? Get8(current, 8) : sw.topology().videoMode;
}

// Bytes of one frame (4 bytes a pixel) in the current video mode.
size_t FrameBytes(SimSwitcher& sw)
{
    const FrameShape f = ShapeOf(CurrentMode(sw));
    return f.width * f.height * 4;
}

// What a capture of the programme output holds: bands that differ from one capture to the next.
std::vector<uint8_t> CapturedFrame(size_t bytes, int capture)
{
    std::vector<uint8_t> b(bytes);
    for (size_t i = 0; i < bytes; ++i)
        b[i] = uint8_t((i / 4 / 97 + size_t(capture) * 53 + i % 4 * 29) & 0xFF);
    return b;
}

Bytes Setup(const uint16_t (&setup)[5])
{
    Bytes a = MakeAtom("MPSp", 20);
    ByteWriter w(a);
    for (int i = 0; i < 5; ++i)
        w.u16(8 + 2 * i, setup[i]);
    return a;
}

// Forgets every still and clip frame (and, with `audio`, every clip's audio) and reports each
// still and clip, and each clip frame that held something, as now empty (state lock held).
std::vector<Bytes> ClearPool(SimMediaAnswers::State& st, SimSwitcher& sw, bool audio)
{
    std::vector<ItemKey> frames;
    EraseSimStoredItems(sw, [&frames, audio](const ItemKey& k) {
        if (std::get<0>(k) == 0 && std::get<1>(k) > 0)
            frames.push_back(k);
        return std::get<0>(k) == 0 || (audio && std::get<0>(k) == 1);
    });
    std::vector<Bytes> out;
    for (const ItemKey& k : frames) {
        Bytes a = MakeAtom("MPfe", 32);
        ByteWriter(a).u8(8, uint8_t(std::get<1>(k))).u16(10, uint16_t(std::get<2>(k))).u8(12, 0).u16(30, 0);
        out.push_back(a);
    }
    for (size_t i = 0; i < st.stills.size(); ++i) {
        st.stills[i] = Still();
        out.push_back(StillEntry(sw, uint16_t(i), ""));
    }
    for (size_t i = 0; i < st.clips.size(); ++i) {
        const std::string audioName = st.clips[i].audioName;
        st.clips[i] = Clip();
        out.push_back(ClipStatus(uint8_t(i), st.clips[i]));
        if (audio)
            out.push_back(AudioEntry(sw, uint8_t(i), st.clips[i]));
        else
            st.clips[i].audioName = audioName;
    }
    return out;
}

} // namespace

SimMediaAnswers::SimMediaAnswers(SimSwitcher& s, const Topology& t)
    : mSim(s), mState(std::make_shared<State>())
{
    {
        std::lock_guard<std::mutex> l(gMediaRegistryMutex);
        MediaRegistry()[&s] = mState;
    }
    State& st = *mState;
    st.stills.resize(t.stills);
    st.clips.resize(t.clips);
    for (uint8_t c = 0; c < t.clips && c < 4; ++c)
        st.setup[c] = 240;
    // The pool's initial content, as the dump reports it.
    for (uint16_t i = 0; i < t.stills; ++i)
        if (const SimPoolItem* item = FindPoolItem(t, 0, 0, i))
            st.stills[i].name = item->name;
    for (uint8_t c = 0; c < t.clips; ++c) {
        const uint16_t store = uint16_t(c + 1);
        st.clips[c].frames = PoolFrameCount(t, store);
        st.clips[c].valid = st.clips[c].frames > 0;
        if (const SimPoolItem* first = FindPoolItem(t, 0, store, 0))
            st.clips[c].name = first->name;
        if (const SimPoolItem* audio = FindPoolItem(t, 1, store, 0))
            st.clips[c].audioName = audio->name;
    }

    std::weak_ptr<State> weak = mState;
    // Answers built under the state lock, sent after it is released.
    auto on = [&s, weak](const char(&code)[5], size_t size,
                         std::function<std::vector<Bytes>(State&, SimSwitcher&, const Bytes&)> answer) {
        s.SetHandler(FourCC(code), [weak, size, answer](SimSwitcher& sw, const RecordedAtom& a) {
            auto st = weak.lock();
            if (!st || a.bytes.size() != size)
                return;
            std::vector<Bytes> out;
            {
                std::lock_guard<std::mutex> l(st->mu);
                out = answer(*st, sw, a.bytes);
            }
            if (!out.empty())
                sw.SendAtoms(out);
        });
    };

    on("CMPS", 16, [](State& st, SimSwitcher&, const Bytes& c) -> std::vector<Bytes> {
        uint32_t total = 0, sum = 0;
        for (uint16_t v : st.setup)
            total += v;
        uint16_t wanted[4];
        for (int i = 0; i < 4; ++i) {
            wanted[i] = size_t(i) < st.clips.size() ? Get16(c, 8 + 2 * i) : 0;
            sum += wanted[i];
        }
        if (sum <= total) {
            for (int i = 0; i < 4; ++i)
                st.setup[i] = wanted[i];
            st.setup[4] = uint16_t(total - sum);
            for (size_t i = 0; i < st.clips.size() && i < 4; ++i)
                if (st.clips[i].frames > wanted[i])
                    st.clips[i] = Clip();
        }
        return {Setup(st.setup)};
    });

    on("CLMP", 8, [](State& st, SimSwitcher& sw, const Bytes&) { return ClearPool(st, sw, true); });

    on("SMPS", 76, [](State& st, SimSwitcher& sw, const Bytes& c) -> std::vector<Bytes> {
        const uint8_t i = Get8(c, 8);
        if (i >= st.stills.size())
            return {};
        st.stills[i].name = GetText(c, 9, 64);
        return {StillEntry(sw, i, st.stills[i].name)};
    });

    on("CSTL", 12, [](State& st, SimSwitcher& sw, const Bytes& c) -> std::vector<Bytes> {
        const uint8_t i = Get8(c, 8);
        if (i >= st.stills.size())
            return {};
        EraseSimStoredItems(sw, [i](const ItemKey& k) { return k == ItemKey(0, 0, i); });
        st.stills[i] = Still();
        return {StillEntry(sw, i, "")};
    });

    on("SMPC", 76, [](State& st, SimSwitcher&, const Bytes& c) -> std::vector<Bytes> {
        const uint8_t i = Get8(c, 9), mask = Get8(c, 8);
        if (i >= st.clips.size())
            return {};
        Clip& clip = st.clips[i];
        const uint16_t max = i < 4 ? st.setup[i] : 0;
        if ((mask & 2) && Get16(c, 74) > max)
            return {ClipStatus(i, clip)};
        if (mask & 1)
            clip.name = GetText(c, 10, 64);
        if (mask & 2) {
            clip.frames = Get16(c, 74);
            clip.valid = true;
        }
        return {ClipStatus(i, clip)};
    });

    on("CMPC", 12, [](State& st, SimSwitcher& sw, const Bytes& c) -> std::vector<Bytes> {
        const uint8_t i = Get8(c, 8);
        if (i >= st.clips.size())
            return {};
        const uint16_t store = uint16_t(i + 1);
        EraseSimStoredItems(
            sw, [store](const ItemKey& k) { return std::get<0>(k) == 0 && std::get<1>(k) == store; });
        std::string audio = st.clips[i].audioName;
        st.clips[i] = Clip();
        st.clips[i].audioName = audio;
        // Every frame slot of the clip reported empty, in one multi-entry.
        const uint16_t slots = i < 4 ? st.setup[i] : 0;
        std::vector<Bytes> out{ClipStatus(i, st.clips[i])};
        // At most 64 hashes a message, so each fits a datagram.
        for (uint16_t first = 0; first < slots; first = uint16_t(first + 64)) {
            const uint16_t n = uint16_t(std::min<int>(64, slots - first));
            Bytes multi = MakeAtom("MPfM", (14 + 16 * size_t(n) + 3) & ~size_t(3));
            ByteWriter(multi).u8(8, uint8_t(store)).u8(9, 0).u16(10, first).u16(12, uint16_t(16 * n));
            out.push_back(multi);
        }
        return out;
    });

    on("SMPA", 76, [](State& st, SimSwitcher& sw, const Bytes& c) -> std::vector<Bytes> {
        const uint8_t i = Get8(c, 8);
        if (i >= st.clips.size())
            return {};
        st.clips[i].audioName = GetText(c, 9, 64);
        return {AudioEntry(sw, i, st.clips[i])};
    });

    on("CMPA", 12, [](State& st, SimSwitcher& sw, const Bytes& c) -> std::vector<Bytes> {
        const uint8_t i = Get8(c, 8);
        if (i >= st.clips.size())
            return {};
        const uint16_t store = uint16_t(i + 1);
        EraseSimStoredItems(
            sw, [store](const ItemKey& k) { return std::get<0>(k) == 1 && std::get<1>(k) == store; });
        st.clips[i].audioName.clear();
        return {AudioEntry(sw, i, st.clips[i])};
    });

    // A capture goes into the first still slot that holds nothing; with every slot taken it is lost.
    on("Capt", 8, [](State& st, SimSwitcher& sw, const Bytes&) -> std::vector<Bytes> {
        st.captures++;
        for (size_t i = 0; i < st.stills.size(); ++i) {
            StoredItem existing;
            if (FindSimStoredItem(sw, ItemKey(0, 0, uint32_t(i)), existing))
                continue;
            StoredItem item;
            item.bytes = CapturedFrame(FrameBytes(sw), st.captures);
            item.name = "Capture " + std::to_string(st.captures);
            SimMd5(item.bytes.data(), item.bytes.size(), item.hash);
            if (!StoreSimItem(sw, ItemKey(0, 0, uint32_t(i)), item))
                return {};
            st.stills[i].name = item.name;
            return {StillEntry(sw, uint16_t(i), st.stills[i].name)};
        }
        return {};
    });
}

SimMediaAnswers::~SimMediaAnswers()
{
    {
        std::lock_guard<std::mutex> l(gMediaRegistryMutex);
        auto it = MediaRegistry().find(&mSim);
        if (it != MediaRegistry().end() && it->second.lock() == mState)
            MediaRegistry().erase(it);
    }
    for (const char* c : kCodes)
        mSim.RemoveHandler(CodeFromText(c));
}

void ChangeSimVideoMode(SimSwitcher& s, const Bytes& mode)
{
    if (mode.size() != 12)
        return;
    const uint8_t from = CurrentMode(s), to = Get8(mode, 8);
    std::vector<Bytes> out{mode};
    std::shared_ptr<SimMediaAnswers::State> st;
    {
        std::lock_guard<std::mutex> l(gMediaRegistryMutex);
        auto it = MediaRegistry().find(&s);
        if (it != MediaRegistry().end())
            st = it->second.lock();
    }
    if (st && from != to) {
        std::lock_guard<std::mutex> l(st->mu);
        // A pool with clips is always cleared; stills only when the frame changes shape.
        if (!st->clips.empty() || ShapeOf(from) != ShapeOf(to)) {
            const std::vector<Bytes> cleared = ClearPool(*st, s, false);
            out.insert(out.end(), cleared.begin(), cleared.end());
        }
    }
    s.SendAtoms(out);
}

int SimMediaAnswers::captures() const
{
    std::lock_guard<std::mutex> l(mState->mu);
    return mState->captures;
}

std::shared_ptr<void> MakeSimMediaAnswers(SimSwitcher& s, const Topology& t)
{
    return std::make_shared<SimMediaAnswers>(s, t);
}

} // namespace sim
