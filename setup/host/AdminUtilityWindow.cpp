/*
 * Builds the main window, passes discovery results and menu choices to the product families, and
 * winds down open cards before the window closes. The constructor lays out the header and pages.
 * Work that depends on the families, namely the footer, list view, signal connections and
 * browsing, waits for postShowStartup(), so families are added between the two. Discovery events
 * are offered to the families in the order they were added until one accepts, while requests about
 * a known device go to the family the device list gives for it. Closing asks the families first,
 * then lets the cards finish within a time bound, then saves the geometry.
 */
#include "AdminUtilityWindow.h"

#include "AddByIpAddress.h"
#include "AppSettingsStore.h"
#include "BonjourBridge.h"
#include "BonjourHelperRequests.h"
#include "CommonGui.h"
#include "HostWidgets.h"
#include "SettingsFiles.h"
#include "SetupColourPalette.h"
#include "ScreenFit.h"
#include "TightLayouts.h"
#include "VisibleDevice.h"
#include "VisibleDevicesWidget.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// Browsed in place of the empty name that heads the list of service types in postShowStartup().
const char* const kDefaultServiceType = "_corvane._tcp";

} // namespace

// The label is made without a parent, so the caller must hand it to a layout or scroll area that
// takes ownership. Plain text format keeps angle brackets in a family's build information from
// being read as markup.
QLabel* newTextBlock(QString text)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFontInfo describes the font really matched, which can differ from the one requested. The
    // build text lines up its columns with tabs and needs a fixed pitch.
    if (!QFontInfo(font).fixedPitch())
        font = QFont(QStringLiteral("courier"));
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setText(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    return label;
}

AdminUtilityWindow::AdminUtilityWindow() : QMainWindow(nullptr), m_deviceList(this)
{
    CommonGui::registerFonts();
    setWindowTitle(AppDefaults::windowTitle());
    // The least size where the screen's available area holds it; on a smaller area the window
    // takes the area and its pages scroll above the footer.
    ScreenFit::keepInside(this, QSize(kMinimumWidth, kMinimumHeight));
    auto* minimise = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_M), this);
    connect(minimise, &QShortcut::activated, this, &QWidget::showMinimized);

    // A store file that would block the store or never end is set aside before it is read.
    SettingsFiles::setAsideUnreadable(
        SettingsFiles::userFiles(AppDefaults::settingsCompanyKey(), AppDefaults::settingsProductKey()), "ixor-setup");
    QSettings settings(AppDefaults::settingsCompanyKey(), AppDefaults::settingsProductKey());
    const QVariant geometry = settings.value(QStringLiteral("geometry"));
    // With no stored geometry, as on a first run, the window opens at its least size.
    if (!geometry.isValid())
        resize(kMinimumWidth, kMinimumHeight);
    else
        restoreGeometry(geometry.toByteArray());

    QMenu* help = menuBar()->addMenu(tr("Help"));
    QAction* about = help->addAction(AppDefaults::aboutMenuText());
    connect(about, &QAction::triggered, this, &AdminUtilityWindow::showAboutBox);

    auto* central = new QFrame(this);
    m_layout = new TightVBoxLayout(central);
    m_header = new WindowHeader(central);
    m_layout->addWidget(m_header);
    auto* line = new QWidget(central);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QWidget { background: black; }"));
    m_layout->addWidget(line);
    m_pagesScroll = new QScrollArea(central);
    m_pagesScroll->setObjectName(QStringLiteral("pagesScroll"));
    m_pagesScroll->setFrameShape(QFrame::NoFrame);
    // The pages follow the viewport's size but never go below their own minimum, which
    // postShowStartup() sets. Scroll bars therefore appear only when the viewport is smaller than
    // that minimum.
    m_pagesScroll->setWidgetResizable(true);
    m_pagesScroll->setFocusPolicy(Qt::NoFocus);
    m_pages = new QStackedWidget(m_pagesScroll);
    m_gallery = new VisibleDevicesWidget(m_deviceList, this);
    m_pages->addWidget(m_gallery);
    m_pagesScroll->setWidget(m_pages);
    m_layout->addWidget(m_pagesScroll, 1);
    setCentralWidget(central);

    m_addByIp = new AddByIpAddressController(this, m_families);
    // The handler reads m_families when it is called, so families added after construction are
    // offered the answer too. Its result tells the controller whether any family took the device.
    m_addByIp->setArrivalHandler([this](const BonjourInfo& info) {
        for (Family* family : m_families)
            if (family->handlesBonjourArrival(info))
                return true;
        return false;
    });
    connect(m_gallery, &VisibleDevicesWidget::addByIpClicked, this, &AdminUtilityWindow::onAddByIpClicked);
    connect(m_gallery, &VisibleDevicesWidget::requestFirmwareUpdate, this, &AdminUtilityWindow::updateFirmware);
    connect(m_gallery, &VisibleDevicesWidget::requestShowDevice, this, &AdminUtilityWindow::showDevice);
    connect(m_gallery, &VisibleDevicesWidget::requestShowControlApp, this, &AdminUtilityWindow::showControlApp);

    // A zero timer fires only once events are processed, which leaves the code that creates the
    // window time to call addFamily(). A family added after postShowStartup() has run would miss
    // its connections, its init() and the browsing of its service types.
    QTimer::singleShot(0, this, &AdminUtilityWindow::postShowStartup);
}

