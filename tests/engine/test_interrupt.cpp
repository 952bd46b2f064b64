// The signals are raised inside this process, each test with a handler of its own in place
// before the helper, so that nothing here can end the test program.

#include <gtest/gtest.h>

#include <ea/interrupt.hpp>

#include <atomic>
#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include "tiny_problem.hpp"

namespace {

std::atomic<int> previous_calls{0};
extern "C" void count_previous(int) { ++previous_calls; }

// Puts a counting handler on both signals for the test and the default back after it.
class Signals : public ::testing::Test {
protected:
    void SetUp() override {
        previous_calls = 0;
        std::signal(SIGINT, count_previous);
        std::signal(SIGTERM, count_previous);
    }
    void TearDown() override {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
};

TEST_F(Signals, EitherSignalBecomesAStopRequestWhileTheHelperLives) {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        std::atomic<bool> stop{false};
        {
            EA::StopOnSignals helper(stop);
            EXPECT_EQ(helper.caught_signal(), 0);
            std::raise(signal_number);
            EXPECT_TRUE(stop.load()) << signal_number;
            EXPECT_EQ(helper.caught_signal(), signal_number);
            EXPECT_EQ(previous_calls.load(), 0);
        }
        // Gone: the previous handler is back.
        std::raise(signal_number);
        EXPECT_EQ(previous_calls.exchange(0), 1) << signal_number;
    }
}

TEST_F(Signals, ASecondSignalGoesToThePreviousHandler) {
    std::atomic<bool> stop{false};
    EA::StopOnSignals helper(stop);
    std::raise(SIGINT);
    EXPECT_EQ(previous_calls.load(), 0);
    std::raise(SIGINT);
    EXPECT_EQ(previous_calls.load(), 1);
    // Each signal has its own first time.
    std::raise(SIGTERM);
    EXPECT_EQ(previous_calls.load(), 1);
    EXPECT_TRUE(stop.load());
}

TEST_F(Signals, AnIgnoredSignalStaysIgnored) {
    std::signal(SIGINT, SIG_IGN);
    std::atomic<bool> stop{false};
    {
        EA::StopOnSignals helper(stop);
        std::raise(SIGINT);
        EXPECT_FALSE(stop.load());
        std::raise(SIGTERM);
        EXPECT_TRUE(stop.load());
    }
    EXPECT_EQ(std::signal(SIGINT, SIG_DFL), SIG_IGN);
}

TEST_F(Signals, OneHelperAtATime) {
    std::atomic<bool> first{false}, second{false};
    {
        EA::StopOnSignals helper(first);
        try {
            EA::StopOnSignals another(second);
            FAIL() << "a second helper was made";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("EA::StopOnSignals: another StopOnSignals is alive", 0), 0u);
        }
        std::raise(SIGINT);  // still the first helper's
        EXPECT_TRUE(first.load());
        EXPECT_FALSE(second.load());
    }
    EA::StopOnSignals later(second);  // once the first is gone
    std::raise(SIGTERM);
    EXPECT_TRUE(second.load());
}

// A signal during a run ends it with its last whole generation, which can then be saved.
TEST_F(Signals, ARunEndsWithItsLastWholeGeneration) {
    ea_test::TinySolver ga;
    ea_test::configure_tiny_soga(ga);
    ga.generation_max = 50;
    int evaluations_in_generation_4 = 0;
    ga.eval_solution = [&](const ea_test::TinyGenes& genes, ea_test::TinyCost& c) {
        if (ga.generation_step == 4 && ++evaluations_in_generation_4 == 3) std::raise(SIGINT);
        c.value = genes[0];
        return true;
    };
    std::vector<int> reported;
    ga.SO_report_generation = [&](int step, const ea_test::TinyGeneration&, const ea_test::TinyGenes&) {
        reported.push_back(step);
    };
    EA::StopOnSignals helper(ga);
    EXPECT_EQ(ga.solve(), EA::StopReason::UserRequest);
    EXPECT_EQ(ga.generation_step, 3);
    EXPECT_EQ(reported, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(ga.last_generation.chromosomes.size(), ga.population);
}

}  // namespace
