#pragma once

// The sections of the Ferry Link card's two tabs. Each section is a QObject child of its tab, adds
// its rows to the tab when built and keeps a copy of every value it edits as found at build.
// Edits go to the device at once through the handler that holds the value (which sends only a
// value that differs from the device's last report); Cancel (revertChanges) re-sends the values
// at build of what the card edited, except a change a Save's report says the device took (what
// the device holds when the setting is edited again is what that edit's Cancel sends back). The network section is the
// exception: its edits stay pending in the NETWORK INTERFACE handler until Save (applyChanges).
// Device reports are shown while the page is open; a control updated from a report does not send
// its value back. Every section removes its handler subscriptions when it is destroyed. GUI
// thread only.
#include "DeviceInfoHandlers.h"
#include "FerryLinkBlockHandlers.h"
#include "KavoRows.h"
#include "NetworkHandlers.h"

#include "CommonDialog.h"

#include <QObject>
#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class ConnectedDevice;
class KavoProductCard;

// The row caption of a key of a block (a prefix for NETWORK INTERFACE), as the card names it.
QString FerryLinkSettingCaption(const std::string& block, const std::string& key);
class QLabel;
class QMainWindow;
class QTimer;

// A value as found at build, and whether the card has sent an edit of it since: Cancel sends
// back only what the card changed, and only while the device holds the card's own value, so a
// value another utility saved meanwhile stays (and is named as left).
template <typename T>
class ValueAtBuild {
public:
    ValueAtBuild& operator=(const T& value)
    {
        m_value = value;
        return *this;
    }
    const T& value() const { return m_value; }
    bool edited() const { return m_edited; }
    // revert would send the value at build: edited, and the device holds the card's own value.
    bool sendsBack() const { return m_edited && (!m_owns || m_owns()); }
    void markEdited()
    {
        // Kept: the value to send back is what the device holds when the next edit goes out.
        if (m_kept && m_held)
            m_value = m_held();
        m_kept = false;
        m_edited = true;
    }
    // How to read the value the device holds (its last report), and whether that is what this
    // card last asked for (or an ask of it is unsettled).
    void follow(std::function<T()> held, std::function<bool()> owns)
    {
        m_held = std::move(held);
        m_owns = std::move(owns);
    }
    // The device took a change of the value and the card leaves it there: nothing is sent back
    // until a later edit, after which Cancel sends what the device held then.
    void keep()
    {
        m_kept = true;
        m_edited = false;
    }
    // Calls send with the value at build when it was edited and the device holds the card's own
    // value. One another client set since stays: it is left() (unless it is the value at build).
    template <typename Send>
    void revert(Send&& send)
    {
        m_left = false;
        if (!m_edited)
            return;
        if (sendsBack())
            send(m_value);
        else
            m_left = !m_held || !(m_held() == m_value);
    }
    // The last revert left another client's value on the device.
    bool left() const { return m_left; }

private:
    T m_value{};
    bool m_edited = false;
    bool m_kept = false;
    bool m_left = false;
    std::function<T()> m_held;
    std::function<bool()> m_owns;
};

class SectionBase : public QObject {
    Q_OBJECT
public:
    explicit SectionBase(KavoSettingsTab* tab);
    ~SectionBase() override;

    // The settings whose controls show a value the device has not reported, as their rows name
    // them.
    virtual QStringList editedSettings() const { return {}; }
    // The settings revertChanges sends back to the device, as their rows name them.
    QStringList putBackSettings() const;
    // The device took these settings' changes at a Save and the page said so: revertChanges
    // leaves them on the device.
    void keepOnDevice(const QStringList& settings);
    // The settings the last revertChanges left as another client set them, as their rows name them.
    QStringList leftAsSet() const;

public slots:
    virtual void applyChanges() {}
    virtual void revertChanges() {}
    // Puts every control on the device's value and drops what is kept for a later Save, sending
    // nothing (after a cancelled Save).
    virtual void showDeviceValues() {}

protected:
    KavoSettingsTab* tab() const { return m_tab; }
    // A change the device refused or did not answer while the page waits for a Save's answers:
    // the edit stays on show, as the page's note says. Outside a Save the control shows the
    // device's value again.
    template <typename C>
    bool keepsRefusedEdit(const ChangeSet<C>& changes) const
    {
        return changes.failed() && pageSaving();
    }
    // At Save: each edit still on show (a live change refused or left unanswered during an
    // earlier Save) goes out again through its control's own step, for every key of the block
    // that editedSettings names.
    using Resend = std::pair<const char*, std::function<void()>>;
    void resendEdits(const char* block, const std::vector<Resend>& steps) const;
    // A value at build that revertChanges sends back, with the setting's key, how to read the
    // value the device holds now and the handler's change that tells whether it is the card's own.
    template <typename T, typename Held, typename Handler>
    void followPutBack(const char* block, const char* key, ValueAtBuild<T>& value, Held held, const Handler& handler,
                       typename Handler::Change change)
    {
        value.follow(held, [&handler, change] { return handler.holdsOwn(change); });
        m_putBacks.push_back(PutBack{FerryLinkSettingCaption(block, key), [&value] { return value.sendsBack(); },
                                     [&value] { value.keep(); }, [&value] { return value.left(); }});
    }

private:
    bool pageSaving() const;

