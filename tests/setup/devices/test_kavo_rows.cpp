// The row functions and builders: placement and heights, the typed wrappers' answers, and the
// firmware-update row with and without an update, on compatible and incompatible hardware.
#include "ConnectedDevice.h"
#include "KavoRows.h"
#include "SetupValidators.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Bare tab that takes rows. Both overrides are empty, so applying or reverting through this class
// has no effect on what the tests read back.
class PlainTab : public KavoSettingsTab {
public:
    using KavoSettingsTab::KavoSettingsTab;
    void revertChanges() override {}
    void applyChanges() override {}
};

// Update information a test can steer through public fields. The defaults describe compatible
// hardware with no update. Tests that need another answer change a field before calling
// AddFirmwareUpdate. The build identifiers are in capitals on purpose for the expectations below,
// which want them in lower case.
class FakeInfo : public FirmwareUpdateInfo {
public:
    bool getFirmwareUpdateAvailable() const override { return available; }
    bool isCompatibleHardware() const override { return compatible; }
    QString getCurrentReleaseVersionString() const override { return currentRelease; }
    QString getAvailableReleaseVersionString() const override { return availableRelease; }
    QString getCurrentBuildIdentifierString() const override { return currentBuild; }
    QString getAvailableBuildIdentifierString() const override { return availableBuild; }
    bool available = false;
    bool compatible = true;
    QString currentRelease = QStringLiteral("2.1");
    QString availableRelease = QStringLiteral("2.2");
    QString currentBuild = QStringLiteral("ABC123");
    QString availableBuild = QStringLiteral("DEF456");
};

} // namespace

// Positions are relative to the row widget that holds the control, not to the tab. That is why the
// same (234, 4) comes back for control after control, however many rows lie above.
TEST(KavoRowsBuild, RowFunctionsPlaceTheirControls)
{
    PlainTab tab(nullptr);
    tab.addSection(QStringLiteral("All"));
    KavoSettingsLabel* label = KavoRows::AddLabel(&tab, QStringLiteral("Model:"), QStringLiteral("<b>Unit</b>"));
    EXPECT_EQ(label->pos(), QPoint(234, 4));
    // Plain text keeps the "<b>" in the value as literal characters. With automatic format
    // detection a name containing markup would be rendered instead of shown.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // A single-control row is the control's 24 pixels plus 4 above and 4 below: 32.
    EXPECT_EQ(label->parentWidget()->height(), 32);
    EXPECT_EQ(tab.currentSection()->rows.size(), 1);

    KavoSettingsLineEdit* plain = KavoRows::AddLineEdit(&tab, QStringLiteral("Name:"), KavoRows::NoValidator);
    EXPECT_EQ(plain->validator(), nullptr);
    EXPECT_EQ(plain->pos(), QPoint(234, 4));
    KavoSettingsLineEdit* ip = KavoRows::AddLineEdit(&tab, QStringLiteral("IP:"), KavoRows::IpAddress);
    // The validator argument picks the concrete class, so the cast checks the type and not merely
    // that some validator is set.
    EXPECT_NE(dynamic_cast<const IpAddressValidator*>(ip->validator()), nullptr);

    KavoSettingsPushButton* button = KavoRows::AddPushButton(&tab, QStringLiteral("Go:"), QStringLiteral("Go"));
    EXPECT_EQ(button->geometry(), QRect(234, 4, 150, 24));
    // The two buttons share the 200 pixels from x 234 to 434: 95 wide, a gap of 10, then 95 again,
    // which puts the second at 234 + 95 + 10 = 339.
    auto pair = KavoRows::AddPushButtonPair(&tab, QStringLiteral("Both:"), QStringLiteral("A"), QStringLiteral("B"));
    EXPECT_EQ(pair.first->geometry(), QRect(234, 4, 95, 24));
    EXPECT_EQ(pair.second->geometry(), QRect(339, 4, 95, 24));
    KavoSettingsCheckBox* box = KavoRows::AddCheckBox(&tab, QStringLiteral("On:"), QStringLiteral("Enabled"));
    // The check box starts two pixels further right than the other controls, so its x is 236 and
    // not 234.
    EXPECT_EQ(box->pos(), QPoint(236, 4));

    KavoSettingsSliderWithEditableValue* slider = KavoRows::AddSliderWithEditableValue(
        &tab, QStringLiteral("Level:"), -20, 6, 1, QStringLiteral("dB"), true, 0);
    EXPECT_EQ(slider->pos(), QPoint(234, 4));
    EXPECT_EQ(slider->decimalPlaces(), 1);
    EXPECT_DOUBLE_EQ(slider->minimum(), -20);
    EXPECT_DOUBLE_EQ(slider->maximum(), 6);
    // The inner slider counts in whole steps of the last decimal place. With one decimal the range
    // -20 to 6 becomes -200 to 60.
    EXPECT_EQ(slider->slider()->minimum(), -200);
    EXPECT_EQ(slider->slider()->maximum(), 60);
    EXPECT_TRUE(slider->isDefaultEnabled());
    EXPECT_EQ(slider->unitLabel()->text(), QStringLiteral("dB"));
    // Seven calls, seven rows: label, two line edits, button, button pair, check box and slider.
    // The pair counts as one row.
    EXPECT_EQ(tab.currentSection()->rows.size(), 7);
}

