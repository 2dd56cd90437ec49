/*
 * Builds the main window once and then moves its parts between two states, connected and not
 * connected. The connect thread's signals arrive in connectingFinished and disconnected, and both
 * go through setSwitcher, which runs applySwitcher one hand-over at a time. applySwitcher winds
 * down the old switcher, rebinds the shared wrapper m_switcher and passes the new pointer, or
 * null, to menus, pages, dialogs and monitors. The constructor starts no connection:
 * connectToSwitcher does, with the target kept in Settings. Store failures and MIDI trouble become
 * footer notes, so they do not interrupt operation.
 */
#include "SwitcherWindow.h"

#include "BonjourSwitchersModel.h"
#include "COMPtr.h"
#include "ConnectionDialog.h"
#include "KeyboardShortcuts.h"
#include "MediaTransferQueue.h"
#include "MacroStatusOverlay.h"
#include "MacrosDialog.h"
#include "MidiMixer.h"
#include "MidiSession.h"
#include "PreferencesDialog.h"
#include "RecordStreamMonitors.h"
#include "ScreenFit.h"
#include "Settings.h"
#include "SidebarView.h"
#include "SwitcherApplication.h"
#include "SwitcherControlButton.h"
#include "SwitcherControlRateEdit.h"
#include "SwitcherFrameRate.h"
#include "Tabs.h"
#include "TimerFlipFlop.h"
#include "TransferCache.h"
#include "Validators.h"
#include "VeltrixMidiMixer.h"
#include "VynSwitcherInterfaceIds.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopWidget>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <boost/make_shared.hpp>

#include <algorithm>

namespace {

// Stands for USB in a hand-over. checkingForNewIpAddress stores it as an empty address, which is
// the form startConnect takes as USB, so this text never reaches the settings.
const QString kDummyUSBConnectionIpAddress = QStringLiteral("0.0.0.0");
// The footer notes of MIDI control, of the settings store, of the autosave and of the capture.
const QString kMidiNote = QStringLiteral("midi");
const QString kSettingsNote = QStringLiteral("settings");
const QString kAutosaveNote = QStringLiteral("autosave");
const QString kCaptureNote = QStringLiteral("capture");

// What the setup utility may hand over: a dotted IPv4 address with an optional port.
// The hand-over slot carries what --address takes.
bool isHandOverAddress(const QString& text) { return parseSwitcherAddress(text); }

// Ends the native modal loops: here, the file dialogs that are running.
void CancelModalDialog()
{
    // Only visible file dialogs are rejected, which makes their exec() return as if the user had
    // cancelled. The program's own popups are closed separately by PopupDialog::closeAll.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w))
            if (d->isVisible())
                d->reject();
}

} // namespace

