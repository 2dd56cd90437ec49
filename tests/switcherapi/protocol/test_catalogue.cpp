// The audio, macro, transfer, camera control, recorder, recording, streaming and serial messages:
// every class against the simulated switcher's own encoder (explicit offsets), with sizes from
// the counts, Initialise, both conversions, the parsers and their size rules.
#include "CatalogueAtoms.h"
#include "RecordingDelegates.h"
#include "TyvClientAtomParser.h"
#include "TyvServerAtomParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Wire = std::vector<uint8_t>;

// A value for each field that depends on its offset and width, so that a field at the wrong
// offset, of the wrong width or swapped wrongly changes the bytes. Never a zero byte.
uint8_t PatternByte(uint64_t offset, unsigned width, unsigned i)
{
    return uint8_t(((offset + i) * 3 + width * 29) | 1);
}

uint64_t PatternValue(uint64_t offset, unsigned width)
{
    uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i)
        v = (v << 8) | PatternByte(offset, width, i);
    return v;
}

std::string PatternText(uint64_t offset, unsigned width)
{
    std::string s(width, '\0');
    for (unsigned i = 0; i < width; ++i)
        s[i] = char(PatternByte(offset + i, 1, 0));
    return s;
}

struct CatalogueCase {
    std::string code;
    std::vector<size_t> counts;
};

void PrintTo(const CatalogueCase& c, std::ostream* os)
{
    *os << c.code;
    for (size_t n : c.counts)
        *os << " " << n;
}

std::string CaseName(const ::testing::TestParamInfo<CatalogueCase>& info)
{
    std::string s;
    for (char c : info.param.code)
        s += isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : std::string("_");
    for (size_t n : info.param.counts)
        s += "_" + std::to_string(n);
    return s;
}

// Counts for each variable message: empty, padding cases, odd and even, several elements.
std::vector<CatalogueCase> AllCases()
{
    const std::vector<std::vector<size_t>> one = {{0}, {1}, {2}, {3}, {5}};
    const std::vector<std::vector<size_t>> two = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {1, 0}, {3, 0}, {2, 0}, {5, 7}};
    const std::vector<std::vector<size_t>> four = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                                                   {0, 0, 0, 1}, {1, 0, 1, 0}, {3, 1, 1, 1}, {0, 0, 0, 7},
                                                   {56, 0, 0, 0}};
    std::vector<CatalogueCase> cases;
    for (const std::string& code : sim::CatalogueCodes()) {
        switch (sim::CatalogueArrayCount(code)) {
        case 0: cases.push_back({code, {}}); break;
        case 1:
            for (const auto& c : one)
                cases.push_back({code, c});
            if (code == "FTDa")
                cases.push_back({code, {1396}});
            break;
        case 2:
            for (const auto& c : two)
                cases.push_back({code, c});
            break;
        default:
            for (const auto& c : four)
                cases.push_back({code, c});
            break;
        }
    }
    return cases;
}

// The library's atom in host order, every field set to its pattern.
Wire BuildHost(const TyvAtomDesc& d, const uint64_t* counts, uint64_t mask)
{
    Wire buf(TyvCreateSize(d, counts), 0);
    TyvInitialiseAtom(d, buf.data(), mask, counts);
    const TyvLayout layout = TyvComputeLayout(d, counts);
    unsigned a = 0;
    for (const TyvFieldDesc* f = d.fields; f->kind != kTyvFieldEnd; ++f) {
        switch (f->kind) {
        case kTyvFieldInteger:
            TyvStoreHostUnsigned(buf.data() + f->offset, f->width, PatternValue(f->offset, f->width));
            break;
        case kTyvFieldText:
        case kTyvFieldBytes:
            std::memcpy(buf.data() + f->offset, PatternText(f->offset, f->width).data(), f->width);
            break;
        case kTyvFieldArray:
            for (uint64_t i = 0; i < counts[a]; ++i) {
                const uint64_t base = layout.start[a] + i * f->elementSize;
                if (!f->elementFields) {
                    TyvStoreHostUnsigned(buf.data() + base, f->elementSize, PatternValue(base, f->elementSize));
                    continue;
                }
                for (const TyvFieldDesc* e = f->elementFields; e->kind != kTyvFieldEnd; ++e) {
                    if (e->kind == kTyvFieldInteger)
                        TyvStoreHostUnsigned(buf.data() + base + e->offset, e->width,
                                             PatternValue(base + e->offset, e->width));
                    else if (e->kind != kTyvFieldReserved)
                        std::memcpy(buf.data() + base + e->offset, PatternText(base + e->offset, e->width).data(),
                                    e->width);
                }
            }
            ++a;
            break;
        default: break;
        }
    }
    return buf;
}

