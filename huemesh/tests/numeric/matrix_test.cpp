#include "huemesh/numeric/matrix.hpp"

#include "test_support.hpp"

namespace huemesh {
namespace {

Matrix8 from_rows(std::initializer_list<std::initializer_list<double>> rows) {
  Matrix8 m;
  std::size_t r = 0;
  for (const auto& row : rows) {
    std::size_t j = 0;
    for (const double v : row) m(r, j++) = v;
    ++r;
  }
  return m;
}

TEST(Matrix, InverseOfIdentityAndPermutedScaling) {
  EXPECT_EQ(Matrix8::identity().inv(), Matrix8::identity());
  // Rows swapped and scaled: every pivot search has to move a row.
  Matrix8 m;
  for (std::size_t i = 0; i < 8; ++i) m(i, 7 - i) = static_cast<double>(1u << i);
  const auto inv = m.inv();
  ASSERT_TRUE(inv);
  for (std::size_t i = 0; i < 8; ++i) {
    for (std::size_t j = 0; j < 8; ++j) {
      EXPECT_EQ((*inv)(i, j), j == 7 - i ? 1.0 / static_cast<double>(1u << j) : 0.0) << i << "," << j;
    }
  }
  EXPECT_EQ(m.dot_mm_small(*inv), Matrix8::identity());
}

TEST(Matrix, SingularGivesAbsent) {
  Matrix8 m = Matrix8::identity();
  m(3, 3) = 0;  // column 3 all zero
  EXPECT_EQ(m.inv(), std::nullopt);
  m(3, 3) = -0.0;
  EXPECT_EQ(m.inv(), std::nullopt);
  EXPECT_EQ(Matrix8::zeros().inv(), std::nullopt);
}

TEST(Matrix, PivotTiesKeepTheUpperRow) {
  // Column 0 has magnitude 3 in rows 1 and 2; the rounding of the result shows which row was
  // the pivot. Taking row 2 would give -5.483870967741935 and 1.075268817204301 below.
  Matrix8 m = Matrix8::identity();
  m(1, 0) = 3.0;
  m(2, 0) = -3.0;
  m(2, 1) = 0.1;
  m(1, 2) = 0.7;
  const auto inv = m.inv();
  ASSERT_TRUE(inv);
  const double want[3][3] = {{1.0, 0.0, 0.0},
                             {-5.483870967741936, 1.0752688172043012, -0.7526881720430106},
                             {3.5483870967741944, -0.10752688172043023, 1.0752688172043012}};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ((*inv)(r, j), want[r][j]) << r << "," << j;
  }
  EXPECT_EQ((*inv)(7, 7), 1.0);
}

TEST(Matrix, ProductsUseTheFixedGrouping) {
  Matrix8 m;
  const std::array<double, 8> row = {1e16, 1, 1, 1, 1, 1, 1, -1e16};
  for (std::size_t k = 0; k < 8; ++k) m(0, k) = row[k];
  std::array<double, 8> ones;
  ones.fill(1.0);
  // p0 + ((p1 + p2) + ((p3 + p4) + ((p5 + p6) + p7))): the -1e16 swallows 2 first, then 1e16 + (4 - 1e16).
  const double want = 1e16 + ((1.0 + 1.0) + ((1.0 + 1.0) + ((1.0 + 1.0) + -1e16)));
  EXPECT_EQ(m.dot_mv(ones)[0], want);
  Matrix8 col;
  for (std::size_t k = 0; k < 8; ++k) col(k, 3) = 1.0;
  EXPECT_EQ(m.dot_mm_small(col)(0, 3), want);
  EXPECT_EQ(m.dot_mm_small(col)(0, 2), 0.0);
  EXPECT_EQ(m.transpose()(7, 0), -1e16);
  EXPECT_EQ(from_rows({{1, 2}, {3, 4}}).transpose(), from_rows({{1, 3}, {2, 4}}));
}

}  // namespace
}  // namespace huemesh
