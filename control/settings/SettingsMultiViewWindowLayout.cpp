/*
 * Shows a switcher's multiview as a grid of window cells and lets the operator route inputs,
 * switch audio meters and safe area markers, and swap programme and preview. Requests and state
 * run in a circle: the handlers for clicks and menu choices only call setters on the multiview,
 * and the reports of its callback then update cells, menus and toggles. The cell list starts with
 * the large preview and programme cells, followed by sixteen input cells, so windows 0 and 1 each
 * have two cells, of which a layout places one. setInterface() reads whether quadrant layouts are
 * supported before it flushes the callback, because that decides how a layout value is understood.
 */
#include "SettingsMultiViewWindowLayout.h"

#include "ColourPalette.h"
#include "SidebarControls.h"
#include "StyledWidgets.h"
#include "SwitcherFont.h"
#include "SwitcherInputComboBox.h"
#include "VynProducts.h"
#include "VynSwitcherAPI.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// A big window covers two small ones and the grid's spacing of 5 between them: 2 * 161 + 5 = 327
// wide and 2 * 98 + 5 = 201 high. A change to one size or to the spacing has to keep this sum, or
// the big and small cells no longer line up.
const QSize kBigWindowSize(327, 201);
const QSize kSmallWindowSize(161, 98);
const int kMenuWidth = 136;
const int kMenuHeight = 26;

// Draws the border as two filled shapes: the inner one is a pixel smaller on each side and leaves
// a ring of the outer colour. The painter ends on return, which lets the callers open their own on
// the same widget; Qt allows one active painter per device.
void paintCellBackground(QWidget* w, const QColor& inner)
{
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(ColourPalette::kWhaleGrey);
    p.drawRoundedRect(QRectF(w->rect()), 4, 4);
    p.setBrush(inner);
    p.drawRoundedRect(QRectF(w->rect()).adjusted(1, 1, -1, -1), 4, 4);
}

// The name is the stem of three resources: "X" gives X.png, X_active.png for the checked state and
// X_hover.png.
SidebarWidgetPixmapButton* makeToggle(QWidget* parent, const QString& name)
{
    auto* b = new SidebarWidgetPixmapButton(parent, false);
    const SwitcherPixmap normal(QStringLiteral(":/%1.png").arg(name));
    const SwitcherPixmap active(QStringLiteral(":/%1_active.png").arg(name));
    b->setNormalPixmap(normal, normal);
    b->setCheckedPixmap(active, active);
    b->setHoverPixmap(SwitcherPixmap(QStringLiteral(":/%1_hover.png").arg(name)));
    // A picture that yields no size falls back to 30 x 22, so the button does not shrink to
    // nothing.
    b->setFixedSize(normal.logicalSize().isEmpty() ? QSize(30, 22) : normal.logicalSize());
    // Without a focus policy a click leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

const QFont& largeCellFont()
{
    // Built at the first call, which comes from painting, so the application object exists by
    // then. A font at file scope would be constructed before it.
    static const SwitcherFont font(9, 1, false);
    return font;
}

} // namespace

// --- LayoutCell ----------------------------------------------------------------------------------

LayoutCell::LayoutCell(int window, QWidget* parent) : QWidget(parent), m_window(window)
{
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(9, 9, 9, 9);
    box->setSpacing(5);
    m_vuMeter = makeToggle(this, QStringLiteral("Settings_multiview_display_audio"));
    m_vuMeter->setObjectName(QStringLiteral("vuMeterToggle"));
    m_safeArea = makeToggle(this, QStringLiteral("Settings_multiview_safe_area"));
    m_safeArea->setObjectName(QStringLiteral("safeAreaToggle"));
    m_safeArea->setCheckable(true);
    // The toggles sit at the bottom left: the stretch added after them takes the remaining width.
    box->addWidget(m_vuMeter, 0, Qt::AlignBottom | Qt::AlignHCenter);
    box->addWidget(m_safeArea, 0, Qt::AlignBottom | Qt::AlignHCenter);
    box->addStretch(1);
    connect(m_vuMeter, &QPushButton::clicked, this, &LayoutCell::onVuMeterEnabledChanged);
    connect(m_safeArea, &QPushButton::clicked, this, &LayoutCell::onSafeAreaEnabledChanged);
}

void LayoutCell::onVuMeterEnabledChanged() { emit vuMeterEnabledChanged(m_window, !m_vuMeter->isChecked()); }