    struct PutBack {
        QString caption;
        std::function<bool()> sendsBack;
        std::function<void()> keep;
        std::function<bool()> left;
    };
    // The captions of the put-backs for which holds tells true.
    QStringList captionsWhere(std::function<bool()> PutBack::*holds) const;
    KavoSettingsTab* m_tab;
    std::vector<PutBack> m_putBacks;
};

// Typed views of the framework's untyped rows: the value travels as item data or button id.
template <typename T>
class KavoComboBoxT : public KavoComboBoxTBase {
public:
    using KavoComboBoxTBase::KavoComboBoxTBase;
    // Selects the entry holding the value without emitting change signals.
    bool set(const T& value);
    bool get(T& value) const;
};

template <typename T>
class KavoComboBoxBuilderT {
public:
    void add(const QString& text, const T& value);
    void build(KavoComboBoxT<T>& combo, KavoSettingsTab* tab, const QString& title, int width)
    {
        combo = KavoComboBoxT<T>(m_builder.build(tab, title, width));
    }

private:
    KavoComboBoxBuilder m_builder;
};

template <typename T>
class KavoButtonRowT : public KavoButtonRowTBase {
public:
    using KavoButtonRowTBase::KavoButtonRowTBase;
    void set(T value) { KavoButtonRowTBase::set(int(value)); }
    bool get(T& value) const
    {
        int id = 0;
        if (!KavoButtonRowTBase::get(id))
            return false;
        value = T(id);
        return true;
    }
};

template <typename T>
class KavoRadioButtonRowBuilderT {
public:
    void add(const QString& label, T value) { m_builder.add(label, unsigned(value)); }
    void build(KavoButtonRowT<T>& row, KavoSettingsTab* tab, const QString& title)
    {
        row = KavoButtonRowT<T>(m_builder.build(tab, title));
    }

private:
    KavoRadioButtonRowBuilder m_builder;
};

class IdentitySection : public SectionBase {
    Q_OBJECT
public:
    using AudioMeterType = UISettingsBlockHandler::AudioMeterType;

    IdentitySection(ConnectedDevice* device, IdentityBlockHandler& identity, UISettingsBlockHandler& ui,
                    KavoSettingsTab* tab);
    ~IdentitySection() override;
    // Sends the name when the field differs from the device's: an edit not finished yet, or a
    // name the device did not take at the last Save.
    void applyChanges() override;
    void revertChanges() override;
    void showDeviceValues() override;
    QStringList editedSettings() const override;

    // The languages offered, in this order: locale code and native name.
    static const std::vector<std::pair<std::string, QString>>& languageTable();
    static const std::vector<std::pair<AudioMeterType, QString>>& audioMeterTable();

    KavoSettingsLineEdit* nameEdit() const { return m_nameEdit; }
    // Why a name with a control character or a line break is not sent; it names the field.
    static QString nameRefusal();
    // Why a name of that many bytes (more than the device takes) is not sent; it names the field.
    static QString nameLengthRefusal(int bytes);
    // Why the text cannot be sent as the name (shown as the field's tooltip); empty when it can.
    static QString nameProblem(const QString& text);
    KavoSettingsComboBox* languageCombo() const { return m_language.combo(); }
    KavoSettingsComboBox* audioMeterCombo() const { return m_audioMeter.combo(); }
    KavoFirmwareUpdateRow* firmwareRow() const { return m_firmwareRow; }

signals:
    void deviceNameChanged(const QString& name);
    void firmwareUpdateRequested(bool confirm);

public slots:
    void onNameControlChanged();
    void onLanguageControlChange(int index);
    void onAudioMeterControlChange(int index);
    void onFirmwareUpdateRequested();

private:
    void onIdentityChange(const ChangeSet<IdentityBlockHandler::Change>& changes);
    void onUISettingsChange(const ChangeSet<UISettingsBlockHandler::Change>& changes);

