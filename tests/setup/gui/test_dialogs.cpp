// The overlay dialogs: the frame's size and place for each text layout at several window sizes
// (line heights from QFontMetrics at the platform's DPI), the button modes, progress and links.
#include "CardButtons.h"
#include "CommonDialog.h"
#include "CommonGui.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest>

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Lines a word-wrapped text takes at the dialog's text width.
int linesAt440(CommonGui::FontStyle style, const QString& text)
{
    // The height limit is far beyond what these texts need, so only the width of 440 wraps them.
    // Dividing the wrapped height by the line spacing gives the number of lines.
    const QFontMetrics m(CommonGui::font(style));
    return m.boundingRect(QRect(0, 0, 440, 100000), Qt::TextWordWrap | Qt::AlignLeft, text).height() / m.lineSpacing();
}

// Gives each test a fresh 900 by 600 window with a dialog over it. The dialog is created with the
// window as its parent, so the tests do not delete it.
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(900, 600);
        // isVisible() is true only if the whole chain of parents is shown, so the window and the
        // dialog both have to be shown for the visibility checks to mean anything.
        window.show();
        dialog = new CommonDialog(QStringLiteral("Software Update"), &window);
        dialog->show();
    }

    // Takes the frame's width as 500 but reads its height from the dialog, so call it after the
    // text and buttons are set. For 900 by 600 and a frame height of 182 it gives (200, 209).
    QPoint centredAt(int w, int h) const { return QPoint((w - 500) / 2, (h - dialog->frame()->height()) / 2); }

    QMainWindow window;
    CommonDialog* dialog = nullptr;
};

TEST_F(DialogFixture, OneLineTextGivesTheSmallestFrameCentredAtEveryWindowSize)
{
    EXPECT_EQ(dialog->objectName(), QStringLiteral("adminUtilityDialogBackground"));
    EXPECT_EQ(dialog->frame()->objectName(), QStringLiteral("adminUtilityDialogFrame"));
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Software Update"));
    EXPECT_EQ(dialog->titleLabel()->geometry(), QRect(0, 0, 500, 40));
    dialog->showOneText(QStringLiteral("Update done."));
    dialog->showOneButton(QStringLiteral("OK"));
    EXPECT_EQ(dialog->textLabel()->geometry(), QRect(30, 65, 440, 20));
    // The text ends at 65 + 20 = 85 and the button starts 39 below it, at 124. Its right edge, 356
    // + 114 = 470, lines up with that of the text.
    EXPECT_EQ(dialog->closeButton()->pos(), QPoint(356, 124));
    EXPECT_EQ(dialog->closeButton()->size(), QSize(114, 28));
    // The height is 65 above the text, 20 for its one line and 97 below: 182.
    EXPECT_EQ(dialog->frame()->size(), QSize(500, 182));
    EXPECT_EQ(dialog->size(), QSize(900, 600));
    EXPECT_EQ(dialog->frame()->pos(), QPoint(200, 209));
    // A window 400 wide is narrower than the frame, which then sits at x = -50 and hangs over both
    // sides equally. The odd size checks rounding: (1001 - 500) / 2 gives 250.
    for (QSize s : {QSize(1200, 800), QSize(640, 480), QSize(400, 300), QSize(1001, 701)}) {
        window.resize(s);
        EXPECT_EQ(dialog->size(), s);
        EXPECT_EQ(dialog->frame()->pos(), centredAt(s.width(), s.height())) << s.width();
    }
}

TEST_F(DialogFixture, TwoTextsPlaceTheBodyUnderTheHeading)
{
    dialog->showTwoTexts(QStringLiteral("Update available"), QStringLiteral("First line\nsecond line"));
    dialog->showTwoButtons(QStringLiteral("Later"), QStringLiteral("Update"));
    EXPECT_EQ(dialog->headingLabel()->geometry(), QRect(30, 65, 440, 25));
    // The heading ends at 65 + 25 = 90 and the body follows 4 lower, at 94. Its two lines end at
    // 134, which puts the buttons at 134 + 39 = 173 and the frame's bottom at 134 + 97 = 231.
    EXPECT_EQ(dialog->bodyLabel()->geometry(), QRect(30, 94, 440, 40));
    EXPECT_EQ(dialog->cancelButton()->pos(), QPoint(222, 173));
    EXPECT_EQ(dialog->saveButton()->pos(), QPoint(356, 173));
    EXPECT_EQ(dialog->frame()->size(), QSize(500, 231));
    EXPECT_EQ(dialog->frame()->pos(), centredAt(900, 600));
    // Both layouts share one frame, so choosing two texts must hide the label of the single one.
    EXPECT_FALSE(dialog->textLabel()->isVisible());
    EXPECT_TRUE(dialog->headingLabel()->isVisible());
}

