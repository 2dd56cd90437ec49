// The serial port behind the root: reported function, change events, what SetFunction sends and
// which functions the model supports.
#include "DevicesTestSupport.h"

using namespace devicestest;

namespace {

// Feeds reports one after another to a single connected port, so each expected event depends on
// the value before it as well as on the new one.
TEST_F(DeviceRoot, SerialPortFollowsItsReports)
{
    Connect();
    IVynSwitcherSerialPort* port = Port();
    ASSERT_NE(port, nullptr);
    Recorder rec;
    ASSERT_EQ(port->AddCallback(&rec), S_OK);
    uint32_t function = 0;
    EXPECT_EQ(port->GetFunction(&function), S_OK);
    EXPECT_EQ(Code(function), "spfn");
    struct Step {
        uint8_t reported;
        std::vector<std::string> events;
        HRESULT result;
        const char* function;
    };
    // A repeated 2 raises no second event. The unknown value 3 still counts as a change and raises
    // "spfc", but GetFunction then fails until the next 0 arrives.
    const Step steps[] = {
        {0, {}, S_OK, "spfn"},          {2, {"spfc"}, S_OK, "spfg"}, {2, {}, S_OK, "spfg"},
        {1, {"spfc"}, S_OK, "spfp"},    {3, {"spfc"}, E_FAIL, nullptr}, {0, {"spfc"}, S_OK, "spfn"},
    };
    for (const Step& s : steps) {
        Feed(Atom("SPtM", {{"function", s.reported}}));
        EXPECT_EQ(rec.Take(), s.events) << int(s.reported);
        EXPECT_EQ(port->GetFunction(&function), s.result);
        // The failing row carries a null code, so only its result is checked.
        if (s.function) {
            EXPECT_EQ(Code(function), s.function);
        }
    }
    EXPECT_EQ(port->GetFunction(nullptr), E_POINTER);
    // The recorder lives on this test's stack, so it is unregistered before it goes out of scope.
    EXPECT_EQ(port->RemoveCallback(&rec), S_OK);
}

TEST_F(DeviceRoot, SerialPortSendsAnyKnownFunctionAndRefusesOthers)
{
    sim::Topology t = DeviceTopology(); // PTZ supported, GVG not
    Connect(t);
    // Discards what connecting sent, so the count of one message below covers SetFunction alone.
    TakeSent();
    IVynSwitcherSerialPort* port = Port();
    struct Row {
        const char* code;
        HRESULT set;
        int wire; // -1: nothing sent
        HRESULT supportResult;
        bool supported;
    };
    const Row rows[] = {{"spfn", S_OK, 0, S_OK, true},
                        {"spfp", S_OK, 1, S_OK, true},
                        {"spfg", S_OK, 2, S_OK, false}, // sent although the model lacks it
                        {"spfx", E_INVALIDARG, -1, E_INVALIDARG, false}};
    for (const Row& r : rows) {
        const uint32_t code = VynFourCC(reinterpret_cast<const char(&)[5]>(*r.code));
        EXPECT_EQ(port->SetFunction(code), r.set) << r.code;
        std::vector<Bytes> s = TakeSent();
        if (r.wire < 0) {
            EXPECT_TRUE(s.empty());
        } else {
            ASSERT_EQ(s.size(), 1u);
            EXPECT_EQ(s[0], Atom("SPtM", {{"function", uint64_t(r.wire)}}));
        }
        // Starts as the opposite of the expected value, so a call that leaves it untouched fails
        // the row. For "spfx" it starts true and must come back false, even though the call
        // returns E_INVALIDARG.
        bool supported = !r.supported;
        EXPECT_EQ(port->DoesSupportFunction(code, &supported), r.supportResult) << r.code;
        EXPECT_EQ(supported, r.supported) << r.code;
    }
    bool b;
    EXPECT_EQ(port->DoesSupportFunction(VynFourCC("spfn"), nullptr), E_POINTER);
    // "spfp" was accepted in the table above, so the E_FAIL here comes from the failed send.
    sendResult = E_FAIL;
    EXPECT_EQ(port->SetFunction(VynFourCC("spfp")), E_FAIL);
    (void)b;
}

} // namespace
