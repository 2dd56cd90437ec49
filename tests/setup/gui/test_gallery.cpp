// The device gallery: its three states, stepping, the button row with and without a control
// program, the firmware page, summary widgets, bad installation, and device text shown literally
// and elided, at several window sizes.
#include "AppSettingsStore.h"
#include "CardButtons.h"
#include "CommonGui.h"
#include "DeviceList.h"
#include "GuiFakes.h"
#include "ProductCard.h"
#include "VisibleDevicesWidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "SetupColourPalette.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Puts a gallery on screen, feeds it fake devices through a real DeviceList and checks what it
// shows. Tests get a FakeDevice from add(), change its public fields, then tell the list through
// onDeviceInfoChanged, setCurrentDevice or onDeviceRemoved, since setting a field announces
// nothing by itself. The result is read back from the gallery's labels, buttons and pages, while
// clicks are checked through the signals they cause. The window is shown in the constructor
// because isVisible() is false for any child of a hidden window.
class GalleryFixture : public ::testing::Test {
protected:
    GalleryFixture() : list(nullptr)
    {
        window.resize(900, 700);
        gallery = new VisibleDevicesWidget(list, &window);
        // QMainWindow takes ownership of its central widget, so the gallery is deleted with the
        // window and the fixture keeps a plain pointer.
        window.setCentralWidget(gallery);
        window.show();
    }

    // Makes a device, hands it to the list as if it had just been found, and returns a pointer the
    // fixture still owns. Tests use that pointer to change the fake later.
    FakeDevice* add(const char* name, bool usb = false)
    {
        // Holding each fake through a unique_ptr keeps its address fixed when the vector grows, so
        // the raw pointers given to the list and to the tests stay valid.
        devices.push_back(std::make_unique<FakeDevice>(&family, QString::fromLatin1(name), usb));
        list.onDeviceAdded(devices.back().get());
        return devices.back().get();
    }

    // Declared before the devices, which are built with its address, so it is destroyed after
    // them. The list likewise comes before the window, so it outlives the gallery built on it.
    FakeFamily family;
    DeviceList list;
    QMainWindow window;
    VisibleDevicesWidget* gallery = nullptr;
    std::vector<std::unique_ptr<FakeDevice>> devices;
};

TEST_F(GalleryFixture, WithoutDevicesItShowsTheNoDevicePage)
{
    EXPECT_EQ(gallery->objectName(), QStringLiteral("VisibleDevicesWidget"));
    EXPECT_EQ(gallery->palette().color(QPalette::Window), ColourPalette::kThunderstormGray);
    EXPECT_TRUE(gallery->autoFillBackground());
    EXPECT_EQ(gallery->currentPage(), VisibleDevicesWidget::NoDevicePage);
    EXPECT_FALSE(gallery->deviceButton()->isEnabled());
    EXPECT_FALSE(gallery->leftArrow()->isVisible());
    EXPECT_FALSE(gallery->rightArrow()->isVisible());
    EXPECT_EQ(gallery->pages()->width(), 470);
    // The pictures are compared as QImage because that type compares by pixel content.
    EXPECT_EQ(gallery->deviceButton()->image().toImage(), AppDefaults::noDevicePixmap().toImage());
    EXPECT_EQ(gallery->nameLabel()->text(), AppDefaults::noDeviceHeader());
    EXPECT_EQ(gallery->messageLabel()->text(), AppDefaults::noDeviceMessage());

    QSignalSpy addByIp(gallery, &VisibleDevicesWidget::addByIpClicked);
    // Emitting the label's own signal stands in for a click on the link, so the test does not
    // depend on where the link text is laid out.
    emit gallery->messageLabel()->linkActivated(QStringLiteral("add"));
    EXPECT_EQ(addByIp.count(), 1);
}

