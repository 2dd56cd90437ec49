// One QApplication on the offscreen platform for the profile program tests, with the settings
// store in a temporary folder and the documents folder pointed at another one through an XDG
// user-dirs file (never the real home), and the transfer cache in a folder of its own.
#include "MediaTransferQueue.h"
#include "SwitcherFont.h"
#include "TestFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "72");
    // Qt may still write settings once main has returned: the folder goes after that. A case's
    // own process uses its parent's folders.
    static const testsupport::ProgramFolder config("settings"), home("home"), translations("translations"),
        cache("cache");
    const QString documents = home.path() + QStringLiteral("/Documents");
    QDir().mkpath(documents);
    QFile dirs(config.path() + QStringLiteral("/user-dirs.dirs"));
    if (!dirs.open(QIODevice::WriteOnly))
        return 2;
    dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1\"\n").arg(documents).toUtf8());
    dirs.close();
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    setenv("IXOR_TEST_DOCUMENTS", documents.toLocal8Bit().constData(), 1);
    setenv("IXOR_TRANSLATIONS_DIR", translations.path().toLocal8Bit().constData(), 1);
    // A transfer cache of this run alone: other test programs empty theirs.
    setenv("IXOR_TRANSFER_CACHE_DIR", cache.path().toLocal8Bit().constData(), 1);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QApplication app(argc, argv);
    SwitcherFont::loadBaseFonts();
    // Made on the main thread, as the main window does, before a restore's waiter looks for it.
    TransferQueue::GetInstance();
    return RUN_ALL_TESTS();
}
