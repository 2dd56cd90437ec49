// The macros window, its slot pages, the edit and pause dialogs and the recording overlay against
// the simulated switcher through the real library, offscreen: pages following the slots for
// several pool sizes, every command reaching the switcher as its message, the window's state
// rules driven only by reports, the dialogs' limits, and the overlay's frame and tab.
#include "ColourPalette.h"
#include "InitialState.h"
#include "MacroButtons.h"
#include "MacroDialogs.h"
#include "MacroStatusOverlay.h"
#include "MacrosDialog.h"
#include "PopupDialog.h"
#include "SidebarControls.h"
#include "SimSession.h"
#include "StyledWidgets.h"
#include "SwitcherFont.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using sim::FourCC;
using sim::Get16;
using sim::Get32;
using sim::Get8;

template <typename Cond>
bool waitFor(Cond cond, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

sim::Topology withMacros(int slotCount, std::vector<sim::SimMacroSlot> used)
{
    sim::Topology t = sim::Topology::T0(4);
    t.macros = uint8_t(slotCount);
    t.macroSlots = std::move(used);
    return t;
}

sim::SimMacroSlot slot(uint16_t index, std::string name, std::string notes = {}, bool unsupported = false)
{
    sim::SimMacroSlot s;
    s.index = index;
    s.name = std::move(name);
    s.description = std::move(notes);
    s.hasUnsupportedOps = unsupported;
    // One pause of 100000 frames: a run of it goes on until it is stopped.
    s.ops = {8, 0, 7, 0, 0xA0, 0x86, 0x01, 0x00};
    return s;
}

struct MacroWindow : ::testing::Test {
    void SetUp() override
    {
        testsupport::sharedApp("test_control_macros_window");
        SwitcherFont::loadBaseFonts();
    }
    void start(const sim::Topology& t)
    {
        session = std::make_unique<testsupport::SimSession>(t);
        ASSERT_TRUE(session->ok()) << session->error();
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        dialog = new MacrosDialog(window.get());
        dialog->setPopupRunner([this](int id) {
            popups.push_back(id);
            return popupAnswer;
        });
        dialog->setSwitcher(session->root());
        window->show();
        dialog->show();
    }
    void TearDown() override
    {
        if (dialog)
            dialog->setSwitcher(nullptr);
        dialog = nullptr;
        window.reset();
        session.reset();
    }
    // Atoms of one code the switcher received since the last mark.
    std::vector<sim::RecordedAtom> received(const std::string& code)
    {
        std::vector<sim::RecordedAtom> out;
        const auto all = session->sim().atoms();
        for (size_t i = mark; i < all.size(); ++i)
            if (all[i].codeText() == code)
                out.push_back(all[i]);
        return out;
    }
    void markNow() { mark = session->sim().atoms().size(); }
    bool receivedSoon(const std::string& code, size_t count = 1)
    {
        return waitFor([&] { return received(code).size() >= count; });
    }
    // Accepts the next edit dialog once it is up, after fill() has run on it.
    void acceptEditDialog(std::function<void(MacroEditDialog*)> fill = {})
    {
        QTimer::singleShot(0, dialog, [this, fill] {
            waitFor([&] { return dialog->editDialog()->isVisible(); }, 2000);
            if (fill)
                fill(dialog->editDialog());
            dialog->editDialog()->accept();
        });
    }
    MacroButton* button(int i) const { return dialog->buttonStack()->button(i); }
    void clickSlot(int i) { QTest::mouseClick(button(i), Qt::LeftButton); }

    std::unique_ptr<testsupport::SimSession> session;
    std::unique_ptr<QWidget> window;
    MacrosDialog* dialog = nullptr;
    std::vector<int> popups;
    int popupAnswer = 1;
    size_t mark = 0;
};

TEST_F(MacroWindow, PagesFollowTheSlotsForSeveralPoolSizes)
{
    struct PoolCase {
        int count;
        int pages;
    };
    for (const PoolCase& c : {PoolCase{21, 2}, PoolCase{100, 5}, PoolCase{0, 0}}) {
        SCOPED_TRACE(c.count);
        start(withMacros(c.count, c.count ? std::vector<sim::SimMacroSlot>{slot(0, "Opener", "First notes", true),
                                                                            slot(11, ""), slot(20, "<b>Bold</b>")}
                                          : std::vector<sim::SimMacroSlot>{}));
        MacroButtonStack* stack = dialog->buttonStack();
        EXPECT_EQ(stack->count(), c.pages);
        EXPECT_EQ(dialog->pageIndicator()->pageCount(), c.pages);
        if (c.count == 0) {
            EXPECT_FALSE(stack->isValid(0));
            EXPECT_EQ(stack->selectedIndex(), -1);
            TearDown();
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return stack->isValid(20); }));
        EXPECT_TRUE(stack->isValid(0));
        EXPECT_FALSE(stack->isValid(1));
        EXPECT_EQ(button(0)->name(), QStringLiteral("Opener"));
        EXPECT_TRUE(button(0)->hasUnsupportedOps());
        EXPECT_EQ(button(11)->name(), QStringLiteral("Macro 12")); // empty name: the numbered fallback
        EXPECT_EQ(button(20)->name(), QStringLiteral("<b>Bold</b>"));
        EXPECT_EQ(button(20)->text(), button(20)->getElidedText(QStringLiteral("<b>Bold</b>")));
        EXPECT_EQ(button(c.count), nullptr);
        // The second page of 21 slots holds one button and 19 empty cells.
        if (c.count == 21)
            EXPECT_EQ(stack->widget(1)->findChildren<MacroButton*>().size(), 1);
        stack->previousPage();
        EXPECT_EQ(stack->currentIndex(), c.pages - 1); // wraps to the last
        stack->nextPage();
        EXPECT_EQ(stack->currentIndex(), 0);
        TearDown();
    }
}

