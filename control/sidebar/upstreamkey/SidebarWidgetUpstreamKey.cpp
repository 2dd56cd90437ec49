/*
 * Builds the upstream key panel, a row of four type tabs above a stack of four pages, and defines
 * the luma and pattern pages, the reset menu and the pattern grid. Data runs in a loop: an
 * operator's action becomes a request to the model, and the model's change signals then set the
 * controls. Pages keep their connection handles in a list while bound, so a model must be
 * disconnected before the next one is connected. Tabs, pages and the key type table share one
 * index, which ties a click, a type code and a visible page together.
 */
#include "SidebarWidgetUpstreamKey.h"

#include "ColourPalette.h"
#include "LineWidgets.h"
#include "ScrollContainers.h"
#include "SidebarFragments.h"
#include "SidebarLabels.h"
#include "SidebarModelUpstreamKey.h"
#include "SidebarPatternTable.h"
#include "SidebarWidgetUpstreamChromaKey.h"
#include "SidebarWidgetUpstreamDVEKey.h"

#include <QCoreApplication>
#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QMenu>

namespace {
// Packs four characters into one number, the first in the highest byte: "luma" gives 0x6C756D61.
// The array reference of size 5 accepts four characters plus the terminator, so a literal of
// another length does not compile. Going through uint8_t keeps a negative char from spreading its
// sign into the higher bytes.
constexpr uint32_t Code(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

struct KeyTypeTab {
    const char* text;
    uint32_t code;
};
// The position in this table is the tab index and also the page index, so a new or moved entry
// needs the same change in the page list, in the fixed index 3 for DVE and in the range checks
// against 4. The texts are only marked here; the constructor translates them under the same
// "sidebar tab" context.
const KeyTypeTab kKeyTypes[4] = {
    {QT_TRANSLATE_NOOP("sidebar tab", "Luma"), Code("luma")},
    {QT_TRANSLATE_NOOP("sidebar tab", "Chroma"), Code("chrm")},
    {QT_TRANSLATE_NOOP("sidebar tab", "Pattern"), Code("ptrn")},
    {QT_TRANSLATE_NOOP("sidebar tab", "DVE"), Code("dvee")},
};
} // namespace

// ---- Shared pieces -------------------------------------------------------------------------

namespace UpstreamKeyPage {

// The returned layout has no parent yet; the caller hands it to its grid with addLayout(), which
// takes ownership. The stretch between title and menu pushes the menu to the right edge.
QLayout* settingsRow(QWidget* page, UpstreamKeyMenuButton* menu)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 10);
    row->setSpacing(0);
    auto* title = new SidebarWidgetLabel(LabelSubSectionTitle, page);
    title->setText(QCoreApplication::translate("upstream key", "Settings"));
    row->addWidget(title);
    row->addStretch();
    row->addWidget(menu);
    return row;
}

QWidget* separator(QWidget* page) { return new HLineWidget(ColourPalette::kHurricaneGrey, page); }

// The reported enabled state drives two things, the tick and whether the mask fields can be
// edited. A click therefore unlocks the fields only after the model has answered.
void bindKeyerMask(SidebarConnections& c, SidebarModelUpstreamKey* model, SidebarWidgetPropertyCheckBox* check,
                   SidebarFragmentMask* mask)
{
    // setChecked() does not emit clicked(), and the request hangs on clicked(), so a report from
    // the model is not sent back to it as a new request.
    c << QObject::connect(model, &SidebarModelUpstreamKey::maskEnabledChanged, check, &QAbstractButton::setChecked);
    c << QObject::connect(model, &SidebarModelUpstreamKey::maskEnabledChanged, mask, &QWidget::setEnabled);
    c << SidebarConnectRequest(check, model, &SidebarModelUpstreamKey::userChangedMaskEnabled);
    c << QObject::connect(model, &SidebarModelUpstreamKey::maskRangeChanged, mask, &SidebarFragmentMask::setRange);
    c << QObject::connect(model, &SidebarModelUpstreamKey::maskRectChanged, mask, &SidebarFragmentMask::setRect);
    c << QObject::connect(mask, &SidebarFragmentMask::rectChanged, model, &SidebarModelUpstreamKey::userChangedMaskRect);
}

