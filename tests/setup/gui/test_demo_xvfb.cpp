// A small demo under an Xvfb server of its own: the gallery with devices, an open product card
// and a dialog over the main window, each saved as a screenshot in the test's own folder and read
// back with ImageMagick.
#include "CardButtons.h"
#include "CommonDialog.h"
#include "CommonGui.h"
#include "DeviceList.h"
#include "GuiFakes.h"
#include "ProductCard.h"
#include "SetupColourPalette.h"
#include "SettingsWidgets.h"
#include "VisibleDevicesWidget.h"
#include "DemoSettingsTab.h"
#include "SettingsPage.h"
#include "HighDpiPixmap.h"
#include "OutsideTool.h"

#include "OwnProcess.h"
#include "Waits.h"
#include "SavedPicture.h"
#include "TestFolder.h"
#include "XvfbServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Runs the setup widgets on a real X display and saves pictures of them. Each test makes a folder,
// then starts a separate process that brings up an Xvfb server and calls runDemo or runTabDemo,
// which build their own QApplication. The server must be up first, because the application
// connects to its display when it is constructed. The pictures come back as files: save writes
// them into the current test folder and the test looks them up by name, so the names on both sides
// have to match.
QPixmap productPicture()
{
    QPixmap p(400, 360);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(58, 58, 58));
    painter.setPen(QPen(QColor(146, 146, 146), 2));
    painter.drawRoundedRect(QRectF(40, 130, 320, 100), 8, 8);
    // Eight keys, 26 wide and 36 apart: the first starts at 62 and the last at 62 + 7 * 36 = 314,
    // ending at 340, inside the body that spans 40 to 360. The third is red and the sixth green.
    for (int i = 0; i < 8; ++i) {
        painter.setBrush(i == 2 ? QColor(212, 31, 46) : i == 5 ? QColor(60, 170, 80) : QColor(94, 94, 94));
        painter.drawRoundedRect(QRectF(62 + i * 36, 160, 26, 20), 3, 3);
    }
    return p;
}

void save(QWidget& w, const QString& name)
{
    // Layouts settle over a few rounds of posted layout requests.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
    const QString path = QDir(testsupport::TestFolder::current()).filePath(name);
    // An EXPECT, so a picture that can't be saved is recorded and the demo goes on to the next
    // one.
    EXPECT_TRUE(testsupport::savedPicture(w.grab().toImage(), path));
}

// Needs a process without a QApplication, since Qt allows only one at a time. The application is
// declared ahead of the widgets and devices, so it is destroyed after them.
void runDemo()
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are locals
    // that outlive it. The name is an array because argv needs writable characters.
    int argc = 1;
    char name[] = "setup-gui-demo";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ASSERT_TRUE(CommonGui::registerFonts());
    ColourPalette::kAccentColour = QColor(0xfe, 0xa7, 0x01);

    QMainWindow window;
    window.resize(1000, 720);
    DeviceList list(nullptr);
    auto* gallery = new VisibleDevicesWidget(list, &window);
    window.setCentralWidget(gallery);
    window.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isVisible(); }));

    FakeFamily family;
    // The name contains HTML tags, so it has to be escaped wherever it goes into rich text, as for
    // the dialog below.
    FakeDevice studio(&family, QStringLiteral("Studio <b>A</b>"));
    studio.model = QStringLiteral("IXOR Mini Pro");
    studio.image = productPicture();
    studio.controlApp = true;
    studio.appIcon = GetHighDpiPixmapIfRequired(QStringLiteral(":/Setup"));
    studio.appIconHover = GetHighDpiPixmapIfRequired(QStringLiteral(":/Setup_Hover"));
    studio.cardIcon = GetHighDpiPixmapIfRequired(QStringLiteral(":/Field_Icon_OK"));
    FakeDevice spare(&family, QStringLiteral("Spare"), true);
    spare.image = productPicture();
    list.onDeviceAdded(&spare);
    list.onDeviceAdded(&studio);
    // Spare was added first and is therefore current. Studio is selected through a looked-up
    // index, because sorting and not arrival decides its position.
    list.setCurrentDevice(list.indexOfDevice(&studio));
    save(window, QStringLiteral("setup_gallery.png"));

    auto* card = new ProductCard(&studio, &window, ColourPalette::kAccentColour);
    auto* page = new StatusPage(nullptr);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new FirmwareUpdateRow(QStringLiteral("8.1"), QStringLiteral("8.2"), true, false, page));
    layout->addWidget(new CardSeparatorDark(page));
    auto* edit = new SettingsLineEdit(page);
    edit->setStandardVerifier(SettingsLineEdit::IpAddress);
    edit->setText(QStringLiteral("192.168.10.240"));
    edit->setFixedWidth(200);
    layout->addWidget(edit);
    layout->addWidget(new SettingsCheckBox(QStringLiteral("Use DHCP"), page));
    layout->addStretch();
    card->addPage(page);
    card->show();
    save(window, QStringLiteral("setup_card.png"));
    // Closed so that the card does not appear in the next picture, which grabs the same window.
    card->close();

    CommonDialog dialog(QStringLiteral("Software Update"), &window);
    // The name goes in escaped, so its angle brackets show as text and do not turn part of the
    // message bold.
    dialog.showTwoTexts(QStringLiteral("Update Studio"),
                        QStringLiteral("The software of %1 is being updated. Do not disconnect the device.")
                            .arg(studio.deviceName().toHtmlEscaped()));
    dialog.showProgressBar();
    dialog.setProgress(42);
    dialog.show();
    save(window, QStringLiteral("setup_dialog.png"));
}

