// Client and server parsers: size rules, dispatch, in-place conversion.
#include "RecordingDelegates.h"
#include "TyvClientAtomParser.h"
#include "TyvServerAtomParser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace {

// Keeps the low 8 bits of each int, so test bodies can be written as plain numbers without casts.
std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> v;
    for (int b : list)
        v.push_back(uint8_t(b));
    return v;
}

// A network-order atom: size, reserved, code, body.
std::vector<uint8_t> Atom(uint16_t size, const char (&code)[5], std::vector<uint8_t> body)
{
    // size is written as given and is not derived from the body, which lets a case claim more or
    // fewer bytes than it has. The char[5] parameter accepts only literals of four characters plus
    // terminator.
    std::vector<uint8_t> v = {uint8_t(size >> 8), uint8_t(size), 0, 0, uint8_t(code[0]), uint8_t(code[1]),
                              uint8_t(code[2]), uint8_t(code[3])};
    for (uint8_t b : body)
        v.push_back(b);
    return v;
}

// One input with the outcome expected of it. reportedLength is separate from length because the
// delegate is told the atom's own size field: an atom claiming 16 that is passed with length 12 is
// reported as 16.
struct ParseCase {
    const char* what;
    std::vector<uint8_t> atom;
    uint16_t length; // passed to the parser
    const char* handler;
    uint16_t reportedLength;
};

// Shares one recording delegate between the parses of a test. context is used for its address
// only, to check that the pointer reaches the delegate unchanged.
class ClientParser : public ::testing::Test {
protected:
    RecordingClientDelegate delegate;
    int context = 0;

    // Clears earlier calls, parses atom in place and returns the single recorded call. The
    // reference points into delegate.calls, so it is good only until the next parse or clear.
    const RecordedCall& ParseOne(std::vector<uint8_t>& atom, uint16_t length)
    {
        delegate.calls.clear();
        TyvClientAtomParser(&delegate, &context, length, atom.data());
        EXPECT_EQ(delegate.calls.size(), 1u);
        // EXPECT_EQ carries on after a failure, so a missing call still needs something to refer
        // to; a static outlives the return.
        static RecordedCall none;
        return delegate.calls.empty() ? none : delegate.calls[0];
    }
};

