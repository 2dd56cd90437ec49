// Colour generators and downstream keys palettes against the simulated switcher.
#include "VideoPalettesTestSupport.h"

#include "SidebarButtons.h"
#include "SidebarColourGenerators.h"
#include "SidebarDownstreamKeys.h"
#include "SidebarFragments.h"
#include "SidebarLabels.h"
#include "SidebarValueControls.h"
#include "SidebarView.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>

#include <cmath>

using namespace vp;

namespace {

// Runs the colour generator and downstream key palettes against a simulated switcher and checks
// both directions: what a control sends, and how a report moves the controls. Each fixture builds
// a connection, the switcher's objects, one model per object and a palette over the models, then
// takes them down in reverse. Tests set a mark, act on a control or a model, and read the commands
// sent since the mark. Results come back through the event loop, so values are polled with
// waitUntil(), and a claim that nothing was sent follows a wait.
struct ColourFixture : ::testing::Test {
    void SetUp() override
    {
        Layout l;
        l.colours = 2;
        conn = std::make_unique<Connection>(topology(l));
        ASSERT_TRUE(conn->ok()) << conn->error();
        colours = conn->inputsAs<IVynSwitcherInputColor>(IID_IVynSwitcherInputColor);
        ASSERT_EQ(colours.size(), 2u);
        // The models get raw pointers, so the vector keeps its references until TearDown() has
        // deleted the models.
        for (int i = 0; i < 2; ++i)
            models << new SidebarModelColourGenerator(i, colours[size_t(i)].get());
        palette = std::make_unique<SidebarWidgetColourGenerators>();
        palette->connectToModels(models);
        // Flushing comes after connectToModels(), so the values the models announce find the
        // palette listening.
        for (auto* m : models)
            m->flush();
        // The dump starts every generator at 180 degrees, half saturation, half luma.
        ASSERT_TRUE(waitUntil([&] { return palette->controls()[1]->hueBox()->value() > 179.9; }));
    }
    void TearDown() override
    {
        // The palette goes while the models it is connected to still exist, the models go before
        // the switcher interfaces they were given, and the connection that supplied those
        // interfaces goes last.
        palette.reset();
        qDeleteAll(models);
        models.clear();
        colours.clear();
        conn.reset();
    }
    // The start value -1 is one that no test expects, so a getter that writes nothing cannot be
    // taken for a match. sat() and luma() work the same way.
    double hue(int g)
    {
        double v = -1;
        colours[size_t(g)]->GetHue(&v);
        return v;
    }
    double sat(int g)
    {
        double v = -1;
        colours[size_t(g)]->GetSaturation(&v);
        return v;
    }
    double luma(int g)
    {
        double v = -1;
        colours[size_t(g)]->GetLuma(&v);
        return v;
    }

    std::unique_ptr<Connection> conn;
    std::vector<COMPtr<IVynSwitcherInputColor>> colours;
    QList<SidebarModelColourGenerator*> models;
    std::unique_ptr<SidebarWidgetColourGenerators> palette;
};

} // namespace

TEST_F(ColourFixture, FlushShowsEveryGeneratorOnTheScalesOfItsControls)
{
    for (SidebarWidgetColourGeneratorControls* c : palette->controls()) {
        // Hue is shown in degrees and the other two in percent, while the sliders count in tenths:
        // 50.0 percent is slider position 500.
        EXPECT_NEAR(c->hueBox()->value(), 180.0, 1e-9);
        EXPECT_EQ(c->hueSlider()->value(), 1800); // 180 / 359.9 * 3599
        EXPECT_NEAR(c->satBox()->value(), 50.0, 1e-9);
        EXPECT_EQ(c->satSlider()->value(), 500);
        EXPECT_NEAR(c->lumBox()->value(), 50.0, 1e-9);
        EXPECT_EQ(c->lumSlider()->value(), 500);
    }
    ASSERT_EQ(palette->groupButtons().size(), 2);
    EXPECT_EQ(palette->groupButtons()[1]->text(), QStringLiteral("Color 2:"));
    EXPECT_TRUE(palette->groupButtons()[0]->isChecked());
    EXPECT_FALSE(palette->groupButtons()[1]->isChecked());
    EXPECT_EQ(palette->currentGroup(), 0);
}

