// The upstream keyers with their parameter objects and the downstream keyers, driven through
// their handlers with a fake root that records the sends.
#include "CVynSwitcherDownstreamKey.h"
#include "CVynSwitcherKey.h"
#include "CVynSwitcherMixEffectBlock.h"
#include "VideoTestRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>

namespace {

// Compares the exact messages that an upstream and a downstream keyer send, and the events and
// getter values that received messages produce. Outgoing checks run a setter through SendOne and
// compare the bytes with a big-endian message built by Key or Msg. Incoming checks build a
// host-order atom and hand it to the block through Route, or straight to the downstream keyer. The
// fixture gives each test a new root, block and downstream keyer, and its SetUp has to tell the
// block how many keyers it has before it fetches one.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A field of an expected message: offset, width and value (written big-endian).
struct F {
    // Counted from the start of the message, header included, so the first payload byte is at 8.
    size_t offset;
    unsigned width;
    // Signed, so that a negative position or limit can be listed as it is. Msg keeps the low width
    // bytes of its two's complement: -9000 in two bytes becomes 0xDC 0xD8.
    int64_t value;
};

// Writes the expected bytes by hand, without help from the code under test. Whatever is not listed
// stays zero, so comparing whole messages also proves that a setter put nothing into the other
// fields.
Bytes Msg(const char (&code)[5], uint16_t size, std::initializer_list<F> fields)
{
    Bytes b(size, 0);
    b[0] = uint8_t(size >> 8);
    b[1] = uint8_t(size);
    for (int i = 0; i < 4; ++i)
        b[4 + i] = uint8_t(code[i]);
    // The most significant byte goes first. For width 2 and value 1000 (0x03E8) the shift is 8 and
    // then 0, which writes 0x03 and 0xE8.
    for (const F& f : fields)
        for (unsigned i = 0; i < f.width; ++i)
            b[f.offset + i] = uint8_t(uint64_t(f.value) >> (8 * (f.width - 1 - i)));
    return b;
}

// Keyer 1 of block 1 in every message of the tables below.
Bytes Key(const char (&code)[5], uint16_t size, size_t blockAt, std::initializer_list<F> fields)
{
    // blockAt depends on the change mask that may come first in the payload: 8 when there is none,
    // 9 after a one-byte mask, 10 after a two-byte mask and 12 after a four-byte one.
    Bytes b = Msg(code, size, fields);
    // Written after the fields, so a field listed at these two offsets would be overwritten.
    b[blockAt] = 1;
    b[blockAt + 1] = 1;
    return b;
}

// For received atoms, which are in host order, unlike the bytes Msg writes. The offset may be
// unaligned, hence memcpy; negative values are passed cast to uint32_t.
void PutU32(Bytes& b, size_t offset, uint32_t v) { std::memcpy(b.data() + offset, &v, 4); }

// Records the events of the fly callback (two arguments).
class FlyEvents : public IVynSwitcherKeyFlyParametersCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event, uint32_t keyFrame) override
    {
        std::lock_guard<std::mutex> l(mu);
        events.emplace_back(event, keyFrame);
        return S_OK;
    }
    // Copies and empties under one lock, so an event arriving from another thread is reported by
    // this call or by the next one, not lost between the two steps. Each check therefore sees just
    // what happened since the previous Take.
    std::vector<std::pair<uint32_t, uint32_t>> Take()
    {
        std::lock_guard<std::mutex> l(mu);
        auto e = events;
        events.clear();
        return e;
    }
    // Begins at one for the test's own hold. If it is 1 again after RemoveCallback, the keyer has
    // given back what it took.
    std::atomic<int> refs{1};
    std::mutex mu;
    std::vector<std::pair<uint32_t, uint32_t>> events;
};

class Keyers : public ::testing::Test {
protected:
    void SetUp() override
    {
        VynFeatureArgs args;
        // Index 1 rather than 0, so that a message with a missing or misplaced index does not
        // match by being zero.
        args.index = 1;
        block.reset(new CVynSwitcherMixEffectBlock(rootRef, args));
        Bytes mec = HostAtom("_MeC", 12);
        // Byte 8 is the block and byte 9 the number of its keyers. Two keyers get the indices 0
        // and 1, and the tests use the second.
        mec[8] = 1;
        mec[9] = 2;
        block->HandleRoutedAtom(VynFourCC("_MeC"), mec.data());
        key = block->GetKey(1);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use key
        // without checking it.
        ASSERT_NE(key, nullptr);
        // Rotation has to be granted up front, because the rotation setters answer E_FAIL without
        // it.
        Capabilities(true, true);

        VynFeatureArgs d;
        d.index = 1;
        dsk.reset(new CVynSwitcherDownstreamKey(rootRef, d));
    }
    // Sends the switcher's abilities the way they arrive in operation, as a message through the
    // block. Tests call it again in mid-run to withdraw or restore rotation on a keyer that
    // already holds values.
    void Capabilities(bool canRotate, bool canScaleUp)
    {
        Bytes dve = HostAtom("_DVE", 12);
        dve[8] = canRotate;
        dve[9] = canScaleUp;
        block->HandleRoutedAtom(VynFourCC("_DVE"), dve.data());
    }
    void Route(Bytes& atom)
    {
        // The code is taken from the atom's own header, where HostAtom put it in host order, so
        // the routed code and the data cannot disagree.
        uint32_t code;
        std::memcpy(&code, atom.data() + 4, 4);
        block->HandleRoutedAtom(code, atom.data());
    }
    // A keyer state message for keyer 1 of block 1, host order.
    Bytes KeyAtom(const char (&code)[5], uint16_t size)
    {
        Bytes a = HostAtom(code, size);
        a[8] = 1;
        a[9] = 1;
        return a;
    }
    // Runs one call and hands back the single message it sent. More than one message turns the
    // result into E_UNEXPECTED. With none, the call's own result comes back and out is empty, so
    // comparing out with an expected message still exposes a setter that returned S_OK without
    // sending.
    HRESULT SendOne(const std::function<HRESULT()>& call, Bytes& out)
    {
        root.Clear();
        HRESULT r = call();
        auto sent = root.Sent();
        out = sent.size() == 1 ? sent[0] : Bytes();
        return sent.size() <= 1 ? r : E_UNEXPECTED;
    }
    // Fetches the parameter object of a key frame by its code, 2048 for A and 4096 for B.
    IVynSwitcherKeyFlyKeyFrameParameters* Frame(uint32_t code)
    {
        IVynSwitcherKeyFlyKeyFrameParameters* f = nullptr;
        EXPECT_EQ(key->Fly().GetKeyFrameParameters(code, &f), S_OK);
        // The reference is given back at once while the pointer stays in use. References are
        // counted on the root and the object belongs to the keyer, so the pointer holds for as
        // long as the fixture's block, and tests can still expect root.refs to be 1.
        if (f)
            f->Release();
        return f;
    }

    // Declared ahead of the block and the downstream keyer, which are built from it. Members are
    // destroyed in reverse order, so the fixture's hold on the root outlasts both.
    std::shared_ptr<FakeVideoRoot> rootRef = std::make_shared<FakeVideoRoot>();
    // Must come after rootRef, because members are initialised in declaration order and this one
    // dereferences it.
    FakeVideoRoot& root = *rootRef;
    std::unique_ptr<CVynSwitcherMixEffectBlock> block;
    std::unique_ptr<CVynSwitcherDownstreamKey> dsk;
    // Borrowed from the block, so it is not released here and is gone once block is reset.
    CVynSwitcherKey* key = nullptr;
};

