/*
 * Turns a run's state into checkpoint text and rebuilds a checked state from it. write_checkpoint
 * and read_checkpoint pass checkpoint_fields a FieldWriter or a FieldReader, whose methods share
 * names, so one call walks the state in either direction. Saving collects the whole text in
 * CheckpointWriter, adds the hash and only then replaces the file. Loading has stages whose order
 * matters: format line, fields, checksum, members, then checks on the whole state. FieldReader
 * sets the member lines aside, and read_members parses them after require_checksum has returned.
 * The readers share one CheckpointSource, whose current line number goes into the error messages.
 */
#ifndef EA_CHECKPOINT_HPP
#define EA_CHECKPOINT_HPP

// A run's state after a whole generation, as a text file that a later process can continue from.
//
//   ea-checkpoint 2
//   mode SOGA
//   tag 0:
//   population 10
//   N_robj 0
//   ...                                 one labelled field per line, in a fixed order
//   member 0 total_cost 0x1p-3 objectives 0 data <what write_member wrote>
//   ...
//   checksum fnv1a64 3f2a9c0d1e7b4a55   FNV-1a (64 bits) of every byte before this line
//
// The fields are those of checkpoint_fields (checkpoint_state.hpp), written and read by the
// same list. Numbers are written by EA::serial (floating point in exact hexadecimal). How the
// file is written and read is in checkpoint_file.hpp, what a loaded state must satisfy in
// checkpoint_checks.hpp.

#include <cstddef>
#include <functional>
#include <istream>
#include <locale>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "checkpoint_checks.hpp"
#include "checkpoint_file.hpp"
#include "checkpoint_state.hpp"
#include "matrix.hpp"
#include "mode.hpp"
#include "records.hpp"
#include "serialization.hpp"

namespace EA {

// The longest checkpoint_tag a checkpoint keeps, in bytes.
inline constexpr std::size_t checkpoint_tag_max_bytes = 256;

// Writes one member's genes and middle costs to the stream. The result must stay on one line:
// member_data drops blanks and line breaks at the end but throws on a line break inside.
template <typename GeneType, typename MiddleCostType>
using WriteMember = std::function<void(std::ostream&, const GeneType&, const MiddleCostType&)>;
// Has to consume exactly what the matching WriteMember wrote: text left over, a failed stream or a
// std::runtime_error from it makes read_member_line refuse the file.
template <typename GeneType, typename MiddleCostType>
using ReadMember = std::function<void(std::istream&, GeneType&, MiddleCostType&)>;

// What the loading solver is set for. objective_count_mismatch (many-objective mode) returns
// why the stored run's objectives do not fit the solver's callbacks, or an empty text;
// write_member, where set, is used to check that each member reads back whole.
template <typename GeneType, typename MiddleCostType>
struct CheckpointExpectations {
    GA_MODE problem_mode = GA_MODE::SOGA;
    unsigned int population = 0;
    // Must equal the stored tag exactly, so an empty tag does not act as a wildcard. A format 1
    // file is accepted only when this is empty.
    std::string tag;
    bool constrained = false;  // whether the solver has calculate_constraint_violation
    std::function<std::string(const CheckpointState<GeneType, MiddleCostType>&)> objective_count_mismatch;
    WriteMember<GeneType, MiddleCostType> write_member;
};

namespace checkpoint_detail {

// ---- writing ---------------------------------------------------------------------------------

class CheckpointWriter {
    // Grows by whole lines, each ended with '\n'. finish hashes exactly these bytes, so a change
    // to what is appended here also changes the checksum.
    std::string text;

    // Values are written with a space after them, so the line would end in one. Trimming gives one
    // spelling per line, and a field without a value becomes its bare label, which
    // CheckpointReader::field accepts.
    void end_line(std::string line) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line;
        text += '\n';
    }

public:
    // Writes the label and then the values in argument order through serial::write. The reading
    // side must take them in that same order and with matching types.
    template <typename... T>
    void field(const char* label, const T&... values) {
        std::ostringstream line;
        // The classic locale keeps a global locale set by the host program from putting digit
        // grouping or another decimal sign into the file.
        line.imbue(std::locale::classic());
        line << label << ' ';
        (serial::write(line, values), ...);
        end_line(line.str());
    }

    // For text that is already in its final form, such as a mode name, the engine's state or a
    // member's line. It bypasses serial::write, so the caller must make sure that `rest` holds no
    // line break.
    void raw_field(const std::string& label, const std::string& rest) { end_line(label + ' ' + rest); }

