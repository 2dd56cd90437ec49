// The control program rebuilds its interface in a new QApplication after a language change.
// Shared styles, validators, fonts and pixmaps made in one pass must serve the next one and must
// not be torn down after the last application is gone.
#include "IPAddressEdit.h"
#include "StyledWidgets.h"
#include "SwitcherDialog.h"
#include "SwitcherFont.h"
#include "Tabs.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class Page : public TabbedDialogPage {
public:
    void setSwitcher(IVynSwitcher*) override {}
};

int runPass(const char* language)
{
    int argc = 1;
    char name[] = "restart";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    SwitcherFont::loadBaseFonts();
    SwitcherFont::setLanguage(language);
    TabbedDialog dialog;
    dialog.resize(500, 300);
    dialog.addPage("One", new Page);
    dialog.addButton("OK", 1);
    auto* edit = new IPAddressEdit(&dialog, false);
    edit->setText("10.0.0.1");
    new StyledSpinBox(&dialog);
    new StyledIntegerSpinBox(&dialog);
    new StyledTextEdit(&dialog);
    new StyledCheckBox("Check", true, &dialog);
    new StyledSlider(Qt::Horizontal, &dialog);
    dialog.show();
    const QImage img = dialog.grab().toImage();
    return img.isNull() || !edit->hasAcceptableInput() ? 1 : 0;
}

TEST(RestartTest, WidgetsSurviveSuccessiveApplications)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EXPECT_EQ(runPass("en"), 0);
    EXPECT_EQ(runPass("ja"), 0);
    EXPECT_EQ(runPass("en"), 0);
}

} // namespace
