/*
 * Builds one control block for each mix-effect block the switcher reports and decides from the
 * page's height whether one or two of them show. Blocks wait in a QStackedLayout in grid row 0;
 * when two show, block 0 moves out of the stack into row 1 underneath. Selector presses and
 * keyboard steps store m_selectorIndex, announce it to the blocks' selectors and run updateLayout,
 * which places the blocks and reports the visible ones to the sidebar. Show and resize events run
 * the same updateLayout, so it must be harmless to repeat. Block numbers start at 0 in the code
 * and at 1 in the captions.
 */
#include "SwitcherControlView.h"

#include "BusSelectionView.h"
#include "COMPtr.h"
#include "ColourPalette.h"
#include "DownStreamKeyerView.h"
#include "KeyboardShortcuts.h"
#include "LineWidgets.h"
#include "SidebarContainer.h"
#include "StretchPixmapButton.h"
#include "SwitcherControlButton.h"
#include "SwitcherPainter.h"
#include "TBarView.h"
#include "TransitionControlView.h"
#include "VynSwitcherAPI.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QSpacerItem>
#include <QStackedLayout>

#include <algorithm>

namespace {

// The selector, the block and the page set WA_NoSystemBackground, so Qt does not erase them before
// painting. Their paintEvents must cover the whole rectangle with this, or old pixels stay on
// screen.
void fillBackground(QWidget* widget)
{
    QPainter painter(widget);
    painter.fillRect(widget->rect(), ColourPalette::kBackgroundColour);
}

SwitcherPixmap pix(const char* name) { return SwitcherPixmap(QString::fromLatin1(name)); }

} // namespace

// ---- SwitcherControlBlockSelector ---------------------------------------------------------------

SwitcherControlBlockSelector::SwitcherControlBlockSelector(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_group = new QButtonGroup(this);
    // createButtons uses the block index as the button id, so the group's signal can be passed on
    // unchanged. It fires on a mouse press and not on setChecked, so setIndex does not come back
    // as an operator's choice.
    connect(m_group, &QButtonGroup::idPressed, this, &SwitcherControlBlockSelector::indexPressed);
}

void SwitcherControlBlockSelector::setCount(int count, int startIndex)
{
    createButtons(count, startIndex);
    update();
}

