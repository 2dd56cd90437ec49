/*
 * Lays out two rows of bus buttons per row widget and ties two such widgets to their models. A
 * widget reports how many rows and columns it shows, the model answers with a mapping from button
 * ids to positions, and names, colours and enabled states then arrive by id. Presses travel back
 * the same way, from button to id to model. A mapping is valid just for the layout it was made
 * for, so a change of width class starts the exchange again. The view also passes on Shift, Tab
 * and the A/B mode, which decides which row is programme.
 */
#include "BusSelectionView.h"

#include "ColourPalette.h"
#include "KeyboardShortcuts.h"
#include "Settings.h"
#include "SwitcherControlButton.h"

#include <QGridLayout>
#include <QPainter>
#include <QSpacerItem>

namespace {

// The grid rows that carry buttons, built once for the program.
const QList<int>& layoutRows()
{
    // Top before bottom: reflowButtons follows this order, and updateButtonMappings relies on it
    // when it computes an index.
    static const QList<int> rows{InputBusWidget::kTopButtonRow, InputBusWidget::kBottomButtonRow};
    return rows;
}

// Both widgets switch off the system background, so their paint events have to cover the whole
// rectangle through this.
void fillBackground(QWidget* widget)
{
    QPainter painter(widget);
    painter.fillRect(widget->rect(), ColourPalette::kBackgroundColour);
}

} // namespace

// ---- InputBusWidget ------------------------------------------------------------------------------

InputBusWidget::InputBusWidget(int fixedColumns, QWidget* parent) : QWidget(parent), m_fixedColumns(fixedColumns)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_caption = new SwitcherControlLabel(QString(), this, ColourPalette::kFoggyGrey);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_layout = new QGridLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(13, 0, 13, 12);
    // There are fixedColumns + 10 buttons to a row, plus the two spacer columns 10 and 12.
    const int columnCount = fixedColumns + 12;
    m_layout->addWidget(m_caption, 0, 0, 1, columnCount, Qt::AlignLeft);
    m_layout->setRowStretch(0, 0);
    m_layout->setRowMinimumHeight(0, m_caption->height());

    for (int row : layoutRows()) {
        int column = 0;
        for (int i = 0; i < fixedColumns + 10; ++i) {
            auto* button = new SwitcherControlButton(QString(), this);
            connect(button, &QAbstractButton::pressed, this, &InputBusWidget::onButtonPress);
            m_layout->addWidget(button, row, column);
            m_layout->setColumnStretch(column, 0);
            // Steps over the spacer columns. With 3 fixed columns the 13 buttons land in columns 0
            // to 9, 11, 13 and 14.
            column += (column == 9 || column == 11) ? 2 : 1;
        }
        m_layout->setRowStretch(row, 0);
        m_layout->setRowMinimumHeight(row, 52);
    }
    for (int column : {10, 12}) {
        m_layout->addItem(new QSpacerItem(52, 52, QSizePolicy::Maximum, QSizePolicy::Fixed), kTopButtonRow, column);
        // The stretch sends spare width into these gaps, as the button columns have none, except
        // column 0 in the narrow layout.
        m_layout->setColumnStretch(column, 100);
    }
    m_layout->addItem(new QSpacerItem(52, 52, QSizePolicy::Fixed, QSizePolicy::Maximum), 2, 0, 1, columnCount);
    m_layout->setRowStretch(2, 100);

    setMinimumSize(52, m_caption->height() + 105);
    // This is 52 for each grid column: 3 fixed columns make 15 columns and 156 + 624 = 780.
    setMaximumWidth(fixedColumns * 52 + 624);

    m_border = new SwitcherControlBorder(this, this);
    for (SwitcherControlButton* button : findChildren<SwitcherControlButton*>(QString(), Qt::FindDirectChildrenOnly))
        m_border->addWidget(button);

    // Forced, because m_wide starts out false: a narrow widget would otherwise return early and
    // keep an empty m_visibleButtons.
    reflowButtons(true);
}

QList<SwitcherControlButton*> InputBusWidget::rowButtons(int gridRow) const
{
    QList<SwitcherControlButton*> out;
    // Spacer items have no widget, so the cast yields null and they drop out. The position in the
    // result is therefore the button's number in its row, not its grid column.
    for (int column = 0; column < m_layout->columnCount(); ++column)
        if (QLayoutItem* item = m_layout->itemAtPosition(gridRow, column))
            if (auto* button = qobject_cast<SwitcherControlButton*>(item->widget()))
                out.append(button);
    return out;
}