void LayoutCell::onSafeAreaEnabledChanged() { emit safeAreaEnabledChanged(m_window, !m_safeArea->isChecked()); }

void LayoutCell::paintEvent(QPaintEvent*)
{
    paintCellBackground(this, ColourPalette::kGrey5);
    if (!m_picture.isNull()) {
        QPainter p(this);
        p.drawPixmap(m_picturePosition, m_picture);
    }
}

// --- PrevProgLayoutCell --------------------------------------------------------------------------

PrevProgLayoutCell::PrevProgLayoutCell(int window, const QString& text, QWidget* parent)
    : LayoutCell(window, parent), m_text(text)
{
    setFixedSize(kBigWindowSize);
    m_picture = SwitcherPixmap(QStringLiteral(":/Settings_icon_tv_screen.png"));
    // The fixed size set above already applies, so width() is 327 here. A picture 60 wide would
    // start at 163 - 30 = 133.
    m_picturePosition = QPoint(width() / 2 - m_picture.logicalWidth() / 2, 57);
}

void PrevProgLayoutCell::setText(const QString& text)
{
    m_text = text;
    update();
}

void PrevProgLayoutCell::resizeEvent(QResizeEvent* event)
{
    LayoutCell::resizeEvent(event);
    m_picturePosition = QPoint(width() / 2 - m_picture.logicalWidth() / 2, 57);
}

