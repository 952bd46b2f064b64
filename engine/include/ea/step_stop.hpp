#ifndef EA_STEP_STOP_HPP
#define EA_STEP_STOP_HPP

// The stop request as one step of the generation loop sees it.
//
// The user's flag may go up and down at any time (a momentary stop button mirrored into it,
// another thread enforcing a time limit). A step must not act on two readings of it: a stage
// that saw the flag leaves the generation incomplete (places never filled, candidates never
// evaluated), and a later stage that no longer sees it would rank and report that generation.
// So the step latches the request: once any look during the production of the step has seen
// it, the whole step counts as stopped, whatever the flag says later. Once the step has passed
// its commit point (the start of the selection), it is finished whole and sees no stop at all.
//
// Outside a step (a stage called on its own) every look reads the flag afresh.
//
// Looks come from the calling thread and from worker threads at once; the state is atomic.

#include <atomic>

namespace EA {

class StepStop {
public:
    // Starts a step; the previous step's verdict is forgotten.
    void begin() noexcept {
        stopped_step = false;
        state.store(Producing);
    }

    // Ends the step (normally or by an exception); later looks read the flag afresh. The
    // verdict of the step stays readable through stopped().
    void end() noexcept { stopped_step = state.exchange(Idle) == Stopped; }

    // True if the step is stopped: latched by an earlier look, or the request is up now.
    bool seen(const std::atomic<bool>& request) noexcept {
        switch (state.load()) {
            case Idle: return request.load();
            case Committed: return false;
            case Stopped: return true;
            case Producing: break;
        }
        if (!request.load()) return false;
        int expected = Producing;
        // Only a producing step becomes stopped; a committed one stays committed.
        return state.compare_exchange_strong(expected, Stopped) || expected == Stopped;
    }

    // The commit point: true if the step is stopped (it is then dropped); otherwise the step
    // is committed and finished whole. Outside a step only the flag is read.
    bool seen_before_commit(const std::atomic<bool>& request) noexcept {
        if (seen(request)) return true;
        int expected = Producing;
        state.compare_exchange_strong(expected, Committed);
        return false;
    }

    // Whether a step is in progress.
    bool in_step() const noexcept { return state.load() != Idle; }

    // Whether the step in progress, or else the last step ended, was stopped.
    bool stopped() const noexcept { return state.load() == Stopped || (state.load() == Idle && stopped_step); }

private:
    enum : int { Idle, Producing, Stopped, Committed };
    std::atomic<int> state{Idle};
    bool stopped_step = false;  // the calling thread's only
};

// Begins a step on construction and ends it on destruction, also when the step throws.
class StepScope {
public:
    explicit StepScope(StepStop& step_stop) noexcept : stop(step_stop) { stop.begin(); }
    ~StepScope() { stop.end(); }
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

private:
    StepStop& stop;
};

}  // namespace EA

#endif
