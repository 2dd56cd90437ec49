// Palette labels, line edit, combo box and check boxes.
#include "ColourPalette.h"
#include "SidebarLabels.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// Builds the small sidebar widgets directly, drives them through their setters or synthetic keys,
// and reads back geometry, palette, text and signal counts. Most cases are tables in which a row
// holds the input beside the expected result, and a fresh widget is made for a row. Where silence
// matters, the spy is attached before the call under test and after any setup that would itself
// emit. The separator case takes its positions from plain child widgets with fixed geometry.
TEST(SidebarWidgetLabel, TypesGiveHeightAlignmentAndColours)
{
    struct Row {
        LabelType type;
        int height;
        Qt::Alignment alignment;
        QColor colour;
        QColor disabled;
    };
    // The caption is the odd one out: 16 high and bottom aligned, where the others are 25 high and
    // centred vertically.
    const Row rows[] = {
        {LabelSectionTitle, 25, Qt::AlignLeft | Qt::AlignVCenter, ColourPalette::kBonesGrey, ColourPalette::kRaincloudGrey},
        {LabelSubSectionTitle, 25, Qt::AlignLeft | Qt::AlignVCenter, ColourPalette::kBonesGrey,
         ColourPalette::kRaincloudGrey},
        {LabelCaption, 16, Qt::AlignLeft | Qt::AlignBottom, ColourPalette::kSmokeGrey, ColourPalette::kWinterSkyGrey},
        {LabelText, 25, Qt::AlignLeft | Qt::AlignVCenter, ColourPalette::kSmokeGrey, ColourPalette::kWinterSkyGrey},
    };
    for (const Row& r : rows) {
        SidebarWidgetLabel l(r.type);
        EXPECT_EQ(l.height(), r.height) << r.type;
        // The minimum is checked as well as the height, since a layout may shrink a label that has
        // a height but no minimum.
        EXPECT_EQ(l.minimumHeight(), r.height) << r.type;
        EXPECT_EQ(l.alignment(), r.alignment) << r.type;
        EXPECT_EQ(l.palette().color(QPalette::Active, QPalette::WindowText), r.colour) << r.type;
        EXPECT_EQ(l.palette().color(QPalette::Disabled, QPalette::WindowText), r.disabled) << r.type;
    }
    // This constructor is given a single colour, so the disabled colour has to come from the
    // widget: winter sky grey, although the enabled text is orange.
    SidebarWidgetLabel custom("x", ColourPalette::kDawnOrange, QFont(), Qt::AlignCenter);
    EXPECT_EQ(custom.palette().color(QPalette::Disabled, QPalette::WindowText), ColourPalette::kWinterSkyGrey);
    EXPECT_EQ(custom.height(), 25);
    // Peer texts are never read as markup.
    EXPECT_EQ(custom.textFormat(), Qt::PlainText);
}

TEST(SidebarWidgetLineEdit, SetTextIsSilentAndReturnStaysInTheField)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new SidebarWidgetLineEdit(&dialog);
    auto* ok = new QPushButton("OK", &dialog);
    // An unhandled Return in a QDialog clicks the default button. With OK wired to accept(), a key
    // that escapes the field shows up as an accepted dialog.
    ok->setDefault(true);
    layout->addWidget(edit);
    layout->addWidget(ok);
    QSignalSpy changed(edit, &QLineEdit::textChanged);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    edit->setText("model");
    EXPECT_EQ(edit->text(), "model");
    // The text went from empty to "model", so a plain QLineEdit would have counted one change
    // here.
    EXPECT_EQ(changed.size(), 0);
    edit->setFocus();
    QTest::keyClicks(edit, "ab");
    // Two keys give two signals, which shows that the silence of setText() ended with the call.
    EXPECT_EQ(changed.size(), 2);
    QTest::keyClick(edit, Qt::Key_Return);
    // Enter is the keypad key and has its own key code, so it needs its own check beside Return.
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_EQ(accepted.size(), 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(edit->focusPolicy(), Qt::ClickFocus);
}

