// The Labels tab against the simulated switcher: sorting into sub-tabs, pages and pagers, the name
// limits, edits held until Save, Cancel and Reset, and the Reset enablement the dialog shows.
#include "CatalogueAtoms.h"
#include "SettingsDialog.h"
#include "SettingsInputWidget.h"
#include "SettingsPageInputLabels.h"
#include "SettingsTestSupport.h"
#include "SimSession.h"
#include "StyledWidgets.h"
#include "SwitcherComboBox.h"
#include "SwitcherPager.h"
#include "Tabs.h"
#include "VynSwitcherVideoAPI.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace {

using settingstest::PopupAnswer;
using settingstest::popupName;
using testsupport::settle;
using testsupport::waitUntil;

sim::SimInput input(uint16_t id, const std::string& longName, const std::string& shortName, uint8_t portType,
                    uint16_t availability = 0x3, uint16_t portTypes = 0x1, bool namesDefault = true)
{
    sim::SimInput in;
    in.id = id;
    in.longName = longName;
    in.shortName = shortName;
    in.portType = portType;
    in.availability = availability;
    in.externalPortTypes = portTypes;
    in.externalPortType = 0x1;
    in.namesDefault = namesDefault;
    return in;
}

sim::Topology withInputs(int externals)
{
    sim::Topology t = sim::Topology::T0(0);
    for (int i = 0; i < externals; ++i)
        t.inputs.push_back(input(uint16_t(i + 1), "Camera " + std::to_string(i + 1), "C" + std::to_string(i + 1),
                                 sim::kPortExternal));
    return t;
}

// Every sorted port type once; the multiview available only to multiviews (mask 8) is on no tab.
sim::Topology mixed()
{
    sim::Topology t = sim::Topology::T0(0);
    t.inputs = {
        input(1, "Camera 1", "CAM1", sim::kPortExternal, 0x3, 0x3),
        input(2, "Direct", "DIR", 7),
        input(0, "Black", "BLK", sim::kPortBlack),
        input(1000, "Bars", "BARS", sim::kPortColourBars, 0x3, 0x1, false),
        input(2001, "Colour 1", "COL1", sim::kPortColourGenerator),
        input(3010, "Media Player 1", "MP1", sim::kPortMediaPlayerFill),
        input(3011, "Media Player 1 Key", "MP1K", sim::kPortMediaPlayerKey),
        input(10010, "Program", "PGM", sim::kPortBlockOutput),
        input(8001, "Aux 1", "AUX1", sim::kPortAuxOutput, 0),
        input(7001, "Cut 1", "CUT1", 130),
        input(9001, "Multi View 1", "MV1", 131, 0x200),
        input(9002, "Multi View 2", "MV2", 131, 0x203),
    };
    t.auxOutputs = 1;
    return t;
}

// The rows' long names, sorted (the rows keep the library's order).
QStringList longNames(const QList<SettingsInputWidget*>& rows)
{
    QStringList out;
    for (SettingsInputWidget* row : rows)
        out << row->longNameEdit()->text();
    out.sort();
    return out;
}

SettingsInputWidget* rowNamed(const QList<SettingsInputWidget*>& rows, const QString& name)
{
    for (SettingsInputWidget* row : rows)
        if (row->longNameEdit()->text() == name)
            return row;
    return nullptr;
}

// Where a row sits in its page's grid: (row, column).
std::pair<int, int> cell(SettingsInputWidget* row)
{
    auto* grid = qobject_cast<QGridLayout*>(row->parentWidget()->layout());
    int r = -1, c = -1, rs = 0, cs = 0;
    if (grid)
        grid->getItemPosition(grid->indexOf(row), &r, &c, &rs, &cs);
    return {r, c};
}

std::vector<sim::DecodedAtom> labelCommands(sim::SimSwitcher& s)
{
    std::vector<sim::DecodedAtom> out;
    for (const sim::RecordedAtom& a : s.atoms(VynFourCC("CInL"))) {
        sim::DecodedAtom d;
        if (sim::DecodeCatalogueAtom(a.bytes, d))
            out.push_back(d);
    }
    return out;
}

// The dialog's Labels page, the dialog bound to the switcher.
SettingsPageInputLabels* labelsOf(SettingsDialog& d, IVynSwitcher* switcher)
{
    d.setSwitcher(switcher);
    return qobject_cast<SettingsPageInputLabels*>(d.stack()->widget(d.labelsTab()));
}

