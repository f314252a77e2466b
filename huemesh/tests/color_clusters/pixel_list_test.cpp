#include "huemesh/color_clusters/pixel_list.hpp"

#include <algorithm>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "test_support.hpp"

namespace huemesh::color_clusters {
namespace {

std::vector<std::uint32_t> values(const PixelList& list) { return {list.begin(), list.end()}; }

TEST(PixelList, GrowsFromInlineToHeap) {
  PixelList list;
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.capacity(), 2u);
  list.push_back(7);
  list.push_back(8);
  EXPECT_EQ(list.capacity(), 2u);  // still inside the list
  list.push_back(9);
  EXPECT_GT(list.capacity(), 2u);
  EXPECT_EQ(values(list), (std::vector<std::uint32_t>{7, 8, 9}));
  EXPECT_EQ(list.front(), 7u);
  EXPECT_EQ(list.back(), 9u);
  EXPECT_EQ(list[1], 8u);
  list.append(std::vector<std::uint32_t>{1, 2, 3, 4, 5});
  EXPECT_EQ(list.size(), 8u);
  EXPECT_EQ(list.view().back(), 5u);
}

TEST(PixelList, CopyMoveClearRelease) {
  for (std::size_t n : {0u, 1u, 2u, 3u, 40u}) {
    SCOPED_TRACE(n);
    PixelList a;
    for (std::uint32_t i = 0; i < n; ++i) a.push_back(i * 3);
    PixelList copy = a;
    EXPECT_EQ(copy, a);
    PixelList moved = std::move(copy);
    EXPECT_EQ(moved, a);
    EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from list is empty
    PixelList assigned{1, 2, 3, 4};
    assigned = a;
    EXPECT_EQ(assigned, a);
    assigned = std::move(moved);
    EXPECT_EQ(assigned, a);
    const std::size_t capacity = assigned.capacity();
    assigned.clear();
    EXPECT_TRUE(assigned.empty());
    EXPECT_EQ(assigned.capacity(), capacity);
    assigned.release();
    EXPECT_EQ(assigned.capacity(), 2u);
    EXPECT_TRUE(assigned.empty());
  }
  EXPECT_NE((PixelList{1, 2}), (PixelList{1, 2, 3}));
  EXPECT_NE((PixelList{1, 2}), (PixelList{2, 1}));
}

TEST(PixelList, ShrinkToFit) {
  PixelList list{1, 2, 3, 4, 5};
  list.push_back(6);
  ASSERT_GT(list.capacity(), 6u);
  list.shrink_to_fit();
  EXPECT_EQ(list.capacity(), 6u);
  EXPECT_EQ(list, (PixelList{1, 2, 3, 4, 5, 6}));
  PixelList two{1, 2, 3};
  two.clear();
  two.push_back(8);
  two.push_back(9);
  two.shrink_to_fit();  // back inside the list
  EXPECT_EQ(two.capacity(), 2u);
  EXPECT_EQ(two, (PixelList{8, 9}));
}

// Nothing is written through a list's elements but by values_to_change, which first copies a
// view, so no list can change the storage another one views.
static_assert(std::is_same_v<decltype(std::declval<PixelList&>().begin()), const std::uint32_t*>);
static_assert(std::is_same_v<decltype(std::declval<PixelList&>().data()), const std::uint32_t*>);
static_assert(std::is_same_v<decltype(std::declval<PixelList&>()[0]), std::uint32_t>);

TEST(PixelList, ViewOfAnotherListsStorage) {
  PixelList owner{1, 2, 3, 4, 5};
  PixelList view = PixelList::view_of(owner.data() + 1, 3);
  EXPECT_TRUE(view.is_view());
  EXPECT_FALSE(view.owns_heap());
  EXPECT_EQ(view, (PixelList{2, 3, 4}));
  EXPECT_EQ(view.front(), 2u);

  // Copies own their values; moves stay views.
  const PixelList copy = view;
  EXPECT_FALSE(copy.is_view());
  PixelList moved = std::move(view);
  EXPECT_TRUE(moved.is_view());

  // The owner's storage moves: the view follows it.
  const std::uint32_t* old_base = owner.data();
  PixelList bigger = owner;
  owner.release();
  moved.rebase(old_base, bigger.data());
  EXPECT_EQ(moved, (PixelList{2, 3, 4}));

  // Changing a view copies it first and leaves the owner as it was.
  moved.push_back(9);
  EXPECT_FALSE(moved.is_view());
  EXPECT_EQ(moved, (PixelList{2, 3, 4, 9}));
  PixelList appended = PixelList::view_of(bigger.data(), 2);
  appended.append(std::vector<std::uint32_t>{7});
  EXPECT_EQ(appended, (PixelList{1, 2, 7}));
  EXPECT_EQ(bigger, (PixelList{1, 2, 3, 4, 5}));
  PixelList changed = PixelList::view_of(bigger.data() + 2, 3);
  const std::span<std::uint32_t> in_place = changed.values_to_change();
  std::reverse(in_place.begin(), in_place.end());
  EXPECT_FALSE(changed.is_view());
  EXPECT_EQ(changed, (PixelList{5, 4, 3}));
  PixelList released = PixelList::view_of(bigger.data(), 5);
  released.release();  // frees nothing of the owner
  EXPECT_TRUE(released.empty());
  EXPECT_EQ(bigger, (PixelList{1, 2, 3, 4, 5}));
}

TEST(PixelList, AppendTakingKeepsOrderAndTakesTheLongerStorage) {
  // A short list takes in a long one: the long one's storage is taken over.
  PixelList longer{10, 11, 12, 13, 14, 15};
  const std::uint32_t* theirs = longer.data();
  PixelList shorter{1, 2};
  shorter.append_taking(longer);
  EXPECT_EQ(shorter, (PixelList{1, 2, 10, 11, 12, 13, 14, 15}));
  EXPECT_TRUE(longer.empty());
  // The first time the values moved, into storage with room in front.
  const std::uint32_t* kept = shorter.data() + 2;
  EXPECT_NE(kept, theirs);
  // Single values taking in the growing list again and again: the taken values stay put.
  for (std::uint32_t v = 0; v < 100; ++v) {
    PixelList one{1000 + v};
    one.append_taking(shorter);
    EXPECT_TRUE(shorter.empty());
    shorter = std::move(one);
    ASSERT_EQ(shorter.size(), 9u + v);
    EXPECT_EQ(shorter.back(), 15u);
    EXPECT_EQ(shorter.front(), 1000 + v);
  }
  // A longer list taking in a shorter one appends as usual; so does one taking a view.
  PixelList big{1, 2, 3, 4};
  PixelList small{5, 6, 7};
  big.append_taking(small);
  EXPECT_EQ(big, (PixelList{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(small.empty());
  PixelList view = PixelList::view_of(big.data(), 3);
  PixelList other{9};
  other.append_taking(view);
  EXPECT_EQ(other, (PixelList{9, 1, 2, 3}));
  EXPECT_EQ(big, (PixelList{1, 2, 3, 4, 5, 6, 7}));
  // Growing, shrinking and copying a list with room in front.
  shorter.push_back(7);
  shorter.shrink_to_fit();
  const PixelList copy = shorter;
  EXPECT_EQ(copy, shorter);
  EXPECT_EQ(copy.size(), 109u);
}

// A list of two values or fewer taken in leaves the receiver as append would: the same values
// and the same room, whether the receiver holds its values inside, on the heap or as a view.
TEST(PixelList, AppendTakingAShortListEqualsAppend) {
  const PixelList owner{1, 2, 3, 4};
  const std::vector<std::vector<std::uint32_t>> taken = {{}, {7}, {7, 8}};
  for (int receiver = 0; receiver < 6; ++receiver) {
    for (const std::vector<std::uint32_t>& values_taken : taken) {
      const auto make = [&]() -> PixelList {
        switch (receiver) {
          case 0: return PixelList{};
          case 1: return PixelList{1};
          case 2: return PixelList{1, 2};
          case 3: return PixelList{1, 2, 3};
          case 4: return PixelList::view_of(owner.data(), 0);
          default: return PixelList::view_of(owner.data() + 1, 2);
        }
      };
      PixelList plain = make();
      PixelList fast = make();
      PixelList from;
      for (std::uint32_t v : values_taken) from.push_back(v);
      plain.append(from);
      fast.append_taking(from);
      SCOPED_TRACE(testing::Message() << "receiver " << receiver << ", " << values_taken.size());
      EXPECT_EQ(values(fast), values(plain));
      EXPECT_EQ(fast.capacity(), plain.capacity());
      EXPECT_EQ(fast.is_view(), plain.is_view());
      EXPECT_TRUE(from.empty());
      EXPECT_EQ(from.capacity(), 2u);
    }
  }
  EXPECT_EQ(owner, (PixelList{1, 2, 3, 4}));
}

}  // namespace
}  // namespace huemesh::color_clusters
