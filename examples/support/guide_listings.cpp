// Checks that the code in a guide is example code as it stands in the repository, so that the
// guide never shows a program that the build does not compile and test.
//
//   guide_listings GUIDE ROOT [FILE...]
//
// A listing is a fenced code block on the line right after a line
//     <!-- listing: examples/rastrigin/main.cpp -->              the whole file
//     <!-- listing: examples/interactive/main.cpp#stepwise -->   one region of it
// with paths relative to ROOT. A region is the lines between "// [guide:NAME]" and
// "// [/guide:NAME]" ("#" instead of "//" in CMake files). Such marker lines are never part of
// a listing, also not of a whole-file one. The block must equal the file or region line for line.
//
// Every C++ or CMake block of the guide (```cpp, ```c++, ```cmake) must be a listing, unless
// --marked-only is given (for a text such as the README, whose short snippets are not programs),
// and every FILE must be listed whole somewhere.
//
// What a seeded example prints is checked the same way: an output block is a fenced block on
// the line right after a line
//     <!-- output: minimal_nsga3 -->                    what the program prints without arguments
//     <!-- output: rastrigin 200 -->                    ... with these arguments
// whose program is given as --run NAME=PROGRAM. The program runs in the current directory and
// the block must be the last lines of what it prints, line for line; a token "…" in the block
// stands for one token that changes from run to run (a time), and a line that holds one is
// compared token by token. Every program given must have an output block.
//
// Exit status 0 when all holds, 1 with every problem reported otherwise, 2 on wrong usage.
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

namespace {

using Lines = std::vector<std::string>;

std::optional<Lines> read_lines(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    Lines lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// "// [guide:NAME]" or "# [/guide:NAME]": the name and whether it closes, else nothing.
struct Marker {
    std::string name;
    bool closing;
};

std::optional<Marker> region_marker(const std::string& line) {
    std::string t = trim(line);
    if (starts_with(t, "//"))
        t = trim(t.substr(2));
    else if (starts_with(t, "#"))
        t = trim(t.substr(1));
    else
        return std::nullopt;
    const bool closing = starts_with(t, "[/guide:");
    const std::string open = closing ? "[/guide:" : "[guide:";
    if (!starts_with(t, open) || t.back() != ']') return std::nullopt;
    return Marker{t.substr(open.size(), t.size() - open.size() - 1), closing};
}

// The lines a listing must show, or an explanation of why there are none.
struct Expected {
    Lines lines;
    std::string error;
};

Expected expected_listing(const std::string& root, const std::string& file, const std::string& region) {
    const auto source = read_lines(root + "/" + file);
    if (!source) return {{}, "cannot read " + file};
    Expected result;
    bool inside = region.empty();
    bool opened = false;
    bool closed = false;
    for (const std::string& line : *source) {
        if (const auto marker = region_marker(line)) {
            if (!region.empty() && marker->name == region) {
                (marker->closing ? closed : opened) = true;
                inside = !marker->closing;
            }
            continue;
        }
        if (inside) result.lines.push_back(line);
    }
    if (region.empty()) return result;
    if (!opened)
        result.error = file + " has no region \"" + region + "\"";
    else if (!closed)
        result.error = "the region \"" + region + "\" of " + file + " is never closed";
    return result;
}

std::string fence_language(const std::string& line) {
    return starts_with(line, "```") ? trim(line.substr(3)) : std::string();
}

bool is_checked_language(const std::string& language) {
    return language == "cpp" || language == "c++" || language == "cmake";
}

std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> result;
    std::istringstream in(line);
    for (std::string token; in >> token;) result.push_back(token);
    return result;
}

const std::string any_token = "\u2026";  // "…"

// A line of an output block against a printed line: exactly, or token by token where the block
// holds a "…".
bool output_line_matches(const std::string& shown, const std::string& printed) {
    if (shown.find(any_token) == std::string::npos) return shown == printed;
    const std::vector<std::string> a = tokens(shown);
    const std::vector<std::string> b = tokens(printed);
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] != any_token && a[k] != b[k]) return false;
    return true;
}

// What a command prints on its standard output, and whether it ended with status 0.
struct Printed {
    Lines lines;
    bool succeeded = false;
};

