// The Tessara compositor palette and its models against the simulated switcher.
#include "VideoPalettesTestSupport.h"

#include "InputSourceModel.h"
#include "SidebarButtons.h"
#include "SidebarFragments.h"
#include "SidebarLabels.h"
#include "SidebarTessara.h"
#include "SidebarValueControls.h"
#include "StyledWidgets.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <cmath>

using namespace vp;

namespace {

const uint32_t kFront = VynFourCC("frgd"), kBack = VynFourCC("bkgd");

// A snapshot of one box as the switcher object reports it. The defaults are what a test sees when
// a getter writes nothing.
struct Box {
    bool enabled = false, cropped = false;
    int64_t input = -1;
    double x = 0, y = 0, size = 0, top = 0, bottom = 0, left = 0, right = 0;
};

// Result codes are not looked at, so a failed getter shows up as a default value in the snapshot.
// Each call asks again; conditions given to waitUntil therefore call read() inside the lambda, as
// a snapshot taken outside would never change.
Box read(IVynSwitcherTessaraBox* b)
{
    Box v;
    b->GetEnabled(&v.enabled);
    b->GetInputSource(&v.input);
    b->GetPositionX(&v.x);
    b->GetPositionY(&v.y);
    b->GetSize(&v.size);
    b->GetCropped(&v.cropped);
    b->GetCropTop(&v.top);
    b->GetCropBottom(&v.bottom);
    b->GetCropLeft(&v.left);
    b->GetCropRight(&v.right);
    return v;
}

// The default tolerance suits values that come back as the same short decimal. The looser 1e-6 is
// passed where a little conversion error is acceptable.
bool near(double a, double b, double eps = 1e-9) { return std::fabs(a - b) < eps; }

// Holds a connection to the simulated switcher and, for each compositor, one model and one palette
// at the same index. Tests act on the palette or model and read the result from the compositor's
// interface, or inject a report through the simulator and read the widgets.
class TessaraFixture : public ::testing::Test {
protected:
    // Called from SetUp, so a failed ASSERT here leaves this function and GoogleTest then skips
    // the test body. TearDown still runs and must cope with lists that are only partly filled.
    void open(const Layout& l)
    {
        conn = std::make_unique<Connection>(topology(l));
        ASSERT_TRUE(conn->ok()) << conn->error();
        compositors = conn->inputsAs<IVynSwitcherInputTessara>(IID_IVynSwitcherInputTessara);
        ASSERT_EQ(int(compositors.size()), l.tessaras);
        for (int i = 0; i < l.tessaras; ++i) {
            // A lone compositor gets number 0; two compositors get 1 and 2.
            const int number = l.tessaras == 1 ? 0 : i + 1;
            models << new SidebarModelTessara(conn->root(), compositors[size_t(i)].get(), number);
            palettes << new SidebarWidgetTessara;
            // The palette is connected before the flush because a Qt signal is not repeated for
            // receivers that connect later. With the order reversed the widgets would miss the
            // state the flush announces.
            palettes.last()->connectToModel(models.last());
            models.last()->flush();
        }
        // The source list fills after the connection is up. Tests pick entries by index, so they
        // may not start while the fill list of the first palette is empty.
        ASSERT_TRUE(waitUntil([&] { return palettes[0]->art()->sources()->fillCombo()->count() > 0; }));
    }
    // Taken down from the outside in: palettes use the models, and the models were given plain
    // pointers to the compositors and the connection's root. qDeleteAll leaves the dead pointers
    // in the list, hence the clear() after each.
    void TearDown() override
    {
        qDeleteAll(palettes);
        palettes.clear();
        qDeleteAll(models);
        models.clear();
        compositors.clear();
        conn.reset();
    }
    // The pointer is borrowed from the box model and is good only until TearDown deletes the
    // models. Boxes count from 0.
    IVynSwitcherTessaraBox* box(int i, int model = 0) { return models[model]->getBoxModels()[i]->box(); }
    IVynSwitcherTessaraBorder* border()
    {
        COMPtr<IVynSwitcherTessaraBorder> b;
        b.queryFrom(compositors[0].get(), IID_IVynSwitcherTessaraBorder);
        return b.get(); // the compositor keeps its own reference
    }
    uint32_t art(int i = 0)
    {
        uint32_t o = 0;
        compositors[size_t(i)]->GetArtOption(&o);
        return o;
    }

    // The connection is declared first so that it is destroyed last even without TearDown. The two
    // lists hold plain pointers that nothing else here deletes.
    std::unique_ptr<Connection> conn;
    std::vector<COMPtr<IVynSwitcherInputTessara>> compositors;
    QList<SidebarModelTessara*> models;
    QList<SidebarWidgetTessara*> palettes;
};

struct OneCompositor : TessaraFixture {
    void SetUp() override
    {
        Layout l;
        l.tessaras = 1;
        open(l);
    }
};

} // namespace

