/*
 * Keeps a set of push buttons in step with the switcher's macros. MacroButtonStack::setSwitcher
 * drops the old callbacks and buttons, subscribes to the new pool and control, builds the pages
 * and then flushes, so that reported states find their buttons. Changes come in through the
 * stack's slots, which look a button up by slot number and set a flag on it; the shared style and
 * paintEvent read the flags while drawing. Clicks travel the other way, from button to group to
 * stack, as a slot number. A click does not move the selection; setSelectedId does.
 */
#include "MacroButtons.h"

#include "ColourPalette.h"
#include "SwitcherPainter.h"

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>
#include <QToolTip>

#include <cmath>

namespace {
// One style for every macro button, kept to the end of the process.
QStyle* sharedStyle()
{
    static QStyle* style = new ToolTipStyle(new MacroButtonStyle);
    return style;
}
} // namespace

// --- MacroButtonStyle ------------------------------------------------------------------------

void MacroButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    // Anything but the push button element of a MacroButton goes to the base style unchanged. The
    // recording and selection flags are read from the widget itself, as the style option has no
    // place for them.
    const auto* button = qobject_cast<const MacroButton*>(widget);
    const auto* buttonOption = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button || !buttonOption) {
        StyledPushButtonStyle::drawControl(element, option, painter, widget);
        return;
    }
    if (button->isRecording()) {
        // Disabled so it takes no clicks, drawn enabled and checked.
        QStyleOptionButton copy(*buttonOption);
        copy.state &= ~(State_Enabled | State_Off | State_On);
        copy.state |= State_Enabled | State_On;
        // The option of a disabled widget carries the palette's Disabled group, so changing the
        // state alone would leave the disabled colours in use.
        copy.palette.setCurrentColorGroup(QPalette::Active);
        StyledPushButtonStyle::drawControl(element, &copy, painter, widget);
    } else if (button->isSelected()) {
        // Selection is drawn as the checked look without touching the button's real check state.
        // The option is const, hence the copy.
        QStyleOptionButton copy(*buttonOption);
        copy.state &= ~(State_Off | State_On);
        copy.state |= State_On;
        StyledPushButtonStyle::drawControl(element, &copy, painter, widget);
    } else {
        StyledPushButtonStyle::drawControl(element, option, painter, widget);
    }
}

// --- MacroButton -----------------------------------------------------------------------------

MacroButton::MacroButton(QWidget* parent)
    : StyledPushButton(QString(), parent), m_warningIcon(QStringLiteral(":/Macros_macros_warning_icon"))
{
    setContentsMargins(9, 0, 9, 0);
    setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The button filters its own events, so eventFilter sees a press or a tool tip request before
    // the button's normal handling.
    installEventFilter(this);
    // setStyle takes no ownership, so deleting one button leaves the style intact for the others.
    setStyle(sharedStyle());
}

QString MacroButton::toolTipText()
{
    return tr("Your Macro contains\na command that is\nno longer valid. Use\nwith caution.", "Macro button tool tip message");
}

void MacroButton::setValid(bool valid)
{
    if (valid == m_valid)
        return;
    m_valid = valid;
    update();
}

void MacroButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void MacroButton::setIsRecording(bool recording)
{
    if (recording == m_recording)
        return;
    m_recording = recording;
    // The enabled state follows the recording flag: the end of a recording enables the button
    // again, whatever had disabled it.
    setEnabled(!recording);
    update();
}

void MacroButton::setHasUnsupportedOps(bool hasUnsupportedOps)
{
    if (hasUnsupportedOps == m_hasUnsupportedOps)
        return;
    m_hasUnsupportedOps = hasUnsupportedOps;
    // The left margin grows from 9 to 27 to clear the icon painted at x 9. The name is then cut
    // again from m_name, as the text now shown may already be shortened: at a width of 145 it has
    // 127 pixels without the icon and 109 with it.
    setContentsMargins(hasUnsupportedOps ? 27 : 9, 0, 9, 0);
    setText(getElidedText(m_name));
    update();
}

void MacroButton::setName(const QString& name)
{
    m_name = name;
    setText(getElidedText(name));
}

QString MacroButton::getElidedText(const QString& text) const
{
    const QMargins m = contentsMargins();
    return fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, width() - m.left() - m.right()));
}

// Starts at the button's bottom left corner, moves left when fewer than 103 pixels remain on the
// screen, and goes above the button when too little room is left below. On a 1920 by 1080 screen
// at the origin, a button with left 1850, top 1000 and bottom 1040 gives x 1919 - 101 = 1818 and y
// 1000 - 80 = 920, returned as (1816, 904).
QPoint MacroButton::getToolTipPos() const
{
    const QRect global(mapToGlobal(QPoint(0, 0)), size());
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect screenRect = s ? s->geometry() : QRect(0, 0, 1920, 1080);
    int x = global.left() + 1;
    if (global.left() + 103 > screenRect.right() + 1)
        x = screenRect.right() - 101;
    int y = global.bottom();
    if (global.bottom() + 80 > screenRect.bottom() + 1)
        y = global.top() - 80;
    if (x < screenRect.left())
        x = screenRect.left() + 2;
    if (y < screenRect.top())
        y = screenRect.top() + 2;
    return QPoint(x - 2, y - 16);
}

