/*
 * Builds up to three sections from the option masks the connection reports, then tracks edits
 * against the values last read from the unit. A reset reads from the connection, fills its
 * controls and clears its bit in m_changeFlags; an edit handler compares the controls with the
 * stored values and sets or clears the same bit. Both go through setChanged(), which derives the
 * page status from the bits. Saving takes validateNetworkChanges() first, then applyChanges(). A
 * section that is absent or read-only leaves its control pointers null, which is why the resets
 * test them before use.
 */
#include "IxorConfigureTab.h"

#include "CardButtons.h"
#include "CardSections.h"
#include "HighDpiPixmap.h"
#include "IpSettingsValidator.h"
#include "LegacyIpSettings.h"
#include "LegacyNetworkSettingsErrorDialog.h"
#include "LegacyTabRows.h"

#include <QApplication>
#include <QButtonGroup>
#include <QMainWindow>

namespace {

// One radio button of the tally section: the id is its id in the button group, the source is the
// value exchanged with the connection.
struct TallyRow {
    int id;
    const char* label;
    unsigned char source;
};

// Ids run from FirstTallyButton to LastTallyButton and the source is (id - 4) * 8: id 6 gives 16
// and stands for inputs 17-24. The labels are only marked for translation here and looked up by
// tr() when the rows are built, so their context must stay the class name.
const TallyRow kTallyRows[] = {
    {4, QT_TRANSLATE_NOOP("IxorConfigureTab", "Switcher Inputs 1-8"), 0},
    {5, QT_TRANSLATE_NOOP("IxorConfigureTab", "Switcher Inputs 9-16"), 8},
    {6, QT_TRANSLATE_NOOP("IxorConfigureTab", "Switcher Inputs 17-24"), 16},
    {7, QT_TRANSLATE_NOOP("IxorConfigureTab", "Switcher Inputs 25-32"), 24},
    {8, QT_TRANSLATE_NOOP("IxorConfigureTab", "Switcher Inputs 33-40"), 32},
};

// A read-only network row holding this address is left out.
const QString kNoAddress = QStringLiteral("0.0.0.0");

} // namespace

// The connection kind is read once, here, and every section is built for it; a tab does not
// rebuild itself for another kind.
IxorConfigureTab::IxorConfigureTab(IxorConnection* connection, QWidget* parent)
    : SettingsTab(parent), m_connection(connection), m_connectionKind(connection->currentConnectionAdjustment())
{
    buildNetworkSection();
    buildSwitcherAddressSection();
    buildTallySection();
    endSettingsTab();
    // Needed when no section is editable: then no reset has run, and no reset has set the status.
    setSettingsStatus(SettingsPage::SettingsUnchanged);
    connect(m_connection, &IxorConnection::currentNetworkAddressChanged, this,
            &IxorConfigureTab::onCurrentNetworkAddressChanged);
}

// 0 is also the source of the first row (id 4), so a result of 0 does not tell an unknown id from
// that row.
unsigned char IxorConfigureTab::tallySourceOfButton(int id)
{
    for (const TallyRow& row : kTallyRows)
        if (row.id == id)
            return row.source;
    return 0;
}

void IxorConfigureTab::addAdjustmentMessageRow(int options, const QString& halfSentence)
{
    Legacy::addAdjustmentMessageRow(*this, options, halfSentence);
}

// No option at all drops the whole section. One bit shared with the connection kind makes it
// editable; otherwise the addresses are shown disabled above the message.
void IxorConfigureTab::buildNetworkSection()
{
    const int options = m_connection->networkAdjustmentOptions();
    if (options == 0)
        return;
    CardSection* section = addSection(tr("Network Settings"));
    if (options & m_connectionKind) {
        FlatImageButton* refresh = addSectionButton(section, QStringLiteral(":/Refresh"));
        refresh->setObjectName(QStringLiteral("networkRefreshButton"));
        connect(refresh, &QAbstractButton::clicked, this, &IxorConfigureTab::resetNetwork);
        addAdjustableNetworkControls();
        // Must follow the building of the controls: without the three edits resetNetwork() returns
        // before reading anything.
        resetNetwork();
    } else {
        addFixedNetworkControls();
        addAdjustmentMessageRow(options, tr("to adjust the network settings"));
    }
}

