// The popup catalogue: texts, icons, buttons and sizes of every entry, the registry, parents,
// focus, and the texts that lupdate extracts from the shell's sources.
#include "OutsideTool.h"
#include "PopupCatalogue.h"
#include "PopupDialog.h"
#include "ShellDialogs.h"
#include "ShellTestSupport.h"

#include "ColourPalette.h"
#include "StyledWidgets.h"
#include "SwitcherFont.h"

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

// The main window as popups find it: by class name.
class SwitcherWindow : public QMainWindow {
    Q_OBJECT
};

namespace {

// The narrow strings of the table hold UTF-8, so they are decoded as such. The apostrophe U+2019
// in "Don’t Disconnect" takes three bytes there; read as Latin-1 it would become three characters
// and no longer match the button's text.
QString u(const char* s) { return QString::fromUtf8(s); }

// Ids whose texts hold a placeholder and which only the overload of createDialog with a text will
// build. build() chooses the overload by this list, so an entry that gains a placeholder has to be
// added here, or build() gets null back for it.
bool hasText(int id) { return id == 6 || id == 9 || id == 22; }

// Turns a row's title into what the popup should show. The row keeps the marker as translators see
// it, so the marker is replaced here with the text given to build(): entry 22 with "Input" becomes
// "Reset Input labels?". Other entries pass through unchanged.
QString expectedTitle(const CatalogueRow& row, const QString& text)
{
    QString t = u(row.title);
    // This entry marks its place with %L1, which a search for "%1" would not find because the L
    // stands between the two characters; hence its own branch.
    if (row.id == 6)
        return t.replace(QStringLiteral("%L1"), text);
    if (hasText(row.id))
        return t.replace(QStringLiteral("%1"), text);
    return t;
}

// Brings both pictures to one pixel format, since a grabbed widget and a loaded icon may come back
// as images of different formats.
QImage imageOf(const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

// Creates an entry through the overload that accepts its id; `text` has no effect for ids without
// a placeholder. The caller owns the popup. Its destruction also takes it out of
// PopupDialog::dialogs(), and the tests that expect an empty registry depend on that.
std::unique_ptr<PopupDialog> build(int id, const QString& text = QStringLiteral("Input"))
{
    return std::unique_ptr<PopupDialog>(hasText(id) ? PopupDialog::createDialog(id, text, nullptr)
                                                    : PopupDialog::createDialog(id, nullptr));
}

TEST(PopupCatalogue, EveryEntryHasItsTextsIconButtonsAndSize)
{
    for (const CatalogueRow& row : kCatalogue) {
        // The id also indexes s_popupNames, so each row's id has to be a valid position in that
        // array.
        SCOPED_TRACE(testing::Message() << "id " << row.id << " " << PopupDialog::s_popupNames[row.id]);
        auto d = build(row.id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->title(), expectedTitle(row, QStringLiteral("Input")));
        QString description = u(row.description);
        // Entry 22 is the one row with a marker in its description too; entries 6 and 9 carry
        // theirs in the title alone.
        if (row.id == 22)
            description.replace(QStringLiteral("%1"), QStringLiteral("Input"));
        EXPECT_EQ(d->description(), description);
        EXPECT_EQ(d->windowTitle(), u(row.windowTitle));

        // Buttons: the rejecting one first (left), the first created is the default.
        QStringList texts;
        for (StyledPushButton* b : d->buttons())
            texts << b->text();
        QStringList expected;
        // A row without a rejecting button holds an empty string, not a null pointer, because the
        // first character is read here. Such a popup is expected to have the accepting button
        // alone.
        if (*row.reject)
            expected << u(row.reject);
        expected << u(row.accept);
        EXPECT_EQ(texts, expected);
        ASSERT_FALSE(d->buttons().isEmpty());
        // With two buttons the first is the rejecting one, so the default answer is the refusal.
        // ReturnPressesTheRejectingButtonWhenThereAreTwo shows the effect on the keyboard.
        EXPECT_TRUE(d->buttons().first()->isDefault());
        for (int i = 1; i < d->buttons().size(); ++i)
            EXPECT_FALSE(d->buttons()[i]->isDefault());

        // Icon: red for errors, white for warnings.
        const SwitcherPixmap icon(QString::fromLatin1(row.red ? PopupDialog::kRedIcon : PopupDialog::kWhiteIcon));
        const SwitcherPixmap other(QString::fromLatin1(row.red ? PopupDialog::kWhiteIcon : PopupDialog::kRedIcon));
        ASSERT_FALSE(icon.isNull());
        const int iconWidth = icon.logicalWidth();
        // The text column starts 50 to the right of the icon's width and gives up in width what
        // the icon takes. An icon 60 wide gives a left edge of 110 and a width of 385; the two add
        // up to 495 for any icon, which leaves 30 of the 525 as right margin.
        EXPECT_EQ(d->textLeft(), iconWidth + 50);
        EXPECT_EQ(d->textWidth(), 445 - iconWidth);

        // Sizes: 525 wide; 216 high with 21 between the buttons when the description breaks a
        // line, else 200 and 11.
        const bool multiLine = description.contains('\n');
        EXPECT_EQ(d->width(), 525);
        // Equal minimum and maximum fix the height. Entry 0, whose description is one blank, gets
        // 200; entry 22, whose description breaks once, gets 216.
        EXPECT_EQ(d->minimumHeight(), multiLine ? 216 : 200);
        EXPECT_EQ(d->maximumHeight(), multiLine ? 216 : 200);
        EXPECT_EQ(d->buttonLayout()->spacing(), multiLine ? 21 : 11);
        EXPECT_EQ(d->titleRect().top(), d->getTitleBarHeight() + 30);
        // QRect::bottom() is the last row inside the rectangle, so the 6 leaves five empty rows. A
        // title with top 50 and height 20 has its bottom at 69 and the description starts at 75.
        EXPECT_EQ(d->descriptionRect().top(), d->titleRect().bottom() + 6);
        // Every line of the title counts towards its height.
        const int titleLines = d->title().count('\n') + 1;
        // Two pixels of slack are allowed against the font's line spacing. With a spacing of 16, a
        // title of two lines must be at least 30 high, which a rectangle measured for one line
        // would miss.
        EXPECT_GE(d->titleRect().height(), titleLines * QFontMetrics(SwitcherFont(7, 1, false)).lineSpacing() - 2);

        // The painted popup shows the right icon.
        d->resize(d->width(), d->minimumHeight());
        // grab() renders the widget without showing it, so the size has to be set by hand first;
        // no layout pass of a visible window does it here.
        QPixmap shot = d->grab();
        const QPoint at = PopupDialog::iconPosition();
        const QImage painted = imageOf(shot).copy(QRect(at, icon.logicalSize()));
        const QImage wanted = imageOf(icon.scaled(icon.logicalSize()));
        (void)other;
        // One pixel in the middle of the icon is compared, so smoothing at the edges has no
        // influence on the result.
        EXPECT_EQ(painted.pixel(iconWidth / 2, icon.logicalHeight() / 2), wanted.pixel(iconWidth / 2, icon.logicalHeight() / 2));
    }
}

// The two overloads divide the ids between them: the plain one refuses entries that need a text,
// the other refuses entries that have no place for one, and both give null for ids outside the
// catalogue.
TEST(PopupCatalogue, IdsOutsideEachVariantGiveNull)
{
    for (int id : {6, 9, 22, 30, -1, 100})
        EXPECT_EQ(PopupDialog::createDialog(id, nullptr), nullptr) << id;
    // Runs one step past each end of the catalogue, whose ids go from 0 to 29.
    for (int id = -1; id <= 30; ++id)
        if (!hasText(id)) {
            EXPECT_EQ(PopupDialog::createDialog(id, QStringLiteral("x"), nullptr), nullptr) << id;
        }
    EXPECT_EQ(PopupDialog::createRecordingStreamingWarningDialog(false, false, nullptr), nullptr);
    // A refused id must leave nothing behind in the registry. The check also needs the popups of
    // earlier tests to be gone, which the unique_ptr of each test sees to.
    EXPECT_TRUE(PopupDialog::dialogs().isEmpty());
}

TEST(PopupCatalogue, RecordingAndStreamingPickTheirEntry)
{
    struct Case {
        bool recording, streaming;
        int id;
    } cases[] = {{true, false, 27}, {false, true, 28}, {true, true, 29}};
    for (const Case& c : cases) {
        std::unique_ptr<PopupDialog> d(PopupDialog::createRecordingStreamingWarningDialog(c.recording, c.streaming, nullptr));
        ASSERT_NE(d, nullptr);
        // Here the id serves as array index, so the rows of kCatalogue have to stand in id order
        // without gaps. The raw title can be compared because entries 27 to 29 have no
        // placeholder.
        EXPECT_EQ(d->title(), u(kCatalogue[c.id].title));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Video Standard"));
    }
}

TEST(PopupCatalogue, TextEntriesFillTheirPlaceholders)
{
    auto reset = build(22, QStringLiteral("Input"));
    EXPECT_EQ(reset->title(), QStringLiteral("Reset Input labels?"));
    EXPECT_EQ(reset->description(), QStringLiteral("All Input labels will be changed back to their\nfactory default values."));
    // The number arrives as text and is put in as it stands. The title reads "1234 frames" without
    // a group separator, although the marker %L1 is the one QString uses for localised numbers.
    auto clip = build(6, QStringLiteral("1234"));
    EXPECT_TRUE(clip->title().startsWith(QStringLiteral("The clip player has a maximum of 1234 frames\n")));
    auto product = build(9, QStringLiteral("IXOR Mini"));
    EXPECT_EQ(product->title(), QStringLiteral("The file you are trying to restore is from an\nIXOR Mini"));
}

TEST(PopupCatalogue, ExactCharactersOfTheQuotedTexts)
{
    // The source text is the key under which Qt looks up a translation, so even a changed
    // apostrophe or a dropped blank at the end would lose it. Entries 18 and 20 use the
    // typographic apostrophe, entry 17 the plain one.
    auto d18 = build(18), d20 = build(20), d17 = build(17), d13 = build(13), d14 = build(14), d0 = build(0);
    EXPECT_EQ(d18->buttons().first()->text(), QString::fromUtf8("Don\u2019t Disconnect"));
    EXPECT_EQ(d20->buttons().first()->text(), QString::fromUtf8("Don\u2019t Disconnect"));
    EXPECT_EQ(d17->buttons().first()->text(), QStringLiteral("Don't Exit"));
    EXPECT_TRUE(d13->description().endsWith(QStringLiteral("media pool. ")));
    EXPECT_TRUE(d14->description().endsWith(QStringLiteral("restart the switcher. ")));
    // Entry 0: one blank, so the short layout and nothing visible.
    EXPECT_EQ(d0->description(), QStringLiteral(" "));
    EXPECT_EQ(d0->minimumHeight(), 200);
}

// A description wider than its column breaks at word boundaries and the popup grows to hold
// every line above its buttons.
TEST(PopupDialog, ALongDescriptionIsShownWhole)
{
    // The first text has a line break and a second line that is too wide; the second has no break
    // at all, so a height chosen by looking for a newline alone would be too small for it.
    const QString lines[] = {
        QStringLiteral("/home/operator/Profiles/show1 2026-05-14 14-03-09.xml was not written completely.\n"
                       "Macros: Error(s) occurred when writing 'Macro[0]' node to XML."),
        QStringLiteral("Macros: Error(s) occurred when writing 'Macro[0]' node to XML, and a few words more to be sure."),
    };
    for (const QString& text : lines) {
        PopupDialog d(nullptr, PopupDialog::kWhiteIcon, QStringLiteral("Save failed"), text, QStringLiteral("OK"), QString());
        d.resize(d.width(), d.minimumHeight());
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        // Measures the wrapped text independently of the popup: the column has the popup's own
        // width, and a height of 10000 stands for no limit.
        const QRect needed = QFontMetrics(SwitcherFont(9, 1, false))
                                 .boundingRect(QRect(0, 0, d.textWidth(), 10000), Qt::TextWordWrap, text);
        // Guards the test itself. size() measures without wrapping, so equal heights would mean
        // that the text fits its lines in this font and that the checks below prove nothing.
        EXPECT_GT(needed.height(), QFontMetrics(SwitcherFont(9, 1, false)).size(0, text).height()) << "not wider than a line";
        EXPECT_GE(d.descriptionRect().height(), needed.height());
        ASSERT_FALSE(d.buttons().isEmpty());
        // A button's position is relative to its parent widget; mapping it to the popup gives the
        // coordinates that descriptionRect() uses.
        const QPoint buttonTop = d.buttons().first()->mapTo(&d, QPoint(0, 0));
        EXPECT_LT(d.descriptionRect().bottom(), buttonTop.y());
        EXPECT_EQ(d.height(), d.minimumHeight());
    }
}

TEST(PopupDialog, ReturnPressesTheRejectingButtonWhenThereAreTwo)
{
    auto d = build(PopupDialog::DeleteMacro);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    QTest::keyClick(d.get(), Qt::Key_Return);
    // A dialog that nobody answered also reports 0, the value of Rejected. That the popup is no
    // longer visible is what shows that the key reached a button.
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);

    auto ok = build(PopupDialog::ProfileWrongFile);
    ok->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ok.get()));
    QTest::keyClick(ok.get(), Qt::Key_Return);
    EXPECT_EQ(ok->result(), QDialog::Accepted);
}

