#include "WinMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <memory>

#include "MainData.h"
#include "dm_TsiLang.h"
#include "f_Main.h"
#include "f_Splash.h"
#include "kv_ReportSystem.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/ExitCleanup.h"
#include "platform/os/TerminationSignals.h"
#include "platform/ui/Form.h"
#include "u_TolvGlobal.h"

namespace TolvMain {

qint64 splashRemainder(qint64 elapsedMs, qint64 minimumMs) {
    return elapsedMs < minimumMs ? minimumMs - elapsedMs : 0;
}

namespace {

int run(const StartOptions& options) {
    QElapsedTimer steady;
    steady.start();
    const std::function<qint64()> clock =
        options.clock ? options.clock : [&steady] { return steady.elapsed(); };
    const std::function<void(qint64)> sleep =
        options.sleep ? options.sleep : [](qint64 ms) { QThread::msleep(static_cast<unsigned long>(ms)); };

    const qint64 startMoment = clock();
    // A request from outside to end the program (the session ending, a kill, its terminal closed):
    // every loop is left at once, a modal window's as the main one's, and no question is asked, as
    // nobody may be there to answer. The program then ends in order below: what the windows left
    // unsaved rolls back and the connection closes. Caught before anything opens the database, and
    // until everything is closed. A display gone meanwhile must not end that by SIGPIPE at the first
    // write to it: the write fails and the window system's library ends the process its own way.
    bool terminated = false;
    os::ignoreBrokenPipes();
    const os::TerminationSignals endRequests([&terminated](int) {
        terminated = true;
        QCoreApplication::exit(0);
    });
    auto splash = std::make_unique<TFSplash>();
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    TolvGlobal::initStartupGlobals();

    QCoreApplication::setApplicationName(QStringLiteral("Ломбард"));
    // The request to end the program: it may come before the message loop runs (a refused login at
    // the first show), when quitting the loop alone would be lost.
    ui::TerminateHook previousHook = ui::setTerminateHook([&terminated] {
        terminated = true;
        QCoreApplication::quit();
    });
    const auto restoreHook = qScopeGuard([&previousHook] { ui::setTerminateHook(std::move(previousHook)); });
    // The document system and its events last until the program's end, after the windows.
    const auto endDocuments = qScopeGuard([] { ReportSys::ReportSystem::releaseInstance(); });
    // Made in this order, destroyed in the reverse one when the loop has ended.
    auto dataModule = std::make_unique<TMainDataMod>();
    auto languageModule = std::make_unique<TDMTsiLang>();
    auto mainWindow = std::make_unique<TFMain>();

    const qint64 remainder = splashRemainder(clock() - startMoment, options.splashMinimumMs);
    if (remainder > 0) sleep(remainder);
    splash->hide();
    splash.reset();

    mainWindow->show();
    // The window system's library ends the process with exit() when its display goes away, the
    // connection still open. The database client's exit handler would then shut the embedded engine
    // down under it, and that can spin for ever (a SIGTERM to the session as its display went). Made
    // once the login has connected, this runs before the handlers the client registered meanwhile:
    // the cleanups run, then the process ends at once with status 1. The engine rolls back the open
    // transactions when the file is next opened; what was committed is written already.
    const os::ExitCleanup endAtOnce([] {
        if (os::runningAtExit()) os::endAfterExitCleanups();
    });
    if (!terminated && mainWindow->started()) QApplication::exec();
    // As a shell reports a process a signal ended: whoever sent it learns that it was heard.
    return endRequests.received() ? 128 + endRequests.received() : 0;
}

}  // namespace

int WinMain(const StartOptions& options) {
    try {
        return run(options);
    } catch (const core::Exception& e) {
        ui::showError(e.message());
    } catch (...) {
        // Not one of the program's own errors: the box has no text to show.
        ui::showError(QString());
    }
    return 0;
}

}  // namespace TolvMain
