// The input source model and the input combo boxes over the simulated switcher, through the API
// library loaded at run time: what they list, renames sent by the switcher, and selections.
#include "InitialState.h"
#include "InputSourceModel.h"
#include "SimSession.h"
#include "SwitcherInputComboBox.h"
#include "VynSwitcherAPI.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

// The codes are the port type filters given to the model and to SwitcherInputPortComboBox. In the
// filter cases kExtn picks the inputs announced with sim::kPortExternal, kAuxo those with
// sim::kPortAuxOutput.
constexpr uint32_t kExtn = VynFourCC("extn");
constexpr uint32_t kMpfl = VynFourCC("mpfl");
constexpr uint32_t kAuxo = VynFourCC("auxo");
// The byte the simulated switcher announces, as opposed to the four-character code the API side
// filters by: inputs 3010 and 3020 carry it and are found under kMpfl.
constexpr uint8_t kPortMediaPlayerFill = 4;

QApplication& app() { return testsupport::sharedApp("inputsource-sim"); }

sim::SimInput input(uint16_t id, const std::string& longName, const std::string& shortName, uint8_t portType,
                    uint16_t availability)
{
    sim::SimInput in;
    in.id = id;
    in.longName = longName;
    in.shortName = shortName;
    in.portType = portType;
    in.availability = availability;
    return in;
}

// Announced out of id order: the lists must come out ascending all the same. Availability bit 0
// reads as 1 through the library, bit 1 as 2.
sim::Topology inputTopology()
{
    // The base topology's inputs are replaced whole, so expected lists in the tests depend on this
    // table alone. Input 8002 has empty names on purpose: the model lists it as an empty string,
    // the aux box as "Aux2".
    sim::Topology t = sim::Topology::T0(0);
    t.inputs = {
        input(3, "Camera 3", "CAM3", sim::kPortExternal, 0x1),
        input(1, "Camera 1", "CAM1", sim::kPortExternal, 0x3),
        input(2, "Camera 2", "CAM2", sim::kPortExternal, 0x2),
        input(3020, "Media 2", "MP2", kPortMediaPlayerFill, 0x3),
        input(2001, "Colour 1", "COL1", sim::kPortColourGenerator, 0x3),
        input(3010, "Media 1", "MP1", kPortMediaPlayerFill, 0x3),
        input(8002, "", "", sim::kPortAuxOutput, 0x0),
        input(8001, "Aux 1", "AUX1", sim::kPortAuxOutput, 0x0),
    };
    // Matches the two aux inputs above, 8001 and 8002.
    t.auxOutputs = 2;
    return t;
}

// Gives each test a simulator and a connection of its own, so a rename in one test does not show
// in the next. Models and boxes are locals of the test bodies and are gone before TearDown
// releases the root they were given.
class InputsOnSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The combo boxes are widgets and need a QApplication before they are constructed; the
        // waits need its event loop.
        app();
        // The answers are installed before the simulator starts, and the port is read after it has
        // started, when there is something to connect to.
        sim::InstallRootAnswers(sim);
        ASSERT_TRUE(sim.Start()) << sim.error();
        // Fails with what went wrong: the library not loaded, or the connection refused.
        const std::string error = testsupport::connectToSimulator(sim.port(), &root);
        ASSERT_EQ(error, "");
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override
    {
        // googletest runs TearDown even when an assertion in SetUp failed, so root may still be
        // null here. It is released while the simulator is still running.
        if (root)
            root->Release();
        sim.Stop();
    }

    // The switcher renames an input: its input-properties message with the new long name.
    void rename(uint16_t id, const std::string& longName)
    {
        // Works on a copy from a fresh topology, not on the simulator's state: the message carries
        // the input's original short name, port type and availability, and a second rename would
        // not build on the first.
        for (sim::SimInput in : inputTopology().inputs)
            if (in.id == id) {
                in.longName = longName;
                in.namesDefault = false;
                sim.SendAtom(sim::BuildInputProperties(in));
                return;
            }
        // Ends this helper, not the calling test, which goes on with a fatal failure recorded.
        FAIL() << "no input " << id;
    }

    sim::SimSwitcher sim{inputTopology()};
    IVynSwitcher* root = nullptr;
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
    // Going through the popup makes the box treat the choice as the user's; setting its index from
    // code would not exercise that path. The box must be in a shown window.
    box.showPopup();
    QAbstractItemView* view = box.view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 2000));
    // Moves the highlight in the list; the Return key below is what commits it and closes the
    // list.
    view->setCurrentIndex(box.model()->index(index, box.modelColumn()));
    QTest::keyClick(view, Qt::Key_Return);
}

