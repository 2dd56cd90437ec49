// The switcher's Setup tab and its settings page.
#include "IxorKavoSettingsTab.h"

#include "CardButtons.h"
#include "CommonGui.h"
#include "HighDpiPixmap.h"
#include "IpSettingsValidator.h"
#include "IxorKavoDeviceHelper.h"
#include "IxorKavoDialogs.h"
#include "IxorSwitcherBlocks.h"
#include "NativeLanguageNames.h"
#include "SettingsPage.h"
#include "SetupColourPalette.h"
#include "SetupValidators.h"
#include "StringUtils.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QMainWindow>
#include <QSignalBlocker>

using Triple = IxorKavoConnectedDevice::NetworkAddressTriple;
using H = IxorKavoDeviceHelper;

namespace {

// At most 63 bytes of UTF-8; empty is fine while typing, white space at either end is not; a
// control character or a line break (the label travels as one line of a block) stays as pasted,
// marked.
class LabelValidator : public MaxUtf8LengthValidator {
public:
    LabelValidator()
        : MaxUtf8LengthValidator(64, MaxUtf8LengthValidator::AllowEmpty | MaxUtf8LengthValidator::MarkControlCharacters,
                                 nullptr)
    {
    }
};

// Hands every caller the same function-local instance, built on the first call. A QLineEdit does
// not take ownership of its validator, so one object can serve the label rows of several tabs as
// well as the check in validateChanges.
const QValidator* nameVerifier()
{
    static const LabelValidator kNameVerifier;
    return &kNameVerifier;
}

QString dotted(uint32_t value)
{
    return QHostAddress(value).toString();
}

uint32_t parsed(const QString& text)
{
    return QHostAddress(text).toIPv4Address();
}

// A label as the device reports it may hold control characters: each is shown as U+FFFD.
QString shownLabel(const QString& label)
{
    QString shown = label;
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    return shown;
}

// Gives -1 both for a row that was not built and for a group with nothing checked. Callers test id
// >= 0 before they send or compare it.
int selectedId(const QButtonGroup* group)
{
    return group ? group->checkedId() : -1;
}

// Checks a button from code, which emits no idClicked, so showing a device value does not run
// onIpAddressProtocolChanged. An id without a button leaves the selection as it was.
void selectId(QButtonGroup* group, int id)
{
    if (!group)
        return;
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
}

} // namespace

// The connection flags are worked out once here, while networkEditable asks the device about USB
// on each call. The sections are built and filled before connectDevice, so device reports arrive
// at a tab whose rows are already there.
IxorKavoSettingsTab::IxorKavoSettingsTab(std::shared_ptr<IxorKavoConnectedDevice> const& device, QWidget* parent)
    : KavoSettingsTab(parent),
      m_device(device),
      m_productId(device->productId()),
      m_connectionFlags(H::ConnectionTypeToConnectionFlags(device->getConnectionType()))
{
    buildDetailsSection();
    buildNetworkSection();
    buildPanelSection();
    endSettingsTab();
    connectDevice();
}

// Dialogs are created on the main window, not on the tab, so the tab has to dispose of its last
// one itself. The deletion is deferred to the event loop because a dialog may still be delivering
// a signal.
IxorKavoSettingsTab::~IxorKavoSettingsTab()
{
    if (m_dialog)
        m_dialog->deleteLater();
}

// True when the product allows the label to be changed over the connection in use. The masks share
// their bits with addAdjustmentMessageRow: an allowed mask of 1 (USB) against a connection flag of
// 2 (network) gives 0, so the label is read-only.
bool IxorKavoSettingsTab::labelEditable() const
{
    return (H::BonjourFlags(m_productId) & m_connectionFlags) != 0;
}

// Needs both a USB connection at this moment and bit 1 of the product's network mask. When false,
// the section shows a message and at most a read-only address in place of the editable rows.
bool IxorKavoSettingsTab::networkEditable() const
{
    return m_device->isUSBConnected() && (H::NetworkInfoFlags(m_productId) & 1) != 0;
}

bool IxorKavoSettingsTab::panelEditable() const
{
    return (H::PanelSettingsFlags(m_productId) & m_connectionFlags) != 0;
}

// Reads the radio button, not the device, so it follows a click at once. Id 0 is the DHCP button;
// a product without DHCP gives false whatever the group holds.
bool IxorKavoSettingsTab::dhcpSelected() const
{
    return H::HasDHCP(m_productId) && selectedId(m_protocol) == 0;
}

// Adds a line telling the operator how to reach a setting that is locked on the present
// connection. The text is also appended to m_adjustmentMessages, in the order the rows are added.
void IxorKavoSettingsTab::addAdjustmentMessageRow(int mask, const QString& text)
{
    auto* row = new QWidget(nullptr);
    row->setFixedWidth(620);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* image = new QLabel(row);
    image->setFixedWidth(228);
    image->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QString lead;
    QString picture;
    // The lowest set bit decides and the others are ignored: a mask of 3 (USB and network) gives
    // only the USB wording. With none of the three bits set, the row shows the bare text without a
    // picture.
    if (mask & 1) {
        lead = tr("Connect using USB ");
        picture = QStringLiteral(":/message_usb");
    } else if (mask & 2) {
        lead = tr("Connect over the network ");
        picture = QStringLiteral(":/message_ethernet");
    } else if (mask & 4) {
        lead = tr("Use the panel ");
        picture = QStringLiteral(":/message_panel");
    }
    if (!picture.isEmpty())
        image->setPixmap(GetHighDpiPixmapIfRequired(picture));
    layout->addWidget(image);
    layout->addSpacing(6);
    QLabel* label = CommonGui::label(CommonGui::Regular12, ColourPalette::kWinterSkyGray, row);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setText(lead + text);
    layout->addWidget(label);
    layout->addStretch();
    m_adjustmentMessages.append(lead + text);
    addControlRow(row);
}

