// The control program in this process, connected to the simulated switcher. Under an Xvfb server
// of its own, xdotool presses physical keys: digits put external inputs on preview, with Control
// or the control lock on programme; space cuts; Return runs an auto; the Control of a menu
// shortcut is no tap of the lock; keys typed into a text field reach no shortcut, whatever kind
// of widget holds the focus (the palettes' own fields among them), and a Control held through a
// click or the wheel is no tap; nor is a Control tapped in an open menu, a dialog, another window
// of the program, a combo list, or pressed in another X client and let go in the program, and a
// palette opened again never hands the keyboard back to its field. A menu, a combo list (a choice
// made in it too), a dialog or the Macros window closed (with Escape among other ways) gives the
// keyboard back to the page, and a dialog closed gives the File menu's shortcuts back with it.
// Keys typed into an open menu or into the bar after Alt alone are theirs: none reaches the
// switcher or is left held, so each key on the page afterwards acts once; in a menu Space and Tab
// move no highlight and Return picks only what the arrow keys highlighted (or, in a menu opened
// from the keyboard, the entry it opened on); a key held down acts once, a held shortcut too, and
// so does one held while the keyboard visits another client's window; a modifier let go while a
// dialog is open is let go, and the About box and the Macros window take the keyboard and give it
// back. A key held in another client as a window of the program gets the keyboard, or held across
// a visit to another client (a brief one too), steps no spin box, slider, list or combo box and
// types nothing into a field (the Save dialog's file name too) until it is pressed again; pressed
// and held in a field, it repeats there. Offscreen, the window binds the classic mixer to a MIDI
// surface (fake back-end) while MIDI is enabled; without its surface (its server stopped, the
// surface unplugged) a note in the footer says so while the page's keys and buses act at once,
// under Xvfb too.
#include "AllAnswers.h"
#include "BusSelectionView.h"
#include "CapturePalette.h"
#include "ControlMain.h"
#include "FakeDNSSD.h"
#include "FileDialog.h"
#include "FileDialogChoice.h"
#include "InitialState.h"
#include "Keyboard.h"
#include "KeyboardShortcuts.h"
#include "Settings.h"
#include "MacrosDialog.h"
#include "MainHeaderFooter.h"
#include "PopupDialog.h"
#include "ProfileDialogItems.h"
#include "ProfileMenu.h"
#include "SidebarContainer.h"
#include "SidebarControls.h"
#include "SidebarLabels.h"
#include "SidebarModel.h"
#include "SidebarTimecodeWidgets.h"
#include "SidebarValueControls.h"
#include "SidebarView.h"
#include "SidebarWidgetCapture.h"
#include "SidebarCaptureDisplays.h"
#include "SidebarWidgetStreamRTMP.h"
#include "MediaLibController.h"
#include "CaptureDiskSpaceMonitor.h"
#include "Tabs.h"
#include "StreamingSettings.h"
#include "StretchPixmapButton.h"
#include "SwitcherControlButton.h"
#include "SimSwitcher.h"
#include "SwitcherControlRateEdit.h"
#include "SwitcherControlView.h"
#include "SwitcherDialog.h"
#include "SwitcherWindow.h"
#include "VynMidiFake.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "OwnProcess.h"
#include "ProgramHome.h"
#include "Waits.h"
#include "OutsideTool.h"
#include "XvfbServer.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <type_traits>
#include "TestFolder.h"

namespace {

bool waitUntil(const std::function<bool()>& done, int ms = 15000) { return testsupport::waitUntil(done, ms); }

sim::Topology switcher()
{
    sim::Topology t = sim::Topology::T0(0);
    t.blockState = true;
    auto add = [&](uint16_t id, const std::string& name, uint8_t port) {
        sim::SimInput in;
        in.id = id;
        in.longName = name + " long";
        in.shortName = name;
        in.portType = port;
        t.inputs.push_back(in);
    };
    add(0, "BLK", 1);
    for (int i = 1; i <= 6; ++i)
        add(uint16_t(i), "CAM" + std::to_string(i), sim::kPortExternal);
    return t;
}

// The block 0 selections of one kind the switcher received, in order.
std::vector<int> selections(sim::SimSwitcher& s, const char (&code)[5])
{
    std::vector<int> out;
    for (const sim::RecordedAtom& a : s.atoms(VynFourCC(code)))
        if (a.bytes.size() >= 12 && a.bytes[8] == 0)
            out.push_back((a.bytes[10] << 8) | a.bytes[11]);
    return out;
}

// Whether an xdotool run of this process failed: no key it was to press came, so what waits on one
// ends at once (the run's failure says why), and a hung xdotool is named before CTest's time-out.
bool xdotoolFailed = false;

// xdotool on the test's X server, with an argument list; a failure says how its run ended.
::testing::AssertionResult xdotool(const QStringList& args)
{
    ::testing::AssertionResult ran = outsidetool::ran(outsidetool::run("xdotool", args, outsidetool::within(10000)));
    xdotoolFailed = xdotoolFailed || !ran;
    return ran;
}

// waitUntil for what xdotool's keys bring about; false at once after a failed xdotool run.
template <typename Cond>
bool keysBring(Cond cond)
{
    return !xdotoolFailed && waitUntil(cond);
}

// The switching page once the window is connected and has the keyboard; null (and a failure)
// when it does not come.
SwitcherControlView* connectedPage(SwitcherWindow& window)
{
    auto* page = window.findChild<SwitcherControlView*>();
    if (!page || !waitUntil([&] { return window.isConnected() && !page->blocks().isEmpty(); })) {
        ADD_FAILURE() << "not connected";
        return nullptr;
    }
    window.activateWindow();
    EXPECT_TRUE(xdotool({"windowfocus", "--sync", QString::number(window.winId())}));
    // Without the keyboard no key of the row can act: the row ends here, saying so.
    if (!keysBring([&] { return QApplication::activeWindow() == &window; })) {
        ADD_FAILURE() << "the window did not get the keyboard";
        return nullptr;
    }
    return page;
}

// Keys pressed by xdotool on the program's window.
void driveKeys(SwitcherWindow& window, sim::SimSwitcher& sim)
{
    if (!connectedPage(window))
        return;
    const QString id = QString::number(window.winId());
    auto key = [&](const QString& k) { EXPECT_TRUE(xdotool({"key", "--clearmodifiers", k})) << k.toStdString(); };
    auto sent = [&](const char(&code)[5], std::vector<int> want) {
        if (keysBring([&] { return selections(sim, code) == want; }))
            return true;
        std::string got;
        for (int v : selections(sim, code))
            got += std::to_string(v) + " ";
        ADD_FAILURE() << code << " got " << got;
        return false;
    };

    key("2");
    EXPECT_TRUE(sent("CPvI", {2}));
    key("ctrl+3");
    EXPECT_TRUE(sent("CPgI", {3}));
    EXPECT_FALSE(KeyboardShortcuts::getInstance()->controlLock());
    key("KP_5"); // the keypad's digit
    EXPECT_TRUE(sent("CPvI", {2, 5}));
    key("4");
    EXPECT_TRUE(sent("CPvI", {2, 5, 4}));

    // A tap of Control alone: the lock swaps the buses.
    key("Control_L");
    EXPECT_TRUE(keysBring([] { return KeyboardShortcuts::getInstance()->controlLock(); }));
    key("1");
    EXPECT_TRUE(sent("CPgI", {3, 1}));
    key("Control_L");
    EXPECT_TRUE(keysBring([] { return !KeyboardShortcuts::getInstance()->controlLock(); }));

    // Control as part of a menu shortcut is no tap: Ctrl+R (Restore) and Ctrl+S (Save) open
    // their file dialogs, Esc closes them, and the lock stays off.
    QSignalSpy lockChanges(KeyboardShortcuts::getInstance(), &KeyboardShortcuts::controlLockChanged);
    for (const char* shortcut : {"ctrl+r", "ctrl+s"}) {
        bool dismissed = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            poll.stop();
            EXPECT_TRUE(xdotool({"windowfocus", "--sync", QString::number(modal->winId())}));
            EXPECT_TRUE(xdotool({"key", "Escape"}));
            dismissed = true;
        });
        poll.start();
        key(shortcut);
        EXPECT_TRUE(keysBring([&] { return dismissed && !QApplication::activeModalWidget(); })) << shortcut;
        EXPECT_TRUE(xdotool({"windowfocus", "--sync", id}));
        EXPECT_TRUE(keysBring([&] { return QApplication::activeWindow() == &window; }));
    }
    EXPECT_EQ(lockChanges.count(), 0);
    EXPECT_FALSE(KeyboardShortcuts::getInstance()->controlLock());
    key("6"); // preview, not programme
    EXPECT_TRUE(sent("CPvI", {2, 5, 4, 6}));

    key("space");
    EXPECT_TRUE(keysBring([&] { return !sim.atoms(VynFourCC("DCut")).empty(); }));
    key("Return");
    EXPECT_TRUE(keysBring([&] { return !sim.atoms(VynFourCC("DAut")).empty(); }));

    // Typed into a text field of the window, digits and Control are text.
    auto* field = new QLineEdit(window.centralWidget());
    field->move(10, 10);
    field->show();
    field->setFocus();
    EXPECT_TRUE(keysBring([&] { return field->hasFocus(); }));
    key("6");
    key("ctrl+5");
    key("Control_L");
    key("space");
    EXPECT_TRUE(keysBring([&] { return field->text() == "6 "; })) << field->text().toStdString();
    EXPECT_FALSE(KeyboardShortcuts::getInstance()->controlLock());
    delete field;
    EXPECT_TRUE(keysBring([&] { return !QApplication::focusWidget() || !qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
    key("3"); // a barrier: a shortcut again
    EXPECT_TRUE(sent("CPvI", {2, 5, 4, 6, 3}));
    EXPECT_EQ(selections(sim, "CPgI"), (std::vector<int>{3, 1}));
    EXPECT_EQ(sim.atoms(VynFourCC("DCut")).size(), 1u);
}

// The screen point at the middle of a widget, inside a palette's scene too.
QPoint globalCentre(QWidget* w)
{
    QWidget* top = w->window();
    const QPoint inTop = w->mapTo(top, w->rect().center());
    QGraphicsProxyWidget* proxy = top->graphicsProxyWidget();
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty())
        return top->mapToGlobal(inTop);
    QGraphicsView* view = proxy->scene()->views().first();
    return view->viewport()->mapToGlobal(view->mapFromScene(proxy->mapToScene(QPointF(inTop))));
}

::testing::AssertionResult clickAt(const QPoint& p, const QString& button = "1")
{
    return xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", button});
}

// A widget that takes every key for itself.
class KeyEater : public QWidget {
public:
    explicit KeyEater(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    int eaten = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++eaten;
        event->accept();
    }
};

// A spot of the switching page where a click only takes the focus to the window.
QPoint emptySpot(SwitcherControlView* page)
{
    for (int y = 10; y < page->height(); y += 7)
        for (int x = 10; x < page->width(); x += 7) {
            const QPoint p = page->mapToGlobal(QPoint(x, y));
            QWidget* w = QApplication::widgetAt(p);
            if (w && page->isAncestorOf(w) && w->focusPolicy() == Qt::NoFocus && !qobject_cast<QAbstractButton*>(w) &&
                !qobject_cast<QGraphicsView*>(w) && !qobject_cast<QGraphicsView*>(w->parentWidget()) &&
                w->metaObject()->className() == QByteArray("QWidget"))
                return p;
        }
    return page->mapToGlobal(QPoint(4, 4));
}

// What a driver of the switching page and its palette column starts from, once connected.
struct OnThePage {
    explicit OnThePage(SwitcherWindow& window)
        : page(connectedPage(window)), column(window.findChild<SidebarContainer*>()), id(QString::number(window.winId()))
    {
    }
    bool ok() const { return page && column; }
    SwitcherControlView* page;
    SidebarContainer* column;
    const QString id;
    KeyboardShortcuts* shortcuts = KeyboardShortcuts::getInstance();
    QSignalSpy lockChanges{shortcuts, &KeyboardShortcuts::controlLockChanged};
};

// Whether no header or palette of a column's tab is fading in or out.
bool nothingFades(SidebarContainer* column, int tab)
{
    for (SidebarModelItem* item : column->models().value(tab)->items())
        if (column->view(tab)->isFading(item->header()) || column->view(tab)->isFading(item->palette()))
            return false;
    return true;
}

// A palette of a column's tab, by its title.
SidebarModelItem* paletteOf(SidebarContainer* column, int tab, const QString& title)
{
    for (SidebarModelItem* item : column->models().value(tab)->items())
        if (item->name() == title)
            return item;
    return nullptr;
}

// Clicks a palette's title to open or close it.
bool togglePalette(SidebarContainer* column, int tab, const QString& title, bool open)
{
    SidebarModelItem* item = paletteOf(column, tab, title);
    if (!item)
        return false;
    column->tabButton(tab)->click();
    QGraphicsView* view = column->view(tab);
    const QRectF header = item->header()->sceneBoundingRect();
    const QPoint at = view->viewport()->mapToGlobal(view->mapFromScene(header.left() + 20, header.center().y()));
    auto still = [&] { return nothingFades(column, tab); };
    return waitUntil(still) && clickAt(at) &&
           waitUntil([&] { return item->contents() && item->contents()->isVisible() == open && still(); });
}

// The Record Stream palette's contents, opened when closed.
QWidget* recordStreamPalette(SidebarContainer* column)
{
    SidebarModelItem* item = paletteOf(column, 2, "Record Stream");
    if (!item || ((!item->contents() || !item->contents()->isVisible()) && !togglePalette(column, 2, "Record Stream", true)))
        return nullptr;
    return item->contents();
}

// Control with letters, with the editing keys and with a digit, typed into each kind of widget
// that can hold the focus: the lock never toggles and nothing reaches the switcher; then a click
// on an empty spot of the switching page and a digit there put that input on preview. A Control
// held through a click or the wheel is no tap either; a Control tapped alone still is.
void driveWidgetKinds(SwitcherWindow& window, sim::SimSwitcher& sim)
{
    OnThePage on(window);
    if (!on.ok())
        return;
    SwitcherControlView* page = on.page;
    SidebarContainer* column = on.column;
    const QString& id = on.id;
    KeyboardShortcuts* shortcuts = on.shortcuts;
    QSignalSpy& lockChanges = on.lockChanges;

    auto still = [&](int tab) { return nothingFades(column, tab); };
    // A palette of the column, open and done fading in, by its title.
    auto openPalette = [&](int tab, const QString& title) -> QWidget* {
        column->tabButton(tab)->click();
        for (SidebarModelItem* item : column->models().value(tab)->items())
            if (item->name() == title) {
                if (!item->contents() || !item->contents()->isVisible())
                    item->onHeaderPressed();
                return waitUntil([&] { return item->contents() && item->contents()->isVisible() && still(tab); })
                           ? item->contents()
                           : nullptr;
            }
        return nullptr;
    };
    auto closePalette = [&](int tab, const QString& title) {
        for (SidebarModelItem* item : column->models().value(tab)->items())
            if (item->name() == title && item->contents() && item->contents()->isVisible())
                item->onHeaderPressed();
        return waitUntil([&] { return still(tab); });
    };

    auto* field = new QLineEdit(window.centralWidget());
    field->setGeometry(10, 10, 100, 22);
    auto* list = new QListWidget(window.centralWidget());
    list->setGeometry(120, 10, 120, 60);
    for (const char* name : {"one", "two", "three"}) {
        auto* item = new QListWidgetItem(name, list);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* eater = new KeyEater(window.centralWidget());
    eater->setGeometry(250, 10, 40, 22);
    for (QWidget* w : std::initializer_list<QWidget*>{field, list, eater})
        w->show();
    QDialog dialog(&window);
    auto* dialogField = new QLineEdit(&dialog);
    dialog.resize(200, 60);

    // The first of a palette's widgets of one kind that shows and takes input.
    auto shown = [&](QWidget* parent, auto* kind) -> QWidget* {
        using Kind = std::remove_pointer_t<decltype(kind)>;
        if (parent)
            for (Kind* w : parent->findChildren<Kind*>())
                if (w->isVisible() && w->isEnabled())
                    return w;
        return nullptr;
    };
    // Clicks into the widget the row types into: the widget holding the focus, or null.
    auto focusByClick = [&](QWidget* target) -> QWidget* {
        if (!target || !waitUntil([&] { return target->isVisible() && target->isEnabled(); }))
            return nullptr;
        return clickAt(globalCentre(target)) && waitUntil([&] { return target->hasFocus(); }) ? target : nullptr;
    };
    struct Row {
        const char* kind;
        bool text;                       // a Control tapped alone there is the field's too
        std::function<QWidget*()> focus; // gives the row's widget the focus and returns it
        std::function<bool()> leave;     // takes the focus away again, before the click on the page
    };
    auto none = [] { return true; };
    const std::vector<Row> rows = {
        {"a line edit of the window", true, [&] { return focusByClick(field); }, none},
        {"the Record Stream palette's Filename field", true,
         [&] { return focusByClick(shown(openPalette(2, "Record Stream"), (SidebarWidgetLineEdit*)nullptr)); },
         [&] { return closePalette(2, "Record Stream"); }},
        {"a palette's spin box", true,
         [&] { return focusByClick(shown(openPalette(0, "Color Generators"), (SidebarWidgetSpinBox*)nullptr)); },
         [&] { return closePalette(0, "Color Generators"); }},
        {"the time code palette's own entry", true,
         [&] {
             return focusByClick(shown(openPalette(2, "Timecode Generator"), (SidebarWidgetTimecodeEdit*)nullptr));
         },
         [&] { return closePalette(2, "Timecode Generator"); }},
        {"the M/E block's rate field", true,
         [&] { return focusByClick(shown(page, (SwitcherControlRateEditLineEdit*)nullptr)); }, none},
        {"an editable list's editor", true,
         [&]() -> QWidget* {
             list->setFocus();
             list->editItem(list->item(1));
             return waitUntil([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; })
                        ? QApplication::focusWidget()
                        : nullptr;
         },
         none},
        {"a dialog's field", true,
         [&]() -> QWidget* {
             dialog.show();
             if (!waitUntil([&] { return dialog.isVisible(); }) ||
                 !xdotool({"windowfocus", "--sync", QString::number(dialog.winId())}) ||
                 !waitUntil([&] { return QApplication::activeWindow() == &dialog; }))
                 return nullptr;
             return focusByClick(dialogField);
         },
         [&] {
             return xdotool({"key", "Escape"}) && waitUntil([&] { return !dialog.isVisible(); }) &&
                    xdotool({"windowfocus", "--sync", id}) &&
                    waitUntil([&] { return QApplication::activeWindow() == &window; });
         }},
        {"an open menu", false,
         [&]() -> QWidget* {
             window.fileMenu()->popup(window.mapToGlobal(QPoint(40, 40)));
             return waitUntil([&] { return QApplication::activePopupWidget() == window.fileMenu(); })
                        ? window.fileMenu()
                        : nullptr;
         },
         [&] { return xdotool({"key", "Escape"}) && waitUntil([&] { return !QApplication::activePopupWidget(); }); }},
        {"a widget that takes every key", false, [&] { return focusByClick(eater); }, none},
    };

    const QPoint spot = emptySpot(page);
    std::vector<int> previews, programmes = selections(sim, "CPgI");
    int digit = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        QWidget* held = row.focus();
        if (!held) {
            ADD_FAILURE() << "no focus in " << row.kind;
            continue;
        }
        QStringList keys = {"ctrl+e", "ctrl+c", "ctrl+v", "ctrl+x", "ctrl+a", "ctrl+z", "ctrl+4"};
        if (row.text)
            keys << "Control_L";
        for (const QString& k : keys)
            EXPECT_TRUE(xdotool({"key", k})) << k.toStdString();
        EXPECT_TRUE(row.leave());
        EXPECT_TRUE(clickAt(spot));
        EXPECT_TRUE(waitUntil([&] { return !held->hasFocus(); }));
        EXPECT_TRUE(xdotool({"key", QString::number(digit)}));
        previews.push_back(digit);
        EXPECT_TRUE(waitUntil([&] { return selections(sim, "CPvI") == previews; }))
            << "digit " << digit << " went to preview " << selections(sim, "CPvI").size() << " times of "
            << previews.size();
        EXPECT_EQ(selections(sim, "CPgI"), programmes);
        EXPECT_EQ(lockChanges.count(), 0);
        EXPECT_FALSE(shortcuts->controlLock());
        digit = digit % 6 + 1;
    }
    EXPECT_GT(eater->eaten, 0);

    // Control held through a click (a second row selected) or the wheel, over the list.
    list->setFocus();
    const QPoint row3 = list->viewport()->mapToGlobal(list->visualItemRect(list->item(2)).center());
    for (const QString& button : {QString("1"), QString("4"), QString("5")}) {
        EXPECT_TRUE(xdotool({"mousemove", QString::number(row3.x()), QString::number(row3.y()), "keydown",
                             "Control_L", "click", button, "keyup", "Control_L"}));
    }
    EXPECT_TRUE(clickAt(spot));
    EXPECT_TRUE(xdotool({"key", "5"}));
    previews.push_back(5);
    EXPECT_TRUE(waitUntil([&] { return selections(sim, "CPvI") == previews; }));
    EXPECT_EQ(lockChanges.count(), 0);

    // A Control tapped alone on the page still toggles the lock, on and off.
    EXPECT_TRUE(xdotool({"key", "Control_L"}));
    EXPECT_TRUE(waitUntil([&] { return shortcuts->controlLock(); }));
    EXPECT_TRUE(xdotool({"key", "Control_L"}));
    EXPECT_TRUE(waitUntil([&] { return !shortcuts->controlLock(); }));
    EXPECT_EQ(selections(sim, "CPgI"), programmes);
}

// A window of another X client (a connection of its own), for the keyboard focus to go to.
class OtherClientWindow {
public:
    OtherClientWindow()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_id = xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_id, screen->root, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(m_connection, m_id);
        // A round trip: the window is on screen before anybody gives it the focus.
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~OtherClientWindow() { xcb_disconnect(m_connection); }
    QString id() const { return QString::number(m_id); }
    bool ok() const { return m_id != 0; }
    // The presses of a key (by key code) the window has had so far.
    int presses(uint8_t keyCode)
    {
        poll();
        return m_presses[keyCode];
    }
    // The times the window got the keyboard so far.
    int focusIns()
    {
        poll();
        return m_focusIns;
    }

private:
    void poll()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_connection)) {
            if ((e->response_type & 0x7f) == XCB_KEY_PRESS)
                ++m_presses[reinterpret_cast<xcb_key_press_event_t*>(e)->detail];
            else if ((e->response_type & 0x7f) == XCB_FOCUS_IN)
                ++m_focusIns;
            free(e);
        }
    }
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_id = 0;
    std::map<uint8_t, int> m_presses;
    int m_focusIns = 0;
};