    // Writes the sizes first and then one numbered line per row. A 2 by 3 matrix gives the label
    // with 2 and 3, then "row 0" and "row 1" with three numbers each. CheckpointReader::matrix
    // relies on the sizes to know how many rows and values to expect.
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
        // The hash is taken before the checksum line is appended, so it covers the lines above it
        // and not itself. The reader does the same with checksum_before_line.
        const std::uint64_t hash = fnv1a64(text.data(), text.size());
        return text + "checksum fnv1a64 " + hex64(hash) + "\n";
    }
};

// One member's user data as a single trimmed line. Saving uses it to fill the member's line, and
// loading uses it again to compare what was read with what was stored, so both sides trim alike.
template <typename GeneType, typename MiddleCostType>
std::string member_data(const WriteMember<GeneType, MiddleCostType>& write_member,
                        const ChromosomeType<GeneType, MiddleCostType>& X, std::size_t index) {
    std::ostringstream data;
    data.imbue(std::locale::classic());
    write_member(data, X.genes, X.middle_costs);
    // A stream that write_member left in a failed state may hold only part of the member, so the
    // save stops here instead of storing a shortened one.
    if (!data) throw std::runtime_error("save_checkpoint: write_member failed on member " + std::to_string(index));
    std::string text = data.str();
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // A line break inside the data would split the member over two lines, and the reader would
    // take the second part for a new field. Breaks at the end were already removed above, so a
    // callback that finishes with a newline is accepted.
    if (text.find('\n') != std::string::npos || text.find('\r') != std::string::npos)
        throw std::runtime_error("save_checkpoint: write_member wrote a line break for member " +
                                 std::to_string(index) +
                                 "; a member must fit on one line (EA::serial::write escapes line breaks in strings)");
    return text;
}

// The writing side of checkpoint_fields.
template <typename GeneType, typename MiddleCostType>
class FieldWriter {
public:
    using Chromosome = ChromosomeType<GeneType, MiddleCostType>;

    explicit FieldWriter(const WriteMember<GeneType, MiddleCostType>& member_writer) : write_member(member_writer) {
        w.raw_field(checkpoint_format_name, std::to_string(checkpoint_format_version));
    }

    // The writing side answers with the newest format, while FieldReader answers with the version
    // found in the file. That lets one field list serve both.
    int version() const { return checkpoint_format_version; }

    void mode(const char* label, GA_MODE m) { w.raw_field(label, mode_name(m)); }
    // The length is checked at saving time because the reader bounds the length of the tag's line.
    // A longer tag could otherwise be saved and then be refused when the run is to continue.
    void tag(const char* label, const std::string& text) {
        if (text.size() > checkpoint_tag_max_bytes)
            throw std::runtime_error("save_checkpoint: checkpoint_tag holds " + std::to_string(text.size()) +
                                     " bytes, more than the " + std::to_string(checkpoint_tag_max_bytes) +
                                     " a checkpoint keeps; use a shorter name for the problem");
        w.field(label, text);
    }
    void population(const char* label, unsigned int n) { w.field(label, n); }
    template <typename T>
    void number(const char* label, const T& value) {
        w.field(label, value);
    }
    template <typename T>
    void numbers(const char* label, const std::vector<T>& values) {
        w.field(label, values);
    }
    void matrix(const char* label, const Matrix& m) { w.matrix(label, m); }

    // The standard stream operator writes the full state of the generator as decimal numbers
    // separated by spaces, so a loaded run draws the same sequence from here on. The classic
    // locale keeps the digits ungrouped.
    void engine(const char* label, const std::mt19937_64& rng) {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text << rng;
        w.raw_field(label, text.str());
    }