// One filter and the ids it must leave. A mask of 0 or a port type of 0 does not filter.
struct FilterCase {
    unsigned mask;
    uint32_t portType;
    QList<VynSwitcherInputId> ids;
};

TEST_F(InputsOnSimulator, ModelListsTheFilteredInputsInAscendingIdOrder)
{
    // An input passes when its availability has every bit of the mask. With 0x3, input 1 (0x3)
    // passes while inputs 2 (0x2) and 3 (0x1) do not; with 0x4 nothing passes, as no input has
    // that bit. With a port type as well, both conditions hold: 0x1 and kExtn leave 1 and 3, since
    // input 2 lacks the bit.
    const FilterCase cases[] = {
        {0, 0, {1, 2, 3, 2001, 3010, 3020, 8001, 8002}},
        {0x3, 0, {1, 2001, 3010, 3020}}, // every mask bit: inputs 2 and 3 have one of them
        {0x2, 0, {1, 2, 2001, 3010, 3020}},
        {0, kMpfl, {3010, 3020}},
        {0x1, kExtn, {1, 3}},
        {0, kAuxo, {8001, 8002}},
        {0x4, 0, {}},
    };
    for (const FilterCase& c : cases) {
        // The ids are read straight after construction, without flush or the event loop.
        InputSourceModel model(root, c.mask, c.portType);
        EXPECT_EQ(model.inputIds(), c.ids) << std::hex << c.mask << " " << c.portType;
    }

    InputSourceModel all(root, 0, 0);
    QSignalSpy changed(&all, &InputSourceModel::inputsChanged);
    // The spy is attached after construction, so the list has to be sent now: flush does it, in a
    // single signal.
    all.flush();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.last().at(0).toStringList(),
              (QStringList{"Camera 1", "Camera 2", "Camera 3", "Colour 1", "Media 1", "Media 2", "Aux 1", ""}));
}

TEST_F(InputsOnSimulator, ModelFollowsARenameAndKeepsTheSelection)
{
    InputSourceModel model(root, 0, kExtn);
    QSignalSpy changed(&model, &InputSourceModel::inputsChanged);
    QSignalSpy activated(&model, &InputSourceModel::activated);
    // Sends the first list, so the spy is not empty before the rename. The wait below therefore
    // looks for the new name, not for a signal count.
    model.flush();
    model.setCurrentInput(2);
    ASSERT_EQ(activated.size(), 1);
    // The signal carries the row, not the id: among inputs 1, 2 and 3, input 2 is at row 1.
    EXPECT_EQ(activated.last().at(0).toInt(), 1);

    rename(2, "Studio B");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !changed.isEmpty() && changed.last().at(0).toStringList().contains("Studio B"); }, 5000));
    EXPECT_EQ(changed.last().at(0).toStringList(), (QStringList{"Camera 1", "Studio B", "Camera 3"}));
    // The order goes by id, so "Studio B" stays between the cameras and both row and id of the
    // selection hold.
    EXPECT_EQ(model.currentIndex(), 1);
    EXPECT_EQ(model.currentInput(), 2);
    EXPECT_EQ(model.inputIds(), (QList<VynSwitcherInputId>{1, 2, 3}));
}

