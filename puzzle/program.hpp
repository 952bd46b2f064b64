#ifndef PUZZLE_PROGRAM_HPP
#define PUZZLE_PROGRAM_HPP

#include "encoding.hpp"

// Stores the run's settings and callbacks in a solver built with its defaults: mode SOGA,
// 200 members, 100 elites, crossover fraction 0.8, mutation rate 0.4, 500 generations on
// worker threads, and the puzzle's callbacks with statistika_generace as the report.
void nastav_ga(GA& ga);

#endif