// The rows run in order on one connection and build on each other: the border is switched on
// before its details are set, and the art comes to the front before the key controls are used.
// Moving a row can leave its control disabled.
TEST_F(OneCompositor, ArtAndBorderControlsSendTheirCommands)
{
    SidebarWidgetTessaraArt* page = palettes[0]->art();
    InputSourceModel* fills = nullptr;
    // The first direct child is taken as the model behind the fill list; the loop keeps it and
    // passes over the rest. The fill source row compares against its ids, so this relies on the
    // order in which the model's children are created.
    for (InputSourceModel* m : models[0]->findChildren<InputSourceModel*>(QString(), Qt::FindDirectChildrenOnly))
        if (!fills)
            fills = m;
    // Each row acts on a widget, names the command that must go out and polls the switcher for the
    // new value. Signals such as activated and pressed are emitted directly to stand for the user.
    // Percent controls are scaled on the way: 40 in the soften box is reported as 0.4, while
    // widths and the bevel position, such as 3.5 and 0.3, arrive unscaled.
    struct Row {
        const char* name;
        const char* code;
        std::function<void()> act;
        std::function<bool()> reported;
    };
    // The art starts behind the boxes, so the border is usable first; then it comes to the front.
    const Row rows[] = {
        {"border on", "CSBd", [&] { page->border()->click(); },
         [&] { bool on = false; return border()->GetBorderEnabled(&on) == S_OK && on; }},
        {"bevel style", "CSBd", [&] { page->style()->setCurrentIndex(2); page->style()->activated(2); },
         [&] { uint32_t s = 0; return border()->GetBorderBevel(&s) == S_OK && s == VynFourCC("inin"); }},
        {"outer width", "CSBd", [&] { page->values()[0]->spinBox()->userSetValue(3.5); },
         [&] { double v = 0; return border()->GetBorderWidthOut(&v) == S_OK && near(v, 3.5, 1e-6); }},
        {"inner width", "CSBd", [&] { page->values()[1]->spinBox()->userSetValue(1.25); },
         [&] { double v = 0; return border()->GetBorderWidthIn(&v) == S_OK && near(v, 1.25, 1e-6); }},
        {"outer soften", "CSBd", [&] { page->values()[2]->spinBox()->userSetValue(40); },
         [&] { double v = 0; return border()->GetBorderSoftnessOut(&v) == S_OK && near(v, 0.4, 1e-6); }},
        {"inner soften", "CSBd", [&] { page->values()[3]->spinBox()->userSetValue(60); },
         [&] { double v = 0; return border()->GetBorderSoftnessIn(&v) == S_OK && near(v, 0.6, 1e-6); }},
        {"bevel position", "CSBd", [&] { page->values()[4]->spinBox()->userSetValue(0.3); },
         [&] { double v = 0; return border()->GetBorderBevelPosition(&v) == S_OK && near(v, 0.3, 1e-6); }},
        {"bevel soften", "CSBd", [&] { page->values()[5]->spinBox()->userSetValue(0.7); },
         [&] { double v = 0; return border()->GetBorderBevelSoftness(&v) == S_OK && near(v, 0.7, 1e-6); }},
        {"border colour", "CSBd", [&] { page->colour()->satSpin()->userSetValue(25); },
         [&] { double v = 0; return border()->GetBorderSaturation(&v) == S_OK && near(v, 0.25, 1e-6); }},
        {"fill source", "CSSc", [&] { page->sources()->fillCombo()->activated(3); },
         [&] { int64_t i = -1; return compositors[0]->GetInputFill(&i) == S_OK && i == fills->inputIds().value(3); }},
        {"art to the front", "CSSc", [&] { page->foreground()->pressed(); }, [&] { return art() == kFront; }},
        {"cut source", "CSSc", [&] { page->sources()->cutCombo()->activated(2); },
         [&] { int64_t i = -1; return compositors[0]->GetInputCut(&i) == S_OK && i > 0; }},
        {"clip", "CSSc", [&] { page->keying()->clip()->spinBox()->userSetValue(20); },
         [&] { double v = 0; return compositors[0]->GetClip(&v) == S_OK && near(v, 0.2, 1e-6); }},
        {"gain", "CSSc", [&] { page->keying()->gain()->spinBox()->userSetValue(90); },
         [&] { double v = 0; return compositors[0]->GetGain(&v) == S_OK && near(v, 0.9, 1e-6); }},
        {"invert", "CSSc", [&] { page->keying()->invert()->click(); },
         [&] { bool on = false; return compositors[0]->GetInverse(&on) == S_OK && on; }},
        {"pre-multiplied", "CSSc", [&] { page->premultiplied()->click(); },
         [&] { bool on = false; return compositors[0]->GetPreMultiplied(&on) == S_OK && on; }},
        {"art behind again", "CSSc", [&] { page->background()->pressed(); }, [&] { return art() == kBack; }},
    };
    // The last row expects the art to return behind the boxes, and the border rows need it there
    // from the start.
    ASSERT_EQ(art(), kBack);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The mark starts a new record of sent commands. Without it a CSBd from an earlier row
        // would satisfy the wait for this one. The short settle at the end of the loop lets late
        // traffic arrive before the next mark.
        conn->mark();
        r.act();
        ASSERT_TRUE(conn->waitSent(r.code));
        EXPECT_TRUE(waitUntil(r.reported));
        settle(20);
    }
}

