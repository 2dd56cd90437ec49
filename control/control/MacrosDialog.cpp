/*
 * Builds the macros window and keeps it in step with the switcher's macro pool and macro control
 * interfaces. Clicks on the record, play, stop and loop buttons send requests to the control
 * interface; the buttons' look and m_recordingIndex, m_runningIndex and m_waiting change when the
 * status callbacks report back. Most selection changes go through setDialogStateForSelectedMacro,
 * which re-derives the enabled buttons, icons, notes and hint for a slot, with -1 meaning no slot.
 * Starting a recording first runs the modal edit dialog for a name and notes. While a recording
 * lasts, the window can fold down to its command row and moves aside from the recording controls.
 */
#include "MacrosDialog.h"

#include "ColourPalette.h"
#include "MacroButtons.h"
#include "MacroDialogs.h"
#include "MacroStatusOverlay.h"
#include "PopupDialog.h"
#include "SidebarButtons.h"
#include "SidebarControls.h"
#include "StyledWidgets.h"
#include "SwitcherFont.h"
#include "SwitcherPixmap.h"
#include "TimerFlipFlop.h"
#include "VynCommonQt.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace {
// The values double as page indexes in m_messages: the constructor adds one label per value in
// this order and loops up to ClickMacroToRun, so that entry has to stay last. A new message needs
// a case in messageText too.
enum Message { NotesShown = 0, ClickPlay, NoMacroSelected, EditToAddNotes, ClickPlusToAdd, ClickMacroToRun };
// The tab ids are also the page indexes of m_modeStack, because a tab click passes its id straight
// to setCurrentIndex. The rows must therefore be added in this order.
constexpr int kCreateTab = 0;
constexpr int kRunTab = 1;
// Top edge of the content area, unfolded and folded. Folding slides it up by 40 pixels, over the
// place of the tabs at y = 40.
constexpr int kContentTop = 75;
constexpr int kFoldedContentTop = 35;

SwitcherPixmap px(const char* name) { return SwitcherPixmap(QString::fromLatin1(name)); }

// disabled may be null for a button that has no greyed look, as with the loop button.
SidebarWidgetPixmapButton* commandButton(QWidget* parent, const char* normal, const char* pressed, const char* disabled)
{
    auto* b = new SidebarWidgetPixmapButton(parent, px(normal), true);
    b->setNormalPixmap(px(normal), px(pressed));
    if (disabled)
        b->setDisabledPixmap(px(disabled), px(disabled));
    return b;
}

// A library string from a text, released after the call.
template <class Call> HRESULT withString(const QString& text, Call call)
{
    // The string belongs to this helper and lives just for the call, so a callee that wants it
    // longer has to retain it. The null check is needed because CFRelease must not be given null.
    CFStringRef s = nullptr;
    VynstringAllocateFromQString(&s, text);
    const HRESULT rc = call(s);
    if (s)
        CFRelease(s);
    return rc;
}

// Gives an empty text when the read fails or yields no string. The release does not depend on the
// result code, so a string handed out along with a failure code is still freed.
template <class Read> QString readString(Read read)
{
    CFStringRef s = nullptr;
    QString out;
    if (read(&s) >= 0 && s)
        VynstringToQString(s, out);
    if (s)
        CFRelease(s);
    return out;
}
} // namespace

// NotesShown falls to the default and gets an empty text: its label is blank, so the notes beneath
// it can be read.
QString MacrosDialog::messageText(int index)
{
    switch (index) {
    case ClickPlay:
        return tr("Click \"Play\" to run macro", "macro dialog help text");
    case NoMacroSelected:
        return tr("No macro selected", "macro dialog help text");
    case EditToAddNotes:
        return tr("Edit macro to add notes", "macro dialog help text");
    case ClickPlusToAdd:
        return tr("Click \"+\" to add a macro", "macro dialog help text");
    case ClickMacroToRun:
        return tr("Click macro to run", "macro dialog help text");
    default:
        return QString();
    }
}

