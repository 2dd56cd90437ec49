#include "VideoAnswers.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "AtomBytes.h"
#include "InitialState.h"
#include "SimSwitcher.h"

namespace sim {

namespace {

// A masked field of a 28-byte transition message: its bit, its offset in the state message (the
// change message carries it two bytes further on) and its width.
struct MaskedField {
  uint16_t bit;
  uint8_t offset;
  uint8_t width;
};
const MaskedField kWipeFields[] = {{1, 9, 1},    {2, 10, 1},   {4, 12, 2},   {8, 14, 2},    {16, 16, 2},
                                   {32, 18, 2},  {64, 20, 2},  {128, 22, 2}, {256, 24, 1},  {512, 25, 1}};
const MaskedField kDVEFields[] = {{1, 9, 1},    {2, 10, 1},   {4, 11, 1},    {8, 12, 2},    {16, 14, 2},
                                  {32, 16, 1},  {64, 17, 1},  {128, 18, 2},  {256, 20, 2},  {512, 22, 1},
                                  {1024, 23, 1}, {2048, 24, 1}};
const MaskedField kStingerFields[] = {{1, 9, 1},   {2, 10, 1},   {4, 12, 2},   {8, 14, 2},  {16, 16, 1},
                                      {32, 18, 2}, {64, 20, 2},  {128, 22, 2}, {256, 24, 2}};

template <size_t N>
void ApplyMasked(Bytes& state, const Bytes& change, const MaskedField (&fields)[N]) {
  uint16_t mask = Get16(change, 8);
  for (const MaskedField& f : fields)
    if (mask & f.bit) {
      state[f.offset] = change[f.offset + 2];
      if (f.width == 2) state[f.offset + 1] = change[f.offset + 3];
    }
}

struct Block {
  uint16_t program = 0;
  uint16_t preview = 0;
  bool previewTransition = false;
  bool inTransition = false;
  uint8_t framesRemaining = 0;
  uint16_t position = 0;
  uint8_t style = 0, selection = 1, nextStyle = 0, nextSelection = 1;
  uint8_t mixRate = 25;
  uint8_t dipRate = 25;
  uint16_t dipInput = 0;
  Bytes wipe, dve, stinger;  // whole state messages
  uint8_t ftbRate = 25;
  bool fullyBlack = false;
  bool fading = false;
  uint8_t ftbFrames = 0;
  // Running animations: frames done so far.
  bool autoRunning = false;
  int autoFrame = 0;
  int autoRate = 0;
  bool ftbRunning = false;
  int ftbFrame = 0;
  bool ftbTarget = false;
};

}  // namespace

struct SimVideoAnswers::State {
  std::mutex mu;
  std::condition_variable cv;
  bool stop = false;
  VideoAnswerOptions options;
  std::vector<Block> blocks;
  std::map<uint16_t, SimInput> inputs;
  std::map<uint16_t, SimInput> defaults;
  std::vector<uint16_t> auxSources;
  struct Colour {
    uint16_t hue = 1800, saturation = 500, luma = 500;
  };
  std::vector<Colour> colours;
  std::thread ticker;
  SimSwitcher* sim = nullptr;

  // ---- the switcher's messages (wire order) ----
  Bytes Position(uint8_t b) const {
    const Block& k = blocks[b];
    Bytes a = MakeAtom("TrPs", 16);
    // Between transitions the switcher reports the next transition's whole rate as remaining.
    const uint8_t frames = k.inTransition ? k.framesRemaining : uint8_t(RateOfNextStyle(k));
    ByteWriter(a).u8(8, b).u8(9, k.inTransition ? 1 : 0).u8(10, frames).u16(12, k.position);
    return a;
  }
  Bytes Program(uint8_t b) const { return BuildProgramInput(b, blocks[b].program); }
  Bytes Preview(uint8_t b) const { return BuildPreviewInput(b, blocks[b].preview, false); }
  Bytes Selection(uint8_t b) const {
    const Block& k = blocks[b];
    Bytes a = MakeAtom("TrSS", 16);
    ByteWriter(a).u8(8, b).u8(9, k.style).u8(10, k.selection).u8(11, k.nextStyle).u8(12, k.nextSelection);
    return a;
  }
  Bytes FtbState(uint8_t b) const {
    const Block& k = blocks[b];
    Bytes a = MakeAtom("FtbS", 12);
    // Between fades the remaining frames are the whole fade rate.
    ByteWriter(a).u8(8, b).u8(9, k.fullyBlack ? 1 : 0).u8(10, k.fading ? 1 : 0).u8(11, k.fading ? k.ftbFrames : k.ftbRate);
    return a;
  }
  Bytes InputProperties(uint16_t id) const { return BuildInputProperties(inputs.at(id)); }

