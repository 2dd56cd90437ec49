// The display clock, multiviews and the Tessara compositor with its boxes and border, driven
// through their handlers with a fake root that records the sends.
#include "CVynSwitcherDisplayClock.h"
#include "CVynSwitcherInput.h"
#include "CVynSwitcherMultiView.h"
#include "CVynSwitcherTessara.h"
#include "VideoTestRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One number in a message. The offset counts from the start of the message, so the body begins at
// 8 after the header. Negative numbers are written as uint16_t(-16000), that is 49536, because a
// braced list does not allow a negative constant to become unsigned.
struct Field {
    size_t offset;
    unsigned width;
    uint32_t value;
};

// Expected wire bytes: header, the listed big-endian fields, zero elsewhere.
Bytes Wire(const char (&code)[5], uint16_t size, std::initializer_list<Field> fields)
{
    // Bytes that no field sets stay zero, so a setter that fills in anything extra fails the
    // comparison.
    Bytes b(size, 0);
    // The length goes high byte first into bytes 0 and 1, bytes 2 and 3 stay zero, and the code
    // follows in bytes 4 to 7.
    b[0] = uint8_t(size >> 8);
    b[1] = uint8_t(size);
    for (int i = 0; i < 4; ++i)
        b[4 + i] = uint8_t(code[i]);
    // The most significant byte comes first. For {10, 2, 1000}, where 1000 is 0x03E8, the shifts
    // are 8 and then 0, which puts 0x03 at offset 10 and 0xE8 at offset 11.
    for (const Field& f : fields)
        for (unsigned i = 0; i < f.width; ++i)
            b[f.offset + i] = uint8_t(f.value >> (8 * (f.width - 1 - i)));
    return b;
}

// A received message in host order with the listed fields.
Bytes Host(const char (&code)[5], uint16_t size, std::initializer_list<Field> fields)
{
    Bytes b = HostAtom(code, size);
    // The numbers are stored as the machine holds them, unlike in Wire, because the handlers are
    // called directly and read their fields in host order. Any width other than 1 or 2 is written
    // as four bytes, and memcpy avoids an unaligned store.
    for (const Field& f : fields) {
        if (f.width == 1)
            b[f.offset] = uint8_t(f.value);
        else if (f.width == 2)
            Put16(b, f.offset, uint16_t(f.value));
        else
            std::memcpy(b.data() + f.offset, &f.value, 4);
    }
    return b;
}

// Multiview events with their window argument.
class MultiViewEvents : public IVynSwitcherMultiViewCallback {
public:
    // No interface is offered, and the output is nulled as COM requires on failure.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Counts without deleting, since the object lives on the test's stack. The initial 1 stands
    // for the test itself, so a count of 1 after RemoveCallback shows that the multiview kept
    // nothing.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event, int32_t window) override
    {
        // Stored without a lock, which is enough because the tests call the handlers on their own
        // thread and the notifications arrive within those calls. Events that concern the whole
        // multiview carry window -1.
        events.emplace_back(event, window);
        return S_OK;
    }
    std::atomic<int> refs{1};
    std::vector<std::pair<uint32_t, int32_t>> events;
};

// Capabilities of a multiview: windows, then the flags at offsets 9-16.
Bytes Caps(uint8_t windows, bool layout, bool route, bool vu, bool safeArea, bool swap, bool quadrants)
{
    // Bytes 11 and 12 are left at zero. The index byte is not set either, as the message is handed
    // straight to one multiview instead of being routed by index.
    return Host("_MvC", 20, {{8, 1, windows}, {9, 1, layout}, {10, 1, route}, {13, 1, vu}, {14, 1, safeArea},
                             {15, 1, swap}, {16, 1, quadrants}});
}

// Holds three multiviews with different capabilities, an auxiliary output with its clock, and a
// compositor with four boxes and a border. All of them share one fake root, so every message they
// send ends up in the same record.
class VideoFeatures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Makes the ids of the two special inputs created below known to the fake root.
        root->inputs.insert(6000);
        root->inputs.insert(8001);
        // Builds a multiview and gives it its capabilities at once, because its setters are
        // refused without them. The message is copied since the handler takes a pointer to mutable
        // bytes.
        auto multiView = [&](int64_t index, const Bytes& caps) {
            VynFeatureArgs a;
            a.index = index;
            std::unique_ptr<CVynSwitcherMultiView> mv(new CVynSwitcherMultiView(rootRef, a));
            Bytes c = caps;
            mv->HandleRoutedAtom(VynFourCC("_MvC"), c.data());
            return mv;
        };
        // The fully capable multiview has index 1 and the others index 0, so the expected messages
        // also show that the index byte comes from the object. The basic one can change layout and
        // route windows but has no meters, safe area, swap or quadrants; the last one has no
        // capability flag at all.
        full = multiView(1, Caps(10, true, true, true, true, true, true));
        basic = multiView(0, Caps(10, true, true, false, false, false, false));
        none = multiView(0, Caps(10, false, false, false, false, false, false));

        // An auxiliary output input with its clock.
        VynFeatureArgs in;
        in.index = 8001;
        auxInput.reset(new CVynSwitcherInput(rootRef, in));
        VynFeatureArgs auxArgs;
        auxArgs.holder = auxInput.get();
        // Ownership of the part moves into the input, so it is fetched back through GetPart for
        // the next step.
        auxInput->InitialiseAsType(129, std::unique_ptr<VynFeature>(new CVynSwitcherInputAux(rootRef, auxArgs)));
        auto* aux = static_cast<CVynSwitcherInputAux*>(auxInput->GetPart());
        VynFeatureArgs clockArgs;
        clockArgs.holder = aux;
        // The clock names the auxiliary output as its holder and is then owned by it. The plain
        // pointer stays usable for as long as auxInput lives.
        clock = new CVynSwitcherDisplayClock(rootRef, clockArgs);
        aux->SetDisplayClock(std::unique_ptr<VynFeature>(clock));

        // A compositor input: compositor 1 with 4 boxes and a border.
        VynFeatureArgs tin;
        tin.index = 6000;
        tessaraInput.reset(new CVynSwitcherInput(rootRef, tin));
        VynFeatureArgs targs;
        // Index 1 shows up as the compositor number in all expected compositor, box and border
        // messages.
        targs.index = 1;
        targs.boxes = 4;
        targs.border = true;
        targs.holder = tessaraInput.get();
        tessaraInput->InitialiseAsType(6, std::unique_ptr<VynFeature>(new CVynSwitcherInputTessara(rootRef, targs)));
        tessara = static_cast<CVynSwitcherInputTessara*>(tessaraInput->GetPart());
        // Boxes count from 0, so of the four boxes this is the third. The box and the border
        // belong to the compositor and must not be deleted here.
        box = tessara->GetBox(2);
        border = tessara->GetBorder();
        // Discards anything recorded during construction, so each test starts with an empty list
        // of sends.
        root->Clear();
    }

    // Declared first on purpose: root below is initialised from it, and since members are
    // destroyed in reverse order, the fixture lets go of the root after the objects that use it.
    std::shared_ptr<FakeVideoRoot> rootRef = std::make_shared<FakeVideoRoot>();
    FakeVideoRoot* root = rootRef.get();
    std::unique_ptr<CVynSwitcherMultiView> full, basic, none;
    std::unique_ptr<CVynSwitcherInput> auxInput, tessaraInput;
    // These four point into objects owned by auxInput and tessaraInput.
    CVynSwitcherDisplayClock* clock = nullptr;
    CVynSwitcherInputTessara* tessara = nullptr;
    CVynSwitcherTessaraBox* box = nullptr;
    CVynSwitcherTessaraBorder* border = nullptr;
};

