#include <iostream>

#include <ea/chronometer.hpp>

#include "encoding.hpp"
#include "program.hpp"
#include "report.hpp"

int main() {
    EA::Chronometer timer;
    timer.tic();

    GA ga;
    nastav_ga(ga);
    ga.solve();

    std::cout << "Doba behu GA: " << timer.toc() << " sec.\n";
    std::cout << "Nejlepsi reseni:\n";
    tisk_jedince(ga.last_generation.chromosomes[ga.last_generation.best_chromosome_index].genes);
    return 0;
}