// Rebuilds the row from nothing. Ids and captions follow the block index: count 3 with startIndex
// 1 gives ids 1, 2 and 3, captioned Mix Effects 2, 3 and 4.
void SwitcherControlBlockSelector::createButtons(int count, int startIndex)
{
    for (StretchPixmapButton* button : m_buttons) {
        m_group->removeButton(button);
        delete button;
    }
    m_buttons.clear();
    // A widget holds one layout at a time, so the old one must go before a new one is installed.
    // Deleting a layout frees its items but not its widgets, which is why the buttons are deleted
    // separately above.
    delete m_layout;
    m_layout = nullptr;
    // A single block offers no choice, so the selector stays without buttons: index() then gives
    // -1 and paintEvent draws the background alone.
    if (count < 2)
        return;

    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // This spacer and its twin after the loop share the spare width, which keeps the buttons
    // centred.
    m_layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (int i = startIndex; i < startIndex + count; ++i) {
        auto* button = new StretchPixmapButton(this, ColourPalette::kDawnOrange, 0);
        button->setText(SwitcherControlBlock::tr("Mix Effects %L1", "control block title").arg(i + 1));
        button->setCheckable(true);
        button->setAutoExclusive(false);
        button->setMinimumWidth(118);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        const bool first = i == startIndex;
        const bool last = i == startIndex + count - 1;
        // The first button has the outer left edge and ends in a middle piece, so that the next
        // one joins on; later ones start with the inner piece, and the last closes with the outer
        // right edge. Since count is at least 2 here, the first button is never also the last.
        if (first) {
            button->setNormalPixmaps(pix(":/Common_Ixor_Button_Mix_Left_Outer.png"), pix(":/Common_Ixor_Button_Mix_Middle.png"),
                                     pix(":/Common_Ixor_Button_Mix_Middle.png"));
            button->setPressedPixmaps(pix(":/Common_Ixor_Button_Mix_Left_Outer_Push.png"),
                                      pix(":/Common_Ixor_Button_Mix_Middle_Push.png"),
                                      pix(":/Common_Ixor_Button_Mix_Middle_Push.png"));
            button->setCheckedPixmaps(pix(":/Common_Ixor_Button_Mix_Left_Outer_Active.png"),
                                      pix(":/Common_Ixor_Button_Mix_Middle_Active.png"),
                                      pix(":/Common_Ixor_Button_Mix_Middle_Active.png"));
        } else {
            const char* right = last ? ":/Common_Ixor_Button_Mix_Right_Outer.png" : ":/Common_Ixor_Button_Mix_Middle.png";
            const char* rightPush =
                last ? ":/Common_Ixor_Button_Mix_Right_Outer_Push.png" : ":/Common_Ixor_Button_Mix_Middle_Push.png";
            const char* rightActive =
                last ? ":/Common_Ixor_Button_Mix_Right_Outer_Active.png" : ":/Common_Ixor_Button_Mix_Middle_Active.png";
            button->setNormalPixmaps(pix(":/Common_Ixor_Button_Mix_Right_Inner.png"), pix(":/Common_Ixor_Button_Mix_Middle.png"),
                                     pix(right));
            button->setPressedPixmaps(pix(":/Common_Ixor_Button_Mix_Right_Inner_Push.png"),
                                      pix(":/Common_Ixor_Button_Mix_Middle_Push.png"), pix(rightPush));
            button->setCheckedPixmaps(pix(":/Common_Ixor_Button_Mix_Right_Inner_Active.png"),
                                      pix(":/Common_Ixor_Button_Mix_Middle_Active.png"), pix(rightActive));
        }
        m_group->addButton(button, i);
        m_layout->addWidget(button);
        m_buttons.append(button);
    }
    m_layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Checks the button of block startIndex. setIndex relies on a button being checked already
    // when it is asked for a block that has none.
    m_buttons.first()->setChecked(true);
}

// The group is exclusive, so unchecking the checked button is ignored and it gives way only when
// another is checked. If no id matches blockIndex, the previous choice therefore stays.
void SwitcherControlBlockSelector::setIndex(int blockIndex)
{
    for (StretchPixmapButton* button : m_buttons)
        button->setChecked(m_group->id(button) == blockIndex);
}

int SwitcherControlBlockSelector::index() const
{
    for (StretchPixmapButton* button : m_buttons)
        if (button->isChecked())
            return m_group->id(button);
    return -1;
}

void SwitcherControlBlockSelector::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    fillBackground(this);
    if (m_buttons.isEmpty())
        return;
    SwitcherPainter painter(this);
    const int bottom = height() - 1;
    painter.setPen(ColourPalette::kGrey4);
    // Together with the black line one pixel higher this makes an engraved rule, 20 pixels in from
    // both sides. At the hint height of 43 the grey line is at y 42 and the black one at 41.
    painter.drawLines({QLine(20, bottom, width() - 21, bottom)});
    painter.setPen(ColourPalette::kBlack);
    painter.drawLines({QLine(20, bottom - 1, width() - 21, bottom - 1)});
}

// ---- SwitcherControlBlock -----------------------------------------------------------------------