    IdentityBlockHandler& m_identity;
    unsigned long m_identityId = 0;
    UISettingsBlockHandler& m_ui;
    unsigned long m_uiId = 0;
    KavoSettingsLineEdit* m_nameEdit = nullptr;
    KavoComboBoxT<std::string> m_language;
    KavoFirmwareUpdateRow* m_firmwareRow = nullptr;
    KavoComboBoxT<AudioMeterType> m_audioMeter;
    ValueAtBuild<std::string> m_initialName;
    // A name refused (or unanswered) during a Save: the field keeps it, whatever the device
    // reports, until it is taken, typed over or cancelled.
    QString m_keptName;
    // The name sent and not yet answered or reported.
    QString m_sentName;
    ValueAtBuild<std::string> m_initialLocale;
    ValueAtBuild<AudioMeterType> m_initialAudioMeter;
};

class NetworkSection : public SectionBase {
    Q_OBJECT
public:
    enum Options { RefreshButton = 0, DnsServers = 1 };

    NetworkSection(NetworkBlockHandler& network, NetworkInterfaceBlockHandler& interfaces, KavoSettingsTab* tab,
                   std::unordered_set<Options> options);
    ~NetworkSection() override;
    void applyChanges() override;
    void revertChanges() override;
    void showDeviceValues() override;
    QStringList editedSettings() const override;
    void setDNSServerByIndex(int index, const QString& text);

    QButtonGroup* protocolButtons() const { return m_protocol.buttons(); }
    KavoSettingsLineEdit* addressEdit() const { return m_address; }
    KavoSettingsLineEdit* maskEdit() const { return m_mask; }
    KavoSettingsLineEdit* gatewayEdit() const { return m_gateway; }
    KavoSettingsLineEdit* primaryDnsEdit() const { return m_primaryDns; }
    KavoSettingsLineEdit* secondaryDnsEdit() const { return m_secondaryDns; }

public slots:
    void onResetClicked();
    void onDhcpControlChanged();
    void onAddressChange();
    void onGatewayChange();
    void onPrimaryDnsChange();
    void onSecondaryDnsChange();
    void onNetworkConfigurationChange();

private:
    // The default interface, or -1 when it is outside the reported count.
    int defaultInterface() const;
    // Hands what the controls show to the handler again as pending edits.
    void keepEdits(const ChangeSet<Protocols::NetworkInterfaceBlock::Tags>& failed);

    NetworkBlockHandler& m_network;
    unsigned long m_networkId = 0;
    NetworkInterfaceBlockHandler& m_interfaces;
    unsigned long m_interfacesId = 0;
    KavoButtonRowT<bool> m_protocol;
    KavoSettingsLineEdit* m_address = nullptr;
    KavoSettingsLineEdit* m_mask = nullptr;
    KavoSettingsLineEdit* m_gateway = nullptr;
    KavoSettingsLineEdit* m_primaryDns = nullptr;
    KavoSettingsLineEdit* m_secondaryDns = nullptr;
};

class FerryLinkNetworkSection : public NetworkSection {
    Q_OBJECT
public:
    FerryLinkNetworkSection(AdministrationBlockHandler& administration, NetworkBlockHandler& network,
                            NetworkInterfaceBlockHandler& interfaces, KavoSettingsTab* tab);
    ~FerryLinkNetworkSection() override;
    void applyChanges() override;
    void revertChanges() override;
    void showDeviceValues() override;
    QStringList editedSettings() const override;
    KavoSettingsCheckBox* remoteConfigurationBox() const { return m_box; }

public slots:
    void onEthernetControlToggled(bool checked);

private:
    AdministrationBlockHandler& m_administration;
    unsigned long m_administrationId = 0;
    KavoSettingsCheckBox* m_box = nullptr;
    ValueAtBuild<bool> m_networkAccessAtBuild;
};

class FactoryResetDialog : public CommonDialog {
    Q_OBJECT
public:
    FactoryResetDialog(const QString& modelName, QMainWindow* window);
};

class ResetSection : public SectionBase {
    Q_OBJECT
public:
    ResetSection(ShutdownBlockHandler& shutdown, ConnectedDevice const* device, KavoProductCard* card,
                 KavoSettingsTab* tab);
    ~ResetSection() override;
    FactoryResetDialog* dialog() const { return m_dialog; }
    KavoSettingsPushButton* resetButton() const { return m_button; }

public slots:
    void onFactoryResetPressed();
    void onFactoryResetConfirmed();
    void onFactoryResetDeclined();

private:
    ShutdownBlockHandler& m_shutdown;
    QPointer<KavoProductCard> m_card;
    QPointer<FactoryResetDialog> m_dialog;
    KavoSettingsPushButton* m_button = nullptr;
};

