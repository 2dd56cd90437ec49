// The upstream key palettes of the column on switchers whose blocks have unequal numbers of
// keyers: each palette's models, header buttons and bound block are the blocks that have the key,
// and beside a block without the key a palette is bound to no block and says so.
#include "column_support.h"

#include "APIKey.h"
#include "CatalogueAtoms.h"
#include "SidebarFragments.h"
#include "SidebarWidgetUpstreamChromaKey.h"
#include "SidebarWidgetUpstreamFlyKey.h"
#include "SidebarWidgetUpstreamKey.h"
#include "GraphicsItems.h"

#include <QLabel>
#include <QMouseEvent>
#include <QStyleOptionSlider>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <tuple>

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

namespace {

// The clip commands among the recorded atoms, as (block, keyer, clip in thousandths).
std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> clipCommands(const sim::SimSwitcher& sim)
{
    std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> out;
    for (const sim::RecordedAtom& a : sim.atoms(VynFourCC("CKLm"))) {
        sim::DecodedAtom d;
        if (sim::DecodeCatalogueAtom(a.bytes, d))
            out.emplace_back(d.get("block"), d.get("keyer"), d.get("clip"));
    }
    return out;
}

struct PendingEdit {
    const char* name;
    bool reportDuringEdit; // the switcher reports another value for M/E 2 while "33" is typed
    bool focusLeavesFirst; // the focus leaves the box before the block changes (the page's selector)
};

class ColumnKeyPaletteEditAcrossBlocks : public ::testing::TestWithParam<PendingEdit> {};

// With one block shown, the palette bound to M/E 2, in the active window.
bool showSecondBlockAlone(KeyPalette& p)
{
    if (!p.conn.ok() || !p.widget)
        return false;
    QApplication::setActiveWindow(p.container.get());
    if (!QTest::qWaitForWindowActive(p.container.get()))
        return false;
    p.container->setSmallScreenMode(true);
    p.container->setActiveMEBlocks({1});
    return p.widget->modelBlocks().value(p.widget->activeModel(), -1) == 1;
}

// A mix rate set on M/E 1 and seen by the switcher marks the end of what the palette sent.
bool allSent(sw::Connection& conn)
{
    COMPtr<IVynSwitcherTransitionMixParameters> mix =
        column::params<IVynSwitcherTransitionMixParameters>(conn.root(), 0, IID_IVynSwitcherTransitionMixParameters);
    return mix && mix->SetRate(21) == S_OK && waitUntil([&] { return conn.sim().atomCount(VynFourCC("CTMx")) >= 1; });
}

// One block shown, Upstream Key 1 open on M/E 2 (clip 50%, M/E 1 at 15%): "33" typed in the Clip
// box without Return, then M/E 1 is shown. The typed value reaches M/E 2's key once and nothing
// reaches M/E 1's; the box and slider then show M/E 1's 15%, also once M/E 2's report of 33% has
// come back, and a later loss of focus sends nothing.
TEST_P(ColumnKeyPaletteEditAcrossBlocks, TheTypedClipGoesOnceToItsBlockAndTheBoxShowsTheNext)
{
    const PendingEdit c = GetParam();
    KeyPalette p(sim::Topology::Studio(), QStringLiteral("Upstream Key 1"));
    ASSERT_TRUE(showSecondBlockAlone(p));
    sw::Connection& conn = p.conn;
    SidebarContainer& container = *p.container;
    SidebarModelItemUpstreamKey* item = p.item;
    SidebarWidgetUpstreamKey* widget = p.widget;
    SidebarFragmentLabelSliderSpinBox* clip = static_cast<SidebarWidgetUpstreamLumaKey*>(widget->pages()[0])->keying()->clip();
    SidebarWidgetSpinBox* box = clip->spinBox();

    COMPtr<IVynSwitcherKeyLumaParameters> luma[2];
    for (int b = 0; b < 2; ++b) {
        ASSERT_EQ(item->block(b), b);
        ASSERT_EQ(item->key(b)->QueryInterface(IID_IVynSwitcherKeyLumaParameters, luma[b].outVoid()), S_OK);
    }
    ASSERT_EQ(luma[0]->SetClip(0.15), S_OK);
    ASSERT_EQ(luma[1]->SetClip(0.50), S_OK);
    ASSERT_TRUE(waitUntil([&] { return box->text() == QStringLiteral("50.0%"); })) << box->text().toStdString();
    auto clipOf = [&](int b) {
        double v = -1;
        return luma[b]->GetClip(&v) == S_OK ? v : -1;
    };
    ASSERT_TRUE(waitUntil([&] { return std::abs(clipOf(0) - 0.15) < 1e-6; }));

    // Registered after the palette's own wrapper, this one hears M/E 2's reports after it.
    std::atomic<int> me2Reported{-1};
    APIKeyLumaParametersCallback me2Watch(luma[1].get());
    QObject::connect(&me2Watch, &APIKeyLumaParametersCallback::clipChanged, &me2Watch,
                     [&](double v) { me2Reported = int(std::lround(v * 1000)); }, Qt::DirectConnection);

    container.view(0)->setFocus(Qt::MouseFocusReason);
    box->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(box->hasFocus());
    box->edit()->selectAll();
    QTest::keyClicks(box, "33");
    conn.sim().ClearRecording();
    if (c.reportDuringEdit) {
        ASSERT_EQ(luma[1]->SetClip(0.70), S_OK);
        ASSERT_TRUE(waitUntil([&] { return clip->slider()->value() == 700; }));
        EXPECT_EQ(box->cleanText(), QStringLiteral("33")) << "the report leaves the typing as it is";
        conn.sim().ClearRecording();
    }

    if (c.focusLeavesFirst) {
        container.setFocus(Qt::MouseFocusReason);
        // M/E 2's report of the typed value is queued for the palette before the block changes.
        EXPECT_TRUE(testsupport::waitOffTheLoop([&] { return me2Reported == 330; }));
    }
    container.setActiveMEBlocks({0});
    ASSERT_EQ(widget->modelBlocks().value(widget->activeModel(), -1), 0);
    EXPECT_TRUE(waitUntil([&] { return me2Reported == 330; })) << "M/E 2 reported " << me2Reported;
    if (!c.focusLeavesFirst) {
        EXPECT_TRUE(box->hasFocus());
        container.setFocus(Qt::MouseFocusReason);
    }
    ASSERT_TRUE(allSent(conn));

    using Clip = std::tuple<uint64_t, uint64_t, uint64_t>;
    EXPECT_EQ(clipCommands(conn.sim()), (std::vector<Clip>{Clip{1, 0, 330}}));
    EXPECT_EQ(keyerCommands(conn.sim()), (std::vector<std::pair<uint64_t, uint64_t>>{{1, 0}}));
    EXPECT_NEAR(clipOf(0), 0.15, 1e-6) << "M/E 1's key";
    EXPECT_EQ(box->text(), QStringLiteral("15.0%"));
    EXPECT_EQ(clip->slider()->value(), 150);
}

// The fly key's rotation turns typed for M/E 2 and still in the field when M/E 1 is shown: the
// rotation goes to M/E 2's key, and the field's later loss of focus sends nothing to M/E 1's.
TEST(ColumnKeyPaletteEditAcrossBlocks, RotationTurnsTypedForOneBlockGoToItWhenTheBlockChanges)
{
    KeyPalette p(sim::Topology::Studio(), QStringLiteral("Upstream Key 1"));
    ASSERT_TRUE(showSecondBlockAlone(p));
    SidebarFragmentRotation* rotation =
        static_cast<SidebarWidgetUpstreamLumaKey*>(p.widget->pages()[0])->flyKey()->transform()->rotation();
    SidebarWidgetLineEdit* turns = rotation->turnsField();
    // Both keys fly, so the rotation row stays shown on either block.
    for (int b = 0; b < 2; ++b) {
        COMPtr<IVynSwitcherKeyFlyParameters> fly;
        ASSERT_EQ(p.item->key(b)->QueryInterface(IID_IVynSwitcherKeyFlyParameters, fly.outVoid()), S_OK);
        ASSERT_EQ(fly->SetFly(true), S_OK);
        ASSERT_TRUE(waitUntil([&] {
            bool on = false;
            return fly->GetFly(&on) == S_OK && on;
        }));
    }
    ASSERT_TRUE(waitUntil([&] { return turns->isVisibleTo(p.widget) && turns->isEnabled(); }));
    ASSERT_EQ(turns->text(), QStringLiteral("0"));

    p.container->view(0)->setFocus(Qt::MouseFocusReason);
    turns->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(turns->hasFocus());
    turns->selectAll();
    QTest::keyClicks(turns, "2");
    p.conn.sim().ClearRecording();
    p.container->setActiveMEBlocks({0});
    EXPECT_TRUE(waitUntil([&] { return !keyerCommands(p.conn.sim()).empty(); }));
    EXPECT_TRUE(turns->hasFocus());
    p.container->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(allSent(p.conn));
    EXPECT_EQ(keyerCommands(p.conn.sim()), (std::vector<std::pair<uint64_t, uint64_t>>{{1, 0}}));
    EXPECT_EQ(turns->text(), QStringLiteral("0")) << "M/E 1's rotation";
}

// The Clip slider, or the Clip box's drag label, of Upstream Key 1 pressed and dragged on M/E 2,
// then M/E 1 shown while the button is held, dragged further and released: the drag ends with the
// block change. What it sent went to M/E 2's key; M/E 1's key gets nothing, and the slider shows
// M/E 1's clip.
TEST(ColumnKeyPaletteEditAcrossBlocks, ADragHeldWhileTheBlockChangesSendsNothingToTheNewBlock)
{
    for (bool label : {false, true}) {
        SCOPED_TRACE(label ? "drag label" : "slider");
        KeyPalette p(sim::Topology::Studio(), QStringLiteral("Upstream Key 1"));
        ASSERT_TRUE(showSecondBlockAlone(p));
        SidebarFragmentLabelSliderSpinBox* clip = p.luma()->keying()->clip();
        COMPtr<IVynSwitcherKeyLumaParameters> luma[2];
        for (int b = 0; b < 2; ++b)
            ASSERT_EQ(p.item->key(b)->QueryInterface(IID_IVynSwitcherKeyLumaParameters, luma[b].outVoid()), S_OK);
        ASSERT_EQ(luma[0]->SetClip(0.15), S_OK);
        ASSERT_EQ(luma[1]->SetClip(0.30), S_OK);
        ASSERT_TRUE(waitUntil([&] { return clip->slider()->value() == 300; }));
        ASSERT_TRUE(clip->slider()->isVisibleTo(p.widget));
        auto clipOf = [&](int b) {
            double v = -1;
            return luma[b]->GetClip(&v) == S_OK ? v : -1;
        };
        ASSERT_TRUE(waitUntil([&] { return std::abs(clipOf(0) - 0.15) < 1e-6; }));

        QWidget* held = label ? static_cast<QWidget*>(clip->label()) : static_cast<QWidget*>(clip->slider());
        QPoint at = held->rect().center();
        if (!label) {
            QStyleOptionSlider opt;
            opt.initFrom(clip->slider());
            opt.orientation = clip->slider()->orientation();
            opt.minimum = clip->slider()->minimum();
            opt.maximum = clip->slider()->maximum();
            opt.sliderPosition = opt.sliderValue = clip->slider()->value();
            at = clip->slider()->style()
                     ->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, clip->slider())
                     .center();
        }
        auto mouse = [&](QEvent::Type type, int dx, Qt::MouseButtons buttons) {
            const QPoint pos = at + QPoint(dx, 0);
            QMouseEvent e(type, pos, held->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(held, &e);
        };
        p.conn.sim().ClearRecording();
        mouse(QEvent::MouseButtonPress, 0, Qt::LeftButton);
        mouse(QEvent::MouseMove, 10, Qt::LeftButton);
        mouse(QEvent::MouseMove, 20, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return clipOf(1) > 0.30 + 1e-6; })) << "the drag moved M/E 2's clip";

