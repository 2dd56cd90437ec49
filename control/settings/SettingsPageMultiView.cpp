/*
 * Builds one selector button, one layout page and one window grid for each multiview of the
 * switcher, all under the same index. A click on a selector button moves both stacks to that index
 * and then reads the meter state and opacity of the multiview now shown. The operator's changes go
 * straight to the multiview through SetLayout and SetVuMeterOpacity, and its reports return
 * through APIMultiViewCallback objects. Callbacks are connected before they are flushed, so what
 * the flush emits reaches the controls, and they are released before the multiviews and widgets
 * they serve.
 */
#include "SettingsPageMultiView.h"

#include "ColourPalette.h"
#include "LineWidgets.h"
#include "SettingsMultiViewWindowLayout.h"
#include "StretchPixmapButton.h"
#include "StyledWidgets.h"
#include "VynSwitcherAPI.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace {

// Used for the stack of grids and for the geometry of each grid in it, so the two must stay equal;
// the width is that of the page.
const QSize kCameraLayoutPanelSize(659, 407);
// Paired by position with kLayouts, and part of the picture paths and object names, so neither the
// order nor the spelling can change alone.
const char* const kLayoutName[4] = {"top", "bottom", "left", "right"};
// Read as the quarter bits of LayoutButtonsQuadrant, a set bit is a quarter divided into small
// windows. 12 is 4 + 8, both bottom quarters divided, which leaves the large windows on top; 10 is
// 2 + 8, the right side divided, large windows on the left.
const VynSwitcherMultiViewLayout kLayouts[4] = {12, 3, 10, 5};

// An opacity of 0 to 1 in whole percent, rounded; false for NaN.
bool toPercent(double opacity, int& percent)
{
    // NaN has to be caught here: std::max(0.0, NaN) returns 0.0 because the comparison is false,
    // so it would pass as a valid 0 percent.
    if (std::isnan(opacity))
        return false;
    // Limited first, then rounded: 1.2 gives 100 and -0.1 gives 0. Rounding matters because 0.29 *
    // 100.0 is slightly below 29 in a double and would be cut to 28.
    percent = int(std::lround(std::min(1.0, std::max(0.0, opacity)) * 100.0));
    return true;
}

// Asks one yes/no question of the multiview through a member pointer. The return value says
// whether the question was answered, value holds the answer; a caller content with false on
// failure can ignore the return value.
bool flag(IVynSwitcherMultiView* view, HRESULT (IVynSwitcherMultiView::*query)(bool*), bool& value)
{
    value = false;
    if ((view->*query)(&value) != S_OK) {
        // A call that failed may still have written to value.
        value = false;
        return false;
    }
    return true;
}

} // namespace

// --- LayoutButtons -------------------------------------------------------------------------------

LayoutButtons::LayoutButtons(bool exclusive, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this)), m_exclusive(exclusive)
{
}

// The callback goes first, while the buttons its reports would change still exist.
LayoutButtons::~LayoutButtons() { m_callback.reset(); }

// Binds the selector to a multiview, or to none with null. The buttons are made here because
// createButtons is virtual and would not reach the derived class from the base constructor.
void LayoutButtons::setInterface(IVynSwitcherMultiView* view)
{
    // The callback is released before the view it was made for.
    m_callback.reset();
    m_view.reset();
    if (!view)
        return;
    m_view = COMPtr<IVynSwitcherMultiView>(view);
    m_callback.reset(new APIMultiViewCallback(view));
    createButtons();
    m_group->setExclusive(m_exclusive);
    connect(m_callback.data(), &APIMultiViewCallback::layoutChanged, this, &LayoutButtons::onLayoutChanged);
    // createButtons has just removed the old buttons, so binding a second time connects no button
    // twice.
    for (RadioButtonWithId* b : m_buttons)
        connect(b, &RadioButtonWithId::toggledId, this, &LayoutButtons::setLayout);
    // Last, when the buttons exist and both directions are connected.
    m_callback->flush();
}

