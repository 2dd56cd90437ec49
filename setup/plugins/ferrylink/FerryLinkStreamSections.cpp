// The stream service, instructions, talkback, reference timing and live stream sections.
#include "FerryLinkSections.h"

#include "CommonGui.h"
#include "SetupColourPalette.h"
#include "SetupValidators.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QTimer>
#include <QValidator>

#include <cmath>
#include <optional>

namespace {

using StreamMode = Protocols::StreamSettingsBlock::StreamMode;

// Device strings are read as UTF-8, and the text sent to the device is made with toStdString,
// which also writes UTF-8, so non-ASCII names and keys compare equal after a round trip.
QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// Leading and trailing blanks are not part of what is sent. The edit checks in this code trim the
// field in the same way, so " abc " in a field counts as "abc" both when sending and when
// comparing.
std::string trimmedUtf8(const QLineEdit* edit)
{
    return edit->text().trimmed().toStdString();
}

// The port a field holds as it is sent ("0080" is port 80); none outside 1-65535.
std::optional<unsigned short> portOf(const QLineEdit* edit)
{
    bool ok = false;
    // The number is parsed into a wider type and range-checked before it is narrowed. A direct
    // cast would turn 70000 into 4464 and send a valid but wrong port. Empty text, letters and a
    // minus sign all fail the parse and give none.
    const uint port = edit->text().trimmed().toUInt(&ok, 10);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<unsigned short>(port);
}

// The most characters a stream key holds on the device.
constexpr int kKeyCharacters = 20;

// A key longer than the device takes, or with a line break, stays whole in the field, marked and
// never sent, so a paste is not cut or taken apart without a word.
class StreamKeyValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Intermediate lets QLineEdit keep the text, while Invalid would make it reject the input.
    // With Intermediate input the line edit also holds back editingFinished on Return, so the
    // change handler is not run by that signal. Length is taken from the trimmed text, but control
    // characters are looked for in the whole text, so a trailing line break counts too.
    State validate(QString& text, int&) const override
    {
        const QString key = text.trimmed();
        return key.isEmpty() || key.size() > kKeyCharacters || holdsControlCharacters(text) ? Intermediate
                                                                                                     : Acceptable;
    }
};

// Any text a block can carry: not empty, no control character or line break (kept, marked).
class SendableTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    // An empty field is Intermediate as well, so clearing it to type something new is possible but
    // does not count as a finished value.
    State validate(QString& text, int&) const override
    {
        return text.trimmed().isEmpty() || holdsControlCharacters(text) ? Intermediate : Acceptable;
    }
};

} // namespace

// ---- StreamSettingsSection --------------------------------------------------------------------

StreamSettingsSection::StreamSettingsSection(StreamSettingsBlockHandler& settings, InternetStatusBlockHandler& status,
                                             KavoSettingsTab* tab)
    : SectionBase(tab)
    , m_settings(settings)
    , m_internet(status)
{
    tab->addSection(tr("Stream Service"));

    KavoRadioButtonRowBuilderT<StreamMode> modes;
    modes.add(tr("Local network without key"), StreamMode::LocalWithoutKey);
    modes.add(tr("Local network with key"), StreamMode::LocalWithKey);
    modes.add(tr("Internet"), StreamMode::Internet);
    modes.build(m_mode, tab, tr("Broadcast From:"));
    // Each setting below follows the same order: remember the device's value at build time,
    // register it with followPutBack, fill the control from the remembered value, and connect the
    // control's signal last. Filling before connecting keeps the initial value from being handled
    // as a user's edit.
    m_modeAtBuild = settings.getStreamMode();
    followPutBack("STREAM SETTINGS", "Stream Mode", m_modeAtBuild, [this] { return m_settings.getStreamMode(); },
                  m_settings, StreamSettingsBlockHandler::StreamModeChanged);
    m_mode.set(m_modeAtBuild.value());
    // buttonClicked comes from a click and not from setting the button in code, so showing a mode
    // that arrived from the device does not send that mode back.
    connect(m_mode.buttons(), QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &StreamSettingsSection::onOptionsControlChange);

    m_key = KavoRows::AddLineEdit(tab, tr("Key:"), KavoRows::NonEmpty);
    m_key->setValidator(new StreamKeyValidator(m_key));
    // Connected before the first setText, so the tooltip is also right for the key the device
    // already holds and not just for later typing.
    connect(m_key, &QLineEdit::textChanged, this, [this](const QString& text) { m_key->setToolTip(keyProblem(text)); });
    m_keyAtBuild = settings.getStreamKey();
    followPutBack("STREAM SETTINGS", "Stream Key", m_keyAtBuild, [this] { return m_settings.getStreamKey(); },
                  m_settings, StreamSettingsBlockHandler::StreamKeyChanged);
    m_key->setText(fromUtf8(m_keyAtBuild.value()));
    connect(m_key, &QLineEdit::editingFinished, this, &StreamSettingsSection::onKeyControlChange);

    // The button is a child of the key's row and is placed by hand, so it is shown and hidden
    // together with that row by updateRowVisibility.
    m_generate = new KavoSettingsPushButton(QString(), tab->findRowContaining(m_key));
    m_generate->setFixedWidth(30);
    m_generate->move(444, 4);
    const QPixmap key(QStringLiteral(":/FerryLink/PassKey"));
    m_generate->setIcon(QIcon(key));
    // The pixmap's size is in physical pixels and the icon size in logical ones. A pixmap 40
    // pixels wide with a device pixel ratio of 2 gives an icon 20 wide, so it keeps its intended
    // size on high-density screens.
    m_generate->setIconSize(key.size() / key.devicePixelRatio());
    connect(m_generate, &QPushButton::clicked, this, &StreamSettingsSection::onGenerateKeyPressed);

    m_address = KavoRows::AddLineEdit(tab, tr("Worldwide IP:"), KavoRows::NonEmpty);
    m_address->setValidator(new SendableTextValidator(m_address));
    connect(m_address, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_address->setToolTip(addressProblem(text)); });
    m_addressAtBuild = settings.getInternetAddress();
    followPutBack("STREAM SETTINGS", "Internet Address", m_addressAtBuild,
                  [this] { return m_settings.getInternetAddress(); }, m_settings,
                  StreamSettingsBlockHandler::InternetAddressChanged);
    m_address->setText(fromUtf8(m_addressAtBuild.value()));
    connect(m_address, &QLineEdit::editingFinished, this, &StreamSettingsSection::onAddressControlChange);

    m_port = KavoRows::AddLineEdit(tab, tr("Worldwide Port:"), KavoRows::IpPort);
    m_portAtBuild = settings.getInternetPort();
    followPutBack("STREAM SETTINGS", "Internet Port", m_portAtBuild, [this] { return m_settings.getInternetPort(); },
                  m_settings, StreamSettingsBlockHandler::InternetPortChanged);
    m_port->setText(QString::number(m_portAtBuild.value()));
    connect(m_port, &QLineEdit::editingFinished, this, &StreamSettingsSection::onPortControlChange);

    // The same mapping as in updateStatus, done once here because a notification only comes when
    // the status changes. Mode 2 is used for an error text and 0 for everything else.
    bool error = false;
    const QString text = DisplayFormat(status.getInternetConnectivityStatus(), status.getPortMappingStatus(), error);
    m_status = KavoRows::AddLabel(tab, tr("Internet Status:"), text);
    m_statusMode = error ? 2 : 0;
    m_status->setMode(m_statusMode);

    m_retry = KavoRows::AddPushButton(tab, QString(), tr("Retry"));
    connect(m_retry, &QPushButton::clicked, this, &StreamSettingsSection::onRetryPressed);

    // The notifications are registered after all the rows exist, because both onChange overloads
    // write to these widgets without checking the pointers.
    m_settingsId = settings.setNotification(
        [this](ChangeSet<StreamSettingsBlockHandler::Change> changes) { onChange(changes); });
    m_internetId = status.setNotification(
        [this](ChangeSet<InternetStatusBlockHandler::Change> changes) { onChange(changes); });
    // Runs last because it needs the rows of the key, address, port, status and retry controls to
    // be in the tab.
    updateRowVisibility(m_modeAtBuild.value());
}

