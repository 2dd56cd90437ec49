// The Quadrel tab against the simulated switcher's six scripted recorders: pages and cells by
// recorder count, the address field and Connect, the connection state table with its time limit
// and error flags (kept over the replays of Cancel), Save sending only what differs (one "CXMS"
// per field, each with its own mask bit), Cancel, the disk pictures and the shared spinner
// animation.
#include "COMPtr.h"
#include "CatalogueAtoms.h"
#include "ColourPalette.h"
#include "DeviceAnswers.h"
#include "IPAddressEdit.h"
#include "SettingsDialog.h"
#include "SettingsPageQuadrels.h"
#include "SimSession.h"
#include "StyledWidgets.h"
#include "SwitcherInputComboBox.h"
#include "SwitcherPager.h"
#include "Tabs.h"

#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

namespace {

using testsupport::settle;
using testsupport::waitUntil;

const uint32_t kCXMS = VynFourCC("CXMS");

std::vector<sim::DecodedAtom> changes(sim::SimSwitcher& s)
{
    std::vector<sim::DecodedAtom> out;
    for (const auto& a : s.atoms(kCXMS)) {
        sim::DecodedAtom d;
        if (sim::DecodeCatalogueAtom(a.bytes, d))
            out.push_back(d);
    }
    return out;
}

bool shown(QWidget* w) { return !w->isHidden(); }

// Picks the entry with this text as the operator does; false when absent.
bool settingsChoose(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    emit box->activated(index);
    return true;
}

class QuadrelPage : public ::testing::Test {
protected:
    void open(sim::Topology t = sim::Topology::MultiViews(),
              int timeLimitMs = SettingsQuadrelCell::kConnectingTimeLimitMs)
    {
        s = std::make_unique<testsupport::SimSession>(t);
        ASSERT_TRUE(s->ok()) << s->error();
        page = std::make_unique<SettingsPageQuadrels>(nullptr, timeLimitMs);
        page->setSwitcher(s->root());
        page->show();
    }
    void TearDown() override
    {
        if (page)
            page->setSwitcher(nullptr);
        page.reset();
        s.reset();
    }
    SettingsQuadrelCell* cell(int k) const { return page->cells()[k]; }

