#ifndef EA_OPERATORS_HPP
#define EA_OPERATORS_HPP

// Ready initialisation, crossover and mutation for the three common encodings: real vectors
// within bounds, bit strings and permutations. Each is a free function whose parameters are
// all explicit and whose only source of chance is the rnd01 it is given (the engine's, in a
// callback), so that it is as safe on worker threads, and as repeatable, as the run it is used
// in. rnd01 is any callable that returns a double in [0, 1): the solver's Random01, or a
// seeded generator of one's own.
//
// Arguments that a caller can get wrong (lengths that do not match, lower above upper, genes
// outside their bounds, a negative distribution index, a probability outside [0, 1], parents
// that are not permutations of one set) raise std::invalid_argument naming the operator and
// what was wrong. Every operator returns new genes and leaves its arguments alone.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace EA {

namespace detail {

[[noreturn]] inline void operator_error(const char* op, const std::string& what) {
    throw std::invalid_argument(std::string("EA::") + op + ": " + what);
}

// A position below n drawn uniformly; the min() guards against a source that rounds to 1.
template <class Rnd01>
std::size_t draw_index(Rnd01&& rnd01, std::size_t n) {
    return std::min(static_cast<std::size_t>(rnd01() * static_cast<double>(n)), n - 1);
}

// Two different cut points 1 <= first < second <= n (n >= 2), every pair equally likely.
template <class Rnd01>
std::pair<std::size_t, std::size_t> draw_cut_points(Rnd01&& rnd01, std::size_t n) {
    const std::size_t a = 1 + draw_index(rnd01, n);
    std::size_t b = 1 + draw_index(rnd01, n - 1);
    if (b >= a) ++b;
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

// Two different positions 0 <= first < second < n (n >= 2), every pair equally likely.
template <class Rnd01>
std::pair<std::size_t, std::size_t> draw_two_positions(Rnd01&& rnd01, std::size_t n) {
    const std::pair<std::size_t, std::size_t> cuts = draw_cut_points(rnd01, n);
    return {cuts.first - 1, cuts.second - 1};
}

// A bound, a spread or a scale given either as one number for every coordinate or as a
// container with one number per coordinate.
template <class Value>
double coordinate(const Value& value, std::size_t i) {
    if constexpr (std::is_arithmetic_v<Value>)
        return static_cast<double>(value);
    else
        return static_cast<double>(value[i]);
}

template <class Value>
void require_coordinates(const char* op, const char* name, const Value& value, std::size_t n) {
    if constexpr (!std::is_arithmetic_v<Value>) {
        if (static_cast<std::size_t>(value.size()) != n)
            operator_error(op, std::string(name) + " has " + std::to_string(value.size()) + " values for " +
                                   std::to_string(n) + " genes; give one value per gene or a single number");
    }
}

// Lower not above upper at every coordinate (which also rules out NaN). With finite_range,
// upper - lower must be finite too: the operators that scale by the range need it.
template <class Lower, class Upper>
void require_bounds(const char* op, const Lower& lower, const Upper& upper, std::size_t n, bool finite_range) {
    require_coordinates(op, "lower", lower, n);
    require_coordinates(op, "upper", upper, n);
    for (std::size_t i = 0; i < n; ++i) {
        const double lo = coordinate(lower, i);
        const double hi = coordinate(upper, i);
        if (!(lo <= hi))
            operator_error(op, "the bounds of gene " + std::to_string(i) + " are [" + std::to_string(lo) + ", " +
                                   std::to_string(hi) + "]; lower must not be above upper");
        if (finite_range && !std::isfinite(hi - lo))
            operator_error(op, "the bounds of gene " + std::to_string(i) + " are not finite; this operator scales by "
                                                                            "upper - lower and needs a finite range");
    }
}

template <class Reals, class Lower, class Upper>
void require_within(const char* op, const char* name, const Reals& genes, const Lower& lower, const Upper& upper) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(genes.size()); ++i) {
        const double x = static_cast<double>(genes[i]);
        if (!std::isfinite(x) || x < coordinate(lower, i) || x > coordinate(upper, i))
            operator_error(op, std::string(name) + " has the value " + std::to_string(x) + " at gene " +
                                   std::to_string(i) + ", outside its bounds [" +
                                   std::to_string(coordinate(lower, i)) + ", " + std::to_string(coordinate(upper, i)) +
                                   "]");
    }
}

