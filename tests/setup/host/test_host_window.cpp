// The setup utility's main window with scripted families, in process on the offscreen platform:
// the calls each family receives and their order, discovery routing, the resolve chain on the
// fake DNS-SD service, the footer menu and dots, the view switch, geometry, build details, the
// about box and the dialogs' line edit, and the add-by-address dialog's states.
#include "AddByIpAddress.h"
#include "AdminUtilityWindow.h"
#include "AppSettingsStore.h"
#include "BonjourHelperRequests.h"
#include "BonjourBridge.h"
#include "CardButtons.h"
#include "CommonGui.h"
#include "DeviceList.h"
#include "FakeDNSSD.h"
#include "HighDpiPixmap.h"
#include "HostWidgets.h"
#include "PluginLoading.h"
#include "SetupColourPalette.h"
#include "UnicastResponder.h"
#include "VisibleDevice.h"
#include "VisibleDevicesWidget.h"

#include "OwnProcess.h"
#include "ScreenSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

// ThreadSanitizer looks this hook up by its C name at start-up, so it has to keep C linkage and
// stay outside the anonymous namespace. Each line of the returned text mutes race reports whose
// stacks pass through the named Qt library. In a build without the sanitizer nothing calls it.
extern "C" const char* __tsan_default_suppressions() { return "race:libQt5Core.so\nrace:libQt5Network.so\n"; }

namespace {

// Polls the condition while delivering events on the calling thread, so queued signals from other
// threads and timers can make it true. The condition is tested before the clock, so one that
// already holds returns true at once. A condition that is constantly false turns the call into a
// fixed-length pump: waitFor([] { return false; }, 20) runs events for about 20 ms, and its false
// result is ignored.
template <typename Cond>
bool waitFor(Cond cond, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // processEvents() alone leaves deleteLater() requests pending when no event loop is
        // running, and the tests run outside exec(). Sending them by hand lets objects that were
        // scheduled for deletion really go away while a test waits.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The 5 ms is an upper limit on one round of event handling, not a pause. When nothing is
        // pending the call returns at once and the loop tests the condition again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The smallest device a family can announce: it has a name and nothing else. Tests compare devices
// by pointer, so two with the same name remain different devices.
class Device : public VisibleDevice {
public:
    Device(Family* family, QString name) : VisibleDevice(family), m_name(std::move(name)) {}
    QString deviceName() const override { return m_name; }

private:
    QString m_name;
};

// One accepted call of ScriptFamily::handlesBonjourResolved(), with its arguments as they came.
// The entry is built from a braced list in that method, so the order of the fields here must match
// the order there.
struct Resolved {
    std::string name;
    bool success;
    QString host;
    QString address;
    int port;
};

// A family whose answers are public fields and whose callbacks write "name:call" into a log shared
// by the families of a test. Because the log is shared, it shows the order of calls across
// families and not just within one. The log is not owned and has to outlive the family, since
// destroy() writes to it as well.
class ScriptFamily : public Family {
public:
    ScriptFamily(QMainWindow* window, QString name, std::vector<QString>* log) : Family(window), m_name(name), m_log(log) {}

    // The defaults describe a family that is not discoverable, has no list view or menu entries,
    // takes no event and lets the window close. Set discoverable and listView before add(),
    // because the window asks for both while the family is being added; services and menu are
    // asked for when the window starts.
    bool discoverable = false;
    QSet<QString> services;
    bool listView = false;
    QStringList menu;
    bool closeOk = true;
    // One switch answers for arrival, removal, update and resolve alike. It also decides whether
    // the event is recorded, so the vectors below stay empty for a family that refuses, even
    // though its log shows that it was asked.
    bool accepts = false;
    std::vector<Resolved> resolved;
    std::vector<std::string> arrivals;
    std::vector<BonjourInfo> arrivalRecords;

    void destroy() override { note("destroy"); }
    QString getName() const override { return m_name; }
    // The comma operator writes the log entry first and then yields the right-hand value as the
    // answer. The other one-line overrides with a return value work the same way.
    bool isNetworkDiscoverable() const override { return note("isNetworkDiscoverable"), discoverable; }
    QWidget* getListView(DeviceList& list, QWidget* parent) override
    {
        note("getListView");
        // A null pointer is the answer for a family without a list view. Otherwise the new widget
        // is handed the parent it was called with, and the family keeps no pointer to it.
        return listView ? new VisibleDevicesListView(list, parent) : nullptr;
    }
    QSet<QString> getBonjourServiceNames() const override { return note("getBonjourServiceNames"), services; }
    // The call is passed on to the base class after it is logged, so the family still handles the
    // colour as a real one would.
    void setAccentColour(QColor c) override { note("setAccentColour"), Family::setAccentColour(c); }
    void init() override { note("init"); }
    bool okToClose() const override { return note("okToClose"), closeOk; }
    // An accepted arrival is recorded twice, as a bare name for short comparisons and as the whole
    // record for tests that check host, port or text values. It is then announced as a device,
    // which is how a discovered service ends up in the window's device list. Names are not
    // compared with earlier ones: two accepted arrivals of "one" give two devices.
    bool handlesBonjourArrival(BonjourInfo const& info) override
    {
        note("arrival");
        if (accepts) {
            arrivals.push_back(info.name);
            arrivalRecords.push_back(info);
            announce(QString::fromStdString(info.name));
        }
        return accepts;
    }
    bool handlesBonjourRemoval(BonjourInfo const&) override { return note("removal"), accepts; }
    bool handlesBonjourUpdate(BonjourInfo const&) override { return note("update"), accepts; }
    // The result is stored before true is returned, failures included, so a test can wait for the
    // size of the vector and then read the newest entry. A refused result leaves only its
    // "resolved" line in the log.
    bool handlesBonjourResolved(BonjourInfo const& info, bool ok, QString host, QString address, int port) override
    {
        note("resolved");
        if (accepts)
            resolved.push_back({info.name, ok, host, address, port});
        return accepts;
    }
    void showDevice(VisibleDevice*) override { note("showDevice"); }
    void updateDevice(VisibleDevice*) override { note("updateDevice"); }
    void showControlApp(VisibleDevice*) override { note("showControlApp"); }
    QStringList getCrossMenuOptions() override { return note("getCrossMenuOptions"), menu; }
    // The temporary string lives until the whole expression ends, so the pointer handed to note()
    // stays valid during the call. Choosing "Only B" in family B logs "B:onCrossMenuSelect Only
    // B". note() reads the bytes as Latin-1, which matches the UTF-8 given here as long as option
    // texts are plain ASCII.
    void onCrossMenuSelect(QString option) override { note(("onCrossMenuSelect " + option).toStdString().c_str()); }
    QString getBuildInfo() const override { return m_name + QStringLiteral(" build info"); }

    // The device is stored before the signal goes out, so receivers get a pointer that the family
    // already owns. Each device sits in its own allocation, so the pointer stays good when the
    // vector grows. Nothing erases entries, so a test may still use the pointer after it has
    // emitted deviceRemoved.
    Device* announce(const QString& name)
    {
        m_devices.push_back(std::make_unique<Device>(this, name));
        emit deviceArrived(m_devices.back().get());
        return m_devices.back().get();
    }
    // This and the two methods below raise the family's signals on demand, so a test can play the
    // part of a plug-in that needs an address or has changed its menu. The answer to a resolve
    // request comes back later through handlesBonjourResolved().
    void requestResolve(const BonjourInfo& info) { emit bonjourResolveRequested(info); }
    void requestResolveWithPort(const BonjourInfo& info, int port) { emit bonjourResolveRequestedWithPort(info, port); }
    void changeMenu() { emit crossMenuChanged(); }

private:
    // A list page that ignores device changes. The tests only need a page to exist for the view
    // switch, not to show rows.
    class VisibleDevicesListView : public VisibleDevicesListViewWidget {
    public:
        using VisibleDevicesListViewWidget::VisibleDevicesListViewWidget;

    protected:
        void onDeviceAdded(VisibleDevice*) override {}
        void onDeviceRemoved(VisibleDevice*) override {}
        void onDeviceInfoChanged(VisibleDevice*) override {}
    };

    // Const because several overrides that log are const themselves. It can still append, since
    // only the pointer is a member and the vector behind it is not const here.
    void note(const char* call) const { m_log->push_back(m_name + QLatin1Char(':') + QLatin1String(call)); }

    QString m_name;
    std::vector<QString>* m_log;
    std::vector<std::unique_ptr<Device>> m_devices;
};

// The type carries the trailing dot of a discovered service, while the names that families return
// in services have none, as in "_corvane._tcp".
BonjourInfo service(const std::string& name, const std::string& type = "_corvane._tcp.")
{
    return BonjourInfo(BonjourDevice{name, type, "local.", 1});
}

// Runs the main window inside the test process, with scripted families and the fake DNS-SD
// service. A case usually calls family(), sets the answers, then add(), then start(). The window
// comes into being with the first family() call, and a case that resets it gets a fresh one from
// the next call.
class HostWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir.isValid());
        // The path applies to QSettings objects created after this call, so it has to be set
        // before the window exists. Pointing it at the temporary folder keeps the user's own
        // settings out of the tests and gives each case a start without stored geometry.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        // The fake service is reached through a reference from install() rather than built for
        // each case, so what an earlier case published or scripted, such as a resolve that cannot
        // start, must not carry over.
        fake.reset();
        // The process-wide flags are set by families and never cleared: start each case clean.
        AppSettingsStore::instance().bonjourRequired = false;
        AppSettingsStore::instance().allowListView = false;
    }
    void TearDown() override
    {
        // The window has to go first and by hand. The log is declared after the window and so is
        // destroyed before it; left to the destructors, the families' destroy() calls would write
        // into a vector that no longer exists. The short pump that follows runs deferred deletions
        // while the fixture is still whole.
        window.reset();
        waitFor([] { return false; }, 20);
    }

    // The family gets the window as its parent but is not added yet, which leaves the caller room
    // to set its answers before add(). The pointer is good only as long as the window: after
    // window.reset() a test has to ask for a new family.
    ScriptFamily* family(const QString& name)
    {
        if (!window)
            window = std::make_unique<AdminUtilityWindow>();
        auto* f = new ScriptFamily(window.get(), name, &log);
        families.push_back(f);
        return f;
    }
    void add(ScriptFamily* f) { window->addFamily(f); }
    // Showing the window only begins its start, which completes through the event loop, so the
    // wait is needed before the families' start calls can be checked. A failed ASSERT here leaves
    // this helper only; the calling test is marked as failed but goes on.
    void start()
    {
        window->show();
        ASSERT_TRUE(waitFor([&] { return window->started(); }));
    }
    // The window started with one discoverable family and the add-by-address dialog opened.
    AddByIpAddressDialog* openAddressDialog()
    {
        // The family is discoverable because the window offers adding by address only then. It
        // names no service of its own, so nothing but the default type is in play. Callers test
        // the returned pointer before they use it.
        ScriptFamily* a = family("A");
        a->discoverable = true;
        add(a);
        start();
        window->onAddByIpClicked();
        return window->addByIpController()->dialog();
    }
    // Without a prefix the whole log is copied. With one, only entries beginning with it are kept,
    // in their order: "A:on" selects A's onCrossMenuSelect lines and leaves out questions such as
    // "A:getCrossMenuOptions".
    std::vector<QString> calls(const QString& prefix = QString()) const
    {
        std::vector<QString> out;
        for (const QString& c : log)
            if (prefix.isEmpty() || c.startsWith(prefix))
                out.push_back(c);
        return out;
    }

    QTemporaryDir settingsDir;
    FakeDNSSD& fake = FakeDNSSD::install();
    std::unique_ptr<AdminUtilityWindow> window;
    std::vector<ScriptFamily*> families;
    std::vector<QString> log;
};