StreamSettingsSection::~StreamSettingsSection()
{
    // The registered callbacks capture this, so they have to be removed before the section is
    // gone. Both handlers are held by reference and must therefore outlive the section.
    m_settings.removeNotification(m_settingsId);
    m_internet.removeNotification(m_internetId);
}

// Turns the two states into one line of text, and sets error when that line reports a failure. The
// port mapping matters only while the device is Inaccessible: Accessible with a Failed mapping
// still gives "Visible worldwide" and no error, while Inaccessible with Failed gives "UPnP error".
// Being static in its inputs, it serves both the constructor and updateStatus.
QString StreamSettingsSection::DisplayFormat(Connectivity connectivity, PortMapping portMapping, bool& error)
{
    error = false;
    switch (connectivity) {
    case Connectivity::Accessible:
        return tr("Visible worldwide");
    case Connectivity::Inaccessible:
        switch (portMapping) {
        case PortMapping::Configuring:
            return tr("Analysing your connection...");
        case PortMapping::Failed:
            error = true;
            return tr("UPnP error");
        // Even Mapped is an error here: a mapping was made, yet the device cannot be reached from
        // outside.
        case PortMapping::Mapped:
        case PortMapping::NoGateway:
        case PortMapping::Disabled:
            error = true;
            return tr("Port forwarding error");
        }
        // Reached only for a port mapping value that no case above names. The status is then blank
        // and error stays false.
        return QString();
    case Connectivity::Testing:
        return tr("Analysing your connection...");
    case Connectivity::Offline:
        error = true;
        return tr("No internet access");
    }
    return QString();
}

// The key row is shown for both modes that use a key, the other four controls for Internet only.
// LocalWithKey, for example, shows the key and hides address, port, retry and status. Hidden
// fields keep their text, which is why applyChanges looks at the mode before it checks them.
void StreamSettingsSection::updateRowVisibility(StreamMode mode)
{
    tab()->showRowContaining(m_key, mode != StreamMode::LocalWithoutKey);
    const bool internet = mode == StreamMode::Internet;
    for (QWidget* w : std::initializer_list<QWidget*>{m_address, m_port, m_retry, m_status})
        tab()->showRowContaining(w, internet);
}

// Also called by applyChanges to send the mode again, so it reads the selection from the buttons
// and not from the signal's argument. The rows are switched at once, without waiting for the
// device to confirm the mode.
void StreamSettingsSection::onOptionsControlChange()
{
    StreamMode mode;
    if (!m_mode.get(mode))
        return;
    m_modeAtBuild.markEdited();
    m_settings.setStreamMode(mode);
    updateRowVisibility(mode);
}

// Gives the reason a key cannot be sent, or an empty string if there is none. An empty key gives
// no reason here, so callers that need a key test for that themselves. Control characters are
// looked for before trimming, length is measured after it: 20 characters with a space at each end
// pass, 21 characters are reported as 21 against 20.
QString StreamSettingsSection::keyProblem(const QString& text)
{
    if (holdsControlCharacters(text))
        return tr("The Key holds a control character or a line break, which a key cannot hold; remove it to save the "
                  "key.");
    const int length = text.trimmed().size();
    if (length <= kKeyCharacters)
        return QString();
    //: %1 is the key's length, %2 the most the device takes
    return tr("The Key is %1 characters long, and the device takes at most %2; shorten it to save the key.")
        .arg(length)
        .arg(kKeyCharacters);
}

// Only characters that cannot be sent are a problem here. The form of the address is not checked,
// and an empty one is left to the callers.
QString StreamSettingsSection::addressProblem(const QString& text)
{
    if (holdsControlCharacters(text))
        return tr("The Worldwide IP holds a control character or a line break, which an address cannot hold; remove "
                  "it to save the address.");
    return QString();
}

// Accepts the same range as portOf but puts the failure into words, with a separate text for an
// empty field because there is no value to quote. "0080" parses to 80 and has no problem, "70000"
// parses but is out of range and is quoted in the message.
QString StreamSettingsSection::portProblem(const QString& text)
{
    const QString port = text.trimmed();
    if (port.isEmpty())
        return tr("The Worldwide Port is empty; type a port number from 1 to 65535 to save it.");
    bool ok = false;
    const uint number = port.toUInt(&ok, 10);
    if (ok && number >= 1 && number <= 65535)
        return QString();
    //: %1 is what the field shows
    return tr("The Worldwide Port %1 is no port number from 1 to 65535.").arg(port);
}

