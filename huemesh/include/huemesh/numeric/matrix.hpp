#pragma once
// Fixed-size matrices of 64-bit floats, row by row, with what the perspective transform needs:
// the transpose, the inverse by Gauss-Jordan elimination and the products with a vector and a
// matrix. Sums of eight products are added in one fixed grouping so that results do not depend
// on the compiler.

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

namespace huemesh {

template <std::size_t M, std::size_t N>
struct Matrix {
  std::array<double, M * N> data{};  // element (r, j) at r * N + j

  friend bool operator==(const Matrix&, const Matrix&) = default;

  static constexpr Matrix zeros() noexcept { return {}; }
  static constexpr Matrix identity() noexcept
    requires(M == N)
  {
    Matrix m;
    for (std::size_t i = 0; i < M; ++i) m(i, i) = 1.0;
    return m;
  }

  constexpr double& operator()(std::size_t r, std::size_t j) noexcept { return data[r * N + j]; }
  constexpr double operator()(std::size_t r, std::size_t j) const noexcept { return data[r * N + j]; }

  constexpr Matrix<N, M> transpose() const noexcept {
    Matrix<N, M> t;
    for (std::size_t r = 0; r < M; ++r) {
      for (std::size_t j = 0; j < N; ++j) t(j, r) = (*this)(r, j);
    }
    return t;
  }

  // The inverse, or absent when elimination meets a pivot of exactly 0. Each column's pivot is
  // the row of largest magnitude at or below the diagonal, the upper one on ties; a matrix that
  // is singular only in exact arithmetic may give a present result.
  std::optional<Matrix> inv() const
    requires(M == 8 && N == 8);

  // self x v.
  std::array<double, M> dot_mv(const std::array<double, N>& v) const
    requires(N == 8)
  {
    std::array<double, M> out{};
    for (std::size_t r = 0; r < M; ++r) {
      double p[8];
      for (std::size_t k = 0; k < 8; ++k) p[k] = (*this)(r, k) * v[k];
      out[r] = sum8(p);
    }
    return out;
  }

  // self x other.
  template <std::size_t K>
  Matrix<M, K> dot_mm_small(const Matrix<N, K>& other) const
    requires(N == 8)
  {
    Matrix<M, K> out;
    for (std::size_t r = 0; r < M; ++r) {
      for (std::size_t j = 0; j < K; ++j) {
        double p[8];
        for (std::size_t k = 0; k < 8; ++k) p[k] = (*this)(r, k) * other(k, j);
        out(r, j) = sum8(p);
      }
    }
    return out;
  }

 private:
  // p0 + ((p1 + p2) + ((p3 + p4) + ((p5 + p6) + p7))).
  static double sum8(const double (&p)[8]) noexcept {
    return p[0] + ((p[1] + p[2]) + ((p[3] + p[4]) + ((p[5] + p[6]) + p[7])));
  }
};

using Matrix8 = Matrix<8, 8>;

template <std::size_t M, std::size_t N>
std::optional<Matrix<M, N>> Matrix<M, N>::inv() const
  requires(M == 8 && N == 8)
{
  Matrix a = *this;
  Matrix inverse = identity();
  for (std::size_t i = 0; i < 8; ++i) {
    std::size_t pivot = i;
    for (std::size_t r = i + 1; r < 8; ++r) {
      if (std::fabs(a(r, i)) > std::fabs(a(pivot, i))) pivot = r;
    }
    if (pivot != i) {
      for (std::size_t k = 0; k < 8; ++k) {
        std::swap(a(i, k), a(pivot, k));
        std::swap(inverse(i, k), inverse(pivot, k));
      }
    }
    const double p = a(i, i);
    if (p == 0.0) return std::nullopt;
    for (std::size_t k = i; k < 8; ++k) a(i, k) /= p;
    for (std::size_t k = 0; k < 8; ++k) inverse(i, k) /= p;
    for (std::size_t j = 8; j-- > 0;) {
      if (j == i) continue;
      const double t = a(j, i);
      for (std::size_t k = i + 1; k < 8; ++k) a(j, k) = a(j, k) - a(i, k) * t;
      for (std::size_t k = 0; k < 8; ++k) inverse(j, k) = inverse(j, k) - inverse(i, k) * t;
    }
  }
  return inverse;
}

extern template struct Matrix<8, 8>;

}  // namespace huemesh
