#ifndef EA_CHECKPOINT_HPP
#define EA_CHECKPOINT_HPP

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <istream>
#include <limits>
#include <locale>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#define EA_CHECKPOINT_POSIX 1
#endif

#include "matrix.hpp"
#include "pareto.hpp"
#include "records.hpp"
#include "reference_directions.hpp"
#include "serialization.hpp"
#include "single_objective.hpp"

// A run's state after a whole generation, as a text file that a later process can continue from.
//
//   ea-checkpoint 1
//   mode SOGA
//   population 10
//   N_robj 0
//   generation_step 12
//   ...                                 one labelled field per line, in a fixed order
//   member 0 total_cost 0x1p-3 objectives 0 data <what write_member wrote>
//   ...
//   checksum fnv1a64 3f2a9c0d1e7b4a55   FNV-1a (64 bits) of every byte before this line
//
// Numbers are written by EA::serial (floating point in exact hexadecimal). The file is written
// beside the old one (through a symbolic link: beside the file it leads to) under a temporary
// name, flushed to the disk and renamed over it, so a crash while writing leaves the previous
// checkpoint as it was. It is read back one bounded line at a time and checked whole before the
// solver takes any of it.
namespace EA {

inline constexpr const char* checkpoint_format_name = "ea-checkpoint";
inline constexpr int checkpoint_format_version = 1;

// How long a line of a checkpoint may be. Every line but a member's holds the values that its
// field announces, at most checkpoint_value_max_bytes each (the engine writes 25 at most; the
// rest is room for numbers typed in decimal by hand). What write_member writes cannot be
// foreseen, so a member's whole line has a bound of its own, which save_checkpoint enforces
// too. The loader reads one bounded line at a time: a file that holds more than its counts
// allow is refused where it passes them, before it is read whole.
inline constexpr std::size_t checkpoint_value_max_bytes = 64;
inline constexpr std::size_t checkpoint_member_line_max_bytes = std::size_t(64) << 20;

// Everything the next generation step reads, apart from the settings and callbacks.
template <typename GeneType, typename MiddleCostType>
struct CheckpointState {
    GA_MODE problem_mode = GA_MODE::SOGA;
    unsigned int population = 0;
    unsigned int N_robj = 0;
    int generation_step = -1;
    int average_stall_count = 0;
    int best_stall_count = 0;
    std::mt19937_64 rng;
    std::vector<double> ideal_objectives;
    Matrix extreme_objectives;
    std::vector<double> scalarized_objectives_min;
    unsigned int reference_vector_divisions = 0;
    // The divisions the engine chose itself and the reduced-objective count it chose them for
    // (0: the setting holds the user's value), and the divisions the directions were built with.
    unsigned int chosen_divisions = 0;
    unsigned int divisions_chosen_for = 0;
    Matrix reference_vectors;
    unsigned int reference_vectors_divisions = 0;
    std::vector<GenerationType_SO_abstract<GeneType, MiddleCostType>> generations_so_abs;
    GenerationType<GeneType, MiddleCostType> last_generation;
};

template <typename GeneType, typename MiddleCostType>
using WriteMember = std::function<void(std::ostream&, const GeneType&, const MiddleCostType&)>;
template <typename GeneType, typename MiddleCostType>
using ReadMember = std::function<void(std::istream&, GeneType&, MiddleCostType&)>;

// What the loading solver is set for. objective_count_mismatch (many-objective mode) returns
// why the stored run's objectives do not fit the solver's callbacks, or an empty text.
template <typename GeneType, typename MiddleCostType>
struct CheckpointExpectations {
    GA_MODE problem_mode = GA_MODE::SOGA;
    unsigned int population = 0;
    std::function<std::string(const CheckpointState<GeneType, MiddleCostType>&)> objective_count_mismatch;
};

namespace checkpoint_detail {

inline constexpr std::uint64_t fnv1a64_basis = 0xcbf29ce484222325ull;

// FNV-1a continued over more bytes, so that a file read in parts gets the checksum of the whole.
inline std::uint64_t fnv1a64_continue(std::uint64_t hash, const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

inline std::uint64_t fnv1a64(const char* data, std::size_t size) { return fnv1a64_continue(fnv1a64_basis, data, size); }

inline std::string hex64(std::uint64_t value) {
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = "0123456789abcdef"[value & 0xfu];
    return text;
}

inline const char* mode_name(GA_MODE mode) {
    switch (mode) {
        case GA_MODE::SOGA: return "SOGA";
        case GA_MODE::IGA: return "IGA";
        case GA_MODE::NSGA_III: return "NSGA_III";
    }
    return "unknown";
}

inline bool mode_from_name(const std::string& name, GA_MODE& mode) {
    for (GA_MODE m : {GA_MODE::SOGA, GA_MODE::IGA, GA_MODE::NSGA_III})
        if (name == mode_name(m)) {
            mode = m;
            return true;
        }
    return false;
}

inline bool is_single_objective(GA_MODE mode) { return mode != GA_MODE::NSGA_III; }

// A text fit for an error message: short, one line.
inline std::string excerpt(const std::string& text) {
    std::string shown = text.substr(0, 40);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7f) c = '?';
    return shown + (text.size() > 40 ? "..." : "");
}

// ---- writing -------------------------------------------------------------------------------

class CheckpointWriter {
    std::string text;

    void end_line(std::string line) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line;
        text += '\n';
    }

public:
    template <typename... T>
    void field(const char* label, const T&... values) {
        std::ostringstream line;
        line.imbue(std::locale::classic());
        line << label << ' ';
        (serial::write(line, values), ...);
        end_line(line.str());
    }

    void raw_field(const std::string& label, const std::string& rest) { end_line(label + ' ' + rest); }

