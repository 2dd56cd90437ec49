// The General tab against the simulated switcher: the video controls for each topology, the
// deferred core-mode change as the switcher sees it on the wire, the warnings, the clip split and
// the camera monitoring output.
#include "AtomBytes.h"
#include "CatalogueAtoms.h"
#include "InitialState.h"
#include "MediaAnswers.h"
#include "Meters.h"
#include "Settings.h"
#include "SettingsPageGeneral.h"
#include "SettingsTestSupport.h"
#include "SimSession.h"
#include "StyledWidgets.h"
#include "SwitcherComboBox.h"
#include "SwitcherInputComboBox.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherRecordingAPI.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

using settingstest::choose;
using settingstest::PopupAnswer;
using settingstest::popupName;
using settingstest::videoTopology;
using testsupport::settle;
using testsupport::waitUntil;

// Standards travel through the combo boxes as four-character codes held as item data, so these are
// compared with currentData().toUInt(). On the wire the same standards are small numbers: 12 pairs
// with 1080p50 and 6 with 1080i50 in the messages below.
const uint32_t k1080i50 = VynFourCC("10i0");
const uint32_t k1080i5994 = VynFourCC("10i9");
const uint32_t k1080p50 = VynFourCC("10p0");
const uint32_t k720p50 = VynFourCC("72p0");

// Packs four characters with the first in the highest byte, so "CVdM" becomes 0x4356644D. The cast
// to uint8_t comes before the shift because a plain char may be signed, and a negative one would
// set all the higher bits. The caller must pass at least four characters.
uint32_t code4(const char* code) { return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 | uint8_t(code[3]); }

// The count runs over the whole session, so == 1 means one command since the connection and not
// since the last step. A count of 0 says something only after the command had time to arrive,
// which is why such checks follow settle(), commandsArrived() or a wait for a report.
size_t sent(sim::SimSwitcher& s, const char* code) { return s.atoms(code4(code)).size(); }

// A 12-byte state message with its first two payload bytes.
sim::Bytes atom12(const char (&code)[5], uint8_t first, uint8_t second)
{
    // The array parameter accepts just a four-letter literal with its terminator, so a code of
    // another length doesn't compile. The payload starts at offset 8, the same offset at which the
    // tests read commands back.
    sim::Bytes a = sim::MakeAtom(code, 12);
    a[8] = first;
    a[9] = second;
    return a;
}

// Position of the last atom with this code among everything the simulator received, -1 if none.
int lastIndex(sim::SimSwitcher& s, const char* code)
{
    // One snapshot serves the whole search, so the size and the entries belong together even if
    // more atoms arrive meanwhile. Two results can be compared with each other, since both are
    // positions in the same receive order.
    const auto all = s.atoms();
    for (int i = int(all.size()) - 1; i >= 0; --i)
        if (all[size_t(i)].code == code4(code))
            return i;
    return -1;
}

// Gives each test an empty Settings store that lives in a temporary directory, so the user's own
// configuration is neither read nor changed, and a helper that starts a simulated switcher.
class GeneralPage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static because QTemporaryDir deletes its directory when destroyed, and the settings need
        // it until the program ends. The redirection has no effect on QSettings objects that
        // already exist, so it must run before the first Settings::getInstance(), which SetUp()
        // calls.
        static QTemporaryDir config;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    }
    // Settings is a singleton that outlives a test, so a monitoring output stored by one test
    // would otherwise still be there for the next.
    void SetUp() override { Settings::getInstance()->clear(); }

    // Fatal assertions need a function returning void, so this one can't check the connection
    // itself: the caller must assert ok() before using root(). Declare the session before the page
    // that uses it; locals are destroyed in reverse, so the page then goes first.
    std::unique_ptr<testsupport::SimSession> start(const sim::Topology& t)
    {
        auto s = std::make_unique<testsupport::SimSession>(t);
        return s;
    }
};

// Runs the page against three topologies and checks the first state, the effect of a selection
// that is not sent, and the state after the switcher is taken away.
TEST_F(GeneralPage, VideoControlsFollowTheTopology)
{
    struct Case {
        const char* name;
        sim::Topology topology;
        bool autoItem;
        // 0 means no down conversion is offered and the control is disabled, 1 a method for SD
        // with codes such as dmlb, 2 a video standard for the down-converted output with codes
        // such as 10i0.
        int downConvertKind;
        const char* downConvertLabel;
        bool downConvertEnabled;
        bool multiViewEnabled;
        bool sdi3GReadable;
    };
    // The arguments of videoTopology are, in order: automatic mode, SD down-convert method, HD
    // down-convert mode, 3G-SDI level, and the number of multiviews.
    const Case cases[] = {
        {"plain", videoTopology(false, false, false, false, 0), false, 0, "Down convert as:", false, false, false},
        {"auto, SD method, multiview", videoTopology(true, true, false, false, 1), true, 1, "Down convert as:", true,
         true, false},
        {"HD mode, 3G", videoTopology(false, false, true, true, 0), false, 2, "Set down convert video standard to:",
         true, false, true},
    };
    for (const Case& c : cases) {
        auto s = start(c.topology);
        ASSERT_TRUE(s->ok()) << s->error();
        SettingsPageGeneral page(nullptr);
        page.setSwitcher(s->root());
        SwitcherComboBox* video = page.videoStandardCombo();
        // With automatic mode the list has two rows before the standards, so 1080i50 is at index
        // 2, 1080p50 at index 4 and the count is 5. Without it they are at 0 and 2 and the count
        // is 3.
        const int first = c.autoItem ? 2 : 0;
        ASSERT_EQ(video->count(), first + 3) << c.name;
        if (c.autoItem) {
            EXPECT_EQ(video->itemText(0), "Auto Mode") << c.name;
            // The value 0 stands for Auto Mode, and other tests select the item by it.
            EXPECT_EQ(video->itemData(0).toUInt(), 0u) << c.name;
        }
        EXPECT_EQ(video->itemData(first).toUInt(), k1080i50) << c.name;
        EXPECT_EQ(video->itemData(first + 2).toUInt(), k1080p50) << c.name;
        EXPECT_EQ(video->currentData().toUInt(), k1080i50) << c.name;
        // The page is never shown here, so isVisible() would be false whatever the page did.
        // isVisibleTo() tells whether the label would appear if the page were shown.
        EXPECT_FALSE(page.detectedModeLabel()->isVisibleTo(&page)) << c.name;
        EXPECT_EQ(page.downConvertKind(), c.downConvertKind) << c.name;
        EXPECT_EQ(page.downConvertLabel()->text(), c.downConvertLabel) << c.name;
        EXPECT_EQ(page.downConvertCombo()->isEnabled(), c.downConvertEnabled) << c.name;
        EXPECT_EQ(page.downConvertLabel()->isEnabled(), c.downConvertEnabled) << c.name;
        EXPECT_EQ(page.multiViewCombo()->isEnabled(), c.multiViewEnabled) << c.name;
        if (c.multiViewEnabled) {
            EXPECT_EQ(page.multiViewCombo()->currentData().toUInt(), k1080i50) << c.name;
        }
        if (c.downConvertKind == 1) {
            EXPECT_EQ(page.downConvertCombo()->currentData().toUInt(), VynFourCC("dmlb")) << c.name;
        }
        if (c.downConvertKind == 2) {
            EXPECT_EQ(page.downConvertCombo()->currentData().toUInt(), k1080i50) << c.name;
        }
        // 1080i50 with no 1080p multiview or down-converted mode leaves the 3G-SDI level alone.
        EXPECT_FALSE(page.levelAButton()->isEnabled()) << c.name;
        // The level the switcher holds is shown even while the buttons are disabled. Where no
        // level can be read neither button is checked, so the page doesn't present a level it has
        // not been told.
        EXPECT_EQ(page.levelAButton()->isChecked(), c.sdi3GReadable) << c.name;
        if (!c.sdi3GReadable) {
            EXPECT_FALSE(page.levelBButton()->isChecked()) << c.name;
        }
        EXPECT_FALSE(page.videoSetButton()->isEnabled()) << c.name;

        // The Set button follows the selection; 1080p50 offers the 3G-SDI level where it can be read.
        ASSERT_TRUE(choose(video, k1080p50));
        EXPECT_TRUE(page.videoSetButton()->isEnabled()) << c.name;
        EXPECT_EQ(page.levelAButton()->isEnabled(), c.sdi3GReadable) << c.name;
        EXPECT_EQ(page.sdi3GLabel()->isEnabled(), c.sdi3GReadable) << c.name;
        // Going back to the standard the switcher holds must turn Set off again: the button
        // depends on a difference from the switcher, not on whether the box was touched.
        ASSERT_TRUE(choose(video, k1080i50));
        EXPECT_FALSE(page.videoSetButton()->isEnabled()) << c.name;
        EXPECT_FALSE(page.levelAButton()->isEnabled()) << c.name;

        // Without a switcher everything is empty and disabled.
        page.setSwitcher(nullptr);
        EXPECT_EQ(video->count(), 0);
        EXPECT_FALSE(page.downConvertCombo()->isEnabled());
        EXPECT_FALSE(page.multiViewCombo()->isEnabled());
        EXPECT_FALSE(page.levelAButton()->isChecked());
    }
}

