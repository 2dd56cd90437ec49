// The Veltrix audio objects fed the simulator's messages through the client parser, with their
// sends caught on the way out: conversions, event tables, sources that come and go, meters,
// validity, malformed tallies and ranges, and lifetime after the root.
#include "CVynSwitcher.h"
#include "CVynSwitcherVeltrixAudioUtil.h"
#include "CatalogueAtoms.h"
#include "InitialState.h"
#include "TyvClientAtomParser.h"
#include "VeltrixAnswers.h"
#include "VeltrixTestSupport.h"
#include "VynAudioFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using namespace veltrixtest;
using sim::Bytes;
using sim::ByteWriter;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const uint16_t kIn = 1; // first embedded input
// Source present in the initial dump for the input above. The tests fetch it through Tree::Source
// and stop if that gives null.
const int64_t kSrc = sim::SimVeltrixSourceId(1, 1);

// Connect and FromDump both build their dump from this topology, so a patched message differs from
// what the root was fed only in the bytes a test changes. A change here moves both together.
sim::Topology VeltrixTopology()
{
    sim::Topology t = sim::Topology::T0(4);
    t.veltrixAudio = true;
    t.audioInputs = 4;
    t.audioHeadphoneOut = true;
    return t;
}

// Polls with a yield instead of sleeping. The predicate runs before the clock is looked at, so a
// condition that already holds returns at once, and one that never does gives false after about
// three seconds.
bool WaitFor(const std::function<bool()>& pred)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The dump's message with this code (and, for addressed ones, this 16-bit value at 8).
Bytes FromDump(const std::string& code, int at8 = -1, int band = -1)
{
    // The first match wins, and -1 leaves a criterion out. The band index sits at byte 8 in "AMBP"
    // and at byte 24 in the other band messages asked for here. A miss is recorded as a test
    // failure and gives an empty message.
    for (const Bytes& a : sim::BuildInitialState(VeltrixTopology()))
        if (sim::CodeText(sim::AtomCode(a)) == code && (at8 < 0 || sim::Get16(a, 8) == at8) &&
            (band < 0 || sim::Get8(a, code == "AMBP" ? 8 : 24) == band))
            return a;
    ADD_FAILURE() << code;
    return {};
}

// Fixture with one root per test and no connection. Incoming messages go straight into the client
// parser, and outgoing ones end in the send hook, which stores them for the tests to count and
// read.
class VeltrixRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        VynInstallAudioFeatures();
        root = CVynSwitcher::CreateInstance();
        ASSERT_NE(root, nullptr);
        // The bytes are copied because the list outlives the call that lent the pointer. S_OK
        // makes a setter see a successful send. The lock is needed since setters may run on a
        // client thread, as in the last test.
        root->SetSendHookForTesting([this](const uint8_t* p, uint16_t n) {
            std::lock_guard<std::mutex> l(mu);
            sent.emplace_back(p, p + n);
            return HRESULT(S_OK);
        });
    }
    void TearDown() override
    {
        // A test that has already released the root sets the pointer to null, so only the wait
        // below is left. The tree member is still alive during that wait, so what it stores must
        // not keep the root alive.
        if (root)
            root->Release();
        EXPECT_TRUE(WaitFor([] { return CVynSwitcher::LiveRootsForTesting() == 0; }));
    }
    // Calls the parser directly on the caller's thread. The tests read state and recorded events
    // straight after this returns, so both must be up to date by then. The length is passed in 16
    // bits, which limits a message to 65535 bytes.
    void Feed(Bytes b) { TyvClientAtomParser(root, nullptr, uint16_t(b.size()), b.data()); }
    // With false the whole dump goes in except "InCm". The tree is loaded either way, so the
    // objects it looks up have to exist before that final message.
    void Connect(bool complete = true)
    {
        for (const Bytes& a : sim::BuildInitialState(VeltrixTopology()))
            if (complete || sim::AtomCode(a) != sim::FourCC("InCm"))
                Feed(a);
        ASSERT_TRUE(tree.Load(root));
    }
    size_t SentCount()
    {
        std::lock_guard<std::mutex> l(mu);
        return sent.size();
    }
    // The swap happens under the lock, so a send from another thread lands either in the returned
    // list or in the next one. Tests also call this just to empty the list before they count.
    std::vector<Bytes> TakeSent()
    {
        std::lock_guard<std::mutex> l(mu);
        std::vector<Bytes> s;
        s.swap(sent);
        return s;
    }

    // Holds the reference that TearDown gives back. A test that releases it early must set it to
    // null, or it would be released twice.
    CVynSwitcher* root = nullptr;
    Tree tree;
    // Guards the list of sent messages, which the hook fills and the two functions above read.
    std::mutex mu;
    std::vector<Bytes> sent;
};

// ---------------------------------------------------------------------------------------------