TEST_F(GalleryFixture, ADeviceFillsTheDevicePageAndArrowsFollowThePosition)
{
    FakeDevice* b = add("Bravo");
    EXPECT_EQ(gallery->currentPage(), VisibleDevicesWidget::DevicePage);
    EXPECT_TRUE(gallery->deviceButton()->isEnabled());
    EXPECT_EQ(gallery->deviceButton()->size(), QSize(400, 360));
    EXPECT_EQ(gallery->nameLabel()->text(), QStringLiteral("Bravo"));
    EXPECT_EQ(gallery->modelLabel()->text(), b->model);
    // The pages area narrows from 470 without a device to 400, the width of the device picture.
    EXPECT_EQ(gallery->pages()->width(), 400);
    EXPECT_FALSE(gallery->leftArrow()->isVisible());
    EXPECT_FALSE(gallery->rightArrow()->isVisible());
    EXPECT_TRUE(gallery->setupButton()->isVisible());

    add("Alpha");
    add("Charlie");
    // The devices were added as Bravo, Alpha, Charlie, but the checks below find Alpha at 0 and
    // Charlie last. The list orders them by name, so index 1 is Bravo, the middle one, with a
    // neighbour on both sides.
    list.setCurrentDevice(1);
    EXPECT_TRUE(gallery->leftArrow()->isVisible());
    EXPECT_TRUE(gallery->rightArrow()->isVisible());
    QTest::mouseClick(gallery->leftArrow(), Qt::LeftButton);
    EXPECT_EQ(list.getCurrentDeviceIndex(), 0);
    EXPECT_EQ(gallery->nameLabel()->text(), QStringLiteral("Alpha"));
    EXPECT_FALSE(gallery->leftArrow()->isVisible());
    EXPECT_TRUE(gallery->rightArrow()->isVisible());
    // Two steps go from index 0 over 1 to 2. The right arrow must still be usable after the first
    // step and hide after the second.
    QTest::mouseClick(gallery->rightArrow(), Qt::LeftButton);
    QTest::mouseClick(gallery->rightArrow(), Qt::LeftButton);
    EXPECT_EQ(gallery->nameLabel()->text(), QStringLiteral("Charlie"));
    EXPECT_TRUE(gallery->leftArrow()->isVisible());
    EXPECT_FALSE(gallery->rightArrow()->isVisible());

    // Removing every device returns to the no-device page with both arrows hidden.
    for (auto& d : devices)
        list.onDeviceRemoved(d.get());
    EXPECT_EQ(gallery->currentPage(), VisibleDevicesWidget::NoDevicePage);
    EXPECT_FALSE(gallery->leftArrow()->isVisible());
    EXPECT_FALSE(gallery->rightArrow()->isVisible());
}

TEST_F(GalleryFixture, TheDeviceStaysCentredAtEveryWindowSize)
{
    add("Bravo");
    for (QSize s : {QSize(900, 700), QSize(1280, 900), QSize(1000, 820)}) {
        window.resize(s);
        // Runs pending layout work, so the positions read below belong to the new size.
        QApplication::processEvents();
        // The button need not be a direct child of the gallery, so its corner is mapped into
        // gallery coordinates before comparing.
        const QRect button(gallery->deviceButton()->mapTo(gallery, QPoint()), gallery->deviceButton()->size());
        // Integer rounding needs some slack: a button 400 wide at x 250 covers 250 to 649, and
        // QRect::center() gives 449, while half of a 900 wide gallery is 450.
        EXPECT_NEAR(button.center().x(), gallery->width() / 2, 2) << s.width();
        const QPoint name = gallery->nameLabel()->mapTo(gallery, QPoint());
        // QRect::bottom() is the last row inside the button (top + height - 1), so a name that
        // starts directly under the picture passes.
        EXPECT_GE(name.y(), button.bottom()) << s.width();
        const QPoint pages = gallery->pages()->mapTo(gallery, QPoint());
        // The pages may reach up to 8 pixels into the name label's box, but no further.
        EXPECT_GE(pages.y(), name.y() + gallery->nameLabel()->height() - 8) << s.width();
        EXPECT_NEAR(pages.x() + gallery->pages()->width() / 2, gallery->width() / 2, 2) << s.width();
    }
}

TEST_F(GalleryFixture, ControlProgramButtonJoinsAndLeavesTheRow)
{
    FakeDevice* app = add("Alpha");
    // The flag is set after add() has already announced the device and no info change follows. The
    // gallery has to show it through the later list calls, here the second add and
    // setCurrentDevice.
    app->controlApp = true;
    FakeDevice* plain = add("Bravo");
    list.setCurrentDevice(0);
    EXPECT_TRUE(gallery->controlAppButton()->isVisible());
    // The control program button must sit directly after the setup button in the row, not merely
    // somewhere in it.
    EXPECT_EQ(gallery->buttonRow()->indexOf(gallery->controlAppButton()),
              gallery->buttonRow()->indexOf(gallery->setupButton()) + 1);
    EXPECT_EQ(gallery->controlAppButton()->size(), QSize(40, 40));
    QSignalSpy control(gallery, &VisibleDevicesWidget::requestShowControlApp);
    QTest::mouseClick(gallery->controlAppButton(), Qt::LeftButton);
    // This has to be an ASSERT, because first() on an empty spy is not allowed. The next check
    // then proves that the signal carries the very device on show.
    ASSERT_EQ(control.count(), 1);
    EXPECT_EQ(control.first().first().value<VisibleDevice*>(), app);

    list.setCurrentDevice(1);
    EXPECT_EQ(list.getCurrentDevice(), plain);
    // An index of -1 means the button has left the layout altogether. A check of visibility alone
    // would not show that.
    EXPECT_EQ(gallery->buttonRow()->indexOf(gallery->controlAppButton()), -1);
    EXPECT_FALSE(gallery->controlAppButton()->isVisible());
}

