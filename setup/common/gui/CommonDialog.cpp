/*
 * Lays a veil over the window it sits in and places a fixed-width frame in its middle, on which
 * CommonDialog positions its labels and controls by hand, without layouts. Setting a text measures
 * its labels, and the height found goes to alignBottom, which places the controls below the text,
 * sizes the frame and centres it again. Which controls show is a separate choice made in
 * showButtonRow, so texts and button rows can change in either order. Clicks leave as signals;
 * nothing here closes the dialog.
 */
#include "CommonDialog.h"

#include "CardButtons.h"
#include "CommonGui.h"
#include "SetupColourPalette.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>

namespace {
using P = ColourPalette;
// The fixed positions below rest on this width: texts 440 wide at x 30 leave 30 free on the right,
// and the right-hand button ends at 356 + 114 = 470.
const int kFrameWidth = 500;
} // namespace

AdminUtilityDialog::AdminUtilityDialog(QMainWindow* mainWindow) : QFrame(mainWindow), m_frame(new QFrame(this))
{
    setObjectName(QStringLiteral("adminUtilityDialogBackground"));
    // The selector names this one object, so the translucent background does not spread to the
    // child widgets.
    setStyleSheet(QStringLiteral("#adminUtilityDialogBackground { background: %1; }")
                      .arg(P::toHtmlQString(P::kNightskyGray, 150)));
    m_frame->setObjectName(QStringLiteral("adminUtilityDialogFrame"));
    m_frame->setStyleSheet(
        QStringLiteral("QFrame#adminUtilityDialogFrame { border: none; border-radius: 10; background-color: %1; }")
            .arg(QStringLiteral("white")));
    // The veil is in no layout, so it learns of a new window size only through this filter.
    mainWindow->installEventFilter(this);
}

// Covers the window and centres the frame: in a 1000 x 700 window a 500 x 182 frame goes to (250,
// 259). It has to run again whenever the frame changes size, as alignBottom does.
void AdminUtilityDialog::positionOverMainWindow()
{
    const QWidget* top = window();
    const int w = top->width();
    const int h = top->height();
    setFixedSize(w, h);
    m_frame->move((w - m_frame->width()) / 2, (h - m_frame->height()) / 2);
}

bool AdminUtilityDialog::eventFilter(QObject* obj, QEvent* event)
{
    // This only watches: the base class returns false, so the main window still handles its own
    // resize.
    if (obj == window() && event->type() == QEvent::Resize)
        positionOverMainWindow();
    return QFrame::eventFilter(obj, event);
}

CommonDialog::CommonDialog(const QString& title, QMainWindow* mainWindow)
    : AdminUtilityDialog(mainWindow),
      m_titleBar(new QFrame(frame())),
      m_titleLabel(CommonGui::label(CommonGui::Regular15, P::kWinterSkyGray, frame())),
      m_headingLabel(CommonGui::label(CommonGui::Semibold18, P::kWinterSkyGray, frame())),
      m_bodyLabel(CommonGui::label(CommonGui::Regular13, P::kWinterSkyGray, frame())),
      m_textLabel(CommonGui::label(CommonGui::Regular13, P::kWinterSkyGray, frame())),
      m_cancelButton(new CardPushButton(tr("Cancel"), frame(), 114, 28)),
      m_saveButton(new CardPushButton(tr("Save"), frame(), 114, 28)),
      m_closeButton(new CardPushButton(tr("Close"), frame(), 114, 28)),
      m_progressBar(new QProgressBar(frame())),
      m_progressLabel(CommonGui::label(CommonGui::Regular13, P::kWinterSkyGray, frame())),
      m_busyButton(new BusyButton(frame()))
{
    m_titleBar->setObjectName(QStringLiteral("dialogTitle"));
    m_titleBar->setStyleSheet(
        QStringLiteral("#dialogTitle {\tbackground: %1; border-width: 10; border-top-left-radius: 10; "
                       "border-top-right-radius: 10; \tborder-bottom-color: %2; border-bottom-width:1px; "
                       "border-bottom-style:solid; }")
            .arg(P::toHtmlQString(P::kMilkGray), P::toHtmlQString(P::kBonesGray)));
    m_titleBar->setFixedSize(kFrameWidth, 40);
    m_titleBar->move(0, 0);
    m_titleBar->show();

    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setFixedSize(kFrameWidth, 40);
    m_titleLabel->move(0, 0);
    m_titleLabel->setText(title);
    m_titleLabel->show();

    m_headingLabel->setAlignment(Qt::AlignLeft);
    m_headingLabel->setWordWrap(true);
    m_headingLabel->setFixedSize(440, 25);
    for (QLabel* l : {m_bodyLabel, m_textLabel}) {
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft);
        // The text wraps at this fixed width, which therefore decides the line count found in
        // fitLines.
        l->setFixedSize(440, 20);
    }
    // Links are re-emitted, never opened; only texts of our own carry them.
    connect(m_bodyLabel, &QLabel::linkActivated, this, &CommonDialog::linkActivated);

    connect(m_cancelButton, &QAbstractButton::clicked, this, &CommonDialog::noClicked);
    connect(m_saveButton, &QAbstractButton::clicked, this, &CommonDialog::yesClicked);
    connect(m_closeButton, &QAbstractButton::clicked, this, &CommonDialog::closeClicked);
    // Shares closeClicked with the close button, so a receiver cannot tell the two apart by the
    // signal.
    connect(m_busyButton, &QAbstractButton::clicked, this, &CommonDialog::closeClicked);

    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setFixedSize(440, 3);
    m_progressBar->setTextVisible(false);
    m_progressBar->setStyleSheet(
        QStringLiteral("QProgressBar { border: none; background: %1 } QProgressBar::chunk { background-color: %2; }")
            .arg(P::toHtmlQString(P::kMilkGray), P::toHtmlQString(P::kAccentColour)));
    m_progressLabel->setAlignment(Qt::AlignCenter);
    m_progressLabel->setFixedSize(440, 20);
    m_busyButton->setBusy(false);

    // Runs after all labels and controls exist, because alignBottom moves them. No button row is
    // chosen here; that is left to the owner.
    showOneText(QString());
    positionOverMainWindow();
}