template <class Genes>
void require_same_length(const char* op, const Genes& parent1, const Genes& parent2) {
    if (parent1.size() != parent2.size())
        operator_error(op, "the parents have " + std::to_string(parent1.size()) + " and " +
                               std::to_string(parent2.size()) + " genes; cross parents of one length");
}

inline void require_probability(const char* op, const char* name, double p) {
    if (!(p >= 0.0 && p <= 1.0)) operator_error(op, std::string(name) + " is " + std::to_string(p) + ", not in [0, 1]");
}

inline void require_nonnegative(const char* op, const char* name, double value) {
    if (!(value >= 0.0 && std::isfinite(value)))
        operator_error(op, std::string(name) + " is " + std::to_string(value) + "; it must be finite and not negative");
}

template <class Bits>
void require_bits(const char* op, const Bits& genes) {
    using Value = typename Bits::value_type;
    for (std::size_t i = 0; i < static_cast<std::size_t>(genes.size()); ++i) {
        const Value v = genes[i];
        if (!(v == Value(0) || v == Value(1)))
            operator_error(op, "gene " + std::to_string(i) + " is neither 0 nor 1");
    }
}

// Both parents hold the same distinct values (in any order). Sorting copies costs n log n,
// little beside the operator, and works for any ordered value type.
template <class Permutation>
void require_permutations(const char* op, const Permutation& parent1, const Permutation& parent2) {
    require_same_length(op, parent1, parent2);
    using Value = typename Permutation::value_type;
    std::vector<Value> first(parent1.begin(), parent1.end());
    std::vector<Value> second(parent2.begin(), parent2.end());
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    if (std::adjacent_find(first.begin(), first.end()) != first.end() ||
        std::adjacent_find(second.begin(), second.end()) != second.end())
        operator_error(op, "a parent holds a value twice; both parents must be permutations of the same values");
    if (first != second) operator_error(op, "the parents are permutations of different values");
}

// Where each value stands in a permutation, found by binary search over the sorted values.
template <class Permutation>
class PositionOfValue {
public:
    using Value = typename Permutation::value_type;

    explicit PositionOfValue(const Permutation& permutation) {
        entries.reserve(static_cast<std::size_t>(permutation.size()));
        for (std::size_t i = 0; i < static_cast<std::size_t>(permutation.size()); ++i)
            entries.emplace_back(permutation[i], i);
        std::sort(entries.begin(), entries.end());
    }

    std::size_t operator()(const Value& value) const {
        const auto found = std::lower_bound(entries.begin(), entries.end(), std::make_pair(value, std::size_t{0}));
        return found->second;
    }

private:
    std::vector<std::pair<Value, std::size_t>> entries;
};

// One value of the standard normal distribution from two draws (Box-Muller). 1 - u lies in
// (0, 1], so the logarithm is finite.
template <class Rnd01>
double standard_normal(Rnd01&& rnd01) {
    const double radius = std::sqrt(-2.0 * std::log(1.0 - rnd01()));
    const double angle = 2.0 * 3.14159265358979323846 * rnd01();
    return radius * std::cos(angle);
}

}  // namespace detail

// ---- real vectors within bounds ------------------------------------------------------------
//
// Reals is any random-access container of double (std::vector<double>, std::array<double, N>).
// lower and upper are each a single number for every gene or a container with one number per
// gene. Every result lies within [lower, upper] at every gene; the genes handed in must lie
// there too (and be finite).

// Fills every gene of `genes`, as it is sized, with a value drawn uniformly from its bounds.
// The bounds must have a finite range.
template <class Reals, class Rnd01, class Lower, class Upper>
void init_uniform_reals(Reals& genes, Rnd01&& rnd01, const Lower& lower, const Upper& upper) {
    const auto n = static_cast<std::size_t>(genes.size());
    detail::require_bounds("init_uniform_reals", lower, upper, n, true);
    for (std::size_t i = 0; i < n; ++i) {
        const double lo = detail::coordinate(lower, i);
        const double hi = detail::coordinate(upper, i);
        genes[i] = std::min(lo + (hi - lo) * rnd01(), hi);
    }
}

