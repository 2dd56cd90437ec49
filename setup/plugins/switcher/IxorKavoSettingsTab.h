#pragma once

// The "Setup" tab of a switcher's or panel's card and the settings page that holds it. The rows
// are chosen once, from the model's masks and the card's connection: label, language and
// firmware; network addresses, DNS and connection priority; panel switching mode, key drops and
// button brightness. The tab follows the device's change signals without sending anything back;
// the brightness slider and the DHCP choice apply at once, everything else on Save. Save first
// asks about a language change that restarts the device, then checks the address and the label
// (a refusal shows its dialog and keeps the page open on its connection), then sends address,
// priority, label, panel, brightness and language in that order. GUI thread only.
#include "IxorKavoConnectedDevice.h"
#include "KavoRows.h"
#include "KavoSettingsPage.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMainWindow;
class CommonDialog;

class IxorKavoSettingsTab : public KavoSettingsTab {
    Q_OBJECT
public:
    IxorKavoSettingsTab(std::shared_ptr<IxorKavoConnectedDevice> const& device, QWidget* parent);
    ~IxorKavoSettingsTab() override;

    void revertChanges() override;
    void applyChanges() override;
    bool listsEdits() const override { return true; }
    QStringList editedSettings() const override;
    QVariant settingValue(const QString& setting, bool onDevice) const override;
    void showDeviceValues() override;
    // Button Brightness, moved while the tab was open and the device holding the level it last
    // asked for (Cancel sends its level at build back).
    QStringList putBackSettings() const override;
    void keepOnDevice(const QStringList& settings) override;
    // The DHCP choice, sent at once: Cancel does not send it back.
    QStringList changesLeftOnDevice() const override;
    // Button Brightness, when the put-back found another client's level on the device.
    QStringList leftAsAnotherClientSet() const override;
    // Asks about a restarting language change when needed, then emits languageValidated().
    void validateLanguage();
    // The address and label checks of Save; with showDialog the refusal's dialog opens.
    bool validateChanges(bool showDialog);
    bool applyAllowed() const { return m_applyAllowed; }

    // The widgets, for the page and for tests; absent rows are null.
    KavoSettingsLineEdit* labelEdit() const { return m_labelEdit; }
    KavoSettingsComboBox* languageCombo() const { return m_languageCombo; }
    KavoFirmwareUpdateRow* firmwareRow() const { return m_firmwareRow; }
    KavoSettingsSliderWithEditableValue* brightnessSlider() const { return m_brightness; }
    QButtonGroup* protocolButtons() const { return m_protocol; }
    QButtonGroup* switchingModeButtons() const { return m_switchingMode; }
    QButtonGroup* dropDveButtons() const { return m_dropDve; }
    QButtonGroup* dropChromaButtons() const { return m_dropChroma; }
    QButtonGroup* priorityButtons() const { return m_priority; }
    KavoSettingsLineEdit* ipEdit() const { return m_ipEdit; }
    KavoSettingsLineEdit* maskEdit() const { return m_maskEdit; }
    KavoSettingsLineEdit* gatewayEdit() const { return m_gatewayEdit; }
    KavoSettingsLineEdit* primaryDnsEdit() const { return m_primaryDnsEdit; }
    KavoSettingsLineEdit* secondaryDnsEdit() const { return m_secondaryDnsEdit; }
    KavoSettingsLineEdit* currentIpEdit() const { return m_currentIpEdit; }
    // The lead texts of the adjustment messages shown, in order.
    const QStringList& adjustmentMessages() const { return m_adjustmentMessages; }
    // The dialog Save or validateLanguage opened last, while it is open.
    CommonDialog* openDialog() const { return m_dialog; }
    // The row captions of the settings a block sent by the device changes; empty for a block
    // that changes none.
    static QString changeName(const BlockProtocol::Block& block);

signals:
    void firmwareUpdateRequested(bool confirm);
    void languageValidated();

public slots:
    void onDeviceNameChanged(QString name);
    void onDeviceSwitchingModeChanged(uint32_t mode);
    void onDeviceDropDveChanged(bool dropDve);
    void onDeviceDropChromaChanged(bool dropChroma);
    void onDeviceButtonLedBacklightLevelChanged(double level);
    void onDeviceLanguageChanged(uint32_t currentLanguageIndex);
    void onDeviceRecordAndStreamChanged(bool isRecording, bool isStreaming);
    void onDeviceNetworkSettingsChanged(bool dhcp, IxorKavoConnectedDevice::NetworkAddressTriple currentAddress,
                                        IxorKavoConnectedDevice::NetworkAddressTriple staticAddress);
    void onDeviceNetworkDnsChanged(uint32_t primaryDns, uint32_t secondaryDns);
    void onDeviceNetworkInterfacePriorityChanged(uint32_t interfaceId);

