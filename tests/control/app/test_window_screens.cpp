// The control program's main window on screens smaller than its design's size and on one that
// holds it: in a process of its own, on an Xvfb screen of the case's size, with or without a
// window manager and at scale factors 1, 1.5 and 2, connected to the simulated switcher. The
// window lies inside the screen's available area (title and top-left corner on the screen); the
// footer's page buttons and its settings button are shown whole and a click on each (xdotool)
// reaches it, and the settings dialog opens inside the screen with its Done button reachable. Where the screen holds the design's
// size the window has that size, centred, and nothing scrolls.
#include "AllAnswers.h"
#include "ControlMain.h"
#include "FakeDNSSD.h"
#include "InitialState.h"
#include "MainHeaderFooter.h"
#include "SettingsDialog.h"
#include "SimSwitcher.h"
#include "SwitcherWindow.h"
#include "Tabs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "OwnProcess.h"
#include "ProgramHome.h"
#include "ScreenSession.h"
#include "Waits.h"

#include <functional>
#include <memory>

namespace {

using testsupport::ScreenCase;
using testsupport::shownWhole;

bool waitUntil(const std::function<bool()>& done, int ms = 20000) { return testsupport::waitUntil(done, ms); }

QRect available(const QWidget& w) { return w.screen()->availableGeometry(); }

// Runs the program against the simulated switcher and hands its window to `drive` once shown.
void runProgram(const std::function<void(SwitcherWindow&)>& drive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    const sim::Topology t = sim::Topology::Large(true);
    sim::SimSwitcher sim(t);
    sim::InstallRootAnswers(sim);
    sim::SimAllAnswers answers(sim, t);
    ASSERT_TRUE(sim.Start()) << sim.error();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(sim.port());
    testsupport::prepareProgramHome(root, address, IXOR_API_MODULE);
    FakeDNSSD::install();

    bool driven = false;
    setControlPassHook([&](SwitcherApplication&, SwitcherWindow& window, int) {
        QTimer::singleShot(0, &window, [&] {
            driven = true;
            drive(window);
            QTimer::singleShot(0, &window, [&] {
                window.close();
                QCoreApplication::exit(0);
            });
        });
    });
    QByteArray arg0("ixor-control"), arg1("--address"), arg2 = address.toLocal8Bit();
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    const int result = main_internal(3, argv);
    setControlPassHook(nullptr);
    EXPECT_TRUE(driven);
    EXPECT_EQ(result, 0);
    sim.Stop();
}

// The window's frame (its title bar with a window manager) inside the available area.
std::string frameInside(const QWidget& w)
{
    const QRect frame = w.frameGeometry(), area = available(w);
    if (area.contains(frame))
        return {};
    return "frame " + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
           std::to_string(frame.width()) + "x" + std::to_string(frame.height()) + " outside " +
           std::to_string(area.x()) + "," + std::to_string(area.y()) + " " + std::to_string(area.width()) + "x" +
           std::to_string(area.height());
}

void driveScreens(SwitcherWindow& window, const ScreenCase& c)
{
    MainFooter* footer = window.footer();
    ASSERT_TRUE(waitUntil([&] {
        return window.windowHandle() && window.windowHandle()->isExposed() && footer->isVisible() &&
               window.pageStack()->isVisible();
    })) << "the window did not connect: exposed " << (window.windowHandle() && window.windowHandle()->isExposed())
        << ", footer " << footer->isVisible() << ", pages " << window.pageStack()->isVisible() << "; "
        << testsupport::unexposedWindow(&window);
    // With a window manager the frame is known once the manager has taken the window; the window
    // is placed again once Qt hears of it.
    if (c.windowManager) {
        const testsupport::ServerPlacement placed = testsupport::settledPlacement(&window, true);
        ASSERT_EQ(placed.why, "") << "the window manager did not place the window";
        ASSERT_TRUE(waitUntil([&] { return testsupport::qtKnowsFrame(&window, placed); }, 10000))
            << "Qt did not hear of the frame " << testsupport::placementText(placed);
    }
    waitUntil([&] { return frameInside(window).empty(); }, 10000);
    EXPECT_EQ(frameInside(window), "");

    const QRect area = available(window);
    const bool fits = area.width() >= 1360 + 2 && area.height() >= 756 + 40;
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("bodyScroll"));
    ASSERT_NE(scroll, nullptr);
    if (fits) {
        EXPECT_EQ(window.size(), QSize(1360, 756));
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        const QRect frame = window.frameGeometry();
        EXPECT_NEAR(frame.left(), area.left() + (area.width() - frame.width()) / 2, 4);
    } else {
        EXPECT_LE(window.width(), area.width());
        EXPECT_LE(window.height(), area.height());
    }

