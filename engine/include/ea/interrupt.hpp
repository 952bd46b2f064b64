#ifndef EA_INTERRUPT_HPP
#define EA_INTERRUPT_HPP

// Ctrl-C (SIGINT) and SIGTERM as a stop request: while a StopOnSignals lives, either signal
// sets the solver's user_request_stop instead of ending the process, so that the run ends with
// its last whole generation (which the program may then save). The previous handlers come back
// when it goes.
//
//     EA::StopOnSignals stop_on_signals(ga);
//     const EA::StopReason stop = ga.solve();   // UserRequest after Ctrl-C
//
// A second signal of the same kind, before the helper is gone, is handled as it was before the
// helper (by default: the process ends), so that a run whose generation takes long can still be
// ended at once. A signal that the process ignores (a background job's SIGINT) stays ignored.
// One helper may live at a time: a second one, while the first lives, is refused.
//
// The handler does only what a signal handler may: it stores into lock-free atomics and, for a
// second signal, puts the previous handler back and raises the signal again.

#include <atomic>
#include <csignal>
#include <stdexcept>
#include <utility>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace EA {

namespace signal_detail {

static_assert(std::atomic<bool>::is_always_lock_free, "a stop flag written by a signal handler must be lock-free");
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free, "the handler's target must be lock-free");
static_assert(std::atomic<int>::is_always_lock_free, "the handler's signal record must be lock-free");

// The flag the handler sets, and the signals it has seen (one bit per signal, first the
// SIGINT bit, then the SIGTERM bit); null while no helper lives.
inline std::atomic<std::atomic<bool>*> target{nullptr};
inline std::atomic<int> seen{0};
inline std::atomic<int> last_signal{0};

inline int bit_of(int signal_number) { return signal_number == SIGINT ? 1 : 2; }

#if defined(_WIN32)
using Previous = void (*)(int);
inline Previous previous_int = SIG_DFL;
inline Previous previous_term = SIG_DFL;
inline Previous& previous_of(int signal_number) { return signal_number == SIGINT ? previous_int : previous_term; }
inline void put_back(int signal_number) { std::signal(signal_number, previous_of(signal_number)); }
#else
using Previous = struct sigaction;
inline Previous previous_int{};
inline Previous previous_term{};
inline Previous& previous_of(int signal_number) { return signal_number == SIGINT ? previous_int : previous_term; }
inline void put_back(int signal_number) { sigaction(signal_number, &previous_of(signal_number), nullptr); }
#endif

inline void on_signal(int signal_number) {
    const int bit = bit_of(signal_number);
    last_signal.store(signal_number);
    if (seen.fetch_or(bit) & bit) {
        // The second one: as if the helper were not there.
        put_back(signal_number);
        std::raise(signal_number);
        return;
    }
#if defined(_WIN32)
    std::signal(signal_number, on_signal);  // reset to the default on delivery there
#endif
    if (std::atomic<bool>* flag = target.load()) flag->store(true);
}

// Installs on_signal for the signal unless the process ignores it; true if installed.
inline bool install(int signal_number) {
#if defined(_WIN32)
    const Previous before = std::signal(signal_number, on_signal);
    if (before == SIG_IGN) std::signal(signal_number, SIG_IGN);
    if (before == SIG_IGN || before == SIG_ERR) return false;
    previous_of(signal_number) = before;
    return true;
#else
    Previous& before = previous_of(signal_number);
    if (sigaction(signal_number, nullptr, &before) != 0) return false;
    if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) return false;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(signal_number, &action, nullptr) == 0;
#endif
}

}  // namespace signal_detail

class StopOnSignals {
public:
    explicit StopOnSignals(std::atomic<bool>& stop_flag) {
        std::atomic<bool>* none = nullptr;
        if (!signal_detail::target.compare_exchange_strong(none, &stop_flag))
            throw std::runtime_error(
                "EA::StopOnSignals: another StopOnSignals is alive; one helper handles SIGINT and SIGTERM at a "
                "time (let the first go before making another, or share one flag between solvers)");
        signal_detail::seen.store(0);
        signal_detail::last_signal.store(0);
        installed_int = signal_detail::install(SIGINT);
        installed_term = signal_detail::install(SIGTERM);
    }

    // A solver's own stop request.
    template <class Solver, class = decltype(std::declval<Solver&>().user_request_stop)>
    explicit StopOnSignals(Solver& ga) : StopOnSignals(ga.user_request_stop) {}

    ~StopOnSignals() {
        if (installed_int) signal_detail::put_back(SIGINT);
        if (installed_term) signal_detail::put_back(SIGTERM);
        signal_detail::target.store(nullptr);
    }

    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    // The last signal caught while the helper lives (SIGINT or SIGTERM), 0 if none.
    int caught_signal() const noexcept { return signal_detail::last_signal.load(); }

private:
    bool installed_int = false;
    bool installed_term = false;
};

}  // namespace EA

#endif
