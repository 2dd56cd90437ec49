// The control program's fixed-size dialogs (macros, profile items, Veltrix dynamics and
// equaliser) on screens smaller than them and on one that holds them: in a process of its own,
// on an Xvfb screen of the case's size, with or without a window manager. Each dialog lies inside
// the screen's available area, also where the X server has it; where the area is smaller than the
// dialog, its face scrolls and its bottom-most button, scrolled to, is shown whole and takes a
// click (xdotool); where the area holds it, it keeps its size and nothing scrolls.
#include "APIAudioVeltrixEffects.h"
#include "MacrosDialog.h"
#include "ProfileDialogItems.h"
#include "ScreenFit.h"
#include "SimSession.h"
#include "SwitcherDialog.h"
#include "SwitcherFont.h"
#include "VeltrixAudioDynamicsDialog.h"
#include "VeltrixAudioEqualiserDialog.h"
#include "VeltrixDynamicsGraph.h"
#include "VeltrixEqualizerWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include "OwnProcess.h"
#include "ScreenSession.h"
#include "Waits.h"

#include <functional>
#include <memory>

namespace {

using testsupport::ScreenCase;
using testsupport::shownWhole;

// What a dialog of the table is built from: the simulated Veltrix mixer's master effects.
struct Parts {
    QMainWindow* window;
    IVynSwitcherVeltrixAudioMixer* mixer;
};

struct DialogCase {
    const char* name;
    QSize size; // its fixed size
    std::function<SwitcherFramelessDialog*(Parts&)> make;
};

const std::vector<DialogCase>& dialogCases()
{
    static const std::vector<DialogCase> cases = {
        {"Macros", QSize(330, 620), [](Parts& p) { return new MacrosDialog(p.window); }},
        {"ProfileItems", QSize(1056, 610), [](Parts& p) { return new ProfileDialogItems(p.window); }},
        {"VeltrixDynamics", QSize(825, 690),
         [](Parts& p) {
             auto* dialog = new VeltrixAudioDynamicsDialog("Master", new VeltrixDynamicsGraph(p.window), p.window);
             IVynSwitcherVeltrixAudioDynamicsProcessor* dynamics = nullptr;
             if (p.mixer->GetMasterOutEffect(IID_IVynSwitcherVeltrixAudioDynamicsProcessor,
                                             reinterpret_cast<void**>(&dynamics)) == S_OK &&
                 dynamics) {
                 dialog->setInterface(dynamics);
                 dynamics->Release();
             }
             return dialog;
         }},
        {"VeltrixEqualiser", QSize(1020, 712),
         [](Parts& p) {
             auto* dialog = new VeltrixAudioEqualiserDialog("Master", new VeltrixEqualizerGraph(p.window), p.window);
             IVynSwitcherVeltrixAudioEqualizer* eq = nullptr;
             if (p.mixer->GetMasterOutEffect(IID_IVynSwitcherVeltrixAudioEqualizer, reinterpret_cast<void**>(&eq)) ==
                     S_OK &&
                 eq) {
                 auto* wrapper = new APIVeltrixAudioEqualiser(dialog);
                 wrapper->setInterface(eq);
                 eq->Release();
                 dialog->setInterface(wrapper);
             }
             return dialog;
         }},
    };
    return cases;
}

std::string rectText(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The enabled button shown lowest on the dialog's face (the rightmost of a row) that a click at
// its middle reaches.
QAbstractButton* bottomMostButton(SwitcherFramelessDialog& dialog)
{
    QWidget* face = dialog.faceScroll() ? dialog.faceScroll()->widget() : &dialog;
    QAbstractButton* lowest = nullptr;
    QRect lowestAt;
    for (QAbstractButton* b : face->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(face) || !b->isEnabled() || b->window() != &dialog)
            continue;
        const QRect at(b->mapTo(face, QPoint(0, 0)), b->size());
        // One a click reaches: not under another widget.
        QWidget* hit = face->childAt(at.center());
        if (hit != b && !b->isAncestorOf(hit))
            continue;
        if (!lowest || at.bottom() > lowestAt.bottom() ||
            (at.bottom() == lowestAt.bottom() && at.right() > lowestAt.right())) {
            lowest = b;
            lowestAt = at;
        }
    }
    return lowest;
}

void checkDialog(const DialogCase& d, Parts& parts, const ScreenCase& c)
{
    SCOPED_TRACE(d.name);
    std::unique_ptr<SwitcherFramelessDialog> dialog(d.make(parts));
    ASSERT_EQ(dialog->size(), d.size);
    // A window manager is held while the dialog maps, so that it is shown before it is placed: it
    // is judged where the manager places it.
    ASSERT_EQ(testsupport::showBeforePlacing(dialog.get(), c.windowManager), "");
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->windowHandle()->isExposed(); }, 20000))
        << "the dialog was not exposed: " << testsupport::unexposedWindow(dialog.get());
    const testsupport::ServerPlacement placed = testsupport::settledPlacement(dialog.get(), c.windowManager);
    ASSERT_EQ(placed.why, "") << "the server did not place the dialog";
    const QRect area = dialog->screen()->availableGeometry();
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::qtKnowsFrame(dialog.get(), placed); }, 10000))
        << "Qt did not hear of the frame " << testsupport::placementText(placed);
    EXPECT_TRUE(area.contains(dialog->frameGeometry()))
        << "frame " << rectText(dialog->frameGeometry()) << " outside " << rectText(area);
    // Where the X server has it too, as the window manager placed it.
    const QRect areaInPixels = testsupport::inDevicePixels(area, dialog.get());
    EXPECT_TRUE(areaInPixels.contains(placed.frameRect()))
        << "the server has it at " << testsupport::placementText(placed) << ", outside " << rectText(areaInPixels);

    const bool fits = area.width() >= d.size.width() && area.height() >= d.size.height();
    if (fits) {
        EXPECT_EQ(dialog->size(), d.size);
        EXPECT_EQ(dialog->faceScroll(), nullptr);
    } else {
        EXPECT_LE(dialog->width(), area.width());
        EXPECT_LE(dialog->height(), area.height());
        ASSERT_NE(dialog->faceScroll(), nullptr) << "its face does not scroll";
        EXPECT_EQ(dialog->faceSize(), d.size);
    }

    QAbstractButton* button = bottomMostButton(*dialog);
    ASSERT_NE(button, nullptr);
    SCOPED_TRACE(button->metaObject()->className() + (" " + button->text().toStdString()));
    if (dialog->faceScroll())
        dialog->faceScroll()->ensureWidgetVisible(button, 0, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownWhole(button, area).empty(); }, 5000))
        << shownWhole(button, area);
    bool pressed = false;
    QObject::connect(button, &QAbstractButton::pressed, [&] { pressed = true; });
    ASSERT_TRUE(testsupport::clickOn(button));
    EXPECT_TRUE(testsupport::waitUntil([&] { return pressed; }, 10000))
        << "the click did not reach the button at " << rectText(testsupport::globalRect(button)) << " of "
        << rectText(dialog->geometry()) << ", on the server " << rectText(testsupport::windowOnScreen(dialog.get()));
    dialog->hide();
}