SwitcherControlBlock::SwitcherControlBlock(int index, int meBlockCount, QWidget* parent)
    : QWidget(parent), m_index(index), m_meBlockCount(meBlockCount)
{
    setObjectName(QStringLiteral("SwitcherControlBlock"));
    setAttribute(Qt::WA_NoSystemBackground);
    // From three mix-effect blocks on, the tighter margins and the smaller T-bar minimum apply.
    // TBarWidget::meCountChanged switches at the same count.
    const bool many = meBlockCount >= 3;

    // Row 0 holds the selector or the rule, row 1 the title, row 2 the controls, row 3 a fixed gap
    // and row 4 the lower spacer. Columns 1, 3, 5 and 7 hold the controls, 2, 4 and 6 the gaps
    // between them, 0 and 8 the side margins.
    m_layout = new QGridLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);

    m_selector = new SwitcherControlBlockSelector(this);
    m_layout->addWidget(m_selector, 0, 0, 1, -1);

    // Block 0 is the one placed beneath another when two are shown, so it alone gets the dividing
    // rule. The rule shares row 0 with the selector, and updateWidgets shows one or the other.
    if (index == 0 && meBlockCount >= 2) {
        m_rule = new HLineWidget(QVector<QColor>{ColourPalette::kBlack, ColourPalette::kGrey4}, this);
        m_rule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* box = new QHBoxLayout;
        box->setContentsMargins(12, 0, 12, 19);
        box->addWidget(m_rule, 0, Qt::AlignVCenter);
        m_layout->addLayout(box, 0, 1, 1, 7);
    }

    m_layout->addItem(new QSpacerItem(5, 10, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding), 1, 0);
    m_title = new SwitcherControlLabel(tr("Mix Effects %L1", "control block title").arg(index + 1), this,
                                       ColourPalette::kBonesGrey);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_title->setFixedHeight(16);
    m_layout->addWidget(m_title, 1, 1, Qt::AlignLeft | Qt::AlignBottom);

    m_busView = new BusSelectionView(index, this);
    m_layout->addWidget(m_busView, 2, 1);
    m_layout->addItem(new QSpacerItem(80, 0, QSizePolicy::Maximum, QSizePolicy::MinimumExpanding), 2, 2);
    m_transitionControl = new TransitionControlView(index, this);
    m_transitionControl->setFixedWidth(280);
    m_layout->addWidget(m_transitionControl, 2, 3);
    m_layout->addItem(new QSpacerItem(40, 0, QSizePolicy::Maximum, QSizePolicy::MinimumExpanding), 2, 4);
    m_tBar = new TBarView(index, this);
    m_tBar->setMinimumWidth(many ? 106 : 134);
    m_tBar->setMaximumWidth(240);
    m_layout->addWidget(m_tBar, 2, 5);
    m_layout->addItem(new QSpacerItem(80, 0, QSizePolicy::Maximum, QSizePolicy::MinimumExpanding), 2, 6);
    m_downstreamKeyers = new DownStreamKeyerView(index, this);
    m_layout->addWidget(m_downstreamKeyers, 2, 7);
    m_layout->addItem(new QSpacerItem(5, 0, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding), 4, 0);

    const int rowStretch[] = {0, 20, 70, 0, 20};
    for (int row = 0; row < 5; ++row)
        m_layout->setRowStretch(row, rowStretch[row]);
    // A starting value: updateWidgets replaces it with 429 or 461.
    m_layout->setRowMinimumHeight(2, 400);
    m_layout->setRowMinimumHeight(3, 26);
    m_layout->setColumnMinimumWidth(1, 500);
    // Spare width goes mostly to the bus rows and the T-bar, 50 to 20. The transition control and
    // the keyer strip have fixed widths and take none.
    m_layout->setColumnStretch(1, 50);
    m_layout->setColumnStretch(3, 0);
    m_layout->setColumnStretch(5, 20);
    m_layout->setColumnStretch(7, 0);

    if (many) {
        m_title->setContentsMargins(14, 0, 0, 0);
        m_busView->setContentsMargins(1, 2, 12, 0);
        m_tBar->setInnerContentsMargins(10, 26, 27, 2);
        m_downstreamKeyers->setContentsMargins(0, 2, 11, 12);
    } else {
        m_title->setContentsMargins(22, 0, 0, 0);
        m_busView->setContentsMargins(9, 2, 30, 0);
        m_tBar->setInnerContentsMargins(13, 26, 29, 2);
        m_downstreamKeyers->setContentsMargins(0, 2, 10, 12);
    }
    m_transitionControl->setContentsMargins(0, 2, 0, 12);

    connect(m_selector, &SwitcherControlBlockSelector::indexPressed, this, &SwitcherControlBlock::selectorIndexPressed);
    // The T-bar and the bus rows are siblings without a link of their own; this tells the bus rows
    // at which end the handle stands.
    connect(m_tBar, &TBarView::transitionPositionTopChanged, m_busView, &BusSelectionView::onTransitionPositionTopChanged);
    // The block does not have its real width yet. The show and resize events repeat this with the
    // right one.
    updateLayout();
}