// Covers the label beside Auto Mode in both of its states, then the way from automatic to manual.
TEST_F(GeneralPage, AutoModeShowsTheDetectedMode)
{
    auto s = start(videoTopology(true, false, false, false, 0));
    ASSERT_TRUE(s->ok()) << s->error();
    SettingsPageGeneral page(nullptr);
    page.setSwitcher(s->root());
    for (bool detected : {false, true}) {
        // The first payload byte switches the automatic mode on, the second says whether a signal
        // was detected. Sending "none" before "detected" makes the text change in the second pass,
        // so that wait can't be met by what the label showed before.
        s->sim().SendAtom(atom12("AiVM", 1, detected ? 1 : 0));
        ASSERT_TRUE(waitUntil([&] { return page.detectedModeLabel()->isVisibleTo(&page); })) << detected;
        ASSERT_TRUE(waitUntil([&] {
            return page.detectedModeLabel()->text() == (detected ? QStringLiteral("1080i50") : QStringLiteral("None Detected"));
        })) << page.detectedModeLabel()->text().toStdString();
        // Index 0 is Auto Mode. The detected standard goes to the label and not to the box; if it
        // were selected in the box, the page would seem to hold a manual choice.
        EXPECT_EQ(page.videoStandardCombo()->currentIndex(), 0);
        EXPECT_FALSE(page.videoSetButton()->isEnabled());
    }
    // A manual standard switches the automatic mode off before the core mode goes out.
    ASSERT_TRUE(choose(page.videoStandardCombo(), k1080i5994));
    ASSERT_TRUE(page.videoSetButton()->isEnabled());
    PopupAnswer erase(true); // without clips only if the library says the pool is cleared
    page.videoSetButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sent(s->sim(), "CVdM") == 1; }));
    EXPECT_LT(lastIndex(s->sim(), "AiVM"), lastIndex(s->sim(), "CVdM"));
    ASSERT_TRUE(waitUntil([&] { return page.videoStandardCombo()->currentData().toUInt() == k1080i5994; }));
    EXPECT_EQ(page.deferredBits(), 0u);
}

// After the switcher changes its core mode on its own, every control shows what it holds and Set
// stays dark, whichever way the page comes to learn of it.
TEST_F(GeneralPage, ASwitcherSideModeChangeLeavesSetDark)
{
    // The orders differ in whether the page is attached when the mode changes, and on which side
    // of the mode the multiview and level reports arrive. Reconnect replaces the switcher under an
    // open page instead of changing the mode.
    enum class Order { PageOpenFirst, PageOpenedAfter, ReportsAfterTheMode, ReportsBeforeTheMode, Reconnect };
    struct Case {
        const char* name;
        Order order;
    };
    const Case cases[] = {
        {"page open, mode alone", Order::PageOpenFirst},
        {"page opened after the change", Order::PageOpenedAfter},
        {"multiview and level reports after the mode", Order::ReportsAfterTheMode},
        {"multiview and level reports before the mode", Order::ReportsBeforeTheMode},
        {"reconnect to a switcher at 1080p50", Order::Reconnect},
    };
    // Mode 12 is 1080p50. The multiview message names a core mode and then the multiview standard
    // used with it, here 1080i50 (6) under 1080p50 (12). In the level message 0 means Level B and
    // 1 Level A.
    const sim::Bytes mode = sim::BuildCoreVideoMode(12);
    const sim::Bytes multiView = atom12("MvVM", 12, 6);
    const sim::Bytes levelB = atom12("V3sl", 0, 0);
    for (const Case& c : cases) {
        auto s = start(sim::Topology::Studio());
        ASSERT_TRUE(s->ok()) << s->error();
        // A second reader of the same switcher. The expected multiview standard and level come
        // from it instead of from constants, since not every case sends those two reports.
        APISwitcher probe;
        probe.setInterface(s->root());
        SettingsPageGeneral page(nullptr);
        std::unique_ptr<testsupport::SimSession> again;
        // Set just for the cases that send a level report. The wait below then also needs Level B;
        // otherwise it could end on the new standard while the level is still the earlier one.
        bool levelChanges = false;
        switch (c.order) {
        case Order::PageOpenFirst:
            page.setSwitcher(s->root());
            sim::ChangeSimVideoMode(s->sim(), mode);
            break;
        case Order::PageOpenedAfter: {
            sim::ChangeSimVideoMode(s->sim(), mode);
            unsigned current = 0;
            // The change has to be complete before the page is attached, so that the page can
            // learn the standard only by reading the current state and not from a notification.
            ASSERT_TRUE(waitUntil([&] { return probe.getVideoMode(current) && current == k1080p50; })) << c.name;
            page.setSwitcher(s->root());
            break;
        }
        case Order::ReportsAfterTheMode:
            page.setSwitcher(s->root());
            s->sim().SendAtoms({mode, multiView, levelB});
            levelChanges = true;
            break;
        case Order::ReportsBeforeTheMode:
            page.setSwitcher(s->root());
            s->sim().SendAtoms({multiView, levelB, mode});
            levelChanges = true;
            break;
        case Order::Reconnect: {
            page.setSwitcher(s->root());
            sim::Topology t = sim::Topology::Studio();
            t.videoMode = 12;
            again = start(t);
            ASSERT_TRUE(again->ok()) << again->error();
            page.setSwitcher(again->root());
            // The probe must move along with the page, or the expected values would come from the
            // first switcher, which is still running.
            probe.setInterface(again->root());
            break;
        }
        }
        ASSERT_TRUE(waitUntil([&] {
            return page.videoStandardCombo()->currentData().toUInt() == k1080p50 &&
                   (!levelChanges || page.levelBButton()->isChecked());
        })) << c.name;
        unsigned mv = 0, level = 0;
        ASSERT_TRUE(probe.getMultiViewVideoMode(k1080p50, mv)) << c.name;
        ASSERT_TRUE(probe.get3GSDIOutputLevel(level)) << c.name;
        EXPECT_EQ(page.multiViewCombo()->currentData().toUInt(), mv) << c.name;
        EXPECT_EQ(page.levelAButton()->isChecked(), level == VynFourCC("3gsa")) << c.name;
        EXPECT_EQ(page.levelBButton()->isChecked(), level == VynFourCC("3gsb")) << c.name;
        EXPECT_TRUE(page.levelAButton()->isEnabled()) << c.name;
        EXPECT_FALSE(page.videoSetButton()->isEnabled()) << c.name;
        // The page still answers a real change.
        ASSERT_TRUE(choose(page.videoStandardCombo(), k1080i50)) << c.name;
        EXPECT_TRUE(page.videoSetButton()->isEnabled()) << c.name;
        ASSERT_TRUE(choose(page.videoStandardCombo(), k1080p50)) << c.name;
        EXPECT_FALSE(page.videoSetButton()->isEnabled()) << c.name;
        // The second session was declared after the page and the probe, so it is destroyed before
        // them. Both must let go of its interface here, while it still exists.
        probe.setInterface(nullptr);
        page.setSwitcher(nullptr);
    }
}

