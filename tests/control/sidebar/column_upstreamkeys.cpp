// The upstream key palettes of the column on switchers whose blocks have unequal numbers of
// keyers: each palette's models, header buttons and bound block are the blocks that have the key,
// and beside a block without the key a palette is bound to no block and says so.
#include "column_support.h"

#include "CatalogueAtoms.h"
#include "SidebarFragments.h"
#include "SidebarWidgetUpstreamChromaKey.h"
#include "SidebarWidgetUpstreamKey.h"
#include "GraphicsItems.h"

#include <QLabel>

#include <algorithm>
#include <memory>

namespace {

// A bound column with the palette of one upstream key open.
struct KeyPalette {
    explicit KeyPalette(const sim::Topology& t, const QString& title) : conn(t)
    {
        column::clearSettings();
        if (!conn.ok())
            return;
        container = std::make_unique<SidebarContainer>(nullptr);
        container->show();
        container->setSwitcher(conn.root(), nullptr, nullptr);
        item = qobject_cast<SidebarModelItemUpstreamKey*>(column::item(*container, 0, title));
        if (!item)
            return;
        item->onHeaderPressed();
        widget = qobject_cast<SidebarWidgetUpstreamKey*>(item->contents());
    }
    ~KeyPalette() { container.reset(); }

    SidebarWidgetUpstreamLumaKey* luma() const { return static_cast<SidebarWidgetUpstreamLumaKey*>(widget->pages()[0]); }
    SidebarWidgetUpstreamChromaKey* chroma() const
    {
        return static_cast<SidebarWidgetUpstreamChromaKey*>(widget->pages()[1]);
    }

    // The keyer commands the switcher received since the last clear, as (block, keyer).
    std::vector<std::pair<uint64_t, uint64_t>> keyers()
    {
        std::vector<std::pair<uint64_t, uint64_t>> out;
        for (const sim::RecordedAtom& a : conn.sim().atoms()) {
            sim::DecodedAtom d;
            if (sim::DecodeCatalogueAtom(a.bytes, d) && d.values.count("block") && d.values.count("keyer"))
                out.push_back({d.get("block"), d.get("keyer")});
        }
        return out;
    }
    // The block a click on the luma page's mask box reaches.
    int clickedBlock()
    {
        conn.sim().ClearRecording();
        luma()->maskCheck()->click();
        if (!waitUntil([&] { return conn.sim().atomCount(VynFourCC("CKMs")) >= 1; }))
            return -1;
        sim::DecodedAtom d;
        if (!sim::DecodeCatalogueAtom(conn.sim().atoms(VynFourCC("CKMs"))[0].bytes, d))
            return -1;
        return int(d.get("block"));
    }