// The application of a part run in its own process, with a runtime folder of its own.
class ScreenApplication {
public:
    ScreenApplication()
    {
        setenv("XDG_RUNTIME_DIR", m_run.path().toLocal8Bit().constData(), 1);
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    bool ok() const { return m_run.isValid(); }

private:
    QTemporaryDir m_run;
    int m_argc = 1;
    char m_name[28] = "test_control_dialog_screens";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

void runDialogs(const ScreenCase& c)
{
    ScreenApplication app;
    ASSERT_TRUE(app.ok());
    SwitcherFont::loadBaseFonts();
    sim::Topology t = sim::Topology::T0(2);
    t.veltrixAudio = true;
    t.audioInputs = 2;
    testsupport::SimSession session(t);
    ASSERT_TRUE(session.ok()) << session.error();
    IVynSwitcherVeltrixAudioMixer* mixer = nullptr;
    ASSERT_EQ(session.root()->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, reinterpret_cast<LPVOID*>(&mixer)),
              S_OK);
    {
        QMainWindow window;
        window.resize(400, 300);
        window.show();
        Parts parts{&window, mixer};
        for (const DialogCase& d : dialogCases())
            checkDialog(d, parts, c);
    }
    mixer->Release();
}

class DialogScreens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(DialogScreens, EachDialogLiesInsideTheScreenWithItsBottomButtonReachable)
{
    if (const std::string why = testsupport::screenToolsMissing(); !why.empty())
        FAIL() << why;
    const ScreenCase c = GetParam();
    testsupport::ScreenSession session(c);
    ASSERT_EQ(session.error(), "");
    testsupport::inItsOwnProcess([&] { runDialogs(c); });
}

// A window manager takes a window in steps: it puts the window into a frame of its own, then
// gives the frame its size and place. Here the first step is taken by hand (xdotool reparents the
// window into a frame window of 1 by 1 and moves it inside) and the second never comes, so the
// window is judged while Qt measures a frame smaller than the window. A window fitted to a screen
// smaller than it keeps the area's size meanwhile: it does not take its design size again, past
// the screen's bottom edge. A tabbed dialog (shrunk from its fixed size) and a window with a
// design minimum (the main windows).
struct FramedCase {
    const char* name;
    std::function<QWidget*()> make;
};

inline void PrintTo(const FramedCase& c, std::ostream* os) { *os << c.name; }

class DialogScreensWhileFramed : public ::testing::TestWithParam<FramedCase> {};

TEST_P(DialogScreensWhileFramed, AWindowFittedToTheAreaKeepsItWhileAWindowManagerIsStillFramingIt)
{
    if (const std::string why = testsupport::screenToolsMissing(); !why.empty())
        FAIL() << why;
    const ScreenCase c{"Scale2At1920x1200", "1920x1200x24", "2", false};
    testsupport::ScreenSession session(c);
    ASSERT_EQ(session.error(), "");
    testsupport::inItsOwnProcess([&] {
        ScreenApplication app;
        ASSERT_TRUE(app.ok());
        QWidget frame(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
        frame.setGeometry(40, 30, 1, 1);
        frame.show();
        std::unique_ptr<QWidget> window(GetParam().make());
        window->show();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return frame.windowHandle()->isExposed() && window->windowHandle()->isExposed(); }, 20000));
        const QRect area = window->screen()->availableGeometry();
        ASSERT_EQ(window->height(), area.height()) << "the window was not fitted to the area";
        const int width = window->width();
        const QString id = QString::number(window->winId());
        ASSERT_TRUE(outsidetool::ran(outsidetool::run(
            QStringLiteral("xdotool"), {QStringLiteral("windowreparent"), id, QString::number(frame.winId())},
            outsidetool::within(10000))));
        // A move inside the frame tells Qt where the window is now: where the frame is.
        ASSERT_TRUE(outsidetool::ran(outsidetool::run(
            QStringLiteral("xdotool"), {QStringLiteral("windowmove"), id, QStringLiteral("2"), QStringLiteral("2")},
            outsidetool::within(10000))));
        ASSERT_TRUE(testsupport::waitUntil([&] { return (window->pos() - frame.pos()).manhattanLength() <= 2; }, 10000))
            << "Qt did not hear of the frame: the window is at " << window->x() << "," << window->y();
        EXPECT_EQ(window->height(), area.height());
        EXPECT_EQ(window->width(), width);
        EXPECT_LE(window->minimumHeight(), area.height());
    });
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogScreensWhileFramed,
                         ::testing::Values(FramedCase{"TabbedDialog",
                                                      [] {
                                                          auto* dialog = new TabbedDialog;
                                                          dialog->setFixedSize(725, 710);
                                                          return static_cast<QWidget*>(dialog);
                                                      }},
                                           FramedCase{"WindowWithADesignMinimum",
                                                      [] {
                                                          auto* window = new QWidget;
                                                          window->resize(1360, 756);
                                                          ScreenFit::keepInside(window, QSize(1360, 756));
                                                          return window;
                                                      }}),
                         [](const ::testing::TestParamInfo<FramedCase>& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(Screens, DialogScreens, ::testing::ValuesIn(testsupport::screenCases()),
                         [](const ::testing::TestParamInfo<ScreenCase>& i) { return std::string(i.param.name); });

} // namespace
