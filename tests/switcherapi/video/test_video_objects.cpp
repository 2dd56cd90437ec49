// The video objects driven through their handlers with a fake root that records the sends.
#include "CVynSwitcherInput.h"
#include "CVynSwitcherMixEffectBlock.h"
#include "VideoTestRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// NaN compares false with everything, so a plain range clamp does not catch it, and the level
// setters are expected to refuse it. Infinity splits the setters: a transition position of +inf is
// held at the top of its range, while an infinite hue is refused because it has no place on the
// circle.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The expected wire bytes: header, then the listed bytes, the rest zero.
Bytes Wire(const char (&code)[5], uint16_t size, std::initializer_list<std::pair<size_t, uint8_t>> bytes)
{
    // Starting from zeros means a stray non-zero byte in a sent message fails the comparison,
    // including in the fields whose flag is not set.
    Bytes b(size, 0);
    // The size counts the header and goes high byte first: 12 becomes 00 0C. Bytes 2 and 3 stay
    // zero.
    b[0] = uint8_t(size >> 8);
    b[1] = uint8_t(size);
    // The array type admits four-character literals, whose fifth element is the terminator;
    // stopping at 4 leaves it out.
    for (int i = 0; i < 4; ++i)
        b[4 + i] = uint8_t(code[i]);
    // Offsets count from the start of the message, so the payload begins at 8. Each offset must be
    // below size.
    for (auto& p : bytes)
        b[p.first] = p.second;
    return b;
}

// Builds one mix effect block and three inputs (plain, aux, colour) on a single fake root. Atoms
// go in through HandleRoutedAtom and come out as callback events and getter values; setter calls
// come out as messages in the root's log. googletest makes a new fixture for each test, so a flag
// changed on the root in one test does not reach the next.
class VideoObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        VynFeatureArgs args;
        // This index is the block number expected in the messages: byte 8 of "CPgI", but byte 10
        // of "CTWp", "CTDv" and "CTSt", where the change flags come first.
        args.index = 1; // block 1
        block.reset(new CVynSwitcherMixEffectBlock(rootRef, args));
        // Byte 9 gives the block two keyers. The selection tests rest on this number: bit 0 plus
        // one bit for each keyer makes 7 the highest selection accepted.
        Bytes mec = HostAtom("_MeC", 12);
        mec[8] = 1;
        mec[9] = 2;
        block->HandleRoutedAtom(VynFourCC("_MeC"), mec.data());

        VynFeatureArgs in;
        in.index = 1000;
        input.reset(new CVynSwitcherInput(rootRef, in));
        // Type 0 is given no part, so this input later answers E_NOINTERFACE when asked for the
        // aux interface.
        input->InitialiseAsType(0, nullptr);

        VynFeatureArgs auxIn;
        auxIn.index = 2001;
        auxInput.reset(new CVynSwitcherInput(rootRef, auxIn));
        VynFeatureArgs auxArgs;
        // The part has its own index, apart from the input's id: "CAuS" carries this 1 in byte 9,
        // and 2001 does not appear in it.
        auxArgs.index = 1;
        // The holder is a plain pointer back to the input, which the part uses to answer queries
        // for the input interface. The input therefore has to be made before its part.
        auxArgs.holder = auxInput.get();
        auxInput->InitialiseAsType(129, std::unique_ptr<VynFeature>(new CVynSwitcherInputAux(rootRef, auxArgs)));
        // The input owns the part through the unique_ptr it was given; this pointer only borrows
        // it and is good while auxInput lives. The cast relies on the part type passed in the line
        // above.
        aux = static_cast<CVynSwitcherInputAux*>(auxInput->GetPart());

        VynFeatureArgs colIn;
        colIn.index = 3;
        colourInput.reset(new CVynSwitcherInput(rootRef, colIn));
        VynFeatureArgs colArgs;
        // As with the aux part, this is the part's own index. It comes back as byte 9 of "CClV",
        // not the input id 3.
        colArgs.index = 1;
        colArgs.holder = colourInput.get();
        colourInput->InitialiseAsType(3, std::unique_ptr<VynFeature>(new CVynSwitcherInputColor(rootRef, colArgs)));
        colour = static_cast<CVynSwitcherInputColor*>(colourInput->GetPart());
    }

    // Runs one setter against an empty log and hands back the message it sent. Two or more
    // messages turn the result into E_UNEXPECTED; no message leaves out empty, so the caller's
    // byte comparison fails even if the call reported S_OK.
    HRESULT SendOne(const std::function<HRESULT()>& call, Bytes& out)
    {
        root.Clear();
        HRESULT r = call();
        auto sent = root.Sent();
        out = sent.size() == 1 ? sent[0] : Bytes();
        return sent.size() <= 1 ? r : E_UNEXPECTED;
    }

    // Members are destroyed in reverse order, so the root outlives the block and inputs that use
    // it. It must also stand before the reference below, which is bound by dereferencing it.
    std::shared_ptr<FakeVideoRoot> rootRef = std::make_shared<FakeVideoRoot>();
    FakeVideoRoot& root = *rootRef;
    std::unique_ptr<CVynSwitcherMixEffectBlock> block;
    std::unique_ptr<CVynSwitcherInput> input, auxInput, colourInput;
    CVynSwitcherInputAux* aux = nullptr;
    CVynSwitcherInputColor* colour = nullptr;
};

// The caller owns the returned string and must CFRelease it. The bytes have to be valid UTF-8,
// otherwise the result is null and a name setter would answer E_POINTER instead of what the test
// is after.
CFStringRef Str(const char* s) { return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8); }