TEST(VeltrixAudioUtil, ConversionsAtTheirEdges)
{
    using U = VeltrixAudioUtil;
    // Gains travel as hundredths of a decibel. Infinities do not overflow but stop at the ends of
    // the range, -120.41 and 24.08.
    EXPECT_EQ(U::ConvertToTyvGain(-kInf), -12041);
    EXPECT_EQ(U::ConvertToTyvGain(kInf), 2408);
    EXPECT_EQ(U::ConvertToTyvGain(0.0), 0);
    // Rounding goes to the nearest hundredth, with halves away from zero: -0.004 is -0.4
    // hundredths and becomes 0, while -0.005 is -0.5 and becomes -1.
    EXPECT_EQ(U::ConvertToTyvGain(-0.004), 0);
    EXPECT_EQ(U::ConvertToTyvGain(-0.005), -1);
    EXPECT_EQ(U::ConvertToTyvGain(6.0), 600);
    // The second argument is the floor in decibels, and a value at or below it reads as silence.
    // -10000 is exactly -100 and gives minus infinity, while -9999 is just above and gives -99.99.
    // A floor of minus infinity keeps -120.41 as a number.
    EXPECT_EQ(U::ConvertFromTyvGain(-10000, -100), -kInf);
    EXPECT_DOUBLE_EQ(U::ConvertFromTyvGain(-9999, -100), -99.99);
    EXPECT_DOUBLE_EQ(U::ConvertFromTyvGain(-12041, -kInf), -120.41);
    EXPECT_EQ(U::ConvertFromTyvGain(-6000, -60), -kInf);
    // Levels take no floor argument: theirs is fixed at -100 dB, so -10000 and everything tested
    // below it read as minus infinity.
    EXPECT_EQ(U::ConvertFromTyvLevel(-10000), -kInf);
    EXPECT_EQ(U::ConvertFromTyvLevel(-32768), -kInf);
    EXPECT_DOUBLE_EQ(U::ConvertFromTyvLevel(-9999), -99.99);
    EXPECT_DOUBLE_EQ(U::ConvertFromTyvLevel(150), 1.5);
    // Bits outside the known set are masked off on the way in: 0xFF keeps the low six bits as
    // 0x3F, and 0x1F keeps the low four as 0x0F.
    EXPECT_EQ(U::ConvertFromTyvEqualiserBandShape(0xFF), 0x3Fu);
    EXPECT_EQ(U::ConvertFromTyvEqualiserBandRange(0x1F), 0x0Fu);
    // A marker value. The refusals below must leave it untouched, which the check for 0x55 proves.
    // Refused are combinations such as 3, which has two bits set, a bit beyond the mask such as
    // 16, and 0.
    uint8_t out = 0x55;
    EXPECT_FALSE(U::ConvertToTyvEqualiserBandShape(3, out));
    EXPECT_FALSE(U::ConvertToTyvEqualiserBandRange(16, out));
    EXPECT_FALSE(U::ConvertToTyvAnalogInputLevel(3, out));
    EXPECT_FALSE(U::ConvertToTyvAnalogInputMicPowerMode(4, out));
    EXPECT_FALSE(U::ConvertToTyvAnalogInputLevel(0, out));
    EXPECT_EQ(out, 0x55);
    // 32 is the highest bit of the 0x3F mask, so it is still a single valid shape and is written
    // to the output.
    EXPECT_TRUE(U::ConvertToTyvEqualiserBandShape(32, out));
    EXPECT_EQ(out, 32);
    EXPECT_FALSE(U::PortTypeIsAnalogAudio(64));
    EXPECT_TRUE(U::PortTypeIsAnalogAudio(2048));
    // Saturation in floating point, never wrapping; NaN refused.
    int64_t raw;
    // The arguments after the value are the width in bytes and whether the field is signed. They
    // set the limits: two signed bytes stop at 32767 and -32768, four unsigned ones at 0 and
    // 4294967295. The result is 64 bits wide so that the last of these fits.
    ASSERT_TRUE(U::ToHundredths(1e9, 2, true, raw));
    EXPECT_EQ(raw, 32767);
    ASSERT_TRUE(U::ToHundredths(-1e9, 2, true, raw));
    EXPECT_EQ(raw, -32768);
    ASSERT_TRUE(U::ToHundredths(-5, 4, false, raw));
    EXPECT_EQ(raw, 0);
    ASSERT_TRUE(U::ToHundredths(1e12, 4, false, raw));
    EXPECT_EQ(raw, 4294967295LL);
    // Rounded, not cut off: 0.707 is 70.7 hundredths and becomes 71.
    ASSERT_TRUE(U::ToHundredths(0.707, 2, false, raw));
    EXPECT_EQ(raw, 71);
    ASSERT_TRUE(U::ToHundredths(0.005, 2, true, raw));
    EXPECT_EQ(raw, 1);
    EXPECT_FALSE(U::ToHundredths(std::nan(""), 2, true, raw));
}

// ---------------------------------------------------------------------------------------------

TEST_F(VeltrixRoot, InitialStateIsCompleteAndMasterBandsStopAtInCm)
{
    Connect(false);
    EXPECT_FALSE(root->IsEverythingValid()); // "InCm" still missing
    Feed(sim::BuildInitialStateComplete());
    EXPECT_TRUE(root->IsEverythingValid());

    // A new master band after "InCm" is dropped; a new source band is made.
    Bytes band = FromDump("AMBP", -1, 0);
    // Byte 8 is the index by which FromDump found band 0, so this turns the copy into a message
    // about a band the master equaliser does not have.
    band[8] = 9;
    Feed(band);
    // Counts by walking a fresh iterator. Next hands out a reference with each band, so each is
    // released before the next call.
    auto count = [](IVynSwitcherVeltrixAudioEqualizer* eq) {
        IVynSwitcherVeltrixAudioEqualizerBandIterator* it = nullptr;
        EXPECT_EQ(eq->CreateIterator(IID_IVynSwitcherVeltrixAudioEqualizerBandIterator, reinterpret_cast<LPVOID*>(&it)),
                  S_OK);
        IVynSwitcherVeltrixAudioEqualizerBand* b;
        size_t n = 0;
        while (it->Next(&b) == S_OK) {
            b->Release();
            ++n;
        }
        // A finished iterator stays finished: asking again gives S_FALSE once more.
        EXPECT_EQ(it->Next(&b), S_FALSE);
        it->Release();
        return n;
    };
    EXPECT_EQ(count(tree.masterEq), sim::kSimVeltrixMasterBands);
    // A master equaliser that announces one band more than it has is not valid.
    Bytes famp = FromDump("FAMP");
    famp[8] = sim::kSimVeltrixMasterBands + 1;
    Feed(famp);
    EXPECT_FALSE(root->IsEverythingValid());
    // The unpatched message brings the announced count back in line, and validity returns with it.
    // It follows the current state and is not fixed once "InCm" has arrived.
    Feed(FromDump("FAMP"));
    EXPECT_TRUE(root->IsEverythingValid());

    // Tree::Source returns a reference that the caller has to release, as the end of the test
    // does.
    IVynSwitcherVeltrixAudioSource* s = Tree::Source(tree.Input(kIn), kSrc);
    ASSERT_NE(s, nullptr);
    SourceParts parts;
    ASSERT_TRUE(parts.Load(s));
    Bytes sourceBand = FromDump("AEBP", kIn, 0);
    // In "AEBP" the band index is byte 24, not byte 8 as in the master's message. An index the
    // source lacks adds a band even though "InCm" has already arrived.
    sourceBand[24] = 7;
    Feed(sourceBand);
    EXPECT_EQ(count(parts.eq), sim::kSimVeltrixSourceBands + 1u);
    // The source now has more bands than its properties announce.
    EXPECT_FALSE(root->IsEverythingValid());
    s->Release();
}