// Reports a field to the tab if its content cannot be saved, and returns whether it did. The
// device argument is the text that counts as unchanged: a field showing it passes even if problem
// is set, since nothing has to be sent. A field with new text and an empty problem passes too,
// because the change handler can send it.
bool StreamSettingsSection::refuseField(KavoSettingsLineEdit* edit, const QString& device, const QString& problem,
                                        const QString& refused)
{
    // A refused keystroke is named even when the field still shows the device's value: what was
    // typed is not there.
    if (edit->inputRefused()) {
        tab()->refuseSave(refused, edit);
        return true;
    }
    if (edit->text().trimmed() == device || problem.isEmpty())
        return false;
    tab()->refuseSave(problem, edit);
    return true;
}

// Sends the marked edits again first, then checks the fields that the current mode shows. The
// order lets a sendable edit go out through its own handler, while text that the handler silently
// skips is named to the user here.
void StreamSettingsSection::applyChanges()
{
    resendEdits("STREAM SETTINGS", {{"Stream Mode", [this] { onOptionsControlChange(); }},
                                    {"Stream Key", [this] { onKeyControlChange(); }},
                                    {"Internet Address", [this] { onAddressControlChange(); }},
                                    {"Internet Port", [this] { onPortControlChange(); }}});
    // What a shown field holds that the device cannot take is never sent: Save stops and names it.
    StreamMode mode = m_settings.getStreamMode();
    // The mode starts as the device's and is replaced by the selection if there is one, so the
    // checks follow what the user sees.
    m_mode.get(mode);
    // The key is checked for LocalWithKey and Internet. In LocalWithoutKey its row is hidden, and
    // a refusal would point at a field the user cannot see.
    if (mode != StreamMode::LocalWithoutKey) {
        const QString key = m_key->text();
        const QString problem = key.trimmed().isEmpty() ? tr("The Key is empty; type a key to save it.") : keyProblem(key);
        //: %1 is what the field shows after a refused keystroke
        refuseField(m_key, fromUtf8(m_settings.getStreamKey()), problem,
                    tr("Part of what was typed into the Key was refused; check the key %1.").arg(key.trimmed()));
    }
    // The address and port rows are visible for Internet only, so for the two local modes the
    // checks end with the key.
    if (mode != StreamMode::Internet)
        return;
    const QString address = m_address->text();
    const QString problem = address.trimmed().isEmpty() ? tr("The Worldwide IP is empty; type an address to save it.")
                                                        : addressProblem(address);
    //: %1 is what the field shows after a refused keystroke
    refuseField(m_address, fromUtf8(m_settings.getInternetAddress()), problem,
                tr("Part of what was typed into the Worldwide IP was refused; check the address %1.")
                    .arg(address.trimmed()));
    const QString port = m_port->text().trimmed();
    // The two texts differ because a field left empty after a refused keystroke has no port to
    // show in the message.
    const QString refused = port.isEmpty()
        ? tr("Part of what was typed into the Worldwide Port was refused; the field is empty.")
        //: %1 is what the field shows after a refused keystroke
        : tr("Part of what was typed into the Worldwide Port was refused; check the port %1.").arg(port);
    // "0080" is port 80: no edit of a device that holds 80.
    const std::optional<unsigned short> number = portOf(m_port);
    // If the field's number is the device's port, the field's own text is passed as the device
    // text, so refuseField sees no difference. With 80 on the device, "0080" is passed as "0080"
    // and accepted. "70000" has no number, so it is compared with "80", differs, and is refused
    // with the reason from portProblem.
    const QString held = QString::number(m_settings.getInternetPort());
    refuseField(m_port, number && *number == m_settings.getInternetPort() ? port : held, portProblem(port), refused);
}

// Runs when editing ends and again from applyChanges. The second path does not go through the
// validator, so the key is checked here as well. Text that cannot be sent returns before
// markEdited and leaves the field as typed, for applyChanges to report.
void StreamSettingsSection::onKeyControlChange()
{
    const std::string key = trimmedUtf8(m_key);
    if (key.empty() || !keyProblem(m_key->text()).isEmpty() || m_key->inputRefused())
        return;
    m_keyAtBuild.markEdited();
    m_settings.setStreamKey(key);
}

// No key is made here: the handler is asked for one, and the field shows it when onChange receives
// StreamKeyChanged. The key is marked as edited first, as with a typed key, so that revertChanges
// covers a generated one.
void StreamSettingsSection::onGenerateKeyPressed()
{
    m_keyAtBuild.markEdited();
    m_settings.generateStreamKey();
}

// The same steps as for the key, without a length limit.
void StreamSettingsSection::onAddressControlChange()
{
    const std::string address = trimmedUtf8(m_address);
    if (address.empty() || !addressProblem(m_address->text()).isEmpty() || m_address->inputRefused())
        return;
    m_addressAtBuild.markEdited();
    m_settings.setInternetAddress(address);
}

void StreamSettingsSection::onPortControlChange()
{
    // A marked field is never sent: part of what was typed is not in it.
    const std::optional<unsigned short> port = portOf(m_port);
    // None covers empty text, non-numbers and values outside the range. The number is what is
    // sent, so "0080" goes out as 80.
    if (!port || m_port->inputRefused())
        return;
    m_portAtBuild.markEdited();
    m_settings.setInternetPort(*port);
}

void StreamSettingsSection::onRetryPressed()
{
    m_settings.detectInternetAddress();
}