    std::unique_ptr<testsupport::SimSession> s;
    std::unique_ptr<SettingsPageQuadrels> page;
};

TEST_F(QuadrelPage, PagesAndCellsFollowTheRecorderCount)
{
    struct Case {
        int recorders, pages;
        bool pager;
    };
    for (const Case& c : {Case{6, 2, true}, Case{4, 1, false}, Case{0, 1, false}}) {
        sim::Topology t = sim::Topology::MultiViews();
        t.quadrelRecorders = uint8_t(c.recorders);
        open(t);
        EXPECT_EQ(page->pages()->count(), c.pages) << c.recorders;
        EXPECT_EQ(page->pager()->count(), c.pages) << c.recorders;
        EXPECT_EQ(shown(page->pager()), c.pager) << c.recorders;
        ASSERT_EQ(page->cells().size(), 4 * c.pages) << c.recorders;
        for (int k = 0; k < page->cells().size(); ++k) {
            SettingsQuadrelCell* q = cell(k);
            EXPECT_EQ(q->title()->text(), QString("Quadrel %1").arg(k + 1));
            EXPECT_EQ(q->isEnabled(), k < c.recorders) << k;
            if (k >= c.recorders) {
                EXPECT_EQ(q->addressField()->text(), "0.0.0.0") << k;
                EXPECT_EQ(q->inputMenu()->currentText(), "(none)") << k;
                EXPECT_FALSE(q->autoRollBox()->isChecked()) << k;
                EXPECT_EQ(q->diskPictureName(), "disabled") << k;
                EXPECT_EQ(q->message()->text(), "") << k;
                EXPECT_FALSE(q->connectButton()->isEnabled()) << k;
            }
        }
        if (c.pages == 2) {
            page->pager()->setCurrent(1);
            EXPECT_EQ(page->pages()->currentIndex(), 1);
        }
        page->setSwitcher(nullptr);
        page.reset();
        s.reset();
    }
}

TEST_F(QuadrelPage, ReportedValuesAndConnect)
{
    open();
    SettingsQuadrelCell* q = cell(0);
    EXPECT_EQ(q->addressField()->text(), "192.168.10.10");
    EXPECT_EQ(q->inputMenu()->currentText(), "Input 1: Camera 1");
    EXPECT_TRUE(q->autoRollBox()->isChecked());
    EXPECT_EQ(q->offsetBox()->value(), 5);
    EXPECT_TRUE(q->offsetBox()->isEnabled());
    EXPECT_FALSE(cell(1)->offsetBox()->isEnabled());
    EXPECT_FALSE(q->connectButton()->isEnabled());
    EXPECT_EQ(q->connectingTimer()->interval(), 5000);

    struct Typed {
        const char* text;
        bool enabled;
    };
    for (const Typed& t : {Typed{"192.168.10.10", false}, Typed{"10.1.2", false}, Typed{"", true},
                           Typed{"10.1.2.3", true}, Typed{"10.1.2.300", false}}) {
        q->addressField()->setText(t.text);
        EXPECT_EQ(q->connectButton()->isEnabled(), t.enabled) << t.text;
    }
    // Return connects only when Connect is enabled.
    q->addressField()->setText("10.1.2");
    QTest::keyClick(q->addressField(), Qt::Key_Return);
    settle(100);
    EXPECT_TRUE(changes(s->sim()).empty());
    q->addressField()->setText("10.1.2.3");
    QTest::keyClick(q->addressField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return changes(s->sim()).size() == 1; }));
    const sim::DecodedAtom c = changes(s->sim()).back();
    EXPECT_EQ(c.get("mask"), 1u);
    EXPECT_EQ(c.get("index"), 0u);
    EXPECT_EQ(c.get("ip"), 0x0A010203u);
    // The simulated deck at that address does not answer: connecting.
    ASSERT_TRUE(waitUntil([&] { return shown(q->connectingIndicator()); }));
    EXPECT_EQ(q->addressField()->text(), "10.1.2.3");
    // Connect is off once the recorder reports the new address, which may come after the start.
    EXPECT_TRUE(waitUntil([&] { return !q->connectButton()->isEnabled(); }));
    EXPECT_TRUE(q->connectingTimer()->isActive());
    settle(100);
    EXPECT_EQ(changes(s->sim()).size(), 1u) << "reports send nothing";
}

TEST_F(QuadrelPage, ConnectionStateTable)
{
    open();
    struct Row {
        const char* name;
        std::function<void(SettingsQuadrelCell*)> script;
        QString picture;
        bool indicator;
        QString message;
        QColor colour;
    };
    sim::SimSwitcher& sw = s->sim();
    auto setup = [&sw](std::map<std::string, uint64_t> fields) {
        return [&sw, fields](SettingsQuadrelCell*) { sim::SendRecorderSetup(sw, 0, fields); };
    };
    const QColor red = ColourPalette::kAmapolaRed, yellow = ColourPalette::kYellow;
    const Row rows[] = {
        {"connected", setup({{"state", 2}, {"remote", 1}}), "ok", false, "", yellow},
        {"no remote", setup({{"state", 2}, {"remote", 0}}), "noremote", false, "Remote is not active on this Quadrel.",
         yellow},
        {"connecting", setup({{"state", 1}}), "", true, "", red},
        {"timed out", [](SettingsQuadrelCell* q) { q->onConnectionTimeout(); }, "warning", false,
         "Failed to connect.", red},
        {"connecting again", setup({{"state", 0}, {"ip", 0x0A000001}}), "", false, "", red},
        {"in use", [&sw](SettingsQuadrelCell*) {
             sim::SendRecorderSetup(sw, 0, {{"state", 1}});
             sim::SendRecorderError(sw, 0, 1);
         },
         "warning", false, "Quadrel is already in use.", red},
        {"incompatible", setup({{"state", 3}}), "warning", false, "Please update your Quadrel's software.", red},
        {"duplicate", [&sw](SettingsQuadrelCell*) {
             sim::SendRecorderSetup(sw, 0, {{"state", 0}});
             sim::SendRecorderError(sw, 0, 2);
         },
         "warning", false, "Duplicate IP address.", red},
        {"unknown error", [&sw](SettingsQuadrelCell*) { sim::SendRecorderError(sw, 0, 9); }, "warning", false,
         "Duplicate IP address.", red},
        {"address clears", setup({{"ip", 0x0A000002}}), "", false, "", red},
        {"unknown status", setup({{"state", 7}}), "", false, "", red},
    };
    SettingsQuadrelCell* q = cell(0);
    for (const Row& r : rows) {
        r.script(q);
        const bool ok = waitUntil([&] {
            return q->message()->text() == r.message && shown(q->connectingIndicator()) == r.indicator &&
                   (r.picture.isEmpty() ? !shown(q->statePicture())
                                        : shown(q->statePicture()) && q->statePictureName() == r.picture);
        });
        EXPECT_TRUE(ok) << r.name << ": " << q->message()->text().toStdString() << " / "
                        << q->statePictureName().toStdString();
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(q->message()->palette().color(g, QPalette::WindowText), r.colour) << r.name;
    }
    EXPECT_TRUE(changes(sw).empty());
}

