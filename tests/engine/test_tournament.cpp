#include <gtest/gtest.h>

#include <ea/tournament.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tiny_problem.hpp"

namespace {

std::uint64_t binomial(std::uint64_t n, std::uint64_t k) {
    if (k > n) return 0;
    std::uint64_t c = 1;
    for (std::uint64_t i = 1; i <= k; ++i) c = c * (n - k + i) / i;
    return c;
}

std::uint64_t power(std::uint64_t base, unsigned int exponent) {
    std::uint64_t p = 1;
    for (unsigned int i = 0; i < exponent; ++i) p *= base;
    return p;
}

// Every sequence of k draws, each landing in the middle of one of its places: draw d of a
// tournament picks among places(d) places. Counts the winning place of each sequence.
std::vector<std::uint64_t> winners_over_every_draw(std::size_t n, unsigned int k, bool with_replacement) {
    std::vector<int> sorted_indices(n);
    for (std::size_t p = 0; p < n; ++p) sorted_indices[p] = static_cast<int>(100 + p);  // member 100 + place
    const auto places = [&](unsigned int d) { return with_replacement ? n : n - k + d + 1; };
    std::vector<std::size_t> digits(k, 0);
    std::vector<std::uint64_t> wins(n, 0);
    for (;;) {
        unsigned int d = 0;
        const int winner = EA::tournament_winner(sorted_indices, k, with_replacement, [&] {
            const double r = (static_cast<double>(digits[d]) + 0.5) / static_cast<double>(places(d));
            ++d;
            return r;
        });
        EXPECT_EQ(d, k);  // exactly k draws
        ++wins[static_cast<std::size_t>(winner - 100)];
        unsigned int carry = 0;
        while (carry < k && ++digits[carry] == places(carry)) digits[carry++] = 0;
        if (carry == k) break;
    }
    return wins;
}

TEST(Tournament, TheBestPlaceWinsWithTheExactChances) {
    for (const std::size_t n : {2u, 5u, 7u})
        for (unsigned int k = 1; k <= 4; ++k) {
            // With replacement: P(best place >= m) = ((n - m) / n)^k.
            const std::vector<std::uint64_t> with = winners_over_every_draw(n, k, true);
            for (std::size_t m = 0; m < n; ++m)
                EXPECT_EQ(with[m], power(n - m, k) - power(n - m - 1, k)) << n << " " << k << " place " << m;
            if (k > n) continue;
            // Without: every k-subset equally often (k! orders each), the best place m in
            // C(n - 1 - m, k - 1) of them.
            const std::vector<std::uint64_t> without = winners_over_every_draw(n, k, false);
            std::uint64_t orders = 1;
            for (unsigned int i = 2; i <= k; ++i) orders *= i;
            for (std::size_t m = 0; m < n; ++m)
                EXPECT_EQ(without[m], orders * binomial(n - 1 - m, k - 1)) << n << " " << k << " place " << m;
        }
}

TEST(Tournament, ADrawAtTheTopOfTheUnitIntervalStaysInside) {
    const std::vector<int> sorted_indices = {4, 2, 0, 1, 3};
    const auto almost_one = [] { return 0.99999999999999989; };
    EXPECT_EQ(EA::tournament_winner(sorted_indices, 2, true, almost_one), 3);
    EXPECT_EQ(EA::tournament_winner(sorted_indices, 5, false, almost_one), 4);  // every member: the best
}

TEST(Tournament, RefusesATournamentThatCannotBeHeld) {
    const std::vector<int> three = {0, 1, 2};
    const auto half = [] { return 0.5; };
    EXPECT_THROW(EA::tournament_winner(three, 4, false, half), std::runtime_error);
    EXPECT_THROW(EA::tournament_winner(three, 0, true, half), std::runtime_error);
    EXPECT_THROW(EA::tournament_winner(std::vector<int>{}, 2, true, half), std::runtime_error);
    EXPECT_NO_THROW(EA::tournament_winner(three, 4, true, half));
}

using ea_test::TinySolver;

// The genes, costs and rankings of every generation, for comparing whole runs.
std::vector<double> run_record(TinySolver& ga) {
    std::vector<double> record;
    ga.SO_report_generation = [&](int, const ea_test::TinyGeneration& g, const ea_test::TinyGenes&) {
        for (const auto& X : g.chromosomes) record.push_back(X.genes[0]);
        for (int m : g.sorted_indices) record.push_back(m);
    };
    ga.solve();
    return record;
}

TEST(TournamentRun, RepeatsOnAnyThreadCountWithPlaceStreams) {
    for (const bool with_replacement : {true, false}) {
        std::vector<std::vector<double>> records;
        for (const int threads : {1, 3}) {
            TinySolver ga;
            ea_test::configure_tiny_soga(ga);
            ga.population = 12;
            ga.tournament_size = 3;
            ga.tournament_with_replacement = with_replacement;
            ga.multi_threading = threads > 1;
            ga.N_threads = threads;
            ga.reusable_workers = true;
            ga.repeatable_threading = true;
            ga.idle_delay_us = 0;
            records.push_back(run_record(ga));
        }
        EXPECT_EQ(records[0], records[1]) << (with_replacement ? "with" : "without") << " replacement";
    }
}

TEST(TournamentRun, DrawsOtherParentsThanTheRoulette) {
    TinySolver roulette, tournament;
    ea_test::configure_tiny_soga(roulette);
    ea_test::configure_tiny_soga(tournament);
    tournament.tournament_size = 4;
    EXPECT_NE(run_record(roulette), run_record(tournament));
}

// A tournament of all the members with replacement names the best more often than not: the
// same parent twice, a try that counts against tries_per_place_max.
TEST(TournamentRun, TheSameParentTwiceIsRedrawnAndCountsAsATry) {
    TinySolver ga;
    ea_test::configure_tiny_soga(ga);
    ga.population = 2;
    ga.elite_count = 1;
    ga.generation_max = 50;
    ga.tournament_size = 2;  // the best member wins 3 tournaments in 4: the same winner 5 times in 8
    ga.tries_per_place_max = 1;
    try {
        ga.solve();
        FAIL() << "the stage should have run out of tries";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("(tries_per_place_max; 0 rejected by eval_solution, 1 drew the same "
                                             "parent twice)"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
