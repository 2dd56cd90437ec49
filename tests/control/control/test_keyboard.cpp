// The key tracker: physical keys from real key events through the one translation table, the
// native modifier and activation events, listeners before signals, the replay to a new listener,
// and keys typed into a text field, which reach no shortcut: a field inside a graphics scene and
// a widget drawing a field of its own among them. A Control held through a click or the wheel is
// no tap of the control lock.
#include "Keyboard.h"
#include "KeyboardShortcuts.h"
#include "SimSession.h"
#include "VynNativeKeys.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Listener : KeyboardCB {
    std::vector<std::string> seen;
    void keyPressed(VynKey key) override { seen.push_back("+" + std::to_string(key)); }
    void keyReleased(VynKey key) override { seen.push_back("-" + std::to_string(key)); }
};

// The application comes before the fixture's widgets.
struct WithApp {
    WithApp() { testsupport::sharedApp("test_control_keyboard"); }
};

struct Tracker : ::testing::Test, WithApp {
    void SetUp() override
    {
        window.resize(200, 100);
        child = new QWidget(&window);
        window.show();
        source = std::make_unique<VynNativeEventSource>();
        source->setWindow(&window);
        Keyboard::instance()->setup(source.get(), source.get());
    }
    void TearDown() override
    {
        Keyboard::instance()->removeCallback(&listener);
        Keyboard::instance()->setup(nullptr, nullptr);
        Keyboard::instance()->deactivated();
        // The offscreen platform answers the modifiers' query with those of the last key event it
        // delivered, and a release of Control carries Control, as X11 reports it: the next case's
        // window would find Control held as it becomes active. A release that carries none ends it.
        if (window.windowHandle())
            QTest::keyRelease(window.windowHandle(), Qt::Key_Control, Qt::NoModifier);
    }
    void native(uint32_t type, uint32_t subtype, uint32_t flags)
    {
        VynNativeEvent e;
        e.type = type;
        e.subtype = subtype;
        e.modifierFlags = flags;
        Keyboard::instance()->onMacEvent(&e);
    }
    QWidget window;
    QWidget* child = nullptr;
    std::unique_ptr<VynNativeEventSource> source;
    Listener listener;
};

// The tracker's keys forwarded to the shortcuts, bound to a simulated switcher, on block 0.
struct TrackerWithShortcuts : Tracker {
    struct Forward : KeyboardCB {
        void keyPressed(VynKey key) override { KeyboardShortcuts::getInstance()->handleKeyPress(key, 0); }
        void keyReleased(VynKey key) override { KeyboardShortcuts::getInstance()->handleKeyRelease(key, 0); }
    };
    void SetUp() override
    {
        Tracker::SetUp();
        ASSERT_TRUE(session.ok()) << session.error();
        Keyboard::instance()->addCallback(&forward);
        shortcuts->setSwitcher(session.root());
        shortcuts->setWindow(&window);
    }
    void TearDown() override
    {
        shortcuts->setWindow(nullptr);
        shortcuts->updateControlLock(false);
        Keyboard::instance()->removeCallback(&forward);
        shortcuts->setSwitcher(nullptr);
        Tracker::TearDown();
    }
    sim::Topology topology = sim::Topology::T0(3); // outlives the session
    testsupport::SimSession session{topology};
    Forward forward;
    KeyboardShortcuts* shortcuts = KeyboardShortcuts::getInstance();
};

