/*
 * Builds menus whose items carry integer ids and opens them at a point supplied by a positioner.
 * The menu comes into being on first use: adding an item, a separator or a minimum width creates
 * it, while lookups and show() do nothing before that. A choice travels from QMenu::triggered
 * through selectedItem() and leaves as activated(id). While open, the menu also filters events of
 * the whole application, so that it can close or swallow wheel turns that happen outside it.
 */
#include "PopupMenus.h"

#include "SwitcherComboBox.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QWheelEvent>

// --- CustomMenu -------------------------------------------------------------------------------------

CustomMenu::CustomMenu(QWidget* parent) : QMenu(parent)
{
    // QWidget::setStyle() does not take ownership, so one object created on first use can serve
    // all these menus and outlive each of them.
    static MyComboStyle* style = new MyComboStyle;
    setStyle(style);
    setWindowFlags(windowFlags() | Qt::BypassGraphicsProxyWidget);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(0.98);
    // On the application object the filter is offered events of other widgets too, which is why
    // eventFilter() returns early while the menu is hidden.
    QCoreApplication::instance()->installEventFilter(this);
}

CustomMenu::~CustomMenu()
{
    // instance() is null once the application object is gone; a menu destroyed that late has
    // nothing to unregister from.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool CustomMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this || !isVisible())
        return false;
    switch (event->type()) {
    // The position is worked out once, in show(), so the menu closes rather than stay behind when
    // the main window changes size.
    case QEvent::Resize:
        if (watched == GetMainWindow())
            hide();
        break;
    case QEvent::NonClientAreaMouseButtonPress:
        hide();
        break;
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // A wheel turn outside the menu is swallowed, so nothing behind it scrolls while it is
        // open. The global position is mapped because the watched object may be another widget
        // with its own coordinates.
        if (!rect().contains(mapFromGlobal(wheel->globalPosition().toPoint())))
            return true;
        break;
    }
    default:
        break;
    }
    return false;
}

void CustomMenu::mousePressEvent(QMouseEvent* event)
{
    // The attribute stops Qt from replaying the press to the widget below when the popup closes,
    // so it has to be set before the base handler gets the event.
    if (event->localPos().toPoint() == QPoint(-1, -1))
        setAttribute(Qt::WA_NoMouseReplay);
    QMenu::mousePressEvent(event);
}

void CustomMenu::hideEvent(QHideEvent* event)
{
    QMenu::hideEvent(event);
    // Activates the first QMainWindow found among the top-level widgets and stops there.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w)) {
            w->activateWindow();
            break;
        }
    }
}

CustomMenuWithIcons::CustomMenuWithIcons(QWidget* parent) : CustomMenu(parent)
{
    // Replaces the style the base constructor has just set on this menu.
    static MyComboStyleWithIcons* style = new MyComboStyleWithIcons;
    setStyle(style);
}

// --- ComboBoxPopupMenu ------------------------------------------------------------------------------

ComboBoxPopupMenu::ComboBoxPopupMenu(QWidget* parent) : QWidget(parent) {}

// The menu has no parent that would delete it, so it is deleted here; the pointer may still be
// null.
ComboBoxPopupMenu::~ComboBoxPopupMenu() { delete m_menu; }

// Called from ensureMenu() and not from the constructor, so that the override of a derived class
// is reached.
QMenu* ComboBoxPopupMenu::createCustomMenu() { return new CustomMenu(nullptr); }

void ComboBoxPopupMenu::ensureMenu()
{
    if (m_menu)
        return;
    m_menu = createCustomMenu();
    m_menu->setFont(font());
    // These connections belong to one menu object; after updateContents() drops a menu, its
    // replacement gets them again here.
    connect(m_menu, &QMenu::triggered, this, &ComboBoxPopupMenu::selectedItem);
    connect(m_menu, &QMenu::aboutToHide, this, &ComboBoxPopupMenu::aboutToHide);
    connect(m_menu, &QMenu::aboutToShow, this, &ComboBoxPopupMenu::aboutToShow);
}

QAction* ComboBoxPopupMenu::appendAction(const QString& text, int id)
{
    ensureMenu();
    // The action's parent is this object and not the menu, so it would survive the deletion of the
    // menu; updateContents() deletes it separately for that reason.
    auto* action = new QAction(text, this);
    action->setData(QVariant(id));
    m_menu->addAction(action);
    return action;
}

void ComboBoxPopupMenu::addItem(const QString& text, int id, bool enabled)
{
    appendAction(text, id)->setEnabled(enabled);
}

void ComboBoxPopupMenu::addCheckableItem(const QString& text, int id, QActionGroup* group)
{
    QAction* action = appendAction(text, id);
    action->setEnabled(true);
    // In an exclusive group, the QActionGroup default, checking one item unchecks the others; with
    // a null group the item toggles on its own.
    if (group)
        group->addAction(action);
    action->setCheckable(true);
    action->setChecked(false);
}