TEST(LabelsPage, SourcesAreSortedIntoTheirSubTabs)
{
    testsupport::SimSession s(mixed());
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsPageInputLabels page(nullptr);
    page.setSwitcher(s.root());
    EXPECT_EQ(longNames(page.rows(SettingsPageInputLabels::InputTab)), QStringList({"Camera 1", "Direct"}));
    // Sorted: Aux 1, Bars, Black, Colour 1, Cut 1, Multi View 2, Program.
    EXPECT_EQ(longNames(page.rows(SettingsPageInputLabels::OutputTab)),
              QStringList({"Aux 1", "Bars", "Black", "Colour 1", "Cut 1", "Multi View 2", "Program"}));
    EXPECT_EQ(longNames(page.rows(SettingsPageInputLabels::MediaTab)),
              QStringList({"Media Player 1", "Media Player 1 Key"}));
    // The connector is offered on the Input sub-tab only, and chosen only where several exist.
    SettingsInputWidget* camera = page.rows(SettingsPageInputLabels::InputTab)[0];
    EXPECT_FALSE(camera->getInputTypeCombo()->isHidden());
    ASSERT_EQ(camera->getInputTypeCombo()->count(), 2);
    EXPECT_EQ(camera->getInputTypeCombo()->itemText(1), "HDMI");
    EXPECT_TRUE(camera->getInputTypeCombo()->isEnabled());
    EXPECT_FALSE(page.rows(SettingsPageInputLabels::InputTab)[1]->getInputTypeCombo()->isEnabled());
    EXPECT_TRUE(page.rows(SettingsPageInputLabels::OutputTab)[0]->getInputTypeCombo()->isHidden());
    // A direct input keeps its long name; a source used nowhere keeps its short name.
    EXPECT_FALSE(page.rows(SettingsPageInputLabels::InputTab)[1]->longNameEdit()->isEnabled());
    EXPECT_TRUE(page.rows(SettingsPageInputLabels::InputTab)[1]->shortNameEdit()->isEnabled());
    SettingsInputWidget* aux = rowNamed(page.rows(SettingsPageInputLabels::OutputTab), "Aux 1");
    ASSERT_TRUE(aux);
    EXPECT_FALSE(aux->shortNameEdit()->isEnabled());
    EXPECT_TRUE(aux->longNameEdit()->isEnabled());
    EXPECT_EQ(page.rows(SettingsPageInputLabels::OutputTab)[6]->numberLabel()->text(), "7");

    page.setSwitcher(nullptr);
    for (int tab = 0; tab < SettingsPageInputLabels::TabCount; ++tab) {
        EXPECT_TRUE(page.rows(tab).isEmpty());
        EXPECT_EQ(page.rowPages(tab)->count(), 0);
    }
    EXPECT_TRUE(page.hasDefaultLabelsOnCurrentTab());
}

TEST(LabelsPage, PagesOfTwentyFourRowsWithAPagerPastThat)
{
    struct Case {
        int inputs;
        int pages;
        bool pager;
    };
    for (const Case& c : {Case{5, 1, false}, Case{24, 1, false}, Case{25, 2, true}}) {
        testsupport::SimSession s(withInputs(c.inputs));
        ASSERT_TRUE(s.ok()) << s.error();
        SettingsPageInputLabels page(nullptr);
        page.setSwitcher(s.root());
        const auto& rows = page.rows(SettingsPageInputLabels::InputTab);
        ASSERT_EQ(rows.size(), c.inputs);
        EXPECT_EQ(page.rowPages(SettingsPageInputLabels::InputTab)->count(), c.pages) << c.inputs;
        EXPECT_EQ(page.pager(SettingsPageInputLabels::InputTab)->isVisibleTo(&page), c.pager) << c.inputs;
        EXPECT_EQ(page.pager(SettingsPageInputLabels::InputTab)->count(), c.pages) << c.inputs;
        EXPECT_EQ(page.rowPages(SettingsPageInputLabels::OutputTab)->count(), 0);
        if (c.inputs == 5) {
            const std::pair<int, int> expected[] = {{1, 0}, {2, 0}, {3, 0}, {1, 2}, {2, 2}};
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(cell(rows[i]), expected[i]) << i;
        }
        if (c.inputs == 24) {
            EXPECT_EQ(cell(rows[11]), std::make_pair(12, 0));
            EXPECT_EQ(cell(rows[12]), std::make_pair(1, 2));
        }
        if (c.inputs == 25) {
            // The second page goes on where the first stopped; the pager and the pages follow each other.
            EXPECT_EQ(rows[24]->parentWidget(), page.rowPages(SettingsPageInputLabels::InputTab)->widget(1));
            EXPECT_EQ(rows[24]->numberLabel()->text(), "25");
            EXPECT_EQ(cell(rows[24]), std::make_pair(1, 0));
            page.pager(SettingsPageInputLabels::InputTab)->setCurrent(1);
            EXPECT_EQ(page.rowPages(SettingsPageInputLabels::InputTab)->currentIndex(), 1);
            page.rowPages(SettingsPageInputLabels::InputTab)->setCurrentIndex(0);
            EXPECT_EQ(page.pager(SettingsPageInputLabels::InputTab)->current(), 0);
        }
    }
}

// The header label with this text above the column of `row`, or null.
QLabel* headerOver(SettingsInputWidget* row, const QString& text)
{
    QLabel* best = nullptr;
    for (QLabel* label : row->parentWidget()->findChildren<QLabel*>())
        if (label->text() == text && label->window() == row->window() &&
            label->parentWidget()->geometry().right() >= row->x() && label->parentWidget()->x() <= row->geometry().right())
            best = label;
    return best;
}

