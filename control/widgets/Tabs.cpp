/*
 * Implements a row of tabs, a variant with a painted background, and two kinds of self-drawn tab
 * button. The row keeps each button both in an exclusive button group, which knows the checked
 * one, and in a layout, which holds the order on screen. Whether by click or by code, checking a
 * button makes the group report the toggle, and buttonToggled() turns that into tabActivated().
 * Inserting and removing end with activateByOffset(0), so that an enabled tab is current if there
 * is one.
 */
#include "Tabs.h"

#include "ColourPalette.h"
#include "SwitcherPainter.h"

#include <QFontMetrics>
#include <QPainter>

// ---- Tabs ---------------------------------------------------------------------------------------

Tabs::Tabs(QWidget* parent) : QWidget(parent), m_group(new QButtonGroup(this)), m_layout(new QHBoxLayout(this))
{
    m_group->setExclusive(true);
    m_layout->setContentsMargins(0, 2, 0, 1);
    m_layout->setSpacing(8);
    connect(m_group, &QButtonGroup::idToggled, this, &Tabs::buttonToggled);
}

void Tabs::buttonToggled(int index, bool toggled)
{
    // A switch of tabs toggles two buttons; only the one that became checked is announced.
    if (toggled)
        emit tabActivated(index);
}

// The index serves as group id and as layout position. Inserting an enabled button into an empty
// row checks it, so tabActivated() is emitted from within this call.
void Tabs::insertTab(int index, QAbstractButton* button)
{
    m_group->addButton(button, index);
    m_layout->insertWidget(index, button);
    button->show();
    activateByOffset(0);
}

// Takes the button out of the row without deleting it. When it was the current tab, no button is
// checked afterwards, and activateByOffset(0) starts at position 0 and takes the first enabled
// one.
void Tabs::removeTab(QAbstractButton* button)
{
    button->hide();
    // An exclusive group keeps its checked button checked: lift that for the uncheck.
    m_group->setExclusive(false);
    button->setChecked(false);
    m_group->setExclusive(true);
    m_layout->removeWidget(button);
    m_group->removeButton(button);
    activateByOffset(0);
}

// Moves to the first enabled tab at or beyond the offset, in the offset's direction and around the
// ends. With 4 tabs and tab 3 current, an offset of 1 gives position 4, which becomes 0; if that
// tab is disabled, tab 1 is tried next. An offset of 0 keeps an enabled current tab, and at most n
// positions are tried, so a row of disabled tabs ends the loop unchanged.
void Tabs::activateByOffset(int offset)
{
    const int n = count();
    if (n <= 0)
        return;
    const int current = currentIndex();
    int pos = current >= 0 ? current + offset : offset;
    const int step = offset < 0 ? -1 : 1;
    for (int i = 0; i < n; ++i) {
        if (pos < 0)
            pos = n - 1;
        else if (pos >= n)
            pos = 0;
        QLayoutItem* item = m_layout->itemAt(pos);
        // A layout item may have no widget, as with the stretch in DialogTabBar.
        auto* button = item ? qobject_cast<QAbstractButton*>(item->widget()) : nullptr;
        if (button && button->isEnabled()) {
            button->setChecked(true);
            return;
        }
        pos += step;
    }
}

void Tabs::activate(int index)
{
    if (index >= 0 && index < count())
        if (QAbstractButton* button = m_group->button(index))
            button->click();
}

// Gives -1 when no tab is checked.
int Tabs::currentIndex() const { return m_group->checkedId(); }
int Tabs::count() const { return m_group->buttons().size(); }
QAbstractButton* Tabs::tab(int index) const { return m_group->button(index); }
int Tabs::indexOfTab(QAbstractButton* button) const { return m_layout->indexOf(button); }

// ---- DialogTabBar -------------------------------------------------------------------------------

DialogTabBar::DialogTabBar(QWidget* parent) : Tabs(parent)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(38);
    // insertTab() places buttons by index, in front of this stretch, which then takes up the spare
    // width behind them.
    m_layout->addStretch();
}

void DialogTabBar::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the base class handles the event, since a
        // widget can have only one active painter.
        SwitcherPainter p(this);
        p.setPen(Qt::NoPen);
        p.setBrush(ColourPalette::kThunderstormGrey);
        p.drawRect(QRect(0, 0, width(), height()));
    }
    Tabs::paintEvent(event);
}