TEST(KavoRowsBuild, RadioRowsAndTheirWrapper)
{
    PlainTab tab(nullptr);
    tab.addSection(QStringLiteral("Meter"));
    KavoRadioButtonRowBuilder builder;
    // The numbers are the button ids that the group and the wrapper work with. They have gaps, so
    // code that confused an id with a position in the list would fail here.
    builder.add(QStringLiteral("PPM"), 7);
    builder.add(QStringLiteral("VU"), 9);
    builder.add(QStringLiteral("Peak"), 11);
    QButtonGroup* group = KavoRows::AddRadioButtons(&tab, QStringLiteral("Meter:"), builder);
    ASSERT_EQ(group->buttons().size(), 3);
    // The group is a child of the tab, so it is deleted with the tab and the test must not delete
    // it.
    EXPECT_EQ(group->parent(), &tab);
    QWidget* row = group->button(7)->parentWidget();
    // Radio buttons stack 24 pixels apart inside one row: 4 + 3 * 24 + 4 = 80, with tops at 4, 28
    // and 52.
    EXPECT_EQ(row->height(), 80);
    EXPECT_EQ(group->button(7)->pos(), QPoint(234, 4));
    EXPECT_EQ(group->button(9)->pos(), QPoint(234, 28));
    EXPECT_EQ(group->button(11)->pos(), QPoint(234, 52));
    EXPECT_EQ(group->button(11)->height(), 24);

    KavoButtonRowTBase wrapper(group);
    int id = 5;
    // Nothing is checked after building. get() then answers false and still overwrites its
    // argument, here 5, with -1, so a caller can't go on with a stale id.
    EXPECT_FALSE(wrapper.get(id));
    EXPECT_EQ(id, -1);
    wrapper.set(9);
    EXPECT_TRUE(wrapper.get(id));
    EXPECT_EQ(id, 9);
    // An unknown id leaves the checked button as it was, so 9 is still read back.
    wrapper.set(4); // no such button
    EXPECT_TRUE(wrapper.get(id));
    EXPECT_EQ(id, 9);
    wrapper.setEnabled(false);
    EXPECT_FALSE(group->button(7)->isEnabled());

    // A wrapper around no group must stay usable: get() fails with -1, and set() has to return
    // without touching the null pointer.
    KavoButtonRowTBase none(nullptr);
    EXPECT_FALSE(none.exists());
    id = 3;
    EXPECT_FALSE(none.get(id));
    EXPECT_EQ(id, -1);
    none.set(1);

    KavoRadioButtonRowBuilder empty;
    QButtonGroup* nothing = empty.build(&tab, QStringLiteral("Empty:"));
    EXPECT_TRUE(nothing->buttons().isEmpty());
    // With no buttons only the two margins of 4 remain. The row is still added to the section,
    // which is why it can be read as the last one.
    EXPECT_EQ(tab.currentSection()->rows.last()->height(), 8);

    KavoCheckBoxRowBuilder boxes;
    // add() hands the box back before any row exists; build() then puts the boxes into one common
    // parent. Two boxes give 4 + 2 * 24 + 4 = 56.
    KavoSettingsCheckBox* a = boxes.add(QStringLiteral("A"));
    KavoSettingsCheckBox* b = boxes.add(QStringLiteral("B"));
    boxes.build(&tab, QStringLiteral("Boxes:"));
    EXPECT_EQ(a->parentWidget(), b->parentWidget());
    EXPECT_EQ(a->parentWidget()->height(), 56);
    EXPECT_EQ(a->pos(), QPoint(234, 4));
    EXPECT_EQ(b->pos(), QPoint(234, 28));
}

