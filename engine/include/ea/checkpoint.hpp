#ifndef EA_CHECKPOINT_HPP
#define EA_CHECKPOINT_HPP

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <istream>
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
#include <unistd.h>
#define EA_CHECKPOINT_POSIX 1
#endif

#include "matrix.hpp"
#include "mode.hpp"
#include "records.hpp"
#include "serialization.hpp"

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
// beside the old one under a temporary name, flushed to the disk and renamed over it, so a crash
// while writing leaves the previous checkpoint as it was.
namespace EA {

inline constexpr const char* checkpoint_format_name = "ea-checkpoint";
inline constexpr int checkpoint_format_version = 1;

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

inline std::uint64_t fnv1a64(const char* data, std::size_t size) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

inline std::string hex64(std::uint64_t value) {
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = "0123456789abcdef"[value & 0xfu];
    return text;
}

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

template <typename GeneType, typename MiddleCostType>
Inconsistency find_inconsistency(const CheckpointState<GeneType, MiddleCostType>& s) {
    const auto& g = s.last_generation;
    const std::size_t n = g.chromosomes.size();
    if (s.generation_step < 0) return {"generation_step", "no generation was finished (the step is negative)"};
    if (s.average_stall_count < 0) return {"average_stall_count", "the count is negative"};
    if (s.best_stall_count < 0) return {"best_stall_count", "the count is negative"};
    if (n == 0) return {"members", "the generation has no members"};
    if (is_single_objective(s.problem_mode)) {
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
    for (std::size_t i = 0; i < n; ++i)
        if (!(chances[i] >= 0.0 && chances[i] <= 1.0) || (i > 0 && chances[i] < chances[i - 1]))
            return {"selection_chance_cumulative", "the chances do not rise from 0 to 1 (entry " +
                                                       std::to_string(i) + ")"};
    if (chances.back() != 1.0) return {"selection_chance_cumulative", "the last chance is not 1"};
    if (g.best_chromosome_index < -1 || (g.best_chromosome_index >= 0 && std::size_t(g.best_chromosome_index) >= n))
        return {"best_chromosome_index", std::to_string(g.best_chromosome_index) + " is outside the " +
                                             std::to_string(n) + " members"};
    if (!is_single_objective(s.problem_mode)) {
        for (std::size_t i = 1; i < n; ++i)
            if (g.chromosomes[i].objectives.size() != g.chromosomes[0].objectives.size())
                return {"member", "member " + std::to_string(i) + " has " +
                                      std::to_string(g.chromosomes[i].objectives.size()) + " objectives, member 0 has " +
                                      std::to_string(g.chromosomes[0].objectives.size())};
    }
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

inline void replace_file(const std::string& path, const std::string& text) {
    const std::string temporary = temporary_name(path);
    write_and_sync(path, temporary, text);
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        throw std::runtime_error("save_checkpoint: cannot write the checkpoint '" + path + "': renaming '" +
                                 temporary + "' over it failed (" + error.message() + ")");
    }
    sync_folder(path);
}

// ---- reading -------------------------------------------------------------------------------

// The lines of a checkpoint, read one labelled field at a time.
class CheckpointReader {
    std::string path;
    std::vector<std::string> lines;
    std::size_t next = 0;
    std::map<std::string, std::size_t> field_lines;

public:
    CheckpointReader(std::string file_path, std::vector<std::string> file_lines)
        : path(std::move(file_path)), lines(std::move(file_lines)) {}

    [[noreturn]] void fail_at_line(std::size_t line_number, const std::string& what) const {
        throw std::runtime_error("load_checkpoint: '" + path + "' line " + std::to_string(line_number) + ": " + what);
    }

    [[noreturn]] void fail_at_field(const std::string& label, const std::string& what) const {
        const auto it = field_lines.find(label);
        fail_at_line(it == field_lines.end() ? next : it->second, what);
    }

    std::size_t line_number() const { return next; }

    // The rest of the next line after its label; the label must be the expected one.
    std::string field(const std::string& label) {
        if (next + 1 >= lines.size())  // the last line is the checksum
            fail_at_line(next + 1, "the field '" + label + "' is missing (the file ends here)");
        const std::string& line = lines[next++];
        const std::size_t space = line.find(' ');
        const std::string found = line.substr(0, space);
        if (found != label)
            fail_at_line(next, "expected the field '" + label + "', found '" + excerpt(found) + "'");
        field_lines.emplace(label, next);
        return space == std::string::npos ? std::string() : line.substr(space + 1);
    }

    template <typename T>
    T read_value(std::istream& in, const std::string& label) const {
        T value{};
        try {
            serial::read(in, value);
        } catch (const std::runtime_error& e) {
            fail_at_line(next, "field '" + label + "': " + e.what());
        }
        return value;
    }

    void require_end(std::istream& in, const std::string& label) const {
        const std::string extra = serial::detail::get_token(in);
        if (!extra.empty()) fail_at_line(next, "field '" + label + "' has unexpected text '" + excerpt(extra) + "'");
    }

    void require_word(std::istream& in, const std::string& word, const std::string& label) const {
        const std::string found = serial::detail::get_token(in);
        if (found != word)
            fail_at_line(next, "field '" + label + "': expected '" + word + "', found '" + excerpt(found) + "'");
    }

    template <typename T>
    T single(const std::string& label) {
        std::istringstream in(field(label));
        const T value = read_value<T>(in, label);
        require_end(in, label);
        return value;
    }

    // A labelled field whose values are `index` followed by one value of type T.
    template <typename T>
    T indexed(const std::string& label, std::size_t index) {
        std::istringstream in(field(label));
        const auto written_index = read_value<std::size_t>(in, label);
        if (written_index != index)
            fail_at_line(next, "field '" + label + "' has index " + std::to_string(written_index) + ", expected " +
                                   std::to_string(index));
        const T value = read_value<T>(in, label);
        require_end(in, label);
        return value;
    }

    // Values are collected as they are read, so a damaged size fails on the text, not on an allocation.
    Matrix matrix(const std::string& label) {
        std::istringstream in(field(label));
        const auto rows = read_value<unsigned int>(in, label);
        const auto cols = read_value<unsigned int>(in, label);
        require_end(in, label);
        if (rows > lines.size() - next) fail_at_line(next, "field '" + label + "' announces more rows than the file has");
        std::vector<double> values;
        for (unsigned int r = 0; r < rows; ++r) {
            std::istringstream row_in(field("row"));
            const auto index = read_value<unsigned int>(row_in, "row");
            if (index != r)
                fail_at_line(next, "row " + std::to_string(index) + " of '" + label + "', expected row " +
                                       std::to_string(r));
            for (unsigned int c = 0; c < cols; ++c) values.push_back(read_value<double>(row_in, "row"));
            require_end(row_in, "row");
        }
        Matrix m;
        m.zeros(rows, cols);
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned int c = 0; c < cols; ++c) m(r, c) = values[std::size_t(r) * cols + c];
        return m;
    }

    std::size_t count(const std::string& label) {
        const auto n = single<std::size_t>(label);
        if (n > lines.size() - next) fail_at_line(next, "field '" + label + "' announces more lines than the file has");
        return n;
    }

    void require_all_read() const {
        if (next + 1 != lines.size())
            fail_at_line(next + 1, "unexpected field '" + excerpt(lines[next].substr(0, lines[next].find(' '))) +
                                       "' after the last field");
    }
};

inline std::string read_whole_file(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw std::runtime_error("load_checkpoint: cannot open the checkpoint '" + path + "' (" +
                                 std::strerror(errno) + ")");
    std::string text;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) throw std::runtime_error("load_checkpoint: cannot read the checkpoint '" + path + "'");
    return text;
}

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Format, version, completeness and checksum, before any field is read.
inline void check_envelope(const std::string& path, const std::string& text, const std::vector<std::string>& lines) {
    const auto fail = [&path](std::size_t line, const std::string& what) {
        throw std::runtime_error("load_checkpoint: '" + path + "' line " + std::to_string(line) + ": " + what);
    };
    const std::string name = checkpoint_format_name;
    const std::string expected_first = name + " " + std::to_string(checkpoint_format_version);
    if (lines.empty()) fail(1, "the file is empty (truncated?)");
    if (lines[0].rfind(name + " ", 0) != 0)
        fail(1, "not an ea checkpoint: it starts with '" + excerpt(lines[0]) + "' instead of '" + expected_first + "'");
    if (lines[0] != expected_first)
        fail(1, "checkpoint format version '" + excerpt(lines[0].substr(name.size() + 1)) + "'; this engine reads '" +
                    expected_first + "'");
    const std::string checksum_label = "checksum fnv1a64 ";
    const std::string& last = lines.back();
    if (text.back() != '\n' || lines.size() < 2 || last.rfind(checksum_label, 0) != 0 ||
        last.size() != checksum_label.size() + 16)
        fail(lines.size(), "the file is truncated: it does not end with the line 'checksum fnv1a64 <16 hex digits>'");
    const std::size_t body_size = text.size() - last.size() - 1;
    const std::string computed = hex64(fnv1a64(text.data(), body_size));
    const std::string written = last.substr(checksum_label.size());
    if (written != computed)
        fail(lines.size(), "checksum mismatch (the file says " + excerpt(written) + ", its contents give " + computed +
                               "): the file was damaged or edited after it was written");
}

