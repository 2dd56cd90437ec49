// The camera control relay behind the root: command sizes, padding and byte order, the 5.11 fixed
// point conversion, what reports store and notify, typed read-back and its refusals.
#include "DevicesTestSupport.h"

#include "CVynSwitcherCameraControl.h"

#include <cmath>
#include <limits>

using namespace devicestest;

namespace {

std::string Hex(const Bytes& b)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t v : b) {
        s += d[v >> 4];
        s += d[v & 15];
    }
    return s;
}

// The command header for device 1, category 2, parameter 3, then counts and values.
std::string Head(const char* size, const char* action, const char* type)
{
    return std::string(size) + "0000" + "43436d64" + "010203" + action + type + "00";
}

struct CommandCase {
    const char* name;
    std::function<HRESULT(IVynSwitcherCameraControl*)> call;
    HRESULT result;
    std::string wire; // empty: nothing sent
};

std::vector<CommandCase> CommandCases()
{
    const bool flags[] = {true, false, true};
    const int8_t s8[] = {1, -2, 3};
    const int16_t s16[] = {0x0102, -2};
    const int32_t s32[] = {0x01020304};
    const int64_t s64[8] = {0x0102030405060708LL, -1, 0, 0, 0, 0, 0, 0};
    const int16_t s16max[29] = {};
    std::string seven64;
    seven64 += "0102030405060708ffffffffffffffff";
    for (int i = 0; i < 5; ++i)
        seven64 += "0000000000000000";
    return {
        {"VoidCommandIsTheBareHeader", [](auto c) { return c->SetFlags(1, 2, 3, 0, nullptr); }, S_OK,
         Head("0018", "00", "00") + "0000000000000000" + "0000"},
        {"CountWithoutValuesIsAPointerFault", [](auto c) { return c->SetFlags(1, 2, 3, 1, nullptr); }, E_POINTER, ""},
        {"ToggleFlagsInTheByteArray", [=](auto c) { return c->ToggleFlags(1, 2, 3, 3, flags); }, S_OK,
         Head("0020", "01", "00") + "0003000000000000" + "0000" + "0100010000000000"},
        {"Int8sPadToEvenThenToEight", [=](auto c) { return c->SetInt8s(1, 2, 3, 3, s8); }, S_OK,
         Head("0020", "00", "01") + "0003000000000000" + "0000" + "01fe030000000000"},
        {"Int16sBigEndian", [=](auto c) { return c->OffsetInt16s(1, 2, 3, 2, s16); }, S_OK,
         Head("0020", "01", "02") + "0000000200000000" + "0000" + "0102fffe00000000"},
        {"OneInt32GivesThirtyTwoBytes", [=](auto c) { return c->SetInt32s(1, 2, 3, 1, s32); }, S_OK,
         Head("0020", "00", "03") + "0000000000010000" + "0000" + "0102030400000000"},
        {"SevenInt64sAreSent", [=](auto c) { return c->SetInt64s(1, 2, 3, 7, s64); }, S_OK,
         Head("0050", "00", "04") + "0000000000000007" + "0000" + seven64},
        {"EightInt64sAreRefused", [=](auto c) { return c->OffsetInt64s(1, 2, 3, 8, s64); }, E_INVALIDARG, ""},
        {"TwentyNineInt16sAreRefused", [=](auto c) { return c->SetInt16s(1, 2, 3, 29, s16max); }, E_INVALIDARG, ""},
        {"DeviceNumbersUseTheLowByte",
         [=](auto c) { return c->SetInt8s(0x101, 0x202, 0x303, 1, s8); }, S_OK,
         Head("0020", "00", "01") + "0001000000000000" + "0000" + "0100000000000000"},
    };
}

class CameraCommands : public DeviceRoot, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CameraCommands, SizePaddingAndBytes)
{
    Connect();
    TakeSent();
    const CommandCase& c = GetParam();
    EXPECT_EQ(c.call(Camera()), c.result);
    std::vector<Bytes> s = TakeSent();
    if (c.wire.empty()) {
        EXPECT_TRUE(s.empty());
    } else {
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(Hex(s[0]), c.wire);
    }
}