void LayoutButtons::removeButtons()
{
    for (QAbstractButton* b : m_group->buttons())
        m_group->removeButton(b);
    // Cleared before the widgets are deleted, so the list never holds pointers to deleted buttons.
    m_buttons.clear();
    // Direct children only: deleting a widget deletes its own children too, and a recursive list
    // would then delete those twice. The button group is no widget and survives.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
}

// The id is the layout value or quarter bit the button stands for; the slots read it back from the
// button to build or match a layout.
RadioButtonWithId* LayoutButtons::addLayoutButton(int id, const QRect& geometry, const QString& styleSheet)
{
    auto* b = new RadioButtonWithId(this);
    b->setId(id);
    b->setGeometry(geometry);
    b->setFixedSize(geometry.size());
    b->setStyleSheet(styleSheet);
    b->setFocusPolicy(Qt::NoFocus);
    m_buttons.append(b);
    m_group->addButton(b, id);
    return b;
}

LayoutButtonsTenWindow::LayoutButtonsTenWindow(QWidget* parent) : LayoutButtons(true, parent)
{
    // Three steps of 57 and a last button of 40 make 211. setSwitcher takes the size of the layout
    // stack from here.
    setFixedSize(211, 27);
}

void LayoutButtonsTenWindow::createButtons()
{
    removeButtons();
    for (int i = 0; i < 4; ++i) {
        const QString name = QString::fromLatin1(kLayoutName[i]);
        const QString style =
            QStringLiteral("::indicator { image: url(:/Settings_btn_layout_%1_default.png); } "
                           "::indicator:hover { image: url(:/Settings_btn_layout_%1_hover.png); } "
                           "::indicator:checked { image: url(:/Settings_btn_layout_%1_active.png); }")
                .arg(name);
        RadioButtonWithId* b = addLayoutButton(int(kLayouts[i]), QRect(57 * i, 0, 40, 27), style);
        b->setObjectName(QStringLiteral("layoutButton_%1").arg(name));
    }
}

// A click in the exclusive group toggles two buttons, the old one off and the new one on. Only the
// one switched on sends, so one click makes one SetLayout.
void LayoutButtonsTenWindow::setLayout(int id, bool checked)
{
    if (m_view && checked)
        m_view->SetLayout(VynSwitcherMultiViewLayout(id));
}

// Checks the button whose id equals the reported layout. A layout that is none of the four presets
// leaves the buttons as they are.
void LayoutButtonsTenWindow::onLayoutChanged(VynSwitcherMultiViewLayout layout)
{
    for (RadioButtonWithId* b : m_buttons) {
        if (VynSwitcherMultiViewLayout(b->id()) != layout)
            continue;
        // Checking one button of the exclusive group unchecks the others, none of them sending.
        QList<bool> was;
        for (RadioButtonWithId* other : m_buttons)
            was.append(other->blockSignals(true));
        b->setChecked(true);
        // Puts back the earlier state instead of plain false, so a block set further out stays in
        // force.
        for (int i = 0; i < m_buttons.size(); ++i)
            m_buttons[i]->blockSignals(was[i]);
        return;
    }
}

LayoutButtonsQuadrant::LayoutButtonsQuadrant(QWidget* parent) : LayoutButtons(false, parent)
{
    // Two by two buttons of 38 x 26.
    setFixedSize(76, 52);
}