TEST_F(VeltrixRoot, EveryObjectNotifiesExactlyTheFieldsThatChangedInOrder)
{
    Connect();
    IVynSwitcherVeltrixAudioInput* input = tree.Input(kIn);
    IVynSwitcherVeltrixAudioInput* analogInput = tree.Input(sim::kSimVeltrixAnalogInput);
    ASSERT_TRUE(input && analogInput);
    IVynSwitcherVeltrixAnalogAudioInput* analog = nullptr;
    ASSERT_EQ(analogInput->QueryInterface(IID_IVynSwitcherVeltrixAnalogAudioInput, reinterpret_cast<LPVOID*>(&analog)),
              S_OK);
    // The reference is given back at once, and the pointer stays in use below. That relies on the
    // object living on with its input until the test ends.
    analog->Release();
    IVynSwitcherVeltrixAudioSource* source = Tree::Source(input, kSrc);
    ASSERT_NE(source, nullptr);
    SourceParts parts;
    ASSERT_TRUE(parts.Load(source));

    // Every subscriber records into one list per object kind, so that the order across objects shows.
    Recorder r;
    ASSERT_EQ(tree.mixer->AddCallback(&r), S_OK);
    ASSERT_EQ(tree.headphone->AddCallback(&r), S_OK);
    ASSERT_EQ(tree.solo->AddCallback(&r), S_OK);
    ASSERT_EQ(tree.masterEq->AddCallback(&r), S_OK);
    ASSERT_EQ(tree.masterBand->AddCallback(&r), S_OK);
    ASSERT_EQ(tree.masterDynamics->AddCallback(&r), S_OK);
    ASSERT_EQ(tree.masterCompressor->AddCallback(&r), S_OK);
    ASSERT_EQ(tree.masterLimiter->AddCallback(&r), S_OK);
    ASSERT_EQ(input->AddCallback(&r), S_OK);
    ASSERT_EQ(analog->AddCallback(&r), S_OK);
    ASSERT_EQ(source->AddCallback(&r), S_OK);
    ASSERT_EQ(parts.eq->AddCallback(&r), S_OK);
    ASSERT_EQ(parts.band->AddCallback(&r), S_OK);
    ASSERT_EQ(parts.dynamics->AddCallback(&r), S_OK);
    ASSERT_EQ(parts.expander->AddCallback(&r), S_OK);
    ASSERT_EQ(parts.compressor->AddCallback(&r), S_OK);
    ASSERT_EQ(parts.limiter->AddCallback(&r), S_OK);

    // One table step. The message is a function so that it is built when its turn comes, and the
    // events are the exact list expected in that order. An empty list means the message must stay
    // silent.
    struct Row {
        const char* what;
        std::function<Bytes()> message;
        std::vector<std::string> events;
    };
    // Returns a builder that takes a dump message, lets f overwrite fields in place and hands the
    // result back. It captures by value because the builder runs after this call's parameters are
    // gone.
    auto patch = [](const char* code, int at8, int band, std::function<void(ByteWriter&)> f) {
        return [=] {
            Bytes a = FromDump(code, at8, band);
            ByteWriter w(a);
            f(w);
            return a;
        };
    };
    // The rows share one root, and each patch starts from the dump, not from the row before. What
    // counts as a change is therefore the difference from the state the previous rows left. In the
    // second solo row source id 42 is already known, so "fsiC" comes from the new input 3.
    const Row rows[] = {
        {"mixer properties repeated", patch("FMPP", -1, -1, [](ByteWriter&) {}), {}},
        {"crossfade", patch("FMPP", -1, -1, [](ByteWriter& w) { w.u8(8, 1); }), {"aftC"}},
        {"master out: fader, follow, equaliser gain and enable, makeup",
         patch("FAMP", -1, -1, [](ByteWriter& w) { w.u32(20, uint32_t(-600)).u8(24, 1).u32(12, 300).u8(9, 0).u32(16, 200); }),
         {"fdgC", "ffbC", "enbC", "ganC", "mugC"}},
        {"master band: supported shapes only", patch("AMBP", -1, 0, [](ByteWriter& w) { w.u8(10, 0x0F); }), {}},
        {"master band: every field",
         patch("AMBP", -1, 0,
               [](ByteWriter& w) { w.u8(9, 0).u8(11, 8).u8(13, 4).u32(16, 999).u32(20, uint32_t(-300)).u16(24, 150); }),
         {"enbC", "shpC", "fqrC", "frqC", "ganC", "qftC"}},
        {"master compressor: hold only", patch("MOCP", -1, -1, [](ByteWriter& w) { w.u32(24, 500); }), {"hldC"}},
        {"master limiter: enable and threshold",
         patch("AMLP", -1, -1, [](ByteWriter& w) { w.u8(8, 1).u32(12, uint32_t(-300)); }), {"enbC", "thrC"}},
        {"headphone: every field, the unread pair too",
         patch("FMHP", -1, -1,
               [](ByteWriter& w) {
                   // Eight writes give six events, since the pair the row calls unread raises
                   // none. Master out's enabled flag of 0 is read back after the table as a mute
                   // of true.
                   w.u32(8, 100).u32(12, 200).u8(16, 0).u32(20, 300).u8(24, 0).u32(28, 7).u8(32, 1).u32(36, 400);
               }),
         {"hogC", "homC", "hmoC", "hotC", "htoC", "hosC"}},
        {"solo: source id only", patch("FAMS", -1, -1, [](ByteWriter& w) { w.u64(24, 42); }), {"fsiC"}},
        {"solo: on and input", patch("FAMS", -1, -1, [](ByteWriter& w) { w.u64(24, 42).u8(8, 1).u16(16, 3); }),
         {"fasC", "fsiC"}},
        {"input: configuration and port", patch("FAIP", kIn, -1, [](ByteWriter& w) { w.u8(18, 1).u16(14, 2); }),
         {"eptC", "cfgC"}},
        {"analog input: level", patch("FAIP", sim::kSimVeltrixAnalogInput, -1, [](ByteWriter& w) { w.u8(20, 2); }),
         {"aalC"}},
        {"analog input: power mode", patch("FIEP", sim::kSimVeltrixAnalogInput, -1, [](ByteWriter& w) { w.u8(11, 2); }),
         {"aamC"}},
        {"source properties repeated", patch("FASP", kIn, -1, [](ByteWriter&) {}), {}},
        {"source: type, stereo flag and supported mix options are silent",
         patch("FASP", kIn, -1, [](ByteWriter& w) { w.u8(24, 0).u8(32, 1).u8(56, 3); }), {}},
        {"source: every watched field and its children's",
         patch("FASP", kIn, -1,
               [](ByteWriter& w) {
                   // Eleven writes give ten events, as the type at 24 changes silently. The
                   // source's own events come first, then those of its equaliser and dynamics.
                   // Signed fields are hundredths in two's complement: -50 is read back below as a
                   // pan of -0.5, and -1000 as a fader gain of -10 dB.
                   w.u8(24, 1).u8(25, 9).u8(26, 2).u32(28, 100).u16(34, 20).u16(48, uint16_t(-50)).u32(52, uint32_t(-1000));
                   w.u8(57, 4).u8(37, 0).u32(40, 250).u32(44, 100);
               }),
         {"mdfC", "dlfC", "ingC", "ssiC", "panC", "fdgC", "mxoC", "enbC", "ganC", "mugC"}},
        {"source band: shape", patch("AEBP", kIn, 0, [](ByteWriter& w) { w.u8(27, 16); }), {"shpC"}},
        {"source expander: gate and range", patch("AIXP", kIn, -1, [](ByteWriter& w) { w.u8(25, 1).u16(32, 900); }),
         {"gtmC", "rngC"}},
        {"source compressor: ratio", patch("AICP", kIn, -1, [](ByteWriter& w) { w.u16(32, 400); }), {"rtoC"}},
        {"source limiter: release", patch("AILP", kIn, -1, [](ByteWriter& w) { w.u32(40, 100); }), {"rlsC"}},
        {"tally: mixed in repeated", [] { return sim::BuildVeltrixTally({{kIn, kSrc, true}}); }, {}},
        {"tally: mixed in off", [] {
             // The tally is built with the source mixed in, then the flag byte of its single entry
             // is cleared. The row before repeated the known state and stayed silent, so the event
             // here comes from this byte alone.
             Bytes t = sim::BuildVeltrixTally({{kIn, kSrc, true}});
             t[26] = 0;
             return t;
         },
         {"imiC"}},
    };
    // Take empties the recorder, so each comparison covers one message. Moving or removing a row
    // can change which fields count as changed in later rows for the same object.
    for (const Row& row : rows) {
        Feed(row.message());
        EXPECT_EQ(r.Take(), row.events) << row.what;
    }

    // The getters below must return what the last row for each object left behind, which shows
    // that the values were stored as well as announced.
    bool b = true;
    EXPECT_EQ(tree.headphone->GetInputMasterOutMute(&b), S_OK); // master out "enabled" 0
    EXPECT_TRUE(b);
    int64_t soloInput = 0, soloSource = 0;
    EXPECT_EQ(tree.solo->GetSoloInput(&soloInput, &soloSource), S_OK);
    EXPECT_EQ(soloInput, 3);
    EXPECT_EQ(soloSource, 42);
    double d = 0;
    EXPECT_EQ(source->GetPan(&d), S_OK);
    EXPECT_DOUBLE_EQ(d, -0.5);
    EXPECT_EQ(source->GetFaderGain(&d), S_OK);
    EXPECT_DOUBLE_EQ(d, -10.0);
    uint32_t u = 0;
    EXPECT_EQ(input->GetCurrentExternalPortType(&u), S_OK);
    EXPECT_EQ(u, 2u);

    // A second headphone capabilities message changes nothing.
    Feed(sim::BuildCatalogueAtom("_FMH", {{"bits", 0}}));
    EXPECT_EQ(tree.headphone->DoesSupportMute(&b), S_OK);
    EXPECT_TRUE(b);

    // Adding the same callback twice delivers twice; removing it once leaves one.
    Feed(FromDump("FASP", kIn));
    // Going back to the dump's values raises events of its own, which are thrown away so that the
    // next check sees the delay change alone.
    r.Take();
    ASSERT_EQ(source->AddCallback(&r), S_OK);
    Feed(patch("FASP", kIn, -1, [](ByteWriter& w) { w.u8(26, 5); })());
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"dlfC", "dlfC"}));
    // Takes away one of the two registrations. The source's remaining one is removed with the
    // others below, and that call must still succeed.
    ASSERT_EQ(source->RemoveCallback(&r), S_OK);

    // The recorder lives on the stack and is destroyed before TearDown releases the root, so no
    // object may still hold it when the test ends.
    EXPECT_EQ(tree.mixer->RemoveCallback(&r), S_OK);
    EXPECT_EQ(tree.headphone->RemoveCallback(&r), S_OK);
    EXPECT_EQ(tree.solo->RemoveCallback(&r), S_OK);
    EXPECT_EQ(tree.masterEq->RemoveCallback(&r), S_OK);
    EXPECT_EQ(tree.masterBand->RemoveCallback(&r), S_OK);
    EXPECT_EQ(tree.masterDynamics->RemoveCallback(&r), S_OK);
    EXPECT_EQ(tree.masterCompressor->RemoveCallback(&r), S_OK);
    EXPECT_EQ(tree.masterLimiter->RemoveCallback(&r), S_OK);
    EXPECT_EQ(input->RemoveCallback(&r), S_OK);
    EXPECT_EQ(analog->RemoveCallback(&r), S_OK);
    EXPECT_EQ(source->RemoveCallback(&r), S_OK);
    EXPECT_EQ(parts.eq->RemoveCallback(&r), S_OK);
    EXPECT_EQ(parts.band->RemoveCallback(&r), S_OK);
    EXPECT_EQ(parts.dynamics->RemoveCallback(&r), S_OK);
    EXPECT_EQ(parts.expander->RemoveCallback(&r), S_OK);
    EXPECT_EQ(parts.compressor->RemoveCallback(&r), S_OK);
    EXPECT_EQ(parts.limiter->RemoveCallback(&r), S_OK);
    // The limiter's registration went with the call before, so a further removal finds nothing and
    // is refused.
    EXPECT_EQ(parts.limiter->RemoveCallback(&r), E_INVALIDARG);
    source->Release();
    // One is the recorder's own count. Anything higher would mean that an object kept a reference
    // after its callback was removed.
    EXPECT_EQ(r.refs.load(), 1);
}

