// The settings page: Save follows the worst tab, Cancel and Save run the device's step before
// the close request, tab switching notifications and alert marks, hidden tabs, and the footer.
#include "CardButtons.h"
#include "CommonGui.h"
#include <QHBoxLayout>
#include "CardSections.h"
#include "CustomLineEdit.h"
#include "DemoSettingsTab.h"
#include "SettingsPage.h"
#include "SettingsTab.h"

#include <QApplication>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QtTest>

#include <gtest/gtest.h>

namespace {

class CountingTab : public SettingsTab {
public:
    CountingTab() : SettingsTab(nullptr)
    {
        addLabelRow(QStringLiteral("Name:"), QStringLiteral("x"));
        endSettingsTab();
    }
    void onTabSelected() override { log << "selected"; }
    void onTabDeselected() override { log << "deselected"; }
    QStringList log;
};

class CountingPage : public SettingsPage {
public:
    CountingPage() : SettingsPage(nullptr) {}
    void applyChanges() override { steps << "apply"; }
    void recallRemotePreset() override { steps << "recall"; }
    void refreshPage() override { steps << "refresh"; }
    QStringList steps;
};

TEST(SetupSettingsPage, SaveFollowsTheWorstTab)
{
    CountingPage page;
    auto* a = new CountingTab;
    auto* b = new CountingTab;
    EXPECT_EQ(page.addTab(a, QStringLiteral("General")), 0);
    EXPECT_EQ(page.addTab(b, QStringLiteral("Network")), 1);
    EXPECT_EQ(page.numTabs(), 2);
    EXPECT_EQ(page.getTab(QStringLiteral("Network")), b);
    EXPECT_EQ(page.getTab(QStringLiteral("network")), nullptr);
    EXPECT_EQ(page.getTab(5), nullptr);
    EXPECT_TRUE(page.footer()->saveButton()->isEnabled()); // nothing edited
    a->setSettingsStatus(SettingsPage::SettingsChanged);
    EXPECT_TRUE(page.footer()->saveButton()->isEnabled());
    b->setSettingsStatus(SettingsPage::SettingsInvalid);
    EXPECT_FALSE(page.footer()->saveButton()->isEnabled());
    EXPECT_EQ(page.tabbedPages()->status(), SettingsPage::SettingsInvalid);
    b->setSettingsStatus(SettingsPage::SettingsChanged);
    EXPECT_TRUE(page.footer()->saveButton()->isEnabled());
    EXPECT_EQ(page.tabbedPages()->status(), SettingsPage::SettingsChanged);
    page.enableSaveButton(false);
    EXPECT_FALSE(page.footer()->saveButton()->isEnabled());
    page.enableSaveButton(true);
    EXPECT_TRUE(page.footer()->saveButton()->isEnabled());
}

TEST(SetupSettingsPage, CancelAndSaveRunTheDeviceStepThenAskToClose)
{
    CountingPage page;
    page.addTab(new CountingTab, QStringLiteral("General"));
    page.resize(620, 500);
    page.show();
    QStringList order;
    QObject::connect(&page, &SettingsPage::closePage, [&] { order = page.steps; order << "close"; });
    QTest::mouseClick(page.footer()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(order, QStringList({"recall", "close"}));
    page.steps.clear();
    QTest::mouseClick(page.footer()->saveButton(), Qt::LeftButton);
    EXPECT_EQ(order, QStringList({"apply", "close"}));
}

TEST(SetupSettingsPage, SaveFinishesAnEditInProgressFirst)
{
    CountingPage page;
    auto* tab = new DemoSettingsTab(nullptr);
    page.addTab(tab, QStringLiteral("Network"));
    page.resize(620, 600);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    auto* edit = new CustomLineEdit(tab->content());
    edit->setDefaultText(QStringLiteral("a"));
    edit->show();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("b"));
    QSignalSpy finished(edit, &CustomLineEdit::editingFinishedWithNewText);
    QTest::mouseClick(page.footer()->saveButton(), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(page.steps, QStringList({"apply"}));
}

TEST(SetupSettingsPage, TabSwitchingNotifiesOnlyRealChangesAndMarksInvalidTabs)
{
    SettingsPage page(nullptr);
    CountingTab* tabs[3] = {new CountingTab, new CountingTab, new CountingTab};
    for (int i = 0; i < 3; ++i)
        page.addTab(tabs[i], QStringLiteral("Tab %1").arg(i));
    page.show();
    CardTabbedPages* pages = page.tabbedPages();
    EXPECT_TRUE(pages->tabButton(0)->isChecked());
    QTest::mouseClick(pages->tabButton(0), Qt::LeftButton);
    EXPECT_TRUE(tabs[0]->log.isEmpty());
    page.selectTab(2);
    EXPECT_EQ(page.currentTab(), 2);
    EXPECT_TRUE(tabs[2]->log.isEmpty());
    QTest::mouseClick(pages->tabButton(1), Qt::LeftButton);
    EXPECT_EQ(tabs[0]->log, QStringList({"deselected"}));
    EXPECT_EQ(tabs[1]->log, QStringList({"selected"}));
    EXPECT_EQ(page.currentTab(), 1);

    tabs[1]->setSettingsStatus(SettingsPage::SettingsInvalid);
    QTest::mouseClick(pages->tabButton(2), Qt::LeftButton);
    EXPECT_TRUE(pages->tabButton(1)->isAlertVisible());
    tabs[1]->setSettingsStatus(SettingsPage::SettingsChanged);
    EXPECT_FALSE(pages->tabButton(1)->isAlertVisible());
    pages->setTabAlertVisible(7, true); // no such tab: nothing
}

TEST(SetupSettingsPage, TabBarGeometryAndHiddenTabs)
{
    SettingsPage page(nullptr);
    page.addTab(new CountingTab, QStringLiteral("General"));
    page.addTab(new CountingTab, QStringLiteral("Audio"));
    CardTabbedPages* pages = page.tabbedPages();
    TabButton* general = pages->tabButton(0);
    const QFontMetrics m(CommonGui::font(CommonGui::Regular13));
    const int tw = m.horizontalAdvance(QStringLiteral("General"));
    EXPECT_EQ(general->size(), QSize(tw + 24, 36));
    EXPECT_EQ(general->textRect(), QRect(QPoint(0, m.descent() - m.height() + 21), QPoint(tw + 13, m.descent() + 20)));
    QHBoxLayout* bar = pages->tabBar();
    // The 26-pixel strut, 30 pixels, General, 15, Audio, 15, stretch.
    ASSERT_EQ(bar->count(), 7);
    EXPECT_EQ(bar->itemAt(0)->sizeHint().height(), 26);
    EXPECT_EQ(bar->itemAt(1)->spacerItem()->sizeHint().width(), 30);
    EXPECT_EQ(bar->itemAt(2)->widget(), general);
    EXPECT_EQ(bar->itemAt(3)->spacerItem()->sizeHint().width(), 15);
    EXPECT_EQ(bar->itemAt(4)->widget(), pages->tabButton(1));
    page.showTab(QStringLiteral("Audio"), false);
    EXPECT_TRUE(pages->tabButton(1)->isHidden());
    EXPECT_EQ(bar->itemAt(5)->spacerItem()->sizeHint(), QSize(0, 0));
    page.showTab(QStringLiteral("Audio"), true);
    EXPECT_FALSE(pages->tabButton(1)->isHidden());
    EXPECT_EQ(bar->itemAt(5)->spacerItem()->sizeHint(), QSize(15, 1));
    page.showTab(QStringLiteral("Nope"), false);
    EXPECT_FALSE(pages->tabButton(0)->isHidden());
}

TEST(SetupSettingsPage, FooterButtonsAndMenu)
{
    SettingsPage page(nullptr);
    CardFooter* footer = page.footer();
    EXPECT_EQ(footer->height(), 66);
    EXPECT_EQ(footer->objectName(), QStringLiteral("cardFooter"));
    EXPECT_EQ(footer->cancelButton()->geometry(), QRect(348, 21, 112, 24));
    EXPECT_EQ(footer->saveButton()->geometry(), QRect(478, 21, 112, 24));
    EXPECT_EQ(footer->settingsButton()->pos(), QPoint(36, (66 - 24) / 2));
    QSignalSpy pushed(footer, &CardFooter::settingsButtonPushed);
    page.show();
    QTest::mouseClick(footer->settingsButton(), Qt::LeftButton);
    EXPECT_EQ(pushed.count(), 1);
    EXPECT_FALSE(footer->settingsMenu()->isVisible()); // empty: nothing opens

    QSignalSpy tags(&page, &SettingsPage::menuOptionPressed);
    QAction* reset = page.addMenuOption(QStringLiteral("Factory reset"), 7);
    page.addSeparator();
    reset->trigger();
    ASSERT_EQ(tags.count(), 1);
    EXPECT_EQ(tags.first().first().toInt(), 7);
    page.clearMenu();
    EXPECT_TRUE(footer->settingsMenu()->isEmpty());

    page.setIsImmediateApply(false);
    EXPECT_TRUE(footer->saveButton()->isHidden());
    page.setIsImmediateApply(true);
    page.setDeviceHasNoSettings();
    EXPECT_EQ(footer->saveButton()->text(), QStringLiteral("Close"));
    EXPECT_TRUE(footer->cancelButton()->isHidden());
    EXPECT_EQ(footer->saveButton()->pos(), QPoint(478, 21));
}

TEST(SetupSettingsPage, PopupMenusFindOptionsById)
{
    CardPopupMenu menu(nullptr);
    menu.beginExclusiveGroup();
    QAction* first = menu.addOption(QStringLiteral("One"), 1, true);
    QAction* second = menu.addOption(QStringLiteral("Again"), 1, true);
    menu.endExclusiveGroup();
    QAction* loose = menu.addOption(QStringLiteral("Loose"), 2, false);
    EXPECT_EQ(menu.actions().size(), 3);
    menu.selectOption(1, true);
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(first->isChecked());
    EXPECT_EQ(first->actionGroup(), second->actionGroup());
    EXPECT_EQ(loose->actionGroup(), nullptr);
    EXPECT_FALSE(loose->isCheckable());
    menu.selectOption(99, true); // no such option
    // After clear() the ids name nothing; new options take them again.
    menu.clear();
    EXPECT_EQ(menu.option(1), nullptr);
    EXPECT_EQ(menu.option(2), nullptr);
    menu.selectOption(1, true);
    QAction* fresh = menu.addOption(QStringLiteral("Fresh"), 2, true);
    EXPECT_EQ(menu.option(2), fresh);
    menu.selectOption(2, true);
    EXPECT_TRUE(fresh->isChecked());

    BookmarkMenu bookmarks(nullptr);
    QSignalSpy picked(&bookmarks, &BookmarkMenu::bookmarkSelected);
    bookmarks.addBookmark(QStringLiteral("Top"));
    bookmarks.addBookmark(QStringLiteral("Audio"));
    EXPECT_EQ(bookmarks.size(), QSize(94, 82));
    auto buttons = bookmarks.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons.at(1)->pos(), QPoint(0, 41));
    buttons.at(1)->click();
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.first().first().toInt(), 1);
    BookmarkSelector selector(nullptr);
    EXPECT_EQ(selector.size(), QSize(145, 29));
    EXPECT_EQ(selector.text(), QStringLiteral("Jump to"));
}