// Construction order matters here. The model is declared before the connect thread in the class,
// so it exists when the thread's constructor takes it. In the body, the pages, menus, dialogs and
// MIDI controller must all be there before setSwitcher(nullptr) near the end, because
// applySwitcher dereferences them without null checks.
SwitcherWindow::SwitcherWindow()
    : QMainWindow(nullptr),
      m_switchersModel(std::make_shared<BonjourSwitchersModel>()),
      m_connectThread(m_switchersModel)
{
    setObjectName(QStringLiteral("switcherWindow"));
    // The design's least size where the screen's available area holds it; on a smaller area the
    // window takes the area and its body scrolls above the footer.
    ScreenFit::keepInside(this, kDesignMinimum);
    setFocusPolicy(Qt::ClickFocus);

    // The flasher and the two frame rate sources are static and shared by all controls of their
    // class. They are set before the pages are created, so a control built below can already find
    // them.
    SwitcherControlButton::s_flasher = new TimerFlipFlop(this);
    m_frameRate = new SwitcherFrameRate(this);
    SwitcherControlRateEditLineEdit::setFrameRate(m_frameRate);
    SidebarRateEdit::setFrameRateSource(m_frameRate);

    m_mediaLibController = new MediaLibController(this);
    // The controller is also the context object of this connection, so Qt drops the connection
    // when the destructor deletes the controller and the captured pointer is not used afterwards.
    connect(&m_switcher, &APISwitcherCallback::videoModeChanged, m_mediaLibController,
            [c = m_mediaLibController](VynSwitcherVideoMode mode) { c->changeCaptureVideoMode(unsigned(mode)); });

    auto* central = new QWidget(this);
    setCentralWidget(central);
    // The scroll area holds the header and the pages, while the footer is its sibling under the
    // central widget. On a small screen the body therefore scrolls and the footer stays in view.
    m_bodyScroll = new QScrollArea(central);
    m_bodyScroll->setObjectName(QStringLiteral("bodyScroll"));
    m_bodyScroll->setFrameShape(QFrame::NoFrame);
    m_bodyScroll->setWidgetResizable(true);
    m_bodyScroll->setFocusPolicy(Qt::NoFocus); // the keys stay the pages' and the shortcuts'
    auto* body = new QWidget(m_bodyScroll);
    body->setObjectName(QStringLiteral("body"));
    m_header = new MainHeader(body);
    m_disconnectedBody = new DisconnectedBody(body);
    m_pageStack = new QStackedWidget(body);
    m_pageStack->setObjectName(QStringLiteral("pageStack"));
    m_pageStack->hide();
    m_switchingPage = new SwitcherControlView(m_pageStack);
    m_audioPage = new AudioFrameHolder(m_pageStack);
    m_cameraPage = new CameraControlContainer(m_pageStack);
    m_mediaPage = new MediaWidget(m_pageStack);
    // The index of each page is the tab number: tabActivated is wired straight to setCurrentIndex
    // below. Tab 2, for example, shows the audio page. Reordering the pages means reordering the
    // footer's tabs as well.
    m_pageStack->insertWidget(0, m_switchingPage);
    m_pageStack->insertWidget(1, m_mediaPage);
    m_pageStack->insertWidget(2, m_audioPage);
    m_pageStack->insertWidget(3, m_cameraPage);

    m_settingsDialog = new SettingsDialog(central);
    m_footer = new MainFooter(central);
    m_footer->hide();
    connect(m_footer->tabs(), &Tabs::tabActivated, m_pageStack, &QStackedWidget::setCurrentIndex);
    connect(m_footer, &MainFooter::settingsButtonClicked, m_settingsDialog, &QDialog::exec);
    // While no switcher is connected the footer is hidden: its note shows in the body instead.
    connect(m_footer, &MainFooter::noteChanged, m_disconnectedBody, &DisconnectedBody::setNote);
    // A take stopped or refused by the capture is noted in the footer: the show goes on.
    connect(m_mediaLibController, &MediaLibController::noticeRaised, m_footer,
            [this](const QString& title, const QString& text) { m_footer->showNote(kCaptureNote, title, text); });
    connect(m_mediaLibController, &MediaLibController::noticeGone, m_footer,
            [this] { m_footer->hideNote(kCaptureNote); });

    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(m_header);
    bodyLayout->addWidget(m_disconnectedBody);
    bodyLayout->addWidget(m_pageStack);
    m_bodyScroll->setWidget(body);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bodyScroll);
    layout->addWidget(m_footer);

    m_macrosDialog = new MacrosDialog(this);
    // The overlay is a child of body, like the page stack, so both use the same coordinates. It is
    // in no layout; the event filter installed on the stack below moves and resizes it instead.
    m_macroStatusOverlay = new MacroStatusOverlay(body);
    m_macroStatusOverlay->setFrameRateSource([this] { return m_frameRate->getFrameRate(); });
    m_macrosDialog->keepClearOf(m_macroStatusOverlay->header());
    m_pageStack->installEventFilter(this);

    // Has to come before the size calculation below, which subtracts the menu bar's height, and
    // before setSwitcher and watchStores, which use the menu members.
    createMenuBar();
    // At the design's size the body fills the window as it is; below it, it scrolls whole.
    body->setMinimumSize(kDesignMinimum.width(),
                         kDesignMinimum.height() - menuBar()->sizeHint().height() - m_footer->height());

    connect(&m_connectThread, &SwitcherConnectThread::connected, this, &SwitcherWindow::connectingFinished);
    connect(&m_connectThread, &SwitcherConnectThread::disconnected, this, &SwitcherWindow::disconnected);
    connect(&m_connectThread, &SwitcherConnectThread::displayConnectionDialog, this,
            &SwitcherWindow::displayConnectionDialog);
    connect(&m_connectThread, &SwitcherConnectThread::displayOldFirmware, this,
            &SwitcherWindow::displayOldFirmwareDialog);
    connect(&m_connectThread, &SwitcherConnectThread::displayDeprecatedSwitcher, this,
            &SwitcherWindow::displayDeprecatedSwitcherDialog);

    // The result is not needed here, since didInitSwitcherAPI answers the same question later by
    // asking whether the thread has a discovery object.
    m_connectThread.initSwitcherAPI();

    m_preferencesDialog = new PreferencesDialog(this);
    m_connectionDialog = new ConnectionDialog(this, m_switchersModel);
    m_switchersModel->startDiscovery();

    // This prompt and the deprecated-switcher dialog have no parent, so Qt does not delete them
    // with the window; the destructor does.
    m_firmwareUpdatePrompt = PopupDialog::createDialog(21, nullptr);
    m_deprecatedSwitcherDialog = new DeprecatedSwitcherDialog(nullptr);
    m_mediaSync = new MediaSync(this);

    m_midiController = new MidiController(this);
    connect(Settings::getInstance(), &Settings::midiEnabledChanged, this, &SwitcherWindow::setMidiConnected);

    // Puts every part into the not-connected state through the same path a lost switcher takes, so
    // the initial look needs no code of its own.
    setSwitcher(nullptr);
    // Only updates the stored target. The return value can be ignored because no connection is
    // running yet that would have to be restarted.
    checkingForNewIpAddress();
    restoreWindowState();

    Keyboard::instance()->addCallback(this);
    KeyboardShortcuts::getInstance()->setWindow(this);
    watchKeyReleases();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SwitcherWindow::saveWindowGeometry);
    watchStores();
}

