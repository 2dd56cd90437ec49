// The upstream key model against the simulated switcher: which sub-models a keyer gets, the
// ranges derived from the video mode, resets as flag bits, bevel names and indexes, chroma
// sampling availability and the size link shared by every model.
#include "upstreamkey_support.h"

#include "Settings.h"

#include <QSignalSpy>

using namespace ukey;

namespace {

// Packs four characters with the first in the highest byte, so "ntsc" gives 0x6E747363. The cast
// through uint8_t keeps a negative char from spreading its sign over the higher bytes. The string
// must hold at least four characters.
uint32_t fourCC(const char* s)
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// The four flags say which optional sub-models must exist. In the rows below a keyer has either
// the plain or the advanced chroma model, not both, and the fly model comes and goes with the DVE.
struct SubModelCase {
    const char* name;
    Caps caps;
    bool chroma, advanced, dve, fly;
};

class UpstreamKeyModelTopology : public ::testing::TestWithParam<SubModelCase> {};

// Checks keyer index 1 on every block the row asks for. Luma and pattern must exist whatever the
// capabilities, while the optional sub-models must be null exactly where the row says so.
TEST_P(UpstreamKeyModelTopology, SubModelsFollowTheKeyersInterfaces)
{
    const SubModelCase& c = GetParam();
    Connection conn(topology(c.caps));
    ASSERT_TRUE(conn.ok()) << conn.error();
    for (QObject* o : conn.models(c.caps.blocks, 1)) {
        auto* m = static_cast<SidebarModelUpstreamKey*>(o);
        EXPECT_NE(m->luma(), nullptr);
        EXPECT_NE(m->pattern(), nullptr);
        EXPECT_EQ(m->chroma() != nullptr, c.chroma);
        EXPECT_EQ(m->advancedChroma() != nullptr, c.advanced);
        EXPECT_EQ(m->dve() != nullptr, c.dve);
        EXPECT_EQ(m->flyKey() != nullptr, c.fly);
        const VynProducts::Product* p = VynProducts::ProductForModel(c.caps.model);
        EXPECT_EQ(m->productId(), p->code);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Topologies, UpstreamKeyModelTopology,
    ::testing::Values(SubModelCase{"plain", Caps{false, false, 9, 2}, true, false, false, false},
                      SubModelCase{"dve_advanced", Caps{true, true, 9, 2}, false, true, true, true},
                      SubModelCase{"dve_plain_chroma", Caps{true, false, 1, 1}, true, false, true, true},
                      SubModelCase{"advanced_without_dve", Caps{false, true, 7, 1}, false, true, false, false}),
    [](const ::testing::TestParamInfo<SubModelCase>& i) { return std::string(i.param.name); });

// Gives each test a fresh switcher with two blocks, a DVE and advanced chroma, so the dve(),
// flyKey() and advancedChroma() pointers can be used without a null check.
class UpstreamKeyModelTest : public ::testing::Test {
protected:
    // A failed assertion here makes GoogleTest skip the test body, so the tests can rely on conn
    // and model. The model is that of keyer 0 on the first block.
    void SetUp() override
    {
        conn = std::make_unique<Connection>(topology(Caps{true, true, 9, 2}));
        ASSERT_TRUE(conn->ok()) << conn->error();
        models = conn->models(2, 0);
        model = static_cast<SidebarModelUpstreamKey*>(models[0]);
    }
    std::unique_ptr<Connection> conn;
    QList<QObject*> models;
    SidebarModelUpstreamKey* model = nullptr;
};

struct RangeCase {
    const char* mode;
    double width, height, keyH, keyV, dveWidth, dveMaskH, dveMaskV;
};

// Feeds the modes straight into the model and its DVE part. The keyer mask range lies around zero,
// so 16 by 9 becomes -16 to 16 and -9 to 9, while the DVE width and mask ranges begin at zero.
TEST_F(UpstreamKeyModelTest, VideoModeGivesDimensionsAndTheTwoMaskRanges)
{
    const RangeCase cases[] = {
        {"zzzz", 1920, 1080, 16, 9, 16, 52, 38}, // not in the table: the 1080 16:9 default
        {"ntsc", 720, 486, 4, 3, 4, 13, 11},
        {"pall", 720, 576, 4, 3, 4, 13, 11},
        {"palA", 720, 576, 16, 9, 16, 52, 38},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // The spies are made anew for each mode, so a count of one means that this mode sent the
        // signal once, even when its ranges equal those of an earlier row.
        QSignalSpy dims(model, &SidebarModelUpstreamKey::videoDimensionsChanged);
        QSignalSpy keyMask(model, &SidebarModelUpstreamKey::maskRangeChanged);
        QSignalSpy width(model->dve(), &SidebarModelUpstreamDVEKey::widthRangeChanged);
        QSignalSpy dveMask(model->dve(), &SidebarModelUpstreamDVEKey::maskRangeChanged);
        // The slot is called by name through the meta-object, and the DVE model is told
        // separately. Both must emit before they return, because the spies are read below without
        // a wait.
        QMetaObject::invokeMethod(model, "onVideoModeChanged", Q_ARG(VynSwitcherVideoMode, fourCC(c.mode)));
        model->dve()->videoModeChanged(fourCC(c.mode));
        ASSERT_EQ(dims.size(), 1);
        EXPECT_EQ(dims[0][0].toDouble(), c.width);
        EXPECT_EQ(dims[0][1].toDouble(), c.height);
        ASSERT_EQ(keyMask.size(), 1);
        EXPECT_EQ(keyMask[0], (QList<QVariant>{-c.keyH, c.keyH, -c.keyV, c.keyV}));
        ASSERT_EQ(width.size(), 1);
        EXPECT_EQ(width[0], (QList<QVariant>{0.0, c.dveWidth}));
        ASSERT_EQ(dveMask.size(), 1);
        EXPECT_EQ(dveMask[0], (QList<QVariant>{0.0, c.dveMaskH, 0.0, c.dveMaskV}));
    }
}

// What one reset request reaches the switcher as: the keyer mask ("CKMs"), DVE changes ("CKDV"
// with its change mask and size) and advanced chroma resets ("RACK").
struct ResetCase {
    // A sum of reset bits. 247 is 1 + 2 + 4 + 16 + 32 + 64 + 128, which is everything except 8,
    // the full-size DVE reset.
    int action;
    size_t keyMask;
    std::vector<std::pair<uint64_t, uint64_t>> dve; // {change mask, size_x} of each CKDV in order
    // The reset values of the RACK atoms in the order they are sent, one atom for each chroma bit.
    std::vector<uint64_t> chromaResets;
};

TEST_F(UpstreamKeyModelTest, ResetBitsEachMakeOneCall)
{
    // kSize contains the kRotation bit, so the fly resets 4 and 8 also cover rotation. Bit 16
    // sends rotation alone.
    constexpr uint64_t kDveMask = 0x1E00000, kSize = 0x1F, kRotation = 0x10;
    // The order inside a row matters, since the vectors are compared element by element. For 247
    // the DVE mask goes first, then the size of 500, then the rotation.
    const ResetCase cases[] = {
        {1, 1, {}, {}},
        {2, 0, {{kDveMask, 0}}, {}},
        {4, 0, {{kSize, 500}}, {}},
        {8, 0, {{kSize, 1000}}, {}},
        {16, 0, {{kRotation, 0}}, {}},
        {32 | 64 | 128, 0, {}, {1, 2, 4}},
        {247, 1, {{kDveMask, 0}, {kSize, 500}, {kRotation, 0}}, {1, 2, 4}},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(c.action);
        conn->clear();
        model->userReset(c.action);
        // The total over the three codes, for example 1 + 3 + 3 = 7 for action 247. The wait ends
        // at this number, and the settle after it gives surplus atoms time to show up in the exact
        // comparisons.
        const size_t expected = c.keyMask + c.dve.size() + c.chromaResets.size();
        ASSERT_TRUE(waitUntil([&] {
            return conn->received("CKMs").size() + conn->received("CKDV").size() + conn->received("RACK").size() >=
                   expected;
        }));
        settle(50);
        EXPECT_EQ(conn->received("CKMs").size(), c.keyMask);
        std::vector<std::pair<uint64_t, uint64_t>> dve;
        // The size is kept just for atoms whose mask is exactly kSize and is recorded as 0 for the
        // others, so the table does not depend on what a mask or rotation reset carries in that
        // field.
        for (const sim::DecodedAtom& a : conn->received("CKDV"))
            dve.emplace_back(a.get("mask"), a.get("mask") == kSize ? a.get("size_x") : 0);
        EXPECT_EQ(dve, c.dve);
        std::vector<uint64_t> resets;
        for (const sim::DecodedAtom& a : conn->received("RACK"))
            resets.push_back(a.get("reset"));
        EXPECT_EQ(resets, c.chromaResets);
    }
}

// The first call asks for every bit but the mask, 254 in total, on a keyer without DVE, fly or
// advanced chroma models. The mask reset after it acts as a marker: once it arrives, an equal
// count of all atoms and CKMs atoms shows that the first call sent nothing else.
TEST(UpstreamKeyModelNoFly, FlyAndChromaBitsAreIgnoredWithoutTheirSubModels)
{
    Connection conn(topology(Caps{false, false, 9, 1}));
    ASSERT_TRUE(conn.ok()) << conn.error();
    auto* m = static_cast<SidebarModelUpstreamKey*>(conn.models(1)[0]);
    conn.clear();
    m->userReset(2 | 4 | 8 | 16 | 32 | 64 | 128);
    m->userReset(1);
    ASSERT_TRUE(conn.waitFor("CKMs"));
    settle(50);
    EXPECT_EQ(conn.sim().atomCount(), conn.sim().atomCount(VynFourCC("CKMs")));
}

// The table has four rows, so 4 and -1 lie just outside it on either side. The valid index comes
// last as a marker, which lets the test wait for one atom instead of for silence.
TEST_F(UpstreamKeyModelTest, BevelIndexesOutsideTheTableSendNothing)
{
    conn->clear();
    model->dve()->userChangedBorderBevelIndex(4);
    model->dve()->userChangedBorderBevelIndex(-1);
    model->dve()->userChangedBorderBevelIndex(2);
    ASSERT_TRUE(conn->waitFor("CKDV"));
    settle(50);
    const auto sent = conn->received("CKDV");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].get("bevel"), 2u) << "'inin' is the third row";
}

