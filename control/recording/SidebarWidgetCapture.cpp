/*
 * Turns the signals of MediaLibController into what the palette shows, and clicks into calls on
 * the controller. connectToModel wires the signals and replays the last interruption; from then on
 * onMediaLibStateChanged drives buttons, levels and warnings. When a capture or take ends on its
 * own, a handler notes the cause, and showInterruption puts it on the strip, often only once the
 * state has settled, because stopping clears the strip. A non-empty m_interruption marks such a
 * note as standing, until clearInterruption drops it for the next capture or take.
 */
#include "SidebarWidgetCapture.h"

#include "CaptureSetupDialog.h"
#include "MediaLibController.h"
#include "SidebarCaptureDisplays.h"

#include "ColourPalette.h"
#include "HyperlinkLabel.h"
#include "Languages.h"
#include "PopupDialog.h"
#include "SidebarControls.h"
#include "SidebarLabels.h"
#include "StyledWidgets.h"
#include "SwitcherFont.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QStackedWidget>

// The language fragment replaces %1 and stands directly before the last word, so any separator
// between them has to come with the fragment.
const char* const SidebarWidgetCapture::kSupportAddress = "https://www.example.com/%1support";

namespace {

// The values index the name table in picture(), so both must keep the same order. PictureCount
// stays last, as it sizes that table.
enum Picture {
    LockNormal,
    LockPush,
    LockActive,
    LockHover,
    LockDisabled,
    RecordNormal,
    RecordPush,
    RecordActive,
    RecordActivePush,
    RecordDisabled,
    NoDevice,
    PictureCount
};

// Loads the whole set at the first call, when the application object that pixmaps need is there.
// The vector lives until the program ends, so the returned reference stays valid. PictureCount
// itself is not a valid argument.
const SwitcherPixmap& picture(Picture which)
{
    static const char* const names[PictureCount] = {
        ":/Sidebar_lock_capture_Default.png",   ":/Sidebar_lock_capture_Push.png",
        ":/Sidebar_lock_capture_Active.png",    ":/Sidebar_lock_capture_Hover.png",
        ":/Sidebar_lock_capture_Disabled.png",  ":/Sidebar_Capture_Button_Default.png",
        ":/Sidebar_Capture_Button_Push.png",    ":/Sidebar_Capture_Button_Active.png",
        ":/Sidebar_Capture_Button_Active_Push.png", ":/Sidebar_Capture_Button_Disabled.png",
        ":/Sidebar_icon_no_device_small.png",
    };
    static const QVector<SwitcherPixmap> pictures = [] {
        QVector<SwitcherPixmap> v;
        for (const char* n : names)
            v.append(SwitcherPixmap(QString::fromLatin1(n)));
        return v;
    }();
    return pictures[which];
}

QLabel* channelLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(SwitcherFont(13, 1, false));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColourPalette::kWinterSkyGrey);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedHeight(10);
    return label;
}

} // namespace