// One row of the table below: a label for failure output, the call, and the complete message it
// must send.
struct SetterCase {
    const char* name;
    std::function<HRESULT()> call;
    // Most property messages start with a mask that says which field is meant. Setting the clock
    // size, for instance, gives mask 2 at offset 8 and the value at offset 12, with the other
    // properties left at zero.
    Bytes wire;
};

// Covers the scaling, rounding, clamping and mask of each setter by comparing whole messages.
// Rounding differs by object: the clock position is cut towards zero, so -0.0015 * 1000 = -1.5 is
// sent as -1 (0xFFFF) and 1.9 as 1, while a box position is rounded, so -1.236 * 100 = -123.6 is
// sent as -124.
TEST_F(VideoFeatures, EverySetterSendsItsMessage)
{
    // Out-of-range values are clamped before scaling: clock x 20 becomes 16 and is sent as 16000,
    // box size 0.01 becomes 0.07 and is sent as 70, crop left 40 becomes 32 and is sent as 32000.
    // Angles wrap instead: hue -90 is sent as 2700 and light direction 405 as 450, both in tenths
    // of a degree. Resetting the crop sets the four crop bits together, 64 + 128 + 256 + 512 =
    // 960. Opacity 0.29 guards against truncation, as 0.29 * 100 is slightly below 29 in floating
    // point.
    const SetterCase cases[] = {
        // Multiview 1 (every capability).
        {"layout", [&] { return full->SetLayout(12); }, Wire("CMvP", 12, {{8, 1, 1}, {9, 1, 1}, {10, 1, 12}})},
        {"quadrant layout", [&] { return full->SetLayout(7); }, Wire("CMvP", 12, {{8, 1, 1}, {9, 1, 1}, {10, 1, 7}})},
        {"swap", [&] { return full->SetProgramPreviewSwapped(true); },
         Wire("CMvP", 12, {{8, 1, 2}, {9, 1, 1}, {11, 1, 1}})},
        {"window input", [&] { return full->SetWindowInput(2, 1000); },
         Wire("CMvI", 12, {{8, 1, 1}, {9, 1, 2}, {10, 2, 1000}})},
        {"programme window with quadrants", [&] { return full->SetWindowInput(0, 3); },
         Wire("CMvI", 12, {{8, 1, 1}, {9, 1, 0}, {10, 2, 3}})},
        {"vu meter", [&] { return full->SetVuMeterEnabled(3, true); },
         Wire("VuMS", 12, {{8, 1, 1}, {9, 1, 3}, {10, 1, 1}})},
        {"opacity 0.999 rounds up", [&] { return full->SetVuMeterOpacity(0.999); }, Wire("VuMo", 12, {{8, 1, 1}, {9, 1, 100}})},
        {"opacity 0.29 stays 29", [&] { return full->SetVuMeterOpacity(0.29); }, Wire("VuMo", 12, {{8, 1, 1}, {9, 1, 29}})},
        {"opacity 0.334 rounds down", [&] { return full->SetVuMeterOpacity(0.334); }, Wire("VuMo", 12, {{8, 1, 1}, {9, 1, 33}})},
        {"opacity 1.0", [&] { return full->SetVuMeterOpacity(1.0); }, Wire("VuMo", 12, {{8, 1, 1}, {9, 1, 100}})},
        {"opacity 7 clamps", [&] { return full->SetVuMeterOpacity(7.0); }, Wire("VuMo", 12, {{8, 1, 1}, {9, 1, 100}})},
        {"opacity -inf clamps", [&] { return full->SetVuMeterOpacity(-kInf); }, Wire("VuMo", 12, {{8, 1, 1}})},
        {"opacity NaN", [&] { return full->SetVuMeterOpacity(kNaN); }, Wire("VuMo", 12, {{8, 1, 1}})},
        {"safe area", [&] { return full->SetSafeAreaEnabled(9, true); },
         Wire("SaMw", 12, {{8, 1, 1}, {9, 1, 9}, {10, 1, 1}})},
        {"basic layout", [&] { return basic->SetLayout(3); }, Wire("CMvP", 12, {{8, 1, 1}, {10, 1, 3}})},
        {"basic window 2", [&] { return basic->SetWindowInput(2, 2); }, Wire("CMvI", 12, {{9, 1, 2}, {10, 2, 2}})},
        // Display clock 0.
        {"clock enabled", [&] { return clock->SetEnabled(true); }, Wire("DCPC", 36, {{8, 2, 1}, {11, 1, 1}})},
        {"clock size 150", [&] { return clock->SetSize(150); }, Wire("DCPC", 36, {{8, 2, 2}, {12, 2, 100}})},
        {"clock opacity", [&] { return clock->SetOpacity(100); }, Wire("DCPC", 36, {{8, 2, 4}, {14, 2, 100}})},
        {"clock x 20", [&] { return clock->SetPositionX(20.0); }, Wire("DCPC", 36, {{8, 2, 8}, {16, 2, 16000}})},
        {"clock x -0.0015", [&] { return clock->SetPositionX(-0.0015); },
         Wire("DCPC", 36, {{8, 2, 8}, {16, 2, 0xFFFF}})},
        {"clock x 0.0019", [&] { return clock->SetPositionX(0.0019); }, Wire("DCPC", 36, {{8, 2, 8}, {16, 2, 1}})},
        {"clock x NaN", [&] { return clock->SetPositionX(kNaN); }, Wire("DCPC", 36, {{8, 2, 8}})},
        {"clock x -inf", [&] { return clock->SetPositionX(-kInf); },
         Wire("DCPC", 36, {{8, 2, 8}, {16, 2, uint16_t(-16000)}})},
        {"clock y -12.5", [&] { return clock->SetPositionY(-12.5); },
         Wire("DCPC", 36, {{8, 2, 16}, {18, 2, uint16_t(-9000)}})},
        {"clock auto hide", [&] { return clock->SetAutoHide(true); }, Wire("DCPC", 36, {{8, 2, 32}, {20, 1, 1}})},
        {"clock start", [&] { return clock->SetStartFrom(1, 2, 3, 4); },
         Wire("DCPC", 36, {{8, 2, 64}, {21, 4, 0x01020304}})},
        {"clock start frames", [&] { return clock->SetStartFromFrames(90000); },
         Wire("DCPC", 36, {{8, 2, 128}, {28, 4, 90000}})},
        {"clock mode", [&] { return clock->SetClockMode(VynFourCC("dtyT")); },
         Wire("DCPC", 36, {{8, 2, 256}, {32, 1, 2}})},
        {"clock start command", [&] { return clock->Start(); }, Wire("DCSC", 12, {{9, 1, 1}})},
        {"clock stop command", [&] { return clock->Stop(); }, Wire("DCSC", 12, {{9, 1, 0}})},
        {"clock reset command", [&] { return clock->Reset(); }, Wire("DCSC", 12, {{9, 1, 2}})},
        {"clock time request", [&] { return clock->RequestTime(); }, Wire("DSTR", 12, {})},
        // Compositor 1.
        {"fill", [&] { return tessara->SetInputFill(2); }, Wire("CSSc", 24, {{8, 1, 1}, {9, 1, 1}, {10, 2, 2}})},
        {"cut", [&] { return tessara->SetInputCut(3); }, Wire("CSSc", 24, {{8, 1, 2}, {9, 1, 1}, {12, 2, 3}})},
        {"art foreground", [&] { return tessara->SetArtOption(VynFourCC("frgd")); },
         Wire("CSSc", 24, {{8, 1, 4}, {9, 1, 1}, {14, 1, 1}})},
        {"art background", [&] { return tessara->SetArtOption(VynFourCC("bkgd")); },
         Wire("CSSc", 24, {{8, 1, 4}, {9, 1, 1}})},
        {"pre-multiplied", [&] { return tessara->SetPreMultiplied(true); },
         Wire("CSSc", 24, {{8, 1, 8}, {9, 1, 1}, {15, 1, 1}})},
        {"clip", [&] { return tessara->SetClip(0.5); }, Wire("CSSc", 24, {{8, 1, 16}, {9, 1, 1}, {16, 2, 500}})},
        {"clip clamps", [&] { return tessara->SetClip(2.0); },
         Wire("CSSc", 24, {{8, 1, 16}, {9, 1, 1}, {16, 2, 1000}})},
        {"gain rounds", [&] { return tessara->SetGain(0.1236); },
         Wire("CSSc", 24, {{8, 1, 32}, {9, 1, 1}, {18, 2, 124}})},
        {"inverse", [&] { return tessara->SetInverse(true); }, Wire("CSSc", 24, {{8, 1, 64}, {9, 1, 1}, {20, 1, 1}})},
        // Box 2 of compositor 1 (16:9: x within 48, y within 34, crops 0-18 and 0-32).
        {"box enabled", [&] { return box->SetEnabled(true); },
         Wire("CSBP", 32, {{8, 2, 1}, {10, 1, 1}, {11, 1, 2}, {12, 1, 1}})},
        {"box input", [&] { return box->SetInputSource(1000); },
         Wire("CSBP", 32, {{8, 2, 2}, {10, 1, 1}, {11, 1, 2}, {14, 2, 1000}})},
        {"box x 60", [&] { return box->SetPositionX(60); },
         Wire("CSBP", 32, {{8, 2, 4}, {10, 1, 1}, {11, 1, 2}, {16, 2, 4800}})},
        {"box x -60", [&] { return box->SetPositionX(-60); },
         Wire("CSBP", 32, {{8, 2, 4}, {10, 1, 1}, {11, 1, 2}, {16, 2, uint16_t(-4800)}})},
        {"box y rounds", [&] { return box->SetPositionY(-1.236); },
         Wire("CSBP", 32, {{8, 2, 8}, {10, 1, 1}, {11, 1, 2}, {18, 2, uint16_t(-124)}})},
        {"box y +inf", [&] { return box->SetPositionY(kInf); },
         Wire("CSBP", 32, {{8, 2, 8}, {10, 1, 1}, {11, 1, 2}, {18, 2, 3400}})},
        {"box size 0.01", [&] { return box->SetSize(0.01); },
         Wire("CSBP", 32, {{8, 2, 16}, {10, 1, 1}, {11, 1, 2}, {20, 2, 70}})},
        {"box size 2", [&] { return box->SetSize(2.0); },
         Wire("CSBP", 32, {{8, 2, 16}, {10, 1, 1}, {11, 1, 2}, {20, 2, 1000}})},
        {"box cropped", [&] { return box->SetCropped(true); },
         Wire("CSBP", 32, {{8, 2, 32}, {10, 1, 1}, {11, 1, 2}, {22, 1, 1}})},
        {"crop top -1", [&] { return box->SetCropTop(-1); }, Wire("CSBP", 32, {{8, 2, 64}, {10, 1, 1}, {11, 1, 2}})},
        {"crop bottom", [&] { return box->SetCropBottom(5.5); },
         Wire("CSBP", 32, {{8, 2, 128}, {10, 1, 1}, {11, 1, 2}, {26, 2, 5500}})},
        {"crop left 40", [&] { return box->SetCropLeft(40); },
         Wire("CSBP", 32, {{8, 2, 256}, {10, 1, 1}, {11, 1, 2}, {28, 2, 32000}})},
        {"crop right", [&] { return box->SetCropRight(1.5); },
         Wire("CSBP", 32, {{8, 2, 512}, {10, 1, 1}, {11, 1, 2}, {30, 2, 1500}})},
        {"reset crop", [&] { return box->ResetCrop(); }, Wire("CSBP", 32, {{8, 2, 960}, {10, 1, 1}, {11, 1, 2}})},
        // Border of compositor 1.
        {"border enabled", [&] { return border->SetBorderEnabled(true); },
         Wire("CSBd", 32, {{8, 2, 1}, {10, 1, 1}, {11, 1, 1}})},
        {"border bevel", [&] { return border->SetBorderBevel(VynFourCC("inin")); },
         Wire("CSBd", 32, {{8, 2, 2}, {10, 1, 1}, {12, 1, 2}})},
        {"outer width", [&] { return border->SetBorderWidthOut(0.5); },
         Wire("CSBd", 32, {{8, 2, 4}, {10, 1, 1}, {14, 2, 50}})},
        {"outer width clamps to w", [&] { return border->SetBorderWidthOut(100); },
         Wire("CSBd", 32, {{8, 2, 4}, {10, 1, 1}, {14, 2, 1600}})},
        {"inner width", [&] { return border->SetBorderWidthIn(0.256); },
         Wire("CSBd", 32, {{8, 2, 8}, {10, 1, 1}, {16, 2, 26}})},
        {"outer softness", [&] { return border->SetBorderSoftnessOut(0.4); },
         Wire("CSBd", 32, {{8, 2, 16}, {10, 1, 1}, {18, 1, 40}})},
        {"inner softness 3 clamps", [&] { return border->SetBorderSoftnessIn(3.0); },
         Wire("CSBd", 32, {{8, 2, 32}, {10, 1, 1}, {19, 1, 100}})},
        {"bevel softness", [&] { return border->SetBorderBevelSoftness(-2); },
         Wire("CSBd", 32, {{8, 2, 64}, {10, 1, 1}})},
        {"bevel position", [&] { return border->SetBorderBevelPosition(1.0); },
         Wire("CSBd", 32, {{8, 2, 128}, {10, 1, 1}, {21, 1, 100}})},
        {"hue 360 wraps", [&] { return border->SetBorderHue(360.0); }, Wire("CSBd", 32, {{8, 2, 256}, {10, 1, 1}})},
        {"hue -90", [&] { return border->SetBorderHue(-90.0); },
         Wire("CSBd", 32, {{8, 2, 256}, {10, 1, 1}, {22, 2, 2700}})},
        {"saturation clamps", [&] { return border->SetBorderSaturation(5.0); },
         Wire("CSBd", 32, {{8, 2, 512}, {10, 1, 1}, {24, 2, 1000}})},
        {"luma", [&] { return border->SetBorderLuma(0.3); },
         Wire("CSBd", 32, {{8, 2, 1024}, {10, 1, 1}, {26, 2, 300}})},
        {"light direction", [&] { return border->SetBorderLightSourceDirection(405.0); },
         Wire("CSBd", 32, {{8, 2, 2048}, {10, 1, 1}, {28, 2, 450}})},
        {"light altitude", [&] { return border->SetBorderLightSourceAltitude(0.6); },
         Wire("CSBd", 32, {{8, 2, 4096}, {10, 1, 1}, {30, 1, 60}})},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the record before each row, so the single message expected below belongs to this
        // call.
        root->Clear();
        EXPECT_EQ(c.call(), S_OK);
        auto sent = root->Sent();
        // Has to be fatal, because sent[0] does not exist if nothing was sent.
        ASSERT_EQ(sent.size(), 1u);
        // Comparing all bytes also catches a wrong length, a wrong mask or a stray value in
        // another field.
        EXPECT_EQ(sent[0], c.wire);
    }
}