class StreamSettingsSection : public SectionBase {
    Q_OBJECT
public:
    using StreamMode = Protocols::StreamSettingsBlock::StreamMode;
    using Connectivity = InternetStatusBlockHandler::InternetConnectivityStatus;
    using PortMapping = InternetStatusBlockHandler::PortMappingStatus;

    StreamSettingsSection(StreamSettingsBlockHandler& settings, InternetStatusBlockHandler& status, KavoSettingsTab* tab);
    ~StreamSettingsSection() override;
    // A key, worldwide IP or port shown that the device cannot take (empty, with a line break,
    // too long, out of range, or not what was typed) stops Save with its reason.
    void applyChanges() override;
    void revertChanges() override;
    void showDeviceValues() override;
    QStringList editedSettings() const override;
    // Why the text cannot be sent as the key whole (the field's tooltip); empty when it can.
    static QString keyProblem(const QString& text);
    // The same for the worldwide IP and the worldwide port.
    static QString addressProblem(const QString& text);
    static QString portProblem(const QString& text);
    void updateRowVisibility(StreamMode mode);

    // The internet status text, and whether it reads as an error.
    static QString DisplayFormat(Connectivity connectivity, PortMapping portMapping, bool& error);

    QButtonGroup* modeButtons() const { return m_mode.buttons(); }
    KavoSettingsLineEdit* keyEdit() const { return m_key; }
    KavoSettingsPushButton* generateKeyButton() const { return m_generate; }
    KavoSettingsLineEdit* addressEdit() const { return m_address; }
    KavoSettingsLineEdit* portEdit() const { return m_port; }
    KavoSettingsPushButton* retryButton() const { return m_retry; }
    KavoSettingsLabel* statusLabel() const { return m_status; }
    int statusMode() const { return m_statusMode; }

public slots:
    void onOptionsControlChange();
    void onKeyControlChange();
    void onGenerateKeyPressed();
    void onAddressControlChange();
    void onPortControlChange();
    void onRetryPressed();

private:
    void onChange(const ChangeSet<StreamSettingsBlockHandler::Change>& changes);
    void onChange(const ChangeSet<InternetStatusBlockHandler::Change>& changes);
    void updateStatus();
    // Stops Save for a field that does not show the device's value and cannot be sent as shown:
    // a refused keystroke or a problem (emptiness included). True when it stopped Save.
    bool refuseField(KavoSettingsLineEdit* edit, const QString& device, const QString& problem, const QString& refused);

    StreamSettingsBlockHandler& m_settings;
    unsigned long m_settingsId = 0;
    InternetStatusBlockHandler& m_internet;
    unsigned long m_internetId = 0;
    KavoButtonRowT<StreamMode> m_mode;
    KavoSettingsLineEdit* m_key = nullptr;
    KavoSettingsPushButton* m_generate = nullptr;
    KavoSettingsLineEdit* m_address = nullptr;
    KavoSettingsLineEdit* m_port = nullptr;
    KavoSettingsPushButton* m_retry = nullptr;
    KavoSettingsLabel* m_status = nullptr;
    int m_statusMode = 0;
    ValueAtBuild<StreamMode> m_modeAtBuild;
    ValueAtBuild<std::string> m_keyAtBuild;
    ValueAtBuild<std::string> m_addressAtBuild;
    ValueAtBuild<uint16_t> m_portAtBuild;
};

class InstructionsSection : public SectionBase {
    Q_OBJECT
public:
    InstructionsSection(StreamSettingsBlockHandler& settings, KavoSettingsTab* tab);
    ~InstructionsSection() override;
    void updateInstructions();
    QLabel* pictureLabel() const { return m_picture; }
    QLabel* textLabel() const { return m_text; }

private:
    StreamSettingsBlockHandler& m_settings;
    unsigned long m_settingsId = 0;
    QLabel* m_picture = nullptr;
    QLabel* m_text = nullptr;
};

class TalkbackSection : public SectionBase {
    Q_OBJECT
public:
    using TalkbackChannels = Protocols::StreamSettingsBlock::TalkbackChannels;