// Called last in the constructor, as it needs the footer and the profile menu. Each failure signal
// shows a note under its store's key, and the matching savedAgain signal removes it.
void SwitcherWindow::watchStores()
{
    Settings* store = Settings::getInstance();
    auto cannotSave = [this](const QString& file) {
        showStoreProblem(kSettingsNote, tr("The settings cannot be saved", "error dialog text"),
                         tr("%1 cannot be written: changes to the settings are not kept after IXOR Software "
                            "Control quits.", "error dialog text")
                             .arg(file));
    };
    connect(store, &Settings::cannotSave, this, cannotSave);
    // The settings file written again after a failure ends the note: what it holds now is kept.
    connect(store, &Settings::savedAgain, this, [this] { m_footer->hideNote(kSettingsNote); });
    connect(&m_profileMenu->autosave(), &ProfileAutosave::saveFailed, this, [this](const QString& error) {
        showStoreProblem(kAutosaveNote, tr("Autosave cannot write", "error dialog text"), error);
    });
    connect(&m_profileMenu->autosave(), &ProfileAutosave::saveIncomplete, this, [this](const QString& text) {
        showStoreProblem(kAutosaveNote, tr("Autosave could not save everything", "error dialog text"), text);
    });
    connect(&m_profileMenu->autosave(), &ProfileAutosave::savedAgain, this,
            [this] { m_footer->hideNote(kAutosaveNote); });
    // Problems found before the window was there are shown once it runs.
    const QString kept = store->takeKeptFile();
    if (!kept.isEmpty()) {
        QTimer::singleShot(0, this, [this, kept] {
            showStoreProblem(kSettingsNote, tr("The settings could not be read", "error dialog text"),
                             tr("They are kept as %1, and IXOR Software Control starts with its default settings.",
                                "error dialog text")
                                 .arg(QDir::toNativeSeparators(kept)));
        });
    }
    // The failure happened before the signal was connected above, so it is reported by hand. The
    // timer runs after this function has returned, which is why cannotSave is captured by copy and
    // not by reference.
    if (store->saveFailed())
        QTimer::singleShot(0, this, [cannotSave, store] { cannotSave(QDir::toNativeSeparators(store->fileName())); });
}