// A combo box cannot select an entry it does not have yet, so the names have to be reported before
// the index that refers to them.
TEST_F(UpstreamKeyModelTest, FlushSendsBevelNamesBeforeTheIndex)
{
    QStringList order;
    QObject::connect(model->dve(), &SidebarModelUpstreamDVEKey::borderBevelsChanged,
                     [&](QStringList names) { order << names.join('|'); });
    QObject::connect(model->dve(), &SidebarModelUpstreamDVEKey::borderBevelIndexChanged,
                     [&](int i) { order << QString::number(i); });
    model->dve()->flush();
    ASSERT_GE(order.size(), 2);
    EXPECT_EQ(order[0], "No Bevel|Bevel In Out|Bevel In|Bevel Out");
    EXPECT_EQ(order[1], "0");
}

// Walks through both conditions that block sampling, one at a time, and checks that it becomes
// available again after each is lifted.
TEST_F(UpstreamKeyModelTest, SamplingIsAvailableOnlyOffAirAndOutOfThePreviewedTransition)
{
    // takeLast removes the value it reads. With one report for each change the list is empty
    // again, so the next wait needs a new report and cannot pass on an old one.
    QList<bool> available;
    QObject::connect(model->advancedChroma(), &SidebarModelUpstreamAdvancedChromaKey::samplingAvailableChanged,
                     [&](bool a) { available << a; });
    IVynSwitcherKey* key = conn->key(0, 0);
    ASSERT_NE(key, nullptr);
    key->SetOnAir(true);
    ASSERT_TRUE(waitUntil([&] { return !available.isEmpty(); }));
    EXPECT_EQ(available.takeLast(), false);
    key->SetOnAir(false);
    ASSERT_TRUE(waitUntil([&] { return !available.isEmpty(); }));
    EXPECT_EQ(available.takeLast(), true);
    // conn->key hands over a counted reference, which the test gives back once it is done with the
    // key.
    key->Release();

    IVynSwitcherMixEffectBlockIterator* it = nullptr;
    IVynSwitcherMixEffectBlock* block = nullptr;
    ASSERT_EQ(conn->root()->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    ASSERT_EQ(it->Next(&block), S_OK);
    // The iterator can go as soon as Next has returned the block, because the block carries a
    // reference of its own. That one is released at the end of the test.
    it->Release();
    block->SetPreviewTransition(true);
    ASSERT_TRUE(waitUntil([&] { return !available.isEmpty(); }));
    EXPECT_EQ(available.takeLast(), false);
    block->SetPreviewTransition(false);
    ASSERT_TRUE(waitUntil([&] { return !available.isEmpty(); }));
    EXPECT_EQ(available.takeLast(), true);
    block->Release();
}

TEST(UpstreamKeySizeLink, OneChoiceReachesEveryModelOfEveryKeyerAndBlock)
{
    Connection conn(topology(Caps{true, false, 9, 2}));
    ASSERT_TRUE(conn.ok()) << conn.error();
    // Two blocks and two keyers give four models: indexes 0 and 1 are keyer 0, and 2 and 3 are
    // keyer 1. The change is made on the last one and read on the first, which shares neither
    // block nor keyer with it.
    QList<QObject*> all = conn.models(2, 0) + conn.models(2, 1);
    auto* first = static_cast<SidebarModelUpstreamKey*>(all[0]);
    Settings* settings = Settings::getInstance();
    // Removing the stored value makes the next read return the default, whatever an earlier test
    // left in the settings.
    settings->remove(Settings::makeUpstreamKeySizeLinkKey(first->productId()));
    EXPECT_TRUE(settings->getUpstreamKeySizeLink(first->productId())) << "a fresh installation links";

    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QObject* o : all)
        spies.push_back(std::make_unique<QSignalSpy>(o, SIGNAL(sizeLinkChanged(bool))));
    static_cast<SidebarModelUpstreamKey*>(all[3])->userChangedSizeLink(false);
    for (auto& spy : spies) {
        // Exactly one signal for each model, the one that made the change included. A second one
        // would mean that the change reaches a model by two routes.
        ASSERT_EQ(spy->size(), 1);
        EXPECT_FALSE(spy->at(0).at(0).toBool());
    }
    EXPECT_FALSE(settings->getUpstreamKeySizeLink(first->productId()));
    EXPECT_TRUE(settings->getUpstreamKeySizeLink(VynProducts::FourCC("IXs1"))) << "other products keep theirs";

    // A flush has to report the stored link state, so a palette bound after the change shows it as
    // well.
    QSignalSpy flushed(first, &SidebarModelUpstreamKey::sizeLinkChanged);
    first->flush();
    ASSERT_FALSE(flushed.isEmpty());
    EXPECT_FALSE(flushed.last().at(0).toBool());
    // The settings outlive this test, so the link is put back for the tests that run after it.
    first->userChangedSizeLink(true);
}

