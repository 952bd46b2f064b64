#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dtlz.hpp"

namespace {

// A seeded uniform source for the operator tests, handed over as the engine hands over rnd01.
struct Draws {
    std::mt19937_64 engine;
    std::uniform_real_distribution<double> unit{0.0, 1.0};
    explicit Draws(std::uint64_t seed) : engine(seed) {}
    dtlz::Random01 source() {
        return [this] { return unit(engine); };
    }
};

// ---- the problems ----------------------------------------------------------------------

struct ObjectiveCase {
    const char* name;
    int problem;
    int M;
    std::vector<double> position;  // x_1 .. x_{M-1}
    double distance_value;         // every x of the distance part
    std::vector<double> expected;
};

std::vector<double> point(const ObjectiveCase& c) {
    std::vector<double> x = c.position;
    x.resize(dtlz::problem_of(c.problem, c.M).variable_count(), c.distance_value);
    return x;
}

// Values worked out by hand from the published definitions. The distance part at 0.5 puts
// the point on the front (g = 0); at 0 it gives g = 125 for DTLZ1 (k = 5), 2.5 for DTLZ2
// and 250 for DTLZ3 (k = 10).
TEST(DtlzObjectives, MatchHandComputedPoints) {
    const double h = std::sqrt(0.5);
    const std::vector<ObjectiveCase> cases = {
        {"DTLZ1 corner", 1, 3, {1, 1}, 0.5, {0.5, 0, 0}},
        {"DTLZ1 on the plane", 1, 3, {0.5, 0.25}, 0.5, {0.0625, 0.1875, 0.25}},
        {"DTLZ1 g=125", 1, 3, {0.5, 0.25}, 0.0, {126 * 0.0625, 126 * 0.1875, 126 * 0.25}},
        {"DTLZ1 five objectives", 1, 5, {0.5, 0.5, 0.5, 0.5}, 0.5, {0.03125, 0.03125, 0.0625, 0.125, 0.25}},
        {"DTLZ2 middle", 2, 3, {0.5, 0.5}, 0.5, {0.5, 0.5, h}},
        {"DTLZ2 g=2.5", 2, 3, {0.5, 0.5}, 0.0, {3.5 * 0.5, 3.5 * 0.5, 3.5 * h}},
        {"DTLZ2 five objectives", 2, 5, {0.5, 0, 0, 1}, 0.5, {0, h, 0, 0, h}},
        {"DTLZ3 g=250", 3, 3, {0.5, 0.5}, 0.0, {251 * 0.5, 251 * 0.5, 251 * h}},
        // 0.5^100 is about 8e-31: DTLZ4 bends the middle of the box onto the f1 axis.
        {"DTLZ4 middle goes to the f1 axis", 4, 3, {0.5, 0.5}, 0.5, {1, 0, 0}},
        {"DTLZ4 upper corner", 4, 3, {1, 1}, 0.5, {0, 0, 1}},
    };
    for (const ObjectiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> f = dtlz::problem_of(c.problem, c.M).objectives(point(c));
        ASSERT_EQ(f.size(), c.expected.size());
        for (std::size_t m = 0; m < f.size(); ++m) EXPECT_NEAR(f[m], c.expected[m], 1e-9 * (1 + c.expected[m]));
    }
}

TEST(DtlzObjectives, RejectUnknownProblemsAndWrongVariableCounts) {
    EXPECT_EQ(dtlz::problem_of(1, 3).variable_count(), 7u);
    EXPECT_EQ(dtlz::problem_of(2, 3).variable_count(), 12u);
    EXPECT_EQ(dtlz::problem_of(4, 5).variable_count(), 14u);
    EXPECT_EQ(dtlz::problem_of(7, 3).variable_count(), 22u);
    EXPECT_THROW(dtlz::problem_of(2, 3).objectives(std::vector<double>(11, 0.5)), std::invalid_argument);
    EXPECT_THROW(dtlz::problem_of(7, 3).objectives(std::vector<double>(12, 0.5)), std::invalid_argument);
    EXPECT_THROW(dtlz::problem_of(8, 3), std::invalid_argument);
    EXPECT_THROW(dtlz::problem_of(2, 1), std::invalid_argument);
}

// ---- the operators with the settings of the study ---------------------------------------

// Parents that sit on or next to the bounds are where an operator without bound handling
// leaves [0, 1], and the DTLZ objectives are not defined outside it.
TEST(SbxCrossover, KeepsChildrenInsideTheBoundsAndCrossesHalfTheVariables) {
    Draws draws(7);
    const auto rnd01 = draws.source();
    const dtlz::Genes a = {0.0, 0.0, 1.0, 0.999, 0.4, 0.0005, 0.2, 0.9};
    const dtlz::Genes b = {1.0, 1e-3, 0.0, 1.0, 0.6, 0.9995, 0.2, 0.1};
    int changed = 0;
    int crossable = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const dtlz::Genes child = EA::sbx_crossover(a, b, rnd01, 0.0, 1.0, dtlz::crossover_eta, dtlz::crossover_probability);
        ASSERT_EQ(child.size(), a.size());
        for (std::size_t i = 0; i < child.size(); ++i) {
            ASSERT_GE(child[i], 0.0);
            ASSERT_LE(child[i], 1.0);
            if (a[i] == b[i]) {
                EXPECT_EQ(child[i], a[i]);  // equal values have nothing to spread
                continue;
            }
            ++crossable;
            if (child[i] != a[i] && child[i] != b[i]) ++changed;
        }
    }
    // Each pair is crossed with probability one half; a crossed value that equals a parent
    // exactly is rare (only where a bound clips it).
    const double share = static_cast<double>(changed) / crossable;
    EXPECT_GT(share, 0.45);
    EXPECT_LT(share, 0.52);
}

