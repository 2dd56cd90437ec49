// The compact colour panel: tabs and flush requests, model reports per category, the wheel, master
// wheel and readout edits with their clamping, the reset by double-click, and both menus.
#include "CameraControlColourAdjust.h"
#include "CameraControlColourModel.h"
#include "CameraControlColourWheel.h"
#include "CameraWidgetTestSupport.h"
#include "GraphicsItems.h"
#include "GraphicsWidgetStack.h"
#include "PopupDialog.h"
#include "PopupMenus.h"
#include "Waits.h"
#include "Wheels.h"

#include <QAbstractButton>
#include "StyledWidgets.h"
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

using cameratest::SceneTest;

namespace {

// Passed to the panel in the order lift, gamma, gain. Each pair is centred on 128, (80 + 176) / 2
// and (112 + 144) / 2, so the tests can treat 128 as neutral chroma in every category.
const QPair<qreal, qreal> kLiftRange(80, 176), kGammaRange(80, 176), kGainRange(112, 144);

// Puts a fresh panel into the base class's scene for each test and drives it from both sides: the
// mouse helpers act as the user, report() as the model, and signal spies show what the panel
// sends.
class ColourAdjustTest : public SceneTest {
protected:
    void SetUp() override
    {
        // Must come first, because the panel is added to the scene the base class provides.
        SceneTest::SetUp();
        // QSignalSpy can only record arguments whose types the meta-object system knows, so this
        // has to happen before any spy is created.
        registerColourMetaTypes();
        panel = new CameraControlColourAdjust;
        scene.addItem(panel);
        // The height of 101 is the 17 of the tab bar plus the 84 of the page. The layout test
        // depends on it and on the width of 300.
        panel->setGeometry(QRectF(10, 10, 300, 101));
        showView();
        // Let the layouts settle.
        QCoreApplication::processEvents();
        panel->setColourWheelRanges(kLiftRange, kGammaRange, kGainRange);
    }
    void TearDown() override
    {
        // A test that stopped early may leave a question open; it is closed here so that it cannot
        // show up in the dialog list of the next test.
        for (PopupDialog* d : PopupDialog::dialogs())
            d->reject();
        SceneTest::TearDown();
    }
    // Channels count 0 to 3 in the order red, green, blue, luma. The text is the scaled value
    // shown to the user, not the stored one.
    QString readout(int channel) const { return panel->readout()->label(channel)->text(); }
    // Every signal of the panel.
    void spyAll()
    {
        spies.clear();
        const QMetaObject* mo = panel->metaObject();
        // Starting at methodOffset() leaves out signals inherited from the base classes. The "2"
        // put before the signature below is the prefix that Qt's SIGNAL() macro adds and that
        // QSignalSpy expects in a string.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
            if (mo->method(i).methodType() == QMetaMethod::Signal)
                spies.emplace_back(new QSignalSpy(panel, ("2" + mo->method(i).methodSignature()).constData()));
    }
    // Total over all spies since the last spyAll(), so zero means that none of the panel's own
    // signals fired.
    int emitted() const
    {
        int n = 0;
        for (const auto& s : spies)
            n += s->count();
        return n;
    }
    // Switches with a real click, which also raises a flush request, and then hands over the
    // ranges again so that the wheel has them for the newly shown category.
    void selectCategory(int c)
    {
        clickCentre(panel->tabButton(c));
        panel->setColourWheelRanges(kLiftRange, kGammaRange, kGainRange);
    }
    // Plays the part of the model. The panel drops values for a category that is not shown, so
    // select the category first. Any number other than 0 and 1 goes to gain.
    void report(int category, const ColourRGBY& v)
    {
        if (category == 0)
            panel->setLift(v);
        else if (category == 1)
            panel->setGamma(v);
        else
            panel->setGain(v);
    }
    // Answers the next popup from inside its own loop.
    void answerPopup(bool accept)
    {
        // The popup blocks the code that opens it, so this must be armed before the menu item is
        // activated. The timer then polls every millisecond until a usable dialog appears.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, accept, this] {
            for (PopupDialog* d : PopupDialog::dialogs()) {
                // A dialog may already be listed before it is shown or has its buttons; it is left
                // for a later tick.
                if (!d->isVisible() || d->buttons().isEmpty())
                    continue;
                // The texts are copied before the click because the popup no longer exists once
                // the question has been answered.
                popupText = d->title();
                timer->stop();
                // Deleted later rather than at once, since this code runs inside the timer's own
                // signal.
                timer->deleteLater();
                // The rejecting button comes first and the accepting one last; the paste test
                // confirms this through the recorded button text.
                QAbstractButton* b = accept ? d->buttons().last() : d->buttons().first();
                popupButton = b->text();
                // Queued, so this handler returns before the click closes the dialog.
                QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
                return;
            }
        });
        timer->start(1);
    }

    // Owned by the scene once it has been added, so the fixture does not delete it.
    CameraControlColourAdjust* panel = nullptr;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // Title and button text of the popup last handled by answerPopup().
    QString popupText, popupButton;
};

