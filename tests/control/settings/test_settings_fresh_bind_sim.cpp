// What a tab draws comes from the switcher alone: each setting of the General, Multi View, Labels,
// Quadrel and Remote tabs is changed through a page bound to one client of the simulated switcher,
// then the same page is bound to a second client that connects after the change, as a control
// program started later would. The second page must draw what the first draws once the change is
// reported, and the first must draw the change (each row names what it must show). A row may also
// hold a state before the first bind, or have the switcher report more after the change.
#include "COMPtr.h"
#include "IPAddressEdit.h"
#include "Meters.h"
#include "Settings.h"
#include "SettingsInputWidget.h"
#include "SettingsMultiViewWindowLayout.h"
#include "SettingsPageGeneral.h"
#include "SettingsPageInputLabels.h"
#include "SettingsPageMultiView.h"
#include "SettingsPageQuadrels.h"
#include "SettingsPageRemote.h"
#include "SettingsTestSupport.h"
#include "SidebarControls.h"
#include "SimSession.h"
#include "StretchPixmapButton.h"
#include "StyledWidgets.h"
#include "SwitcherComboBox.h"
#include "SwitcherInputComboBox.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

using settingstest::choose;
using settingstest::PopupAnswer;
using settingstest::videoTopology;
using testsupport::waitUntil;

const uint32_t k1080i5994 = VynFourCC("10i9");