// Brings changes from the device into the controls. If keepsRefusedEdit claims the change set,
// none of the four controls is touched, not even for other settings in the same set.
void StreamSettingsSection::onChange(const ChangeSet<StreamSettingsBlockHandler::Change>& changes)
{
    using C = StreamSettingsBlockHandler::Change;
    if (keepsRefusedEdit(changes))
        return;
    if (changes.contains(C::StreamKeyChanged))
        m_key->showDeviceText(fromUtf8(m_settings.getStreamKey()));
    // The rows follow the mode here too, because a change made elsewhere does not pass through
    // onOptionsControlChange.
    if (changes.contains(C::StreamModeChanged)) {
        m_mode.set(m_settings.getStreamMode());
        updateRowVisibility(m_settings.getStreamMode());
    }
    if (changes.contains(C::InternetAddressChanged))
        m_address->showDeviceText(fromUtf8(m_settings.getInternetAddress()));
    if (changes.contains(C::InternetPortChanged))
        m_port->showDeviceText(QString::number(m_settings.getInternetPort()));
}

void StreamSettingsSection::onChange(const ChangeSet<InternetStatusBlockHandler::Change>& changes)
{
    // The text depends on both states, so a change in either one recalculates it from the current
    // values of both.
    if (changes.contains(InternetStatusBlockHandler::InternetConnectivityStatusChanged) ||
        changes.contains(InternetStatusBlockHandler::PortMappingStatusChanged))
        updateStatus();
}

void StreamSettingsSection::updateStatus()
{
    bool error = false;
    m_status->setText(DisplayFormat(m_internet.getInternetConnectivityStatus(), m_internet.getPortMappingStatus(), error));
    m_statusMode = error ? 2 : 0;
    m_status->setMode(m_statusMode);
}

// The values from build time are sent straight through the setters and not through the control
// handlers. That way a field holding text that cannot be sent does not block the revert, and the
// revert does not mark the settings as edited again.
void StreamSettingsSection::revertChanges()
{
    m_modeAtBuild.revert([this](StreamMode mode) { m_settings.setStreamMode(mode); });
    m_keyAtBuild.revert([this](const std::string& key) { m_settings.setStreamKey(key); });
    m_addressAtBuild.revert([this](const std::string& address) { m_settings.setInternetAddress(address); });
    m_portAtBuild.revert([this](uint16_t port) { m_settings.setInternetPort(port); });
}

// ---- InstructionsSection ----------------------------------------------------------------------

InstructionsSection::InstructionsSection(StreamSettingsBlockHandler& settings, KavoSettingsTab* tab)
    : SectionBase(tab)
    , m_settings(settings)
{
    tab->addSection(QString());
    m_picture = CommonGui::label(CommonGui::Regular12, ColourPalette::kWinterSkyGray, nullptr);
    m_picture->setFixedWidth(620);
    m_picture->setAlignment(Qt::AlignHCenter);
    tab->addControlRow(m_picture);
    auto* gap = new QWidget;
    gap->setFixedHeight(10);
    tab->addControlRow(gap);
    m_text = CommonGui::label(CommonGui::Regular12, ColourPalette::kWinterSkyGray, nullptr);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setStyleSheet(QStringLiteral("QWidget { padding: 0px %1px; }").arg(80));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Rich text is set explicitly because the instructions carry font tags. Any device text put
    // into this label therefore has to be escaped first.
    m_text->setTextFormat(Qt::RichText);
    tab->addControlRow(m_text);
    auto* end = new QWidget;
    end->setFixedHeight(7);
    tab->addControlRow(end);

    // Fills the label once from the current settings, since the notification below only reports
    // later changes.
    updateInstructions();
    m_settingsId = settings.setNotification([this](ChangeSet<StreamSettingsBlockHandler::Change> changes) {
        using C = StreamSettingsBlockHandler::Change;
        // Mode, key and service name are the only settings the instructions use, so other changes
        // do not rebuild them.
        if (changes.contains(C::StreamModeChanged) || changes.contains(C::StreamKeyChanged) ||
            changes.contains(C::ServiceNameChanged))
            updateInstructions();
    });
}

InstructionsSection::~InstructionsSection()
{
    m_settings.removeNotification(m_settingsId);
}

void InstructionsSection::updateInstructions()
{
    // The device's name and key go into rich text: escaped, so they show as they stand.
    const QString name = fromUtf8(m_settings.getServiceName()).toHtmlEscaped();
    // A key such as "a<b" becomes "a&lt;b" here. Unescaped, the label would read the "<" as the
    // start of a tag and could drop part of the key that the user has to copy.
    const QString key = fromUtf8(m_settings.getStreamKey()).toHtmlEscaped();
    QString picture;
    QString text;
    switch (m_settings.getStreamMode()) {
    case StreamMode::LocalWithoutKey:
        picture = QStringLiteral(":/FerryLink/LocalNoKeyMode");
        text = tr("IXOR Solen can connect to you by selecting the name <font face=\"Vyn Open Sans Semibold\">%1</font> "
                  "in the platform menu in the streaming settings. You can also create a settings file for IXOR "
                  "Solen to ensure it connects to the correct IXOR Ferry Link.")
                   .arg(name);
        break;
    case StreamMode::LocalWithKey:
        picture = QStringLiteral(":/FerryLink/LocalKeyMode");
        // Both values go in through one arg call, which replaces the markers in a single pass.
        // With chained calls, a device name containing "%2" would have the key inserted into it.
        text = tr("IXOR Solen can connect to you by selecting the name <font face=\"Vyn Open Sans Semibold\">%1</font> "
                  "in the platform menu in the streaming settings. You'll also need to enter the streaming key "
                  "<font face=\"Vyn Open Sans Semibold\">%2</font>. You can also create a settings file for IXOR "
                  "Solen to ensure it connects to the correct IXOR Ferry Link.")
                   .arg(name, key);
        break;
    case StreamMode::Internet:
        picture = QStringLiteral(":/FerryLink/InternetMode");
        text = tr("Connecting to an IXOR Solen via Internet is as simple as creating a settings file that the switcher "
                  "user can load from the File menu on the IXOR Solen, no need to enter any complicated settings.");
        break;
    // A mode without instructions leaves the last picture and text in place instead of showing an
    // empty picture.
    default:
        return;
    }
    m_picture->setPixmap(QPixmap(picture));
    m_text->setText(text);
}

// Shows the device's values by passing a change set with all four settings to onChange, so this
// path and real notifications update the controls and rows by the same rules, including the
// keepsRefusedEdit check.
void StreamSettingsSection::showDeviceValues()
{
    using C = StreamSettingsBlockHandler::Change;
    onChange(ChangeSet<C>{C::StreamKeyChanged, C::StreamModeChanged, C::InternetAddressChanged, C::InternetPortChanged});
}