// Call this for values coming from the model. The index is also kept as a property on the combo
// box, because once the operator picks an entry the box itself no longer knows what it showed
// before.
void showReportedIndex(SidebarWidgetComboBox* combo, int index)
{
    combo->setProperty("reportedIndex", index);
    const bool blocked = combo->blockSignals(true);
    combo->setCurrentIndex(index);
    combo->blockSignals(blocked);
}

// Undoes the operator's pick on screen. With 2 reported and 5 picked, the box returns to 2 and
// shows 5 only when the model reports 5.
void restoreReportedIndex(SidebarWidgetComboBox* combo)
{
    const QVariant reported = combo->property("reportedIndex");
    const bool blocked = combo->blockSignals(true);
    // Before the first report the property is missing, and -1 leaves the box with no entry
    // selected.
    combo->setCurrentIndex(reported.isValid() ? reported.toInt() : -1);
    combo->blockSignals(blocked);
}

void bindFillCombo(SidebarConnections& c, SidebarModelUpstreamKey* model, SidebarWidgetComboBox* combo)
{
    c << QObject::connect(model, &SidebarModelUpstreamKey::fillSourcesChanged, combo, &SidebarWidgetComboBox::setItems);
    c << QObject::connect(model, &SidebarModelUpstreamKey::fillSourceChanged, combo,
                          [combo](int index) { showReportedIndex(combo, index); });
    // activated() is raised by the operator's choice and not by setCurrentIndex(), so model
    // reports do not pass through here. It also fires when the entry already shown is picked
    // again, which then repeats the request.
    c << QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), model, [combo, model](int index) {
        restoreReportedIndex(combo);
        model->userChangedFillSource(index);
    });
}

// Signal to signal on the way in, signal to slot on the way out: the fly key section passes the
// link state along, and the page that owns it calls this once per binding.
void bindSizeLink(SidebarConnections& c, SidebarModelUpstreamKey* model, SidebarWidgetUpstreamFlyKey* fly)
{
    c << QObject::connect(model, &SidebarModelUpstreamKey::sizeLinkChanged, fly,
                          &SidebarWidgetUpstreamFlyKey::sizeLinkChanged);
    c << QObject::connect(fly, &SidebarWidgetUpstreamFlyKey::userSizeLinkChanged, model,
                          &SidebarModelUpstreamKey::userChangedSizeLink);
}

} // namespace UpstreamKeyPage

SidebarWidgetUpstreamKeyWidget::SidebarWidgetUpstreamKeyWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

// ---- Reset menu ----------------------------------------------------------------------------

UpstreamKeyMenuButton::UpstreamKeyMenuButton(MenuType type, QWidget* parent)
    : SidebarWidgetMenuButton(parent), m_type(type)
{
    auto text = [](const char* s) { return QCoreApplication::translate("sidebar upstream key menu", s); };
    // These three resets act on the advanced chroma settings, so they are added to the chroma
    // page's menu alone.
    if (type == Chroma) {
        addItem(text("Reset Key Adjustments"), SidebarModelUpstreamKey::ResetKeyAdjustments);
        addItem(text("Reset Chroma Correction"), SidebarModelUpstreamKey::ResetChromaCorrection);
        addItem(text("Reset Color Adjustments"), SidebarModelUpstreamKey::ResetColourAdjustments);
        addSeparator();
    }
    // The mask of a DVE key is reset by its own command; the other three types share the key mask
    // command under the same label.
    addItem(text("Reset Mask"), type == DVE ? SidebarModelUpstreamKey::ResetDVEMask : SidebarModelUpstreamKey::ResetKeyMask);
    addItem(text("Reset DVE"), SidebarModelUpstreamKey::ResetFlyDVE);
    addItem(text("Reset DVE Full"), SidebarModelUpstreamKey::ResetFlyDVEFull);
    addItem(text("Reset Rotation"), SidebarModelUpstreamKey::ResetFlyRotation);
    addSeparator();
    addItem(text("Reset All"), SidebarModelUpstreamKey::ResetAll);
}

