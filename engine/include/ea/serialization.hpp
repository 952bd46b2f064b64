/*
 * Turns values into text tokens and back through paired write and read overloads. Containers call
 * the overloads again for their elements until scalars and strings are reached, and the detail
 * helpers convert between one value and one token. Output passes through put_token and input
 * through get_token. The text carries no type or field names, so a reader must ask for the same
 * types in the same order as the writer. Malformed input ends in detail::fail; read assigns its
 * target last, so after a throw the target keeps its old value, though the stream has already
 * moved on.
 */
#ifndef EA_SERIALIZATION_HPP
#define EA_SERIALIZATION_HPP

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

// Text serialisation of values for checkpoints and for sending members between processes.
//
// Every value is written as one or more whitespace-free tokens, each followed by one space, so
// that values can be written one after another and read back in the same order with read().
// The text never depends on the stream's locale or formatting flags:
//   integers      decimal                           42 -7
//   bool          0 or 1
//   floating      hexadecimal, exact                 0x1.8p+0 (1.5)  -0x0p+0 (-0)  inf -inf nan -nan
//   enums         their underlying integer
//   std::string   length, colon, escaped bytes       5:a\x20b\nc  (a line break never appears raw)
//   std::vector   length, then the elements          3 0x1p+0 0x1p+1 0x1.8p+1
//   std::array    length, then the elements
//   std::pair     first, then second
// Containers nest. read() throws std::runtime_error naming what it expected and what it found.
namespace EA::serial {

// The overloads are declared before any of them is defined because the container templates call
// each other. For a std::vector of std::pair, argument-dependent lookup searches only namespace
// std, so an overload of this namespace is found only if it is already declared where the calling
// template is defined.
template <typename T>
std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>> write(std::ostream& out, const T& value);
inline void write(std::ostream& out, const std::string& value);
template <typename T, typename A>
void write(std::ostream& out, const std::vector<T, A>& values);
template <typename T, std::size_t N>
void write(std::ostream& out, const std::array<T, N>& values);
template <typename T1, typename T2>
void write(std::ostream& out, const std::pair<T1, T2>& value);

template <typename T>
std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>> read(std::istream& in, T& value);
inline void read(std::istream& in, std::string& value);
template <typename T, typename A>
void read(std::istream& in, std::vector<T, A>& values);
template <typename T, std::size_t N>
void read(std::istream& in, std::array<T, N>& values);
template <typename T1, typename T2>
void read(std::istream& in, std::pair<T1, T2>& value);

namespace detail {

// Must not return: callers go on as if the value were good, and the loop in unescape would never
// advance past a bad escape. An empty `found` is reported as the end of the input, matching the
// empty token get_token gives there.
[[noreturn]] inline void fail(const std::string& expected, const std::string& found) {
    throw std::runtime_error("EA::serial::read: expected " + expected + ", found " +
                             (found.empty() ? std::string("the end of the input") : "'" + found + "'"));
}

// Uses unformatted output, so a field width or fill set on the stream cannot pad the token. The
// space after it is what lets get_token find its end.
inline void put_token(std::ostream& out, const std::string& token) {
    out.write(token.data(), static_cast<std::streamsize>(token.size()));
    out.put(' ');
}

// The next whitespace-delimited token; an empty string at the end of the input. Read by hand so
// that neither the stream's locale nor its flags (skipws, width) change what is read.
inline std::string get_token(std::istream& in) {
    std::string token;
    // The second argument stops the sentry from skipping whitespace itself, which it would do by
    // the stream's locale.
    std::istream::sentry ok(in, true);
    if (!ok) return token;
    auto* buffer = in.rdbuf();
    auto c = buffer->sgetc();
    while (c != std::char_traits<char>::eof() && std::isspace(static_cast<char>(c), std::locale::classic()))
        c = buffer->snextc();
    // Stops on the delimiter without consuming it; the next call skips it along with any further
    // whitespace, so extra spaces or line breaks between tokens do no harm.
    while (c != std::char_traits<char>::eof() && !std::isspace(static_cast<char>(c), std::locale::classic())) {
        token.push_back(static_cast<char>(c));
        c = buffer->snextc();
    }
    // Reading from the buffer directly does not update the stream's state, so the end is recorded
    // here. A last token with no space after it is still returned; the following call then finds
    // the sentry false and returns an empty token.
    if (c == std::char_traits<char>::eof()) in.setstate(std::ios::eofbit);
    return token;
}

template <typename T>
std::string integer_to_text(T value) {
    // A 64-bit integer needs at most 20 characters, sign included, so the conversion fits and its
    // error code is not examined.
    std::array<char, 24> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

// The whole token must be the number: 12x stops before the x and is refused, as is a value out of
// range for T. std::from_chars takes no leading plus, and no minus for an unsigned type.
template <typename T>
T text_to_integer(const std::string& token, const char* what) {
    T value{};
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (token.empty() || result.ec != std::errc() || result.ptr != token.data() + token.size()) fail(what, token);
    return value;
}

inline const char* hex_digits() { return "0123456789abcdef"; }

// Exact, in the form of printf's %a for normal numbers: 1.5 is 0x1.8p+0, 0.1 is
// 0x1.999999999999ap-4; subnormal numbers are normalised as well (0x1p-1074). A 64-bit
// mantissa (x87 long double) starts with a whole hex digit instead, as glibc writes it
// (0xc.cccccccccccccccp-7).
template <typename T>
std::string floating_to_text(T value) {
    constexpr int digits = std::numeric_limits<T>::digits;
    // Hex digits needed for the bits after the leading one, rounded up: 13 for a 53-bit double, 6
    // for a 24-bit float. With 64 mantissa bits it would be 16, and 1 + 64 bits do not fit the
    // 64-bit integer used below, so leading_one is false there.
    constexpr int leading_one_fraction_digits = (digits - 1 + 3) / 4;
    constexpr bool leading_one = 1 + 4 * leading_one_fraction_digits <= 64;
    static_assert(std::numeric_limits<T>::radix == 2 && digits <= 64 && (leading_one || digits % 4 == 0),
                  "EA::serial writes binary floating types of at most 64 mantissa bits");
    // Taken from the sign bit, since a comparison with zero would miss the sign of -0 and of a
    // NaN. A NaN keeps only its sign in the text, not its payload.
    const bool negative = std::signbit(value);
    if (std::isnan(value)) return negative ? "-nan" : "nan";
    if (std::isinf(value)) return negative ? "-inf" : "inf";
    const std::string sign = negative ? "-" : "";
    if (value == 0) return sign + "0x0p+0";
    int exponent = 0;
    const T fraction = std::frexp(std::fabs(value), &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, digits));  // digits bits, top bit set
    std::uint64_t lead, rest;
    int rest_digits;
    if constexpr (leading_one) {
        lead = 1;
        rest_digits = leading_one_fraction_digits;
        // Drops the leading one and shifts the rest to fill whole hex digits. For the float 1.5
        // the mantissa is 0xc00000; less 0x800000 it is 0x400000, and the shift by 24 - 23 = 1
        // gives 0x800000, written as .8 once its zeros are trimmed.
        rest = (mantissa - (std::uint64_t(1) << (digits - 1))) << (4 * rest_digits - (digits - 1));
        // std::frexp gives a fraction in [0.5, 1), while the text has its lead digit before the
        // point: one doubling makes it 1.x here, and four bring it to 8 through f in the other
        // branch.
        exponent -= 1;
    } else {
        lead = mantissa >> (digits - 4);
        rest_digits = (digits - 4) / 4;
        rest = mantissa & ((std::uint64_t(1) << (digits - 4)) - 1);
        exponent -= 4;
    }
    // Filled from the last digit backwards at fixed width, so zeros after the point survive: 1 +
    // 1/256 becomes 0x1.01p+0. Only zeros at the end are then removed, which leaves the value
    // unchanged.
    std::string fraction_text(static_cast<std::size_t>(rest_digits), '0');
    for (int i = rest_digits - 1; i >= 0; --i, rest >>= 4) fraction_text[std::size_t(i)] = hex_digits()[rest & 0xfu];
    while (!fraction_text.empty() && fraction_text.back() == '0') fraction_text.pop_back();
    return sign + "0x" + hex_digits()[lead] + (fraction_text.empty() ? "" : "." + fraction_text) + "p" +
           (exponent < 0 ? "-" : "+") +
           integer_to_text(exponent < 0 ? -static_cast<long>(exponent) : static_cast<long>(exponent));
}

inline int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// [-]0x<hex digits>[.<hex digits>]p<signed decimal>, as written above or by printf's %a.
template <typename T>
bool parse_hex_floating(const std::string& token, T& value) {
    std::size_t i = 0;
    const bool negative = !token.empty() && token[0] == '-';
    if (negative || (!token.empty() && token[0] == '+')) ++i;
    if (token.compare(i, 2, "0x") != 0 && token.compare(i, 2, "0X") != 0) return false;
    i += 2;
    std::uint64_t mantissa = 0;
    long exponent = 0;
    bool any_digit = false;
    bool in_fraction = false;
    for (; i < token.size() && token[i] != 'p' && token[i] != 'P'; ++i) {
        if (token[i] == '.' && !in_fraction) {
            in_fraction = true;
            continue;
        }
        const int digit = hex_value(token[i]);
        if (digit < 0) return false;
        any_digit = true;
        // Leading zeros take no room in the mantissa, but those after the point still count for
        // the exponent: 0x0.01p+0 ends with mantissa 1 and exponent -8.
        if (mantissa == 0 && digit == 0) {
            if (in_fraction) exponent -= 4;
            continue;
        }
        if (mantissa >> 60 != 0) return false;  // more significant digits than any supported type holds
        mantissa = mantissa * 16 + static_cast<std::uint64_t>(digit);
        if (in_fraction) exponent -= 4;
    }
    // The loop ends at the p or at the end of the token; at least one digit before the p and one
    // character after it are required.
    if (!any_digit || i + 1 >= token.size()) return false;
    // A plus sign is cut off because std::from_chars does not accept one; a minus sign stays.
    const std::string exponent_text = token.substr(token[i + 1] == '+' ? i + 2 : i + 1);
    long written_exponent = 0;
    const auto result =
        std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), written_exponent);
    if (exponent_text.empty() || result.ec != std::errc() ||
        result.ptr != exponent_text.data() + exponent_text.size())
        return false;
    // The limit is far beyond the exponents of the supported types, yet keeps the later conversion
    // to int in range.
    if (written_exponent > 100000 || written_exponent < -100000) return false;
    exponent += written_exponent;
    const T magnitude = mantissa == 0 ? T(0) : std::ldexp(static_cast<T>(mantissa), static_cast<int>(exponent));
    // Negating the magnitude, rather than the integer mantissa, is what brings -0x0p+0 back as
    // negative zero.
    value = negative ? -magnitude : magnitude;
    return true;
}

