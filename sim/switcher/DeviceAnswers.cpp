/*
 * Builds the starting camera, serial and recorder messages of the simulated switcher and answers
 * commands for them while it runs. The recorder handlers find the kept message by code and index,
 * copy the masked fields into it under the state's mutex, and send a copy once the mutex is
 * released; the camera command handler works out a new value and sends a fresh message. A separate
 * thread moves the time codes of playing decks and reports them, sharing that mutex and the map of
 * playing decks with the handlers. The destructor removes the handlers, then stops and joins the
 * thread, so the switcher passed in has to outlive the object.
 */
#include "DeviceAnswers.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include "CatalogueAtoms.h"
#include "InitialState.h"
#include "SimSwitcher.h"

namespace sim {

namespace {

// Next multiple of m at or above v, for m of at least 1: 29 rounded to 2 gives 30, while 32
// rounded to 8 stays 32.
size_t RoundUp(size_t v, size_t m)
{
    return (v + m - 1) / m * m;
}

// Bytes per element, indexed by the array number that CameraArrayOf returns; CameraLayout spells
// out the same widths, so the two have to agree.
const size_t kElementSize[4] = {1, 2, 4, 8};

using Key = std::tuple<uint8_t, uint8_t, uint8_t>;

int64_t SignExtend(uint64_t v, size_t width)
{
    if (width >= 8)
        return int64_t(v);
    const unsigned bits = unsigned(width * 8);
    // Flipping the sign bit and then subtracting it carries the sign into the upper bytes. For
    // width 1 and 0xFE: the flip gives 0x7E, and 0x7E - 0x80 is -2; 0x05 becomes 0x85 and comes
    // back as 5.
    const uint64_t sign = uint64_t(1) << (bits - 1);
    v &= (sign << 1) - 1;
    return int64_t((v ^ sign) - sign);
}

uint64_t GetN(const Bytes& b, size_t off, size_t width)
{
    switch (width) {
    case 1:
        return Get8(b, off);
    case 2:
        return Get16(b, off);
    case 4:
        return Get32(b, off);
    default:
        return Get64(b, off);
    }
}

// Narrow widths keep the low bytes, so a negative value passed as uint64_t is stored in two's
// complement at its own width and SignExtend restores it on reading. Any width other than 1, 2 or
// 4 is written as 8 bytes.
void PutN(ByteWriter& w, size_t off, size_t width, uint64_t v)
{
    switch (width) {
    case 1:
        w.u8(off, uint8_t(v));
        break;
    case 2:
        w.u16(off, uint16_t(v));
        break;
    case 4:
        w.u32(off, uint32_t(v));
        break;
    default:
        w.u64(off, v);
        break;
    }
}

// A masked field of a change message: its bit, where the change carries it, where the state
// message keeps it, and its width.
struct Field {
    uint8_t bit;
    uint8_t from;
    uint8_t to;
    uint8_t width;
};
// Entries are bit, source offset, target offset, width: in kSource, bit 1 copies two bytes from
// offset 12 of the change to offset 16 of the state message.
const Field kSetup[] = {{1, 12, 12, 4}, {2, 16, 16, 2}, {4, 18, 18, 1}, {8, 20, 20, 2}};
const Field kSource[] = {{1, 12, 16, 2}, {2, 14, 18, 2}};
// The last entry copies a whole five-byte time code. Mask bit 0x20 has no entry because it is a
// relative move, which Jog handles.
const Field kPlay[] = {{1, 12, 10, 1}, {2, 13, 11, 1}, {4, 14, 12, 1}, {8, 16, 14, 2}, {16, 18, 16, 5}};

template <size_t N> void Apply(Bytes& state, const Bytes& change, const Field (&fields)[N])
{
    // Both messages are in wire order, so bytes are copied without swapping. A field that would
    // run past the end of either message is skipped, and the other masked fields still apply.
    const uint8_t mask = Get8(change, 8);
    for (const Field& f : fields)
        if ((mask & f.bit) && size_t(f.from + f.width) <= change.size() &&
            size_t(f.to + f.width) <= state.size())
            for (uint8_t i = 0; i < f.width; ++i)
                state[f.to + i] = change[f.from + i];
}

Bytes Timecode(uint8_t h, uint8_t m, uint8_t s, uint8_t f)
{
    // The leading 0 is the sign byte, meaning not negative; the same five-byte form is read by
    // TimecodeFrames.
    return Bytes{0, h, m, s, f};
}

std::string Raw(const Bytes& b)
{
    // Built from the iterators rather than a C string, so the zero bytes of a time code survive.
    return std::string(b.begin(), b.end());
}

// A time code (sign, hours, minutes, seconds, frames) at `at` as a signed frame count.
int64_t TimecodeFrames(const Bytes& b, size_t at, int64_t fps)
{
    // The caller makes sure five bytes are present at `at`. At 25 frames per second, 00:01:02:03
    // is 62 * 25 + 3 = 1553.
    const int64_t n = ((int64_t(b[at + 1]) * 60 + b[at + 2]) * 60 + b[at + 3]) * fps + b[at + 4];
    return b[at] ? -n : n;
}

void PutTimecodeFrames(Bytes& b, size_t at, int64_t frames, int64_t fps)
{
    // The clamp keeps the hours within one byte (255 at most) and stops a backward move at zero,
    // which is why the sign byte can be written as 0. fps must be at least 1.
    frames = std::max<int64_t>(0, std::min<int64_t>(frames, 256 * 3600 * fps - 1));
    b[at] = 0;
    b[at + 1] = uint8_t(frames / (3600 * fps));
    b[at + 2] = uint8_t(frames / (60 * fps) % 60);
    b[at + 3] = uint8_t(frames / fps % 60);
    b[at + 4] = uint8_t(frames % fps);
}

// "CXCP" mask 0x20: the deck moves its timeline and clip time by the jog offset (at the deck's
// frame rate, not before the start). Without a frame rate the deck does not move.
void Jog(Bytes& play, const Bytes& change, const Bytes* source)
{
    // The sizes match the furthest bytes read: the offset ends at 23 + 5 = 28, the clip time at 21
    // + 5 = 26, and the rate at 28 + 4 = 32.
    if (!(Get8(change, 8) & 0x20) || change.size() < 28 || play.size() < 26 || !source || source->size() < 32)
        return;
    // The rate is in thousandths of a frame per second, so 25000 gives 25; anything under 1000
    // gives 0 and leaves the deck where it is.
    const int64_t fps = Get32(*source, 28) / 1000;
    if (fps < 1)
        return;
    const int64_t offset = TimecodeFrames(change, 23, fps);
    // The offset carries its own sign, so adding it moves either way. The two times are clamped
    // separately: near the start, one can stop at zero while the other moves the full distance.
    PutTimecodeFrames(play, 16, TimecodeFrames(play, 16, fps) + offset, fps);
    PutTimecodeFrames(play, 21, TimecodeFrames(play, 21, fps) + offset, fps);
}

} // namespace

// Lays the four arrays out one after another from offset 24, each aligned to its element size,
// with the total rounded up to 8. Five 1-byte elements end at 29, so the empty arrays that follow
// start at 30, 32 and 32 and the size is 32. Encoder and decoder both use this, so a change here
// moves the values for both.
CameraArrayLayout CameraLayout(const size_t counts[4])
{
    CameraArrayLayout l;
    size_t at = 24;
    l.offset[0] = at;
    at += counts[0];
    at = RoundUp(at, 2);
    l.offset[1] = at;
    at += 2 * counts[1];
    at = RoundUp(at, 4);
    l.offset[2] = at;
    at += 4 * counts[2];
    at = RoundUp(at, 8);
    l.offset[3] = at;
    at += 8 * counts[3];
    l.size = RoundUp(at, 8);
    return l;
}

// Picks the array, numbered as in CameraLayout, that holds the values of a type. Unknown types
// give -1, which callers must test before using it as an index.
int CameraArrayOf(uint8_t type)
{
    switch (type) {
    case kCameraVoid:
    case kCameraInt8:
    case kCameraText:
        return 0;
    case kCameraInt16:
    case kCameraFixed:
        return 1;
    case kCameraInt32:
        return 2;
    case kCameraInt64:
        return 3;
    default:
        return -1;
    }
}

Bytes BuildCameraParameterAtom(const SimCameraParameter& p, const size_t* counts)
{
    // Just the array of the parameter's type gets elements. An unknown type leaves all four empty,
    // which gives a bare 24-byte atom.
    size_t actual[4] = {0, 0, 0, 0};
    const int array = CameraArrayOf(p.type);
    if (array >= 0)
        actual[array] = p.values.size();
    const CameraArrayLayout layout = CameraLayout(actual);
    Bytes a = MakeAtom("CCdP", layout.size);
    ByteWriter w(a);
    w.u8(8, p.device).u8(9, p.category).u8(10, p.parameter).u8(11, p.type).u8(20, p.periodicFlush ? 1 : 0);
    // The optional `counts` replace the numbers written in the message but not the layout, so a
    // caller can send counts that disagree with the values present.
    for (int i = 0; i < 4; ++i)
        w.u16(size_t(12 + 2 * i), uint16_t(counts ? counts[i] : actual[i]));
    if (array >= 0)
        for (size_t i = 0; i < p.values.size(); ++i)
            PutN(w, layout.offset[array] + i * kElementSize[array], kElementSize[array],
                 uint64_t(p.values[i]));
    return a;
}

std::vector<SimCameraParameter> DefaultCameraParameters(uint8_t device)
{
    std::vector<SimCameraParameter> v;
    // Lens: focus (fixed point), auto focus (void), iris (fixed point), zoom speed (16-bit).
    v.push_back({device, 0, 0, kCameraFixed, {1024}, false});
    v.push_back({device, 0, 1, kCameraVoid, {}, false});
    v.push_back({device, 0, 3, kCameraFixed, {-2048}, false});
    v.push_back({device, 0, 9, kCameraInt16, {0}, false});
    // Video: mode (8-bit values), gain (8-bit), white balance (16-bit), shutter (32-bit).
    v.push_back({device, 1, 0, kCameraInt8, {25, 0, 0, 0, 0}, false});
    v.push_back({device, 1, 1, kCameraInt8, {2}, true});
    v.push_back({device, 1, 2, kCameraInt16, {5600, 0}, false});
    v.push_back({device, 1, 5, kCameraInt32, {20000}, false});
    // Display: overlays (flags), timecode source (64-bit), camera name (text).
    v.push_back({device, 4, 2, kCameraVoid, {1, 0}, false});
    v.push_back({device, 7, 0, kCameraInt64, {1234567890123LL}, false});
    // Text is held as one value per character. "Camera 1" gives eight 1-byte elements, hence a
    // 32-byte atom.
    SimCameraParameter name{device, 5, 0, kCameraText, {}, false};
    for (char c : "Camera " + std::to_string(device))
        name.values.push_back(uint8_t(c));
    v.push_back(name);
    return v;
}

std::vector<Bytes> BuildDeviceState(const Topology& t)
{
    std::vector<Bytes> out;
    // Devices count from 1. The counter is wider than a byte, so a count of 255 still ends the
    // loop.
    if (t.cameraControl)
        for (unsigned device = 1; device <= t.cameraControlDevices; ++device)
            for (const SimCameraParameter& p : DefaultCameraParameters(uint8_t(device)))
                out.push_back(BuildCameraParameterAtom(p));
    if (t.serialPort)
        out.push_back(BuildCatalogueAtom("SPtM", {{"function", 0}}));
    for (uint8_t q = 0; q < t.quadrelRecorders; ++q) {
        // Stand-by settings for a recorder the topology does not describe; they vary with q so
        // that such decks can be told apart.
        Topology::Recorder r{0xC0A80A00u + q + 10, uint16_t(q + 1), false, 5, 2, true, 0};
        if (q < t.recorders.size())
            r = t.recorders[q];
        out.push_back(BuildCatalogueAtom("RXMS", {{"index", q},
                                                  {"ip", r.address},
                                                  {"input", r.input},
                                                  {"auto_roll", r.autoRoll},
                                                  {"delay", r.delay},
                                                  {"state", r.state},
                                                  {"media", 2},
                                                  {"remote", r.remote}}));
        out.push_back(BuildCatalogueAtom("RXCC", {{"index", q}, {"clips", 3}}));
        for (uint16_t c = 0; c < 3; ++c) {
            // Clips follow each other in ten-minute steps: the third starts at 00:20:00:00 and
            // ends at 00:29:59:24. The end is the last frame of the clip at 25 frames per second,
            // so it lies one frame short of start plus duration.
            const uint8_t start = uint8_t(10 * c);
            out.push_back(BuildCatalogueAtom("RXCS", {{"index", q}, {"clip", c}},
                                             {{"name", "Clip " + std::to_string(c + 1)},
                                              {"start", Raw(Timecode(0, start, 0, 0))},
                                              {"end", Raw(Timecode(0, uint8_t(start + 9), 59, 24))},
                                              {"duration", Raw(Timecode(0, 10, 0, 0))}}));
        }
        out.push_back(BuildCatalogueAtom(
            "RXSS",
            {{"index", q},
             {"media_state", 0x1},
             {"media", uint64_t(uint16_t(r.activeMedia))},
             {"clip", 0},
             {"rate", 25000},
             {"rate2", 1000}},
            {{"remaining", Raw(Timecode(1, 20, 0, 0))}}));
        out.push_back(BuildCatalogueAtom(
            "RXCP", {{"index", q}, {"state", 1}, {"speed", 100}},
            {{"position", Raw(Timecode(0, 0, 0, 0))}, {"clip_position", Raw(Timecode(0, 0, 0, 0))}}));
    }
    return out;
}

struct SimDeviceAnswers::State {
    // Borrows the store's own mutex instead of adding one, so the kept messages, `playing` and
    // `stop` are all guarded by a single lock and the condition variable can wait on it.
    explicit State(SimState& store) : store(store), mu(store.mutex()) {}
    SimState& store;
    std::mutex& mu; // the state's
    std::condition_variable cv;
    bool stop = false;
    DeviceAnswerOptions options;
    // A playing deck: when its position last moved and the part of a frame not yet counted.
    struct Playing {
        Clock::time_point since;
        double frames = 0;
    };
    // Keyed by recorder index; a deck has an entry just while it plays, and an empty map lets the
    // thread sleep without a timeout.
    std::map<uint16_t, Playing> playing;
    std::thread player;