    // Writes the number of summaries, then for each its index and five values. That makes six
    // values on a line, the number that FieldReader::summaries allows for from format 2 on; adding
    // one here means changing the bound and the reading order there.
    template <typename Summary>
    void summaries(const char* label, const char* line_label, const std::vector<Summary>& list) {
        w.field(label, list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            w.field(line_label, i, list[i].best_total_cost, list[i].average_cost, list[i].feasible_count,
                    list[i].best_constraint_violation, list[i].average_constraint_violation);
    }

    // The outer count gets a line of its own and each inner list a numbered line, so an empty
    // inner list still has its line and the indexes stay without gaps.
    void lists(const char* label, const char* line_label, const std::vector<std::vector<unsigned int>>& list) {
        w.field(label, list.size());
        for (std::size_t k = 0; k < list.size(); ++k) w.field(line_label, k, list[k]);
    }

    // Writes the count and then one line per member, in list order. The index at the start of a
    // line is the member's place in the list, and loading refuses a line whose index does not
    // match its position.
    void members(const char* label, const char* line_label, const std::vector<Chromosome>& list) {
        w.field(label, list.size());
        for (std::size_t i = 0; i < list.size(); ++i) w.raw_field(line_label, member_text(list[i], i));
    }

    std::string finish() { return w.finish(); }

private:
    // Builds the line that read_member_line takes apart. The words between the numbers are checked
    // on reading, so their spelling and order are part of the format. The user data comes last
    // because its content is free: whatever follows "data " belongs to write_member.
    std::string member_text(const Chromosome& X, std::size_t i) const {
        std::ostringstream line;
        line.imbue(std::locale::classic());
        serial::write(line, i);
        line << "total_cost ";
        serial::write(line, X.total_cost);
        line << "objectives ";
        serial::write(line, X.objectives);
        line << "violation ";
        serial::write(line, X.constraint_violation);
        line << "data " << member_data(write_member, X, i);
        // The 7 bytes are "member " (six letters and a space), which raw_field puts in front
        // later. A line with 100 bytes here takes 107 in the file, and it is that full length that
        // must stay within the limit.
        if (line.str().size() + 7 > checkpoint_member_line_max_bytes)
            throw std::runtime_error("save_checkpoint: member " + std::to_string(i) + " takes " +
                                     std::to_string(line.str().size() + 7) + " bytes on its line, more than the " +
                                     std::to_string(checkpoint_member_line_max_bytes) +
                                     " that a checkpoint line may hold (checkpoint_member_line_max_bytes)");
        return line.str();
    }

    CheckpointWriter w;
    // Held by reference, so the callback given to the constructor must outlive the writer. In
    // write_checkpoint it is the caller's argument, which does.
    const WriteMember<GeneType, MiddleCostType>& write_member;
};

// ---- reading ---------------------------------------------------------------------------------

// A member's line as it was read, parsed once the checksum has held: the bulk of a file lies
// in its members, and read_member should see only what write_member wrote.
struct MemberLine {
    // Kept because the source has moved on to later lines by the time the member is parsed, and an
    // error must still name the line that the member came from.
    std::size_t line = 0;
    std::string text;
};

// The fields of a checkpoint, read one labelled line at a time.
class CheckpointReader {
    CheckpointSource& source;
    std::string path;
    // Filled by field once a line has passed its checks. It lets a check made after the whole file
    // was read point back to the line of the field at fault.
    std::vector<std::pair<std::string, std::size_t>> field_lines;  // the line each label was read from
    std::string line;

public:
    CheckpointReader(CheckpointSource& file, std::string file_path) : source(file), path(std::move(file_path)) {}

    [[noreturn]] void fail_at_line(std::size_t line_number, const std::string& what) const {
        throw std::runtime_error("load_checkpoint: '" + path + "' line " + std::to_string(line_number) + ": " + what);
    }

    // Reports the first line read with this label, which matters for labels that repeat, such as
    // "row". If the label was never read, as with a field that an older format lacks, the error
    // names the source's current line instead.
    [[noreturn]] void fail_at_field(const std::string& label, const std::string& what) const {
        for (const auto& [read_label, line_number] : field_lines)
            if (read_label == label) fail_at_line(line_number, what);
        fail_at_line(source.line_number(), what);
    }

    [[noreturn]] void fail_truncated() const {
        fail_at_line(source.line_number(),
                     "the file is truncated: it does not end with the line 'checksum fnv1a64 <16 hex digits>'");
    }

    std::size_t line_number() const { return source.line_number(); }