// Chooses the shown buttons for the current width, rebuilds m_visibleButtons and announces the new
// layout. Without `force` nothing happens unless the width has crossed 700.
void InputBusWidget::reflowButtons(bool force)
{
    const int w = width();
    const bool wide = w > 700;
    if (!force && wide == m_wide)
        return;
    setUpdatesEnabled(false);
    m_visibleButtons.clear();
    m_layout->setColumnStretch(0, w <= 700 ? 100 : 0);
    for (int row : layoutRows()) {
        const QList<SwitcherControlButton*> buttons = rowButtons(row);
        for (int j = 0; j < buttons.size(); ++j) {
            // Buttons 0 to 4 stay, 5 to 9 need the wide layout, and those from 10 on are the fixed
            // ones. With 3 fixed columns that leaves 8 per row when narrow and 13 when wide, the
            // same figures logicalColumns() gives.
            const bool visible = j < 5 || wide || j >= 10;
            buttons[j]->setVisible(visible);
            if (visible)
                m_visibleButtons.append(buttons[j]);
        }
    }
    // Must be set before the signal, because logicalColumns() reads it.
    m_wide = wide;
    emit buttonLayoutChanged(2, logicalColumns());
    setUpdatesEnabled(true);
}

void InputBusWidget::flush() { emit buttonLayoutChanged(2, logicalColumns()); }

void InputBusWidget::setIsProgram(bool isProgram) { m_caption->setText(isProgram ? tr("Program") : tr("Preview")); }

// Replaces the id lookups with the given mapping and blanks the visible buttons it leaves out.
// Positions count visible buttons, with x as the column and y as the row, and those outside the
// layout are skipped.
void InputBusWidget::updateButtonMappings(InputBusModel::ButtonMappingList mappings)
{
    m_buttons.clear();
    m_positions.clear();
    QList<SwitcherControlButton*> free = m_visibleButtons;
    const int columns = logicalColumns();
    for (const auto& pair : mappings) {
        const QPoint position = pair.first;
        // x needs its own check: with 8 columns, (9, 0) would give index 9, which is a button of
        // the second row.
        if (position.x() < 0 || position.x() >= columns || position.y() < 0)
            continue;
        // Row by row, in the order of m_visibleButtons: with 8 columns, (2, 1) is index 10.
        const int index = columns * position.y() + position.x();
        if (index < 0 || index >= m_visibleButtons.size())
            continue;
        SwitcherControlButton* button = m_visibleButtons[index];
        m_buttons.insert(pair.second, button);
        m_positions.insert(pair.second, position);
        free.removeAll(button);
    }
    for (SwitcherControlButton* button : free) {
        button->setEnabled(false);
        button->setText(QString());
    }
}

void InputBusWidget::setButtonName(InputBusModel::ButtonId id, QString name)
{
    if (SwitcherControlButton* button = m_buttons.value(id, nullptr))
        button->setText(name);
}

void InputBusWidget::setButtonEnabled(InputBusModel::ButtonId id, bool enabled)
{
    SwitcherControlButton* button = m_buttons.value(id, nullptr);
    if (!button)
        return;
    button->setEnabled(enabled);
    button->setStyle(enabled ? SwitcherControlButton::Clear : SwitcherControlButton::Off, false);
    const auto position = m_positions.constFind(id);
    if (position == m_positions.cend())
        return;
    // Fixed positions start at x 5 when narrow and x 10 when wide. The comparison is strict, so
    // the first of them keeps the off look and the ones after it can vanish.
    if (position->x() > 5 + 5 * int(m_wide)) {
        // A fixed position without an input disappears instead of showing the off look.
        button->setPhantom(!enabled);
    } else if (button->isPhantom()) {
        button->setPhantom(false);
        button->setEnabled(enabled);
    }
}

void InputBusWidget::setButtonColour(InputBusModel::ButtonId id, int colour)
{
    if (SwitcherControlButton* button = m_buttons.value(id, nullptr))
        button->setStyle(SwitcherControlButton::Color(colour), false);
}

void InputBusWidget::onButtonPress()
{
    QObject* from = sender();
    // The map runs from id to button, so the sender is found by searching its values. A button
    // without a mapping emits nothing.
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        if (it.value() == from) {
            emit buttonPressed(it.key());
            return;
        }
    }
}

void InputBusWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Forced so that the layout is announced even at an unchanged width: a model connected after
    // the constructor has not heard it yet.
    reflowButtons(true);
}

void InputBusWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    reflowButtons(false);
}

void InputBusWidget::paintEvent(QPaintEvent*)
{
    fillBackground(this);
    m_border->drawOnto(this);
}

// ---- BusSelectionView ----------------------------------------------------------------------------

BusSelectionView::BusSelectionView(int meIndex, QWidget* parent) : QWidget(parent), m_meIndex(meIndex)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_layout = new QGridLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(Keyboard::instance(), &Keyboard::globalKeyPressed, this, &BusSelectionView::onGlobalKeyPressed);
    connect(Keyboard::instance(), &Keyboard::globalKeyReleased, this, &BusSelectionView::onGlobalKeyReleased);
    connect(Settings::getInstance(), &Settings::isABModeChanged, this, &BusSelectionView::onABModeChanged);
}