TEST_F(InputsOnSimulator, ComboBoxesListTheirInputsAndPortTypeBoxesEndWithNone)
{
    SwitcherInputComboBox general;
    // Camera 2 drops out for want of bit 0, Camera 3 has the bit but is excluded by its id in the
    // last argument. This box has no "(none)" row.
    general.populate(root, 0x1, {3});
    EXPECT_EQ(items(general), (QStringList{"Camera 1", "Colour 1", "Media 1", "Media 2"}));

    SwitcherExternalInputComboBox external;
    // The number in the text counts rows, not ids: Camera 2 is not listed, so input 3 becomes
    // "Input 2".
    external.populate(root);
    EXPECT_EQ(items(external), (QStringList{"Input 1: Camera 1", "Input 2: Camera 3", "(none)"}));

    SwitcherAuxInputComboBox aux;
    aux.populate(root);
    EXPECT_EQ(items(aux), (QStringList{"Aux 1", "Aux2", "(none)"}));

    SwitcherInputPortComboBox media(kMpfl, 0x1);
    media.populate(root);
    EXPECT_EQ(items(media), (QStringList{"Media 1", "Media 2", "(none)"}));
    // The "(none)" row carries -1 as its data, which is also what currentInput returns when it is
    // chosen.
    QList<qlonglong> data;
    for (int i = 0; i < media.count(); ++i)
        data << media.itemData(i).toLongLong();
    EXPECT_EQ(data, (QList<qlonglong>{3010, 3020, -1}));
}

TEST_F(InputsOnSimulator, ComboBoxesFollowRenamesWithoutLosingTheSelection)
{
    SwitcherInputComboBox general;
    general.populate(root, 0x1, {});
    general.setInput(2001);
    SwitcherExternalInputComboBox external;
    external.populate(root);
    external.setInput(3);
    // Input 3 sits at row 1 because input 2 is not in this box.
    ASSERT_EQ(external.currentIndex(), 1);

    // Input 3 is in both boxes, 2001 in the general one alone, where it is also the selected
    // input.
    rename(3, "Wide");
    rename(2001, "Bars");
    // Each box is waited for separately, since one showing its new name does not tell that the
    // other does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return external.itemText(1) == "Input 2: Wide"; }, 5000)) << external.itemText(1).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return general.itemText(2) == "Bars"; }, 5000)) << general.itemText(2).toStdString();
    EXPECT_EQ(items(general), (QStringList{"Camera 1", "Wide", "Bars", "Media 1", "Media 2"}));
    EXPECT_EQ(external.currentIndex(), 1);
    EXPECT_EQ(external.currentInput(), 3);
    EXPECT_EQ(general.currentInput(), 2001);
    EXPECT_EQ(items(external).last(), "(none)");
}

TEST_F(InputsOnSimulator, ComboBoxesReportSelectionsByInputId)
{
    QMainWindow window; // the combo boxes close their lists with the main window's changes
    auto* external = new SwitcherExternalInputComboBox(&window);
    // An arbitrary number that the signals with a box argument must hand back, so a receiver can
    // tell several boxes apart.
    external->setId(7);
    window.setCentralWidget(external);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    external->populate(root);

    QList<VynSwitcherInputId> chosen;
    QList<int> boxIds;
    int none = 0;
    QObject::connect(external, QOverload<VynSwitcherInputId>::of(&SwitcherInputComboBox::inputSelected),
                     [&](VynSwitcherInputId id) { chosen << id; });
    QObject::connect(external, QOverload<int, VynSwitcherInputId>::of(&SwitcherInputComboBox::inputSelected),
                     [&](int box, VynSwitcherInputId) { boxIds << box; });
    // Adds 1 when the signal comes with this box's id and 0 otherwise, so a wrong id leaves the
    // count short.
    QObject::connect(external, QOverload<int>::of(&SwitcherInputPortComboBox::inputNoneSelected),
                     [&](int box) { none += box == 7; });

    // Row 1 is input 3, so the signals must report 3 and not the row.
    choose(*external, 1);
    EXPECT_EQ(chosen, (QList<VynSwitcherInputId>{3}));
    EXPECT_EQ(boxIds, (QList<int>{7}));
    EXPECT_EQ(none, 0);

    // Row 2 is "(none)": it is reported by inputNoneSelected and not by inputSelected, so chosen
    // keeps its one entry.
    choose(*external, 2);
    EXPECT_EQ(none, 1);
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_EQ(external->currentInput(), -1);
}

} // namespace
