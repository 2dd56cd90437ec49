/*
 * Runs the export dialog on the main thread: it builds the panel, starts connects and uploads on
 * the ExportControl worker, and turns the worker's reports into widget state. DisplayExportUI
 * creates an ExportWindow, calls init and then showExportPanel, which blocks in the panel's event
 * loop until closeWindow ends it. A report travels from the listener on the worker through a
 * queued call to onUiCommandWaiting, then doUiCommand, the handler bridge and the matching window
 * method. Four members steer connecting: a request flag, a retry flag, a running flag and a count
 * of replaced attempts. The rest covers saved settings, address and still-name checks, the error
 * and about boxes and a small progress window.
 */
#include "ExportWindow.h"

#include "VynCommon.h"
#include "VynSwitcherCodes.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTextCodec>
#include <QVBoxLayout>

#include <string>

namespace {

constexpr const char* kPanelTitle = "IXOR Switcher Media Pool";
constexpr int kModeRows = 5; // upload only, then media players 1 to 4

// A null string becomes an empty one, so reports without text need no check by the caller.
QString FromCF(CFStringRef s)
{
    std::string utf8;
    if (s)
        VynstringToStdString(s, utf8);
    return QString::fromStdString(utf8);
}

// The caller owns the returned reference and must release it. Creation can fail and give null,
// which is why the callers test before CFRelease.
CFStringRef ToCF(const QString& s)
{
    return CFStringCreateWithCString(nullptr, s.toUtf8().constData(), kCFStringEncodingUTF8);
}

// Indeterminate bars: shown and busy while spinning, hidden when stopped.
void SetSpinning(QProgressBar* bar, bool on)
{
    // Qt draws a busy bar when minimum and maximum are both 0; the range 0 to 1 ends that state.
    bar->setRange(0, on ? 0 : 1);
    bar->setVisible(on);
}

} // namespace

// ---- Application, error box, settings, formatter ------------------------------------------------

void EnsureExportApplication()
{
    // A process can hold only one Qt application, so one that already exists is used as it is.
    if (QCoreApplication::instance())
        return;
    // argc and argv outlive the application, which is never destroyed.
    static int argc = 1;
    // A writable array, because argv takes char* and not const char*.
    static char name[] = "IXOR Switcher Media Pool";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Blocks in its own event loop until the box is dismissed. Null title or text shows as empty, and
// the active modal widget becomes the parent, so the box stands in front of an open export panel.
void ShowModalErrorBox(const char* title, const char* text)
{
    EnsureExportApplication();
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(title ? title : ""), QString::fromUtf8(text ? text : ""),
                    QMessageBox::Ok, QApplication::activeModalWidget());
    box.setObjectName("errorBox");
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Stores a default for each missing key before reading, so a first run gets the default address
// and slot 0 and leaves both in the settings.
void ReadInitialExportSettingsFromDefaults(ExportSettings* settings)
{
    QSettings s;
    if (!s.contains(kExportAddressKey))
        s.setValue(kExportAddressKey, QString::fromLatin1(kExportDefaultAddress));
    if (!s.contains(kExportStillIndexKey))
        s.setValue(kExportStillIndexKey, 0);
    settings->m_address = s.value(kExportAddressKey).toString();
    settings->m_stillIndex = s.value(kExportStillIndexKey).toInt();
}

void WriteExportSettingsToDefaults(const ExportSettings* settings)
{
    QSettings s;
    s.setValue(kExportAddressKey, settings->m_address);
    s.setValue(kExportStillIndexKey, settings->m_stillIndex);
    s.sync();
}

QValidator::State IPAddressFormatter::validate(QString& text, int&) const
{
    if (text.size() > 15)
        return Invalid;
    for (QChar c : text)
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return Invalid;
    return Acceptable;
}

// The limit counts UTF-8 bytes, not characters: ten letters "é" weigh 20 bytes. Too long an edit
// is refused outright.
QValidator::State StillNameValidator::validate(QString& text, int&) const
{
    return text.toUtf8().size() > kStillNameBytes ? Invalid : Acceptable;
}

// Shortens from the end until the name fits the byte limit; a name that fits comes back unchanged.
// It serves names the validator did not filter, such as one taken from the document's file name.
QString FitStillName(const QString& name)
{
    QString fitted = name;
    // A character outside the basic plane takes two UTF-16 units, so both go at once; removing
    // only the low surrogate would leave a broken half in the name.
    while (fitted.toUtf8().size() > kStillNameBytes)
        fitted.chop(fitted.size() >= 2 && fitted.at(fitted.size() - 1).isLowSurrogate() ? 2 : 1);
    return fitted;
}

bool IsValidSwitcherAddress(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:[0-9]{1,3}\\.){3}[0-9]{1,3}$"));
    if (!pattern.match(text).hasMatch())
        return false;
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    return address.toIPv4Address() != 0xFFFFFFFFu;
}