// The two stages go round the families differently. Adding puts all three questions to A before B
// is touched, while starting puts each question to every family before the next question. The log
// is cleared between stages so that each list can be compared exactly.
TEST_F(HostWindow, FamiliesAreAskedInTheOrderOfEachStage)
{
    ScriptFamily* a = family("A");
    ScriptFamily* b = family("B");
    b->discoverable = true;
    add(a);
    add(b);
    const std::vector<QString> added = {"A:setAccentColour", "A:isNetworkDiscoverable", "A:getListView",
                                        "B:setAccentColour", "B:isNetworkDiscoverable", "B:getListView"};
    EXPECT_EQ(calls(), added);
    // One discoverable family is enough to set the process-wide flag: A says no and B says yes.
    // The list view flag stays false because both families returned null from getListView().
    EXPECT_TRUE(AppDefaults::bonjourRequired());
    EXPECT_FALSE(AppDefaults::allowListView());
    log.clear();
    start();
    const std::vector<QString> started = {"A:init", "B:init", "A:getBonjourServiceNames", "B:getBonjourServiceNames",
                                          "A:getCrossMenuOptions", "B:getCrossMenuOptions"};
    EXPECT_EQ(calls(), started);
    log.clear();
    window->close();
    // Closing asks for consent and nothing more. The destroy calls come when the window object
    // itself is destroyed, as the next step shows.
    EXPECT_EQ(calls(), (std::vector<QString>{"A:okToClose", "B:okToClose"}));
    log.clear();
    window.reset();
    EXPECT_EQ(calls(), (std::vector<QString>{"A:destroy", "B:destroy"}));
}

TEST_F(HostWindow, TheDefaultTypeIsAlwaysBrowsedAndOnlyWithADiscoverableFamily)
{
    {
        ScriptFamily* a = family("A");
        add(a);
        start();
        // Without a discoverable family there is no browsing at all, not even for the default
        // type, and the footer menu lacks the entry for adding by address. Resetting the window at
        // the end of this block lets family() build a second one within the same case.
        EXPECT_TRUE(window->bonjourHelpers().isEmpty());
        EXPECT_EQ(window->crossMenuTexts(), QStringList());
        window.reset();
    }
    ScriptFamily* a = family("A");
    a->discoverable = true;
    a->services = {QStringLiteral("_corvane._tcp"), QStringLiteral("_ixor-setup._tcp")};
    add(a);
    start();
    QStringList types = window->browsedTypes();
    // The types are not merged. The window browses the default type on its own account and once
    // more because the family names it, which gives two entries. "_ixor-setup._tcp" is named only
    // by the family and appears once.
    EXPECT_EQ(types.count(QStringLiteral("_corvane._tcp")), 2) << types.join(',').toStdString();
    EXPECT_EQ(types.count(QStringLiteral("_ixor-setup._tcp")), 1);
    EXPECT_EQ(window->crossMenuTexts(), QStringList{QStringLiteral("Add by IP address")});
}