// Breaking the old connection first means that connecting twice still leaves a single one, so a
// menu choice is sent once. With a null model the menu ends up unbound and its entries keep their
// enabled state.
void UpstreamKeyMenuButton::connectToModel(SidebarModelUpstreamKey* model)
{
    disconnect(m_connection);
    if (!model)
        return;
    m_connection = connect(this, &SidebarWidgetMenuButton::itemClicked, model, &SidebarModelUpstreamKey::userReset);
    SidebarModelUpstreamFlyKey* fly = model->flyKey();
    setItemEnabledById(SidebarModelUpstreamKey::ResetFlyDVE, fly != nullptr);
    setItemEnabledById(SidebarModelUpstreamKey::ResetFlyDVEFull, fly != nullptr);
    // fly is tested first because getCanRotate() is called through it. The answer is read once, at
    // binding time.
    setItemEnabledById(SidebarModelUpstreamKey::ResetFlyRotation, fly && fly->getCanRotate());
    const bool advanced = model->advancedChroma() != nullptr;
    // The three chroma ids are set for every menu type, although only a chroma menu contains them,
    // so setItemEnabledById() has to accept an id that is not there.
    setItemEnabledById(SidebarModelUpstreamKey::ResetKeyAdjustments, advanced);
    setItemEnabledById(SidebarModelUpstreamKey::ResetChromaCorrection, advanced);
    setItemEnabledById(SidebarModelUpstreamKey::ResetColourAdjustments, advanced);
}

void UpstreamKeyMenuButton::disconnectFromModel(SidebarModelUpstreamKey*)
{
    disconnect(m_connection);
    m_connection = QMetaObject::Connection();
}

// Lists the ids in menu order. A separator is entered as 0 and keeps its place, so the result
// shows the grouping as well as the order.
QList<int> UpstreamKeyMenuButton::itemIds() const
{
    QList<int> ids;
    for (QAction* action : menu()->fakeMenu()->actions())
        ids << (action->isSeparator() ? 0 : action->data().toInt());
    return ids;
}

// An id that is not in the menu gives false, the same answer as for a disabled entry.
bool UpstreamKeyMenuButton::isItemEnabled(int itemId) const
{
    QAction* action = menu()->getActionById(itemId);
    return action && action->isEnabled();
}

// ---- Pattern grid --------------------------------------------------------------------------

const uint32_t SidebarWidgetPatternButtons::kInfButtonInfo[kInfButtonInfoCount][4] = {
    {Code("ltrb"), 0, 0, 0}, {Code("ttbb"), 0, 1, 0}, {Code("hbnd"), 0, 2, 2}, {Code("vbnd"), 0, 3, 4},
    {Code("cifb"), 0, 4, 7}, {Code("reci"), 0, 5, 7}, {Code("diai"), 1, 0, 7}, {Code("ciri"), 1, 1, 7},
    {Code("tlbx"), 1, 2, 1}, {Code("blbx"), 1, 3, 1}, {Code("brbx"), 1, 4, 1}, {Code("trbx"), 1, 5, 1},
    {Code("tcbx"), 2, 0, 2}, {Code("bcbx"), 2, 1, 2}, {Code("lcbx"), 2, 2, 4}, {Code("rcbx"), 2, 3, 4},
    {Code("tldg"), 2, 4, 1}, {Code("trdg"), 2, 5, 1},
};

// Buttons are created in table order, so a button's index is also its row in kInfButtonInfo. Each
// row holds the pattern code, the grid row, the grid column and the flags that setPattern() reads;
// the 18 entries fill three rows of six.
SidebarWidgetPatternButtons::SidebarWidgetPatternButtons(QWidget* parent) : SidebarWidgetButtonGrid(parent)
{
    QList<ButtonInfo> buttons;
    for (int i = 0; i < kInfButtonInfoCount; ++i) {
        // arg() replaces the lowest numbered marker, so %1 takes the number now and %2 stays open
        // for the state. Entry 0 with "Hover" becomes ":/Sidebar_Transition_1_Hover.png"; image
        // numbers start at 1, indexes at 0.
        const QString base = (QStringLiteral(":/") + QStringLiteral("Sidebar_Transition_%1_%2.png")).arg(i + 1);
        ButtonInfo b;
        b.normal = SwitcherPixmap(base.arg(QStringLiteral("Default")));
        b.checked = SwitcherPixmap(base.arg(QStringLiteral("Active")));
        b.hover = SwitcherPixmap(base.arg(QStringLiteral("Hover")));
        b.pressed = SwitcherPixmap(base.arg(QStringLiteral("Push")));
        b.row = int(kInfButtonInfo[i][1]);
        b.column = int(kInfButtonInfo[i][2]);
        b.rowSpan = 1;
        b.columnSpan = 1;
        buttons << b;
    }
    setup(buttons);
    // Has to follow setup(), which is given the descriptions that the buttons are made from.
    for (int i = 0; i < kInfButtonInfoCount; ++i)
        button(i)->setToolTip(SidebarPatternName(kInfButtonInfo[i][0]));
    if (layout())
        layout()->setSpacing(5);
    connect(this, &SidebarWidgetButtonGrid::buttonClicked, this, &SidebarWidgetPatternButtons::onButtonClicked);
}

