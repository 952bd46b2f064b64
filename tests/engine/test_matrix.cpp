/*
 * Pins down the behaviour of EA::Matrix, EA::norm2 and EA::fast_combination_count at their edges.
 * The matrix tests build a shape, change it by assignment, zeroing or clearing, and read it back
 * through row_of, so a fault in get_row shows up in many of them at once. Tables of cases drive
 * the assignment and combination tests, while the rest are single tests that share no state.
 * Doubles are compared exactly, which works because the chosen values need no rounding.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <ea/matrix.hpp>

namespace {

using Rows = std::vector<std::vector<double>>;

// Returns the row by value so that a whole row can be compared in one expectation. It starts from
// an empty vector and therefore relies on get_row to size it.
std::vector<double> row_of(const EA::Matrix& m, unsigned int r) {
    std::vector<double> row;
    m.get_row(r, row);
    return row;
}

TEST(Matrix, ConstructionGivesShapeOfZeros) {
    const EA::Matrix none;
    EXPECT_EQ(none.get_n_rows(), 0u);
    EXPECT_EQ(none.get_n_cols(), 0u);
    EXPECT_TRUE(none.empty());

    const EA::Matrix m(2, 3);
    EXPECT_EQ(m.get_n_rows(), 2u);
    EXPECT_EQ(m.get_n_cols(), 3u);
    EXPECT_FALSE(m.empty());
    EXPECT_EQ(row_of(m, 0), std::vector<double>(3, 0.0));
    EXPECT_EQ(row_of(m, 1), std::vector<double>(3, 0.0));
}

TEST(Matrix, ZerosKeepsOrReplacesTheShape) {
    EA::Matrix m;
    m = Rows{{1, 2, 3}, {4, 5, 6}};
    m.zeros();
    EXPECT_EQ(m.get_n_rows(), 2u);
    EXPECT_EQ(m.get_n_cols(), 3u);
    EXPECT_EQ(row_of(m, 1), std::vector<double>(3, 0.0));

    m(1, 2) = 7.0;
    m.zeros(4, 1);
    EXPECT_EQ(m.get_n_rows(), 4u);
    EXPECT_EQ(m.get_n_cols(), 1u);
    for (unsigned int r = 0; r < 4; ++r) EXPECT_EQ(m(r, 0), 0.0);
}

TEST(Matrix, ClearLeavesNoShape) {
    EA::Matrix m(3, 2);
    m.clear();
    EXPECT_EQ(m.get_n_rows(), 0u);
    EXPECT_EQ(m.get_n_cols(), 0u);
    EXPECT_TRUE(m.empty());
}

TEST(Matrix, ElementsAreStoredRowMajor) {
    EA::Matrix m(2, 3);
    m(0, 2) = 1.5;
    m(1, 0) = -2.0;
    EXPECT_EQ(row_of(m, 0), (std::vector<double>{0, 0, 1.5}));
    EXPECT_EQ(row_of(m, 1), (std::vector<double>{-2.0, 0, 0}));
    EXPECT_EQ(m.row_begin(1)[0], -2.0);
    // One past the end of row 0 must be the start of row 1: rows lie back to back, without
    // padding.
    EXPECT_EQ(m.row_begin(0) + 3, m.row_begin(1));
}

// A matrix of 2^32 elements or more (32 GB of doubles) is too large to build here; a matrix of
// no rows has the width without the storage, and its index rule is the one every access uses.
TEST(Matrix, IndexesPast32BitsWithoutWrapping) {
    const EA::Matrix wide(0, 65536);
    // 65536 * 65536 + 1 = 4294967297, which 32-bit arithmetic would wrap to 1. The row is far
    // beyond the zero rows held, so flat_index has to compute without a range check.
    EXPECT_EQ(wide.flat_index(65536, 1), std::size_t{4294967297u});
    EXPECT_EQ(wide.flat_index(70000, 65535), std::size_t{70000} * 65536 + 65535);
}

TEST(Matrix, GetRowResizesTheTarget) {
    EA::Matrix m;
    m = Rows{{1, 2}, {3, 4}};
    // The target starts longer than the row and filled with 9, so writing only the leading
    // elements would leave a visible tail.
    std::vector<double> row(5, 9.0);
    m.get_row(1, row);
    EXPECT_EQ(row, (std::vector<double>{3, 4}));
}

TEST(Matrix, RowAndColumnHelpers) {
    EA::Matrix m(2, 2);
    m.set_row(0, {1, 2});
    // The column overwrites the 2 that set_row put at (0, 1), while (1, 0) keeps its zero from
    // construction.
    m.set_col(1, {5, 6});
    EXPECT_EQ(row_of(m, 0), (std::vector<double>{1, 5}));
    EXPECT_EQ(row_of(m, 1), (std::vector<double>{0, 6}));
    std::vector<double> col;
    m.get_col(0, col);
    EXPECT_EQ(col, (std::vector<double>{1, 0}));
}

struct AssignCase {
    const char* name;
    Rows rows;
    unsigned int n_rows;
    unsigned int n_cols;
    Rows expected;  // the rows as read back, first-row width
};

class MatrixAssignment : public ::testing::TestWithParam<AssignCase> {};

TEST_P(MatrixAssignment, FromRows) {
    const AssignCase& c = GetParam();
    // Starting from a larger matrix with a non-zero element shows that assignment replaces the old
    // shape.
    EA::Matrix m(3, 3);
    m(2, 2) = 4.0;
    m = c.rows;
    EXPECT_EQ(m.get_n_rows(), c.n_rows);
    EXPECT_EQ(m.get_n_cols(), c.n_cols);
    EXPECT_EQ(m.empty(), c.n_rows == 0 || c.n_cols == 0);
    // Bounded by the expected rows, not by n_rows: EmptyFirstRow has two rows of width 0 and lists
    // none to read back.
    for (unsigned int r = 0; r < c.expected.size(); ++r) EXPECT_EQ(row_of(m, r), c.expected[r]) << "row " << r;
}

// The first row sets the width for all: {3, 4, 5} after {1, 2} loses its 5, and {1, 2} after an
// empty row loses everything.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatrixAssignment,
    ::testing::Values(AssignCase{"NoRows", {}, 0, 0, {}},
                      AssignCase{"EmptyFirstRow", {{}, {1, 2}}, 2, 0, {}},
                      AssignCase{"Regular", {{1, 2, 3}, {4, 5, 6}}, 2, 3, {{1, 2, 3}, {4, 5, 6}}},
                      AssignCase{"FirstRowFixesWidth", {{1, 2}, {3, 4, 5}}, 2, 2, {{1, 2}, {3, 4}}},
                      AssignCase{"SingleColumn", {{7}, {8}, {9}}, 3, 1, {{7}, {8}, {9}}}),
    [](const ::testing::TestParamInfo<AssignCase>& info) { return std::string(info.param.name); });

TEST(Norm2, EuclideanLength) {
    EXPECT_EQ(EA::norm2({}), 0.0);
    EXPECT_EQ(EA::norm2({3, 4}), 5.0);
    EXPECT_EQ(EA::norm2({-2}), 2.0);
}

struct CombinationCase {
    int N;
    int r;
    int expected;
};

class FastCombinationCount : public ::testing::TestWithParam<CombinationCase> {};

TEST_P(FastCombinationCount, Exact) {
    const CombinationCase& c = GetParam();
    EXPECT_EQ(EA::fast_combination_count(c.N, c.r), c.expected) << "C(" << c.N << ", " << c.r << ")";
}

// Covers both ends (r = 0 and r = N), mirrored pairs such as C(5, 2) = C(5, 3) = 10, and the
// largest int as a count that must still be returned.
INSTANTIATE_TEST_SUITE_P(Cases, FastCombinationCount,
                         ::testing::Values(CombinationCase{7, 0, 1}, CombinationCase{7, 7, 1},
                                           CombinationCase{0, 0, 1}, CombinationCase{7, 1, 7},
                                           CombinationCase{7, 6, 7}, CombinationCase{5, 2, 10},
                                           CombinationCase{5, 3, 10}, CombinationCase{14, 12, 91},
                                           // i * C(N, i) leaves 32 bits here, the count does not.
                                           CombinationCase{33, 16, 1166803110},
                                           CombinationCase{2147483647, 1, 2147483647}));

TEST(FastCombinationCountOverflow, CountBeyondInt32Throws) {
    // C(34, 17) = 2333606220 is just past the int limit of 2147483647.
    EXPECT_THROW(EA::fast_combination_count(34, 17), std::overflow_error);
    // This count exceeds even 64 bits, so overflow has to be noticed during the calculation, not
    // from a finished 64-bit result.
    EXPECT_THROW(EA::fast_combination_count(100, 50), std::overflow_error);
    // A small r can overflow too: 70000 * 69999 / 2 = 2449965000.
    EXPECT_THROW(EA::fast_combination_count(70000, 2), std::overflow_error);
}

}  // namespace
