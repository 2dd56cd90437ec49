/*
 * Sorts a switcher's sources by port type into sub-tabs and shows them as rows in paged,
 * two-column grids. setSwitcher tears down the old rows and rebuilds everything: getTabIndex picks
 * the sub-tab, createLayout makes a page's grid with its headers, and populateLayout fills it with
 * rows. The rows hold the edits, and the page passes apply, cancel and reset on to them. Their
 * signals come back to refresh the reset button and the message below the tabs. Header positions
 * depend on real geometry, so doLayout runs again whenever rows, page, size or visibility change.
 */
#include "SettingsPageInputLabels.h"

#include "ColourPalette.h"
#include "PopupDialog.h"
#include "SettingsInputWidget.h"
#include "StretchPixmapButton.h"
#include "StyledWidgets.h"
#include "SwitcherComboBox.h"
#include "SwitcherPager.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherVideoAPI.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLocale>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The sub-tabs' names (kTabNames), translated.
QString tabName(int tab)
{
    // Whatever is not Input or Output reads as Media, so callers check the tab's range first.
    switch (tab) {
    case SettingsPageInputLabels::InputTab:
        return SettingsPageInputLabels::tr("Input", "Settings dialog, Input Labels");
    case SettingsPageInputLabels::OutputTab:
        return SettingsPageInputLabels::tr("Output", "Settings dialog, Input Labels");
    default:
        return SettingsPageInputLabels::tr("Media", "Settings dialog, Input Labels");
    }
}

const int kHeaderHeight = 25;
const int kColumnGap = 29;
const int kMaxRows = 12;

// The header strip above one column of rows, with the row its labels line up with.
struct HeaderStrip {
    QWidget* strip = nullptr;
    QLabel* input = nullptr; // Input sub-tab only
    QLabel* name = nullptr;
    QLabel* label = nullptr;
    // First row of the column; stays null when the column has none, and doLayout then leaves the
    // strip alone. The strip does not own it.
    SettingsInputWidget* row = nullptr;
};

// The dynamic property that carries a strip's HeaderStrip as a void pointer, written in
// createLayout and cast back in populateLayout and doLayout. All three must agree on the type.
const char* const kStripProperty = "labelsHeaderStrip";

} // namespace

SettingsPageInputLabels::SettingsPageInputLabels(QWidget* parent)
    : TabbedDialogPage(parent), m_shortNameValidator(new AsciiValidator(this))
{
    setObjectName(QStringLiteral("labelsSettingsPage"));
    setFixedWidth(659);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_tabButtons = new StretchPixmapButtonGroup(this, ColourPalette::kDawnOrange, 0);
    // Buttons and pages are added in the same order, so a button's id is also its page's index in
    // m_outer.
    for (int tab = 0; tab < TabCount; ++tab)
        m_tabButtons->addButton(tabName(tab));
    layout->addWidget(m_tabButtons);
    m_outer = new QStackedWidget(this);
    layout->addWidget(m_outer, 1);
    for (int tab = 0; tab < TabCount; ++tab) {
        auto* page = new QWidget(m_outer);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        m_inner[tab] = new QStackedWidget(page);
        m_pagers[tab] = new SwitcherPager(page);
        m_pagers[tab]->setFixedHeight(23);
        m_pagers[tab]->hide();
        column->addWidget(m_inner[tab], 1);
        column->addWidget(m_pagers[tab], 0, Qt::AlignHCenter);
        // Stack and pager drive each other. The loop ends because QStackedWidget emits
        // currentChanged only when the index really changes.
        connect(m_inner[tab], &QStackedWidget::currentChanged, m_pagers[tab], &SwitcherPager::setCurrent);
        connect(m_pagers[tab], &SwitcherPager::currentChanged, m_inner[tab], &QStackedWidget::setCurrentIndex);
        connect(m_inner[tab], &QStackedWidget::currentChanged, this, &SettingsPageInputLabels::scheduleLayout);
        m_outer->addWidget(page);
    }
    m_message = new StyledLabel(this);
    // Plain text, so markup characters in a row's reason appear as typed instead of being
    // interpreted.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kAmapolaRed);
    m_message->setPalette(palette);
    m_message->hide();
    layout->addWidget(m_message);
    connect(m_tabButtons, &StretchPixmapButtonGroup::buttonClicked, m_outer, &QStackedWidget::setCurrentIndex);
    // Connected after the pages are in, because adding the first page already emits
    // currentChanged.
    connect(m_outer, &QStackedWidget::currentChanged, this, &SettingsPageInputLabels::onTabChanged);
    m_tabButtons->buttonGroup()->button(InputTab)->setChecked(true);
    m_outer->setCurrentIndex(InputTab);
}