TEST_F(VeltrixRoot, SourcesComeAndGoAndARetiredSourceSendsNothing)
{
    Connect();
    IVynSwitcherVeltrixAudioInput* input = tree.Input(kIn);
    ASSERT_NE(input, nullptr);
    // Uses high and low bits of the 64-bit id. Cut down to 32 bits it would become 1, so the
    // lookups below work only if the full width is kept everywhere.
    const int64_t newId = int64_t(0x7FFF000000000001LL);
    auto count = [&] {
        IVynSwitcherVeltrixAudioSourceIterator* it = nullptr;
        EXPECT_EQ(input->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
        IVynSwitcherVeltrixAudioSource* s;
        size_t n = 0;
        while (it->Next(&s) == S_OK) {
            s->Release();
            ++n;
        }
        it->Release();
        return n;
    };
    EXPECT_EQ(count(), 1u);
    // A properties message with a new id makes a source.
    for (Bytes& a : sim::BuildVeltrixSourceState({kIn, newId, false, true, 0}))
        Feed(a);
    EXPECT_EQ(count(), 2u);
    IVynSwitcherVeltrixAudioSource* held = Tree::Source(input, newId);
    ASSERT_NE(held, nullptr);
    SourceParts parts;
    ASSERT_TRUE(parts.Load(held));
    // Taken while the new source is still listed and kept across its removal, to show below that
    // an iterator holds on to the list it started with.
    IVynSwitcherVeltrixAudioSourceIterator* before = nullptr;
    ASSERT_EQ(input->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, reinterpret_cast<LPVOID*>(&before)), S_OK);
    Recorder r;
    ASSERT_EQ(held->AddCallback(&r), S_OK);

    // An unknown id retires nothing.
    Feed(sim::BuildCatalogueAtom("FASD", {{"id", kIn}, {"source", 99}}));
    EXPECT_EQ(count(), 2u);
    Feed(sim::BuildCatalogueAtom("FASD", {{"id", kIn}, {"source", uint64_t(newId)}}));
    // The same removal twice. The second finds no source with this id and must stay silent, hence
    // a single "isaC" below.
    Feed(sim::BuildCatalogueAtom("FASD", {{"id", kIn}, {"source", uint64_t(newId)}}));
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"isaC"}));
    EXPECT_EQ(count(), 1u);
    IVynSwitcherVeltrixAudioSource* fromBefore = nullptr;
    // The older iterator still finds the retired source and returns the very object held here,
    // though a new iterator no longer lists it.
    ASSERT_EQ(before->GetById(newId, &fromBefore), S_OK);
    EXPECT_EQ(fromBefore, held);
    fromBefore->Release();
    before->Release();

    bool active = true;
    EXPECT_EQ(held->IsActive(&active), S_OK);
    EXPECT_FALSE(active);
    uint16_t frames;
    EXPECT_EQ(held->GetMaxDelayFrames(&frames), S_OK); // getters keep answering
    EXPECT_EQ(frames, 8);
    TakeSent();
    // Covers the source and its equaliser, band, dynamics, expander, compressor and limiter. The
    // children have to refuse as well once their source is retired, so a new setter on any of them
    // belongs in this list.
    const std::vector<std::function<HRESULT()>> setters = {
        [&] { return held->SetDelayFrames(1); },
        [&] { return held->SetInputGain(1); },
        [&] { return held->SetStereoSimulationIntensity(1); },
        [&] { return held->SetPan(0.5); },
        [&] { return held->SetFaderGain(-3); },
        [&] { return held->SetMixOption(1); },
        [&] { return held->ResetOutputPeakLevels(); },
        [&] { return parts.eq->SetEnabled(true); },
        [&] { return parts.eq->SetGain(1); },
        [&] { return parts.eq->Reset(); },
        [&] { return parts.band->SetEnabled(true); },
        [&] { return parts.band->SetShape(2); },
        [&] { return parts.band->SetFrequencyRange(2); },
        [&] { return parts.band->SetFrequency(100); },
        [&] { return parts.band->SetGain(1); },
        [&] { return parts.band->SetQFactor(1); },
        [&] { return parts.band->Reset(); },
        [&] { return parts.dynamics->SetMakeupGain(1); },
        [&] { return parts.dynamics->Reset(); },
        [&] { return parts.dynamics->ResetInputPeakLevels(); },
        [&] { return parts.dynamics->ResetOutputPeakLevels(); },
        [&] { return parts.expander->SetGateMode(true); },
        [&] { return parts.expander->SetRange(1); },
        [&] { return parts.expander->Reset(); },
        [&] { return parts.compressor->SetRatio(2); },
        [&] { return parts.compressor->Reset(); },
        [&] { return parts.limiter->SetRelease(2); },
        [&] { return parts.limiter->Reset(); },
    };
    for (size_t i = 0; i < setters.size(); ++i)
        EXPECT_EQ(setters[i](), E_FAIL) << i;
    // The error code alone would not show that the refusal came before the send, so the outgoing
    // list must be empty too.
    EXPECT_EQ(SentCount(), 0u);

    // Messages for it find no receiver any more; the same id reported again is a new object.
    Feed(sim::BuildVeltrixSourceLevels(kIn, newId, -600, -650));
    // The levels are addressed to an id that is no longer listed, and the retired source must not
    // pick them up although its callback is still registered.
    EXPECT_TRUE(r.Take().empty());
    for (Bytes& a : sim::BuildVeltrixSourceState({kIn, newId, false, true, 0}))
        Feed(a);
    IVynSwitcherVeltrixAudioSource* again = Tree::Source(input, newId);
    ASSERT_NE(again, nullptr);
    // The old object is still referenced here, so its address cannot have been reused and
    // comparing the pointers is a real test of identity.
    EXPECT_NE(again, held);
    EXPECT_EQ(again->IsActive(&active), S_OK);
    EXPECT_TRUE(active);
    EXPECT_EQ(again->SetFaderGain(-3), S_OK);
    // The new object sends exactly one message for the same id with which the retired one sent
    // none.
    EXPECT_EQ(SentCount(), 1u);
    again->Release();
    EXPECT_EQ(held->RemoveCallback(&r), S_OK);
    held->Release();
}