// Simulated binary crossover in its bounded form (Deb and Agrawal, as in the NSGA-II and
// NSGA-III studies), giving both children. Each gene pair is crossed with the probability
// `probability` (0.5 in the studies) and passed on unchanged otherwise; values closer than
// 1e-14 are passed on unchanged too. A crossed pair spreads around its mean by a factor whose
// distribution narrows as the distribution index eta (>= 0) grows, limited so that both
// children stay within the bounds, and the two children take the two values in random order.
// The spread is symmetric: the children's mean equals the parents' unless a bound clips it.
template <class Reals, class Rnd01, class Lower, class Upper>
std::pair<Reals, Reals> sbx_crossover_pair(const Reals& parent1, const Reals& parent2, Rnd01&& rnd01,
                                           const Lower& lower, const Upper& upper, double eta, double probability) {
    constexpr const char* op = "sbx_crossover";
    detail::require_same_length(op, parent1, parent2);
    const auto n = static_cast<std::size_t>(parent1.size());
    detail::require_bounds(op, lower, upper, n, false);
    detail::require_within(op, "parent1", parent1, lower, upper);
    detail::require_within(op, "parent2", parent2, lower, upper);
    detail::require_nonnegative(op, "eta", eta);
    detail::require_probability(op, "probability", probability);

    Reals child1 = parent1;
    Reals child2 = parent2;
    const double exponent = 1.0 / (eta + 1.0);
    // The spread factor for one side of the pair; beta measures the room left to the bound
    // on that side in units of the parents' half distance.
    const auto spread = [eta, exponent](double u, double beta) {
        const double alpha = 2.0 - std::pow(beta, -(eta + 1.0));
        return u <= 1.0 / alpha ? std::pow(u * alpha, exponent) : std::pow(1.0 / (2.0 - u * alpha), exponent);
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (rnd01() > probability || probability == 0.0) continue;
        // Identical values cannot spread; the bound-relative betas would divide by zero.
        if (std::fabs(parent1[i] - parent2[i]) <= 1e-14) continue;
        const double lo = detail::coordinate(lower, i);
        const double hi = detail::coordinate(upper, i);
        const double y1 = std::min(parent1[i], parent2[i]);
        const double y2 = std::max(parent1[i], parent2[i]);
        const double u = rnd01();
        const double low_child = 0.5 * ((y1 + y2) - spread(u, 1.0 + 2.0 * (y1 - lo) / (y2 - y1)) * (y2 - y1));
        const double high_child = 0.5 * ((y1 + y2) + spread(u, 1.0 + 2.0 * (hi - y2) / (y2 - y1)) * (y2 - y1));
        const double c1 = std::clamp(low_child, lo, hi);
        const double c2 = std::clamp(high_child, lo, hi);
        if (rnd01() <= 0.5) {
            child1[i] = c2;
            child2[i] = c1;
        } else {
            child1[i] = c1;
            child2[i] = c2;
        }
    }
    return {std::move(child1), std::move(child2)};
}

// The same crossover, returning one of the two children, chosen at random by one more draw
// (the engine's crossover callback makes one child).
template <class Reals, class Rnd01, class Lower, class Upper>
Reals sbx_crossover(const Reals& parent1, const Reals& parent2, Rnd01&& rnd01, const Lower& lower,
                    const Upper& upper, double eta, double probability) {
    std::pair<Reals, Reals> children = sbx_crossover_pair(parent1, parent2, rnd01, lower, upper, eta, probability);
    return rnd01() < 0.5 ? std::move(children.first) : std::move(children.second);
}