    // With the lock held: the kept message of a recorder (index at 8) or a camera parameter.
    Bytes* Recorder(const char (&code)[5], uint16_t index)
    {
        // The probe is a blank message with nothing but code and index filled in, which is what
        // the lookup goes by. The result points at the kept message itself, so use it, or copy
        // from it, before releasing the lock.
        Bytes probe = MakeAtom(code, 12);
        ByteWriter(probe).u16(8, index);
        return store.Find(probe);
    }
    // Camera parameters are looked up by device, category and parameter, at offsets 8 to 10. The
    // same rule about the lock applies to the pointer returned.
    Bytes* Camera(const Key& key)
    {
        Bytes probe = MakeAtom("CCdP", 24);
        ByteWriter(probe).u8(8, std::get<0>(key)).u8(9, std::get<1>(key)).u8(10, std::get<2>(key));
        return store.Find(probe);
    }

    // A deck plays while its play status says state 0 at a speed other than 0.
    void Follow(uint16_t index, const Bytes& play)
    {
        // The speed is signed, so a deck running backwards counts as playing too.
        const bool plays = Get8(play, 10) == 0 && int16_t(Get16(play, 14)) != 0;
        if (!plays) {
            playing.erase(index);
        } else if (!playing.count(index)) {
            // Reached just for a deck that was not playing yet. Resetting an existing entry would
            // drop its elapsed time and part frame on each change. The wake-up is needed because
            // the thread may be waiting with no timeout.
            playing[index] = Playing{Clock::now(), 0};
            cv.notify_all();
        }
    }
    void Advance(std::vector<Bytes>& out);
    void Play(SimSwitcher* sw);
};

namespace {

// Reads the values of a camera command or report (wire order) of the given type.
bool ReadCameraValues(const Bytes& a, size_t countOffset, uint8_t type, std::vector<int64_t>& values)
{
    // The counts sit at 14 in a command and at 12 in the kept message, but the arrays start at 24
    // in both, so one layout serves for both.
    size_t counts[4];
    for (int i = 0; i < 4; ++i)
        counts[i] = Get16(a, countOffset + 2 * size_t(i));
    const CameraArrayLayout l = CameraLayout(counts);
    // The layout covers all four arrays, so passing this test means the loop below stays inside
    // the message whatever the type.
    if (l.size > a.size())
        return false;
    const int array = CameraArrayOf(type);
    if (array < 0)
        return false;
    values.clear();
    for (size_t i = 0; i < counts[array]; ++i)
        values.push_back(SignExtend(GetN(a, l.offset[array] + i * kElementSize[array], kElementSize[array]),
                                    kElementSize[array]));
    return true;
}

// Action 0 replaces the value. Any other action combines with it, unless the type changes or the
// value is text, where there is nothing sensible to add and the new values replace the old.
void ApplyCameraCommand(SimCameraParameter& p, uint8_t action, uint8_t type,
                        const std::vector<int64_t>& values)
{
    if (action == 0 || p.type != type || type == kCameraText) {
        p.type = type;
        p.values = values;
        return;
    }
    // Offset (toggle for flags), element by element over the common length.
    const int array = CameraArrayOf(type);
    for (size_t i = 0; i < values.size() && i < p.values.size(); ++i) {
        if (type == kCameraVoid) {
            // A non-zero element flips the flag and a zero leaves it alone: flags {1, 0} with
            // command {1, 0} become {0, 0}.
            p.values[i] = values[i] ? !p.values[i] : p.values[i];
        } else if (type == kCameraFixed) {
            int64_t v = p.values[i] + values[i];
            // Fixed-point values stop at the 16-bit limits: 30000 plus 5000 stays at 32767.
            p.values[i] = v > 32767 ? 32767 : v < -32768 ? -32768 : v;
        } else {
            // Integers wrap at their own width instead: 120 plus 10 in 8 bits is -126.
            p.values[i] = SignExtend(uint64_t(p.values[i] + values[i]), kElementSize[array]);
        }
    }
}

} // namespace

namespace {

// Moves a time code by whole frames at `fps` (never below zero, hours wrap at 24).
void MoveTimecode(Bytes& a, size_t at, int64_t frames, int fps)
{
    // The sign byte at `at` is neither read nor written. Unlike PutTimecodeFrames, which clamps at
    // the top, this wraps: 23:59:59:24 plus one frame at 25 gives 00:00:00:00.
    int64_t total = ((int64_t(a[at + 1]) * 60 + a[at + 2]) * 60 + a[at + 3]) * fps + a[at + 4] + frames;
    if (total < 0)
        total = 0;
    total %= int64_t(24) * 3600 * fps;
    ByteWriter(a)
        .u8(at + 1, uint8_t(total / (3600 * fps)))
        .u8(at + 2, uint8_t(total / (60 * fps) % 60))
        .u8(at + 3, uint8_t(total / fps % 60))
        .u8(at + 4, uint8_t(total % fps));
}

} // namespace

// Brings each playing deck up to the present and appends a copy of every message that moved. Call
// it with the lock held. The step comes from elapsed clock time, not from the number of calls, so
// extra calls or early wake-ups do not speed a deck up.
void SimDeviceAnswers::State::Advance(std::vector<Bytes>& out)
{
    const Clock::time_point now = Clock::now();
    for (auto& kv : playing) {
        Bytes* play = Recorder("RXCP", kv.first);
        if (!play)
            continue;
        Playing& p = kv.second;
        const double seconds = std::chrono::duration<double>(now - p.since).count();
        // Updated even when no whole frame is due, because the time just measured is already
        // counted in p.frames.
        p.since = now;
        // Speed is a percentage. At 25 frames per second and speed 100, 0.1 s adds 2.5 frames: two
        // are moved now and 0.5 waits for the next call. The cast rounds toward zero, so reverse
        // play behaves the same way with negative counts.
        p.frames += seconds * options.framesPerSecond * int16_t(Get16(*play, 14)) / 100.0;
        const int64_t whole = int64_t(p.frames);
        if (whole == 0)
            continue;
        p.frames -= double(whole);
        MoveTimecode(*play, 16, whole, options.framesPerSecond);
        MoveTimecode(*play, 21, whole, options.framesPerSecond);
        out.push_back(*play);
    }
}

void SimDeviceAnswers::State::Play(SimSwitcher* sw)
{
    std::unique_lock<std::mutex> l(mu);
    while (!stop) {
        if (playing.empty()) {
            // Woken by Follow or the destructor. Going back to the loop head checks `stop` and the
            // map again, which also covers a wake-up without cause.
            cv.wait(l);
            continue;
        }
        std::vector<Bytes> out;
        Advance(out);
        if (!out.empty()) {
            // The messages in `out` are copies, so they can be sent unlocked, leaving handlers
            // free to use the state during the send.
            l.unlock();
            sw->SendAtoms(out);
            l.lock();
        }
        cv.wait_for(l, options.reportTick);
    }
}

SimDeviceAnswers::SimDeviceAnswers(SimSwitcher& s, const Topology& t, DeviceAnswerOptions options)
    : mSim(s), mState(std::make_shared<State>(s.switcherState()))
{
    (void)t;
    mState->options = options;
    // Handlers hold a weak pointer: one called after this object is gone finds nothing and
    // returns, while one already running keeps the state alive until it finishes.
    std::weak_ptr<State> weak = mState;

    s.SetHandler(FourCC("CCmd"), [weak](SimSwitcher& sw, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st || a.bytes.size() < 24)
            return;
        const uint8_t type = Get8(a.bytes, 12);
        std::vector<int64_t> values;
        if (!ReadCameraValues(a.bytes, 14, type, values))
            return;
        Bytes reply;
        {
            std::lock_guard<std::mutex> l(st->mu);
            const Key key{Get8(a.bytes, 8), Get8(a.bytes, 9), Get8(a.bytes, 10)};
            // Works on a decoded copy, not on the kept message. A parameter not kept yet starts
            // with the command's type and no values, so an assignment creates it, while an offset
            // finds no element to change.
            SimCameraParameter p;
            std::tie(p.device, p.category, p.parameter) = key;
            p.type = type;
            if (const Bytes* kept = st->Camera(key)) {
                p.type = Get8(*kept, 11);
                p.periodicFlush = Get8(*kept, 20) != 0;
                if (!ReadCameraValues(*kept, 12, p.type, p.values))
                    p.values.clear();
            }
            ApplyCameraCommand(p, Get8(a.bytes, 11), type, values);
            reply = BuildCameraParameterAtom(p);
        }
        sw.SendAtom(reply);
    });
    s.SetHandler(FourCC("CCdo"), [weak](SimSwitcher& sw, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st || a.bytes.size() != 16 || !(Get8(a.bytes, 8) & 1))
            return;
        Bytes reply;
        {
            std::lock_guard<std::mutex> l(st->mu);
            const Bytes* kept = st->Camera(Key{Get8(a.bytes, 9), Get8(a.bytes, 10), Get8(a.bytes, 11)});
            // A parameter that is not kept gets no answer.
            if (!kept)
                return;
            reply = *kept;
            // Byte 20 is the periodic flush flag that BuildCameraParameterAtom writes; any
            // non-zero request is stored as 1.
            reply[20] = Get8(a.bytes, 12) != 0 ? 1 : 0;
        }
        sw.SendAtom(reply);
    });
    s.SetHandler(FourCC("CCcs"), [weak](SimSwitcher& sw, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st || a.bytes.size() != 16 || !(Get8(a.bytes, 8) & 1))
            return;
        sw.SendAtom(BuildCatalogueAtom("CCst", {{"interval", Get32(a.bytes, 12)}}));
    });

    // Makes a handler that applies a change to the kept message `code` and sends the result.
    // `fields` is a pointer to one of the constant tables, whose array type carries the length
    // that Apply deduces; the tables have static lifetime, so the handler can keep the pointer.
    auto answer = [weak](const char* code, auto fields) {
        const uint32_t c = CodeFromText(code);
        return [weak, c, fields](SimSwitcher& sw, const RecordedAtom& a) {
            auto st = weak.lock();
            if (!st)
                return;
            Bytes reply;
            {
                std::lock_guard<std::mutex> l(st->mu);
                Bytes probe = MakeAtom(c, 12);
                // The index is at 10 in a change because the mask takes offset 8, where the kept
                // message has its index.
                ByteWriter(probe).u16(8, Get16(a.bytes, 10));
                Bytes* kept = st->store.Find(probe);
                if (!kept)
                    return;
                // A playing deck's position counts up to now before the change applies.
                if (c == FourCC("RXCP")) {
                    // Without this, time that passed at the old speed would be counted at the new
                    // one. It moves every playing deck; the list is dropped since this deck's
                    // position goes out in the reply and the others show theirs in a later report.
                    std::vector<Bytes> moved;
                    st->Advance(moved);
                }
                Apply(*kept, a.bytes, *fields);
                if (c == FourCC("RXCP")) {
                    // Order matters: Jog starts from a position set by the same change, and Follow
                    // must see the state and speed after the change to start or stop the deck.
                    Jog(*kept, a.bytes, st->Recorder("RXSS", Get16(*kept, 8)));
                    st->Follow(Get16(*kept, 8), *kept);
                }
                reply = *kept;
            }
            sw.SendAtom(reply);
        };
    };
    if (t.recordersConnect) {
        // A new address reaches a deck of the topology, nothing, or no deck at all.
        std::vector<uint32_t> decks;
        // Address 0 means no recorder is set, so it never counts as a reachable deck.
        for (const Topology::Recorder& r : t.recorders)
            if (r.address)
                decks.push_back(r.address);
        s.SetHandler(FourCC("CXMS"), [weak, decks](SimSwitcher& sw, const RecordedAtom& a) {
            auto st = weak.lock();
            if (!st || a.bytes.size() != 24)
                return;
            Bytes reply;
            {
                std::lock_guard<std::mutex> l(st->mu);
                Bytes probe = MakeAtom("RXMS", 12);
                ByteWriter(probe).u16(8, Get16(a.bytes, 10));
                Bytes* kept = st->store.Find(probe);
                if (!kept)
                    return;
                Apply(*kept, a.bytes, kSetup);
                if (Get8(a.bytes, 8) & 1) {
                    const uint32_t address = Get32(a.bytes, 12);
                    // Byte 22 becomes 0 for no address, 2 for a deck of the topology and 1 for any
                    // other address. It is touched just when the change carries an address; the
                    // field table does not write it.
                    const bool deck = std::find(decks.begin(), decks.end(), address) != decks.end();
                    (*kept)[22] = address == 0 ? 0 : deck ? 2 : 1;
                }
                reply = *kept;
            }
            sw.SendAtom(reply);
        });
    } else {
        s.SetHandler(FourCC("CXMS"), answer("RXMS", &kSetup));
    }
    s.SetHandler(FourCC("CXSS"), answer("RXSS", &kSource));
    s.SetHandler(FourCC("CXCP"), answer("RXCP", &kPlay));

    s.SetHandler(FourCC("SPtM"), [weak](SimSwitcher& sw, const RecordedAtom& a) {
        auto st = weak.lock();
        if (!st || a.bytes.size() != 12)
            return;
        sw.SendAtom(BuildCatalogueAtom("SPtM", {{"function", Get8(a.bytes, 8)}}));
    });

    // Decks that play from the start.
    {
        // The handlers are registered by now and may run on another thread, so the map needs the
        // lock even during construction.
        std::lock_guard<std::mutex> l(mState->mu);
        for (uint16_t q = 0; q < t.quadrelRecorders; ++q)
            if (Bytes* play = mState->Recorder("RXCP", q))
                mState->Follow(q, *play);
    }
    // A raw pointer is enough because the destructor joins the thread before mState is released.
    State* raw = mState.get();
    SimSwitcher* sw = &s;
    mState->player = std::thread([raw, sw] { raw->Play(sw); });
}