// ---- TalkbackSection --------------------------------------------------------------------------

TalkbackSection::TalkbackSection(StreamSettingsBlockHandler& settings, KavoSettingsTab* tab)
    : SectionBase(tab)
    , m_settings(settings)
{
    tab->addSection(tr("Talkback"));
    KavoRadioButtonRowBuilderT<TalkbackChannels> builder;
    builder.add(tr("Off"), TalkbackChannels::Off);
    builder.add(tr("1 and 2 program audio"), TalkbackChannels::Channels1And2);
    builder.add(tr("13 and 14 engineering audio"), TalkbackChannels(7));
    builder.add(tr("15 and 16 talkback audio"), TalkbackChannels(8));
    builder.build(m_row, tab, tr("Return Audio:"));
    m_atBuild = settings.getTalkbackChannels();
    followPutBack("STREAM SETTINGS", "Talkback Channels", m_atBuild,
                  [this] { return m_settings.getTalkbackChannels(); }, m_settings,
                  StreamSettingsBlockHandler::TalkbackChannelsChanged);
    m_row.set(m_atBuild.value());
    connect(m_row.buttons(), QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &TalkbackSection::onTalkbackChannelsChanged);
    // The set is tested for the talkback channels first, so keepsRefusedEdit is not asked about
    // changes that do not concern this row.
    m_settingsId = settings.setNotification([this](ChangeSet<StreamSettingsBlockHandler::Change> changes) {
        if (changes.contains(StreamSettingsBlockHandler::TalkbackChannelsChanged) && !keepsRefusedEdit(changes))
            m_row.set(m_settings.getTalkbackChannels());
    });
}

TalkbackSection::~TalkbackSection()
{
    m_settings.removeNotification(m_settingsId);
}

// Serves both the click and the repeated send from applyChanges. Without a selection there is
// nothing to send, and the setting is not marked.
void TalkbackSection::onTalkbackChannelsChanged()
{
    TalkbackChannels channels;
    if (!m_row.get(channels))
        return;
    m_atBuild.markEdited();
    m_settings.setTalkbackChannels(channels);
}

void TalkbackSection::applyChanges()
{
    resendEdits("STREAM SETTINGS", {{"Talkback Channels", [this] { onTalkbackChannelsChanged(); }}});
}

void TalkbackSection::revertChanges()
{
    m_atBuild.revert([this](TalkbackChannels channels) { m_settings.setTalkbackChannels(channels); });
}

void TalkbackSection::showDeviceValues()
{
    // Until the device has reported its channels, the row keeps its selection instead of showing a
    // value that was not received.
    if (m_settings.hasTalkbackChannels())
        m_row.set(m_settings.getTalkbackChannels());
}

// ---- GenlockOffsetSection ---------------------------------------------------------------------

GenlockOffsetSection::GenlockOffsetSection(ReferenceBlockHandler& reference, KavoSettingsTab* tab)
    : SectionBase(tab)
    , m_reference(reference)
{
    tab->addSection(tr("Reference Timing"));
    m_lines = KavoRows::AddSliderWithEditableValue(tab, tr("Lines:"), -540, 540, 0, QString(), false, 0);
    m_linesAtBuild = reference.getLineOffset();
    followPutBack("REFERENCE", "Line Offset", m_linesAtBuild, [this] { return m_reference.getLineOffset(); },
                  m_reference, ReferenceBlockHandler::LineOffsetChanged);
    // Set before the valueChanged connections further down, so showing the device's offset does
    // not send it back or mark it as edited.
    m_lines->setRealValue(m_linesAtBuild.value());
    m_pixels = KavoRows::AddSliderWithEditableValue(tab, tr("Pixels:"), -960, 960, 0, QString(), false, 0);
    m_pixelsAtBuild = reference.getPixelOffset();
    followPutBack("REFERENCE", "Pixel Offset", m_pixelsAtBuild, [this] { return m_reference.getPixelOffset(); },
                  m_reference, ReferenceBlockHandler::PixelOffsetChanged);
    m_pixels->setRealValue(m_pixelsAtBuild.value());
    // The signal has several overloads. The empty QOverload picks the one without arguments, and
    // the handlers read the value from the slider themselves.
    connect(m_lines, QOverload<>::of(&KavoSettingsSliderWithEditableValue::valueChanged), this,
            &GenlockOffsetSection::onLinesControlChanged);
    connect(m_pixels, QOverload<>::of(&KavoSettingsSliderWithEditableValue::valueChanged), this,
            &GenlockOffsetSection::onPixelsControlChanged);
    m_referenceId = reference.setNotification([this](ChangeSet<ReferenceBlockHandler::Change> changes) {
        if (keepsRefusedEdit(changes))
            return;
        if (changes.contains(ReferenceBlockHandler::LineOffsetChanged)) {
            // Setting the slider in code can raise valueChanged, which would send the device its
            // own value and mark it as an edit. The blocker silences the slider until the end of
            // this block, so later moves by the user are reported again.
            const QSignalBlocker blocker(m_lines);
            m_lines->setRealValue(m_reference.getLineOffset());
        }
        if (changes.contains(ReferenceBlockHandler::PixelOffsetChanged)) {
            const QSignalBlocker blocker(m_pixels);
            m_pixels->setRealValue(m_reference.getPixelOffset());
        }
    });
}

GenlockOffsetSection::~GenlockOffsetSection()
{
    m_reference.removeNotification(m_referenceId);
}

void GenlockOffsetSection::onLinesControlChanged()
{
    m_linesAtBuild.markEdited();
    // The slider holds a real number and the device takes a whole one. The fraction is cut toward
    // zero: 3.9 is sent as 3 and -3.9 as -3. editedSettings cuts in the same way, or a fraction
    // would look like an unsent edit.
    m_reference.setLineOffset(int(std::trunc(m_lines->realValue())));
}

void GenlockOffsetSection::onPixelsControlChanged()
{
    m_pixelsAtBuild.markEdited();
    m_reference.setPixelOffset(int(std::trunc(m_pixels->realValue())));
}

