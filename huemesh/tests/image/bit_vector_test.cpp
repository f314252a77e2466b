/*
 * Checks BitVector: get and set with bounds, counting ones, conversion to and from bytes, push,
 * truncate, iteration and copy equality.
 */
#include "huemesh/image/bit_vector.hpp"

#include "test_support.hpp"

namespace huemesh {
namespace {

TEST(BitVector, GetSetAndBounds) {
  BitVector v = BitVector::from_elem(40, false);
  EXPECT_EQ(v.len(), 40u);
  v.set(0, true);
  v.set(33, true);
  EXPECT_EQ(v.get(33), true);
  EXPECT_EQ(v.get(34), false);
  // get reports an index past the length as absent rather than failing, unlike set.
  EXPECT_EQ(v.get(40), std::nullopt);
  EXPECT_EQ(v.count_ones(), 2u);
  EXPECT_FATAL(v.set(40, true), "index out of bounds: 40 >= 40");
  const BitVector full = BitVector::from_elem(33, true);
  EXPECT_EQ(full.count_ones(), 33u);
  // With 33 bits, the second block holds only bit 32, as its lowest bit.
  EXPECT_EQ(full.blocks()[1], 1u);
}

TEST(BitVector, BytesMostSignificantBitFirst) {
  BitVector v = BitVector::from_elem(10, false);
  v.set(0, true);
  v.set(9, true);
  // Bytes are most significant bit first: bit 0 is 0x80 of byte 0, and bit 9 is 0x40 of byte 1.
  EXPECT_EQ(v.to_bytes(), (std::vector<std::uint8_t>{0x80, 0x40}));
  const std::uint8_t bytes[] = {0x80, 0x01, 0xff, 0x00, 0x5a};
  const BitVector w = BitVector::from_bytes(bytes);
  EXPECT_EQ(w.len(), 40u);
  EXPECT_EQ(w.get(0), true);
  EXPECT_EQ(w.get(1), false);
  EXPECT_EQ(w.get(15), true);
  EXPECT_EQ(w.to_bytes(), std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));
}

TEST(BitVector, PushTruncateIterate) {
  BitVector v;
  for (int i = 0; i < 70; ++i) v.push(i % 3 == 0);
  EXPECT_EQ(v.len(), 70u);
  v.truncate(64);
  // Truncating to a larger length leaves the vector unchanged.
  v.truncate(100);
  EXPECT_EQ(v.len(), 64u);
  std::size_t i = 0, ones = 0;
  for (const bool bit : v) {
    EXPECT_EQ(bit, i % 3 == 0);
    ones += bit;
    ++i;
  }
  EXPECT_EQ(i, 64u);
  EXPECT_EQ(ones, v.count_ones());
  v.truncate(1);
  // Only bit 0 stays, and it is set since 0 % 3 == 0.
  EXPECT_EQ(v.count_ones(), 1u);
  const BitVector copy = v;
  EXPECT_EQ(copy, v);
}

}  // namespace
}  // namespace huemesh