TEST_F(MacroWindow, HelpTextsFollowTabSelectionAndNotes)
{
    start(withMacros(10, {slot(0, "One", "Notes of one"), slot(1, "Two")}));
    ASSERT_TRUE(waitFor([&] { return dialog->buttonStack()->isValid(1); }));
    EXPECT_EQ(MacrosDialog::messageText(dialog->currentMessage()), QStringLiteral("Click \"+\" to add a macro"));
    clickSlot(1);
    EXPECT_EQ(MacrosDialog::messageText(dialog->currentMessage()), QStringLiteral("Edit macro to add notes"));
    EXPECT_TRUE(dialog->editButton()->isEnabled());
    clickSlot(0);
    EXPECT_EQ(dialog->currentMessage(), 0); // the notes show through
    EXPECT_EQ(dialog->notesBox()->toPlainText(), QStringLiteral("Notes of one"));
    clickSlot(0); // a second click deselects
    EXPECT_EQ(dialog->buttonStack()->selectedIndex(), -1);
    EXPECT_FALSE(dialog->editButton()->isEnabled());
    dialog->tabButton(1)->click();
    EXPECT_EQ(MacrosDialog::messageText(dialog->currentMessage()), QStringLiteral("No macro selected"));
    dialog->recallAndRunButton()->click();
    EXPECT_EQ(MacrosDialog::messageText(dialog->currentMessage()), QStringLiteral("Click macro to run"));
    // Empty slots refuse clicks on the Run tab.
    QSignalSpy clicks(dialog->buttonStack(), &MacroButtonStack::buttonClicked);
    clickSlot(5);
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(MacroWindow, EachCommandReachesTheSwitcherAndButtonsChangeOnlyOnItsReports)
{
    start(withMacros(10, {slot(0, "One"), slot(1, "Two"), slot(2, "Three"), slot(3, "Four"), slot(4, "Five")}));
    ASSERT_TRUE(waitFor([&] { return dialog->buttonStack()->isValid(4); }));

    // Record with no selection: the lowest free slot, after "Create Macro" is accepted.
    markNow();
    acceptEditDialog([](MacroEditDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Create Macro"));
        EXPECT_EQ(d->acceptButton()->text(), QStringLiteral("Record"));
        EXPECT_FALSE(d->noteContainer()->isVisibleTo(d));
        d->setName(QStringLiteral("Sixth"));
        d->setDescription(QStringLiteral("notes six"));
    });
    dialog->recordButton()->click();
    ASSERT_TRUE(receivedSoon("MSRc"));
    const sim::RecordedAtom record = received("MSRc").front();
    EXPECT_EQ(Get16(record.bytes, 8), 5);
    EXPECT_EQ(Get16(record.bytes, 10), 5); // name length
    EXPECT_EQ(std::string(record.bytes.begin() + 14, record.bytes.begin() + 19), "Sixth");
    ASSERT_TRUE(waitFor([&] { return dialog->recordButton()->isChecked(); }));
    EXPECT_EQ(dialog->recordingIndex(), 5);
    EXPECT_FALSE(dialog->minimiseButton()->isHidden());
    EXPECT_EQ(dialog->createRow()->text(), QString()); // the slot has no name until it is recorded

    // Stop recording: the slot fills and the window returns to idle.
    markNow();
    dialog->recordButton()->click();
    ASSERT_TRUE(receivedSoon("MAct"));
    EXPECT_EQ(Get8(received("MAct").front().bytes, 10), 2);
    ASSERT_TRUE(waitFor([&] { return !dialog->recordButton()->isChecked() && dialog->buttonStack()->isValid(5); }));
    EXPECT_TRUE(dialog->minimiseButton()->isHidden());
    // The slot's name comes in a report of its own, which may follow the one that fills it.
    EXPECT_TRUE(waitFor([&] { return button(5)->name() == QStringLiteral("Sixth"); })) << button(5)->name().toStdString();

    // Run, loop, stop, from the Run tab.
    dialog->tabButton(1)->click();
    clickSlot(2);
    markNow();
    dialog->playButton()->click();
    ASSERT_TRUE(receivedSoon("MAct"));
    EXPECT_EQ(Get8(received("MAct").back().bytes, 10), 0);
    EXPECT_EQ(Get16(received("MAct").back().bytes, 8), 2);
    ASSERT_TRUE(waitFor([&] { return dialog->runningIndex() == 2; }));
    EXPECT_TRUE(dialog->stopButton()->isEnabled());
    EXPECT_FALSE(dialog->recordButton()->isEnabled());

    markNow();
    dialog->loopButton()->click();
    EXPECT_FALSE(dialog->loopButton()->isChecked()); // a click only asks
    ASSERT_TRUE(receivedSoon("MRCP"));
    EXPECT_EQ(Get8(received("MRCP").front().bytes, 9), 1);
    ASSERT_TRUE(waitFor([&] { return dialog->loopButton()->isChecked(); }));

    markNow();
    dialog->stopButton()->click();
    ASSERT_TRUE(receivedSoon("MAct"));
    EXPECT_EQ(Get8(received("MAct").back().bytes, 10), 1);
    ASSERT_TRUE(waitFor([&] { return dialog->runningIndex() == -1; }));
    EXPECT_FALSE(dialog->stopButton()->isEnabled());

    // Recall and run: a click runs the macro and leaves the selection.
    dialog->recallAndRunButton()->click();
    markNow();
    clickSlot(4);
    ASSERT_TRUE(receivedSoon("MAct"));
    EXPECT_EQ(Get16(received("MAct").back().bytes, 8), 4);
    ASSERT_TRUE(waitFor([&] { return dialog->runningIndex() == 4; }));
    dialog->stopButton()->click();
    ASSERT_TRUE(waitFor([&] { return dialog->runningIndex() == -1; }));
    dialog->recallAndRunButton()->click();

    // Edit: name then notes.
    dialog->tabButton(0)->click();
    clickSlot(1);
    markNow();
    acceptEditDialog([](MacroEditDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Edit Macro"));
        EXPECT_EQ(d->getName(), QStringLiteral("Two"));
        d->setName(QStringLiteral("Second"));
        d->setDescription(QStringLiteral("edited"));
    });
    dialog->editButton()->click();
    ASSERT_TRUE(receivedSoon("CMPr", 2));
    EXPECT_EQ(Get8(received("CMPr")[0].bytes, 8) & 1, 1);
    EXPECT_EQ(Get8(received("CMPr")[1].bytes, 8) & 2, 2);
    ASSERT_TRUE(waitFor([&] { return button(1)->name() == QStringLiteral("Second"); }));

    // Delete after popup 3: the selection goes first.
    markNow();
    popupAnswer = 1;
    dialog->deleteButton()->click();
    EXPECT_EQ(popups.back(), int(PopupDialog::DeleteMacro));
    EXPECT_EQ(dialog->buttonStack()->selectedIndex(), -1);
    ASSERT_TRUE(receivedSoon("MAct"));
    EXPECT_EQ(Get8(received("MAct").back().bytes, 10), 5);
    ASSERT_TRUE(waitFor([&] { return !dialog->buttonStack()->isValid(1); }));
}

TEST_F(MacroWindow, WaitingForTheUserBlinksPlayAndPlayResumes)
{
    start(withMacros(10, {slot(0, "One"), slot(3, "Waiter")}));
    ASSERT_TRUE(waitFor([&] { return dialog->buttonStack()->isValid(3); }));
    dialog->tabButton(1)->click();
    session->sim().SendAtom(sim::BuildMacroRunProperties(2, false, 3));
    ASSERT_TRUE(waitFor([&] { return dialog->isWaiting(); }));
    EXPECT_EQ(dialog->runningIndex(), 3);
    EXPECT_EQ(dialog->buttonStack()->selectedIndex(), 3); // the running macro is selected on the Run tab
    EXPECT_TRUE(dialog->playButton()->isEnabled());
    const qint64 first = dialog->playButton()->normalPixmap().cacheKey();
    ASSERT_TRUE(waitFor([&] { return dialog->playButton()->normalPixmap().cacheKey() != first; }, 2000));

    markNow();
    dialog->playButton()->click(); // the running macro selected: resume
    ASSERT_TRUE(receivedSoon("MAct"));
    EXPECT_EQ(Get8(received("MAct").back().bytes, 10), 4);
    EXPECT_TRUE(dialog->isWaiting()); // until the switcher says otherwise
    session->sim().SendAtom(sim::BuildMacroRunProperties(1, false, 3));
    ASSERT_TRUE(waitFor([&] { return !dialog->isWaiting(); }));

    // With another macro selected while one waits, play runs that one instead.
    session->sim().SendAtom(sim::BuildMacroRunProperties(2, false, 3));
    ASSERT_TRUE(waitFor([&] { return dialog->isWaiting(); }));
    dialog->setDialogStateForSelectedMacro(0);
    markNow();
    dialog->playButton()->click();
    ASSERT_TRUE(receivedSoon("MAct"));
    EXPECT_EQ(Get8(received("MAct").back().bytes, 10), 0);
    EXPECT_EQ(Get16(received("MAct").back().bytes, 8), 0);
}

TEST_F(MacroWindow, NoFreeSlotARefusedDeleteAndACancelledEditSendNothing)
{
    start(withMacros(2, {slot(0, "One"), slot(1, "Two")}));
    ASSERT_TRUE(waitFor([&] { return dialog->buttonStack()->isValid(1); }));
    markNow();
    dialog->recordButton()->click();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0], int(PopupDialog::NoSpaceForMacro));
    clickSlot(0);
    popupAnswer = 0;
    dialog->deleteButton()->click();
    EXPECT_EQ(dialog->buttonStack()->selectedIndex(), 0);
    QTimer::singleShot(0, dialog, [this] {
        waitFor([&] { return dialog->editDialog()->isVisible(); }, 2000);
        dialog->editDialog()->reject();
    });
    dialog->editButton()->click();
    EXPECT_EQ(dialog->buttonStack()->selectedIndex(), 0);
    waitFor([] { return false; }, 200);
    EXPECT_TRUE(received("MSRc").empty());
    EXPECT_TRUE(received("MAct").empty());
    EXPECT_TRUE(received("CMPr").empty());
}