TEST_F(VeltrixRoot, MetersArriveInDecibelsWithChannelsBySourceType)
{
    Connect();
    Recorder mixer, master, masterCompressor, source, dynamics, expander;
    ASSERT_EQ(tree.mixer->AddCallback(&mixer), S_OK);
    ASSERT_EQ(tree.masterDynamics->AddCallback(&master), S_OK);
    ASSERT_EQ(tree.masterCompressor->AddCallback(&masterCompressor), S_OK);
    // All levels start at -600 and the gain reductions at -650, in hundredths of a decibel. The
    // line below then moves four fields to or past the -100 dB floor.
    Bytes fdlv = sim::BuildVeltrixMasterLevels(-600, -650);
    ByteWriter(fdlv).u16(28, uint16_t(-10000)).u16(32, uint16_t(-9999)).u16(8, uint16_t(-20000)).u16(16, uint16_t(-10000));
    Feed(fdlv);
    // The recorder writes kind, channel count, levels and, after the bar, peaks. The level of
    // -10000 is at the floor and prints as -inf, while the peak of -9999 is just above it and
    // prints as -99.99.
    EXPECT_EQ(mixer.Take(), (std::vector<std::string>{"M:2:-inf,-6.00|-99.99,-6.00"}));
    EXPECT_EQ(master.Take(), (std::vector<std::string>{"I:2:-inf,-6.00|-6.00,-6.00", "O:2:-6.00,-6.00|-6.00,-6.00"}));
    // Gain reductions have no silence floor.
    EXPECT_EQ(masterCompressor.Take(), (std::vector<std::string>{"G:1:-100.00"}));

    // (source, type byte, has stereo simulation, intensity, dynamics channels; 0: no dynamics meters)
    struct Row {
        uint8_t type, simulated;
        uint16_t intensity;
        int channels;
    };
    // A source of type 0 meters one channel until stereo simulation is both present and above
    // zero: intensity 0 gives one, 50 gives two. Type 2 is not a known type, so its dynamics
    // report nothing.
    const Row rows[] = {{1, 0, 0, 2}, {0, 0, 0, 1}, {0, 1, 0, 1}, {0, 1, 50, 2}, {2, 0, 0, 0}};
    IVynSwitcherVeltrixAudioSource* s = Tree::Source(tree.Input(kIn), kSrc);
    ASSERT_NE(s, nullptr);
    SourceParts parts;
    ASSERT_TRUE(parts.Load(s));
    ASSERT_EQ(s->AddCallback(&source), S_OK);
    ASSERT_EQ(parts.dynamics->AddCallback(&dynamics), S_OK);
    ASSERT_EQ(parts.expander->AddCallback(&expander), S_OK);
    for (const Row& row : rows) {
        Bytes fasp = FromDump("FASP", kIn);
        ByteWriter(fasp).u8(24, row.type).u8(32, row.simulated).u16(34, row.intensity);
        Feed(fasp);
        // Drops the events of the changed properties, leaving only the meters for the check below.
        source.Take();
        Feed(sim::BuildVeltrixSourceLevels(kIn, kSrc, -600, -650));
        // The source's own output meter has two channels in every row, whatever its type. Only the
        // dynamics meters follow the type.
        EXPECT_EQ(source.Take(), (std::vector<std::string>{"O:2:-6.00,-6.00|-6.00,-6.00"})) << int(row.type);
        // Both stay empty for the row with 0 channels, so the comparisons below then demand that
        // no dynamics or gain reduction event arrives.
        std::vector<std::string> dyn, gr;
        if (row.channels == 2)
            dyn = {"I:2:-6.00,-6.00|-6.00,-6.00", "O:2:-6.00,-6.00|-6.00,-6.00"};
        else if (row.channels == 1)
            dyn = {"I:1:-6.00|-6.00", "O:1:-6.00|-6.00"};
        if (row.channels)
            gr = {"G:1:-6.50"};
        EXPECT_EQ(dynamics.Take(), dyn) << int(row.type) << " " << row.intensity;
        EXPECT_EQ(expander.Take(), gr);
    }
    uint32_t type;
    // The last row left type 2 in place, and the getter refuses it instead of passing the raw
    // value on.
    EXPECT_EQ(s->GetSourceType(&type), E_FAIL);
    EXPECT_EQ(s->RemoveCallback(&source), S_OK);
    EXPECT_EQ(parts.dynamics->RemoveCallback(&dynamics), S_OK);
    EXPECT_EQ(parts.expander->RemoveCallback(&expander), S_OK);
    EXPECT_EQ(tree.mixer->RemoveCallback(&mixer), S_OK);
    EXPECT_EQ(tree.masterDynamics->RemoveCallback(&master), S_OK);
    EXPECT_EQ(tree.masterCompressor->RemoveCallback(&masterCompressor), S_OK);
    s->Release();
}

