// The input combo boxes over a switcher with a fixed list of inputs: what each box lists, its
// display names, renames, and how selections are reported.
#include "APIInput.h"
#include "InputFakes.h"
#include "SwitcherInputComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Columns are id, long name, short name, port type and availability mask. An empty name is
// answered with success and an empty text, while a null one makes the getter fail. Tests address
// rows by position from 0, so input(2) is id 3 and input(7) is id 8003; inserting a row shifts
// these.
const std::vector<FakeInputSpec> kInputs = {
    {1, "Camera 1", "CAM1", kExtn, 0x3},
    {2, "Camera 2", "CAM2", kExtn, 0x2},
    {3, "Camera 3", "CAM3", kExtn, 0x1},
    {4, "Camera 4", "CAM4", kExtn, 0x1},
    {1000, "Bars", "BARS", VynFourCC("colb"), 0x3},
    {8001, "Program out", "PGM", kAuxo, 0x0},
    {8002, "", "MON", kAuxo, 0x0},
    {8003, "", "", kAuxo, 0x0},
    {8004, nullptr, nullptr, kAuxo, 0x0},
};

QStringList items(const QComboBox& box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

// Chooses an item as the operator does: through the open list.
void choose(QComboBox& box, int index)
{
    box.showPopup();
    QAbstractItemView* view = box.view();
    // The key press needs a visible list. A failed ASSERT here leaves only this helper, and the
    // calling test goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 2000));
    const QModelIndex at = box.model()->index(index, box.modelColumn());
    view->setCurrentIndex(at);
    // Return in the list counts as a user's choice, so the box sends its activation signals, which
    // a plain setCurrentIndex on the box would not.
    QTest::keyClick(view, Qt::Key_Return);
}

// Each test gets a fresh switcher, so renames and stubs do not carry over, and it outlives the
// boxes made in the test bodies.
class InputComboTest : public ::testing::Test {
protected:
    FakeSwitcher switcher{kInputs};
};

TEST_F(InputComboTest, ListsInputsWithEveryMaskBitMinusTheExcludedInAscendingOrder)
{
    SwitcherInputComboBox box;
    // Camera 2 has mask 0x2 and the aux rows 0x0, so they lack bit 0x1 and stay out.
    box.populate(&switcher, 0x1, {});
    EXPECT_EQ(items(box), (QStringList{"Camera 1", "Camera 3", "Camera 4", "Bars"}));
    box.populate(&switcher, 0x1, {3});
    EXPECT_EQ(items(box), (QStringList{"Camera 1", "Camera 4", "Bars"}));
    EXPECT_EQ(box.findInputListIndex(4), 1);
    EXPECT_EQ(box.findInputListIndex(3), -1);
    // Both bits are needed now, which Camera 3 and Camera 4 (0x1) do not have.
    box.populate(&switcher, 0x3, {});
    EXPECT_EQ(items(box), (QStringList{"Camera 1", "Bars"}));

    // An empty mask lists nothing, although any input would trivially contain all of its bits.
    box.populate(&switcher, 0, {});
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentInput(), -1);
    box.populate(nullptr, 0x1, {});
    EXPECT_EQ(box.count(), 0);
    // A switcher that cannot give an iterator ends in an empty box, like a null switcher.
    switcher.failIterator = true;
    box.populate(&switcher, 0x1, {});
    EXPECT_EQ(box.count(), 0);
}

TEST_F(InputComboTest, SelectionByProgramIsSilentAndByHandReportsTheInput)
{
    SwitcherInputComboBox box;
    box.setId(3);
    box.populate(&switcher, 0x1, {});
    std::vector<VynSwitcherInputId> one;
    std::vector<std::pair<int, VynSwitcherInputId>> two;
    QObject::connect(&box, QOverload<VynSwitcherInputId>::of(&SwitcherInputComboBox::inputSelected),
                     [&](VynSwitcherInputId in) { one.push_back(in); });
    QObject::connect(&box, QOverload<int, VynSwitcherInputId>::of(&SwitcherInputComboBox::inputSelected),
                     [&](int id, VynSwitcherInputId in) {
                         // Both signals report one choice, so when this handler runs the first
                         // list must already be one entry ahead.
                         EXPECT_EQ(one.size(), two.size() + 1) << "the one-argument signal comes first";
                         two.push_back({id, in});
                     });

    box.setInput(4);
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(box.currentInput(), 4);
    // No listed input has id 77, so the selection stays where it was.
    box.setInput(77);
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_TRUE(one.empty());

    box.show();
    choose(box, 1);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 1u);
    // The box's id and the chosen input are both 3 here: the pair holds the box's id first, then
    // the input.
    EXPECT_EQ(one[0], 3);
    EXPECT_EQ(two[0].first, 3);
    EXPECT_EQ(two[0].second, 3);
    EXPECT_EQ(box.currentInput(), 3);
}

