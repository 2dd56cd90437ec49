// The master check box of a group of check boxes, and the pager of long lists.
#pragma once

#include "StyledStyles.h"
#include "StyledWidgets.h"

#include <QWidget>

class QButtonGroup;
class SidebarCarouselPageIndicator;
class SidebarWidgetPixmapButton;

// Widens the gap between box and label by 3 pixels and passes other metrics through unchanged.
class SwitcherMasterCheckboxCustomStyle : public StyledCheckBoxCustomStyle {
    Q_OBJECT
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

// Shows whether none, some or all enabled buttons of a group are checked, and sets them together
// on a click.
class SwitcherMasterCheckbox : public StyledCheckBox {
    Q_OBJECT
public:
    SwitcherMasterCheckbox(const QButtonGroup* group, QWidget* parent = nullptr);

    void updateMasterState();

public slots:
    void toggleGroup(bool checked);

private:
    // Not owned and may be null. A plain pointer is not cleared on deletion, so the group must
    // outlive the last use of this box.
    const QButtonGroup* m_group;
};

// Holds the page number itself; the indicator only displays it and reports presses.
class SwitcherPager : public QWidget {
    Q_OBJECT
public:
    explicit SwitcherPager(QWidget* parent = nullptr);

    void setCount(int count);
    int count() const { return m_count; }
    int current() const { return m_current; }
    void setLeftButtonPixmap(const SwitcherPixmap& normal, const SwitcherPixmap& pressed, const SwitcherPixmap& hover);
    void setRightButtonPixmap(const SwitcherPixmap& normal, const SwitcherPixmap& pressed,
                              const SwitcherPixmap& hover);

    SidebarWidgetPixmapButton* leftButton() const { return m_left; }
    SidebarWidgetPixmapButton* rightButton() const { return m_right; }
    SidebarCarouselPageIndicator* indicator() const { return m_indicator; }

public slots:
    void setCurrent(int page);
    void incrementCurrent();
    void decrementCurrent();

signals:
    // Sent only when the page number differs from before, with current() already returning the new
    // one.
    void currentChanged(int page);

private:
    // The layout makes these three widgets children of the pager, which deletes them.
    SidebarWidgetPixmapButton* m_left;
    SidebarWidgetPixmapButton* m_right;
    SidebarCarouselPageIndicator* m_indicator;
    // Zero-based.
    int m_current = 0;
    int m_count = 1;
};