// A note in the footer, one per store: it takes no key and no click, covers no control, and goes
// when the store writes again.
void SwitcherWindow::showStoreProblem(const QString& key, const QString& title, const QString& text)
{
    m_footer->showNote(key, title, text);
}

// The order is deliberate. Key callbacks stop first, then the connect thread is told to give up
// and lets go of its switcher. setSwitcher(nullptr) must run while the menus, dialogs and media
// controller still exist, since it calls into them; only then are they deleted.
SwitcherWindow::~SwitcherWindow()
{
    Keyboard::instance()->removeCallback(this);
    m_connectThread.setCancel(true);
    m_connectThread.releaseSwitcher();
    setSwitcher(nullptr);
    if (m_pendingSwitcher)
        m_pendingSwitcher->Release();
    m_pendingSwitcher = nullptr;

    delete m_macrosDialog;
    delete m_macroStatusOverlay;
    delete m_firmwareUpdatePrompt;
    delete m_deprecatedSwitcherDialog;
    delete m_presetsMenu;
    delete m_mediaLibController;
    delete m_streamMenu;
    delete m_recordMenu;
    qDeleteAll(m_outputMenus);
    m_outputMenus.clear();
    // The MIDI thread goes with the window; its sessions close here.
    delete m_midiController;
    // The controller is deleted before the window drops its own share of the binding, so the
    // binding outlives the MIDI thread that was serving it.
    m_midiController = nullptr;
    m_midiMixer.reset();
}

bool SwitcherWindow::didInitSwitcherAPI() const { return m_connectThread.hasDiscovery(); }

bool SwitcherWindow::didInitMediaLib() const { return MediaLibController::getInitStatus() == 0; }

// Follows the wrapper and not the connect thread: it turns true only when applySwitcher has bound
// the interface, which is later than the thread's connected signal.
bool SwitcherWindow::isConnected() const { return m_switcher.isBound(); }

bool SwitcherWindow::isRecordActive() const { return m_mediaLibController->isRecordActive(); }

// Lets go of the current switcher before asking for the next. An empty stored address means USB,
// and an empty unique id means connecting by address without discovery. The result comes back
// later through connectingFinished or one of the dialog slots.
void SwitcherWindow::connectToSwitcher()
{
    setSwitcher(nullptr);
    Settings& store = *Settings::getInstance();
    m_connectThread.startConnect(store.address(), store.deviceUniqueId());
}

// The caller keeps its own reference. applySwitcher processes events while it waits for a
// recording to end, so this method can be entered again from inside itself. Such a nested call
// only queues its switcher, and the outer call applies it. If B and then null arrive while A is
// being applied, B is released unused and null is applied after A.
void SwitcherWindow::setSwitcher(IVynSwitcher* switcher)
{
    if (m_inSetSwitcher) {
        // The queued pointer needs its own reference because the caller may release its one as
        // soon as this returns, as connectingFinished does.
        if (switcher)
            switcher->AddRef();
        if (m_pendingSwitcher)
            m_pendingSwitcher->Release();
        m_pendingSwitcher = switcher;
        // A separate flag is needed because null is a valid request: a null m_pendingSwitcher
        // alone could mean either "disconnect" or "nothing queued".
        m_hasPendingSwitcher = true;
        return;
    }
    m_inSetSwitcher = true;
    applySwitcher(switcher);
    // A loop and not a single check, because applying the queued switcher can process events and
    // queue another. The slot is emptied before the call so that a new request is not overwritten,
    // and the queue's reference is held until applySwitcher is done.
    while (m_hasPendingSwitcher) {
        IVynSwitcher* next = m_pendingSwitcher;
        m_pendingSwitcher = nullptr;
        m_hasPendingSwitcher = false;
        applySwitcher(next);
        if (next)
            next->Release();
    }
    m_inSetSwitcher = false;
}

