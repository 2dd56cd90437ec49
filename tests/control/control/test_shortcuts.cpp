// The shortcut keys against the simulated switcher through the real library: one table of digit,
// space and Return cases (input offset, stored button mapping, a mapping beyond the inputs, no
// block addressed, the control lock and Control held), each checked on the wire; the lock's
// toggling by Control taps of the window, never by Control seen held without its key events or
// pressed in another window, and its reset when a switcher is bound.
#include "APISwitcher.h"
#include "Keyboard.h"
#include "KeyboardShortcuts.h"
#include "Settings.h"
#include "SimSession.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

using sim::FourCC;
using sim::Get16;
using sim::Get8;

// Black (id 0), external inputs 1..6, colour bars (1000), external inputs 7..12: the bars are
// not external and take no place in the list.
sim::Topology topology()
{
    sim::Topology t = sim::Topology::T0(0);
    t.blockState = true;
    auto add = [&](uint16_t id, uint8_t port) {
        sim::SimInput in;
        in.id = id;
        in.longName = "Input " + std::to_string(id);
        in.shortName = "I" + std::to_string(id);
        in.portType = port;
        in.availability = 0xF;
        t.inputs.push_back(in);
    };
    add(0, sim::kPortBlack);
    for (uint16_t i = 1; i <= 6; ++i)
        add(i, sim::kPortExternal);
    add(1000, sim::kPortColourBars);
    for (uint16_t i = 7; i <= 12; ++i)
        add(i, sim::kPortExternal);
    return t;
}

struct Shortcuts : ::testing::Test {
    void SetUp() override
    {
        testsupport::sharedApp("test_control_shortcuts");
        session = std::make_unique<testsupport::SimSession>(topology());
        ASSERT_TRUE(session->ok()) << session->error();
        KeyboardShortcuts::getInstance()->setSwitcher(session->root());
        APISwitcher w;
        w.setInterface(session->root());
        ASSERT_TRUE(w.getProductId(productId));
        ASSERT_TRUE(w.getMixEffectBlockByIndex(0, &block));
    }
    void TearDown() override
    {
        KeyboardShortcuts* s = KeyboardShortcuts::getInstance();
        s->setSwitcher(nullptr);
        s->setInputOffset(0);
        Keyboard::instance()->deactivated();
        for (int b = 0; b < 20; ++b)
            Settings::getInstance()->setButtonExternalInput(productId, b, b);
        if (block)
            block->Release();
        session.reset();
    }
    // What the key sent to the switcher, up to a barrier command sent after it: "pvw <id>",
    // "pgm <id>", "cut", "auto" or "" (nothing).
    std::string sent()
    {
        sim::SimSwitcher& s = session->sim();
        block->SetPreviewTransition(true);
        if (!s.WaitForAtom(FourCC("CTPr"), std::chrono::milliseconds(3000)))
            return "no barrier";
        std::string out;
        for (const sim::RecordedAtom& a : s.atoms()) {
            if (a.code == FourCC("CPvI"))
                out += "pvw " + std::to_string(Get16(a.bytes, 10));
            else if (a.code == FourCC("CPgI"))
                out += "pgm " + std::to_string(Get16(a.bytes, 10));
            else if (a.code == FourCC("DCut"))
                out += "cut";
            else if (a.code == FourCC("DAut"))
                out += "auto";
            else
                continue;
            if (Get8(a.bytes, 8) != 0)
                out += " on block " + std::to_string(Get8(a.bytes, 8));
        }
        s.ClearRecording();
        return out;
    }
    std::unique_ptr<testsupport::SimSession> session;
    IVynSwitcherMixEffectBlock* block = nullptr;
    unsigned productId = 0;
};