TEST_F(ColourAdjustTest, ATabClickAsksOnceForTheCategorysValues)
{
    EXPECT_EQ(panel->getCurrentColourCategory(), 0);
    EXPECT_TRUE(panel->tabButton(0)->isChecked());
    EXPECT_EQ(panel->tabButton(0)->text(), QStringLiteral("Lift"));
    EXPECT_EQ(panel->tabButton(1)->text(), QStringLiteral("Gamma"));
    QSignalSpy flush(panel, &CameraControlColourAdjust::flushRequest);
    clickCentre(panel->tabButton(1));
    EXPECT_EQ(flush.count(), 1);
    EXPECT_EQ(panel->getCurrentColourCategory(), 1);
    EXPECT_FALSE(panel->tabButton(0)->isChecked());
    EXPECT_TRUE(panel->tabButton(1)->isChecked());
    clickCentre(panel->tabButton(1));
    EXPECT_EQ(flush.count(), 1) << "the shown category again asks nothing";
    EXPECT_TRUE(panel->tabButton(1)->isChecked());

    // A switch made from code asks for values just as a click does.
    panel->setColourCategory(2);
    EXPECT_EQ(flush.count(), 2);
    EXPECT_TRUE(panel->tabButton(2)->isChecked());
    EXPECT_FALSE(panel->tabButton(1)->isChecked());
    // 3 and -1 are outside the categories 0 to 2 and 2 is already shown, so none of the three
    // calls changes anything or asks again.
    panel->setColourCategory(3);
    panel->setColourCategory(-1);
    panel->setColourCategory(2);
    EXPECT_EQ(flush.count(), 2);
    EXPECT_EQ(panel->getCurrentColourCategory(), 2);
}

TEST_F(ColourAdjustTest, ReportsOfOtherCategoriesAreDroppedAndTheReadoutScales)
{
    spyAll();
    // Lift runs from -2 to 2 and is shown halved, so 1 reads as 0.50.
    panel->setLift(ColourRGBY(1, 0, 0, 0));
    EXPECT_EQ(readout(0), QStringLiteral("0.50"));
    EXPECT_EQ(readout(1), QStringLiteral("0.00"));
    EXPECT_EQ(readout(2), QStringLiteral("0.00"));
    EXPECT_EQ(readout(3), QStringLiteral("0.00"));
    const QPointF wheelBefore = panel->colourWheel()->value();
    EXPECT_GT(wheelBefore.y(), 128) << "more red: Cr up";

    // Lift is still the shown category, so neither report may touch the readout, the stored values
    // or the wheel.
    panel->setGain(ColourRGBY(4, 4, 4, 4));
    panel->setGamma(ColourRGBY(2, 2, 2, 2));
    EXPECT_EQ(readout(0), QStringLiteral("0.50"));
    EXPECT_EQ(panel->currentValues(), ColourRGBY(1, 0, 0, 0));
    EXPECT_EQ(panel->colourWheel()->value(), wheelBefore);

    // Bad reports: non-finite ones are dropped, out-of-range ones clamped.
    panel->setLift(ColourRGBY(std::nan(""), 0, 0, 0));
    panel->setLift(ColourRGBY(0, std::numeric_limits<double>::infinity(), 0, 0));
    EXPECT_EQ(panel->currentValues(), ColourRGBY(1, 0, 0, 0));
    // 5 is clamped to 2 and -5 to -2; halved for the readout they give 1.00 and -1.00.
    panel->setLift(ColourRGBY(5, -5, 0, 0));
    EXPECT_EQ(readout(0), QStringLiteral("1.00"));
    EXPECT_EQ(readout(1), QStringLiteral("-1.00"));
    panel->setColourWheelRanges(kLiftRange, kGammaRange, kGainRange);
    panel->setColourBarsEnabled(true);
    panel->setDetailLevel(1);
    panel->setPasteMenuItemEnabled(false);
    panel->setOnAir(true);
    EXPECT_EQ(emitted(), 0) << "reports are never sent back";

    // Comes after the check for silence, because the tab click itself emits a flush request.
    selectCategory(1);
    // Gamma runs from -4 to 4 and is shown divided by 4: 2 reads 0.50, -4 reads -1.00 and 1 reads
    // 0.25.
    panel->setGamma(ColourRGBY(2, 0, -4, 1));
    EXPECT_EQ(readout(0), QStringLiteral("0.50"));
    EXPECT_EQ(readout(2), QStringLiteral("-1.00"));
    EXPECT_EQ(readout(3), QStringLiteral("0.25"));
    selectCategory(2);
    // Gain is shown unscaled, so 16 reads 16.00.
    panel->setGain(ColourRGBY(2, 1, 16, 3));
    EXPECT_EQ(readout(0), QStringLiteral("2.00"));
    EXPECT_EQ(readout(2), QStringLiteral("16.00"));
}