// Runs only from setSwitcher, never nested. The old switcher is wound down while the wrapper still
// holds it, then the wrapper is rebound, and only then do the other parts receive the new pointer.
void SwitcherWindow::applySwitcher(IVynSwitcher* switcher)
{
    // Open dialogs may work on the switcher that is going away, so they are closed before anything
    // is unbound.
    if (!switcher) {
        PopupDialog::closeAll();
        CancelModalDialog();
        m_recordMenu->menuAction()->setVisible(false);
        m_streamMenu->menuAction()->setVisible(false);
    }
    if (m_switcher.isBound()) {
        m_mediaLibController->stopRecord();
        // Waits for the recording to finish while the old switcher is still bound. Events must be
        // processed or the state could not change on this thread. The limit is 59999 rounds of at
        // least 1 ms, so about a minute plus the time spent on events; after that the hand-over
        // goes on regardless.
        for (int i = 0; i < 59999 && m_mediaLibController->isRecordActive(); ++i) {
            QThread::msleep(1);
            QCoreApplication::processEvents();
        }
        m_mediaLibController->setCaptureEnabled(false);
    }

    m_switcher.setInterface(switcher);
    m_switcher.flush();

    if (switcher) {
        const QDateTime now = QDateTime::currentDateTime();
        // The offset is passed in minutes with its sign reversed: two hours ahead of UTC is 7200
        // seconds, which gives -120.
        m_switcher.setTimeOfDay(unsigned(now.toSecsSinceEpoch()), -now.offsetFromUtc() / 60);
    }

    updateMenu();

    m_presetsMenu->setSwitcher(switcher);
    m_profileMenu->setInterface(switcher);
    m_recordMenu->setSwitcher(switcher);
    m_streamMenu->setSwitcher(switcher);
    TransferCache::getInstance()->setSwitcher(switcher);
    TransferQueue::GetInstance()->setInterface(switcher);

    // The page stack and footer are shown exactly when the disconnected body is hidden, so the two
    // states never appear together.
    m_pageStack->setVisible(switcher != nullptr);
    m_footer->setVisible(switcher != nullptr);
    m_disconnectedBody->setVisible(switcher == nullptr);

    m_mediaPage->setSwitcher(switcher);
    m_settingsDialog->setSwitcher(switcher);

    // Must follow setInterface, because setMidiConnected takes the switcher from the wrapper. It
    // is called for null too, which is what lets go of the old binding.
    setMidiConnected(Settings::getInstance()->getMidiEnabled());

    if (switcher) {
        QString name;
        if (m_switcher.getProductName(name))
            setWindowTitle(name);
    } else {
        setWindowTitle(tr("Not Connected"));
    }

    m_frameRate->setSwitcher(switcher);
    m_switchingPage->setSwitcher(switcher, m_mediaLibController, m_streamMenu);
    m_audioPage->setSwitcher(switcher);
    m_cameraPage->setSwitcher(switcher);
    m_mediaSync->setSwitcher(switcher);
    m_footer->setSwitcher(switcher);
    KeyboardShortcuts::getInstance()->setSwitcher(switcher);
    m_preferencesDialog->setSwitcher(switcher);
    m_macrosDialog->setSwitcher(switcher);
    m_macroStatusOverlay->setSwitcher(switcher);
    StreamRTMPStatusMonitor::GetInstance()->setSwitcher(switcher);
    RecordAVStatusMonitor::GetInstance()->setSwitcher(switcher);
}

// getSwitcher adds a reference, which is released here once every part has been handed the
// pointer. A null result is passed on as well and leaves the window disconnected.
void SwitcherWindow::connectingFinished()
{
    IVynSwitcher* switcher = m_connectThread.getSwitcher();
    setSwitcher(switcher);
    if (switcher)
        switcher->Release();
}

// stopForLostSwitcher has to come before setSwitcher(nullptr), whose ordinary stopRecord would
// otherwise end the take without telling a loss from a wanted disconnect.
void SwitcherWindow::disconnected()
{
    // The switcher went away on its own: a take running stops, and the capture palette names it.
    if (m_switcher.isBound())
        m_mediaLibController->stopForLostSwitcher();
    setSwitcher(nullptr);
}