// First differing offset, or -1. Secret messages report only the offset, never their bytes.
long FirstDifference(const Wire& a, const Wire& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return long(i);
    return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

class Catalogue : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(Catalogue, AgreesWithTheSimulatorAndSurvivesBothParsers)
{
    const CatalogueCase& c = GetParam();
    const TyvAtomDesc* d = TyvFindAtomDesc(sim::CodeFromText(c.code));
    ASSERT_NE(d, nullptr) << c.code << " has no message class";
    ASSERT_EQ(d->arrayCount, c.counts.size());

    sim::WireLayout layout;
    ASSERT_TRUE(sim::CatalogueLayout(c.code, c.counts, layout));

    uint64_t counts[kTyvMaxArrays] = {};
    for (size_t i = 0; i < c.counts.size(); ++i)
        counts[i] = c.counts[i];
    ASSERT_TRUE(TyvCountsFit(*d, counts));
    ASSERT_EQ(TyvCreateSize(*d, counts), layout.size) << "size from the counts";
    if (!d->variable) {
        EXPECT_EQ(d->fixedSize % 4, 0u);
    }

    // Initialise: header, mask and counts in host order.
    const sim::WireField* maskField = layout.find("mask");
    const uint64_t mask = maskField ? PatternValue(maskField->offset, maskField->width) : 0;
    EXPECT_EQ(d->hasMask, maskField != nullptr);
    Wire init(layout.size, 0);
    TyvInitialiseAtom(*d, init.data(), mask, counts);
    const TyvAtomHeader* h = reinterpret_cast<const TyvAtomHeader*>(init.data());
    EXPECT_EQ(h->GetSize(), layout.size);
    EXPECT_EQ(h->GetCode(), d->code);
    if (maskField) {
        EXPECT_EQ(TyvLoadHostUnsigned(init.data() + maskField->offset, maskField->width), mask);
    }
    uint64_t readBack[kTyvMaxArrays] = {};
    TyvReadCounts(*d, init.data(), false, readBack);
    for (size_t i = 0; i < c.counts.size(); ++i)
        EXPECT_EQ(readBack[i], c.counts[i]);

    // Network order against the simulator's encoder.
    const Wire host = BuildHost(*d, counts, mask);
    Wire net = host;
    TyvAtomToNetwork(*d, net.data());
    sim::FieldSource src;
    src.integer = [](const sim::WireField& f) { return PatternValue(f.offset, f.width); };
    src.text = [](const sim::WireField& f) { return PatternText(f.offset, f.width); };
    const Wire expected = sim::EncodeLayout(layout, src);
    const long diff = FirstDifference(net, expected);
    EXPECT_EQ(diff, -1) << c.code << ": library and simulator differ from offset " << diff;

    // The simulator decodes what the library sent.
    sim::DecodedAtom decoded;
    ASSERT_TRUE(sim::DecodeCatalogueAtom(net, decoded));
    for (const sim::WireField& f : layout.fields) {
        if (f.kind == sim::WireKind::Integer) {
            EXPECT_EQ(decoded.get(f.name), PatternValue(f.offset, f.width)) << c.code << " field at " << f.offset;
        }
    }

    // Round trip.
    Wire back = net;
    TyvAtomToHost(*d, back.data());
    EXPECT_TRUE(back == host) << c.code << ": host order after the round trip differs";

    // The parser of the receiving side converts it to the same host bytes.
    auto parseOnce = [&](Wire atom) -> RecordedCall {
        RecordedCall call;
        if (d->direction & kTyvFromSwitcher) {
            RecordingClientDelegate client;
            TyvClientAtomParser(&client, nullptr, uint16_t(atom.size()), atom.data());
            if (client.calls.size() == 1)
                call = client.calls[0];
        } else {
            RecordingServerDelegate server;
            TyvServerAtomParser(&server, nullptr, uint16_t(atom.size()), atom.data());
            if (server.calls.size() == 1)
                call = server.calls[0];
        }
        return call;
    };
    const RecordedCall ok = parseOnce(net);
    EXPECT_EQ(ok.handler, d->name);
    EXPECT_TRUE(ok.bytes == host) << c.code << ": the handler saw other bytes";
    if (d->direction == kTyvBoth) {
        RecordingServerDelegate server;
        Wire atom = net;
        TyvServerAtomParser(&server, nullptr, uint16_t(atom.size()), atom.data());
        ASSERT_EQ(server.calls.size(), 1u);
        EXPECT_TRUE(server.calls[0].bytes == host);
    }

    // Size rules: a fixed message of any other size, a variable one shorter than its fixed part
    // or with counts that overrun it, is corrupt.
    auto resized = [&](size_t size) {
        Wire w = net;
        w.resize(size, 0);
        w[0] = uint8_t(size >> 8);
        w[1] = uint8_t(size);
        return w;
    };
    if (!d->variable) {
        EXPECT_EQ(parseOnce(resized(layout.size + 4)).handler, "corrupt");
        if (layout.size > 8) {
            EXPECT_EQ(parseOnce(resized(layout.size - 4)).handler, "corrupt");
        }
    } else {
        EXPECT_EQ(parseOnce(resized(d->fixedSize - 1)).handler, "corrupt");
        for (const sim::WireField& f : layout.fields) {
            if (f.kind != sim::WireKind::Count)
                continue;
            Wire w = net;
            const uint64_t n = TyvLoadBigEndian(w.data() + f.offset, 2) + 2000;
            w[f.offset] = uint8_t(n >> 8);
            w[f.offset + 1] = uint8_t(n);
            EXPECT_EQ(parseOnce(w).handler, "corrupt") << c.code << " count at " << f.offset;
        }
        // Extra bytes beyond the arrays are allowed ("at least").
        EXPECT_EQ(parseOnce(resized(layout.size + 4)).handler, d->name);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryClass, Catalogue, ::testing::ValuesIn(AllCases()), CaseName);

// Padding and alignment of the variable messages, written out.
TEST(CatalogueSizes, VariableMessagesPadAsTheirTablesSay)
{
    struct Row {
        const char* code;
        std::vector<uint64_t> counts;
        uint64_t size;
    } rows[] = {
        {"AMLv", {1, 1}, 64},  {"AMLv", {2, 2}, 80}, {"AMLv", {3, 0}, 52},  {"AMTl", {0}, 12},
        {"AMTl", {1}, 16},     {"AMTl", {2}, 16},    {"FMTl", {0}, 16},     {"FMTl", {1}, 28},
        {"_FEC", {2}, 36},     {"MSRc", {3, 0}, 20}, {"MSRc", {2, 0}, 16},  {"MPrp", {0, 0}, 16},
        {"FTDa", {0}, 12},     {"FTDa", {1}, 16},    {"FTDa", {1396}, 1408}, {"CCmd", {1, 0, 0, 0}, 32},
        {"CCmd", {0, 1, 0, 0}, 32}, {"CCmd", {0, 0, 0, 1}, 32}, {"CCmd", {0, 0, 0, 0}, 24},
        {"CCmd", {0, 0, 0, 7}, 80}, {"CCdP", {1, 1, 1, 1}, 40},
    };
    for (const Row& r : rows) {
        const TyvAtomDesc* d = TyvFindAtomDesc(sim::CodeFromText(r.code));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(TyvCreateSize(*d, r.counts.data()), r.size) << r.code;
    }
    EXPECT_EQ(TyvAtomAudioMixerLevels::GetCreateSize(1, 1), 64u);
    EXPECT_EQ(TyvAtomCameraControlCommand::GetCreateSize(0, 0, 0, 7), 80u);
}

// Records inside a padded tail: a count that still ends within the size is accepted, one more
// is corrupt, and nothing past the atom is read (the buffer ends at the size).
TEST(CatalogueSizes, CountsMustEndWithinTheSize)
{
    struct Row {
        const char* code;
        size_t size;
        size_t countOffset;
        uint16_t fits, overruns;
    } rows[] = {
        {"AMTl", 16, 8, 2, 3},  {"FMTl", 28, 8, 1, 2},  {"_FEC", 24, 8, 1, 2},   {"AMLv", 64, 8, 10, 11},
        {"MPrp", 20, 12, 4, 5}, {"FTDa", 16, 10, 4, 5}, {"CCdP", 32, 12, 8, 9},  {"CCdP", 32, 18, 1, 2},
    };
    for (const Row& r : rows) {
        for (uint16_t n : {r.fits, r.overruns}) {
            std::vector<uint8_t> heap(r.size, 0);
            heap[0] = uint8_t(r.size >> 8);
            heap[1] = uint8_t(r.size);
            std::memcpy(heap.data() + 4, r.code, 4);
            heap[r.countOffset] = uint8_t(n >> 8);
            heap[r.countOffset + 1] = uint8_t(n);
            RecordingClientDelegate client;
            TyvClientAtomParser(&client, nullptr, uint16_t(heap.size()), heap.data());
            ASSERT_EQ(client.calls.size(), 1u);
            EXPECT_EQ(client.calls[0].handler == "corrupt", n == r.overruns) << r.code << " count " << n;
        }
    }
}

TEST(CatalogueFields, MasksTextAndUntouchedBytes)
{
    // "CFSP" has a 16-bit mask: the mix option bit does not fit a byte.
    TyvOutgoingAtom<TyvAtomChangeVeltrixAudioMixerInputSourceProperties> cfsp(0x100);
    const uint8_t* w = reinterpret_cast<const uint8_t*>(cfsp.PrepareForNetwork());
    EXPECT_EQ(w[8], 0x01);
    EXPECT_EQ(w[9], 0x00);

    // "FTDa" data bytes are never swapped.
    TyvOutgoingAtom<TyvAtomFileTransferData> data(4);
    data->Set_transfer_id(0x1234);
    std::memcpy(data->GetPtr_buffer(), "\x01\x02\x03\x04", 4);
    const uint8_t* f = reinterpret_cast<const uint8_t*>(data.PrepareForNetwork());
    EXPECT_EQ(0, std::memcmp(f + 8, "\x12\x34\x00\x04\x01\x02\x03\x04", 8));

    // A 512-byte stream key fills its field without terminator and reads back whole.
    TyvOutgoingAtom<TyvAtomChangeStreamRtmpSetup> setup(4);
    const std::string key(600, 'k');
    setup->SetString_key(key.c_str());
    char out[700];
    setup->GetString_key(out, sizeof out);
    EXPECT_EQ(std::string(out).size(), 512u);
    EXPECT_EQ(setup->Bytes()[585 + 512], 0); // the reserved byte after the field
}

} // namespace