// Builds both pages by fixed coordinates for a palette of 304 by 160: page 0 holds the controls,
// page 1 the no-device notice. The buttons start disabled and no controller is known yet;
// connectToModel brings the palette to life.
SidebarWidgetCapture::SidebarWidgetCapture(QWidget* parent)
    : SidebarWidgetBase(parent), m_border(new SidebarWidgetBorder(this, true)), m_pages(new QStackedWidget(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(304, 160);
    m_pages->setGeometry(rect());

    // Made without a parent; adding it to the stack below hands over ownership.
    auto* controls = new QWidget;
    controls->setFixedSize(size());
    m_lockButton = new SidebarWidgetPixmapButton(controls, picture(LockNormal), false);
    m_lockButton->setNormalPixmap(picture(LockNormal), picture(LockPush));
    m_lockButton->setCheckedPixmap(picture(LockActive), picture(LockPush));
    m_lockButton->setHoverPixmap(picture(LockHover));
    m_lockButton->setDisabledPixmap(picture(LockDisabled), picture(LockDisabled));
    m_lockButton->setCheckable(true);
    // The user's press does not toggle this button by itself. onLockBtnClicked sets the check
    // mark, and later state changes correct it.
    m_lockButton->setUserCheckable(false);
    m_lockButton->setFixedSize(picture(LockNormal).logicalSize());
    m_lockButton->move(27, 18);
    m_lockButton->setEnabled(false);
    connect(m_lockButton, &QPushButton::pressed, this, &SidebarWidgetCapture::onLockBtnClicked);

    m_recordButton = new SidebarWidgetPixmapButton(controls, picture(RecordNormal), false);
    m_recordButton->setNormalPixmap(picture(RecordNormal), picture(RecordPush));
    m_recordButton->setCheckedPixmap(picture(RecordActive), picture(RecordActivePush));
    m_recordButton->setDisabledPixmap(picture(RecordDisabled), picture(RecordDisabled));
    m_recordButton->setCheckable(true);
    // Here a click does toggle the button, so onRecordBtnClicked first puts the check mark back to
    // what the state says.
    m_recordButton->setUserCheckable(true);
    m_recordButton->setFixedSize(picture(RecordNormal).logicalSize());
    m_recordButton->move(244, 11);
    m_recordButton->setEnabled(false);
    connect(m_recordButton, &QPushButton::clicked, this, &SidebarWidgetCapture::onRecordBtnClicked);

    m_timeCode = new SidebarWidgetCaptureTimeCode(controls);
    m_timeCode->move(69, 16);
    m_left = new SidebarWidgetCaptureVULevel(controls);
    m_left->move(27, 81);
    QLabel* l = channelLabel(tr("L", "sidebar capture VU metre left channel"), controls);
    l->move(15, 78);
    m_right = new SidebarWidgetCaptureVULevel(controls);
    m_right->move(27, 94);
    QLabel* r = channelLabel(tr("R", "sidebar capture VU metre right channel"), controls);
    r->move(15, 91);
    // A text's place in this list is its message index: the dropped-frame text is 0, the number
    // onFrameDropped uses. An entry put in between would shift those after it away from their
    // constants. The missing-mode, cut-take and journal notices get their text through
    // setMessageText just before they are shown.
    m_messages = new SidebarWidgetCaptureAnimatedMessages(
        controls, {QCoreApplication::translate("capture palette", "Dropped frame detected"),
                   QCoreApplication::translate("capture palette", "Disk almost full!"),
                   QCoreApplication::translate("capture palette", "Capture device lost"),
                   QCoreApplication::translate("capture palette", "Mode change stopped the capture"),
                   QString(), QCoreApplication::translate("capture palette", "Switcher lost, take stopped"),
                   QCoreApplication::translate("capture palette", "Disk full, take stopped"),
                   QCoreApplication::translate("capture palette", "Take file lost"),
                   QCoreApplication::translate("capture palette", "Take not started"), QString(), QString()});
    m_messages->setGeometry(0, 56, width(), 20);
    m_setupButton = new StyledPushButton(tr("Capture Setup", "capture palette"), controls);
    // Only the width follows the translated text; the height is fixed at 30. The button is then
    // centred with 15 left beneath it, so its top is at 160 - 15 - 30 = 115.
    const QSize hint(m_setupButton->sizeHint().width(), 30);
    m_setupButton->setFixedSize(hint);
    m_setupButton->move((width() - hint.width()) / 2, height() - 15 - 30);
    m_pages->addWidget(controls);

    auto* noDevice = new QWidget;
    noDevice->setFixedSize(size());
    auto* image = new QLabel(noDevice);
    image->setPixmap(picture(NoDevice));
    image->setFixedSize(picture(NoDevice).logicalSize());
    image->move((width() - image->width()) / 2, 26);
    // The order of these pages is what updateWidgetState selects by: 0 install, 1 update, 2 card
    // required.
    m_messagePages = new QStackedWidget(noDevice);
    m_messagePages->setGeometry(0, 86, width(), height() - 86);
    const QUrl support(QString::fromLatin1(kSupportAddress).arg(Languages::getLocalUrlFragment()));
    m_messagePages->addWidget(createHyperlinkWidget(
        QCoreApplication::translate("capture palette", "Please install Corvane Design Nimbara"), support, nullptr));
    m_messagePages->addWidget(createHyperlinkWidget(
        QCoreApplication::translate("capture palette", "Please update your Corvane Design\nNimbara software"), support,
        nullptr));
    auto* cardLabel = new SidebarWidgetLabel(LabelText, nullptr);
    cardLabel->setTextFormat(Qt::PlainText);
    cardLabel->setText(QCoreApplication::translate("capture palette", "Requires Corvane Corlex\nor Plexa card"));
    cardLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    cardLabel->setMinimumHeight(0);
    cardLabel->setMaximumHeight(QWIDGETSIZE_MAX);
    m_messagePages->addWidget(cardLabel);
    // Lies over the lower part of the message pages, which reach from 86 to 160, while this line
    // covers 132 to 152. As the younger sibling it is stacked above them.
    m_lostTake = new QLabel(noDevice);
    m_lostTake->setTextFormat(Qt::PlainText);
    m_lostTake->setFont(SidebarWidgetCaptureAnimatedMessages::messageFont());
    QPalette lostPalette = m_lostTake->palette();
    lostPalette.setColor(QPalette::WindowText, Qt::red);
    m_lostTake->setPalette(lostPalette);
    m_lostTake->setAlignment(Qt::AlignCenter);
    m_lostTake->setGeometry(0, 132, width(), 20);
    m_pages->addWidget(noDevice);
    // The no-device page stands until updateWidgetState finds a device.
    m_pages->setCurrentIndex(1);
}

// The dialog is a child of the main window's central widget and not of this palette, so it has to
// be deleted here. If it is already gone or was never made, the pointer is null and the delete
// does nothing.
SidebarWidgetCapture::~SidebarWidgetCapture()
{
    // The dialog's put-back makes the controller signal: this palette, half gone, hears no more.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    delete m_dialog.data();
}

CaptureSetupDialog* SidebarWidgetCapture::setupDialog() const { return m_dialog; }

// Centres the link between two stretches, at the top of the widget. With a null parent the caller
// has to give the result an owner, as adding it to the stack does.
QWidget* SidebarWidgetCapture::createHyperlinkWidget(const QString& text, const QUrl& url, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
    auto* link = new HyperlinkLabel(text, w);
    link->setUrl(url);
    link->setAlignment(Qt::AlignCenter);
    layout->addWidget(link, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addStretch();
    return w;
}

// The order matters: signals are wired first, then the past interruption and the cut takes are
// noted, then the dialog is made and m_controller set, and only then are the states asked for. The
// state handler reads m_controller and the noted interruption, so both must be in place by then.
void SidebarWidgetCapture::connectToModel(MediaLibController* controller)
{
    if (!controller)
        return;
    connect(controller, &MediaLibController::selectedDeviceCanBeUsedChanged, this,
            &SidebarWidgetCapture::onSelectedDeviceCanBeUsedChanged);
    connect(controller, &MediaLibController::deviceAdded, this, &SidebarWidgetCapture::onDeviceAdded);
    connect(controller, &MediaLibController::deviceRemoved, this, &SidebarWidgetCapture::onDeviceRemoved);
    connect(controller, &MediaLibController::mediaLibStateChanged, this, &SidebarWidgetCapture::onMediaLibStateChanged);
    connect(controller, &MediaLibController::timeCodeChanged, this, &SidebarWidgetCapture::onTimeCodeChanged);
    connect(controller, &MediaLibController::vuLevelsChanged, this, &SidebarWidgetCapture::onVULevelsChanged);
    connect(controller, &MediaLibController::diskSpaceLow, this, &SidebarWidgetCapture::onDiskSpaceLow);
    connect(controller, &MediaLibController::diskSpaceOk, this, &SidebarWidgetCapture::onDiskSpaceOk);
    connect(controller, &MediaLibController::frameDropped, this, &SidebarWidgetCapture::onFrameDropped);
    connect(controller, &MediaLibController::recordingInterrupted, this, &SidebarWidgetCapture::onRecordingInterrupted);
    connect(controller, &MediaLibController::captureStoppedByModeChange, this,
            &SidebarWidgetCapture::onCaptureStoppedByModeChange);
    connect(controller, &MediaLibController::captureStoppedBySwitcherLoss, this,
            &SidebarWidgetCapture::onCaptureStoppedBySwitcherLoss);
    connect(controller, &MediaLibController::recordingStoppedByDiskFull, this,
            &SidebarWidgetCapture::onRecordingStoppedByDiskFull);
    connect(controller, &MediaLibController::recordingNotFinished, this, &SidebarWidgetCapture::onRecordingNotFinished);
    connect(controller, &MediaLibController::recordingFileLost, this, &SidebarWidgetCapture::onRecordingFileLost);
    connect(controller, &MediaLibController::recordingFileMoved, this, &SidebarWidgetCapture::onRecordingFileMoved);
    connect(controller, &MediaLibController::recordingNotStarted, this, &SidebarWidgetCapture::onRecordingNotStarted);
    connect(controller, &MediaLibController::journalFailing, this, &SidebarWidgetCapture::onJournalFailing);
    connect(controller, &MediaLibController::journalFailingCleared, this,
            &SidebarWidgetCapture::onJournalFailingCleared);
    // An interruption before this palette was made (it is made again with the switcher) is said
    // as if it came now; the state that follows shows it.
    const MediaLibController::Interruption last = controller->lastInterruption();
    // On a first call m_controller is still null here, so the full-disk and file-lost handlers
    // only take their notes. onRecordingNotStarted treats a missing controller as Idle and shows
    // its note at once.
    if (last.kind == MediaLibController::Interruption::DeviceLost)
        onRecordingInterrupted(last.reason, last.file);
    else if (last.kind == MediaLibController::Interruption::ModeChange)
        onCaptureStoppedByModeChange(last.file, last.recording);
    else if (last.kind == MediaLibController::Interruption::SwitcherLost)
        onCaptureStoppedBySwitcherLoss(last.file, last.recording);
    else if (last.kind == MediaLibController::Interruption::DiskFull && last.unfinished)
        onRecordingNotFinished(last.reason, last.file);
    else if (last.kind == MediaLibController::Interruption::DiskFull)
        onRecordingStoppedByDiskFull(last.reason, last.file);
    else if (last.kind == MediaLibController::Interruption::FileLost && last.moved)
        onRecordingFileMoved(last.reason, last.file, last.folderGone);
    else if (last.kind == MediaLibController::Interruption::FileLost)
        onRecordingFileLost(last.reason, last.file, last.folderGone);
    else if (last.kind == MediaLibController::Interruption::NotStarted)
        onRecordingNotStarted(last.reason, last.brief);
    // The takes the program's end cut, as the start found them.
    const QList<MediaLibController::CutTake> cut = controller->cutTakes();
    // The strip has room for the first cut take only; the tooltip lists them all, one to a line.
    if (!cut.isEmpty()) {
        // The strip's line is short, its file name fitted in; the sentences are in the tooltip.
        const MediaLibController::CutTake& c = cut.first();
        // The first flag that holds decides, so a mended take is called mended whatever the other
        // flags say. Only that text has a second place, for the seconds kept.
        const QString pattern = c.mended    ? QCoreApplication::translate("capture palette", "%1 cut, %2 s kept")
                                : c.removed ? QCoreApplication::translate("capture palette", "%1 cut, removed")
                                : c.foreign ? QCoreApplication::translate("capture palette", "%1 not mended")
                                : c.otherUser ? QCoreApplication::translate("capture palette", "%1 is another user's")
                                            : QCoreApplication::translate("capture palette", "%1 cut, not mended");
        // One decimal, so 12.34 seconds reads 12.3.
        const QString kept = QString::number(c.seconds, 'f', 1);
        const QFontMetrics metrics(SidebarWidgetCaptureAnimatedMessages::messageFont());
        // Name and seconds go in with one arg call, so a file name that contains %2 itself is not
        // filled in with the seconds.
        auto line = [&](const QString& name) { return c.mended ? pattern.arg(name, kept) : pattern.arg(name); };
        // What is left for the name: the strip's 304 less 8 leaves 296, and the line measured with
        // an empty name comes off that. If the fixed words take 90, the name is shortened in the
        // middle to fit 206.
        const int room = m_messages->width() - 8 - metrics.horizontalAdvance(line(QString()));
        m_cutText = line(metrics.elidedText(c.name, Qt::ElideMiddle, room));
        QStringList lines;
        for (const MediaLibController::CutTake& take : cut)
            lines << QCoreApplication::translate("capture palette", "%1 (%2)")
                         .arg(take.note, QDir::toNativeSeparators(take.file));
        m_cutToolTip = lines.join('\n');
        showCutTakes();
    }
    // Stays null when no main window is found, and the dialog then has no parent.
    QWidget* dialogParent = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QMainWindow*>(w)) {
            dialogParent = window->centralWidget();
            break;
        }
    // A second call replaces the dialog, so the earlier one is deleted first.
    delete m_dialog.data();
    m_dialog = new CaptureSetupDialog(controller, dialogParent);
    // Unique, so that connecting again does not make one click run the handler twice.
    connect(m_setupButton, &QPushButton::clicked, this, &SidebarWidgetCapture::onSetupBtnClicked, Qt::UniqueConnection);
    // Set before flushStates, because the handlers its signals reach look at m_controller.
    m_controller = controller;
    controller->flushStates();
    updateWidgetState();
}

// Chooses the page by whether any device is connected. Without one, init status 1 selects the
// install text and 2 the update text; every other value falls through to the card text.
void SidebarWidgetCapture::updateWidgetState()
{
    if (!m_controller)
        return;
    if (m_controller->areAnyDevicesConnected()) {
        m_pages->setCurrentIndex(0);
    } else {
        m_pages->setCurrentIndex(1);
        const int status = MediaLibController::getInitStatus();
        m_messagePages->setCurrentIndex(status == 1 ? 0 : status == 2 ? 1 : 2);
    }
    update();
}

// The missing-mode text is looked up again as well, since a change in usability can bring or
// remove its reason.
void SidebarWidgetCapture::onSelectedDeviceCanBeUsedChanged(bool canBeUsed)
{
    m_lockButton->setEnabled(canBeUsed);
    showMissingMode();
}

// Looks up afresh why the selected device cannot be used and shows, updates or hides the notice to
// match. A missing device is asked for first, so a missing mode is named only when the device is
// there.
void SidebarWidgetCapture::showMissingMode()
{
    // The controller fills card and mode through references; text stays empty when nothing is
    // missing or no controller is set.
    QString card, mode, text;
    if (m_controller && m_controller->getMissingDevice(card))
        text = QCoreApplication::translate("capture palette", "%1 is not connected").arg(card);
    else if (m_controller && m_controller->getMissingCardMode(card, mode))
        text = QCoreApplication::translate("capture palette", "%1 has no %2 mode").arg(card, mode);
    // The no-device page says it too, unless it names a take the card left.
    if (!namesTakeOnNoDevicePage())
        m_lostTake->setText(text);
    // Past this test the text is filled, which only happens with a controller, so the state check
    // below can use m_controller without testing it.
    if (text.isEmpty()) {
        m_messages->hideMessage(kMissingModeMessage);
        return;
    }
    // While a capture stops on its own, its reason comes first, once stopped.
    if (!m_interruption.isEmpty() && m_controller->mediaLibState() != Idle)
        return;
    m_messages->setMessageText(kMissingModeMessage, text);
    m_messages->showMessage(kMissingModeMessage);
}

// Which device came or went does not matter here; the page follows from asking the controller
// again.
void SidebarWidgetCapture::onDeviceAdded(long) { updateWidgetState(); }

void SidebarWidgetCapture::onDeviceRemoved(long) { updateWidgetState(); }

// Brings the palette in line with a new state. A device lost during a take runs like this:
// onRecordingInterrupted notes the reason, Stopping hides every warning, and Idle then shows the
// note. Starting drops the note of the capture before.
void SidebarWidgetCapture::onMediaLibStateChanged(MediaLibState state)
{
    const bool recordActive = state == RecordStarting || state == Recording || state == RecordStopping;
    // Relies on the order of the enum: states up to Starting keep the button off, later ones
    // except Stopping turn it on.
    m_recordButton->setEnabled(state > Starting && state != Stopping);
    // RecordStarting does not light the button although it already counts as active for the setup
    // button below.
    m_recordButton->setChecked(recordLitIn(state));
    m_setupButton->setEnabled(!recordActive);
    // With no capture running, nothing would come to overwrite the last levels and timecode, so
    // they are cleared here.
    if (state == Idle || state == Starting || state == Stopping) {
        m_left->setLevel(0);
        m_right->setLevel(0);
        m_timeCode->setText(QString());
    }
    m_lockButton->setChecked(state != Idle);
    if (state == Starting)
        clearInterruption();
    // A new take ends the notice about cut takes for good: with m_cutText empty, showCutTakes does
    // nothing from then on.
    if (recordActive && !m_cutText.isEmpty()) {
        m_messages->hideMessage(kCutTakeMessage);
        // The tooltip is shared, so it is removed only if it still holds the cut-take sentences
        // and not those of another warning.
        if (m_messages->toolTip() == m_cutToolTip)
            m_messages->setToolTip(QString());
        m_cutText.clear();
        m_cutToolTip.clear();
    }
    // Everything goes first, then what still holds is put back: the missing mode, unless an
    // interruption is waiting to be told before it, and the cut takes.
    if (state == Stopping) {
        m_messages->hideAllMessages();
        m_timeCode->setBorder(false);
        if (m_interruption.isEmpty())
            showMissingMode();
        showCutTakes();
    }
    // Why the capture stopped comes first, then why the card cannot be used.
    if ((state == Idle || (state == Capturing && endsOnlyTheTake())) && !m_interruption.isEmpty()) {
        // Reached in Capturing only for causes that end the take while the input runs on; the
        // others wait for Idle.
        showInterruption();
        showMissingMode();
    }
}

// True for the two causes whose text showInterruption also writes to the no-device page. The test
// on m_interruption is needed because clearInterruption leaves m_interruptionMessage at its old
// value.
bool SidebarWidgetCapture::namesTakeOnNoDevicePage() const
{
    return !m_interruption.isEmpty()
           && (m_interruptionMessage == kDeviceLostMessage || m_interruptionMessage == kSwitcherLostMessage);
}

// Asks the disk at each call, so the answer can change between noting an interruption and showing
// it.
bool SidebarWidgetCapture::takeThere() const
{
    const QFileInfo there(m_stoppedFile);
    return there.isFile() || there.isDir();
}

// Fills the pattern with the take's file name, or gives the plain text when there is no take to
// name.
QString SidebarWidgetCapture::withFileName(const QString& pattern, const QString& plain) const
{
    // The recording's name when its file (a sequence's folder) is there (a take stopped while
    // starting may have none).
    if (m_stoppedFile.isEmpty() || !takeThere())
        return plain;
    return fittedFileName(pattern);
}

// Shortens the name in the middle, which keeps its start and its extension end, to fit what the
// pattern leaves of 296. It does not look whether the file exists, so it also serves takes that
// are gone or unfinished.
QString SidebarWidgetCapture::fittedFileName(const QString& pattern) const
{
    const QFontMetrics metrics(SidebarWidgetCaptureAnimatedMessages::messageFont());
    const int room = m_messages->width() - 8 - metrics.horizontalAdvance(pattern.arg(QString()));
    return pattern.arg(metrics.elidedText(QFileInfo(m_stoppedFile).fileName(), Qt::ElideMiddle, room));
}

// Adds the place of the recording to the reason only while the file or folder is found there;
// otherwise the reason comes back unchanged.
QString SidebarWidgetCapture::savedTo(const QString& reason) const
{
    if (m_stoppedFile.isEmpty() || !takeThere())
        return reason;
    return QCoreApplication::translate("capture palette", "%1 The recording was saved to %2.")
        .arg(reason, QDir::toNativeSeparators(m_stoppedFile));
}

// Tells causes that leave the capture running from those that stop it too. It looks at
// m_interruptionMessage alone, which may be out of date, so a caller has to know that an
// interruption stands.
bool SidebarWidgetCapture::endsOnlyTheTake() const
{
    return m_interruptionMessage == kDiskFullMessage || m_interruptionMessage == kFileLostMessage
           || m_interruptionMessage == kNotStartedMessage;
}

// Writes the noted interruption to the strip and its tooltip. Causes that end only the take are
// handled first and return early; mode change and the two losses follow. File names are looked up
// now and not when the cause was noted, because a take may have gone in between.
void SidebarWidgetCapture::showInterruption()
{
    if (endsOnlyTheTake()) {
        QString text;
        if (m_interruptionMessage == kDiskFullMessage) {
            // The note says the disk is full: the warning leaves the strip to it.
            m_messages->hideMessage(kDiskLowMessage);
            // Built again from m_reason and not from m_interruption, so a second showing does not
            // add the saved sentence twice.
            m_interruption = m_unfinished ? m_reason : savedTo(m_reason);
            text = m_unfinished
                       ? fittedFileName(QCoreApplication::translate("capture palette", "%1 not finished"))
                       : withFileName(QCoreApplication::translate("capture palette", "Disk full, saved %1"),
                                      QCoreApplication::translate("capture palette", "Disk full, take stopped"));
        } else if (m_interruptionMessage == kFileLostMessage && m_fileMoved) {
            // A moved take shares its message index with a lost one, and m_fileMoved tells them
            // apart. It can still be reported as saved, if it is found at the noted path.
            m_interruption = savedTo(m_reason);
            text = m_folderGone
                       ? withFileName(QCoreApplication::translate("capture palette", "Folder moved, saved %1"),
                                      QCoreApplication::translate("capture palette", "Folder moved, take stopped"))
                       : withFileName(QCoreApplication::translate("capture palette", "File moved, saved %1"),
                                      QCoreApplication::translate("capture palette", "File moved, take stopped"));
        } else if (m_interruptionMessage == kFileLostMessage) {
            // The take is gone, so its name is used without looking for the file, and the tooltip
            // keeps the bare reason.
            text = fittedFileName(m_folderGone ? QCoreApplication::translate("capture palette", "Folder gone, %1 lost")
                                               : QCoreApplication::translate("capture palette", "File gone, %1 lost"));
        } else {
            // No file belongs to a take that never started; the brief text is shortened as a whole
            // to 296.
            const QFontMetrics metrics(SidebarWidgetCaptureAnimatedMessages::messageFont());
            text = metrics.elidedText(m_brief, Qt::ElideMiddle, m_messages->width() - 8);
        }
        m_messages->setMessageText(m_interruptionMessage, text);
        m_messages->setToolTip(m_interruption);
        m_messages->showMessage(m_interruptionMessage);
        return;
    }
    // The tooltip sentence was completed in onCaptureStoppedByModeChange and is used as it stands.
    // m_stoppedTake decides whether the strip speaks of a take or only of the input.
    if (m_interruptionMessage == kModeChangeMessage) {
        m_messages->setMessageText(
            kModeChangeMessage,
            m_stoppedTake
                ? withFileName(QCoreApplication::translate("capture palette", "Mode change stopped %1"),
                               QCoreApplication::translate("capture palette", "Mode change stopped the capture"))
                : QCoreApplication::translate("capture palette", "Mode change stopped the input"));
    } else {
        const bool switcher = m_interruptionMessage == kSwitcherLostMessage;
        // Said saved only while the file is there.
        m_interruption = savedTo(m_reason);
        const QString text =
            switcher ? withFileName(QCoreApplication::translate("capture palette", "Switcher lost, saved %1"),
                                    QCoreApplication::translate("capture palette", "Switcher lost, take stopped"))
                     : withFileName(QCoreApplication::translate("capture palette", "Device lost, saved %1"),
                                    QCoreApplication::translate("capture palette", "Capture device lost"));
        m_messages->setMessageText(m_interruptionMessage, text);
        // Losing the device can bring up the no-device page, which hides the strip, so that page
        // carries the same text and tooltip.
        m_lostTake->setText(text);
        m_lostTake->setToolTip(m_interruption);
    }
    m_messages->setToolTip(m_interruption);
    m_messages->showMessage(m_interruptionMessage);
}

// Shows the cut-take line again after the strip was cleared. The tooltip is taken only when free,
// so the sentence of an interruption is not overwritten.
void SidebarWidgetCapture::showCutTakes()
{
    if (m_cutText.isEmpty())
        return;
    m_messages->setMessageText(kCutTakeMessage, m_cutText);
    if (m_messages->toolTip().isEmpty())
        m_messages->setToolTip(m_cutToolTip);
    m_messages->showMessage(kCutTakeMessage);
}

// Forgets the standing interruption and takes its traces off both pages. It returns early when
// there is none, which leaves a tooltip set by the cut-take or journal notice alone.
void SidebarWidgetCapture::clearInterruption()
{
    if (m_interruption.isEmpty())
        return;
    m_interruption.clear();
    m_stoppedFile.clear();
    m_lostTake->clear();
    m_lostTake->setToolTip(QString());
    // All six are hidden, not just the one in m_interruptionMessage, since a later cause may have
    // replaced an earlier one that is still on the strip.
    m_messages->hideMessage(kDeviceLostMessage);
    m_messages->hideMessage(kModeChangeMessage);
    m_messages->hideMessage(kSwitcherLostMessage);
    m_messages->hideMessage(kDiskFullMessage);
    m_messages->hideMessage(kFileLostMessage);
    m_messages->hideMessage(kNotStartedMessage);
    m_messages->setToolTip(QString());
}

void SidebarWidgetCapture::onVULevelsChanged(double left, double right)
{
    m_left->setLevel(left);
    m_right->setLevel(right);
}

void SidebarWidgetCapture::onTimeCodeChanged(QString timeCode) { m_timeCode->setText(timeCode); }

void SidebarWidgetCapture::onFrameDropped()
{
    // The red frame stays until the capture stops or the next take is begun.
    m_timeCode->setBorder(true);
    m_messages->showMessage(0);
}

void SidebarWidgetCapture::onDiskSpaceOk() { m_messages->hideMessage(kDiskLowMessage); }

void SidebarWidgetCapture::onDiskSpaceLow()
{
    // A take the disk filled under is named instead, until the next take or capture.
    if (!m_interruption.isEmpty() && m_interruptionMessage == kDiskFullMessage)
        return;
    m_messages->showMessage(kDiskLowMessage);
}

void SidebarWidgetCapture::onRecordingInterrupted(QString reason, QString file)
{
    // The warning follows once the capture has stopped (stopping hides every warning).
    m_stoppedFile = file;
    m_interruptionMessage = kDeviceLostMessage;
    // The bare reason is kept beside the composed sentence, so that showInterruption can compose
    // it again.
    m_reason = reason;
    m_interruption = savedTo(reason);
}

// Only notes the cause; the strip shows it at Idle. Without a take the sentence speaks of the
// input, with a take but no file of the capture, and with both it names the file in the platform's
// own path style.
void SidebarWidgetCapture::onCaptureStoppedByModeChange(QString file, bool recording)
{
    m_stoppedFile = file;
    m_stoppedTake = recording;
    m_interruptionMessage = kModeChangeMessage;
    m_interruption =
        !recording ? QCoreApplication::translate("capture palette",
                                                 "The switcher's video mode changed, which stopped the input.")
        : file.isEmpty()
            ? QCoreApplication::translate("capture palette", "The switcher's video mode changed, which stopped the capture.")
            : QCoreApplication::translate("capture palette",
                                          "The switcher's video mode changed, which stopped the recording to %1.")
                  .arg(QDir::toNativeSeparators(file));
}

// Noted now and shown at Idle. The saved sentence is added only if the file is found.
void SidebarWidgetCapture::onCaptureStoppedBySwitcherLoss(QString file, bool recording)
{
    m_stoppedFile = file;
    m_stoppedTake = recording;
    m_interruptionMessage = kSwitcherLostMessage;
    m_reason = QCoreApplication::translate("capture palette", "The switcher was lost, which stopped the recording.");
    m_interruption = savedTo(m_reason);
}

void SidebarWidgetCapture::onRecordingNotFinished(QString reason, QString file) { noteFullDisk(reason, file, true); }

void SidebarWidgetCapture::onRecordingStoppedByDiskFull(QString reason, QString file)
{
    noteFullDisk(reason, file, false);
}

// Notes a take ended by a full disk. An unfinished one is not said to be saved, so its reason
// stays bare.
void SidebarWidgetCapture::noteFullDisk(const QString& reason, const QString& file, bool unfinished)
{
    m_unfinished = unfinished;
    m_stoppedFile = file;
    m_stoppedTake = true;
    m_interruptionMessage = kDiskFullMessage;
    m_reason = reason;
    m_interruption = unfinished ? reason : savedTo(reason);
    // If the state is already back at Capturing, no further state change may come to show the
    // note, so it is shown here. In other states onMediaLibStateChanged does it.
    if (m_controller && m_controller->mediaLibState() == Capturing)
        showInterruption();
}

void SidebarWidgetCapture::onRecordingFileLost(QString reason, QString file, bool folderGone)
{
    noteStoppedFile(reason, file, folderGone, false);
}

void SidebarWidgetCapture::onRecordingFileMoved(QString reason, QString file, bool folderMoved)
{
    noteStoppedFile(reason, file, folderMoved, true);
}

// Common to lost and moved takes. The folder flag means the whole folder is gone or moved,
// depending on the moved flag, and picks the wording in showInterruption.
void SidebarWidgetCapture::noteStoppedFile(const QString& reason, const QString& file, bool folder, bool moved)
{
    m_stoppedFile = file;
    m_stoppedTake = true;
    m_folderGone = folder;
    m_fileMoved = moved;
    m_interruptionMessage = kFileLostMessage;
    m_reason = reason;
    m_interruption = moved ? savedTo(reason) : reason;
    if (m_controller && m_controller->mediaLibState() == Capturing)
        showInterruption();
}

void SidebarWidgetCapture::onRecordingNotStarted(QString reason, QString brief)
{
    // Said at once: the capture goes on.
    m_stoppedFile.clear();
    // With the path cleared and this flag off, no earlier take can be named as the one that
    // failed.
    m_stoppedTake = false;
    m_interruptionMessage = kNotStartedMessage;
    m_reason = reason;
    m_brief = brief;
    m_interruption = reason;
    // No take is there.
    m_recordButton->setChecked(recordLit());
    const MediaLibState state = m_controller ? m_controller->mediaLibState() : Idle;
    // Nor is a capture there when it could not be set up.
    m_lockButton->setChecked(state != Idle);
    // The remaining states are left to onMediaLibStateChanged, as a note shown while stopping
    // would be hidden again. Without a controller the state counts as Idle, so a replayed note is
    // shown too.
    if (state == Capturing || state == Idle || state == RecordStarting)
        showInterruption();
}

// A warning about a running take, not an interruption: m_interruption stays untouched, so
// clearInterruption does not hide this message.
void SidebarWidgetCapture::onJournalFailing(QString reason, QString file)
{
    // Said at once, while the take goes on; the sentence is in the tooltip.
    const QString pattern = QCoreApplication::translate("capture palette", "No journal, %1 at risk");
    const QFontMetrics metrics(SidebarWidgetCaptureAnimatedMessages::messageFont());
    const int room = m_messages->width() - 8 - metrics.horizontalAdvance(pattern.arg(QString()));
    m_messages->setMessageText(kJournalMessage,
                               pattern.arg(metrics.elidedText(QFileInfo(file).fileName(), Qt::ElideMiddle, room)));
    // The tooltip is taken if it is free or holds the previous journal reason. m_journalToolTip is
    // updated only after this test; set earlier, it would no longer match the old reason, and that
    // would stay in the tooltip.
    if (m_messages->toolTip().isEmpty() || m_messages->toolTip() == m_journalToolTip)
        m_messages->setToolTip(reason);
    m_journalToolTip = reason;
    m_messages->showMessage(kJournalMessage);
}

void SidebarWidgetCapture::onJournalFailingCleared()
{
    m_messages->hideMessage(kJournalMessage);
    // Another warning may have taken the tooltip since; then it is left as it is.
    if (!m_journalToolTip.isEmpty() && m_messages->toolTip() == m_journalToolTip)
        m_messages->setToolTip(QString());
    m_journalToolTip.clear();
}

void SidebarWidgetCapture::onLockBtnClicked()
{
    if (!m_controller)
        return;
    // The button does not toggle itself, so the wish is the opposite of what it shows. The mark is
    // set before the call, so a state reported during the call has the last word.
    const bool wanted = !m_lockButton->isChecked();
    m_lockButton->setChecked(wanted);
    m_controller->setCaptureEnabled(wanted);
}

void SidebarWidgetCapture::onRecordBtnClicked()
{
    // The click toggled the button: it is lit by the take alone.
    m_recordButton->setChecked(recordLit());
    if (!m_controller)
        return;
    // The controller is asked and not the button, whose check mark says nothing about a take that
    // is still starting.
    if (m_controller->isRecordActive())
        m_controller->stopRecord();
    else
        record();
}

// Starts a take if nothing speaks against it. The format and file checks come before the clean-up,
// so a refused click leaves the note about the last take readable. On each way out past the first
// test the button is set back to the real state.
void SidebarWidgetCapture::record()
{
    if (!m_controller)
        return;
    MediaLib::ClipFormat format;
    m_controller->getClipFormat(format);
    // Only these two containers depend on the QuickTime feature; other formats go straight on.
    if ((format.container == MediaLib::ClipFormat::MOV || format.container == MediaLib::ClipFormat::MP4)
        && !MediaLibController::isQuickTimeRecordingFeatureAvailable()) {
        MediaLibController::showPopup(PopupDialog::QuicktimeRequired);
        m_recordButton->setChecked(recordLit());
        return;
    }
    // True means the file was refused, and no take is started.
    if (m_controller->refuseUnwritableCaptureFile()) {
        m_recordButton->setChecked(recordLit());
        return;
    }
    m_messages->hideAllMessages();
    m_timeCode->setBorder(false);
    clearInterruption();
    // Needed again because the two clearing calls above removed this notice too, from the strip
    // and from the no-device page.
    showMissingMode();
    // Without enough space no take starts, though the old warnings are already gone.
    if (m_controller->hasSpaceToStartRecord())
        m_controller->startRecord();
    m_recordButton->setChecked(recordLit());
}

// Lit once the take's file is open and frames go to it, until the take has ended.
bool SidebarWidgetCapture::recordLitIn(MediaLibState state) { return state == Recording || state == RecordStopping; }

// Without a controller there is no take, so the button is dark.
bool SidebarWidgetCapture::recordLit() const { return m_controller && recordLitIn(m_controller->mediaLibState()); }

void SidebarWidgetCapture::onSetupBtnClicked()
{
    if (!m_controller || !m_dialog)
        return;
    // The dialog is kept between uses, so its fields are filled anew each time it opens.
    m_dialog->populate();
    // Modal, without an event loop of its own under this click: the palette, and the dialog with
    // it, may go while it is open (the switcher lost), and no handler of the click is then left
    // running on them.
    m_dialog->setWindowModality(Qt::ApplicationModal);
    // Clears the result left from the last time the same dialog was closed.
    m_dialog->setResult(QDialog::Rejected);
    m_dialog->show();
}
