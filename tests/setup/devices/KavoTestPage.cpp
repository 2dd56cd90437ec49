/*
 * Connects a simulated device's identity and display settings to the controls of a settings page.
 * The device owns the two block handlers; the tab fills its controls from them, and applying sends
 * the values that differ back through the same handlers. Each sent value is remembered until the
 * handler's notification comes, which is then reported to the page as success or as a reason for
 * failure. The tab shares ownership of the device, so the handlers stay alive while the tab is
 * subscribed to them. A separate pair of functions supplies a network manager and a discovery
 * record for the same kind of device.
 */
#include "KavoTestPage.h"

#include "DeviceFakes.h"
#include "IpSettingsValidator.h"
#include "KavoProductCard.h"
#include "NativeLanguageNames.h"

namespace {

QString utf8(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// ---- device -----------------------------------------------------------------------------------

KavoTestDevice::KavoTestDevice(KavoVisibleDevice* visible, std::shared_ptr<PotentialDevice> const& potential)
    : BlockProtocolDevice(visible, potential), m_identity(getBlockProtocolClient()), m_ui(getBlockProtocolClient())
{
    // The change set is ignored: any notification, a failed change included, becomes one
    // reported() signal. The returned id is kept because the destructor needs it to unsubscribe.
    m_identityNote = m_identity.setNotification([this](ChangeSet<IdentityBlockHandler::Change>) { emit reported(); });
    m_uiNote = m_ui.setNotification([this](ChangeSet<UISettingsBlockHandler::Change>) { emit reported(); });
}

KavoTestDevice::~KavoTestDevice()
{
    // Both callbacks capture this, so they are taken out before the members and the base class are
    // torn down.
    IdentityBlockHandler::removeNotification(m_identityNote);
    m_ui.removeNotification(m_uiNote);
}

std::vector<BlockProtocol::BlockDescription> KavoTestDevice::getBlockDescriptions()
{
    return {versionBlockHandler().getBlockDescription(), m_identity.getBlockDescription(), m_ui.getBlockDescription()};
}

void KavoTestDevice::buildProductPages(KavoProductCard* card)
{
    // shared_from_this needs a std::shared_ptr that already owns the device, so this can't run
    // from a constructor or on a device on the stack. It yields a pointer to the base type, hence
    // the cast. The page and its tab then share ownership of the device.
    auto self = std::static_pointer_cast<KavoTestDevice>(shared_from_this());
    auto* page = new KavoTestPage(card, self);
    // A negative value keeps the page's own wait times. Zero or more replaces both of them with
    // the same number, so 50 gives 50 ms for each.
    if (disconnectWaitMs >= 0)
        page->setWaitTimesForTesting(disconnectWaitMs, disconnectWaitMs);
    // m_page is a QPointer: it does not own the page and turns null when the page is deleted.
    m_page = page;
    card->addPage(page);
    // The card is the receiver here and the context object of the lambda below, so Qt drops both
    // connections when the card goes and the captured pointer is not used after that.
    connect(page, &KavoSettingsPage::closePage, card, &QWidget::close);
    connect(page->tab->firmware, &KavoFirmwareUpdateRow::updateFirmware, card,
            [card] { emit card->firmwareUpdateRequested(false); });
}

// ---- tab --------------------------------------------------------------------------------------

KavoTestTab::KavoTestTab(std::shared_ptr<KavoTestDevice> device, QWidget* parent)
    : KavoSettingsTab(parent), m_device(std::move(device))
{
    // The parameter has been moved into m_device and is empty by now, so the rest of the
    // constructor must go through the member.
    KavoTestDevice* d = m_device.get();
    addHeader(QStringLiteral("Simulated Device"), QString(), true);
    addBookmark(QStringLiteral("General"));
    addSection(QStringLiteral("Device"));
    model = KavoRows::AddLabel(this, QStringLiteral("Model:"), QString());
    name = KavoRows::AddLineEdit(this, QStringLiteral("Name:"), KavoRows::NonEmpty);
    firmware = KavoRows::AddFirmwareUpdate(this, d);
    identify = KavoRows::AddPushButton(this, QStringLiteral("Identify:"), QStringLiteral("Flash Tally"));

    addSection(QStringLiteral("Display"));
    KavoComboBoxBuilder languages;
    // Each entry shows the language's native name and carries the locale code as its value; the
    // code is what refresh() selects and applyChanges() sends. The list is read once, so locales
    // reported after this point do not appear in an open tab.
    for (const std::string& code : d->uiSettings().getAvailableLocales())
        languages.add(Languages::nativeLanguageName(utf8(code)), utf8(code));
    language = KavoRows::AddComboBox(this, QStringLiteral("Language:"), languages);
    KavoRadioButtonRowBuilder meters;
    // The ids 0 to 3 are not just positions: applyChanges() casts the chosen id to AudioMeterType,
    // and refresh() selects the button by the reported type's number. Renumbering a row would send
    // a different meter.
    meters.add(QStringLiteral("PPM -20 dB"), 0);
    meters.add(QStringLiteral("PPM -18 dB"), 1);
    meters.add(QStringLiteral("VU -20 dB"), 2);
    meters.add(QStringLiteral("VU -18 dB"), 3);
    meter = KavoRows::AddRadioButtons(this, QStringLiteral("Audio Meter:"), meters);
    KavoCheckBoxRowBuilder lamps;
    tally = lamps.add(QStringLiteral("Tally lamp"));
    beep = lamps.add(QStringLiteral("Key beep"));
    lamps.build(this, QStringLiteral("Front Panel:"));
    brightness = KavoRows::AddSliderWithEditableValue(this, QStringLiteral("Brightness:"), 1, 100, 0,
                                                       QStringLiteral("%"), true, 80);

    addBookmark(QStringLiteral("Network"));
    addSection(QStringLiteral("Network"));
    address = KavoRows::AddLineEdit(this, QStringLiteral("IP Address:"), KavoRows::NoValidator);
    mask = KavoRows::AddLineEdit(this, QStringLiteral("Subnet Mask:"), KavoRows::NoValidator);
    gateway = KavoRows::AddLineEdit(this, QStringLiteral("Gateway:"), KavoRows::NoValidator);
    // Each validator takes all three fields, so the rows are first created without one and the
    // validators attached once every pointer is set.
    address->setValidator(new IpSettingsValidator(address, mask, gateway, IpSettingsValidator::IpAddressField, this));
    mask->setValidator(new IpSettingsValidator(address, mask, gateway, IpSettingsValidator::SubnetMaskField, this));
    gateway->setValidator(new IpSettingsValidator(address, mask, gateway, IpSettingsValidator::GatewayField, this));
    for (KavoSettingsLineEdit* e : {address, mask, gateway})
        e->setStatusIconEnabled(true);
    port = KavoRows::AddLineEdit(this, QStringLiteral("Control Port:"), KavoRows::IpPort);
    resetPair = KavoRows::AddPushButtonPair(this, QStringLiteral("Reset:"), QStringLiteral("Network"),
                                            QStringLiteral("Factory"));
    endSettingsTab();

    // The network rows hold fixed text. Neither refresh() nor applyChanges() touches them, so
    // reverting leaves whatever was typed there.
    address->setText(QStringLiteral("192.168.10.50"));
    mask->setText(QStringLiteral("255.255.255.0"));
    gateway->setText(QStringLiteral("192.168.10.1"));
    port->setText(QStringLiteral("9977"));

    // Subscribed only after the controls exist. Identity notifications without a changed friendly
    // name are ignored, since the name is the only identity value this tab sends.
    m_identityNote = d->identity().setNotification([this](ChangeSet<IdentityBlockHandler::Change> c) {
        if (c.contains(IdentityBlockHandler::FriendlyNameChanged))
            onIdentity(c.failure());
    });
    m_uiNote = d->uiSettings().setNotification([this](ChangeSet<UISettingsBlockHandler::Change> c) {
        onUiSettings(c.contains(UISettingsBlockHandler::CurrentLocaleChanged),
                     c.contains(UISettingsBlockHandler::CurrentAudioMeterChanged), c.failure());
    });
    refresh();
}

KavoTestTab::~KavoTestTab()
{
    // The callbacks capture this tab, while the device may live on through other owners, so they
    // have to be removed here. m_device still holds the handlers during this body.
    IdentityBlockHandler::removeNotification(m_identityNote);
    m_device->uiSettings().removeNotification(m_uiNote);
}

// Overwrites the name, language and meter controls with the handlers' current values, so unsent
// edits in those three are lost.
void KavoTestTab::refresh()
{
    model->setText(QStringLiteral("IXOR Simulated Device"));
    name->setText(utf8(m_device->identity().getFriendlyName()));
    KavoComboBoxTBase(language).set(utf8(m_device->uiSettings().getCurrentLocale()));
    KavoButtonRowTBase(meter).set(static_cast<int>(m_device->uiSettings().getCurrentAudioMeter()));
}

void KavoTestTab::revertChanges()
{
    // Nothing is sent: reverting means showing the device's values again.
    ++reverted;
    refresh();
}

// Compares three settings with the device's values and sends only those that differ, each with its
// own changeSent(). With a new name and an unchanged language and meter, one change goes out and
// one answer is due.
void KavoTestTab::applyChanges()
{
    ++applied;
    const std::string wanted = name->text().toStdString();
    // An empty name is not sent. It could not be tracked either, because an empty m_sentName means
    // that no name change is waiting.
    if (!wanted.empty() && wanted != m_device->identity().getFriendlyName()) {
        // The value is recorded and announced before the setter runs. If the handler notified from
        // within the setter, onIdentity() would otherwise find m_sentName empty and drop the
        // answer.
        m_sentName = wanted;
        changeSent();
        m_device->identity().setFriendlyName(wanted);
    }
    QVariant code;
    if (KavoComboBoxTBase(language).get(code) && code.toString().toStdString() != m_device->uiSettings().getCurrentLocale()) {
        m_sentLocale = code.toString().toStdString();
        changeSent();
        m_device->uiSettings().setCurrentLocale(m_sentLocale);
    }
    // Starts at -1, which matches none of the row's ids. The meter is skipped when get() yields no
    // selection.
    int id = -1;
    if (KavoButtonRowTBase(meter).get(id) && id != static_cast<int>(m_device->uiSettings().getCurrentAudioMeter())) {
        m_sentMeter = id;
        changeSent();
        m_device->uiSettings().setCurrentAudioMeter(static_cast<UISettingsBlockHandler::AudioMeterType>(id));
    }
}

QString KavoTestTab::why(Failure failure, const QString& what)
{
    // No failure gives an empty string, which is how changeAnswered() is told of success. Only Nak
    // counts as a refusal; every other status reads as a missing answer. A refused name "Desk"
    // becomes: The device refused the name "Desk".
    if (!failure)
        return QString();
    //: %1 names the setting
    return *failure == AbstractBlockProtocolClient::Nak ? tr("The device refused the %1.").arg(what)
                                                         : tr("The device did not answer the change of the %1.").arg(what);
}

void KavoTestTab::onIdentity(Failure failure)
{
    // A name change this tab did not send, for instance one made elsewhere, has no matching
    // changeSent() and must not be counted as an answer.
    if (m_sentName.empty())
        return;
    // Copied because the text is still needed for the message, then cleared before
    // changeAnswered(), so that whatever this call sets off sees no name change waiting.
    const QString wanted = utf8(m_sentName);
    m_sentName.clear();
    //: %1 is the name the user typed
    changeAnswered(why(failure, tr("name \"%1\"").arg(wanted)));
}

void KavoTestTab::onUiSettings(bool locale, bool meterChange, Failure failure)
{
    // One notification can carry both changes, so the two checks are independent and each reports
    // its own answer. A change without a recorded value did not come from this tab and is passed
    // over.
    if (locale && !m_sentLocale.empty()) {
        m_sentLocale.clear();
        changeAnswered(why(failure, tr("language")));
    }
    // Zero is a real meter id, so "nothing sent" is -1 and the test is for zero or above.
    if (meterChange && m_sentMeter >= 0) {
        m_sentMeter = -1;
        changeAnswered(why(failure, tr("audio meter")));
    }
}

// ---- page -------------------------------------------------------------------------------------

KavoTestPage::KavoTestPage(KavoProductCard* card, std::shared_ptr<KavoTestDevice> device)
    : KavoSettingsPage(card, device)
{
    tab = new KavoTestTab(device, nullptr);
    addTab(tab, QStringLiteral("Setup"), Left);
    // The second tab has no device behind it and only counts revert and apply calls, which lets a
    // test see what the page asks of a tab it has no changes for.
    second = new KavoCountingTab(nullptr);
    second->addSection(QStringLiteral("About"));
    second->endSettingsTab();
    addTab(second, QStringLiteral("About"), Right);
    setSettingsButtonVisible(true);
    addMenuOption(QStringLiteral("Factory Reset"), 1);
}

// ---- network manager --------------------------------------------------------------------------

std::shared_ptr<BonjourConnectionManager> kavoTestManager()
{
    // The connection and updater factories return null, so this manager can recognise and list
    // devices but makes no connection by itself. Only the last factory builds a real object, a
    // potential device from the discovered record.
    return std::make_shared<BonjourConnectionManager>(
        nullptr, testProducts(),
        [](KavoVisibleDevice*, std::shared_ptr<BonjourPotentialDevice> const&) { return std::shared_ptr<ConnectedDevice>(); },
        [](std::shared_ptr<BonjourConnectionManager> const&, std::shared_ptr<BonjourPotentialDevice> const&) {
            return QSharedPointer<DeviceFirmwareUpdater>();
        },
        [](std::shared_ptr<BonjourConnectionManager> const& m, BonjourInfo const& info) {
            return std::make_shared<BonjourPotentialDevice>(m, info);
        });
}

BonjourInfo kavoTestRecord(uint16_t port)
{
    BonjourInfo info;
    info.name = "Sim Device";
    info.type = "_ixor._tcp";
    info.domain = "local.";
    info.interfaceIndex = 1;
    // The product id is hexadecimal text without a prefix; "12ab" corresponds to the key 0x12ab in
    // testProducts(), which kavoTestManager() is built with.
    info.text = {{"product id", "12ab"}, {"unique id", "5153494d0001"}};
    info.hostName = "127.0.0.1";
    info.port = port;
    return info;
}