// Counts the releases of Control that reach the program, in any window.
class ControlReleases : public QObject {
public:
    ControlReleases() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Once per key event: at the native window it reaches first.
        if (event->type() == QEvent::KeyRelease && watched->isWindowType() &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Control)
            ++count;
        return false;
    }
};

// A popup, or a window of the program other than the main window: the modal dialog, the active
// one, or a dialog on screen (not the splash, which may still show at first).
QWidget* otherWindow(QWidget& window)
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    QWidget* active = QApplication::activeWindow();
    if (active && active != &window)
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w) && w->isVisible() && w->windowType() != Qt::SplashScreen)
            return w;
    return nullptr;
}

// Gives a window of the program the keyboard, as a window manager would (a popup has it).
bool focusOn(QWidget* w)
{
    return QApplication::activePopupWidget() || xdotool({"windowfocus", "--sync", QString::number(w->winId())});
}

// Opens a popup or another window of the program and, once it shows, runs `inside` on it from
// its own event loop (a modal dialog's among them): true once both are done and it has gone.
bool whileShown(QWidget& window, const std::function<bool()>& open, const std::function<bool(QWidget*)>& inside)
{
    bool done = false, ok = false;
    QPointer<QWidget> target;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = otherWindow(window);
        if (!w || !w->isVisible() || done)
            return;
        poll.stop();
        target = w;
        ok = inside(w);
        done = true;
    });
    poll.start();
    return open() && waitUntil([&] { return done && (!target || !target->isVisible()); }) && ok;
}

// Gestures that never touch the switching page itself, each with a Control tap: in an open menu,
// in each kind of dialog and window of the program, in a combo list, Control pressed in another X
// client and let go in the program, and a palette expanded again after its field had the
// keyboard. After each, a digit on the switching page goes to preview, the lock never toggles and
// nothing goes to programme. A Control tapped alone on the page still toggles the lock, on and off.
void driveGesturesAway(SwitcherWindow& window, sim::SimSwitcher& sim)
{
    OnThePage on(window);
    if (!on.ok())
        return;
    ControlReleases releases;
    auto key = [](const QString& k) { return xdotool({"key", k}); };
    // A Control tap, done once the program has heard its release.
    auto tapControl = [&] {
        const int before = releases.count;
        return key("Control_L") && waitUntil([&] { return releases.count > before; });
    };
    auto backToWindow = [&] {
        return xdotool({"windowfocus", "--sync", on.id}) &&
               waitUntil([&] { return QApplication::activeWindow() == &window; });
    };
    // Opens a window, taps Control in it once it has the keyboard and closes it with Escape.
    auto tapIn = [&](const std::function<bool()>& open, const std::function<bool(QWidget*)>& before = {}) {
        return whileShown(window, open,
                          [&](QWidget* w) {
                              return focusOn(w) && (!before || before(w)) && tapControl() && key("Escape");
                          }) &&
               backToWindow();
    };
    auto trigger = [](QAction* action) {
        if (!action)
            return false;
        QTimer::singleShot(0, action, &QAction::trigger);
        return true;
    };
    auto action = [&](QAction::MenuRole role) -> QAction* {
        for (QAction* a : window.findChildren<QAction*>())
            if (a->menuRole() == role)
                return a;
        return nullptr;
    };
    auto toggle = [&](int tab, const QString& title, bool open) { return togglePalette(on.column, tab, title, open); };
    auto recordStream = [&] { return recordStreamPalette(on.column); };
    const QPoint spot = emptySpot(on.page);
    QPointer<QLineEdit> filename;

    struct Row {
        const char* gesture;
        std::function<bool()> run;
    };
    const std::vector<Row> rows = {
        {"the File menu opened with Alt+F and closed with Escape", [&] { return tapIn([&] { return key("alt+f"); }); }},
        {"the menu bar holding the keyboard after Alt pressed alone",
         [&] {
             return key("Alt_L") && waitUntil([&] { return window.menuBar()->hasFocus(); }) && tapControl() &&
                    key("Escape");
         }},
        {"a menu opened by a click on its title",
         [&] {
             QMenuBar* bar = window.menuBar();
             const QRect title = bar->actionGeometry(window.fileMenu()->menuAction());
             return tapIn([&] { return clickAt(bar->mapToGlobal(title.center())); });
         }},
        {"the Preferences dialog", [&] { return tapIn([&] { return trigger(action(QAction::PreferencesRole)); }); }},
        {"the settings dialog from the footer's button",
         [&] {
             return tapIn([&] {
                 QPushButton* button = window.footer()->settingsButton();
                 return button && clickAt(button->mapToGlobal(button->rect().center()));
             });
         }},
        {"the About box", [&] { return tapIn([&] { return trigger(action(QAction::AboutRole)); }); }},
        {"the Macros window", [&] { return tapIn([&] { return key("ctrl+shift+m"); }); }},
        {"the Save As dialog's file list",
         [&] {
             return tapIn([&] { return key("ctrl+shift+s"); },
                          [&](QWidget* dialog) {
                              for (QAbstractItemView* list : dialog->findChildren<QAbstractItemView*>())
                                  if (list->isVisible() && list->viewport()->width() > 50)
                                      return clickAt(list->viewport()->mapToGlobal(
                                                 QPoint(20, list->viewport()->height() - 5))) &&
                                             waitUntil([&] { return list->hasFocus(); });
                              return false;
                          });
         }},
        {"a combo list of a palette",
         [&] {
             QWidget* contents = recordStream();
             QComboBox* combo = nullptr;
             for (QComboBox* c : contents ? contents->findChildren<QComboBox*>() : QList<QComboBox*>())
                 if (c->isVisible() && c->isEnabled())
                     combo = c;
             return combo && tapIn([&] { return clickAt(globalCentre(combo)); });
         }},
        {"Control pressed in another X client's window and let go in the program's",
         [&] {
             OtherClientWindow elsewhere;
             if (!elsewhere.ok() || !xdotool({"windowfocus", "--sync", elsewhere.id()}) ||
                 !waitUntil([&] { return QApplication::activeWindow() == nullptr; }))
                 return false;
             const int before = releases.count;
             return xdotool({"keydown", "Control_L"}) && backToWindow() && xdotool({"keyup", "Control_L"}) &&
                    waitUntil([&] { return releases.count > before; });
         }},
        {"the Record Stream palette expanded again after its Filename field had the keyboard",
         [&] {
             QWidget* contents = recordStream();
             for (SidebarWidgetLineEdit* field :
                  contents ? contents->findChildren<SidebarWidgetLineEdit*>() : QList<SidebarWidgetLineEdit*>())
                 if (field->isVisible())
                     filename = field;
             return filename && clickAt(globalCentre(filename)) && waitUntil([&] { return filename->hasFocus(); }) &&
                    toggle(2, "Record Stream", false) && clickAt(spot) && toggle(2, "Record Stream", true);
         }},
    };

    // Each row on its own: the lock off before it, what went to the buses since.
    int digit = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.gesture);
        on.shortcuts->updateControlLock(false);
        const int changes = on.lockChanges.count();
        std::vector<int> previews = selections(sim, "CPvI");
        const std::vector<int> programmes = selections(sim, "CPgI");
        EXPECT_TRUE(row.run());
        const QString name = filename ? filename->text() : QString();
        EXPECT_TRUE(backToWindow());
        EXPECT_TRUE(key(QString::number(digit)));
        previews.push_back(digit);
        EXPECT_TRUE(waitUntil([&] { return selections(sim, "CPvI") == previews; }))
            << "digit " << digit << " went to preview " << selections(sim, "CPvI").size() << " times of "
            << previews.size();
        EXPECT_EQ(selections(sim, "CPgI"), programmes);
        EXPECT_EQ(on.lockChanges.count(), changes);
        EXPECT_FALSE(on.shortcuts->controlLock());
        if (filename) {
            EXPECT_EQ(filename->text().toStdString(), name.toStdString()) << "the digit went into the Filename field";
        }
        digit = digit % 6 + 1;
    }

    // A Control tapped alone on the on.page still toggles the lock, on and off.
    on.shortcuts->updateControlLock(false);
    EXPECT_TRUE(clickAt(spot));
    EXPECT_TRUE(tapControl());
    EXPECT_TRUE(waitUntil([&] { return on.shortcuts->controlLock(); }));
    EXPECT_TRUE(tapControl());
    EXPECT_TRUE(waitUntil([&] { return !on.shortcuts->controlLock(); }));
}