TEST(LabelsPage, HeadersLineUpWithTheRowsOnEverySubTab)
{
    testsupport::SimSession s(mixed());
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsPageInputLabels page(nullptr);
    page.resize(659, 600);
    page.setSwitcher(s.root());
    page.show();
    for (int tab : {int(SettingsPageInputLabels::InputTab), int(SettingsPageInputLabels::OutputTab),
                    int(SettingsPageInputLabels::MediaTab)}) {
        page.setCurrentTab(tab);
        SettingsInputWidget* row = page.rows(tab).first();
        QLabel* name = headerOver(row, QStringLiteral("Name"));
        QLabel* label = headerOver(row, QStringLiteral("Label"));
        ASSERT_TRUE(name && label) << tab;
        auto x = [&](QWidget* w) { return w->mapTo(&page, QPoint(0, 0)).x(); };
        ASSERT_TRUE(waitUntil([&] { return x(name) == x(row->longNameEdit()); }))
            << tab << ": " << x(name) << " vs " << x(row->longNameEdit());
        EXPECT_EQ(x(label), x(row->shortNameEdit())) << tab;
        if (tab == SettingsPageInputLabels::InputTab) {
            QLabel* input = headerOver(row, QStringLiteral("Input"));
            ASSERT_TRUE(input);
            EXPECT_EQ(x(input), x(row->getInputTypeCombo()));
        }
    }
}