TEST_F(QuadrelPage, StuckConnectingFailsAfterTheTimeLimit)
{
    open(sim::Topology::MultiViews(), 30);
    // Recorder 4 reports connecting from the start.
    SettingsQuadrelCell* q = cell(3);
    ASSERT_TRUE(waitUntil([&] { return q->message()->text() == "Failed to connect."; }));
    EXPECT_EQ(q->statePictureName(), "warning");
    EXPECT_FALSE(shown(q->connectingIndicator()));
    // A connected recorder is not touched by its time limit.
    EXPECT_EQ(cell(0)->statePictureName(), "ok");
    EXPECT_FALSE(cell(0)->connectButton()->isEnabled()) << "its own address, connected";

    // The failed recorder's address can be tried again as it stands: Connect sends it and shows
    // the new attempt at once (connecting, Connect off); this time the deck there answers.
    ASSERT_TRUE(q->connectButton()->isEnabled());
    const QString address = q->addressField()->text();
    s->sim().ClearRecording();
    q->connectButton()->click();
    EXPECT_TRUE(q->message()->text().isEmpty());
    EXPECT_FALSE(q->connectButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return changes(s->sim()).size() == 1; }));
    EXPECT_EQ(q->addressField()->text(), address);
    ASSERT_TRUE(waitUntil([&] { return q->statePictureName() == "ok"; }));
    EXPECT_TRUE(q->message()->text().isEmpty());
    EXPECT_FALSE(q->connectButton()->isEnabled());
}

// Cancel and Reset replay the reports: a recorder the cell has seen fail stays failed, with
// Connect lit to try again, and nothing is sent; only a new address starts a new attempt.
TEST_F(QuadrelPage, AReplayKeepsAFailedConnection)
{
    open(sim::Topology::MultiViews(), 30);
    SettingsQuadrelCell* q = cell(3);
    const uint32_t silent = 0x7F000005; // no deck answers there
    auto failedAt = [&](uint32_t address) {
        return q->reportedAddress() == address && q->message()->text() == "Failed to connect." &&
               q->statePictureName() == "warning" && !shown(q->connectingIndicator());
    };
    s->sim().ClearRecording();
    q->addressField()->setText("127.0.0.5");
    q->connectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return failedAt(silent); }));
    page->applyChanges();

    struct Replay {
        const char* name;
        std::function<void()> run;
    };
    for (const Replay& r : {Replay{"cancel", [&] { page->cancelChanges(); }},
                            Replay{"reset", [&] { q->resetChanges(); }}}) {
        r.run();
        EXPECT_TRUE(failedAt(silent)) << r.name << ": " << q->message()->text().toStdString();
        EXPECT_FALSE(q->connectingTimer()->isActive()) << r.name;
        EXPECT_TRUE(q->connectButton()->isEnabled()) << r.name;
        EXPECT_EQ(q->addressField()->text(), "127.0.0.5") << r.name;
    }

    // Save and the replays sent nothing: the first message after them is the next Connect's.
    q->connectButton()->click();
    EXPECT_TRUE(shown(q->connectingIndicator()));
    ASSERT_TRUE(waitUntil([&] { return changes(s->sim()).size() >= 2; }));
    const auto sent = changes(s->sim());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].get("ip"), silent);
    ASSERT_TRUE(waitUntil([&] { return failedAt(silent); }));

    // Another program's new address is a new attempt.
    sim::SendRecorderSetup(s->sim(), 3, {{"ip", 0x7F000006}});
    ASSERT_TRUE(waitUntil([&] { return failedAt(0x7F000006); }));
    EXPECT_EQ(q->addressField()->text(), "127.0.0.6");
}