TEST_F(ColourAdjustTest, AWheelMoveSendsTheCategorysChromaWithTheCachedLumaFlag)
{
    for (int category : {0, 2}) {
        selectCategory(category);
        // The luma of 0.75 differs from the other channels, so it can be recognised below as the
        // signal's second argument.
        report(category, ColourRGBY(0.5, 0.5, 0.5, 0.75));
        QSignalSpy lift(panel, &CameraControlColourAdjust::liftYCbCrChanged);
        QSignalSpy gain(panel, &CameraControlColourAdjust::gainYCbCrChanged);
        CameraControlColourWheel* wheel = panel->colourWheel();
        const QPointF c = wheel->centre();
        // Press and release are at the same point with no move between them. Two signals are
        // expected, and the wheel's final value can be compared with the first of them.
        press(wheel, c + QPointF(10, -10), Qt::ShiftModifier);
        release(wheel, c + QPointF(10, -10));
        QSignalSpy& mine = category == 0 ? lift : gain;
        ASSERT_EQ(mine.count(), 2) << category;
        EXPECT_EQ((category == 0 ? gain : lift).count(), 0);
        // The luma inside the colour stays 0; the real one travels as a separate argument.
        const ColourYCbCr sent = mine[0][0].value<ColourYCbCr>();
        EXPECT_EQ(sent.y, 0);
        EXPECT_DOUBLE_EQ(sent.cb, wheel->value().x());
        EXPECT_DOUBLE_EQ(sent.cr, wheel->value().y());
        EXPECT_GT(sent.cb, category == 0 ? 128 : 128) << "right of the centre";
        EXPECT_DOUBLE_EQ(mine[0][1].toDouble(), 0.75);
        EXPECT_TRUE(mine[0][2].toBool());
    }
}

// One run of the master wheel: the values reported at the start, the drags made, and what the last
// signal must carry.
struct AdjustCase {
    int category;
    ColourRGBY start;
    // The sign gives the direction and the magnitude the number of drags; each drag adds or
    // subtracts 0.5.
    int drags; // half-width drags of the master wheel
    // With Alt held only luma changes; without it all four channels do.
    bool alt;
    ColourRGBY expected;
};

void PrintTo(const AdjustCase& c, std::ostream* os) { *os << "category " << c.category << " drags " << c.drags; }

std::string adjustCaseName(const ::testing::TestParamInfo<AdjustCase>& info)
{
    static const char* const kNames[3] = {"lift", "gamma", "gain"};
    // The index keeps names unique where several cases share a category, for example "lift_alt_0"
    // and "lift_1".
    return std::string(kNames[info.param.category]) + (info.param.alt ? "_alt_" : "_") + std::to_string(info.index);
}

class MasterWheel : public ColourAdjustTest, public ::testing::WithParamInterface<AdjustCase> {};

