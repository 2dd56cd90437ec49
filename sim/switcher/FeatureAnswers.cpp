#include "FeatureAnswers.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "AtomBytes.h"
#include "InitialState.h"
#include "SimSwitcher.h"

namespace sim {

namespace {

// A masked field: its bit, its offset in the change message and in the state message, its width.
struct Masked {
  uint16_t bit;
  uint8_t from;
  uint8_t to;
  uint8_t width;
};

const Masked kClockFields[] = {{1, 11, 9, 1},   {2, 12, 10, 2},  {4, 14, 12, 2}, {8, 16, 14, 2},
                               {16, 18, 16, 2}, {32, 20, 18, 1}, {64, 21, 19, 4}, {256, 32, 23, 1}};
const Masked kCompositorFields[] = {{1, 10, 10, 2}, {2, 12, 12, 2},  {4, 14, 14, 1},  {8, 15, 15, 1},
                                    {16, 16, 16, 2}, {32, 18, 18, 2}, {64, 20, 20, 1}};
const Masked kBorderFields[] = {{1, 11, 9, 1},     {2, 12, 10, 1},    {4, 14, 12, 2},   {8, 16, 14, 2},
                                {16, 18, 16, 1},   {32, 19, 17, 1},   {64, 20, 18, 1},  {128, 21, 19, 1},
                                {256, 22, 20, 2},  {512, 24, 22, 2},  {1024, 26, 24, 2}, {2048, 28, 26, 2},
                                {4096, 30, 28, 1}};
const Masked kBoxFields[] = {{1, 12, 10, 1},   {2, 14, 12, 2},   {4, 16, 14, 2},   {8, 18, 16, 2},
                             {16, 20, 18, 2},  {32, 22, 20, 1},  {64, 24, 22, 2},  {128, 26, 24, 2},
                             {256, 28, 26, 2}, {512, 30, 28, 2}};

template <size_t N>
void Apply(Bytes& state, const Bytes& change, uint16_t mask, const Masked (&fields)[N]) {
  for (const Masked& f : fields)
    if (mask & f.bit)
      for (uint8_t i = 0; i < f.width; ++i) state[f.to + i] = change[f.from + i];
}

}  // namespace

struct SimFeatureAnswers::State {
  std::mutex mu;
  std::condition_variable cv;
  bool stop = false;
  bool tallyDue = false;
  FeatureAnswerOptions options;
  std::vector<uint16_t> inputs;
  uint16_t program = 0, preview = 0;
  // Whole state messages (wire order), keyed by their indices.
  std::map<uint8_t, Bytes> mvProperties;
  std::map<std::pair<uint8_t, uint8_t>, Bytes> mvInputs, mvVu, mvSafeArea;
  std::map<uint8_t, Bytes> clocks, clockTimes;
  std::map<uint8_t, Bytes> compositors, borders;
  std::map<std::pair<uint8_t, uint8_t>, Bytes> boxes;
  std::map<uint8_t, Bytes> players, playStatus;
  std::thread reporter;