template <typename GeneType, typename MiddleCostType>
void read_member_line(CheckpointReader& r, const ReadMember<GeneType, MiddleCostType>& read_member,
                      std::size_t index, ChromosomeType<GeneType, MiddleCostType>& X) {
    const std::string rest = r.field("member");
    std::istringstream in(rest);
    const auto written_index = r.read_value<std::size_t>(in, "member");
    if (written_index != index)
        r.fail_at_line(r.line_number(), "member " + std::to_string(written_index) + " where member " +
                                            std::to_string(index) + " was expected");
    r.require_word(in, "total_cost", "member");
    X.total_cost = r.read_value<double>(in, "member");
    r.require_word(in, "objectives", "member");
    X.objectives = r.read_value<std::vector<double>>(in, "member");
    r.require_word(in, "data", "member");
    const auto position = in.tellg();
    std::string data = position < 0 ? std::string() : rest.substr(static_cast<std::size_t>(position));
    if (!data.empty() && data[0] == ' ') data.erase(0, 1);
    std::istringstream data_in(data);
    data_in.imbue(std::locale::classic());
    try {
        read_member(data_in, X.genes, X.middle_costs);
    } catch (const std::runtime_error& e) {
        r.fail_at_line(r.line_number(), "read_member failed on member " + std::to_string(index) + ": " + e.what());
    }
    if (data_in.fail())
        r.fail_at_line(r.line_number(), "read_member could not read member " + std::to_string(index) +
                                            " (its stream failed): it must read what write_member wrote");
    const std::string extra = serial::detail::get_token(data_in);
    if (!extra.empty())
        r.fail_at_line(r.line_number(), "read_member left '" + excerpt(extra) + "' unread in member " +
                                            std::to_string(index) + ": it must read exactly what write_member wrote");
}

