// A private X screen of a given size for a window test: a private Xvfb (see XvfbServer.h), with or
// without a window manager (openbox), and a Qt scale factor. While the session lives, the
// environment a QApplication reads (DISPLAY, the xcb platform without OpenGL, QT_SCALE_FACTOR)
// points at it, so a part run in its own process (OwnProcess.h) builds its application there.
// Also the checks of a widget shown whole on the screen and clicks on it with xdotool, where the
// X server has a window once its window manager has placed it, and a hold on the window manager
// (so that a case can map a window before the manager places it). Header-only.
#pragma once

#include "OutsideTool.h"
#include "Waits.h"
#include "XvfbServer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// Why a screen test cannot run: the window manager and X tools it needs (scripts/install-deps
// installs them) are missing. Empty when they are there; a case fails with it, never skips. Xvfb and
// xdotool failing or missing is said by the session or the click.
inline std::string screenToolsMissing()
{
    QStringList missing;
    for (const char* tool : {"openbox", "xprop", "xwininfo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    if (missing.isEmpty())
        return {};
    return missing.join(QStringLiteral(", ")).toStdString() +
           " not installed: the screen cases need it (scripts/install-deps installs it)";
}


// The case's screen lives as long as the case: a part run in a process of its own (a fresh start
// of the test program that makes the session again) takes over the screen of the process that
// started it, never one of its own that would end with it. Where the server or the window manager
// ended before the session, the case fails saying how and what it wrote.
// The tail of what the window manager wrote on its standard error, taken by `path`.
inline std::string windowManagerWrote(const QString& path)
{
    QFile err(path);
    const std::string said = err.open(QIODevice::ReadOnly) ? outsidetool::tail(err.readAll(), 2000) : std::string();
    return said.empty() ? "nothing on its standard error" : said;
}

class ScreenSession {
public:
    explicit ScreenSession(const ScreenCase& c)
    {
        for (const char* v : {"DISPLAY", "QT_QPA_PLATFORM", "QT_XCB_GL_INTEGRATION", "QT_SCALE_FACTOR", kWindowManagerPid,
                              kWindowManagerErr, kOwner}) {
            const char* old = std::getenv(v);
            m_saved.emplace_back(v, old ? std::make_pair(true, std::string(old)) : std::make_pair(false, std::string()));
        }
        const char* owner = std::getenv(kOwner);
        if (owner && pid_t(std::atol(owner)) == getppid())
            return; // the screen, its window manager and the environment are the starting process's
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
        unsetenv(kWindowManagerPid);
        unsetenv(kWindowManagerErr);
        if (c.windowManager && !startWindowManager(QString::fromStdString(display)))
            m_error = "openbox --sm-disable did not come up: " + m_wmWhy;
        else if (c.windowManager) {
            setenv(kWindowManagerPid, std::to_string(m_wm.processId()).c_str(), 1);
            setenv(kWindowManagerErr, errorFile().toLocal8Bit().constData(), 1);
        }
        setenv(kOwner, std::to_string(getpid()).c_str(), 1);
    }
    ~ScreenSession()
    {
        if (m_error.empty() && m_display >= 0) {
            const std::string server = m_xvfb.ended();
            if (!server.empty())
                ADD_FAILURE() << "the case's X server ended before the case: " << server;
            if (m_managed && m_wm.state() == QProcess::NotRunning)
                ADD_FAILURE() << "the case's window manager ended before the case: openbox "
                              << (m_wm.exitStatus() == QProcess::CrashExit ? "was stopped by a signal"
                                                                           : "exited with status " + std::to_string(m_wm.exitCode()))
                              << "; it wrote: " << windowManagerSaid();
        }
        if (m_wm.state() != QProcess::NotRunning) {
            kill(pid_t(m_wm.processId()), SIGCONT); // a hold a case left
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

    // The window manager's process id in the environment while the session lives (for a part run
    // in its own process, see WindowManagerHold).
    static constexpr const char* kWindowManagerPid = "IXOR_TEST_WINDOW_MANAGER_PID";
    // The file that takes the window manager's standard error, in the environment as its pid is.
    static constexpr const char* kWindowManagerErr = "IXOR_TEST_WINDOW_MANAGER_ERR";
    // The process whose session runs the screen, in the environment while the session lives.
    static constexpr const char* kOwner = "IXOR_TEST_SCREEN_OWNER";

private:
    bool startWindowManager(const QString& display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        m_home = std::make_unique<QTemporaryDir>();
        env.insert(QStringLiteral("HOME"), m_home->path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->path());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home->path());
        m_wm.setProcessEnvironment(env);
        m_wm.setStandardOutputFile(QProcess::nullDevice());
        m_wm.setStandardErrorFile(errorFile());
        m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_wm.waitForStarted(10000)) {
            m_wmWhy = m_wm.errorString().toStdString();
            return false;
        }
        m_managed = true;
        // Running once it has started whole: it names itself on the root window early, and sets the
        // work area, its stacking list and its theme once its start-up is through (a window mapped
        // before then may never be taken). xprop reads the root window of the session's display,
        // named in the environment.
        QElapsedTimer clock;
        clock.start();
        std::string probed;
        while (clock.elapsed() < 30000) {
            const outsidetool::Result probe = outsidetool::run(
                QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK"), QStringLiteral("_NET_WORKAREA"),
                 QStringLiteral("_NET_CLIENT_LIST_STACKING"), QStringLiteral("_OB_THEME")},
                outsidetool::within(5000));
            if (probe && probe.out.contains("window id") && !probe.out.contains("not found"))
                return true;
            probed = probe ? probe.command + " printed " + outsidetool::tail(probe.out, 200) : probe.why;
            if (m_wm.state() == QProcess::NotRunning) {
                m_wmWhy = m_wm.exitStatus() == QProcess::CrashExit
                              ? "it was stopped by signal " + std::to_string(m_wm.exitCode())
                              : "it exited with status " + std::to_string(m_wm.exitCode());
                m_wmWhy += "; it wrote: " + windowManagerSaid();
                return false;
            }
        }
        m_wmWhy = "it did not finish starting within 30 s; " + probed;
        return false;
    }

    QString errorFile() const { return m_home->path() + QStringLiteral("/openbox.err"); }
    std::string windowManagerSaid() const { return windowManagerWrote(errorFile()); }

    XvfbServer m_xvfb;
    int m_display = -1;
    std::unique_ptr<QTemporaryDir> m_home; // the window manager's, made as it starts
    QProcess m_wm;
    bool m_managed = false; // the window manager was started
    std::string m_wmWhy;
    std::string m_error;
    std::vector<std::pair<const char*, std::pair<bool, std::string>>> m_saved;
};

// What the session's window manager is doing now, for a failure: running, stopped (held) or gone,
// from its process's state; empty where none runs.
inline std::string windowManagerNow()
{
    const char* pid = std::getenv(ScreenSession::kWindowManagerPid);
    if (!pid)
        return {};
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
    const int close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line[close + 2] : '?';
    const char* err = std::getenv(ScreenSession::kWindowManagerErr);
    return std::string("the window manager (pid ") + pid + ") " +
           (line.isEmpty() || state == 'Z' || state == 'X' ? "has ended"
            : state == 'T' || state == 't'               ? "is stopped"
                                                          : "runs (state " + std::string(1, state) + ")") +
           " and wrote " + (err ? windowManagerWrote(QString::fromLocal8Bit(err)) : "where the case cannot read it");
}

// For a window that was not exposed: where the server has it and what the window manager does.
inline std::string unexposedWindow(const QWidget* w);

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

// Where the X server has the widget's window (xwininfo), in device pixels, and whether it is
// viewable; false, with why, when xwininfo did not run.
inline bool readWindowInfo(const QWidget* w, QRect* rect, bool* viewable, std::string* why)
{
    const outsidetool::Result p = outsidetool::run(
        QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w->window()->winId())}, outsidetool::within(10000));
    if (!p) {
        *why = p.why;
        return false;
    }
    int values[4] = {0, 0, 0, 0};
    const char* const keys[4] = {"Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"};
    *viewable = false;
    for (const QByteArray& raw : p.out.split('\n')) {
        const QByteArray line = raw.trimmed();
        for (int i = 0; i < 4; ++i)
            if (line.startsWith(keys[i]))
                values[i] = line.mid(int(std::strlen(keys[i]))).trimmed().toInt();
        if (line.startsWith("Map State:"))
            *viewable = line.mid(10).trimmed() == "IsViewable";
    }
    *rect = QRect(values[0], values[1], values[2], values[3]);
    return true;
}