    void matrix(const char* label, const Matrix& m) {
        field(label, m.get_n_rows(), m.get_n_cols());
        std::vector<double> row;
        for (unsigned int r = 0; r < m.get_n_rows(); ++r) {
            m.get_row(r, row);
            std::ostringstream line;
            line << "row ";
            serial::write(line, r);
            for (double x : row) serial::write(line, x);
            end_line(line.str());
        }
    }

    // The text with its checksum line.
    std::string finish() {
        const std::uint64_t hash = fnv1a64(text.data(), text.size());
        return text + "checksum fnv1a64 " + hex64(hash) + "\n";
    }
};

template <typename GeneType, typename MiddleCostType>
std::string member_data(const WriteMember<GeneType, MiddleCostType>& write_member,
                        const ChromosomeType<GeneType, MiddleCostType>& X, std::size_t index) {
    std::ostringstream data;
    data.imbue(std::locale::classic());
    write_member(data, X.genes, X.middle_costs);
    if (!data) throw std::runtime_error("save_checkpoint: write_member failed on member " + std::to_string(index));
    std::string text = data.str();
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.find('\n') != std::string::npos || text.find('\r') != std::string::npos)
        throw std::runtime_error("save_checkpoint: write_member wrote a line break for member " +
                                 std::to_string(index) +
                                 "; a member must fit on one line (EA::serial::write escapes line breaks in strings)");
    return text;
}

template <typename GeneType, typename MiddleCostType>
std::string checkpoint_text(const CheckpointState<GeneType, MiddleCostType>& s,
                            const WriteMember<GeneType, MiddleCostType>& write_member) {
    CheckpointWriter w;
    w.raw_field(checkpoint_format_name, std::to_string(checkpoint_format_version));
    w.raw_field("mode", mode_name(s.problem_mode));
    w.field("population", s.population);
    w.field("N_robj", s.N_robj);
    w.field("generation_step", s.generation_step);
    w.field("average_stall_count", s.average_stall_count);
    w.field("best_stall_count", s.best_stall_count);
    std::ostringstream engine;
    engine.imbue(std::locale::classic());
    engine << s.rng;
    w.raw_field("random_engine", engine.str());
    w.field("ideal_objectives", s.ideal_objectives);
    w.matrix("extreme_objectives", s.extreme_objectives);
    w.field("scalarized_objectives_min", s.scalarized_objectives_min);
    w.field("reference_vector_divisions", s.reference_vector_divisions);
    w.field("chosen_divisions", s.chosen_divisions);
    w.field("divisions_chosen_for", s.divisions_chosen_for);
    w.matrix("reference_vectors", s.reference_vectors);
    w.field("reference_vectors_divisions", s.reference_vectors_divisions);
    w.field("generations_so_abs", s.generations_so_abs.size());
    for (std::size_t i = 0; i < s.generations_so_abs.size(); ++i)
        w.field("summary", i, s.generations_so_abs[i].best_total_cost, s.generations_so_abs[i].average_cost);
    const auto& g = s.last_generation;
    w.field("members", g.chromosomes.size());
    for (std::size_t i = 0; i < g.chromosomes.size(); ++i) {
        std::ostringstream line;
        line.imbue(std::locale::classic());
        serial::write(line, i);
        line << "total_cost ";
        serial::write(line, g.chromosomes[i].total_cost);
        line << "objectives ";
        serial::write(line, g.chromosomes[i].objectives);
        line << "data " << member_data(write_member, g.chromosomes[i], i);
        if (line.str().size() + 7 > checkpoint_member_line_max_bytes)
            throw std::runtime_error("save_checkpoint: member " + std::to_string(i) + " takes " +
                                     std::to_string(line.str().size() + 7) + " bytes on its line, more than the " +
                                     std::to_string(checkpoint_member_line_max_bytes) +
                                     " that a checkpoint line may hold (checkpoint_member_line_max_bytes)");
        w.raw_field("member", line.str());
    }
    w.field("sorted_indices", g.sorted_indices);
    w.field("fronts", g.fronts.size());
    for (std::size_t k = 0; k < g.fronts.size(); ++k) w.field("front", k, g.fronts[k]);
    w.field("selection_chance_cumulative", g.selection_chance_cumulative);
    w.field("best_total_cost", g.best_total_cost);
    w.field("average_cost", g.average_cost);
    w.field("best_chromosome_index", g.best_chromosome_index);
    w.field("exe_time", g.exe_time);
    return w.finish();
}

// ---- consistency of a state ----------------------------------------------------------------

// What is wrong with a state that the next generation step would read: the field and why.
struct Inconsistency {
    std::string field;
    std::string message;
    explicit operator bool() const { return !field.empty(); }
};

template <typename Index>
std::string not_a_partition(const std::vector<std::vector<Index>>& parts, std::size_t n) {
    std::vector<char> seen(n, 0);
    std::size_t count = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (parts[k].empty()) return "front " + std::to_string(k) + " is empty";
        for (const Index i : parts[k]) {
            bool negative = false;
            if constexpr (std::is_signed_v<Index>) negative = i < 0;
            if (negative || std::size_t(i) >= n)
                return "index " + std::to_string(i) + " is outside the " + std::to_string(n) + " members";
            if (seen[std::size_t(i)]++) return "member " + std::to_string(i) + " appears twice";
            ++count;
        }
    }
    if (count != n) return "they hold " + std::to_string(count) + " of the " + std::to_string(n) + " members";
    return {};
}

// A number for a message, with the digits that tell it from its neighbours.
inline std::string exact_text(double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(17);
    text << value;
    return text.str();
}