    TalkbackSection(StreamSettingsBlockHandler& settings, KavoSettingsTab* tab);
    ~TalkbackSection() override;
    void applyChanges() override;
    void revertChanges() override;
    void showDeviceValues() override;
    QStringList editedSettings() const override;
    QButtonGroup* talkbackButtons() const { return m_row.buttons(); }

public slots:
    void onTalkbackChannelsChanged();

private:
    StreamSettingsBlockHandler& m_settings;
    unsigned long m_settingsId = 0;
    KavoButtonRowT<TalkbackChannels> m_row;
    ValueAtBuild<TalkbackChannels> m_atBuild;
};

class GenlockOffsetSection : public SectionBase {
    Q_OBJECT
public:
    GenlockOffsetSection(ReferenceBlockHandler& reference, KavoSettingsTab* tab);
    ~GenlockOffsetSection() override;
    void applyChanges() override;
    void revertChanges() override;
    void showDeviceValues() override;
    QStringList editedSettings() const override;
    KavoSettingsSliderWithEditableValue* linesSlider() const { return m_lines; }
    KavoSettingsSliderWithEditableValue* pixelsSlider() const { return m_pixels; }

public slots:
    void onLinesControlChanged();
    void onPixelsControlChanged();

private:
    ReferenceBlockHandler& m_reference;
    unsigned long m_referenceId = 0;
    KavoSettingsSliderWithEditableValue* m_lines = nullptr;
    KavoSettingsSliderWithEditableValue* m_pixels = nullptr;
    ValueAtBuild<int> m_linesAtBuild;
    ValueAtBuild<int> m_pixelsAtBuild;
};

class LiveStreamSection : public SectionBase {
    Q_OBJECT
public:
    // How long an export waits for the device's STREAM XML.
    static constexpr int kXmlAnswerTimeoutMs = 10000;

    LiveStreamSection(StreamSettingsBlockHandler& settings, StreamXMLBlockHandler& xml, IdentityBlockHandler& identity,
                      KavoSettingsTab* tab);
    ~LiveStreamSection() override;
    // A platform shown that the device cannot take (empty, or with a line break) stops Save.
    void applyChanges() override;
    void revertChanges() override;
    void showDeviceValues() override;
    QStringList editedSettings() const override;
    // Why the text cannot be sent as the platform (the field's tooltip); empty when it can.
    static QString platformProblem(const QString& text);

    // The friendly name reduced to one safe file name, with ".xml".
    static QString proposedFileName(const std::string& friendlyName);
    // Writes the text whole or not at all (user-only permissions); false with a reason.
    static bool writeXml(const QString& path, const std::string& text, QString& error);

    void updateServerDisplay();
    void updateKeyDisplay();
    void setXmlAnswerTimeoutForTesting(int ms);

    KavoSettingsLineEdit* platformEdit() const { return m_platform; }
    KavoSettingsLabel* serverLabel() const { return m_server; }
    KavoSettingsLabel* keyLabel() const { return m_key; }
    KavoSettingsComboBox* qualityCombo() const { return m_quality.combo(); }
    KavoSettingsPushButton* exportButton() const { return m_export; }
    QFileDialog* fileDialog() const { return m_dialog; }
    bool busy() const { return m_busy != 0; }
    // The message the last failed export showed (empty when none).
    QString lastError() const { return m_lastError; }

signals:
    // An export ended with a message for the user.
    void exportFailed(const QString& message);

public slots:
    void onPlatformControlChange();
    void onQualityControlChange(const QString& text);
    void onExportXmlPressed();
    void startXmlSave();
    void doXmlSave();
    void endXmlAction();

private:
    void onChange(const ChangeSet<StreamSettingsBlockHandler::Change>& changes);
    void onXmlArrival();
    void onXmlTimeout();
    void tellUser(const QString& message);

    StreamSettingsBlockHandler& m_settings;
    unsigned long m_settingsId = 0;
    StreamXMLBlockHandler& m_xml;
    unsigned long m_xmlId = 0;
    IdentityBlockHandler& m_identity;
    KavoSettingsLineEdit* m_platform = nullptr;
    KavoSettingsLabel* m_server = nullptr;
    KavoSettingsLabel* m_key = nullptr;
    KavoComboBoxT<int> m_quality;
    KavoSettingsPushButton* m_export = nullptr;
    QPointer<QFileDialog> m_dialog;
    QTimer* m_timeout = nullptr;
    int32_t m_busy = 0;
    ValueAtBuild<std::string> m_serviceAtBuild;
    ValueAtBuild<std::string> m_qualityAtBuild;
    QString m_lastError;
};