// Gestures that leave the keyboard somewhere the operator cannot see it unless the program gives
// it back: each menu of the bar opened by a click on its title and closed with Escape, by a second
// click on the title or by a click outside it; Alt with a menu's letter and Escape; Alt pressed
// alone (its title then shows highlighted), then a click on the page or Escape; a submenu, a
// palette's combo list, the Preferences and the settings dialogs and the Macros window closed
// with Escape; a Save As completed; a palette closed while its field had the keyboard; the window
// activated again after another X client's. After each, with nothing else done, Return runs an
// auto, Space cuts and a digit goes to preview, Ctrl+R opens the Restore dialog and Space still
// cuts, and the recorder and the streamer are never started.
void driveKeyboardBack(SwitcherWindow& window, sim::SimSwitcher& sim)
{
    OnThePage on(window);
    if (!on.ok())
        return;
    QMenuBar* bar = window.menuBar();
    auto key = [](const QString& k) { return xdotool({"key", k}); };
    auto count = [&](const char(&code)[5]) { return sim.atoms(VynFourCC(code)).size(); };
    auto popupIs = [](QWidget* w) { return waitUntil([&] { return QApplication::activePopupWidget() == w; }); };
    auto titleAt = [&](QMenu* menu) { return bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).center()); };
    const QPoint spot = emptySpot(on.page);

    // The bar's menus by title, each shown.
    QList<QMenu*> menus;
    for (QAction* a : bar->actions())
        if (a->menu() && a->isVisible())
            menus << a->menu();
    auto menuNamed = [&](const QString& title) -> QMenu* {
        for (QMenu* m : menus)
            if (m->title().remove('&') == title)
                return m;
        return nullptr;
    };
    for (const char* title : {"Record", "Stream"})
        EXPECT_NE(menuNamed(title), nullptr) << "no " << title << " menu";

    // The first title's pixels, as drawn now.
    auto firstTitle = [&] { return bar->grab(bar->actionGeometry(menus.value(0)->menuAction())).toImage(); };
    const QImage plainTitle = firstTitle();

    struct Row {
        QString gesture;
        std::function<bool()> run;
    };
    std::vector<Row> rows;
    for (QMenu* menu : menus) {
        const QString title = menu->title().remove('&');
        rows.push_back({title + " clicked and closed with Escape", [=] {
                            return clickAt(titleAt(menu)) && popupIs(menu) && key("Escape") && popupIs(nullptr);
                        }});
        rows.push_back({title + " clicked twice", [=] {
                            return clickAt(titleAt(menu)) && popupIs(menu) && clickAt(titleAt(menu)) &&
                                   popupIs(nullptr);
                        }});
        rows.push_back({title + " clicked and closed by a click outside it", [=] {
                            return clickAt(titleAt(menu)) && popupIs(menu) && clickAt(spot) && popupIs(nullptr);
                        }});
    }
    for (const char* title : {"File", "Stream", "Record"}) {
        QMenu* menu = menuNamed(title);
        const QString letter = menu ? QString(menu->title()[menu->title().indexOf('&') + 1]).toLower() : QString();
        rows.push_back({QString("Alt+%1 and Escape").arg(letter), [=] {
                            return menu && key("alt+" + letter) && popupIs(menu) && key("Escape") && popupIs(nullptr);
                        }});
    }
    auto altAlone = [&] {
        // The menu bar holds the keyboard and shows it.
        return key("Alt_L") && waitUntil([&] { return bar->hasFocus() && firstTitle() != plainTitle; });
    };
    rows.push_back({"Alt alone, then a click on the page", [&] { return altAlone() && clickAt(spot); }});
    rows.push_back({"Alt alone, then Escape", [&] { return altAlone() && key("Escape"); }});
    if (QMenu* outputs = window.outputsGrouped() ? window.outputsMenu() : nullptr)
        rows.push_back({"a submenu of Outputs, then Outputs, closed with Escape", [=] {
                            return clickAt(titleAt(outputs)) && popupIs(outputs) && key("Down") && key("Right") &&
                                   waitUntil([&] {
                                       return QApplication::activePopupWidget() &&
                                              QApplication::activePopupWidget() != outputs;
                                   }) &&
                                   key("Escape") && popupIs(outputs) && key("Escape") && popupIs(nullptr);
                        }});
    rows.push_back({"a palette's combo list closed with Escape", [&] {
                        QWidget* contents = recordStreamPalette(on.column);
                        QComboBox* combo = nullptr;
                        for (QComboBox* c : contents ? contents->findChildren<QComboBox*>() : QList<QComboBox*>())
                            if (c->isVisible() && c->isEnabled())
                                combo = c;
                        return combo && clickAt(globalCentre(combo)) &&
                               waitUntil([] { return QApplication::activePopupWidget() != nullptr; }) &&
                               key("Escape") && popupIs(nullptr);
                    }});
    auto action = [&](QAction::MenuRole role) -> QAction* {
        for (QAction* a : window.findChildren<QAction*>())
            if (a->menuRole() == role)
                return a;
        return nullptr;
    };
    rows.push_back({"the Preferences dialog closed with Escape", [&] {
                        QAction* preferences = action(QAction::PreferencesRole);
                        return preferences && whileShown(
                                                  window,
                                                  [&] {
                                                      QTimer::singleShot(0, preferences, &QAction::trigger);
                                                      return true;
                                                  },
                                                  [&](QWidget* w) { return focusOn(w) && key("Escape"); });
                    }});
    rows.push_back({"the settings dialog closed with Escape", [&] {
                        auto* footer = window.findChild<MainFooter*>();
                        QPushButton* settings = footer ? footer->settingsButton() : nullptr;
                        return settings && whileShown(
                                               window, [&] { return clickAt(globalCentre(settings)); },
                                               [&](QWidget* w) { return focusOn(w) && key("Escape"); });
                    }});
    rows.push_back({"a Save As completed", [&] {
                        // The name typed into the file dialog, then the Save dialog's button clicked.
                        const QDir folder(QDir::tempPath());
                        Settings::getInstance()->setProfilePath(folder.path());
                        auto saved = [&] { return !folder.entryList({"show4*.xml"}).isEmpty(); };
                        auto named = [&](QWidget* w) { return focusOn(w) && xdotool({"type", "show4"}) && key("Return"); };
                        auto confirmed = [&](QWidget* w) {
                            if (!focusOn(w) || !waitUntil([&] { return w->isActiveWindow(); }))
                                return false;
                            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                                if (b->isVisible() && b->text() == "Save")
                                    return bool(clickAt(globalCentre(b)));
                            return false;
                        };
                        return !saved() && whileShown(window, [&] { return key("ctrl+shift+s"); }, named) &&
                               whileShown(window, [] { return true; }, confirmed) && waitUntil(saved);
                    }});
    rows.push_back({"the Macros window closed with Escape", [&] {
                        return whileShown(
                            window, [&] { return key("ctrl+shift+m"); },
                            [&](QWidget* w) { return focusOn(w) && key("Escape"); });
                    }});
    rows.push_back({"the Record Stream palette closed while its Filename field had the keyboard", [&] {
                        QWidget* contents = recordStreamPalette(on.column);
                        QLineEdit* field = nullptr;
                        for (SidebarWidgetLineEdit* f : contents ? contents->findChildren<SidebarWidgetLineEdit*>()
                                                                 : QList<SidebarWidgetLineEdit*>())
                            if (f->isVisible())
                                field = f;
                        return field && clickAt(globalCentre(field)) && waitUntil([&] { return field->hasFocus(); }) &&
                               togglePalette(on.column, 2, "Record Stream", false);
                    }});
    rows.push_back({"the window activated again after another X client's", [&] {
                        OtherClientWindow elsewhere;
                        return elsewhere.ok() && xdotool({"windowfocus", "--sync", elsewhere.id()}) &&
                               waitUntil([] { return QApplication::activeWindow() == nullptr; }) &&
                               xdotool({"windowfocus", "--sync", on.id}) &&
                               waitUntil([&] { return QApplication::activeWindow() == &window; });
                    }});

    // Last: the Live Stream palette stays open (closed, it would take the keyboard from the list).
    rows.push_back({"another platform chosen in the Live Stream palette's list", [&] {
                        SidebarModelItem* item = paletteOf(on.column, 2, "Live Stream");
                        if (!item || ((!item->contents() || !item->contents()->isVisible()) &&
                                      !togglePalette(on.column, 2, "Live Stream", true)))
                            return false;
                        auto* live = qobject_cast<SidebarWidgetStreamRTMP*>(item->contents());
                        QComboBox* box = live ? live->platformBox() : nullptr;
                        auto choose = [&](const QString& name) {
                            int other = -1;
                            for (int i = 0; box && i < box->count(); ++i)
                                if (box->itemText(i).trimmed() == name && i != box->currentIndex())
                                    other = i;
                            if (other < 0 || !clickAt(globalCentre(box)) ||
                                !waitUntil([] { return QApplication::activePopupWidget() != nullptr; })) {
                                ADD_FAILURE() << "no list to choose " << name.toStdString() << " in";
                                return false;
                            }
                            QAbstractItemView* list = box->view();
                            const QRect row = list->visualRect(box->model()->index(other, box->modelColumn()));
                            return clickAt(list->viewport()->mapToGlobal(row.center())) && popupIs(nullptr) &&
                                   waitUntil([&] { return box->currentIndex() == other; });
                        };
                        // The second choice is made once the switcher has answered the first.
                        const bool chosen = choose("Shared") && waitUntil([&] { return live->serverBox()->currentText() == "Main"; }) &&
                                            choose("Padded & Co");
                        return chosen;
                    }});

    int digit = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.gesture.toStdString());
        const size_t autos = count("DAut"), cuts = count("DCut"), records = count("RcTM"), streams = count("StrR");
        std::vector<int> previews = selections(sim, "CPvI");
        const std::vector<int> programmes = selections(sim, "CPgI");
        EXPECT_TRUE(row.run());
        EXPECT_TRUE(key("Return") && key("space") && key(QString::number(digit)));
        previews.push_back(digit);
        EXPECT_TRUE(waitUntil([&] { return selections(sim, "CPvI") == previews; }))
            << "digit " << digit << " went to preview " << selections(sim, "CPvI").size() << " times of "
            << previews.size();
        EXPECT_EQ(count("DAut"), autos + 1);
        EXPECT_EQ(count("DCut"), cuts + 1);
        EXPECT_EQ(selections(sim, "CPgI"), programmes);
        EXPECT_EQ(count("RcTM"), records) << "the recorder was told to start or stop";
        EXPECT_EQ(count("StrR"), streams) << "the streamer was told to start or stop";
        // The File menu's shortcuts act as the page's keys do: Ctrl+R opens the Restore dialog.
        QString opened;
        EXPECT_TRUE(whileShown(
            window, [&] { return key("ctrl+r"); },
            [&](QWidget* w) {
                opened = w->windowTitle();
                return focusOn(w) && key("Escape");
            }))
            << "Ctrl+R opened nothing";
        EXPECT_EQ(opened.toStdString(), "Restore");
        EXPECT_TRUE(key("space"));
        EXPECT_TRUE(waitUntil([&] { return count("DCut") == cuts + 2; }));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_FALSE(bar->hasFocus());
        // What a failed row left open closes before the next.
        for (int i = 0; i < 3 && (QApplication::activePopupWidget() || bar->hasFocus()); ++i) {
            key("Escape");
            waitUntil([&] { return !QApplication::activePopupWidget(); }, 2000);
        }
        if (QApplication::activeWindow() != &window) {
            xdotool({"windowfocus", "--sync", on.id});
            waitUntil([&] { return QApplication::activeWindow() == &window; });
        }
        digit = digit % 6 + 1;
    }
}

using Driver = std::function<void(SwitcherWindow&, sim::SimSwitcher&)>;

void runProgram(const sim::Topology& t, bool midi, const Driver& drive, const QVariantMap& settings = {})
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    sim::SimSwitcher sim(t);
    sim::InstallRootAnswers(sim);
    sim::SimAllAnswers answers(sim, t);
    ASSERT_TRUE(sim.Start()) << sim.error();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(sim.port());
    QVariantMap stored = settings;
    stored.insert("midiEnabled", midi);
    testsupport::prepareProgramHome(root, address, IXOR_API_MODULE, stored);
    FakeDNSSD::install();

    bool driven = false;
    setControlPassHook([&](SwitcherApplication&, SwitcherWindow& window, int) {
        QTimer::singleShot(0, &window, [&] {
            driven = true;
            auto closeWindow = [&] {
                QTimer::singleShot(0, &window, [&] {
                    window.close();
                    QCoreApplication::exit(0);
                });
            };
            drive(window, sim);
            closeWindow();
        });
    });

    QByteArray arg0("ixor-control"), arg1("--address"), arg2 = address.toLocal8Bit();
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    const int result = main_internal(3, argv);
    setControlPassHook(nullptr);
    EXPECT_TRUE(driven);
    EXPECT_EQ(result, 0);
    sim.Stop();
}

// The program on an Xvfb server of its own, driven by xdotool; in a process of its own unless
// the caller already is one.
void runOnXvfb(const sim::Topology& t, bool midi, const Driver& drive, const QVariantMap& settings = {})
{
    testsupport::XvfbServer xvfb;
    if (!xvfb.startAsDisplay()) {
        ADD_FAILURE() << xvfb.why();
        return;
    }
    runProgram(t, midi, drive, settings);
}

void runUnderXvfb(const sim::Topology& t, const Driver& drive)
{
    testsupport::inItsOwnProcess([&] { runOnXvfb(t, false, drive); });
}

bool canDriveX() { return !QStandardPaths::findExecutable("Xvfb").isEmpty() && !QStandardPaths::findExecutable("xdotool").isEmpty(); }

TEST(ShortcutKeys, PhysicalKeysUnderXvfbDriveTheSimulatedSwitcher)
{
    if (!canDriveX())
        FAIL() << "Xvfb or xdotool is not on PATH (scripts/install-deps installs them)";
    runUnderXvfb(switcher(), driveKeys);
}

TEST(ShortcutKeys, KeysTypedIntoAnyWidgetNeverSwitchTheProgramme)
{
    if (!canDriveX())
        FAIL() << "Xvfb or xdotool is not on PATH (scripts/install-deps installs them)";
    runUnderXvfb(sim::Topology::Large(true), driveWidgetKinds);
}

TEST(ShortcutKeys, AControlTapAwayFromTheSwitchingPageNeverArmsTheLock)
{
    if (!canDriveX())
        FAIL() << "Xvfb or xdotool is not on PATH (scripts/install-deps installs them)";
    runUnderXvfb(sim::Topology::Large(true), driveGesturesAway);
}

TEST(ShortcutKeys, AMenuListOrWindowClosedGivesTheKeyboardBackToTheSwitchingPage)
{
    if (!canDriveX())
        FAIL() << "Xvfb or xdotool is not on PATH (scripts/install-deps installs them)";
    // The streaming platforms the Live Stream palette lists, in a folder the case's own process
    // shares.
    const testsupport::TestFolder support;
    ASSERT_FALSE(support.path().isEmpty());
    setenv("IXOR_APP_SUPPORT_DIR", support.path().toUtf8().constData(), 1);
    const QString services = QString::fromStdString(Streaming::getAppStreamingDir());
    ASSERT_TRUE(testsupport::madeFolder(services));
    const QString platforms = services + "/Streaming.xml"; // the own process finds the parent's copy
    ASSERT_TRUE(QFile::exists(platforms) ||
                QFile::copy(QString(IXOR_TEST_DATA_DIR) + "/streaming/Streaming.xml", platforms));
    runUnderXvfb(sim::Topology::Large(true), driveKeyboardBack);
    unsetenv("IXOR_APP_SUPPORT_DIR");
}