// Translates the button index into a pattern code and asks for it; the tick is set from
// setPattern() when the model reports the result.
void SidebarWidgetPatternButtons::onButtonClicked(int index)
{
    if (index < 0 || index >= kInfButtonInfoCount)
        return;
    emit userChangedPattern(kInfButtonInfo[index][0]);
}

// Visits every button instead of stopping at the match, so that the previous one is cleared. A
// pattern that is not in the table clears all ticks and leaves the symmetry and position fields
// enabled or disabled as they were.
void SidebarWidgetPatternButtons::setPattern(VynSwitcherPatternStyle pattern)
{
    int match = -1;
    for (int i = 0; i < kInfButtonInfoCount; ++i) {
        const bool on = kInfButtonInfo[i][0] == pattern;
        setChecked(i, on);
        if (on)
            match = i;
    }
    if (match < 0)
        return;
    // Bit 0 enables symmetry, bit 1 the first position value and bit 2 the second. For "hbnd" the
    // flags are 2, so only the first position value can be edited; "cifb" has 7 and enables
    // everything; "ltrb" has 0 and enables nothing.
    const uint32_t flags = kInfButtonInfo[match][3];
    emit enableSymmetryChanged(flags & 1);
    emit enablePositionChanged(flags & 2, flags & 4);
}

// ---- Luma page -----------------------------------------------------------------------------

SidebarWidgetUpstreamLumaKey::SidebarWidgetUpstreamLumaKey(QWidget* parent)
    : SidebarWidgetUpstreamKeyWidget(parent),
      m_menu(new UpstreamKeyMenuButton(UpstreamKeyMenuButton::Luma, this)),
      m_keySources(new SidebarFragmentKeySources(this)),
      m_maskCheck(new SidebarWidgetPropertyCheckBox(tr("Mask", "upstream key"), this)),
      m_mask(new SidebarFragmentMask(this)),
      m_preMultiplied(new SidebarWidgetPropertyCheckBox(tr("Pre Multiplied Key", "upstream key"), this)),
      m_keying(new SidebarFragmentKeying(this)),
      m_flyKey(new SidebarWidgetUpstreamFlyKey(this))
{
    m_keySources->updateLayout();
    m_mask->updateLayout();
    m_keying->updateLayout();

    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 15, 0, 0);
    // Column 0 is a 16 pixel indent. Controls start in column 1, while separators and the fly key
    // section start in column 0 and span all three columns, so they reach the left edge.
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnStretch(2, 1);
    grid->addLayout(UpstreamKeyPage::settingsRow(this, m_menu), 0, 1);
    grid->addWidget(m_keySources, 1, 1);
    // Spacing is 0, so gaps are made of empty rows with a minimum height. Inserting a control
    // means renumbering the rows below it, gaps included.
    grid->setRowMinimumHeight(2, 15);
    grid->addWidget(UpstreamKeyPage::separator(this), 3, 0, 1, 3);
    grid->setRowMinimumHeight(4, 15);
    grid->addWidget(m_maskCheck, 5, 1);
    grid->setRowMinimumHeight(6, 10);
    grid->addWidget(m_mask, 7, 1);
    grid->setRowMinimumHeight(8, 15);
    grid->addWidget(UpstreamKeyPage::separator(this), 9, 0, 1, 3);
    grid->setRowMinimumHeight(10, 15);
    grid->addWidget(m_preMultiplied, 11, 1);
    grid->setRowMinimumHeight(12, 10);
    grid->addWidget(m_keying, 13, 1);
    grid->setRowMinimumHeight(14, 15);
    grid->addWidget(UpstreamKeyPage::separator(this), 15, 0, 1, 3);
    grid->setRowMinimumHeight(16, 15);
    grid->addWidget(m_flyKey, 17, 0, 1, 3);
}