    // The rest of the next line after its label; the label must be the expected one.
    std::string field(const std::string& label, LineBound bound = values(1)) {
        // The limit is given as a function of the line's beginning, so that a line can be cut off
        // as too_long without first being read whole, whatever its length.
        const auto status = source.next(line, [&](const std::string& prefix) { return bound.limit(label, prefix); });
        // The writer ends each line with '\n', so a last line without one means that the file was
        // cut off, even if the text so far looks complete.
        if (status == CheckpointSource::Line::none || status == CheckpointSource::Line::unterminated)
            fail_truncated();
        // A line without a space is a label with no value: find gives npos, substr then takes the
        // whole line as the label, and the function returns an empty string.
        const std::size_t space = line.find(' ');
        const std::string found = line.substr(0, space);
        // The label is compared before the length is judged, so a wrong field is reported as such
        // and not as an overlong line of the expected one. Meeting "checksum" here means that the
        // fields ended too early.
        if (found != label) {
            if (found == "checksum") fail_at_line(line_number(), "the field '" + label + "' is missing (the file ends here)");
            fail_at_line(line_number(), "expected the field '" + label + "', found '" + excerpt(found) + "'");
        }
        if (status == CheckpointSource::Line::too_long)
            fail_at_line(line_number(), "the line of the field '" + label + "' is longer than the " +
                                            std::to_string(bound.limit(label, line)) +
                                            " bytes that its values may take");
        field_lines.emplace_back(label, line_number());
        return space == std::string::npos ? std::string() : line.substr(space + 1);
    }

    template <typename T>
    T read_value(std::istream& in, const std::string& label, std::size_t at_line) const {
        // serial::read knows nothing of files, so its std::runtime_error is rethrown with the
        // path, line and field added. Other exception types pass through unchanged.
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

    // A token left after the expected values is an error, so a line with too many values is
    // refused and not quietly cut short.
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

    // Reads a field that holds one value of type T and nothing else. T may be a vector or a
    // string, in which case the caller passes a wider bound than the default of one value.
    template <typename T>
    T single(const std::string& label, LineBound bound = values(1)) {
        std::istringstream in(field(label, bound));
        const T value = read_value<T>(in, label);
        require_end(in, label);
        return value;
    }

    // A labelled field whose values are `index` followed by what read_values reads.
    template <class ReadValues>
    void indexed_line(const std::string& label, std::size_t index, LineBound bound, ReadValues read_values) {
        std::istringstream in(field(label, bound));
        // The index guards against lines that were lost, doubled or put in another order: the
        // reader counts from 0, and the first line out of step is refused by its number.
        const auto written_index = read_value<std::size_t>(in, label);
        if (written_index != index)
            fail_at_line(line_number(), "field '" + label + "' has index " + std::to_string(written_index) +
                                            ", expected " + std::to_string(index));
        read_values(in);
        require_end(in, label);
    }

    // A labelled field whose values are `index` followed by one value of type T.
    template <typename T>
    T indexed(const std::string& label, std::size_t index, LineBound bound) {
        T value{};
        indexed_line(label, index, bound, [&](std::istream& in) { value = read_value<T>(in, label); });
        return value;
    }

    // A count of the lines that follow (each `line_label` and at least a value): one that the
    // rest of the file cannot hold is refused before any of them is read.
    std::size_t count(const std::string& label, const std::string& line_label) {
        const auto n = single<std::size_t>(label);
        // Divides the bytes left instead of multiplying the count, so a huge damaged count cannot
        // overflow. With the label "member" a line is taken as at least 6 + 2 = 8 bytes, so 800
        // bytes left allow a count of at most 100.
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
        // The shortest possible row line, "row 0" with its line break, takes 6 bytes. With 60
        // bytes left, more than 10 rows are refused before any row is read.
        if (rows > source.bytes_left() / 6)
            fail_at_line(line_number(), "field '" + label + "' announces more rows than the file has");
        std::vector<double> values_read;
        for (unsigned int r = 0; r < rows; ++r) {
            // The extra value is the row's index. The cast comes before the addition because cols
            // is an unsigned int, and the largest one plus 1 would wrap to 0.
            std::istringstream row_in(field("row", values(std::size_t(cols) + 1)));
            const auto index = read_value<unsigned int>(row_in, "row");
            if (index != r)
                fail_at_line(line_number(), "row " + std::to_string(index) + " of '" + label + "', expected row " +
                                                std::to_string(r));
            for (unsigned int c = 0; c < cols; ++c) values_read.push_back(read_value<double>(row_in, "row"));
            require_end(row_in, "row");
        }
        // The matrix gets its size only now, when rows * cols values have really been read. They
        // lie row after row: with 3 columns, the value for row 2, column 1 is at 2 * 3 + 1 = 7.
        Matrix m;
        m.zeros(rows, cols);
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned int c = 0; c < cols; ++c) m(r, c) = values_read[std::size_t(r) * cols + c];
        return m;
    }