void LayoutButtonsQuadrant::createButtons()
{
    removeButtons();
    for (int i = 0; i < 4; ++i) {
        const QString style =
            QStringLiteral("::indicator { image: url(:/Settings_view_control_single_%1_default.png); } "
                           "::indicator:hover:pressed { image: url(:/Settings_view_control_single_%1_push.png); } "
                           "::indicator:hover { image: url(:/Settings_view_control_single_%1_hover.png); } "
                           "::indicator:checked { image: url(:/Settings_view_control_quad_%1_default.png); } "
                           "::indicator:hover:checked:pressed { image: url(:/Settings_view_control_quad_%1_push.png); } "
                           "::indicator:hover:checked { image: url(:/Settings_view_control_quad_%1_hover.png); }")
                .arg(i + 1);
        // The id is the quarter's bit and the place follows from i: i = 2 gives id 4 at x 0, y 26,
        // the bottom-left quarter.
        RadioButtonWithId* b = addLayoutButton(1 << i, QRect((i % 2) * 38, (i / 2) * 26, 38, 26), style);
        b->setObjectName(QStringLiteral("quarterButton_%1").arg(i + 1));
    }
}

// Ignores which button was toggled and rebuilds the whole mask from all of them, since SetLayout
// takes the complete layout: buttons 1 and 4 checked send 5.
void LayoutButtonsQuadrant::setLayout(int, bool)
{
    if (!m_view)
        return;
    VynSwitcherMultiViewLayout layout = 0;
    for (RadioButtonWithId* b : m_buttons)
        if (b->isChecked())
            layout |= VynSwitcherMultiViewLayout(b->id());
    m_view->SetLayout(layout);
}

void LayoutButtonsQuadrant::onLayoutChanged(VynSwitcherMultiViewLayout layout)
{
    // Each button with its signals blocked, so no intermediate mask is sent.
    for (RadioButtonWithId* b : m_buttons) {
        const QSignalBlocker blocker(b);
        // A layout of 6 checks the buttons 2 and 4 and unchecks 1 and 8.
        b->setChecked((layout & VynSwitcherMultiViewLayout(b->id())) != 0);
    }
}

// --- SettingsPageMultiView -----------------------------------------------------------------------