    void onSwitchingModeChanged(int id);
    void onDropDveChanged(int id);
    void onDropChromaChanged(int id);
    void onButtonLedBacklightLevelChanged(double value);
    void onLanguageSelectionChanged(int index);
    void onIpAddressStringChanged();
    void onIpAddressProtocolChanged(int id);

private:
    void buildDetailsSection();
    void buildNetworkSection();
    void buildPanelSection();
    void connectDevice();
    void resetDetailsSection();
    void resetNetworkSection();
    // With undoBrightness the slider goes back to its level at build, which sends it.
    void resetPanelSection(bool undoBrightness);
    void addAdjustmentMessageRow(int mask, const QString& text);
    bool labelEditable() const;
    bool networkEditable() const;
    bool panelEditable() const;
    bool dhcpSelected() const;
    bool staticAddressToSend(IxorKavoConnectedDevice::NetworkAddressTriple& triple) const;
    void showDialog(CommonDialog* dialog);
    QMainWindow* mainWindow() const;

    std::shared_ptr<IxorKavoConnectedDevice> m_device;
    uint16_t m_productId;
    int m_connectionFlags;
    KavoSettingsLineEdit* m_labelEdit = nullptr;
    KavoFirmwareUpdateRow* m_firmwareRow = nullptr;
    KavoSettingsSliderWithEditableValue* m_brightness = nullptr;
    QButtonGroup* m_protocol = nullptr;
    QButtonGroup* m_switchingMode = nullptr;
    QButtonGroup* m_dropDve = nullptr;
    QButtonGroup* m_dropChroma = nullptr;
    QButtonGroup* m_priority = nullptr;
    KavoSettingsComboBox* m_languageCombo = nullptr;
    KavoSettingsLineEdit* m_ipEdit = nullptr;
    KavoSettingsLineEdit* m_maskEdit = nullptr;
    KavoSettingsLineEdit* m_gatewayEdit = nullptr;
    KavoSettingsLineEdit* m_primaryDnsEdit = nullptr;
    KavoSettingsLineEdit* m_secondaryDnsEdit = nullptr;
    KavoSettingsLineEdit* m_currentIpEdit = nullptr;
    Section* m_panelSection = nullptr;
    uint32_t m_brightnessAtBuild = 0;
    bool m_brightnessMoved = false; // the slider sent a level since the tab was built
    bool m_brightnessKept = false;  // the device took a Save's level: the next move starts from it
    bool m_brightnessLeft = false;  // the put-back left a level another client set since
    std::optional<bool> m_dhcpBefore; // the device's DHCP before the card first changed it
    std::optional<bool> m_dhcpSent;   // the DHCP choice last sent
    std::vector<std::string> m_languages;
    QStringList m_adjustmentMessages;
    QPointer<CommonDialog> m_dialog;
    bool m_applyAllowed = true;
};

class IxorKavoSettingsPage : public KavoSettingsPage {
    Q_OBJECT
public:
    IxorKavoSettingsPage(KavoProductCard* card, std::shared_ptr<ConnectedDevice> device);

public slots:
    void onSavePressed() override;

private slots:
    void onLanguageValidated();
};