    // Each page button of the footer is shown whole and takes its click.
    // The first page is on show: it is clicked last.
    Tabs* tabs = footer->tabs();
    QList<TabButton*> shown;
    for (TabButton* button : footer->tabButtons())
        if (tabs->indexOfTab(button) >= 0)
            shown.append(button);
    ASSERT_FALSE(shown.isEmpty());
    shown.append(shown.takeFirst());
    int clicked = 0;
    for (TabButton* button : shown) {
        const int index = tabs->indexOfTab(button);
        SCOPED_TRACE(button->text().toStdString());
        ASSERT_TRUE(waitUntil([&] { return shownWhole(button, area).empty(); }, 5000)) << shownWhole(button, area);
        // Another page first, so that the click is what brings this one.
        const int other = index == 0 ? 1 : 0;
        window.pageStack()->setCurrentIndex(other);
        ASSERT_TRUE(testsupport::clickOn(button));
        EXPECT_TRUE(waitUntil([&] { return window.pageStack()->currentIndex() == index; }, 10000))
            << "the click did not reach the page button";
        ++clicked;
    }
    EXPECT_GE(clicked, 4) << "switcher, media, audio and camera";

    // The settings button opens the settings dialog inside the screen, its pages scrolling where
    // the screen is smaller than it, and its Done button closes it. The checks run in the
    // dialog's own loop; past the deadline the dialog is closed and the case fails. A window
    // manager is held from the button's press (the manager lets the press through first) while
    // the dialog maps, so that the dialog is shown before it is placed: it is judged where the
    // manager places it.
    QPushButton* settings = footer->settingsButton();
    ASSERT_EQ(shownWhole(settings, area), "");
    QPointer<SettingsDialog> opened;
    std::string dialogShown = "the dialog did not open";
    QElapsedTimer sinceClick;
    std::string clickedAt;
    QTimer watch;
    std::unique_ptr<testsupport::WindowManagerHold> hold;
    if (c.windowManager)
        QObject::connect(settings, &QAbstractButton::pressed, &watch, [&] {
            if (!hold)
                hold = std::make_unique<testsupport::WindowManagerHold>();
        });
    bool checking = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (checking)
            return;
        const QScopedValueRollback<bool> guard(checking, true);
        auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        if (opened) {
            if (dialog && sinceClick.elapsed() > 10000) {
                dialogShown = "its Done button did not close it " + std::to_string(dialog->x()) + "," +
                              std::to_string(dialog->y()) + " " + std::to_string(dialog->width()) + "x" +
                              std::to_string(dialog->height()) + " was " + clickedAt;
                dialog->reject();
            }
            return;
        }
        if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isVisible())
            return;
        opened = dialog;
        if (c.windowManager) {
            dialogShown = hold ? testsupport::releaseUnplaced(*hold, dialog) : "the window manager was not held";
            if (!dialogShown.empty()) {
                dialog->reject();
                return;
            }
        }
        if (!waitUntil([&] { return dialog->windowHandle()->isExposed(); }, 10000)) {
            dialogShown = "it was not exposed";
            dialog->reject();
            return;
        }
        // Where the X server has it once placed: a window manager may have placed it itself.
        const testsupport::ServerPlacement placed = testsupport::settledPlacement(dialog, c.windowManager);
        if (!placed.why.empty()) {
            dialogShown = "the server did not place it: " + placed.why;
            dialog->reject();
            return;
        }
        QWidget* done = dialog->buttonGroup()->button(SettingsDialog::DoneButton);
        dialogShown = frameInside(*dialog);
        const QRect areaInPixels = testsupport::inDevicePixels(available(*dialog), dialog);
        if (dialogShown.empty() && !areaInPixels.contains(placed.frameRect()))
            dialogShown = "the server has it at " + testsupport::placementText(placed) + ", outside the area " +
                          std::to_string(areaInPixels.width()) + "x" + std::to_string(areaInPixels.height());
        if (dialogShown.empty())
            dialogShown = shownWhole(done, available(*dialog));
        if (dialogShown.empty() && !dialog->tabBar()->isVisible())
            dialogShown = "its tabs are hidden";
        clickedAt = std::to_string(dialog->x()) + "," + std::to_string(dialog->y()) + " " +
                    std::to_string(dialog->width()) + "x" + std::to_string(dialog->height()) + " done at " +
                    std::to_string(done->mapToGlobal(QPoint(0, 0)).x()) + "," +
                    std::to_string(done->mapToGlobal(QPoint(0, 0)).y());
        if (!dialogShown.empty() || !testsupport::clickOn(done)) {
            dialog->reject();
            return;
        }
        sinceClick.start();
    });
    watch.start(10);
    ASSERT_TRUE(testsupport::clickOn(settings));
    EXPECT_TRUE(waitUntil([&] { return !opened.isNull() && !opened->isVisible(); }, 30000));
    EXPECT_EQ(dialogShown, "");
}

class WindowScreens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(WindowScreens, TheWindowLiesInsideTheScreenWithEveryFooterButtonReachable)
{
    if (const std::string why = testsupport::screenToolsMissing(); !why.empty())
        FAIL() << why;
    const ScreenCase c = GetParam();
    testsupport::ScreenSession session(c);
    ASSERT_EQ(session.error(), "");
    testsupport::inItsOwnProcess([&] { runProgram([&](SwitcherWindow& w) { driveScreens(w, c); }); });
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowScreens, ::testing::ValuesIn(testsupport::screenCases()),
                         [](const ::testing::TestParamInfo<ScreenCase>& i) { return std::string(i.param.name); });

} // namespace