// Nothing here talks to a switcher; the window starts with no slots until setSwitcher is called.
// The closing updateDescription reads the notes, the mode stack, the radio button and the macro
// buttons, so it has to stay after their creation.
MacrosDialog::MacrosDialog(QWidget* parent) : SwitcherFramelessDialog(parent)
{
    setObjectName(QStringLiteral("macrosDialog"));
    // A fixed size pins both the minimum and the maximum height, which is why folding has to
    // animate both properties.
    setFixedSize(kWidth, kHeight);
    setCloseButtonVisible(true);
    setWindowTitle(tr("Macros", "macro dialog title"));
    setTitleBarHeight(30);
    setAlwaysShowCentered(false);

    m_flash = new TimerFlipFlop(this);
    connect(m_flash, &TimerFlipFlop::timeoutFlipFlop, this, &MacrosDialog::flipFlopTimeout);

    // Offered during a recording: recordStatusChanged shows it, and unchecks and hides it again at
    // the end. Checked means folded.
    m_minimise = new SidebarWidgetPixmapButton(this, px(":/Common_Minimise_Icon"), false);
    m_minimise->setNormalPixmap(px(":/Common_Minimise_Icon"), px(":/Common_Minimise_Icon"));
    m_minimise->setCheckedPixmap(px(":/Common_Maximise_Icon"), px(":/Common_Maximise_Icon"));
    m_minimise->setUserCheckable(true);
    m_minimise->setCheckable(true);
    m_minimise->move(width() - m_minimise->width() - 7, 7);
    m_minimise->hide();

    m_tabs.setExclusive(true);
    auto* createTab = new SidebarWidgetPixmapButtonWithText(tr("Create", "macro dialog, tab button"), this);
    createTab->setNormalPixmap(px(":/Switcher_Switcher_Button_Mix_Left"), px(":/Switcher_Switcher_Button_Mix_Left_push"));
    createTab->setCheckedPixmap(px(":/Switcher_Switcher_Button_Mix_Left_Active"),
                                px(":/Switcher_Switcher_Button_Mix_Left_Active"));
    auto* runTab = new SidebarWidgetPixmapButtonWithText(tr("Run", "macro dialog, tab button"), this);
    runTab->setNormalPixmap(px(":/Switcher_Switcher_Button_Mix_Right"), px(":/Switcher_Switcher_Button_Mix_Right_Push"));
    runTab->setCheckedPixmap(px(":/Switcher_Switcher_Button_Mix_Right_Active"),
                             px(":/Switcher_Switcher_Button_Mix_Right_Active"));
    for (auto* tab : {createTab, runTab}) {
        tab->setUserCheckable(true);
        tab->setCheckable(true);
    }
    createTab->move(48, 40);
    runTab->move(165, 40);
    m_tabs.addButton(createTab, kCreateTab);
    m_tabs.addButton(runTab, kRunTab);
    createTab->setChecked(true);

    m_content = new QWidget(this);
    m_content->setGeometry(0, kContentTop, width(), height() - kContentTop);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(15, 0, 15, 0);
    column->setSpacing(0);

    m_record = commandButton(m_content, ":/Macros_Macros_Add_Button_Default", ":/Macros_Macros_Add_Button_Push",
                             ":/Macros_Macros_Add_Button_Disabled");
    m_record->setCheckedPixmap(px(":/Macros_Macros_Record_Button_Active"), px(":/Macros_Macros_Record_Button_Push"));
    m_edit = commandButton(m_content, ":/Macros_Macros_Edit_Button_Default", ":/Macros_Macros_Edit_Button_Push",
                           ":/Macros_Macros_Edit_Button_Disabled");
    m_delete = commandButton(m_content, ":/Macros_Macros_Delete_Button_Default", ":/Macros_Macros_Delete_Button_Push",
                             ":/Macros_Macros_Delete_Button_Disabled");
    m_loop = commandButton(m_content, ":/Macros_Macros_Loop_Button_Default", ":/Macros_Macros_Loop_Button_Push", nullptr);
    m_loop->setCheckedPixmap(px(":/Macros_Macros_Loop_Button_Active"), px(":/Macros_Macros_Loop_Button_Push"));
    m_loop->setCheckable(true);
    m_play = commandButton(m_content, ":/Macros_Macros_Play_Button_Default", ":/Macros_Macros_Play_Button_Push",
                           ":/Macros_Macros_Play_Button_Disabled");
    m_stop = commandButton(m_content, ":/Macros_Macros_Stop_Button_Default", ":/Macros_Macros_Stop_Button_Push",
                           ":/Macros_Macros_Stop_Button_Disabled");
    // With no macro selected and nothing running there is nothing to edit, delete, play or stop.
    // The setDialogStateForSelectedMacro and runStatusChanged methods enable these later.
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
    m_play->setEnabled(false);
    m_stop->setEnabled(false);

    m_modeStack = new QStackedWidget(m_content);
    // The 12 extra pixels are the rows' top and bottom margins, 6 each.
    m_modeStack->setFixedHeight(m_record->height() + 12);
    m_createRow = new MacroCommandPanel(m_modeStack);
    m_createRow->setFont(SwitcherFont(10, 1, false));
    auto* createBox = new QHBoxLayout(m_createRow);
    createBox->setContentsMargins(8, 6, 8, 6);
    createBox->setSpacing(8);
    m_record->setParent(m_createRow);
    m_edit->setParent(m_createRow);
    m_delete->setParent(m_createRow);
    createBox->addWidget(m_record);
    createBox->addStretch();
    createBox->addWidget(m_edit);
    createBox->addWidget(m_delete);
    m_runRow = new MacroCommandPanel(m_modeStack);
    auto* runBox = new QHBoxLayout(m_runRow);
    runBox->setContentsMargins(8, 6, 8, 6);
    runBox->setSpacing(8);
    m_recallAndRun = new StyledRadioButton(m_runRow);
    m_recallAndRun->setText(tr("Recall and Run", "macro dialog, run option"));
    // An auto-exclusive radio button cannot be unchecked by clicking it. This one stands alone and
    // serves as an on/off option, so the behaviour is turned off.
    m_recallAndRun->setAutoExclusive(false);
    for (QWidget* w : {static_cast<QWidget*>(m_loop), static_cast<QWidget*>(m_play), static_cast<QWidget*>(m_stop)})
        w->setParent(m_runRow);
    runBox->addWidget(m_recallAndRun);
    runBox->addStretch();
    runBox->addWidget(m_loop);
    runBox->addWidget(m_play);
    runBox->addWidget(m_stop);
    m_modeStack->addWidget(m_createRow);
    m_modeStack->addWidget(m_runRow);
    column->addWidget(m_modeStack);

    column->addSpacing(10);
    m_buttons = new MacroButtonStack(kButtonsPerPage, m_content);
    m_buttons->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_buttons);
    column->addSpacing(10);

    m_notes = new StyledTextEdit(m_content);
    m_notes->setAcceptRichText(false);
    // Notes are shown here but changed through the edit dialog, hence read-only and without focus.
    m_notes->setReadOnly(true);
    m_notes->setFocusPolicy(Qt::NoFocus);
    QPalette notesPalette = m_notes->palette();
    notesPalette.setColor(QPalette::All, QPalette::Base, ColourPalette::kWhaleGrey);
    notesPalette.setColor(QPalette::All, QPalette::Text, ColourPalette::kBonesGrey);
    m_notes->setPalette(notesPalette);
    // The hint labels lie on top of the notes rather than beside them, so hint and notes share the
    // same space.
    auto* overlay = new QGridLayout(m_notes);
    overlay->setContentsMargins(0, 0, 0, 0);
    m_messages = new QStackedWidget(m_notes);
    // The stack covers the notes even when its blank page is up; without this it would take the
    // mouse events, such as scrolling, meant for the text below.
    m_messages->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int i = 0; i <= ClickMacroToRun; ++i) {
        auto* label = new MessageLabel(messageText(i), m_messages);
        label->setTextFormat(Qt::PlainText);
        label->setFont(SwitcherFont(4, 1, false));
        label->setAlignment(Qt::AlignCenter);
        QPalette p = label->palette();
        p.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kWinterSkyGrey);
        label->setPalette(p);
        m_messages->addWidget(label);
    }
    overlay->addWidget(m_messages, 0, 0);
    // The stretch factor gives the notes whatever height the fixed rows leave over.
    column->addWidget(m_notes, 1);

    column->addSpacing(14);
    auto* pager = new QHBoxLayout;
    pager->setContentsMargins(0, 0, 0, 0);
    pager->setSpacing(0);
    auto* left = new SidebarWidgetPixmapButton(m_content, px(":/Sidebar_Pager_Left_Default"), false);
    left->setNormalPixmap(px(":/Sidebar_Pager_Left_Default"), px(":/Sidebar_Pager_Left_Push"));
    left->setHoverPixmap(px(":/Sidebar_Pager_Left_Hover"));
    auto* right = new SidebarWidgetPixmapButton(m_content, px(":/Sidebar_Pager_Right_Default"), false);
    right->setNormalPixmap(px(":/Sidebar_Pager_Right_Default"), px(":/Sidebar_Pager_Right_Push"));
    right->setHoverPixmap(px(":/Sidebar_Pager_Right_Hover"));
    m_pageIndicator = new SidebarCarouselPageIndicator(m_content);
    pager->addWidget(left);
    pager->addStretch();
    pager->addWidget(m_pageIndicator);
    pager->addStretch();
    pager->addWidget(right);
    column->addLayout(pager);
    column->addSpacing(14);

    // Covers the window during the fold animation, so that clicks land here and not on controls
    // that are moving. It is a direct child of the window, which lets it be raised above the
    // content and the tabs.
    m_inputBlocker = new QWidget(this);
    m_inputBlocker->setGeometry(rect());
    m_inputBlocker->hide();
    m_editDialog = new MacroEditDialog(this);

    connect(m_minimise, &QAbstractButton::toggled, this, &MacrosDialog::minimiseDialog);
    connect(m_record, &QAbstractButton::clicked, this, &MacrosDialog::recordClicked);
    connect(m_edit, &QAbstractButton::clicked, this, &MacrosDialog::editMacro);
    connect(m_delete, &QAbstractButton::clicked, this, &MacrosDialog::deleteClicked);
    connect(m_play, &QAbstractButton::clicked, this, &MacrosDialog::runClicked);
    connect(m_stop, &QAbstractButton::clicked, this, &MacrosDialog::stopClicked);
    connect(m_loop, &QAbstractButton::clicked, this, &MacrosDialog::loopClicked);
    connect(m_recallAndRun, &QAbstractButton::clicked, this, &MacrosDialog::updateDescription);
    // idClicked follows real clicks and click(), not setChecked. The chain is tab click, then page
    // change, then tabChanged; clicking the tab already in front changes no page and so leaves the
    // selection alone.
    connect(&m_tabs, &QButtonGroup::idClicked, m_modeStack, &QStackedWidget::setCurrentIndex);
    connect(m_modeStack, &QStackedWidget::currentChanged, this, &MacrosDialog::tabChanged);
    connect(m_buttons, &MacroButtonStack::buttonClicked, this, &MacrosDialog::macroButtonClicked);
    connect(left, &QAbstractButton::clicked, m_buttons, &MacroButtonStack::previousPage);
    connect(right, &QAbstractButton::clicked, m_buttons, &MacroButtonStack::nextPage);
    // The indicator and the button stack drive each other: paging moves the indicator, and
    // pressing the indicator turns the page.
    connect(m_buttons, &QStackedWidget::currentChanged, m_pageIndicator, &SidebarCarouselPageIndicator::setCurrentPage);
    connect(m_pageIndicator, &SidebarCarouselPageIndicator::pressed, m_buttons, &QStackedWidget::setCurrentIndex);
    updateDescription();
}