// Two programs on the General tab of one switcher. The second program's operator has picked
// something and not sent it; the first program changes the switcher. The pick stays, Set stays lit
// while it differs from what the switcher holds, and Cancel shows the switcher's state again. A
// pick the switcher comes to hold is no longer the operator's: the box follows the next report.
TEST_F(GeneralPage, AnUnsentChoiceOutlivesAnotherProgramsChange)
{
    using Page = SettingsPageGeneral;
    sim::Topology video = videoTopology(true, true, false, false, 1);
    // Without this extra mode the multiview box would not offer 1080i59.94, and the first program
    // could not set something different from both the starting value and the second program's
    // pick.
    video.videoModes[0].multiviewModes |= 0x80; // 1080i59.94 beside 1080i50 and 720p50
    // The level buttons can be used only in a standard such as 1080p50, hence mode 12 on the next
    // line. The SD down-convert method is included because the loop below uses its report as a
    // marker.
    sim::Topology level = videoTopology(false, true, false, true, 0);
    level.videoMode = 12;
    sim::Topology clips = sim::Topology::T0(4);
    clips.clips = 2;
    // Takes the getter of a combo box as a member pointer, so one helper serves each box on either
    // page. The inner lambda captures by value because it is stored in the table and runs long
    // after this call has returned.
    auto pick = [](SwitcherComboBox* (Page::*box)() const, uint32_t value) {
        return [box, value](Page& p) { ASSERT_TRUE(choose((p.*box)(), value)) << value; };
    };
    // The first program's Set, waited for until it shows what it set.
    auto setOn = [](SwitcherComboBox* (Page::*box)() const, uint32_t value) {
        return [box, value](Page& p, testsupport::SimSession&) {
            ASSERT_TRUE(choose((p.*box)(), value)) << value;
            // Answers yes to as many as two dialogs, because the number of warnings depends on
            // what is being set.
            PopupAnswer accept(std::vector<bool>{true, true});
            p.videoSetButton()->click();
            // Set goes dark once the switcher's report matches the boxes, so after this wait the
            // change has been to the switcher and back.
            ASSERT_TRUE(waitUntil([&] { return !p.videoSetButton()->isEnabled(); })) << value;
        };
    };
    auto standard = [](Page& p) { return p.videoStandardCombo()->currentText(); };
    auto multiView = [](Page& p) { return p.multiViewCombo()->currentText(); };
    auto levels = [](Page& p) {
        return QString(p.levelAButton()->isChecked() ? "Level A" : p.levelBButton()->isChecked() ? "Level B" : "none");
    };
    auto split = [](Page& p) {
        return QStringLiteral("%1/%2").arg(p.clipSliders()[0]->value()).arg(p.clipSliders()[1]->value());
    };
    struct Case {
        const char* name;
        sim::Topology topology;
        std::function<void(Page&)> pick;                                           // the second program's
        // Run in order, with a marker report after each one, so the second program has taken in
        // one change before the next begins.
        std::vector<std::function<void(Page&, testsupport::SimSession&)>> changes; // the first's
        std::function<QString(Page&)> box;
        QString shown; // in the second program after the changes
        bool setLit;
        QString afterCancel;
        // Chooses the media pool's Set button instead of the video one, and a media pool report
        // instead of a down-convert report as the marker.
        bool clipSplit = false;
    };
    // In the fourth case the first change brings the switcher to the very standard that was
    // picked, 1080i59.94. The pick is then settled, so the second change to 1080i50 is shown and
    // Set is dark. In the other cases the switcher never reaches the pick, so it stays until
    // Cancel.
    const Case cases[] = {
        {"a standard against Auto Mode",
         video,
         pick(&Page::videoStandardCombo, k1080i5994),
         {setOn(&Page::videoStandardCombo, 0)},
         standard,
         "1080i59.94",
         true,
         "Auto Mode"},
        {"Auto Mode against a standard",
         video,
         pick(&Page::videoStandardCombo, 0),
         {setOn(&Page::videoStandardCombo, k1080i5994)},
         standard,
         "Auto Mode",
         true,
         "1080i59.94"},
        {"a standard against another",
         video,
         pick(&Page::videoStandardCombo, k1080p50),
         {setOn(&Page::videoStandardCombo, k1080i5994)},
         standard,
         "1080p50",
         true,
         "1080i59.94"},
        {"a standard the switcher comes to hold",
         video,
         pick(&Page::videoStandardCombo, k1080i5994),
         {setOn(&Page::videoStandardCombo, k1080i5994), setOn(&Page::videoStandardCombo, k1080i50)},
         standard,
         "1080i50",
         false,
         "1080i50"},
        {"a multiview standard",
         video,
         pick(&Page::multiViewCombo, k720p50),
         {setOn(&Page::multiViewCombo, k1080i5994)},
         multiView,
         "720p50",
         true,
         "1080i59.94"},
        {"a 3G-SDI level",
         level,
         [](Page& p) { p.levelBButton()->click(); },
         {[](Page&, testsupport::SimSession& s) { s.sim().SendAtom(atom12("V3sl", 1, 0)); }},
         levels,
         "Level B",
         true,
         "Level A"},
        {"a clip split",
         clips,
         [](Page& p) { p.clipSliders()[0]->setValue(100); },
         {[](Page& p, testsupport::SimSession&) {
             // The pool has 480 frames in two clips, so 200 here leaves 280 for the other clip,
             // just as the second program's 100 left 380.
             p.clipSliders()[0]->setValue(200);
             PopupAnswer accept(true);
             p.mediaSetButton()->click();
             ASSERT_TRUE(waitUntil([&] { return !p.mediaSetButton()->isEnabled(); }));
         }},
         split,
         "100/380",
         true,
         "200/280",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::SimSession s(c.topology);
        ASSERT_TRUE(s.ok()) << s.error();
        // The test owns this reference and gives it back with Release() after the inner block. The
        // block ends first so that both pages are destroyed while the second connection is still
        // held.
        IVynSwitcher* secondRoot = nullptr;
        const std::string error = testsupport::connectToSimulator(s.sim().port(), &secondRoot);
        ASSERT_TRUE(secondRoot) << error;
        {
            Page first(nullptr), second(nullptr);
            first.setSwitcher(s.root());
            second.setSwitcher(secondRoot);
            c.pick(second);
            QAbstractButton* set = c.clipSplit ? second.mediaSetButton() : second.videoSetButton();
            EXPECT_TRUE(set->isEnabled());
            uint8_t method = 0;
            for (const auto& change : c.changes) {
                change(first, s);
                // A fatal assertion inside a lambda leaves only the lambda, so the loop has to
                // ask. It breaks instead of returning, so that the pages are still detached and
                // the second connection released.
                if (HasFatalFailure())
                    break;
                // A report the second program draws, sent behind the change through the same
                // wrapper: once it shows, the second program has had the change too.
                if (c.clipSplit) {
                    // The clip lengths repeat what the first program has just set, so the total
                    // alone changes: 200 + 280 + 7 = 487 instead of 480. That makes the report
                    // recognisable without disturbing the split under test.
                    s.sim().SendAtom(
                        sim::BuildCatalogueAtom("MPSp", {{"clip1", 200}, {"clip2", 280}, {"unassigned", 7}}));
                    ASSERT_TRUE(waitUntil([&] { return second.totalFrames() == 487; }));
                } else {
                    // Alternates so that each marker differs from the one before: the first pass
                    // sends 2 and waits for dmam, the second sends 0 and waits for dmcc. A
                    // repeated value would already be showing and the wait would prove nothing.
                    method = method == 0 ? 2 : 0;
                    s.sim().SendAtom(atom12("DcOt", method, 0));
                    const uint32_t code = VynFourCC(method == 0 ? "dmcc" : "dmam");
                    ASSERT_TRUE(waitUntil([&] { return second.downConvertCombo()->currentData().toUInt() == code; }));
                }
            }
            if (!HasFatalFailure()) {
                EXPECT_EQ(c.box(second).toStdString(), c.shown.toStdString());
                EXPECT_EQ(set->isEnabled(), c.setLit);
                second.cancelChanges();
                EXPECT_EQ(c.box(second).toStdString(), c.afterCancel.toStdString());
                // After Cancel the two programs must agree, which also shows that the expected
                // text is what the switcher really holds and not merely a value in the table.
                EXPECT_EQ(c.box(second).toStdString(), c.box(first).toStdString());
                EXPECT_FALSE(set->isEnabled());
            }
            second.setSwitcher(nullptr);
            first.setSwitcher(nullptr);
        }
        secondRoot->Release();
    }
}

// A multiview or down-convert box the switcher offers no mode for stays empty: it counts as no
// change, so Set stays dark at the first show and a change of standard sends only the standard.
TEST_F(GeneralPage, AnEmptyBoxChangesNothing)
{
    struct Case {
        const char* name;
        sim::Topology topology;
        uint32_t choice; // standard the operator then sets, 0 for none
    };
    sim::Topology noMultiViewModes = videoTopology(false, false, false, false, 1);
    noMultiViewModes.videoModes[0].multiviewModes = 0;
    sim::Topology noDownConvertModes = videoTopology(false, false, true, false, 0);
    noDownConvertModes.videoModes[0].downConvertedModes = 0;
    // 1080p50 restarts the switcher, which would hold the standard back for a multiview report.
    sim::Topology reconfiguring = videoTopology(false, false, true, false, 1);
    reconfiguring.clips = 2;
    // Entry 2 is 1080p50. Only its modes are removed, so the boxes are filled under the starting
    // standard and become empty when the operator chooses 1080p50.
    reconfiguring.videoModes[2].multiviewModes = 0;
    reconfiguring.videoModes[2].downConvertedModes = 0;
    const Case cases[] = {
        {"multiview topology", sim::Topology::MultiViews(false), 0},
        {"no multiview mode", noMultiViewModes, 0},
        {"no down-converted mode", noDownConvertModes, 0},
        {"none for a standard that restarts the switcher", reconfiguring, k1080p50},
    };
    for (const Case& c : cases) {
        auto s = start(c.topology);
        ASSERT_TRUE(s->ok()) << s->error();
        SettingsPageGeneral page(nullptr);
        page.setSwitcher(s->root());
        // Confirms that the topology really produces an empty box, since the rest of the test
        // would pass without one. The case with a choice is exempt because its boxes are still
        // filled at this point.
        const bool emptyBox = (c.topology.multiviews && page.multiViewCombo()->count() == 0) ||
                              (page.downConvertKind() == 2 && page.downConvertCombo()->count() == 0);
        EXPECT_TRUE(emptyBox || c.choice) << c.name;
        EXPECT_FALSE(page.videoSetButton()->isEnabled()) << c.name;
        {
            PopupAnswer accept(true); // only if the click gets that far
            const size_t before = s->sim().atoms().size();
            // Qt ignores click() on a disabled button, so nothing may follow. Only atoms received
            // after the count just taken are examined, because the connection may have sent some
            // of its own.
            page.videoSetButton()->click();
            settle();
            for (size_t i = before; i < s->sim().atoms().size(); ++i)
                ADD_FAILURE() << c.name << ": sent " << s->sim().atoms()[i].codeText();
        }
        if (!c.choice)
            continue;

        ASSERT_TRUE(choose(page.videoStandardCombo(), c.choice)) << c.name;
        EXPECT_EQ(page.multiViewCombo()->count(), 0) << c.name;
        EXPECT_EQ(page.downConvertKind(), 2) << c.name;
        EXPECT_EQ(page.downConvertCombo()->count(), 0) << c.name;
        ASSERT_TRUE(page.videoSetButton()->isEnabled()) << c.name;
        PopupAnswer erase(true);
        page.videoSetButton()->click();
        EXPECT_EQ(erase.name(), popupName(PopupDialog::ChangeVideoModeReboot)) << c.name;
        ASSERT_TRUE(waitUntil([&] { return sent(s->sim(), "CVdM") == 1; })) << c.name;
        EXPECT_EQ(s->sim().atoms(VynFourCC("CVdM")).back().bytes[8], 12) << c.name;
        // Set goes dark once the switcher's report of the new standard has reached the page.
        ASSERT_TRUE(waitUntil([&] { return !page.videoSetButton()->isEnabled(); })) << c.name;
        EXPECT_EQ(page.videoStandardCombo()->currentData().toUInt(), c.choice) << c.name;
        // Read only after the switcher's report has come back, so a multiview or down-convert
        // command sent along with the standard would have had time to be counted.
        EXPECT_EQ(sent(s->sim(), "CMVM"), 0u) << c.name;
        EXPECT_EQ(sent(s->sim(), "CDHV"), 0u) << c.name;
        EXPECT_EQ(page.deferredBits(), 0u) << c.name;
    }
}

// Drops the multiview-mode command so the test decides when the switcher reports it.
void holdMultiViewReports(sim::SimSwitcher& s)
{
    // An empty handler replaces the simulator's reply. The command is still recorded, so sent()
    // counts it, but no MvVM report follows until a test sends one.
    s.SetHandler(VynFourCC("CMVM"), [](sim::SimSwitcher&, const sim::RecordedAtom&) {});
}

// Follows a deferred change from end to end: Set sends CMVM and leaves a bit waiting, the MvVM
// report clears the bit and releases CVdM, and the report of the new standard finally updates the
// page.
TEST_F(GeneralPage, AReconfiguringChangeSendsTheCoreModeOnlyAfterTheMultiViewReport)
{
    sim::Topology t = videoTopology(false, false, false, false, 1);
    t.clips = 2;
    auto s = start(t);
    ASSERT_TRUE(s->ok()) << s->error();
    holdMultiViewReports(s->sim());
    SettingsPageGeneral page(nullptr);
    page.setSwitcher(s->root());
    ASSERT_TRUE(choose(page.videoStandardCombo(), k1080p50));
    // Selecting a standard refills the multiview box with the value that belongs to that standard.
    // Choosing 1080i50 next makes it differ, which is what gives the page a multiview command to
    // wait for.
    EXPECT_EQ(page.multiViewCombo()->currentData().toUInt(), k1080p50);
    ASSERT_TRUE(choose(page.multiViewCombo(), k1080i50));
    PopupAnswer erase(true);
    page.videoSetButton()->click();
    // Read straight after the click with no wait, so the dialog must have been asked and answered
    // before click() returns.
    EXPECT_EQ(erase.name(), popupName(PopupDialog::ChangeVideoModeReboot));
    ASSERT_TRUE(waitUntil([&] { return sent(s->sim(), "CMVM") == 1; }));
    settle();
    EXPECT_EQ(sent(s->sim(), "CVdM"), 0u) << "the core mode went out before the multiview mode was reported";
    EXPECT_EQ(page.deferredBits(), uint32_t(SettingsPageGeneral::DeferredMultiView));
    // The command names the core mode it applies to, 12, before the multiview standard, 6. That is
    // how the multiview setting for 1080p50 can be sent while the switcher is still in 1080i50.
    const auto mv = s->sim().atoms(VynFourCC("CMVM")).back().bytes;
    EXPECT_EQ(mv[8], 12);
    EXPECT_EQ(mv[9], 6);
    // Done straight after Set shows the switcher's state again and keeps the change going.
    page.cancelChanges();
    EXPECT_EQ(page.videoStandardCombo()->currentData().toUInt(), k1080i50);
    EXPECT_EQ(page.deferredBits(), uint32_t(SettingsPageGeneral::DeferredMultiView));

    // The report matches the waiting change in both values, core mode 12 and multiview standard 6,
    // and so releases the core mode.
    s->sim().SendAtom(atom12("MvVM", 12, 6));
    ASSERT_TRUE(waitUntil([&] { return sent(s->sim(), "CVdM") == 1; }));
    EXPECT_EQ(s->sim().atoms(VynFourCC("CVdM")).back().bytes[8], 12);
    EXPECT_EQ(page.deferredBits(), 0u);
    ASSERT_TRUE(waitUntil([&] { return page.videoStandardCombo()->currentData().toUInt() == k1080p50; }));
    EXPECT_EQ(page.multiViewCombo()->currentData().toUInt(), k1080i50);
    EXPECT_FALSE(page.videoSetButton()->isEnabled());
}

TEST_F(GeneralPage, WithoutReconfigurationEverythingGoesOutAtOnce)
{
    sim::Topology t = videoTopology(false, false, false, false, 1);
    // Entry 2 is 1080p50. With no restart ahead there is nothing to wait for, so the page may send
    // both commands in one go.
    t.videoModes[2].needsReconfiguration = false;
    auto s = start(t);
    ASSERT_TRUE(s->ok()) << s->error();
    // Reports are withheld here too: if the page did wait for one, CVdM would never arrive and the
    // wait below would fail.
    holdMultiViewReports(s->sim());
    SettingsPageGeneral page(nullptr);
    page.setSwitcher(s->root());
    ASSERT_TRUE(choose(page.videoStandardCombo(), k1080p50));
    ASSERT_TRUE(choose(page.multiViewCombo(), k1080i50));
    PopupAnswer erase(true);
    page.videoSetButton()->click();
    // Without clips the library answers whether the change clears the pool.
    ASSERT_TRUE(waitUntil([&] { return sent(s->sim(), "CVdM") == 1 && sent(s->sim(), "CMVM") == 1; }));
    // Both commands have been counted, so both positions are real. The order is the opposite of
    // the deferred case: the core mode goes first and the multiview standard after it.
    EXPECT_LT(lastIndex(s->sim(), "CVdM"), lastIndex(s->sim(), "CMVM"));
    EXPECT_EQ(page.deferredBits(), 0u);
}

TEST_F(GeneralPage, AnUnconfirmedDeferredChangeIsDroppedAfterTheTimeLimit)
{
    sim::Topology t = videoTopology(false, false, false, false, 1);
    t.clips = 2;
    auto s = start(t);
    ASSERT_TRUE(s->ok()) << s->error();
    holdMultiViewReports(s->sim());
    SettingsPageGeneral page(nullptr);
    // Shortened so that the limit runs out within the test. It is set before the click because the
    // click starts the waiting.
    page.setDeferredTimeout(200);
    page.setSwitcher(s->root());
    ASSERT_TRUE(choose(page.videoStandardCombo(), k1080p50));
    ASSERT_TRUE(choose(page.multiViewCombo(), k1080i50));
    PopupAnswer erase(true);
    page.videoSetButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sent(s->sim(), "CMVM") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return page.deferredBits() == 0; }));
    // Dropping the change also resets the boxes. If 1080p50 stayed selected, the page would show a
    // standard that was never sent.
    EXPECT_EQ(page.videoStandardCombo()->currentData().toUInt(), k1080i50);
    EXPECT_FALSE(page.videoSetButton()->isEnabled());
    // A late report sends nothing more.
    s->sim().SendAtom(atom12("MvVM", 12, 6));
    settle();
    EXPECT_EQ(sent(s->sim(), "CVdM"), 0u);

    // Handing over a switcher clears bits still waiting.
    ASSERT_TRUE(choose(page.videoStandardCombo(), k1080p50));
    // The late report left 1080i50 as the multiview standard for 1080p50, so that choice would no
    // longer be a change. 1080p50 differs from it and makes the page wait for a report again.
    ASSERT_TRUE(choose(page.multiViewCombo(), k1080p50));
    PopupAnswer again(true);
    // One minute is far beyond the length of the test, so the bits can only be cleared by
    // setSwitcher(). It is given the same switcher as before, which must be enough.
    page.setDeferredTimeout(60000);
    page.videoSetButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page.deferredBits() != 0; }));
    page.setSwitcher(s->root());
    EXPECT_EQ(page.deferredBits(), 0u);
}