template <typename T>
T text_to_floating(const std::string& token) {
    const std::string body = (!token.empty() && (token[0] == '-' || token[0] == '+')) ? token.substr(1) : token;
    const bool negative = !token.empty() && token[0] == '-';
    // Handled before the other forms, since neither the hex parser nor stream extraction can be
    // relied on to read these words.
    if (body == "nan" || body == "inf") {
        const T special = body == "nan" ? std::numeric_limits<T>::quiet_NaN() : std::numeric_limits<T>::infinity();
        return negative ? -special : special;
    }
    T value{};
    if (parse_hex_floating(token, value)) return value;
    // Decimal text, for values a person typed; read in the classic locale whatever the global one is.
    std::istringstream decimal(token);
    decimal.imbue(std::locale::classic());
    decimal >> value;
    // After a complete number nothing may be left, so 1.5z is refused instead of being read as
    // 1.5.
    if (token.empty() || decimal.fail() || decimal.peek() != std::char_traits<char>::eof())
        fail("a floating-point number", token);
    return value;
}

// Makes the text free of whitespace, so that get_token takes it as one token. The backslash is
// doubled to keep it distinct from the start of an escape; bytes from 0x80 up pass unchanged.
inline std::string escape(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control characters below; the unsigned copy avoids that and gives valid indexes for the
        // two hex digits.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (byte <= 0x20 || byte == 0x7f) {
            escaped += "\\x";
            escaped += hex_digits()[byte >> 4];
            escaped += hex_digits()[byte & 0xfu];
        } else
            escaped += c;
    }
    return escaped;
}