TEST(SetupGuiDemo, GalleryCardAndDialogUnderXvfb)
{
    // Made before the process starts and alive until the checks end, so the writer and the reader
    // use one folder.
    const testsupport::TestFolder folder;
    const QStringList shots = {QStringLiteral("setup_gallery.png"), QStringLiteral("setup_card.png"),
                               QStringLiteral("setup_dialog.png")};
    testsupport::inItsOwnProcess([] {
        testsupport::XvfbServer xvfb;
        // A server that does not start is a failure with its reason, not a skipped test.
        if (!xvfb.startAsDisplay()) {
            ADD_FAILURE() << xvfb.why();
            return;
        }
        runDemo();
    });
    for (const QString& s : shots) {
        const QString path = folder.filePath(s);
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        // Reads each file with a separate program. The expected 1000 720 is the size given to the
        // window in runDemo, so the whole window was grabbed at one pixel per logical unit.
        const outsidetool::Result p = outsidetool::run(
            QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), path}, outsidetool::within(30000));
        ASSERT_TRUE(p) << p.why;
        EXPECT_EQ(QString::fromLatin1(p.out).trimmed(), QStringLiteral("1000 720")) << s.toStdString();
    }
}

} // namespace

namespace {

// Follows the same start as runDemo and has the same need for a process of its own.
void runTabDemo()
{
    int argc = 1;
    char name[] = "setup-gui-demo";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ASSERT_TRUE(CommonGui::registerFonts());
    ColourPalette::kAccentColour = QColor(0xfe, 0xa7, 0x01);
    QMainWindow window;
    window.resize(1000, 900);
    window.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isVisible(); }));
    FakeFamily family;
    FakeDevice studio(&family, QStringLiteral("Studio A"));
    studio.model = QStringLiteral("IXOR Mini Pro");
    auto* card = new ProductCard(&studio, &window, ColourPalette::kAccentColour);
    auto* page = new SettingsPage(nullptr);
    auto* tab = new DemoSettingsTab(nullptr);
    // The first tab's pointer is kept because its controls are set below; the second tab only has
    // to appear in the page.
    page->addTab(tab, QStringLiteral("Network"));
    page->addTab(new DemoSettingsTab(nullptr), QStringLiteral("Audio"));
    page->addMenuOption(QStringLiteral("Factory reset"), 1);
    card->addPage(page);
    card->show();
    // The values are set after the card is shown and before the save, so the picture has the
    // changed controls.
    tab->address->setText(QStringLiteral("192.168.10.240"));
    tab->gain->setRealValue(-6);
    tab->trim->setRealValue(-12);
    tab->link->setIsLinked(true);
    tab->images.at(1)->button()->setChecked(true);
    save(window, QStringLiteral("setup_settings_tab.png"));
}

TEST(SetupGuiDemo, SettingsTabOnACardUnderXvfb)
{
    const testsupport::TestFolder folder;
    const QString shot = folder.filePath(QStringLiteral("setup_settings_tab.png"));
    testsupport::inItsOwnProcess([] {
        testsupport::XvfbServer xvfb;
        if (!xvfb.startAsDisplay()) {
            ADD_FAILURE() << xvfb.why();
            return;
        }
        runTabDemo();
    });
    EXPECT_TRUE(QFile::exists(shot));
}

} // namespace