// Records the order in which a flush reports. The keyer has neither DVE nor fly model, so the
// flush also has to get past those missing parts.
TEST(UpstreamKeyModelFlush, WithoutDVEOrFlyOnlyTheExistingPartsReportAndTheSizeLinkComesLast)
{
    Connection conn(topology(Caps{false, false, 9, 1}));
    ASSERT_TRUE(conn.ok()) << conn.error();
    auto* m = static_cast<SidebarModelUpstreamKey*>(conn.models(1)[0]);
    QStringList order;
    // Makes a slot that appends a fixed label. It takes no arguments, so it can be connected to
    // signals with different parameter lists.
    auto note = [&](const char* what) { return [&order, what] { order << what; }; };
    QObject::connect(m, &SidebarModelUpstreamKey::keyTypeChanged, note("type"));
    QObject::connect(m, &SidebarModelUpstreamKey::fillSourcesChanged, note("fills"));
    QObject::connect(m->luma(), &APIKeyLumaParametersCallback::clipChanged, note("luma"));
    QObject::connect(m->chroma(), &APIKeyChromaParametersCallback::hueChanged, note("chroma"));
    QObject::connect(m, &SidebarModelUpstreamKey::sizeLinkChanged, note("link"));
    m->flush();
    ASSERT_TRUE(waitUntil([&] { return order.contains("fills"); }));
    ASSERT_FALSE(order.isEmpty());
    EXPECT_EQ(order.last(), "link");
    EXPECT_TRUE(order.contains("type"));
    EXPECT_TRUE(order.contains("luma"));
    EXPECT_TRUE(order.contains("chroma"));
}

} // namespace
