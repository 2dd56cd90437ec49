// The keyboard tracker the bus rows follow, fed by Qt key events of the window it watches, and the
// control lock of a Control tap.
#include "Keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records callbacks in arrival order, each as a sign and the key's numeric value, so one vector
// comparison checks keys and order together. Shift down then up, with VynKeyShift equal to 0,
// reads "+0", "-0".
struct Listener : KeyboardCB {
    std::vector<std::string> seen;
    void keyPressed(VynKey key) override { seen.push_back("+" + std::to_string(key)); }
    void keyReleased(VynKey key) override { seen.push_back("-" + std::to_string(key)); }
};

// Keyboard and KeyboardShortcuts are singletons that outlive the fixture, while the window, the
// child and the listener are new for each test. Whatever a test leaves in them has to be undone in
// TearDown. The window owns the child through Qt parenting, so nothing deletes it here.
struct Tracker : ::testing::Test {
    void SetUp() override
    {
        window.resize(200, 100);
        child = new QWidget(&window);
        window.show();
        Keyboard::instance()->setup(qApp, &window);
    }
    void TearDown() override
    {
        // The listener dies with the fixture, so its pointer must leave the tracker first. Doing
        // this before deactivated() also keeps it out of any releases sent from there. Some tests
        // never add the listener, so removeCallback has to accept one that is not registered.
        Keyboard::instance()->removeCallback(&listener);
        Keyboard::instance()->deactivated();
        // Two tests bind the address of a local object as the switcher; unbinding keeps that
        // address from outliving its test.
        KeyboardShortcuts::getInstance()->setSwitcher(nullptr);
    }
    QWidget window;
    QWidget* child = nullptr;
    Listener listener;
};

TEST_F(Tracker, KeysOfTheWindowArePressedOnceEvenAsTheEventTravelsUp)
{
    Keyboard* k = Keyboard::instance();
    k->addCallback(&listener);
    QSignalSpy pressed(k, &Keyboard::globalKeyPressed);
    QSignalSpy released(k, &Keyboard::globalKeyReleased);
    QTest::keyPress(child, Qt::Key_Shift); // ignored by the child, delivered again to the window
    // The modifier has to match the Shift already held: an event without it would make the tracker
    // release Shift, as a later test shows for Control.
    QTest::keyPress(child, Qt::Key_5, Qt::ShiftModifier);
    QTest::keyPress(child, Qt::Key_F5); // not tracked
    EXPECT_TRUE(k->isKeyDown(VynKeyShift));
    EXPECT_TRUE(k->isKeyDown(VynKey5));
    // One signal for Shift and one for 5. F5 adds none, and neither does a second delivery of the
    // same press to the window.
    EXPECT_EQ(pressed.count(), 2);
    QTest::keyRelease(child, Qt::Key_5, Qt::ShiftModifier);
    QTest::keyRelease(child, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"+0", "+10", "-10", "-0"}));
    EXPECT_EQ(released.count(), 2);
    EXPECT_FALSE(k->isKeyDown(VynKey(23)));

    // Keys of another window are not the program's.
    QWidget other;
    other.show();
    QTest::keyPress(&other, Qt::Key_Tab);
    EXPECT_FALSE(k->isKeyDown(VynKeyTab));
}

TEST_F(Tracker, ANewListenerGetsTheHeldKeysWithoutSignalsAndDeactivationReleasesAll)
{
    Keyboard* k = Keyboard::instance();
    QTest::keyPress(child, Qt::Key_Shift);
    QTest::keyPress(child, Qt::Key_3, Qt::ShiftModifier);
    // Created after the two presses, so it counts just what addCallback itself emits.
    QSignalSpy pressed(k, &Keyboard::globalKeyPressed);
    k->addCallback(&listener);
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"+0", "+8"}));
    EXPECT_EQ(pressed.count(), 0);
    QEvent deactivate(QEvent::ApplicationDeactivate);
    // sendEvent delivers synchronously, so the releases are already recorded on the next line
    // without running the event loop.
    QApplication::sendEvent(qApp, &deactivate);
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"+0", "+8", "-0", "-8"}));
    EXPECT_FALSE(k->isKeyDown(VynKeyShift));
}

TEST_F(Tracker, AModifierReleasedElsewhereIsReleasedByTheNextKeyEvent)
{
    Keyboard* k = Keyboard::instance();
    QTest::keyPress(child, Qt::Key_Control);
    // The press of Control carries no ControlModifier itself, yet the key must count as held; the
    // missing modifier matters from the next key on.
    ASSERT_TRUE(k->isKeyDown(VynKeyControl));
    QTest::keyClick(child, Qt::Key_Tab, Qt::NoModifier);
    EXPECT_FALSE(k->isKeyDown(VynKeyControl));
    EXPECT_FALSE(k->isKeyDown(VynKeyTab));
}