// isHidden() reports a widget's own hidden flag, where isVisible() would also be false for a shown
// control inside a page or grid that isn't on screen. The grids of a stack can thus be read the
// same way whether or not they are the current one.
QString shownFlag(const QWidget* w) { return w->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"); }
QString onOff(bool b) { return b ? QStringLiteral("on") : QStringLiteral("off"); }
// A hidden button gives "hidden" alone and a shown one "shown/on" or "shown/off". The checked
// state of a hidden button is left out because no operator can see it, so two pages that differ
// there still draw the same.
QString button(const QAbstractButton* b)
{
    return shownFlag(b) + (b->isHidden() ? QString() : QStringLiteral("/") + onOff(b->isChecked()));
}

// A page bound to one client of the switcher.
struct Client {
    // Filled by connectToSimulator for a client with its own connection, whose reference the
    // destructor releases. The first client leaves it null and binds its page to the session's
    // switcher, which it must not release.
    IVynSwitcher* root = nullptr;
    std::unique_ptr<TabbedDialogPage> page;
    // The order matters: the page lets go of the switcher while it is still whole, then the page
    // is deleted, and the reference is released last, so the page never outlives the switcher it
    // was bound to.
    ~Client()
    {
        if (page)
            page->setSwitcher(nullptr);
        page.reset();
        if (root)
            root->Release();
    }
};

// One setting under test. Both FreshBind tests run it in the order before, bind, change, after,
// and then compare what draw returns for two pages. The before and after steps may be null and are
// then skipped, but change is called without a check, so it must hold a function.
struct Row {
    const char* name;
    // A function, so that a test builds its topology when it runs and rows() stays cheap when it
    // is called just to count or name the tests.
    std::function<sim::Topology()> topology;
    // Returns a new page without a parent; the Client that receives it owns it. Listing the rows
    // therefore creates no widgets.
    std::function<TabbedDialogPage*()> make;
    // The operator's change on the first page.
    std::function<void(TabbedDialogPage*)> change;
    // What a page draws, one "what=value" line per control.
    std::function<QStringList(TabbedDialogPage*)> draw;
    // Lines the first page must draw once the change is reported.
    QStringList shows;
    // Made through the first client's library before its page is bound (a switcher already in
    // that state when the program starts).
    std::function<void(IVynSwitcher*)> before = nullptr;
    // Made at the switcher after the change, before the first page is read (reports the change
    // did not ask for).
    std::function<void(testsupport::SimSession&, TabbedDialogPage*)> after = nullptr;
};

// ---- Multi View

QStringList drawMultiView(TabbedDialogPage* p)
{
    // The cast is unchecked, so a row that draws with this function must also make a
    // SettingsPageMultiView. multiViewRow keeps the two together.
    auto* page = static_cast<SettingsPageMultiView*>(p);
    QStringList out;
    out << "opacity=" + QString::number(page->opacityBox()->value()) << "all meters=" + page->allMetersButton()->text();
    // The grids of all multiviews are drawn, not just the one on show, so a change that lands on
    // the wrong multiview shows up as a difference too. Lines are numbered from 1: grid 0 gives
    // "mv1 ".
    for (int g = 0; g < page->gridStack()->count(); ++g) {
        auto* grid = static_cast<SettingsMultiViewWindowLayout*>(page->gridStack()->widget(g));
        const QString mv = QStringLiteral("mv%1 ").arg(g + 1);
        // Entry g of the layout stack holds the buttons for grid g; the two stacks are read in
        // step.
        auto* buttons = qobject_cast<LayoutButtons*>(page->layoutStack()->widget(g));
        // A layout line is written per checked button. With none checked the line is missing, and
        // a row that expects "mv1 layout=10" then fails.
        for (RadioButtonWithId* b : buttons->buttons())
            if (b->isChecked())
                out << mv + "layout=" + QString::number(b->id());
        // The lines say left and right because the cells keep their places when the swap changes
        // what they show: with the swap on, previewCell() is still the left cell but reads "ME 1
        // Programme".
        PrevProgLayoutCell* left = grid->previewCell();
        PrevProgLayoutCell* right = grid->programCell();
        out << mv + "left=" + left->text() << mv + "right=" + right->text();
        out << mv + "left meter=" + button(left->vuMeterToggle()) << mv + "left marker=" + button(left->safeAreaToggle());
        out << mv + "right meter=" + button(right->vuMeterToggle())
            << mv + "right marker=" + button(right->safeAreaToggle());
        // The position shows that the grid was really rearranged. The checked layout button alone
        // would not tell whether the cells had moved with it.
        out << mv + "left at=" + QString::number(left->x()) + "," + QString::number(left->y());
        // Windows 0 and 1 are the two large ones, already drawn above through the preview and
        // programme cells. Their input cells exist but are hidden, so the loop covers 2 to 9.
        for (int w = 2; w < 10; ++w) {
            InputLayoutCell* cell = grid->inputCell(w);
            const QString win = mv + QStringLiteral("window %1 ").arg(w);
            out << win + "source=" + cell->menu()->currentText() << win + "meter=" + button(cell->vuMeterToggle())
                << win + "marker=" + button(cell->safeAreaToggle());
        }
    }
    return out;
}

// The grid of the first multiview, the one that the "mv1" lines describe. The rows make their
// changes here.
SettingsMultiViewWindowLayout* grid0(TabbedDialogPage* p)
{
    return static_cast<SettingsMultiViewWindowLayout*>(static_cast<SettingsPageMultiView*>(p)->gridStack()->widget(0));
}

// Returns without waiting for the switcher. A row that uses it as its change relies on the test's
// own wait for the expected lines.
void clickSwap(TabbedDialogPage* p) { grid0(p)->swapButton()->button()->click(); }

// The result is empty when the iterator can't be created, so a caller has to test it before use,
// as holdSwap does.
COMPtr<IVynSwitcherMultiView> firstMultiView(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherMultiViewIterator> it;
    COMPtr<IVynSwitcherMultiView> mv;
    if (root->CreateIterator(IID_IVynSwitcherMultiViewIterator, it.outVoid()) == S_OK && it)
        it->Next(mv.out());
    return mv;
}

// Turns the swap on before a page is bound, so that the page has to draw the swapped state from
// its first read and not from a later report.
void holdSwap(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherMultiView> mv = firstMultiView(root);
    ASSERT_TRUE(mv);
    ASSERT_EQ(mv->SetProgramPreviewSwapped(true), S_OK);
    bool swapped = false;
    // A successful call doesn't yet mean that the value can be read back. Without this wait the
    // page could be bound while the swap is still off and then draw it through a report.
    EXPECT_TRUE(waitUntil([&] { return mv->GetProgramPreviewSwapped(&swapped) == S_OK && swapped; }));
}

// The switcher reports new meter and marker support for a window of its first multiview, as a
// fresh dump then holds it; returns once page p has the report (its hidden input cell for the
// window, which shows the report as it is, has it).
void reportSupport(testsupport::SimSession& s, TabbedDialogPage* p, uint8_t window, bool meter, bool marker)
{
    // An atom of the same name with the window filled in serves as the key: Find() uses it to
    // locate the entry that the simulator holds for that window.
    sim::Bytes probe = sim::MakeAtom("MvIn", 16);
    probe[9] = window;
    sim::Bytes message;
    {
        // The lock covers the lookup, the edit and the copy, because Find() returns a pointer into
        // the simulator's own state. The block ends before the atom is sent, so the lock isn't
        // held during the send.
        std::lock_guard<std::mutex> l(s.sim().switcherState().mutex());
        sim::Bytes* state = s.sim().switcherState().Find(probe);
        ASSERT_TRUE(state);
        (*state)[12] = meter;
        (*state)[13] = marker;
        // The edited state is what a client that connects later receives, and this copy is what
        // the clients connected now are sent. With just one of the two, the second program in one
        // of the FreshBind tests would draw the old support.
        message = *state;
    }
    s.sim().SendAtom(message);
    // The wait is for the toggles to match the report: with meter true and marker false, the meter
    // toggle is shown and the marker toggle hidden. If the cell already looks like that the wait
    // ends at once, so a caller should report something that differs from the present state.
    InputLayoutCell* cell = grid0(p)->inputCell(window);
    ASSERT_TRUE(waitUntil([&] {
        return cell->vuMeterToggle()->isHidden() == !meter && cell->safeAreaToggle()->isHidden() == !marker;
    }));
}

// Presses the swap button and waits until the large windows' names have moved.
void swapAndWait(TabbedDialogPage* p)
{
    // The name is read before the press, so the wait has something to compare with. This works
    // only where the two large windows have different names, as "ME 1 Preview" and "ME 1
    // Programme" or "Camera 1" and "Camera 2" do.
    PrevProgLayoutCell* left = grid0(p)->previewCell();
    const QString before = left->text();
    clickSwap(p);
    ASSERT_TRUE(waitUntil([&] { return left->text() != before; }));
}

// The second press waits until the first has been drawn, so the page really passes through the
// swapped state. Otherwise an unswapped picture at the end could also come from a page that never
// changed.
void clickSwapTwice(TabbedDialogPage* p)
{
    swapAndWait(p);
    // A failed assertion in swapAndWait returns from that function alone, so the second press has
    // to be held back here.
    if (!::testing::Test::HasFatalFailure())
        swapAndWait(p);
}

// The programme window offers the meter toggle and the preview window the marker toggle, with the
// other toggle hidden. Unswapped, preview is on the left; kSwapped below is the mirror image, with
// the toggles moving along with the names.
const QStringList kUnswapped{"mv1 left=ME 1 Preview",          "mv1 right=ME 1 Programme",
                             "mv1 left marker=shown/off",      "mv1 left meter=hidden",
                             "mv1 right meter=shown/off",      "mv1 right marker=hidden"};
const QStringList kSwapped{"mv1 left=ME 1 Programme",     "mv1 right=ME 1 Preview",    "mv1 left meter=shown/off",
                           "mv1 left marker=hidden",      "mv1 right marker=shown/off", "mv1 right meter=hidden"};

// Ties the Multi View page to its draw function, so that a row gives just what is special to it.
// Leaving out the last arguments means no state before the bind, no reports after the change and
// the plain multiview topology.
Row multiViewRow(const char* name, std::function<void(TabbedDialogPage*)> change, QStringList shows,
                 std::function<void(IVynSwitcher*)> before = nullptr,
                 std::function<void(testsupport::SimSession&, TabbedDialogPage*)> after = nullptr,
                 std::function<sim::Topology()> topology = [] { return sim::Topology::MultiViews(false); })
{
    return Row{name,
               std::move(topology),
               [] { return new SettingsPageMultiView(nullptr); },
               std::move(change),
               drawMultiView,
               std::move(shows),
               std::move(before),
               std::move(after)};
}

// Large windows on Camera 1 and Camera 2 that report meter and marker support whatever the swap:
// the swap alone decides which large window shows which toggle.
Row recordingRow(const char* name, std::function<void(TabbedDialogPage*)> change, QStringList shows,
                 std::function<void(IVynSwitcher*)> before = nullptr,
                 std::function<void(testsupport::SimSession&, TabbedDialogPage*)> after = nullptr)
{
    return multiViewRow(name, std::move(change), std::move(shows), std::move(before), std::move(after),
                        [] { return sim::Topology::Large(true); });
}

// For rows whose point is the first drawing, or a state made by before or after. An empty function
// would not do, since the tests call change without checking it.
void noChange(TabbedDialogPage*) {}

// The toggles are the same as in kUnswapped, but the names are those of the sources. As both
// windows support meter and marker here, a "hidden" can't come from missing support and must
// follow from the swap.
const QStringList kRecordingUnswapped{"mv1 left=Camera 1",         "mv1 right=Camera 2",
                                      "mv1 left marker=shown/off", "mv1 left meter=hidden",
                                      "mv1 right meter=shown/off", "mv1 right marker=hidden"};
const QStringList kRecordingSwapped{"mv1 left=Camera 2",          "mv1 right=Camera 1",
                                    "mv1 left meter=shown/off",   "mv1 left marker=hidden",
                                    "mv1 right marker=shown/off", "mv1 right meter=hidden"};

// ---- General

QStringList drawGeneral(TabbedDialogPage* p)
{
    // Unchecked, as in drawMultiView: generalRow pairs this function with the page that it
    // expects.
    auto* page = static_cast<SettingsPageGeneral*>(p);
    QStringList out;
    auto combo = [&](const char* what, QComboBox* c) {
        // A disabled control gets " (off)" after its value. Expected lines are compared whole, so
        // "standard=Auto Mode" also demands that the combo is enabled.
        out << QString::fromLatin1(what) + "=" + c->currentText() + (c->isEnabled() ? "" : " (off)");
    };
    combo("standard", page->videoStandardCombo());
    combo("multiview", page->multiViewCombo());
    combo("down convert", page->downConvertCombo());
    // The text is drawn even while the label is hidden, so a line can read "detected=hidden None
    // Detected". Two pages must then agree on the hidden text as well.
    out << "detected=" + shownFlag(page->detectedModeLabel()) + " " + page->detectedModeLabel()->text();
    auto level = [&](const char* what, QAbstractButton* b) {
        out << QString::fromLatin1(what) + "=" + onOff(b->isChecked()) + (b->isEnabled() ? "" : " (off)");
    };
    out << QStringLiteral("3G SDI row=") + onOff(page->sdi3GLabel()->isEnabled());
    level("level A", page->levelAButton());
    level("level B", page->levelBButton());
    out << "video Set=" + onOff(page->videoSetButton()->isEnabled())
        << "media Set=" + onOff(page->mediaSetButton()->isEnabled());
    // The clips share one line name and are told apart by their order, which the comparison
    // between the two pages keeps.
    for (SliderLineEdit* s : page->clipSliders())
        out << "clip=" + QString::number(s->value());
    combo("camera aux", page->auxCombo());
    return out;
}

// Picks the entry with this value and presses the video section's Set, accepting each warning.
std::function<void(TabbedDialogPage*)> setVideo(SwitcherComboBox* (SettingsPageGeneral::*combo)() const,
                                                uint32_t value)
{
    // The combo is passed as a pointer to the page's getter because no page exists yet when the
    // rows are built; it is looked up once the change runs on a real page. The same function thus
    // serves the video standard, multiview and down conversion combos.
    return [combo, value](TabbedDialogPage* p) {
        auto* page = static_cast<SettingsPageGeneral*>(p);
        ASSERT_TRUE(choose((page->*combo)(), value));
        // The answers have to be in place before the click, as the warnings come up while it is
        // being handled.
        PopupAnswer accept(std::vector<bool>{true, true});
        page->videoSetButton()->click();
    };
}

// Sets each standard in turn (0 for "Auto Mode"), each once the switcher has reported the last.
std::function<void(TabbedDialogPage*)> setStandards(std::vector<uint32_t> modes)
{
    // The list is captured by copy, because the returned function runs long after this call has
    // ended.
    return [modes](TabbedDialogPage* p) {
        auto* page = static_cast<SettingsPageGeneral*>(p);
        for (uint32_t mode : modes) {
            ASSERT_TRUE(choose(page->videoStandardCombo(), mode)) << mode;
            // Picking a standard must enable Set. This fails if the picked mode is the one already
            // in use, so two equal modes in a row can't be given.
            ASSERT_TRUE(page->videoSetButton()->isEnabled()) << mode;
            PopupAnswer accept(std::vector<bool>{true, true});
            page->videoSetButton()->click();
            // Set going off again while the combo holds the mode is the sign that the switcher's
            // report has been drawn. The next standard then starts from a settled page: with
            // {k1080p50, 0}, Auto Mode is picked after 1080p50 has been reported and not on top of
            // a pending change.
            ASSERT_TRUE(waitUntil([&] {
                return !page->videoSetButton()->isEnabled() &&
                       page->videoStandardCombo()->currentData().toUInt() == mode;
            })) << mode;
        }
    };
}

// General rows have no before or after step; those two fields keep their null defaults.
Row generalRow(const char* name, std::function<sim::Topology()> topology, std::function<void(TabbedDialogPage*)> change,
               QStringList shows)
{
    return Row{name,   std::move(topology), [] { return new SettingsPageGeneral(nullptr); }, std::move(change),
               drawGeneral, std::move(shows)};
}

// ---- Labels

QStringList drawLabels(TabbedDialogPage* p)
{
    auto* page = static_cast<SettingsPageInputLabels*>(p);
    QStringList out;
    // All the page's tabs are read, not just the current one. A line such as "0.1=Stage
    // Left/STGL/SDI" gives the tab, the row's index, the long and short names and the connector.
    for (int tab = 0; tab < SettingsPageInputLabels::TabCount; ++tab)
        for (SettingsInputWidget* row : page->rows(tab))
            out << QStringLiteral("%1.%2=%3/%4/%5")
                       .arg(QString::number(tab), QString::number(row->index()), row->longNameEdit()->text(),
                            row->shortNameEdit()->text(), row->getInputTypeCombo()->currentText());
    // Drawn from the value behind the Reset button, since the button itself belongs to the dialog
    // and not to the page. It is on as soon as a label on the current tab differs from its
    // default.
    out << "Reset=" + onOff(!page->hasDefaultLabelsOnCurrentTab());
    return out;
}

// Three cameras with default names, so the page starts with "Reset=off".
sim::Topology labelTopology()
{
    sim::Topology t = sim::Topology::T0(0);
    // Ids count from 1 but the page's rows from 0: labelRow(p, 2) is Camera 3, drawn as
    // "0.2=Camera 3/C3/...".
    for (uint16_t i = 1; i <= 3; ++i) {
        sim::SimInput in;
        in.id = i;
        in.longName = "Camera " + std::to_string(i);
        in.shortName = "C" + std::to_string(i);
        in.portType = sim::kPortExternal;
        in.availability = 0x3;
        // A set of connector bits: 0x3 is 1 and 2, which the type combo shows as SDI and HDMI. The
        // current connector set below is 1, so the rows start on SDI.
        in.externalPortTypes = 0x3;
        in.externalPortType = 0x1;
        in.namesDefault = true;
        t.inputs.push_back(in);
    }
    return t;
}

// The row is a plain index without a range check. With labelTopology it must be 0, 1 or 2.
SettingsInputWidget* labelRow(TabbedDialogPage* p, int row)
{
    return static_cast<SettingsPageInputLabels*>(p)->rows(SettingsPageInputLabels::InputTab)[row];
}

// ---- Quadrel

QStringList drawQuadrels(TabbedDialogPage* p)
{
    auto* page = static_cast<SettingsPageQuadrels*>(p);
    QStringList out;
    // Lines begin with the cell's own title, so cells()[1] is read back as "Quadrel 2 ...".
    for (SettingsQuadrelCell* q : page->cells()) {
        const QString c = q->title()->text() + " ";
        out << c + "address=" + q->addressField()->text() << c + "input=" + q->inputMenu()->currentText()
            << c + "auto roll=" + onOff(q->autoRollBox()->isChecked())
            << c + "offset=" + QString::number(q->offsetBox()->value()) + (q->offsetBox()->isEnabled() ? "" : " (off)")
            << c + "state=" + (q->statePicture()->isHidden() ? QString("none") : q->statePictureName())
            << c + "disk=" + q->diskPictureName() << c + "connect=" + onOff(q->connectButton()->isEnabled());
    }
    return out;
}

// The topology supplies the cameras that the input menu lists, such as "Input 3: Camera 3".
Row quadrelRow(const char* name, std::function<void(TabbedDialogPage*)> change, QStringList shows)
{
    return Row{name,
               [] { return sim::Topology::MultiViews(false); },
               [] { return new SettingsPageQuadrels(nullptr); },
               std::move(change),
               drawQuadrels,
               std::move(shows)};
}

// ---- Remote

QStringList drawRemote(TabbedDialogPage* p)
{
    // The buttons are found through the widget tree and named by their text, so a button added to
    // the page is drawn without a change here. Rows match on that text, for example
    // "Disabled=off".
    QStringList out;
    for (QAbstractButton* b : p->findChildren<QAbstractButton*>())
        out << b->text() + "=" + onOff(b->isChecked()) + (b->isEnabled() ? "" : " (off)");
    return out;
}

// Gives the switcher a serial port and turns on its PTZ and GVG flags, for the row that sets the
// port to PTZ control.
sim::Topology remoteTopology()
{
    sim::Topology t = sim::Topology::T0(4);
    t.serialPort = 1;
    t.serialPtz = true;
    t.serialGvg = true;
    return t;
}

// The tests know a row by its position and build the list anew whenever they need one, so it has
// to come out the same on each call: nothing here may depend on the state of the program. A row
// added here gives two tests, one per TEST_P.
std::vector<Row> rows()
{
    std::vector<Row> r;
    // General.
    r.push_back(generalRow("General: video standard", [] { return videoTopology(false, false, false, false, 0); },
                           setVideo(&SettingsPageGeneral::videoStandardCombo, k1080i5994), {"standard=1080i59.94"}));
    r.push_back(generalRow("General: Auto Mode", [] { return videoTopology(true, false, false, false, 0); },
                           setVideo(&SettingsPageGeneral::videoStandardCombo, 0), {"standard=Auto Mode"}));
    const uint32_t k1080p50 = VynFourCC("10p0");
    // Going back to Auto Mode has to undo what 1080p50 brought: the detected mode label is shown
    // again and the 3G SDI row goes off.
    r.push_back(generalRow("General: Auto Mode after 1080p50", [] { return sim::Topology::Studio(); },
                           setStandards({k1080p50, 0}),
                           {"standard=Auto Mode", "detected=shown None Detected", "3G SDI row=off", "video Set=off"}));
    // The third step checks that Auto Mode leaves nothing behind: the label is hidden, though it
    // still holds its text, and the 3G SDI row is on again.
    r.push_back(generalRow("General: 1080p50 again after Auto Mode", [] { return sim::Topology::Studio(); },
                           setStandards({k1080p50, 0, k1080p50}),
                           {"standard=1080p50", "detected=hidden None Detected", "3G SDI row=on", "video Set=off"}));
    r.push_back(generalRow("General: multiview standard", [] { return videoTopology(false, false, false, false, 1); },
                           setVideo(&SettingsPageGeneral::multiViewCombo, VynFourCC("72p0")), {"multiview=720p50"}));
    r.push_back(generalRow("General: SD down conversion", [] { return videoTopology(false, true, false, false, 0); },
                           [](TabbedDialogPage* p) {
                               // Set isn't pressed here: picking the entry is enough to send the
                               // SD down conversion. The HD row below goes through setVideo and
                               // does need the button.
                               ASSERT_TRUE(choose(static_cast<SettingsPageGeneral*>(p)->downConvertCombo(),
                                                  VynFourCC("dmam")));
                           },
                           {"down convert=Anamorphic"}));
    r.push_back(generalRow("General: HD down conversion", [] { return videoTopology(false, false, true, false, 0); },
                           setVideo(&SettingsPageGeneral::downConvertCombo, VynFourCC("72p0")),
                           {"down convert=720p50"}));
    r.push_back(generalRow("General: 3G-SDI level",
                           [] {
                               sim::Topology t = videoTopology(false, false, false, true, 0);
                               t.videoMode = 12;
                               return t;
                           },
                           [](TabbedDialogPage* p) {
                               auto* page = static_cast<SettingsPageGeneral*>(p);
                               page->levelBButton()->click();
                               PopupAnswer accept(std::vector<bool>{true, true});
                               page->videoSetButton()->click();
                           },
                           {"level B=on", "level A=off"}));
    r.push_back(generalRow("General: clip split",
                           [] {
                               sim::Topology t = sim::Topology::T0(4);
                               t.clips = 2;
                               return t;
                           },
                           [](TabbedDialogPage* p) {
                               auto* page = static_cast<SettingsPageGeneral*>(p);
                               // The two clips share one total. Setting the first to 100 must
                               // leave 380 for the second, 480 together, and once the split is
                               // reported Set goes off again.
                               page->clipSliders()[0]->setValue(100);
                               PopupAnswer accept(true);
                               page->mediaSetButton()->click();
                           },
                           {"clip=100", "clip=380", "media Set=off"}));

    // Multi View (the grids of both multiviews, the opacity and the all-meters button).
    r.push_back(multiViewRow("Multi View: layout",
                             [](TabbedDialogPage* p) {
                                 auto* page = static_cast<SettingsPageMultiView*>(p);
                                 auto* buttons = qobject_cast<LayoutButtons*>(page->layoutStack()->widget(0));
                                 // The third button has the id 10. Its row also expects the left
                                 // large window at 0,0, so the cells must have moved and not just
                                 // the button.
                                 buttons->buttons()[2]->click();
                             },
                             {"mv1 layout=10", "mv1 left at=0,0"}));
    r.push_back(multiViewRow("Multi View: window source",
                             [](TabbedDialogPage* p) {
                                 SwitcherInputComboBox* menu = grid0(p)->inputCell(5)->menu();
                                 const int index = menu->findText("Camera 7");
                                 ASSERT_GE(index, 0);
                                 // Setting the index from code doesn't make a combo box emit
                                 // activated(), which comes from an operator's choice. It is
                                 // emitted by hand below, so that the page handles the entry as
                                 // picked.
                                 menu->setCurrentIndex(index);
                                 emit menu->activated(index);
                             },
                             {"mv1 window 5 source=Camera 7"}));
    r.push_back(multiViewRow("Multi View: window meter",
                             [](TabbedDialogPage* p) {
                                 QTest::mouseClick(grid0(p)->inputCell(2)->vuMeterToggle(), Qt::LeftButton);
                             },
                             {"mv1 window 2 meter=shown/on"}));
    r.push_back(multiViewRow("Multi View: window safe area",
                             [](TabbedDialogPage* p) {
                                 QTest::mouseClick(grid0(p)->inputCell(3)->safeAreaToggle(), Qt::LeftButton);
                             },
                             {"mv1 window 3 marker=shown/on"}));
    r.push_back(multiViewRow("Multi View: meter opacity",
                             [](TabbedDialogPage* p) {
                                 // The value is typed into the box's line edit as an operator
                                 // would do it: the old text is selected so that "29" replaces it,
                                 // and Return completes the entry.
                                 QLineEdit* edit =
                                     static_cast<SettingsPageMultiView*>(p)->opacityBox()->findChild<QLineEdit*>();
                                 edit->selectAll();
                                 QTest::keyClicks(edit, "29");
                                 QTest::keyClick(edit, Qt::Key_Return);
                             },
                             {"opacity=29"}));
    // The button's text names what the next press does, so after all meters are switched on it
    // must read "All Off". The programme meter proves that the windows followed.
    r.push_back(multiViewRow("Multi View: all meters",
                             [](TabbedDialogPage* p) { static_cast<SettingsPageMultiView*>(p)->allMetersButton()->click(); },
                             {"all meters=All Off", "mv1 right meter=shown/on"}));
    r.push_back(multiViewRow("Multi View: swap on", clickSwap, kSwapped));
    // The same press as in the row above, but from a swap already held, so it must turn the swap
    // off. A page that took the starting state as unswapped would fail here.
    r.push_back(multiViewRow("Multi View: swap off", clickSwap, kUnswapped, holdSwap));
    r.push_back(multiViewRow("Multi View: programme meter while swapped",
                             [](TabbedDialogPage* p) {
                                 // While swapped, the cell that previewCell() returns shows the
                                 // programme, so this click is on the programme's meter toggle and
                                 // the left window must report it as on.
                                 QTest::mouseClick(grid0(p)->previewCell()->vuMeterToggle(), Qt::LeftButton);
                             },
                             {"mv1 left=ME 1 Programme", "mv1 left meter=shown/on"}, holdSwap));
    // The large windows' toggles follow the swap and the windows' support reports in any order.
    r.push_back(multiViewRow("Multi View: preview window gains a meter while swapped", noChange, kSwapped, holdSwap,
                             [](testsupport::SimSession& s, TabbedDialogPage* p) { reportSupport(s, p, 1, true, true); }));
    r.push_back(recordingRow("Multi View recording: first show", noChange, kRecordingUnswapped));
    r.push_back(recordingRow("Multi View recording: first show swapped", noChange, kRecordingSwapped, holdSwap));
    r.push_back(recordingRow("Multi View recording: swap", swapAndWait, kRecordingSwapped));
    r.push_back(recordingRow("Multi View recording: swap twice", clickSwapTwice, kRecordingUnswapped));
    r.push_back(recordingRow("Multi View recording: window support reported after a swap", swapAndWait,
                             kRecordingSwapped, nullptr, [](testsupport::SimSession& s, TabbedDialogPage* p) {
                                 // Both large windows support a marker from the start, so
                                 // reporting true for both at once would match what the cell
                                 // already shows and the wait would end too early. Taking the
                                 // marker away first makes its return a change that can be waited
                                 // for.
                                 reportSupport(s, p, 0, true, false);
                                 if (!::testing::Test::HasFatalFailure())
                                     reportSupport(s, p, 0, true, true);
                             }));

    // Labels (held until Save).
    auto labels = [](const char* name, std::function<void(TabbedDialogPage*)> edit, QStringList shows) {
        // Label edits stay in the page until they are applied, so the edit is wrapped and followed
        // by applyChanges(), the call that Save makes on a page.
        return Row{name,
                   labelTopology,
                   [] { return new SettingsPageInputLabels(nullptr); },
                   [edit](TabbedDialogPage* p) {
                       edit(p);
                       p->applyChanges();
                   },
                   drawLabels,
                   std::move(shows)};
    };
    r.push_back(labels("Labels: names",
                       [](TabbedDialogPage* p) {
                           labelRow(p, 1)->longNameEdit()->setText("Stage Left");
                           labelRow(p, 1)->shortNameEdit()->setText("STGL");
                       },
                       {"0.1=Stage Left/STGL/SDI"}));
    r.push_back(labels("Labels: input type",
                       [](TabbedDialogPage* p) {
                           SwitcherComboBox* type = labelRow(p, 2)->getInputTypeCombo();
                           // Picks whichever of the two connectors isn't current. Camera 3 starts
                           // on SDI at one index, so the other entry, HDMI, is chosen.
                           ASSERT_TRUE(choose(type, type->itemData(type->currentIndex() == 0 ? 1 : 0)));
                       },
                       {"0.2=Camera 3/C3/HDMI"}));
    r.push_back(labels("Labels: reset to the defaults",
                       [](TabbedDialogPage* p) {
                           auto* page = static_cast<SettingsPageInputLabels*>(p);
                           // A reset needs a label that isn't the default, so one is saved first
                           // and its report awaited. The popup is answered with yes because a
                           // refusal leaves the labels as they are. The defaults are sent by the
                           // applyChanges() that the wrapper adds afterwards.
                           labelRow(p, 0)->longNameEdit()->setText("Stage");
                           page->applyChanges();
                           ASSERT_TRUE(waitUntil([&] { return !page->hasDefaultLabelsOnCurrentTab(); }));
                           PopupAnswer accept(true);
                           page->resetChanges();
                       },
                       {"0.0=Camera 1/C1/SDI", "Reset=off"}));

    // Quadrel (input, auto roll and offset wait for Save; Connect sends at once).
    r.push_back(quadrelRow("Quadrel: input, auto roll, offset",
                           [](TabbedDialogPage* p) {
                               SettingsQuadrelCell* q = static_cast<SettingsPageQuadrels*>(p)->cells()[1];
                               const int index = q->inputMenu()->findText("Input 3: Camera 3");
                               ASSERT_GE(index, 0);
                               q->inputMenu()->setCurrentIndex(index);
                               emit q->inputMenu()->activated(index);
                               q->autoRollBox()->click();
                               q->offsetBox()->setValue(12);
                               p->applyChanges();
                           },
                           {"Quadrel 2 input=Input 3: Camera 3", "Quadrel 2 auto roll=on", "Quadrel 2 offset=12"}));
    r.push_back(quadrelRow("Quadrel: address",
                           [](TabbedDialogPage* p) {
                               SettingsQuadrelCell* q = static_cast<SettingsPageQuadrels*>(p)->cells()[2];
                               q->addressField()->setText("192.168.10.77");
                               // The typed address is sent by Connect and no applyChanges()
                               // follows, unlike in the row above.
                               q->connectButton()->click();
                           },
                           {"Quadrel 3 address=192.168.10.77"}));

    // Remote (sent at once).
    r.push_back(Row{"Remote: port function", remoteTopology, [] { return new SettingsPageRemote(nullptr); },
                    [](TabbedDialogPage* p) {
                        static_cast<SettingsPageRemote*>(p)->functionButton(VynFourCC("spfp"))->click();
                    },
                    drawRemote,
                    {"PTZ control via VISCA=on", "Disabled=off"}});
    return r;
}

// Runs each row of rows() by its index. The fixture keeps stored settings out of the result, so
// that what the two pages draw can't come from values saved on this computer or by an earlier row.
class FreshBind : public ::testing::TestWithParam<size_t> {
protected:
    static void SetUpTestSuite()
    {
        // Static, so that the directory lasts for the whole run and the path handed to QSettings
        // stays valid after this function returns. The path has to be set before the first
        // QSettings object is made, as existing ones aren't moved.
        static QTemporaryDir config;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    }
    void SetUp() override { Settings::getInstance()->clear(); }
};

// Lines must match whole, but their order doesn't matter and other lines may stand between them.
// An empty list is always contained.
bool containsAll(const QStringList& drawn, const QStringList& lines)
{
    for (const QString& l : lines)
        if (!drawn.contains(l))
            return false;
    return true;
}

TEST_P(FreshBind, ASecondProgramDrawsWhatTheFirstDraws)
{
    // A copy and not a reference to the element: the list returned by rows() is gone at the end of
    // this statement.
    const Row row = rows()[GetParam()];
    SCOPED_TRACE(row.name);
    // Declared before the clients, so that it is destroyed after them and their pages can still
    // detach from a live switcher.
    testsupport::SimSession s(row.topology());
    ASSERT_TRUE(s.ok()) << s.error();
    if (row.before)
        row.before(s.root());
    // An ASSERT inside a row's function ends that function and not the test. The same check
    // follows the change and after steps.
    if (HasFatalFailure())
        return;

    auto bind = [&](Client& c, IVynSwitcher* root) {
        c.page.reset(row.make());
        c.page->setSwitcher(root);
        c.page->show();
    };
    Client first;
    bind(first, s.root());
    row.change(first.page.get());
    if (HasFatalFailure())
        return;
    if (row.after)
        row.after(s, first.page.get());
    if (HasFatalFailure())
        return;
    // The expected lines are checked on the first page as well as the match between the pages,
    // since two pages that both missed the change would also be equal. On failure the whole
    // drawing is printed.
    EXPECT_TRUE(waitUntil([&] { return containsAll(row.draw(first.page.get()), row.shows); }))
        << row.draw(first.page.get()).join("\n").toStdString();
    // The first program's commands must have reached the simulator before the second connects.
    // Otherwise the second could get the change as a later report, and its first drawing would not
    // be tested.
    ASSERT_TRUE(s.commandsArrived());

    Client second;
    const std::string error = testsupport::connectToSimulator(s.sim().port(), &second.root);
    ASSERT_TRUE(second.root) << error;
    bind(second, second.root);
    // The result of the wait isn't used: if the time runs out, the comparison below fails and
    // prints both drawings.
    waitUntil([&] { return row.draw(second.page.get()) == row.draw(first.page.get()); }, 10000);
    EXPECT_EQ(row.draw(second.page.get()).join("\n").toStdString(), row.draw(first.page.get()).join("\n").toStdString());
}

// The same changes with the second program already running, its tab open on the switcher before
// the first program changes anything: every report must reach what it draws.
TEST_P(FreshBind, ARunningSecondProgramDrawsWhatTheFirstDraws)
{
    const Row row = rows()[GetParam()];
    SCOPED_TRACE(row.name);
    testsupport::SimSession s(row.topology());
    ASSERT_TRUE(s.ok()) << s.error();
    if (row.before)
        row.before(s.root());
    if (HasFatalFailure())
        return;

    auto bind = [&](Client& c, IVynSwitcher* root) {
        c.page.reset(row.make());
        c.page->setSwitcher(root);
        c.page->show();
    };
    Client first;
    bind(first, s.root());
    Client second;
    const std::string error = testsupport::connectToSimulator(s.sim().port(), &second.root);
    ASSERT_TRUE(second.root) << error;
    bind(second, second.root);
    // The two pages must agree before anything is changed, so that a difference at the end can be
    // put down to the change and not to the first bind.
    ASSERT_TRUE(waitUntil([&] { return row.draw(second.page.get()) == row.draw(first.page.get()); }))
        << "before the change:\n"
        << row.draw(first.page.get()).join("\n").toStdString() << "\n--\n"
        << row.draw(second.page.get()).join("\n").toStdString();

    row.change(first.page.get());
    if (HasFatalFailure())
        return;
    if (row.after)
        row.after(s, first.page.get());
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(waitUntil([&] { return containsAll(row.draw(first.page.get()), row.shows); }))
        << row.draw(first.page.get()).join("\n").toStdString();
    // The first page can show a change as soon as it is made, so its drawing doesn't prove that
    // the commands went out. The second page's time to catch up starts once they have arrived.
    ASSERT_TRUE(s.commandsArrived());
    waitUntil([&] { return row.draw(second.page.get()) == row.draw(first.page.get()); }, 10000);
    EXPECT_EQ(row.draw(second.page.get()).join("\n").toStdString(),
              row.draw(first.page.get()).join("\n").toStdString());
}

// Uses the same isolation of stored settings as FreshBind, but takes no parameter; the test goes
// through its own list of cases.
class UnsentEdits : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static QTemporaryDir config;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    }
    void SetUp() override { Settings::getInstance()->clear(); }
};