void IxorKavoSettingsTab::buildDetailsSection()
{
    addSection(QString());
    const bool editable = labelEditable();
    if (!editable)
        addAdjustmentMessageRow(H::BonjourFlags(m_productId),
                                tr("to adjust the %1 name").arg(H::CategoryName(m_productId, false)));
    m_labelEdit = KavoRows::AddLineEdit(this, tr("Label:"), KavoRows::NoValidator);
    m_labelEdit->setStatusIconEnabled(false);
    m_labelEdit->setValidator(nameVerifier());
    m_labelEdit->setText(shownLabel(m_device->getDeviceName()));
    // Read-only rather than disabled or left out: the row exists in every case, so
    // resetDetailsSection and onDeviceNameChanged can write to it without asking whether the label
    // may be edited.
    m_labelEdit->setReadOnly(!editable);

    const int languageMask = H::LanguageFlags(m_productId);
    if (languageMask != 0) {
        m_languages = m_device->getSupportedLanguages();
        KavoComboBoxBuilder builder;
        // Each entry's id and position equal its index in m_languages, which is also the index the
        // device uses. Sorting or filtering the entries here would make Save send the wrong
        // language.
        for (size_t i = 0; i < m_languages.size(); ++i)
            builder.add(tr(Languages::nativeLanguageName(QString::fromStdString(m_languages[i])).toUtf8().constData()),
                        int(i));
        m_languageCombo = KavoRows::AddComboBox(this, tr("Language:"), builder);
        const uint32_t current = m_device->getCurrentLanguageIndex();
        // An index outside the reported list is not passed on, so the combo box keeps the
        // selection it was built with.
        if (current < m_languages.size())
            m_languageCombo->setCurrentIndex(int(current));
        // Bit 8 marks products whose language change has to be confirmed in validateLanguage. For
        // those the choice is locked while a firmware update is available.
        if ((languageMask & 8) && m_device->getFirmwareUpdateAvailable())
            m_languageCombo->setEnabled(false);
    }

    m_firmwareRow = KavoRows::AddFirmwareUpdate(this, m_device.get());
    connect(m_firmwareRow, &KavoFirmwareUpdateRow::updateFirmware, this, [this] { emit firmwareUpdateRequested(true); });
}

void IxorKavoSettingsTab::buildNetworkSection()
{
    // A mask of 0 means the product has no network settings, so no row is built. The other methods
    // test either this mask or the row pointers before they touch the section.
    const int networkMask = H::NetworkInfoFlags(m_productId);
    if (networkMask == 0)
        return;
    addSection(tr("Network"));
    const bool editable = networkEditable();
    // Refresh is offered when the section has something to edit: the address fields or the
    // connection priority. It reloads the rows from the device and sends nothing.
    if (editable || H::HasTethering(m_productId)) {
        FlatImageButton* refresh = addSectionButton(QStringLiteral(":/Refresh"));
        connect(refresh, &QAbstractButton::clicked, this, [this] { resetNetworkSection(); });
    }
    if (editable) {
        if (H::HasDHCP(m_productId)) {
            KavoRadioButtonRowBuilder builder;
            builder.add(tr("DHCP"), 0);
            builder.add(tr("Static IP"), 1);
            m_protocol = KavoRows::AddRadioButtons(this, tr("Protocol:"), builder);
            // idClicked fires for the operator's clicks only, so a protocol shown by a device
            // report is not sent back to the device.
            connect(m_protocol, &QButtonGroup::idClicked, this,
                    &IxorKavoSettingsTab::onIpAddressProtocolChanged);
        }
        m_ipEdit = KavoRows::AddLineEdit(this, tr("IP Address:"), KavoRows::NoValidator);
        m_maskEdit = KavoRows::AddLineEdit(this, tr("Subnet Mask:"), KavoRows::NoValidator);
        m_gatewayEdit = KavoRows::AddLineEdit(this, tr("Gateway:"), KavoRows::NoValidator);
        int field = IpSettingsValidator::IpAddressField;
        for (KavoSettingsLineEdit* edit : {m_ipEdit, m_maskEdit, m_gatewayEdit}) {
            // Each validator is given all three edits, so that it can judge its own field against
            // the others. The field number counts up from IpAddressField along the list, which
            // ties the order address, mask, gateway to the validator's numbering; reordering the
            // list would give a field another one's rule.
            edit->setValidator(new IpSettingsValidator(m_ipEdit, m_maskEdit, m_gatewayEdit, field++, edit));
            connect(edit, &QLineEdit::textChanged, this, &IxorKavoSettingsTab::onIpAddressStringChanged);
        }
        if (H::DisplayDNSAllowed(m_productId)) {
            m_primaryDnsEdit = KavoRows::AddLineEdit(this, tr("Primary DNS:"), KavoRows::NoValidator);
            m_secondaryDnsEdit = KavoRows::AddLineEdit(this, tr("Secondary DNS:"), KavoRows::NoValidator);
            // The DNS rows only display what the device reports; applyChanges does not read them.
            m_primaryDnsEdit->setEnabled(false);
            m_secondaryDnsEdit->setEnabled(false);
        }
    } else {
        addAdjustmentMessageRow(networkMask, tr("to adjust the network settings"));
        // The current address is left out only for a panel connected over USB; in the other
        // read-only cases it is shown below the message.
        if (!(m_device->isUSBConnected() && H::IsCategoryPanel(m_productId))) {
            m_currentIpEdit = KavoRows::AddLineEdit(this, tr("IP Address:"), KavoRows::NoValidator);
            m_currentIpEdit->setStatusIconEnabled(false);
            m_currentIpEdit->setReadOnly(true);
        }
    }
    if (H::HasTethering(m_productId)) {
        KavoRadioButtonRowBuilder builder;
        builder.add(tr("Ethernet"), 0);
        builder.add(tr("Mobile"), 1);
        m_priority = KavoRows::AddRadioButtons(this, tr("Connection Priority:"), builder);
        // Stays disabled until the device reports a priority;
        // onDeviceNetworkInterfacePriorityChanged enables it. Until then there is no device value
        // to compare a choice with, and Save skips the row.
        KavoButtonRowTBase(m_priority).setEnabled(false);
    }
    // Comes last because it fills the rows created above through the same slots that handle device
    // reports.
    resetNetworkSection();
}

