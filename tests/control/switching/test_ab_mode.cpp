// The switching page in A/B mode against the simulated switcher: after each event that moves the
// programme, the preview or the T-bar (this window's buttons, another client, a macro, cut, auto
// and T-bar runs to either end, a transition of a key alone, preview transition, the mode
// switched off and on, a restore, the second block, a reconnect) each bus row's caption and its
// lit button follow the bus it stands for, and the programme row sits at the T-bar's end.
#include "BusSelectionView.h"
#include "KeyboardShortcuts.h"
#include "MacroSteps.h"
#include "Settings.h"
#include "StretchPixmapButton.h"
#include "SwitcherControlView.h"
#include "TBarView.h"
#include "TransitionControlView.h"
#include "TransitionTestSupport.h"
#include "VynSwitcherMacroAPI.h"

#include <QMetaEnum>
#include <QSignalSpy>

#include <algorithm>

namespace {

constexpr int kMacroSlot = 2;
constexpr uint16_t kMacroPreview = 4; // the input the macro puts on preview

// Two blocks, external inputs CAM1..CAM4 and black, two keyers each, and a macro that selects
// CAM4 on block 0's preview.
sim::Topology abTopology()
{
    sim::Topology t = tx::topology({2, {2, 2}});
    // Black last: the blocks start with the first two inputs on programme and preview.
    std::rotate(t.inputs.begin(), t.inputs.begin() + 1, t.inputs.end());
    t.macros = 4;
    sim::Bytes preview = sim::MakeAtom("CPvI", 12);
    sim::ByteWriter(preview).u8(8, 0).u16(10, kMacroPreview);
    sim::SimMacroSlot slot;
    slot.index = kMacroSlot;
    slot.name = "Preview 4";
    slot.ops = sim::SimMacroRecordOf(preview);
    t.macroSlots.push_back(slot);
    return t;
}

// Another client of the same switcher (another control program, a panel), or this program's
// next connection.
struct Client {
    explicit Client(uint16_t port) { error = testsupport::connectToSimulator(port, &root); }
    ~Client()
    {
        if (root)
            root->Release();
    }
    COMPtr<IVynSwitcherMixEffectBlock> block(int index) const { return sw::block(root, index); }
    IVynSwitcher* root = nullptr;
    std::string error;
};

// The mode on for the test, off again after it.
struct ABMode {
    ABMode() { Settings::getInstance()->setIsABMode(true); }
    ~ABMode() { Settings::getInstance()->setIsABMode(false); }
};

struct Fixture {
    Fixture() : s(abTopology()), view(nullptr)
    {
        for (const sim::SimInput& in : abTopology().inputs)
            names[in.id] = QString::fromStdString(in.shortName);
        view.resize(1360, 700); // one block at a time, the other behind the selector
        view.show();
        view.setSwitcher(s.root(), nullptr, nullptr);
    }
    ~Fixture()
    {
        view.setSwitcher(nullptr, nullptr, nullptr);
        KeyboardShortcuts::getInstance()->updateControlLock(false);
    }
    SwitcherControlBlock* block(int b) const { return view.blocks().at(b); }
    TransitionControlView* transition(int b) const { return block(b)->transitionControl(); }
    TBarView* tbar(int b) const { return block(b)->tBarView(); }
    BusSelectionView* bus(int b) const { return block(b)->busSelectionView(); }

