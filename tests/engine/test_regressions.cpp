// Faults found by the fuzz target (fuzz/fuzz_solver.cpp), each reduced to the smallest run
// that shows it. Every test here failed, crashed or read outside a vector before its mend.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tiny_problem.hpp"

namespace {

using ea_test::configure_tiny_iga;
using ea_test::configure_tiny_nsga3;
using ea_test::configure_tiny_soga;
using ea_test::TinyChromosome;
using ea_test::TinyCost;
using ea_test::TinyGeneration;
using ea_test::TinyGenes;
using ea_test::TinySolver;
using EA::StopReason;
using Rnd01 = std::function<double(void)>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The message of the runtime error that `step` throws, or "" when it throws none.
template <class Step>
std::string error_of(Step&& step) {
    try {
        step();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every member stands in exactly one front.
bool fronts_cover_every_member_once(const TinyGeneration& g) {
    std::vector<int> seen(g.chromosomes.size(), 0);
    for (const auto& front : g.fronts)
        for (unsigned m : front) {
            if (m >= seen.size()) return false;
            ++seen[m];
        }
    for (int count : seen)
        if (count != 1) return false;
    return true;
}

// ---- elite_count outside 0 .. population ------------------------------------------------------

// A negative elite_count made the selection draw population - elite_count survivors, and one
// above the population kept elite_count elites: generations of 12 or 11 members for a
// population of 10, carried on from then on. The first selection now refuses both.
TEST(EliteCount, OutsideZeroToPopulationIsRefusedInsteadOfResizingTheGeneration) {
    struct Case {
        int elite_count;
        double crossover_fraction;
        const char* message_part;  // nullptr: the run goes on with population members
    };
    const std::vector<Case> cases = {
        {-2, 0.5, "elite_count is -2, but it must lie between 0 and the population (10)"},
        {-1, 0.8, "elite_count is -1"},
        {11, 0.8, "elite_count is 11"},
        {0, 0.5, nullptr},
        {10, 0.5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("elite_count " + std::to_string(c.elite_count));
        TinySolver ga;
        configure_tiny_soga(ga);  // population 10
        ga.elite_count = c.elite_count;
        ga.crossover_fraction = c.crossover_fraction;
        std::vector<std::size_t> reported_sizes;
        ga.SO_report_generation = [&](int, const TinyGeneration& g, const TinyGenes&) {
            reported_sizes.push_back(g.chromosomes.size());
        };
        const std::string error = error_of([&] { ga.solve(); });
        if (c.message_part != nullptr) {
            EXPECT_TRUE(contains(error, c.message_part)) << error;
            EXPECT_EQ(reported_sizes, std::vector<std::size_t>{10}) << "only generation 0 is reported";
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(reported_sizes, std::vector<std::size_t>(6, 10));
        }
    }
}

// ---- NaN objectives that dominate each other in a ring ------------------------------------------

// (0, NaN, 1) dominates (1, 0, NaN), which dominates (NaN, 1, 0), which dominates (0, NaN, 1):
// comparisons with NaN are neutral, so dominance stops being transitive. The ring's members,
// and every member they dominate, never had their dominated count reach zero and stood in no
// front at all; the selection then read a front past the last one.
TEST(NaNDominanceRing, TheRingAndTheMembersBehindItFormOneLastFront) {
    struct Case {
        const char* name;
        std::vector<std::vector<double>> objectives;
        std::vector<std::vector<unsigned>> fronts;
    };
    const std::vector<double> a = {0, nan, 1}, b = {1, 0, nan}, c = {nan, 1, 0};
    const std::vector<Case> cases = {
        {"RingAlone", {a, b, c}, {{0, 1, 2}}},
        {"MemberBehindTheRing", {a, b, c, {5, 5, 5}}, {{0, 1, 2, 3}}},
        {"RingBehindAFront", {{-1, -1, -1}, a, b, c}, {{0}, {1, 2, 3}}},
        {"IncomparableMemberBesideTheRing", {a, b, c, {nan, nan, nan}}, {{3}, {0, 1, 2}}},
    };
    for (const Case& k : cases) {
        const auto fronts = EA::non_dominated_fronts(
            static_cast<unsigned>(k.objectives.size()),
            [&](unsigned i) -> const std::vector<double>& { return k.objectives[i]; });
        EXPECT_EQ(fronts, k.fronts) << k.name;
    }
}

// The same ring through a whole many-objective run: members of four kinds, told apart by their
// one gene, copied by crossover and never mutated.
TEST(NaNDominanceRing, ARunWhoseObjectivesFormARingKeepsEveryMemberInAFront) {
    TinySolver ga;
    configure_tiny_nsga3(ga);  // population 10, sequential
    ga.crossover_fraction = 0.5;
    int made = 0;
    ga.init_genes = [&made](TinyGenes& genes, const Rnd01&) { genes = {double(made++ % 4)}; };
    ga.crossover = [](const TinyGenes& a, const TinyGenes&, const Rnd01&) { return a; };
    ga.mutate = [](const TinyGenes& genes, const Rnd01&, double) { return genes; };
    ga.calculate_MO_objectives = [](TinyChromosome& X) {
        const std::vector<std::vector<double>> kinds = {{0, nan, 1}, {1, 0, nan}, {nan, 1, 0}, {2, 2, 2}};
        return kinds[static_cast<std::size_t>(X.genes[0])];
    };
    int reports = 0;
    ga.MO_report_generation = [&](int, const TinyGeneration& g, const std::vector<unsigned>&) {
        ++reports;
        EXPECT_EQ(g.chromosomes.size(), 10u);
        EXPECT_TRUE(fronts_cover_every_member_once(g)) << "generation " << ga.generation_step;
    };
    EXPECT_EQ(ga.solve(), StopReason::MaxGenerations);
    EXPECT_EQ(reports, 6);
}

// ---- reference directions ----------------------------------------------------------------------

// Objective vectors that grow after generation 0 (two values, then five) are read only up to
// the run's two reduced objectives, but the directions took the first member's five
// components, with the divisions chosen for two objectives: 715 directions for a population
// of 10, and at a population of 46 some 200 000, which took minutes per generation.
TEST(ReferenceDirections, HaveOneComponentPerReducedObjectiveOfTheRun) {
    TinySolver ga;
    configure_tiny_nsga3(ga);  // population 10: 9 divisions, 10 directions in two objectives
    ga.calculate_MO_objectives = [&ga](TinyChromosome& X) {
        const double x = X.genes[0];
        if (ga.generation_step == 0) return std::vector<double>{x, 1.0 - x};
        return std::vector<double>{x, 1.0 - x, x * x, 0.5, 1.0 - x * x};
    };
    EXPECT_EQ(ga.solve(), StopReason::MaxGenerations);
    EXPECT_EQ(ga.reference_vector_divisions, 9u);
    const EA::Matrix directions = ga.get_reference_vectors();
    EXPECT_EQ(directions.get_n_cols(), 2u);
    EXPECT_EQ(directions.get_n_rows(), 10u);
}

// ---- an interactive cost callback that changes the generation -----------------------------------

// calculate_IGA_total_fitness gets the generation writable, for the costs. One that removed a
// member had a short generation ranked and reported; one that emptied it left no best member,
// and the report read the member before the first.
TEST(InteractiveCostCallback, ThatChangesTheNumberOfMembersIsRefused) {
    struct Case {
        const char* name;
        unsigned population;
        int elite_count;
        double crossover_fraction;
        std::function<void(TinyGeneration&)> meddle;
        const char* message_part;
    };
    const std::vector<Case> cases = {
        {"RemovesOne", 10, 2, 0.8, [](TinyGeneration& g) { g.chromosomes.pop_back(); }, "from 10 to 9"},
        {"EmptiesThePopulationOfOne", 1, 0, 1.0, [](TinyGeneration& g) { g.chromosomes.clear(); }, "from 1 to 0"},
        {"AddsOne", 10, 2, 0.8, [](TinyGeneration& g) { g.chromosomes.push_back(g.chromosomes.front()); },
         "from 10 to 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TinySolver ga;
        configure_tiny_iga(ga);
        ga.population = c.population;
        ga.elite_count = c.elite_count;
        ga.crossover_fraction = c.crossover_fraction;
        ga.calculate_IGA_total_fitness = [&c](TinyGeneration& g) {
            for (auto& X : g.chromosomes) X.total_cost = X.middle_costs.value;
            c.meddle(g);
        };
        int reports = 0;
        std::size_t best_gene_count = 0;
        ga.SO_report_generation = [&](int, const TinyGeneration&, const TinyGenes& best) {
            ++reports;
            best_gene_count = best.size();
        };
        const std::string error = error_of([&] { ga.solve(); });
        EXPECT_TRUE(contains(error, "calculate_IGA_total_fitness changed the number of members")) << error;
        EXPECT_TRUE(contains(error, c.message_part)) << error;
        EXPECT_EQ(reports, 0) << "best member of " << best_gene_count << " genes reported";
    }
}

// ---- going on after a stop request --------------------------------------------------------------

// A stop request used to leave the generation of its step incomplete: generation 0 unranked (and,
// with the dynamic form, holding placeholders that were never evaluated), a later step empty.
// When the user cleared the flag and called solve_next_generation again, a step that bred no
// child carried the placeholders over as members (one, with no genes, was reported as the
// best), and the other cases failed with messages that blamed the fractions or the
// population. A stopped step is now dropped whole: after a stop in generation 0 there is no
// generation to go on from, which the next step says; after a later stop the run goes on from
// the last whole generation.
TEST(ResumingAfterAStop, GoesOnFromTheLastWholeGenerationOrSaysThereIsNone) {
    enum class Where { FirstEvaluation, CostsOfGeneration1 };
    struct Case {
        const char* name;
        EA::GA_MODE mode;
        bool dynamic_workers;
        double crossover_fraction;
        Where stop;
        const char* message_part;  // nullptr: the run goes on
    };
    const std::vector<Case> cases = {
        {"PlaceholdersOfGeneration0WithoutChildren", EA::GA_MODE::SOGA, true, 0.05, Where::FirstEvaluation,
         "crossover_and_mutation: the previous generation has no members"},
        {"ShortGeneration0WithoutChildren", EA::GA_MODE::SOGA, false, 0.05, Where::FirstEvaluation,
         "crossover_and_mutation: the previous generation has no members"},
        {"InteractiveShortGeneration0", EA::GA_MODE::IGA, false, 0.8, Where::FirstEvaluation,
         "transfer: the previous generation has no members"},
        {"StoppedStep", EA::GA_MODE::SOGA, false, 0.8, Where::CostsOfGeneration1, nullptr},
        {"StoppedStepWithoutChildren", EA::GA_MODE::SOGA, false, 0.05, Where::CostsOfGeneration1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TinySolver ga;
        if (c.mode == EA::GA_MODE::IGA)
            configure_tiny_iga(ga);
        else
            configure_tiny_soga(ga);
        ga.population = 6;
        ga.elite_count = c.mode == EA::GA_MODE::IGA ? 1 : 2;
        ga.crossover_fraction = c.crossover_fraction;  // 0.8 gives 5 children of 6, 0.05 none
        if (c.dynamic_workers) {
            ga.multi_threading = true;
            ga.dynamic_threading = true;
            ga.N_threads = 2;
            ga.idle_delay_us = 10;
        }
        bool resumed = false;
        if (c.stop == Where::FirstEvaluation) {
            const auto mark = [&ga, &resumed](const TinyGenes& genes, TinyCost& cost) {
                cost.value = genes[0];
                if (!resumed) ga.user_request_stop = true;
                return true;
            };
            if (c.mode == EA::GA_MODE::IGA)
                ga.eval_solution_IGA = [mark](const TinyGenes& genes, TinyCost& cost, const TinyGeneration&) {
                    return mark(genes, cost);
                };
            else
                ga.eval_solution = mark;
        } else {
            ga.calculate_SO_total_fitness = [&ga, &resumed](const TinyChromosome& X) {
                if (!resumed && ga.generation_step == 1) ga.user_request_stop = true;
                return X.middle_costs.value;
            };
        }
        int reports_after_resume = 0;
        std::size_t worst_reported_genes = 1;
        ga.SO_report_generation = [&](int, const TinyGeneration& g, const TinyGenes&) {
            if (!resumed) return;
            ++reports_after_resume;
            for (const auto& X : g.chromosomes) worst_reported_genes = std::min(worst_reported_genes, X.genes.size());
        };

        ga.solve_init();
        if (c.stop == Where::CostsOfGeneration1) {
            EXPECT_EQ(ga.solve_next_generation(), StopReason::UserRequest);
        }
        ASSERT_TRUE(ga.user_request_stop);
        ga.user_request_stop = false;
        resumed = true;
        if (c.message_part != nullptr) {
            const std::string error = error_of([&] { ga.solve_next_generation(); });
            EXPECT_TRUE(contains(error, c.message_part)) << error;
            EXPECT_EQ(reports_after_resume, 0);
        } else {
            EXPECT_EQ(ga.solve_next_generation(), StopReason::Undefined);
            EXPECT_EQ(ga.generation_step, 1);
            EXPECT_EQ(reports_after_resume, 1);
            EXPECT_EQ(worst_reported_genes, 1u);
            EXPECT_EQ(ga.last_generation.chromosomes.size(), ga.population);
        }
    }
}

// ---- the ideal point of the many-objective mode -------------------------------------------------

// The reduction is asked again for generation 0's first member when the ideal point is reset.
// An answer one value shorter than the one calculate_N_robj had counted left the ideal point
// shorter than N_robj, and the translation read past its end.
TEST(IdealPoint, ASeedShorterThanTheReducedObjectiveCountIsRefused) {
    TinySolver ga;
    configure_tiny_nsga3(ga);
    ga.calculate_MO_objectives = [](TinyChromosome& X) {
        return std::vector<double>{X.genes[0], 1.0 - X.genes[0], X.genes[0] * X.genes[0]};
    };
    int reductions = 0;
    ga.distribution_objective_reductions = [&reductions](const std::vector<double>& objectives) {
        std::vector<double> reduced = objectives;
        if (++reductions == 2) reduced.pop_back();  // the call that seeds the ideal point
        return reduced;
    };
    const std::string error = error_of([&] { ga.solve(); });
    EXPECT_TRUE(contains(error, "reduced objective vector has 2 values, fewer than the 3 of this run")) << error;
}

// calculate_N_robj is public. Called between two steps on members with more objectives, it
// raised N_robj above the length of the ideal point, which the next selection then read past.
TEST(IdealPoint, ShorterThanARaisedReducedObjectiveCountIsRefused) {
    TinySolver ga;
    configure_tiny_nsga3(ga);  // two objectives
    ga.solve_init();
    ga.calculate_MO_objectives = [](TinyChromosome& X) {
        return std::vector<double>{X.genes[0], 1.0 - X.genes[0], 0.5};
    };
    TinyGeneration three_objectives;
    three_objectives.chromosomes.resize(1);
    three_objectives.chromosomes[0].objectives = {0.0, 1.0, 0.5};
    ga.calculate_N_robj(three_objectives);
    const std::string error = error_of([&] { ga.solve_next_generation(); });
    EXPECT_TRUE(contains(error, "the ideal point has 2 components, fewer than the 3 reduced objectives")) << error;
}

}  // namespace