// The callback wrappers were built on the raw interface pointers, so they go first, while the
// interfaces are still held.
MacrosDialog::~MacrosDialog()
{
    m_controlWrapper.reset();
    m_poolWrapper.reset();
    m_control.reset();
    m_pool.reset();
}

// Runs a popup modally and returns its result. If m_popupRunner is set it answers in place of a
// real popup. 0 also stands for a popup that could not be created, so callers should act on the
// specific result they want, as deleteClicked does with 1.
int MacrosDialog::runPopup(int id)
{
    if (m_popupRunner)
        return m_popupRunner(id);
    PopupDialog* popup = PopupDialog::createDialog(id, this);
    if (!popup)
        return 0;
    const int result = popup->exec();
    delete popup;
    return result;
}

void MacrosDialog::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    // Activated once shown: before its first showing the window has no native window to activate.
    if (visible)
        activateWindow();
    // A recording may have begun while the window was hidden, when moveClearOfRecordingControls
    // does nothing, so the check is made again on showing.
    if (visible && m_recordingIndex >= 0)
        moveClearOfRecordingControls();
}

void MacrosDialog::keepClearOf(QWidget* recordingControls)
{
    // The filter has to come off the previous widget, or its moves would go on reaching
    // eventFilter.
    if (m_recordingControls)
        m_recordingControls->removeEventFilter(this);
    m_recordingControls = recordingControls;
    if (recordingControls)
        recordingControls->installEventFilter(this);
}

