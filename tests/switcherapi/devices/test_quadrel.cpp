// Disk recorders behind the root: validity, what each report notifies, the clip list and its
// rebuild, the time-code arithmetic, what each request sends and the range refusals.
#include "DevicesTestSupport.h"

#include "CVynSwitcherQuadrel.h"

using namespace devicestest;

namespace {


using TCs = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Time codes

TEST(QuadrelTimecode, FramesPerSecondCountFractionalRatesAtTheirWholeRate)
{
    const std::pair<uint32_t, uint32_t> rows[] = {{0, 0},      {999, 0},     {1000, 1},    {23976, 24},
                                                  {24000, 24}, {25000, 25},  {29970, 30},  {30000, 30},
                                                  {50000, 50}, {59940, 60},  {60000, 60}};
    for (auto& r : rows)
        EXPECT_EQ(vyn_quadrel::FramesPerSecond(r.first), r.second) << r.first;
}

TEST(QuadrelTimecode, NormalizeCarriesFieldByField)
{
    struct Row {
        uint32_t fps, h, m, s, f;
        uint32_t eh, em, es, ef;
    };
    const Row rows[] = {
        {25, 0, 59, 59, 30, 1, 0, 0, 5},   {25, 0, 0, 0, 24, 0, 0, 0, 24},  {25, 0, 0, 0, 25, 0, 0, 1, 0},
        {30, 0, 0, 59, 90, 0, 1, 2, 0},    {24, 2, 120, 0, 0, 4, 0, 0, 0},  {60, 0, 0, 0, 3599, 0, 0, 59, 59},
        {1, 0, 0, 0, 61, 0, 1, 1, 0},      {30, 0, 10, 70, 29, 0, 11, 10, 29},
    };
    for (const Row& r : rows) {
        uint32_t h = r.h, m = r.m, s = r.s, f = r.f;
        ASSERT_TRUE(vyn_quadrel::NormalizeTimeCode(r.fps, h, m, s, f));
        EXPECT_EQ((std::vector<uint32_t>{h, m, s, f}), (std::vector<uint32_t>{r.eh, r.em, r.es, r.ef}))
            << r.fps << " " << r.h << ":" << r.m << ":" << r.s << ":" << r.f;
    }
    uint32_t h = 1, m = 2, s = 3, f = 4;
    EXPECT_FALSE(vyn_quadrel::NormalizeTimeCode(0, h, m, s, f));
    EXPECT_EQ((std::vector<uint32_t>{h, m, s, f}), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST(QuadrelTimecode, JogOffsets)
{
    struct Row {
        uint32_t fps;
        int32_t frames;
        bool ok;
        uint8_t sign, m, s, f;
    };
    const Row rows[] = {
        {25, -30, true, 1, 0, 1, 5},  {25, 30, true, 0, 0, 1, 5},   {30, 255, true, 0, 0, 8, 15},
        {30, -255, true, 1, 0, 8, 15}, {1, 255, true, 0, 4, 15, 0}, {0, 200, true, 0, 0, 0, 200},
        {25, 0, true, 0, 0, 0, 0},    {25, 256, false, 0, 0, 0, 0}, {25, -256, false, 0, 0, 0, 0},
        {25, INT32_MIN, false, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        VynQuadrelTimecode tc;
        ASSERT_EQ(vyn_quadrel::JogTimeCode(r.fps, r.frames, tc), r.ok) << r.frames;
        if (!r.ok)
            continue;
        EXPECT_EQ((std::vector<int>{tc.sign, tc.hours, tc.minutes, tc.seconds, tc.frames}),
                  (std::vector<int>{r.sign, 0, r.m, r.s, r.f}))
            << r.fps << " " << r.frames;
    }
}

// ---------------------------------------------------------------------------------------------

class QuadrelRoot : public DeviceRoot {
protected:
    void ConnectDecks()
    {
        Connect();
        FeedAll(sim::BuildDeviceState(DeviceTopology()));
        TakeSent();
    }
    // The last sent message, decoded by the simulator's own tables.
    sim::DecodedAtom LastSent()
    {
        std::vector<Bytes> s = TakeSent();
        sim::DecodedAtom d;
        EXPECT_EQ(s.size(), 1u);
        if (!s.empty()) {
            EXPECT_TRUE(sim::DecodeCatalogueAtom(s.back(), d));
        }
        return d;
    }
};

TEST_F(QuadrelRoot, ValidOnlyAfterAllFourReports)
{
    sim::Topology t = DeviceTopology();
    t.quadrelRecorders = 1;
    for (const Bytes& a : sim::BuildInitialState(t)) {
        const uint32_t code = sim::AtomCode(a);
        if (code != sim::FourCC("RXMS") && code != sim::FourCC("RXCC") && code != sim::FourCC("RXSS") &&
            code != sim::FourCC("RXCP"))
            Feed(a);
    }
    IVynSwitcherQuadrel* q = Quadrel(0);
    ASSERT_NE(q, nullptr);
    Recorder rec;
    EXPECT_EQ(q->AddCallback(&rec), S_OK);
    int64_t id = -1;
    EXPECT_EQ(q->GetId(&id), S_OK);
    EXPECT_EQ(id, 0);
    const char* reports[] = {"RXMS", "RXCC", "RXSS", "RXCP"};
    for (const char* r : reports) {
        uint32_t count = 0;
        EXPECT_EQ(q->GetClipCount(&count), E_FAIL) << r;
        EXPECT_EQ(q->Play(), E_FAIL);
        EXPECT_FALSE(root->IsEverythingValid());
        Feed(Atom(r, {{"index", 0}}));
    }
    EXPECT_TRUE(TakeSent().empty());
    uint32_t count = 9;
    EXPECT_EQ(q->GetClipCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(q->GetClipCount(nullptr), E_POINTER);
    EXPECT_TRUE(rec.Take().empty()); // zero reports change nothing
    EXPECT_EQ(q->RemoveCallback(&rec), S_OK);
    EXPECT_EQ(q->RemoveCallback(&rec), E_INVALIDARG);
}

TEST_F(QuadrelRoot, ReportsNotifyInTheStatedOrder)
{
    Connect();
    IVynSwitcherQuadrel* q = Quadrel(1);
    Recorder rec;
    ASSERT_EQ(q->AddCallback(&rec), S_OK);
    struct Step {
        Bytes report;
        TCs events;
    };
    const Step steps[] = {
        {Atom("RXMS", {{"index", 1}, {"ip", 1}, {"input", 2}, {"auto_roll", 1}, {"delay", 3}, {"state", 2},
                       {"media", 2}, {"remote", 1}}),
         {"emsC", "empC", "emnC", "emvC", "emiC", "emaC", "emAC", "emDC"}},
        {Atom("RXMS", {{"index", 1}, {"ip", 1}, {"input", 2}, {"auto_roll", 1}, {"delay", 3}, {"state", 2},
                       {"media", 2}, {"remote", 1}}),
         {}},
        {Atom("RXSS", {{"index", 1}, {"media_state", 1}, {"media", 1}, {"clip", 0xFFFF}, {"rate", 25000},
                       {"interlaced", 1}, {"drop", 1}},
              {{"remaining", TC(0, 0, 1, 0, 0)}}),
         {"emuC", "emVC", "emvC", "emRC", "emrC", "emtC", "emdC"}},
        {Atom("RXSS", {{"index", 1}, {"media_state", 1}, {"media", 1}, {"clip", 0xFFFF}, {"rate", 25000},
                       {"rate2", 1}, {"interlaced", 1}, {"drop", 1}},
              {{"remaining", TC(0, 0, 1, 0, 0)}}),
         {"emrC"}},
        {Atom("RXCP", {{"index", 1}, {"state", 3}, {"single", 1}, {"loop", 1}, {"speed", 0xFF9C}},
              {{"position", TC(0, 0, 0, 0, 1)}, {"clip_position", TC(0, 0, 0, 0, 2)}}),
         {"emMC", "emmC", "empC", "emhC", "emgC", "emlC"}},
        {Atom("RXCP", {{"index", 1}, {"state", 3}, {"single", 1}, {"loop", 1}, {"speed", 0xFF9C}},
              {{"position", TC(1, 0, 0, 0, 1)}, {"clip_position", TC(0, 0, 0, 0, 2)}}),
         {"emMC"}},  // the sign byte counts too
        {Atom("RXCE", {{"index", 1}, {"error", 4}}), {"!eemf"}},
        {Atom("RXCE", {{"index", 1}, {"error", 0}}), {"!eeuk"}},
        {Atom("RXCE", {{"index", 1}, {"error", 7}}), {"!eeuk"}},
        {Atom("RXCE", {{"index", 0}, {"error", 1}}), {}},           // the other recorder
        {Atom("RXMS", {{"index", 2}, {"state", 1}}), {}},           // no such recorder
    };
    for (const Step& s : steps) {
        Feed(s.report);
        EXPECT_EQ(rec.Take(), s.events) << sim::CodeText(sim::AtomCode(s.report));
    }
    int64_t clip = 0;
    EXPECT_EQ(q->GetCurrentClip(&clip), S_OK);
    EXPECT_EQ(clip, -1);
    int32_t speed = 0, media = 0;
    EXPECT_EQ(q->GetShuttleSpeed(&speed), S_OK);
    EXPECT_EQ(speed, -100);
    EXPECT_EQ(q->GetActiveStorageMedia(&media), S_OK);
    EXPECT_EQ(media, 1);
    uint32_t rate = 0, scale = 0;
    EXPECT_EQ(q->GetFrameRate(&rate, &scale), S_OK);
    EXPECT_EQ(rate, 25000u);
    EXPECT_EQ(scale, 1u);
    EXPECT_EQ(q->GetFrameRate(&rate, nullptr), E_POINTER);
    uint16_t h;
    uint8_t m, s, f;
    EXPECT_EQ(q->GetEstimatedRecordTimeRemaining(&h, &m, &s, &f), S_OK);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(q->SetCurrentClipTime(0, 0, 0, 0), E_INVALIDARG); // current clip -1
    EXPECT_EQ(q->RemoveCallback(&rec), S_OK);
}

TEST_F(QuadrelRoot, ConnectionAndPlayerStateCodes)
{
    Connect();
    IVynSwitcherQuadrel* q = Quadrel(0);
    struct Row {
        uint8_t status, play;
        HRESULT statusResult;
        const char* statusCode;
        const char* playCode;
    };
    const Row rows[] = {
        {0, 0, S_OK, "esnc", "epsu"}, {1, 0, S_OK, "escg", "epsu"}, {2, 0, S_OK, "escd", "epsp"},
        {2, 1, S_OK, "escd", "epsi"}, {2, 2, S_OK, "escd", "epsf"}, {2, 3, S_OK, "escd", "epsf"},
        {2, 4, S_OK, "escd", "epsr"}, {2, 5, S_OK, "escd", "epsi"}, {2, 6, S_OK, "escd", "epsu"},
        {3, 4, S_OK, "esic", "epsu"}, {4, 0, E_FAIL, "", "epsu"},
    };
    for (const Row& r : rows) {
        Feed(Atom("RXMS", {{"index", 0}, {"state", r.status}}));
        Feed(Atom("RXCP", {{"index", 0}, {"state", r.play}}));
        uint32_t code = 0;
        EXPECT_EQ(q->GetConnectionStatus(&code), r.statusResult);
        if (r.statusResult == S_OK) {
            EXPECT_EQ(Code(code), r.statusCode);
        }
        EXPECT_EQ(q->GetPlayerState(&code), S_OK);
        EXPECT_EQ(Code(code), r.playCode) << int(r.status) << "/" << int(r.play);
    }
}

TEST_F(QuadrelRoot, StorageMediaStates)
{
    Connect();
    IVynSwitcherQuadrel* q = Quadrel(0);
    Feed(Atom("RXMS", {{"index", 0}, {"media", 40}}));
    Feed(Atom("RXSS", {{"index", 0}, {"media_state", 0x80000005}}));
    struct Row {
        uint32_t index;
        HRESULT result;
        const char* state;
    };
    const Row rows[] = {{0, S_OK, "esrd"}, {1, S_OK, "esun"}, {2, S_OK, "esrd"},
                        {31, S_OK, "esrd"}, {32, E_INVALIDARG, nullptr}, {39, E_INVALIDARG, nullptr},
                        {40, 1, "esun"}};
    for (const Row& r : rows) {
        uint32_t state = 0;
        EXPECT_EQ(q->GetStorageMediaState(r.index, &state), r.result) << r.index;
        if (r.state) {
            EXPECT_EQ(Code(state), r.state) << r.index;
        }
    }
    Feed(Atom("RXMS", {{"index", 0}, {"media", 2}}));
    uint32_t state = 0;
    EXPECT_EQ(q->GetStorageMediaState(2, &state), 1);
    EXPECT_EQ(Code(state), "esun");
}

TEST_F(QuadrelRoot, ClipCountChangeRebuildsTheListInvalidatingOldClips)
{
    ConnectDecks();
    IVynSwitcherQuadrel* q = Quadrel(0);
    Recorder deck, clips;
    ASSERT_EQ(q->AddCallback(&deck), S_OK);
    IVynSwitcherQuadrelClipIterator* it = nullptr;
    ASSERT_EQ(q->CreateIterator(IID_IVynSwitcherQuadrelClipIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    std::vector<IVynSwitcherQuadrelClip*> old;
    IVynSwitcherQuadrelClip* c = nullptr;
    while (it->Next(&c) == S_OK) {
        EXPECT_EQ(c->AddCallback(&clips), S_OK);
        old.push_back(c);
    }
    ASSERT_EQ(old.size(), 3u);
    IVynSwitcherQuadrelClip* byId = nullptr;
    EXPECT_EQ(it->GetById(2, &byId), S_OK);
    EXPECT_EQ(byId, old[2]);
    byId->Release();
    EXPECT_EQ(it->GetById(3, &byId), E_INVALIDARG);
    it->Release();

    CFStringRef name = nullptr;
    ASSERT_EQ(old[1]->GetName(&name), S_OK);
    std::string text;
    VynstringToStdString(name, text);
    CFRelease(name);
    EXPECT_EQ(text, "Clip 2");

    Feed(Atom("RXCC", {{"index", 0}, {"clips", 3}})); // unchanged: clips kept, nothing said
    EXPECT_TRUE(deck.Take().empty());
    EXPECT_TRUE(clips.Take().empty());

    Feed(Atom("RXCC", {{"index", 0}, {"clips", 2}}));
    EXPECT_EQ(clips.Take(), (TCs{"ecnC:0", "ecnC:1", "ecnC:2"}));
    EXPECT_EQ(deck.Take(), TCs{"emcC"});
    bool valid = true;
    EXPECT_EQ(old[0]->IsValid(&valid), S_OK);
    EXPECT_FALSE(valid);
    bool info;
    EXPECT_EQ(old[0]->IsInfoAvailable(&info), E_FAIL);
    EXPECT_EQ(old[0]->GetName(&name), E_FAIL);
    uint16_t h;
    uint8_t m, s, f;
    EXPECT_EQ(old[0]->GetDuration(&h, &m, &s, &f), E_FAIL);

    // The new clips wait for their reports; one outside the list is ignored.
    ASSERT_EQ(q->CreateIterator(IID_IVynSwitcherQuadrelClipIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    ASSERT_EQ(it->GetById(1, &c), S_OK);
    it->Release();
    EXPECT_EQ(c->AddCallback(&clips), S_OK);
    EXPECT_EQ(c->IsInfoAvailable(&info), S_OK);
    EXPECT_FALSE(info);
    EXPECT_EQ(c->GetName(&name), 1);
    EXPECT_EQ(c->GetTimelineStart(&h, &m, &s, &f), 1);
    const auto status = [](uint16_t clip, const char* n) {
        return Atom("RXCS", {{"index", 0}, {"clip", clip}},
                    {{"name", n}, {"start", TC(0, 1, 2, 3, 4)}, {"end", TC(0, 2, 0, 0, 0)}, {"duration", TC(0, 0, 57, 56, 21)}});
    };
    Feed(status(2, "Gone"));
    Feed(status(1, "New"));
    Feed(status(1, "Newer"));
    EXPECT_EQ(clips.Take(), TCs{"eciC:1"});
    EXPECT_EQ(c->GetTimelineStart(&h, &m, &s, &f), S_OK);
    EXPECT_EQ((std::vector<int>{h, m, s, f}), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(c->GetName(&name), S_OK);
    VynstringToStdString(name, text);
    CFRelease(name);
    EXPECT_EQ(text, "Newer");
    EXPECT_EQ(c->RemoveCallback(&clips), S_OK);
    c->Release();
    for (IVynSwitcherQuadrelClip* o : old) {
        EXPECT_EQ(o->RemoveCallback(&clips), S_OK);
        o->Release();
    }
    EXPECT_EQ(q->RemoveCallback(&deck), S_OK);
}

TEST_F(QuadrelRoot, ClipIteratorRefusesOtherIdsAndInvalidRecorders)
{
    Connect();
    IVynSwitcherQuadrel* q = Quadrel(0);
    IUnknown* it = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(q->CreateIterator(IID_IVynSwitcherQuadrelIterator, reinterpret_cast<LPVOID*>(&it)), E_NOINTERFACE);
    EXPECT_EQ(it, nullptr);
    EXPECT_EQ(q->CreateIterator(IID_IVynSwitcherQuadrelClipIterator, nullptr), E_POINTER);
}

struct SendCase {
    const char* name;
    std::function<HRESULT(IVynSwitcherQuadrel*)> call;
    HRESULT result;
    std::map<std::string, uint64_t> fields; // empty: nothing sent; else "code" plus the set fields
    std::map<std::string, std::string> raw = {};
};

std::vector<SendCase> SendCases()
{
    // Recorder 1 at 25 fps; current clip 0 starts at 0:00:10:20 (fed by the fixture).
    return {
        {"Play", [](auto q) { return q->Play(); }, S_OK, {{"CXCP", 0}, {"mask", 9}, {"state", 0}, {"speed", 100}}},
        {"Record", [](auto q) { return q->Record(); }, S_OK, {{"CXCP", 0}, {"mask", 1}, {"state", 4}}},
        {"Stop", [](auto q) { return q->Stop(); }, S_OK, {{"CXCP", 0}, {"mask", 1}, {"state", 1}}},
        {"ShuttleBackwards", [](auto q) { return q->Shuttle(-200); }, S_OK,
         {{"CXCP", 0}, {"mask", 9}, {"speed", 0xFF38}}},
        {"ShuttleTooFast", [](auto q) { return q->Shuttle(40000); }, E_INVALIDARG, {}},
        {"Loop", [](auto q) { return q->SetLoopedPlayback(true); }, S_OK, {{"CXCP", 0}, {"mask", 4}, {"loop", 1}}},
        {"SingleClip", [](auto q) { return q->SetSingleClipPlayback(true); }, S_OK,
         {{"CXCP", 0}, {"mask", 2}, {"single", 1}}},
        {"JogBack30", [](auto q) { return q->Jog(-30); }, S_OK, {{"CXCP", 0}, {"mask", 32}}, {{"jog", TC(1, 0, 0, 1, 5)}}},
        {"JogTooFar", [](auto q) { return q->Jog(256); }, E_INVALIDARG, {}},
        {"TimelineCarries", [](auto q) { return q->SetCurrentTimelineTime(0, 59, 59, 30); }, S_OK,
         {{"CXCP", 0}, {"mask", 16}}, {{"position", TC(0, 1, 0, 0, 5)}}},
        {"TimelineHoursOverAByte", [](auto q) { return q->SetCurrentTimelineTime(256, 0, 0, 0); }, E_INVALIDARG, {}},
        {"TimelineCarryPastAByte", [](auto q) { return q->SetCurrentTimelineTime(255, 59, 59, 25); }, E_INVALIDARG,
         {}},
        {"ClipTimeFromTheClipStart", [](auto q) { return q->SetCurrentClipTime(0, 0, 0, 10); }, S_OK,
         {{"CXCP", 0}, {"mask", 16}}, {{"position", TC(0, 0, 0, 11, 5)}}},
        {"ActiveMedium", [](auto q) { return q->SetActiveStorageMedia(-1); }, S_OK,
         {{"CXSS", 0}, {"mask", 1}, {"media", 0xFFFF}}},
        {"ActiveMediumTooLarge", [](auto q) { return q->SetActiveStorageMedia(70000); }, E_INVALIDARG, {}},
        {"CurrentClip", [](auto q) { return q->SetCurrentClip(2); }, S_OK, {{"CXSS", 0}, {"mask", 2}, {"clip", 2}}},
        {"CurrentClipTooLarge", [](auto q) { return q->SetCurrentClip(40000); }, E_INVALIDARG, {}},
        {"Input", [](auto q) { return q->SetSwitcherInput(3010); }, S_OK, {{"CXMS", 0}, {"mask", 2}, {"input", 3010}}},
        {"InputOutOfRange", [](auto q) { return q->SetSwitcherInput(65536); }, E_INVALIDARG, {}},
        {"NegativeInput", [](auto q) { return q->SetSwitcherInput(-1); }, E_INVALIDARG, {}},
        {"AutoRoll", [](auto q) { return q->SetAutoRollOnTake(true); }, S_OK,
         {{"CXMS", 0}, {"mask", 4}, {"auto_roll", 1}}},
        {"AutoRollDelay", [](auto q) { return q->SetAutoRollOnTakeFrameDelay(12); }, S_OK,
         {{"CXMS", 0}, {"mask", 8}, {"delay", 12}}},
        {"Address", [](auto q) { return q->SetNetworkAddress(0xC0A80001); }, S_OK,
         {{"CXMS", 0}, {"mask", 1}, {"ip", 0xC0A80001}}},
    };
}

class QuadrelSends : public QuadrelRoot, public ::testing::WithParamInterface<SendCase> {};

TEST_P(QuadrelSends, OnlyTheMaskedFieldsAndTheIndex)
{
    ConnectDecks();
    Feed(Atom("RXCS", {{"index", 1}, {"clip", 0}}, {{"start", TC(0, 0, 0, 10, 20)}}));
    TakeSent();
    const SendCase& c = GetParam();
    EXPECT_EQ(c.call(Quadrel(1)), c.result);
    if (c.fields.empty()) {
        EXPECT_TRUE(TakeSent().empty());
        return;
    }
    sim::DecodedAtom d = LastSent();
    std::map<std::string, uint64_t> expected = c.fields;
    EXPECT_EQ(d.code, expected.begin()->first);
    expected.erase(expected.begin());
    expected["index"] = 1;
    for (auto& kv : d.values)
        EXPECT_EQ(kv.second, expected.count(kv.first) ? expected[kv.first] : 0) << kv.first;
    for (auto& kv : d.texts) {
        const std::string want = c.raw.count(kv.first) ? c.raw.at(kv.first) : std::string(5, '\0');
        EXPECT_EQ(kv.second, want) << kv.first;
    }
}

INSTANTIATE_TEST_SUITE_P(Deck, QuadrelSends, ::testing::ValuesIn(SendCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuadrelRoot, TimeCodeSettersNeedAFrameRateAndAClipWithInformation)
{
    ConnectDecks();
    IVynSwitcherQuadrel* q = Quadrel(0);
    Feed(Atom("RXSS", {{"index", 0}, {"rate", 999}, {"clip", 1}}));
    EXPECT_EQ(q->SetCurrentTimelineTime(0, 0, 0, 1), E_FAIL);
    EXPECT_EQ(q->SetCurrentClipTime(0, 0, 0, 1), E_FAIL);
    // Jog without a rate counts plain frames.
    EXPECT_EQ(q->Jog(200), S_OK);
    Feed(Atom("RXSS", {{"index", 0}, {"rate", 29970}, {"clip", 3}}));
    EXPECT_EQ(q->SetCurrentClipTime(0, 0, 0, 1), E_INVALIDARG); // past the list
    Feed(Atom("RXCC", {{"index", 0}, {"clips", 4}}));
    EXPECT_EQ(q->SetCurrentClipTime(0, 0, 0, 1), E_INVALIDARG); // clip 3 has no information yet
    Feed(Atom("RXCS", {{"index", 0}, {"clip", 3}}, {{"start", TC(0, 0, 0, 59, 29)}}));
    TakeSent();
    EXPECT_EQ(q->SetCurrentClipTime(0, 0, 0, 1), S_OK); // 29.97 counts 30 frames a second
    sim::DecodedAtom d = LastSent();
    EXPECT_EQ(d.texts["position"], TC(0, 0, 1, 0, 0));
    EXPECT_EQ(q->Jog(-45), S_OK);
    d = LastSent();
    EXPECT_EQ(d.texts["jog"], TC(1, 0, 0, 1, 15));

    uint16_t h = 9;
    uint8_t m = 9, s = 9, f = 9;
    Feed(Atom("RXCC", {{"index", 0}, {"clips", 0}}));
    EXPECT_EQ(q->GetCurrentClipTime(&h, &m, &s, &f), 1);
    EXPECT_EQ((std::vector<int>{h, m, s, f}), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(q->GetCurrentClipTime(&h, &m, nullptr, &f), E_POINTER);
}

TEST_F(QuadrelRoot, AFailedSendIsReturnedAndChangesNothing)
{
    ConnectDecks();
    IVynSwitcherQuadrel* q = Quadrel(0);
    sendResult = E_FAIL;
    EXPECT_EQ(q->SetAutoRollOnTake(false), E_FAIL);
    bool autoRoll = true;
    EXPECT_EQ(q->GetAutoRollOnTake(&autoRoll), S_OK);
    EXPECT_FALSE(autoRoll);
    EXPECT_EQ(q->SetAutoRollOnTake(true), E_FAIL);
    EXPECT_EQ(q->GetAutoRollOnTake(&autoRoll), S_OK);
    EXPECT_FALSE(autoRoll);
}

} // namespace