TEST(PopupDialog, ClickingTheButtonsAcceptsOrRejects)
{
    auto d = build(PopupDialog::ChangeVideoMode);
    d->show();
    // Index 1 is the accepting button, because the rejecting one stands first whenever there are
    // two.
    QTest::mouseClick(d->buttons()[1], Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    d->show();
    QTest::mouseClick(d->buttons()[0], Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST(PopupDialog, CloseAllRejectsOnlyVisiblePopupsAndKeepsThemRegistered)
{
    auto shown = build(PopupDialog::DeleteMacro);
    auto hidden = build(PopupDialog::ProfileWrongFile);
    EXPECT_EQ(PopupDialog::dialogs().size(), 2);
    // Starts as true so that false at the end can only come from the timer's lambda having run.
    bool hiddenWasVisible = true;
    // exec() below blocks in its own event loop, so closeAll has to be queued beforehand; the zero
    // timer fires as soon as that loop runs. The captured locals outlive the call because exec()
    // returns before they go out of scope.
    QTimer::singleShot(0, [&] {
        PopupDialog::closeAll();
        hiddenWasVisible = hidden->isVisible();
    });
    // A guard in case closeAll failed: the accepting button ends the loop with 1.
    QTimer::singleShot(3000, shown.get(), &QDialog::accept);
    EXPECT_EQ(shown->exec(), QDialog::Rejected);
    EXPECT_FALSE(hiddenWasVisible);
    EXPECT_EQ(hidden->result(), 0);
    EXPECT_EQ(PopupDialog::dialogs().size(), 2);
    // The address is kept for a lookup in the registry only; after the reset it must not be
    // dereferenced.
    PopupDialog* raw = hidden.get();
    hidden.reset();
    EXPECT_FALSE(PopupDialog::dialogs().contains(raw));
    // Closing hid the popup but left it registered; its destruction removes it. It also cancels
    // the guard timer if that is still pending, since the popup is the timer's receiver, so the
    // guard cannot fire into a later test.
    shown.reset();
    EXPECT_TRUE(PopupDialog::dialogs().isEmpty());
}

TEST(PopupDialog, ParentIsTheWindowOfTheGivenWidgetOrTheMainWindow)
{
    QDialog settings;
    auto* page = new QWidget(&settings);
    auto* control = new QWidget(page);
    // The widget deep inside the page leads to the dialog that is its window, and that dialog
    // becomes the parent. The popup is declared after `settings` and so destroyed first; in the
    // other order the parent would delete a child that the unique_ptr still owns. The same holds
    // for `top` and `window` below.
    std::unique_ptr<PopupDialog> d(PopupDialog::createDialog(PopupDialog::ProfileWrongFile, control));
    EXPECT_EQ(d->parentWidget(), &settings);

    EXPECT_EQ(PopupDialog::getTopWindow(nullptr), nullptr);
    // Creating the window is enough for getTopWindow to find it, even while it is hidden. The null
    // result just before requires that no other test leaves a window of this class behind.
    SwitcherWindow window;
    EXPECT_EQ(PopupDialog::getTopWindow(nullptr), &window);
    std::unique_ptr<PopupDialog> top(PopupDialog::createDialog(PopupDialog::ProfileWrongFile, nullptr));
    EXPECT_EQ(top->parentWidget(), &window);
}

TEST(PopupDialog, TwoPopupsDoNotFightForTheFocus)
{
    auto first = build(PopupDialog::ProfileWrongFile);
    auto second = build(PopupDialog::DeleteMacro);
    first->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first.get()));
    second->show();
    second->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second.get()));
    // Counts how often the active window changes during 200 ms of event handling. Two popups that
    // each took the focus back on losing it would make this number grow, even if the right one
    // happened to be active at the end.
    int switches = 0;
    QWidget* last = QApplication::activeWindow();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (QApplication::activeWindow() != last) {
            ++switches;
            last = QApplication::activeWindow();
        }
    }
    EXPECT_EQ(QApplication::activeWindow(), second.get());
    EXPECT_EQ(switches, 0);
}