TEST_F(GalleryFixture, OpeningADeviceNeedsItsSetup)
{
    FakeDevice* d = add("Alpha");
    QSignalSpy show(gallery, &VisibleDevicesWidget::requestShowDevice);
    QTest::mouseClick(gallery->deviceButton(), Qt::LeftButton);
    QTest::mouseClick(gallery->setupButton(), Qt::LeftButton);
    // The picture and the setup button each send the request once, which makes two.
    EXPECT_EQ(show.count(), 2);
    d->showSetup = false;
    list.onDeviceInfoChanged(d);
    EXPECT_FALSE(gallery->setupButton()->isVisible());
    QTest::mouseClick(gallery->deviceButton(), Qt::LeftButton);
    // The count stays at 2, so clicking the picture of a device without setup sends nothing.
    // Hiding the setup button would not be enough on its own.
    EXPECT_EQ(show.count(), 2);
}

TEST_F(GalleryFixture, FirmwareOnlyDevicesShowTheUpdatePage)
{
    FakeDevice* d = add("Alpha");
    // The fields are filled in first and announced together by the single onDeviceInfoChanged
    // below, so the gallery never sees half of the change.
    d->updateOnly = true;
    d->currentFirmware = QStringLiteral("7.0");
    d->updateAvailable = true;
    d->availableFirmware = QStringLiteral("8.1");
    list.onDeviceInfoChanged(d);
    EXPECT_EQ(gallery->currentPage(), VisibleDevicesWidget::FirmwarePage);
    EXPECT_FALSE(gallery->deviceButton()->isEnabled());
    EXPECT_EQ(gallery->versionLabel()->text(), QStringLiteral("Version 7.0"));
    EXPECT_EQ(gallery->statusLabel()->text(), QStringLiteral("Software update available."));
    EXPECT_EQ(gallery->availableVersionLabel()->text(), QStringLiteral("Version 8.1"));
    EXPECT_TRUE(gallery->updateButton()->isVisible());
    // Centres a button 114 wide in the 400 wide page: (400 - 114) / 2 = 143, so it sits at (143,
    // 95).
    EXPECT_EQ(gallery->updateButton()->pos(), QPoint((400 - 114) / 2, 95));
    // The label height is taken from the font's metrics rather than written as a number, because
    // it depends on how the font is rendered.
    for (QLabel* l : {gallery->versionLabel(), gallery->statusLabel(), gallery->availableVersionLabel()})
        EXPECT_EQ(l->size(), QSize(400, QFontMetrics(CommonGui::font(CommonGui::Regular15)).height()));
    EXPECT_EQ(gallery->versionLabel()->y(), 6);
    EXPECT_EQ(gallery->statusLabel()->y(), 40);
    EXPECT_EQ(gallery->availableVersionLabel()->y(), 58);
    QSignalSpy update(gallery, &VisibleDevicesWidget::requestFirmwareUpdate);
    QTest::mouseClick(gallery->updateButton(), Qt::LeftButton);
    ASSERT_EQ(update.count(), 1);
    EXPECT_EQ(update.first().first().value<VisibleDevice*>(), d);

    // The available version text "8.1" is left in place on purpose of the check: the flag alone
    // must hide the label and the button.
    d->updateAvailable = false;
    list.onDeviceInfoChanged(d);
    EXPECT_EQ(gallery->statusLabel()->text(), QStringLiteral("Software is up to date."));
    EXPECT_FALSE(gallery->availableVersionLabel()->isVisible());
    EXPECT_FALSE(gallery->updateButton()->isVisible());
}

TEST_F(GalleryFixture, TestModeStampsThePicture)
{
    FakeDevice* d = add("Alpha");
    // Taken before the flag is set, so the two pictures differ by the test mode stamp alone.
    const QImage plain = gallery->deviceButton()->image().toImage();
    d->testMode = true;
    list.onDeviceInfoChanged(d);
    const QImage stamped = gallery->deviceButton()->image().toImage();
    EXPECT_EQ(stamped.size(), plain.size());
    EXPECT_NE(stamped, plain);
}