// The body runs before QWidget deletes the children, so the four views can still let go of the
// switcher here.
SwitcherControlBlock::~SwitcherControlBlock() { setSwitcher(nullptr); }

void SwitcherControlBlock::setSwitcher(IVynSwitcher* switcher)
{
    m_busView->setSwitcher(switcher, m_meBlockCount);
    m_downstreamKeyers->setSwitcher(switcher);
    // The strip's width is the minimum of its own column (column 3 holds the fixed-width
    // transition control).
    m_layout->setColumnMinimumWidth(7, m_downstreamKeyers->width());
    m_transitionControl->setSwitcher(switcher);
    m_tBar->setSwitcher(switcher);
}

void SwitcherControlBlock::setSelectorParameters(int count, int startIndex) { m_selector->setCount(count, startIndex); }

// Switches between the two forms of a block. With hideSelector true it is the lower one of two,
// with title and rule; with false it sits in the stack and carries the selector. The controls' row
// is 32 pixels lower in the first form, 429 against 461.
void SwitcherControlBlock::updateWidgets(bool hideSelector)
{
    if (m_rule)
        m_rule->setVisible(hideSelector);
    m_title->setVisible(hideSelector);
    m_selector->setVisible(!hideSelector);
    m_layout->setRowMinimumHeight(2, hideSelector ? 429 : 461);
    m_selector->setFixedHeight(hideSelector ? 20 : m_selector->sizeHint().height());
}

// Changes the title without touching the selector. SwitcherControlView::updateLayout uses it,
// after updateWidgets, for the block whose selector may have no buttons.
void SwitcherControlBlock::setLabelVisible(bool visible) { m_title->setVisible(visible); }

// Gives the selector a button for every block, starting at 0; updateSelectorMECount later narrows
// that to the blocks the stack can show. The page passes the count the block was built with, so
// the margins chosen in the constructor still fit.
void SwitcherControlBlock::meBlockCountChange(int count)
{
    m_meBlockCount = count;
    m_selector->setCount(count, 0);
    m_tBar->meBlockCountChange(count);
}

void SwitcherControlBlock::controlLockChange(bool locked) { m_transitionControl->setCutLit(locked); }

void SwitcherControlBlock::selectorIndexChange(int index) { m_selector->setIndex(index); }

// Below 1430 pixels the bus rows are held to 548 at most and the side margins take a larger share
// of the spare width; from 1430 on the bus rows may grow to 828. The strip's fixed width is
// recalculated for the same case.
void SwitcherControlBlock::updateLayout()
{
    const int w = width();
    const bool narrow = w < 1430;
    const bool many = m_meBlockCount >= 3;
    m_downstreamKeyers->setFixedWidth(m_downstreamKeyers->calculateWidth(narrow));
    if (narrow) {
        m_layout->setColumnStretch(0, 5);
        m_layout->setColumnMinimumWidth(8, 10);
        m_layout->setColumnStretch(8, 5);
        m_busView->setMaximumWidth(548);
        m_busView->setMinimumWidth(many ? 506 : 480);
        for (int column : {2, 4, 6})
            m_layout->setColumnStretch(column, 1);
    } else {
        m_layout->setColumnStretch(0, 1);
        m_layout->setColumnStretch(8, 1);
        m_busView->setMaximumWidth(828);
        m_busView->setMinimumWidth(many ? 770 : 740);
        // From 1841 pixels on the gaps stop taking a share, so further width goes to the bus rows,
        // the T-bar and the side margins. At 1500 the stretch is 1, at 1900 it is 0.
        for (int column : {2, 4, 6})
            m_layout->setColumnStretch(column, w < 1841 ? 1 : 0);
    }
}