// Where the X server has the widget's window, in device pixels (a window manager may place a
// window where the toolkit does not hear of it); empty when xwininfo cannot tell.
inline QRect windowOnScreen(const QWidget* w)
{
    QRect rect;
    bool viewable = false;
    std::string why;
    return readWindowInfo(w, &rect, &viewable, &why) ? rect : QRect();
}

// Where the X server has a window and what its window manager made of it, in device pixels.
struct ServerPlacement {
    QRect window;          // the window's own rectangle on the screen
    QMargins frame;        // the decoration the manager put round it (its _NET_FRAME_EXTENTS)
    bool viewable = false; // mapped, and every window it sits in mapped
    bool managed = false;  // a window manager has taken it: it set the frame's extents
    std::string why;       // what could not be read (a tool that failed); empty when read
    QRect frameRect() const { return window.marginsAdded(frame); }
};

inline std::string placementText(const ServerPlacement& p)
{
    if (!p.why.empty())
        return p.why;
    const QRect& r = p.window;
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + (p.viewable ? "" : ", not viewable") +
           (p.managed ? ", frame " + std::to_string(p.frame.left()) + " " + std::to_string(p.frame.top()) + " " +
                            std::to_string(p.frame.right()) + " " + std::to_string(p.frame.bottom())
                      : ", not taken by a window manager");
}

