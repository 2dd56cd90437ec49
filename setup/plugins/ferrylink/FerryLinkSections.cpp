/*
 * Builds the rows of the settings tab for identity, interface choices, network and factory reset,
 * and ties them to the device's block handlers. A control's edit goes to a handler's setter, and
 * the handler's notification brings the reported value back to the row. Network interface edits
 * collect in their handler until applyChanges() applies them, while the other settings are passed
 * on when the control changes. The first values are kept so that revertChanges() can send them
 * back. Handlers are held by reference and must outlive the sections, whose destructors remove the
 * notifications.
 */
#include "FerryLinkSections.h"

#include "IpSettingsValidator.h"

#include "CardButtons.h"
#include "CommonGui.h"
#include "ConnectedDevice.h"
#include "KavoProductCard.h"
#include "KavoSettingsPage.h"
#include "KavoVisibleDevice.h"
#include "SetupColourPalette.h"
#include "SetupValidators.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QSignalBlocker>

#include <arpa/inet.h>

namespace {

// Whether the settings page that holds `widget` is waiting for the answers of a Save.
bool savingPage(QObject* widget)
{
    // The climb starts at the widget itself and the nearest page answers; a null widget, or one
    // outside a settings page, counts as not saving.
    for (QObject* o = widget; o; o = o->parent())
        if (auto* page = qobject_cast<KavoSettingsPage*>(o))
            return page->isAwaitingAnswers();
    return false;
}

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string toUtf8(const QString& text)
{
    return text.toStdString();
}

QString dotted(in_addr address)
{
    char buffer[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address, buffer, sizeof buffer))
        return QString();
    return QString::fromLatin1(buffer);
}

// Text that does not parse reads as 0.0.0.0.
in_addr parseAddress(const QString& text)
{
    in_addr address{};
    // inet_pton() returns 1 just for a complete address, so a text with three of the four numbers
    // becomes zero, the same as an empty one.
    if (inet_pton(AF_INET, text.trimmed().toLatin1().constData(), &address) != 1)
        address.s_addr = 0;
    return address;
}

QString dnsText(const std::vector<in_addr>& list, size_t index)
{
    // A zero entry and one past the end both show as an empty field: with a single server in the
    // list, index 1 gives no text.
    if (index >= list.size() || list[index].s_addr == 0)
        return QString();
    return dotted(list[index]);
}

// The longest name the device takes, in bytes of UTF-8.
constexpr int kNameBytes = 63;

// The name's rules; a name too long, or with a control character or a line break, keeps the
// field wrong (as typed or pasted) rather than dropping the keystroke or the paste.
class FriendlyNameValidator : public MaxUtf8LengthValidator {
public:
    // The base class gets 64, one above the limit, because validate() below decides on length
    // before the base class sees the text.
    FriendlyNameValidator(QObject* parent)
        : MaxUtf8LengthValidator(kNameBytes + 1, MaxUtf8LengthValidator::MarkControlCharacters, parent)
    {
    }
    State validate(QString& text, int& position) const override
    {
        // Counts bytes, not characters: 21 characters of three bytes make 63 and pass on to the
        // base class, while 22 make 66 and leave the field Intermediate. QLineEdit keeps such text
        // but does not report it as acceptable input.
        if (text.toUtf8().size() > kNameBytes)
            return Intermediate;
        return MaxUtf8LengthValidator::validate(text, position);
    }
};

// Text set from code emits no editingFinished, so nothing is sent back; textChanged still
// refreshes the field's status icon.
void setTextQuietly(QLineEdit* edit, const QString& text)
{
    // setText() also clears the line edit's modified flag, by which the network rows tell typed
    // text from shown text.
    edit->setText(text);
}

} // namespace

// ---- typed rows ------------------------------------------------------------------------------

template <>
void KavoComboBoxBuilderT<std::string>::add(const QString& text, const std::string& value)
{
    // add(), set() and get() have to agree on the form a value takes in the QVariant: a locale
    // travels as QString and an audio meter as uint. Changing one of them means changing the other
    // two.
    m_builder.add(text, QVariant(fromUtf8(value)));
}

template <>
void KavoComboBoxBuilderT<UISettingsBlockHandler::AudioMeterType>::add(const QString& text,
                                                                      const UISettingsBlockHandler::AudioMeterType& value)
{
    m_builder.add(text, QVariant(uint(value)));
}

template <>
void KavoComboBoxBuilderT<int>::add(const QString& text, const int& value)
{
    m_builder.add(text, QVariant(value));
}

template <>
bool KavoComboBoxT<std::string>::set(const std::string& value)
{
    return KavoComboBoxTBase::set(QVariant(fromUtf8(value)));
}

template <>
bool KavoComboBoxT<std::string>::get(std::string& value) const
{
    QVariant data;
    // Without a stored value the caller's variable is left untouched, so the result has to be
    // tested before the value is used.
    if (!KavoComboBoxTBase::get(data))
        return false;
    value = toUtf8(data.toString());
    return true;
}

template <>
bool KavoComboBoxT<UISettingsBlockHandler::AudioMeterType>::set(const UISettingsBlockHandler::AudioMeterType& value)
{
    return KavoComboBoxTBase::set(QVariant(uint(value)));
}