void GenlockOffsetSection::applyChanges()
{
    resendEdits("REFERENCE", {{"Line Offset", [this] { onLinesControlChanged(); }},
                              {"Pixel Offset", [this] { onPixelsControlChanged(); }}});
}

void GenlockOffsetSection::revertChanges()
{
    m_linesAtBuild.revert([this](int lines) { m_reference.setLineOffset(lines); });
    m_pixelsAtBuild.revert([this](int pixels) { m_reference.setPixelOffset(pixels); });
}

// Each offset is shown only if the device has reported it, and each has its own blocker for the
// reason given in the notification above.
void GenlockOffsetSection::showDeviceValues()
{
    if (m_reference.hasLineOffset()) {
        const QSignalBlocker blocker(m_lines);
        m_lines->setRealValue(m_reference.getLineOffset());
    }
    if (m_reference.hasPixelOffset()) {
        const QSignalBlocker blocker(m_pixels);
        m_pixels->setRealValue(m_reference.getPixelOffset());
    }
}

// ---- LiveStreamSection ------------------------------------------------------------------------

LiveStreamSection::LiveStreamSection(StreamSettingsBlockHandler& settings, StreamXMLBlockHandler& xml,
                                     IdentityBlockHandler& identity, KavoSettingsTab* tab)
    : SectionBase(tab)
    , m_settings(settings)
    , m_xml(xml)
    , m_identity(identity)
    , m_timeout(new QTimer(this))
{
    tab->addSection(tr("IXOR Solen Settings"));
    m_platform = KavoRows::AddLineEdit(tab, tr("Platform:"), KavoRows::NoValidator);
    m_platform->setValidator(new SendableTextValidator(m_platform));
    connect(m_platform, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_platform->setToolTip(platformProblem(text)); });
    m_serviceAtBuild = settings.getServiceName();
    followPutBack("STREAM SETTINGS", "Service Name", m_serviceAtBuild, [this] { return m_settings.getServiceName(); },
                  m_settings, StreamSettingsBlockHandler::ServiceNameChanged);
    m_platform->setText(fromUtf8(m_serviceAtBuild.value()));
    connect(m_platform, &QLineEdit::editingFinished, this, &LiveStreamSection::onPlatformControlChange);

    m_server = KavoRows::AddLabel(tab, tr("Server:"), QString());
    // The address comes from the device, so it is shown as plain text and markup in it is not
    // interpreted.
    m_server->setTextFormat(Qt::PlainText);
    m_server->setElided(true);
    m_key = KavoRows::AddLabel(tab, tr("Key:"), QString());
    m_key->setTextFormat(Qt::PlainText);

    KavoComboBoxBuilderT<int> levels;
    // All entries carry the same number, so a level is told apart by its text alone. Selecting,
    // sending and comparing levels therefore go through the combo's text.
    for (const std::string& level : settings.getAvailableQualityLevels())
        levels.add(fromUtf8(level), 0);
    levels.build(m_quality, tab, tr("Quality:"), 200);
    m_qualityAtBuild = settings.getPreferredQualityLevel();
    followPutBack("STREAM SETTINGS", "Preferred Quality Level", m_qualityAtBuild,
                  [this] { return m_settings.getPreferredQualityLevel(); }, m_settings,
                  StreamSettingsBlockHandler::PreferredQualityLevelChanged);
    // Selected before the connection below, because currentTextChanged also comes when the
    // selection is changed in code.
    m_quality.setText(fromUtf8(m_qualityAtBuild.value()));
    connect(m_quality.combo(), &QComboBox::currentTextChanged, this, &LiveStreamSection::onQualityControlChange);

    m_export = KavoRows::AddPushButton(tab, QString(), tr("Save IXOR Settings"));
    connect(m_export, &QPushButton::clicked, this, &LiveStreamSection::onExportXmlPressed);

    // One timeout per request. The interval is set here, and the timer is started by each export.
    m_timeout->setSingleShot(true);
    m_timeout->setInterval(kXmlAnswerTimeoutMs);
    connect(m_timeout, &QTimer::timeout, this, &LiveStreamSection::onXmlTimeout);

    m_settingsId = settings.setNotification(
        [this](ChangeSet<StreamSettingsBlockHandler::Change> changes) { onChange(changes); });
    m_xmlId = xml.setNotification([this] { onXmlArrival(); });
    // The two labels have no control of their own to fill them, so they are written here once and
    // then follow the changes in onChange.
    updateServerDisplay();
    updateKeyDisplay();
}

LiveStreamSection::~LiveStreamSection()
{
    m_settings.removeNotification(m_settingsId);
    m_xml.removeNotification(m_xmlId);
    // The dialog's parent is the tab and not this section, so it would stay open after the section
    // is gone. If there is no dialog the pointer is null, and deleting null does nothing.
    delete m_dialog.data();
}

void LiveStreamSection::setXmlAnswerTimeoutForTesting(int ms)
{
    m_timeout->setInterval(ms);
}

// Internet mode shows the worldwide address, both local modes the local one. Mode and addresses
// are read anew on each call, so callers need not say which of them changed.
void LiveStreamSection::updateServerDisplay()
{
    const bool internet = m_settings.getStreamMode() == StreamMode::Internet;
    m_server->setText(fromUtf8(internet ? m_settings.getInternetAddress() : m_settings.getLocalAddress()));
}

// Without a key in use the label is cleared, even though the device may still hold a key from
// another mode.
void LiveStreamSection::updateKeyDisplay()
{
    if (m_settings.getStreamMode() == StreamMode::LocalWithoutKey)
        m_key->clear();
    else
        m_key->setText(fromUtf8(m_settings.getStreamKey()));
}

QString LiveStreamSection::platformProblem(const QString& text)
{
    if (holdsControlCharacters(text))
        return tr("The Platform holds a control character or a line break, which a platform name cannot hold; "
                  "remove it to save the platform.");
    return QString();
}

// Text that is empty or cannot be sent is skipped without a message. It stays in the field, and
// applyChanges gives the reason when the user saves.
void LiveStreamSection::onPlatformControlChange()
{
    const std::string name = trimmedUtf8(m_platform);
    if (name.empty() || !platformProblem(m_platform->text()).isEmpty())
        return;
    m_serviceAtBuild.markEdited();
    m_settings.setServiceName(name);
}