// A refused call must report the right code and leave the wire untouched. Missing capabilities
// mostly give E_FAIL and bad values E_INVALIDARG, but a quadrant layout on a multiview without
// quadrants gives E_NOTIMPL.
TEST_F(VideoFeatures, RefusalsSendNothing)
{
    // S_FALSE counts as success for the SUCCEEDED macro, so the exact code is compared. It is
    // returned for window 1 of a multiview without quadrants, whose input follows the bus. With
    // ten windows the valid numbers are 0 to 9, so 10 is the first one refused. NaN is refused by
    // the compositor, box and border setters here, whereas the clock position and the meter
    // opacity accept it and send 0.
    const struct {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT expected;
    } cases[] = {
        {"layout without the capability", [&] { return none->SetLayout(12); }, E_FAIL},
        {"layout above 15", [&] { return basic->SetLayout(16); }, E_INVALIDARG},
        {"quadrant layout without quadrants", [&] { return basic->SetLayout(7); }, E_NOTIMPL},
        {"window input without routing", [&] { return none->SetWindowInput(2, 1); }, E_FAIL},
        {"window out of range", [&] { return basic->SetWindowInput(10, 1); }, E_INVALIDARG},
        {"unknown input", [&] { return basic->SetWindowInput(2, 99); }, E_INVALIDARG},
        {"programme window follows the bus", [&] { return basic->SetWindowInput(1, 1); }, S_FALSE},
        {"vu window out of range first", [&] { return basic->SetVuMeterEnabled(40, true); }, E_INVALIDARG},
        {"vu without meters", [&] { return basic->SetVuMeterEnabled(3, true); }, E_FAIL},
        {"opacity without meters", [&] { return basic->SetVuMeterOpacity(0.5); }, E_FAIL},
        {"safe area window out of range", [&] { return basic->SetSafeAreaEnabled(10, true); }, E_INVALIDARG},
        {"safe area without toggle", [&] { return basic->SetSafeAreaEnabled(2, true); }, E_FAIL},
        {"swap without the capability", [&] { return basic->SetProgramPreviewSwapped(true); }, E_FAIL},
        {"clock mode code", [&] { return clock->SetClockMode(VynFourCC("dtyX")); }, E_INVALIDARG},
        {"fill input", [&] { return tessara->SetInputFill(99); }, E_INVALIDARG},
        {"cut input", [&] { return tessara->SetInputCut(-1); }, E_INVALIDARG},
        {"art option", [&] { return tessara->SetArtOption(VynFourCC("bkgx")); }, E_INVALIDARG},
        {"clip NaN", [&] { return tessara->SetClip(kNaN); }, E_INVALIDARG},
        {"gain NaN", [&] { return tessara->SetGain(kNaN); }, E_INVALIDARG},
        {"box input", [&] { return box->SetInputSource(70000); }, E_INVALIDARG},
        {"box x NaN", [&] { return box->SetPositionX(kNaN); }, E_INVALIDARG},
        {"box size NaN", [&] { return box->SetSize(kNaN); }, E_INVALIDARG},
        {"crop NaN", [&] { return box->SetCropLeft(kNaN); }, E_INVALIDARG},
        {"bevel code", [&] { return border->SetBorderBevel(VynFourCC("xxxx")); }, E_INVALIDARG},
        {"hue NaN", [&] { return border->SetBorderHue(kNaN); }, E_INVALIDARG},
        {"light direction inf", [&] { return border->SetBorderLightSourceDirection(kInf); }, E_INVALIDARG},
        {"saturation NaN", [&] { return border->SetBorderSaturation(kNaN); }, E_INVALIDARG},
        {"width NaN", [&] { return border->SetBorderWidthIn(kNaN); }, E_INVALIDARG},
        {"softness NaN", [&] { return border->SetBorderSoftnessOut(kNaN); }, E_INVALIDARG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.expected);
        // The record is not cleared between rows, so a row that does send something makes the rows
        // after it fail as well; the first failure is the one to look at.
        EXPECT_TRUE(root->Sent().empty());
    }
    // The getter checks the capability before the range, the setter the other way round.
    bool b = false;
    // Window 40 is out of range for both multiviews. The basic one has no meters and fails on that
    // first; the full one gets as far as the range check.
    EXPECT_EQ(basic->GetVuMeterEnabled(40, &b), E_FAIL);
    EXPECT_EQ(full->GetVuMeterEnabled(40, &b), E_INVALIDARG);
    // The safe area getter differs from the meter getter: this multiview has no safe area either,
    // yet the window number is what it reports.
    EXPECT_EQ(basic->GetSafeAreaEnabled(40, &b), E_INVALIDARG);
    double opacity = 0;
    // The capability is checked before the pointer, so a null pointer gives E_POINTER only where
    // meters exist.
    EXPECT_EQ(basic->GetVuMeterOpacity(nullptr), E_FAIL);
    EXPECT_EQ(full->GetVuMeterOpacity(nullptr), E_POINTER);
    EXPECT_EQ(full->GetVuMeterOpacity(&opacity), S_OK);
    // A failed send is passed back.
    root->sendResult = E_FAIL;
    EXPECT_EQ(clock->Start(), E_FAIL);
    EXPECT_EQ(box->ResetCrop(), E_FAIL);
}