// The ranking gives every member a positive chance, 1 / sqrt(rank + 1) of the total, in every
// mode: a stored table must rise strictly to exactly 1, and be the table of its ranking. A
// table that rises strictly but leaves every member but one a chance below the resolution of a
// draw (1 - 2^-53 and up) would still redraw the same parent for ever. Entries may differ from
// the recomputed ones by a thousandth of the smallest chance, far above what another build's
// rounding can change and far below what could starve a member.
inline Inconsistency unreachable_selection_chances(const std::vector<double>& chances, const std::vector<int>& ranks) {
    const char* field = "selection_chance_cumulative";
    for (std::size_t i = 0; i < chances.size(); ++i)
        if (!(chances[i] > (i == 0 ? 0.0 : chances[i - 1]) && chances[i] <= 1.0))
            return {field, "the chances do not rise strictly from above 0 to 1 (entry " + std::to_string(i) +
                               "), while the ranking gives every member a chance"};
    if (chances.back() != 1.0) return {field, "the last chance is not 1"};
    std::vector<double> expected;
    generate_selection_chance(ranks, expected);
    double smallest = expected[0];
    for (std::size_t i = 1; i < expected.size(); ++i) smallest = std::min(smallest, expected[i] - expected[i - 1]);
    for (std::size_t i = 0; i < chances.size(); ++i)
        if (std::abs(chances[i] - expected[i]) > 1e-3 * smallest)
            return {field, "entry " + std::to_string(i) + " is " + exact_text(chances[i]) + ", but the ranking gives " +
                               exact_text(expected[i]) + ": the chances are not those of the ranking"};
    return {};
}

// A Mersenne Twister whose state is all zero draws 0 for ever (of the first word only the bits
// above mask_bits take part); seeding never gives that state, and breeding from it would draw
// the same parent for ever. The words that the state has not handed out yet come first, and
// may be anything (a first word of low bits only, say, that no later word depends on); the
// state_size draws after them are the next state's words, tempered, and all of them are 0 only
// when the state is.
inline bool draws_only_zeros(std::mt19937_64 rng) {
    rng.discard(std::mt19937_64::state_size);
    for (std::size_t i = 0; i < std::mt19937_64::state_size; ++i)
        if (rng() != 0) return false;
    return true;
}

// The many-objective memory as the next selection reads it, once the callbacks have been found
// to give N_robj reduced objectives: an ideal point of N_robj components, extreme points that
// are none yet or one of N_robj values per axis, directions that are none yet or the lattice of
// their divisions, and divisions within what a selection can build for N_robj objectives. A run
// can leave other shapes (callbacks whose lengths change, calculate_N_robj or
// reference_vector_divisions changed between steps) and save them; they are refused on loading,
// where the first step would refuse them with a message about something else.
template <typename GeneType, typename MiddleCostType>
Inconsistency unusable_many_objective_memory(const CheckpointState<GeneType, MiddleCostType>& s) {
    const std::string objectives = std::to_string(s.N_robj) + " reduced objectives";
    if (s.N_robj == 0) return {"N_robj", "a many-objective run has at least one reduced objective"};
    if (s.ideal_objectives.size() != s.N_robj)
        return {"ideal_objectives", "the ideal point has " + std::to_string(s.ideal_objectives.size()) +
                                        " components for " + objectives};
    const Matrix& extremes = s.extreme_objectives;
    const bool no_extremes = extremes.get_n_rows() == 0 && s.scalarized_objectives_min.empty();
    if (!no_extremes && (extremes.get_n_rows() != s.N_robj || extremes.get_n_cols() != s.N_robj))
        return {"extreme_objectives", "the extreme points are " + std::to_string(extremes.get_n_rows()) + " by " +
                                          std::to_string(extremes.get_n_cols()) + " for " + objectives +
                                          " (none, or one point of N_robj values per axis)"};
    if (!no_extremes && s.scalarized_objectives_min.size() != s.N_robj)
        return {"scalarized_objectives_min", "the memory holds " +
                                                 std::to_string(s.scalarized_objectives_min.size()) + " values for " +
                                                 objectives};
    const auto int_max = static_cast<unsigned int>(std::numeric_limits<int>::max());
    for (const auto& [field, divisions] : {std::pair<const char*, unsigned int>{"reference_vector_divisions",
                                                                                s.reference_vector_divisions},
                                           {"reference_vectors_divisions", s.reference_vectors_divisions}})
        if (divisions > int_max)
            return {field, std::to_string(divisions) + " divisions, above the largest supported value " +
                               std::to_string(int_max)};
    const Matrix& directions = s.reference_vectors;
    if (!directions.empty() &&
        !is_reference_lattice(directions, static_cast<int>(s.reference_vectors_divisions)))
        return {"reference_vectors", "the " + std::to_string(directions.get_n_rows()) + " directions of " +
                                         std::to_string(directions.get_n_cols()) +
                                         " components are not the lattice of " +
                                         std::to_string(s.reference_vectors_divisions) + " divisions"};
    try {
        require_selectable_reference_directions(static_cast<int>(s.N_robj),
                                                static_cast<int>(s.reference_vector_divisions));
    } catch (const std::exception& e) {  // the limit (std::runtime_error) or the int range (std::overflow_error)
        return {"reference_vector_divisions", e.what()};
    }
    return {};
}