AdminUtilityWindow::~AdminUtilityWindow()
{
    // The cards go first, while the window and the families they use are whole: left to the
    // window's own children, a card could outlive what it holds of the window.
    qDeleteAll(openCards());
    // Browsing stops first: no discovery event reaches a family after its destroy().
    qDeleteAll(m_helpers);
    // The helpers are already deleted; clearing the list leaves no dangling pointers behind while
    // the families run destroy().
    m_helpers.clear();
    for (Family* family : m_families)
        family->destroy();
}

// Must be called before postShowStartup(), which reads the two application-wide settings made
// here: whether to browse and whether a list view is allowed. A null family is ignored.
void AdminUtilityWindow::addFamily(Family* family)
{
    if (!family)
        return;
    m_families.append(family);
    connect(family, &Family::badInstall, m_gallery, &VisibleDevicesWidget::onBadInstall);
    family->setAccentColour(ColourPalette::kAccentColour);
    if (family->isNetworkDiscoverable())
        AppDefaults::setBonjourRequired();
    // The result serves only as a yes or no here; getListViewWidget() asks again for the widget
    // that is shown.
    if (family->getListView(m_deviceList, this))
        AppDefaults::setAllowListView();
}

// Returns the list view only on the call that obtains it: once m_listView is set, later calls give
// null. The first family to supply a view wins and the rest are not asked.
QWidget* AdminUtilityWindow::getListViewWidget()
{
    if (!AppDefaults::allowListView() || m_listView)
        return nullptr;
    for (Family* family : m_families) {
        m_listView = family->getListView(m_deviceList, this);
        if (m_listView)
            return m_listView;
    }
    return nullptr;
}

void AdminUtilityWindow::postShowStartup()
{
    // A second run would add another footer, double the connections and initialise the families
    // again.
    if (m_started)
        return;
    m_started = true;

    QWidget* listView = getListViewWidget();
    if (listView) {
        m_pages->addWidget(listView);
        if (auto* view = qobject_cast<VisibleDevicesListViewWidget*>(listView))
            connect(view, &VisibleDevicesListViewWidget::requestShowDevice, this, &AdminUtilityWindow::showDevice);
    }
    m_footer = new WindowFooter(m_deviceList, this, listView != nullptr);
    m_layout->addWidget(m_footer);
    // At the least size the pages take the room they have there; below it they scroll whole.
    m_footer->show();
    // The outer layout sizes the central widget, then the inner one shares that height among
    // header, line, pages and footer. Without both, the viewport size read next would not yet
    // allow for the footer.
    layout()->activate();
    m_layout->activate();
    // Works out the viewport's size as it would be with the window at its least size, whatever its
    // size now. For example, if the window is 100 wider and 50 taller than the least size and the
    // viewport measures 900 by 560, the pages get a minimum of 800 by 510.
    m_pages->setMinimumSize(m_pagesScroll->maximumViewportSize() + QSize(kMinimumWidth, kMinimumHeight) - size());
    connect(m_footer, &WindowFooter::crossMenuOptionSelected, this, &AdminUtilityWindow::onCrossMenuOptionSelected);
    connect(m_footer, &WindowFooter::easterEggClicked, this, &AdminUtilityWindow::showBuildDetails);
    connect(m_footer, &WindowFooter::galleryViewSelected, this, &AdminUtilityWindow::onGalleryViewSelected);
    connect(m_footer, &WindowFooter::listViewSelected, this, &AdminUtilityWindow::onListViewSelected);

    // The connections come before init(), so a device that a family reports during init() already
    // reaches the device list.
    for (Family* family : m_families) {
        connect(family, &Family::deviceArrived, &m_deviceList, &DeviceList::onDeviceAdded);
        connect(family, &Family::deviceRemoved, &m_deviceList, &DeviceList::onDeviceRemoved);
        connect(family, &Family::deviceInfoChanged, &m_deviceList, &DeviceList::onDeviceInfoChanged);
        connect(family, &Family::crossMenuChanged, this, &AdminUtilityWindow::onCrossMenuChanged);
        connect(&m_deviceList, &DeviceList::deviceListSelected, family, &Family::onDeviceSelected);
        family->init();
    }

    if (AppDefaults::bonjourRequired()) {
        registerBonjourMetaTypes();
        // The list starts with an empty name, so the default type is browsed even when no family
        // asks for it. Duplicates are dropped: families naming "_a._tcp" and then "_a._tcp" with
        // "_b._tcp" lead to three helpers, for the default type, "_a._tcp" and "_b._tcp".
        QStringList names{QString()};
        for (Family* family : m_families) {
            connect(family, &Family::bonjourResolveRequested, this, &AdminUtilityWindow::onBonjourResolveRequested);
            connect(family, &Family::bonjourResolveRequestedWithPort, this,
                    &AdminUtilityWindow::onBonjourResolveRequestedWithPort);
            for (const QString& name : family->getBonjourServiceNames())
                if (!names.contains(name))
                    names.append(name);
        }
        for (const QString& name : names) {
            auto* helper = new BonjourHelper(this);
            // Connected before start(), so that no early arrival is lost.
            connect(helper, &BonjourHelper::deviceArrived, this, &AdminUtilityWindow::onBonjourDeviceAdded);
            connect(helper, &BonjourHelper::deviceRemoved, this, &AdminUtilityWindow::onBonjourDeviceRemoved);
            connect(helper, &BonjourHelper::deviceUpdated, this, &AdminUtilityWindow::onBonjourDeviceUpdated);
            const std::string type = name.isEmpty() ? std::string(kDefaultServiceType) : name.toUtf8().toStdString();
            m_browsedTypes.append(QString::fromStdString(type));
            helper->start(type);
            m_helpers.append(helper);
        }
    }
    // The footer exists by now, so this first fill of the cross menu reaches it.
    onCrossMenuChanged();
}