void PrevProgLayoutCell::paintEvent(QPaintEvent* event)
{
    // The base paints the background and picture first; the text has to come after it or it would
    // be covered.
    LayoutCell::paintEvent(event);
    QPainter p(this);
    p.setPen(ColourPalette::kSmokeGrey);
    p.setFont(largeCellFont());
    // Names come from the switcher: drawn as plain text.
    p.drawText(QRect(0, 135, width(), 25), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

// --- InputLayoutCell -----------------------------------------------------------------------------

InputLayoutCell::InputLayoutCell(int window, QWidget* parent) : LayoutCell(window, parent)
{
    m_menu = new SwitcherInputComboBox(this);
    // The menu carries its window number as id. The menu and the title below share one size and
    // one place, so either can stand in for the other.
    m_menu->setId(window);
    m_menu->setFixedSize(kMenuWidth, kMenuHeight);
    m_title = new StyledLabel(this);
    // Titles can be input names from the switcher, and automatic format detection would render a
    // name such as "<b>1</b>" as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFixedSize(kMenuWidth, kMenuHeight);
    m_title->hide();
}

void InputLayoutCell::resizeEvent(QResizeEvent* event)
{
    LayoutCell::resizeEvent(event);
    // The menu and title are outside the box layout, so they are centred by hand at each resize: x
    // is (161 - 136) / 2 = 12 in a small window and (327 - 136) / 2 = 95 in a big one.
    const int x = (width() - kMenuWidth) / 2;
    m_menu->move(x, 11);
    m_title->move(x, 11);
}

void InputLayoutCell::setFixedInput(IVynSwitcherInput* input)
{
    // Destroying the previous input also ends its name connection, so a later rename of it cannot
    // overwrite the title. A null input stops here and leaves the title's text as it is;
    // setInterface() clears that separately.
    m_fixedInput.reset();
    if (!input)
        return;
    m_fixedInput.reset(new APIInput(input));
    QString name;
    // The signal connected below brings later renames only, so the present name is fetched first.
    if (m_fixedInput->getLongName(name))
        setFixedTitle(name);
    connect(m_fixedInput.data(), &APIInputCallback::longNameChanged, this, &InputLayoutCell::setFixedTitle);
}

void InputLayoutCell::setFixedTitle(const QString& title) { m_title->setText(title); }

// Shows exactly one of the two: the title on windows whose source is fixed, the menu elsewhere.
void InputLayoutCell::setHasFixedTitle(bool fixed)
{
    m_menu->setVisible(!fixed);
    m_title->setVisible(fixed);
}

// --- SwapButton ----------------------------------------------------------------------------------

SwapButton::SwapButton(QWidget* parent) : QWidget(parent)
{
    m_button = new SidebarWidgetPixmapButton(this, false);
    const SwitcherPixmap normal(QStringLiteral(":/Settings_swap_program_preview_default.png"));
    m_button->setNormalPixmap(normal, SwitcherPixmap(QStringLiteral(":/Settings_swap_program_preview_push.png")));
    m_button->setHoverPixmap(SwitcherPixmap(QStringLiteral(":/Settings_swap_program_preview_hover.png")));
    m_button->setFixedSize(normal.logicalSize().isEmpty() ? QSize(28, 28) : normal.logicalSize());
    m_button->setFocusPolicy(Qt::NoFocus);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(m_margin + 1, m_margin + 1, m_margin + 1, m_margin);
    box->setSpacing(3);
    // The layout keeps the widget at its size hint, so the size follows the button's picture and
    // the margins.
    box->setSizeConstraint(QLayout::SetFixedSize);
    box->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &SwapButton::clicked);
}

void SwapButton::setOrientation(Qt::Orientation orientation)
{
    m_orientation = orientation;
    update();
}

void SwapButton::paintEvent(QPaintEvent*)
{
    // The background gives the widget a one-pixel ring. The lines below repaint a stretch of
    // m_margin pixels in the middle of two opposite sides in the inner colour, which opens the
    // ring there: left and right for Vertical, top and bottom for Horizontal.
    paintCellBackground(this, ColourPalette::kStormGrey);
    QPainter p(this);
    // Without antialiasing a line at whole coordinates fills exactly one pixel row, and so covers
    // the ring instead of blending with it.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(ColourPalette::kStormGrey);
    if (m_orientation == Qt::Vertical) {
        const int y = (height() - m_margin) / 2;
        p.drawLine(0, y, 0, y + m_margin - 1);
        p.drawLine(width() - 1, y, width() - 1, y + m_margin - 1);
    } else {
        const int x = (width() - m_margin) / 2;
        p.drawLine(x, 0, x + m_margin - 1, 0);
        p.drawLine(x, height() - 1, x + m_margin - 1, height() - 1);
    }
}

// --- SettingsMultiViewWindowLayout ---------------------------------------------------------------

SettingsMultiViewWindowLayout::SettingsMultiViewWindowLayout(QWidget* parent)
    : QWidget(parent), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(5);
    // The order is relied on throughout: index 0 is preview, index 1 is programme, and input
    // window w is at index 2 + w. previewCell(), programCell() and inputCell() cast by position
    // without a check.
    m_cells.append(new PrevProgLayoutCell(0, tr("Preview", "preview video"), this));
    m_cells.append(new PrevProgLayoutCell(1, tr("Program", "program video"), this));
    for (LayoutCell* cell : m_cells) {
        connect(cell, &LayoutCell::vuMeterEnabledChanged, this, &SettingsMultiViewWindowLayout::setVuMeterEnabled);
        connect(cell, &LayoutCell::safeAreaEnabledChanged, this, &SettingsMultiViewWindowLayout::setSafeAreaEnabled);
    }
    for (int w = 0; w < 16; ++w) {
        auto* cell = new InputLayoutCell(w, this);
        m_cells.append(cell);
        m_menus.append(cell->menu());
        // The menu's int arrives as the window argument of setWindowInput().
        connect(cell->menu(), QOverload<int, VynSwitcherInputId>::of(&SwitcherInputComboBox::inputSelected), this,
                &SettingsMultiViewWindowLayout::setWindowInput);
        connect(cell, &LayoutCell::vuMeterEnabledChanged, this, &SettingsMultiViewWindowLayout::setVuMeterEnabled);
        connect(cell, &LayoutCell::safeAreaEnabledChanged, this, &SettingsMultiViewWindowLayout::setSafeAreaEnabled);
    }
    m_swap = new SwapButton(this);
    // The swap button is not in the grid. It lies on top of the cells and layoutSwapButton()
    // places it by hand.
    m_swap->raise();
    connect(m_swap, &SwapButton::clicked, this, &SettingsMultiViewWindowLayout::onProgPrevSwappedButtonClicked);
    // Gives the widget a shape before a switcher is connected. It must follow the creation of
    // m_swap, which onLayoutChanged() turns and moves.
    onLayoutChanged(12);
}

SettingsMultiViewWindowLayout::~SettingsMultiViewWindowLayout()
{
    // The reports are cut off while the cells still exist; child widgets are deleted later, in the
    // QWidget destructor.
    for (const QMetaObject::Connection& c : m_nameConnections)
        disconnect(c);
    m_firstLargeInput.reset();
    m_secondLargeInput.reset();
    m_callback.reset();
}