TEST(SetupCommittedEdits, EscapeAndUnacceptableTextReturnToTheCommittedText)
{
    QWidget window;
    auto* port = new IpPortEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const struct {
        const char* text;
        QValidator::State state;
    } ports[] = {{"80", QValidator::Intermediate}, {"1024", QValidator::Acceptable}, {"49151", QValidator::Acceptable},
                 {"0", QValidator::Invalid},       {"01024", QValidator::Invalid},   {"49152", QValidator::Intermediate}};
    for (const auto& c : ports) {
        QString t = QString::fromLatin1(c.text);
        int pos = 0;
        EXPECT_EQ(port->validator()->validate(t, pos), c.state) << c.text;
    }
    port->setDefaultText(QStringLiteral("9977"));
    port->setFocus();
    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("80"));
    other->setFocus(); // unacceptable: back to the committed text
    EXPECT_EQ(port->text(), QStringLiteral("9977"));

    QSignalSpy newText(port, &CustomLineEdit::editingFinishedWithNewText);
    port->setFocus();
    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("2048"));
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(newText.count(), 1);
    EXPECT_EQ(port->committedText(), QStringLiteral("9977"));
    port->setFocus();
    QTest::keyClick(port, Qt::Key_Escape);
    EXPECT_EQ(port->text(), QStringLiteral("9977"));

    auto* address = new IpAddressEdit(&window);
    address->setDefaultText(QStringLiteral("10.0.0.1"));
    address->show();
    address->setFocus();
    address->selectAll();
    QTest::keyClicks(address, QStringLiteral("300.1"));
    EXPECT_NE(address->text(), QStringLiteral("300.1")); // refused while typing
    address->setText(QStringLiteral("10.0."));
    other->setFocus();
    EXPECT_EQ(address->text(), QStringLiteral("10.0.0.1"));
    address->discardEdits();
    address->clearText();
    EXPECT_TRUE(address->text().isEmpty());
    EXPECT_TRUE(address->committedText().isEmpty());
    EXPECT_TRUE(address->styleSheet().isEmpty());
}

} // namespace