// Feeds state messages straight to the handler and checks which events follow, in which order and
// for which window. Values equal to the stored ones, and windows that do not exist, must stay
// silent.
TEST_F(VideoFeatures, MultiViewStateNotifiesChangesWithTheirWindow)
{
    MultiViewEvents events;
    ASSERT_EQ(full->AddCallback(&events), S_OK);
    // Window 3 now shows input 1000, and the byte at offset 12 says that this input supports a
    // meter. Both differ from the initial state, so one message gives two events.
    Bytes in = Host("MvIn", 16, {{8, 1, 1}, {9, 1, 3}, {10, 2, 1000}, {12, 1, 1}});
    full->HandleRoutedAtom(VynFourCC("MvIn"), in.data());
    using E = std::vector<std::pair<uint32_t, int32_t>>;
    EXPECT_EQ(events.events, (E{{VynFourCC("wdwC"), 3}, {VynFourCC("vmsC"), 3}}));
    int64_t input = 0;
    bool supported = false;
    EXPECT_EQ(full->GetWindowInput(3, &input), S_OK);
    EXPECT_EQ(input, 1000);
    EXPECT_EQ(full->CurrentInputSupportsVuMeter(3, &supported), S_OK);
    EXPECT_TRUE(supported);

    events.events.clear();
    Bytes vu = Host("VuMC", 12, {{8, 1, 1}, {9, 1, 4}, {10, 1, 0}});
    full->HandleRoutedAtom(VynFourCC("VuMC"), vu.data()); // repeats the current flag
    Bytes safe = Host("SaMw", 12, {{8, 1, 1}, {9, 1, 4}, {10, 1, 1}});
    full->HandleRoutedAtom(VynFourCC("SaMw"), safe.data());
    Bytes props = Host("MvPr", 12, {{8, 1, 1}, {9, 1, 7}, {10, 1, 1}});
    full->HandleRoutedAtom(VynFourCC("MvPr"), props.data());
    Bytes opacity = Host("VuMo", 12, {{8, 1, 1}, {9, 1, 55}});
    full->HandleRoutedAtom(VynFourCC("VuMo"), opacity.data());
    // Window 10 is one past the last of the ten windows, so the message is dropped and adds
    // nothing to the list below.
    Bytes outside = Host("MvIn", 16, {{8, 1, 1}, {9, 1, 10}, {10, 2, 2}});
    full->HandleRoutedAtom(VynFourCC("MvIn"), outside.data());
    // The safe area event names its window, while layout, swap and opacity belong to the whole
    // multiview and carry -1. The one properties message yields both the layout and the swap
    // event.
    EXPECT_EQ(events.events,
              (E{{VynFourCC("saeC"), 4}, {VynFourCC("lotC"), -1}, {VynFourCC("ppsC"), -1}, {VynFourCC("vmoC"), -1}}));
    double o = 0;
    EXPECT_EQ(full->GetVuMeterOpacity(&o), S_OK);
    EXPECT_DOUBLE_EQ(o, 0.55);

    // A cached quadrant layout reads back only where quadrants exist.
    uint32_t layout = 0;
    EXPECT_EQ(full->GetLayout(&layout), S_OK);
    EXPECT_EQ(layout, 7u);
    basic->HandleRoutedAtom(VynFourCC("MvPr"), props.data());
    EXPECT_EQ(basic->GetLayout(&layout), E_FAIL);

    // A second capabilities message changes nothing.
    Bytes again = Caps(4, false, false, false, false, false, false);
    full->HandleRoutedAtom(VynFourCC("_MvC"), again.data());
    uint32_t count = 0;
    EXPECT_EQ(full->GetWindowCount(&count), S_OK);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(full->SetLayout(12), S_OK);
    EXPECT_EQ(full->RemoveCallback(&events), S_OK);
    EXPECT_EQ(events.refs, 1);
}

