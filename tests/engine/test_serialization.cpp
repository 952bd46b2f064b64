/*
 * Checks the text format of EA::serial by writing values to string streams, reading them back and
 * comparing, and by matching the written text against fixed strings. round_trip chains written and
 * read_back, so it shows that both directions agree; the tests on exact text pin the format
 * itself, which a matching change to writer and reader would otherwise slip past. In that format
 * items end with a space, containers and strings start with their length, and bad input surfaces
 * as std::runtime_error. The helpers share no state, since each call builds its own stream.
 */
#include <gtest/gtest.h>

#include <ea/serialization.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Includes the space that ends an item: written(1.5) is "0x1.8p+0 ". Expected strings in the tests
// need that space too.
template <typename T>
std::string written(const T& value) {
    std::ostringstream out;
    EA::serial::write(out, value);
    return out.str();
}

// Parses one value from the start of text and does not look at what follows, so leftover
// characters go unnoticed here. T must be default constructible because read fills an existing
// object.
template <typename T>
T read_back(const std::string& text) {
    std::istringstream in(text);
    T value{};
    EA::serial::read(in, value);
    return value;
}

template <typename T>
T round_trip(const T& value) {
    return read_back<T>(written(value));
}

// Compares bytes because == calls 0.0 and -0.0 equal and a NaN unequal to itself. It suits types
// without padding bytes, here float and double.
template <typename T>
bool same_bits(T a, T b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(Serialization, DoublesComeBackBitForBit) {
    // Three times denorm_min has two significant bits set, and nextafter(1.0, 0.0) is
    // 0x1.fffffffffffffp-1 with every fraction bit set, so a dropped last digit shows up.
    const double cases[] = {0.0,
                            -0.0,
                            1.0,
                            -1.5,
                            0.1,
                            1.0 / 3.0,
                            6.02214076e23,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::lowest(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::denorm_min() * 3,
                            std::numeric_limits<double>::epsilon(),
                            std::nextafter(1.0, 0.0),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (const double x : cases) EXPECT_TRUE(same_bits(round_trip(x), x)) << written(x);
}

TEST(Serialization, NanKeepsItsSign) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double x : {nan, -nan}) {
        const double y = round_trip(x);
        // A NaN is unequal even to itself, so its class and its sign are tested separately. The
        // payload bits are not compared.
        EXPECT_TRUE(std::isnan(y));
        EXPECT_EQ(std::signbit(y), std::signbit(x)) << written(x);
    }
}

TEST(Serialization, FloatAndLongDoubleComeBackExactly) {
    for (const float x : {0.1f, -3.75f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max()})
        EXPECT_TRUE(same_bits(round_trip(x), x)) << written(x);
    // long double can carry padding bytes that memcmp would compare, so == is used. The list holds
    // no zero and no NaN, the values for which == would mislead.
    for (const long double x : {0.1L, -1.0L / 3.0L, std::numeric_limits<long double>::max(),
                                std::numeric_limits<long double>::denorm_min()})
        EXPECT_EQ(round_trip(x), x) << written(x);
}

TEST(Serialization, FloatingTextIsHexadecimalAndReadable) {
    // 1.5 is 1.1 in binary; the fraction bit padded to a hex digit gives the 8. The smallest
    // subnormal is written normalised, as 0x1p-1074, whereas printf may give
    // 0x0.0000000000001p-1022, so the loop below keeps to normal doubles.
    EXPECT_EQ(written(1.5), "0x1.8p+0 ");
    EXPECT_EQ(written(-0.0), "-0x0p+0 ");
    EXPECT_EQ(written(std::numeric_limits<double>::denorm_min()), "0x1p-1074 ");
    EXPECT_EQ(written(std::numeric_limits<double>::infinity()), "inf ");
    EXPECT_EQ(written(0.1f), "0x1.99999ap-4 ");
    // Normal doubles are written as printf's %a writes them in the C locale.
    for (const double x : {1.0, 0.1, -1.0 / 3.0, 6.02214076e23, std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::max()}) {
        char printed[64];
        std::snprintf(printed, sizeof printed, "%a ", x);
        EXPECT_EQ(written(x), printed);
    }
}

// Values a person typed, or printf's %a, are read as well.
TEST(Serialization, ReadsPrintfHexfloatAndDecimalText) {
    EXPECT_EQ(read_back<double>("0x1.8p+1"), 3.0);
    EXPECT_EQ(read_back<double>("0x1.999999999999ap-4"), 0.1);
    // The last of 13 hex digits is worth 2^-52, and times 2^-1022 that makes 2^-1074, the smallest
    // subnormal.
    EXPECT_EQ(read_back<double>("-0x0.0000000000001p-1022"), -std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(read_back<double>("2.5"), 2.5);
    EXPECT_EQ(read_back<double>("-1e-3"), -1e-3);
}

// A program that switched its global locale to one with a decimal comma or digit grouping must
// still write and read the same text.
TEST(Serialization, TextIgnoresTheStreamLocaleAndFlags) {
    struct Grouping : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        // The byte 3 means groups of three digits. With this facet, plain stream output would be
        // 1.234.567 and 2,5.
        std::string do_grouping() const override { return "\3"; }
    };
    std::ostringstream out;
    // The locale takes ownership of the facet and deletes it with its last reference, so the new
    // needs no delete here.
    out.imbue(std::locale(std::locale::classic(), new Grouping));
    out.setf(std::ios::showpos | std::ios::hex, std::ios::basefield);
    // A width applies to the next formatted output and would pad the integer to 12 characters; the
    // expected text has no padding.
    out.width(12);
    EA::serial::write(out, 1234567);
    EA::serial::write(out, 2.5);
    EXPECT_EQ(out.str(), "1234567 0x1.4p+1 ");
    std::istringstream in(out.str());
    in.imbue(out.getloc());
    // Without skipws the stream no longer skips the space between the two numbers, so read has to
    // get past it by itself.
    in.unsetf(std::ios::skipws);
    int i = 0;
    double d = 0;
    EA::serial::read(in, i);
    EA::serial::read(in, d);
    EXPECT_EQ(i, 1234567);
    EXPECT_EQ(d, 2.5);
}

TEST(Serialization, IntegersBoolsAndEnumsRoundTrip) {
    // Streams treat std::int8_t as a character type, so plain insertion would emit the byte 7
    // instead of the digit. The unsigned char and char checks below guard the same point.
    enum class Colour : std::int8_t { Red = -3, Blue = 7 };
    EXPECT_EQ(round_trip(std::numeric_limits<std::int64_t>::min()), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(round_trip(std::numeric_limits<std::uint64_t>::max()), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(round_trip<unsigned char>(255), 255);
    EXPECT_EQ(round_trip<char>('\n'), '\n');
    EXPECT_EQ(round_trip(true), true);
    EXPECT_EQ(round_trip(false), false);
    EXPECT_EQ(round_trip(Colour::Red), Colour::Red);
    EXPECT_EQ(written(Colour::Blue), "7 ");
}

TEST(Serialization, StringsKeepEveryByteOnOneLine) {
    // The explicit length 8 keeps the embedded NUL, where a plain literal would stop at "nul". The
    // text starting with "3:" imitates the length prefix.
    const std::string cases[] = {"", "plain", "two words", "line\nbreak", "back\\slash", "tab\tand\r",
                                 std::string("nul\0byte", 8), "3:looks like a length", "\xc3\xa9t\xc3\xa9"};
    for (const std::string& s : cases) {
        const std::string text = written(s);
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        EXPECT_EQ(round_trip(s), s) << text;
    }
    // The length counts the 5 original characters, not the 9 written after escaping. The space is
    // escaped as well, so an item contains no separator.
    EXPECT_EQ(written(std::string("a b\nc")), "5:a\\x20b\\nc ");
}

TEST(Serialization, ContainersNest) {
    // Vector equality accepts 0.0 for -0.0, so the sign is not proved here. The second pair puts
    // an empty string and an empty vector inside a container.
    const std::vector<std::pair<std::string, std::vector<double>>> nested = {{"x", {1.0, -0.0}}, {"", {}}};
    EXPECT_EQ(round_trip(nested), nested);
    const std::array<std::vector<int>, 3> arrays = {std::vector<int>{1}, std::vector<int>{}, std::vector<int>{2, 3}};
    EXPECT_EQ(round_trip(arrays), arrays);
    // Elements of vector<bool> are proxies, so a reader cannot bind a bool& to them as it can for
    // other vectors.
    const std::vector<bool> bits = {true, false, true};
    EXPECT_EQ(round_trip(bits), bits);
    EXPECT_EQ(written(std::vector<double>{1.0, 2.0}), "2 0x1p+0 0x1p+1 ");
}

TEST(Serialization, ValuesWrittenInTurnAreReadInTurn) {
    std::ostringstream out;
    EA::serial::write(out, std::vector<double>{0.5, 0.25});
    EA::serial::write(out, std::string("cost"));
    EA::serial::write(out, 42u);
    // The stream holds "2 0x1p-1 0x1p-2 4:cost 42 ". The leading 2 marks where the vector ends,
    // and a read that took too much would spoil the next one.
    std::istringstream in(out.str());
    std::vector<double> v;
    std::string s;
    unsigned u = 0;
    EA::serial::read(in, v);
    EA::serial::read(in, s);
    EA::serial::read(in, u);
    EXPECT_EQ(v, (std::vector<double>{0.5, 0.25}));
    EXPECT_EQ(s, "cost");
    EXPECT_EQ(u, 42u);
}

// Each bad input names what was expected; the target keeps its value.
TEST(Serialization, BadTextIsAClearErrorAndLeavesTheTargetAlone) {
    struct Case {
        const char* text;
        const char* expected_message;
        std::function<void(std::istream&)> read;
    };
    // Well-formed text can still be refused: 300 does not fit a signed char, and a container
    // length near 1e20 does not fit 64 bits. For strings, "6:hello" is one character short and
    // "2:hello" runs past its length.
    const Case cases[] = {
        {"", "expected an integer, found the end of the input",
         [](std::istream& in) { int x = 0; EA::serial::read(in, x); }},
        {"12x", "expected an integer, found '12x'", [](std::istream& in) { int x = 0; EA::serial::read(in, x); }},
        {"300", "expected an integer, found '300'",
         [](std::istream& in) { signed char x = 0; EA::serial::read(in, x); }},
        {"-1", "expected an unsigned integer, found '-1'",
         [](std::istream& in) { unsigned x = 0; EA::serial::read(in, x); }},
        {"2", "expected 0 or 1, found '2'", [](std::istream& in) { bool x = false; EA::serial::read(in, x); }},
        {"0x1.8q+1", "expected a floating-point number, found '0x1.8q+1'",
         [](std::istream& in) { double x = 0; EA::serial::read(in, x); }},
        {"1,5", "expected a floating-point number, found '1,5'",
         [](std::istream& in) { double x = 0; EA::serial::read(in, x); }},
        {"0x11111111111111111p+0", "expected a floating-point number",
         [](std::istream& in) { double x = 0; EA::serial::read(in, x); }},
        {"3 0x1p+0 0x1p+1", "expected a floating-point number, found the end of the input",
         [](std::istream& in) { std::vector<double> x; EA::serial::read(in, x); }},
        {"99999999999999999999 1", "expected the length of a container",
         [](std::istream& in) { std::vector<double> x; EA::serial::read(in, x); }},
        {"2 1 2", "expected an array of 3 elements, found '2'",
         [](std::istream& in) { std::array<int, 3> x{}; EA::serial::read(in, x); }},
        {"hello", "expected a string (length:text)", [](std::istream& in) { std::string x; EA::serial::read(in, x); }},
        {"6:hello", "expected a string of 6 characters, found '6:hello'",
         [](std::istream& in) { std::string x; EA::serial::read(in, x); }},
        {"2:hello", "expected a string of 2 characters", [](std::istream& in) { std::string x; EA::serial::read(in, x); }},
        {"2:a\\q", "expected an escape", [](std::istream& in) { std::string x; EA::serial::read(in, x); }},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        try {
            // Reaching the next line means nothing was thrown. ADD_FAILURE records that without
            // leaving the loop, so the remaining cases still run.
            c.read(in);
            ADD_FAILURE() << "no error for '" << c.text << "'";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected_message), std::string::npos)
                << "'" << c.text << "': " << e.what();
            // rfind with position 0 can match only at the start, which makes this a test for the
            // prefix.
            EXPECT_EQ(std::string(e.what()).rfind("EA::serial::read: ", 0), 0u) << e.what();
        }
    }
    // The length promises two elements and one parses before the input ends. The old 7.0 must
    // survive, so a reader may not clear or fill the target before the whole container is read.
    std::vector<double> kept = {7.0};
    std::istringstream short_input("2 0x1p+0");
    EXPECT_THROW(EA::serial::read(short_input, kept), std::runtime_error);
    EXPECT_EQ(kept, (std::vector<double>{7.0}));
}

}  // namespace
