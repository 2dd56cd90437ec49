/*
 * Lets the user pick, for each switcher button, the external input it selects and the camera model
 * on that input, storing both per product in Settings. setSwitcher rebuilds the pages and fills
 * the combo boxes, then refreshContents shows the stored values. User choices go through the slots
 * straight into Settings, whose change signals lead back to mappingChanged, which decides whether
 * Set Defaults is available. Widget updates made from stored values block signals, so they are not
 * written back as choices. recordSettings and restoreSettings take and write back a snapshot of
 * the mapping.
 */
#include "ButtonMappingPreferences.h"

#include "CameraCapabilities.h"
#include "ExternalInputs.h"
#include "Settings.h"
#include "StyledWidgets.h"
#include "SwitcherComboBox.h"
#include "SwitcherDialog.h"
#include "SwitcherInputComboBox.h"
#include "SwitcherPager.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherPrivate.h"

#include <QGridLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kButtonsPerPage = 10;

// This full name is the key under which the default camera is stored and compared; the combo box
// shows a translated "Generic" instead, so the stored value does not depend on the language.
QString genericName()
{
    return QString::fromUtf8(CameraControl::kCameraCapabilites.at(CameraControl::kVynCameraTypeGeneric).fullName);
}

} // namespace

ButtonMappingPreferences::ButtonMappingPreferences(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);
    m_pager = new SwitcherPager(this);
    m_pager->setFixedHeight(23);
    m_pager->setContentsMargins(10, 0, 0, 0);
    m_pager->setVisible(false);
    layout->addWidget(m_pager);
    connect(m_pager, &SwitcherPager::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    // Kept out of the layout: placeSetDefaults positions it by hand, and showEvent makes it
    // visible.
    m_setDefaults = new StyledPushButton(tr("Set Defaults", "preferences dialog button"), this);
    m_setDefaults->setMinimumWidth(112);
    m_setDefaults->setEnabled(false);
    m_setDefaults->setVisible(false);
    connect(m_setDefaults, &QPushButton::clicked, this, &ButtonMappingPreferences::resetToDefaults);

    Settings* settings = Settings::getInstance();
    connect(settings, &Settings::buttonCameraMappedChanged, this, &ButtonMappingPreferences::settingsCameraMappingChanged);
    connect(settings, &Settings::buttonExternalInputChanged, this, &ButtonMappingPreferences::mappingChanged);
}

// While the button is still a child, Qt deletes it with this widget; only one moved to the dialog
// needs the explicit delete.
ButtonMappingPreferences::~ButtonMappingPreferences()
{
    // The button may sit on the dialog: it goes with this widget.
    if (m_setDefaults && m_setDefaults->parent() != this)
        delete m_setDefaults;
}

// A null switcher, a missing private interface or a failing product query gives 0, for which
// setSwitcher builds no pages.
int ButtonMappingPreferences::getNumButtonsToConfigure(IVynSwitcher* switcher)
{
    if (!switcher)
        return 0;
    COMPtr<IVynSwitcherPrivate> priv;
    uint32_t productId = 0;
    if (!priv.queryFrom(switcher, IID_IVynSwitcherPrivate) || priv->GetProductId(&productId) != S_OK)
        return 0;
    return Settings::getNumberOfButtonMappings(productId);
}

// Fails without a switcher, so the methods that read or write the mapping use it as their guard;
// id is valid only when it returns true.
bool ButtonMappingPreferences::productId(uint32_t& id)
{
    COMPtr<IVynSwitcherPrivate> priv;
    return m_switcher && priv.queryFrom(m_switcher.get(), IID_IVynSwitcherPrivate) && priv->GetProductId(&id) == S_OK;
}

// The lists hold plain pointers to widgets the pages own, so they are emptied before the pages go.
// Removing a page from a QStackedWidget does not delete it, and the remaining pages shift down,
// hence the repeated look at position 0.
void ButtonMappingPreferences::freeResources()
{
    m_labels.clear();
    m_inputCombos.clear();
    m_cameraCombos.clear();
    while (QWidget* page = m_pages->widget(0)) {
        m_pages->removeWidget(page);
        delete page;
    }
}

