#ifndef EA_THREAD_USE_HPP
#define EA_THREAD_USE_HPP

// How many workers a stage of candidate-making should wake (adaptive_threads). A worker pays
// when the places it takes off the calling thread save more time than it costs to hand it
// work and to get its places back. Both costs are measured by the run itself: the time a place
// takes (generation 0 gives the first estimate, every later stage refines it) and the time it
// takes on this machine to wake workers and hear from them again.
//
// The model of a stage of N places made by the calling thread and w workers is
//     T(0) = N p,    T(w) = N p / (w + 1) + L + c w + s max(0, w - started)   (w >= 1),
// with p the time of one place made alone, L the latency of a hand-over (waking a worker and
// hearing that it is done), c what each further worker adds to it, and s the start of a worker
// thread that the run has not started yet. L, c and s are first measured by starting and waking
// idle workers, which is the least a hand-over can cost; every stage that used workers then
// compares what it spent beyond its share of the work (N p / (w + 1), p as the calling thread
// alone makes a place) with L + c w and scales both towards what it saw. So workers that cost
// more than waking them (memory they share, an allocator or a counter they contend for, a
// machine busy with other work) are judged by what they really cost, and a stage of cheap
// places soon stops waking them. The place cost is measured only where the calling thread makes
// places alone: on workers every place takes longer by what they contend for, which is the
// workers' cost, not the place's, and would otherwise make the workers look as if they paid.

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace EA {

// The measured costs a decision rests on, in seconds.
struct StageCosts {
    double place = 0.0;              // p: one place on one thread
    double handover_latency = 0.0;   // L
    double per_worker = 0.0;         // c
    double worker_start = 0.0;       // s: starting one more worker thread
};

// Model time of a stage of N places with w workers beside the calling thread, `started` of
// which the run has started already.
inline double modelled_stage_seconds(unsigned int N_places, const StageCosts& costs, int workers, int started = 0) {
    const double work = static_cast<double>(N_places) * costs.place;
    if (workers <= 0) return work;
    return work / (workers + 1) + costs.handover_latency + costs.per_worker * workers +
           costs.worker_start * std::max(workers - started, 0);
}

// Workers a stage would save at least a quarter of its time with; a smaller gain is within what
// the model cannot see (caches that the workers do not share, the memory they contend for) and
// the noise of the measurements, and the calling thread alone then makes every place. At most
// max_workers, and fewer than the places (the calling thread takes one).
inline int workers_that_pay(unsigned int N_places, const StageCosts& costs, int max_workers, int started = 0) {
    const long long fit = std::min<long long>(max_workers, static_cast<long long>(N_places) - 1);
    const int limit = fit > 0 ? static_cast<int>(fit) : 0;
    const double alone = modelled_stage_seconds(N_places, costs, 0);
    int best = 0;
    double best_seconds = alone;
    for (int w = 1; w <= limit; ++w) {
        const double seconds = modelled_stage_seconds(N_places, costs, w, started);
        if (seconds < best_seconds) {
            best = w;
            best_seconds = seconds;
        }
    }
    return best_seconds <= 0.75 * alone ? best : 0;
}

// What a run has measured of its stages, and the decisions taken from it.
class ThreadUse {
public:
    // Places timed on the calling thread before a stage's first decision: enough to time a
    // place reliably, few enough that a stage of dear places is not made alone for long.
    static constexpr unsigned int probe_places = 32;
    static constexpr double probe_seconds = 50e-6;

    bool knows_place_cost() const noexcept { return costs.place > 0.0; }
    bool knows_handover() const noexcept { return handover_measured; }
    const StageCosts& measured() const noexcept { return costs; }

    // The cheapest hand-over a machine could have (a wake through a condition, a notify per
    // worker): if threads would not pay even with it, the pool need not be woken to measure the
    // real one; and no measurement is taken for less, as noise can make it.
    static constexpr double cheapest_latency = 2e-6;
    static constexpr double cheapest_per_worker = 0.5e-6;
    static constexpr double cheapest_worker_start = 10e-6;
    static StageCosts with_cheapest_handover(StageCosts c) {
        c.handover_latency = cheapest_latency;
        c.per_worker = cheapest_per_worker;
        c.worker_start = cheapest_worker_start;
        return c;
    }

    // The hand-over as measured by waking idle workers, and the start of a worker thread (0:
    // none was started to measure it, the cheapest one is assumed).
    void set_handover(double latency, double per_worker, double worker_start = 0.0) {
        if (frozen) return;
        costs.handover_latency = std::max(latency, cheapest_latency);
        costs.per_worker = std::max(per_worker, cheapest_per_worker);
        costs.worker_start = std::max(worker_start, cheapest_worker_start);
        handover_measured = true;
    }

    // Places that the calling thread made alone (a stage without workers, or the places before
    // its decision), in `busy_seconds` in all.
    void record_place_time(unsigned int places, double busy_seconds) {
        if (frozen || places == 0 || !(busy_seconds >= 0.0)) return;
        const double per_place = busy_seconds / places;
        costs.place = costs.place > 0.0 ? smoothing * per_place + (1.0 - smoothing) * costs.place : per_place;
    }

    // A stage that used `workers` workers and took `wall_seconds`: what it spent beyond its
    // share of the work scales the hand-over's cost, halfway (geometrically), so that one stage
    // disturbed by other work on the machine does not decide alone; but all the way when the
    // stage took longer than the calling thread alone would have, which no disturbance short of
    // one that slows it (w + 1)-fold explains: the workers did not pay.
    void record_stage(unsigned int places, int workers, double wall_seconds) {
        if (frozen || workers <= 0 || places == 0 || !(wall_seconds > 0.0)) return;
        const double modelled = costs.handover_latency + costs.per_worker * workers;
        if (!(modelled > 0.0)) return;
        const double alone = static_cast<double>(places) * costs.place;
        const double share = alone / (workers + 1);
        const double ratio = std::min(std::max((wall_seconds - share) / modelled, 0.1), 100.0);
        const double scale = wall_seconds >= alone ? ratio : std::sqrt(ratio);
        costs.handover_latency *= scale;
        costs.per_worker *= scale;
    }

    // The workers for a stage of N_places, `started` of which are running already, from the
    // measured costs, or from `assumed` (a place cost measured by the stage itself before the
    // run had one); a forced count wins.
    int decide(unsigned int N_places, int max_workers, int started = 0) const {
        return decide(N_places, max_workers, costs, started);
    }
    int decide(unsigned int N_places, int max_workers, const StageCosts& assumed, int started = 0) const {
        if (forced >= 0) return std::min(forced, std::max(max_workers, 0));
        return workers_that_pay(N_places, assumed, max_workers, started);
    }

    // Costs given instead of measured (tests, or a caller who knows them): measurements no
    // longer change them.
    void assume(const StageCosts& given) {
        costs = given;
        handover_measured = true;
        frozen = true;
    }

    // Every stage wakes this many workers (at most its own limit); below 0: decide again.
    void force_workers(int count) noexcept { forced = count; }
    int forced_workers() const noexcept { return forced; }

    // The visible record of the decisions: places made on workers and on the calling thread.
    void count_places(unsigned long long on_workers, unsigned long long here) {
        places_on_workers += on_workers;
        places_here += here;
    }
    unsigned long long places_made_on_workers() const noexcept { return places_on_workers; }
    unsigned long long places_made_on_calling_thread() const noexcept { return places_here; }

private:
    static constexpr double smoothing = 0.3;  // weight of the newest measurement

    StageCosts costs;
    bool handover_measured = false;
    bool frozen = false;
    int forced = -1;
    unsigned long long places_on_workers = 0;
    unsigned long long places_here = 0;
};

}  // namespace EA

#endif
