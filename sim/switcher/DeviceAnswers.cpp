#include "DeviceAnswers.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "CatalogueAtoms.h"
#include "InitialState.h"
#include "SimSwitcher.h"

namespace sim {

namespace {

size_t RoundUp(size_t v, size_t m) { return (v + m - 1) / m * m; }

const size_t kElementSize[4] = {1, 2, 4, 8};

using Key = std::tuple<uint8_t, uint8_t, uint8_t>;

int64_t SignExtend(uint64_t v, size_t width) {
  if (width >= 8) return int64_t(v);
  const unsigned bits = unsigned(width * 8);
  const uint64_t sign = uint64_t(1) << (bits - 1);
  v &= (sign << 1) - 1;
  return int64_t((v ^ sign) - sign);
}

uint64_t GetN(const Bytes& b, size_t off, size_t width) {
  switch (width) {
    case 1: return Get8(b, off);
    case 2: return Get16(b, off);
    case 4: return Get32(b, off);
    default: return Get64(b, off);
  }
}

void PutN(ByteWriter& w, size_t off, size_t width, uint64_t v) {
  switch (width) {
    case 1: w.u8(off, uint8_t(v)); break;
    case 2: w.u16(off, uint16_t(v)); break;
    case 4: w.u32(off, uint32_t(v)); break;
    default: w.u64(off, v); break;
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
const Field kSetup[] = {{1, 12, 12, 4}, {2, 16, 16, 2}, {4, 18, 18, 1}, {8, 20, 20, 2}};
const Field kSource[] = {{1, 12, 16, 2}, {2, 14, 18, 2}};
const Field kPlay[] = {{1, 12, 10, 1}, {2, 13, 11, 1}, {4, 14, 12, 1}, {8, 16, 14, 2}, {16, 18, 16, 5}};

template <size_t N>
void Apply(Bytes& state, const Bytes& change, const Field (&fields)[N]) {
  const uint8_t mask = Get8(change, 8);
  for (const Field& f : fields)
    if ((mask & f.bit) && size_t(f.from + f.width) <= change.size() && size_t(f.to + f.width) <= state.size())
      for (uint8_t i = 0; i < f.width; ++i) state[f.to + i] = change[f.from + i];
}

Bytes Timecode(uint8_t h, uint8_t m, uint8_t s, uint8_t f) { return Bytes{0, h, m, s, f}; }

std::string Raw(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A time code (sign, hours, minutes, seconds, frames) at `at` as a signed frame count.
int64_t TimecodeFrames(const Bytes& b, size_t at, int64_t fps) {
  const int64_t n = ((int64_t(b[at + 1]) * 60 + b[at + 2]) * 60 + b[at + 3]) * fps + b[at + 4];
  return b[at] ? -n : n;
}

void PutTimecodeFrames(Bytes& b, size_t at, int64_t frames, int64_t fps) {
  frames = std::max<int64_t>(0, std::min<int64_t>(frames, 256 * 3600 * fps - 1));
  b[at] = 0;
  b[at + 1] = uint8_t(frames / (3600 * fps));
  b[at + 2] = uint8_t(frames / (60 * fps) % 60);
  b[at + 3] = uint8_t(frames / fps % 60);
  b[at + 4] = uint8_t(frames % fps);
}

// "CXCP" mask 0x20: the deck moves its timeline and clip time by the jog offset (at the deck's
// frame rate, not before the start). Without a frame rate the deck does not move.
void Jog(Bytes& play, const Bytes& change, const Bytes* source) {
  if (!(Get8(change, 8) & 0x20) || change.size() < 28 || play.size() < 26 || !source || source->size() < 32) return;
  const int64_t fps = Get32(*source, 28) / 1000;
  if (fps < 1) return;
  const int64_t offset = TimecodeFrames(change, 23, fps);
  PutTimecodeFrames(play, 16, TimecodeFrames(play, 16, fps) + offset, fps);
  PutTimecodeFrames(play, 21, TimecodeFrames(play, 21, fps) + offset, fps);
}

}  // namespace

CameraArrayLayout CameraLayout(const size_t counts[4]) {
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

int CameraArrayOf(uint8_t type) {
  switch (type) {
    case kCameraVoid:
    case kCameraInt8:
    case kCameraText: return 0;
    case kCameraInt16:
    case kCameraFixed: return 1;
    case kCameraInt32: return 2;
    case kCameraInt64: return 3;
    default: return -1;
  }
}

Bytes BuildCameraParameterAtom(const SimCameraParameter& p, const size_t* counts) {
  size_t actual[4] = {0, 0, 0, 0};
  const int array = CameraArrayOf(p.type);
  if (array >= 0) actual[array] = p.values.size();
  const CameraArrayLayout layout = CameraLayout(actual);
  Bytes a = MakeAtom("CCdP", layout.size);
  ByteWriter w(a);
  w.u8(8, p.device).u8(9, p.category).u8(10, p.parameter).u8(11, p.type).u8(20, p.periodicFlush ? 1 : 0);
  for (int i = 0; i < 4; ++i) w.u16(size_t(12 + 2 * i), uint16_t(counts ? counts[i] : actual[i]));
  if (array >= 0)
    for (size_t i = 0; i < p.values.size(); ++i)
      PutN(w, layout.offset[array] + i * kElementSize[array], kElementSize[array], uint64_t(p.values[i]));
  return a;
}

std::vector<SimCameraParameter> DefaultCameraParameters() {
  std::vector<SimCameraParameter> v;
  // Lens: focus (fixed point), auto focus (void), iris (fixed point), zoom speed (16-bit).
  v.push_back({1, 0, 0, kCameraFixed, {1024}, false});
  v.push_back({1, 0, 1, kCameraVoid, {}, false});
  v.push_back({1, 0, 3, kCameraFixed, {-2048}, false});
  v.push_back({1, 0, 9, kCameraInt16, {0}, false});
  // Video: mode (8-bit values), gain (8-bit), white balance (16-bit), shutter (32-bit).
  v.push_back({1, 1, 0, kCameraInt8, {25, 0, 0, 0, 0}, false});
  v.push_back({1, 1, 1, kCameraInt8, {2}, true});
  v.push_back({1, 1, 2, kCameraInt16, {5600, 0}, false});
  v.push_back({1, 1, 5, kCameraInt32, {20000}, false});
  // Display: overlays (flags), timecode source (64-bit), camera name (text).
  v.push_back({1, 4, 2, kCameraVoid, {1, 0}, false});
  v.push_back({1, 7, 0, kCameraInt64, {1234567890123LL}, false});
  SimCameraParameter name{1, 5, 0, kCameraText, {}, false};
  for (char c : std::string("Camera 1")) name.values.push_back(uint8_t(c));
  v.push_back(name);
  return v;
}

std::vector<Bytes> BuildDeviceState(const Topology& t) {
  std::vector<Bytes> out;
  if (t.cameraControl)
    for (const SimCameraParameter& p : DefaultCameraParameters()) out.push_back(BuildCameraParameterAtom(p));
  if (t.serialPort) out.push_back(BuildCatalogueAtom("SPtM", {{"function", 0}}));
  for (uint8_t q = 0; q < t.quadrelRecorders; ++q) {
    out.push_back(BuildCatalogueAtom("RXMS", {{"index", q},
                                              {"ip", 0xC0A80A00u + q + 10},
                                              {"input", uint64_t(q + 1)},
                                              {"delay", 5},
                                              {"state", 2},
                                              {"media", 2},
                                              {"remote", 1}}));
    out.push_back(BuildCatalogueAtom("RXCC", {{"index", q}, {"clips", 3}}));
    for (uint16_t c = 0; c < 3; ++c) {
      const uint8_t start = uint8_t(10 * c);
      out.push_back(BuildCatalogueAtom(
          "RXCS", {{"index", q}, {"clip", c}},
          {{"name", "Clip " + std::to_string(c + 1)},
           {"start", Raw(Timecode(0, start, 0, 0))},
           {"end", Raw(Timecode(0, uint8_t(start + 9), 59, 24))},
           {"duration", Raw(Timecode(0, 10, 0, 0))}}));
    }
    out.push_back(BuildCatalogueAtom("RXSS", {{"index", q},
                                              {"media_state", 0x1},
                                              {"media", 0},
                                              {"clip", 0},
                                              {"rate", 25000},
                                              {"rate2", 1000}},
                                     {{"remaining", Raw(Timecode(1, 20, 0, 0))}}));
    out.push_back(BuildCatalogueAtom("RXCP", {{"index", q}, {"state", 1}, {"speed", 100}},
                                     {{"position", Raw(Timecode(0, 0, 0, 0))},
                                      {"clip_position", Raw(Timecode(0, 0, 0, 0))}}));
  }
  return out;
}

struct SimDeviceAnswers::State {
  std::mutex mu;
  std::map<Key, SimCameraParameter> cameras;
  uint32_t interval = 0;
  std::map<uint16_t, Bytes> setup, source, play;
  uint8_t serialFunction = 0;
};

namespace {

// Reads the values of a camera command or report (wire order) of the given type.
bool ReadCameraValues(const Bytes& a, size_t countOffset, uint8_t type, std::vector<int64_t>& values) {
  size_t counts[4];
  for (int i = 0; i < 4; ++i) counts[i] = Get16(a, countOffset + 2 * size_t(i));
  const CameraArrayLayout l = CameraLayout(counts);
  if (l.size > a.size()) return false;
  const int array = CameraArrayOf(type);
  if (array < 0) return false;
  values.clear();
  for (size_t i = 0; i < counts[array]; ++i)
    values.push_back(SignExtend(GetN(a, l.offset[array] + i * kElementSize[array], kElementSize[array]),
                                kElementSize[array]));
  return true;
}

void ApplyCameraCommand(SimCameraParameter& p, uint8_t action, uint8_t type, const std::vector<int64_t>& values) {
  if (action == 0 || p.type != type || type == kCameraText) {
    p.type = type;
    p.values = values;
    return;
  }
  // Offset (toggle for flags), element by element over the common length.
  const int array = CameraArrayOf(type);
  for (size_t i = 0; i < values.size() && i < p.values.size(); ++i) {
    if (type == kCameraVoid) {
      p.values[i] = values[i] ? !p.values[i] : p.values[i];
    } else if (type == kCameraFixed) {
      int64_t v = p.values[i] + values[i];
      p.values[i] = v > 32767 ? 32767 : v < -32768 ? -32768 : v;
    } else {
      p.values[i] = SignExtend(uint64_t(p.values[i] + values[i]), kElementSize[array]);
    }
  }
}

}  // namespace

SimDeviceAnswers::SimDeviceAnswers(SimSwitcher& s, const Topology& t) : sim_(s), state_(std::make_shared<State>()) {
  State& st = *state_;
  std::vector<Bytes> dump = BuildInitialState(t);
  // The dump may or may not carry the device state; take it as the last word either way.
  for (Bytes& b : BuildDeviceState(t)) dump.push_back(std::move(b));
  for (const Bytes& a : dump) {
    switch (AtomCode(a)) {
      case FourCC("CCst"): st.interval = Get32(a, 8); break;
      case FourCC("CCdP"): {
        SimCameraParameter p;
        p.device = Get8(a, 8);
        p.category = Get8(a, 9);
        p.parameter = Get8(a, 10);
        p.type = Get8(a, 11);
        p.periodicFlush = Get8(a, 20) != 0;
        if (ReadCameraValues(a, 12, p.type, p.values)) st.cameras[Key{p.device, p.category, p.parameter}] = p;
        break;
      }
      case FourCC("RXMS"): st.setup[Get16(a, 8)] = a; break;
      case FourCC("RXSS"): st.source[Get16(a, 8)] = a; break;
      case FourCC("RXCP"): st.play[Get16(a, 8)] = a; break;
      case FourCC("SPtM"): st.serialFunction = Get8(a, 8); break;
      default: break;
    }
  }
  std::weak_ptr<State> weak = state_;

  s.SetHandler(FourCC("CCmd"), [weak](SimSwitcher& sw, const RecordedAtom& a) {
    auto st = weak.lock();
    if (!st || a.bytes.size() < 24) return;
    const uint8_t type = Get8(a.bytes, 12);
    std::vector<int64_t> values;
    if (!ReadCameraValues(a.bytes, 14, type, values)) return;
    Bytes reply;
    {
      std::lock_guard<std::mutex> l(st->mu);
      const Key key{Get8(a.bytes, 8), Get8(a.bytes, 9), Get8(a.bytes, 10)};
      auto it = st->cameras.find(key);
      if (it == st->cameras.end()) {
        SimCameraParameter p;
        std::tie(p.device, p.category, p.parameter) = key;
        p.type = type;
        it = st->cameras.emplace(key, p).first;
      }
      ApplyCameraCommand(it->second, Get8(a.bytes, 11), type, values);
      reply = BuildCameraParameterAtom(it->second);
    }
    sw.SendAtom(reply);
  });
  s.SetHandler(FourCC("CCdo"), [weak](SimSwitcher& sw, const RecordedAtom& a) {
    auto st = weak.lock();
    if (!st || a.bytes.size() != 16 || !(Get8(a.bytes, 8) & 1)) return;
    Bytes reply;
    {
      std::lock_guard<std::mutex> l(st->mu);
      auto it = st->cameras.find(Key{Get8(a.bytes, 9), Get8(a.bytes, 10), Get8(a.bytes, 11)});
      if (it == st->cameras.end()) return;
      it->second.periodicFlush = Get8(a.bytes, 12) != 0;
      reply = BuildCameraParameterAtom(it->second);
    }
    sw.SendAtom(reply);
  });
  s.SetHandler(FourCC("CCcs"), [weak](SimSwitcher& sw, const RecordedAtom& a) {
    auto st = weak.lock();
    if (!st || a.bytes.size() != 16 || !(Get8(a.bytes, 8) & 1)) return;
    uint32_t interval;
    {
      std::lock_guard<std::mutex> l(st->mu);
      st->interval = interval = Get32(a.bytes, 12);
    }
    sw.SendAtom(BuildCatalogueAtom("CCst", {{"interval", interval}}));
  });

  auto answer = [weak](std::map<uint16_t, Bytes> State::*table, auto fields) {
    return [weak, table, fields](SimSwitcher& sw, const RecordedAtom& a) {
      auto st = weak.lock();
      if (!st) return;
      Bytes reply;
      {
        std::lock_guard<std::mutex> l(st->mu);
        auto it = ((*st).*table).find(Get16(a.bytes, 10));
        if (it == ((*st).*table).end()) return;
        Apply(it->second, a.bytes, *fields);
        reply = it->second;
      }
      sw.SendAtom(reply);
    };
  };
  s.SetHandler(FourCC("CXMS"), answer(&State::setup, &kSetup));
  s.SetHandler(FourCC("CXSS"), answer(&State::source, &kSource));
  s.SetHandler(FourCC("CXCP"), [weak](SimSwitcher& sw, const RecordedAtom& a) {
    auto st = weak.lock();
    if (!st) return;
    Bytes reply;
    {
      std::lock_guard<std::mutex> l(st->mu);
      const uint16_t index = Get16(a.bytes, 10);
      auto it = st->play.find(index);
      if (it == st->play.end()) return;
      Apply(it->second, a.bytes, kPlay);
      auto source = st->source.find(index);
      Jog(it->second, a.bytes, source == st->source.end() ? nullptr : &source->second);
      reply = it->second;
    }
    sw.SendAtom(reply);
  });

  s.SetHandler(FourCC("SPtM"), [weak](SimSwitcher& sw, const RecordedAtom& a) {
    auto st = weak.lock();
    if (!st || a.bytes.size() != 12) return;
    const uint8_t function = Get8(a.bytes, 8);
    {
      std::lock_guard<std::mutex> l(st->mu);
      st->serialFunction = function;
    }
    sw.SendAtom(BuildCatalogueAtom("SPtM", {{"function", function}}));
  });
}

SimDeviceAnswers::~SimDeviceAnswers() {
  for (const char* code : {"CCmd", "CCdo", "CCcs", "CXMS", "CXSS", "CXCP", "SPtM"})
    sim_.RemoveHandler(CodeFromText(code));
}

std::shared_ptr<void> MakeSimDeviceAnswers(SimSwitcher& s, const Topology& t) {
  return std::make_shared<SimDeviceAnswers>(s, t);
}

}  // namespace sim
