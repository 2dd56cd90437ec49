// Geometry and behaviour of the settings page and its tabs on the offscreen platform: tab
// buttons and their sides, sections and separators, headers and bookmarks, rows and the lookup
// of the row holding a control.
#include "CardButtons.h"
#include "CardSections.h"
#include "CommonGui.h"
#include "KavoSettingsPage.h"
#include "SettingsPage.h"
#include "SettingsWidgets.h"
#include "SetupColourPalette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A tab with nothing to apply or revert, enough for tests that look only at layout and navigation.
class PlainTab : public KavoSettingsTab {
public:
    using KavoSettingsTab::KavoSettingsTab;
    void revertChanges() override {}
    void applyChanges() override {}
};

// Laying out one widget resizes its children, which can post new layout requests for them. One
// pass may therefore not reach the innermost widgets, so several rounds are run before any
// geometry is read.
void settleLayouts()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
}

} // namespace

TEST(KavoPage, TabButtonsSidesAndSelection)
{
    // Without parent or device: tabs and their buttons must work on their own.
    KavoSettingsPage page(nullptr, nullptr);
    page.resize(620, 600);
    EXPECT_TRUE(page.footer()->settingsButton()->isHidden());
    const QStringList titles = {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third"),
                                QStringLiteral("Fourth")};
    const KavoSettingsPage::Side sides[] = {KavoSettingsPage::Left, KavoSettingsPage::Left, KavoSettingsPage::Right,
                                            KavoSettingsPage::Right};
    QVector<PlainTab*> tabs;
    for (int i = 0; i < 4; ++i) {
        tabs << new PlainTab(nullptr);
        // The index follows the order of adding, whatever side the button is on.
        EXPECT_EQ(page.addTab(tabs.last(), titles[i], sides[i]), i);
    }
    // The page has to be shown before positions are read, because hidden widgets are not laid out.
    page.show();
    settleLayouts();
    KavoCardTabbedPages* pages = page.tabbedPages();
    QHBoxLayout* bar = pages->tabBar();
    // strut, spacing, First, Second, stretch, Fourth, Third, spacing
    EXPECT_EQ(bar->count(), 8);
    EXPECT_EQ(bar->itemAt(2)->widget(), pages->tabButton(0));
    EXPECT_EQ(bar->itemAt(3)->widget(), pages->tabButton(1));
    // Buttons on the right fill up from the edge inwards: Third was added first and sits
    // outermost, Fourth to its left. Index and position in the bar therefore differ.
    EXPECT_EQ(bar->itemAt(5)->widget(), pages->tabButton(3));
    EXPECT_EQ(bar->itemAt(6)->widget(), pages->tabButton(2));
    EXPECT_EQ(pages->tabButton(0)->x(), 30);
    // QRect::right() is the last column inside the rectangle, hence the extra 1: with a margin of
    // 30 the button ends at column 589.
    EXPECT_EQ(pages->tabButton(2)->geometry().right(), 620 - 30 - 1);
    EXPECT_LT(pages->tabButton(3)->x(), pages->tabButton(2)->x());

    EXPECT_TRUE(pages->tabButton(0)->isChecked());
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(pages->tabButton(i)->isChecked());
    EXPECT_EQ(page.currentTab(), 0);
    EXPECT_EQ(page.getTab(0), tabs[0]);
    EXPECT_EQ(page.getTab(QStringLiteral("Fourth")), tabs[3]);
    // An unknown title or an index out of range gives null and does not fall back to some tab.
    EXPECT_EQ(page.getTab(QStringLiteral("Nowhere")), nullptr);
    EXPECT_EQ(page.getTab(7), nullptr);

    // Starts at -1, which is no tab index, so a missing signal can't look like a selection.
    int selected = -1;
    QObject::connect(&page, &KavoSettingsPage::settingsTabSelected, [&](int i) { selected = i; });
    QTest::mouseClick(pages->tabButton(2), Qt::LeftButton);
    EXPECT_EQ(page.currentTab(), 2);
    EXPECT_EQ(selected, 2);
    EXPECT_TRUE(pages->tabButton(2)->isChecked());
    EXPECT_FALSE(pages->tabButton(0)->isChecked());
    page.selectTab(1);
    EXPECT_EQ(page.currentTab(), 1);
    EXPECT_TRUE(pages->tabButton(1)->isChecked());
    // An index out of range is ignored and the current tab stays.
    page.selectTab(9);
    EXPECT_EQ(page.currentTab(), 1);

    // Hides the button but keeps the tab, so the count and the indexes of the others do not shift.
    page.showTab(QStringLiteral("Second"), false);
    EXPECT_TRUE(pages->tabButton(1)->isHidden());
    EXPECT_EQ(page.numTabs(), 4);
    page.showTab(QStringLiteral("Nowhere"), false);
}