// A refuses everything, while B and C would both accept. Events therefore stop at B, and C never
// appears in the log: four events with two families asked each make the eight entries. A device
// added by address takes the same route as a browsed arrival.
TEST_F(HostWindow, DiscoveryEventsGoToOneFamilyAfterAnotherUntilOneTakesThem)
{
    ScriptFamily* a = family("A");
    ScriptFamily* b = family("B");
    ScriptFamily* c = family("C");
    a->discoverable = true;
    b->accepts = true;
    c->accepts = true;
    add(a);
    add(b);
    add(c);
    start();
    log.clear();
    window->onBonjourDeviceAdded(service("one"));
    window->onBonjourDeviceUpdated(service("one"));
    window->onBonjourDeviceRemoved(service("one"));
    window->newDeviceAddedByIP(service("two"));
    EXPECT_EQ(calls(), (std::vector<QString>{"A:arrival", "B:arrival", "A:update", "B:update", "A:removal",
                                             "B:removal", "A:arrival", "B:arrival"}));
    EXPECT_EQ(b->arrivals, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(c->arrivals.empty());

    // An event no family takes is dropped.
    b->accepts = c->accepts = false;
    log.clear();
    window->onBonjourDeviceAdded(service("three"));
    EXPECT_EQ(calls(), (std::vector<QString>{"A:arrival", "B:arrival", "C:arrival"}));
}

// Here the arrival comes through the browse operations instead of a direct call of the window's
// slot. The service is published once the window has started, and the result is reached through
// the event loop, so the test waits for it instead of checking straight away.
TEST_F(HostWindow, BrowsedServicesReachTheFamiliesFromTheDiscoveryThreads)
{
    ScriptFamily* a = family("A");
    a->discoverable = true;
    a->accepts = true;
    add(a);
    start();
    FakeDNSSD::Service s;
    s.name = "Browsed switcher";
    s.type = "_corvane._tcp.";
    s.txt = {"class=Switcher"};
    s.host = "browsed.local.";
    s.port = 9990;
    fake.publish(s);
    ASSERT_TRUE(waitFor([&] { return !a->arrivals.empty(); }));
    EXPECT_EQ(a->arrivals.front(), "Browsed switcher");
}

// Two listening servers on ports chosen by the system make the outcomes distinguishable: one
// stands for the port the family asks for, the other for the port in the service record. The port
// in the result then shows which of the two was used.
TEST_F(HostWindow, TheResolveChainGivesTheFamilysPortOrAFailureWithEmptyValues)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const int port = server.serverPort();
    QTcpServer advertised;
    ASSERT_TRUE(advertised.listen(QHostAddress::LocalHost));
    ScriptFamily* a = family("A");
    a->discoverable = true;
    a->accepts = true;
    add(a);
    start();
    // The service record names only a host, and this entry supplies the address for it. The result
    // has to carry both: the host name as advertised, with its dot, and the address as text.
    fake.setHostAddresses("device.local.", {{127, 0, 0, 1}});
    FakeDNSSD::Service s;
    s.name = "Resolvable";
    s.type = "_corvane._tcp.";
    s.host = "device.local.";
    s.port = advertised.serverPort();
    fake.publish(s);

    // The family's own port comes back, and it is proven with a connection.
    a->requestResolveWithPort(service("Resolvable"), port);
    ASSERT_TRUE(waitFor([&] { return a->resolved.size() == 1; }));
    EXPECT_TRUE(a->resolved[0].success);
    EXPECT_EQ(a->resolved[0].host, QStringLiteral("device.local."));
    EXPECT_EQ(a->resolved[0].address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(a->resolved[0].port, port);

    // Without a port of its own the family gets the advertised one.
    a->requestResolve(service("Resolvable"));
    ASSERT_TRUE(waitFor([&] { return a->resolved.size() == 2; }));
    EXPECT_TRUE(a->resolved[1].success);
    EXPECT_EQ(a->resolved[1].port, advertised.serverPort());

    // A refused port fails, with empty texts and port 0.
    server.close();
    // The service and its address are still known to the fake, so the closed listener is the only
    // thing that has changed. The failure therefore comes from the connection test and not from
    // the lookup before it. The values found on the way are withheld from the family.
    a->requestResolveWithPort(service("Resolvable"), port);
    ASSERT_TRUE(waitFor([&] { return a->resolved.size() == 3; }, 4000));
    EXPECT_FALSE(a->resolved[2].success);
    EXPECT_TRUE(a->resolved[2].host.isEmpty());
    EXPECT_TRUE(a->resolved[2].address.isEmpty());
    EXPECT_EQ(a->resolved[2].port, 0);

    // A resolve that cannot start fails the same way.
    fake.setStartError(FakeDNSSD::Kind::Resolve, kDNSServiceErr_Unknown);
    // This failure arises before any lookup has run, yet the family hears of it through the same
    // callback. A family that asked for a resolve can count on an answer even when the operation
    // never began.
    a->requestResolve(service("Resolvable"));
    ASSERT_TRUE(waitFor([&] { return a->resolved.size() == 4; }));
    EXPECT_FALSE(a->resolved[3].success);
    EXPECT_EQ(a->resolved[3].port, 0);
}

TEST_F(HostWindow, DeviceActionsGoToTheDevicesFamilyAndNullDevicesAreIgnored)
{
    ScriptFamily* a = family("A");
    ScriptFamily* b = family("B");
    add(a);
    add(b);
    start();
    // Announcing puts the device into the window's list, which is what makes it eligible for the
    // actions below. The log is cleared afterwards so that only the actions are compared.
    Device* device = b->announce(QStringLiteral("b1"));
    log.clear();
    window->showDevice(device);
    window->updateFirmware(device);
    window->showControlApp(device);
    window->showDevice(nullptr);
    // Belongs to B but was never announced, so it is not in the device list. Neither the null
    // pointer nor this device adds a line to the log, which is why the expected list holds three
    // calls for five requests.
    Device stranger(b, QStringLiteral("not listed"));
    window->showDevice(&stranger);
    EXPECT_EQ(calls(), (std::vector<QString>{"B:showDevice", "B:updateDevice", "B:showControlApp"}));
    // The selection reaches every family; only the device's own records it.
    EXPECT_EQ(b->selectedDevice(), device);
    EXPECT_EQ(a->selectedDevice(), nullptr);
}

TEST_F(HostWindow, TheFooterMenuListsTheHostEntryThenEachFamilysAndTheFirstOwnerGetsTheChoice)
{
    ScriptFamily* a = family("A");
    ScriptFamily* b = family("B");
    a->discoverable = true;
    a->menu = QStringList{QStringLiteral("Shared"), QStringLiteral("Only A")};
    b->menu = QStringList{QStringLiteral("Shared"), QStringLiteral("Only B")};
    add(a);
    add(b);
    start();
    // Equal texts from different families are both kept, so "Shared" appears twice. The menu
    // reports a choice by its text alone, so either entry goes to the first family that offers it,
    // here A; B gets only what A does not offer.
    EXPECT_EQ(window->crossMenuTexts(), (QStringList{"Add by IP address", "Shared", "Only A", "Shared", "Only B"}));
    log.clear();
    window->onCrossMenuOptionSelected(QStringLiteral("Shared"));
    window->onCrossMenuOptionSelected(QStringLiteral("Only B"));
    EXPECT_EQ(calls(QStringLiteral("A:on")), (std::vector<QString>{"A:onCrossMenuSelect Shared"}));
    EXPECT_EQ(calls(QStringLiteral("B:on")), (std::vector<QString>{"B:onCrossMenuSelect Only B"}));
    window->onCrossMenuOptionSelected(QStringLiteral("Add by IP address"));
    ASSERT_NE(window->addByIpController()->dialog(), nullptr);
    EXPECT_TRUE(window->addByIpController()->dialog()->isVisible());

    // A family's change rebuilds the menu.
    b->menu.clear();
    b->changeMenu();
    // The menu is rebuilt from fresh answers: B now returns an empty list, so its entries go,
    // while the host's entry and A's entries stay in place.
    EXPECT_EQ(window->crossMenuTexts(), (QStringList{"Add by IP address", "Shared", "Only A"}));
}

// The footer is built on a bare frame with an empty device list, so the button's behaviour is
// tested without a window or families. No option hides the button, one option is reported without
// a menu, and two or more open it.
TEST_F(HostWindow, TheCrossButtonActsAtOnceForOneOptionAndOpensTheMenuForMore)
{
    DeviceList list(nullptr);
    QFrame parent;
    WindowFooter footer(list, &parent, false);
    QSignalSpy chosen(&footer, &WindowFooter::crossMenuOptionSelected);
    FooterLeftRegion* left = footer.leftRegion();
    footer.setCrossMenuOptions({});
    EXPECT_TRUE(left->crossButton()->isHidden());
    left->onCrossButtonClicked();
    // Calling the click handler with an empty option list has to be harmless, because the slot can
    // be reached even though the button is hidden.
    EXPECT_EQ(chosen.count(), 0);

    footer.setCrossMenuOptions({QStringLiteral("Only")});
    EXPECT_FALSE(left->crossButton()->isHidden());
    left->onCrossButtonClicked();
    ASSERT_EQ(chosen.count(), 1);
    // takeFirst() also removes the entry from the spy, so the next count starts from zero and can
    // be compared with 1 again.
    EXPECT_EQ(chosen.takeFirst().at(0).toString(), QStringLiteral("Only"));
    EXPECT_FALSE(left->menu()->isVisible());

    // The menu opens above the button, so the frame is moved down the screen to leave room for it.
    // It also has to be shown, because the menu's place is worked out in screen coordinates.
    parent.move(200, 400);
    parent.show();
    footer.setCrossMenuOptions({QStringLiteral("One"), QStringLiteral("Two")});
    left->onCrossButtonClicked();
    ASSERT_TRUE(waitFor([&] { return left->menu()->isVisible(); }));
    const QList<QAction*> actions = left->menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    // QRect::bottom() gives the last row inside the rectangle, so 1 is added to get the first row
    // below the menu. With a menu from y 300 and 60 high, bottom() is 359, the edge is 360, and a
    // button top at 370 gives the expected gap of 10.
    const int bottom = left->menu()->geometry().bottom() + 1;
    EXPECT_EQ(left->crossButton()->mapToGlobal(QPoint(0, 0)).y() - bottom, 10);
    actions.at(1)->trigger();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toString(), QStringLiteral("Two"));
}

TEST_F(HostWindow, DotsFollowTheDeviceListAndAClickSelectsTheDevice)
{
    ScriptFamily* a = family("A");
    add(a);
    start();
    DotsWidget* dots = window->footer()->dotsWidget();
    Device* first = a->announce(QStringLiteral("a1"));
    EXPECT_EQ(dots->dots().size(), 1);
    EXPECT_TRUE(dots->dots().at(0)->isHidden()); // one device: no indicator
    Device* second = a->announce(QStringLiteral("a2"));
    ASSERT_EQ(dots->dots().size(), 2);
    EXPECT_FALSE(dots->dots().at(0)->isHidden());
    DeviceList& list = window->deviceList();
    // Which of the two devices is current is read from the list and not assumed, so the test does
    // not depend on how the list picks one.
    const int current = list.getCurrentDeviceIndex();
    EXPECT_EQ(dots->selectedDot(), dots->dots().at(current));
    // Copies of a pixmap share its cache key, so equal keys show that the dot uses the very "on"
    // image, without a comparison of pixels.
    EXPECT_EQ(dots->dots().at(current)->image().cacheKey(), dots->onPixmap().cacheKey());

    // Works because there are exactly two devices: index 0 gives 1, and 1 gives 0.
    const int other = 1 - current;
    QTest::mouseClick(dots->dots().at(other), Qt::LeftButton);
    EXPECT_EQ(list.getCurrentDeviceIndex(), other);
    EXPECT_EQ(dots->selectedDot(), dots->dots().at(other));

    // Removes the device that the click has just made current. The family still owns the object,
    // so both pointers remain valid. With one device left the indicator hides again.
    emit a->deviceRemoved(list.deviceAt(other) == first ? first : second);
    EXPECT_EQ(dots->dots().size(), 1);
    EXPECT_TRUE(dots->dots().at(0)->isHidden());
}

TEST_F(HostWindow, TheViewSwitchAppearsOnlyWithAListViewAndSwapsThePages)
{
    {
        ScriptFamily* a = family("A");
        add(a);
        start();
        EXPECT_EQ(window->footer()->viewBar(), nullptr);
        EXPECT_EQ(window->pages()->count(), 1);
        window.reset();
    }
    ScriptFamily* a = family("A");
    ScriptFamily* b = family("B");
    // Must be set before add(b), since the window asks for the list view while it adds the family.
    // One family with a list view is enough for the switch to appear, even though A has none.
    b->listView = true;
    add(a);
    add(b);
    start();
    ViewSelectionBar* bar = window->footer()->viewBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(window->pages()->count(), 2);
    EXPECT_TRUE(bar->isHidden()); // no device yet
    b->announce(QStringLiteral("b1"));
    b->announce(QStringLiteral("b2"));
    EXPECT_FALSE(bar->isHidden());
    QTest::mouseClick(bar->listButton(), Qt::LeftButton);
    // The bar's view numbers are not page indexes: the list is view 2 on the bar but page 1 in the
    // stack.
    EXPECT_EQ(bar->getActiveView(), 2);
    EXPECT_EQ(window->pages()->currentIndex(), 1);
    EXPECT_TRUE(window->footer()->dotsWidget()->isHidden());
    QTest::mouseClick(bar->galleryButton(), Qt::LeftButton);
    // Back in the gallery the dots return. They belong to the gallery view and are hidden while
    // the list is shown.
    EXPECT_EQ(window->pages()->currentWidget(), window->gallery());
    EXPECT_FALSE(window->footer()->dotsWidget()->isHidden());
}

