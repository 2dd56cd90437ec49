#include "UtilityRun.h"

#include "AdminUtilityWindow.h"
#include "SingleApplication.h"

int runUtility(SingleApplication& app, AdminUtilityWindow& window)
{
    // A closed terminal or the end of the session hangs up: it ends the utility as SIGTERM does.
    app.catchHangUp();
    // Whether a termination signal had come when the window's close was first taken.
    int signalAtClose = -1;
    const QMetaObject::Connection watch = QObject::connect(&window, &AdminUtilityWindow::closeTaken, &window, [&] {
        if (signalAtClose < 0)
            signalAtClose = SingleApplication::terminationSignal();
    });
    const int code = SingleApplication::exec();
    // A termination signal ends the loop with the window open: it closes as a user's close does,
    // its cards putting their devices back first.
    if (window.isVisible())
        window.close();
    QObject::disconnect(watch);
    // The window's close came first: a signal while its cards put their devices back ends the run
    // as that close does.
    return signalAtClose == 0 ? 0 : code;
}
