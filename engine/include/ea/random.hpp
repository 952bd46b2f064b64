#ifndef EA_RANDOM_HPP
#define EA_RANDOM_HPP

#include <cmath>
#include <cstdint>
#include <mutex>
#include <random>

namespace EA {

// Every random draw of every solver in the process goes through this one mutex, so that
// worker threads and callbacks may draw at the same time.
inline std::mutex mtx_rand;

// The seed sequence of a 64-bit seed: its low 32 bits, then its high 32 bits.
inline void seed_from_64_bits(std::mt19937_64& rng, std::uint64_t seed) {
    std::seed_seq sequence{static_cast<std::uint32_t>(seed & 0xffffffffu),
                           static_cast<std::uint32_t>(seed >> 32)};
    rng.seed(sequence);
}

// What std::uniform_real_distribution<double>(0, 1) makes of one output of a full-range 64-bit
// engine (libstdc++'s generate_canonical with one call of the engine), without the distribution
// object: the output as a double, scaled by 2^-64. Scaling by a power of two is exact, so this is
// the same value, bit for bit; the rare output that rounds up to 2^64 gives 1.0, which the caller
// folds back below 1 as the distribution itself does.
//
// The output is converted as its two 32-bit halves: both convert exactly, the high one scaled by
// 2^32 stays exact, and their sum is rounded once, to the nearest double of the whole output as
// the direct conversion rounds it. The direct conversion of an unsigned 64-bit number branches on
// its top bit, which is a coin toss here.
template <class Engine>
inline double canonical01(Engine& engine) {
    static_assert(Engine::min() == 0 && Engine::max() == ~std::uint64_t{0},
                  "canonical01 needs an engine with 64 random bits per call");
    const std::uint64_t bits = engine();
    const auto high = static_cast<std::int64_t>(bits >> 32);
    const auto low = static_cast<std::int64_t>(bits & 0xffffffffu);
    return (static_cast<double>(high) * 0x1p32 + static_cast<double>(low)) * 0x1p-64;
}

// One draw in [0, 1) under mtx_rand. A draw that rounds up to 1.0 is folded back to the largest
// double below 1.
inline double locked_uniform01(std::mt19937_64& rng) {
    double value;
    {
        std::lock_guard<std::mutex> lock(mtx_rand);
        value = canonical01(rng);
    }
    return value < 1.0 ? value : std::nextafter(1.0, 0.0);
}

}  // namespace EA

#endif