TEST_P(MasterWheel, AddsAndClampsPerCategory)
{
    const AdjustCase& k = GetParam();
    if (k.category != 0)
        selectCategory(k.category);
    report(k.category, k.start);
    QSignalSpy lift(panel, &CameraControlColourAdjust::liftChanged);
    QSignalSpy gamma(panel, &CameraControlColourAdjust::gammaChanged);
    QSignalSpy gain(panel, &CameraControlColourAdjust::gainChanged);
    SwitcherGraphicsWheel* mw = panel->masterWheel();
    const double half = mw->size().width() / 2;
    ASSERT_EQ(half, 50);
    const Qt::KeyboardModifiers m = k.alt ? Qt::AltModifier : Qt::NoModifier;
    const double step = k.drags < 0 ? -half : half;
    for (int i = 0; i < std::abs(k.drags); ++i) {
        // The starting point leaves room for the whole drag on the 100 wide wheel: 10 to 60 going
        // right, 90 to 40 going left.
        const QPointF from(step < 0 ? 90 : 10, 5);
        press(mw, from, m);
        move(mw, from + QPointF(step, 0), m);
        release(mw, from + QPointF(step, 0));
    }
    QSignalSpy* spies[3] = {&lift, &gamma, &gain};
    // One signal per drag, and silence from the two categories that are not shown.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(spies[c]->count(), c == k.category ? std::abs(k.drags) : 0) << c;
    // No report arrives between drags, so the panel must build on its own last result. With three
    // drags from red 1 the values are 1.5, 2 and again 2, stopped by the limit.
    const ColourRGBY sent = spies[k.category]->last()[0].value<ColourRGBY>();
    EXPECT_NEAR(sent.r, k.expected.r, 1e-9);
    EXPECT_NEAR(sent.g, k.expected.g, 1e-9);
    EXPECT_NEAR(sent.b, k.expected.b, 1e-9);
    EXPECT_NEAR(sent.y, k.expected.y, 1e-9);
}

// The cases cross the limits of each category: -2 to 2 for lift, -4 to 4 for gamma, 0 to 16 for
// gain. Each channel is clamped on its own: gain 0.2 - 0.5 stops at 0 while 15.9 - 0.5 gives 15.4.
INSTANTIATE_TEST_SUITE_P(
    ColourAdjust, MasterWheel,
    ::testing::Values(AdjustCase{0, ColourRGBY(0, 0, 0, 0), 1, true, ColourRGBY(0, 0, 0, 0.5)},
                      AdjustCase{0, ColourRGBY(0, 0.2, 1, 0), 1, false, ColourRGBY(0.5, 0.7, 1.5, 0.5)},
                      AdjustCase{0, ColourRGBY(1, 1.6, 0, 0), 3, false, ColourRGBY(2, 2, 1.5, 1.5)},
                      AdjustCase{0, ColourRGBY(-1.8, 0, 0, -1.9), -1, false, ColourRGBY(-2, -0.5, -0.5, -2)},
                      AdjustCase{1, ColourRGBY(3.8, 0, 0, 0), 1, false, ColourRGBY(4, 0.5, 0.5, 0.5)},
                      AdjustCase{1, ColourRGBY(0, 0, 0, 3.9), 1, true, ColourRGBY(0, 0, 0, 4)},
                      AdjustCase{2, ColourRGBY(0.2, 1, 15.9, 1), -1, false, ColourRGBY(0, 0.5, 15.4, 0.5)},
                      AdjustCase{2, ColourRGBY(1, 1, 1, 15.8), 1, false, ColourRGBY(1.5, 1.5, 1.5, 16)}),
    adjustCaseName);