TEST_F(MacroWindow, FoldingWhileRecordingAndUnfoldingWhenItEnds)
{
    start(withMacros(10, {}));
    markNow();
    acceptEditDialog([](MacroEditDialog* d) { d->setName(QStringLiteral("Folded")); });
    dialog->recordButton()->click();
    ASSERT_TRUE(waitFor([&] { return dialog->recordButton()->isChecked(); }));
    dialog->minimiseButton()->click();
    ASSERT_TRUE(waitFor([&] { return dialog->height() == MacrosDialog::kFoldedHeight; }, 3000));
    EXPECT_EQ(dialog->content()->pos(), QPoint(0, 35));
    EXPECT_DOUBLE_EQ(dialog->createRow()->borderFade(), 1.0);
    dialog->recordButton()->click(); // still reachable folded: stops the recording
    ASSERT_TRUE(waitFor([&] { return dialog->height() == MacrosDialog::kHeight; }, 3000));
    EXPECT_TRUE(dialog->minimiseButton()->isHidden());
    EXPECT_EQ(dialog->content()->pos(), QPoint(0, 75));
}

TEST_F(MacroWindow, WithoutASwitcherTheWindowHidesAndAnOpenEditIsCancelled)
{
    start(withMacros(4, {slot(0, "One")}));
    ASSERT_TRUE(waitFor([&] { return dialog->buttonStack()->isValid(0); }));
    clickSlot(0);
    QTimer::singleShot(0, dialog, [this] {
        waitFor([&] { return dialog->editDialog()->isVisible(); }, 2000);
        dialog->setSwitcher(nullptr);
    });
    dialog->editButton()->click();
    EXPECT_FALSE(dialog->editDialog()->isVisible());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->buttonStack()->count(), 0);
    dialog->recordButton()->click(); // nothing to talk to: nothing happens
    EXPECT_TRUE(popups.empty());
}