template <>
bool KavoComboBoxT<UISettingsBlockHandler::AudioMeterType>::get(UISettingsBlockHandler::AudioMeterType& value) const
{
    QVariant data;
    if (!KavoComboBoxTBase::get(data))
        return false;
    value = UISettingsBlockHandler::AudioMeterType(data.toUInt());
    return true;
}

// ---- SectionBase -----------------------------------------------------------------------------

SectionBase::SectionBase(KavoSettingsTab* tab)
    : QObject(tab)
    , m_tab(tab)
{
}

SectionBase::~SectionBase() = default;

bool SectionBase::pageSaving() const
{
    return savingPage(m_tab);
}

void SectionBase::resendEdits(const char* block, const std::vector<Resend>& steps) const
{
    // Read once before the steps run, because a step may itself change what counts as edited. A
    // step whose setting already matches the device is skipped.
    const QStringList edited = editedSettings();
    for (const Resend& step : steps) {
        if (edited.contains(FerryLinkSettingCaption(block, step.first)))
            step.second();
    }
}

QStringList SectionBase::putBackSettings() const { return captionsWhere(&PutBack::sendsBack); }

QStringList SectionBase::captionsWhere(std::function<bool()> PutBack::*holds) const
{
    QStringList names;
    // holds names one of the std::function members of PutBack, so one loop serves both lists. That
    // member must be set in each entry, as calling an empty std::function throws.
    for (const PutBack& putBack : m_putBacks)
        if ((putBack.*holds)())
            names << putBack.caption;
    return names;
}

void SectionBase::keepOnDevice(const QStringList& settings)
{
    // Entries are matched by caption and unknown captions are ignored, so the list may also name
    // settings of other sections.
    for (const PutBack& putBack : m_putBacks)
        if (settings.contains(putBack.caption))
            putBack.keep();
}

QStringList SectionBase::leftAsSet() const { return captionsWhere(&PutBack::left); }

// ---- IdentitySection -------------------------------------------------------------------------

const std::vector<std::pair<std::string, QString>>& IdentitySection::languageTable()
{
    // The first part is compared exactly with the locale names the device reports, and the order
    // here is the order in the combo box.
    static const std::vector<std::pair<std::string, QString>> table = {
        {"en_US.UTF-8", QStringLiteral("English")},      {"zh_CN.UTF-8", QStringLiteral("中文")},
        {"ja_JP.UTF-8", QStringLiteral("日本語")},       {"ko_KR.UTF-8", QStringLiteral("한국어")},
        {"es_ES.UTF-8", QStringLiteral("Español")},      {"de_DE.UTF-8", QStringLiteral("Deutsch")},
        {"fr_FR.UTF-8", QStringLiteral("Français")},     {"pl_PL.UTF-8", QStringLiteral("Polski")},
        {"ru_RU.UTF-8", QStringLiteral("Русский")},      {"it_IT.UTF-8", QStringLiteral("Italiano")},
        {"pt_BR.UTF-8", QStringLiteral("Português")},    {"tr_TR.UTF-8", QStringLiteral("Türkçe")},
        {"uk_UA.UTF-8", QStringLiteral("українська")},
    };
    return table;
}

const std::vector<std::pair<IdentitySection::AudioMeterType, QString>>& IdentitySection::audioMeterTable()
{
    // The captions are translated on the first call and then kept, so a translator installed later
    // does not change them.
    static const std::vector<std::pair<AudioMeterType, QString>> table = {
        {AudioMeterType::VuMinus18dB, tr("VU (-18dbFS)")},
        {AudioMeterType::VuMinus20dB, tr("VU (-20dbFS)")},
        {AudioMeterType::PpmMinus18dB, tr("PPM (-18dbFS)")},
        {AudioMeterType::PpmMinus20dB, tr("PPM (-20dbFS)")},
    };
    return table;
}