PrevProgLayoutCell* SettingsMultiViewWindowLayout::previewCell() const
{
    return static_cast<PrevProgLayoutCell*>(m_cells[0]);
}

PrevProgLayoutCell* SettingsMultiViewWindowLayout::programCell() const
{
    return static_cast<PrevProgLayoutCell*>(m_cells[1]);
}

InputLayoutCell* SettingsMultiViewWindowLayout::inputCell(int window) const
{
    // The bounds check comes before the cast, and callers get null for a window outside 0 to 15.
    return window >= 0 && window < 16 ? static_cast<InputLayoutCell*>(m_cells[2 + window]) : nullptr;
}

bool SettingsMultiViewWindowLayout::multiViewFlag(HRESULT (IVynSwitcherMultiView::*query)(bool*)) const
{
    bool value = false;
    // A missing multiview and a failed query both count as "not supported". Callers use this:
    // getVuMeterAllEnabledStatus() dereferences m_multiView only after a true answer from here.
    if (!m_multiView || (m_multiView.get()->*query)(&value) != S_OK)
        return false;
    return value;
}

// Fills one Placement per entry of m_cells, in the same order, on a grid of 4 x 4. An entry left
// at its default is not placed. The answer is false for a layout value that the current mode does
// not know.
bool SettingsMultiViewWindowLayout::placements(VynSwitcherMultiViewLayout layout, QList<Placement>& out) const
{
    out = QList<Placement>();
    for (int i = 0; i < m_cells.size(); ++i)
        out.append(Placement());
    // Each of the four low bits divides one quarter into four small windows: bit 0 top left, 1 top
    // right, 2 bottom left, 3 bottom right. The large preview and programme cells stay unplaced in
    // this mode.
    if (m_quadrants) {
        if (layout > 15)
            return false;
        for (int w = 0; w < 16; ++w) {
            const int column = w % 4, row = w / 4;
            // Window 10 is at column 2, row 2, so its quarter is 1 * 2 + 1 = 3. With layout 12
            // (bits 2 and 3) it is a small window. With layout 3 that quarter is undivided, and
            // since both column and row are even, window 10 fills it, while 11, 14 and 15 are not
            // placed.
            const int quarter = (row / 2) * 2 + column / 2;
            Placement& p = out[2 + w];
            if (layout & (1u << quarter)) {
                p = {true, column, row, 1, 1};
            } else if (column % 2 == 0 && row % 2 == 0) {
                // The quarter's first window fills the undivided quarter.
                p = {true, column, row, 2, 2};
            }
        }
        return true;
    }
    QPoint preview, program;
    QList<QPoint> small;
    // Here exactly two adjoining quarters are divided and the other two hold preview and
    // programme. The bits mean the same as above: 12 puts the small windows in the bottom half, 3
    // in the top, 10 on the right and 5 on the left.
    switch (layout) {
    case 12:
        preview = {0, 0};
        program = {2, 0};
        for (int r = 2; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                small.append({c, r});
        break;
    case 3:
        preview = {0, 2};
        program = {2, 2};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c)
                small.append({c, r});
        break;
    case 10:
        preview = {0, 0};
        program = {0, 2};
        for (int r = 0; r < 4; ++r)
            for (int c = 2; c < 4; ++c)
                small.append({c, r});
        break;
    case 5:
        preview = {2, 0};
        program = {2, 2};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 2; ++c)
                small.append({c, r});
        break;
    default:
        return false;
    }
    out[0] = {true, preview.x(), preview.y(), 2, 2};
    out[1] = {true, program.x(), program.y(), 2, 2};
    for (int i = 0; i < small.size(); ++i)
        out[2 + 2 + i] = {true, small[i].x(), small[i].y(), 1, 1};
    return true;
}

void SettingsMultiViewWindowLayout::refillMenu(int window, bool large)
{
    if (window < 0 || window >= m_menus.size())
        return;
    SwitcherInputComboBox* menu = m_menus[window];
    // The selection is read before populate() rebuilds the entries and is set again afterwards.
    const VynSwitcherInputId current = menu->currentInput();
    uint32_t mask = 0;
    // Without a multiview or an answer the mask is 0, so no availability is assumed.
    if (!m_multiView || m_multiView->GetInputAvailabilityMask(&mask) != S_OK)
        mask = 0;
    std::vector<VynSwitcherInputId> excluded;
    // The three status sources are not offered for a window that spans more than one column.
    if (large)
        excluded = {kMultiViewRecordingStatus, kMultiViewStreamingStatus, kMultiViewAudioStatus};
    menu->populate(m_switcher.getInterface(), mask, excluded);
    menu->setInput(current);
}

