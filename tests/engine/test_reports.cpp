/*
 * Feeds hand-made generations, and at the end whole solver runs, to the report callbacks and
 * compares the text they write. A reporter is made from a solver and a stream or path, then called
 * once per generation with the step, the generation and either the best genes or the first front;
 * finish() writes the last generation if it was held back. The solver supplies the mode, the
 * population, the crossover fraction and the generation limit, from which evaluation counts and
 * the final step follow. The helpers below build the generations and split the output into lines
 * and cells.
 */
#include <ea/reports.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tiny_problem.hpp"

namespace {

using ea_test::configure_tiny_nsga3;
using ea_test::configure_tiny_soga;
using ea_test::TinyChromosome;
using ea_test::TinyGeneration;
using ea_test::TinyGenes;
using ea_test::TinySolver;

// The newline at the end of the text adds no empty line, and an empty text gives an empty vector.
// A missing final newline therefore goes unnoticed here; the tests that compare whole files do see
// it.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Splits at each comma without regard to quotes, which is enough for rows of numbers. An empty
// cell after a final comma would be dropped.
std::vector<std::string> cells_of(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    return cells;
}

// A generation as the single-objective report sees it: only the summary and the time count.
TinyGeneration so_generation(double best, double mean, double seconds) {
    TinyGeneration g;
    // Ten members to agree with the population of configure_counts: the evaluations of generation
    // 0 are its number of members, as the many-objective tests show with 4 for a generation of
    // four.
    g.chromosomes.resize(10);
    g.best_total_cost = best;
    g.average_cost = mean;
    g.exe_time = seconds;
    return g;
}

// A many-objective generation whose first front holds the given members; member 0 lies outside
// it with smaller objectives than any, which the ideal point of the front must not see.
TinyGeneration mo_generation(const std::vector<std::vector<double>>& front_objectives, double seconds) {
    TinyGeneration g;
    TinyChromosome outsider;
    outsider.genes = {-1.0};
    outsider.objectives = {-100.0, -100.0};
    g.chromosomes.push_back(outsider);
    // The first front must exist before the loop, which appends to fronts[0].
    g.fronts.emplace_back();
    for (const auto& objectives : front_objectives) {
        TinyChromosome X;
        // The gene is a tenth of the first objective, so a gene column can be told from the
        // objectives: objectives (0.5, 2) have the gene 0.05.
        X.genes = {objectives[0] / 10.0};
        X.objectives = objectives;
        // The index is taken before the member is appended, so it is the place the member is about
        // to get. Two given members become 1 and 2, and the fronts end as {1, 2} and {0}.
        g.fronts[0].push_back(static_cast<unsigned int>(g.chromosomes.size()));
        g.chromosomes.push_back(X);
    }
    g.fronts.push_back({0});
    g.exe_time = seconds;
    return g;
}

// population 10, crossover_fraction 0.45: 10 members in generation 0, round(4.5) = 5 children after.
void configure_counts(TinySolver& ga, EA::GA_MODE mode) {
    ga.problem_mode = mode;
    ga.population = 10;
    ga.crossover_fraction = 0.45;
    // The limit lies far beyond the steps these tests report, so no line is written for reaching
    // it. Tests of the final generation lower it after this call.
    ga.generation_max = 100;
}

// Third arguments for the two kinds of report, genes for a single-objective run and a front for a
// many-objective one. They can be empty because the expected lines come from the generation
// itself.
const TinyGenes no_genes;
const std::vector<unsigned int> no_front;

TEST(ProgressTable, PrintsAHeaderAndEveryKthGenerationAndFinishPrintsTheLastOnce) {
    TinySolver ga;
    configure_counts(ga, EA::GA_MODE::SOGA);
    std::ostringstream out;
    auto table = EA::reports::progress_table(ga, out, 2);
    // The table prints six significant digits, so 107.3125 appears as 107.312.
    table(0, so_generation(107.3125, 184.5, 0.25), no_genes);
    table(1, so_generation(50.0, 90.0, 0.25), no_genes);
    table(2, so_generation(8.5, 12.25, 0.5), no_genes);
    table(3, so_generation(6.96967, 10.0, 0.125), no_genes);
    // Generation 3 was held back by the interval of 2 and is printed now; the second finish()
    // finds nothing left to print. Skipped generations still count: the seconds at generation 2
    // are 0.25 + 0.25 + 0.5, and the evaluations at generation 3 are 10 + 3 * 5.
    table.finish();
    table.finish();
    EXPECT_EQ(lines_of(out.str()), (std::vector<std::string>{
                                       "   gen       evals           best           mean    seconds",
                                       "     0          10        107.312          184.5      0.250",
                                       "     2          20            8.5          12.25      1.000",
                                       "     3          25        6.96967             10      1.125",
                                   }));
}

TEST(ProgressTable, ManyObjectiveColumnsAreTheFrontSizeAndItsIdealPoint) {
    TinySolver ga;
    configure_counts(ga, EA::GA_MODE::NSGA_III);
    std::ostringstream out;
    auto table = EA::reports::progress_table(ga, out, 1);
    // The ideal point takes the smallest value of each objective separately, 0.5 from the first
    // member and 0.25 from the third. The 4 evaluations include the member outside the front.
    table(0, mo_generation({{0.5, 2.0}, {1.0, 1.0}, {3.0, 0.25}}, 0.5), no_front);
    EXPECT_EQ(lines_of(out.str()), (std::vector<std::string>{
                                       "   gen       evals  front0       ideal_f1       ideal_f2    seconds",
                                       "     0           4       3            0.5           0.25      0.500",
                                   }));
}

TEST(ProgressTable, PrintsTheGenerationThatReachesTheLimitAndStartsAfreshWithEachRun) {
    TinySolver ga;
    configure_counts(ga, EA::GA_MODE::SOGA);
    ga.generation_max = 2;
    std::ostringstream out;
    // The stream gets an unusual format beforehand, to show both that the table's numbers do not
    // depend on it and that it is still set afterwards.
    out << std::scientific << std::setprecision(2);
    auto table = EA::reports::progress_table(ga, out, 0);
    // Interval 0 leaves the generation at the limit, step 2, as the one line of each run. Step 0
    // of the second run must clear the totals, or its line would show 6 seconds.
    for (int run = 0; run < 2; ++run)
        for (int step = 0; step <= 2; ++step) table(step, so_generation(1.5, 2.5, 1.0), no_genes);
    out << 0.5;
    EXPECT_EQ(lines_of(out.str()), (std::vector<std::string>{
                                       "   gen       evals           best           mean    seconds",
                                       "     2          20            1.5            2.5      3.000",
                                       "   gen       evals           best           mean    seconds",
                                       "     2          20            1.5            2.5      3.000",
                                       "5.00e-01",  // the caller's own formatting is left as it was
                                   }));
}

TEST(Reports, RejectNegativeIntervals) {
    TinySolver ga;
    std::ostringstream out;
    try {
        // The interval is checked when the reporter is made, before any generation reaches it.
        EA::reports::progress_table(ga, out, -1);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "progress_table: every is -1; give a positive number of generations, or 0 for the last "
                     "generation only");
    }
    EXPECT_THROW(EA::reports::front_csv(ga, out, -3), std::runtime_error);
}