// Here the changes come from the switcher's side: the simulator sends a report, and the widgets
// must follow it through the model. The mark before the first report lets the end of the test
// prove that showing a report causes no command.
TEST_F(OneCompositor, BorderControlsFollowTheArtPlacementAndTheBevelStyle)
{
    SidebarWidgetTessaraArt* page = palettes[0]->art();
    // Behind the boxes, border off: only the switch is usable.
    ASSERT_TRUE(waitUntil([&] { return page->background()->isChecked(); }));
    EXPECT_TRUE(page->border()->isEnabled());
    EXPECT_FALSE(page->style()->isEnabled());
    EXPECT_FALSE(page->keying()->isEnabled());
    conn->mark();
    conn->sim().SendAtom(sim::BuildCatalogueAtom("SSBd", {{"tessara", 0}, {"enabled", 1}, {"bevel", 0}}));
    ASSERT_TRUE(waitUntil([&] { return page->border()->isChecked(); }));
    EXPECT_TRUE(page->style()->isEnabled());
    EXPECT_TRUE(page->values()[0]->isEnabled());
    // "No Bevel": the bevel controls stay off.
    EXPECT_FALSE(page->values()[4]->isEnabled());
    EXPECT_FALSE(page->lightSource()->isEnabled());
    // The art in front: the border and all its controls are disabled whatever the border state.
    conn->sim().SendAtom(sim::BuildCatalogueAtom("SSrc", {{"tessara", 0}, {"placement", 1}, {"clip", 500}, {"gain", 500}}));
    // The foreground button is the sign that the report has reached the page. The enabled states
    // are read only after it, as they follow from the same placement.
    ASSERT_TRUE(waitUntil([&] { return page->foreground()->isChecked(); }));
    EXPECT_FALSE(page->border()->isEnabled());
    EXPECT_FALSE(page->style()->isEnabled());
    EXPECT_TRUE(page->keying()->isEnabled());
    EXPECT_TRUE(page->premultiplied()->isEnabled());
    // Reports are shown and never sent back.
    settle();
    // Silence cannot be waited for, so the settle before this gives a wrongly echoed command time
    // to appear. Other traffic is allowed; the four codes are those of the art, border, box and
    // cascade commands.
    for (const std::string& code : conn->sentCodes())
        EXPECT_TRUE(code != "CSSc" && code != "CSBd" && code != "CSBP" && code != "SSCs") << code;
}

// Follows a preset from the button through the model to all four boxes. The results are coarser
// than the table in the preset tests, because the commands carry whole hundredths or thousandths.
TEST_F(OneCompositor, LayoutButtonsApplyTheirPresetsToAllFourBoxes)
{
    const QList<SidebarWidgetPixmapButton*>& buttons = palettes[0]->presets()->layoutButtons();
    ASSERT_EQ(buttons.size(), 4);
    // The button showing image 4 applies preset 2.
    conn->mark();
    buttons[2]->pressed();
    ASSERT_TRUE(waitUntil([&] { return !read(box(3)).enabled && read(box(0)).cropped; }));
    // Each box is its own report: wait until the last field checked below has arrived on every box.
    ASSERT_TRUE(waitUntil([&] {
        return near(read(box(2)).y, -4.25, 1e-6) && near(read(box(3)).size, 1.0, 1e-6) &&
               near(read(box(1)).size, 0.395, 1e-6) && near(read(box(0)).right, 8.225, 1e-6);
    }));
    // The calculated -5.333333 is sent as -533 hundredths and comes back as -5.33; 0.685926
    // becomes 0.686 and the crop 8.224622 becomes 8.225. The expected values are these rounded
    // ones.
    const Box large = read(box(0));
    EXPECT_TRUE(large.enabled);
    EXPECT_NEAR(large.x, -5.33, 1e-9);  // sent in hundredths
    EXPECT_NEAR(large.size, 0.686, 1e-9); // in thousandths
    EXPECT_NEAR(large.left, 8.225, 1e-9);
    EXPECT_NEAR(large.right, 8.225, 1e-9);
    EXPECT_NEAR(read(box(1)).x, 8.0, 1e-9);
    EXPECT_NEAR(read(box(1)).size, 0.395, 1e-9);
    EXPECT_NEAR(read(box(3)).size, 1.0, 1e-9);
    for (const sim::DecodedAtom& a : conn->sent("CSBP"))
        EXPECT_EQ(a.get("tessara"), 0u);
    // The button showing image 3 applies preset 3: two boxes left.
    buttons[3]->pressed();
    // The wait includes fields that differ from preset 2, such as x going from -5.33 to -6.32.
    // Otherwise the state left by the previous button could pass as the new one.
    ASSERT_TRUE(waitUntil([&] {
        return !read(box(2)).enabled && near(read(box(0)).x, -6.32, 1e-6) && !read(box(0)).cropped &&
               near(read(box(1)).y, -3.5, 1e-6);
    }));
    EXPECT_FALSE(read(box(0)).cropped);
    EXPECT_NEAR(read(box(1)).y, -3.5, 1e-9);
    // Any other preset switches all boxes off, centred at full size.
    models[0]->userChangedLayoutPreset(-1);
    ASSERT_TRUE(waitUntil([&] {
        return !read(box(0)).enabled && !read(box(1)).enabled && near(read(box(0)).x, 0, 1e-6) &&
               near(read(box(1)).size, 1.0, 1e-6);
    }));
    EXPECT_NEAR(read(box(0)).x, 0, 1e-9);
    EXPECT_NEAR(read(box(1)).size, 1.0, 1e-9);
}