TEST_F(Tracker, AControlTapTogglesTheLockOnlyAloneAndWithABlockAddressed)
{
    KeyboardShortcuts* s = KeyboardShortcuts::getInstance();
    QSignalSpy lock(s, &KeyboardShortcuts::controlLockChanged);
    // Drives the shortcuts directly, without the tracker. A block of -1 means none is addressed;
    // withOther puts the 3 key between Control's press and release, which stops it from being a
    // tap.
    auto tap = [&](int block, bool withOther) {
        s->handleKeyPress(VynKeyControl, block);
        if (withOther)
            s->handleKeyPress(VynKey3, block);
        s->handleKeyRelease(VynKeyControl, block);
    };
    tap(0, false); // no switcher bound
    EXPECT_EQ(lock.count(), 0);
    // Any non-null address serves, since the code under test may store and compare this pointer
    // but must not call through it.
    s->setSwitcher(reinterpret_cast<IVynSwitcher*>(&lock)); // bound (never called through)
    tap(-1, false);
    tap(0, true);
    EXPECT_EQ(lock.count(), 0);
    tap(0, false);
    tap(0, false);
    ASSERT_EQ(lock.count(), 2);
    EXPECT_TRUE(lock.at(0).at(0).toBool());
    EXPECT_FALSE(lock.at(1).at(0).toBool());
    tap(0, false);
    s->setSwitcher(nullptr); // a new binding leaves the lock off
    // Two toggles so far, a third from the last tap, and a fourth signal because unbinding
    // switches the lock off.
    ASSERT_EQ(lock.count(), 4);
    EXPECT_FALSE(s->controlLock());
}

// Keys typed into a text field reach no shortcut: Control+A there selects the text and leaves
// the control lock alone; a Control tap outside still toggles it.
TEST_F(Tracker, KeysTypedIntoATextFieldReachNoShortcut)
{
    // Joins the tracker to the shortcuts with block 0 addressed, so a key that gets through the
    // tracker could really toggle the lock.
    struct Forward : KeyboardCB {
        void keyPressed(VynKey key) override { KeyboardShortcuts::getInstance()->handleKeyPress(key, 0); }
        void keyReleased(VynKey key) override { KeyboardShortcuts::getInstance()->handleKeyRelease(key, 0); }
    } forward;
    Keyboard* k = Keyboard::instance();
    k->addCallback(&forward);
    KeyboardShortcuts* s = KeyboardShortcuts::getInstance();
    s->setSwitcher(reinterpret_cast<IVynSwitcher*>(&forward)); // bound (never called through)
    QSignalSpy lock(s, &KeyboardShortcuts::controlLockChanged);

    auto* field = new QLineEdit(&window);
    field->setText("abc");
    field->show();
    QApplication::setActiveWindow(&window);
    // hasFocus() is true only in the active window, so activation has to finish before the focus
    // is checked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    QTest::keyPress(field, Qt::Key_Control);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyPress(field, Qt::Key_5, Qt::ControlModifier);
    EXPECT_FALSE(k->isKeyDown(VynKey5));
    QTest::keyRelease(field, Qt::Key_5, Qt::ControlModifier);
    QTest::keyRelease(field, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), "abc");
    EXPECT_EQ(lock.count(), 0);
    EXPECT_FALSE(k->isKeyDown(VynKeyControl));

    // A key held when the focus moves into the field is still released there.
    child->setFocusPolicy(Qt::StrongFocus);
    child->setFocus();
    QTest::keyPress(child, Qt::Key_Shift);
    // Shift goes down outside the field and up inside it. If the field's releases were dropped
    // like its presses, Shift would stay held.
    ASSERT_TRUE(k->isKeyDown(VynKeyShift));
    field->setFocus();
    QTest::keyRelease(field, Qt::Key_Shift);
    EXPECT_FALSE(k->isKeyDown(VynKeyShift));

    child->setFocus();
    QTest::keyPress(child, Qt::Key_Control);
    QTest::keyRelease(child, Qt::Key_Control, Qt::ControlModifier);
    // Exactly one toggle, from the tap outside; the Control press and release in the field added
    // nothing.
    EXPECT_EQ(lock.count(), 1);
    // TearDown removes just the fixture's listener, so this local callback has to be taken out
    // before it goes out of scope.
    k->removeCallback(&forward);
}

} // namespace