void IxorConfigureTab::addFixedNetworkControls()
{
    const IxorConnection::NetworkInfo info = m_connection->networkInfo();
    const QPair<QString, QString> rows[] = {{tr("IP Address:"), info.staticAddress},
                                            {tr("Subnet Mask:"), info.staticSubnetMask},
                                            {tr("Gateway:"), info.staticGateway}};
    for (const auto& row : rows) {
        if (row.second == kNoAddress)
            continue;
        SettingsLabel* label = addLabelRow(row.first, row.second);
        setEnabledRowContaining(label, false);
    }
}

// Without DHCP support m_dhcpGroup stays null, and dhcpSelected() then answers false.
void IxorConfigureTab::addAdjustableNetworkControls()
{
    if (m_connection->canAdjustDhcp()) {
        m_dhcpGroup = beginRadioGroup(tr("IP setting:"));
        addRadioButtonRow(tr("DHCP"), DhcpButton);
        addRadioButtonRow(tr("Static IP"), StaticButton);
        endRadioGroup();
        // idClicked comes from a user's click and not from setChecked(), so resetNetwork() can
        // check a button without running this handler.
        connect(m_dhcpGroup, &QButtonGroup::idClicked, this, [this](int) { onDHCPControlChanged(); });
    }
    m_addressEdit = addLineEditRow(tr("IP Address:"), NonEmpty);
    m_maskEdit = addLineEditRow(tr("Subnet Mask:"), NonEmpty);
    m_gatewayEdit = addLineEditRow(tr("Gateway:"), NonEmpty);
    const SettingsLineEdit* edits[] = {m_addressEdit, m_maskEdit, m_gatewayEdit};
    for (int field = 0; field < 3; ++field) {
        auto* edit = const_cast<SettingsLineEdit*>(edits[field]);
        // The three are checked together on Save (with the error dialog), not while typing.
        disconnect(edit, &QLineEdit::textEdited, this, &SettingsTab::onLineEditChanged);
        disconnect(edit, &QLineEdit::editingFinished, this, &SettingsTab::onLineEditChanged);
        // Each validator gets all three edits and the index of its own field (0 address, 1 mask, 2
        // gateway), so the edits must all exist before this loop starts.
        auto* validator = new IpSettingsValidator(m_addressEdit, m_maskEdit, m_gatewayEdit, field, this);
        edit->setValidator(validator);
        connect(this, &IxorConfigureTab::enableNetworkValidators, validator, &IpSettingsValidator::setEnabled);
    }
    // textEdited reports typing but not setText(), so filling the fields from the unit does not
    // count as a change.
    connect(m_addressEdit, &QLineEdit::textEdited, this, &IxorConfigureTab::onIpAddressChanged);
    connect(m_maskEdit, &QLineEdit::textEdited, this, &IxorConfigureTab::onSubnetMaskChanged);
    connect(m_gatewayEdit, &QLineEdit::textEdited, this, &IxorConfigureTab::onGatewayChanged);
}

void IxorConfigureTab::resetNetwork()
{
    if (!m_addressEdit || !m_maskEdit || !m_gatewayEdit)
        return;
    m_networkRead = m_connection->networkInfo();
    if (m_dhcpGroup)
        if (QAbstractButton* button = m_dhcpGroup->button(m_networkRead.dhcp ? DhcpButton : StaticButton))
            button->setChecked(true);
    setNetworkAddresses(!m_networkRead.dhcp, m_networkRead);
    // What is shown now is what was read.
    setChanged(NetworkChanged, false);
}