BusSelectionView::~BusSelectionView()
{
    // The models are also children of the view, but Qt would delete those after the members are
    // gone. Deleting them here lets them go while m_switcher still holds its reference.
    qDeleteAll(m_models);
    m_models.clear();
}

void BusSelectionView::setSwitcher(IVynSwitcher* switcher, int meBlockCount)
{
    if (switcher != m_switcher.get())
        m_switcher = COMPtr<IVynSwitcher>(switcher);
    if (!switcher)
        return;
    // Runs even for the same switcher, since another block count can change the number of fixed
    // columns.
    populateButtons(meBlockCount);
}

void BusSelectionView::populateButtons(int meBlockCount)
{
    // The old rows and models go first: a rebinding never leaves a second pair alive.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted; for the spacer widget() is
        // null and the delete does nothing.
        delete item->widget();
        delete item;
    }
    m_upper = m_lower = nullptr;
    qDeleteAll(m_models);
    m_models.clear();

    // The stretched row between the two bus rows takes up the spare height.
    m_layout->addItem(new QSpacerItem(40, 30, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    m_layout->setRowStretch(1, 100);

    const int fixed = getNumFixedColumns(meBlockCount);
    m_upper = new InputBusWidget(fixed, this);
    m_upper->setIsProgram(true);
    m_layout->addWidget(m_upper, 0, 0);
    m_lower = new InputBusWidget(fixed, this);
    m_lower->setIsProgram(false);
    m_layout->addWidget(m_lower, 2, 0);

    // The order counts: model 0 belongs to the upper row and model 1 to the lower, both in the
    // connections below and in setProgramAtTop.
    for (bool program : {true, false}) {
        auto* model = new InputBusModel(m_switcher.get(), m_meIndex, program, fixed, this);
        connect(this, &BusSelectionView::shiftedChanged, model, &InputBusModel::setShifted);
        connect(this, &BusSelectionView::tabPressed, model, &InputBusModel::userPressedTab);
        m_models.append(model);
    }

    const InputBusWidget* rows[] = {m_upper, m_lower};
    for (int i = 0; i < 2; ++i) {
        InputBusModel* model = m_models[i];
        InputBusWidget* row = const_cast<InputBusWidget*>(rows[i]);
        connect(row, &InputBusWidget::buttonLayoutChanged, model, &InputBusModel::setButtonLayout);
        connect(row, &InputBusWidget::buttonPressed, model, &InputBusModel::userButtonPressed);
        connect(model, &InputBusModel::buttonMappingsChanged, row, &InputBusWidget::updateButtonMappings);
        connect(model, &InputBusModel::buttonColourChanged, row, &InputBusWidget::setButtonColour);
        connect(model, &InputBusModel::buttonNameChanged, row, &InputBusWidget::setButtonName);
        connect(model, &InputBusModel::buttonEnabledChanged, row, &InputBusWidget::setButtonEnabled);
        connect(model, &InputBusModel::programChanged, row, &InputBusWidget::setIsProgram);
        connect(model, &InputBusModel::inputOffsetChanged, this, &BusSelectionView::onInputOffsetChanged);
    }
    // Rows already on screen get no show event: give their models the layout now.
    if (isVisible()) {
        // show() delivers the show event at once, and the forced reflow in it sends the layout to
        // the models just connected. In a hidden view this waits until the rows are shown.
        m_upper->show();
        m_lower->show();
    }
}

void BusSelectionView::setProgramAtTop(bool programAtTop, bool isABModeChange)
{
    // Before the first populateButtons there are no models to set.
    if (m_models.size() != 2)
        return;
    m_models[0]->setProgram(programAtTop, isABModeChange);
    m_models[1]->setProgram(!programAtTop, isABModeChange);
}

void BusSelectionView::onTransitionPositionTopChanged(bool isTop, bool isABModeChange)
{
    // Outside A/B mode the transition position has no effect on the rows, and programme stays
    // where onABModeChanged put it.
    if (Settings::getInstance()->isABMode())
        setProgramAtTop(isTop, isABModeChange);
}

void BusSelectionView::onABModeChanged(bool isABMode)
{
    // Leaving A/B mode brings programme back to the top. Entering it changes nothing here; the
    // rows follow the next transition position report.
    if (!isABMode)
        setProgramAtTop(true, true);
}

void BusSelectionView::onInputOffsetChanged(int count)
{
    // The shortcuts object is shared, so a hidden view must not overwrite the offset of the one on
    // screen.
    if (isVisible())
        KeyboardShortcuts::getInstance()->setInputOffset(count);
}

void BusSelectionView::onGlobalKeyPressed(VynKey key)
{
    if (key == VynKeyShift)
        emit shiftedChanged(true);
}

void BusSelectionView::onGlobalKeyReleased(VynKey key)
{
    if (key == VynKeyShift)
        emit shiftedChanged(false);
    else if (key == VynKeyTab)
        emit tabPressed();
}

void BusSelectionView::paintEvent(QPaintEvent*) { fillBackground(this); }
