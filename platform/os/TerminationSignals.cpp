#include "platform/os/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/core/Exception.h"

namespace os {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe from the handler to the event loop. Made once and never closed: a signal may still arrive
// while an object goes, and its byte must not land in a file that took the descriptor's number.
struct Pipe {
    int readEnd = -1;
    int writeEnd = -1;
};

const Pipe& pipeOnce() {
    static std::once_flag made;
    static Pipe p;
    std::call_once(made, [] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            throw core::Exception(QStringLiteral("The termination signals cannot be caught: no pipe"));
        p.readEnd = fds[0];
        p.writeEnd = fds[1];
    });
    return p;
}

std::atomic<int> writeEnd{-1};
std::atomic<bool> objectAlive{false};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it");

void noteSignal(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds requests enough: the byte may be lost.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd.load(), &byte, 1);
    errno = saved;
}

}  // namespace

struct TerminationSignals::State {
    std::function<void(int)> onRequest;
    std::array<struct sigaction, kSignals.size()> previous{};
    std::unique_ptr<QSocketNotifier> notifier;
    int received = 0;

    // Takes every byte the handler wrote; the callbacks run after the pipe is empty, so that one that
    // ends loops or opens none cannot leave a byte behind unread.
    void readRequests() {
        std::vector<int> requests;
        unsigned char buffer[64];
        for (;;) {
            const ssize_t n = ::read(pipeOnce().readEnd, buffer, sizeof buffer);
            if (n <= 0) break;
            requests.insert(requests.end(), buffer, buffer + n);
        }
        for (const int signal : requests) {
            if (received == 0) received = signal;
            if (onRequest) onRequest(signal);
        }
    }
};

TerminationSignals::TerminationSignals(std::function<void(int signal)> onRequest)
    : state_(std::make_unique<State>()) {
    if (objectAlive.exchange(true))
        throw core::Exception(QStringLiteral("The termination signals are caught already"));
    try {
        const Pipe& p = pipeOnce();
        writeEnd = p.writeEnd;
        state_->onRequest = std::move(onRequest);
        // Signals a former object did not live to hear are not this one's.
        unsigned char stale[64];
        while (::read(p.readEnd, stale, sizeof stale) > 0) {
        }
        state_->notifier = std::make_unique<QSocketNotifier>(p.readEnd, QSocketNotifier::Read);
        QObject::connect(state_->notifier.get(), &QSocketNotifier::activated,
                         [state = state_.get()] { state->readRequests(); });
        struct sigaction action {};
        action.sa_handler = noteSignal;
        sigemptyset(&action.sa_mask);
        // A system call the signal interrupts goes on: nothing else in the program expects EINTR.
        action.sa_flags = SA_RESTART;
        for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &state_->previous[i]);
    } catch (...) {
        objectAlive = false;
        throw;
    }
}

TerminationSignals::~TerminationSignals() {
    for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &state_->previous[i], nullptr);
    state_->notifier.reset();
    objectAlive = false;
}

int TerminationSignals::received() const {
    return state_->received;
}

void ignoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace os