        p.container->setActiveMEBlocks({0});
        ASSERT_EQ(p.widget->modelBlocks().value(p.widget->activeModel(), -1), 0);
        EXPECT_FALSE(clip->slider()->isSliderDown());
        mouse(QEvent::MouseMove, 30, Qt::LeftButton);
        mouse(QEvent::MouseMove, 40, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, 40, Qt::NoButton);
        ASSERT_TRUE(allSent(p.conn));

        const std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> sent = clipCommands(p.conn.sim());
        ASSERT_FALSE(sent.empty());
        for (const auto& c : sent)
            EXPECT_EQ(std::get<0>(c), 1u) << "a clip of " << std::get<2>(c) << " went to block " << std::get<0>(c);
        EXPECT_NEAR(clipOf(0), 0.15, 1e-6) << "M/E 1's key";
        EXPECT_EQ(clip->slider()->value(), 150);
        EXPECT_EQ(clip->spinBox()->text(), QStringLiteral("15.0%"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ColumnKeyPaletteEditAcrossBlocks,
    ::testing::Values(PendingEdit{"FocusLeavesThenBlockChanges", false, true},
                      PendingEdit{"BlockChangesWhileTheBoxHasTheFocus", false, false},
                      PendingEdit{"ReportDuringTheEditThenFocusLeaves", true, true},
                      PendingEdit{"ReportDuringTheEditWhileTheBoxHasTheFocus", true, false}),
    [](const testing::TestParamInfo<PendingEdit>& info) { return std::string(info.param.name); });

} // namespace
