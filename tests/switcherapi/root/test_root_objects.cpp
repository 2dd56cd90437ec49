// Object pattern: callback lists, iterators, the video-mode table and the product table.
#include "CallbackList.h"
#include "CVynSwitcher.h"
#include "GenericIterators.h"
#include "VideoModes.h"
#include "VynProducts.h"
#include "VynSwitcherProducts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <vector>

namespace {

// The count starts at one for the test's own hold on the object, and Release just counts down
// without deleting. A callback can therefore live on the stack and be inspected after the list is
// gone: refs minus one is what others still hold.
class CountingCallback : public IVynSwitcherCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event, uint32_t mode) override
    {
        events.push_back(event);
        modes.push_back(mode);
        // The hook runs after the event is recorded, so a callback that removes itself from inside
        // the hook still shows the event that triggered it.
        if (onNotify)
            onNotify();
        return S_OK;
    }
    std::atomic<int> refs{1};
    std::vector<uint32_t> events, modes;
    std::function<void()> onNotify;
};

// Each AddCallback makes its own registration with its own reference, even for a pointer already
// in the list, and RemoveCallback undoes one of them.
TEST(CallbackList, DuplicatesNotifiedTwiceAndRemovalRules)
{
    CountingCallback cb;
    {
        CallbackList<IVynSwitcherCallback> list;
        EXPECT_EQ(list.AddCallback(nullptr), E_INVALIDARG);
        EXPECT_EQ(list.RemoveCallback(nullptr), E_INVALIDARG);
        // A callback that was not added is refused with the same result as null.
        EXPECT_EQ(list.RemoveCallback(&cb), E_INVALIDARG);
        ASSERT_EQ(list.AddCallback(&cb), S_OK);
        ASSERT_EQ(list.AddCallback(&cb), S_OK);
        // One reference from the test plus one for each of the two registrations.
        EXPECT_EQ(cb.refs, 3);
        list.NotifyAll([](IVynSwitcherCallback* c) { c->Notify(1, 0); });
        EXPECT_EQ(cb.events.size(), 2u);
        // One of the two registrations goes: the next pass adds a single event (2 to 3) and the
        // count drops from 3 to 2.
        EXPECT_EQ(list.RemoveCallback(&cb), S_OK);
        list.NotifyAll([](IVynSwitcherCallback* c) { c->Notify(2, 0); });
        EXPECT_EQ(cb.events.size(), 3u);
        EXPECT_EQ(cb.refs, 2);
    }
    // The list's destructor released the remaining registration.
    EXPECT_EQ(cb.refs, 1);
}

// The callback re-enters the list on the notifying thread. A pass that held a non-recursive lock
// while calling out would hang here, and one that walked the live list could skip b once a is
// gone.
TEST(CallbackList, SelfRemovalDuringNotifyFinishesThePass)
{
    CountingCallback a, b; // outlive the list, which releases what is still registered
    CallbackList<IVynSwitcherCallback> list;
    a.onNotify = [&] { EXPECT_EQ(list.RemoveCallback(&a), S_OK); };
    list.AddCallback(&a);
    list.AddCallback(&b);
    list.NotifyAll([](IVynSwitcherCallback* c) { c->Notify(7, 0); });
    EXPECT_EQ(a.events.size(), 1u);
    EXPECT_EQ(b.events.size(), 1u);
    EXPECT_EQ(a.refs, 1); // the copy's reference is gone too
    // This pass must reach b alone. If a were called again, its hook would also fail, because the
    // registration it tries to remove no longer exists.
    list.NotifyAll([](IVynSwitcherCallback* c) { c->Notify(8, 0); });
    EXPECT_EQ(a.events.size(), 1u);
    EXPECT_EQ(b.events.size(), 2u);
}