struct KeyCase {
    const char* name;
    VynKey key;
    int meIndex;
    int offset;
    int mappedButton; // -1: none stored
    int mappedTo;
    bool lock;
    bool controlHeld;
    const char* expected;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ShortcutTable : public Shortcuts, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ShortcutTable, KeySendsWhatItShould)
{
    const KeyCase& c = GetParam();
    KeyboardShortcuts* s = KeyboardShortcuts::getInstance();
    ASSERT_EQ(s->externalInputCount(), 12);
    s->setInputOffset(c.offset);
    if (c.mappedButton >= 0)
        Settings::getInstance()->setButtonExternalInput(productId, c.mappedButton, c.mappedTo);
    s->updateControlLock(c.lock);
    if (c.controlHeld) {
        Keyboard::instance()->keyPressed(VynKeyControl);
        s->handleKeyPress(VynKeyControl, c.meIndex);
    }
    session->sim().ClearRecording();
    s->handleKeyPress(c.key, c.meIndex);
    s->handleKeyRelease(c.key, c.meIndex);
    EXPECT_EQ(sent(), c.expected);
    if (c.controlHeld) {
        s->handleKeyRelease(VynKeyControl, c.meIndex);
        EXPECT_EQ(s->controlLock(), c.lock) << "Control used with a digit toggles nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ShortcutTable,
    ::testing::Values(
        KeyCase{"digit1Preview", VynKey1, 0, 0, -1, 0, false, false, "pvw 1"},
        KeyCase{"digit9", VynKey9, 0, 0, -1, 0, false, false, "pvw 9"},
        KeyCase{"digit0IsButton9", VynKey0, 0, 0, -1, 0, false, false, "pvw 10"},
        KeyCase{"digit7SkipsTheBars", VynKey7, 0, 0, -1, 0, false, false, "pvw 7"},
        KeyCase{"controlDigit3Programme", VynKey3, 0, 0, -1, 0, false, true, "pgm 3"},
        KeyCase{"lockDigit3Programme", VynKey3, 0, 0, -1, 0, true, false, "pgm 3"},
        KeyCase{"lockAndControlPreview", VynKey3, 0, 0, -1, 0, true, true, "pvw 3"},
        KeyCase{"offset10", VynKey1, 0, 10, -1, 0, false, false, "pvw 11"},
        KeyCase{"offsetBeyondTheInputs", VynKey3, 0, 10, -1, 0, false, false, ""},
        KeyCase{"storedMapping", VynKey2, 0, 0, 1, 5, false, false, "pvw 6"},
        KeyCase{"storedMappingWithOffset", VynKey1, 0, 10, 10, 0, false, false, "pvw 1"},
        KeyCase{"mappingBeyondTheInputs", VynKey2, 0, 0, 1, 12, false, false, ""},
        KeyCase{"mappingNegative", VynKey2, 0, 0, 1, -1, false, false, ""},
        KeyCase{"noBlockAddressed", VynKey1, -1, 0, -1, 0, false, false, ""},
        KeyCase{"noSuchBlock", VynKey1, 3, 0, -1, 0, false, false, ""},
        KeyCase{"spaceCuts", VynKeySpace, 0, 0, -1, 0, false, false, "cut"},
        KeyCase{"returnRunsAuto", VynKeyReturn, 0, 0, -1, 0, false, false, "auto"},
        KeyCase{"spaceWithoutBlock", VynKeySpace, -1, 0, -1, 0, false, false, ""},
        KeyCase{"returnWithoutBlock", VynKeyReturn, -1, 0, -1, 0, false, false, ""},
        KeyCase{"otherKey", VynKeyM, 0, 0, -1, 0, false, false, ""},
        KeyCase{"shift", VynKeyShift, 0, 0, -1, 0, false, false, ""}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

// The main window's part: the Control key events of a window forwarded with the block.
struct ControlForward : QObject {
    int block = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Control) {
            KeyboardShortcuts* s = KeyboardShortcuts::getInstance();
            if (event->type() == QEvent::KeyPress)
                s->handleKeyPress(VynKeyControl, block);
            else
                s->handleKeyRelease(VynKeyControl, block);
        }
        return false;
    }
};

TEST_F(Shortcuts, AControlTapTogglesTheLockAndBindingResetsIt)
{
    KeyboardShortcuts* s = KeyboardShortcuts::getInstance();
    QSignalSpy lock(s, &KeyboardShortcuts::controlLockChanged);
    QWidget window, other;
    ControlForward forward;
    for (QWidget* w : {&window, &other}) {
        w->installEventFilter(&forward);
        w->show();
    }
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    s->setWindow(&window);
    auto tap = [&](int block, bool withOther, QWidget* in = nullptr) {
        forward.block = block;
        QTest::keyPress(in ? in : &window, Qt::Key_Control);
        if (withOther)
            s->handleKeyPress(VynKeyLeft, block);
        QTest::keyRelease(in ? in : &window, Qt::Key_Control, Qt::ControlModifier);
    };
    tap(-1, false); // no block addressed: nothing pending
    tap(0, true);   // Control used with another key
    // Control known held without a key event of the window (as when re-read on activation).
    s->handleKeyPress(VynKeyControl, 0);
    s->handleKeyRelease(VynKeyControl, 0);
    // The press in the window, the release in another (or the other way round).
    forward.block = 0;
    QTest::keyPress(&window, Qt::Key_Control);
    QTest::keyRelease(&other, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(&other, Qt::Key_Control);
    QTest::keyRelease(&window, Qt::Key_Control, Qt::ControlModifier);
    tap(0, false, &other); // a tap in another window
    EXPECT_EQ(lock.count(), 0);
    tap(0, false);
    tap(0, false);
    ASSERT_EQ(lock.count(), 2);
    EXPECT_TRUE(lock.at(0).at(0).toBool());
    EXPECT_FALSE(lock.at(1).at(0).toBool());
    tap(0, false);
    ASSERT_TRUE(s->controlLock());
    s->setInputOffset(4);
    s->setSwitcher(session->root()); // rebinding leaves the lock off, the offset stays
    ASSERT_EQ(lock.count(), 4);
    EXPECT_FALSE(s->controlLock());
    EXPECT_EQ(s->inputOffset(), 4);
    EXPECT_EQ(s->externalInputCount(), 12);
    s->setSwitcher(nullptr);
    EXPECT_EQ(s->externalInputCount(), 0);
    tap(0, false); // unbound: nothing pending
    EXPECT_EQ(lock.count(), 4);
    EXPECT_EQ(sent(), "");
    s->setWindow(nullptr);
}

} // namespace