TEST_F(ColourAdjustTest, ControlDragsOnTheWheelAndReadoutDragsAddToo)
{
    panel->setLift(ColourRGBY(0.1, 0.2, 0.3, 0.4));
    QSignalSpy lift(panel, &CameraControlColourAdjust::liftChanged);
    QSignalSpy chroma(panel, &CameraControlColourAdjust::liftYCbCrChanged);
    CameraControlColourWheel* wheel = panel->colourWheel();
    const QPointF c = wheel->centre();
    const double side = std::min(wheel->size().width(), wheel->size().height());
    // With Control held the wheel adds one amount to the channels instead of changing chroma, so
    // liftChanged fires and liftYCbCrChanged does not.
    press(wheel, c, Qt::ControlModifier);
    move(wheel, c + QPointF(side / 4 >= 1 ? int(side / 4) : 1, 0));
    release(wheel, c + QPointF(int(side / 4), 0));
    ASSERT_EQ(lift.count(), 1);
    EXPECT_EQ(chroma.count(), 0);
    // The amount is the drag in whole pixels over the wheel's shorter side. A side of 62 would
    // give 15 / 62, about 0.242, which is why a plain 0.25 is not used.
    const double added = int(side / 4) / side;
    EXPECT_NEAR(lift[0][0].value<ColourRGBY>().r, 0.1 + added, 1e-9);
    EXPECT_NEAR(lift[0][0].value<ColourRGBY>().y, 0.4 + added, 1e-9);

    // The readout's increments are added unscaled (the readout shows lift halved).
    lift.clear();
    SwitcherGraphicsSlideLabel* green = panel->readout()->label(1);
    const QPointF p(10, green->size().height() / 2);
    press(green, p);
    // 50 pixels add 0.1 to the stored value, and only to the channel whose label is dragged.
    move(green, p + QPointF(50, 0));
    release(green, p + QPointF(50, 0));
    ASSERT_EQ(lift.count(), 1);
    const ColourRGBY v = lift[0][0].value<ColourRGBY>();
    // The wheel's earlier addition is still included, although no report has confirmed it.
    EXPECT_NEAR(v.g, 0.2 + added + 0.1, 1e-9);
    EXPECT_NEAR(v.r, 0.1 + added, 1e-9);
}

TEST_F(ColourAdjustTest, ADoubleClickResetsRgbToTheCategorysDefaults)
{
    const struct {
        int category;
        ColourRGBY start, expected;
    } cases[] = {{0, ColourRGBY(0.5, 0.2, 0.1, 0.3), ColourRGBY(0, 0, 0, 0.3)},
                 {1, ColourRGBY(-1, 2, 3, -0.5), ColourRGBY(0, 0, 0, -0.5)},
                 {2, ColourRGBY(4, 5, 6, 7), ColourRGBY(1, 1, 1, 7)}};
    for (const auto& k : cases) {
        if (k.category != panel->getCurrentColourCategory())
            selectCategory(k.category);
        // The starting luma differs in each case, to show that the reset leaves it alone.
        report(k.category, k.start);
        QSignalSpy lift(panel, &CameraControlColourAdjust::liftChanged);
        QSignalSpy gamma(panel, &CameraControlColourAdjust::gammaChanged);
        QSignalSpy gain(panel, &CameraControlColourAdjust::gainChanged);
        // Slightly off the centre, so the reset does not depend on hitting the exact middle.
        doubleClick(panel->colourWheel(), panel->colourWheel()->centre() + QPointF(3, 3));
        QSignalSpy* spies[3] = {&lift, &gamma, &gain};
        ASSERT_EQ(spies[k.category]->count(), 1) << k.category;
        EXPECT_EQ(spies[k.category]->first()[0].value<ColourRGBY>(), k.expected);
        // Ties the numbers written here to the model's own table of defaults.
        EXPECT_EQ(CameraControlColourModel::kDefaultRGBY[k.category].r, k.expected.r);
    }
}

TEST_F(ColourAdjustTest, ResetMenuItemsActByIdAndResetAllKeepsItsOrder)
{
    std::vector<std::string> order;
    // Declared after the vector and so destroyed before it, which cuts the connections while the
    // vector they write to still exists.
    QObject ctx;
    QObject::connect(panel, &CameraControlColourAdjust::liftReset, &ctx, [&] { order.push_back("lift"); });
    QObject::connect(panel, &CameraControlColourAdjust::gammaReset, &ctx, [&] { order.push_back("gamma"); });
    QObject::connect(panel, &CameraControlColourAdjust::gainReset, &ctx, [&] { order.push_back("gain"); });
    QObject::connect(panel, &CameraControlColourAdjust::copySettings, &ctx, [&] { order.push_back("copy"); });
    QObject::connect(panel, &CameraControlColourAdjust::pasteSettings, &ctx, [&] { order.push_back("paste"); });
    ComboBoxPopupMenu* menu = panel->resetMenu();
    // 3 is Reset All and must emit lift, gamma and gain in that order. 99 and -1 match no item and
    // add nothing. 6 is left out because it opens a question.
    for (int id : {0, 1, 2, 4, 5, 3, 99, -1})
        emit menu->activated(id);
    EXPECT_EQ(order, std::vector<std::string>({"lift", "gamma", "gain", "copy", "paste", "lift", "gamma", "gain"}));
    const QStringList expected{"Reset Lift", "Reset Gamma", "Reset Gain", "Reset All", "Copy", "Paste",
                               "Paste to all..."};
    QStringList texts;
    for (QAction* a : menu->fakeMenu()->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, expected);
}