void IxorKavoSettingsTab::buildPanelSection()
{
    if (!panelEditable())
        return;
    // m_panelSection also tells resetPanelSection and putBackSettings that the panel rows exist.
    m_panelSection = addSection(tr("Panel"));
    FlatImageButton* refresh = addSectionButton(QStringLiteral(":/Refresh"));
    connect(refresh, &QAbstractButton::clicked, this, [this] { resetPanelSection(true); });

    KavoRadioButtonRowBuilder modes;
    for (const auto& mode : H::GetAvailableSwitchingMode(m_productId))
        modes.add(tr(mode.second.toUtf8().constData()), mode.first);
    m_switchingMode = KavoRows::AddRadioButtons(this, tr("Switching Mode:"), modes);
    KavoRadioButtonRowBuilder dve;
    // The ids run opposite to the device's flag: id 0 is drop = true and id 1 is drop = false. The
    // same mapping holds for both keyer rows and is repeated wherever they are shown, compared or
    // sent.
    dve.add(tr("Drop with transition"), 0);
    dve.add(tr("Stay on with transition"), 1);
    m_dropDve = KavoRows::AddRadioButtons(this, tr("Picture in Picture Keyer:"), dve);
    KavoRadioButtonRowBuilder chroma;
    chroma.add(tr("Drop with transition"), 0);
    chroma.add(tr("Stay on with transition"), 1);
    m_dropChroma = KavoRows::AddRadioButtons(this, tr("Chroma Keyer:"), chroma);

    // Remembers the level to return to on Cancel, since slider moves reach the device at once.
    // onButtonLedBacklightLevelChanged replaces it with a saved level when the operator moves the
    // slider again after a Save.
    m_brightnessAtBuild = m_device->getButtonLedBacklightLevel();
    m_brightness = KavoRows::AddSliderWithEditableValue(this, tr("Button Brightness:"), 1, 100, 0, QString(), false,
                                                        m_brightnessAtBuild);
    m_brightness->setRealValue(m_brightnessAtBuild);
    selectId(m_switchingMode, int(m_device->getSwitchingMode()));
    selectId(m_dropDve, m_device->getDropDve() ? 0 : 1);
    selectId(m_dropChroma, m_device->getDropChroma() ? 0 : 1);
    // Connected after the starting value has been set, so that filling the row does not count as a
    // move by the operator or send a level. The mode and keyer rows have no such connection: they
    // wait for Save.
    connect(m_brightness, QOverload<double>::of(&KavoSettingsSliderWithEditableValue::valueChanged), this,
            &IxorKavoSettingsTab::onButtonLedBacklightLevelChanged);
}

void IxorKavoSettingsTab::connectDevice()
{
    // The tab is the context object of every connection made here, so they end with the tab even
    // though the shared device may live on.
    IxorKavoConnectedDevice* d = m_device.get();
    connect(d, &IxorKavoConnectedDevice::deviceNameChanged, this, &IxorKavoSettingsTab::onDeviceNameChanged);
    // Written and answered in one call: counted and answered at once.
    connect(d, &IxorKavoConnectedDevice::changeNotTaken, this, [this](const QString& setting) {
        changeSent();
        //: %1 names the setting, as its row does
        changeAnswered(tr("The device did not take the change of %1.").arg(setting));
    });
    // This test is wider than panelEditable: a product with panel settings gets these connections
    // even if the present connection does not allow editing and no rows were built. The slots
    // cope, as selectId ignores a null group and the brightness slot tests its slider.
    if (H::PanelSettingsFlags(m_productId) != 0) {
        connect(d, &IxorKavoConnectedDevice::switchingModeChanged, this, &IxorKavoSettingsTab::onDeviceSwitchingModeChanged);
        connect(d, &IxorKavoConnectedDevice::dropDveChanged, this, &IxorKavoSettingsTab::onDeviceDropDveChanged);
        connect(d, &IxorKavoConnectedDevice::dropChromaChanged, this, &IxorKavoSettingsTab::onDeviceDropChromaChanged);
        connect(d, &IxorKavoConnectedDevice::buttonLedBacklightLevelChanged, this,
                [this](uint32_t level) { onDeviceButtonLedBacklightLevelChanged(level); });
    }
    if (H::LanguageFlags(m_productId) != 0)
        connect(d, &IxorKavoConnectedDevice::languageChanged, this, &IxorKavoSettingsTab::onDeviceLanguageChanged);
    if (H::CanRecordOrStream(m_productId))
        connect(d, &IxorKavoConnectedDevice::recordAndStreamChanged, this,
                &IxorKavoSettingsTab::onDeviceRecordAndStreamChanged);
    connect(d, &IxorKavoConnectedDevice::networkSettingsChanged, this, &IxorKavoSettingsTab::onDeviceNetworkSettingsChanged);
    connect(d, &IxorKavoConnectedDevice::networkDnsChanged, this, &IxorKavoSettingsTab::onDeviceNetworkDnsChanged);
    connect(d, &IxorKavoConnectedDevice::networkInterfacePriorityChanged, this,
            [this](int id) { onDeviceNetworkInterfacePriorityChanged(uint32_t(id)); });
}

// ---- device to tab -----------------------------------------------------------------------------

void IxorKavoSettingsTab::onDeviceNameChanged(QString name)
{
    // Not while the operator types a new label: Save sends what is typed.
    if (m_labelEdit && m_labelEdit->text() != shownLabel(name))
        m_labelEdit->showDeviceText(shownLabel(name));
}

// A report moves the selection even if the operator has picked another mode and not saved it yet.
// A mode without a button changes nothing.
void IxorKavoSettingsTab::onDeviceSwitchingModeChanged(uint32_t mode)
{
    selectId(m_switchingMode, int(mode));
}