// Rows and pages are deleted here while the lists that point at them still exist; the base class
// destructor would delete them only after those members are gone.
SettingsPageInputLabels::~SettingsPageInputLabels() { freeResources(); }

int SettingsPageInputLabels::currentTab() const { return m_outer->currentIndex(); }

void SettingsPageInputLabels::setCurrentTab(int tab)
{
    if (tab < 0 || tab >= TabCount)
        return;
    // Checking a button from code is not a click, so the stack has to be switched separately to
    // keep the two together.
    m_tabButtons->buttonGroup()->button(tab)->setChecked(true);
    m_outer->setCurrentIndex(tab);
}

// Returns the sub-tab for a source, or -1 when it is not listed: a null input, a failed query or a
// port type not named below. The caller keeps the reference in either case.
int SettingsPageInputLabels::getTabIndex(IVynSwitcherInput* input)
{
    uint32_t type = 0, availability = 0;
    if (!input || input->GetPortType(&type) < 0 || input->GetInputAvailability(&availability) < 0)
        return -1;
    switch (type) {
    case VynFourCC("extn"):
    case VynFourCC("edir"):
        return InputTab;
    case VynFourCC("auxo"):
    case VynFourCC("blak"):
    case VynFourCC("colb"):
    case VynFourCC("colg"):
    case VynFourCC("kcto"):
    case VynFourCC("mebo"):
    case VynFourCC("ssrc"):
        return OutputTab;
    case VynFourCC("mlvw"):
        // Compared for equality, not as a bit test: an availability of 8 leaves the source out,
        // while 9 would still list it under Output.
        return availability == 8 ? -1 : OutputTab;
    case VynFourCC("mpct"):
    case VynFourCC("mpfl"):
        return MediaTab;
    default:
        return -1;
    }
}

// Deletes the rows first; a deleted widget leaves its parent, so deleting the pages afterwards
// does not touch them twice. The grids and header labels belong to the pages, so their lists are
// only cleared, and must be, or doLayout would follow dead pointers.
void SettingsPageInputLabels::freeResources()
{
    for (QList<SettingsInputWidget*>& rows : m_rows) {
        qDeleteAll(rows);
        rows.clear();
    }
    for (QStackedWidget* stack : m_inner) {
        while (stack && stack->count() > 0) {
            QWidget* page = stack->widget(0);
            // removeWidget only takes the page out of the stack, so it still has to be deleted.
            stack->removeWidget(page);
            delete page;
        }
    }
    m_grids.clear();
    m_nameHeaders.clear();
}