// An element that counts references.
class Element : public IUnknown {
public:
    explicit Element(int64_t i) : id(i) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        // One id is accepted and the rest are refused, even IUnknown, so a test can choose whether
        // a query succeeds by the id it has the iterator ask for. The object is later seen through
        // unrelated interface pointers, on which just the three IUnknown methods may be called.
        if (VynIsEqualIID(iid, IID_IVynSwitcherTalkback_v6_9)) {
            AddRef();
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    int64_t id;
    // Starts at zero, unlike the callback above, so whatever is counted belongs to an iterator or
    // its caller, and zero at the end of a test proves that all of it was returned.
    std::atomic<int> refs{0};
};

TEST(Iterators, SnapshotHoldsReferencesAndWalksOnce)
{
    Element a(1), b(2);
    IVynSwitcherTalkbackIterator* it = nullptr;
    std::vector<vyn_iterators::Entry> snap{{&a, 0}, {&b, 0}};
    auto getter = [](IUnknown* u, uint32_t& id) {
        id = uint32_t(static_cast<Element*>(u)->id);
        return true;
    };
    // The extra parentheses keep the commas of the template arguments from splitting the macro's
    // arguments. The null stands where the legacy test below passes an interface id.
    ASSERT_EQ((vyn_iterators::MakeIteratorWithGetById<IVynSwitcherTalkbackIterator, IVynSwitcherTalkback, uint32_t>(
                  IID_IVynSwitcherTalkbackIterator, snap, nullptr, getter, &it)),
              S_OK);
    // The reference is the iterator's: snap holds plain uncounted pointers and is still alive when
    // the count returns to zero below.
    EXPECT_EQ(a.refs, 1);
    IVynSwitcherTalkback* t = nullptr;
    EXPECT_EQ(it->GetById(2, &t), S_OK);
    EXPECT_EQ(reinterpret_cast<void*>(t), static_cast<void*>(&b));
    // GetById and Next both hand out a reference that the caller must release; a forgotten one
    // would show in the final counts.
    reinterpret_cast<IUnknown*>(t)->Release();
    EXPECT_EQ(it->GetById(9, &t), E_INVALIDARG);
    // GetById does not move Next.
    ASSERT_EQ(it->Next(&t), S_OK);
    EXPECT_EQ(reinterpret_cast<void*>(t), static_cast<void*>(&a));
    reinterpret_cast<IUnknown*>(t)->Release();
    ASSERT_EQ(it->Next(&t), S_OK);
    reinterpret_cast<IUnknown*>(t)->Release();
    // A marker that is not dereferenced. It tells an output left alone from one set to null, which
    // a null start value could not.
    t = reinterpret_cast<IVynSwitcherTalkback*>(0x1);
    EXPECT_EQ(it->Next(&t), S_FALSE);
    EXPECT_EQ(it->Next(&t), S_FALSE);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(t), 0x1u); // untouched at the end
    EXPECT_EQ(it->Next(nullptr), E_POINTER);

    void* q = nullptr;
    // A successful query adds a reference to the iterator. The first Release below returns it, and
    // the second destroys the iterator and with it the snapshot's references.
    EXPECT_EQ(it->QueryInterface(IID_IVynSwitcherTalkbackIterator, &q), S_OK);
    EXPECT_EQ(q, it);
    it->Release();
    EXPECT_EQ(it->QueryInterface(IID_IVynSwitcherInputIterator, &q), E_NOINTERFACE);
    EXPECT_EQ(q, nullptr);
    it->Release();
    EXPECT_EQ(a.refs, 0);
    EXPECT_EQ(b.refs, 0);
}