TEST(CsvLog, WritesOneRowPerGenerationWithNumbersThatReadBackExactly) {
    TinySolver ga;
    configure_counts(ga, EA::GA_MODE::SOGA);
    std::ostringstream out;
    auto log = EA::reports::csv_log(ga, out);
    const double third = 1.0 / 3.0;
    // 0.1 must stay 0.1 and not grow to seventeen digits, while 1 / 3 needs enough digits to read
    // back as the same double.
    log(0, so_generation(0.1, third, 0.5), no_genes);
    log(1, so_generation(1e-300, std::numeric_limits<double>::infinity(), 0.25), no_genes);
    const std::vector<std::string> lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "generation,evaluations,best,mean,seconds");
    EXPECT_EQ(lines[1], "0,10,0.1," + EA::reports::number_text(third) + ",0.5");
    EXPECT_EQ(lines[2], "1,15,1e-300,inf,0.75");
    // Cell 3 is the mean. Equality is exact on purpose: a row that lost a bit would fail.
    EXPECT_EQ(std::strtod(cells_of(lines[1])[3].c_str(), nullptr), third);
}

TEST(CsvLog, ManyObjectiveRowsHoldTheFrontSizeAndIdealPoint) {
    TinySolver ga;
    configure_counts(ga, EA::GA_MODE::NSGA_III);
    std::ostringstream out;
    auto log = EA::reports::csv_log(ga, out);
    log(0, mo_generation({{0.5, 2.0}, {3.0, 0.25}}, 0.5), no_front);
    // The ideal point belongs to this front alone: its second value is 2 although the generation
    // before reached 0.25. The evaluations go on from 3 to 3 + 5 = 8.
    log(1, mo_generation({{0.25, 2.0}}, 0.5), no_front);
    EXPECT_EQ(lines_of(out.str()), (std::vector<std::string>{
                                       "generation,evaluations,front0_size,ideal_f1,ideal_f2,seconds",
                                       "0,3,2,0.5,0.25,0.5",
                                       "1,8,1,0.25,2,1",
                                   }));
}