// Builds a full page of ten disabled rows, whatever the number of buttons. Rows are appended to
// the three lists, so a list position equals the zero-based button number only if pages are
// created in order from 0.
void ButtonMappingPreferences::createLayout(QWidget* page, int pageIndex)
{
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(7);
    const int widths[] = {79, 194, 10, 263};
    for (int c = 0; c < 4; ++c)
        grid->setColumnMinimumWidth(c, widths[c]);
    grid->setColumnStretch(4, 1);
    grid->setRowMinimumHeight(0, 14);
    auto* input = new StyledLabel(tr("Input", "Preferences dialog, Mapping tab, table header"), page);
    input->setFixedWidth(194);
    grid->addWidget(input, 1, 1);
    auto* camera = new StyledLabel(tr("Corvane Camera", "Preferences dialog, Mapping tab, table header"), page);
    camera->setFixedWidth(263);
    grid->addWidget(camera, 1, 3);
    for (int r = 0; r < kButtonsPerPage; ++r) {
        // On page 1, row 3 gives button 13, shown as "Button 14:".
        const int button = pageIndex * kButtonsPerPage + r;
        auto* label = new StyledLabel(tr("Button %L1:", "Preferences dialog, Mapping tab").arg(button + 1), page);
        label->setFixedHeight(25);
        label->setEnabled(false);
        auto* combo = new SwitcherExternalInputComboBox(page);
        combo->setId(button);
        combo->setFixedHeight(25);
        combo->setEnabled(false);
        auto* cameraCombo = new SwitcherComboBox(page);
        cameraCombo->setFixedSize(263, 25);
        cameraCombo->setEnabled(false);
        // Grid row 0 is a spacer and row 1 holds the headers, so buttons begin at row 2.
        grid->addWidget(label, r + 2, 0);
        grid->addWidget(combo, r + 2, 1);
        grid->addWidget(cameraCombo, r + 2, 3);
        connect(combo, qOverload<int, VynSwitcherInputId>(&SwitcherInputComboBox::inputSelected), this,
                &ButtonMappingPreferences::buttonInputSelected);
        connect(combo, qOverload<int>(&SwitcherInputPortComboBox::inputNoneSelected), this,
                &ButtonMappingPreferences::buttonInputNoneSelected);
        connect(cameraCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &ButtonMappingPreferences::comboCameraMappingChanged);
        m_labels.append(label);
        m_inputCombos.append(combo);
        m_cameraCombos.append(cameraCombo);
    }
    grid->setRowStretch(kButtonsPerPage + 2, 1);
}

// Null is allowed: it leaves no pages and Set Defaults disabled. m_switcher, m_hasCameraControl
// and m_buttons must be set before the combo boxes are filled, as the filling and refreshContents
// read them.
void ButtonMappingPreferences::setSwitcher(IVynSwitcher* switcher)
{
    freeResources();
    m_hasCameraControl = false;
    m_switcher = COMPtr<IVynSwitcher>(switcher);
    // Provisional for a present switcher: refreshContents ends in mappingChanged, which decides by
    // the mapping itself.
    m_setDefaults->setEnabled(switcher != nullptr);
    m_buttons = 0;
    m_pager->setCount(0);
    m_pager->setVisible(false);
    if (switcher) {
        COMPtr<IUnknown> camera;
        // The interface is queried only to learn whether it exists; the pointer is dropped at the
        // end of the block.
        m_hasCameraControl = camera.queryFrom(switcher, IID_IVynSwitcherCameraControl);
        m_buttons = getNumButtonsToConfigure(switcher);
        // Rounds up: 12 buttons give (12 + 9) / 10 = 2 pages, 10 give 1 and 0 give none.
        const int pages = (m_buttons + kButtonsPerPage - 1) / kButtonsPerPage;
        m_pager->setCount(pages);
        m_pager->setVisible(m_buttons > kButtonsPerPage);
        for (int p = 0; p < pages; ++p) {
            auto* page = new QWidget(m_pages);
            createLayout(page, p);
            m_pages->addWidget(page);
        }
    }
    for (int b = 0; b < m_inputCombos.size(); ++b) {
        const bool used = b < m_buttons;
        SwitcherExternalInputComboBox* combo = m_inputCombos[b];
        combo->clear();
        combo->setEnabled(used);
        if (used)
            combo->populate(switcher);
        m_labels[b]->setEnabled(used);
        // Tests the first button of the row's page: with 12 buttons, row 15 gives 10, which is
        // below 12, so its label stays visible though greyed.
        m_labels[b]->setVisible(b / kButtonsPerPage * kButtonsPerPage < m_buttons);
        SwitcherComboBox* cameraCombo = m_cameraCombos[b];
        {
            QSignalBlocker block(cameraCombo);
            cameraCombo->clear();
        }
        cameraCombo->setEnabled(used);
        if (used)
            populateCameraMapCombo(cameraCombo, switcher);
    }
    refreshContents();
}