// Given an interface id, Next asks the element for that interface instead of handing out the
// stored pointer.
TEST(Iterators, LegacyVariantHandsOutTheOldInterface)
{
    Element a(1);
    using It = IVynSwitcherMixEffectBlockIterator;
    It* it = nullptr;
    ASSERT_EQ((vyn_iterators::MakeIterator<It, IVynSwitcherMixEffectBlock>(IID_IVynSwitcherMixEffectBlockIterator,
                                                                          {{&a, 0}}, &IID_IVynSwitcherTalkback_v6_9,
                                                                          &it)),
              S_OK);
    IVynSwitcherMixEffectBlock* t = nullptr;
    ASSERT_EQ(it->Next(&t), S_OK);
    // One reference is the snapshot's and one came from the element's QueryInterface, so Next must
    // not add another on top.
    EXPECT_EQ(a.refs, 2);
    reinterpret_cast<IUnknown*>(t)->Release();
    it->Release();
    // A legacy element that refuses its old id stops Next with that result.
    It* it2 = nullptr;
    vyn_iterators::MakeIterator<It, IVynSwitcherMixEffectBlock>(IID_IVynSwitcherMixEffectBlockIterator, {{&a, 0}},
                                                                &IID_IVynSwitcherInput, &it2);
    // The position stays on the refused element. Had Next moved on, the second call would have
    // reached the end of this one-element snapshot and returned S_FALSE.
    EXPECT_EQ(it2->Next(&t), E_NOINTERFACE);
    EXPECT_EQ(it2->Next(&t), E_NOINTERFACE);
    it2->Release();
    EXPECT_EQ(a.refs, 0);
}

TEST(VideoModes, TableAndLookups)
{
    ASSERT_EQ(kVideoModeCount, 30u);
    std::set<uint32_t> codes;
    for (const VideoModeRow& r : kVideoModes)
        codes.insert(r.mode);
    // As many distinct codes as rows, so no code is listed twice.
    EXPECT_EQ(codes.size(), 30u);
    const VideoModeRow* r = VideoMode(VynFourCC("10i9"));
    EXPECT_EQ(r->width, 1920u);
    EXPECT_EQ(r->interlaced, 1u);
    EXPECT_EQ(r->frameRate, 30u);
    EXPECT_EQ(VideoMode(VynFourCC("10p3"))->rateFamily, 25u);
    EXPECT_EQ(VideoMode(VynFourCC("ntsc"))->aspectNumerator, 4u);
    // An unknown code yields the address of the fallback row rather than null, so callers may
    // dereference the result but must compare addresses to notice a miss.
    EXPECT_EQ(VideoMode(VynFourCC("zzzz")), &kDefaultMode);
    EXPECT_EQ(kDefaultMode.width, 1920u);
    const VideoModeRow* out = &kDefaultMode;
    EXPECT_FALSE(VideoMode(static_cast<IVynSwitcher*>(nullptr), out));
}

TEST(VideoModes, ProtocolNumbersRoundTripThroughCodes)
{
    std::set<uint32_t> seen;
    for (uint8_t n = 0; n < 30; ++n) {
        uint32_t code = 0;
        ASSERT_TRUE(CVynSwitcher::ToVynVideoMode(n, code));
        EXPECT_NE(VideoMode(code), &kDefaultMode) << n;
        // Preset outside 0 to 29, so a conversion that reported success without writing would be
        // caught.
        uint8_t back = 0xFF;
        ASSERT_TRUE(CVynSwitcher::ToTyvVideoMode(code, back));
        EXPECT_EQ(back, n);
        seen.insert(code);
    }
    EXPECT_EQ(seen.size(), 30u);
    uint32_t code;
    // The first number past the end of the range.
    EXPECT_FALSE(CVynSwitcher::ToVynVideoMode(30, code));
    uint8_t n;
    EXPECT_FALSE(CVynSwitcher::ToTyvVideoMode(VynFourCC("zzzz"), n));
    EXPECT_TRUE(CVynSwitcher::ToTyvVideoMode(VynFourCC("10ps"), n));
    EXPECT_EQ(n, 27);
}

