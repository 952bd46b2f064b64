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

// One draw in [0, 1) under mtx_rand. The distribution may round a draw close to 1 up to
// 1.0 itself; such a draw is folded back to the largest double below 1.
inline double locked_uniform01(std::mt19937_64& rng, std::uniform_real_distribution<double>& distribution) {
    double value;
    {
        std::lock_guard<std::mutex> lock(mtx_rand);
        value = distribution(rng);
    }
    return value < 1.0 ? value : std::nextafter(1.0, 0.0);
}

}  // namespace EA

#endif
