// The test settings page on its product card under an Xvfb server of its own, connected to the
// simulated setup device; the screenshot stays in the build tree for review and is read back
// with ImageMagick.
#include "CommonGui.h"
#include "KavoProductCard.h"
#include "KavoTestPage.h"
#include "OutsideTool.h"
#include "SetupColourPalette.h"
#include "SimSetupDevice.h"

#include "OwnProcess.h"
#include "Waits.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QStandardPaths>

#include <cstdlib>

namespace {

const char kShot[] = IXOR_SCREENSHOT_DIR "/setup_kavo_settings_page.png";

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
    EXPECT_TRUE(window.grab().save(QString::fromLatin1(kShot)));
    card->close();
}

} // namespace

TEST(SetupKavoPage, TestPageOnItsCardUnderXvfb)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QFile::remove(QString::fromLatin1(kShot));
    testsupport::inItsOwnProcess([] {
        testsupport::XvfbServer xvfb;
        if (!xvfb.startAsDisplay()) {
            ADD_FAILURE() << "Xvfb did not start";
            return;
        }
        runPage();
    });
    ASSERT_TRUE(QFile::exists(QString::fromLatin1(kShot)));
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    if (identify.isEmpty())
        return;
    const outsidetool::Result p =
        outsidetool::run(identify, {QStringLiteral("-format"), QStringLiteral("%w %h"), QString::fromLatin1(kShot)},
                         outsidetool::within(30000));
    ASSERT_TRUE(p) << p.why;
    EXPECT_EQ(QString::fromLatin1(p.out).trimmed(), QStringLiteral("1000 900"));
}