// Copying covers the on state, position, size and crop of a box but leaves each target's input
// alone. Box 0 is the source, 1 and 2 are the targets, and 3 is left unticked to show that it
// stays as it was.
TEST_F(OneCompositor, CopyReachesExactlyTheChosenBoxesAndKeepsTheirSources)
{
    SidebarModelTessaraBox* source = models[0]->getBoxModels()[0];
    source->userChangedEnabled(true);
    source->userChangedPosition(3.5, -2.25);
    source->userChangedSize(0.3);
    source->userChangedCropEnabled(true);
    // The arguments are left, top, right and bottom. Four different numbers make a swapped edge
    // visible in the checks below.
    source->userChangedCrop(1, 2, 3, 4);
    models[0]->getBoxModels()[1]->userChangedSource(2);
    // Box 1's new source must have landed before it is taken as the one the copy keeps.
    ASSERT_TRUE(waitUntil([&] { return near(read(box(0)).bottom, 4) && read(box(1)).input == 2; }));
    const int64_t input1 = read(box(1)).input;
    const int64_t input0 = read(box(0)).input;
    const Box untouched = read(box(3));

    SidebarWidgetTessaraCopy* page = palettes[0]->copy();
    ASSERT_EQ(page->fromButtons().size(), 4);
    EXPECT_TRUE(page->fromButtons()[0]->isChecked());
    // The button needs at least one ticked box other than the source. Ticking box 0, the source,
    // is allowed but does not count.
    EXPECT_FALSE(page->copyButton()->isEnabled());
    page->toBoxes()[0]->click(); // the source itself: still nothing to copy
    EXPECT_FALSE(page->copyButton()->isEnabled());
    page->toBoxes()[1]->click();
    page->toBoxes()[2]->click();
    ASSERT_TRUE(page->copyButton()->isEnabled());
    QSignalSpy request(page, &SidebarWidgetTessaraCopy::copyBoxSettingsRequest);
    page->copyButton()->click();
    ASSERT_EQ(request.count(), 1);
    // Three boxes are ticked, 0, 1 and 2, and the request carries {1, 2}: the page takes the
    // source out before it emits.
    EXPECT_EQ(request[0][1].value<QSet<int>>(), (QSet<int>{1, 2}));

    // The bottom crop is used as the sign that a copy is complete, and it must be seen on both
    // targets before the other fields are compared.
    ASSERT_TRUE(waitUntil([&] { return near(read(box(2)).bottom, 4) && near(read(box(1)).bottom, 4); }));
    for (int i : {1, 2}) {
        const Box b = read(box(i));
        EXPECT_TRUE(b.enabled);
        EXPECT_NEAR(b.x, 3.5, 1e-9);
        EXPECT_NEAR(b.y, -2.25, 1e-9);
        EXPECT_NEAR(b.size, 0.3, 1e-9);
        EXPECT_TRUE(b.cropped);
        EXPECT_NEAR(b.left, 1, 1e-9);
        EXPECT_NEAR(b.top, 2, 1e-9);
        EXPECT_NEAR(b.right, 3, 1e-9);
    }
    EXPECT_EQ(read(box(1)).input, input1);
    EXPECT_EQ(read(box(0)).input, input0);
    const Box after = read(box(3));
    EXPECT_EQ(after.enabled, untouched.enabled);
    EXPECT_DOUBLE_EQ(after.x, untouched.x);
    EXPECT_DOUBLE_EQ(after.size, untouched.size);

    // The temporary connections are gone: a later report of the source box reaches no other box.
    conn->mark();
    // The flush makes the source announce its whole state again. Any link left over from the copy
    // would turn that into commands to boxes 1 and 2, which the mark above would catch.
    source->flush();
    settle(50);
    EXPECT_TRUE(conn->sent("CSBP").empty());
}