TEST_F(DialogFixture, LongTextsGrowTheFrameByWholeLines)
{
    const QString text = QStringLiteral(
        "The device is being updated. Do not switch it off or pull its cable until the update has finished, "
        "which may take several minutes. The device restarts by itself once the new software is in place, "
        "and it then appears in the list of devices again with its new version number shown under its name.");
    dialog->showOneText(text);
    const int lines = linesAt440(CommonGui::Regular13, text);
    // Stops the test if the font wraps the text into too few lines to show any growth.
    ASSERT_GE(lines, 4);
    EXPECT_EQ(dialog->textLabel()->height(), 20 * lines);
    // Four lines, for example, would give 80 + 65 + 97 = 242.
    EXPECT_EQ(dialog->frame()->height(), 20 * lines + 65 + 97);

    const QString heading = QStringLiteral(
        "A heading that is long enough to need more than one line in the dialog's heading font, and then some "
        "more words so that it certainly takes four lines or more at this width in the semibold face");
    dialog->showTwoTexts(heading, text);
    const int headingLines = linesAt440(CommonGui::Semibold18, heading);
    ASSERT_GE(headingLines, 4);
    EXPECT_EQ(dialog->headingLabel()->height(), 25 * headingLines);
    // 69 is the top margin of 65 plus the gap of 4, so a heading of four lines puts the body at
    // 169.
    EXPECT_EQ(dialog->bodyLabel()->y(), 25 * headingLines + 69);
    QString shown = text;
    // The dialog joins the last two words with a no-break space, which can change where the text
    // wraps. The lines must therefore be counted on the altered text, not on the original.
    shown[shown.lastIndexOf(' ')] = QChar(0x00A0);
    EXPECT_EQ(dialog->bodyLabel()->height(), 20 * linesAt440(CommonGui::Regular13, shown));
    EXPECT_EQ(dialog->frame()->height(), dialog->headingLabel()->height() + dialog->bodyLabel()->height() + 69 + 97);
    window.resize(1300, 900);
    EXPECT_EQ(dialog->frame()->pos(), centredAt(1300, 900));
}

TEST_F(DialogFixture, BodyKeepsItsLastTwoWordsTogether)
{
    dialog->showTwoTexts(QStringLiteral("H"), QStringLiteral("one two three"));
    // The bytes c2 a0 are the no-break space in UTF-8. Only the last space is replaced, so the
    // text can still wrap after the first word, and a text without spaces stays as it is.
    EXPECT_EQ(dialog->bodyLabel()->text(), QString::fromUtf8("one two\xc2\xa0three"));
    dialog->showTwoTexts(QStringLiteral("H"), QStringLiteral("unbroken"));
    EXPECT_EQ(dialog->bodyLabel()->text(), QStringLiteral("unbroken"));
}

TEST_F(DialogFixture, EachButtonModeShowsOnlyItsControls)
{
    dialog->showOneText(QStringLiteral("x"));
    // Each row names a mode and says which controls must be visible in it; the percent label
    // follows the progress column.
    const struct {
        const char* mode;
        bool cancel, save, close, progress, busy;
    } modes[] = {
        {"one", false, false, true, false, false},   {"two", true, true, false, false, false},
        {"progress", false, false, false, true, false}, {"busy", false, false, false, false, true},
        {"none", false, false, false, false, false},
    };
    // The modes run one after another on the same dialog, so each row also proves that the
    // controls of the row before were hidden again.
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        // A std::string makes the comparisons below compare text and not pointers.
        const std::string mode = m.mode;
        if (mode == "one")
            dialog->showOneButton(QStringLiteral("Done"));
        else if (mode == "two")
            dialog->showTwoButtons(QStringLiteral("No"), QStringLiteral("Yes"));
        else if (mode == "progress")
            dialog->showProgressBar();
        else if (mode == "busy")
            dialog->showBusyButton();
        else
            dialog->hideButtons();
        EXPECT_EQ(dialog->cancelButton()->isVisible(), m.cancel);
        EXPECT_EQ(dialog->saveButton()->isVisible(), m.save);
        EXPECT_EQ(dialog->closeButton()->isVisible(), m.close);
        EXPECT_EQ(dialog->progressBar()->isVisible(), m.progress);
        EXPECT_EQ(dialog->progressLabel()->isVisible(), m.progress);
        EXPECT_EQ(dialog->busyButton()->isVisible(), m.busy);
        EXPECT_EQ(dialog->busyButton()->isBusy(), m.busy);
    }
    dialog->showTwoButtons(QStringLiteral("No"), QStringLiteral("Yes"));
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("No"));
    EXPECT_EQ(dialog->saveButton()->text(), QStringLiteral("Yes"));
    // 85 is the bottom of the one-line text, and the offsets are measured from there. These
    // controls are hidden in the two-button mode, yet their positions are already set.
    EXPECT_EQ(dialog->progressBar()->pos(), QPoint(30, 85 + 34));
    EXPECT_EQ(dialog->progressLabel()->pos(), QPoint(30, 85 + 40));
    EXPECT_EQ(dialog->busyButton()->pos(), QPoint((500 - 24) / 2, 85 + 43));

    // The save button reports yes and the cancel button no. The close and busy buttons both report
    // closeClicked, hence the count of 2.
    QSignalSpy yes(dialog, &CommonDialog::yesClicked), no(dialog, &CommonDialog::noClicked),
        close(dialog, &CommonDialog::closeClicked);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    dialog->showOneButton(QStringLiteral("Close"));
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    dialog->showBusyButton();
    QTest::mouseClick(dialog->busyButton(), Qt::LeftButton);
    EXPECT_EQ(yes.count(), 1);
    EXPECT_EQ(no.count(), 1);
    EXPECT_EQ(close.count(), 2);
}