void SwitcherControlBlock::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateLayout();
}

void SwitcherControlBlock::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

void SwitcherControlBlock::paintEvent(QPaintEvent*) { fillBackground(this); }

// ---- SwitcherControlView ------------------------------------------------------------------------

SwitcherControlView::SwitcherControlView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SwitcherControlView"));
    setAttribute(Qt::WA_NoSystemBackground);

    m_layout = new QGridLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_container = new QWidget(this);
    m_layout->addWidget(m_container, 0, 0);
    m_layout->setColumnStretch(0, 100);
    m_sidebar = new SidebarContainer(this);
    m_layout->addWidget(m_sidebar, 0, 1);
    m_layout->setColumnStretch(1, 0);

    // The blocks shown do not set the page's minimum height: with two shown it would otherwise
    // stay too tall to ever return to one.
    m_container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_containerLayout = new QGridLayout(m_container);
    m_containerLayout->setSizeConstraint(QLayout::SetNoConstraint);
    m_containerLayout->setSpacing(0);
    m_containerLayout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedLayout;
    m_containerLayout->addLayout(m_stack, 0, 0);

    connect(this, &SwitcherControlView::visibleBlocksChanged, m_sidebar, &SidebarContainer::setActiveMEBlocks);
    connect(this, &SwitcherControlView::smallScreenModeChanged, m_sidebar, &SidebarContainer::setSmallScreenMode);
    connect(KeyboardShortcuts::getInstance(), &KeyboardShortcuts::controlLockChanged, this,
            &SwitcherControlView::controlLockChanged);
}

// Unbinds the blocks and the sidebar while they still exist; QWidget deletes the children only
// after this body.
SwitcherControlView::~SwitcherControlView() { setSwitcher(nullptr, nullptr, nullptr); }

// Counts by walking the iterator to its end. A null switcher or a failed iterator counts as no
// blocks, which leaves the page empty rather than failing.
int SwitcherControlView::meBlockCount(IVynSwitcher* switcher)
{
    if (!switcher)
        return 0;
    COMPtr<IVynSwitcherMixEffectBlockIterator> it;
    if (switcher->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, it.outVoid()) != S_OK || !it)
        return 0;
    int count = 0;
    IVynSwitcherMixEffectBlock* block = nullptr;
    while (it->Next(&block) == S_OK && block) {
        // Next hands over a reference with each block. Only the number is wanted, so it is
        // released at once.
        block->Release();
        block = nullptr;
        ++count;
    }
    return count;
}

// Throws away all blocks and builds new ones, also when the same switcher is passed again. A null
// switcher leaves the page disabled and without blocks.
void SwitcherControlView::setSwitcher(IVynSwitcher* switcher, MediaLibController* controller, StreamMenu* menu)
{
    setEnabled(switcher != nullptr);
    setUpdatesEnabled(false);

    while (m_stack->count() > 0)
        m_stack->removeWidget(m_stack->widget(0));
    // With two shown this visits row 1, where the lower block sits. It needs the old
    // m_numberShown, so the reset to 0 has to come after it.
    for (int row = 1; row < m_numberShown; ++row)
        if (QLayoutItem* item = m_containerLayout->itemAtPosition(row, 0))
            if (QWidget* w = item->widget())
                m_containerLayout->removeWidget(w);

    // Starting from 0 makes updateLayout see a change as soon as there is a block, so the
    // selectors and the stacking are set up anew.
    m_numberShown = 0;
    for (SwitcherControlBlock* block : m_blocks) {
        block->setSwitcher(nullptr);
        delete block;
    }
    m_blocks.clear();

    const int count = meBlockCount(switcher);
    for (int i = 0; i < count; ++i) {
        auto* block = new SwitcherControlBlock(i, count, this);
        connect(this, &SwitcherControlView::selectorIndexChanged, block, &SwitcherControlBlock::selectorIndexChange);
        connect(block, &SwitcherControlBlock::selectorIndexPressed, this, &SwitcherControlView::userChangedSelectorIndex);
        // Inserting at i keeps stack order equal to block order. The layout also makes the block a
        // child of m_container.
        m_stack->insertWidget(i, block);
        block->setSwitcher(switcher);
        block->meBlockCountChange(count);
        block->updateWidgets(false);
        m_blocks.append(block);
    }

    m_selectorIndex = 0;
    updateLayout();
    setUpdatesEnabled(true);

    // updateLayout above has already sent its signals, but the sidebar was not yet bound to this
    // switcher. The screen mode is passed directly because its signal is sent on a change only,
    // and the visible blocks are announced again below.
    m_sidebar->setSwitcher(switcher, controller, menu);
    m_sidebar->setSmallScreenMode(m_smallScreen);
    flushVisibleCount();
}

