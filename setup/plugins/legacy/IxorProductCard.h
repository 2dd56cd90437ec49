// The card of one legacy unit over the main window. It connects to the unit (over USB when the
// unit is on USB, else over the network), shows the settings page or first the update offer, runs
// the save with its progress and result dialog, and follows the unit while it is open: when a
// half goes it drops its connection and waits 3 s for the unit to come back (over USB or the
// network) before it shows the connection-lost dialog. Over the network it asks the unit's
// address for its service record every few seconds: a unit back with another name or release
// shows it on its tile and card (the page is built again unless it holds edits). An update
// request, a language update handed to the family, an unpowered unit or a failure to connect
// ends the card.
//
// GUI thread only. The card owns its connection and its update dialog; it is released with
// deleteLater, also from inside its own signals.
#pragma once

#include "LegacyCardDialogs.h"
#include "LegacyFirmwareUpdateController.h"
#include "LegacyFirmwareUpdateDialog.h"
#include "IxorSettingsPage.h"
#include "ProductCard.h"

#include <QPointer>
#include <QString>
#include <QTimer>

class BonjourInfoQuery;
class Family;
class IxorConnection;
class IxorFamily;
class QMainWindow;
class USBIxor;
class VisibleDevice;
class VisibleIxor;

class IxorProductCard : public ProductCard {
    Q_OBJECT
public:
    static constexpr int kLossGraceMs = 3000;
    static constexpr int kFollowMs = 2000;
    static constexpr int kLanguageChangeMs = 1000;

    IxorProductCard(VisibleIxor* device, Family* family, QMainWindow* window, bool networkRetry);
    ~IxorProductCard() override;

    VisibleIxor* device() const { return m_device; }
    IxorConnection* connection() const { return m_connection; }
    IxorSettingsPage* settingsPage() const { return m_settingsPage; }
    ConnectingStatusPage* connectingPage() const { return m_connectingPage; }
    Legacy::ConnectionLostDialog* connectionLostDialog() const { return m_connectionLostDialog; }
    Legacy::SaveSettingsDialog* saveDialog() const { return m_saveDialog; }
    Legacy::FirmwareUpdateDialog* updateDialog() const { return m_updateDialog; }
    bool languageOnly() const { return m_languageOnly; }
    bool isSaved() const { return m_saved; }
    int rememberedTab() const { return m_rememberedTab; }
    // The grace period; tests shorten it.
    void setLossGrace(int ms) { m_lossTimer.setInterval(ms); }
    const QTimer& lossTimer() const { return m_lossTimer; }
    // True when every connection to the family was made.
    bool followsFamily() const { return m_followsFamily; }
    // How often the unit's record is asked for over the network; tests shorten it.
    void setFollowInterval(int ms) { m_followTimer.setInterval(ms); }
    const QTimer& followTimer() const { return m_followTimer; }

signals:
    void firmwareUpdateRequested(VisibleIxor* device, QMainWindow* window,
                                 Legacy::FirmwareUpdateController::UpdateFlags flags);
    void languageUpdateRequested(VisibleIxor* device, QMainWindow* window, QString language);

public slots:
    void onUsbDeviceAdded(VisibleIxor* device);
    void onNetworkDeviceAdded(VisibleIxor* device);
    void onUsbDeviceRemoved(VisibleIxor* device);
    void onNetworkDeviceRemoved(VisibleIxor* device);
    void onDeviceRemoved(VisibleDevice* device);
    void onDeviceInfoChanged(VisibleDevice* device);
    void onDeviceUnpowered(USBIxor* unit);
    void onConnectionOpened();
    void onFailedToConnect();
    void onConnectionLost();
    void onLanguageUpdateStarted();
    void onLanguageUpdated(bool ok);
    void onSaveSettingsStarted();
    void onSaveSettingsComplete(int result);
    void onFirmwareUpdateRequested();
    void onLanguageUpdateRequested(QString language);
    void onAcceptUpdateClicked();
    void onShowCard();
    void onSaveCompleteDialogClose();

    // Posted from the discovery thread; an answer to an older question (its generation) is ignored.
    Q_INVOKABLE void onFollowAnswer(bool answered, quint64 generation);
    // Nothing of the page reaches the unit before Save: the card goes at once. A Save under way
    // is not waited for; what it was saving is named on standard error.
    void closeWithWindow() override;

protected slots:
    void onShowProductEasterEgg() override;

private:
    void release();
    void drop();
    void deviceArrived(VisibleIxor* device, bool overNetwork);
    void wireConnection(bool lossStartsTimer);
    void showSettings();
    void followUnit();
    void dropFollowQuery();

    VisibleIxor* m_device;
    QString m_uniqueId;
    QPointer<IxorConnection> m_connection;
    ConnectingStatusPage* m_connectingPage = nullptr;
    QPointer<IxorSettingsPage> m_settingsPage;
    // Children of the main window, deleted with the card.
    QPointer<Legacy::ConnectionLostDialog> m_connectionLostDialog;
    QMainWindow* m_mainWindow;
    QPointer<Legacy::SaveSettingsDialog> m_saveDialog;
    QTimer m_lossTimer;
    QTimer m_languageTimer;
    int m_rememberedTab = -1;
    bool m_saved = false;
    QPointer<Legacy::FirmwareUpdateDialog> m_updateDialog;
    bool m_languageOnly = false;
    bool m_followsFamily = false;
    bool m_released = false;
    QPointer<IxorFamily> m_family;
    QTimer m_followTimer;
    BonjourInfoQuery* m_followQuery = nullptr;
    int m_followSubscription = -1;
    quint64 m_followGeneration = 0;
};

Q_DECLARE_METATYPE(Legacy::FirmwareUpdateController::UpdateFlags)