// The fly key section and the menu are called before the null check and so get to see a null model
// as well. The page's own connections are appended to the list without clearing it: a second call
// without disconnectFromModel() in between would deliver each signal twice.
void SidebarWidgetUpstreamLumaKey::connectToModel(SidebarModelUpstreamKey* model)
{
    m_flyKey->connectToModel(model);
    m_menu->connectToModel(model);
    if (!model)
        return;
    SidebarConnections& c = m_connections;
    c << connect(model, &SidebarModelUpstreamKey::keySourcesChanged, m_keySources, &SidebarFragmentKeySources::setCutSources);
    c << connect(model, &SidebarModelUpstreamKey::fillSourcesChanged, m_keySources,
                 &SidebarFragmentKeySources::setFillSources);
    c << connect(model, &SidebarModelUpstreamKey::keySourceChanged, m_keySources, &SidebarFragmentKeySources::setCut);
    c << connect(m_keySources, &SidebarFragmentKeySources::cutChanged, model, &SidebarModelUpstreamKey::userChangedKeySource);
    c << connect(model, &SidebarModelUpstreamKey::fillSourceChanged, m_keySources, &SidebarFragmentKeySources::setFill);
    c << connect(m_keySources, &SidebarFragmentKeySources::fillChanged, model,
                 &SidebarModelUpstreamKey::userChangedFillSource);
    UpstreamKeyPage::bindKeyerMask(c, model, m_maskCheck, m_mask);
    // A model may come without luma parameters. Sources, mask and size link are still bound then,
    // but the keying controls stay unconnected.
    if (SidebarModelUpstreamLumaKey* luma = model->luma()) {
        c << connect(luma, &APIKeyLumaParametersCallback::preMultipliedChanged, m_preMultiplied,
                     &QAbstractButton::setChecked);
        // Bound to setDisabled, not setEnabled: when the key is reported as pre multiplied, the
        // clip, gain and invert controls are locked.
        c << connect(luma, &APIKeyLumaParametersCallback::preMultipliedChanged, m_keying, &QWidget::setDisabled);
        c << SidebarConnectRequest(m_preMultiplied, luma, &SidebarModelUpstreamLumaKey::userChangedPremultiplied);
        c << connect(luma, &APIKeyLumaParametersCallback::clipChanged, m_keying, &SidebarFragmentKeying::setClip);
        c << connect(luma, &APIKeyLumaParametersCallback::gainChanged, m_keying, &SidebarFragmentKeying::setGain);
        c << connect(luma, &APIKeyLumaParametersCallback::inverseChanged, m_keying, &SidebarFragmentKeying::setInvert);
        // These edits go straight to the model without being put back first. The setters bound
        // above must not raise the same changed signals, or each report would return as a request.
        c << connect(m_keying, &SidebarFragmentKeying::clipChanged, luma, &SidebarModelUpstreamLumaKey::userChangedClip);
        c << connect(m_keying, &SidebarFragmentKeying::gainChanged, luma, &SidebarModelUpstreamLumaKey::userChangedGain);
        c << connect(m_keying, &SidebarFragmentKeying::invertChanged, luma, &SidebarModelUpstreamLumaKey::userChangedInverse);
    }
    UpstreamKeyPage::bindSizeLink(c, model, m_flyKey);
}

// The model pointer is only handed on. The page breaks its own connections by handle, so this also
// works when model is null.
void SidebarWidgetUpstreamLumaKey::disconnectFromModel(SidebarModelUpstreamKey* model)
{
    m_flyKey->disconnectFromModel(model);
    m_menu->disconnectFromModel(model);
    SidebarDisconnectAll(m_connections);
}

// ---- Pattern page --------------------------------------------------------------------------