    // What the switcher itself holds.
    int program(int b) { return sim::Get16(s.sim().switcherState().Get(sim::BuildProgramInput(uint8_t(b), 0)), 10); }
    int preview(int b)
    {
        return sim::Get16(s.sim().switcherState().Get(sim::BuildPreviewInput(uint8_t(b), 0, false)), 10);
    }
    bool previewLive(int b)
    {
        return sim::Get8(s.sim().switcherState().Get(sim::BuildPreviewInput(uint8_t(b), 0, false)), 12);
    }
    bool inTransition(int b)
    {
        return sim::Get8(s.sim().switcherState().Get(tx::transitionPosition(uint8_t(b), 0)), 9);
    }
    // The next transition as the window's library has it (a toggle reads it from there).
    int nextSelection(int b)
    {
        COMPtr<IVynSwitcherTransitionParameters> params;
        uint32_t next = 0;
        const COMPtr<IVynSwitcherMixEffectBlock> block = sw::block(s.root(), b);
        if (!block || !params.queryFrom(block.get(), IID_IVynSwitcherTransitionParameters) ||
            params->GetNextTransitionSelection(&next) != S_OK)
            return -1;
        return int(next);
    }

    // The row captioned `caption` lights exactly `source` in `colour`; "" when it does.
    QString rowFault(const InputBusWidget* row, const QString& caption, int source, int colour)
    {
        if (row->caption()->text() != caption)
            return QStringLiteral("captioned %1").arg(row->caption()->text());
        const QMetaEnum colours = QMetaEnum::fromType<SwitcherControlButton::Color>();
        QStringList lit;
        for (const SwitcherControlButton* b : row->visibleButtons())
            if (b->isEnabled() && b->requestedColour() != SwitcherControlButton::Clear)
                lit << QStringLiteral("%1 %2").arg(b->text(), colours.valueToKey(b->requestedColour()));
        const QString want = QStringLiteral("%1 %2").arg(names.value(source), colours.valueToKey(colour));
        return lit == QStringList{want} ? QString() : QStringLiteral("lights %1, not %2").arg(lit.join(' '), want);
    }
    // Both rows of block `b` against the switcher, the programme row at the T-bar's end ("" when
    // they agree).
    QString fault(int b)
    {
        BusSelectionView* v = bus(b);
        const bool handleAtTop = tbar(b)->widget()->value() == 0;
        const bool programAtTop = !Settings::getInstance()->isABMode() || handleAtTop;
        const InputBusWidget* programRow = programAtTop ? v->upperRow() : v->lowerRow();
        const InputBusWidget* previewRow = programAtTop ? v->lowerRow() : v->upperRow();
        const QString p = rowFault(programRow, QStringLiteral("Program"), program(b), SwitcherControlButton::Red);
        const QString w = rowFault(previewRow, QStringLiteral("Preview"), preview(b),
                                   previewLive(b) ? SwitcherControlButton::Red : SwitcherControlButton::Green);
        if (p.isEmpty() && w.isEmpty())
            return QString();
        return QStringLiteral("%1 row: %2; %3 row: %4")
            .arg(programAtTop ? "upper" : "lower", p.isEmpty() ? "ok" : p, programAtTop ? "lower" : "upper",
                 w.isEmpty() ? "ok" : w);
    }