TEST_F(GalleryFixture, SummaryWidgetFollowsTheCurrentDeviceAndItsOwner)
{
    FakeDevice* a = add("Alpha");
    FakeDevice* b = add("Bravo");
    // A QPointer turns null when its label is destroyed, which lets the test see the moment of
    // deletion without touching freed memory.
    QPointer<QLabel> summary = new QLabel(QStringLiteral("Streaming"));
    a->summary = summary;
    list.onDeviceInfoChanged(a);
    EXPECT_EQ(gallery->shownSummary(), summary.data());
    // Showing the summary also makes the gallery its parent, although the device supplied it.
    EXPECT_EQ(summary->parentWidget(), gallery);
    EXPECT_TRUE(summary->isVisible());

    // Deleted by its owner while shown: the gallery lets go and redraws.
    delete summary.data();
    a->summary = nullptr;
    EXPECT_EQ(gallery->shownSummary(), nullptr);
    EXPECT_EQ(gallery->nameLabel()->text(), QStringLiteral("Alpha"));

    // Another state drops (and later deletes) the shown summary.
    QPointer<QLabel> second = new QLabel(QStringLiteral("Recording"));
    a->summary = second;
    list.onDeviceInfoChanged(a);
    EXPECT_EQ(gallery->shownSummary(), second.data());
    // The fake drops its pointer before the switch, so it holds no address of a label that is
    // about to be deleted.
    a->summary = nullptr;
    list.setCurrentDevice(list.indexOfDevice(b));
    EXPECT_EQ(gallery->shownSummary(), nullptr);
    // Right after the switch the label is hidden but still alive, so its deletion has been put off
    // rather than done on the spot.
    EXPECT_FALSE(second.isNull());
    EXPECT_FALSE(second->isVisible());
    // Deferred deletions normally wait for an event loop, and none is running here. Sending them
    // by hand lets the next check see the label gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

TEST_F(GalleryFixture, BadInstallationStaysOnScreen)
{
    gallery->onBadInstall();
    EXPECT_EQ(gallery->deviceButton()->image().toImage(), AppDefaults::badInstallationPixmap().toImage());
    EXPECT_EQ(gallery->nameLabel()->text(), AppDefaults::badInstallationHeader());
    // Two devices would normally bring up the device page and an arrow. After onBadInstall()
    // neither may replace the message.
    add("Alpha");
    add("Bravo");
    EXPECT_EQ(gallery->currentPage(), VisibleDevicesWidget::NoDevicePage);
    EXPECT_FALSE(gallery->deviceButton()->isEnabled());
    EXPECT_FALSE(gallery->rightArrow()->isVisible());
}

TEST_F(GalleryFixture, DeviceTextIsPlainAndLongModelNamesAreElidedToTheRoomLeft)
{
    FakeDevice* d = add("Alpha");
    // Holds a heading, a link and a control character. The label must give all of it back
    // unchanged, neither interpreted nor stripped.
    d->name = QStringLiteral("<h1>Big</h1><a href=\"http://x.invalid\">go</a>\x07");
    d->model = QStringLiteral("<b>IXOR</b> Constellation Production Switcher With An Unusually Long Model Name 4K");
    d->launcherIcon = filledPixmap(24, 16, Qt::white, 2.0);
    list.onDeviceInfoChanged(d);
    EXPECT_EQ(gallery->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(gallery->nameLabel()->text(), d->name);
    EXPECT_EQ(gallery->modelLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(gallery->modelLabel()->openExternalLinks());
    EXPECT_EQ(gallery->iconLabel()->width(), 24 + 10);
    EXPECT_TRUE(gallery->iconLabel()->isVisible());
    // The icon label takes 24 + 10 = 34 of the 400 pixels, which leaves 366 for the model name.
    EXPECT_EQ(gallery->modelLabel()->width(), 400 - 34);
    // U+2026 is the ellipsis character. With the start of the name checked next, this shows that
    // the cut is made at the right end.
    EXPECT_TRUE(gallery->modelLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(gallery->modelLabel()->text().startsWith(QStringLiteral("<b>IXOR</b>")));

    d->model = QStringLiteral("Mini");
    d->launcherIcon = QPixmap();
    list.onDeviceInfoChanged(d);
    EXPECT_FALSE(gallery->iconLabel()->isVisible());
    EXPECT_EQ(gallery->modelLabel()->text(), QStringLiteral("Mini"));
    // A name that fits gets a label exactly as wide as its text, not the full room.
    EXPECT_EQ(gallery->modelLabel()->width(), QFontMetrics(gallery->modelLabel()->font()).horizontalAdvance("Mini"));
}

} // namespace