TEST_F(DialogFixture, ProgressSwitchesBetweenPercentAndBusyOnce)
{
    dialog->showProgressBar();
    dialog->setProgress(42);
    EXPECT_EQ(dialog->progressLabel()->text(), QStringLiteral("42%"));
    EXPECT_EQ(dialog->progressBar()->value(), 42);
    // A negative value stands for progress of unknown length. With minimum and maximum both 0,
    // QProgressBar shows a moving busy bar.
    dialog->setProgress(-1);
    EXPECT_EQ(dialog->progressLabel()->text(), QStringLiteral("..."));
    EXPECT_EQ(dialog->progressBar()->maximum(), 0);
    // The marker would be overwritten if the second negative value set the label again.
    dialog->progressLabel()->setText(QStringLiteral("marker"));
    dialog->setProgress(-5); // already busy: nothing changes
    EXPECT_EQ(dialog->progressLabel()->text(), QStringLiteral("marker"));
    // Returning to a percentage has to restore the range of 0 to 100, or the bar could not take
    // the value 30.
    dialog->setProgress(30);
    EXPECT_EQ(dialog->progressBar()->minimum(), 0);
    EXPECT_EQ(dialog->progressBar()->maximum(), 100);
    EXPECT_EQ(dialog->progressBar()->value(), 30);
    EXPECT_EQ(dialog->progressLabel()->text(), QStringLiteral("30%"));
    // QProgressBar ignores a value outside its range, so the bar stays at 30 while the label shows
    // the number it was given.
    dialog->setProgress(150);
    EXPECT_EQ(dialog->progressLabel()->text(), QStringLiteral("150%"));
    EXPECT_EQ(dialog->progressBar()->value(), 30);
}

TEST_F(DialogFixture, LinksAreReEmittedNeverOpenedAndEscapedDeviceTextStaysLiteral)
{
    QSignalSpy links(dialog, &CommonDialog::linkActivated);
    dialog->showTwoTexts(QStringLiteral("Lost"), QStringLiteral("See <a href=\"help\">help</a>"));
    EXPECT_FALSE(dialog->bodyLabel()->openExternalLinks());
    // Emitting the label's signal by hand stands for a click on the link, so the test needs no
    // text position to aim at.
    emit dialog->bodyLabel()->linkActivated(QStringLiteral("help"));
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.first().first().toString(), QStringLiteral("help"));

    // The name holds both tags and an entity. Escaped once and parsed once, it comes back
    // unchanged; unescaped, the tags would vanish and the entity would shrink to a single
    // ampersand.
    const QString deviceName = QStringLiteral("<b>Studio</b>&amp;");
    dialog->showTwoTexts(QStringLiteral("Lost"), QStringLiteral("Lost %1.").arg(deviceName.toHtmlEscaped()));
    // Parses the label's text as HTML, so the check is on what a reader would see and not on the
    // escaped source.
    QTextDocument doc;
    doc.setHtml(dialog->bodyLabel()->text());
    EXPECT_TRUE(doc.toPlainText().contains(deviceName));
}

} // namespace