// What the switcher has been asked for, to compare before and after a row.
struct Sent {
    explicit Sent(sim::SimSwitcher& s)
        : previews(selections(s, "CPvI")),
          programmes(selections(s, "CPgI")),
          cuts(s.atoms(VynFourCC("DCut")).size()),
          autos(s.atoms(VynFourCC("DAut")).size()),
          records(s.atoms(VynFourCC("RcTM")).size()),
          streams(s.atoms(VynFourCC("StrR")).size())
    {
    }
    std::vector<int> previews, programmes;
    size_t cuts, autos, records, streams;
};

// Keys typed on the page once a row is done: each digit goes to preview once, Space cuts once,
// Return runs one auto, and nothing else reaches the switcher after `before`, the recorder and the
// streamer never among it. The switcher hears the program's requests in order, so once the last
// of these has come, any request made earlier has come too.
void pageKeysActOnce(sim::SimSwitcher& sim, const Sent& before, const QStringList& digits, bool cut, bool autoRun)
{
    QStringList keys = digits;
    if (cut)
        keys << "space";
    if (autoRun)
        keys << "Return";
    for (const QString& k : keys)
        EXPECT_TRUE(xdotool({"key", k})) << k.toStdString();
    std::vector<int> previews = before.previews;
    for (const QString& d : digits)
        previews.push_back(d.toInt());
    const size_t autos = before.autos + (autoRun ? 1 : 0), cuts = before.cuts + (cut ? 1 : 0);
    auto arrived = [&] {
        const Sent now(sim);
        return now.previews.size() >= previews.size() && now.autos >= autos && now.cuts >= cuts;
    };
    EXPECT_TRUE(waitUntil(arrived)) << "the page's keys did not all act";
    const Sent now(sim);
    auto list = [](const std::vector<int>& v) {
        std::string s;
        for (int i : v)
            s += std::to_string(i) + " ";
        return s;
    };
    EXPECT_EQ(list(now.previews), list(previews)) << "preview";
    EXPECT_EQ(list(now.programmes), list(before.programmes)) << "programme";
    EXPECT_EQ(now.cuts, cuts) << "cuts";
    EXPECT_EQ(now.autos, autos) << "autos";
    EXPECT_EQ(now.records, before.records) << "the recorder was told to start or stop";
    EXPECT_EQ(now.streams, before.streams) << "the streamer was told to start or stop";
}

// A window of the program on screen other than the main window and its menus.
QWidget* shownWindow(QWidget& window)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        // Widgets a graphics scene embeds are windows of their own, drawn in the scene.
        if (w != &window && w->isVisible() && !w->graphicsProxyWidget() && type != Qt::Popup && type != Qt::ToolTip &&
            type != Qt::SplashScreen)
            return w;
    }
    return nullptr;
}

// Fails the row when a window of the program opens that the row did not ask for (an entry of a
// menu picked by a key), and closes it so the row goes on.
class NoWindowOpens {
public:
    explicit NoWindowOpens(QWidget& window) : m_window(window)
    {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { check(); });
        m_poll.start();
    }
    ~NoWindowOpens() { check(); }

private:
    void check()
    {
        while (QWidget* w = shownWindow(m_window)) {
            ADD_FAILURE() << "a window opened unasked: " << w->metaObject()->className() << " \""
                          << w->windowTitle().toStdString() << "\"";
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            w->hide();
        }
    }
    QWidget& m_window;
    QTimer m_poll;
};

// The bar's shown menu of a title.
QMenu* barMenu(SwitcherWindow& window, const QString& title)
{
    for (QAction* a : window.menuBar()->actions())
        if (a->menu() && a->isVisible() && a->menu()->title().remove('&') == title)
            return a->menu();
    return nullptr;
}

QPoint titleOf(SwitcherWindow& window, QMenu* menu)
{
    QMenuBar* bar = window.menuBar();
    return bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).center());
}

bool popupIs(QWidget* w)
{
    return waitUntil([&] { return QApplication::activePopupWidget() == w; });
}

// A menu of the bar (or the Outputs menu's first submenu) opened with the mouse, so that no entry
// is highlighted, and a digit, Control with a digit, Space and Return typed into it: the menu
// stays open with nothing picked (Down then highlights its first entry) and Escape closes it.
// Nothing of it reaches the switcher, and the digits 9 and 4, Space and Return typed on the page
// afterwards act once each.
void typeIntoMenu(SwitcherWindow& window, sim::SimSwitcher& sim, const QString& title, bool submenu)
{
    OnThePage on(window);
    QMenu* menu = barMenu(window, title);
    ASSERT_TRUE(on.ok() && menu) << "no " << title.toStdString() << " menu";
    const Sent before(sim);
    {
        NoWindowOpens guard(window);
        ASSERT_TRUE(clickAt(titleOf(window, menu)) && popupIs(menu));
        QMenu* target = menu;
        if (submenu) {
            QAction* entry = nullptr;
            for (QAction* a : menu->actions())
                if (!entry && a->menu() && a->isVisible())
                    entry = a;
            ASSERT_NE(entry, nullptr) << "no submenu in " << title.toStdString();
            target = entry->menu();
            // The pointer rests on the entry; the menu may let the first motion over it pass.
            const QPoint at = menu->mapToGlobal(menu->actionGeometry(entry).center());
            bool opened = false;
            for (int nudge = 0; nudge < 4 && !opened; ++nudge)
                opened = xdotool({"mousemove", QString::number(at.x() + nudge % 2), QString::number(at.y())}) &&
                         waitUntil([&] { return QApplication::activePopupWidget() == target; }, 2000);
            ASSERT_TRUE(opened) << "the submenu did not open";
        }
        ASSERT_EQ(target->activeAction(), nullptr);
        for (const char* k : {"4", "ctrl+5", "space", "Return", "Down"})
            EXPECT_TRUE(xdotool({"key", k})) << k;
        EXPECT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == target && target->activeAction(); }))
            << "the menu closed or picked an entry";
        EXPECT_TRUE(xdotool({"key", "Escape"}));
        if (submenu) {
            EXPECT_TRUE(popupIs(menu));
            EXPECT_TRUE(xdotool({"key", "Escape"}));
        }
        EXPECT_TRUE(popupIs(nullptr));
    }
    pageKeysActOnce(sim, before, {"9", "4"}, true, true);
}

// Counts the releases of a key (by scan code) that reach the program and of those the ones that
// are no repeat.
class ReleaseCounter : public QObject {
public:
    explicit ReleaseCounter(uint32_t scanCode) : m_scanCode(scanCode) { qApp->installEventFilter(this); }
    int all = 0, real = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyRelease || !watched->isWindowType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->nativeScanCode() == m_scanCode) {
            ++all;
            real += key->isAutoRepeat() ? 0 : 1;
        }
        return false;
    }

private:
    uint32_t m_scanCode;
};

// A menu of the bar opened with a click, with nothing highlighted (after Down highlighted its
// first entry in an earlier opening) and then with the pointer resting on an entry: Space then
// Return and Tab then Return pick nothing, and Escape closes the menu; the page's keys act once
// after.
void spaceOrTabThenReturn(SwitcherWindow& window, sim::SimSwitcher& sim, const QString& title)
{
    OnThePage on(window);
    QMenu* menu = barMenu(window, title);
    ASSERT_TRUE(on.ok() && menu) << "no " << title.toStdString() << " menu";
    const Sent before(sim);
    int picked = 0;
    QObject::connect(menu, &QMenu::triggered, [&] { ++picked; });
    for (bool pointer : {false, true}) {
        SCOPED_TRACE(pointer ? "the pointer on an entry" : "nothing highlighted");
        NoWindowOpens guard(window);
        ASSERT_TRUE(xdotool({"mousemove", "0", "0"}) && clickAt(titleOf(window, menu)) && popupIs(menu));
        QAction* entry = nullptr;
        if (pointer) {
            for (QAction* a : menu->actions())
                if (a->isVisible() && a->isEnabled() && !a->isSeparator() && !a->menu())
                    entry = a;
            if (!entry) {
                EXPECT_TRUE(xdotool({"key", "Escape"}) && popupIs(nullptr));
                continue; // only submenus: the pointer on one opens it
            }
            const QPoint at = menu->mapToGlobal(menu->actionGeometry(entry).center());
            bool resting = false;
            for (int nudge = 0; nudge < 4 && !resting; ++nudge)
                resting = xdotool({"mousemove", QString::number(at.x() + nudge % 2), QString::number(at.y())}) &&
                          waitUntil([&] { return menu->activeAction() == entry; }, 2000);
            ASSERT_TRUE(resting) << "the pointer highlighted nothing";
        }
        ASSERT_EQ(menu->activeAction(), entry);
        for (const char* k : {"space", "Return", "Tab", "Return"})
            EXPECT_TRUE(xdotool({"key", k})) << k;
        if (!pointer) {
            EXPECT_TRUE(xdotool({"key", "Down"}));
            EXPECT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == menu && menu->activeAction(); }))
                << "the menu closed or Down highlighted nothing";
        }
        // The keys are handled in order: once Escape has closed the menu, the others have come.
        EXPECT_TRUE(xdotool({"key", "Escape"}) && popupIs(nullptr));
        EXPECT_EQ(picked, 0) << "an entry was picked";
    }
    pageKeysActOnce(sim, before, {"2"}, true, true);
}

// Repeats of a key held down, as the platform hands them over when a repeat's press had not
// arrived yet as its release was handled: a release and a press with one time stamp, unmarked.
void sendUnmarkedRepeats(QWindow* to, Qt::Key qtKey, uint32_t scanCode, const char* text)
{
    for (ulong stamp = 1000; stamp < 1200; stamp += 40)
        for (QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
            QKeyEvent repeat(type, qtKey, Qt::NoModifier, scanCode, 0, 0, text, false);
            repeat.setTimestamp(stamp);
            QCoreApplication::sendEvent(to, &repeat);
        }
}

// The last repeat of a key and its real release, handled only once the key is up on the server
// (a program lagging behind a loaded display): the repeat's pair, with one time stamp, unmarked.
void sendLateRepeat(QWindow* to, Qt::Key qtKey, uint32_t scanCode, const char* text)
{
    for (const auto& [type, stamp] : {std::pair{QEvent::KeyRelease, 5000ul}, std::pair{QEvent::KeyPress, 5000ul},
                                      std::pair{QEvent::KeyRelease, 5040ul}}) {
        QKeyEvent late(type, qtKey, Qt::NoModifier, scanCode, 0, 0, text, false);
        late.setTimestamp(stamp);
        QCoreApplication::sendEvent(to, &late);
    }
}

// Space, Return and a digit held down on the page, each until the window has had several of the
// display server's repeats of it, act once. Among the repeats come pairs of a release and a press
// with one time stamp that are not marked as repeats, as the platform hands them over when the
// press had not arrived yet as the release was handled.
void holdKeys(SwitcherWindow& window, sim::SimSwitcher& sim, const QString& menuFirst)
{
    OnThePage on(window);
    ASSERT_TRUE(on.ok());
    if (!menuFirst.isEmpty()) {
        QMenu* menu = barMenu(window, menuFirst);
        ASSERT_TRUE(menu && clickAt(titleOf(window, menu)) && popupIs(menu) && xdotool({"key", "Escape"}) &&
                    popupIs(nullptr));
    }
    Sent expected(sim);
    struct Held {
        const char* key;
        Qt::Key qtKey;
        uint32_t scanCode;
        const char* text;
    };
    for (const Held& held : {Held{"space", Qt::Key_Space, 65, " "}, Held{"Return", Qt::Key_Return, 36, "\r"},
                             Held{"6", Qt::Key_6, 15, "6"}}) {
        SCOPED_TRACE(held.key);
        ReleaseCounter releases(held.scanCode);
        EXPECT_TRUE(xdotool({"keydown", held.key}));
        EXPECT_TRUE(waitUntil([&] { return releases.all >= 8; })) << "the key did not repeat";
        sendUnmarkedRepeats(window.windowHandle(), held.qtKey, held.scanCode, held.text);
        const int real = releases.real;
        EXPECT_TRUE(xdotool({"keyup", held.key}));
        EXPECT_TRUE(waitUntil([&] { return releases.real > real; }));
        sendLateRepeat(window.windowHandle(), held.qtKey, held.scanCode, held.text);
    }
    expected.cuts += 1;
    expected.autos += 1;
    expected.previews.push_back(6);
    pageKeysActOnce(sim, expected, {"3"}, false, false);
}

// Holds keys down (xdotool's form, the last one repeating, by its scan code) until the program has
// had about three seconds of its repeats, wherever the keyboard is, and lets them go.
bool holdForThreeSeconds(const QString& keys, uint32_t scanCode)
{
    ReleaseCounter releases(scanCode);
    const bool repeated = xdotool({"keydown", keys}) && waitUntil([&] { return releases.all >= 60; }, 30000);
    EXPECT_TRUE(repeated) << "the key did not repeat";
    return xdotool({"keyup", keys}) && waitUntil([&] { return releases.real > 0; }) && repeated;
}

// Ctrl+Shift+M held: the Macros window opens once and stays open; Escape closes it.
void holdMacrosShortcut(SwitcherWindow& window, sim::SimSwitcher& sim)
{
    OnThePage on(window);
    auto* macros = window.findChild<MacrosDialog*>();
    ASSERT_TRUE(on.ok() && macros && !macros->isVisible());
    const Sent before(sim);
    int shown = 0, hidden = 0;
    struct Visibility : QObject {
        std::function<void(QEvent::Type)> seen;
        bool eventFilter(QObject*, QEvent* e) override
        {
            seen(e->type());
            return false;
        }
    } visibility;
    visibility.seen = [&](QEvent::Type type) {
        shown += type == QEvent::Show ? 1 : 0;
        hidden += type == QEvent::Hide ? 1 : 0;
    };
    macros->installEventFilter(&visibility);
    EXPECT_TRUE(holdForThreeSeconds("ctrl+shift+m", 58));
    macros->removeEventFilter(&visibility);
    EXPECT_TRUE(macros->isVisible());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 0);
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == macros; }));
    EXPECT_TRUE(xdotool({"key", "Escape"}) && waitUntil([&] { return !macros->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    pageKeysActOnce(sim, before, {"3"}, true, false);
}

// Ctrl+S held after a Save As writes one profile more.
void holdSaveShortcut(SwitcherWindow& window, sim::SimSwitcher& sim)
{
    OnThePage on(window);
    auto* profiles = window.findChild<ProfileMenu*>();
    auto* items = window.findChild<ProfileDialogItems*>();
    ASSERT_TRUE(on.ok() && profiles && items);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Settings::getInstance()->setProfilePath(dir.path());
    auto written = [&] { return QDir(dir.path()).entryList({"show*.xml"}, QDir::Files); };
    // Save As answered as an operator would: a name in the file dialog, the items as offered.
    bool named = false, chosen = false;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QFileDialog* d = FileDialog::running().isEmpty() ? nullptr : FileDialog::running().last()->runningDialog();
        if (!named && d && d->isVisible() && testsupport::chooseInFileDialog(d, dir.filePath("show.xml"))) {
            named = true;
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        } else if (named && !chosen && items->isVisible()) {
            chosen = true;
            items->onButtonClicked(1);
        }
    });
    answer.start();
    EXPECT_TRUE(xdotool({"key", "ctrl+shift+s"}));
    ASSERT_TRUE(waitUntil([&] { return chosen && written().size() == 1 && !profiles->isTaskRunning(); }, 30000))
        << "Save As wrote " << written().join(", ").toStdString();
    answer.stop();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", on.id}) &&
                waitUntil([&] { return QApplication::activeWindow() == &window; }));
    const Sent before(sim);
    EXPECT_TRUE(holdForThreeSeconds("ctrl+s", 39));
    EXPECT_TRUE(waitUntil([&] { return written().size() >= 2 && !profiles->isTaskRunning(); }, 30000));
    EXPECT_EQ(written().size(), 2) << written().join(", ").toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    pageKeysActOnce(sim, before, {"4"}, true, false);
}