TEST_F(VeltrixRoot, TalliesAndRangesWhoseSizesDisagreeWithTheirCountsAreDroppedWhole)
{
    // Ranges first: a table longer than its count says is not taken, the next good one is.
    Bytes fec = FromDump("_FEC");
    Bytes longer = fec;
    longer.resize(fec.size() + 12, 0);
    // The size field is raised to match the longer buffer, so the message agrees with itself on
    // length and only its entry count is at odds.
    ByteWriter(longer).u16(0, uint16_t(longer.size()));
    Bytes shorter = fec;
    ByteWriter(shorter).u16(8, 3); // 3 entries in a message of 4
    // The dump is fed by hand here because both bad tables must arrive just before the good one.
    // The valid bit is still clear at that point, so it would show if either had been taken.
    for (const Bytes& a : sim::BuildInitialState(VeltrixTopology())) {
        if (sim::AtomCode(a) == sim::FourCC("_FEC")) {
            Feed(longer);
            Feed(shorter);
            EXPECT_FALSE(root->GetValidBitsForTesting() & CVynSwitcher::kValidVeltrixBandRanges);
        }
        Feed(a);
    }
    ASSERT_TRUE(tree.Load(root));
    uint32_t lo = 0, hi = 0;
    EXPECT_EQ(tree.masterBand->GetFrequencyRangeMinMax(8, &lo, &hi), S_OK);
    EXPECT_EQ(lo, 2000u);
    EXPECT_EQ(hi, 20000u);
    // The argument must be a single range. 3 has two bits set and is refused, and a null output is
    // refused even for the valid range 1.
    EXPECT_EQ(tree.masterBand->GetFrequencyRangeMinMax(3, &lo, &hi), E_INVALIDARG);
    EXPECT_EQ(tree.masterBand->GetFrequencyRangeMinMax(1, &lo, nullptr), E_POINTER);

    IVynSwitcherVeltrixAudioSource* s = Tree::Source(tree.Input(kIn), kSrc);
    ASSERT_NE(s, nullptr);
    SourceParts parts;
    ASSERT_TRUE(parts.Load(s));
    EXPECT_EQ(parts.band->GetFrequencyRangeMinMax(2, &lo, &hi), S_OK); // the source's own copy
    EXPECT_EQ(lo, 100u);
    Recorder r;
    ASSERT_EQ(s->AddCallback(&r), S_OK);
    Bytes off = sim::BuildVeltrixTally({{kIn, kSrc, true}});
    off[26] = 0;
    Bytes padded = off;
    // Four bytes more than the one entry needs, with the size field raised to match. The entry
    // itself is intact and would raise "imiC" if it were read before the sizes were compared.
    padded.resize(off.size() + 4, 0);
    ByteWriter(padded).u16(0, uint16_t(padded.size()));
    Feed(padded);
    EXPECT_TRUE(r.Take().empty());
    // The same entry without the padding does raise the event, so the padding alone was the reason
    // for the silence above.
    Feed(off);
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"imiC"}));
    EXPECT_EQ(s->RemoveCallback(&r), S_OK);
    s->Release();
}