TEST_F(HostWindow, GeometryIsKeptAcrossWindowsAndARefusedCloseStoresNothing)
{
    ScriptFamily* a = family("A");
    add(a);
    start();
    // The least size, its frame within the screen (the offscreen platform's is 800 x 600).
    const QSize frame = window->frameGeometry().size() - window->size();
    // boundedTo() takes the smaller value of each dimension separately. With no frame and an area
    // of 800 x 600 the expected size is 780 x 600: the width fits and the height is cut to the
    // screen.
    EXPECT_EQ(window->size(), QSize(780, 680).boundedTo(window->screen()->availableGeometry().size() - frame));
    window->resize(900, 760);
    a->closeOk = false;
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    {
        // Opened with the same company and product keys as the utility and read from the temporary
        // folder, so it sees what the window would have stored. The key must be missing, because a
        // refused close leaves the window in use.
        QSettings settings(AppDefaults::settingsCompanyKey(), AppDefaults::settingsProductKey());
        EXPECT_FALSE(settings.contains(QStringLiteral("geometry")));
    }
    a->closeOk = true;
    EXPECT_TRUE(window->close());
    window.reset();
    // The new window has no families and is never shown, so a matching size proves that the stored
    // geometry is applied during construction. The earlier window is destroyed first so that only
    // the settings can carry the size over.
    window = std::make_unique<AdminUtilityWindow>();
    EXPECT_EQ(window->size(), QSize(900, 760));
}

TEST_F(HostWindow, BuildDetailsHoldTheHostTextAndOneTabPerFamily)
{
    ScriptFamily* a = family("A");
    ScriptFamily* b = family("B");
    add(a);
    add(b);
    start();
    // The window hands over a dialog that the caller has to delete, hence the smart pointer.
    std::unique_ptr<QDialog> dialog(window->makeBuildDetails());
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first()->text(),
              QStringLiteral("** Build information\n\tTime:     \t202205230421\n\tRC Tag:   \t3.3.2\n\tRevision: \t-\n"));
    // The tabs follow the order in which the families were added, with the family's name as the
    // title and its getBuildInfo() text on the page. The second page is checked to show that each
    // tab holds its own family's text and not the first one's.
    auto* tabs = dialog->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("A"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("B"));
    EXPECT_TRUE(tabs->widget(1)->findChild<QLabel*>()->text() == QStringLiteral("B build info"));
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
}

TEST_F(HostWindow, NoFamilyGivesTheBadInstallDialogWhoseButtonEndsTheProgram)
{
    window = std::make_unique<AdminUtilityWindow>();
    // The temporary folder contains no plug-in, so the loader returns an empty list and the window
    // is left without a family, which is the situation this dialog is for.
    EXPECT_TRUE(loadPlugins({settingsDir.path()}, *window).isEmpty());
    auto* dialog = new BadInstallDialog(window.get());
    window->show();
    // The test never shows the dialog itself; showing the window is enough to make it visible. It
    // covers the window completely, so nothing beneath it can be used.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->size(), window->size());
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Bad Install"));
    // The click has to happen inside exec(), because a request to quit has no effect before the
    // event loop runs. A zero timer with the button as context fires once the loop has begun.
    QTimer::singleShot(0, dialog->closeButton(), [dialog] { dialog->closeButton()->click(); });
    QTimer guard;
    guard.setSingleShot(true);
    // Keeps a button that does nothing from hanging the test. After 5 s the loop ends with 7,
    // which differs from the expected 0 and so shows up as a failure.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(HostWindow, HeaderAboutBoxAndLineEditFollowTheirMeasures)
{
    WindowHeader header(nullptr);
    header.resize(800, 76);
    EXPECT_EQ(header.height(), 76);
    const QFontMetrics metrics(CommonGui::font(CommonGui::Light30));
    // The title's rectangle is built from a baseline at 47 and the font's own measures, so the
    // expected values come from the metrics and not from fixed pixels. With a descent of 7, for
    // example, the bottom row is 54.
    const QRect r = header.titleRect();
    EXPECT_EQ(r.left(), 29);
    EXPECT_EQ(r.width(), metrics.horizontalAdvance(header.title()) + 4);
    EXPECT_EQ(r.bottom(), 47 + metrics.descent());
    EXPECT_EQ(r.height(), metrics.height());
    const QPixmap logo = GetHighDpiPixmapIfRequired(QStringLiteral(":/Logo"));
    // The pixmap's width is in device pixels and is divided by its ratio to get layout units. A
    // logo 200 pixels wide at ratio 2 takes 100 units, so it starts at 800 - 100 - 24 = 676.
    EXPECT_EQ(header.logoPosition().x(), int(800 - logo.width() / logo.devicePixelRatio() - 24));

    AboutBox box(nullptr);
    box.setTitle(QStringLiteral("Setup"));
    EXPECT_FALSE(box.isTall());
    EXPECT_EQ(box.size(), QSize(286, 288));
    // A title too long for one line switches the box to its tall form: the width stays 286 and the
    // height grows from 288 to 313.
    box.setTitle(QStringLiteral("A very long utility title that will not fit on one line"));
    EXPECT_TRUE(box.isTall());
    EXPECT_EQ(box.size(), QSize(286, 313));
    box.show();
    QSignalSpy accepted(&box, &QDialog::accepted);
    // The click lands on the box itself and not on a button; a click on its surface is enough to
    // accept it.
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(accepted.count(), 1);

    QWidget form;
    auto* edit = new DialogLineEdit(&form);
    // Created after the first field, so it comes next in the tab order. Return in a DialogLineEdit
    // moves the focus there instead of submitting the form.
    auto* next = new QLineEdit(&form);
    form.show();
    edit->setFocus();
    EXPECT_EQ(edit->height(), 33);
    EXPECT_TRUE(edit->styleSheet().startsWith(QStringLiteral("QLineEdit { border: 1px solid white; border-radius: 4px; color: #474747;")));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return next->hasFocus(); }, 1000));
}

TEST_F(HostWindow, TheAddressDialogAcceptsOnlyAnIpv4AddressAndADeadAddressEndsNotFound)
{
    ScriptFamily* a = family("A");
    a->discoverable = true;
    a->services = {QStringLiteral("_other._tcp"), QStringLiteral("_third._tcp")};
    a->accepts = true;
    add(a);
    start();
    AddByIpAddressController* controller = window->addByIpController();
    // Kept short because this case lets a query run out. It is set before the click that starts
    // the query.
    controller->setQueryTimeout(150);
    window->onAddByIpClicked();
    AddByIpAddressDialog* dialog = controller->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->addButton()->isEnabled()); // "0.0.0.0" as it starts
    EXPECT_EQ(dialog->address(), QStringLiteral("0.0.0.0"));
    struct Case {
        const char* text;
        bool acceptable;
    };
    for (const Case& c : {Case{"127.0.0.1", true}, Case{"10.1.2", false}, Case{"10.1.2.", false},
                          Case{"192.168.10.20", true}}) {
        // Typing character by character passes each partial address through the field's input
        // check, as a user's typing does. The button is judged only once the text is complete.
        dialog->lineEdit()->clear();
        QTest::keyClicks(dialog->lineEdit(), QString::fromLatin1(c.text));
        EXPECT_EQ(dialog->addButton()->isEnabled(), c.acceptable) << c.text;
    }
    // setText() bypasses the check on typed input, so this proves that the button judges the text
    // itself, however it got into the field.
    dialog->lineEdit()->setText(QStringLiteral("300.1.1.1"));
    EXPECT_FALSE(dialog->addButton()->isEnabled());
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    EXPECT_FALSE(controller->queryPending());
    dialog->lineEdit()->setText(QStringLiteral("192.168.10.20"));
    QTest::keyClicks(dialog->lineEdit(), QStringLiteral("abc"));
    EXPECT_EQ(dialog->address(), QStringLiteral("192.168.10.20")); // letters never get in

    // Nothing answers on this loopback address: the default type and both family types are asked.
    dialog->lineEdit()->setText(QStringLiteral("127.0.0.77"));
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    // isVisibleTo(dialog) asks whether the row is shown within the dialog, so the answer does not
    // depend on the state of the windows above it.
    EXPECT_TRUE(dialog->checkingRow()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->busyButton()->isBusy());
    ASSERT_TRUE(waitFor([&] { return dialog->failedRow()->isVisibleTo(dialog); }, 5000));
    EXPECT_FALSE(controller->queryPending());
    EXPECT_TRUE(a->arrivals.empty());

    // Raised again it shows the entry row with the address typed last.
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    window->onAddByIpClicked();
    EXPECT_TRUE(dialog->entryRow()->isVisibleTo(dialog));
    EXPECT_EQ(dialog->address(), QStringLiteral("127.0.0.77"));

    // Cancelled while checking: the dialog hides and the query's later end has no effect.
    controller->setQueryTimeout(2000);
    // The longer time-out keeps the query open until the click on the busy button, so it is the
    // cancel that ends it and not the clock.
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    ASSERT_TRUE(controller->queryPending());
    QTest::mouseClick(dialog->busyButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(controller->queryPending());
    waitFor([] { return false; }, 200);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(a->arrivals.empty());
}

