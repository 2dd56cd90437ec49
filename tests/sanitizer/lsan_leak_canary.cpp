// Leaks 256 bytes on purpose from a slot that Qt's event loop calls, in an application on the
// offscreen platform: the sanitizer build's Qt suppressions must not hide it.
#include <QApplication>
#include <QTimer>

namespace {
int* volatile g_kept = nullptr;
}

__attribute__((noinline)) void ixorLsanCanaryLeak()
{
    g_kept = new int[64];
    g_kept = nullptr;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTimer::singleShot(0, [] {
        ixorLsanCanaryLeak();
        QCoreApplication::quit();
    });
    return app.exec();
}