void ButtonMappingPreferences::populateCameraMapCombo(SwitcherComboBox* combo, IVynSwitcher* switcher)
{
    // Adding the first item to an empty combo box makes it current and signals index 0; unblocked,
    // comboCameraMappingChanged would store None over the button's camera.
    QSignalBlocker block(combo);
    combo->clear();
    combo->addItem(tr("None", "Preferences dialog, Mapping tab, camera drop list option"),
                   Settings::kCameraModelNameNone);
    for (const auto& row : CameraControl::kCameraCapabilites) {
        const QString text = row.first == CameraControl::kVynCameraTypeGeneric ? tr("Generic")
                                                                                : QString::fromUtf8(row.second.shortName);
        // The full name travels as item data, because that is what Settings stores and findData
        // looks up.
        combo->addItem(text, QString::fromUtf8(row.second.fullName));
    }
    combo->setCurrentIndex(0);
    combo->setEnabled(switcher && m_hasCameraControl);
}

// The caller receives the reference and must release it; callers here wrap the result with adopt.
IVynSwitcherInput* ButtonMappingPreferences::getInputByExternalInputIndex(int index)
{
    return ExternalInputs::at(m_switcher.get(), index).detach();
}

int ButtonMappingPreferences::findExternalInputIndex(IVynSwitcherInput* wanted)
{
    return m_switcher ? ExternalInputs::positionOf(m_switcher.get(), wanted) : -1;
}

// Copies the stored mapping into the combo boxes.
void ButtonMappingPreferences::refreshContents()
{
    uint32_t product = 0;
    if (!productId(product))
        return;
    Settings* settings = Settings::getInstance();
    for (int b = 0; b < m_inputCombos.size(); ++b) {
        SwitcherExternalInputComboBox* combo = m_inputCombos[b];
        if (!combo->isEnabled() && b >= m_buttons)
            continue;
        // Settings keeps a position among the external inputs, not an input id, so the input is
        // looked up first and then asked for its id.
        auto input = COMPtr<IVynSwitcherInput>::adopt(getInputByExternalInputIndex(settings->getButtonExternalInput(product, b)));
        {
            QSignalBlocker block(combo);
            if (input) {
                VynSwitcherInputId id = 0;
                if (input->GetInputId(&id) != S_OK)
                    return;
                if (combo->findInputListIndex(id) >= 0)
                    combo->setInput(id);
                else
                    combo->setInputNone(); // not listable here, yet still this button's camera
            } else {
                combo->setInputNone();
            }
        }
        if (m_hasCameraControl) {
            SwitcherComboBox* cameraCombo = m_cameraCombos[b];
            QSignalBlocker block(cameraCombo);
            // A button without an input shows None, but its stored camera is left alone and
            // reappears once an input is chosen.
            const QString name = input ? settings->getButtonCameraMapped(product, b) : Settings::kCameraModelNameNone;
            int index = cameraCombo->findData(name);
            // An unlisted camera name is displayed as the generic one; with signals blocked, the
            // stored name stays.
            if (index < 0)
                index = cameraCombo->findData(genericName());
            cameraCombo->setCurrentIndex(index);
            cameraCombo->setEnabled(bool(input));
        }
    }
    mappingChanged();
}

// By default button b selects external input b with the generic camera; the first deviation
// enables Set Defaults.
void ButtonMappingPreferences::mappingChanged()
{
    uint32_t product = 0;
    if (!productId(product))
        return;
    Settings* settings = Settings::getInstance();
    bool differs = false;
    for (int b = 0; b < m_buttons && !differs; ++b) {
        const int a = settings->getButtonExternalInput(product, b);
        if (a != b) {
            // An unassigned button deviates only if its default input exists: with no external
            // input at position 8, button 8 set to -1 still counts as default.
            if (a != -1)
                differs = true;
            else if (COMPtr<IVynSwitcherInput>::adopt(getInputByExternalInputIndex(b)))
                differs = true;
        }
        if (!differs && m_hasCameraControl && a != -1 && settings->getButtonCameraMapped(product, b) != genericName())
            differs = true;
    }
    m_setDefaults->setEnabled(differs);
}

// Turns the chosen id into an input, then into its position, which is what Settings stores. An
// input without a position among the external ones is not stored.
void ButtonMappingPreferences::buttonInputSelected(int b, VynSwitcherInputId inputId)
{
    uint32_t product = 0;
    if (b < 0 || b >= m_buttons || !productId(product))
        return;
    COMPtr<IVynSwitcherInputIterator> it;
    if (m_switcher->CreateIterator(IID_IVynSwitcherInputIterator, it.outVoid()) != S_OK || !it)
        return;
    IVynSwitcherInput* raw = nullptr;
    if (it->GetById(inputId, &raw) != S_OK || !raw)
        return;
    auto input = COMPtr<IVynSwitcherInput>::adopt(raw);
    const int index = findExternalInputIndex(input.get());
    if (index >= 0) {
        Settings::getInstance()->setButtonExternalInput(product, b, index);
        if (m_hasCameraControl)
            m_cameraCombos[b]->setEnabled(true);
    }
    // The camera box may still show None from the time the button had no input, so the stored
    // camera is shown again.
    if (m_hasCameraControl)
        settingsCameraMappingChanged(b);
}