TEST_F(VeltrixRoot, SettersRefuseWhatTheWireCannotCarryAndSendNothing)
{
    Connect();
    IVynSwitcherVeltrixAudioInput* input = tree.Input(kIn);
    IVynSwitcherVeltrixAudioSource* s = Tree::Source(input, kSrc);
    ASSERT_NE(s, nullptr);
    SourceParts parts;
    ASSERT_TRUE(parts.Load(s));
    const double nan = std::nan("");
    struct Row {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    // The refused values are NaN, which has no integer form, and numbers that are not one valid
    // choice, such as 3 with its two bits set. Unlike infinities, NaN is not brought into range.
    const Row rows[] = {
        {"fader NaN", [&] { return tree.mixer->SetMasterOutFaderGain(nan); }, E_INVALIDARG},
        {"pan NaN", [&] { return s->SetPan(nan); }, E_INVALIDARG},
        {"mix option 3", [&] { return s->SetMixOption(3); }, E_INVALIDARG},
        {"configuration 3", [&] { return input->SetConfiguration(3); }, E_INVALIDARG},
        {"shape 3", [&] { return parts.band->SetShape(3); }, E_INVALIDARG},
        {"range 16", [&] { return tree.masterBand->SetFrequencyRange(16); }, E_INVALIDARG},
        {"Q NaN", [&] { return parts.band->SetQFactor(nan); }, E_INVALIDARG},
        {"threshold NaN", [&] { return parts.compressor->SetThreshold(nan); }, E_INVALIDARG},
        {"attack NaN", [&] { return tree.masterLimiter->SetAttack(nan); }, E_INVALIDARG},
        {"makeup NaN", [&] { return tree.masterDynamics->SetMakeupGain(nan); }, E_INVALIDARG},
        {"headphone NaN", [&] { return tree.headphone->SetGain(nan); }, E_INVALIDARG},
    };
    TakeSent();
    for (const Row& row : rows)
        EXPECT_EQ(row.call(), row.expected) << row.what;
    EXPECT_EQ(SentCount(), 0u);
    // Starts out non-null, so the null check below proves that a refused request clears the
    // output.
    LPVOID p = reinterpret_cast<LPVOID>(1);
    EXPECT_EQ(tree.masterDynamics->GetProcessor(IID_IVynSwitcherVeltrixAudioExpander, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(s->GetEffect(IID_IVynSwitcherVeltrixAudioSource, &p), E_NOINTERFACE);
    EXPECT_EQ(tree.mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, &p), E_NOINTERFACE);
    s->Release();
}

TEST_F(VeltrixRoot, HeadphoneFeaturesBeforeAndAfterItsCapabilities)
{
    // Without "_FMH" talkback and sidetone are assumed, solo and mute are not.
    for (const Bytes& a : sim::BuildInitialState(VeltrixTopology()))
        if (sim::AtomCode(a) != sim::FourCC("_FMH"))
            Feed(a);
    IVynSwitcherVeltrixAudioMixer* mixer = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, reinterpret_cast<LPVOID*>(&mixer)), S_OK);
    // Released straight away and still used below, which relies on the root keeping the mixer
    // alive.
    mixer->Release();
    IVynSwitcherVeltrixAudioHeadphoneOutputIterator_v8_5_3* it = nullptr;
    ASSERT_EQ(mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioHeadphoneOutputIterator_v8_5_3,
                                    reinterpret_cast<LPVOID*>(&it)),
              S_OK);
    IVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3* old = nullptr;
    ASSERT_EQ(it->Next(&old), S_OK);
    it->Release();
    IVynSwitcherVeltrixAudioHeadphoneOutput* h = nullptr;
    // The output is reached through the older iterator and then asked for its current interface,
    // so the old view has to lead to the new one on the same output.
    ASSERT_EQ(old->QueryInterface(IID_IVynSwitcherVeltrixAudioHeadphoneOutput, reinterpret_cast<LPVOID*>(&h)), S_OK);
    old->Release();
    bool b;
    EXPECT_EQ(h->DoesSupportTalkback(&b), S_OK);
    EXPECT_TRUE(b);
    EXPECT_EQ(h->DoesSupportSidetone(&b), S_OK);
    EXPECT_TRUE(b);
    EXPECT_EQ(h->DoesSupportSolo(&b), S_OK);
    EXPECT_FALSE(b);
    EXPECT_EQ(h->DoesSupportMute(&b), S_OK);
    EXPECT_FALSE(b);
    TakeSent();
    // Mute is not assumed before the capabilities arrive, so these setters refuse, and the count
    // below shows that nothing went out.
    EXPECT_EQ(h->SetInputMasterOutMute(true), E_NOTIMPL);
    EXPECT_EQ(h->SetInputTalkbackMute(true), E_NOTIMPL);
    EXPECT_EQ(SentCount(), 0u);
    LPVOID solo = nullptr;
    EXPECT_EQ(h->QueryInterface(IID_IVynSwitcherVeltrixAudioSolo, &solo), E_NOINTERFACE);
    // Without the solo object the mixer is still valid: the headphone output asks for none.
    EXPECT_TRUE(root->IsEverythingValid());
    Feed(sim::BuildCatalogueAtom("_FMH", {{"bits", 1}}));
    // The null pointer is noticed before the missing feature: null gives E_POINTER, and a valid
    // pointer in the call below gives E_NOTIMPL.
    EXPECT_EQ(h->GetInputSidetoneGain(nullptr), E_POINTER);
    double g;
    // With the capabilities known, the assumption no longer counts. The value 1 offers solo but
    // neither sidetone nor talkback, so calls that were supported a moment ago now refuse.
    EXPECT_EQ(h->GetInputSidetoneGain(&g), E_NOTIMPL);
    EXPECT_EQ(h->SetInputTalkbackGain(1), E_NOTIMPL);
    EXPECT_EQ(h->QueryInterface(IID_IVynSwitcherVeltrixAudioSolo, &solo), S_OK);
    // The pointer came back untyped. Any COM interface begins with the IUnknown methods, so it can
    // be released through that.
    static_cast<IUnknown*>(solo)->Release();
    EXPECT_FALSE(root->IsEverythingValid()); // the new solo object has no state yet
    h->Release();
}