TEST(LabelsPage, NameLimits)
{
    testsupport::SimSession s(withInputs(1));
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsPageInputLabels page(nullptr);
    page.setSwitcher(s.root());
    SettingsInputWidget* row = page.rows(SettingsPageInputLabels::InputTab)[0];
    StyledLineEdit* longName = row->longNameEdit();
    StyledLineEdit* shortName = row->shortNameEdit();

    struct Case {
        const char* name;
        StyledLineEdit* edit;
        QString start;
        QString typed;
        QString expected;
    };
    const QString e10 = QString(10, QChar(0xE9));
    const Case cases[] = {
        {"ten two-byte characters fit", longName, QString(), e10, e10},
        {"an eleventh is refused", longName, e10, QString(QChar(0xE9)), e10},
        {"a three-byte character past 20 bytes is not inserted in part", longName, QString(19, 'a'),
         QString(QChar(0x20AC)), QString(19, 'a')},
        {"a control character is refused", longName, QStringLiteral("Cam"), QStringLiteral("\nX"),
         QStringLiteral("Cam")},
        {"a broken character is refused", longName, QStringLiteral("Cam"), QString(QChar(0xD800)),
         QStringLiteral("Cam")},
        {"a non-ASCII short name is refused", shortName, QStringLiteral("AB"), QString(QChar(0xE9)),
         QStringLiteral("AB")},
        {"a fifth character is refused", shortName, QStringLiteral("ABCD"), QStringLiteral("E"),
         QStringLiteral("ABCD")},
        {"control characters and DEL are refused", shortName, QStringLiteral("AB"), QStringLiteral("\t"),
         QStringLiteral("AB")},
        {"DEL is refused", shortName, QStringLiteral("AB"), QString(QChar(0x7F)), QStringLiteral("AB")},
        {"printable ASCII is taken", shortName, QStringLiteral("AB"), QStringLiteral("~ "), QStringLiteral("AB~ ")},
    };
    for (const Case& c : cases) {
        c.edit->setText(c.start);
        c.edit->end(false);
        c.edit->insert(c.typed); // as a paste or typing at the end
        EXPECT_EQ(c.edit->text(), c.expected) << c.name;
    }
    // A name cut to fit names what did not fit.
    longName->setText(QString());
    QGuiApplication::clipboard()->setText(QString(20, 'a') + "bcdef");
    longName->setFocus();
    QTest::keyClick(longName, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(longName->text(), QString(20, 'a'));
    EXPECT_TRUE(row->problems().contains(QString::fromUtf8("\u201C"
                                                           "bcdef"
                                                           "\u201D left out: a name holds at most 20 bytes of text")))
        << row->problems().join('|').toStdString();
    // Markup in a name stays literal text.
    EXPECT_EQ(row->numberLabel()->textFormat(), Qt::PlainText);
    longName->setText(QStringLiteral("<b>x</b>"));
    EXPECT_EQ(longName->text(), QStringLiteral("<b>x</b>"));
}

TEST(LabelsPage, SaveSendsOnlyTheChangedRowsAndFields)
{
    testsupport::SimSession s(mixed());
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsPageInputLabels page(nullptr);
    page.setSwitcher(s.root());
    const auto& inputs = page.rows(SettingsPageInputLabels::InputTab);
    const auto& outputs = page.rows(SettingsPageInputLabels::OutputTab);
    inputs[0]->longNameEdit()->setText(QStringLiteral("Stage"));
    inputs[0]->getInputTypeCombo()->setCurrentIndex(1);
    emit inputs[0]->getInputTypeCombo()->activated(1);
    SettingsInputWidget* black = rowNamed(outputs, "Black");
    ASSERT_TRUE(black);
    black->shortNameEdit()->setText(QStringLiteral("NONE"));
    EXPECT_TRUE(inputs[0]->hasLocalChanges());
    EXPECT_TRUE(black->hasLocalChanges());
    EXPECT_FALSE(rowNamed(outputs, "Bars")->hasLocalChanges());
    settle(50);
    EXPECT_TRUE(labelCommands(s.sim()).empty()) << "an edit went out before Save";

    page.applyChanges();
    ASSERT_TRUE(waitUntil([&] { return labelCommands(s.sim()).size() == 4; }));
    settle();
    const auto sent = labelCommands(s.sim());
    ASSERT_EQ(sent.size(), 4u);
    // Camera 1: connector, long name, short name; Black: the short name only.
    EXPECT_EQ(sent[0].get("mask"), 4u);
    EXPECT_EQ(sent[0].get("port_type_in_use"), 2u);
    EXPECT_EQ(sent[1].get("mask"), 1u);
    EXPECT_EQ(sent[1].texts.at("label"), "Stage");
    EXPECT_EQ(sent[2].get("mask"), 2u);
    EXPECT_EQ(sent[2].texts.at("short_label"), "CAM1");
    EXPECT_EQ(sent[3].get("id"), 0u);
    EXPECT_EQ(sent[3].get("mask"), 2u);
    EXPECT_EQ(sent[3].texts.at("short_label"), "NONE");
    ASSERT_TRUE(waitUntil([&] { return inputs[0]->longNameEdit()->text() == "Stage"; }));
    ASSERT_TRUE(waitUntil([&] { return !inputs[0]->hasLocalChanges() && !black->hasLocalChanges(); }));
}

TEST(LabelsPage, AReportKeepsEditsOfTheOtherFields)
{
    testsupport::SimSession s(withInputs(2));
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsPageInputLabels page(nullptr);
    page.setSwitcher(s.root());
    SettingsInputWidget* row = page.rows(SettingsPageInputLabels::InputTab)[0];
    row->longNameEdit()->setText(QStringLiteral("Stage"));
    ASSERT_TRUE(row->hasLocalChanges());
    s.sim().SendAtom(sim::BuildCatalogueAtom(
        "InPr", {{"id", 1}, {"names_default", 0}, {"port_types", 1}, {"port_type_in_use", 1}, {"availability", 3}},
        {{"label", "Camera 1"}, {"short_label", "ZZZZ"}}));
    ASSERT_TRUE(waitUntil([&] { return row->shortNameEdit()->text() == "ZZZZ"; }));
    EXPECT_EQ(row->longNameEdit()->text(), "Stage");
    EXPECT_TRUE(row->hasLocalChanges()) << "Save would drop the long name still shown";
    page.applyChanges();
    ASSERT_TRUE(waitUntil([&] {
        const auto sent = labelCommands(s.sim());
        return !sent.empty() && sent.front().texts.at("label") == "Stage";
    }));
}

// Save, then another edit and Save while the switcher's report of the first is in the library but
// not yet in the row: the second Save sends the new label only, never the name the field shows
// until that report arrives.
TEST(LabelsPage, ASecondSaveBeforeTheReportSendsNoStaleName)
{
    testsupport::SimSession s(withInputs(2));
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsPageInputLabels page(nullptr);
    page.setSwitcher(s.root());
    SettingsInputWidget* row = page.rows(SettingsPageInputLabels::InputTab)[1];
    row->longNameEdit()->setText("Host");
    page.applyChanges();
    // The library has the new name; the row has not had its report (no events are handled here).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (row->getInputLongName() != "Host" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(row->getInputLongName(), "Host");
    // The field shows what the library held as Save returned: the old name, or the new one where
    // the switcher's answer came first; either way the row's own report is still queued.
    EXPECT_TRUE(row->longNameEdit()->text() == "Camera 2" || row->longNameEdit()->text() == "Host")
        << row->longNameEdit()->text().toStdString();
    row->shortNameEdit()->setText("HST");
    page.applyChanges();
    ASSERT_TRUE(s.commandsArrived());
    QStringList names;
    for (const sim::DecodedAtom& a : labelCommands(s.sim()))
        if (a.get("mask") == 1u)
            names << QString::fromStdString(a.texts.at("label"));
    EXPECT_EQ(names.join('|').toStdString(), "Host");
    // Once the reports are in, the row holds no change.
    EXPECT_TRUE(waitUntil([&] { return !row->hasLocalChanges(); }));
    EXPECT_EQ(row->longNameEdit()->text().toStdString(), "Host");
    EXPECT_EQ(row->shortNameEdit()->text().toStdString(), "HST");
    EXPECT_EQ(row->getInputLongName().toStdString(), "Host");
}

TEST(LabelsPage, CancelRestoresAndResetTouchesOnlyTheCurrentSubTab)
{
    testsupport::SimSession s(mixed());
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsPageInputLabels page(nullptr);
    QSignalSpy reset(&page, &TabbedDialogPage::enableResetButton);
    page.setSwitcher(s.root());
    const auto& inputs = page.rows(SettingsPageInputLabels::InputTab);
    const auto& outputs = page.rows(SettingsPageInputLabels::OutputTab);

    // Cancel restores every row, on every sub-tab.
    inputs[0]->longNameEdit()->setText(QStringLiteral("Stage"));
    SettingsInputWidget* colour = rowNamed(outputs, "Colour 1");
    ASSERT_TRUE(colour);
    colour->shortNameEdit()->setText(QStringLiteral("X"));
    page.cancelChanges();
    EXPECT_EQ(inputs[0]->longNameEdit()->text(), "Camera 1");
    EXPECT_EQ(colour->shortNameEdit()->text(), "COL1");
    EXPECT_FALSE(inputs[0]->hasLocalChanges());

    // Only the bars' names are not the defaults: Reset is offered on the Output sub-tab alone.
    EXPECT_TRUE(page.hasDefaultLabelsOnCurrentTab());
    page.setCurrentTab(SettingsPageInputLabels::OutputTab);
    EXPECT_FALSE(page.hasDefaultLabelsOnCurrentTab());
    ASSERT_FALSE(reset.isEmpty());
    EXPECT_TRUE(reset.last().first().toBool());

    {
        PopupAnswer refuse(false);
        page.resetChanges();
        EXPECT_EQ(refuse.name(), popupName(PopupDialog::ResetSourceNames));
    }
    settle(50);
    EXPECT_TRUE(s.sim().atoms(VynFourCC("RInL")).empty());

    SettingsInputWidget* black = rowNamed(outputs, "Black");
    ASSERT_TRUE(black);
    black->longNameEdit()->setText(QStringLiteral("Dark"));
    PopupAnswer accept(true);
    page.resetChanges();
    ASSERT_TRUE(waitUntil([&] { return s.sim().atoms(VynFourCC("RInL")).size() == size_t(outputs.size()); }));
    EXPECT_EQ(black->longNameEdit()->text(), "Black") << "a local edit is dropped before the reset";
    ASSERT_TRUE(waitUntil([&] { return page.hasDefaultLabelsOnCurrentTab(); }));
    EXPECT_FALSE(reset.last().first().toBool());
    settle(50);
    for (const sim::RecordedAtom& a : s.sim().atoms(VynFourCC("RInL"))) {
        const uint16_t id = uint16_t(a.bytes[8] << 8 | a.bytes[9]);
        EXPECT_NE(id, 1) << "an input of another sub-tab was reset";
        EXPECT_NE(id, 3010) << "a media source was reset";
    }
}

TEST(LabelsPage, TheDialogsActionsReachTheLabelsFromEveryTab)
{
    testsupport::SimSession s(mixed());
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsDialog d(nullptr);
    SettingsPageInputLabels* page = labelsOf(d, s.root());
    ASSERT_TRUE(page);
    SettingsInputWidget* row = page->rows(SettingsPageInputLabels::InputTab)[0];

    // Done on General throws the label edits away.
    d.show();
    row->longNameEdit()->setText(QStringLiteral("Stage"));
    d.button(SettingsDialog::DoneButton)->click();
    EXPECT_EQ(row->longNameEdit()->text(), "Camera 1");

    // On Labels Reset follows the sub-tab's default names; Save sends the edits.
    d.show();
    d.activateTab(d.labelsTab());
    EXPECT_FALSE(d.button(SettingsDialog::ResetButton)->isEnabled());
    page->setCurrentTab(SettingsPageInputLabels::OutputTab);
    EXPECT_TRUE(d.button(SettingsDialog::ResetButton)->isEnabled());
    page->setCurrentTab(SettingsPageInputLabels::InputTab);
    row->longNameEdit()->setText(QStringLiteral("Stage"));
    d.button(SettingsDialog::SaveButton)->click();
    EXPECT_FALSE(d.isVisible());
    // The connector goes first (the row holds two), then the long name.
    ASSERT_TRUE(waitUntil([&] { return labelCommands(s.sim()).size() >= 2; }));
    EXPECT_EQ(labelCommands(s.sim())[0].get("mask"), 4u);
    EXPECT_EQ(labelCommands(s.sim())[1].texts.at("label"), "Stage");
}

// Types text key by key as a keyboard would, also characters outside ASCII.
void typeText(QWidget* w, const QString& text)
{
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// Characters a label cannot hold, typed among ones it can, are named after the typing goes on:
// "ÜBÉR" leaves "BR" in the field and the reason on the page until Save or Cancel.
TEST(LabelsPage, ARefusedCharacterStaysNamedWhileTheTypingGoesOn)
{
    testsupport::SimSession s(withInputs(1));
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsPageInputLabels page(nullptr);
    page.setSwitcher(s.root());
    SettingsInputWidget* row = page.rows(SettingsPageInputLabels::InputTab)[0];
    row->shortNameEdit()->clear();
    // Key by key, each handled before the next, as the operator types.
    for (QChar ch : QString::fromUtf8("\xc3\x9c" "B" "\xc3\x89" "R")) {
        typeText(row->shortNameEdit(), QString(ch));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(row->shortNameEdit()->text(), "BR");
    EXPECT_EQ(row->problems(),
              QStringList{QString::fromUtf8("\u201C\u00DC\u201D, \u201C\u00C9\u201D left out: a label "
                                            "holds up to 4 letters, digits, spaces or ASCII punctuation marks")})
        << row->problems().join('|').toStdString();
}

// What the page says: the text of its shown labels, one line each.
QStringList pageSays(QWidget* page)
{
    QStringList lines;
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty())
            lines << l->text().split('\n');
    return lines;
}

const QString kLabelRule = "a label holds up to 4 letters, digits, spaces or ASCII punctuation marks";
const QString kNameBytes = "a name holds at most 20 bytes of text";
const QString kNameControls = "a name cannot hold control characters";

QString q(const char* utf8)
{
    return QString::fromUtf8("\u201C") + QString::fromUtf8(utf8) + QString::fromUtf8("\u201D");
}

// What a row's fields say they refused or cut, without the row's own refusals.
QStringList notes(const SettingsInputWidget* row)
{
    QStringList out = row->problems();
    for (const QString& refusal : row->refusals())
        out.removeAll(refusal);
    return out;
}

// A field's note names what it refused or cut. It stays while the typing goes on after the refused
// characters, typing over the selection they met included, and goes once the operator mends the
// field: deletes, or puts text in elsewhere.
TEST(LabelsPage, ARefusedCharacterIsNoLongerNamedOnceTheFieldIsCorrected)
{
    testsupport::SimSession s(withInputs(4));
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsPageInputLabels page(nullptr);
    page.setSwitcher(s.root());
    page.show();
    SettingsInputWidget* row = page.rows(SettingsPageInputLabels::InputTab)[3];
    const QString japan = QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac");
    auto end = [](QLineEdit* e) {
        e->setFocus();
        e->end(false);
    };
    auto backspace = [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Backspace); };
    // Both characters in one key event, as an input method commits them: one refusal, one note.
    auto typeJapan = [&](QLineEdit* e) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, japan);
        QApplication::sendEvent(e, &press);
    };
    auto overAll = [&](QLineEdit* e) {
        e->setFocus();
        e->selectAll();
        typeJapan(e);
    };
    struct Case {
        const char* name;
        bool longName;
        std::function<void(QLineEdit*)> refuse, edit;
        QString note, text, after; // after: the note once edited, empty when gone
    };
    const QString japanNote = q("\xe6\x97\xa5\xe6\x9c\xac") + " left out: " + kLabelRule;
    const Case cases[] = {
        {"a label typed over, typed on", false, overAll, [](QLineEdit* e) { QTest::keyClicks(e, "J4"); }, japanNote,
         "J4", japanNote},
        {"a label typed over, then mended where it was refused", false, overAll,
         [](QLineEdit* e) {
             QTest::keyClicks(e, "J4");
             QTest::keyClick(e, Qt::Key_Home);
             QTest::keyClicks(e, "N");
         },
         japanNote, "NJ4", QString()},
        {"a label typed over, then deleted", false, overAll,
         [&](QLineEdit* e) {
             QTest::keyClicks(e, "J");
             backspace(e);
         },
         japanNote, "", QString()},
        {"a label's last character deleted", false, [&](QLineEdit* e) { end(e), typeJapan(e); }, backspace, japanNote,
         "C", QString()},
        {"a label typed on after the refused characters", false,
         [&](QLineEdit* e) {
             end(e);
             backspace(e);
             backspace(e);
             typeJapan(e);
         },
         [](QLineEdit* e) { QTest::keyClicks(e, "J4"); }, japanNote, "J4", japanNote},
        {"a name cut and typed on", true, [&](QLineEdit* e) { end(e), QTest::keyClicks(e, " on the left side"); },
         [](QLineEdit* e) { QTest::keyClicks(e, "!"); }, q(" side") + " left out: " + kNameBytes,
         "Camera 4 on the left", q(" side!") + " left out: " + kNameBytes},
        {"a name cut and shortened", true, [&](QLineEdit* e) { end(e), QTest::keyClicks(e, " on the left side"); },
         backspace, q(" side") + " left out: " + kNameBytes, "Camera 4 on the lef", QString()},
    };
    for (const Case& c : cases) {
        page.cancelChanges();
        ASSERT_EQ(row->shortNameEdit()->text(), "C4");
        QLineEdit* field = c.longName ? static_cast<QLineEdit*>(row->longNameEdit()) : row->shortNameEdit();
        c.refuse(field);
        EXPECT_EQ(notes(row), QStringList{c.note}) << c.name;
        EXPECT_TRUE(pageSays(&page).contains("Input 4: " + c.note + "."))
            << c.name << ": " << pageSays(&page).join('|').toStdString();
        c.edit(field);
        EXPECT_EQ(field->text(), c.text) << c.name;
        EXPECT_EQ(notes(row), c.after.isEmpty() ? QStringList() : QStringList{c.after}) << c.name;
        EXPECT_EQ(pageSays(&page).contains("Input 4: " + c.note + "."), c.after == c.note) << c.name;
    }
}

