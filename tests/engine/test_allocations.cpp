// Counts the heap allocations of whole generation steps, to show that the engine copies no
// member: with std::vector genes every copy of a member would allocate, so the allocations of a
// step beyond those of the user's callbacks must not grow with the population.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include "tiny_problem.hpp"

// ThreadSanitizer's runtime defines the global allocation functions itself, so that build
// cannot count them; the test is single-threaded and loses nothing there.
#if defined(__SANITIZE_THREAD__)
#define EA_TEST_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define EA_TEST_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef EA_TEST_COUNTS_ALLOCATIONS
#define EA_TEST_COUNTS_ALLOCATIONS 1
#endif

namespace {
std::atomic<long> allocations{0};
}  // namespace

#if EA_TEST_COUNTS_ALLOCATIONS
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// These replace the global allocation functions, so that free matches the malloc above; g++
// cannot see that and warns about a mismatched pair once the calls are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif  // EA_TEST_COUNTS_ALLOCATIONS

namespace {

using ea_test::TinyGenes;
using ea_test::TinySolver;

// The allocations of one step that are not the callbacks' own (each call of crossover and mutate
// returns one new vector).
long engine_allocations_of_a_step(unsigned int population, EA::GA_MODE mode) {
    TinySolver ga;
    if (mode == EA::GA_MODE::SOGA)
        ea_test::configure_tiny_soga(ga);
    else
        ea_test::configure_tiny_nsga3(ga);
    ga.population = population;
    ga.elite_count = static_cast<int>(population / 2);
    ga.crossover_fraction = 0.8;
    ga.generation_max = 1000;
    long callback_allocations = 0;
    const auto crossover = ga.crossover;
    const auto mutate = ga.mutate;
    ga.crossover = [&](const TinyGenes& a, const TinyGenes& b, const std::function<double(void)>& rnd01) {
        ++callback_allocations;
        return crossover(a, b, rnd01);
    };
    ga.mutate = [&](const TinyGenes& genes, const std::function<double(void)>& rnd01, double scale) {
        ++callback_allocations;
        return mutate(genes, rnd01, scale);
    };
    ga.solve_init();
    ga.generations_so_abs.reserve(16);  // no growth of the summaries inside the measured step
    ga.solve_next_generation();
    callback_allocations = 0;
    const long before = allocations.load();
    ga.solve_next_generation();
    return allocations.load() - before - callback_allocations;
}

TEST(Allocations, AStepCopiesNoSingleObjectiveMember) {
    if (!EA_TEST_COUNTS_ALLOCATIONS) GTEST_SKIP() << "this build's runtime owns operator new";
    const long small = engine_allocations_of_a_step(20, EA::GA_MODE::SOGA);
    const long large = engine_allocations_of_a_step(400, EA::GA_MODE::SOGA);
    EXPECT_EQ(large, small) << "a step of 400 members allocates " << large << " times, one of 20 " << small;
    EXPECT_LT(small, 20);
}

}  // namespace