QActionGroup* ComboBoxPopupMenu::addGroup()
{
    auto* group = new QActionGroup(this);
    group->setEnabled(true);
    return group;
}

void ComboBoxPopupMenu::addSeparator()
{
    ensureMenu();
    m_menu->addSeparator();
}

void ComboBoxPopupMenu::setMinimumWidth(int width)
{
    if (width < 0)
        return;
    ensureMenu();
    m_menu->setMinimumWidth(width);
}

// Scans in menu order and returns the first match, so among items with the same id only the
// earliest can be reached.
QAction* ComboBoxPopupMenu::getActionById(int id) const
{
    if (!m_menu)
        return nullptr;
    for (QAction* action : m_menu->actions()) {
        if (action->isSeparator())
            continue;
        // Without ok, data that is no number would read as 0 and be taken for the item with id 0.
        bool ok = false;
        const int value = action->data().toInt(&ok);
        if (ok && value == id)
            return action;
    }
    return nullptr;
}

void ComboBoxPopupMenu::setItemEnabledById(int id, bool enabled)
{
    if (QAction* action = getActionById(id))
        action->setEnabled(enabled);
}

void ComboBoxPopupMenu::setItemCheckedById(int id, bool checked)
{
    if (QAction* action = getActionById(id))
        action->setChecked(checked);
}

void ComboBoxPopupMenu::setItemNameById(int id, const QString& text)
{
    if (QAction* action = getActionById(id))
        action->setText(text);
}

// Mirrors column 0 of the model, with row numbers as ids. If the counts differ the menu is
// rebuilt: going from 3 actions to 5 rows deletes the 3, creates a new menu and appends blank
// actions with ids 0 to 4, which the last loop fills. With equal counts the existing actions are
// reused. A null model counts as 0 rows.
void ComboBoxPopupMenu::updateContents(QStandardItemModel* model)
{
    const int rows = model ? model->rowCount() : 0;
    if (m_menu && m_menu->actions().size() != rows) {
        // The actions are this object's children: the menu only lists them.
        for (QAction* action : m_menu->actions())
            if (action->parent() == this || action->parent() == m_menu)
                delete action;
        delete m_menu;
        m_menu = nullptr;
    }
    if (!m_menu) {
        ensureMenu();
        for (int i = 0; i < rows; ++i)
            appendAction(QString(), i);
    }
    const QList<QAction*> actions = m_menu->actions();
    for (int i = 0; i < rows && i < actions.size(); ++i) {
        // item() gives null for a cell that was never set; such a row becomes an empty, disabled
        // entry.
        QStandardItem* item = model->item(i, 0);
        // A list's text is literal; a menu's shows "&&" as one ampersand.
        actions[i]->setText(item ? item->text().replace(QLatin1Char('&'), QLatin1String("&&")) : QString());
        actions[i]->setData(QVariant(i));
        actions[i]->setEnabled(item && (item->flags() & Qt::ItemIsEnabled));
    }
}

void ComboBoxPopupMenu::show(int activeIndex)
{
    if (!m_menu || !m_positioner)
        return;
    const QPoint pos = m_positioner->popupGlobalPosition(m_menu->sizeHint().width());
    const QList<QAction*> actions = m_menu->actions();
    // popup() puts the given action at pos: with activeIndex 2 the third entry lies on the point.
    // An index out of range, such as -1, falls back to the first entry without highlighting it.
    QAction* anchor = actions.isEmpty() ? nullptr : actions.first();
    const bool highlight = activeIndex >= 0 && activeIndex < actions.size();
    if (highlight)
        anchor = actions[activeIndex];
    m_menu->popup(pos, anchor);
    // Opening clears the highlight: set it once the menu is up.
    if (highlight)
        m_menu->setActiveAction(anchor);
}

void ComboBoxPopupMenu::hide()
{
    if (m_menu)
        m_menu->hide();
}

void ComboBoxPopupMenu::selectedItem(QAction* action)
{
    // QMenu also reports actions triggered in submenus; only those listed directly in this menu
    // are passed on.
    if (m_menu && action && m_menu->actions().contains(action))
        emit activated(action->data().toInt());
}

// --- ComboBoxIconPopupMenu --------------------------------------------------------------------------

ComboBoxIconPopupMenu::ComboBoxIconPopupMenu(QWidget* parent) : ComboBoxPopupMenu(parent) {}

QMenu* ComboBoxIconPopupMenu::createCustomMenu() { return new CustomMenuWithIcons(nullptr); }

void ComboBoxIconPopupMenu::addCheckableItem(const SwitcherPixmap& pixmap, int id, QActionGroup* group)
{
    QAction* action = appendAction(QString(), id);
    // The icon takes the place of the text, which stays empty; the id works as for text items.
    action->setIcon(QIcon(pixmap));
    action->setEnabled(true);
    if (group)
        group->addAction(action);
    action->setCheckable(true);
    action->setChecked(false);
}