// Every way a character reaches a name field: what the field refuses or cuts is named with the
// reason, whether it was typed over a selection, pasted by either paste key, or dropped, and the note goes once the
// field is mended. A paste or drop refused whole leaves the field as it was and says the text was dropped; the field's
// next edit answers it.
TEST(LabelsPage, EveryRefusedOrCutCharacterIsNamedHoweverItCame)
{
    sim::Topology t = withInputs(1);
    t.inputs[0].shortName = "CAM1";
    testsupport::SimSession s(t);
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsPageInputLabels page(nullptr);
    page.setSwitcher(s.root());
    page.show();
    SettingsInputWidget* row = page.rows(SettingsPageInputLabels::InputTab)[0];
    auto selectAll = [](QLineEdit* e) {
        e->setFocus();
        e->selectAll();
    };
    auto pasteKeys = [](const QString& text) {
        return [text](QLineEdit* e) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        };
    };
    auto drop = [](const QString& text) {
        return [text](QLineEdit* e) {
            QMimeData data;
            data.setText(text);
            QDropEvent event(QPointF(e->width() - 2, e->height() / 2), Qt::CopyAction, &data, Qt::LeftButton,
                             Qt::NoModifier);
            // Straight to the field: without a drag under way the application lets no drop through.
            e->event(&event);
        };
    };
    struct Case {
        const char* name;
        bool longName;
        std::function<void(QLineEdit*)> prepare, put, mend;
        QString shows, note, mended;
    };
    const Case cases[] = {
        {"a label typed over its selection", false, selectAll,
         [](QLineEdit* e) {
             QTest::keyClicks(e, QString::fromUtf8("\xc3\x9c"
                                                   "B"));
         },
         [](QLineEdit* e) {
             QTest::keyClick(e, Qt::Key_Home);
             QTest::keyClicks(e, "U");
         },
         "B", q("\xc3\x9c") + " left out: " + kLabelRule, "UB"},
        {"a name pasted with control characters, then a name typed", true, selectAll,
         pasteKeys(QString::fromUtf8("Cam\tera\n2\x07")), [](QLineEdit* e) { QTest::keyClicks(e, "Stage"); },
         "Camera 1", "the paste " + q("Cam[tab]era[line break]2[U+0007]") + " was dropped: " + kNameControls, "Stage"},
        {"a label pasted with Shift+Insert", false, [](QLineEdit* e) { e->end(false); },
         [](QLineEdit* e) {
             QGuiApplication::clipboard()->setText(QString::fromUtf8("\xc3\x84"
                                                                     "B"));
             QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
         },
         [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Backspace); }, "CAM1",
         "the paste " +
             q("\xc3\x84"
               "B") +
             " was dropped: " + kLabelRule,
         "CAM"},
        {"a label pasted too long", false, [](QLineEdit* e) { e->clear(); }, pasteKeys("ABCDEF"),
         [&](QLineEdit* e) {
             selectAll(e);
             QTest::keyClicks(e, "X");
         },
         "ABCD", q("EF") + " left out: " + kLabelRule, "X"},
        {"a name dropped with a tab", true, [](QLineEdit* e) { e->end(false); }, drop("a\tb"),
         [](QLineEdit* e) { QTest::keyClicks(e, "!"); }, "Camera 1",
         "the dropped text " + q("a[tab]b") + " was refused: " + kNameControls, "Camera 1!"},
        // Quoted as they are, direction marks would turn the rest of the note around.
        {"a name pasted with a tab and direction marks", true, selectAll,
         pasteKeys(QString::fromUtf8("Tab\there \xe2\x80\xae RTL\xe2\x80\x8f\xe2\x81\xa6")),
         [](QLineEdit* e) { QTest::keyClicks(e, "Stage"); }, "Camera 1",
         "the paste " + q("Tab[tab]here [U+202E] RTL[U+200F][U+2066]") + " was dropped: " + kNameControls, "Stage"},
    };
    for (const Case& c : cases) {
        page.cancelChanges();
        QLineEdit* field = c.longName ? static_cast<QLineEdit*>(row->longNameEdit()) : row->shortNameEdit();
        field->setFocus();
        c.prepare(field);
        c.put(field);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(field->text(), c.shows) << c.name;
        EXPECT_EQ(row->problems(), QStringList{c.note}) << c.name;
        EXPECT_TRUE(pageSays(&page).contains("Input 1: " + c.note + "."))
            << c.name << ": " << pageSays(&page).join('|').toStdString();
        c.mend(field);
        EXPECT_EQ(field->text(), c.mended) << c.name;
        EXPECT_EQ(row->problems(), QStringList()) << c.name;
        EXPECT_FALSE(pageSays(&page).contains("Input 1: " + c.note + ".")) << c.name;
    }
}