void IxorKavoSettingsTab::onDeviceDropDveChanged(bool dropDve)
{
    selectId(m_dropDve, dropDve ? 0 : 1);
}

void IxorKavoSettingsTab::onDeviceDropChromaChanged(bool dropChroma)
{
    selectId(m_dropChroma, dropChroma ? 0 : 1);
}

void IxorKavoSettingsTab::onDeviceButtonLedBacklightLevelChanged(double level)
{
    // A report is shown, not sent back.
    if (m_brightness) {
        // Without the blocker, setRealValue would emit valueChanged, and
        // onButtonLedBacklightLevelChanged would send the reported level back and record it as a
        // move by the operator.
        const QSignalBlocker blocker(m_brightness);
        m_brightness->setRealValue(level);
    }
}

void IxorKavoSettingsTab::onDeviceLanguageChanged(uint32_t currentLanguageIndex)
{
    if (m_languageCombo && currentLanguageIndex < m_languages.size())
        m_languageCombo->setCurrentIndex(int(currentLanguageIndex));
}

void IxorKavoSettingsTab::onDeviceRecordAndStreamChanged(bool, bool)
{
    // Not shown on the tab.
}

// Also called by resetNetworkSection with the values the device holds, so that a refresh and a
// report show the same thing. Text typed into the address fields and not yet saved is overwritten.
void IxorKavoSettingsTab::onDeviceNetworkSettingsChanged(bool dhcp, Triple currentAddress, Triple staticAddress)
{
    if (networkEditable()) {
        Triple shown = staticAddress;
        if (H::HasDHCP(m_productId)) {
            // The protocol is selected before the texts are set, because a changed text runs
            // onIpAddressStringChanged, which reads the selected protocol to decide on the status
            // icons.
            selectId(m_protocol, dhcp ? 0 : 1);
            for (QLineEdit* edit : {static_cast<QLineEdit*>(m_ipEdit), static_cast<QLineEdit*>(m_maskEdit),
                                    static_cast<QLineEdit*>(m_gatewayEdit)})
                edit->setReadOnly(dhcp);
            if (dhcp)
                shown = currentAddress;
        }
        m_ipEdit->setText(dotted(shown.address));
        m_maskEdit->setText(dotted(shown.netmask));
        m_gatewayEdit->setText(dotted(shown.gateway));
    } else if (m_currentIpEdit) {
        m_currentIpEdit->setText(dotted(currentAddress.address));
    }
}

void IxorKavoSettingsTab::onDeviceNetworkDnsChanged(uint32_t primaryDns, uint32_t secondaryDns)
{
    if (m_primaryDnsEdit && m_secondaryDnsEdit) {
        m_primaryDnsEdit->setText(dotted(primaryDns));
        m_secondaryDnsEdit->setText(dotted(secondaryDns));
    }
}

void IxorKavoSettingsTab::onDeviceNetworkInterfacePriorityChanged(uint32_t interfaceId)
{
    if (!m_priority)
        return;
    // The first reported priority makes the row usable. Enabling it comes before the selection,
    // and a later report simply repeats both steps.
    KavoButtonRowTBase(m_priority).setEnabled(true);
    selectId(m_priority, int(interfaceId));
}

// ---- user to device ----------------------------------------------------------------------------

void IxorKavoSettingsTab::onSwitchingModeChanged(int id)
{
    // Sends only a real difference. An id of -1, meaning no selection, is dropped before the cast,
    // which would otherwise turn it into a huge mode number.
    if (id >= 0 && uint32_t(id) != m_device->getSwitchingMode())
        m_device->setSwitchingMode(uint32_t(id));
}

void IxorKavoSettingsTab::onDropDveChanged(int id)
{
    // Id 0 stands for drop. With id 1 chosen and the device dropping, (1 == 0) is false and
    // differs from true, so false is sent.
    if (id >= 0 && (id == 0) != m_device->getDropDve())
        m_device->setDropDve(id == 0);
}

void IxorKavoSettingsTab::onDropChromaChanged(int id)
{
    if (id >= 0 && (id == 0) != m_device->getDropChroma())
        m_device->setDropChroma(id == 0);
}

// Runs for each slider move and sends the level at once, so the operator sees the effect before
// saving. That is why Cancel has to undo brightness, while an unsaved mode or keyer choice is only
// reselected on the tab.
void IxorKavoSettingsTab::onButtonLedBacklightLevelChanged(double value)
{
    // The device sends what differs from the level it was last asked for.
    if (m_brightnessKept) {
        // A level a Save got onto the device is what Cancel sends back after this move.
        m_brightnessAtBuild = m_device->getButtonLedBacklightLevel();
        // The saved level was read just above, before the new one goes out. Example: built at 40,
        // saved at 70, then moved to 80: the level to go back to becomes 70, and Cancel sends 70,
        // not 40. Clearing the flag keeps further moves from replacing it again.
        m_brightnessKept = false;
    }
    m_brightnessMoved = true;
    m_device->setButtonLedBacklightLevel(uint32_t(qRound(value)));
}

// Only selects the entry in the combo box; the language goes to the device in applyChanges, after
// validateLanguage has had it confirmed where needed.
void IxorKavoSettingsTab::onLanguageSelectionChanged(int index)
{
    if (m_languageCombo && index >= 0 && size_t(index) < m_languages.size())
        m_languageCombo->setCurrentIndex(index);
}

// Under DHCP the fields show an address the operator cannot edit, so their validity icons are
// turned off. The rows are absent on a read-only tab, hence the null test.
void IxorKavoSettingsTab::onIpAddressStringChanged()
{
    const bool show = !dhcpSelected();
    for (KavoSettingsLineEdit* edit : {m_ipEdit, m_maskEdit, m_gatewayEdit})
        if (edit)
            edit->setStatusIconEnabled(show);
}