// Polynomial mutation in its bounded form (Deb and Goyal, as in the NSGA-II and NSGA-III
// studies): each gene is changed with the probability `probability` (1/n is the usual choice)
// by a perturbation whose distribution narrows as the distribution index eta (>= 0) grows and
// which is scaled so that the gene stays within its bounds. The bounds must have a finite range;
// a gene whose bounds coincide stays as it is.
template <class Reals, class Rnd01, class Lower, class Upper>
Reals polynomial_mutation(const Reals& genes, Rnd01&& rnd01, const Lower& lower, const Upper& upper, double eta,
                          double probability) {
    constexpr const char* op = "polynomial_mutation";
    const auto n = static_cast<std::size_t>(genes.size());
    detail::require_bounds(op, lower, upper, n, true);
    detail::require_within(op, "genes", genes, lower, upper);
    detail::require_nonnegative(op, "eta", eta);
    detail::require_probability(op, "probability", probability);

    Reals mutant = genes;
    const double exponent = 1.0 / (eta + 1.0);
    for (std::size_t i = 0; i < n; ++i) {
        if (rnd01() > probability || probability == 0.0) continue;
        const double lo = detail::coordinate(lower, i);
        const double hi = detail::coordinate(upper, i);
        const double range = hi - lo;
        if (range == 0.0) continue;
        const double y = mutant[i];
        const double delta1 = (y - lo) / range;
        const double delta2 = (hi - y) / range;
        const double u = rnd01();
        double deltaq;
        if (u <= 0.5) {
            const double value = 2.0 * u + (1.0 - 2.0 * u) * std::pow(1.0 - delta1, eta + 1.0);
            deltaq = std::pow(value, exponent) - 1.0;
        } else {
            const double value = 2.0 * (1.0 - u) + 2.0 * (u - 0.5) * std::pow(1.0 - delta2, eta + 1.0);
            deltaq = 1.0 - std::pow(value, exponent);
        }
        mutant[i] = std::clamp(y + deltaq * range, lo, hi);
    }
    return mutant;
}

// Blend crossover (BLX-alpha, Eshelman and Schaffer): each gene of the child is drawn
// uniformly from the parents' interval widened by alpha (>= 0) times its length on either
// side, then clipped to the bounds. alpha = 0 keeps the child between its parents; 0.5 is the
// usual choice.
template <class Reals, class Rnd01, class Lower, class Upper>
Reals blend_crossover(const Reals& parent1, const Reals& parent2, Rnd01&& rnd01, const Lower& lower,
                      const Upper& upper, double alpha) {
    constexpr const char* op = "blend_crossover";
    detail::require_same_length(op, parent1, parent2);
    const auto n = static_cast<std::size_t>(parent1.size());
    detail::require_bounds(op, lower, upper, n, false);
    detail::require_within(op, "parent1", parent1, lower, upper);
    detail::require_within(op, "parent2", parent2, lower, upper);
    detail::require_nonnegative(op, "alpha", alpha);

    Reals child = parent1;
    for (std::size_t i = 0; i < n; ++i) {
        const double y1 = std::min(parent1[i], parent2[i]);
        const double y2 = std::max(parent1[i], parent2[i]);
        const double widening = alpha * (y2 - y1);
        const double value = (y1 - widening) + (y2 - y1 + 2.0 * widening) * rnd01();
        child[i] = std::clamp(value, detail::coordinate(lower, i), detail::coordinate(upper, i));
    }
    return child;
}

// Gaussian mutation: each gene is changed with the probability `probability` by adding a
// normally distributed step of mean 0 and standard deviation sigma (one number, or one per
// gene; finite, >= 0), then clipped to its bounds. The bounds may be infinite. Each changed
// gene takes two draws (Box-Muller).
template <class Reals, class Rnd01, class Lower, class Upper, class Sigma>
Reals gaussian_mutation(const Reals& genes, Rnd01&& rnd01, const Lower& lower, const Upper& upper,
                        const Sigma& sigma, double probability) {
    constexpr const char* op = "gaussian_mutation";
    const auto n = static_cast<std::size_t>(genes.size());
    detail::require_bounds(op, lower, upper, n, false);
    detail::require_within(op, "genes", genes, lower, upper);
    detail::require_coordinates(op, "sigma", sigma, n);
    for (std::size_t i = 0; i < n; ++i) detail::require_nonnegative(op, "sigma", detail::coordinate(sigma, i));
    detail::require_probability(op, "probability", probability);

    Reals mutant = genes;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(rnd01() < probability)) continue;
        const double step = detail::coordinate(sigma, i) * detail::standard_normal(rnd01);
        mutant[i] = std::clamp(mutant[i] + step, detail::coordinate(lower, i), detail::coordinate(upper, i));
    }
    return mutant;
}

