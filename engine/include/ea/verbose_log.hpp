#ifndef EA_VERBOSE_LOG_HPP
#define EA_VERBOSE_LOG_HPP

// The engine's own printing, when its verbose setting is on. Workers print while they breed,
// several at once, so every line is put together first and then written whole under one lock:
// lines of different workers never mix. Numbers are formatted as the standard output stream
// is set to format them, as if they were written to it directly.

#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace EA {

namespace verbose_detail {

inline std::mutex& output_mutex() {
    static std::mutex lock;
    return lock;
}

// A stream that formats as std::cout is set to.
inline std::ostringstream formatted_like_cout() {
    std::ostringstream text;
    text.flags(std::cout.flags());
    text.precision(std::cout.precision());
    text.fill(std::cout.fill());
    text.imbue(std::cout.getloc());
    return text;
}

inline void write_whole(const std::string& text) {
    const std::lock_guard<std::mutex> lock(output_mutex());
    std::cout << text;
}

}  // namespace verbose_detail

inline const char* banner() { return "**************************************"; }

// Writes the parts, in order, and a line break after each line that they end; several lines may
// be written as one block.
template <class... Parts>
void verbose_lines(const Parts&... parts) {
    std::ostringstream text = verbose_detail::formatted_like_cout();
    (text << ... << parts);
    verbose_detail::write_whole(text.str());
}

// "Transfered elites: 4, 1, 9": the 1-based positions of the elites in the generation they
// were chosen from, the first elite_count entries of `chosen`.
inline void print_elites(const std::vector<int>& chosen, int elite_count) {
    std::ostringstream text = verbose_detail::formatted_like_cout();
    text << "Transfered elites: ";
    for (int i = 0; i < elite_count && i < static_cast<int>(chosen.size()); ++i)
        text << (i == 0 ? "" : ", ") << chosen[static_cast<std::size_t>(i)] + 1;
    text << "\n";
    verbose_detail::write_whole(text.str());
}

// The banner of a run's start, with the settings that shape its generations.
template <class Solver>
void print_start_banner(const Solver& s) {
    verbose_lines(banner(), "\n", "*             GA started             *\n", banner(), "\n",  //
                  "population: ", s.population, "\n", "elite_count: ", s.elite_count, "\n",          //
                  "crossover_fraction: ", s.crossover_fraction, "\n", "mutation_rate: ", s.mutation_rate, "\n",
                  banner(), "\n");
}

}  // namespace EA

#endif