// The controls may be shown and placed after this window hears of the recording: it stands aside
// whenever they appear or move under it.
bool MacrosDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: it goes on to the base class, so the controls still handle their
    // own show, move and resize.
    if (watched == m_recordingControls &&
        (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize))
        moveClearOfRecordingControls();
    return SwitcherFramelessDialog::eventFilter(watched, event);
}

// Does nothing unless both widgets are visible and overlap. Example: controls spanning x 800 to
// 999, a window 300 wide and a screen ending at 1919 give 999 + 10 + 300 = 1309, which fits, so
// the window's left edge becomes 1010. With controls from 1500 to 1699 the sum is 2009, too far,
// so it goes left to 1500 - 10 - 300 = 1190.
void MacrosDialog::moveClearOfRecordingControls()
{
    if (!isVisible() || !m_recordingControls || !m_recordingControls->isVisible())
        return;
    constexpr int kGap = 10;
    // The controls' own position is relative to their parent, while the window's frame is in
    // screen coordinates; both must be in the latter to be compared.
    const QRect controls(m_recordingControls->mapToGlobal(QPoint(0, 0)), m_recordingControls->size());
    QRect mine = frameGeometry();
    if (!mine.intersects(controls))
        return;
    // Beside the controls, on the side with room on the screen (the main window's screen), else below.
    const QScreen* screen = m_recordingControls->window()->windowHandle()
                                ? m_recordingControls->window()->windowHandle()->screen()
                                : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // With no screen to measure against, the right-hand side is taken unchecked.
    if (room.isNull() || controls.right() + kGap + mine.width() < room.right())
        mine.moveLeft(controls.right() + 1 + kGap);
    else if (controls.left() - kGap - mine.width() >= room.left())
        mine.moveLeft(controls.left() - kGap - mine.width());
    else
        mine.moveTop(controls.bottom() + 1 + kGap);
    move(mine.topLeft());
}