// The indicator columns: the hypervolume of the members below the reference point (here
// (0.5, 2) and (1, 1), boxes of 1.5 and 2 that share 1) and the IGD against the set
// {(0.5, 2), (3, 0)}, 0 and 0.25 from the front.
EA::reports::IndicatorReference quality_of_two_objectives() {
    EA::reports::IndicatorReference quality;
    quality.hypervolume_point = {2.0, 3.0};
    quality.igd_set = {{0.5, 2.0}, {3.0, 0.0}};
    return quality;
}

TEST(CsvLog, AnIndicatorReferenceAddsTheHypervolumeAndIgdOfEachFirstFront) {
    TinySolver ga;
    configure_counts(ga, EA::GA_MODE::NSGA_III);
    std::ostringstream out;
    auto log = EA::reports::csv_log(ga, out, quality_of_two_objectives());
    // The hypervolume is 1.5 + 2 - 1 = 2.5; (3, 0.25) adds nothing because 3 is not below 2. The
    // IGD is the mean of 0 and 0.25, which is 0.125.
    log(0, mo_generation({{0.5, 2.0}, {1.0, 1.0}, {3.0, 0.25}}, 0.5), no_front);
    // No member below the reference point: hypervolume 0; a member with a NaN is passed over.
    log(1, mo_generation({{2.0, 2.5}, {std::nan(""), 0.0}}, 0.5), no_front);
    // Nothing finite at all: no distance either.
    log(2, mo_generation({{std::nan(""), 1.0}}, 0.5), no_front);
    // In row 1 the NaN is skipped for the first objective, but the 0 beside it still sets the
    // second ideal value. The distances from the two IGD points to (2, 2.5) are sqrt(1.5 * 1.5 +
    // 0.5 * 0.5) and sqrt(1 + 2.5 * 2.5).
    EXPECT_EQ(lines_of(out.str()), (std::vector<std::string>{
                                       "generation,evaluations,front0_size,ideal_f1,ideal_f2,seconds,hypervolume,igd",
                                       "0,4,3,0.5,0.25,0.5,2.5,0.125",
                                       "1,9,2,2,0,1,0," +
                                           EA::reports::number_text((std::sqrt(2.5) + std::sqrt(7.25)) / 2.0),
                                       "2,14,1,nan,1,1.5,0,inf",
                                   }));

    // Without a hypervolume point that column is left out. The distance from (0, 0) to (3, 4) is
    // 5.
    EA::reports::IndicatorReference only_igd;
    only_igd.igd_set = {{0.0, 0.0}};
    std::ostringstream igd_out;
    auto igd_log = EA::reports::csv_log(ga, igd_out, only_igd);
    igd_log(0, mo_generation({{3.0, 4.0}}, 0.5), no_front);
    EXPECT_EQ(lines_of(igd_out.str()), (std::vector<std::string>{
                                           "generation,evaluations,front0_size,ideal_f1,ideal_f2,seconds,igd",
                                           "0,2,1,3,4,0.5,5",
                                       }));
}