// A paste the label refused whole, with nothing else changed: its note goes with Save, with Cancel
// and with the window's close, and the dialog opened again says nothing of it.
TEST(LabelsPage, ANoteGoesWhenItsFieldIsSavedOrTheDialogIsClosed)
{
    sim::Topology t = withInputs(1);
    t.inputs[0].shortName = "CAM1";
    testsupport::SimSession s(t);
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsDialog d(nullptr);
    SettingsPageInputLabels* page = labelsOf(d, s.root());
    ASSERT_TRUE(page);
    SettingsInputWidget* row = page->rows(SettingsPageInputLabels::InputTab)[0];
    const QString note = "Input 1: the paste " + q("\xc3\x9c" "B") + " was dropped: " + kLabelRule + ".";
    const std::pair<const char*, std::function<void()>> closes[] = {
        {"Save", [&] { d.button(SettingsDialog::SaveButton)->click(); }},
        {"Cancel", [&] { d.button(SettingsDialog::DoneButton)->click(); }},
        {"the window's close", [&] { d.close(); }},
    };
    for (const auto& [name, close] : closes) {
        SCOPED_TRACE(name);
        d.show();
        d.activateTab(d.labelsTab());
        QLineEdit* field = row->shortNameEdit();
        field->setFocus();
        field->end(false);
        QGuiApplication::clipboard()->setText(QString::fromUtf8("\xc3\x9c" "B"));
        QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
        ASSERT_EQ(field->text(), "CAM1");
        ASSERT_TRUE(pageSays(page).contains(note)) << pageSays(page).join('|').toStdString();
        close();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(row->problems(), QStringList()) << row->problems().join('|').toStdString();
        d.show();
        d.activateTab(d.labelsTab());
        EXPECT_FALSE(pageSays(page).contains(note)) << pageSays(page).join('|').toStdString();
        EXPECT_EQ(field->text(), "CAM1");
        d.button(SettingsDialog::DoneButton)->click();
    }
    ASSERT_TRUE(s.commandsArrived());
    EXPECT_TRUE(labelCommands(s.sim()).empty()) << "nothing was changed";
}