// ---- TabButton ----------------------------------------------------------------------------------

TabButton::TabButton(const QString& text, const QString& icon, const QString& checkedIcon, QWidget* parent)
    : QAbstractButton(parent), m_font(11, 2, false), m_background(":/Footer_tab_active.png")
{
    QAbstractButton::setText(text);
    setIcon(icon, checkedIcon);
    // The button is exactly as large as its background picture, in logical pixels.
    setFixedSize(m_background.logicalSize());
    setCheckable(true);
    setChecked(false);
    setFocusPolicy(Qt::NoFocus);
}

void TabButton::setText(const QString& text)
{
    QAbstractButton::setText(text);
    update();
}

void TabButton::setIcon(const QString& icon, const QString& checkedIcon)
{
    m_icon = SwitcherPixmap(icon);
    m_checkedIcon = SwitcherPixmap(checkedIcon);
    update();
}

void TabButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width(), h = height();
    QColor textColour;
    if (isChecked()) {
        p.drawPixmap(0, 0, m_background);
        // Centred by logical width: a 64 pixel wide picture of ratio 2 counts as 32.
        p.drawPixmap((w - m_checkedIcon.logicalWidth()) / 2, 3, m_checkedIcon);
        textColour = ColourPalette::kDawnOrange;
    } else {
        p.drawPixmap((w - m_icon.logicalWidth()) / 2, 3, m_icon);
        textColour = ColourPalette::kBonesGrey;
    }
    p.setFont(m_font);
    p.setPen(textColour);
    // Both corner points are inclusive, so the text gets the 20 rows from h - 23 to h - 4.
    p.drawText(QRect(QPoint(0, h - 23), QPoint(w - 1, h - 4)), Qt::AlignCenter, text());
}

void TabButton::checkStateSet() { update(); }

void TabButton::nextCheckState()
{
    setChecked(!isChecked());
    update();
}

// ---- TextTabButton ------------------------------------------------------------------------------

TextTabButton::TextTabButton(const QString& text, QWidget* parent) : QAbstractButton(parent), m_font(9, 2, false)
{
    setFont(m_font);
    QAbstractButton::setText(text);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setCheckable(true);
    setChecked(false);
    setFocusPolicy(Qt::NoFocus);
    recalculateLayout();
}

// setText() is not virtual in QAbstractButton: a call through a base pointer changes the text but
// skips the new size calculation.
void TextTabButton::setText(const QString& text)
{
    QAbstractButton::setText(text);
    recalculateLayout();
    update();
}

void TextTabButton::recalculateLayout()
{
    const QFontMetrics fm(m_font);
    // A text 50 wide in a font 14 high gives 62 by 32. updateGeometry() makes the parent layout
    // ask for the hint again.
    m_sizeHint = QSize(fm.horizontalAdvance(text()) + 12, fm.height() + 18);
    updateGeometry();
}

QSize TextTabButton::sizeHint() const { return m_sizeHint; }
QSize TextTabButton::minimumSizeHint() const { return m_sizeHint; }

void TextTabButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width(), h = height();
    const int lineHeight = QFontMetrics(m_font).height();
    QColor textColour;
    if (isChecked()) {
        // The underline is as long as the size hint but no longer than the button: a hint of 62 in
        // a width of 100 draws from 19 to 81.
        const int c = qMin(m_sizeHint.width(), w);
        const int x = (w - c) / 2;
        p.setPen(QPen(ColourPalette::kDawnOrange, 2));
        p.drawLine(x, h - 1, x + c, h - 1);
        textColour = ColourPalette::kBonesGrey;
    } else {
        textColour = isEnabled() ? ColourPalette::kSmokeGrey : ColourPalette::kWinterSkyGrey;
    }
    p.setFont(m_font);
    p.setPen(textColour);
    // At the hinted height this rectangle starts at 0 and covers the whole button. In a taller one
    // the text stays at the bottom, near the underline.
    p.drawText(QRect(QPoint(0, h - lineHeight - 18), QPoint(w - 1, h - 1)), Qt::AlignCenter, text());
}

void TextTabButton::checkStateSet() { update(); }

void TextTabButton::nextCheckState()
{
    setChecked(!isChecked());
    update();
}