TEST(ProgressTable, AnIndicatorReferenceAddsItsColumnsToThePrintedLines) {
    TinySolver ga;
    configure_counts(ga, EA::GA_MODE::NSGA_III);
    std::ostringstream out;
    auto table = EA::reports::progress_table(ga, out, 2, quality_of_two_objectives());
    table(0, mo_generation({{0.5, 2.0}, {1.0, 1.0}, {3.0, 0.25}}, 0.5), no_front);
    // The interval of 2 holds this generation back. The argument is a temporary that is gone
    // before finish(), so the table has to keep its own copy of what it will measure.
    table(1, mo_generation({{1.0, 1.0}}, 0.5), no_front);
    table.finish();  // generation 1, measured from the front it kept
    EXPECT_EQ(lines_of(out.str()),
              (std::vector<std::string>{
                  "   gen       evals  front0       ideal_f1       ideal_f2    seconds    hypervolume            igd",
                  "     0           4       3            0.5           0.25      0.500            2.5          0.125",
                  // IGD (sqrt(1.25) + sqrt(5)) / 2.
                  "     1           9       1              1              1      1.000              2        1.67705",
              }));
}

TEST(Reports, RefuseIndicatorReferencesTheyCannotUse) {
    TinySolver ga;
    configure_counts(ga, EA::GA_MODE::SOGA);
    std::ostringstream out;
    // Returns the message of the error, or a text that equals none of the expected messages when
    // nothing is thrown. Exceptions of another type pass through and fail the test.
    const auto message_of = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    // Making the log succeeds even in the wrong mode; the mode is checked when a generation
    // arrives.
    auto log = EA::reports::csv_log(ga, out, quality_of_two_objectives());
    EXPECT_EQ(message_of([&] { log(0, so_generation(1.0, 2.0, 0.5), no_genes); }),
              "csv_log: the solver is not in NSGA_III mode; the indicator reference measures first fronts");

    configure_counts(ga, EA::GA_MODE::NSGA_III);
    // The number of objectives is known from the first front, so a point with three values is
    // refused at the first call and not here.
    auto three = EA::reports::progress_table(ga, out, 1, EA::reports::IndicatorReference{{1.0, 1.0, 1.0}, {}});
    EXPECT_EQ(message_of([&] { three(0, mo_generation({{0.5, 2.0}}, 0.5), no_front); }),
              "progress_table: the first front's members have 2 objectives, the indicator reference 3");

    using Reference = EA::reports::IndicatorReference;
    // What is wrong with the reference by itself is refused as soon as the reporter is made.
    // Objectives and points are counted from 0 in these messages, so the NaN in second place is
    // objective 1.
    EXPECT_EQ(message_of([&] { EA::reports::csv_log(ga, out, Reference{{1.0, std::nan("")}, {}}); }),
              "csv_log: the hypervolume reference point has the value nan at objective 1; give finite values");
    EXPECT_EQ(message_of([&] { EA::reports::csv_log(ga, out, Reference{{}, {{0.0, 1.0}, {1.0}}}); }),
              "csv_log: point 1 of the IGD reference set has 1 objectives, point 0 2; give points of one size");
    EXPECT_EQ(message_of([&] { EA::reports::progress_table(ga, out, 1, Reference{{1.0, 1.0}, {{0.0, 0.0, 0.0}}}); }),
              "progress_table: the hypervolume reference point has 2 objectives, the IGD reference set 3");
}

TEST(CsvLog, ResumedRunCountsTheMembersOfTheGenerationsBeforeIt) {
    TinySolver ga;
    configure_counts(ga, EA::GA_MODE::SOGA);
    std::ostringstream out;
    auto log = EA::reports::csv_log(ga, out);
    // The first generation this log sees is number 7. The evaluations before it are worked out
    // from the population and the crossover fraction, whereas the seconds start with this
    // generation's own 0.5.
    log(7, so_generation(1.0, 2.0, 0.5), no_genes);
    EXPECT_EQ(lines_of(out.str()).at(1), "7,45,1,2,0.5");  // 10 + 7 * 5
}

