// Tab rows and their buttons.
#pragma once

#include "SwitcherFont.h"
#include "SwitcherPixmap.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QWidget>

// A row of buttons of which at most one is checked. Buttons must come in through insertTab() and
// leave through removeTab(), which keep group and layout in step.
class Tabs : public QWidget {
    Q_OBJECT
public:
    explicit Tabs(QWidget* parent = nullptr);

    void insertTab(int index, QAbstractButton* button);
    void removeTab(QAbstractButton* button);
    void activateByOffset(int offset);
    void activate(int index);
    int currentIndex() const;
    int count() const;
    QAbstractButton* tab(int index) const;
    // Gives the position in the layout, or -1 for a button that is not in the row.
    int indexOfTab(QAbstractButton* button) const;

signals:
    // Carries the id under which insertTab() added the button.
    void tabActivated(int index);

public slots:
    void buttonToggled(int index, bool toggled);

protected:
    // Exclusive except for a moment inside removeTab().
    QButtonGroup* m_group;
    // Can hold more items than count() reports, since count() asks the group.
    QHBoxLayout* m_layout;
};

// Paints its whole area in one colour behind the tabs and packs them at the leading edge.
class DialogTabBar : public Tabs {
    Q_OBJECT
public:
    explicit DialogTabBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Picture-and-text tab of the main window's footer.
class TabButton : public QAbstractButton {
    Q_OBJECT
public:
    TabButton(const QString& text, const QString& icon, const QString& checkedIcon, QWidget* parent = nullptr);
    void setText(const QString& text);
    void setIcon(const QString& icon, const QString& checkedIcon);

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    SwitcherFont m_font;
    SwitcherPixmap m_background;
    SwitcherPixmap m_icon;
    SwitcherPixmap m_checkedIcon;
};

// A text-only tab that sizes itself to its text and underlines itself while checked.
class TextTabButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TextTabButton(const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text);
    void recalculateLayout();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    SwitcherFont m_font;
    // Set by recalculateLayout(); serves as preferred and minimum size and limits the underline.
    QSize m_sizeHint;
};