// Editable fields show the stored static configuration; fields that are not show the addresses
// currently in use.
void IxorConfigureTab::setNetworkAddresses(bool editable, const IxorConnection::NetworkInfo& info)
{
    // Sent before the texts change, so that setText() and the icon refresh below already meet the
    // validators in their new state.
    emit enableNetworkValidators(editable);
    if (!m_addressEdit || !m_maskEdit || !m_gatewayEdit)
        return;
    m_addressEdit->setText(editable ? info.staticAddress : info.currentAddress);
    m_maskEdit->setText(editable ? info.staticSubnetMask : info.currentSubnetMask);
    m_gatewayEdit->setText(editable ? info.staticGateway : info.currentGateway);
    for (SettingsLineEdit* edit : {m_addressEdit, m_maskEdit, m_gatewayEdit}) {
        edit->setEnabled(editable);
        edit->updateStatusIcon();
    }
}

bool IxorConfigureTab::dhcpSelected() const
{
    return m_dhcpGroup && m_dhcpGroup->checkedId() == DhcpButton;
}

// The addresses are read from the connection again, so going to DHCP and back to static replaces
// what was typed with the static addresses the unit holds.
void IxorConfigureTab::onDHCPControlChanged()
{
    setNetworkAddresses(m_dhcpGroup && m_dhcpGroup->checkedId() == StaticButton, m_connection->networkInfo());
    networkChanged();
}

void IxorConfigureTab::onCurrentNetworkAddressChanged()
{
    // Only fields showing DHCP addresses follow the unit; in static mode a refill would overwrite
    // what the user is typing.
    if (dhcpSelected())
        setNetworkAddresses(false, m_connection->networkInfo());
}

// The three values are judged together, so typing in one field turns on the status icons of the
// other two. The next two handlers do the same for their fields.
void IxorConfigureTab::onIpAddressChanged(const QString&)
{
    m_maskEdit->setStatusIconEnabled(true);
    m_gatewayEdit->setStatusIconEnabled(true);
    networkChanged();
}

void IxorConfigureTab::onSubnetMaskChanged(const QString&)
{
    m_addressEdit->setStatusIconEnabled(true);
    m_gatewayEdit->setStatusIconEnabled(true);
    networkChanged();
}

void IxorConfigureTab::onGatewayChanged(const QString&)
{
    m_addressEdit->setStatusIconEnabled(true);
    m_maskEdit->setStatusIconEnabled(true);
    networkChanged();
}

void IxorConfigureTab::networkChanged()
{
    if (!m_addressEdit || !m_maskEdit || !m_gatewayEdit)
        return;
    // In static mode, typing a value back to what resetNetwork() read clears the bit again, so
    // deleting and retyping one digit ends as unchanged.
    const bool differs = dhcpSelected() != m_networkRead.dhcp || m_addressEdit->text() != m_networkRead.staticAddress ||
                         m_maskEdit->text() != m_networkRead.staticSubnetMask ||
                         m_gatewayEdit->text() != m_networkRead.staticGateway;
    setChanged(NetworkChanged, differs);
}

void IxorConfigureTab::buildSwitcherAddressSection()
{
    const int options = m_connection->remoteSwitcherIpAddressAdjustmentOptions();
    if (options == 0)
        return;
    CardSection* section = addSection(tr("Switcher Address"));
    // Unlike the read-only network section, this one shows the message alone, without the address.
    if (!(options & m_connectionKind)) {
        addAdjustmentMessageRow(options, tr("to adjust the switcher address"));
        return;
    }
    FlatImageButton* refresh = addSectionButton(section, QStringLiteral(":/Refresh"));
    refresh->setObjectName(QStringLiteral("switcherRefreshButton"));
    connect(refresh, &QAbstractButton::clicked, this, &IxorConfigureTab::resetSwitcherIpAddress);
    m_switcherEdit = addLineEditRow(tr("IP Address:"), IpAddress);
    // textChanged also fires on setText(), unlike the textEdited signal used for the network
    // fields, so resetSwitcherIpAddress() runs this handler too.
    connect(m_switcherEdit, &QLineEdit::textChanged, this, &IxorConfigureTab::onSwitcherIpAddressChanged);
    resetSwitcherIpAddress();
}