TEST_F(GeneralPage, RefusedWarningsRevertAndSendNothing)
{
    struct Case {
        const char* name;
        sim::Topology topology;
        bool recording;
        // Answers are used in the order in which the dialogs appear. The recording case accepts
        // the change of standard and then refuses at the recording warning, which must cancel the
        // whole change and not just its last step.
        std::vector<bool> answers;
        QStringList popups;
    };
    sim::Topology withClips = videoTopology(false, false, false, false, 1);
    withClips.clips = 2;
    const Case cases[] = {
        {"erase warning", withClips, false, {false}, {popupName(PopupDialog::ChangeVideoModeReboot)}},
        {"recording warning", sim::Topology::Large(true), true, {true, false},
         {popupName(PopupDialog::ChangeVideoMode), popupName(PopupDialog::RecordingWarning)}},
    };
    for (const Case& c : cases) {
        auto s = start(c.topology);
        ASSERT_TRUE(s->ok()) << s->error();
        SettingsPageGeneral page(nullptr);
        page.setSwitcher(s->root());
        if (c.recording) {
            s->sim().SendAtom(sim::BuildCatalogueAtom("RTMS", {{"status", 1}}));
            settle();
        }
        const uint32_t target = c.recording ? k1080i5994 : k1080p50;
        ASSERT_TRUE(choose(page.videoStandardCombo(), target)) << c.name;
        // Counted after the selection and before the click, so each later atom is one that the
        // refused Set let through.
        const size_t before = s->sim().atoms().size();
        PopupAnswer answers(c.answers);
        page.videoSetButton()->click();
        EXPECT_EQ(answers.names(), c.popups) << c.name;
        // The box returns to the held standard before click() is back; no report is involved,
        // because nothing was sent.
        EXPECT_EQ(page.videoStandardCombo()->currentData().toUInt(), k1080i50) << c.name;
        EXPECT_FALSE(page.videoSetButton()->isEnabled()) << c.name;
        settle();
        for (size_t i = before; i < s->sim().atoms().size(); ++i)
            ADD_FAILURE() << c.name << ": sent " << s->sim().atoms()[i].codeText();
    }
}

