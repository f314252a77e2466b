/*
 * Checks that FieldU16 holds width times height default values, and that get and replace return
 * nothing for an index outside the field.
 */
#include "huemesh/field.hpp"

#include "test_support.hpp"

namespace huemesh {
namespace {

TEST(Field, GetAndReplace) {
  FieldU16 f = FieldU16::with_default(3, 2);
  EXPECT_EQ(f.data.size(), 6u);
  EXPECT_EQ(f.get(5), std::optional<std::uint16_t>(0));
  EXPECT_EQ(f.get(6), std::nullopt);
  // Out of range, replace returns nothing and leaves the field as it was.
  EXPECT_EQ(f.replace(6, 9), std::nullopt);
  EXPECT_EQ(f, FieldU16::with_default(3, 2));
  EXPECT_EQ(f.replace(0, 9), std::optional<std::uint16_t>(0));
  EXPECT_EQ(f.get(0), std::optional<std::uint16_t>(9));
  EXPECT_EQ(f.replace(0, 65535), std::optional<std::uint16_t>(9));
}

TEST(Field, EmptyFieldHasNoValues) {
  // A width of 0 holds no values, whatever the height.
  FieldU16 f = FieldU16::with_default(0, 5);
  EXPECT_EQ(f.get(0), std::nullopt);
  EXPECT_EQ(f.replace(0, 1), std::nullopt);
  EXPECT_EQ(f.width, 0u);
  EXPECT_EQ(f.height, 5u);
}

}  // namespace
}  // namespace huemesh