// Swaps the switcher, or detaches when given null. Old wrappers and interfaces are dropped before
// the new ones are queried. Either interface may be missing: each is set up on its own, and the
// other methods test m_pool or m_control before using them.
void MacrosDialog::setSwitcher(IVynSwitcher* switcher)
{
    m_poolWrapper.reset();
    m_pool.reset();
    m_controlWrapper.reset();
    m_control.reset();
    m_slotCount = 0;
    if (switcher) {
        if (m_pool.queryFrom(switcher, IID_IVynSwitcherMacroPool)) {
            m_poolWrapper.reset(new APIMacroPoolCallback(m_pool.get()));
            connect(m_poolWrapper.data(), &APIMacroPoolCallback::descriptionChanged, this,
                    &MacrosDialog::macroDescriptionChanged);
            uint32_t count = 0;
            if (m_pool->GetMaxCount(&count) >= 0)
                m_slotCount = count;
        }
        if (m_control.queryFrom(switcher, IID_IVynSwitcherMacroControl)) {
            m_controlWrapper.reset(new APIMacroControlCallback(m_control.get()));
            connect(m_controlWrapper.data(), &APIMacroControlCallback::runStatusChanged, this,
                    &MacrosDialog::runStatusChanged);
            connect(m_controlWrapper.data(), &APIMacroControlCallback::recordStatusChanged, this,
                    &MacrosDialog::recordStatusChanged);
        }
        // Rounds up so that a partly filled last page counts. With 20 buttons per page, for
        // instance, 41 slots give 2.05 and so 3 pages; the cast to double keeps the division from
        // dropping the remainder first.
        m_pageIndicator->setPageCount(int(std::ceil(double(m_slotCount) / kButtonsPerPage)));
        m_pageIndicator->setCurrentPage(0);
        m_buttons->setSwitcher(switcher);
    } else {
        m_pageIndicator->setPageCount(0);
        m_buttons->setSwitcher(nullptr);
        // The edit dialog may be open in its own event loop inside execEditDialog. Rejecting it
        // makes that call return as a cancel, so nothing is recorded or renamed after the detach.
        if (m_editDialog->isVisible())
            m_editDialog->reject();
        hide();
    }
    // The reset comes before the flush, so that a status delivered by the flush is applied on top
    // of it and not wiped out by it.
    setDialogStateForSelectedMacro(-1);
    if (m_controlWrapper)
        m_controlWrapper->flush();
}

// The button stack is the window's record of which slots are filled. Callers also pass -1 for no
// selection and count on false for it.
bool MacrosDialog::slotHoldsMacro(int index) const { return m_buttons->isValid(index); }

QString MacrosDialog::slotName(uint32_t index) const
{
    if (!m_pool)
        return QString();
    return readString([&](CFStringRef* out) { return m_pool->GetName(index, out); });
}

QString MacrosDialog::slotNotes(uint32_t index) const
{
    if (!m_pool)
        return QString();
    return readString([&](CFStringRef* out) { return m_pool->GetDescription(index, out); });
}

void MacrosDialog::setDescription(const QString& text)
{
    m_notes->setPlainText(text);
    updateDescription();
}