// Expects a Pascal string, whose first byte is the length of the text after it. Only the part from
// the last dot is dropped: "logo.v2.psd" gives "logo.v2", and a name without a dot stays whole.
// Null gives an empty name.
QString StillNameFromFileName(const uint8_t* pascalName)
{
    if (!pascalName)
        return QString();
    const QByteArray bytes(reinterpret_cast<const char*>(pascalName + 1), pascalName[0]);
    QTextCodec* codec = QTextCodec::codecForName("Apple Roman");
    // Latin-1 stands in when Qt has no Mac Roman codec; plain ASCII names read the same either
    // way.
    const QString name = codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return FitStillName(dot < 0 ? name : name.left(dot));
}

// ---- Bridges ----------------------------------------------------------------------------------

void UICommandHandlerMac::connectEnded(bool success, unsigned reason, int stillCount, int mediaPlayerCount)
{
    // The window takes success as its last argument, the report as its first.
    m_window->connectEnded(reason, stillCount, mediaPlayerCount, success);
}

void UICommandHandlerMac::uploadEnded(bool success) { m_window->uploadEnded(success); }

void UICommandHandlerMac::stillChanged(int index, bool valid, CFStringRef name)
{
    m_window->stillChanged(index, valid, FromCF(name));
}

// A lost connection goes to reconnect, which also starts a new attempt; the window's own
// disconnected only resets widgets.
void UICommandHandlerMac::disconnected() { m_window->reconnect(); }

void UICommandHandlerMac::errorOccured(CFStringRef title, CFStringRef message)
{
    m_window->errorOccured(FromCF(title), FromCF(message));
}

// Runs on the worker, so it must touch no widget. The queued call posts an event to the window's
// thread and returns at once. The slot is looked up by its name at run time, so renaming it
// without changing this string would stop all reports.
void ExportControlListenerMac::uiCommandWaiting()
{
    QMetaObject::invokeMethod(m_window, "onUiCommandWaiting", Qt::QueuedConnection);
}

// ---- Export dialog ----------------------------------------------------------------------------

ExportWindow::ExportWindow() = default;

// The listener is detached and the controller released before the bridge objects are deleted, so
// the controller holds no pointer to a dead listener. Deleting the panel also frees the widgets
// its layouts adopted.
ExportWindow::~ExportWindow()
{
    if (m_control) {
        m_control->setListener(nullptr);
        m_control->release();
    }
    delete m_listener;
    delete m_handler;
    delete exportPanel;
}

// On false there is no controller, and showExportPanel must not be called, since it uses m_control
// unchecked. The handler is made before the listener is set, because an announced report ends in
// doUiCommand with that handler.
bool ExportWindow::init(Globals* globals)
{
    m_connectRetry = true;
    m_connectRequest = false;
    m_connecting = false;
    m_control = ExportControl::create(globals);
    if (!m_control)
        return false;
    m_handler = new UICommandHandlerMac(this);
    m_listener = new ExportControlListenerMac(this);
    m_control->setListener(m_listener);
    return true;
}

