#ifndef EA_PROBLEMS_ZDT_HPP
#define EA_PROBLEMS_ZDT_HPP

// The ZDT problems: two objectives.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common.hpp"

namespace EA {
namespace problems {

// ---- two objectives: ZDT ------------------------------------------------------------------

// ZDT1, ZDT2, ZDT3, ZDT4 and ZDT6 of Zitzler, Deb and Thiele (2000), two objectives, x in
// [0, 1]^n except ZDT4, whose x_2..x_n lie in [-5, 5]. ZDT5 (bit strings) is left out. The
// true fronts lie where g = 1: f2 = 1 - sqrt(f1) (ZDT1, ZDT4), 1 - f1^2 (ZDT2, and ZDT6 with
// f1 from about 0.2808 to 1), and the five pieces of 1 - sqrt(f1) - f1 sin(10 pi f1) that are
// non-dominated (ZDT3).
class Zdt : public detail::Box {
public:
    // n = 0 takes the published sizes: 30 variables for ZDT1-3, 10 for ZDT4 and ZDT6.
    explicit Zdt(int number, std::size_t n = 0) : id(number) {
        if (number < 1 || number > 6 || number == 5)
            detail::problem_error("Zdt", "the problem number is " + std::to_string(number) +
                                             "; ZDT has the real-valued problems 1, 2, 3, 4 and 6");
        if (n == 0) n = number <= 3 ? 30 : 10;
        if (n < 2) detail::problem_error("Zdt", "ZDT" + std::to_string(number) + " needs at least 2 variables, got " +
                                                    std::to_string(n));
        lower.assign(n, number == 4 ? -5.0 : 0.0);
        upper.assign(n, number == 4 ? 5.0 : 1.0);
        lower[0] = 0.0;
        upper[0] = 1.0;
    }

    int number() const { return id; }
    std::string name() const { return "ZDT" + std::to_string(id); }
    std::size_t objective_count() const { return 2; }

    Point objectives(const std::vector<double>& x) const {
        require_within_bounds("Zdt", [this] { return name(); }, x);
        const double n = static_cast<double>(x.size());
        const double f1 = id == 6 ? zdt6_f1(x[0]) : x[0];
        double sum = 0.0;
        double g = 0.0;
        if (id == 4) {
            for (std::size_t i = 1; i < x.size(); ++i) sum += x[i] * x[i] - 10.0 * std::cos(4.0 * detail::pi * x[i]);
            g = 1.0 + 10.0 * (n - 1.0) + sum;
        } else {
            for (std::size_t i = 1; i < x.size(); ++i) sum += x[i];
            g = id == 6 ? 1.0 + 9.0 * std::pow(sum / (n - 1.0), 0.25) : 1.0 + 9.0 * sum / (n - 1.0);
        }
        return {f1, g * front_shape(f1 / g, f1)};
    }

    // divisions + 1 values of f1, evenly spaced over the front's range; ZDT3 keeps those of
    // its five non-dominated pieces.
    Front reference_front(std::size_t divisions) const {
        detail::require_divisions("Zdt", divisions);
        const double first = id == 6 ? zdt6_f1_minimum() : 0.0;
        Front front;
        for (std::size_t i = 0; i <= divisions; ++i) {
            const double f1 = i == divisions ? 1.0
                                             : first + (1.0 - first) * static_cast<double>(i) /
                                                           static_cast<double>(divisions);
            front.push_back({f1, front_shape(f1, f1)});
        }
        return id == 3 ? detail::non_dominated(front) : front;
    }

    // The smallest f1 of ZDT6, 1 - exp(-4 x) sin^6(6 pi x) at tan(6 pi x) = 9 pi.
    static double zdt6_f1_minimum() { return zdt6_f1(std::atan(9.0 * detail::pi) / (6.0 * detail::pi)); }

private:
    static double zdt6_f1(double x1) {
        return 1.0 - std::exp(-4.0 * x1) * std::pow(std::sin(6.0 * detail::pi * x1), 6.0);
    }

    // f2 / g as a function of r = f1 / g (and of f1 itself for ZDT3's waves).
    double front_shape(double r, double f1) const {
        switch (id) {
            case 2:
            case 6: return 1.0 - r * r;
            case 3: return 1.0 - std::sqrt(r) - r * std::sin(10.0 * detail::pi * f1);
            default: return 1.0 - std::sqrt(r);
        }
    }

    int id;
};

}  // namespace problems
}  // namespace EA

#endif
