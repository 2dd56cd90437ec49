// The main of a GoogleTest program whose cases need real windows: a private Xvfb (see
// XvfbServer.h) and the xcb platform without OpenGL (the GL driver keeps memory past its
// unloading at exit). When Xvfb does not come up or xdotool is missing (both are installed with
// the suite), the cases run offscreen and fail with the reason left in `why`; when only listing,
// nothing is started. Header-only.
#pragma once

#include "OutsideTool.h"
#include "XvfbServer.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// Saves a shot of the whole display at `path` with ImageMagick's import and checks its size as
// identify reads it ("1280 800"); a failed tool fails it, saying why.
inline ::testing::AssertionResult screenShotOfSize(const QString& path, const QString& size)
{
    const outsidetool::Result import =
        outsidetool::run("import", {"-window", "root", path}, outsidetool::within(30000));
    if (!import)
        return ::testing::AssertionFailure() << import.why;
    const outsidetool::Result identify =
        outsidetool::run("identify", {"-format", "%w %h", path}, outsidetool::within(10000));
    if (!identify)
        return ::testing::AssertionFailure() << identify.why;
    if (identify.out.trimmed() != size.toUtf8())
        return ::testing::AssertionFailure() << path.toStdString() << " is " << identify.out.trimmed().toStdString()
                                             << ", not " << size.toStdString();
    return ::testing::AssertionSuccess();
}

inline int runUnderXvfb(int argc, char** argv, std::string& why, XvfbServer& xvfb,
                        const char* screen = "1280x800x24")
{
    ::testing::InitGoogleTest(&argc, argv);
    const bool listing = ::testing::GTEST_FLAG(list_tests);
    if (!listing && QStandardPaths::findExecutable("xdotool").isEmpty())
        why = "xdotool is not on PATH (scripts/install-deps installs it)";
    int display = -1;
    if (!listing && why.empty()) {
        display = xvfb.start(screen);
        if (display < 0)
            why = xvfb.why();
    }
    int rc = 0;
    if (!listing && why.empty()) {
        qputenv("DISPLAY", QByteArray(":") + QByteArray::number(display));
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        qunsetenv("QT_SCALE_FACTOR");
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    xvfb.stop();
    return rc;
}

} // namespace testsupport