template <typename GeneType, typename MiddleCostType>
Inconsistency find_inconsistency(const CheckpointState<GeneType, MiddleCostType>& s) {
    const auto& g = s.last_generation;
    const std::size_t n = g.chromosomes.size();
    const bool single_objective = is_single_objective(s.problem_mode);
    if (s.generation_step < 0) return {"generation_step", "no generation was finished (the step is negative)"};
    // A step counts at most one stall of each kind.
    for (const auto& [field, count] : {std::pair<const char*, int>{"average_stall_count", s.average_stall_count},
                                       {"best_stall_count", s.best_stall_count}}) {
        if (count < 0) return {field, "the count is negative"};
        if (count > s.generation_step)
            return {field, "the count " + std::to_string(count) + " is above the " +
                               std::to_string(s.generation_step) + " generation steps made"};
    }
    if (n == 0) return {"members", "the generation has no members"};
    if (single_objective) {
        if (g.sorted_indices.size() != n)
            return {"sorted_indices", "the ranking holds " + std::to_string(g.sorted_indices.size()) +
                                          " entries for " + std::to_string(n) + " members"};
    } else if (g.fronts.empty()) {
        return {"fronts", "the generation has no fronts"};
    }
    if (!g.sorted_indices.empty()) {
        const std::string why = not_a_partition(std::vector<std::vector<int>>{g.sorted_indices}, n);
        if (!why.empty()) return {"sorted_indices", "not a permutation of the members: " + why};
    }
    if (!g.fronts.empty()) {
        const std::string why = not_a_partition(g.fronts, n);
        if (!why.empty()) return {"fronts", "not a partition of the members: " + why};
    }
    const auto& chances = g.selection_chance_cumulative;
    if (chances.size() != n)
        return {"selection_chance_cumulative", "the table holds " + std::to_string(chances.size()) +
                                                   " chances for " + std::to_string(n) + " members"};
    const std::vector<int> ranks =
        single_objective ? ranks_from_sorted(g.sorted_indices) : front_ranks(g.fronts, static_cast<unsigned int>(n));
    if (const auto wrong = unreachable_selection_chances(chances, ranks)) return wrong;
    // The single-objective modes name their best member, which the guide's
    // chromosomes[best_chromosome_index] reads; the many-objective mode leaves -1.
    const int best = g.best_chromosome_index;
    if (best < (single_objective ? 0 : -1) || (best >= 0 && std::size_t(best) >= n))
        return {"best_chromosome_index",
                std::to_string(best) + (best == -1 ? " names no member, but a single-objective generation names its "
                                                     "best one"
                                                   : " is outside the " + std::to_string(n) + " members")};
    if (!single_objective) {
        for (std::size_t i = 1; i < n; ++i)
            if (g.chromosomes[i].objectives.size() != g.chromosomes[0].objectives.size())
                return {"member", "member " + std::to_string(i) + " has " +
                                      std::to_string(g.chromosomes[i].objectives.size()) + " objectives, member 0 has " +
                                      std::to_string(g.chromosomes[0].objectives.size())};
    }
    if (draws_only_zeros(s.rng))
        return {"random_engine", "the generator's state is all zero, from which it draws 0 for ever (seeding never "
                                 "gives it)"};
    return {};
}

// ---- the file ------------------------------------------------------------------------------

[[noreturn]] inline void raise_write_error(const std::string& path, const std::string& what, int error) {
    throw std::runtime_error("save_checkpoint: cannot write the checkpoint '" + path + "': " + what + " (" +
                             std::strerror(error) + ")");
}

inline std::string temporary_name(const std::string& path) {
    static std::atomic<unsigned long> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
#ifdef EA_CHECKPOINT_POSIX
    const long process = static_cast<long>(::getpid());
#else
    const long process = 0;
#endif
    return path + ".tmp-" + std::to_string(process) + "-" + std::to_string(ticks) + "-" +
           std::to_string(counter.fetch_add(1));
}

#ifdef EA_CHECKPOINT_POSIX
inline void write_and_sync(const std::string& path, const std::string& temporary, const std::string& text) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) raise_write_error(path, "cannot create '" + temporary + "'", errno);
    std::size_t written = 0;
    while (written < text.size()) {
        const ::ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            std::remove(temporary.c_str());
            raise_write_error(path, "writing '" + temporary + "' failed", error);
        }
        written += static_cast<std::size_t>(n);
    }
    // Closed also when the sync fails: a long run that saves often must not run out of descriptors.
    const int sync_error = ::fsync(fd) != 0 ? errno : 0;
    const int close_error = ::close(fd) != 0 ? errno : 0;
    if (sync_error != 0 || close_error != 0) {
        const int error = sync_error != 0 ? sync_error : close_error;
        std::remove(temporary.c_str());
        raise_write_error(path, "flushing '" + temporary + "' to the disk failed", error);
    }
}

// The rename itself is made durable by syncing the folder that holds the entry.
inline void sync_folder(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
#else
inline void write_and_sync(const std::string& path, const std::string& temporary, const std::string& text) {
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) raise_write_error(path, "cannot create '" + temporary + "'", errno);
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    const int error = errno;
    if (std::fclose(file) != 0 || !ok) {
        std::remove(temporary.c_str());
        raise_write_error(path, "writing '" + temporary + "' failed", error);
    }
}

inline void sync_folder(const std::string&) {}
#endif

// The file to replace: the path itself, or, where the path is a symbolic link, the file that
// the link leads to. A link is where its owner wants the checkpoints kept (another disk, a
// shared folder); renaming over the link would put the file beside the link instead and leave
// the link's file behind, out of date. A link that leads nowhere (dangling, or a loop) is an
// error rather than a file made somewhere the link does not say.
inline std::string file_to_replace(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)) || error) return path;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error)
        throw std::runtime_error("save_checkpoint: cannot write the checkpoint '" + path +
                                 "': it is a symbolic link that leads to no file (" + error.message() +
                                 "); make the link lead to a file, or remove it");
    return target.string();
}

// The temporary file lies beside the file it replaces, on the same file system, so that the
// rename is atomic.
inline void replace_file(const std::string& path, const std::string& text) {
    const std::string target = file_to_replace(path);
    const std::string temporary = temporary_name(target);
    write_and_sync(path, temporary, text);
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::remove(temporary.c_str());
        throw std::runtime_error("save_checkpoint: cannot write the checkpoint '" + path + "': renaming '" +
                                 temporary + "' over " + (target == path ? "it" : "'" + target + "'") + " failed (" +
                                 error.message() + ")");
    }
    sync_folder(target);
}

// ---- reading -------------------------------------------------------------------------------

// How long the line of a field may grow: its label and `values` values; where the value at
// position `count_at` (after the label) is a count, as many values more as it says. Member
// lines have a bound in bytes instead.
struct LineBound {
    static constexpr std::size_t no_count = static_cast<std::size_t>(-1);
    std::size_t values = 1;
    std::size_t count_at = no_count;
    std::size_t bytes = 0;