// Returns true when the disconnect may go ahead: at once if nothing is recording, otherwise only
// if the popup returns 1. When not quitting, the question belongs to the preferences dialog, so it
// opens above it.
bool SwitcherWindow::confirmDisconnectionIfRecording(bool quitting)
{
    if (!m_mediaLibController->isRecordActive())
        return true;
    PopupDialog* popup = quitting ? PopupDialog::createDialog(17, nullptr)
                                  : PopupDialog::createDialog(18, m_preferencesDialog);
    const int result = popup->exec();
    delete popup;
    return result == 1;
}

bool SwitcherWindow::confirmDisconnectionIfSaving(bool quitting)
{
    if (m_profileTaskStatus != ProfileMenu::TaskSaving)
        return true;
    PopupDialog* popup = quitting ? PopupDialog::createDialog(19, nullptr)
                                  : PopupDialog::createDialog(20, m_preferencesDialog);
    const int result = popup->exec();
    delete popup;
    return result == 1;
}

// The recording question comes first, and refusing it skips the saving question.
bool SwitcherWindow::confirmDisconnection(bool quitting)
{
    return confirmDisconnectionIfRecording(quitting) && confirmDisconnectionIfSaving(quitting);
}

bool SwitcherWindow::isDialogVisible() const
{
    return m_preferencesDialog->isVisible() || m_firmwareUpdatePrompt->isVisible() ||
           m_connectionDialog->isVisible() || m_deprecatedSwitcherDialog->isVisible();
}

void SwitcherWindow::displayPreferencesDialog()
{
    if (!isDialogVisible())
        m_preferencesDialog->exec();
}

// The cancel flag and the two dialog flags are set before exec(), because the connect thread can
// run on while the dialog is open. Afterwards an existing connection is kept if the address did
// not change; otherwise a new attempt starts.
void SwitcherWindow::displayConnectionDialog()
{
    if (isDialogVisible())
        return;
    const QString before = Settings::getInstance()->address();
    m_connectThread.setCancel(true);
    m_connectThread.setOldFirmwareFlag(true);
    m_connectThread.setConnectionDialogFlag(false);
    m_connectionDialog->exec();
    if (!isConnected() || Settings::getInstance()->address() != before)
        connectToSwitcher();
}

// Accepting the prompt starts the setup utility and deliberately does not reconnect, even when the
// launch fails. Declining it, or having another dialog in the way, starts a new attempt.
void SwitcherWindow::displayOldFirmwareDialog()
{
    if (!isDialogVisible()) {
        if (m_firmwareUpdatePrompt->exec() == 1) {
            if (!ExternalApp::launchSetupUtility()) {
                PopupDialog* popup = PopupDialog::createDialog(23, nullptr);
                popup->exec();
                delete popup;
            }
            return;
        }
    }
    connectToSwitcher();
}

void SwitcherWindow::displayDeprecatedSwitcherDialog(QString maxRevision)
{
    if (!isDialogVisible()) {
        m_deprecatedSwitcherDialog->setMaxRevision(maxRevision);
        m_deprecatedSwitcherDialog->exec();
    }
    connectToSwitcher();
}

bool SwitcherWindow::displayLanguageDialog()
{
    auto* dialog = new LanguageDialog(centralWidget());
    // With this attribute QDialog::exec() deletes the dialog before it returns, so the pointer
    // must not be used after the call below.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (dialog->exec() == QDialog::Accepted) {
        QCoreApplication::exit(1337);
        return true;
    }
    return false;
}

void SwitcherWindow::displayAboutDialog()
{
    SwitcherAboutBox about(this);
    about.setIcon(SwitcherPixmap(QStringLiteral(":/Common_About_Icon.png")));
    about.setTitle(QStringLiteral("IXOR Software Control"));
    about.setYear(QStringLiteral("2022"));
    about.setVersion(QStringLiteral("8.10"));
    about.exec();
}

void SwitcherWindow::toggleMacroDialog() { m_macrosDialog->setVisible(!m_macrosDialog->isVisible()); }

void SwitcherWindow::onProfileTaskStatusChanged(ProfileMenu::TaskStatus status, float) { m_profileTaskStatus = status; }