INSTANTIATE_TEST_SUITE_P(Relay, CameraCommands, ::testing::ValuesIn(CommandCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// 5.11 fixed point: value * 2048 truncated toward zero, limited to the signed 16-bit range.
TEST(FixedPoint511, ConversionTable)
{
    struct Row {
        double in;
        int16_t raw;
    };
    const Row rows[] = {{1.0, 2048},       {-1.5, -3072},          {20.0, 32767},     {0.00048828125, 1},
                        {0.0004, 0},       {-0.0004, 0},           {15.9999, 32767},  {-16.0, -32768},
                        {-20.0, -32768},   {-1e300, -32768},       {1e300, 32767},
                        {std::numeric_limits<double>::infinity(), 32767},
                        {-std::numeric_limits<double>::infinity(), -32768}};
    for (const Row& r : rows) {
        int16_t out = 0;
        EXPECT_TRUE(CVynSwitcherCameraControl::ConvertToFixedPoint511(&r.in, &out, 1)) << r.in;
        EXPECT_EQ(out, r.raw) << r.in;
    }
    const double nan = std::nan("");
    int16_t out = 7;
    EXPECT_FALSE(CVynSwitcherCameraControl::ConvertToFixedPoint511(&nan, &out, 1));
    const int16_t raws[] = {-1, 2048, -32768, 32767};
    const double back[] = {-0.00048828125, 1.0, -16.0, 32767.0 / 2048};
    double d[4];
    CVynSwitcherCameraControl::ConvertFromFixedPoint511(raws, d, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d[i], back[i]);
}

TEST_F(DeviceRoot, FloatsGoOutAsFixedPointAndNaNSendsNothing)
{
    Connect();
    TakeSent();
    const double v[] = {1.0, -1.5, 20.0, 0.00048828125};
    EXPECT_EQ(Camera()->SetFloats(1, 2, 3, 4, v), S_OK);
    const double bad[] = {1.0, std::nan("")};
    EXPECT_EQ(Camera()->OffsetFloats(1, 2, 3, 2, bad), E_INVALIDARG);
    std::vector<Bytes> s = TakeSent();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(Hex(s[0]), Head("0020", "00", "80") + "0000000400000000" + "0000" + "0800f4007fff0001");
}

TEST_F(DeviceRoot, StringsAreCutAtWholeCharactersTo56Bytes)
{
    Connect();
    TakeSent();
    struct Row {
        std::string text;
        size_t sent;
    };
    const std::string sixty(60, 'a');
    const std::string split = std::string(55, 'b') + "\xC3\xA9"; // the 56th byte starts a two-byte character
    const Row rows[] = {{sixty, 56}, {split, 55}, {"", 0}, {"Cam", 3}};
    for (const Row& r : rows) {
        CFStringRef s = CFStringCreateWithCString(nullptr, r.text.c_str(), kCFStringEncodingUTF8);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Camera()->SetString(1, 2, 3, s), S_OK);
        CFRelease(s);
        std::vector<Bytes> out = TakeSent();
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(sim::Get8(out[0], 12), 5);
        EXPECT_EQ(sim::Get16(out[0], 14), r.sent);
        EXPECT_EQ(std::string(out[0].begin() + 24, out[0].begin() + 24 + long(r.sent)), r.text.substr(0, r.sent));
    }
    EXPECT_EQ(Camera()->SetString(1, 2, 3, nullptr), E_POINTER);
}

TEST_F(DeviceRoot, SettingsAndOptionsMessages)
{
    Connect();
    TakeSent();
    EXPECT_EQ(Camera()->SetPeriodicFlushInterval(0x01020304), S_OK);
    EXPECT_EQ(Camera()->SetParameterPeriodicFlushEnabled(0x101, 2, 3, true), S_OK);
    std::vector<Bytes> s = TakeSent();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(Hex(s[0]), "00100000" "43436373" "01000000" "01020304");
    EXPECT_EQ(Hex(s[1]), "00100000" "4343646f" "01010203" "01000000");
}

// ---------------------------------------------------------------------------------------------
// Reports

sim::SimCameraParameter P(uint8_t c, uint8_t p, uint8_t type, std::vector<int64_t> v, bool flush = false)
{
    return {1, c, p, type, std::move(v), flush};
}

TEST_F(DeviceRoot, ReportsNotifyInOrderAndOnlyWhatChanged)
{
    Connect();
    Recorder rec;
    ASSERT_EQ(Camera()->AddCallback(&rec), S_OK);
    struct Step {
        sim::SimCameraParameter report;
        std::vector<std::string> events;
    };
    const Step steps[] = {
        {P(0, 3, sim::kCameraFixed, {-1}), {"pmvc:1.0.3", "pmpc:1.0.3"}},  // first report: both
        {P(0, 3, sim::kCameraFixed, {-1}), {}},                           // identical: nothing
        {P(0, 3, sim::kCameraFixed, {-1}, true), {"pmpc:1.0.3"}},         // flag only
        {P(0, 3, sim::kCameraFixed, {5}, true), {"pmvc:1.0.3"}},          // value only
        {P(0, 3, sim::kCameraFixed, {5, 6}, false), {"pmvc:1.0.3", "pmpc:1.0.3"}},  // length and flag
        {P(0, 3, sim::kCameraInt16, {5, 6}, false), {"pmvc:1.0.3"}},      // same bytes, other type
        {P(0, 3, 6, {1}), {}},                                            // unknown type: dropped
    };
    for (const Step& s : steps) {
        Feed(sim::BuildCameraParameterAtom(s.report));
        EXPECT_EQ(rec.Take(), s.events);
    }
    uint32_t type = 0, count = 0;
    EXPECT_EQ(Camera()->GetParameterInfo(1, 0, 3, &type, &count), S_OK);
    EXPECT_EQ(Code(type), "ccs1");
    EXPECT_EQ(count, 2u);
    Feed(Atom("CCst", {{"interval", 40}}));
    Feed(Atom("CCst", {{"interval", 40}}));
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"pfic:0.0.0"});
    uint32_t interval = 0;
    EXPECT_EQ(Camera()->GetPeriodicFlushInterval(&interval), S_OK);
    EXPECT_EQ(interval, 40u);
    EXPECT_EQ(Camera()->RemoveCallback(&rec), S_OK);
}