    sw::Connection conn;
    std::unique_ptr<SidebarContainer> container;
    SidebarModelItemUpstreamKey* item = nullptr;
    SidebarWidgetUpstreamKey* widget = nullptr;
};

// M/E 1 has one keyer, M/E 2 two: the palette of the second key stands for M/E 2 alone. It
// follows M/E 2's preview transition (chroma sampling), not M/E 1's, and what the operator does
// reaches M/E 2's second keyer only.
TEST(ColumnUpstreamKeys, TheSecondKeyOfTheSecondBlockDrivesThatBlockAndNothingOfTheFirst)
{
    KeyPalette p(sim::Topology::UnevenKeyers(), "Upstream Key 2");
    ASSERT_TRUE(p.conn.ok()) << p.conn.error();
    ASSERT_NE(p.item, nullptr);
    ASSERT_NE(p.widget, nullptr);
    EXPECT_EQ(p.item->keyCount(), 1);
    EXPECT_EQ(p.item->block(0), 1);
    p.container->setActiveMEBlocks({0, 1});
    EXPECT_EQ(p.widget->modelBlocks(), QList<int>{1});
    EXPECT_EQ(p.item->header()->meBlockCount(), 0) << "one block has the key";

    QWidget* sample = p.chroma()->sampleCheck();
    ASSERT_TRUE(waitUntil([&] { return sample->isEnabled(); })) << "off air, no preview transition";
    COMPtr<IVynSwitcherMixEffectBlock> me1 = column::block(p.conn.root(), 0);
    COMPtr<IVynSwitcherMixEffectBlock> me2 = column::block(p.conn.root(), 1);
    ASSERT_TRUE(me1 && me2);
    auto previewTransition = [](IVynSwitcherMixEffectBlock* b) {
        bool on = false;
        return b->GetPreviewTransition(&on) == S_OK && on;
    };

    ASSERT_EQ(me1->SetPreviewTransition(true), S_OK);
    ASSERT_TRUE(waitUntil([&] { return previewTransition(me1.get()); }));
    testsupport::settle(150);
    EXPECT_TRUE(sample->isEnabled()) << "M/E 1's preview transition is nothing to this key";
    ASSERT_EQ(me2->SetPreviewTransition(true), S_OK);
    EXPECT_TRUE(waitUntil([&] { return !sample->isEnabled(); })) << "M/E 2's takes the sampling away";
    ASSERT_EQ(me1->SetPreviewTransition(false), S_OK);
    ASSERT_TRUE(waitUntil([&] { return !previewTransition(me1.get()); }));
    testsupport::settle(150);
    EXPECT_FALSE(sample->isEnabled());
    ASSERT_EQ(me2->SetPreviewTransition(false), S_OK);
    EXPECT_TRUE(waitUntil([&] { return sample->isEnabled(); }));

    p.conn.sim().ClearRecording();
    p.luma()->maskCheck()->click();
    p.chroma()->sampleCheck()->click();
    ASSERT_TRUE(waitUntil([&] {
        return p.conn.sim().atomCount(VynFourCC("CKMs")) >= 1 && p.conn.sim().atomCount(VynFourCC("CACC")) >= 1;
    }));
    testsupport::settle(100);
    const auto sent = p.keyers();
    ASSERT_FALSE(sent.empty());
    for (const auto& k : sent)
        EXPECT_EQ(k, std::make_pair(uint64_t(1), uint64_t(1))) << "block " << k.first << " keyer " << k.second;
}

// Blocks with 2, 1 and 2 keyers: the second key's palette holds M/E 1 and M/E 3. Its buttons
// carry those numbers, the page's blocks choose among them by number, and a block without the
// key falls back to the first model.
TEST(ColumnUpstreamKeys, AGroupWithAGapNumbersItsButtonsAndChoicesByBlock)
{
    sim::Topology t = sim::Topology::UnevenKeyers();
    t.meBlocks = 3;
    t.keyersPerBlock = {2, 1, 2};
    KeyPalette p(t, "Upstream Key 2");
    ASSERT_TRUE(p.conn.ok()) << p.conn.error();
    ASSERT_NE(p.widget, nullptr);
    EXPECT_EQ(p.widget->modelBlocks(), (QList<int>{0, 2}));
    SidebarHeader* header = p.item->header();

    struct Case {
        bool smallScreen;
        QList<int> visible;
        int bound;            // the block a palette control reaches, -1 for none
        QList<int> buttons;   // shown buttons, by model position
    } const cases[] = {
        {false, {0, 2}, 0, {0, 1}},
        {true, {2}, 2, {}},
        {true, {1}, -1, {}}, // M/E 2 has no second key
        {false, {0, 1}, 0, {}},
        {true, {2, 0}, 2, {0, 1}},
    };
    for (const Case& c : cases) {
        ::testing::Message trace;
        trace << "small screen " << c.smallScreen << ", visible blocks";
        for (int b : c.visible)
            trace << " " << b;
        SCOPED_TRACE(trace);
        p.container->setSmallScreenMode(c.smallScreen);
        p.container->setActiveMEBlocks(c.visible);
        ASSERT_EQ(header->meBlockCount(), 2);
        EXPECT_EQ(header->meButton(0)->text(), QStringLiteral("M/E 1"));
        EXPECT_EQ(header->meButton(1)->text(), QStringLiteral("M/E 3"));
        QList<int> shown;
        for (int i = 0; i < header->meBlockCount(); ++i)
            if (header->meButton(i)->isVisibleTo(header))
                shown << i;
        EXPECT_EQ(shown, c.buttons);
        if (c.bound >= 0) {
            EXPECT_EQ(p.clickedBlock(), c.bound);
            EXPECT_TRUE(header->meButton(p.widget->modelOfBlock(c.bound))->isChecked());
        } else {
            EXPECT_EQ(p.widget->activeModel(), -1);
            EXPECT_TRUE(p.widget->missingNote()->isVisibleTo(p.widget));
            EXPECT_FALSE(header->meButton(0)->isChecked() || header->meButton(1)->isChecked());
        }
    }

    // The "M/E 3" button binds block 2 and is remembered by its block number.
    p.container->setSmallScreenMode(false);
    p.container->setActiveMEBlocks({0, 2});
    p.item->onHeaderMeIndexPressed(1);
    EXPECT_EQ(p.item->chosenBlock(), 2);
    EXPECT_TRUE(header->meButton(1)->isChecked());
    EXPECT_EQ(p.clickedBlock(), 2);
    // A list still holding block 2 keeps it.
    p.container->setActiveMEBlocks({2, 0});
    EXPECT_EQ(p.clickedBlock(), 2);
}

// The keyer commands among the recorded atoms, as (block, keyer).
std::vector<std::pair<uint64_t, uint64_t>> keyerCommands(const sim::SimSwitcher& sim)
{
    std::vector<std::pair<uint64_t, uint64_t>> out;
    for (const sim::RecordedAtom& a : sim.atoms()) {
        sim::DecodedAtom d;
        if (sim::DecodeCatalogueAtom(a.bytes, d) && d.values.count("block") && d.values.count("keyer"))
            out.push_back({d.get("block"), d.get("keyer")});
    }
    return out;
}

struct KeyedSwitcher {
    const char* name;
    sim::Topology (*make)();
};

class ColumnKeyPalettesOneBlockShown : public ::testing::TestWithParam<KeyedSwitcher> {};

// One block shown, as on a page too low for two, and every key palette open: with each block
// shown in turn, a palette of a key the block has edits that block's key; a palette of a key it
// lacks shows only a line saying so, lights no M/E button, and what its controls emit reaches
// no block.
TEST_P(ColumnKeyPalettesOneBlockShown, EachPaletteEditsTheShownBlocksKeyOrSaysItHasNone)
{
    const sim::Topology t = GetParam().make();
    column::clearSettings();
    sw::Connection conn(t);
    ASSERT_TRUE(conn.ok()) << conn.error();
    SidebarContainer container(nullptr);
    container.show();
    container.setSwitcher(conn.root(), nullptr, nullptr);
    container.setSmallScreenMode(true);

    const int keyCount = *std::max_element(t.keyersPerBlock.begin(), t.keyersPerBlock.end());
    QList<SidebarModelItemUpstreamKey*> items;
    for (int k = 0; k < keyCount; ++k) {
        auto* item = qobject_cast<SidebarModelItemUpstreamKey*>(
            column::item(container, 0, QStringLiteral("Upstream Key %1").arg(k + 1)));
        ASSERT_NE(item, nullptr) << "key " << k + 1;
        item->onHeaderPressed();
        ASSERT_NE(qobject_cast<SidebarWidgetUpstreamKey*>(item->contents()), nullptr);
        items << item;
    }
    EXPECT_EQ(column::item(container, 0, QStringLiteral("Upstream Key %1").arg(keyCount + 1)), nullptr);

    for (int b = 0; b < t.meBlocks; ++b) {
        container.setActiveMEBlocks({b});
        COMPtr<IVynSwitcherMixEffectBlock> shown = column::block(conn.root(), b);
        ASSERT_TRUE(shown);
        for (int k = 0; k < keyCount; ++k) {
            SCOPED_TRACE(testing::Message() << GetParam().name << ": M/E " << b + 1 << " shown, Upstream Key " << k + 1);
            auto* widget = qobject_cast<SidebarWidgetUpstreamKey*>(items[k]->contents());
            auto* luma = static_cast<SidebarWidgetUpstreamLumaKey*>(widget->pages()[0]);
            SidebarHeader* header = items[k]->header();
            conn.sim().ClearRecording();
            if (k < t.keyersPerBlock[b]) {
                EXPECT_FALSE(widget->missingNote()->isVisibleTo(widget));
                EXPECT_TRUE(widget->stack()->isVisibleTo(widget));
                EXPECT_EQ(widget->modelBlocks().value(widget->activeModel(), -1), b);
                if (header->meBlockCount() >= 2) {
                    EXPECT_TRUE(header->meButton(widget->activeModel())->isChecked());
                }
                luma->maskCheck()->click();
                ASSERT_TRUE(waitUntil([&] { return !keyerCommands(conn.sim()).empty(); }));
                EXPECT_EQ(keyerCommands(conn.sim()), (std::vector<std::pair<uint64_t, uint64_t>>{{b, k}}));
                continue;
            }
            EXPECT_EQ(widget->activeModel(), -1);
            EXPECT_EQ(widget->missingBlock(), b);
            EXPECT_TRUE(widget->missingNote()->isVisibleTo(widget));
            EXPECT_EQ(widget->missingNote()->text(), QStringLiteral("M/E %1 has no key %2").arg(b + 1).arg(k + 1));
            EXPECT_FALSE(widget->tabs()->isVisibleTo(widget));
            EXPECT_FALSE(widget->stack()->isVisibleTo(widget));
            for (int i = 0; i < header->meBlockCount(); ++i)
                EXPECT_FALSE(header->meButton(i)->isChecked()) << "button " << i;
            // The hidden controls, operated anyway, are bound to nothing.
            luma->maskCheck()->click();
            luma->preMultipliedCheck()->click();
            emit luma->keySources()->fillChanged(1);
            emit luma->keySources()->cutChanged(1);
            static_cast<SidebarWidgetUpstreamPatternKey*>(widget->pages()[2])->invertCheck()->click();
            emit widget->tabs()->currentChanged(2);
            // A mix rate set afterwards marks the end of what the palette sent.
            COMPtr<IVynSwitcherTransitionMixParameters> mix =
                column::params<IVynSwitcherTransitionMixParameters>(conn.root(), b, IID_IVynSwitcherTransitionMixParameters);
            ASSERT_TRUE(mix);
            ASSERT_EQ(mix->SetRate(uint32_t(20 + k)), S_OK);
            ASSERT_TRUE(waitUntil([&] { return conn.sim().atomCount(VynFourCC("CTMx")) >= 1; }));
            EXPECT_TRUE(keyerCommands(conn.sim()).empty()) << "first to block " << keyerCommands(conn.sim())[0].first
                                                           << " keyer " << keyerCommands(conn.sim())[0].second;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Switchers, ColumnKeyPalettesOneBlockShown,
                         ::testing::Values(KeyedSwitcher{"studio", &sim::Topology::Studio},
                                           KeyedSwitcher{"large", [] { return sim::Topology::Large(); }},
                                           KeyedSwitcher{"uneven-keys", &sim::Topology::UnevenKeyers}),
                         [](const testing::TestParamInfo<KeyedSwitcher>& info) {
                             std::string name = info.param.name;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

} // namespace