void LiveStreamSection::onQualityControlChange(const QString& text)
{
    m_qualityAtBuild.markEdited();
    m_settings.setPreferredQualityLevel(text.toStdString());
}

void LiveStreamSection::onChange(const ChangeSet<StreamSettingsBlockHandler::Change>& changes)
{
    using C = StreamSettingsBlockHandler::Change;
    if (keepsRefusedEdit(changes))
        return;
    if (changes.contains(C::ServiceNameChanged))
        m_platform->showDeviceText(fromUtf8(m_settings.getServiceName()));
    // The server label depends on the mode and on both addresses, so any of the three rebuilds it.
    // A change to the address that is not in use just writes the same text again.
    if (changes.contains(C::LocalAddressChanged) || changes.contains(C::InternetAddressChanged) ||
        changes.contains(C::StreamModeChanged))
        updateServerDisplay();
    if (changes.contains(C::StreamKeyChanged) || changes.contains(C::StreamModeChanged))
        updateKeyDisplay();
    if (changes.contains(C::PreferredQualityLevelChanged)) {
        const QString level = fromUtf8(m_settings.getPreferredQualityLevel());
        // A level the combo does not hold leaves the selection as it is.
        if (m_quality.combo()->findText(level) >= 0)
            m_quality.setText(level);
    }
}

// Starts the export: the request goes out here, onXmlArrival or onXmlTimeout takes it further, and
// endXmlAction closes it. While m_busy is set a second press is ignored.
void LiveStreamSection::onExportXmlPressed()
{
    if (m_busy)
        return;
    m_export->setEnabled(false);
    // Flag and timer are set before the request is sent. An answer that arrived during the request
    // would otherwise be ignored by onXmlArrival, or would leave a timer running that nobody
    // stops.
    m_busy = 1;
    m_lastError.clear();
    m_timeout->start();
    m_xml.requestXMLStream();
}

// XML that arrives while no export is running is ignored, so the device can send it without a
// dialog appearing.
void LiveStreamSection::onXmlArrival()
{
    if (m_busy != 1)
        return;
    // The time limit covers only the device's answer. From here on the user may take any time to
    // choose a file.
    m_timeout->stop();
    // The dialog is opened from the event loop, after the handler has finished its notification.
    // With this as the context object, the call is dropped if the section is destroyed in the
    // meantime.
    QTimer::singleShot(0, this, &LiveStreamSection::startXmlSave);
}

void LiveStreamSection::onXmlTimeout()
{
    if (m_busy != 1 || m_dialog)
        return;
    // The export is closed first, so the button can be used again by the time the message invites
    // the user to try again.
    endXmlAction();
    tellUser(tr("The IXOR Ferry Link did not send its settings. Please try again."));
}

// Makes a file name from the device's name, which may hold characters that a path cannot. Control
// characters and both slashes become "_", then outer blanks and leading dots are removed: "Studio
// 1/A" gives "Studio 1_A.xml", and "..cam" gives "cam.xml".
QString LiveStreamSection::proposedFileName(const std::string& friendlyName)
{
    QString name = fromUtf8(friendlyName);
    QString safe;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c == QChar(0))
            safe += QLatin1Char('_');
        else
            safe += c;
    }
    // Blanks are trimmed before the dots are looked for, so the dot in " .cam" is found as well.
    safe = safe.trimmed();
    // "." and ".." name folders; a leading dot hides the file.
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    if (safe.toUtf8().size() > 200)
        safe.truncate(100);
    return safe + QStringLiteral(".xml");
}