// In 1080p50 with clips in the pool (where a new standard erases it and restarts the switcher),
// a Set of the 3G-SDI level or the multiview standard alone changes no standard: nothing asks
// about the pool, the restart or a recording, and the one setting goes out.
TEST_F(GeneralPage, ADependentSettingAloneIsSetWithoutAskingAboutTheStandard)
{
    struct Case {
        const char* name;
        bool recording;
        std::function<void(SettingsPageGeneral&)> change;
        const char* sends;
    };
    // Clicks whichever level is not checked, so the click is a real change whatever level the
    // switcher starts with.
    const auto otherLevel = [](SettingsPageGeneral& page) {
        (page.levelAButton()->isChecked() ? page.levelBButton() : page.levelAButton())->click();
    };
    const Case cases[] = {
        {"the 3G-SDI level", false, otherLevel, "C3sl"},
        {"the 3G-SDI level while recording", true, otherLevel, "C3sl"},
        {"the multiview standard", false,
         [](SettingsPageGeneral& page) { ASSERT_TRUE(choose(page.multiViewCombo(), k1080i50)); }, "CMVM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Topology t = videoTopology(false, false, false, true, 1);
        t.videoMode = 12;
        t.clips = 2;
        // Takes over only the model, which is what provides the recording interface queried below.
        // The video modes and the clips stay as set up above.
        if (c.recording)
            t.model = sim::Topology::Large(true).model;
        auto s = start(t);
        ASSERT_TRUE(s->ok()) << s->error();
        if (c.recording) {
            s->sim().SendAtom(sim::BuildCatalogueAtom("RTMS", {{"status", 1}}));
            COMPtr<IVynSwitcherRecordAV> record;
            ASSERT_TRUE(record.queryFrom(s->root(), IID_IVynSwitcherRecordAV));
            // The recording must be known on this side of the connection before Set is clicked;
            // otherwise a missing recording warning would prove nothing.
            ASSERT_TRUE(waitUntil([&] {
                bool on = false;
                return record->IsRecording(&on) == S_OK && on;
            }));
        }
        SettingsPageGeneral page(nullptr);
        page.setSwitcher(s->root());
        ASSERT_EQ(page.videoStandardCombo()->currentData().toUInt(), k1080p50);
        ASSERT_TRUE(page.levelAButton()->isEnabled());
        c.change(page);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(page.videoSetButton()->isEnabled());
        // Refuses any dialog that might appear. An unexpected question would then show up twice,
        // in the list of names and in the setting that never goes out.
        PopupAnswer refuse(false);
        page.videoSetButton()->click();
        EXPECT_EQ(refuse.names(), QStringList());
        ASSERT_TRUE(waitUntil([&] { return sent(s->sim(), c.sends) == 1; }));
        // The counts of 0 that follow have a meaning only once everything sent so far has reached
        // the simulator.
        ASSERT_TRUE(s->commandsArrived());
        for (const char* other : {"CVdM", "CMVM", "C3sl", "CDHV"}) {
            if (std::strcmp(other, c.sends) != 0)
                EXPECT_EQ(sent(s->sim(), other), 0u) << other;
        }
        EXPECT_EQ(page.deferredBits(), 0u);
        ASSERT_TRUE(waitUntil([&] { return !page.videoSetButton()->isEnabled(); }));
        EXPECT_EQ(page.videoStandardCombo()->currentData().toUInt(), k1080p50);
    }
}

// Unlike the standards, the SD method has no Set step: selecting it sends the command, and Set
// stays dark.
TEST_F(GeneralPage, ANewSDDownConvertMethodGoesOutAtOnce)
{
    auto s = start(videoTopology(false, true, false, false, 0));
    ASSERT_TRUE(s->ok()) << s->error();
    SettingsPageGeneral page(nullptr);
    page.setSwitcher(s->root());
    ASSERT_TRUE(choose(page.downConvertCombo(), VynFourCC("dmam")));
    ASSERT_TRUE(waitUntil([&] { return sent(s->sim(), "CDcO") == 1; }));
    EXPECT_EQ(s->sim().atoms(VynFourCC("CDcO")).back().bytes[8], 2);
    EXPECT_FALSE(page.videoSetButton()->isEnabled());
    // A method the table does not know changes nothing.
    page.switcherMethodForDownConvertedSDChanged(VynFourCC("dmxx"));
    EXPECT_EQ(page.downConvertCombo()->currentData().toUInt(), VynFourCC("dmam"));
    const int downConvertItems = page.downConvertCombo()->count();
    // The notification is called directly with a code that no table holds. The page must ignore
    // it; clearing or refilling the boxes would leave them without a valid selection or light Set.
    page.switcherVideoModeChanged(VynFourCC("zzzz"));
    EXPECT_EQ(page.videoStandardCombo()->currentData().toUInt(), k1080i50);
    EXPECT_EQ(page.downConvertCombo()->count(), downConvertItems);
    EXPECT_FALSE(page.videoSetButton()->isEnabled());
}

TEST_F(GeneralPage, ClipSlidersFollowTheClipCount)
{
    struct Case {
        uint8_t clips;
        int sliders;
        bool enabled;
        bool autoBalance;
    };
    // At least two sliders are shown, but with fewer than two clips there is nothing to divide, so
    // they are disabled. Two clips balance each other, while three have to be set one at a time
    // out of the frames left over.
    const Case cases[] = {{0, 2, false, true}, {1, 2, false, true}, {2, 2, true, true}, {3, 3, true, false}};
    for (const Case& c : cases) {
        sim::Topology t = sim::Topology::T0(4);
        t.clips = c.clips;
        auto s = start(t);
        ASSERT_TRUE(s->ok()) << s->error();
        SettingsPageGeneral page(nullptr);
        page.setSwitcher(s->root());
        const int clips = c.clips;
        ASSERT_EQ(page.clipSliders().size(), c.sliders) << clips;
        EXPECT_EQ(page.isAutoBalanceEnabled(), c.autoBalance) << clips;
        EXPECT_EQ(page.totalFrames(), 240 * clips) << clips;
        for (SliderLineEdit* slider : page.clipSliders())
            EXPECT_EQ(slider->isEnabled(), c.enabled) << clips;
        EXPECT_EQ(page.clipLabels().last()->text(), QStringLiteral("Clip %1 length:").arg(c.sliders));
        EXPECT_FALSE(page.mediaSetButton()->isEnabled()) << clips;
        if (clips == 2) {
            EXPECT_EQ(page.mediaPoolMessage()->text(), "The 480 available frames are shared between media pool clips.");
            // With two clips the other one takes the rest: 480 - 100 = 380.
            page.clipSliders()[0]->setValue(100);
            EXPECT_EQ(page.clipSliders()[1]->value(), 380);
            EXPECT_TRUE(page.mediaSetButton()->isEnabled());
        }
        if (clips == 3) {
            // Nothing is left, so no slider can grow until another shrinks.
            page.clipSliders()[0]->setValue(300);
            EXPECT_EQ(page.clipSliders()[0]->value(), 240);
            page.clipSliders()[1]->setValue(100);
            EXPECT_EQ(page.remainingFrames(), 140);
            page.clipSliders()[0]->setValue(500);
            EXPECT_EQ(page.clipSliders()[0]->value(), 380);
            EXPECT_EQ(page.remainingFrames(), 0);
            EXPECT_TRUE(page.mediaPoolMessage()->text().contains(QStringLiteral(">0</font> of 720 frames available.")))
                << page.mediaPoolMessage()->text().toStdString();
            // A new total keeps every limit within the frames left.
            s->sim().SendAtom(sim::BuildCatalogueAtom(
                "MPSp", {{"clip1", 240}, {"clip2", 240}, {"clip3", 240},
                         {"unassigned", 60}}));
            ASSERT_TRUE(waitUntil([&] { return page.totalFrames() == 780; }));
            // The lengths did not change, so the operator's values stay: 60 frames are left.
            EXPECT_EQ(page.remainingFrames(), 60);
            page.clipSliders()[0]->setValue(700);
            EXPECT_EQ(page.clipSliders()[0]->value(), 440);
        }
        // A total of 0 disables everything and clears the message.
        s->sim().SendAtom(sim::BuildCatalogueAtom("MPSp", {}));
        // With no clips the total is 0 from the start, so waiting for it would not show that the
        // report had arrived.
        if (clips > 0) {
            ASSERT_TRUE(waitUntil([&] { return page.totalFrames() == 0; })) << clips;
            for (SliderLineEdit* slider : page.clipSliders())
                EXPECT_FALSE(slider->isEnabled()) << clips;
            for (QLabel* label : page.clipLabels())
                EXPECT_FALSE(label->isEnabled()) << clips;
            EXPECT_FALSE(page.mediaSetButton()->isEnabled()) << clips;
            EXPECT_TRUE(page.mediaPoolMessage()->text().isEmpty()) << clips;
        }
    }
}

// Every clip length field, emptied with the keyboard and left with Return or by the focus moving
// to the next field, keeps the clip's length and shows it again: no length is balanced against it
// and Set stays off, so nothing can be sent.
TEST_F(GeneralPage, AnEmptiedClipLengthChangesNothingAndShowsTheLengthAgain)
{
    for (const uint8_t clips : {uint8_t(2), uint8_t(3)}) {
        sim::Topology t = sim::Topology::T0(4);
        t.clips = clips;
        auto s = start(t);
        ASSERT_TRUE(s->ok()) << s->error();
        SettingsPageGeneral page(nullptr);
        page.setSwitcher(s->root());
        page.show();
        // Keyboard focus exists only in an active window: hasFocus() and the key clicks below
        // depend on the page being shown and active, unlike in the tests that only set values.
        QApplication::setActiveWindow(&page);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        const QList<SliderLineEdit*> sliders = page.clipSliders();
        ASSERT_EQ(sliders.size(), int(clips));
        sliders[0]->setValue(100); // an unsent split, as the operator left it
        QList<int> lengths;
        for (SliderLineEdit* slider : sliders)
            lengths.append(slider->value());
        // The state of Set is recorded after the unsent change instead of being assumed. What
        // matters is that emptying a field leaves it as it was.
        const bool setEnabled = page.mediaSetButton()->isEnabled();
        for (int i = 0; i < sliders.size(); ++i) {
            // Return and the loss of focus are separate ways of finishing an edit, so each field
            // is emptied once for each. The last field hands the focus on to the first.
            for (const bool byReturn : {true, false}) {
                SCOPED_TRACE(std::to_string(clips) + " clips, field " + std::to_string(i + 1) +
                             (byReturn ? ", Return" : ", the focus moving on"));
                QLineEdit* field = sliders[i]->lineEdit();
                field->setFocus();
                ASSERT_TRUE(field->hasFocus());
                field->selectAll();
                QTest::keyClick(field, Qt::Key_Backspace);
                EXPECT_TRUE(field->text().isEmpty());
                if (byReturn)
                    QTest::keyClick(field, Qt::Key_Return);
                else
                    sliders[(i + 1) % sliders.size()]->lineEdit()->setFocus();
                for (int j = 0; j < sliders.size(); ++j)
                    EXPECT_EQ(sliders[j]->value(), lengths[j]) << "field " << j + 1;
                EXPECT_EQ(field->text(), QString::number(lengths[i]));
                EXPECT_EQ(page.mediaSetButton()->isEnabled(), setEnabled);
            }
        }
        page.setSwitcher(nullptr);
    }
}

TEST_F(GeneralPage, MediaSetAsksThenSendsTheSplit)
{
    sim::Topology t = sim::Topology::T0(4);
    t.clips = 2;
    auto s = start(t);
    ASSERT_TRUE(s->ok()) << s->error();
    SettingsPageGeneral page(nullptr);
    page.setSwitcher(s->root());
    page.clipSliders()[0]->setValue(100);
    {
        // The block ends the first PopupAnswer before the second is created, so the refusal can't
        // answer the second dialog.
        PopupAnswer refuse(false);
        page.mediaSetButton()->click();
        EXPECT_EQ(refuse.name(), popupName(PopupDialog::ChangeMediaPoolSplit));
    }
    settle();
    EXPECT_EQ(sent(s->sim(), "CMPS"), 0u);
    // Refusing here keeps the operator's lengths, unlike a refused video change, which puts the
    // boxes back.
    EXPECT_EQ(page.clipSliders()[0]->value(), 100);
    PopupAnswer accept(true);
    page.mediaSetButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sent(s->sim(), "CMPS") == 1; }));
    const auto cmps = s->sim().atoms(VynFourCC("CMPS")).back().bytes;
    // Each length is sent as 16 bits, high byte first: 100 is 0x00 0x64, and 380 is 0x01 0x7C,
    // which reads back as 256 + 124.
    EXPECT_EQ(cmps[8] << 8 | cmps[9], 100);
    EXPECT_EQ(cmps[10] << 8 | cmps[11], 380);
    ASSERT_TRUE(waitUntil([&] { return !page.mediaSetButton()->isEnabled(); }));
    EXPECT_EQ(page.clipSliders()[1]->value(), 380);
}

