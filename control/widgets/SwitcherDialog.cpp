/*
 * Provides frameless dialogs that paint their own title bar and rounded body and can be dragged by
 * that bar. When a fixed-size dialog is larger than the screen allows, its contents are put on an
 * inner face inside a scroll area, and they return once there is room; showing and resizing both
 * trigger this check. The derived dialogs add a row of buttons and a tabbed stack of pages, placed
 * again by doLayout() on each show and resize. The tabbed kind scrolls its pages between tabs and
 * buttons, and on accept or reject it closes first and then calls its pages.
 */
#include "SwitcherDialog.h"

#include "ColourPalette.h"
#include "StyledWidgets.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"
#include "ScreenFit.h"
#include "Tabs.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

// ---- DialogCloseButton --------------------------------------------------------------------------

DialogCloseButton::DialogCloseButton(QWidget* parent) : QAbstractButton(parent)
{
    // Clicking the button must not take the keyboard from the field being edited.
    setFocusPolicy(Qt::NoFocus);
    setFont(SwitcherFont(9, 1, false));
}

// Fixes the button at the normal pixmap's size; a caller wanting a larger button must resize it
// afterwards.
void DialogCloseButton::setNormalPixmap(const SwitcherPixmap& normal, const SwitcherPixmap& pressed)
{
    m_normal = normal;
    m_pressed = pressed;
    setFixedSize(m_normal.logicalSize());
    update();
}

void DialogCloseButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Without a pressed pixmap the normal one stays while the button is down. Either is centred,
    // as the button may be larger than its picture.
    const SwitcherPixmap& pix = isDown() && !m_pressed.isNull() ? m_pressed : m_normal;
    p.drawPixmap((width() - pix.logicalWidth()) / 2, (height() - pix.logicalHeight()) / 2, pix);
}

// ---- DialogFace ---------------------------------------------------------------------------------