// An offset emptied with the keyboard holds no number: Save sends the other changes but no offset,
// and the box shows the reported offset again.
TEST_F(QuadrelPage, AnEmptiedOffsetIsNotSentAndShowsTheReportAgain)
{
    open();
    SettingsQuadrelCell* q = cell(0);
    ASSERT_EQ(q->offsetBox()->value(), 5);
    ASSERT_TRUE(settingsChoose(q->inputMenu(), "Input 3: Camera 3"));
    QLineEdit* typed = q->offsetBox()->findChild<QLineEdit*>();
    typed->selectAll();
    QTest::keyClick(typed, Qt::Key_Backspace);
    ASSERT_TRUE(q->offsetBox()->cleanText().isEmpty());
    page->applyChanges();
    EXPECT_EQ(q->offsetBox()->text(), "5");
    // Auto roll switched off and saved after it: once that has arrived, so has all Save sent before.
    QTest::mouseClick(q->autoRollBox(), Qt::LeftButton, {}, QPoint(5, q->autoRollBox()->height() / 2));
    ASSERT_FALSE(q->autoRollBox()->isChecked());
    page->applyChanges();
    ASSERT_TRUE(waitUntil([&] {
        const auto sent = changes(s->sim());
        return !sent.empty() && sent.back().get("mask") == 4u;
    }));
    const auto sent = changes(s->sim());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].get("mask"), 2u);
    EXPECT_EQ(sent[0].get("input"), 3u);
    EXPECT_EQ(q->offsetBox()->value(), 5);
}

// The offset keeps two digits without a leading zero, but a digit refused for that never leaves a
// shorter number to be saved: "150" is the range's 60, "07" is 7.
TEST_F(QuadrelPage, AnOffsetTypedPastItsDigitsIsSavedClampedNeverCut)
{
    open();
    SettingsQuadrelCell* q = cell(0);
    ASSERT_EQ(q->offsetBox()->value(), 5);
    struct Row {
        const char* keys;
        unsigned sent;
        const char* shown;
    } const rows[] = {{"150", 60, "60"}, {"07", 7, "7"}, {"100", 60, "60"}};
    size_t count = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keys);
        q->offsetBox()->setFocus(Qt::MouseFocusReason);
        q->offsetBox()->selectAll();
        QTest::keyClicks(q->offsetBox(), QString::fromLatin1(r.keys));
        EXPECT_EQ(q->offsetBox()->text(), QString::fromLatin1(r.shown));
        page->applyChanges();
        ASSERT_TRUE(waitUntil([&] { return changes(s->sim()).size() == count + 1; }));
        const auto sent = changes(s->sim());
        count = sent.size();
        EXPECT_EQ(sent.back().get("mask"), 8u);
        EXPECT_EQ(sent.back().get("delay"), r.sent);
        ASSERT_TRUE(waitUntil([&] { return q->reportedDelay() == r.sent; }));
        EXPECT_EQ(q->offsetBox()->text(), QString::fromLatin1(r.shown));
    }
}