SimDeviceAnswers::~SimDeviceAnswers()
{
    for (const char* code : {"CCmd", "CCdo", "CCcs", "CXMS", "CXSS", "CXCP", "SPtM"})
        mSim.RemoveHandler(CodeFromText(code));
    {
        std::lock_guard<std::mutex> l(mState->mu);
        // Set under the lock so that it cannot fall between the thread's test of `stop` and its
        // wait, where the wake-up would be missed. The lock has to be released before the join,
        // since the thread needs it to leave its wait.
        mState->stop = true;
    }
    mState->cv.notify_all();
    if (mState->player.joinable())
        mState->player.join();
}

namespace {

// The kept message with this code of recorder `index`, its fields changed, sent and kept.
bool SendChangedRecorderAtom(SimSwitcher& s, const char* code, uint16_t index,
                             const std::map<std::string, uint64_t>& fields)
{
    Bytes probe = MakeAtom(CodeFromText(code), 12);
    ByteWriter(probe).u16(8, index);
    // Taken as a copy, so the changes below do not touch the kept message directly.
    const Bytes kept = s.switcherState().Get(probe);
    DecodedAtom decoded;
    if (kept.empty() || !DecodeCatalogueAtom(kept, decoded))
        return false;
    for (const auto& f : fields)
        decoded.values[f.first] = f.second;
    Bytes changed = BuildCatalogueAtom(code, decoded.values, decoded.texts);
    // An unknown field name makes the encoder return an empty atom, so the sizes differ and
    // nothing is sent.
    if (changed.size() != kept.size())
        return false;
    s.SendAtom(changed);
    return true;
}

} // namespace

bool SendRecorderSetup(SimSwitcher& s, uint16_t index, const std::map<std::string, uint64_t>& fields)
{
    return SendChangedRecorderAtom(s, "RXMS", index, fields);
}

bool SendRecorderSource(SimSwitcher& s, uint16_t index, const std::map<std::string, uint64_t>& fields)
{
    return SendChangedRecorderAtom(s, "RXSS", index, fields);
}

// Sends an error report without looking up the recorder, so any index can be used.
void SendRecorderError(SimSwitcher& s, uint16_t index, uint8_t error)
{
    s.SendAtom(BuildCatalogueAtom("RXCE", {{"index", index}, {"error", error}}));
}

// The caller keeps the returned pointer for as long as commands should be answered. Although its
// type is void, releasing the last copy runs the real destructor, which unregisters the handlers
// and ends the thread.
std::shared_ptr<void> MakeSimDeviceAnswers(SimSwitcher& s, const Topology& t)
{
    return std::make_shared<SimDeviceAnswers>(s, t);
}

} // namespace sim