// Compares whole messages, so each row pins the code, the size, the change flag, the index and the
// scaled value together. In the messages with several fields, the flag tells which one field the
// setter changed, and the others stay zero.
TEST_F(VideoObjects, EverySetterPutsOneChangeMessageOnTheWire)
{
    // Flags fill byte 9 and go on into byte 8 where a message has more than eight fields. For
    // "CTWp" the vertical offset is 128 in byte 9, and reverse is then 1 in byte 8, which is 256
    // when both bytes are read as one number.
    auto& me = *block;
    auto& tp = block->Transition();
    auto& mix = block->Mix();
    auto& dip = block->Dip();
    auto& wipe = block->Wipe();
    auto& dve = block->DVE();
    auto& st = block->Stinger();
    // Five characters for a four-byte field: the message is expected to carry "CAM1" at 32 to 35.
    CFStringRef shortName = Str("CAM12");
    // Twenty-five characters for a twenty-byte field at 12 to 31, so " long" is cut off.
    CFStringRef longName = Str("Camera number one is long");
    // Positions and wipe levels are scaled by 10000, clips and gains by 1000, after being held to
    // 0 to 1. So 0.5 gives 5000 (13 88), 1.5 gives 10000 (27 10), and a clip of 2.0 gives 1000 (03
    // E8). Scaling rounds to nearest: 0.00004 gives 0, 0.00005 gives 1, and a gain of 0.0015 gives
    // 2. Hue wraps instead and is sent in tenths: 370 becomes 10 degrees, or 100, and -30 becomes
    // 330, or 3300 (0C E4). A preroll of 65541 keeps its low 16 bits, 5.
    struct Case {
        const char* name;
        std::function<HRESULT()> call;
        Bytes expected;
    } cases[] = {
        {"SetProgramInput", [&] { return me.SetProgramInput(1000); },
         Wire("CPgI", 12, {{8, 1}, {10, 0x03}, {11, 0xE8}})},
        {"SetPreviewInput", [&] { return me.SetPreviewInput(2); }, Wire("CPvI", 12, {{8, 1}, {11, 2}})},
        {"SetPreviewTransition", [&] { return me.SetPreviewTransition(true); }, Wire("CTPr", 12, {{8, 1}, {9, 1}})},
        {"PerformAutoTransition", [&] { return me.PerformAutoTransition(); }, Wire("DAut", 12, {{8, 1}})},
        {"PerformCut", [&] { return me.PerformCut(); }, Wire("DCut", 12, {{8, 1}})},
        {"SetTransitionPosition 0.5", [&] { return me.SetTransitionPosition(0.5); },
         Wire("CTPs", 12, {{8, 1}, {10, 0x13}, {11, 0x88}})},
        {"SetTransitionPosition 1.5", [&] { return me.SetTransitionPosition(1.5); },
         Wire("CTPs", 12, {{8, 1}, {10, 0x27}, {11, 0x10}})},
        {"SetTransitionPosition -0.2", [&] { return me.SetTransitionPosition(-0.2); }, Wire("CTPs", 12, {{8, 1}})},
        {"SetTransitionPosition 0.00004", [&] { return me.SetTransitionPosition(0.00004); },
         Wire("CTPs", 12, {{8, 1}})},
        {"SetTransitionPosition 0.00005", [&] { return me.SetTransitionPosition(0.00005); },
         Wire("CTPs", 12, {{8, 1}, {11, 1}})},
        {"SetTransitionPosition inf", [&] { return me.SetTransitionPosition(kInf); },
         Wire("CTPs", 12, {{8, 1}, {10, 0x27}, {11, 0x10}})},
        {"PerformFadeToBlack", [&] { return me.PerformFadeToBlack(); }, Wire("FtbA", 12, {{8, 1}})},
        {"SetFadeToBlackRate", [&] { return me.SetFadeToBlackRate(255); },
         Wire("FtbC", 12, {{8, 1}, {9, 1}, {10, 255}})},
        {"SetFadeToBlackFullyBlack", [&] { return me.SetFadeToBlackFullyBlack(true); },
         Wire("FCut", 12, {{8, 1}, {9, 1}})},
        {"SetNextTransitionStyle", [&] { return tp.SetNextTransitionStyle(VynFourCC("wipe")); },
         Wire("CTTp", 12, {{8, 1}, {9, 1}, {10, 2}})},
        {"SetNextTransitionSelection", [&] { return tp.SetNextTransitionSelection(6); },
         Wire("CTTp", 12, {{8, 2}, {9, 1}, {11, 6}})},
        {"Mix SetRate", [&] { return mix.SetRate(30); }, Wire("CTMx", 12, {{8, 1}, {9, 30}})},
        {"Dip SetRate", [&] { return dip.SetRate(25); }, Wire("CTDp", 16, {{8, 1}, {9, 1}, {10, 25}})},
        {"Dip SetInputDip", [&] { return dip.SetInputDip(1000); },
         Wire("CTDp", 16, {{8, 2}, {9, 1}, {12, 0x03}, {13, 0xE8}})},
        {"Wipe SetRate", [&] { return wipe.SetRate(10); }, Wire("CTWp", 28, {{9, 1}, {10, 1}, {11, 10}})},
        {"Wipe SetPattern", [&] { return wipe.SetPattern(VynFourCC("trdg")); },
         Wire("CTWp", 28, {{9, 2}, {10, 1}, {12, 17}})},
        {"Wipe SetBorderSize", [&] { return wipe.SetBorderSize(0.25); },
         Wire("CTWp", 28, {{9, 4}, {10, 1}, {14, 0x09}, {15, 0xC4}})},
        {"Wipe SetInputBorder", [&] { return wipe.SetInputBorder(3); }, Wire("CTWp", 28, {{9, 8}, {10, 1}, {17, 3}})},
        {"Wipe SetSymmetry 1.7", [&] { return wipe.SetSymmetry(1.7); },
         Wire("CTWp", 28, {{9, 16}, {10, 1}, {18, 0x27}, {19, 0x10}})},
        {"Wipe SetSoftness -0.5", [&] { return wipe.SetSoftness(-0.5); }, Wire("CTWp", 28, {{9, 32}, {10, 1}})},
        {"Wipe SetHorizontalOffset", [&] { return wipe.SetHorizontalOffset(0.0001); },
         Wire("CTWp", 28, {{9, 64}, {10, 1}, {23, 1}})},
        {"Wipe SetVerticalOffset", [&] { return wipe.SetVerticalOffset(0.5); },
         Wire("CTWp", 28, {{9, 128}, {10, 1}, {24, 0x13}, {25, 0x88}})},
        {"Wipe SetReverse", [&] { return wipe.SetReverse(true); }, Wire("CTWp", 28, {{8, 1}, {10, 1}, {26, 1}})},
        {"Wipe SetFlipFlop", [&] { return wipe.SetFlipFlop(true); }, Wire("CTWp", 28, {{8, 2}, {10, 1}, {27, 1}})},
        {"DVE SetRate", [&] { return dve.SetRate(5); }, Wire("CTDv", 28, {{9, 1}, {10, 1}, {11, 5}})},
        {"DVE SetLogoRate", [&] { return dve.SetLogoRate(6); }, Wire("CTDv", 28, {{9, 2}, {10, 1}, {12, 6}})},
        {"DVE SetStyle", [&] { return dve.SetStyle(VynFourCC("sglw")); },
         Wire("CTDv", 28, {{9, 4}, {10, 1}, {13, 34}})},
        {"DVE SetInputFill", [&] { return dve.SetInputFill(2); }, Wire("CTDv", 28, {{9, 8}, {10, 1}, {15, 2}})},
        {"DVE SetInputCut", [&] { return dve.SetInputCut(3); }, Wire("CTDv", 28, {{9, 16}, {10, 1}, {17, 3}})},
        {"DVE SetEnableKey", [&] { return dve.SetEnableKey(true); }, Wire("CTDv", 28, {{9, 32}, {10, 1}, {18, 1}})},
        {"DVE SetPreMultiplied", [&] { return dve.SetPreMultiplied(true); },
         Wire("CTDv", 28, {{9, 64}, {10, 1}, {19, 1}})},
        {"DVE SetClip 2.0", [&] { return dve.SetClip(2.0); },
         Wire("CTDv", 28, {{9, 128}, {10, 1}, {20, 0x03}, {21, 0xE8}})},
        {"DVE SetGain -0.3", [&] { return dve.SetGain(-0.3); }, Wire("CTDv", 28, {{8, 1}, {10, 1}})},
        {"DVE SetInverse", [&] { return dve.SetInverse(true); }, Wire("CTDv", 28, {{8, 2}, {10, 1}, {24, 1}})},
        {"DVE SetReverse", [&] { return dve.SetReverse(true); }, Wire("CTDv", 28, {{8, 4}, {10, 1}, {25, 1}})},
        {"DVE SetFlipFlop", [&] { return dve.SetFlipFlop(true); }, Wire("CTDv", 28, {{8, 8}, {10, 1}, {26, 1}})},
        {"Stinger SetSource", [&] { return st.SetSource(VynFourCC("smp2")); },
         Wire("CTSt", 28, {{9, 1}, {10, 1}, {11, 2}})},
        {"Stinger SetPreMultiplied", [&] { return st.SetPreMultiplied(true); },
         Wire("CTSt", 28, {{9, 2}, {10, 1}, {12, 1}})},
        {"Stinger SetClip", [&] { return st.SetClip(0.5); },
         Wire("CTSt", 28, {{9, 4}, {10, 1}, {14, 0x01}, {15, 0xF4}})},
        {"Stinger SetGain", [&] { return st.SetGain(0.0015); }, Wire("CTSt", 28, {{9, 8}, {10, 1}, {17, 2}})},
        {"Stinger SetInverse", [&] { return st.SetInverse(true); }, Wire("CTSt", 28, {{9, 16}, {10, 1}, {18, 1}})},
        {"Stinger SetPreroll 65541", [&] { return st.SetPreroll(65541); },
         Wire("CTSt", 28, {{9, 32}, {10, 1}, {21, 5}})},
        {"Stinger SetClipDuration", [&] { return st.SetClipDuration(300); },
         Wire("CTSt", 28, {{9, 64}, {10, 1}, {22, 0x01}, {23, 0x2C}})},
        {"Stinger SetTriggerPoint", [&] { return st.SetTriggerPoint(7); },
         Wire("CTSt", 28, {{9, 128}, {10, 1}, {25, 7}})},
        {"Stinger SetMixRate", [&] { return st.SetMixRate(8); }, Wire("CTSt", 28, {{8, 1}, {10, 1}, {27, 8}})},
        {"Input SetShortName", [&] { return input->SetShortName(shortName); },
         Wire("CInL", 40, {{8, 2}, {10, 0x03}, {11, 0xE8}, {32, 'C'}, {33, 'A'}, {34, 'M'}, {35, '1'}})},
        {"Input SetLongName", [&] { return input->SetLongName(longName); },
         [] {
             // Flag 1 marks the long name and flag 2 the short one; the id 1000 (03 E8) follows at
             // 10.
             Bytes b = Wire("CInL", 40, {{8, 1}, {10, 0x03}, {11, 0xE8}});
             const char* t = "Camera number one is";
             // Twenty characters fill the field to its end, so there is no terminator in it.
             for (int i = 0; i < 20; ++i)
                 b[12 + i] = uint8_t(t[i]);
             return b;
         }()},
        {"Input ResetNames", [&] { return input->ResetNames(); }, Wire("RInL", 12, {{8, 0x03}, {9, 0xE8}})},
        {"Aux SetInputSource", [&] { return aux->SetInputSource(1000); },
         Wire("CAuS", 12, {{8, 1}, {9, 1}, {10, 0x03}, {11, 0xE8}})},
        {"Colour SetHue 370", [&] { return colour->SetHue(370.0); }, Wire("CClV", 16, {{8, 1}, {9, 1}, {11, 100}})},
        {"Colour SetHue -30", [&] { return colour->SetHue(-30.0); },
         Wire("CClV", 16, {{8, 1}, {9, 1}, {10, 0x0C}, {11, 0xE4}})},
        {"Colour SetSaturation 1.5", [&] { return colour->SetSaturation(1.5); },
         Wire("CClV", 16, {{8, 2}, {9, 1}, {12, 0x03}, {13, 0xE8}})},
        {"Colour SetLuma -1", [&] { return colour->SetLuma(-1); }, Wire("CClV", 16, {{8, 4}, {9, 1}})},
    };
    for (Case& c : cases) {
        Bytes got;
        // SendOne has to run before the comparison below, since it fills got. The case name is
        // printed because every row fails at this same line.
        EXPECT_EQ(SendOne(c.call, got), S_OK) << c.name;
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // The rows capture the strings by reference and use them when called, so the release has to
    // wait until the loop is done.
    CFRelease(shortName);
    CFRelease(longName);
}

// A refused argument must be caught before anything is sent. Most rows sit just past a limit or
// name something that does not exist, and each must give both E_INVALIDARG and an empty log.
TEST_F(VideoObjects, RefusedArgumentsSendNothing)
{
    auto& me = *block;
    // This is valid UTF-8, so the string is created and the refusal comes from its non-ASCII
    // letters, not from a null pointer.
    CFStringRef nonAscii = Str("\xC3\xA9t\xC3\xA9");
    // Rates stop at 255, which the table of accepted calls sends as one full byte. With two
    // keyers, selections run from 1 to 7: 0 selects nothing, 8 is the bit of a third keyer and 16
    // that of a fourth. The ids 77, -1, 4 and 9 are unknown to the root, unlike 1000, 2 and 3.
    struct Case {
        const char* name;
        std::function<HRESULT()> call;
    } cases[] = {
        {"unknown programme input", [&] { return me.SetProgramInput(77); }},
        {"unknown preview input", [&] { return me.SetPreviewInput(-1); }},
        {"fade rate 256", [&] { return me.SetFadeToBlackRate(256); }},
        {"NaN position", [&] { return me.SetTransitionPosition(kNaN); }},
        {"style not a code", [&] { return block->Transition().SetNextTransitionStyle(VynFourCC("xxxx")); }},
        {"selection 0", [&] { return block->Transition().SetNextTransitionSelection(0); }},
        {"selection key 3 of two", [&] { return block->Transition().SetNextTransitionSelection(8); }},
        {"selection 16", [&] { return block->Transition().SetNextTransitionSelection(16); }},
        {"mix rate 256", [&] { return block->Mix().SetRate(256); }},
        {"dip input unknown", [&] { return block->Dip().SetInputDip(4); }},
        {"wipe pattern", [&] { return block->Wipe().SetPattern(VynFourCC("none")); }},
        {"wipe NaN level", [&] { return block->Wipe().SetSymmetry(kNaN); }},
        {"DVE style", [&] { return block->DVE().SetStyle(VynFourCC("mixx")); }},
        {"DVE NaN clip", [&] { return block->DVE().SetClip(kNaN); }},
        {"stinger source", [&] { return block->Stinger().SetSource(VynFourCC("smp5")); }},
        {"non-ASCII short name", [&] { return input->SetShortName(nonAscii); }},
        {"port type 3", [&] { return input->SetCurrentExternalPortType(3); }},
        {"port type not offered", [&] { return input->SetCurrentExternalPortType(2); }},
        {"aux unknown source", [&] { return aux->SetInputSource(9); }},
        {"hue NaN", [&] { return colour->SetHue(kNaN); }},
        {"hue infinite", [&] { return colour->SetHue(-kInf); }},
        {"luma NaN", [&] { return colour->SetLuma(kNaN); }},
    };
    for (Case& c : cases) {
        // Without this, a message from an earlier row would be blamed on this one.
        root.Clear();
        EXPECT_EQ(c.call(), E_INVALIDARG) << c.name;
        EXPECT_TRUE(root.Sent().empty()) << c.name;
    }
    // A null string is told apart from a bad one by its own result code.
    EXPECT_EQ(input->SetShortName(nullptr), E_POINTER);
    EXPECT_EQ(input->SetLongName(nullptr), E_POINTER);
    CFRelease(nonAscii);
}

TEST_F(VideoObjects, SelectionAndStyleDependOnKeyersAndCapabilities)
{
    auto& tp = block->Transition();
    // With two keyers the allowed bits are 1, 2 and 4: the lowest alone, both keyers, and all
    // three together.
    for (uint32_t s : {1u, 6u, 7u})
        EXPECT_EQ(tp.SetNextTransitionSelection(s), S_OK) << s;
    // The block was built in SetUp, before these flags are cleared, so the refusals below need it
    // to ask the root at call time instead of keeping an earlier answer.
    root.dve = false;
    root.stinger = false;
    // The three accepted selections above have left messages in the log, which would break the
    // empty check.
    root.Clear();
    EXPECT_EQ(tp.SetNextTransitionStyle(VynFourCC("dvee")), E_INVALIDARG);
    EXPECT_EQ(tp.SetNextTransitionStyle(VynFourCC("stng")), E_INVALIDARG);
    EXPECT_TRUE(root.Sent().empty());
    // A non-null start value shows that a failed query really writes null.
    IUnknown* out = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(block->QueryInterface(IID_IVynSwitcherTransitionStingerParameters, reinterpret_cast<void**>(&out)),
              E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(block->QueryInterface(IID_IVynSwitcherTransitionWipeParameters, reinterpret_cast<void**>(&out)), S_OK);
    // Both sides are compared as IUnknown because that is the type the result was stored through.
    EXPECT_EQ(out, static_cast<IUnknown*>(&block->Wipe()));
    out->Release();
    // From a transition object back to the block.
    EXPECT_EQ(block->Wipe().QueryInterface(IID_IVynSwitcherMixEffectBlock, reinterpret_cast<void**>(&out)), S_OK);
    // The inner cast picks the interface that was asked for, so that its own IUnknown base is the
    // one compared.
    EXPECT_EQ(out, static_cast<IUnknown*>(static_cast<IVynSwitcherMixEffectBlock*>(block.get())));
    out->Release();
    // References taken on the block and its transition objects are counted on the root. Back at 1
    // means both queries above were balanced by their releases.
    EXPECT_EQ(root.refs, 1);

    // Four keyers allow every bit; a second "_MeC" creates none.
    VynFeatureArgs args;
    CVynSwitcherMixEffectBlock four(rootRef, args);
    Bytes mec = HostAtom("_MeC", 12);
    // Six are announced and four are made, so the count is capped at four.
    mec[9] = 6;
    four.HandleRoutedAtom(VynFourCC("_MeC"), mec.data());
    EXPECT_EQ(four.GetNumKeys(), 4u);
    four.HandleRoutedAtom(VynFourCC("_MeC"), mec.data());
    EXPECT_EQ(four.GetNumKeys(), 4u);
    // 31 is binary 11111: bit 0 and the four keyers.
    EXPECT_EQ(four.Transition().SetNextTransitionSelection(31), S_OK);
}

TEST_F(VideoObjects, BlockNotifiesChangedValuesInOrder)
{
    // The recorder lives on the stack and goes before the fixture's block does, so it must be
    // removed before the test ends.
    EventRecorder<IVynSwitcherMixEffectBlockCallback> cb;
    ASSERT_EQ(block->AddCallback(&cb), S_OK);

    Bytes prg = HostAtom("PrgI", 12);
    // Byte 8 is the block number and bytes 10 and 11 the source. The preview atom below leaves
    // byte 8 unset and still counts, so the choice of block has been made before this handler is
    // called.
    prg[8] = 1;
    Put16(prg, 10, 1000);
    block->HandleRoutedAtom(VynFourCC("PrgI"), prg.data());
    block->HandleRoutedAtom(VynFourCC("PrgI"), prg.data()); // repeat: nothing
    Bytes prv = HostAtom("PrvI", 16);
    Put16(prv, 10, 2);
    prv[12] = 1;
    block->HandleRoutedAtom(VynFourCC("PrvI"), prv.data());
    // The handler gets only a pointer, so it learns the length from the atom itself. Had this one
    // been taken, the preview input would no longer read 2 further down.
    Bytes shortPrv = HostAtom("PrvI", 12);
    block->HandleRoutedAtom(VynFourCC("PrvI"), shortPrv.data()); // wrong size: dropped
    Bytes pos = HostAtom("TrPs", 16);
    // Bytes 9 and 10 and the word at 12 each change a value. The events do not follow the byte
    // order: the position comes before the frame count, though it lies after it in the atom.
    pos[9] = 1;
    pos[10] = 20;
    Put16(pos, 12, 5000);
    block->HandleRoutedAtom(VynFourCC("TrPs"), pos.data());
    EXPECT_EQ(cb.Events(), (std::vector<uint32_t>{VynFourCC("pgiC"), VynFourCC("pviC"), VynFourCC("pvlC"),
                                                  VynFourCC("iitC"), VynFourCC("tspC"), VynFourCC("tfrC")}));

    VynSwitcherInputId id = 0;
    block->GetProgramInput(&id);
    EXPECT_EQ(id, 1000);
    block->GetPreviewInput(&id);
    EXPECT_EQ(id, 2);
    double p = 0;
    block->GetTransitionPosition(&p);
    // The incoming scale matches the outgoing one: 5000 / 10000 = 0.5.
    EXPECT_DOUBLE_EQ(p, 0.5);

    // Fully black while still fading: no "ifbC" (the OR is unchanged), but "fbbC".
    cb.Clear();
    Bytes ftb = HostAtom("FtbS", 12);
    // Byte 10 alone brings two events, "ifbC" for the combined state and "fbtC" for its own value;
    // byte 11 brings "ffrC".
    ftb[10] = 1;
    ftb[11] = 5;
    block->HandleRoutedAtom(VynFourCC("FtbS"), ftb.data());
    ftb[9] = 1;
    block->HandleRoutedAtom(VynFourCC("FtbS"), ftb.data());
    EXPECT_EQ(cb.Events(),
              (std::vector<uint32_t>{VynFourCC("ifbC"), VynFourCC("fbtC"), VynFourCC("ffrC"), VynFourCC("fbbC")}));
    bool in = false;
    block->GetInFadeToBlack(&in);
    EXPECT_TRUE(in);

    EXPECT_EQ(block->GetProgramInput(nullptr), E_POINTER);
    EXPECT_EQ(block->RemoveCallback(&cb), S_OK);
    EXPECT_EQ(block->RemoveCallback(&cb), E_INVALIDARG);
    // The recorder starts with one reference, so this shows the block has given back the one it
    // took.
    EXPECT_EQ(cb.refs, 1);
}

TEST_F(VideoObjects, TransitionObjectsNotify)
{
    EventRecorder<IVynSwitcherTransitionParametersCallback> sel;
    EventRecorder<IVynSwitcherTransitionMixParametersCallback> mix;
    EventRecorder<IVynSwitcherTransitionWipeParametersCallback> wipe;
    block->Transition().AddCallback(&sel);
    block->Mix().AddCallback(&mix);
    block->Wipe().AddCallback(&wipe);

    Bytes trss = HostAtom("TrSS", 16);
    // Byte 11 is the next style, where 2 stands for wipe as it does in "CTTp", and byte 12 the
    // next selection.
    trss[11] = 2;
    trss[12] = 3;
    block->HandleRoutedAtom(VynFourCC("TrSS"), trss.data());
    EXPECT_EQ(sel.Events(), (std::vector<uint32_t>{VynFourCC("nstC"), VynFourCC("nslC")}));
    uint32_t v = 0;
    block->Transition().GetNextTransitionStyle(&v);
    EXPECT_EQ(v, VynFourCC("wipe"));
    trss[9] = 9; // a number outside 1-4 reads as mix
    block->HandleRoutedAtom(VynFourCC("TrSS"), trss.data());
    block->Transition().GetTransitionStyle(&v);
    EXPECT_EQ(v, VynFourCC("mixx"));

    Bytes tmxp = HostAtom("TMxP", 12);
    // The same atom goes in twice and both bring "rteC": the mix rate is reported on every atom,
    // unlike the programme input, where a repeat is silent.
    tmxp[9] = 25;
    block->HandleRoutedAtom(VynFourCC("TMxP"), tmxp.data());
    block->HandleRoutedAtom(VynFourCC("TMxP"), tmxp.data());
    EXPECT_EQ(mix.Events(), (std::vector<uint32_t>{VynFourCC("rteC"), VynFourCC("rteC")}));

    Bytes twpp = HostAtom("TWpP", 28);
    // The change is still announced, but GetPattern then has no code to give and answers E_FAIL.
    twpp[10] = 40; // a pattern the table cannot show
    // The vertical offset lies at 22 here but at 24 in the outgoing "CTWp", so the two layouts
    // cannot share offsets.
    Put16(twpp, 22, 5000);
    block->HandleRoutedAtom(VynFourCC("TWpP"), twpp.data());
    EXPECT_EQ(wipe.Events(), (std::vector<uint32_t>{VynFourCC("patC"), VynFourCC("vofC")}));
    EXPECT_EQ(block->Wipe().GetPattern(&v), E_FAIL);
    double d = 0;
    block->Wipe().GetVerticalOffset(&d);
    EXPECT_DOUBLE_EQ(d, 0.5);

    // "_DVE" bytes 0, 40, 34, 255 leave two styles.
    Bytes dveCaps = HostAtom("_DVE", 16);
    // The word at 10 is the number of style bytes that follow from 12.
    Put16(dveCaps, 10, 4);
    dveCaps[12] = 0;
    dveCaps[13] = 40;
    dveCaps[14] = 34;
    dveCaps[15] = 255;
    block->HandleRoutedAtom(VynFourCC("_DVE"), dveCaps.data());
    uint32_t n = 0;
    block->DVE().GetNumSupportedStyles(&n);
    // An assert, because the two array entries read below mean something only if two styles were
    // kept. 40 and 255 have no style code and are dropped; 0 and 34 give "swtl" and "sglw" in the
    // order they came.
    ASSERT_EQ(n, 2u);
    uint32_t styles[3] = {};
    // Room for more than the two styles is fine; room for none is an error.
    EXPECT_EQ(block->DVE().GetSupportedStyles(styles, 3), S_OK);
    EXPECT_EQ(styles[0], VynFourCC("swtl"));
    EXPECT_EQ(styles[1], VynFourCC("sglw"));
    EXPECT_EQ(block->DVE().GetSupportedStyles(styles, 0), E_INVALIDARG);
    uint32_t mask = 0;
    EXPECT_EQ(block->DVE().GetCutInputAvailabilityMask(&mask), S_OK);
    // 2 is the bit of block index 1, and 64 is the one that marks an input usable as a cut source.
    EXPECT_EQ(mask, 2u | 64u);

    // The recorders are locals and the fixture's objects outlive them, so they are taken off
    // before they go out of scope.
    block->Transition().RemoveCallback(&sel);
    block->Mix().RemoveCallback(&mix);
    block->Wipe().RemoveCallback(&wipe);
}

TEST_F(VideoObjects, InputNamesAvailabilityAndTally)
{
    EventRecorder<IVynSwitcherInputCallback> cb;
    input->AddCallback(&cb);
    Bytes inpr = HostAtom("InPr", 44);
    Put16(inpr, 8, 1000);
    std::memcpy(inpr.data() + 10, "Camera 1", 8);
    // Four letters fill the short name completely, leaving no terminator, so the handler has to
    // stop by length.
    std::memcpy(inpr.data() + 30, "CAM1", 4);
    // The protocol's port bits differ from the interface's: 0x0101 is read back as 0x21 and 0x0100
    // as 0x20.
    Put16(inpr, 36, 0x0101);
    Put16(inpr, 38, 0x0100);
    // Bits 0, 8, 9 and 12 are set, which ConvertAvailability turns into 1, 4, 8 and 64.
    Put16(inpr, 42, 0x1301); // block 1, aux, multiview, cut
    input->HandleRoutedAtom(VynFourCC("InPr"), inpr.data());
    EXPECT_TRUE(input->IsValid());
    EXPECT_EQ(cb.Events(),
              (std::vector<uint32_t>{VynFourCC("lgnm"), VynFourCC("shnm"), VynFourCC("aept"), VynFourCC("cept")}));

    CFStringRef name = nullptr;
    ASSERT_EQ(input->GetShortName(&name), S_OK);
    EXPECT_STREQ(CFStringGetCStringPtr(name, kCFStringEncodingUTF8), "CAM1");
    // The getter hands over a reference that the caller has to release.
    CFRelease(name);
    uint32_t v = 0;
    input->GetInputAvailability(&v);
    EXPECT_EQ(v, 1u | 4u | 8u | 64u);
    input->GetAvailableExternalPortTypes(&v);
    EXPECT_EQ(v, 0x21u);
    input->GetCurrentExternalPortType(&v);
    EXPECT_EQ(v, 0x20u);
    // Accepted because 1 is among the offered 0x21; the same setter refuses 2 and 3 in the test of
    // refused arguments.
    EXPECT_EQ(input->SetCurrentExternalPortType(1), S_OK);

    // Only the availability changes: stored, no event. A different port type: ignored.
    cb.Clear();
    Put16(inpr, 42, 0x0002);
    input->HandleRoutedAtom(VynFourCC("InPr"), inpr.data());
    // The input was initialised as type 0, so an atom with type 4 is dropped whole. If its
    // availability had been taken, protocol bit 2 would make the mask read 128 instead of 2.
    inpr[40] = 4;
    Put16(inpr, 42, 0x0004);
    input->HandleRoutedAtom(VynFourCC("InPr"), inpr.data());
    input->GetInputAvailability(&v);
    EXPECT_EQ(v, 2u);
    EXPECT_TRUE(cb.Events().empty());

    // Going from 1 to 2 clears one tally bit and sets the other, so a single call brings both
    // events.
    input->SetTallySelection(1);
    cb.Clear();
    input->SetTallySelection(2);
    EXPECT_EQ(cb.Events(), (std::vector<uint32_t>{VynFourCC("ipgt"), VynFourCC("iprt")}));
    input->RemoveCallback(&cb);
}

TEST_F(VideoObjects, LongNameQueuesTheLabelBeforeTheName)
{
    // With a multiview and a label class set, a long name also needs a new label picture. The
    // earlier table leaves both at their defaults and sees only the name message.
    root.multiViews = 1;
    root.labelClass = 1;
    CFStringRef name = Str("Studio");
    root.Clear();
    EXPECT_EQ(input->SetLongName(name), S_OK);
    // The order matters: if queuing the label fails, as below, the name must not have gone out
    // already.
    EXPECT_EQ(root.log, (std::vector<std::string>{"label", "send"}));
    ASSERT_EQ(root.uploads.size(), 1u);
    // The pair holds the input id and the size in bytes, the same size that PrepareLabelTransfer
    // is called with below.
    EXPECT_EQ(root.uploads[0], std::make_pair(1000u, 121600u));

    // A failed queue sends no name.
    root.Clear();
    root.uploadResult = E_OUTOFMEMORY;
    EXPECT_EQ(input->SetLongName(name), E_OUTOFMEMORY);
    EXPECT_TRUE(root.Sent().empty());
    CFRelease(name);
    uint8_t small[4] = {};
    // Four bytes cannot hold the label, so the size is refused; a null buffer is refused with its
    // own code even when the size is right.
    EXPECT_EQ(input->PrepareLabelTransfer(small, 4), E_INVALIDARG);
    EXPECT_EQ(input->PrepareLabelTransfer(nullptr, 121600), E_POINTER);
}

TEST_F(VideoObjects, PartsCountReferencesAndReachTheirInput)
{
    IVynSwitcherInputAux* a = nullptr;
    ASSERT_EQ(auxInput->QueryInterface(IID_IVynSwitcherInputAux, reinterpret_cast<void**>(&a)), S_OK);
    EXPECT_EQ(a, static_cast<IVynSwitcherInputAux*>(aux));
    // The part has no count of its own: its reference shows up on the root, next to the one the
    // fixture started with.
    EXPECT_EQ(root.refs, 2);
    IVynSwitcherInput* back = nullptr;
    // The part answers for its input's interface through the holder pointer given to it in SetUp.
    ASSERT_EQ(a->QueryInterface(IID_IVynSwitcherInput, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, static_cast<IVynSwitcherInput*>(auxInput.get()));
    back->Release();
    // Release returns the shared count, so 1 is what remains on the root and not a reference to
    // the part.
    EXPECT_EQ(a->Release(), 1u);
    EXPECT_EQ(root.refs, 1);
    IUnknown* none = nullptr;
    // An input offers just the interface of the part it was given: the aux input knows no colour,
    // and the plain one has no part at all.
    EXPECT_EQ(auxInput->QueryInterface(IID_IVynSwitcherInputColor, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
    EXPECT_EQ(input->QueryInterface(IID_IVynSwitcherInputAux, reinterpret_cast<void**>(&none)), E_NOINTERFACE);

    // Aux routing and colour values.
    EventRecorder<IVynSwitcherInputAuxCallback> auxCb;
    aux->AddCallback(&auxCb);
    Bytes auxs = HostAtom("AuxS", 12);
    auxs[8] = 1;
    // The source changes to 3, which brings the one "ipsC"; the atom also makes the part valid.
    Put16(auxs, 10, 3);
    aux->HandleRoutedAtom(VynFourCC("AuxS"), auxs.data());
    EXPECT_TRUE(aux->IsValid());
    EXPECT_EQ(auxCb.Events(), std::vector<uint32_t>{VynFourCC("ipsC")});
    aux->RemoveCallback(&auxCb);
    uint32_t mask = 0;
    EXPECT_EQ(aux->GetInputAvailabilityMask(&mask), S_OK);
    EXPECT_EQ(mask, 4u);
    // Changed after the first call on the same object, so the product has to be looked up each
    // time the mask is asked for.
    root.productId = VynFourCC("IXm1");
    aux->GetInputAvailabilityMask(&mask);
    EXPECT_EQ(mask, 4u | 8192u);

    EventRecorder<IVynSwitcherInputColorCallback> colCb;
    colour->AddCallback(&colCb);
    Bytes colv = HostAtom("ColV", 16);
    // Hue comes in tenths of a degree, so 1800 reads as 180.0. The saturation word at 12 is not
    // set, hence no event for it between the other two.
    Put16(colv, 10, 1800);
    Put16(colv, 14, 500);
    colour->HandleRoutedAtom(VynFourCC("ColV"), colv.data());
    EXPECT_EQ(colCb.Events(), (std::vector<uint32_t>{VynFourCC("HueC"), VynFourCC("LumC")}));
    double hue = 0;
    colour->GetHue(&hue);
    EXPECT_DOUBLE_EQ(hue, 180.0);
    colour->RemoveCallback(&colCb);
}

TEST_F(VideoObjects, SendFailureIsReturnedAndChangesNothing)
{
    // From here on the root answers each send with E_FAIL, and the setters must pass that on
    // unchanged.
    root.sendResult = E_FAIL;
    EXPECT_EQ(block->PerformCut(), E_FAIL);
    EXPECT_EQ(aux->SetInputSource(2), E_FAIL);
    // Starting from 5 shows that the getter really wrote the 0.
    VynSwitcherInputId id = 5;
    block->GetProgramInput(&id);
    EXPECT_EQ(id, 0);
}

} // namespace

namespace {

// Checks the two conversions on their own, without a root or an input object.
TEST(InputTables, AvailabilityBitsAndPortTypes)
{
    // All sixteen protocol bits are listed one at a time. Bits 4 to 7 and 15 have no meaning in
    // the interface and must vanish, not move to another place.
    struct Bit {
        int protocolBit;
        uint32_t interfaceBit;
    } bits[] = {{0, 1},   {1, 2},   {2, 128}, {3, 256},  {4, 0},    {5, 0},    {6, 0},   {7, 0},
                {8, 4},   {9, 8},   {10, 16}, {11, 32},  {12, 64},  {13, 4096}, {14, 8192}, {15, 0}};
    for (const Bit& b : bits)
        EXPECT_EQ(CVynSwitcherInput::ConvertAvailability(uint16_t(1u << b.protocolBit)), b.interfaceBit)
            << b.protocolBit;
    // With every bit set, the known ones add up to 0x1FF for the low nine plus 4096 and 8192,
    // which is 0x31FF.
    EXPECT_EQ(CVynSwitcherInput::ConvertAvailability(0xFFFF), 0x31FFu);

    // The numbers form two runs, 0 to 7 and 128 to 131. The calls with 8 and 132 after the loop
    // try the first number past each.
    struct Port {
        uint8_t number;
        const char* code;
    } ports[] = {{0, "extn"}, {1, "blak"}, {2, "colb"}, {3, "colg"}, {4, "mpfl"}, {5, "mpct"},
                 {6, "ssrc"}, {7, "edir"}, {128, "mebo"}, {129, "auxo"}, {130, "kcto"}, {131, "mlvw"}};
    for (const Port& p : ports) {
        uint32_t code = 0;
        // Streamed as int because a uint8_t would be printed as a character.
        ASSERT_TRUE(CVynSwitcherInput::ConvertPortType(p.number, code)) << int(p.number);
        // VynFourCC takes an array of five characters, and the table keeps only a pointer. The
        // cast holds as long as each code is a literal of exactly four letters plus its
        // terminator.
        EXPECT_EQ(code, VynFourCC(*reinterpret_cast<const char(*)[5]>(p.code))) << int(p.number);
    }
    uint32_t code = 0;
    EXPECT_FALSE(CVynSwitcherInput::ConvertPortType(8, code));
    EXPECT_FALSE(CVynSwitcherInput::ConvertPortType(132, code));
}

TEST(BlockTables, AvailabilityMaskPerBlockIndex)
{
    auto root = std::make_shared<FakeVideoRoot>();
    // Indexed by block number. The values jump from 2 to 128 because 4 to 64 are taken by aux,
    // multiview, cut and other uses, as the bit table above shows.
    const uint32_t expected[] = {1, 2, 128, 256};
    for (int i = 0; i < 5; ++i) {
        VynFeatureArgs args;
        args.index = i;
        // No "_MeC" atom is given, so the mask has to come from the index alone.
        CVynSwitcherMixEffectBlock block(root, args);
        uint32_t mask = 0;
        // The loop goes one past the table on purpose: index 4 has no bit and must answer E_FAIL,
        // and this test also keeps expected from being read past its end.
        if (i < 4) {
            EXPECT_EQ(block.GetInputAvailabilityMask(&mask), S_OK);
            EXPECT_EQ(mask, expected[i]);
        } else {
            EXPECT_EQ(block.GetInputAvailabilityMask(&mask), E_FAIL);
        }
    }
}

} // namespace