TEST(PopupDialog, APopupOverAModalDialogKeepsTheFocus)
{
    QDialog host;
    host.setModal(true);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    auto popup = build(PopupDialog::ChangeLanguage);
    QWidget* activeDuringExec = nullptr;
    // Runs inside exec() and has to reject at its end, or exec() would not return. The active
    // window is recorded before that, because closing the popup hands the focus back to `host`.
    QTimer::singleShot(0, [&] {
        const bool active = QTest::qWaitForWindowActive(popup.get());
        EXPECT_TRUE(active);
        runEventsFor(100);
        activeDuringExec = QApplication::activeWindow();
        popup->reject();
    });
    popup->exec();
    EXPECT_EQ(activeDuringExec, popup.get());
}

TEST(PopupDialog, RichTextReplacesThePlainDescription)
{
    auto d = build(PopupDialog::ProfileWrongFile);
    d->setRichText(QStringLiteral("line one\nline <b>two</b>"));
    EXPECT_TRUE(d->description().isEmpty());
    QLabel* label = d->descriptionLabel();
    // The popup itself has not been shown, so isVisible() would be false for every child.
    // isHidden() tells whether the label was hidden explicitly.
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), QStringLiteral("line one<br>line <b>two</b>"));
    EXPECT_EQ(label->textFormat(), Qt::RichText);
    EXPECT_EQ(label->pos(), d->descriptionRect().topLeft());
    EXPECT_TRUE(label->openExternalLinks());
    EXPECT_EQ(label->palette().color(QPalette::Active, QPalette::WindowText), ColourPalette::kWolfGrey);
    // The line break in the rich text counts as one in a plain description does, so the taller
    // size applies.
    EXPECT_EQ(d->minimumHeight(), 216);
}

