#include "platform/os/ExitCleanup.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace os {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<ExitCleanup*> live;  // in registration order
    bool handlerInstalled = false;
};

// Never destroyed: the exit handler may run after the static objects are gone.
Registry& registry() {
    static Registry* const r = new Registry;
    return *r;
}

void atExit() {
    runExitCleanups();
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
    if (!r.handlerInstalled) r.handlerInstalled = std::atexit(atExit) == 0;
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

}  // namespace os
