// The macro pool and macro control of a root connected to the simulated switcher on loopback:
// the bytes of every outgoing macro message, the events of the switcher's reports, the run and
// record status, and macros moved both ways through the transfer engine.
#include "CVynSwitcher.h"
#include "CVynSwitcherMacro.h"
#include "CVynSwitcherMacroPool.h"
#include "InitialState.h"
#include "MacroAnswers.h"
#include "MacroTestSupport.h"
#include "SimSwitcher.h"
#include "TransferAnswers.h"
#include "TransferQueue.h"
#include "VynCommon.h"
#include "VynMacroFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace macrotest;

namespace {

// The tests drive the pool and control interfaces of a real root, while a simulated switcher in
// the same process records what arrives and sends back reports. A call goes out as a message, the
// switcher's answer comes back as a report, and that report updates the cached state and raises a
// four-letter event in poolEvents or controlEvents. Tests therefore wait for an event, or call
// Barrier where none is expected, before they read state back. The tables of send, refusal and
// run-status cases are each walked within a single connection, so earlier rows leave their state
// to later ones. The transfer tests also check reference counts, because a transfer that is never
// let go would keep the root alive.
constexpr uint32_t kMacros = 10;

// Two lower-case digits per byte with no separators, so expected strings must be lower-case too.
// The buffer holds the two digits and the terminator.
std::string Hex(const sim::Bytes& b)
{
    std::string s;
    char t[3];
    for (uint8_t v : b) {
        std::snprintf(t, sizeof t, "%02x", v);
        s += t;
    }
    return s;
}

// Owns one CFString for as long as the object lives. Written as a temporary, as in SetName(2,
// Str("abc").ref), it lives to the end of the full expression, so the string is valid throughout
// the call and released after it. Keeping ref beyond that statement would leave a dangling
// reference.
struct Str {
    explicit Str(const char* utf8) : ref(CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8)) {}
    ~Str() { CFRelease(ref); }
    CFStringRef ref;
};

// Converts without releasing: a caller that got the string from GetName or GetDescription still
// has to release it.
std::string ToStd(CFStringRef s)
{
    std::string out;
    VynstringToStdString(s, out);
    return out;
}

// Each test gets its own switcher, root and connection. The interface pointers are raw references
// that TearDown gives back; a test that releases one itself must set it to null, or it would be
// released twice.
class MacroSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        VynInstallTransferFeatures();
        VynInstallMacroFeatures();
        // The limit is static and so outlives a single test. Setting it here gives each test the
        // same ten seconds, whatever ran before.
        TransferQueue::SetInactivityLimitMs(10000);
        sim::Topology t = sim::Topology::T0(4);
        t.macros = kMacros;
        // Slot 2 is the one slot filled from the start. StartingCountSlotsAndStatus reads these
        // values back, and the ordering test runs this slot, so a change here has to be carried
        // over to both.
        t.macroSlots.push_back({2, true, "Opener", "Cut to camera 2"});
        s = std::make_unique<sim::SimSwitcher>(t);
        ASSERT_TRUE(s->Start());
        macros = std::make_unique<sim::SimMacroAnswers>(*s, t);
        transfers = std::make_unique<sim::SimTransferAnswers>(*s);
        root = CVynSwitcher::CreateInstance();
        ASSERT_NE(root, nullptr);
        uint32_t reason = 0;
        ASSERT_EQ(root->Connect("127.0.0.1:" + std::to_string(s->port()), &reason), S_OK);
        ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherMacroPool, reinterpret_cast<LPVOID*>(&pool)), S_OK);
        ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherMacroControl, reinterpret_cast<LPVOID*>(&control)), S_OK);
        ASSERT_EQ(pool->AddCallback(&poolEvents), S_OK);
        ASSERT_EQ(control->AddCallback(&controlEvents), S_OK);
        // The starting slots are reported right after the initial state.
        ASSERT_TRUE(WaitFor([&] {
            bool valid = false;
            return pool->IsValid(2, &valid) == S_OK && valid;
        }));
        // Slot 2 being valid does not prove that all its events have arrived. The barrier lets the
        // rest come in, so that Clear removes them and tests start counting from an empty list.
        Barrier();
        poolEvents.Clear();
    }
    // The callbacks come off before the interfaces are released, and the simulated answers are
    // destroyed before the switcher they were built on is stopped. The null checks cover tests
    // that released their interfaces early as well as a SetUp that stopped halfway.
    void TearDown() override
    {
        if (pool) {
            pool->RemoveCallback(&poolEvents);
            pool->Release();
        }
        if (control) {
            control->RemoveCallback(&controlEvents);
            control->Release();
        }
        if (root)
            root->Release();
        // The root may live on for a moment after the last Release here, so the count is polled.
        // Detached is checked only afterwards, since the callbacks are members of this fixture and
        // must not be referenced once it is destroyed.
        EXPECT_TRUE(WaitFor([] { return CVynSwitcher::LiveRootsForTesting() == 0; }));
        EXPECT_TRUE(poolEvents.Detached());
        EXPECT_TRUE(controlEvents.Detached());
        transfers.reset();
        macros.reset();
        if (s)
            s->Stop();
    }
    // Everything the switcher sent before this has been handled once the barrier's two "marc"
    // (a record status flipped and put back) arrive; they are taken off the list again. They are
    // counted by their code: an event of what was sent before may still arrive ahead of them.
    void Barrier()
    {
        uint32_t status = 0, index = 0;
        ASSERT_EQ(control->GetRecordStatus(&status, &index), S_OK);
        auto recordChanges = [&] {
            const std::vector<std::string> events = controlEvents.Events();
            return size_t(std::count(events.begin(), events.end(), std::string("marc")));
        };
        // Taken before sending, so that "marc" events a test has already collected are not
        // mistaken for the barrier's own.
        const size_t before = recordChanges();
        // The first message must differ from the current status, since a report that changes
        // nothing would raise no event and the wait would time out. The second restores both the
        // status and the index.
        s->SendAtoms({sim::BuildMacroRecordStatus(status ? 0 : 1, 0),
                      sim::BuildMacroRecordStatus(uint8_t(status), uint16_t(index))});
        ASSERT_TRUE(WaitFor([&] { return recordChanges() >= before + 2; }));
        controlEvents.DropLast();
        controlEvents.DropLast();
    }
    // Gives access to HandleRoutedAtom, which the tests call directly on the concrete class. No
    // reference is added, so the result is usable only while pool is held.
    CVynSwitcherMacroPool* Object() { return static_cast<CVynSwitcherMacroPool*>(pool); }

    std::unique_ptr<sim::SimSwitcher> s;
    std::unique_ptr<sim::SimMacroAnswers> macros;
    std::unique_ptr<sim::SimTransferAnswers> transfers;
    CVynSwitcher* root = nullptr;
    IVynSwitcherMacroPool* pool = nullptr;
    IVynSwitcherMacroControl* control = nullptr;
    PoolEvents poolEvents;
    ControlEvents controlEvents;
};