// Unlike the address fields, the protocol is sent as soon as it is clicked, not on Save. The other
// network checks can therefore ask the device whether DHCP is on instead of reading the radio
// buttons.
void IxorKavoSettingsTab::onIpAddressProtocolChanged(int id)
{
    const bool dhcp = id == 0;
    for (KavoSettingsLineEdit* edit : {m_ipEdit, m_maskEdit, m_gatewayEdit})
        if (edit)
            edit->setReadOnly(dhcp);
    onIpAddressStringChanged();
    if (dhcp != m_device->getDhcpEnabled()) {
        // Only the first change records the earlier state. Going from DHCP to static and back
        // leaves m_dhcpBefore at true and m_dhcpSent at true, so changesLeftOnDevice reports
        // nothing.
        if (!m_dhcpBefore)
            m_dhcpBefore = m_device->getDhcpEnabled();
        m_dhcpSent = dhcp;
        m_device->setDhcpEnabled(dhcp);
    }
}

// ---- revert --------------------------------------------------------------------------------------

void IxorKavoSettingsTab::resetDetailsSection()
{
    m_labelEdit->setText(shownLabel(m_device->getDeviceName()));
    if (m_languageCombo) {
        const uint32_t index = m_device->getCurrentLanguageIndex();
        if (index < m_languages.size())
            m_languageCombo->setCurrentIndex(int(index));
    }
}

void IxorKavoSettingsTab::resetNetworkSection()
{
    // Feeds the device's present values through the report slots, so that the rules for DHCP,
    // read-only fields and missing rows are kept in one place.
    onDeviceNetworkSettingsChanged(m_device->getDhcpEnabled(), m_device->getCurrentIpAddress(),
                                   m_device->getStaticIpAddress());
    if (H::DisplayDNSAllowed(m_productId))
        onDeviceNetworkDnsChanged(m_device->getPrimaryDns(), m_device->getSecondaryDns());
    if (H::HasTethering(m_productId)) {
        // If no priority has been reported, the row is left disabled rather than showing a made-up
        // choice.
        if (const std::optional<int> priority = m_device->getNetworkInterfacePriority())
            onDeviceNetworkInterfacePriorityChanged(uint32_t(*priority));
    }
}

// With undoBrightness the level from before the operator's moves is restored on the device;
// without it the device is only read. The mode and keyer rows are only reselected, as their
// choices were not sent before Save.
void IxorKavoSettingsTab::resetPanelSection(bool undoBrightness)
{
    if (!m_panelSection)
        return;
    selectId(m_switchingMode, int(m_device->getSwitchingMode()));
    selectId(m_dropDve, m_device->getDropDve() ? 0 : 1);
    selectId(m_dropChroma, m_device->getDropChroma() ? 0 : 1);
    if (!m_brightness)
        return;
    // Undoes brightness moves made while the tab was open, whether or not the device has reported
    // them yet: the level at build goes back unless it is what the device was last asked for.
    // A level another client set since the last move stays as it set it.
    const QSignalBlocker blocker(m_brightness);
    m_brightnessLeft = false;
    // The operator moved the slider, but the device no longer holds the level this program asked
    // for. Example: built at 40, moved to 70, then set to 55 by another client: the slider shows
    // 55, nothing is sent, and m_brightnessLeft becomes true because 55 differs from 40.
    if (undoBrightness && m_brightnessMoved && !m_device->holdsOwnButtonLedBacklightLevel()) {
        m_brightnessLeft = m_device->getButtonLedBacklightLevel() != m_brightnessAtBuild;
        m_brightness->setRealValue(m_device->getButtonLedBacklightLevel());
        return;
    }
    // After a Save has kept the level, the row shows what the device holds instead of the older
    // level.
    const bool back = undoBrightness && !m_brightnessKept;
    m_brightness->setRealValue(back ? m_brightnessAtBuild : m_device->getButtonLedBacklightLevel());
    // Built at 40 and moved to 70 with no one else changing it: 40 is sent back. After
    // keepOnDevice the moved flag is false, so a saved level is not undone.
    if (undoBrightness && m_brightnessMoved)
        m_device->setButtonLedBacklightLevel(m_brightnessAtBuild);
}

// Undoes what the operator did. The brightness may be sent to the device; a DHCP change already
// sent is not taken back, and changesLeftOnDevice names it instead.
void IxorKavoSettingsTab::revertChanges()
{
    resetDetailsSection();
    if (H::NetworkInfoFlags(m_productId) != 0)
        resetNetworkSection();
    resetPanelSection(true);
}

// Reloads the rows like revertChanges but leaves the brightness on the device as it is, so this
// sends nothing.
void IxorKavoSettingsTab::showDeviceValues()
{
    resetDetailsSection();
    if (H::NetworkInfoFlags(m_productId) != 0)
        resetNetworkSection();
    resetPanelSection(false);
}

// Names the brightness under the same conditions in which resetPanelSection(true) sends the
// earlier level: the slider was moved and the device still holds this program's level.
QStringList IxorKavoSettingsTab::putBackSettings() const
{
    if (m_panelSection && m_brightness && m_brightnessMoved && m_device->holdsOwnButtonLedBacklightLevel())
        return {tr("Button Brightness")};
    return {};
}

// Answers from the flag set by the latest resetPanelSection, so it has to be asked after the
// revert it is meant to describe.
QStringList IxorKavoSettingsTab::leftAsAnotherClientSet() const
{
    if (m_brightnessLeft)
        return {tr("Button Brightness")};
    return {};
}

QStringList IxorKavoSettingsTab::changesLeftOnDevice() const
{
    // Both values are empty until the operator's first protocol change is sent. They are compared
    // with each other, not with the device, so only changes made on this tab count.
    if (m_protocol && m_dhcpSent && m_dhcpBefore && *m_dhcpSent != *m_dhcpBefore)
        return {tr("Network")};
    return {};
}

