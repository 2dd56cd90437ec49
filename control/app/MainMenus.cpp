// The main window's menu bar and its keys.
#include "SwitcherWindow.h"

#include "AuxMenu.h"
#include "COMPtr.h"
#include "KeyboardShortcuts.h"
#include "PreferencesDialog.h"
#include "ProfileIndicator.h"
#include "Tabs.h"
#include "VynNativeKeys.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherVideoAPI.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTimer>

namespace {

// Who holds the keyboard around the menu bar. A menu of the bar that closes, by Escape among
// other ways, leaves the bar holding the keyboard with nothing on screen saying so (at once, or
// once the window is active again): the keyboard goes back to the widget that had it before, or
// the window itself. Alt pressed alone still gives the bar the keyboard; while the bar holds it,
// its property "holdsKeys" draws the current title highlighted, and Escape or a click in the
// window, on the bar's empty part too, gives the keyboard back.
// In a menu of the bar (a submenu too) only the arrow keys move the highlight: Space, Tab and the
// paging keys do nothing (Space would highlight the first entry, Start Recording among them, and
// Tab moves as Down does). Return and Enter pick only the entry the arrow keys highlighted, not
// one the pointer rests on; a menu opened from the keyboard (Alt with its letter, or a key of the
// bar) highlights its first entry as the arrow keys would, so Return picks it and Down moves on
// from it, in a menu of one entry too. A held key's repeats pick nothing in a menu: only the arrow
// keys repeat there.
class MenuBarKeyboard : public QObject {
public:
    explicit MenuBarKeyboard(QMenuBar* bar) : QObject(bar), m_bar(bar)
    {
        bar->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now != m_bar)
                m_before = now;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_bar)
            return menuEvent(qobject_cast<QMenu*>(watched), event);
        switch (event->type()) {
        case QEvent::ActionAdded:
            if (QMenu* menu = static_cast<QActionEvent*>(event)->action()->menu()) {
                connect(menu, &QMenu::aboutToHide, this, &MenuBarKeyboard::giveBackLater, Qt::UniqueConnection);
                watchMenu(menu);
            }
            break;
        case QEvent::FocusIn:
            // The focus the window had when it lost the activation, the bar's after a menu.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
                giveBackLater();
            showHolding(true);
            break;
        case QEvent::FocusOut:
            showHolding(false);
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // A key that comes before the keyboard went back (in the same batch of window
            // events as the Escape) goes where the keyboard goes.
            if (QWidget* target = m_pending ? giveBack() : nullptr) {
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                               key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                               key->count());
                QCoreApplication::sendEvent(target, &copy);
                return true;
            }
            if (key->key() == Qt::Key_Escape)
                giveBackLater();
            return byKeyboard(m_bar, event);
        }
        case QEvent::Shortcut:
            // Alt with a title's letter.
            return byKeyboard(m_bar, event);
        case QEvent::MouseButtonPress:
            if (!m_bar->actionAt(static_cast<QMouseEvent*>(event)->pos()))
                giveBackLater();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A menu of the bar and, as they are added, its submenus.
    void watchMenu(QMenu* menu)
    {
        menu->removeEventFilter(this);
        menu->installEventFilter(this);
        connect(menu, &QMenu::hovered, this, &MenuBarKeyboard::highlighted, Qt::UniqueConnection);
        for (QAction* action : menu->actions())
            if (action->menu())
                watchMenu(action->menu());
    }
    bool menuEvent(QMenu* menu, QEvent* event)
    {
        if (!menu)
            return false;
        if (event->type() == QEvent::ActionAdded) {
            if (QMenu* submenu = static_cast<QActionEvent*>(event)->action()->menu())
                watchMenu(submenu);
            return false;
        }
        if (event->type() == QEvent::Hide)
            m_arrowed = nullptr;
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
        if (arrow)
            return byKeyboard(menu, event);
        if (static_cast<QKeyEvent*>(event)->isAutoRepeat())
            return true;
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return !menu->activeAction() || menu->activeAction() != m_arrowed;
        case Qt::Key_Space:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
        }
    }
    // Handled here, so that the highlight it makes (in the menu it may open too) is known.
    bool byKeyboard(QWidget* receiver, QEvent* event)
    {
        m_arrowing = true;
        static_cast<QObject*>(receiver)->event(event);
        m_arrowing = false;
        return true;
    }
    // A highlight the keyboard did not make (the pointer's) picks nothing.
    void highlighted(QAction* action) { m_arrowed = m_arrowing ? action : nullptr; }
    void showHolding(bool holding)
    {
        m_bar->setProperty("holdsKeys", holding);
        m_bar->style()->unpolish(m_bar);
        m_bar->style()->polish(m_bar);
        m_bar->update();
    }
    // Once the event at hand is done: another menu of the bar may open instead.
    void giveBackLater()
    {
        m_pending = true;
        QTimer::singleShot(0, this, &MenuBarKeyboard::giveBack);
    }
    // The widget given the keyboard, or null when the bar does not hold it (or a menu is open).
    QWidget* giveBack()
    {
        m_pending = false;
        if (!m_bar->hasFocus() || QApplication::activePopupWidget())
            return nullptr;
        QWidget* window = m_bar->window();
        QWidget* before = m_before;
        if (!before || !before->isVisible() || !before->isEnabled() || before->window() != window)
            before = window;
        before->setFocus(Qt::MenuBarFocusReason);
        return before;
    }

    QMenuBar* m_bar;
    QPointer<QWidget> m_before; // the last focus that was not the bar's
    QPointer<QAction> m_arrowed; // the entry an arrow key highlighted, while it stays highlighted
    bool m_arrowing = false;     // a key of the menus or the bar is being handled
    bool m_pending = false;     // the keyboard goes back once the event at hand is done
};