void SwitcherControlView::updateShownMECount()
{
    const int h = height();
    const bool small = h < 840;
    if (small != m_smallScreen) {
        m_smallScreen = small;
        emit smallScreenModeChanged(small);
    }
    // One block needs 420 pixels, and two is the upper limit. A height of 300 gives 0, raised to
    // 1; 800 gives 1; 900 gives 2; 1300 would give 3 but is held at 2.
    const int fit = std::max(1, h >= 1260 ? 2 : h / 420);
    const int shown = m_blocks.isEmpty() ? 0 : std::min(fit, int(m_blocks.size()));
    // The selectors' buttons depend on the number shown, so they are rebuilt when it changes and
    // not on every resize step.
    if (shown != m_numberShown) {
        m_numberShown = shown;
        updateSelectorMECount();
    }
}

// Brings the page into line with its height and m_selectorIndex. Blocks move between stack and
// grid only when the number shown changes; choosing the stack's current block and reporting the
// visible ones happens on each call.
void SwitcherControlView::updateLayout()
{
    setUpdatesEnabled(false);
    const int before = m_numberShown;
    updateShownMECount();
    const int shown = m_numberShown;
    const bool changed = shown != before;

    if (shown >= 2) {
        // Blocks below shown - 1 are fixed in the grid, so the stack cannot show them. With two
        // shown an index of 0 becomes 1, and it stays 1 when the page later shrinks to one block.
        m_selectorIndex = std::max(m_selectorIndex, shown - 1);
        if (changed) {
            for (int i = 0; i <= shown - 2; ++i) {
                SwitcherControlBlock* block = m_blocks[i];
                m_stack->removeWidget(block);
                // The higher the index, the higher the block stands: with two shown, block 0 goes
                // to row 1 and the stack with block 1 or above stays in row 0.
                m_containerLayout->addWidget(block, shown - 1 - i, 0);
                // The stack hides the widgets that are not current, and removing one from it does
                // not show it again.
                block->setVisible(true);
                block->updateWidgets(true);
            }
            // If both blocks of a two-block switcher are shown, the upper one's selector has no
            // buttons to name it, so its title appears instead.
            m_blocks.last()->setLabelVisible(shown == m_blocks.size());
        }
    } else if (changed) {
        if (!m_blocks.isEmpty())
            m_blocks.last()->setLabelVisible(false);
        // Back into the stack in index order: the lowest grid row holds block 0.
        int k = 0;
        // QGridLayout does not give rows back once used, so a row here can be empty and its item
        // null. After setSwitcher the blocks are in the stack already and the loop moves nothing.
        for (int row = m_containerLayout->rowCount() - 1; row >= 1; --row) {
            QLayoutItem* item = m_containerLayout->itemAtPosition(row, 0);
            auto* block = item ? qobject_cast<SwitcherControlBlock*>(item->widget()) : nullptr;
            if (!block)
                continue;
            m_containerLayout->removeWidget(block);
            block->updateWidgets(false);
            m_stack->insertWidget(k++, block);
        }
    }

    if (shown >= 1 && m_selectorIndex >= 0 && m_selectorIndex < m_blocks.size() &&
        m_stack->indexOf(m_blocks[m_selectorIndex]) >= 0)
        m_stack->setCurrentWidget(m_blocks[m_selectorIndex]);

    setUpdatesEnabled(true);
    flushVisibleCount();
}