TEST(SidebarWidgetComboBox, SetItemsKeepsAValidIndexSilently)
{
    struct Row {
        int current;
        int newCount;
        int expected;
    };
    // With five new items index 2 still exists and stays. With three, index 4 is past the last
    // index 2 and falls back to 0. No selection stays -1, and an empty list can have nothing but
    // -1.
    const Row rows[] = {{2, 5, 2}, {4, 3, 0}, {-1, 3, -1}, {1, 0, -1}};
    for (const Row& r : rows) {
        SidebarWidgetComboBox box;
        box.setItems({"a", "b", "c", "d", "e"});
        box.setCurrentIndex(r.current);
        // Attached after the index is set, so that the signal of that setup step is not counted.
        QSignalSpy changed(&box, qOverload<int>(&QComboBox::currentIndexChanged));
        QStringList items;
        for (int i = 0; i < r.newCount; ++i)
            items << QString("n%1").arg(i);
        box.setItems(items);
        EXPECT_EQ(box.count(), r.newCount);
        EXPECT_EQ(box.currentIndex(), r.expected) << r.current << " " << r.newCount;
        // Holds for the row that moves from 4 to 0 too: replacing the list is the program's doing,
        // not a choice by the operator.
        EXPECT_EQ(changed.size(), 0);
    }
}

TEST(SidebarWidgetCheckBoxes, SizesFontsAndLabelSpacing)
{
    SidebarWidgetCheckBox plain("Invert");
    EXPECT_EQ(plain.height(), 25);
    EXPECT_EQ(plain.text(), "Invert");

    SidebarWidgetPropertyCheckBox property("Enabled");
    // The toolkit's check box style with the same indicators.
    const SwitcherPixmap normal(":/Sidebar_Property_Activator_Default.png");
    // The spacing and indicator width depend on the style and pixmaps, so they are measured on a
    // reference rather than written as numbers.
    StyledCheckBoxCustomStyle reference;
    reference.setNormalPixmap(normal, SwitcherPixmap(":/Sidebar_Property_Activator_Active.png"));
    reference.setDisabledPixmap(normal, normal);
    EXPECT_EQ(property.height(), 25);
    EXPECT_EQ(property.palette().color(QPalette::Active, QPalette::WindowText), ColourPalette::kBonesGrey);
    EXPECT_EQ(property.palette().color(QPalette::Disabled, QPalette::WindowText), ColourPalette::kRaincloudGrey);
    // Fatal on failure, because the lines below call through customStyle().
    ASSERT_NE(qobject_cast<SidebarWidgetPropertyCheckBoxStyle*>(property.customStyle()), nullptr);
    const int base = reference.pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &property);
    EXPECT_EQ(property.customStyle()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &property), base - 3);
    EXPECT_EQ(property.customStyle()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &property),
              reference.pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &property));

    SidebarWidgetRadioButton r1, r2;
    EXPECT_TRUE(r1.isCheckable());
    EXPECT_TRUE(r1.autoExclusive());
}

TEST(SidebarWidgetBorder, SeparatorPositionsFollowTheChildren)
{
    QWidget panel;
    panel.resize(200, 200);
    auto* upper = new QWidget(&panel);
    upper->setGeometry(0, 80, 50, 20); // rows 80..99
    auto* lower = new QWidget(&panel);
    lower->setGeometry(0, 110, 50, 20);
    auto* border = new SidebarWidgetBorder(&panel, true);
    EXPECT_EQ(border->parent(), &panel);
    border->addSeparatorBetween(upper, lower);
    border->addSeparatorBefore(lower, 3);
    border->addSeparatorAfter(upper, 4);
    border->addSeparator(7);
    // The gap runs from row 100 to the top of the lower widget at 110, so its middle is 105. Three
    // before 110 is 107, four after 100 is 104, and 7 is taken as given. The list keeps the order
    // of the calls and is not sorted.
    EXPECT_EQ(border->separators(), QList<int>({105, 107, 104, 7}));
    border->clearSeparators();
    EXPECT_TRUE(border->separators().isEmpty());
}
