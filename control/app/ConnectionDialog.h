// Choosing the switcher to control: a typed IPv4 address or a switcher found on the network.
// The choice goes to the settings store; the main window decides whether to connect again.
#pragma once

#include "SwitcherDialog.h"

#include <QString>

#include <memory>

class BonjourSwitchersModel;
class IPAddressEdit;
class QAbstractButton;
class QButtonGroup;
class QListWidgetItem;
class StyledListWidget;
class StyledPushButton;
class SwitcherWindow;

class ConnectionDialog : public SwitcherFramelessDialog {
    Q_OBJECT
public:
    ConnectionDialog(SwitcherWindow* window, std::shared_ptr<BonjourSwitchersModel> model);
    ~ConnectionDialog() override;

    IPAddressEdit* addressEdit() const { return m_addressEdit; }
    QAbstractButton* manualButton() const { return m_manualButton; }
    QAbstractButton* nameButton() const { return m_nameButton; }
    StyledListWidget* switcherList() const { return m_switcherList; }
    StyledPushButton* connectButton() const { return m_connectButton; }
    const QString& pendingUniqueId() const { return m_pendingUniqueId; }

protected slots:
    void onConnectionModeChanged();
    void onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void onItemDoubleClicked(QListWidgetItem* item);
    void onConnect();
    void onSetupUtilityButtonClicked();
    void onDeviceArrived(const QString& deviceUniqueId, const QString& deviceDisplayName);
    void onDeviceRemoved(const QString& deviceUniqueId, const QString& deviceDisplayName);
    void onIpAddressResolved(const QString& deviceUniqueId, const QString& ipAddress);
    void onIpAddressResolveError(const QString& deviceUniqueId);

protected:
    void showEvent(QShowEvent* event) override;
    void applyChanges(const QString& uniqueId, const QString& address);

private:
    void showPopup(int id);

    SwitcherWindow* m_window;
    IPAddressEdit* m_addressEdit;
    QAbstractButton* m_manualButton;
    QAbstractButton* m_nameButton;
    QButtonGroup* m_buttonGroup;
    StyledListWidget* m_switcherList;
    StyledPushButton* m_connectButton;
    std::shared_ptr<BonjourSwitchersModel> m_model;
    QString m_rememberedUniqueId;
    QString m_pendingUniqueId;
};
