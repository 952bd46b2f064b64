// Candidate making spread over worker threads, seen through the solver: the static and the
// dynamic form fill every place of both stages, keep to N_threads workers, bring a worker's
// exception back to the caller of solve(), and honour stop requests. The sequential paths of
// the same stages are in test_production.cpp; the distribution forms on their own are in
// test_distribution.cpp.
//
// Kept small on purpose (20 candidates, a few generations, 2 to 4 threads): every thread start
// costs a tenth of a millisecond or more, and these tests also run under the sanitizers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <random>
#include <iostream>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "live_threads.hpp"
#include "tiny_problem.hpp"

namespace {

using ea_test::configure_tiny_iga;
using ea_test::configure_tiny_nsga3;
using ea_test::live_threads;
using ea_test::configure_tiny_soga;
using ea_test::TinyChromosome;
using ea_test::TinyCost;
using ea_test::TinyGeneration;
using ea_test::TinyGenes;
using ea_test::TinySolver;
using EA::StopReason;
using Rnd01 = std::function<double(void)>;
using namespace std::chrono_literals;

// The Reusable forms are the same two forms with reusable_workers on: everything these tests
// expect of a form holds for them too. The Adaptive forms are adaptive_threads, on reusable
// workers and on workers of the stage, with the decision forced to every worker it may wake
// (the calling thread and N_threads - 1 workers), so that the workers certainly take part.
enum class Form { Static, Dynamic, ReusableStatic, ReusableDynamic, Adaptive, AdaptivePerStage };

bool is_adaptive(Form form) { return form == Form::Adaptive || form == Form::AdaptivePerStage; }
// The adaptive forms hand out the places one at a time, as the dynamic ones do.
bool is_dynamic(Form form) { return form == Form::Dynamic || form == Form::ReusableDynamic || is_adaptive(form); }
bool is_reusable(Form form) {
    return form == Form::ReusableStatic || form == Form::ReusableDynamic || form == Form::Adaptive;
}
// Places are handed out to workers as they ask for them: a worker that wakes late takes none.
bool hands_out_on_demand(Form form) { return form == Form::ReusableDynamic || is_adaptive(form); }
// Threads that a run keeps beside the calling thread.
int workers_of(Form form, int threads) { return is_adaptive(form) ? threads - 1 : threads; }

std::string name_of(Form form) {
    if (form == Form::Adaptive) return "Adaptive";
    if (form == Form::AdaptivePerStage) return "AdaptivePerStage";
    return std::string(is_reusable(form) ? "Reusable" : "") + (is_dynamic(form) ? "Dynamic" : "Static");
}

const auto kAllForms = ::testing::Values(Form::Static, Form::Dynamic, Form::ReusableStatic, Form::ReusableDynamic,
                                         Form::Adaptive, Form::AdaptivePerStage);
std::ostream& operator<<(std::ostream& out, Form form) { return out << name_of(form); }

// Workers for both stages; a short poll keeps the dispatcher's waits short.
void use_workers(TinySolver& ga, Form form, int threads) {
    ga.multi_threading = true;
    ga.dynamic_threading = is_dynamic(form);
    ga.reusable_workers = is_reusable(form);
    ga.adaptive_threads = is_adaptive(form);
    ga.thread_use().force_workers(is_adaptive(form) ? threads - 1 : -1);
    ga.N_threads = threads;
    ga.idle_delay_us = 10;
}

// Spins until the condition holds or the limit has passed; false on timeout, so that an engine
// that never lets the condition come true fails the test instead of hanging it.
template <class Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit = 2000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

void spin_for(std::chrono::microseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
    }
}

int number_of(const TinyGenes& genes) { return static_cast<int>(genes.at(0)); }

// Every try, on whichever worker, gets genes never seen before. A stage that runs away fails on
// the guard instead of running for ever.
TinyGenes next_number(std::atomic<int>& next) {
    const int n = next++;
    if (n > 100000) throw std::logic_error("far more tries than any test here needs");
    return {static_cast<double>(n)};
}

void number_every_try(TinySolver& ga, std::atomic<int>& next) {
    ga.init_genes = [&next](TinyGenes& genes, const Rnd01&) { genes = next_number(next); };
    ga.crossover = [&next](const TinyGenes&, const TinyGenes&, const Rnd01&) { return next_number(next); };
    ga.mutate = [&next](const TinyGenes&, const Rnd01&, double) { return next_number(next); };
}