TEST_F(GeneralPage, AFailedSplitRestoresTheSwitcherLengths)
{
    sim::Topology t = sim::Topology::T0(4);
    t.clips = 1;
    auto s = start(t);
    ASSERT_TRUE(s->ok()) << s->error();
    SettingsPageGeneral page(nullptr);
    page.setSwitcher(s->root());
    ASSERT_EQ(page.clipSliders().size(), 2);
    EXPECT_EQ(page.clipSliders()[0]->value(), 240);
    // With a single clip the slider and Set are disabled for the operator, so the test sets the
    // value and calls applyMediaPoolChanges() itself to reach the failure path.
    page.clipSliders()[0]->setValue(10);
    PopupAnswer accept(true);
    page.applyMediaPoolChanges(); // the library refuses a split of a single clip
    EXPECT_TRUE(accept.answered());
    EXPECT_EQ(page.clipSliders()[0]->value(), 240);
    settle();
    EXPECT_EQ(sent(s->sim(), "CMPS"), 0u);
}

// A switcher with two auxiliary outputs, numbered 8001 and 8002. The model and the camera control
// are parameters because the first decides under which product a choice is stored and the second
// whether a choice is offered at all.
sim::Topology cameraTopology(uint8_t model, bool camera)
{
    sim::Topology t = sim::Topology::T0(2);
    t.model = model;
    t.cameraControl = camera;
    t.auxOutputs = 2;
    for (uint16_t a = 0; a < 2; ++a) {
        sim::SimInput in;
        in.id = uint16_t(8001 + a);
        in.longName = "Aux " + std::to_string(a + 1);
        in.shortName = "AUX" + std::to_string(a + 1);
        in.portType = sim::kPortAuxOutput;
        in.availability = 0;
        t.inputs.push_back(in);
    }
    return t;
}