    void click(int b, bool programRow, int source)
    {
        const BusSelectionView* v = bus(b);
        const bool upperIsProgram = v->models()[0]->isProgram();
        const InputBusWidget* row = upperIsProgram == programRow ? v->upperRow() : v->lowerRow();
        SwitcherControlButton* button = sw::buttonWithCaption(row, names.value(source));
        ASSERT_NE(button, nullptr) << names.value(source).toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Runs the handle from the end it rests at to the other one, as a drag would.
    void runTBar(int b)
    {
        TBarView* t = tbar(b);
        const bool fromTop = t->widget()->value() == 0;
        for (int v : {2500, 5000, 7500, 10000})
            t->model()->userChangePosition(fromTop ? v : 10000 - v);
    }

    tx::Switcher s;
    ABMode mode;
    SwitcherControlView view;
    QMap<int, QString> names;
    std::unique_ptr<Client> other;
    std::unique_ptr<Client> next;
};

struct Step {
    const char* name;
    int block;
    std::function<void(Fixture&)> act;
    int program, preview; // the switcher's buses once the step is done
    bool handleAtTop;     // where the step leaves the block's T-bar handle
};

// Programme CAM1 and preview CAM2 on both blocks at first; the handle at the bottom end.
const Step kSteps[] = {
    {"connect", 0, [](Fixture&) {}, 1, 2, false},
    {"preview from this window", 0, [](Fixture& f) { f.click(0, false, 3); }, 1, 3, false},
    {"programme from this window", 0, [](Fixture& f) { f.click(0, true, 4); }, 4, 3, false},
    {"preview from another client", 0, [](Fixture& f) { f.other->block(0)->SetPreviewInput(1); }, 4, 1, false},
    {"programme from another client", 0, [](Fixture& f) { f.other->block(0)->SetProgramInput(2); }, 2, 1, false},
    {"preview from a macro", 0,
     [](Fixture& f) {
         COMPtr<IVynSwitcherMacroControl> macros;
         ASSERT_TRUE(macros.queryFrom(f.other->root, IID_IVynSwitcherMacroControl));
         ASSERT_EQ(macros->Run(kMacroSlot), S_OK);
     },
     2, kMacroPreview, false},
    {"cut", 0, [](Fixture& f) { QTest::mouseClick(f.transition(0)->cutButton(), Qt::LeftButton); }, 4, 2, false},
    {"auto to the top", 0, [](Fixture& f) { QTest::mouseClick(f.transition(0)->autoButton(), Qt::LeftButton); }, 2, 4,
     true},
    {"auto to the bottom", 0, [](Fixture& f) { QTest::mouseClick(f.transition(0)->autoButton(), Qt::LeftButton); }, 4,
     2, false},
    {"T-bar to the top", 0, [](Fixture& f) { f.runTBar(0); }, 2, 4, true},
    {"T-bar to the bottom", 0, [](Fixture& f) { f.runTBar(0); }, 4, 2, false},
    {"next transition: the first key alone", 0,
     [](Fixture& f) {
         QTest::mouseClick(f.transition(0)->keyButton(0), Qt::LeftButton);
         ASSERT_TRUE(waitUntil([&] { return f.nextSelection(0) == 3; }));
         QTest::mouseClick(f.transition(0)->bkgdButton(), Qt::LeftButton);
         ASSERT_TRUE(waitUntil([&] { return f.nextSelection(0) == 2; }));
     },
     4, 2, false},
    {"auto of the key alone", 0, [](Fixture& f) { QTest::mouseClick(f.transition(0)->autoButton(), Qt::LeftButton); },
     4, 2, true},
    {"T-bar of the key alone", 0, [](Fixture& f) { f.runTBar(0); }, 4, 2, false},
    {"next transition: the background again", 0,
     [](Fixture& f) {
         QTest::mouseClick(f.transition(0)->bkgdButton(), Qt::LeftButton);
         ASSERT_TRUE(waitUntil([&] { return f.nextSelection(0) == 3; }));
         QTest::mouseClick(f.transition(0)->keyButton(0), Qt::LeftButton);
         ASSERT_TRUE(waitUntil([&] { return f.nextSelection(0) == 1; }));
     },
     4, 2, false},
    {"T-bar to the top with the background", 0, [](Fixture& f) { f.runTBar(0); }, 2, 4, true},
    {"auto under PREV TRANS", 0,
     [](Fixture& f) {
         QTest::mouseClick(f.transition(0)->prevTransButton(), Qt::LeftButton);
         ASSERT_TRUE(waitUntil([&] { return f.tbar(0)->model()->inPreviewTransition(); }));
         QSignalSpy handle(f.tbar(0)->model(), &TBarModel::positionChanged);
         QTest::mouseClick(f.transition(0)->autoButton(), Qt::LeftButton);
         // The handle runs to the bottom and back to the top, where it started.
         ASSERT_TRUE(waitUntil([&] {
             bool down = false;
             for (const QList<QVariant>& v : handle)
                 down = down || v.at(0).toInt() == 10000;
             return down && !handle.isEmpty() && handle.last().at(0).toInt() == 0 && !f.inTransition(0);
         }));
         QTest::mouseClick(f.transition(0)->prevTransButton(), Qt::LeftButton);
         ASSERT_TRUE(waitUntil([&] { return !f.tbar(0)->model()->inPreviewTransition(); }));
     },
     2, 4, true},
    {"A/B mode off in Preferences", 0, [](Fixture&) { Settings::getInstance()->setIsABMode(false); }, 2, 4, true},
    {"preview from another client, mode off", 0, [](Fixture& f) { f.other->block(0)->SetPreviewInput(3); }, 2, 3, true},
    {"auto to the bottom, mode off", 0,
     [](Fixture& f) { QTest::mouseClick(f.transition(0)->autoButton(), Qt::LeftButton); }, 3, 2, false},
    {"A/B mode on in Preferences", 0, [](Fixture&) { Settings::getInstance()->setIsABMode(true); }, 3, 2, false},
    // A restore sets the buses through the library and the profile's A/B mode through the settings.
    {"restore", 0,
     [](Fixture& f) {
         COMPtr<IVynSwitcherMixEffectBlock> block = sw::block(f.s.root(), 0);
         ASSERT_TRUE(block);
         block->SetProgramInput(1);
         block->SetPreviewInput(4);
         Settings::getInstance()->setIsABMode(true);
     },
     1, 4, false},
    {"second block on its tab", 1,
     [](Fixture& f) {
         ASSERT_EQ(f.block(0)->selector()->buttons().size(), 2);
         f.block(0)->selector()->buttons()[1]->click();
         ASSERT_TRUE(waitUntil([&] { return f.bus(1)->isVisible(); }));
     },
     1, 2, false},
    {"second block: preview from this window", 1, [](Fixture& f) { f.click(1, false, 4); }, 1, 4, false},
    {"second block: auto to the top", 1,
     [](Fixture& f) { QTest::mouseClick(f.transition(1)->autoButton(), Qt::LeftButton); }, 4, 1, true},
    {"second block: cut", 1, [](Fixture& f) { QTest::mouseClick(f.transition(1)->cutButton(), Qt::LeftButton); }, 1, 4,
     true},
    {"reconnect", 0,
     [](Fixture& f) {
         f.view.setSwitcher(nullptr, nullptr, nullptr);
         f.next = std::make_unique<Client>(f.s.sim().port());
         ASSERT_NE(f.next->root, nullptr) << f.next->error;
         f.view.setSwitcher(f.next->root, nullptr, nullptr);
     },
     1, 4, false},
    {"preview after reconnecting", 0, [](Fixture& f) { f.click(0, false, 2); }, 1, 2, false},
};

TEST(ABMode, EachRowShowsTheBusItStandsForAfterEveryEvent)
{
    Fixture f;
    ASSERT_TRUE(f.s.ok()) << f.s.conn.error();
    f.other = std::make_unique<Client>(f.s.sim().port());
    ASSERT_NE(f.other->root, nullptr) << f.other->error;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        step.act(f);
        if (::testing::Test::HasFatalFailure())
            return;
        const int b = step.block;
        // The step is done once the switcher holds its buses and the handle rests at its end.
        const auto done = [&] {
            return f.program(b) == step.program && f.preview(b) == step.preview && !f.inTransition(b) &&
                   !f.previewLive(b) && f.tbar(b)->widget()->value() == (step.handleAtTop ? 0 : 10000);
        };
        ASSERT_TRUE(waitUntil(done)) << "switcher " << f.program(b) << "/" << f.preview(b) << ", handle "
                                     << f.tbar(b)->widget()->value();
        const bool agreed = waitUntil([&] { return f.fault(b).isEmpty(); });
        EXPECT_TRUE(agreed) << f.fault(b).toStdString();
        if (!agreed)
            return;
    }
}

} // namespace
