/*
 * Draws and drives four small windows. The splash screen and the about box paint their pictures
 * and texts by hand from stored values, at fixed pixel positions in windows of fixed size, while
 * the disconnected body is built from labels in a layout. The incompatibility dialog only composes
 * a rich text with a link and hands it to its base class. The splash screen alone has timing:
 * showing it starts a timer, and a close requested before that runs out is remembered and carried
 * out at the timeout.
 */
#include "ShellDialogs.h"

#include "ColourPalette.h"
#include "Languages.h"
#include "ScreenFit.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

const char* const SwitcherSplashScreen::kNotice = "\u00A9 %1 Corvane Design. All rights reserved.";
const char* const SwitcherAboutBox::kNotice = "Copyright \u00A9 %1 Corvane Design.\nAll rights reserved.";
const char* const DeprecatedSwitcherDialog::kSupportAddress = "https://www.example.com/%1support";
const char* const DeprecatedSwitcherDialog::kSupportShortText = "www.example.com/support";

namespace {
const QColor kAboutBackground(242, 242, 242);
} // namespace

// ---- SwitcherSplashScreen -----------------------------------------------------------------------

SwitcherSplashScreen::SwitcherSplashScreen(const SwitcherImage& image, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_image(image)
{
    setFixedSize(m_image.logicalSize());
    ScreenFit::keepInside(this);
    // An accepted close deletes the dialog, so it has to live on the heap, and a plain pointer to
    // it dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // Transparent parts of the image let the desktop show through instead of a window background.
    setAttribute(Qt::WA_TranslucentBackground);
    // A repeating timer would already be counting again inside onTimeout, and closeEvent would
    // then refuse that close too.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SwitcherSplashScreen::onTimeout);
}

void SwitcherSplashScreen::setYear(const QString& year)
{
    m_year = year;
    update();
}

void SwitcherSplashScreen::setVersion(const QString& version)
{
    m_version = version;
    update();
}

void SwitcherSplashScreen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ScreenFit::centre(this);
    // The minimum time counts from the showing, not from the construction.
    m_timer.start(kMinimumMs);
}

// Refuses to close while the minimum time runs, but keeps the request for onTimeout. With
// kMinimumMs at 1500, a close 400 ms after the showing is ignored and the window goes about 1100
// ms later; one after 2000 ms is accepted at once, because remainingTime() is -1 for a timer that
// no longer runs.
void SwitcherSplashScreen::closeEvent(QCloseEvent* event)
{
    m_closeRequested = true;
    if (m_timer.remainingTime() > 0)
        event->ignore();
}

void SwitcherSplashScreen::onTimeout()
{
    if (m_closeRequested)
        close();
}

void SwitcherSplashScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SwitcherPainter p(&painter);
    if (!m_image.isNull())
        painter.drawImage(QPoint(0, 0), m_image);
    const int flags = Qt::AlignRight | Qt::AlignHCenter;
    p.setPen(QColor(Qt::white));
    painter.setFont(SwitcherFont(QStringLiteral("Vyn Open Sans"), 16, -1, false));
    // This rectangle and the notice's end at the same x: 485 + 200 and 385 + 300 are both 685.
    painter.drawText(QRect(485, 230, 200, 20), flags, QStringLiteral("Version %1").arg(m_version));
    QColor dimmed(Qt::white);
    dimmed.setAlpha(127);
    p.setPen(dimmed);
    painter.setFont(SwitcherFont(11, 1, false));
    painter.drawText(QRect(385, 253, 300, 25), flags, QString::fromUtf8(kNotice).arg(m_year));
}

// ---- SwitcherAboutBox ---------------------------------------------------------------------------

SwitcherAboutBox::SwitcherAboutBox(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint)
{
    setFixedSize(285, 288);
    ScreenFit::keepInside(this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::All, QPalette::Window, kAboutBackground);
    setPalette(palette);
}

// Paints from the stored members. The box's setters request no repaint, unlike the splash
// screen's, so values belong in before it is shown. A missing icon or title leaves its place empty
// and the rest does not move up.
void SwitcherAboutBox::paintEvent(QPaintEvent*)
{
    SwitcherPainter p(this);
    const int w = width();
    // The program's style sheet gives every dialog its dark background: the box's light one is
    // painted here, under the black texts.
    p->fillRect(rect(), kAboutBackground);
    if (!m_icon.isNull())
        p->drawPixmap((w - m_icon.logicalWidth()) / 2, 54, m_icon);
    if (!m_title.isEmpty()) {
        p.setPen(QColor(Qt::black));
        p->setFont(SwitcherFont(QStringLiteral("Vyn Open Sans Light"), 22, 25, false));
        p->drawText(QRect(0, 125, w, 25), Qt::AlignCenter, m_title);
    }
    p.setPen(QColor(Qt::black));
    p->setFont(SwitcherFont(10, 1, false));
    p->drawText(QRect(0, 165, w, 20), Qt::AlignCenter, QStringLiteral("Version %1").arg(m_version));
    p.setPen(QColor(193, 193, 193));
    // Leaves 26 pixels free on either side of the 285 pixel wide box.
    p.drawLines({QLine(26, 205, 258, 205)});
    p.setPen(QColor(Qt::black));
    p->setFont(SwitcherFont(11, 1, false));
    p->drawText(QRect(0, 220, w, 40), Qt::AlignCenter, QString::fromUtf8(kNotice).arg(m_year));
}