TEST_F(QuadrelPage, SaveSendsOnlyWhatDiffersAndCancelShowsTheReport)
{
    open();
    SettingsQuadrelCell* q = cell(0);
    // Nothing changed: nothing sent.
    page->applyChanges();
    settle(100);
    EXPECT_TRUE(changes(s->sim()).empty());

    ASSERT_TRUE(settingsChoose(q->inputMenu(), "Input 3: Camera 3"));
    page->cancelChanges();
    EXPECT_EQ(q->inputMenu()->currentText(), "Input 1: Camera 1");
    settle(50);
    EXPECT_TRUE(changes(s->sim()).empty());

    // Input and an over-long offset: two messages, each with its own bit.
    ASSERT_TRUE(settingsChoose(q->inputMenu(), "Input 3: Camera 3"));
    q->offsetBox()->findChild<QLineEdit*>()->setText("99");
    page->applyChanges();
    ASSERT_TRUE(waitUntil([&] { return changes(s->sim()).size() == 2; }));
    auto sent = changes(s->sim());
    EXPECT_EQ(sent[0].get("mask"), 2u);
    EXPECT_EQ(sent[0].get("input"), 3u);
    EXPECT_EQ(sent[1].get("mask"), 8u);
    EXPECT_EQ(sent[1].get("delay"), 60u);
    ASSERT_TRUE(waitUntil([&] { return q->offsetBox()->value() == 60; }));
    // The recorder's answers reach the page on their own time: until they have, Save would send
    // the changes again.
    ASSERT_TRUE(waitUntil([&] { return q->reportedInput() == 3 && q->reportedDelay() == 60; }));

    // Unchecking auto roll disables the offset without sending; Save sends it off.
    QTest::mouseClick(q->autoRollBox(), Qt::LeftButton, {}, QPoint(5, q->autoRollBox()->height() / 2));
    EXPECT_FALSE(q->autoRollBox()->isChecked());
    EXPECT_FALSE(q->offsetBox()->isEnabled());
    settle(50);
    EXPECT_EQ(changes(s->sim()).size(), 2u);
    page->applyChanges();
    ASSERT_TRUE(waitUntil([&] { return changes(s->sim()).size() == 3; }));
    EXPECT_EQ(changes(s->sim()).back().get("mask"), 4u);
    EXPECT_EQ(changes(s->sim()).back().get("auto_roll"), 0u);
    ASSERT_TRUE(waitUntil([&] { return !q->reportedAutoRoll(); }));

    // A reported input the menu does not list shows "(none)" and is not sent back; nor is a
    // reported offset beyond the box's range.
    sim::SendRecorderSetup(s->sim(), 0, {{"input", 4242}, {"delay", 99}});
    ASSERT_TRUE(waitUntil([&] { return q->inputMenu()->currentText() == "(none)" && q->offsetBox()->value() == 60; }));
    page->applyChanges();
    settle(100);
    EXPECT_EQ(changes(s->sim()).size(), 3u);
    sim::SendRecorderSetup(s->sim(), 0, {{"input", 3}});
    ASSERT_TRUE(waitUntil([&] { return q->inputMenu()->currentText() == "Input 3: Camera 3"; }));

    // "(none)" counts as input 0.
    ASSERT_TRUE(waitUntil([&] { return !q->autoRollBox()->isChecked(); }));
    q->inputMenu()->setInputNone();
    page->applyChanges();
    ASSERT_TRUE(waitUntil([&] { return changes(s->sim()).size() == 4; }));
    EXPECT_EQ(changes(s->sim()).back().get("mask"), 2u);
    EXPECT_EQ(changes(s->sim()).back().get("input"), 0u);
}

