/*
 * Builds the program's warning and error popups: an icon, a painted title and description, and one
 * or two buttons, in a frameless window of fixed width. The factory functions turn an id, with a
 * text where the message needs one, into a constructed but unshown popup, or null when the id does
 * not fit. The constructor lays out the text column and buttons, and the height then follows from
 * the description. Live popups stand in a shared list, through which closeAll rejects the visible
 * ones. Once shown, a popup keeps itself in front through its focus events, unless it was shown
 * passively.
 */
#include "PopupDialog.h"

#include "ColourPalette.h"
#include "StyledWidgets.h"
#include "SwitcherPainter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Both are paths into the Qt resource system. The width of the chosen icon also sets where the
// text column starts and how wide it is, so a wider image leaves less room for the text.
const char* const PopupDialog::kRedIcon = ":/Common_icon_warning_red.png";
const char* const PopupDialog::kWhiteIcon = ":/Common_icon_warning_white.png";

// Pointers to the popups alive now, entered by the constructor and taken out by the destructor.
// The list does not own them.
QList<PopupDialog*> PopupDialog::s_dialogs;

// Indexed by popup id, so the order must follow the enum: entry 6 is ClipTooBig, as the id is. The
// names become object names and are not shown in the popup's text.
const char* const PopupDialog::s_popupNames[PopupDialog::Count] = {
    "ApplySettingsToAllCameras",
    "CannotWriteCaptureFile",
    "NoSpaceForMacro",
    "DeleteMacro",
    "InstallMissingComponents",
    "CaptureAborting",
    "ClipTooBig",
    "ChangeLanguage",
    "ChangeLanguageWhileRecording",
    "ProfileWrongProduct",
    "ProfileWrongFile",
    "ProfileWrongVersion",
    "ProfileRestoreVideoModeReboot",
    "ChangeVideoMode",
    "ChangeVideoModeReboot",
    "ChangeMediaPoolSplit",
    "QuicktimeRequired",
    "ExitingWillStopRecording",
    "DisconnectingWillStopRecording",
    "ExitingWillStopProfileSave",
    "DisconnectingWillStopProfileSave",
    "SwitcherRequiresUpdate",
    "ResetSourceNames",
    "SetupUtilityUnableToLaunch",
    "CannotResolveIPAddress",
    "CannotImportStreamingSettings",
    "RemoveAllImportedSettings",
    "RecordingWarning",
    "StreamingWarning",
    "RecordingAndStreamingWarning",
};

namespace {

// The icon position is fixed once, on the first paint of any popup.
bool s_iconPositionSet = false;
// Shared by all popups, which is possible because it depends on the title bar height and not on
// the icon or the text.
QPoint s_iconPosition;


} // namespace

// Gives (0, 0) until some popup has been painted, since paintFace is what fills the position in.
QPoint PopupDialog::iconPosition() { return s_iconPosition; }

// Finds the window a popup belongs to. With a parent, the nearest widget at or above it that
// carries the window flag wins. Without one, the main window is looked for among the top-level
// widgets. Null means the popup gets no parent window.
QWidget* PopupDialog::getTopWindow(QWidget* parent)
{
    if (parent) {
        // Dialog, tool and popup window types include the Qt::Window bit too, so a popup raised
        // from inside a dialog belongs to that dialog and not to the main window behind it.
        for (QWidget* w = parent; w; w = w->parentWidget())
            if (w->windowFlags() & Qt::Window)
                return w;
        return nullptr;
    }
    // The match is by class name through the meta-object, which spares this code the main window's
    // header.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("SwitcherWindow"))
            return w;
    return nullptr;
}

