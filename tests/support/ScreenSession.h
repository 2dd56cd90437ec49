// A private X screen of a given size for a window test: a private Xvfb (see XvfbServer.h), with or
// without a window manager (openbox), and a Qt scale factor. While the session lives, the
// environment a QApplication reads (DISPLAY, the xcb platform without OpenGL, QT_SCALE_FACTOR)
// points at it, so a part run in its own process (OwnProcess.h) builds its application there.
// Also the checks of a widget shown whole on the screen and clicks on it with xdotool.
// Header-only.
#pragma once

#include "OutsideTool.h"
#include "XvfbServer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ScreenCase {
    const char* name;    // the case's name
    const char* screen;  // Xvfb's "WxHxD"
    const char* scale;   // QT_SCALE_FACTOR, null for none
    bool windowManager;  // openbox manages the screen
};

inline void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// The screens a window of the suite must work on: smaller than the window with and without a
// window manager, at scale factors 1.5 and 2, and one it fits.
inline const std::vector<ScreenCase>& screenCases()
{
    static const std::vector<ScreenCase> cases = {
        {"NoWindowManager1280x720", "1280x720x24", nullptr, false},
        {"Openbox1366x768", "1366x768x24", nullptr, true},
        {"Scale1_5At1920x1200", "1920x1200x24", "1.5", false},
        {"Scale2At1920x1200", "1920x1200x24", "2", false},
        {"Scale2At1920x1200Openbox", "1920x1200x24", "2", true},
        {"FitsAt1920x1200", "1920x1200x24", nullptr, true},
    };
    return cases;
}

// Why a screen test skips: openbox, xprop and xwininfo are not among what scripts/install-deps
// installs. Empty when they are there. Xvfb and xdotool are installed with the suite: when they are
// missing or broken the session or the click fails, saying why.
inline std::string screenSkipReason()
{
    QStringList missing;
    for (const char* tool : {"openbox", "xprop", "xwininfo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    if (missing.isEmpty())
        return {};
    return missing.join(QStringLiteral(", ")).toStdString() +
           " not installed (scripts/install-deps does not install it; the screen cases need it)";
}

inline bool canRunScreens() { return screenSkipReason().empty(); }

class ScreenSession {
public:
    explicit ScreenSession(const ScreenCase& c)
    {
        for (const char* v : {"DISPLAY", "QT_QPA_PLATFORM", "QT_XCB_GL_INTEGRATION", "QT_SCALE_FACTOR"}) {
            const char* old = std::getenv(v);
            m_saved.emplace_back(v, old ? std::make_pair(true, std::string(old)) : std::make_pair(false, std::string()));
        }
        m_display = m_xvfb.start(c.screen);
        if (m_display < 0) {
            m_error = m_xvfb.why();
            return;
        }
        const std::string display = ":" + std::to_string(m_display);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("QT_XCB_GL_INTEGRATION", "none", 1);
        if (c.scale)
            setenv("QT_SCALE_FACTOR", c.scale, 1);
        else
            unsetenv("QT_SCALE_FACTOR");
        if (c.windowManager && !startWindowManager(QString::fromStdString(display)))
            m_error = "openbox --sm-disable did not come up: " + m_wmWhy;
    }
    ~ScreenSession()
    {
        if (m_wm.state() != QProcess::NotRunning) {
            m_wm.terminate();
            if (!m_wm.waitForFinished(10000)) {
                m_wm.kill();
                m_wm.waitForFinished(10000);
            }
        }
        m_xvfb.stop();
        for (const auto& [name, value] : m_saved)
            value.first ? setenv(name, value.second.c_str(), 1) : unsetenv(name);
    }
    ScreenSession(const ScreenSession&) = delete;
    ScreenSession& operator=(const ScreenSession&) = delete;

    // Empty when the screen (and its window manager) runs.
    const std::string& error() const { return m_error; }

private:
    bool startWindowManager(const QString& display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path());
        m_wm.setProcessEnvironment(env);
        m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_wm.waitForStarted(10000)) {
            m_wmWhy = m_wm.errorString().toStdString();
            return false;
        }
        // Running once it names itself on the root window (xprop reads the root window of the
        // session's display, named in the environment).
        QElapsedTimer clock;
        clock.start();
        std::string probed;
        while (clock.elapsed() < 15000) {
            const outsidetool::Result probe = outsidetool::run(
                QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                outsidetool::within(5000));
            if (probe && probe.out.contains("window id"))
                return true;
            probed = probe ? probe.command + " printed " + outsidetool::tail(probe.out, 200) : probe.why;
            if (m_wm.state() == QProcess::NotRunning) {
                m_wmWhy = m_wm.exitStatus() == QProcess::CrashExit
                              ? "it was stopped by signal " + std::to_string(m_wm.exitCode())
                              : "it exited with status " + std::to_string(m_wm.exitCode());
                return false;
            }
        }
        m_wmWhy = "it did not name itself on the root window within 15 s; " + probed;
        return false;
    }

    XvfbServer m_xvfb;
    int m_display = -1;
    QTemporaryDir m_home;
    QProcess m_wm;
    std::string m_wmWhy;
    std::string m_error;
    std::vector<std::pair<const char*, std::pair<bool, std::string>>> m_saved;
};

// The widget's rectangle on the screen, in logical pixels.
inline QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// Empty when the widget is shown whole on `area`: visible, and not cut by the area, by its window
// or by any widget it sits in (a scroll area's viewport); else what cuts it.
inline std::string shownWhole(const QWidget* w, const QRect& area)
{
    if (!w->isVisible())
        return "it is hidden";
    const QRect r = globalRect(w);
    if (!area.contains(r))
        return "it lies outside the screen's available area";
    // Up to its window: a dialog is not cut by the window it belongs to.
    for (const QWidget* p = w; !p->isWindow() && p->parentWidget();) {
        p = p->parentWidget();
        if (!globalRect(p).contains(r))
            return "it is cut by " + p->objectName().toStdString() + " (" + p->metaObject()->className() + ")";
    }
    return {};
}

// Where the X server has the widget's window, in device pixels (a window manager may place a
// window where the toolkit does not hear of it); empty when xdotool cannot tell.
inline QRect windowOnScreen(const QWidget* w)
{
    const outsidetool::Result p = outsidetool::run(
        QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w->window()->winId())}, outsidetool::within(10000));
    if (!p)
        return {};
    int values[4] = {0, 0, 0, 0};
    const char* const keys[4] = {"Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"};
    for (const QByteArray& line : p.out.split('\n'))
        for (int i = 0; i < 4; ++i)
            if (line.trimmed().startsWith(keys[i]))
                values[i] = line.trimmed().mid(int(std::strlen(keys[i]))).trimmed().toInt();
    return QRect(values[0], values[1], values[2], values[3]);
}

// Clicks the middle of the widget with xdotool, where its window is on the screen; a failure
// says what did not run.
inline ::testing::AssertionResult clickOn(const QWidget* w)
{
    const QRect window = windowOnScreen(w);
    if (window.isEmpty())
        return ::testing::AssertionFailure() << "xwininfo -id " << w->window()->winId() << " found no window";
    const qreal ratio = w->devicePixelRatioF();
    const QPoint inWindow = w->mapTo(w->window(), w->rect().center());
    return outsidetool::ran(outsidetool::run(QStringLiteral("xdotool"),
                                             {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                              QString::number(window.x() + std::lround(inWindow.x() * ratio)),
                                              QString::number(window.y() + std::lround(inWindow.y() * ratio)),
                                              QStringLiteral("click"), QStringLiteral("1")},
                                             outsidetool::within(10000)));
}

} // namespace testsupport
