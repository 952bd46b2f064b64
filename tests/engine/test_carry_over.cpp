#include <gtest/gtest.h>

#include <ea/carry_over.hpp>

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tiny_problem.hpp"

namespace {

using ea_test::TinyChromosome;
using ea_test::TinyGenes;
using ea_test::TinySolver;

TEST(CarriedMembers, GivesTheMembersBackUnlessKept) {
    const std::vector<std::string> original = {"a", "b", "c"};
    for (bool keep : {false, true}) {
        std::vector<std::string> from = original;
        std::vector<std::string> to(5, "-");
        {
            EA::CarriedMembers<std::string> carried(from, to, 1);
            EXPECT_EQ(to, (std::vector<std::string>{"-", "a", "b", "c", "-"}));
            EXPECT_EQ(from.size(), 3u);
            if (keep) carried.keep();
        }
        if (keep)
            EXPECT_EQ(to, (std::vector<std::string>{"-", "a", "b", "c", "-"}));
        else
            EXPECT_EQ(from, original);
    }
}

TEST(CarriedMembers, FollowsAMemberThatMovedOn) {
    std::vector<std::string> from = {"a", "b"};
    std::vector<std::string> to(3);
    std::vector<std::string> survivors(2);
    {
        EA::CarriedMembers<std::string> carried(from, to, 0);
        survivors[1] = std::move(to[1]);
        carried.moved_on(1, survivors, 1);
        survivors[0] = std::move(to[2]);
        carried.moved_on(2, survivors, 0);  // not a carried member: ignored
    }
    EXPECT_EQ(from, (std::vector<std::string>{"a", "b"}));
}

std::vector<TinyGenes> genes_of(const TinySolver& ga) {
    std::vector<TinyGenes> genes;
    for (const TinyChromosome& X : ga.last_generation.chromosomes) genes.push_back(X.genes);
    return genes;
}

// The members of the previous generation are moved, not copied, into the next one; a step that
// fails or is stopped on the way must not lose them. A failure anywhere leaves last_generation
// as it was; a stop while breeding leaves its members readable at their places.
TEST(CarryOver, AFailedOrStoppedStepKeepsThePreviousMembers) {
    enum class Fault { CrossoverThrows, CrossoverStops, CostThrows, ReportThrows };
    for (Fault fault : {Fault::CrossoverThrows, Fault::CrossoverStops, Fault::CostThrows, Fault::ReportThrows}) {
        TinySolver ga;
        ea_test::configure_tiny_soga(ga);
        ga.solve_init();
        ga.solve_next_generation();
        const std::vector<TinyGenes> before = genes_of(ga);
        const auto crossover = ga.crossover;
        int calls = 0;
        bool armed = true;
        ga.crossover = [&](const TinyGenes& a, const TinyGenes& b, const std::function<double(void)>& rnd01) {
            // The parents are whole members of last_generation while they breed.
            EXPECT_EQ(genes_of(ga), before);
            if (armed && ++calls == 3) {
                if (fault == Fault::CrossoverThrows) throw std::runtime_error("crossover failed");
                if (fault == Fault::CrossoverStops) ga.user_request_stop = true;
            }
            return crossover(a, b, rnd01);
        };
        if (fault == Fault::CostThrows)
            ga.calculate_SO_total_fitness = [](const TinyChromosome& X) -> double {
                if (X.genes[0] >= 0.0) throw std::runtime_error("cost failed");
                return X.genes[0];
            };
        if (fault == Fault::ReportThrows)
            ga.SO_report_generation = [](int, const ea_test::TinyGeneration&, const TinyGenes&) {
                throw std::runtime_error("report failed");
            };
        if (fault == Fault::CrossoverStops) {
            // A stopped step is dropped whole: the previous members come back as they were.
            EXPECT_EQ(ga.solve_next_generation(), EA::StopReason::UserRequest);
            EXPECT_EQ(genes_of(ga), before);
        } else {
            EXPECT_THROW(ga.solve_next_generation(), std::runtime_error);
            EXPECT_EQ(genes_of(ga), before) << "fault " << static_cast<int>(fault);
        }
        armed = false;
    }
}

// The cost callback writes the carried members' costs afresh; when the step then fails, the
// members go back with the costs their ranking was made with, not the new ones.
// The costs and the violations (both rewritten by the step's callbacks) come back as they were,
// whichever callback fails.
TEST(CarryOver, AFailedStepGivesTheMembersBackWithTheirOwnCosts) {
    for (const bool violation_fails : {false, true}) {
        TinySolver ga;
        ea_test::configure_tiny_soga(ga);
        ga.calculate_constraint_violation = [](const TinyChromosome& X) { return X.genes[0] < 0.5 ? 0.5 - X.genes[0] : 0.0; };
        ga.solve_init();
        ga.solve_next_generation();
        const auto costs_of = [&ga] {
            std::vector<std::pair<double, double>> costs;
            for (const TinyChromosome& X : ga.last_generation.chromosomes)
                costs.emplace_back(X.total_cost, X.constraint_violation);
            return costs;
        };
        const auto before = costs_of();
        int calls = 0;
        // Other values than the ones last_generation was ranked by, and a failure on the way.
        ga.calculate_SO_total_fitness = [&](const TinyChromosome& X) -> double {
            if (!violation_fails && ++calls == 5) throw std::runtime_error("cost failed");
            return -X.genes[0];
        };
        ga.calculate_constraint_violation = [&](const TinyChromosome& X) -> double {
            if (violation_fails && ++calls == 5) throw std::runtime_error("violation failed");
            return 1.0 + X.genes[0];
        };
        EXPECT_THROW(ga.solve_next_generation(), std::runtime_error);
        EXPECT_EQ(costs_of(), before) << (violation_fails ? "violation" : "cost") << " callback failed";
    }
}

// The room kept for the children is sized before the breeding checks the fraction; a fraction
// the breeding refuses must still be refused with its own message, the members untouched.
TEST(CarryOver, AStepWithAWrongCrossoverFractionFailsAsTheBreedingDoes) {
    for (double fraction : {std::numeric_limits<double>::quiet_NaN(), -1.0, 0.0, 2.0, 1e300,
                            std::numeric_limits<double>::infinity()}) {
        TinySolver ga;
        ea_test::configure_tiny_soga(ga);
        ga.solve_init();
        const std::vector<TinyGenes> before = genes_of(ga);
        ga.crossover_fraction = fraction;
        try {
            ga.solve_next_generation();
            ADD_FAILURE() << "no error for crossover_fraction " << fraction;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Wrong crossover fractoin") << fraction;
        }
        EXPECT_EQ(genes_of(ga), before) << fraction;
    }
}

}  // namespace