// An empty button text leaves that button out, and an empty description leaves the height unset
// here, until setRichText supplies a text to measure. The title must be measured before the
// description, whose rectangle hangs below it.
PopupDialog::PopupDialog(QWidget* parent, const QString& iconPath, const QString& title, const QString& description,
                         const QString& acceptText, const QString& rejectText)
    : SwitcherFramelessDialog(getTopWindow(parent)),
      m_icon(iconPath),
      m_title(title),
      m_titleFont(7, 1, false),
      m_description(description),
      m_descriptionLabel(new QLabel(this)),
      m_descriptionFont(9, 1, false)
{
    // The label serves setRichText alone. A plain description is painted by paintFace, so the
    // label stays hidden until then.
    m_descriptionLabel->hide();

    setFixedWidth(525);
    // The icon starts at x = 30, so the text begins 20 pixels after it. An icon 60 wide gives a
    // left edge of 110 and a width of 524 - 60 - 79 = 385. The column ends at 495, 30 short of the
    // popup's 525, whatever the icon's width. The fixed width has to be set first, as width() is
    // read here.
    m_textLeft = m_icon.logicalWidth() + 50;
    m_textWidth = (width() - 1) - m_icon.logicalWidth() - 79;

    // The title is not wrapped: it breaks just where it contains a newline, and size() counts
    // those lines. A two-line title therefore pushes the description down by one line.
    const int titleHeight = QFontMetrics(m_titleFont).size(0, m_title).height();
    m_titleRect = QRect(m_textLeft, getTitleBarHeight() + 30, m_textWidth, titleHeight);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 30);
    main->setSpacing(0);
    // The layout holds nothing but the buttons. The stretch pushes their row to the bottom, and
    // the space above is left for the title and description, which the layout knows nothing about.
    main->addStretch();

    auto* row = new QWidget(this);
    m_buttonLayout = new QHBoxLayout(row);
    m_buttonLayout->setContentsMargins(0, 0, 30, 0);
    m_buttonLayout->setSpacing(0);
    m_buttonLayout->addStretch();

    // The reject button is added first, so it stands left of the accept button and is also first
    // in m_buttons.
    if (!rejectText.isEmpty()) {
        auto* button = new StyledPushButton(rejectText, row);
        m_buttonLayout->addWidget(button);
        m_buttons.append(button);
        connect(button, &QAbstractButton::clicked, this, &QDialog::reject);
    }
    if (!acceptText.isEmpty()) {
        auto* button = new StyledPushButton(acceptText, row);
        m_buttonLayout->addWidget(button);
        m_buttons.append(button);
        connect(button, &QAbstractButton::clicked, this, &QDialog::accept);
    }
    main->addWidget(row);
    // The first button is the reject button where there is one, so Return on the macro deletion
    // popup means Cancel, not Delete. With a single OK button, that one is the default.
    if (!m_buttons.isEmpty())
        m_buttons.first()->setDefault(true);

    if (!m_description.isEmpty())
        adjustDescriptionRect(m_description);
    s_dialogs.append(this);
}

PopupDialog::~PopupDialog() { s_dialogs.removeAll(this); }

// Measures the text, places its rectangle under the title and sets the popup's height and button
// spacing. It needs m_titleRect and m_buttonLayout to exist already, and it can run again when
// setRichText brings another text.
void PopupDialog::adjustDescriptionRect(const QString& text)
{
    // A line wider than the text column breaks at word boundaries, and the popup grows by the
    // lines that adds beyond the one or two its height allows for: nothing is cut off.
    const QFontMetrics metrics(m_descriptionFont);
    // The very tall rectangle puts no practical limit on the height, so the result is what the
    // text needs at the column's width. The flags are the ones paintFace draws with, which keeps
    // the measured and the painted line breaks alike.
    const int height =
        metrics.boundingRect(QRect(0, 0, m_textWidth, 1 << 20), kDescriptionFlags, text).height();
    m_descriptionRect = QRect(m_textLeft, m_titleRect.bottom() + 6, m_textWidth, height);
    const bool multiLine = text.contains('\n');
    const int allowed = metrics.size(0, multiLine ? QStringLiteral("A\nA") : QStringLiteral("A")).height();
    const int extra = qMax(0, height - allowed);
    if (multiLine) {
        m_buttonLayout->setSpacing(21);
        setFixedHeight(216 + extra);
    } else {
        m_buttonLayout->setSpacing(11);
        setFixedHeight(200 + extra);
    }
}

// Replaces the painted description with a label that can show markup and links. The label is
// outside the layout, so it is placed by hand on the rectangle just measured.
void PopupDialog::setRichText(const QString& text)
{
    // Measured before the newlines are replaced, because the height rule looks for '\n' and would
    // not recognise a <br>.
    adjustDescriptionRect(text);
    QString rich = text;
    rich.replace(QStringLiteral("\n"), QStringLiteral("<br>"), Qt::CaseSensitive);
    // paintFace draws any description that is not empty, so the old one is cleared to keep it from
    // showing behind the label.
    if (!m_description.isEmpty())
        m_description = QString();

    QPalette palette = m_descriptionLabel->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kWolfGrey);
    m_descriptionLabel->setPalette(palette);
    m_descriptionLabel->setTextFormat(Qt::RichText);
    m_descriptionLabel->setWordWrap(true);
    m_descriptionLabel->setText(rich);
    m_descriptionLabel->setFont(m_descriptionFont);
    m_descriptionLabel->move(m_descriptionRect.topLeft());
    m_descriptionLabel->setMaximumSize(m_descriptionRect.size());
    // A clicked link is opened by the desktop's own handler, with no slot needed here.
    m_descriptionLabel->setOpenExternalLinks(true);
    m_descriptionLabel->setVisible(true);
}