// One row per physical key: its XKB scan code with the Qt key and modifiers the layout gives,
// and the key it must be. The scan code decides; without one the Qt key does.
struct KeyCase {
    const char* name;
    quint32 scanCode;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    int key; // VynKey, -1 for none
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class Translation : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Translation, RealKeyEventsGiveTheirKey)
{
    testsupport::sharedApp("test_control_keyboard");
    const KeyCase& c = GetParam();
    QKeyEvent press(QEvent::KeyPress, c.qtKey, c.modifiers, c.scanCode, 0, 0);
    VynKey key;
    const bool known = Keyboard::instance()->nativeKeyToVynKey(vynNativeKeyCode(press), key);
    if (c.key < 0) {
        EXPECT_FALSE(known);
    } else {
        ASSERT_TRUE(known);
        EXPECT_EQ(int(key), c.key);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Translation,
    ::testing::Values(
        KeyCase{"digit1", 10, Qt::Key_1, Qt::NoModifier, VynKey1},
        KeyCase{"shiftDigit1", 10, Qt::Key_Exclam, Qt::ShiftModifier, VynKey1},
        KeyCase{"frenchLayoutDigit1", 10, Qt::Key_Ampersand, Qt::NoModifier, VynKey1},
        KeyCase{"frenchLayoutShiftDigit1", 10, Qt::Key_1, Qt::ShiftModifier, VynKey1},
        KeyCase{"digit0", 19, Qt::Key_0, Qt::NoModifier, VynKey0},
        KeyCase{"digit5", 14, Qt::Key_5, Qt::NoModifier, VynKey5},
        KeyCase{"digit9", 18, Qt::Key_9, Qt::NoModifier, VynKey9},
        KeyCase{"keypad0", 90, Qt::Key_0, Qt::KeypadModifier, VynKey0},
        KeyCase{"keypad5", 84, Qt::Key_5, Qt::KeypadModifier, VynKey5},
        KeyCase{"keypad8", 80, Qt::Key_8, Qt::KeypadModifier, VynKey8},
        KeyCase{"keypad9WithNumLockOff", 81, Qt::Key_PageUp, Qt::KeypadModifier, VynKey9},
        KeyCase{"letterM", 58, Qt::Key_M, Qt::NoModifier, VynKeyM},
        KeyCase{"azertyM", 58, Qt::Key_Comma, Qt::NoModifier, VynKeyM},
        KeyCase{"space", 65, Qt::Key_Space, Qt::NoModifier, VynKeySpace},
        KeyCase{"return", 36, Qt::Key_Return, Qt::NoModifier, VynKeyReturn},
        KeyCase{"keypadEnter", 104, Qt::Key_Enter, Qt::KeypadModifier, VynKeyReturn},
        KeyCase{"left", 113, Qt::Key_Left, Qt::NoModifier, VynKeyLeft},
        KeyCase{"right", 114, Qt::Key_Right, Qt::NoModifier, VynKeyRight},
        KeyCase{"down", 116, Qt::Key_Down, Qt::NoModifier, VynKeyDown},
        KeyCase{"up", 111, Qt::Key_Up, Qt::NoModifier, VynKeyUp},
        KeyCase{"tab", 23, Qt::Key_Tab, Qt::NoModifier, VynKeyTab},
        KeyCase{"shiftTab", 23, Qt::Key_Backtab, Qt::ShiftModifier, VynKeyTab},
        KeyCase{"letterA", 38, Qt::Key_A, Qt::NoModifier, -1},
        KeyCase{"f5", 71, Qt::Key_F5, Qt::NoModifier, -1},
        KeyCase{"shiftKeyItself", 50, Qt::Key_Shift, Qt::ShiftModifier, -1},
        // Without a scan code (offscreen): the Qt key.
        KeyCase{"qtDigit3", 0, Qt::Key_3, Qt::NoModifier, VynKey3},
        KeyCase{"qtShiftDigit3", 0, Qt::Key_NumberSign, Qt::ShiftModifier, VynKey3},
        KeyCase{"qtKeypad7", 0, Qt::Key_7, Qt::KeypadModifier, VynKey7},
        KeyCase{"qtEnter", 0, Qt::Key_Enter, Qt::KeypadModifier, VynKeyReturn},
        KeyCase{"qtReturn", 0, Qt::Key_Return, Qt::NoModifier, VynKeyReturn},
        KeyCase{"qtM", 0, Qt::Key_M, Qt::ControlModifier, VynKeyM},
        KeyCase{"qtLetterB", 0, Qt::Key_B, Qt::NoModifier, -1}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

TEST(NativeFlags, ModifiersAndTheModifierKeyItself)
{
    testsupport::sharedApp("test_control_keyboard");
    EXPECT_EQ(vynNativeModifierFlags(Qt::ShiftModifier | Qt::ControlModifier), kVynFlagShift | kVynFlagControl);
    // Control is Control and Super stands for Command; nothing is swapped.
    EXPECT_EQ(vynNativeModifierFlags(Qt::MetaModifier), kVynFlagCommand);
    EXPECT_EQ(vynNativeModifierFlags(Qt::AltModifier), kVynFlagOption);
    // A modifier's own press carries its bit whether or not the platform included it.
    EXPECT_EQ(vynNativeFlagsAfter(QKeyEvent(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 37, 0, 0)),
              kVynFlagControl);
    EXPECT_EQ(vynNativeFlagsAfter(QKeyEvent(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, 37, 0, 0)),
              0u);
    EXPECT_EQ(vynNativeFlagsAfter(QKeyEvent(QEvent::KeyPress, Qt::Key_Super_L, Qt::NoModifier, 133, 0, 0)),
              kVynFlagCommand);
    // Caps Lock is never held.
    EXPECT_EQ(vynNativeFlagsAfter(QKeyEvent(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier, 66, 0, 0)), 0u);
}

TEST_F(Tracker, NativeKeysPressOnceListenersFirstThenSignals)
{
    Keyboard* k = Keyboard::instance();
    k->addCallback(&listener);
    std::vector<std::string> order;
    struct Second : KeyboardCB {
        std::vector<std::string>* order;
        void keyPressed(VynKey key) override { order->push_back("cb" + std::to_string(key)); }
        void keyReleased(VynKey) override {}
    } second;
    second.order = &order;
    k->addCallback(&second);
    QObject::connect(k, &Keyboard::globalKeyPressed, &window,
                     [&](VynKey key) { order.push_back("sig" + std::to_string(key)); });
    k->onNativeKeyDown(23); // top-row 5
    k->onNativeKeyDown(87); // keypad 5: the same key, already held
    k->onNativeKeyDown(0);  // the A key: not tracked
    EXPECT_EQ(order, (std::vector<std::string>{"cb10", "sig10"}));
    k->onNativeKeyUp(87);
    EXPECT_FALSE(k->isKeyDown(VynKey5));
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"+10", "-10"}));
    EXPECT_FALSE(k->isKeyDown(VynKey(23)));
    EXPECT_FALSE(k->isKeyDown(VynKey(0xFFFFFFFF)));
    k->removeCallback(&second);
}