// Each entry carries a data value, and the wrapper finds entries by that value, not by label or
// index. Strings and integers are mixed here to show that both kinds can be looked up.
TEST(KavoRowsBuild, ComboRowsAndTheirWrapper)
{
    PlainTab tab(nullptr);
    KavoComboBoxBuilder builder;
    builder.add(QStringLiteral("English"), QStringLiteral("en_US"));
    builder.add(QStringLiteral("Deutsch"), QStringLiteral("de_DE"));
    builder.add(QStringLiteral("Off"), -1);
    builder.add(QStringLiteral("Two"), 2);
    KavoSettingsComboBox* combo = KavoRows::AddComboBox(&tab, QStringLiteral("Language:"), builder);
    EXPECT_EQ(combo->geometry(), QRect(234, 4, 200, 24));
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemData(1), QVariant(QStringLiteral("de_DE")));

    KavoComboBoxTBase wrapper(combo);
    QSignalSpy changes(combo, QOverload<int>::of(&QComboBox::currentIndexChanged));
    // The match is case-sensitive. A failed lookup answers false and leaves the selection at entry
    // 0.
    EXPECT_FALSE(wrapper.set(QStringLiteral("DE_de")));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(wrapper.set(QStringLiteral("de_DE")));
    EXPECT_EQ(combo->currentIndex(), 1);
    // The index went from 0 to 1 without currentIndexChanged. Code that loads a value through the
    // wrapper is therefore not mistaken for a choice made by the user.
    EXPECT_EQ(changes.count(), 0);
    QVariant value;
    EXPECT_TRUE(wrapper.get(value));
    EXPECT_EQ(value.toString(), QStringLiteral("de_DE"));
    EXPECT_TRUE(wrapper.set(-1));
    // The entry "Off" can be selected, as its data -1 is found, but get() treats -1 as no value
    // and answers false.
    EXPECT_FALSE(wrapper.get(value));
    EXPECT_TRUE(wrapper.set(2));
    EXPECT_TRUE(wrapper.get(value));
    EXPECT_EQ(value.toInt(), 2);
    EXPECT_TRUE(wrapper.setLabel(2, QStringLiteral("Zwei")));
    // setLabel() looked for the data value 2, which belongs to the fourth entry, index 3.
    EXPECT_EQ(combo->itemText(3), QStringLiteral("Zwei"));
    EXPECT_FALSE(wrapper.setLabel(99, QStringLiteral("x")));
    QString text;
    EXPECT_TRUE(wrapper.getText(text));
    EXPECT_EQ(text, QStringLiteral("Zwei"));
    wrapper.setEnabled(QStringLiteral("en_US"), false);
    EXPECT_FALSE(combo->model()->flags(combo->model()->index(0, 0)) & Qt::ItemIsEnabled);

    KavoComboBoxTBase none(nullptr);
    EXPECT_FALSE(none.set(1));
    EXPECT_FALSE(none.get(value));
    // A failed get() overwrites the 2 left from the checks above with -1.
    EXPECT_EQ(value, QVariant(-1));
    EXPECT_FALSE(none.setText(QStringLiteral("x")));
    EXPECT_FALSE(none.getText(text));
}

