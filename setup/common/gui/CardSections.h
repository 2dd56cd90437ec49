// Small shared pieces of settings tabs and pages: the white popup menu of the footer and the
// bookmark menus, the section header row, the bookmark label row, and a bookmark selector with a
// popup of its own (part of the interface; nothing in the suite builds one). GUI thread only.
#pragma once

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

class QActionGroup;
class QFrame;
class QSignalMapper;

class CardPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit CardPopupMenu(QWidget* parent);

    void beginExclusiveGroup();
    void endExclusiveGroup();
    QAction* addOption(const QString& text, int id, bool checkable);
    void selectOption(int id, bool checked);
    // Null once the action is gone (QMenu::clear() deletes the menu's actions).
    QAction* option(int id) const { return m_actions.value(id).data(); }
    void raiseMenuAbove(QWidget* widget, QPoint point);
    void raiseMenuBelow(QWidget* widget, QPoint point);

signals:
    void menuOptionPressed(int id);

private:
    QMap<int, QPointer<QAction>> m_actions;
    QActionGroup* m_group = nullptr;
};

class CardSection : public QWidget {
    Q_OBJECT
public:
    CardSection(const QString& title, QWidget* parent);
    void addRow(QWidget* row) { m_rows.append(row); }
    bool removeRow(QWidget* row) { return m_rows.removeOne(row); }
    const QList<QWidget*>& rows() const { return m_rows; }
    void showSection();
    void hideSection();

private:
    QList<QWidget*> m_rows;
};

class CardBookmark : public QWidget {
    Q_OBJECT
public:
    CardBookmark(const QString& title, QWidget* parent);
};

class PopupWidget : public QDialog {
    Q_OBJECT
public:
    explicit PopupWidget(QWidget* parent);
    ~PopupWidget() override;
    virtual void showAt(const QPoint& point);
    void positionAt(const QPoint& point) { move(point); }
    static void hideAll();

signals:
    void aboutToHide();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    static QList<PopupWidget*> s_allPopups;
};

class BookmarkMenu : public PopupWidget {
    Q_OBJECT
public:
    explicit BookmarkMenu(QWidget* parent);
    void addBookmark(const QString& text);
    int count() const { return m_count; }

signals:
    void bookmarkSelected(int bookmark);

private slots:
    void onBookmarkSelected(int bookmark);

private:
    QFrame* m_frame;
    QSignalMapper* m_mapper;
    int m_count = 0;
};

class BookmarkSelector : public QPushButton {
    Q_OBJECT
public:
    explicit BookmarkSelector(QWidget* parent);
    void addBookmark(const QString& text) { m_menu->addBookmark(text); }
    BookmarkMenu* menu() const { return m_menu; }

signals:
    void bookmarkSelected(int bookmark);

private slots:
    void onRaiseBookmarkMenu();

private:
    BookmarkMenu* m_menu;
};