TEST_F(ClientParser, SizeRulesDecideBetweenHandlerCorruptAndUnknown)
{
    // The variable sizes follow from the counts. "TlIn" needs 10 + n bytes, so count 2 fits in 12
    // and count 3 does not. "_VMC" needs 12 + 13n, so one entry takes 25 and 24 is corrupt; 0xFFFF
    // entries would need 851967. "_DVE" needs 12 + n, so 16 bytes hold 4 entries but not 5.
    const std::vector<ParseCase> cases = {
        {"PrgI exact", Atom(12, "PrgI", Bytes({0, 0, 0, 5})), 12, "ProgramInputSelection", 12},
        {"PrgI too long", Atom(16, "PrgI", Bytes({0, 0, 0, 5, 0, 0, 0, 0})), 16, "corrupt", 16},
        {"size field 16, length 12", Atom(16, "PrgI", Bytes({0, 0, 0, 5})), 12, "corrupt", 16},
        {"size field 12, length 16", Atom(12, "PrgI", Bytes({0, 0, 0, 5, 0, 0, 0, 0})), 16, "corrupt", 12},
        {"TlIn size 9", Atom(9, "TlIn", Bytes({0})), 9, "corrupt", 9},
        {"TlIn size 10 count 0", Atom(10, "TlIn", Bytes({0, 0})), 10, "TalliedInputs", 10},
        {"TlIn size 12 count 2", Atom(12, "TlIn", Bytes({0, 2, 1, 1})), 12, "TalliedInputs", 12},
        {"TlIn size 12 count 3", Atom(12, "TlIn", Bytes({0, 3, 1, 1})), 12, "corrupt", 12},
        {"TlIn size 12 count 40", Atom(12, "TlIn", Bytes({0, 40, 1, 1})), 12, "corrupt", 12},
        {"_VMC 0 entries", Atom(12, "_VMC", Bytes({0, 0, 0, 0})), 12, "CapabilitiesVideoMode", 12},
        {"_VMC size 25 count 1", Atom(25, "_VMC", std::vector<uint8_t>(17, 0)), 25, "CapabilitiesVideoMode", 25},
        {"_VMC size 24 count 1", Atom(24, "_VMC", Bytes({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})), 24,
         "corrupt", 24},
        {"_VMC size 11", Atom(11, "_VMC", Bytes({0, 0, 0})), 11, "corrupt", 11},
        {"_VMC count 0xFFFF", Atom(12, "_VMC", Bytes({0xFF, 0xFF, 0, 0})), 12, "corrupt", 12},
        {"_DVE size 16 count 4", Atom(16, "_DVE", Bytes({1, 1, 0, 4, 1, 2, 3, 4})), 16, "CapabilitiesDVE", 16},
        {"_DVE size 16 count 5", Atom(16, "_DVE", Bytes({1, 1, 0, 5, 1, 2, 3, 4})), 16, "corrupt", 16},
        {"_DVE size 12 count 0", Atom(12, "_DVE", Bytes({1, 1, 0, 0})), 12, "CapabilitiesDVE", 12},
        {"_ver exact", Atom(12, "_ver", Bytes({0, 2, 0, 30})), 12, "CapabilitiesVersion", 12},
        {"_ver short", Atom(10, "_ver", Bytes({0, 2})), 10, "corrupt", 10},
        {"TiRq is not a client code", Atom(8, "TiRq", {}), 8, "unknown", 8},
        {"CVdM is not a client code", Atom(12, "CVdM", Bytes({1, 0, 0, 0})), 12, "unknown", 12},
        {"unknown code", Atom(12, "Zzzz", Bytes({1, 2, 3, 4})), 12, "unknown", 12},
        {"unknown code, bad size still checked first", Atom(20, "Zzzz", Bytes({1, 2, 3, 4})), 12, "corrupt", 20},
        {"header shorter than 8", Atom(4, "PrgI", {}), 4, "corrupt", 4},
        {"Time from the switcher", Atom(16, "Time", Bytes({1, 2, 3, 4, 0, 1, 0, 0})), 16, "Timecode", 16},
        {"AiVM", Atom(12, "AiVM", Bytes({1, 1, 0, 0})), 12, "AutoVideoMode", 12},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> atom = c.atom;
        // Makes sure the buffer is at least as long as the length the parser is told; std::max
        // keeps it from being shortened.
        atom.resize(std::max<size_t>(atom.size(), c.length));
        const std::vector<uint8_t> before = atom;
        const RecordedCall& call = ParseOne(atom, c.length);
        EXPECT_EQ(call.handler, c.handler);
        // When the length passed and the size field disagree, the size field is the one reported.
        EXPECT_EQ(call.length, c.reportedLength);
        EXPECT_EQ(call.context, &context);
        // Conversion may start only once the size and code are accepted. A parser that swapped the
        // header first and rejected afterwards would fail here.
        if (call.handler == "unknown" || call.handler == "corrupt") {
            EXPECT_EQ(atom, before) << "the atom must be left untouched";
        }
    }
}

TEST_F(ClientParser, TinyOrMissingInputIsCorruptWithoutReading)
{
    uint8_t one = 0x00;
    delegate.calls.clear();
    // One byte cannot hold the two-byte size field, and the second call has no buffer at all, so
    // both must be decided from the length alone.
    TyvClientAtomParser(&delegate, nullptr, 1, &one);
    TyvClientAtomParser(&delegate, nullptr, 0, nullptr);
    ASSERT_EQ(delegate.calls.size(), 2u);
    EXPECT_EQ(delegate.calls[0].handler, "corrupt");
    // With no size field to read, the reported length is the one passed in.
    EXPECT_EQ(delegate.calls[1].length, 0);
    TyvClientAtomParser(nullptr, nullptr, 1, &one); // no delegate: nothing happens
}