// The face of a dialog while it scrolls: the dialog's widgets, painted as the dialog paints.
class DialogFace : public QWidget {
public:
    DialogFace(SwitcherFramelessDialog* dialog) : m_dialog(dialog) { setObjectName(QStringLiteral("dialogFace")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_dialog->paintFace(painter);
    }

private:
    // Not owned. The face lives in a scroll area that is a child of this dialog, so the dialog
    // outlives it.
    SwitcherFramelessDialog* m_dialog;
};

// ---- SwitcherFramelessDialog --------------------------------------------------------------------

SwitcherFramelessDialog::SwitcherFramelessDialog(QWidget* parent)
    : QDialog(parent), m_closeButton(new DialogCloseButton(this))
{
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    // Needed for the rounded corners: paintFace() leaves the pixels outside its clip path
    // untouched, and they must show what is behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    m_closeButton->setNormalPixmap(SwitcherPixmap(":/Common_Close_Default"), SwitcherPixmap(":/Common_Close_Push"));
    // Has to come after setNormalPixmap(), which sets the exact pixmap size, and before the
    // positioning, which reads the button's height. A 16 by 16 picture gives a button of 20 by 20.
    m_closeButton->setFixedSize(m_closeButton->normalPixmap().logicalSize() + QSize(4, 4));
    repositionCloseButton();
    m_closeButton->hide();
    connect(m_closeButton, &QAbstractButton::clicked, this, &QWidget::hide);
    ScreenFit::keepInside(this);
}

void SwitcherFramelessDialog::setCloseButtonVisible(bool visible) { m_closeButton->setVisible(visible); }

void SwitcherFramelessDialog::setCloseButtonPosition(QPoint position) { m_closeButton->move(position); }

// Uses the vertical margin for the left side too: a bar 30 high and a button 20 high put it at (5,
// 5).
void SwitcherFramelessDialog::repositionCloseButton()
{
    const int c = (m_titleBarHeight - m_closeButton->height()) / 2;
    m_closeButton->move(c, c);
}

// Leaves the close button where it is, unlike setTitleBarPix().
void SwitcherFramelessDialog::setTitleBarHeight(int height)
{
    m_titleBarHeight = height;
    update();
}

QRect SwitcherFramelessDialog::getTitleBarRect() const
{
    // This QRect constructor takes inclusive corners, hence the - 1: a bar 30 high covers rows 0
    // to 29.
    return QRect(QPoint(0, 0), QPoint(width() - 1, m_titleBarHeight - 1));
}

void SwitcherFramelessDialog::setTitleBarPix(const QPixmap& pixmap)
{
    m_titleBarPix = pixmap;
    m_titleBarHeight = SwitcherPixmap(pixmap).logicalHeight();
    repositionCloseButton();
    update();
}

// The face is fitted before showing, so the window appears at its final size. Clearing WA_Moved
// makes QDialog position the window afresh, even after the user has dragged it.
void SwitcherFramelessDialog::setVisible(bool visible)
{
    if (visible) {
        fitFace();
        if (m_alwaysShowCentred)
            setAttribute(Qt::WA_Moved, false);
    }
    QDialog::setVisible(visible);
}

// The size the contents are laid out for, which exceeds the window's in at least one direction
// while the face scrolls. Derived layouts use it so that they work in both states.
QSize SwitcherFramelessDialog::faceSize() const { return m_face ? m_faceSize : size(); }

void SwitcherFramelessDialog::moveChildren(QWidget* from, QWidget* to)
{
    // setLayout() takes a layout away from the widget that held it, along with the widgets it
    // manages.
    if (QLayout* layout = from->layout())
        to->setLayout(layout);
    for (QObject* object : from->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Separate windows keep their parent, and the scroll area must not be moved into the face
        // it contains.
        if (!child || child->isWindow() || child == m_faceScroll)
            continue;
        // setParent() hides a widget and resets its position, so both are read first and restored.
        // isHidden() is asked because isVisible() would be false for everything while the dialog
        // itself is not shown.
        const bool shown = !child->isHidden();
        const QPoint at = child->pos();
        child->setParent(to);
        child->move(at);
        child->setVisible(shown);
    }
}

// Switches between the plain and the scrolling form, or updates the scrolling one. It acts only on
// dialogs with a fixed size that ScreenFit does not report as shrinking.
void SwitcherFramelessDialog::fitFace()
{
    if (m_fitting || ScreenFit::shrinks(this))
        return;
    // The setFixedSize() calls below cause a resizeEvent(), which calls this method again; the
    // guard makes that inner call return at once.
    const QScopedValueRollback<bool> guard(m_fitting, true);
    // The fixed size the dialog's code gives it; while the face scrolls, a side the code has set
    // since is the new size there.
    QSize wanted = size();
    if (m_face) {
        if (minimumWidth() != maximumWidth() || minimumHeight() != maximumHeight())
            return;
        // Sides that still match the last scroll window keep the face's size. With a face of 800
        // by 1200 in a window of 816 by 900, a new fixed size of 1000 by 900 means a wanted size
        // of 1000 by 1200.
        wanted = m_faceSize;
        if (width() != m_scrollSize.width())
            wanted.setWidth(width());
        if (height() != m_scrollSize.height())
            wanted.setHeight(height());
    } else if (minimumSize() != maximumSize()) {
        return;
    }
    const QRect area = ScreenFit::availableArea(this);
    if (area.isEmpty())
        return;
    const QSize room = ScreenFit::largestContentSize(this);
    // Changing a widget's parent drops its focus, so the holder is remembered here and restored at
    // the end.
    QWidget* const focus = focusWidget();
    if (wanted.width() <= room.width() && wanted.height() <= room.height()) {
        if (!m_face)
            return;
        QScrollArea* scroll = m_faceScroll;
        QWidget* face = m_face;
        // The members are cleared first, so that resizing and painting already treat the dialog as
        // plain. The scroll area is deleted last, because it takes the face and whatever is still
        // on it along.
        m_face = nullptr;
        m_faceScroll = nullptr;
        moveChildren(face, this);
        setFixedSize(wanted);
        delete scroll;
    } else {
        if (!m_face) {
            // Set before the contents move, since moveChildren() recognises the scroll area by
            // this member.
            m_faceScroll = new QScrollArea(this);
            m_faceScroll->setObjectName(QStringLiteral("faceScroll"));
            m_faceScroll->setFrameShape(QFrame::NoFrame);
            m_faceScroll->setFocusPolicy(Qt::NoFocus);
            m_faceScroll->viewport()->setAutoFillBackground(false);
            m_face = new DialogFace(this);
            m_face->resize(wanted);
            moveChildren(this, m_face);
            m_faceScroll->setWidget(m_face);
            m_faceScroll->show();
        }
        m_faceSize = wanted;
        m_face->setFixedSize(wanted);
        // Room for the bars where the face is larger than the window.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_faceScroll);
        // A bar for one direction takes space from the other. With room for 1000 by 900, a face of
        // 800 by 1200 and bars 16 wide, the window becomes 816 by 1200 and is then cut to 816 by
        // 900.
        QSize window = wanted;
        if (wanted.height() > room.height())
            window.rwidth() += bar;
        if (wanted.width() > room.width())
            window.rheight() += bar;
        // Remembered so that a later call can tell a size set by the dialog's code from the one
        // set here.
        m_scrollSize = window.boundedTo(room);
        setFixedSize(m_scrollSize);
        m_faceScroll->setGeometry(rect());
    }
    if (focus && isAncestorOf(focus))
        focus->setFocus();
    update();
}

void SwitcherFramelessDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // May create or delete the scroll area, so the member is tested only afterwards.
    fitFace();
    if (m_faceScroll)
        m_faceScroll->setGeometry(rect());
}