// The base class paints first, so that the icon and text land on top of its face. The title and
// description use the rectangles worked out earlier: nothing is measured while painting.
void PopupDialog::paintFace(QPainter& painter)
{
    if (!s_iconPositionSet) {
        // The same top as the title's rectangle, so icon and title start level.
        s_iconPosition = QPoint(30, getTitleBarHeight() + 30);
        s_iconPositionSet = true;
    }
    SwitcherFramelessDialog::paintFace(painter);
    SwitcherPainter p(&painter);
    if (!m_icon.isNull())
        p->drawPixmap(s_iconPosition, m_icon);
    p.setBrush(Qt::NoBrush);
    p.setPen(ColourPalette::kMilkGrey);
    p->setFont(m_titleFont);
    p->drawText(m_titleRect, 0, m_title);
    if (!m_description.isEmpty()) {
        p.setPen(ColourPalette::kWolfGrey);
        p->setFont(m_descriptionFont);
        p->drawText(m_descriptionRect, kDescriptionFlags, m_description);
    }
}

// Shows the popup without taking the keyboard from the window in use. Its buttons still answer the
// mouse.
void PopupDialog::showPassive()
{
    // Set before show(), because showEvent reads it to decide whether to take the focus.
    m_passive = true;
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Changing a window flag hides a widget that is already visible, so show() has to come last.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    for (StyledPushButton* button : m_buttons)
        button->setFocusPolicy(Qt::NoFocus);
    show();
}

void PopupDialog::showEvent(QShowEvent* event)
{
    SwitcherFramelessDialog::showEvent(event);
    // The popup itself takes the focus rather than one of its buttons, so its own focus events
    // below are the ones that fire when the keyboard leaves.
    if (!m_passive)
        setFocus(Qt::OtherFocusReason);
}

void PopupDialog::focusInEvent(QFocusEvent* event)
{
    SwitcherFramelessDialog::focusInEvent(event);
    raise();
}

void PopupDialog::focusOutEvent(QFocusEvent* event)
{
    SwitcherFramelessDialog::focusOutEvent(event);
    // A popup being closed loses the focus as well, and must not activate itself again on its way
    // out. A passive one never claims the focus.
    if (!isVisible() || m_passive)
        return;
    // Keep the popup in front, but never take the focus back from a later modal dialog or from
    // another popup: two windows that both re-activate themselves would fight without end.
    QWidget* modal = QApplication::activeModalWidget();
    // A popup that is modal itself is the active modal widget, and goes on to the next test.
    if (modal && modal != this)
        return;
    // Null when no window of this program is active. The popup then asks for activation too, as it
    // does when an ordinary window of the program was activated over it.
    QWidget* active = QApplication::activeWindow();
    if (active && active != this && qobject_cast<PopupDialog*>(active))
        return;
    activateWindow();
}

// Rejects the visible popups, so code waiting on one sees the same result as a press of its reject
// button, even where the popup offers OK alone.
void PopupDialog::closeAll()
{
    // Rejecting can run slots that destroy popups and so change s_dialogs, hence the loop over a
    // copy. The membership test comes before the pointer is used, since a popup in the copy may be
    // gone by then. Popups created during the loop are not in the copy and stay open.
    const QList<PopupDialog*> copy = s_dialogs;
    for (PopupDialog* dialog : copy)
        if (s_dialogs.contains(dialog) && dialog->isVisible())
            dialog->reject();
}