    // Takes the line without its label and does not interpret it. The line number is fetched after
    // the read, so it is that of this member.
    MemberLine member_line_text() {
        std::string text = field("member", member_line());
        return {line_number(), std::move(text)};
    }

    // The checksum line after the last field, and nothing after it.
    void require_checksum() {
        const std::string checksum_label = "checksum fnv1a64 ";
        // A proper checksum line has 17 characters of label and 16 hex digits, 33 in all, so 64
        // bytes are enough to hold it and to recognise a wrong line.
        const auto status = source.next(line, [](const std::string&) { return std::size_t{64}; });
        if (status == CheckpointSource::Line::none) fail_truncated();
        const std::string found = line.substr(0, line.find(' '));
        // A complete line with another label is a surplus field. A line that was cut off, or a
        // checksum line of the wrong shape, counts as truncation below.
        if (found != "checksum" && status == CheckpointSource::Line::complete)
            fail_at_line(line_number(), "unexpected field '" + excerpt(found) + "' after the last field");
        if (status != CheckpointSource::Line::complete || line.rfind(checksum_label, 0) != 0 ||
            line.size() != checksum_label.size() + 16)
            fail_truncated();
        // Compared as text, so the digits must be written just as hex64 writes them.
        const std::string computed = hex64(source.checksum_before_line());
        const std::string written = line.substr(checksum_label.size());
        if (written != computed)
            fail_at_line(line_number(), "checksum mismatch (the file says " + excerpt(written) +
                                            ", its contents give " + computed +
                                            "): the file was damaged or edited after it was written");
        std::string after;
        // The hash does not cover what follows the checksum line, so the end of the file is
        // required explicitly; otherwise appended text would go unnoticed.
        if (source.next(after, [](const std::string&) { return std::size_t{64}; }) != CheckpointSource::Line::none)
            fail_at_line(line_number(), "the file goes on after its checksum line: it was damaged or edited");
    }
};

// The format line, before anything else is read: the version of the file.
inline int read_format_line(CheckpointSource& source, const std::string& path) {
    const auto fail = [&path](const std::string& what) {
        throw std::runtime_error("load_checkpoint: '" + path + "' line 1: " + what);
    };
    const std::string name = checkpoint_format_name;
    const std::string newest = name + " " + std::to_string(checkpoint_format_version);
    std::string first;
    const auto status = source.next(first, [](const std::string&) { return std::size_t{64}; });
    if (status == CheckpointSource::Line::none) fail("the file is empty (truncated?)");
    // rfind with position 0 only tests whether the line starts with the name and a space. This
    // separates a file of another kind from a checkpoint in an unknown format, which gets its own
    // message below.
    if (first.rfind(name + " ", 0) != 0)
        fail("not an ea checkpoint: it starts with '" + excerpt(first) + "' instead of '" + newest + "'");
    int version = 0;
    // Compares the whole line with each supported spelling instead of parsing a number, so "02" or
    // "2 x" after the name does not pass as version 2. A version of 0 means that nothing matched.
    for (int v = checkpoint_oldest_version; v <= checkpoint_format_version; ++v)
        if (first == name + " " + std::to_string(v)) version = v;
    if (version == 0 || status == CheckpointSource::Line::too_long)
        fail("checkpoint format version '" + excerpt(first.substr(name.size() + 1)) + "'; this engine reads '" +
             name + " " + std::to_string(checkpoint_oldest_version) + "' to '" + newest + "'");
    // Checked after the version, so a file in an unsupported format is reported as that even when
    // its first line is also its last.
    if (status == CheckpointSource::Line::unterminated)
        fail("the file is truncated: it does not end with the line 'checksum fnv1a64 <16 hex digits>'");
    return version;
}

// The reading side of checkpoint_fields. The run's identity is checked as it is read; the
// members' lines are kept until the checksum has held.
template <typename GeneType, typename MiddleCostType>
class FieldReader {
public:
    using Chromosome = ChromosomeType<GeneType, MiddleCostType>;

    FieldReader(CheckpointReader& reader, int file_version,
                const CheckpointExpectations<GeneType, MiddleCostType>& expectations)
        : r(reader), file_version_(file_version), expected(expectations) {}

    int version() const { return file_version_; }