// The state messages a multiview of n windows expects.
void Feed(CVynSwitcherMultiView& mv, uint8_t windows, bool opacity, bool vu, bool safeArea, int skipWindow = -1)
{
    // Layout and swap come in one message for the whole multiview, as does the opacity below; the
    // remaining messages are sent once per window.
    Bytes props = Host("MvPr", 12, {{9, 1, 12}});
    mv.HandleRoutedAtom(VynFourCC("MvPr"), props.data());
    if (opacity) {
        Bytes o = Host("VuMo", 12, {{9, 1, 80}});
        mv.HandleRoutedAtom(VynFourCC("VuMo"), o.data());
    }
    for (uint8_t w = 0; w < windows; ++w) {
        // The window number is promoted to int for this comparison, so the default of -1 matches
        // no window and nothing is skipped.
        if (w == skipWindow)
            continue;
        Bytes in = Host("MvIn", 16, {{9, 1, w}, {10, 2, 1}});
        mv.HandleRoutedAtom(VynFourCC("MvIn"), in.data());
        if (vu) {
            Bytes v = Host("VuMC", 12, {{9, 1, w}});
            mv.HandleRoutedAtom(VynFourCC("VuMC"), v.data());
        }
        if (safeArea) {
            Bytes s = Host("SaMw", 12, {{9, 1, w}});
            mv.HandleRoutedAtom(VynFourCC("SaMw"), s.data());
        }
    }
}