// Brings the window in line with a selected slot, or with none for -1. It reads m_recordingIndex
// and m_waiting, so callers must update those first.
void MacrosDialog::setDialogStateForSelectedMacro(int index)
{
    m_buttons->setSelectedIndex(index);
    const bool valid = m_buttons->isValid(index);
    const bool recording = m_recordingIndex >= 0;
    m_edit->setEnabled(valid && !recording);
    m_delete->setEnabled(valid && !recording);
    // Play stays available for a waiting macro even with no filled slot selected, because it then
    // resumes that macro.
    m_play->setEnabled(valid || m_waiting);
    // -1 is handled apart because integer division would truncate it to 0 and mark the first page
    // as holding the selection.
    m_pageIndicator->setActivePage(index < 0 ? -1 : index / kButtonsPerPage);
    // The button wears the record icon when the selected slot is filled and would be overwritten,
    // and the add icon for an empty slot or no selection.
    if (m_pool && valid) {
        m_record->setNormalPixmap(px(":/Macros_Macros_Record_Button_Default"), px(":/Macros_Macros_Record_Button_Push"));
        m_record->setDisabledPixmap(px(":/Macros_Macros_Record_Button_Disabled"),
                                    px(":/Macros_Macros_Record_Button_Disabled"));
        m_notes->setPlainText(slotNotes(uint32_t(index)));
    } else {
        m_record->setNormalPixmap(px(":/Macros_Macros_Add_Button_Default"), px(":/Macros_Macros_Add_Button_Push"));
        m_record->setDisabledPixmap(px(":/Macros_Macros_Add_Button_Disabled"), px(":/Macros_Macros_Add_Button_Disabled"));
        m_notes->clear();
    }
    updateDescription();
}

int MacrosDialog::currentMessage() const { return m_messages->currentIndex(); }

// Picks the hint from the notes, the tab, the run option and the selection. Notes win over any
// hint, since the hint would be drawn across them. It has to be called after the notes text
// changes. Example: on the Run tab with the option off and an empty slot selected, the result is
// NoMacroSelected.
void MacrosDialog::updateDescription()
{
    const bool holdsMacro = slotHoldsMacro(m_buttons->selectedIndex());
    int message;
    if (!m_notes->toPlainText().isEmpty())
        message = NotesShown;
    else if (m_modeStack->currentIndex() == kRunTab)
        message = m_recallAndRun->isChecked() && m_recordingIndex < 0 ? ClickMacroToRun
                  : holdsMacro                                     ? ClickPlay
                                                                   : NoMacroSelected;
    else
        message = holdsMacro ? EditToAddNotes : ClickPlusToAdd;
    m_messages->setCurrentIndex(message);
}

void MacrosDialog::macroDescriptionChanged(uint index, QString description)
{
    // The notes box shows the selected slot alone; changes to other slots are read from the pool
    // when they are selected.
    if (int(index) != m_buttons->selectedIndex())
        return;
    m_notes->setPlainText(description);
    updateDescription();
}

// With the run option on, a click in the Run tab starts the macro at once and leaves the selection
// to runStatusChanged. During a recording, or otherwise, a click just selects, and a click on the
// selected macro deselects it.
void MacrosDialog::macroButtonClicked(int index)
{
    if (m_modeStack->currentIndex() == kRunTab && m_recallAndRun->isChecked() && !m_record->isChecked()) {
        if (index >= 0)
            runMacro(uint32_t(index));
        return;
    }
    setDialogStateForSelectedMacro(index == m_buttons->selectedIndex() ? -1 : index);
}

void MacrosDialog::runMacro(uint32_t index)
{
    if (m_control && index < m_slotCount && slotHoldsMacro(int(index)))
        m_control->Run(index);
}

// The selection does not carry over between tabs: Run picks up the running macro and Create the
// one being recorded, or none if the index is -1. In Create the buttons are locked during a
// recording, so the selection stays on its slot. Empty slots are disabled in Run, where there is
// nothing to start, but not in Create, where they can be recorded into.
void MacrosDialog::tabChanged(int tab)
{
    if (tab == kRunTab) {
        setDialogStateForSelectedMacro(m_runningIndex);
        m_buttons->setEnabled(true);
    } else {
        setDialogStateForSelectedMacro(m_recordingIndex);
        m_buttons->setEnabled(m_recordingIndex < 0);
    }
    m_buttons->disableInvalidButtons(tab == kRunTab);
}

// One button starts and stops. A start uses the selected slot, even a filled one, or else the
// first empty slot: with 0 and 1 filled and 2 empty, that is 2. The button is not changed here;
// recordStatusChanged does that once the switcher reports.
void MacrosDialog::recordClicked()
{
    if (!m_control)
        return;
    if (m_record->isChecked()) {
        m_control->StopRecording();
        return;
    }
    int target = m_buttons->selectedIndex();
    if (target < 0) {
        for (uint32_t i = 0; i < m_slotCount; ++i) {
            if (!slotHoldsMacro(int(i))) {
                target = int(i);
                break;
            }
        }
    }
    if (target < 0 || uint32_t(target) >= m_slotCount) {
        runPopup(PopupDialog::NoSpaceForMacro);
        return;
    }
    // The control is tested again because the dialog ran an event loop, during which setSwitcher
    // may have released it.
    if (execEditDialog(uint32_t(target), true) == 1 && m_control) {
        const QString name = m_editDialog->getName();
        const QString notes = m_editDialog->getDescription();
        withString(name, [&](CFStringRef n) {
            return withString(notes, [&](CFStringRef d) { return m_control->Record(uint32_t(target), n, d); });
        });
    }
}