// Reads the window's placement from the server now (xwininfo, xprop).
inline ServerPlacement serverPlacement(const QWidget* w)
{
    ServerPlacement p;
    if (!readWindowInfo(w, &p.window, &p.viewable, &p.why))
        return p;
    const QString id = QString::number(w->window()->winId());
    const outsidetool::Result extents = outsidetool::run(
        QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")},
        outsidetool::within(10000));
    if (!extents) {
        p.why = extents.why;
        return p;
    }
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom", or "…:  not found."
    const int equals = extents.out.indexOf('=');
    if (equals >= 0) {
        const QList<QByteArray> sides = extents.out.mid(equals + 1).split(',');
        if (sides.size() == 4) {
            p.managed = true;
            p.frame = QMargins(sides[0].trimmed().toInt(), sides[2].trimmed().toInt(), sides[1].trimmed().toInt(),
                               sides[3].trimmed().toInt());
        }
    }
    return p;
}

// The window's placement once it is settled: the window viewable and, under a window manager,
// taken by it (a manager places a window as it takes it, and sets the frame's extents then). The
// event loop runs meanwhile. Past the deadline, why says what it waited for.
inline ServerPlacement settledPlacement(const QWidget* w, bool windowManager, int ms = 20000)
{
    ServerPlacement p;
    const bool settled = waitUntil(
        [&] {
            p = serverPlacement(w);
            return p.why.empty() && p.viewable && (p.managed || !windowManager);
        },
        ms);
    if (!settled && p.why.empty())
        p.why = "within " + std::to_string(ms / 1000) + " s the server had it at " + placementText(p);
    return p;
}

inline std::string unexposedWindow(const QWidget* w)
{
    const std::string manager = windowManagerNow();
    return "the server has it at " + placementText(serverPlacement(w)) + (manager.empty() ? "" : "; " + manager);
}

// The rectangle in device pixels of one in the widget's logical pixels.
inline QRect inDevicePixels(const QRect& r, const QWidget* w)
{
    const qreal ratio = w->devicePixelRatioF();
    return QRect(QPoint(qRound(r.left() * ratio), qRound(r.top() * ratio)), r.size() * ratio);
}