// The choice belongs to the product and not to the page or the connection, so the page is moved
// back and forth between three switchers that all stay connected.
TEST_F(GeneralPage, MonitoringOutputIsStoredPerProduct)
{
    auto first = start(cameraTopology(1, true));
    ASSERT_TRUE(first->ok()) << first->error();
    auto second = start(cameraTopology(2, true));
    ASSERT_TRUE(second->ok()) << second->error();
    auto none = start(cameraTopology(1, false));
    ASSERT_TRUE(none->ok()) << none->error();

    SettingsPageGeneral page(nullptr);
    page.setSwitcher(first->root());
    SwitcherAuxInputComboBox* aux = page.auxCombo();
    // The two outputs and one entry with the value -1, which stands for no output chosen.
    ASSERT_EQ(aux->count(), 3);
    EXPECT_TRUE(aux->isEnabled());
    EXPECT_TRUE(page.auxUseLabel()->isEnabled());
    EXPECT_EQ(aux->currentData().toLongLong(), -1);
    ASSERT_TRUE(choose(aux, qlonglong(8002)));
    unsigned firstId = 0;
    {
        APISwitcher api;
        api.setInterface(first->root());
        ASSERT_TRUE(api.getProductId(firstId));
    }
    // The choice is stored as soon as it is selected; this tab has no Set step for it.
    EXPECT_EQ(Settings::getInstance()->getCameraPreviewOutputAux(firstId), 8002);

    page.setSwitcher(second->root());
    EXPECT_EQ(aux->currentData().toLongLong(), -1) << "another product has its own choice";
    page.setSwitcher(first->root());
    EXPECT_EQ(aux->currentData().toLongLong(), 8002);
    // A change stored elsewhere is followed.
    Settings::getInstance()->setCameraPreviewOutputAux(firstId, 8001);
    EXPECT_EQ(aux->currentData().toLongLong(), 8001);

    // The same model as the first switcher, which does have a stored output. The list must be
    // empty all the same, because without camera control there is nothing to choose for.
    page.setSwitcher(none->root());
    EXPECT_EQ(aux->count(), 0);
    EXPECT_FALSE(aux->isEnabled());
    EXPECT_FALSE(page.auxForLabel()->isEnabled());
}