// Fills the dialog from the slot and runs it modally. The result is 1 for accepted; a bad index or
// a missing pool gives 0, the same as a cancel, so callers need one test.
int MacrosDialog::execEditDialog(uint32_t index, bool recording)
{
    if (int(index) < 0 || !m_pool || index >= m_slotCount)
        return 0;
    m_editDialog->setName(slotName(index));
    m_editDialog->setDescription(slotNotes(index));
    m_editDialog->setRecording(recording);
    bool valid = false;
    // The warning appears just when a recording would replace a macro. A failed query counts as an
    // empty slot.
    m_editDialog->showOverwriteMessage(recording && m_pool->IsValid(index, &valid) >= 0 && valid);
    return m_editDialog->exec();
}

void MacrosDialog::setMacroNameAndDescription(uint32_t index, const QString& name, const QString& notes)
{
    if (!m_pool)
        return;
    withString(name, [&](CFStringRef n) { return m_pool->SetName(index, n); });
    withString(notes, [&](CFStringRef d) { return m_pool->SetDescription(index, d); });
}

void MacrosDialog::editMacro()
{
    const int selected = m_buttons->selectedIndex();
    // The order matters: the dialog opens only for a filled slot, and the pool is tested after it
    // closes because it may have been released meanwhile.
    if (!slotHoldsMacro(selected) || execEditDialog(uint32_t(selected), false) != 1 || !m_pool)
        return;
    setMacroNameAndDescription(uint32_t(selected), m_editDialog->getName(), m_editDialog->getDescription());
}

void MacrosDialog::deleteClicked()
{
    const int selected = m_buttons->selectedIndex();
    if (!m_pool || !slotHoldsMacro(selected))
        return;
    if (runPopup(PopupDialog::DeleteMacro) != 1)
        return;
    // The index was saved above, so the selection can be cleared before the slot is emptied.
    setDialogStateForSelectedMacro(-1);
    m_pool->Delete(uint32_t(selected));
}

// Play resumes or starts. It resumes when a macro is waiting and either nothing or that same macro
// is selected. With macro 3 waiting and 5 selected it asks for 5 to run instead.
void MacrosDialog::runClicked()
{
    if (!m_control)
        return;
    const int selected = m_buttons->selectedIndex();
    if (selected < 0) {
        if (m_waiting)
            m_control->ResumeRunning();
        return;
    }
    if (m_waiting && selected == m_runningIndex) {
        m_control->ResumeRunning();
        return;
    }
    runMacro(uint32_t(selected));
}

void MacrosDialog::stopClicked()
{
    if (m_control)
        m_control->StopRunning();
}

void MacrosDialog::loopClicked(bool checked)
{
    // checked is taken as the loop state still in force, so its opposite is requested. The button
    // then follows the loop flag passed to runStatusChanged.
    if (m_control)
        m_control->SetLoop(!checked);
}

// Status 2 is a macro waiting to be resumed, 1 one that is running, and anything else means idle.
// The running index and waiting flag are set first because the selection update at the end depends
// on them.
void MacrosDialog::runStatusChanged(VynSwitcherMacroRunStatus status, bool loop, uint32_t index)
{
    if (status == 2) {
        m_runningIndex = int(index);
        m_waiting = true;
        m_play->setNormalPixmap(px(":/Macros_Macros_Play_Button_Active"), px(":/Macros_Macros_Play_Button_Push"));
        m_flash->activate(kFlashInterval);
    } else {
        m_flash->stop();
        if (status == 1) {
            m_runningIndex = int(index);
            m_waiting = false;
            m_play->setNormalPixmap(px(":/Macros_Macros_Play_Button_Active"), px(":/Macros_Macros_Play_Button_Push"));
            // Play may be disabled while a macro runs; giving the disabled state the active icon
            // keeps it lit. The idle branch puts the grey icon back.
            m_play->setDisabledPixmap(px(":/Macros_Macros_Play_Button_Active"), px(":/Macros_Macros_Play_Button_Active"));
        } else {
            m_runningIndex = -1;
            m_waiting = false;
            m_play->setNormalPixmap(px(":/Macros_Macros_Play_Button_Default"), px(":/Macros_Macros_Play_Button_Push"));
            m_play->setDisabledPixmap(px(":/Macros_Macros_Play_Button_Disabled"),
                                      px(":/Macros_Macros_Play_Button_Disabled"));
        }
    }
    m_stop->setEnabled(status != 0);
    m_loop->setChecked(loop);
    // A running macro blocks starting a recording. If a recording is already under way the button
    // stays enabled, since it is also the way to stop it.
    m_record->setEnabled(!(status != 0 && m_recordingIndex < 0));
    // The Run tab follows the macro being run. In Create the user's selection is left alone and
    // just Play is re-evaluated.
    if (status != 0 && m_modeStack->currentIndex() == kRunTab)
        setDialogStateForSelectedMacro(int(index));
    else
        m_play->setEnabled(slotHoldsMacro(m_buttons->selectedIndex()) || m_waiting);
}