    std::size_t limit(const std::string& label, const std::string& prefix) const {
        if (bytes != 0) return bytes;
        const std::size_t base = label.size() + 1 + (values + 1) * checkpoint_value_max_bytes;
        if (count_at == no_count) return base;
        // The count is known once the token after it has begun: until then the base bound holds.
        std::size_t start = label.size() + 1;
        for (std::size_t k = 0; k < count_at && start != std::string::npos; ++k) {
            start = prefix.find(' ', start);
            if (start != std::string::npos) ++start;
        }
        const std::size_t stop = start == std::string::npos ? start : prefix.find(' ', start);
        if (stop == std::string::npos) return base;
        std::size_t count = 0;
        const auto parsed = std::from_chars(prefix.data() + start, prefix.data() + stop, count);
        if (parsed.ec != std::errc() || parsed.ptr != prefix.data() + stop) return base;
        const std::size_t most = (std::numeric_limits<std::size_t>::max() - base) / checkpoint_value_max_bytes;
        return base + std::min(count, most) * checkpoint_value_max_bytes;
    }
};

inline LineBound values(std::size_t count) { return {count, LineBound::no_count, 0}; }
inline LineBound counted_values(std::size_t count_at) { return {count_at + 1, count_at, 0}; }
inline LineBound member_line() { return {0, LineBound::no_count, checkpoint_member_line_max_bytes}; }

// The file, read in blocks and handed out one bounded line at a time; every byte handed out
// goes into the checksum. Only a regular file is read: a FIFO would block, a device such as
// /dev/zero never ends, and a directory has no text.
class CheckpointSource {
public:
    enum class Line { complete, unterminated, too_long, none };

    explicit CheckpointSource(const std::string& file_path) : path(file_path), buffer(1 << 16) { open(); }
    ~CheckpointSource() { close(); }
    CheckpointSource(const CheckpointSource&) = delete;
    CheckpointSource& operator=(const CheckpointSource&) = delete;

    // The next line without its line break, read while it stays within limit_of(the text read
    // so far), which is asked again each time the text reaches the last limit. none: the file
    // had ended; unterminated: it ended inside the line; too_long: the line was cut at its limit.
    template <class LimitOf>
    Line next(std::string& line, LimitOf limit_of) {
        line.clear();
        hash_before_line = hash;
        std::size_t limit = limit_of(line);
        bool begun = false;
        for (;;) {
            if (position == filled && !fill()) {
                if (!begun) return Line::none;
                ++line_count;
                return Line::unterminated;
            }
            begun = true;
            const char* start = buffer.data() + position;
            const std::size_t available = filled - position;
            const auto* end = static_cast<const char*>(std::memchr(start, '\n', available));
            const std::size_t text = end ? static_cast<std::size_t>(end - start) : available;
            if (line.size() + text > limit) {
                consume(line, start, limit - line.size());
                const std::size_t wider = limit_of(line);
                if (wider <= limit) {
                    ++line_count;
                    return Line::too_long;
                }
                limit = wider;
                continue;
            }
            consume(line, start, text);
            if (end) {
                consume_line_break();
                ++line_count;
                return Line::complete;
            }
        }
    }

    // The number of the last line handed out (0 before the first).
    std::size_t line_number() const { return line_count; }
    // FNV-1a of every byte before the last line handed out.
    std::uint64_t checksum_before_line() const { return hash_before_line; }
    // The bytes not yet handed out, by the size the file had when it was opened.
    std::uint64_t bytes_left() const { return size > consumed ? size - consumed : 0; }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("load_checkpoint: " + what);
    }

    void consume(std::string& line, const char* start, std::size_t count) {
        hash = fnv1a64_continue(hash, start, count);
        line.append(start, count);
        position += count;
        consumed += count;
    }

    void consume_line_break() {
        hash = fnv1a64_continue(hash, "\n", 1);
        ++position;
        ++consumed;
    }

#ifdef EA_CHECKPOINT_POSIX
    void open() {
        // Not blocking, so that a FIFO without a writer is refused instead of waited for.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            fail("cannot open the checkpoint '" + path + "' (" + std::strerror(errno) + ")");
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            const int error = errno;
            close();
            fail("cannot open the checkpoint '" + path + "' (" + std::strerror(error) + ")");
        }
        if (!S_ISREG(info.st_mode)) {
            close();
            fail("'" + path + "' is " + kind_of(info.st_mode) + ", not a regular file; a checkpoint is the file that "
                 "save_checkpoint wrote");
        }
        size = static_cast<std::uint64_t>(info.st_size);
    }

    static const char* kind_of(mode_t mode) {
        if (S_ISDIR(mode)) return "a directory";
        if (S_ISFIFO(mode)) return "a FIFO";
        if (S_ISCHR(mode)) return "a character device";
        if (S_ISBLK(mode)) return "a block device";
        if (S_ISSOCK(mode)) return "a socket";
        return "a special file";
    }

    bool fill() {
        for (;;) {
            const ::ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail("cannot read the checkpoint '" + path + "' (" + std::strerror(errno) + ")");
            position = 0;
            filled = static_cast<std::size_t>(n);
            return n > 0;
        }
    }

    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    int fd = -1;
#else
    void open() {
        std::error_code error;
        const auto status = std::filesystem::status(path, error);
        if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
            fail("'" + path + "' is not a regular file; a checkpoint is the file that save_checkpoint wrote");
        file = std::fopen(path.c_str(), "rb");
        if (!file) fail("cannot open the checkpoint '" + path + "' (" + std::strerror(errno) + ")");
        size = static_cast<std::uint64_t>(std::filesystem::file_size(path, error));
    }

    bool fill() {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        if (n == 0 && std::ferror(file)) fail("cannot read the checkpoint '" + path + "'");
        position = 0;
        filled = n;
        return n > 0;
    }

    void close() {
        if (file) std::fclose(file);
        file = nullptr;
    }

    std::FILE* file = nullptr;