// Checks each row against a complete message. Where a message starts with a change mask at offset
// 8, a setter raises its own bit and fills its own field only: SetMaskTop(0.0015) gives bit 2 and
// 1.5 thousandths rounded to 2. ResetMask changes four limits in one message, so it raises 2, 4, 8
// and 16 together, which is 0x1E.
TEST_F(Keyers, EverySetterPutsOneChangeMessageOnTheWire)
{
    auto& k = *key;
    // Clip and gain travel in thousandths. 1.2 is held at 1 and sent as 1000, 0.0005 is half a
    // step and rounds up to 1, and -0.0004 ends at 0, leaving only the mask bit in the expected
    // message.
    auto& luma = k.Luma();
    // Hue travels in tenths of a degree and wraps: 400 degrees becomes 40, sent as 400, and 359.96
    // is 3599.6 tenths, which rounds to 3600 and wraps to 0. The levels do not wrap but stop at
    // their ends, so a lift of -1 is sent as 0.
    auto& chroma = k.Chroma();
    // Limits and scales differ from field to field here. Brightness stops at -1 (-1000) but
    // saturation reaches 2 (2000). The cursor position is in thousandths and stops at 32767, the
    // top of its 16-bit field, while cursor size and sampled colour are in ten-thousandths.
    // SetSampledColor raises three bits at once (0xE0), so the three components cannot arrive
    // separately.
    auto& adv = k.AdvancedChroma();
    // Pattern values use ten-thousandths: a size of 0.12345 is 1234.5 steps and is sent as 1235,
    // and 1.7 is held at 10000.
    auto& pat = k.Pattern();
    // The mask takes four bytes here. Border widths are in hundredths and stop at 16, so 20 is
    // sent as 1600. An altitude of 0 is raised to 10, the lowest value sent. Mask edges count
    // inwards from zero, so a bottom of -1 becomes 0 and a left of 60 stops at 52, sent as 52000.
    auto& dve = k.DVE();
    // SetFly shares the CKTp message with SetType and differs by its mask bit, while size,
    // position, rotation and rate share CKDV with the DVE setters. Rotation keeps full turns: 400
    // degrees is sent as 4000, where a hue of 400 would be sent as 400. RunToKeyFrame(8) is sent
    // as kind 4 with position 2, and 1024 as kind 4 with position 9.
    auto& fly = k.Fly();
    // Key frame B, which its messages name by the number 2 in byte 14. Mask edges stop at the
    // signed frame limits here and not at the DVE's: a left of 60 gives 16000 where the DVE gives
    // 52000.
    IVynSwitcherKeyFlyKeyFrameParameters* kf = Frame(4096);
    // A downstream keyer has one index in place of the block and keyer pair, in byte 8 without a
    // change mask and in byte 9 behind one. DDsA keeps the index in byte 9 in both forms; only the
    // call with a direction sets byte 8, and byte 10 then carries the direction.
    auto& d = *dsk;
    struct Case {
        const char* name;
        // Held back until the loop reaches the row, so that SendOne can clear the record
        // immediately before the call.
        std::function<HRESULT()> call;
        Bytes expected;
    } cases[] = {
        // Keyer
        {"SetType luma", [&] { return k.SetType(VynFourCC("luma")); }, Key("CKTp", 16, 9, {{8, 1, 1}})},
        {"SetType ptrn", [&] { return k.SetType(VynFourCC("ptrn")); }, Key("CKTp", 16, 9, {{8, 1, 1}, {11, 1, 2}})},
        {"SetInputCut", [&] { return k.SetInputCut(1000); }, Key("CKeC", 12, 8, {{10, 2, 1000}})},
        {"SetInputFill", [&] { return k.SetInputFill(2); }, Key("CKeF", 12, 8, {{10, 2, 2}})},
        {"SetOnAir", [&] { return k.SetOnAir(true); }, Key("CKOn", 12, 8, {{10, 1, 1}})},
        {"SetMasked", [&] { return k.SetMasked(true); }, Key("CKMs", 20, 9, {{8, 1, 1}, {11, 1, 1}})},
        {"SetMaskTop 0.0015", [&] { return k.SetMaskTop(0.0015); }, Key("CKMs", 20, 9, {{8, 1, 2}, {12, 2, 2}})},
        {"SetMaskBottom -20", [&] { return k.SetMaskBottom(-20); }, Key("CKMs", 20, 9, {{8, 1, 4}, {14, 2, -9000}})},
        {"SetMaskLeft -20", [&] { return k.SetMaskLeft(-20); }, Key("CKMs", 20, 9, {{8, 1, 8}, {16, 2, -16000}})},
        {"SetMaskRight inf", [&] { return k.SetMaskRight(kInf); }, Key("CKMs", 20, 9, {{8, 1, 16}, {18, 2, 16000}})},
        {"ResetMask", [&] { return k.ResetMask(); },
         Key("CKMs", 20, 9, {{8, 1, 0x1E}, {12, 2, 9000}, {14, 2, -9000}, {16, 2, -16000}, {18, 2, 16000}})},
        // Luma
        {"Luma SetPreMultiplied", [&] { return luma.SetPreMultiplied(true); },
         Key("CKLm", 20, 9, {{8, 1, 1}, {11, 1, 1}})},
        {"Luma SetClip 1.2", [&] { return luma.SetClip(1.2); }, Key("CKLm", 20, 9, {{8, 1, 2}, {12, 2, 1000}})},
        {"Luma SetClip -0.0004", [&] { return luma.SetClip(-0.0004); }, Key("CKLm", 20, 9, {{8, 1, 2}})},
        {"Luma SetClip 0.0005", [&] { return luma.SetClip(0.0005); }, Key("CKLm", 20, 9, {{8, 1, 2}, {12, 2, 1}})},
        {"Luma SetGain", [&] { return luma.SetGain(0.5); }, Key("CKLm", 20, 9, {{8, 1, 4}, {14, 2, 500}})},
        {"Luma SetInverse", [&] { return luma.SetInverse(true); }, Key("CKLm", 20, 9, {{8, 1, 8}, {16, 1, 1}})},
        // Chroma: hue normalised to [0, 360)
        {"Chroma SetHue 400", [&] { return chroma.SetHue(400); }, Key("CKCk", 24, 9, {{8, 1, 1}, {12, 2, 400}})},
        {"Chroma SetHue 359.96", [&] { return chroma.SetHue(359.96); }, Key("CKCk", 24, 9, {{8, 1, 1}})},
        {"Chroma SetHue -30", [&] { return chroma.SetHue(-30); }, Key("CKCk", 24, 9, {{8, 1, 1}, {12, 2, 3300}})},
        {"Chroma SetGain", [&] { return chroma.SetGain(0.25); }, Key("CKCk", 24, 9, {{8, 1, 2}, {14, 2, 250}})},
        {"Chroma SetYSuppress 2", [&] { return chroma.SetYSuppress(2); },
         Key("CKCk", 24, 9, {{8, 1, 4}, {16, 2, 1000}})},
        {"Chroma SetLift -1", [&] { return chroma.SetLift(-1); }, Key("CKCk", 24, 9, {{8, 1, 8}})},
        {"Chroma SetNarrow", [&] { return chroma.SetNarrow(true); }, Key("CKCk", 24, 9, {{8, 1, 16}, {20, 1, 1}})},
        // Advanced chroma
        {"Adv SetForegroundLevel", [&] { return adv.SetForegroundLevel(0.5); },
         Key("CACK", 36, 10, {{8, 2, 1}, {12, 2, 500}})},
        {"Adv SetBackgroundLevel 1.5", [&] { return adv.SetBackgroundLevel(1.5); },
         Key("CACK", 36, 10, {{8, 2, 2}, {14, 2, 1000}})},
        {"Adv SetKeyEdge", [&] { return adv.SetKeyEdge(0.1); }, Key("CACK", 36, 10, {{8, 2, 4}, {16, 2, 100}})},
        {"Adv SetSpillSuppress", [&] { return adv.SetSpillSuppress(0.2); },
         Key("CACK", 36, 10, {{8, 2, 8}, {18, 2, 200}})},
        {"Adv SetFlareSuppress", [&] { return adv.SetFlareSuppress(0.3); },
         Key("CACK", 36, 10, {{8, 2, 16}, {20, 2, 300}})},
        {"Adv SetBrightness -1.5", [&] { return adv.SetBrightness(-1.5); },
         Key("CACK", 36, 10, {{8, 2, 32}, {22, 2, -1000}})},
        {"Adv SetContrast", [&] { return adv.SetContrast(0.25); }, Key("CACK", 36, 10, {{8, 2, 64}, {24, 2, 250}})},
        {"Adv SetSaturation 2.5", [&] { return adv.SetSaturation(2.5); },
         Key("CACK", 36, 10, {{8, 2, 128}, {26, 2, 2000}})},
        {"Adv SetSaturation -0.1", [&] { return adv.SetSaturation(-0.1); }, Key("CACK", 36, 10, {{8, 2, 128}})},
        {"Adv SetRed", [&] { return adv.SetRed(-0.5); }, Key("CACK", 36, 10, {{8, 2, 256}, {28, 2, -500}})},
        {"Adv SetGreen", [&] { return adv.SetGreen(1.0); }, Key("CACK", 36, 10, {{8, 2, 512}, {30, 2, 1000}})},
        {"Adv SetBlue", [&] { return adv.SetBlue(0.001); }, Key("CACK", 36, 10, {{8, 2, 1024}, {32, 2, 1}})},
        {"Adv SetSamplingModeEnabled", [&] { return adv.SetSamplingModeEnabled(true); },
         Key("CACC", 28, 9, {{8, 1, 1}, {11, 1, 1}})},
        {"Adv SetPreviewEnabled", [&] { return adv.SetPreviewEnabled(true); },
         Key("CACC", 28, 9, {{8, 1, 2}, {12, 1, 1}})},
        {"Adv SetCursorXPosition 40", [&] { return adv.SetCursorXPosition(40); },
         Key("CACC", 28, 9, {{8, 1, 4}, {14, 2, 32767}})},
        {"Adv SetCursorYPosition", [&] { return adv.SetCursorYPosition(-0.5); },
         Key("CACC", 28, 9, {{8, 1, 8}, {16, 2, -500}})},
        {"Adv SetCursorSize", [&] { return adv.SetCursorSize(0.062); }, Key("CACC", 28, 9, {{8, 1, 16}, {18, 2, 620}})},
        {"Adv SetCursorSize 3", [&] { return adv.SetCursorSize(3); }, Key("CACC", 28, 9, {{8, 1, 16}, {18, 2, 10000}})},
        {"Adv SetSampledColor", [&] { return adv.SetSampledColor(1.2, -0.1, 0.5); },
         Key("CACC", 28, 9, {{8, 1, 0xE0}, {20, 2, 10000}, {24, 2, 5000}})},
        {"Adv SetSampledColor Cr 7", [&] { return adv.SetSampledColor(0, 0, 7); },
         Key("CACC", 28, 9, {{8, 1, 0xE0}, {24, 2, 10000}})},
        {"Adv ResetKeyAdjustments", [&] { return adv.ResetKeyAdjustments(); }, Key("RACK", 12, 8, {{10, 2, 1}})},
        {"Adv ResetChromaCorrection", [&] { return adv.ResetChromaCorrection(); }, Key("RACK", 12, 8, {{10, 2, 2}})},
        {"Adv ResetColorAdjustments", [&] { return adv.ResetColorAdjustments(); }, Key("RACK", 12, 8, {{10, 2, 4}})},
        // Pattern
        {"Pattern SetPattern", [&] { return pat.SetPattern(VynFourCC("trdg")); },
         Key("CKPt", 24, 9, {{8, 1, 1}, {11, 1, 17}})},
        {"Pattern SetSize 1.7", [&] { return pat.SetSize(1.7); }, Key("CKPt", 24, 9, {{8, 1, 2}, {12, 2, 10000}})},
        {"Pattern SetSize 0.12345", [&] { return pat.SetSize(0.12345); },
         Key("CKPt", 24, 9, {{8, 1, 2}, {12, 2, 1235}})},
        {"Pattern SetSymmetry", [&] { return pat.SetSymmetry(0.5); }, Key("CKPt", 24, 9, {{8, 1, 4}, {14, 2, 5000}})},
        {"Pattern SetSoftness -1", [&] { return pat.SetSoftness(-1); }, Key("CKPt", 24, 9, {{8, 1, 8}})},
        {"Pattern SetHorizontalOffset", [&] { return pat.SetHorizontalOffset(0.25); },
         Key("CKPt", 24, 9, {{8, 1, 16}, {18, 2, 2500}})},
        {"Pattern SetVerticalOffset", [&] { return pat.SetVerticalOffset(0.75); },
         Key("CKPt", 24, 9, {{8, 1, 32}, {20, 2, 7500}})},
        {"Pattern SetInverse", [&] { return pat.SetInverse(true); }, Key("CKPt", 24, 9, {{8, 1, 64}, {22, 1, 1}})},
        // DVE
        {"DVE SetShadow", [&] { return dve.SetShadow(true); }, Key("CKDV", 72, 12, {{8, 4, 0x40}, {37, 1, 1}})},
        {"DVE SetLightSourceDirection 725", [&] { return dve.SetLightSourceDirection(725); },
         Key("CKDV", 72, 12, {{8, 4, 0x40000}, {56, 2, 50}})},
        {"DVE SetLightSourceAltitude 0", [&] { return dve.SetLightSourceAltitude(0); },
         Key("CKDV", 72, 12, {{8, 4, 0x80000}, {58, 1, 10}})},
        {"DVE SetBorderEnabled", [&] { return dve.SetBorderEnabled(true); },
         Key("CKDV", 72, 12, {{8, 4, 0x20}, {36, 1, 1}})},
        {"DVE SetBorderBevel", [&] { return dve.SetBorderBevel(VynFourCC("inin")); },
         Key("CKDV", 72, 12, {{8, 4, 0x80}, {38, 1, 2}})},
        {"DVE SetBorderWidthIn", [&] { return dve.SetBorderWidthIn(0.5); },
         Key("CKDV", 72, 12, {{8, 4, 0x200}, {42, 2, 50}})},
        {"DVE SetBorderWidthOut 20", [&] { return dve.SetBorderWidthOut(20); },
         Key("CKDV", 72, 12, {{8, 4, 0x100}, {40, 2, 1600}})},
        {"DVE SetBorderSoftnessIn", [&] { return dve.SetBorderSoftnessIn(0.3); },
         Key("CKDV", 72, 12, {{8, 4, 0x800}, {45, 1, 30}})},
        {"DVE SetBorderSoftnessOut 2", [&] { return dve.SetBorderSoftnessOut(2); },
         Key("CKDV", 72, 12, {{8, 4, 0x400}, {44, 1, 100}})},
        {"DVE SetBorderBevelSoftness", [&] { return dve.SetBorderBevelSoftness(0.1); },
         Key("CKDV", 72, 12, {{8, 4, 0x1000}, {46, 1, 10}})},
        {"DVE SetBorderBevelPosition", [&] { return dve.SetBorderBevelPosition(0.2); },
         Key("CKDV", 72, 12, {{8, 4, 0x2000}, {47, 1, 20}})},
        {"DVE SetBorderOpacity -1", [&] { return dve.SetBorderOpacity(-1); }, Key("CKDV", 72, 12, {{8, 4, 0x4000}})},
        {"DVE SetBorderHue -30", [&] { return dve.SetBorderHue(-30); },
         Key("CKDV", 72, 12, {{8, 4, 0x8000}, {50, 2, 3300}})},
        {"DVE SetBorderSaturation", [&] { return dve.SetBorderSaturation(0.5); },
         Key("CKDV", 72, 12, {{8, 4, 0x10000}, {52, 2, 500}})},
        {"DVE SetBorderLuma", [&] { return dve.SetBorderLuma(0.75); },
         Key("CKDV", 72, 12, {{8, 4, 0x20000}, {54, 2, 750}})},
        {"DVE SetMasked", [&] { return dve.SetMasked(true); }, Key("CKDV", 72, 12, {{8, 4, 0x100000}, {59, 1, 1}})},
        {"DVE SetMaskTop", [&] { return dve.SetMaskTop(1); }, Key("CKDV", 72, 12, {{8, 4, 0x200000}, {60, 2, 1000}})},
        {"DVE SetMaskBottom -1", [&] { return dve.SetMaskBottom(-1); }, Key("CKDV", 72, 12, {{8, 4, 0x400000}})},
        {"DVE SetMaskLeft 60", [&] { return dve.SetMaskLeft(60); },
         Key("CKDV", 72, 12, {{8, 4, 0x800000}, {64, 2, 52000}})},
        {"DVE SetMaskRight", [&] { return dve.SetMaskRight(2); },
         Key("CKDV", 72, 12, {{8, 4, 0x1000000}, {66, 2, 2000}})},
        {"DVE ResetMask", [&] { return dve.ResetMask(); }, Key("CKDV", 72, 12, {{8, 4, 0x1E00000}})},
        // Fly
        {"Fly SetFly", [&] { return fly.SetFly(true); }, Key("CKTp", 16, 9, {{8, 1, 2}, {12, 1, 1}})},
        {"Fly SetRate 255", [&] { return fly.SetRate(255); }, Key("CKDV", 72, 12, {{8, 4, 0x2000000}, {68, 1, 255}})},
        {"Fly SetSizeX", [&] { return fly.SetSizeX(0.5); }, Key("CKDV", 72, 12, {{8, 4, 1}, {16, 4, 500}})},
        {"Fly SetSizeX -1", [&] { return fly.SetSizeX(-1); }, Key("CKDV", 72, 12, {{8, 4, 1}})},
        {"Fly SetSizeY", [&] { return fly.SetSizeY(2); }, Key("CKDV", 72, 12, {{8, 4, 2}, {20, 4, 2000}})},
        {"Fly SetPositionX", [&] { return fly.SetPositionX(-1.5); }, Key("CKDV", 72, 12, {{8, 4, 4}, {24, 4, -1500}})},
        {"Fly SetPositionY", [&] { return fly.SetPositionY(9); }, Key("CKDV", 72, 12, {{8, 4, 8}, {28, 4, 9000}})},
        {"Fly SetRotation -45", [&] { return fly.SetRotation(-45); },
         Key("CKDV", 72, 12, {{8, 4, 0x10}, {32, 4, -450}})},
        {"Fly SetRotation 400", [&] { return fly.SetRotation(400); },
         Key("CKDV", 72, 12, {{8, 4, 0x10}, {32, 4, 4000}})},
        {"Fly ResetRotation", [&] { return fly.ResetRotation(); }, Key("CKDV", 72, 12, {{8, 4, 0x10}})},
        {"Fly ResetDVE", [&] { return fly.ResetDVE(); },
         Key("CKDV", 72, 12, {{8, 4, 0x1F}, {16, 4, 500}, {20, 4, 500}})},
        {"Fly ResetDVEFull", [&] { return fly.ResetDVEFull(); },
         Key("CKDV", 72, 12, {{8, 4, 0x1F}, {16, 4, 1000}, {20, 4, 1000}})},
        {"Fly StoreAsKeyFrame A|B", [&] { return fly.StoreAsKeyFrame(6144); }, Key("SFKF", 12, 8, {{10, 1, 3}})},
        {"Fly ClearKeyFrame A", [&] { return fly.ClearKeyFrame(2048); }, Key("RFKF", 12, 8, {{10, 1, 1}})},
        {"Fly RunToKeyFrame B", [&] { return fly.RunToKeyFrame(4096); }, Key("RFlK", 16, 9, {{12, 1, 2}})},
        {"Fly RunToKeyFrame full", [&] { return fly.RunToKeyFrame(1); }, Key("RFlK", 16, 9, {{12, 1, 3}})},
        {"Fly RunToKeyFrame 8", [&] { return fly.RunToKeyFrame(8); },
         Key("RFlK", 16, 9, {{8, 1, 2}, {12, 1, 4}, {13, 1, 2}})},
        {"Fly RunToKeyFrame 1024", [&] { return fly.RunToKeyFrame(1024); },
         Key("RFlK", 16, 9, {{8, 1, 2}, {12, 1, 4}, {13, 1, 9}})},
        // Key frame B
        {"KF SetSizeX", [&] { return kf->SetSizeX(0.5); }, Key("CKFP", 64, 12, {{8, 4, 1}, {14, 1, 2}, {16, 4, 500}})},
        {"KF SetSizeY -3", [&] { return kf->SetSizeY(-3); }, Key("CKFP", 64, 12, {{8, 4, 2}, {14, 1, 2}})},
        {"KF SetPositionX", [&] { return kf->SetPositionX(-2); },
         Key("CKFP", 64, 12, {{8, 4, 4}, {14, 1, 2}, {24, 4, -2000}})},
        {"KF SetPositionY", [&] { return kf->SetPositionY(1); },
         Key("CKFP", 64, 12, {{8, 4, 8}, {14, 1, 2}, {28, 4, 1000}})},
        {"KF SetRotation", [&] { return kf->SetRotation(90); },
         Key("CKFP", 64, 12, {{8, 4, 0x10}, {14, 1, 2}, {32, 4, 900}})},
        {"KF SetBorderWidthOut", [&] { return kf->SetBorderWidthOut(0.5); },
         Key("CKFP", 64, 12, {{8, 4, 0x20}, {14, 1, 2}, {36, 2, 50}})},
        {"KF SetBorderWidthIn 30", [&] { return kf->SetBorderWidthIn(30); },
         Key("CKFP", 64, 12, {{8, 4, 0x40}, {14, 1, 2}, {38, 2, 1600}})},
        {"KF SetBorderSoftnessOut", [&] { return kf->SetBorderSoftnessOut(0.1); },
         Key("CKFP", 64, 12, {{8, 4, 0x80}, {14, 1, 2}, {40, 1, 10}})},
        {"KF SetBorderSoftnessIn 5", [&] { return kf->SetBorderSoftnessIn(5); },
         Key("CKFP", 64, 12, {{8, 4, 0x100}, {14, 1, 2}, {41, 1, 100}})},
        {"KF SetBorderBevelSoftness", [&] { return kf->SetBorderBevelSoftness(0.3); },
         Key("CKFP", 64, 12, {{8, 4, 0x200}, {14, 1, 2}, {42, 1, 30}})},
        {"KF SetBorderBevelPosition", [&] { return kf->SetBorderBevelPosition(0.4); },
         Key("CKFP", 64, 12, {{8, 4, 0x400}, {14, 1, 2}, {43, 1, 40}})},
        {"KF SetBorderOpacity 1.5", [&] { return kf->SetBorderOpacity(1.5); },
         Key("CKFP", 64, 12, {{8, 4, 0x800}, {14, 1, 2}, {44, 1, 100}})},
        {"KF SetBorderHue 370", [&] { return kf->SetBorderHue(370); },
         Key("CKFP", 64, 12, {{8, 4, 0x1000}, {14, 1, 2}, {46, 2, 100}})},
        {"KF SetBorderSaturation", [&] { return kf->SetBorderSaturation(0.5); },
         Key("CKFP", 64, 12, {{8, 4, 0x2000}, {14, 1, 2}, {48, 2, 500}})},
        {"KF SetBorderLuma 2", [&] { return kf->SetBorderLuma(2); },
         Key("CKFP", 64, 12, {{8, 4, 0x4000}, {14, 1, 2}, {50, 2, 1000}})},
        {"KF SetBorderLightSourceDirection -90", [&] { return kf->SetBorderLightSourceDirection(-90); },
         Key("CKFP", 64, 12, {{8, 4, 0x8000}, {14, 1, 2}, {52, 2, 2700}})},
        {"KF SetBorderLightSourceAltitude", [&] { return kf->SetBorderLightSourceAltitude(0.5); },
         Key("CKFP", 64, 12, {{8, 4, 0x10000}, {14, 1, 2}, {54, 1, 50}})},
        {"KF SetMaskTop 60", [&] { return kf->SetMaskTop(60); },
         Key("CKFP", 64, 12, {{8, 4, 0x20000}, {14, 1, 2}, {56, 2, 9000}})},
        {"KF SetMaskBottom -60", [&] { return kf->SetMaskBottom(-60); },
         Key("CKFP", 64, 12, {{8, 4, 0x40000}, {14, 1, 2}, {58, 2, -9000}})},
        {"KF SetMaskLeft 60", [&] { return kf->SetMaskLeft(60); },
         Key("CKFP", 64, 12, {{8, 4, 0x80000}, {14, 1, 2}, {60, 2, 16000}})},
        {"KF SetMaskRight", [&] { return kf->SetMaskRight(-0.5); },
         Key("CKFP", 64, 12, {{8, 4, 0x100000}, {14, 1, 2}, {62, 2, -500}})},
        // Downstream keyer 1
        {"DSK SetInputCut", [&] { return d.SetInputCut(1000); }, Msg("CDsC", 12, {{8, 1, 1}, {10, 2, 1000}})},
        {"DSK SetInputFill", [&] { return d.SetInputFill(2); }, Msg("CDsF", 12, {{8, 1, 1}, {10, 2, 2}})},
        {"DSK SetTie", [&] { return d.SetTie(true); }, Msg("CDsT", 12, {{8, 1, 1}, {9, 1, 1}})},
        {"DSK SetRate 255", [&] { return d.SetRate(255); }, Msg("CDsR", 12, {{8, 1, 1}, {9, 1, 255}})},
        {"DSK SetOnAir", [&] { return d.SetOnAir(true); }, Msg("CDsL", 12, {{8, 1, 1}, {9, 1, 1}})},
        {"DSK PerformAutoTransition", [&] { return d.PerformAutoTransition(); }, Msg("DDsA", 12, {{9, 1, 1}})},
        {"DSK PerformAutoTransitionInDirection off", [&] { return d.PerformAutoTransitionInDirection(false); },
         Msg("DDsA", 12, {{8, 1, 1}, {9, 1, 1}})},
        {"DSK PerformAutoTransitionInDirection on", [&] { return d.PerformAutoTransitionInDirection(true); },
         Msg("DDsA", 12, {{8, 1, 1}, {9, 1, 1}, {10, 1, 1}})},
        {"DSK SetPreMultiplied", [&] { return d.SetPreMultiplied(true); },
         Msg("CDsG", 20, {{8, 1, 1}, {9, 1, 1}, {10, 1, 1}})},
        {"DSK SetClip 1.0004", [&] { return d.SetClip(1.0004); },
         Msg("CDsG", 20, {{8, 1, 2}, {9, 1, 1}, {12, 2, 1000}})},
        {"DSK SetClip 0.0004", [&] { return d.SetClip(0.0004); }, Msg("CDsG", 20, {{8, 1, 2}, {9, 1, 1}})},
        {"DSK SetGain", [&] { return d.SetGain(0.5); }, Msg("CDsG", 20, {{8, 1, 4}, {9, 1, 1}, {14, 2, 500}})},
        {"DSK SetInverse", [&] { return d.SetInverse(true); }, Msg("CDsG", 20, {{8, 1, 8}, {9, 1, 1}, {16, 1, 1}})},
        {"DSK SetMasked", [&] { return d.SetMasked(true); }, Msg("CDsM", 20, {{8, 1, 1}, {9, 1, 1}, {10, 1, 1}})},
        {"DSK SetMaskTop", [&] { return d.SetMaskTop(0.5); }, Msg("CDsM", 20, {{8, 1, 2}, {9, 1, 1}, {12, 2, 500}})},
        {"DSK SetMaskBottom -10", [&] { return d.SetMaskBottom(-10); },
         Msg("CDsM", 20, {{8, 1, 4}, {9, 1, 1}, {14, 2, -9000}})},
        {"DSK SetMaskLeft -20", [&] { return d.SetMaskLeft(-20); },
         Msg("CDsM", 20, {{8, 1, 8}, {9, 1, 1}, {16, 2, -16000}})},
        {"DSK SetMaskRight", [&] { return d.SetMaskRight(3); },
         Msg("CDsM", 20, {{8, 1, 16}, {9, 1, 1}, {18, 2, 3000}})},
        {"DSK ResetMask", [&] { return d.ResetMask(); },
         Msg("CDsM", 20, {{8, 1, 0x1E}, {9, 1, 1}, {12, 2, 9000}, {14, 2, -9000}, {16, 2, -16000}, {18, 2, 16000}})},
    };
    // Failures do not stop the loop and carry the row's name, so one run shows every setter that
    // is off.
    for (Case& c : cases) {
        Bytes got;
        EXPECT_EQ(SendOne(c.call, got), S_OK) << c.name;
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// The limits come from the mode at the time of the call. The fixture's objects already exist when
// the mode changes, and they must still use the new numbers.
TEST_F(Keyers, MasksFollowTheVideoModeAspect)
{
    // The 4:3 mode narrows the frame to 3 up and down and 4 to the sides, against 9 and 16 in the
    // wide default, and the DVE's left limit drops from 52 to 13.
    root.videoMode = VynFourCC("ntsc"); // 4:3
    Bytes got;
    ASSERT_EQ(SendOne([&] { return key->ResetMask(); }, got), S_OK);
    EXPECT_EQ(got, Key("CKMs", 20, 9, {{8, 1, 0x1E}, {12, 2, 3000}, {14, 2, -3000}, {16, 2, -4000}, {18, 2, 4000}}));
    ASSERT_EQ(SendOne([&] { return dsk->ResetMask(); }, got), S_OK);
    EXPECT_EQ(got, Msg("CDsM", 20, {{8, 1, 0x1E}, {9, 1, 1}, {12, 2, 3000}, {14, 2, -3000}, {16, 2, -4000}, {18, 2, 4000}}));
    ASSERT_EQ(SendOne([&] { return key->DVE().SetMaskLeft(60); }, got), S_OK);
    EXPECT_EQ(got, Key("CKDV", 72, 12, {{8, 4, 0x800000}, {64, 2, 13000}}));
}

// A refused argument must leave no trace on the wire, so each row checks the result and that the
// record is empty. The later parts grant the DVE, withdraw rotation and make the root fail, in
// that order, on the same keyer.
TEST_F(Keyers, RefusedArgumentsSendNothing)
{
    auto& fly = key->Fly();
    IVynSwitcherKeyFlyKeyFrameParameters* kf = Frame(2048);
    // Stays null through the refused GetKeyFrameParameters call, which shows that no object was
    // handed out.
    IVynSwitcherKeyFlyKeyFrameParameters* none = nullptr;
    bool b = false;
    struct Case {
        const char* name;
        // Several rows guard against quiet repair of the argument. Input 65537 would become the
        // valid input 1 if it were cut to 16 bits before the check, and 2048 | 2 would become key
        // frame A if the extra bit were masked off.
        std::function<HRESULT()> call;
        // E_INVALIDARG means that the value itself is unusable. E_FAIL for "dvee" means that the
        // value is known but the keyer may not use a DVE at this point.
        HRESULT expected;
    } cases[] = {
        {"type not a code", [&] { return key->SetType(VynFourCC("xxxx")); }, E_INVALIDARG},
        {"dvee without DVE", [&] { return key->SetType(VynFourCC("dvee")); }, E_FAIL},
        {"unknown cut", [&] { return key->SetInputCut(77); }, E_INVALIDARG},
        {"unknown fill", [&] { return key->SetInputFill(-1); }, E_INVALIDARG},
        {"fill id beyond 16 bits", [&] { return key->SetInputFill(65536 + 1); }, E_INVALIDARG},
        {"mask NaN", [&] { return key->SetMaskTop(kNaN); }, E_INVALIDARG},
        {"luma clip NaN", [&] { return key->Luma().SetClip(kNaN); }, E_INVALIDARG},
        {"chroma hue NaN", [&] { return key->Chroma().SetHue(kNaN); }, E_INVALIDARG},
        {"chroma hue infinite", [&] { return key->Chroma().SetHue(kInf); }, E_INVALIDARG},
        {"brightness NaN", [&] { return key->AdvancedChroma().SetBrightness(kNaN); }, E_INVALIDARG},
        {"cursor NaN", [&] { return key->AdvancedChroma().SetCursorXPosition(kNaN); }, E_INVALIDARG},
        {"sampled colour NaN", [&] { return key->AdvancedChroma().SetSampledColor(0, kNaN, 0); }, E_INVALIDARG},
        {"pattern not a code", [&] { return key->Pattern().SetPattern(VynFourCC("none")); }, E_INVALIDARG},
        {"pattern size NaN", [&] { return key->Pattern().SetSize(kNaN); }, E_INVALIDARG},
        {"bevel not a code", [&] { return key->DVE().SetBorderBevel(VynFourCC("xxxx")); }, E_INVALIDARG},
        {"DVE hue infinite", [&] { return key->DVE().SetBorderHue(-kInf); }, E_INVALIDARG},
        {"DVE mask NaN", [&] { return key->DVE().SetMaskLeft(kNaN); }, E_INVALIDARG},
        {"DVE width NaN", [&] { return key->DVE().SetBorderWidthIn(kNaN); }, E_INVALIDARG},
        {"fly rate 256", [&] { return fly.SetRate(256); }, E_INVALIDARG},
        {"fly size NaN", [&] { return fly.SetSizeX(kNaN); }, E_INVALIDARG},
        {"store full", [&] { return fly.StoreAsKeyFrame(1); }, E_INVALIDARG},
        {"store nothing", [&] { return fly.StoreAsKeyFrame(0); }, E_INVALIDARG},
        {"store A with a foreign bit", [&] { return fly.StoreAsKeyFrame(2048 | 2); }, E_INVALIDARG},
        {"clear infinity", [&] { return fly.ClearKeyFrame(8); }, E_INVALIDARG},
        {"run to 6", [&] { return fly.RunToKeyFrame(6); }, E_INVALIDARG},
        {"run to 0", [&] { return fly.RunToKeyFrame(0); }, E_INVALIDARG},
        {"run to A and B", [&] { return fly.RunToKeyFrame(6144); }, E_INVALIDARG},
        {"run to 8192", [&] { return fly.RunToKeyFrame(8192); }, E_INVALIDARG},
        {"key frame parameters of full", [&] { return fly.GetKeyFrameParameters(1, &none); }, E_INVALIDARG},
        {"stored of two bits", [&] { return fly.IsKeyFrameStored(6, &b); }, E_INVALIDARG},
        {"key frame hue NaN", [&] { return kf->SetBorderHue(kNaN); }, E_INVALIDARG},
        {"key frame mask NaN", [&] { return kf->SetMaskTop(kNaN); }, E_INVALIDARG},
        {"DSK rate 256", [&] { return dsk->SetRate(256); }, E_INVALIDARG},
        {"DSK unknown cut", [&] { return dsk->SetInputCut(77); }, E_INVALIDARG},
        {"DSK clip NaN", [&] { return dsk->SetClip(kNaN); }, E_INVALIDARG},
        {"DSK mask NaN", [&] { return dsk->SetMaskRight(kNaN); }, E_INVALIDARG},
    };
    for (Case& c : cases) {
        // Cleared per row, so a message sent by mistake is blamed on the row that sent it.
        root.Clear();
        EXPECT_EQ(c.call(), c.expected) << c.name;
        EXPECT_TRUE(root.Sent().empty()) << c.name;
    }
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(key->GetType(nullptr), E_POINTER);
    // One missing pointer is enough for a refusal, even though the other one is valid.
    EXPECT_EQ(fly.IsRunning(&b, nullptr), E_POINTER);
    EXPECT_EQ(key->AdvancedChroma().GetSampledColor(nullptr, nullptr, nullptr), E_POINTER);
    // A null callback is reported as a bad argument, unlike the null output pointers above.
    EXPECT_EQ(key->AddCallback(nullptr), E_INVALIDARG);

    // After a "KeBP" that allows DVE, "dvee" goes out as type 3.
    Bytes kebp = KeyAtom("KeBP", 28);
    // Byte 11 carries the permission. The same SetType call that returned E_FAIL in the table now
    // goes through.
    kebp[11] = 1;
    Route(kebp);
    Bytes got;
    EXPECT_EQ(SendOne([&] { return key->SetType(VynFourCC("dvee")); }, got), S_OK);
    EXPECT_EQ(got, Key("CKTp", 16, 9, {{8, 1, 1}, {11, 1, 3}}));

    // Without rotation: the rotation setters fail, the reset leaves rotation out.
    Capabilities(false, false);
    // Empties the record of the SetType message, so the check below counts only what the rotation
    // calls send.
    root.Clear();
    EXPECT_EQ(fly.SetRotation(10), E_FAIL);
    EXPECT_EQ(fly.ResetRotation(), E_FAIL);
    EXPECT_EQ(kf->SetRotation(10), E_FAIL);
    EXPECT_TRUE(root.Sent().empty());
    EXPECT_EQ(SendOne([&] { return fly.ResetDVE(); }, got), S_OK);
    // 0x0F is the usual reset mask 0x1F without the rotation bit 0x10; both sizes still go to 500
    // and both positions to 0.
    EXPECT_EQ(got, Key("CKDV", 72, 12, {{8, 4, 0x0F}, {16, 4, 500}, {20, 4, 500}}));

    // Not connected: the send's failure comes back.
    root.sendResult = E_FAIL;
    // The setters pass the root's result on unchanged, so a caller learns that nothing was sent.
    EXPECT_EQ(key->SetOnAir(true), E_FAIL);
    EXPECT_EQ(dsk->PerformAutoTransition(), E_FAIL);
    EXPECT_EQ(key->Luma().SetGain(0.5), E_FAIL);
}

// Received messages are compared with the stored values and an event goes out for what differs, in
// a fixed order. The test also covers the exceptions: KeOn, which notifies even when repeated, and
// the sampled colour, whose parts share one event.
TEST_F(Keyers, HandlersNotifyChangedValuesInTableOrder)
{
    EventRecorder<IVynSwitcherKeyCallback> keyEvents;
    FlyEvents flyEvents;
    ASSERT_EQ(key->AddCallback(&keyEvents), S_OK);
    ASSERT_EQ(key->Fly().AddCallback(&flyEvents), S_OK);

    // Type and mask top change, then the fly parameters' own two flags.
    Bytes kebp = KeyAtom("KeBP", 28);
    // Type number 3 is the one that "dvee" was sent as. The stored type was 0, so this counts as a
    // change.
    kebp[10] = 3;
    kebp[12] = 1;
    kebp[13] = 1;
    // Mask limits arrive in signed thousandths, so this must read back as -4.5 and not as a large
    // positive number.
    Put16(kebp, 20, uint16_t(-4500));
    Route(kebp);
    EXPECT_EQ(keyEvents.Events(), (std::vector<uint32_t>{VynFourCC("typC"), VynFourCC("mktC")}));
    // The second number of a fly event is the key frame concerned, and 0 where the event is about
    // none.
    EXPECT_EQ(flyEvents.Take(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{VynFourCC("flyC"), 0}, {VynFourCC("cflC"), 0}}));
    uint32_t type = 0;
    EXPECT_EQ(key->GetType(&type), S_OK);
    EXPECT_EQ(type, VynFourCC("dvee"));
    double top = 0;
    key->GetMaskTop(&top);
    EXPECT_DOUBLE_EQ(top, -4.5);
    // An unknown type number is not refused on arrival; the getter reports it instead, with
    // E_UNEXPECTED.
    kebp[10] = 4;
    Route(kebp);
    EXPECT_EQ(key->GetType(&type), E_UNEXPECTED);

    // A repeated "KeOn" still notifies; "KBfT" and messages of the wrong size change nothing.
    keyEvents.Clear();
    Bytes keon = KeyAtom("KeOn", 12);
    keon[10] = 1;
    Route(keon);
    Route(keon);
    Bytes kbft = KeyAtom("KBfT", 16);
    kbft[10] = 2;
    Route(kbft);
    // KeOn takes 12 bytes. This one has the right code and the right keyer but a size of 16, so
    // the size alone must get it dropped.
    Bytes shortOn = KeyAtom("KeOn", 16);
    Route(shortOn);
    // Two events for the two equal KeOn messages, and none from the messages after them.
    EXPECT_EQ(keyEvents.Events(), (std::vector<uint32_t>{VynFourCC("onaC"), VynFourCC("onaC")}));

    // Luma: an identical message notifies nothing.
    EventRecorder<IVynSwitcherKeyLumaParametersCallback> lumaEvents;
    key->Luma().AddCallback(&lumaEvents);
    Bytes kelm = KeyAtom("KeLm", 20);
    kelm[10] = 1;
    Put16(kelm, 14, 700);
    Route(kelm);
    // The second copy changes nothing, so the list below still holds one event for each of the two
    // fields.
    Route(kelm);
    EXPECT_EQ(lumaEvents.Events(), (std::vector<uint32_t>{VynFourCC("pmlC"), VynFourCC("gneC")}));

    // Advanced chroma cursor: the sampled colour is one event however many parts change.
    EventRecorder<IVynSwitcherKeyAdvancedChromaParametersCallback> advEvents;
    key->AdvancedChroma().AddCallback(&advEvents);
    Bytes kacc = KeyAtom("KACC", 24);
    // Changes only the last of the three colour parts, which is enough for one cscC.
    Put16(kacc, 22, 5000);
    Route(kacc);
    Put16(kacc, 18, 100);
    Put16(kacc, 20, 200);
    // The cursor moves in the same message that changes the two other colour parts. The expected
    // list therefore has cpxC followed by a single cscC, not two.
    Put16(kacc, 12, uint16_t(-300));
    Route(kacc);
    EXPECT_EQ(advEvents.Events(), (std::vector<uint32_t>{VynFourCC("cscC"), VynFourCC("cpxC"), VynFourCC("cscC")}));
    double x = 0, y = 0, cb = 0, cr = 0;
    key->AdvancedChroma().GetCursorXPosition(&x);
    EXPECT_DOUBLE_EQ(x, -0.3);
    key->AdvancedChroma().GetSampledColor(&y, &cb, &cr);
    // Sampled colour comes in ten-thousandths, so 5000 is 0.5, while the cursor above uses
    // thousandths and reads -300 as -0.3.
    EXPECT_DOUBLE_EQ(cr, 0.5);

    // "KeDV": the DVE events in their order, then the fly parameters'.
    EventRecorder<IVynSwitcherKeyDVEParametersCallback> dveEvents;
    key->DVE().AddCallback(&dveEvents);
    // The layout is that of the outgoing CKDV without its four-byte change mask, so offsets are
    // four lower: the horizontal size is at 12 instead of 16 and the rate at 64 instead of 68.
    Bytes kedv = KeyAtom("KeDV", 68);
    PutU32(kedv, 12, 500);
    // Rotation is in signed tenths of a degree, and -450 reads back as -45.
    PutU32(kedv, 28, uint32_t(-450));
    kedv[33] = 1;
    Put16(kedv, 38, 20);
    kedv[41] = 5;
    Put16(kedv, 62, 300);
    kedv[64] = 30;
    Route(kedv);
    EXPECT_EQ(dveEvents.Events(),
              (std::vector<uint32_t>{VynFourCC("shdC"), VynFourCC("bwiC"), VynFourCC("bsiC"), VynFourCC("mrtC")}));
    // One KeDV feeds two objects. Size, rotation and rate belong to the fly parameters, so they
    // are missing from the DVE's list above.
    EXPECT_EQ(flyEvents.Take(), (std::vector<std::pair<uint32_t, uint32_t>>{
                                    {VynFourCC("szxC"), 0}, {VynFourCC("rotC"), 0}, {VynFourCC("rteC"), 0}}));
    double rotation = 0;
    key->Fly().GetRotation(&rotation);
    EXPECT_DOUBLE_EQ(rotation, -45.0);

    // Pattern with a number outside the table.
    Bytes kept = KeyAtom("KePt", 24);
    kept[10] = 18;
    Route(kept);
    uint32_t pattern = 0;
    // An unknown pattern number is reported as E_FAIL, whereas an unknown keyer type gives
    // E_UNEXPECTED.
    EXPECT_EQ(key->Pattern().GetPattern(&pattern), E_FAIL);

    // A keyer index beyond the block's keyers is dropped.
    Bytes other = KeyAtom("KeOn", 12);
    // The block was told that it has two keyers, so index 2 is the first one out of range. It must
    // neither raise an event on keyer 1 nor reach outside the block.
    other[9] = 2;
    keyEvents.Clear();
    Route(other);
    EXPECT_TRUE(keyEvents.Events().empty());

    // The recorders are locals and are destroyed before the fixture's keyers, so they have to be
    // removed here; otherwise the keyer would be left holding dangling pointers.
    key->RemoveCallback(&keyEvents);
    key->Fly().RemoveCallback(&flyEvents);
    key->Luma().RemoveCallback(&lumaEvents);
    key->AdvancedChroma().RemoveCallback(&advEvents);
    key->DVE().RemoveCallback(&dveEvents);
    EXPECT_EQ(keyEvents.refs, 1);
    EXPECT_EQ(flyEvents.refs, 1);
}

// Walks one keyer through a sequence of KeFS messages and then feeds KKFP to its two key frames.
// The expected events are differences from the message before, so the steps cannot be reordered or
// run singly.
TEST_F(Keyers, FlyStateRunsAndKeyFrames)
{
    FlyEvents events;
    auto& fly = key->Fly();
    fly.AddCallback(&events);
    struct Step {
        // These go into bytes 10 to 15 of KeFS in this order. A run of 3 heads for full and 4 for
        // an infinity position, for which runPosition gives the number. In at, the bits are 1 for
        // A, 4 for full and 8 for an infinity position; atPosition counts only while 8 is set.
        uint8_t aStored, bStored, run, runPosition, at, atPosition;
        std::vector<std::pair<uint32_t, uint32_t>> expected;
    } steps[] = {
        {1, 0, 0, 0, 0, 0, {{VynFourCC("kfsC"), 2048}}},
        {1, 1, 4, 2, 0, 0, {{VynFourCC("kfsC"), 4096}, {VynFourCC("rngC"), 0}}},
        {1, 1, 4, 3, 0, 0, {{VynFourCC("rngC"), 0}}},       // still to infinity, another position
        {1, 1, 3, 3, 0, 0, {{VynFourCC("rngC"), 0}}},
        {1, 1, 3, 5, 0, 0, {}},                     // to full: the position number does not count
        {1, 1, 0, 0, 0x0D, 5, {{VynFourCC("rngC"), 0}, {VynFourCC("akfC"), 0}}},
        {1, 1, 0, 0, 0x0D, 6, {{VynFourCC("akfC"), 0}}},     // at an infinity position, another one
        {1, 1, 0, 0, 0x05, 6, {{VynFourCC("akfC"), 0}}},
        {1, 1, 0, 0, 0x05, 7, {}},                   // not at an infinity position
    };
    Bytes kefs = KeyAtom("KeFS", 16);
    // The atom is reused, but the steps fill in all six state bytes, so nothing is left over from
    // the step before.
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const Step& s = steps[i];
        kefs[10] = s.aStored;
        kefs[11] = s.bStored;
        kefs[12] = s.run;
        kefs[13] = s.runPosition;
        kefs[14] = s.at;
        kefs[15] = s.atPosition;
        Route(kefs);
        EXPECT_EQ(events.Take(), s.expected) << "step " << i;
        if (i == 5) {
            uint32_t at = 0;
            fly.IsAtKeyFrames(&at);
            // 0x0D is 1, 4 and 8: key frame A gives 2048, full gives 1, and the infinity position
            // 5 gives 64, the bit one above its number.
            EXPECT_EQ(at, 2048u | 1u | 64u);
        }
        if (i == 2) {
            bool running = false;
            uint32_t to = 0;
            EXPECT_EQ(fly.IsRunning(&running, &to), S_OK);
            EXPECT_TRUE(running);
            // Position 3 is reported as bit 4, which is 16, by the same rule.
            EXPECT_EQ(to, 16u);
        }
    }
    bool stored = false;
    // KeFS has stored flags for A and B only. Full, here, and the infinity position 1024 further
    // down are answered as stored without one.
    EXPECT_EQ(fly.IsKeyFrameStored(1, &stored), S_OK);
    EXPECT_TRUE(stored);
    EXPECT_EQ(fly.IsKeyFrameStored(1024, &stored), S_OK);
    EXPECT_TRUE(stored);
    // Only the flag of A is cleared, and its query below must follow the message.
    kefs[10] = 0;
    kefs[12] = 7; // a run state the table does not know
    Route(kefs);
    EXPECT_EQ(fly.IsKeyFrameStored(2048, &stored), S_OK);
    EXPECT_FALSE(stored);
    bool running = false;
    uint32_t to = 0;
    EXPECT_EQ(fly.IsRunning(&running, &to), E_FAIL);
    kefs[12] = 4;
    // Kind 4 is known, but position 9 is already the code 1024. One further would collide with
    // 2048, the code of key frame A, so the query has to fail.
    kefs[13] = 10;
    Route(kefs);
    EXPECT_EQ(fly.IsRunning(&running, &to), E_FAIL);
    kefs[12] = 0;
    Route(kefs);
    // A value that is no key frame code, so that it shows whether IsRunning writes to it.
    to = 77;
    EXPECT_EQ(fly.IsRunning(&running, &to), S_OK);
    EXPECT_FALSE(running);
    EXPECT_EQ(to, 77u) << "not running leaves the key frame unwritten";

    // "KKFP" reaches only the key frame of its keyer and number; opacity and mask are quiet.
    IVynSwitcherKeyFlyKeyFrameParameters* a = Frame(2048);
    IVynSwitcherKeyFlyKeyFrameParameters* b = Frame(4096);
    ASSERT_NE(a, b);
    EventRecorder<IVynSwitcherKeyFlyKeyFrameParametersCallback> aEvents, bEvents;
    a->AddCallback(&aEvents);
    b->AddCallback(&bEvents);
    Bytes kkfp = KeyAtom("KKFP", 60);
    // The key frame number sits in byte 10, four lower than in the outgoing CKFP because there is
    // no change mask; 1 is A and 2 is B.
    kkfp[10] = 1;
    // Opacity arrives in whole percent, so 70 reads as 0.7. It is stored like the mask limit
    // below, but neither raises an event.
    kkfp[40] = 70;
    Put16(kkfp, 52, uint16_t(-9000));
    Route(kkfp);
    EXPECT_TRUE(aEvents.Events().empty());
    double opacity = 0, top = 0;
    a->GetBorderOpacity(&opacity);
    EXPECT_DOUBLE_EQ(opacity, 0.7);
    a->GetMaskTop(&top);
    EXPECT_DOUBLE_EQ(top, -9.0);
    // The same atom now goes to B, with opacity and mask top still filled in. They change B's
    // values too, yet only the size, rotation and altitude set next appear in its events.
    kkfp[10] = 2;
    PutU32(kkfp, 16, 250);
    PutU32(kkfp, 28, 900);
    kkfp[50] = 40;
    Route(kkfp);
    EXPECT_EQ(bEvents.Events(), (std::vector<uint32_t>{VynFourCC("fszy"), VynFourCC("frot"), VynFourCC("fbla")}));
    EXPECT_TRUE(aEvents.Events().empty());
    kkfp[9] = 0; // keyer 0 of the block: not ours
    // Differs from the 250 that B holds, so the getter below would show 0.999 if the message
    // reached the wrong keyer.
    PutU32(kkfp, 16, 999);
    Route(kkfp);
    double sizeY = 0;
    b->GetSizeY(&sizeY);
    EXPECT_DOUBLE_EQ(sizeY, 0.25);
    double rot = 0;
    b->GetRotation(&rot);
    EXPECT_DOUBLE_EQ(rot, 90.0);
    // Ability is asked for when the value is read. B still has 900 tenths stored, but GetRotation
    // answers 0 as long as rotation is withdrawn.
    Capabilities(false, false);
    b->GetRotation(&rot);
    EXPECT_DOUBLE_EQ(rot, 0.0) << "no rotation on this switcher";

    a->RemoveCallback(&aEvents);
    b->RemoveCallback(&bEvents);
    fly.RemoveCallback(&events);
    EXPECT_EQ(root.refs, 1) << "key frames release through the root";
}