// What is typed stays as typed: a number over 255, a fifth number, a leading zero or a missing
// part keeps the field marked with the reason under it (and as its tooltip), Add refused with the
// same reason and nothing searched, until the address is whole. A refused keystroke (a letter)
// is named until the text changes, but leaves a whole address searchable.
TEST_F(HostWindow, TheAddressDialogKeepsWhatWasTypedAndSaysWhyItCannotBeSearched)
{
    ScriptFamily* a = family("A");
    a->discoverable = true;
    a->services = {QStringLiteral("_other._tcp")};
    add(a);
    start();
    AddByIpAddressController* controller = window->addByIpController();
    window->onAddByIpClicked();
    AddByIpAddressDialog* dialog = controller->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->addressMarked());
    EXPECT_TRUE(dialog->reasonLabel()->text().isEmpty());
    // The unmarked style is remembered from the fresh dialog. Later checks compare against it, so
    // they need not know what the mark looks like.
    const QString plainStyle = dialog->lineEdit()->styleSheet();

    struct Case {
        const char* typed;
        const char* reason; // a part of the reason shown
    };
    const Case cases[] = {
        {"127.0.0.256", "256 is more than 255"},
        {"300.1.1.1", "300 is more than 255"},
        {"127.0.0.2566", "2566 has more than three digits"},
        {"127.0.0.0001", "0001 has more than three digits"},
        {"1.2.3.4.5", "more than four numbers"},
        {"127.0.0.101.", "127.0.0.101. is not an IPv4 address: it ends with a dot."},
        {".127.0.0.1", "it starts with a dot"},
        {"127.0.0.010", "010 starts with a zero"},
        {"10.1.2", "not a whole IPv4 address"},
        {"10..1.2", "it has two dots in a row"},
        {"1921681030192168103019216810301921681030", "has more than three digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Selecting everything and pressing Backspace empties the field through key events, so the
        // text is edited the way a user would do it between cases.
        dialog->lineEdit()->selectAll();
        QTest::keyClick(dialog->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(dialog->lineEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(dialog->address(), QString::fromLatin1(c.typed)) << "kept as typed";
        EXPECT_TRUE(dialog->addressMarked());
        EXPECT_NE(dialog->lineEdit()->styleSheet(), plainStyle);
        const QString reason = dialog->reasonLabel()->text();
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
        // The whole reason fits the space under the field.
        const QRect needed = dialog->reasonLabel()->fontMetrics().boundingRect(
            dialog->reasonLabel()->contentsRect(), Qt::TextWordWrap | Qt::AlignCenter, reason);
        EXPECT_LE(needed.height(), dialog->reasonLabel()->contentsRect().height()) << reason.toStdString();
        EXPECT_LE(needed.width(), dialog->reasonLabel()->contentsRect().width()) << reason.toStdString();
        EXPECT_EQ(dialog->lineEdit()->toolTip(), reason);
        EXPECT_EQ(dialog->addButton()->toolTip(), reason);
        EXPECT_FALSE(dialog->addButton()->isEnabled());
        // A disabled button swallows clicks, so the slot is called directly to show that the
        // controller checks the address for itself as well.
        controller->onAdd(); // as a click that got through
        EXPECT_FALSE(controller->queryPending()) << "a marked address is never searched";
        EXPECT_TRUE(dialog->entryRow()->isVisibleTo(dialog));
        EXPECT_EQ(dialog->reasonLabel()->text(), reason);
    }

    // Corrected, the mark goes and Add may search.
    dialog->lineEdit()->selectAll();
    QTest::keyClick(dialog->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(dialog->lineEdit(), QStringLiteral("127.0.0.256"));
    QTest::keyClick(dialog->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(dialog->lineEdit(), Qt::Key_Backspace);
    EXPECT_TRUE(dialog->addButton()->isEnabled()) << "127.0.0.2 is whole";
    QTest::keyClick(dialog->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(dialog->lineEdit(), QStringLiteral("5"));
    EXPECT_EQ(dialog->address(), QStringLiteral("127.0.0.5"));
    EXPECT_FALSE(dialog->addressMarked());
    EXPECT_TRUE(dialog->addButton()->isEnabled());
    EXPECT_TRUE(dialog->reasonLabel()->text().isEmpty());
    EXPECT_TRUE(dialog->lineEdit()->toolTip().isEmpty());
    EXPECT_EQ(dialog->lineEdit()->styleSheet(), plainStyle);

    // A letter is not taken, and the field says so until its text changes; the text it then
    // holds is judged whole.
    QTest::keyClicks(dialog->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(dialog->address(), QStringLiteral("127.0.0.5"));
    EXPECT_FALSE(dialog->addressMarked()) << "127.0.0.5 is whole";
    EXPECT_TRUE(dialog->addButton()->isEnabled());
    EXPECT_TRUE(dialog->reasonLabel()->text().contains(QLatin1String("Only digits and dots")));
    // An accepted character changes the text, and that change is what removes the note about the
    // refused letter.
    QTest::keyClicks(dialog->lineEdit(), QStringLiteral("1"));
    EXPECT_EQ(dialog->address(), QStringLiteral("127.0.0.51"));
    EXPECT_FALSE(dialog->addressMarked());
    EXPECT_TRUE(dialog->addButton()->isEnabled());
    EXPECT_TRUE(dialog->reasonLabel()->text().isEmpty());
    QTest::keyClicks(dialog->lineEdit(), QStringLiteral("x"));
    QTest::keyClicks(dialog->lineEdit(), QStringLiteral("5"));
    EXPECT_EQ(dialog->address(), QStringLiteral("127.0.0.515"));
    EXPECT_TRUE(dialog->reasonLabel()->text().contains(QLatin1String("515 is more than 255")))
        << "the text's own problem, not the refused letter";
    // A refused letter must not lift the mark of a text that was already faulty: the field stays
    // marked and the search stays blocked for the direct call and for Return.
    QTest::keyClicks(dialog->lineEdit(), QStringLiteral("x"));
    EXPECT_TRUE(dialog->addressMarked());
    EXPECT_FALSE(dialog->addButton()->isEnabled());
    controller->onAdd();
    EXPECT_FALSE(controller->queryPending());
    QTest::keyClick(dialog->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(controller->queryPending()) << "Return searches no marked address";

    // The checking rows show no reason; back at the entry the reason of the field is shown again.
    dialog->lineEdit()->setText(QStringLiteral("127.0.0."));
    EXPECT_TRUE(dialog->addressMarked());
    // The states are set directly, without a query, so that only the handling of the reason is
    // tested. The text in the field stays faulty throughout, and coming back brings its reason up
    // again.
    dialog->setState(AddByIpAddressDialog::Checking);
    EXPECT_TRUE(dialog->reasonLabel()->text().isEmpty());
    dialog->setState(AddByIpAddressDialog::EnterAddress);
    EXPECT_TRUE(dialog->reasonLabel()->text().contains(QLatin1String("not a whole IPv4 address")));
}

// A letter typed into the emptied field, then a whole address: the note of the refused letter
// goes with the first change, Add is enabled and Return in the field searches the address, as
// a click on Add does. Pasted text that is refused is named as a paste.
TEST_F(HostWindow, ARefusedCharacterThenAWholeAddressEnablesAddAndReturnSearchesIt)
{
    ScriptFamily* a = family("A");
    a->discoverable = true;
    add(a);
    start();
    AddByIpAddressController* controller = window->addByIpController();
    controller->setQueryTimeout(2000);
    window->onAddByIpClicked();
    AddByIpAddressDialog* dialog = controller->dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->lineEdit()->setFocus();
    // A letter, a minus and a space stand for the kinds of characters the field refuses. The field
    // is empty at that point, so Add is disabled for want of an address, and not because of the
    // refused character.
    for (const char* refused : {"a", "-", " "}) {
        SCOPED_TRACE(refused);
        dialog->lineEdit()->selectAll();
        QTest::keyClick(dialog->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(dialog->lineEdit(), QString::fromLatin1(refused));
        EXPECT_TRUE(dialog->address().isEmpty());
        EXPECT_TRUE(dialog->reasonLabel()->text().contains(QLatin1String("was not taken")));
        EXPECT_FALSE(dialog->addButton()->isEnabled());
        QTest::keyClicks(dialog->lineEdit(), QStringLiteral("127.0.0.77"));
        EXPECT_EQ(dialog->address(), QStringLiteral("127.0.0.77"));
        EXPECT_FALSE(dialog->addressMarked());
        EXPECT_TRUE(dialog->reasonLabel()->text().isEmpty());
        EXPECT_TRUE(dialog->lineEdit()->toolTip().isEmpty());
        EXPECT_TRUE(dialog->addButton()->isEnabled());
    }

    dialog->lineEdit()->setFocus();
    QTest::keyClick(dialog->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(controller->queryPending()) << "Return adds";
    EXPECT_TRUE(dialog->checkingRow()->isVisibleTo(dialog));
    // The long time-out set above keeps the search open, so the click on the busy button is what
    // ends it.
    QTest::mouseClick(dialog->busyButton(), Qt::LeftButton);
    EXPECT_FALSE(controller->queryPending());

    // A paste that is refused leaves the text and is named until the text changes; the whole
    // address it leaves stays searchable.
    window->onAddByIpClicked();
    dialog->lineEdit()->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("10.0.0.x"));
    dialog->lineEdit()->selectAll();
    dialog->lineEdit()->paste();
    // The paste aimed to replace the whole selected text. Refusing it must leave that text in
    // place, and the valid start "10.0.0." must not slip in on its own.
    EXPECT_EQ(dialog->address(), QStringLiteral("127.0.0.77"));
    EXPECT_TRUE(dialog->reasonLabel()->text().contains(QLatin1String("pasted was not taken")));
    EXPECT_FALSE(dialog->addressMarked());
    EXPECT_TRUE(dialog->addButton()->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("10.0.0.9"));
    dialog->lineEdit()->selectAll();
    dialog->lineEdit()->paste();
    EXPECT_EQ(dialog->address(), QStringLiteral("10.0.0.9"));
    EXPECT_TRUE(dialog->reasonLabel()->text().isEmpty());
    EXPECT_TRUE(dialog->addButton()->isEnabled());
}

// A loopback address of this test process's own, so parallel tests never share port 5353.
QString ownLoopbackAddress()
{
    // Spreads the low 22 bits of the process id over three parts of the address. For pid 70000 the
    // parts are 2 + 1, 17 and 112, which gives 127.3.17.112. The second part runs from 2 to 65, so
    // 127.0.x.x and 127.1.x.x are never used.
    const unsigned pid = static_cast<unsigned>(getpid());
    return QStringLiteral("127.%1.%2.%3").arg(2 + ((pid >> 16) & 0x3F)).arg((pid >> 8) & 0xFF).arg(pid & 0xFF);
}

// An address of this process's that no test's responder uses: above the range of ownLoopbackAddress()
// (the next address there is another test process's, which may be answering).
QString unansweredLoopbackAddress()
{
    // The same split with a base of 66, so the second part runs from 66 to 129 and cannot meet the
    // range above. For pid 70000 this gives 127.67.17.112.
    const unsigned pid = static_cast<unsigned>(getpid());
    return QStringLiteral("127.%1.%2.%3").arg(66 + ((pid >> 16) & 0x3F)).arg((pid >> 8) & 0xFF).arg(pid & 0xFF);
}

// A keystroke the field refuses while it holds a whole address (the dialog opens with it selected,
// or the cursor stands at its end) leaves the address as it was and searchable: the note says
// the character was not taken, the field is not marked, and Add and Return search it.
TEST_F(HostWindow, ARefusedKeystrokeUnderAWholeAddressLeavesItSearchable)
{
    ASSERT_NE(openAddressDialog(), nullptr);
    AddByIpAddressController* controller = window->addByIpController();
    // No responder uses the address, so a search would end by itself when the time runs out. Two
    // seconds leave room to see it pending and to cancel it within each round.
    controller->setQueryTimeout(2000);
    const QString address = unansweredLoopbackAddress();
    struct Case {
        const char* refused;
        bool selected; // the whole text selected, as the dialog opens
        bool byReturn; // else a click on Add
    };
    const Case cases[] = {
        {"x", false, true}, {" ", false, true}, {"-", true, true},
        {"x", true, false}, {" ", true, false}, {"/", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.refused + (c.selected ? "' over the selection" : "' at the end")
                     + (c.byReturn ? ", Return" : ", Add"));
        // Each round ends with a cancel that hides the dialog, so it has to be raised again at the
        // start of the next.
        window->onAddByIpClicked();
        AddByIpAddressDialog* dialog = controller->dialog();
        ASSERT_NE(dialog, nullptr);
        dialog->lineEdit()->setText(address);
        if (c.selected)
            dialog->lineEdit()->selectAll();
        // A key typed over a selection normally replaces it. When the key is refused the selected
        // address must survive, which the rounds with selected set to true check.
        QTest::keyClicks(dialog->lineEdit(), QString::fromLatin1(c.refused));
        EXPECT_EQ(dialog->address(), address);
        const QString note = dialog->reasonLabel()->text();
        EXPECT_TRUE(note.contains(QLatin1String("a character that was typed was not taken"))) << note.toStdString();
        EXPECT_EQ(dialog->lineEdit()->toolTip(), note);
        EXPECT_FALSE(dialog->addressMarked());
        EXPECT_TRUE(dialog->addButton()->isEnabled());
        EXPECT_TRUE(dialog->addButton()->toolTip().isEmpty());
        // Return and a click on Add have to lead to the same search, so both are tried after a
        // refused key.
        if (c.byReturn)
            QTest::keyClick(dialog->lineEdit(), Qt::Key_Return);
        else
            QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        EXPECT_TRUE(controller->queryPending());
        EXPECT_TRUE(dialog->checkingRow()->isVisibleTo(dialog));
        QTest::mouseClick(dialog->busyButton(), Qt::LeftButton);
        EXPECT_FALSE(controller->queryPending());
        EXPECT_FALSE(dialog->isVisible());
    }
}

// Every way of pasting takes the clipboard's text without the white space around it. A paste that
// still holds a character other than digits and dots is refused whole and named as a paste; the
// text stays as it was, and so does whether Add may search it.
TEST_F(HostWindow, APasteIsTakenWithoutTheWhiteSpaceAroundItAndARefusedOneIsNamedAsAPaste)
{
    AddByIpAddressDialog* dialog = openAddressDialog();
    ASSERT_NE(dialog, nullptr);
    AddByIpAddressController* controller = window->addByIpController();
    DialogLineEdit* edit = dialog->lineEdit();

    // One paste: the text and selection before it, the clipboard's text and the result expected.
    // For a refused paste, foreign is the wording the note uses for the offending character; it is
    // read as UTF-8 because some entries contain curly quotes.
    struct Case {
        const char* before;
        bool selected; // the whole text selected, else the cursor at its end
        const char* pasted;
        const char* after;
        bool refused;
        const char* foreign; // how the note names what it holds
    };
    // A few rows deserve care. White space alone is trimmed to nothing, so it neither replaces the
    // selection nor counts as refused. "1921681030" has only digits, so it is taken and then
    // marked as an incomplete address. White space inside the text is not trimmed and has the
    // whole paste refused.
    const Case cases[] = {
        {"10.0.0.1", true, "127.0.212.51\n", "127.0.212.51", false, ""},
        {"10.0.0.1", true, " 127.0.212.51", "127.0.212.51", false, ""},
        {"10.0.0.1", true, "\t127.0.212.51 \r\n", "127.0.212.51", false, ""},
        {"127.0.212.51", true, "127.0.212.51\n", "127.0.212.51", false, ""},
        {"127.0.", false, " 212.51\n", "127.0.212.51", false, ""},
        {"10.0.0.1", true, " \n", "10.0.0.1", false, ""},
        {"10.0.0.1", true, "1921681030", "1921681030", false, ""},
        {"10.0.0.1", true, "127.0.212.5x", "10.0.0.1", true, "\u201Cx\u201D"},
        {"10.0.0.1", true, "127.0. 212.51", "10.0.0.1", true, "a space"},
        {"10.0.0.1", true, "127.0.212.51 x", "10.0.0.1", true, "a space"},
        {"10.0.", false, "1 2", "10.0.", true, "a space"},
    };
    // Looks for the entry by the start of its text, because a menu text may go on with its
    // shortcut. The action is triggered while the menu still exists; the smart pointer deletes the
    // menu on the way out.
    auto contextMenuPaste = [](DialogLineEdit* e) {
        std::unique_ptr<QMenu> menu(e->createStandardContextMenu());
        for (QAction* action : menu->actions()) {
            if (action->text().startsWith(QLatin1String("&Paste"))) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no Paste in the context menu";
    };
    // Five routes into the same paste. Each has to give the same text and the same note, so a
    // route that skipped the field's own handling would fail here.
    const std::pair<const char*, std::function<void(DialogLineEdit*)>> ways[] = {
        {"Ctrl+V", [](DialogLineEdit* e) { QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [](DialogLineEdit* e) { QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"Ctrl+Shift+Insert",
         [](DialogLineEdit* e) { QTest::keyClick(e, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"the context menu's Paste", contextMenuPaste},
        {"paste()", [](DialogLineEdit* e) { e->paste(); }},
    };
    for (const auto& way : ways) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.first) + " of '" + c.pasted + "' into '" + c.before + "'");
            // Sets the text without the typing check and leaves the cursor at its end, which is
            // where a paste without a selection goes: "127.0." followed by " 212.51\n" becomes
            // 127.0.212.51.
            edit->setText(QString::fromLatin1(c.before));
            if (c.selected)
                edit->selectAll();
            QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
            way.second(edit);
            EXPECT_EQ(dialog->address(), QString::fromLatin1(c.after));
            const QString note = dialog->reasonLabel()->text();
            // Worked out from the text the field holds after the paste. The button and the mark
            // follow this result even when the paste was refused, since a refusal changes the note
            // and not the verdict on the address.
            const QString problem = AddByIpAddressDialog::addressProblem(dialog->address());
            if (c.refused)
                EXPECT_EQ(note, QStringLiteral("The text that was pasted was not taken: it holds %1, and an IPv4 "
                                               "address holds only digits and dots.")
                                    .arg(QString::fromUtf8(c.foreign)));
            else
                EXPECT_EQ(note, problem);
            EXPECT_EQ(dialog->lineEdit()->toolTip(), note);
            EXPECT_EQ(dialog->addButton()->isEnabled(), problem.isEmpty());
            EXPECT_EQ(dialog->addressMarked(), !problem.isEmpty());
            EXPECT_FALSE(controller->queryPending());
        }
    }
}

// The dialog opens with the keyboard in the field and its text selected: keys typed into the
// window replace the text and Return adds. Escape cancels the entry and the search, and closes a
// search that found nothing.
TEST_F(HostWindow, TheAddressDialogOpensWithTheKeysInTheFieldAndEscapeCancels)
{
    AddByIpAddressDialog* dialog = openAddressDialog();
    ASSERT_NE(dialog, nullptr);
    AddByIpAddressController* controller = window->addByIpController();
    controller->setQueryTimeout(2000);
    // Keys are sent to the main window's native handle and not to a widget, so Qt itself delivers
    // them to whatever has the focus. That tests the real path of the keyboard, which a key sent
    // straight to the field would bypass.
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QString address = unansweredLoopbackAddress();
    // The focus reaches the field through the event loop, so the keys must wait for it; sent too
    // early they could go elsewhere.
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == dialog->lineEdit(); }, 2000));
    EXPECT_EQ(dialog->lineEdit()->selectedText(), QStringLiteral("0.0.0.0"));
    for (const QChar c : address)
        QTest::keyClick(handle, c.toLatin1());
    EXPECT_EQ(dialog->address(), address);
    QTest::keyClick(handle, Qt::Key_Return);
    EXPECT_TRUE(controller->queryPending()) << "Return adds";
    QTest::keyClick(handle, Qt::Key_Escape);
    EXPECT_FALSE(controller->queryPending()) << "Escape cancels the search";
    EXPECT_FALSE(dialog->isVisible());

    // Opened again, the keys are in the field with the address typed last selected.
    window->onAddByIpClicked();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == dialog->lineEdit(); }, 2000));
    EXPECT_EQ(dialog->lineEdit()->selectedText(), address);
    QTest::keyClick(handle, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible()) << "Escape cancels the entry";
    EXPECT_FALSE(controller->queryPending());

    // From here the search is meant to run out, so its time is cut. Return needs no typing first,
    // because the field still holds the address from before.
    controller->setQueryTimeout(150);
    window->onAddByIpClicked();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == dialog->lineEdit(); }, 2000));
    QTest::keyClick(handle, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return dialog->failedRow()->isVisibleTo(dialog); }, 5000));
    QTest::keyClick(handle, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible()) << "Escape closes what the search found";
}

