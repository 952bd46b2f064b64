#ifndef EA_NUMBER_TEXT_HPP
#define EA_NUMBER_TEXT_HPP

#include <charconv>
#include <string>

namespace EA {
namespace detail {

// The shortest text that reads back as the same double ("0.1", "1e-05", "inf", "nan"): the
// numbers of the CSV reports and of the messages about values.
inline std::string shortest_text(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace detail
}  // namespace EA

#endif