// Stores -1 as the input; the button's camera setting is kept.
void ButtonMappingPreferences::buttonInputNoneSelected(int b)
{
    uint32_t product = 0;
    if (b < 0 || b >= m_buttons || !productId(product))
        return;
    Settings::getInstance()->setButtonExternalInput(product, b, -1);
    m_cameraCombos[b]->setEnabled(false);
}

void ButtonMappingPreferences::comboCameraMappingChanged(int index)
{
    // Camera boxes carry no button id, so the row comes from sender(); this works only when called
    // through a signal, and a direct call finds no row and returns.
    const int row = m_cameraCombos.indexOf(qobject_cast<SwitcherComboBox*>(sender()));
    uint32_t product = 0;
    if (row < 0 || index < 0 || !productId(product))
        return;
    Settings::getInstance()->setButtonCameraMapped(product, row, m_cameraCombos[row]->itemData(index).toString(), true);
}

// Runs on a Settings change and from buttonInputSelected. A name not in the list leaves the
// selection as it is.
void ButtonMappingPreferences::settingsCameraMappingChanged(int b)
{
    uint32_t product = 0;
    if (b < 0 || b >= m_cameraCombos.size() || !productId(product))
        return;
    SwitcherComboBox* combo = m_cameraCombos[b];
    const int index = combo->findData(Settings::getInstance()->getButtonCameraMapped(product, b));
    if (index >= 0) {
        QSignalBlocker block(combo);
        combo->setCurrentIndex(index);
    }
    mappingChanged();
}

void ButtonMappingPreferences::resetToDefaults()
{
    uint32_t product = 0;
    if (!productId(product))
        return;
    Settings* settings = Settings::getInstance();
    for (int b = 0; b < m_buttons; ++b) {
        settings->setButtonExternalInput(product, b, b);
        settings->setButtonCameraMapped(product, b, m_hasCameraControl ? genericName() : Settings::kCameraModelNameNone,
                                        true);
    }
    // The input boxes do not follow Settings by themselves, so they are reloaded here.
    refreshContents();
}

// Clearing first means that without a product id the snapshot stays empty and restoreSettings
// writes nothing. The snapshot holds no product id: restoreSettings writes to the product current
// at that time, so both calls belong to the same switcher.
void ButtonMappingPreferences::recordSettings()
{
    m_snapshot.clear();
    uint32_t product = 0;
    if (!productId(product))
        return;
    Settings* settings = Settings::getInstance();
    for (int b = 0; b < m_buttons; ++b)
        m_snapshot.append({settings->getButtonExternalInput(product, b),
                           m_hasCameraControl ? settings->getButtonCameraMapped(product, b) : Settings::kCameraModelNameNone});
}

void ButtonMappingPreferences::restoreSettings()
{
    uint32_t product = 0;
    if (!productId(product))
        return;
    Settings* settings = Settings::getInstance();
    for (int b = 0; b < m_snapshot.size(); ++b) {
        settings->setButtonExternalInput(product, b, m_snapshot[b].externalInput);
        settings->setButtonCameraMapped(product, b, m_snapshot[b].cameraName, true);
    }
}

// Moves the button onto the dialog, level with the top of its button bar, or 10 pixels above the
// bottom edge where there is no bar. Without an enclosing window nothing moves.
void ButtonMappingPreferences::placeSetDefaults()
{
    QWidget* dialog = window();
    if (!dialog || dialog == this)
        return;
    if (m_setDefaults->parentWidget() != dialog)
        m_setDefaults->setParent(dialog);
    int top = dialog->height() - m_setDefaults->sizeHint().height() - 10;
    if (auto* d = qobject_cast<SwitcherDialog*>(dialog))
        if (QWidget* bar = d->buttonBar())
            top = bar->mapTo(dialog, QPoint(0, 0)).y();
    m_setDefaults->move(33, top);
    // Outside any layout, the button could be covered by sibling widgets of the dialog.
    m_setDefaults->raise();
}

void ButtonMappingPreferences::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeSetDefaults();
    // Must follow placeSetDefaults, since setParent hides a widget.
    m_setDefaults->setVisible(true);
}

void ButtonMappingPreferences::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Once it is the dialog's child, the button no longer disappears with this page and has to be
    // hidden separately.
    m_setDefaults->setVisible(false);
}