// While the address is checked and once nothing was found, the keys are with the focused button:
// Return and Enter press it, as Space does.
TEST_F(HostWindow, ReturnAndEnterPressTheFocusedButtonWhileCheckingAndWhenNothingWasFound)
{
    AddByIpAddressDialog* dialog = openAddressDialog();
    ASSERT_NE(dialog, nullptr);
    AddByIpAddressController* controller = window->addByIpController();
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QString address = unansweredLoopbackAddress();
    // Qt reports the main key as Key_Return and the one on the number pad as Key_Enter, so both
    // are tried on both buttons.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Enter");
        // Checking: the focused button cancels the search.
        controller->setQueryTimeout(5000);
        window->onAddByIpClicked();
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == dialog->lineEdit(); }, 2000));
        dialog->lineEdit()->setText(address);
        QTest::keyClick(handle, Qt::Key_Return);
        ASSERT_TRUE(controller->queryPending());
        // The cast gives null while the line edit still has the focus. Waiting for a button makes
        // sure that the next key reaches it and not the field. With 5 s for the query, the key
        // ends the search well before the clock would.
        ASSERT_TRUE(waitFor([&] { return qobject_cast<QAbstractButton*>(QApplication::focusWidget()); }, 2000));
        QTest::keyClick(handle, key);
        EXPECT_FALSE(controller->queryPending()) << "the key cancels the search";
        EXPECT_FALSE(dialog->isVisible());

        // Nothing found: the focused Close closes.
        controller->setQueryTimeout(150);
        window->onAddByIpClicked();
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == dialog->lineEdit(); }, 2000));
        // The address set in the first half of the round is still in the field, so Return starts a
        // search for it at once.
        QTest::keyClick(handle, Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return dialog->failedRow()->isVisibleTo(dialog); }, 5000));
        ASSERT_TRUE(waitFor([&] { return qobject_cast<QAbstractButton*>(QApplication::focusWidget()); }, 2000));
        QTest::keyClick(handle, key);
        EXPECT_FALSE(dialog->isVisible()) << "the key closes what the search found";
    }
}