// Usable directly, with a reason to show, or through createDialog, which passes none. It sets the
// object name itself so that both ways give the same one.
PopupDialog* PopupDialog::createStreamingImportDialog(const QString& reason, QWidget* parent)
{
    QString text = tr("Your settings file has failed to load. Please check\nyour file and try again.", "warning dialog text");
    // The reason follows after a blank line. A one-line reason makes four lines in all, two more
    // than the height allows for, and the popup grows by those two.
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    auto* d = new PopupDialog(parent, kWhiteIcon, tr("Loading streaming settings failed", "warning dialog text"), text,
                              tr("OK", "dialog button"), QString());
    d->setWindowTitle(tr("IXOR Streaming Settings", "Settings General Warning"));
    d->setObjectName(QString::fromLatin1(s_popupNames[CannotImportStreamingSettings]));
    return d;
}

// Builds the popups whose text is complete without a caller's word. The texts go to the
// constructor as title, description, accept button, reject button; an empty last one leaves a
// single button. The result is not shown here, and it can be null, so callers check it first.
PopupDialog* PopupDialog::createDialog(int id, QWidget* parent)
{
    PopupDialog* d = nullptr;
    // tr() finds a translation by the exact source text together with its context note, so
    // changing even a trailing space or an apostrophe below makes it a different entry.
    switch (id) {
    case ApplySettingsToAllCameras:
        // The description is one space rather than nothing: it draws no visible text, but not
        // being empty it makes the constructor set the one-line height of 200.
        d = new PopupDialog(parent, kRedIcon,
                            tr("Do you want to apply these settings to all unlocked\ncameras? This will affect the on air cameras.",
                                "warning dialog text"),
                            QStringLiteral(" "), tr("Paste to all", "dialog button"), tr("Cancel", "dialog button"));
        break;
    case CannotWriteCaptureFile:
        d = new PopupDialog(parent, kRedIcon, tr("IXOR cannot write your capture file to disk", "error dialog text"),
                            tr("Please check that the filename and path are valid.", "error dialog text"),
                            tr("OK", "dialog button"), QString());
        break;
    case NoSpaceForMacro:
        d = new PopupDialog(parent, kRedIcon, tr("No space available to add a new macro.", "error dialog text"),
                            tr("Please delete an existing macro before adding a new one.", "error dialog text"),
                            tr("OK", "dialog button"), QString());
        break;
    case DeleteMacro:
        d = new PopupDialog(parent, kWhiteIcon, tr("Are you sure you want to delete this macro?", "warning dialog text"),
                            tr("This cannot be undone.", "warning dialog text"), tr("Delete", "dialog button"),
                            tr("Cancel", "dialog button"));
        break;
    case InstallMissingComponents:
        d = new PopupDialog(parent, kRedIcon, tr("Your installation is missing some components.", "error dialog text"),
                            tr("Please reinstall the IXOR software.", "error dialog text"), tr("OK", "dialog button"),
                            QString());
        break;
    case CaptureAborting:
        d = new PopupDialog(parent, kRedIcon, tr("IXOR is aborting your capture", "error dialog text"),
                            tr("You have less than 30 seconds of space left on your disk.", "error dialog text"),
                            tr("OK", "dialog button"), QString());
        break;
    case ChangeLanguage:
        d = new PopupDialog(parent, kWhiteIcon,
                            tr("You are about to change the language\nof your IXOR Software Control", "language change dialog"),
                            tr("Your IXOR Software Control will restart in the language\nyou have selected.",
                                "language change dialog"),
                            tr("Change", "language change dialog"), tr("Cancel", "language change dialog"));
        break;
    case ChangeLanguageWhileRecording:
        d = new PopupDialog(
            parent, kWhiteIcon,
            tr("Changing the language of your IXOR Software Control\nwill stop the current recording", "language change dialog"),
            tr("Your IXOR Software Control will restart and stop your\nrecording which could damage your file.",
                "language change dialog"),
            tr("Change", "language change dialog"), tr("Cancel", "language change dialog"));
        break;
    case ProfileWrongFile:
        d = new PopupDialog(parent, kWhiteIcon, tr("Restore failed", "warning dialog text"),
                            tr("You seem to be trying to load the wrong type of file.\nPlease check the file before trying again.",
                                "warning dialog text"),
                            tr("OK", "dialog button"), QString());
        break;
    case ProfileWrongVersion:
        d = new PopupDialog(parent, kWhiteIcon,
                            tr("The file you are trying to restore is from\na different IXOR software version",
                                "warning dialog text"),
                            tr("Some files may not restore correctly.", "warning dialog text"), tr("OK", "dialog button"),
                            QString());
        break;
    case ProfileRestoreVideoModeReboot:
        d = new PopupDialog(parent, kWhiteIcon,
                            tr("You are about to restore a different video mode.\nThis will restart your IXOR.",
                                "warning dialog text"),
                            tr("Some files may not restore correctly.", "warning dialog text"),
                            tr("Change", "'restore': language change dialog"), tr("Cancel", "language change dialog"));
        break;
    case ChangeVideoMode:
        d = new PopupDialog(parent, kWhiteIcon, tr("Change Video Standard?", "warning dialog text"),
                            tr("Changing video standard may erase the frames\nin the media pool. ", "warning dialog text"),
                            tr("Change", "dialog button"), tr("Cancel", "dialog button"));
        break;
    case ChangeVideoModeReboot:
        d = new PopupDialog(parent, kWhiteIcon, tr("Change Video Standard?", "warning dialog text"),
                            tr("Changing video standard will erase the frames\nin the media pool and restart the switcher. ",
                                "warning dialog text"),
                            tr("Change", "dialog button"), tr("Cancel", "dialog button"));
        break;
    case ChangeMediaPoolSplit:
        d = new PopupDialog(parent, kWhiteIcon,
                            tr("Changing the Media Pool split will erase all\nclip frames in the Media Pool",
                                "warning dialog text"),
                            tr("This cannot be undone.", "warning dialog text"), tr("Change", "dialog button"),
                            tr("Don't Change", "dialog button"));
        break;
    case QuicktimeRequired:
        d = new PopupDialog(parent, kRedIcon, tr("IXOR requires QuickTime 7.6 or later", "capture palette quicktime"),
                            tr("Please install QuickTime and try again.", "capture palette quicktime"),
                            tr("OK", "dialog button"), QString());
        break;
    case ExitingWillStopRecording:
        d = new PopupDialog(parent, kWhiteIcon, tr("IXOR is currently recording", "warning dialog text"),
                            tr("Exiting will stop your recording and could\ndamage your file.", "warning dialog text"),
                            tr("Exit", "dialog button"), tr("Don't Exit", "dialog button"));
        break;
    case DisconnectingWillStopRecording:
        d = new PopupDialog(parent, kWhiteIcon, tr("IXOR is currently recording", "warning dialog text"),
                            tr("Disconnecting will stop your recording and could\ndamage your file.", "warning dialog text"),
                            tr("Disconnect", "dialog button"), tr("Don’t Disconnect", "dialog button"));
        break;
    case ExitingWillStopProfileSave:
        d = new PopupDialog(parent, kWhiteIcon, tr("IXOR is trying to save", "warning dialog text"),
                            tr("Exiting will stop saving your session.", "warning dialog text when saving profile settings"),
                            tr("Exit", "dialog button"), tr("Don't Exit", "dialog button"));
        break;
    case DisconnectingWillStopProfileSave:
        d = new PopupDialog(parent, kWhiteIcon, tr("IXOR is trying to save", "warning dialog text"),
                            tr("Disconnecting will stop saving your session.",
                                "warning dialog text when saving profile settings"),
                            tr("Disconnect", "dialog button"), tr("Don’t Disconnect", "dialog button"));
        break;
    case SwitcherRequiresUpdate:
        // Accepting only closes the popup with the accepted result. Starting the setup program is
        // up to whoever reads that result.
        d = new PopupDialog(parent, kRedIcon, tr("Your switcher requires a software update.", "error dialog text"),
                            tr("To update your switcher please launch IXOR Setup.\nYou may need to connect your switcher via USB.",
                                "error dialog, to notify the user the switcher needs a software update using the IXOR Setup"),
                            tr("Launch IXOR Setup", "dialog button to launch IXOR Setup"), tr("Close", "dialog button"));
        break;
    case SetupUtilityUnableToLaunch:
        d = new PopupDialog(parent, kRedIcon, tr("Can't launch IXOR Setup.", "error dialog text"),
                            tr("Please make sure your software is properly installed.", "error dialog text"),
                            tr("OK", "dialog button"), QString());
        break;
    case CannotResolveIPAddress:
        d = new PopupDialog(parent, kRedIcon, tr("Cannot connect to the selected switcher.", "warning dialog text"),
                            tr("Please make sure the switcher is turned on and\nall cables are connected.",
                                "warning dialog text"),
                            tr("OK", "dialog button"), QString());
        break;
    case CannotImportStreamingSettings:
        d = createStreamingImportDialog(QString(), parent);
        break;
    case RemoveAllImportedSettings:
        d = new PopupDialog(parent, kWhiteIcon, tr("Remove imported settings?", "warning dialog text"),
                            tr("This will remove all the stored imported streaming settings.\nDo you want to continue?",
                                "warning dialog text"),
                            tr("Remove", "dialog button"), tr("Cancel", "dialog button"));
        // The window title is separate from the title painted beside the icon, which stays as
        // passed to the constructor.
        d->setWindowTitle(tr("IXOR Streaming Settings", "Settings General Warning"));
        break;
    case RecordingWarning:
        d = new PopupDialog(parent, kWhiteIcon, tr("Your Switcher is recording"),
                            tr("Changing video standard will stop your recording."),
                            tr("Change", "dialog button"), tr("Cancel", "dialog button"));
        d->setWindowTitle(tr("Video Standard", "Settings General Warning"));
        break;
    case StreamingWarning:
        d = new PopupDialog(parent, kWhiteIcon, tr("Your Switcher is streaming"),
                            tr("Changing video standard will stop your stream."),
                            tr("Change", "dialog button"), tr("Cancel", "dialog button"));
        d->setWindowTitle(tr("Video Standard", "Settings General Warning"));
        break;
    case RecordingAndStreamingWarning:
        d = new PopupDialog(
            parent, kWhiteIcon, tr("Your Switcher is recording and streaming"),
            tr("Changing video standard will stop your recording and stream."),
            tr("Change", "dialog button"), tr("Cancel", "dialog button"));
        d->setWindowTitle(tr("Video Standard", "Settings General Warning"));
        break;
    default: // 6, 9, 22 need their text; anything else is not in the catalogue
        break;
    }
    // A popup exists only if the switch knew the id, so the name table is never read with an id
    // outside it.
    if (d)
        d->setObjectName(QString::fromLatin1(s_popupNames[id]));
    return d;
}

