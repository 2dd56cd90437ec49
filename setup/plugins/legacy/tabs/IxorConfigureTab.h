// The "Configure" tab of a legacy unit's settings page: its network settings (DHCP or a static
// address, subnet mask and gateway), the address of the switcher a panel or GPI/tally interface
// follows, and which switcher inputs drive a GPI/tally interface's outputs. Each section is
// editable only where the product allows that setting over the current connection; otherwise it
// shows what it can read and a message telling how to change it. A changed static configuration
// is checked as a whole before saving (Legacy::IpSettingsValidator). The connection must outlive
// the tab. GUI thread only.
#pragma once

#include "IxorConnection.h"
#include "SettingsTab.h"

#include <QPointer>

class QButtonGroup;
class QMainWindow;

class IxorConfigureTab : public SettingsTab {
    Q_OBJECT
public:
    enum ChangeFlag { NetworkChanged = 2, SwitcherAddressChanged = 4, TallySourceChanged = 8 };
    enum ButtonId { DhcpButton = 2, StaticButton = 3, FirstTallyButton = 4, LastTallyButton = 8 };

    IxorConfigureTab(IxorConnection* connection, QWidget* parent);

    // Before saving: false (after showing the error dialog) when a changed static configuration
    // is refused, or an address field refused a keystroke or paste.
    bool validateNetworkChanges();
    // Writes the switcher address, the tally source and the network settings that changed, in
    // this order; false when nothing changed or at the first write that fails.
    bool applyChanges();
    int changeFlags() const { return m_changeFlags; }

    // The tally source of a row's button id (ids 5 to 8 give 8 to 32, any other 0).
    static unsigned char tallySourceOfButton(int id);

    // For the settings page and tests.
    QButtonGroup* dhcpGroup() const { return m_dhcpGroup; }
    SettingsLineEdit* addressEdit() const { return m_addressEdit; }
    SettingsLineEdit* subnetMaskEdit() const { return m_maskEdit; }
    SettingsLineEdit* gatewayEdit() const { return m_gatewayEdit; }
    SettingsLineEdit* switcherAddressEdit() const { return m_switcherEdit; }
    QButtonGroup* tallyGroup() const { return m_tallyGroup; }

signals:
    void enableNetworkValidators(bool enabled);

public slots:
    void onDHCPControlChanged();
    void resetNetwork();
    void resetSwitcherIpAddress();
    void resetTallySource();
    void onSwitcherIpAddressChanged(const QString& text);
    void onIpAddressChanged(const QString& text);
    void onSubnetMaskChanged(const QString& text);
    void onGatewayChanged(const QString& text);
    void onTallyChanged(int id);
    void onCurrentNetworkAddressChanged();
    // Every control change refreshes the status from the change flags.
    void onAnyControlChanged(QObject* sender) override;

private:
    void buildNetworkSection();
    void buildSwitcherAddressSection();
    void buildTallySection();
    void addAdjustableNetworkControls();
    void addFixedNetworkControls();
    void addAdjustmentMessageRow(int options, const QString& halfSentence);
    void setNetworkAddresses(bool editable, const IxorConnection::NetworkInfo& info);
    void networkChanged();
    void setChanged(int flag, bool changed);
    void updateSaveButton();
    bool dhcpSelected() const;
    QMainWindow* mainWindow() const;
    void showNetworkError(const QString& reason);

    IxorConnection* m_connection;
    int m_changeFlags = 0;
    int m_connectionKind = 0;
    QButtonGroup* m_dhcpGroup = nullptr;
    SettingsLineEdit* m_addressEdit = nullptr;
    SettingsLineEdit* m_maskEdit = nullptr;
    SettingsLineEdit* m_gatewayEdit = nullptr;
    SettingsLineEdit* m_switcherEdit = nullptr;
    QString m_switcherAddressRead;
    QButtonGroup* m_tallyGroup = nullptr;
    int m_tallyButtonRead = -1;
    IxorConnection::NetworkInfo m_networkRead;
};
