/*
 * Checks the evenly spaced directions of the many-objective mode: how many there are, in which
 * order they are listed, and when a set is refused as too large. The integer lattice, rows of
 * whole numbers that sum to the divisions, is the base; the direction matrices are compared with
 * that lattice divided by the divisions. The size tests call the require functions on their own
 * where a successful build would take about a gigabyte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include <ea/reference_directions.hpp>

namespace {

using Rows = std::vector<std::vector<double>>;

TEST(ReferenceDirections, NumberOfDirections) {
    // Divisions near the int range overflowed the sum N_objectives + N_divisions - 1.
    EXPECT_THROW(EA::get_number_reference_vectors(3, std::numeric_limits<int>::max()), std::overflow_error);
    // With two objectives the count is divisions + 1, here 2147483648, one more than an int holds.
    EXPECT_THROW(EA::generate_referenceVectors(2, std::numeric_limits<int>::max()), std::overflow_error);
    // One objective has a single direction whatever the divisions, so the same huge value is
    // accepted here.
    EXPECT_EQ(EA::get_number_reference_vectors(1, std::numeric_limits<int>::max()), 1);
    // The count is C(objectives + divisions - 1, objectives - 1): 3 objectives with 12 divisions
    // give C(14, 2) = 91.
    EXPECT_EQ(EA::get_number_reference_vectors(3, 12), 91);
    EXPECT_EQ(EA::get_number_reference_vectors(2, 2), 3);
    EXPECT_EQ(EA::get_number_reference_vectors(3, 2), 6);
    EXPECT_EQ(EA::get_number_reference_vectors(1, 9), 1);
    EXPECT_EQ(EA::get_number_reference_vectors(5, 0), 1);
}

// Divisions chosen for 2 objectives and 40 members (39) asked 10 objectives for C(48, 9)
// directions, about 1.7 billion: std::bad_alloc after gigabytes, or minutes of swapping.
TEST(ReferenceDirections, ACountTooLargeToBuildIsRefusedBeforeAnyAllocation) {
    try {
        EA::generate_referenceVectors(10, 39);
        ADD_FAILURE() << "no error raised";
    } catch (const std::runtime_error& e) {
        // rfind with position 0 matches at the start of the text or not at all, so this tests a
        // prefix. The limit of 13421772 is 1073741824 bytes divided by 80, the size of ten
        // doubles.
        EXPECT_EQ(std::string(e.what()).rfind("Too many reference directions: 10 objectives with 39 divisions give "
                                              "1677106640 directions, more than the 13421772 that fit",
                                              0),
                  0u)
            << e.what();
    }
    // The largest sets still built: one just below the limit's count, and a usual one.
    EXPECT_NO_THROW(EA::require_buildable_reference_directions(2, 67108862));
    // At 16 bytes per direction 67108864 directions fit. The divisions above give 67108863, these
    // give 67108865, so the two calls stand on either side of the limit.
    EXPECT_THROW(EA::require_buildable_reference_directions(2, 67108864), std::runtime_error);
    EXPECT_EQ(EA::generate_referenceVectors(10, 3).get_n_rows(), 220u);
}

// The selection counts, besides the matrix, the two niche counts that it keeps per direction
// (32 bytes per direction with 3 objectives); the matrix alone is 24.
TEST(ReferenceDirections, TheSelectionsLimitCountsTheNicheCountsToo) {
    EXPECT_NO_THROW(EA::require_selectable_reference_directions(3, 8190));  // 33,550,336 directions
    try {
        EA::reference_directions_for_selection(3, 8191);  // 33,558,528
        ADD_FAILURE() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Too many reference directions: 3 objectives with 8191 divisions give 33558528 directions, more "
                     "than the 33554432 that fit the limit of 1073741824 bytes at 32 bytes per direction; lower "
                     "reference_vector_divisions (0 lets the engine choose it from the population) or reduce the "
                     "objectives");
    }
    // The same set passes here because at 24 bytes per direction 44739242 fit, well above
    // 33558528.
    EXPECT_NO_THROW(EA::require_buildable_reference_directions(3, 8191));
    // A vector per direction costs more again: 8 * 3 doubles, the vector and the allocator's words.
    EXPECT_THROW(EA::generate_integerReferenceVectors(3, 5792), std::runtime_error);  // 16,782,321 at 64 bytes
}

// Built straight into the matrix, the directions are the integer lattice divided by the
// divisions, bit for bit (0 divisions give 0 / 0; a negative count gives one part or none).
TEST(ReferenceDirections, TheMatrixIsTheIntegerLatticeDividedBitForBit) {
    for (int dept = 1; dept <= 5; ++dept) {
        for (int divisions = -2; divisions <= 9; ++divisions) {
            SCOPED_TRACE("dept " + std::to_string(dept) + ", divisions " + std::to_string(divisions));
            const Rows lattice = EA::generate_integerReferenceVectors(dept, divisions);
            // Both builders must give the same matrix, so each is held against the one lattice.
            for (const EA::Matrix& m :
                 {EA::generate_referenceVectors(dept, divisions), EA::reference_directions_for_selection(dept, divisions)}) {
                ASSERT_EQ(m.get_n_rows(), lattice.size());
                // An empty lattice, as with 3 objectives and -1 divisions, must give a matrix
                // without columns as well as without rows.
                ASSERT_EQ(m.get_n_cols(), lattice.empty() ? 0u : static_cast<unsigned int>(dept));
                for (unsigned int r = 0; r < m.get_n_rows(); ++r)
                    for (unsigned int c = 0; c < m.get_n_cols(); ++c) {
                        const double expected = lattice[r][c] / static_cast<double>(divisions);
                        const double built = m(r, c);
                        // The bytes are compared because 0 / 0 is NaN, which is unequal to itself;
                        // == would fail on a correct matrix for 0 divisions. It also tells 0.0
                        // from -0.0.
                        ASSERT_EQ(std::memcmp(&built, &expected, sizeof(double)), 0) << "row " << r << ", column " << c;
                    }
            }
        }
    }
}

// One parameter set. The name becomes the suffix of the test's name, so it must be unique and made
// of characters that GoogleTest accepts there.
struct OrderCase {
    const char* name;
    int dept;
    int N_division;
    Rows expected;
};

class IntegerReferenceVectors : public ::testing::TestWithParam<OrderCase> {};

TEST_P(IntegerReferenceVectors, RowsInEnumerationOrder) {
    const OrderCase& c = GetParam();
    EXPECT_EQ(EA::generate_integerReferenceVectors(c.dept, c.N_division), c.expected);
}

// The first component changes slowest and the last takes what remains: with 3 components and 2
// divisions the rows run from (0, 0, 2) to (2, 0, 0).
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerReferenceVectors,
    ::testing::Values(OrderCase{"OneDimension", 1, 7, {{7}}},
                      OrderCase{"NoDivisions", 2, 0, {{0, 0}}},
                      OrderCase{"TwoDimensions", 2, 3, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
                      OrderCase{"ThreeDimensions", 3, 2, {{0, 0, 2}, {0, 1, 1}, {0, 2, 0}, {1, 0, 1}, {1, 1, 0}, {2, 0, 0}}},
                      OrderCase{"NegativeDivisionsInOneDimension", 1, -2, {{-2}}},
                      OrderCase{"NegativeDivisions", 3, -1, {}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// Every composition exactly once, in strictly ascending lexicographic order, as many as counted.
TEST(IntegerReferenceVectors, AllCompositionsInAscendingOrder) {
    for (int dept = 1; dept <= 5; ++dept) {
        for (int divisions = 0; divisions <= 6; ++divisions) {
            SCOPED_TRACE("dept " + std::to_string(dept) + ", divisions " + std::to_string(divisions));
            const Rows rows = EA::generate_integerReferenceVectors(dept, divisions);
            // The count, the sum, the sign and the strict order together prove completeness:
            // strictly ascending rows hold no duplicates, and as many distinct valid rows as there
            // are compositions must be all of them.
            ASSERT_EQ(static_cast<int>(rows.size()), EA::get_number_reference_vectors(dept, divisions));
            for (std::size_t r = 0; r < rows.size(); ++r) {
                ASSERT_EQ(rows[r].size(), static_cast<std::size_t>(dept));
                EXPECT_EQ(std::accumulate(rows[r].begin(), rows[r].end(), 0.0), divisions);
                for (double v : rows[r]) EXPECT_GE(v, 0.0);
                if (r > 0) {
                    EXPECT_LT(rows[r - 1], rows[r]);
                }
            }
        }
    }
}

TEST(IntegerReferenceVectors, NonPositiveDeptIsAnError) {
    for (int dept : {0, -1}) {
        try {
            EA::generate_integerReferenceVectors(dept, 4);
            // ADD_FAILURE does not leave the test, so the second dept is still tried when the
            // first raises no error.
            ADD_FAILURE() << "no error for dept " << dept;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "wrong vector dept!");
        }
    }
    EXPECT_THROW(EA::generate_referenceVectors(0, 4), std::runtime_error);
}

TEST(ReferenceVectors, ScaledToTheUnitSimplex) {
    const EA::Matrix m = EA::generate_referenceVectors(2, 2);
    // The shape is asserted first because the loops below index the matrix.
    ASSERT_EQ(m.get_n_rows(), 3u);
    ASSERT_EQ(m.get_n_cols(), 2u);
    const Rows expected{{0, 1}, {0.5, 0.5}, {1, 0}};
    for (unsigned int r = 0; r < 3; ++r) {
        EXPECT_EQ(m(r, 0), expected[r][0]) << "row " << r;
        EXPECT_EQ(m(r, 1), expected[r][1]) << "row " << r;
    }

    const EA::Matrix m3 = EA::generate_referenceVectors(3, 4);
    ASSERT_EQ(m3.get_n_rows(), 15u);
    ASSERT_EQ(m3.get_n_cols(), 3u);
    // Row 1 of the lattice is (0, 1, 3); divided by 4 it is (0, 0.25, 0.75).
    EXPECT_EQ(m3(1, 1), 0.25);
    EXPECT_EQ(m3(1, 2), 0.75);
    for (unsigned int r = 0; r < m3.get_n_rows(); ++r) EXPECT_DOUBLE_EQ(m3(r, 0) + m3(r, 1) + m3(r, 2), 1.0);
}

}  // namespace