void SettingsMultiViewWindowLayout::onLayoutChanged(VynSwitcherMultiViewLayout layout)
{
    // Deletes only the layout items; the cells are children of this widget and live on. The grid
    // is emptied before the layout is checked, so with an unknown value the cells keep the
    // geometry and visibility they had.
    while (QLayoutItem* item = m_grid->takeAt(0))
        delete item;
    QList<Placement> places;
    if (!placements(layout, places))
        return;
    // Holds back painting while the cells are hidden, shown and moved one by one.
    setUpdatesEnabled(false);
    for (int i = 0; i < m_cells.size(); ++i) {
        LayoutCell* cell = m_cells[i];
        const Placement& p = places[i];
        // The placement is remembered apart from the widget's visibility, because isVisible() is
        // also false while a parent is hidden, and the "all meters" methods need to know what the
        // layout holds.
        cell->setShownInLayout(p.placed);
        cell->setVisible(p.placed);
        if (!p.placed)
            continue;
        cell->setMinimumSize(p.columnSpan == 1 ? kSmallWindowSize : kBigWindowSize);
        // The window number, not the list index, selects the menu. A large preview or programme
        // cell therefore refills the menu of the unplaced input cell with the same number.
        if (m_switcher.getInterface())
            refillMenu(cell->window(), p.columnSpan > 1);
        m_grid->addWidget(cell, p.row, p.column, p.rowSpan, p.columnSpan);
    }
    setUpdatesEnabled(true);
    m_swap->setOrientation(layout == 3 || layout == 12 ? Qt::Horizontal : Qt::Vertical);
    // Forces the grid to set the cells' geometry now, since layoutSwapButton() reads it on the
    // next line; otherwise it would use the old places.
    m_grid->activate();
    layoutSwapButton();
    connectProgPrevInputCallbacks();
}

