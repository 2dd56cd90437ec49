// Line widgets, header and footer, splash screen, about box, disconnected body, the language
// dialog with only English shipped, the setup-utility launch and the address hand-over slot.
#include "ExternalApp.h"
#include "LanguageDialog.h"
#include "Languages.h"
#include "LineWidgets.h"
#include "MainHeaderFooter.h"
#include "ProfileIndicator.h"
#include "Settings.h"
#include "ShellDialogs.h"
#include "RecordStreamIndicators.h"
#include "ShellTestSupport.h"

#include "ColourPalette.h"
#include "StyledWidgets.h"
#include "Tabs.h"
#include "Waits.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

#include <cstdlib>

namespace {

QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xff000000u; }
QRgb rgb(const QColor& c) { return c.rgb(); }

// Close to the colour in every channel: for the ends of the bars' gradients.
bool near(QRgb a, const QColor& b, int tolerance)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

QImage grabOf(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// ---- line widgets -------------------------------------------------------------------------------

TEST(LineWidgets, OneLinePerColourAcrossTheWholeLength)
{
    HLineWidget h(QVector<QColor>{Qt::black, QColor(128, 128, 128)});
    EXPECT_EQ(h.minimumHeight(), 2);
    EXPECT_EQ(h.maximumHeight(), 2);
    h.resize(40, 2);
    const QImage hi = grabOf(h);
    for (int x : {0, 20, 39}) {
        EXPECT_EQ(at(hi, x, 0), rgb(Qt::black)) << x;
        EXPECT_EQ(at(hi, x, 1), rgb(QColor(128, 128, 128))) << x;
    }

    VLineWidget v(QColor(Qt::red));
    EXPECT_EQ(v.minimumWidth(), 1);
    EXPECT_EQ(v.maximumWidth(), 1);
    v.resize(1, 30);
    const QImage vi = grabOf(v);
    for (int y : {0, 15, 29})
        EXPECT_EQ(at(vi, 0, y), rgb(Qt::red)) << y;

    HLineWidget empty(QVector<QColor>{});
    EXPECT_EQ(empty.maximumHeight(), 0);
    VLineWidget two(QVector<QColor>{Qt::white, Qt::blue});
    two.resize(2, 10);
    const QImage ti = grabOf(two);
    EXPECT_EQ(at(ti, 0, 5), rgb(Qt::white));
    EXPECT_EQ(at(ti, 1, 5), rgb(Qt::blue));
}

// ---- header and footer --------------------------------------------------------------------------

TEST(MainHeader, TitleLogoAndBackground)
{
    MainHeader header;
    header.resize(800, 76);
    EXPECT_EQ(header.maximumHeight(), 76);
    EXPECT_EQ(header.titleLabel()->text(), QStringLiteral("IXOR Software Control"));
    EXPECT_EQ(header.titleLabel()->palette().color(QPalette::Inactive, QPalette::WindowText), ColourPalette::kBonesGrey);
    const QImage image = grabOf(header);
    const int x = 400; // between the title and the logo
    EXPECT_EQ(at(image, x, 0), rgb(ColourPalette::kGrey4));
    EXPECT_EQ(at(image, x, 75), rgb(ColourPalette::kBlack));
    EXPECT_TRUE(near(at(image, x, 1), ColourPalette::kGrey5, 2));
    EXPECT_TRUE(near(at(image, x, 74), ColourPalette::kBlack3, 2));
    EXPECT_EQ(at(image, 799, 0), rgb(ColourPalette::kGrey4));
}

class FooterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings::getInstance()->clear();
        footer = std::make_unique<MainFooter>();
        footer->resize(1000, 50);
    }
    std::unique_ptr<MainFooter> footer;
};

TEST_F(FooterTest, FourTabsInOrderAndTheBackground)
{
    Tabs* tabs = footer->tabs();
    ASSERT_EQ(tabs->count(), 4);
    const QStringList names{"Switcher", "Media", "Audio", "Camera"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->tab(i)->text(), names[i]);
        EXPECT_EQ(tabs->indexOfTab(footer->tabButtons()[i]), i);
    }
    EXPECT_EQ(footer->maximumHeight(), 50);
    const QImage image = grabOf(*footer);
    const int x = 60; // right of the settings button, left of the tabs
    EXPECT_EQ(at(image, x, 0), rgb(ColourPalette::kBlack));
    EXPECT_EQ(at(image, x, 1), rgb(ColourPalette::kGrey4));
    EXPECT_EQ(at(image, x, 49), rgb(ColourPalette::kBlack));
    EXPECT_TRUE(near(at(image, x, 2), ColourPalette::kGrey5, 2));
    EXPECT_TRUE(near(at(image, x, 48), ColourPalette::kBlack3, 3));
}

