// The main of a GoogleTest program whose cases need real windows: a private Xvfb (see
// XvfbServer.h) and the xcb platform without OpenGL (the GL driver keeps memory past its
// unloading at exit). Without Xvfb or xdotool, or when only listing, the cases run offscreen and
// skip with the reason left in skipReason. Header-only.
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

inline int runUnderXvfb(int argc, char** argv, std::string& skipReason, XvfbServer& xvfb,
                        const char* screen = "1280x800x24")
{
    ::testing::InitGoogleTest(&argc, argv);
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        skipReason = "Xvfb is not installed";
    else if (QStandardPaths::findExecutable("xdotool").isEmpty())
        skipReason = "xdotool is not installed";
    if (::testing::GTEST_FLAG(list_tests))
        skipReason = "listing only";
    int display = -1;
    if (skipReason.empty()) {
        display = xvfb.start(screen);
        if (display < 0)
            skipReason = "Xvfb did not start";
    }
    int rc = 0;
    if (skipReason.empty()) {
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