void SettingsMultiViewWindowLayout::setInterface(IVynSwitcher* switcher, IVynSwitcherMultiView* multiView)
{
    m_switcher.setInterface(switcher);
    // The old callback goes before the state it reports into is reset, and the large inputs are
    // dropped so that connectProgPrevInputCallbacks() looks them up again for the new multiview.
    m_callback.reset();
    m_multiView.reset();
    m_firstLargeInput.reset();
    m_secondLargeInput.reset();
    m_quadrants = false;
    m_swapped = false;
    m_largeVuMeterSupported[0] = m_largeVuMeterSupported[1] = false;
    m_largeSafeAreaSupported[0] = m_largeSafeAreaSupported[1] = false;
    unsigned productId = 0;
    const bool haveProduct = switcher && m_switcher.getProductId(productId);
    uint32_t mask = 0;
    bool canRoute = false;
    m_swap->hide();
    if (switcher && multiView) {
        m_multiView = COMPtr<IVynSwitcherMultiView>(multiView);
        m_callback.reset(new APIMultiViewCallback(multiView));
        APIMultiViewCallback* cb = m_callback.data();
        connect(cb, &APIMultiViewCallback::windowChanged, this, &SettingsMultiViewWindowLayout::onWindowChanged);
        connect(cb, &APIMultiViewCallback::currentInputSupportsVuMeter, this,
                &SettingsMultiViewWindowLayout::onCurrentInputSupportsVuMeterChanged);
        connect(cb, &APIMultiViewCallback::vuMeterEnabledChanged, this,
                &SettingsMultiViewWindowLayout::onVuMeterEnabledChanged);
        connect(cb, &APIMultiViewCallback::layoutChanged, this, &SettingsMultiViewWindowLayout::onLayoutChanged);
        connect(cb, &APIMultiViewCallback::currentInputSupportsSafeArea, this,
                &SettingsMultiViewWindowLayout::onCurrentInputSupportsSafeAreaChanged);
        connect(cb, &APIMultiViewCallback::safeAreaEnabledChanged, this,
                &SettingsMultiViewWindowLayout::onSafeAreaEnabledChanged);
        connect(cb, &APIMultiViewCallback::programPreviewSwappedChanged, this,
                &SettingsMultiViewWindowLayout::onProgramPreviewSwappedChanged);

        if (m_multiView->GetInputAvailabilityMask(&mask) != S_OK)
            mask = 0;
        canRoute = multiViewFlag(&IVynSwitcherMultiView::CanRouteInputs);
        // Has to be known before the first layout report: layout 12 means preview and programme on
        // top in one mode, and input windows 0 and 2 on top in the other.
        m_quadrants = multiViewFlag(&IVynSwitcherMultiView::SupportsQuadrantLayout);
        m_swap->setVisible(multiViewFlag(&IVynSwitcherMultiView::SupportsProgramPreviewSwap));

        for (int i = 0; i < m_cells.size(); ++i) {
            LayoutCell* cell = m_cells[i];
            // The toggles start hidden and appear when the callback reports that a window's input
            // supports them.
            cell->vuMeterToggle()->hide();
            cell->safeAreaToggle()->hide();
            if (i >= 2) {
                auto* input = static_cast<InputLayoutCell*>(cell);
                // Clears what an earlier switcher left: the followed input, its title and the
                // choice of title over menu.
                input->setFixedInput(nullptr);
                input->setFixedTitle(QString());
                input->setHasFixedTitle(false);
            }
        }
        // On these products the input cells show titles in place of menus. Windows 7, 8 and 9 have
        // set texts; the others follow the name of the input they hold. If the iterator, the
        // window's input or the lookup fails, the title stays blank.
        if (haveProduct && VynProducts::IsFixedWindowProduct(productId)) {
            COMPtr<IVynSwitcherInputIterator> inputs;
            if (switcher->CreateIterator(IID_IVynSwitcherInputIterator, inputs.outVoid()) != S_OK)
                inputs.reset();
            for (int w = 0; w < 16; ++w) {
                InputLayoutCell* cell = inputCell(w);
                cell->setHasFixedTitle(true);
                if (w == 7) {
                    cell->setFixedTitle(tr("Stream Status", "MultiView streaming window"));
                } else if (w == 8) {
                    cell->setFixedTitle(tr("Record Status", "MultiView recording window"));
                } else if (w == 9) {
                    cell->setFixedTitle(tr("Audio Status", "MultiView audio window"));
                } else {
                    VynSwitcherInputId id = 0;
                    COMPtr<IVynSwitcherInput> input;
                    if (inputs && m_multiView->GetWindowInput(uint32_t(w), &id) == S_OK &&
                        inputs->GetById(id, input.out()) == S_OK && input)
                        cell->setFixedInput(input.get());
                }
            }
        }
    }
    connectProgPrevInputCallbacks();
    for (SwitcherInputComboBox* menu : m_menus) {
        // Menus get the full list here. onLayoutChanged() refills those of the placed windows and
        // takes the status sources out of the big ones.
        menu->populate(switcher, m_multiView ? mask : 0, {});
        menu->setEnabled(canRoute && m_multiView);
    }
    // Comes last: by now the signals are connected, m_quadrants is set and the menus are filled,
    // so a reported input or layout meets widgets that can show it.
    if (m_callback)
        m_callback->flush();
}

void SettingsMultiViewWindowLayout::onWindowChanged(uint32_t window, VynSwitcherInputId inputId)
{
    // Compared as unsigned before the cast to int, so a huge number cannot turn into a negative
    // index.
    if (window < uint32_t(m_menus.size()))
        m_menus[int(window)]->setInput(inputId);
}

void SettingsMultiViewWindowLayout::onVuMeterEnabledChanged(uint32_t window, bool enabled)
{
    // Goes through all cells instead of stopping at the first match, because windows 0 and 1 each
    // have a large cell and an input cell.
    for (LayoutCell* cell : m_cells)
        if (uint32_t(cell->window()) == window)
            cell->vuMeterToggle()->setChecked(enabled);
    checkAllVuMeterEnabledStatus();
}

void SettingsMultiViewWindowLayout::onCurrentInputSupportsVuMeterChanged(uint32_t window, bool supported)
{
    // For windows 0 and 1 the answer is stored as well, since the large cells' toggles also depend
    // on the swap and are worked out again when it changes.
    if (window < 2)
        m_largeVuMeterSupported[window] = supported;
    if (InputLayoutCell* cell = window < 16 ? inputCell(int(window)) : nullptr)
        cell->vuMeterToggle()->setVisible(supported && multiViewFlag(&IVynSwitcherMultiView::SupportsVuMeters));
    showLargeCellToggles();
    checkAllVuMeterEnabledStatus();
}