void IxorConfigureTab::resetSwitcherIpAddress()
{
    if (!m_switcherEdit)
        return;
    // Stored before setText(), because the handler runs inside that call and compares the new text
    // with this value.
    m_switcherAddressRead = m_connection->switcherIpAddress();
    m_switcherEdit->setText(m_switcherAddressRead);
    setChanged(SwitcherAddressChanged, false);
}

void IxorConfigureTab::onSwitcherIpAddressChanged(const QString& text)
{
    setChanged(SwitcherAddressChanged, text != m_switcherAddressRead);
}

void IxorConfigureTab::buildTallySection()
{
    // Over any connection but USB the section is left out entirely, with no message row in its
    // place.
    if ((m_connection->tallySourceAdjustmentOptions() & m_connectionKind) != IxorConnection::AdjustOverUsb)
        return;
    CardSection* section = addSection(tr("Set Outputs"));
    FlatImageButton* refresh = addSectionButton(section, QStringLiteral(":/Refresh"));
    refresh->setObjectName(QStringLiteral("tallyRefreshButton"));
    connect(refresh, &QAbstractButton::clicked, this, &IxorConfigureTab::resetTallySource);
    m_tallyGroup = beginRadioGroup(tr("Set outputs to:"));
    for (const TallyRow& row : kTallyRows)
        addRadioButtonRow(tr(row.label), row.id);
    endRadioGroup();
    connect(m_tallyGroup, &QButtonGroup::idClicked, this, &IxorConfigureTab::onTallyChanged);
    resetTallySource();
}

// Finds the row whose source equals the unit's: source 16 checks button 6. A source such as 12
// fits no row, so the read id stays -1, no button is left checked, and a click on any row then
// counts as a change.
void IxorConfigureTab::resetTallySource()
{
    if (!m_tallyGroup)
        return;
    const unsigned char source = m_connection->tallySource();
    m_tallyButtonRead = -1;
    for (const TallyRow& row : kTallyRows)
        if (row.source == source)
            m_tallyButtonRead = row.id;
    if (QAbstractButton* button = m_tallyGroup->button(m_tallyButtonRead)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = m_tallyGroup->checkedButton()) {
        // An exclusive group keeps one button checked unless exclusivity is lifted meanwhile.
        m_tallyGroup->setExclusive(false);
        checked->setChecked(false);
        m_tallyGroup->setExclusive(true);
    }
    setChanged(TallySourceChanged, false);
}

void IxorConfigureTab::onTallyChanged(int id)
{
    setChanged(TallySourceChanged, id != m_tallyButtonRead);
}

// Changes one bit and leaves the others: with flags 6 (network and switcher address), clearing
// NetworkChanged leaves 4, and the tab still counts as changed.
void IxorConfigureTab::setChanged(int flag, bool changed)
{
    if (changed)
        m_changeFlags |= flag;
    else
        m_changeFlags &= ~flag;
    updateSaveButton();
}

// Only a changed switcher address can make the status invalid while editing. A bad static
// configuration still shows as changed and is caught by validateNetworkChanges().
void IxorConfigureTab::updateSaveButton()
{
    if (m_changeFlags == 0)
        setSettingsStatus(SettingsPage::SettingsUnchanged);
    else if ((m_changeFlags & SwitcherAddressChanged) && m_switcherEdit && !m_switcherEdit->hasAcceptableInput())
        setSettingsStatus(SettingsPage::SettingsInvalid);
    else
        setSettingsStatus(SettingsPage::SettingsChanged);
}

void IxorConfigureTab::onAnyControlChanged(QObject*) { updateSaveButton(); }