// Ctrl+S held on a program with no profile yet opens the Save dialog, which gets the keyboard
// while both keys are down; Control let go first, the held S types nothing into the dialog's
// file name: S was down before the dialog had the keyboard.
void holdSaveShortcutIntoTheDialog(SwitcherWindow& window, sim::SimSwitcher& sim)
{
    OnThePage on(window);
    ASSERT_TRUE(on.ok());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Settings::getInstance()->setProfilePath(dir.path());
    const Sent before(sim);
    constexpr uint8_t kS = 39;
    ReleaseCounter releases(kS);
    QString atOpening, afterTheHold;
    bool held = false;
    EXPECT_TRUE(whileShown(
        window, [] { return xdotool({"keydown", "ctrl+s"}); },
        [&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            auto* name = d ? d->findChild<QLineEdit*>("fileNameEdit") : nullptr;
            const bool focused = name && focusOn(d) && waitUntil([&] { return QApplication::activeWindow() == d; });
            atOpening = name ? name->text() : QString();
            const int at = releases.all;
            held = focused && xdotool({"keyup", "ctrl"}) && waitUntil([&] { return releases.all >= at + 40; }, 30000);
            const bool up = xdotool({"keyup", "ctrl+s"}) && waitUntil([&] { return releases.real > 0; });
            afterTheHold = name ? name->text() : QString();
            return name && up && xdotool({"key", "Escape"});
        }));
    EXPECT_TRUE(held) << "S did not repeat into the Save dialog";
    EXPECT_EQ(afterTheHold.toStdString(), atOpening.toStdString());
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", on.id}) &&
                waitUntil([&] { return QApplication::activeWindow() == &window; }));
    pageKeysActOnce(sim, before, {"4"}, true, false);
}

// A digit held on the page while a modal dialog blocks the window and the display server keeps
// the keyboard on the window (as when the dialog's own request for it fails): its release goes to
// the blocked window, which drops it. Pressed again once the dialog has gone, it goes to preview
// again.
void releasedWhileADialogBlocks(SwitcherWindow& window, sim::SimSwitcher& sim)
{
    OnThePage on(window);
    ASSERT_TRUE(on.ok());
    constexpr uint8_t kFour = 13;
    // Releases as the display server sends them, dropped or not.
    struct ServerReleases : QAbstractNativeEventFilter {
        int count = 0;
        bool nativeEventFilter(const QByteArray& type, void* message, long*) override
        {
            const auto* e = static_cast<const xcb_generic_event_t*>(message);
            if (type == "xcb_generic_event_t" && (e->response_type & 0x7f) == XCB_KEY_RELEASE &&
                reinterpret_cast<const xcb_key_release_event_t*>(e)->detail == kFour)
                ++count;
            return false;
        }
    } releases;
    qApp->installNativeEventFilter(&releases);
    Sent expected(sim);
    EXPECT_TRUE(xdotool({"keydown", "4"}));
    expected.previews.push_back(4);
    EXPECT_TRUE(waitUntil([&] { return Sent(sim).previews == expected.previews; }));
    {
        QDialog blocker(&window);
        blocker.setWindowModality(Qt::ApplicationModal);
        blocker.show();
        EXPECT_TRUE(waitUntil([&] { return blocker.isVisible() && QApplication::activeModalWidget() == &blocker; }));
        EXPECT_TRUE(xdotool({"windowfocus", "--sync", on.id}));
        const int before = releases.count;
        EXPECT_TRUE(xdotool({"keyup", "4"}) && waitUntil([&] { return releases.count > before; }));
        blocker.hide();
    }
    qApp->removeNativeEventFilter(&releases);
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
    pageKeysActOnce(sim, expected, {"4"}, false, false);
}

// Space held while the keyboard goes to another X client's window and back cuts once, at its
// press in the program's window; pressed in the other window, held while the keyboard visits
// the program's window and let go back there, it never cuts, and its next press in the program's
// window cuts once.
void holdAcrossAnotherClient(SwitcherWindow& window, sim::SimSwitcher& sim)
{
    OnThePage on(window);
    OtherClientWindow elsewhere;
    ASSERT_TRUE(on.ok() && elsewhere.ok());
    constexpr uint8_t kSpace = 65;
    Sent expected(sim);
    ReleaseCounter releases(kSpace);
    auto toElsewhere = [&] {
        const int before = elsewhere.presses(kSpace);
        return xdotool({"windowfocus", "--sync", elsewhere.id()}) &&
               waitUntil([] { return QApplication::activeWindow() == nullptr; }) &&
               waitUntil([&] { return elsewhere.presses(kSpace) >= before + 5; });
    };
    // Back in the program's window, its first repeats come unmarked (sent as the window becomes
    // active, ahead of the display server's), then the display server's.
    struct FirstRepeats : QObject {
        SwitcherWindow* window = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (watched == window && event->type() == QEvent::WindowActivate) {
                window->removeEventFilter(this);
                sendUnmarkedRepeats(window->windowHandle(), Qt::Key_Space, 65, " ");
            }
            return false;
        }
    } firstRepeats;
    firstRepeats.window = &window;
    auto toWindow = [&] {
        const int before = releases.all;
        window.installEventFilter(&firstRepeats);
        return xdotool({"windowfocus", "--sync", on.id}) &&
               waitUntil([&] { return QApplication::activeWindow() == &window; }) &&
               waitUntil([&] { return releases.all >= before + 10; });
    };
    {
        SCOPED_TRACE("pressed in the program's window");
        EXPECT_TRUE(xdotool({"keydown", "space"}));
        expected.cuts += 1;
        EXPECT_TRUE(waitUntil([&] { return sim.atoms(VynFourCC("DCut")).size() == expected.cuts; }));
        EXPECT_TRUE(toElsewhere() && toWindow());
        const int real = releases.real;
        EXPECT_TRUE(xdotool({"keyup", "space"}) && waitUntil([&] { return releases.real > real; }));
        pageKeysActOnce(sim, expected, {"5"}, false, false);
    }
    expected = Sent(sim);
    {
        SCOPED_TRACE("pressed in the other window");
        const int before = elsewhere.presses(kSpace);
        EXPECT_TRUE(xdotool({"windowfocus", "--sync", elsewhere.id()}) &&
                    waitUntil([] { return QApplication::activeWindow() == nullptr; }));
        EXPECT_TRUE(xdotool({"keydown", "space"}) && waitUntil([&] { return elsewhere.presses(kSpace) > before; }));
        EXPECT_TRUE(toWindow() && toElsewhere());
        EXPECT_TRUE(xdotool({"keyup", "space"}));
        EXPECT_TRUE(xdotool({"windowfocus", "--sync", on.id}) &&
                    waitUntil([&] { return QApplication::activeWindow() == &window; }));
        // Space first: its next press, here, cuts once (and no other key comes between).
        pageKeysActOnce(sim, expected, {}, true, false);
    }
}

// Keys typed from the page that open a one-entry menu of the bar from the keyboard and pick its
// entry: each step's key once the previous one has shown.
bool pickFromTheKeyboard(SwitcherWindow& window, const QString& title, const QStringList& keys)
{
    QMenu* menu = barMenu(window, title);
    if (!menu)
        return false;
    for (const QString& k : keys) {
        if (!xdotool({"key", k}))
            return false;
        if (k == "Alt_L" && !waitUntil([&] { return window.menuBar()->hasFocus(); }))
            return false;
        if ((k.startsWith("alt+") || k == "Down") && !popupIs(menu))
            return false;
    }
    return true;
}

// Ctrl+R opens the Restore dialog, which Escape closes: the window is active with its shortcuts.
void restoreOpens(SwitcherWindow& window)
{
    QString opened;
    EXPECT_TRUE(whileShown(
        window,
        [] {
            return xdotool({"key", "ctrl+r"});
        },
        [&](QWidget* w) {
            opened = w->windowTitle();
            return focusOn(w) && xdotool({"key", "Escape"});
        }))
        << "Ctrl+R opened nothing";
    EXPECT_EQ(opened.toStdString(), "Restore");
}

// A window the program opens (the About box from the Help menu, the Macros window from its
// shortcut) takes the keyboard by itself, closes with Escape or its own button and gives the
// keyboard back: Ctrl+R then opens the Restore dialog and a digit goes to preview.
void openAndClose(SwitcherWindow& window, sim::SimSwitcher& sim, const std::function<bool()>& open,
                  const std::function<bool(QWidget*)>& close)
{
    OnThePage on(window);
    ASSERT_TRUE(on.ok());
    const Sent before(sim);
    // Run from the window's own event loop once it shows (the About box's is modal).
    bool closed = false, done = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = shownWindow(window);
        if (!w)
            return;
        poll.stop();
        const bool active = waitUntil([&] { return QApplication::activeWindow() == w; });
        EXPECT_TRUE(active) << w->metaObject()->className() << " did not take the keyboard";
        closed = (active || focusOn(w)) && close(w) && waitUntil([&] { return !w->isVisible(); });
        done = true;
    });
    poll.start();
    EXPECT_TRUE(open() && waitUntil([&] { return done; }));
    EXPECT_TRUE(closed);
    restoreOpens(window);
    pageKeysActOnce(sim, before, {"3"}, false, false);
}

bool openAbout(SwitcherWindow& window)
{
    QMenu* help = barMenu(window, "Help");
    QAction* about = nullptr;
    for (QAction* a : help ? help->actions() : QList<QAction*>())
        if (a->menuRole() == QAction::AboutRole)
            about = a;
    return about && clickAt(titleOf(window, help)) && popupIs(help) &&
           clickAt(help->mapToGlobal(help->actionGeometry(about).center()));
}

bool closeByButton(QWidget* w)
{
    auto* frameless = qobject_cast<SwitcherFramelessDialog*>(w);
    return frameless && frameless->closeButton()->isVisible() && clickAt(globalCentre(frameless->closeButton()));
}

// Whether the first block's bus rows show the first bank of inputs with the programme and
// preview tallies lit (CAM1 on programme and CAM2 on preview at the start).
bool firstBankLit(SwitcherControlView* page)
{
    bool first = false, red = false, green = false;
    for (InputBusWidget* row : page->findChildren<InputBusWidget*>()) {
        if (!row->isVisible())
            continue;
        for (SwitcherControlButton* b : row->visibleButtons()) {
            first = first || b->text() == "CAM1";
            red = red || b->requestedColour() == SwitcherControlButton::Red;
            green = green || b->requestedColour() == SwitcherControlButton::Green;
        }
    }
    return first && red && green;
}

struct MenuKeysRow {
    std::string name;
    std::function<void(SwitcherWindow&, sim::SimSwitcher&)> drive;
};

void PrintTo(const MenuKeysRow& row, std::ostream* os) { *os << row.name; }

const std::vector<MenuKeysRow>& menuKeysRows()
{
    static const std::vector<MenuKeysRow> rows = [] {
        std::vector<MenuKeysRow> out;
        for (const char* title : {"File", "Macros", "Outputs", "Stream", "Record", "Help"})
            out.push_back(
                {title, [title](SwitcherWindow& w, sim::SimSwitcher& s) { typeIntoMenu(w, s, title, false); }});
        out.push_back(
            {"OutputsSubmenu", [](SwitcherWindow& w, sim::SimSwitcher& s) { typeIntoMenu(w, s, "Outputs", true); }});
        for (const char* title : {"File", "Macros", "Outputs", "Stream", "Record", "Help"})
            out.push_back({std::string("SpaceOrTabThenReturnIn") + title,
                           [title](SwitcherWindow& w, sim::SimSwitcher& s) { spaceOrTabThenReturn(w, s, title); }});
        out.push_back({"HeldKeys", [](SwitcherWindow& w, sim::SimSwitcher& s) { holdKeys(w, s, QString()); }});
        out.push_back(
            {"HeldKeysAfterAMenu", [](SwitcherWindow& w, sim::SimSwitcher& s) { holdKeys(w, s, "Record"); }});
        out.push_back({"HeldMacrosShortcut", holdMacrosShortcut});
        out.push_back({"HeldSaveShortcut", holdSaveShortcut});
        out.push_back({"HeldSaveShortcutTypesNothingInTheDialog", holdSaveShortcutIntoTheDialog});
        out.push_back({"HeldAcrossAnotherClient", holdAcrossAnotherClient});
        out.push_back({"ReleasedWhileADialogBlocksTheWindow", releasedWhileADialogBlocks});
        // A one-entry menu opened from the keyboard: Return picks its entry, also after Down.
        struct Picked {
            const char* name;
            const char* title;
            QStringList keys;
        };
        for (const Picked& p : {Picked{"AltHThenReturnOpensAbout", "Help", {"alt+h", "Return"}},
                                Picked{"AltHDownReturnOpensAbout", "Help", {"alt+h", "Down", "Return"}},
                                Picked{"AltRightDownReturnOpensMacros", "Macros", {"Alt_L", "Right", "Down", "Return"}},
                                Picked{"AltRightDownDownReturnOpensMacros", "Macros",
                                       {"Alt_L", "Right", "Down", "Down", "Return"}}})
            out.push_back({p.name, [p](SwitcherWindow& w, sim::SimSwitcher& s) {
                               openAndClose(
                                   w, s, [&] { return pickFromTheKeyboard(w, p.title, p.keys); },
                                   [](QWidget*) { return xdotool({"key", "Escape"}); });
                           }});
        // Alt alone gives the bar the keyboard: a digit there is the bar's, Escape gives the
        // keyboard back and Return runs the auto; no menu opens.
        out.push_back({"AltAlone", [](SwitcherWindow& w, sim::SimSwitcher& s) {
                           OnThePage on(w);
                           ASSERT_TRUE(on.ok());
                           QMenuBar* bar = w.menuBar();
                           int shown = 0;
                           for (QAction* a : bar->actions())
                               if (a->menu())
                                   QObject::connect(a->menu(), &QMenu::aboutToShow, [&] { ++shown; });
                           const Sent before(s);
                           EXPECT_TRUE(xdotool({"key", "Alt_L"}) && waitUntil([&] { return bar->hasFocus(); }));
                           EXPECT_TRUE(xdotool({"key", "4"}) && xdotool({"key", "Escape"}));
                           EXPECT_TRUE(waitUntil([&] { return !bar->hasFocus(); }));
                           pageKeysActOnce(s, before, {}, false, true);
                           pageKeysActOnce(s, Sent(s), {"4"}, false, false);
                           EXPECT_EQ(shown, 0) << "a menu opened";
                           EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
                       }});
        // A digit held down on the page while a menu opens and let go in it: the page's next
        // press of it acts.
        out.push_back({"DigitLetGoInAMenu", [](SwitcherWindow& w, sim::SimSwitcher& s) {
                           OnThePage on(w);
                           QMenu* record = barMenu(w, "Record");
                           ASSERT_TRUE(on.ok() && record);
                           Sent before(s);
                           EXPECT_TRUE(xdotool({"keydown", "4"}));
                           before.previews.push_back(4);
                           EXPECT_TRUE(waitUntil([&] { return selections(s, "CPvI") == before.previews; }));
                           EXPECT_TRUE(clickAt(titleOf(w, record)) && popupIs(record));
                           EXPECT_TRUE(xdotool({"keyup", "4"}) && xdotool({"key", "Escape"}) && popupIs(nullptr));
                           pageKeysActOnce(s, before, {"4", "4"}, true, true);
                       }});
        out.push_back({"AboutClosedWithEscape", [](SwitcherWindow& w, sim::SimSwitcher& s) {
                           openAndClose(
                               w, s, [&] { return openAbout(w); },
                               [](QWidget*) {
                                   return xdotool({"key", "Escape"});
                               });
                       }});
        out.push_back({"AboutClosedWithAClick", [](SwitcherWindow& w, sim::SimSwitcher& s) {
                           openAndClose(
                               w, s, [&] { return openAbout(w); },
                               [](QWidget* about) { return clickAt(globalCentre(about)); });
                       }});
        out.push_back({"MacrosWindowClosedWithEscape", [](SwitcherWindow& w, sim::SimSwitcher& s) {
                           openAndClose(
                               w, s,
                               [] {
                                   return xdotool({"key", "ctrl+shift+m"});
                               },
                               [](QWidget*) {
                                   return xdotool({"key", "Escape"});
                               });
                       }});
        out.push_back({"MacrosWindowClosedWithItsButton", [](SwitcherWindow& w, sim::SimSwitcher& s) {
                           openAndClose(
                               w, s,
                               [] {
                                   return xdotool({"key", "ctrl+shift+m"});
                               },
                               closeByButton);
                       }});
        // Ctrl+Shift+S opens the Save dialog on the press of S: Shift and Control are let go while
        // it is open, and the buses behind it show the first bank and the tallies again.
        out.push_back({"ModifiersLetGoInTheSaveDialog", [](SwitcherWindow& w, sim::SimSwitcher& s) {
                           OnThePage on(w);
                           ASSERT_TRUE(on.ok());
                           ASSERT_TRUE(waitUntil([&] { return firstBankLit(on.page); }));
                           const Sent before(s);
                           bool lit = false;
                           EXPECT_TRUE(whileShown(
                               w,
                               [] {
                                   return xdotool({"key", "ctrl+shift+s"});
                               },
                               [&](QWidget* dialog) {
                                   lit = waitUntil([&] { return firstBankLit(on.page); });
                                   return focusOn(dialog) && xdotool({"key", "Escape"});
                               }));
                           EXPECT_TRUE(lit) << "the buses behind the Save dialog showed another bank or no tally";
                           EXPECT_TRUE(firstBankLit(on.page));
                           pageKeysActOnce(s, before, {"5"}, true, false);
                       }});
        return out;
    }();
    return rows;
}

