#pragma once
// Two pieces of work timed by turns in one process, so that a shared machine's changing load falls on
// both alike: the figure is the median of the per-round ratios, with each side's median beside it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace benchalt {

struct Figures {
    double first = 0;   // seconds, median
    double second = 0;  // seconds, median
    double ratio = 0;   // first / second, median of the rounds' ratios
};

// Rounds per figure: 5, or TOLV_BENCH_ROUNDS where a slow side makes fewer necessary.
inline int rounds() {
    const char* set = std::getenv("TOLV_BENCH_ROUNDS");
    const int n = set ? std::atoi(set) : 0;
    return n > 0 ? n : 5;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// What a round measures: the wall clock, or the CPU time of this process (the embedded engine's work
// included, a child process's not).
enum class Clock { Wall, Cpu };

inline double now(Clock clock) {
    if (clock == Clock::Wall)
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Rounds of first then second; between calls `between` runs untimed (undoing a round's rows).
inline Figures alternate(int rounds, const std::function<void()>& first, const std::function<void()>& second,
                         Clock clock = Clock::Wall, const std::function<void()>& between = {}) {
    std::vector<double> a, b, r;
    for (int i = 0; i < rounds; ++i) {
        double t = now(clock);
        first();
        const double ta = now(clock) - t;
        if (between) between();
        t = now(clock);
        second();
        const double tb = now(clock) - t;
        if (between) between();
        a.push_back(ta);
        b.push_back(tb);
        r.push_back(tb > 0 ? ta / tb : 0);
    }
    return {median(a), median(b), median(r)};
}

// The figures as the benchmark's counters, under the two sides' names.
inline void report(benchmark::State& state, const Figures& f, const char* first, const char* second) {
    state.counters[std::string(first) + "_s"] = f.first;
    state.counters[std::string(second) + "_s"] = f.second;
    state.counters["ratio"] = f.ratio;
}

}  // namespace benchalt