TEST_F(ColourAdjustTest, PasteItemsFollowTheCopyBufferAndPasteToAllWaitsForTheQuestion)
{
    ComboBoxPopupMenu* menu = panel->resetMenu();
    panel->setPasteMenuItemEnabled(false);
    EXPECT_FALSE(menu->getActionById(5)->isEnabled());
    EXPECT_FALSE(menu->getActionById(6)->isEnabled());
    // Copy does not depend on the buffer and stays available.
    EXPECT_TRUE(menu->getActionById(4)->isEnabled());
    panel->setPasteMenuItemEnabled(true);
    EXPECT_TRUE(menu->getActionById(5)->isEnabled());
    EXPECT_TRUE(menu->getActionById(6)->isEnabled());

    QSignalSpy all(panel, &CameraControlColourAdjust::pasteSettingsToAll);
    answerPopup(false);
    emit menu->activated(6);
    EXPECT_EQ(all.count(), 0) << "cancelled";
    EXPECT_EQ(popupButton, QStringLiteral("Cancel"));
    EXPECT_TRUE(popupText.startsWith(QStringLiteral("Do you want to apply these settings to all unlocked")));
    answerPopup(true);
    emit menu->activated(6);
    EXPECT_EQ(all.count(), 1);
    EXPECT_EQ(popupButton, QStringLiteral("Paste to all"));
    EXPECT_TRUE(PopupDialog::dialogs().isEmpty()) << "the popup is deleted";
}

TEST_F(ColourAdjustTest, ColourBarsToggleAgainstTheLastReportAndTheDetailGroupFollowsReports)
{
    ComboBoxPopupMenu* menu = panel->settingsMenu();
    QSignalSpy bars(panel, &CameraControlColourAdjust::colourBarsChanged);
    // The request is the opposite of the last reported state, not of the last request, so two
    // activations without a report both ask for true.
    emit menu->activated(0);
    emit menu->activated(0);
    ASSERT_EQ(bars.count(), 2);
    EXPECT_TRUE(bars[0][0].toBool());
    EXPECT_TRUE(bars[1][0].toBool()) << "no report in between: the same request";
    EXPECT_EQ(menu->getActionById(0)->text(), QStringLiteral("Show Color Bars"));
    panel->setColourBarsEnabled(true);
    EXPECT_EQ(menu->getActionById(0)->text(), QStringLiteral("Hide Color Bars"));
    emit menu->activated(0);
    EXPECT_FALSE(bars[2][0].toBool());
    panel->setColourBarsEnabled(false);
    EXPECT_EQ(menu->getActionById(0)->text(), QStringLiteral("Show Color Bars"));

    QSignalSpy detail(panel, &CameraControlColourAdjust::detailLevelChanged);
    // Ids 1 to 4 stand for detail levels 0 to 3. Id 5 belongs to no level, hence four signals from
    // five activations.
    for (int id : {1, 2, 3, 4, 5})
        emit menu->activated(id);
    ASSERT_EQ(detail.count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(detail[i][0].toInt(), i);

    panel->setDetailLevel(2);
    // Level 2 belongs to id 3, and the other three items must be unchecked.
    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ(menu->getActionById(id)->isChecked(), id == 3) << id;
    // Levels outside 0 to 3 are ignored and the previous check mark stays.
    panel->setDetailLevel(7);
    panel->setDetailLevel(-1);
    EXPECT_TRUE(menu->getActionById(3)->isChecked());
    panel->setDetailLevel(0);
    EXPECT_TRUE(menu->getActionById(1)->isChecked());
    EXPECT_FALSE(menu->getActionById(3)->isChecked());
    // The count has not moved since the activations, so reported levels are not sent back as
    // requests.
    EXPECT_EQ(detail.count(), 4);
}

TEST_F(ColourAdjustTest, MenuButtonsOpenTheirMenuAndAreUncheckedWhenItHides)
{
    SwitcherGraphicsButton* reset = panel->resetButton();
    clickCentre(reset);
    EXPECT_TRUE(reset->isChecked());
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->resetMenu()->fakeMenu()->isVisible(); }));
    EXPECT_EQ(panel->resetMenu()->fakeMenu()->activeAction(), nullptr);
    // Right edges aligned under the button.
    const QRect g = panel->resetMenu()->fakeMenu()->geometry();
    // The menu is a window with global coordinates, so the button's position is taken from the
    // scene through the view to the screen.
    const QPoint buttonGlobal = view.viewport()->mapToGlobal(view.mapFromScene(reset->scenePos()));
    EXPECT_EQ(g.top(), buttonGlobal.y() + int(reset->size().height()));
    panel->resetMenu()->hide();
    // The button is released some time after the menu hides, so the test waits instead of checking
    // at once.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !reset->isChecked(); }));

    SwitcherGraphicsButton* settings = panel->settingsButton();
    clickCentre(settings);
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->settingsMenu()->fakeMenu()->isVisible(); }));
    // This menu lines up with the left edge of its button.
    EXPECT_EQ(panel->settingsMenu()->fakeMenu()->geometry().left(),
              view.viewport()->mapToGlobal(view.mapFromScene(settings->scenePos())).x());
    panel->settingsMenu()->hide();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !settings->isChecked(); }));
}