// The operator clears CAM2's label or its name, or types a label the switcher cannot store: the
// dialog stays open on the Labels tab with the reason for that row and sends nothing for it; the
// edit of another row goes out, and the switcher keeps CAM2's names.
TEST(LabelsPage, NamesTheSwitcherCannotHoldAreRefusedWithTheirReason)
{
    sim::Topology t = withInputs(3);
    t.inputs[1].shortName = "CAM2";
    testsupport::SimSession s(t);
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsDialog d(nullptr);
    SettingsPageInputLabels* page = labelsOf(d, s.root());
    ASSERT_TRUE(page);
    SettingsInputWidget* cam2 = page->rows(SettingsPageInputLabels::InputTab)[1];
    SettingsInputWidget* cam3 = page->rows(SettingsPageInputLabels::InputTab)[2];
    auto clear = [](QLineEdit* e) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
    };
    struct Case {
        const char* name;
        std::function<void()> edit;
        QStringList reasons;
    };
    const QString emptyLabel = "Input 2: the label cannot be empty.";
    const QString emptyName = "Input 2: the name cannot be empty.";
    const Case cases[] = {
        {"an empty label", [&] { clear(cam2->shortNameEdit()); }, {emptyLabel}},
        {"an empty name", [&] { clear(cam2->longNameEdit()); }, {emptyName}},
        {"a name of spaces",
         [&] {
             clear(cam2->longNameEdit());
             QTest::keyClicks(cam2->longNameEdit(), "   ");
         },
         {emptyName}},
        {"a label the switcher cannot store",
         [&] {
             clear(cam2->shortNameEdit());
             typeText(cam2->shortNameEdit(), QString::fromUtf8("\xc3\x84\xc3\x96\xc3\x9c\xc3\xa9"));
         },
         {emptyLabel, "Input 2: " + q("\xc3\x84\xc3\x96\xc3\x9c\xc3\xa9") + " left out: " + kLabelRule + "."}},
    };
    int n = 0;
    for (const Case& c : cases) {
        d.show();
        d.activateTab(d.labelsTab());
        s.sim().ClearRecording();
        c.edit();
        // Said while editing, and again after Save, which leaves the dialog open.
        for (const QString& reason : c.reasons)
            EXPECT_TRUE(waitUntil([&] { return pageSays(page).contains(reason); }))
                << c.name << ": " << pageSays(page).join('|').toStdString();
        const QString other = QStringLiteral("Stage %1").arg(++n);
        cam3->longNameEdit()->setText(other);
        d.button(SettingsDialog::SaveButton)->click();
        EXPECT_TRUE(d.isVisible()) << c.name;
        EXPECT_EQ(d.tabBar()->currentIndex(), d.labelsTab()) << c.name;
        for (const QString& reason : c.reasons)
            EXPECT_TRUE(pageSays(page).contains(reason)) << c.name << ": " << pageSays(page).join('|').toStdString();
        ASSERT_TRUE(waitUntil([&] {
            const auto sent = labelCommands(s.sim());
            return !sent.empty() && sent.back().get("id") == 3u && sent.back().get("mask") == 2u;
        })) << c.name;
        settle(100);
        for (const sim::DecodedAtom& a : labelCommands(s.sim()))
            EXPECT_NE(a.get("id"), 2u) << c.name << ": the refused row was sent";
        ASSERT_TRUE(waitUntil([&] { return cam3->longNameEdit()->text() == other; })) << c.name;
        EXPECT_EQ(cam2->getInputShortName(), "CAM2") << c.name;
        EXPECT_EQ(cam2->getInputLongName(), "Camera 2") << c.name;
        // Cancel shows the switcher's names again, and the reasons go.
        d.button(SettingsDialog::DoneButton)->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(cam2->shortNameEdit()->text(), "CAM2") << c.name;
        EXPECT_EQ(cam2->longNameEdit()->text(), "Camera 2") << c.name;
        d.show();
        d.activateTab(d.labelsTab());
        for (const QString& reason : c.reasons)
            EXPECT_FALSE(pageSays(page).contains(reason)) << c.name;
    }
}

} // namespace
