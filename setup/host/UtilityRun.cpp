#include "UtilityRun.h"

#include "AdminUtilityWindow.h"
#include "SingleApplication.h"

int runUtility(SingleApplication& app, AdminUtilityWindow& window)
{
    // A closed terminal or the end of the session hangs up: it ends the utility as SIGTERM does.
    app.catchHangUp();
    const int code = SingleApplication::exec();
    // A termination signal ends the loop with the window open: it closes as a user's close does,
    // its cards putting their devices back first.
    if (window.isVisible())
        window.close();
    return code;
}