TEST_F(DeviceRoot, EveryDataTypeReadsBackWithItsConversion)
{
    Connect();
    FeedAll(sim::BuildDeviceState(DeviceTopology()));
    uint32_t n = 8;
    bool flags[8];
    ASSERT_EQ(Camera()->GetFlags(1, 4, 2, &n, flags), S_OK);
    EXPECT_EQ(n, 2u);
    EXPECT_TRUE(flags[0]);
    EXPECT_FALSE(flags[1]);
    n = 0;
    ASSERT_EQ(Camera()->GetFlags(1, 0, 1, &n, flags), S_OK); // a void parameter holds nothing
    EXPECT_EQ(n, 0u);
    int8_t s8[5];
    n = 5;
    ASSERT_EQ(Camera()->GetInt8s(1, 1, 0, &n, s8), S_OK);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(s8[0], 25);
    int16_t s16[2];
    n = 2;
    ASSERT_EQ(Camera()->GetInt16s(1, 1, 2, &n, s16), S_OK);
    EXPECT_EQ(s16[0], 5600);
    int32_t s32[1];
    n = 1;
    ASSERT_EQ(Camera()->GetInt32s(1, 1, 5, &n, s32), S_OK);
    EXPECT_EQ(s32[0], 20000);
    int64_t s64[1];
    n = 1;
    ASSERT_EQ(Camera()->GetInt64s(1, 7, 0, &n, s64), S_OK);
    EXPECT_EQ(s64[0], 1234567890123LL);
    double f[1];
    n = 1;
    ASSERT_EQ(Camera()->GetFloats(1, 0, 3, &n, f), S_OK);
    EXPECT_EQ(f[0], -1.0);
    CFStringRef name = nullptr;
    ASSERT_EQ(Camera()->GetString(1, 5, 0, &name), S_OK);
    std::string text;
    VynstringToStdString(name, text);
    CFRelease(name);
    EXPECT_EQ(text, "Camera 1");
    bool flush = false;
    EXPECT_EQ(Camera()->GetParameterPeriodicFlushEnabled(1, 1, 1, &flush), S_OK);
    EXPECT_TRUE(flush);

    // A negative raw value reads back as a negative fraction.
    Feed(sim::BuildCameraParameterAtom(P(0, 0, sim::kCameraFixed, {-1})));
    n = 1;
    ASSERT_EQ(Camera()->GetFloats(1, 0, 0, &n, f), S_OK);
    EXPECT_EQ(f[0], -0.00048828125);
}