void IxorKavoSettingsTab::keepOnDevice(const QStringList& settings)
{
    // Settings are matched by their translated names, so this text has to stay the same as the one
    // used in editedSettings and changeName.
    if (!m_brightness || !settings.contains(tr("Button Brightness")))
        return;
    // The level the device took stays: Cancel sends back only a later move.
    m_brightnessKept = true;
    // Clearing this stops a later revert from sending the old level; the next slider move sets it
    // again.
    m_brightnessMoved = false;
}

// ---- save ----------------------------------------------------------------------------------------

QMainWindow* IxorKavoSettingsTab::mainWindow() const
{
    // The parent chain is tried first, so that a dialog opens over the window holding this tab;
    // any other main window is a fallback. Callers must accept null, in which case no dialog is
    // shown.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* main = qobject_cast<QMainWindow*>(w))
            return main;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w))
            return main;
    return nullptr;
}

// Keeps one dialog at a time. It is shown without blocking, so the caller returns at once and the
// answer arrives through the dialog's signals. The earlier dialog is deleted later because its own
// signal may have led here.
void IxorKavoSettingsTab::showDialog(CommonDialog* dialog)
{
    if (m_dialog)
        m_dialog->deleteLater();
    m_dialog = dialog;
    dialog->show();
    dialog->raise();
}

// First step of a Save. It ends in languageValidated on every path: at once when nothing needs
// confirming, otherwise when the operator answers. The page does its checking and saving from that
// signal.
void IxorKavoSettingsTab::validateLanguage()
{
    if (!m_languageCombo) {
        emit languageValidated();
        return;
    }
    const int index = m_languageCombo->currentIndex();
    // No entry for the index: no language change.
    const bool change = index >= 0 && size_t(index) < m_languages.size() &&
        uint32_t(index) != m_device->getCurrentLanguageIndex();
    QMainWindow* window = mainWindow();
    // Only a real change on a product with bit 8 needs a confirmation. Without a main window to
    // show the question on, the change counts as allowed.
    if (change && (H::LanguageFlags(m_productId) & 8) && window) {
        auto* dialog = new ConfirmLanguageUpdateDialog(window, H::CategoryName(m_productId, true),
                                                       H::CategoryName(m_productId, false));
        // The handlers of languageValidated run inside the emit below and may lead to the dialog's
        // deletion; the guarded pointer then reads null and close is skipped.
        QPointer<ConfirmLanguageUpdateDialog> guard(dialog);
        auto answer = [this, guard](bool allowed) {
            // Must be set before the signal, because validateChanges and applyChanges read it in
            // the calls that follow from it.
            m_applyAllowed = allowed;
            emit languageValidated();
            if (guard)
                guard->close();
        };
        connect(dialog, &CommonDialog::yesClicked, this, [answer] { answer(true); });
        // No refuses the whole Save for this tab, not just the language: applyChanges returns
        // before sending anything.
        connect(dialog, &CommonDialog::noClicked, this, [answer] { answer(false); });
        showDialog(dialog);
        return;
    }
    m_applyAllowed = true;
    emit languageValidated();
}

// True only if the fields differ from the device's static address and a static address is in use.
// The triple is filled from the fields even when the answer is false, unless the rows are missing.
bool IxorKavoSettingsTab::staticAddressToSend(Triple& triple) const
{
    if (!m_ipEdit || !m_maskEdit || !m_gatewayEdit)
        return false;
    triple.address = parsed(m_ipEdit->text());
    triple.netmask = parsed(m_maskEdit->text());
    triple.gateway = parsed(m_gatewayEdit->text());
    // Without a protocol row the product is treated as static only. Otherwise the device's state
    // decides, since the fields hold the DHCP address while DHCP is on.
    const bool staticInUse = !m_protocol || !m_device->getDhcpEnabled();
    return staticInUse && triple != m_device->getStaticIpAddress();
}

bool IxorKavoSettingsTab::validateChanges(bool withDialog)
{
    // After a No to the language question there is nothing to check. Returning true lets the page
    // go on, and applyChanges then sends nothing.
    if (!m_applyAllowed)
        return true;
    QMainWindow* window = mainWindow();
    // Always returns false, so a caller can refuse and explain in one statement. applyChanges
    // passes withDialog as false and gets the same verdict silently.
    auto refuseAddress = [this, withDialog, window](const QString& reason) {
        if (withDialog && window) {
            auto* dialog = new NetworkSettingsErrorDialog(window);
            dialog->setMessage(reason);
            connect(dialog, &CommonDialog::closeClicked, dialog, &QWidget::close);
            showDialog(dialog);
        }
        return false;
    };
    // A keystroke or paste an address field refused leaves it showing what was not typed: named,
    // whatever the field shows.
    if (m_ipEdit && m_maskEdit && m_gatewayEdit && (!m_protocol || !m_device->getDhcpEnabled())) {
        const std::pair<KavoSettingsLineEdit*, QString> fields[] = {
            {m_ipEdit, tr("IP Address")}, {m_maskEdit, tr("Subnet Mask")}, {m_gatewayEdit, tr("Gateway")}};
        // The first field with refused input, in the order address, mask, gateway, is reported and
        // the rest wait for the next Save. This comes before the comparison with the device,
        // because a refused keystroke can leave the old address standing and look like no change.
        for (const auto& field : fields) {
            if (!field.first->inputRefused())
                continue;
            const QString text = field.first->text().trimmed();
            return refuseAddress(
                text.isEmpty()
                    //: %1 names the field
                    ? tr("Part of what was typed into the %1 was refused; the field is empty.").arg(field.second)
                    //: %1 names the field, %2 is what it shows after a refused keystroke
                    : tr("Part of what was typed into the %1 was refused; check the address %2.")
                          .arg(field.second, text));
        }
    }
    Triple triple;
    // An unchanged address is not checked, so settings the device already holds cannot block the
    // saving of other changes.
    if (staticAddressToSend(triple)) {
        QString reason;
        if (!IpSettingsValidator::validateIpSettings(IpSettingsValidator::AllFields, m_ipEdit->text(),
                                                     m_maskEdit->text(), m_gatewayEdit->text(), reason))
            return refuseAddress(reason);
    }
    // Compares with the label as shown, U+FFFD included, so a device label with control characters
    // passes as long as the operator leaves it alone.
    if (labelEditable() && m_labelEdit->text() != shownLabel(m_device->getDeviceName())) {
        QString text = m_labelEdit->text();
        int position = 0;
        // An empty label or one with a line break is never sent: Save stops and says why.
        QString reason;
        // Tested separately because the validator accepts an empty label to let the operator clear
        // the field while typing.
        if (text.isEmpty())
            reason = tr("The Label is empty; type a label to save it.");
        else if (holdsControlCharacters(text))
            reason = tr("The Label holds a control character or a line break, which a label cannot hold; remove it "
                        "to save the label.");
        // The reason is still empty when only the validator objects, for example to white space at
        // an end; the dialog is then given no reason text. The validator works on the local copy,
        // so the field itself is not altered.
        if (!reason.isEmpty() || nameVerifier()->validate(text, position) != QValidator::Acceptable) {
            if (withDialog && window) {
                auto* dialog = new DeviceNameErrorDialog(window, H::CategoryName(m_productId, false), reason);
                connect(dialog, &CommonDialog::closeClicked, dialog, &QWidget::close);
                showDialog(dialog);
            }
            return false;
        }
    }
    return true;
}