#endif

    std::string path;
    std::vector<char> buffer;
    std::size_t position = 0;
    std::size_t filled = 0;
    std::uint64_t size = 0;
    std::uint64_t consumed = 0;
    std::uint64_t hash = fnv1a64_basis;
    std::uint64_t hash_before_line = hash;
    std::size_t line_count = 0;
};

// A member's line as it was read, parsed once the checksum has held: the bulk of a file lies
// in its members, and read_member should see only what write_member wrote.
struct MemberLine {
    std::size_t line = 0;
    std::string text;
};

// The fields of a checkpoint, read one labelled line at a time.
class CheckpointReader {
    CheckpointSource& source;
    std::string path;
    std::map<std::string, std::size_t> field_lines;
    std::string line;

public:
    CheckpointReader(CheckpointSource& file, std::string file_path) : source(file), path(std::move(file_path)) {}

    [[noreturn]] void fail_at_line(std::size_t line_number, const std::string& what) const {
        throw std::runtime_error("load_checkpoint: '" + path + "' line " + std::to_string(line_number) + ": " + what);
    }

    [[noreturn]] void fail_at_field(const std::string& label, const std::string& what) const {
        const auto it = field_lines.find(label);
        fail_at_line(it == field_lines.end() ? source.line_number() : it->second, what);
    }

    [[noreturn]] void fail_truncated() const {
        fail_at_line(source.line_number(),
                     "the file is truncated: it does not end with the line 'checksum fnv1a64 <16 hex digits>'");
    }

    std::size_t line_number() const { return source.line_number(); }

    // The rest of the next line after its label; the label must be the expected one.
    std::string field(const std::string& label, LineBound bound = values(1)) {
        const auto status = source.next(line, [&](const std::string& prefix) { return bound.limit(label, prefix); });
        if (status == CheckpointSource::Line::none || status == CheckpointSource::Line::unterminated)
            fail_truncated();
        const std::size_t space = line.find(' ');
        const std::string found = line.substr(0, space);
        if (found != label) {
            if (found == "checksum") fail_at_line(line_number(), "the field '" + label + "' is missing (the file ends here)");
            fail_at_line(line_number(), "expected the field '" + label + "', found '" + excerpt(found) + "'");
        }
        if (status == CheckpointSource::Line::too_long)
            fail_at_line(line_number(), "the line of the field '" + label + "' is longer than the " +
                                            std::to_string(bound.limit(label, line)) +
                                            " bytes that its values may take");
        field_lines.emplace(label, line_number());
        return space == std::string::npos ? std::string() : line.substr(space + 1);
    }

    template <typename T>
    T read_value(std::istream& in, const std::string& label, std::size_t at_line) const {
        T value{};
        try {
            serial::read(in, value);
        } catch (const std::runtime_error& e) {
            fail_at_line(at_line, "field '" + label + "': " + e.what());
        }
        return value;
    }

    template <typename T>
    T read_value(std::istream& in, const std::string& label) const {
        return read_value<T>(in, label, line_number());
    }

    void require_end(std::istream& in, const std::string& label, std::size_t at_line) const {
        const std::string extra = serial::detail::get_token(in);
        if (!extra.empty())
            fail_at_line(at_line, "field '" + label + "' has unexpected text '" + excerpt(extra) + "'");
    }

    void require_end(std::istream& in, const std::string& label) const { require_end(in, label, line_number()); }

    void require_word(std::istream& in, const std::string& word, const std::string& label, std::size_t at_line) const {
        const std::string found = serial::detail::get_token(in);
        if (found != word)
            fail_at_line(at_line, "field '" + label + "': expected '" + word + "', found '" + excerpt(found) + "'");
    }

    template <typename T>
    T single(const std::string& label, LineBound bound = values(1)) {
        std::istringstream in(field(label, bound));
        const T value = read_value<T>(in, label);
        require_end(in, label);
        return value;
    }

    // A labelled field whose values are `index` followed by one value of type T.
    template <typename T>
    T indexed(const std::string& label, std::size_t index, LineBound bound) {
        std::istringstream in(field(label, bound));
        const auto written_index = read_value<std::size_t>(in, label);
        if (written_index != index)
            fail_at_line(line_number(), "field '" + label + "' has index " + std::to_string(written_index) +
                                            ", expected " + std::to_string(index));
        const T value = read_value<T>(in, label);
        require_end(in, label);
        return value;
    }

    // A count of the lines that follow (each `line_label` and at least a value): one that the
    // rest of the file cannot hold is refused before any of them is read.
    std::size_t count(const std::string& label, const std::string& line_label) {
        const auto n = single<std::size_t>(label);
        if (n > source.bytes_left() / (line_label.size() + 2))
            fail_at_line(line_number(), "field '" + label + "' announces more lines than the file has");
        return n;
    }