SettingsPageMultiView::SettingsPageMultiView(QWidget* parent) : TabbedDialogPage(parent)
{
    setObjectName(QStringLiteral("multiViewSettingsPage"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(659);

    m_selectorContainer = new QWidget(this);
    m_selectorContainer->setFixedWidth(659);
    m_selectorBox = new QVBoxLayout(m_selectorContainer);
    m_selectorBox->setContentsMargins(0, 0, 0, 0);
    m_selectorBox->setSpacing(0);
    // setSwitcher inserts the selector at index 1, between these two spacings; an item added
    // before them would move that place.
    m_selectorBox->addSpacing(20);
    m_selectorBox->addSpacing(17);
    m_selectorBox->addWidget(new HLineWidget(ColourPalette::kOwlGrey, m_selectorContainer));

    auto* sectionsHolder = new QWidget(this);
    m_sections = new QGridLayout(sectionsHolder);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setVerticalSpacing(0);
    m_sections->setHorizontalSpacing(0);
    m_layoutTitle = createTitleLabel(tr("View Control", "multiview layout title"), sectionsHolder);
    m_metersTitle = createTitleLabel(
        tr("Audio Meters", "Title for the section for VU (audio) meter overlays on the multiview"), sectionsHolder);
    m_separator = new VLineWidget(ColourPalette::kOwlGrey, sectionsHolder);
    m_layoutStack = new QStackedWidget(sectionsHolder);

    auto* meters = new QWidget(sectionsHolder);
    meters->setFixedWidth(329);
    auto* meterRow = new QHBoxLayout(meters);
    meterRow->setContentsMargins(0, 0, 0, 0);
    meterRow->setSpacing(0);
    m_allMeters = new StyledPushButton(QString(), meters);
    m_allMeters->setObjectName(QStringLiteral("allMetersButton"));
    m_allMeters->setFixedWidth(90);
    m_opacityLabel = new StyledLabel(tr("Opacity", "Opacity of the VU (audio) meter overlays on the multiview"), meters);
    m_slider = new StyledSlider(Qt::Horizontal, meters);
    m_slider->setFixedWidth(100);
    // The slider limits what it is given to this range, while the box does not: a reported opacity
    // of 0.05 shows as 10 on the slider and as 5% in the box.
    m_slider->setRange(10, 100);
    m_spinBox = new StyledIntegerSpinBox(meters);
    m_spinBox->setFixedSize(50, 27);
    m_spinBox->setSuffix(QStringLiteral("%"));
    m_spinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Typing 50 sends once when the entry is finished, not first 5 and then 50.
    m_spinBox->setKeyboardTracking(false);
    // Wide open so that a number outside 10 to 100 can be typed and reaches
    // vuMeterOpacityValueChanged, which limits it.
    m_spinBox->setRange(INT_MIN, INT_MAX);
    meterRow->addWidget(m_allMeters);
    meterRow->addStretch(1);
    meterRow->addWidget(m_opacityLabel);
    meterRow->addSpacing(7);
    meterRow->addWidget(m_slider);
    meterRow->addSpacing(7);
    meterRow->addWidget(m_spinBox);

    m_sections->addWidget(m_layoutTitle, 0, 0);
    m_sections->addWidget(m_separator, 0, 1, 3, 1);
    m_sections->addWidget(m_metersTitle, 0, 2);
    m_sections->setRowMinimumHeight(1, 7);
    m_sections->addWidget(m_layoutStack, 2, 0, Qt::AlignLeft | Qt::AlignTop);
    m_sections->addWidget(meters, 2, 2, Qt::AlignLeft | Qt::AlignTop);
    // The empty fourth column takes the spare width and keeps the sections to the left.
    m_sections->setColumnStretch(3, 1);

    m_gridStack = new QStackedWidget(this);
    m_gridStack->setFixedSize(kCameraLayoutPanelSize);

    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setColumnMinimumWidth(1, 4);
    outer->addWidget(m_selectorContainer, 1, 0, 1, 3);
    outer->setRowMinimumHeight(2, 14);
    outer->addWidget(sectionsHolder, 3, 0, 1, 3);
    outer->setRowMinimumHeight(4, 11);
    outer->addWidget(m_gridStack, 5, 0, 1, 3, Qt::AlignHCenter);
    outer->setRowStretch(6, 1);

    connect(m_allMeters, &QPushButton::clicked, this, &SettingsPageMultiView::vuMeterButtonClicked);
    connect(m_slider, &QSlider::valueChanged, this, &SettingsPageMultiView::vuMeterOpacitySliderChanged);
    connect(m_slider, &QSlider::sliderReleased, this, &SettingsPageMultiView::vuMeterOpacitySliderReleased);
    connect(m_spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &SettingsPageMultiView::vuMeterOpacityValueChanged);
    // Creates the selector, which is null until now, so the page is complete before a switcher is
    // handed over.
    setSwitcher(nullptr);
}

SettingsPageMultiView::~SettingsPageMultiView() { m_opacityCallbacks.clear(); }

SettingsMultiViewWindowLayout* SettingsPageMultiView::currentGrid() const
{
    return qobject_cast<SettingsMultiViewWindowLayout*>(m_gridStack->currentWidget());
}

// Null when the stack is empty, as its index is then -1; callers have to test the result.
IVynSwitcherMultiView* SettingsPageMultiView::currentMultiView() const
{
    const int i = m_gridStack->currentIndex();
    return i >= 0 && i < m_multiViews.size() ? m_multiViews[i].get() : nullptr;
}

// Rebuilds the page for another switcher; with null it stays empty and the selector hidden.
void SettingsPageMultiView::setSwitcher(IVynSwitcher* switcher)
{
    // Before the multiviews and pages go, since the slot behind these callbacks reads both.
    m_opacityCallbacks.clear();
    m_multiViews.clear();

    if (m_selector) {
        m_selectorBox->removeWidget(m_selector);
        delete m_selector;
    }
    m_selector = new StretchPixmapButtonGroup(m_selectorContainer, ColourPalette::kDawnOrange, 0);
    m_selector->setObjectName(QStringLiteral("multiViewSelector"));
    m_selectorBox->insertWidget(1, m_selector);
    m_selectorContainer->hide();
    connect(m_selector, &StretchPixmapButtonGroup::buttonClicked, this, &SettingsPageMultiView::multiViewButtonClicked);

    for (QStackedWidget* stack : {m_layoutStack, m_gridStack})
        while (stack->count() > 0) {
            // removeWidget does not delete the page, so it is deleted by hand. Index 0 is taken
            // each time because the remaining pages move up.
            QWidget* page = stack->widget(0);
            stack->removeWidget(page);
            delete page;
        }

    if (!switcher)
        return;
    COMPtr<IVynSwitcherMultiViewIterator> iterator;
    if (switcher->CreateIterator(IID_IVynSwitcherMultiViewIterator, iterator.outVoid()) != S_OK || !iterator)
        return;

    COMPtr<IVynSwitcherMultiView> view;
    int n = 0;
    while (iterator->Next(view.out()) == S_OK && view) {
        // Counts from 1 for the button text, while pages and button ids count from 0: "Multi View
        // 1" is index 0.
        ++n;
        m_multiViews.append(view);
        m_selector->addButton(tr("Multi View %L1", "multi view name (%L1 for its number)").arg(n));

        bool canChange = false;
        flag(view.get(), &IVynSwitcherMultiView::CanChangeLayout, canChange);
        m_layoutTitle->setVisible(canChange);
        m_layoutStack->setVisible(canChange);
        LayoutButtons* buttons = nullptr;
        if (canChange) {
            bool quadrants = false;
            flag(view.get(), &IVynSwitcherMultiView::SupportsQuadrantLayout, quadrants);
            if (quadrants)
                buttons = new LayoutButtonsQuadrant(m_layoutStack);
            else
                buttons = new LayoutButtonsTenWindow(m_layoutStack);
            buttons->setInterface(view.get());
            m_layoutStack->addWidget(buttons);
            m_layoutStack->setFixedSize(buttons->size());
        } else {
            // Keeps page i of both stacks on multiview i.
            m_layoutStack->addWidget(new QWidget(m_layoutStack));
        }

        auto* grid = new SettingsMultiViewWindowLayout(m_gridStack);
        grid->setInterface(switcher, view.get());
        grid->setGeometry(QRect(QPoint(0, 0), kCameraLayoutPanelSize));
        m_gridStack->addWidget(grid);

        bool supported = false, adjustable = false;
        const bool supportedRead = flag(view.get(), &IVynSwitcherMultiView::SupportsVuMeters, supported);
        const bool adjustableRead = flag(view.get(), &IVynSwitcherMultiView::CanAdjustVuMeterOpacity, adjustable);
        if (supportedRead && adjustableRead) {
            m_metersTitle->setVisible(supported);
            m_allMeters->setVisible(supported);
            for (QWidget* w : {static_cast<QWidget*>(m_opacityLabel), static_cast<QWidget*>(m_slider),
                               static_cast<QWidget*>(m_spinBox)})
                w->setVisible(supported && adjustable);
            if (supported) {
                connect(grid, &SettingsMultiViewWindowLayout::vuMeterAllEnabledChanged, this,
                        &SettingsPageMultiView::vuMeterAllEnabledChanged);
                // One callback per multiview with meters, all connected to the same slot. That
                // slot reads the multiview shown, not the one that reported.
                QSharedPointer<APIMultiViewCallback> cb(new APIMultiViewCallback(view.get()));
                connect(cb.data(), &APIMultiViewCallback::vuMeterOpacityChanged, this,
                        &SettingsPageMultiView::onVuMeterOpacityChanged);
                m_opacityCallbacks.append(cb);
                cb->flush();
            }
        }
        const bool both = canChange && supported;
        m_sections->setHorizontalSpacing(both ? 19 : 0);
        m_separator->setVisible(both);
    }

    // Goes through multiViewButtonClicked, which sets both stacks and loads the meter state of the
    // first multiview.
    if (QAbstractButton* first = m_selector->buttonGroup()->button(0))
        first->click();
    m_selectorContainer->setVisible(m_multiViews.size() >= 2);
}

// Changes were sent as they were made, so there is nothing to take back; the page just returns to
// the first multiview.
void SettingsPageMultiView::cancelChanges()
{
    if (QAbstractButton* first = m_selector ? m_selector->buttonGroup()->button(0) : nullptr)
        first->click();
}

void SettingsPageMultiView::multiViewButtonClicked(int id)
{
    // The id is used as an index into m_multiViews and both stacks.
    if (id < 0 || id >= m_multiViews.size())
        return;
    m_layoutStack->setCurrentIndex(id);
    m_gridStack->setCurrentIndex(id);
    vuMeterAllEnabledChanged();
    int percent = 0;
    if (readOpacity(percent))
        showOpacity(percent, true);
}

// The text names what the next click will do: "All Off" when all meters are on, otherwise "All
// On", also without a grid.
void SettingsPageMultiView::vuMeterAllEnabledChanged()
{
    SettingsMultiViewWindowLayout* grid = currentGrid();
    const bool all = grid && grid->getVuMeterAllEnabledStatus();
    m_allMeters->setText(all ? tr("All Off", "Push button to hide audio meters on all multiview windows")
                             : tr("All On", "Push button to show audio meters on all multiview windows"));
}

void SettingsPageMultiView::vuMeterButtonClicked()
{
    if (SettingsMultiViewWindowLayout* grid = currentGrid())
        grid->setAllVuMetersEnabled(!grid->getVuMeterAllEnabledStatus());
}

void SettingsPageMultiView::sendOpacity(int percent)
{
    if (IVynSwitcherMultiView* view = currentMultiView())
        view->SetVuMeterOpacity(percent / 100.0);
}

// The tests run left to right, so percent is written only when there is a multiview, the call
// succeeds and the value is no NaN.
bool SettingsPageMultiView::readOpacity(int& percent) const
{
    IVynSwitcherMultiView* view = currentMultiView();
    double opacity = 0;
    return view && view->GetVuMeterOpacity(&opacity) == S_OK && toPercent(opacity, percent);
}

// Shows a value that came from the switcher. With slider false only the box changes, which keeps
// the handle under the operator's mouse during a drag.
void SettingsPageMultiView::showOpacity(int percent, bool slider)
{
    if (slider) {
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(percent);
    }
    const QSignalBlocker blocker(m_spinBox);
    m_spinBox->setValue(percent);
}

void SettingsPageMultiView::vuMeterOpacitySliderChanged(int opacity) { sendOpacity(opacity); }

// Reports did not move the slider during the drag, so its value is still the operator's and is
// sent once more as the final one.
void SettingsPageMultiView::vuMeterOpacitySliderReleased() { sendOpacity(m_slider->value()); }

// Typing 5 puts 10 in the box and sends 0.1; typing 250 gives 100 and 1.0. The slider follows when
// the switcher reports the change.
void SettingsPageMultiView::vuMeterOpacityValueChanged(int opacity)
{
    const int clamped = std::min(100, std::max(10, opacity));
    {
        // Without the block, setValue would enter this slot again.
        const QSignalBlocker blocker(m_spinBox);
        m_spinBox->setValue(clamped);
    }
    sendOpacity(clamped);
}

// Rereads the opacity, so a report from a multiview that is not shown merely repeats the current
// one's value.
void SettingsPageMultiView::onVuMeterOpacityChanged()
{
    int percent = 0;
    if (readOpacity(percent))
        showOpacity(percent, !m_slider->isSliderDown());
}