// The workers print to std::cout at the same time. A std::stringbuf swapped in through rdbuf
// cannot take that, so standard output is captured at its file descriptor, behind stdio's locks.
class StdoutCapture {
public:
    StdoutCapture() : file(std::tmpfile()) {
        std::cout.flush();
        std::fflush(stdout);
        if (file == nullptr) return;
        saved = dup(STDOUT_FILENO);
        if (saved >= 0) dup2(fileno(file), STDOUT_FILENO);
    }
    ~StdoutCapture() { finish(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Restores standard output and returns what was written meanwhile.
    std::string finish() {
        if (saved < 0) return text;
        std::cout.flush();
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        saved = -1;
        std::rewind(file);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        std::fclose(file);
        file = nullptr;
        return text;
    }

private:
    std::FILE* file;
    int saved = -1;
    std::string text;
};

std::vector<std::string> lines_starting_with(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

// ---- both stages fill every place once ---------------------------------------------------------

class WorkerStages : public ::testing::TestWithParam<std::tuple<Form, int>> {};

// New candidates whose number is a multiple of 3 are rejected. Which places they were made for
// depends on the timing; how many there were is counted, and the printed totals must match.
TEST_P(WorkerStages, FillEveryPlaceOnceWithAnAcceptedCandidateAndCountEveryTry) {
    const Form form = std::get<0>(GetParam());
    const int threads = std::get<1>(GetParam());
    TinySolver ga;
    configure_tiny_soga(ga);
    use_workers(ga, form, threads);
    std::atomic<int> next{0};
    number_every_try(ga, next);
    ga.population = 20;
    ga.crossover_fraction = 0.7;  // 14 children
    ga.mutation_rate = 0.5;
    ga.user_initial_solutions = {{-1.0}, {-2.0}};
    std::atomic<unsigned> rejected{0};
    std::mutex accepted_mutex;
    std::multiset<int> accepted;
    ga.eval_solution = [&](const TinyGenes& genes, TinyCost& cost) {
        const int n = number_of(genes);
        cost.value = n;
        if (n >= 0 && n % 3 == 0) {
            ++rejected;
            return false;
        }
        std::lock_guard<std::mutex> lock(accepted_mutex);
        accepted.insert(n);
        return true;
    };
    ga.verbose = true;

    // Generation 0: the user's solutions, then 18 places for the workers.
    std::string output;
    {
        StdoutCapture capture;
        ga.solve_init();
        output = capture.finish();
    }
    const TinyGeneration generation0 = ga.last_generation;  // ranking leaves the members in place
    ASSERT_EQ(generation0.chromosomes.size(), 20u);
    std::multiset<int> stored;
    for (const auto& X : generation0.chromosomes) {
        ASSERT_FALSE(X.genes.empty()) << "a place kept its placeholder";
        stored.insert(number_of(X.genes));
    }
    EXPECT_EQ(number_of(generation0.chromosomes[0].genes), -1);
    EXPECT_EQ(number_of(generation0.chromosomes[1].genes), -2);
    // Every stored member was accepted, and every accepted candidate was stored exactly once.
    EXPECT_EQ(stored, accepted);
    EXPECT_EQ(std::set<int>(stored.begin(), stored.end()).size(), stored.size());
    const unsigned rejected_in_generation_0 = rejected.exchange(0);
    EXPECT_GT(rejected_in_generation_0, 0u);
    EXPECT_EQ(lines_starting_with(output, "Initial population of "),
              std::vector<std::string>{"Initial population of 20 was created with " +
                                       std::to_string(18 + rejected_in_generation_0) + " attemps."});

    // Breeding: the carried-over members, then 14 places for the workers.
    accepted.clear();
    ga.generation_step = 1;
    TinyGeneration g;
    ga.transfer(g);
    {
        StdoutCapture capture;
        ga.crossover_and_mutation(g);
        output = capture.finish();
    }
    ASSERT_EQ(g.chromosomes.size(), 34u);
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(g.chromosomes[i].genes, generation0.chromosomes[i].genes) << "carried-over member " << i;
    std::multiset<int> children;
    for (std::size_t i = 20; i < g.chromosomes.size(); ++i) {
        ASSERT_FALSE(g.chromosomes[i].genes.empty()) << "place " << i << " kept its placeholder";
        children.insert(number_of(g.chromosomes[i].genes));
    }
    EXPECT_EQ(children, accepted);
    EXPECT_EQ(std::set<int>(children.begin(), children.end()).size(), children.size());
    EXPECT_EQ(lines_starting_with(output, "Mutations and crossovers of "),
              std::vector<std::string>{"Mutations and crossovers of 14 solutions are calculated with " +
                                       std::to_string(rejected.load()) + " attemps."});
}

INSTANTIATE_TEST_SUITE_P(Threads, WorkerStages,
                         ::testing::Combine(kAllForms,
                                            ::testing::Values(2, 3, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<Form, int>>& info) {
                             return name_of(std::get<0>(info.param)) + std::to_string(std::get<1>(info.param));
                         });

// ---- no more evaluations at once than threads ----------------------------------------------

class WorkerCount : public ::testing::TestWithParam<std::tuple<Form, int>> {};

TEST_P(WorkerCount, NeverMoreEvaluationsAtOnceThanThreads) {
    const Form form = std::get<0>(GetParam());
    const int threads = std::get<1>(GetParam());
    TinySolver ga;
    configure_tiny_soga(ga);
    use_workers(ga, form, threads);
    ga.population = 20;
    ga.generation_max = 3;
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<bool> gave_up{false};
    ga.eval_solution = [&](const TinyGenes& genes, TinyCost& cost) {
        const int now = ++running;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        // The first evaluations wait for a second one beside them: proof that the stage runs
        // in parallel at all, without which the upper bound below would say nothing.
        if (!gave_up && !wait_until([&] { return most.load() >= 2; })) gave_up = true;
        spin_for(20us);
        --running;
        cost.value = genes[0];
        return true;
    };
    EXPECT_EQ(ga.solve(), StopReason::MaxGenerations);
    EXPECT_FALSE(gave_up) << "no two evaluations ever ran at the same time";
    EXPECT_GE(most.load(), 2);
    EXPECT_LE(most.load(), threads);
}

INSTANTIATE_TEST_SUITE_P(Threads, WorkerCount,
                         ::testing::Combine(kAllForms, ::testing::Values(2, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<Form, int>>& info) {
                             return name_of(std::get<0>(info.param)) + std::to_string(std::get<1>(info.param));
                         });

// ---- a worker's exception reaches the caller ---------------------------------------------------

struct CallbackError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Probe {
    std::atomic<int> calls{0};  // every call of a worker callback
    std::atomic<int> armed{0};  // calls of the callback that is set to fail
    std::atomic<bool> refreshed{false};
};

// Counting callbacks that never fail; also what the solver is reconfigured with after a failure.
void make_healthy(TinySolver& ga, Probe& probe, Form form) {
    configure_tiny_soga(ga);
    use_workers(ga, form, 3);
    ga.population = 20;
    ga.generation_max = 3;
    ga.mutation_rate = 1.0;  // every child is mutated, so mutate and get_shrink_scale always run
    ga.custom_refresh = nullptr;
    ga.get_shrink_scale = TinySolver::default_shrink_scale;
    const auto mutate = ga.mutate;
    const auto crossover = ga.crossover;
    ga.init_genes = [&probe](TinyGenes& genes, const Rnd01& rnd01) {
        ++probe.calls;
        genes = {rnd01()};
    };
    ga.eval_solution = [&probe](const TinyGenes& genes, TinyCost& cost) {
        ++probe.calls;
        cost.value = genes[0];
        return true;
    };
    ga.crossover = [&probe, crossover](const TinyGenes& a, const TinyGenes& b, const Rnd01& rnd01) {
        ++probe.calls;
        return crossover(a, b, rnd01);
    };
    ga.mutate = [&probe, mutate](const TinyGenes& genes, const Rnd01& rnd01, double scale) {
        ++probe.calls;
        return mutate(genes, rnd01, scale);
    };
}

struct FailureCase {
    const char* name;
    void (*arm)(TinySolver& ga, Probe& probe);
    const char* message;  // nullptr: std::bad_function_call
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

void fail_in_generation_0_evaluation(TinySolver& ga, Probe& probe) {
    ga.eval_solution = [&ga, &probe](const TinyGenes& genes, TinyCost& cost) {
        ++probe.calls;
        if (ga.generation_step < 0 && ++probe.armed == 5) throw CallbackError("eval_solution failed");
        cost.value = genes[0];
        return true;
    };
}

void fail_in_breeding_evaluation(TinySolver& ga, Probe& probe) {
    ga.eval_solution = [&ga, &probe](const TinyGenes& genes, TinyCost& cost) {
        ++probe.calls;
        if (ga.generation_step == 1 && ++probe.armed == 3) throw CallbackError("eval_solution failed in breeding");
        cost.value = genes[0];
        return true;
    };
}

void fail_in_crossover(TinySolver& ga, Probe& probe) {
    ga.crossover = [&probe](const TinyGenes& a, const TinyGenes&, const Rnd01&) {
        ++probe.calls;
        if (++probe.armed == 3) throw CallbackError("crossover failed");
        return a;
    };
}

void fail_in_mutation(TinySolver& ga, Probe& probe) {
    ga.mutate = [&probe](const TinyGenes& genes, const Rnd01&, double) {
        ++probe.calls;
        if (++probe.armed == 3) throw CallbackError("mutate failed");
        return genes;
    };
}

void leave_the_shrink_scale_empty(TinySolver& ga, Probe&) { ga.get_shrink_scale = nullptr; }

// The refresh runs on the dispatching thread while it waits; the evaluations hold on until it
// has run, so that the dispatcher certainly waits with workers busy.
void fail_in_refresh(TinySolver& ga, Probe& probe) {
    ga.custom_refresh = [&probe] {
        probe.refreshed = true;
        throw CallbackError("custom_refresh failed");
    };
    ga.eval_solution = [&probe](const TinyGenes& genes, TinyCost& cost) {
        ++probe.calls;
        wait_until([&probe] { return probe.refreshed.load(); });
        cost.value = genes[0];
        return true;
    };
}

class WorkerFailure : public ::testing::TestWithParam<std::tuple<FailureCase, Form>> {};

TEST_P(WorkerFailure, ReachesTheCallerOfSolveAndLeavesTheSolverUsable) {
    const FailureCase& c = std::get<0>(GetParam());
    const Form form = std::get<1>(GetParam());
    Probe probe;
    TinySolver ga;
    make_healthy(ga, probe, form);
    c.arm(ga, probe);

    try {
        ga.solve();
        ADD_FAILURE() << "solve() returned normally";
    } catch (const CallbackError& e) {
        if (c.message == nullptr)
            ADD_FAILURE() << "expected std::bad_function_call, got " << e.what();
        else
            EXPECT_STREQ(e.what(), c.message);
    } catch (const std::bad_function_call&) {
        EXPECT_EQ(c.message, nullptr) << "expected the callback's own exception";
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the exception changed its type on the way: " << e.what();
    }
    // Every worker was joined before solve() threw: none of them calls back any more.
    const int calls_when_thrown = probe.calls.load();
    std::this_thread::sleep_for(2ms);
    EXPECT_EQ(probe.calls.load(), calls_when_thrown) << "a worker still ran after solve() had thrown";

    make_healthy(ga, probe, form);
    EXPECT_EQ(ga.solve(), StopReason::MaxGenerations);
    ASSERT_EQ(ga.last_generation.chromosomes.size(), 20u);
    for (const auto& X : ga.last_generation.chromosomes) EXPECT_FALSE(X.genes.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Callbacks, WorkerFailure, ::testing::Combine(::testing::Values(
    FailureCase{"EvaluationInGeneration0", fail_in_generation_0_evaluation, "eval_solution failed"},
    FailureCase{"EvaluationInBreeding", fail_in_breeding_evaluation, "eval_solution failed in breeding"},
    FailureCase{"Crossover", fail_in_crossover, "crossover failed"},
    FailureCase{"Mutation", fail_in_mutation, "mutate failed"},
    FailureCase{"EmptyShrinkScale", leave_the_shrink_scale_empty, nullptr},
    FailureCase{"Refresh", fail_in_refresh, "custom_refresh failed"}),
    kAllForms),
    [](const ::testing::TestParamInfo<std::tuple<FailureCase, Form>>& info) {
        return std::string(std::get<0>(info.param).name) + name_of(std::get<1>(info.param));
    });
// clang-format on

// ---- stop requests ----------------------------------------------------------------------------

// The evaluations hold on until the refresh, which runs only while the dispatcher waits, has
// asked for the stop. The dynamic form has then handed out one place per thread and hands out
// no more; the static form has handed out everything at once and, in generation 0, fills
// every place. On reusable workers the dynamic form hands a place to a worker only when that
// worker asks for one, so a worker that wakes after the stop takes none: at most one place per
// thread, the lowest ones.
class StopFromRefresh : public ::testing::TestWithParam<Form> {};

TEST_P(StopFromRefresh, DuringGeneration0LeavesUnhandedPlacesAsPlaceholders) {
    const Form form = GetParam();
    TinySolver ga;
    configure_tiny_soga(ga);
    use_workers(ga, form, 2);
    ga.population = 12;
    ga.custom_refresh = [&ga] { ga.user_request_stop = true; };
    std::atomic<bool> timed_out{false};
    std::atomic<int> evaluations{0};
    ga.eval_solution = [&](const TinyGenes& genes, TinyCost& cost) {
        ++evaluations;
        if (!wait_until([&ga] { return ga.user_request_stop.load(); })) timed_out = true;
        cost.value = genes[0];
        return true;
    };
    TinyGeneration g;
    ga.init_population(g);

    EXPECT_FALSE(timed_out);
    const int expected_filled = is_dynamic(form) ? 2 : 12;
    if (hands_out_on_demand(form))
        EXPECT_LE(evaluations.load(), expected_filled);
    else
        EXPECT_EQ(evaluations.load(), expected_filled);
    ASSERT_EQ(g.chromosomes.size(), 12u);
    for (std::size_t i = 0; i < g.chromosomes.size(); ++i)
        EXPECT_EQ(g.chromosomes[i].genes.empty(), int(i) >= evaluations.load()) << "place " << i;
}

TEST_P(StopFromRefresh, DuringBreedingEndsTheRun) {
    const Form form = GetParam();
    TinySolver ga;
    configure_tiny_soga(ga);  // 10 members, 7 children
    use_workers(ga, form, 2);
    ga.generation_max = 10;
    ga.custom_refresh = [&ga] {
        if (ga.generation_step == 1) ga.user_request_stop = true;
    };
    std::atomic<bool> timed_out{false};
    std::atomic<int> breeding_evaluations{0};
    ga.eval_solution = [&](const TinyGenes& genes, TinyCost& cost) {
        if (ga.generation_step >= 1) {
            ++breeding_evaluations;
            if (!wait_until([&ga] { return ga.user_request_stop.load(); })) timed_out = true;
        }
        cost.value = genes[0];
        return true;
    };
    EXPECT_EQ(ga.solve(), StopReason::UserRequest);
    EXPECT_FALSE(timed_out);
    EXPECT_EQ(ga.generation_step, 0);  // the stopped generation 1 is dropped
    if (hands_out_on_demand(form)) {
        EXPECT_LE(breeding_evaluations.load(), 2);
    } else if (is_dynamic(form)) {
        EXPECT_EQ(breeding_evaluations.load(), 2);
    } else {
        // Both chunks were handed out at once. After the stop a worker still breeds its
        // remaining places, except that a try which drew the same parent twice ends its place
        // instead of drawing again; the step is thrown away either way.
        EXPECT_GE(breeding_evaluations.load(), 2);
        EXPECT_LE(breeding_evaluations.load(), 7);
    }
    EXPECT_EQ(ga.generations_so_abs.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Threads, StopFromRefresh, kAllForms,
                         [](const ::testing::TestParamInfo<Form>& info) { return name_of(info.param); });

enum class Stage { Generation0, Breeding };

std::ostream& operator<<(std::ostream& out, Stage stage) {
    return out << (stage == Stage::Generation0 ? "Generation0" : "Breeding");
}

// An evaluator that rejects everything would keep every worker retrying for ever; its stop
// request ends the retry loops. Each place not yet tried may still get one try.
class StopDuringRetries : public ::testing::TestWithParam<std::tuple<Stage, Form>> {};

TEST_P(StopDuringRetries, EndsTheWorkersLoopsAndTheRun) {
    const Stage stage = std::get<0>(GetParam());
    const Form form = std::get<1>(GetParam());
    TinySolver ga;
    configure_tiny_soga(ga);  // 10 members, 7 children
    use_workers(ga, form, 3);
    ga.generation_max = 10;
    std::atomic<int> tries_in_stage{0};
    ga.eval_solution = [&](const TinyGenes& genes, TinyCost& cost) {
        cost.value = genes[0];
        const bool in_stage = stage == Stage::Generation0 ? ga.generation_step < 0 : ga.generation_step == 1;
        if (!in_stage) return true;
        // Every try from the fifth on asks for the stop itself: the worker that made the fifth
        // may be held up before its request lands while the others go on trying.
        const int tries = ++tries_in_stage;
        if (tries >= 5) ga.user_request_stop = true;
        if (tries > 100000) throw std::logic_error("the retry loops went on after the stop request");
        return false;
    };
    EXPECT_EQ(ga.solve(), StopReason::UserRequest);
    EXPECT_GE(tries_in_stage.load(), 5);
    EXPECT_LE(tries_in_stage.load(), 5 + 10 + 3);
}

INSTANTIATE_TEST_SUITE_P(Threads, StopDuringRetries,
                         ::testing::Combine(::testing::Values(Stage::Generation0, Stage::Breeding),
                                            kAllForms),
                         [](const ::testing::TestParamInfo<std::tuple<Stage, Form>>& info) {
                             return std::string(std::get<0>(info.param) == Stage::Generation0 ? "Generation0"
                                                                                               : "Breeding") +
                                    name_of(std::get<1>(info.param));
                         });

// ---- which thread makes the candidates --------------------------------------------------------

struct WhereCase {
    const char* name;
    bool multi_threading;
    int threads;
    bool dynamic;
    bool interactive;
    bool on_calling_thread;
    bool reusable = false;
};

std::ostream& operator<<(std::ostream& out, const WhereCase& c) { return out << c.name; }

class CandidateThreads : public ::testing::TestWithParam<WhereCase> {};

TEST_P(CandidateThreads, AreTheCallersUnlessWorkersAreOnAndTheModeAllowsThem) {
    const WhereCase& c = GetParam();
    TinySolver ga;
    if (c.interactive)
        configure_tiny_iga(ga);
    else
        configure_tiny_soga(ga);
    ga.multi_threading = c.multi_threading;
    ga.N_threads = c.threads;
    ga.dynamic_threading = c.dynamic;
    ga.reusable_workers = c.reusable;
    ga.idle_delay_us = 10;
    ga.generation_max = 2;
    ga.mutation_rate = 1.0;
    std::mutex mutex;
    std::set<std::thread::id> seen;
    const auto note = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        seen.insert(std::this_thread::get_id());
    };
    const auto init_genes = ga.init_genes;
    const auto crossover = ga.crossover;
    const auto mutate = ga.mutate;
    ga.init_genes = [&, init_genes](TinyGenes& genes, const Rnd01& rnd01) {
        note();
        init_genes(genes, rnd01);
    };
    ga.crossover = [&, crossover](const TinyGenes& a, const TinyGenes& b, const Rnd01& rnd01) {
        note();
        return crossover(a, b, rnd01);
    };
    ga.mutate = [&, mutate](const TinyGenes& genes, const Rnd01& rnd01, double scale) {
        note();
        return mutate(genes, rnd01, scale);
    };
    ga.get_shrink_scale = [&](int n, const Rnd01& rnd01) {
        note();
        return TinySolver::default_shrink_scale(n, rnd01);
    };
    if (c.interactive) {
        ga.eval_solution_IGA = [&](const TinyGenes& genes, TinyCost& cost, const TinyGeneration&) {
            note();
            cost.value = genes[0];
            return true;
        };
    } else {
        ga.eval_solution = [&](const TinyGenes& genes, TinyCost& cost) {
            note();
            cost.value = genes[0];
            return true;
        };
    }
    EXPECT_EQ(ga.solve(), StopReason::MaxGenerations);

    const std::thread::id caller = std::this_thread::get_id();
    ASSERT_FALSE(seen.empty());
    if (c.on_calling_thread)
        EXPECT_EQ(seen, std::set<std::thread::id>{caller});
    else
        EXPECT_EQ(seen.count(caller), 0u) << "a callback ran on the calling thread";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Threads, CandidateThreads, ::testing::Values(
    WhereCase{"WorkersOff", false, 4, true, false, true},
    WhereCase{"OneThread", true, 1, true, false, true},
    WhereCase{"InteractiveMode", true, 4, true, true, true},
    WhereCase{"StaticWorkers", true, 2, false, false, false},
    WhereCase{"DynamicWorkers", true, 2, true, false, false},
    WhereCase{"ReusableStaticWorkers", true, 2, false, false, false, true},
    WhereCase{"ReusableDynamicWorkers", true, 2, true, false, false, true},
    WhereCase{"ReusableInInteractiveMode", true, 4, true, true, true, true}),
    [](const ::testing::TestParamInfo<WhereCase>& info) { return std::string(info.param.name); });
// clang-format on

// ---- reusable workers live for a run --------------------------------------------------------

// A joined thread may be listed for a moment longer while the kernel reaps it.
::testing::AssertionResult threads_settle_at(int count) {
    if (wait_until([count] { return live_threads() == count; }, 5000ms)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << live_threads() << " threads instead of " << count << ": "
                                         << ea_test::live_thread_names();
}

int threads_now() {
    std::thread([] {}).join();  // a sanitizer runtime may start a helper thread first
    return ea_test::settled_live_threads();
}

enum class Mode { SOGA, NSGA_III };

void configure(TinySolver& ga, Mode mode) {
    if (mode == Mode::SOGA)
        configure_tiny_soga(ga);
    else
        configure_tiny_nsga3(ga);
}

class ReusableWorkers : public ::testing::TestWithParam<std::tuple<Mode, Form>> {
protected:
    void SetUp() override {
        configure(ga, std::get<0>(GetParam()));
        use_workers(ga, std::get<1>(GetParam()), 3);
        ga.population = 20;
        ga.generation_max = 4;
        threads_before = threads_now();
    }

    TinySolver ga;
    int threads_before = 0;
    const int workers = workers_of(std::get<1>(GetParam()), 3);
};

// The run keeps N_threads workers from its first threaded stage to its end: the callbacks of
// all stages together see no more threads than that, and none is left after solve().
TEST_P(ReusableWorkers, ServeTheWholeRunOnNThreadsAndAreGoneWhenSolveReturns) {
    std::mutex mutex;
    std::set<std::thread::id> seen;
    std::atomic<int> most_alive{0};
    ga.eval_solution = [&](const TinyGenes& genes, TinyCost& cost) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen.insert(std::this_thread::get_id());
        }
        const int alive = live_threads();
        for (int m = most_alive.load(); alive > m && !most_alive.compare_exchange_weak(m, alive);) {
        }
        cost.value = genes[0];
        return true;
    };
    EXPECT_EQ(ga.solve(), StopReason::MaxGenerations);
    EXPECT_LE(seen.size(), 3u);
    EXPECT_EQ(most_alive.load(), threads_before + workers);
    EXPECT_TRUE(threads_settle_at(threads_before));
}

TEST_P(ReusableWorkers, AreGoneWhenSolveThrows) {
    ga.eval_solution = [this](const TinyGenes& genes, TinyCost& cost) {
        if (ga.generation_step == 2) throw CallbackError("evaluation failed");
        cost.value = genes[0];
        return true;
    };
    EXPECT_THROW(ga.solve(), CallbackError);
    EXPECT_TRUE(threads_settle_at(threads_before));
}

// Step by step, the workers stay parked between the steps until join_workers() or the
// solver's end; a step after join_workers() starts them again.
TEST_P(ReusableWorkers, StayParkedBetweenStepsUntilJoinedOrTheSolverIsDestroyed) {
    {
        TinySolver stepwise;
        configure(stepwise, std::get<0>(GetParam()));
        use_workers(stepwise, std::get<1>(GetParam()), 3);
        stepwise.population = 20;
        stepwise.solve_init();
        EXPECT_TRUE(threads_settle_at(threads_before + workers));
        stepwise.solve_next_generation();
        EXPECT_TRUE(threads_settle_at(threads_before + workers));
        stepwise.join_workers();
        EXPECT_TRUE(threads_settle_at(threads_before));
        stepwise.solve_next_generation();
        EXPECT_TRUE(threads_settle_at(threads_before + workers));
    }
    EXPECT_TRUE(threads_settle_at(threads_before)) << "the destroyed solver left workers behind";
}

// A worker cannot join the pool it belongs to: a callback that tries gets an error that says
// where to call join_workers, which reaches the caller of solve(), instead of ending the process.
TEST_P(ReusableWorkers, JoinWorkersFromACallbackOnAWorkerIsAClearError) {
    ga.eval_solution = [this](const TinyGenes& genes, TinyCost& cost) {
        if (ga.generation_step == 1) ga.join_workers();
        cost.value = genes[0];
        return true;
    };
    try {
        ga.solve();
        ADD_FAILURE() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("join_workers: called on one of the solver's reusable workers", 0), 0u)
            << e.what();
    }
    EXPECT_EQ(ga.generation_step, 0);
    EXPECT_TRUE(threads_settle_at(threads_before));
}

// A thread count changed between two steps applies from the next stage on.
TEST_P(ReusableWorkers, FollowAThreadCountChangedBetweenSteps) {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    ga.eval_solution = [&](const TinyGenes& genes, TinyCost& cost) {
        const int now = ++running;
        for (int m = most.load(); now > m && !most.compare_exchange_weak(m, now);) {
        }
        spin_for(20us);
        --running;
        cost.value = genes[0];
        return true;
    };
    const Form form = std::get<1>(GetParam());
    ga.N_threads = 2;
    ga.thread_use().force_workers(is_adaptive(form) ? 1 : -1);
    ga.solve_init();
    EXPECT_TRUE(threads_settle_at(threads_before + workers_of(form, 2)));
    EXPECT_LE(most.load(), 2);
    ga.N_threads = 4;
    ga.thread_use().force_workers(is_adaptive(form) ? 3 : -1);
    most = 0;
    ga.solve_next_generation();
    EXPECT_TRUE(threads_settle_at(threads_before + workers_of(form, 4)));
    EXPECT_LE(most.load(), 4);
    ga.join_workers();
    EXPECT_TRUE(threads_settle_at(threads_before));
}

INSTANTIATE_TEST_SUITE_P(Threads, ReusableWorkers,
                         ::testing::Combine(::testing::Values(Mode::SOGA, Mode::NSGA_III),
                                            ::testing::Values(Form::ReusableStatic, Form::ReusableDynamic,
                                                              Form::Adaptive)),
                         [](const ::testing::TestParamInfo<std::tuple<Mode, Form>>& info) {
                             return std::string(std::get<0>(info.param) == Mode::SOGA ? "SOGA" : "NSGA_III") +
                                    name_of(std::get<1>(info.param));
                         });

// With the default settings a threaded stage starts and joins its own threads: nothing is
// left running between two steps.
TEST(ThreadedDefaults, LeaveNoWorkerBetweenSteps) {
    TinySolver ga;
    configure_tiny_soga(ga);
    EXPECT_FALSE(ga.reusable_workers);
    EXPECT_FALSE(ga.repeatable_threading);
    for (const Form form : {Form::Static, Form::Dynamic, Form::AdaptivePerStage}) {
        SCOPED_TRACE(name_of(form));
        use_workers(ga, form, 3);
        const int before = threads_now();
        ga.solve_init();
        EXPECT_TRUE(threads_settle_at(before));
        ga.solve_next_generation();
        EXPECT_TRUE(threads_settle_at(before));
    }
}

// ---- repeatable threaded runs ------------------------------------------------------------------

// Everything a run leaves that its randomness decides: every generation's summary, and the
// last generation's genes and ranking.
std::string digest_of(const TinySolver& ga) {
    std::ostringstream out;
    out << std::hexfloat;
    for (const auto& summary : ga.generations_so_abs) out << summary.best_total_cost << ' ' << summary.average_cost << ';';
    out << '|';
    for (const auto& X : ga.last_generation.chromosomes) {
        for (const double gene : X.genes) out << gene << ',';
        out << ';';
    }
    out << '|';
    for (const int i : ga.last_generation.sorted_indices) out << i << ',';
    for (const auto& front : ga.last_generation.fronts) {
        out << '[';
        for (const unsigned int i : front) out << i << ',';
    }
    return out.str();
}

// A problem that uses every draw the settings route through the per-place streams: the
// parents, the mutation decision, the default shrink scale, and rnd01 in every operator.
// Rejections make some places retry; a spin of varying length shuffles the workers' order.
void configure_for_repeatability(TinySolver& ga, Mode mode) {
    configure(ga, mode);
    ga.population = 20;
    ga.generation_max = 5;
    ga.mutation_rate = 0.5;
    ga.repeatable_threading = true;
    ga.reseed(2024);
    ga.init_genes = [](TinyGenes& genes, const Rnd01& rnd01) { genes = {rnd01(), rnd01()}; };
    ga.crossover = [](const TinyGenes& a, const TinyGenes& b, const Rnd01& rnd01) {
        const double w = rnd01();
        return TinyGenes{w * a[0] + (1 - w) * b[0], rnd01() < 0.5 ? a[1] : b[1]};
    };
    ga.mutate = [](const TinyGenes& genes, const Rnd01& rnd01, double scale) {
        return TinyGenes{std::fmod(genes[0] + scale * rnd01(), 1.0), genes[1]};
    };
    ga.eval_solution = [](const TinyGenes& genes, TinyCost& cost) {
        spin_for(std::chrono::microseconds(static_cast<int>(genes[1] * 30)));
        cost.value = genes[0];
        return genes[1] < 0.8;
    };
    if (mode == Mode::NSGA_III)
        ga.calculate_MO_objectives = [](TinyChromosome& X) {
            return std::vector<double>{X.genes[0], 1.0 - X.genes[0] * X.genes[1]};
        };
}

struct RepeatCase {
    const char* name;
    bool multi_threading;
    bool dynamic;
    int threads;
    bool reusable;
    int adaptive_workers = -2;  // adaptive_threads forced to this many workers (-1: measured); -2: off
};

std::string run_digest(Mode mode, const RepeatCase& c) {
    TinySolver ga;
    configure_for_repeatability(ga, mode);
    ga.multi_threading = c.multi_threading;
    ga.dynamic_threading = c.dynamic;
    ga.N_threads = c.threads;
    ga.reusable_workers = c.reusable;
    ga.adaptive_threads = c.adaptive_workers > -2;
    ga.thread_use().force_workers(c.adaptive_workers);
    ga.idle_delay_us = 10;
    EXPECT_EQ(ga.solve(), StopReason::MaxGenerations);
    return digest_of(ga);
}

class RepeatableThreading : public ::testing::TestWithParam<Mode> {};

TEST_P(RepeatableThreading, GivesTheSequentialRunWhateverTheFormAndThreadCount) {
    const Mode mode = GetParam();
    const std::string sequential = run_digest(mode, {"sequential", false, true, 1, false});
    // clang-format off
    const RepeatCase cases[] = {
        {"static 2", true, false, 2, false},        {"dynamic 2", true, true, 2, false},
        {"static 4", true, false, 4, false},        {"dynamic 3", true, true, 3, false},
        {"reusable static 3", true, false, 3, true}, {"reusable dynamic 4", true, true, 4, true},
        {"reusable dynamic 2", true, true, 2, true}, {"one thread", true, true, 1, true},
        // adaptive thread use: whatever it decides, the same run
        {"adaptive, no worker", true, true, 4, true, 0},    {"adaptive, 1 worker", true, true, 4, true, 1},
        {"adaptive, 3 workers", true, true, 4, true, 3},    {"adaptive, measured", true, true, 4, true, -1},
        {"adaptive per stage, 2 workers", true, true, 3, false, 2},
    };
    // clang-format on
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_digest(mode, c), sequential);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RepeatableThreading, ::testing::Values(Mode::SOGA, Mode::NSGA_III),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return std::string(info.param == Mode::SOGA ? "SOGA" : "NSGA_III");
                         });

// Where the numbers come from. By default every draw of generation 0 is the next draw of the
// solver's engine, in order; with repeatable_threading the engine gives one draw for the
// stage, and place k draws from the stream of (that draw, k).
TEST(RepeatableThreading, DrawsTheEnginesNumbersByDefaultAndThePlacesStreamsWhenOn) {
    for (const bool repeatable : {false, true}) {
        SCOPED_TRACE(repeatable ? "repeatable" : "default");
        TinySolver ga;
        configure_tiny_soga(ga);  // sequential, seed 12345, 10 places
        ga.repeatable_threading = repeatable;
        std::vector<double> drawn;
        ga.init_genes = [&drawn](TinyGenes& genes, const Rnd01& rnd01) {
            genes = {rnd01(), rnd01()};
            drawn.insert(drawn.end(), genes.begin(), genes.end());
        };
        TinyGeneration g;
        ga.init_population(g);

        std::mt19937_64 engine;
        EA::seed_from_64_bits(engine, 12345);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        std::vector<double> expected;
        const std::uint64_t stage = EA::stage_value_from(uniform(engine));
        for (int place = 0; place < 10; ++place) {
            EA::Xoshiro256StarStar stream = EA::place_stream(stage, static_cast<std::uint64_t>(place));
            for (int draw = 0; draw < 2; ++draw) expected.push_back(stream.uniform01());
        }
        if (!repeatable) {
            EA::seed_from_64_bits(engine, 12345);
            uniform.reset();
            expected.clear();
            for (int draw = 0; draw < 20; ++draw) expected.push_back(uniform(engine));
        }
        EXPECT_EQ(drawn, expected);
    }
}

}  // namespace