    // Values are collected as they are read, so a damaged size fails on the text, not on an allocation.
    Matrix matrix(const std::string& label) {
        std::istringstream in(field(label, values(2)));
        const auto rows = read_value<unsigned int>(in, label);
        const auto cols = read_value<unsigned int>(in, label);
        require_end(in, label);
        if (rows > source.bytes_left() / 6)
            fail_at_line(line_number(), "field '" + label + "' announces more rows than the file has");
        std::vector<double> values_read;
        for (unsigned int r = 0; r < rows; ++r) {
            std::istringstream row_in(field("row", values(std::size_t(cols) + 1)));
            const auto index = read_value<unsigned int>(row_in, "row");
            if (index != r)
                fail_at_line(line_number(), "row " + std::to_string(index) + " of '" + label + "', expected row " +
                                                std::to_string(r));
            for (unsigned int c = 0; c < cols; ++c) values_read.push_back(read_value<double>(row_in, "row"));
            require_end(row_in, "row");
        }
        Matrix m;
        m.zeros(rows, cols);
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned int c = 0; c < cols; ++c) m(r, c) = values_read[std::size_t(r) * cols + c];
        return m;
    }

    MemberLine member_line_text() {
        std::string text = field("member", member_line());
        return {line_number(), std::move(text)};
    }

    // The checksum line after the last field, and nothing after it.
    void require_checksum() {
        const std::string checksum_label = "checksum fnv1a64 ";
        const auto status = source.next(line, [](const std::string&) { return std::size_t{64}; });
        if (status == CheckpointSource::Line::none) fail_truncated();
        const std::string found = line.substr(0, line.find(' '));
        if (found != "checksum" && status == CheckpointSource::Line::complete)
            fail_at_line(line_number(), "unexpected field '" + excerpt(found) + "' after the last field");
        if (status != CheckpointSource::Line::complete || line.rfind(checksum_label, 0) != 0 ||
            line.size() != checksum_label.size() + 16)
            fail_truncated();
        const std::string computed = hex64(source.checksum_before_line());
        const std::string written = line.substr(checksum_label.size());
        if (written != computed)
            fail_at_line(line_number(), "checksum mismatch (the file says " + excerpt(written) +
                                            ", its contents give " + computed +
                                            "): the file was damaged or edited after it was written");
        std::string after;
        if (source.next(after, [](const std::string&) { return std::size_t{64}; }) != CheckpointSource::Line::none)
            fail_at_line(line_number(), "the file goes on after its checksum line: it was damaged or edited");
    }
};

// The format and version, before anything else is read.
inline void read_format_line(CheckpointSource& source, const std::string& path) {
    const auto fail = [&path](const std::string& what) {
        throw std::runtime_error("load_checkpoint: '" + path + "' line 1: " + what);
    };
    const std::string name = checkpoint_format_name;
    const std::string expected_first = name + " " + std::to_string(checkpoint_format_version);
    std::string first;
    const auto status = source.next(first, [](const std::string&) { return std::size_t{64}; });
    if (status == CheckpointSource::Line::none) fail("the file is empty (truncated?)");
    if (first.rfind(name + " ", 0) != 0)
        fail("not an ea checkpoint: it starts with '" + excerpt(first) + "' instead of '" + expected_first + "'");
    if (first != expected_first || status == CheckpointSource::Line::too_long)
        fail("checkpoint format version '" + excerpt(first.substr(name.size() + 1)) + "'; this engine reads '" +
             expected_first + "'");
    if (status == CheckpointSource::Line::unterminated)
        fail("the file is truncated: it does not end with the line 'checksum fnv1a64 <16 hex digits>'");
}

template <typename GeneType, typename MiddleCostType>
void read_member_line(const CheckpointReader& r, const ReadMember<GeneType, MiddleCostType>& read_member,
                      std::size_t index, const MemberLine& member, ChromosomeType<GeneType, MiddleCostType>& X) {
    const std::size_t at = member.line;
    std::istringstream in(member.text);
    const auto written_index = r.read_value<std::size_t>(in, "member", at);
    if (written_index != index)
        r.fail_at_line(at, "member " + std::to_string(written_index) + " where member " + std::to_string(index) +
                               " was expected");
    r.require_word(in, "total_cost", "member", at);
    X.total_cost = r.read_value<double>(in, "member", at);
    r.require_word(in, "objectives", "member", at);
    X.objectives = r.read_value<std::vector<double>>(in, "member", at);
    r.require_word(in, "data", "member", at);
    const auto position = in.tellg();
    std::string data = position < 0 ? std::string() : member.text.substr(static_cast<std::size_t>(position));
    if (!data.empty() && data[0] == ' ') data.erase(0, 1);
    std::istringstream data_in(data);
    data_in.imbue(std::locale::classic());
    try {
        read_member(data_in, X.genes, X.middle_costs);
    } catch (const std::runtime_error& e) {
        r.fail_at_line(at, "read_member failed on member " + std::to_string(index) + ": " + e.what());
    }
    if (data_in.fail())
        r.fail_at_line(at, "read_member could not read member " + std::to_string(index) +
                               " (its stream failed): it must read what write_member wrote");
    const std::string extra = serial::detail::get_token(data_in);
    if (!extra.empty())
        r.fail_at_line(at, "read_member left '" + excerpt(extra) + "' unread in member " + std::to_string(index) +
                               ": it must read exactly what write_member wrote");
}