IdentitySection::IdentitySection(ConnectedDevice* device, IdentityBlockHandler& identity, UISettingsBlockHandler& ui,
                                 KavoSettingsTab* tab)
    : SectionBase(tab)
    , m_identity(identity)
    , m_ui(ui)
{
    tab->addSection(QString());

    m_nameEdit = KavoRows::AddLineEdit(tab, tr("Name:"), KavoRows::NonEmpty);
    m_nameEdit->setValidator(new FriendlyNameValidator(m_nameEdit));
    connect(m_nameEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_nameEdit->setToolTip(nameProblem(text)); });
    // The device's name at build time is what revertChanges() sends back, so it is recorded before
    // the field can be edited.
    m_initialName = identity.getFriendlyName();
    followPutBack("IDENTITY", "Label", m_initialName, [this] { return m_identity.getFriendlyName(); },
                  m_identity, IdentityBlockHandler::FriendlyNameChanged);
    m_nameEdit->setText(fromUtf8(m_initialName.value()));
    connect(m_nameEdit, &QLineEdit::editingFinished, this, &IdentitySection::onNameControlChanged);

    const std::vector<std::string> locales = ui.getAvailableLocales();
    // A choice needs at least two locales. With fewer the row is not built, which is why later
    // code asks m_language.exists() first.
    if (locales.size() > 1) {
        KavoComboBoxBuilderT<std::string> builder;
        for (const auto& row : languageTable()) {
            // Offers the locales that both the device and the table know, in the table's order;
            // one that the table lacks gets no row.
            if (std::find(locales.begin(), locales.end(), row.first) != locales.end())
                builder.add(row.second, row.first);
        }
        builder.build(m_language, tab, tr("Language:"), 200);
        m_initialLocale = ui.getCurrentLocale();
        followPutBack("UI SETTINGS", "Current Locale", m_initialLocale, [this] { return m_ui.getCurrentLocale(); },
                      m_ui, UISettingsBlockHandler::CurrentLocaleChanged);
        // currentIndexChanged is emitted for changes made by code too, so the first value is set
        // before the slot is connected and does not count as an edit.
        m_language.set(m_initialLocale.value());
        connect(m_language.combo(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &IdentitySection::onLanguageControlChange);
    }

    // Without a connected device there is no firmware row, and firmwareUpdateRequested is then not
    // emitted from here.
    if (device) {
        m_firmwareRow = KavoRows::AddFirmwareUpdate(tab, device);
        connect(m_firmwareRow, &KavoFirmwareUpdateRow::updateFirmware, this, &IdentitySection::onFirmwareUpdateRequested);
    }

    const std::vector<AudioMeterType> meters = ui.getAvailableAudioMeters();
    if (meters.size() > 1) {
        KavoComboBoxBuilderT<AudioMeterType> builder;
        for (const auto& row : audioMeterTable()) {
            if (std::find(meters.begin(), meters.end(), row.first) != meters.end())
                builder.add(row.second, row.first);
        }
        builder.build(m_audioMeter, tab, tr("Audio Meters:"), 200);
        m_initialAudioMeter = ui.getCurrentAudioMeter();
        followPutBack("UI SETTINGS", "Current Audio Meter", m_initialAudioMeter,
                      [this] { return m_ui.getCurrentAudioMeter(); }, m_ui,
                      UISettingsBlockHandler::CurrentAudioMeterChanged);
        // Set before the slot is connected, for the same reason as the language.
        m_audioMeter.set(m_initialAudioMeter.value());
        connect(m_audioMeter.combo(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &IdentitySection::onAudioMeterControlChange);
    }

    // Registered last, when the rows that the callbacks write to exist.
    m_identityId = identity.setNotification(
        [this](ChangeSet<IdentityBlockHandler::Change> changes) { onIdentityChange(changes); });
    m_uiId = ui.setNotification([this](ChangeSet<UISettingsBlockHandler::Change> changes) { onUISettingsChange(changes); });
}

IdentitySection::~IdentitySection()
{
    // The callbacks capture this, so they have to be gone before the section is.
    IdentityBlockHandler::removeNotification(m_identityId);
    m_ui.removeNotification(m_uiId);
}

QString IdentitySection::nameRefusal()
{
    return tr("The Name holds a control character or a line break, which a name cannot hold; remove it to save the "
              "name.");
}

QString IdentitySection::nameLengthRefusal(int bytes)
{
    //: %1 is the name's length in bytes, %2 the most the device takes
    return tr("The Name is %1 bytes long in UTF-8, and the device takes at most %2; shorten it to save the name.")
        .arg(bytes)
        .arg(kNameBytes);
}

QString IdentitySection::nameProblem(const QString& text)
{
    if (holdsControlCharacters(text))
        return nameRefusal();
    // Measures the trimmed text, since that is what is sent. A 63-byte name with a space after it
    // passes here, although the validator, which counts the space, marks the field.
    const int bytes = text.trimmed().toUtf8().size();
    return bytes > kNameBytes ? nameLengthRefusal(bytes) : QString();
}

void IdentitySection::onNameControlChanged()
{
    // A marked field is never sent: its text is not a name the device takes, or not what was typed.
    const QString name = m_nameEdit->text().trimmed();
    if (name.isEmpty() || !nameProblem(m_nameEdit->text()).isEmpty() || m_nameEdit->inputRefused())
        return;
    // A new acceptable name replaces one that was kept after a refusal.
    m_keptName.clear();
    // editingFinished comes on Return and again when the field loses focus; the second one finds
    // the same name here and sends nothing. onIdentityChange() clears m_sentName once the device
    // reports a name.
    if (name == m_sentName)
        return;
    m_sentName = name;
    m_initialName.markEdited();
    m_identity.setFriendlyName(toUtf8(name));
    emit deviceNameChanged(name);
}

void IdentitySection::applyChanges()
{
    // A name not sent yet (its edit never finished) or refused at the last Save. A marked field
    // stops the Save with its reason, unless it still shows the device's own name.
    const QString text = m_nameEdit->text();
    const QString name = text.trimmed();
    // Tested before the comparison with the device's name: after a refused keystroke the field may
    // still show that very name, and the Save is stopped all the same.
    if (m_nameEdit->inputRefused()) {
        //: %1 is what the field shows after a refused keystroke
        tab()->refuseSave(tr("Part of what was typed into the Name was refused; check the name %1.").arg(name),
                          m_nameEdit);
        return;
    }
    // Compares the untrimmed text, so an untouched field passes even if the device's own name
    // would break the rules below.
    if (text == fromUtf8(m_identity.getFriendlyName()))
        return;
    const QString problem = name.isEmpty() ? tr("The Name is empty; type a name to save it.") : nameProblem(text);
    if (!problem.isEmpty()) {
        tab()->refuseSave(problem, m_nameEdit);
        return;
    }
    // Skips a name already on its way, and one that differs from the device's just by surrounding
    // spaces.
    if (name == m_sentName || name == fromUtf8(m_identity.getFriendlyName()))
        return;
    m_sentName = name;
    m_initialName.markEdited();
    m_identity.setFriendlyName(toUtf8(name));
    emit deviceNameChanged(name);
}

void IdentitySection::onLanguageControlChange(int)
{
    // The index is ignored because locales the device lacks shift the rows; the code stored with
    // the selected row is what counts.
    std::string code;
    if (!m_language.get(code))
        return;
    m_initialLocale.markEdited();
    m_ui.setCurrentLocale(code);
}

void IdentitySection::onAudioMeterControlChange(int)
{
    AudioMeterType type;
    if (!m_audioMeter.get(type))
        return;
    m_initialAudioMeter.markEdited();
    m_ui.setCurrentAudioMeter(type);
}

void IdentitySection::onFirmwareUpdateRequested()
{
    emit firmwareUpdateRequested(true);
}

void IdentitySection::onIdentityChange(const ChangeSet<IdentityBlockHandler::Change>& changes)
{
    if (!changes.contains(IdentityBlockHandler::FriendlyNameChanged))
        return;
    const QString name = fromUtf8(m_identity.getFriendlyName());
    // The device has reported a name, so typing the same one again may send it again.
    m_sentName.clear();
    if (keepsRefusedEdit(changes))
        m_keptName = m_nameEdit->text().trimmed();
    // While a refused name is kept, other reports leave the field alone. If "Stage" was refused
    // and the device reports "Hall", the field still shows "Stage"; a later report of "Stage" ends
    // the keeping and normal updates resume.
    if (!m_keptName.isEmpty()) {
        if (name != m_keptName)
            return;
        m_keptName.clear();
    }
    // Not while the operator types a new name: it goes out when the edit ends.
    m_nameEdit->showDeviceText(name);
    emit deviceNameChanged(name);
}

void IdentitySection::onUISettingsChange(const ChangeSet<UISettingsBlockHandler::Change>& changes)
{
    if (changes.contains(UISettingsBlockHandler::CurrentLocaleChanged) && m_language.exists())
        m_language.set(m_ui.getCurrentLocale());
    if (changes.contains(UISettingsBlockHandler::CurrentAudioMeterChanged) && m_audioMeter.exists())
        m_audioMeter.set(m_ui.getCurrentAudioMeter());
}

void IdentitySection::revertChanges()
{
    // Cleared before the old name is sent, because onIdentityChange() would otherwise hold back
    // the device's report of it in favour of the kept one.
    m_keptName.clear();
    m_sentName.clear();
    m_initialName.revert([this](const std::string& name) {
        m_identity.setFriendlyName(name);
        emit deviceNameChanged(fromUtf8(name));
    });
    m_initialLocale.revert([this](const std::string& code) { m_ui.setCurrentLocale(code); });
    m_initialAudioMeter.revert([this](AudioMeterType type) { m_ui.setCurrentAudioMeter(type); });
}

void IdentitySection::showDeviceValues()
{
    m_keptName.clear();
    m_sentName.clear();
    // A value the device has not reported yet is skipped, and its row stays as it is.
    if (m_identity.hasFriendlyName()) {
        const QString name = fromUtf8(m_identity.getFriendlyName());
        setTextQuietly(m_nameEdit, name);
        emit deviceNameChanged(name);
    }
    if (m_language.exists() && m_ui.hasCurrentLocale())
        m_language.set(m_ui.getCurrentLocale());
    if (m_audioMeter.exists() && m_ui.hasCurrentAudioMeter())
        m_audioMeter.set(m_ui.getCurrentAudioMeter());
}

QStringList IdentitySection::editedSettings() const
{
    QStringList names;
    const QString name = m_nameEdit->text().trimmed();
    // Compared with what the device reports now, not with the value at build time, so an edit the
    // device has taken no longer counts. An empty name is not listed either.
    if (!name.isEmpty() && m_identity.hasFriendlyName() && name != fromUtf8(m_identity.getFriendlyName()))
        names << FerryLinkSettingCaption("IDENTITY", "Label");
    std::string code;
    if (m_language.exists() && m_language.get(code) && m_ui.hasCurrentLocale() && code != m_ui.getCurrentLocale())
        names << FerryLinkSettingCaption("UI SETTINGS", "Current Locale");
    AudioMeterType meter;
    if (m_audioMeter.exists() && m_audioMeter.get(meter) && m_ui.hasCurrentAudioMeter() &&
        meter != m_ui.getCurrentAudioMeter())
        names << FerryLinkSettingCaption("UI SETTINGS", "Current Audio Meter");
    return names;
}

// ---- NetworkSection --------------------------------------------------------------------------

NetworkSection::NetworkSection(NetworkBlockHandler& network, NetworkInterfaceBlockHandler& interfaces,
                               KavoSettingsTab* tab, std::unordered_set<Options> options)
    : SectionBase(tab)
    , m_network(network)
    , m_interfaces(interfaces)
{
    tab->addSection(tr("Network"));
    if (options.count(RefreshButton)) {
        FlatImageButton* refresh = tab->addSectionButton(QStringLiteral(":/Refresh"));
        connect(refresh, &QAbstractButton::clicked, this,
                &NetworkSection::onResetClicked);
    }

    KavoRadioButtonRowBuilderT<bool> protocol;
    protocol.add(tr("DHCP"), true);
    protocol.add(tr("Static IP"), false);
    protocol.build(m_protocol, tab, tr("Protocol:"));
    // buttonClicked follows a click and not setChecked(), so showing the device's protocol through
    // code does not come back as an edit.
    connect(m_protocol.buttons(), QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &NetworkSection::onDhcpControlChanged);

    m_address = KavoRows::AddLineEdit(tab, tr("IP Address:"), KavoRows::IpAddress);
    m_mask = KavoRows::AddLineEdit(tab, tr("Subnet Mask:"), KavoRows::IpAddress);
    m_gateway = KavoRows::AddLineEdit(tab, tr("Gateway:"), KavoRows::IpAddress);
    // The three are checked together: mask, address class, subnet and gateway.
    int field = IpSettingsValidator::IpAddressField;
    // field++ numbers the validators in list order, so this order has to match the field constants
    // that start at IpAddressField.
    for (KavoSettingsLineEdit* edit : {m_address, m_mask, m_gateway}) {
        edit->setValidator(new IpSettingsValidator(m_address, m_mask, m_gateway, field++, edit));
        connect(edit, &QLineEdit::textChanged, this, [this] {
            // The three are judged together, so a change in one can alter the verdict on the
            // others; the icons of all three are therefore gone over.
            for (KavoSettingsLineEdit* e : {m_address, m_mask, m_gateway})
                e->setStatusIconEnabled(!e->isReadOnly());
        });
    }
    connect(m_address, &QLineEdit::editingFinished, this, &NetworkSection::onAddressChange);
    connect(m_mask, &QLineEdit::editingFinished, this, &NetworkSection::onAddressChange);
    connect(m_gateway, &QLineEdit::editingFinished, this, &NetworkSection::onGatewayChange);
    // Without this option both DNS pointers stay null, which the code shared by both variants has
    // to allow for.
    if (options.count(DnsServers)) {
        m_primaryDns = KavoRows::AddLineEdit(tab, tr("Primary DNS:"), KavoRows::IpAddressOrEmpty);
        m_secondaryDns = KavoRows::AddLineEdit(tab, tr("Secondary DNS:"), KavoRows::IpAddressOrEmpty);
        connect(m_primaryDns, &QLineEdit::editingFinished, this, &NetworkSection::onPrimaryDnsChange);
        connect(m_secondaryDns, &QLineEdit::editingFinished, this, &NetworkSection::onSecondaryDnsChange);
    }

    // Comes after the DNS rows are made, as it fills them too, and before the notifications that
    // call it again.
    onNetworkConfigurationChange();
    m_networkId = network.setNotification(
        [this](ChangeSet<NetworkBlockHandler::Change>) { onNetworkConfigurationChange(); });
    m_interfacesId = interfaces.setNotification([this](int, ChangeSet<Protocols::NetworkInterfaceBlock::Tags> changes) {
        // A Save the device refused or did not answer keeps what was typed, for the next Save.
        if (changes.failed())
            keepEdits(changes);
        else
            onNetworkConfigurationChange();
    });
}

void NetworkSection::keepEdits(const ChangeSet<Protocols::NetworkInterfaceBlock::Tags>& failed)
{
    using T = Protocols::NetworkInterfaceBlock::Tags;
    const int i = defaultInterface();
    bool dhcp = false;
    // With no default interface or no protocol chosen there is nothing to put the edits back on.
    if (i < 0 || !m_protocol.get(dhcp))
        return;
    if (failed.contains(T::DynamicIP))
        m_interfaces.setDynamicIP(i, dhcp);
    // Address and mask form one setting, so both fields are read again even if just one of them
    // was typed.
    if (failed.contains(T::StaticAddresses)) {
        NetworkInterfaceBlockHandler::AddressPair pair{};
        pair.address = parseAddress(m_address->text());
        pair.netmask = parseAddress(m_mask->text());
        m_interfaces.setStaticAddresses(i, {pair});
    }
    if (failed.contains(T::StaticGateway))
        m_interfaces.setStaticGateway(i, parseAddress(m_gateway->text()));
    if (failed.contains(T::StaticDnsServers) && m_primaryDns && m_secondaryDns) {
        // Both calls change the same list, the second building on what the first has stored.
        setDNSServerByIndex(0, m_primaryDns->text());
        setDNSServerByIndex(1, m_secondaryDns->text());
    }
}

NetworkSection::~NetworkSection()
{
    // Both callbacks capture this and write to the rows, so they are removed before the section
    // goes.
    m_network.removeNotification(m_networkId);
    m_interfaces.removeNotification(m_interfacesId);
}

int NetworkSection::defaultInterface() const
{
    const int index = m_network.getDefaultInterface();
    // An index outside the reported interfaces becomes -1, which the callers test for: with one
    // interface 0 is valid and 1 gives -1, and with none each index does.
    return index >= 0 && index < m_network.getInterfaceCount() ? index : -1;
}

void NetworkSection::applyChanges()
{
    const int i = defaultInterface();
    if (i < 0)
        return;
    // Starts as true so that the checks below run just for a chosen static setup. Under DHCP the
    // fields show what the device obtained and hold nothing to check.
    bool dhcp = true;
    if (m_protocol.get(dhcp) && !dhcp) {
        // An address the device cannot use is never sent; the user is told which field is wrong.
        const std::pair<KavoSettingsLineEdit*, QString> fields[] = {{m_address, tr("IP Address")},
                                                                    {m_mask, tr("Subnet Mask")},
                                                                    {m_gateway, tr("Gateway")},
                                                                    {m_primaryDns, tr("Primary DNS")},
                                                                    {m_secondaryDns, tr("Secondary DNS")}};
        // Refused keystrokes come first, because what is left in the field may be a valid address
        // that differs from the one intended. The first such field stops the Save.
        for (const auto& field : fields) {
            KavoSettingsLineEdit* edit = field.first;
            if (edit && edit->inputRefused()) {
                const QString text = edit->text().trimmed();
                tab()->refuseSave(
                    text.isEmpty()
                        //: %1 names the field
                        ? tr("Part of what was typed into the %1 was refused; the field is empty.").arg(field.second)
                        //: %1 names the field, %2 is what it shows after a refused keystroke
                        : tr("Part of what was typed into the %1 was refused; check the address %2.")
                              .arg(field.second, text),
                    edit);
                return;
            }
        }
        QString reason;
        // Checks address, mask and gateway as a set, since each may be valid alone and still not
        // fit the others.
        if (!IpSettingsValidator::validateIpSettings(IpSettingsValidator::AllFields, m_address->text(), m_mask->text(),
                                                     m_gateway->text(), reason)) {
            tab()->refuseSave(reason);
            return;
        }
        for (KavoSettingsLineEdit* dns : {m_primaryDns, m_secondaryDns}) {
            // A read-only DNS field cannot hold an edit, so its content does not stop the Save.
            if (dns && !dns->isReadOnly() && !dns->hasAcceptableInput()) {
                tab()->refuseSave(tr("The DNS server %1 is not an IP address.").arg(dns->text()), dns);
                return;
            }
        }
    }
    // Reached under DHCP too, so a switch from static to DHCP is applied without the address
    // checks.
    m_interfaces.apply(i);
}

QStringList NetworkSection::editedSettings() const
{
    // Edits wait in the handler until Save; those of the default interface are the section's.
    using T = Protocols::NetworkInterfaceBlock::Tags;
    QStringList names;
    const int i = defaultInterface();
    if (i < 0)
        return names;
    // A field typed in and not left yet holds an edit too.
    auto typed = [](std::initializer_list<const QLineEdit*> edits) {
        // The modified flag is set by typing and cleared by setText() and by the change slots. An
        // edit therefore counts through its field at first, and through the handler's pending edit
        // after the field is left.
        for (const QLineEdit* e : edits)
            if (e && e->isModified())
                return true;
        return false;
    };
    struct Key {
        T tag;
        const char* key;
        bool typed;
    };
    // Dynamic IP has no typed state because a click on the protocol goes straight to the handler.
    // Address and mask share a caption, as do the two DNS fields, so an edit of either lists the
    // setting once.
    for (const Key& key : {Key{T::DynamicIP, "Dynamic IP", false},
                           Key{T::StaticAddresses, "Static Addresses", typed({m_address, m_mask})},
                           Key{T::StaticGateway, "Static Gateway", typed({m_gateway})},
                           Key{T::StaticDnsServers, "Static DNS Servers", typed({m_primaryDns, m_secondaryDns})}}) {
        if (key.typed || m_interfaces.hasPendingEdit(i, key.tag))
            names << FerryLinkSettingCaption("NETWORK INTERFACE", key.key);
    }
    return names;
}

void NetworkSection::revertChanges()
{
    const int i = defaultInterface();
    if (i >= 0)
        m_interfaces.reset(i);
}

void NetworkSection::showDeviceValues()
{
    // The edits kept in the handler go; the rows show what the device reported.
    revertChanges();
    onNetworkConfigurationChange();
}

void NetworkSection::onResetClicked()
{
    revertChanges();
}

void NetworkSection::onNetworkConfigurationChange()
{
    // Emptied first, so that no old address stays on show when there is no default interface or it
    // has no address.
    for (QLineEdit* edit : {m_address, m_mask, m_gateway})
        setTextQuietly(edit, QString());
    const int i = defaultInterface();
    if (i < 0)
        return;
    const bool dhcp = m_interfaces.getDynamicIP(i);
    m_protocol.set(dhcp);
    // DHCP shows the addresses in use and static mode the configured ones. The rows have room for
    // one address, so the first in the list is taken.
    const auto addresses = dhcp ? m_interfaces.getCurrentAddresses(i) : m_interfaces.getStaticAddresses(i);
    if (!addresses.empty()) {
        setTextQuietly(m_address, dotted(addresses.front().address));
        setTextQuietly(m_mask, dotted(addresses.front().netmask));
    }
    setTextQuietly(m_gateway, dotted(dhcp ? m_interfaces.getCurrentGateway(i) : m_interfaces.getStaticGateway(i)));
    if (m_primaryDns && m_secondaryDns) {
        std::vector<in_addr> list;
        bool readOnly = true;
        // The DNS fields can be edited just when the interface reports both lists and is static,
        // because edits are stored through the interface handler. Otherwise the lists of the
        // network block are shown read-only.
        if (m_interfaces.hasStaticDnsServers(i) && m_interfaces.hasCurrentDnsServers(i)) {
            list = dhcp ? m_interfaces.getCurrentDnsServers(i) : m_interfaces.getStaticDnsServers(i);
            readOnly = dhcp;
        } else {
            list = dhcp ? m_network.getCurrentDnsServers() : m_network.getStaticDnsServers();
        }
        setTextQuietly(m_primaryDns, dnsText(list, 0));
        setTextQuietly(m_secondaryDns, dnsText(list, 1));
        m_primaryDns->setReadOnly(readOnly);
        m_secondaryDns->setReadOnly(readOnly);
    }
    for (KavoSettingsLineEdit* edit : {m_address, m_mask, m_gateway}) {
        // Under DHCP the three are for display, so they are locked and their status icons are off.
        edit->setReadOnly(dhcp);
        edit->setStatusIconEnabled(!dhcp);
    }
}

void NetworkSection::onDhcpControlChanged()
{
    const int i = defaultInterface();
    bool dhcp = false;
    if (i < 0 || !m_protocol.get(dhcp))
        return;
    m_interfaces.setDynamicIP(i, dhcp);
    // Reloads the rows at once, so that they change between the addresses in use and the
    // configured ones without waiting for a Save.
    onNetworkConfigurationChange();
}

void NetworkSection::onAddressChange()
{
    const int i = defaultInterface();
    // editingFinished also comes when a field is merely visited and left; without this test that
    // would store an edit nobody made.
    if (i < 0 || !(m_address->isModified() || m_mask->isModified()))
        return;
    // Both halves go out together. One that does not parse is stored as zero, and applyChanges()
    // checks the texts before a static setup is applied.
    NetworkInterfaceBlockHandler::AddressPair pair{};
    pair.address = parseAddress(m_address->text());
    pair.netmask = parseAddress(m_mask->text());
    // The edit passes from the field to the handler here, and editedSettings() finds it there as
    // pending.
    m_address->setModified(false);
    m_mask->setModified(false);
    m_interfaces.setStaticAddresses(i, {pair});
}

void NetworkSection::onGatewayChange()
{
    const int i = defaultInterface();
    if (i < 0 || !m_gateway->isModified())
        return;
    // Clearing the flag leaves the text alone, so the gateway can still be read on the next line.
    m_gateway->setModified(false);
    m_interfaces.setStaticGateway(i, parseAddress(m_gateway->text()));
}

void NetworkSection::onPrimaryDnsChange()
{
    if (!m_primaryDns->isModified())
        return;
    // Cleared so that leaving the field again without typing does not store the same server twice.
    m_primaryDns->setModified(false);
    setDNSServerByIndex(0, m_primaryDns->text());
}

void NetworkSection::onSecondaryDnsChange()
{
    if (!m_secondaryDns->isModified())
        return;
    m_secondaryDns->setModified(false);
    setDNSServerByIndex(1, m_secondaryDns->text());
}

void NetworkSection::setDNSServerByIndex(int index, const QString& text)
{
    const int i = defaultInterface();
    if (i < 0 || index < 0)
        return;
    // Starts from the stored list, so that changing one server keeps the other.
    std::vector<in_addr> list = m_interfaces.getStaticDnsServers(i);
    // Setting index 1 in an empty list makes two entries, the first of them zero, so the secondary
    // server keeps its place.
    if (list.size() < size_t(index) + 1)
        list.resize(size_t(index) + 1, in_addr{});
    list[size_t(index)] = parseAddress(text);
    // Empty entries are dropped from the end and not from the front. Clearing the primary of two
    // servers leaves a zero and the secondary; clearing the secondary after that leaves an empty
    // list.
    while (!list.empty() && list.back().s_addr == 0)
        list.pop_back();
    m_interfaces.setStaticDnsServers(i, std::move(list));
}

// ---- FerryLinkNetworkSection ------------------------------------------------------------------

FerryLinkNetworkSection::FerryLinkNetworkSection(AdministrationBlockHandler& administration,
                                                 NetworkBlockHandler& network, NetworkInterfaceBlockHandler& interfaces,
                                                 KavoSettingsTab* tab)
    : NetworkSection(network, interfaces, tab, {NetworkSection::DnsServers})
    , m_administration(administration)
{
    // The box says "disable" while the device's flag says "enabled", so each transfer between the
    // two is inverted.
    m_box = KavoRows::AddCheckBox(tab, QString(), tr("Disable remote configuration via Ethernet"));
    m_networkAccessAtBuild = administration.getNetworkAccessEnabled();
    followPutBack("ADMINISTRATION", "Network Access Enabled", m_networkAccessAtBuild,
                  [this] { return m_administration.getNetworkAccessEnabled(); }, m_administration,
                  AdministrationBlockHandler::NetworkAccessEnabledChanged);
    // setChecked() emits toggled when the state changes, so the first value is set before the slot
    // is connected.
    m_box->setChecked(!m_networkAccessAtBuild.value());
    connect(m_box, &QCheckBox::toggled, this, &FerryLinkNetworkSection::onEthernetControlToggled);
    m_administrationId = administration.setNotification([this](ChangeSet<AdministrationBlockHandler::Change> changes) {
        if (!changes.contains(AdministrationBlockHandler::NetworkAccessEnabledChanged) || keepsRefusedEdit(changes))
            return;
        // Without the blocker, showing the device's value would emit toggled, which would mark an
        // edit and send the value back.
        const QSignalBlocker blocker(m_box);
        m_box->setChecked(!m_administration.getNetworkAccessEnabled());
    });
}

FerryLinkNetworkSection::~FerryLinkNetworkSection()
{
    m_administration.removeNotification(m_administrationId);
}

void FerryLinkNetworkSection::onEthernetControlToggled(bool checked)
{
    m_networkAccessAtBuild.markEdited();
    m_administration.setNetworkAccessEnabled(!checked);
}

void FerryLinkNetworkSection::applyChanges()
{
    // The interface settings are applied first; the box is then sent again if it still disagrees
    // with the device.
    NetworkSection::applyChanges();
    resendEdits("ADMINISTRATION",
                {{"Network Access Enabled", [this] { onEthernetControlToggled(m_box->isChecked()); }}});
}

QStringList FerryLinkNetworkSection::editedSettings() const
{
    QStringList names = NetworkSection::editedSettings();
    // Equal means different here, because the box is the inverse of the flag: a ticked box with
    // access still enabled is an edit, and a ticked box with access disabled is not.
    if (m_administration.hasNetworkAccessEnabled() && m_box->isChecked() == m_administration.getNetworkAccessEnabled())
        names << FerryLinkSettingCaption("ADMINISTRATION", "Network Access Enabled");
    return names;
}

void FerryLinkNetworkSection::showDeviceValues()
{
    NetworkSection::showDeviceValues();
    // Without a reported flag the box keeps its state rather than showing a guessed one.
    if (!m_administration.hasNetworkAccessEnabled())
        return;
    const QSignalBlocker blocker(m_box);
    m_box->setChecked(!m_administration.getNetworkAccessEnabled());
}

void FerryLinkNetworkSection::revertChanges()
{
    NetworkSection::revertChanges();
    m_networkAccessAtBuild.revert([this](bool enabled) {
        m_administration.setNetworkAccessEnabled(enabled);
        // The box shows the flag at build again, whether or not the device had taken the edit.
        const QSignalBlocker blocker(m_box);
        m_box->setChecked(!enabled);
    });
}

// ---- reset -------------------------------------------------------------------------------------

FactoryResetDialog::FactoryResetDialog(const QString& modelName, QMainWindow* window)
    : CommonDialog(tr("Factory Reset"), window)
{
    //: %1 is the device's model name.
    showTwoTexts(tr("Reset Settings?"),
                 tr("Your %1 will be restored to the default factory settings and will reboot.")
                     .arg(modelName.toHtmlEscaped()));
    showTwoButtons(tr("Cancel"), tr("Reset"));
    // The dialog is made along with its section and stays hidden until the reset button is
    // pressed.
    hide();
}

ResetSection::ResetSection(ShutdownBlockHandler& shutdown, ConnectedDevice const* device, KavoProductCard* card,
                           KavoSettingsTab* tab)
    : SectionBase(tab)
    , m_shutdown(shutdown)
    , m_card(card)
{
    QString model;
    if (device) {
        if (const auto potential = device->getPotentialDevice())
            if (const auto info = potential->getModelInfo())
                model = info->name;
    }
    // The dialog veils the main window; without one there is nothing to confirm on.
    QMainWindow* window = card ? card->getMainWindow() : qobject_cast<QMainWindow*>(tab->window());
    // Without a window m_dialog stays null, and pressing the button then does nothing, so a reset
    // is not sent unconfirmed.
    if (window) {
        m_dialog = new FactoryResetDialog(model, window);
        connect(m_dialog, &CommonDialog::yesClicked, this, &ResetSection::onFactoryResetConfirmed);
        connect(m_dialog, &CommonDialog::noClicked, this, &ResetSection::onFactoryResetDeclined);
    }

    tab->addSection(tr("Reset"));
    m_button = KavoRows::AddPushButton(tab, QString(), tr("Factory Reset"));
    connect(m_button, &QPushButton::clicked, this, &ResetSection::onFactoryResetPressed);
}

ResetSection::~ResetSection()
{
    // The dialog was made for the window and not as a child of the section, so the section deletes
    // it. Deleting null does nothing when there is none.
    delete m_dialog.data();
}

void ResetSection::onFactoryResetPressed()
{
    if (!m_dialog)
        return;
    // Placed anew on each press, as the main window may have moved since the last one.
    m_dialog->positionOverMainWindow();
    m_dialog->show();
    m_dialog->raise();
}

void ResetSection::onFactoryResetConfirmed()
{
    if (m_dialog)
        m_dialog->hide();
    // Sent before the card closes, because closing may take this section with it; nothing here
    // uses the section after that.
    m_shutdown.factoryReset();
    if (m_card)
        m_card->close();
}

void ResetSection::onFactoryResetDeclined()
{
    if (m_dialog)
        m_dialog->hide();
}
