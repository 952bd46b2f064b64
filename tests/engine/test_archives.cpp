#include <ea/archives.hpp>
#include <ea/reports.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tiny_problem.hpp"

namespace {

using ea_test::configure_tiny_soga;
using ea_test::TinyChromosome;
using ea_test::TinyGeneration;
using ea_test::TinyGenes;
using ea_test::TinySolver;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<double> crowding_of(const std::vector<std::vector<double>>& points) {
    std::vector<const std::vector<double>*> pointers;
    for (const auto& p : points) pointers.push_back(&p);
    return EA::crowding_distances(pointers);
}

TEST(CrowdingDistances, EndsAreInfiniteAndInnerPointsSumTheirNormalisedGaps) {
    // f1 range 4, f2 range 5.
    EXPECT_EQ(crowding_of({{0, 5}, {1, 2}, {3, 1}, {4, 0}}),
              (std::vector<double>{inf, 3.0 / 4 + 4.0 / 5, 3.0 / 4 + 2.0 / 5, inf}));
    // An objective of equal values adds nothing.
    EXPECT_EQ(crowding_of({{0, 7}, {1, 7}, {3, 7}}), (std::vector<double>{inf, 1.0, inf}));
    EXPECT_EQ(crowding_of({{1, 1}}), (std::vector<double>{inf}));
    EXPECT_TRUE(crowding_of({}).empty());
}

// The naive form: all distances again after every removal.
std::vector<std::size_t> thin_naively(std::vector<std::vector<double>> points, std::size_t keep) {
    std::vector<std::size_t> positions(points.size());
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
    while (points.size() > keep) {
        const std::vector<double> distance = crowding_of(points);
        const auto crowded = std::min_element(distance.begin(), distance.end()) - distance.begin();
        points.erase(points.begin() + crowded);
        positions.erase(positions.begin() + crowded);
    }
    return positions;
}

// Coarse values give ties within an objective and equal ranges, which the updates must handle
// as the naive form does.
TEST(ThinByCrowding, LeavesWhatRemovingTheMostCrowdedAgainAndAgainLeaves) {
    std::mt19937 engine(3);
    for (int trial = 0; trial < 200; ++trial) {
        const std::size_t n = 1 + trial % 23, M = 2 + trial % 3, keep = trial % 11;
        const int levels = trial % 2 == 0 ? 5 : 1000;
        std::vector<std::vector<double>> points(n, std::vector<double>(M));
        for (auto& p : points)
            for (double& v : p) v = static_cast<double>(engine() % levels);
        std::vector<const std::vector<double>*> pointers;
        for (const auto& p : points) pointers.push_back(&p);
        ASSERT_EQ(EA::thin_by_crowding(pointers, keep), thin_naively(points, keep)) << "trial " << trial;
    }
}

// Infinite objective values (a penalty for a broken constraint, say) make infinite ranges. The
// distances must still rank (no NaN), and thinning must neither run off its neighbour lists nor
// leave other points than the naive form; (0, 2, 1), an end in f1 beside the infinite f3 of
// (1, 0, inf), once made the first point's distance NaN and the thinning write past its lists.
TEST(ThinByCrowding, RanksAndThinsPointsWithInfiniteObjectives) {
    const std::vector<std::vector<double>> points = {{0, 2, 1}, {1, 0, inf}, {2, 1, 0}, {0.5, 1.5, 0.5}};
    for (double d : crowding_of(points)) EXPECT_FALSE(std::isnan(d));
    std::vector<const std::vector<double>*> pointers;
    for (const auto& p : points) pointers.push_back(&p);
    for (std::size_t keep = 0; keep <= points.size(); ++keep)
        EXPECT_EQ(EA::thin_by_crowding(pointers, keep), thin_naively(points, keep)) << "keep " << keep;
}

TinyGeneration so_generation(const std::vector<std::pair<double, double>>& genes_and_costs) {
    TinyGeneration g;
    for (const auto& [gene, cost] : genes_and_costs) {
        TinyChromosome X;
        X.genes = {gene};
        X.total_cost = cost;
        g.chromosomes.push_back(X);
    }
    return g;
}

std::vector<double> costs_of(const EA::archives::HallOfFame<TinySolver>& hall) {
    std::vector<double> costs;
    for (const auto& X : hall.members()) costs.push_back(X.total_cost);
    return costs;
}

TEST(HallOfFame, KeepsTheBestEverSeenBestFirstWithoutCopiesOrNaN) {
    TinySolver ga;
    auto hall = EA::archives::hall_of_fame(ga, 3);
    auto in_the_slot = hall;  // the solver's copy shares the archive
    in_the_slot(0, so_generation({{0.1, 5.0}, {0.2, 3.0}, {0.3, 7.0}, {0.4, nan}}), TinyGenes{});
    EXPECT_EQ(costs_of(hall), (std::vector<double>{3.0, 5.0, 7.0}));
    // A worse generation changes nothing; the carried-over 0.2 is not kept twice.
    in_the_slot(1, so_generation({{0.2, 3.0}, {0.5, 8.0}, {0.6, 9.0}}), TinyGenes{});
    EXPECT_EQ(costs_of(hall), (std::vector<double>{3.0, 5.0, 7.0}));
    // A tie stands behind the member seen first.
    in_the_slot(2, so_generation({{0.7, 3.0}, {0.8, 1.0}}), TinyGenes{});
    EXPECT_EQ(costs_of(hall), (std::vector<double>{1.0, 3.0, 3.0}));
    EXPECT_EQ(hall.members()[1].genes, TinyGenes{0.2});
    EXPECT_EQ(hall.best().genes, TinyGenes{0.8});
}

// (gene, cost, violation) of each member.
TinyGeneration constrained_generation(const std::vector<std::tuple<double, double, double>>& members) {
    TinyGeneration g;
    for (const auto& [gene, cost, violation] : members) {
        TinyChromosome X;
        X.genes = {gene};
        X.total_cost = cost;
        X.constraint_violation = violation;
        g.chromosomes.push_back(X);
    }
    return g;
}

TEST(HallOfFame, WithConstraintsKeepsTheLeastViolatingUntilTheFirstFeasibleThenOnlyFeasible) {
    EA::archives::HallOfFame<TinySolver> hall(2);
    // No feasible member yet: the smallest violations, whatever the costs.
    hall.update(constrained_generation({{0.1, -5.0, 0.3}, {0.2, 9.0, 0.1}, {0.3, 1.0, 0.2}}));
    EXPECT_EQ(costs_of(hall), (std::vector<double>{9.0, 1.0}));
    // The first feasible member clears them, however costly it is; infeasible ones are refused.
    hall.update(constrained_generation({{0.4, 50.0, 0.0}, {0.5, -100.0, 0.05}}));
    EXPECT_EQ(costs_of(hall), (std::vector<double>{50.0}));
    hall.update(constrained_generation({{0.6, 40.0, 0.0}, {0.7, 45.0, 0.0}, {0.8, -1.0, 1e-9}}));
    EXPECT_EQ(costs_of(hall), (std::vector<double>{40.0, 45.0}));
}

TEST(HallOfFame, TakesAPredicateForGenesThatCannotBeCompared) {
    struct Opaque {
        double value = 0.0;
    };
    using Solver = EA::Genetic<Opaque, double>;
    EA::archives::HallOfFame<Solver> without(2);
    EA::archives::HallOfFame<Solver> with(2, [](const Opaque& a, const Opaque& b) { return a.value == b.value; });
    Solver::thisGenerationType g;
    g.chromosomes.resize(2);
    for (auto& X : g.chromosomes) {
        X.genes.value = 1.0;
        X.total_cost = 4.0;
    }
    without.update(g);
    with.update(g);
    EXPECT_EQ(without.size(), 2u);
    EXPECT_EQ(with.size(), 1u);
}

TEST(HallOfFame, RejectsSizeZeroAndHasNoBestBeforeAReport) {
    try {
        EA::archives::HallOfFame<TinySolver> hall(0);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "hall_of_fame: the size is 0; keep at least 1 member");
    }
    EA::archives::HallOfFame<TinySolver> hall(1);
    EXPECT_THROW(hall.best(), std::runtime_error);
}