// Each control of a generator sends all three components; the switcher's report brings them back.
TEST_F(ColourFixture, EveryControlSendsTheColourOfItsGenerator)
{
    // The rows share one fixture and build on each other, so their order matters. Generator 1 goes
    // to saturation 0.25, then to hue 90 with 0.25 kept, then to saturation 0.75, then to luma
    // 0.1; each row expects what the earlier ones left.
    struct Row {
        const char* name;
        int generator;
        std::function<void(SidebarWidgetColourGeneratorControls*)> act;
        double hue, sat, luma; // as the switcher reports them afterwards
    };
    // The cast selects QAbstractSlider::setValue() by static type, whatever setValue() the
    // slider's own class may declare.
    const Row rows[] = {
        {"hue slider at its end is 359.9 degrees", 0,
         [](auto* c) { static_cast<QAbstractSlider*>(c->hueSlider())->setValue(3599); }, 359.9, 0.5, 0.5},
        {"saturation slider", 1, [](auto* c) { static_cast<QAbstractSlider*>(c->satSlider())->setValue(250); }, 180.0,
         0.25, 0.5},
        {"luminance slider", 0, [](auto* c) { static_cast<QAbstractSlider*>(c->lumSlider())->setValue(1000); },
         359.9, 0.5, 1.0},
        {"hue box in degrees", 1, [](auto* c) { c->hueBox()->userSetValue(90.0); }, 90.0, 0.25, 0.5},
        {"saturation box in percent", 1, [](auto* c) { c->satBox()->userSetValue(75.0); }, 90.0, 0.75, 0.5},
        {"luminance box in percent", 1, [](auto* c) { c->lumBox()->userSetValue(10.0); }, 90.0, 0.75, 0.1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        conn->mark();
        r.act(palette->controls()[r.generator]);
        ASSERT_TRUE(conn->waitSent("CClV", 1));
        for (const sim::DecodedAtom& a : conn->sent("CClV"))
            EXPECT_EQ(a.get("colour"), uint64_t(r.generator));
        // The switcher's objects are polled before the controls are looked at, which shows that
        // the command took effect there and not just in the palette.
        ASSERT_TRUE(waitUntil([&] {
            return std::fabs(hue(r.generator) - r.hue) < 1e-6 && std::fabs(sat(r.generator) - r.sat) < 1e-6 &&
                   std::fabs(luma(r.generator) - r.luma) < 1e-6;
        })) << hue(r.generator) << " " << sat(r.generator) << " " << luma(r.generator);
        // Counted after the new colour has come back, so a second command for an unchanged
        // component has had time to show up.
        EXPECT_EQ(conn->sent("CClV").size(), 1u) << "only the part that changed";
        SidebarWidgetColourGeneratorControls* c = palette->controls()[r.generator];
        // The controls show the reported colour (all three components) once the reports are in.
        EXPECT_TRUE(waitUntil([&] {
            // The hue may be off by half a tenth of a degree, the step in which it travels.
            // Saturation is checked on both scales: 0.25 must give 25 in the box and 250 on the
            // slider.
            return std::fabs(c->hueBox()->value() - r.hue) < 0.05 && std::fabs(c->satBox()->value() - r.sat * 100) < 1e-6 &&
                   std::fabs(c->lumBox()->value() - r.luma * 100) < 1e-6 &&
                   c->satSlider()->value() == int(std::lround(r.sat * 1000));
        })) << c->hueBox()->value() << " " << c->satBox()->value() << " " << c->lumBox()->value();
    }
}

// The hue fraction is scaled by 359.9, not 360: 0.5 gives 179.95 degrees, or 1799.5 tenths, which
// rounds to 1800 and is reported as 180.0. The report sent first sets hue 100 tenths, which is
// 10.0 degrees, and leaves saturation and luma at 500, so the hue is the one component that
// changes.
TEST_F(ColourFixture, HalfScaleHueSendsHalfOf359Point9Degrees)
{
    // From another hue: a value the switcher holds already is not sent again.
    conn->sim().SendAtom(sim::BuildCatalogueAtom("ColV", {{"colour", 0}, {"hue", 100}, {"saturation", 500},
                                                         {"luma", 500}}));
    ASSERT_TRUE(waitUntil([&] { return std::fabs(hue(0) - 10.0) < 1e-9; }));
    conn->mark();
    models[0]->userChangedColour(0.5, 0.5, 0.5);
    ASSERT_TRUE(waitUntil([&] { return std::fabs(hue(0) - 180.0) < 1e-9 && !conn->sent("CClV").empty(); }));
    // 179.95 degrees travel as tenths, rounded.
    bool sawHue = false;
    // Bit 0 of the mask says that the command carries a hue, so the field is compared only where
    // that bit is set. The flag sawHue keeps the loop from passing when no command had it.
    for (const sim::DecodedAtom& a : conn->sent("CClV"))
        if (a.get("mask") & 1) {
            EXPECT_EQ(a.get("hue"), 1800u);
            sawHue = true;
        }
    EXPECT_TRUE(sawHue);
}

TEST_F(ColourFixture, AReportMovesTheControlsAndSendsNothingBack)
{
    // The spy counts colourChanged, the signal for a change made by the user. If moving the
    // controls to a reported value raised it, the report would go back to the switcher as a
    // command.
    QSignalSpy user(palette->controls()[1], &SidebarWidgetColourGeneratorControls::colourChanged);
    conn->mark();
    conn->sim().SendAtom(sim::BuildCatalogueAtom("ColV", {{"colour", 1}, {"hue", 3599}, {"saturation", 200},
                                                         {"luma", 900}}));
    SidebarWidgetColourGeneratorControls* c = palette->controls()[1];
    ASSERT_TRUE(waitUntil([&] { return c->satSlider()->value() == 200; }));
    EXPECT_EQ(c->hueSlider()->value(), 3599);
    EXPECT_NEAR(c->hueBox()->value(), 359.9, 1e-9);
    EXPECT_EQ(c->lumSlider()->value(), 900);
    // Gives a wrongly sent command time to appear before its absence is checked.
    settle();
    EXPECT_EQ(user.count(), 0);
    EXPECT_TRUE(conn->sent("CClV").empty());
    // The other generator is untouched.
    EXPECT_EQ(palette->controls()[0]->satSlider()->value(), 500);
}

TEST_F(ColourFixture, AGreyPickedInTheDialogKeepsTheGeneratorsHue)
{
    // A colour without saturation has no hue of its own, and QColor gives -1 for it, so the
    // generator's 180 degrees must survive both greys. The last row is a real colour: 0.25 * 359.9
    // is 89.975 degrees, sent as 900 tenths and thus within 0.05 of the expected hue.
    struct Row {
        const char* name;
        double pickedHue, sat, luma;
        double sentHue; // degrees
    } rows[] = {
        {"grey", 0.0, 0.0, 0.3, 180.0},
        {"grey without a hue", -1.0, 0.0, 0.6, 180.0},
        {"a colour", 0.25, 0.8, 0.5, 0.25 * 359.9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        conn->mark();
        palette->controls()[0]->swatch()->colourChanged(r.pickedHue, r.sat, r.luma);
        // Luma is a usable sign of arrival because each row changes it, from 0.5 to 0.3, 0.6 and
        // back to 0.5, so an old value cannot end the wait.
        ASSERT_TRUE(waitUntil([&] { return std::fabs(luma(0) - r.luma) < 1e-6; }));
        EXPECT_NEAR(hue(0), r.sentHue, 0.05);
        // Hue counts tenths from 0 to 3599; 3600 would be a full turn, which the scale leaves out.
        for (const sim::DecodedAtom& a : conn->sent("CClV"))
            if (a.get("mask") & 1) {
                EXPECT_LT(a.get("hue"), 3600u);
            }
        // The controls must have caught up before the next row, which starts from the colour they
        // show.
        ASSERT_TRUE(waitUntil([&] { return std::fabs(palette->controls()[0]->lumBox()->value() - r.luma * 100) < 1e-6; }));
    }
}

// The swatch's colour dialog, accepted: with nothing changed in it nothing is sent (the dialog's
// 8-bit colour never comes back as saturation 498 for 500), with one part changed only that part.
TEST_F(ColourFixture, TheColourDialogSendsOnlyWhatWasChangedInIt)
{
    // The masks are those expected in the commands to generator 0: none for an untouched dialog,
    // and a single command with just the hue bit for a changed hue.
    struct Row {
        const char* name;
        int hue; // degrees set in the dialog, < 0 to leave the colour as it opened
        std::vector<uint64_t> masks;
    } const rows[] = {{"nothing changed", -1, {}}, {"the hue changed", 90, {1}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        conn->mark();
        bool accepted = false;
        // The timer starts before the click because a modal dialog can keep click() from returning
        // until it is closed. The timer still fires in the dialog's event loop, finds the dialog
        // there and closes it.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped first, so that no further timeout handles the same dialog again.
            poll.stop();
            // Saturation and lightness are taken from the colour the dialog opened with, so the
            // hue is the one part that differs on accept.
            const QColor opened = dialog->currentColor();
            if (r.hue >= 0)
                dialog->setCurrentColor(QColor::fromHsl(r.hue, opened.hslSaturation(), opened.lightness()));
            dialog->accept();
            accepted = true;
        });
        poll.start(5);
        palette->controls()[0]->swatch()->click();
        ASSERT_TRUE(waitUntil([&] { return accepted; }));
        // A later command on the other generator: whatever the dialog sent went out before it.
        models[1]->userChangedColour(0.5, 0.5, r.hue >= 0 ? 0.3 : 0.7);
        // The marker uses luma 0.7 in the first row and 0.3 in the second, because a value the
        // switcher already holds is not sent and this wait would then run out.
        ASSERT_TRUE(waitUntil([&] {
            for (const sim::DecodedAtom& a : conn->sent("CClV"))
                if (a.get("colour") == 1)
                    return true;
            return false;
        }));
        std::vector<uint64_t> masks;
        for (const sim::DecodedAtom& a : conn->sent("CClV"))
            if (a.get("colour") == 0)
                masks.push_back(a.get("mask"));
        EXPECT_EQ(masks, r.masks);
        // The tight tolerance tells 0.5 from 0.498, the value that a round trip through 8 bits
        // would leave.
        EXPECT_NEAR(sat(0), 0.5, 1e-9);
        EXPECT_NEAR(luma(0), 0.5, 1e-9);
        // The tolerance lets the hue land one tenth of a degree beside 90 after the dialog's
        // conversions.
        if (r.hue >= 0)
            EXPECT_TRUE(waitUntil([&] { return std::fabs(hue(0) - 90.0) < 0.15; })) << hue(0);
    }
}

// One step up from the maximum lands on exactly 0.0, so 359.9 and 0.0 are neighbours and no
// remainder of the step is carried over.
TEST_F(ColourFixture, HueBoxWrapsAtItsTopAndCannotReach360)
{
    SidebarWidgetSpinBox* box = palette->controls()[0]->hueBox();
    EXPECT_DOUBLE_EQ(box->maximum(), 359.9);
    box->setValue(359.9);
    box->stepBy(1);
    EXPECT_DOUBLE_EQ(box->value(), 0.0);
}

// Emitting pressed() without a click shows that the group is selected on the press itself, before
// a click could open the dialog.
TEST_F(ColourFixture, PressingASwatchSelectsItsGroupFirst)
{
    palette->controls()[1]->swatch()->pressed();
    EXPECT_EQ(palette->currentGroup(), 1);
    EXPECT_TRUE(palette->groupButtons()[1]->isChecked());
    EXPECT_FALSE(palette->groupButtons()[0]->isChecked());
    palette->groupButtons()[0]->click();
    EXPECT_EQ(palette->currentGroup(), 0);
}

// ---- downstream keys --------------------------------------------------------------------------

namespace {

// Same build and teardown order as the colour fixture, with two keyers. Each model also takes the
// switcher's root object besides its own keyer.
struct DskFixture : ::testing::Test {
    void SetUp() override
    {
        Layout l;
        l.dsks = 2;
        conn = std::make_unique<Connection>(topology(l));
        ASSERT_TRUE(conn->ok()) << conn->error();
        keys = conn->objects<IVynSwitcherDownstreamKeyIterator, IVynSwitcherDownstreamKey>(
            IID_IVynSwitcherDownstreamKeyIterator);
        ASSERT_EQ(keys.size(), 2u);
        for (int i = 0; i < 2; ++i)
            models << new SidebarModelDownstreamKey(i, keys[size_t(i)].get(), conn->root());
        palette = std::make_unique<SidebarWidgetDownstreamKeys>();
        palette->connectToModels(models);
        for (auto* m : models)
            m->flush();
        // A filled source list in the second section is the sign that the reports caused by the
        // flush have reached the palette.
        ASSERT_TRUE(waitUntil([&] { return section(1)->sources()->fillCombo()->count() > 0; }));
    }
    void TearDown() override
    {
        palette.reset();
        qDeleteAll(models);
        models.clear();
        keys.clear();
        conn.reset();
    }
    SidebarWidgetDownstreamKey* section(int i) { return palette->sections()[i]; }

    std::unique_ptr<Connection> conn;
    std::vector<COMPtr<IVynSwitcherDownstreamKey>> keys;
    QList<SidebarModelDownstreamKey*> models;
    std::unique_ptr<SidebarWidgetDownstreamKeys> palette;
};

} // namespace

// The numbers fit together: the first section runs from 16 to 456, the separator is at 471, and
// the second section starts 16 below it at 487. With the same height of 440 that one ends at 927,
// which leaves a margin of 16 up to 943.
TEST_F(DskFixture, SectionsSitAtAFixedPitchAndTheHeightFollowsTheKeyerCount)
{
    EXPECT_EQ(palette->height(), 943);
    EXPECT_EQ(section(0)->pos(), QPoint(16, 16));
    EXPECT_EQ(section(1)->pos(), QPoint(16, 487));
    EXPECT_TRUE(palette->border()->separators().contains(471));
    EXPECT_EQ(section(0)->size(), QSize(272, 440));
    EXPECT_EQ(section(0)->title()->text(), QStringLiteral("Key 1"));
    EXPECT_EQ(section(1)->title()->text(), QStringLiteral("Key 2"));
    // Every input the keyer may use, by long name; a markup-like name is plain text in the list.
    EXPECT_TRUE(section(0)->sources()->fillCombo()->findText(QStringLiteral("<b>X</b> long")) >= 0);
}

TEST_F(DskFixture, EveryControlSendsItsCommandToItsOwnKeyer)
{
    // Each row names the command code it must cause, the action on a section, and a check on the
    // keyer's own interface that the change arrived.
    struct Row {
        const char* name;
        const char* code;
        std::function<void(SidebarWidgetDownstreamKey*)> act;
        std::function<bool(IVynSwitcherDownstreamKey*)> reported;
    };
    // The order matters. Invert is clicked before pre-multiplied goes on, since that disables the
    // keying controls and a disabled button ignores click(). The reset comes after the left edge
    // was moved to -3.5, so going back to -16 is a real change. Clip and gain are percent in the
    // box and fractions on the keyer: 25 becomes 0.25.
    const Row rows[] = {
        {"rate", "CDsR", [](auto* s) { s->rate()->userSetFrames(40); },
         [](auto* k) { uint32_t r = 0; return k->GetRate(&r) == S_OK && r == 40; }},
        {"fill source", "CDsF", [](auto* s) { s->sources()->fillCombo()->activated(2); }, // BLK, CAM1, <b>X</b>
         [](auto* k) { int64_t i = -1; return k->GetInputFill(&i) == S_OK && i == 2; }},
        {"key source", "CDsC", [](auto* s) { s->sources()->cutCombo()->activated(3); },
         [](auto* k) { int64_t i = -1; return k->GetInputCut(&i) == S_OK && i == 3; }},
        {"mask switch", "CDsM", [](auto* s) { s->maskSwitch()->click(); },
         [](auto* k) { bool m = false; return k->GetMasked(&m) == S_OK && m; }},
        {"mask edges", "CDsM", [](auto* s) { s->mask()->leftSpin()->userSetValue(-3.5); },
         [](auto* k) { double v = 0; return k->GetMaskLeft(&v) == S_OK && std::fabs(v + 3.5) < 1e-9; }},
        {"clip", "CDsG", [](auto* s) { s->keying()->clip()->spinBox()->userSetValue(25); },
         [](auto* k) { double v = 0; return k->GetClip(&v) == S_OK && std::fabs(v - 0.25) < 1e-9; }},
        {"gain", "CDsG", [](auto* s) { s->keying()->gain()->spinBox()->userSetValue(80); },
         [](auto* k) { double v = 0; return k->GetGain(&v) == S_OK && std::fabs(v - 0.8) < 1e-9; }},
        {"invert", "CDsG", [](auto* s) { s->keying()->invert()->click(); },
         [](auto* k) { bool i = false; return k->GetInverse(&i) == S_OK && i; }},
        {"pre-multiplied switch", "CDsG", [](auto* s) { s->premultipliedSwitch()->click(); },
         [](auto* k) { bool p = false; return k->GetPreMultiplied(&p) == S_OK && p; }},
        {"reset mask", "CDsM", [](auto* s) { s->menu()->itemClicked(0); },
         [](auto* k) { double v = 0; return k->GetMaskLeft(&v) == S_OK && std::fabs(v + 16) < 1e-9; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        conn->mark();
        r.act(section(1));
        ASSERT_TRUE(conn->waitSent(r.code));
        // Keyers are numbered from 0 in the commands, so the second section must address 1.
        for (const sim::DecodedAtom& a : conn->sent(r.code))
            EXPECT_EQ(a.get("dsk"), 1u);
        EXPECT_TRUE(waitUntil([&] { return r.reported(keys[1].get()); }));
    }
    // The first keyer got none of it.
    uint32_t rate = 0;
    keys[0]->GetRate(&rate);
    EXPECT_NE(rate, 40u);
}

TEST_F(DskFixture, ReportsShowWithoutSendingAndControlsFollowTheSwitches)
{
    SidebarWidgetDownstreamKey* s = section(0);
    QSignalSpy rect(s->mask(), &SidebarFragmentMask::rectChanged);
    QSignalSpy rate(s->rate(), &SidebarRateEdit::framesChanged);
    conn->mark();
    // Mask edges travel as signed 16-bit thousandths in unsigned fields, hence the double cast:
    // -8000 is stored as 57536 and read back as -8.0. Clip and gain are thousandths as well.
    conn->sim().SendAtom(sim::BuildCatalogueAtom(
        "DskP", {{"dsk", 0}, {"rate", 50}, {"premultiplied", 1}, {"clip", 300}, {"gain", 700}, {"masked", 0},
                 {"top", uint16_t(int16_t(4000))}, {"bottom", uint16_t(int16_t(-4000))},
                 {"left", uint16_t(int16_t(-8000))}, {"right", uint16_t(int16_t(8000))}}));
    ASSERT_TRUE(waitUntil([&] { return s->rate()->frames() == 50; }));
    // Rate and mask reach their controls separately, so each gets its own wait.
    ASSERT_TRUE(waitUntil([&] { return std::fabs(s->mask()->leftSpin()->value() + 8.0) < 1e-9; }));
    // Mask off: the edges are disabled but show the reported rectangle.
    EXPECT_FALSE(s->maskSwitch()->isChecked());
    EXPECT_FALSE(s->mask()->isEnabled());
    EXPECT_NEAR(s->mask()->topSpin()->value(), 4.0, 1e-9);
    // Pre-multiplied: clip, gain and invert are disabled.
    EXPECT_TRUE(s->premultipliedSwitch()->isChecked());
    EXPECT_FALSE(s->keying()->isEnabled());
    // The mask range of a 16:9 mode.
    EXPECT_DOUBLE_EQ(s->mask()->leftSpin()->minimum(), -16.0);
    EXPECT_DOUBLE_EQ(s->mask()->topSpin()->maximum(), 9.0);
    settle();
    EXPECT_EQ(rect.count(), 0);
    EXPECT_EQ(rate.count(), 0);
    // The prefix covers the rate, source, mask and keying commands of the keyers at once.
    for (const std::string& code : conn->sentCodes())
        EXPECT_NE(code.substr(0, 3), "CDs") << code;
}

// 300 frames is turned down before anything is sent, so no report will come to correct the entry;
// it has to return to the old rate by itself.
TEST_F(DskFixture, ARefusedRateLeavesTheEntryOnTheReportedRate)
{
    SidebarRateEdit* edit = section(0)->rate();
    const int before = edit->frames();
    conn->mark();
    edit->userSetFrames(300);
    settle();
    EXPECT_TRUE(conn->sent("CDsR").empty());
    EXPECT_EQ(edit->frames(), before);
}

// The arguments are left, top, right and bottom. All four differ from one another, so a swapped
// pair would show in the values read back. Each edge counts as a command of its own, hence at
// least four.
TEST_F(DskFixture, MaskRectSendsAllFourEdgesEvenForOneChange)
{
    conn->mark();
    models[0]->userChangedMaskRect(-1, 2, 3, -4);
    ASSERT_TRUE(waitUntil([&] {
        double b = 0;
        return keys[0]->GetMaskBottom(&b) == S_OK && std::fabs(b + 4) < 1e-9;
    }));
    double l = 0, t = 0, r = 0;
    keys[0]->GetMaskLeft(&l);
    keys[0]->GetMaskTop(&t);
    keys[0]->GetMaskRight(&r);
    EXPECT_DOUBLE_EQ(l, -1);
    EXPECT_DOUBLE_EQ(t, 2);
    EXPECT_DOUBLE_EQ(r, 3);
    EXPECT_GE(conn->sent("CDsM").size(), 4u);
}

// The range is half-width and then half-height in units of the aspect: 4:3 gives -4 to 4 and -3 to
// 3, where a 16:9 mode gives 16 and 9.
TEST(DskMaskRange, FollowsTheAspectOfTheVideoMode)
{
    Layout l;
    l.dsks = 1;
    l.videoMode = 0; // NTSC, 4:3
    Connection conn(topology(l));
    ASSERT_TRUE(conn.ok()) << conn.error();
    auto keys = conn.objects<IVynSwitcherDownstreamKeyIterator, IVynSwitcherDownstreamKey>(
        IID_IVynSwitcherDownstreamKeyIterator);
    ASSERT_EQ(keys.size(), 1u);
    // Declared after the connection and the keyers, so it is destroyed before them.
    SidebarModelDownstreamKey model(0, keys[0].get(), conn.root());
    // The spy has to exist before flush(), or the range announced by it would be missed.
    QSignalSpy range(&model, &SidebarModelDownstreamKey::maskRangeChanged);
    model.flush();
    ASSERT_TRUE(waitUntil([&] { return range.count() > 0; }));
    const QList<QVariant> r = range.last();
    EXPECT_EQ(r, (QList<QVariant>{-4.0, 4.0, -3.0, 3.0}));
}