TEST(CsvLog, WritesToAPathAndFailsLoudlyWhenItCannot) {
    TinySolver ga;
    configure_counts(ga, EA::GA_MODE::SOGA);
    const std::string path = ::testing::TempDir() + "ea_csv_log_test.csv";
    {
        auto log = EA::reports::csv_log(ga, path);
        log(0, so_generation(2.0, 3.0, 1.0), no_genes);
        // The log is still open while the file is read, so the row is found only if it does not
        // wait in a buffer.
        std::ifstream written(path);  // each row is flushed at once
        std::stringstream text;
        text << written.rdbuf();
        EXPECT_EQ(text.str(), "generation,evaluations,best,mean,seconds\n0,10,2,3,1\n");
    }
    // Removed after the block, once the log has been destroyed; some platforms refuse to delete an
    // open file.
    std::remove(path.c_str());
    try {
        // A path that cannot be opened fails at once, without waiting for a generation.
        EA::reports::csv_log(ga, "/nonexistent-directory/log.csv");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "csv_log: cannot open /nonexistent-directory/log.csv for writing");
    }
    std::ostringstream broken;
    // A stream that is already bad is accepted when the log is made. The error comes with the
    // first row and names the generation that was lost.
    broken.setstate(std::ios::badbit);
    auto log = EA::reports::csv_log(ga, broken);
    try {
        log(0, so_generation(2.0, 3.0, 1.0), no_genes);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "csv_log: writing generation 0 to the output stream failed");
    }
}

// A run with constraints shows its feasible members in a column of its own; a run without
// them writes exactly the columns above (every other test of this file).
TEST(Reports, AFeasibleColumnOnlyWithConstraints) {
    TinySolver ga;
    configure_counts(ga, EA::GA_MODE::SOGA);
    TinyGeneration g = so_generation(2.0, 3.0, 0.5);
    // This value is what sets the record apart from those of the other tests, whose output has no
    // such column.
    g.feasible_count = 7;
    std::ostringstream table_out, log_out;
    auto table = EA::reports::progress_table(ga, table_out, 1);
    auto log = EA::reports::csv_log(ga, log_out);
    table(0, g, no_genes);
    log(0, g, no_genes);
    EXPECT_EQ(lines_of(table_out.str()), (std::vector<std::string>{
                                             "   gen       evals           best           mean  feasible    seconds",
                                             "     0          10              2              3         7      0.500",
                                         }));
    EXPECT_EQ(lines_of(log_out.str()), (std::vector<std::string>{"generation,evaluations,best,mean,feasible,seconds",
                                                                 "0,10,2,3,7,0.5"}));
    TinyGeneration front = mo_generation({{1.0, 2.0}, {2.0, 1.0}}, 0.25);
    front.feasible_count = 1;
    // Index 2 is the second member of the front, since index 0 is the outsider, so the violation
    // shows in the second row and the first has 0.
    front.chromosomes[2].constraint_violation = 0.125;
    std::ostringstream front_out;
    EA::reports::write_front_csv(front_out, front);
    EXPECT_EQ(lines_of(front_out.str()), (std::vector<std::string>{"f1,f2,violation", "1,2,0", "2,1,0.125"}));
}