// With distribution index 30 the children stay close to their parents: the spread factor is
// within 10 % of 1 in most crossings, and the child is as likely on either side.
TEST(SbxCrossover, ChildrenStayNearTheirParents) {
    Draws draws(11);
    const auto rnd01 = draws.source();
    const dtlz::Genes a = {0.4};
    const dtlz::Genes b = {0.6};
    int crossed = 0;
    int near_parent = 0;
    double sum = 0.0;
    const int trials = 20000;
    for (int trial = 0; trial < trials; ++trial) {
        const double c = EA::sbx_crossover(a, b, rnd01, 0.0, 1.0, dtlz::crossover_eta, dtlz::crossover_probability)[0];
        sum += c;
        if (c == 0.4 || c == 0.6) continue;
        ++crossed;
        if (std::min(std::fabs(c - 0.4), std::fabs(c - 0.6)) < 0.01) ++near_parent;
    }
    EXPECT_NEAR(sum / trials, 0.5, 0.005);
    EXPECT_GT(static_cast<double>(near_parent) / crossed, 0.75);
}

TEST(PolynomialMutation, ChangesAboutOneVariableInsideTheBounds) {
    Draws draws(3);
    const auto rnd01 = draws.source();
    // On and next to the bounds a mutation can only move inwards.
    const dtlz::Genes at_bounds = {0.0, 1.0, 1e-9, 1 - 1e-9};
    for (int trial = 0; trial < 5000; ++trial)
        for (double x : EA::polynomial_mutation(at_bounds, rnd01, 0.0, 1.0, dtlz::mutation_eta, 1.0)) {
            ASSERT_GE(x, 0.0);
            ASSERT_LE(x, 1.0);
        }

    const dtlz::Genes genes = {0.5, 0.25, 0.75, 0.1, 0.9, 0.3, 0.6, 0.05, 0.95, 0.4, 0.7, 0.2};
    int changed = 0;
    double step = 0.0;
    const int trials = 20000;
    for (int trial = 0; trial < trials; ++trial) {
        const dtlz::Genes mutant = EA::polynomial_mutation(genes, rnd01, 0.0, 1.0, dtlz::mutation_eta, 1.0 / 12);
        ASSERT_EQ(mutant.size(), genes.size());
        for (std::size_t i = 0; i < genes.size(); ++i) {
            ASSERT_GE(mutant[i], 0.0);
            ASSERT_LE(mutant[i], 1.0);
            if (mutant[i] != genes[i]) {
                ++changed;
                step += std::fabs(mutant[i] - genes[i]);
            }
        }
    }
    // Probability 1/n per variable: one change per mutation on average.
    EXPECT_NEAR(static_cast<double>(changed) / trials, 1.0, 0.05);
    // Index 20 makes small steps: the mean step is a few hundredths of the range.
    EXPECT_LT(step / changed, 0.06);
    EXPECT_GT(step / changed, 0.01);
}