// The first family to return true ends the search, so the order of addFamily() calls decides
// between families that would both take a device. A device that no family takes is dropped
// silently.
void AdminUtilityWindow::onBonjourDeviceAdded(const BonjourInfo& info)
{
    for (Family* family : m_families)
        if (family->handlesBonjourArrival(info))
            return;
}

void AdminUtilityWindow::onBonjourDeviceRemoved(const BonjourInfo& info)
{
    for (Family* family : m_families)
        if (family->handlesBonjourRemoval(info))
            return;
}

void AdminUtilityWindow::onBonjourDeviceUpdated(const BonjourInfo& info)
{
    for (Family* family : m_families)
        if (family->handlesBonjourUpdate(info))
            return;
}

// From here on, a device found by its address is handled just as a browsed one.
void AdminUtilityWindow::newDeviceAddedByIP(const BonjourInfo& info) { onBonjourDeviceAdded(info); }

// First of three steps: resolve the service to a host name and port, look up the host's address,
// then offer the result to the families. The answer can come after the window is gone, so the
// callback holds a guarded pointer and its own copy of info.
void AdminUtilityWindow::onBonjourResolveRequested(const BonjourInfo& info)
{
    QPointer<AdminUtilityWindow> self(this);
    BonjourHelperResolver::resolve(info, [self, info](int error, const std::string& hostName, unsigned short port) {
        if (self)
            self->onBonjourDeviceHaveHostName(info, error == 0, hostName, port);
    });
}

void AdminUtilityWindow::onBonjourResolveRequestedWithPort(const BonjourInfo& info, int port)
{
    QPointer<AdminUtilityWindow> self(this);
    // The port the family asked for replaces the resolved one, which is why the callback's last
    // parameter has no name.
    BonjourHelperResolver::resolve(info, [self, info, port](int error, const std::string& hostName, unsigned short) {
        if (self)
            self->onBonjourDeviceHaveHostName(info, error == 0, hostName, port);
    });
}

void AdminUtilityWindow::onBonjourDeviceHaveHostName(const BonjourInfo& info, bool success, std::string hostName,
                                                     int port)
{
    // A failure is still passed on, with empty strings and port 0, so the family that asked learns
    // that its request has ended.
    if (!success) {
        onBonjourDeviceResolved(info, false, QString(), QString(), 0);
        return;
    }
    QPointer<AdminUtilityWindow> self(this);
    // The callback copies the host name and port because this function returns before a later
    // answer could use them. The lookup takes the port as 16 bits, while the family receives the
    // int unchanged.
    BonjourHelperLookup::lookup(
        hostName,
        [self, info, hostName, port](int error, const std::string& address) {
            if (!self)
                return;
            if (error != 0)
                self->onBonjourDeviceResolved(info, false, QString(), QString(), 0);
            else
                self->onBonjourDeviceResolved(info, true, QString::fromUtf8(hostName.c_str()),
                                              QString::fromUtf8(address.c_str()), port);
        },
        uint16_t(port));
}

