#ifndef EA_MATRIX_HPP
#define EA_MATRIX_HPP

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace EA {

// A small dense row-major matrix of doubles. Element access is unchecked.
class Matrix {
    unsigned int n_rows = 0;
    unsigned int n_cols = 0;
    std::vector<double> data;

public:
    Matrix() = default;
    Matrix(unsigned int n_rows, unsigned int n_cols)
        : n_rows(n_rows), n_cols(n_cols), data(std::size_t(n_rows) * n_cols, 0.0) {}

    void zeros() { std::fill(data.begin(), data.end(), 0.0); }

    void zeros(unsigned int rows, unsigned int cols) {
        n_rows = rows;
        n_cols = cols;
        data.assign(std::size_t(rows) * cols, 0.0);
    }

    bool empty() const { return n_rows == 0 || n_cols == 0; }
    unsigned int get_n_rows() const { return n_rows; }
    unsigned int get_n_cols() const { return n_cols; }

    void clear() {
        n_rows = 0;
        n_cols = 0;
        data.clear();
    }

    void get_row(unsigned int row_idx, std::vector<double>& row_vector) const {
        row_vector.assign(row_begin(row_idx), row_begin(row_idx) + n_cols);
    }

    void set_row(unsigned int row_idx, const std::vector<double>& row_vector) {
        for (unsigned int c = 0; c < n_cols; ++c) (*this)(row_idx, c) = row_vector[c];
    }

    void get_col(unsigned int col_idx, std::vector<double>& col_vector) const {
        col_vector.resize(n_rows);
        for (unsigned int r = 0; r < n_rows; ++r) col_vector[r] = (*this)(r, col_idx);
    }

    void set_col(unsigned int col_idx, const std::vector<double>& col_vector) {
        for (unsigned int r = 0; r < n_rows; ++r) (*this)(r, col_idx) = col_vector[r];
    }

    // The width is that of the first row; every row must be at least that long.
    void operator=(const std::vector<std::vector<double>>& A) {
        const auto A_rows = static_cast<unsigned int>(A.size());
        const auto A_cols = A_rows > 0 ? static_cast<unsigned int>(A[0].size()) : 0u;
        n_rows = A_rows;
        n_cols = A_cols;
        if (A_rows > 0 && A_cols > 0) {
            data.resize(std::size_t(A_rows) * A_cols);
            for (unsigned int i = 0; i < A_rows; ++i)
                for (unsigned int j = 0; j < A_cols; ++j) (*this)(i, j) = A[i][j];
        } else {
            data.clear();
        }
    }

    // Where an element lies in the storage. Computed in size_t like the storage's size: in
    // unsigned int, row * n_cols wraps silently once the matrix has 2^32 elements.
    std::size_t flat_index(unsigned int row, unsigned int col) const { return std::size_t(row) * n_cols + col; }

    double& operator()(unsigned int row, unsigned int col) { return data[flat_index(row, col)]; }
    double operator()(unsigned int row, unsigned int col) const { return data[flat_index(row, col)]; }

    // Flat access to one row, for loops that walk a row without copying it.
    const double* row_begin(unsigned int row) const { return data.data() + flat_index(row, 0); }

    void print(std::ostream& out = std::cout) const {
        for (unsigned int r = 0; r < n_rows; ++r) {
            for (unsigned int c = 0; c < n_cols; ++c) out << (c == 0 ? "" : "\t") << (*this)(r, c);
            out << "\n";
        }
    }
};

inline double norm2(const std::vector<double>& x_vec) {
    double sum = 0.0;
    for (double x : x_vec) sum += x * x;
    return std::sqrt(sum);
}

// The binomial coefficient C(N, r). Computed in 64 bits; a result that does not fit a
// 32-bit signed integer is an error rather than a silently wrapped count.
inline int fast_combination_count(int N, int r) {
    if (2 * std::int64_t(r) > N) r = N - r;
    if (r == 0) return 1;
    std::int64_t nCr = N;
    const auto overflow = [&] {
        throw std::overflow_error("fast_combination_count: C(" + std::to_string(N) + ", " + std::to_string(r) +
                                  ") does not fit a 32-bit signed integer; use fewer objectives or divisions");
    };
    if (nCr > std::numeric_limits<int>::max()) overflow();
    for (int i = 2; i <= r; ++i) {
        // nCr * (N - i + 1) is i * C(N, i), which must fit 64 bits while C(N, i) fits 32.
        nCr = nCr * (std::int64_t(N) - i + 1) / i;
        if (nCr > std::numeric_limits<int>::max()) overflow();
    }
    return static_cast<int>(nCr);
}

}  // namespace EA

#endif
