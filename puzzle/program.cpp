/*
 * Binds the puzzle's operators, scoring and reporting to the genetic solver, which calls them back
 * while solving.
 */
#include "program.hpp"

#include "operators.hpp"
#include "report.hpp"

void nastav_ga(GA& ga) {
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.multi_threading = true;
    ga.idle_delay_us = 1;
    ga.verbose = false;
    ga.population = 200;
    ga.generation_max = 500;
    ga.calculate_SO_total_fitness = finalni_fitness;
    ga.init_genes = inicializuj_chromozom;
    ga.eval_solution = ohodnot_reseni;
    ga.mutate = mutace;
    ga.crossover = krizeni;
    ga.SO_report_generation = statistika_generace;
    // Both limits lie above generation_max, so a count of stalled generations cannot reach them
    // first.
    ga.best_stall_max = 1000;
    ga.average_stall_max = 1000;
    ga.elite_count = 100;
    ga.crossover_fraction = 0.8;
    ga.mutation_rate = 0.4;
}
