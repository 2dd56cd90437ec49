// Leaks on purpose from a slot that Qt's event loop calls, in an application on the offscreen
// platform: the sanitizer build's Qt suppressions must not hide it. The argument names what
// leaks: "bytes" (256 of them), "object" (a QObject of ours) or "thread" (a QThread of ours).
#include <QApplication>
#include <QThread>
#include <QTimer>

#include <cstring>

namespace {
int* volatile g_kept = nullptr;
QObject* volatile g_keptObject = nullptr;
}

__attribute__((noinline)) void ixorLsanCanaryLeak(const char* what)
{
    if (std::strcmp(what, "object") == 0)
        g_keptObject = new QObject;
    else if (std::strcmp(what, "thread") == 0)
        g_keptObject = new QThread;
    else
        g_kept = new int[64];
    g_kept = nullptr;
    g_keptObject = nullptr;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const char* what = argc > 1 ? argv[1] : "bytes";
    QTimer::singleShot(0, [what] {
        ixorLsanCanaryLeak(what);
        QCoreApplication::quit();
    });
    return app.exec();
}