TEST_F(FooterTest, SettingsButtonStaysPutAndReportsClicks)
{
    QSignalSpy clicks(footer.get(), &MainFooter::settingsButtonClicked);
    footer->show(); // a hidden widget gets its resize events only when shown
    for (int width : {400, 1000, 1900}) {
        footer->resize(width, 50);
        EXPECT_EQ(footer->settingsButton()->geometry(), QRect(9, 14, 30, 23)) << width;
        EXPECT_EQ(footer->indicatorStrip()->size(), footer->size());
    }
    EXPECT_EQ(footer->settingsButton()->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(footer->settingsButton(), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(FooterTest, ActivatedTabsAreRememberedAndTheProfileIndicatorHidesTheOthers)
{
    footer->show();
    footer->tabs()->activate(2);
    EXPECT_EQ(Settings::getInstance()->getCurrentTabIndex(), 2);
    auto* profile = qobject_cast<ProfileIndicator*>(footer->profileIndicator());
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(footer->indicatorStrip()->isVisible());
    profile->update(ProfileMenu::TaskSaving, 0.5f);
    EXPECT_FALSE(footer->indicatorStrip()->isVisible());
    profile->update(ProfileMenu::TaskFailed, 0);
    EXPECT_TRUE(footer->indicatorStrip()->isVisible());
    EXPECT_TRUE(footer->indicatorStrip()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Without a switcher the tabs stay and the stored tab is shown.
    Settings::getInstance()->setCurrentTabIndex(1);
    footer->setSwitcher(nullptr);
    EXPECT_EQ(footer->tabs()->count(), 4);
    EXPECT_EQ(footer->tabs()->currentIndex(), 1);
}

// The strip lets the mouse through, so the footer itself shows the tool tip of the remaining
// record time under the pointer, wherever the profile indicator lies over it.
TEST_F(FooterTest, TheRecordTimesToolTipShowsThroughTheIndicatorStrip)
{
    footer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(footer.get()));
    RecordAVIndicator* record = footer->recordIndicator();
    record->show();
    QLabel* time = record->timeLabel();
    time->setText(QStringLiteral("01:00"));
    time->setToolTip(QStringLiteral("Hours:minutes of recording time left"));
    QApplication::processEvents();
    const QPoint at = time->mapTo(footer.get(), time->rect().center());
    QWidget* under = footer->childAt(at);
    QWidget* target = under ? under : footer.get();
    QHelpEvent help(QEvent::ToolTip, target->mapFrom(footer.get(), at), footer->mapToGlobal(at));
    QApplication::sendEvent(target, &help);
    ASSERT_TRUE(testsupport::waitUntil([] { return QToolTip::isVisible(); })) << "no tool tip";
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Hours:minutes of recording time left"));
    QToolTip::hideText();
    ASSERT_TRUE(testsupport::waitUntil([] { return !QToolTip::isVisible(); }));

    // Nothing to name away from it; and none while the profile indicator stands in for the strip.
    QHelpEvent away(QEvent::ToolTip, QPoint(60, 25), footer->mapToGlobal(QPoint(60, 25)));
    QApplication::sendEvent(footer.get(), &away);
    QApplication::processEvents();
    EXPECT_FALSE(QToolTip::isVisible());
    footer->onProfileIndicatorIsActiveChanged(true);
    QHelpEvent hidden(QEvent::ToolTip, target->mapFrom(footer.get(), at), footer->mapToGlobal(at));
    QApplication::sendEvent(target, &hidden);
    QApplication::processEvents();
    EXPECT_FALSE(QToolTip::isVisible());
}

// ---- splash, about box, disconnected body -------------------------------------------------------

TEST(SplashScreen, StaysUpUntilItsMinimumTimeAfterACloseRequest)
{
    const SwitcherImage image(QStringLiteral(":/Common_Splash.png"));
    ASSERT_FALSE(image.isNull());
    QPointer<SwitcherSplashScreen> splash = new SwitcherSplashScreen(image);
    EXPECT_EQ(splash->size(), image.logicalSize());
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash->windowType(), Qt::SplashScreen);
    splash->setVersion(QStringLiteral("8.10"));
    splash->setYear(QStringLiteral("2022"));
    splash->show();
    EXPECT_TRUE(splash->timer()->isActive());
    EXPECT_TRUE(splash->timer()->isSingleShot());
    EXPECT_EQ(splash->timer()->interval(), 1500);
    const QSize available = splash->screen()->availableGeometry().size();
    EXPECT_EQ(splash->pos(), QPoint((available.width() - splash->width()) / 2, (available.height() - splash->height()) / 2));

    // Asked to close while the time runs: it stays.
    splash->close();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->closeRequested());

    // The time is up: the timeout closes and deletes it.
    splash->timer()->stop();
    splash->onTimeout();
    EXPECT_FALSE(splash->isVisible());
    EXPECT_TRUE(runEventsUntil([&] { return splash.isNull(); }, 2000));
}

TEST(SplashScreen, NeverAskedToCloseItStaysAfterItsTime)
{
    auto* splash = new SwitcherSplashScreen(SwitcherImage(QStringLiteral(":/Common_Splash.png")));
    splash->show();
    splash->timer()->stop();
    splash->onTimeout();
    EXPECT_TRUE(splash->isVisible());
    // After the time a close goes through at once.
    QPointer<SwitcherSplashScreen> guard = splash;
    splash->close();
    EXPECT_TRUE(runEventsUntil([&] { return guard.isNull(); }, 2000));
}

TEST(SplashScreen, AMissingImageStillDrawsTheTexts)
{
    SwitcherSplashScreen splash{SwitcherImage()};
    splash.setFixedSize(700, 300);
    splash.setVersion(QStringLiteral("8.10"));
    const QImage image = splash.grab().toImage();
    bool lit = false;
    for (int y = 230; y < 250 && !lit; ++y)
        for (int x = 485; x < 685 && !lit; ++x)
            lit = qAlpha(image.pixel(x, y)) > 0 && qRed(image.pixel(x, y)) > 128;
    EXPECT_TRUE(lit) << "no version text drawn";
}

TEST(AboutBox, DrawsTheTitleOnlyWhenThereIsOneAndClosesOnAClick)
{
    SwitcherAboutBox box;
    EXPECT_EQ(box.size(), QSize(285, 288));
    box.setIcon(SwitcherPixmap(QStringLiteral(":/Common_About_Icon.png")));
    box.setVersion(QStringLiteral("8.10"));
    box.setYear(QStringLiteral("2022"));
    auto titleBand = [&box] {
        const QImage image = grabOf(box);
        int dark = 0;
        for (int y = 125; y < 150; ++y)
            for (int x = 0; x < 285; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_EQ(titleBand(), 0);
    box.setTitle(QStringLiteral("IXOR Software Control"));
    EXPECT_GT(titleBand(), 20);
    const QImage image = grabOf(box);
    EXPECT_EQ(at(image, 100, 205), qRgb(193, 193, 193));
    EXPECT_EQ(at(image, 5, 5), qRgb(242, 242, 242));

    box.show();
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

// Under the program's own style sheet (which darkens every dialog) the box keeps its light
// background with black texts.
TEST(AboutBox, KeepsItsColoursUnderTheProgramsStyleSheet)
{
    QFile sheet(QStringLiteral(":/StyleSheet"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    {
        SwitcherAboutBox box;
        box.setTitle(QStringLiteral("IXOR Software Control"));
        box.setVersion(QStringLiteral("8.10"));
        box.setYear(QStringLiteral("2022"));
        box.show();
        const QImage image = grabOf(box);
        EXPECT_EQ(at(image, 5, 5), qRgb(242, 242, 242));
        EXPECT_EQ(at(image, 280, 280), qRgb(242, 242, 242));
        EXPECT_EQ(at(image, 100, 205), qRgb(193, 193, 193));
        int dark = 0;
        for (int y = 165; y < 185; ++y)
            for (int x = 0; x < 285; ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        EXPECT_GT(dark, 20) << "no black version text on the light ground";
    }
    qApp->setStyleSheet(QString());
}

TEST(DisconnectedBody, ShowsTheNoSwitcherText)
{
    DisconnectedBody body;
    EXPECT_TRUE(body.autoFillBackground());
    EXPECT_EQ(body.palette().color(QPalette::Active, QPalette::Window), ColourPalette::kAsphaltGrey);
    QStringList texts;
    for (QLabel* l : body.findChildren<QLabel*>())
        if (!l->text().isEmpty()) {
            texts << l->text();
            EXPECT_EQ(l->palette().color(QPalette::Active, QPalette::WindowText), ColourPalette::kSmokeGrey);
        }
    EXPECT_EQ(texts, QStringList{QStringLiteral("No Switcher Connected.")});
}

// ---- language dialog with English alone ---------------------------------------------------------

TEST(LanguageDialog, WithOnlyEnglishShippedListsEnglishAndContinueStoresBothChoices)
{
    Settings* settings = Settings::getInstance();
    settings->clear();
    settings->setIsABMode(true);
    ASSERT_EQ(Languages::getAvailableLanguages().size(), 1);
    EXPECT_EQ(Languages::getCurrentLanguage(), QStringLiteral("en"));
    EXPECT_FALSE(Languages::hasLanguageBeenConfigured());
    EXPECT_EQ(Languages::getLocalUrlFragment(), QString());
    EXPECT_FALSE(Languages::setTranslationLanguage(QStringLiteral("en")));

    LanguageDialog dialog;
    EXPECT_EQ(dialog.size(), QSize(390, 340));
    ASSERT_EQ(dialog.languageList()->count(), 1);
    EXPECT_EQ(dialog.languageList()->item(0)->text(), QStringLiteral("English"));
    EXPECT_EQ(dialog.languageList()->currentRow(), 0);
    EXPECT_TRUE(dialog.abDirectButton()->isChecked());
    EXPECT_FALSE(dialog.programPreviewButton()->isChecked());

    dialog.show();
    // Escape and closing do not leave the dialog.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());

    dialog.programPreviewButton()->click();
    QAbstractButton* cont = dialog.buttonGroup()->button(0);
    ASSERT_NE(cont, nullptr);
    EXPECT_EQ(cont->text(), QStringLiteral("Continue"));
    cont->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(settings->getTranslationLanguage(), QStringLiteral("en"));
    EXPECT_FALSE(settings->isABMode());
    EXPECT_TRUE(Languages::hasLanguageBeenConfigured());
}

// ---- launching the setup utility ----------------------------------------------------------------

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("IXOR_SETUP_UTILITY"); }
    void TearDown() override { unsetenv("IXOR_SETUP_UTILITY"); }

    // A program that leaves `marker` behind when it runs.
    QString makeProgram(const QString& name, const QString& marker)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(marker).toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(LaunchTest, FailsCleanlyWhenTheProgramIsAbsent)
{
    setenv("IXOR_SETUP_UTILITY", dir.filePath(QStringLiteral("missing/ixor-setup")).toLocal8Bit().constData(), 1);
    EXPECT_FALSE(ExternalApp::launchSetupUtility());
    EXPECT_FALSE(ExternalApp::launchApp(QString(), QString()));
    EXPECT_FALSE(ExternalApp::launchApp(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("b"))));
    // Something that exists but cannot run is a failure too.
    EXPECT_FALSE(ExternalApp::launchApp(dir.path(), QString()));
}

TEST_F(LaunchTest, StartsTheProgramDirectlyWithoutAShell)
{
    // A name a shell would split and run in two.
    const QString marker = dir.filePath(QStringLiteral("started"));
    const QString program = makeProgram(QStringLiteral("ixor setup; touch pwned"), marker);
    setenv("IXOR_SETUP_UTILITY", program.toLocal8Bit().constData(), 1);
    ASSERT_TRUE(ExternalApp::launchSetupUtility());
    EXPECT_TRUE(runEventsUntil([&] { return QFile::exists(marker); }, 5000));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
}

TEST_F(LaunchTest, TheFirstPathWinsAndTheFallbackStandsIn)
{
    const QString first = dir.filePath(QStringLiteral("first-ran"));
    const QString second = dir.filePath(QStringLiteral("fallback-ran"));
    const QString a = makeProgram(QStringLiteral("first"), first);
    const QString b = makeProgram(QStringLiteral("fallback"), second);
    ASSERT_TRUE(ExternalApp::launchApp(a, b));
    ASSERT_TRUE(runEventsUntil([&] { return QFile::exists(first); }));
    EXPECT_FALSE(QFile::exists(second));
    ASSERT_TRUE(ExternalApp::launchApp(dir.filePath(QStringLiteral("gone")), b));
    EXPECT_TRUE(runEventsUntil([&] { return QFile::exists(second); }));
}

// ---- address hand-over slot ---------------------------------------------------------------------

TEST(SharedIpAddress, EachAddressIsTakenOnceAndFitsFifteenCharacters)
{
    // A System V key comes from the key file's inode: a new key file that gets the inode of one an
    // earlier case of this program made can name that case's segment, still attached and of
    // another size (the single-instance segment). Such a key is passed over.
    QString key;
    std::unique_ptr<SharedIpAddress> made;
    for (int attempt = 0; attempt < 10 && !(made && made->size() == SharedIpAddress::kSize); ++attempt) {
        key = QStringLiteral("ixor-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        made = std::make_unique<SharedIpAddress>(key);
    }
    SharedIpAddress& writer = *made;
    ASSERT_TRUE(writer.isAttached()) << writer.errorString().toStdString();
    ASSERT_EQ(writer.size(), SharedIpAddress::kSize);
    SharedIpAddress reader(key); // another program of the suite attaches to the same slot
    ASSERT_TRUE(reader.isAttached());

    EXPECT_EQ(reader.readAndClearIpAddress(), QString());
    writer.writeIpAddress(QStringLiteral("192.168.10.240"));
    EXPECT_EQ(reader.readAndClearIpAddress(), QStringLiteral("192.168.10.240"));
    EXPECT_EQ(reader.readAndClearIpAddress(), QString());

    writer.writeIpAddress(QStringLiteral("255.255.255.255"));
    EXPECT_EQ(reader.readAndClearIpAddress(), QStringLiteral("255.255.255.255"));
    writer.writeIpAddress(QStringLiteral("0123456789abcdefghij"));
    EXPECT_EQ(reader.readAndClearIpAddress(), QStringLiteral("0123456789abcde"));
    // A longer text leaves nothing of an earlier one behind.
    writer.writeIpAddress(QStringLiteral("10.0.0.100"));
    writer.writeIpAddress(QStringLiteral("0.0.0.0"));
    EXPECT_EQ(reader.readAndClearIpAddress(), QStringLiteral("0.0.0.0"));

    EXPECT_TRUE(SharedIpAddress::handOverKey().endsWith(QStringLiteral("-%1").arg(getuid())));
}

// Another segment already under the key (as when its System V key, made from a key file's inode,
// names a stale single-instance segment): both programs pass it over to the same next slot.
TEST(SharedIpAddress, ASegmentOfAnotherSizeUnderTheKeyIsPassedOverByBothSides)
{
    // A new key can name a segment another process holds (the inode of its key file reused): a
    // key whose segment cannot be made is passed over, as in the case above.
    QString key;
    std::unique_ptr<QSharedMemory> made;
    for (int attempt = 0; attempt < 10 && !(made && made->isAttached()); ++attempt) {
        key = QStringLiteral("ixor-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        made = std::make_unique<QSharedMemory>(key);
        made->create(1);
    }
    QSharedMemory& foreign = *made;
    ASSERT_TRUE(foreign.isAttached()) << foreign.errorString().toStdString();
    SharedIpAddress writer(key);
    ASSERT_TRUE(writer.isAttached()) << writer.errorString().toStdString();
    EXPECT_EQ(writer.size(), SharedIpAddress::kSize);
    EXPECT_NE(writer.key(), key);
    SharedIpAddress reader(key);
    ASSERT_TRUE(reader.isAttached());
    EXPECT_EQ(reader.key(), writer.key());
    writer.writeIpAddress(QStringLiteral("10.1.2.3"));
    EXPECT_EQ(reader.readAndClearIpAddress(), QStringLiteral("10.1.2.3"));
    EXPECT_TRUE(foreign.isAttached()) << "the other segment is left alone";
    EXPECT_EQ(foreign.size(), 1);

    // The other segment goes (its last user ends, which also removes the key file): a program
    // started later still finds the slot in use.
    ASSERT_TRUE(foreign.detach());
    SharedIpAddress later(key);
    ASSERT_TRUE(later.isAttached());
    EXPECT_EQ(later.key(), writer.key());
    writer.writeIpAddress(QStringLiteral("10.4.5.6"));
    EXPECT_EQ(later.readAndClearIpAddress(), QStringLiteral("10.4.5.6"));
}

} // namespace