// ---------------------------------------------------------------------------------------------
// Outgoing messages, byte for byte at the switcher.

std::string Text(const std::string& s)
{
    // Texts travel as plain bytes without a terminator, so the expected tail of a message is just
    // the string's own bytes in hex.
    return Hex(sim::Bytes(s.begin(), s.end()));
}

// The code is used to find the message at the switcher, and bytes is the whole message with its
// header. For "run", 000c is the length of 12, 4d416374 spells MAct, 0003 is the slot and the next
// byte, 00, is the action. Delete uses the same message with action 05, and the calls that name no
// slot send ffff in its place.
struct SendCase {
    const char* what;
    std::function<HRESULT(IVynSwitcherMacroPool*, IVynSwitcherMacroControl*)> call;
    uint32_t code;
    std::string bytes; // hex
};

const std::string k30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
// With a limit of 20 bytes a plain cut would keep 19 letters and the first half of the last
// character. The expected name is therefore 19 bytes long, 0013 in the message, followed by one
// zero byte of padding.
const std::string k19e = std::string(19, 'n') + "\xC3\xA9"; // 21 bytes; the cut must not split the last character
const std::string k130 = std::string(130, 'd');

// Lengths in the messages count the text after cutting, while the size field also counts zero
// padding up to a multiple of four. A CMPr text starts at byte 16: "abc" makes 19 bytes, sent as
// 20 (0014), and 126 bytes of description make 142, sent as 144 (0090). An MSRc text starts at
// byte 14, name and description back to back: 14 + 20 + 126 is exactly 160 (00a0), so that case
// ends without padding.
const SendCase kSendCases[] = {
    {"run", [](auto*, auto* c) { return c->Run(3); }, VynFourCC("MAct"), "000c00004d41637400030000"},
    {"run an empty slot", [](auto*, auto* c) { return c->Run(9); }, VynFourCC("MAct"), "000c00004d41637400090000"},
    {"stop running", [](auto*, auto* c) { return c->StopRunning(); }, VynFourCC("MAct"), "000c00004d416374ffff0100"},
    {"stop recording", [](auto*, auto* c) { return c->StopRecording(); }, VynFourCC("MAct"),
     "000c00004d416374ffff0200"},
    {"record user wait", [](auto*, auto* c) { return c->RecordUserWait(); }, VynFourCC("MAct"),
     "000c00004d416374ffff0300"},
    {"resume", [](auto*, auto* c) { return c->ResumeRunning(); }, VynFourCC("MAct"), "000c00004d416374ffff0400"},
    {"delete", [](auto* p, auto*) { return p->Delete(7); }, VynFourCC("MAct"), "000c00004d41637400070500"},
    {"loop on", [](auto*, auto* c) { return c->SetLoop(true); }, VynFourCC("MRCP"), "000c00004d52435001010000"},
    {"loop off", [](auto*, auto* c) { return c->SetLoop(false); }, VynFourCC("MRCP"), "000c00004d52435001000000"},
    {"pause", [](auto*, auto* c) { return c->RecordPause(0x01020304); }, VynFourCC("MSlp"), "000c00004d536c7001020304"},
    {"short name", [](auto* p, auto*) { return p->SetName(2, Str("abc").ref); }, VynFourCC("CMPr"),
     "00140000434d507201000002000300006162630"
     "0"},
    {"long name cut to 20 bytes", [](auto* p, auto*) { return p->SetName(1, Str(k30.c_str()).ref); }, VynFourCC("CMPr"),
     "00240000434d5072010000010014000"
     "0" +
         Text(k30.substr(0, 20))},
    {"name cut before a two-byte character", [](auto* p, auto*) { return p->SetName(1, Str(k19e.c_str()).ref); },
     VynFourCC("CMPr"),
     "00240000434d5072010000010013000"
     "0" +
         Text(std::string(19, 'n')) + "00"},
    {"description", [](auto* p, auto*) { return p->SetDescription(2, Str("xyz").ref); }, VynFourCC("CMPr"),
     "00140000434d50720200000200000003"
     "78797a00"},
    {"long description cut to 126 bytes", [](auto* p, auto*) { return p->SetDescription(0, Str(k130.c_str()).ref); },
     VynFourCC("CMPr"), "00900000434d5072020000000000007e" + Text(std::string(126, 'd')) + "0000"},
    {"record", [](auto*, auto* c) { return c->Record(4, Str("ab").ref, Str("cde").ref); }, VynFourCC("MSRc"),
     "001400004d535263000400020003"
     "616263646500"},
    {"record without texts", [](auto*, auto* c) { return c->Record(4, Str("").ref, Str("").ref); }, VynFourCC("MSRc"),
     "001000004d5352630004000000000000"},
    {"record with texts cut", [](auto*, auto* c) { return c->Record(5, Str(k30.c_str()).ref, Str(k130.c_str()).ref); },
     VynFourCC("MSRc"),
     "00a000004d5352630005"
     "0014007e" +
         Text(k30.substr(0, 20)) + Text(std::string(126, 'd'))},
};