TEST(MacroDialogs, EditDialogCountsUtf8BytesAndPauseDialogFollowsTheRate)
{
    testsupport::sharedApp("test_control_macros_window");
    MacroEditDialog edit;
    edit.show();
    for (int i = 0; i < 11; ++i) { // 11 × 2 bytes of UTF-8 typed
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0xE9)));
        QApplication::sendEvent(edit.nameField(), &press);
    }
    EXPECT_EQ(edit.getName().toUtf8().size(), 20);
    EXPECT_EQ(edit.getName(), QString(10, QChar(0xE9)));
    edit.notesField()->setFocus();
    QTest::keyClicks(edit.notesField(), QString(130, QLatin1Char('n')));
    EXPECT_EQ(edit.getDescription().toUtf8().size(), MacroEditDialog::kMaxNotesBytes);

    MacroPauseDialog pause;
    int rate = 25;
    pause.setFrameRateSource([&] { return rate; });
    QSignalSpy frames(&pause, &MacroPauseDialog::pauseConfirmed);
    QSignalSpy waits(&pause, &MacroPauseDialog::userWaitConfirmed);
    pause.show();
    EXPECT_FALSE(pause.addPauseButton()->isEnabled());
    EXPECT_EQ(pause.framesBox()->maximum(), 25);
    pause.secondsBox()->setValue(2);
    pause.framesBox()->setValue(12);
    EXPECT_TRUE(pause.addPauseButton()->isEnabled());
    pause.accept();
    ASSERT_EQ(frames.count(), 1);
    EXPECT_EQ(frames.takeFirst().at(0).toInt(), 62);
    pause.hide();
    rate = 30;
    pause.show();
    EXPECT_EQ(pause.framesBox()->maximum(), 30);
    pause.userWaitBox()->setChecked(true);
    EXPECT_FALSE(pause.framesBox()->isEnabled());
    pause.accept();
    EXPECT_EQ(waits.count(), 1);
    EXPECT_EQ(frames.count(), 0);
    // "05" is refused, "5" and "50" are taken.
    int pos = 0;
    QString text = QStringLiteral("05");
    const QValidator* validator = pause.secondsBox()->findChild<QLineEdit*>()->validator();
    ASSERT_NE(validator, nullptr);
    EXPECT_EQ(validator->validate(text, pos), QValidator::Invalid);
    for (const char* ok : {"5", "50"}) {
        text = QString::fromLatin1(ok);
        EXPECT_NE(validator->validate(text, pos), QValidator::Invalid) << ok;
    }
}

