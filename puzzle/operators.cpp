/*
 * Creates, mutates and recombines candidates while keeping each group of five genes a permutation
 * of 0 to 4. Initialisation establishes that rule by shuffling ordered groups, mutation swaps only
 * inside a group, and crossover cuts only between groups, so no repair step is needed.
 */
#include "operators.hpp"

#include <cstdlib>
#include <utility>

namespace {

void zamichej_skupinu(Reseni& p, int zacatek, const std::function<int(void)>& losuj) {
    for (int j = 1; j < 5; ++j) {
        // Needs non-negative draws: a negative remainder would index before the group.
        const int r = losuj() % (j + 1);
        if (r != j) std::swap(p[zacatek + j], p[zacatek + r]);
    }
}

}  // namespace

// glibc's rand() locks its state, so worker threads may initialise candidates at once.
void inicializuj_chromozom(Reseni& p, const std::function<double(void)>& /*rnd01*/) {
    inicializuj_chromozom_z(p, [] { return std::rand(); });
}

void inicializuj_chromozom_z(Reseni& p, const std::function<int(void)>& losuj) {
    p.resize(15);
    for (int k = 0; k < 15; ++k) p[k] = k % 5;
    zamichej_skupinu(p, 0, losuj);
    zamichej_skupinu(p, atrakce, losuj);
    zamichej_skupinu(p, vek, losuj);
}

Reseni mutace(const Reseni& X, const std::function<double(void)>& rnd01, double /*shrink_scale*/) {
    Reseni mutovany = X;
    const int indexmutace1 = static_cast<int>(rnd01() * 15.0);
    // With rnd01 in [0, 1), a first draw of 0.5 gives position 7 and group 1, so the partner lies
    // in 5 to 9; equal positions leave the copy unchanged.
    const int skupina = indexmutace1 / 5;
    const int indexmutace2 = skupina * 5 + static_cast<int>(rnd01() * 5.0);
    const int pom = mutovany[indexmutace1];
    mutovany[indexmutace1] = mutovany[indexmutace2];
    mutovany[indexmutace2] = pom;
    return mutovany;
}

Reseni krizeni(const Reseni& rodic1, const Reseni& rodic2, const std::function<double(void)>& rnd01) {
    Reseni potomek(15, 0);
    const int indexkrizeni = rnd01() < 0.5 ? 5 : 10;
    for (int k = 0; k < indexkrizeni; ++k) potomek[k] = rodic1[k];
    for (int k = indexkrizeni; k < 15; ++k) potomek[k] = rodic2[k];
    return potomek;
}
