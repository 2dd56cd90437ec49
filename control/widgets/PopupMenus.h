// Pop-up menus in the combo-box look: items with integer ids, opened where a positioner says.
#pragma once

#include "SwitcherPixmap.h"

#include <QMenu>
#include <QPoint>
#include <QWidget>

class QActionGroup;
class QStandardItemModel;

// Tells show() where to open: it receives the menu's preferred width and returns a point in global
// screen coordinates.
class ComboBoxPopupPositioner {
public:
    virtual ~ComboBoxPopupPositioner() = default;
    virtual QPoint popupGlobalPosition(int menuWidth) = 0;
};

class CustomMenu : public QMenu {
    Q_OBJECT
public:
    explicit CustomMenu(QWidget* parent = nullptr);
    ~CustomMenu() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

class CustomMenuWithIcons : public CustomMenu {
    Q_OBJECT
public:
    explicit CustomMenuWithIcons(QWidget* parent = nullptr);
};

class ComboBoxPopupMenu : public QWidget {
    Q_OBJECT
public:
    explicit ComboBoxPopupMenu(QWidget* parent = nullptr);
    ~ComboBoxPopupMenu() override;

    // The positioner is not owned and must outlive its use here, since show() calls it at each
    // opening. Without one, show() does nothing.
    void setPositioner(ComboBoxPopupPositioner* positioner) { m_positioner = positioner; }
    // Null until something creates the menu, and a different object after updateContents() has
    // rebuilt it, so don't keep the pointer.
    QMenu* fakeMenu() const { return m_menu; }

    void addItem(const QString& text, int id, bool enabled = true);
    void addCheckableItem(const QString& text, int id, QActionGroup* group);
    QActionGroup* addGroup();
    void addSeparator();
    void setMinimumWidth(int width);
    QAction* getActionById(int id) const;
    void setItemEnabledById(int id, bool enabled);
    void setItemCheckedById(int id, bool checked);
    void setItemNameById(int id, const QString& text);
    void updateContents(QStandardItemModel* model);

signals:
    // Carries the id stored in the chosen action; for contents taken from a model this is the row
    // number.
    void activated(int id);
    void aboutToHide();
    void aboutToShow();

public slots:
    // activeIndex is a position in the menu, counting separators, and not an id.
    void show(int activeIndex);
    void hide();
    void selectedItem(QAction* action);

protected:
    virtual QMenu* createCustomMenu();
    void ensureMenu();
    // Creates the menu if needed and hands back the new action, still owned by this object, for
    // the caller to finish.
    QAction* appendAction(const QString& text, int id);

private:
    QMenu* m_menu = nullptr;
    ComboBoxPopupPositioner* m_positioner = nullptr;
};

class ComboBoxIconPopupMenu : public ComboBoxPopupMenu {
    Q_OBJECT
public:
    explicit ComboBoxIconPopupMenu(QWidget* parent = nullptr);
    using ComboBoxPopupMenu::addCheckableItem;
    // The using line above keeps the text overload callable, which this declaration would
    // otherwise hide.
    void addCheckableItem(const SwitcherPixmap& pixmap, int id, QActionGroup* group);

protected:
    QMenu* createCustomMenu() override;
};