// A digit the boxes' two-digit pattern refuses never leaves a shorter number to be taken: "150"
// seconds are 99, "150" frames the frame rate, "05" is 5. Return takes the pause at once; a
// click on the other box ends the edit before the button is pressed.
TEST(MacroDialogs, PauseDialogClampsADigitPastItsRange)
{
    testsupport::sharedApp("test_control_macros_window");
    struct Row {
        const char* seconds;
        const char* frames;
        bool byReturn;
        int pause;                 // frames at 25 frames per second
        const char* shownSeconds;
        const char* shownFrames;
    } const rows[] = {
        {"150", "", true, 99 * 25, "99", "0"},  {"150", "", false, 99 * 25, "99", "0"},
        {"", "150", true, 25, "0", "25"},      {"", "150", false, 25, "0", "25"},
        {"05", "7", true, 5 * 25 + 7, "5", "7"}, {"100", "30", false, 99 * 25 + 25, "99", "25"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.seconds) + ":" + r.frames + (r.byReturn ? " Return" : " click"));
        MacroPauseDialog pause;
        pause.setFrameRateSource([] { return 25; });
        QSignalSpy frames(&pause, &MacroPauseDialog::pauseConfirmed);
        pause.show();
        QApplication::setActiveWindow(&pause);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&pause));
        const auto type = [](QSpinBox* box, const char* keys) {
            box->setFocus(Qt::MouseFocusReason);
            box->selectAll();
            QTest::keyClicks(box, QString::fromLatin1(keys));
        };
        type(pause.secondsBox(), r.seconds);
        type(pause.framesBox(), r.frames);
        if (r.byReturn) {
            QTest::keyClick(pause.framesBox(), Qt::Key_Return);
        } else {
            pause.secondsBox()->setFocus(Qt::MouseFocusReason);
            pause.addPauseButton()->click();
        }
        ASSERT_EQ(frames.count(), 1);
        EXPECT_EQ(frames.takeFirst().at(0).toInt(), r.pause);
        EXPECT_EQ(pause.secondsBox()->text(), QString::fromLatin1(r.shownSeconds));
        EXPECT_EQ(pause.framesBox()->text(), QString::fromLatin1(r.shownFrames));
    }
}