TEST(DeprecatedSwitcherDialog, NamesTheLastRevisionAndLinksTheSupportPage)
{
    DeprecatedSwitcherDialog d;
    EXPECT_EQ(d.title(), QStringLiteral("Software Incompatibility"));
    ASSERT_EQ(d.buttons().size(), 1);
    EXPECT_EQ(d.buttons()[0]->text(), QStringLiteral("OK"));
    // Setting the revision fills both places of the dialog's text, the version number and the
    // link. The label holds rich text, so the two line breaks of the source text come out as two
    // <br>, which the count below confirms.
    d.setMaxRevision(QStringLiteral("7.3"));
    const QString text = d.descriptionLabel()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("Please use IXOR Switcher 7.3 or earlier.")));
    const QString link = QStringLiteral("<a style=\"color: %1\" href=\"https://www.example.com/support\">www.example.com/support</a>")
                             .arg(ColourPalette::kWolfGrey.name());
    EXPECT_TRUE(text.endsWith(QStringLiteral("the software at ") + link)) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("<br>")), 2);
}

// ---- lupdate ------------------------------------------------------------------------------------

struct Message {
    // `comment` is the disambiguation given with a text in the sources; it is empty when there is
    // none. lupdate keeps texts that differ only in it as separate messages, so all three fields
    // are needed to identify one.
    QString context, source, comment;
};