void AdminUtilityWindow::onBonjourDeviceResolved(const BonjourInfo& info, bool success, QString hostName,
                                                 QString ipAddress, int port)
{
    for (Family* family : m_families)
        if (family->handlesBonjourResolved(info, success, hostName, ipAddress, port))
            return;
}

void AdminUtilityWindow::onAddByIpClicked() { m_addByIp->raiseDialog(); }

// Does nothing for a null device or for one the device list can match to no family.
void AdminUtilityWindow::showDevice(VisibleDevice* device)
{
    if (!device)
        return;
    if (Family* family = m_deviceList.getFamilyOfDevice(device))
        family->showDevice(device);
}

void AdminUtilityWindow::updateFirmware(VisibleDevice* device)
{
    if (!device)
        return;
    if (Family* family = m_deviceList.getFamilyOfDevice(device))
        family->updateDevice(device);
}

void AdminUtilityWindow::showControlApp(VisibleDevice* device)
{
    if (!device)
        return;
    if (Family* family = m_deviceList.getFamilyOfDevice(device))
        family->showControlApp(device);
}

// Rebuilds the whole menu rather than patching it. An entry with a null family is the window's own
// address entry, and it comes first when browsing is in use. Before the footer exists only the
// list is kept; postShowStartup() calls this again once it does.
void AdminUtilityWindow::onCrossMenuChanged()
{
    m_crossMenu.clear();
    if (AppDefaults::bonjourRequired())
        m_crossMenu.append({tr("Add by IP address"), nullptr});
    for (Family* family : m_families)
        for (const QString& option : family->getCrossMenuOptions())
            m_crossMenu.append({option, family});
    if (m_footer)
        m_footer->setCrossMenuOptions(crossMenuTexts());
}

QStringList AdminUtilityWindow::crossMenuTexts() const
{
    QStringList texts;
    for (const auto& entry : m_crossMenu)
        texts.append(entry.first);
    return texts;
}

// The footer reports only the chosen text, so the entry is found by comparing texts, and the first
// match is used.
void AdminUtilityWindow::onCrossMenuOptionSelected(QString option)
{
    for (const auto& entry : m_crossMenu) {
        if (entry.first != option)
            continue;
        if (!entry.second)
            m_addByIp->raiseDialog();
        else
            entry.second->onCrossMenuSelect(option);
        // Returning at once also matters because a family's handler may emit crossMenuChanged,
        // which clears and refills the very list this loop walks.
        return;
    }
}

void AdminUtilityWindow::onGalleryViewSelected()
{
    m_pages->setCurrentWidget(m_gallery);
    if (m_footer)
        m_footer->showDots();
}

void AdminUtilityWindow::onListViewSelected()
{
    if (m_listView)
        m_pages->setCurrentWidget(m_listView);
    if (m_footer)
        m_footer->hideDots();
}

void AdminUtilityWindow::showAboutBox()
{
    AboutBox box(this);
    box.setIcon(AppDefaults::aboutIcon());
    box.setTitle(AppDefaults::aboutTitle());
    box.setYear(AppDefaults::aboutYear());
    box.setVersion(AppDefaults::aboutRelease());
    box.exec();
}

QString AdminUtilityWindow::hostBuildText()
{
    return QStringLiteral("** Build information\n\tTime:     \t202205230421\n\tRC Tag:   \t3.3.2\n\tRevision: \t-\n");
}

