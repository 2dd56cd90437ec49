// The test settings page on its product card under an Xvfb server of its own, connected to the
// simulated setup device; the screenshot is saved in the test's own folder and read back with
// ImageMagick.
#include "CommonGui.h"
#include "KavoProductCard.h"
#include "KavoTestPage.h"
#include "OutsideTool.h"
#include "SetupColourPalette.h"
#include "SimSetupDevice.h"

#include "OwnProcess.h"
#include "SavedPicture.h"
#include "TestFolder.h"
#include "Waits.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QStandardPaths>

#include <cstdlib>

namespace {

QString shotPath() { return QDir(testsupport::TestFolder::current()).filePath(QStringLiteral("setup_kavo_settings_page.png")); }

void runPage()
{
    int argc = 1;
    char name[] = "setup-kavo-page";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ASSERT_TRUE(CommonGui::registerFonts());
    ColourPalette::kAccentColour = QColor(0xfe, 0xa7, 0x01);

    SetupSim::SimSetupDevice sim{"2.1"};
    sim.enableCommonBlocks();
    ASSERT_TRUE(sim.start(0));
    auto manager = kavoTestManager();
    auto potential = std::make_shared<BonjourPotentialDevice>(manager, kavoTestRecord(sim.port()));
    auto device = std::make_shared<KavoTestDevice>(nullptr, potential);
    ASSERT_TRUE(testsupport::waitUntil([&] { return device->getConnectionState() == ConnectionState::Connected; }));

    QMainWindow window;
    window.resize(1000, 900);
    window.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isVisible(); }));
    QPointer<KavoProductCard> card = new KavoProductCard(device, &window);
    card->show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return device->page() != nullptr; }));
    KavoTestTab* tab = device->page()->tab;
    tab->brightness->setRealValue(65);
    tab->tally->setChecked(true);
    tab->gateway->setText(QStringLiteral("192.168.20.1")); // not in the subnet: the alert shows
    tab->gateway->setFocus();
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
    EXPECT_TRUE(testsupport::savedPicture(window.grab().toImage(), shotPath()));
    card->close();
}

} // namespace

TEST(SetupKavoPage, TestPageOnItsCardUnderXvfb)
{
    const testsupport::TestFolder folder;
    testsupport::inItsOwnProcess([] {
        testsupport::XvfbServer xvfb;
        if (!xvfb.startAsDisplay()) {
            ADD_FAILURE() << xvfb.why();
            return;
        }
        runPage();
    });
    ASSERT_TRUE(QFile::exists(shotPath())) << shotPath().toStdString();
    const outsidetool::Result p = outsidetool::run(
        QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), shotPath()}, outsidetool::within(30000));
    ASSERT_TRUE(p) << p.why;
    EXPECT_EQ(QString::fromLatin1(p.out).trimmed(), QStringLiteral("1000 900"));
}