// A resumed run goes on writing the files of the first: appended to, headed once.
TEST(Reports, AppendModeAddsRowsBehindThoseOfTheFileAndHeadsOnlyAnEmptyOne) {
    TinySolver ga;
    configure_counts(ga, EA::GA_MODE::SOGA);
    const std::string path = ::testing::TempDir() + "ea_csv_log_append_test.csv";
    // A file left by an interrupted run would not be empty, and the log would then leave out the
    // header that is expected below.
    std::remove(path.c_str());
    const auto text_of = [&path] {
        std::ifstream written(path);
        std::stringstream text;
        text << written.rdbuf();
        return text.str();
    };
    {
        auto log = EA::reports::csv_log(ga, path, EA::reports::FileMode::append);  // a new file: headed
        log(0, so_generation(2.0, 3.0, 1.0), no_genes);
    }
    {
        // A new log stands for the resumed run. It still reports 10 + 5 = 15 evaluations, derived
        // from the step, but its seconds begin again at 1.
        auto log = EA::reports::csv_log(ga, path, EA::reports::FileMode::append);
        log(1, so_generation(1.5, 2.5, 1.0), no_genes);
    }
    EXPECT_EQ(text_of(), "generation,evaluations,best,mean,seconds\n0,10,2,3,1\n1,15,1.5,2.5,1\n");
    {
        auto log = EA::reports::csv_log(ga, path);  // replace, the default
        log(0, so_generation(2.0, 3.0, 1.0), no_genes);
    }
    EXPECT_EQ(text_of(), "generation,evaluations,best,mean,seconds\n0,10,2,3,1\n");
    // The path is used again below with other columns, so the file must go first to get its own
    // header.
    std::remove(path.c_str());

    TinySolver mo;
    configure_counts(mo, EA::GA_MODE::NSGA_III);
    mo.generation_max = 1;
    // Each pass makes a new reporter on the same file: the first writes the header and a row, the
    // second finds the file filled and adds just its row.
    for (int step = 0; step < 2; ++step) {
        auto front = EA::reports::front_csv(mo, path, 1, EA::reports::FileMode::append);
        front(step, mo_generation({{1.0, 2.0}}, 0.25), no_front);
    }
    EXPECT_EQ(text_of(), "generation,f1,f2\n0,1,2\n1,1,2\n");
    std::remove(path.c_str());
}

TEST(FrontCsv, WritesEveryKthFrontAndTheLastOnFinishUnderOneHeader) {
    TinySolver ga;
    configure_counts(ga, EA::GA_MODE::NSGA_III);
    std::ostringstream out;
    // The callable turns the genes into columns named x1 and onwards. With one gene, a tenth of
    // f1, the member (0.5, 2) ends in 0.05.
    auto fronts = EA::reports::front_csv(ga, out, 2, [](const TinyGenes& x) { return x; });
    fronts(0, mo_generation({{0.5, 2.0}, {3.0, 0.25}}, 0.5), no_front);
    fronts(1, mo_generation({{9.0, 9.0}}, 0.5), no_front);
    fronts(2, mo_generation({{0.25, 1.0}}, 0.5), no_front);
    fronts(3, mo_generation({{0.125, 1.5}}, 0.5), no_front);
    // Generation 3 falls between two intervals and is written here, once. Generation 1 was
    // replaced by later ones and does not appear.
    fronts.finish();
    fronts.finish();
    EXPECT_EQ(lines_of(out.str()), (std::vector<std::string>{
                                       "generation,f1,f2,x1",
                                       "0,0.5,2,0.05",
                                       "0,3,0.25,0.3",
                                       "2,0.25,1,0.025",
                                       "3,0.125,1.5,0.0125",
                                   }));
}

TEST(FrontCsv, WritesTheGenerationThatReachesTheLimitWithoutFinish) {
    TinySolver ga;
    configure_counts(ga, EA::GA_MODE::NSGA_III);
    ga.generation_max = 3;
    std::ostringstream out;
    auto fronts = EA::reports::front_csv(ga, out, 0);
    // The first objective equals the step, so the row shows which generation was written: step 3,
    // which reaches the limit. The finish() after the loop must not write it again.
    for (int step = 0; step <= 3; ++step) fronts(step, mo_generation({{double(step), 1.0}}, 0.5), no_front);
    fronts.finish();
    EXPECT_EQ(lines_of(out.str()), (std::vector<std::string>{"generation,f1,f2", "3,3,1"}));
}