// Validity depends on having received exactly the state that the capabilities call for, neither
// less nor more.
TEST_F(VideoFeatures, MultiViewValidityIsExact)
{
    // With six windows, a plain multiview needs 1 properties message and 6 window messages, 7 in
    // all. Meters add 1 opacity and 6 flag messages, making 14, and a safe area adds 6, making 13.
    // An opacity report on a plain multiview makes 8, and that surplus leaves it invalid.
    const struct {
        const char* name;
        bool vuCaps, safeCaps;
        bool opacity, vu, safeArea;
        int skip;
        bool valid;
    } cases[] = {
        {"plain", false, false, false, false, false, -1, true},
        {"plain with an opacity report", false, false, true, false, false, -1, false},
        {"plain missing a window", false, false, false, false, false, 5, false},
        {"vu complete", true, false, true, true, false, -1, true},
        {"vu without opacity", true, false, false, true, false, -1, false},
        {"vu without window flags", true, false, true, false, false, -1, false},
        {"safe area complete", false, true, false, false, true, -1, true},
        {"safe area missing", false, true, false, false, false, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VynFeatureArgs a;
        // Received state accumulates in the object, so each row starts with a new one.
        CVynSwitcherMultiView mv(rootRef, a);
        // Before the capabilities arrive the multiview cannot know what to expect, so it must not
        // count as valid.
        EXPECT_FALSE(mv.IsValid());
        Bytes caps = Caps(6, true, true, c.vuCaps, c.safeCaps, false, false);
        mv.HandleRoutedAtom(VynFourCC("_MvC"), caps.data());
        Feed(mv, 6, c.opacity, c.vu, c.safeArea, c.skip);
        EXPECT_EQ(mv.IsValid(), c.valid);
    }
    // 32 windows or more: ignored, never valid, every window message dropped.
    VynFeatureArgs a;
    CVynSwitcherMultiView big(rootRef, a);
    Bytes caps = Caps(32, true, true, false, false, false, false);
    big.HandleRoutedAtom(VynFourCC("_MvC"), caps.data());
    Feed(big, 32, false, false, false);
    EXPECT_FALSE(big.IsValid());
    int64_t input = 0;
    // Even window 0 is out of range, because the ignored capabilities left the multiview without
    // windows.
    EXPECT_EQ(big.GetWindowInput(0, &input), E_INVALIDARG);
}

// The answer depends on both the product and the multiview's own capabilities. The same object is
// asked under two product ids and its answer changes, so the id is looked up at each call and not
// fixed at construction.
TEST_F(VideoFeatures, VuOpacityControlFollowsTheProductTable)
{
    bool can = true;
    root->productId = VynFourCC("IXs1"); // fixed-opacity model
    EXPECT_EQ(full->CanAdjustVuMeterOpacity(&can), S_OK);
    EXPECT_FALSE(can);
    root->productId = VynFourCC("IXc1");
    EXPECT_EQ(full->CanAdjustVuMeterOpacity(&can), S_OK);
    EXPECT_TRUE(can);
    // Having no meters is a plain "no" with S_OK here, unlike GetVuMeterOpacity, which fails with
    // E_FAIL on the same multiview.
    EXPECT_EQ(basic->CanAdjustVuMeterOpacity(&can), S_OK);
    EXPECT_FALSE(can); // no VU meters at all
    EXPECT_EQ(full->CanAdjustVuMeterOpacity(nullptr), E_POINTER);
}

TEST_F(VideoFeatures, ClockNotifiesChangedValuesAndEveryTime)
{
    EventRecorder<IVynSwitcherDisplayClockCallback> events;
    ASSERT_EQ(clock->AddCallback(&events), S_OK);
    EXPECT_FALSE(clock->IsValid());
    // Sets enabled, size 50, x -1500 and 10 start seconds. Each differs from its initial zero and
    // gives one event; the fields left at zero give none.
    Bytes props = Host("DCPV", 28, {{9, 1, 1}, {10, 2, 50}, {14, 2, uint16_t(-1500)}, {21, 1, 10}});
    clock->HandleRoutedAtom(VynFourCC("DCPV"), props.data());
    // A single properties message is enough to make the clock valid.
    EXPECT_TRUE(clock->IsValid());
    EXPECT_EQ(events.Events(),
              (std::vector<uint32_t>{VynFourCC("enaC"), VynFourCC("sizC"), VynFourCC("psxC"), VynFourCC("strC")}));
    double x = 0;
    EXPECT_EQ(clock->GetPositionX(&x), S_OK);
    // Positions arrive in thousandths, so -1500 reads back as -1.5.
    EXPECT_DOUBLE_EQ(x, -1.5);

    events.Clear();
    // The same buffer is changed one byte at a time and sent again, so each following event can be
    // traced to a single field.
    props[21] = 11; // only the start seconds
    clock->HandleRoutedAtom(VynFourCC("DCPV"), props.data());
    EXPECT_EQ(events.Events(), (std::vector<uint32_t>{VynFourCC("strC")}));
    events.Clear();
    props[23] = 2; // countdown to time of day
    clock->HandleRoutedAtom(VynFourCC("DCPV"), props.data());
    EXPECT_EQ(events.Events(), (std::vector<uint32_t>{VynFourCC("typC")}));
    uint32_t code = 0;
    EXPECT_EQ(clock->GetClockMode(&code), S_OK);
    EXPECT_EQ(code, VynFourCC("dtyT"));
    // Neither 3 as the state nor 4 as the mode has a code to return, so both getters fail instead
    // of handing out a made-up value.
    props[24] = 3;
    props[23] = 4;
    clock->HandleRoutedAtom(VynFourCC("DCPV"), props.data());
    EXPECT_EQ(clock->GetClockState(&code), E_FAIL);
    EXPECT_EQ(clock->GetClockMode(&code), E_FAIL);

    events.Clear();
    Bytes time = Host("DSTV", 16, {{9, 1, 1}, {10, 1, 2}, {11, 1, 3}, {12, 1, 4}});
    clock->HandleRoutedAtom(VynFourCC("DSTV"), time.data());
    // The time is announced even when it has not changed, in contrast to the properties above, so
    // the same message sent twice gives two events.
    clock->HandleRoutedAtom(VynFourCC("DSTV"), time.data());
    EXPECT_EQ(events.Events(), (std::vector<uint32_t>{VynFourCC("timC"), VynFourCC("timC")}));
    uint8_t h = 0, m = 0, s = 0, f = 0;
    EXPECT_EQ(clock->GetClockTime(&h, &m, &s, &f), S_OK);
    // Compared as int, since uint8_t values would be printed as characters on failure.
    EXPECT_EQ((std::vector<int>{h, m, s, f}), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(clock->GetClockTime(&h, &m, nullptr, &f), E_POINTER);
    EXPECT_EQ(clock->RemoveCallback(&events), S_OK);
}

// The clock, the auxiliary output and the input act as one COM object: each interface can be
// reached from the other, and references taken through any of them are counted on the root.
TEST_F(VideoFeatures, ClockSharesItsAuxiliaryOutputsIdentity)
{
    IVynSwitcherDisplayClock* found = nullptr;
    ASSERT_EQ(auxInput->QueryInterface(IID_IVynSwitcherDisplayClock, reinterpret_cast<LPVOID*>(&found)), S_OK);
    // The cast picks the interface's own base address within the object, which need not equal the
    // address of the object itself.
    EXPECT_EQ(found, static_cast<IVynSwitcherDisplayClock*>(clock));
    // Taken while the reference in found is still held. Querying the input adds one, and releasing
    // both ends one below this value.
    const int before = root->refs;
    IVynSwitcherInput* input = nullptr;
    ASSERT_EQ(clock->QueryInterface(IID_IVynSwitcherInput, reinterpret_cast<LPVOID*>(&input)), S_OK);
    EXPECT_EQ(input, static_cast<IVynSwitcherInput*>(auxInput.get()));
    EXPECT_EQ(root->refs, before + 1);
    input->Release();
    found->Release();
    EXPECT_EQ(root->refs, before - 1);
    // An input that is not an auxiliary output has no clock.
    IVynSwitcherDisplayClock* none = nullptr;
    EXPECT_EQ(tessaraInput->QueryInterface(IID_IVynSwitcherDisplayClock, reinterpret_cast<LPVOID*>(&none)),
              E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

// Follows one compositor from no state to complete state, checking that each message reaches the
// right subscriber and when the compositor starts to count as valid.
TEST_F(VideoFeatures, CompositorRoutesBoxAndBorderMessagesAndCountsValidity)
{
    EventRecorder<IVynSwitcherInputTessaraCallback> art;
    EventRecorder<IVynSwitcherTessaraBoxCallback> box3;
    EventRecorder<IVynSwitcherTessaraBorderCallback> borderEvents;
    ASSERT_EQ(tessara->AddCallback(&art), S_OK);
    ASSERT_EQ(tessara->GetBox(3)->AddCallback(&box3), S_OK);
    ASSERT_EQ(border->AddCallback(&borderEvents), S_OK);

    // Sets fill 2, cut 3, art option 2, clip 250 and inverse. Pre-multiplied and gain stay at zero
    // and so raise no event.
    Bytes src = Host("SSrc", 24, {{8, 1, 1}, {10, 2, 2}, {12, 2, 3}, {14, 1, 2}, {16, 2, 250}, {20, 1, 1}});
    tessara->HandleRoutedAtom(VynFourCC("SSrc"), src.data());
    EXPECT_EQ(art.Events(), (std::vector<uint32_t>{VynFourCC("ipfC"), VynFourCC("ipcC"), VynFourCC("atoC"),
                                                   VynFourCC("clpC"), VynFourCC("invC")}));
    uint32_t option = 0;
    // Art option 2 has no code, so the change is announced but the getter fails. Clip comes in
    // thousandths, and 250 reads back as 0.25.
    EXPECT_EQ(tessara->GetArtOption(&option), E_FAIL);
    double clip = 0;
    EXPECT_EQ(tessara->GetClip(&clip), S_OK);
    EXPECT_DOUBLE_EQ(clip, 0.25);
    EXPECT_FALSE(tessara->IsValid());

    // Runs one past the end on purpose: there are boxes 0 to 3, and the message for box 4 has to
    // be ignored.
    for (uint8_t b = 0; b < 5; ++b) {
        Bytes p = Host("SSBP", 32, {{8, 1, 1}, {9, 1, b}, {10, 1, 1}, {14, 2, uint16_t(-4800)}, {22, 2, 100}});
        tessara->HandleRoutedAtom(VynFourCC("SSBP"), p.data());
    }
    // Five box messages were sent, but the subscriber of box 3 hears of its own alone: enabled, x
    // and the top crop.
    EXPECT_EQ(box3.Events(), (std::vector<uint32_t>{VynFourCC("enbC"), VynFourCC("psxC"), VynFourCC("cptC")}));
    double x = 0;
    EXPECT_EQ(tessara->GetBox(3)->GetPositionX(&x), S_OK);
    EXPECT_DOUBLE_EQ(x, -48.0);
    // Every box has its state but the border has none yet.
    EXPECT_FALSE(tessara->IsValid());
    // Bevel 9 is unknown, hue 1800 is 180.0 in tenths of a degree, and 40 is the altitude of the
    // light. The unknown bevel is still announced as a change.
    Bytes bd = Host("SSBd", 32, {{8, 1, 1}, {10, 1, 9}, {20, 2, 1800}, {28, 1, 40}});
    tessara->HandleRoutedAtom(VynFourCC("SSBd"), bd.data());
    EXPECT_EQ(borderEvents.Events(), (std::vector<uint32_t>{VynFourCC("bvlC"), VynFourCC("hueC"), VynFourCC("lsaC")}));
    // Now everything has arrived: the compositor's own state, all four boxes and the border.
    EXPECT_TRUE(tessara->IsValid());
    uint32_t bevel = 0;
    // This getter answers an unknown value with E_UNEXPECTED rather than E_FAIL as the art option
    // does. The cast is needed because the literal is unsigned and HRESULT is signed.
    EXPECT_EQ(border->GetBorderBevel(&bevel), static_cast<HRESULT>(0x8000FFFF));
    double hue = 0;
    EXPECT_EQ(border->GetBorderHue(&hue), S_OK);
    EXPECT_DOUBLE_EQ(hue, 180.0);

    EXPECT_EQ(tessara->RemoveCallback(&art), S_OK);
    EXPECT_EQ(tessara->GetBox(3)->RemoveCallback(&box3), S_OK);
    EXPECT_EQ(border->RemoveCallback(&borderEvents), S_OK);
}

// A box subscriber that calls back into the compositor from Notify.
class ReentrantBoxCallback : public EventRecorder<IVynSwitcherTessaraBoxCallback> {
public:
    // Calls a getter and a setter of the compositor while it is still delivering the event. If the
    // compositor held a non-recursive lock during Notify, these calls would hang.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event) override
    {
        double clip = 0;
        results.push_back(compositor->GetClip(&clip));
        results.push_back(compositor->SetGain(0.5));
        // The base class still records the event, so the test can check the delivery as well as
        // the results.
        return EventRecorder::Notify(event);
    }
    // Has to be set before the callback is added, because Notify uses it without a check.
    CVynSwitcherInputTessara* compositor = nullptr;
    std::vector<HRESULT> results;
};

TEST_F(VideoFeatures, BoxSubscribersMayCallBackIntoTheCompositor)
{
    ReentrantBoxCallback cb;
    cb.compositor = tessara;
    ASSERT_EQ(box->AddCallback(&cb), S_OK);
    Bytes p = Host("SSBP", 32, {{8, 1, 1}, {9, 1, 2}, {10, 1, 1}});
    tessara->HandleRoutedAtom(VynFourCC("SSBP"), p.data());
    EXPECT_EQ(cb.Events(), (std::vector<uint32_t>{VynFourCC("enbC")}));
    // One event arrived, so there are two results: the getter's and then the setter's.
    EXPECT_EQ(cb.results, (std::vector<HRESULT>{S_OK, S_OK}));
    EXPECT_EQ(box->RemoveCallback(&cb), S_OK);
}

// The border behaves as another face of the input, whereas a box is an object of its own that
// merely shares the compositor's reference count.
TEST_F(VideoFeatures, CompositorFacesForwardReferencesAsTheirOwnerSays)
{
    // The compositor and the border are reached through the input.
    IVynSwitcherInputTessara* art = nullptr;
    ASSERT_EQ(tessaraInput->QueryInterface(IID_IVynSwitcherInputTessara, reinterpret_cast<LPVOID*>(&art)), S_OK);
    EXPECT_EQ(art, static_cast<IVynSwitcherInputTessara*>(tessara));
    IVynSwitcherTessaraBorder* b = nullptr;
    ASSERT_EQ(tessaraInput->QueryInterface(IID_IVynSwitcherTessaraBorder, reinterpret_cast<LPVOID*>(&b)), S_OK);
    EXPECT_EQ(b, static_cast<IVynSwitcherTessaraBorder*>(border));
    // The border answers every interface of the input.
    IVynSwitcherInput* input = nullptr;
    // Goes the opposite way from the queries above, from the border back to the input that holds
    // the compositor.
    ASSERT_EQ(border->QueryInterface(IID_IVynSwitcherInput, reinterpret_cast<LPVOID*>(&input)), S_OK);
    EXPECT_EQ(input, static_cast<IVynSwitcherInput*>(tessaraInput.get()));
    input->Release();
    // A box answers only for itself and counts on the compositor.
    IVynSwitcherInput* none = nullptr;
    EXPECT_EQ(box->QueryInterface(IID_IVynSwitcherInput, reinterpret_cast<LPVOID*>(&none)), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // The count returned here is the baseline: the box's AddRef must return one more and its
    // Release the same number again, which shows that both use one counter. The reference taken
    // here is given back below.
    const ULONG count = tessara->AddRef();
    EXPECT_EQ(box->AddRef(), count + 1);
    EXPECT_EQ(box->Release(), count);
    tessara->Release();
    b->Release();
    art->Release();

    // The box iterator hands out every box in order, and nothing else is an iterator here.
    IVynSwitcherTessaraBoxIterator* it = nullptr;
    ASSERT_EQ(tessara->CreateIterator(IID_IVynSwitcherTessaraBoxIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    IVynSwitcherTessaraBox* next = nullptr;
    std::vector<IVynSwitcherTessaraBox*> boxes;
    // Each successful Next hands over a reference, which is released in the loop further down. The
    // first result other than S_OK ends the iteration.
    while (it->Next(&next) == S_OK)
        boxes.push_back(next);
    it->Release();
    // Must be fatal so that the index loop stays within the compositor's four boxes.
    ASSERT_EQ(boxes.size(), 4u);
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i], static_cast<IVynSwitcherTessaraBox*>(tessara->GetBox(i)));
        boxes[i]->Release();
    }
    // Starts as a non-null pointer, its own address, so the null check after the call shows that
    // CreateIterator cleared it.
    void* other = &other;
    EXPECT_EQ(tessara->CreateIterator(IID_IVynSwitcherMultiViewIterator, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    bool supports = false;
    EXPECT_EQ(tessara->SupportsBorder(&supports), S_OK);
    EXPECT_TRUE(supports);
}

// A compositor without a border must neither store a border message nor let it count towards being
// valid.
TEST_F(VideoFeatures, CompositorWithoutBorderDropsBorderMessages)
{
    VynFeatureArgs a;
    a.index = 0;
    // The border flag is left at its default, which means none, and the single box makes this the
    // smallest compositor that still needs box state.
    a.boxes = 1;
    CVynSwitcherInputTessara plain(rootRef, a);
    Bytes src = Host("SSrc", 24, {});
    plain.HandleRoutedAtom(VynFourCC("SSrc"), src.data());
    Bytes bd = Host("SSBd", 32, {});
    plain.HandleRoutedAtom(VynFourCC("SSBd"), bd.data());
    // Two messages have arrived, as many as this compositor needs, but one was for the missing
    // border. Had it been counted, the compositor would already be valid here.
    EXPECT_FALSE(plain.IsValid());
    Bytes p = Host("SSBP", 32, {});
    plain.HandleRoutedAtom(VynFourCC("SSBP"), p.data());
    // Its own state and its one box are enough, as there is no border to wait for.
    EXPECT_TRUE(plain.IsValid());
    // Starts as true so that the expected false must come from the call.
    bool supports = true;
    EXPECT_EQ(plain.SupportsBorder(&supports), S_OK);
    EXPECT_FALSE(supports);
}

} // namespace