// The model keeps its own guard and does not rely on the page to filter the list.
TEST_F(OneCompositor, CopyModelIgnoresTheSourceAndBoxesOutsideTheList)
{
    conn->mark();
    // Box 0 is the source itself, and 7 and -1 are outside the four boxes, so no target is left.
    // The next call has a good target but a source that does not exist.
    models[0]->userCopyBoxSettings(0, {0, 7, -1});
    models[0]->userCopyBoxSettings(9, {1});
    settle(50);
    EXPECT_TRUE(conn->sent("CSBP").empty());
    // A mixed list is filtered, not refused: 0 is dropped and 1 is copied. That a command goes out
    // here also shows that the silence above was not a dead connection.
    models[0]->userCopyBoxSettings(0, {0, 1});
    ASSERT_TRUE(conn->waitSent("CSBP"));
    settle(50);
    for (const sim::DecodedAtom& a : conn->sent("CSBP"))
        EXPECT_EQ(a.get("box"), 1u);
}

TEST_F(OneCompositor, CopyPageCheckBoxesAndToAll)
{
    SidebarWidgetTessaraCopy* page = palettes[0]->copy();
    page->fromButtons()[1]->click();
    page->toBoxes()[1]->click(); // only the source
    EXPECT_FALSE(page->copyButton()->isEnabled());
    // "To All Boxes" ticks the source's own box as well. With box 1 as the source the request is
    // still {0, 2, 3}.
    page->toAll()->click();
    for (SidebarWidgetCheckBox* c : page->toBoxes())
        EXPECT_TRUE(c->isChecked());
    EXPECT_TRUE(page->toAll()->isChecked());
    QSignalSpy request(page, &SidebarWidgetTessaraCopy::copyBoxSettingsRequest);
    page->copyButton()->click();
    ASSERT_EQ(request.count(), 1);
    EXPECT_EQ(request[0][0].toInt(), 1);
    EXPECT_EQ(request[0][1].value<QSet<int>>(), (QSet<int>{0, 2, 3}));
    // Unchecking one box unchecks "To All Boxes" without it re-checking or clearing the rest.
    QSignalSpy toAll(page->toAll(), &QAbstractButton::toggled);
    page->toBoxes()[3]->click();
    EXPECT_FALSE(page->toAll()->isChecked());
    EXPECT_EQ(toAll.count(), 0);
    EXPECT_TRUE(page->toBoxes()[0]->isChecked());
}

// The box is first moved away from its reset values, as otherwise the wait after the reset could
// succeed at once. The bottom crop shows that the last of these changes has arrived.
TEST_F(OneCompositor, BoxResetsSendWhatTheirActionNames)
{
    SidebarModelTessaraBox* b = models[0]->getBoxModels()[2];
    b->userChangedPosition(4, 5);
    b->userChangedSize(0.9);
    b->userChangedCrop(1, 1, 1, 1);
    ASSERT_TRUE(waitUntil([&] { return near(read(box(2)).bottom, 1); }));
    conn->mark();
    // 7 is not a known reset action and must send nothing.
    b->userReset(7);
    settle(50);
    EXPECT_TRUE(conn->sent("CSBP").empty());
    // "Reset All" from the box menu: position, size and crop, in that order.
    palettes[0]->presets()->fragments()[2]->menu()->itemClicked(3);
    // A reset box is centred and uncropped at half size, not at full size as after an unknown
    // layout preset.
    ASSERT_TRUE(waitUntil([&] {
        const Box v = read(box(2));
        return near(v.x, 0) && near(v.y, 0) && near(v.size, 0.5) && near(v.left, 0) && near(v.bottom, 0);
    }));
    const std::vector<sim::DecodedAtom> sent = conn->sent("CSBP");
    // x, y, size, then all four crops in one message.
    std::vector<uint64_t> masks;
    // The mask tells which fields a command changes. Comparing the whole list fixes the number of
    // commands, their order and their grouping: 4, 8, 16 and then 64 + 128 + 256 + 512 = 960.
    for (const sim::DecodedAtom& a : sent)
        masks.push_back(a.get("mask"));
    EXPECT_EQ(masks, (std::vector<uint64_t>{4, 8, 16, 64 | 128 | 256 | 512}));
}