void SettingsMultiViewWindowLayout::onCurrentInputSupportsSafeAreaChanged(uint32_t window, bool supported)
{
    if (window < 2)
        m_largeSafeAreaSupported[window] = supported;
    if (InputLayoutCell* cell = window < 16 ? inputCell(int(window)) : nullptr)
        cell->safeAreaToggle()->setVisible(supported);
    showLargeCellToggles();
}

void SettingsMultiViewWindowLayout::showLargeCellToggles()
{
    const bool meters = multiViewFlag(&IVynSwitcherMultiView::SupportsVuMeters);
    const bool markerFollowsPreview = multiViewFlag(&IVynSwitcherMultiView::CanToggleSafeAreaEnabled);
    for (int w = 0; w < 2; ++w) {
        // Window 1 shows the programme unless swapped, window 0 only when swapped. With m_swapped
        // true, w = 0 gives false != true, so the left or upper cell is the programme. The meter
        // toggle belongs to that side alone.
        const bool showsProgramme = (w == 1) != m_swapped;
        m_cells[w]->vuMeterToggle()->setVisible(meters && m_largeVuMeterSupported[w] && showsProgramme);
        // If the multiview can toggle the marker, only the preview side offers it; if not, either
        // side does whose input supports it.
        m_cells[w]->safeAreaToggle()->setVisible(m_largeSafeAreaSupported[w] &&
                                                 (!markerFollowsPreview || !showsProgramme));
    }
}

void SettingsMultiViewWindowLayout::onSafeAreaEnabledChanged(uint32_t window, bool enabled)
{
    for (LayoutCell* cell : m_cells)
        if (uint32_t(cell->window()) == window)
            cell->safeAreaToggle()->setChecked(enabled);
}

void SettingsMultiViewWindowLayout::onProgramPreviewSwappedChanged(bool swapped)
{
    // Must be stored before showLargeCellToggles(), which reads it to tell the programme side from
    // the preview side.
    m_swapped = swapped;
    showLargeCellToggles();
    reconnectProgPrevNames(swapped);
}

void SettingsMultiViewWindowLayout::setWindowInput(int window, VynSwitcherInputId inputId)
{
    // A negative window is refused because the cast would make it a huge number: -1 becomes
    // 4294967295.
    if (m_multiView && window >= 0)
        m_multiView->SetWindowInput(uint32_t(window), inputId);
}

void SettingsMultiViewWindowLayout::setVuMeterEnabled(int window, bool enabled)
{
    if (m_multiView && window >= 0)
        m_multiView->SetVuMeterEnabled(uint32_t(window), enabled);
}

void SettingsMultiViewWindowLayout::setSafeAreaEnabled(int window, bool enabled)
{
    if (m_multiView && window >= 0)
        m_multiView->SetSafeAreaEnabled(uint32_t(window), enabled);
}

void SettingsMultiViewWindowLayout::onProgPrevSwappedButtonClicked()
{
    if (m_multiView)
        m_multiView->SetProgramPreviewSwapped(!m_swapped);
}

// True when no window in the layout has a meter that is supported but off. Windows without meter
// support do not count, so a layout with none that supports meters also answers true.
bool SettingsMultiViewWindowLayout::getVuMeterAllEnabledStatus() const
{
    if (!multiViewFlag(&IVynSwitcherMultiView::SupportsVuMeters))
        return false;
    for (LayoutCell* cell : m_cells) {
        if (!cell->isShownInLayout())
            continue;
        bool supported = false;
        if (m_multiView->CurrentInputSupportsVuMeter(uint32_t(cell->window()), &supported) == S_OK && supported &&
            !cell->vuMeterToggle()->isChecked())
            return false;
    }
    return true;
}

void SettingsMultiViewWindowLayout::setAllVuMetersEnabled(bool enabled)
{
    if (!m_multiView)
        return;
    // Only windows in the layout are touched. The toggles are not set here; they follow when the
    // switcher reports each meter.
    for (LayoutCell* cell : m_cells) {
        bool supported = false;
        if (cell->isShownInLayout() &&
            m_multiView->CurrentInputSupportsVuMeter(uint32_t(cell->window()), &supported) == S_OK && supported)
            m_multiView->SetVuMeterEnabled(uint32_t(cell->window()), enabled);
    }
}