TEST_F(HostWindow, AnAddressAnsweringAFamilysTypeIsOfferedAsAnArrivalAndItsDeviceAppears)
{
    const QString address = ownLoopbackAddress();
    SetupSim::ServiceProfile profile;
    profile.instance = QStringLiteral("Sim by address");
    profile.types = QStringList{QStringLiteral("_ixor-test._tcp")};
    profile.port = 9977;
    // Plays a device on the loopback address that belongs to this process. Binding port 5353 can
    // fail on some machines, and then the test is skipped, because nothing could answer.
    SetupSim::UnicastResponder responder(QHostAddress(address).toIPv4Address(), profile);
    if (!responder.start())
        GTEST_SKIP() << "cannot bind " << address.toStdString() << ":5353 here";

    ScriptFamily* a = family("A");
    a->discoverable = true;
    a->services = {QStringLiteral("_ixor-test._tcp")};
    a->accepts = true;
    add(a);
    start();
    AddByIpAddressController* controller = window->addByIpController();
    controller->setQueryTimeout(300);
    // Set up before the click, so the signal cannot be missed.
    QSignalSpy added(controller, &AddByIpAddressController::deviceAddedByIP);
    window->onAddByIpClicked();
    AddByIpAddressDialog* dialog = controller->dialog();
    dialog->lineEdit()->setText(address);
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    // The default type is asked first and not answered; the family's type is.
    ASSERT_TRUE(waitFor([&] { return added.count() == 1; }, 5000));
    EXPECT_EQ(responder.answered(), 1u);
    ASSERT_EQ(a->arrivalRecords.size(), 1u);
    const BonjourInfo& info = a->arrivalRecords.front();
    EXPECT_EQ(info.name, "Sim by address");
    // The host name of a device added by address is the text of the address, because that is what
    // was asked.
    EXPECT_EQ(info.hostName, address.toStdString());
    EXPECT_EQ(info.port, 9977);
    // The case never sets this text value; it comes from the default content of the service
    // profile, as sent by the responder.
    EXPECT_EQ(info.textValue("class"), "IxorSetupDevice");
    EXPECT_FALSE(dialog->isVisible());
    // The device is listed because ScriptFamily announces each arrival it accepts, so this covers
    // the path from the answer through the family to the device list.
    EXPECT_EQ(window->deviceList().numberOfDevice(), 1);
    EXPECT_EQ(window->deviceList().deviceAt(0)->deviceName(), QStringLiteral("Sim by address"));
}

// A device answers at the address but no family takes it (a product the plug-ins do not know):
// the dialog stays up and says that the device is not supported; no tile appears.
TEST_F(HostWindow, AnAnswerNoFamilyTakesIsReportedAsNotSupported)
{
    const QString address = ownLoopbackAddress();
    SetupSim::ServiceProfile profile;
    profile.instance = QStringLiteral("Unknown by address");
    profile.types = QStringList{QStringLiteral("_ixor-test._tcp")};
    profile.port = 9977;
    SetupSim::UnicastResponder responder(QHostAddress(address).toIPv4Address(), profile);
    if (!responder.start())
        GTEST_SKIP() << "cannot bind " << address.toStdString() << ":5353 here";

    ScriptFamily* a = family("A");
    a->discoverable = true;
    a->services = {QStringLiteral("_ixor-test._tcp")};
    // The only difference from the case before: the family names the type, so the question is
    // asked and answered, but it turns the arrival down.
    a->accepts = false;
    add(a);
    start();
    AddByIpAddressController* controller = window->addByIpController();
    controller->setQueryTimeout(300);
    window->onAddByIpClicked();
    AddByIpAddressDialog* dialog = controller->dialog();
    dialog->lineEdit()->setText(address);
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    // An answer that no family takes is kept apart from silence: this row appears and the "not
    // found" row stays hidden. The dialog stays open so that the message can be read.
    ASSERT_TRUE(waitFor([&] { return dialog->unsupportedRow()->isVisibleTo(dialog); }, 5000));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->failedRow()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->closeRow()->isVisibleTo(dialog));
    EXPECT_TRUE(a->arrivals.empty());
    EXPECT_EQ(window->deviceList().numberOfDevice(), 0);
}