TEST_F(Tracker, FlagsPressInBitOrderAndActivationRereadsOnlyModifiers)
{
    Keyboard* k = Keyboard::instance();
    k->addCallback(&listener);
    native(kVynNativeFlagsChanged, 0, kVynFlagControl | kVynFlagShift);
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"+0", "+1"})); // Shift before Control
    native(kVynNativeLeftMouseDown, 0, kVynFlagShift);
    EXPECT_FALSE(k->isKeyDown(VynKeyControl));
    native(kVynNativeFlagsChanged, 0, kVynFlagCapsLock);
    EXPECT_TRUE(k->isKeyDown(VynKeyCapsLock));
    native(99, 0, 0); // unknown type
    native(kVynNativeAppKitDefined, 7, 0); // unknown subtype
    EXPECT_TRUE(k->isKeyDown(VynKeyCapsLock));

    // A digit held across deactivation is released; activation brings back only what the
    // platform reports held (nothing here).
    k->onNativeKeyDown(20);
    listener.seen.clear();
    native(kVynNativeAppKitDefined, kVynNativeAppDeactivated, 0);
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"-4", "-8"}));
    native(kVynNativeAppKitDefined, kVynNativeAppActivated, 0);
    EXPECT_FALSE(k->isKeyDown(VynKey3));
}