// Runs lupdate over the sources and reads the resulting .ts file back as a flat list. If the tool
// fails or its file cannot be parsed, the list is empty and `error`, which must not be null, says
// why. The temporary folder goes with the function, so nothing of the file remains.
std::vector<Message> extract(const QStringList& sources, QString* error)
{
    QTemporaryDir dir;
    const QString ts = dir.filePath(QStringLiteral("shell.ts"));
    // Source locations are left out of the file, as the test compares only texts. The limit of
    // 30000 ms keeps a hanging tool from stopping the whole run.
    const outsidetool::Result lupdate =
        outsidetool::run(QStringLiteral(IXOR_LUPDATE),
                         QStringList{QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none")} +
                             sources + QStringList{QStringLiteral("-ts"), ts},
                         outsidetool::within(30000));
    if (!lupdate) {
        *error = QString::fromStdString(lupdate.why);
        return {};
    }
    QFile file(ts);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file)) {
        *error = QStringLiteral("unreadable ") + ts;
        return {};
    }
    std::vector<Message> out;
    const QDomNodeList contexts = doc.elementsByTagName(QStringLiteral("context"));
    for (int i = 0; i < contexts.size(); ++i) {
        const QDomElement c = contexts.at(i).toElement();
        const QString name = c.firstChildElement(QStringLiteral("name")).text();
        // A message without a comment element gives a null element here, whose text() is an empty
        // string; has() in the test below treats a null comment the same way.
        for (QDomElement m = c.firstChildElement(QStringLiteral("message")); !m.isNull();
             m = m.nextSiblingElement(QStringLiteral("message")))
            out.push_back({name, m.firstChildElement(QStringLiteral("source")).text(),
                           m.firstChildElement(QStringLiteral("comment")).text()});
    }
    return out;
}