SidebarWidgetUpstreamPatternKey::SidebarWidgetUpstreamPatternKey(QWidget* parent)
    : SidebarWidgetUpstreamKeyWidget(parent),
      m_menu(new UpstreamKeyMenuButton(UpstreamKeyMenuButton::Pattern, this)),
      m_fill(new SidebarWidgetComboBox(this)),
      m_patterns(new SidebarWidgetPatternButtons(this)),
      m_invert(new SidebarWidgetCheckBox(tr("Invert Pattern", "upstream key"), this)),
      m_size(new SidebarFragmentLabelSliderSpinBox(tr("Size:", "upstream key"), this)),
      m_symmetry(new SidebarFragmentLabelSliderSpinBox(tr("Symmetry:", "upstream key"), this)),
      m_softness(new SidebarFragmentLabelSliderSpinBox(tr("Softness:", "upstream key"), this)),
      m_position(new SidebarFragmentLabelXYSpinBox(tr("Position:", "upstream key"), this)),
      m_maskCheck(new SidebarWidgetPropertyCheckBox(tr("Mask", "upstream key"), this)),
      m_mask(new SidebarFragmentMask(this)),
      m_flyKey(new SidebarWidgetUpstreamFlyKey(this))
{
    m_fill->setFixedWidth(178);
    for (SidebarFragmentLabelSliderSpinBox* f : {m_size, m_symmetry, m_softness}) {
        f->setSuffix(QStringLiteral("%"));
        f->updateLayout();
    }
    // Both axes run from 0 to 1 and step by 0.01, but show four decimals, so a value between two
    // steps such as 0.1234 stays visible. The axes cannot be linked here.
    m_position->setRange(0, 1, 0, 1);
    m_position->setIncrement(0.01, 0.01);
    m_position->setDecimals(4, 4);
    m_position->setLinkEnabled(false);
    m_position->updateLayout();
    m_mask->updateLayout();

    auto* fillLabel = new SidebarWidgetLabel(LabelText, this);
    fillLabel->setText(tr("Fill Source:", "upstream key"));

    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 15, 0, 0);
    // One column more than the luma page, because the fill label and its box sit side by side.
    // Full width rows therefore span four columns, and controls below the fill row span two.
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnMinimumWidth(1, 0);
    grid->setColumnStretch(3, 1);
    grid->addLayout(UpstreamKeyPage::settingsRow(this, m_menu), 0, 1, 1, 2);
    grid->addWidget(fillLabel, 1, 1);
    grid->addWidget(m_fill, 1, 2);
    grid->setRowMinimumHeight(2, 15);
    // Centred over all four columns, so the button grid ignores the indent.
    grid->addWidget(m_patterns, 3, 0, 1, 4, Qt::AlignHCenter);
    grid->setRowMinimumHeight(4, 13);
    grid->addWidget(m_invert, 5, 1, 1, 2);
    grid->setRowMinimumHeight(6, 10);
    grid->addWidget(m_size, 7, 1, 1, 2);
    grid->setRowMinimumHeight(8, 10);
    grid->addWidget(m_symmetry, 9, 1, 1, 2);
    grid->setRowMinimumHeight(10, 10);
    grid->addWidget(m_softness, 11, 1, 1, 2);
    grid->setRowMinimumHeight(12, 10);
    grid->addWidget(m_position, 13, 1, 1, 2);
    grid->setRowMinimumHeight(14, 15);
    grid->addWidget(UpstreamKeyPage::separator(this), 15, 0, 1, 4);
    grid->setRowMinimumHeight(16, 15);
    grid->addWidget(m_maskCheck, 17, 1, 1, 2);
    grid->setRowMinimumHeight(18, 10);
    grid->addWidget(m_mask, 19, 1, 1, 2);
    grid->setRowMinimumHeight(20, 15);
    grid->addWidget(UpstreamKeyPage::separator(this), 21, 0, 1, 4);
    grid->setRowMinimumHeight(22, 15);
    grid->addWidget(m_flyKey, 23, 0, 1, 4);
}