TEST(FrontCsv, OneOffWriteOfAFrontWithoutGeneOrGenerationColumns) {
    std::ostringstream out;
    // The member outside the first front has no row, although it is the first in the generation.
    EA::reports::write_front_csv(out, mo_generation({{0.5, 2.0}, {3.0, 0.25}}, 0.5));
    EXPECT_EQ(lines_of(out.str()), (std::vector<std::string>{"f1,f2", "0.5,2", "3,0.25"}));
}

// The gene columns come from any callable: a capturing lambda has no test for emptiness and
// once failed to compile here; an empty std::function asks for no columns.
std::vector<double> first_gene(const TinyGenes& genes) { return {genes[0]}; }

TEST(FrontCsv, OneOffWriteTakesTheGeneColumnsFromAnyCallable) {
    const TinyGeneration g = mo_generation({{0.5, 2.0}}, 0.5);
    const double scale = 100.0;
    // Takes the callable by generic reference so that its own type reaches write_front_csv; a
    // std::function parameter would turn all of them into one type and test nothing.
    const auto written = [&g](const auto& gene_values) {
        std::ostringstream out;
        EA::reports::write_front_csv(out, g, gene_values);
        return lines_of(out.str());
    };
    const std::vector<std::string> one_column = {"f1,f2,x1", "0.5,2,0.05"};
    EXPECT_EQ(written([](const TinyGenes& x) { return x; }), one_column);
    // Here the function itself is bound by reference, and in the next line a pointer to it is
    // passed: two different types for the template.
    EXPECT_EQ(written(first_gene), one_column);
    EXPECT_EQ(written(&first_gene), one_column);
    // The gene 0.05 times the captured 100 gives the 5 in the row.
    EXPECT_EQ(written([scale](const TinyGenes& x) { return std::vector<double>{scale * x[0]}; }),
              (std::vector<std::string>{"f1,f2,x1", "0.5,2,5"}));
    EXPECT_EQ(written(std::function<std::vector<double>(const TinyGenes&)>{}),
              (std::vector<std::string>{"f1,f2", "0.5,2"}));
}

TEST(FrontCsv, RefusesASingleObjectiveSolver) {
    TinySolver ga;
    configure_counts(ga, EA::GA_MODE::SOGA);
    std::ostringstream out;
    auto fronts = EA::reports::front_csv(ga, out, 1);
    // The mode is checked when the reporter is called; making it in the line above raises no
    // error.
    EXPECT_THROW(fronts(0, mo_generation({{1.0, 1.0}}, 0.5), no_front), std::runtime_error);
}

TEST(Chain, CallsEveryCallbackInOrderWithTheSameArgumentsAndFinishesThoseThatFinish) {
    TinySolver ga;
    configure_counts(ga, EA::GA_MODE::SOGA);
    ga.generation_max = 100;
    std::vector<std::string> calls;
    std::ostringstream out;
    // Interval 0 and a limit of 100 keep the table silent at step 4, so its output can come from
    // finish() alone.
    auto table = EA::reports::progress_table(ga, out, 0);
    const TinyGenes best = {0.75};
    auto first = [&](int step, const TinyGeneration& g, const TinyGenes& genes) {
        calls.push_back("first " + std::to_string(step) + " " + std::to_string(g.best_total_cost) + " " +
                        std::to_string(genes[0]));
    };
    auto second = [&](int step, const TinyGeneration&, const TinyGenes&) {
        calls.push_back("second " + std::to_string(step));
    };
    auto report = EA::reports::chain(first, table, second);
    report(4, so_generation(0.5, 1.0, 1.0), best);
    // The best cost and the gene show that the arguments arrive unchanged, and the order of the
    // entries is the order in the chain.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 4 0.500000 0.750000", "second 4"}));
    EXPECT_EQ(out.str(), "");
    // The two lambdas have no finish() and are passed over.
    report.finish();  // the table, reached through its copy in the chain
    EXPECT_EQ(lines_of(out.str()).size(), 2u);
}