// Called in turn with on and off while a macro waits, which makes Play blink between its pushed
// and active icons. The other statuses stop the timer and set a steady icon.
void MacrosDialog::flipFlopTimeout(bool on)
{
    m_play->setNormalPixmap(on ? px(":/Macros_Macros_Play_Button_Push") : px(":/Macros_Macros_Play_Button_Active"),
                            px(":/Macros_Macros_Play_Button_Push"));
}

void MacrosDialog::recordStatusChanged(VynSwitcherMacroRecordStatus status, uint32_t index)
{
    m_record->setChecked(status != 0);
    if (status != 0) {
        // Remembered before the index is overwritten, so the window steps aside once at the start
        // and later reports do not move it again after the user has placed it.
        const bool started = m_recordingIndex < 0;
        m_recordingIndex = int(index);
        if (started)
            moveClearOfRecordingControls();
        m_edit->setEnabled(false);
        m_delete->setEnabled(false);
        m_minimise->show();
        m_minimise->raise();
        if (m_pool)
            m_createRow->setText(slotName(index));
    } else {
        m_recordingIndex = -1;
        m_record->setEnabled(m_runningIndex < 0);
        // Unchecking a folded window's button emits toggled, which runs minimiseDialog and unfolds
        // it. If it was not folded, nothing is emitted.
        m_minimise->setChecked(false);
        m_minimise->hide();
    }
    // The Run tab keeps its own selection; tabChanged applies the recording state when the user
    // returns to Create.
    if (m_modeStack->currentIndex() == kCreateTab) {
        setDialogStateForSelectedMacro(m_recordingIndex);
        m_buttons->setEnabled(m_recordingIndex < 0);
    }
}

// Runs the fold or unfold as one group of 300 ms animations, so the content, window height and
// name plate move together. Folding takes the content from y = 75 to 35 and borderFade from 0 to
// 1; unfolding reverses both.
void MacrosDialog::minimiseDialog(bool fold)
{
    m_inputBlocker->setGeometry(rect());
    m_inputBlocker->show();
    m_inputBlocker->raise();
    // The folded window shows the command row, and the recorded name and the record button are on
    // the Create one, so that tab is brought forward first.
    if (fold)
        m_tabs.button(kCreateTab)->click();
    auto* group = new QParallelAnimationGroup(this);
    auto* pos = new QPropertyAnimation(m_content, "pos", group);
    pos->setDuration(300);
    pos->setStartValue(QPoint(0, fold ? kContentTop : kFoldedContentTop));
    pos->setEndValue(QPoint(0, fold ? kFoldedContentTop : kContentTop));
    // Animating one limit alone would leave the other holding the height, so both run through the
    // same values.
    for (const char* property : {"minimumHeight", "maximumHeight"}) {
        auto* a = new QPropertyAnimation(this, property, group);
        a->setDuration(300);
        a->setStartValue(height());
        a->setEndValue(fold ? kFoldedHeight : kHeight);
    }
    auto* fade = new QPropertyAnimation(m_createRow, "borderFade", group);
    fade->setDuration(300);
    fade->setStartValue(fold ? 0.0 : 1.0);
    fade->setEndValue(fold ? 1.0 : 0.0);
    connect(group, &QAbstractAnimation::finished, this, &MacrosDialog::animationFinished);
    // The group deletes itself when done, along with the animations it owns, so each fold builds a
    // new one.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void MacrosDialog::animationFinished() { m_inputBlocker->hide(); }

// Places the macro name between the record and edit buttons, 10 pixels clear of each. With the row
// at x 0, a record button at 8 that is 40 wide puts the left edge at 58, and an edit button at 200
// puts the right edge at 190.
void MacrosDialog::resizeEvent(QResizeEvent* event)
{
    SwitcherFramelessDialog::resizeEvent(event);
    const int left = m_createRow->x() + m_record->x() + m_record->width() + 10;
    const int right = m_createRow->x() + m_edit->x() - 10;
    m_createRow->setTextRect(QRect(QPoint(left, m_createRow->rect().top()), QPoint(right, m_createRow->rect().bottom())));
}