TEST_F(GeneralPage, NumbersFollowACommaDecimalLocale)
{
    // A default-constructed QLocale is a copy of the current default. The default applies to the
    // whole program, so it is put back at the end, after the page has been destroyed.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        sim::Topology t = videoTopology(false, false, false, false, 0);
        t.clips = 3;
        auto s = start(t);
        ASSERT_TRUE(s->ok()) << s->error();
        SettingsPageGeneral page(nullptr);
        page.setSwitcher(s->root());
        // This topology has no Auto Mode, so the standards begin at index 0 and 1080i59.94 is at
        // index 1.
        EXPECT_TRUE(page.videoStandardCombo()->itemText(1).contains(QStringLiteral("59,94")))
            << page.videoStandardCombo()->itemText(1).toStdString();
        // 1000 unassigned frames and three clips of 240 make 1720, so both numbers in the message
        // are long enough to need the locale's thousands separator.
        s->sim().SendAtom(sim::BuildCatalogueAtom(
            "MPSp", {{"clip1", 240}, {"clip2", 240}, {"clip3", 240},
                     {"unassigned", 1000}}));
        ASSERT_TRUE(waitUntil([&] { return page.totalFrames() == 1720; }));
        EXPECT_TRUE(page.mediaPoolMessage()->text().contains(QStringLiteral(">1.000</font> of 1.720 frames")))
            << page.mediaPoolMessage()->text().toStdString();
    }
    QLocale::setDefault(saved);
}

} // namespace