TEST(ShellTranslations, LupdateExtractsEveryTextWithItsContextAndComment)
{
    QString error;
    const auto messages = extract(QString::fromUtf8(IXOR_SHELL_TR_SOURCES).split('|'), &error);
    ASSERT_FALSE(messages.empty()) << error.toStdString();
    // Looks for an exact match of context, text and comment. A comment that was changed in the
    // sources but not in the table counts as missing, because a translation filed under the old
    // comment would no longer be found.
    auto has = [&](const char* context, const char* source, const char* comment) {
        for (const Message& m : messages)
            if (m.context == QLatin1String(context) && m.source == QString::fromUtf8(source) &&
                m.comment == QString::fromUtf8(comment ? comment : ""))
                return true;
        return false;
    };
    for (const CatalogueRow& row : kCatalogue) {
        SCOPED_TRACE(testing::Message() << "id " << row.id);
        EXPECT_TRUE(has("PopupDialog", row.title, row.titleComment)) << row.title;
        if (row.id != 0) {
            EXPECT_TRUE(has("PopupDialog", row.description, row.descriptionComment)) << row.description;
        }
        EXPECT_TRUE(has("PopupDialog", row.accept, row.acceptComment)) << row.accept;
        if (*row.reject) {
            EXPECT_TRUE(has("PopupDialog", row.reject, row.rejectComment)) << row.reject;
        }
        // Like `reject`, a missing window title is an empty string in the row, and there is
        // nothing to extract for it.
        if (*row.windowTitle) {
            EXPECT_TRUE(has("PopupDialog", row.windowTitle, row.windowTitleComment)) << row.windowTitle;
        }
    }
    // Entry 0's single blank is not translated.
    EXPECT_FALSE(has("PopupDialog", " ", nullptr));

    struct Other {
        const char *context, *source, *comment;
    } others[] = {
        {"MainFooter", "Switcher", nullptr},
        {"MainFooter", "Media", nullptr},
        {"MainFooter", "Audio", nullptr},
        {"MainFooter", "Camera", "camera control tab"},
        {"DisconnectedBody", "No Switcher Connected.", "main page, when no switcher connected"},
        {"DeprecatedSwitcherDialog", "Software Incompatibility", "error dialog title"},
        {"DeprecatedSwitcherDialog", "OK", "dialog button"},
        {"DeprecatedSwitcherDialog",
         "Software update is not possible for this switcher model.\nPlease use IXOR Switcher %1 or earlier. You can find\nthe software at %2",
         "error dialog text; %1 is the version number, %2 is a URL to Corvane support website"},
        {"LanguageDialog", "IXOR Connection",
         "Language dialog title appears as 'IXOR Connection'. Only translate 'IXOR' and ' Connection'"},
        {"LanguageDialog", "Set Software Language to:", "language set up dialog"},
        {"LanguageDialog", "Transition Control:", "language set up dialog"},
        {"LanguageDialog", "Programme / Preview", "language set up dialog"},
        {"LanguageDialog", "A / B Direct", "language set up dialog"},
        {"LanguageDialog", "Continue", "language set up dialog button"},
    };
    for (const Other& o : others)
        EXPECT_TRUE(has(o.context, o.source, o.comment)) << o.context << ": " << o.source;
    // The program's name in the header and the splash texts are not translated.
    EXPECT_FALSE(has("MainHeader", "IXOR Software Control", nullptr));
}

} // namespace

#include "test_popup.moc"