TEST_F(Tracker, ANewListenerGetsTheHeldKeysWithoutSignals)
{
    Keyboard* k = Keyboard::instance();
    QTest::keyPress(child, Qt::Key_Shift);
    QTest::keyPress(child, Qt::Key_3, Qt::ShiftModifier);
    ASSERT_TRUE(k->isKeyDown(VynKey3));
    QSignalSpy pressed(k, &Keyboard::globalKeyPressed);
    k->addCallback(&listener);
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"+0", "+8"}));
    EXPECT_EQ(pressed.count(), 0);
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"+0", "+8", "-0", "-8"}));
}

TEST_F(Tracker, KeyEventsOfTheWindowAreItsKeysAndModifiersFollowEveryEvent)
{
    Keyboard* k = Keyboard::instance();
    k->addCallback(&listener);
    // Real key events with scan codes: Shift and the 1 key give the digit 1, not "!".
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, 50, 0, 0);
    QApplication::sendEvent(&window, &shift);
    QKeyEvent bang(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, 10, 0, 0, "!");
    QApplication::sendEvent(child, &bang); // ignored by the child, delivered again to the window
    EXPECT_TRUE(k->isKeyDown(VynKeyShift));
    EXPECT_TRUE(k->isKeyDown(VynKey1));
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Exclam, Qt::ShiftModifier, 10, 0, 0, "!", true);
    QApplication::sendEvent(&window, &repeat); // auto-repeat: no release
    EXPECT_TRUE(k->isKeyDown(VynKey1));
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Exclam, Qt::ShiftModifier, 10, 0, 0, "!");
    QApplication::sendEvent(&window, &up);
    // A modifier let go elsewhere is released by the next key event.
    QTest::keyClick(child, Qt::Key_Tab, Qt::NoModifier);
    EXPECT_FALSE(k->isKeyDown(VynKeyShift));
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"+0", "+6", "-6", "-0", "+22", "-22"}));

    // Keys of another window are not the program's keys.
    QWidget other;
    other.show();
    QTest::keyPress(&other, Qt::Key_Tab);
    EXPECT_FALSE(k->isKeyDown(VynKeyTab));
}

