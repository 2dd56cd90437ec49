// Dialog frames: frameless with a title bar, with a button bar, and with tabs and pages.
#pragma once

#include "SwitcherPixmap.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVector>

#include <functional>

class DialogTabBar;
class IVynSwitcher;
class StyledLabel;
class StyledPushButton;

// The small close button at the left of a dialog's title bar: shows a normal and a pressed
// pixmap, takes no focus, and is a push button (pressed(), clicked()).
class DialogCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit DialogCloseButton(QWidget* parent);
    void setNormalPixmap(const SwitcherPixmap& normal, const SwitcherPixmap& pressed);
    const SwitcherPixmap& normalPixmap() const { return m_normal; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SwitcherPixmap m_normal;
    SwitcherPixmap m_pressed;
};

// A frameless dialog with a title bar. Where the screen's available area is smaller than its
// fixed size, the window takes the area and its face (its painting and its widgets, at the fixed
// size) scrolls inside it; on a screen that holds it, the face is the window itself.
class SwitcherFramelessDialog : public QDialog {
    Q_OBJECT
public:
    explicit SwitcherFramelessDialog(QWidget* parent = nullptr);

    void setCloseButtonVisible(bool visible);
    void setCloseButtonPosition(QPoint position);
    void repositionCloseButton();
    void setTitleBarHeight(int height);
    int getTitleBarHeight() const { return m_titleBarHeight; }
    QRect getTitleBarRect() const;
    // The title bar takes the pixmap's logical height.
    void setTitleBarPix(const QPixmap& pixmap);
    void setAlwaysShowCentered(bool centred) { m_alwaysShowCentred = centred; }
    bool isDragging() const { return m_dragging; }
    QAbstractButton* closeButton() const { return m_closeButton; }

    void setVisible(bool visible) override;

    // The size the dialog is laid out and painted at: its fixed size, also while it scrolls.
    QSize faceSize() const;
    // The scroll area holding the face while the window is smaller than it, else null.
    QScrollArea* faceScroll() const { return m_faceScroll; }

protected:
    // Paints the face: the title bar and the body, at faceSize(). Overrides paint their own
    // parts after it, in the face's coordinates.
    virtual void paintFace(QPainter& painter);
    void paintEvent(QPaintEvent* event) final;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_titleBarHeight = 30;
    QPixmap m_titleBarPix;
    bool m_dragging = false;
    bool m_alwaysShowCentred = true;
    QPoint m_dragOffset;
    DialogCloseButton* m_closeButton;

    friend class DialogFace;
    // Puts the face into a scroll area bounded by the available area, or back on the window.
    void fitFace();
    void moveChildren(QWidget* from, QWidget* to);
    QScrollArea* m_faceScroll = nullptr;
    QWidget* m_face = nullptr;
    QSize m_faceSize;    // the fixed size while the face scrolls
    QSize m_scrollSize;  // the window's size then
    bool m_fitting = false;
};

class SwitcherDialog : public SwitcherFramelessDialog {
    Q_OBJECT
public:
    explicit SwitcherDialog(QWidget* parent = nullptr);
    StyledPushButton* addButton(const QString& text, int id);
    QWidget* buttonBar() const { return m_buttonBar; }
    QButtonGroup* buttonGroup() const { return m_buttons; }
    virtual void doLayout();

signals:
    void buttonClicked(int id);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_buttonBar;
    QButtonGroup* m_buttons;
};

// A page of a tabbed dialog (switcher settings, preferences).
class TabbedDialogPage : public QWidget {
    Q_OBJECT
public:
    explicit TabbedDialogPage(QWidget* parent = nullptr) : QWidget(parent) {}

    // A section title: 25 high, left and vertically centred, in bones grey.
    static StyledLabel* createTitleLabel(const QString& text, QWidget* parent);

signals:
    void enableResetButton(bool enable);

public slots:
    virtual void setSwitcher(IVynSwitcher* switcher) = 0;
    virtual void applyChanges() {}
    virtual void cancelChanges() {}
    virtual void resetChanges() {}
};

class TabbedDialog : public SwitcherDialog {
    Q_OBJECT
public:
    explicit TabbedDialog(QWidget* parent = nullptr);
    int addPage(const QString& title, TabbedDialogPage* page);
    void switchPage(int index, QWidget* widget);
    void setTabEnabled(int index, bool enabled);
    void setTabVisible(int index, bool visible);
    void activateTab(int index);
    void doLayout() override;

    DialogTabBar* tabBar() const { return m_tabBar; }
    QStackedWidget* stack() const { return m_stack; }
    QScrollArea* pageScroll() const { return m_stackScroll; }
    const QVector<TabbedDialogPage*>& pages() const { return m_pages; }

    // Every call a tabbed dialog makes on its pages passes here first: "apply", "cancel",
    // "reset" and "switcher" (with the switcher handed over). Tests follow the protocol on the
    // real pages through the observer; null stops observing.
    using PageCallObserver = std::function<void(TabbedDialogPage* page, const char* call, IVynSwitcher* switcher)>;
    static void setPageCallObserverForTesting(PageCallObserver observer);
    static void notePageCall(TabbedDialogPage* page, const char* call, IVynSwitcher* switcher = nullptr);

signals:
    void tabChanged(int index);

public slots:
    void accept() override;
    void reject() override;

private:
    QVector<TabbedDialogPage*> m_pages;
    QScrollArea* m_stackScroll; // holds the stack
    QStackedWidget* m_stack;
    DialogTabBar* m_tabBar;
};
