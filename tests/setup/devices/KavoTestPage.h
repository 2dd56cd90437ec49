// A settings page over a connected device of the simulated setup device, with one tab holding a
// row of every kind: it edits the label (IDENTITY), the language and the audio meter (UI
// SETTINGS) through the common block handlers and reports each change's answer to the page.
// Shared by the flow tests and the Xvfb screenshot.
#pragma once

#include "BlockProtocolDevice.h"
#include "BonjourConnectionManager.h"
#include "DeviceInfoHandlers.h"
#include "KavoRows.h"
#include "KavoSettingsPage.h"

#include <QButtonGroup>

#include <memory>
#include <optional>
#include <string>

class KavoTestTab;

class KavoTestDevice : public BlockProtocolDevice {
    Q_OBJECT
public:
    KavoTestDevice(KavoVisibleDevice* visible, std::shared_ptr<PotentialDevice> const& potential);
    ~KavoTestDevice() override;

    void buildProductPages(KavoProductCard* card) override;
    std::vector<BlockProtocol::BlockDescription> getBlockDescriptions() override;

    IdentityBlockHandler& identity() { return m_identity; }
    UISettingsBlockHandler& uiSettings() { return m_ui; }
    // The page made by the last buildProductPages (null once it is gone).
    class KavoTestPage* page() const { return m_page; }
    // Settings for the next page before the card builds it.
    int disconnectWaitMs = -1;

signals:
    // A handler reported a change (or a failed one).
    void reported();

private:
    IdentityBlockHandler m_identity;
    UISettingsBlockHandler m_ui;
    unsigned long m_identityNote = 0;
    unsigned long m_uiNote = 0;
    QPointer<class KavoTestPage> m_page;
};

class KavoTestTab : public KavoSettingsTab {
    Q_OBJECT
public:
    KavoTestTab(std::shared_ptr<KavoTestDevice> device, QWidget* parent);
    ~KavoTestTab() override;

    void revertChanges() override;
    void applyChanges() override;
    // Fills the controls from the device's reported values.
    void refresh();

    KavoSettingsLabel* model = nullptr;
    KavoSettingsLineEdit* name = nullptr;
    KavoSettingsComboBox* language = nullptr;
    QButtonGroup* meter = nullptr;
    KavoSettingsCheckBox* tally = nullptr;
    KavoSettingsCheckBox* beep = nullptr;
    KavoSettingsSliderWithEditableValue* brightness = nullptr;
    KavoSettingsLineEdit* address = nullptr;
    KavoSettingsLineEdit* mask = nullptr;
    KavoSettingsLineEdit* gateway = nullptr;
    KavoSettingsLineEdit* port = nullptr;
    KavoSettingsPushButton* identify = nullptr;
    std::pair<KavoSettingsPushButton*, KavoSettingsPushButton*> resetPair{};
    KavoFirmwareUpdateRow* firmware = nullptr;
    int applied = 0;
    int reverted = 0;

private:
    using Failure = std::optional<AbstractBlockProtocolClient::SendStatus>;
    void onIdentity(Failure failure);
    void onUiSettings(bool locale, bool meterChange, Failure failure);
    static QString why(Failure failure, const QString& what);

    // Held so the handlers outlive the notifications registered with them.
    std::shared_ptr<KavoTestDevice> m_device;
    unsigned long m_identityNote = 0;
    unsigned long m_uiNote = 0;
    std::string m_sentName;
    std::string m_sentLocale;
    int m_sentMeter = -1;
};

// A tab that only counts the calls.
class KavoCountingTab : public KavoSettingsTab {
    Q_OBJECT
public:
    using KavoSettingsTab::KavoSettingsTab;
    void revertChanges() override { ++reverted; }
    void applyChanges() override { ++applied; }
    int applied = 0;
    int reverted = 0;
};

class KavoTestPage : public KavoSettingsPage {
    Q_OBJECT
public:
    KavoTestPage(KavoProductCard* card, std::shared_ptr<KavoTestDevice> device);
    KavoTestTab* tab = nullptr;
    KavoCountingTab* second = nullptr;
};

// A network manager whose records already name the host: nothing is resolved.
std::shared_ptr<BonjourConnectionManager> kavoTestManager();
BonjourInfo kavoTestRecord(uint16_t port);