// Works in two stages: first refused input in any enabled field, then the static configuration as
// a whole. The first stage ignores the change flags, because a refused keystroke can leave the
// text, and so the flags, as they were.
bool IxorConfigureTab::validateNetworkChanges()
{
    // A keystroke or paste an address field refused leaves it showing what was not typed: named,
    // whatever the field shows.
    const std::pair<SettingsLineEdit*, QString> fields[] = {{m_addressEdit, tr("IP Address")},
                                                            {m_maskEdit, tr("Subnet Mask")},
                                                            {m_gatewayEdit, tr("Gateway")},
                                                            {m_switcherEdit, tr("Switcher Address")}};
    for (const auto& field : fields) {
        // A null field belongs to a section that was not built as editable; a disabled one shows
        // DHCP addresses that cannot be typed into.
        if (!field.first || !field.first->isEnabled() || !field.first->inputRefused())
            continue;
        const QString text = field.first->text().trimmed();
        showNetworkError(text.isEmpty()
                             //: %1 names the field
                             ? tr("Part of what was typed into the %1 was refused; the field is empty.").arg(field.second)
                             //: %1 names the field, %2 is what it shows after a refused keystroke
                             : tr("Part of what was typed into the %1 was refused; check the address %2.")
                                   .arg(field.second, text));
        // Stops at the first such field, so the user sees one message per attempt to save.
        return false;
    }
    if (!(m_changeFlags & NetworkChanged) || !m_addressEdit || !m_maskEdit || !m_gatewayEdit)
        return true;
    // Without radio buttons there is no DHCP choice, and the fields are checked as a static
    // configuration.
    if (m_dhcpGroup && m_dhcpGroup->checkedId() != StaticButton)
        return true;
    QString reason;
    if (Legacy::IpSettingsValidator::validateIpSettings(Legacy::IpSettingsValidator::All, m_addressEdit->text(),
                                                        m_maskEdit->text(), m_gatewayEdit->text(), reason))
        return true;
    showNetworkError(reason);
    return false;
}

// The dialog is shown without waiting for it, so validateNetworkChanges() returns false while it
// is still open. With no main window there is no message, but the refusal stands.
void IxorConfigureTab::showNetworkError(const QString& reason)
{
    if (QMainWindow* window = mainWindow()) {
        auto* dialog = new Legacy::NetworkSettingsErrorDialog(window);
        dialog->setMessage(reason);
        dialog->show();
        dialog->raise();
    }
}

// A write that fails does not undo the ones before it. The change flags are left as they are even
// on success; a reset clears them.
bool IxorConfigureTab::applyChanges()
{
    if (m_changeFlags == 0)
        return false;
    // The bit is set by the handler of this edit, so the edit exists whenever the bit is set.
    if ((m_changeFlags & SwitcherAddressChanged) && !m_connection->setSwitcherIpAddress(m_switcherEdit->text()))
        return false;
    if ((m_changeFlags & TallySourceChanged) &&
        !m_connection->setTallySource(tallySourceOfButton(m_tallyGroup ? m_tallyGroup->checkedId() : -1)))
        return false;
    if (m_changeFlags & NetworkChanged) {
        // Starts from the unit's present values, so members the tab does not edit are handed back
        // as they were read.
        IxorConnection::NetworkInfo info = m_connection->networkInfo();
        info.dhcp = dhcpSelected();
        info.staticAddress = m_addressEdit->text();
        info.staticSubnetMask = m_maskEdit->text();
        info.staticGateway = m_gatewayEdit->text();
        if (!m_connection->setNetworkInfo(info))
            return false;
    }
    return true;
}

// Prefers the window holding the tab; otherwise takes the first main window among the
// application's top-level widgets, or null when there is none.
QMainWindow* IxorConfigureTab::mainWindow() const
{
    if (auto* window = qobject_cast<QMainWindow*>(this->window()))
        return window;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QMainWindow*>(widget))
            return window;
    return nullptr;
}
