// The earlier video interfaces against recording stand-ins of the current objects: forwarding and
// renamed counterparts, re-encoded layouts, the spread safe-area flag, moved border properties,
// property bags, key frames handed out, callback proxies and their maps, and the slot order.
#include "AdapterChecks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <functional>
#include <memory>

using namespace compat_test;

namespace {

// CoreFoundation's plug-in header gives the IUnknown id as a CFUUIDRef object, while
// QueryInterface takes the raw sixteen bytes, so it is converted once here for the identity tests.
const CFUUIDBytes IID_IUnknown = CFUUIDGetUUIDBytes(IUnknownUUID);
// Packs four characters with the first in the top byte, so "ftbb" gives 0x66746262. The casts
// through uint8_t keep a character above 0x7F from sign-extending into the bytes above it. It
// reads s[0] to s[3] without a length check, so a table entry needs at least four characters. It
// serves the tables that hold their codes as strings, which then also appear in the failure
// traces.
uint32_t Code(const char* s)
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// One recorder per current object, with the old adapters wired to them. Declaration order matters:
// members are built top to bottom and destroyed in reverse, so the recorders exist before an
// adapter takes their address and are still there when the adapters go. Because the adapters are
// given addresses of sibling members, a Targets has to stay where it was built.
struct Targets {
    RecMultiView mv;
    RecDownstreamKey dsk;
    RecInput input;
    RecTessara tessara;
    RecTessara tessaraNoBorder;
    RecKey key;
    RecFly fly;
    RecBlock block;
    RecTransitionDVE dve;
    VynMultiViewAdapters mvAdapters{&mv};
    VynDownstreamKeyAdapters dskAdapters{&dsk};
    VynInputAdapters inputAdapters{&input};
    VynTessaraAdapters tessaraAdapters{&tessara};
    VynTessaraAdapters noBorderAdapters{&tessaraNoBorder};
    VynKeyAdapters keyAdapters{&key};
    // The fly adapters need the keyer as well as the fly object, because the v3_5 version counts
    // its references through the keyer, as the identity test shows.
    VynKeyFlyAdapters flyAdapters{&key, &fly};
    VynTransitionDVEAdapters dveAdapters{&dve};
    CVynSwitcherMixEffectBlock_v7_5 block_v7_5{&block};
    // The second Tessara reports no border, which drives the adapters down the E_NOTIMPL path and
    // the registration without a border proxy.
    Targets() { tessaraNoBorder.hasBorder = false; }
};

// Each old operation with a counterpart, the current call it must reach and the result it must
// give back (the target's, unless the adapter answers itself).
std::vector<ForwardRow> ForwardingRows(Targets& t)
{
    // The calls stored in the rows capture t by reference, so the rows returned from here must not
    // be run after that Targets is gone.
    ForwardTable table;
    // An expected name is passed just where the current call is named differently from the old
    // operation, as with GetInputAvailabilityMask reaching GetFillInputAvailabilityMask, or where
    // it lies on another object ("Border." prefix), or where nothing may be called ("-"). The
    // result defaults to kMarker, a value the adapter would not come up with itself, so seeing it
    // proves that the target's result was handed back.
    auto add = [&table](const char* adapter, Recorder* target, const char* op, std::function<HRESULT()> call,
                        std::string expected = "", HRESULT result = kMarker) {
        table.Add(adapter, target, op, std::move(call), std::move(expected), result);
    };
#define TABLE(...) VYN_FORWARD_TABLE(table, __VA_ARGS__)
    // MultiView v7_5_2 is entered in groups while its neighbours use one list each: its layout and
    // safe-area operations do more than forward and would fail a plain forwarding row, so they
    // have tests of their own further down.
    TABLE("MultiView_v8_1_2", &t.mv, IVynSwitcherMultiView_v8_1_2, &t.mvAdapters.v8_1_2, VYN_MV_OPS_v8_1_2)
    TABLE("MultiView_v6_8", &t.mv, IVynSwitcherMultiView_v6_8, &t.mvAdapters.v6_8, VYN_MV_OPS_v6_8)
    TABLE("MultiView_v7_5_2", &t.mv, IVynSwitcherMultiView_v7_5_2, &t.mvAdapters.v7_5_2, VYN_MV_OPS_WINDOWS)
    TABLE("MultiView_v7_5_2", &t.mv, IVynSwitcherMultiView_v7_5_2, &t.mvAdapters.v7_5_2, VYN_MV_OPS_VU)
    TABLE("MultiView_v7_5_2", &t.mv, IVynSwitcherMultiView_v7_5_2, &t.mvAdapters.v7_5_2, VYN_MV_OPS_SWAP)
    TABLE("MultiView_v7_5_2", &t.mv, IVynSwitcherMultiView_v7_5_2, &t.mvAdapters.v7_5_2, VYN_MV_OPS_CALLBACKS)
    TABLE("DownstreamKey_v8_0", &t.dsk, IVynSwitcherDownstreamKey_v8_0, &t.dskAdapters.v8_0, VYN_DSK_OPS_v8_0)
    TABLE("DownstreamKey_v4_1_3", &t.dsk, IVynSwitcherDownstreamKey_v4_1_3, &t.dskAdapters.v4_1_3,
          VYN_DSK_OPS_v4_1_3_BEFORE_MASK)
    add("DownstreamKey_v4_1_3", &t.dsk, "GetInputAvailabilityMask",
        [&t] { return CallZeroed<IVynSwitcherDownstreamKey_v4_1_3>(&t.dskAdapters.v4_1_3,
                                                                   &IVynSwitcherDownstreamKey_v4_1_3::GetInputAvailabilityMask); },
        "GetFillInputAvailabilityMask");
    TABLE("Input_v6_8", &t.input, IVynSwitcherInput_v6_8, &t.inputAdapters.v6_8, VYN_INPUT_OPS_v6_8)
    add("Input_v6_5_1", &t.input, "GetInputId", [&t] {
        // GetInputId is the one v6_5_1 operation that maps straight to a current call under its
        // own name. The rest of that interface is the property bag and the callback pair, which
        // have separate tests.
        return CallZeroed<IVynSwitcherInput_v6_5_1>(&t.inputAdapters.v6_5_1, &IVynSwitcherInput_v6_5_1::GetInputId);
    });
    // Both Tessara versions leave AddCallback and RemoveCallback out of these rows, since the
    // adapters register proxies in place of the caller's object. v4_1_3 also has no pair of
    // availability masks; its single mask is answered by the fill mask and gets a row of its own.
    TABLE("Tessara_v7_5_2", &t.tessara, IVynSwitcherInputTessara_v7_5_2, &t.tessaraAdapters.v7_5_2, VYN_DSK_OPS_INPUTS)
    TABLE("Tessara_v7_5_2", &t.tessara, IVynSwitcherInputTessara_v7_5_2, &t.tessaraAdapters.v7_5_2, VYN_OPS_TWO_MASKS)
    TABLE("Tessara_v7_5_2", &t.tessara, IVynSwitcherInputTessara_v7_5_2, &t.tessaraAdapters.v7_5_2, VYN_TESSARA_OPS_ART)
    TABLE("Tessara_v7_5_2", &t.tessara, IVynSwitcherInputTessara_v7_5_2, &t.tessaraAdapters.v7_5_2, VYN_OLD_ITERATOR)
    TABLE("Tessara_v4_1_3", &t.tessara, IVynSwitcherInputTessara_v4_1_3, &t.tessaraAdapters.v4_1_3, VYN_DSK_OPS_INPUTS)
    TABLE("Tessara_v4_1_3", &t.tessara, IVynSwitcherInputTessara_v4_1_3, &t.tessaraAdapters.v4_1_3, VYN_TESSARA_OPS_ART)
    TABLE("Tessara_v4_1_3", &t.tessara, IVynSwitcherInputTessara_v4_1_3, &t.tessaraAdapters.v4_1_3, VYN_OLD_ITERATOR)
    add("Tessara_v4_1_3", &t.tessara, "GetInputAvailabilityMask",
        [&t] { return CallZeroed<IVynSwitcherInputTessara_v4_1_3>(&t.tessaraAdapters.v4_1_3,
                                                                  &IVynSwitcherInputTessara_v4_1_3::GetInputAvailabilityMask); },
        "GetFillInputAvailabilityMask");
    // Border operations reach the border object; without one they give 0x80000001 and call nothing.
#define BORDER(name, params, args)                                                                            \
    add("Tessara_v7_5_2", &t.tessara, #name,                                                                  \
        [&t] { return CallZeroed<IVynSwitcherInputTessara_v7_5_2>(&t.tessaraAdapters.v7_5_2, &IVynSwitcherInputTessara_v7_5_2::name); }, \
        "Border." #name);                                                                                     \
    add("Tessara_v4_1_3", &t.tessara, #name,                                                                  \
        [&t] { return CallZeroed<IVynSwitcherInputTessara_v4_1_3>(&t.tessaraAdapters.v4_1_3, &IVynSwitcherInputTessara_v4_1_3::name); }, \
        "Border." #name);                                                                                     \
    add("Tessara_v7_5_2 without border", &t.tessaraNoBorder, #name,                                           \
        [&t] { return CallZeroed<IVynSwitcherInputTessara_v7_5_2>(&t.noBorderAdapters.v7_5_2, &IVynSwitcherInputTessara_v7_5_2::name); }, \
        "-", E_NOTIMPL);
    // Expands to three rows per border operation: through v7_5_2, through v4_1_3, and through
    // v7_5_2 on the Tessara without a border. The params and args of the list go unused, as
    // CallZeroed works from the member pointer alone.
    VYN_TESSARA_OPS_BORDER(BORDER)
#undef BORDER
    TABLE("Key_v7_2", &t.key, IVynSwitcherKey_v7_2, &t.keyAdapters.v7_2, VYN_KEY_OPS_v7_2)
    TABLE("Key_v4_1_3", &t.key, IVynSwitcherKey_v4_1_3, &t.keyAdapters.v4_1_3, VYN_KEY_OPS_v4_1_3)
    TABLE("KeyFly_v6_9", &t.fly, IVynSwitcherKeyFlyParameters_v6_9, &t.flyAdapters.v6_9, VYN_FLY_OPS_v6_9_BEFORE_KEY_FRAME)
    TABLE("KeyFly_v6_9", &t.fly, IVynSwitcherKeyFlyParameters_v6_9, &t.flyAdapters.v6_9, VYN_FLY_OPS_TAIL)
    TABLE("KeyFly_v6_7", &t.fly, IVynSwitcherKeyFlyParameters_v6_7, &t.flyAdapters.v6_7, VYN_FLY_OPS_v6_7_BEFORE_KEY_FRAME)
    TABLE("KeyFly_v6_7", &t.fly, IVynSwitcherKeyFlyParameters_v6_7, &t.flyAdapters.v6_7, VYN_FLY_OPS_TAIL)
    TABLE("KeyFly_v3_5", &t.fly, IVynSwitcherKeyFlyParameters_v3_5, &t.flyAdapters.v3_5, VYN_FLY_OPS_v3_5)
    TABLE("KeyFrame_v6_9", &t.fly.frame, IVynSwitcherKeyFlyKeyFrameParameters_v6_9, &t.fly.frame.adapters.v6_9,
          VYN_KEY_FRAME_OPS_v6_9)
    TABLE("KeyFrame_v6_7", &t.fly.frame, IVynSwitcherKeyFlyKeyFrameParameters_v6_7, &t.fly.frame.adapters.v6_7,
          VYN_KEY_FRAME_OPS_v6_7)
    TABLE("MixEffectBlock_v7_5", &t.block, IVynSwitcherMixEffectBlock_v7_5, &t.block_v7_5, VYN_OLD_ITERATOR)
    add("MixEffectBlock_v7_5", &t.block, "PerformAutoTransition", [&t] { return t.block_v7_5.PerformAutoTransition(); });
    add("MixEffectBlock_v7_5", &t.block, "PerformCut", [&t] { return t.block_v7_5.PerformCut(); });
    add("MixEffectBlock_v7_5", &t.block, "PerformFadeToBlack", [&t] { return t.block_v7_5.PerformFadeToBlack(); });
    TABLE("TransitionDVE_v6_7", &t.dve, IVynSwitcherTransitionDVEParameters_v6_7, &t.dveAdapters.v6_7, VYN_TDVE_OPS_v6_7)
    TABLE("TransitionDVE_v4_1_3", &t.dve, IVynSwitcherTransitionDVEParameters_v4_1_3, &t.dveAdapters.v4_1_3,
          VYN_TDVE_OPS_v4_1_3)
#undef TABLE
    return table.rows;
}

TEST(VideoAdapters, EveryOperationReachesItsCurrentCounterpart)
{
    // Must be declared before the rows, whose calls refer to it.
    Targets t;
    std::vector<ForwardRow> rows = ForwardingRows(t);
    // Without a lower bound, a list macro that became empty would make the forwarding check pass
    // with nothing checked.
    EXPECT_GT(rows.size(), 400u); // every table above contributed
    // Border operations first look the border up through the Tessara input.
    ExpectForwarding(rows, Lookups::Ignored);
    // References taken to look the border up were given back.
    EXPECT_EQ(t.tessara.border.refs, 1);
}

// Identity and counting are the target's, except for the v3_5 fly parameters.
TEST(VideoAdapters, IdentityIsTheTargetsExceptForFlyV3_5)
{
    Targets t;
    // The cast is needed for the v6_5_1 input because that adapter is also an
    // IVynSwitcherInputCallback. It therefore has two IUnknown bases, and a direct conversion to
    // IUnknown* would be ambiguous.
    IUnknown* adapters[] = {&t.mvAdapters.v6_8, &t.dskAdapters.v4_1_3,
                            static_cast<IVynSwitcherInput_v6_5_1*>(&t.inputAdapters.v6_5_1),
                            &t.tessaraAdapters.v4_1_3, &t.keyAdapters.v7_2, &t.dveAdapters.v6_7};
    for (IUnknown* a : adapters) {
        // The loop does not say which recorder belongs to which adapter. It clears the logs and
        // sets the counts to 1, makes the calls, and then finds the recorder whose log is no
        // longer empty.
        Recorder* r = nullptr;
        for (Recorder* c : std::initializer_list<Recorder*>{&t.mv, &t.dsk, &t.input, &t.tessara, &t.key, &t.dve})
            c->calls().clear(), c->refs = 1;
        // The values 2 and 1 come from the recorder's count, which was just reset to 1. An adapter
        // with a count of its own would leave that recorder untouched.
        EXPECT_EQ(a->AddRef(), 2u);
        EXPECT_EQ(a->Release(), 1u);
        LPVOID out = nullptr;
        // The result and the out pointer are ignored on purpose; what matters is which recorder
        // was asked.
        a->QueryInterface(IID_IUnknown, &out);
        for (Recorder* c : std::initializer_list<Recorder*>{&t.mv, &t.dsk, &t.input, &t.tessara, &t.key, &t.dve})
            if (!c->calls().empty())
                r = c;
        ASSERT_NE(r, nullptr);
        // Comparing the whole log also shows that AddRef and Release are counted but not logged,
        // and that the query was passed on exactly once.
        EXPECT_EQ(r->calls(), std::vector<std::string>{"QueryInterface"});
    }

    // v3_5: IUnknown and its own id give itself, counted through the keyer; others go to the fly object.
    IVynSwitcherKeyFlyParameters_v3_5* v3_5 = &t.flyAdapters.v3_5;
    // The loop above has already queried the keyer through its v7_2 adapter, so the count is put
    // back to a known start.
    t.key.refs = 1;
    LPVOID out = nullptr;
    ASSERT_EQ(v3_5->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, v3_5);
    ASSERT_EQ(v3_5->QueryInterface(IID_IVynSwitcherKeyFlyParameters_v3_5, &out), S_OK);
    EXPECT_EQ(out, v3_5);
    // Two successful queries answered by the adapter itself take the keyer from 1 to 3, while the
    // fly object stays at 1. The Release below then returns 2, again the keyer's count.
    EXPECT_EQ(t.key.refs, 3);
    EXPECT_EQ(t.fly.refs, 1);
    EXPECT_EQ(v3_5->Release(), 2u);
    // The current interface id is not the adapter's own, so the query goes on to the fly object
    // and the caller receives the current object, not the adapter.
    ASSERT_EQ(v3_5->QueryInterface(IID_IVynSwitcherKeyFlyParameters, &out), S_OK);
    EXPECT_EQ(out, static_cast<IVynSwitcherKeyFlyParameters*>(&t.fly));
    // The null check has to come before the id is looked at, since IID_IUnknown would otherwise be
    // answered by writing through the pointer.
    EXPECT_EQ(v3_5->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

// GetKeyFrameParameters is kept out of the forwarding tables because it must convert what it
// returns: the current frame object goes in, and the caller gets the old interface that belongs to
// the same frame. v3_5 has no such operation, so v6_9 and v6_7 are the two versions to check.
TEST(VideoAdapters, OldKeyFrameIsHandedOutThroughItsOldId)
{
    Targets t;
    IVynSwitcherKeyFlyKeyFrameParameters_v6_9* frame9 = nullptr;
    t.fly.result = S_OK;
    ASSERT_EQ(t.flyAdapters.v6_9.GetKeyFrameParameters(kVynFlyKeyFrameA, &frame9), S_OK);
    EXPECT_EQ(frame9, &t.fly.frame.adapters.v6_9);
    // The frame index has to reach the fly object unchanged.
    EXPECT_EQ(t.fly.setU32, uint32_t(kVynFlyKeyFrameA));
    // The count goes from 1 to 2. Had the adapter kept the reference to the current frame after
    // obtaining the old interface, it would read 3.
    EXPECT_EQ(t.fly.frame.refs, 2); // the caller's reference only
    IVynSwitcherKeyFlyKeyFrameParameters_v6_7* frame7 = nullptr;
    ASSERT_EQ(t.flyAdapters.v6_7.GetKeyFrameParameters(kVynFlyKeyFrameB, &frame7), S_OK);
    EXPECT_EQ(frame7, &t.fly.frame.adapters.v6_7);
    // The v6_9 reference from above is still held, so this second hand-out brings the count from 2
    // to 3.
    EXPECT_EQ(t.fly.frame.refs, 3);

    // A refused index gives the current failure and leaves the out pointer alone.
    t.fly.result = kMarker;
    // An arbitrary non-null address, compared but never dereferenced. With a null start value, a
    // failure path that cleared the out pointer could not be told from one that left it alone.
    auto* untouched = reinterpret_cast<IVynSwitcherKeyFlyKeyFrameParameters_v6_9*>(0x1234);
    frame9 = untouched;
    EXPECT_EQ(t.flyAdapters.v6_9.GetKeyFrameParameters(7, &frame9), kMarker);
    EXPECT_EQ(frame9, untouched);
    EXPECT_EQ(t.fly.frame.refs, 3);
}

// v7_5_2 translates between current layout numbers and its old four-character codes in both
// directions, while v6_8 and v8_1_2 pass the number through. In the recorder, u32 is what a getter
// reports and setU32 is what a setter last received, so one row checks both directions: with u32
// at 3 the caller must read "mvpb", and setting "mvpb" must deliver 3.
TEST(VideoAdapters, MultiViewLayoutCodes)
{
    Targets t;
    CVynSwitcherMultiView_v7_5_2& v7 = t.mvAdapters.v7_5_2;
    struct {
        uint32_t current;
        uint32_t old;
    } rows[] = {{3, VynFourCC("mvpb")}, {5, VynFourCC("mvpr")}, {10, VynFourCC("mvpl")}, {12, VynFourCC("mvpt")}};
    t.mv.result = S_OK;
    for (const auto& r : rows) {
        t.mv.u32 = r.current;
        uint32_t got = 0;
        EXPECT_EQ(v7.GetLayout(&got), S_OK);
        EXPECT_EQ(got, r.old);
        EXPECT_EQ(v7.SetLayout(r.old), S_OK);
        EXPECT_EQ(t.mv.setU32, r.current);
        // The other versions pass the current number through.
        EXPECT_EQ(t.mvAdapters.v6_8.GetLayout(&got), S_OK);
        EXPECT_EQ(got, r.current);
        EXPECT_EQ(t.mvAdapters.v8_1_2.GetLayout(&got), S_OK);
        EXPECT_EQ(got, r.current);
    }
    // A layout without an old code fails and leaves the out alone; an unknown old code is refused.
    t.mv.u32 = 1;
    // A sentinel: 99 is neither a layout number nor a code from the table, so a write on the
    // failure path would show.
    uint32_t got = 99;
    EXPECT_EQ(v7.GetLayout(&got), E_FAIL);
    EXPECT_EQ(got, 99u);
    t.mv.calls().clear();
    // 5 is a valid current layout (the second row), but the old interface accepts just its own
    // codes. The refusal comes from the adapter, before the target is called, hence the empty log.
    EXPECT_EQ(v7.SetLayout(5), E_INVALIDARG);
    EXPECT_TRUE(t.mv.calls().empty());
    t.mv.result = kMarker;
    EXPECT_EQ(v7.GetLayout(&got), kMarker);
    // The adapter does not answer E_POINTER here. It passes the failure of the target, so with the
    // result set to kMarker that value comes back even for a null pointer.
    EXPECT_EQ(v7.GetLayout(nullptr), kMarker); // the target checks the pointer
}

// A multiview whose windows each say whether they support and show a safe area.
struct SafeAreaView : RecMultiView {
    // support and on are indexed by window and go together. The window count is taken from
    // support, so on needs at least as many entries.
    std::vector<int> support; // 1 yes, 0 no, -1 the query fails
    std::vector<bool> on;
    // The windows written to, in call order. The enable value passed along is not recorded.
    std::vector<uint32_t> set;
    // Holds a window index although its type is HRESULT. Windows count from 0, so -1 matches none
    // and switches the failure off.
    HRESULT failGetAt = -1;
    HRESULT STDMETHODCALLTYPE GetWindowCount(uint32_t* count) override
    {
        *count = static_cast<uint32_t>(support.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CurrentInputSupportsSafeArea(uint32_t w, bool* s) override
    {
        // On a failed query the out value stays unwritten, so the adapter has to look at the
        // result before it uses the flag.
        if (support[w] < 0)
            return E_FAIL;
        *s = support[w] == 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSafeAreaEnabled(uint32_t w, bool* e) override
    {
        if (int(w) == failGetAt)
            return kMarker;
        *e = on[w];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSafeAreaEnabled(uint32_t w, bool) override
    {
        set.push_back(w);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CanToggleSafeAreaEnabled(bool* c) override
    {
        *c = flag;
        // The flag is written whatever the result is, which lets the test set "may toggle" and
        // "the question itself failed" independently.
        return result;
    }
};

// The old interface has one safe-area flag for the whole multiview, the current one has a flag per
// window. Reading gives true if a supporting window is on, and writing goes to the supporting
// windows. Those are 0, 2 and 4 in this data.
TEST(VideoAdapters, MultiViewSafeAreaIsSpreadOverSupportingWindows)
{
    SafeAreaView mv;
    // Built directly on the SafeAreaView, because the multiview in Targets is a plain recorder
    // without per-window answers. mv is declared first so that it outlives the adapter.
    CVynSwitcherMultiView_v7_5_2 v7(&mv);
    mv.support = {1, -1, 1, 0, 1};
    mv.on = {false, true, true, true, false};
    bool enabled = false;
    // Window 1 (query fails) and 3 (unsupported) are skipped; window 2 is on.
    EXPECT_EQ(v7.GetSafeAreaEnabled(&enabled), S_OK);
    EXPECT_TRUE(enabled);
    // Windows 1 and 3 stay on as decoys while 0, 2 and 4 are off. If either skipped window were
    // counted, the answer would be true.
    mv.on = {false, true, false, true, false};
    EXPECT_EQ(v7.GetSafeAreaEnabled(&enabled), S_OK);
    EXPECT_FALSE(enabled);
    // Window 0 supports a safe area, so its failing read is reached and its result becomes the
    // adapter's. This differs from window 1, whose failing support query merely causes it to be
    // skipped.
    mv.failGetAt = 0;
    EXPECT_EQ(v7.GetSafeAreaEnabled(&enabled), kMarker);
    EXPECT_EQ(v7.GetSafeAreaEnabled(nullptr), E_POINTER);

    // For writing, result and flag are the answer of CanToggleSafeAreaEnabled. The adapter asks
    // that first: success with true writes the windows, success with false gives E_FAIL without a
    // write, and a failure is returned as it is.
    mv.result = S_OK;
    mv.flag = true;
    EXPECT_EQ(v7.SetSafeAreaEnabled(true), S_OK);
    EXPECT_EQ(mv.set, (std::vector<uint32_t>{0, 2, 4}));
    mv.flag = false;
    // The list has to be emptied here, or the three windows from the successful write would hide
    // whether the refused one wrote anything.
    mv.set.clear();
    EXPECT_EQ(v7.SetSafeAreaEnabled(true), E_FAIL);
    EXPECT_TRUE(mv.set.empty());
    mv.result = kMarker;
    EXPECT_EQ(v7.SetSafeAreaEnabled(true), kMarker);
}

// ---------------------------------------------------------------------------------------------
// Property bags

TEST(VideoAdapters, MixEffectBlockPropertyBag)
{
    Targets t;
    CVynSwitcherMixEffectBlock_v7_5& bag = t.block_v7_5;
    RecBlock& b = t.block;
    b.result = S_OK;
    // One row per boolean property: its old id, the current getter, and the current setter, or
    // nullptr if the property can only be read.
    struct FlagRow {
        const char* id;
        const char* get;
        const char* set;
    } flags[] = {
        {"ftbb", "GetFadeToBlackFullyBlack", "SetFadeToBlackFullyBlack"},
        {"pvts", "GetPreviewTransition", "SetPreviewTransition"},
        {"ftbt", "GetFadeToBlackInTransition", nullptr},
        {"iifb", "GetInFadeToBlack", nullptr},
        {"iits", "GetInTransition", nullptr},
        {"pvlv", "GetPreviewLive", nullptr},
    };
    // For a row with a setter, the write must reach that setter with the value. For a read-only
    // row, the write must give E_INVALIDARG without touching the block, and for this reason the
    // log is cleared between the read and the write.
    for (const FlagRow& r : flags) {
        SCOPED_TRACE(r.id);
        const uint32_t id = Code(r.id);
        b.flag = true;
        bool v = false;
        EXPECT_EQ(bag.GetFlag(id, &v), S_OK);
        EXPECT_TRUE(v);
        EXPECT_EQ(b.calls().back(), r.get);
        b.calls().clear();
        if (r.set) {
            EXPECT_EQ(bag.SetFlag(id, true), S_OK);
            EXPECT_EQ(b.calls().back(), r.set);
            EXPECT_TRUE(b.setFlag);
        } else {
            EXPECT_EQ(bag.SetFlag(id, true), E_INVALIDARG);
            EXPECT_TRUE(b.calls().empty());
        }
    }
    // The integer properties come in two widths. The old bag has a single 64-bit accessor, but the
    // block takes 64 bits just for input ids; the other values are 32-bit and must be widened on
    // reading and cut on writing.
    struct IntRow {
        const char* id;
        const char* get;
        const char* set;
        bool wide; // 64-bit input id
    } ints[] = {
        {"ftbr", "GetFadeToBlackRate", "SetFadeToBlackRate", false},
        {"pgip", "GetProgramInput", "SetProgramInput", true},
        {"pvip", "GetPreviewInput", "SetPreviewInput", true},
        {"ffrm", "GetFadeToBlackFramesRemaining", nullptr, false},
        {"iavm", "GetInputAvailabilityMask", nullptr, false},
        {"tfrm", "GetTransitionFramesRemaining", nullptr, false},
    };
    for (const IntRow& r : ints) {
        SCOPED_TRACE(r.id);
        const uint32_t id = Code(r.id);
        // The top bit is set so that the kind of widening shows: zero extension gives 4026531841,
        // sign extension would give -268435455.
        b.u32 = 0xF0000001u;
        // Needs more than 32 bits, so an input id squeezed through a 32-bit variable on the way
        // would come back changed.
        b.i64 = 0x123456789ALL;
        int64_t v = -1;
        EXPECT_EQ(bag.GetInt(id, &v), S_OK);
        EXPECT_EQ(v, r.wide ? 0x123456789ALL : 0xF0000001LL); // zero-extended
        EXPECT_EQ(b.calls().back(), r.get);
        b.calls().clear();
        if (r.set) {
            // 0x100000007 has bit 32 set. An input id must arrive whole, while a 32-bit setter
            // receives 7.
            EXPECT_EQ(bag.SetInt(id, 0x100000007LL), S_OK);
            EXPECT_EQ(b.calls().back(), r.set);
            if (r.wide) {
                EXPECT_EQ(b.setI64, 0x100000007LL);
            } else {
                EXPECT_EQ(b.setU32, 7u); // low 32 bits
            }
        } else {
            EXPECT_EQ(bag.SetInt(id, 1), E_INVALIDARG);
            EXPECT_TRUE(b.calls().empty());
        }
        // A failing 32-bit Get leaves the out value alone (input ids go straight to the block).
        b.result = kMarker;
        // 5 serves as a sentinel: the adapter reads a 32-bit value into a variable of its own and
        // may copy it out just on success.
        v = 5;
        EXPECT_EQ(bag.GetInt(id, &v), kMarker);
        if (!r.wide) {
            EXPECT_EQ(v, 5);
        }
        // The block is shared by the rows, so the failure set for this check must not leak into
        // the next one.
        b.result = S_OK;
    }
    // "tsps" is the one floating-point id tested here, for reading and for writing. 0.25 and 0.5
    // are exact in binary, so plain equality is enough.
    b.dbl = 0.25;
    double d = 0;
    EXPECT_EQ(bag.GetFloat(VynFourCC("tsps"), &d), S_OK);
    EXPECT_EQ(d, 0.25);
    EXPECT_EQ(bag.SetFloat(VynFourCC("tsps"), 0.5), S_OK);
    EXPECT_EQ(b.setDouble, 0.5);

    // Null outs first, then unknown ids and the kinds without ids; nothing reaches the block.
    b.calls().clear();
    bool flag;
    int64_t i;
    CFStringRef s = nullptr;
    // "pgip" is an integer property and unknown to GetFlag, yet a null pointer still gives
    // E_POINTER: the pointer is checked before the id. The next line repeats the call with a valid
    // pointer and gets the id error.
    EXPECT_EQ(bag.GetFlag(VynFourCC("pgip"), nullptr), E_POINTER);
    EXPECT_EQ(bag.GetFlag(VynFourCC("pgip"), &flag), E_INVALIDARG);
    EXPECT_EQ(bag.GetInt(VynFourCC("zzzz"), nullptr), E_POINTER);
    // An id counts for its own kind alone. "tsps" exists, but as a float, so GetInt refuses it
    // just as it would an unknown code.
    EXPECT_EQ(bag.GetInt(VynFourCC("tsps"), &i), E_INVALIDARG);
    EXPECT_EQ(bag.SetInt(VynFourCC("iits"), 1), E_INVALIDARG);
    EXPECT_EQ(bag.GetFloat(VynFourCC("tsps"), nullptr), E_POINTER);
    EXPECT_EQ(bag.GetFloat(VynFourCC("pgip"), &d), E_INVALIDARG);
    EXPECT_EQ(bag.SetFloat(VynFourCC("pgip"), 1.0), E_INVALIDARG);
    EXPECT_EQ(bag.GetString(VynFourCC("pgip"), nullptr), E_POINTER);
    EXPECT_EQ(bag.GetString(VynFourCC("pgip"), &s), E_INVALIDARG);
    EXPECT_EQ(bag.SetString(VynFourCC("pgip"), CFSTR("x")), E_INVALIDARG);
    EXPECT_TRUE(b.calls().empty());
}

TEST(VideoAdapters, InputPropertyBag)
{
    Targets t;
    CVynSwitcherInput_v6_5_1& bag = t.inputAdapters.v6_5_1;
    RecInput& in = t.input;
    in.result = S_OK;
    in.flag = true;
    // As with the mix effect block, the top bit is set so that a sign-extended result would come
    // out negative.
    in.u32 = 0x80000002u;
    // kind names the bag accessor to use, id the old property, and call the current operation that
    // must be reached. "cept" appears under both SetInt and GetInt as it can be written and read;
    // "aept" appears as GetInt alone, and writing it is refused further down.
    const struct {
        const char* kind;
        const char* id;
        const char* call;
    } rows[] = {
        {"GetFlag", "ipgt", "IsProgramTallied"},
        {"GetFlag", "iprt", "IsPreviewTallied"},
        {"SetInt", "cept", "SetCurrentExternalPortType"},
        {"GetInt", "aept", "GetAvailableExternalPortTypes"},
        {"GetInt", "avlb", "GetInputAvailability"},
        {"GetInt", "cept", "GetCurrentExternalPortType"},
        {"GetInt", "prtp", "GetPortType"},
        {"SetString", "shnm", "SetShortName"},
        {"SetString", "lgnm", "SetLongName"},
        {"GetString", "shnm", "GetShortName"},
        {"GetString", "lgnm", "GetLongName"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.kind) + " " + r.id);
        const uint32_t id = Code(r.id);
        const std::string kind = r.kind;
        in.calls().clear();
        bool f = false;
        int64_t i = -1;
        CFStringRef s = CFSTR("?");
        // Picks the accessor from the row's kind. GetString is the final branch, so a misspelt
        // kind would end up there. The integer written, 0x1000000AB, exceeds 32 bits, and the
        // input must receive its low half, 0xAB.
        HRESULT got = kind == "GetFlag"     ? bag.GetFlag(id, &f)
                      : kind == "SetInt"    ? bag.SetInt(id, 0x1000000ABLL)
                      : kind == "GetInt"    ? bag.GetInt(id, &i)
                      : kind == "SetString" ? bag.SetString(id, CFSTR("Cam"))
                                            : bag.GetString(id, &s);
        EXPECT_EQ(got, S_OK);
        // An assertion that stops the test, because the next line indexes the log. Exactly one
        // entry also means that the adapter makes no extra calls on the way.
        ASSERT_EQ(in.calls().size(), 1u);
        EXPECT_EQ(in.calls()[0], r.call);
        if (kind == "GetFlag") {
            EXPECT_TRUE(f);
        } else if (kind == "GetInt") {
            EXPECT_EQ(i, 0x80000002LL);
        } else if (kind == "SetInt") {
            EXPECT_EQ(in.setU32, 0xABu);
        } else if (kind == "SetString") {
            EXPECT_EQ(in.setString, CFSTR("Cam"));
        }
    }
    // From here on the calls are refusals: wrong kind, read-only property, null pointer. The log
    // is cleared once and must still be empty at the end.
    in.calls().clear();
    bool f;
    double d;
    int64_t i;
    EXPECT_EQ(bag.SetFlag(VynFourCC("ipgt"), true), E_INVALIDARG);
    EXPECT_EQ(bag.SetFloat(VynFourCC("ipgt"), 1), E_INVALIDARG);
    EXPECT_EQ(bag.GetFloat(VynFourCC("ipgt"), nullptr), E_POINTER);
    EXPECT_EQ(bag.GetFloat(VynFourCC("ipgt"), &d), E_INVALIDARG);
    EXPECT_EQ(bag.GetFlag(VynFourCC("cept"), &f), E_INVALIDARG);
    EXPECT_EQ(bag.GetInt(VynFourCC("shnm"), &i), E_INVALIDARG);
    EXPECT_EQ(bag.SetInt(VynFourCC("aept"), 1), E_INVALIDARG);
    EXPECT_EQ(bag.GetString(VynFourCC("avlb"), nullptr), E_POINTER);
    EXPECT_TRUE(in.calls().empty());
}

// ---------------------------------------------------------------------------------------------
// Callbacks

// An old callback that records the codes reaching it and counts its references.
template <class Iface> struct OldCallback : Iface {
    // Refuses queries, so the proxy tests that obtain this object through its old id show that the
    // proxy hands it out itself without asking here.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Does not delete at zero, since the tests keep these objects on the stack. Starting from refs
    // = 1, a count back at 1 means that the adapters and proxies have returned what they took.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t code) override
    {
        seen.push_back(code);
        // A distinctive positive value. A test that sees 21 from a proxy knows that the old
        // callback was called and that its result was passed back.
        return 21;
    }
    std::vector<uint32_t> seen;
    int refs = 1;
};

TEST(VideoCallbacks, MixEffectBlockProxyPassesPropertyIds)
{
    Targets t;
    t.block.result = S_OK;
    OldCallback<IVynSwitcherMixEffectBlockCallback_v7_5> old;
    EXPECT_EQ(t.block_v7_5.AddCallback(nullptr), E_INVALIDARG);
    ASSERT_EQ(t.block_v7_5.AddCallback(&old), S_OK);
    ASSERT_EQ(t.block.subscribers.size(), 1u);
    // The recorder's list holds IUnknown pointers. What the adapter registered is its proxy for
    // the current callback interface, hence the cast.
    auto* proxy = static_cast<IVynSwitcherMixEffectBlockCallback*>(t.block.subscribers[0]);
    // The current object announces changes with one set of codes, while old clients expect the
    // property ids they use with the bag. The proxy has to translate one into the other.
    const struct {
        const char* current;
        const char* old;
    } rows[] = {{"pgiC", "pgip"}, {"pviC", "pvip"}, {"pvlC", "pvlv"}, {"pvtC", "pvts"}, {"iitC", "iits"},
                {"tspC", "tsps"}, {"tfrC", "tfrm"}, {"fbrC", "ftbr"}, {"fbbC", "ftbb"}, {"fbtC", "ftbt"},
                {"ffrC", "ffrm"}, {"ifbC", "iifb"}, {"avmC", "iavm"}};
    for (const auto& r : rows) {
        old.seen.clear();
        EXPECT_EQ(proxy->Notify(Code(r.current)), 21) << r.current;
        EXPECT_EQ(old.seen, std::vector<uint32_t>{Code(r.old)}) << r.current;
    }
    old.seen.clear();
    // Translation runs one way: "pgip" is a valid old id, but it is not accepted as an incoming
    // code. Untabled codes give E_INVALIDARG here, unlike the border proxy below, which answers
    // S_OK.
    for (uint32_t untabled : {VynFourCC("pgip"), VynFourCC("tcmC"), 0u})
        EXPECT_EQ(proxy->Notify(untabled), E_INVALIDARG);
    EXPECT_TRUE(old.seen.empty());

    LPVOID out = nullptr;
    EXPECT_EQ(proxy->QueryInterface(IID_IVynSwitcherMixEffectBlockCallback, &out), S_OK);
    EXPECT_EQ(out, proxy);
    // Gives back the reference from the query above. If it were left out, the proxy would survive
    // RemoveCallback and the count at the end of the test would stay at 2.
    proxy->Release();
    // Asked for the old interface, the proxy returns the old callback object, not itself. The
    // reference taken is therefore on old, which is why old is released next.
    EXPECT_EQ(proxy->QueryInterface(IID_IVynSwitcherMixEffectBlockCallback_v7_5, &out), S_OK);
    EXPECT_EQ(out, static_cast<IVynSwitcherMixEffectBlockCallback_v7_5*>(&old));
    old.Release();
    EXPECT_EQ(proxy->QueryInterface(IID_IVynSwitcherInputCallback, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(t.block_v7_5.RemoveCallback(&old), S_OK);
    // Registration brought the count to 2 through the proxy. Removal drops the references of both
    // the adapter and the block, the proxy goes, and the count is 1 again.
    EXPECT_EQ(old.refs, 1);
}

// The map-owning adapters: one entry per registration, earliest removed first; the entry's
// reference goes with the removal even when the target refuses it.
TEST(VideoCallbacks, MixEffectBlockMapCycles)
{
    OldCallback<IVynSwitcherMixEffectBlockCallback_v7_5> old, other; // outlive the block's last proxy
    Targets t;
    t.block.result = S_OK;
    ASSERT_EQ(t.block_v7_5.AddCallback(&old), S_OK);
    ASSERT_EQ(t.block_v7_5.AddCallback(&old), S_OK);
    ASSERT_EQ(t.block.subscribers.size(), 2u);
    // Registering the same callback twice is allowed and creates two proxies, each holding one
    // reference: 1 + 2 = 3.
    EXPECT_EQ(old.refs, 3);
    // Kept for comparing addresses. The first proxy may already be destroyed when it is compared
    // with removed.back(), so these pointers must not be dereferenced later.
    IUnknown* first = t.block.subscribers[0];
    IUnknown* second = t.block.subscribers[1];
    EXPECT_EQ(t.block_v7_5.RemoveCallback(&other), E_INVALIDARG);
    EXPECT_EQ(t.block_v7_5.RemoveCallback(nullptr), E_INVALIDARG);
    EXPECT_EQ(t.block_v7_5.RemoveCallback(&old), S_OK);
    EXPECT_EQ(t.block.removed.back(), first);
    EXPECT_EQ(old.refs, 2);
    t.block.refuseRemoval = true;
    // The refusal value of the block is passed back unchanged, but the adapter's map entry is gone
    // regardless, so the third removal finds nothing and gives E_INVALIDARG.
    EXPECT_EQ(t.block_v7_5.RemoveCallback(&old), static_cast<HRESULT>(1));
    EXPECT_EQ(t.block.removed.back(), second);
    EXPECT_EQ(old.refs, 2); // the block still holds the proxy, the adapter let go of it
    EXPECT_EQ(t.block_v7_5.RemoveCallback(&old), E_INVALIDARG);
    t.block.refuseRemoval = false;

    // A refused registration leaves no entry and no proxy.
    t.block.result = kMarker;
    EXPECT_EQ(t.block_v7_5.AddCallback(&other), kMarker);
    // The proxy created for the attempt had taken a reference on the callback; a count of 1 shows
    // that it was destroyed again.
    EXPECT_EQ(other.refs, 1);
    EXPECT_EQ(t.block_v7_5.RemoveCallback(&other), E_INVALIDARG);
}

TEST(VideoCallbacks, MapOwningAdaptersReleaseTheirEntriesWhenDestroyed)
{
    // The three scopes set the order of destruction: adapters first, then the targets, then the
    // callbacks. The counts are checked after each step to see who still holds the proxies.
    OldCallback<IVynSwitcherMixEffectBlockCallback_v7_5> blockCb;
    OldCallback<IVynSwitcherInputTessaraCallback_v7_5_2> tessaraCb;
    {
        RecBlock block;
        RecTessara tessara;
        block.result = S_OK;
        tessara.result = S_OK;
        tessara.border.result = S_OK;
        {
            CVynSwitcherMixEffectBlock_v7_5 v7(&block);
            VynTessaraAdapters ta(&tessara);
            ASSERT_EQ(v7.AddCallback(&blockCb), S_OK);
            ASSERT_EQ(ta.v4_1_3.AddCallback(&tessaraCb), S_OK);
            EXPECT_EQ(blockCb.refs, 2);
            // The callback is registered through v4_1_3, yet border events need a second proxy
            // there too: 1 + 2 = 3.
            EXPECT_EQ(tessaraCb.refs, 3); // input and border proxy
        }
        // The targets still hold the proxies.
        EXPECT_EQ(blockCb.refs, 2);
        // The counts do not move when the adapters go, because it is the proxy that holds the
        // callback, and a proxy lives as long as its target lists it. An extra release in an
        // adapter's destructor would cut the proxy's life short.
        EXPECT_EQ(tessaraCb.refs, 3);
    }
    // The targets gave up their lists on destruction. With the adapters' references already gone,
    // the proxies died and let go of the callbacks.
    EXPECT_EQ(blockCb.refs, 1);
    EXPECT_EQ(tessaraCb.refs, 1);
}

TEST(VideoCallbacks, TessaraCallbackGetsInputAndBorderEvents)
{
    // The old Tessara interface included the border, so one old callback expects events from what
    // are now two objects. The adapter registers one proxy on the input and one on the border, and
    // both lead to the same callback.
    Targets t;
    t.tessara.result = S_OK;
    t.tessara.border.result = S_OK;
    OldCallback<IVynSwitcherInputTessaraCallback_v7_5_2> old;
    EXPECT_EQ(t.tessaraAdapters.v7_5_2.AddCallback(nullptr), E_INVALIDARG);
    ASSERT_EQ(t.tessaraAdapters.v7_5_2.AddCallback(&old), S_OK);
    ASSERT_EQ(t.tessara.subscribers.size(), 1u);
    ASSERT_EQ(t.tessara.border.subscribers.size(), 1u);
    t.tessara.NotifyAll<IVynSwitcherInputTessaraCallback>(VynFourCC("clpC"));
    t.tessara.border.NotifyAll<IVynSwitcherTessaraBorderCallback>(VynFourCC("enbC"));
    // Each proxy passes only its own table.
    t.tessara.NotifyAll<IVynSwitcherInputTessaraCallback>(VynFourCC("enbC"));
    // Crossed over on purpose: a border code sent by the input, and an input code sent by the
    // border. Had either got through, the list below would hold more than two codes.
    t.tessara.border.NotifyAll<IVynSwitcherTessaraBorderCallback>(VynFourCC("clpC"));
    EXPECT_EQ(old.seen, (std::vector<uint32_t>{VynFourCC("clpC"), VynFourCC("enbC")}));
    // Getting 21 back shows that the code reached the old callback, as an untabled code does not
    // return that value.
    for (const char* code : {"atoC", "clpC", "ganC", "invC", "ipcC", "ipfC", "shpC"})
        EXPECT_EQ(static_cast<IVynSwitcherInputTessaraCallback*>(t.tessara.subscribers[0])->Notify(Code(code)), 21);
    for (const char* code : {"bvlC", "bvpC", "bvsC", "enbC", "hueC", "lsaC", "lsdC", "lumC", "satC", "sfiC", "sfoC",
                             "wdiC", "wdoC"})
        EXPECT_EQ(static_cast<IVynSwitcherTessaraBorderCallback*>(t.tessara.border.subscribers[0])->Notify(Code(code)),
                  21);
    // The border proxy drops a code outside its table and reports success, so the border does not
    // see an error for an event the old client did not know.
    EXPECT_EQ(
        static_cast<IVynSwitcherTessaraBorderCallback*>(t.tessara.border.subscribers[0])->Notify(VynFourCC("clpC")),
        S_OK);

    LPVOID out = nullptr;
    IUnknown* borderProxy = t.tessara.border.subscribers[0];
    EXPECT_EQ(borderProxy->QueryInterface(IID_IVynSwitcherTessaraBorderCallback, &out), S_OK);
    EXPECT_EQ(out, borderProxy);
    // The two releases here and below balance the two successful queries: the first returned the
    // proxy itself, the second the old callback.
    borderProxy->Release();
    EXPECT_EQ(borderProxy->QueryInterface(IID_IVynSwitcherInputTessaraCallback_v7_5_2, &out), S_OK);
    EXPECT_EQ(out, static_cast<IVynSwitcherInputTessaraCallback_v7_5_2*>(&old));
    old.Release();
    // The two proxies are separate objects. The border's does not answer for the input's callback
    // interface.
    EXPECT_EQ(borderProxy->QueryInterface(IID_IVynSwitcherInputTessaraCallback, &out), E_NOINTERFACE);

    // v4_1_3 shares the map: its removal takes both proxies away.
    EXPECT_EQ(t.tessaraAdapters.v4_1_3.RemoveCallback(&old), S_OK);
    EXPECT_TRUE(t.tessara.subscribers.empty());
    EXPECT_TRUE(t.tessara.border.subscribers.empty());
    // 3 back to 1: the removal through the other version freed both proxies. The following call
    // through v7_5_2 then finds no entry, which confirms that the map is shared.
    EXPECT_EQ(old.refs, 1);
    EXPECT_EQ(t.tessaraAdapters.v7_5_2.RemoveCallback(&old), E_INVALIDARG);
    // Registration and removal both have to fetch the border object, and the references taken for
    // that must have been given back.
    EXPECT_EQ(t.tessara.border.refs, 1);
}

TEST(VideoCallbacks, TessaraRegistrationFailures)
{
    Targets t;
    OldCallback<IVynSwitcherInputTessaraCallback_v7_5_2> old;
    // The input refuses: nothing stays.
    t.tessara.result = kMarker;
    // The input is registered first. If it refuses, its result is returned and the proxy made for
    // the attempt is gone.
    EXPECT_EQ(t.tessaraAdapters.v7_5_2.AddCallback(&old), kMarker);
    EXPECT_EQ(old.refs, 1);
    // The border refuses: the input proxy is taken back.
    t.tessara.result = S_OK;
    t.tessara.border.result = kMarker;
    // The border's failure is what the caller sees, although the input had accepted. The adapter
    // undoes the first registration, since a caller told that it failed will not call
    // RemoveCallback.
    EXPECT_EQ(t.tessaraAdapters.v7_5_2.AddCallback(&old), kMarker);
    EXPECT_TRUE(t.tessara.subscribers.empty());
    EXPECT_EQ(old.refs, 1);
    EXPECT_EQ(t.tessaraAdapters.v7_5_2.RemoveCallback(&old), E_INVALIDARG);
    // Without a border only the input proxy exists.
    t.tessaraNoBorder.result = S_OK;
    ASSERT_EQ(t.noBorderAdapters.v7_5_2.AddCallback(&old), S_OK);
    // One proxy gives 2, where a Tessara with a border gives 3.
    EXPECT_EQ(old.refs, 2);
    EXPECT_EQ(t.noBorderAdapters.v7_5_2.RemoveCallback(&old), S_OK);
    EXPECT_EQ(old.refs, 1);
}

TEST(VideoCallbacks, InputV6_5_1RegistersItselfOnce)
{
    // Unlike the adapters above, this one makes no proxy per callback. It registers itself with
    // the input as the current callback and passes events on to a list of old callbacks.
    Targets t;
    CVynSwitcherInput_v6_5_1& v6 = t.inputAdapters.v6_5_1;
    t.input.result = S_OK;
    OldCallback<IVynSwitcherInputCallback_v6_5_1> a, b;
    EXPECT_EQ(v6.AddCallback(nullptr), E_INVALIDARG);
    ASSERT_EQ(v6.AddCallback(&a), S_OK);
    ASSERT_EQ(v6.AddCallback(&b), S_OK);
    // Two old callbacks, but one subscription: the adapter registers with the first of them and
    // not again with the second.
    ASSERT_EQ(t.input.subscribers.size(), 1u);
    // The adapter has more than one IUnknown base, at different addresses. The inner cast selects
    // the callback side, which is the pointer the input was given.
    EXPECT_EQ(t.input.subscribers[0], static_cast<IUnknown*>(static_cast<IVynSwitcherInputCallback*>(&v6)));
    EXPECT_EQ(t.input.refs, 2); // the input's list holds the adapter, which is the input
    for (const char* code : {"aept", "cept", "ipgt", "iprt", "lgnm", "shnm"})
        t.input.NotifyAll<IVynSwitcherInputCallback>(Code(code));
    // Not among the codes handed on. It is sent last and must be missing from both lists below.
    t.input.NotifyAll<IVynSwitcherInputCallback>(VynFourCC("andc"));
    const std::vector<uint32_t> expected = {VynFourCC("aept"), VynFourCC("cept"), VynFourCC("ipgt"),
                                            VynFourCC("iprt"), VynFourCC("lgnm"), VynFourCC("shnm")};
    // The codes arrive unchanged and in order. Both callbacks see the full sequence although the
    // input notified a single subscriber.
    EXPECT_EQ(a.seen, expected);
    EXPECT_EQ(b.seen, expected);
    EXPECT_EQ(a.refs, 2);

    EXPECT_EQ(v6.RemoveCallback(&a), S_OK);
    // The subscription has to outlast the removal of a, because b still depends on it. It ends
    // when the last old callback is removed.
    EXPECT_EQ(t.input.subscribers.size(), 1u);
    EXPECT_EQ(v6.RemoveCallback(&a), E_INVALIDARG);
    EXPECT_EQ(v6.RemoveCallback(nullptr), E_INVALIDARG);
    EXPECT_EQ(v6.RemoveCallback(&b), S_OK);
    EXPECT_TRUE(t.input.subscribers.empty());
    // The adapter shares the input's count, so a subscription left behind would keep the input
    // referenced through its own list.
    EXPECT_EQ(t.input.refs, 1);
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(b.refs, 1);
}

TEST(VideoCallbacks, InputV6_5_1ReleasesRemainingCallbacksWithTheInput)
{
    OldCallback<IVynSwitcherInputCallback_v6_5_1> a;
    {
        RecInput input;
        input.result = S_OK;
        CVynSwitcherInput_v6_5_1 v6(&input);
        ASSERT_EQ(v6.AddCallback(&a), S_OK);
        ASSERT_EQ(v6.RemoveCallback(&a), S_OK);
        // Adding again after the list ran empty has to subscribe anew. The count of 2 shows one
        // reference for this registration and none left over from the first.
        ASSERT_EQ(v6.AddCallback(&a), S_OK);
        EXPECT_EQ(a.refs, 2);
        // v6 is declared after input and so is destroyed before it. The list must no longer point
        // at the adapter when the input's turn comes, and the reference that entry held is taken
        // off by hand.
        input.subscribers.clear(); // the input goes first here; its list is not the adapter's concern
        input.refs = 1;
    }
    // The callback was still registered when the adapter went, so its destructor must release what
    // remains in its list.
    EXPECT_EQ(a.refs, 1);
}

// ---------------------------------------------------------------------------------------------
// The operation lists in the order the old layouts had them, written out here on their own.

TEST(SlotOrder, OldVideoInterfaces)
{
    // Old clients call by slot number, so an operation added, dropped or moved would silently send
    // their calls to the wrong function. After the three IUnknown slots, v8_0 has GetInputCut at 3
    // and, behind the two masks, GetTie at 9; v4_1_3 lacks those masks and has GetTie at 7. The
    // shared macros below cover runs that are identical between versions, so editing one changes
    // the expectation for each interface that uses it.
    SLOTS(IVynSwitcherDownstreamKey_v8_0, S(GetInputCut), S(SetInputCut), S(GetInputFill), S(SetInputFill),
          S(GetCutInputAvailabilityMask), S(GetFillInputAvailabilityMask), S(GetTie), S(SetTie), S(GetRate), S(SetRate),
          S(GetOnAir), S(SetOnAir), S(PerformAutoTransition), S(IsTransitioning), S(IsAutoTransitioning),
          S(GetFramesRemaining), S(GetPreMultiplied), S(SetPreMultiplied), S(GetClip), S(SetClip), S(GetGain),
          S(SetGain), S(GetInverse), S(SetInverse), S(GetMasked), S(SetMasked), S(GetMaskTop), S(SetMaskTop),
          S(GetMaskBottom), S(SetMaskBottom), S(GetMaskLeft), S(SetMaskLeft), S(GetMaskRight), S(SetMaskRight),
          S(ResetMask), S(AddCallback), S(RemoveCallback))
    SLOTS(IVynSwitcherDownstreamKey_v4_1_3, S(GetInputCut), S(SetInputCut), S(GetInputFill), S(SetInputFill), S(GetTie),
          S(SetTie), S(GetRate), S(SetRate), S(GetOnAir), S(SetOnAir), S(PerformAutoTransition), S(IsTransitioning),
          S(IsAutoTransitioning), S(GetFramesRemaining), S(GetPreMultiplied), S(SetPreMultiplied), S(GetClip),
          S(SetClip), S(GetGain), S(SetGain), S(GetInverse), S(SetInverse), S(GetMasked), S(SetMasked), S(GetMaskTop),
          S(SetMaskTop), S(GetMaskBottom), S(SetMaskBottom), S(GetMaskLeft), S(SetMaskLeft), S(GetMaskRight),
          S(SetMaskRight), S(ResetMask), S(GetInputAvailabilityMask), S(AddCallback), S(RemoveCallback))
    SLOTS(IVynSwitcherInput_v6_8, S(GetPortType), S(GetInputAvailability), S(SetShortName), S(GetShortName),
          S(SetLongName), S(GetLongName), S(ResetNames), S(IsProgramTallied), S(IsPreviewTallied),
          S(GetAvailableExternalPortTypes), S(SetCurrentExternalPortType), S(GetCurrentExternalPortType),
          S(GetInputId), S(AddCallback), S(RemoveCallback))
    SLOTS(IVynSwitcherInput_v6_5_1, S(AddCallback), S(RemoveCallback), S(SetFlag), S(GetFlag), S(SetInt), S(GetInt),
          S(SetFloat), S(GetFloat), S(SetString), S(GetString), S(GetInputId))
#define BORDER_SLOTS                                                                                          \
    S(GetBorderEnabled), S(SetBorderEnabled), S(GetBorderBevel), S(SetBorderBevel), S(GetBorderWidthOut),     \
        S(SetBorderWidthOut), S(GetBorderWidthIn), S(SetBorderWidthIn), S(GetBorderSoftnessOut),              \
        S(SetBorderSoftnessOut), S(GetBorderSoftnessIn), S(SetBorderSoftnessIn), S(GetBorderBevelSoftness),   \
        S(SetBorderBevelSoftness), S(GetBorderBevelPosition), S(SetBorderBevelPosition), S(GetBorderHue),     \
        S(SetBorderHue), S(GetBorderSaturation), S(SetBorderSaturation), S(GetBorderLuma), S(SetBorderLuma),  \
        S(GetBorderLightSourceDirection), S(SetBorderLightSourceDirection), S(GetBorderLightSourceAltitude),   \
        S(SetBorderLightSourceAltitude)
    SLOTS(IVynSwitcherInputTessara_v7_5_2, S(GetInputCut), S(SetInputCut), S(GetInputFill), S(SetInputFill),
          S(GetCutInputAvailabilityMask), S(GetFillInputAvailabilityMask), S(GetArtOption), S(SetArtOption),
          S(GetPreMultiplied), S(SetPreMultiplied), S(GetClip), S(SetClip), S(GetGain), S(SetGain), S(GetInverse),
          S(SetInverse), BORDER_SLOTS, S(AddCallback), S(RemoveCallback), S(CreateIterator))
    SLOTS(IVynSwitcherInputTessara_v4_1_3, S(GetInputCut), S(SetInputCut), S(GetInputFill), S(SetInputFill),
          S(GetArtOption), S(SetArtOption), S(GetPreMultiplied), S(SetPreMultiplied), S(GetClip), S(SetClip),
          S(GetGain), S(SetGain), S(GetInverse), S(SetInverse), S(GetInputAvailabilityMask), BORDER_SLOTS,
          S(AddCallback), S(RemoveCallback), S(CreateIterator))
#define KEY_TAIL_SLOTS                                                                                        \
    S(GetOnAir), S(SetOnAir), S(CanBeDVEKey), S(GetMasked), S(SetMasked), S(GetMaskTop), S(SetMaskTop),       \
        S(GetMaskBottom), S(SetMaskBottom), S(GetMaskLeft), S(SetMaskLeft), S(GetMaskRight), S(SetMaskRight), \
        S(ResetMask), S(GetTransitionSelectionMask), S(AddCallback), S(RemoveCallback)
    SLOTS(IVynSwitcherKey_v7_2, S(GetType), S(SetType), S(GetInputCut), S(SetInputCut), S(GetInputFill),
          S(SetInputFill), S(GetCutInputAvailabilityMask), S(GetFillInputAvailabilityMask), KEY_TAIL_SLOTS)
    SLOTS(IVynSwitcherKey_v4_1_3, S(GetType), S(SetType), S(GetInputCut), S(SetInputCut), S(GetInputFill),
          S(SetInputFill), KEY_TAIL_SLOTS)
#define FLY_HEAD_SLOTS                                                                                        \
    S(GetFly), S(SetFly), S(GetCanFly), S(GetRate), S(SetRate), S(GetSizeX), S(SetSizeX), S(GetSizeY),        \
        S(SetSizeY), S(GetPositionX), S(SetPositionX), S(GetPositionY), S(SetPositionY), S(GetRotation),      \
        S(SetRotation)
    SLOTS(IVynSwitcherKeyFlyParameters_v6_9, FLY_HEAD_SLOTS, S(GetCanRotate), S(ResetRotation), S(ResetDVE),
          S(ResetDVEFull), S(IsKeyFrameStored), S(StoreAsKeyFrame), S(ClearKeyFrame), S(RunToKeyFrame),
          S(IsAtKeyFrames), S(GetKeyFrameParameters), S(IsRunning), S(AddCallback), S(RemoveCallback))
    SLOTS(IVynSwitcherKeyFlyParameters_v6_7, FLY_HEAD_SLOTS, S(ResetRotation), S(ResetDVE), S(ResetDVEFull),
          S(IsKeyFrameStored), S(StoreAsKeyFrame), S(ClearKeyFrame), S(RunToKeyFrame), S(IsAtKeyFrames),
          S(GetKeyFrameParameters), S(IsRunning), S(AddCallback), S(RemoveCallback))
    SLOTS(IVynSwitcherKeyFlyParameters_v3_5, FLY_HEAD_SLOTS, S(ResetRotation), S(ResetDVE), S(ResetDVEFull),
          S(IsKeyFrameStored), S(StoreAsKeyFrame), S(RunToKeyFrame), S(IsAtKeyFrames), S(IsRunning), S(AddCallback),
          S(RemoveCallback))
#define KEY_FRAME_HEAD_SLOTS                                                                                  \
    S(GetSizeX), S(SetSizeX), S(GetSizeY), S(SetSizeY), S(GetPositionX), S(SetPositionX), S(GetPositionY),    \
        S(SetPositionY), S(GetRotation), S(SetRotation)
#define KEY_FRAME_TAIL_SLOTS                                                                                  \
    S(GetBorderWidthOut), S(SetBorderWidthOut), S(GetBorderWidthIn), S(SetBorderWidthIn),                     \
        S(GetBorderSoftnessOut), S(SetBorderSoftnessOut), S(GetBorderSoftnessIn), S(SetBorderSoftnessIn),     \
        S(GetBorderBevelSoftness), S(SetBorderBevelSoftness), S(GetBorderBevelPosition),                      \
        S(SetBorderBevelPosition), S(GetBorderOpacity), S(SetBorderOpacity), S(GetBorderHue), S(SetBorderHue), \
        S(GetBorderSaturation), S(SetBorderSaturation), S(GetBorderLuma), S(SetBorderLuma),                   \
        S(GetBorderLightSourceDirection), S(SetBorderLightSourceDirection), S(GetBorderLightSourceAltitude),   \
        S(SetBorderLightSourceAltitude), S(GetMaskTop), S(SetMaskTop), S(GetMaskBottom), S(SetMaskBottom),    \
        S(GetMaskLeft), S(SetMaskLeft), S(GetMaskRight), S(SetMaskRight), S(AddCallback), S(RemoveCallback)
    SLOTS(IVynSwitcherKeyFlyKeyFrameParameters_v6_9, KEY_FRAME_HEAD_SLOTS, S(GetCanRotate), KEY_FRAME_TAIL_SLOTS)
    SLOTS(IVynSwitcherKeyFlyKeyFrameParameters_v6_7, KEY_FRAME_HEAD_SLOTS, KEY_FRAME_TAIL_SLOTS)
    SLOTS(IVynSwitcherMixEffectBlock_v7_5, S(CreateIterator), S(AddCallback), S(RemoveCallback), S(SetFlag),
          S(GetFlag), S(SetInt), S(GetInt), S(SetFloat), S(GetFloat), S(SetString), S(GetString),
          S(PerformAutoTransition), S(PerformCut), S(PerformFadeToBlack))
    SLOTS(IVynSwitcherMultiView_v8_1_2, S(GetLayout), S(SetLayout), S(SupportsQuadrantLayout), S(GetWindowInput),
          S(SetWindowInput), S(GetWindowCount), S(GetInputAvailabilityMask), S(CanRouteInputs), S(SupportsVuMeters),
          S(CurrentInputSupportsVuMeter), S(GetVuMeterEnabled), S(SetVuMeterEnabled), S(GetVuMeterOpacity),
          S(SetVuMeterOpacity), S(CanToggleSafeAreaEnabled), S(CurrentInputSupportsSafeArea), S(GetSafeAreaEnabled),
          S(SetSafeAreaEnabled), S(SupportsProgramPreviewSwap), S(GetProgramPreviewSwapped),
          S(SetProgramPreviewSwapped), S(AddCallback), S(RemoveCallback))
    SLOTS(IVynSwitcherMultiView_v7_5_2, S(GetLayout), S(SetLayout), S(GetWindowInput), S(SetWindowInput),
          S(GetWindowCount), S(GetInputAvailabilityMask), S(CanRouteInputs), S(SupportsVuMeters),
          S(CurrentInputSupportsVuMeter), S(GetVuMeterEnabled), S(SetVuMeterEnabled), S(GetVuMeterOpacity),
          S(SetVuMeterOpacity), S(CanToggleSafeAreaEnabled), S(GetSafeAreaEnabled), S(SetSafeAreaEnabled),
          S(SupportsProgramPreviewSwap), S(GetProgramPreviewSwapped), S(SetProgramPreviewSwapped), S(AddCallback),
          S(RemoveCallback))
    SLOTS(IVynSwitcherMultiView_v6_8, S(GetLayout), S(SetLayout), S(GetWindowInput), S(SetWindowInput),
          S(GetWindowCount), S(GetInputAvailabilityMask), S(CanRouteInputs), S(AddCallback), S(RemoveCallback))
#define TDVE_HEAD_SLOTS                                                                                       \
    S(GetRate), S(SetRate), S(GetLogoRate), S(SetLogoRate), S(GetReverse), S(SetReverse), S(GetFlipFlop),     \
        S(SetFlipFlop), S(GetStyle), S(SetStyle), S(GetInputFill), S(SetInputFill), S(GetInputCut),           \
        S(SetInputCut)
#define TDVE_TAIL_SLOTS                                                                                       \
    S(GetEnableKey), S(SetEnableKey), S(GetPreMultiplied), S(SetPreMultiplied), S(GetClip), S(SetClip),       \
        S(GetGain), S(SetGain), S(GetInverse), S(SetInverse), S(AddCallback), S(RemoveCallback)
    SLOTS(IVynSwitcherTransitionDVEParameters_v6_7, TDVE_HEAD_SLOTS, S(GetFillInputAvailabilityMask),
          S(GetCutInputAvailabilityMask), TDVE_TAIL_SLOTS)
    SLOTS(IVynSwitcherTransitionDVEParameters_v4_1_3, TDVE_HEAD_SLOTS, TDVE_TAIL_SLOTS)
    // Old callbacks: Notify right after the IUnknown trio.
    SLOTS(IVynSwitcherInputCallback_v6_5_1, S(Notify))
    SLOTS(IVynSwitcherInputTessaraCallback_v7_5_2, S(Notify))
    SLOTS(IVynSwitcherMixEffectBlockCallback_v7_5, S(Notify))
}

// Every interface id in the one table, current and old, is a distinct 16-byte value.
TEST(InterfaceIds, NoTwoAreEqual)
{
    // The ids are read from the source text, not from the compiled constants, so a newly added id
    // is checked without having to be listed here.
    std::ifstream in(IXOR_INTERFACE_IDS);
    ASSERT_TRUE(in) << IXOR_INTERFACE_IDS;
    // Maps the byte text to the name that first used it, so that a clash can report both names.
    std::map<std::string, std::string> byValue;
    std::string text;
    size_t count = 0;
    while (std::getline(in, text)) {
        const size_t name = text.find("IID_");
        const size_t open = text.find('{');
        const size_t close = text.find('}');
        // Accepts a line that starts with the declaration and holds the name and both braces. A
        // definition spread over several lines is skipped and not checked, so the table has to
        // keep one id per line.
        if (text.rfind("static const CFUUIDBytes", 0) != 0 || name == std::string::npos || open == std::string::npos ||
            close == std::string::npos || close < open)
            continue;
        ++count;
        // The name runs from "IID_" to the next space.
        const std::string id = text.substr(name, text.find(' ', name) - name);
        std::string value = text.substr(open + 1, close - open - 1);
        // Spaces are removed so that different spacing cannot make equal ids look different. The
        // comparison is still between texts, so letter case and notation of the bytes count.
        value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
        // Sixteen bytes are separated by fifteen commas; a missing or extra byte changes the
        // number.
        EXPECT_EQ(std::count(value.begin(), value.end(), ','), 15) << id;
        // emplace leaves an existing entry in place, so on a clash the iterator points to the
        // earlier id with the same bytes, and its name goes into the message.
        auto [it, inserted] = byValue.emplace(value, id);
        EXPECT_TRUE(inserted) << id << " equals " << it->second;
    }
    // Guards the line filter above: if the format of the table changed and few or no lines
    // matched, the loop would find no clash and the test would pass without having compared
    // anything.
    EXPECT_GT(count, 200u);
    // The table is the one the library compiles against.
    EXPECT_EQ(byValue.count("0xE6,0x94,0x98,0x65,0x6E,0xBE,0x42,0x85,0xBA,0x45,0x6B,0xAC,0xBD,0xF2,0xAC,0x2A"), 1u);
    // Checks the first byte of the compiled constant against the entry just found in the text,
    // tying the file that was read to the ids used by this build.
    EXPECT_EQ(IID_IVynSwitcherInputTessara_v7_5_2.byte0, 0xE6);
}

} // namespace
