#include <cstring>
#include <iostream>

#include <ea/chronometer.hpp>

#include "encoding.hpp"
#include "program.hpp"
#include "report.hpp"

// Without arguments the run of the puzzle's fixed settings; --recommended adds the engine's
// recommended setup (threads only where they pay, a random stream per place).
int main(int argc, char** argv) {
    const bool recommended = argc == 2 && std::strcmp(argv[1], "--recommended") == 0;
    if (argc > 1 && !recommended) {
        std::cerr << "Neznamy argument: " << argv[1] << "\nPouziti: puzzle [--recommended]\n";
        return 2;
    }

    EA::Chronometer timer;
    timer.tic();

    GA ga;
    nastav_ga(ga);
    if (recommended) ga.use_recommended_settings();
    ga.solve();

    std::cout << "Doba behu GA: " << timer.toc() << " sec.\n";
    std::cout << "Nejlepsi reseni:\n";
    tisk_jedince(ga.last_generation.chromosomes[ga.last_generation.best_chromosome_index].genes);
    return 0;
}