void ExportWindow::buildPanel()
{
    exportPanel = new ExportPanel([this] { closeWindow(); });
    exportPanel->setObjectName("exportPanel");
    exportPanel->setWindowTitle(QString::fromLatin1(kPanelTitle));

    addressTextField = new QLineEdit;
    addressTextField->setObjectName("addressTextField");
    progressIndicator = new QProgressBar;
    progressIndicator->setObjectName("progressIndicator");
    progressIndicator->setTextVisible(false);
    progressIndicator->setMaximumWidth(60);
    connectionStatus = new QLabel;
    connectionStatus->setObjectName("connectionStatus");
    connectionStatus->setTextFormat(Qt::PlainText);
    connectionStatus->setWordWrap(true);
    connectionStatus->setVisible(false);
    stillNameTextField = new QLineEdit;
    stillNameTextField->setObjectName("stillNameTextField");
    stillNameTextField->setValidator(new StillNameValidator(stillNameTextField));
    stillList = new QComboBox;
    stillList->setObjectName("stillList");

    modeRadioGroup = new QGroupBox(QObject::tr("After the upload"));
    modeRadioGroup->setObjectName("modeRadioGroup");
    modeButtons = new QButtonGroup(modeRadioGroup);
    modeButtons->setObjectName("modeButtons");
    auto* modeLayout = new QVBoxLayout(modeRadioGroup);
    for (int row = 0; row < kModeRows; ++row) {
        auto* b = new QRadioButton(row == 0 ? QObject::tr("Upload only")
                                            : QObject::tr("Upload and load into media player %1").arg(row));
        b->setObjectName(QString("modeRow%1").arg(row));
        // The button id is the row number, which exportImage turns into a media player index and
        // configureMediaPlayerList uses to find rows.
        modeButtons->addButton(b, row);
        modeLayout->addWidget(b);
    }
    modeButtons->button(0)->setChecked(true);

    premultiplyCheckbox = new QCheckBox(QObject::tr("Premultiply alpha"));
    premultiplyCheckbox->setObjectName("premultiplyCheckbox");
    exportProgressIndicator = new QProgressBar;
    exportProgressIndicator->setObjectName("exportProgressIndicator");
    exportProgressIndicator->setTextVisible(false);
    exportProgressIndicator->setMaximumWidth(60);
    exportButton = new QPushButton(QObject::tr("Export"));
    exportButton->setObjectName("exportButton");
    exportButton->setDefault(true);
    closeButton = new QPushButton(QObject::tr("Close"));
    closeButton->setObjectName("closeButton");

    auto* form = new QFormLayout;
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(addressTextField);
    addressRow->addWidget(progressIndicator);
    form->addRow(QObject::tr("Switcher address:"), addressRow);
    form->addRow(QString(), connectionStatus);
    form->addRow(QObject::tr("Still name:"), stillNameTextField);
    form->addRow(QObject::tr("Media pool slot:"), stillList);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(exportProgressIndicator);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    buttons->addWidget(exportButton);
    auto* layout = new QVBoxLayout(exportPanel);
    layout->addLayout(form);
    layout->addWidget(modeRadioGroup);
    layout->addWidget(premultiplyCheckbox);
    layout->addLayout(buttons);

    SetSpinning(progressIndicator, false);
    SetSpinning(exportProgressIndicator, false);
    QObject::connect(exportButton, &QPushButton::clicked, this, &ExportWindow::exportImage);
    QObject::connect(closeButton, &QPushButton::clicked, this, &ExportWindow::closeWindow);
}

// Blocks until the panel closes; reports are delivered by the event loop inside exec. The result
// tells how the panel ended, not whether an upload took place: closing without exporting also
// gives code 0 and true.
bool ExportWindow::showExportPanel(ExportRecord* record)
{
    m_exportRecord = record;
    EnsureExportApplication();
    if (!exportPanel)
        buildPanel();
    // The controller gets the record before any command can start and loses it right after exec,
    // so it does not keep the host's record beyond this call.
    m_control->setExportRecord(record);
    initUI();
    exportPanel->show();
    exportPanel->raise();
    const int code = exportPanel->exec();
    m_control->setExportRecord(nullptr);
    exportPanel->hide();
    return code == 0;
}

void ExportWindow::initUI()
{
    ReadInitialExportSettingsFromDefaults(&m_settings);
    addressTextField->setValidator(new IPAddressFormatter(addressTextField));
    // Set before textChanged is connected, so loading the saved address does not count as an edit;
    // the first connect is started explicitly below.
    addressTextField->setText(m_settings.m_address);
    QObject::connect(addressTextField, &QLineEdit::textChanged, this, &ExportWindow::textDidChange);
    stillNameTextField->setText(StillNameFromFileName(m_exportRecord ? m_exportRecord->filename : nullptr));
    m_connectRequest = true;
    connectToSwitcher();
}