// ---- sequences: bit strings, and any genes crossed position by position ---------------------
//
// The three crossovers below work on any random-access container (bits of
// std::vector<bool>, std::vector<char> or std::vector<int>, but also reals or symbols): every
// gene of the child is the gene of one of the parents at the same position.

// Random bits: fills every gene of `genes`, as it is sized, with 1 with probability p and 0
// otherwise.
template <class Bits, class Rnd01>
void init_random_bits(Bits& genes, Rnd01&& rnd01, double p) {
    detail::require_probability("init_random_bits", "p", p);
    using Value = typename Bits::value_type;
    for (std::size_t i = 0; i < static_cast<std::size_t>(genes.size()); ++i)
        genes[i] = rnd01() < p ? Value(1) : Value(0);
}

// Uniform crossover: each gene comes from parent2 with the probability `probability`
// (independently; 0.5 is the usual choice) and from parent1 otherwise.
template <class Genes, class Rnd01>
Genes uniform_crossover(const Genes& parent1, const Genes& parent2, Rnd01&& rnd01, double probability) {
    detail::require_same_length("uniform_crossover", parent1, parent2);
    detail::require_probability("uniform_crossover", "probability", probability);
    Genes child = parent1;
    for (std::size_t i = 0; i < static_cast<std::size_t>(child.size()); ++i)
        if (rnd01() < probability) child[i] = parent2[i];
    return child;
}

// One-point crossover: the child is parent1 up to a cut point and parent2 from there on. The
// cut lies after one of the first n - 1 genes, each equally likely, so both parents give at
// least one gene; parents of fewer than two genes give a copy of parent1.
template <class Genes, class Rnd01>
Genes one_point_crossover(const Genes& parent1, const Genes& parent2, Rnd01&& rnd01) {
    detail::require_same_length("one_point_crossover", parent1, parent2);
    Genes child = parent1;
    const auto n = static_cast<std::size_t>(child.size());
    if (n < 2) return child;
    const std::size_t cut = 1 + detail::draw_index(rnd01, n - 1);
    for (std::size_t i = cut; i < n; ++i) child[i] = parent2[i];
    return child;
}

// Two-point crossover: the child is parent1 with one stretch [first, second) taken from
// parent2, where 1 <= first < second <= n, every such pair equally likely (so the first gene
// always comes from parent1). Parents of fewer than two genes give a copy of parent1.
template <class Genes, class Rnd01>
Genes two_point_crossover(const Genes& parent1, const Genes& parent2, Rnd01&& rnd01) {
    detail::require_same_length("two_point_crossover", parent1, parent2);
    Genes child = parent1;
    const auto n = static_cast<std::size_t>(child.size());
    if (n < 2) return child;
    const auto [first, second] = detail::draw_cut_points(rnd01, n);
    for (std::size_t i = first; i < second; ++i) child[i] = parent2[i];
    return child;
}

// Bit-flip mutation: each bit is flipped with the probability `rate` (independently; 1/n is
// the usual choice). Every gene must be 0 or 1.
template <class Bits, class Rnd01>
Bits bit_flip_mutation(const Bits& genes, Rnd01&& rnd01, double rate) {
    detail::require_bits("bit_flip_mutation", genes);
    detail::require_probability("bit_flip_mutation", "rate", rate);
    using Value = typename Bits::value_type;
    Bits mutant = genes;
    for (std::size_t i = 0; i < static_cast<std::size_t>(mutant.size()); ++i)
        if (rnd01() < rate) mutant[i] = static_cast<Value>(mutant[i]) == Value(0) ? Value(1) : Value(0);
    return mutant;
}

// ---- permutations ---------------------------------------------------------------------------
//
// Permutation is any random-access container of distinct, ordered values (std::vector<int>
// holding 0..n-1, or any other set). The crossovers check that both parents are permutations
// of the same values; every result is again a permutation of them.

// A random permutation of 0..n-1, n being the size of `genes`, every order equally likely
// (Fisher-Yates).
template <class Permutation, class Rnd01>
void init_random_permutation(Permutation& genes, Rnd01&& rnd01) {
    using Value = typename Permutation::value_type;
    const auto n = static_cast<std::size_t>(genes.size());
    for (std::size_t i = 0; i < n; ++i) genes[i] = static_cast<Value>(i);
    for (std::size_t i = n; i > 1; --i) {
        const std::size_t j = detail::draw_index(rnd01, i);
        std::swap(genes[i - 1], genes[j]);
    }
}