TEST(HallOfFame, BestNeverWorsensInARunWhoseGenerationsDo) {
    TinySolver ga;
    configure_tiny_soga(ga);
    ga.generation_max = 30;
    ga.elite_count = 0;  // without elites a generation's best can get worse
    ga.mutation_rate = 1.0;
    auto hall = EA::archives::hall_of_fame(ga, 4);
    double best_seen = inf;
    bool a_generation_was_worse = false;
    std::vector<double> hall_best;
    ga.SO_report_generation = EA::reports::chain(hall, [&](int, const TinyGeneration& g, const TinyGenes&) {
        a_generation_was_worse = a_generation_was_worse || g.best_total_cost > best_seen;
        best_seen = std::min(best_seen, g.best_total_cost);
        hall_best.push_back(hall.best().total_cost);
        EXPECT_EQ(hall.best().total_cost, best_seen);
        EXPECT_TRUE(std::is_sorted(hall.members().begin(), hall.members().end(),
                                   [](const auto& a, const auto& b) { return a.total_cost < b.total_cost; }));
    });
    ga.solve();
    EXPECT_TRUE(a_generation_was_worse);  // the fixture really tests something
    EXPECT_TRUE(std::is_sorted(hall_best.rbegin(), hall_best.rend()));
    EXPECT_EQ(hall.size(), 4u);
}