TEST(RootServices, ConversionsOfPortTypesPixelFormatsTalkback)
{
    // Bits 5 to 8 rotate by one place: 0x0100 comes down to 0x0020, while 0x0080, 0x0040 and
    // 0x0020 each move up, turning 0x00E0 into 0x01C0. The top four bits are dropped, and the bits
    // of 0x0E1F pass through unchanged.
    EXPECT_EQ(CVynSwitcher::ConvertFromTyvInputPortType(0x0100), 0x0020u);
    EXPECT_EQ(CVynSwitcher::ConvertFromTyvInputPortType(0x00E0), 0x01C0u);
    EXPECT_EQ(CVynSwitcher::ConvertFromTyvInputPortType(0xF000), 0u);
    EXPECT_EQ(CVynSwitcher::ConvertFromTyvInputPortType(0x0E1F), 0x0E1Fu);
    uint32_t bpp = 99;
    EXPECT_TRUE(CVynSwitcher::GetBytesPerPixel(VynFourCC("2vuy"), bpp));
    EXPECT_EQ(bpp, 2u);
    EXPECT_TRUE(CVynSwitcher::GetBytesPerPixel(VynFourCC("yuva"), bpp));
    EXPECT_EQ(bpp, 4u);
    // Set again because the call above left 4 here; a refused format must leave the caller's value
    // as it was.
    bpp = 99;
    EXPECT_FALSE(CVynSwitcher::GetBytesPerPixel(VynFourCC("v210"), bpp));
    EXPECT_EQ(bpp, 99u);
    uint32_t kind = 0;
    EXPECT_TRUE(CVynSwitcher::ConvertFromTyvTalkbackMixerId(1, kind));
    EXPECT_EQ(kind, VynFourCC("engg"));
    EXPECT_FALSE(CVynSwitcher::ConvertFromTyvTalkbackMixerId(2, kind));
}

TEST(Products, ClassesAreConsistent)
{
    using namespace VynProducts;
    for (uint8_t m : kISORecordingModels)
        EXPECT_TRUE(IsRecordingModel(m));
    EXPECT_TRUE(IsISORecordingModel(kVersionedModel));
    EXPECT_FALSE(IsRecordingModel(kPlainModel) || IsDisplayClockModel(kPlainModel) || IsBigEndianModel(kPlainModel));
    std::set<uint32_t> codes;
    // The counter is a uint8_t, so kLastModel has to stay below 255 for the loop to end. With 23
    // distinct codes found and models 0 and 24 refused, the range is 1 to 23.
    for (uint8_t m = kFirstModel; m <= kLastModel; ++m) {
        ASSERT_NE(ProductForModel(m), nullptr);
        EXPECT_EQ(ProductForModel(m)->model, m);
        codes.insert(ProductForModel(m)->code);
    }
    EXPECT_EQ(codes.size(), 23u);
    EXPECT_EQ(ProductForModel(0), nullptr);
    EXPECT_EQ(ProductForModel(24), nullptr);
    // Each counter adds one for a row with its exact pair of percentages, so changing a row's
    // figures or adding a row with one of these pairs means updating the counts below.
    int r30 = 0, r41 = 0, r20 = 0;
    for (const PacingRow& row : kPacingRows) {
        EXPECT_TRUE(codes.count(row.productCode));
        r30 += row.minFreeWindowPercent == 30 && row.minReceiveHealthPercent == 70;
        r41 += row.minFreeWindowPercent == 41 && row.minReceiveHealthPercent == 70;
        r20 += row.minFreeWindowPercent == 20 && row.minReceiveHealthPercent == 20;
    }
    EXPECT_EQ(r30, 1);
    EXPECT_EQ(r41, 3);
    EXPECT_EQ(r20, 13);
    EXPECT_EQ(PacingForProduct(0).minFreeWindowPercent, 61);
    // The transport paces by the same table, and watches for the same USB products.
    for (const PacingRow& row : kPacingRows) {
        // The transport has its own lookup, so a change to a pacing row has to reach both places.
        EXPECT_EQ(VynBulkPacingForProduct(row.productCode).minSendFree, row.minFreeWindowPercent);
        EXPECT_EQ(VynBulkPacingForProduct(row.productCode).minReceiveHealth, row.minReceiveHealthPercent);
    }
    EXPECT_EQ(VynBulkPacingForProduct(FourCC("IXt1")).minSendFree, 61);
    EXPECT_EQ(VynBulkPacingForProduct(FourCC("IXt1")).minReceiveHealth, 70);
    // The leading :: picks the global function; with the using directive above, the plain name
    // would be ambiguous with the array in VynProducts. Comparing vectors checks the order as well
    // as the contents.
    EXPECT_EQ(::kUSBProducts(), std::vector<uint16_t>(std::begin(VynProducts::kUSBProducts), std::end(VynProducts::kUSBProducts)));
}

} // namespace
