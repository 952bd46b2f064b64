// The generation step as a transaction: what a step that fails after its selection leaves
// behind, saves asked for from inside a step, and an automatic save that fails after its
// generation was made whole.

#include <gtest/gtest.h>

#include <ea/genetic.hpp>
#include <ea/serialization.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using EA::GA_MODE;
using EA::StopReason;

using Genes = std::vector<double>;
struct Cost {
    double f1 = 0.0;
    double f2 = 0.0;
};
using Solver = EA::Genetic<Genes, Cost>;
using Generation = EA::GenerationType<Genes, Cost>;
using Chromosome = EA::ChromosomeType<Genes, Cost>;
using Random01 = std::function<double(void)>;

// A two-objective problem whose front comes nearer as the distance variables converge, so that
// the ideal point and the extreme points keep moving from one selection to the next.
void configure_converging_front(Solver& ga) {
    ga.problem_mode = GA_MODE::NSGA_III;
    ga.multi_threading = false;
    ga.population = 12;
    ga.generation_max = 12;
    ga.crossover_fraction = 1.0;
    ga.mutation_rate = 0.5;
    ga.init_genes = [](Genes& x, const Random01& rnd01) { x = {rnd01(), rnd01(), rnd01()}; };
    ga.eval_solution = [](const Genes& x, Cost& c) {
        const double g = (x[1] - 0.5) * (x[1] - 0.5) + (x[2] - 0.5) * (x[2] - 0.5);
        c.f1 = (1.0 + g) * std::cos(x[0] * 1.5707963267948966);
        c.f2 = 3.0 * (1.0 + g) * std::sin(x[0] * 1.5707963267948966);
        return true;
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Random01& rnd01) {
        Genes child(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) child[i] = rnd01() < 0.5 ? a[i] : b[i];
        return child;
    };
    ga.mutate = [](const Genes& x, const Random01& rnd01, double) {
        Genes y = x;
        const auto i = static_cast<std::size_t>(rnd01() * 3.0) % 3;
        y[i] = std::fmod(y[i] + 0.2 * (rnd01() - 0.5) + 1.0, 1.0);
        return y;
    };
    ga.calculate_MO_objectives = [](Chromosome& X) { return std::vector<double>{X.middle_costs.f1, X.middle_costs.f2}; };
    ga.MO_report_generation = [](int, const Generation&, const std::vector<unsigned int>&) {};
}

std::vector<Genes> genes_of(const Generation& g) {
    std::vector<Genes> genes;
    for (const auto& X : g.chromosomes) genes.push_back(X.genes);
    return genes;
}

// A step that fails after its selection has moved the many-objective memory on gives it back:
// a retried step starts from the frame of the last whole generation. The failed step draws with
// another seed than the retried one and sees objectives far below the others, so that its
// selection moves the ideal and extreme points far away; with the random engine reseeded as in
// an uninterrupted run, the retried step and every step after it equal that run's.
TEST(FailedStep, GivesTheManyObjectiveMemoryBack) {
    constexpr int failing_step = 4;
    Solver uninterrupted;
    configure_converging_front(uninterrupted);
    uninterrupted.reseed(7);
    uninterrupted.solve_init();
    std::vector<std::vector<Genes>> expected;
    for (int step = 1; step <= uninterrupted.generation_max; ++step) {
        if (step == failing_step) uninterrupted.reseed(99);
        uninterrupted.solve_next_generation();
        expected.push_back(genes_of(uninterrupted.last_generation));
    }

    Solver ga;
    configure_converging_front(ga);
    bool fail = false;
    ga.calculate_MO_objectives = [&](Chromosome& X) {
        const double shift = fail ? -10.0 : 0.0;
        return std::vector<double>{X.middle_costs.f1 + shift, X.middle_costs.f2 + shift};
    };
    ga.MO_report_generation = [&](int, const Generation&, const std::vector<unsigned int>&) {
        if (fail) throw std::logic_error("report failed");
    };
    ga.reseed(7);
    ga.solve_init();
    std::vector<std::vector<Genes>> made;
    for (int step = 1; step <= ga.generation_max; ++step) {
        if (step == failing_step) {
            ga.reseed(12345);
            fail = true;
            EXPECT_THROW(ga.solve_next_generation(), std::logic_error);
            fail = false;
            ASSERT_EQ(ga.generation_step, failing_step - 1);
            ga.reseed(99);
        }
        ga.solve_next_generation();
        made.push_back(genes_of(ga.last_generation));
    }
    EXPECT_EQ(made, expected);
}