// Checks again without dialogs before the first send, so an invalid field stops the whole tab
// instead of leaving it half applied. Each step sends only what differs from the device, so an
// unchanged tab sends nothing.
void IxorKavoSettingsTab::applyChanges()
{
    if (!m_applyAllowed || !validateChanges(false))
        return;
    Triple triple;
    if (staticAddressToSend(triple))
        m_device->setStaticIpAddress(triple);

    // Without a reported priority the row stays disabled and only this step is skipped.
    if (m_priority && H::HasTethering(m_productId)) {
        const int id = selectedId(m_priority);
        const std::optional<int> current = m_device->getNetworkInterfacePriority();
        // Needs a choice, a reported priority and a difference between them; an empty optional
        // means the device has not said what it uses.
        if (id >= 0 && current && *current != id)
            m_device->setNetworkInterfacePriority(id);
    }

    if (labelEditable() && m_labelEdit->text() != shownLabel(m_device->getDeviceName())) {
        const QString text = m_labelEdit->text().trimmed();
        // The label as shown is not a change of the label.
        if (!text.isEmpty() && text != shownLabel(m_device->getDeviceName())) {
            m_device->setDeviceName(text);
            // Announces the new name on the device's behalf, so that listeners see it without
            // waiting for a report. This tab is one of them and shows the stored, trimmed text if
            // the field differs from it.
            emit m_device->deviceNameChanged(text);
        }
    }

    // The three button rows are built together, so the mode row stands for all of them. Each
    // handler does its own comparison with the device.
    if (m_switchingMode) {
        onSwitchingModeChanged(selectedId(m_switchingMode));
        onDropDveChanged(selectedId(m_dropDve));
        onDropChromaChanged(selectedId(m_dropChroma));
    }
    // Compared after rounding: a slider at 49.6 against a device level of 50 gives 50 on both
    // sides and sends nothing.
    if (m_brightness && uint32_t(qRound(m_brightness->realValue())) != m_device->getButtonLedBacklightLevel())
        onButtonLedBacklightLevelChanged(m_brightness->realValue());
    if (m_languageCombo) {
        const int index = m_languageCombo->currentIndex();
        if (index >= 0 && size_t(index) < m_languages.size() && uint32_t(index) != m_device->getCurrentLanguageIndex())
            m_device->setCurrentLanguageIndex(uint32_t(index));
    }
}

// The same tests as applyChanges: a setting is an edit exactly when Save would send it.
QStringList IxorKavoSettingsTab::editedSettings() const
{
    QStringList edits;
    for (const QString& name : {tr("Network"), tr("Connection Priority"), tr("Label"), tr("Switching Mode"),
                                tr("Picture in Picture Keyer"), tr("Chroma Keyer"), tr("Button Brightness"),
                                tr("Language")}) {
        const QVariant shown = settingValue(name, false);
        const QVariant held = settingValue(name, true);
        // A setting counts only if both sides have a value. An unreported priority or an address
        // under DHCP is invalid on at least one side and so is not listed as an edit.
        if (shown.isValid() && held.isValid() && shown != held)
            edits << name;
    }
    return edits;
}