// Writes the whole text or nothing. QSaveFile collects the data in a temporary file and puts it in
// place of the target on commit, so a failure on the way leaves an existing file as it was. On
// failure, error holds the system's reason.
bool LiveStreamSection::writeXml(const QString& path, const std::string& text, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    // This comes after open, which creates the file the permissions apply to, and before the
    // write, so the settings are restricted to the owner before they are in it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const qint64 size = qint64(text.size());
    // A short write counts as a failure too, since a partly written settings file would be of no
    // use. The error text is fetched before the writing is cancelled.
    if (file.write(text.data(), size) != size) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    // Errors can surface as late as the commit, for example when the file is flushed or renamed,
    // so success is reported only after it.
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

void LiveStreamSection::startXmlSave()
{
    // This call was queued, and the export may have ended before it runs. In that case no dialog
    // is opened.
    if (!m_busy)
        return;
    // Several arrivals in one export can each queue this call, and a cancelled dialog is not
    // deleted when it closes. Removing the earlier one keeps at most one dialog alive.
    delete m_dialog.data();
    auto* dialog = new QFileDialog(tab(), tr("Save XML"), QString(), QString());
    m_dialog = dialog;
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters({tr("XML Files (*.xml)"), tr("All File Types (*)")});
    // This is only a suggestion. The path that is written is the one the dialog returns in
    // doXmlSave.
    dialog->selectFile(proposedFileName(m_identity.getFriendlyName()));
    connect(dialog, &QDialog::accepted, this, &LiveStreamSection::doXmlSave);
    connect(dialog, &QDialog::rejected, this, &LiveStreamSection::endXmlAction);
    dialog->setWindowModality(Qt::ApplicationModal);
    // open returns at once, so the result comes through accepted or rejected. Until one of them
    // arrives m_busy stays set and the export button disabled.
    dialog->open();
}

void LiveStreamSection::doXmlSave()
{
    QFileDialog* dialog = m_dialog.data();
    if (!dialog)
        return;
    // The selected files are copied out before the dialog is given up.
    const QStringList files = dialog->selectedFiles();
    // This slot is called by a signal of the dialog itself, so the dialog must not be deleted here
    // directly. deleteLater waits until control is back in the event loop.
    dialog->deleteLater();
    m_dialog.clear();
    QString message;
    if (!files.isEmpty()) {
        QString error;
        // The XML is read from the handler now, when the user has accepted, and not when it
        // arrived. What is written is therefore what the handler holds at this moment.
        if (!writeXml(files.first(), m_xml.getXMLStream(), error))
            message = tr("The settings file could not be written to %1: %2").arg(files.first(), error);
    }
    // The export is closed whether or not the write succeeded, and before the message, so the user
    // can start again at once.
    endXmlAction();
    if (!message.isEmpty())
        tellUser(message);
}

// The common end of an export, for a finished save, a cancelled dialog and a timeout. Stopping a
// timer that is not running has no effect, so callers need not know how far the export got.
void LiveStreamSection::endXmlAction()
{
    m_timeout->stop();
    m_export->setEnabled(true);
    m_busy = 0;
}

// The message is stored and signalled before the box appears, so code listening to exportFailed
// does not depend on the user closing it. The box does not block and deletes itself on closing.
void LiveStreamSection::tellUser(const QString& message)
{
    m_lastError = message;
    emit exportFailed(message);
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Save XML"), message, QMessageBox::Ok, tab());
    // The message can contain a path and a system error text, which are to be shown as they are
    // and not read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

// Sends the marked edits again, then checks the platform. The quality needs no check because its
// text comes from the combo's entries.
void LiveStreamSection::applyChanges()
{
    resendEdits("STREAM SETTINGS",
                {{"Service Name", [this] { onPlatformControlChange(); }},
                 {"Preferred Quality Level", [this] { onQualityControlChange(m_quality.combo()->currentText()); }}});
    // A platform the device cannot take is never sent: Save stops with the reason.
    const QString text = m_platform->text();
    // Nothing to refuse if the field already shows the device's name, apart from outer blanks.
    if (text.trimmed() == fromUtf8(m_settings.getServiceName()))
        return;
    const QString problem =
        text.trimmed().isEmpty() ? tr("The Platform is empty; type a platform to save it.") : platformProblem(text);
    if (!problem.isEmpty())
        tab()->refuseSave(problem, m_platform);
}

// As in the stream settings, the remembered values go directly to the setters, so an unsendable
// platform text in the field does not matter.
void LiveStreamSection::revertChanges()
{
    m_serviceAtBuild.revert([this](const std::string& name) { m_settings.setServiceName(name); });
    m_qualityAtBuild.revert([this](const std::string& level) { m_settings.setPreferredQualityLevel(level); });
}

// StreamModeChanged is in the set because on its own it refreshes both the server and the key
// label, so their separate changes need not be listed.
void LiveStreamSection::showDeviceValues()
{
    using C = StreamSettingsBlockHandler::Change;
    onChange(ChangeSet<C>{C::ServiceNameChanged, C::StreamModeChanged, C::PreferredQualityLevelChanged});
}

// ---- edits not reported --------------------------------------------------------------------------

namespace {

// Adds the caption of a key when the control's value is not the device's.
void addWhenEdited(QStringList& names, bool edited, const char* block, const char* key)
{
    if (edited)
        names << FerryLinkSettingCaption(block, key);
}

// A line edit shows an edit when its text (trimmed, not empty) is not the device's.
bool textEdited(const QLineEdit* edit, const std::string& device)
{
    // An emptied field is not counted, as the handlers do not send empty text either. With "abc"
    // on the device, " abc " and "" are no edits, while "abd" is one.
    const QString text = edit->text().trimmed();
    return !text.isEmpty() && text != fromUtf8(device);
}

} // namespace

// Lists the captions of settings whose control differs from the device, without sending or
// changing anything. The comparison is made against the device's present value and not against the
// one from build time. Hidden rows are compared as well.
QStringList StreamSettingsSection::editedSettings() const
{
    QStringList names;
    StreamMode mode;
    // The order of the conditions matters: mode has no value until get has succeeded, and it is
    // compared only if the device has reported a mode.
    addWhenEdited(names, m_mode.get(mode) && m_settings.hasStreamMode() && mode != m_settings.getStreamMode(),
                  "STREAM SETTINGS", "Stream Mode");
    addWhenEdited(names, textEdited(m_key, m_settings.getStreamKey()), "STREAM SETTINGS", "Stream Key");
    addWhenEdited(names, textEdited(m_address, m_settings.getInternetAddress()), "STREAM SETTINGS",
                  "Internet Address");
    // A port is compared as the number sent; text that is none is an edit as typed.
    const std::optional<unsigned short> port = portOf(m_port);
    // With 80 on the device, "0080" is port 80 and no edit. "70000" is no port, so its text is
    // compared with "80" and counts as an edit. An empty field is no port either, but textEdited
    // does not count it.
    addWhenEdited(names,
                  m_settings.hasInternetPort() &&
                      (port ? *port != m_settings.getInternetPort()
                            : textEdited(m_port, std::to_string(m_settings.getInternetPort()))),
                  "STREAM SETTINGS", "Internet Port");
    return names;
}

QStringList TalkbackSection::editedSettings() const
{
    QStringList names;
    TalkbackChannels channels;
    // As with the stream mode, channels is read only after get has filled it, and without a value
    // from the device there is nothing to differ from.
    addWhenEdited(names,
                  m_row.get(channels) && m_settings.hasTalkbackChannels() && channels != m_settings.getTalkbackChannels(),
                  "STREAM SETTINGS", "Talkback Channels");
    return names;
}

QStringList GenlockOffsetSection::editedSettings() const
{
    QStringList names;
    // The slider's value is cut to a whole number exactly as when sending. If the device holds 3,
    // a slider at 3.4 is no edit.
    addWhenEdited(names, m_reference.hasLineOffset() && int(std::trunc(m_lines->realValue())) != m_reference.getLineOffset(),
                  "REFERENCE", "Line Offset");
    addWhenEdited(names,
                  m_reference.hasPixelOffset() && int(std::trunc(m_pixels->realValue())) != m_reference.getPixelOffset(),
                  "REFERENCE", "Pixel Offset");
    return names;
}

QStringList LiveStreamSection::editedSettings() const
{
    QStringList names;
    addWhenEdited(names, textEdited(m_platform, m_settings.getServiceName()), "STREAM SETTINGS", "Service Name");
    const QString level = m_quality.combo()->currentText();
    // An empty selection, or a device that has reported no level, is not taken for an edit by the
    // user.
    addWhenEdited(names, !level.isEmpty() && !m_settings.getPreferredQualityLevel().empty() &&
                             level != fromUtf8(m_settings.getPreferredQualityLevel()),
                  "STREAM SETTINGS", "Preferred Quality Level");
    return names;
}