template <typename GeneType, typename MiddleCostType>
CheckpointState<GeneType, MiddleCostType> parse_fields(CheckpointReader& r,
                                                        const CheckpointExpectations<GeneType, MiddleCostType>& expected,
                                                        const ReadMember<GeneType, MiddleCostType>& read_member) {
    CheckpointState<GeneType, MiddleCostType> s;
    r.field(checkpoint_format_name);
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
    std::istringstream engine(r.field("random_engine"));
    engine.imbue(std::locale::classic());
    engine >> s.rng;
    if (engine.fail()) r.fail_at_line(r.line_number(), "the random engine's state cannot be read");
    r.require_end(engine, "random_engine");
    s.ideal_objectives = r.single<std::vector<double>>("ideal_objectives");
    s.extreme_objectives = r.matrix("extreme_objectives");
    s.scalarized_objectives_min = r.single<std::vector<double>>("scalarized_objectives_min");
    s.reference_vector_divisions = r.single<unsigned int>("reference_vector_divisions");
    s.chosen_divisions = r.single<unsigned int>("chosen_divisions");
    s.divisions_chosen_for = r.single<unsigned int>("divisions_chosen_for");
    s.reference_vectors = r.matrix("reference_vectors");
    s.reference_vectors_divisions = r.single<unsigned int>("reference_vectors_divisions");
    const std::size_t summaries = r.count("generations_so_abs");
    GenerationType<GeneType, MiddleCostType> summary;
    for (std::size_t i = 0; i < summaries; ++i) {
        const auto costs = r.indexed<std::pair<double, double>>("summary", i);
        summary.best_total_cost = costs.first;
        summary.average_cost = costs.second;
        s.generations_so_abs.emplace_back(summary);
    }
    auto& g = s.last_generation;
    const std::size_t members = r.count("members");
    g.chromosomes.resize(members);
    for (std::size_t i = 0; i < members; ++i) read_member_line(r, read_member, i, g.chromosomes[i]);
    g.sorted_indices = r.single<std::vector<int>>("sorted_indices");
    const std::size_t fronts = r.count("fronts");
    for (std::size_t k = 0; k < fronts; ++k) g.fronts.push_back(r.indexed<std::vector<unsigned int>>("front", k));
    g.selection_chance_cumulative = r.single<std::vector<double>>("selection_chance_cumulative");
    g.best_total_cost = r.single<double>("best_total_cost");
    g.average_cost = r.single<double>("average_cost");
    g.best_chromosome_index = r.single<int>("best_chromosome_index");
    g.exe_time = r.single<double>("exe_time");
    r.require_all_read();
    return s;
}

}  // namespace checkpoint_detail

// Writes the state to `path`, replacing an older checkpoint there only once the new one is
// complete on the disk. The state is checked first: a checkpoint that is written can be loaded.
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
template <typename GeneType, typename MiddleCostType>
CheckpointState<GeneType, MiddleCostType> read_checkpoint(
    const std::string& path, const CheckpointExpectations<GeneType, MiddleCostType>& expected,
    const ReadMember<GeneType, MiddleCostType>& read_member) {
    if (!read_member)
        throw std::runtime_error(
            "load_checkpoint: read_member is not set; set write_member and read_member to write and read one "
            "member's genes and middle costs (EA::serial::write and EA::serial::read do the common types)");
    const std::string text = checkpoint_detail::read_whole_file(path);
    std::vector<std::string> lines = checkpoint_detail::split_lines(text);
    checkpoint_detail::check_envelope(path, text, lines);
    checkpoint_detail::CheckpointReader reader(path, std::move(lines));
    CheckpointState<GeneType, MiddleCostType> state = checkpoint_detail::parse_fields(reader, expected, read_member);
    if (const auto wrong = checkpoint_detail::find_inconsistency(state))
        reader.fail_at_field(wrong.field, "field '" + wrong.field + "': " + wrong.message);
    if (!EA::is_single_objective(state.problem_mode) && expected.objective_count_mismatch) {
        const std::string why = expected.objective_count_mismatch(state);
        if (!why.empty()) reader.fail_at_field("N_robj", why);
    }
    return state;
}

}  // namespace EA

#endif