class MenuKeys : public ::testing::TestWithParam<MenuKeysRow> {};

// Keys typed into an open menu, the bar or another window of the program are theirs: none reaches
// the switcher, none is left counted held, and the page's keys act once each afterwards.
TEST_P(MenuKeys, StayTheMenusAndLeaveThePagesKeysActingOnce)
{
    if (!canDriveX())
        FAIL() << "Xvfb or xdotool is not on PATH (scripts/install-deps installs them)";
    runUnderXvfb(sim::Topology::Large(true), GetParam().drive);
}

INSTANTIATE_TEST_SUITE_P(Rows, MenuKeys, ::testing::ValuesIn(menuKeysRows()),
                         [](const ::testing::TestParamInfo<MenuKeysRow>& info) {
                             return std::string(info.param.name);
                         });

// The hues (tenths of a degree) the switcher was sent for its colour generators, in order.
std::vector<int> huesSent(sim::SimSwitcher& s)
{
    std::vector<int> out;
    for (const sim::RecordedAtom& a : s.atoms(VynFourCC("CClV")))
        if (a.bytes.size() >= 16 && (a.bytes[8] & 1))
            out.push_back((a.bytes[10] << 8) | a.bytes[11]);
    return out;
}

// A widget with the focus in a window of the program, for a key held down to reach: what it
// shows, and (where it steps the colour generator) the hue it shows.
struct HeldInto {
    QWidget* top = nullptr; // the window that gets the keyboard
    QWidget* widget = nullptr;
    std::function<QString()> shows;
    std::function<int()> hue; // null where the widget sends nothing
    const char* key = "";
    uint8_t scanCode = 0;
    bool text = false; // a text field: a key pressed and held in it repeats there
};

// Gives the keyboard to a window of the program, the widget there keeping the focus.
bool keyboardTo(QWidget* top, QWidget* widget)
{
    return xdotool({"windowfocus", "--sync", QString::number(top->winId())}) &&
           waitUntil([&] { return QApplication::activeWindow() == top && widget->hasFocus(); });
}

// Gives the keyboard to another client's window: done once the program has lost it and the
// window has had `presses` more presses of the key.
bool keyboardToTheOther(OtherClientWindow& other, uint8_t scanCode, int presses)
{
    const int before = other.presses(scanCode);
    return xdotool({"windowfocus", "--sync", other.id()}) &&
           waitUntil([] { return QApplication::activeWindow() == nullptr; }) &&
           waitUntil([&] { return other.presses(scanCode) >= before + presses; });
}

// Once the switcher has heard the hue the target shows: the number of hues it has heard.
size_t huesHeard(sim::SimSwitcher& sim, const HeldInto& t)
{
    if (!t.hue)
        return 0;
    EXPECT_TRUE(waitUntil([&] {
        const std::vector<int> hues = huesSent(sim);
        return hues.empty() || hues.back() == t.hue();
    })) << "the switcher did not hear the hue shown";
    return huesSent(sim).size();
}

// The key, held down until the program has had many of its repeats, is let go there; then it
// moved nothing and typed nothing since `before`, and the switcher heard no hue since `heard`.
// Pressed again once, it acts once.
void heldThenPressedAgain(sim::SimSwitcher& sim, const HeldInto& t, ReleaseCounter& releases, const QString& before,
                          size_t heard)
{
    const int at = releases.all;
    EXPECT_TRUE(waitUntil([&] { return releases.all >= at + 15; }, 30000))
        << "the key did not repeat in the program's window";
    const int real = releases.real;
    EXPECT_TRUE(xdotool({"keyup", t.key}) && waitUntil([&] { return releases.real > real; }));
    EXPECT_EQ(t.shows().toStdString(), before.toStdString()) << "the held key reached the widget";
    EXPECT_TRUE(xdotool({"key", t.key}) && waitUntil([&] { return t.shows() != before; }))
        << "pressed again, the key did nothing";
    if (t.hue) {
        EXPECT_TRUE(waitUntil([&] {
            const std::vector<int> hues = huesSent(sim);
            return hues.size() > heard && hues.back() == t.hue();
        })) << "the switcher did not hear the step";
        EXPECT_EQ(huesSent(sim).size(), heard + 1) << "the held key stepped the colour at the switcher";
    }
}

// The X focus events of a window of the program, as the program reads them.
class FocusEvents : public QAbstractNativeEventFilter {
public:
    explicit FocusEvents(QWidget* top) : m_window(top->winId()) { qApp->installNativeEventFilter(this); }
    ~FocusEvents() override { qApp->removeNativeEventFilter(this); }
    int ins = 0, outs = 0;
    bool nativeEventFilter(const QByteArray& type, void* message, long*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_focus_in_event_t*>(message);
        const uint8_t kind = e->response_type & 0x7f;
        if ((kind == XCB_FOCUS_IN || kind == XCB_FOCUS_OUT) && e->event == m_window &&
            e->detail != XCB_NOTIFY_DETAIL_POINTER)
            ++(kind == XCB_FOCUS_IN ? ins : outs);
        return false;
    }

private:
    WId m_window;
};

// A key held down in another client while the program's window gets the keyboard, and one pressed
// in the program's window and held while the keyboard visits another client and comes back (for
// long, or too briefly for the program to lose the keyboard in its own eyes), reach the focused
// widget only once each: a press in the program's window repeats there until the keyboard leaves
// (in a text field as in a spin box), and is no repeat there afterwards, nor is a key that went
// down elsewhere. Either, let go and pressed again, acts once.
void holdFromElsewhere(sim::SimSwitcher& sim, const HeldInto& t)
{
    OtherClientWindow other;
    ASSERT_TRUE(other.ok() && t.widget && keyboardTo(t.top, t.widget));
    {
        SCOPED_TRACE("pressed in another client");
        ReleaseCounter releases(t.scanCode);
        ASSERT_TRUE(keyboardToTheOther(other, t.scanCode, 0));
        EXPECT_TRUE(xdotool({"keydown", t.key}) && waitUntil([&] { return other.presses(t.scanCode) >= 3; }))
            << "the key did not repeat in the other client";
        const QString before = t.shows();
        const size_t heard = huesHeard(sim, t);
        EXPECT_TRUE(keyboardTo(t.top, t.widget));
        heldThenPressedAgain(sim, t, releases, before, heard);
    }
    {
        SCOPED_TRACE("held across a visit to another client");
        ReleaseCounter releases(t.scanCode);
        const QString start = t.shows();
        EXPECT_TRUE(xdotool({"keydown", t.key}) && waitUntil([&] { return releases.all >= 10; }, 30000))
            << "the key did not repeat in the program's window";
        if (t.text)
            EXPECT_GE(t.shows().size(), start.size() + 2) << "a key held in a text field did not repeat there";
        else
            EXPECT_NE(t.shows(), start);
        EXPECT_TRUE(keyboardToTheOther(other, t.scanCode, 3));
        const QString before = t.shows();
        const size_t heard = huesHeard(sim, t);
        EXPECT_TRUE(keyboardTo(t.top, t.widget));
        heldThenPressedAgain(sim, t, releases, before, heard);
    }
    {
        SCOPED_TRACE("held across a brief visit to another client");
        ReleaseCounter releases(t.scanCode);
        FocusEvents focus(t.top);
        EXPECT_TRUE(xdotool({"keydown", t.key}) && waitUntil([&] { return releases.all >= 10; }, 30000))
            << "the key did not repeat in the program's window";
        const int visits = other.focusIns();
        // Away and back in one go: the toolkit may never see the window lose the keyboard.
        EXPECT_TRUE(
            xdotool({"windowfocus", "--sync", other.id(), "windowfocus", "--sync", QString::number(t.top->winId())}));
        EXPECT_TRUE(waitUntil([&] { return other.focusIns() > visits && focus.outs > 0 && focus.ins > 0; }))
            << "the keyboard did not visit the other client";
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == t.top && t.widget->hasFocus(); }));
        // The keys that came before the window lost the keyboard have been handled.
        const QString before = t.shows();
        const size_t heard = huesHeard(sim, t);
        heldThenPressedAgain(sim, t, releases, before, heard);
    }
}

// The Colour Generators palette's first visible widget of a kind, clicked into.
template <class Kind> Kind* colourControl(OnThePage& on)
{
    SidebarModelItem* item = paletteOf(on.column, 0, "Color Generators");
    if (!item || ((!item->contents() || !item->contents()->isVisible()) &&
                  !togglePalette(on.column, 0, "Color Generators", true)))
        return nullptr;
    for (Kind* w : item->contents()->findChildren<Kind*>())
        if (w->isVisible() && w->isEnabled())
            return clickAt(globalCentre(w)) && waitUntil([&] { return w->hasFocus(); }) ? w : nullptr;
    return nullptr;
}

// The hue the Colour Generators palette shows (its first box on show), in tenths of a degree.
std::function<int()> shownHue(OnThePage& on)
{
    SidebarModelItem* item = paletteOf(on.column, 0, "Color Generators");
    QPointer<SidebarWidgetSpinBox> box;
    for (SidebarWidgetSpinBox* b : item && item->contents() ? item->contents()->findChildren<SidebarWidgetSpinBox*>()
                                                            : QList<SidebarWidgetSpinBox*>())
        if (!box && b->isVisible())
            box = b;
    return [box] { return box ? qRound(box->value() * 10) : -1; };
}

// A widget of the main window, given the focus.
template <class Kind> Kind* focusedInTheWindow(SwitcherWindow& window, Kind* w)
{
    w->setParent(window.centralWidget());
    w->setGeometry(10, 10, 160, 60);
    w->show();
    w->setFocus();
    return waitUntil([&] { return w->hasFocus(); }) ? w : nullptr;
}

struct HeldKeysRow {
    std::string name;
    Driver drive;
};

void PrintTo(const HeldKeysRow& row, std::ostream* os) { *os << row.name; }

const std::vector<HeldKeysRow>& heldKeysRows()
{
    static const std::vector<HeldKeysRow> rows = {
        {"PaletteSpinBox",
         [](SwitcherWindow& w, sim::SimSwitcher& s) {
             OnThePage on(w);
             ASSERT_TRUE(on.ok());
             auto* box = colourControl<SidebarWidgetSpinBox>(on);
             ASSERT_NE(box, nullptr);
             holdFromElsewhere(s, {&w, box, [box] { return box->text(); }, shownHue(on), "Up", 111, false});
         }},
        {"PaletteSlider",
         [](SwitcherWindow& w, sim::SimSwitcher& s) {
             OnThePage on(w);
             ASSERT_TRUE(on.ok());
             auto* slider = colourControl<SidebarWidgetColourSlider>(on);
             ASSERT_NE(slider, nullptr);
             holdFromElsewhere(s, {&w, slider, [slider] { return QString::number(slider->value()); }, shownHue(on),
                                   "Right", 114, false});
         }},
        {"LineEdit",
         [](SwitcherWindow& w, sim::SimSwitcher& s) {
             OnThePage on(w);
             ASSERT_TRUE(on.ok());
             auto* field = focusedInTheWindow(w, new QLineEdit);
             ASSERT_NE(field, nullptr);
             holdFromElsewhere(s, {&w, field, [field] { return field->text(); }, nullptr, "a", 38, true});
         }},
        {"List",
         [](SwitcherWindow& w, sim::SimSwitcher& s) {
             OnThePage on(w);
             ASSERT_TRUE(on.ok());
             auto* list = new QListWidget;
             for (int i = 0; i < 300; ++i)
                 list->addItem(QString::number(i));
             list->setCurrentRow(0);
             ASSERT_TRUE(focusedInTheWindow(w, list));
             holdFromElsewhere(
                 s, {&w, list, [list] { return QString::number(list->currentRow()); }, nullptr, "Down", 116, false});
         }},
        {"ComboBox",
         [](SwitcherWindow& w, sim::SimSwitcher& s) {
             OnThePage on(w);
             ASSERT_TRUE(on.ok());
             auto* combo = new QComboBox;
             for (int i = 0; i < 300; ++i)
                 combo->addItem(QString::number(i));
             ASSERT_TRUE(focusedInTheWindow(w, combo));
             holdFromElsewhere(s, {&w, combo, [combo] { return QString::number(combo->currentIndex()); }, nullptr,
                                   "Down", 116, false});
         }},
        {"ModalDialogSpinBox",
         [](SwitcherWindow& w, sim::SimSwitcher& s) {
             OnThePage on(w);
             ASSERT_TRUE(on.ok());
             QDialog dialog(&w);
             dialog.setWindowModality(Qt::ApplicationModal);
             auto* box = new QSpinBox(&dialog);
             box->setRange(0, 100000);
             dialog.show();
             ASSERT_TRUE(waitUntil([&] { return QApplication::activeModalWidget() == &dialog; }));
             box->setFocus();
             holdFromElsewhere(s, {&dialog, box, [box] { return box->text(); }, nullptr, "Up", 111, false});
         }},
        // The Save As dialog, modal, with the keyboard on its file name.
        {"SaveAsFileName",
         [](SwitcherWindow& w, sim::SimSwitcher& s) {
             OnThePage on(w);
             ASSERT_TRUE(on.ok());
             QTemporaryDir dir;
             ASSERT_TRUE(dir.isValid());
             Settings::getInstance()->setProfilePath(dir.path());
             QString opened;
             EXPECT_TRUE(whileShown(
                 w, [] { return xdotool({"key", "ctrl+shift+s"}); },
                 [&](QWidget* top) {
                     auto* d = qobject_cast<QFileDialog*>(top);
                     auto* name = d ? d->findChild<QLineEdit*>("fileNameEdit") : nullptr;
                     if (!name)
                         return false;
                     opened = name->text();
                     holdFromElsewhere(s, {d, name, [name] { return name->text(); }, nullptr, "a", 38, true});
                     return keyboardTo(d, name) && xdotool({"key", "Escape"});
                 }))
                 << "no Save As dialog with a file name";
             EXPECT_FALSE(opened.isEmpty());
             EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
         }},
    };
    return rows;
}