TinyGeneration front_generation(const std::vector<std::vector<double>>& points) {
    TinyGeneration g;
    g.fronts.emplace_back();
    for (const auto& p : points) {
        TinyChromosome X;
        X.objectives = p;
        g.fronts[0].push_back(static_cast<unsigned int>(g.chromosomes.size()));
        g.chromosomes.push_back(X);
    }
    return g;
}

std::vector<std::vector<double>> objectives_of(const EA::archives::ParetoArchive<TinySolver>& archive) {
    std::vector<std::vector<double>> points;
    for (const auto& X : archive.members()) points.push_back(X.objectives);
    std::sort(points.begin(), points.end());
    return points;
}

TEST(ParetoArchive, KeepsWhatNothingKeptDominatesOnceEach) {
    EA::archives::ParetoArchive<TinySolver> archive;
    archive(0, front_generation({{1, 4}, {2, 2}, {4, 1}}), std::vector<unsigned int>{});
    // (1.5, 1.5) dominates (2, 2); (3, 3) is dominated; (1, 4) again, NaN and no objectives are not kept.
    archive(1, front_generation({{1.5, 1.5}, {3, 3}, {1, 4}, {0, nan}, {}}), std::vector<unsigned int>{});
    EXPECT_EQ(objectives_of(archive), (std::vector<std::vector<double>>{{1, 4}, {1.5, 1.5}, {4, 1}}));
}

TEST(ParetoArchive, WithConstraintsKeepsOnlyFeasibleMembersOnceThereAreAny) {
    EA::archives::ParetoArchive<TinySolver> archive;
    const auto generation = [](const std::vector<std::pair<std::vector<double>, double>>& members) {
        TinyGeneration g = front_generation({});
        for (const auto& [objectives, violation] : members) {
            TinyChromosome X;
            X.objectives = objectives;
            X.constraint_violation = violation;
            g.fronts[0].push_back(static_cast<unsigned int>(g.chromosomes.size()));
            g.chromosomes.push_back(X);
        }
        return g;
    };
    // Infeasible only: those of the smallest violation, mutually non-dominated whatever their objectives.
    archive.update(generation({{{1, 1}, 0.5}, {{3, 3}, 0.2}, {{2, 5}, 0.2}}));
    EXPECT_EQ(objectives_of(archive), (std::vector<std::vector<double>>{{2, 5}, {3, 3}}));
    // A feasible member, even a dominated one, replaces them; infeasible ones are refused then.
    archive.update(generation({{{9, 9}, 0.0}, {{0, 0}, 0.1}}));
    EXPECT_EQ(objectives_of(archive), (std::vector<std::vector<double>>{{9, 9}}));
    archive.update(generation({{{4, 8}, 0.0}, {{8, 4}, 0.0}, {{1, 1}, 0.01}}));
    EXPECT_EQ(objectives_of(archive), (std::vector<std::vector<double>>{{4, 8}, {8, 4}}));
}