// The operator types an address and presses Save without Connect: Save sends it, the cell shows
// what the switcher holds from then on, and names what the switcher did not take.
TEST_F(QuadrelPage, SaveSendsATypedAddressAndTheCellShowsWhatTheSwitcherHolds)
{
    open(sim::Topology::MultiViews(), 300);
    SettingsQuadrelCell* q = cell(0);
    COMPtr<IVynSwitcherQuadrel> recorder;
    {
        COMPtr<IVynSwitcherQuadrelIterator> it;
        ASSERT_EQ(s->root()->CreateIterator(IID_IVynSwitcherQuadrelIterator, it.outVoid()), S_OK);
        ASSERT_EQ(it->Next(recorder.out()), S_OK);
    }
    auto held = [&] {
        uint32_t address = 0;
        return recorder->GetNetworkAddress(&address) == S_OK ? address : 0u;
    };
    ASSERT_EQ(held(), 0xC0A80A0Au);
    ASSERT_TRUE(waitUntil([&] { return q->statePictureName() == "ok"; }));

    // 999.1.1.1 as typed stays so, red, and Connect takes nothing from it; 99.1.1.1 typed then:
    // Save sends it once and the switcher holds it.
    auto type = [&](const char* text) {
        q->addressField()->setFocus();
        q->addressField()->selectAll();
        QTest::keyClicks(q->addressField(), text);
    };
    type("999.1.1.1");
    EXPECT_EQ(q->addressField()->text(), "999.1.1.1");
    EXPECT_FALSE(q->addressField()->hasAcceptableInput());
    EXPECT_FALSE(q->connectButton()->isEnabled());
    type("99.1.1.1");
    EXPECT_EQ(q->addressField()->text(), "99.1.1.1");
    page->applyChanges();
    ASSERT_TRUE(waitUntil([&] { return changes(s->sim()).size() == 1; }));
    EXPECT_EQ(changes(s->sim()).back().get("mask"), 1u);
    EXPECT_EQ(changes(s->sim()).back().get("ip"), 0x63010101u);
    ASSERT_TRUE(waitUntil([&] { return held() == 0x63010101u && q->addressField()->text() == "99.1.1.1"; }))
        << std::hex << held() << " " << q->addressField()->text().toStdString();
    // No deck answers there: no green light, and in the end the failure.
    EXPECT_NE(q->statePictureName(), "ok");
    ASSERT_TRUE(waitUntil([&] { return q->message()->text() == "Failed to connect."; }))
        << q->message()->text().toStdString();

    // A switcher that does not take an address: after Save the field shows the one it holds, and
    // once the time limit has passed the cell says which was not taken.
    s->sim().SetHandler(kCXMS, [](sim::SimSwitcher&, const sim::RecordedAtom&) {});
    type("10.9.8.7");
    page->applyChanges();
    EXPECT_EQ(q->addressField()->text(), "99.1.1.1");
    ASSERT_TRUE(waitUntil([&] { return changes(s->sim()).size() == 2; }));
    EXPECT_EQ(changes(s->sim()).back().get("ip"), 0x0A090807u);
    ASSERT_TRUE(waitUntil([&] {
        return q->message()->text().startsWith("The switcher did not take the IP address 10.9.8.7.");
    })) << q->message()->text().toStdString();
    EXPECT_EQ(q->message()->palette().color(QPalette::Active, QPalette::WindowText), QColor(ColourPalette::kAmapolaRed));
    EXPECT_EQ(held(), 0x63010101u);
    EXPECT_EQ(q->addressField()->text(), "99.1.1.1");
    // Should the switcher report it after all, the cell shows it and the note goes.
    sim::SendRecorderSetup(s->sim(), 0, {{"ip", 0x0A090807}});
    ASSERT_TRUE(waitUntil([&] {
        return q->addressField()->text() == "10.9.8.7" && !q->message()->text().contains("did not take");
    })) << q->message()->text().toStdString();

    // The same for a value Save sends on its own: the offset.
    q->offsetBox()->findChild<QLineEdit*>()->setText("12");
    page->applyChanges();
    EXPECT_EQ(q->offsetBox()->value(), 5);
    ASSERT_TRUE(waitUntil([&] {
        return q->message()->text().startsWith("The switcher did not take the offset of 12 frames.");
    })) << q->message()->text().toStdString();

    // An address left incomplete is not sent, and the cell says so; the field keeps it.
    const size_t before = changes(s->sim()).size();
    type("10.1.2");
    page->applyChanges();
    EXPECT_TRUE(q->message()->text().startsWith("The IP address 10.1.2 is not complete and was not sent."))
        << q->message()->text().toStdString();
    EXPECT_EQ(q->addressField()->text(), "10.1.2");
    settle(100);
    EXPECT_EQ(changes(s->sim()).size(), before);
}