void CommonDialog::showTitleText(const QString& text) { m_titleLabel->setText(text); }

// Makes the label a whole number of lines high and returns that height. The size hint is divided
// by the font's line spacing and rounded to the nearest: with spacing 17 and hint 34, (34 + 8) /
// 17 gives 2 lines, so a lineHeight of 20 returns 40. The label needs its text and fixed width
// first.
int CommonDialog::fitLines(QLabel* label, int lineHeight)
{
    label->setFixedHeight(lineHeight);
    const int s = QFontMetrics(label->font()).lineSpacing();
    const int t = label->sizeHint().height();
    const int lines = s > 0 ? (t + s / 2) / s : 1;
    label->setFixedHeight(lineHeight * lines);
    return lineHeight * lines;
}

void CommonDialog::showOneText(const QString& text)
{
    m_headingLabel->hide();
    m_bodyLabel->hide();
    m_textLabel->show();
    m_textLabel->setText(text);
    // One line gives h = 20, so alignBottom receives 85 and the frame becomes 182 high.
    const int h = fitLines(m_textLabel, 20);
    m_textLabel->move(30, 65);
    alignBottom(h + 65);
}

void CommonDialog::showTwoTexts(const QString& heading, const QString& body)
{
    m_headingLabel->show();
    m_bodyLabel->show();
    m_textLabel->hide();
    m_headingLabel->setText(heading);
    const int a = fitLines(m_headingLabel, 25);
    m_headingLabel->move(30, 65);
    QString shown = body;
    // Joins the last two words with a no-break space, so that the last word does not wrap onto a
    // line of its own. A body without a space stays as it is.
    const int lastSpace = shown.lastIndexOf(QLatin1Char(' '));
    if (lastSpace >= 0)
        shown[lastSpace] = QChar(0x00A0);
    m_bodyLabel->setText(shown);
    const int b = fitLines(m_bodyLabel, 20);
    // The body starts 4 below the heading: a one-line heading (25) and a two-line body (40) put it
    // at 94, and alignBottom receives 134.
    m_bodyLabel->move(30, a + 69);
    alignBottom(a + b + 69);
}

// Takes the y at which the text ends and hangs everything else below it. The frame must get its
// new size before positionOverMainWindow, which centres it by that size.
void CommonDialog::alignBottom(int y)
{
    m_cancelButton->move(222, y + 39);
    m_saveButton->move(356, y + 39);
    // Same place as the save button; no caller of showButtonRow shows both.
    m_closeButton->move(356, y + 39);
    m_busyButton->move((kFrameWidth - m_busyButton->width()) / 2, y + 43);
    m_progressBar->move(30, y + 34);
    m_progressLabel->move(30, y + 40);
    frame()->setFixedSize(kFrameWidth, y + 97);
    positionOverMainWindow();
}

// Sets every control of the row on each call, so nothing remains from the row shown before.
void CommonDialog::showButtonRow(bool cancel, bool save, bool close, bool progress, bool busy)
{
    m_cancelButton->setVisible(cancel);
    m_saveButton->setVisible(save);
    m_closeButton->setVisible(close);
    m_progressBar->setVisible(progress);
    m_progressLabel->setVisible(progress);
    m_busyButton->setBusy(busy);
    m_busyButton->setVisible(busy);
}

void CommonDialog::showOneButton(const QString& text)
{
    m_closeButton->setText(text);
    showButtonRow(false, false, true, false, false);
}

void CommonDialog::showTwoButtons(const QString& noText, const QString& yesText)
{
    m_cancelButton->setText(noText);
    m_saveButton->setText(yesText);
    showButtonRow(true, true, false, false, false);
}

void CommonDialog::showProgressBar() { showButtonRow(false, false, false, true, false); }
void CommonDialog::showBusyButton() { showButtonRow(false, false, false, false, true); }
void CommonDialog::hideButtons() { showButtonRow(false, false, false, false, false); }

void CommonDialog::setProgress(int percent)
{
    // Any negative value means that the percentage is unknown. Only the first in a row changes the
    // bar; repeats return at once.
    if (percent < 0) {
        if (!m_indeterminate) {
            m_indeterminate = true;
            // An empty range makes QProgressBar show its busy animation.
            m_progressBar->setRange(0, 0);
            m_progressLabel->setText(QStringLiteral("..."));
        }
        return;
    }
    if (m_indeterminate) {
        m_indeterminate = false;
        // The range comes back before the new value is set, so that the value counts as a share of
        // 100 again.
        m_progressBar->setRange(0, 100);
        m_progressBar->setValue(0);
    }
    m_progressLabel->setText(QStringLiteral("%1%").arg(percent));
    m_progressBar->setValue(percent);
}
