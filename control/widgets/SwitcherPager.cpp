/*
 * Implements a check box that sums up a button group, and a pager with two arrow buttons around a
 * page indicator. A click on the check box is written to the enabled members of the group;
 * updateMasterState() goes the other way, reading the members back into the box's state and its
 * count text, so it has to run after members change. In the pager, arrows and indicator all end up
 * changing m_current, which stays within 0 to m_count - 1 while the count is positive. Each change
 * is stored first, then shown on the indicator, then announced by currentChanged().
 */
#include "SwitcherPager.h"

#include "SidebarControls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>

// --- master check box ------------------------------------------------------------------------------

int SwitcherMasterCheckboxCustomStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                                   const QWidget* widget) const
{
    const int base = StyledCheckBoxCustomStyle::pixelMetric(metric, option, widget);
    return metric == PM_CheckBoxLabelSpacing ? base + 3 : base;
}

namespace {
QString selectedText(int count)
{
    // %L1 makes arg() write the number in the default locale's form.
    return QCoreApplication::translate("Switcher Master Checkbox", "%L1 Selected",
                                       "number of checked members of a check box group")
        .arg(count);
}
} // namespace

SwitcherMasterCheckbox::SwitcherMasterCheckbox(const QButtonGroup* group, QWidget* parent)
    : StyledCheckBox(parent), m_group(group)
{
    replaceCustomStyle(new SwitcherMasterCheckboxCustomStyle);
    // Right-to-left layout puts the box to the right of its text.
    setLayoutDirection(Qt::RightToLeft);
    // Measured once with a two-digit count, so the widget keeps its width while the number
    // changes.
    setFixedWidth(fontMetrics().horizontalAdvance(selectedText(88)) + 30);
    // clicked() comes from user clicks and not from setCheckState(), so updateMasterState() can
    // change the box without writing back to the group.
    connect(this, &QAbstractButton::clicked, this, &SwitcherMasterCheckbox::toggleGroup);
}

// Disabled members keep their state, matching updateMasterState(), which leaves them out of its
// counts.
void SwitcherMasterCheckbox::toggleGroup(bool checked)
{
    if (!m_group)
        return;
    for (QAbstractButton* b : m_group->buttons())
        if (b->isEnabled())
            b->setChecked(checked);
}

void SwitcherMasterCheckbox::updateMasterState()
{
    int enabled = 0;
    int checked = 0;
    if (m_group) {
        for (QAbstractButton* b : m_group->buttons()) {
            if (!b->isEnabled())
                continue;
            ++enabled;
            if (b->isChecked())
                ++checked;
        }
    }
    // Testing for zero first makes a null group, an empty one or one with all members disabled
    // show unchecked; there checked and enabled are both 0 and would otherwise compare equal. With
    // 4 enabled members, 2 checked gives the partial state and 4 the checked one.
    if (checked == 0)
        setCheckState(Qt::Unchecked);
    else if (checked == enabled)
        setCheckState(Qt::Checked);
    else
        setCheckState(Qt::PartiallyChecked);
    QCheckBox::setText(selectedText(checked));
}

// --- pager -----------------------------------------------------------------------------------------

SwitcherPager::SwitcherPager(QWidget* parent)
    : QWidget(parent),
      m_left(new SidebarWidgetPixmapButton(this, true)),
      m_right(new SidebarWidgetPixmapButton(this, true)),
      m_indicator(new SidebarCarouselPageIndicator(this))
{
    m_indicator->setCurrentPage(m_current);
    m_indicator->setPageCount(m_count);
    // pressed() turns the page on mouse down, without waiting for the release.
    connect(m_right, &QAbstractButton::pressed, this, &SwitcherPager::incrementCurrent);
    connect(m_left, &QAbstractButton::pressed, this, &SwitcherPager::decrementCurrent);
    connect(m_indicator, &SidebarCarouselPageIndicator::pressed, this, &SwitcherPager::setCurrent);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_left);
    layout->addSpacing(30);
    layout->addWidget(m_indicator);
    layout->addSpacing(30);
    layout->addWidget(m_right);
    setLeftButtonPixmap(SwitcherPixmap(QStringLiteral(":/Sidebar_Pager_Left_Default.png")),
                        SwitcherPixmap(QStringLiteral(":/Sidebar_Pager_Left_Push.png")),
                        SwitcherPixmap(QStringLiteral(":/Sidebar_Pager_Left_Hover.png")));
    setRightButtonPixmap(SwitcherPixmap(QStringLiteral(":/Sidebar_Pager_Right_Default.png")),
                         SwitcherPixmap(QStringLiteral(":/Sidebar_Pager_Right_Push.png")),
                         SwitcherPixmap(QStringLiteral(":/Sidebar_Pager_Right_Hover.png")));
}

// Stops at the last page without wrapping: with 5 pages the last step is from 3 to 4.
void SwitcherPager::incrementCurrent()
{
    if (m_current + 1 < m_count) {
        ++m_current;
        m_indicator->setCurrentPage(m_current);
        emit currentChanged(m_current);
    }
}

void SwitcherPager::decrementCurrent()
{
    // The upper bound matters after setCount(0), which leaves m_current as it was: at page 3 with
    // a count of 0 nothing moves.
    if (m_current > 0 && m_current <= m_count) {
        --m_current;
        m_indicator->setCurrentPage(m_current);
        emit currentChanged(m_current);
    }
}

// Out-of-range pages are ignored, not clamped. Setting the current page again emits nothing, so a
// slot that calls back with the same page does not loop.
void SwitcherPager::setCurrent(int page)
{
    if (page < 0 || page >= m_count)
        return;
    const int previous = m_current;
    m_current = page;
    if (page != previous) {
        m_indicator->setCurrentPage(m_current);
        emit currentChanged(m_current);
    }
}

void SwitcherPager::setCount(int count)
{
    m_count = count;
    m_indicator->setPageCount(count);
    // Shrinking the list moves to the new last page: on page 7, a count of 5 gives page 4 and one
    // signal. A count of 0 keeps the page number and emits nothing.
    if (count > 0 && m_current >= count) {
        m_current = count - 1;
        m_indicator->setCurrentPage(m_current);
        emit currentChanged(m_current);
    }
}

void SwitcherPager::setLeftButtonPixmap(const SwitcherPixmap& normal, const SwitcherPixmap& pressed,
                                        const SwitcherPixmap& hover)
{
    m_left->setNormalPixmap(normal, pressed);
    m_left->setHoverPixmap(hover);
}

void SwitcherPager::setRightButtonPixmap(const SwitcherPixmap& normal, const SwitcherPixmap& pressed,
                                         const SwitcherPixmap& hover)
{
    m_right->setNormalPixmap(normal, pressed);
    m_right->setHoverPixmap(hover);
}