void ExportWindow::showConnectionStatus(const QString& text)
{
    connectionStatus->setText(text);
    connectionStatus->setVisible(!text.isEmpty());
}

// Starts an attempt only when one is requested. If another is running and may not be replaced, the
// request flag stays set and connectEnded picks it up by calling here again. The address field
// stays enabled, so the user can correct the address meanwhile.
void ExportWindow::connectToSwitcher(bool replaceRunning)
{
    if (!m_connectRequest || (m_connecting && !replaceRunning))
        return;
    // Counts on one end report per connect begun. With two new addresses entered during an
    // attempt, three connects are queued and the count is 2: the first two ends are dropped and
    // the third is handled.
    if (m_connecting)
        ++m_replacedConnects;
    m_connectRequest = false;
    addressTextField->setEnabled(true);
    stillNameTextField->setEnabled(false);
    stillList->setEnabled(false);
    exportButton->setEnabled(false);
    modeRadioGroup->setEnabled(false);
    premultiplyCheckbox->setEnabled(false);
    SetSpinning(progressIndicator, true);
    CFStringRef address = ToCF(m_settings.m_address);
    m_control->beginConnect(address);
    if (address)
        CFRelease(address);
    // Setting this after beginConnect is in time, because the end report arrives as a later event
    // on this same thread.
    m_connecting = true;
}

// Opens the whole form for input. Besides a successful connect, a failed upload uses it to let the
// user try again.
void ExportWindow::connected()
{
    addressTextField->setEnabled(true);
    stillNameTextField->setEnabled(true);
    exportButton->setEnabled(true);
    stillList->setEnabled(true);
    modeRadioGroup->setEnabled(true);
    premultiplyCheckbox->setEnabled(true);
    SetSpinning(progressIndicator, false);
    exportPanel->setWindowTitle(QString::fromLatin1(kPanelTitle));
    showConnectionStatus(QString());
}

// Changes widgets only and leaves the connect flags alone. Callers that want a new attempt call
// connectToSwitcher afterwards, since this hides the bar which that call shows.
void ExportWindow::disconnected()
{
    addressTextField->setEnabled(true);
    stillNameTextField->setEnabled(false);
    stillList->setEnabled(false);
    exportButton->setEnabled(false);
    modeRadioGroup->setEnabled(false);
    SetSpinning(progressIndicator, false);
    SetSpinning(exportProgressIndicator, false);
    exportPanel->setWindowTitle(QObject::tr("No Communication"));
}

// Each item carries its slot index as data and gets its text later from stillChanged. The saved
// slot is chosen again if it exists; with 20 slots and a saved index of 25, the first item stays
// current.
void ExportWindow::prepareStillList(int count)
{
    stillList->clear();
    for (int i = 0; i < count; ++i)
        stillList->addItem(QString(), i);
    const int at = stillList->findData(m_settings.m_stillIndex);
    if (at >= 0)
        stillList->setCurrentIndex(at);
}

// Row n stands for media player n, so a count of 2 disables rows 3 and 4, and a count of 4 or more
// disables none.
void ExportWindow::configureMediaPlayerList(int count)
{
    for (int row = count + 1; row < kModeRows; ++row)
        if (row >= 0)
            modeButtons->button(row)->setEnabled(false);
    // A disabled row cannot stay chosen.
    QAbstractButton* chosen = modeButtons->checkedButton();
    if (chosen && !chosen->isEnabled())
        modeButtons->button(0)->setChecked(true);
}

// Indexes outside the current list are ignored. Slots are shown counting from 1: index 0 with the
// name "Logo" reads "1. Logo", and an invalid still reads "1. Empty" whatever its name.
void ExportWindow::stillChanged(int index, bool valid, const QString& name)
{
    if (index < 0 || index >= stillList->count())
        return;
    stillList->setItemText(index, valid ? QString("%1. %2").arg(index + 1).arg(name)
                                        : QString("%1. %2").arg(index + 1).arg(QObject::tr("Empty")));
}