TEST(KavoPage, TabButtonGeometryAndUnderline)
{
    KavoTabButton button(QStringLiteral("Network"));
    // The expected sizes are computed from the same font the button draws with, so they hold on
    // machines with other fonts.
    const QFontMetrics metrics(CommonGui::font(CommonGui::Regular13));
    const int w = metrics.horizontalAdvance(QStringLiteral("Network"));
    EXPECT_EQ(button.size(), QSize(w + 60, 50));
    // A QRect made of two points includes both, so this one is w + 60 wide, the full button, and
    // exactly metrics.height() high.
    EXPECT_EQ(button.textRect(), QRect(QPoint(0, 37 - metrics.height() + metrics.descent()),
                                       QPoint(w + 59, 36 + metrics.descent())));
    EXPECT_TRUE(button.isCheckable());
    button.setChecked(true);
    const QImage checked = button.grab().toImage();
    const QRgb orange = ColourPalette::kWebOrange.rgb();
    // Left edge, middle and right edge stand for the whole width. The underline fills rows 48 and
    // 49, the last two of the 50, and must not reach row 47.
    for (int x : {0, button.width() / 2, button.width() - 1}) {
        EXPECT_EQ(checked.pixel(x, 48), orange);
        EXPECT_EQ(checked.pixel(x, 49), orange);
        EXPECT_NE(checked.pixel(x, 47), orange);
    }
    button.setChecked(false);
    EXPECT_NE(button.grab().toImage().pixel(0, 48), orange);
}

TEST(KavoPage, SectionsSeparatorsAndRows)
{
    QWidget window;
    window.resize(620, 700);
    auto* layout = new QVBoxLayout(&window);
    auto* tab = new PlainTab(nullptr);
    layout->addWidget(tab);
    // Added before any section, so it belongs to none and must stay visible when sections are
    // hidden.
    QWidget* loose = tab->addLabelledControlRow(QStringLiteral("Before:"));
    // With no section yet there is nothing to put the button in, and the result is null.
    EXPECT_EQ(tab->addSectionButton(QStringLiteral(":/Refresh")), nullptr);
    auto* first = tab->addSection(QStringLiteral("First"));
    QWidget* row1 = tab->addLabelledControlRow(QStringLiteral("Row:"));
    // A section without a title is lower, 17 against 37 pixels, but still gets its separator and
    // rows.
    auto* middle = tab->addSection(QString());
    QWidget* row2 = tab->addLabelledControlRow(QStringLiteral("Row 2:"));
    auto* control = new QLabel(QStringLiteral("x"), row2);
    auto* last = tab->addSection(QStringLiteral("Last"));
    FlatImageButton* sectionButton = tab->addSectionButton(QStringLiteral(":/Refresh"));
    tab->endSettingsTab();

    EXPECT_EQ(first->height(), 37);
    EXPECT_EQ(middle->height(), 17);
    EXPECT_EQ(first->separator->size(), QSize(620, 18));
    // The line keeps 30 pixels free on both sides, 30 + 560 + 30 = 620, and lies in the bottom row
    // of the 18 pixel high separator.
    EXPECT_EQ(first->separator->line()->geometry(), QRect(30, 17, 560, 1));
    EXPECT_EQ(first->separator->line()->styleSheet(), QStringLiteral("QWidget { background: #d0d0d0; }"));
    EXPECT_EQ(row1->height(), 32);
    ASSERT_NE(sectionButton, nullptr);
    EXPECT_EQ(sectionButton->parentWidget(), last);
    EXPECT_EQ(sectionButton->geometry().right(), 582);
    EXPECT_EQ(sectionButton->y(), last->height() - sectionButton->height() + 3);
    EXPECT_EQ(first->rows, QList<QWidget*>{row1});
    EXPECT_EQ(middle->rows, QList<QWidget*>{row2});
    // Order in the content: loose row, First, its row, its line, middle, ...
    QVBoxLayout* content = tab->contentLayout();
    EXPECT_EQ(content->itemAt(0)->widget(), loose);
    EXPECT_EQ(content->itemAt(1)->widget(), first);
    EXPECT_EQ(content->itemAt(2)->widget(), row1);
    EXPECT_EQ(content->itemAt(3)->widget(), first->separator);

    window.show();
    settleLayouts();
    EXPECT_FALSE(first->separator->isHidden());
    EXPECT_FALSE(middle->separator->isHidden());
    // Separators stand between sections, so the last visible one has none below it.
    EXPECT_TRUE(last->separator->isHidden());

    tab->showSection(middle, false);
    EXPECT_TRUE(row2->isHidden());
    EXPECT_FALSE(loose->isHidden());
    // With the middle section hidden, Last still follows First, so the line under First stays.
    EXPECT_FALSE(first->separator->isHidden());
    EXPECT_TRUE(middle->separator->isHidden());
    EXPECT_TRUE(last->separator->isHidden());
    tab->showSection(last, false);
    // First is now the only section showing and loses its line as well. Separators thus depend on
    // what is visible, not on the order of adding.
    EXPECT_TRUE(first->separator->isHidden());
    tab->showSection(middle, true);
    tab->showSection(last, true);
    EXPECT_FALSE(first->separator->isHidden());
    EXPECT_FALSE(middle->separator->isHidden());

    // The lookup finds the row around a control and accepts the row itself. Null or a widget
    // outside the rows gives null.
    EXPECT_EQ(tab->findRowContaining(control), row2);
    EXPECT_EQ(tab->findRowContaining(row1), row1);
    EXPECT_EQ(tab->findRowContaining(nullptr), nullptr);
    EXPECT_EQ(tab->findRowContaining(&window), nullptr);
    // Acts on the whole row, so a label is disabled or hidden together with its control.
    tab->enableRowContaining(control, false);
    EXPECT_FALSE(row2->isEnabled());
    tab->showRowContaining(control, false);
    EXPECT_TRUE(row2->isHidden());
}

