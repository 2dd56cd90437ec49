// The setup utility's main window: every device of every loaded family in one gallery (and a
// family's list view when one is offered), service discovery run for the families with each
// result offered to one family after another until one takes it, the user's device actions and
// footer menu choices routed to the family concerned, and the window geometry kept between runs.
// When the window closes, every product card open over it (of any plug-in) first puts back on
// its device what it changed and did not save, as its Cancel does; the window waits for the
// cards while their devices answer, at most kCardsCloseWaitMs after the last answer, and a card
// left then is deleted with its connection (it names what it did not put back). Until then
// a further close request (the window system's, a termination signal ending the event loop) is
// ignored.
#pragma once

#include "BonjourDevice.h"
#include "DeviceList.h"

#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>

#include <string>

class AddByIpAddressController;
class BonjourHelper;
class Family;
class QBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class VisibleDevice;
class VisibleDevicesWidget;
class WindowFooter;
class WindowHeader;

// A label without parent that shows text in a fixed-pitch font, selectable and word-wrapped.
QLabel* newTextBlock(QString text);

class AdminUtilityWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 780;
    static constexpr int kMinimumHeight = 680;
    // The longest the close waits for the cards' devices to answer a block of the put-back (a
    // device that no longer answers is given up by the cards themselves within the protocol's
    // time-outs).
    static constexpr int kCardsCloseWaitMs = 8000;

    AdminUtilityWindow();
    ~AdminUtilityWindow() override;

    void addFamily(Family* family);
    virtual QWidget* getListViewWidget();

    const QVector<Family*>& families() const { return m_families; }
    DeviceList& deviceList() { return m_deviceList; }
    VisibleDevicesWidget* gallery() const { return m_gallery; }
    QStackedWidget* pages() const { return m_pages; }
    WindowFooter* footer() const { return m_footer; }
    WindowHeader* header() const { return m_header; }
    AddByIpAddressController* addByIpController() const { return m_addByIp; }
    QStringList crossMenuTexts() const;
    const QVector<BonjourHelper*>& bonjourHelpers() const { return m_helpers; }
    QStringList browsedTypes() const { return m_browsedTypes; }
    bool started() const { return m_started; }
    // The product cards open over the window, whichever plug-in made them.
    QList<QWidget*> openCards() const;
    // Asks every open card to close as its Cancel does and waits for them (at most
    // kCardsCloseWaitMs after a device's last answer); the cards still there afterwards are deleted.
    void closeCards();

    // The host's own build text of the build details.
    static QString hostBuildText();
    // The build-details dialog, not yet shown (tests look at it).
    QDialog* makeBuildDetails();

public slots:
    void showAboutBox();
    void showBuildDetails();
    void onBonjourDeviceAdded(const BonjourInfo& info);
    void onBonjourDeviceRemoved(const BonjourInfo& info);
    void onBonjourDeviceUpdated(const BonjourInfo& info);
    void onBonjourResolveRequested(const BonjourInfo& info);
    void onBonjourResolveRequestedWithPort(const BonjourInfo& info, int port);
    void onBonjourDeviceHaveHostName(const BonjourInfo& info, bool success, std::string hostName, int port);
    void onBonjourDeviceResolved(const BonjourInfo& info, bool success, QString hostName, QString ipAddress, int port);
    void newDeviceAddedByIP(const BonjourInfo& info);
    void onAddByIpClicked();
    void onGalleryViewSelected();
    void onListViewSelected();
    void showDevice(VisibleDevice* device);
    void showControlApp(VisibleDevice* device);
    void updateFirmware(VisibleDevice* device);
    void onCrossMenuChanged();
    void onCrossMenuOptionSelected(QString option);
    void postShowStartup();

signals:
    // The window's close is taken: its cards put their devices back, then it closes.
    void closeTaken();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Refuses the window system's close requests while the cards put their devices back.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool cardsClosed() const;

    DeviceList m_deviceList;
    bool m_started = false;
    VisibleDevicesWidget* m_gallery = nullptr;
    QWidget* m_listView = nullptr;
    QVector<Family*> m_families;
    AddByIpAddressController* m_addByIp = nullptr;
    QBoxLayout* m_layout = nullptr;
    QStackedWidget* m_pages = nullptr;
    QScrollArea* m_pagesScroll = nullptr; // the pages, above the footer
    WindowFooter* m_footer = nullptr;
    WindowHeader* m_header = nullptr;
    QVector<QPair<QString, Family*>> m_crossMenu; // a null family: the host's own entry
    QVector<BonjourHelper*> m_helpers;
    QStringList m_browsedTypes;
    bool m_closingCards = false;
    QList<QPointer<QWidget>> m_closingCardList; // cards asked to close with the window
};