TEST_F(OneCompositor, BoxFragmentControlsSendToTheirBox)
{
    SidebarWidgetTessaraBoxPresets* presets = palettes[0]->presets();
    // Choosing a box in one fragment turns the stack to that box's fragment. The selectors of all
    // fragments must move along, or the newly shown one would name the wrong box.
    presets->fragments()[0]->boxSelector()->activated(1);
    EXPECT_EQ(presets->fragmentStack()->currentIndex(), 1);
    for (SidebarWidgetTessaraBoxFragment* f : presets->fragments())
        EXPECT_EQ(f->boxSelector()->currentIndex(), 1);
    SidebarWidgetTessaraBoxFragment* f = presets->fragments()[1];
    // The condition receives a snapshot as its argument, and the loop below takes a new one for
    // each poll.
    struct Row {
        const char* name;
        std::function<void()> act;
        std::function<bool(const Box&)> reported;
    };
    const Row rows[] = {
        {"enable", [&] { f->enableBox()->click(); }, [](const Box& b) { return b.enabled; }},
        {"source", [&] { f->sourceList()->activated(1); }, [](const Box& b) { return b.input == 1; }},
        {"position x", [&] { f->position()->xSpin()->userSetValue(-12.5); }, [](const Box& b) { return near(b.x, -12.5); }},
        // The vertical range is the library's, 2H + W either way (34 for 16:9), not 3H.
        {"position y beyond 3H", [&] { f->position()->ySpin()->userSetValue(30); }, [](const Box& b) { return near(b.y, 30); }},
        {"size", [&] { f->size()->userSetValue(0.25); }, [](const Box& b) { return near(b.size, 0.25); }},
        {"crop", [&] { f->crop()->click(); }, [](const Box& b) { return b.cropped; }},
        {"crop edges", [&] { f->mask()->topSpin()->userSetValue(3); }, [](const Box& b) { return near(b.top, 3); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        conn->mark();
        r.act();
        ASSERT_TRUE(conn->waitSent("CSBP"));
        // A value that reaches box 1 is not enough: a command to another box would also be wrong,
        // so each command since the mark is checked for its address.
        for (const sim::DecodedAtom& a : conn->sent("CSBP"))
            EXPECT_EQ(a.get("box"), 1u);
        EXPECT_TRUE(waitUntil([&] { return r.reported(read(box(1))); }));
        settle(20);
    }
    // With W = 16 and H = 9 the vertical limit is 2 * 9 + 16 = 34 and the horizontal one 3 * 16 =
    // 48. A limit of 3H = 27 would have cut the 30 entered above.
    EXPECT_DOUBLE_EQ(f->position()->ySpin()->maximum(), 34.0);
    EXPECT_DOUBLE_EQ(f->position()->ySpin()->minimum(), -34.0);
    EXPECT_DOUBLE_EQ(f->position()->xSpin()->maximum(), 48.0);
    EXPECT_TRUE(waitUntil([&] { return near(f->position()->ySpin()->value(), 30); }));
    EXPECT_TRUE(f->mask()->isEnabled());
}

// The tab bar carries the three labels, each drawn inside its own tab; the pages stay in the
// stack below it (they were once handed to the tabs as in-tab widgets, which hid the labels).
TEST_F(OneCompositor, TabsAreLabelledAndThePagesStayInTheStack)
{
    SidebarWidgetTessara* palette = palettes[0];
    palette->show();
    // The grab and the visibility checks below need a window that is really shown, so the test
    // stops here if it is not exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(palette));
    SidebarWidgetTabButtons* tabs = palette->tabs();
    ASSERT_EQ(tabs->count(), 3);
    const QStringList labels{"Presets", "Art", "Copy"};
    const QFontMetrics fm(tabs->font());
    const QImage image = tabs->grab().toImage();
    for (int i = 0; i < 3; ++i) {
        const SidebarWidgetTabButtons::Tab& tab = tabs->tab(i);
        EXPECT_EQ(tab.text, labels[i]);
        EXPECT_EQ(tab.widget, nullptr) << labels[i].toStdString();
        EXPECT_GE(tab.hitRect.width(), fm.horizontalAdvance(labels[i])) << labels[i].toStdString();
        // Text pixels in the tab's middle: the label colour appears there.
        const QRect middle = tab.hitRect.adjusted(2, 4, -2, -4);
        bool lettered = false;
        for (int y = middle.top(); y <= middle.bottom() && !lettered; ++y)
            for (int x = middle.left(); x <= middle.right() && !lettered; ++x) {
                // The grabbed image can have more pixels than the widget has units on a scaled
                // display, so the coordinates are converted by the ratio of the two sizes.
                const QColor c = image.pixelColor(x * image.width() / tabs->width(), y * image.height() / tabs->height());
                // Lightness runs from 0 to 255. The test expects light text on a darker tab, so
                // one bright pixel is enough; a light theme would need another criterion.
                lettered = c.lightness() > 150;
            }
        EXPECT_TRUE(lettered) << labels[i].toStdString() << " has no text drawn";
    }
    EXPECT_EQ(palette->presets()->parentWidget(), palette->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly));
    EXPECT_EQ(palette->presets()->pos(), QPoint(0, 0));
    EXPECT_TRUE(palette->presets()->isVisible());
    EXPECT_FALSE(palette->art()->isVisible());
    // A real mouse click at the tab's centre checks the hit rectangle and the switch to the page
    // together.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tab(1).hitRect.center());
    EXPECT_TRUE(palette->art()->isVisible());
    EXPECT_EQ(tabs->currentTab(), 1);
}

// The fixed height and button position are the baseline for the cascade test further down, where
// the additional row moves both by 35 pixels.
TEST_F(OneCompositor, WithoutCascadeThePresetsPageStaysShort)
{
    EXPECT_FALSE(models[0]->isCascadeAvailable());
    EXPECT_FALSE(palettes[0]->presets()->cascadeShown());
    EXPECT_EQ(palettes[0]->presets()->height(), 519);
    EXPECT_EQ(palettes[0]->presets()->layoutButtons()[0]->pos(), QPoint(37, 34));
}

// The presets describe exactly four boxes. A compositor with two must get no command at all rather
// than a partly applied layout, and that includes index 5, which would otherwise switch the boxes
// off.
TEST(TessaraModels, PresetsRefuseCompositorsWithOtherThanFourBoxes)
{
    Layout l;
    l.tessaras = 1;
    l.tessaraBoxes = 2;
    Connection conn(topology(l));
    ASSERT_TRUE(conn.ok()) << conn.error();
    auto compositors = conn.inputsAs<IVynSwitcherInputTessara>(IID_IVynSwitcherInputTessara);
    ASSERT_EQ(compositors.size(), 1u);
    // Declared after the connection and the compositors so that it is destroyed before them; it
    // was handed plain pointers to both.
    SidebarModelTessara model(conn.root(), compositors[0].get(), 0);
    ASSERT_EQ(model.getBoxModels().size(), 2);
    conn.mark();
    for (int preset : {0, 1, 2, 3, 5})
        model.userChangedLayoutPreset(preset);
    settle(100);
    EXPECT_TRUE(conn.sent("CSBP").empty());
}

TEST(TessaraModels, RangesFollowTheVideoModeAndABorderlessCompositorOffersNoBorder)
{
    struct Case {
        // The limits follow from the picture's width and height in units, 16 by 9 and 4 by 3.
        // Border width goes up to W, crops to 2W and 2H, positions to 3W and 2H + W. For 4 by 3
        // that gives 4, 8, 6, 12 and 2 * 3 + 4 = 10.
        uint8_t mode;
        bool border;
        double widthMax, cropH, cropV, posX, posY;
    } cases[] = {{6, true, 16, 32, 18, 48, 34}, {0, false, 4, 8, 6, 12, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Layout l;
        l.tessaras = 1;
        l.tessaraBorder = c.border;
        l.videoMode = c.mode;
        Connection conn(topology(l));
        ASSERT_TRUE(conn.ok()) << conn.error();
        auto compositors = conn.inputsAs<IVynSwitcherInputTessara>(IID_IVynSwitcherInputTessara);
        ASSERT_EQ(compositors.size(), 1u);
        SidebarModelTessara model(conn.root(), compositors[0].get(), 0);
        EXPECT_EQ(model.getBorder() != nullptr, c.border);
        ASSERT_EQ(model.getBoxModels().size(), 4);
        // The spies are set up before the flush that makes the model announce its ranges. Only the
        // last emission is compared, since a range may be announced more than once.
        QSignalSpy width(&model, &SidebarModelTessara::borderWidthScaleChanged);
        QSignalSpy crop(model.getBoxModels()[0], &SidebarModelTessaraBox::cropRangeChanged);
        QSignalSpy pos(model.getBoxModels()[0], &SidebarModelTessaraBox::positionRangeChanged);
        SidebarWidgetTessara palette;
        palette.connectToModel(&model);
        model.flush();
        ASSERT_TRUE(waitUntil([&] { return width.count() > 0 && crop.count() > 0 && pos.count() > 0; }));
        EXPECT_EQ(width.last(), (QList<QVariant>{0.0, c.widthMax}));
        EXPECT_EQ(crop.last(), (QList<QVariant>{0.0, c.cropH, 0.0, c.cropV}));
        EXPECT_EQ(pos.last(), (QList<QVariant>{-c.posX, c.posX, -c.posY, c.posY}));
        if (!c.border) {
            // Whatever the art placement, no border switch.
            EXPECT_FALSE(palette.art()->border()->isEnabled());
            EXPECT_FALSE(palette.art()->style()->isEnabled());
        }
    }
}

// ---- two compositors in cascade -----------------------------------------------------------------

namespace {

struct TwoCompositors : TessaraFixture {
    void SetUp() override
    {
        Layout l;
        l.tessaras = 2;
        open(l);
    }
};

} // namespace

// One click on the first palette has to reach the switcher, come back as a report and appear on
// both palettes. The second compositor's art is checked as enabled beforehand, so that its going
// off can be put down to the cascade.
TEST_F(TwoCompositors, CascadeSwitchIsOfferedAndSentAndMakesTheSecondASlave)
{
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(models[i]->isCascadeAvailable());
        EXPECT_TRUE(palettes[i]->presets()->cascadeShown());
        EXPECT_EQ(palettes[i]->presets()->height(), 519 + 35);
        EXPECT_EQ(palettes[i]->presets()->layoutButtons()[0]->pos(), QPoint(37, 34 + 35));
    }
    SidebarWidgetTessaraArt* slave = palettes[1]->art();
    ASSERT_TRUE(slave->sources()->isEnabled());
    conn->mark();
    palettes[0]->presets()->cascade()->click();
    ASSERT_TRUE(conn->waitSent("SSCs"));
    ASSERT_TRUE(waitUntil([&] {
        bool on = false;
        return conn->root()->GetTessaraCascade(&on) == S_OK && on;
    }));
    // Both palettes show it; only the second compositor's art goes off.
    ASSERT_TRUE(waitUntil([&] { return palettes[1]->presets()->cascade()->isChecked(); }));
    EXPECT_TRUE(palettes[0]->presets()->cascade()->isChecked());
    ASSERT_TRUE(waitUntil([&] { return !slave->sources()->isEnabled(); }));
    EXPECT_FALSE(slave->foreground()->isEnabled());
    EXPECT_FALSE(slave->keying()->isEnabled());
    EXPECT_TRUE(palettes[0]->art()->sources()->isEnabled());
    // The report came back without sending the cascade again.
    settle(50);
    // The report ticks the check box on both palettes. If that counted as a click, a second SSCs
    // would follow, so the count must stay at one.
    EXPECT_EQ(conn->sent("SSCs").size(), 1u);
}

// The second model listens to the first compositor's art placement at all times, but the palette
// uses it for the border only while cascaded. The test changes the placement first and the cascade
// afterwards to tell the two apart.
TEST_F(TwoCompositors, SecondBorderFollowsTheFirstCompositorsArtWhileCascaded)
{
    QSignalSpy slaveBorders(models[1], &SidebarModelTessara::enableSlaveBorders);
    // The fixture has already flushed this model before the spy existed, so the state has to be
    // announced once more.
    models[1]->flush();
    ASSERT_TRUE(waitUntil([&] { return slaveBorders.count() > 0; }));
    // Both compositors start with the art behind the boxes.
    EXPECT_TRUE(slaveBorders.last().at(0).toBool());
    conn->sim().SendAtom(sim::BuildCatalogueAtom("SSrc", {{"tessara", 0}, {"placement", 1}, {"clip", 500}, {"gain", 500}}));
    // The report concerns compositor 0, yet the signal comes from the second model. Placement 1 is
    // in front and gives false; 0 is behind and gives true.
    ASSERT_TRUE(waitUntil([&] { return !slaveBorders.last().at(0).toBool(); }));

    SidebarWidgetTessaraArt* slave = palettes[1]->art();
    // Bevel 1 is needed for the end of the test: with bevel 0 the bevel position control would
    // stay disabled even with a usable border.
    conn->sim().SendAtom(sim::BuildCatalogueAtom("SSBd", {{"tessara", 1}, {"enabled", 1}, {"bevel", 1}}));
    ASSERT_TRUE(waitUntil([&] { return slave->border()->isChecked(); }));
    // Not cascaded: the second compositor's own art (behind) decides.
    EXPECT_TRUE(slave->border()->isEnabled());
    conn->sim().SendAtom(sim::BuildCatalogueAtom("SSCs", {{"cascaded", 1}}));
    // Cascaded while the first's art is in front: the second border is off.
    ASSERT_TRUE(waitUntil([&] { return !slave->border()->isEnabled(); }));
    EXPECT_FALSE(slave->style()->isEnabled());
    // The first's art goes behind: the second border is usable again, bevel controls included.
    conn->sim().SendAtom(sim::BuildCatalogueAtom("SSrc", {{"tessara", 0}, {"placement", 0}, {"clip", 500}, {"gain", 500}}));
    ASSERT_TRUE(waitUntil([&] { return slave->border()->isEnabled(); }));
    EXPECT_TRUE(slave->style()->isEnabled());
    EXPECT_TRUE(slave->values()[4]->isEnabled());
    // The art controls stay off while cascaded.
    EXPECT_FALSE(slave->sources()->isEnabled());
}