class HeldKeys : public ::testing::TestWithParam<HeldKeysRow> {};

TEST_P(HeldKeys, FromElsewhereReachNoWidgetUntilPressedAgain)
{
    if (!canDriveX())
        FAIL() << "Xvfb or xdotool is not on PATH (scripts/install-deps installs them)";
    runUnderXvfb(sim::Topology::Studio(), GetParam().drive);
}

INSTANTIATE_TEST_SUITE_P(Widgets, HeldKeys, ::testing::ValuesIn(heldKeysRows()),
                         [](const ::testing::TestParamInfo<HeldKeysRow>& info) { return info.param.name; });

// The window binds the classic mixer of the switcher it connects to a MIDI surface (the fake
// back-end) while MIDI is enabled: a fader on the surface moves an input gain at the switcher;
// with MIDI turned off in the settings the surface's controls are ignored.
void driveMidi(SwitcherWindow& window, sim::SimSwitcher& sim, vynmidi::FakeBackend& fake, const std::string& port)
{
    if (!waitUntil([&] { return window.isConnected(); })) {
        ADD_FAILURE() << "not connected";
        return;
    }
    EXPECT_TRUE(waitUntil([&] { return fake.openInputs(port) == 1; }, 5000)) << "no session within the scan period";
    const auto gain = [&](uint16_t id) {
        sim::Bytes probe = sim::MakeAtom("AMIP", 12);
        sim::ByteWriter(probe).u16(8, id);
        return sim::Get16(sim.switcherState().Get(probe), 18);
    };
    // Audio inputs 0-3 follow the first video inputs: strip 1 is input 1.
    fake.deliver(port, {0xE1, 0x7F, 0x7F}); // strip 1's fader to the top: +6 dB
    EXPECT_TRUE(waitUntil([&] { return gain(1) > 60000; }));
    // MIDI off: the binding lets go of the mixer, the surface's controls are ignored.
    Settings::getInstance()->setMidiEnabled(false);
    fake.deliver(port, {0xE2, 0x7F, 0x7F});
    // MIDI on again: a new binding, whose session the next scan opens; its fader moves input 3.
    Settings::getInstance()->setMidiEnabled(true);
    EXPECT_TRUE(waitUntil([&] {
        fake.deliver(port, {0xE3, 0x7F, 0x7F});
        return gain(3) > 60000;
    }));
    EXPECT_EQ(gain(2), 32768) << "a fader moved while MIDI was off";
    EXPECT_EQ(fake.openInputs(port), 1);
}

const char kStopped[] = "MIDI control stopped";
const char kServerStopped[] = "The MIDI server of the control surface has stopped. MIDI control resumes by itself "
                              "once the server and the surface are back.";
const char kSurfaceGone[] = "The control surface has been disconnected. MIDI control resumes by itself once the "
                            "surface is back.";

// The surface's MIDI server stops: the footer says MIDI control stopped until the surface is
// bound again by itself, and says nothing once MIDI is turned off, which a binding let go never
// resumes.
void driveMidiServerStops(SwitcherWindow& window, vynmidi::FakeBackend& fake, const std::string& port)
{
    if (!waitUntil([&] { return window.isConnected(); })) {
        ADD_FAILURE() << "not connected";
        return;
    }
    MainFooter* footer = window.footer();
    const auto noted = [&] { return footer->noteTitle() == kStopped; };
    ASSERT_TRUE(waitUntil([&] { return fake.openInputs(port) == 1; }, 5000)) << "no session within the scan period";
    EXPECT_FALSE(noted());
    fake.stopService();
    ASSERT_TRUE(waitUntil(noted, 5000)) << "nothing said that MIDI control stopped";
    EXPECT_EQ(footer->noteText(), kServerStopped);
    EXPECT_EQ(fake.openInputs(port), 0);
    fake.startService();
    EXPECT_TRUE(waitUntil([&] { return fake.openInputs(port) == 1 && !noted(); }, 5000));

    fake.stopService();
    ASSERT_TRUE(waitUntil(noted, 5000));
    Settings::getInstance()->setMidiEnabled(false);
    EXPECT_TRUE(waitUntil([&] { return !noted(); }));
    Settings::getInstance()->setMidiEnabled(true);
    fake.startService();
    EXPECT_TRUE(waitUntil([&] { return fake.openInputs(port) == 1; }, 5000));
    EXPECT_FALSE(noted());
    EXPECT_EQ(fake.createdBesideLost(), 0);
}

// The preview bus's button of an input, by its caption.
SwitcherControlButton* previewButton(SwitcherControlView* page, const QString& caption)
{
    for (BusSelectionView* bus : page->findChildren<BusSelectionView*>())
        if (bus->isVisible() && bus->lowerRow())
            for (SwitcherControlButton* b : bus->lowerRow()->visibleButtons())
                if (b->text() == caption)
                    return b;
    return nullptr;
}

// Each way the surface is lost (its server stopped, the ALSA sequencer gone, the surface
// unplugged): the footer says what stopped, and meanwhile a digit and a click on a Preview
// button reach the switcher at once, as do digits typed while the note goes when the surface is
// bound again. The window keeps the keyboard throughout.
void driveShowGoesOnWithoutTheSurface(SwitcherWindow& window, sim::SimSwitcher& sim, vynmidi::FakeBackend& fake,
                                      const std::string& port)
{
    OnThePage on(window);
    ASSERT_TRUE(on.ok());
    ASSERT_TRUE(waitUntil([&] { return fake.openInputs(port) == 1; }, 5000)) << "no session within the scan period";
    MainFooter* footer = window.footer();
    struct Loss {
        const char* name;
        std::function<void()> lose, back;
        const char* text;
    };
    const Loss losses[] = {
        {"the JACK server stopped", [&] { fake.stopService(); }, [&] { fake.startService(); }, kServerStopped},
        {"the ALSA sequencer gone",
         [&] {
             fake.failCreate(true, "the ALSA sequencer cannot be opened");
             fake.unplug(port);
         },
         [&] {
             fake.plug(port);
             fake.failCreate(false);
         },
         kServerStopped},
        {"the surface unplugged", [&] { fake.unplug(port); }, [&] { fake.plug(port); }, kSurfaceGone},
    };
    const auto previewsReach = [&](const Sent& before, std::vector<int> added) {
        std::vector<int> want = before.previews;
        want.insert(want.end(), added.begin(), added.end());
        return waitUntil([&] { return selections(sim, "CPvI") == want; }, 5000);
    };
    for (const Loss& loss : losses) {
        SCOPED_TRACE(loss.name);
        loss.lose();
        ASSERT_TRUE(waitUntil([&] { return footer->noteTitle() == kStopped; }, 5000)) << "no note";
        EXPECT_EQ(footer->noteText(), loss.text);
        EXPECT_EQ(QApplication::activeWindow(), &window);

        const Sent before(sim);
        EXPECT_TRUE(xdotool({"key", "3"}));
        EXPECT_TRUE(previewsReach(before, {3})) << "a digit was lost";
        SwitcherControlButton* cam4 = previewButton(on.page, "CAM4");
        ASSERT_NE(cam4, nullptr);
        EXPECT_TRUE(clickAt(globalCentre(cam4)));
        EXPECT_TRUE(previewsReach(before, {3, 4})) << "a click on the Preview bus was lost";

        const Sent beforeBack(sim);
        loss.back();
        EXPECT_TRUE(xdotool({"key", "5"}));
        EXPECT_TRUE(waitUntil([&] { return footer->noteTitle().isEmpty() && fake.openInputs(port) == 1; }, 5000))
            << "the note stayed";
        EXPECT_TRUE(xdotool({"key", "6"}));
        EXPECT_TRUE(previewsReach(beforeBack, {5, 6})) << "a digit typed as the note went was lost";
        EXPECT_EQ(QApplication::activeWindow(), &window);
    }
    EXPECT_EQ(on.lockChanges.count(), 0);
}

// The program with MIDI enabled, in a process of its own, against a switcher with the classic
// mixer, its surface `port` on the fake back-end.
using SurfaceDriver = std::function<void(SwitcherWindow&, sim::SimSwitcher&, vynmidi::FakeBackend&, const std::string&)>;
// With `x`, on an Xvfb server of its own and driven by xdotool; offscreen otherwise.
// With `serviceDown`, its MIDI server is not running when the program starts.
void runWithFakeSurface(const SurfaceDriver& drive, bool x = false, bool serviceDown = false)
{
    testsupport::inItsOwnProcess([&] {
        if (!x)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        vynmidi::FakeBackend fake;
        const std::string port = "X-Touch:X-Touch MIDI 1 20:0";
        fake.plug(port);
        if (serviceDown)
            fake.stopService();
        vynmidi::setBackend(&fake);
        sim::Topology t = switcher();
        t.classicAudio = true;
        t.audioInputs = 4;
        t.audioMonitorOut = true;
        const Driver driver = [&](SwitcherWindow& w, sim::SimSwitcher& s) { drive(w, s, fake, port); };
        if (x)
            runOnXvfb(t, true, driver);
        else
            runProgram(t, true, driver);
        vynmidi::setBackend(nullptr);
    });
}

TEST(MidiSurface, TheWindowBindsTheClassicMixerWhileMidiIsEnabled) { runWithFakeSurface(driveMidi); }

TEST(MidiSurface, TheWindowSaysMidiControlStoppedWhileTheSurfacesServerIsGone)
{
    runWithFakeSurface([](SwitcherWindow& w, sim::SimSwitcher&, vynmidi::FakeBackend& fake, const std::string& port) {
        driveMidiServerStops(w, fake, port);
    });
}

// MIDI control enabled with no MIDI server from the start: the footer says so as it says a
// lost server, and the note goes once the server is there and the surface bound.
TEST(MidiSurface, TheWindowSaysMidiControlIsUnavailableWhenNoServerRunsFromTheStart)
{
    runWithFakeSurface(
        [](SwitcherWindow& window, sim::SimSwitcher&, vynmidi::FakeBackend& fake, const std::string& port) {
            ASSERT_TRUE(waitUntil([&] { return window.isConnected(); }));
            MainFooter* footer = window.footer();
            ASSERT_TRUE(waitUntil([&] { return footer->noteTitle() == "MIDI control unavailable"; }, 5000))
                << "the footer says nothing: " << footer->noteTitle().toStdString();
            EXPECT_EQ(footer->noteText().toStdString(),
                      "No MIDI server was running for the control surface when MIDI control started. MIDI control "
                      "starts by itself once a server and the surface are there.");
            EXPECT_EQ(fake.openInputs(port), 0);
            fake.startService();
            EXPECT_TRUE(waitUntil([&] { return fake.openInputs(port) == 1 && footer->noteTitle().isEmpty(); }, 5000));
        },
        false, true);
}

// The server stops under the bound surface and the scans go on without it: the footer keeps
// saying MIDI control stopped, never that no server was running when it started. Back without
// the surface, it says the surface is gone; the note goes once the surface is bound again.
TEST(MidiSurface, TheWindowKeepsSayingMidiControlStoppedWhileTheServerStaysAway)
{
    runWithFakeSurface([](SwitcherWindow& window, sim::SimSwitcher&, vynmidi::FakeBackend& fake,
                          const std::string& port) {
        ASSERT_TRUE(waitUntil([&] { return window.isConnected(); }));
        ASSERT_TRUE(waitUntil([&] { return fake.openInputs(port) == 1; }, 5000)) << "no session within the scan period";
        MainFooter* footer = window.footer();
        QStringList shown;
        QObject listening; // goes before `shown`
        QObject::connect(footer, &MainFooter::noteChanged, &listening, [&](const QString& title, const QString& text) {
            if (!title.isEmpty())
                shown << title + " / " + text;
        });
        fake.stopService();
        ASSERT_TRUE(waitUntil([&] { return footer->noteTitle() == kStopped; }, 5000)) << "nothing said";
        // A whole scan more without the server, the first one after it was found gone.
        const int calls = fake.createCalls();
        ASSERT_TRUE(waitUntil([&] { return fake.createCalls() >= calls + 2; }, 5000)) << "no scan ran";
        fake.unplug(port);
        fake.startService();
        EXPECT_TRUE(waitUntil([&] { return footer->noteText() == kSurfaceGone; }, 5000))
            << "the footer says: " << footer->noteTitle().toStdString() << " / " << footer->noteText().toStdString();
        EXPECT_EQ(shown,
                  (QStringList{QString(kStopped) + " / " + kServerStopped, QString(kStopped) + " / " + kSurfaceGone}))
            << "every note shown: " << shown.join(" | ").toStdString();
        fake.plug(port);
        EXPECT_TRUE(waitUntil([&] { return fake.openInputs(port) == 1 && footer->noteTitle().isEmpty(); }, 5000));
    });
}

// The bound surface starts returning what the program sends (its soft thru switched on): the
// refresh and the LEDs that come back never reach the switcher, no note is shown, the surface
// stays bound and a hand's move on it reaches the switcher once. Then another program connects
// the program's output to its input: the footer says the loop was broken, naming the surface,
// which is bound again by itself, and the note goes.
TEST(MidiSurface, TheWindowSetsAsideWhatComesBackAndBreaksALoopAnotherProgramMade)
{
    runWithFakeSurface([](SwitcherWindow& window, sim::SimSwitcher& sim, vynmidi::FakeBackend& fake,
                          const std::string& port) {
        ASSERT_TRUE(waitUntil([&] { return window.isConnected(); }));
        ASSERT_TRUE(waitUntil([&] { return fake.openInputs(port) == 1; }, 5000)) << "no session within the scan period";
        MainFooter* footer = window.footer();
        QStringList shown;
        QObject listening; // goes before `shown`
        QObject::connect(footer, &MainFooter::noteChanged, &listening, [&](const QString& title, const QString& text) {
            if (!title.isEmpty())
                shown << title + " / " + text;
        });
        const int unechoed = int(fake.sent(port).size());
        fake.setEcho(port, true, 5);
        // The surface refresh three seconds after binding goes out and comes back.
        ASSERT_TRUE(waitUntil([&] { return fake.sent(port).size() > 20; }, 10000)) << "no refresh";
        const size_t atomsBefore = sim.atoms().size();
        ASSERT_TRUE(waitUntil(
            [&] { return fake.echoed(port) >= int(fake.sent(port).size()) - unechoed && fake.openInputs(port) == 1; },
            10000))
            << "came back: " << fake.echoed(port);
        EXPECT_EQ(fake.openInputs(port), 1);
        EXPECT_TRUE(footer->noteTitle().isEmpty()) << footer->noteTitle().toStdString();
        // A hand moves fader 3 to the top, after all that came back: its atom is the only one.
        fake.deliver(port, {0xE2, 0x7F, 0x7F});
        ASSERT_TRUE(waitUntil([&] { return sim.atoms().size() > atomsBefore; }, 5000)) << "the move did not arrive";
        ASSERT_TRUE(waitUntil([&] { return fake.echoed(port) >= int(fake.sent(port).size()) - unechoed; }, 10000));
        EXPECT_EQ(sim.atoms().size() - atomsBefore, 1u) << "what came back reached the switcher";
        EXPECT_EQ(sim.atomCount(sim::FourCC("CAMI")), 1u);
        // Replugged without its echo, then a loop another program makes, with no move: told within
        // a few scans, broken, and the surface bound again.
        fake.setEcho(port, false);
        fake.unplug(port);
        ASSERT_TRUE(waitUntil([&] { return fake.openInputs(port) == 0; }, 5000));
        fake.plug(port);
        ASSERT_TRUE(waitUntil([&] { return fake.openInputs(port) == 1 && footer->noteTitle().isEmpty(); }, 5000));
        shown.clear();
        ASSERT_TRUE(fake.connectOwnLoop()) << "the program's own ports are not listed";
        ASSERT_TRUE(waitUntil([&] { return footer->noteTitle() == "MIDI loop broken"; }, 8000))
            << "nothing said; gone round: " << fake.loopedRound();
        EXPECT_EQ(footer->noteText().toStdString(),
                  "A connection another program made sent what this program sends to the control surface \"" + port +
                      "\" back to its own MIDI input. MIDI control opened its ports again without it and goes on.");
        EXPECT_FALSE(fake.ownLoopConnected());
        EXPECT_EQ(fake.openInputs(port), 1);
        EXPECT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
        EXPECT_TRUE(waitUntil([&] { return footer->noteTitle().isEmpty(); }, 30000)) << "the note stayed";
    });
}