// A second Save made while the first one's report is in the library but not yet in the cell sends
// no address: the field still shows the one the cell was told of, which is no edit.
TEST_F(QuadrelPage, ASecondSaveBeforeTheReportSendsNoStaleAddress)
{
    open();
    SettingsQuadrelCell* q = cell(0);
    COMPtr<IVynSwitcherQuadrelIterator> it;
    ASSERT_EQ(s->root()->CreateIterator(IID_IVynSwitcherQuadrelIterator, it.outVoid()), S_OK);
    COMPtr<IVynSwitcherQuadrel> recorder;
    ASSERT_EQ(it->Next(recorder.out()), S_OK);
    auto held = [&] {
        uint32_t address = 0;
        return recorder->GetNetworkAddress(&address) == S_OK ? address : 0u;
    };
    ASSERT_EQ(q->addressField()->text(), "192.168.10.10");
    const bool autoRoll = q->autoRollBox()->isChecked();

    q->addressField()->setText("127.0.0.65");
    page->applyChanges();
    // The library takes the report on its own thread; no events run here, so the cell has not.
    ASSERT_TRUE(testsupport::waitOffTheLoop([&] { return held() == 0x7F000041u; }));
    EXPECT_EQ(q->addressField()->text(), "192.168.10.10");
    q->autoRollBox()->click();
    page->applyChanges();

    ASSERT_TRUE(waitUntil([&] { return changes(s->sim()).size() >= 2; }));
    const std::vector<sim::DecodedAtom> sent = changes(s->sim());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].get("mask"), 1u);
    EXPECT_EQ(sent[0].get("ip"), 0x7F000041u);
    EXPECT_EQ(sent[1].get("mask"), 4u);
    ASSERT_TRUE(waitUntil([&] {
        return q->addressField()->text() == "127.0.0.65" && q->autoRollBox()->isChecked() != autoRoll;
    })) << q->addressField()->text().toStdString();
    EXPECT_EQ(held(), 0x7F000041u);
}

