#ifndef EA_TESTS_CAPTURE_HPP
#define EA_TESTS_CAPTURE_HPP

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace ea_test {

// Redirects std::cout into a buffer for the lifetime of the object.
class CoutCapture {
    std::ostringstream buffer;
    std::streambuf* previous;

public:
    CoutCapture() : previous(std::cout.rdbuf(buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(previous); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;

    std::string text() const { return buffer.str(); }

    // The captured text split at line breaks; a text that ends in a line break gives no
    // empty last line.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(buffer.str());
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }
};

}  // namespace ea_test

#endif