bool MacroButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // Returning true swallows the event, so a mouse click on an invalid slot emits nothing
        // while disabledWhenInvalid is set, although the widget stays enabled.
        return m_disabledWhenInvalid && !m_valid;
    case QEvent::ToolTip:
        if (m_hasUnsupportedOps) {
            ToolTipStyle::setTargetPoint(mapToGlobal(QPoint(0, 0)) + QPoint(9, 0));
            QToolTip::showText(getToolTipPos(), toolTipText(), this);
        }
        // Consumed even when nothing was shown, which keeps the default tool tip handling from
        // running.
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

void MacroButton::paintEvent(QPaintEvent* event)
{
    const QRect outline(0, 0, width(), height() - 1);
    if (m_valid) {
        StyledPushButton::paintEvent(event);
    } else {
        // An empty slot is painted by hand as a bare frame, without its name.
        SwitcherPainter p(this);
        p.setPen(ColourPalette::kNightSkyGrey);
        p.setBrush(ColourPalette::kThunderstormGrey);
        p.drawRoundedRectHQ(outline, 4, 4);
    }
    // The outline goes over the finished button, and recording wins over selection for its colour.
    // Each painter has its own block because a widget can have only one active painter at a time.
    if (m_selected || m_recording) {
        SwitcherPainter p(this);
        p.setPen(m_recording ? ColourPalette::kAmapolaRed : ColourPalette::kDawnOrange);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRectHQ(outline, 4, 4);
    }
    if (m_hasUnsupportedOps) {
        QPainter p(this);
        p.drawPixmap(9, 8, m_warningIcon);
    }
}

void MacroButton::nextCheckState() { QAbstractButton::nextCheckState(); }

// --- MacroButtonGroup ------------------------------------------------------------------------

void MacroButtonGroup::addButton(MacroButton* button, int id)
{
    // Add a button once only: a second call would replace its id but connect the signal again, and
    // one click would then be reported twice.
    m_buttons.insert(button, id);
    connect(button, &QAbstractButton::clicked, this, &MacroButtonGroup::onButtonClicked);
}

void MacroButtonGroup::onButtonClicked(bool)
{
    auto* button = qobject_cast<MacroButton*>(sender());
    if (!button)
        return;
    emit buttonClicked(m_buttons.value(button, -1));
}

// Must run while the buttons still exist, since it disconnects through the stored pointers. Call
// it before deleting the pages.
void MacroButtonGroup::clearButtons()
{
    for (auto it = m_buttons.begin(); it != m_buttons.end(); ++it)
        disconnect(it.key(), &QAbstractButton::clicked, this, &MacroButtonGroup::onButtonClicked);
    m_buttons.clear();
    m_selected = nullptr;
}

int MacroButtonGroup::selectedId() const { return m_selected ? m_buttons.value(m_selected, -1) : -1; }

// A negative id clears the selection, and so does an id that no button has, because the old button
// is deselected before the search.
void MacroButtonGroup::setSelectedId(int id)
{
    if (m_selected)
        m_selected->setSelected(false);
    m_selected = nullptr;
    if (id < 0)
        return;
    for (auto it = m_buttons.begin(); it != m_buttons.end(); ++it) {
        if (it.value() == id) {
            m_selected = it.key();
            m_selected->setSelected(true);
            return;
        }
    }
}

// Reaches the buttons held at this moment. Those made by a later setSwitcher start with the
// setting off, so it has to be applied again.
void MacroButtonGroup::disableInvalidButtons(bool disable)
{
    for (auto it = m_buttons.begin(); it != m_buttons.end(); ++it)
        it.key()->setDisabledWhenInvalid(disable);
}

// --- MacroButtonStack ------------------------------------------------------------------------

MacroButtonStack::MacroButtonStack(int buttonsPerPage, QWidget* parent)
    : QStackedWidget(parent), m_buttonsPerPage(qMax(1, buttonsPerPage))
{
    connect(&m_group, &MacroButtonGroup::buttonClicked, this, &MacroButtonStack::buttonClicked);
}

MacroButtonStack::~MacroButtonStack()
{
    // The pages, and the buttons in them, are deleted later by the base class destructor, so the
    // group can still disconnect from them here.
    m_group.clearButtons();
    m_pool.reset();
    m_control.reset();
}

MacroButton* MacroButtonStack::button(int index) const
{
    return index >= 0 && size_t(index) < m_buttons.size() ? m_buttons[size_t(index)] : nullptr;
}

bool MacroButtonStack::isValid(int index) const
{
    const MacroButton* b = button(index);
    return b && uint32_t(index) < m_slotCount && b->isValid();
}