TEST_F(MacroSim, EveryOutgoingMessageIsByteExact)
{
    for (const SendCase& c : kSendCases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, because many cases share a code: without it the wait could return
        // the message of an earlier row, and the count of one below would fail.
        s->ClearRecording();
        ASSERT_EQ(c.call(pool, control), S_OK);
        sim::RecordedAtom got;
        ASSERT_TRUE(s->WaitForAtom(c.code, std::chrono::milliseconds(3000), &got));
        EXPECT_EQ(Hex(got.bytes), c.bytes);
        EXPECT_EQ(s->atoms(c.code).size(), 1u);
    }
}

// A call that must fail in the client itself, with the exact result it has to give.
struct RefusedCase {
    const char* what;
    std::function<HRESULT(IVynSwitcherMacroPool*, IVynSwitcherMacroControl*)> call;
    HRESULT result;
};

// With ten macros the valid slots are 0 to 9, so each "at the count" row uses 10, the first index
// out of range. Slot 9 is accepted in the send table even though it is empty: the range is
// checked, not the content. Apart from the one bad argument the others are valid, so the result
// can only come from that argument.
const RefusedCase kRefusedCases[] = {
    {"run at the count", [](auto*, auto* c) { return c->Run(kMacros); }, E_INVALIDARG},
    {"record at the count", [](auto*, auto* c) { return c->Record(kMacros, Str("a").ref, Str("b").ref); }, E_INVALIDARG},
    {"record without name", [](auto*, auto* c) { return c->Record(1, nullptr, Str("b").ref); }, E_POINTER},
    {"record without description", [](auto*, auto* c) { return c->Record(1, Str("a").ref, nullptr); }, E_POINTER},
    {"delete at the count", [](auto* p, auto*) { return p->Delete(kMacros); }, E_INVALIDARG},
    {"name at the count", [](auto* p, auto*) { return p->SetName(kMacros, Str("a").ref); }, E_INVALIDARG},
    {"null name", [](auto* p, auto*) { return p->SetName(1, nullptr); }, E_POINTER},
    {"null description", [](auto* p, auto*) { return p->SetDescription(1, nullptr); }, E_POINTER},
    {"upload at the count",
     [](auto* p, auto*) {
         // A real macro is passed so that the index is the only thing wrong; a null one would be
         // refused as well, with E_POINTER. The macro is released here because the refused call
         // leaves the caller's reference in place.
         IVynSwitcherMacro* m = nullptr;
         p->CreateMacro(8, &m);
         HRESULT r = p->Upload(kMacros, Str("a").ref, Str("b").ref, m, nullptr);
         m->Release();
         return r;
     },
     E_INVALIDARG},
    {"upload without macro", [](auto* p, auto*) { return p->Upload(1, Str("a").ref, Str("b").ref, nullptr, nullptr); },
     E_POINTER},
    {"download at the count", [](auto* p, auto*) { return p->Download(kMacros, nullptr); }, E_INVALIDARG},
    {"read a name at the count",
     [](auto* p, auto*) {
         CFStringRef n = nullptr;
         return p->GetName(kMacros, &n);
     },
     E_INVALIDARG},
    {"run status without loop", [](auto*, auto* c) {
         uint32_t st, i;
         return c->GetRunStatus(&st, nullptr, &i);
     }, E_POINTER},
    {"record status without index", [](auto*, auto* c) {
         uint32_t st;
         return c->GetRecordStatus(&st, nullptr);
     }, E_POINTER},
};