// Rebuilds all sub-tabs for the switcher handed over; null leaves them empty. The generation is
// raised first, so that a reset popup still open can tell that its rows are gone.
void SettingsPageInputLabels::setSwitcher(IVynSwitcher* switcher)
{
    ++m_generation;
    freeResources();
    QList<IVynSwitcherInput*> sources[TabCount];
    if (switcher) {
        IVynSwitcherInputIterator* iterator = nullptr;
        if (switcher->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(&iterator)) == S_OK &&
            iterator) {
            IVynSwitcherInput* input = nullptr;
            while (iterator->Next(&input) == S_OK && input) {
                const int tab = getTabIndex(input);
                if (tab >= 0)
                    sources[tab].append(input); // keeps the iterator's reference until the rows hold theirs
                else
                    input->Release();
                // Cleared so that a Next that succeeds without delivering an input ends the loop
                // instead of handling the previous one again.
                input = nullptr;
            }
            iterator->Release();
        }
    }
    for (int tab = 0; tab < TabCount; ++tab) {
        const int n = sources[tab].size();
        // Rounds up: exactly kRowsPerPage sources make one page, one more makes two, and none
        // makes no page, though the pager is still given a count of 1.
        const int pages = (n + kRowsPerPage - 1) / kRowsPerPage;
        m_pagers[tab]->setCount(std::max(1, pages));
        m_pagers[tab]->setVisible(n > kRowsPerPage);
        // populateLayout takes sources off this copy page by page; the full list stays behind for
        // the releases below.
        QList<IVynSwitcherInput*> remaining = sources[tab];
        for (int p = 0; p < pages; ++p) {
            auto* page = new QWidget(m_inner[tab]);
            QGridLayout* grid = createLayout(page, tab);
            populateLayout(grid, remaining, tab, p);
            m_inner[tab]->addWidget(page);
        }
        m_inner[tab]->setCurrentIndex(0);
        m_pagers[tab]->setCurrent(0);
        for (IVynSwitcherInput* input : sources[tab])
            input->Release();
    }
    // The rows' signals are connected only after setInterface has run, so the button and the
    // message are brought up to date here.
    hasDefaultLabels();
    scheduleLayout();
    updateMessage();
}

// Builds an empty grid: header strips in row 0 of columns 0 and 2, with column 1 as the gap. The x
// positions given here are provisional, since doLayout moves the headers.
QGridLayout* SettingsPageInputLabels::createLayout(QWidget* page, int tab)
{
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(10);
    grid->setColumnMinimumWidth(1, kColumnGap);
    for (int column : {0, 2}) {
        auto* strip = new QWidget(page);
        strip->setFixedHeight(kHeaderHeight);
        auto header = [strip](const QString& text, int x) {
            auto* l = new StyledLabel(text, strip);
            l->setFixedHeight(kHeaderHeight);
            l->move(x, 0);
            return l;
        };
        auto* headers = new HeaderStrip;
        headers->strip = strip;
        if (tab == InputTab)
            headers->input = header(tr("Input", "Settings dialog, Input Labels"), 23);
        headers->name = header(tr("Name", "Settings dialog, Input Labels"), 23);
        headers->label = header(tr("Label", "Settings dialog, Input Labels"), 262);
        if (tab == InputTab)
            m_nameHeaders.append(headers->name);
        strip->setProperty(kStripProperty, QVariant::fromValue(static_cast<void*>(headers)));
        // Ties the record's life to its strip, so deleting a page frees it as well.
        connect(strip, &QObject::destroyed, [headers] { delete headers; });
        grid->addWidget(strip, 0, column);
    }
    m_grids.append(grid);
    return grid;
}