// Lets a reader and the message handlers compete for the two locks. If a handler took them in the
// opposite order, both threads would soon block each other and the test would hang instead of
// finishing.
TEST_F(Keyers, KeyFrameLockComesBeforeTheFlyLock)
{
    // GetRotation holds the key frame's lock while it asks the fly parameters; capability and
    // key frame messages arrive meanwhile. No lock is held the other way round, so this ends.
    IVynSwitcherKeyFlyKeyFrameParameters* a = Frame(2048);
    std::atomic<bool> done{false};
    // Reads without a pause, so that the handlers below often arrive while GetRotation is in
    // progress.
    std::thread reader([&] {
        double r = 0;
        while (!done)
            a->GetRotation(&r);
    });
    Bytes kkfp = KeyAtom("KKFP", 60);
    kkfp[10] = 1;
    // Looked at between messages only, to bound the time on a slow machine. It does not break up a
    // thread that is blocked on a lock.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; i < 2000 && std::chrono::steady_clock::now() < deadline; ++i) {
        // Alternating the value makes the handler store a real change each time; the KKFP that
        // follows goes to the key frame the reader is using.
        Capabilities(i % 2 == 0, true);
        PutU32(kkfp, 28, uint32_t(i));
        Route(kkfp);
    }
    // Has to precede the join, because the reader leaves its loop on this flag only.
    done = true;
    reader.join();
    double r = -1;
    // The last round, 1999, is odd and left rotation withdrawn, which would make the getter answer
    // 0. With it restored, the last stored 1999 tenths read as 199.9.
    Capabilities(true, true);
    a->GetRotation(&r);
    EXPECT_DOUBLE_EQ(r, 199.9);
}