TEST_F(MacroSim, RefusedCallsSendNothing)
{
    // Drops what connecting and the barrier put on the record, so that the counts at the end cover
    // only the refused calls and the one accepted call after them.
    s->ClearRecording();
    for (const RefusedCase& c : kRefusedCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(pool, control), c.result);
    }
    // A message sent afterwards is the first macro message the switcher sees.
    ASSERT_EQ(control->StopRunning(), S_OK);
    ASSERT_TRUE(s->WaitForAtom(VynFourCC("MAct"), std::chrono::milliseconds(3000)));
    // MAct may appear once, for StopRunning itself. FTSD and FTSU are what an upload and a
    // download send, so a refused transfer that started anyway would show up here.
    for (uint32_t code :
         {VynFourCC("MAct"), VynFourCC("CMPr"), VynFourCC("MSRc"), VynFourCC("FTSD"), VynFourCC("FTSU")})
        EXPECT_EQ(s->atoms(code).size(), code == VynFourCC("MAct") ? 1u : 0u) << CodeText(code);
}

// ---------------------------------------------------------------------------------------------
// State from the dump and the switcher's reports.

TEST_F(MacroSim, StartingCountSlotsAndStatus)
{
    uint32_t count = 0;
    ASSERT_EQ(pool->GetMaxCount(&count), S_OK);
    EXPECT_EQ(count, kMacros);
    bool valid = false, unsupported = false;
    ASSERT_EQ(pool->IsValid(2, &valid), S_OK);
    ASSERT_EQ(pool->HasUnsupportedOps(2, &unsupported), S_OK);
    EXPECT_TRUE(valid);
    EXPECT_TRUE(unsupported);
    CFStringRef name = nullptr, note = nullptr;
    ASSERT_EQ(pool->GetName(2, &name), S_OK);
    ASSERT_EQ(pool->GetDescription(2, &note), S_OK);
    EXPECT_EQ(ToStd(name), "Opener");
    EXPECT_EQ(ToStd(note), "Cut to camera 2");
    CFRelease(name);
    CFRelease(note);
    // A slot never reported reads as empty.
    ASSERT_EQ(pool->IsValid(5, &valid), S_OK);
    EXPECT_FALSE(valid);
    ASSERT_EQ(pool->GetName(5, &name), S_OK);
    EXPECT_EQ(ToStd(name), "");
    CFRelease(name);

    // Status starts at 9 and loop at true, values the idle switcher does not report, so the checks
    // fail if GetRunStatus leaves them untouched.
    uint32_t status = 9, index = 0;
    bool loop = true;
    ASSERT_EQ(control->GetRunStatus(&status, &loop, &index), S_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_FALSE(loop);
}

TEST_F(MacroSim, SwitcherAnswersGiveEventsInOrder)
{
    // Run, loop and stop: one "marn" each, the state read back as reported. The macro pauses for
    // 100000 frames, so it is still running when stopped.
    sim::StoredItem pausing;
    // The last four bytes are the frame count, lowest byte first: A0 86 01 00 is 0x000186A0, or
    // 100000. With a short pause the macro could finish by itself and add a "marn" of its own,
    // upsetting the counts below.
    pausing.bytes = {8, 0, 7, 0, 0xA0, 0x86, 0x01, 0x00};
    // Macros are stored under 3 and 0xFFFF with the slot as the last part of the key. The transfer
    // tests look up uploaded macros by the same key.
    ASSERT_TRUE(sim::StoreSimItem(*s, sim::ItemKey(3, 0xFFFF, 2), pausing));
    ASSERT_EQ(control->Run(2), S_OK);
    // Run returns once the message is on its way; the status changes only when the report arrives.
    // Reading it before the event could still give idle.
    ASSERT_TRUE(WaitFor([&] { return controlEvents.Events().size() == 1; }));
    uint32_t status = 0, index = 0;
    bool loop = false;
    control->GetRunStatus(&status, &loop, &index);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(index, 2u);
    ASSERT_EQ(control->SetLoop(true), S_OK);
    ASSERT_TRUE(WaitFor([&] { return controlEvents.Events().size() == 2; }));
    EXPECT_EQ(control->GetLoop(&loop), S_OK);
    EXPECT_TRUE(loop);
    ASSERT_EQ(control->StopRunning(), S_OK);
    ASSERT_TRUE(WaitFor([&] { return controlEvents.Events().size() == 3; }));
    EXPECT_EQ(controlEvents.Events(), (std::vector<std::string>{"marn", "marn", "marn"}));

    // Recording into slot 6: "marc" on start and stop, then the slot's properties.
    controlEvents.Clear();
    ASSERT_EQ(control->Record(6, Str("Intro").ref, Str("Wipe to 3").ref), S_OK);
    ASSERT_TRUE(WaitFor([&] { return controlEvents.Events().size() == 1; }));
    control->GetRecordStatus(&status, &index);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(index, 6u);
    ASSERT_EQ(control->RecordPause(25), S_OK);
    ASSERT_EQ(control->RecordUserWait(), S_OK);
    ASSERT_EQ(control->StopRecording(), S_OK);
    // The slot's properties follow the end of the recording, so once the three pool events are in,
    // both "marc" must be in as well and can be compared without a wait of their own.
    ASSERT_TRUE(poolEvents.WaitCount(3));
    EXPECT_EQ(controlEvents.Events(), (std::vector<std::string>{"marc", "marc"}));
    EXPECT_EQ(poolEvents.Events(), (std::vector<PoolEvent>{{"mava", 6, nullptr}, {"mana", 6, nullptr},
                                                          {"made", 6, nullptr}}));
    EXPECT_EQ(macros->state().pausedFrames, 25u);
    EXPECT_EQ(macros->state().userWaits, 1);

    // A description change alone gives "made" only; deleting gives all three changes back.
    poolEvents.Clear();
    ASSERT_EQ(pool->SetDescription(6, Str("Wipe to 4").ref), S_OK);
    ASSERT_TRUE(poolEvents.WaitCount(1));
    ASSERT_EQ(pool->Delete(6), S_OK);
    // The list is not cleared between the two calls, so four means the one event of the
    // description plus three of the delete.
    ASSERT_TRUE(poolEvents.WaitCount(4));
    EXPECT_EQ(poolEvents.Events(), (std::vector<PoolEvent>{{"made", 6, nullptr}, {"mava", 6, nullptr},
                                                          {"mana", 6, nullptr}, {"made", 6, nullptr}}));
    // The cache changed only through the reports.
    CFStringRef name = nullptr;
    pool->GetName(6, &name);
    EXPECT_EQ(ToStd(name), "");
    CFRelease(name);
}

// The first three fields are sent and the rest is expected afterwards. There is no expected loop
// value because loop is taken from each report as it stands, even from one whose status is
// unknown.
struct RunReport {
    uint8_t status;
    bool loop;
    uint16_t index;
    uint32_t wantStatus;
    uint32_t wantIndex;
    bool notified;
};

// Reports applied in order, from idle, not looping, index 0.
const RunReport kRunReports[] = {
    {1, false, 4, 1, 4, true},   // running
    {2, false, 4, 2, 4, true},   // waiting for the operator
    {2, false, 5, 2, 5, false},  // only the index: no event, but read back
    {3, false, 5, 2, 5, false},  // unknown status keeps the old one
    {7, true, 5, 2, 5, true},    // unknown status, loop changed: notified
    {0, true, 0, 0, 0, true},    // idle
    {0, true, 0, 0, 0, false},   // the same again
};

TEST_F(MacroSim, RunStatusFollowsReports)
{
    // Each row starts from the state the previous one left, so rows cannot be reordered or removed
    // singly. The report with status 3 and index 5, for example, expects status 2 only because the
    // rows before it set the operator wait.
    for (const RunReport& r : kRunReports) {
        SCOPED_TRACE(int(r.status));
        SCOPED_TRACE(r.index);
        controlEvents.Clear();
        s->SendAtom(sim::BuildMacroRunProperties(r.status, r.loop, r.index));
        // Some rows expect no event, so there is nothing to wait for. The barrier shows that the
        // report has been handled, and it removes its own "marc" pair, leaving only what the
        // report caused.
        Barrier();
        EXPECT_EQ(controlEvents.Events(), r.notified ? std::vector<std::string>{"marn"} : std::vector<std::string>{});
        uint32_t status = 0, index = 0;
        bool loop = false;
        ASSERT_EQ(control->GetRunStatus(&status, &loop, &index), S_OK);
        EXPECT_EQ(status, r.wantStatus);
        EXPECT_EQ(loop, r.loop);
        EXPECT_EQ(index, r.wantIndex);
    }
}

// "MPrp" in host order as the parser hands it on: size field, index and both lengths.
std::vector<uint8_t> HostProperties(uint16_t size, uint16_t index, uint16_t nameLength, uint16_t noteLength)
{
    // At least 16 bytes, so the fixed fields written below fit whatever size is claimed. The rest
    // is filled with 'x' and serves as the text.
    std::vector<uint8_t> atom(std::max<size_t>(size, 16), 'x');
    const uint32_t code = VynFourCC("MPrp");
    std::memcpy(atom.data(), &size, 2);
    std::memset(atom.data() + 2, 0, 2);
    std::memcpy(atom.data() + 4, &code, 4);
    std::memcpy(atom.data() + 8, &index, 2);
    atom[10] = 1;
    atom[11] = 0;
    std::memcpy(atom.data() + 12, &nameLength, 2);
    std::memcpy(atom.data() + 14, &noteLength, 2);
    return atom;
}

TEST_F(MacroSim, BadPropertiesAreIgnoredWithoutEvents)
{
    // Out of range from the switcher: the index at the count.
    s->SendAtom(sim::BuildMacroProperties(kMacros, true, false, "Far", "Away"));
    // Needed for a check that nothing happened: without it the list could be empty just because
    // the message had not been handled yet.
    Barrier();
    EXPECT_TRUE(poolEvents.Events().empty());

    // Lengths that overrun the message (the parser's size rule stops these before the object;
    // the object checks again, as a message reaches it only in host order with its size field).
    struct Bad {
        uint16_t size, index, name, note;
    };
    // Texts start at byte 16, so a size of 20 leaves 4 bytes and a size of 24 leaves 8. A name of
    // 12 overruns by itself; 4 + 5 = 9 overruns only as a sum, so checking each length alone would
    // miss it. The last two have lengths that fit and fail on the index alone, 10 and 0xFFFF.
    for (const Bad& b : {Bad{20, 3, 12, 0}, Bad{20, 3, 0, 5}, Bad{24, 3, 4, 5}, Bad{20, 3, 0xFFFF, 0xFFFF},
                         Bad{20, uint16_t(kMacros), 2, 2}, Bad{20, 0xFFFF, 0, 0}}) {
        std::vector<uint8_t> atom = HostProperties(b.size, b.index, b.name, b.note);
        // Called on the test's own thread, past the parser. Events are expected by the time it
        // returns, which is why the lists below are read without waiting.
        Object()->HandleRoutedAtom(VynFourCC("MPrp"), atom.data());
    }
    EXPECT_TRUE(poolEvents.Events().empty());
    bool valid = true;
    // Four of the bad messages name slot 3, so it would read as valid if any of them had been
    // stored in spite of raising no event.
    ASSERT_EQ(pool->IsValid(3, &valid), S_OK);
    EXPECT_FALSE(valid);

    // Exactly filling the message is fine.
    std::vector<uint8_t> exact = HostProperties(20, 3, 2, 2);
    Object()->HandleRoutedAtom(VynFourCC("MPrp"), exact.data());
    EXPECT_EQ(poolEvents.Events(), (std::vector<PoolEvent>{{"mava", 3, nullptr}, {"mana", 3, nullptr},
                                                          {"made", 3, nullptr}}));
}

// ---------------------------------------------------------------------------------------------
// Macros through the transfer engine.

// True once the caller's reference is the only one left (the pool and the queue let go).
bool OnlyCallerHolds(IVynSwitcherTransferMacro* t)
{
    // AddRef returns the new count, so 2 means the caller's reference plus the one just taken. It
    // is polled because the others may let go on another thread shortly after the final event. The
    // caller must still hold its own reference.
    return WaitFor([&] {
        const ULONG n = t->AddRef();
        t->Release();
        return n == 2;
    });
}

// The shifted part keeps the bytes from repeating every 256: byte 0 is 0 but byte 256 is 8. A
// chunk that is lost, doubled or out of place therefore shows in the comparison. The pattern
// repeats only after 8192 bytes, well beyond the 3001 used here.
std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t((i * 7) ^ (i >> 5));
    return v;
}