void SidebarWidgetUpstreamPatternKey::connectToModel(SidebarModelUpstreamKey* model)
{
    m_flyKey->connectToModel(model);
    m_menu->connectToModel(model);
    if (!model)
        return;
    SidebarConnections& c = m_connections;
    UpstreamKeyPage::bindFillCombo(c, model, m_fill);
    // Without pattern parameters the grid, sliders and position stay unbound, while fill source,
    // mask and size link still work.
    if (SidebarModelUpstreamPatternKey* pattern = model->pattern()) {
        c << connect(pattern, &APIKeyPatternParametersCallback::patternChanged, m_patterns,
                     &SidebarWidgetPatternButtons::setPattern);
        c << connect(m_patterns, &SidebarWidgetPatternButtons::userChangedPattern, pattern,
                     &SidebarModelUpstreamPatternKey::userChangedPattern);
        // These two connections join widgets of this page: a reported pattern reaches
        // setPattern(), whose flags then enable or disable the fields. They are kept in the same
        // list as the model's, so unbinding and binding again does not pile up copies.
        c << connect(m_patterns, &SidebarWidgetPatternButtons::enableSymmetryChanged, m_symmetry, &QWidget::setEnabled);
        // QOverload selects the version with one flag per axis; the plain name would be ambiguous
        // with the single flag setEnabled().
        c << connect(m_patterns, &SidebarWidgetPatternButtons::enablePositionChanged, m_position,
                     QOverload<bool, bool>::of(&SidebarFragmentLabelXYSpinBox::setEnabled));
        c << connect(pattern, &APIKeyPatternParametersCallback::inverseChanged, m_invert, &QAbstractButton::setChecked);
        c << SidebarConnectRequest(m_invert, pattern, &SidebarModelUpstreamPatternKey::userChangedInverse);
        c << connect(pattern, &APIKeyPatternParametersCallback::sizeChanged, m_size, &SidebarFragmentLabelSliderSpinBox::setValue);
        c << connect(pattern, &APIKeyPatternParametersCallback::symmetryChanged, m_symmetry,
                     &SidebarFragmentLabelSliderSpinBox::setValue);
        c << connect(pattern, &APIKeyPatternParametersCallback::softnessChanged, m_softness,
                     &SidebarFragmentLabelSliderSpinBox::setValue);
        c << connect(m_size, &SidebarFragmentLabelSliderSpinBox::valueChanged, pattern,
                     &SidebarModelUpstreamPatternKey::userChangedSize);
        c << connect(m_symmetry, &SidebarFragmentLabelSliderSpinBox::valueChanged, pattern,
                     &SidebarModelUpstreamPatternKey::userChangedSymmetry);
        c << connect(m_softness, &SidebarFragmentLabelSliderSpinBox::valueChanged, pattern,
                     &SidebarModelUpstreamPatternKey::userChangedSoftness);
        c << connect(pattern, &APIKeyPatternParametersCallback::offsetChanged, m_position,
                     &SidebarFragmentLabelXYSpinBox::setValue);
        c << connect(m_position, &SidebarFragmentLabelXYSpinBox::valueChanged, pattern,
                     &SidebarModelUpstreamPatternKey::userChangedOffset);
    }
    UpstreamKeyPage::bindKeyerMask(c, model, m_maskCheck, m_mask);
    UpstreamKeyPage::bindSizeLink(c, model, m_flyKey);
}

// The values last shown are not cleared here; the page's own controls keep them until the next
// model reports.
void SidebarWidgetUpstreamPatternKey::disconnectFromModel(SidebarModelUpstreamKey* model)
{
    m_flyKey->disconnectFromModel(model);
    m_menu->disconnectFromModel(model);
    SidebarDisconnectAll(m_connections);
}

// ---- The container -------------------------------------------------------------------------

uint32_t SidebarWidgetUpstreamKey::keyTypeOfTab(int index) { return index >= 0 && index < 4 ? kKeyTypes[index].code : 0; }

// The inverse of keyTypeOfTab(): the code for "ptrn" gives 2. A type without a tab gives -1, which
// callers must test before using it as an index.
int SidebarWidgetUpstreamKey::tabOfKeyType(uint32_t type)
{
    for (int i = 0; i < 4; ++i)
        if (kKeyTypes[i].code == type)
            return i;
    return -1;
}