// Invalid where the row is absent, the value cannot be sent (a static address while DHCP is on,
// an empty label, no selection) or the device has not reported it.
QVariant IxorKavoSettingsTab::settingValue(const QString& setting, bool onDevice) const
{
    // Picks the side asked for. Both arguments are worked out first, so the row and the device are
    // read in either case.
    auto either = [onDevice](const QVariant& shown, const QVariant& held) { return onDevice ? held : shown; };
    if (setting == tr("Network")) {
        Triple triple;
        if (!m_ipEdit || !m_maskEdit || !m_gatewayEdit)
            return {};
        const Triple device = m_device->getStaticIpAddress();
        const bool staticInUse = !m_protocol || !m_device->getDhcpEnabled();
        if (!staticInUse)
            return {};
        triple.address = parsed(m_ipEdit->text());
        triple.netmask = parsed(m_maskEdit->text());
        triple.gateway = parsed(m_gatewayEdit->text());
        const Triple& value = onDevice ? device : triple;
        // Both sides go through dotted, so addresses are compared by value and not by how they
        // were typed. The order is address, mask, gateway.
        return QStringList{dotted(value.address), dotted(value.netmask), dotted(value.gateway)};
    }
    if (setting == tr("Connection Priority")) {
        if (!m_priority || !H::HasTethering(m_productId))
            return {};
        const int id = selectedId(m_priority);
        const std::optional<int> current = m_device->getNetworkInterfacePriority();
        return either(id >= 0 ? QVariant(id) : QVariant(), current ? QVariant(*current) : QVariant());
    }
    if (setting == tr("Label")) {
        if (!labelEditable())
            return {};
        const QString held = shownLabel(m_device->getDeviceName());
        // The device's label as shown is no edit, whatever white space it has.
        const QString text = m_labelEdit->text() == held ? held : m_labelEdit->text().trimmed();
        return either(text.isEmpty() ? QVariant() : QVariant(text), held);
    }
    if (setting == tr("Switching Mode") && m_switchingMode) {
        const int mode = selectedId(m_switchingMode);
        // The selection is converted to uint32_t, as onSwitchingModeChanged does before comparing,
        // so both sides are held as mode numbers. No selection gives an invalid value instead of a
        // wrapped -1.
        return either(mode >= 0 ? QVariant(uint32_t(mode)) : QVariant(), m_device->getSwitchingMode());
    }
    if (setting == tr("Picture in Picture Keyer") && m_dropDve) {
        const int dve = selectedId(m_dropDve);
        // Turns the button id into the device's flag: id 0 gives true (drop), id 1 gives false.
        return either(dve >= 0 ? QVariant(dve == 0) : QVariant(), m_device->getDropDve());
    }
    if (setting == tr("Chroma Keyer") && m_dropChroma) {
        const int chroma = selectedId(m_dropChroma);
        return either(chroma >= 0 ? QVariant(chroma == 0) : QVariant(), m_device->getDropChroma());
    }
    if (setting == tr("Button Brightness") && m_brightness)
        return either(uint32_t(qRound(m_brightness->realValue())), m_device->getButtonLedBacklightLevel());
    if (setting == tr("Language") && m_languageCombo) {
        const int index = m_languageCombo->currentIndex();
        return either(index >= 0 && size_t(index) < m_languages.size() ? QVariant(uint32_t(index)) : QVariant(),
                      m_device->getCurrentLanguageIndex());
    }
    return {};
}

// Turns a block into the row names the operator knows, for messages about it. A network interface
// block with two address keys and a Priority key gives "Network, Connection Priority".
QString IxorKavoSettingsTab::changeName(const BlockProtocol::Block& block)
{
    namespace Panel = Protocols::IxorMiniPanelSettings;
    namespace Device = Protocols::IxorSwitcherDevice;
    namespace Lang = Protocols::Language;
    using BlockProtocol::StringUtils::stringCompareCaseInsensitive;
    const std::string& name = block.name();
    QStringList names;
    auto add = [&names](const QString& text) {
        // Several keys can belong to one row, as with the address and mask under Network, so each
        // name is kept once, in order of first appearance.
        if (!names.contains(text))
            names << text;
    };
    for (const auto& kv : block.keyValues()) {
        const std::string& key = kv.first;
        if (stringCompareCaseInsensitive(name, Panel::blockName())) {
            if (stringCompareCaseInsensitive(key, Panel::keyText(Panel::Tags::SwitchingMode)))
                add(tr("Switching Mode"));
            else if (stringCompareCaseInsensitive(key, Panel::keyText(Panel::Tags::DropPictureInPictureKey)))
                add(tr("Picture in Picture Keyer"));
            else if (stringCompareCaseInsensitive(key, Panel::keyText(Panel::Tags::DropChromaKey)))
                add(tr("Chroma Keyer"));
            else if (stringCompareCaseInsensitive(key, Panel::keyText(Panel::Tags::ButtonLedBacklightLevel)))
                add(tr("Button Brightness"));
            else
                add(QString::fromStdString(key));
        } else if (stringCompareCaseInsensitive(name, Device::blockName())) {
            add(stringCompareCaseInsensitive(key, Device::keyText(Device::Tags::Label)) ? tr("Label")
                                                                                        : QString::fromStdString(key));
        } else if (stringCompareCaseInsensitive(name, Lang::blockName())) {
            // Any key in a language block means the same row, so the key itself is not looked at.
            add(tr("Language"));
        } else if (name.rfind("NETWORK INTERFACE", 0) == 0) {
            // Matched as a prefix, so that text after "NETWORK INTERFACE" in the block name does
            // not matter. Unlike the other block names, the prefix is compared with its case.
            add(stringCompareCaseInsensitive(key, "Priority") ? tr("Connection Priority") : tr("Network"));
        } else {
            return QString(); // requests and blocks the tab does not change
        }
    }
    return names.join(QStringLiteral(", "));
}

// ---- page ------------------------------------------------------------------------------------------

IxorKavoSettingsPage::IxorKavoSettingsPage(KavoProductCard* card, std::shared_ptr<ConnectedDevice> device)
    : KavoSettingsPage(card, std::move(device))
{
}

// Starts a Save but sends nothing itself: each tab first settles its language question, and
// onLanguageValidated carries on from there. A press while the page is closing or still waiting
// for answers is ignored.
void IxorKavoSettingsPage::onSavePressed()
{
    if (isClosing() || isAwaitingAnswers())
        return;
    // An edit in progress commits before anything is read.
    footer()->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < numTabs(); ++i) {
        if (auto* tab = qobject_cast<IxorKavoSettingsTab*>(getTab(i))) {
            // Connected before validateLanguage, which may emit the signal during the call. The
            // connection outlasts a refused Save, and without UniqueConnection the next press
            // would add a second one and run the handler twice.
            connect(tab, &IxorKavoSettingsTab::languageValidated, this, &IxorKavoSettingsPage::onLanguageValidated,
                    Qt::UniqueConnection);
            tab->validateLanguage();
        }
    }
}

void IxorKavoSettingsPage::onLanguageValidated()
{
    // Every field is checked before anything is sent; a refusal keeps the page open.
    for (int i = 0; i < numTabs(); ++i) {
        if (auto* tab = qobject_cast<IxorKavoSettingsTab*>(getTab(i)))
            if (!tab->validateChanges(true))
                return;
    }
    // Reached only when no tab has refused; the base page's own Save then takes over.
    KavoSettingsPage::onSavePressed();
}