TEST_F(MacroSim, MacroRoundTripsThroughThePool)
{
    const std::vector<uint8_t> content = Pattern(3001);
    IVynSwitcherMacro* macro = nullptr;
    ASSERT_EQ(pool->CreateMacro(uint32_t(content.size()), &macro), S_OK);
    void* bytes = nullptr;
    ASSERT_EQ(macro->GetBytes(&bytes), S_OK);
    std::memcpy(bytes, content.data(), content.size());

    // Upload without asking for the transfer: "mats" still carries it.
    ASSERT_EQ(pool->Upload(4, Str("Opener 2").ref, Str("Two cameras").ref, macro, nullptr), S_OK);
    // The caller lets go while the upload may still be running, so the transfer has to keep the
    // macro alive by itself.
    macro->Release();
    // Looks for the code instead of counting events, since the upload also changes the slot's
    // properties and those reports land in the same list.
    ASSERT_TRUE(WaitFor([&] {
        for (const PoolEvent& e : poolEvents.Events())
            if (e.code == "mats")
                return true;
        return false;
    }, 20000));
    bool sawTransfer = false;
    for (const PoolEvent& e : poolEvents.Events())
        if (e.code == "mats") {
            EXPECT_EQ(e.index, 4u);
            // Only checked against null: the test holds no reference to this transfer, so the
            // pointer must not be used once the notification is over.
            sawTransfer = e.transfer != nullptr;
        }
    EXPECT_TRUE(sawTransfer);
    sim::StoredItem item;
    ASSERT_TRUE(transfers->GetItem(sim::ItemKey(3, 0xFFFF, 4), item));
    EXPECT_EQ(item.bytes, content);
    EXPECT_EQ(item.name, "Opener 2");

    // Download, read in the completion as callers do.
    poolEvents.Clear();
    IVynSwitcherTransferMacro* down = nullptr;
    ASSERT_EQ(pool->Download(4, &down), S_OK);
    ASSERT_NE(down, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        for (const PoolEvent& e : poolEvents.Events())
            if (e.code == "mats")
                return true;
        return false;
    }, 20000));
    // The event has to carry the same transfer object that Download handed back, which is how a
    // caller tells several transfers apart.
    EXPECT_EQ(poolEvents.Events().back(), (PoolEvent{"mats", 4, down}));
    IVynSwitcherMacro* got = nullptr;
    ASSERT_EQ(down->GetMacro(&got), S_OK);
    ASSERT_NE(got, nullptr);
    // An assertion rather than an expectation, because the memcmp below reads content.size() bytes
    // and would run past a smaller buffer.
    ASSERT_EQ(got->GetSize(), content.size());
    void* gb = nullptr;
    got->GetBytes(&gb);
    EXPECT_EQ(std::memcmp(gb, content.data(), content.size()), 0);
    got->Release();
    EXPECT_TRUE(OnlyCallerHolds(down));
    EXPECT_EQ(down->Release(), 0u);
}