// ---- reference front and IGD -----------------------------------------------------------

TEST(ReferenceFront, HasTheLatticeSizeAndLiesOnTheTrueFront) {
    struct Case {
        int problem;
        int M;
        std::size_t points;
    };
    for (const Case c : {Case{1, 3, 91}, Case{2, 3, 91}, Case{1, 5, 210}, Case{4, 5, 210}}) {
        SCOPED_TRACE("DTLZ" + std::to_string(c.problem) + " M=" + std::to_string(c.M));
        const dtlz::Front front = dtlz::reference_front(c.problem, c.M);
        ASSERT_EQ(front.size(), c.points);
        for (const dtlz::Point& z : front) {
            ASSERT_EQ(z.size(), static_cast<std::size_t>(c.M));
            double sum = 0.0;
            double squares = 0.0;
            for (double f : z) {
                EXPECT_GE(f, 0.0);
                sum += f;
                squares += f * f;
            }
            if (c.problem == 1)
                EXPECT_NEAR(sum, 0.5, 1e-12);
            else
                EXPECT_NEAR(squares, 1.0, 1e-12);
        }
    }
    EXPECT_EQ(dtlz::default_population(3), 92u);
    EXPECT_EQ(dtlz::default_population(5), 212u);
}

// ---- whole runs of the solver ----------------------------------------------------------

dtlz::RunSettings dtlz2_settings(std::uint64_t seed, int generations, double objective_scale = 1.0) {
    dtlz::RunSettings settings;
    settings.problem = 2;
    settings.objectives = 3;
    settings.population = 92;
    settings.generations = generations;
    settings.seed = seed;
    settings.objective_scale = objective_scale;
    return settings;
}

double dtlz2_igd(const dtlz::RunSettings& settings) {
    return EA::indicators::igd(dtlz::solve_dtlz(settings), dtlz::reference_front(2, 3));
}

// Every draw comes from the seeded solver, so a seed repeats its run exactly.
TEST(SolveDtlz, SameSeedRepeatsTheRun) {
    const dtlz::Front first = dtlz::solve_dtlz(dtlz2_settings(5, 10));
    EXPECT_EQ(dtlz::solve_dtlz(dtlz2_settings(5, 10)), first);
    EXPECT_NE(dtlz::solve_dtlz(dtlz2_settings(6, 10)), first);
    EXPECT_FALSE(first.empty());
}

// FNV-1a over the bits of every objective of every generation's first front, in order.
std::uint64_t first_fronts_digest(dtlz::RunSettings settings) {
    std::uint64_t digest = 1469598103934665603ull;
    settings.on_generation = [&digest](int, const dtlz::Front& front) {
        for (const dtlz::Point& p : front)
            for (double v : p) {
                std::uint64_t bits = 0;
                std::memcpy(&bits, &v, sizeof bits);
                for (int k = 0; k < 8; ++k) {
                    digest ^= (bits >> (8 * k)) & 0xffu;
                    digest *= 1099511628211ull;
                }
            }
    };
    dtlz::solve_dtlz(settings);
    return digest;
}