TEST_F(ClientParser, HandlerSeesHostOrder)
{
    // Byte 8 is the M/E index and bytes 10 and 11 are the input, 0x1234, chosen with unequal
    // halves so that a missing or doubled swap shows.
    std::vector<uint8_t> atom = Atom(12, "PrgI", Bytes({1, 0, 0x12, 0x34}));
    ParseOne(atom, 12);
    const auto* a = reinterpret_cast<const TyvAtomProgramInputSelection*>(atom.data());
    // The header is converted along with the body: the size and the code read correctly through
    // the host-order getters.
    EXPECT_EQ(a->GetSize(), 12);
    EXPECT_EQ(a->GetCode(), TyvCode("PrgI"));
    EXPECT_EQ(a->Get_me_index(), 1);
    EXPECT_EQ(a->Get_input_id(), 0x1234);
}

TEST_F(ClientParser, VariableAtomsAreConvertedElementByElement)
{
    // Two _VMC entries built by hand from the table.
    std::vector<uint8_t> atom = Atom(38, "_VMC", Bytes({0, 2, 0, 0,
                                                       /* entry 0 */ 3, 0, 0, 0, 0, 0, 0, 8, 0x10, 0x20, 0x30, 0x40, 1,
                                                       /* entry 1 */ 9, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD, 0, 0, 0, 1, 0}));
    // The size is 12 + 2 * 13 = 38, with the entries starting at offsets 12 and 25.
    ASSERT_EQ(ParseOne(atom, 38).handler, "CapabilitiesVideoMode");
    auto* a = reinterpret_cast<TyvAtomCapabilitiesVideoMode*>(atom.data());
    ASSERT_EQ(a->GetLen_supported_modes(), 2);
    // Indexing e[1] reaches offset 25 only if the entry struct is exactly 13 bytes with no
    // padding. Its 32-bit fields then sit at odd offsets, such as 0xAABBCCDD at 29.
    const TyvStructCapabilitiesVideoModeEntry* e = a->GetPtr_supported_modes();
    EXPECT_EQ(e[0].Get_video_mode(), 3);
    EXPECT_EQ(e[0].Get_multiview_modes(), 8u);
    EXPECT_EQ(e[0].Get_down_converted_hd_modes(), 0x10203040u);
    EXPECT_EQ(e[0].Get_requires_reconfiguration(), 1);
    EXPECT_EQ(e[1].Get_video_mode(), 9);
    EXPECT_EQ(e[1].Get_multiview_modes(), 0xAABBCCDDu);
    EXPECT_EQ(e[1].Get_down_converted_hd_modes(), 1u);
}

TEST_F(ClientParser, WorksOnAtomsAtOddAddresses)
{
    // The spare byte in front moves the atom to an odd address, since the vector's own storage is
    // aligned. The parser and the getters must therefore not rely on aligned 32-bit access.
    std::vector<uint8_t> raw(1 + 16);
    const std::vector<uint8_t> atom = Atom(16, "_TlC", Bytes({0xDE, 0xAD, 0xBE, 0xEF, 7, 0, 0, 0}));
    std::copy(atom.begin(), atom.end(), raw.begin() + 1);
    delegate.calls.clear();
    TyvClientAtomParser(&delegate, nullptr, 16, raw.data() + 1);
    ASSERT_EQ(delegate.calls.size(), 1u);
    const auto* a = reinterpret_cast<const TyvAtomCapabilitiesTally*>(raw.data() + 1);
    EXPECT_EQ(a->Get_unknown_8(), 0xDEADBEEFu);
}

