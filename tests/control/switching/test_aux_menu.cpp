// The aux output menus against the simulated switcher: the sources each output can take with the
// direct camera inputs set apart, the check mark on the reported source (also after a change
// made elsewhere), routing a choice, the display clock's overlay entry, and the titles' fallbacks.
#include "AuxMenu.h"
#include "TransitionTestSupport.h"

#include <QAction>
#include <QFile>
#include <QImage>

namespace {

// Inputs offered to aux outputs carry availability bit 8; CAM4 lacks it.
sim::Topology auxSwitcher(int outputs, uint8_t model, bool configurable,
                          const std::vector<std::pair<std::string, std::string>>& names = {})
{
    // No aux outputs are asked for here, so tx::topology adds none; the loop further down adds
    // them, because only there can each get its own names.
    tx::Options o;
    o.model = model;
    o.outputsConfigurable = configurable;
    sim::Topology t = tx::topology(o);
    // Runs before the direct inputs and the outputs are appended, so it touches only black and the
    // cameras: their 0xF becomes 0x10F, while CAM4 (id 4) stays at 0xF.
    for (sim::SimInput& in : t.inputs)
        if (in.id != 4)
            in.availability |= 0x100;
    for (uint16_t id : {11001, 11002}) {
        sim::SimInput in;
        in.id = id;
        in.longName = id == 11001 ? "Direct A&B" : "Direct 2";
        in.shortName = "DIR" + std::to_string(id - 11000);
        // 0x103 includes bit 8 (0x100), so both direct inputs are offered to the aux outputs.
        in.availability = 0x103;
        t.inputs.push_back(in);
    }
    for (int a = 0; a < outputs; ++a) {
        sim::SimInput in;
        in.id = uint16_t(8001 + a);
        // Outputs beyond the end of `names` get the numbered default; an empty name that is given
        // stays empty, which the title cases rely on.
        in.longName = a < int(names.size()) ? names[a].first : "Aux out " + std::to_string(a + 1);
        in.shortName = a < int(names.size()) ? names[a].second : "AX" + std::to_string(a + 1);
        in.portType = sim::kPortAuxOutput;
        in.availability = 0;
        t.inputs.push_back(in);
    }
    // Must equal the number of output inputs appended above.
    t.auxOutputs = uint8_t(outputs);
    return t;
}

// The auxiliary outputs of the switcher, in input order.
std::vector<COMPtr<IVynSwitcherInput>> outputs(IVynSwitcher* root)
{
    std::vector<COMPtr<IVynSwitcherInput>> out;
    COMPtr<IVynSwitcherInputIterator> it;
    if (root->CreateIterator(IID_IVynSwitcherInputIterator, it.outVoid()) != S_OK)
        return out;
    IVynSwitcherInput* raw = nullptr;
    while (it->Next(&raw) == S_OK && raw) {
        // The holder takes over the reference that Next handed out, so each input is released
        // unless it is copied into the list.
        auto input = COMPtr<IVynSwitcherInput>::adopt(raw);
        raw = nullptr;
        COMPtr<IVynSwitcherInputAux> aux;
        // The query serves as the filter: only an input that answers to the aux interface counts
        // as an output.
        if (aux.queryFrom(input.get(), IID_IVynSwitcherInputAux))
            out.push_back(input);
    }
    return out;
}

// The menu as text: "---" for a separator, "*" before a checked entry.
QString menuText(const QMenu& menu)
{
    QStringList parts;
    for (QAction* a : menu.actions())
        parts << (a->isSeparator() ? QStringLiteral("---") : (a->isChecked() ? "*" : "") + a->text());
    return parts.join(QStringLiteral(" | "));
}

QAction* entry(const QMenu& menu, const QString& text)
{
    // Matches the plain caption, without the check mark that menuText puts in front; the result is
    // null while the menu has no such entry.
    for (QAction* a : menu.actions())
        if (!a->isSeparator() && (a->text() == text || a->text() == "*" + text))
            return a;
    return nullptr;
}

constexpr uint8_t kClockModel = 9;

TEST(AuxMenu, ListsTheSourcesTheOutputTakesWithTheCounterOverlayWhereThereIsAClock)
{
    tx::Switcher s(auxSwitcher(2, kClockModel, false));
    ASSERT_TRUE(s.ok());
    auto outs = outputs(s.root());
    ASSERT_EQ(outs.size(), 2u);
    AuxMenu withClock(s.root(), outs[0].get(), 0, nullptr);
    AuxMenu plain(s.root(), outs[1].get(), 1, nullptr);
    // CAM4 is absent because it lacks bit 8. The doubled ampersand is how Qt menus show a literal
    // one; a single one would mark a shortcut letter.
    const QString sources =
        "BLK long | CAM1 long | CAM2 long | CAM3 long | --- | Direct A&&B | --- | Direct 2";
    // The star falls on BLK because the output starts on source 0. The text is polled, since the
    // switcher's reports arrive asynchronously.
    EXPECT_TRUE(waitUntil([&] { return menuText(withClock) == "Counter Overlay | --- | *" + sources; }))
        << menuText(withClock).toStdString();
    EXPECT_TRUE(waitUntil([&] { return menuText(plain) == "*" + sources; })) << menuText(plain).toStdString();
    EXPECT_EQ(withClock.title(), "Aux out 1");
    EXPECT_EQ(plain.title(), "Aux out 2");
    // Both menus share one switcher, so the missing entry comes from the output, not from the
    // model.
    EXPECT_EQ(plain.overlayItem(), nullptr);
}

TEST(AuxMenu, RoutesAChoiceAndChecksWhatTheSwitcherReportsAlsoAfterAChangeElsewhere)
{
    tx::Switcher s(auxSwitcher(2, 0, false));
    ASSERT_TRUE(s.ok());
    auto outs = outputs(s.root());
    ASSERT_EQ(outs.size(), 2u);
    AuxMenu menu(s.root(), outs[1].get(), 1, nullptr);
    // Waiting for the first mark makes sure that its later move to CAM2 is caused by the choice.
    ASSERT_TRUE(waitUntil([&] { return entry(menu, "BLK long")->isChecked(); }));

    // The switcher keeps the request to itself: the choice goes out, the mark is the switcher's.
    entry(menu, "CAM2 long")->trigger();
    ASSERT_TRUE(s.waitForCount("CAuS", 1));
    const sim::Bytes cmd = s.commands("CAuS").back();
    // Byte 9 carries the zero-based output, 1 for the second one, and bytes 10 and 11 the source
    // id, 2 for CAM2.
    EXPECT_EQ(int(sim::Get8(cmd, 9)), 1);
    EXPECT_EQ(int(sim::Get16(cmd, 10)), 2);
    EXPECT_TRUE(waitUntil([&] { return entry(menu, "CAM2 long")->isChecked(); }));
    EXPECT_FALSE(entry(menu, "BLK long")->isChecked());

    // Routed from another panel: the mark moves with the report.
    COMPtr<IVynSwitcherInputAux> aux;
    ASSERT_TRUE(aux.queryFrom(outs[1].get(), IID_IVynSwitcherInputAux));
    // Set on the output itself, past the menu's actions, so the menu can learn of it only through
    // the report.
    ASSERT_EQ(aux->SetInputSource(11002), S_OK);
    EXPECT_TRUE(waitUntil([&] { return entry(menu, "Direct 2")->isChecked(); }));
    // Counted over every item, so that a mark left behind on an earlier source fails the test.
    int checked = 0;
    for (AuxMenu::AuxMenuItem* item : menu.items())
        checked += item->action->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
}

TEST(AuxMenu, CounterOverlayTogglesTheClockAndFollowsItsReports)
{
    tx::Switcher s(auxSwitcher(1, kClockModel, false));
    ASSERT_TRUE(s.ok());
    auto outs = outputs(s.root());
    ASSERT_EQ(outs.size(), 1u);
    AuxMenu menu(s.root(), outs[0].get(), 0, nullptr);
    ASSERT_NE(menu.overlayItem(), nullptr);
    QAction* overlay = menu.overlayItem()->action;
    ASSERT_FALSE(overlay->isChecked());

    overlay->trigger();
    ASSERT_TRUE(s.waitForCount("DCPC", 1));
    const sim::Bytes on = s.commands("DCPC").back();
    // Only the lowest bit of the mask at byte 8 is tested, so other bits may be set too; byte 11
    // must hold 1 for on.
    EXPECT_TRUE(sim::Get16(on, 8) & 1);
    EXPECT_EQ(int(sim::Get8(on, 11)), 1);
    EXPECT_TRUE(waitUntil([&] { return overlay->isChecked(); }));

    // Switched off elsewhere: the mark follows.
    COMPtr<IVynSwitcherDisplayClock> clock;
    ASSERT_TRUE(clock.queryFrom(outs[0].get(), IID_IVynSwitcherDisplayClock));
    ASSERT_EQ(clock->SetEnabled(false), S_OK);
    EXPECT_TRUE(waitUntil([&] { return !overlay->isChecked(); }));
}

struct TitleCase {
    const char* longName;
    const char* shortName;
    bool configurable;
    int index;
    const char* title;
};

// The numbered fallback counts from one: index 2 with both names empty gives "Out3" on a
// configurable model.
const TitleCase kTitles[] = {
    {"Stage left", "STG", false, 0, "Stage left"},
    {"", "STG", false, 0, "STG"},
    {"", "", false, 0, "Aux1"},
    {"", "", true, 2, "Out3"},
    {"R&D feed", "RD", false, 0, "R&&D feed"},
};

TEST(AuxMenu, TitlesFallBackFromLongToShortNameToPrefixAndNumber)
{
    for (const TitleCase& c : kTitles) {
        // Outputs before the tested one are filled with "x"; index 2 makes three outputs, of which
        // only the last carries the case's names.
        std::vector<std::pair<std::string, std::string>> names(size_t(c.index + 1), {"x", "x"});
        names[size_t(c.index)] = {c.longName, c.shortName};
        tx::Switcher s(auxSwitcher(c.index + 1, 0, c.configurable, names));
        ASSERT_TRUE(s.ok());
        auto outs = outputs(s.root());
        ASSERT_EQ(int(outs.size()), c.index + 1);
        AuxMenu menu(s.root(), outs[size_t(c.index)].get(), c.index, nullptr);
        EXPECT_EQ(menu.title(), QString::fromUtf8(c.title)) << c.title;
        // The prefix depends on the configurable flag alone, even where a name supplies the title.
        EXPECT_EQ(menu.titlePrefix(), c.configurable ? "Out" : "Aux");
    }
}

// Under the program's style sheet an aux menu has the dark look of every other menu bar menu.
TEST(AuxMenu, DrawsInTheDarkMenuStyleOfTheOtherMenus)
{
    tx::Switcher s(auxSwitcher(1, 1, false));
    ASSERT_TRUE(s.ok());
    const auto outs = outputs(s.root());
    ASSERT_EQ(outs.size(), 1u);
    QFile sheet(QStringLiteral(":/StyleSheet"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    {
        AuxMenu aux(s.root(), outs[0].get(), 0, nullptr);
        // "Direct 2" is the last source, so the size taken below covers the whole list.
        ASSERT_TRUE(waitUntil([&] { return entry(aux, "Direct 2") != nullptr; }));
        // Polishing applies the style sheet to a menu that is never shown; the size hint and the
        // grab then use the styled look.
        aux.ensurePolished();
        aux.resize(aux.sizeHint());
        const QImage image = aux.grab().toImage();
        // The frame, and the ground beside the texts.
        EXPECT_EQ(QColor(image.pixel(0, 0)).name(), QStringLiteral("#0c0c0c"));
        EXPECT_EQ(QColor(image.pixel(image.width() - 3, image.height() / 2)).name(), QStringLiteral("#1f1f1f"));
    }
    // The sheet belongs to the whole application, so it is removed for later tests, after the
    // inner scope has destroyed the menu.
    qApp->setStyleSheet(QString());
}

} // namespace