TEST_F(VeltrixRoot, AnalogInputChoosesItsLevelMessageAndServesTheOlderViews)
{
    // Before any "FIEP" the level goes in "CFIP"; with power modes 3 in "CFEP".
    for (const Bytes& a : sim::BuildInitialState(VeltrixTopology()))
        if (sim::AtomCode(a) != sim::FourCC("FIEP"))
            Feed(a);
    ASSERT_TRUE(tree.Load(root));
    IVynSwitcherVeltrixAudioInput* in = tree.Input(sim::kSimVeltrixAnalogInput);
    ASSERT_NE(in, nullptr);
    IVynSwitcherVeltrixAnalogAudioInput* analog = nullptr;
    ASSERT_EQ(in->QueryInterface(IID_IVynSwitcherVeltrixAnalogAudioInput, reinterpret_cast<LPVOID*>(&analog)), S_OK);
    uint32_t u;
    EXPECT_EQ(analog->GetSupportedMicPowerModes(&u), S_OK);
    // The value assumed while no "FIEP" has been received. It decides which message the next call
    // to SetInputLevel uses.
    EXPECT_EQ(u, 2u);
    TakeSent();
    EXPECT_EQ(analog->SetInputLevel(2), S_OK);
    Feed(FromDump("FIEP", sim::kSimVeltrixAnalogInput));
    EXPECT_EQ(analog->SetInputLevel(1), S_OK);
    IVynSwitcherVeltrixAnalogAudioInput_v8_5_3* v853 = nullptr;
    ASSERT_EQ(in->QueryInterface(IID_IVynSwitcherVeltrixAnalogAudioInput_v8_5_3, reinterpret_cast<LPVOID*>(&v853)), S_OK);
    // The older view keeps to "CFIP" even after "FIEP" has arrived, while the current one has
    // moved to "CFEP". The order of the three calls is what the indexes below rely on.
    EXPECT_EQ(v853->SetInputLevel(4), S_OK);
    auto s = TakeSent();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(sim::CodeText(sim::AtomCode(s[0])), "CFIP");
    EXPECT_EQ(sim::CodeText(sim::AtomCode(s[1])), "CFEP");
    EXPECT_EQ(sim::CodeText(sim::AtomCode(s[2])), "CFIP");
    EXPECT_EQ(s[2][8], 2);
    // Byte 13 carries the level 4 that the older view was asked to set.
    EXPECT_EQ(s[2][13], 4);

    // The RCA-to-XLR view: level 2 is on; the level event reaches it as "rtxC".
    IVynSwitcherVeltrixAudioInputXLR_v8_1* xlr = nullptr;
    ASSERT_EQ(in->QueryInterface(IID_IVynSwitcherVeltrixAudioInputXLR_v8_1, reinterpret_cast<LPVOID*>(&xlr)), S_OK);
    bool b = true;
    EXPECT_EQ(xlr->GetRCAToXLREnabled(&b), S_OK);
    EXPECT_FALSE(b); // level 4
    Recorder r;
    ASSERT_EQ(xlr->AddCallback(&r), S_OK);
    // This view refuses a callback it already has, unlike the current source interface, where a
    // second registration means a second delivery.
    EXPECT_EQ(xlr->AddCallback(&r), E_INVALIDARG);
    Bytes faip = FromDump("FAIP", sim::kSimVeltrixAnalogInput);
    faip[20] = 2;
    Feed(faip);
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"rtxC"}));
    EXPECT_EQ(xlr->GetRCAToXLREnabled(&b), S_OK);
    EXPECT_TRUE(b);
    faip[19] = 1; // only the microphone level left
    Feed(faip);
    // Turning the view off would need a level other than the microphone one, and byte 19 no longer
    // offers any, so the setter fails.
    EXPECT_EQ(xlr->SetRCAToXLREnabled(false), E_FAIL);
    EXPECT_EQ(xlr->RemoveCallback(&r), S_OK);
    EXPECT_EQ(xlr->RemoveCallback(&r), E_INVALIDARG);
    EXPECT_EQ(r.refs.load(), 1);
    xlr->Release();
    v853->Release();
    analog->Release();

    // An embedded input has no analog part.
    LPVOID none = nullptr;
    EXPECT_EQ(tree.Input(kIn)->QueryInterface(IID_IVynSwitcherVeltrixAnalogAudioInput, &none), E_NOINTERFACE);
    Bytes bad = FromDump("FAIP", kIn);
    // Byte 10 is the input's type. 5 is not a known one, so GetType gives an error instead of the
    // raw number.
    bad[10] = 5;
    Feed(bad);
    EXPECT_EQ(tree.Input(kIn)->GetType(&u), E_FAIL);
}

TEST_F(VeltrixRoot, ASourceHeldAfterTheRootIsGoneAnswersWithoutTheRoot)
{
    Connect();
    IVynSwitcherVeltrixAudioSource* s = Tree::Source(tree.Input(kIn), kSrc);
    ASSERT_NE(s, nullptr);
    SourceParts parts;
    ASSERT_TRUE(parts.Load(s));
    root->Release();
    // Tells TearDown that the reference has already been given back.
    root = nullptr;
    // The count has to reach zero while the source is still held, so a client's reference to a
    // source must not keep the root alive.
    ASSERT_TRUE(WaitFor([] { return CVynSwitcher::LiveRootsForTesting() == 0; }));
    bool active = true;
    EXPECT_EQ(s->IsActive(&active), S_OK);
    EXPECT_FALSE(active);
    EXPECT_EQ(s->SetFaderGain(-6), E_FAIL);
    EXPECT_EQ(parts.band->SetGain(-6), E_FAIL);
    EXPECT_EQ(parts.limiter->SetThreshold(-6), E_FAIL);
    uint32_t lo, hi;
    // The ranges come from the source's own copy and the makeup gain from its stored state, so
    // both can still be read. Setters need the root to send through and fail.
    EXPECT_EQ(parts.band->GetFrequencyRangeMinMax(1, &lo, &hi), S_OK);
    double d;
    EXPECT_EQ(parts.dynamics->GetMakeupGain(&d), S_OK);
    // Zero means this was the last reference: neither the calls above nor the parts still in scope
    // hold one to the source.
    EXPECT_EQ(s->Release(), 0u);
}

TEST_F(VeltrixRoot, SourcesComeAndGoWhileClientsIterateAndSet)
{
    Connect();
    IVynSwitcherVeltrixAudioInput* input = tree.Input(kIn);
    // Shared between the two threads, so it has to be atomic for the client loop to see it change.
    std::atomic<bool> stop{false};
    // The client ignores the results on purpose. A source can be retired between Next and a
    // setter, so a refusal is as valid as success. What matters is that the calls and the parser
    // can overlap without a crash or a hang.
    std::thread client([&] {
        while (!stop) {
            IVynSwitcherVeltrixAudioSourceIterator* it = nullptr;
            if (input->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, reinterpret_cast<LPVOID*>(&it)) != S_OK)
                continue;
            IVynSwitcherVeltrixAudioSource* s;
            while (it->Next(&s) == S_OK) {
                double d;
                s->GetFaderGain(&d);
                s->SetPan(0.25);
                SourceParts parts;
                if (parts.Load(s)) {
                    parts.band->SetGain(1);
                    parts.compressor->GetRatio(&d);
                }
                s->Release();
            }
            it->Release();
        }
    });
    const int64_t id = 77;
    // Each round creates the source, sends it levels and a tally, and retires it again. The
    // intensity alternates between 0 and 50, so successive rounds switch between one and two
    // dynamics channels while the client reads.
    for (int i = 0; i < 200; ++i) {
        for (Bytes& a : sim::BuildVeltrixSourceState({kIn, id, false, true, uint16_t(i % 2 ? 50 : 0)}))
            Feed(a);
        Feed(sim::BuildVeltrixSourceLevels(kIn, id, -600, -650));
        Feed(sim::BuildVeltrixTally({{kIn, id, false}}));
        Feed(sim::BuildCatalogueAtom("FASD", {{"id", kIn}, {"source", uint64_t(id)}}));
    }
    // The thread uses the input and the fixture's list of sent messages, so it has to be joined
    // before the check below and before TearDown.
    stop = true;
    client.join();
    // Every round ended with a removal, so nothing with this id may be left once the last round is
    // done.
    IVynSwitcherVeltrixAudioSource* gone = Tree::Source(input, id);
    EXPECT_EQ(gone, nullptr);
}

} // namespace