void SettingsMultiViewWindowLayout::checkAllVuMeterEnabledStatus()
{
    const bool all = getVuMeterAllEnabledStatus();
    // The signal goes out only when the overall answer flips, not for each meter reported.
    if (all == m_allVuMetersOn)
        return;
    m_allVuMetersOn = all;
    emit vuMeterAllEnabledChanged();
}

void SettingsMultiViewWindowLayout::connectProgPrevInputCallbacks()
{
    // A quadrant layout has no preview and programme pair, so the callbacks and the name
    // connections are dropped.
    if (!m_switcher.getInterface() || !m_multiView || m_quadrants) {
        m_firstLargeInput.reset();
        m_secondLargeInput.reset();
        reconnectProgPrevNames(false);
        return;
    }
    // Makes repeated calls from layout changes cheap. If only one input was found earlier, the
    // search runs again and the checks below keep the one already held.
    if (m_firstLargeInput && m_secondLargeInput)
        return;
    bool swapped = false;
    if (m_multiView->GetProgramPreviewSwapped(&swapped) != S_OK)
        swapped = false;
    // Windows 0 and 1 keep their sources (the preview and the programme output) through a swap;
    // the flag only says which side shows which, so the first input is always window 0's and
    // goes to the cell the swap puts it in, as after a swap reported later.
    VynSwitcherInputId first = -1, second = -1;
    const bool haveFirst = m_multiView->GetWindowInput(0, &first) == S_OK;
    const bool haveSecond = m_multiView->GetWindowInput(1, &second) == S_OK;
    COMPtr<IVynSwitcherInputIterator> inputs;
    if (m_switcher.getInterface()->CreateIterator(IID_IVynSwitcherInputIterator, inputs.outVoid()) == S_OK && inputs) {
        COMPtr<IVynSwitcherInput> input;
        while (inputs->Next(input.out()) == S_OK && input) {
            VynSwitcherInputId id = -1;
            if (input->GetInputId(&id) != S_OK)
                continue;
            // The have flags matter because a failed query leaves the id at its initial value,
            // which must not match an input. The two tests are independent, so one input can serve
            // both windows.
            if (haveFirst && id == first && !m_firstLargeInput) {
                m_firstLargeInput.reset(new APIInputCallback(input.get()));
                m_firstLargeInput->flush();
            }
            if (haveSecond && id == second && !m_secondLargeInput) {
                m_secondLargeInput.reset(new APIInputCallback(input.get()));
                m_secondLargeInput->flush();
            }
        }
    }
    reconnectProgPrevNames(swapped);
}

void SettingsMultiViewWindowLayout::reconnectProgPrevNames(bool swapped)
{
    // Both old connections go first; otherwise, after a swap, an input would keep writing its name
    // into the cell it has left.
    for (const QMetaObject::Connection& c : m_nameConnections)
        disconnect(c);
    m_nameConnections.clear();
    PrevProgLayoutCell* firstCell = swapped ? programCell() : previewCell();
    PrevProgLayoutCell* secondCell = swapped ? previewCell() : programCell();
    if (m_firstLargeInput) {
        m_nameConnections.append(connect(m_firstLargeInput.data(), &APIInputCallback::longNameChanged, firstCell,
                                         &PrevProgLayoutCell::setText));
        // Flushes after connecting, since a signal emitted earlier would reach no cell.
        m_firstLargeInput->flush();
    }
    if (m_secondLargeInput) {
        m_nameConnections.append(connect(m_secondLargeInput.data(), &APIInputCallback::longNameChanged, secondCell,
                                         &PrevProgLayoutCell::setText));
        m_secondLargeInput->flush();
    }
}

void SettingsMultiViewWindowLayout::layoutSwapButton()
{
    // Centres the button on the rectangle around both large cells, and so on the gap between them.
    // Side by side at minimum size they span 327 + 5 + 327 = 659; a button 40 wide starts at (659
    // - 40) / 2 = 309, with its middle in the gap from 327 to 331.
    const QRect both = previewCell()->geometry().united(programCell()->geometry());
    m_swap->adjustSize();
    m_swap->move(both.left() + (both.width() - m_swap->width()) / 2,
                 both.top() + (both.height() - m_swap->height()) / 2);
}

void SettingsMultiViewWindowLayout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSwapButton();
}

void SettingsMultiViewWindowLayout::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutSwapButton();
}