TEST_F(MacroSim, FailedAndCancelledTransfersAreReported)
{
    sim::TransferAnswerOptions o;
    o.errorCode = 3;
    transfers->SetOptions(o);
    IVynSwitcherTransferMacro* failed = nullptr;
    ASSERT_EQ(pool->Download(1, &failed), S_OK);
    ASSERT_TRUE(poolEvents.WaitCount(1, 20000));
    EXPECT_EQ(poolEvents.Events()[0], (PoolEvent{"matf", 1, failed}));
    EXPECT_TRUE(OnlyCallerHolds(failed));
    EXPECT_EQ(failed->Release(), 0u);

    poolEvents.Clear();
    o = sim::TransferAnswerOptions();
    // With no answers the upload cannot finish, so it is certain to be still running when Cancel
    // is called.
    o.silent = true;
    transfers->SetOptions(o);
    IVynSwitcherMacro* macro = nullptr;
    ASSERT_EQ(pool->CreateMacro(64, &macro), S_OK);
    void* bytes = nullptr;
    macro->GetBytes(&bytes);
    std::memset(bytes, 0x11, 64);
    IVynSwitcherTransferMacro* up = nullptr;
    ASSERT_EQ(pool->Upload(8, Str("x").ref, Str("y").ref, macro, &up), S_OK);
    macro->Release();
    // Makes sure the upload has reached the switcher, so that this cancels a started transfer and
    // not one still waiting in the queue.
    ASSERT_TRUE(s->WaitForAtom(VynFourCC("FTSD"), std::chrono::milliseconds(5000)));
    ASSERT_EQ(up->Cancel(), S_OK);
    ASSERT_TRUE(poolEvents.WaitCount(1));
    EXPECT_EQ(poolEvents.Events()[0], (PoolEvent{"matc", 8, up}));
    // The end is reported once, also when the switcher's later answers come in.
    Barrier();
    EXPECT_EQ(poolEvents.Events().size(), 1u);
    EXPECT_TRUE(OnlyCallerHolds(up));
    EXPECT_EQ(up->Release(), 0u);
}