void SwitcherFramelessDialog::paintEvent(QPaintEvent*)
{
    // The face covers the window and paints itself; drawing here as well would put a second,
    // unscrolled title bar behind it.
    if (m_face)
        return;
    QPainter painter(this);
    paintFace(painter);
}

// Paints for either the dialog or its face, taking the measures from faceSize(). The rounded clip
// shapes the title bar and body together, so both can be drawn as plain rectangles.
void SwitcherFramelessDialog::paintFace(QPainter& painter)
{
    const int w = faceSize().width(), h = faceSize().height(), t = m_titleBarHeight;
    painter.save();
    SwitcherPainter p(&painter);
    p->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, w, h), 5, 5);
    p->setClipPath(clip);
    p.setPen(Qt::NoPen);
    if (m_titleBarPix.isNull()) {
        p.setBrush(ColourPalette::kBlack);
        p.drawRect(QRect(0, 0, w, t));
        p->setPen(ColourPalette::kBonesGrey);
        p->setFont(SwitcherFont(9, 2, false));
        p->drawText(QRect(0, 0, w, t), Qt::AlignCenter, windowTitle());
        p.setPen(Qt::NoPen);
    } else {
        p->drawPixmap(0, 0, m_titleBarPix);
    }
    p.setBrush(ColourPalette::kStormGrey);
    p.drawRect(QRect(0, t, w, h - t));
    painter.restore();
}

void SwitcherFramelessDialog::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->localPos().toPoint();
    if (getTitleBarRect().contains(pos)) {
        m_dragging = true;
        // Keeps the grabbed point under the cursor: pressed at (40, 10) and moved to global (500,
        // 300), the dialog goes to (460, 290). This works without correction because the window
        // has no frame.
        m_dragOffset = pos;
    }
    QDialog::mousePressEvent(event);
}

void SwitcherFramelessDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        move(event->globalPos() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void SwitcherFramelessDialog::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

// ---- SwitcherDialog -----------------------------------------------------------------------------

SwitcherDialog::SwitcherDialog(QWidget* parent)
    : SwitcherFramelessDialog(parent), m_buttonBar(new QWidget(this)), m_buttons(new QButtonGroup(this))
{
    // A click on an empty part of the dialog takes the focus from the current field.
    setFocusPolicy(Qt::ClickFocus);
    m_buttonBar->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(m_buttonBar);
    layout->setAlignment(Qt::AlignRight | Qt::AlignTop);
    layout->setContentsMargins(33, 0, 33, 0);
    layout->setSpacing(22);
    connect(m_buttons, &QButtonGroup::idClicked, this, &SwitcherDialog::buttonClicked);
}

// The id comes back through the group's idClicked when the button is pressed. The button belongs
// to the button bar, and the group only refers to it.
StyledPushButton* SwitcherDialog::addButton(const QString& text, int id)
{
    auto* button = new StyledPushButton(text, m_buttonBar);
    m_buttonBar->layout()->addWidget(button);
    m_buttons->addButton(button, id);
    return button;
}

void SwitcherDialog::doLayout()
{
    const QSize face = faceSize();
    // The bar takes the bottom 47 rows of the face: at a height of 400 these are rows 353 to 399.
    // Based on the face, it scrolls along with the contents.
    m_buttonBar->setGeometry(QRect(QPoint(0, face.height() - 47), QPoint(face.width() - 1, face.height() - 1)));
}

void SwitcherDialog::showEvent(QShowEvent* event)
{
    SwitcherFramelessDialog::showEvent(event);
    doLayout();
}

void SwitcherDialog::resizeEvent(QResizeEvent* event)
{
    // The base class runs first, because it may switch to or from the scrolling face and so change
    // faceSize().
    SwitcherFramelessDialog::resizeEvent(event);
    doLayout();
}

// ---- TabbedDialogPage ----------------------------------------------------------------------------

StyledLabel* TabbedDialogPage::createTitleLabel(const QString& text, QWidget* parent)
{
    auto* label = new StyledLabel(text, parent);
    label->setFixedHeight(25);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = label->palette();
    // The disabled group gets the same colour, so a title does not turn grey with its page.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, ColourPalette::kBonesGrey);
    label->setPalette(palette);
    return label;
}

// ---- TabbedDialog -------------------------------------------------------------------------------

TabbedDialog::TabbedDialog(QWidget* parent)
    : SwitcherDialog(parent), m_stackScroll(new QScrollArea(this)), m_stack(new QStackedWidget(this)),
      m_tabBar(new DialogTabBar(this))
{
    // The pages scroll between the tabs and the buttons where the screen cannot hold the dialog.
    m_stackScroll->setObjectName(QStringLiteral("pageScroll"));
    m_stackScroll->setFrameShape(QFrame::NoFrame);
    m_stackScroll->setFocusPolicy(Qt::NoFocus);
    // Pages grow with the visible area but not below the minimum that doLayout() sets; below that,
    // scroll bars appear.
    m_stackScroll->setWidgetResizable(true);
    m_stackScroll->viewport()->setAutoFillBackground(false);
    m_stackScroll->setWidget(m_stack);
    ScreenFit::allowShrinking(this);
    m_tabBar->setContentsMargins(27, 0, 27, 0);
    // Qt calls slots in the order they were connected, so the stack already shows the new page
    // when tabChanged runs.
    connect(m_tabBar, &Tabs::tabActivated, m_stack, &QStackedWidget::setCurrentIndex);
    connect(m_tabBar, &Tabs::tabActivated, this, &TabbedDialog::tabChanged);
}

int TabbedDialog::addPage(const QString& title, TabbedDialogPage* page)
{
    // The stack's index is reused for the tab, which keeps tab and page numbers in step. The list
    // m_pages is what accept() and reject() go through.
    const int index = m_stack->addWidget(page);
    m_tabBar->insertTab(index, new TextTabButton(title, m_tabBar));
    m_pages.append(page);
    return index;
}

// Replaces only what the stack shows: m_pages keeps the page given to addPage(), which must
// therefore stay alive. removeWidget() does not delete the old widget.
void TabbedDialog::switchPage(int index, QWidget* widget)
{
    QWidget* old = m_stack->widget(index);
    if (!old || !widget)
        return;
    const int current = m_stack->currentIndex();
    m_stack->removeWidget(old);
    m_stack->insertWidget(index, widget);
    // Removing and inserting can shift the current index. If page 1 of three is current and
    // replaced, the next page becomes current and is pushed to index 2; this call brings 1, the
    // new widget, to the front.
    m_stack->setCurrentIndex(current);
}

void TabbedDialog::setTabEnabled(int index, bool enabled)
{
    if (QAbstractButton* button = m_tabBar->tab(index)) {
        button->setEnabled(enabled);
        // If the tab being disabled is the current one, the tab bar is asked to move one step
        // back. An index without a tab is ignored.
        if (!enabled && index == m_tabBar->currentIndex())
            m_tabBar->activateByOffset(-1);
    }
}

void TabbedDialog::setTabVisible(int index, bool visible)
{
    if (QAbstractButton* button = m_tabBar->tab(index)) {
        button->setVisible(visible);
        if (!visible && index == m_tabBar->currentIndex())
            m_tabBar->activateByOffset(-1);
    }
}

void TabbedDialog::activateTab(int index) { m_tabBar->activate(index); }

void TabbedDialog::doLayout()
{
    SwitcherDialog::doLayout();
    const int w = width(), h = height(), t = getTitleBarHeight();
    m_tabBar->setGeometry(QRect(QPoint(0, t), QPoint(w - 1, t + 43)));
    // At 600 by 500 with a title bar of 30, the tabs take rows 30 to 73 and the pages rows 74 to
    // 452, ending right above the button bar at 453.
    m_stackScroll->setGeometry(QRect(QPoint(33, t + 44), QPoint(w - 34, h - 48)));
    // The room the dialog's own size gives the pages; a dialog made smaller scrolls them.
    const QSize full = maximumSize();
    // A maximum below Qt's limit means a size has been set. For 600 by 500 and a title bar of 30
    // the minimum is 534 by 379, exactly the scroll area above at full size, so no bars appear
    // there.
    if (full.width() < QWIDGETSIZE_MAX && full.height() < QWIDGETSIZE_MAX)
        m_stack->setMinimumSize(full.width() - 66, full.height() - t - 91);
}

namespace {
TabbedDialog::PageCallObserver& pageCallObserver()
{
    static TabbedDialog::PageCallObserver observer;
    return observer;
}
} // namespace

void TabbedDialog::setPageCallObserverForTesting(PageCallObserver observer) { pageCallObserver() = std::move(observer); }

// Does nothing until an observer has been set; an empty one turns the reporting off again.
void TabbedDialog::notePageCall(TabbedDialogPage* page, const char* call, IVynSwitcher* switcher)
{
    if (pageCallObserver())
        pageCallObserver()(page, call, switcher);
}

// The base class hides the dialog and emits its signals first, so directly connected slots run
// before the pages have applied their changes. Code after exec() runs once they have.
void TabbedDialog::accept()
{
    QDialog::accept();
    for (TabbedDialogPage* page : m_pages) {
        notePageCall(page, "apply");
        page->applyChanges();
    }
}

// Follows the same order as accept(): the dialog is closed before the pages drop their changes.
void TabbedDialog::reject()
{
    QDialog::reject();
    for (TabbedDialogPage* page : m_pages) {
        notePageCall(page, "cancel");
        page->cancelChanges();
    }
}