TEST_F(MacroWindow, OverlayShowsRedWhileRecordingOrangeWhileRunningAndAddsPauses)
{
    start(withMacros(10, {slot(0, "One")}));
    auto* overlay = new MacroStatusOverlay(window.get());
    overlay->setGeometry(100, 100, 400, 300);
    overlay->setFrameRateSource([] { return 25; });
    overlay->setSwitcher(session->root());
    overlay->show();
    auto frameColour = [&] {
        const QImage image = overlay->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() - 2);
    };
    auto interiorColour = [&] {
        const QImage image = overlay->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    EXPECT_FALSE(overlay->header()->isVisible());
    EXPECT_EQ(frameColour(), interiorColour()); // nothing painted

    markNow();
    acceptEditDialog();
    dialog->recordButton()->click();
    ASSERT_TRUE(waitFor([&] { return overlay->isRecording(); }));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->header()->isVisible());
    EXPECT_EQ(overlay->header()->x(), 100 + (400 - overlay->header()->width()) / 2);
    EXPECT_EQ(frameColour().red(), ColourPalette::kAmapolaRed.red());
    overlay->addPause(62);
    overlay->addUserWait();
    ASSERT_TRUE(receivedSoon("MSlp"));
    EXPECT_EQ(Get32(received("MSlp").front().bytes, 8), 62u);
    ASSERT_TRUE(waitFor([&] { return session->sim().atoms().size() > mark && !received("MAct").empty(); }));
    EXPECT_EQ(Get8(received("MAct").front().bytes, 10), 3);

    // Recording ends while the pause dialog is open: it closes and nothing more is sent.
    QTimer::singleShot(0, overlay, [&] {
        waitFor([&] { return overlay->pauseDialog()->isVisible(); }, 2000);
        dialog->recordButton()->click();
    });
    QTest::mouseClick(overlay->header()->button(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !overlay->isRecording(); }));
    EXPECT_FALSE(overlay->pauseDialog()->isVisible());
    EXPECT_FALSE(overlay->header()->isVisible());
    // With nothing to frame the overlay is hidden, so that repaints under it never pass it.
    EXPECT_FALSE(overlay->isVisible());

    session->sim().SendAtom(sim::BuildMacroRunProperties(1, false, 0));
    ASSERT_TRUE(waitFor([&] { return overlay->isRunning(); }));
    EXPECT_TRUE(overlay->isVisible());
    const QColor running = frameColour();
    EXPECT_EQ(running.red(), ColourPalette::kDawnOrange.red());
    EXPECT_EQ(running.green(), ColourPalette::kDawnOrange.green());
    overlay->setSwitcher(nullptr);
    overlay->addPause(10); // no control: nothing
    delete overlay;
}