    // Compares the mode while the field is read, so a run of the wrong mode is refused before the
    // rest of the file is gone through. This comes ahead of the checksum, so a damaged mode name
    // is reported as a mode problem.
    void mode(const char* label, GA_MODE& m) {
        const std::string name = r.field(label);
        if (!mode_from_name(name, m)) r.fail_at_line(r.line_number(), "unknown mode '" + excerpt(name) + "'");
        if (m != expected.problem_mode)
            r.fail_at_line(r.line_number(), std::string("the checkpoint is of a run in mode ") + mode_name(m) +
                                                ", but the solver is set for " + mode_name(expected.problem_mode));
    }

    void tag(const char* label, std::string& text) {
        // The bound is counted in values, not bytes, so the tag's byte limit is divided by the
        // size of one value, and 1 is added to make up for the rounding down.
        text = r.single<std::string>(label, values(checkpoint_tag_max_bytes / checkpoint_value_max_bytes + 1));
        if (text != expected.tag) r.fail_at_line(r.line_number(), tag_mismatch(text, expected.tag));
    }

    void population(const char* label, unsigned int& n) {
        n = r.single<unsigned int>(label);
        if (n != expected.population)
            r.fail_at_line(r.line_number(), "the checkpoint is of a run with population " + std::to_string(n) +
                                                ", but the solver is set for " + std::to_string(expected.population));
    }

    template <typename T>
    void number(const char* label, T& value) {
        value = r.single<T>(label);
    }
    template <typename T>
    void numbers(const char* label, std::vector<T>& list) {
        // Nothing stands before the list on its line, hence 0. In lists below the line's index
        // comes first, hence 1.
        list = r.single<std::vector<T>>(label, counted_values(0));
    }
    void matrix(const char* label, Matrix& m) { m = r.matrix(label); }

    void engine(const char* label, std::mt19937_64& rng) {
        // Allows one number more than the 312 words of the generator's state, since a library may
        // also write its position within them.
        std::istringstream text(r.field(label, values(std::mt19937_64::state_size + 1)));
        text.imbue(std::locale::classic());
        text >> rng;
        // The stream operator reports bad input only through the stream's fail state, so it must
        // be tested here, or a run could continue with a wrong generator.
        if (text.fail()) r.fail_at_line(r.line_number(), "the random engine's state cannot be read");
        r.require_end(text, label);
    }

    template <typename Summary>
    void summaries(const char* label, const char* line_label, std::vector<Summary>& list) {
        const std::size_t n = r.count(label, line_label);
        const bool with_violations = file_version_ >= 2;
        const std::string name = line_label;
        // One object serves all lines. For a format 1 file the last three fields are never
        // assigned, so each summary gets the defaults of GenerationType for them.
        GenerationType<GeneType, MiddleCostType> summary;  // without violations: the unconstrained values
        for (std::size_t i = 0; i < n; ++i) {
            // Six values are the index, two costs, the feasible count and two violations. Format 1
            // has only the first three, and the lambda returns early to match; reading on would
            // fail on the missing values.
            r.indexed_line(line_label, i, values(with_violations ? 6 : 3), [&](std::istream& in) {
                summary.best_total_cost = r.read_value<double>(in, name);
                summary.average_cost = r.read_value<double>(in, name);
                if (!with_violations) return;
                summary.feasible_count = r.read_value<int>(in, name);
                summary.best_constraint_violation = r.read_value<double>(in, name);
                summary.average_constraint_violation = r.read_value<double>(in, name);
            });
            list.emplace_back(summary);
        }
    }

    void lists(const char* label, const char* line_label, std::vector<std::vector<unsigned int>>& list) {
        const std::size_t n = r.count(label, line_label);
        for (std::size_t k = 0; k < n; ++k)
            list.push_back(r.indexed<std::vector<unsigned int>>(line_label, k, counted_values(1)));
    }

    // The list of chromosomes is left untouched, hence the unnamed parameter. The lines go to
    // member_lines, and the generation has no members until read_members has run.
    void members(const char* label, const char* line_label, std::vector<Chromosome>&) {
        const std::size_t n = r.count(label, line_label);
        for (std::size_t i = 0; i < n; ++i) member_lines.push_back(r.member_line_text());
    }

    // Taken over by read_checkpoint, which passes it to read_members once the checksum has been
    // compared.
    std::vector<MemberLine> member_lines;

private:
    static std::string tag_mismatch(const std::string& found, const std::string& wanted) {
        return "the checkpoint's tag is '" + excerpt(found) + "', but the solver's checkpoint_tag is '" +
               excerpt(wanted) + "': it was written by another program, or for another problem";
    }

