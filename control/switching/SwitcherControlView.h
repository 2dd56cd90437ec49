// The switching page: a column of mix-effect blocks beside the palette column. The page shows one
// block, or two stacked when it is tall enough; the others are reached through each block's
// selector or by stepping from the keyboard.
//
// Each SwitcherControlBlock holds, left to right, the bus rows (BusSelectionView), the transition
// control (TransitionControlView), the T-bar (TBarView) and the downstream keyer strip
// (DownStreamKeyerView), with its title and selector above them.
#pragma once

#include <QList>
#include <QWidget>

class BusSelectionView;
class DownStreamKeyerView;
class HLineWidget;
class IVynSwitcher;
class MediaLibController;
class QButtonGroup;
class QGridLayout;
class QHBoxLayout;
class QStackedLayout;
class SidebarContainer;
class StreamMenu;
class StretchPixmapButton;
class SwitcherControlLabel;
class TBarView;
class TransitionControlView;

// The row of buttons that picks the block to bring to the front. Its indexes are block indexes and
// not positions in the row, which matters when the row does not start at block 0.
class SwitcherControlBlockSelector : public QWidget {
    Q_OBJECT
public:
    explicit SwitcherControlBlockSelector(QWidget* parent);
    QSize sizeHint() const override { return QSize(0, 43); }
    // The checked block's index, or -1 when the selector has no buttons.
    int index() const;
    const QList<StretchPixmapButton*>& buttons() const { return m_buttons; }

public slots:
    // Builds the buttons for count blocks from startIndex on; fewer than two gives none. Pointers
    // taken from buttons() before the call are then dangling.
    void setCount(int count, int startIndex);
    void setIndex(int blockIndex);

signals:
    // An operator's press, with the block index; setIndex does not cause it.
    void indexPressed(int blockIndex);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void createButtons(int count, int startIndex);

    QHBoxLayout* m_layout = nullptr;
    QButtonGroup* m_group = nullptr;
    QList<StretchPixmapButton*> m_buttons;
};

// One mix-effect block with its controls. It takes its index and the number of blocks at
// construction, and forwards the switcher to its four views; which form it takes on the page is
// decided by SwitcherControlView.
class SwitcherControlBlock : public QWidget {
    Q_OBJECT
public:
    SwitcherControlBlock(int index, int meBlockCount, QWidget* parent);
    ~SwitcherControlBlock() override;

    // Null unbinds the views. The destructor calls it that way too.
    void setSwitcher(IVynSwitcher* switcher);
    void setSelectorParameters(int count, int startIndex);

    int meIndex() const { return m_index; }
    int meBlockCount() const { return m_meBlockCount; }
    BusSelectionView* busSelectionView() const { return m_busView; }
    TransitionControlView* transitionControl() const { return m_transitionControl; }
    TBarView* tBarView() const { return m_tBar; }
    DownStreamKeyerView* downstreamKeyers() const { return m_downstreamKeyers; }
    SwitcherControlBlockSelector* selector() const { return m_selector; }
    SwitcherControlLabel* titleLabel() const { return m_title; }
    // Null except in block 0 of a switcher with at least two blocks.
    HLineWidget* rule() const { return m_rule; }
    QGridLayout* gridLayout() const { return m_layout; }

public slots:
    // True gives the title and the rule, false the selector.
    void updateWidgets(bool hideSelector);
    void setLabelVisible(bool visible);
    void meBlockCountChange(int count);
    void controlLockChange(bool locked);
    void selectorIndexChange(int index);

signals:
    void selectorIndexPressed(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateLayout();

    // Counted from 0 and fixed for the block's life; the views are built with it.
    int m_index;
    int m_meBlockCount;
    QGridLayout* m_layout = nullptr;
    SwitcherControlLabel* m_title = nullptr;
    HLineWidget* m_rule = nullptr;
    BusSelectionView* m_busView = nullptr;
    DownStreamKeyerView* m_downstreamKeyers = nullptr;
    TransitionControlView* m_transitionControl = nullptr;
    TBarView* m_tBar = nullptr;
    SwitcherControlBlockSelector* m_selector = nullptr;
};

// Owns the blocks and replaces them in setSwitcher, so block pointers from blocks() do not outlive
// that call.
class SwitcherControlView : public QWidget {
    Q_OBJECT
public:
    explicit SwitcherControlView(QWidget* parent);
    ~SwitcherControlView() override;

    void setSwitcher(IVynSwitcher* switcher, MediaLibController* controller, StreamMenu* menu);
    static int meBlockCount(IVynSwitcher* switcher);
    // The lowest visible index, or -1 without a visible block.
    int firstVisibleMEBlock() const;
    void spinBlock(int step);
    void setBlockVisibility(int index, bool visible);
    void updateLayout();
    void updateShownMECount();
    // Expects m_numberShown to be at least 1 if there are blocks.
    void updateSelectorMECount();
    void flushVisibleCount();

    // Read-only views for the main window and the program's checks.
    const QList<SwitcherControlBlock*>& blocks() const { return m_blocks; }
    int currentSelectorIndex() const { return m_selectorIndex; }
    int numberShown() const { return m_numberShown; }
    bool isSmallScreen() const { return m_smallScreen; }
    bool isControlLocked() const { return m_controlLock; }
    SidebarContainer* sidebar() const { return m_sidebar; }
    QStackedLayout* stackedLayout() const { return m_stack; }
    QGridLayout* containerLayout() const { return m_containerLayout; }

signals:
    void selectorIndexChanged(int index);
    // The selected block first, then the other visible ones in index order.
    void visibleBlocksChanged(QList<int> blockIndexes);
    void smallScreenModeChanged(bool smallScreenMode);

public slots:
    void userChangedSelectorIndex(int index);
    void controlLockChanged(bool locked);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool isBlockVisible(int index) const;

    QGridLayout* m_layout = nullptr;
    QWidget* m_container = nullptr;
    QGridLayout* m_containerLayout = nullptr;
    QStackedLayout* m_stack = nullptr;
    SidebarContainer* m_sidebar = nullptr;
    // The block in front in the stack. With two shown it is at least 1 after updateLayout, since
    // block 0 then stands outside the stack.
    int m_selectorIndex = 0;
    // Kept so that the light can move when another block becomes the first visible one.
    bool m_controlLock = false;
    // 0 without blocks, otherwise 1 or 2. It also tells which grid rows are occupied.
    int m_numberShown = 0;
    bool m_smallScreen = false;
    // In index order, so the position in the list is the block's index.
    QList<SwitcherControlBlock*> m_blocks;
};