// Whole runs pinned bit for bit: the selections (fronts, their order, the niching and its
// draws) are those of the sort that kept every dominance pair and of the niching that kept
// the table of every member's distance to every direction. A faster or leaner selection must
// leave them as they are; a change of the method itself re-pins them.
TEST(SolveDtlz, FixedSeedRunsArePinned) {
    struct Case {
        int problem, objectives;
        unsigned int population;
        int generations;
        std::uint64_t seed;
        bool niching;
        std::uint64_t digest;
    };
    const Case cases[] = {
        {2, 3, 92, 40, 1, true, 0xa3b78cb2a8592b7cull},   {1, 3, 92, 60, 2, true, 0x5f480163e422e2ffull},
        {4, 3, 92, 60, 3, true, 0x4a209aab4c4c2abfull},   {2, 5, 60, 30, 4, true, 0x333e3db2ffbc672aull},
        {3, 3, 300, 15, 5, true, 0xe5611a95f4b591abull},  {2, 2, 41, 50, 6, true, 0x2c227075d2253320ull},
        {2, 3, 92, 30, 7, false, 0x7fe6696bf7de9100ull},
    };
    for (const Case& c : cases) {
        dtlz::RunSettings settings;
        settings.problem = c.problem;
        settings.objectives = c.objectives;
        settings.population = c.population;
        settings.generations = c.generations;
        settings.seed = c.seed;
        settings.niching = c.niching;
        settings.extreme_point_tolerance = 0.0;
        EXPECT_EQ(first_fronts_digest(settings), c.digest)
            << "DTLZ" << c.problem << ", " << c.objectives << " objectives, population " << c.population;
    }
}

// The IGD of three-objective DTLZ2 after 150 generations, measured over 60 seeds and the
// objective scales 1 and 10: every run of the solver ends below 0.016 (median 0.0043 unscaled,
// 0.0058 scaled; without the extreme-point tolerance also below 0.016, medians 0.005 and
// 0.007), while filling the last front at random instead of by niching ends above 0.099 in
// every run. Counting all merged members instead of the survivors in the niches,
// multiplying the scaled objectives by the intercepts instead of dividing, and comparing
// dominance the wrong way round ended above 0.063, 0.25 and 2 when last measured. kRunBound
// leaves the solver's worst run a margin of two; the best of the six runs below must also
// reach kSpreadBound, which needs both convergence and an even spread.
constexpr int kGenerations = 150;
constexpr double kRunBound = 0.03;
constexpr double kSpreadBound = 0.01;

// The scaled rows multiply objective m by 10^m; only a correct normalisation of the
// objectives makes their niching see the same front as the unscaled rows.
TEST(SolveDtlz, NichingConvergesAndSpreadsOverDtlz2) {
    struct Case {
        std::uint64_t seed;
        double objective_scale;
    };
    double best = std::numeric_limits<double>::infinity();
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{1, 10}, Case{2, 10}, Case{3, 10}}) {
        const double value = dtlz2_igd(dtlz2_settings(c.seed, kGenerations, c.objective_scale));
        EXPECT_LT(value, kRunBound) << "seed " << c.seed << ", objective scale " << c.objective_scale;
        best = std::min(best, value);
    }
    EXPECT_LT(best, kSpreadBound);
}

// The bound must tell niching from a selection that ignores the reference directions.
TEST(SolveDtlz, RandomFillingOfTheLastFrontMissesTheBound) {
    dtlz::RunSettings settings = dtlz2_settings(1, kGenerations);
    settings.niching = false;
    EXPECT_GT(dtlz2_igd(settings), kRunBound);
}

// ---- the program -----------------------------------------------------------------------

struct ProgramRun {
    int status = -1;
    std::vector<std::string> lines;
};

ProgramRun run_program(const std::string& arguments) {
    ProgramRun run;
    const std::string command = std::string(DTLZ_EXECUTABLE) + " " + arguments + " 2>/dev/null";
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) return run;
    std::string text;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, output)) > 0;) text.append(block, n);
    const int status = pclose(output);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}

