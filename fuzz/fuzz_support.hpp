#ifndef EA_FUZZ_SUPPORT_HPP
#define EA_FUZZ_SUPPORT_HPP

// What the fuzz targets share: the trace switch and the way a finding ends the process.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ea_fuzz {

// EA_FUZZ_TRACE=1 has a target print what it decoded and did, for turning a finding into a
// regression test.
inline bool tracing() {
    static const bool on = [] {
        const char* value = std::getenv("EA_FUZZ_TRACE");
        return value != nullptr && *value != '\0' && *value != '0';
    }();
    return on;
}

// Aborts, so that libFuzzer keeps the input.
[[noreturn]] inline void finding(const std::string& what) {
    std::fprintf(stderr, "\n*** FINDING: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void check(bool holds, const std::string& what) {
    if (!holds) finding(what);
}

}  // namespace ea_fuzz

#endif
