// The input source model over a switcher with a fixed list of inputs: filters, list order, name
// debouncing, and the mapping between positions and ids.
#include "InputFakes.h"
#include "InputSourceModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Checks InputSourceModel against a fake switcher holding six fixed inputs. Each test builds a
// model with a mask and a port type, then reads it directly or watches its signals through
// QSignalSpy. The debounce checks need a running event loop, so the fixture makes sure an
// application object exists before each test. Positions expected in the tests follow from the
// ascending ids in kInputs, so changing that table changes many expectations.
void ensureApp()
{
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these must
    // outlast this call.
    static int argc = 1;
    static char name[] = "input-source-model-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Ids deliberately not in the order an unsorted store would give; the iterator yields them ascending.
const std::vector<FakeInputSpec> kInputs = {
    {1, "Camera 1", "CAM1", kExtn, 0x3},
    {2, "Camera 2", "CAM2", kExtn, 0x1},
    {1000, "Colour 1", "COL1", VynFourCC("colb"), 0x7},
    {3010, "Media 1", "MP1", kMpfl, 0x3},
    {3020, "Media 2", "MP2", kMpfl, 0x3},
    {8001, "Aux 1", "AUX1", kAuxo, 0x0},
};

// Takes the first argument of the latest emission. The spy must hold at least one, so callers
// check that first.
QStringList lastNames(const QSignalSpy& spy) { return spy.last().at(0).toStringList(); }

class InputSourceModelTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApp(); }
    FakeSwitcher switcher{kInputs};
};

struct FilterCase {
    // Zero in either field means no filtering on it. With both set an input must pass both: 0x2
    // with kExtn keeps input 1 but drops input 2, whose mask is 0x1.
    unsigned mask;
    unsigned portType;
    QList<VynSwitcherInputId> ids;
};

TEST_F(InputSourceModelTest, FiltersByEveryMaskBitAndByPortTypeInAscendingIdOrder)
{
    const FilterCase cases[] = {
        {0, 0, {1, 2, 1000, 3010, 3020, 8001}},
        {0x3, 0, {1, 1000, 3010, 3020}}, // both bits needed: input 2 has only one
        {0x4, 0, {1000}},
        {0, kMpfl, {3010, 3020}},
        {0x2, kExtn, {1}},
        {0x8, 0, {}},
    };
    for (const FilterCase& c : cases) {
        InputSourceModel model(&switcher, c.mask, c.portType);
        EXPECT_EQ(model.inputIds(), c.ids) << std::hex << c.mask << " " << c.portType;
        EXPECT_EQ(model.inputCount(), c.ids.size());
    }
}

TEST_F(InputSourceModelTest, FlushEmitsAllLongNamesAtOnce)
{
    InputSourceModel model(&switcher, 0, 0);
    QSignalSpy changed(&model, &InputSourceModel::inputsChanged);
    model.flush();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(lastNames(changed),
              (QStringList{"Camera 1", "Camera 2", "Colour 1", "Media 1", "Media 2", "Aux 1"}));
    // Nothing more follows from the flush's own name reports.
    EXPECT_FALSE(changed.wait(120));
}

TEST_F(InputSourceModelTest, RenamesWithin50msGiveOneListAfterTheLast)
{
    InputSourceModel model(&switcher, 0, kExtn);
    // Flushed before the spy exists, so that this emission is not counted below.
    model.flush();
    QSignalSpy changed(&model, &InputSourceModel::inputsChanged);
    QElapsedTimer clock;
    qint64 lastRename = -1;
    clock.start();
    int step = 0;
    QTimer renames;
    QObject::connect(&renames, &QTimer::timeout, [&] {
        const char* names[] = {"Left", "Right", "Wide"};
        // Steps 0, 1 and 2 rename inputs 0, 1 and 0 again, so "Left" is overwritten and the final
        // list is "Wide", "Right".
        switcher.input(step % 2).rename(names[step]);
        lastRename = clock.elapsed();
        // Stopping here also keeps step from indexing past the three names.
        if (++step == 3)
            renames.stop();
    });
    renames.start(10);
    ASSERT_TRUE(changed.wait(1000));
    const qint64 at = clock.elapsed();
    EXPECT_EQ(step, 3);
    // The bound sits 5 ms under the 50 ms of the test's name, leaving room for a timer that fires
    // slightly early.
    EXPECT_GE(at - lastRename, 45);
    EXPECT_EQ(lastNames(changed), (QStringList{"Wide", "Right"}));
    EXPECT_FALSE(changed.wait(120));
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(InputSourceModelTest, CurrentIndexAndInputMapping)
{
    InputSourceModel model(&switcher, 0, kMpfl);
    QSignalSpy activated(&model, &InputSourceModel::activated);
    EXPECT_EQ(model.currentIndex(), -1);
    EXPECT_EQ(model.currentInput(), -1);

    // With kMpfl the list is 3010 at position 0 and 3020 at position 1, so 2 is the first position
    // out of range.
    model.setCurrentIndex(2); // equal to the count: ignored
    EXPECT_EQ(model.currentIndex(), -1);
    model.setCurrentIndex(1);
    EXPECT_EQ(model.currentInput(), 3020);
    // Setting the index stays silent, while setting a listed input further down emits activated
    // with its position.
    EXPECT_TRUE(activated.isEmpty());

    model.setCurrentInput(1); // not listed
    EXPECT_EQ(model.currentIndex(), 1);
    EXPECT_TRUE(activated.isEmpty());
    model.setCurrentInput(3010);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 0);
    EXPECT_EQ(model.currentInput(), 3010);

    model.setCurrentIndex(-1); // no selection
    EXPECT_EQ(model.currentInput(), -1);
}

TEST_F(InputSourceModelTest, NoIteratorGivesAnEmptyModel)
{
    switcher.failIterator = true;
    InputSourceModel model(&switcher, 0, 0);
    QSignalSpy changed(&model, &InputSourceModel::inputsChanged);
    EXPECT_EQ(model.inputCount(), 0);
    model.flush();
    // A flush still emits once when there is nothing to list.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_TRUE(lastNames(changed).isEmpty());
    InputSourceModel none(nullptr, 0, 0);
    EXPECT_EQ(none.inputCount(), 0);
}

TEST_F(InputSourceModelTest, WrappersLetGoOfTheInputsWithTheModel)
{
    // Read before the model exists, so the later comparison shows that every reference the model
    // took was given back.
    const int before = switcher.input(0).refs();
    {
        InputSourceModel model(&switcher, 0, 0);
        EXPECT_EQ(switcher.input(0).subscriberCount(), 1u);
    }
    EXPECT_EQ(switcher.input(0).subscriberCount(), 0u);
    EXPECT_EQ(switcher.input(0).refs(), before);
    for (auto& it : switcher.iterators)
        EXPECT_EQ(it->refs(), 0);
}

} // namespace