  int RateOfNextStyle(const Block& k) const {
    switch (k.nextStyle) {
      case 1: return k.dipRate;
      case 2: return Get8(k.wipe, 9);
      case 3: return Get8(k.dve, 9);
      default: return k.mixRate;
    }
  }

  // The end of a transition: position 1.0, the swap (unless preview transition), position 0.
  void Complete(uint8_t b, std::vector<Bytes>& out) {
    Block& k = blocks[b];
    k.inTransition = true;
    k.framesRemaining = 0;
    k.position = 10000;
    out.push_back(Position(b));
    if (!k.previewTransition) {
      std::swap(k.program, k.preview);
      out.push_back(Program(b));
      out.push_back(Preview(b));
    }
    k.inTransition = false;
    k.position = 0;
    k.autoRunning = false;
    out.push_back(Position(b));
  }

  void Tick() {
    std::unique_lock<std::mutex> l(mu);
    while (!stop) {
      bool active = false;
      for (const Block& k : blocks) active = active || k.autoRunning || k.ftbRunning;
      if (!active) {
        cv.wait(l);
        continue;
      }
      std::vector<Bytes> out;
      for (uint8_t b = 0; b < blocks.size(); ++b) {
        Block& k = blocks[b];
        if (k.autoRunning) {
          ++k.autoFrame;
          if (k.autoFrame >= k.autoRate) {
            Complete(b, out);
          } else {
            k.inTransition = true;
            k.framesRemaining = uint8_t(k.autoRate - k.autoFrame);
            k.position = uint16_t(10000 * k.autoFrame / k.autoRate);
            out.push_back(Position(b));
          }
        }
        if (k.ftbRunning) {
          ++k.ftbFrame;
          if (k.ftbFrame >= k.ftbRate) {
            k.fullyBlack = k.ftbTarget;
            k.fading = false;
            k.ftbFrames = 0;
            k.ftbRunning = false;
          } else {
            k.fading = true;
            k.ftbFrames = uint8_t(k.ftbRate - k.ftbFrame);
          }
          out.push_back(FtbState(b));
        }
      }
      if (!out.empty()) {
        l.unlock();
        sim->SendAtoms(out);
        l.lock();
      }
      cv.wait_for(l, options.frameTick);
    }
  }
};

SimVideoAnswers::SimVideoAnswers(SimSwitcher& s, const Topology& t, VideoAnswerOptions options)
    : sim_(s), state_(std::make_shared<State>()) {
  State& st = *state_;
  st.options = options;
  st.sim = &s;
  st.blocks.resize(t.meBlocks);
  for (Block& k : st.blocks) {
    k.wipe = MakeAtom("TWpP", 28);
    k.dve = MakeAtom("TDvP", 28);
    k.stinger = MakeAtom("TStP", 28);
    if (!t.inputs.empty()) {
      k.program = t.inputs[0].id;
      k.preview = t.inputs.size() > 1 ? t.inputs[1].id : t.inputs[0].id;
    }
  }
  for (const SimInput& in : t.inputs) {
    st.inputs[in.id] = in;
    st.defaults[in.id] = in;
    if (in.portType == kPortAuxOutput) st.auxSources.push_back(t.inputs[0].id);
    if (in.portType == kPortColourGenerator) st.colours.emplace_back();
  }

  std::weak_ptr<State> weak = state_;
  // Runs `fn(state, atom bytes, out)` under the state lock for commands of the exact size, then
  // sends what it produced.
  auto on = [&s, weak](const char (&code)[5], size_t size,
                       std::function<void(State&, const Bytes&, std::vector<Bytes>&)> fn) {
    s.SetHandler(FourCC(code), [weak, size, fn](SimSwitcher& sw, const RecordedAtom& a) {
      auto st = weak.lock();
      if (!st || a.bytes.size() != size) return;
      std::vector<Bytes> out;
      {
        std::lock_guard<std::mutex> l(st->mu);
        fn(*st, a.bytes, out);
      }
      if (!out.empty()) sw.SendAtoms(out);
    });
  };
  // Commands whose block index is at offset `at`: out-of-range blocks get no answer.
  auto onBlock = [&on](const char (&code)[5], size_t size, size_t at,
                       std::function<void(State&, uint8_t, const Bytes&, std::vector<Bytes>&)> fn) {
    on(code, size, [at, fn](State& st, const Bytes& a, std::vector<Bytes>& out) {
      uint8_t b = Get8(a, at);
      if (b < st.blocks.size()) fn(st, b, a, out);
    });
  };

  onBlock("CPgI", 12, 8, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
    if (!st.inputs.count(Get16(a, 10))) return;
    st.blocks[b].program = Get16(a, 10);
    out.push_back(st.Program(b));
  });
  onBlock("CPvI", 12, 8, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
    if (!st.inputs.count(Get16(a, 10))) return;
    st.blocks[b].preview = Get16(a, 10);
    out.push_back(st.Preview(b));
  });
  onBlock("DCut", 12, 8, [](State& st, uint8_t b, const Bytes&, std::vector<Bytes>& out) {
    Block& k = st.blocks[b];
    std::swap(k.program, k.preview);
    out.push_back(st.Program(b));
    out.push_back(st.Preview(b));
  });
  onBlock("DAut", 12, 8, [](State& st, uint8_t b, const Bytes&, std::vector<Bytes>& out) {
    Block& k = st.blocks[b];
    if (k.autoRunning) return;
    int rate = st.RateOfNextStyle(k);
    if (rate == 0) {
      st.Complete(b, out);
      return;
    }
    k.autoRunning = true;
    k.autoFrame = 0;
    k.autoRate = rate;
    st.cv.notify_all();
  });
  onBlock("CTPs", 12, 8, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
    Block& k = st.blocks[b];
    if (k.autoRunning) return;
    uint16_t p = Get16(a, 10);
    if (p >= 10000) {
      st.Complete(b, out);
    } else if (p == 0) {
      k.inTransition = false;
      k.position = 0;
      k.framesRemaining = 0;
      out.push_back(st.Position(b));
    } else {
      int rate = st.RateOfNextStyle(k);
      k.inTransition = true;
      k.position = p;
      k.framesRemaining = uint8_t(rate * (10000 - p) / 10000);
      out.push_back(st.Position(b));
    }
  });
  onBlock("CTPr", 12, 8, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
    st.blocks[b].previewTransition = Get8(a, 9) != 0;
    Bytes r = MakeAtom("TrPr", 12);
    ByteWriter(r).u8(8, b).u8(9, st.blocks[b].previewTransition ? 1 : 0);
    out.push_back(r);
  });
  onBlock("CTTp", 12, 9, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
    Block& k = st.blocks[b];
    if (Get8(a, 8) & 1) k.nextStyle = Get8(a, 10);
    if (Get8(a, 8) & 2) k.nextSelection = Get8(a, 11) & 0x1F;
    out.push_back(st.Selection(b));
  });
  onBlock("CTMx", 12, 8, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
    st.blocks[b].mixRate = Get8(a, 9);
    Bytes r = MakeAtom("TMxP", 12);
    ByteWriter(r).u8(8, b).u8(9, st.blocks[b].mixRate);
    out.push_back(r);
  });
  onBlock("CTDp", 16, 9, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
    Block& k = st.blocks[b];
    if (Get8(a, 8) & 1) k.dipRate = Get8(a, 10);
    if (Get8(a, 8) & 2) k.dipInput = Get16(a, 12);
    Bytes r = MakeAtom("TDpP", 12);
    ByteWriter(r).u8(8, b).u8(9, k.dipRate).u16(10, k.dipInput);
    out.push_back(r);
  });
  onBlock("CTWp", 28, 10, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
    Bytes& w = st.blocks[b].wipe;
    ApplyMasked(w, a, kWipeFields);
    w[8] = b;
    out.push_back(w);
  });
  onBlock("CTDv", 28, 10, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
    Bytes& d = st.blocks[b].dve;
    ApplyMasked(d, a, kDVEFields);
    d[8] = b;
    out.push_back(d);
  });
  onBlock("CTSt", 28, 10, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
    Bytes& s2 = st.blocks[b].stinger;
    ApplyMasked(s2, a, kStingerFields);
    s2[8] = b;
    out.push_back(s2);
  });
  onBlock("FtbC", 12, 9, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
    if (Get8(a, 8) & 1) st.blocks[b].ftbRate = Get8(a, 10);
    Bytes r = MakeAtom("FtbP", 12);
    ByteWriter(r).u8(8, b).u8(9, st.blocks[b].ftbRate);
    out.push_back(r);
  });
  onBlock("FtbA", 12, 8, [](State& st, uint8_t b, const Bytes&, std::vector<Bytes>& out) {
    Block& k = st.blocks[b];
    if (k.ftbRunning) return;
    k.ftbTarget = !k.fullyBlack;
    if (k.ftbRate == 0) {
      k.fullyBlack = k.ftbTarget;
      out.push_back(st.FtbState(b));
      return;
    }
    k.ftbRunning = true;
    k.ftbFrame = 0;
    st.cv.notify_all();
  });
  onBlock("FCut", 12, 8, [](State& st, uint8_t b, const Bytes& a, std::vector<Bytes>& out) {
    Block& k = st.blocks[b];
    k.ftbRunning = false;
    k.fading = false;
    k.ftbFrames = 0;
    k.fullyBlack = Get8(a, 9) != 0;
    out.push_back(st.FtbState(b));
  });

  on("CInL", 40, [](State& st, const Bytes& a, std::vector<Bytes>& out) {
    auto it = st.inputs.find(Get16(a, 10));
    if (it == st.inputs.end()) return;
    SimInput& in = it->second;
    uint8_t mask = Get8(a, 8);
    if (mask & 1) in.longName = GetText(a, 12, 20);
    if (mask & 2) in.shortName = GetText(a, 32, 4);
    if (mask & 3) in.namesDefault = false;
    if ((mask & 4) && (Get16(a, 36) & in.externalPortTypes)) in.externalPortType = Get16(a, 36);
    out.push_back(st.InputProperties(in.id));
  });
  on("RInL", 12, [](State& st, const Bytes& a, std::vector<Bytes>& out) {
    auto it = st.inputs.find(Get16(a, 8));
    if (it == st.inputs.end()) return;
    const SimInput& def = st.defaults[it->first];
    it->second.longName = def.longName;
    it->second.shortName = def.shortName;
    it->second.namesDefault = true;
    out.push_back(st.InputProperties(it->first));
  });
  on("CAuS", 12, [](State& st, const Bytes& a, std::vector<Bytes>& out) {
    uint8_t index = Get8(a, 9);
    if (index >= st.auxSources.size()) return;
    if (Get8(a, 8) & 1) st.auxSources[index] = Get16(a, 10);
    Bytes r = MakeAtom("AuxS", 12);
    ByteWriter(r).u8(8, index).u16(10, st.auxSources[index]);
    out.push_back(r);
  });
  on("CClV", 16, [](State& st, const Bytes& a, std::vector<Bytes>& out) {
    uint8_t index = Get8(a, 9);
    if (index >= st.colours.size()) return;
    State::Colour& c = st.colours[index];
    uint8_t mask = Get8(a, 8);
    if (mask & 1) c.hue = Get16(a, 10);
    if (mask & 2) c.saturation = Get16(a, 12);
    if (mask & 4) c.luma = Get16(a, 14);
    Bytes r = MakeAtom("ColV", 16);
    ByteWriter(r).u8(8, index).u16(10, c.hue).u16(12, c.saturation).u16(14, c.luma);
    out.push_back(r);
  });

  State* raw = state_.get();
  st.ticker = std::thread([raw] { raw->Tick(); });
}

SimVideoAnswers::~SimVideoAnswers() {
  for (const char* code : {"CPgI", "CPvI", "DCut", "DAut", "CTPs", "CTPr", "CTTp", "CTMx", "CTDp", "CTWp", "CTDv",
                           "CTSt", "FtbC", "FtbA", "FCut", "CInL", "RInL", "CAuS", "CClV"})
    sim_.RemoveHandler(CodeFromText(code));
  {
    std::lock_guard<std::mutex> l(state_->mu);
    state_->stop = true;
  }
  state_->cv.notify_all();
  if (state_->ticker.joinable()) state_->ticker.join();
}

std::shared_ptr<void> MakeSimVideoAnswers(SimSwitcher& s, const Topology& t) {
  return std::make_shared<SimVideoAnswers>(s, t);
}

}  // namespace sim