// Every field after the format line, in order; the members' lines are kept as text.
template <typename GeneType, typename MiddleCostType>
CheckpointState<GeneType, MiddleCostType> parse_fields(CheckpointReader& r,
                                                        const CheckpointExpectations<GeneType, MiddleCostType>& expected,
                                                        std::vector<MemberLine>& member_lines) {
    CheckpointState<GeneType, MiddleCostType> s;
    const std::string mode = r.field("mode");
    if (!mode_from_name(mode, s.problem_mode))
        r.fail_at_line(r.line_number(), "unknown mode '" + excerpt(mode) + "'");
    if (s.problem_mode != expected.problem_mode)
        r.fail_at_line(r.line_number(), std::string("the checkpoint is of a run in mode ") + mode_name(s.problem_mode) +
                                            ", but the solver is set for " + mode_name(expected.problem_mode));
    s.population = r.single<unsigned int>("population");
    if (s.population != expected.population)
        r.fail_at_line(r.line_number(), "the checkpoint is of a run with population " + std::to_string(s.population) +
                                            ", but the solver is set for " + std::to_string(expected.population));
    s.N_robj = r.single<unsigned int>("N_robj");
    s.generation_step = r.single<int>("generation_step");
    s.average_stall_count = r.single<int>("average_stall_count");
    s.best_stall_count = r.single<int>("best_stall_count");
    std::istringstream engine(r.field("random_engine", values(std::mt19937_64::state_size + 1)));
    engine.imbue(std::locale::classic());
    engine >> s.rng;
    if (engine.fail()) r.fail_at_line(r.line_number(), "the random engine's state cannot be read");
    r.require_end(engine, "random_engine");
    s.ideal_objectives = r.single<std::vector<double>>("ideal_objectives", counted_values(0));
    s.extreme_objectives = r.matrix("extreme_objectives");
    s.scalarized_objectives_min = r.single<std::vector<double>>("scalarized_objectives_min", counted_values(0));
    s.reference_vector_divisions = r.single<unsigned int>("reference_vector_divisions");
    s.chosen_divisions = r.single<unsigned int>("chosen_divisions");
    s.divisions_chosen_for = r.single<unsigned int>("divisions_chosen_for");
    s.reference_vectors = r.matrix("reference_vectors");
    s.reference_vectors_divisions = r.single<unsigned int>("reference_vectors_divisions");
    const std::size_t summaries = r.count("generations_so_abs", "summary");
    GenerationType<GeneType, MiddleCostType> summary;
    for (std::size_t i = 0; i < summaries; ++i) {
        const auto costs = r.indexed<std::pair<double, double>>("summary", i, values(3));
        summary.best_total_cost = costs.first;
        summary.average_cost = costs.second;
        s.generations_so_abs.emplace_back(summary);
    }
    auto& g = s.last_generation;
    const std::size_t members = r.count("members", "member");
    for (std::size_t i = 0; i < members; ++i) member_lines.push_back(r.member_line_text());
    g.sorted_indices = r.single<std::vector<int>>("sorted_indices", counted_values(0));
    const std::size_t fronts = r.count("fronts", "front");
    for (std::size_t k = 0; k < fronts; ++k)
        g.fronts.push_back(r.indexed<std::vector<unsigned int>>("front", k, counted_values(1)));
    g.selection_chance_cumulative = r.single<std::vector<double>>("selection_chance_cumulative", counted_values(0));
    g.best_total_cost = r.single<double>("best_total_cost");
    g.average_cost = r.single<double>("average_cost");
    g.best_chromosome_index = r.single<int>("best_chromosome_index");
    g.exe_time = r.single<double>("exe_time");
    return s;
}

// The members from their lines, each line's text given up once it is read.
template <typename GeneType, typename MiddleCostType>
void read_members(const CheckpointReader& r, std::vector<MemberLine>& member_lines,
                  const ReadMember<GeneType, MiddleCostType>& read_member,
                  GenerationType<GeneType, MiddleCostType>& g) {
    g.chromosomes.reserve(member_lines.size());
    for (std::size_t i = 0; i < member_lines.size(); ++i) {
        g.chromosomes.emplace_back();
        read_member_line(r, read_member, i, member_lines[i], g.chromosomes.back());
        std::string().swap(member_lines[i].text);
    }
}

}  // namespace checkpoint_detail

// Writes the state to `path`, replacing an older checkpoint there only once the new one is
// complete on the disk. The state is checked first, so that what is written is a whole
// generation; loading checks besides whether the loading solver can run it.
template <typename GeneType, typename MiddleCostType>
void write_checkpoint(const std::string& path, const CheckpointState<GeneType, MiddleCostType>& state,
                      const WriteMember<GeneType, MiddleCostType>& write_member) {
    if (!write_member)
        throw std::runtime_error(
            "save_checkpoint: write_member is not set; set write_member and read_member to write and read one "
            "member's genes and middle costs (EA::serial::write and EA::serial::read do the common types)");
    if (path.empty()) throw std::runtime_error("save_checkpoint: the checkpoint path is empty");
    if (const auto wrong = checkpoint_detail::find_inconsistency(state))
        throw std::runtime_error("save_checkpoint: the solver holds no whole generation to save ('" + wrong.field +
                                 "': " + wrong.message + "); save after solve_init or a finished generation step");
    checkpoint_detail::replace_file(path, checkpoint_detail::checkpoint_text(state, write_member));
}

// Reads and checks a checkpoint. Every fault is a std::runtime_error naming the file and line.
// The file is read one bounded line at a time: its first line before anything else, then as
// much as its counts announce.
template <typename GeneType, typename MiddleCostType>
CheckpointState<GeneType, MiddleCostType> read_checkpoint(
    const std::string& path, const CheckpointExpectations<GeneType, MiddleCostType>& expected,
    const ReadMember<GeneType, MiddleCostType>& read_member) {
    if (!read_member)
        throw std::runtime_error(
            "load_checkpoint: read_member is not set; set write_member and read_member to write and read one "
            "member's genes and middle costs (EA::serial::write and EA::serial::read do the common types)");
    checkpoint_detail::CheckpointSource source(path);
    checkpoint_detail::read_format_line(source, path);
    checkpoint_detail::CheckpointReader reader(source, path);
    std::vector<checkpoint_detail::MemberLine> member_lines;
    CheckpointState<GeneType, MiddleCostType> state = checkpoint_detail::parse_fields(reader, expected, member_lines);
    reader.require_checksum();
    checkpoint_detail::read_members(reader, member_lines, read_member, state.last_generation);
    if (const auto wrong = checkpoint_detail::find_inconsistency(state))
        reader.fail_at_field(wrong.field, "field '" + wrong.field + "': " + wrong.message);
    if (!checkpoint_detail::is_single_objective(state.problem_mode)) {
        if (expected.objective_count_mismatch) {
            const std::string why = expected.objective_count_mismatch(state);
            if (!why.empty()) reader.fail_at_field("N_robj", why);
        }
        if (const auto wrong = checkpoint_detail::unusable_many_objective_memory(state))
            reader.fail_at_field(wrong.field, "field '" + wrong.field + "': " + wrong.message);
    }
    return state;
}

}  // namespace EA

#endif