// Keys typed into a text field reach no shortcut: Control+A there selects the text and leaves
// the control lock alone, digits stay text; a Control tap outside still toggles the lock.
TEST_F(TrackerWithShortcuts, KeysTypedIntoATextFieldReachNoShortcut)
{
    Keyboard* k = Keyboard::instance();
    QSignalSpy lock(shortcuts, &KeyboardShortcuts::controlLockChanged);

    auto* field = new QLineEdit(&window);
    field->setText("abc");
    field->show();
    QApplication::setActiveWindow(&window);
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
    QTest::keyClick(field, Qt::Key_2);
    EXPECT_EQ(field->text(), "2");
    EXPECT_EQ(lock.count(), 0);
    EXPECT_FALSE(k->isKeyDown(VynKeyControl));

    // A key held when the focus moves into the field is released there.
    child->setFocusPolicy(Qt::StrongFocus);
    child->setFocus();
    QTest::keyPress(child, Qt::Key_Shift);
    ASSERT_TRUE(k->isKeyDown(VynKeyShift));
    field->setFocus();
    QTest::keyRelease(field, Qt::Key_Shift);
    EXPECT_FALSE(k->isKeyDown(VynKeyShift));

    child->setFocus();
    QTest::keyPress(child, Qt::Key_Control);
    QTest::keyRelease(child, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(lock.count(), 1);
}

// Control pressed with the focus in a field inside a graphics scene (as the palettes' fields
// are), in a widget that draws a field of its own, or held through a click or the wheel: the
// lock stays as it is and a digit typed there reaches no shortcut. Keys go to the window as the
// platform delivers them, to the focused widget and on to its parents.
TEST_F(TrackerWithShortcuts, AControlPressThatAnotherInputUsedIsNoTap)
{
    Keyboard* k = Keyboard::instance();
    QSignalSpy lock(shortcuts, &KeyboardShortcuts::controlLockChanged);
    k->addCallback(&listener);

    window.resize(400, 200);
    auto* view = new QGraphicsView(&window);
    view->setGeometry(0, 0, 200, 100);
    auto* scene = new QGraphicsScene(view);
    view->setScene(scene);
    auto* inScene = new QLineEdit;
    inScene->setText("abc");
    scene->addWidget(inScene)->setPos(10, 10);
    auto* ownField = new QWidget(&window); // draws its text itself
    ownField->setGeometry(210, 10, 40, 20);
    ownField->setFocusPolicy(Qt::StrongFocus);
    ownField->setProperty(kVynTakesTextProperty, true);
    auto* list = new QWidget(&window);
    list->setGeometry(210, 40, 40, 40);
    list->setFocusPolicy(Qt::StrongFocus);
    view->show();
    ownField->show();
    list->show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWindow* w = window.windowHandle();

    auto focusInScene = [&] {
        view->setFocus();
        inScene->setFocus();
        return inScene->hasFocus() && QApplication::focusWidget() == view;
    };
    auto controlDown = [&] { QTest::keyPress(w, Qt::Key_Control); };
    auto controlUp = [&] { QTest::keyRelease(w, Qt::Key_Control, Qt::ControlModifier); };
    auto wheel = [&] {
        QWheelEvent e(QPointF(20, 20), QPointF(list->mapToGlobal(QPoint(20, 20))), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &e);
    };
    struct Row {
        const char* name;
        std::function<bool()> focus;
        std::function<void()> gesture;
        int toggles; // of the lock
    };
    const std::vector<Row> rows = {
        {"Control tapped alone", [&] { return list->setFocus(), list->hasFocus(); }, [&] { controlDown(), controlUp(); }, 1},
        {"Control held through a click", [&] { return list->setFocus(), list->hasFocus(); },
         [&] {
             controlDown();
             QTest::mouseClick(list, Qt::LeftButton, Qt::ControlModifier);
             controlUp();
         },
         0},
        {"Control held through the wheel", [&] { return list->setFocus(), list->hasFocus(); },
         [&] { controlDown(), wheel(), controlUp(); }, 0},
        {"Control tapped in a field inside a scene", focusInScene, [&] { controlDown(), controlUp(); }, 0},
        {"Control+A and Control+3 in a field inside a scene", focusInScene,
         [&] {
             controlDown();
             QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
             EXPECT_EQ(inScene->selectedText(), "abc");
             QTest::keyPress(w, Qt::Key_3, Qt::ControlModifier);
             EXPECT_FALSE(k->isKeyDown(VynKey3));
             QTest::keyRelease(w, Qt::Key_3, Qt::ControlModifier);
             controlUp();
         },
         0},
        {"Control pressed in a field inside a scene, held through a click outside", focusInScene,
         [&] {
             controlDown();
             QTest::mouseClick(list, Qt::LeftButton, Qt::ControlModifier);
             EXPECT_FALSE(k->isKeyDown(VynKeyControl));
             controlUp();
         },
         0},
        {"Control tapped in a widget drawing its own field", [&] { return ownField->setFocus(), ownField->hasFocus(); },
         [&] {
             controlDown();
             QTest::keyClick(w, Qt::Key_3, Qt::ControlModifier);
             controlUp();
         },
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.focus());
        listener.seen.clear();
        const int before = lock.count();
        row.gesture();
        EXPECT_EQ(lock.count() - before, row.toggles);
        for (const std::string& seen : listener.seen)
            EXPECT_NE(seen, "+8") << "digit 3 reached the shortcuts";
        EXPECT_FALSE(k->isKeyDown(VynKeyControl));
    }
    // The scene's field counts as text while it has the focus there.
    ASSERT_TRUE(focusInScene());
    EXPECT_TRUE(vynWidgetTakesText(view));
    scene->setFocusItem(nullptr);
    EXPECT_FALSE(vynWidgetTakesText(view));
}

} // namespace