// Undoes escape from position `from`, just past the colon. `length` counts the decoded bytes, so
// \x20 counts as one.
inline std::string unescape(const std::string& token, std::size_t from, std::size_t length) {
    std::string text;
    std::size_t i = from;
    while (text.size() < length && i < token.size()) {
        if (token[i] != '\\') {
            text += token[i++];
            continue;
        }
        if (i + 1 < token.size() && token[i + 1] == '\\') {
            text += '\\';
            i += 2;
        } else if (i + 1 < token.size() && token[i + 1] == 'n') {
            text += '\n';
            i += 2;
        } else if (i + 3 < token.size() && token[i + 1] == 'x' && hex_value(token[i + 2]) >= 0 &&
                   hex_value(token[i + 3]) >= 0) {
            text += static_cast<char>(hex_value(token[i + 2]) * 16 + hex_value(token[i + 3]));
            i += 4;
        } else {
            fail("an escape \\\\, \\n or \\xHH in a string", token);
        }
    }
    // Checks both directions: 5:ab runs out of text too early, and 2:abc stops after two
    // characters with one left over.
    if (text.size() != length || i != token.size())
        fail("a string of " + std::to_string(length) + " characters", token);
    return text;
}

inline std::size_t read_length(std::istream& in) {
    return text_to_integer<std::size_t>(get_token(in), "the length of a container");
}

}  // namespace detail