// The operator of a running second program has changed a field and not saved; the first program
// saves another value there. The change stays (Save would send it), the fields left alone follow
// the switcher, and Cancel shows the switcher's values again.
TEST_F(UnsentEdits, OutliveAnotherProgramsSave)
{
    using Edit = std::function<void(TabbedDialogPage*)>;
    // Turns an edit into one that is also saved. The second program's edits are used without it,
    // which keeps them pending.
    auto saved = [](Edit edit) {
        return [edit](TabbedDialogPage* p) {
            edit(p);
            p->applyChanges();
        };
    };
    // The Quadrel cases all work on this one cell, so the marker change and the edited field
    // belong to the same source.
    auto quadrel = [](TabbedDialogPage* p) { return static_cast<SettingsPageQuadrels*>(p)->cells()[1]; };
    // The name is held as a plain pointer, so it must be a string that outlives the case, as the
    // literals below do.
    auto pickInput = [quadrel](const char* name) {
        return [quadrel, name](TabbedDialogPage* p) {
            SwitcherExternalInputComboBox* menu = quadrel(p)->inputMenu();
            const int index = menu->findText(name);
            ASSERT_GE(index, 0) << name;
            menu->setCurrentIndex(index);
            emit menu->activated(index);
        };
    };
    auto pickType = [](int row, uint32_t type) {
        return [row, type](TabbedDialogPage* p) { ASSERT_TRUE(choose(labelRow(p, row)->getInputTypeCombo(), type)); };
    };
    // Three connectors are needed to keep the values apart: the input starts on 1 (SDI), the
    // second program picks 4 (Component) and the first saves 2 (HDMI). With two, one of the edits
    // would equal another value and prove nothing. 0x7 is 1, 2 and 4 together.
    sim::Topology threeTypes = labelTopology();
    threeTypes.inputs[1].externalPortTypes = 0x7;
    struct Case {
        const char* name;
        sim::Topology topology;
        std::function<TabbedDialogPage*()> make;
        Edit edit;   // the second program's, not saved
        Edit change; // the first program's, saved
        // Saved by the first program after the change; the second program shows it in a field
        // it has not changed, through the same source's reports, so it has had the change too.
        Edit after;
        std::function<bool(TabbedDialogPage*)> afterShown;
        std::function<QString(TabbedDialogPage*)> field;
        // For the name case, kept is "Stage Left", which the second program must go on showing
        // after the other's save, and afterCancel is "Host", which the first program shows once it
        // has saved and the second after Cancel.
        QString kept, afterCancel;
    };
    auto labels = [] { return new SettingsPageInputLabels(nullptr); };
    auto quadrels = [] { return new SettingsPageQuadrels(nullptr); };
    auto shortName = [](const char* text) {
        return [text](TabbedDialogPage* p) { labelRow(p, 1)->shortNameEdit()->setText(text); };
    };
    auto showsShortName = [](const char* text) {
        return [text](TabbedDialogPage* p) { return labelRow(p, 1)->shortNameEdit()->text() == text; };
    };
    // A click flips the box, which starts unticked in these cases, so showsAutoRoll turns true
    // only once the first program's save has come through.
    auto autoRoll = [quadrel](TabbedDialogPage* p) { quadrel(p)->autoRollBox()->click(); };
    auto showsAutoRoll = [quadrel](TabbedDialogPage* p) { return quadrel(p)->autoRollBox()->isChecked(); };
    const Case cases[] = {
        {"Labels: a name", labelTopology(), labels,
         [](TabbedDialogPage* p) { labelRow(p, 1)->longNameEdit()->setText("Stage Left"); },
         saved([](TabbedDialogPage* p) { labelRow(p, 1)->longNameEdit()->setText("Host"); }), saved(shortName("HST")),
         showsShortName("HST"), [](TabbedDialogPage* p) { return labelRow(p, 1)->longNameEdit()->text(); },
         "Stage Left", "Host"},
        {"Labels: a connector", threeTypes, labels, pickType(1, 4), saved(pickType(1, 2)), saved(shortName("HST")),
         showsShortName("HST"), [](TabbedDialogPage* p) { return labelRow(p, 1)->getInputTypeCombo()->currentText(); },
         "Component", "HDMI"},
        {"Quadrel: the input", sim::Topology::MultiViews(false), quadrels, pickInput("Input 3: Camera 3"),
         saved(pickInput("Input 5: Camera 5")), saved(autoRoll), showsAutoRoll,
         [quadrel](TabbedDialogPage* p) { return quadrel(p)->inputMenu()->currentText(); }, "Input 3: Camera 3",
         "Input 5: Camera 5"},
        {"Quadrel: the offset", sim::Topology::MultiViews(false), quadrels,
         [quadrel](TabbedDialogPage* p) { quadrel(p)->offsetBox()->setValue(12); },
         saved([quadrel](TabbedDialogPage* p) { quadrel(p)->offsetBox()->setValue(20); }), saved(autoRoll),
         showsAutoRoll, [quadrel](TabbedDialogPage* p) { return QString::number(quadrel(p)->offsetBox()->value()); },
         "12", "20"},
        {"Quadrel: the address", sim::Topology::MultiViews(false), quadrels,
         [quadrel](TabbedDialogPage* p) { quadrel(p)->addressField()->setText("127.0.0.63"); },
         saved([quadrel](TabbedDialogPage* p) { quadrel(p)->addressField()->setText("127.0.0.65"); }), saved(autoRoll),
         showsAutoRoll, [quadrel](TabbedDialogPage* p) { return quadrel(p)->addressField()->text(); }, "127.0.0.63",
         "127.0.0.65"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::SimSession s(c.topology);
        ASSERT_TRUE(s.ok()) << s.error();
        Client first, second;
        first.page.reset(c.make());
        first.page->setSwitcher(s.root());
        const std::string error = testsupport::connectToSimulator(s.sim().port(), &second.root);
        ASSERT_TRUE(second.root) << error;
        second.page.reset(c.make());
        second.page->setSwitcher(second.root);
        c.edit(second.page.get());
        if (HasFatalFailure())
            return;
        // The edit must have been taken before the first program saves, or the later check for the
        // kept value would not be about a pending edit.
        ASSERT_EQ(c.field(second.page.get()).toStdString(), c.kept.toStdString());
        c.change(first.page.get());
        c.after(first.page.get());
        if (HasFatalFailure())
            return;
        // Without this wait the kept value could pass just because the other program's save hadn't
        // arrived yet. The marker is saved after the change, so once it is shown the change has
        // been received too.
        ASSERT_TRUE(waitUntil([&] { return c.afterShown(second.page.get()); }));
        // The first program shows what it saved once its own reports are in.
        EXPECT_TRUE(waitUntil([&] { return c.field(first.page.get()) == c.afterCancel; }))
            << c.field(first.page.get()).toStdString();
        EXPECT_EQ(c.field(second.page.get()).toStdString(), c.kept.toStdString());
        // No wait follows: the page already has the switcher's value from the report, so Cancel
        // must show it at once.
        second.page->cancelChanges();
        EXPECT_EQ(c.field(second.page.get()).toStdString(), c.afterCancel.toStdString());
    }
}

// The range leaves out its end, so the indexes run from 0 to the last row, and a new row is picked
// up without a change here.
INSTANTIATE_TEST_SUITE_P(Settings, FreshBind, ::testing::Range(size_t(0), rows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // The test's name comes from the row's with other characters turned
                             // into underscores, as "General: video standard" becomes
                             // "General__video_standard". GoogleTest accepts just letters, digits
                             // and underscores and refuses duplicates, so two rows must not differ
                             // in punctuation alone.
                             std::string n = rows()[info.param].name;
                             for (char& c : n)
                                 if (!isalnum(uint8_t(c)))
                                     c = '_';
                             return n;
                         });

} // namespace