TEST(KavoPage, HeaderBookmarksAndJumping)
{
    QWidget window;
    // Kept low on purpose: the content must be taller than the window, or there would be nothing
    // to scroll.
    window.resize(620, 300);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tab = new PlainTab(nullptr);
    layout->addWidget(tab);
    // Bookmarks need the header's menu. Before addHeader has made one, the call leaves no entry
    // behind.
    tab->addBookmark(QStringLiteral("Ignored"));
    EXPECT_TRUE(tab->bookmarks().isEmpty());
    tab->addHeader(QStringLiteral("Settings <i>of</i> unit"), QStringLiteral(":/Refresh"), true);
    ASSERT_NE(tab->bookmarkButton(), nullptr);
    EXPECT_EQ(tab->bookmarkButton()->text(), QStringLiteral("Jump to"));
    EXPECT_EQ(tab->bookmarkButton()->pos(), QPoint(439, 8));
    EXPECT_GE(tab->bookmarkMenu()->minimumWidth(), 145);
    QWidget* header = tab->bookmarkButton()->parentWidget();
    EXPECT_EQ(header->height(), 40);
    // header, line, scroll area
    QVBoxLayout* outer = tab->outerLayout();
    ASSERT_EQ(outer->count(), 3);
    EXPECT_EQ(outer->itemAt(0)->widget(), header);
    EXPECT_NE(qobject_cast<CardSeparatorDark*>(outer->itemAt(1)->widget()), nullptr);
    EXPECT_EQ(outer->itemAt(2)->widget(), tab->scrollArea());
    QLabel* title = nullptr;
    // The title label is found by a word of its text. The tags in that text must appear as typed,
    // which the plain text format below ensures.
    for (QLabel* l : header->findChildren<QLabel*>()) {
        if (l->text().contains(QStringLiteral("unit")))
            title = l;
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->pos(), QPoint(92, 11));
    EXPECT_EQ(title->textFormat(), Qt::PlainText);

    for (int b = 0; b < 3; ++b) {
        // Each bookmark is set just before its section, so a jump brings the section's title to
        // the top.
        tab->addBookmark(QStringLiteral("Part %1").arg(b));
        tab->addSection(QStringLiteral("Section %1").arg(b));
        // Six rows of 32 pixels make 192 for each part and 576 for the three, well over the
        // window's 300.
        for (int r = 0; r < 6; ++r)
            tab->addLabelledControlRow(QStringLiteral("Row %1:").arg(r));
    }
    tab->endSettingsTab();
    ASSERT_EQ(tab->bookmarks().size(), 3);
    window.show();
    settleLayouts();
    QScrollBar* bar = tab->scrollArea()->verticalScrollBar();
    // Without any scroll range every jump would end at 0 and the checks below would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    tab->onBookmarkSelected(1);
    // A scroll bar limits its value to its maximum, so a bookmark close to the end can't reach the
    // top and the expected value is capped in the same way.
    EXPECT_EQ(bar->value(), qMin(tab->bookmarks()[1]->y(), bar->maximum()));
    tab->onBookmarkSelected(0);
    EXPECT_EQ(bar->value(), 0);
    tab->onBookmarkSelected(2);
    EXPECT_EQ(bar->value(), qMin(tab->bookmarks()[2]->y(), bar->maximum()));
    // The position left by the jump before must stay as it is.
    tab->onBookmarkSelected(7); // no such bookmark
    EXPECT_EQ(bar->value(), qMin(tab->bookmarks()[2]->y(), bar->maximum()));
}