TEST(UnicastResponder, AnswersOnlyAWellFormedPtrQuestionForItsType)
{
    SetupSim::ServiceProfile profile;
    SetupSim::UnicastResponder responder(0x7F000001, profile);
    // Builds a DNS query by hand: the id abcd, two bytes of flags, a count of one question and
    // three zero counts, then the name, type and class 1. Each label is preceded by its length and
    // the name ends with a zero byte. The type goes out high byte first.
    auto question = [](const QByteArray& flags, const QStringList& labels, uint16_t type) {
        QByteArray q = QByteArray::fromHex("abcd") + flags + QByteArray::fromHex("000100000000 0000");
        for (const QString& l : labels)
            q += char(l.size()) + l.toLatin1();
        q += '\0';
        q += char(type >> 8);
        q += char(type & 0xFF);
        q += QByteArray::fromHex("0001");
        return q;
    };
    const QStringList type{"_corvane", "_tcp", "local"};
    const QByteArray good = question(QByteArray::fromHex("0000"), type, 12);
    const QByteArray reply = responder.replyTo(good);
    ASSERT_GE(reply.size(), 12);
    EXPECT_EQ(reply.left(2), QByteArray::fromHex("abcd"));
    // The ten bytes after the id: flags 8400 mark an authoritative response, then come one
    // question, one answer, no authority records and three additional ones.
    EXPECT_EQ(reply.mid(2, 10), QByteArray::fromHex("84000001000100000003"));
    struct Case {
        const char* what;
        QByteArray query;
    };
    // Each query breaks one condition. A DNS header has 12 bytes, so 11 is one too few. The first
    // label takes 9 bytes after the header and ends at 21, so a cut at 20 falls inside it. Flags
    // 8400 mark a response, type 1 asks for an address instead of a PTR, and the last query has a
    // question count of zero.
    const Case cases[] = {
        {"short", good.left(11)},
        {"cut name", good.left(20)},
        {"a response", question(QByteArray::fromHex("8400"), type, 12)},
        {"another type", question(QByteArray::fromHex("0000"), {"_other", "_tcp", "local"}, 12)},
        {"not PTR", question(QByteArray::fromHex("0000"), type, 1)},
        {"no question", QByteArray::fromHex("abcd00000000000000000000")},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(responder.replyTo(c.query).isEmpty()) << c.what;
}

TEST(HelperInfoQuery, CompletesOnceOnTheGuiThreadWithTheAnswerOrFalseAfterItsTimeOut)
{
    const QString address = ownLoopbackAddress();
    SetupSim::ServiceProfile profile;
    profile.instance = QStringLiteral("Queried");
    SetupSim::UnicastResponder responder(QHostAddress(address).toIPv4Address(), profile);
    if (!responder.start())
        GTEST_SKIP() << "cannot bind " << address.toStdString() << ":5353 here";
    struct Result {
        bool complete;
        BonjourInfo info;
        bool onGuiThread;
    };
    std::vector<Result> results;
    // Notes the thread at the moment of the call, because the thread is part of what is tested:
    // callers touch widgets in such a callback, which Qt permits only on the GUI thread. The same
    // recorder serves both queries, so the size of the vector also counts the completions.
    auto recorder = [&](bool complete, const BonjourInfo& info) {
        results.push_back({complete, info, QThread::currentThread() == qApp->thread()});
    };
    BonjourHelperInfoQuery::query(address.toStdString(), recorder, 1000);
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    EXPECT_TRUE(results[0].complete);
    EXPECT_TRUE(results[0].onGuiThread);
    EXPECT_EQ(results[0].info.name, "Queried");
    EXPECT_EQ(results[0].info.port, 9977);

    // Nobody answers on an address of this process's with no responder.
    BonjourHelperInfoQuery::query(unansweredLoopbackAddress().toStdString(), recorder, 200);
    // The wait is far longer than the 200 ms of the query, so a slow machine does not fail here.
    // What counts is that a query nobody answers still completes, with false.
    ASSERT_TRUE(waitFor([&] { return results.size() == 2; }, 3000));
    EXPECT_FALSE(results[1].complete);
    EXPECT_TRUE(results[1].onGuiThread);
    waitFor([] { return false; }, 400); // the library's later intervals complete nothing twice
    EXPECT_EQ(results.size(), 2u);
}

// The window on screens smaller than its least size and on one that holds it, each in a process
// of its own on an Xvfb screen of that size, with or without a window manager and at scale
// factors 1, 1.5 and 2: its frame lies inside the available area, the footer's "+" is shown whole
// and a click on it (xdotool) opens the add-by-address dialog. Where the screen holds the least
// size the window has it and nothing scrolls.
class HostWindowScreens : public ::testing::TestWithParam<testsupport::ScreenCase> {};

TEST_P(HostWindowScreens, TheWindowLiesInsideTheScreenWithThePlusButtonReachable)
{
    // Fails instead of skipping, so a machine without the tools cannot pass for one on which the
    // screens were tested.
    if (const std::string why = testsupport::screenToolsMissing(); !why.empty())
        FAIL() << why;
    const testsupport::ScreenCase c = GetParam();
    // Created before the child process, because the screen has to be there when the child's
    // QApplication connects to it. It stays in scope until the child has finished.
    testsupport::ScreenSession session(c);
    ASSERT_EQ(session.error(), "");
    // A process can have only one QApplication, and its platform and scale factor are fixed when
    // it is created. A separate process gives each case its own, connected to that case's screen.
    testsupport::inItsOwnProcess([&] {
        QByteArray arg0("test_setup_host");
        // QApplication keeps references to argc and argv, so they have to live as long as the
        // application object and cannot be temporaries.
        char* argv[] = {arg0.data(), nullptr};
        int argc = 1;
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
        QApplication app(argc, argv);
        ASSERT_TRUE(CommonGui::registerFonts());
        QTemporaryDir settingsDir;
        // The fixture's SetUp() does not run in this suite, so the private settings folder and the
        // fake DNS-SD service are set up again here. Without them the window would read stored
        // geometry of the user's and browse the real network.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        FakeDNSSD::install();
        // Declared before the window so that it is destroyed after it: the family writes its
        // destroy call into it when the window goes.
        std::vector<QString> log;
        auto window = std::make_unique<AdminUtilityWindow>();
        auto* family = new ScriptFamily(window.get(), QStringLiteral("A"), &log);
        family->discoverable = true;
        window->addFamily(family);
        // A window manager is held while the window maps, so that it is shown before it is placed;
        // the frame is known once the manager has taken the window, and the window is placed again
        // once Qt hears of it.
        ASSERT_EQ(testsupport::showBeforePlacing(window.get(), c.windowManager), "");
        // On failure the window's state is captured first and then it gets another 20 s. The
        // message can then tell a window that was only slow from one that never appeared.
        if (!waitFor([&] { return window->started() && window->footer() && window->windowHandle()->isExposed(); }, 20000)) {
            const std::string now = testsupport::unexposedWindow(window.get());
            const bool later = waitFor([&] { return window->windowHandle()->isExposed(); }, 20000);
            FAIL() << "within 20 s: started " << window->started() << ", footer " << (window->footer() != nullptr)
                   << ", exposed " << window->windowHandle()->isExposed() << "; " << now
                   << (later ? "; exposed within 20 s more" : "; not exposed 20 s later either");
        }
        const testsupport::ServerPlacement placed = testsupport::settledPlacement(window.get(), c.windowManager);
        ASSERT_EQ(placed.why, "") << "the server did not place the window";
        ASSERT_TRUE(waitFor([&] { return testsupport::qtKnowsFrame(window.get(), placed); }, 10000))
            << "Qt did not hear of the frame " << testsupport::placementText(placed);
        const QRect area = window->screen()->availableGeometry();
        // The result is ignored on purpose. The wait gives the window time to be moved, and the
        // check that follows decides and prints the geometry.
        waitFor([&] { return area.contains(window->frameGeometry()); }, 10000);
        EXPECT_TRUE(area.contains(window->frameGeometry()))
            << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
            << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on " << area.width()
            << "x" << area.height();
        const QSize least(AdminUtilityWindow::kMinimumWidth, AdminUtilityWindow::kMinimumHeight);
        // The margins of 2 and 40 leave room for a window manager's frame. For a least size of 780
        // x 680 the area has to be at least 782 x 720 before the full size is demanded; on
        // anything smaller only the position inside the screen and the button are checked.
        if (area.width() >= least.width() + 2 && area.height() >= least.height() + 40) {
            EXPECT_EQ(window->size(), least);
            auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("pagesScroll"));
            ASSERT_NE(scroll, nullptr);
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible())
                << scroll->maximumViewportSize().width() << "x" << scroll->maximumViewportSize().height() << " for "
                << scroll->widget()->minimumWidth() << "x" << scroll->widget()->minimumHeight();
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        }

        QWidget* plus = window->footer()->leftRegion()->crossButton();
        // shownWhole() returns the reason why the button is not fully visible, or an empty text
        // when it is. The wait uses the emptiness and the message prints the reason.
        ASSERT_TRUE(waitFor([&] { return testsupport::shownWhole(plus, area).empty(); }, 5000))
            << testsupport::shownWhole(plus, area);
        ASSERT_TRUE(testsupport::clickOn(plus));
        // dialog() is tested for null first, because the dialog need not exist until the click has
        // been handled.
        EXPECT_TRUE(waitFor([&] {
            return window->addByIpController()->dialog() && window->addByIpController()->dialog()->isVisible();
        }, 10000)) << "the click on \"+\" opened no dialog";
        // Widgets must be gone before the QApplication is, and the family's last log entry needs
        // the log, so the window is destroyed here while both exist.
        window.reset();
    });
}

// Makes one test for each screen case and names it after the case, so a failure shows which screen
// it was. Names have to be unique and consist of letters, digits and underscores for GoogleTest to
// accept them.
INSTANTIATE_TEST_SUITE_P(Screens, HostWindowScreens, ::testing::ValuesIn(testsupport::screenCases()),
                         [](const ::testing::TestParamInfo<testsupport::ScreenCase>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