// No server from the start, then one without the surface: the note that none was running goes,
// as no note is shown at a start with a server and no surface, and none comes when the surface
// is bound.
TEST(MidiSurface, TheWindowDropsTheNoServerNoteOnceAServerRunsWithoutTheSurface)
{
    runWithFakeSurface(
        [](SwitcherWindow& window, sim::SimSwitcher&, vynmidi::FakeBackend& fake, const std::string& port) {
            ASSERT_TRUE(waitUntil([&] { return window.isConnected(); }));
            MainFooter* footer = window.footer();
            ASSERT_TRUE(waitUntil([&] { return footer->noteTitle() == "MIDI control unavailable"; }, 5000))
                << "the footer says nothing: " << footer->noteTitle().toStdString();
            fake.unplug(port);
            fake.startService();
            EXPECT_TRUE(waitUntil([&] { return footer->noteTitle().isEmpty(); }, 5000))
                << "the footer still says: " << footer->noteTitle().toStdString() << " / "
                << footer->noteText().toStdString();
            QStringList shown;
            QObject listening; // goes before `shown`
            QObject::connect(footer, &MainFooter::noteChanged, &listening,
                             [&](const QString& title, const QString& text) {
                                 if (!title.isEmpty())
                                     shown << title + " / " + text;
                             });
            fake.plug(port);
            EXPECT_TRUE(waitUntil([&] { return fake.openInputs(port) == 1; }, 5000)) << "the surface was not bound";
            EXPECT_TRUE(shown.isEmpty()) << "notes shown: " << shown.join(" | ").toStdString();
        },
        false, true);
}

TEST(MidiSurface, WithoutItsSurfaceTheWindowsKeysAndBusesActAtOnceAndTheNoteGoesByItself)
{
    if (!canDriveX())
        FAIL() << "Xvfb or xdotool is not on PATH (scripts/install-deps installs them)";
    runWithFakeSurface(driveShowGoesOnWithoutTheSurface, true);
}

// ---- Notices the program raises on its own ----------------------------------------------------

// The programme bus's button of an input, by its caption.
SwitcherControlButton* programButton(SwitcherControlView* page, const QString& caption)
{
    for (BusSelectionView* bus : page->findChildren<BusSelectionView*>())
        if (bus->isVisible() && bus->upperRow())
            for (SwitcherControlButton* b : bus->upperRow()->visibleButtons())
                if (b->text() == caption)
                    return b;
    return nullptr;
}

// The program's dialogs on show beside the main window, but for the splash screen (which may still
// show at first): the boxes it opened.
QList<QWidget*> boxesOnShow(SwitcherWindow& window)
{
    QList<QWidget*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &window && w->isVisible() && w->inherits("QDialog") && !w->inherits("SwitcherSplashScreen"))
            boxes << w;
    return boxes;
}

// With a notice on show: no box of the program is up, the window keeps the keyboard and its focus,
// and a digit and a click on a bus button under the notice reach the switcher at once, as do a
// click on the Preview bus and a click on the footer's tab beside the note.
void pageActsWithTheNotice(SwitcherWindow& window, sim::SimSwitcher& sim, SwitcherControlView* page, QWidget* focus)
{
    for (QWidget* box : boxesOnShow(window))
        ADD_FAILURE() << "a box is on show: " << box->metaObject()->className() << " "
                      << box->objectName().toStdString() << " at "
                      << box->geometry().x() << "," << box->geometry().y();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QApplication::focusWidget(), focus) << "the focus moved";

    // The programme button nearest the middle of what is on show over the page: a box of the
    // program's, else the note, lies there.
    const QList<QWidget*> boxes = boxesOnShow(window);
    const QPoint middle = boxes.isEmpty() ? window.footer()->note()->mapToGlobal(window.footer()->note()->rect().center())
                                          : boxes.first()->geometry().center();
    SwitcherControlButton* under = nullptr;
    for (BusSelectionView* bus : page->findChildren<BusSelectionView*>())
        if (bus->isVisible() && bus->upperRow())
            for (SwitcherControlButton* b : bus->upperRow()->visibleButtons())
                if (!b->text().isEmpty() && b->isVisible() && (!under || (globalCentre(b) - middle).manhattanLength() < (globalCentre(under) - middle).manhattanLength()))
                    under = b;
    ASSERT_NE(under, nullptr);

    const Sent before(sim);
    EXPECT_TRUE(xdotool({"key", "3"}));
    EXPECT_TRUE(waitUntil([&] { return selections(sim, "CPvI").size() == before.previews.size() + 1; }, 5000))
        << "a digit was lost";
    EXPECT_TRUE(clickAt(globalCentre(under)));
    EXPECT_TRUE(waitUntil([&] { return selections(sim, "CPgI").size() == before.programmes.size() + 1; }, 5000))
        << "a click on the Program bus's " << under->text().toStdString() << " was lost";
    SwitcherControlButton* cam4 = previewButton(page, "CAM4");
    ASSERT_NE(cam4, nullptr);
    EXPECT_TRUE(clickAt(globalCentre(cam4)));
    EXPECT_TRUE(waitUntil([&] { return selections(sim, "CPvI").size() == before.previews.size() + 2; }, 5000))
        << "a click on the Preview bus was lost";
    // The tab beside the note takes its click: the Media page, then the switching page again.
    const QList<TabButton*>& tabs = window.footer()->tabButtons();
    EXPECT_TRUE(clickAt(globalCentre(tabs[MainFooter::MediaTab])));
    EXPECT_TRUE(waitUntil([&] { return Settings::getInstance()->getCurrentTabIndex() == MainFooter::MediaTab; }, 5000))
        << "a click on the Media tab was lost";
    EXPECT_TRUE(clickAt(globalCentre(tabs[MainFooter::SwitcherTab])));
    EXPECT_TRUE(waitUntil([&] { return Settings::getInstance()->getCurrentTabIndex() == MainFooter::SwitcherTab; }, 5000));
    EXPECT_EQ(QApplication::activeWindow(), &window);
}

// Runs `raise`, which makes the program say something on its own, and `check` once the notice is
// on show. `check` runs from a timer: a box that runs a loop of its own (and holds `raise` up) is
// met by it all the same, and what it left open is closed after it.
void whileNoticed(const std::function<void()>& raise, const std::function<bool()>& noticed,
                  const std::function<void()>& check)
{
    bool done = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(waitUntil(noticed, 10000)) << "the notice did not come";
        check();
        PopupDialog::closeAll();
        done = true;
    });
    raise();
    EXPECT_TRUE(waitUntil([&] { return done; }, 120000));
}

// A settings file that cannot be written, mid-show: a note in the footer that takes no key and no
// click (the page's buttons, the one that lies where a box would, and the tab beside the note act
// at once), and goes once the store writes its file again.
void driveStoreProblemMidShow(SwitcherWindow& window, sim::SimSwitcher& sim)
{
    OnThePage on(window);
    ASSERT_TRUE(on.ok());
    QWidget* focus = QApplication::focusWidget();
    Settings* store = Settings::getInstance();
    const QString file = store->fileName();
    // A folder where the file was: a write cannot replace it.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(testsupport::madeFolder(file));
    MainFooter* footer = window.footer();
    whileNoticed([&] { store->setValue("storeProbe", 1); },
                 [&] { return footer->noteTitle() == "The settings cannot be saved"; },
                 [&] { pageActsWithTheNotice(window, sim, on.page, focus); });
    EXPECT_TRUE(footer->noteText().contains(QDir::toNativeSeparators(file))) << footer->noteText().toStdString();

    ASSERT_TRUE(QDir(file).removeRecursively());
    store->setValue("storeProbe", 2);
    EXPECT_TRUE(waitUntil([&] { return footer->noteTitle().isEmpty(); }, 10000))
        << "the note stayed after the store wrote again";
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("storeProbe").toInt(), 2);
    EXPECT_EQ(QApplication::activeWindow(), &window);
    pageKeysActOnce(sim, Sent(sim), {"5"}, false, false);

    // A later failure in the same run is said again, and goes the same way.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(testsupport::madeFolder(file));
    store->setValue("storeProbe", 3);
    EXPECT_TRUE(waitUntil([&] { return footer->noteTitle() == "The settings cannot be saved"; }, 10000))
        << "a second failure was not said";
    ASSERT_TRUE(QDir(file).removeRecursively());
    store->setValue("storeProbe", 4);
    EXPECT_TRUE(waitUntil([&] { return footer->noteTitle().isEmpty(); }, 10000))
        << "the note stayed after the store wrote again";
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("storeProbe").toInt(), 4);
}

TEST(StoreProblem, TheFootersNoteTakesNoClickAndGoesWhenTheStoreWritesAgain)
{
    if (!canDriveX())
        FAIL() << "Xvfb or xdotool is not on PATH (scripts/install-deps installs them)";
    runUnderXvfb(switcher(), driveStoreProblemMidShow);
}

using CaptureDriver = std::function<void(SwitcherWindow&, sim::SimSwitcher&, MediaLibController&,
                                         SidebarWidgetCapture&, unsigned long long& freeBytes, const QString& takes)>;

// The program under Xvfb with the simulated card Sim Card A chosen in 1080i50, takes going to a
// folder of its own as "Take"; the disk-space monitor reads `freeBytes`. The capture is armed
// before `drive` runs.
void runWithCapture(const CaptureDriver& drive)
{
    testsupport::inItsOwnProcess([&] {
        QTemporaryDir takes;
        ASSERT_TRUE(takes.isValid());
        setenv("IXOR_CAPTURE_DRIVER", IXOR_SIM_CAPTURE_LIB, 1);
        setenv("IXOR_STREAMING_ENCODER_DRIVER", IXOR_SIM_ENCODER_LIB, 1);
        setenv("IXOR_SIM_CAPTURE_CARDS", "Sim Card A:Hi50", 1);
        const QVariantMap settings{{"SidebarSettings_PaletteName_Capture Video", true},
                                   {"captureDeviceName", "Sim Card A"},
                                   {"captureIxorVideoMode", uint(VynFourCC("10i0"))},
                                   {"captureQuality", -1},
                                   {"captureFolder", takes.path()},
                                   {"captureProjectName", "Take"},
                                   {"captureFormatIndex", 0},
                                   {"captureVideo", true},
                                   {"captureTimeLine", false}};
        runOnXvfb(switcher(), false, [&](SwitcherWindow& window, sim::SimSwitcher& sim) {
            auto* controller = window.findChild<MediaLibController*>();
            SidebarWidgetCapture* palette = nullptr;
            ASSERT_TRUE(controller && waitUntil([&] { return (palette = testsupport::capturePalette(window)) != nullptr; }));
            unsigned long long freeBytes = 1ull << 40;
            controller->diskSpaceMonitor()->setFreeSpaceQuery([&freeBytes](const QString&, unsigned long long& bytes) {
                bytes = freeBytes;
                return true;
            });
            ASSERT_TRUE(waitUntil([&] { return palette->lockButton()->isEnabled(); })) << "the card cannot capture";
            QTest::mousePress(palette->lockButton(), Qt::LeftButton);
            QTest::mouseRelease(palette->lockButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return controller->mediaLibState() == Capturing; }));
            drive(window, sim, *controller, *palette, freeBytes, takes.path());
            controller->stopRecord();
            waitUntil([&] { return controller->mediaLibState() == Capturing; });
        }, settings);
    });
}

// A take the disk-space monitor finds below 30 seconds of room: stopped and saved, said in the
// palette's strip and by the footer's note, while the window keeps the keyboard and the page acts
// at once; the note goes when a take records again.
void driveTakeStoppedForRoom(SwitcherWindow& window, sim::SimSwitcher& sim, MediaLibController& controller,
                             SidebarWidgetCapture& palette, unsigned long long& freeBytes, const QString& takes)
{
    OnThePage on(window);
    ASSERT_TRUE(on.ok());
    palette.record();
    ASSERT_TRUE(waitUntil([&] { return controller.mediaLibState() == Recording && controller.frameCounter() >= 10; }));
    QWidget* focus = QApplication::focusWidget();
    MainFooter* footer = window.footer();
    whileNoticed(
        [&] {
            freeBytes = 1000;
            QMetaObject::invokeMethod(controller.diskSpaceMonitor(), "checkDiskSpace");
        },
        [&] { return footer->noteTitle() == "Capture stopped"; },
        [&] { pageActsWithTheNotice(window, sim, on.page, focus); });
    EXPECT_EQ(footer->noteText().toStdString(),
              "The disk has room for less than 30 seconds more, which stopped the recording.");
    ASSERT_TRUE(waitUntil([&] { return controller.mediaLibState() == Capturing; }));
    EXPECT_TRUE(waitUntil([&] { return testsupport::captureStripText(&palette) == "Disk full, saved Take.mov"; }, 5000))
        << testsupport::captureStripText(&palette).toStdString();
    EXPECT_GT(QFileInfo(takes + "/Take.mov").size(), 0);

    freeBytes = 1ull << 40;
    palette.record();
    EXPECT_TRUE(waitUntil([&] { return controller.mediaLibState() == Recording; }));
    EXPECT_TRUE(waitUntil([&] { return footer->noteTitle().isEmpty(); }, 5000)) << "the note stayed";
}

// REC with less than 30 seconds of room: refused, said in the strip and by the footer's note, the
// page acting at once meanwhile.
void driveRecordRefusedForRoom(SwitcherWindow& window, sim::SimSwitcher& sim, MediaLibController& controller,
                               SidebarWidgetCapture& palette, unsigned long long& freeBytes, const QString&)
{
    OnThePage on(window);
    ASSERT_TRUE(on.ok());
    QWidget* focus = QApplication::focusWidget();
    MainFooter* footer = window.footer();
    freeBytes = 1000;
    whileNoticed([&] { QMetaObject::invokeMethod(&palette, "onRecordBtnClicked"); },
                 [&] { return footer->noteTitle() == "Capture not started"; },
                 [&] { pageActsWithTheNotice(window, sim, on.page, focus); });
    EXPECT_EQ(testsupport::captureStripText(&palette).toStdString(), "Not started: disk almost full");
    EXPECT_EQ(controller.mediaLibState(), Capturing);
    EXPECT_FALSE(palette.recordButton()->isChecked());
}

TEST(CaptureNotice, ATakeStoppedBelowThirtySecondsOfRoomLeavesThePageActing)
{
    if (!canDriveX())
        FAIL() << "Xvfb or xdotool is not on PATH (scripts/install-deps installs them)";
    runWithCapture(driveTakeStoppedForRoom);
}

TEST(CaptureNotice, RecRefusedForRoomLeavesThePageActing)
{
    if (!canDriveX())
        FAIL() << "Xvfb or xdotool is not on PATH (scripts/install-deps installs them)";
    runWithCapture(driveRecordRefusedForRoom);
}

} // namespace
