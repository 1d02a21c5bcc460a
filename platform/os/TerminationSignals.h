#pragma once
// The requests from outside to end the program: SIGTERM (the session ends, a kill), SIGINT (Ctrl+C at
// its terminal) and SIGHUP (its terminal or session went away). A signal handler can do next to nothing
// safely, so it only notes the signal; the program hears of it later on its own thread, from the event
// loop, where it can end in order (open work rolled back, connections closed).
//
//   os::TerminationSignals signals([](int signal) { ... leave the event loops ... });

#include <functional>
#include <memory>

namespace os {

class TerminationSignals {
public:
    // Catches the signals until the object goes, then puts back what they did before. The callback
    // runs on the thread that made the object, from its event loop (a QCoreApplication must exist),
    // once for every signal received, with its number. One object at a time.
    explicit TerminationSignals(std::function<void(int signal)> onRequest);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The first signal received, 0 while none has been.
    int received() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// For the rest of the process, a write to a peer that went away (the X server as the session ends, a
// pipe whose reader quit) fails with an error instead of ending the process by SIGPIPE half-way
// through its end, past its exit cleanups. The processes it starts get the default back (Qt's
// processes put it back in the child).
void ignoreBrokenPipes();

}  // namespace os