// Fills one page from the front of sources and removes what it takes, so the next call carries on
// from there.
void SettingsPageInputLabels::populateLayout(QGridLayout* grid, QList<IVynSwitcherInput*>& sources, int tab,
                                             int pageIndex)
{
    const int n = sources.size();
    // n counts what is left, including later pages. 5 sources split into 3 and 2, 22 into 11 and
    // 11; from 23 on the left column takes 12.
    const int rowsPerColumn = n < 23 ? (n + 1) / 2 : kMaxRows;
    QWidget* page = grid->parentWidget();
    int position = 0;
    for (; position < kRowsPerPage && !sources.isEmpty(); ++position) {
        IVynSwitcherInput* input = sources.takeFirst();
        auto* row = new SettingsInputWidget(m_shortNameValidator, page);
        // Counted from 0 through all pages of the sub-tab; rowLines adds 1 for display.
        row->setIndex(pageIndex * kRowsPerPage + position);
        row->setInputTypeVisible(tab == InputTab);
        row->setInterface(input);
        connect(row, &SettingsInputWidget::hasDefaultNamesChanged, this, &SettingsPageInputLabels::hasDefaultLabels);
        connect(row, &SettingsInputWidget::problemsChanged, this, &SettingsPageInputLabels::updateMessage);
        const int column = position < rowsPerColumn ? 0 : 2;
        // Grid row 0 holds the headers. With 5 sources, position 2 lands in row 3 on the left and
        // position 3 in row 1 on the right.
        const int gridRow = 1 + (position < rowsPerColumn ? position : position - rowsPerColumn);
        grid->addWidget(row, gridRow, column);
        m_rows[tab].append(row);
        if (gridRow == 1) {
            auto* headers = static_cast<HeaderStrip*>(
                grid->itemAtPosition(0, column)->widget()->property(kStripProperty).value<void*>());
            headers->row = row;
        }
    }
    // Keeps the right column as wide as a row even when it is empty, so a lone source does not
    // spread over the whole page.
    if (!m_rows[tab].isEmpty())
        grid->setColumnMinimumWidth(2, m_rows[tab].last()->minimumSizeHint().width());
    // Short pages keep a full page's row heights, so every page lines up.
    for (int r = 1; r <= kMaxRows; ++r)
        grid->setRowMinimumHeight(r, 25);
    // An empty row below the last one takes up the spare height and keeps the rows at the top.
    grid->setRowStretch(kMaxRows + 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
}

// Gives all type boxes on the Input sub-tab the width of the widest filled one, so the names line
// up across pages, then places the headers.
void SettingsPageInputLabels::doLayout()
{
    int width = 0;
    for (SettingsInputWidget* row : m_rows[InputTab])
        if (row->getInputTypeCombo()->count() > 0)
            width = std::max(width, row->getInputTypeCombo()->sizeHint().width());
    for (SettingsInputWidget* row : m_rows[InputTab])
        row->getInputTypeCombo()->setFixedWidth(width);
    // An estimate for columns without a visible row: a box width of 90 puts the name header at
    // 121. The loop below replaces it where real geometry exists.
    for (QLabel* name : m_nameHeaders)
        name->move(width + 31, name->y());
    // Where a column has rows, its headers follow the row's real geometry.
    for (QGridLayout* grid : m_grids) {
        // Carries out pending layout work now, since the x positions read below would otherwise be
        // out of date.
        grid->activate();
        for (int column : {0, 2}) {
            QLayoutItem* item = grid->itemAtPosition(0, column);
            if (!item || !item->widget())
                continue;
            auto* headers = static_cast<HeaderStrip*>(item->widget()->property(kStripProperty).value<void*>());
            // A page that is not shown has no geometry yet; it is placed once it shows.
            if (!headers || !headers->row || !headers->strip->isVisible())
                continue;
            if (QLayout* rowLayout = headers->row->layout())
                rowLayout->activate();
            // Row and strip share the page as parent, so the difference turns positions within the
            // row into positions within the strip.
            const int rowX = headers->row->x() - headers->strip->x();
            if (headers->input)
                headers->input->move(rowX + headers->row->getInputTypeCombo()->x(), 0);
            headers->name->move(rowX + headers->row->longNameEdit()->x(), 0);
            headers->label->move(rowX + headers->row->shortNameEdit()->x(), 0);
        }
    }
}

void SettingsPageInputLabels::resizeEvent(QResizeEvent* event)
{
    TabbedDialogPage::resizeEvent(event);
    doLayout();
}

// doLayout skips strips that are not visible, so a layout done before the page was shown has to be
// repeated.
void SettingsPageInputLabels::showEvent(QShowEvent* event)
{
    TabbedDialogPage::showEvent(event);
    doLayout();
}

// Covers the rows of every sub-tab and page, not just those on screen; cancelChanges does the
// same.
void SettingsPageInputLabels::applyChanges()
{
    for (const QList<SettingsInputWidget*>& rows : m_rows)
        for (SettingsInputWidget* row : rows)
            row->applyLocalChanges();
}

void SettingsPageInputLabels::cancelChanges()
{
    for (const QList<SettingsInputWidget*>& rows : m_rows)
        for (SettingsInputWidget* row : rows)
            row->updateFromSwitcher();
}

// Resets only the current sub-tab, after a confirmation. The tab is read before the popup opens,
// so the reset applies to the one the question names.
void SettingsPageInputLabels::resetChanges()
{
    const int tab = currentTab();
    if (tab < 0 || tab >= TabCount)
        return;
    PopupDialog* popup = PopupDialog::createDialog(PopupDialog::ResetSourceNames, tabName(tab), this);
    if (!popup)
        return;
    // exec runs its own event loop, in which this page can be deleted or given another switcher;
    // both are checked afterwards.
    QPointer<SettingsPageInputLabels> self(this);
    const unsigned generation = m_generation;
    const int answer = popup->exec();
    delete popup;
    // The rows may have been rebuilt for another switcher while the popup was open.
    if (!self || answer != QDialog::Accepted || m_generation != generation)
        return;
    for (SettingsInputWidget* row : m_rows[tab]) {
        // Unsent edits are dropped first, with the same call cancelChanges uses, so resetNames
        // does not meet a half-edited row.
        if (row->hasLocalChanges())
            row->updateFromSwitcher();
        row->resetNames();
    }
}

// Also true for a sub-tab without rows, which turns the reset button off there.
bool SettingsPageInputLabels::hasDefaultLabelsOnCurrentTab() const
{
    const int tab = currentTab();
    if (tab < 0 || tab >= TabCount)
        return true;
    return std::all_of(m_rows[tab].begin(), m_rows[tab].end(),
                       [](const SettingsInputWidget* row) { return row->hasDefaultNames(); });
}

// Waits for the event loop, because the stacks emit currentChanged in the middle of freeResources
// and setSwitcher, when the lists can still hold deleted widgets or a page is half built.
void SettingsPageInputLabels::scheduleLayout()
{
    QTimer::singleShot(0, this, [self = QPointer<SettingsPageInputLabels>(this)] {
        if (self)
            self->doLayout();
    });
}

void SettingsPageInputLabels::onTabChanged(int)
{
    scheduleLayout();
    emit enableResetButton(!hasDefaultLabelsOnCurrentTab());
}

// Returns nothing despite its name: it announces whether the current sub-tab has anything to
// reset. A change in a row on another sub-tab just repeats the same answer.
void SettingsPageInputLabels::hasDefaultLabels() { emit enableResetButton(!hasDefaultLabelsOnCurrentTab()); }

// Collects one line per reason from all sub-tabs, with the member function passed in choosing
// between problems and refusals. A row with index 26 on the Input sub-tab reads "Input 27: " and
// the reason. The three arguments go into a single arg call, so a percent sign in a reason is not
// taken for a placeholder.
QStringList SettingsPageInputLabels::rowLines(QStringList (SettingsInputWidget::*reasons)() const) const
{
    QStringList lines;
    for (int tab = 0; tab < TabCount; ++tab)
        for (const SettingsInputWidget* row : m_rows[tab])
            for (const QString& reason : (row->*reasons)())
                lines << tr("%1 %L2: %3.", "Settings dialog, Input Labels. %1 is the sub-tab, %L2 the row's number, %3 why")
                             .arg(tabName(tab), QLocale().toString(row->index() + 1), reason);
    return lines;
}

QStringList SettingsPageInputLabels::refusals() const { return rowLines(&SettingsInputWidget::refusals); }

// Shows the problems of all sub-tabs together, so the message does not depend on the one in front.
// The closing line about Save is added only when a row also reports a refusal, and without
// problems the label is hidden.
void SettingsPageInputLabels::updateMessage()
{
    QStringList lines = rowLines(&SettingsInputWidget::problems);
    if (!lines.isEmpty() && !refusals().isEmpty())
        lines << tr("Save sends nothing for a row whose name or label is empty.", "Settings dialog, Input Labels");
    m_message->setText(lines.join(QLatin1Char('\n')));
    m_message->setVisible(!lines.isEmpty());
}