// A row is judged as built from the answers of the moment: info is changed between the calls, and
// each change is checked on a newly added row.
TEST(KavoRowsBuild, FirmwareRowWithAndWithoutAnUpdate)
{
    PlainTab tab(nullptr);
    FakeInfo info;
    info.available = true;
    KavoFirmwareUpdateRow* row = KavoRows::AddFirmwareUpdate(&tab, &info);
    // The second line with the available version doubles the height: 2 * 32. Its controls sit at
    // 32 + 4 = 36.
    EXPECT_EQ(row->height(), 64);
    EXPECT_EQ(row->currentVersionLabel()->text(), QStringLiteral("Version 2.1, Build abc123"));
    EXPECT_EQ(row->currentVersionLabel()->pos(), QPoint(234, 4));
    ASSERT_NE(row->availableVersionLabel(), nullptr);
    EXPECT_EQ(row->availableVersionLabel()->text(), QStringLiteral("Version 2.2, Build def456"));
    EXPECT_EQ(row->availableVersionLabel()->pos(), QPoint(234, 36));
    ASSERT_NE(row->updateButton(), nullptr);
    // The button begins 10 pixels after the 200 wide version column: 234 + 200 + 10 = 444.
    EXPECT_EQ(row->updateButton()->geometry(), QRect(444, 36, 92, 24));
    EXPECT_EQ(row->alertIcon(), nullptr);
    QSignalSpy update(row, &KavoFirmwareUpdateRow::updateFirmware);
    row->updateButton()->click();
    EXPECT_EQ(update.count(), 1);
    EXPECT_EQ(tab.findRowContaining(row->updateButton()), row);

    info.compatible = false;
    KavoFirmwareUpdateRow* refused = KavoRows::AddFirmwareUpdate(&tab, &info);
    EXPECT_EQ(refused->updateButton(), nullptr);
    // For refused hardware the version stands without its build, unlike in the row above.
    EXPECT_EQ(refused->currentVersionLabel()->text(), QStringLiteral("Version 2.1"));
    EXPECT_EQ(refused->availableVersionLabel()->text(), QStringLiteral("Version 2.2 is not compatible"));
    EXPECT_TRUE(refused->availableVersionLabel()->styleSheet().startsWith(QStringLiteral("QLabel { color: #d41f2e;")));
    ASSERT_NE(refused->alertIcon(), nullptr);
    const QLabel* icon = refused->alertIcon();
    // The icon is centred on x 420, and the sum uses its real size so that another picture doesn't
    // break the test. An icon 17 wide, for example, would start at 420 - 8 = 412.
    EXPECT_EQ(icon->pos(), QPoint(420 - icon->width() / 2, 36 + (32 - icon->height()) / 2));

    FakeInfo unknown;
    unknown.currentRelease.clear();
    KavoFirmwareUpdateRow* plain = KavoRows::AddFirmwareUpdate(&tab, &unknown);
    EXPECT_EQ(plain->height(), 32);
    // An empty release string gives "Unknown" alone; the build identifier, still set in this
    // object, is not appended.
    EXPECT_EQ(plain->currentVersionLabel()->text(), QStringLiteral("Unknown"));
    EXPECT_EQ(plain->availableVersionLabel(), nullptr);
}

// Without an update the build is shown only while the version label has the focus. Qt gives the
// keyboard focus to widgets in an active window, so this test needs a shown window where the
// others do without.
TEST(KavoRowsBuild, FirmwareRowShowsTheBuildWhileItsLabelHasFocus)
{
    QWidget window;
    window.resize(620, 300);
    auto* layout = new QVBoxLayout(&window);
    // On the heap because the layout makes the tab a child of the window, which then deletes it.
    auto* tab = new PlainTab(nullptr);
    layout->addWidget(tab);
    FakeInfo info;
    KavoFirmwareUpdateRow* row = KavoRows::AddFirmwareUpdate(tab, &info);
    // Gives the focus somewhere to go, so the label can lose it again.
    KavoSettingsLineEdit* other = KavoRows::AddLineEdit(tab, QStringLiteral("Other:"), KavoRows::NoValidator);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(row->currentVersionLabel()->text(), QStringLiteral("Version 2.1"));
    row->currentVersionLabel()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->currentVersionLabel()->hasFocus(); }));
    EXPECT_EQ(row->currentVersionLabel()->text(), QStringLiteral("Version 2.1, Build abc123"));
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    EXPECT_EQ(row->currentVersionLabel()->text(), QStringLiteral("Version 2.1"));
}