// Save with an address left incomplete: the dialog stays open on the Quadrel tab, turned to the
// cell's page, which names the address; the cell's other values and the other cells' go out. The
// note goes once the address is edited, and Cancel leaves no note for the next opening.
TEST(QuadrelSave, AnIncompleteAddressKeepsTheDialogOpenAndTheRestIsSent)
{
    testsupport::SimSession s(sim::Topology::MultiViews());
    ASSERT_TRUE(s.ok()) << s.error();
    SettingsDialog d(nullptr);
    d.setSwitcher(s.root());
    auto* page = qobject_cast<SettingsPageQuadrels*>(d.stack()->widget(d.quadrelTab()));
    ASSERT_TRUE(page);
    d.show();
    d.activateTab(d.quadrelTab());
    SettingsQuadrelCell* first = page->cells()[0];
    SettingsQuadrelCell* fifth = page->cells()[4];
    ASSERT_TRUE(waitUntil([&] { return first->statePictureName() == "ok"; }));
    auto type = [](SettingsQuadrelCell* q, const char* text) {
        q->addressField()->setFocus();
        q->addressField()->selectAll();
        QTest::keyClicks(q->addressField(), text);
    };
    auto sentTo = [&](uint32_t mask, uint32_t index) {
        std::vector<sim::DecodedAtom> out;
        for (const sim::DecodedAtom& a : changes(s.sim()))
            if (a.get("mask") == mask && a.get("index") == index)
                out.push_back(a);
        return out;
    };
    const QString incomplete = "The IP address 192.168.10 is not complete and was not sent.";

    type(first, "192.168.10");
    first->offsetBox()->findChild<QLineEdit*>()->setText("12");
    ASSERT_TRUE(settingsChoose(page->cells()[1]->inputMenu(), "Input 3: Camera 3"));
    d.button(SettingsDialog::SaveButton)->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.tabBar()->currentIndex(), d.quadrelTab());
    EXPECT_TRUE(first->message()->text().startsWith(incomplete)) << first->message()->text().toStdString();
    EXPECT_EQ(first->addressField()->text(), "192.168.10");
    ASSERT_TRUE(waitUntil([&] { return sentTo(8, 0).size() == 1 && sentTo(2, 1).size() == 1; }));
    EXPECT_EQ(sentTo(8, 0)[0].get("delay"), 12u);
    EXPECT_EQ(sentTo(2, 1)[0].get("input"), 3u);
    settle(100);
    EXPECT_TRUE(sentTo(1, 0).empty());

    // Completed, the note goes; Save sends the address and closes.
    QTest::keyClicks(first->addressField(), ".20");
    EXPECT_FALSE(first->message()->text().contains("not complete")) << first->message()->text().toStdString();
    d.button(SettingsDialog::SaveButton)->click();
    EXPECT_FALSE(d.isVisible());
    ASSERT_TRUE(waitUntil([&] { return sentTo(1, 0).size() == 1; }));
    EXPECT_EQ(sentTo(1, 0)[0].get("ip"), 0xC0A80A14u);

    // A cell on the pager's second page: Save turns to it.
    d.show();
    d.activateTab(d.quadrelTab());
    page->pager()->setCurrent(1);
    type(fifth, "10.1");
    page->pager()->setCurrent(0);
    ASSERT_EQ(page->pages()->currentIndex(), 0);
    d.button(SettingsDialog::SaveButton)->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(page->pages()->currentIndex(), 1);
    EXPECT_TRUE(fifth->message()->text().startsWith("The IP address 10.1 is not complete and was not sent."))
        << fifth->message()->text().toStdString();
    // Cancel shows the switcher's address; opened again, the cell has no note of it.
    d.button(SettingsDialog::DoneButton)->click();
    EXPECT_FALSE(d.isVisible());
    d.show();
    EXPECT_NE(fifth->addressField()->text(), "10.1");
    EXPECT_FALSE(fifth->message()->text().contains("not complete")) << fifth->message()->text().toStdString();
    settle(100);
    EXPECT_TRUE(sentTo(1, 4).empty());
}

TEST_F(QuadrelPage, DiskPicturesFollowTheActiveSlot)
{
    open();
    EXPECT_EQ(cell(0)->diskPictureName(), "disk1");
    EXPECT_EQ(cell(1)->diskPictureName(), "disk2");
    EXPECT_EQ(cell(2)->diskPictureName(), "nodisk");
    EXPECT_EQ(cell(5)->diskPictureName(), "disabled");
    sim::SendRecorderSource(s->sim(), 0, {{"media", 1}});
    ASSERT_TRUE(waitUntil([&] { return cell(0)->diskPictureName() == "disk2"; }));
    sim::SendRecorderSetup(s->sim(), 0, {{"state", 0}});
    sim::SendRecorderSource(s->sim(), 0, {{"media", 0xFFFF}});
    ASSERT_TRUE(waitUntil([&] { return cell(0)->diskPictureName() == "disabled"; }));
}

TEST_F(QuadrelPage, SpinnerFollowsTheSharedAnimationOnlyWhileVisible)
{
    open();
    SettingsQuadrelLoadingIcon* icon = cell(3)->connectingIndicator();
    ASSERT_NE(SettingsQuadrelLoadingIcon::animation(), nullptr);
    EXPECT_EQ(SettingsQuadrelLoadingIcon::animation()->parent(), qApp);
    EXPECT_EQ(SettingsQuadrelLoadingIcon::animation()->state(), QAbstractAnimation::Running);
    ASSERT_TRUE(waitUntil([&] { return icon->isVisible(); }));
    EXPECT_TRUE(icon->isFollowingAnimation());
    EXPECT_FALSE(cell(0)->connectingIndicator()->isFollowingAnimation());
    sim::SendRecorderSetup(s->sim(), 3, {{"state", 2}});
    ASSERT_TRUE(waitUntil([&] { return !icon->isVisible(); }));
    EXPECT_FALSE(icon->isFollowingAnimation());
}

} // namespace