TEST_F(MacroSim, TransfersTheQueueRefusesHandNothingBackAndLeaveNothingBehind)
{
    TransferQueue* queue = TransferQueue::Of(root);
    ASSERT_NE(queue, nullptr);
    queue->RefuseForTesting(E_OUTOFMEMORY);
    IVynSwitcherMacro* macro = nullptr;
    ASSERT_EQ(pool->CreateMacro(16, &macro), S_OK);
    // Starts as a non-null value so that the check below proves the refused call itself wrote
    // null. Download is tested the same way.
    IVynSwitcherTransferMacro* up = reinterpret_cast<IVynSwitcherTransferMacro*>(1);
    EXPECT_EQ(pool->Upload(5, Str("x").ref, Str("y").ref, macro, &up), E_OUTOFMEMORY);
    EXPECT_EQ(up, nullptr);
    IVynSwitcherTransferMacro* down = reinterpret_cast<IVynSwitcherTransferMacro*>(1);
    EXPECT_EQ(pool->Download(3, &down), E_OUTOFMEMORY);
    EXPECT_EQ(down, nullptr);
    EXPECT_EQ(pool->Download(4, nullptr), E_OUTOFMEMORY);
    EXPECT_EQ(queue->CountForTesting(), 0u);
    // The refused upload lets go of the macro (its prepared data may still be on the work
    // queue's thread for a moment): the caller's is its only reference.
    EXPECT_TRUE(WaitFor([&] {
        const ULONG n = macro->AddRef();
        macro->Release();
        return n == 2;
    }));

    // Taken again, the queue runs the next transfer; the refused ones sent nothing before it and
    // report no end.
    queue->RefuseForTesting(S_OK);
    // Reuses the macro from the refused upload, showing that the refusal left it usable.
    ASSERT_EQ(pool->Upload(5, Str("x").ref, Str("y").ref, macro, &up), S_OK);
    auto ends = [&] { // transfer ends ("mat…"), not the slot's property reports
        std::vector<PoolEvent> out;
        for (const PoolEvent& e : poolEvents.Events())
            if (e.code.compare(0, 3, "mat") == 0)
                out.push_back(e);
        return out;
    };
    ASSERT_TRUE(WaitFor([&] { return !ends().empty(); }, 20000));
    Barrier();
    EXPECT_EQ(ends(), (std::vector<PoolEvent>{{"mats", 5, up}}));
    sim::StoredItem item;
    EXPECT_TRUE(transfers->GetItem(sim::ItemKey(3, 0xFFFF, 5), item));
    // The recording is not cleared in this test, so one FTSD for the whole connection belongs to
    // the accepted upload, and the empty FTSU shows that neither refused download was sent.
    EXPECT_EQ(s->atoms(VynFourCC("FTSD")).size(), 1u);
    EXPECT_TRUE(s->atoms(VynFourCC("FTSU")).empty());
    EXPECT_TRUE(OnlyCallerHolds(up));
    EXPECT_EQ(up->Release(), 0u);
    EXPECT_EQ(macro->Release(), 0u);

    // Nothing refused holds the root: it goes once its users let go.
    pool->RemoveCallback(&poolEvents);
    pool->Release();
    // Set to null so that TearDown does not release it again; the same goes for control and root
    // below.
    pool = nullptr;
    control->RemoveCallback(&controlEvents);
    control->Release();
    control = nullptr;
    root->Release();
    root = nullptr;
    EXPECT_TRUE(WaitFor([] { return CVynSwitcher::LiveRootsForTesting() == 0; }, 10000));
}