TEST_F(DeviceRoot, ReadsRefuseWrongTypeSmallCapacityAndUnknownKeys)
{
    Connect();
    FeedAll(sim::BuildDeviceState(DeviceTopology()));
    Feed(sim::BuildCameraParameterAtom(P(2, 0, sim::kCameraInt8, {1, 2, 3})));
    int16_t s16[4];
    uint32_t n = 4;
    EXPECT_EQ(Camera()->GetInt16s(1, 0, 3, &n, s16), E_INVALIDARG); // stored as fixed point
    int8_t s8[2];
    n = 2;
    EXPECT_EQ(Camera()->GetInt8s(1, 2, 0, &n, s8), E_INVALIDARG);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(Camera()->GetInt8s(9, 9, 9, &n, s8), E_INVALIDARG);
    EXPECT_EQ(Camera()->GetInt8s(1, 2, 0, nullptr, s8), E_POINTER);
    EXPECT_EQ(Camera()->GetInt8s(1, 2, 0, &n, nullptr), E_POINTER);
    uint32_t type, count;
    EXPECT_EQ(Camera()->GetParameterInfo(9, 9, 9, &type, &count), E_INVALIDARG);
    bool flag;
    EXPECT_EQ(Camera()->GetParameterPeriodicFlushEnabled(9, 9, 9, &flag), E_INVALIDARG);

    // Text of 57 bytes or more is not handed out.
    sim::SimCameraParameter longText = P(5, 1, sim::kCameraText, std::vector<int64_t>(57, 'x'));
    Feed(sim::BuildCameraParameterAtom(longText));
    CFStringRef s = nullptr;
    EXPECT_EQ(Camera()->GetString(1, 5, 1, &s), E_INVALIDARG);
    longText.values.pop_back();
    Feed(sim::BuildCameraParameterAtom(longText));
    ASSERT_EQ(Camera()->GetString(1, 5, 1, &s), S_OK);
    CFRelease(s);
}

TEST_F(DeviceRoot, ReportsWhoseCountsOverrunTheMessageAreDropped)
{
    Connect();
    Recorder rec;
    ASSERT_EQ(Camera()->AddCallback(&rec), S_OK);
    // Built with two 16-bit values, claiming 40: the parser and the relay both refuse it.
    const size_t counts[4] = {0, 40, 0, 0};
    Feed(sim::BuildCameraParameterAtom(P(0, 7, sim::kCameraInt16, {1, 2}), counts));
    // The same overrun handed straight to the relay, past the parser's size rule.
    Bytes direct = sim::BuildCameraParameterAtom(P(0, 8, sim::kCameraInt32, {1}));
    auto* host = reinterpret_cast<TyvAtomCameraControlCommandProperties*>(direct.data());
    host->PrepareForHost();
    host->m_bytes[16] = 0;
    host->m_bytes[17] = 0;
    uint16_t many = 500;
    std::memcpy(direct.data() + 16, &many, 2);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherCameraControl, reinterpret_cast<LPVOID*>(&unknown)), S_OK);
    static_cast<CVynSwitcherCameraControl*>(static_cast<IVynSwitcherCameraControl*>(unknown))
        ->HandleAtomCameraControlCommandProperties(host);
    unknown->Release();
    EXPECT_TRUE(rec.Take().empty());
    uint32_t type, count;
    EXPECT_EQ(Camera()->GetParameterInfo(1, 0, 7, &type, &count), E_INVALIDARG);
    EXPECT_EQ(Camera()->GetParameterInfo(1, 0, 8, &type, &count), E_INVALIDARG);
    EXPECT_EQ(Camera()->RemoveCallback(&rec), S_OK);
}