// A temporary file path, removed at the end of the test.
struct TemporaryPath {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("ea_step_test_" + std::to_string(::getpid()) + ".ckpt"))
                           .string();
    ~TemporaryPath() { std::remove(path.c_str()); }
};

void configure_checkpoints(Solver& ga) {
    ga.write_member = [](std::ostream& out, const Genes& x, const Cost& c) {
        EA::serial::write(out, x);
        EA::serial::write(out, c.f1);
        EA::serial::write(out, c.f2);
    };
    ga.read_member = [](std::istream& in, Genes& x, Cost& c) {
        EA::serial::read(in, x);
        EA::serial::read(in, c.f1);
        EA::serial::read(in, c.f2);
    };
}

// Inside a step the solver holds no whole generation: the members of the single-objective
// mode have been moved into the step, and generation 0 is not made yet. A save from a callback
// is refused and writes nothing.
TEST(SaveDuringAStep, IsRefusedAndWritesNothing) {
    struct Case {
        const char* name;
        GA_MODE mode;
        bool from_report;
        int step;
    };
    const Case cases[] = {
        {"SOGA report of step 2", GA_MODE::SOGA, true, 2},
        {"SOGA cost callback of step 2", GA_MODE::SOGA, false, 2},
        {"SOGA report of generation 0", GA_MODE::SOGA, true, 0},
        {"NSGA_III report of step 1", GA_MODE::NSGA_III, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TemporaryPath file;
        Solver ga;
        configure_converging_front(ga);
        configure_checkpoints(ga);
        ga.generation_max = 3;
        std::string refusal;
        const auto save_here = [&] {
            try {
                ga.save_checkpoint(file.path);
            } catch (const std::runtime_error& e) {
                refusal = e.what();
            }
        };
        if (c.mode == GA_MODE::SOGA) {
            ga.problem_mode = GA_MODE::SOGA;
            ga.calculate_MO_objectives = nullptr;
            ga.MO_report_generation = nullptr;
            ga.calculate_SO_total_fitness = [&](const Chromosome& X) {
                if (!c.from_report && ga.generation_step == c.step) save_here();
                return X.middle_costs.f1;
            };
            ga.SO_report_generation = [&](int step, const Generation&, const Genes&) {
                if (c.from_report && step == c.step) save_here();
            };
        } else {
            ga.MO_report_generation = [&](int step, const Generation&, const std::vector<unsigned int>&) {
                if (step == c.step) save_here();
            };
        }
        ga.solve();
        EXPECT_NE(refusal.find("save_checkpoint: called during a generation step"), std::string::npos) << refusal;
        EXPECT_FALSE(std::filesystem::exists(file.path));
        // Between two steps the same save is made.
        ga.save_checkpoint(file.path);
        EXPECT_TRUE(std::filesystem::exists(file.path));
    }
}

// An automatic save that fails after its step has made the generation whole says so: the
// generation stands (recorded, reported, last_generation), and the stop test's verdict travels
// with the error, so that a caller can go on or end the run as the test decided.
TEST(FailedAutomaticSave, KeepsItsWholeGenerationAndItsStopReason) {
    for (const int generation_max : {6, 4}) {
        SCOPED_TRACE("generation_max " + std::to_string(generation_max));
        Solver ga;
        configure_converging_front(ga);
        configure_checkpoints(ga);
        ga.generation_max = generation_max;
        ga.checkpoint_every = 4;
        ga.checkpoint_path = "/nonexistent-folder-of-ea-tests/run.ckpt";
        int reported = -1;
        ga.MO_report_generation = [&](int step, const Generation&, const std::vector<unsigned int>&) { reported = step; };
        try {
            ga.solve();
            FAIL() << "the save cannot succeed";
        } catch (const EA::CheckpointNotWritten& e) {
            EXPECT_EQ(e.generation_step, 4);
            EXPECT_EQ(e.stop_reason, generation_max == 4 ? StopReason::MaxGenerations : StopReason::Undefined);
            EXPECT_NE(std::string(e.what()).find("generation 4 is whole, but its checkpoint was not written: "
                                                 "save_checkpoint: cannot write the checkpoint"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(ga.generation_step, 4);
        EXPECT_EQ(reported, 4);
        EXPECT_EQ(ga.generations_so_abs.size(), 5u);
        EXPECT_EQ(ga.last_generation.chromosomes.size(), ga.population);
        // The run goes on from the generation that stands (no further save falls due before 6).
        if (generation_max == 6) {
            ga.checkpoint_every = 0;
            EXPECT_EQ(ga.solve_resume(), StopReason::MaxGenerations);
            EXPECT_EQ(ga.generation_step, 6);
        }
    }
}

}  // namespace