// Order crossover (OX1, Davis): the child keeps parent1's stretch from position i to position
// j in place (both included, i < j, every pair equally likely) and fills the other positions,
// starting right after the stretch and wrapping round, with the remaining values in the order
// in which they follow the stretch in parent2. Parents of fewer than two genes give a copy of
// parent1.
template <class Permutation, class Rnd01>
Permutation order_crossover(const Permutation& parent1, const Permutation& parent2, Rnd01&& rnd01) {
    detail::require_permutations("order_crossover", parent1, parent2);
    Permutation child = parent1;
    const auto n = static_cast<std::size_t>(child.size());
    if (n < 2) return child;
    const auto [i, j] = detail::draw_two_positions(rnd01, n);
    const std::size_t first = i;
    const std::size_t second = j + 1;
    using Value = typename Permutation::value_type;
    std::vector<Value> kept(parent1.begin() + static_cast<std::ptrdiff_t>(first),
                            parent1.begin() + static_cast<std::ptrdiff_t>(second));
    std::sort(kept.begin(), kept.end());
    std::size_t target = second % n;
    for (std::size_t k = 0; k < n; ++k) {
        const Value& value = parent2[(second + k) % n];
        if (std::binary_search(kept.begin(), kept.end(), value)) continue;
        child[target] = value;
        target = (target + 1) % n;
    }
    return child;
}

// Partially mapped crossover (PMX, Goldberg and Lingle): the child keeps parent1's stretch
// from position i to position j in place (both included, i < j, every pair equally likely);
// every other position takes parent2's value there, or, where that value is already in the
// stretch, the value it maps to through the stretch (parent1's value at a position maps to
// parent2's at the same position), followed until it leaves the stretch. Parents of fewer than
// two genes give a copy of parent1.
template <class Permutation, class Rnd01>
Permutation pmx_crossover(const Permutation& parent1, const Permutation& parent2, Rnd01&& rnd01) {
    detail::require_permutations("pmx_crossover", parent1, parent2);
    Permutation child = parent1;
    const auto n = static_cast<std::size_t>(child.size());
    if (n < 2) return child;
    const auto [first, last] = detail::draw_two_positions(rnd01, n);
    const auto in_stretch = [lo = first, hi = last](std::size_t at) { return at >= lo && at <= hi; };
    const detail::PositionOfValue<Permutation> position_in_parent1(parent1);
    for (std::size_t k = 0; k < n; ++k) {
        if (in_stretch(k)) continue;
        typename Permutation::value_type value = parent2[k];
        while (in_stretch(position_in_parent1(value))) value = parent2[position_in_parent1(value)];
        child[k] = value;
    }
    return child;
}

// Swap mutation: two different positions, every pair equally likely, exchange their values.
// Works on any container; genes of fewer than two values are returned unchanged.
template <class Genes, class Rnd01>
Genes swap_mutation(const Genes& genes, Rnd01&& rnd01) {
    Genes mutant = genes;
    const auto n = static_cast<std::size_t>(mutant.size());
    if (n < 2) return mutant;
    const auto [i, j] = detail::draw_two_positions(rnd01, n);
    std::swap(mutant[i], mutant[j]);
    return mutant;
}

// Inversion mutation: the stretch between two different positions i < j (every pair equally
// likely), both included, is reversed. Works on any container; genes of fewer than two values
// are returned unchanged.
template <class Genes, class Rnd01>
Genes inversion_mutation(const Genes& genes, Rnd01&& rnd01) {
    Genes mutant = genes;
    const auto n = static_cast<std::size_t>(mutant.size());
    if (n < 2) return mutant;
    const auto [i, j] = detail::draw_two_positions(rnd01, n);
    std::reverse(mutant.begin() + static_cast<std::ptrdiff_t>(i), mutant.begin() + static_cast<std::ptrdiff_t>(j + 1));
    return mutant;
}

}  // namespace EA

#endif