TEST_F(DeviceRoot, IteratorWalksKeysInOrderOnItsSnapshot)
{
    Connect();
    Feed(sim::BuildCameraParameterAtom({2, 0, 0, sim::kCameraInt8, {1}, false}));
    Feed(sim::BuildCameraParameterAtom({1, 3, 1, sim::kCameraInt8, {1}, false}));
    Feed(sim::BuildCameraParameterAtom({1, 3, 0, sim::kCameraInt8, {1}, false}));
    IVynSwitcherCameraControlParameterIterator* it = nullptr;
    EXPECT_EQ(Camera()->CreateIterator(IID_IVynSwitcherQuadrelIterator, reinterpret_cast<LPVOID*>(&it)),
              E_NOINTERFACE);
    EXPECT_EQ(it, nullptr);
    ASSERT_EQ(Camera()->CreateIterator(IID_IVynSwitcherCameraControlParameterIterator, reinterpret_cast<LPVOID*>(&it)),
              S_OK);
    Feed(sim::BuildCameraParameterAtom({0, 0, 0, sim::kCameraInt8, {1}, false})); // after the snapshot
    std::vector<std::string> keys;
    uint32_t d, c, p;
    while (it->Next(&d, &c, &p) == S_OK)
        keys.push_back(std::to_string(d) + "." + std::to_string(c) + "." + std::to_string(p));
    EXPECT_EQ(it->Next(&d, &c, &p), 1);
    EXPECT_EQ(it->Next(nullptr, &c, &p), E_POINTER);
    EXPECT_EQ(it->Release(), 0u);
    EXPECT_EQ(keys, (std::vector<std::string>{"1.3.0", "1.3.1", "2.0.0"}));
}

TEST_F(DeviceRoot, RelayValidityAndInterfaces)
{
    sim::Topology t = DeviceTopology();
    std::vector<Bytes> dump = sim::BuildInitialState(t);
    for (const Bytes& a : dump)
        if (sim::AtomCode(a) != sim::FourCC("CCst"))
            Feed(a);
    EXPECT_FALSE(root->IsEverythingValid());
    Feed(Atom("CCst", {{"interval", 0}}));
    EXPECT_TRUE(root->IsEverythingValid());
    IVynSwitcherCameraControl* c = Camera();
    IUnknown* u = nullptr;
    // The earlier version is the relay's embedded adapter, leading back to the relay.
    ASSERT_EQ(c->QueryInterface(IID_IVynSwitcherCameraControl_v7_0_3, reinterpret_cast<LPVOID*>(&u)), S_OK);
    EXPECT_NE(u, static_cast<IUnknown*>(c));
    u->Release();
    EXPECT_EQ(c->QueryInterface(IID_IVynSwitcherCameraControl, reinterpret_cast<LPVOID*>(&u)), S_OK);
    EXPECT_EQ(u, static_cast<IUnknown*>(c));
    u->Release();
    EXPECT_EQ(c->AddCallback(nullptr), E_INVALIDARG);
    Recorder rec;
    EXPECT_EQ(c->RemoveCallback(&rec), E_INVALIDARG);

    // No camera control: the query fails.
    root->Release();
    root = CVynSwitcher::CreateInstance();
    FeedAll(sim::BuildInitialState(sim::Topology::T0(4)));
    EXPECT_EQ(root->QueryInterface(IID_IVynSwitcherCameraControl, reinterpret_cast<LPVOID*>(&u)), E_NOINTERFACE);
}

} // namespace