// Every client message built by its class, sent through PrepareForNetwork and parsed, reaches its
// own handler with the bytes the sender had in host order.
TEST_F(ClientParser, EveryClientMessageRoundTripsThroughItsHandler)
{
    // The fixed seed gives the same counts and bytes on every run, so a failure can be repeated.
    std::mt19937 rng(3);
    size_t count = 0;
    const TyvAtomDesc* const* all = TyvAllAtomDescs(&count);
    size_t seen = 0;
    for (size_t i = 0; i < count; ++i) {
        const TyvAtomDesc& d = *all[i];
        // Tests the bit and not equality, so messages that travel in both directions are covered
        // too.
        if (!(d.direction & kTyvFromSwitcher))
            continue;
        SCOPED_TRACE(d.name);
        uint64_t counts[kTyvMaxArrays] = {};
        // Counts run from 0 to 11, which takes in empty arrays as well as odd and even lengths.
        for (unsigned a = 0; a < d.arrayCount; ++a)
            counts[a] = rng() % 12;
        std::vector<uint8_t> buf(TyvCreateSize(d, counts));
        for (auto& b : buf)
            b = uint8_t(rng());
        // Has to follow the random fill: it writes the header and the counts, which the noise
        // would otherwise overwrite, leaving an atom whose counts do not match its size.
        TyvInitialiseAtom(d, buf.data(), 0, counts);
        // Taken before the swap, this is what the handler must see again after the parser has
        // converted buf back.
        const std::vector<uint8_t> host = buf;
        TyvAtomToNetwork(d, buf.data());
        const RecordedCall& call = ParseOne(buf, uint16_t(buf.size()));
        EXPECT_EQ(call.handler, d.name);
        EXPECT_EQ(call.bytes, host);
        ++seen;
    }
    // Guards against a loop that skips nearly everything and passes without testing.
    EXPECT_GE(seen, 25u);
}

TEST(ServerParser, DispatchesLibraryToSwitcherCodes)
{
    RecordingServerDelegate delegate;
    struct Case {
        std::vector<uint8_t> atom;
        const char* handler;
    };
    // "Time" and "AiVM" are accepted here as well as by the client parser, while "_ver" and "PrgI"
    // are client codes and come out as unknown. "TiRq" is a bare 8-byte header, so 12 bytes make
    // it corrupt.
    const std::vector<Case> cases = {
        {Atom(12, "CVdM", Bytes({7, 0, 0, 0})), "ChangeCoreVideoMode"},
        {Atom(8, "TiRq", {}), "TimecodeRequest"},
        {Atom(12, "TiRq", Bytes({0, 0, 0, 0})), "corrupt"},
        {Atom(16, "Time", Bytes({1, 2, 3, 4, 0, 0, 0, 0})), "Timecode"},
        {Atom(12, "AiVM", Bytes({1, 0, 0, 0})), "AutoVideoMode"},
        {Atom(12, "CPgI", Bytes({0, 0, 0, 1})), "ChangeProgramInput"},
        {Atom(12, "_ver", Bytes({0, 2, 0, 30})), "unknown"},
        {Atom(12, "PrgI", Bytes({0, 0, 0, 1})), "unknown"},
    };
    for (const Case& c : cases) {
        // The parser converts in place and the cases are const, so each one is parsed from a copy.
        std::vector<uint8_t> atom = c.atom;
        delegate.calls.clear();
        TyvServerAtomParser(&delegate, nullptr, uint16_t(atom.size()), atom.data());
        ASSERT_EQ(delegate.calls.size(), 1u);
        EXPECT_EQ(delegate.calls[0].handler, c.handler);
    }
    std::vector<uint8_t> cvdm = Atom(12, "CVdM", Bytes({7, 0, 0, 0}));
    TyvServerAtomParser(&delegate, nullptr, 12, cvdm.data());
    // The value is read from the buffer itself, because the handler is given the converted atom in
    // place.
    EXPECT_EQ(reinterpret_cast<TyvAtomChangeCoreVideoMode*>(cvdm.data())->Get_video_mode(), 7);
}