// The frameless box has no title bar to close it by, so a press of any mouse button does.
void SwitcherAboutBox::mousePressEvent(QMouseEvent*) { accept(); }

// ---- DisconnectedBody ---------------------------------------------------------------------------

DisconnectedBody::DisconnectedBody(QWidget* parent) : QWidget(parent)
{
    // Without this a plain child widget would not fill itself with the palette's Window colour.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::All, QPalette::Window, ColourPalette::kAsphaltGrey);
    palette.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kSmokeGrey);
    setPalette(palette);

    auto* icon = new QLabel(this);
    icon->setPixmap(SwitcherPixmap(QStringLiteral(":/Common_icon_no_device.png")));
    auto* text = new QLabel(tr("No Switcher Connected.", "main page, when no switcher connected"), this);
    text->setFont(SwitcherFont(2, 1, false));
    text->setPalette(palette);

    const auto noteLabel = [this](SwitcherFontType size, SwitcherFontWeight weight, const QColor& colour) {
        auto* label = new QLabel(this);
        // Markup characters in a note appear as typed rather than being interpreted.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter);
        // setNote computes the wrapped height from this width, which therefore has to be fixed
        // before any layout has run.
        label->setFixedWidth(600);
        label->setFont(SwitcherFont(size, weight, false));
        QPalette notePalette = label->palette();
        notePalette.setColor(QPalette::All, QPalette::WindowText, colour);
        label->setPalette(notePalette);
        // Hidden labels take no room in the layout, so without a note the icon and its text stay
        // centred between the two stretches.
        label->hide();
        return label;
    };
    m_noteTitle = noteLabel(11, 2, ColourPalette::kRed);
    m_noteText = noteLabel(13, 1, ColourPalette::kSmokeGrey);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(15);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addWidget(m_noteTitle, 0, Qt::AlignHCenter);
    layout->addWidget(m_noteText, 0, Qt::AlignHCenter);
    layout->addStretch();
}

// The title decides for both labels: a text given with an empty title is stored but not shown. The
// minimum height is computed anew on each call, so a short note after a long one gives the room
// back.
void DisconnectedBody::setNote(const QString& title, const QString& text)
{
    m_noteTitle->setText(title);
    m_noteText->setText(text);
    // Wrapped at its fixed width, every line of the text is shown.
    for (QLabel* label : {m_noteTitle, m_noteText})
        label->setMinimumHeight(qMax(0, label->heightForWidth(label->width())));
    m_noteTitle->setVisible(!title.isEmpty());
    m_noteText->setVisible(!title.isEmpty());
}

// isVisibleTo() asks whether the label would show once this body does; isVisible() would be false,
// and the title lost, whenever the body itself is hidden.
QString DisconnectedBody::noteTitle() const { return m_noteTitle->isVisibleTo(this) ? m_noteTitle->text() : QString(); }

// ---- DeprecatedSwitcherDialog -------------------------------------------------------------------

DeprecatedSwitcherDialog::DeprecatedSwitcherDialog(QWidget* parent)
    : PopupDialog(parent, QString::fromLatin1(kRedIcon), tr("Software Incompatibility", "error dialog title"), QString(),
                  tr("OK", "dialog button"), QString())
{
}

void DeprecatedSwitcherDialog::setMaxRevision(const QString& maxRevision)
{
    // The fragment lands directly before "support" with no separator added: "de/" gives a path
    // ending in "de/support", an empty one just "support".
    const QString address = QString::fromLatin1(kSupportAddress).arg(Languages::getLocalUrlFragment());
    // One arg() call with all values replaces them in a single pass, so a percent sequence inside
    // the address is not taken for a placeholder.
    const QString link = QStringLiteral("<a style=\"color: %1\" href=\"%2\">%3</a>")
                             .arg(ColourPalette::kWolfGrey.name(), address.toHtmlEscaped(),
                                  QString::fromLatin1(kSupportShortText));
    const QString text =
        tr("Software update is not possible for this switcher model.\nPlease use IXOR Switcher %1 or earlier. You can find\nthe software at %2",
           "error dialog text; %1 is the version number, %2 is a URL to Corvane support website")
            .arg(maxRevision.toHtmlEscaped(), link);
    setRichText(text);
}
