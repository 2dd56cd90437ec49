// Client-parser throughput, in atoms per second, over the initial state a switcher sends when a
// connection starts (capabilities, video-mode tables, state messages, "InCm").
#include "TyvClientAtomParser.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Encodes the atoms of an opening state dump once, then times the client parser walking them from
// first to last. Add() appends the network-order bytes of one atom to bytes and its length to
// sizes; the benchmark finds each atom by stepping over those lengths, so both vectors must grow
// together and in the same order. CountingDelegate takes the parser's callbacks and sums a few
// decoded fields, which keeps the results observable.
struct StateDump {
    std::vector<uint8_t> bytes;  // network order, atoms back to back
    std::vector<uint16_t> sizes; // one per atom
};

// Counts go to the constructor of the outgoing atom and size its variable-length arrays; atoms of
// fixed size pass none. The fields are filled in first, as PrepareForNetwork() hands out the bytes
// in network order.
template <class A, class Fill, class... Counts>
void Add(StateDump& dump, Fill fill, Counts... counts)
{
    TyvOutgoingAtom<A> out(counts...);
    fill(out.Get());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(out.PrepareForNetwork());
    // Copied at once, since the outgoing atom ends with this call.
    dump.bytes.insert(dump.bytes.end(), p, p + out.GetSize());
    dump.sizes.push_back(out.GetSize());
}

// Produces 85 atoms: 21 that occur once, two for the M/E blocks, two for the program inputs, and
// 60 from the loop over 30 video modes. The order of the calls is the order in which they are
// parsed.
StateDump MakeStateDump()
{
    StateDump d;
    Add<TyvAtomCapabilitiesVersion>(d, [](auto* a) { a->Set_version(0x2001E); });
    Add<TyvAtomCapabilitiesProductInfo>(d, [](auto* a) {
        a->SetString_name("Vyn Production Studio 4K");
        a->Set_model(3);
    });
    Add<TyvAtomCapabilitiesTopLevel>(d, [](auto* a) {
        a->Set_num_me_blocks(2);
        a->Set_num_sources(40);
        a->Set_num_dsks(2);
        a->Set_num_aux_outputs(6);
        a->Set_num_media_players(2);
        a->Set_num_multiviews(2);
        a->Set_has_dve(1);
        a->Set_has_stingers(1);
        a->Set_has_audio_mixer(1);
    });
    for (uint8_t me = 0; me < 2; ++me)
        Add<TyvAtomCapabilitiesMEBlock>(d, [me](auto* a) {
            a->Set_me_index(me);
            a->Set_num_keyers(4);
        });
    Add<TyvAtomCapabilitiesMediaPlayer>(d, [](auto* a) { a->Set_num_stills(32); a->Set_num_clips(2); });
    Add<TyvAtomCapabilitiesMultiView>(d, [](auto* a) { a->Set_num_windows(10); a->Set_has_vu_meters(1); });
    Add<TyvAtomCapabilitiesTessara>(d, [](auto* a) { a->Set_num_boxes(4); });
    Add<TyvAtomCapabilitiesAudioMixer>(d, [](auto* a) { a->Set_num_inputs(24); });
    Add<TyvAtomCapabilitiesVideoMode>(
        d,
        [](auto* a) {
            // The bound must match the count of 30 passed after the lambda, which sizes the array.
            // The highest shift, 1u << 29, still fits in 32 bits.
            for (unsigned i = 0; i < 30; ++i) {
                a->GetPtr_supported_modes()[i].Set_video_mode(uint8_t(i));
                a->GetPtr_supported_modes()[i].Set_multiview_modes(1u << i);
                a->GetPtr_supported_modes()[i].Set_down_converted_hd_modes(0x3F);
            }
        },
        30);
    Add<TyvAtomCapabilitiesMacros>(d, [](auto* a) { a->Set_num_macros(100); });
    Add<TyvAtomCapabilitiesDVE>(
        d,
        [](auto* a) {
            // Bound by the 35 passed below, in the same way as the video modes.
            for (unsigned i = 0; i < 35; ++i)
                a->SetAt_supported_dve_transition_styles(i, uint8_t(i));
        },
        35);
    Add<TyvAtomCapabilitiesTally>(d, [](auto* a) { a->Set_unknown_8(40); });
    Add<TyvAtomTalliedInputs>(d, [](auto*) {}, 40);
    Add<TyvAtomTimecode>(d, [](auto* a) { a->Set_hours(12); });
    Add<TyvAtomTimecodeLocked>(d, [](auto* a) { a->Set_locked(1); });
    Add<TyvAtomTimecodeConfig>(d, [](auto*) {});
    Add<TyvAtomPowerStatus>(d, [](auto* a) { a->Set_status(1); });
    Add<TyvAtomCoreVideoMode>(d, [](auto* a) { a->Set_video_mode(12); });
    Add<TyvAtomCurrentDownConvertedMode>(d, [](auto*) {});
    for (uint8_t m = 0; m < 30; ++m) {
        Add<TyvAtomDownConvertedHDVideoMode>(d, [m](auto* a) { a->Set_core_video_mode(m); });
        Add<TyvAtomMultiViewVideoMode>(d, [m](auto* a) { a->Set_core_video_mode(m); });
    }
    Add<TyvAtomCurrentSDI3GOutputLevel>(d, [](auto*) {});
    Add<TyvAtomAutoVideoMode>(d, [](auto*) {});
    for (uint8_t me = 0; me < 2; ++me)
        Add<TyvAtomProgramInputSelection>(d, [me](auto* a) { a->Set_me_index(me); a->Set_input_id(1000); });
    Add<TyvAtomInitialStateComplete>(d, [](auto*) {});
    return d;
}

