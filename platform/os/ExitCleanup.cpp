#include "platform/os/ExitCleanup.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace os {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<ExitCleanup*> live;  // in registration order
    std::atomic<bool> atExit{false};
    std::atomic<bool> endAtOnce{false};
};

// Never destroyed: the exit handler may run after the static objects are gone.
Registry& registry() {
    static Registry* const r = new Registry;
    return *r;
}

void atExit() {
    Registry& r = registry();
    r.atExit = true;
    runExitCleanups();
    if (r.endAtOnce) std::_Exit(1);
}

// Takes the object off the list; false when it was not on it (dismissed, or run at exit).
bool unregister(Registry& r, ExitCleanup* cleanup, bool& registered) {
    const std::lock_guard lock(r.mutex);
    if (!registered) return false;
    registered = false;
    std::erase(r.live, cleanup);
    return true;
}

}  // namespace

ExitCleanup::ExitCleanup(std::function<void()> undo) : undo_(std::move(undo)) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    // Exit handlers run newest first, and a library registers its own as it goes (the database
    // client's shutdown among them): the handler is installed again with each cleanup, so the cleanups
    // run before whatever was registered before them. A run with nothing left to undo is a no-op.
    std::atexit(atExit);
    r.live.push_back(this);
    registered_ = true;
}

ExitCleanup::~ExitCleanup() {
    if (unregister(registry(), this, registered_) && undo_) undo_();
}

void ExitCleanup::dismiss() {
    if (unregister(registry(), this, registered_)) undo_ = nullptr;
}

void runExitCleanups() {
    Registry& r = registry();
    for (;;) {
        std::function<void()> undo;
        {
            const std::lock_guard lock(r.mutex);
            if (r.live.empty()) return;
            ExitCleanup* last = r.live.back();
            r.live.pop_back();
            last->registered_ = false;
            undo = std::move(last->undo_);
        }
        try {
            if (undo) undo();
        } catch (...) {
            // The process is ending: one failed removal must not keep the others from running.
        }
    }
}

int pendingExitCleanups() {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    return static_cast<int>(r.live.size());
}

bool runningAtExit() {
    return registry().atExit;
}

void endAfterExitCleanups() {
    registry().endAtOnce = true;
}

}  // namespace os
