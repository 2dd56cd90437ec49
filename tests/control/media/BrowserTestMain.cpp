// Runs the local library's tests in one QApplication (offscreen unless the environment names
// another platform) with the application fonts, its settings and transfer cache in temporary
// folders, and the model tester's warnings collected for the tests to check. Folder reads and
// previews on Qt's global pool end before exit.
#include "BrowserTestSupport.h"
#include "CacheEndsWithTheTests.h"
#include "SimSession.h"
#include "SwitcherFont.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {

QMutex s_logMutex;
QStringList s_warnings;
QtMessageHandler s_previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "qt.modeltest") == 0 && type != QtDebugMsg &&
        type != QtInfoMsg) {
        QMutexLocker lock(&s_logMutex);
        s_warnings << message;
    }
    if (s_previous)
        s_previous(type, context, message);
}

} // namespace

namespace browsertest {

QStringList takeModelTestWarnings()
{
    QMutexLocker lock(&s_logMutex);
    QStringList out;
    out.swap(s_warnings);
    return out;
}

void installModelTestLog() { s_previous = qInstallMessageHandler(handler); }

} // namespace browsertest

int testRatio() { return 1; }

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    QTemporaryDir cache;
    qputenv("IXOR_TRANSFER_CACHE_DIR", (cache.path() + "/cache").toUtf8());
    testsupport::sharedApp("test_control_media_browser");
    SwitcherFont::loadBaseFonts();
    browsertest::installModelTestLog();
    return RUN_ALL_TESTS();
}