// Runs the same keyer through the four combinations of the two abilities. The fields of the root
// change between rounds, so the answers must be worked out at each query and not when the keyer is
// built.
TEST_F(Keyers, QueryInterfaceFollowsTheCapabilities)
{
    struct Case {
        bool dve, advanced;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        root.dve = c.dve;
        root.advancedChroma = c.advanced;
        const struct {
            const CFUUIDBytes* iid;
            // The two chroma interfaces exclude each other: exactly one is served in each round.
            // The DVE and fly interfaces come and go together.
            bool served;
            IUnknown* object;
        } rows[] = {
            {&IID_IVynSwitcherKey, true, static_cast<IVynSwitcherKey*>(key)},
            {&IID_IVynSwitcherKeyLumaParameters, true, &key->Luma()},
            {&IID_IVynSwitcherKeyChromaParameters, !c.advanced, &key->Chroma()},
            {&IID_IVynSwitcherKeyAdvancedChromaParameters, c.advanced, &key->AdvancedChroma()},
            {&IID_IVynSwitcherKeyPatternParameters, true, &key->Pattern()},
            {&IID_IVynSwitcherKeyDVEParameters, c.dve, &key->DVE()},
            {&IID_IVynSwitcherKeyFlyParameters, c.dve, &key->Fly()},
            {&IID_IVynSwitcherMixEffectBlock, false, nullptr},
        };
        // Every parameter object answers exactly what the keyer answers.
        IUnknown* askers[] = {static_cast<IVynSwitcherKey*>(key), &key->Luma(), &key->Pattern(), &key->Fly()};
        for (IUnknown* asker : askers)
            for (const auto& r : rows) {
                // Starts as a non-null value that is no object, so that a refusal which forgets to
                // clear the output is caught.
                void* out = reinterpret_cast<void*>(1);
                HRESULT h = asker->QueryInterface(*r.iid, &out);
                EXPECT_EQ(h, r.served ? S_OK : E_NOINTERFACE) << c.dve << c.advanced;
                EXPECT_EQ(out, r.served ? static_cast<void*>(r.object) : nullptr) << c.dve << c.advanced;
                // A served query adds a reference, and without this release the count checked at
                // the end of the round would not return to 1.
                if (h == S_OK)
                    static_cast<IUnknown*>(out)->Release();
            }
        // Preset to the wrong answer, so that a call which writes nothing fails the check.
        bool supported = !c.advanced;
        key->DoesSupportAdvancedChroma(&supported);
        EXPECT_EQ(supported, c.advanced);
        EXPECT_EQ(root.refs, 1);
    }
    EXPECT_EQ(key->QueryInterface(IID_IVynSwitcherKey, nullptr), E_POINTER);
    void* out = nullptr;
    EXPECT_EQ(dsk->QueryInterface(IID_IVynSwitcherDownstreamKey, &out), S_OK);
    EXPECT_EQ(out, static_cast<IVynSwitcherDownstreamKey*>(dsk.get()));
    static_cast<IUnknown*>(out)->Release();
    // out still holds the address from the query before, so the null check below proves that the
    // refusal cleared it.
    EXPECT_EQ(dsk->QueryInterface(IID_IVynSwitcherKey, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(root.refs, 1);

    // The block's iterator hands out the real keyers.
    IVynSwitcherKeyIterator* it = nullptr;
    // The iterator comes with a reference of its own, released below along with the two keyers it
    // hands out.
    ASSERT_EQ(block->CreateIterator(IID_IVynSwitcherKeyIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    IVynSwitcherKey* first = nullptr;
    IVynSwitcherKey* second = nullptr;
    ASSERT_EQ(it->Next(&first), S_OK);
    ASSERT_EQ(it->Next(&second), S_OK);
    EXPECT_EQ(second, static_cast<IVynSwitcherKey*>(key));
    uint32_t mask = 0;
    EXPECT_EQ(first->GetTransitionSelectionMask(&mask), S_OK);
    // Keyer 0 has the bit 2 and keyer 1 the bit 4, so the bit is one place above the keyer's
    // index.
    EXPECT_EQ(mask, 2u);
    second->GetTransitionSelectionMask(&mask);
    EXPECT_EQ(mask, 4u);
    first->Release();
    second->Release();
    it->Release();
    EXPECT_EQ(root.refs, 1);
}

// Builds a separate block for each index, since the answer depends on the block and not on the
// keyer within it.
TEST_F(Keyers, AvailabilityMasksComeFromTheBlock)
{
    const struct {
        int64_t block;
        // The fill mask is one bit per block, but not simply shifted by the index: it goes 0x01,
        // 0x02 and then 0x80, 0x100. The cut mask is the same bit with 0x40 added, so block 2
        // gives 0x80 | 0x40, which is 0xC0.
        uint32_t cut, fill;
    } rows[] = {{0, 0x41, 0x01}, {1, 0x42, 0x02}, {2, 0xC0, 0x80}, {3, 0x140, 0x100}};
    for (const auto& r : rows) {
        VynFeatureArgs args;
        args.index = r.block;
        CVynSwitcherMixEffectBlock b(rootRef, args);
        Bytes mec = HostAtom("_MeC", 12);
        mec[9] = 1;
        b.HandleRoutedAtom(VynFourCC("_MeC"), mec.data());
        uint32_t cut = 0, fill = 0;
        EXPECT_EQ(b.GetKey(0)->GetCutInputAvailabilityMask(&cut), S_OK);
        EXPECT_EQ(b.GetKey(0)->GetFillInputAvailabilityMask(&fill), S_OK);
        EXPECT_EQ(cut, r.cut) << r.block;
        EXPECT_EQ(fill, r.fill) << r.block;
    }
    uint32_t cut = 0, fill = 0;
    dsk->GetCutInputAvailabilityMask(&cut);
    dsk->GetFillInputAvailabilityMask(&fill);
    // 65 is 0x41, so the downstream keyer answers as a keyer of block 0 does.
    EXPECT_EQ(cut, 65u);
    EXPECT_EQ(fill, 1u);
}

// The downstream keyer takes its messages directly, without the block, and byte 8 names the keyer.
// Three messages check the event order, the running and finished transition, and the two inputs.
TEST_F(Keyers, DownstreamKeyNotifiesInTableOrder)
{
    EventRecorder<IVynSwitcherDownstreamKeyCallback> events;
    dsk->AddCallback(&events);
    Bytes dskp = HostAtom("DskP", 28);
    dskp[8] = 1;
    dskp[11] = 1;
    Put16(dskp, 14, 500);
    dsk->HandleRoutedAtom(VynFourCC("DskP"), dskp.data());
    // The order is the handler's and not that of the bytes: gain, at 14, is announced before the
    // flag at 11.
    EXPECT_EQ(events.Events(), (std::vector<uint32_t>{VynFourCC("gneC"), VynFourCC("pmlC")}));

    events.Clear();
    Bytes dsks = HostAtom("DskS", 16);
    dsks[8] = 1;
    dsks[10] = 1;
    dsks[11] = 1;
    dsks[12] = 1;
    // Byte 13 is the frame count, which the getter below reads back as 10.
    dsks[13] = 10;
    dsk->HandleRoutedAtom(VynFourCC("DskS"), dsks.data());
    uint32_t frames = 0;
    dsk->GetFramesRemaining(&frames);
    EXPECT_EQ(frames, 10u);
    dsks[9] = 1;  // on air
    dsks[10] = 0; // transition over
    dsks[11] = 0;
    dsks[12] = 0;
    dsks[13] = 0;
    dsk->HandleRoutedAtom(VynFourCC("DskS"), dsks.data());
    // Both messages are in this list, four events from the first and five from the second. onaC
    // comes last, although its byte 9 is ahead of the others in the message.
    EXPECT_EQ(events.Events(), (std::vector<uint32_t>{VynFourCC("itsC"), VynFourCC("iatC"), VynFourCC("toaC"),
                                                      VynFourCC("frmC"), VynFourCC("itsC"), VynFourCC("iatC"),
                                                      VynFourCC("toaC"), VynFourCC("frmC"), VynFourCC("onaC")}));
    bool onAir = false;
    dsk->GetOnAir(&onAir);
    EXPECT_TRUE(onAir);

    events.Clear();
    Bytes dskb = HostAtom("DskB", 16);
    dskb[8] = 1;
    // Fill comes first at 10 and cut follows at 12, and the events keep that order.
    Put16(dskb, 10, 1000);
    Put16(dskb, 12, 2);
    dsk->HandleRoutedAtom(VynFourCC("DskB"), dskb.data());
    // Twelve bytes end just where the cut input would begin, so the handler has to check the size
    // before it reads. The fill must still be 1000 afterwards.
    Bytes wrong = HostAtom("DskB", 12);
    dsk->HandleRoutedAtom(VynFourCC("DskB"), wrong.data());
    EXPECT_EQ(events.Events(), (std::vector<uint32_t>{VynFourCC("ipfC"), VynFourCC("ipcC")}));
    int64_t fill = 0;
    dsk->GetInputFill(&fill);
    EXPECT_EQ(fill, 1000);
    dsk->RemoveCallback(&events);
    EXPECT_EQ(events.refs, 1);
}

} // namespace