    CheckpointReader& r;
    int file_version_;
    const CheckpointExpectations<GeneType, MiddleCostType>& expected;
};

// Parses one stored line into X, in the order in which FieldWriter::member_text wrote it. It gets
// the line number from the stored member because the source already stands at the end of the file.
template <typename GeneType, typename MiddleCostType>
void read_member_line(const CheckpointReader& r, int version, const ReadMember<GeneType, MiddleCostType>& read_member,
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
    // Format 1 lines go straight from the objectives to "data". X then keeps the violation it was
    // constructed with.
    if (version >= 2) {
        r.require_word(in, "violation", "member", at);
        X.constraint_violation = r.read_value<double>(in, "member", at);
    }
    r.require_word(in, "data", "member", at);
    const auto position = in.tellg();
    // When the line ends right after "data", the stream has reached its end and tellg gives -1.
    // That is a member whose write_member wrote nothing, and read_member gets an empty stream.
    std::string data = position < 0 ? std::string() : member.text.substr(static_cast<std::size_t>(position));
    // Only the one space that the writer put after "data" is removed. Further spaces were written
    // by write_member and are passed on.
    if (!data.empty() && data[0] == ' ') data.erase(0, 1);
    // A stream of its own confines read_member to its data: it cannot run into another member, and
    // what it leaves unread can be found afterwards.
    std::istringstream data_in(data);
    data_in.imbue(std::locale::classic());
    try {
        read_member(data_in, X.genes, X.middle_costs);
    } catch (const std::runtime_error& e) {
        r.fail_at_line(at, "read_member failed on member " + std::to_string(index) + ": " + e.what());
    }
    // A callback that uses plain >> does not throw on bad input but leaves the stream failed, so
    // both ways of failing are covered.
    if (data_in.fail())
        r.fail_at_line(at, "read_member could not read member " + std::to_string(index) +
                               " (its stream failed): it must read what write_member wrote");
    const std::string extra = serial::detail::get_token(data_in);
    if (!extra.empty())
        r.fail_at_line(at, "read_member left '" + excerpt(extra) + "' unread in member " + std::to_string(index) +
                               ": it must read exactly what write_member wrote");
}

// What write_member makes of a member just read, against the text it was read from: a
// read_member that drops or changes part of what was written fails here rather than in a run.
template <typename GeneType, typename MiddleCostType>
void require_member_read_back_whole(const CheckpointReader& r, const WriteMember<GeneType, MiddleCostType>& write_member,
                                    std::size_t index, const MemberLine& member,
                                    const ChromosomeType<GeneType, MiddleCostType>& X) {
    const std::string written = member_data(write_member, X, index);
    // The first match is the marker itself, since only numbers and fixed words stand before it;
    // the same text inside the user data comes later. The 6 is the length of " data ". Empty data
    // leaves the line ending in "data" without a space, so nothing is found and the stored text is
    // empty, as it should be.
    const std::size_t data_at = member.text.find(" data ");
    const std::string stored = data_at == std::string::npos ? std::string() : member.text.substr(data_at + 6);
    if (written != stored)
        r.fail_at_line(member.line, "member " + std::to_string(index) + " does not read back whole: write_member "
                                    "gives '" + excerpt(written) + "' for what read_member read from '" +
                                    excerpt(stored) + "' (a checkpoint of another program or problem, or read_member "
                                    "and write_member that do not match)");
}

// The members from their lines, each line's text given up once it is read; with write_member
// at hand each is also checked to read back whole.
template <typename GeneType, typename MiddleCostType>
void read_members(const CheckpointReader& r, int version, std::vector<MemberLine>& member_lines,
                  const ReadMember<GeneType, MiddleCostType>& read_member,
                  const WriteMember<GeneType, MiddleCostType>& write_member, GenerationType<GeneType, MiddleCostType>& g) {
    g.chromosomes.reserve(member_lines.size());
    for (std::size_t i = 0; i < member_lines.size(); ++i) {
        // The member is added first and then filled in place. If a later step throws, the partly
        // filled generation is dropped with the state that read_checkpoint was building.
        g.chromosomes.emplace_back();
        read_member_line(r, version, read_member, i, member_lines[i], g.chromosomes.back());
        if (write_member) require_member_read_back_whole(r, write_member, i, member_lines[i], g.chromosomes.back());
        // Swapping with an empty string releases the memory, which clear() need not do, so the
        // text and the parsed members do not both pile up. It must follow the read-back check,
        // which still compares with this text.
        std::string().swap(member_lines[i].text);
    }
}

// A run with constraints goes on only with them, and one without only without: the members'
// violations are what the ranking of the next step reads.
inline std::string constraints_mismatch(bool file_constrained, bool solver_constrained, int version) {
    // Returns an empty text when both sides agree, otherwise the reason. A format 1 file is told
    // apart from a newer one without constraints, because it has no place for violations at all.
    if (file_constrained == solver_constrained) return {};
    if (file_constrained)
        return "the checkpoint is of a run with constraints, but the solver has no calculate_constraint_violation";
    return std::string("the checkpoint ") +
           (version < 2 ? "(format " + std::to_string(version) + ") holds no constraint violations"
                        : "is of a run without constraints") +
           ", but the solver has calculate_constraint_violation: its members' violations are not known";
}

// A state read whole must be one that a run reaches and that this solver can go on from.
template <typename GeneType, typename MiddleCostType>
void require_loadable(const CheckpointReader& reader, int version, const CheckpointState<GeneType, MiddleCostType>& state,
                      const CheckpointExpectations<GeneType, MiddleCostType>& expected) {
    // The state's own consistency is checked first, so that the later checks and the callback work
    // on a state whose parts fit together.
    if (const auto wrong = find_inconsistency(state))
        reader.fail_at_field(wrong.field, "field '" + wrong.field + "': " + wrong.message);
    // A feasible_count of 0 or more marks a run with constraints, and a negative one a run
    // without. Zero therefore still means constrained, with no feasible member.
    const std::string constraints = constraints_mismatch(state.last_generation.feasible_count >= 0,
                                                         expected.constrained, version);
    // A format 1 file has no violations to point at, so the error names the line of "members"
    // there.
    if (!constraints.empty()) reader.fail_at_field(version >= 2 ? "feasible_count" : "members", constraints);
    // What follows concerns the objectives and the memory of the many-objective mode, so a
    // single-objective state is done here.
    if (is_single_objective(state.problem_mode)) return;
    if (expected.objective_count_mismatch) {
        const std::string why = expected.objective_count_mismatch(state);
        if (!why.empty()) reader.fail_at_field("N_robj", why);
    }
    if (const auto wrong = unusable_many_objective_memory(state))
        reader.fail_at_field(wrong.field, "field '" + wrong.field + "': " + wrong.message);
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
    // A solver that has not finished a generation is refused before anything is written, so an
    // existing checkpoint at the path stays as it is.
    if (const auto wrong = checkpoint_detail::find_inconsistency(state))
        throw std::runtime_error("save_checkpoint: the solver holds no whole generation to save ('" + wrong.field +
                                 "': " + wrong.message + "); save after solve_init or a finished generation step");
    checkpoint_detail::FieldWriter<GeneType, MiddleCostType> writer(write_member);
    checkpoint_fields(writer, state);
    // The text is complete before the file is touched. If the tag is too long or write_member
    // fails, the exception leaves checkpoint_fields first and the older checkpoint remains.
    checkpoint_detail::replace_file(path, writer.finish());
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
    const int version = checkpoint_detail::read_format_line(source, path);
    checkpoint_detail::CheckpointReader reader(source, path);
    checkpoint_detail::FieldReader<GeneType, MiddleCostType> fields(reader, version, expected);
    CheckpointState<GeneType, MiddleCostType> state;
    // Fills the state except for its members, and throws at the first field that is malformed or
    // whose mode, tag or population differs from the solver's.
    checkpoint_fields(fields, state);
    // Must come before read_members, so that a damaged file is reported as damaged and its text
    // does not reach the user's read_member.
    reader.require_checksum();
    if (version < 2 && !expected.tag.empty())
        reader.fail_at_line(1, "the checkpoint (format " + std::to_string(version) +
                                   ") holds no tag, but the solver's checkpoint_tag is '" +
                                   checkpoint_detail::excerpt(expected.tag) + "'");
    checkpoint_detail::read_members(reader, version, fields.member_lines, read_member, expected.write_member,
                                    state.last_generation);
    // Comes last because it judges the state as a whole, members included, which exist only after
    // read_members.
    checkpoint_detail::require_loadable(reader, version, state, expected);
    return state;
}

}  // namespace EA

#endif