TEST(Program, PrintsTheIgdAndWritesTheFrontAsCsv) {
    const std::string csv = testing::TempDir() + "dtlz_program_front.csv";
    std::remove(csv.c_str());
    const ProgramRun run = run_program("--problem 1 --objectives 3 --generations 5 --population 12 --seed 2 --csv " + csv);
    ASSERT_EQ(run.status, 0);

    const std::string number = R"([0-9]\.[0-9]{4}e[-+][0-9]{2})";
    std::size_t members = 0;
    bool igd_line = false;
    for (const std::string& line : run.lines) {
        std::smatch part;
        if (std::regex_match(line, part, std::regex("first front: ([0-9]+) members"))) members = std::stoul(part[1]);
        igd_line = igd_line || std::regex_match(line, std::regex("IGD: " + number));
    }
    EXPECT_TRUE(igd_line);
    ASSERT_GT(members, 0u);

    std::ifstream in(csv);
    ASSERT_TRUE(in) << csv;
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "f1,f2,f3");
    std::size_t rows = 0;
    const std::string value = R"(-?[0-9.]+(e[-+][0-9]+)?)";
    while (std::getline(in, line)) {
        ++rows;
        EXPECT_TRUE(std::regex_match(line, std::regex(value + "," + value + "," + value))) << line;
    }
    EXPECT_EQ(rows, members);

    // The front the program wrote, scored again, gives the run's own figures.
    const ProgramRun scored = run_program("--problem 1 --score " + csv);
    ASSERT_EQ(scored.status, 0);
    const auto figures = [](const std::vector<std::string>& lines) {
        std::vector<std::string> kept;
        for (const std::string& line : lines)
            if (line.rfind("IGD: ", 0) == 0 || line.rfind("HV: ", 0) == 0) kept.push_back(line);
        return kept;
    };
    EXPECT_EQ(figures(scored.lines), figures(run.lines));
    EXPECT_EQ(figures(run.lines).size(), 2u);
    std::remove(csv.c_str());
}

// A run with its objectives multiplied by factors and handed over in another order ends, with
// the unit-free normalisation and random niche ties, on a front as good as the plain run's:
// within rounding the same, since the factors are powers of two here.
TEST(Program, UnitFreeRunsIgnoreFactorsAndOrder) {
    const std::string common = "--problem 7 --generations 30 --seed 4 --normalization unit-free --random-niche-ties on";
    const ProgramRun plain = run_program(common);
    const ProgramRun scaled = run_program(common + " --factors 0.0078125,1,1024");
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(scaled.status, 0);
    EXPECT_EQ(scaled.lines.back(), plain.lines.back());
}

// --recommended runs the engine's recommended setup: its own normalisation settings given
// again change nothing, and --normalization given as well wins.
TEST(Program, ExplicitNormalisationOptionsWinOverTheRecommendedSetup) {
    const std::string common = "--problem 7 --generations 20 --seed 4 --recommended";
    const ProgramRun recommended = run_program(common);
    const ProgramRun restated = run_program(common + " --normalization unit-free --random-niche-ties on");
    const ProgramRun classic = run_program(common + " --normalization classic");
    ASSERT_EQ(recommended.status, 0);
    ASSERT_EQ(restated.status, 0);
    ASSERT_EQ(classic.status, 0);
    EXPECT_EQ(restated.lines, recommended.lines);
    EXPECT_NE(classic.lines.back(), recommended.lines.back());
}

TEST(Program, RejectsBadArgumentsWithStatus2) {
    for (const char* arguments :
         {"--problem 8", "--objectives 1", "--population 1", "--seed x", "--generations", "--colour blue",
          "--extreme-point-tolerance -1", "--extreme-point-tolerance nan", "--normalization hyperplane",
          "--relative-tolerance -1", "--random-niche-ties yes", "--factors 1,2", "--factors 1,0,2", "--order 0,0,1",
          "--order 0,1"}) {
        const ProgramRun run = run_program(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_TRUE(run.lines.empty()) << arguments;
    }
}

}  // namespace