TEST_F(InputComboTest, RenameChangesTheTextAndKeepsTheSelection)
{
    SwitcherInputComboBox box;
    box.populate(&switcher, 0x1, {});
    box.setInput(3);
    // The fake notifies its callbacks, and the box must update the text without another populate.
    // Row 2 is the input with id 3.
    switcher.input(2).rename("Wide shot");
    EXPECT_EQ(items(box), (QStringList{"Camera 1", "Wide shot", "Camera 4", "Bars"}));
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(box.currentInput(), 3);

    SwitcherExternalInputComboBox external;
    external.populate(&switcher);
    external.setInput(3);
    switcher.input(2).rename("Close-up");
    // Only the name part changes; the "Input 2: " prefix from its position stays.
    EXPECT_EQ(external.itemText(1), "Input 2: Close-up");
    EXPECT_EQ(external.currentInput(), 3);
}

TEST_F(InputComboTest, ExternalBoxNumbersByPositionAndEndsWithNone)
{
    SwitcherExternalInputComboBox box;
    box.setId(5);
    box.populate(&switcher);
    // The number is the place in this list, not the id: Camera 3 becomes "Input 2" because Camera
    // 2 is not listed. Bars has bit 0x1 too but another port type, and is also absent.
    EXPECT_EQ(items(box), (QStringList{"Input 1: Camera 1", "Input 2: Camera 3", "Input 3: Camera 4", "(none)"}));
    EXPECT_EQ(box.itemData(1).toLongLong(), 3);
    // The "(none)" entry carries -1, the same value currentInput() gives for an empty box.
    EXPECT_EQ(box.itemData(3).toLongLong(), -1);
    EXPECT_EQ(box.findInputNoneListIndex(), 3);

    QSignalSpy none(&box, QOverload<>::of(&SwitcherInputPortComboBox::inputNoneSelected));
    QSignalSpy noneId(&box, QOverload<int>::of(&SwitcherInputPortComboBox::inputNoneSelected));
    std::vector<VynSwitcherInputId> input;
    QObject::connect(&box, QOverload<VynSwitcherInputId>::of(&SwitcherInputComboBox::inputSelected),
                     [&](VynSwitcherInputId in) { input.push_back(in); });
    box.show();
    choose(box, 3);
    EXPECT_EQ(none.size(), 1);
    ASSERT_EQ(noneId.size(), 1);
    EXPECT_EQ(noneId.at(0).at(0).toInt(), 5);
    // Choosing "(none)" is reported through inputNoneSelected alone, in both its forms, and never
    // as an input of -1.
    EXPECT_TRUE(input.empty());
    EXPECT_EQ(box.currentInput(), -1);

    choose(box, 0);
    ASSERT_EQ(input.size(), 1u);
    EXPECT_EQ(input[0], 1);
    EXPECT_EQ(none.size(), 1);
    box.setInputNone();
    EXPECT_EQ(box.currentIndex(), 3);
    EXPECT_EQ(none.size(), 1) << "selecting by program is silent";

    box.populate(nullptr);
    EXPECT_EQ(box.count(), 0) << "no switcher: not even (none)";
    EXPECT_EQ(box.findInputNoneListIndex(), -1);
}

TEST_F(InputComboTest, AuxBoxNamesFallBackToShortNameThenPrefixAndPosition)
{
    SwitcherAuxInputComboBox box;
    switcher.stub("GetAreOutputsConfigurable", S_OK, {QVariant::fromValue(false)});
    box.populate(&switcher);
    // Row 8002 has an empty long name and falls back to its short name. Row 8003 has two empty
    // names and 8004 two failing getters; both end as prefix plus position, 3 and 4.
    EXPECT_EQ(items(box), (QStringList{"Program out", "MON", "Aux3", "Aux4", "(none)"}));

    // Configurable outputs change the fallback prefix from "Aux" to "Out"; real names are
    // unaffected.
    switcher.stub("GetAreOutputsConfigurable", S_OK, {QVariant::fromValue(true)});
    box.populate(&switcher);
    EXPECT_EQ(items(box), (QStringList{"Program out", "MON", "Out3", "Out4", "(none)"}));

    // A failed query keeps the prefix.
    switcher.stub("GetAreOutputsConfigurable", E_FAIL);
    box.populate(&switcher);
    EXPECT_EQ(box.itemText(2), "Out3");

    // A name that appears later replaces the fallback.
    switcher.input(7).setNames(nullptr, "ISO");
    // setNames alone changes only what the getters answer; the box learns of it through this
    // short-name event.
    switcher.input(7).notify(uint32_t(VynFourCC("shnm")));
    EXPECT_EQ(box.itemText(2), "ISO");
}

TEST_F(InputComboTest, ClearAndDestructionLetGoOfTheInputs)
{
    // Taken before any box exists, so the comparison at the end shows that each reference the box
    // took was given back.
    const int refs = switcher.input(0).refs();
    {
        SwitcherExternalInputComboBox box;
        box.populate(&switcher);
        EXPECT_EQ(switcher.input(0).subscriberCount(), 1u);
        box.populate(&switcher);
        // A second populate that did not drop the first subscription would show 2 here and get
        // each event twice.
        EXPECT_EQ(switcher.input(0).subscriberCount(), 1u) << "a new populate starts from clear()";
    }
    EXPECT_EQ(switcher.input(0).subscriberCount(), 0u);
    EXPECT_EQ(switcher.input(0).refs(), refs);
}

} // namespace