// Null just empties the stack. The old callbacks go first and the group forgets its buttons before
// createPages deletes them.
void MacroButtonStack::setSwitcher(IVynSwitcher* switcher)
{
    m_pool.reset();
    m_control.reset();
    if (!m_buttons.empty()) {
        m_group.clearButtons();
        m_buttons.clear();
    }
    m_slotCount = 0;
    if (switcher) {
        COMPtr<IVynSwitcherMacroPool> pool;
        if (pool.queryFrom(switcher, IID_IVynSwitcherMacroPool)) {
            m_pool.reset(new APIMacroPoolCallback(pool.get()));
            connect(m_pool.data(), &APIMacroPoolCallback::validChanged, this, &MacroButtonStack::macroValidChanged);
            connect(m_pool.data(), &APIMacroPoolCallback::hasUnsupportedOpsChanged, this,
                    &MacroButtonStack::macroHasUnsupportedOpsChanged);
            connect(m_pool.data(), &APIMacroPoolCallback::nameChanged, this, &MacroButtonStack::macroNameChanged);
            uint32_t count = 0;
            // If the count cannot be read it stays 0, and no pages are made.
            if (pool->GetMaxCount(&count) >= 0)
                m_slotCount = count;
        }
        COMPtr<IVynSwitcherMacroControl> control;
        if (control.queryFrom(switcher, IID_IVynSwitcherMacroControl)) {
            m_control.reset(new APIMacroControlCallback(control.get()));
            connect(m_control.data(), &APIMacroControlCallback::recordStatusChanged, this,
                    &MacroButtonStack::recordStatusChanged);
        }
    }
    createPages();
    // Flushing comes after createPages: a state delivered earlier would find no button and be
    // lost.
    if (m_pool && m_slotCount > 0)
        m_pool->flush();
    if (m_control)
        m_control->flush();
}

// Expects the group and m_buttons to be cleared already, as deleting a page deletes its buttons.
// With 45 slots and 20 to a page it makes 3 pages, the last holding 5 buttons and 15 blank cells.
void MacroButtonStack::createPages()
{
    while (count() > 0) {
        QWidget* page = widget(0);
        removeWidget(page);
        delete page;
    }
    if (m_slotCount == 0)
        return;
    m_buttons.assign(m_slotCount, nullptr);
    const int pages = int(std::ceil(double(m_slotCount) / double(m_buttonsPerPage)));
    for (int p = 0; p < pages; ++p) {
        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(10);
        for (int j = 0; j < m_buttonsPerPage; ++j) {
            const int64_t index = int64_t(p) * m_buttonsPerPage + j;
            QWidget* cell = nullptr;
            if (uint64_t(index) < m_slotCount) {
                auto* b = new MacroButton(page);
                b->setFixedWidth(145);
                m_buttons[size_t(index)] = b;
                m_group.addButton(b, int(index));
                cell = b;
            } else {
                // Blank cells fill up the last page so that its grid has as many rows as the
                // others.
                cell = new QWidget(page);
            }
            // Slots run left to right, then down: with 20 to a page, slot 23 is on page 1 with j
            // 3, so row 1, column 1.
            grid->addWidget(cell, j / 2, j % 2);
        }
        addWidget(page);
    }
    setCurrentIndex(0);
}

void MacroButtonStack::setPage(int page) { setCurrentIndex(page); }

// Wraps from the last page to the first, and previousPage wraps the other way. On an empty stack
// neither changes anything.
void MacroButtonStack::nextPage()
{
    const int next = currentIndex() + 1;
    setCurrentIndex(next >= count() ? 0 : next);
}

void MacroButtonStack::previousPage()
{
    const int current = currentIndex();
    setCurrentIndex(current <= 0 ? count() - 1 : current - 1);
}

void MacroButtonStack::macroValidChanged(uint index, bool valid)
{
    if (MacroButton* b = index < m_slotCount ? button(int(index)) : nullptr)
        b->setValid(valid);
}

void MacroButtonStack::macroHasUnsupportedOpsChanged(uint index, bool hasUnsupportedOps)
{
    if (MacroButton* b = index < m_slotCount ? button(int(index)) : nullptr)
        b->setHasUnsupportedOps(hasUnsupportedOps);
}

void MacroButtonStack::macroNameChanged(uint index, QString name)
{
    // The index is checked while still unsigned, so a huge value cannot turn into a negative int.
    MacroButton* b = index < m_slotCount ? button(int(index)) : nullptr;
    if (!b)
        return;
    // An unnamed macro gets its number counted from 1, so index 0 becomes "Macro 1". Widening
    // before the addition avoids a wrap at the largest index.
    if (name.isEmpty())
        name = tr("Macro %L1", "macro buttons on macro dialog").arg(qulonglong(index) + 1);
    b->setName(name);
}

void MacroButtonStack::recordStatusChanged(VynSwitcherMacroRecordStatus status, uint32_t index)
{
    // Whichever button was recording is released first, so a recording that moves straight to
    // another slot leaves one button marked.
    for (MacroButton* b : m_buttons)
        if (b && b->isRecording())
            b->setIsRecording(false);
    if (status != 0 && index < m_slotCount)
        if (MacroButton* b = button(int(index)))
            b->setIsRecording(true);
}