// The window opens over the page area's top centre, where the recording tab sits: once a
// recording starts, and whenever the window is shown during one, it stands aside, so that
// "ADD PAUSE" is the widget under the pointer and a click on it opens the pause dialog.
TEST_F(MacroWindow, RecordingControlsStayReachableWhileTheWindowIsOpen)
{
    start(withMacros(10, {}));
    // As in the main window: the overlay stays hidden until it has a frame to draw, so its tab is
    // placed only once the recording is reported, after this window has heard of it.
    auto* overlay = new MacroStatusOverlay(window.get());
    overlay->setGeometry(0, 40, window->width(), window->height() - 40);
    overlay->setFrameRateSource([] { return 25; });
    overlay->setSwitcher(session->root());
    dialog->keepClearOf(overlay->header());
    QWidget* pause = overlay->header()->button();
    auto pauseRect = [&] { return QRect(pause->mapToGlobal(QPoint(0, 0)), pause->size()); };
    // Over the overlay's top centre, where the tab stands while recording.
    auto overTheTab = [&] {
        dialog->move(window->mapToGlobal(QPoint(overlay->x() + overlay->width() / 2, overlay->y())) -
                     QPoint(dialog->width() / 2, 10));
    };
    overTheTab();

    acceptEditDialog();
    dialog->recordButton()->click();
    ASSERT_TRUE(waitFor([&] { return overlay->isRecording() && dialog->recordingIndex() >= 0; }));
    ASSERT_TRUE(pause->isVisible());
    EXPECT_FALSE(dialog->frameGeometry().intersects(pauseRect())) << "the window stands aside";
    EXPECT_EQ(QApplication::widgetAt(pauseRect().center()), pause);

    // Hidden, put back over the tab and shown again while still recording: it stands aside again.
    dialog->hide();
    overTheTab();
    ASSERT_TRUE(dialog->frameGeometry().intersects(pauseRect()));
    dialog->show();
    EXPECT_FALSE(dialog->frameGeometry().intersects(pauseRect()));
    EXPECT_EQ(QApplication::widgetAt(pauseRect().center()), pause);

    // The tab takes the click while the window is open: the pause dialog comes up.
    QTimer::singleShot(0, overlay, [&] {
        waitFor([&] { return overlay->pauseDialog()->isVisible(); }, 2000);
        overlay->pauseDialog()->reject();
    });
    bool opened = false;
    QObject::connect(overlay->pauseDialog(), &QDialog::finished, [&] { opened = true; });
    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(dialog->isVisible());

    dialog->recordButton()->click();
    ASSERT_TRUE(waitFor([&] { return !overlay->isRecording(); }));
    overlay->setSwitcher(nullptr);
    delete overlay;
}

TEST(MacroPanels, CommandPanelFadeAndMessageLabelShrink)
{
    testsupport::sharedApp("test_control_macros_window");
    MacroCommandPanel panel;
    panel.setBorderFade(1.5);
    EXPECT_DOUBLE_EQ(panel.borderFade(), 1.0);
    panel.setBorderFade(-0.2);
    EXPECT_DOUBLE_EQ(panel.borderFade(), 0.0);
    EXPECT_FALSE(panel.textRect().isValid());

    MessageLabel label(QStringLiteral("A long first line of help\nshort"));
    QFont f = label.font();
    f.setPointSize(21);
    label.setFont(f);
    label.resize(80, 60);
    label.grab(); // paints once
    EXPECT_LT(label.font().pointSize(), 21);
    EXPECT_GE(label.font().pointSize(), 6);
    const int shrunk = label.font().pointSize();
    if (shrunk > 6)
        EXPECT_LT(QFontMetrics(label.font()).boundingRect(QStringLiteral("A long first line of help")).width(), 80);
    MessageLabel wide(QStringLiteral("ok"));
    wide.setFont(f);
    wide.resize(400, 60);
    wide.grab();
    EXPECT_EQ(wide.font().pointSize(), 21);
}

} // namespace