// Offers the blocks the stack can show. With four blocks and two shown that is three buttons from
// index 1; with two blocks and two shown the count is 1 and no buttons appear. If m_selectorIndex
// is still 0 when two are shown, no button matches, block 1 stays checked, and updateLayout then
// raises the index to 1.
void SwitcherControlView::updateSelectorMECount()
{
    for (SwitcherControlBlock* block : m_blocks) {
        block->setSelectorParameters(m_blocks.size() - m_numberShown + 1, m_numberShown - 1);
        block->selectorIndexChange(m_selectorIndex);
    }
}

// isVisibleTo asks whether the block would show if the page did, so the answer holds while the
// page itself is hidden. The index must be within m_blocks.
bool SwitcherControlView::isBlockVisible(int index) const { return m_blocks[index]->isVisibleTo(this); }

// The list starts with the selected block, followed by the others in index order: with blocks 0
// and 2 on screen and 2 selected it is 2, 0. It is sent even if nothing changed.
void SwitcherControlView::flushVisibleCount()
{
    QList<int> visible;
    for (int i = 0; i < m_blocks.size(); ++i)
        if (i != m_selectorIndex && isBlockVisible(i))
            visible.append(i);
    if (m_selectorIndex >= 0 && m_selectorIndex < m_blocks.size() && isBlockVisible(m_selectorIndex))
        visible.prepend(m_selectorIndex);
    emit visibleBlocksChanged(visible);
    // The first visible block may be another one now, so the lock light is set again from the
    // stored state.
    controlLockChanged(m_controlLock);
}

int SwitcherControlView::firstVisibleMEBlock() const
{
    for (int i = 0; i < m_blocks.size(); ++i)
        if (isBlockVisible(i))
            return i;
    return -1;
}

// Lights the lock on the first visible block and puts it out on the others, including those that
// are hidden. With two shown the first is block 0, the lower one.
void SwitcherControlView::controlLockChanged(bool locked)
{
    m_controlLock = locked;
    const int first = firstVisibleMEBlock();
    for (int i = 0; i < m_blocks.size(); ++i)
        m_blocks[i]->controlLockChange(i == first && locked);
}

void SwitcherControlView::spinBlock(int step)
{
    const int count = m_blocks.size();
    if (count < 2)
        return;
    int visibleCount = 0, visible = -1;
    for (int i = 0; i < count; ++i) {
        if (isBlockVisible(i)) {
            ++visibleCount;
            visible = i;
        }
    }
    // With two blocks on screen it would be unclear which one to step from, so the step is
    // ignored.
    if (visibleCount != 1)
        return;
    // Stepping past an end goes to the opposite one: of three blocks, 2 + 1 leads to 0 and 0 - 1
    // leads to 2.
    int next = visible + step;
    if (next < 0)
        next = count - 1;
    else if (next >= count)
        next = 0;
    m_selectorIndex = next;
    emit selectorIndexChanged(next);
    updateLayout();
}

// An index outside the blocks is ignored. The change is not announced here; the next
// flushVisibleCount reports it.
void SwitcherControlView::setBlockVisibility(int index, bool visible)
{
    if (index < 0 || index >= m_blocks.size())
        return;
    m_blocks[index]->setVisible(visible);
}

// The press comes from one block's selector, but each block has its own. The signal sets them all
// alike, so the block that comes to the front shows the same choice.
void SwitcherControlView::userChangedSelectorIndex(int index)
{
    m_selectorIndex = index;
    emit selectorIndexChanged(index);
    updateLayout();
}

void SwitcherControlView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateLayout();
}

void SwitcherControlView::resizeEvent(QResizeEvent* event)
{
    setUpdatesEnabled(false);
    QWidget::resizeEvent(event);
    updateLayout();
    setUpdatesEnabled(true);
}

void SwitcherControlView::paintEvent(QPaintEvent*) { fillBackground(this); }