// True once Qt has heard of the frame the server has round the window (its frame margins, in
// device pixels, those of `placed` within a pixel's rounding).
inline bool qtKnowsFrame(const QWidget* w, const ServerPlacement& placed)
{
    const QWindow* handle = w->window()->windowHandle();
    if (!handle)
        return false;
    const QMargins m = handle->frameMargins();
    const qreal ratio = w->devicePixelRatioF();
    auto near = [&](int logical, int pixels) { return std::abs(logical * ratio - pixels) <= ratio; };
    return near(m.left(), placed.frame.left()) && near(m.top(), placed.frame.top()) &&
           near(m.right(), placed.frame.right()) && near(m.bottom(), placed.frame.bottom());
}

// Holds the session's window manager (SIGSTOP) from construction to release() or the end of the
// scope: a window shown meanwhile is placed only then. In a part run in its own process too (the
// manager's process id comes in the environment). held() is false, and why() says why, where no
// window manager runs or it could not be held. The manager is never held while it holds the X
// server to itself (it grabs the server while it takes a window or lets one go; held then, no
// client would be answered): then it runs on until the server answers, and is held again.
class WindowManagerHold {
public:
    WindowManagerHold()
    {
        const char* pid = std::getenv(ScreenSession::kWindowManagerPid);
        const pid_t wm = pid ? pid_t(std::atol(pid)) : 0;
        if (wm <= 0) {
            m_why = "no window manager runs";
            return;
        }
        std::string last;
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (kill(wm, SIGSTOP) != 0) {
                m_why = std::string("the window manager could not be stopped: ") + std::strerror(errno);
                return;
            }
            if (!stopped(wm)) {
                kill(wm, SIGCONT);
                m_why = "the window manager did not stop within 10 s";
                return;
            }
            const std::string answered = serverAnswers(2000);
            if (answered.empty()) {
                m_pid = wm;
                return;
            }
            last = answered;
            kill(wm, SIGCONT);
            serverAnswers(20000);
        }
        m_why = "the window manager held the X server each time it was stopped: " + last;
    }
    ~WindowManagerHold() { release(); }
    WindowManagerHold(const WindowManagerHold&) = delete;
    WindowManagerHold& operator=(const WindowManagerHold&) = delete;

    bool held() const { return m_pid > 0; }
    const std::string& why() const { return m_why; }
    void release()
    {
        if (m_pid > 0)
            kill(m_pid, SIGCONT);
        m_pid = 0;
    }

private:
    // True once the process is stopped (its state in /proc/PID/stat is T).
    static bool stopped(pid_t pid)
    {
        QElapsedTimer clock;
        clock.start();
        const std::string path = "/proc/" + std::to_string(pid) + "/stat";
        while (clock.elapsed() < 10000) {
            if (FILE* f = std::fopen(path.c_str(), "r")) {
                char line[512] = {};
                const size_t n = std::fread(line, 1, sizeof line - 1, f);
                std::fclose(f);
                const char* close = n ? std::strrchr(line, ')') : nullptr;
                if (close && close[1] == ' ' && close[2] == 'T')
                    return true;
            }
            poll(nullptr, 0, 1);
        }
        return false;
    }

    // Empty when a client of the display is answered within `ms`, else what became of the probe.
    static std::string serverAnswers(int ms)
    {
        const outsidetool::Result probe =
            outsidetool::run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                             outsidetool::within(ms));
        return probe ? std::string() : probe.why;
    }

    pid_t m_pid = 0;
    std::string m_why;
};

// Lets the held window manager go once the window has been shown, after checking that the server
// has not placed it meanwhile. Empty, or what went wrong (no hold; placed while held).
inline std::string releaseUnplaced(WindowManagerHold& hold, const QWidget* w)
{
    if (!hold.held())
        return hold.why().empty() ? "the window manager was not held" : hold.why();
    const ServerPlacement held = serverPlacement(w);
    hold.release();
    if (!held.why.empty())
        return held.why;
    if (held.viewable || held.managed)
        return "the held window manager placed it: " + placementText(held);
    return {};
}

// Shows the window, under a window manager with the manager held (so that the window is mapped
// before the manager places it). Empty, or what went wrong (see releaseUnplaced).
inline std::string showBeforePlacing(QWidget* w, bool windowManager)
{
    if (!windowManager) {
        w->show();
        return {};
    }
    WindowManagerHold hold;
    w->show();
    return releaseUnplaced(hold, w);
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
