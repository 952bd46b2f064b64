#ifndef PUZZLE_OPERATORS_HPP
#define PUZZLE_OPERATORS_HPP

#include <functional>

#include "encoding.hpp"

// Fills p with 15 genes, each group a permutation shuffled with std::rand; rnd01 is unused.
void inicializuj_chromozom(Reseni& p, const std::function<double(void)>& rnd01);

// As inicializuj_chromozom, with the shuffle drawing its integers from `losuj`.
void inicializuj_chromozom_z(Reseni& p, const std::function<int(void)>& losuj);

// Exchanges two genes of one group; shrink_scale is unused.
Reseni mutace(const Reseni& X, const std::function<double(void)>& rnd01, double shrink_scale);

// Foods from rodic1 and ages from rodic2; the attractions come from either parent.
Reseni krizeni(const Reseni& rodic1, const Reseni& rodic2, const std::function<double(void)>& rnd01);

#endif