// The counterpart for the three ids whose message contains a word from the caller. Other ids, even
// ones the overload without text knows, give null.
PopupDialog* PopupDialog::createDialog(int id, const QString& text, QWidget* parent)
{
    PopupDialog* d = createTextDialog(id, text, parent);
    if (d)
        d->setObjectName(QString::fromLatin1(s_popupNames[id]));
    return d;
}

// The text is put in after translation, so the lookup uses the form with the placeholder and one
// entry serves every value.
PopupDialog* PopupDialog::createTextDialog(int id, const QString& text, QWidget* parent)
{
    switch (id) {
    case ClipTooBig:
        return new PopupDialog(parent, kRedIcon,
                               tr("The clip player has a maximum of %L1 frames\navailable. Your current selection will not fit\ninto the clip player.",
                                   "warning dialog text")
                                   .arg(text),
                               tr("You can increase the clip player size in the\nsettings page.", "warning dialog text"),
                               tr("OK", "dialog button"), QString());
    case ProfileWrongProduct:
        return new PopupDialog(parent, kWhiteIcon,
                               tr("The file you are trying to restore is from an\n%1",
                                   "warning dialog text. %1 is the name of the switcher product")
                                   .arg(text),
                               tr("Some files may not restore correctly.", "warning dialog text"),
                               tr("OK", "dialog button"), QString());
    case ResetSourceNames:
        // The text appears in both places: "Input" gives "Reset Input labels?" and "All Input
        // labels will be changed back" below it.
        return new PopupDialog(
            parent, kWhiteIcon,
            tr("Reset %1 labels?",
                "warning dialog text. %1 is one of 'Input', 'Output', or 'Media' in your language of choice")
                .arg(text),
            tr("All %1 labels will be changed back to their\nfactory default values.", "warning dialog text").arg(text),
            tr("Reset", "dialog button"), tr("Cancel", "dialog button"));
    default:
        return nullptr;
    }
}

// Picks the video standard warning that names what the change would interrupt. With neither
// activity running there is nothing to warn about and the result is null.
PopupDialog* PopupDialog::createRecordingStreamingWarningDialog(bool recording, bool streaming, QWidget* parent)
{
    // Tested first, because when both are running the recording test alone would match too and the
    // stream would go unmentioned.
    if (recording && streaming)
        return createDialog(RecordingAndStreamingWarning, parent);
    if (recording)
        return createDialog(RecordingWarning, parent);
    if (streaming)
        return createDialog(StreamingWarning, parent);
    return nullptr;
}