TEST_F(MacroSim, RunningTransfersEndAndLetTheRootGo)
{
    // Short, so that the unanswered downloads fail after 300 ms instead of ten seconds. It is put
    // back at the end because the limit is shared by all transfer queues.
    TransferQueue::SetInactivityLimitMs(300);
    sim::TransferAnswerOptions o;
    o.silent = true;
    transfers->SetOptions(o);
    IVynSwitcherTransferMacro* held = nullptr;
    ASSERT_EQ(pool->Download(2, &held), S_OK);
    // One download is handed back and the other is not, so both ways of starting one must end
    // without a caller holding the transfer.
    ASSERT_EQ(pool->Download(3, nullptr), S_OK);
    ASSERT_TRUE(s->WaitForAtom(VynFourCC("FTSU"), std::chrono::milliseconds(5000)));
    held->Release();
    // The callbacks are deliberately left registered here: poolEvents still has to receive the two
    // failures, and TearDown then checks that both callbacks were let go along with the root.
    pool->Release();
    pool = nullptr;
    control->Release();
    control = nullptr;
    root->Release();
    root = nullptr;
    // Both fail on the silence; the pool then lets go of them and they of the root.
    EXPECT_TRUE(WaitFor([] { return CVynSwitcher::LiveRootsForTesting() == 0; }, 10000));
    TransferQueue::SetInactivityLimitMs(10000);
    int failed = 0;
    // Read only after the root has gone, when no further event can arrive. Each match adds one.
    for (const PoolEvent& e : poolEvents.Events())
        failed += e.code == "matf";
    EXPECT_EQ(failed, 2);
}

TEST(MacroBuffer, SizeBytesAndInterfaces)
{
    // An empty macro must still give a non-null buffer, and 70000 does not fit in 16 bits, so a
    // size narrowed on the way would be noticed.
    for (uint32_t size : {0u, 1u, 70000u}) {
        CVynSwitcherMacro* m = CVynSwitcherMacro::Create(size);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetSize(), size);
        void* bytes = nullptr;
        EXPECT_EQ(m->GetBytes(&bytes), S_OK);
        EXPECT_NE(bytes, nullptr);
        EXPECT_EQ(m->GetBytes(nullptr), E_POINTER);
        LPVOID out = reinterpret_cast<LPVOID>(1);
        EXPECT_EQ(m->QueryInterface(IID_IVynSwitcherMacroPool, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(m->QueryInterface(IID_IVynSwitcherMacro, &out), S_OK);
        EXPECT_EQ(out, static_cast<IVynSwitcherMacro*>(m));
        // The successful QueryInterface added a reference to the one from Create, so the first
        // Release leaves 1 and the second destroys the object.
        EXPECT_EQ(m->Release(), 1u);
        EXPECT_EQ(m->Release(), 0u);
    }
}

} // namespace