// Ends the running attempt: success opens and fills the form, failure shows a message and usually
// asks for another try. The closing connectToSwitcher starts that try, or a request that came in
// while the attempt ran.
void ExportWindow::connectEnded(unsigned reason, int stillCount, int mediaPlayerCount, bool success)
{
    if (m_replacedConnects > 0) {
        // The end of an attempt that a newer address replaced; the newer one is still running.
        --m_replacedConnects;
        return;
    }
    // Cleared before the connectToSwitcher call at the end, which would otherwise take the
    // finished attempt for a running one. An empty address means the text became invalid
    // meanwhile, so no message names it.
    m_connecting = false;
    if (!success && !m_settings.m_address.isEmpty())
        showConnectionStatus(reason == VynFourCC("cfnr")
                                 ? QObject::tr("No switcher answers at %1.").arg(m_settings.m_address)
                                 : QObject::tr("The switcher at %1 could not be connected.").arg(m_settings.m_address));
    if (success) {
        // Must come before configureMediaPlayerList: while the group box is disabled its buttons
        // count as disabled too, and the user's choice would fall back to row 0.
        connected();
        prepareStillList(stillCount);
        configureMediaPlayerList(mediaPlayerCount);
    } else {
        // This reason raises a box and sets no new request, so the box does not return with every
        // retry. Other failures try again for as long as m_connectRetry holds, which invalid
        // address text clears.
        if (reason == VynFourCC("cfif"))
            ShowModalErrorBox("IXOR Switcher software update required",
                              "Please connect the switcher via USB and run the IXOR Switcher Utility");
        else
            m_connectRequest = m_connectRetry;
        disconnected();
    }
    connectToSwitcher();
}

// Reads every input before locking the form. The result of beginUpload is not needed here, because
// a failed read also arrives as an error report and a failed upload end. The form stays locked
// until uploadEnded or a connection report changes it.
void ExportWindow::exportImage()
{
    const int slot = stillList->currentData().isValid() ? stillList->currentData().toInt() : 0;
    const QString address = addressTextField->text();
    const QString name = FitStillName(stillNameTextField->text());
    const bool premultiply = premultiplyCheckbox->isChecked();
    SetSpinning(exportProgressIndicator, true);
    // Turns the row into a zero-based player index: row 0 gives -1, upload only, and row 3 gives
    // 2. With no row checked the id is -1, and the resulting -2 is raised to -1 in the call.
    const int mediaPlayer = modeButtons->checkedId() - 1;
    CFStringRef stillName = ToCF(name);
    m_control->beginUpload(stillName, slot, premultiply, mediaPlayer < -1 ? -1 : mediaPlayer);
    if (stillName)
        CFRelease(stillName);
    m_settings.m_address = address;
    m_settings.m_stillIndex = slot;
    WriteExportSettingsToDefaults(&m_settings);
    addressTextField->setEnabled(false);
    stillNameTextField->setEnabled(false);
    stillList->setEnabled(false);
    exportButton->setEnabled(false);
    modeRadioGroup->setEnabled(false);
    premultiplyCheckbox->setEnabled(false);
    SetSpinning(progressIndicator, false);
}

void ExportWindow::uploadEnded(bool success)
{
    SetSpinning(exportProgressIndicator, false);
    if (success)
        closeWindow();
    else
        connected();
}

// Shared end for the Close button and a successful upload. An empty list leaves the saved slot as
// it was, so closing before any connect does not lose it. Passing 0 to done ends exec and makes
// showExportPanel answer true.
void ExportWindow::closeWindow()
{
    exportButton->setEnabled(false);
    if (stillList->currentData().isValid())
        m_settings.m_stillIndex = stillList->currentData().toInt();
    WriteExportSettingsToDefaults(&m_settings);
    exportPanel->done(0);
    exportPanel->hide();
}

void ExportWindow::textDidChange(const QString& text)
{
    if (text == m_settings.m_address)
        return;
    QPalette palette = addressTextField->palette();
    if (IsValidSwitcherAddress(text)) {
        palette.setColor(QPalette::Text, QApplication::palette(addressTextField).color(QPalette::Text));
        addressTextField->setPalette(palette);
        m_settings.m_address = text;
        m_connectRequest = true;
        m_connectRetry = true;
        showConnectionStatus(QString());
        connectToSwitcher(true);
    } else {
        palette.setColor(QPalette::Text, Qt::red);
        addressTextField->setPalette(palette);
        // The empty address and the two cleared flags keep an attempt still running from showing a
        // failure message or starting a retry when it ends.
        m_settings.m_address = QString();
        m_connectRequest = false;
        m_connectRetry = false;
        showConnectionStatus(QString());
        disconnected();
    }
}