TEST_F(ColourAdjustTest, ExpandButtonLayoutAndDisabledLook)
{
    QSignalSpy expand(panel, &CameraControlColourAdjust::expandButtonClicked);
    clickCentre(panel->expandButton());
    ASSERT_EQ(expand.count(), 1);
    EXPECT_TRUE(expand[0][0].toBool());
    EXPECT_TRUE(panel->isExpandButtonChecked());
    // Setting the state from code must not emit the signal; the count stays at the one real click.
    panel->setExpandButtonChecked(false);
    EXPECT_FALSE(panel->isExpandButtonChecked());
    EXPECT_EQ(expand.count(), 1);

    // Layout: 17 : 84 between tab bar and page; the tabs share the bar between its margins.
    EXPECT_EQ(panel->tabBar()->size().height(), 17);
    EXPECT_EQ(panel->stack()->size().height(), 84);
    // (300 - 2 * 15) / 3 = 90, so the second tab starts at 15 + 90 = 105.
    EXPECT_EQ(panel->tabButton(0)->size().width(), 90);
    EXPECT_EQ(panel->tabButton(1)->pos().x(), 15 + 90);
    const QRectF wheel = panel->colourWheel()->geometry();
    const double areaH = panel->wheelArea()->size().height();
    // The wheel takes 72 percent of the panel's width, 216 here, unless the height of its area is
    // smaller.
    EXPECT_EQ(wheel.width(), std::min(0.72 * 300, areaH));
    EXPECT_EQ(wheel.center().x(), 150);
    EXPECT_EQ(panel->expandButton()->geometry().right(), 300 - 47);
    EXPECT_EQ(panel->expandButton()->geometry().bottom(), wheel.bottom());
    EXPECT_EQ(panel->resetButton()->geometry().right(), 300 - 12);
    EXPECT_EQ(panel->settingsButton()->pos().x(), 12);
    EXPECT_EQ(panel->readout()->size().width(), 300);

    // Disabling the panel reaches its children, so a tab click neither switches the category nor
    // asks for values.
    panel->setEnabled(false);
    EXPECT_FALSE(panel->colourWheel()->isEnabled());
    QSignalSpy flush(panel, &CameraControlColourAdjust::flushRequest);
    clickCentre(panel->tabButton(2));
    EXPECT_EQ(flush.count(), 0) << "a locked camera's panel takes no input";
}

} // namespace