// Returns the dialog unshown and owned by the window; the caller decides when it is deleted. There
// is one tab per family, in the order they were added.
QDialog* AdminUtilityWindow::makeBuildDetails()
{
    auto* dialog = new QDialog(this, windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(newTextBlock(hostBuildText()));
    auto* tabs = new QTabWidget(dialog);
    for (Family* family : m_families) {
        auto* scroll = new QScrollArea(tabs);
        scroll->setWidget(newTextBlock(family->getBuildInfo()));
        tabs->addTab(scroll, family->getName());
    }
    layout->addWidget(tabs);
    dialog->setSizeGripEnabled(true);
    return dialog;
}

void AdminUtilityWindow::showBuildDetails()
{
    QDialog* dialog = makeBuildDetails();
    // The dialog deletes itself once closed, so the pointer must not be used after exec() returns.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->exec();
}

QList<QWidget*> AdminUtilityWindow::openCards() const
{
    // By class name: each plug-in carries its own copy of the card framework.
    QList<QWidget*> cards;
    // inherits() compares class names along the inheritance chain, whereas qobject_cast would
    // compare meta-objects, which differ between the plug-ins' copies. Only direct children of the
    // window are examined.
    for (QObject* child : children()) {
        if (child->isWidgetType() && child->inherits("ProductCardBase"))
            cards.append(static_cast<QWidget*>(child));
    }
    return cards;
}

// Asks each open card to close and does not return until they are hidden or the time bound runs
// out, so closeEvent() can carry on in order. Events are processed meanwhile, which means other
// slots, and another close request, can run inside this call.
void AdminUtilityWindow::closeCards()
{
    m_closingCardList.clear();
    for (QWidget* card : openCards())
        m_closingCardList.append(card);
    // With no cards open, neither the closing flag nor the event filter is set, so nothing needs
    // undoing.
    if (m_closingCardList.isEmpty())
        return;
    m_closingCards = true;
    // The window system's close requests meanwhile (Alt+F4 again) are refused at the window, before
    // the widget's own handling would take one for the close under way and end the program.
    if (QWindow* handle = windowHandle())
        handle->installEventFilter(this);
    QTimer limit;
    limit.setSingleShot(true);
    // Guarded pointers turn null when a card deletes itself during the wait, so the loops below
    // can test or delete them without touching a dead card.
    const QList<QPointer<QWidget>> cards = m_closingCardList;
    for (const QPointer<QWidget>& card : cards) {
        if (!card)
            continue;
        // Every answer of a card's device starts the bound again: a put-back queued behind slow
        // answers is waited for, while a device that stops answering ends its connection itself.
        QObject::connect(card, SIGNAL(closeProgressed()), &limit, SLOT(start()));
        // A card hides when it closes and deletes itself soon after.
        QMetaObject::invokeMethod(card, "closeWithWindow", Qt::DirectConnection);
    }
    // start() without an argument uses this interval, both below and when a card's progress signal
    // triggers it. A report that arrives just before the bound expires therefore earns a full new
    // wait.
    limit.setInterval(kCardsCloseWaitMs);
    if (!cardsClosed()) {
        // Each pass of the loop sleeps until some event arrives. The timer's own expiry counts as
        // one, so the loop wakes and ends even if the cards stay silent.
        limit.start();
        // Events are handled here rather than in an event loop: a termination signal meanwhile
        // ends every loop, and it must not end the put-back. Only the cards or the bound end it.
        while (!cardsClosed() && limit.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!cardsClosed())
            qWarning("AdminUtilityWindow: a card's device did not answer within %d ms; the card goes with its "
                     "connection",
                     kCardsCloseWaitMs);
    }
    // Removes cards that ran out of time as well as those hidden but not yet self-deleted, while
    // the window and families still exist. Deleting a null pointer does nothing.
    for (const QPointer<QWidget>& card : cards)
        delete card.data();
    m_closingCardList.clear();
    m_closingCards = false;
    if (QWindow* handle = windowHandle())
        handle->removeEventFilter(this);
}

// A card counts as closed when it is hidden or already deleted, so the wait need not last until
// its own deletion.
bool AdminUtilityWindow::cardsClosed() const
{
    for (const QPointer<QWidget>& card : m_closingCardList)
        if (card && card->isVisible())
            return false;
    return true;
}

bool AdminUtilityWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the event before the widget sees it. The checks limit this to close
    // requests for this window during closeCards(); everything else takes the normal path.
    if (m_closingCards && event->type() == QEvent::Close && watched == windowHandle()) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void AdminUtilityWindow::closeEvent(QCloseEvent* event)
{
    // A second close while the cards put their devices back: the first one ends it.
    if (m_closingCards) {
        event->ignore();
        return;
    }
    // The families are asked before anything is changed, so a refusal leaves the cards open and
    // the window as it was. The first refusal ends the questions.
    for (Family* family : m_families) {
        if (!family->okToClose()) {
            event->ignore();
            return;
        }
    }
    emit closeTaken();
    // Must come after the families have agreed, since closing the cards cannot be undone.
    closeCards();
    QSettings settings(AppDefaults::settingsCompanyKey(), AppDefaults::settingsProductKey());
    // Saved after the wait for the cards, so a move or resize made during it is kept for the
    // constructor to restore next time.
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    QMainWindow::closeEvent(event);
}