// Always drops the present binding first, then builds a new one if there is a switcher and MIDI is
// enabled. The classic audio mixer is tried before the Veltrix one; a switcher offering neither
// ends up without MIDI control. Called on each hand-over and whenever the setting changes.
void SwitcherWindow::setMidiConnected(bool enabled)
{
    IVynSwitcher* switcher = m_switcher.getInterface();
    // The binding served so far lets go of its mixer; its session closes at the next scan.
    if (m_midiMixer)
        m_midiMixer->disconnect();
    m_midiServed = false;
    m_footer->hideNote(kMidiNote); // it would say that a binding let go resumes
    if (!switcher || !enabled)
        return;
    COMPtr<IVynSwitcherAudioMixer> classic;
    COMPtr<IVynSwitcherVeltrixAudioMixer> veltrix;
    if (switcher->QueryInterface(IID_IVynSwitcherAudioMixer, reinterpret_cast<LPVOID*>(classic.out())) == S_OK &&
        classic) {
        auto binding = boost::make_shared<MidiMixer>();
        m_midiMixer = binding;
        binding->setMapping(new MidiMapMackieControl);
        binding->setInterface(classic.get());
    } else if (switcher->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, reinterpret_cast<LPVOID*>(veltrix.out())) ==
                   S_OK &&
               veltrix) {
        auto binding = boost::make_shared<VeltrixMidiMixer>();
        m_midiMixer = binding;
        binding->setMapping(new MidiMapMackieControl);
        binding->setInterface(veltrix.get());
    } else {
        return;
    }
    // All signals are connected, and m_midiServed is set, before open() hands the binding to the
    // MIDI thread, so an early report is neither missed nor discarded.
    connect(m_midiMixer.get(), &MidiControlSurfaceUser::midiServiceLost, this, &SwitcherWindow::onMidiServiceLost);
    connect(m_midiMixer.get(), &MidiControlSurfaceUser::midiServiceMissing, this,
            &SwitcherWindow::onMidiServiceMissing);
    connect(m_midiMixer.get(), &MidiControlSurfaceUser::controlSurfaceLost, this,
            &SwitcherWindow::onControlSurfaceLost);
    connect(m_midiMixer.get(), &MidiControlSurfaceUser::controlSurfaceBound, this,
            &SwitcherWindow::onControlSurfaceBound);
    connect(m_midiMixer.get(), &MidiControlSurfaceUser::controlSurfaceMissing, this,
            &SwitcherWindow::onControlSurfaceMissing);
    connect(m_midiMixer.get(), &MidiControlSurfaceUser::midiLoopFound, this, &SwitcherWindow::onMidiLoopFound);
    m_midiServed = true;
    m_midiController->open(m_midiMixer);
}

// These come queued from the MIDI thread: one from a binding since replaced is not about MIDI
// control as it is. The note takes no key and no click: the show goes on without the surface.
void SwitcherWindow::onMidiServiceLost()
{
    // Both checks are needed. After MIDI is switched off m_midiMixer still points to the old
    // binding, so a late signal would pass the sender test; m_midiServed stops it. After a
    // replacement the sender test does the work.
    if (!m_midiServed || sender() != m_midiMixer.get())
        return;
    ++m_midiLoopNotes; // this note replaces a loop note
    m_footer->showNote(kMidiNote, tr("MIDI control stopped", "footer note"),
                       tr("The MIDI server of the control surface has stopped. MIDI control resumes by itself "
                          "once the server and the surface are back.",
                          "footer note"));
}

void SwitcherWindow::onMidiServiceMissing()
{
    if (!m_midiServed || sender() != m_midiMixer.get())
        return;
    ++m_midiLoopNotes; // this note replaces a loop note
    m_footer->showNote(kMidiNote, tr("MIDI control unavailable", "footer note"),
                       tr("No MIDI server was running for the control surface when MIDI control started. MIDI "
                          "control starts by itself once a server and the surface are there.",
                          "footer note"));
}