// Every key let go in a window of the program, a menu, a dialog or the bar among them, is let go
// for the key tracker as well: a key pressed on the page and let go elsewhere would stay held, and
// its next press there would be lost. The tracker ignores a key it does not hold, so the window's
// own release, which passes here first, changes nothing more. So is a key the display server let
// go while its release went nowhere (to a window a modal dialog blocked).
class KeyReleasesAnywhere : public QObject {
public:
    explicit KeyReleasesAnywhere(SwitcherWindow* window) : QObject(window), m_window(window)
    {
        qApp->installEventFilter(this);
        VynKeyRepeats::instance().whenLetGo(this, [window](uint32_t key) { emit window->nativeKeyUp(key); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A key event from the platform reaches its native window first.
        if (event->type() == QEvent::KeyRelease && watched->isWindowType()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat())
                emit m_window->nativeKeyUp(vynNativeKeyCode(*key));
        }
        return false;
    }

private:
    SwitcherWindow* m_window;
};

} // namespace

void SwitcherWindow::watchKeyReleases() { new KeyReleasesAnywhere(this); }

void SwitcherWindow::createMenuBar()
{
    QMenuBar* bar = menuBar();
    new MenuBarKeyboard(bar);

    auto* preferences = new QAction(tr("Preferences", "menu item"), this);
    preferences->setMenuRole(QAction::PreferencesRole);
    preferences->setShortcut(QKeySequence::Preferences);
    preferences->setStatusTip(tr("Modify Preferences"));
    connect(preferences, &QAction::triggered, this, &SwitcherWindow::displayPreferencesDialog);

    auto* connection = new QAction(tr("Connection...", "menu item for connection dialog"), this);
    connection->setMenuRole(QAction::ApplicationSpecificRole);
    connection->setStatusTip(tr("Modify Connection", "menu item status tip"));
    connect(connection, &QAction::triggered, this, &SwitcherWindow::displayConnectionDialog);

    auto* exit = new QAction(tr("Exit", "menu item"), this);
    exit->setMenuRole(QAction::QuitRole);
    exit->setShortcut(QKeySequence::Quit);
    exit->setStatusTip(tr("Exit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    m_fileMenu = bar->addMenu(tr("&File", "menu"));
    m_fileMenu->addSeparator();
    m_profileMenu = new ProfileMenu(this, m_fileMenu);
    auto* indicator = qobject_cast<ProfileIndicator*>(m_footer->profileIndicator());
    connect(m_profileMenu, &ProfileMenu::taskStatusChanged, indicator, &ProfileIndicator::update);
    connect(m_profileMenu, &ProfileMenu::taskStatusChanged, this, &SwitcherWindow::onProfileTaskStatusChanged);
    connect(indicator, &ProfileIndicator::cancelPressed, m_profileMenu, &ProfileMenu::cleanUp);
    connect(&m_switcher, &APISwitcherCallback::disconnected, m_profileMenu, &ProfileMenu::onDisconnect);
    m_fileMenu->addSeparator();
    m_presetsMenu = new PresetsMenu(m_fileMenu);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(connection);
    m_fileMenu->addAction(preferences);
    m_fileMenu->addAction(exit);

    m_helpMenu = new QMenu(tr("&Help", "menu item"), this);
    auto* about = m_helpMenu->addAction(tr("About", "menu item: automatically appears as 'About IXOR Software Control' on Mac"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &SwitcherWindow::displayAboutDialog);

    m_macrosMenu = new QMenu(tr("Macros", "menu"), this);
    auto* macros = m_macrosMenu->addAction(tr("Macros", "menu item"));
    macros->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    connect(macros, &QAction::triggered, this, &SwitcherWindow::toggleMacroDialog);

    m_outputsMenu = new QMenu(tr("Outputs", "menu"), this);
    m_streamMenu = new StreamMenu(this, this);
    m_recordMenu = new RecordMenu(this);

    bar->addMenu(m_macrosMenu);
    bar->addMenu(m_outputsMenu);
    bar->addMenu(m_streamMenu);
    bar->addMenu(m_recordMenu);
    bar->addMenu(m_helpMenu);
    m_streamMenu->menuAction()->setVisible(false);
    m_recordMenu->menuAction()->setVisible(false);
}

void SwitcherWindow::closeMenu(QMenu* menu)
{
    // No native menu objects here: every menu closes as a widget.
    if (menu)
        menu->close();
}

void SwitcherWindow::updateMenu()
{
    for (QMenu* menu : m_outputMenus) {
        closeMenu(menu);
        if (m_outputsGrouped)
            m_outputsMenu->removeAction(menu->menuAction());
        else
            menuBar()->removeAction(menu->menuAction());
    }
    qDeleteAll(m_outputMenus);
    m_outputMenus.clear();

    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        closeMenu(menu);

    IVynSwitcher* switcher = m_switcher.getInterface();
    if (!switcher) {
        m_macrosMenu->menuAction()->setVisible(false);
        m_outputsMenu->menuAction()->setVisible(false);
        return;
    }
    m_macrosMenu->menuAction()->setVisible(true);

    IVynSwitcherInputIterator* rawIterator = nullptr;
    if (switcher->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(&rawIterator)) != S_OK ||
        !rawIterator)
        return;
    auto iterator = COMPtr<IVynSwitcherInputIterator>::adopt(rawIterator);
    int auxIndex = 0;
    IVynSwitcherInput* rawInput = nullptr;
    while (iterator->Next(&rawInput) == S_OK && rawInput) {
        auto input = COMPtr<IVynSwitcherInput>::adopt(rawInput);
        rawInput = nullptr;
        IVynSwitcherInputAux* aux = nullptr;
        if (input->QueryInterface(IID_IVynSwitcherInputAux, reinterpret_cast<LPVOID*>(&aux)) == S_OK && aux) {
            m_outputMenus.append(new AuxMenu(switcher, input.get(), auxIndex++, this));
            aux->Release();
        }
    }

    bool configurable = false;
    if (switcher->GetAreOutputsConfigurable(&configurable) != S_OK)
        return;
    m_outputsGrouped = configurable && m_outputMenus.size() > 1;
    m_outputsMenu->menuAction()->setVisible(m_outputsGrouped);
    for (QMenu* menu : m_outputMenus) {
        if (m_outputsGrouped)
            m_outputsMenu->addMenu(menu);
        else
            menuBar()->insertMenu(m_helpMenu->menuAction(), menu);
    }

    auto offers = [switcher](REFIID iid) {
        IUnknown* feature = nullptr;
        if (switcher->QueryInterface(iid, reinterpret_cast<LPVOID*>(&feature)) != S_OK || !feature)
            return false;
        feature->Release();
        return true;
    };
    closeMenu(m_recordMenu);
    m_recordMenu->menuAction()->setVisible(offers(IID_IVynSwitcherRecordAV));
    closeMenu(m_streamMenu);
    m_streamMenu->menuAction()->setVisible(offers(IID_IVynSwitcherStreamRTMP));
}

void SwitcherWindow::keyPressEvent(QKeyEvent* event)
{
    QMainWindow::keyPressEvent(event);
    // Keys a text field passes on (Control with a digit) are still typed there. While a menu is
    // open or the bar holds the keyboard (after Alt alone) the keys the bar does not use pass up
    // here from it: they are the menu's, not the page's.
    const bool menuKeys = QApplication::activePopupWidget() || menuBar()->hasFocus();
    if (!event->isAutoRepeat() && !menuKeys && !vynWidgetTakesText(QApplication::focusWidget()))
        emit nativeKeyDown(vynNativeKeyCode(*event));
}

void SwitcherWindow::keyReleaseEvent(QKeyEvent* event)
{
    QMainWindow::keyReleaseEvent(event);
    if (!event->isAutoRepeat())
        emit nativeKeyUp(vynNativeKeyCode(*event));
}

int SwitcherWindow::currentBlockForKeys() const
{
    return m_footer->tabs()->currentIndex() != 0 ? -1 : m_switchingPage->firstVisibleMEBlock();
}

void SwitcherWindow::keyPressed(VynKey key)
{
    Keyboard* keyboard = Keyboard::instance();
    if (key == kVynKeyM && keyboard->isKeyDown(kVynKeyCommand))
        showMinimized();
    if (!isConnected())
        return;
    KeyboardShortcuts::getInstance()->handleKeyPress(key, currentBlockForKeys());
    if (key == kVynKeyLeft || key == kVynKeyRight) {
        const int offset = key == kVynKeyLeft ? -1 : 1;
        if (keyboard->isKeyDown(kVynKeyShift))
            m_footer->tabs()->activateByOffset(offset);
        else if (keyboard->isKeyDown(kVynKeyOption))
            m_switchingPage->spinBlock(offset);
    }
}

void SwitcherWindow::keyReleased(VynKey key)
{
    KeyboardShortcuts::getInstance()->handleKeyRelease(key, currentBlockForKeys());
}