Printed run_command(const std::string& command) {
    Printed printed;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return printed;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    const int status = ::pclose(pipe);
    printed.succeeded = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) printed.lines.push_back(line);
    return printed;
}

std::string quoted(const std::string& word) {
    std::string result = "'";
    for (char c : word) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

class GuideCheck {
public:
    GuideCheck(std::string guide_path, std::string root, std::map<std::string, std::string> programs,
               bool marked_only)
        : guide_path(std::move(guide_path)),
          root(std::move(root)),
          programs(std::move(programs)),
          every_block_listed(!marked_only) {}

    int run(const std::vector<std::string>& required_files) {
        const auto guide = read_lines(guide_path);
        if (!guide) {
            std::cerr << "cannot read " << guide_path << "\n";
            return 1;
        }
        check_blocks(*guide);
        for (const std::string& file : required_files)
            if (listed_whole.count(file) == 0) problem(0, file + " is not listed whole in the guide");
        for (const auto& [name, program] : programs)
            if (shown_outputs.count(name) == 0) problem(0, "the output of " + name + " is not shown in the guide");
        if (problems == 0)
            std::cout << guide_path << ": " << listings << " listings match their sources, " << outputs
                      << " outputs what their programs print\n";
        return problems == 0 ? 0 : 1;
    }

private:
    static constexpr const char* listing_open = "<!-- listing:";
    static constexpr const char* output_open = "<!-- output:";

    void problem(std::size_t line_number, const std::string& text) {
        std::cerr << guide_path;
        if (line_number > 0) std::cerr << ":" << line_number;
        std::cerr << ": " << text << "\n";
        ++problems;
    }

    void check_blocks(const Lines& guide) {
        std::size_t i = 0;
        while (i < guide.size()) {
            const std::string line = trim(guide[i]);
            if (starts_with(line, listing_open)) {
                i = check_listing(guide, i);
            } else if (starts_with(line, output_open)) {
                i = check_output(guide, i);
            } else if (starts_with(line, "```")) {
                if (every_block_listed && is_checked_language(fence_language(line)))
                    problem(i + 1, "a " + line + " block without a \"<!-- listing: FILE -->\" line above it");
                i = closing_fence(guide, i) + 1;
            } else {
                ++i;
            }
        }
    }

    // Index of the fence that closes the block opened at `open`, or guide.size().
    static std::size_t closing_fence(const Lines& guide, std::size_t open) {
        std::size_t i = open + 1;
        while (i < guide.size() && trim(guide[i]) != "```") ++i;
        return i;
    }

    // The block under a marker line: the text between the marker's opening and "-->", and the
    // lines of the fenced block on the next line.
    struct MarkedBlock {
        std::string text;
        Lines shown;
        std::size_t first_line = 0;  // of `shown`, counted from 1
    };

    // The block whose marker is at `at` (of kind "listing" or "output"), or nothing, with the
    // problem reported; `next` is set to the index of the line after it either way.
    std::optional<MarkedBlock> marked_block(const Lines& guide, std::size_t at, const std::string& open,
                                            const std::string& kind, std::size_t& next) {
        const std::string marker = trim(guide[at]);
        const std::string close = "-->";
        next = at + 1;
        if (marker.size() < open.size() + close.size() ||
            marker.compare(marker.size() - close.size(), close.size(), close) != 0) {
            problem(at + 1, (kind == "output" ? "an " : "a ") + kind + " line must end in \"-->\"");
            return std::nullopt;
        }
        MarkedBlock block;
        block.text = trim(marker.substr(open.size(), marker.size() - open.size() - close.size()));
        if (at + 1 >= guide.size() || !starts_with(trim(guide[at + 1]), "```")) {
            problem(at + 1, "the " + kind + " of " + block.text + " is not followed by a code block on the next line");
            return std::nullopt;
        }
        const std::size_t end = closing_fence(guide, at + 1);
        if (end == guide.size()) {
            problem(at + 2, "the code block of " + (kind == "output" ? "the output of " : std::string()) + block.text +
                                " is never closed");
            next = end;
            return std::nullopt;
        }
        block.shown.assign(guide.begin() + static_cast<std::ptrdiff_t>(at + 2),
                           guide.begin() + static_cast<std::ptrdiff_t>(end));
        block.first_line = at + 3;
        next = end + 1;
        return block;
    }

    // Checks the listing whose marker is at `at`; returns the index of the line after it.
    std::size_t check_listing(const Lines& guide, std::size_t at) {
        std::size_t next = at + 1;
        const auto block = marked_block(guide, at, listing_open, "listing", next);
        if (!block) return next;
        const std::string& target = block->text;
        const auto hash = target.find('#');
        const std::string file = target.substr(0, hash);
        const std::string region = hash == std::string::npos ? "" : target.substr(hash + 1);
        compare(block->first_line, target, block->shown, expected_listing(root, file, region));
        ++listings;
        if (region.empty()) listed_whole.insert(file);
        return next;
    }

    // Checks the output block whose marker is at `at`; returns the index of the line after it.
    std::size_t check_output(const Lines& guide, std::size_t at) {
        std::size_t next = at + 1;
        const auto block = marked_block(guide, at, output_open, "output", next);
        if (!block) return next;
        const std::string& command_line = block->text;
        const std::vector<std::string> words = tokens(command_line);
        ++outputs;
        const auto program = words.empty() ? programs.end() : programs.find(words[0]);
        if (program == programs.end()) {
            problem(at + 1, "no program is given for the output of \"" + command_line + "\" (--run NAME=PROGRAM)");
            return next;
        }
        shown_outputs.insert(words[0]);
        std::string command = quoted(program->second);
        for (std::size_t k = 1; k < words.size(); ++k) command += " " + quoted(words[k]);
        const Printed printed = run_command(command);
        if (!printed.succeeded) {
            problem(at + 1, command_line + " did not run to its end with status 0");
            return next;
        }
        const Lines& shown = block->shown;
        if (shown.size() > printed.lines.size()) {
            problem(block->first_line, "the output of " + command_line + " shows " + std::to_string(shown.size()) +
                                           " lines, but the program prints " + std::to_string(printed.lines.size()));
            return next;
        }
        const std::size_t first = printed.lines.size() - shown.size();
        for (std::size_t k = 0; k < shown.size(); ++k) {
            if (output_line_matches(shown[k], printed.lines[first + k])) continue;
            std::ostringstream text;
            text << "the output of " << command_line << " differs from what it prints at its line " << k + 1
                 << ":\n"
                 << "    guide:   " << shown[k] << "\n"
                 << "    printed: " << printed.lines[first + k];
            problem(block->first_line + k, text.str());
            break;
        }
        return next;
    }

    void compare(std::size_t first_line, const std::string& target, const Lines& shown, const Expected& expected) {
        if (!expected.error.empty()) {
            problem(first_line - 2, expected.error);
            return;
        }
        const Lines& source = expected.lines;
        for (std::size_t k = 0; k < shown.size() || k < source.size(); ++k) {
            const bool in_shown = k < shown.size();
            const bool in_source = k < source.size();
            if (in_shown && in_source && shown[k] == source[k]) continue;
            std::ostringstream text;
            text << "the listing of " << target << " differs from the source at its line " << k + 1 << ":\n"
                 << "    guide:  " << (in_shown ? shown[k] : "(the listing ends here)") << "\n"
                 << "    source: " << (in_source ? source[k] : "(the source ends here)");
            problem(first_line + k, text.str());
            return;
        }
    }

    std::string guide_path;
    std::string root;
    std::map<std::string, std::string> programs;
    bool every_block_listed;
    std::set<std::string> listed_whole;
    std::set<std::string> shown_outputs;
    int listings = 0;
    int outputs = 0;
    int problems = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: guide_listings GUIDE ROOT [FILE...] [--run NAME=PROGRAM...] [--marked-only]\n";
    if (argc < 3) {
        std::cerr << usage;
        return 2;
    }
    std::vector<std::string> files;
    std::map<std::string, std::string> programs;
    bool marked_only = false;
    for (int k = 3; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "--marked-only") {
            marked_only = true;
            continue;
        }
        if (argument != "--run") {
            files.push_back(argument);
            continue;
        }
        const std::string given = k + 1 < argc ? argv[++k] : "";
        const auto equals = given.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::cerr << usage;
            return 2;
        }
        programs[given.substr(0, equals)] = given.substr(equals + 1);
    }
    GuideCheck check(argv[1], argv[2], programs, marked_only);
    return check.run(files);
}
