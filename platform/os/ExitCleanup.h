#pragma once
// Work to undo however the process ends. A scope removes what it made half-way when it is left, but a
// library may end the process with exit() from deep inside a call (the window system's library does so
// when its display goes away), and then no scope is left: the cleanups still registered then run from
// the process's exit handlers, newest first.
//
//   os::ExitCleanup cleanup([&] { QFile::remove(partial); });
//   ... write partial, rename it ...
//   cleanup.dismiss();

#include <functional>

namespace os {

class ExitCleanup {
public:
    explicit ExitCleanup(std::function<void()> undo);
    // Runs the undo unless dismissed.
    ~ExitCleanup();
    ExitCleanup(const ExitCleanup&) = delete;
    ExitCleanup& operator=(const ExitCleanup&) = delete;

    // The work is done: nothing to undo on any way out.
    void dismiss();

private:
    friend void runExitCleanups();
    std::function<void()> undo_;
    bool registered_ = false;  // guarded by the registry's lock
};

// Runs and forgets every registered cleanup, newest first; what the exit handler calls. A cleanup that
// raises is passed over: the others still run.
void runExitCleanups();
// How many cleanups are registered now.
int pendingExitCleanups();

// True while the exit handler runs the cleanups: a cleanup tells the end of the process from the end of
// its scope.
bool runningAtExit();
// For a cleanup run at exit whose work a library cannot shut down half-way (a database service still
// fed by this process): once every cleanup has run, the process ends at once with status 1 (ended in
// the middle of work), without the exit handlers registered before the cleanups.
void endAfterExitCleanups();

}  // namespace os
