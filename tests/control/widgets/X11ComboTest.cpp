// Combo-box lists in real windows: an Xvfb server of its own, real mouse input and window changes
// through xdotool. Skips with the reason when Xvfb or xdotool is missing or the server cannot start.
#include "SwitcherComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include "XvfbTestMain.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A non-empty text here stops each test of the fixture in SetUp before it builds a window, and is
// printed as the reason. main hands it to the runner together with the server object.
std::string g_noScreen;
testsupport::XvfbServer g_xvfb;

::testing::AssertionResult xdotool(const QStringList& args)
{
    return outsidetool::ran(outsidetool::run(QStringLiteral("xdotool"), args, outsidetool::within(10000)));
}

::testing::AssertionResult clickAt(QPoint global, int button = 1)
{
    // With --sync, xdotool sends the click only after the pointer has moved. X reports the wheel
    // as buttons, so button 5 is one wheel step down.
    return xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click",
                    QString::number(button)});
}

// The combo box sits in a graphics scene, not directly in the window, so its list has to be placed
// through the view's mapping to the screen. Tests fill the box, call showAt, then openByClick, as
// the click needs a window at its final place.
class X11ComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_noScreen.empty()) << "no private X screen: " << g_noScreen;
        main = std::make_unique<QMainWindow>();
        main->setWindowFlag(Qt::FramelessWindowHint);
        view = new QGraphicsView(&scene);
        // With no frame, no scroll bars and top-left alignment, scene and window pixels coincide:
        // with the window at (100, 300), the box at (20, 15) lies at (120, 315) on the screen.
        view->setFrameStyle(0);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        scene.setSceneRect(0, 0, 400, 120);
        main->setCentralWidget(view);
        // Has no parent because a scene embeds only top-level widgets; the scene then owns it, and
        // the box with it.
        auto* palette = new QWidget;
        palette->resize(200, 60);
        combo = new SwitcherComboBox(palette);
        combo->setGeometry(20, 15, 160, 25);
        scene.addWidget(palette);
        slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        slider->setGeometry(260, 20, 120, 20);
        scene.addWidget(slider);
    }
    void TearDown() override
    {
        // Still null when SetUp stopped early, since TearDown runs even then.
        if (combo)
            combo->hidePopup();
        // The view goes while the scene still exists; as a later member, the scene would otherwise
        // be destroyed before the window.
        main.reset();
    }
    bool showAt(QPoint topLeft)
    {
        main->setGeometry(QRect(topLeft, QSize(400, 120)));
        main->show();
        // Exposure alone is not enough: a window already shown may not have moved yet, and the
        // tests compare screen coordinates.
        return QTest::qWaitForWindowExposed(main.get(), 5000) &&
               QTest::qWaitFor([&] { return main->geometry().topLeft() == topLeft; }, 5000);
    }
    void fill(int n)
    {
        for (int i = 0; i < n; ++i)
            combo->addItem(QStringLiteral("Input %1").arg(i + 1));
    }
    QWidget* container() const { return combo->view()->parentWidget(); }
    ::testing::AssertionResult openByClick()
    {
        main->activateWindow();
        const ::testing::AssertionResult clicked = clickAt(combo->mapToGlobal(combo->rect().center()));
        if (!clicked)
            return clicked;
        // The click arrives through the X server, so the event loop must run before the list can
        // open.
        if (!QTest::qWaitFor([&] { return combo->isPopupShown() && container()->isVisible(); }, 5000))
            return ::testing::AssertionFailure() << "the click opened no list";
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<QMainWindow> main;
    QGraphicsScene scene;
    QGraphicsView* view = nullptr;
    SwitcherComboBox* combo = nullptr;
    QSlider* slider = nullptr;
};

TEST_F(X11ComboTest, ClickOpensTheListOverTheBoxAndNearTheBottomOnTheScreen)
{
    fill(6);
    ASSERT_TRUE(showAt(QPoint(100, 300)));
    combo->setCurrentIndex(3);
    ASSERT_TRUE(openByClick());
    const int c = combo->view()->visualRect(combo->view()->currentIndex()).top();
    // The current row lies over the box: with the box at y 315 and the row 60 down the list, the
    // list starts at 315 - 60 - 3 = 252.
    EXPECT_EQ(container()->geometry().top(), combo->mapToGlobal(QPoint(0, 0)).y() - c - 3);
    EXPECT_EQ(container()->geometry().left(), combo->mapToGlobal(QPoint(0, 0)).x());
    combo->hidePopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !combo->isPopupShown(); }, 5000));

    const QRect area = combo->screen()->availableGeometry();
    // The window runs off the screen, but the box, 45 to 21 pixels above the bottom edge, can
    // still be clicked.
    ASSERT_TRUE(showAt(QPoint(100, area.bottom() - 60)));
    combo->setCurrentIndex(0);
    ASSERT_TRUE(openByClick());
    EXPECT_EQ(container()->geometry().bottom(), area.bottom());
    EXPECT_LT(container()->geometry().top(), combo->mapToGlobal(QPoint(0, 0)).y());
}

TEST_F(X11ComboTest, ListTallerThanTheScreenIsCutAndTheRealWheelScrollsOnlyIt)
{
    fill(60);
    ASSERT_TRUE(showAt(QPoint(100, 200)));
    combo->setCurrentIndex(0);
    ASSERT_TRUE(openByClick());
    const QRect area = combo->screen()->availableGeometry();
    EXPECT_EQ(container()->geometry().top(), area.top());
    EXPECT_LE(container()->geometry().bottom(), area.bottom());

    // Over the list the wheel scrolls it; elsewhere it does nothing.
    QScrollBar* bar = combo->view()->verticalScrollBar();
    const int before = bar->value();
    ASSERT_TRUE(clickAt(container()->geometry().center(), 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() > before; }, 3000));
    const QPoint onSlider = slider->mapToGlobal(slider->rect().center());
    // If the list covered the slider, the next wheel step would reach the list and prove nothing.
    ASSERT_FALSE(container()->geometry().contains(onSlider));
    ASSERT_TRUE(clickAt(onSlider, 5));
    // Events arrive in order: once a later wheel over the list is seen, the one over the slider was too.
    const int after = bar->value();
    ASSERT_TRUE(clickAt(container()->geometry().center(), 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() > after; }, 3000));
    // 50 is mid-range, so a wheel step in either direction would show.
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST_F(X11ComboTest, ResizeFromOutsideClosesTheList)
{
    fill(6);
    ASSERT_TRUE(showAt(QPoint(100, 200)));
    ASSERT_TRUE(openByClick());
    ASSERT_TRUE(xdotool({"windowsize", QString::number(main->winId()), "420", "140"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !combo->isPopupShown(); }, 5000));
    // Confirms that the new size really reached the window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->width() == 420; }, 5000));
}

} // namespace

int main(int argc, char** argv) { return testsupport::runUnderXvfb(argc, argv, g_noScreen, g_xvfb); }