// Only a few handlers are overridden. A pass without corrupt atoms adds 30 for the mode array, 0 +
// 1 + ... + 29 = 435 for the down-converted modes and 1 for the final atom, 466 in all. A corrupt
// atom adds a million, so it stands out in the sum.
struct CountingDelegate : TyvClientDelegate {
    uint64_t seen = 0;
    void HandleAtomCapabilitiesVideoMode(void*, TyvAtomCapabilitiesVideoMode* a) override
    {
        seen += a->GetLen_supported_modes();
    }
    void HandleAtomDownConvertedHDVideoMode(void*, TyvAtomDownConvertedHDVideoMode* a) override
    {
        seen += a->Get_core_video_mode();
    }
    void HandleAtomInitialStateComplete(void*, TyvAtomInitialStateComplete*) override { ++seen; }
    void HandleCorruptAtom(void*, uint16_t, void*) override { seen += 1000000; }
};

void BM_ClientParserStateDump(benchmark::State& state)
{
    const StateDump dump = MakeStateDump();
    // Atoms in the receive ring are 2-byte aligned: parse from an offset of 2.
    std::vector<uint8_t> ring(dump.bytes.size() + 2);
    CountingDelegate delegate;
    for (auto _ : state) {
        // Each pass starts from untouched network-order bytes, whatever the parser does to the
        // buffer it is given through a mutable pointer. The copy is part of the measured time.
        std::memcpy(ring.data() + 2, dump.bytes.data(), dump.bytes.size());
        uint8_t* at = ring.data() + 2;
        for (uint16_t size : dump.sizes) {
            // The temporary does its work within this statement; there is no separate parse call.
            // Adding the size then leads to the next atom.
            TyvClientAtomParser(&delegate, nullptr, size, at);
            at += size;
        }
        benchmark::DoNotOptimize(delegate.seen);
    }
    // One item is one atom, so the reported items per second are atoms per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(dump.sizes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dump.bytes.size()));
    state.counters["atoms_per_dump"] = double(dump.sizes.size());
}
BENCHMARK(BM_ClientParserStateDump);

} // namespace