template <typename T>
std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>> write(std::ostream& out, const T& value) {
    // The order of the branches matters: bool also counts as an unsigned arithmetic type, so it is
    // picked out before the integers. Character types fall through to the integer branches and are
    // written as numbers.
    if constexpr (std::is_enum_v<T>)
        detail::put_token(out, detail::integer_to_text(static_cast<std::underlying_type_t<T>>(value)));
    else if constexpr (std::is_same_v<T, bool>)
        detail::put_token(out, value ? "1" : "0");
    else if constexpr (std::is_floating_point_v<T>)
        detail::put_token(out, detail::floating_to_text(value));
    else if constexpr (std::is_signed_v<T>)
        detail::put_token(out, detail::integer_to_text(static_cast<long long>(value)));
    else
        detail::put_token(out, detail::integer_to_text(static_cast<unsigned long long>(value)));
}

// An empty string becomes 0: and so is still a token of its own, which an empty text would not be.
inline void write(std::ostream& out, const std::string& value) {
    detail::put_token(out, detail::integer_to_text(value.size()) + ":" + detail::escape(value));
}

template <typename T, typename A>
void write(std::ostream& out, const std::vector<T, A>& values) {
    detail::put_token(out, detail::integer_to_text(values.size()));
    // Iterating over a std::vector<bool> may give a proxy object rather than a bool; the cast
    // ensures that the overload for T is chosen.
    for (const auto& value : values) write(out, static_cast<const T&>(value));
}

template <typename T, std::size_t N>
void write(std::ostream& out, const std::array<T, N>& values) {
    // The length is fixed by the type, but writing it lets read refuse text made with another
    // array size.
    detail::put_token(out, detail::integer_to_text(N));
    for (const auto& value : values) write(out, value);
}

template <typename T1, typename T2>
void write(std::ostream& out, const std::pair<T1, T2>& value) {
    write(out, value.first);
    write(out, value.second);
}

template <typename T>
std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>> read(std::istream& in, T& value) {
    const std::string token = detail::get_token(in);
    if constexpr (std::is_enum_v<T>) {
        // Only the range of the underlying type is checked, so a number that matches no enumerator
        // is accepted as well.
        value = static_cast<T>(detail::text_to_integer<std::underlying_type_t<T>>(token, "an enumeration value"));
    } else if constexpr (std::is_same_v<T, bool>) {
        if (token != "0" && token != "1") detail::fail("0 or 1", token);
        value = token == "1";
    } else if constexpr (std::is_floating_point_v<T>) {
        value = detail::text_to_floating<T>(token);
    } else {
        value = detail::text_to_integer<T>(token, std::is_signed_v<T> ? "an integer" : "an unsigned integer");
    }
}

inline void read(std::istream& in, std::string& value) {
    const std::string token = detail::get_token(in);
    const std::size_t colon = token.find(':');
    // The first colon is the separator: the length before it holds only digits, so further colons
    // belong to the text.
    if (colon == std::string::npos) detail::fail("a string (length:text)", token);
    const auto length = detail::text_to_integer<std::size_t>(token.substr(0, colon), "the length of a string");
    value = detail::unescape(token, colon + 1, length);
}

// Elements are appended one at a time, so a corrupted length fails at the end of the input
// instead of allocating whatever it says.
template <typename T, typename A>
void read(std::istream& in, std::vector<T, A>& values) {
    const std::size_t length = detail::read_length(in);
    std::vector<T, A> result;
    for (std::size_t i = 0; i < length; ++i) {
        // A fresh value for each element, so T must be default constructible. Reading into a local
        // also works for std::vector<bool>, whose elements cannot be bound to a bool&.
        T value{};
        read(in, value);
        result.push_back(std::move(value));
    }
    values = std::move(result);
}

template <typename T, std::size_t N>
void read(std::istream& in, std::array<T, N>& values) {
    const std::size_t length = detail::read_length(in);
    // Refused before any element is read, so a different size is reported as such and not as a
    // confusing error in a later value.
    if (length != N) detail::fail("an array of " + std::to_string(N) + " elements", std::to_string(length));
    std::array<T, N> result{};
    for (auto& value : result) read(in, value);
    values = std::move(result);
}

template <typename T1, typename T2>
void read(std::istream& in, std::pair<T1, T2>& value) {
    // Both halves are read into a local first, so a failure in the second does not leave the
    // caller's pair half replaced.
    std::pair<T1, T2> result{};
    read(in, result.first);
    read(in, result.second);
    value = std::move(result);
}

}  // namespace EA::serial

#endif
