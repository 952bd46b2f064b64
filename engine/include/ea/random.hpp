#ifndef EA_RANDOM_HPP
#define EA_RANDOM_HPP

#include <cmath>
#include <cstdint>
#include <mutex>
#include <random>
#include <utility>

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

// The same draw without the lock, for an engine that only one thread draws from.
inline double unlocked_uniform01(std::mt19937_64& rng) {
    const double value = canonical01(rng);
    return value < 1.0 ? value : std::nextafter(1.0, 0.0);
}

// ---- per-place streams of repeatable threaded runs ----------------------------------------
//
// With repeatable threading every place of a stage draws from a stream of its own, seeded
// from one value that the dispatching thread draws at the start of the stage and from the
// place's index; which worker makes the place, and when, then no longer matters. The stream
// is xoshiro256** (four 64-bit words of state, a few shifts and rotations per draw, 2^256 - 1
// period), seeded by SplitMix64 as its authors recommend: seeding costs four SplitMix64
// steps, a few nanoseconds, so a stream per place is cheap even for candidates that take a
// microsecond. No stream is shared between threads, so no lock is taken.

// One SplitMix64 step: advances the state and returns its mixed output.
inline std::uint64_t splitmix64_next(std::uint64_t& state) noexcept {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

class Xoshiro256StarStar {
public:
    explicit Xoshiro256StarStar(std::uint64_t seed) noexcept {
        // SplitMix64 never gives four zero words in a row, the one state xoshiro must avoid.
        for (auto& word : s) word = splitmix64_next(seed);
    }

    // A given state, not all zero (for comparing with the published generator).
    Xoshiro256StarStar(std::uint64_t s0, std::uint64_t s1, std::uint64_t s2, std::uint64_t s3) noexcept
        : s{s0, s1, s2, s3} {}

    std::uint64_t next() noexcept {
        const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
        const std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 45);
        return result;
    }

    // The top 53 bits as a double in [0, 1): every value is a multiple of 2^-53, never 1.
    double uniform01() noexcept { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) noexcept { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s[4];
};

// The stage value from one uniform draw in [0, 1) of the solver's engine (53 bits of it).
inline std::uint64_t stage_value_from(double uniform01) noexcept {
    return static_cast<std::uint64_t>(uniform01 * 0x1.0p53);
}

// The stream of one place: the place index and the stage value are mixed first, so that the
// seeds of neighbouring places, and of the same place in two stages, lie far apart.
inline Xoshiro256StarStar place_stream(std::uint64_t stage_value, std::uint64_t place) noexcept {
    std::uint64_t mixer = place;
    std::uint64_t seed = stage_value ^ splitmix64_next(mixer);
    return Xoshiro256StarStar(splitmix64_next(seed));
}

// The draws of one place: its own stream when the stage has streams, otherwise the shared
// draw (the solver's locked engine). Belongs to the thread that makes the place.
template <class SharedDraw>
class PlaceRandom {
public:
    // The stream is left unseeded (all zero) here: it is never drawn from.
    explicit PlaceRandom(SharedDraw shared_draw) : shared(std::move(shared_draw)), own(false), stream(0, 0, 0, 0) {}
    PlaceRandom(SharedDraw shared_draw, std::uint64_t stage_value, std::uint64_t place)
        : shared(std::move(shared_draw)), own(true), stream(place_stream(stage_value, place)) {}

    double operator()() { return own ? stream.uniform01() : shared(); }

private:
    SharedDraw shared;
    bool own;
    Xoshiro256StarStar stream;
};

}  // namespace EA

#endif