// The fuzz seeds are written from the message tables by a separate script: every seed atom must
// parse cleanly with the classes (apart from the deliberately unknown one).
TEST(ClientParserSeeds, HandMadeAtomsFromTheTablesParse)
{
    // The environment variable takes precedence; without it the directory compiled in as
    // PROTOCOL_SEED_DIR is used. The two have different subpaths.
    const char* dataDir = std::getenv("IXOR_DATA_DIR");
    const std::filesystem::path dir = dataDir ? std::filesystem::path(dataDir) / "fuzz/protocol/client"
                                              : std::filesystem::path(PROTOCOL_SEED_DIR) / "client";
    // Stops here when the directory is missing, before directory_iterator would throw.
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    size_t atoms = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool unknown = entry.path().stem() == "unknown";
        // Seeds named corrupt_* carry counts or lengths past their size on purpose.
        const bool corrupt = entry.path().stem().string().rfind("corrupt_", 0) == 0;
        // Seeds named *cut_off* end in a message that claims more bytes than the packet has left.
        const bool cutOff = entry.path().stem().string().find("cut_off") != std::string::npos;
        // A seed holds messages back to back, as a packet does, and each one's size field leads to
        // the next. Fewer than 8 trailing bytes cannot hold a header and end the walk.
        for (size_t at = 0; at + 8 <= data.size();) {
            const uint16_t size = TyvAtomHeader::NetworkSize(data.data() + at);
            // Must be fatal: with a size of 0 the position would not advance and the loop would
            // not end.
            ASSERT_GE(size, 8);
            // Checked before the copy below, which would otherwise read past data. Only seeds
            // named for it may end this way.
            if (at + size > data.size()) {
                EXPECT_TRUE(cutOff) << "a message runs past the end at " << at;
                break;
            }
            // Each atom gets a buffer of exactly its own size, so a read past its end leaves the
            // allocation instead of silently landing in the next message.
            std::vector<uint8_t> atom(data.begin() + at, data.begin() + at + size);
            RecordingClientDelegate delegate;
            TyvClientAtomParser(&delegate, nullptr, size, atom.data());
            ASSERT_EQ(delegate.calls.size(), 1u);
            // Comparing the two booleans checks both directions: every parsed atom of a corrupt_
            // seed must be rejected, and no atom of another seed may be.
            EXPECT_EQ(delegate.calls[0].handler == "corrupt", corrupt);
            EXPECT_EQ(delegate.calls[0].handler == "unknown", unknown);
            at += size;
            ++atoms;
        }
    }
    // An empty or nearly empty seed directory would otherwise pass.
    EXPECT_GT(atoms, 50u);
}

TEST(Catalogue, DirectionsAndCodesAreConsistent)
{
    size_t count = 0;
    const TyvAtomDesc* const* all = TyvAllAtomDescs(&count);
    for (size_t i = 0; i < count; ++i) {
        const TyvAtomDesc& d = *all[i];
        // kTyvBoth holds both direction bits, so this asks for at least one of them. A message
        // with neither would be accepted by no parser.
        EXPECT_NE(d.direction & kTyvBoth, 0) << d.name;
        // Compares addresses: if two descriptors shared a code, the lookup could return only one
        // of them and the other would fail here.
        EXPECT_EQ(TyvFindAtomDesc(d.code), &d) << d.name << ": codes must be unique";
        // Capability codes begin with an underscore and come from the switcher.
        char text[5];
        TyvCodeToChars(d.code, text);
        if (text[0] == '_') {
            EXPECT_EQ(d.direction, kTyvFromSwitcher) << d.name;
        }
    }
    // A code missing from the table must give null, not some neighbouring entry.
    EXPECT_EQ(TyvFindAtomDesc(TyvCode("Zzzz")), nullptr);
}

} // namespace
