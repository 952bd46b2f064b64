#ifndef PUZZLE_ENCODING_HPP
#define PUZZLE_ENCODING_HPP

#include <vector>

#include <ea/genetic.hpp>

// One candidate: 15 codes in three groups of five, one code per child in each group.
// Positions 0-4 hold the foods, atrakce..atrakce+4 the attractions, vek..vek+4 the ages.
using Reseni = std::vector<int>;

struct Predpocit_fitness {
    int pocet_neuspesnych_pravidel = 0;
};

using GA = EA::Genetic<Reseni, Predpocit_fitness>;
using Gen_Type = EA::GenerationType<Reseni, Predpocit_fitness>;

inline constexpr int atrakce = 5;
inline constexpr int vek = 10;

// Counts the broken clues into c; never rejects a candidate. Expects 15 genes.
bool ohodnot_reseni(const Reseni& p, Predpocit_fitness& c);

double finalni_fitness(const GA::thisChromosomeType& X);

#endif