// Resets the form first, then shows the loss and asks for a new attempt. The address is checked
// because it is empty while the field holds invalid text; then only the message appears.
void ExportWindow::reconnect()
{
    disconnected();
    showConnectionStatus(QObject::tr("The connection to the switcher at %1 was lost.").arg(m_settings.m_address));
    if (IsValidSwitcherAddress(m_settings.m_address)) {
        m_connectRetry = true;
        m_connectRequest = true;
        connectToSwitcher();
    }
}

void ExportWindow::errorOccured(const QString& title, const QString& text)
{
    // The temporary byte arrays live until the call returns, so the pointers stay valid while the
    // box is open.
    ShowModalErrorBox(title.toUtf8().constData(), text.toUtf8().constData());
}

// A report may have been cancelled between the announcement and this event; doUiCommand then finds
// nothing to run.
void ExportWindow::onUiCommandWaiting() { m_control->doUiCommand(m_handler); }

// ---- About box and progress window -----------------------------------------------------------

AboutWindow::~AboutWindow() { delete aboutPanel; }

// Builds the dialog on the first call, reuses it later, and blocks until it is dismissed.
void AboutWindow::showAboutPanel()
{
    EnsureExportApplication();
    if (!aboutPanel) {
        aboutPanel = new QDialog;
        aboutPanel->setObjectName("aboutPanel");
        aboutPanel->setWindowTitle(QString::fromLatin1(kPanelTitle));
        textLabel = new QLabel;
        textLabel->setObjectName("aboutText");
        textLabel->setTextFormat(Qt::PlainText);
        textLabel->setWordWrap(true);
        auto* ok = new QPushButton(QObject::tr("OK"));
        ok->setObjectName("aboutOkButton");
        QObject::connect(ok, &QPushButton::clicked, aboutPanel, &QDialog::accept);
        auto* layout = new QVBoxLayout(aboutPanel);
        layout->addWidget(textLabel);
        layout->addWidget(ok, 0, Qt::AlignRight);
    }
    textLabel->setText(QString::fromUtf8("IXOR Switcher Media Pool\n"
                                         "Copyright \u00a9 Corvane Design. All rights reserved.\n"
                                         "Sends the open image into a still slot of an IXOR switcher's media pool."));
    aboutPanel->exec();
}

ProgressWindow::~ProgressWindow() { delete progressWindow; }

// Shows a busy bar without a measured value and blocks until the window closes. The Close button
// ends it with code 0, which gives true.
bool ProgressWindow::showProgress()
{
    EnsureExportApplication();
    if (!progressWindow) {
        progressWindow = new QDialog;
        progressWindow->setObjectName("progressWindow");
        progressBar = new QProgressBar;
        progressBar->setObjectName("progressBar");
        progressBar->setRange(0, 0);
        closeButton = new QPushButton(QObject::tr("Close"));
        closeButton->setObjectName("closeButton");
        QObject::connect(closeButton, &QPushButton::clicked, progressWindow, [this] { progressWindow->done(0); });
        auto* layout = new QVBoxLayout(progressWindow);
        layout->addWidget(progressBar);
        layout->addWidget(closeButton, 0, Qt::AlignRight);
    }
    progressWindow->show();
    progressWindow->raise();
    const int code = progressWindow->exec();
    progressWindow->hide();
    return code == 0;
}

// Uses a fresh window and controller for each call and blocks until the dialog is done. False
// means that the controller could not be made or that the panel ended with a code other than 0.
bool DisplayExportUI(ExportRecord* record, Globals* globals)
{
    EnsureExportApplication();
    ExportWindow* window = new ExportWindow;
    bool result = false;
    if (window->init(globals))
        result = window->showExportPanel(record);
    delete window;
    return result;
}

void DisplayAboutBox()
{
    AboutWindow about;
    about.showAboutPanel();
}

bool showProgressModal()
{
    ProgressWindow progress;
    return progress.showProgress();
}

// Asks for the keyboard state at this moment instead of the one at the last event. Only Alt
// counts, which is the Option key on a Mac.
bool IsModifierKeyPressed() { return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier; }