TEST(ParetoArchive, OverCapacityDropsTheMostCrowded) {
    EA::archives::ParetoArchive<TinySolver> archive(3);
    // Crowding: (1, 3) 0.55, (1.1, 2.9) 1.5, the ends infinite.
    archive.update(front_generation({{0, 4}, {1, 3}, {1.1, 2.9}, {4, 0}}));
    EXPECT_EQ(objectives_of(archive), (std::vector<std::vector<double>>{{0, 4}, {1.1, 2.9}, {4, 0}}));
    // (1.2, 2.8) comes in, and (1.1, 2.9) is now the most crowded (0.6 against 1.45).
    EXPECT_TRUE(archive.offer(front_generation({{1.2, 2.8}}).chromosomes[0]));
    EXPECT_EQ(objectives_of(archive), (std::vector<std::vector<double>>{{0, 4}, {1.2, 2.8}, {4, 0}}));
}

TEST(ParetoArchive, OverCapacityWithInfiniteObjectivesKeepsTheCapacity) {
    EA::archives::ParetoArchive<TinySolver> archive(3);
    archive.update(front_generation({{0, 2, 1}, {1, 0, inf}, {2, 1, 0}, {0.5, 1.5, 0.5}}));
    EXPECT_EQ(archive.size(), 3u);
}

// An archive made for a solver in the other kind of mode would stay empty (Pareto archive) or
// rank the unset total_cost of NSGA_III members (hall of fame): both refuse at the first report.
TEST(Archives, RefuseASolverOfTheOtherKindOfModeAtTheFirstReport) {
    const auto message_of = [](TinySolver& ga) {
        try {
            ga.solve();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    TinySolver many;
    configure_tiny_nsga3(many);
    many.MO_report_generation = EA::archives::hall_of_fame(many, 2);
    EXPECT_EQ(message_of(many), "hall_of_fame: the solver is in NSGA_III mode, whose members have no total_cost; "
                                "use pareto_archive there");
    TinySolver single;
    configure_tiny_soga(single);
    single.SO_report_generation = EA::archives::pareto_archive(single);
    EXPECT_EQ(message_of(single), "pareto_archive: the solver is not in NSGA_III mode; there are no fronts to keep "
                                  "(use hall_of_fame there)");
}

bool mutually_non_dominated(const std::vector<std::vector<double>>& points) {
    for (const auto& a : points)
        for (const auto& b : points)
            if (EA::dominates(a, b) || (&a != &b && a == b)) return false;
    return true;
}

// Random fronts of three objectives, generation after generation: the bounded archive stays
// non-dominated, within its capacity and keeps the best point of each objective; the unbounded
// one is exactly the non-dominated set of everything offered.
TEST(ParetoArchive, StaysNonDominatedAndBoundedAndKeepsTheExtremes) {
    std::mt19937 engine(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const std::size_t capacity = 7;  // at least one more than the 2 x 3 ends
    EA::archives::ParetoArchive<TinySolver> bounded(capacity);
    EA::archives::ParetoArchive<TinySolver> unbounded;
    std::vector<std::vector<double>> offered;
    for (int step = 0; step < 40; ++step) {
        std::vector<std::vector<double>> front;
        for (int i = 0; i < 12; ++i) {
            // Points near the sphere, moving towards it: later ones tend to dominate earlier ones.
            std::vector<double> p = {unit(engine), unit(engine), unit(engine)};
            const double scale = (1.0 + 2.0 / (step + 1)) / std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            for (double& v : p) v *= scale;
            front.push_back(p);
        }
        offered.insert(offered.end(), front.begin(), front.end());
        bounded.update(front_generation(front));
        unbounded.update(front_generation(front));

        const auto kept = objectives_of(bounded);
        ASSERT_LE(kept.size(), capacity);
        ASSERT_TRUE(mutually_non_dominated(kept)) << "generation " << step;
        for (const auto& p : kept) ASSERT_NE(std::find(offered.begin(), offered.end(), p), offered.end());
        for (std::size_t k = 0; k < 3; ++k) {
            const auto best = std::min_element(offered.begin(), offered.end(),
                                               [k](const auto& a, const auto& b) { return a[k] < b[k]; });
            ASSERT_NE(std::find(kept.begin(), kept.end(), *best), kept.end()) << "objective " << k;
        }
    }
    std::vector<std::vector<double>> non_dominated;
    for (const auto& p : offered)
        if (std::none_of(offered.begin(), offered.end(), [&](const auto& q) { return EA::dominates(q, p); }))
            non_dominated.push_back(p);
    std::sort(non_dominated.begin(), non_dominated.end());
    EXPECT_EQ(objectives_of(unbounded), non_dominated);
    EXPECT_GT(non_dominated.size(), capacity);
}

}  // namespace