// A solver whose genes have the type of a first front: the chain must still fit either slot.
TEST(Chain, FitsBothReportSlotsAlsoWhenTheGenesLookLikeAFront) {
    using Genes = std::vector<unsigned int>;
    using Solver = EA::Genetic<Genes, double>;
    Solver ga;
    int calls = 0;
    // The generic last parameter accepts genes as well as a front, so one lambda can serve both
    // slots.
    auto counting = [&calls](int, const Solver::thisGenerationType&, const auto&) { ++calls; };
    ga.SO_report_generation = EA::reports::chain(EA::reports::csv_log(ga, std::cout), counting);
    ga.MO_report_generation = EA::reports::chain(counting);
    // Only this slot is called. For the other one the assignment itself is the test, since it must
    // compile when both third arguments have the same type.
    ga.MO_report_generation(0, Solver::thisGenerationType{}, Genes{});
    EXPECT_EQ(calls, 1);
}

// A run that a stop request ends between two printed generations: finish() prints the last.
TEST(ReportsInARun, FinishPrintsTheGenerationAStopRequestEnded) {
    TinySolver ga;
    configure_tiny_soga(ga);
    ga.generation_max = 50;
    std::ostringstream out;
    auto table = EA::reports::progress_table(ga, out, 10);
    // The table stands before the stopping callback, so it has already received generation 3 when
    // the stop is requested.
    ga.SO_report_generation = EA::reports::chain(table, [&ga](int step, const TinyGeneration&, const TinyGenes&) {
        if (step == 3) ga.user_request_stop = true;
    });
    EXPECT_EQ(ga.solve(), EA::StopReason::UserRequest);
    EXPECT_EQ(lines_of(out.str()).size(), 2u);  // the header and generation 0
    // The chain holds a copy of the table, yet finishing the original prints generation 3: copies
    // share their state.
    table.finish();
    const std::vector<std::string> lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 3u);
    // The first 18 characters are the step in 6 columns and the evaluations in 12. The costs and
    // times after them depend on the run and are not compared.
    EXPECT_EQ(lines[2].substr(0, 18), "     3          31");  // 10 + 3 * round(0.7 * 10)
}

// Whole runs: the log's rows are the engine's own summaries, and a many-objective run ends
// with its final front written without finish().
TEST(ReportsInARun, LogTheEngineSummariesAndTheFinalFront) {
    TinySolver ga;
    configure_tiny_soga(ga);
    ga.generation_max = 6;
    ga.crossover_fraction = 0.5;
    std::ostringstream log_text;
    ga.SO_report_generation = EA::reports::csv_log(ga, log_text);
    ga.solve();
    const std::vector<std::string> rows = lines_of(log_text.str());
    // One row for each stored summary, generation 0 included, and one for the header.
    ASSERT_EQ(rows.size(), ga.generations_so_abs.size() + 1);
    for (std::size_t i = 0; i < ga.generations_so_abs.size(); ++i) {
        const std::vector<std::string> cells = cells_of(rows[i + 1]);
        EXPECT_EQ(cells[0], std::to_string(i));
        EXPECT_EQ(cells[1], std::to_string(10 + 5 * i));
        // Exact comparison works because the log writes numbers that read back as the same double.
        EXPECT_EQ(std::strtod(cells[2].c_str(), nullptr), ga.generations_so_abs[i].best_total_cost);
        EXPECT_EQ(std::strtod(cells[3].c_str(), nullptr), ga.generations_so_abs[i].average_cost);
    }

    TinySolver mo;
    configure_tiny_nsga3(mo);
    mo.generation_max = 4;
    std::ostringstream front_text;
    mo.MO_report_generation = EA::reports::front_csv(mo, front_text, 0);
    mo.solve();
    const std::vector<std::string> front = lines_of(front_text.str());
    // One row per member of the final first front, besides the header. More rows would mean that
    // an earlier generation had been written too.
    ASSERT_EQ(front.size(), mo.last_generation.fronts[0].size() + 1);
    const auto& first = mo.last_generation.chromosomes[mo.last_generation.fronts[0][0]];
    // The leading 4 is the generation limit, and the rows follow the order of the indices in the
    // front.
    EXPECT_EQ(front[1], "4," + EA::reports::number_text(first.objectives[0]) + "," +
                            EA::reports::number_text(first.objectives[1]));
}

}  // namespace