  Bytes Tally() {
    std::vector<std::pair<uint16_t, uint8_t>> records;
    for (uint16_t id : inputs)
      records.emplace_back(id, uint8_t((id == program ? 1 : 0) | (id == preview ? 2 : 0)));
    if (options.strayTallyId) records.emplace_back(options.strayTallyId, 3);
    Bytes a = MakeAtom("TlSr", (10 + 3 * records.size() + 3) & ~size_t(3));
    ByteWriter w(a);
    w.u16(8, uint16_t(records.size()));
    for (size_t i = 0; i < records.size(); ++i) w.u16(10 + 3 * i, records[i].first).u8(12 + 3 * i, records[i].second);
    return a;
  }
};

SimFeatureAnswers::SimFeatureAnswers(SimSwitcher& s, const Topology& t, FeatureAnswerOptions options)
    : sim_(s), state_(std::make_shared<State>()) {
  State& st = *state_;
  st.options = options;
  for (const SimInput& in : t.inputs) st.inputs.push_back(in.id);
  // The state the dump reports.
  for (const Bytes& a : BuildInitialState(t)) {
    const uint32_t code = AtomCode(a);
    const uint8_t i = Get8(a, 8), j = Get8(a, 9);
    if (code == FourCC("MvPr")) st.mvProperties[i] = a;
    else if (code == FourCC("MvIn")) st.mvInputs[{i, j}] = a;
    else if (code == FourCC("VuMC")) st.mvVu[{i, j}] = a;
    else if (code == FourCC("SaMw")) st.mvSafeArea[{i, j}] = a;
    else if (code == FourCC("DCPV")) st.clocks[i] = a;
    else if (code == FourCC("SSrc")) st.compositors[i] = a;
    else if (code == FourCC("SSBd")) st.borders[i] = a;
    else if (code == FourCC("SSBP")) st.boxes[{i, j}] = a;
    else if (code == FourCC("MPCE")) st.players[i] = a;
    else if (code == FourCC("RCPS")) st.playStatus[i] = a;
    else if (code == FourCC("PrgI") && i == 0) st.program = Get16(a, 10);
    else if (code == FourCC("PrvI") && i == 0) st.preview = Get16(a, 10);
  }
  for (auto& kv : st.clocks) {
    Bytes time = MakeAtom("DSTV", 16);
    ByteWriter(time).u8(8, kv.first);
    st.clockTimes[kv.first] = time;
  }
  for (auto& kv : st.players)
    if (!st.playStatus.count(kv.first)) {
      Bytes play = MakeAtom("RCPS", 16);
      ByteWriter(play).u8(8, kv.first);
      st.playStatus[kv.first] = play;
    }

  auto state = state_;
  // Answers built under the state lock, sent after it is released.
  auto on = [&s, state](const char (&code)[5], size_t size,
                        std::function<std::vector<Bytes>(State&, const Bytes&)> answer) {
    s.SetHandler(FourCC(code), [state, size, answer](SimSwitcher& sw, const RecordedAtom& a) {
      if (a.bytes.size() != size) return;
      std::vector<Bytes> out;
      {
        std::lock_guard<std::mutex> l(state->mu);
        out = answer(*state, a.bytes);
      }
      if (!out.empty()) sw.SendAtoms(out);
    });
  };
  auto pairKey = [](const Bytes& a, size_t first) { return std::make_pair(Get8(a, first), Get8(a, first + 1)); };

  // Multiviews.
  on("CMvP", 12, [](State& st, const Bytes& c) -> std::vector<Bytes> {
    auto it = st.mvProperties.find(Get8(c, 9));
    if (it == st.mvProperties.end()) return {};
    if (Get8(c, 8) & 1) it->second[9] = c[10];
    if (Get8(c, 8) & 2) it->second[10] = c[11];
    return {it->second};
  });
  on("CMvI", 12, [pairKey](State& st, const Bytes& c) -> std::vector<Bytes> {
    auto it = st.mvInputs.find(pairKey(c, 8));
    if (it == st.mvInputs.end()) return {};
    it->second[10] = c[10];
    it->second[11] = c[11];
    return {it->second};
  });
  on("VuMS", 12, [pairKey](State& st, const Bytes& c) -> std::vector<Bytes> {
    auto it = st.mvVu.find(pairKey(c, 8));
    if (it == st.mvVu.end()) return {};
    it->second[10] = c[10];
    return {it->second};
  });
  on("VuMo", 12, [](State& st, const Bytes& c) -> std::vector<Bytes> {
    if (!st.mvProperties.count(Get8(c, 8))) return {};
    Bytes echo = c;
    return {echo};
  });
  on("SaMw", 12, [pairKey](State& st, const Bytes& c) -> std::vector<Bytes> {
    auto it = st.mvSafeArea.find(pairKey(c, 8));
    if (it == st.mvSafeArea.end()) return {};
    it->second[10] = c[10];
    return {it->second};
  });

  // Display clock.
  on("DCPC", 36, [](State& st, const Bytes& c) -> std::vector<Bytes> {
    auto it = st.clocks.find(Get8(c, 10));
    if (it == st.clocks.end()) return {};
    const uint16_t mask = Get16(c, 8);
    Apply(it->second, c, mask, kClockFields);
    if (mask & 128) {
      // A start value given as frames, at 25 frames a second.
      const uint32_t frames = Get32(c, 28);
      ByteWriter(it->second)
          .u8(19, uint8_t(frames / 90000 % 24))
          .u8(20, uint8_t(frames / 1500 % 60))
          .u8(21, uint8_t(frames / 25 % 60))
          .u8(22, uint8_t(frames % 25));
    }
    return {it->second};
  });
  on("DCSC", 12, [](State& st, const Bytes& c) -> std::vector<Bytes> {
    auto it = st.clocks.find(Get8(c, 8));
    if (it == st.clocks.end() || Get8(c, 9) > 2) return {};
    it->second[24] = c[9];
    if (c[9] == 2)
      for (int k = 0; k < 4; ++k) st.clockTimes[Get8(c, 8)][9 + k] = it->second[19 + k];
    return {it->second};
  });
  on("DSTR", 12, [](State& st, const Bytes& c) -> std::vector<Bytes> {
    auto it = st.clockTimes.find(Get8(c, 8));
    if (it == st.clockTimes.end()) return {};
    return {it->second};
  });

  // Tessara.
  on("CSSc", 24, [](State& st, const Bytes& c) -> std::vector<Bytes> {
    auto it = st.compositors.find(Get8(c, 9));
    if (it == st.compositors.end()) return {};
    Apply(it->second, c, Get8(c, 8), kCompositorFields);
    return {it->second};
  });
  on("CSBd", 32, [](State& st, const Bytes& c) -> std::vector<Bytes> {
    auto it = st.borders.find(Get8(c, 10));
    if (it == st.borders.end()) return {};
    Apply(it->second, c, Get16(c, 8), kBorderFields);
    return {it->second};
  });
  on("CSBP", 32, [pairKey](State& st, const Bytes& c) -> std::vector<Bytes> {
    auto it = st.boxes.find(pairKey(c, 10));
    if (it == st.boxes.end()) return {};
    Apply(it->second, c, Get16(c, 8), kBoxFields);
    return {it->second};
  });

  // Media players.
  on("MPSS", 16, [](State& st, const Bytes& c) -> std::vector<Bytes> {
    auto it = st.players.find(Get8(c, 9));
    if (it == st.players.end()) return {};
    const uint8_t mask = Get8(c, 8);
    if (mask & 1) it->second[9] = c[10];
    if (mask & 2) it->second[10] = c[11];
    if (mask & 4) it->second[11] = c[12];
    return {it->second};
  });
  on("SCPS", 16, [](State& st, const Bytes& c) -> std::vector<Bytes> {
    auto it = st.playStatus.find(Get8(c, 9));
    if (it == st.playStatus.end()) return {};
    const uint8_t mask = Get8(c, 8);
    if (mask & 1) it->second[9] = c[10];
    if (mask & 2) it->second[10] = c[11];
    if (mask & 4) it->second[11] = c[12];
    if (mask & 8) {
      it->second[12] = c[14];
      it->second[13] = c[15];
    }
    return {it->second};
  });

  // Manufacturing tests.
  on("MfgT", 16, [](State&, const Bytes& c) -> std::vector<Bytes> {
    Bytes r = MakeAtom("MfgR", 12);
    ByteWriter(r).u8(8, c[8]).u8(9, c[15]);
    return {r};
  });

  // Tally: the buses are watched on their way out; the report follows from another thread so
  // that it is queued after them.
  s.SetOutgoingAtomHook([state](Bytes& a) {
    const uint32_t code = AtomCode(a);
    if ((code == FourCC("PrgI") || code == FourCC("PrvI")) && a.size() >= 12 && Get8(a, 8) == 0) {
      std::lock_guard<std::mutex> l(state->mu);
      (code == FourCC("PrgI") ? state->program : state->preview) = Get16(a, 10);
      state->tallyDue = true;
      state->cv.notify_all();
    }
    return true;
  });
  SimSwitcher* sw = &s;
  st.reporter = std::thread([state, sw] {
    std::unique_lock<std::mutex> l(state->mu);
    for (;;) {
      state->cv.wait(l, [&] { return state->stop || state->tallyDue; });
      if (state->stop) return;
      state->tallyDue = false;
      Bytes tally = state->Tally();
      l.unlock();
      sw->SendAtom(tally);
      l.lock();
    }
  });
}

SimFeatureAnswers::~SimFeatureAnswers() {
  sim_.SetOutgoingAtomHook(nullptr);
  {
    std::lock_guard<std::mutex> l(state_->mu);
    state_->stop = true;
    state_->cv.notify_all();
  }
  if (state_->reporter.joinable()) state_->reporter.join();
  for (const char* code : {"CMvP", "CMvI", "VuMS", "VuMo", "SaMw", "DCPC", "DCSC", "DSTR", "CSSc", "CSBd", "CSBP",
                           "MPSS", "SCPS", "MfgT"}) {
    uint32_t c = (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                 (uint32_t(uint8_t(code[2])) << 8) | uint8_t(code[3]);
    sim_.RemoveHandler(c);
  }
}

std::shared_ptr<void> MakeSimFeatureAnswers(SimSwitcher& s, const Topology& t) {
  return std::make_shared<SimFeatureAnswers>(s, t);
}

}  // namespace sim