void SwitcherWindow::onControlSurfaceLost()
{
    if (!m_midiServed || sender() != m_midiMixer.get())
        return;
    ++m_midiLoopNotes; // this note replaces a loop note
    m_footer->showNote(kMidiNote, tr("MIDI control stopped", "footer note"),
                       tr("The control surface has been disconnected. MIDI control resumes by itself once the "
                          "surface is back.",
                          "footer note"));
}

// Told once the surface is bound again without the loop: a note for a while, then none.
void SwitcherWindow::onMidiLoopFound(const QString& portName)
{
    if (!m_midiServed || sender() != m_midiMixer.get())
        return;
    m_footer->showNote(kMidiNote, tr("MIDI loop broken", "footer note"),
                       tr("A connection another program made sent what this program sends to the control surface "
                          "\"%1\" back to its own MIDI input. MIDI control opened its ports again without it and "
                          "goes on.",
                          "footer note")
                           .arg(portName));
    // The number taken here identifies this note. If it is 5 and a lost surface raises the counter
    // to 6 within the 15 seconds, the timer sees that 5 is no longer current and leaves the newer
    // note alone.
    const int shown = ++m_midiLoopNotes;
    QTimer::singleShot(15000, this, [this, shown] {
        if (shown == m_midiLoopNotes)
            m_footer->hideNote(kMidiNote);
    });
}

// The counter moves on so that a loop note's timer still running cannot hide a later note. No
// m_midiServed test is needed, as setMidiConnected has already removed the note of a binding it
// let go.
void SwitcherWindow::onControlSurfaceBound()
{
    if (sender() == m_midiMixer.get()) {
        ++m_midiLoopNotes;
        m_footer->hideNote(kMidiNote);
    }
}

void SwitcherWindow::onControlSurfaceMissing()
{
    if (sender() == m_midiMixer.get()) {
        ++m_midiLoopNotes;
        m_footer->hideNote(kMidiNote);
    }
}

// Reading clears the hand-over slot, so each address is considered once. Returns true only if the
// stored target was replaced and the caller should reconnect; an empty, malformed or already
// connected address gives false and leaves the settings alone.
bool SwitcherWindow::checkingForNewIpAddress()
{
    const QString handedOver = SharedIpAddress::getInstance()->readAndClearIpAddress();
    Settings& store = *Settings::getInstance();
    const QString stored = store.address();
    if (handedOver.isEmpty())
        return false;
    if (!isHandOverAddress(handedOver)) {
        qWarning("ixor-control: ignoring a handed-over address that is not an IPv4 address");
        return false;
    }
    if (isConnected() && stored == handedOver)
        return false;
    // Clearing the unique id makes the next attempt go by address; a leftover id would send it
    // through discovery to the previous switcher.
    store.setDeviceUniqueId(QString());
    store.setAddress(handedOver == kDummyUSBConnectionIpAddress ? QString() : handedOver);
    return true;
}

// Both dialogs are closed before reconnecting, since they were opened for the old target and an
// open one would make isDialogVisible suppress later prompts.
void SwitcherWindow::onJumpedToForeground()
{
    if (!checkingForNewIpAddress())
        return;
    m_preferencesDialog->hide();
    m_connectionDialog->reject();
    connectToSwitcher();
}

void SwitcherWindow::centerWindow() { ScreenFit::centre(this); }

void SwitcherWindow::restoreWindowState()
{
    if (!Settings::getInstance()->restoreWindowGeometry(this))
        centerWindow();
}

void SwitcherWindow::saveWindowGeometry() { Settings::getInstance()->saveWindowGeometry(this); }

// Keeps the macro overlay on the page stack but 23 pixels taller, reaching up over the header. A
// stack 600 high at y 60 gives an overlay 623 high at y 37, so both end at 660. The two 23s must
// stay equal for the bottom edges to meet. The event is passed on, not consumed.
bool SwitcherWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pageStack) {
        if (event->type() == QEvent::Resize)
            m_macroStatusOverlay->resize(m_pageStack->size() + QSize(0, 23));
        else if (event->type() == QEvent::Move)
            m_macroStatusOverlay->move(m_pageStack->pos() - QPoint(0, 23));
    }
    return QMainWindow::eventFilter(watched, event);
}