SidebarWidgetUpstreamKey::SidebarWidgetUpstreamKey(QWidget* parent)
    : SidebarWidgetSwitchingModel(parent),
      m_border(new SidebarWidgetBorder(this, true)),
      m_stack(new ResizableStackedWidget(this)),
      m_tabs(new SidebarWidgetTabButtons(this)),
      m_missingNote(new SidebarWidgetLabel(LabelText, this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    setFixedWidth(304);
    m_tabs->setFixedHeight(27);
    // No model is bound during construction, so should adding the first tab raise currentChanged,
    // the resulting request reaches nobody.
    connect(m_tabs, &SidebarWidgetTabButtons::currentChanged, this, &SidebarWidgetUpstreamKey::userChangedTab);

    for (const KeyTypeTab& tab : kKeyTypes)
        m_tabs->addTab(QCoreApplication::translate("sidebar tab", tab.text));
    // The order must match kKeyTypes, since onKeyTypeChanged() uses one index for both tab and
    // page.
    m_pages << new SidebarWidgetUpstreamLumaKey(this) << new SidebarWidgetUpstreamChromaKey(this)
            << new SidebarWidgetUpstreamPatternKey(this) << new SidebarWidgetUpstreamDVEKey(this);
    for (SidebarWidgetUpstreamKeyWidget* page : m_pages)
        m_stack->addWidget(page);

    m_missingNote->setFixedHeight(57);
    m_missingNote->setContentsMargins(16, 0, 16, 0);
    m_missingNote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_missingNote->hide();

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_missingNote);
    box->addWidget(m_tabs);
    box->addWidget(m_stack);
}

// block counts from 0 and names the M/E that lacks this key; a negative value means nothing is
// missing and brings back tabs and pages. Note and pages share one column and are shown in turn.
void SidebarWidgetUpstreamKey::showMissingBlock(int block)
{
    // The pages stay hidden, not just disabled: they would show the last bound block's key.
    if (block >= 0) {
        // The key number comes from the first bound model, or is taken as 0 without one. Both
        // numbers are shown counting from 1: block 1 with key 0 reads "M/E 2 has no key 1".
        auto* model = models().isEmpty() ? nullptr : qobject_cast<SidebarModelUpstreamKey*>(models().first());
        const int key = model ? model->keyIndex() : 0;
        m_missingNote->setText(tr("M/E %L1 has no key %L2", "upstream key").arg(block + 1).arg(key + 1));
    }
    m_missingNote->setVisible(block >= 0);
    m_tabs->setVisible(block < 0);
    m_stack->setVisible(block < 0);
    update();
}

// An object that is null or of another type is ignored, and nothing is bound.
void SidebarWidgetUpstreamKey::connectToModel(QObject* object)
{
    auto* model = qobject_cast<SidebarModelUpstreamKey*>(object);
    if (!model)
        return;
    // Index 3 is the DVE tab; it can be chosen only if the model has DVE parameters.
    m_tabs->setEnabled(3, model->dve() != nullptr);
    m_connections << connect(model, &SidebarModelUpstreamKey::keyTypeChanged, this,
                             &SidebarWidgetUpstreamKey::onKeyTypeChanged);
    m_connections << connect(this, &SidebarWidgetUpstreamKey::userChangedKeyType, model,
                             &SidebarModelUpstreamKey::userChangedKeyType);
    // Binds all four pages, not just the visible one, so a hidden page already follows the model
    // when the key type changes to it.
    for (SidebarWidgetUpstreamKeyWidget* page : m_pages)
        page->connectToModel(model);
}

// There is no early return when the cast fails, unlike in connectToModel(): the pages still hold
// handles to break, and they accept a null model.
void SidebarWidgetUpstreamKey::disconnectFromModel(QObject* object)
{
    SidebarDisconnectAll(m_connections);
    SidebarWidgetSwitchingModel::disconnectFromModel(object);
    auto* model = qobject_cast<SidebarModelUpstreamKey*>(object);
    for (SidebarWidgetUpstreamKeyWidget* page : m_pages)
        page->disconnectFromModel(model);
}

// This is where the visible page changes, driven by the model's report: the code for "chrm" gives
// index 1 for both tab and stack. An unknown type leaves the current page standing.
void SidebarWidgetUpstreamKey::onKeyTypeChanged(VynSwitcherKeyType type)
{
    const int index = tabOfKeyType(type);
    if (index < 0)
        return;
    m_tabs->setCurrent(index);
    m_stack->setCurrentIndex(index);
    update();
}

// A tab click only sends a request. Tab 2 emits the "ptrn" code, and the page follows when the
// model answers through onKeyTypeChanged(). The range check protects the table access.
void SidebarWidgetUpstreamKey::userChangedTab(int tabIndex)
{
    if (tabIndex < 0 || tabIndex > 3)
        return;
    emit userChangedKeyType(kKeyTypes[tabIndex].code);
}
